// Guest addresses of a stage area's animations: the three tile-animation records with the
// entries and timing sequences they play into VRAM through the upload list, and the four
// palette-cycle slots with the copy steps they take into the source palette, with the word
// copy and block copy that load the source palette. The single place for these: the
// routines, their rows and their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/game_main_addresses.h"  // the upload list and the source palette
#include "translated_game/game_mode_addresses.h"  // the stage byte and the area's set-up numbers
#include "translated_game/object_addresses.h"     // the records' places, which the scene reset clears

namespace game {

// ---- Tile animation ----
#define GAME_ENTRY_kTileAnimSetup GAME_AT(801032B0)
inline constexpr u32 kTileAnimSetup = GAME_ENTRY(kTileAnimSetup);      // `tile_anim_setup`
#define GAME_ENTRY_kTileAnimStep GAME_AT(80103388)
inline constexpr u32 kTileAnimStep = GAME_ENTRY(kTileAnimStep);        // `tile_anim_step`
#define GAME_ENTRY_kTileAnimAdvance GAME_AT(8010340C)
inline constexpr u32 kTileAnimAdvance = GAME_ENTRY(kTileAnimAdvance);  // `tile_anim_advance`: a0 record
inline constexpr u32 kTileAnimSetupAfterAdvance = 0x80103350;
inline constexpr u32 kTileAnimStepAfterAdvance = 0x801033E8;

inline constexpr u32 kTileAnimRecords = kStageAreaRecords;  // three `tile_anim_record`s
inline constexpr u32 kTileAnimRecordCount = 3;
inline constexpr u32 kTileAnimRecordBytes = 8;
inline constexpr u32 kTileAnimActive = 0;      // byte
inline constexpr u32 kTileAnimFrameIndex = 1;  // byte
inline constexpr u32 kTileAnimCountdown = 2;   // byte
inline constexpr u32 kTileAnimEntryWord = 4;   // word: the `tile_anim_entry` played
// `tile_anim_entry`, 8 bytes of the stage data, three a set.
inline constexpr u32 kTileEntryDest = 0;       // half: VRAM destination code, 0 = unused
inline constexpr u32 kTileEntryTiles = 2;      // byte: tiles a frame
inline constexpr u32 kTileEntryFirst = 3;      // byte: frame 0's tile in the source buffer
inline constexpr u32 kTileEntryCursor = 4;     // word: the timing sequence's current byte
inline constexpr u32 kTileEntryBytes = 8;
inline constexpr u32 kTileAnimTables = 0x8013A57C;  // `tile_anim_tables`: by stage, then by set
inline constexpr u32 kTileAnimSource = 0x801C3384;  // the animation images, 128 bytes a tile
inline constexpr u32 kTileImageBytes = 128;         // 16 x 16 pixels of 4 bits
inline constexpr u32 kTileAnimVramX = 512, kTileAnimVramY = 256;

// ---- Palette cycling and the palette copies ----
#define GAME_ENTRY_kPaletteCycleStep GAME_AT(80103540)
inline constexpr u32 kPaletteCycleStep = GAME_ENTRY(kPaletteCycleStep);    // `palette_cycle_step`
#define GAME_ENTRY_kPaletteCycleStart GAME_AT(80103638)
inline constexpr u32 kPaletteCycleStart = GAME_ENTRY(kPaletteCycleStart);  // a0 slot, a1 sequence
#define GAME_ENTRY_kPaletteCycleBegin GAME_AT(801036C8)
inline constexpr u32 kPaletteCycleBegin = GAME_ENTRY(kPaletteCycleBegin);  // a0 slot, a1 step
#define GAME_ENTRY_kPaletteCycleStop GAME_AT(8010373C)
inline constexpr u32 kPaletteCycleStop = GAME_ENTRY(kPaletteCycleStop);    // a0 slot
#define GAME_ENTRY_kPaletteWordsCopy GAME_AT(80103758)
inline constexpr u32 kPaletteWordsCopy = GAME_ENTRY(kPaletteWordsCopy);    // a0 to, a1 from, a2 words
#define GAME_ENTRY_kPaletteBlockCopy GAME_AT(80103794)
inline constexpr u32 kPaletteBlockCopy = GAME_ENTRY(kPaletteBlockCopy);    // a0 to block, a1 from block, a2 blocks
inline constexpr u32 kPaletteCycleStepAfterCopy = 0x801035FC;
inline constexpr u32 kPaletteCycleStartAfterBegin = 0x801036B4;
inline constexpr u32 kPaletteCycleBeginAfterCopy = 0x8010372C;
inline constexpr u32 kPaletteBlockCopyAfterCopy = 0x801037D0;

inline constexpr u32 kPaletteCycleSlots = kStageSlotTable;  // four `palette_cycle_slot`s
inline constexpr u32 kPaletteCycleSlotCount = 4;
inline constexpr u32 kPaletteCycleSlotBytes = 8;
inline constexpr u32 kCycleActive = 0;     // byte
inline constexpr u32 kCycleSequence = 1;   // byte
inline constexpr u32 kCycleCountdown = 2;  // byte
inline constexpr u32 kCycleStepWord = 4;   // word: the step now shown
// A step: destination row, first block, rows, frames; 255 in its first byte a loop mark.
inline constexpr u32 kCycleStepBytes = 4;
inline constexpr u8 kCycleLoopMark = 255;
inline constexpr u32 kPaletteCycleTables = 0x8013DFE8;  // `palette_cycle_tables`: by stage, set, sequence
inline constexpr u32 kColourBank = 0x801AE840;          // 32-byte blocks of 16 colours
inline constexpr u32 kColourBlockBytes = 32;

} // namespace game
