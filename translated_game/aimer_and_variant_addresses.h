// Guest addresses of the bobbing target's defeat outcomes and fall, the hovering aimer, the
// variant object (kind 33: the stationary, emerging and child shooters and their shot) and the
// metered object's two dispatchers: their routines, state tables, game-data tables, the
// values they write and their kind-specific record fields. The single place for these: the
// routines, their rows and their tests read them here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace game {

// `fx_burst_random` (pickup_addresses.h) and `fx_spawn_group`, which these call: through
// enemy_kind_addresses.h, which includes this header.

// ---- Bobbing target: defeat outcomes and fall ----
#define GAME_ENTRY_kDefeatDropRoll GAME_AT(8012434C)
inline constexpr u32 kDefeatDropRoll = GAME_ENTRY(kDefeatDropRoll);
#define GAME_ENTRY_kDefeatSpawnKind14 GAME_AT(80124440)
inline constexpr u32 kDefeatSpawnKind14 = GAME_ENTRY(kDefeatSpawnKind14);
#define GAME_ENTRY_kDefeatSpawnKind14Y GAME_AT(80124484)
inline constexpr u32 kDefeatSpawnKind14Y = GAME_ENTRY(kDefeatSpawnKind14Y);
#define GAME_ENTRY_kDefeatSpawnKind14Restore GAME_AT(8012448C)
inline constexpr u32 kDefeatSpawnKind14Restore = GAME_ENTRY(kDefeatSpawnKind14Restore);
#define GAME_ENTRY_kDefeatSpawnKind14Return GAME_AT(80124498)
inline constexpr u32 kDefeatSpawnKind14Return = GAME_ENTRY(kDefeatSpawnKind14Return);
#define GAME_ENTRY_kDefeatDrop5Debris GAME_AT(801244A0)
inline constexpr u32 kDefeatDrop5Debris = GAME_ENTRY(kDefeatDrop5Debris);
#define GAME_ENTRY_kBobbingTargetFall GAME_AT(80124508)
inline constexpr u32 kBobbingTargetFall = GAME_ENTRY(kBobbingTargetFall);
#define GAME_ENTRY_kDebrisBurst GAME_AT(80124570)
inline constexpr u32 kDebrisBurst = GAME_ENTRY(kDebrisBurst);
#define GAME_ENTRY_kDebrisBurstLoop GAME_AT(80124594)
inline constexpr u32 kDebrisBurstLoop = GAME_ENTRY(kDebrisBurstLoop);
inline constexpr u32 kDebrisSubKinds = 0x801509F8;       // 16 bytes
// The fall's fuse and release request: kObjFuse and kObjReleaseRequest (object_addresses.h).
inline constexpr u8 kDropKindRare = 3, kDropKindFallback = 1, kDropBelow = 24;
inline constexpr u8 kFourthKind14 = 14, kFourthDropParam = 5;
inline constexpr u8 kDebrisFxKind = 3, kDebrisPerSize = 32;
inline constexpr u32 kSfxDefeatMain = 38, kSfxDefeatDrop = 39;

