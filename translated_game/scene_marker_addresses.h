// Guest addresses of the effect-pool kinds that change the scene rather than show anything:
// the side switches of the stage's area sets (tile animation, palette cycles, background
// layers), the restart-point marker, the camera-limit switch, the two room transition
// scrollers, the stage setting objects, the stage list animator, and the area transition
// trigger with the area switch set-up it runs; with the game data they read. Each name below
// is the guest word its host function starts at.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/metered_object_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/special_record_addresses.h"  // the player's whole-pixel x and y
#include "translated_game/tile_map_addresses.h"

namespace game {

// ---- Area-set side switches (kinds 64-67, 74, 75) ----
// Parameter +7: high nibble the set on the player's low side, low nibble the other.
#define GAME_ENTRY_kTileAnimSwitchX GAME_AT(80131B48)
inline constexpr u32 kTileAnimSwitchX = GAME_ENTRY(kTileAnimSwitchX);  // kind 64
#define GAME_ENTRY_kTileAnimSwitchY GAME_AT(80131BDC)
inline constexpr u32 kTileAnimSwitchY = GAME_ENTRY(kTileAnimSwitchY);  // kind 65
#define GAME_ENTRY_kPaletteSwitchX GAME_AT(80131C70)
inline constexpr u32 kPaletteSwitchX = GAME_ENTRY(kPaletteSwitchX);  // kind 66: the comparison
#define GAME_ENTRY_kPaletteSwitchXHigh GAME_AT(80131CA0)
inline constexpr u32 kPaletteSwitchXHigh = GAME_ENTRY(kPaletteSwitchXHigh);  // the high nibble picked
#define GAME_ENTRY_kPaletteSwitchXLow GAME_AT(80131CAC)
inline constexpr u32 kPaletteSwitchXLow = GAME_ENTRY(kPaletteSwitchXLow);  // the low nibble picked
#define GAME_ENTRY_kPaletteSwitchXTail GAME_AT(80131CB8)
inline constexpr u32 kPaletteSwitchXTail = GAME_ENTRY(kPaletteSwitchXTail);  // store, slots, off screen
#define GAME_ENTRY_kPaletteSwitchY GAME_AT(80131D28)
inline constexpr u32 kPaletteSwitchY = GAME_ENTRY(kPaletteSwitchY);  // kind 67
#define GAME_ENTRY_kLayerSwitchX GAME_AT(80131F1C)
inline constexpr u32 kLayerSwitchX = GAME_ENTRY(kLayerSwitchX);  // kind 74
#define GAME_ENTRY_kLayerSwitchY GAME_AT(80131FAC)
inline constexpr u32 kLayerSwitchY = GAME_ENTRY(kLayerSwitchY);  // kind 75
// The stage's current sets (`tile_anim_set`, `palette_anim_set`, `layer_set`).
inline constexpr u32 kTileAnimSet = kStageVars + kStageTileAnimSet;        // 0x801C3375
inline constexpr u32 kPaletteAnimSet = kStageVars + kStagePaletteCycleSet;  // 0x801C3376
inline constexpr u32 kLayerSet = kStageVars + kStageLayerSet;              // 0x801C3377
inline constexpr u32 kPaletteSwitchSlots = 4;  // slots 0-3, each started at its own entry

// ---- Restart-point marker (kind 68) ----
#define GAME_ENTRY_kRestartMarker GAME_AT(80131DE0)
inline constexpr u32 kRestartMarker = GAME_ENTRY(kRestartMarker);
inline constexpr u32 kRestartPoint = kStageVars + kStageArea;  // 0x801C3371 `restart_point`
inline constexpr u32 kMarkerDirection = kObjSubState;          // byte +2: 0 right, 1 left, 2 down, 3 up
inline constexpr u32 kMarkerNumber = kObjVx;                   // byte +20: the restart point it sets

// ---- Camera-limit side switch (kind 77) ----
#define GAME_ENTRY_kCameraLimitSwitch GAME_AT(8013203C)
inline constexpr u32 kCameraLimitSwitch = GAME_ENTRY(kCameraLimitSwitch);
inline constexpr u32 kCamswitchSets = 0x801521D0;  // `camswitch_sets`: {side 0, side 1} set numbers, s16
inline constexpr u32 kMarkerSide = kObjVx;         // byte +20: 1 when the marker's coordinate is smaller
inline constexpr u32 kMarkerSideSet = kObjVx + 1;  // byte +21: the side last acted on

// ---- Room transition scrollers (kinds 80, 81) ----
#define GAME_ENTRY_kHroomUpdate GAME_AT(80132164)
inline constexpr u32 kHroomUpdate = GAME_ENTRY(kHroomUpdate);  // kind 80
#define GAME_ENTRY_kHroomArm GAME_AT(801321A0)
inline constexpr u32 kHroomArm = GAME_ENTRY(kHroomArm);
#define GAME_ENTRY_kHroomWait GAME_AT(80132210)
inline constexpr u32 kHroomWait = GAME_ENTRY(kHroomWait);
#define GAME_ENTRY_kHroomScroll GAME_AT(80132324)
inline constexpr u32 kHroomScroll = GAME_ENTRY(kHroomScroll);
#define GAME_ENTRY_kVroomUpdate GAME_AT(80132404)
inline constexpr u32 kVroomUpdate = GAME_ENTRY(kVroomUpdate);  // kind 81
#define GAME_ENTRY_kVroomArm GAME_AT(80132440)
inline constexpr u32 kVroomArm = GAME_ENTRY(kVroomArm);
#define GAME_ENTRY_kVroomWait GAME_AT(801324C0)
inline constexpr u32 kVroomWait = GAME_ENTRY(kVroomWait);
#define GAME_ENTRY_kVroomWaitClimbTest GAME_AT(8013256C)
inline constexpr u32 kVroomWaitClimbTest = GAME_ENTRY(kVroomWaitClimbTest);
#define GAME_ENTRY_kVroomWaitTrigger GAME_AT(80132578)
inline constexpr u32 kVroomWaitTrigger = GAME_ENTRY(kVroomWaitTrigger);
#define GAME_ENTRY_kVroomWaitReturn GAME_AT(80132614)
inline constexpr u32 kVroomWaitReturn = GAME_ENTRY(kVroomWaitReturn);
#define GAME_ENTRY_kVroomScroll GAME_AT(80132628)
inline constexpr u32 kVroomScroll = GAME_ENTRY(kVroomScroll);
inline constexpr u32 kHroomStates = 0x80152330;    // `hroom_states`: 3 routine words
inline constexpr u32 kVroomStates = 0x8015236C;    // `vroom_states`: 3 routine words
inline constexpr u32 kHroomExitSets = 0x8015224C;  // `hroom_exit_sets`: {side 0, side 1} s16
inline constexpr u32 kVroomExitSets = 0x8015233C;  // `vroom_exit_sets`
inline constexpr u32 kRoomSide = kObjSubState;     // byte +2: 1 when armed with the player on the low side
inline constexpr u32 kRoomClimbTrigger = kObjVx;   // byte +20, kind 81
inline constexpr u8 kRoomOneWay = 0x80;            // +7 bit 7
inline constexpr i32 kRoomHTriggerDistance = 18, kRoomVTriggerDistance = 6;
inline constexpr u32 kRoomViewWidth = 320, kRoomViewHeight = 256;
inline constexpr u32 kRoomUpStep = 0xFFFEC000, kRoomDownStep = 0x00010000;  // added to the player's y

// ---- Stage setting objects (kinds 85, 86, 87, 89) ----
#define GAME_ENTRY_kStatusParamLatch GAME_AT(80132718)
inline constexpr u32 kStatusParamLatch = GAME_ENTRY(kStatusParamLatch);  // kind 85
#define GAME_ENTRY_kLayerScrollSetup GAME_AT(80132750)
inline constexpr u32 kLayerScrollSetup = GAME_ENTRY(kLayerScrollSetup);  // kind 86
#define GAME_ENTRY_kLayerDepthTrigger GAME_AT(80132900)
inline constexpr u32 kLayerDepthTrigger = GAME_ENTRY(kLayerDepthTrigger);  // kind 87
#define GAME_ENTRY_kTexturePageSelectSet GAME_AT(80132A2C)
inline constexpr u32 kTexturePageSelectSet = GAME_ENTRY(kTexturePageSelectSet);  // kind 89
inline constexpr u32 kGameStatusByte = kExitDoneFlag;    // 0x801B2995: written by kind 85
inline constexpr u32 kStatusGate = kTransitionHold;      // 0x801B299E: kind 85 waits while non-zero
inline constexpr u32 kTexturePageSelector = kTilePageVariant;  // 0x801B2999
inline constexpr u32 kStatusLatchAfterFree = 0x80132740;
inline constexpr u32 kLayerScrollAfterFree = 0x801328F0;
inline constexpr u32 kDepthTriggerAfterOnScreen = 0x80132A04;
inline constexpr u32 kDepthTriggerAfterFree = 0x80132A18;
inline constexpr u32 kTexturePageAfterFree = 0x80132A48;

// ---- Stage list animator (kind 93) ----
#define GAME_ENTRY_kListAnimatorUpdate GAME_AT(80132A58)
inline constexpr u32 kListAnimatorUpdate = GAME_ENTRY(kListAnimatorUpdate);
#define GAME_ENTRY_kListAnimatorStart GAME_AT(80132AD4)
inline constexpr u32 kListAnimatorStart = GAME_ENTRY(kListAnimatorStart);
#define GAME_ENTRY_kListAnimatorStep GAME_AT(80132BC8)
inline constexpr u32 kListAnimatorStep = GAME_ENTRY(kListAnimatorStep);
#define GAME_ENTRY_kListAnimatorStepNext GAME_AT(80132C74)
inline constexpr u32 kListAnimatorStepNext = GAME_ENTRY(kListAnimatorStepNext);
#define GAME_ENTRY_kListAnimatorStepApply GAME_AT(80132C98)
inline constexpr u32 kListAnimatorStepApply = GAME_ENTRY(kListAnimatorStepApply);
#define GAME_ENTRY_kListAnimatorStepExit GAME_AT(80132CB4)
inline constexpr u32 kListAnimatorStepExit = GAME_ENTRY(kListAnimatorStepExit);
#define GAME_ENTRY_kListAnimatorBlocked GAME_AT(80132CDC)
inline constexpr u32 kListAnimatorBlocked = GAME_ENTRY(kListAnimatorBlocked);
inline constexpr u32 kListAnimatorAfterState = 0x80132A8C;
inline constexpr u32 kListAnimatorAfterRelease = 0x80132AC0;
inline constexpr u32 kListAnimatorAfterBlocked = 0x80132AF8;
inline constexpr u32 kListAnimatorAfterStartApply = 0x80132B80;
inline constexpr u32 kListAnimatorAfterFree = 0x80132BA4;
inline constexpr u32 kListAnimatorAfterStepApply = 0x80132CA0;
inline constexpr u32 kListAnimatorStates = 0x801525D0;   // 2 routine words
inline constexpr u32 kListAnimatorRelease = 0x801525C0;  // s16 x by parameter
inline constexpr u32 kListAnimations = 0x80152588;       // 8-byte entries by parameter
inline constexpr u32 kListAnimationBytes = 8;
inline constexpr u32 kListAnimPeriod = 0, kListAnimFirst = 2, kListAnimEnd = 4, kListAnimPhases = 6;
inline constexpr u32 kListTriples = 0x80152378;          // u16 words: list, x offset, y offset
inline constexpr u32 kListCountdown = kObjVx;            // byte +20
inline constexpr u32 kListPhase = kObjVx + 1;            // byte +21
inline constexpr u8 kListBlockerKind = 29;               // in the 24-byte pool

// ---- Area transition trigger (kind 97) and the area switch set-up ----
#define GAME_ENTRY_kAreaTriggerUpdate GAME_AT(80133250)
inline constexpr u32 kAreaTriggerUpdate = GAME_ENTRY(kAreaTriggerUpdate);
#define GAME_ENTRY_kAreaTriggerWatch GAME_AT(8013328C)
inline constexpr u32 kAreaTriggerWatch = GAME_ENTRY(kAreaTriggerWatch);
#define GAME_ENTRY_kAreaTriggerSwitch GAME_AT(801333E8)
inline constexpr u32 kAreaTriggerSwitch = GAME_ENTRY(kAreaTriggerSwitch);
#define GAME_ENTRY_kAreaTriggerSwitchBody GAME_AT(801333EC)
inline constexpr u32 kAreaTriggerSwitchBody = GAME_ENTRY(kAreaTriggerSwitchBody);
#define GAME_ENTRY_kAreaTriggerFinish GAME_AT(8013343C)
inline constexpr u32 kAreaTriggerFinish = GAME_ENTRY(kAreaTriggerFinish);
#define GAME_ENTRY_kAreaSwitchSetup GAME_AT(8013349C)
inline constexpr u32 kAreaSwitchSetup = GAME_ENTRY(kAreaSwitchSetup);
#define GAME_ENTRY_kAreaSwitchSetupTail GAME_AT(80133574)
inline constexpr u32 kAreaSwitchSetupTail = GAME_ENTRY(kAreaSwitchSetupTail);
inline constexpr u32 kAreaTriggerAfterState = 0x8013327C;
inline constexpr u32 kAreaTriggerAfterHold = 0x801333A4;
inline constexpr u32 kAreaTriggerAfterMode = 0x801333B0;
inline constexpr u32 kAreaTriggerAfterOnScreen = 0x801333C0;
inline constexpr u32 kAreaTriggerAfterRelease = 0x801333D4;
inline constexpr u32 kAreaTriggerAfterSetup = 0x8013341C;
inline constexpr u32 kAreaTriggerAfterSecondMode = 0x80133428;
inline constexpr u32 kAreaTriggerAfterPlayerRelease = 0x80133460;
inline constexpr u32 kAreaTriggerAfterFinishRelease = 0x80133488;
inline constexpr u32 kAreaSwitchAfterSlot = 0x801335B8;
inline constexpr u32 kAreaSwitchAfterClear = 0x801335D0;
inline constexpr u32 kAreaSwitchAfterScan = 0x801335D8;
inline constexpr u32 kAreaSwitchAfterTileAnim = 0x801335E0;
inline constexpr u32 kAreaSwitchAfterLayers = 0x801335E8;
inline constexpr u32 kAreaTriggerStates = 0x80152658;  // 3 routine words
inline constexpr u32 kAreaTable = 0x80152610;          // `area_table`: 24-byte `area_entry`s, areas 0-2
inline constexpr u32 kAreaEntryBytes = 24;
inline constexpr u32 kAreaFirstMode = kObjVx;          // byte +20
inline constexpr u32 kAreaSecondMode = kObjVx + 1;     // byte +21
// The player's bytes +115 and +125 it holds at 1 are kPlayerByte115 and kPlayerByte125
// (metered_object_addresses.h).
inline constexpr u32 kAreaHoldA = kStartLock;          // 0x801B2993
inline constexpr u32 kAreaHoldB = kVariantCycleLock;   // 0x801B2992

} // namespace game
