// The first stage of the synthetic game disc: its files as the stage's CD requests deliver them
// (the data read before every first part, the stage's own data file, the stage's code module)
// and the tables of the game image that the stage start, the area set-up, the spawn scans, the
// player and the stage's objects read. The disc builder puts the files on the disc (under the
// file numbers given here, whose file-table entries it writes) and lays the tables into the
// image it makes the executable of.
//
// Every value here is a plain one of this test suite's own (the map, the colours, the pixels,
// the positions, the kind and request numbers): none comes from the game's disc.
//
// The stage (stage 0, the first one a new game plays), 16-pixel tiles, the floor's top at y 160:
//   x   64  the player's start (area 0)
//   x  240  an enemy (the bobbing target, main pool)
//   x  320  a pickup (a small life refill, main pool)
//   x  480  the restart-point marker: passed moving right it makes area 1 the restart point
//   x  576  a pit of lethal tiles, two tiles wide
//   x  520  area 1's start, short of the pit
//   x  900  the part's exit (the once-only pickup, whose taking ends the part and sends play
//           on into the second part)
// The second part, its own data file (the same map, another spawn table), starts at area 0
// again:
//   x  400  the stage's end point (a setting object latching the exit value that finishes
//           the stage), spawned as the camera comes near it
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/translated_game/game_disc_numbers.h"
#include "tests/translated_game/game_image.h"

namespace gametest {

inline constexpr u8 kContentStage = 0;
inline constexpr u32 kContentModule = kContentStage + 1u;
// The files' numbers: the index of their entries in the game's file table, as the disc's
// numbering gives them.
inline constexpr u32 kCommonDataFile = disc_file::kCommon;                         // read before every first part
inline constexpr u32 kStageDataFile = disc_file::kStageBase + kContentStage;       // the stage's parts
inline constexpr u32 kStageSecondDataFile = disc_file::kStageSecondBase + kContentStage;  // the second part's
inline constexpr u32 kStageModuleFile = disc_file::kModuleBase + kContentModule;  // code module stage + 1
inline constexpr u8 kStageMusic = disc_file::kTitleMusicPiece;  // the stage plays the title's tune

// Where things stand.
inline constexpr i32 kContentFloorTop = 160;
inline constexpr i32 kContentStartX = 64, kContentStartY = 140;
inline constexpr i32 kContentEnemyX = 240, kContentEnemyY = 136;
inline constexpr i32 kContentPickupX = 320, kContentPickupY = 150;
inline constexpr i32 kContentMarkerX = 480, kContentMarkerY = 120;
inline constexpr i32 kContentPitLeft = 576, kContentPitRight = 607;
inline constexpr i32 kContentRestartX = 520, kContentRestartY = 140;
inline constexpr i32 kContentExitX = 900, kContentExitY = 150;
inline constexpr u8 kContentRestartArea = 1;
inline constexpr i32 kContentStageEndX = 400, kContentStageEndY = 120;
inline constexpr u8 kContentStageEndExit = 1;  // any exit value without the go-on bit

// The kinds the spawn table names.
inline constexpr u8 kContentEnemyKind = 10;   // main pool: the stage module's table
inline constexpr u8 kContentPickupKind = 20;  // main pool
inline constexpr u8 kContentExitKind = 22;    // main pool
inline constexpr u8 kContentMarkerKind = 68;  // effect pool: the image's table
inline constexpr u8 kContentStageEndKind = 85;  // effect pool: the image's table
inline constexpr u8 kContentPickupVariant = 0;

// The tile layer's texture: VRAM (512, 256), 4-bit pixels; the stage palette's tile colours
// from entry 1024.
inline constexpr u32 kContentTileVramX = 512, kContentTileVramY = 256;
inline constexpr u32 kTileColours = 1024;
// The sprite sheet: VRAM (384, 0), bank b's cells in its row b % 4 (slot 0x0600 + 0x10 b).
// Banks 0-3 (the player, the enemy, the pickup and the opening sign's pieces, the exit) draw
// with 16-colour rows 33-36 of the stage palette's sprite half.
inline constexpr u32 kContentSpriteVramX = 384, kContentSpriteVramY = 0;
inline constexpr u16 kSpriteSheetSlot = 0x0600;
inline constexpr u32 kPlayerColourRow = 33, kEnemyColourRow = 34;

// The stage module, built for 0x801D8000 (guest/stage_module.c): its bytes and the address
// of its per-frame routine.
struct StageModule {
    std::string bytes;
    u32 frame_entry = 0;
};
// Read from the guest build's folder (stage_module.bin and its symbol list).
StageModule stage_module(const std::filesystem::path& guest_dir);

struct StageFile {
    u32 number;        // the file-table entry
    std::string name;  // its name on the disc
    std::string bytes;
};
std::vector<StageFile> stage_files(const StageModule& module);
// The chunk of the stage's data-file table whose part is copied to `destination`.
u32 stage_chunk_of(u32 destination);

// ---- The streamed files' form ----
// A header sector (part count, tag, then each part's kind word and byte size), then each
// part's bytes in whole sectors (at least one). A part's kind: bits 8-15 the handler (0 a
// copy to the chunk table's entry, 1 an image to the chunk parameters' VRAM position),
// bits 0-7 the chunk.
struct StreamPart {
    u32 kind;
    std::string data;
};
std::string streamed_file(u32 tag, const std::vector<StreamPart>& parts);

// The tables the stage needs in the game image. Some of them (the chunk tables, the module
// tables) other loads read too: this lays them whole, with the stage's entries.
void add_stage_image_data(GameImage& image, const StageModule& module);

// What the stage's data file delivers, for tests to compare RAM with.
std::string stage_block_map();     // layer 0's block map (1024 bytes)
std::string stage_tile_blocks();   // the block store as loaded
std::string stage_palette();       // 2048 colours
std::string stage_spawn_table();   // the spawn entries up to and with the end mark
std::string stage_second_spawn_table();  // the second part's
std::string stage_tile_pixels();   // the tile layer's texture, 2048-byte strips of 64 x 16

} // namespace gametest
