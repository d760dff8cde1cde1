// The set-up steps other areas call when an area, a screen or a camera section begins: the
// area's settings for tile layers 1 and 2 with one scroll step each, one camera limit set,
// and the screen-object backdrop of the menu and title screens (three fixed sprites and a
// falling grid of 64 over a blue background) with its per-frame step.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/stage_opening_addresses.h"

using namespace kit;
using namespace game;

// One layer's settings from the area record in s0: mode, depth slot, scroll offsets (eight).
#define AREA_TO_LAYER(layer, mode, depth, offset_x, offset_y)                                                  \
    r[V0] = LOAD8U(r[S0] + (mode));                                                                           \
    STORE8((layer) + kLayerMode, r[V0]);                                                                      \
    r[V0] = LOAD8U(r[S0] + (depth));                                                                          \
    STORE8((layer) + kLayerDepth, r[V0]);                                                                     \
    r[V0] = LOAD16U(r[S0] + (offset_x));                                                                      \
    STORE16((layer) + kLayerBaseX, r[V0]);                                                                    \
    r[V0] = LOAD16U(r[S0] + (offset_y));                                                                      \
    STORE16((layer) + kLayerBaseY, r[V0])

// tile_layer: the area record of the current stage and area; its modes, depth slots and
// scroll offsets go to layers 1 and 2 (their enable bytes stay as they are).
GAME_ROUTINE(kTileLayerSetup, 52, kTileLayerAfterLayer1, kTileLayerAfterLayer2)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(kStageVars + kStage);
        r[V1] = LOAD8U(kStageVars + kStageLayerSet);
        RUN(3);
        r[T0] = LOAD32(kAreaLayerTable + 4 * r[V0]);
        RUN(3);
        r[S0] = LOAD32(r[T0] + 4 * r[V1]);
        RUN(4);
        AREA_TO_LAYER(kLayerRecord1, kAreaL1Mode, kAreaL1Depth, kAreaL1OffsetX, kAreaL1OffsetY);
        RUN(6);
        r[A0] = kLayerRecord1;
        CALL(kLayer1ScrollStep, kTileLayerAfterLayer1);
    RESUME(kTileLayerAfterLayer1)
        AREA_TO_LAYER(kLayerRecord2, kAreaL2Mode, kAreaL2Depth, kAreaL2OffsetX, kAreaL2OffsetY);
        RUN(8);
        r[A0] = kLayerRecord2;
        CALL(kLayer2ScrollStep, kTileLayerAfterLayer2);
    RESUME(kTileLayerAfterLayer2)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// camera_limits_set: a0's low half is the set number, signed, so 0x8000 and above reach the
// entries before the table. The camera's second mode byte is cleared whatever it held.
GAME_ROUTINE(kCameraLimitsSet, 26)
{
    ROUTINE_BEGIN
        RUN(5);
        r[T0] = kCameraLimitTable + kCameraLimitBytes * sext16(r[A0] & 0xFFFF);
        STORE8(kLayerRecord0 + kLayerYMode, 0);
        r[V0] = LOAD16U(r[T0] + 0);
        RUN(1);
        STORE16(kLayerRecord0 + kLayerTargetXMax, r[V0]);
        r[V0] = LOAD16U(r[T0] + 2);
        RUN(1);
        STORE16(kLayerRecord0 + kLayerTargetXMin, r[V0]);
        r[V0] = LOAD16U(r[T0] + 4);
        RUN(1);
        STORE16(kLayerRecord0 + kLayerTargetYMax, r[V0]);
        r[V0] = LOAD16U(r[T0] + 6);
        RUN(9);
        STORE16(kLayerRecord0 + kLayerTargetYMin, r[V0]);
        RETURN();
    ROUTINE_END
}

// The fields every backdrop sprite gets, then its animation: seven stores.
#define BACKDROP_SPRITE(record, x, y, palette, list)                                                           \
    STORE16((record) + kObjXPixel, (x));                                                                      \
    STORE16((record) + kObjYPixel, (y));                                                                      \
    STORE8((record) + kObjAnimBank, kBackdropBank);                                                           \
    STORE16((record) + kObjVramSlot, kBackdropVramSlot);                                                      \
    STORE8((record) + kObjPalette, (palette));                                                                \
    STORE8((record) + kObjFlip, 0);                                                                           \
    STORE8((record) + kObjDrawLayer, (list))

