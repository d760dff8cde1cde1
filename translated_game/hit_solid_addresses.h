// Guest addresses of the game's hit tests and solid objects: the hitbox test and its damage
// paths, the contact point, the side resolution, the solid push-out with its one-axis tests,
// the axis choice, the interaction through the mode table, the push and riding responses,
// the platform ride tests and the pinch of the player; the globals one routine leaves for the
// next and the contact bits. The single place for these: the routines, their
// rows and their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/tile_map_addresses.h"  // the box bytes, shared with the probe boxes

namespace game {

// Contact bits, seen from the record that is or would be pushed.
inline constexpr u32 kPushedLeft = 0x10;   // the obstacle is on its right
inline constexpr u32 kPushedRight = 0x20;  // the obstacle is on its left or level with it
inline constexpr u32 kPushedDown = 0x40;   // the obstacle is above it or level with it
inline constexpr u32 kPushedUp = 0x80;     // it rests on the obstacle
inline constexpr u32 kContactAcross = 0x30;
inline constexpr u32 kContactUpright = 0xC0;

// ---- Hit globals ----
inline constexpr u32 kHitDepthX = 0x801C7384;      // `hit_depth_x`, signed half
inline constexpr u32 kHitDepthY = 0x801C7388;      // `hit_depth_y`, signed half
inline constexpr u32 kHitSideFlags = 0x80158F60;   // `hit_side_flags`, byte
inline constexpr u32 kHitPointX = 0x801B1244;      // `hit_point_x`, half
inline constexpr u32 kHitPointY = 0x801B1248;      // `hit_point_y`, half
inline constexpr u32 kDamageTable = 0x801399BC;    // `damage_table`: row words by damage class
inline constexpr u32 kLastHitSource = 0x8016D404;  // `last_hit_source`, word
inline constexpr u32 kLastHitKind = 0x80158F5C;    // `last_hit_kind`, byte
inline constexpr u32 kGlobalHitFlag = 0x801B298A;  // `global_hit_flag`, byte
inline constexpr u32 kGlobalHitSource = 0x801B2984;  // `global_hit_source`, word
inline constexpr u32 kAltLifeCounter = 0x801B2990; // `alt_life_counter`, byte

// `damage_table` entries other than a damage.
inline constexpr u32 kDamageNoEffect = 128;
inline constexpr u32 kDamageRepelled = 129;
inline constexpr u32 kDamageAccepted = 130;
// The attack kind of the global hit switch (it plays no sound), and the kind it records.
inline constexpr u32 kAttackGlobal = 15;
inline constexpr u32 kGlobalHitKind = 13;
inline constexpr u32 kSoundRepelled = 7;
inline constexpr u32 kSoundDamaged = 8;
// A hitting record of this kind keeps its hit lock clear.
inline constexpr u32 kKindHitsAgain = 6;
// The player's state after a hit.
inline constexpr u32 kPlayerHitState = 8;

// Result codes of obj_apply_damage.
inline constexpr u32 kHitNoEffect = 0;
inline constexpr u32 kHitAccepted = 1;
inline constexpr u32 kHitDamaged = 2;
inline constexpr u32 kHitRepelled = 3;
inline constexpr u32 kHitKilled = 4;

// ---- Solid globals ----
inline constexpr u32 kSolidPushX = 0x8015E230;         // `solid_push_x`, signed half
inline constexpr u32 kSolidPushY = 0x8015E234;         // `solid_push_y`, signed half
inline constexpr u32 kSolidContactFlags = 0x801C3360;  // `solid_contact_flags`, byte
inline constexpr u32 kSolidModeRoutines = 0x80138788;  // `solid_mode_routines`: a routine word per mode
// The first mode that carries a rider and always calls its response.
inline constexpr u32 kSolidModeCarry = 5;
inline constexpr u32 kSolidModePinch = 6;
// The most a moving response moves a record per axis and call.
inline constexpr i32 kSolidPushMost = 7;

// Results of the platform ride tests.
inline constexpr u32 kRideLanded = 0xFFFFFF80;  // -128
inline constexpr u32 kRideResting = 127;

// ---- Hit tests ----
#define GAME_ENTRY_kObjHitPlayer GAME_AT(801072A0)
inline constexpr u32 kObjHitPlayer = GAME_ENTRY(kObjHitPlayer);
#define GAME_ENTRY_kObjApplyDamage GAME_AT(80107400)
inline constexpr u32 kObjApplyDamage = GAME_ENTRY(kObjApplyDamage);
#define GAME_ENTRY_kHitSourceUpdate GAME_AT(801074F0)
inline constexpr u32 kHitSourceUpdate = GAME_ENTRY(kHitSourceUpdate);
#define GAME_ENTRY_kObjHitBySecondPool GAME_AT(8010757C)
inline constexpr u32 kObjHitBySecondPool = GAME_ENTRY(kObjHitBySecondPool);
#define GAME_ENTRY_kHitboxOverlap GAME_AT(801076CC)
inline constexpr u32 kHitboxOverlap = GAME_ENTRY(kHitboxOverlap);
#define GAME_ENTRY_kHitContactPoint GAME_AT(801078C0)
inline constexpr u32 kHitContactPoint = GAME_ENTRY(kHitContactPoint);
#define GAME_ENTRY_kHitSideResolve GAME_AT(80108D78)
inline constexpr u32 kHitSideResolve = GAME_ENTRY(kHitSideResolve);

// ---- Solid interaction and its entries ----
#define GAME_ENTRY_kSolidInteract GAME_AT(80107BF4)
inline constexpr u32 kSolidInteract = GAME_ENTRY(kSolidInteract);
#define GAME_ENTRY_kSolidInteractContact GAME_AT(80107C70)
inline constexpr u32 kSolidInteractContact = GAME_ENTRY(kSolidInteractContact);
#define GAME_ENTRY_kSolidInteractPushOut GAME_AT(80107C74)
inline constexpr u32 kSolidInteractPushOut = GAME_ENTRY(kSolidInteractPushOut);
#define GAME_ENTRY_kSolidInteractResult GAME_AT(80107CE0)
inline constexpr u32 kSolidInteractResult = GAME_ENTRY(kSolidInteractResult);
#define GAME_ENTRY_kSolidInteractLeave GAME_AT(80107CE4)
inline constexpr u32 kSolidInteractLeave = GAME_ENTRY(kSolidInteractLeave);

// ---- Solid push-out, its exits, the one-axis tests and the axis choice ----
#define GAME_ENTRY_kSolidPushOut GAME_AT(80107D00)
inline constexpr u32 kSolidPushOut = GAME_ENTRY(kSolidPushOut);
#define GAME_ENTRY_kSolidPushOutMiss GAME_AT(80107F0C)
inline constexpr u32 kSolidPushOutMiss = GAME_ENTRY(kSolidPushOutMiss);
#define GAME_ENTRY_kSolidPushOutHit GAME_AT(80107F1C)
inline constexpr u32 kSolidPushOutHit = GAME_ENTRY(kSolidPushOutHit);
#define GAME_ENTRY_kSolidPushOutStore GAME_AT(80107F20)
inline constexpr u32 kSolidPushOutStore = GAME_ENTRY(kSolidPushOutStore);
#define GAME_ENTRY_kSolidPushOutReturn GAME_AT(80107F28)
inline constexpr u32 kSolidPushOutReturn = GAME_ENTRY(kSolidPushOutReturn);
#define GAME_ENTRY_kSolidOverlapX GAME_AT(80107F30)
inline constexpr u32 kSolidOverlapX = GAME_ENTRY(kSolidOverlapX);
#define GAME_ENTRY_kSolidOverlapY GAME_AT(8010803C)
inline constexpr u32 kSolidOverlapY = GAME_ENTRY(kSolidOverlapY);
#define GAME_ENTRY_kBoxGapX GAME_AT(80108148)
inline constexpr u32 kBoxGapX = GAME_ENTRY(kBoxGapX);
#define GAME_ENTRY_kBoxGapY GAME_AT(80108214)
inline constexpr u32 kBoxGapY = GAME_ENTRY(kBoxGapY);
#define GAME_ENTRY_kSolidChooseAxis GAME_AT(801082E0)
inline constexpr u32 kSolidChooseAxis = GAME_ENTRY(kSolidChooseAxis);

// ---- Responses ----
#define GAME_ENTRY_kSolidRespondNone GAME_AT(80108480)
inline constexpr u32 kSolidRespondNone = GAME_ENTRY(kSolidRespondNone);
#define GAME_ENTRY_kSolidRespondPush GAME_AT(80108488)
inline constexpr u32 kSolidRespondPush = GAME_ENTRY(kSolidRespondPush);
#define GAME_ENTRY_kSolidRespondTop GAME_AT(8010856C)
inline constexpr u32 kSolidRespondTop = GAME_ENTRY(kSolidRespondTop);
#define GAME_ENTRY_kSolidRespondRide GAME_AT(80108654)
inline constexpr u32 kSolidRespondRide = GAME_ENTRY(kSolidRespondRide);
#define GAME_ENTRY_kSolidRespondBlock GAME_AT(801088CC)
inline constexpr u32 kSolidRespondBlock = GAME_ENTRY(kSolidRespondBlock);
#define GAME_ENTRY_kSolidPushClamp GAME_AT(80108B88)
inline constexpr u32 kSolidPushClamp = GAME_ENTRY(kSolidPushClamp);

// ---- Platform ride tests ----
#define GAME_ENTRY_kSolidRidePlayer GAME_AT(80108C04)
inline constexpr u32 kSolidRidePlayer = GAME_ENTRY(kSolidRidePlayer);
#define GAME_ENTRY_kSolidRidePlayerTest GAME_AT(80108C2C)
inline constexpr u32 kSolidRidePlayerTest = GAME_ENTRY(kSolidRidePlayerTest);
#define GAME_ENTRY_kSolidTouchPlayer GAME_AT(80108CD4)
inline constexpr u32 kSolidTouchPlayer = GAME_ENTRY(kSolidTouchPlayer);

// ---- Pinch of the player ----
#define GAME_ENTRY_kSolidPinchPlayer GAME_AT(80109490)
inline constexpr u32 kSolidPinchPlayer = GAME_ENTRY(kSolidPinchPlayer);
#define GAME_ENTRY_kPinchTestVertical GAME_AT(80109590)
inline constexpr u32 kPinchTestVertical = GAME_ENTRY(kPinchTestVertical);
#define GAME_ENTRY_kPinchTestHorizontal GAME_AT(801095D8)
inline constexpr u32 kPinchTestHorizontal = GAME_ENTRY(kPinchTestHorizontal);
#define GAME_ENTRY_kObjHitPlayerProbe GAME_AT(80109648)
inline constexpr u32 kObjHitPlayerProbe = GAME_ENTRY(kObjHitPlayerProbe);

} // namespace game
