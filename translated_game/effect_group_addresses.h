// Guest addresses of the effect groups and of two effect kinds beside them: `fx_spawn_group`
// (kFxSpawnGroup, enemy_kind_addresses.h) throwing a group's pieces out of an object, the
// pieces' per-frame routine (effect kind 2), its start with the two random-speed helpers, the
// pieces' motion modes and their ground test; the fluttering particle (kind 3) and the stream
// effect (kind 4). Most routines are several host functions, one per entry the game's dispatch
// names; each name below is the guest word its host function starts at. The game data they
// read (the group headers and entry lists, the mode and state tables) comes with the game.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/enemy_kind_addresses.h"  // `fx_spawn_group`
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"  // the per-bank palette and VRAM slot tables

namespace game {

// ---- The effect group table (game data) ----
// `fx_group_header`, 8 bytes by group number: entry count, animation rule, facing rule, bank,
// then the word of the first 16-byte `fx_group_entry`.
inline constexpr u32 kFxGroupHeaders = 0x80151AF0;
inline constexpr u32 kFxGroupHeaderBytes = 8;
inline constexpr u32 kFxGroupCount = 0, kFxGroupAnimRule = 1, kFxGroupFacingRule = 2, kFxGroupBank = 3;
inline constexpr u32 kFxGroupEntries = 4;
inline constexpr u32 kFxGroupEntryBytes = 16;
inline constexpr u32 kFxEntryBase = 0, kFxEntryRange = 1, kFxEntryLayer = 2, kFxEntryFlags = 3;
inline constexpr u32 kFxEntryAnim = 4, kFxEntryPick = 5, kFxEntryDx = 6, kFxEntryDy = 7;
inline constexpr u32 kFxEntryVx = 8, kFxEntryVy = 12;
inline constexpr u8 kFxEntryDirected = 0x80, kFxEntryAlwaysDrawn = 0x40, kFxEntryModeMask = 0x3F;
// The group whose pieces take their bank's palette plus 2.
inline constexpr u8 kFxGroupBrightPalette = 64;
inline constexpr u8 kFxBrightPaletteStep = 2;

// ---- A piece (effect kind 2; its bytes in object_addresses.h) ----
inline constexpr u8 kFxKindGroupPiece = 2;
inline constexpr u32 kGroupPieceGravity = 0x4000;
inline constexpr u8 kGroupPieceModeAnim = 0, kGroupPieceModeAnimBounce = 1, kGroupPieceModeFlip = 2, kGroupPieceModeBounce = 3;
inline constexpr u32 kGroupPieceGround = 16;  // tile attributes from here on are ground
// `fx_piece_mode_table`: a routine word a motion mode (game data).
inline constexpr u32 kFxPieceModeTable = 0x80151CF8;

// ---- fx_spawn_group's fragments, after its entry ----
#define GAME_ENTRY_kFxSpawnGroupEntry GAME_AT(8012AE60)
inline constexpr u32 kFxSpawnGroupEntry = GAME_ENTRY(kFxSpawnGroupEntry);
#define GAME_ENTRY_kFxSpawnGroupTrap GAME_AT(8012AE8C)
inline constexpr u32 kFxSpawnGroupTrap = GAME_ENTRY(kFxSpawnGroupTrap);
#define GAME_ENTRY_kFxSpawnGroupCount GAME_AT(8012AE90)
inline constexpr u32 kFxSpawnGroupCount = GAME_ENTRY(kFxSpawnGroupCount);
#define GAME_ENTRY_kFxSpawnGroupAlloc GAME_AT(8012AEB4)
inline constexpr u32 kFxSpawnGroupAlloc = GAME_ENTRY(kFxSpawnGroupAlloc);
#define GAME_ENTRY_kFxSpawnGroupPiece GAME_AT(8012AEBC)
inline constexpr u32 kFxSpawnGroupPiece = GAME_ENTRY(kFxSpawnGroupPiece);
#define GAME_ENTRY_kFxSpawnGroupRight GAME_AT(8012AF38)
inline constexpr u32 kFxSpawnGroupRight = GAME_ENTRY(kFxSpawnGroupRight);
#define GAME_ENTRY_kFxSpawnGroupLeft GAME_AT(8012AF40)
inline constexpr u32 kFxSpawnGroupLeft = GAME_ENTRY(kFxSpawnGroupLeft);
#define GAME_ENTRY_kFxSpawnGroupPlace GAME_AT(8012AF54)
inline constexpr u32 kFxSpawnGroupPlace = GAME_ENTRY(kFxSpawnGroupPlace);
#define GAME_ENTRY_kFxSpawnGroupNextPiece GAME_AT(8012AF70)
inline constexpr u32 kFxSpawnGroupNextPiece = GAME_ENTRY(kFxSpawnGroupNextPiece);
#define GAME_ENTRY_kFxSpawnGroupPieceLoop GAME_AT(8012AF78)
inline constexpr u32 kFxSpawnGroupPieceLoop = GAME_ENTRY(kFxSpawnGroupPieceLoop);
#define GAME_ENTRY_kFxSpawnGroupNextEntry GAME_AT(8012AF80)
inline constexpr u32 kFxSpawnGroupNextEntry = GAME_ENTRY(kFxSpawnGroupNextEntry);
#define GAME_ENTRY_kFxSpawnGroupRestore GAME_AT(8012AF98)
inline constexpr u32 kFxSpawnGroupRestore = GAME_ENTRY(kFxSpawnGroupRestore);
#define GAME_ENTRY_kFxSpawnGroupReturn GAME_AT(8012AFB8)
inline constexpr u32 kFxSpawnGroupReturn = GAME_ENTRY(kFxSpawnGroupReturn);

// ---- The piece: its frame, its start and the random speeds ----
#define GAME_ENTRY_kFxGroupPiece GAME_AT(8012A888)
inline constexpr u32 kFxGroupPiece = GAME_ENTRY(kFxGroupPiece);  // `fx_group_piece`
#define GAME_ENTRY_kFxGroupPieceStart GAME_AT(8012A920)
inline constexpr u32 kFxGroupPieceStart = GAME_ENTRY(kFxGroupPieceStart);  // `fx_group_piece_start`
#define GAME_ENTRY_kFxPieceStartOverflowSlot GAME_AT(8012AB34)
inline constexpr u32 kFxPieceStartOverflowSlot = GAME_ENTRY(kFxPieceStartOverflowSlot);
#define GAME_ENTRY_kFxPieceStartOverflowTrap GAME_AT(8012AB38)
inline constexpr u32 kFxPieceStartOverflowTrap = GAME_ENTRY(kFxPieceStartOverflowTrap);
#define GAME_ENTRY_kFxPieceStartPick GAME_AT(8012AB3C)
inline constexpr u32 kFxPieceStartPick = GAME_ENTRY(kFxPieceStartPick);
#define GAME_ENTRY_kFxPieceStartAnim GAME_AT(8012AB48)
inline constexpr u32 kFxPieceStartAnim = GAME_ENTRY(kFxPieceStartAnim);
#define GAME_ENTRY_kFxPieceStartAnimAt GAME_AT(8012AB74)
inline constexpr u32 kFxPieceStartAnimAt = GAME_ENTRY(kFxPieceStartAnimAt);
#define GAME_ENTRY_kFxPieceStartAnimPlain GAME_AT(8012AB88)
inline constexpr u32 kFxPieceStartAnimPlain = GAME_ENTRY(kFxPieceStartAnimPlain);
#define GAME_ENTRY_kFxPieceStartDone GAME_AT(8012AB98)
inline constexpr u32 kFxPieceStartDone = GAME_ENTRY(kFxPieceStartDone);
#define GAME_ENTRY_kFxPieceStartReturn GAME_AT(8012ABB0)
inline constexpr u32 kFxPieceStartReturn = GAME_ENTRY(kFxPieceStartReturn);
#define GAME_ENTRY_kRngSpeedWide GAME_AT(8012ADB8)
inline constexpr u32 kRngSpeedWide = GAME_ENTRY(kRngSpeedWide);  // `rng_speed_wide`
#define GAME_ENTRY_kRngSpeedNarrow GAME_AT(8012ADE0)
inline constexpr u32 kRngSpeedNarrow = GAME_ENTRY(kRngSpeedNarrow);  // `rng_speed_narrow`

// ---- The piece's motion ----
#define GAME_ENTRY_kFxPieceRunSlot GAME_AT(8012ABB4)
inline constexpr u32 kFxPieceRunSlot = GAME_ENTRY(kFxPieceRunSlot);  // the start's return delay slot
#define GAME_ENTRY_kFxGroupPieceRun GAME_AT(8012ABB8)
inline constexpr u32 kFxGroupPieceRun = GAME_ENTRY(kFxGroupPieceRun);  // `fx_group_piece_run`
#define GAME_ENTRY_kFxGroupPieceRunExit GAME_AT(8012ABF4)
inline constexpr u32 kFxGroupPieceRunExit = GAME_ENTRY(kFxGroupPieceRunExit);
#define GAME_ENTRY_kFxPieceModeAnim GAME_AT(8012AC08)
inline constexpr u32 kFxPieceModeAnim = GAME_ENTRY(kFxPieceModeAnim);  // `fx_piece_mode_anim`
#define GAME_ENTRY_kFxPieceModeAnimStep GAME_AT(8012AC34)
inline constexpr u32 kFxPieceModeAnimStep = GAME_ENTRY(kFxPieceModeAnimStep);
#define GAME_ENTRY_kFxPieceModeAnimExit GAME_AT(8012AC3C)
inline constexpr u32 kFxPieceModeAnimExit = GAME_ENTRY(kFxPieceModeAnimExit);
#define GAME_ENTRY_kFxPieceModeAnimBounce GAME_AT(8012AC4C)
inline constexpr u32 kFxPieceModeAnimBounce = GAME_ENTRY(kFxPieceModeAnimBounce);  // `fx_piece_mode_anim_bounce`
#define GAME_ENTRY_kFxPieceModeAnimBounceBody GAME_AT(8012AC74)
inline constexpr u32 kFxPieceModeAnimBounceBody = GAME_ENTRY(kFxPieceModeAnimBounceBody);
#define GAME_ENTRY_kFxPieceModeFlip GAME_AT(8012ACC0)
inline constexpr u32 kFxPieceModeFlip = GAME_ENTRY(kFxPieceModeFlip);  // `fx_piece_mode_flip`
#define GAME_ENTRY_kFxPieceModeFlipBody GAME_AT(8012ACC4)
inline constexpr u32 kFxPieceModeFlipBody = GAME_ENTRY(kFxPieceModeFlipBody);
#define GAME_ENTRY_kFxPieceModeBounce GAME_AT(8012AD18)
inline constexpr u32 kFxPieceModeBounce = GAME_ENTRY(kFxPieceModeBounce);  // `fx_piece_mode_bounce`
#define GAME_ENTRY_kFxPieceModeBounceSlot GAME_AT(8012AD44)
inline constexpr u32 kFxPieceModeBounceSlot = GAME_ENTRY(kFxPieceModeBounceSlot);
#define GAME_ENTRY_kFxPieceModeBounceHit GAME_AT(8012AD48)
inline constexpr u32 kFxPieceModeBounceHit = GAME_ENTRY(kFxPieceModeBounceHit);
#define GAME_ENTRY_kFxPieceModeBounceStore GAME_AT(8012AD54)
inline constexpr u32 kFxPieceModeBounceStore = GAME_ENTRY(kFxPieceModeBounceStore);
#define GAME_ENTRY_kFxPieceModeBounceExit GAME_AT(8012AD5C)
inline constexpr u32 kFxPieceModeBounceExit = GAME_ENTRY(kFxPieceModeBounceExit);
#define GAME_ENTRY_kObjLandTestDown GAME_AT(8012AD70)
inline constexpr u32 kObjLandTestDown = GAME_ENTRY(kObjLandTestDown);  // `obj_land_test_down`
#define GAME_ENTRY_kObjLandTestDownTile GAME_AT(8012AD7C)
inline constexpr u32 kObjLandTestDownTile = GAME_ENTRY(kObjLandTestDownTile);
#define GAME_ENTRY_kObjLandTestDownAnswer GAME_AT(8012AD9C)
inline constexpr u32 kObjLandTestDownAnswer = GAME_ENTRY(kObjLandTestDownAnswer);
#define GAME_ENTRY_kObjLandTestDownExit GAME_AT(8012ADA4)
inline constexpr u32 kObjLandTestDownExit = GAME_ENTRY(kObjLandTestDownExit);

// ---- The fluttering particle (effect kind 3) ----
inline constexpr u8 kFxKindFlutter = 3;
inline constexpr u32 kFlutterStates = 0x80151D08;  // `flutter_state_table`: init, sway, rise
inline constexpr u8 kFlutterBank = 5;
inline constexpr u32 kFlutterPalette = kBankPaletteTable + kFlutterBank;       // 0x80159F69
inline constexpr u32 kFlutterSlot = kBankVramSlotTable + 2 * kFlutterBank;     // 0x80170352
inline constexpr u8 kFlutterRiseParam = 2;
inline constexpr u8 kFlutterSway = 1, kFlutterRise = 2;
inline constexpr u8 kFlutterDropFrames = 24;
inline constexpr i32 kFlutterSinkMost = -0x20000, kFlutterSwayMost = 0x18000;
#define GAME_ENTRY_kFlutterUpdate GAME_AT(8012AFCC)
inline constexpr u32 kFlutterUpdate = GAME_ENTRY(kFlutterUpdate);  // `flutter_particle_update`
#define GAME_ENTRY_kFlutterUpdateCall GAME_AT(8012AFF8)
inline constexpr u32 kFlutterUpdateCall = GAME_ENTRY(kFlutterUpdateCall);
#define GAME_ENTRY_kFlutterInit GAME_AT(8012B034)
inline constexpr u32 kFlutterInit = GAME_ENTRY(kFlutterInit);  // `flutter_particle_init`
#define GAME_ENTRY_kFlutterInitVariant GAME_AT(8012B038)
inline constexpr u32 kFlutterInitVariant = GAME_ENTRY(kFlutterInitVariant);
#define GAME_ENTRY_kFlutterInitMotion GAME_AT(8012B078)
inline constexpr u32 kFlutterInitMotion = GAME_ENTRY(kFlutterInitMotion);
#define GAME_ENTRY_kFlutterSwayStep GAME_AT(8012B1EC)
inline constexpr u32 kFlutterSwayStep = GAME_ENTRY(kFlutterSwayStep);  // `flutter_particle_sway`
#define GAME_ENTRY_kFlutterRiseStep GAME_AT(8012B274)
inline constexpr u32 kFlutterRiseStep = GAME_ENTRY(kFlutterRiseStep);  // `flutter_particle_rise`

// ---- The stream effect (effect kind 4) ----
inline constexpr u8 kFxKindStream = 4;
inline constexpr u32 kStreamStates = 0x80151D14;  // `stream_state_table`: init, drift
inline constexpr u8 kStreamBank = 4;
inline constexpr u32 kStreamPalette = kBankPaletteTable + kStreamBank;    // 0x80159F68
inline constexpr u32 kStreamSlot = kBankVramSlotTable + 2 * kStreamBank;  // 0x80170350
inline constexpr u8 kStreamFast = 0x80, kStreamSeeding = 0x40, kStreamAnimMask = 0x3F;
inline constexpr u8 kStreamSeedFrames = 120;
inline constexpr u8 kStreamSeedRecords = 3, kStreamBurstRecords = 8;
inline constexpr u8 kSfxStreamFast = 95, kSfxStreamSeeding = 88;
inline constexpr u32 kStreamEnterX = 330;  // past the screen's right edge
inline constexpr u32 kStreamEnterAbove = 60;
#define GAME_ENTRY_kStreamUpdate GAME_AT(8012B33C)
inline constexpr u32 kStreamUpdate = GAME_ENTRY(kStreamUpdate);  // `stream_fx_update`
#define GAME_ENTRY_kStreamUpdateSlot GAME_AT(8012B384)
inline constexpr u32 kStreamUpdateSlot = GAME_ENTRY(kStreamUpdateSlot);
#define GAME_ENTRY_kStreamUpdateFree GAME_AT(8012B388)
inline constexpr u32 kStreamUpdateFree = GAME_ENTRY(kStreamUpdateFree);
#define GAME_ENTRY_kStreamUpdateExit GAME_AT(8012B390)
inline constexpr u32 kStreamUpdateExit = GAME_ENTRY(kStreamUpdateExit);
#define GAME_ENTRY_kStreamInit GAME_AT(8012B3A4)
inline constexpr u32 kStreamInit = GAME_ENTRY(kStreamInit);  // `stream_fx_init`
#define GAME_ENTRY_kStreamDrift GAME_AT(8012B59C)
inline constexpr u32 kStreamDrift = GAME_ENTRY(kStreamDrift);  // `stream_fx_drift`
#define GAME_ENTRY_kStreamBurst GAME_AT(8012B650)
inline constexpr u32 kStreamBurst = GAME_ENTRY(kStreamBurst);
#define GAME_ENTRY_kStreamBurstPlace GAME_AT(8012B698)
inline constexpr u32 kStreamBurstPlace = GAME_ENTRY(kStreamBurstPlace);
#define GAME_ENTRY_kStreamBurstNext GAME_AT(8012B6B8)
inline constexpr u32 kStreamBurstNext = GAME_ENTRY(kStreamBurstNext);
#define GAME_ENTRY_kStreamDriftExit GAME_AT(8012B6C8)
inline constexpr u32 kStreamDriftExit = GAME_ENTRY(kStreamDriftExit);

} // namespace game
