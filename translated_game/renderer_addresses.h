// Guest addresses of the game's 2D renderer as its object, status-bar, message-window and HUD
// drawing use them: the routines, the scratchpad draw context of the objects, the sprite
// banks, the per-buffer packet areas, the HUD switches and values, and the tables of the game
// image they read. Shared by the routines, their rows and their tests; the object record, the
// frame records and the GPU library's routines come from their own areas' headers.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- Object drawing ----
#define GAME_ENTRY_kObjDrawAll GAME_AT(800F88FC)
inline constexpr u32 kObjDrawAll = GAME_ENTRY(kObjDrawAll);
#define GAME_ENTRY_kObjDrawLists01 GAME_AT(800F89E4)
inline constexpr u32 kObjDrawLists01 = GAME_ENTRY(kObjDrawLists01);
#define GAME_ENTRY_kObjDrawLists25 GAME_AT(800F8AF0)
inline constexpr u32 kObjDrawLists25 = GAME_ENTRY(kObjDrawLists25);
#define GAME_ENTRY_kObjDrawPlayer GAME_AT(800F8CE4)
inline constexpr u32 kObjDrawPlayer = GAME_ENTRY(kObjDrawPlayer);
#define GAME_ENTRY_kObjDrawList12 GAME_AT(800F8D3C)
inline constexpr u32 kObjDrawList12 = GAME_ENTRY(kObjDrawList12);
#define GAME_ENTRY_kObjDrawLists69 GAME_AT(800F8DD4)
inline constexpr u32 kObjDrawLists69 = GAME_ENTRY(kObjDrawLists69);
#define GAME_ENTRY_kObjDrawLists1011 GAME_AT(800F8FC8)
inline constexpr u32 kObjDrawLists1011 = GAME_ENTRY(kObjDrawLists1011);
#define GAME_ENTRY_kObjQuadBuild GAME_AT(800F90D4)
inline constexpr u32 kObjQuadBuild = GAME_ENTRY(kObjQuadBuild);  // a0 object, a1 table entry

// `obj_draw_context` in the scratchpad.
inline constexpr u32 kScratchpad = 0x1F800000;
inline constexpr u32 kDrawViewX = kScratchpad + 0x00;        // u16
inline constexpr u32 kDrawViewY = kScratchpad + 0x02;        // u16
inline constexpr u32 kDrawScreenX = kScratchpad + 0x04;      // u16
inline constexpr u32 kDrawScreenY = kScratchpad + 0x06;      // u16
inline constexpr u32 kDrawFrameEntry = kScratchpad + 0x08;   // u32
inline constexpr u32 kDrawPiece = kScratchpad + 0x0C;        // u32
inline constexpr u32 kDrawPieceCount = kScratchpad + 0x10;   // u16
inline constexpr u32 kDrawQuadCount = kScratchpad + 0x12;    // u16, 0-512
inline constexpr u32 kDrawX0 = kScratchpad + 0x14;           // s16, then x1, y0, y1
inline constexpr u32 kDrawX1 = kScratchpad + 0x16;
inline constexpr u32 kDrawY0 = kScratchpad + 0x18;
inline constexpr u32 kDrawY1 = kScratchpad + 0x1A;
inline constexpr u32 kDrawUl = kScratchpad + 0x1C;           // u8, then ur, vt, vb
inline constexpr u32 kDrawUr = kScratchpad + 0x1D;
inline constexpr u32 kDrawVt = kScratchpad + 0x1E;
inline constexpr u32 kDrawVb = kScratchpad + 0x1F;
inline constexpr u32 kDrawFirstPacket = kScratchpad + 0x20;  // u32
inline constexpr u32 kDrawLastPacket = kScratchpad + 0x24;   // u32, 0 = none yet
inline constexpr u32 kDrawTint = kScratchpad + 0x28;         // red, green, blue bytes

inline constexpr u32 kObjViewX = 0x8016EC0C;           // u16
inline constexpr u32 kObjViewY = 0x8016EC10;           // u16
inline constexpr u32 kObjQuadsLastFrame = 0x801C3380;  // u16

// Sprite banks: base = kSpriteBankData + the bank's word; frames of 4 bytes (piece count,
// piece-list offset), pieces of 4 (code, dx, dy).
inline constexpr u32 kSpriteBankOffsets = 0x8015CE08;
inline constexpr u32 kSpriteBankData = 0x80078000;
inline constexpr u16 kPieceTileMask = 0x3FF;

