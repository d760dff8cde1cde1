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

BIOS_ROUTINE(VireZAZI, 1FC0A500, 25, 0x80030010, 0x8003001C, 0x80030024, 0x80030044, 0x80030054)
{
    ROUTINE_BEGIN
        k.run(1);
        r[T0] = k.load32(kExpansion2Size);
        k.run(2);
        r[T1] = 0x00080000;
        r[T2] = 0x00010000;
    RESUME(0x80030010)
        k.slt(AT, T0, T1);
        if (r[AT] != 0) {
            k.run(1);
            k.add(T0, T0, T2);
            GOTO(0x80030010);
        }
        k.run(2);
    RESUME(0x8003001C)
        k.store32(kExpansion2Size, r[T0]);
        k.run(1);
    RESUME(0x80030024)
        k.run(4);
        r[T0] = kWorkArea;
        r[T1] = kWorkAreaEnd;
        if (r[T0] == r[T1])
            GOTO(0x80030054);
        SHELL_FILL();
    RESUME(0x80030044)  // the work area, a word at a time
        k.store32(r[T0], 0);
        k.run(3);
        r[T0] += 4;
        if (r[T0] < r[T1])
            GOTO(0x80030044);
    RESUME(0x80030054)
        k.run(2);
        r[A0] = 1;
        r[A1] = kMainSecondArgument;
        SHELL_FILL();
        FALL_THROUGH(kMain);
    ROUTINE_END
}

// shell_memset: a2 bytes of a1 from a0 upwards; v0 = a0.
BIOS_ROUTINE(VireZAZI, 1FC0B160, 9, 0x80030C6C, 0x80030C74, 0x80030C7C)
{
    ROUTINE_BEGIN
        k.run(3);
        r[V0] = r[A0];
        r[A2] += r[A0];  // the end, in the branch's delay slot
        if (r[A2] == r[A0])
            GOTO(0x80030C74);
    RESUME(0x80030C6C)  // the loop test; the pointer moves on in the delay slot
        k.run(2);
        {
            const bool more = r[A0] != r[A2];
            r[A0] += 1;
            if (more)
                GOTO(0x80030C7C);
        }
    RESUME(0x80030C74)  // the return, also where a return into the fill lands
        k.run(2);
        RETURN();
    RESUME(0x80030C7C)  // the byte behind the moved pointer, then the test again
        k.run(1);
        k.store8(r[A0] - 1, r[A1]);  // in the jump's delay slot
        GOTO(0x80030C6C);
    ROUTINE_END
}
