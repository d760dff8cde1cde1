// Guest addresses of the effect kinds 46 (the marker on a still target), 48 (the sprite
// that follows the message window, with its companion), 50 (the straight flier), 53 (the
// pieces and parts of bank 138, with their state table, variant table and set-up hooks) and
// 55 (the swaying falling particle): their routines, the game's data they read and the
// numbers their descriptions fix. The single place for these: the routines, their rows and
// their tests read them here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- Kind 46: marker on a still target ----
#define GAME_ENTRY_kStillTargetMarker GAME_AT(80130184)
inline constexpr u32 kStillTargetMarker = GAME_ENTRY(kStillTargetMarker);
inline constexpr u8 kMarkerBank = 126;
inline constexpr u8 kMarkerLayer = 5;
inline constexpr u8 kMarkerTargetKind = 65;
inline constexpr u8 kMarkerTargetDone = 3;  // the target's sub-state byte that ends the marker
inline constexpr u8 kMarkerAnim = 10;       // or 11 by bit 0 of the target's +86
inline constexpr u32 kMarkerBankSlot = 0x80170444;     // bank 126's VRAM slot
inline constexpr u32 kMarkerBankPalette = 0x80159FE2;  // bank 126's palette byte

// ---- Kind 48: sprite that follows the message window ----
#define GAME_ENTRY_kMessageSprite GAME_AT(8013028C)
inline constexpr u32 kMessageSprite = GAME_ENTRY(kMessageSprite);
#define GAME_ENTRY_kMessageSpriteDrawn GAME_AT(80130570)
inline constexpr u32 kMessageSpriteDrawn = GAME_ENTRY(kMessageSpriteDrawn);
#define GAME_ENTRY_kMessageSpriteFree GAME_AT(80130578)
inline constexpr u32 kMessageSpriteFree = GAME_ENTRY(kMessageSpriteFree);
#define GAME_ENTRY_kMessageSpriteExit GAME_AT(80130580)
inline constexpr u32 kMessageSpriteExit = GAME_ENTRY(kMessageSpriteExit);
// `fx48_entry`: entry k (1-8) at kFx48Entries + 8k, bytes as Fx48Entry names them.
inline constexpr u32 kFx48Entries = 0x80152080;
inline constexpr u32 kFx48EntryBytes = 8;
inline constexpr u32 kFx48Bank = 0, kFx48Palette = 1, kFx48CompanionPalette = 2, kFx48Offset = 3,
                     kFx48AltValue = 4, kFx48BaseValue = 5, kFx48BaseAnim = 6, kFx48AltAnim = 7;
inline constexpr u8 kFx48NoCompanion = 255;
// `fx48_screen_offsets`: four entries of two unsigned halves, x then y.
inline constexpr u32 kFx48ScreenOffsets = 0x801520C8;
inline constexpr u8 kFx48CompanionBank = 130;
inline constexpr u8 kFx48Kind = 48;
inline constexpr u8 kFx48EntryMask = 0x7F;
inline constexpr u8 kFx48ShowGated = 0x80;   // of +7: drawn only while kShowMode is non-zero
inline constexpr u8 kMessageValueMask = 0x3F;  // of the message window's status byte

// ---- Kind 50: straight flier (the third pool's spreading particle's bank, animation and
// speed, kSpreadParticle* in attack_object_addresses.h, with a palette of its own) ----
#define GAME_ENTRY_kStraightFlier GAME_AT(8013059C)
inline constexpr u32 kStraightFlier = GAME_ENTRY(kStraightFlier);
inline constexpr u8 kFlierPalette = 24;

