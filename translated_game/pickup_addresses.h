// Guest addresses of the pickups and the collectible: the pickup's life cycle (its per-frame
// routine, its start, its fall-and-bounce, expiry and touch steps), the seven collection
// routines with the refills and sounds they share, and the collectible whose bit in
// `collected_flags` keeps it gone once taken; with the game data and globals they read. Most
// routines are several host functions, one per entry the game's dispatch names; each name
// below is the guest word its host function starts at.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/controller_object_addresses.h"  // kZoneBitTable: the eight one-bit masks
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"  // kPlayerLife
#include "translated_game/second_pool_addresses.h"  // bank 2's palette byte and VRAM slot
#include "translated_game/stage_opening_addresses.h"  // `camera_limits_set`

namespace game {

// The exit of the converging flash's per-frame routine, the routine before the pickups: ra
// and s0 from its 24-byte frame, the frame released.
#define GAME_ENTRY_kConvergeFlashExit GAME_AT(801288D4)
inline constexpr u32 kConvergeFlashExit = GAME_ENTRY(kConvergeFlashExit);

// ---- Pickups: the record's own bytes and the game data ----
inline constexpr u32 kPickupBounced = kObjByte3;    // byte: 1 after the first landing's bounce
inline constexpr u32 kPickupLaunch = kObjByte4;     // byte: 0 none, 1 right, else left
inline constexpr u32 kPickupAirborne = kObjGroundMode;  // byte +67: 1 while falling
// The byte at +68 is reused by other objects in this header: the collectible keeps an index there,
// the once-only pickup a whole word and the centre drop its flight count. Its meaning therefore
// depends on which object owns the record. As a byte it can hold at most 255, so the start value
// of 240 fits.
inline constexpr u32 kPickupTimer = kObjDamageClass;    // byte +68: frames left, 240 at the start
inline constexpr u32 kPickupAnims = 0x80150BE8;     // a byte a variant other than 6
// Records are five bytes apart, so variant 1's box is at 0x80150BF5. The stride is odd, so records
// are not word-aligned in general.
inline constexpr u32 kPickupBoxes = 0x80150BF0;     // 5-byte box records by variant
inline constexpr u32 kPickupBoxBytes = 5;
// Thirty bytes past the table's base. This record ends at 0x80150C12, and the routine words of
// `kPickupStates` begin at the next word boundary, 0x80150C14.
inline constexpr u32 kPickupBox6 = kPickupBoxes + kPickupBoxBytes * 6;  // 0x80150C0E
// Eight words fill 0x80150C14 to 0x80150C33 and end where `kGateBox` starts, so a state above 7
// would read box data as a routine address. Words 1 to 7 belong to the collection routines.
inline constexpr u32 kPickupStates = 0x80150C14;    // 8 routine words by +1
// Slots are two bytes a bank, hence the doubling. The 26 here is the same bank as
// `kPickupVariant6Bank` below, and the two must change together.
inline constexpr u32 kPickupBank6Slot = kBankVramSlotTable + 2 * 26;  // 0x8017037C
inline constexpr u8 kPickupVariant6Bank = 26, kPickupVariant6Anim = 16, kPickupVariant6Palette = 20;
inline constexpr u8 kPickupLayer = 6, kPickupTime = 240, kPickupBlinkFrom = 60;
// The vertical speeds below are whole multiples of this: the launch is 16 steps, the pop 12, the
// bounce 8 and the fall limit 24.
inline constexpr u32 kPickupGravity = 0x4000;
inline constexpr u32 kPickupLaunchVx = 0x14000, kPickupLaunchVy = 0x40000, kPickupPopVy = 0x30000;
// The limit is a negative speed kept in an unsigned word, 0xFFFA0000. It has to be compared as
// signed; compared as unsigned it would rank above every upward speed here.
inline constexpr u32 kPickupBounceVy = 0x20000, kPickupFallLimit = 0u - 0x60000;

// ---- Game status the collection routines read and write ----
inline constexpr u32 kSelectionLevel = 3;                 // byte of a `selection_table` entry (s8)
// Cleared both when a refill reaches 40 and when an available entry is filled outright, so a full
// level carries no remainder. A refill that stays below 40 leaves it as it was.
inline constexpr u32 kSelectionFraction = kVariantGauge;  // byte +2: cleared when the level fills
// The count includes entry 0, but the fill loops and the search for the lowest level start at
// entry 1. The loops use it as an exclusive end, so entry 9 is the last one touched.
inline constexpr u32 kSelectionEntries = 10;
// Signed because levels are read as signed bytes and compared with `signed_less`. The life is read
// as an unsigned byte, so its comparisons cast `kLifeFull` to u32 first.
inline constexpr i32 kLevelFull = 40, kLifeFull = 40;
// Tested for nonzero by the two life and the two level routines just before they choose the
// amount, so a change takes effect at the next touch. It does not alter the sound class: 4 and 6
// both count as small, 12 and 18 both as large.
inline constexpr u32 kBiggerRefills = kItemFlags + 5;     // 0x801C3345: 6 and 18 instead of 4 and 12
// Read after the life has been found at 40 or more. Below 40 the amount goes to the life whatever
// this flag holds.
inline constexpr u32 kFullLifeRefills = kItemFlags + 16;  // 0x801C3350: a life pickup at 40 refills a level
// Has two effects in `selection_refill`. It lets a refill proceed with the current index at 0, and
// it starts the search for another entry when the current one is full. A current entry below 40
// still takes the refill first, even with the flag set.
inline constexpr u32 kRefillAnyEntry = kItemFlags + 3;    // 0x801C3343: the lowest available entry takes it
// The raised value is stored before the cap is tested, so the byte holds 10 for a moment when a
// pickup is taken at 9, and is then written back to 9.
inline constexpr u32 kLivesByte = kStageVars + kLives;    // 0x801C3370, raised by one pickup
inline constexpr u8 kLivesMost = 9;
// The refill's amount decides between small and large: up to 10 gives 21 or 22, above that 64 or
// 65. The level pickups name their sound directly, while the life refill goes through the two
// sound helpers.
inline constexpr u8 kSfxLifeSmall = 21, kSfxLevelSmall = 22, kSfxLifeLarge = 64, kSfxLevelLarge = 65;
// 66 is shared by variants 5 and 6. Variant 6 also sets the life to 40 but plays no separate life
// sound.
inline constexpr u8 kSfxLevelsFull = 66, kSfxLifeUp = 68;

// ---- Pickup life cycle ----
#define GAME_ENTRY_kPickupFrame GAME_AT(801288E8)
inline constexpr u32 kPickupFrame = GAME_ENTRY(kPickupFrame);
#define GAME_ENTRY_kPickupStart GAME_AT(80128990)
inline constexpr u32 kPickupStart = GAME_ENTRY(kPickupStart);
#define GAME_ENTRY_kPickupStartSlot GAME_AT(80128A44)
inline constexpr u32 kPickupStartSlot = GAME_ENTRY(kPickupStartSlot);
#define GAME_ENTRY_kPickupStartBoxes GAME_AT(80128A50)
inline constexpr u32 kPickupStartBoxes = GAME_ENTRY(kPickupStartBoxes);
#define GAME_ENTRY_kPickupStartAnim GAME_AT(80128A80)
inline constexpr u32 kPickupStartAnim = GAME_ENTRY(kPickupStartAnim);
#define GAME_ENTRY_kPickupStartRightSlot GAME_AT(80128AA8)
inline constexpr u32 kPickupStartRightSlot = GAME_ENTRY(kPickupStartRightSlot);
#define GAME_ENTRY_kPickupStartLeft GAME_AT(80128AAC)
inline constexpr u32 kPickupStartLeft = GAME_ENTRY(kPickupStartLeft);
#define GAME_ENTRY_kPickupStartVx GAME_AT(80128AB4)
inline constexpr u32 kPickupStartVx = GAME_ENTRY(kPickupStartVx);
#define GAME_ENTRY_kPickupStartStill GAME_AT(80128AC0)
inline constexpr u32 kPickupStartStill = GAME_ENTRY(kPickupStartStill);
#define GAME_ENTRY_kPickupStartFalling GAME_AT(80128AD4)
inline constexpr u32 kPickupStartFalling = GAME_ENTRY(kPickupStartFalling);
#define GAME_ENTRY_kPickupStartResting GAME_AT(80128AEC)
inline constexpr u32 kPickupStartResting = GAME_ENTRY(kPickupStartResting);
#define GAME_ENTRY_kPickupStartExit GAME_AT(80128AF8)
inline constexpr u32 kPickupStartExit = GAME_ENTRY(kPickupStartExit);
#define GAME_ENTRY_kPickupFallStep GAME_AT(80128E68)
// Every collection routine calls this first, with the record in a0. The record is copied to s0
// before the call because a0 is not preserved across calls, and the later steps reload a0 from s0.
inline constexpr u32 kPickupFallStep = GAME_ENTRY(kPickupFallStep);
#define GAME_ENTRY_kPickupFallRest GAME_AT(80128F18)
inline constexpr u32 kPickupFallRest = GAME_ENTRY(kPickupFallRest);
#define GAME_ENTRY_kPickupFallExit GAME_AT(80128F40)
inline constexpr u32 kPickupFallExit = GAME_ENTRY(kPickupFallExit);
#define GAME_ENTRY_kPickupExpireStep GAME_AT(80128F54)
// Called between the fall and the touch test, and by variants 0 to 3 alone. Variants 4, 5 and 6
// skip it, so their routines never let them run out.
inline constexpr u32 kPickupExpireStep = GAME_ENTRY(kPickupExpireStep);
#define GAME_ENTRY_kPickupExpireBody GAME_AT(80128F58)
inline constexpr u32 kPickupExpireBody = GAME_ENTRY(kPickupExpireBody);
#define GAME_ENTRY_kPickupExpireExit GAME_AT(80128F98)
inline constexpr u32 kPickupExpireExit = GAME_ENTRY(kPickupExpireExit);
#define GAME_ENTRY_kPickupTouchPlayer GAME_AT(801291E8)
// Answers in v0: zero sends the collection routine straight to its exit with nothing applied,
// played or freed. It runs after the fall step, so the touch is tested after this frame's
// movement.
inline constexpr u32 kPickupTouchPlayer = GAME_ENTRY(kPickupTouchPlayer);

// ---- Collection routines (states 1-7: variant v runs state v + 1) ----
#define GAME_ENTRY_kPickupLifeSmall GAME_AT(80128B0C)
// Variant 0's entry lowers the stack by 24 and saves s0 at +16, then falls into the body. The
// other six variants open their whole frame in one function.
inline constexpr u32 kPickupLifeSmall = GAME_ENTRY(kPickupLifeSmall);
#define GAME_ENTRY_kPickupLifeSmallBody GAME_AT(80128B14)
// Needs the frame already lowered and s0 already saved, since it stores just ra, at +20, before it
// overwrites s0 with the record. After a touch it puts 4 or 6 in a1 for `kPickupRefillLife`.
inline constexpr u32 kPickupLifeSmallBody = GAME_ENTRY(kPickupLifeSmallBody);
#define GAME_ENTRY_kPickupLifeSmallSlot GAME_AT(80128B54)
// The refill call returns to `kPickupLifeSmallFree`, past this word, so the normal path does not
// run it as a separate function. Entered directly, it expects the pickup in s0.
inline constexpr u32 kPickupLifeSmallSlot = GAME_ENTRY(kPickupLifeSmallSlot);
#define GAME_ENTRY_kPickupLifeSmallFree GAME_AT(80128B58)
// Reached after the refill without testing any result, so a touched life pickup is used up even
// when the life was already at 40 and nothing was added.
inline constexpr u32 kPickupLifeSmallFree = GAME_ENTRY(kPickupLifeSmallFree);
#define GAME_ENTRY_kPickupLifeSmallExit GAME_AT(80128B60)
// Both the untouched path and the return from the free end here. It expects the 24-byte frame
// still open and restores s0 and ra from it.
inline constexpr u32 kPickupLifeSmallExit = GAME_ENTRY(kPickupLifeSmallExit);
#define GAME_ENTRY_kPickupLifeLarge GAME_AT(80128B74)
// Ends by calling the touch test with `kPickupLifeLargeTouched` as the return address, so the
// answer in v0 passes straight into that function.
inline constexpr u32 kPickupLifeLarge = GAME_ENTRY(kPickupLifeLarge);
#define GAME_ENTRY_kPickupLifeLargeSlot GAME_AT(80128B94)
inline constexpr u32 kPickupLifeLargeSlot = GAME_ENTRY(kPickupLifeLargeSlot);
#define GAME_ENTRY_kPickupLifeLargeTouched GAME_AT(80128B98)
// Expects the touch answer in v0 and the pickup in s0. It reloads ra and s0 itself on both paths,
// before it falls into the exit.
inline constexpr u32 kPickupLifeLargeTouched = GAME_ENTRY(kPickupLifeLargeTouched);
#define GAME_ENTRY_kPickupLifeLargeExit GAME_AT(80128BD4)
// Unlike `kPickupLifeSmallExit`, this releases the frame and returns without reloading anything.
// Entering it before ra and s0 are restored would return through a stale ra.
inline constexpr u32 kPickupLifeLargeExit = GAME_ENTRY(kPickupLifeLargeExit);
#define GAME_ENTRY_kPickupLevelSmall GAME_AT(80128BDC)
// On a touch it loads `kBiggerRefills` into v0 and falls into the refill part, which tests that
// register. Without a touch it jumps to the exit, and v0 is never reused as the flag.
inline constexpr u32 kPickupLevelSmall = GAME_ENTRY(kPickupLevelSmall);
#define GAME_ENTRY_kPickupLevelSmallRefill GAME_AT(80128C14)
// Takes the flag in v0 and the pickup in s0. If `kSelectionRefill` answers 0, it leaves before the
// sound and the free, so the pickup can be touched again on a later frame. An answer of 1 frees it
// even when a full level gained nothing.
inline constexpr u32 kPickupLevelSmallRefill = GAME_ENTRY(kPickupLevelSmallRefill);
#define GAME_ENTRY_kPickupLevelSmallExit GAME_AT(80128C40)
inline constexpr u32 kPickupLevelSmallExit = GAME_ENTRY(kPickupLevelSmallExit);
#define GAME_ENTRY_kPickupLevelLarge GAME_AT(80128C54)
// Same path as the small level pickup, with its own return points and with 12 or 18 passed on by
// the part it falls into.
inline constexpr u32 kPickupLevelLarge = GAME_ENTRY(kPickupLevelLarge);
#define GAME_ENTRY_kPickupLevelLargeRefill GAME_AT(80128C88)
// The amount is 12, or 18 with the flag in v0 set, and the sound is 65. As with the small one, a
// refused refill jumps over both the sound and the free.
inline constexpr u32 kPickupLevelLargeRefill = GAME_ENTRY(kPickupLevelLargeRefill);
#define GAME_ENTRY_kPickupLevelLargeExit GAME_AT(80128CB8)
inline constexpr u32 kPickupLevelLargeExit = GAME_ENTRY(kPickupLevelLargeExit);
#define GAME_ENTRY_kPickupCounterUp GAME_AT(80128CCC)
// With 8 lives it stores 9 and keeps it; with 9 it stores 10, reads it back and writes 9. The
// sound and the free follow in both cases, so the pickup is spent even at the cap.
inline constexpr u32 kPickupCounterUp = GAME_ENTRY(kPickupCounterUp);
#define GAME_ENTRY_kPickupLevelsFull GAME_AT(80128D44)
// The 40 goes into a0 ahead of the branch on the touch answer, so it is set on both paths. Just
// the fill loop makes use of it.
inline constexpr u32 kPickupLevelsFull = GAME_ENTRY(kPickupLevelsFull);
#define GAME_ENTRY_kPickupLevelsFullSlot GAME_AT(80128D64)
inline constexpr u32 kPickupLevelsFullSlot = GAME_ENTRY(kPickupLevelsFullSlot);
#define GAME_ENTRY_kPickupLevelsFullLoop GAME_AT(80128D68)
// Needs 40 in a0 and the pickup in s0. The offset in v1 runs from one record size up to, but not
// including, ten, and an entry whose available byte is 0 keeps its level. The pickup is freed even
// if no entry changed.
inline constexpr u32 kPickupLevelsFullLoop = GAME_ENTRY(kPickupLevelsFullLoop);
#define GAME_ENTRY_kPickupLevelsFullExit GAME_AT(80128DBC)
inline constexpr u32 kPickupLevelsFullExit = GAME_ENTRY(kPickupLevelsFullExit);
#define GAME_ENTRY_kPickupAllFull GAME_AT(80128DD0)
// Writes 40 straight to the life instead of calling `kPickupRefillLife`, so neither the full-life
// flag nor the life sound comes into play. The fill loop is repeated inside this function, which
// has no other entry points.
inline constexpr u32 kPickupAllFull = GAME_ENTRY(kPickupAllFull);

// ---- Refills and sounds the collection routines share ----
#define GAME_ENTRY_kPickupRefillLife GAME_AT(80128FA4)
// Here s0 holds the amount, not the pickup. The caller's s0 does hold the pickup, so it is saved
// in this routine's frame and given back at the exit; the caller needs it to free the record.
inline constexpr u32 kPickupRefillLife = GAME_ENTRY(kPickupRefillLife);
#define GAME_ENTRY_kRefillLifeFull GAME_AT(80128FD8)
// Expects the flag in v0 and the amount's low byte in a1. The answer of `kSelectionRefill` is not
// looked at, so the level sound plays even when no entry took anything.
inline constexpr u32 kRefillLifeFull = GAME_ENTRY(kRefillLifeFull);
#define GAME_ENTRY_kRefillLifeAdd GAME_AT(80128FF8)
// Life at 36 plus 6 is stored as 42, read back, found above 40 and replaced by 40. At 34 the sum
// is exactly 40 and stays. The largest sum from the pickups, 39 plus 18, is 57, so the byte does
// not wrap.
inline constexpr u32 kRefillLifeAdd = GAME_ENTRY(kRefillLifeAdd);
#define GAME_ENTRY_kRefillLifeSound GAME_AT(80129018)
// Reached from three places: a sum within 40, a capped sum, and a full life with the flag clear.
// In the last case the sound plays though nothing was gained.
inline constexpr u32 kRefillLifeSound = GAME_ENTRY(kRefillLifeSound);
#define GAME_ENTRY_kRefillLifeLevelSound GAME_AT(80129028)
// Passes the amount without masking it, because `kPickupSoundLevel` cuts a0 down to its low byte
// itself.
inline constexpr u32 kRefillLifeLevelSound = GAME_ENTRY(kRefillLifeLevelSound);
#define GAME_ENTRY_kRefillLifeExit GAME_AT(80129030)
inline constexpr u32 kRefillLifeExit = GAME_ENTRY(kRefillLifeExit);
#define GAME_ENTRY_kSelectionRefill GAME_AT(80129044)
// Calls nothing, so it keeps ra in its register and saves nothing in its 8-byte frame. The current
// index goes to v0 and the any-entry flag to v1 for the test that follows.
inline constexpr u32 kSelectionRefill = GAME_ENTRY(kSelectionRefill);
#define GAME_ENTRY_kSelectionRefillTest GAME_AT(80129058)
// The index and the flag are joined with OR, so one zero test covers both. When both are 0, that
// same zero stays in v0 and becomes the answer that the refill was refused.
inline constexpr u32 kSelectionRefillTest = GAME_ENTRY(kSelectionRefillTest);
#define GAME_ENTRY_kSelectionRefillTarget GAME_AT(8012906C)
// Say the current entry is full, the flag is set, entry 2 is at 12, entry 5 at 9 and the rest are
// full. The search starts from 40 and takes strictly lower levels, so it settles on entry 5, and
// an amount of 12 brings it to 21. With no match the target stays entry 0, which then receives the
// amount.
inline constexpr u32 kSelectionRefillTarget = GAME_ENTRY(kSelectionRefillTarget);
#define GAME_ENTRY_kSelectionRefillExit GAME_AT(8012916C)
// Releases the 8 bytes and leaves v0 alone, so it must arrive holding the answer: 0 from the test,
// or 1 set at the end of the target part.
inline constexpr u32 kSelectionRefillExit = GAME_ENTRY(kSelectionRefillExit);
#define GAME_ENTRY_kPickupSoundLife GAME_AT(80129178)
// The boundary is inclusive: 10 gives sound 21 and 11 gives 64. With the amounts the life pickups
// pass, 4 and 6 are small and 12 and 18 large.
inline constexpr u32 kPickupSoundLife = GAME_ENTRY(kPickupSoundLife);
#define GAME_ENTRY_kPickupSoundLevel GAME_AT(801291B0)
// Same boundary with sounds 22 and 65. It reloads ra itself, then leaves the release of the frame
// to the exit entry.
inline constexpr u32 kPickupSoundLevel = GAME_ENTRY(kPickupSoundLevel);
#define GAME_ENTRY_kPickupSoundLevelExit GAME_AT(801291E0)
// Needs ra already reloaded from +16; it just adds 24 to the stack pointer and returns.
inline constexpr u32 kPickupSoundLevelExit = GAME_ENTRY(kPickupSoundLevelExit);

// ---- The collectible with a persistent bit ----
inline constexpr u32 kCollectedCount = kProgressRecord;  // u16 `collected_count`, +1 a pick-up
inline constexpr u32 kCollectibleBox = 0x80150D04;       // both box words
// Parameter 13 gives byte 1, since 13 >> 3 is 1, and the remaining low three bits, 5, select one
// of the eight bits within it.
inline constexpr u32 kCollectibleByte = kObjDamageClass;  // +68: parameter >> 3
// Kept next to the byte index, so the pair +68 and +69 names one collectible's bit. Both offsets
// serve as damage fields under their general object names.
inline constexpr u32 kCollectibleMask = kObjContactDamage;  // +69: the parameter's bit
inline constexpr u8 kCollectibleAnim = 22, kSfxCollected = 23;

#define GAME_ENTRY_kCollectibleUpdate GAME_AT(80129684)
inline constexpr u32 kCollectibleUpdate = GAME_ENTRY(kCollectibleUpdate);
#define GAME_ENTRY_kCollectibleSetUpRest GAME_AT(80129720)
inline constexpr u32 kCollectibleSetUpRest = GAME_ENTRY(kCollectibleSetUpRest);
#define GAME_ENTRY_kCollectibleMotion GAME_AT(80129758)
inline constexpr u32 kCollectibleMotion = GAME_ENTRY(kCollectibleMotion);
#define GAME_ENTRY_kCollectibleTouch GAME_AT(80129760)
inline constexpr u32 kCollectibleTouch = GAME_ENTRY(kCollectibleTouch);
#define GAME_ENTRY_kCollectiblePickUp GAME_AT(801297A0)
inline constexpr u32 kCollectiblePickUp = GAME_ENTRY(kCollectiblePickUp);
#define GAME_ENTRY_kCollectibleScreenTest GAME_AT(801297D0)
inline constexpr u32 kCollectibleScreenTest = GAME_ENTRY(kCollectibleScreenTest);
#define GAME_ENTRY_kCollectibleLeave GAME_AT(801297E0)
inline constexpr u32 kCollectibleLeave = GAME_ENTRY(kCollectibleLeave);
#define GAME_ENTRY_kCollectibleDraw GAME_AT(801297F0)
inline constexpr u32 kCollectibleDraw = GAME_ENTRY(kCollectibleDraw);
#define GAME_ENTRY_kCollectibleExit GAME_AT(80129800)
inline constexpr u32 kCollectibleExit = GAME_ENTRY(kCollectibleExit);
#define GAME_ENTRY_kCollectibleFallStep GAME_AT(80129814)
inline constexpr u32 kCollectibleFallStep = GAME_ENTRY(kCollectibleFallStep);
#define GAME_ENTRY_kCollectibleFallBody GAME_AT(80129820)
inline constexpr u32 kCollectibleFallBody = GAME_ENTRY(kCollectibleFallBody);
#define GAME_ENTRY_kCollectibleLanding GAME_AT(80129860)
inline constexpr u32 kCollectibleLanding = GAME_ENTRY(kCollectibleLanding);
#define GAME_ENTRY_kCollectibleRest GAME_AT(8012989C)
inline constexpr u32 kCollectibleRest = GAME_ENTRY(kCollectibleRest);
#define GAME_ENTRY_kCollectibleFallExit GAME_AT(801298D0)
inline constexpr u32 kCollectibleFallExit = GAME_ENTRY(kCollectibleFallExit);

// ---- The once-only pickup ----
inline constexpr u32 kOnceStates = 0x80150D24;     // 2 routine words by +1
// Four words fill 0x80150D14 to 0x80150D23, right up to `kOnceStates`. The entries are addresses,
// so a flag is reached in two steps: the word first, then the byte it points to.
inline constexpr u32 kOnceFlagTable = 0x80150D14;  // 4 flag-byte addresses by variant
inline constexpr u32 kOnceBox = 0x80150D0C;        // both box words
inline constexpr u32 kOnceLanded = kObjSubState;   // +2: 1 once takeable
// Being a word, this covers +68 to +71, and so also the +69 that the collectible uses for its
// mask. The two layouts cannot share a record.
inline constexpr u32 kOnceFlagPtr = kObjDamageClass;  // +68 (word): the variant's flag byte
inline constexpr u8 kOnceBank = 116, kOncePlacedVariant = 2, kSfxOnceTaken = 67;
inline constexpr u32 kOncePalette = kBankPaletteTable + kOnceBank;
// The palette table above has one byte a bank but this one has two, so bank 116 is at +116 there
// and at +232 here.
inline constexpr u32 kOnceSlot = kBankVramSlotTable + 2 * kOnceBank;
// Layer 0's +20, the target limit the throw aims 160 pixels past (the camera's header names it
// by its own reading of the pair).
inline constexpr u32 kOnceAimLimit = kLayerRecord0 + kLayerTargetXMin;
// The two negative speeds are 0xFFFA4000 and 0xFFFA0000 as stored and have to be read as signed.
// They lie 0x4000 apart, the same size as one `kPickupGravity` step.
inline constexpr u32 kOnceThrowVy = 0x5C000, kOnceFallFloor = 0u - 0x5C000, kOnceFallVy = 0u - 0x60000;
inline constexpr u8 kOnceTakenRequest = 128;  // into kExitDoneFlag

#define GAME_ENTRY_kOncePickupUpdate GAME_AT(801298E4)
inline constexpr u32 kOncePickupUpdate = GAME_ENTRY(kOncePickupUpdate);
#define GAME_ENTRY_kOncePickupInit GAME_AT(8012994C)
inline constexpr u32 kOncePickupInit = GAME_ENTRY(kOncePickupInit);
#define GAME_ENTRY_kOncePickupLaunch GAME_AT(80129A18)
inline constexpr u32 kOncePickupLaunch = GAME_ENTRY(kOncePickupLaunch);
#define GAME_ENTRY_kOncePickupPlace GAME_AT(80129A78)
inline constexpr u32 kOncePickupPlace = GAME_ENTRY(kOncePickupPlace);
#define GAME_ENTRY_kOncePickupFall GAME_AT(80129A98)
inline constexpr u32 kOncePickupFall = GAME_ENTRY(kOncePickupFall);
#define GAME_ENTRY_kOncePickupFreeSlot GAME_AT(80129B24)
inline constexpr u32 kOncePickupFreeSlot = GAME_ENTRY(kOncePickupFreeSlot);
#define GAME_ENTRY_kOncePickupTaken GAME_AT(80129B28)
inline constexpr u32 kOncePickupTaken = GAME_ENTRY(kOncePickupTaken);
#define GAME_ENTRY_kOncePickupLand GAME_AT(80129B30)
inline constexpr u32 kOncePickupLand = GAME_ENTRY(kOncePickupLand);
#define GAME_ENTRY_kOncePickupStop GAME_AT(80129B64)
inline constexpr u32 kOncePickupStop = GAME_ENTRY(kOncePickupStop);
#define GAME_ENTRY_kOncePickupFallExit GAME_AT(80129B68)
inline constexpr u32 kOncePickupFallExit = GAME_ENTRY(kOncePickupFallExit);

// ---- The guarded gate (its opening; state 3 is the pass sequence) ----
inline constexpr u32 kGuardedGateStates = 0x80150D48;  // 4 routine words by +1
inline constexpr u32 kGuardedGateBox = 0x80150D40;
// The field holds a pointer, not the lock's value, so the byte has to be read through it.
inline constexpr u32 kGuardedGateLock = kObjAx;         // +28 (word): the lock byte's address
inline constexpr u8 kGateBank = 168, kGateLayer = 9, kGatePalette = 1;
inline constexpr u32 kGateSlot = kBankVramSlotTable + 2 * kGateBank;
inline constexpr u8 kGuardKind = 93;
inline constexpr u8 kSfxGateOpening = 74;
inline constexpr u16 kGateExitList = 31, kGatePassList = 8;
inline constexpr i32 kGateExitX = 7025;
inline constexpr u32 kPlayerFlip = kPlayerRecord + kObjFlip;

#define GAME_ENTRY_kGuardedGateUpdate GAME_AT(80129E04)
inline constexpr u32 kGuardedGateUpdate = GAME_ENTRY(kGuardedGateUpdate);
#define GAME_ENTRY_kGuardedGateInit GAME_AT(80129E64)
inline constexpr u32 kGuardedGateInit = GAME_ENTRY(kGuardedGateInit);
#define GAME_ENTRY_kGuardedGateOpen GAME_AT(80129ED0)
inline constexpr u32 kGuardedGateOpen = GAME_ENTRY(kGuardedGateOpen);
#define GAME_ENTRY_kGuardedGateContact GAME_AT(80129F28)
inline constexpr u32 kGuardedGateContact = GAME_ENTRY(kGuardedGateContact);
#define GAME_ENTRY_kGuardedGateTriggered GAME_AT(80129F4C)
inline constexpr u32 kGuardedGateTriggered = GAME_ENTRY(kGuardedGateTriggered);
#define GAME_ENTRY_kGuardedGateLockTest GAME_AT(80129F50)
inline constexpr u32 kGuardedGateLockTest = GAME_ENTRY(kGuardedGateLockTest);
#define GAME_ENTRY_kGuardedGateStartOpening GAME_AT(80129F68)
inline constexpr u32 kGuardedGateStartOpening = GAME_ENTRY(kGuardedGateStartOpening);
#define GAME_ENTRY_kGuardedGateOpening GAME_AT(80129F7C)
inline constexpr u32 kGuardedGateOpening = GAME_ENTRY(kGuardedGateOpening);
#define GAME_ENTRY_kGuardedGateOpenedSlot GAME_AT(80129FA8)
inline constexpr u32 kGuardedGateOpenedSlot = GAME_ENTRY(kGuardedGateOpenedSlot);
#define GAME_ENTRY_kGuardedGateOpened GAME_AT(80129FAC)
inline constexpr u32 kGuardedGateOpened = GAME_ENTRY(kGuardedGateOpened);
#define GAME_ENTRY_kGuardedGateOpenExit GAME_AT(80129FE4)
inline constexpr u32 kGuardedGateOpenExit = GAME_ENTRY(kGuardedGateOpenExit);
#define GAME_ENTRY_kGuardedGateOpenClose GAME_AT(80129FE8)
inline constexpr u32 kGuardedGateOpenClose = GAME_ENTRY(kGuardedGateOpenClose);
#define GAME_ENTRY_kGuardedGateExitWatch GAME_AT(8012A000)
inline constexpr u32 kGuardedGateExitWatch = GAME_ENTRY(kGuardedGateExitWatch);
#define GAME_ENTRY_kGuardedGateExitRaise GAME_AT(8012A028)
inline constexpr u32 kGuardedGateExitRaise = GAME_ENTRY(kGuardedGateExitRaise);
#define GAME_ENTRY_kGuardedGateExitDone GAME_AT(8012A038)
inline constexpr u32 kGuardedGateExitDone = GAME_ENTRY(kGuardedGateExitDone);
// The pass sequence (state 3): its sub-state's routine from a table of the game's data.
inline constexpr u32 kGuardedGatePassStates = 0x80150D58;  // 3 routine words by +2
inline constexpr u32 kCameraMode = kLayerRecord0 + kLayerYMode;  // byte +3: 2 while a gate walks the player
// Layer 0's target x limits +18 and +20 (the camera's header names them by its own reading).
inline constexpr u32 kGateLimitFirst = kLayerRecord0 + kLayerTargetXMax, kGateLimitSecond = kOnceAimLimit;
inline constexpr u32 kGateWalkStep = 0x20000;
inline constexpr i16 kGateLockMargin = 16;
inline constexpr u16 kGateLimitSet = 113, kGateClosedList = 9;
inline constexpr u8 kSfxGateClosing = 75, kGateForcedValue = 64;

#define GAME_ENTRY_kGuardedGatePass GAME_AT(8012A040)
inline constexpr u32 kGuardedGatePass = GAME_ENTRY(kGuardedGatePass);
#define GAME_ENTRY_kGuardedGatePassCall GAME_AT(8012A068)
inline constexpr u32 kGuardedGatePassCall = GAME_ENTRY(kGuardedGatePassCall);
#define GAME_ENTRY_kGuardedGatePassExit GAME_AT(8012A074)
inline constexpr u32 kGuardedGatePassExit = GAME_ENTRY(kGuardedGatePassExit);
#define GAME_ENTRY_kGuardedGateLockView GAME_AT(8012A084)
inline constexpr u32 kGuardedGateLockView = GAME_ENTRY(kGuardedGateLockView);
#define GAME_ENTRY_kGuardedGateWalk GAME_AT(8012A0FC)
inline constexpr u32 kGuardedGateWalk = GAME_ENTRY(kGuardedGateWalk);
#define GAME_ENTRY_kGuardedGateClose GAME_AT(8012A198)
inline constexpr u32 kGuardedGateClose = GAME_ENTRY(kGuardedGateClose);

// ---- The centre drop ----
inline constexpr u32 kCentreDropStates = 0x80150D34;  // 3 routine words by +1
inline constexpr u32 kCentreDropBox = 0x80150D2C;     // both box words
inline constexpr u32 kCentreDropFrames = kObjDamageClass;  // +68: flight frames left
// Layer 0's +22, the target limit its line is drawn from (the camera's header names it by its
// own reading of the pair).
inline constexpr u32 kCentreDropLimit = kLayerRecord0 + kLayerTargetYMax;
inline constexpr i16 kCentreDropLine = 120;
inline constexpr u8 kCentreDropPalette = 48, kCentreDropAnim = 15, kCentreDropHigh = 48, kCentreDropLow = 58;
// The high throw has the same speed as the once-only pickup's, 0x5C000. The low one is faster, and
// the fall cap below is its exact negative.
inline constexpr u32 kCentreDropVyHigh = 0x5C000, kCentreDropVyLow = 0x7069E;
// Stored as 0xFFF93962 and 0xFFF8F962, both negative when read as signed. The test value is 0x4000
// short of the cap, the same spacing as the once-only pickup's pair.
inline constexpr u32 kCentreDropFallTest = 0u - 0x6C69E, kCentreDropFallCap = 0u - 0x7069E;

#define GAME_ENTRY_kCentreDropUpdate GAME_AT(80129B7C)
inline constexpr u32 kCentreDropUpdate = GAME_ENTRY(kCentreDropUpdate);
#define GAME_ENTRY_kCentreDropUpdateCall GAME_AT(80129BA4)
inline constexpr u32 kCentreDropUpdateCall = GAME_ENTRY(kCentreDropUpdateCall);
#define GAME_ENTRY_kCentreDropLaunch GAME_AT(80129BDC)
inline constexpr u32 kCentreDropLaunch = GAME_ENTRY(kCentreDropLaunch);
#define GAME_ENTRY_kCentreDropLook GAME_AT(80129BE4)
inline constexpr u32 kCentreDropLook = GAME_ENTRY(kCentreDropLook);
#define GAME_ENTRY_kCentreDropThrow GAME_AT(80129C24)
inline constexpr u32 kCentreDropThrow = GAME_ENTRY(kCentreDropThrow);
#define GAME_ENTRY_kCentreDropAim GAME_AT(80129C64)
inline constexpr u32 kCentreDropAim = GAME_ENTRY(kCentreDropAim);
#define GAME_ENTRY_kCentreDropFly GAME_AT(80129CE0)
inline constexpr u32 kCentreDropFly = GAME_ENTRY(kCentreDropFly);
#define GAME_ENTRY_kCentreDropWait GAME_AT(80129DBC)
inline constexpr u32 kCentreDropWait = GAME_ENTRY(kCentreDropWait);

// ---- The one-shot effect and the burst pieces ----
inline constexpr u32 kBurstPieceStates = 0x80150D64;  // 7 routine words by +1
inline constexpr u8 kOneShotLayer = 2, kBurstPieceLayer = 3, kSfxOneShot = 9;
inline constexpr u32 kPieceVyBase = 0x30000;

#define GAME_ENTRY_kFxOneShot GAME_AT(8012A1F0)
inline constexpr u32 kFxOneShot = GAME_ENTRY(kFxOneShot);
#define GAME_ENTRY_kFxBurstPiece GAME_AT(8012A2A8)
inline constexpr u32 kFxBurstPiece = GAME_ENTRY(kFxBurstPiece);
#define GAME_ENTRY_kFxBurstPieceExit GAME_AT(8012A32C)
inline constexpr u32 kFxBurstPieceExit = GAME_ENTRY(kFxBurstPieceExit);
#define GAME_ENTRY_kFxBurstPieceStart GAME_AT(8012A334)
inline constexpr u32 kFxBurstPieceStart = GAME_ENTRY(kFxBurstPieceStart);
#define GAME_ENTRY_kFxPieceLook GAME_AT(8012A36C)
inline constexpr u32 kFxPieceLook = GAME_ENTRY(kFxPieceLook);
#define GAME_ENTRY_kFxPieceMaskSlot GAME_AT(8012A3AC)
inline constexpr u32 kFxPieceMaskSlot = GAME_ENTRY(kFxPieceMaskSlot);
#define GAME_ENTRY_kFxPiecePositive GAME_AT(8012A3B0)
inline constexpr u32 kFxPiecePositive = GAME_ENTRY(kFxPiecePositive);
#define GAME_ENTRY_kFxPieceNegative GAME_AT(8012A3B8)
inline constexpr u32 kFxPieceNegative = GAME_ENTRY(kFxPieceNegative);
#define GAME_ENTRY_kFxPieceVy GAME_AT(8012A3C0)
inline constexpr u32 kFxPieceVy = GAME_ENTRY(kFxPieceVy);
#define GAME_ENTRY_kFxPieceExit GAME_AT(8012A3EC)
inline constexpr u32 kFxPieceExit = GAME_ENTRY(kFxPieceExit);

// ---- The burst pieces' movers (states 1-6) and the landing test ----
inline constexpr u8 kPieceBounced = 6;   // the state a landing sends a piece to
// The bound is inclusive: attribute 15 is not ground, 16 is.
inline constexpr u32 kLandingAttr = 16;  // tile attributes from 16 count as ground

#define GAME_ENTRY_kPieceFallStep GAME_AT(8012A3F8)
inline constexpr u32 kPieceFallStep = GAME_ENTRY(kPieceFallStep);
#define GAME_ENTRY_kPieceFallStepBounce GAME_AT(8012A42C)
inline constexpr u32 kPieceFallStepBounce = GAME_ENTRY(kPieceFallStepBounce);
#define GAME_ENTRY_kPieceFallStepExit GAME_AT(8012A438)
inline constexpr u32 kPieceFallStepExit = GAME_ENTRY(kPieceFallStepExit);
#define GAME_ENTRY_kPieceFall GAME_AT(8012A44C)
inline constexpr u32 kPieceFall = GAME_ENTRY(kPieceFall);
#define GAME_ENTRY_kPieceFallSlot GAME_AT(8012A46C)
inline constexpr u32 kPieceFallSlot = GAME_ENTRY(kPieceFallSlot);
#define GAME_ENTRY_kPieceFallBounce GAME_AT(8012A470)
inline constexpr u32 kPieceFallBounce = GAME_ENTRY(kPieceFallBounce);
#define GAME_ENTRY_kPieceFallExit GAME_AT(8012A484)
inline constexpr u32 kPieceFallExit = GAME_ENTRY(kPieceFallExit);
#define GAME_ENTRY_kPieceFallB GAME_AT(8012A498)
inline constexpr u32 kPieceFallB = GAME_ENTRY(kPieceFallB);
#define GAME_ENTRY_kPieceFallStepB GAME_AT(8012A4E4)
inline constexpr u32 kPieceFallStepB = GAME_ENTRY(kPieceFallStepB);
#define GAME_ENTRY_kPieceFallC GAME_AT(8012A538)
inline constexpr u32 kPieceFallC = GAME_ENTRY(kPieceFallC);
#define GAME_ENTRY_kPieceFallNoBounce GAME_AT(8012A584)
inline constexpr u32 kPieceFallNoBounce = GAME_ENTRY(kPieceFallNoBounce);
#define GAME_ENTRY_kObjLandTest GAME_AT(8012A5B4)
inline constexpr u32 kObjLandTest = GAME_ENTRY(kObjLandTest);

// ---- The random effect burst ----
inline constexpr u32 kBurstParams = 0x80150D80;  // 16 parameter bytes by a draw's low 4 bits
inline constexpr u8 kBurstFixedParam = 4, kBurstFixedPieces = 3;  // the pieces are of effect kind 1

#define GAME_ENTRY_kFxBurstRandom GAME_AT(8012A5FC)
inline constexpr u32 kFxBurstRandom = GAME_ENTRY(kFxBurstRandom);

// ---- The random effect burst beside its object: sixteen fragments of one guest routine ----
#define GAME_ENTRY_kFxBurstOffset GAME_AT(8012A724)
#define GAME_ENTRY_kFxBurstOffsetSave GAME_AT(8012A730)
#define GAME_ENTRY_kFxBurstOffsetCounts GAME_AT(8012A770)
#define GAME_ENTRY_kFxBurstOffsetFixed GAME_AT(8012A778)
#define GAME_ENTRY_kFxBurstOffsetFixedNext GAME_AT(8012A7B0)
#define GAME_ENTRY_kFxBurstOffsetFixedY GAME_AT(8012A7C0)
#define GAME_ENTRY_kFxBurstOffsetRandom GAME_AT(8012A7C4)
#define GAME_ENTRY_kFxBurstOffsetDraw GAME_AT(8012A7E8)
#define GAME_ENTRY_kFxBurstOffsetPiece GAME_AT(8012A7F0)
#define GAME_ENTRY_kFxBurstOffsetMirror GAME_AT(8012A830)
#define GAME_ENTRY_kFxBurstOffsetX GAME_AT(8012A834)
#define GAME_ENTRY_kFxBurstOffsetNext GAME_AT(8012A838)
#define GAME_ENTRY_kFxBurstOffsetY GAME_AT(8012A848)
#define GAME_ENTRY_kFxBurstOffsetRestore GAME_AT(8012A84C)
#define GAME_ENTRY_kFxBurstOffsetRestoreMore GAME_AT(8012A85C)
#define GAME_ENTRY_kFxBurstOffsetReturn GAME_AT(8012A870)
// The constants follow all sixteen macros here, where the groups above keep each pair together. A
// new fragment needs a line in both lists.
inline constexpr u32 kFxBurstOffset = GAME_ENTRY(kFxBurstOffset);
inline constexpr u32 kFxBurstOffsetSave = GAME_ENTRY(kFxBurstOffsetSave);
inline constexpr u32 kFxBurstOffsetCounts = GAME_ENTRY(kFxBurstOffsetCounts);
inline constexpr u32 kFxBurstOffsetFixed = GAME_ENTRY(kFxBurstOffsetFixed);
inline constexpr u32 kFxBurstOffsetFixedNext = GAME_ENTRY(kFxBurstOffsetFixedNext);
inline constexpr u32 kFxBurstOffsetFixedY = GAME_ENTRY(kFxBurstOffsetFixedY);
inline constexpr u32 kFxBurstOffsetRandom = GAME_ENTRY(kFxBurstOffsetRandom);
inline constexpr u32 kFxBurstOffsetDraw = GAME_ENTRY(kFxBurstOffsetDraw);
inline constexpr u32 kFxBurstOffsetPiece = GAME_ENTRY(kFxBurstOffsetPiece);
inline constexpr u32 kFxBurstOffsetMirror = GAME_ENTRY(kFxBurstOffsetMirror);
inline constexpr u32 kFxBurstOffsetX = GAME_ENTRY(kFxBurstOffsetX);
inline constexpr u32 kFxBurstOffsetNext = GAME_ENTRY(kFxBurstOffsetNext);
inline constexpr u32 kFxBurstOffsetY = GAME_ENTRY(kFxBurstOffsetY);
inline constexpr u32 kFxBurstOffsetRestore = GAME_ENTRY(kFxBurstOffsetRestore);
inline constexpr u32 kFxBurstOffsetRestoreMore = GAME_ENTRY(kFxBurstOffsetRestoreMore);
inline constexpr u32 kFxBurstOffsetReturn = GAME_ENTRY(kFxBurstOffsetReturn);

// ---- The section gate ----
inline constexpr u32 kGateStates = 0x80150CEC;   // 6 words by +1
// Each pair is four bytes, so with +7 at 0x85 the mask leaves 5: the opening list is at 0x80150C50
// and the closing list at 0x80150C52. The mask drops the top bit, so that bit does not affect the
// choice.
inline constexpr u32 kGateLists = 0x80150C3C;    // {opening list, closing list} halves by +7 & 0x7F
// Uses the same masked index, but with entries of two bytes: index 5 is at 0x80150CB6. The values
// are signed and must be loaded that way.
inline constexpr u32 kGateLimits = 0x80150CAC;   // camera limit set numbers (s16) by +7 & 0x7F
inline constexpr u32 kGateBox = 0x80150C34;
// The wide bank has the same number as the guarded gate's `kGateBank`, but the two are separate
// constants, so changing one leaves the other as it was.
inline constexpr u8 kGateBankWide = 168, kGateBankPlain = 80;
// A second name for one guest byte or word, not storage of its own: a write through either name is
// seen through both.
inline constexpr u32 kGateTransitFlag = kTransitionHold;  // `gate_transit_flag`

#define GAME_ENTRY_kSectionGateUpdate GAME_AT(80129240)
#define GAME_ENTRY_kSectionGateInit GAME_AT(801292AC)
#define GAME_ENTRY_kSectionGateInitPlain GAME_AT(8012931C)
#define GAME_ENTRY_kSectionGateInitWide GAME_AT(8012932C)
#define GAME_ENTRY_kSectionGateInitTail GAME_AT(8012935C)
#define GAME_ENTRY_kSectionGateWait GAME_AT(80129398)
#define GAME_ENTRY_kSectionGateWaitTest GAME_AT(8012939C)
#define GAME_ENTRY_kSectionGateWaitTouch GAME_AT(801293DC)
#define GAME_ENTRY_kSectionGateWaitList GAME_AT(8012941C)
#define GAME_ENTRY_kSectionGateWaitExit GAME_AT(80129448)
#define GAME_ENTRY_kSectionGateOpen GAME_AT(8012945C)
#define GAME_ENTRY_kSectionGatePass GAME_AT(80129510)
#define GAME_ENTRY_kSectionGateClose GAME_AT(801295C8)
#define GAME_ENTRY_kSectionGateIdle GAME_AT(80129664)
// These fourteen constants repeat the macro list above in the same order, one for each entry of
// the section gate.
inline constexpr u32 kSectionGateUpdate = GAME_ENTRY(kSectionGateUpdate);
inline constexpr u32 kSectionGateInit = GAME_ENTRY(kSectionGateInit);
inline constexpr u32 kSectionGateInitPlain = GAME_ENTRY(kSectionGateInitPlain);
inline constexpr u32 kSectionGateInitWide = GAME_ENTRY(kSectionGateInitWide);
inline constexpr u32 kSectionGateInitTail = GAME_ENTRY(kSectionGateInitTail);
inline constexpr u32 kSectionGateWait = GAME_ENTRY(kSectionGateWait);
inline constexpr u32 kSectionGateWaitTest = GAME_ENTRY(kSectionGateWaitTest);
inline constexpr u32 kSectionGateWaitTouch = GAME_ENTRY(kSectionGateWaitTouch);
inline constexpr u32 kSectionGateWaitList = GAME_ENTRY(kSectionGateWaitList);
inline constexpr u32 kSectionGateWaitExit = GAME_ENTRY(kSectionGateWaitExit);
inline constexpr u32 kSectionGateOpen = GAME_ENTRY(kSectionGateOpen);
inline constexpr u32 kSectionGatePass = GAME_ENTRY(kSectionGatePass);
inline constexpr u32 kSectionGateClose = GAME_ENTRY(kSectionGateClose);
inline constexpr u32 kSectionGateIdle = GAME_ENTRY(kSectionGateIdle);

} // namespace game
