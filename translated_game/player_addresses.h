// Guest addresses of the player: the player record's own fields (it begins with the fields of
// `obj_record`, object_addresses.h), the player globals and the player tables of the game's
// data. The single place for these: the state handlers, the player helpers, their rows and
// their tests read them from here; each area adds its routines' entries and resume points in a
// block of its own below.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"     // the camera the exit sequence holds still
#include "translated_game/game_main_addresses.h"  // the source palette the selection colours patch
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

// The top states and the action states (+2 in top state 2) the handlers hand the player on to.
inline constexpr u8 kTopSetUp = 0, kTopEntrance = 1, kTopPlay = 2, kTopDefeat = 3, kTopExit = 4;
inline constexpr u8 kStateStand = 0, kStateStep = 1, kStateWalk = 2, kStateJump = 3, kStateFall = 4;
inline constexpr u8 kStateLand = 5, kStateLadder = 6, kStateSlide = 7, kStateLadderFromTop = 10;
inline constexpr u8 kStateHurt = 8, kStateClimbOffTop = 9, kStateLadderHold = 11, kStateStrike = 12;
inline constexpr u8 kStateScriptWalk = 13, kStateScriptHold = 14, kStatePose = 15, kStateSwim = 16;
inline constexpr u8 kStateFreeMove = 18, kStateAction = 20;
inline constexpr u8 kStateGrapple = 21, kStateVolley = 22, kStateTimed = 24;

// Pad bits (1 = pressed).
inline constexpr u16 kPadUp = 0x1000, kPadRight = 0x2000, kPadDown = 0x4000, kPadLeft = 0x8000;
inline constexpr u16 kPadAnyDirection = 0xF000;
inline constexpr u16 kPadTriangle = 0x0010, kPadCross = 0x0040, kPadSquare = 0x0080, kPadSelect = 0x0100;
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