// ---- Kind 53: pieces and parts of bank 138 ----
#define GAME_ENTRY_kFx53Frame GAME_AT(80130644)
inline constexpr u32 kFx53Frame = GAME_ENTRY(kFx53Frame);
#define GAME_ENTRY_kFx53SetUp GAME_AT(80130680)
inline constexpr u32 kFx53SetUp = GAME_ENTRY(kFx53SetUp);
#define GAME_ENTRY_kFx53FacePlayer GAME_AT(80130730)
inline constexpr u32 kFx53FacePlayer = GAME_ENTRY(kFx53FacePlayer);
#define GAME_ENTRY_kFx53StartFall GAME_AT(80130774)
inline constexpr u32 kFx53StartFall = GAME_ENTRY(kFx53StartFall);
#define GAME_ENTRY_kFx53FallWithPart GAME_AT(8013081C)
inline constexpr u32 kFx53FallWithPart = GAME_ENTRY(kFx53FallWithPart);
#define GAME_ENTRY_kFx53Fling GAME_AT(80130858)
inline constexpr u32 kFx53Fling = GAME_ENTRY(kFx53Fling);
#define GAME_ENTRY_kFx53ParentFrame GAME_AT(8013093C)
inline constexpr u32 kFx53ParentFrame = GAME_ENTRY(kFx53ParentFrame);
#define GAME_ENTRY_kFx53Follow GAME_AT(80130980)
inline constexpr u32 kFx53Follow = GAME_ENTRY(kFx53Follow);
#define GAME_ENTRY_kFx53Parked GAME_AT(80130A58)
inline constexpr u32 kFx53Parked = GAME_ENTRY(kFx53Parked);
#define GAME_ENTRY_kFx53FallOrGlide GAME_AT(80130A60)
inline constexpr u32 kFx53FallOrGlide = GAME_ENTRY(kFx53FallOrGlide);
#define GAME_ENTRY_kFx53Bounce GAME_AT(80130B40)
inline constexpr u32 kFx53Bounce = GAME_ENTRY(kFx53Bounce);
#define GAME_ENTRY_kFx53Empty GAME_AT(80130BE8)
inline constexpr u32 kFx53Empty = GAME_ENTRY(kFx53Empty);
#define GAME_ENTRY_kFx53Held GAME_AT(80130BF0)
inline constexpr u32 kFx53Held = GAME_ENTRY(kFx53Held);
#define GAME_ENTRY_kFx53SpawnPart GAME_AT(80130CD4)
inline constexpr u32 kFx53SpawnPart = GAME_ENTRY(kFx53SpawnPart);  // `fx53_spawn_part`
inline constexpr u32 kFx53States = 0x801520F8;    // 11 routine words
inline constexpr u32 kFx53Variants = 0x801520D8;  // `fx53_variant`: 8 entries of 4 bytes
inline constexpr u32 kFx53Hooks = 0x80152110;     // 5 routine words: states 6-10
inline constexpr u32 kFx53VarAnim = 0, kFx53VarLayer = 1, kFx53VarNext = 2, kFx53VarHook = 3;
inline constexpr u8 kFx53NoHook = 255;
inline constexpr u8 kFx53Kind = 53;
inline constexpr u8 kFx53Bank = 138;
inline constexpr u32 kFx53BankSlot = 0x8017045C;     // bank 138's VRAM slot
inline constexpr u32 kFx53BankPalette = 0x80159FEE;  // bank 138's palette byte
inline constexpr u32 kFx53ParentSignature = 0x00480000;  // kind 72, +7 bits 0-6 clear
inline constexpr u32 kFx53SignatureMask = 0x7FFF0000;
inline constexpr u8 kFx53HeldPalette = 4;
inline constexpr u16 kFx53BelowLimit = 180;  // hook 0: pixels below the camera's y limit
inline constexpr u8 kFx53FacedMark = 120;     // hook 0's byte +56
inline constexpr u8 kFx53ParentAnim = 18;     // hook 4
inline constexpr u8 kFx53FlingAnim = 19;      // hook 3: 19-21

// ---- Kind 55: swaying falling particle ----
#define GAME_ENTRY_kSwayingParticle GAME_AT(80130D60)
inline constexpr u32 kSwayingParticle = GAME_ENTRY(kSwayingParticle);
inline constexpr u8 kSwayBank = 127;
inline constexpr u32 kSwayBankSlot = 0x80170446;     // bank 127's VRAM slot
inline constexpr u32 kSwayBankPalette = 0x80159FE3;  // bank 127's palette byte
inline constexpr u8 kSwayAnim = 12;                  // 12-15 at random
inline constexpr u32 kSwayStartVy = 0xFFFF4000;      // -0xC000
inline constexpr u32 kSwayHeavyAy = 0x2800, kSwayLightAy = 0x1000;
inline constexpr u32 kSwayHeavyLimit = 0xFFFC8000;   // -0x38000
inline constexpr u32 kSwayLightLimit = 0xFFFE8000;   // -0x18000
inline constexpr u32 kSwayTimerBase = 15, kSwayTimerSpread = 180;

} // namespace game
