// The stage intro, sub-mode 4 of the stage-select screen: the phase handler of the record's
// step from the table behind the sub-mode table; the scroll armed; 24 jumps of the camera
// layer across its map, one a frame, wrapping onto the next row at 7936; seven flash frames;
// the screen left at full brightness with layer 1 hidden and layer 2 placed; then the fade
// down with layer 2's frame animation, the module's routine at the fade's end, the
// selection's sound 48 frames later, effect 11 after 352 frames and, once it has ended, the
// way out through sub-mode 2.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/submode_steps.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kIntroRun, 15, kIntroRunAfterPhase)
{
    SUBMODE_CALL_BY_STEP(kIntroPhaseTable, kIntroRunAfterPhase)
}

GAME_ROUTINE(kIntroBegin, 6)
{
    ROUTINE_BEGIN
        STORE8(r[A0] + kSubmodeTimed, 0);
        RUN(1);
        r[V0] = 1;
        STORE8(r[A0] + kSubmodeTimer, r[V0]);
        STORE8(r[A0] + kSubmodeStep, r[V0]);
        RUN(1);
        STORE8(r[A0] + kSubmodeSubstep, 0);
        RETURN();
    ROUTINE_END
}

// One guest function in four pieces: the substep picks the jump frame or the flash frame,
// both leaving through the common return.
GAME_ROUTINE(kIntroScrollFlash, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kSubmodeSubstep);
        RUN(3);
        r[V1] = kIntroFlashFlags;
        JUMP_IF(r[V0] != 0, kIntroFlashFrame);
        FALL_THROUGH(kIntroJumpFrame);
    ROUTINE_END
}

GAME_ROUTINE(kIntroJumpFrame, 36, not_taken(0x80100150), not_taken(0x80100190), label(0x801001A8), not_taken(0x801001B8))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kSubmodeTimer);
        RUN(2);
        STORE8(r[A0] + kSubmodeTimer, r[V0] - 1);
        RUN(3);
        r[V0] = (r[V0] - 1) & 0xFF;
        GOTO_IF(r[V0] != 0, 0x801001A8);
    // The jump: the next one comes in the next frame.
    NOT_TAKEN(0x80100150)
        RUN(1);
        r[V0] = 1;
        STORE8(r[A0] + kSubmodeTimer, r[V0]);
        r[V1] = LOAD8U(r[A0] + kSubmodeTimed);
        RUN(2);
        STORE8(r[A0] + kSubmodeTimed, r[V1] + 1);
        RUN(1);
        r[V0] = LOAD16U(kCameraX);
        RUN(2);
        r[V0] += kIntroJumpStep;
        STORE16(kCameraX, r[V0]);
        RUN(5);
        GOTO_IF(static_cast<i16>(r[V0]) != kIntroRowEnd, 0x801001A8);
    // Off the map's right end: the row below, from its start.
    NOT_TAKEN(0x80100190)
        RUN(1);
        STORE16(kCameraX, kIntroRowStart);
        r[V0] = LOAD16U(kCameraY);
        RUN(2);
        STORE16(kCameraY, r[V0] + kIntroRowStep);
    LABEL(0x801001A8)
        r[V0] = LOAD8U(r[A0] + kSubmodeTimed);
        RUN(3);
        JUMP_IF(r[V0] != kIntroJumps, kIntroScrollFlashDone);
    // The last jump made: the flash starts in the next frame.
    NOT_TAKEN(0x801001B8)
        STORE8(r[A0] + kSubmodeSubstep, 1);
        RUN(1);
        STORE8(r[A0] + kSubmodeTimer, 0);
        JUMP(kIntroScrollFlashDone);
    ROUTINE_END
}