// screen_objects_init: a0's low byte alone says whether record C shows. s0 keeps a0, s1 the
// grid index and s2 the grid record through the animation calls.
GAME_ROUTINE(kScreenObjectsInit, 135, kScreenInitAfterA, kScreenInitAfterB, kScreenInitShowC, kScreenInitAfterC,
             kScreenInitGrid, kScreenInitGridHead, kScreenInitGridBody, kScreenInitAfterGridAnim, kScreenInitColours,
             kScreenInitAfterCopy, kScreenInitAfterClear)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        BACKDROP_SPRITE(kScreenObjectA, 192, 176, 1, 0);
        RUN(18);
        r[A0] = kScreenObjectA;
        r[A1] = 1;
        CALL(kObjAnimSet, kScreenInitAfterA);
    RESUME(kScreenInitAfterA)
        BACKDROP_SPRITE(kScreenObjectB, 160, 60, 1, 0);
        RUN(13);
        r[A0] = kScreenObjectB;
        r[A1] = 12;
        CALL(kObjAnimSet, kScreenInitAfterB);
    // C is switched off in the branch's delay slot, and on again when it shows.
    RESUME(kScreenInitAfterB)
        RUN(4);
        STORE8(kScreenObjectC + kObjInUse, 0);
        GOTO_IF((r[S0] & 0xFF) == 0, kScreenInitGrid);
    RESUME(kScreenInitShowC)
        STORE8(kScreenObjectC + kObjInUse, 1);
        BACKDROP_SPRITE(kScreenObjectC, 160, 100, 1, 0);
        RUN(9);
        r[A0] = kScreenObjectC;
        r[A1] = 11;
        CALL(kObjAnimSet, kScreenInitAfterC);
    RESUME(kScreenInitAfterC)
        RUN(2);
    RESUME(kScreenInitGrid)
        RUN(2);
        r[S1] = 0;
        r[S2] = kScreenGrid;
    RESUME(kScreenInitGridHead)
        RUN(1);
    // Eight columns 64 apart, rows 64 apart with the odd records 32 lower, falling a pixel a frame.
    RESUME(kScreenInitGridBody)
        RUN(8);
        r[T0] = (r[S1] & 7) * 64;
        r[T1] = (r[S1] >> 3) * 64 + (r[S1] & 1) * 32;
        BACKDROP_SPRITE(r[S2], r[T0], r[T1], 5, 1);
        STORE32(r[S2] + kObjVx, 0);
        STORE32(r[S2] + kObjVy, 0xFFFF0000);
        RUN(9);
        r[A0] = r[S2];
        r[A1] = 13;
        CALL(kObjAnimSet, kScreenInitAfterGridAnim);
    RESUME(kScreenInitAfterGridAnim)
        RUN(4);
        r[S1] += 1;
        r[S2] += kScreenObjectBytes;
        GOTO_IF(r[S1] < kScreenGridCount, kScreenInitGridHead);
    RESUME(kScreenInitColours)
        STORE8(kBackGreen, 64);
        STORE8(kBackRed, 0);
        STORE8(kBackBlue, 160);
        RUN(11);
        r[A0] = kBackdropEntries;
        r[A1] = kDemoPaletteLoaded;
        r[A2] = kBackdropColourBytes;
        CALL(kWordCopy, kScreenInitAfterCopy);
    RESUME(kScreenInitAfterCopy)
        RUN(1);
        STORE8(kPaletteDirty, 1);
        RUN(2);
        CALL(kDrawListsClear, kScreenInitAfterClear);
    RESUME(kScreenInitAfterClear)
        RUN(2);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// screen_objects_frame: A is queued unanimated, B stepped and queued, C only while in use;
// each grid sprite moves and wraps from 256 to -16; then everything is drawn from (0, 0).
// s0 counts the grid and s1 walks it.
GAME_ROUTINE(kScreenObjectsFrame, 59, kScreenFrameAfterQueueA, kScreenFrameAfterStepB, kScreenFrameAfterQueueB,
             kScreenFrameStepC, kScreenFrameAfterStepC, kScreenFrameGrid, kScreenFrameGridHead, kScreenFrameAfterMove,
             kScreenFrameWrap, kScreenFrameQueue, kScreenFrameAfterQueue, kScreenFrameTail, kScreenFrameAfterDraw,
             kScreenFrameAfterClear)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(4);
        r[A0] = kScreenObjectA;
        CALL(kObjDrawQueue, kScreenFrameAfterQueueA);
    RESUME(kScreenFrameAfterQueueA)
        RUN(4);
        r[A0] = kScreenObjectB;
        CALL(kObjAnimStep, kScreenFrameAfterStepB);
    RESUME(kScreenFrameAfterStepB)
        RUN(2);
        r[A0] = kScreenObjectB;
        CALL(kObjDrawQueue, kScreenFrameAfterQueueB);
    RESUME(kScreenFrameAfterQueueB)
        r[V0] = LOAD8U(kScreenObjectC + kObjInUse);
        RUN(5);
        GOTO_IF(r[V0] == 0, kScreenFrameGrid);
    RESUME(kScreenFrameStepC)
        RUN(2);
        r[A0] = kScreenObjectC;
        CALL(kObjAnimStep, kScreenFrameAfterStepC);
    RESUME(kScreenFrameAfterStepC)
        RUN(2);
        r[A0] = kScreenObjectC;
        CALL(kObjDrawQueue, kScreenFrameGrid);
    RESUME(kScreenFrameGrid)
        RUN(3);
        r[S0] = 0;
        r[S1] = kScreenGrid;
    RESUME(kScreenFrameGridHead)
        RUN(2);
        r[A0] = r[S1];
        CALL(kObjMove, kScreenFrameAfterMove);
    RESUME(kScreenFrameAfterMove)
        r[V0] = LOAD16S(r[S1] + kObjYPixel);
        RUN(4);
        r[V1] = static_cast<u32>(-16);
        GOTO_IF(static_cast<i32>(r[V0]) < 256, kScreenFrameQueue);
    RESUME(kScreenFrameWrap)
        STORE16(r[S1] + kObjYPixel, r[V1]);
    RESUME(kScreenFrameQueue)
        RUN(2);
        r[A0] = r[S1];
        CALL(kObjDrawQueue, kScreenFrameAfterQueue);
    RESUME(kScreenFrameAfterQueue)
        RUN(3);
        r[S0] += 1;
        r[S1] += kScreenObjectBytes;
        GOTO_IF(r[S0] < kScreenGridCount, kScreenFrameGridHead);
    RESUME(kScreenFrameTail)
        RUN(2);
        STORE32(kCdSectorMark, kCdSectorMarkValue);
        STORE16(kObjViewX, 0);
        STORE16(kObjViewY, 0);
        RUN(5);
        CALL(kObjDrawAll, kScreenFrameAfterDraw);
    RESUME(kScreenFrameAfterDraw)
        RUN(2);
        CALL(kDrawListsClear, kScreenFrameAfterClear);
    RESUME(kScreenFrameAfterClear)
        RUN(1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
