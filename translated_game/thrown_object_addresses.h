// Guest addresses of the thrown objects of the second pool: the gravity shot (kind 2: its
// states, its life on the ground with the player's commands and its fuse, the chain it lays
// when struck, its flight), the bound hitbox (kind 3) and the surface crawler (kind 4: heads
// and their trail records), with the game data and globals they read. The record layout and
// the pools stay in object_addresses.h.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/second_pool_addresses.h"  // `attach_to_player_frame`
#include "translated_game/selection_menu_addresses.h"  // the tile-box test (`obj_wall_ahead`)
#include "translated_game/spawn_addresses.h"

namespace game {

// ---- Shared with the player's routines ----
// `gravity_shot_ptr`: the live gravity shot, 0 when none (the player's routines name it
// `target_object`).
inline constexpr u32 kGravityShotPtr = kTargetObject;
// `shot_live_count` [1] and [4]: live gravity shots and live crawler heads.
inline constexpr u32 kGravityShotCount = kVariantLiveCount1;
inline constexpr u32 kCrawlerCount = kVariantLiveCounts + 4;
// The player's held-button word, whose up bit turns the launch.
inline constexpr u32 kPlayerHeldWord = kPlayerRecord + kPlayerPadHeld;

// ---- Per-bank values the set-ups copy: bank 9's palette byte and VRAM slot code ----
inline constexpr u8 kThrownBank = 9;
inline constexpr u32 kBank9Palette = kBankPaletteTable + kThrownBank;
inline constexpr u32 kBank9VramSlot = kBankVramSlotTable + 2 * kThrownBank;

// ---- Gravity shot (kind 2) ----
inline constexpr u32 kGravityShotStates = 0x80138E98;     // 5 words by +1
inline constexpr u32 kGravityShotSubStates = 0x80138EAC;  // 2 words by +3
inline constexpr u32 kGravityShotHitbox = 0x80138E88;
inline constexpr u32 kGravityShotBox = 0x80138E8C;
inline constexpr u32 kShotLaunchDirections = 0x80138E94;  // 4 direction bytes
inline constexpr u32 kShotCommandTable = 0x800F7620;      // 7 words by +84
inline constexpr u32 kShotCommands = 7;

#define GAME_ENTRY_kGravityShotFrame GAME_AT(80115E70)
inline constexpr u32 kGravityShotFrame = GAME_ENTRY(kGravityShotFrame);
#define GAME_ENTRY_kGravityShotSetUp GAME_AT(80115F04)
inline constexpr u32 kGravityShotSetUp = GAME_ENTRY(kGravityShotSetUp);
#define GAME_ENTRY_kGravityShotRun GAME_AT(80116058)
inline constexpr u32 kGravityShotRun = GAME_ENTRY(kGravityShotRun);
#define GAME_ENTRY_kGravityShotEndTwo GAME_AT(801160C8)
inline constexpr u32 kGravityShotEndTwo = GAME_ENTRY(kGravityShotEndTwo);
#define GAME_ENTRY_kGravityShotEndOne GAME_AT(80116130)
inline constexpr u32 kGravityShotEndOne = GAME_ENTRY(kGravityShotEndOne);
#define GAME_ENTRY_kGravityShotKill GAME_AT(8011617C)
inline constexpr u32 kGravityShotKill = GAME_ENTRY(kGravityShotKill);
#define GAME_ENTRY_kGravityShotGround GAME_AT(8011620C)
inline constexpr u32 kGravityShotGround = GAME_ENTRY(kGravityShotGround);
#define GAME_ENTRY_kGravityShotFlight GAME_AT(8011625C)
inline constexpr u32 kGravityShotFlight = GAME_ENTRY(kGravityShotFlight);
#define GAME_ENTRY_kGravityShotLanding GAME_AT(80116418)
inline constexpr u32 kGravityShotLanding = GAME_ENTRY(kGravityShotLanding);
#define GAME_ENTRY_kGravityShotFriction GAME_AT(801164E8)
inline constexpr u32 kGravityShotFriction = GAME_ENTRY(kGravityShotFriction);
// The command step: one body entered at its start and at each target of its command table.
#define GAME_ENTRY_kShotCommandStep GAME_AT(80116574)
inline constexpr u32 kShotCommandStep = GAME_ENTRY(kShotCommandStep);
#define GAME_ENTRY_kShotCommandFuse GAME_AT(801165B0)
inline constexpr u32 kShotCommandFuse = GAME_ENTRY(kShotCommandFuse);
#define GAME_ENTRY_kShotCommandStop GAME_AT(801165E8)
inline constexpr u32 kShotCommandStop = GAME_ENTRY(kShotCommandStop);
#define GAME_ENTRY_kShotCommandPushRight GAME_AT(801165F8)
inline constexpr u32 kShotCommandPushRight = GAME_ENTRY(kShotCommandPushRight);
#define GAME_ENTRY_kShotCommandPushLeft GAME_AT(80116604)
inline constexpr u32 kShotCommandPushLeft = GAME_ENTRY(kShotCommandPushLeft);
#define GAME_ENTRY_kShotCommandStruck GAME_AT(8011663C)
inline constexpr u32 kShotCommandStruck = GAME_ENTRY(kShotCommandStruck);
#define GAME_ENTRY_kShotCommandDetonate GAME_AT(801166D8)
inline constexpr u32 kShotCommandDetonate = GAME_ENTRY(kShotCommandDetonate);
inline constexpr u32 kShotCommandTail = 0x8011670C;
#define GAME_ENTRY_kGravityShotRoll GAME_AT(80116724)
inline constexpr u32 kGravityShotRoll = GAME_ENTRY(kGravityShotRoll);
#define GAME_ENTRY_kShotChain GAME_AT(80116884)
inline constexpr u32 kShotChain = GAME_ENTRY(kShotChain);
inline constexpr u32 kShotChainLength = 17;

// ---- Bound hitbox (kind 3) ----
inline constexpr u32 kBoundHitboxOwnerKinds = 0x80138EC4;  // 4 bytes by +7
inline constexpr u32 kBoundHitboxes = 0x80138EB4;          // 4 hitboxes of 4 bytes by +7
inline constexpr u32 kBoundHitboxStates = 0x80138EC8;      // 5 words by +1
inline constexpr u32 kFxUpdateIndex = 0x801B291C;          // byte: the effect loop's record index

#define GAME_ENTRY_kBoundHitboxFrame GAME_AT(801169A0)
inline constexpr u32 kBoundHitboxFrame = GAME_ENTRY(kBoundHitboxFrame);
#define GAME_ENTRY_kBoundHitboxSetUp GAME_AT(80116A44)
inline constexpr u32 kBoundHitboxSetUp = GAME_ENTRY(kBoundHitboxSetUp);
#define GAME_ENTRY_kBoundHitboxRun GAME_AT(80116AA8)
inline constexpr u32 kBoundHitboxRun = GAME_ENTRY(kBoundHitboxRun);

// ---- Surface crawler (kind 4) ----
inline constexpr u32 kCrawlerStates = 0x80138EFC;     // 5 words by +1
inline constexpr u32 kCrawlerSubStates = 0x80138F10;  // 5 words by +3
inline constexpr u32 kCrawlerHeadBox = 0x80138EDC;    // the head's collision box while it falls
inline constexpr u32 kCrawlerGroundBox = 0x80138EE1;  // and once it has landed
inline constexpr u32 kCrawlerHeadHitbox = 0x80138EE8;
inline constexpr u32 kCrawlerFloorTrailHitboxes = 0x80138EEC;  // two, by a random bit
inline constexpr u32 kCrawlerWallTrailHitboxes = 0x80138EF4;   // two, by a random bit

#define GAME_ENTRY_kCrawlerFrame GAME_AT(80116BA4)
inline constexpr u32 kCrawlerFrame = GAME_ENTRY(kCrawlerFrame);
#define GAME_ENTRY_kCrawlerSetUp GAME_AT(80116BE0)
inline constexpr u32 kCrawlerSetUp = GAME_ENTRY(kCrawlerSetUp);
#define GAME_ENTRY_kCrawlerRun GAME_AT(80116D98)
inline constexpr u32 kCrawlerRun = GAME_ENTRY(kCrawlerRun);
#define GAME_ENTRY_kCrawlerEndTwo GAME_AT(80116DD4)
inline constexpr u32 kCrawlerEndTwo = GAME_ENTRY(kCrawlerEndTwo);
#define GAME_ENTRY_kCrawlerEndOne GAME_AT(80116E3C)
inline constexpr u32 kCrawlerEndOne = GAME_ENTRY(kCrawlerEndOne);
#define GAME_ENTRY_kCrawlerKill GAME_AT(80116E98)
inline constexpr u32 kCrawlerKill = GAME_ENTRY(kCrawlerKill);
#define GAME_ENTRY_kCrawlerFall GAME_AT(80116ED8)
inline constexpr u32 kCrawlerFall = GAME_ENTRY(kCrawlerFall);
#define GAME_ENTRY_kCrawlerTrail GAME_AT(80116F7C)
inline constexpr u32 kCrawlerTrail = GAME_ENTRY(kCrawlerTrail);
#define GAME_ENTRY_kCrawlerFloor GAME_AT(80116FD4)
inline constexpr u32 kCrawlerFloor = GAME_ENTRY(kCrawlerFloor);
#define GAME_ENTRY_kCrawlerClimb GAME_AT(80117168)
inline constexpr u32 kCrawlerClimb = GAME_ENTRY(kCrawlerClimb);
#define GAME_ENTRY_kCrawlerDescend GAME_AT(801172E8)
inline constexpr u32 kCrawlerDescend = GAME_ENTRY(kCrawlerDescend);
#define GAME_ENTRY_kCrawlerVisibility GAME_AT(80117458)
inline constexpr u32 kCrawlerVisibility = GAME_ENTRY(kCrawlerVisibility);
#define GAME_ENTRY_kCrawlerSnap GAME_AT(801174D4)
inline constexpr u32 kCrawlerSnap = GAME_ENTRY(kCrawlerSnap);

} // namespace game