// A flash frame: odd frames bright, even ones neutral.
GAME_ROUTINE(kIntroFlashFrame, 22, not_taken(0x801001F0), label(0x801001F4), not_taken(0x80100210))
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(kFadeFlags, r[V1]);
        r[V0] = LOAD8U(r[A0] + kSubmodeTimer);
        RUN(2);
        STORE8(r[A0] + kSubmodeTimer, r[V0] + 1);
        RUN(5);
        r[V0] = (r[V0] + 1) & 0xFF;
        r[A1] = kFadeNeutral;
        GOTO_IF((r[V0] & 1) == 0, 0x801001F4);
    NOT_TAKEN(0x801001F0)
        RUN(1);
        r[A1] = kFadeBright;
    LABEL(0x801001F4)
        RUN(1);
        STORE8(kFadeLevels + 2, r[A1]);
        STORE8(kFadeLevels + 1, r[A1]);
        STORE8(kFadeLevels, r[A1]);
        RUN(3);
        JUMP_IF(r[V0] != kIntroFlashFrames, kIntroScrollFlashDone);
    NOT_TAKEN(0x80100210)
        RUN(1);
        STORE8(r[A0] + kSubmodeStep, 2);
        STORE8(r[A0] + kSubmodeSubstep, 0);
        FALL_THROUGH(kIntroScrollFlashDone);
    ROUTINE_END
}

GAME_ROUTINE(kIntroScrollFlashDone, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kIntroFadeSetup, 21)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[A0] + kSubmodeStep, 3);
        RUN(1);
        STORE8(r[A0] + kSubmodeTimer, kIntroLayer2Frames);
        STORE8(r[A0] + kSubmodeTimed, 0);
        RUN(1);
        r[V0] = kFadeBright;
        STORE8(r[A0] + kSubmodeNext, r[V0]);
        STORE8(r[A0] + kSubmodeSubstep, 0);
        RUN(2);
        STORE8(kFadeLevels + 2, r[V0]);
        STORE8(kFadeLevels + 1, r[V0]);
        STORE8(kFadeLevels, r[V0]);
        RUN(3);
        STORE8(kLayerRecord1 + kLayerEnable, 0);
        RUN(3);
        STORE16(kLayerRecord2 + kLayerX, kIntroLayer2X);
        RETURN();
    ROUTINE_END
}

// One guest function in five pieces; s0 keeps the record across the calls, and the module's
// routine is called with it there.
GAME_ROUTINE(kIntroFinish, 60, not_taken(0x801002A4), not_taken(0x801002CC), label(0x801002D4), label(0x801002E4),
             not_taken(0x801002F4), not_taken(0x80100328), kIntroFinishAfterModule, label(0x80100358))
{
    ROUTINE_BEGIN
        SUBMODE_FRAME_ENTER()
        // Layer 2's frame animation, every frame of the phase.
        r[V0] = LOAD8U(r[S0] + kSubmodeTimer);
        RUN(2);
        STORE8(r[S0] + kSubmodeTimer, r[V0] - 1);
        RUN(3);
        GOTO_IF(((r[V0] - 1) & 0xFF) != 0, 0x801002E4);
    NOT_TAKEN(0x801002A4)
        RUN(1);
        STORE8(r[S0] + kSubmodeTimer, kIntroLayer2Hold);
        r[V0] = LOAD8U(r[S0] + kSubmodeTimed);
        RUN(2);
        STORE8(r[S0] + kSubmodeTimed, r[V0] + 1);
        RUN(4);
        r[V0] = (r[V0] + 1) & 0xFF;
        GOTO_IF(r[V0] != kIntroLayer2Frames, 0x801002D4);
    NOT_TAKEN(0x801002CC)
        STORE8(r[S0] + kSubmodeTimed, 0);
        RUN(1);
        r[V0] = 0;
    LABEL(0x801002D4)
        RUN(3);
        STORE16(kLayerRecord2 + kLayerX, r[V0] * kIntroLayer2Step + kIntroLayer2X);
    LABEL(0x801002E4)
        r[V0] = LOAD8U(r[S0] + kSubmodeSubstep);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80100358);
    // The fade: two levels down a frame, the running level kept in the next-sub-mode byte.
    NOT_TAKEN(0x801002F4)
        r[V0] = LOAD8U(r[S0] + kSubmodeNext);
        RUN(2);
        r[V0] = (r[V0] + kIntroFadeStep) & 0xFF;
        STORE8(r[S0] + kSubmodeNext, r[V0]);
        RUN(2);
        STORE8(kFadeLevels + 2, r[V0]);
        STORE8(kFadeLevels + 1, r[V0]);
        STORE8(kFadeLevels, r[V0]);
        RUN(4);
        JUMP_IF(r[V0] >= kFadeNeutral, kIntroFinishDone);
    NOT_TAKEN(0x80100328)
        STORE8(kFadeFlags, 0);
        RUN(1);
        STORE8(r[S0] + kSubmodeSubstep, 1);
        STORE8(r[S0] + kSubmodeSwapLocked, 0);
        RUN(1);
        STORE16(r[S0] + kSubmodeDelay, kIntroCountdown);
        RUN(4);
        r[A0] = kSceneVarsB;
        CALL(kIntroModuleRoutine, kIntroFinishAfterModule);
    RESUME(kIntroFinishAfterModule)
        RUN(2);
        JUMP(kIntroFinishDone);
    LABEL(0x80100358)
        r[V0] = LOAD8U(r[S0] + kSubmodeSwapLocked);
        RUN(3);
        JUMP_IF(r[V0] != 0, kIntroFinishEffectWait);
        FALL_THROUGH(kIntroFinishDelayReload);
    ROUTINE_END
}

