// The stage list animator (kind 93): re-applies a group of stage lists at fixed pixel offsets,
// adding to each list number a phase that steps every few frames, so that the stage cycles
// through consecutive lists. Its parameter picks an entry of the animation table {period, the
// first and end list-table indices, the phase count} and a release x: the animator is freed,
// with its spawn entry's byte cleared, once the player has gone right of it. It refuses to
// start (freed, the byte left) while a kind-29 record of the 24-byte pool with the same
// parameter is in use.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/scene_marker_addresses.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kListAnimatorUpdate, 31, kListAnimatorAfterState, not_taken(0x80132AB8), kListAnimatorAfterRelease)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(2);
        r[V0] = LOAD32(kListAnimatorStates + 4 * r[V0]);
        RUN(5);
        CALL(r[V0], kListAnimatorAfterState);
    RESUME(kListAnimatorAfterState)
        // The release test after the state's routine, the parameter read again.
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] = LOAD16S(kListAnimatorRelease + 2 * r[V0]);
        RUN(1);
        r[V1] = LOAD16S(kPlayerRecord + kObjXPixel);
        RUN(4);
        GOTO_IF(!signed_less(r[V0], r[V1]), kListAnimatorAfterRelease);
    NOT_TAKEN(0x80132AB8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, kListAnimatorAfterRelease);
    RESUME(kListAnimatorAfterRelease)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: s0 the record, s1 the animation entry, s2 the list index, s3 the end index.
GAME_ROUTINE(kListAnimatorStart, 61, kListAnimatorAfterBlocked, not_taken(0x80132B00), label(0x80132B5C),
             kListAnimatorAfterStartApply, not_taken(0x80132B90), label(0x80132B98), kListAnimatorAfterFree)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(3);
        r[S0] = r[A0];
        CALL(kListAnimatorBlocked, kListAnimatorAfterBlocked);
    RESUME(kListAnimatorAfterBlocked)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80132B98);
    NOT_TAKEN(0x80132B00)
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[S1] = kListAnimations + kListAnimationBytes * r[V0];
        r[V0] = LOAD8U(r[S1] + kListAnimPeriod);
        STORE8(r[S0] + kListPhase, 0);
        STORE8(r[S0] + kListCountdown, r[V0]);
        r[S2] = LOAD16U(r[S1] + kListAnimFirst);
        r[S3] = LOAD16U(r[S1] + kListAnimEnd);
        RUN(11);
        GOTO_IF(!(r[S2] < r[S3]), kListAnimatorAfterFree);
    LABEL(0x80132B5C)
        // Phase 0: the lists as they stand.
        RUN(4);
        r[V0] = kListTriples + 2 * r[S2];
        r[A0] = LOAD16U(r[V0]);
        r[A1] = LOAD16S(r[V0] + 2);
        r[A2] = LOAD16S(r[V0] + 4);
        RUN(2);
        CALL(kStageListApply, kListAnimatorAfterStartApply);
    RESUME(kListAnimatorAfterStartApply)
        RUN(4);
        r[S2] += 3;
        GOTO_IF(r[S2] < r[S3], 0x80132B5C);
    NOT_TAKEN(0x80132B90)
        RUN(2);
        GOTO(kListAnimatorAfterFree);
    LABEL(0x80132B98)
        // Blocked: freed with its spawn entry left marked.
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjFree, kListAnimatorAfterFree);
    RESUME(kListAnimatorAfterFree)
        RUN(1);
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// State 1 in four pieces over one 48-byte frame: s3 the record, s4 the animation entry, s0 the
// list index, s1 and s2 the addresses of the triple's list number and y offset, s5 the list
// table. The countdown and the phase first; then every triple at list + phase.
GAME_ROUTINE(kListAnimatorStep, 43, not_taken(0x80132C04), not_taken(0x80132C40), label(0x80132C44),
             not_taken(0x80132C5C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 6);
        RUN(1);
        r[S3] = r[A0];
        r[V0] = LOAD8U(r[S3] + kListCountdown);
        RUN(1);
        r[V0] -= 1;
        STORE8(r[S3] + kListCountdown, r[V0]);
        RUN(3);
        JUMP_IF((r[V0] & 0xFF) != 0, kListAnimatorStepExit);
    NOT_TAKEN(0x80132C04)
        r[V0] = LOAD8U(r[S3] + kObjParam);
        RUN(3);
        r[S4] = kListAnimations + kListAnimationBytes * r[V0];
        r[V0] = LOAD8U(r[S3] + kListPhase);
        RUN(2);
        r[V0] += 1;
        STORE8(r[S3] + kListPhase, r[V0]);
        r[V1] = LOAD8U(r[S4] + kListAnimPeriod);
        RUN(1);
        STORE8(r[S3] + kListCountdown, r[V1]);
        r[V1] = LOAD16U(r[S4] + kListAnimPhases);
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != r[V1], 0x80132C44);
    NOT_TAKEN(0x80132C40)
        STORE8(r[S3] + kListPhase, 0);
    LABEL(0x80132C44)
        r[S0] = LOAD16U(r[S4] + kListAnimFirst);
        r[V0] = LOAD16U(r[S4] + kListAnimEnd);
        RUN(4);
        JUMP_IF(!(r[S0] < r[V0]), kListAnimatorStepExit);
    NOT_TAKEN(0x80132C5C)
        RUN(6);
        r[S5] = kListTriples;
        FALL_THROUGH(kListAnimatorStepNext);
    ROUTINE_END
}

