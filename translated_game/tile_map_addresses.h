// Guest addresses of the tile-map drawing: the three layers' block maps and draw-mode areas,
// the shared block store and tile descriptors, the texture-page table, the primitive pools,
// the scratchpad context of the tile and plane routines, the plane records and maps, and the
// routines. The single place for these: the routines, their rows, their tests and the scene
// builder of the harness read them here. The layer records are in camera_addresses.h.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/machine/psx_types.h"

namespace game {

// ---- Per layer k (0-2): its block map, its draw-mode area, its fade-flag bit 1 << k ----
inline constexpr u32 kBlockMap0 = 0x8016EF34;  // 32 x 32 block numbers; layer k at + 0x400 k
inline constexpr u32 kBlockMapStride = 0x400;
inline constexpr u32 kBlockMapBytes = 32 * 32;
inline constexpr u32 kDrawModeArea0 = 0x8015C988;  // 384 bytes; layer k at + 0x180 k
inline constexpr u32 kDrawModeAreaStride = 0x180;
inline constexpr u32 kDrawModeBuffer = 192;  // buffer b's sets at + 192 b
inline constexpr u32 kDrawModeSetB = 0x60;   // set B after set A
inline constexpr u32 kDrawModePacketBytes = 12;

// ---- The block store: block n is 16 x 16 `tile_entry` halfwords at + 512 n ----
inline constexpr u32 kTileBlocks = 0x80171C3C;
inline constexpr u32 kTileBlockBytes = 512;
inline constexpr u32 kTileEmpty = 0;
inline constexpr u32 kTileDescriptorMask = 0x0FFF;
inline constexpr u32 kTileSetB = 0x1000;
inline constexpr u32 kTileSemiTransparent = 0x2000;

// ---- `tile_descriptor`: 4 bytes (texture cell, page slot, CLUT offset, collision) ----
inline constexpr u32 kTileDescriptors = 0x8015EA88;

// ---- Texture pages and palettes ----
inline constexpr u32 kTilePageTable = 0x80136DAC;  // bytes, by the stage's variant
inline constexpr u32 kTilePageVariant = 0x801B2999;
inline constexpr u32 kTilePageFirst = 0x18;        // slot i: page t + 0x18 + i
inline constexpr u32 kPlanePage = 0x16;            // the planes' rebuilt heads: VRAM (384, 256)
inline constexpr u32 kClutUnfaded = 0x7900;        // VRAM row 484, x 0
inline constexpr u32 kClutFaded = 0x7B00;          // VRAM row 492, x 0
inline constexpr u32 kSpriteGrey = 0x80;           // colour of every tile sprite

// ---- Primitive pools: buffer b's 16 KiB at + 0x4000 b ----
inline constexpr u32 kPrimPool = 0x801C73FC;
inline constexpr u32 kPrimPoolBytes = 0x4000;
inline constexpr u32 kTileSpriteBytes = 16;

// ---- `tile_draw_context` in the scratchpad ----
inline constexpr u32 kScratch = 0x1F800000;
inline constexpr u32 kTileScrollX = 0x00;   // u16
inline constexpr u32 kTileScrollY = 0x02;   // u16
inline constexpr u32 kTileColumn = 0x04;    // u16, read signed
inline constexpr u32 kTileRow = 0x06;       // u16
inline constexpr u32 kTileScreenX = 0x08;   // s16
inline constexpr u32 kTileScreenY = 0x0A;   // s16
inline constexpr u32 kTileMap = 0x0C;       // u32: the block map being drawn
inline constexpr u32 kTilePoolNext = 0x10;  // u32: next free pool address
inline constexpr u32 kTileTailsA = 0x14;    // 8 x u32
inline constexpr u32 kTileTailsB = 0x34;    // 8 x u32
inline constexpr u32 kTileClutBase = 0x74;  // u16

// The ordering-table entries of the set-A and set-B chains by depth selector 0-2.
inline constexpr u32 kTileDepthEntries[3][2] = {{0, 0}, {2, 4}, {5, 7}};

// ---- Plane maps: 8-byte records and 32 x 32 two-byte cells, three of each ----
inline constexpr u32 kPlaneRecord0 = 0x8017055C;  // plane k at + 8 k
inline constexpr u32 kPlaneRecordBytes = 8;
inline constexpr u32 kPlaneEnable = 0;      // byte
inline constexpr u32 kPlaneDepth = 1;       // byte: 0 entry 0, 1 entry 2, 2 entry 5
inline constexpr u32 kPlaneScrollX = 2;     // u16
inline constexpr u32 kPlaneScrollY = 4;     // u16
inline constexpr u32 kPlaneTexPage = 6;     // byte
inline constexpr u32 kPlaneMaps[3] = {0x8016D408, 0x8016DC0C, 0x8016E40C};
inline constexpr u32 kPlaneDepthEntries[3] = {0, 2, 5};

// ---- Routines ----
#define GAME_ENTRY_kTileLayersDraw GAME_AT(800F96C0)
inline constexpr u32 kTileLayersDraw = GAME_ENTRY(kTileLayersDraw);
#define GAME_ENTRY_kTileLayerColumns GAME_AT(800F98D8)
inline constexpr u32 kTileLayerColumns = GAME_ENTRY(kTileLayerColumns);  // a0 record, a1 set A, a2 set B
#define GAME_ENTRY_kTileColumnRun GAME_AT(800F99F8)
inline constexpr u32 kTileColumnRun = GAME_ENTRY(kTileColumnRun);  // a0 scratchpad, a1 tiles
#define GAME_ENTRY_kTileDrawModesInit GAME_AT(800F9BC8)
inline constexpr u32 kTileDrawModesInit = GAME_ENTRY(kTileDrawModesInit);
#define GAME_ENTRY_kTileChainsLink GAME_AT(800F9DD0)
inline constexpr u32 kTileChainsLink = GAME_ENTRY(kTileChainsLink);  // a0 scratchpad, a1 selector, a2/a3 sets
#define GAME_ENTRY_kRendererNop GAME_AT(800F9EE4)
inline constexpr u32 kRendererNop = GAME_ENTRY(kRendererNop);
#define GAME_ENTRY_kPlaneMapsDraw GAME_AT(800F9EEC)
inline constexpr u32 kPlaneMapsDraw = GAME_ENTRY(kPlaneMapsDraw);
#define GAME_ENTRY_kPlaneMapDraw GAME_AT(800FA050)
inline constexpr u32 kPlaneMapDraw = GAME_ENTRY(kPlaneMapDraw);  // a0 record, a1 head, a2 scratchpad, a3 map

} // namespace game
