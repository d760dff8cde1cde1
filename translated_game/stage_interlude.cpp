// The interlude before the later stages, sub-mode 5 of the stage-select screen: the step's
// handler from the interlude table; effect 11 closes the screen and the object world is
// reset; the interlude's data loads behind the loading screen, its music starts, the loaded
// tile blocks and palette are copied into place, its effect object made and layers 0 and 1
// reset; 480 frames of layer 1 scrolling down its map; effect 13, and the stage numbered
// progress_count + 10 starts. Also the layer reset the stage-select entry uses.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/submode_steps.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kInterludeRun, 15, kInterludeRunAfterStep)
{
    SUBMODE_CALL_BY_STEP(kInterludeTable, kInterludeRunAfterStep)
}

// s0 keeps the record across the calls.
GAME_ROUTINE(kInterludeClose, 28, not_taken(0x80100458), kInterludeCloseAfterEffect, label(0x80100470),
             not_taken(0x80100484), kInterludeCloseAfterReset, label(0x80100498))
{
    ROUTINE_BEGIN
        SUBMODE_FRAME_ENTER()
        r[V0] = LOAD8U(r[S0] + kSubmodeSubstep);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80100470);
    NOT_TAKEN(0x80100458)
        RUN(1);
        STORE8(r[S0] + kSubmodeSubstep, 1);
        RUN(2);
        r[A0] = kSelectCloseEffect;
        CALL(kEffectStart, kInterludeCloseAfterEffect);
    RESUME(kInterludeCloseAfterEffect)
        RUN(2);
        GOTO(0x80100498);
    LABEL(0x80100470)
        SUBMODE_WHILE_EFFECT_RUNS(0x80100498)
    NOT_TAKEN(0x80100484)
        RUN(2);
        CALL(kObjPoolsReset, kInterludeCloseAfterReset);
    RESUME(kInterludeCloseAfterReset)
        RUN(1);
        STORE8(r[S0] + kSubmodeStep, 1);
        STORE8(r[S0] + kSubmodeSubstep, 0);
    LABEL(0x80100498)
        SUBMODE_FRAME_LEAVE(2)
    ROUTINE_END
}

// One call that spans the load: the loading screen is drawn a frame at a time until the
// request is done, and once more after it.
GAME_ROUTINE(kInterludeLoad, 85, kInterludeLoadAfterInit, kInterludeLoadWait, kInterludeLoadAfterDone,
             not_taken(0x801004F8), kInterludeLoadAfterFrame, kInterludeLoadAfterSleep, label(0x80100510),
             kInterludeLoadAfterLastFrame, kInterludeLoadAfterLastSleep, kInterludeLoadAfterMusic,
             kInterludeLoadAfterBlocks, kInterludeLoadAfterPalette, kInterludeLoadAfterAlloc, not_taken(0x80100590),
             label(0x801005A0), kInterludeLoadAfterLayer0, kInterludeLoadAfterLayer1, kInterludeLoadAfterEffect)
{
    ROUTINE_BEGIN
        SUBMODE_FRAME_ENTER()
        RUN(3);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(3);
        STORE32(kCdImageTargets, kTitleChunkParams);
        RUN(2);
        r[A0] = 0;
        CALL(kScreenObjectsInit, kInterludeLoadAfterInit);
    RESUME(kInterludeLoadAfterInit)
        RUN(2);
        r[A0] = kInterludeRequest;
        CALL(kCdRequestStart, kInterludeLoadWait);
    RESUME(kInterludeLoadWait)
        RUN(2);
        CALL(kCdRequestDone, kInterludeLoadAfterDone);
    RESUME(kInterludeLoadAfterDone)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80100510);
    NOT_TAKEN(0x801004F8)
        RUN(2);
        CALL(kScreenObjectsFrame, kInterludeLoadAfterFrame);
    RESUME(kInterludeLoadAfterFrame)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kInterludeLoadAfterSleep);
    RESUME(kInterludeLoadAfterSleep)
        RUN(2);
        GOTO(kInterludeLoadWait);
    LABEL(0x80100510)
        RUN(2);
        CALL(kScreenObjectsFrame, kInterludeLoadAfterLastFrame);
    RESUME(kInterludeLoadAfterLastFrame)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kInterludeLoadAfterLastSleep);
    RESUME(kInterludeLoadAfterLastSleep)
        RUN(2);
        r[A0] = kInterludeMusic;
        CALL(kBgmPlay, kInterludeLoadAfterMusic);
    // A black background; the loaded tile blocks and palette into their working places.
    RESUME(kInterludeLoadAfterMusic)
        RUN(1);
        STORE8(kBackGreen, 0);
        STORE8(kBackBlue, 0);
        STORE8(kBackRed, 0);
        RUN(8);
        r[A0] = kBlockStore;
        r[A1] = kLoadedTileBlocks;
        r[A2] = kTileBlocksBytes;
        CALL(kWordCopy, kInterludeLoadAfterBlocks);
    RESUME(kInterludeLoadAfterBlocks)
        RUN(7);
        r[A0] = kPaletteSource;
        r[A1] = kLoadedPalette;
        r[A2] = kSourcePaletteBytes;
        CALL(kWordCopy, kInterludeLoadAfterPalette);
    RESUME(kInterludeLoadAfterPalette)
        RUN(2);
        STORE8(kPaletteDirty, 1);
        RUN(2);
        CALL(kObjAllocFx, kInterludeLoadAfterAlloc);
    // A full pool leaves the interlude without its effect object.
    RESUME(kInterludeLoadAfterAlloc)
        RUN(2);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x801005A0);
    NOT_TAKEN(0x80100590)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjKind, kInterludeFxKind);
        STORE8(r[V0] + kObjParam, 0);
    LABEL(0x801005A0)
        RUN(4);
        r[A0] = kLayerRecord0;
        r[A1] = 0;
        CALL(kLayerInit, kInterludeLoadAfterLayer0);
    RESUME(kInterludeLoadAfterLayer0)
        RUN(4);
        r[A0] = kLayerRecord1;
        r[A1] = 0;
        CALL(kLayerInit, kInterludeLoadAfterLayer1);
    RESUME(kInterludeLoadAfterLayer1)
        RUN(2);
        r[A0] = kInterludeOpenEffect;
        CALL(kEffectStart, kInterludeLoadAfterEffect);
    RESUME(kInterludeLoadAfterEffect)
        RUN(1);
        STORE16(r[S0] + kSubmodeDelay, kInterludeFrames);
        RUN(1);
        STORE8(r[S0] + kSubmodeStep, 2);
        r[V0] = LOAD8U(r[S0] + kSubmodeEntryFlags);
        RUN(2);
        STORE8(r[S0] + kSubmodeEntryFlags, r[V0] & kEntryFlagsKept);
        SUBMODE_FRAME_LEAVE(3)
    ROUTINE_END
}

