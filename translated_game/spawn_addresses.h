// Guest addresses of the spawn routines and the small object services beside them (the kind
// set-up, facing the player, the pool sweeps and the proximity test, the phase-driven object,
// the scaled sine and the byte-wise word access), with the game data and globals they read.
// The record layout and the pools stay in object_addresses.h.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/game_sound_addresses.h"  // `bgm_request`, which the phase object calls

namespace game {

// ---- Game data and globals ----
inline constexpr u32 kObjKindTable = 0x801393B4;       // `obj_kind_table`: 4 bytes a kind
inline constexpr u32 kObjKindEntryBytes = 4;
inline constexpr u32 kKindBank = 0, kKindLife = 1, kKindDamage = 2, kKindDamageClass = 3;
inline constexpr u32 kBankPaletteTable = 0x80159F64;   // `bank_palette_table`: a byte a bank
inline constexpr u32 kBankVramSlotTable = 0x80170348;  // `bank_vram_slot_table`: a half a bank
inline constexpr u32 kSpawnWeightTable = 0x801387A4;   // `spawn_weight_table`: rows of 6 bytes
inline constexpr u32 kSpawnWeights = 6;
inline constexpr u32 kPlayerX = 0x8015E248;            // `player_record` +12

// ---- Spawn kinds the routines write ----
inline constexpr u8 kKindChild = 10;
inline constexpr u8 kKindChildExact = 1;
inline constexpr u8 kKindPoint = 6;
inline constexpr u8 kKindPair = 7;
inline constexpr u8 kPointLayer = 5;

// ---- The spawn family and its neighbours ----
#define GAME_ENTRY_kFxSpawnAt GAME_AT(80108E84)
inline constexpr u32 kFxSpawnAt = GAME_ENTRY(kFxSpawnAt);
#define GAME_ENTRY_kFxSpawnOffset GAME_AT(80108ED8)
inline constexpr u32 kFxSpawnOffset = GAME_ENTRY(kFxSpawnOffset);
#define GAME_ENTRY_kP4SpawnAt GAME_AT(80108F6C)
inline constexpr u32 kP4SpawnAt = GAME_ENTRY(kP4SpawnAt);
#define GAME_ENTRY_kSpawnWeightedRandom GAME_AT(80108FD8)
inline constexpr u32 kSpawnWeightedRandom = GAME_ENTRY(kSpawnWeightedRandom);
#define GAME_ENTRY_kNopRoutine GAME_AT(80109078)
inline constexpr u32 kNopRoutine = GAME_ENTRY(kNopRoutine);
#define GAME_ENTRY_kObjInitKind GAME_AT(80109080)
inline constexpr u32 kObjInitKind = GAME_ENTRY(kObjInitKind);
#define GAME_ENTRY_kObjFacePlayer GAME_AT(8010910C)
inline constexpr u32 kObjFacePlayer = GAME_ENTRY(kObjFacePlayer);
#define GAME_ENTRY_kObjSpawn GAME_AT(8010913C)
inline constexpr u32 kObjSpawn = GAME_ENTRY(kObjSpawn);
#define GAME_ENTRY_kFxSpawnXy GAME_AT(801091A4)
inline constexpr u32 kFxSpawnXy = GAME_ENTRY(kFxSpawnXy);
#define GAME_ENTRY_kObjSpawnChild GAME_AT(80109218)
inline constexpr u32 kObjSpawnChild = GAME_ENTRY(kObjSpawnChild);
#define GAME_ENTRY_kObjSpawnChildExact GAME_AT(801092A0)
inline constexpr u32 kObjSpawnChildExact = GAME_ENTRY(kObjSpawnChildExact);
#define GAME_ENTRY_kFxSpawnPair GAME_AT(80109318)
inline constexpr u32 kFxSpawnPair = GAME_ENTRY(kFxSpawnPair);

// ---- Scaled sine and byte-wise word access ----
#define GAME_ENTRY_kWordStoreLe GAME_AT(801093D4)
inline constexpr u32 kWordStoreLe = GAME_ENTRY(kWordStoreLe);
#define GAME_ENTRY_kWordLoadLe GAME_AT(801093FC)
inline constexpr u32 kWordLoadLe = GAME_ENTRY(kWordLoadLe);
#define GAME_ENTRY_kSinScaled GAME_AT(801098E8)
inline constexpr u32 kSinScaled = GAME_ENTRY(kSinScaled);

// ---- Pool sweeps and proximity ----
#define GAME_ENTRY_kObjNear GAME_AT(80109430)
inline constexpr u32 kObjNear = GAME_ENTRY(kObjNear);
#define GAME_ENTRY_kPoolFreeKind GAME_AT(801096B4)
inline constexpr u32 kPoolFreeKind = GAME_ENTRY(kPoolFreeKind);
#define GAME_ENTRY_kP2HitSweepRepel GAME_AT(8010976C)
inline constexpr u32 kP2HitSweepRepel = GAME_ENTRY(kP2HitSweepRepel);
#define GAME_ENTRY_kP2HitSweep GAME_AT(80109804)
inline constexpr u32 kP2HitSweep = GAME_ENTRY(kP2HitSweep);
// `pool_desc_table` (kPoolDescTable): four first-record words, then four size bytes and four
// count bytes.
inline constexpr u32 kPoolDescSizes = 0x801387D8;
inline constexpr u32 kPoolDescCounts = 0x801387DC;
inline constexpr u8 kKindRepelling = 5; // a second-pool kind that is always repelled
// The hit tests the sweeps call, and their result codes, are in hit_solid_addresses.h.

// ---- The phase-driven object ----
#define GAME_ENTRY_kObjPhaseDispatch GAME_AT(8010995C)
inline constexpr u32 kObjPhaseDispatch = GAME_ENTRY(kObjPhaseDispatch);
#define GAME_ENTRY_kObjPhase0 GAME_AT(80109998)
inline constexpr u32 kObjPhase0 = GAME_ENTRY(kObjPhase0);
#define GAME_ENTRY_kObjPhase1 GAME_AT(80109AC8)
inline constexpr u32 kObjPhase1 = GAME_ENTRY(kObjPhase1);
#define GAME_ENTRY_kObjPhase2 GAME_AT(80109BC8)
inline constexpr u32 kObjPhase2 = GAME_ENTRY(kObjPhase2);
#define GAME_ENTRY_kObjPhase2End GAME_AT(80109C68)
inline constexpr u32 kObjPhase2End = GAME_ENTRY(kObjPhase2End);
#define GAME_ENTRY_kObjPhase2Ret GAME_AT(80109CA4)
inline constexpr u32 kObjPhase2Ret = GAME_ENTRY(kObjPhase2Ret);
inline constexpr u32 kObjCountdown = 80;               // byte: frames left in the phase
inline constexpr u32 kPhaseRoutines = 0x801387E0;      // `phase_routines`: three routine words
inline constexpr u32 kFlagKindTable = 0x801387EC;      // `flag_kind_table`: eight kind bytes
inline constexpr u32 kStageIndex = 0x801C336E;         // `stage_index`
inline constexpr u32 kKindFlagBits = 0x801C3378;       // `kind_flag_bits`
inline constexpr u32 kBgmLoadPending = 0x801CF53C;     // `bgm_load_pending`
inline constexpr u32 kPhaseSceneBytes = 0x801B2992;    // three bytes of `scene_vars_b` cleared
inline constexpr u32 kPhaseEndFlag = 0x801B2994;       // set to 1 at the end
inline constexpr u32 kPhaseEndClear = 0x801B29A5;      // cleared at the end
inline constexpr u32 kPhaseSound = 321;
inline constexpr u32 kPhaseMusic = 25;
inline constexpr u8 kKindPhaseMark = 47;               // the fourth-pool record of phase 0
inline constexpr u8 kKindPhaseRing = 50;               // the effect records of the rings
inline constexpr u32 kRingRecords = 16;
inline constexpr u8 kRingGap = 30, kMusicWait = 180, kEndWait = 240;
#define GAME_ENTRY_kPlayerRelease GAME_AT(80111918)
inline constexpr u32 kPlayerRelease = GAME_ENTRY(kPlayerRelease);
#define GAME_ENTRY_kPlayerToState4 GAME_AT(80111E10)
inline constexpr u32 kPlayerToState4 = GAME_ENTRY(kPlayerToState4);

} // namespace game
