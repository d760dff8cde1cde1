// The root-counter routines: a counter's target and mode set up, its count read and reset,
// its interrupt enabled and disabled in the interrupt controller. Only the low 16 bits of
// the specifier in a0 name the counter (kept in a0); counters 0-2 exist. The registers are
// reached through the pointer words and the interrupt-bit table of the game's data, read
// again on every call.
#include "runtime/kit/translated_kit.h"
#include "translated_game/root_counter_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The registers of counter a0.
inline u32 counter_block(u32 regs, u32 n)
{
    return regs + kRcntStride * n;
}

} // namespace

// Set-up: a0 counter, a1 target (low 16 bits), a2 flags; mode 0, the target, then the mode
// built from the flags; v0 = 1, or 0 with nothing written for a counter above 2.
GAME_ROUTINE(kRcntSetUp, 40, 0x800D6804, 0x800D680C, 0x800D6830, 0x800D6838, 0x800D683C, 0x800D6844, 0x800D684C,
             0x800D6858, 0x800D6864, 0x800D6868, 0x800D6870, 0x800D6874, 0x800D688C)
{
    ROUTINE_BEGIN
        RUN(4);
        r[A0] &= kRcntNumberMask;
        r[A3] = kRcntModeBase;  // in the range test's delay slot
        GOTO_IF(r[A0] < kRcntCounters, 0x800D680C);
    RESUME(0x800D6804)
        RUN(2);
        r[V0] = 0;
        GOTO(0x800D688C);
    RESUME(0x800D680C)
        r[V0] = counter_block(LOAD32(kRcntRegsPtr), r[A0]);
        STORE16(r[V0] + kRcntMode, 0);
        STORE16(r[V0] + kRcntTarget, r[A1]);
        RUN(6);
        GOTO_IF(r[A0] == 2, 0x800D6858);
    RESUME(0x800D6830)
        RUN(2);
        GOTO_IF((r[A2] & kRcntFlagSync) == 0, 0x800D683C);
    RESUME(0x800D6838)
        RUN(1);
        r[A3] = kRcntModeBase | kRcntModeSync;
    RESUME(0x800D683C)
        RUN(2);
        GOTO_IF((r[A2] & kRcntFlagSystemClock) != 0, 0x800D684C);
    RESUME(0x800D6844)
        RUN(2);
        r[A3] |= kRcntModeClockSource;
    RESUME(0x800D684C)
        RUN(3);
        GOTO(0x800D6868);
    RESUME(0x800D6858)
        RUN(3);
        GOTO_IF((r[A2] & kRcntFlagSystemClock) != 0, 0x800D6868);
    RESUME(0x800D6864)
        RUN(1);
        r[A3] = kRcntMode2ClockSource;
    RESUME(0x800D6868)
        RUN(2);
        GOTO_IF((r[A2] & kRcntFlagTargetIrq) == 0, 0x800D6874);
    RESUME(0x800D6870)
        RUN(1);
        r[A3] |= kRcntModeTargetIrq;
    RESUME(0x800D6874)
        r[V0] = counter_block(LOAD32(kRcntRegsPtr), r[A0]);
        STORE16(r[V0] + kRcntMode, r[A3]);
        RUN(4);
        r[V0] = 1;
    RESUME(0x800D688C)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// A routine on a counter's count: nothing done and v0 = 0 for a counter above 2; else its
// registers' address loaded, then `COUNT_STEP` (seven instructions with the load).
#define COUNT_ROUTINE(entry, valid, invalid, done, COUNT_STEP)                                             \
    GAME_ROUTINE(entry, 14, valid, invalid, done)                                                          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(4);                                                                                        \
            r[A0] &= kRcntNumberMask;                                                                      \
            GOTO_IF(r[A0] >= kRcntCounters, invalid);                                                      \
        RESUME(valid)                                                                                      \
            r[V0] = LOAD32(kRcntRegsPtr);                                                                  \
            RUN(2);                                                                                        \
            COUNT_STEP();                                                                                  \
            GOTO(done);                                                                                    \
        RESUME(invalid)                                                                                    \
            RUN(1);                                                                                        \
            r[V0] = 0;                                                                                     \
        RESUME(done)                                                                                       \
            RUN(2);                                                                                        \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// Read: v0 = the count, zero-extended.
#define READ_COUNT()                                                                                       \
    r[V0] = LOAD16U(counter_block(r[V0], r[A0]) + kRcntCount);                                             \
    RUN(3)
COUNT_ROUTINE(kRcntReadCount, 0x800D68A4, 0x800D68C0, 0x800D68C4, READ_COUNT)

// The counter's interrupt bit combined into I_MASK (read, combine, write), whatever a0
// names (a counter above 2 takes the word past the table).
#define IRQ_MASK_ROUTINE(entry, combined, result)                                                          \
    GAME_ROUTINE(entry, 13)                                                                                \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(2);                                                                                        \
            r[A0] &= kRcntNumberMask;                                                                      \
            r[V1] = LOAD32(kIntcRegsPtr);                                                                  \
            RUN(2);                                                                                        \
            r[V0] = LOAD32(kRcntIrqBits + 4 * r[A0]);                                                      \
            r[A1] = LOAD32(r[V1] + kIntcMask);                                                             \
            RUN(1);                                                                                        \
            STORE32(r[V1] + kIntcMask, combined);                                                          \
            RUN(4);                                                                                        \
            r[V0] = result;                                                                                \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// Enable: the bit ORed in; v0 = 1 when the counter exists, else 0.
IRQ_MASK_ROUTINE(kRcntEnableIrq, r[A1] | r[V0], r[A0] < kRcntCounters ? 1u : 0u)
// Disable: the bit cleared, with no range test; v0 = 1.
IRQ_MASK_ROUTINE(kRcntDisableIrq, r[A1] & ~r[V0], 1u)

// Reset: the count set to 0; v0 = 1.
#define RESET_COUNT()                                                                                      \
    STORE16(counter_block(r[V0], r[A0]) + kRcntCount, 0);                                                  \
    RUN(3);                                                                                                \
    r[V0] = 1
COUNT_ROUTINE(kRcntResetCount, 0x800D6944, 0x800D6960, 0x800D6964, RESET_COUNT)