// ---- Player action dispatch, motion steps, jump and fall tests, animation choice, shots, ----
// ---- variant actions and variant selection                                            ----
#define GAME_ENTRY_kPlayerStateRun GAME_AT(8010F208)
inline constexpr u32 kPlayerStateRun = GAME_ENTRY(kPlayerStateRun);                  // `player_state_run`
#define GAME_ENTRY_kPlayerAirControl GAME_AT(8010F300)
inline constexpr u32 kPlayerAirControl = GAME_ENTRY(kPlayerAirControl);              // `player_air_control`
#define GAME_ENTRY_kPlayerAirStep GAME_AT(8010F33C)
inline constexpr u32 kPlayerAirStep = GAME_ENTRY(kPlayerAirStep);                    // `player_air_step`
#define GAME_ENTRY_kPlayerFallStep GAME_AT(8010F3D0)
inline constexpr u32 kPlayerFallStep = GAME_ENTRY(kPlayerFallStep);                  // `player_fall_step`
#define GAME_ENTRY_kPlayerSwimMotion GAME_AT(8010F460)
inline constexpr u32 kPlayerSwimMotion = GAME_ENTRY(kPlayerSwimMotion);              // `player_swim_motion`
#define GAME_ENTRY_kPlayerTryJump GAME_AT(8010F508)
inline constexpr u32 kPlayerTryJump = GAME_ENTRY(kPlayerTryJump);                    // `player_try_jump`
#define GAME_ENTRY_kPlayerTryFall GAME_AT(8010F548)
inline constexpr u32 kPlayerTryFall = GAME_ENTRY(kPlayerTryFall);                    // `player_try_fall`
#define GAME_ENTRY_kPlayerTryStroke GAME_AT(8010F570)
inline constexpr u32 kPlayerTryStroke = GAME_ENTRY(kPlayerTryStroke);                // `player_try_stroke`
#define GAME_ENTRY_kPlayerShotCheck GAME_AT(8010F634)
inline constexpr u32 kPlayerShotCheck = GAME_ENTRY(kPlayerShotCheck);                // `player_shot_check`
#define GAME_ENTRY_kPlayerShotButton GAME_AT(8010F80C)
inline constexpr u32 kPlayerShotButton = GAME_ENTRY(kPlayerShotButton);              // `player_shot_button`
#define GAME_ENTRY_kPlayerVariantDispatch GAME_AT(8010FAC8)
inline constexpr u32 kPlayerVariantDispatch = GAME_ENTRY(kPlayerVariantDispatch);    // `player_variant_dispatch`
#define GAME_ENTRY_kPlayerVariantNone GAME_AT(8010FBAC)
inline constexpr u32 kPlayerVariantNone = GAME_ENTRY(kPlayerVariantNone);            // variant 0
#define GAME_ENTRY_kPlayerVariantSingle GAME_AT(8010FBB4)
inline constexpr u32 kPlayerVariantSingle = GAME_ENTRY(kPlayerVariantSingle);        // variant 1
#define GAME_ENTRY_kPlayerVariantCounted GAME_AT(8010FC64)
inline constexpr u32 kPlayerVariantCounted = GAME_ENTRY(kPlayerVariantCounted);      // variants 2, 4, 5, 8
#define GAME_ENTRY_kPlayerVariantGrapple GAME_AT(8010FCEC)
inline constexpr u32 kPlayerVariantGrapple = GAME_ENTRY(kPlayerVariantGrapple);      // variant 3
#define GAME_ENTRY_kPlayerVariantAction GAME_AT(8010FE94)
inline constexpr u32 kPlayerVariantAction = GAME_ENTRY(kPlayerVariantAction);        // variant 7
#define GAME_ENTRY_kPlayerVariantPlain GAME_AT(80110014)
inline constexpr u32 kPlayerVariantPlain = GAME_ENTRY(kPlayerVariantPlain);          // variant 6
#define GAME_ENTRY_kPlayerVariantPlainCopy GAME_AT(80110074)
inline constexpr u32 kPlayerVariantPlainCopy = GAME_ENTRY(kPlayerVariantPlainCopy);  // no caller
#define GAME_ENTRY_kPlayerVariantState22 GAME_AT(801100D4)
inline constexpr u32 kPlayerVariantState22 = GAME_ENTRY(kPlayerVariantState22);      // variant 9
#define GAME_ENTRY_kPlayerVariantState22Tail GAME_AT(801100F0)
inline constexpr u32 kPlayerVariantState22Tail = GAME_ENTRY(kPlayerVariantState22Tail);
#define GAME_ENTRY_kPlayerVariantSpawn GAME_AT(80110168)
inline constexpr u32 kPlayerVariantSpawn = GAME_ENTRY(kPlayerVariantSpawn);          // `player_variant_spawn`
#define GAME_ENTRY_kPlayerShotPose GAME_AT(80110280)
inline constexpr u32 kPlayerShotPose = GAME_ENTRY(kPlayerShotPose);                  // `player_shot_pose`
#define GAME_ENTRY_kPlayerAnimByState GAME_AT(80110344)
inline constexpr u32 kPlayerAnimByState = GAME_ENTRY(kPlayerAnimByState);            // `player_anim_by_state`
#define GAME_ENTRY_kPlayerAnimStepByState GAME_AT(80110398)
inline constexpr u32 kPlayerAnimStepByState = GAME_ENTRY(kPlayerAnimStepByState);    // `player_anim_step_by_state`
#define GAME_ENTRY_kPlayerVariantCycle GAME_AT(80110424)
inline constexpr u32 kPlayerVariantCycle = GAME_ENTRY(kPlayerVariantCycle);          // `player_variant_cycle`
// Routines of the input, lock-on and state areas these call by address.
#define GAME_ENTRY_kPlayerLockonFreeAll GAME_AT(8011145C)
inline constexpr u32 kPlayerLockonFreeAll = GAME_ENTRY(kPlayerLockonFreeAll);  // `player_lockon_free_all`
#define GAME_ENTRY_kPlayerLockonFire GAME_AT(80111658)
inline constexpr u32 kPlayerLockonFire = GAME_ENTRY(kPlayerLockonFire);  // `player_lockon_fire`
// The figures of the motion steps, the fire routines and the variant selection.
inline constexpr u32 kAirSpeed = 0x18000;                  // vx with a direction held in the air
inline constexpr u32 kSwimSpeed = 0x20000, kSwimGravity = 0x2000;
inline constexpr u32 kSwimSinkLimit = 0xFFFD0000;          // -3 pixels a frame
inline constexpr u32 kStrokeRise = 0x30000;
inline constexpr u8 kStrokeTime = 55, kStrokeBurst = 30;
inline constexpr u32 kSoundLanding = 2, kSoundStroke = 82;
inline constexpr u8 kVariantChangeFlash = 4;               // +137 after a change of the selection
inline constexpr u32 kVariantCount = 16;
inline constexpr u32 kShotLimitRaise = kItemFlags + 7;     // byte: `shot_limit_raise`, 5 live shots
inline constexpr u32 kShotBurstEnable = kItemFlags + 10;   // byte: `shot_burst_enable`
inline constexpr u32 kShotLimit = 3, kShotLimitRaised = 5;
inline constexpr u8 kChargeShotLeast = 31, kChargeFull = 255;
inline constexpr u8 kBurstFrames = 14, kBurstSecond = 7;
inline constexpr u8 kShotLockFrames = 12;
inline constexpr u8 kShotKindNormal = 0, kShotKindCharged = 1, kShotKindFullLevel1 = 16, kShotKindFullLevel2 = 15;
inline constexpr u8 kShotAnimStanding = 25, kShotAnimLadder = 28;
// ---- The player update, the set-up, entrance and play top states, the ground and air states ----
#define GAME_ENTRY_kPlayerUpdate GAME_AT(8010BC48)
inline constexpr u32 kPlayerUpdate = GAME_ENTRY(kPlayerUpdate);  // `player_update`: once a frame, a0 = the record
#define GAME_ENTRY_kPlayerTopInit GAME_AT(8010BD84)
inline constexpr u32 kPlayerTopInit = GAME_ENTRY(kPlayerTopInit);  // top state 0: the set-up
#define GAME_ENTRY_kPlayerTopEntrance GAME_AT(8010BEE0)
inline constexpr u32 kPlayerTopEntrance = GAME_ENTRY(kPlayerTopEntrance);  // top state 1: the entrance step of +2
#define GAME_ENTRY_kPlayerEntranceWait GAME_AT(8010BF1C)
inline constexpr u32 kPlayerEntranceWait = GAME_ENTRY(kPlayerEntranceWait);  // entrance step 0
#define GAME_ENTRY_kPlayerEntranceDrop GAME_AT(8010C000)
inline constexpr u32 kPlayerEntranceDrop = GAME_ENTRY(kPlayerEntranceDrop);  // entrance step 1
#define GAME_ENTRY_kPlayerEntranceLand GAME_AT(8010C0A0)
inline constexpr u32 kPlayerEntranceLand = GAME_ENTRY(kPlayerEntranceLand);  // entrance step 2
#define GAME_ENTRY_kPlayerEntranceWalkIn GAME_AT(8010C114)
inline constexpr u32 kPlayerEntranceWalkIn = GAME_ENTRY(kPlayerEntranceWalkIn);  // entrance step 3
#define GAME_ENTRY_kPlayerTopPlay GAME_AT(8010C184)
inline constexpr u32 kPlayerTopPlay = GAME_ENTRY(kPlayerTopPlay);  // top state 2: play
#define GAME_ENTRY_kPlayerStand GAME_AT(8010C2BC)
inline constexpr u32 kPlayerStand = GAME_ENTRY(kPlayerStand);  // action state 0
#define GAME_ENTRY_kPlayerStep GAME_AT(8010C3D8)
inline constexpr u32 kPlayerStep = GAME_ENTRY(kPlayerStep);  // action state 1
#define GAME_ENTRY_kPlayerWalk GAME_AT(8010C4DC)
inline constexpr u32 kPlayerWalk = GAME_ENTRY(kPlayerWalk);  // action state 2: its frame and +3, on into the body
#define GAME_ENTRY_kPlayerWalkBody GAME_AT(8010C4F0)
inline constexpr u32 kPlayerWalkBody = GAME_ENTRY(kPlayerWalkBody);
#define GAME_ENTRY_kPlayerJump GAME_AT(8010C5B8)
inline constexpr u32 kPlayerJump = GAME_ENTRY(kPlayerJump);  // action state 3
#define GAME_ENTRY_kPlayerFall GAME_AT(8010C698)
inline constexpr u32 kPlayerFall = GAME_ENTRY(kPlayerFall);  // action state 4
#define GAME_ENTRY_kPlayerLand GAME_AT(8010C748)
inline constexpr u32 kPlayerLand = GAME_ENTRY(kPlayerLand);  // action state 5

