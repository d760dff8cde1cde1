// Guest addresses of the screen effects: the palette fade's setters, the VRAM upload queue's
// request layout, the transitions' primitive area, packet layouts and data tables, and every
// transition routine with its resume points. The fade state (`fade_flags`, the level bytes,
// `palette_dirty`, both palettes), the upload list and its count, the frame records and the
// effect record and table are declared where their owners keep them (object_addresses.h,
// scene_addresses.h, game_main_addresses.h, game_mode_addresses.h).
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/scene_addresses.h"

namespace game {

// ---- Palette fade ----
// `palette_fade_apply` is kPaletteFadeApply (game_main_addresses.h), `fade_reset` kFadeReset
// (object_addresses.h); the level bytes are kFadeLevels + 0, 1, 2 (red, green, blue).
#define GAME_ENTRY_kFadeSetAll GAME_AT(8010BB88)
inline constexpr u32 kFadeSetAll = GAME_ENTRY(kFadeSetAll);      // `fade_set_all`: a1 step
#define GAME_ENTRY_kFadeSetLevel GAME_AT(8010BBE4)
inline constexpr u32 kFadeSetLevel = GAME_ENTRY(kFadeSetLevel);  // `fade_set_level`: a0 step
#define GAME_ENTRY_kFadeIdle GAME_AT(8010BC40)
inline constexpr u32 kFadeIdle = GAME_ENTRY(kFadeIdle);          // empty; nothing calls it
inline constexpr u32 kFadeSetAllAfterLevel = 0x8010BBA4;
inline constexpr u32 kPaletteEntries = 2048;
inline constexpr u32 kPaletteSize = 16;  // entries of one palette; the first is transparent
inline constexpr u8 kFadeAllDrawers = 15;

// ---- VRAM upload queue ----
// The list is kVramUploadList and its count kVramUploadCount (game_main_addresses.h);
// `vram_upload_queue` is kVramUploadQueue (game_mode_addresses.h).
inline constexpr u32 kVramRequestSource = 0, kVramRequestX = 4, kVramRequestY = 6;  // u32, u16, u16
inline constexpr u32 kVramRequestW = 8, kVramRequestH = 10;                          // u16, u16
inline constexpr u32 kVramUploadEntries = 256;
inline constexpr u32 kVramBlockUnits = 16;     // 128-byte units of a full 64 x 16 block
inline constexpr u32 kVramBlockBytes = 2048;
inline constexpr u32 kVramBlockRows = 16;

// ---- The transitions' record fields, area and packets ----
// `screen_effect_state` is kEffectState: +0 kEffectPhase, +1 kEffectNumber, +2 kEffectRunning,
// +6 kEffectWorkA (the second counter), +8 kEffectFrame; `screen_effect_table` kEffectTable
// (game_mode_addresses.h). `draw_buffer_index` is kFrameIndex, `frame_buffer_current`
// kFrameCurrent (game_main_addresses.h).
inline constexpr u32 kEffectRed = 3, kEffectGreen = 4, kEffectBlue = 5;  // bytes
inline constexpr u32 kEffectPrimArea = 0x80155654;                       // `effect_prim_area`
inline constexpr u32 kEffectPrimHalf = 1024;                             // by `draw_buffer_index`
inline constexpr u32 kEffectLinkEntry = kFrameOrderingTable + 4 * 9;     // 148: entry 9 of the frame's table
inline constexpr u32 kFlatQuadBytes = 24, kFlatTriangleBytes = 20;
inline constexpr u32 kPacketColour = 4;   // red, green, blue bytes
inline constexpr u32 kPacketVertex = 8;   // (x, y) s16 pairs from here, 4 bytes a vertex
inline constexpr i32 kScreenWidth = 320, kScreenHeight = 240;

// ---- Quad builders ----
#define GAME_ENTRY_kEffectQuartersDraw GAME_AT(80109D5C)
inline constexpr u32 kEffectQuartersDraw = GAME_ENTRY(kEffectQuartersDraw);  // a0 packets, a1 record
#define GAME_ENTRY_kEffectQuadsInit GAME_AT(80109E40)
inline constexpr u32 kEffectQuadsInit = GAME_ENTRY(kEffectQuadsInit);        // a0 packets, a1 record, a2 count
inline constexpr u32 kQuartersLoop = kEffectQuartersDraw + 4 * 9;
inline constexpr u32 kQuartersAfterHeader = kEffectQuartersDraw + 4 * 15;
inline constexpr u32 kQuartersAfterLink = kEffectQuartersDraw + 4 * 46;
inline constexpr u32 kQuartersDone = kEffectQuartersDraw + 4 * 50;
inline constexpr u32 kQuadsInitLoop = kEffectQuadsInit + 4 * 12;
inline constexpr u32 kQuadsInitAfterHeader = kEffectQuadsInit + 4 * 14;
inline constexpr u32 kQuadsInitDone = kEffectQuadsInit + 4 * 29;

// ---- Pinwheel ----
#define GAME_ENTRY_kPinwheelOpen GAME_AT(80109ED0)
inline constexpr u32 kPinwheelOpen = GAME_ENTRY(kPinwheelOpen);    // `pinwheel_open`, effect 0
#define GAME_ENTRY_kPinwheelClose GAME_AT(80109FFC)
inline constexpr u32 kPinwheelClose = GAME_ENTRY(kPinwheelClose);  // `pinwheel_close`, effect 1
inline constexpr u32 kPinwheelFrames = 32;  // a stage's frames

// ---- Shutter ----
#define GAME_ENTRY_kShutterBandsBuild GAME_AT(8010A128)
inline constexpr u32 kShutterBandsBuild = GAME_ENTRY(kShutterBandsBuild);  // a0 packets, a1 step
#define GAME_ENTRY_kShutterIdle GAME_AT(8010A1FC)
inline constexpr u32 kShutterIdle = GAME_ENTRY(kShutterIdle);              // empty
#define GAME_ENTRY_kShutterClose GAME_AT(8010A204)
inline constexpr u32 kShutterClose = GAME_ENTRY(kShutterClose);            // `shutter_close`
inline constexpr u32 kShutterBandsAfterTopHeader = kShutterBandsBuild + 4 * 8;
inline constexpr u32 kShutterBandsAfterTop = kShutterBandsBuild + 4 * 27;
inline constexpr u32 kShutterBandsAfterBottomHeader = kShutterBandsBuild + 4 * 29;
inline constexpr u32 kShutterBandsAfterBottom = kShutterBandsBuild + 4 * 47;
inline constexpr u32 kShutterAfterBands = kShutterClose + 4 * 20;
inline constexpr u32 kShutterWedges = kShutterClose + 4 * 25;  // the first wedge; 24 instructions each
inline constexpr u32 kShutterCount = kShutterClose + 4 * 121;  // the fourth wedge's return; the count
inline constexpr u32 kShutterFrames = 91;

// ---- Box ----
#define GAME_ENTRY_kBoxOpen GAME_AT(8010A434)
inline constexpr u32 kBoxOpen = GAME_ENTRY(kBoxOpen);    // `box_open`, effect 2
#define GAME_ENTRY_kBoxClose GAME_AT(8010A48C)
inline constexpr u32 kBoxClose = GAME_ENTRY(kBoxClose);  // `box_close`, effect 3
#define GAME_ENTRY_kBoxDraw GAME_AT(8010A4E0)
inline constexpr u32 kBoxDraw = GAME_ENTRY(kBoxDraw);    // `box_draw`: a0 record, a1 progress
inline constexpr u32 kBoxDrawAfterInit = kBoxDraw + 4 * 15;

// ---- Strip wipes ----
#define GAME_ENTRY_kWipeBottomOpen GAME_AT(8010A674)
inline constexpr u32 kWipeBottomOpen = GAME_ENTRY(kWipeBottomOpen);      // effect 6
#define GAME_ENTRY_kWipeBottomClose GAME_AT(8010A6C8)
inline constexpr u32 kWipeBottomClose = GAME_ENTRY(kWipeBottomClose);    // effect 7
#define GAME_ENTRY_kWipeBottomDraw GAME_AT(8010A718)
inline constexpr u32 kWipeBottomDraw = GAME_ENTRY(kWipeBottomDraw);      // its frame, on into the body
#define GAME_ENTRY_kWipeBottomBody GAME_AT(8010A734)
inline constexpr u32 kWipeBottomBody = GAME_ENTRY(kWipeBottomBody);
#define GAME_ENTRY_kWipeLeftOpen GAME_AT(8010A824)
inline constexpr u32 kWipeLeftOpen = GAME_ENTRY(kWipeLeftOpen);          // effect 8
#define GAME_ENTRY_kWipeLeftClose GAME_AT(8010A878)
inline constexpr u32 kWipeLeftClose = GAME_ENTRY(kWipeLeftClose);        // effect 9
#define GAME_ENTRY_kWipeLeftLead GAME_AT(8010A8C4)
inline constexpr u32 kWipeLeftLead = GAME_ENTRY(kWipeLeftLead);          // the word in front; nothing calls it
#define GAME_ENTRY_kWipeLeftDraw GAME_AT(8010A8C8)
inline constexpr u32 kWipeLeftDraw = GAME_ENTRY(kWipeLeftDraw);          // its frame, on into the body
#define GAME_ENTRY_kWipeLeftBody GAME_AT(8010A8CC)
inline constexpr u32 kWipeLeftBody = GAME_ENTRY(kWipeLeftBody);
#define GAME_ENTRY_kWipeRightOpen GAME_AT(8010A9C8)
inline constexpr u32 kWipeRightOpen = GAME_ENTRY(kWipeRightOpen);        // effect 18
#define GAME_ENTRY_kWipeRightClose GAME_AT(8010AA1C)
inline constexpr u32 kWipeRightClose = GAME_ENTRY(kWipeRightClose);      // effect 19
#define GAME_ENTRY_kWipeRightDraw GAME_AT(8010AA6C)
inline constexpr u32 kWipeRightDraw = GAME_ENTRY(kWipeRightDraw);
#define GAME_ENTRY_kSplitColsOpen GAME_AT(8010AB90)
inline constexpr u32 kSplitColsOpen = GAME_ENTRY(kSplitColsOpen);        // effect 10
#define GAME_ENTRY_kSplitColsClose GAME_AT(8010ABEC)
inline constexpr u32 kSplitColsClose = GAME_ENTRY(kSplitColsClose);      // effect 11
#define GAME_ENTRY_kSplitColsDraw GAME_AT(8010AC3C)
inline constexpr u32 kSplitColsDraw = GAME_ENTRY(kSplitColsDraw);
#define GAME_ENTRY_kSplitRowsOpen GAME_AT(8010ADD8)
inline constexpr u32 kSplitRowsOpen = GAME_ENTRY(kSplitRowsOpen);        // effect 12
#define GAME_ENTRY_kSplitRowsClose GAME_AT(8010AE34)
inline constexpr u32 kSplitRowsClose = GAME_ENTRY(kSplitRowsClose);      // effect 13
#define GAME_ENTRY_kSplitRowsDraw GAME_AT(8010AE84)
inline constexpr u32 kSplitRowsDraw = GAME_ENTRY(kSplitRowsDraw);
inline constexpr u32 kStripQuads = 9, kSplitQuads = 18;

// ---- Clock wipe ----
#define GAME_ENTRY_kClockWipeOpen GAME_AT(8010B020)
inline constexpr u32 kClockWipeOpen = GAME_ENTRY(kClockWipeOpen);    // effect 14
#define GAME_ENTRY_kClockWipeClose GAME_AT(8010B070)
inline constexpr u32 kClockWipeClose = GAME_ENTRY(kClockWipeClose);  // effect 15
#define GAME_ENTRY_kClockWipeDraw GAME_AT(8010B0C4)
inline constexpr u32 kClockWipeDraw = GAME_ENTRY(kClockWipeDraw);    // `clock_wipe_draw`: a0 record, a1 angle
#define GAME_ENTRY_kClockWipeHand GAME_AT(8010B158)
inline constexpr u32 kClockWipeHand = GAME_ENTRY(kClockWipeHand);
#define GAME_ENTRY_kClockWipeLast GAME_AT(8010B348)
inline constexpr u32 kClockWipeLast = GAME_ENTRY(kClockWipeLast);
#define GAME_ENTRY_kClockWipeExit GAME_AT(8010B370)
inline constexpr u32 kClockWipeExit = GAME_ENTRY(kClockWipeExit);
inline constexpr i16 kClockHandLength = 226;
inline constexpr u32 kClockStep = 64, kClockTurn = 4096;

// ---- Spinning tiles ----
#define GAME_ENTRY_kTileSpinOpen GAME_AT(8010B398)
inline constexpr u32 kTileSpinOpen = GAME_ENTRY(kTileSpinOpen);    // effect 16
#define GAME_ENTRY_kTileSpinClose GAME_AT(8010B3F4)
inline constexpr u32 kTileSpinClose = GAME_ENTRY(kTileSpinClose);  // effect 17
#define GAME_ENTRY_kTileSpinDraw GAME_AT(8010B444)
inline constexpr u32 kTileSpinDraw = GAME_ENTRY(kTileSpinDraw);    // `tile_spin_draw`: a0 record, a1 size
#define GAME_ENTRY_kTileSpinPlace GAME_AT(8010B508)
inline constexpr u32 kTileSpinPlace = GAME_ENTRY(kTileSpinPlace);
#define GAME_ENTRY_kTileSpinFinish GAME_AT(8010B588)
inline constexpr u32 kTileSpinFinish = GAME_ENTRY(kTileSpinFinish);
inline constexpr u32 kTileVertexTable = 0x80138844;  // `tile_vertex_table`: 4 x (s16 x, y, z, pad)
inline constexpr u32 kTileVertexBytes = 8;
inline constexpr u32 kTiles = 16, kTileColumns = 4;
inline constexpr i32 kTileWidth = 80, kTileHeight = 60;
inline constexpr u32 kTileSpinFrames = 32;

// ---- Spiral bars ----
#define GAME_ENTRY_kSpiralOpen GAME_AT(8010B5F8)
inline constexpr u32 kSpiralOpen = GAME_ENTRY(kSpiralOpen);    // effect 4
#define GAME_ENTRY_kSpiralClose GAME_AT(8010B654)
inline constexpr u32 kSpiralClose = GAME_ENTRY(kSpiralClose);  // effect 5
#define GAME_ENTRY_kSpiralDraw GAME_AT(8010B69C)
inline constexpr u32 kSpiralDraw = GAME_ENTRY(kSpiralDraw);    // `spiral_draw`: a0 record, a1 length
inline constexpr u32 kSpiralBarTable = 0x80138864;  // `spiral_bar_table`: 19 x (u16 x, y, len)
inline constexpr u32 kSpiralBarBytes = 6;
inline constexpr u32 kSpiralSegments = 19;
inline constexpr i32 kSpiralBarWidth = 32, kSpiralBarHeight = 24;
inline constexpr u32 kSpiralSteps = 77;

} // namespace game
