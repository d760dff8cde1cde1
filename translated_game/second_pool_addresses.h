// Guest addresses of the second pool's kind routines and of the objects that stand beside
// them: the straight shots, the platform emitter and its rising platforms, the placement at
// the player's frame point they share, the effect that follows the player, and the pause
// menu over the menu screens. The pool, the record layout and the per-kind routine words are
// in object_addresses.h (kPoolP2, kKindTableP2); the live counters by weapon are
// kVariantLiveCounts (player_addresses.h).
//
// How a second-pool kind runs: the stage's own loop calls the routine of the record's kind
// with the record in a0; that routine calls the routine its state table gives for the state
// byte (+1), 0 the set-up, 1 running, 2-4 the outcomes the hit handling writes (2 the struck
// object kept life, 3 hit-table code 129, 4 its life ran out; it also clears +2, puts the
// contact point into +80/+82 and sets +70). No state or sub-state index is bounded, and no
// live counter is tested before it is lowered.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/player_addresses.h"  // kVariantLiveCounts
#include "translated_game/spawn_addresses.h"   // the per-bank tables
#include "translated_game/tile_map_addresses.h"  // the map collision and the tile attribute

namespace game {

// ---- Shared by the kinds ----
inline constexpr u32 kShotVariantFlag = 0x801C3349;  // byte: non-zero, the fast straight shots
// Per-bank values the set-ups copy (kBankPaletteTable + b, kBankVramSlotTable + 2b).
inline constexpr u32 kBankPalette2 = kBankPaletteTable + 2, kBankSlot2 = kBankVramSlotTable + 2 * 2;
inline constexpr u32 kBankPalette9 = kBankPaletteTable + 9, kBankSlot9 = kBankVramSlotTable + 2 * 9;
// The live counters the kinds here lower.
inline constexpr u32 kStraightShotLive = kVariantLiveCounts + 0;
inline constexpr u32 kPlatformEmitterLive = kVariantLiveCounts + 5;

// ---- The placement at the player's frame point ----
#define GAME_ENTRY_kAttachToPlayerFrame GAME_AT(80115A1C)
inline constexpr u32 kAttachToPlayerFrame = GAME_ENTRY(kAttachToPlayerFrame);  // `attach_to_player_frame`
// Two signed bytes (dx, dy) an entry, indexed by the frame less its range's base.
inline constexpr u32 kPlayerFrameOffsets = 0x80138DDC;
struct FrameRange {
    u16 below;  // the first frame past the range
    u16 base;
};
inline constexpr FrameRange kPlayerFrameRanges[] = {{28, 14}, {35, 18}, {77, 39}, {169, 122}, {231, 124}};
inline constexpr u16 kPlayerFrameBaseLast = 178;  // frames 231 and above

// ---- Straight shots (kinds 0 and 1) ----
#define GAME_ENTRY_kShot1Frame GAME_AT(80115728)
inline constexpr u32 kShot1Frame = GAME_ENTRY(kShot1Frame);
#define GAME_ENTRY_kShot1SetUp GAME_AT(801157B4)
inline constexpr u32 kShot1SetUp = GAME_ENTRY(kShot1SetUp);
#define GAME_ENTRY_kShot1Flight GAME_AT(801158DC)
inline constexpr u32 kShot1Flight = GAME_ENTRY(kShot1Flight);
#define GAME_ENTRY_kShot1Struck GAME_AT(80115914)
inline constexpr u32 kShot1Struck = GAME_ENTRY(kShot1Struck);
#define GAME_ENTRY_kShot1Code129 GAME_AT(8011596C)
inline constexpr u32 kShot1Code129 = GAME_ENTRY(kShot1Code129);
#define GAME_ENTRY_kShot1Defeated GAME_AT(801159C4)
inline constexpr u32 kShot1Defeated = GAME_ENTRY(kShot1Defeated);
#define GAME_ENTRY_kShot2Frame GAME_AT(80115B08)
inline constexpr u32 kShot2Frame = GAME_ENTRY(kShot2Frame);
#define GAME_ENTRY_kShot2SetUp GAME_AT(80115B94)
inline constexpr u32 kShot2SetUp = GAME_ENTRY(kShot2SetUp);
#define GAME_ENTRY_kShot2Flight GAME_AT(80115D48)
inline constexpr u32 kShot2Flight = GAME_ENTRY(kShot2Flight);
#define GAME_ENTRY_kShot2Struck GAME_AT(80115D80)
inline constexpr u32 kShot2Struck = GAME_ENTRY(kShot2Struck);
#define GAME_ENTRY_kShot2Code129 GAME_AT(80115DD8)
inline constexpr u32 kShot2Code129 = GAME_ENTRY(kShot2Code129);
#define GAME_ENTRY_kShot2Defeated GAME_AT(80115E30)
inline constexpr u32 kShot2Defeated = GAME_ENTRY(kShot2Defeated);
inline constexpr u32 kShot1States = 0x80138E58;  // five routine words
inline constexpr u32 kShot2States = 0x80138E74;
inline constexpr u32 kShot1Hitbox = 0x80138DD8;
inline constexpr u32 kShot2HitboxB = 0x80138E6C, kShot2HitboxA = 0x80138E70;
inline constexpr u32 kShotSpeedFast = 0x80000, kShotSpeedSlow = 0x60000;
inline constexpr u8 kShot1AnimFast = 61, kShot1AnimSlow = 15, kShot1PaletteFast = 19;
inline constexpr u8 kShot2AnimB = 4, kShot2AnimA = 6;
inline constexpr u8 kShot1Layer = 4, kShot2Layer = 3;
inline constexpr u8 kStraightShotLife = 2;
inline constexpr u32 kSfxShot1 = 24, kSfxShot2A = 27, kSfxShot2B = 28, kSfxShot2BEven = 62, kSfxShot2BOdd = 61;

// ---- The pause menu ----
// The game-mode task's running byte it tests is kModeTaskRunning (player_addresses.h).
#define GAME_ENTRY_kPauseMenuFrame GAME_AT(8011507C)
inline constexpr u32 kPauseMenuFrame = GAME_ENTRY(kPauseMenuFrame);  // `pause_menu_frame`
#define GAME_ENTRY_kPauseMenuOpen GAME_AT(801152E4)
inline constexpr u32 kPauseMenuOpen = GAME_ENTRY(kPauseMenuOpen);
#define GAME_ENTRY_kPauseMenuCursor GAME_AT(80115438)
inline constexpr u32 kPauseMenuCursor = GAME_ENTRY(kPauseMenuCursor);
// `pause_menu`
inline constexpr u32 kPauseMenuActive = 0x80157394;  // byte: 0 closed, 1 open
inline constexpr u32 kPauseMenuRow = 0x80157398;     // byte: the cursor's item
inline constexpr u32 kPauseMenuPage = 0x8015739C;    // byte: 0 opening, 1 first page, 2 second
inline constexpr u32 kPauseWindow = 0x801573A0;  // five 64-byte records: window, cursor, items A-C
inline constexpr u32 kPauseCursorRecord = 0x801573E0;
inline constexpr u32 kPauseItems = 0x80157420;
inline constexpr u32 kPauseRecordBytes = 64;
inline constexpr u32 kPauseSlot = 0x8017046E;    // half: the menu sprites' VRAM slot code
inline constexpr u8 kPauseBank = 147, kPausePalette = 12;
inline constexpr i16 kPauseWindowX = 160, kPauseWindowY = 120;
inline constexpr i16 kPauseCursorX = 92, kPauseCursorTop = 96, kPauseItemX = 104, kPauseItemTop = 86;
inline constexpr i16 kPauseRowStep = 24;
inline constexpr u16 kPauseCursorFrame = 10;
inline constexpr u16 kPausePage1Frames = 5, kPausePage2Frames = 7;  // the first item's, then one up each
inline constexpr u8 kResetRequest = 121;  // stored into kResetHoldCount: restart at the next check

// ---- The effect that follows the player (kObjFixed64, a record outside the pools) ----
#define GAME_ENTRY_kFollowEffectFrame GAME_AT(8011547C)
inline constexpr u32 kFollowEffectFrame = GAME_ENTRY(kFollowEffectFrame);
#define GAME_ENTRY_kFollowEffectSetUp GAME_AT(80115504)
inline constexpr u32 kFollowEffectSetUp = GAME_ENTRY(kFollowEffectSetUp);
#define GAME_ENTRY_kFollowEffectIdle GAME_AT(80115554)
inline constexpr u32 kFollowEffectIdle = GAME_ENTRY(kFollowEffectIdle);
#define GAME_ENTRY_kFollowEffectRising GAME_AT(801155F4)
inline constexpr u32 kFollowEffectRising = GAME_ENTRY(kFollowEffectRising);
#define GAME_ENTRY_kFollowEffectFull GAME_AT(801156A0)
inline constexpr u32 kFollowEffectFull = GAME_ENTRY(kFollowEffectFull);
inline constexpr u32 kFollowEffectStates = 0x80138DC8;  // four routine words
inline constexpr u8 kFollowEffectStart = 30;   // the counter above it starts the effect, below it ends it
inline constexpr u8 kFollowEffectLayer = 5;
inline constexpr u32 kSfxFollowEffect = 25, kSfxFollowEffectSecond = 26;
inline constexpr u8 kSelectionHoldingOff = 6;  // with the player's +107 set, no start

// ---- The menu screens' decorations (screen-object records) ----
#define GAME_ENTRY_kDecorBlinkItem GAME_AT(80114CFC)
inline constexpr u32 kDecorBlinkItem = GAME_ENTRY(kDecorBlinkItem);
#define GAME_ENTRY_kDecorBlinkMaskB GAME_AT(80114D8C)
inline constexpr u32 kDecorBlinkMaskB = GAME_ENTRY(kDecorBlinkMaskB);
#define GAME_ENTRY_kDecorBlinkMaskA GAME_AT(80114E28)
inline constexpr u32 kDecorBlinkMaskA = GAME_ENTRY(kDecorBlinkMaskA);
#define GAME_ENTRY_kDecorBlinkFocus GAME_AT(80114EE0)
inline constexpr u32 kDecorBlinkFocus = GAME_ENTRY(kDecorBlinkFocus);
#define GAME_ENTRY_kMenuDecorCreate GAME_AT(80114F58)
inline constexpr u32 kMenuDecorCreate = GAME_ENTRY(kMenuDecorCreate);  // `menu_decor_create`
// The menu's record bytes they read, `obj_alloc_screen`, the screen objects' own fields and
// the menu's VRAM slot are the selection menu's (selection_menu_addresses.h, object_addresses.h).
inline constexpr u32 kMenuDecorSet0 = 0x80138A84, kMenuDecorSet1 = 0x80138AAC, kMenuDecorSetOther = 0x80138BEC;
inline constexpr u32 kMenuDecorCount0 = 5, kMenuDecorCount1 = 40, kMenuDecorCountOther = 36;
inline constexpr u32 kMenuDecorEntryBytes = 8;  // parameter, layer, item, palette, x (s16), y (s16)
inline constexpr u8 kMenuDecorBank = 17, kMenuDecorPaletteAdd = 32;
inline constexpr u8 kDecorBlinkPeriod = 16, kDecorShowFrom = 12;

// ---- The platform emitter and its rising platforms (kind 5) ----
#define GAME_ENTRY_kEmitterFrame GAME_AT(801174F8)
inline constexpr u32 kEmitterFrame = GAME_ENTRY(kEmitterFrame);
#define GAME_ENTRY_kEmitterSetUp GAME_AT(80117558)
inline constexpr u32 kEmitterSetUp = GAME_ENTRY(kEmitterSetUp);
#define GAME_ENTRY_kEmitterRunning GAME_AT(801176AC)
inline constexpr u32 kEmitterRunning = GAME_ENTRY(kEmitterRunning);
#define GAME_ENTRY_kEmitterStruck GAME_AT(801176E8)
inline constexpr u32 kEmitterStruck = GAME_ENTRY(kEmitterStruck);
#define GAME_ENTRY_kEmitterCode129 GAME_AT(80117738)
inline constexpr u32 kEmitterCode129 = GAME_ENTRY(kEmitterCode129);
#define GAME_ENTRY_kEmitterDefeated GAME_AT(80117774)
inline constexpr u32 kEmitterDefeated = GAME_ENTRY(kEmitterDefeated);
#define GAME_ENTRY_kEmitterFlight GAME_AT(801177C4)
inline constexpr u32 kEmitterFlight = GAME_ENTRY(kEmitterFlight);
#define GAME_ENTRY_kEmitterLanding GAME_AT(80117880)
inline constexpr u32 kEmitterLanding = GAME_ENTRY(kEmitterLanding);
#define GAME_ENTRY_kEmitterReleasing GAME_AT(801178E0)
inline constexpr u32 kEmitterReleasing = GAME_ENTRY(kEmitterReleasing);
#define GAME_ENTRY_kPlatformRising GAME_AT(801179C0)
inline constexpr u32 kPlatformRising = GAME_ENTRY(kPlatformRising);
#define GAME_ENTRY_kPlatformEnding GAME_AT(80117B04)
inline constexpr u32 kPlatformEnding = GAME_ENTRY(kPlatformEnding);
#define GAME_ENTRY_kPlatformInRegion GAME_AT(80117B44)
inline constexpr u32 kPlatformInRegion = GAME_ENTRY(kPlatformInRegion);
inline constexpr u32 kEmitterStates = 0x80138F38, kEmitterSubStates = 0x80138F4C;  // five words each
inline constexpr u32 kEmitterBox = 0x80138F24, kPlatformBox = 0x80138F29;
inline constexpr u32 kEmitterHitbox = 0x80138F30, kPlatformHitbox = 0x80138F34;
inline constexpr u32 kEmitterSpeed = 0x40000, kEmitterGravity = 0x4000;
inline constexpr u32 kEmitterFallLimit = 0xFFFA0000;  // -6 pixels a frame
inline constexpr u32 kPlatformRise = 0x40000;
inline constexpr u8 kEmitterPalette = 20, kEmitterLayer = 7, kPlatformLayer = 3, kPlatformColumn = 6;
inline constexpr u8 kEmitterAnimFlight = 19, kEmitterAnimLanding = 20, kEmitterAnimReleasing = 21;
inline constexpr u8 kPlatformAnimRising = 22, kPlatformAnimEnding = 23;
inline constexpr u8 kEmitterReleaseFrames = 120, kEmitterIntervalFrames = 6, kPlatformLife = 60;
inline constexpr i16 kPlatformSpawnAbove = 16, kPlatformLift = 2, kRegionBelowLine = 8;
inline constexpr u32 kSfxEmitterThrow = 36, kSfxEmitterRelease = 37;
inline constexpr u8 kRegionTile = 2;
inline constexpr u32 kPlayerLiftBlock = 125;  // player byte: a rising platform leaves the player alone while set

} // namespace game