// What these routines read and write beside the record, and the values they set.
inline constexpr u32 kModeTaskRunning = kEffectState + kEffectRunning;  // byte: the entrance waits while set
inline constexpr u32 kPlayerColourBlock0 = kVariantColourBlocks;        // variant 0's colours, applied by the set-up
inline constexpr u32 kVariantRecordsEnd = kVariantRecords + 16 * kVariantRecordBytes;
inline constexpr u32 kStageFlag1 = kItemFlags + 1;                      // byte: the second cost table
inline constexpr u16 kPadHorizontal = kPadLeft | kPadRight;
inline constexpr u8 kPlayerEntranceDropSound = 0, kPlayerDefeatSound = 5;
inline constexpr u32 kPlayerDropSpeed = 0xFFF80000;                     // vy: 8 pixels a frame down
inline constexpr u32 kPlayerWalkInSpeed = 0x20000;                      // vx: 2 pixels a frame right
inline constexpr u32 kPlayerWalkLeft = 0xFFFE8000, kPlayerWalkRight = 0x18000;  // vx: 1.5 pixels a frame
inline constexpr u32 kPlayerJumpSpeed = 0x5C900, kPlayerHighJumpSpeed = 0x669D8;  // vy at launch
inline constexpr u8 kPlayerRewalkFrames = 5, kPlayerStepFrames = 5;
// Animations the states start and step (bank 0).
inline constexpr u8 kAnimWalk = 0, kAnimStand = 2, kAnimJump = 4, kAnimFall = 6, kAnimLand = 8;
inline constexpr u8 kAnimEntrance = 10, kAnimEntranceLand = 11, kAnimStep = 26;
inline constexpr u8 kTileLadderTop = 46;                                // `map_tile_attr` of a ladder's top tile