// ---- Hovering aimer ----
#define GAME_ENTRY_kHoverAimerUpdate GAME_AT(8012466C)
inline constexpr u32 kHoverAimerUpdate = GAME_ENTRY(kHoverAimerUpdate);
#define GAME_ENTRY_kHoverAimerStart GAME_AT(80124730)
inline constexpr u32 kHoverAimerStart = GAME_ENTRY(kHoverAimerStart);
#define GAME_ENTRY_kHoverAimerActive GAME_AT(80124854)
inline constexpr u32 kHoverAimerActive = GAME_ENTRY(kHoverAimerActive);
#define GAME_ENTRY_kHoverFloatStepEntry GAME_AT(8012489C)
inline constexpr u32 kHoverFloatStepEntry = GAME_ENTRY(kHoverFloatStepEntry);
#define GAME_ENTRY_kHoverFloatStep GAME_AT(801248A0)
inline constexpr u32 kHoverFloatStep = GAME_ENTRY(kHoverFloatStep);
#define GAME_ENTRY_kHoverFloatHomeY GAME_AT(8012497C)
inline constexpr u32 kHoverFloatHomeY = GAME_ENTRY(kHoverFloatHomeY);
#define GAME_ENTRY_kHoverFloatMove GAME_AT(80124980)
inline constexpr u32 kHoverFloatMove = GAME_ENTRY(kHoverFloatMove);
#define GAME_ENTRY_kHoverAimCheck GAME_AT(80124A14)
inline constexpr u32 kHoverAimCheck = GAME_ENTRY(kHoverAimCheck);
#define GAME_ENTRY_kHoverAimTurn GAME_AT(80124AA4)
inline constexpr u32 kHoverAimTurn = GAME_ENTRY(kHoverAimTurn);
#define GAME_ENTRY_kHoverLaunch GAME_AT(80124B64)
inline constexpr u32 kHoverLaunch = GAME_ENTRY(kHoverLaunch);
#define GAME_ENTRY_kHoverLaunchFlash GAME_AT(80124CA0)
inline constexpr u32 kHoverLaunchFlash = GAME_ENTRY(kHoverLaunchFlash);
#define GAME_ENTRY_kHoverLaunchExit GAME_AT(80124D40)
inline constexpr u32 kHoverLaunchExit = GAME_ENTRY(kHoverLaunchExit);
#define GAME_ENTRY_kHoverAimRecover GAME_AT(80124D58)
inline constexpr u32 kHoverAimRecover = GAME_ENTRY(kHoverAimRecover);
#define GAME_ENTRY_kHoverAimerDestroyed GAME_AT(80124DC8)
inline constexpr u32 kHoverAimerDestroyed = GAME_ENTRY(kHoverAimerDestroyed);
inline constexpr u32 kHoverHitbox = 0x80150A28;
inline constexpr u32 kHoverLaunchOffsets = 0x80150A2C;  // {dx, dy} signed bytes, by +50
inline constexpr u32 kHoverFlashOffsets = 0x80150A38;   // {dx, dy} signed bytes, by +50
inline constexpr u32 kHoverStates = 0x80150A44;         // three words, by +1
inline constexpr u32 kHoverSubStates = 0x80150A50;      // four words, by +2
inline constexpr u32 kHoverEffect = kObjWork80;         // word: the attached effect
inline constexpr u32 kHoverFxParent = kObjProbeBox;     // word of the effect and the flash: the aimer
inline constexpr u32 kHoverCountdown = kObjWork84;      // byte: to the next look, or the pose
inline constexpr u32 kHoverTurnTimer = kObjWork85;      // byte
inline constexpr u32 kHoverHomeX = kObjWork86;          // signed half
inline constexpr u32 kHoverHomeY = kObjWork88;          // signed half
inline constexpr u32 kHoverAim = kObjWork90;            // byte: a direction, a multiple of 16
inline constexpr u32 kHoverTarget = kObjWork91;         // byte
inline constexpr u8 kHoverFxKind = 25, kHoverLayer = 5, kHoverLookEvery = 128, kHoverTurnFirst = 16,
                    kHoverTurnEvery = 5, kHoverPose = 5, kHoverAimRight = 64, kHoverAimLeft = 192;
inline constexpr u32 kHoverAy = 0x800, kHoverAx = 0x400, kHoverVyMost = 0x10000, kHoverVxMost = 0x8000;
inline constexpr i32 kHoverSwingX = 128, kHoverSwingY = 16;
inline constexpr u8 kHoverAnimAim = 0, kHoverAnimLaunch = 2;

