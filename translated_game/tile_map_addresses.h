// Guest addresses of the stage's collision tile map and of the routines that read it: the
// block map, the block store and the tile descriptors, the two lookups, the object-versus-map
// collision with its four probes and scratchpad work area, the three tile routine tables and
// the open, solid, climbing and slope tile routines they hold. The single place for these:
// the routines, their rows, their tests and the later areas that look tiles up read them from
// here. Beside them, the drawing of the three tile layers and the plane maps: the layers' block
// maps and draw-mode areas, the texture-page table, the primitive pools, the drawing's
// scratchpad context, the plane records and maps, and their routines (the layer records are in
// camera_addresses.h).
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- The map: 32 x 32 blocks of 16 x 16 tiles of 16 x 16 pixels ----
inline constexpr u32 kBlockMap = 0x8016EF34;      // `block_map`: one block number a byte
inline constexpr u32 kBlockMapRow = 32;           // bytes a block row
inline constexpr u32 kBlockStore = 0x80171C3C;    // `block_store`: 512 bytes a block
inline constexpr u32 kBlockBytes = 512;
inline constexpr u32 kTileDescTable = 0x8015EA88; // `tile_desc_table`: 4096 entries of 4 bytes
inline constexpr u32 kTileDescBytes = 4;
inline constexpr u32 kTileDescAttr = 3;           // byte: the attribute in bits 0-5
inline constexpr u32 kTileIndexMask = 0xFFF;      // the descriptor bits of a `tile_word`
inline constexpr u32 kTileAttrMask = 0x3F;
inline constexpr u32 kTilePixels = 16;
inline constexpr u32 kBlockPixels = 256;

// ---- The tile routine tables: 64 routine words each, indexed by the attribute ----
inline constexpr u32 kSideTileRoutines = 0x80138488;  // `side_tile_routines`
inline constexpr u32 kUpTileRoutines = 0x80138588;    // `up_tile_routines`
inline constexpr u32 kDownTileRoutines = 0x80138688;  // `down_tile_routines`
inline constexpr u32 kTileAttrs = 64;
inline constexpr u32 kTileAttrClimb = 60;             // the attribute tile_down_climb is written for

// ---- `map_probe_work`, in the scratchpad ----
inline constexpr u32 kMapProbeWork = 0x1F800000;
inline constexpr u32 kProbeCentreX = 0;   // half: horizontal phase
inline constexpr u32 kProbeCentreY = 2;   // half: vertical phase
inline constexpr u32 kProbeCorrection = 4;
inline constexpr u32 kProbeExtension = 6;
inline constexpr u32 kProbeFirst = 8;     // half: first probe y (side) or x (vertical)
inline constexpr u32 kProbeSecond = 10;   // half: the box centre on the other axis
inline constexpr u32 kProbeThird = 12;
inline constexpr u32 kProbeDownY = 14;
inline constexpr u32 kProbeAttr = 16;     // byte
inline constexpr u32 kProbeCentreFlag = 17;  // byte

// ---- `probe_box`: five signed bytes ----
inline constexpr u32 kBoxHalfWidth = 0;
inline constexpr u32 kBoxHalfHeight = 1;
inline constexpr u32 kBoxOffsetX = 2;
inline constexpr u32 kBoxOffsetY = 3;
inline constexpr u32 kBoxInset = 4;

// Contact bits of the map contact byte (+51).
inline constexpr u8 kContactPushedLeft = 0x10;
inline constexpr u8 kContactPushedRight = 0x20;
inline constexpr u8 kContactCeiling = 0x40;
inline constexpr u8 kContactFloor = 0x80;

// ---- The lookups ----
#define GAME_ENTRY_kMapTileAttr GAME_AT(80107204)
inline constexpr u32 kMapTileAttr = GAME_ENTRY(kMapTileAttr);
#define GAME_ENTRY_kMapTileAt GAME_AT(8010724C)
inline constexpr u32 kMapTileAt = GAME_ENTRY(kMapTileAt);

// ---- Object versus the map ----
#define GAME_ENTRY_kObjMapCollide GAME_AT(80106214)
inline constexpr u32 kObjMapCollide = GAME_ENTRY(kObjMapCollide);
#define GAME_ENTRY_kMapProbeRight GAME_AT(801064FC)
inline constexpr u32 kMapProbeRight = GAME_ENTRY(kMapProbeRight);
#define GAME_ENTRY_kMapProbeLeft GAME_AT(8010661C)
inline constexpr u32 kMapProbeLeft = GAME_ENTRY(kMapProbeLeft);
#define GAME_ENTRY_kMapProbeUp GAME_AT(80106740)
inline constexpr u32 kMapProbeUp = GAME_ENTRY(kMapProbeUp);
#define GAME_ENTRY_kMapProbeDown GAME_AT(8010687C)
inline constexpr u32 kMapProbeDown = GAME_ENTRY(kMapProbeDown);

