// Guest addresses of five small effect-pool families: the effects that play one animation
// (bank 6's by their parameter, and one whose bank, animation and palette come from three
// tables), the attached effects of kind 16 with their two spawners, the drifting particle,
// the sparks of kind 24 with their spawner (kFxKind24Spawn, homing_and_burst_addresses.h),
// and the tethered riser of bank 67. Each name below is the guest word its host function
// starts at; the game data and the record's own bytes they read are beside them.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/homing_and_burst_addresses.h"  // kFxKind24Spawn, bank 41's slot and palette
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"  // kSurfaceLineY: the stage's y-line
#include "translated_game/second_pool_addresses.h"  // bank 2's palette byte, a variant-0 spark's
#include "translated_game/spawn_addresses.h"

namespace game {

// ---- Simple animated effects: bank 6's (kind 7) and the table-driven one (kind 10) ----
inline constexpr u8 kBank6 = 6, kBank6Moving = 2;  // the parameter of the moving variant
inline constexpr u32 kBank6Slot = kBankVramSlotTable + 2 * kBank6;  // 0x80170354
inline constexpr u32 kBank6Palette = kBankPaletteTable + kBank6;
inline constexpr u32 kBank6RiseLimit = 0x40000;   // vy above it drops ay
inline constexpr i32 kBank6LineMargin = 10;       // pixels below the y-line that end it
inline constexpr u32 kTableAnimBanks = 0x80151D84;     // 8 bytes by parameter
inline constexpr u32 kTableAnimNumbers = 0x80151D8C;   // 8 bytes by parameter
inline constexpr u32 kTableAnimPalettes = 0x80151D94;  // 8 bytes by parameter: palette addends
inline constexpr u8 kTableAnimLayer = 2;

#define GAME_ENTRY_kFxBank6Anim GAME_AT(8012BA4C)
inline constexpr u32 kFxBank6Anim = GAME_ENTRY(kFxBank6Anim);  // `fx_bank6_anim`
#define GAME_ENTRY_kFxBank6EndTest GAME_AT(8012BB44)
inline constexpr u32 kFxBank6EndTest = GAME_ENTRY(kFxBank6EndTest);
#define GAME_ENTRY_kFxBank6Free GAME_AT(8012BB50)
inline constexpr u32 kFxBank6Free = GAME_ENTRY(kFxBank6Free);
#define GAME_ENTRY_kFxBank6Show GAME_AT(8012BB58)
inline constexpr u32 kFxBank6Show = GAME_ENTRY(kFxBank6Show);
#define GAME_ENTRY_kFxTableAnim GAME_AT(8012BE4C)
inline constexpr u32 kFxTableAnim = GAME_ENTRY(kFxTableAnim);  // `fx_table_anim`

// ---- Sparks of kind 24 ----
inline constexpr u8 kSparkKind = 24, kSparkFlying = 7, kSparkTrail = 6, kSparkLayer = 2, kSparkLife = 20;
inline constexpr u32 kSparkAnims = 0x80151DB8;     // a byte by variant
inline constexpr u32 kSparkPalettes = 0x80151DC0;  // a byte by variant: added to bank 41's
inline constexpr u32 kSparkFlips = 0x80151DC8;     // a byte by quadrant
inline constexpr u32 kSparkSpeed = 0x300, kSparkGravity = 0x60;

#define GAME_ENTRY_kFxSparkUpdate GAME_AT(8012CB0C)
inline constexpr u32 kFxSparkUpdate = GAME_ENTRY(kFxSparkUpdate);  // `fx_spark_update`

// ---- The drifting particle (kind 18) ----
inline constexpr u8 kBank43 = 43, kDriftAnim = 4;
inline constexpr u32 kBank43Slot = kBankVramSlotTable + 2 * kBank43;  // 0x8017039E
inline constexpr u32 kBank43Palette = kBankPaletteTable + kBank43;    // 0x80159F8F
inline constexpr u32 kDriftStartVy = 0xFFFF4000;   // 0.75 pixel a frame downwards
inline constexpr u32 kDriftFallAy = 0xE00, kDriftGlideAy = 0xFFFFF200;
inline constexpr u32 kDriftFallHold = 0xFFFE6000;  // vy at or below it is held ...
inline constexpr u32 kDriftFallHeld = 0xFFFE5200;  // ... here

#define GAME_ENTRY_kFxDriftUpdate GAME_AT(8012C998)
inline constexpr u32 kFxDriftUpdate = GAME_ENTRY(kFxDriftUpdate);  // `fx_drift_update`

// ---- The tethered riser (kind 25): bank 67, tied to a kind-32 parent ----
inline constexpr u8 kBank67 = 67, kTetherParentKind = 32, kTetherRising = 2, kTetherSound = 15;
inline constexpr u8 kTetherSoundCount = 7, kTetherTiedLayer = 4, kTetherPlayLayer = 3;
inline constexpr u32 kBank67Slot = kBankVramSlotTable + 2 * kBank67;  // 0x801703CE
inline constexpr u32 kTetherStates = 0x80151DD4;  // routine words by +1
inline constexpr u32 kTetherAnims = 0x80151DCC;   // a byte by +2
inline constexpr u32 kTetherRiseAy = 0xFFFFC000, kTetherRiseLimit = 0x40000;

#define GAME_ENTRY_kTetherUpdate GAME_AT(8012CD28)
inline constexpr u32 kTetherUpdate = GAME_ENTRY(kTetherUpdate);  // `tether_update`
#define GAME_ENTRY_kTetherFreeSlot GAME_AT(8012CDE4)
inline constexpr u32 kTetherFreeSlot = GAME_ENTRY(kTetherFreeSlot);
#define GAME_ENTRY_kTetherLeave GAME_AT(8012CDE8)
inline constexpr u32 kTetherLeave = GAME_ENTRY(kTetherLeave);
#define GAME_ENTRY_kTetherShow GAME_AT(8012CDF0)
inline constexpr u32 kTetherShow = GAME_ENTRY(kTetherShow);
#define GAME_ENTRY_kTetherExit GAME_AT(8012CDF8)
inline constexpr u32 kTetherExit = GAME_ENTRY(kTetherExit);
#define GAME_ENTRY_kTetherStart GAME_AT(8012CE10)
inline constexpr u32 kTetherStart = GAME_ENTRY(kTetherStart);  // `tether_start`
#define GAME_ENTRY_kTetherFollow GAME_AT(8012CEB8)
inline constexpr u32 kTetherFollow = GAME_ENTRY(kTetherFollow);  // `tether_follow`
#define GAME_ENTRY_kTetherRise GAME_AT(8012CF88)
inline constexpr u32 kTetherRise = GAME_ENTRY(kTetherRise);  // `tether_rise`

// ---- Attached effects of kind 16: bank 27, variant 0 attached, 1 placed ----
inline constexpr u8 kAttachedKind = 16, kBank27 = 27, kAttachedLayer = 3;
inline constexpr u8 kAttachedHidden = 1, kAttachedRemove = 2;  // the removal byte +2
inline constexpr u32 kBank27Slot = kBankVramSlotTable + 2 * kBank27;  // 0x8017037E
inline constexpr u32 kBank27Palette = kBankPaletteTable + kBank27;    // 0x80159F7F
inline constexpr u32 kAttachedStates = 0x80151DAC;  // start, follow, play out by +1
inline constexpr u32 kLayer0XMode = kLayerRecord0 + kLayerMode;  // 0x801D2915
inline constexpr u32 kLayer0ShiftX = kLayerRecord0 + kLayerVx;   // 0x801D293A: half, added to x
inline constexpr u32 kLayer0ShiftY = kLayerRecord0 + kLayerVy;   // 0x801D293C: half, added to y

#define GAME_ENTRY_kFxAttachedUpdate GAME_AT(8012C5C8)
inline constexpr u32 kFxAttachedUpdate = GAME_ENTRY(kFxAttachedUpdate);  // `fx_attached_update`
#define GAME_ENTRY_kFxAttachedStart GAME_AT(8012C6EC)
inline constexpr u32 kFxAttachedStart = GAME_ENTRY(kFxAttachedStart);  // `fx_attached_start`
#define GAME_ENTRY_kFxAttachedStartSlot GAME_AT(8012C730)
inline constexpr u32 kFxAttachedStartSlot = GAME_ENTRY(kFxAttachedStartSlot);
#define GAME_ENTRY_kFxAttachedStartExit GAME_AT(8012C734)
inline constexpr u32 kFxAttachedStartExit = GAME_ENTRY(kFxAttachedStartExit);
#define GAME_ENTRY_kFxAttachedFollow GAME_AT(8012C744)
inline constexpr u32 kFxAttachedFollow = GAME_ENTRY(kFxAttachedFollow);  // `fx_attached_follow`
#define GAME_ENTRY_kFxAttachedPlace GAME_AT(8012C79C)
inline constexpr u32 kFxAttachedPlace = GAME_ENTRY(kFxAttachedPlace);
#define GAME_ENTRY_kFxAttachedPlaceY GAME_AT(8012C7D0)
inline constexpr u32 kFxAttachedPlaceY = GAME_ENTRY(kFxAttachedPlaceY);
#define GAME_ENTRY_kFxAttachedYSlot GAME_AT(8012C7E8)
inline constexpr u32 kFxAttachedYSlot = GAME_ENTRY(kFxAttachedYSlot);
#define GAME_ENTRY_kFxAttachedRemove GAME_AT(8012C7EC)
inline constexpr u32 kFxAttachedRemove = GAME_ENTRY(kFxAttachedRemove);
#define GAME_ENTRY_kFxAttachedStep GAME_AT(8012C7F0)
inline constexpr u32 kFxAttachedStep = GAME_ENTRY(kFxAttachedStep);
#define GAME_ENTRY_kFxAttachedPlayOut GAME_AT(8012C808)
inline constexpr u32 kFxAttachedPlayOut = GAME_ENTRY(kFxAttachedPlayOut);  // `fx_attached_play_out`
#define GAME_ENTRY_kFxAttach GAME_AT(8012C854)
inline constexpr u32 kFxAttach = GAME_ENTRY(kFxAttach);  // `fx_attach`
#define GAME_ENTRY_kFxAttachBody GAME_AT(8012C884)
inline constexpr u32 kFxAttachBody = GAME_ENTRY(kFxAttachBody);
#define GAME_ENTRY_kFxAttachedSpawnAt GAME_AT(8012C8EC)
inline constexpr u32 kFxAttachedSpawnAt = GAME_ENTRY(kFxAttachedSpawnAt);  // `fx_attached_spawn_at`

} // namespace game