// ---- Variant object (kind 33) ----
#define GAME_ENTRY_kVariantObjUpdate GAME_AT(80124E10)
inline constexpr u32 kVariantObjUpdate = GAME_ENTRY(kVariantObjUpdate);
#define GAME_ENTRY_kVariantObjStart GAME_AT(80124E88)
inline constexpr u32 kVariantObjStart = GAME_ENTRY(kVariantObjStart);
#define GAME_ENTRY_kVariantObjActiveEntry GAME_AT(801250A4)
inline constexpr u32 kVariantObjActiveEntry = GAME_ENTRY(kVariantObjActiveEntry);
#define GAME_ENTRY_kVariantObjActive GAME_AT(801250A8)
inline constexpr u32 kVariantObjActive = GAME_ENTRY(kVariantObjActive);
#define GAME_ENTRY_kVariantObjActiveClear GAME_AT(80125124)
inline constexpr u32 kVariantObjActiveClear = GAME_ENTRY(kVariantObjActiveClear);
#define GAME_ENTRY_kVariantObjActiveTail GAME_AT(80125128)
inline constexpr u32 kVariantObjActiveTail = GAME_ENTRY(kVariantObjActiveTail);
#define GAME_ENTRY_kVariantObjActiveExit GAME_AT(80125148)
inline constexpr u32 kVariantObjActiveExit = GAME_ENTRY(kVariantObjActiveExit);
#define GAME_ENTRY_kVariantObjWatch GAME_AT(8012515C)
inline constexpr u32 kVariantObjWatch = GAME_ENTRY(kVariantObjWatch);
#define GAME_ENTRY_kVariantObjWatchAttack GAME_AT(801251A0)
inline constexpr u32 kVariantObjWatchAttack = GAME_ENTRY(kVariantObjWatchAttack);
#define GAME_ENTRY_kVariantObjFaceCheck GAME_AT(801251AC)
inline constexpr u32 kVariantObjFaceCheck = GAME_ENTRY(kVariantObjFaceCheck);
#define GAME_ENTRY_kVariantObjTurn GAME_AT(801251EC)
inline constexpr u32 kVariantObjTurn = GAME_ENTRY(kVariantObjTurn);
#define GAME_ENTRY_kVariantObjAttack GAME_AT(80125294)
inline constexpr u32 kVariantObjAttack = GAME_ENTRY(kVariantObjAttack);
#define GAME_ENTRY_kVariantObjAim GAME_AT(801252D4)
inline constexpr u32 kVariantObjAim = GAME_ENTRY(kVariantObjAim);
#define GAME_ENTRY_kVariantObjFire GAME_AT(80125370)
inline constexpr u32 kVariantObjFire = GAME_ENTRY(kVariantObjFire);
#define GAME_ENTRY_kVariantObjChildStep GAME_AT(80125460)
inline constexpr u32 kVariantObjChildStep = GAME_ENTRY(kVariantObjChildStep);
#define GAME_ENTRY_kVariantObjShotFly GAME_AT(80125578)
inline constexpr u32 kVariantObjShotFly = GAME_ENTRY(kVariantObjShotFly);
#define GAME_ENTRY_kVariantObjShotTrail GAME_AT(801255DC)
inline constexpr u32 kVariantObjShotTrail = GAME_ENTRY(kVariantObjShotTrail);
#define GAME_ENTRY_kVariantObjShotHits GAME_AT(8012561C)
inline constexpr u32 kVariantObjShotHits = GAME_ENTRY(kVariantObjShotHits);
#define GAME_ENTRY_kVariantObjEmerge GAME_AT(8012567C)
inline constexpr u32 kVariantObjEmerge = GAME_ENTRY(kVariantObjEmerge);
#define GAME_ENTRY_kVariantObjEmergeRise GAME_AT(801256E8)
inline constexpr u32 kVariantObjEmergeRise = GAME_ENTRY(kVariantObjEmergeRise);
#define GAME_ENTRY_kVariantObjEmergeSweep GAME_AT(8012572C)
inline constexpr u32 kVariantObjEmergeSweep = GAME_ENTRY(kVariantObjEmergeSweep);
#define GAME_ENTRY_kVariantObjDestroyed GAME_AT(80125790)
inline constexpr u32 kVariantObjDestroyed = GAME_ENTRY(kVariantObjDestroyed);
#define GAME_ENTRY_kVariantObjAimIndex GAME_AT(80125828)
inline constexpr u32 kVariantObjAimIndex = GAME_ENTRY(kVariantObjAimIndex);
#define GAME_ENTRY_kVariantObjAimFrameStep GAME_AT(801258BC)
inline constexpr u32 kVariantObjAimFrameStep = GAME_ENTRY(kVariantObjAimFrameStep);
#define GAME_ENTRY_kVariantObjFireShot GAME_AT(80125918)
inline constexpr u32 kVariantObjFireShot = GAME_ENTRY(kVariantObjFireShot);
#define GAME_ENTRY_kVariantObjShotCheck GAME_AT(80125A0C)
inline constexpr u32 kVariantObjShotCheck = GAME_ENTRY(kVariantObjShotCheck);
inline constexpr u32 kVariantLaunchTable = 0x80150A60;   // {vx, vy, ay} signed halves, by +81
inline constexpr u32 kVariantLaunchBytes = 6;
inline constexpr u32 kVariantMuzzleTable = 0x80150A8C;   // `variant_obj_muzzle_table`: {dx, dy} bytes
inline constexpr u32 kVariantHitbox = 0x80150A9C;
inline constexpr u32 kVariantShotHitbox = 0x80150AA0;
inline constexpr u32 kVariantShotProbeBox = 0x80150AA4;
inline constexpr u32 kVariantStates = 0x80150AAC;        // `variant_obj_state_table`: five words
inline constexpr u32 kVariantSubStates = 0x80150AC0;     // `variant_obj_substate_table`: three words
inline constexpr u32 kVariantPalette = kBankPaletteTable + 70;
inline constexpr u32 kVariantShotLift = kObjImageLoaded;  // signed half: the shot's extra vy, 1/256
inline constexpr u32 kVariantParent = kObjImageBase;      // word: a child's parent record
inline constexpr u32 kVariantTimer = kObjWork80;          // byte
inline constexpr u32 kVariantAimFrame = kObjWork81;       // byte 0-6 (a shot: its launch entry)
inline constexpr u32 kVariantAimTarget = kObjWork82;      // byte 0-6
inline constexpr u32 kVariantShotsLeft = kObjWork83;      // byte
inline constexpr u32 kVariantVolley = kObjWork84;         // byte: shots a volley
inline constexpr u32 kVariantIsChild = kObjWork85;        // byte
inline constexpr u32 kVariantChildPhase = kObjWork86;     // byte: 0 rising, 1 staying, 2 sinking
inline constexpr u32 kVariantChildCount = kObjWork87;     // byte
inline constexpr u8 kVariantKind = 33;
inline constexpr u8 kVariantShot = 4, kVariantEmerging = 0x80, kVariantChild = 3;
inline constexpr u8 kVariantWatchFrames = 96, kVariantEmergeFrames = 20, kVariantShotTrail = 24;
inline constexpr u8 kVariantFirstShot = 30, kVariantNextShot = 15, kVariantStepEvery = 4;
inline constexpr u8 kVariantChildRise = 56, kVariantChildStay = 192;
inline constexpr u8 kVariantAimFrames = 7, kVariantAimNearest = 6;
inline constexpr u8 kVariantActiveClass = 2, kVariantEmergeClass = 4, kVariantShotLife = 2, kVariantShotDamage = 3;
inline constexpr u8 kVariantCompanionKind = 3;
inline constexpr u16 kVariantParentKindParam = 0x0426;  // the parent's kind 0x26 with spawn byte 4
inline constexpr u8 kVariantAnimIdle = 0, kVariantAnimAim = 1, kVariantAnimTurn = 2, kVariantAnimFire = 3,
                    kVariantAnimEmerge = 9, kVariantAnimWreck = 12, kVariantAnimShot = 13;
inline constexpr u32 kVariantShotFallMost = 0xFFFA0000;  // -6 pixels a frame
inline constexpr u32 kVariantSfxFire = 12;
inline constexpr u8 kVariantWreckGroup = 16, kVariantWreckLayer = 7, kVariantShotFlashLayer = 4;
inline constexpr u32 kVariantWatchLeft = 20, kVariantWatchWidth = 348;

// ---- Metered object: its state and set-up dispatch ----
#define GAME_ENTRY_kMeteredUpdate GAME_AT(80125A64)
inline constexpr u32 kMeteredUpdate = GAME_ENTRY(kMeteredUpdate);
#define GAME_ENTRY_kMeteredBegin GAME_AT(80125AA0)
inline constexpr u32 kMeteredBegin = GAME_ENTRY(kMeteredBegin);
inline constexpr u32 kMeteredStateTable = 0x80150AE8;  // `metered_state_table`: eight words
inline constexpr u32 kMeteredSetupTable = 0x80150B08;  // `metered_setup_table`: three words
// The state routines and set-up steps the tables hold: metered_object_addresses.h.

} // namespace game
