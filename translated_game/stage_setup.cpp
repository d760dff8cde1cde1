// The set-up routines the scenes call: the item flags built afresh from the progress record's
// slots, the stage's current area set up from its record (the camera layer, its limits, the
// player's start, the other layers' enables and the set-up numbers of its animation, palette
// cycling and layers, all with a neutral fade), a disc resource loaded while the task waits a
// frame at a time, and the empty hook the game scene task calls every frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/stage_animation_addresses.h"

using namespace kit;
using namespace game;

// item_flags_build: all 24 flags cleared, a flag set for each slot's item (flag 0 for an empty
// slot), then the four progress bytes over flags 18-21.
GAME_ROUTINE(kItemFlagsBuild, 39, label(0x80101714), not_taken(0x80101724), label(0x80101740), not_taken(0x8010175C),
             label(0x80101774), not_taken(0x80101790))
{
    ROUTINE_BEGIN
        RUN(5);
        r[V1] = kItemFlags;
        r[V0] = kItemFlagsBytes - 1;
    LABEL(0x80101714)
        STORE8(r[V1], 0);
        RUN(3);
        r[V0] -= 1;
        r[V1] += 1;
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x80101714);
    NOT_TAKEN(0x80101724)
        RUN(7);
        r[A0] = kProgressRecord + kItemSlots;
        r[A1] = 0;
        r[A2] = kItemFlags;
        r[V1] = 1;
    LABEL(0x80101740)
        r[V0] = LOAD8U(r[A0]);
        RUN(2);
        r[A1] += 1;
        STORE8(r[A2] + r[V0], r[V1]);
        RUN(3);
        r[A0] += 1;
        GOTO_IF(static_cast<i32>(r[A1]) < static_cast<i32>(kItemSlotCount), 0x80101740);
    NOT_TAKEN(0x8010175C)
        RUN(6);
        r[A0] = kProgressRecord + kProgressBytes;
        r[A1] = kItemFlags + kProgressFlags;
        r[A2] = 0;
    LABEL(0x80101774)
        r[V0] = LOAD8U(r[A0]);
        RUN(2);
        r[A2] += 1;
        r[A0] += 1;
        STORE8(r[A1], r[V0]);
        RUN(3);
        r[A1] += 1;
        GOTO_IF(static_cast<i32>(r[A2]) < static_cast<i32>(kProgressByteCount), 0x80101774);
    NOT_TAKEN(0x80101790)
        RUN(3);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kSceneFrameHook, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// resource_load_wait: a frame's sleep, request 103 to the resource's chunk tables, a frame's
// sleep per poll that finds it still running, and one more after it has completed.
GAME_ROUTINE(kResourceLoadWait, 28, kResourceAfterFirstSleep, kResourceAfterStart, kResourceAfterPoll, not_taken(0x801017EC),
             kResourceAfterPollSleep, label(0x801017FC), kResourceAfterLastSleep)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kResourceAfterFirstSleep);
    RESUME(kResourceAfterFirstSleep)
        RUN(2);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(2);
        STORE32(kCdImageTargets, kTitleChunkParams);
        RUN(4);
        r[A0] = kResourceRequest;
        CALL(kCdRequestStart, kResourceAfterStart);
    RESUME(kResourceAfterStart)
        RUN(2);
        CALL(kCdRequestDone, kResourceAfterPoll);
    RESUME(kResourceAfterPoll)
        RUN(2);
        r[A0] = 1;
        GOTO_IF(r[V0] != 0, 0x801017FC);
    NOT_TAKEN(0x801017EC)
        RUN(2);
        CALL(kTaskSleep, kResourceAfterPollSleep);
    RESUME(kResourceAfterPollSleep)
        RUN(2);
        GOTO(kResourceAfterStart);
    LABEL(0x801017FC)
        RUN(2);
        CALL(kTaskSleep, kResourceAfterLastSleep);
    RESUME(kResourceAfterLastSleep)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// area_setup: the neutral levels, then on into the set-up of the stage in v1.
