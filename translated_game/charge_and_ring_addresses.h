// Guest addresses of effect kinds 57 and 61 and of the ring controller (effect kind 96): their
// routines (one host function per guest entry) and the state, set-up and offset tables they
// read from the game's data; their records' own bytes are in object_addresses.h.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/enemy_kind_addresses.h"  // `fx_spawn_group`
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"  // the per-bank palette and VRAM slot tables
#include "translated_game/tile_map_addresses.h"  // `map_tile_attr`

namespace game {

// ---- The camera-limit words these kinds place themselves by ----
inline constexpr u32 kCameraXLimit = kLayerRecord0 + kLayerTargetXMin;  // s16 layer 0 +20
// Signed 16-bit word, so it needs a sign-extending load. kRingAnchorY is the same address under
// another name, and the door-zone table's limit at +26 is destined for this word too, so its value
// can change when a room is set up.
inline constexpr u32 kCameraYLimit = kLayerRecord0 + kLayerTargetYMax;  // s16 layer 0 +22
inline constexpr u32 kCameraShakeV = kLayerRecord0 + kLayerShakeV;  // s16 layer 0 +34

// ---- Kind 57: attached sprite, falling charge, debris pieces, rider ----
inline constexpr u32 kChargeStates = 0x80152180;   // 5 routine words by +1
// The gap up to kChargeAttach is 32 bytes, room for eight subtypes of four bytes. Subtype 3 starts
// at 0x8015213C; subtype 8 would already read the attachment table.
inline constexpr u32 kChargeSetUps = 0x80152130;   // 4 bytes a subtype: anim, layer, state, index
inline constexpr u32 kChargeAttach = 0x80152150;   // 6-byte attachment entries
// Five entries of 8 bytes fill the 40 bytes up to kChargeStates, matching kChargePieces. Entry 4
// is at 0x80152178, and an index of 5 would read routine addresses as debris data.
inline constexpr u32 kChargeDebrisTable = 0x80152158;   // 8-byte debris entries
inline constexpr u32 kChargeAttachBytes = 6, kChargeDebrisBytes = 8;
inline constexpr u8 kChargeBank = 149;
// The slot table holds two bytes a bank, hence the doubling, while the palette table below holds
// one byte a bank and takes the bank number unscaled. With bank 149 the offsets are 298 and 149.
inline constexpr u32 kChargeBankSlot = kBankVramSlotTable + 2 * kChargeBank;  // 0x80170472
inline constexpr u32 kChargeBankPalette = kBankPaletteTable + kChargeBank;    // 0x80159FF9
// One byte carries two things, so the mask must be applied before the subtype indexes a table. For
// example, 0x83 is subtype 3 with the blink bit set; used unmasked it would be index 131, far past
// the set-up table.
inline constexpr u32 kChargeSubtypeMask = 0x7F, kChargeBlink = 0x80;          // of +7
// Speeds are 16.16 fixed point, so this is a quarter of a pixel a frame for each step. Eight steps
// from rest give 0x20000, or 2 pixels a frame.
inline constexpr u32 kChargeDebrisGravity = 0x4000;
inline constexpr i32 kChargeFall = 6, kChargeFloorBelow = 144;
inline constexpr u8 kChargeLandAnim = 4, kChargeRestAnim = 3, kChargeTickAnim = 5, kChargeRest = 60;
inline constexpr u16 kSfxChargeLand = 362, kSfxChargeTick = 363, kSfxChargeBurst = 364;
inline constexpr u16 kChargeShake = 60;
inline constexpr u8 kChargeKind = 57, kChargePieces = 5, kChargeFirstPiece = 2, kChargeGroup = 52;
inline constexpr i32 kRiderBelow = 16;

// An entry takes two lines that share one name: a macro holding the address as bare hex digits
// without 0x, and the constant that GAME_ENTRY makes from it. A rename must change every spelling
// together. The macros ignore the namespace, so their names must also be unique among all included
// headers.
#define GAME_ENTRY_kChargeUpdate GAME_AT(80130F70)
inline constexpr u32 kChargeUpdate = GAME_ENTRY(kChargeUpdate);
#define GAME_ENTRY_kChargeSetUp GAME_AT(80130FAC)
inline constexpr u32 kChargeSetUp = GAME_ENTRY(kChargeSetUp);
#define GAME_ENTRY_kChargeAttachSetUp GAME_AT(8013109C)
inline constexpr u32 kChargeAttachSetUp = GAME_ENTRY(kChargeAttachSetUp);
#define GAME_ENTRY_kChargeSubtype0SetUp GAME_AT(8013114C)
inline constexpr u32 kChargeSubtype0SetUp = GAME_ENTRY(kChargeSubtype0SetUp);
#define GAME_ENTRY_kChargeDebrisSetUp GAME_AT(80131188)
inline constexpr u32 kChargeDebrisSetUp = GAME_ENTRY(kChargeDebrisSetUp);
#define GAME_ENTRY_kChargeAttached GAME_AT(801311F8)
inline constexpr u32 kChargeAttached = GAME_ENTRY(kChargeAttached);
#define GAME_ENTRY_kChargeAttachedStep GAME_AT(80131294)
inline constexpr u32 kChargeAttachedStep = GAME_ENTRY(kChargeAttachedStep);
#define GAME_ENTRY_kChargeAttachedFree GAME_AT(801312AC)
inline constexpr u32 kChargeAttachedFree = GAME_ENTRY(kChargeAttachedFree);
// Only eight bytes, two MIPS instructions, lie between this entry and kChargeAttachedExit, so the
// two addresses are not interchangeable: entering here runs code that the exit entry passes over.
#define GAME_ENTRY_kChargeAttachedDraw GAME_AT(801312BC)
inline constexpr u32 kChargeAttachedDraw = GAME_ENTRY(kChargeAttachedDraw);
#define GAME_ENTRY_kChargeAttachedExit GAME_AT(801312C4)
inline constexpr u32 kChargeAttachedExit = GAME_ENTRY(kChargeAttachedExit);
#define GAME_ENTRY_kChargeFalling GAME_AT(801312D8)
inline constexpr u32 kChargeFalling = GAME_ENTRY(kChargeFalling);
#define GAME_ENTRY_kChargeFallPhase GAME_AT(8013133C)
inline constexpr u32 kChargeFallPhase = GAME_ENTRY(kChargeFallPhase);
#define GAME_ENTRY_kChargeFusePhase GAME_AT(80131420)
inline constexpr u32 kChargeFusePhase = GAME_ENTRY(kChargeFusePhase);
#define GAME_ENTRY_kChargeDebris GAME_AT(80131554)
inline constexpr u32 kChargeDebris = GAME_ENTRY(kChargeDebris);
// This entry is a single 4-byte instruction ahead of kChargeDebrisRest. Swapping the two would run
// or skip that one instruction.
#define GAME_ENTRY_kChargeDebrisSlot GAME_AT(80131564)
inline constexpr u32 kChargeDebrisSlot = GAME_ENTRY(kChargeDebrisSlot);
#define GAME_ENTRY_kChargeDebrisRest GAME_AT(80131568)
inline constexpr u32 kChargeDebrisRest = GAME_ENTRY(kChargeDebrisRest);
#define GAME_ENTRY_kChargeRider GAME_AT(8013163C)
inline constexpr u32 kChargeRider = GAME_ENTRY(kChargeRider);

// ---- Kind 61: overlay of a kind-86 record, fixed screen sprite, falling piece ----
inline constexpr u32 kOverlayStates = 0x801521C0;   // 4 routine words by +1
// Three subtypes fit in the 12 bytes before kOverlayLandings. Subtype 3 would take the first two
// landing heights as its set-up bytes.
inline constexpr u32 kOverlaySetUps = 0x80152194;   // 4 bytes a subtype: anim, layer, state, +56
// The 16 halves end exactly where kOverlayStates begins, so the index must stay within 0-15. Load
// them sign-extended, or a negative distance becomes a large positive one.
inline constexpr u32 kOverlayLandings = 0x801521A0;  // 16 s16: pixels below the camera y limit
inline constexpr u8 kOverlayBank = 160;
inline constexpr u32 kOverlayBankSlot = kBankVramSlotTable + 2 * kOverlayBank;  // 0x80170488
inline constexpr u32 kOverlayBankPalette = kBankPaletteTable + kOverlayBank;    // 0x8015A004
inline constexpr u8 kOverlayParentKind = 86;
// The value for no command is 255 and not 0, so a cleared command byte does not read as
// kCommandNone.
inline constexpr u8 kCommandNone = 255, kCommandHide = 129, kCommandFree = 130;
inline constexpr i32 kScreenSpriteRight = 160, kScreenSpriteBelow = 144;
inline constexpr u16 kSfxScreenSprite = 409;
// Written as 0u minus a magnitude because the speed is a signed 16.16 number kept in a u32. This
// one is 0xFFFF8000, or -0.5 pixel a frame, and the gravity step is an eighth of a pixel a frame.
inline constexpr u32 kPieceStartVy = 0u - 0x8000, kPieceGravity = 0x2000;
// Both bounds are negative speeds, -2.875 and -3 pixels a frame. From kPieceStartVy they are 19
// and 20 steps of kPieceGravity away. Cast to signed before comparing with a speed that may be
// positive, since as u32 these words exceed any positive one.
inline constexpr u32 kPieceGravityUntil = 0u - 0x2E000, kPieceFallLimit = 0u - 0x30000;
inline constexpr u8 kPieceLandAnim = 7;

#define GAME_ENTRY_kOverlayUpdate GAME_AT(801316CC)
inline constexpr u32 kOverlayUpdate = GAME_ENTRY(kOverlayUpdate);
#define GAME_ENTRY_kOverlaySetUp GAME_AT(80131708)
inline constexpr u32 kOverlaySetUp = GAME_ENTRY(kOverlaySetUp);
#define GAME_ENTRY_kOverlayFollow GAME_AT(8013179C)
inline constexpr u32 kOverlayFollow = GAME_ENTRY(kOverlayFollow);
#define GAME_ENTRY_kScreenSprite GAME_AT(801318BC)
inline constexpr u32 kScreenSprite = GAME_ENTRY(kScreenSprite);
#define GAME_ENTRY_kFallingPiece GAME_AT(80131A08)
inline constexpr u32 kFallingPiece = GAME_ENTRY(kFallingPiece);
#define GAME_ENTRY_kFallingPieceSlot GAME_AT(80131B10)
inline constexpr u32 kFallingPieceSlot = GAME_ENTRY(kFallingPieceSlot);
// One instruction past kFallingPieceSlot, so the same care applies as with the debris pair above.
#define GAME_ENTRY_kFallingPieceBlink GAME_AT(80131B14)
inline constexpr u32 kFallingPieceBlink = GAME_ENTRY(kFallingPieceBlink);
#define GAME_ENTRY_kFallingPieceExit GAME_AT(80131B34)
inline constexpr u32 kFallingPieceExit = GAME_ENTRY(kFallingPieceExit);

// ---- The ring controller (effect kind 96) and its members (main-pool kind 44) ----
inline constexpr u32 kRingStates = 0x801525F0;        // 5 routine words by +1
// Entry i is at 4 * i, and the six entries end at kRingStates, so kRingMembers cannot grow without
// moving the table. The halves are unsigned: an offset such as 0xFFF0 acts as -16 only if the sum
// is cut to 16 bits.
inline constexpr u32 kRingOffsets = 0x801525D8;       // 6 entries: u16 dx, u16 dy
// A second level of dispatch: +1 picks the state from kRingStates and +2 the step from here, where
// only 0-2 are valid.
inline constexpr u32 kRingSelectSteps = 0x80152604;   // 3 routine words by +2
// An odd address, so it takes byte loads and stores only; a halfword access here raises an address
// error on the console's CPU.
inline constexpr u32 kRingLineStatus = 0x801B29A1;    // byte `ring_line_status`
// An alias for the address, not a copy of the value: whatever changes layer 0's limit also changes
// the ring's anchor.
inline constexpr u32 kRingAnchorX = kCameraXLimit;
inline constexpr u32 kRingAnchorY = kCameraYLimit;
inline constexpr u8 kRingMemberKind = 44, kRingMemberParam = 3, kRingMembers = 6;
// Commands and the kOrder values below are separate numberings. They agree at 1 for select, but
// finish is command 19 and order 5, so a command must be translated before it is used as an order.
inline constexpr u8 kCmdSelect = 1, kCmdSelectEnd = 16, kCmdLineLeft = 17, kCmdLineRight = 18, kCmdFinish = 19;
inline constexpr u8 kRingWaiting = 0x80;
inline constexpr i32 kRingLineReach = 80;
inline constexpr u8 kOrderSelect = 1, kOrderMember = 2, kOrderSelectEnd = 3, kOrderLine = 4, kOrderFinish = 5;
inline constexpr u8 kRingWaitKind = 31;
inline constexpr u8 kRingNoTarget = 255;

#define GAME_ENTRY_kRingUpdate GAME_AT(80132D58)
inline constexpr u32 kRingUpdate = GAME_ENTRY(kRingUpdate);
// Lies 24 bytes, six instructions, into kRingUpdate, whose own code starts at 0x80132D58. Entering
// here passes over those first six.
#define GAME_ENTRY_kRingDispatch GAME_AT(80132D70)
inline constexpr u32 kRingDispatch = GAME_ENTRY(kRingDispatch);
#define GAME_ENTRY_kRingBuild GAME_AT(80132D94)
inline constexpr u32 kRingBuild = GAME_ENTRY(kRingBuild);
#define GAME_ENTRY_kRingIdle GAME_AT(80132E90)
inline constexpr u32 kRingIdle = GAME_ENTRY(kRingIdle);
#define GAME_ENTRY_kRingSelectPhase GAME_AT(80132EE8)
inline constexpr u32 kRingSelectPhase = GAME_ENTRY(kRingSelectPhase);
#define GAME_ENTRY_kRingSelectBegin GAME_AT(80132F3C)
inline constexpr u32 kRingSelectBegin = GAME_ENTRY(kRingSelectBegin);
#define GAME_ENTRY_kRingSelectMember GAME_AT(80132F78)
inline constexpr u32 kRingSelectMember = GAME_ENTRY(kRingSelectMember);
#define GAME_ENTRY_kRingSelectEnd GAME_AT(80132FEC)
inline constexpr u32 kRingSelectEnd = GAME_ENTRY(kRingSelectEnd);
#define GAME_ENTRY_kRingLinePhase GAME_AT(80133024)
inline constexpr u32 kRingLinePhase = GAME_ENTRY(kRingLinePhase);
#define GAME_ENTRY_kRingLineAim GAME_AT(8013307C)
inline constexpr u32 kRingLineAim = GAME_ENTRY(kRingLineAim);
#define GAME_ENTRY_kRingLineWait GAME_AT(8013312C)
inline constexpr u32 kRingLineWait = GAME_ENTRY(kRingLineWait);
#define GAME_ENTRY_kRingFinishPhase GAME_AT(80133198)
inline constexpr u32 kRingFinishPhase = GAME_ENTRY(kRingFinishPhase);
#define GAME_ENTRY_kRingFinishCheck GAME_AT(80133200)
inline constexpr u32 kRingFinishCheck = GAME_ENTRY(kRingFinishCheck);
#define GAME_ENTRY_kRingOrderAll GAME_AT(80133228)
inline constexpr u32 kRingOrderAll = GAME_ENTRY(kRingOrderAll);

} // namespace game