// Callees of the other player areas, by address until their areas have them.
// ---- The player helpers: map probes, surface line, input and contact tests, charge, control
// entries, lock-on markers, pad routines, status accessors and the selection colours ----
#define GAME_ENTRY_kPlayerChargeStep GAME_AT(801105C8)
inline constexpr u32 kPlayerChargeStep = GAME_ENTRY(kPlayerChargeStep);
#define GAME_ENTRY_kPlayerChargeStepVariant GAME_AT(80110628)
inline constexpr u32 kPlayerChargeStepVariant = GAME_ENTRY(kPlayerChargeStepVariant);
#define GAME_ENTRY_kPlayerChargeInput GAME_AT(801106E0)
inline constexpr u32 kPlayerChargeInput = GAME_ENTRY(kPlayerChargeInput);
#define GAME_ENTRY_kPlayerFaceInput GAME_AT(80110810)
inline constexpr u32 kPlayerFaceInput = GAME_ENTRY(kPlayerFaceInput);
#define GAME_ENTRY_kPlayerSlideTurn GAME_AT(80110840)
inline constexpr u32 kPlayerSlideTurn = GAME_ENTRY(kPlayerSlideTurn);
#define GAME_ENTRY_kPlayerSlideTest GAME_AT(80110920)
inline constexpr u32 kPlayerSlideTest = GAME_ENTRY(kPlayerSlideTest);
#define GAME_ENTRY_kPlayerHeadProbe GAME_AT(80110958)
inline constexpr u32 kPlayerHeadProbe = GAME_ENTRY(kPlayerHeadProbe);
#define GAME_ENTRY_kPlayerDustTimer GAME_AT(80110A04)
inline constexpr u32 kPlayerDustTimer = GAME_ENTRY(kPlayerDustTimer);
#define GAME_ENTRY_kPlayerLadderTileProbe GAME_AT(80110AB4)
inline constexpr u32 kPlayerLadderTileProbe = GAME_ENTRY(kPlayerLadderTileProbe);
#define GAME_ENTRY_kPlayerTryLadder GAME_AT(80110B3C)
inline constexpr u32 kPlayerTryLadder = GAME_ENTRY(kPlayerTryLadder);
#define GAME_ENTRY_kPlayerTargetContact GAME_AT(80110BEC)
inline constexpr u32 kPlayerTargetContact = GAME_ENTRY(kPlayerTargetContact);
#define GAME_ENTRY_kPlayerTargetJump GAME_AT(80110C78)
inline constexpr u32 kPlayerTargetJump = GAME_ENTRY(kPlayerTargetJump);
#define GAME_ENTRY_kPlayerFixedObjectContact GAME_AT(80110D28)
inline constexpr u32 kPlayerFixedObjectContact = GAME_ENTRY(kPlayerFixedObjectContact);
#define GAME_ENTRY_kPlayerLethalCheck GAME_AT(80110DB4)
inline constexpr u32 kPlayerLethalCheck = GAME_ENTRY(kPlayerLethalCheck);
#define GAME_ENTRY_kPlayerSurfaceLineTest GAME_AT(80110E44)
inline constexpr u32 kPlayerSurfaceLineTest = GAME_ENTRY(kPlayerSurfaceLineTest);
#define GAME_ENTRY_kPlayerRisingFxStep GAME_AT(8011108C)
inline constexpr u32 kPlayerRisingFxStep = GAME_ENTRY(kPlayerRisingFxStep);
#define GAME_ENTRY_kPlayerFreeMoveStep GAME_AT(80110F2C)
inline constexpr u32 kPlayerFreeMoveStep = GAME_ENTRY(kPlayerFreeMoveStep);
#define GAME_ENTRY_kPlayerRisingFxSpawn GAME_AT(80111180)
inline constexpr u32 kPlayerRisingFxSpawn = GAME_ENTRY(kPlayerRisingFxSpawn);
#define GAME_ENTRY_kPlayerPaletteFlash GAME_AT(80111238)
inline constexpr u32 kPlayerPaletteFlash = GAME_ENTRY(kPlayerPaletteFlash);
#define GAME_ENTRY_kPlayerLockonRecount GAME_AT(801113A8)
inline constexpr u32 kPlayerLockonRecount = GAME_ENTRY(kPlayerLockonRecount);
#define GAME_ENTRY_kPlayerUpdateHook GAME_AT(80111850)
inline constexpr u32 kPlayerUpdateHook = GAME_ENTRY(kPlayerUpdateHook);  // empty
#define GAME_ENTRY_kPalettePatch16 GAME_AT(80112040)
inline constexpr u32 kPalettePatch16 = GAME_ENTRY(kPalettePatch16);  // a0 = a 32-byte colour block
#define GAME_ENTRY_kPlayerLockonReset GAME_AT(80111434)
inline constexpr u32 kPlayerLockonReset = GAME_ENTRY(kPlayerLockonReset);
#define GAME_ENTRY_kPlayerLockonSpawn GAME_AT(80111510)
inline constexpr u32 kPlayerLockonSpawn = GAME_ENTRY(kPlayerLockonSpawn);
#define GAME_ENTRY_kPlayerPadNudge GAME_AT(801117B8)
inline constexpr u32 kPlayerPadNudge = GAME_ENTRY(kPlayerPadNudge);
#define GAME_ENTRY_kPlayerPadQuery GAME_AT(80111858)
inline constexpr u32 kPlayerPadQuery = GAME_ENTRY(kPlayerPadQuery);
#define GAME_ENTRY_kPlayerAnimTick GAME_AT(801118CC)
inline constexpr u32 kPlayerAnimTick = GAME_ENTRY(kPlayerAnimTick);
#define GAME_ENTRY_kPlayerSetHold GAME_AT(80111904)
inline constexpr u32 kPlayerSetHold = GAME_ENTRY(kPlayerSetHold);
#define GAME_ENTRY_kPlayerForceState GAME_AT(801119E0)
inline constexpr u32 kPlayerForceState = GAME_ENTRY(kPlayerForceState);
#define GAME_ENTRY_kPlayerForceState17 GAME_AT(80111AA0)
inline constexpr u32 kPlayerForceState17 = GAME_ENTRY(kPlayerForceState17);
#define GAME_ENTRY_kPlayerClearState GAME_AT(80111AF0)
inline constexpr u32 kPlayerClearState = GAME_ENTRY(kPlayerClearState);
#define GAME_ENTRY_kPlayerTryState15Flags GAME_AT(80111B28)
inline constexpr u32 kPlayerTryState15Flags = GAME_ENTRY(kPlayerTryState15Flags);
#define GAME_ENTRY_kPlayerTryState15 GAME_AT(80111BB0)
inline constexpr u32 kPlayerTryState15 = GAME_ENTRY(kPlayerTryState15);
#define GAME_ENTRY_kPlayerReleaseHold GAME_AT(80111C28)
inline constexpr u32 kPlayerReleaseHold = GAME_ENTRY(kPlayerReleaseHold);
#define GAME_ENTRY_kPlayerHeldSubstate2 GAME_AT(80111C90)
inline constexpr u32 kPlayerHeldSubstate2 = GAME_ENTRY(kPlayerHeldSubstate2);
#define GAME_ENTRY_kPlayerDamageInPlace GAME_AT(80111CB4)
inline constexpr u32 kPlayerDamageInPlace = GAME_ENTRY(kPlayerDamageInPlace);
#define GAME_ENTRY_kPlayerHit GAME_AT(80111D34)
inline constexpr u32 kPlayerHit = GAME_ENTRY(kPlayerHit);
#define GAME_ENTRY_kPlayerForceState18 GAME_AT(80111EA0)
inline constexpr u32 kPlayerForceState18 = GAME_ENTRY(kPlayerForceState18);
#define GAME_ENTRY_kPlayerForceState19 GAME_AT(80111EF8)
inline constexpr u32 kPlayerForceState19 = GAME_ENTRY(kPlayerForceState19);
#define GAME_ENTRY_kPlayerForceState25 GAME_AT(80111F68)
inline constexpr u32 kPlayerForceState25 = GAME_ENTRY(kPlayerForceState25);
#define GAME_ENTRY_kPlayerForceState26 GAME_AT(80111F9C)
inline constexpr u32 kPlayerForceState26 = GAME_ENTRY(kPlayerForceState26);
#define GAME_ENTRY_kObjFollowLayer0 GAME_AT(80111FF4)
inline constexpr u32 kObjFollowLayer0 = GAME_ENTRY(kObjFollowLayer0);
#define GAME_ENTRY_kSelectionApply GAME_AT(8011207C)
inline constexpr u32 kSelectionApply = GAME_ENTRY(kSelectionApply);
// `player_release` (kPlayerRelease) and `player_halt` (kPlayerToState4) are spawn_addresses.h's.
// Called by address only: their areas translate them.
#define GAME_ENTRY_kNearestTarget GAME_AT(801120CC)
inline constexpr u32 kNearestTarget = GAME_ENTRY(kNearestTarget);  // `nearest_target`: a0 x, a1 y; v0 record or 0
// What these routines read and write beside the record.
inline constexpr u32 kVariantLiveCount1 = kVariantLiveCounts + 1;  // variant 1's projectiles: no target tests at 0
inline constexpr u32 kVariant8Gauge = kVariantRecords + 8 * kVariantRecordBytes + kVariantGauge;
inline constexpr u32 kVariant8CostOffset = 16;                     // in the table `variant_cost_table_ptr` names
inline constexpr u32 kChargeRateDouble = kItemFlags + 6;           // byte: the charge rises by 2
inline constexpr u32 kPlayerReserve = 133;                         // byte: takes the damage while +132 is set
inline constexpr u32 kPlayerHalted = kExitRequest;                 // byte: `player_halted`
inline constexpr u32 kPalettePatchEntries = kPaletteSource + 2 * 128;  // entries 128-143 of the source palette
inline constexpr u32 kSurfaceCrossDown = 0x51, kSurfaceCrossUp = 0x53;  // sound numbers
inline constexpr u32 kLockonMarkerKind = 6, kLockonShotKind = 12, kLockonVariant = 8;

} // namespace game