// `obj_quad_area`: 512 packets of 40 bytes a buffer.
inline constexpr u32 kObjQuadArea = 0x80162A90;
inline constexpr u32 kObjQuadAreaBytes = 0x5000;
inline constexpr u32 kObjQuadBytes = 40;
inline constexpr u32 kObjQuadMost = 512;
inline constexpr u16 kObjClut = 0x7800;            // rows 480-483
inline constexpr u16 kObjClutFaded = 0x7A00;  // rows 488-491
inline constexpr u8 kFadeObjects = 0x08;         // the bit of `fade_flags` for objects

// The 13 lists' arrays (their counts are the object area's `draw_list_counts`).
inline constexpr u32 kDrawListArrays[13] = {0x8015E2E4, 0x8015E384, 0x8015E404, 0x8015E504, 0x8015E604,
                                            0x8015E6C4, 0x8015E784, 0x8015E844, 0x8015E904, 0x8015E9C8,
                                            0x8016D304, 0x8016D384, 0x801B124C};

// The ordering-table entries the renderer links into.
inline constexpr u32 kEntryObjectsBack = 1;
inline constexpr u32 kEntryObjects = 3;
inline constexpr u32 kEntryObjectsFront = 6;
inline constexpr u32 kEntryOverlay = 8;

// ---- Frame finish ----
#define GAME_ENTRY_kFrameFinish GAME_AT(800FA588)
inline constexpr u32 kFrameFinish = GAME_ENTRY(kFrameFinish);
inline constexpr u32 kHudSpriteArea = 0x80152A60;  // 752 bytes a buffer
inline constexpr u32 kHudSpriteAreaBytes = 752;
inline constexpr u32 kHudSpriteBytes = 16;
inline constexpr u32 kHudCursor = 0x80153040;      // u32
inline constexpr u32 kFrameDrawMode = 0x80153044;  // 12 bytes a buffer
inline constexpr u32 kDrawModeBytes = 12;
inline constexpr u32 kHudPage = 0x15;              // VRAM x 320, y 256, 4-bit
inline constexpr u32 kHudLevelSwitch = 0x801B298C;   // byte
inline constexpr u32 kHudLifeSwitch = 0x801B298B;    // byte
inline constexpr u32 kHudTarget = 0x801B297C;        // u32: switch and record address
inline constexpr u32 kHudCounterSwitch = 0x801B298F; // byte

// ---- Status bars ----
#define GAME_ENTRY_kStatusBarsDraw GAME_AT(800FA2D0)
inline constexpr u32 kStatusBarsDraw = GAME_ENTRY(kStatusBarsDraw);
inline constexpr u32 kPlayerLife = 0x8015E283;       // `player_record` +0x47
inline constexpr u32 kStatusBarEntries = 0x801B1EAC; // 4 bytes an entry: shown, -, fraction, level
inline constexpr u32 kStatusBarEntryBytes = 4;
inline constexpr u32 kStatusBarHideA = 0x8017033C;   // byte
inline constexpr u32 kStatusBarHideB = 0x80170340;   // byte
inline constexpr u32 kStatusBarHighlight = 0x8017033E;  // s8: entry + 1, 0 none
inline constexpr u32 kLifeBarPacket = 0x8016D2A0;    // 40 bytes a buffer
inline constexpr u32 kLevelBarPackets = 0x8016EC14;  // 400 bytes a buffer, 40 an entry
inline constexpr u32 kQuadBytes = 40;
inline constexpr u32 kBarPage = 0x16;                // VRAM x 384, y 256, 4-bit
inline constexpr u32 kBarMost = 40;

// ---- HUD gauges and counters ----
#define GAME_ENTRY_kHudLifeGaugeDraw GAME_AT(800FA6AC)
inline constexpr u32 kHudLifeGaugeDraw = GAME_ENTRY(kHudLifeGaugeDraw);
#define GAME_ENTRY_kHudLevelGaugeDraw GAME_AT(800FA864)
inline constexpr u32 kHudLevelGaugeDraw = GAME_ENTRY(kHudLevelGaugeDraw);
#define GAME_ENTRY_kHudTargetGaugeDraw GAME_AT(800FAA58)
inline constexpr u32 kHudTargetGaugeDraw = GAME_ENTRY(kHudTargetGaugeDraw);
#define GAME_ENTRY_kHudCounterDraw GAME_AT(800FAC0C)
inline constexpr u32 kHudCounterDraw = GAME_ENTRY(kHudCounterDraw);
#define GAME_ENTRY_kHudSpriteListDraw GAME_AT(800FADD8)
inline constexpr u32 kHudSpriteListDraw = GAME_ENTRY(kHudSpriteListDraw);  // a0 list
#define GAME_ENTRY_kHudLevelBarDraw GAME_AT(800FAEC0)
inline constexpr u32 kHudLevelBarDraw = GAME_ENTRY(kHudLevelBarDraw);  // a0 height, a1 tens, a2 ones
inline constexpr u32 kGaugeLifePacket = 0x80152970;    // 40 bytes a buffer each
inline constexpr u32 kGaugeLevelPacket = 0x801529C0;
inline constexpr u32 kGaugeTargetPacket = 0x80152A10;
inline constexpr u32 kHudSelectedEntry = 0x8016DC08;   // byte
inline constexpr u32 kHudUnitTablePtr = 0x8015C974;    // u32: s16 table by entry
inline constexpr u32 kHudCounter = 0x801B2990;         // byte
inline constexpr u32 kHudIconColumn = 0x801C3370;      // byte
inline constexpr u32 kHudLifeList = 0x80136DB0;        // `sprite_entry` lists of the image
inline constexpr u32 kHudLevelList = 0x80136DF8;
inline constexpr u32 kHudTargetList = 0x80136E38;
inline constexpr u32 kHudCounterList = 0x80136E78;
inline constexpr u32 kHudLevelIconCluts = 0x80136EA8;  // u16 by entry
inline constexpr u32 kSpriteEntryBytes = 8;
inline constexpr u8 kSpriteListEnd = 0xFF;           // at +7