GAME_ROUTINE(kAreaSetup, 9)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE8(kFadeLevels + 0, kFadeNeutral);
        STORE8(kFadeLevels + 1, kFadeNeutral);
        STORE8(kFadeLevels + 2, kFadeNeutral);
        RUN(1);
        r[V1] = LOAD8U(kStageVars + kStage);
        RUN(2);
        FALL_THROUGH(kAreaSetupStage);
    ROUTINE_END
}

// A byte or half of the area record (a1) copied: its load, the load's delay and the store.
#define AREA_COPY8(field, to)        \
    r[V0] = LOAD8U(r[A1] + (field)); \
    RUN(1);                          \
    STORE8((to), r[V0])
#define AREA_COPY16(field, to)        \
    r[V0] = LOAD16U(r[A1] + (field)); \
    RUN(1);                           \
    STORE16((to), r[V0])
// A camera limit: the target and the current field start equal.
#define AREA_LIMIT(field, target, current) \
    r[V0] = LOAD16U(r[A1] + (field));      \
    RUN(1);                                \
    STORE16(kLayerRecord0 + (target), r[V0]); \
    STORE16(kLayerRecord0 + (current), r[V0])

// The area record of stage v1 and area `stage_area`, through the game's table, into the
// camera layer, the player, the layer enables and the stage's set-up numbers; then the tile
// animation and the layers 1 and 2 set up from them.
GAME_ROUTINE(kAreaSetupStage, 102, kAreaSetupAfterTileAnim, kAreaSetupAfterLayers)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(kFadeFlags, 0);
        RUN(2);
        r[V0] = LOAD32(kStageAreaTable + 4 * r[V1]);
        RUN(1);
        r[A0] = LOAD8U(kStageVars + kStageArea);
        RUN(2);
        r[A1] = LOAD32(r[V0] + 4 * r[A0]);
        RUN(1);
        r[V0] = LOAD8U(r[A1] + kAreaEntryCount);
        RUN(2);
        STORE8(kPlayerRecord + kPlayerEntranceCount, r[V0]);
        RUN(2);
        STORE8(kExitRiseFlag, r[V0] != 0 ? 1 : 0);
        RUN(3);
        STORE8(kLayerRecord0 + kLayerEnable, 1);
        AREA_COPY8(kAreaDepth, kLayerRecord0 + kLayerDepth);
        AREA_COPY8(kAreaXMode, kLayerRecord0 + kLayerMode);
        RUN(2);
        AREA_COPY8(kAreaLayer1, kLayerRecord1 + kLayerEnable);
        AREA_COPY8(kAreaLayer2, kLayerRecord2 + kLayerEnable);
        RUN(4);
        AREA_COPY8(kAreaTileAnimSet, kStageVars + kStageTileAnimSet);
        AREA_COPY8(kAreaPaletteCycleSet, kStageVars + kStagePaletteCycleSet);
        AREA_COPY8(kAreaLayerSet, kStageVars + kStageLayerSet);
        RUN(3);
        AREA_COPY16(kAreaPlayerX, kPlayerRecord + kObjXPixel);
        AREA_COPY16(kAreaPlayerY, kPlayerRecord + kObjYPixel);
        RUN(3);
        AREA_COPY16(kAreaCameraX, kLayerRecord0 + kLayerX);
        AREA_COPY16(kAreaCameraY, kLayerRecord0 + kLayerY);
        RUN(3);
        AREA_LIMIT(kAreaXLow, kLayerTargetXMin, kLayerXMin);
        AREA_LIMIT(kAreaXHigh, kLayerTargetXMax, kLayerXMax);
        AREA_LIMIT(kAreaYSecond, kLayerTargetYMin, kLayerYMin);
        AREA_LIMIT(kAreaYFirst, kLayerTargetYMax, kLayerYMax);
        RUN(4);
        STORE16(kLayerRecord0 + kLayerDeadTop, kFollowTop);
        STORE16(kLayerRecord0 + kLayerDeadBottom, kFollowBottom);
        RUN(2);
        CALL(kTileAnimSetup, kAreaSetupAfterTileAnim);
    RESUME(kAreaSetupAfterTileAnim)
        RUN(2);
        CALL(kTileLayerSetup, kAreaSetupAfterLayers);
    RESUME(kAreaSetupAfterLayers)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
