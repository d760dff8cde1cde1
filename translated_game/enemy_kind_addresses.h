// Guest addresses of the main pool's enemy kinds of the third band: the straight shot the
// gunner fires and the play-out routine, the gunner with its ground and air states, the walker
// kind with its four forms (the ledge walker, the rising and diving flyer, the shot that
// bursts on contact, the height-tracking flyer) and the bobbing target, the game data they
// read (state and sub-state tables, boxes), with the constants their bodies and tests share,
// and the routines of other areas they call. The records' own bytes are in object_addresses.h.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/aimer_and_variant_addresses.h"  // the defeat outcomes and the fall
#include "translated_game/pickup_addresses.h"  // `fx_burst_random`
#include "translated_game/tile_map_addresses.h"  // the map contact bits

namespace game {

// ---- The straight shot and the play-out ----
#define GAME_ENTRY_kStraightShotStart GAME_AT(80122770)
inline constexpr u32 kStraightShotStart = GAME_ENTRY(kStraightShotStart);  // `straight_shot_start`
#define GAME_ENTRY_kStraightShotUpdate GAME_AT(80122808)
inline constexpr u32 kStraightShotUpdate = GAME_ENTRY(kStraightShotUpdate);  // `straight_shot_update`
#define GAME_ENTRY_kStraightShotFree GAME_AT(8012287C)
inline constexpr u32 kStraightShotFree = GAME_ENTRY(kStraightShotFree);  // `straight_shot_free`
#define GAME_ENTRY_kStraightShotReturn GAME_AT(80122884)
inline constexpr u32 kStraightShotReturn = GAME_ENTRY(kStraightShotReturn);  // `straight_shot_return`
#define GAME_ENTRY_kAnimPlayOut GAME_AT(80122898)
inline constexpr u32 kAnimPlayOut = GAME_ENTRY(kAnimPlayOut);  // `anim_play_out`

inline constexpr u32 kStraightShotHitbox = 0x80150938;  // a hitbox record of the game's data
inline constexpr u8 kStraightShotBank = 2;
inline constexpr u8 kStraightShotAnim = 2;
inline constexpr u8 kStraightShotLayer = 5;
inline constexpr u8 kStraightShotDamage = 3;  // to the player, and its damage-table row
inline constexpr u8 kStraightShotFlight = 120;  // frames
inline constexpr u32 kStraightShotSpeed = 512;
inline constexpr u32 kSfxStraightShot = 11;
// The hit test's result that ends the shot (the others leave it flying).
inline constexpr u32 kHitEndsShot = 1;

// ---- The gunner ----
#define GAME_ENTRY_kGunnerUpdate GAME_AT(801228E8)
inline constexpr u32 kGunnerUpdate = GAME_ENTRY(kGunnerUpdate);  // `gunner_update`
#define GAME_ENTRY_kGunnerStart GAME_AT(801229D4)
inline constexpr u32 kGunnerStart = GAME_ENTRY(kGunnerStart);  // `gunner_start`, state 0
#define GAME_ENTRY_kGunnerIdle GAME_AT(80122A4C)
inline constexpr u32 kGunnerIdle = GAME_ENTRY(kGunnerIdle);  // `gunner_idle`, state 1
#define GAME_ENTRY_kGunnerPause GAME_AT(80122AF0)
inline constexpr u32 kGunnerPause = GAME_ENTRY(kGunnerPause);  // `gunner_pause`, state 2
#define GAME_ENTRY_kGunnerHop GAME_AT(80122B70)
inline constexpr u32 kGunnerHop = GAME_ENTRY(kGunnerHop);  // `gunner_hop`, state 3
#define GAME_ENTRY_kGunnerSettle GAME_AT(80122C14)
inline constexpr u32 kGunnerSettle = GAME_ENTRY(kGunnerSettle);  // `gunner_settle`, state 4
#define GAME_ENTRY_kGunnerWalk GAME_AT(80122C7C)
inline constexpr u32 kGunnerWalk = GAME_ENTRY(kGunnerWalk);  // `gunner_walk`, state 5
#define GAME_ENTRY_kGunnerWalkBody GAME_AT(80122C80)
inline constexpr u32 kGunnerWalkBody = GAME_ENTRY(kGunnerWalkBody);  // `gunner_walk_body`
#define GAME_ENTRY_kGunnerShoot GAME_AT(80122D64)
inline constexpr u32 kGunnerShoot = GAME_ENTRY(kGunnerShoot);  // `gunner_shoot`, state 6
#define GAME_ENTRY_kGunnerDrop GAME_AT(80122E28)
inline constexpr u32 kGunnerDrop = GAME_ENTRY(kGunnerDrop);  // `gunner_drop`, state 7
#define GAME_ENTRY_kGunnerDropBegin GAME_AT(80122E64)
inline constexpr u32 kGunnerDropBegin = GAME_ENTRY(kGunnerDropBegin);  // `gunner_drop_begin`
#define GAME_ENTRY_kGunnerDropStepOff GAME_AT(80122EA4)
inline constexpr u32 kGunnerDropStepOff = GAME_ENTRY(kGunnerDropStepOff);  // `gunner_drop_step_off`
#define GAME_ENTRY_kGunnerDropFall GAME_AT(80122F44)
inline constexpr u32 kGunnerDropFall = GAME_ENTRY(kGunnerDropFall);  // `gunner_drop_fall`
#define GAME_ENTRY_kGunnerDropLand GAME_AT(80122FC8)
inline constexpr u32 kGunnerDropLand = GAME_ENTRY(kGunnerDropLand);  // `gunner_drop_land`
#define GAME_ENTRY_kGunnerFall GAME_AT(80123074)
inline constexpr u32 kGunnerFall = GAME_ENTRY(kGunnerFall);  // `gunner_fall`, state 8
#define GAME_ENTRY_kGunnerFallBody GAME_AT(80123084)
inline constexpr u32 kGunnerFallBody = GAME_ENTRY(kGunnerFallBody);  // `gunner_fall_body`
#define GAME_ENTRY_kGunnerFloorCheck GAME_AT(80123120)
inline constexpr u32 kGunnerFloorCheck = GAME_ENTRY(kGunnerFloorCheck);  // `gunner_floor_check`

// Game data: the state table (states 0-8), the drop's sub-state table (0-3), the boxes.
inline constexpr u32 kGunnerStates = 0x80150958;
inline constexpr u32 kGunnerStateCount = 9;
inline constexpr u32 kGunnerDropSteps = 0x8015097C;
inline constexpr u32 kGunnerDropStepCount = 4;
inline constexpr u32 kGunnerProbeBox = 0x80150948;
inline constexpr u32 kGunnerHopHitbox = 0x80150950;
inline constexpr u32 kGunnerStandHitbox = 0x80150954;
inline constexpr u8 kGunnerStandRow = 1, kGunnerHopRow = 2;  // damage-table rows

inline constexpr u8 kGunnerBank = 1;
inline constexpr u8 kGunnerLayer = 6;
inline constexpr u8 kGunnerLife = 2;
inline constexpr u8 kGunnerDamage = 3;
// The gunner's states.
inline constexpr u8 kGunnerStateIdle = 1, kGunnerStatePause = 2, kGunnerStateHop = 3, kGunnerStateSettle = 4,
                    kGunnerStateWalk = 5, kGunnerStateShoot = 6, kGunnerStateDrop = 7, kGunnerStateFall = 8;
// Its animations.
inline constexpr u8 kGunnerAnimPause = 0, kGunnerAnimWalk = 1, kGunnerAnimDrop = 2, kGunnerAnimIdle = 3,
                    kGunnerAnimHop = 4, kGunnerAnimSettle = 5, kGunnerAnimShoot = 6, kGunnerAnimLand = 7;
inline constexpr u8 kGunnerIdleFrames = 120, kGunnerPauseFrames = 10, kGunnerWalkFrames = 60;
inline constexpr u32 kGunnerWalkSpread = 0x1F;  // the random part of the walk's frames
inline constexpr u32 kGunnerWalkSpeed = 0xC000;
inline constexpr u32 kGunnerHopSpeed = 0x20000;
inline constexpr u32 kGunnerGravity = 0x4000;
inline constexpr u32 kGunnerFallLimit = 0u - 0x60000;
inline constexpr u8 kGunnerMuzzle = 14;  // pixels ahead of the gunner, one above
inline constexpr u8 kGunnerStepAhead = 8, kGunnerStepDown = 16;
// The map contact byte's side bits, either of which turns a walking gunner about.
inline constexpr u8 kContactSides = kContactPushedLeft | kContactPushedRight;
// The shot test's result for a life used up.
inline constexpr u32 kHitDestroyed = 4;

// ---- The walker kind and its ledge-walking form ----
#define GAME_ENTRY_kWalkerKindUpdate GAME_AT(80123164)
inline constexpr u32 kWalkerKindUpdate = GAME_ENTRY(kWalkerKindUpdate);  // `walker_kind_update`
#define GAME_ENTRY_kWalkerKindStart GAME_AT(801231E8)
inline constexpr u32 kWalkerKindStart = GAME_ENTRY(kWalkerKindStart);  // `walker_kind_start`, state 0
#define GAME_ENTRY_kLedgeWalkerUpdate GAME_AT(8012331C)
inline constexpr u32 kLedgeWalkerUpdate = GAME_ENTRY(kLedgeWalkerUpdate);  // `ledge_walker_update`, state 1
#define GAME_ENTRY_kLedgeWalkerExit GAME_AT(80123488)
inline constexpr u32 kLedgeWalkerExit = GAME_ENTRY(kLedgeWalkerExit);  // `ledge_walker_exit`
#define GAME_ENTRY_kLedgeWalkerTouch GAME_AT(80123490)
inline constexpr u32 kLedgeWalkerTouch = GAME_ENTRY(kLedgeWalkerTouch);  // `ledge_walker_touch`
#define GAME_ENTRY_kLedgeWalkerReturn GAME_AT(801234A8)
inline constexpr u32 kLedgeWalkerReturn = GAME_ENTRY(kLedgeWalkerReturn);  // `ledge_walker_return`
#define GAME_ENTRY_kLedgeWalkerBegin GAME_AT(801234C0)
inline constexpr u32 kLedgeWalkerBegin = GAME_ENTRY(kLedgeWalkerBegin);  // `ledge_walker_begin`, sub-state 0
#define GAME_ENTRY_kLedgeWalkerWait GAME_AT(801234CC)
inline constexpr u32 kLedgeWalkerWait = GAME_ENTRY(kLedgeWalkerWait);  // `ledge_walker_wait`, 1
#define GAME_ENTRY_kLedgeWalkerWalk GAME_AT(80123534)
inline constexpr u32 kLedgeWalkerWalk = GAME_ENTRY(kLedgeWalkerWalk);  // `ledge_walker_walk`, 2
#define GAME_ENTRY_kLedgeWalkerFire GAME_AT(8012360C)
inline constexpr u32 kLedgeWalkerFire = GAME_ENTRY(kLedgeWalkerFire);  // `ledge_walker_fire`, 3
#define GAME_ENTRY_kLedgeWalkerTurn GAME_AT(80123680)
inline constexpr u32 kLedgeWalkerTurn = GAME_ENTRY(kLedgeWalkerTurn);  // `ledge_walker_turn`, 4
#define GAME_ENTRY_kLedgeWalkerShotSpawn GAME_AT(80123E04)
inline constexpr u32 kLedgeWalkerShotSpawn = GAME_ENTRY(kLedgeWalkerShotSpawn);  // `ledge_walker_shot_spawn`
#define GAME_ENTRY_kLedgeWalkerLedgeCheck GAME_AT(80123F38)
inline constexpr u32 kLedgeWalkerLedgeCheck = GAME_ENTRY(kLedgeWalkerLedgeCheck);  // `ledge_walker_ledge_check`
// The kind's other forms (states 2, 3 and 4).
#define GAME_ENTRY_kDiverUpdate GAME_AT(8012377C)
inline constexpr u32 kDiverUpdate = GAME_ENTRY(kDiverUpdate);  // `diver_update`
#define GAME_ENTRY_kBurstShotUpdate GAME_AT(80123B9C)
inline constexpr u32 kBurstShotUpdate = GAME_ENTRY(kBurstShotUpdate);  // `burst_shot_update`
#define GAME_ENTRY_kHeightTrackerUpdate GAME_AT(80123C20)
inline constexpr u32 kHeightTrackerUpdate = GAME_ENTRY(kHeightTrackerUpdate);  // `height_tracker_update`

#define GAME_ENTRY_kDiverRise GAME_AT(8012385C)
inline constexpr u32 kDiverRise = GAME_ENTRY(kDiverRise);  // `diver_rise`, sub-state 0
#define GAME_ENTRY_kDiverRiseTimerSet GAME_AT(8012388C)
inline constexpr u32 kDiverRiseTimerSet = GAME_ENTRY(kDiverRiseTimerSet);  // `diver_rise_timer_set`
#define GAME_ENTRY_kDiverRiseSetup GAME_AT(80123890)
inline constexpr u32 kDiverRiseSetup = GAME_ENTRY(kDiverRiseSetup);  // `diver_rise_setup`
#define GAME_ENTRY_kDiverRiseStep GAME_AT(801238B0)
inline constexpr u32 kDiverRiseStep = GAME_ENTRY(kDiverRiseStep);  // `diver_rise_step`
#define GAME_ENTRY_kDiverClimb GAME_AT(80123908)
inline constexpr u32 kDiverClimb = GAME_ENTRY(kDiverClimb);  // `diver_climb`, 1
#define GAME_ENTRY_kDiverHover GAME_AT(80123998)
inline constexpr u32 kDiverHover = GAME_ENTRY(kDiverHover);  // `diver_hover`, 2
#define GAME_ENTRY_kDiverDive GAME_AT(80123A00)
inline constexpr u32 kDiverDive = GAME_ENTRY(kDiverDive);  // `diver_dive`, 3
#define GAME_ENTRY_kDiverPullUp GAME_AT(80123AE0)
inline constexpr u32 kDiverPullUp = GAME_ENTRY(kDiverPullUp);  // `diver_pull_up`, 4
#define GAME_ENTRY_kHeightTrackerWake GAME_AT(80123C90)
inline constexpr u32 kHeightTrackerWake = GAME_ENTRY(kHeightTrackerWake);  // `height_tracker_wake`
#define GAME_ENTRY_kHeightTrackerChase GAME_AT(80123CC8)
inline constexpr u32 kHeightTrackerChase = GAME_ENTRY(kHeightTrackerChase);  // `height_tracker_chase`
#define GAME_ENTRY_kHeightTrackerHitCheck GAME_AT(80123D98)
inline constexpr u32 kHeightTrackerHitCheck = GAME_ENTRY(kHeightTrackerHitCheck);  // `height_tracker_hit_check`
inline constexpr u32 kDiverSteps = 0x801509D4;  // the flyer's sub-state table (0-4), game data
inline constexpr u32 kDiverStepCount = 5;
inline constexpr u8 kSfxFlyerWake = 14, kSfxFlyerEngine = 15;
inline constexpr u8 kFlyerEngineFrames = 4;  // runs between engine sounds, less one
inline constexpr u32 kFlyerSpeed = 256;      // the dive's speed for obj_set_velocity_dir
inline constexpr u32 kTrackerPull = 0x800, kTrackerLimit = 0x20000;
inline constexpr i32 kTrackerLevel = 24;     // 16.16 units

// Game data: the state table (states 0-4), the walker's sub-state table (0-4), its boxes.
inline constexpr u32 kWalkerStates = 0x801509AC;
inline constexpr u32 kWalkerStateCount = 5;
inline constexpr u32 kLedgeWalkerSteps = 0x801509C0;
inline constexpr u32 kLedgeWalkerStepCount = 5;
inline constexpr u32 kWalkerProbeBox = 0x8015098C;
inline constexpr u32 kWalkerSecondZone = 0x80150994;  // hitboxes
inline constexpr u32 kWalkerFirstZone = 0x80150998;
inline constexpr u32 kWalkerContactBox = 0x8015099C;  // the walker's contact, the variant-1 flyer's hitbox
inline constexpr u32 kWalkerShotBox = 0x801509A4;     // the shot's collision box and hitbox
inline constexpr u8 kWalkerBank = 3;
inline constexpr u8 kWalkerRow = 2;
// The forms by state.
inline constexpr u8 kWalkerStateWalker = 1, kWalkerStateDiver = 2, kWalkerStateShot = 3, kWalkerStateTracker = 4;
inline constexpr u8 kWalkerFirstLife = 8, kWalkerSecondLife = 6, kWalkerDamage = 4;
inline constexpr u8 kWalkerShotParam = 128;  // the spawn byte of the walker's shots
inline constexpr u8 kWalkerShotKind = 2;     // their kind byte
inline constexpr u8 kWalkerFlashKind = 6;    // the effect beside each shot
inline constexpr u8 kSfxWalkerShot = 12, kSfxWalkerStep = 13;
inline constexpr u8 kWalkerWaitFrames = 30, kWalkerWalkFrames = 60, kWalkerBackFrames = 61;
inline constexpr u32 kWalkerSpeed = 0x10000;
inline constexpr u8 kWalkerLedgeAhead = 24, kWalkerLedgeBelow = 40;
inline constexpr u8 kWalkerFirstShotAhead = 25, kWalkerShotAhead = 36, kWalkerShotRise = 4;
inline constexpr u8 kWalkerEffectsDrop = 16, kWalkerEffectsRise = 30;

// ---- The bobbing target ----
#define GAME_ENTRY_kBobbingTargetUpdate GAME_AT(80123FA8)
inline constexpr u32 kBobbingTargetUpdate = GAME_ENTRY(kBobbingTargetUpdate);  // `bobbing_target_update`
#define GAME_ENTRY_kBobbingTargetStart GAME_AT(80124060)
inline constexpr u32 kBobbingTargetStart = GAME_ENTRY(kBobbingTargetStart);  // `bobbing_target_start`, state 0
#define GAME_ENTRY_kBobbingTargetSetup GAME_AT(80124094)
inline constexpr u32 kBobbingTargetSetup = GAME_ENTRY(kBobbingTargetSetup);  // `bobbing_target_setup`
#define GAME_ENTRY_kBobbingTargetBob GAME_AT(80124178)
inline constexpr u32 kBobbingTargetBob = GAME_ENTRY(kBobbingTargetBob);  // `bobbing_target_bob`, 1
#define GAME_ENTRY_kBobbingTargetRecoil GAME_AT(80124274)
inline constexpr u32 kBobbingTargetRecoil = GAME_ENTRY(kBobbingTargetRecoil);  // `bobbing_target_recoil`, 3
#define GAME_ENTRY_kBobbingTargetDefeat GAME_AT(801242D0)
inline constexpr u32 kBobbingTargetDefeat = GAME_ENTRY(kBobbingTargetDefeat);  // `bobbing_target_defeat`, 2
// Game data: the state table (states 0-4), the variants' table, the hitboxes by size.
inline constexpr u32 kBobbingTargetStates = 0x80150A08;
inline constexpr u32 kBobbingTargetStateCount = 5;
inline constexpr u32 kBobbingTargetVariants = 0x80150A1C;
inline constexpr u32 kBobbingTargetVariantCount = 3;
inline constexpr u32 kBobbingTargetHitboxes = 0x801509E8;  // 4 bytes a size
inline constexpr u8 kBobStateBob = 1, kBobStateDefeat = 2, kBobStateRecoil = 3, kBobStateFall = 4;
inline constexpr u8 kBobAnimsPerSize = 5, kBobAnimHit = 7;
inline constexpr u32 kBobSwing = 0x8000, kBobPull = 0x800;
inline constexpr u32 kBobLaunchSpeed = 0x20000, kBobLaunchPull = 0xE00;
inline constexpr u8 kBobFuseFrames = 60;
inline constexpr u8 kBobDrifterVariant = 1;   // the variant that drifts with the camera
inline constexpr i16 kBobDriftCameraX = 3776;  // where the drifter slows to half a pixel
inline constexpr u32 kBobDrifterSpeed = 0x30000;
inline constexpr i16 kBobDrifterLayerSpeed = 4;
inline constexpr u8 kBobHitCode = 3;  // the shots test's answer the target counts

// The bobbing target's defeat outcomes and fall (`bobbing_target_fall`, state 4;
// `defeat_drop_roll`, `defeat_spawn_kind14`, `defeat_drop5_debris`, variants 0-2):
// aimer_and_variant_addresses.h.

// ---- from the fifth band ----
#define GAME_ENTRY_kFxSpawnGroup GAME_AT(8012AE08)
inline constexpr u32 kFxSpawnGroup = GAME_ENTRY(kFxSpawnGroup);  // `fx_spawn_group`

} // namespace game