// ---- Grapple and swing, volley, timed mode, scripted pose, thrown, defeat burst, exit ----
namespace game {


// Grapple sub-state 5 and the swing's constants.
inline constexpr u8 kGrappleSwinging = 5;
inline constexpr u8 kGrappleCaught = 2;
inline constexpr i32 kSwingRadiusMost = 0x400000;  // 64 pixels
inline constexpr u8 kSwingEaseFrames = 12;
inline constexpr u8 kSwingStep = 3;
inline constexpr u32 kSwingFarSide = 192;
inline constexpr i32 kSwingLeaveVy = 0x20000;

// The camera words the exit sequence holds the view still with: the x and y limits and the
// two mode bytes of layer 0.
inline constexpr u32 kExitCameraXLimits[4] = {kLayerRecord0 + kLayerTargetXMax, kLayerRecord0 + kLayerTargetXMin,
                                              kLayerRecord0 + kLayerXMax, kLayerRecord0 + kLayerXMin};
inline constexpr u32 kExitCameraYLimits[4] = {kLayerRecord0 + kLayerTargetYMax, kLayerRecord0 + kLayerTargetYMin,
                                              kLayerRecord0 + kLayerYMax, kLayerRecord0 + kLayerYMin};
inline constexpr u32 kExitCameraXMode = kLayerRecord0 + kLayerMode, kExitCameraYMode = kLayerRecord0 + kLayerYMode;
inline constexpr i32 kExitRiseVy = 0x80000;
inline constexpr u8 kExitAwardEffects = 64;
inline constexpr u8 kAwardEffectKind = 0x61;
inline constexpr u8 kGaugeFullHigh = 40;  // the high byte of a full gauge

// The other player areas' routines these call by address.

// Grapple state 21 and its sub-states.
#define GAME_ENTRY_kPlayerStateGrapple GAME_AT(8010DDB0)
inline constexpr u32 kPlayerStateGrapple = GAME_ENTRY(kPlayerStateGrapple);
#define GAME_ENTRY_kPlayerGrappleGround GAME_AT(8010DEA0)
inline constexpr u32 kPlayerGrappleGround = GAME_ENTRY(kPlayerGrappleGround);
#define GAME_ENTRY_kPlayerGrappleRise GAME_AT(8010DEF4)
inline constexpr u32 kPlayerGrappleRise = GAME_ENTRY(kPlayerGrappleRise);
#define GAME_ENTRY_kPlayerGrappleFall GAME_AT(8010DF88)
inline constexpr u32 kPlayerGrappleFall = GAME_ENTRY(kPlayerGrappleFall);
#define GAME_ENTRY_kPlayerGrappleLadder GAME_AT(8010E01C)
inline constexpr u32 kPlayerGrappleLadder = GAME_ENTRY(kPlayerGrappleLadder);
#define GAME_ENTRY_kPlayerGrappleFreeMove GAME_AT(8010E060)
inline constexpr u32 kPlayerGrappleFreeMove = GAME_ENTRY(kPlayerGrappleFreeMove);
#define GAME_ENTRY_kPlayerGrappleSwing GAME_AT(8010E0A8)
inline constexpr u32 kPlayerGrappleSwing = GAME_ENTRY(kPlayerGrappleSwing);
#define GAME_ENTRY_kPlayerGrappleSwim GAME_AT(8010E1CC)
inline constexpr u32 kPlayerGrappleSwim = GAME_ENTRY(kPlayerGrappleSwim);

// Volley (22), scripted pose (25), thrown (26).
#define GAME_ENTRY_kPlayerVolley GAME_AT(8010E21C)
inline constexpr u32 kPlayerVolley = GAME_ENTRY(kPlayerVolley);
#define GAME_ENTRY_kPlayerScriptedPose GAME_AT(8010EA24)
inline constexpr u32 kPlayerScriptedPose = GAME_ENTRY(kPlayerScriptedPose);
#define GAME_ENTRY_kPlayerThrown GAME_AT(8010EA70)
inline constexpr u32 kPlayerThrown = GAME_ENTRY(kPlayerThrown);

// Defeat burst (top state 3) and the exit sequence (top state 4) with its award steps.
#define GAME_ENTRY_kPlayerDeathBurst GAME_AT(8010EB88)
inline constexpr u32 kPlayerDeathBurst = GAME_ENTRY(kPlayerDeathBurst);
#define GAME_ENTRY_kPlayerTopExit GAME_AT(8010EC40)
inline constexpr u32 kPlayerTopExit = GAME_ENTRY(kPlayerTopExit);
#define GAME_ENTRY_kPlayerExitStart GAME_AT(8010EC7C)
inline constexpr u32 kPlayerExitStart = GAME_ENTRY(kPlayerExitStart);
#define GAME_ENTRY_kPlayerExitWalk GAME_AT(8010ED30)
inline constexpr u32 kPlayerExitWalk = GAME_ENTRY(kPlayerExitWalk);
#define GAME_ENTRY_kPlayerExitChoose GAME_AT(8010EE18)
inline constexpr u32 kPlayerExitChoose = GAME_ENTRY(kPlayerExitChoose);
#define GAME_ENTRY_kPlayerExitPose GAME_AT(8010EEB8)
inline constexpr u32 kPlayerExitPose = GAME_ENTRY(kPlayerExitPose);
#define GAME_ENTRY_kPlayerExitRise GAME_AT(8010EF20)
inline constexpr u32 kPlayerExitRise = GAME_ENTRY(kPlayerExitRise);
#define GAME_ENTRY_kPlayerExitDone GAME_AT(8010EFB8)
inline constexpr u32 kPlayerExitDone = GAME_ENTRY(kPlayerExitDone);
#define GAME_ENTRY_kPlayerExitJump GAME_AT(8010EFDC)
inline constexpr u32 kPlayerExitJump = GAME_ENTRY(kPlayerExitJump);
#define GAME_ENTRY_kPlayerExitAward GAME_AT(8010F02C)
inline constexpr u32 kPlayerExitAward = GAME_ENTRY(kPlayerExitAward);
#define GAME_ENTRY_kPlayerExitLand GAME_AT(8010F1C8)
inline constexpr u32 kPlayerExitLand = GAME_ENTRY(kPlayerExitLand);

// The timed mode: entries 23 and 24, its sub-states and its helpers.
#define GAME_ENTRY_kPlayerTimedModeEnter GAME_AT(8010E344)
inline constexpr u32 kPlayerTimedModeEnter = GAME_ENTRY(kPlayerTimedModeEnter);
#define GAME_ENTRY_kPlayerTimedModeRun GAME_AT(8010E39C)
inline constexpr u32 kPlayerTimedModeRun = GAME_ENTRY(kPlayerTimedModeRun);
#define GAME_ENTRY_kPlayerTimedStand GAME_AT(8010E4F4)
inline constexpr u32 kPlayerTimedStand = GAME_ENTRY(kPlayerTimedStand);
#define GAME_ENTRY_kPlayerTimedTurn GAME_AT(8010E634)
inline constexpr u32 kPlayerTimedTurn = GAME_ENTRY(kPlayerTimedTurn);
#define GAME_ENTRY_kPlayerTimedJump GAME_AT(8010E6D4)
inline constexpr u32 kPlayerTimedJump = GAME_ENTRY(kPlayerTimedJump);
#define GAME_ENTRY_kPlayerTimedFall GAME_AT(8010E774)
inline constexpr u32 kPlayerTimedFall = GAME_ENTRY(kPlayerTimedFall);
#define GAME_ENTRY_kPlayerTimedDrive GAME_AT(8010E7F8)
inline constexpr u32 kPlayerTimedDrive = GAME_ENTRY(kPlayerTimedDrive);
#define GAME_ENTRY_kPlayerTimedAirStep GAME_AT(8010E8F8)
inline constexpr u32 kPlayerTimedAirStep = GAME_ENTRY(kPlayerTimedAirStep);
#define GAME_ENTRY_kPlayerTimedShot GAME_AT(8010E94C)
inline constexpr u32 kPlayerTimedShot = GAME_ENTRY(kPlayerTimedShot);
inline constexpr u8 kTimedEnergyFull = 40;
inline constexpr u32 kTimedDrainFrames = 60;      // the counter runs 0-60: a unit every 61 frames
inline constexpr i32 kTimedTopSpeed = 0x40000;    // 4 pixels a frame
inline constexpr i32 kTimedAccel = 0x2000;
inline constexpr i32 kTimedSoundSpeed = 0x20000;  // the speed sound's mark
inline constexpr i32 kTimedJumpVy = 0x5C900;
inline constexpr u8 kTimedShotKind = 17;
inline constexpr u32 kTimedShotsMost = 5;

} // namespace game

