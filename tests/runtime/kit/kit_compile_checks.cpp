// Routines the kit must refuse at compile time, one mistake per KIT_CASE; case 0 is the
// control, which compiles. Built by CTest with the compiler's syntax check, each case's
// failure matched against the kit's message (tests/runtime/core/CMakeLists.txt).
#include "runtime/kit/translated_kit.h"

using namespace kit;

PSX_DEFINE_ROUTINE_SET(Checks);

#if KIT_CASE == 0
// Everything the refused cases get wrong, done right: description and per-instruction
// blocks, a label, a not-taken start, a call, a fall-through into the next routine, a delay
// slot in the next body (after a jump and after a branch at the end of the range), li in
// both widths, multiply and divide, an alias body, a body in two parts, a block with two
// ways on, one position that stores or runs, and a routine entered at a data word, by the
// name its header gives its entry.
GAME_ROUTINE(800C7000, 12, 0x800C7010, not_taken(0x800C701C), label(0x800C7020), 0x800C7024)
{
    ROUTINE_BEGIN
        u32 scratch = OP(lw, T0, A0, -32768);  // a local inside one block is fine
        r[V0] = scratch;
        OP(addiu, A1, A1, 32767);
        JAL(0x800C7100, OP(ori, A2, A2, 0xFFFF));
    RESUME(0x800C7010)
        OP(sll, V0, V0, 31);
        BRANCH(OP(beq, V0, ZERO), 0x800C7020, OP(nop));
    NOT_TAKEN(0x800C701C)
        RUN(1);
    LABEL(0x800C7020)
        RUN(1);
        CALL(r[T9], 0x800C7024);
    RESUME(0x800C7024)
        MULT(r[A0], r[A1]);
        r[V0] = MFLO();
        RUN(1);
        GOTO_IF(r[V0] == 0, 0x800C7010);
        FALL_THROUGH(0x800C7030);
    ROUTINE_END
}
BIOS_ROUTINE(Checks, 1FC05000, 8, 0xBFC05008, 0xBFC0501C)
{
    ROUTINE_BEGIN
        J_OUT(0xBFC06000, OP(nop));
    RESUME(0xBFC05008)
        LI(T0, 0x12345678);
        OP(li, T1, -1);
        JR(RA, OP(nop));
    RESUME(0xBFC0501C)
        J_OUT(0xBFC06000, DELAY_IN_NEXT(OP(sw, A0, V0, 8)));
    ROUTINE_END
}
GAME_ALIAS_BODY(800C8000, 4, (800C8008))
{
    ALIAS_BODY_BEGIN
        RUN(2);
    ALIAS_ENTRY(0x800C8008)
        JR(RA, OP(nop));
    ROUTINE_END
}
GAME_ROUTINE_PARTS(800C9000, 6, label(0x800C9004), part_at(0x800C9008), not_taken(0x800C9010))
{
    ROUTINE_BEGIN
        RUN(1);
    LABEL(0x800C9004)
        RUN(1);
    PART(0x800C9008)
        RUN(2);
        GOTO_IF(r[A0] != 0, ENTRY);
    NOT_TAKEN(0x800C9010)
        RUN(2);
        RETURN();
    ROUTINE_END
}
GAME_ROUTINE(800C9100, 8, 0x800C9108, label(0x800C9110), label(0x800C9118))
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32_OR_RUN(r[A0] != 0, r[A1], r[A2]);
    RESUME(0x800C9108)
        RUN(2);
        GOTO_EITHER(r[A0] == 0, ENTRY, 0x800C9118);
    LABEL(0x800C9110)
        RUN(2);
        GOTO(0x800C9108);
    LABEL(0x800C9118)
        OP(addiu, T0, T0, 1);
        BRANCH(OP(bne, T0, A1), 0x800C9110, DELAY_IN_NEXT(OP(nop)));
    ROUTINE_END
}
#define GAME_ENTRY_kChecksDataEntry GAME_AT(800C9200)
GAME_ROUTINE_DATA_ENTRY(kChecksDataEntry, 1, 4, 0x800C9208)
{
    ROUTINE_BEGIN
        RUN(2);
    RESUME(0x800C9208)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 1  // undercharged: a transfer before the block's last instruction
GAME_ROUTINE(800C7000, 4)
{
    ROUTINE_BEGIN
        RUN(3);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 2  // overcharged: a transfer after more instructions than the block has
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        RUN(3);
        RETURN();
    RESUME(0x800C7008)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 3  // undercharged: a fall-through into the next block short of its end
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        RUN(1);
    RESUME(0x800C7008)
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 4  // overcharged: a fall-through past the next block's start
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        RUN(3);
    RESUME(0x800C7008)
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 5  // a transfer in the middle of a block
GAME_ROUTINE(800C7000, 4)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO(ENTRY);
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 6  // a transfer inside an if
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        RUN(2);
        if (r[A0] != 0) {
            GOTO(ENTRY);
        }
    RESUME(0x800C7008)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 7  // a branch whose not-taken path goes on in its own block with no start
GAME_ROUTINE(800C7000, 4)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[A0] != 0, ENTRY);
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 8  // a call whose return address is not the block after it
GAME_ROUTINE(800C7000, 8, 0x800C7008, 0x800C7010)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(0x800C7100, 0x800C7010);
    RESUME(0x800C7008)
        RUN(2);
    RESUME(0x800C7010)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 9  // a call whose return address is no resume point
GAME_ROUTINE(800C7000, 4, label(0x800C7008))
{
    ROUTINE_BEGIN
        JAL(0x800C7100, OP(nop));
    LABEL(0x800C7008)
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 10  // a RESUME the declaration does not list
GAME_ROUTINE(800C7000, 8)
{
    ROUTINE_BEGIN
        RUN(4);
    RESUME(0x800C7010)
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 11  // a gap: a declared start with no block of its own
GAME_ROUTINE(800C7000, 8, 0x800C7008, 0x800C7010)
{
    ROUTINE_BEGIN
        RUN(2);
    RESUME(0x800C7010)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 12  // a gap at the end: the last declared start has no block
GAME_ROUTINE(800C7000, 8, 0x800C7010)
{
    ROUTINE_BEGIN
        RUN(4);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 13  // blocks out of address order
GAME_ROUTINE(800C7000, 6, 0x800C7008, 0x800C7010)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO(0x800C7010);
    RESUME(0x800C7010)
        RUN(2);
        RETURN();
    RESUME(0x800C7008)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 14  // one resume value twice (two rows with one key)
BIOS_ROUTINE(Checks, 00000540, 8, 0x548, 0x548)
{
    ROUTINE_BEGIN
        RUN(2);
    RESUME(0x548)
        RUN(6);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 15  // a block start declared both as a resume point and as a label
GAME_ROUTINE(800C7000, 8, 0x800C7010, label(0x800C7010))
{
    ROUTINE_BEGIN
        RUN(4);
    RESUME(0x800C7010)
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 16  // a signed immediate that does not fit 16 bits
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(addiu, A0, A0, 40000));
    ROUTINE_END
}
#elif KIT_CASE == 17  // an unsigned immediate that does not fit 16 bits
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(ori, A0, A0, 0x10000));
    ROUTINE_END
}
#elif KIT_CASE == 18  // a shift by 32
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(sll, A0, A0, 32));
    ROUTINE_END
}
#elif KIT_CASE == 19  // an immediate that is no constant
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        const i32 offset = static_cast<i32>(r[A1]);
        JR(RA, OP(lw, A0, A0, offset));
    ROUTINE_END
}
#elif KIT_CASE == 20  // li of a value that takes two instructions, written as one
GAME_ROUTINE(800C7000, 3)
{
    ROUTINE_BEGIN
        OP(li, T0, 0x12345678);
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 21  // a branch to an address that is no block start
GAME_ROUTINE(800C7000, 8)
{
    ROUTINE_BEGIN
        B(0x800C7010, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 22  // a branch to a not-taken start
GAME_ROUTINE(800C7000, 6, not_taken(0x800C7008))
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[A0] == 0, 0x800C7008);
    NOT_TAKEN(0x800C7008)
        RUN(2);
        GOTO(0x800C7008);
    ROUTINE_END
}
#elif KIT_CASE == 23  // a not-taken start after a block that ends with no branch
GAME_ROUTINE(800C7000, 4, not_taken(0x800C7008))
{
    ROUTINE_BEGIN
        RUN(2);
    NOT_TAKEN(0x800C7008)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 24  // a last block that does not end with a transfer
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        RUN(2);
    ROUTINE_END
}
#elif KIT_CASE == 25  // a last branch whose not-taken path runs off the range
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[A0] != 0, ENTRY);
    ROUTINE_END
}
#elif KIT_CASE == 26  // a fall-through that does not go on at the end of the range
GAME_ROUTINE(800C7000, 4)
{
    ROUTINE_BEGIN
        RUN(4);
        FALL_THROUGH(0x800C7014);
    ROUTINE_END
}
#elif KIT_CASE == 27  // a C++ local that would live across a resume point
GAME_ROUTINE(800C7000, 8, 0x800C7008)
{
    ROUTINE_BEGIN
        u32 kept = OP(lw, T0, A0, 0);
        JAL(0x800C7100, OP(nop));
    RESUME(0x800C7008)
        r[V0] = kept;
        RUN(6);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 28  // a body longer than a part, not split
GAME_ROUTINE(800C7000, 600)
{
    ROUTINE_BEGIN
        RUN(512);
        RUN(88);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 29  // a transfer into another part that goes to a label
GAME_ROUTINE_PARTS(800C9000, 6, label(0x800C9004), part_at(0x800C9008), not_taken(0x800C9010))
{
    ROUTINE_BEGIN
        RUN(1);
    LABEL(0x800C9004)
        RUN(1);
    PART(0x800C9008)
        RUN(2);
        GOTO_IF(r[A0] != 0, 0x800C9004);
    NOT_TAKEN(0x800C9010)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 30  // a split body declared as one part
GAME_ROUTINE(800C9000, 4, part_at(0x800C9008))
{
    ROUTINE_BEGIN
        RUN(2);
    PART(0x800C9008)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 31  // a jump out of the routine that lands inside it
GAME_ROUTINE(800C7000, 4)
{
    ROUTINE_BEGIN
        J_OUT(0x800C7008, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 32  // a call to an address off a word boundary
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        JAL(0x800C7102, OP(nop));
    RESUME(0x800C7008)
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 33  // a block start outside the code range
GAME_ROUTINE(800C7000, 4, 0x800C7010)
{
    ROUTINE_BEGIN
        RUN(4);
    RESUME(0x800C7010)
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 34  // an alias body's entry that the body does not declare
GAME_ALIAS_BODY(800C8000, 4, ())
{
    ALIAS_BODY_BEGIN
        RUN(2);
    ALIAS_ENTRY(0x800C8008)
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 35  // a run whose count is no number
GAME_ROUTINE(800C7000, 4)
{
    ROUTINE_BEGIN
        constexpr u32 n = 4;
        RUN(n);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 36  // two instructions in a delay slot
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        JAL(0x800C7100, OP(nop); OP(nop));
    RESUME(0x800C7008)
        JR(RA, OP(nop));
    ROUTINE_END
}
#elif KIT_CASE == 37  // a block with two ways on, one of them down into the next block
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_EITHER(r[A0] != 0, ENTRY, 0x800C7008);
    RESUME(0x800C7008)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 38  // a block with two ways on to one block
GAME_ROUTINE(800C7000, 6, 0x800C7008, 0x800C7010)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO(0x800C7010);
    RESUME(0x800C7008)
        RUN(2);
        GOTO_EITHER(r[A0] != 0, ENTRY, ENTRY);
    RESUME(0x800C7010)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 39  // a branch whose delay slot is the next block's first word, not the next body's
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        BRANCH(OP(bne, A0, ZERO), ENTRY, DELAY_IN_NEXT(OP(nop)));
    RESUME(0x800C7008)
        RUN(1);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 40  // a kit operation inside a one-position form's arguments
GAME_ROUTINE(800C7000, 3)
{
    ROUTINE_BEGIN
        STORE32_OR_RUN(r[A0] != 0, LOAD32(r[A1]), 0);
        RUN(1);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 41  // a block start among the data words a routine is entered at
#define GAME_ENTRY_kChecksDataEntry GAME_AT(800C9200)
GAME_ROUTINE_DATA_ENTRY(kChecksDataEntry, 2, 5, 0x800C9204)
{
    ROUTINE_BEGIN
        RUN(1);
    RESUME(0x800C9204)
        RUN(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 42  // data words that leave no code
#define GAME_ENTRY_kChecksDataEntry GAME_AT(800C9200)
GAME_ROUTINE_DATA_ENTRY(kChecksDataEntry, 2, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        RETURN();
    ROUTINE_END
}
#endif
