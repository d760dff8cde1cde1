// The intro shell's entry and its byte fill: the expansion-2 size word raised to at least
// 0x00080000 in steps of 0x00010000 (an ADD that traps on overflow, as the shell's own),
// the zero-initialised work area cleared word by word, then on into the main routine with
// the boot sequence's return address still in ra.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kExpansion2Size = 0x1F80101C;
constexpr u32 kWorkArea = 0x80043D44;
constexpr u32 kWorkAreaEnd = 0x80045088;
constexpr u32 kMain = 0x80030064;
constexpr u32 kMainSecondArgument = 0x80033B5C;

} // namespace

BIOS_ROUTINE(VireZAZI, 1FC0A500, 25, 0x80030010, 0x8003001C, 0x80030024, not_taken(0x80030034), 0x80030044, 0x80030054)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = LOAD32(kExpansion2Size);
        RUN(2);
        r[T1] = 0x00080000;
        r[T2] = 0x00010000;
    RESUME(0x80030010)  // the test, the branch back and the step in its delay slot
        OP(slt, AT, T0, T1);
        RUN(2);
        // The step is taken only on the way back; below 0x00080000 (signed) adding
        // 0x00010000 cannot overflow, so the trapping ADD never traps here.
        if (r[AT] != 0)
            r[T0] += r[T2];
        GOTO_IF(r[AT] != 0, 0x80030010);
    RESUME(0x8003001C)
        STORE32(kExpansion2Size, r[T0]);
        RUN(1);
    RESUME(0x80030024)
        RUN(4);
        r[T0] = kWorkArea;
        r[T1] = kWorkAreaEnd;
        GOTO_IF(r[T0] == r[T1], 0x80030054);
    NOT_TAKEN(0x80030034)
        RUN(4);
    RESUME(0x80030044)  // the work area, a word at a time
        STORE32(r[T0], 0);
        RUN(3);
        r[T0] += 4;
        GOTO_IF(r[T0] < r[T1], 0x80030044);
    RESUME(0x80030054)
        RUN(2);
        r[A0] = 1;
        r[A1] = kMainSecondArgument;
        RUN(2);
        FALL_THROUGH(kMain);
    ROUTINE_END
}

// shell_memset: a2 bytes of a1 from a0 upwards; v0 = a0.
BIOS_ROUTINE(VireZAZI, 1FC0B160, 9, 0x80030C6C, 0x80030C74, 0x80030C7C)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = r[A0];
        r[A2] += r[A0];  // the end, in the branch's delay slot
        GOTO_IF(r[A2] == r[A0], 0x80030C74);
    RESUME(0x80030C6C)  // the loop test; the pointer moves on in the delay slot
        RUN(2);
        const bool more = r[A0] != r[A2];
        r[A0] += 1;
        GOTO_IF(more, 0x80030C7C);
    RESUME(0x80030C74)  // the return, also where a return into the fill lands
        RUN(2);
        RETURN();
    RESUME(0x80030C7C)  // the byte behind the moved pointer, then the test again
        RUN(1);
        STORE8(r[A0] - 1, r[A1]);  // in the jump's delay slot
        GOTO(0x80030C6C);
    ROUTINE_END
}
