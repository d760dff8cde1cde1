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


// Whether the cue now playing lets another one start: a cue is on, and it is not cue 1 or
// cue 1 has run 31 ticks. One load each of the cue and, for cue 1, of its ticks.
bool allows(u32 cue, u32 ticks)
{
    return cue != 0 && (cue != 1 || ticks >= 31);
}

} // namespace

// A request: pending first, then the cue number (two stores of the body).
#define SHELL_REQUEST(cue)                                                                                     \
    STORE32(kSndCuePending, 1);                                                                                \
    STORE32(kSndCueRequest, cue);

// Start: the counter-1 mode saved and set, the sound code started, the first deadline.
BIOS_ROUTINE(VireZAZI, 1FC0CC40, 22, 0x80032770)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = 0xBF800000;
        r[V0] = LOAD16U(kTimer1Mode);
        STORE16(kTimer1SavedMode, r[V0]);
        RUN(1);
        STORE16(kTimer1Mode, kTimerHblankFree);
        r[A0] = kSoundDataBlock;
        RUN(4);
        CALL(kSoundCodeStart, 0x80032770);
    RESUME(0x80032770)  // the first deadline, ra and s0 back
        RUN(1);
        r[V1] = 0x80040000;
        r[V0] = LOAD16U(kTimer1Value);
        r[V1] = LOAD32(kSndPeriod);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[V0] += r[V1];
        r[V1] = 0x80040000;
        r[S0] = LOAD32(r[SP] + 16);
        STORE16(kSndDeadline, r[V0] & 0xFFFF);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Tick: when the deadline has come (a signed 16-bit difference to the counter), the sound
// code's tick and the deadline one period on; a cue at 60 ticks held at 59; the three
// copies refreshed when any differs.
BIOS_ROUTINE(VireZAZI, 1FC0CC98, 55, not_taken(0x800327B8), 0x800327CC, 0x800327D4, not_taken(0x800327EC), 0x80032800,
             0x80032810, 0x80032818, 0x8003281C, not_taken(0x80032834), 0x80032838, 0x80032848, 0x80032858, 0x80032864)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        const u32 deadline = LOAD16U(kSndDeadline);
        const u32 now = LOAD16U(kTimer1Value);
        RUN(3);
        r[V0] = sra((deadline - now) << 16, 16);
        GOTO_IF(static_cast<i32>(r[V0]) > 0, 0x80032864);
    NOT_TAKEN(0x800327B8)
        RUN(5);
        CALL(kSoundCodeTick, 0x800327CC);
    RESUME(0x800327CC)
        r[T0] = LOAD16U(kSndDeadline);
        r[T1] = LOAD32(kSndPeriod);
    RESUME(0x800327D4)
        RUN(1);
        STORE16(kSndDeadline, (r[T0] + r[T1]) & 0xFFFF);
        r[V0] = LOAD32(kSndCue);
        r[V1] = LOAD32(kSndCueTicks);
        RUN(2);
        GOTO_IF(r[V0] == 0 || r[V1] != 60, 0x80032810);
    NOT_TAKEN(0x800327EC)
        RUN(5);
    RESUME(0x80032800)
        RUN(1);
        STORE32(kSndCueTicks, 59);
        RUN(2);
    RESUME(0x80032810)  // the copies
        r[T0] = LOAD32(kSndCueCopyTicks);
        r[T1] = LOAD32(kSndCueTicks);
    RESUME(0x80032818)
        r[T2] = LOAD32(kSndCueCopyCue);
    RESUME(0x8003281C)
        r[T3] = LOAD32(kSndCue);
        r[T4] = LOAD32(kSndCueCopyState);
        r[T5] = LOAD32(kSndCueState);
        RUN(3);
        GOTO_IF(r[T0] == r[T1] && r[T2] == r[T3] && r[T4] == r[T5], 0x80032864);
    NOT_TAKEN(0x80032834)
        RUN(1);
    RESUME(0x80032838)
        STORE32(kSndCueCopyTicks, r[T1]);
        RUN(3);
    RESUME(0x80032848)
        STORE32(kSndCueCopyCue, r[T3]);
        RUN(3);
    RESUME(0x80032858)
        STORE32(kSndCueCopyState, r[T5]);
        RUN(2);
    RESUME(0x80032864)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Stop: the counter-1 mode back, then on into the sound code's stop, which returns to the
// caller.
BIOS_ROUTINE(VireZAZI, 1FC0CD74, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD16U(kTimer1SavedMode);
        RUN(1);
        STORE16(kTimer1Mode, r[V0]);
        RUN(2);  // the jump and its delay slot
        JUMP(kSoundCodeStop);
    ROUTINE_END
}

// Refresh: with the latch set and the current cue allowing it, cue 2 again.
BIOS_ROUTINE(VireZAZI, 1FC0CD8C, 24, 0x800328A0, 0x800328B0, 0x800328B8, 0x800328CC, 0x800328E4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kSndCueLatch);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x800328E4);
    RESUME(0x800328A0)
        r[V0] = LOAD32(kSndCue);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800328E4);
    RESUME(0x800328B0)
        RUN(2);
        GOTO_IF(r[V0] != 1, 0x800328CC);
    RESUME(0x800328B8)
        r[V1] = LOAD32(kSndCueTicks);
        RUN(4);
        GOTO_IF(!allows(1, r[V1]), 0x800328E4);
    RESUME(0x800328CC)
        RUN(1);
        SHELL_REQUEST(2)
        RUN(3);
    RESUME(0x800328E4)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// On: when the latch is clear, the latch set and cue 2 requested; v0 = 1 either way.
BIOS_ROUTINE(VireZAZI, 1FC0CDEC, 13, 0x80032900, 0x80032918)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(kSndCueLatch);
        RUN(4);
        r[V0] = 1;
        GOTO_IF(r[V1] != 0, 0x80032918);
    RESUME(0x80032900)  // the latch, the request's two words, each base formed between them
        STORE32(kSndCueLatch, 1);
        RUN(1);
        STORE32(kSndCuePending, 1);
        RUN(2);
        STORE32(kSndCueRequest, 2);
    RESUME(0x80032918)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Off: the latch cleared; cue 3 when the current cue allows it.
BIOS_ROUTINE(VireZAZI, 1FC0CE20, 22, 0x8003293C, 0x80032944, 0x80032958, 0x80032970)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kSndCueLatch, 0);
        r[V0] = LOAD32(kSndCue);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x80032970);
    RESUME(0x8003293C)
        RUN(2);
        GOTO_IF(r[V0] != 1, 0x80032958);
    RESUME(0x80032944)
        r[V1] = LOAD32(kSndCueTicks);
        RUN(4);
        GOTO_IF(!allows(1, r[V1]), 0x80032970);
    RESUME(0x80032958)
        RUN(1);
        SHELL_REQUEST(3)
        RUN(3);
    RESUME(0x80032970)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Stop cue: the latch cleared and cue 4 requested, whatever plays.
BIOS_ROUTINE(VireZAZI, 1FC0CE78, 9)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kSndCueLatch, 0);
        RUN(1);
        SHELL_REQUEST(4)
        RUN(4);
        RETURN();
    ROUTINE_END
}
#undef SHELL_REQUEST
