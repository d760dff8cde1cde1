// Guest addresses of the player: the player record's own fields (it begins with the fields of
// `obj_record`, object_addresses.h), the player globals and the player tables of the game's
// data. The single place for these: the state handlers, the player helpers, their rows and
// their tests read them from here; each area adds its routines' entries and resume points in a
// block of its own below.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/machine/psx_types.h"
#include "translated_game/game_mode_addresses.h"  // the stage flags and the stage byte the player reads
#include "translated_game/object_addresses.h"     // `player_record` and the object fields it begins with
#include "translated_game/tile_map_addresses.h"   // the map contact bits

namespace game {

// ---- The player record (kPlayerRecord, 168 bytes) ----
// The state bytes under the player's names; the other object fields keep their object names
// (+51 kObjMapContact, +52/+54 kObjPrevX/Y, +56 kObjProbeBox, +60 kObjHitbox, +64
// kObjSolidContact, +65/+66 kObjSideProbe/kObjVerticalProbe: the two map contact attributes,
// +67 kObjGroundMode: the airborne flag, +70 kObjHitLock: the hit flag, +71 kObjLife: life).
inline constexpr u32 kPlayerTopState = kObjState;       // 0 set-up, 1 entrance, 2 play, 3 defeat, 4 exit
inline constexpr u32 kPlayerState = 2;                  // action state / entrance step / exit step
inline constexpr u32 kPlayerSubState = 3;               // 0 = a state's first frame
inline constexpr u32 kPlayerSubState2 = kObjByte4;      // second sub-state or set-up flag
inline constexpr u32 kPlayerAirborne = kObjGroundMode;  // 1 jumping, falling, climbing, swinging
inline constexpr u32 kPlayerHitFlag = kObjHitLock;      // set by `obj_hit_player`
inline constexpr u32 kPlayerLifeMax = 40;               // life (+71, kObjLife) runs 0-40

inline constexpr u32 kPlayerFallLimit = 80;        // s32 16.16, negative
inline constexpr u32 kPlayerGravity = 84;          // s32 16.16, copied into ay by the rise and fall steps
inline constexpr u32 kPlayerPadHeld = 88;          // half
inline constexpr u32 kPlayerPadPrevious = 90;      // half
inline constexpr u32 kPlayerPadPressed = 92;       // half: held and not held before
inline constexpr u32 kPlayerScriptTargetX = 94;    // half, pixels
inline constexpr u32 kPlayerSavedPadPrevious = 96; // half: previous pad word of the saved state
inline constexpr u32 kPlayerAnchorX = 98;          // s16: grapple anchor
inline constexpr u32 kPlayerAnchorY = 100;         // s16
inline constexpr u32 kPlayerContact = 102;         // byte: +51 OR +64 of this frame
inline constexpr u32 kPlayerByte103 = 103;         // byte: pose-state flag (state 15); cleared by a hit
inline constexpr u32 kPlayerAnimLock = 104;        // byte: animation = base choice + 1 while set
inline constexpr u32 kPlayerAnimBase = 105;        // byte: base animation choice
inline constexpr u32 kPlayerCharge = 106;          // byte: 255 = full
inline constexpr u32 kPlayerChargeButton = 107;    // byte: 0 fire 0x80, 1 fire 0x10
inline constexpr u32 kPlayerAnimLockCount = 108;   // byte: 12 after a shot; state 11's countdown
inline constexpr u32 kPlayerLowPosture = 109;      // byte: selects the low boxes
inline constexpr u32 kPlayerLowCeiling = 110;      // byte: a blocking tile 16 pixels above
inline constexpr u32 kPlayerBlinkTimer = 111;      // byte: invulnerability after a hurt
inline constexpr u32 kPlayerStepTimer = 112;       // byte: action state 1
inline constexpr u32 kPlayerHitGuard = 113;        // byte: +70 OR +111 OR +115 OR +127; no hit while nonzero, a hit ORs in 1
inline constexpr u32 kPlayerLadderTile = 114;      // byte: standing in a ladder column
inline constexpr u32 kPlayerProtectSource = 115;   // byte: set by other code
inline constexpr u32 kPlayerSettled = 116;         // byte: polled by scene code
inline constexpr u32 kPlayerEntranceCount = 117;   // byte
inline constexpr u32 kPlayerBelowSurface = 118;    // byte
inline constexpr u32 kPlayerItemFlag = 119;        // byte
inline constexpr u32 kPlayerOnLadder = 120;        // byte
inline constexpr u32 kPlayerFreeMove = 121;        // byte: set by other game code
inline constexpr u32 kPlayerFrameFlag = 122;       // byte: cleared at every update's start
inline constexpr u32 kPlayerActionBusy = 123;      // byte: action-animation state 20
inline constexpr u32 kPlayerGrapple = 124;         // byte: 0 none, 1 line out, 2 caught
inline constexpr u32 kPlayerTimedEnd = 126;        // byte: ends the timed mode while non-zero
inline constexpr u32 kPlayerProtectScript = 127;   // byte
inline constexpr u32 kPlayerFrameCount = 128;      // byte, wraps
inline constexpr u32 kPlayerBurst = 129;           // byte: 14, fires again at 7 and 0
inline constexpr u32 kPlayerChargeInhibit = 130;   // byte
inline constexpr u32 kPlayerFireBlock = 131;       // byte
inline constexpr u32 kPlayerAltLife = 132;         // byte: 1 while the timed mode runs; damage then goes to `alt_life_counter`
inline constexpr u32 kPlayerChargeFlash = 136;     // byte: 0-5
inline constexpr u32 kPlayerSelectTimer = 137;     // byte: 4 after a variant change
inline constexpr u32 kPlayerHighJump = 138;        // byte
inline constexpr u32 kPlayerTimer = 139;           // byte: the state timer
inline constexpr u32 kPlayerTimer2 = 140;          // byte: the second state timer
inline constexpr u32 kPlayerByte141 = 141;         // byte: cleared by the set-up only
inline constexpr u32 kPlayerSavedState = 142;      // bytes +142..+144: saved action state, sub-states
inline constexpr u32 kPlayerSavedSubState = 143;
inline constexpr u32 kPlayerSavedSubState2 = 144;
inline constexpr u32 kPlayerHold = 145;            // byte: `player_set_hold`
inline constexpr u32 kPlayerScriptFacing = 146;    // byte: flip flags copied into +37
inline constexpr u32 kPlayerScriptFlagA = 147;     // byte
inline constexpr u32 kPlayerScriptFlagB = 148;     // byte
inline constexpr u32 kPlayerRewalk = 149;          // byte: re-walk window
inline constexpr u32 kPlayerByte150 = 150;         // byte: cleared when state 15 is entered
inline constexpr u32 kPlayerStrokeTimer = 151;     // byte: 55
inline constexpr u32 kPlayerRiseEffects = 152;     // byte
inline constexpr u32 kPlayerDropDamage = 153;      // byte: states 19 and 26
inline constexpr u32 kPlayerTimedLanding = 154;    // byte
inline constexpr u32 kPlayerTimedByte155 = 155;    // byte
inline constexpr u32 kPlayerPoseAnim = 156;        // byte: state 25
inline constexpr u32 kPlayerThrownByte = 157;      // byte
inline constexpr u32 kPlayerAwardLeft = 158;       // byte: exit award effects still to spawn
inline constexpr u32 kPlayerAwardCount = 159;      // byte: exit award frame countdown
inline constexpr u32 kPlayerAwardDir = 160;        // byte: exit award direction of the next effect
inline constexpr u32 kPlayerActionStarted = 161;   // byte: cleared at every update's start
inline constexpr u32 kPlayerLastField = 161;       // nothing of the player code goes beyond it

// Pad bits (1 = pressed).
inline constexpr u16 kPadUp = 0x1000, kPadRight = 0x2000, kPadDown = 0x4000, kPadLeft = 0x8000;
inline constexpr u16 kPadAnyDirection = 0xF000;
inline constexpr u16 kPadJumps = 0x60;             // the two jump buttons 0x20 and 0x40
inline constexpr u16 kPadFireA = 0x80, kPadFireB = 0x10;
inline constexpr u16 kPadNextVariant = 0x08, kPadPreviousVariant = 0x04;

// The map contact bits of +51, +64 and +102 are kContact* (tile_map_addresses.h).

// Boxes of the game's data the player's +56 and +60 point at.
inline constexpr u32 kPlayerCollisionBox = 0x801388D8, kPlayerCollisionBoxLow = 0x801388E4;
inline constexpr u32 kPlayerHitBox = 0x801388E0, kPlayerHitBoxLow = 0x801388EC;
inline constexpr u32 kPlayerStrikeBox = 0x801388F0;
inline constexpr u32 kPlayerSpriteBase = 0x80020000;  // +76

// ---- Player globals ----
// The random state word is kRngState (object_addresses.h), the stage flags kItemFlags and the
// stage byte kStageVars + kStage (game_mode_addresses.h), `fixed_object_record` kObjFixed96.
inline constexpr u32 kVariantCostTablePtr = 0x8015C974;  // word: `variant_cost_table_ptr`
inline constexpr u32 kSelectedVariant = 0x8016DC08;      // byte: 0-15, 0 = none
inline constexpr u32 kChargeLevel = 0x8016D2FA;          // byte: 0-3
inline constexpr u32 kVariantRecords = 0x801B1EAC;       // 16 records of 4 bytes
inline constexpr u32 kVariantRecordBytes = 4;
inline constexpr u32 kVariantAvailable = 0, kVariantCleared = 1, kVariantGauge = 2;  // byte, byte, s16
inline constexpr i32 kVariantGaugeFull = 0x2800;
inline constexpr u32 kVariantLiveCounts = 0x801B2948;    // 16 bytes; entry 0 the normal shot
inline constexpr u32 kLockonLiveCount = 0x801B2950;      // entry 8 of `variant_live_counts`
inline constexpr u32 kTargetObject = 0x801B2980;         // word: `target_object`, 0 = none
inline constexpr u32 kSurfaceLineY = 0x801B2988;         // s16, pixels
inline constexpr u32 kStatusDisplayA = 0x801B298B;       // byte
inline constexpr u32 kStatusDisplayB = 0x801B298C;       // byte
inline constexpr u32 kTimedModeActive = 0x801B298F;      // byte: `timed_mode_active`
inline constexpr u32 kTimedModeEnergy = 0x801B2990;      // byte: `timed_mode_energy`
inline constexpr u32 kVariantCycleLock = 0x801B2992;     // byte: `variant_cycle_lock`
inline constexpr u32 kStartLock = 0x801B2993;            // byte
inline constexpr u32 kExitRequest = 0x801B2994;          // byte
inline constexpr u32 kExitDoneFlag = 0x801B2995;         // byte: `exit_done_flag`
inline constexpr u32 kScreenClampMode = 0x801B2996;      // byte: 2 walk-in, 1 after it
inline constexpr u32 kExitRiseFlag = 0x801B2998;         // byte: `exit_rise_flag`
inline constexpr u32 kLockonCount = 0x80155E54;          // byte: `lockon_count`
inline constexpr u32 kLockonTargets = 0x80155E58;        // 6 words
inline constexpr u32 kLockonMarkers = 0x80155E70;        // 6 words
inline constexpr u32 kLockonSlots = 6;
inline constexpr u32 kPlayerSetupCleared = 0x80155E88;   // byte: cleared by the set-up
inline constexpr u32 kStartSequenceRecord = 0x80170338;  // what Start begins unless kStartLock is set

// ---- Player tables of the game's data (routine words unless marked) ----
inline constexpr u32 kPlayerActionStates = 0x80138914;    // 27: by action state
inline constexpr u32 kPlayerActionStateCount = 27;
inline constexpr u32 kPlayerTopStates = 0x80138980;       // 5: by top state + 1
inline constexpr u32 kPlayerEntranceSteps = 0x80138994;   // 4: by entrance step
inline constexpr u32 kPlayerLadderSubstates = 0x801389A4; // 3: state 6
inline constexpr u32 kPlayerSlideSubstates = 0x801389B0;  // 4: state 7
inline constexpr u32 kPlayerHurtSubstates = 0x801389C0;   // 4: state 8
inline constexpr u32 kPlayerPoseSubstates = 0x801389D0;   // 3: state 15
inline constexpr u32 kPlayerSwimSubstates = 0x801389DC;   // 3: state 16
inline constexpr u32 kPlayerActionSubstates = 0x801389E8; // 5: state 20
inline constexpr u32 kPlayerGrappleSubstates = 0x801389FC;// 7: state 21
inline constexpr u32 kPlayerSwingAnims = 0x80138A18;      // 16 bytes, by swing position
inline constexpr u32 kPlayerTimedSubstates = 0x80138A28;  // 4: state 24
inline constexpr u32 kPlayerExitSteps = 0x80138A38;       // 9: by exit step
inline constexpr u32 kVariantHandlers = 0x80138A5C;       // 10: by `selected_variant`
inline constexpr u32 kVariantChargeLimits = 0x801388F4;   // bytes
inline constexpr u32 kVariantKinds = 0x80138900;          // bytes
inline constexpr u32 kStageVariantAwards = 0x8013890C;    // bytes
inline constexpr u32 kVariantLiveLimits = 0x801393A8;     // bytes
inline constexpr u32 kVariantCosts = 0x80139380;          // halves
inline constexpr u32 kVariantCostsAlt = 0x80139394;       // halves, with stage flag 1
inline constexpr u32 kVariantColourBlocks = 0x8018FC40;   // 32-byte blocks
inline constexpr u32 kVariantColourBlockBytes = 32;

} // namespace game
