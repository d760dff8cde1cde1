// The intro shell's sound pacing and cues: root counter 1 borrowed as a free-running count
// of horizontal blanks, the sound code's tick run once per elapsed period (the deadline
// moves on from its old value, so missed ticks follow one per call), and the cue routines,
// which only leave a one-word request for the sound code's tick to take.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kTimerHblankFree = 0x0100;  // clock: horizontal blank; counting freely

// A request: pending first, then the cue number.
template <class K>
[[gnu::always_inline]] inline void request(K& k, u32 cue)
{
    k.store32(kSndCuePending, 1);
    k.store32(kSndCueRequest, cue);
}

// Whether the cue now playing lets another one start: a cue is on, and it is not cue 1 or
// cue 1 has run 31 ticks. One load each of the cue and, for cue 1, of its ticks.
bool allows(u32 cue, u32 ticks)
{
    return cue != 0 && (cue != 1 || ticks >= 31);
}

} // namespace

// Start: the counter-1 mode saved and set, the sound code started, the first deadline.
BIOS_ROUTINE(VireZAZI, 1FC0CC40, 22, 0x80032770)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        k.run(1);
        r[S0] = 0xBF800000;
        r[V0] = k.load16u(kTimer1Mode);
        k.store16(kTimer1SavedMode, r[V0]);
        k.run(1);
        k.store16(kTimer1Mode, kTimerHblankFree);
        r[A0] = kSoundDataBlock;
        SHELL_FILL();
        CALL(kSoundCodeStart, 0x80032770);
    RESUME(0x80032770)
        r[V0] = k.load16u(kTimer1Value);
        r[V1] = k.load32(kSndPeriod);
        k.run(1);
        k.store16(kSndDeadline, (r[V0] + r[V1]) & 0xFFFF);
        r[S0] = k.load32(r[SP] + 16);
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Tick: when the deadline has come (a signed 16-bit difference to the counter), the sound
// code's tick and the deadline one period on; a cue at 60 ticks held at 59; the three
// copies refreshed when any differs.
BIOS_ROUTINE(VireZAZI, 1FC0CC98, 55, 0x800327CC, 0x800327D4, 0x80032800, 0x80032810, 0x80032818,
             0x8003281C, 0x80032838, 0x80032848, 0x80032858, 0x80032864)
{
    ROUTINE_BEGIN
    {
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        const u32 deadline = k.load16u(kSndDeadline);
        const u32 now = k.load16u(kTimer1Value);
        k.run(3);
        r[V0] = sra((deadline - now) << 16, 16);
        if (static_cast<i32>(r[V0]) > 0)
            GOTO(0x80032864);
        SHELL_FILL();
        CALL(kSoundCodeTick, 0x800327CC);
    }
    RESUME(0x800327CC)
        r[T0] = k.load16u(kSndDeadline);
        r[T1] = k.load32(kSndPeriod);
    RESUME(0x800327D4)
        k.run(1);
        k.store16(kSndDeadline, (r[T0] + r[T1]) & 0xFFFF);
        r[V0] = k.load32(kSndCue);
        r[V1] = k.load32(kSndCueTicks);
        k.run(2);
        if (r[V0] == 0 || r[V1] != 60)
            GOTO(0x80032810);
        SHELL_FILL();
    RESUME(0x80032800)
        k.run(1);
        k.store32(kSndCueTicks, 59);
        SHELL_FILL();
    RESUME(0x80032810)  // the copies
        r[T0] = k.load32(kSndCueCopyTicks);
        r[T1] = k.load32(kSndCueTicks);
    RESUME(0x80032818)
        r[T2] = k.load32(kSndCueCopyCue);
    RESUME(0x8003281C)
        r[T3] = k.load32(kSndCue);
        r[T4] = k.load32(kSndCueCopyState);
        r[T5] = k.load32(kSndCueState);
        k.run(3);
        if (r[T0] == r[T1] && r[T2] == r[T3] && r[T4] == r[T5])
            GOTO(0x80032864);
        SHELL_FILL();
    RESUME(0x80032838)
        k.store32(kSndCueCopyTicks, r[T1]);
        SHELL_FILL();
    RESUME(0x80032848)
        k.store32(kSndCueCopyCue, r[T3]);
        SHELL_FILL();
    RESUME(0x80032858)
        k.store32(kSndCueCopyState, r[T5]);
        SHELL_FILL();
    RESUME(0x80032864)
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Stop: the counter-1 mode back, then on into the sound code's stop, which returns to the
// caller.
BIOS_ROUTINE(VireZAZI, 1FC0CD74, 6)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = k.load16u(kTimer1SavedMode);
        k.run(1);
        k.store16(kTimer1Mode, r[V0]);
        k.run(1);
        JUMP(kSoundCodeStop);
    ROUTINE_END
}

// Refresh: with the latch set and the current cue allowing it, cue 2 again.
BIOS_ROUTINE(VireZAZI, 1FC0CD8C, 24, 0x800328A0, 0x800328B0, 0x800328B8, 0x800328CC, 0x800328E4)
{
    ROUTINE_BEGIN
        r[V0] = k.load32(kSndCueLatch);
        k.run(4);
        if (r[V0] == 0)
            GOTO(0x800328E4);
    RESUME(0x800328A0)
        r[V0] = k.load32(kSndCue);
        k.run(3);
        if (r[V0] == 0)
            GOTO(0x800328E4);
    RESUME(0x800328B0)
        k.run(2);
        if (r[V0] != 1)
            GOTO(0x800328CC);
    RESUME(0x800328B8)
        r[V1] = k.load32(kSndCueTicks);
        k.run(4);
        if (!allows(1, r[V1]))
            GOTO(0x800328E4);
    RESUME(0x800328CC)
        k.run(1);
        request(k, 2);
        SHELL_FILL();
    RESUME(0x800328E4)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// On: when the latch is clear, the latch set and cue 2 requested; v0 = 1 either way.
BIOS_ROUTINE(VireZAZI, 1FC0CDEC, 13, 0x80032900, 0x80032918)
{
    ROUTINE_BEGIN
        r[V1] = k.load32(kSndCueLatch);
        k.run(4);
        r[V0] = 1;
        if (r[V1] != 0)
            GOTO(0x80032918);
    RESUME(0x80032900)
        k.store32(kSndCueLatch, 1);
        request(k, 2);
        SHELL_FILL();
    RESUME(0x80032918)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// Off: the latch cleared; cue 3 when the current cue allows it.
BIOS_ROUTINE(VireZAZI, 1FC0CE20, 22, 0x8003293C, 0x80032944, 0x80032958, 0x80032970)
{
    ROUTINE_BEGIN
        k.run(1);
        k.store32(kSndCueLatch, 0);
        r[V0] = k.load32(kSndCue);
        k.run(4);
        if (r[V0] == 0)
            GOTO(0x80032970);
    RESUME(0x8003293C)
        k.run(2);
        if (r[V0] != 1)
            GOTO(0x80032958);
    RESUME(0x80032944)
        r[V1] = k.load32(kSndCueTicks);
        k.run(4);
        if (!allows(1, r[V1]))
            GOTO(0x80032970);
    RESUME(0x80032958)
        k.run(1);
        request(k, 3);
        SHELL_FILL();
    RESUME(0x80032970)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// Stop cue: the latch cleared and cue 4 requested, whatever plays.
BIOS_ROUTINE(VireZAZI, 1FC0CE78, 9)
{
    ROUTINE_BEGIN
        k.run(1);
        k.store32(kSndCueLatch, 0);
        k.run(1);
        request(k, 4);
        SHELL_FILL();
        RETURN();
    ROUTINE_END
}