// ---- Tile routines ----
#define GAME_ENTRY_kTileOpenSide GAME_AT(801069F0)
inline constexpr u32 kTileOpenSide = GAME_ENTRY(kTileOpenSide);
#define GAME_ENTRY_kTileSolidSide GAME_AT(801069F8)
inline constexpr u32 kTileSolidSide = GAME_ENTRY(kTileSolidSide);
#define GAME_ENTRY_kTileOpenUp GAME_AT(80106A40)
inline constexpr u32 kTileOpenUp = GAME_ENTRY(kTileOpenUp);
#define GAME_ENTRY_kTileSolidUp GAME_AT(80106A48)
inline constexpr u32 kTileSolidUp = GAME_ENTRY(kTileSolidUp);
#define GAME_ENTRY_kTileOpenDown GAME_AT(80106A64)
inline constexpr u32 kTileOpenDown = GAME_ENTRY(kTileOpenDown);
#define GAME_ENTRY_kTileSolidDown GAME_AT(80106A6C)
inline constexpr u32 kTileSolidDown = GAME_ENTRY(kTileSolidDown);
#define GAME_ENTRY_kTileDownClimb GAME_AT(80106A8C)
inline constexpr u32 kTileDownClimb = GAME_ENTRY(kTileDownClimb);

// ---- Slope tile routines (down table) ----
#define GAME_ENTRY_kSlope16To8 GAME_AT(80106BBC)
inline constexpr u32 kSlope16To8 = GAME_ENTRY(kSlope16To8);
#define GAME_ENTRY_kSlope8To0 GAME_AT(80106C44)
inline constexpr u32 kSlope8To0 = GAME_ENTRY(kSlope8To0);
#define GAME_ENTRY_kSlope8To16 GAME_AT(80106CCC)
inline constexpr u32 kSlope8To16 = GAME_ENTRY(kSlope8To16);
#define GAME_ENTRY_kSlope0To8 GAME_AT(80106D48)
inline constexpr u32 kSlope0To8 = GAME_ENTRY(kSlope0To8);
#define GAME_ENTRY_kSlope16To12 GAME_AT(80106DC4)
inline constexpr u32 kSlope16To12 = GAME_ENTRY(kSlope16To12);
#define GAME_ENTRY_kSlope12To8 GAME_AT(80106E4C)
inline constexpr u32 kSlope12To8 = GAME_ENTRY(kSlope12To8);
#define GAME_ENTRY_kSlope8To4 GAME_AT(80106ED4)
inline constexpr u32 kSlope8To4 = GAME_ENTRY(kSlope8To4);
#define GAME_ENTRY_kSlope4To0 GAME_AT(80106F5C)
inline constexpr u32 kSlope4To0 = GAME_ENTRY(kSlope4To0);
#define GAME_ENTRY_kSlope12To16 GAME_AT(80106FE4)
inline constexpr u32 kSlope12To16 = GAME_ENTRY(kSlope12To16);
#define GAME_ENTRY_kSlope8To12 GAME_AT(8010706C)
inline constexpr u32 kSlope8To12 = GAME_ENTRY(kSlope8To12);
#define GAME_ENTRY_kSlope4To8 GAME_AT(801070F4)
inline constexpr u32 kSlope4To8 = GAME_ENTRY(kSlope4To8);
#define GAME_ENTRY_kSlope0To4 GAME_AT(8010717C)
inline constexpr u32 kSlope0To4 = GAME_ENTRY(kSlope0To4);

// ---- Per layer k (0-2): its block map, its draw-mode area, its fade-flag bit 1 << k ----
inline constexpr u32 kBlockMapStride = 0x400;  // layer k's block map at kBlockMap + 0x400 k
inline constexpr u32 kBlockMapBytes = 32 * 32;
inline constexpr u32 kDrawModeArea0 = 0x8015C988;  // 384 bytes; layer k at + 0x180 k
inline constexpr u32 kDrawModeAreaStride = 0x180;
inline constexpr u32 kDrawModeBuffer = 192;  // buffer b's sets at + 192 b
inline constexpr u32 kDrawModeSetB = 0x60;   // set B after set A
inline constexpr u32 kDrawModePacketBytes = 12;

// ---- The drawing's bits of a `tile_word` (the descriptor in kTileIndexMask) ----
inline constexpr u32 kTileEmpty = 0;
inline constexpr u32 kTileSetB = 0x1000;
inline constexpr u32 kTileSemiTransparent = 0x2000;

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

// ---- `tile_draw_context`: the same scratchpad as the probe work, used by the drawing ----
inline constexpr u32 kTileDrawContext = kMapProbeWork;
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
