// The area transition trigger (kind 97) and the area switch set-up it runs. The trigger
// watches one axis in one sense (its parameter's bits 7-6); when the player crosses its line
// it holds the player (four hold flags and the player's hold byte) and starts its first game
// mode; once that mode has run out it rebuilds the scene for the area its low four bits name
// and starts the second; once that has run out it lets the player go, clears the flags and is
// freed with its spawn entry's byte cleared. The set-up copies one entry of the area table
// into the camera layer (position, two bytes, the four limits twice), the first bytes of
// layers 1 and 2, the stage's three set numbers and the player's position, restarts the
// palette-cycle slots, clears the spawn states, spawns around the new camera position and sets
// up the tile animation and layers 1 and 2 again.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/scene_marker_addresses.h"
#include "translated_game/scene_marker_steps.h"
#include "translated_game/spawn_addresses.h"  // `player_release`
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kLayerSegment = 0x801D0000;    // the upper half the set-up's layer stores use
constexpr u32 kModeStateSegment = 0x80160000;  // the switch's first word loads it

} // namespace

GAME_ROUTINE(kAreaTriggerUpdate, 15, kAreaTriggerAfterState)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjState);
        RUN(2);
        r[V0] = LOAD32(kAreaTriggerStates + 4 * r[V0]);
        RUN(5);
        CALL(r[V0], kAreaTriggerAfterState);
    RESUME(kAreaTriggerAfterState)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// One direction: its two mode numbers stored, then the pair it compares (first, second).
#define AREA_DIRECTION(first_mode, second_mode, first, second)                                                 \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kAreaFirstMode, first_mode);                                                                \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kAreaSecondMode, second_mode);                                                              \
    RUN(1);                                                                                                    \
    r[V0] = LOAD16S(first);                                                                                    \
    r[V1] = LOAD16S(second)

// State 0: fires once `first` is not below `second`.
GAME_ROUTINE(kAreaTriggerWatch, 87, not_taken(0x801332B0), not_taken(0x801332BC), not_taken(0x801332C8),
             label(0x801332EC), label(0x80133310), label(0x80133334), label(0x80133350), not_taken(0x8013335C),
             kAreaTriggerAfterHold, kAreaTriggerAfterMode, label(0x801333B8), kAreaTriggerAfterOnScreen,
             not_taken(0x801333CC), kAreaTriggerAfterRelease)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[V0] &= 0xC0;
        GOTO_IF(r[V0] == 0x40, 0x801332EC);
    NOT_TAKEN(0x801332B0)
        RUN(3);
        GOTO_IF(r[V0] == 0x80, 0x80133310);
    NOT_TAKEN(0x801332BC)
        RUN(3);
        GOTO_IF(r[V0] == 0xC0, 0x80133334);
    NOT_TAKEN(0x801332C8)
        AREA_DIRECTION(19, 8, kPlayerXPixel, r[S0] + kObjXPixel);
        RUN(2);
        GOTO(0x80133350);
    LABEL(0x801332EC)
        AREA_DIRECTION(9, 18, r[S0] + kObjXPixel, kPlayerXPixel);
        RUN(2);
        GOTO(0x80133350);
    LABEL(0x80133310)
        AREA_DIRECTION(7, 6, r[S0] + kObjYPixel, kPlayerYPixel);
        RUN(2);
        GOTO(0x80133350);
    LABEL(0x80133334)
        AREA_DIRECTION(7, 6, kPlayerYPixel, r[S0] + kObjYPixel);
    LABEL(0x80133350)
        RUN(3);
        GOTO_IF(signed_less(r[V0], r[V1]), 0x801333B8);
    NOT_TAKEN(0x8013335C)
        // Fired: the next state, the player held, the first mode started.
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0] + 1);
        RUN(2);
        STORE8(kPlayerByte115, 1);
        STORE8(kPlayerByte125, 1);
        RUN(1);
        STORE8(kAreaHoldA, 1);
        STORE8(kAreaHoldB, 1);
        RUN(8);
        CALL(kPlayerSetHold, kAreaTriggerAfterHold);
    RESUME(kAreaTriggerAfterHold)
        r[A0] = LOAD8U(r[S0] + kAreaFirstMode);
        RUN(2);
        CALL(kEffectStart, kAreaTriggerAfterMode);
    RESUME(kAreaTriggerAfterMode)
        RUN(2);
        GOTO(kAreaTriggerAfterRelease);
    LABEL(0x801333B8)
        MARKER_FREE_OFF_SCREEN(kAreaTriggerAfterOnScreen, 0x801333CC, kAreaTriggerAfterRelease);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: its first word loads the mode record's upper half, which the body expects in v0.
GAME_ROUTINE(kAreaTriggerSwitch, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = kModeStateSegment;
        FALL_THROUGH(kAreaTriggerSwitchBody);
    ROUTINE_END
}

GAME_ROUTINE(kAreaTriggerSwitchBody, 20, not_taken(0x80133408), kAreaTriggerAfterSetup, kAreaTriggerAfterSecondMode)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[V0] + (kEffectRunningByte - kModeStateSegment));
        RUN(1);
        r[V1] = LOAD8U(r[S0] + kObjState);  // in the branch's delay slot
        GOTO_IF(r[V0] != 0, kAreaTriggerAfterSecondMode);
    NOT_TAKEN(0x80133408)
        RUN(1);
        STORE8(r[S0] + kObjState, r[V1] + 1);
        r[A0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A0] &= 0x0F;
        CALL(kAreaSwitchSetup, kAreaTriggerAfterSetup);
    RESUME(kAreaTriggerAfterSetup)
        r[A0] = LOAD8U(r[S0] + kAreaSecondMode);
        RUN(2);
        CALL(kEffectStart, kAreaTriggerAfterSecondMode);
    RESUME(kAreaTriggerAfterSecondMode)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: the player let go, the flags cleared, the trigger freed.
