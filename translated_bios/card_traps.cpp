// The card device's traps: operation slots the card does not serve lead here. Each prints
// two messages on the expansion port (the first naming the trap and, for the two
// unsupported operations, the address their caller expected to return to), writes the halt
// marker and stays in a branch to itself; interrupts are still taken at every pass.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
constexpr u32 kHaltFormat = 0xBFC09638;
constexpr u32 kHaltName = 0xBFC09620;
constexpr u32 kHaltNumber = 5;
constexpr u32 kUnsupportedFormat = 0xBFC09690;
constexpr u32 kUnsupportedNameA = 0xBFC09684;
constexpr u32 kUnsupportedNameB = 0xBFC096C8;
constexpr u32 kTrapTail = 0xBFC09670;
} // namespace

// The second message, the halt marker and the loop (the same in all three).
#define CARD_TRAP_TAIL(second, marker, loop)                                                                   \
    RESUME(second)                                                                                             \
        RUN(3);                                                                                                \
        r[A0] = kTrapTail;                                                                                     \
        CALL(kDebugPrint, marker);                                                                             \
    RESUME(marker)                                                                                             \
        RUN(1);                                                                                                \
        STORE8(kHaltMarker, 0);                                                                                \
    RESUME(loop)                                                                                               \
        RUN(2);                                                                                                \
        GOTO(loop);

BIOS_ROUTINE(VireZAZI, 1FC0153C, 13, 0xBFC01554, 0xBFC01560, 0xBFC01568)
{
    ROUTINE_BEGIN
        RUN(6);
        r[A0] = kHaltFormat;
        r[A1] = kHaltName;
        r[A2] = kHaltNumber;
        CALL(kDebugPrint, 0xBFC01554);
    CARD_TRAP_TAIL(0xBFC01554, 0xBFC01560, 0xBFC01568)
    ROUTINE_END
}

// The unsupported operations: a frame with the return address, which the first message
// prints.
#define CARD_UNSUPPORTED(name, second, marker, loop)                                                           \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(1);                                                                                            \
            r[SP] -= 24;                                                                                       \
            STORE32(r[SP] + 20, r[RA]);                                                                        \
            RUN(7);                                                                                            \
            r[A0] = kUnsupportedFormat;                                                                        \
            r[A1] = (name);                                                                                    \
            r[A2] = r[RA];                                                                                     \
            CALL(kDebugPrint, second);                                                                         \
        CARD_TRAP_TAIL(second, marker, loop)                                                                   \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC01A44, 16, 0xBFC01A68, 0xBFC01A74, 0xBFC01A7C)
CARD_UNSUPPORTED(kUnsupportedNameA, 0xBFC01A68, 0xBFC01A74, 0xBFC01A7C)

BIOS_ROUTINE(VireZAZI, 1FC02554, 16, 0xBFC02578, 0xBFC02584, 0xBFC0258C)
CARD_UNSUPPORTED(kUnsupportedNameB, 0xBFC02578, 0xBFC02584, 0xBFC0258C)