GAME_ROUTINE(kListAnimatorStepNext, 9)
{
    ROUTINE_BEGIN
        RUN(3);
        r[S1] = r[S5] + 2 * r[S0];
        r[S2] = r[S1] + 4;
        r[A0] = LOAD16U(r[S1]);
        r[V1] = LOAD8U(r[S3] + kListPhase);
        r[A1] = LOAD16S(r[S1] + 2);
        r[A2] = LOAD16S(r[S2]);
        RUN(2);
        r[A0] += r[V1];
        FALL_THROUGH(kListAnimatorStepApply);
    ROUTINE_END
}

GAME_ROUTINE(kListAnimatorStepApply, 7, kListAnimatorAfterStepApply)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] &= 0xFFFF;
        CALL(kStageListApply, kListAnimatorAfterStepApply);
    RESUME(kListAnimatorAfterStepApply)
        r[V0] = LOAD16U(r[S4] + kListAnimEnd);
        RUN(4);
        r[S0] += 3;
        JUMP_IF(r[S0] < r[V0], kListAnimatorStepNext);
        FALL_THROUGH(kListAnimatorStepExit);
    ROUTINE_END
}

GAME_ROUTINE(kListAnimatorStepExit, 10)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(48, 6);
    ROUTINE_END
}

// 1 at the first record of the 24-byte pool in use, of kind 29, not the caller's and with its
// parameter; else 0. A leaf.
GAME_ROUTINE(kListAnimatorBlocked, 31, label(0x80132CFC), not_taken(0x80132D0C), not_taken(0x80132D20),
             not_taken(0x80132D28), not_taken(0x80132D38), label(0x80132D40), not_taken(0x80132D50))
{
    ROUTINE_BEGIN
        RUN(5);
        r[V1] = kPoolSmall.base;
        r[A1] = 0;
        r[A2] = LOAD8U(r[A0] + kObjParam);
        RUN(2);
    LABEL(0x80132CFC)
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80132D40);
    NOT_TAKEN(0x80132D0C)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(4);
        GOTO_IF(r[V0] != kListBlockerKind, 0x80132D40);
    NOT_TAKEN(0x80132D20)
        RUN(2);
        GOTO_IF(r[V1] == r[A0], 0x80132D40);
    NOT_TAKEN(0x80132D28)
        r[V0] = LOAD8U(r[V1] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] != r[A2], 0x80132D40);
    NOT_TAKEN(0x80132D38)
        RUN(2);
        r[V0] = 1;
        RETURN();
    LABEL(0x80132D40)
        RUN(4);
        r[A1] += 1;
        r[V1] += kPoolSmall.record_bytes;
        GOTO_IF(r[A1] < kPoolSmall.records, 0x80132CFC);
    NOT_TAKEN(0x80132D50)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
