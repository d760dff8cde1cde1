// Sub-modes 6, 7 and 8 of the stage-select screen: effect 11, then the scripted sequence run
// to its end and the screen entered again with stage 14; and the screen's two entry variants,
// which wait out their delay and hand over to the cursor (sub-mode 7 after swapping the page
// and waiting for the pad to be let go, with the cursor at 8).
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/submode_steps.h"

using namespace kit;
using namespace game;

// s0 keeps the record across the calls; the sequence holds slot 0 until it has ended.
GAME_ROUTINE(kSequenceSubmode, 32, not_taken(0x8010075C), kSequenceSubmodeAfterEffect, label(0x80100770),
             not_taken(0x80100784), kSequenceSubmodeAfterRun, label(0x801007A8))
{
    ROUTINE_BEGIN
        SUBMODE_FRAME_ENTER()
        r[V0] = LOAD8U(r[S0] + kSubmodeStep);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80100770);
    NOT_TAKEN(0x8010075C)
        RUN(2);
        r[A0] = kSelectCloseEffect;
        CALL(kEffectStart, kSequenceSubmodeAfterEffect);
    RESUME(kSequenceSubmodeAfterEffect)
        RUN(2);
        STORE8(r[S0] + kSubmodeStep, 1);
        GOTO(0x801007A8);
    LABEL(0x80100770)
        SUBMODE_WHILE_EFFECT_RUNS(0x801007A8)
    NOT_TAKEN(0x80100784)
        RUN(2);
        CALL(kSequenceRun, kSequenceSubmodeAfterRun);
    RESUME(kSequenceSubmodeAfterRun)
        STORE8(r[S0] + kSubmode, 0);
        STORE8(r[S0] + kSubmodeStep, 0);
        STORE8(r[S0] + kSubmodeSubstep, 0);
        STORE8(r[S0] + kSubmodeSwapLocked, 0);
        RUN(2);
        STORE8(kStageVars + kStage, kSequenceStage);
    LABEL(0x801007A8)
        SUBMODE_FRAME_LEAVE(3)
    ROUTINE_END
}

// One guest function in four pieces: the entry counts the delay down or makes the swap, the
// lock test hands over to the cursor once the pad's lock is off.
GAME_ROUTINE(kSwapEntrySubmode, 18, not_taken(0x801007CC), not_taken(0x801007DC))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kSubmodeDelay);
        RUN(3);
        JUMP_IF(r[V0] != 0, kSwapEntryCountDown);
    NOT_TAKEN(0x801007CC)
        r[V0] = LOAD8U(r[A0] + kSubmodeStep);
        RUN(3);
        JUMP_IF(r[V0] != 0, kSwapEntryLockTest);
    // The swap: the other page, the cursor's partner, the pad locked.
    NOT_TAKEN(0x801007DC)
        RUN(1);
        r[V0] = 1;
        STORE8(r[A0] + kSubmodeInputLocked, r[V0]);
        STORE8(r[A0] + kSubmodeStep, r[V0]);
        r[V0] = LOAD8U(r[A0] + kSubmodePage);
        r[V1] = LOAD8U(r[A0] + kSubmodeCursor);
        RUN(1);
        STORE8(r[A0] + kSubmodePage, r[V0] ^ 1);
        RUN(2);
        STORE8(r[A0] + kSubmodeCursor, r[V1] ^ 1);
        JUMP(kSwapEntryDone);
    ROUTINE_END
}

GAME_ROUTINE(kSwapEntryLockTest, 11, not_taken(0x80100814))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kSubmodeInputLocked);
        r[V1] = LOAD8U(r[A0] + kSubmodeEntryFlags);
        RUN(2);
        r[T0] = kSwapEntryCursor;
        JUMP_IF(r[V0] != 0, kSwapEntryDone);
    NOT_TAKEN(0x80100814)
        STORE8(r[A0] + kSubmodeCursor, r[T0]);
        RUN(1);
        STORE8(r[A0] + kSubmode, 1);
        STORE8(r[A0] + kSubmodeStep, 0);
        RUN(2);
        STORE8(r[A0] + kSubmodeEntryFlags, r[V1] & kEntryFlagsVariantCleared);
        JUMP(kSwapEntryDone);
    ROUTINE_END
}

GAME_ROUTINE(kSwapEntryCountDown, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kSubmodeDelay);
        RUN(2);
        STORE16(r[A0] + kSubmodeDelay, r[V0] - 1);
        FALL_THROUGH(kSwapEntryDone);
    ROUTINE_END
}

GAME_ROUTINE(kSwapEntryDone, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kDelayEntrySubmode, 16, not_taken(0x80100858), label(0x80100868))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kSubmodeDelay);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80100868);
    NOT_TAKEN(0x80100858)
        RUN(3);
        STORE16(r[A0] + kSubmodeDelay, r[V0] - 1);
        RETURN();
    LABEL(0x80100868)
        RUN(1);
        STORE8(r[A0] + kSubmode, 1);
        STORE8(r[A0] + kSubmodeStep, 0);
        r[V0] = LOAD8U(r[A0] + kSubmodeEntryFlags);
        RUN(3);
        STORE8(r[A0] + kSubmodeEntryFlags, r[V0] & kEntryFlagsVariantCleared);
        RETURN();
    ROUTINE_END
}
