// Guest addresses of the camera and the scroll of the three tile layers: the `layer_record`
// layout (layer 0's position is the camera), the player's frame delta, the mode tables, and
// the routines of the per-frame scroll driver, the camera update with its limits and shake,
// and the parallax handlers of layers 1 and 2. The single place for these: the routines, their
// rows, their tests and the later areas that read the camera or start shakes read them here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- `layer_record`: 48 bytes, three back to back ----
inline constexpr u32 kLayerRecordBytes = 0x30;
inline constexpr u32 kLayerRecord0 = 0x801D2914;  // the camera
inline constexpr u32 kLayerRecord1 = 0x801D2944;
inline constexpr u32 kLayerRecord2 = 0x801D2974;

inline constexpr u32 kLayerEnable = 0x00;  // byte: drawn while non-zero
inline constexpr u32 kLayerMode = 0x01;    // byte: camera x-mode, or a layer's scroll mode
inline constexpr u32 kLayerYMode = 0x03;   // byte: camera y-mode 0-3
inline constexpr u32 kLayerDepth = 0x05;   // byte: depth selector of the tile drawing
inline constexpr u32 kLayerX = 0x06;       // s16
inline constexpr u32 kLayerY = 0x08;       // s16
inline constexpr u32 kLayerPrevX = 0x0A;   // s16: +0x06 before this frame's update
inline constexpr u32 kLayerPrevY = 0x0C;
// The camera's dead zone; on layers 1 and 2 the same words are the parallax base.
inline constexpr u32 kLayerDeadTop = 0x0E;
inline constexpr u32 kLayerDeadBottom = 0x10;
inline constexpr u32 kLayerBaseX = 0x0E;
inline constexpr u32 kLayerBaseY = 0x10;
// The camera's targets and current limits; on layers 1 and 2 the auto-wrap's bounds, amounts
// and drift in the same words.
inline constexpr u32 kLayerTargetXMax = 0x12;
inline constexpr u32 kLayerTargetXMin = 0x14;
inline constexpr u32 kLayerTargetYMax = 0x16;
inline constexpr u32 kLayerTargetYMin = 0x18;
inline constexpr u32 kLayerXMax = 0x1A;
inline constexpr u32 kLayerXMin = 0x1C;
inline constexpr u32 kLayerYMax = 0x1E;
inline constexpr u32 kLayerYMin = 0x20;
inline constexpr u32 kLayerWrapUpper = 0x12;
inline constexpr u32 kLayerWrapLower = 0x14;
inline constexpr u32 kLayerWrapSubtract = 0x16;
inline constexpr u32 kLayerWrapAdd = 0x18;
inline constexpr u32 kLayerDrift = 0x1A;
inline constexpr u32 kLayerShakeV = 0x22;     // s16 frames left
inline constexpr u32 kLayerShakeH = 0x24;
inline constexpr u32 kLayerVx = 0x26;         // x-mode 1: pixels a frame
inline constexpr u32 kLayerVy = 0x28;
inline constexpr u32 kLayerSlopeBase = 0x2A;  // y-modes 1 and 3

// The camera's position as the parallax handlers read it.
inline constexpr u32 kCameraX = kLayerRecord0 + kLayerX;
inline constexpr u32 kCameraY = kLayerRecord0 + kLayerY;
inline constexpr u32 kCameraPrevX = kLayerRecord0 + kLayerPrevX;

// ---- The player's movement of the frame and the frame count the shake reads ----
inline constexpr u32 kPlayerFrameDx = 0x8015564C;  // s16 `player_frame_dx`
inline constexpr u32 kPlayerFrameDy = 0x80155650;  // s16 `player_frame_dy`
inline constexpr u32 kPlayFrameCounter = 0x80170574;  // u32 `play_frame_counter`
inline constexpr u32 kPlayerViewCentre = 160;         // the player at the 320-pixel view's middle

// ---- Mode tables: words of routine entries, back to back ----
inline constexpr u32 kCameraXModeTable = 0x801382C0;  // 2 words
inline constexpr u32 kCameraYModeTable = 0x801382C8;  // 4 words
inline constexpr u32 kLayer1ModeTable = 0x801382D8;   // 12 words
inline constexpr u32 kLayer2ModeTable = 0x80138308;   // 14 words

