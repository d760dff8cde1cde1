// The soft reset: the frame loop's check counts the consecutive frames in which pad 1 holds
// Start and Select while no CD stream and no movie runs, and once the count has passed 120
// the next check restarts the game (whatever the pad then shows) and clears the count. The
// restart clears the background colour, resets the CD stream, kills every task, stops the
// music and the sound effects and re-arms slot 0 with the root task, which the frame loop's
// slot walk starts in the same pass. The count is kept in t0 between the check's blocks.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kSoftResetCheck, 38, not_taken(0x800F8884), kSoftResetAfterRestart, label(0x800F8894), label(0x800F88A4),
             not_taken(0x800F88C0), not_taken(0x800F88D4), not_taken(0x800F88E8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[T0] = LOAD8U(kResetHoldCount);
        RUN(4);
        GOTO_IF(r[T0] <= kResetHoldFrames, 0x800F88A4);
    NOT_TAKEN(0x800F8884)
        RUN(2);
        CALL(kGameRestart, kSoftResetAfterRestart);
    // The count cleared: after a restart, or when a condition fails.
    RESUME(kSoftResetAfterRestart)
        RUN(1);
        STORE8(kResetHoldCount, 0);
    LABEL(0x800F8894)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    LABEL(0x800F88A4)
        RUN(1);
        r[V0] = LOAD16U(kPad1Held);
        RUN(5);
        GOTO_IF((r[V0] & kResetChord) != kResetChord, kSoftResetAfterRestart);
    NOT_TAKEN(0x800F88C0)
        RUN(1);
        r[V0] = LOAD32(kCdReadState);
        RUN(3);
        GOTO_IF(r[V0] == 1, kSoftResetAfterRestart);
    NOT_TAKEN(0x800F88D4)
        RUN(1);
        r[V0] = LOAD8U(kMoviePlaying);
        RUN(3);
        GOTO_IF(r[V0] != 0, kSoftResetAfterRestart);
    NOT_TAKEN(0x800F88E8)
        RUN(1);
        r[T0] += 1;
        RUN(1);
        STORE8(kResetHoldCount, r[T0]);
        RUN(2);
        GOTO(0x800F8894);
    ROUTINE_END
}

GAME_ROUTINE(kGameRestart, 24, kRestartAfterStreamReset, kRestartAfterKillAll, kRestartAfterBgmStop, kRestartAfterSfxStop, kRestartAfterTaskStart)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE8(kBackBlue, 0);
        STORE8(kBackGreen, 0);
        STORE8(kBackRed, 0);
        RUN(4);
        CALL(kCdStreamReset, kRestartAfterStreamReset);
    RESUME(kRestartAfterStreamReset)
        RUN(2);
        CALL(kTaskKillAll, kRestartAfterKillAll);
    RESUME(kRestartAfterKillAll)
        RUN(2);
        CALL(kBgmStop, kRestartAfterBgmStop);
    RESUME(kRestartAfterBgmStop)
        RUN(2);
        CALL(kSfxStopAll, kRestartAfterSfxStop);
    RESUME(kRestartAfterSfxStop)
        RUN(4);
        r[A0] = 0;
        r[A1] = kTaskRoot;
        CALL(kTaskStart, kRestartAfterTaskStart);
    RESUME(kRestartAfterTaskStart)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