GAME_ROUTINE(kInterludeScroll, 25, not_taken(0x8010061C), label(0x80100628), not_taken(0x80100650), label(0x80100658))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kSubmodeDelay);
        RUN(2);
        STORE16(r[A0] + kSubmodeDelay, r[V0] - 1);
        RUN(4);
        GOTO_IF(((r[V0] - 1) & 0xFFFF) != 0, 0x80100628);
    NOT_TAKEN(0x8010061C)
        RUN(1);
        STORE8(r[A0] + kSubmodeStep, 3);
        STORE8(r[A0] + kSubmodeSubstep, 0);
    // Layer 1 down its map 4 pixels a frame, from 1020 back to 256.
    LABEL(0x80100628)
        SUBMODE_LAYER1_SCROLL(0x80100650, 0x80100658)
    LABEL(0x80100658)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// s0 keeps the record across the calls.
GAME_ROUTINE(kInterludeLeave, 55, not_taken(0x80100698), label(0x801006A0), not_taken(0x801006B0),
             kInterludeLeaveAfterEffect, label(0x801006C8), not_taken(0x801006DC), kInterludeLeaveAfterReset,
             kInterludeLeaveAfterStop, label(0x8010072C))
{
    ROUTINE_BEGIN
        SUBMODE_FRAME_ENTER()
        // Layer 1 goes on scrolling until the effect has ended.
        SUBMODE_LAYER1_SCROLL(0x80100698, 0x801006A0)
    LABEL(0x801006A0)
        r[V0] = LOAD8U(r[S0] + kSubmodeSubstep);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801006C8);
    NOT_TAKEN(0x801006B0)
        RUN(1);
        STORE8(r[S0] + kSubmodeSubstep, 1);
        RUN(2);
        r[A0] = kInterludeLeaveEffect;
        CALL(kEffectStart, kInterludeLeaveAfterEffect);
    RESUME(kInterludeLeaveAfterEffect)
        RUN(2);
        GOTO(0x8010072C);
    LABEL(0x801006C8)
        SUBMODE_WHILE_EFFECT_RUNS(0x8010072C)
    // The effect has ended: the next of the later stages.
    NOT_TAKEN(0x801006DC)
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kProgressCount);
        RUN(2);
        STORE8(kStageVars + kStage, r[V0] + kInterludeFirstStage);
        RUN(2);
        CALL(kObjPoolsReset, kInterludeLeaveAfterReset);
    RESUME(kInterludeLeaveAfterReset)
        RUN(2);
        CALL(kBgmStop, kInterludeLeaveAfterStop);
    RESUME(kInterludeLeaveAfterStop)
        STORE8(r[S0] + kSubmode, 0);
        STORE8(r[S0] + kSubmodeStep, 0);
        STORE8(r[S0] + kSubmodeSubstep, 0);
        STORE8(r[S0] + kSubmodeSwapLocked, 0);
        r[V0] = LOAD8U(r[S0] + kSubmodeEntryFlags);
        RUN(2);
        STORE8(r[S0] + kSubmodeEntryFlags, r[V0] & kEntryFlagsKept);
        RUN(2);
        STORE8(kSceneState, 3);
    LABEL(0x8010072C)
        SUBMODE_FRAME_LEAVE(2)
    ROUTINE_END
}

// The fields in the order the guest stores them; +3, +10/+12 and +26..+32 are left alone.
GAME_ROUTINE(kLayerInit, 16)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 1;
        STORE8(r[A0] + kLayerEnable, r[V0]);
        STORE8(r[A0] + kLayerMode, r[V0]);
        STORE8(r[A0] + kLayerDepth, r[A1]);
        RUN(1);
        r[V0] = kLayerInitPosition;
        STORE16(r[A0] + kLayerY, r[V0]);
        STORE16(r[A0] + kLayerX, r[V0]);
        STORE16(r[A0] + kLayerTargetYMin, r[V0]);
        STORE16(r[A0] + kLayerTargetXMin, r[V0]);
        STORE16(r[A0] + kLayerTargetYMax, r[V0]);
        STORE16(r[A0] + kLayerTargetXMax, r[V0]);
        STORE16(r[A0] + kLayerVy, 0);
        STORE16(r[A0] + kLayerVx, 0);
        STORE16(r[A0] + kLayerDeadBottom, 0);
        RUN(1);
        STORE16(r[A0] + kLayerDeadTop, 0);
        RETURN();
    ROUTINE_END
}
