// The row of kernel-call stubs: each loads its kernel call's vector into t2 and its number
// into t1 (the jump's delay slot) and jumps to the vector, leaving a0-a3, the stack and ra
// as the caller set them, so the kernel's service returns straight to the stub's caller. The
// word after the delay slot is reached only through the resume point, from which the stub
// flows on into the guest function behind it. Also the memory card's sector-63 clear, built
// on two of the stubs. Their instructions are known, so they are written one by one.
#include "runtime/core/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;

// Every stub: its entry (eight hex digits), its resume point, vector and number.
#define KERNEL_CALL_STUBS(X) \
    X(800D650C, 0x800D6518, 0xA0, 0x70) /* card file layer init */ \
    X(800D651C, 0x800D6528, 0xA0, 0xAB) /* card info */ \
    X(800D652C, 0x800D6538, 0xA0, 0xAC) /* card directory load */ \
    X(800D653C, 0x800D6548, 0xB0, 0x4A) /* card driver init */ \
    X(800D654C, 0x800D6558, 0xB0, 0x4B) /* card driver start */ \
    X(800D6594, 0x800D65A0, 0xB0, 0x4E) /* card sector write */ \
    X(800D65A4, 0x800D65B0, 0xB0, 0x50) /* card: accept a new card */ \
    X(800D65B4, 0x800D65C0, 0xB0, 0x3F) /* puts */ \
    X(800D65C4, 0x800D65D0, 0xA0, 0x13) /* save context */ \
    X(800D65D4, 0x800D65E0, 0xA0, 0x19) /* strcpy */ \
    X(800D65E4, 0x800D65F0, 0xA0, 0x1B) /* strlen */ \
    X(800D65F4, 0x800D6600, 0xA0, 0x2A) /* memcpy */ \
    X(800D6604, 0x800D6610, 0xA0, 0x2B) /* memset */ \
    X(800D6614, 0x800D6620, 0xA0, 0x3F) /* printf */ \
    X(800D6624, 0x800D6630, 0xA0, 0x39) /* heap init */ \
    X(800D6634, 0x800D6640, 0xA0, 0x49) /* GPU command word */ \
    X(800D6644, 0x800D6650, 0xA0, 0x72) /* CD driver removal */ \
    X(800D6654, 0x800D6660, 0xB0, 0x07) /* DeliverEvent */ \
    X(800D6664, 0x800D6670, 0xB0, 0x08) /* open event */ \
    X(800D6674, 0x800D6680, 0xB0, 0x09) /* close event */ \
    X(800D6684, 0x800D6690, 0xB0, 0x0A) /* wait event */ \
    X(800D6694, 0x800D66A0, 0xB0, 0x0B) /* test event */ \
    X(800D66A4, 0x800D66B0, 0xB0, 0x0C) /* enable event */ \
    X(800D66B4, 0x800D66C0, 0xB0, 0x0E) /* open thread */ \
    X(800D66C4, 0x800D66D0, 0xB0, 0x0F) /* close thread */ \
    X(800D66D4, 0x800D66E0, 0xB0, 0x10) /* change thread */ \
    X(800D66E4, 0x800D66F0, 0xB0, 0x14) /* pad stop */ \
    X(800D66F4, 0x800D6700, 0xB0, 0x15) /* pad init and start */ \
    X(800D6704, 0x800D6710, 0xB0, 0x16) /* pad buttons */ \
    X(800D6714, 0x800D6720, 0xB0, 0x17) /* return from exception */ \
    X(800D6724, 0x800D6730, 0xB0, 0x18) /* default exception exit */ \
    X(800D6734, 0x800D6740, 0xB0, 0x19) /* custom exception exit */ \
    X(800D6764, 0x800D6770, 0xB0, 0x32) /* file open */ \
    X(800D6774, 0x800D6780, 0xB0, 0x34) /* file read */ \
    X(800D6784, 0x800D6790, 0xB0, 0x35) /* file write */ \
    X(800D6794, 0x800D67A0, 0xB0, 0x36) /* file close */ \
    X(800D67A4, 0x800D67B0, 0xB0, 0x41) /* format device */ \
    X(800D67B4, 0x800D67C0, 0xB0, 0x42) /* first file */ \
    X(800D67C4, 0x800D67D0, 0xB0, 0x43) /* next file */ \
    X(800D67D4, 0x800D67E0, 0xB0, 0x5B) /* pad: vertical-blank acknowledge */ \
    X(800D67E4, 0x800D67F0, 0xC0, 0x0A) /* root counter: acknowledge */ \
    X(800D78EC, 0x800D78F8, 0xA0, 0x44) /* instruction-cache flush */ \

#define KERNEL_CALL_STUB(hex, resume, vector, number)                                                      \
    GAME_ROUTINE(hex, 4, resume)                                                                           \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            OP(li, T2, vector);                                                                            \
            JR(T2, OP(li, T1, number));                                                                    \
        RESUME(resume)                                                                                     \
            OP(nop);                                                                                       \
            FALL_THROUGH(resume + 4);                                                                      \
        ROUTINE_END                                                                                        \
    }

KERNEL_CALL_STUBS(KERNEL_CALL_STUB)

namespace {

#define KERNEL_CALL_ROW(hex, resume, vector, number) game::KernelCallStub{0x##hex##u, vector, number},
constexpr game::KernelCallStub kWritten[] = {KERNEL_CALL_STUBS(KERNEL_CALL_ROW)};

// The stubs written here are the row the library's header lists (its callers and tests use
// that list).
consteval bool same_as_the_header()
{
    if (sizeof kWritten != sizeof game::kKernelCallStubs)
        return false;
    for (size_t i = 0; i < sizeof kWritten / sizeof kWritten[0]; ++i)
        if (kWritten[i].entry != game::kKernelCallStubs[i].entry || kWritten[i].vector != game::kKernelCallStubs[i].vector ||
            kWritten[i].number != game::kKernelCallStubs[i].number)
            return false;
    return true;
}
static_assert(same_as_the_header(), "the stubs written differ from kernel_call_addresses.h");

} // namespace

// Card sector-63 clear: a0 = card port code. B0:50h for the port, then B0:4Eh writing
// sector 63 of it from source address 0; v0 as the sector write left it.
GAME_ROUTINE(800D655C, 14, 0x800D6570, 0x800D6580)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, S0, SP, 16);
        OP(sw, RA, SP, 20);
        JAL(game::kCardAllowNewStub, OP(move, S0, A0));
    RESUME(0x800D6570)
        OP(move, A0, S0);
        OP(li, A1, 63);
        JAL(game::kCardSectorWriteStub, OP(li, A2, 0));
    RESUME(0x800D6580)
        OP(lw, RA, SP, 20);
        OP(lw, S0, SP, 16);
        OP(nop);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}
