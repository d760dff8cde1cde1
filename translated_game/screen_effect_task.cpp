// The screen-effect task: a transition is started from slot 0 by arming slot 2 at the task,
// which marks the effect running and calls its routine from the effect table once a frame
// until the routine reports the end; then the running byte drops and the task ends. The
// effect number is read again on every pass, so a number changed mid-run takes the next
// frame to the other routine.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"

using namespace kit;
using namespace game;

// effect_start(a0 effect): the running byte read before the number is stored; a running
// effect's slot killed first; slot 2 armed at the task either way.
GAME_ROUTINE(kEffectStart, 18, not_taken(0x80102EA4), kEffectStartArm, kEffectStartAfterArm)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(1);
        STORE8(kEffectState + kEffectNumber, r[A0]);
        RUN(2);
        GOTO_IF(r[V0] == 0, kEffectStartArm);
    NOT_TAKEN(0x80102EA4)
        RUN(2);
        r[A0] = kEffectSlot;
        CALL(kTaskKill, kEffectStartArm);
    RESUME(kEffectStartArm)
        RUN(4);
        r[A0] = kEffectSlot;
        r[A1] = kEffectTask;
        CALL(kTaskStart, kEffectStartAfterArm);
    RESUME(kEffectStartAfterArm)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// effect_task (s0 the record): running, phase and the three counters set; then a frame at a
// time the routine of the record's effect number, until the low byte of its result is set.
GAME_ROUTINE(kEffectTask, 33, label(kEffectTaskLoop), kEffectTaskAfterRoutine, not_taken(0x80109D10), kEffectTaskAfterSleep,
             label(kEffectTaskEnded), kEffectTaskAfterExit)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = kEffectState;
        r[V0] = 1;
        STORE8(r[S0] + kEffectRunning, r[V0]);
        STORE8(r[S0] + kEffectPhase, 0);
        STORE16(r[S0] + kEffectWorkA, 0);
        STORE16(r[S0] + kEffectFrame, 0);
        STORE16(r[S0] + kEffectWorkB, 0);
    LABEL(kEffectTaskLoop)
        r[V0] = LOAD8U(r[S0] + kEffectNumber);
        RUN(3);
        r[V1] = LOAD32(kEffectTable + 4 * r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V1], kEffectTaskAfterRoutine);
    RESUME(kEffectTaskAfterRoutine)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, kEffectTaskEnded);
    NOT_TAKEN(0x80109D10)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kEffectTaskAfterSleep);
    RESUME(kEffectTaskAfterSleep)
        RUN(2);
        GOTO(kEffectTaskLoop);
    LABEL(kEffectTaskEnded)
        STORE8(r[S0] + kEffectRunning, 0);
        RUN(2);
        CALL(kTaskExit, kEffectTaskAfterExit);
    RESUME(kEffectTaskAfterExit)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