namespace game {

// ---- The ladder, slide, hurt, strike, scripted, pose, swim, free-move, drop and action-animation states ----
#define GAME_ENTRY_kPlayerLadder GAME_AT(8010C834)
inline constexpr u32 kPlayerLadder = GAME_ENTRY(kPlayerLadder);
#define GAME_ENTRY_kPlayerLadderGrab GAME_AT(8010C8CC)
inline constexpr u32 kPlayerLadderGrab = GAME_ENTRY(kPlayerLadderGrab);
#define GAME_ENTRY_kPlayerLadderClimbUp GAME_AT(8010C930)
inline constexpr u32 kPlayerLadderClimbUp = GAME_ENTRY(kPlayerLadderClimbUp);
#define GAME_ENTRY_kPlayerLadderClimbDown GAME_AT(8010CA04)
inline constexpr u32 kPlayerLadderClimbDown = GAME_ENTRY(kPlayerLadderClimbDown);
#define GAME_ENTRY_kPlayerSlide GAME_AT(8010CAC8)
inline constexpr u32 kPlayerSlide = GAME_ENTRY(kPlayerSlide);
#define GAME_ENTRY_kPlayerSlideStart GAME_AT(8010CB4C)
inline constexpr u32 kPlayerSlideStart = GAME_ENTRY(kPlayerSlideStart);
#define GAME_ENTRY_kPlayerSlideLaunch GAME_AT(8010CB80)
inline constexpr u32 kPlayerSlideLaunch = GAME_ENTRY(kPlayerSlideLaunch);
#define GAME_ENTRY_kPlayerSlideMove GAME_AT(8010CCD0)
inline constexpr u32 kPlayerSlideMove = GAME_ENTRY(kPlayerSlideMove);
#define GAME_ENTRY_kPlayerSlideEnd GAME_AT(8010CD6C)
inline constexpr u32 kPlayerSlideEnd = GAME_ENTRY(kPlayerSlideEnd);
#define GAME_ENTRY_kPlayerSlideEndBody GAME_AT(8010CD70)
inline constexpr u32 kPlayerSlideEndBody = GAME_ENTRY(kPlayerSlideEndBody);
#define GAME_ENTRY_kPlayerHurt GAME_AT(8010CDB8)
inline constexpr u32 kPlayerHurt = GAME_ENTRY(kPlayerHurt);
#define GAME_ENTRY_kPlayerHurtStart GAME_AT(8010CDF4)
inline constexpr u32 kPlayerHurtStart = GAME_ENTRY(kPlayerHurtStart);
#define GAME_ENTRY_kPlayerHurtKnockback GAME_AT(8010CF7C)
inline constexpr u32 kPlayerHurtKnockback = GAME_ENTRY(kPlayerHurtKnockback);
#define GAME_ENTRY_kPlayerHurtKnockbackSlot GAME_AT(8010CF8C)
inline constexpr u32 kPlayerHurtKnockbackSlot = GAME_ENTRY(kPlayerHurtKnockbackSlot);
#define GAME_ENTRY_kPlayerHurtLow GAME_AT(8010D010)
inline constexpr u32 kPlayerHurtLow = GAME_ENTRY(kPlayerHurtLow);
#define GAME_ENTRY_kPlayerHurtPushed GAME_AT(8010D118)
inline constexpr u32 kPlayerHurtPushed = GAME_ENTRY(kPlayerHurtPushed);
#define GAME_ENTRY_kPlayerLadderExitTop GAME_AT(8010D1B4)
inline constexpr u32 kPlayerLadderExitTop = GAME_ENTRY(kPlayerLadderExitTop);
#define GAME_ENTRY_kPlayerLadderEnterTop GAME_AT(8010D240)
inline constexpr u32 kPlayerLadderEnterTop = GAME_ENTRY(kPlayerLadderEnterTop);
#define GAME_ENTRY_kPlayerLadderHold GAME_AT(8010D2DC)
inline constexpr u32 kPlayerLadderHold = GAME_ENTRY(kPlayerLadderHold);
#define GAME_ENTRY_kPlayerStrike GAME_AT(8010D34C)
inline constexpr u32 kPlayerStrike = GAME_ENTRY(kPlayerStrike);
#define GAME_ENTRY_kPlayerScriptWalk GAME_AT(8010D450)
inline constexpr u32 kPlayerScriptWalk = GAME_ENTRY(kPlayerScriptWalk);
#define GAME_ENTRY_kPlayerScriptHold GAME_AT(8010D548)
inline constexpr u32 kPlayerScriptHold = GAME_ENTRY(kPlayerScriptHold);
#define GAME_ENTRY_kPlayerPose GAME_AT(8010D5A0)
inline constexpr u32 kPlayerPose = GAME_ENTRY(kPlayerPose);
#define GAME_ENTRY_kPlayerPoseInit GAME_AT(8010D5F0)
inline constexpr u32 kPlayerPoseInit = GAME_ENTRY(kPlayerPoseInit);
#define GAME_ENTRY_kPlayerPoseCue1 GAME_AT(8010D63C)
inline constexpr u32 kPlayerPoseCue1 = GAME_ENTRY(kPlayerPoseCue1);
#define GAME_ENTRY_kPlayerPoseCue2 GAME_AT(8010D698)
inline constexpr u32 kPlayerPoseCue2 = GAME_ENTRY(kPlayerPoseCue2);
#define GAME_ENTRY_kPlayerSwim GAME_AT(8010D6BC)
inline constexpr u32 kPlayerSwim = GAME_ENTRY(kPlayerSwim);
#define GAME_ENTRY_kPlayerSwimStart GAME_AT(8010D7B0)
inline constexpr u32 kPlayerSwimStart = GAME_ENTRY(kPlayerSwimStart);
#define GAME_ENTRY_kPlayerSwimStroke GAME_AT(8010D82C)
inline constexpr u32 kPlayerSwimStroke = GAME_ENTRY(kPlayerSwimStroke);
#define GAME_ENTRY_kPlayerSwimSettle GAME_AT(8010D890)
inline constexpr u32 kPlayerSwimSettle = GAME_ENTRY(kPlayerSwimSettle);
#define GAME_ENTRY_kPlayerScriptJump GAME_AT(8010D93C)
inline constexpr u32 kPlayerScriptJump = GAME_ENTRY(kPlayerScriptJump);
#define GAME_ENTRY_kPlayerFreeMoveState GAME_AT(8010D9CC)
inline constexpr u32 kPlayerFreeMoveState = GAME_ENTRY(kPlayerFreeMoveState);
#define GAME_ENTRY_kPlayerDropState GAME_AT(8010DA34)
inline constexpr u32 kPlayerDropState = GAME_ENTRY(kPlayerDropState);
#define GAME_ENTRY_kPlayerActionAnim GAME_AT(8010DBC4)
inline constexpr u32 kPlayerActionAnim = GAME_ENTRY(kPlayerActionAnim);
#define GAME_ENTRY_kPlayerActionAnimGround GAME_AT(8010DC00)
inline constexpr u32 kPlayerActionAnimGround = GAME_ENTRY(kPlayerActionAnimGround);
#define GAME_ENTRY_kPlayerActionAnimRise GAME_AT(8010DC44)
inline constexpr u32 kPlayerActionAnimRise = GAME_ENTRY(kPlayerActionAnimRise);
#define GAME_ENTRY_kPlayerActionAnimFall GAME_AT(8010DCB0)
inline constexpr u32 kPlayerActionAnimFall = GAME_ENTRY(kPlayerActionAnimFall);
#define GAME_ENTRY_kPlayerActionAnimLadder GAME_AT(8010DD20)
inline constexpr u32 kPlayerActionAnimLadder = GAME_ENTRY(kPlayerActionAnimLadder);
#define GAME_ENTRY_kPlayerActionAnimFreeMove GAME_AT(8010DD64)
inline constexpr u32 kPlayerActionAnimFreeMove = GAME_ENTRY(kPlayerActionAnimFreeMove);
// What they call of the other player routines, by address (beside those of the block above).
// The stage flags and the bytes of other records these states read.
inline constexpr u32 kStageFlagFastSlide = kItemFlags + 15;   // 4-pixel slide with a dust cloud
inline constexpr u32 kStageFlagHurtStill = kItemFlags + 2;    // no hurt drift, 120-frame blink, a kind-7 object
inline constexpr u32 kStageFlagFastLadder = kItemFlags + 17;  // two climbing steps a frame
inline constexpr u32 kDustPaletteBase = 0x80159F6D;           // byte, + 11 the dust cloud's palette
inline constexpr u32 kTargetContactCode = 84;                 // byte of the target object

} // namespace game