// The countdown to the closing effect, with the selection's sound on the way.
GAME_ROUTINE(kIntroFinishDelayReload, 1)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[S0] + kSubmodeDelay);
        FALL_THROUGH(kIntroFinishCountdown);
    ROUTINE_END
}

GAME_ROUTINE(kIntroFinishCountdown, 20, not_taken(0x80100380), kIntroFinishAfterEffect, label(0x80100394),
             not_taken(0x8010039C), kIntroFinishAfterSound)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] -= 1;
        STORE16(r[S0] + kSubmodeDelay, r[V0]);
        RUN(3);
        r[AT] = kIntroSoundAt;
        GOTO_IF(r[V0] != 0, 0x80100394);
    NOT_TAKEN(0x80100380)
        RUN(2);
        r[A0] = kSelectCloseEffect;
        CALL(kEffectStart, kIntroFinishAfterEffect);
    RESUME(kIntroFinishAfterEffect)
        RUN(2);
        STORE8(r[S0] + kSubmodeSwapLocked, 1);
        JUMP(kIntroFinishDone);
    LABEL(0x80100394)
        RUN(2);
        JUMP_IF(r[V0] != r[AT], kIntroFinishDone);
    NOT_TAKEN(0x8010039C)
        r[V0] = LOAD8U(r[S0] + kSubmodeSelection);
        RUN(4);
        r[A0] = LOAD16U(kIntroSoundTable + 2 * r[V0]);
        CALL(kSfxPlay, kIntroFinishAfterSound);
    RESUME(kIntroFinishAfterSound)
        RUN(2);
        JUMP(kIntroFinishDone);
    ROUTINE_END
}

// The closing effect started: out once the effect task has let it go.
GAME_ROUTINE(kIntroFinishEffectWait, 11, not_taken(0x801003D0), kIntroFinishAfterReset)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kEffectRunningByte);
        RUN(3);
        JUMP_IF(r[V0] != 0, kIntroFinishDone);
    NOT_TAKEN(0x801003D0)
        RUN(2);
        CALL(kObjPoolsReset, kIntroFinishAfterReset);
    RESUME(kIntroFinishAfterReset)
        RUN(1);
        STORE8(r[S0] + kSubmode, 2);
        RUN(1);
        STORE8(r[S0] + kSubmodeStep, 1);
        FALL_THROUGH(kIntroFinishDone);
    ROUTINE_END
}

GAME_ROUTINE(kIntroFinishDone, 5)
{
    ROUTINE_BEGIN
        SUBMODE_FRAME_LEAVE(3)
    ROUTINE_END
}