// ---- The scroll driver and the camera ----
#define GAME_ENTRY_kScrollOffsetUpdate GAME_AT(80101DE4)
inline constexpr u32 kScrollOffsetUpdate = GAME_ENTRY(kScrollOffsetUpdate);
#define GAME_ENTRY_kCameraUpdate GAME_AT(80101E64)
inline constexpr u32 kCameraUpdate = GAME_ENTRY(kCameraUpdate);
#define GAME_ENTRY_kCameraTrackPlayer GAME_AT(80101EEC)
inline constexpr u32 kCameraTrackPlayer = GAME_ENTRY(kCameraTrackPlayer);
#define GAME_ENTRY_kCameraAutoscroll GAME_AT(80101F68)
inline constexpr u32 kCameraAutoscroll = GAME_ENTRY(kCameraAutoscroll);
#define GAME_ENTRY_kCameraShake GAME_AT(80101F8C)
inline constexpr u32 kCameraShake = GAME_ENTRY(kCameraShake);
#define GAME_ENTRY_kCameraShakeBody GAME_AT(80101F90)
inline constexpr u32 kCameraShakeBody = GAME_ENTRY(kCameraShakeBody);
#define GAME_ENTRY_kCameraFollow GAME_AT(80102008)
inline constexpr u32 kCameraFollow = GAME_ENTRY(kCameraFollow);
#define GAME_ENTRY_kCameraClamp GAME_AT(801023BC)
inline constexpr u32 kCameraClamp = GAME_ENTRY(kCameraClamp);
#define GAME_ENTRY_kCameraClampSlope3 GAME_AT(80102438)
inline constexpr u32 kCameraClampSlope3 = GAME_ENTRY(kCameraClampSlope3);
#define GAME_ENTRY_kCameraClampSlope4 GAME_AT(801024B0)
inline constexpr u32 kCameraClampSlope4 = GAME_ENTRY(kCameraClampSlope4);

// ---- Layer 1: its step and handlers of modes 0-11 ----
#define GAME_ENTRY_kLayer1ScrollStep GAME_AT(80102518)
inline constexpr u32 kLayer1ScrollStep = GAME_ENTRY(kLayer1ScrollStep);
#define GAME_ENTRY_kLayer1X1of2Y1of2 GAME_AT(80102560)
#define GAME_ENTRY_kLayer1X1Y1 GAME_AT(801025BC)
#define GAME_ENTRY_kLayer1X2of3Y2of3 GAME_AT(801025F0)
#define GAME_ENTRY_kLayer1AutoWrap GAME_AT(80102650)
#define GAME_ENTRY_kLayer1X1of3Y1of2 GAME_AT(801026DC)
#define GAME_ENTRY_kLayer1X5of4Y5of4 GAME_AT(80102740)
#define GAME_ENTRY_kLayer1X1of2Y1 GAME_AT(801027A4)
#define GAME_ENTRY_kLayer1X1Y2of3 GAME_AT(801027EC)
#define GAME_ENTRY_kLayer1X1Y2of3CyLoad GAME_AT(80102808)
#define GAME_ENTRY_kLayer1X1Y2of3Multiply GAME_AT(80102814)
#define GAME_ENTRY_kLayer1X1Y2of3Sign GAME_AT(8010281C)
#define GAME_ENTRY_kLayer1X1Y2of3High GAME_AT(80102820)
#define GAME_ENTRY_kLayer1X1Y2of3Store GAME_AT(80102824)
#define GAME_ENTRY_kLayer1X2of5Y2of5 GAME_AT(80102840)
#define GAME_ENTRY_kLayer1X1of4Y1of4 GAME_AT(801028A8)
#define GAME_ENTRY_kLayer1X1of8Y1of8 GAME_AT(801028FC)
#define GAME_ENTRY_kLayer1X1of4Y1of3 GAME_AT(80102950)
inline constexpr u32 kLayer1X1of2Y1of2 = GAME_ENTRY(kLayer1X1of2Y1of2);
inline constexpr u32 kLayer1X1Y1 = GAME_ENTRY(kLayer1X1Y1);
inline constexpr u32 kLayer1X2of3Y2of3 = GAME_ENTRY(kLayer1X2of3Y2of3);
inline constexpr u32 kLayer1AutoWrap = GAME_ENTRY(kLayer1AutoWrap);
inline constexpr u32 kLayer1X1of3Y1of2 = GAME_ENTRY(kLayer1X1of3Y1of2);
inline constexpr u32 kLayer1X5of4Y5of4 = GAME_ENTRY(kLayer1X5of4Y5of4);
inline constexpr u32 kLayer1X1of2Y1 = GAME_ENTRY(kLayer1X1of2Y1);
inline constexpr u32 kLayer1X1Y2of3 = GAME_ENTRY(kLayer1X1Y2of3);
inline constexpr u32 kLayer1X1Y2of3CyLoad = GAME_ENTRY(kLayer1X1Y2of3CyLoad);
inline constexpr u32 kLayer1X1Y2of3Multiply = GAME_ENTRY(kLayer1X1Y2of3Multiply);
inline constexpr u32 kLayer1X1Y2of3Sign = GAME_ENTRY(kLayer1X1Y2of3Sign);
inline constexpr u32 kLayer1X1Y2of3High = GAME_ENTRY(kLayer1X1Y2of3High);
inline constexpr u32 kLayer1X1Y2of3Store = GAME_ENTRY(kLayer1X1Y2of3Store);
inline constexpr u32 kLayer1X2of5Y2of5 = GAME_ENTRY(kLayer1X2of5Y2of5);
inline constexpr u32 kLayer1X1of4Y1of4 = GAME_ENTRY(kLayer1X1of4Y1of4);
inline constexpr u32 kLayer1X1of8Y1of8 = GAME_ENTRY(kLayer1X1of8Y1of8);
inline constexpr u32 kLayer1X1of4Y1of3 = GAME_ENTRY(kLayer1X1of4Y1of3);