GAME_ROUTINE(kAreaTriggerFinish, 24, not_taken(0x80133458), kAreaTriggerAfterPlayerRelease,
             kAreaTriggerAfterFinishRelease)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[V0] = LOAD8U(kEffectRunningByte);
        RUN(2);
        GOTO_IF(r[V0] != 0, kAreaTriggerAfterFinishRelease);
    NOT_TAKEN(0x80133458)
        RUN(2);
        r[S0] = r[A0];
        CALL(kPlayerRelease, kAreaTriggerAfterPlayerRelease);
    RESUME(kAreaTriggerAfterPlayerRelease)
        RUN(1);
        STORE8(kPlayerByte115, 0);
        STORE8(kPlayerByte125, 0);
        RUN(1);
        STORE8(kAreaHoldA, 0);
        STORE8(kAreaHoldB, 0);
        RUN(4);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, kAreaTriggerAfterFinishRelease);
    RESUME(kAreaTriggerAfterFinishRelease)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// One field of the entry into its place, the load's delay word after it.
#define AREA_COPY_BYTE(offset, to)                                                                             \
    r[V1] = LOAD8U(r[V0] + (offset));                                                                          \
    RUN(1);                                                                                                    \
    STORE8(to, r[V1])
#define AREA_COPY_HALF(offset, to)                                                                             \
    r[V1] = LOAD16U(r[V0] + (offset));                                                                         \
    RUN(1);                                                                                                    \
    STORE16(to, r[V1])

// The first half: every field up to the first store of halfword 18.
GAME_ROUTINE(kAreaSwitchSetup, 54)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(7);
        r[V0] = kAreaTable + kAreaEntryBytes * (r[A0] & 0xFF);
        RUN(1);
        r[AT] = kLayerSegment;
        AREA_COPY_BYTE(kAreaDepth, kLayerRecord0 + kLayerDepth);
        AREA_COPY_BYTE(kAreaXMode, kLayerRecord0 + kLayerMode);
        AREA_COPY_BYTE(kAreaLayer1, kLayerRecord1 + kLayerEnable);
        AREA_COPY_BYTE(kAreaLayer2, kLayerRecord2 + kLayerEnable);
        RUN(1);
        AREA_COPY_BYTE(kAreaTileAnimSet, kTileAnimSet);
        AREA_COPY_BYTE(kAreaPaletteCycleSet, kPaletteAnimSet);
        AREA_COPY_BYTE(kAreaLayerSet, kLayerSet);
        RUN(2);
        AREA_COPY_HALF(kAreaPlayerX, kPlayerXPixel);
        AREA_COPY_HALF(kAreaPlayerY, kPlayerYPixel);
        AREA_COPY_HALF(kAreaCameraX, kLayerRecord0 + kLayerX);
        AREA_COPY_HALF(kAreaCameraY, kLayerRecord0 + kLayerY);
        r[V1] = LOAD16U(r[V0] + kAreaXLow);
        RUN(1);
        STORE16(kLayerRecord0 + kLayerTargetXMin, r[V1]);
        STORE16(kLayerRecord0 + kLayerXMin, r[V1]);
        r[V1] = LOAD16U(r[V0] + kAreaXHigh);
        RUN(1);
        STORE16(kLayerRecord0 + kLayerTargetXMax, r[V1]);
        FALL_THROUGH(kAreaSwitchSetupTail);
    ROUTINE_END
}

// The second half: v0 the entry, v1 its halfword 18, at the layers' upper half, the first
// half's frame; s0 counts the palette-cycle slots.
GAME_ROUTINE(kAreaSwitchSetupTail, 34, label(0x801335AC), kAreaSwitchAfterSlot, not_taken(0x801335C8),
             kAreaSwitchAfterClear, kAreaSwitchAfterScan, kAreaSwitchAfterTileAnim, kAreaSwitchAfterLayers)
{
    ROUTINE_BEGIN
        STORE16(r[AT] + ((kLayerRecord0 + kLayerXMax) & 0xFFFF), r[V1]);
        r[V1] = LOAD16U(r[V0] + kAreaYSecond);
        STORE16(kLayerRecord0 + kLayerTargetYMin, r[V1]);
        STORE16(kLayerRecord0 + kLayerYMin, r[V1]);
        r[V1] = LOAD16U(r[V0] + kAreaYFirst);
        STORE16(kLayerRecord0 + kLayerTargetYMax, r[V1]);
        STORE16(kLayerRecord0 + kLayerYMax, r[V1]);
        RUN(7);
        r[S0] = 0;
    LABEL(0x801335AC)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S0];
        CALL(kPaletteCycleStart, kAreaSwitchAfterSlot);
    RESUME(kAreaSwitchAfterSlot)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] < kPaletteSwitchSlots, 0x801335AC);
    NOT_TAKEN(0x801335C8)
        RUN(2);
        CALL(kSpawnStatesClear, kAreaSwitchAfterClear);
    RESUME(kAreaSwitchAfterClear)
        RUN(2);
        CALL(kSpawnScanWindow, kAreaSwitchAfterScan);
    RESUME(kAreaSwitchAfterScan)
        RUN(2);
        CALL(kTileAnimSetup, kAreaSwitchAfterTileAnim);
    RESUME(kAreaSwitchAfterTileAnim)
        RUN(2);
        CALL(kTileLayerSetup, kAreaSwitchAfterLayers);
    RESUME(kAreaSwitchAfterLayers)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
