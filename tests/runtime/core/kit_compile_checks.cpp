// Routines the kit must refuse at compile time, one per KIT_CASE; case 0 is the control that
// compiles. Built by CTest with the compiler's syntax check (tests/runtime/core/CMakeLists.txt).
#include "runtime/core/translated_kit.h"

using namespace kit;

PSX_DEFINE_ROUTINE_SET(Checks);

#if KIT_CASE == 0
// Everything the refused cases get wrong, done right.
GAME_ROUTINE(800C7000, 10, 0x800C7010, label(0x800C701C), 0x800C7020)
{
    ROUTINE_BEGIN
        u32 scratch = k.lw(T0, A0, -32768);  // a local inside one straight run is fine
        r[V0] = scratch;
        k.addiu(A1, A1, 32767);
        JAL(0x800C7100, k.ori(A2, A2, 0xFFFF));
    RESUME(0x800C7010)
        k.sll(V0, V0, 31);
        BRANCH(k.beq(V0, ZERO), 0x800C7020, k.nop());
    LABEL(0x800C701C)
        k.run(1);
        CALL(r[T9], 0x800C7020);
    RESUME(0x800C7020)
        k.run(2);
        RETURN();
    ROUTINE_END
}
BIOS_ROUTINE(Checks, 1FC05000, 4, 0xBFC05008)
{
    ROUTINE_BEGIN
        J_OUT(0xBFC06000, k.nop());
    RESUME(0xBFC05008)
        JR(RA, k.nop());
    ROUTINE_END
}
GAME_ALIAS_BODY(800C8000, 4, (800C8008))
{
    ALIAS_BODY_BEGIN
        k.run(2);
    ALIAS_ENTRY(0x800C8008)
        JR(RA, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 1  // a RESUME label the declaration does not list
GAME_ROUTINE(800C7000, 8)
{
    ROUTINE_BEGIN
        k.run(4);
    RESUME(0x800C7010)
        JR(RA, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 2  // a declared resume point without its RESUME label
GAME_ROUTINE(800C7000, 8, 0x800C7010)
{
    ROUTINE_BEGIN
        JR(RA, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 3  // a resume point outside the code range
GAME_ROUTINE(800C7000, 4, 0x800C7010)
{
    ROUTINE_BEGIN
        k.run(4);
    RESUME(0x800C7010)
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 4  // a C++ local that would live across a resume point
GAME_ROUTINE(800C7000, 8, 0x800C7008)
{
    ROUTINE_BEGIN
        u32 kept = k.lw(T0, A0, 0);
        JAL(0x800C7100, k.nop());
    RESUME(0x800C7008)
        r[V0] = kept;
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 5  // a branch to an address that is no block start
GAME_ROUTINE(800C7000, 8)
{
    ROUTINE_BEGIN
        B(0x800C7010, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 6  // an uninitialised local that would carry a value across a resume point
GAME_ROUTINE(800C7000, 8, 0x800C7008)
{
    ROUTINE_BEGIN
        u32 kept;
        kept = r[A0];
        JAL(0x800C7100, k.nop());
    RESUME(0x800C7008)
        r[V0] = kept;
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 7  // a signed immediate that does not fit 16 bits
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        JR(RA, k.addiu(A0, A0, 40000));
    ROUTINE_END
}
#elif KIT_CASE == 8  // an unsigned immediate that does not fit 16 bits
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        JR(RA, k.ori(A0, A0, 0x10000));
    ROUTINE_END
}
#elif KIT_CASE == 9  // a shift by 32
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        JR(RA, k.sll(A0, A0, 32));
    ROUTINE_END
}
#elif KIT_CASE == 10  // an immediate that is no constant
GAME_ROUTINE(800C7000, 2)
{
    ROUTINE_BEGIN
        i32 offset = static_cast<i32>(r[A1]);
        JR(RA, k.lw(A0, A0, offset));
    ROUTINE_END
}
#elif KIT_CASE == 11  // a call to an address off a word boundary
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        JAL(0x800C7102, k.nop());
    RESUME(0x800C7008)
        JR(RA, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 12  // a call whose return address is no resume point
GAME_ROUTINE(800C7000, 4, label(0x800C7008))
{
    ROUTINE_BEGIN
        JAL(0x800C7100, k.nop());
    LABEL(0x800C7008)
        JR(RA, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 13  // a call that names a return address other than the next block
GAME_ROUTINE(800C7000, 8, 0x800C7008, 0x800C7010)
{
    ROUTINE_BEGIN
        k.run(2);
        CALL(0x800C7100, 0x800C7010);
    RESUME(0x800C7008)
        k.run(2);
    RESUME(0x800C7010)
        k.run(2);
        RETURN();
    ROUTINE_END
}
#elif KIT_CASE == 14  // a call's instruction without the transfer that must follow it
GAME_ROUTINE(800C7000, 4, 0x800C7008)
{
    ROUTINE_BEGIN
        k.jal(0x800C7100);
        k.nop();
    RESUME(0x800C7008)
        JR(RA, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 15  // a jump out of the routine that lands inside it
GAME_ROUTINE(800C7000, 4)
{
    ROUTINE_BEGIN
        J_OUT(0x800C7008, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 16  // a fall-through that does not go on at the end of the range
GAME_ROUTINE(800C7000, 4)
{
    ROUTINE_BEGIN
        k.run(4);
        FALL_THROUGH(0x800C7014);
    ROUTINE_END
}
#elif KIT_CASE == 17  // a block start declared twice
GAME_ROUTINE(800C7000, 8, 0x800C7010, label(0x800C7010))
{
    ROUTINE_BEGIN
        k.run(4);
    RESUME(0x800C7010)
        JR(RA, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 18  // a ROM body's resume point written in its physical form
BIOS_ROUTINE(Checks, 1FC05000, 4, 0x1FC05008)
{
    ROUTINE_BEGIN
        k.run(2);
    RESUME(0x1FC05008)
        JR(RA, k.nop());
    ROUTINE_END
}
#elif KIT_CASE == 19  // an alias body's entry that the body does not declare
GAME_ALIAS_BODY(800C8000, 4, ())
{
    ALIAS_BODY_BEGIN
        k.run(2);
    ALIAS_ENTRY(0x800C8008)
        JR(RA, k.nop());
    ROUTINE_END
}
#endif