// ---- Layer 2: its step and handlers of modes 0-13 ----
#define GAME_ENTRY_kLayer2ScrollStep GAME_AT(801029B0)
inline constexpr u32 kLayer2ScrollStep = GAME_ENTRY(kLayer2ScrollStep);
#define GAME_ENTRY_kLayer2X1of4Y1of4 GAME_AT(801029F8)
#define GAME_ENTRY_kLayer2X1Y1 GAME_AT(80102A4C)
#define GAME_ENTRY_kLayer2X1of32Y1of32 GAME_AT(80102A80)
#define GAME_ENTRY_kLayer2AutoWrap GAME_AT(80102AD4)
#define GAME_ENTRY_kLayer2X1of4Y1of2 GAME_AT(80102B48)
#define GAME_ENTRY_kLayer2X1of2Y1of2 GAME_AT(80102BA0)
#define GAME_ENTRY_kLayer2X1of4Y1of16 GAME_AT(80102BFC)
#define GAME_ENTRY_kLayer2X5of4Y5of4 GAME_AT(80102C50)
#define GAME_ENTRY_kLayer2X1of4Y1of32 GAME_AT(80102CB4)
#define GAME_ENTRY_kLayer2X1of3Y1of3 GAME_AT(80102D08)
#define GAME_ENTRY_kLayer2X1of4Y1of8 GAME_AT(80102D70)
#define GAME_ENTRY_kLayer2Fixed GAME_AT(80102DC4)
#define GAME_ENTRY_kLayer2X5of4Y1 GAME_AT(80102DD8)
#define GAME_ENTRY_kLayer2X1of4Y1of3 GAME_AT(80102E24)
inline constexpr u32 kLayer2X1of4Y1of4 = GAME_ENTRY(kLayer2X1of4Y1of4);
inline constexpr u32 kLayer2X1Y1 = GAME_ENTRY(kLayer2X1Y1);
inline constexpr u32 kLayer2X1of32Y1of32 = GAME_ENTRY(kLayer2X1of32Y1of32);
inline constexpr u32 kLayer2AutoWrap = GAME_ENTRY(kLayer2AutoWrap);
inline constexpr u32 kLayer2X1of4Y1of2 = GAME_ENTRY(kLayer2X1of4Y1of2);
inline constexpr u32 kLayer2X1of2Y1of2 = GAME_ENTRY(kLayer2X1of2Y1of2);
inline constexpr u32 kLayer2X1of4Y1of16 = GAME_ENTRY(kLayer2X1of4Y1of16);
inline constexpr u32 kLayer2X5of4Y5of4 = GAME_ENTRY(kLayer2X5of4Y5of4);
inline constexpr u32 kLayer2X1of4Y1of32 = GAME_ENTRY(kLayer2X1of4Y1of32);
inline constexpr u32 kLayer2X1of3Y1of3 = GAME_ENTRY(kLayer2X1of3Y1of3);
inline constexpr u32 kLayer2X1of4Y1of8 = GAME_ENTRY(kLayer2X1of4Y1of8);
inline constexpr u32 kLayer2Fixed = GAME_ENTRY(kLayer2Fixed);
inline constexpr u32 kLayer2X5of4Y1 = GAME_ENTRY(kLayer2X5of4Y1);
inline constexpr u32 kLayer2X1of4Y1of3 = GAME_ENTRY(kLayer2X1of4Y1of3);

} // namespace game