// ---- Message window ----
#define GAME_ENTRY_kMessageLayerDraw GAME_AT(800FB104)
inline constexpr u32 kMessageLayerDraw = GAME_ENTRY(kMessageLayerDraw);
#define GAME_ENTRY_kFrameShapeDraw GAME_AT(800FB1A8)
inline constexpr u32 kFrameShapeDraw = GAME_ENTRY(kFrameShapeDraw);  // a0 shape, a1 x, a2 y
#define GAME_ENTRY_kMessageTextDraw GAME_AT(800FB408)
inline constexpr u32 kMessageTextDraw = GAME_ENTRY(kMessageTextDraw);  // a0 window, a1 grid, a2 x, a3 top
#define GAME_ENTRY_kGlyphUvSet GAME_AT(800FB67C)
inline constexpr u32 kGlyphUvSet = GAME_ENTRY(kGlyphUvSet);  // a0 packet, a1 cell
#define GAME_ENTRY_kMessageScrollStep GAME_AT(800FB6C4)
inline constexpr u32 kMessageScrollStep = GAME_ENTRY(kMessageScrollStep);  // a0 window
#define GAME_ENTRY_kHalfwordCopy GAME_AT(800FB6F0)
inline constexpr u32 kHalfwordCopy = GAME_ENTRY(kHalfwordCopy);  // a0 source, a1 destination, a2 count
inline constexpr u32 kMessageWindow = 0x801C73E4;
inline constexpr u32 kWindowShown = 0x04;      // s8
inline constexpr u32 kWindowClut = 0x09;       // byte
inline constexpr u32 kWindowScrollStep = 0x0D; // byte
inline constexpr u32 kWindowScrollOn = 0x0E;   // s8
inline constexpr u32 kWindowScroll = 0x0F;     // s8
inline constexpr u32 kWindowX = 0x14;          // s16
inline constexpr u32 kWindowY = 0x16;          // s16
inline constexpr u32 kMessageFrame = 0x801C73D4;
inline constexpr u32 kFrameShown = 0x00;       // byte
inline constexpr u32 kFrameShape = 0x02;       // byte
inline constexpr u32 kFrameCentreX = 0x04;     // s16
inline constexpr u32 kFrameCentreY = 0x06;     // s16
inline constexpr u32 kTextGrid = 0x801C29AC;   // 10 lines of 20 u16 cells
inline constexpr u32 kTextLines = 10;
inline constexpr u32 kTextCells = 20;
inline constexpr u32 kShapeTable = 0x80136F64; // 8 bytes: part list, width, height
inline constexpr u32 kTextSpriteArea = 0x8015305C;  // 4000 bytes a buffer, 20 a sprite
inline constexpr u32 kTextSpriteAreaBytes = 4000;
inline constexpr u32 kGlyphSpriteBytes = 20;
inline constexpr u32 kTextDrawMode = 0x80154F9C;    // 12 bytes a buffer
inline constexpr u32 kShapeQuadArea = 0x80154FB4;   // 640 bytes a buffer
inline constexpr u32 kShapeQuadAreaBytes = 640;
inline constexpr u32 kShapeBoxSlot = 0x801554B4;    // 24 bytes a buffer
inline constexpr u32 kShapeBoxBytes = 24;
inline constexpr u32 kShapeQuadMost = 16;
inline constexpr u32 kFontPage = 0x17;              // VRAM x 448, y 256, 4-bit

} // namespace game
