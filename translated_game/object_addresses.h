// Guest addresses of the game's object services (records and pools, scene reset, lists by
// kind, animation scripts, movement, visibility and draw lists, random numbers and
// directions, aiming, panned sound, distance), the layout of `obj_record` and the pools,
// records, globals and data tables they use. The single place for these: the routines, their
// rows and their tests, and the later game areas that take and walk object records, read them
// from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"  // the layer records and the camera
#include "translated_game/game_sound_addresses.h"  // `sfx_voice_alloc`, which the panned sound calls

namespace game {

// ---- `obj_record`: field offsets ----
inline constexpr u32 kObjInUse = 0;        // byte: 0 free, 1 taken, 2 spared by the purge
inline constexpr u32 kObjState = 1;        // byte
inline constexpr u32 kObjSubState = 2;     // byte
inline constexpr u32 kObjByte3 = 3;        // byte
inline constexpr u32 kObjByte4 = 4;        // byte
inline constexpr u32 kObjVisible = 5;      // byte
inline constexpr u32 kObjKind = 6;         // byte
inline constexpr u32 kObjParam = 7;        // byte
inline constexpr u32 kObjSpawnLink = 8;    // word: the `spawn_entry` that made it, or 0
inline constexpr u32 kObjX = 12;           // 16.16; whole pixels at +14
inline constexpr u32 kObjXPixel = 14;
inline constexpr u32 kObjY = 16;           // 16.16; whole pixels at +18
inline constexpr u32 kObjYPixel = 18;
inline constexpr u32 kObjVx = 20;          // 16.16, added to x
inline constexpr u32 kObjVy = 24;          // 16.16, subtracted from y (positive = up)
inline constexpr u32 kObjAx = 28;          // 16.16, added to vx
inline constexpr u32 kObjAy = 32;          // 16.16, subtracted from vy
inline constexpr u32 kObjPalette = 36;     // byte
inline constexpr u32 kObjFlip = 37;        // byte: 0x40 x, 0x80 y
inline constexpr u32 kObjDrawLayer = 38;   // byte: draw list 0-12, 255 for 12
inline constexpr u32 kObjAnimBank = 39;    // byte
inline constexpr u32 kObjAnimEntry = 40;   // word: the current `anim_entry`
inline constexpr u32 kObjVramSlot = 44;    // half
inline constexpr u32 kObjFrame = 46;       // half: bit 15 end mark, bits 0-11 image
inline constexpr u32 kObjAnimNumber = 48;  // byte
inline constexpr u32 kObjFrameTimer = 49;  // byte
inline constexpr u32 kObjFrameParam = 50;  // byte
inline constexpr u32 kObjMapContact = 51;  // byte
inline constexpr u32 kObjPrevX = 52;       // half `prev_x`
inline constexpr u32 kObjPrevY = 54;       // half `prev_y`
inline constexpr u32 kObjProbeBox = 56;    // word
inline constexpr u32 kObjWork57 = 57;      // byte
inline constexpr u32 kObjHitbox = 60;      // word
inline constexpr u32 kObjSolidContact = 64;
inline constexpr u32 kObjSideProbe = 65;
inline constexpr u32 kObjVerticalProbe = 66;
inline constexpr u32 kObjGroundMode = 67;
inline constexpr u32 kObjDamageClass = 68;
inline constexpr u32 kObjContactDamage = 69;
inline constexpr u32 kObjHitLock = 70;
inline constexpr u32 kObjLife = 71;
inline constexpr u32 kObjTargetCount = 72;  // byte, main pool
inline constexpr u32 kObjImageTable = 73;   // byte, 80- and 96-byte records
inline constexpr u32 kObjImageLoaded = 74;  // half
inline constexpr u32 kObjImageBase = 76;    // word
inline constexpr u32 kObjHotSpotX = 80;     // half, 96-byte records
inline constexpr u32 kObjHotSpotY = 82;     // half

// The flip byte's bits: the record mirrored in x, in y.
inline constexpr u8 kFlipX = 0x40;
inline constexpr u8 kFlipY = 0x80;

// ---- The pools (`obj_pool`): base, record size, records, end ----
struct ObjPool {
    u32 base, record_bytes, records;
    constexpr u32 bytes() const { return record_bytes * records; }
    constexpr u32 end() const { return base + bytes(); }
};
inline constexpr ObjPool kPoolMain{0x8015B174, 96, 64};   // `obj_pool_main`
inline constexpr ObjPool kPoolP2{0x801B12AC, 96, 32};     // `obj_pool_p2`
inline constexpr ObjPool kPoolP3{0x801D184C, 64, 64};     // `obj_pool_p3`
inline constexpr ObjPool kPoolP4{0x801B1EEC, 80, 32};     // `obj_pool_p4`
inline constexpr ObjPool kPoolFx{0x801CF848, 64, 128};    // `obj_pool_fx`
inline constexpr ObjPool kPoolSmall{0x801CF540, 24, 32};  // `obj_pool_small`
inline constexpr ObjPool kPoolScreen{0x8015604C, 64, 63}; // `obj_pool_screen`, the menus' own
// The pools' per-kind routine words (game data), indexed by the kind byte without a bound.
// The effect pool's loop is `fx_update_all`; the loops over the others are the stage's own
// code's, not the image's.
inline constexpr u32 kKindTableP2 = 0x8015022C;  // 28 words
inline constexpr u32 kKindTableP3 = 0x8015027C;  // 8 words
inline constexpr u32 kKindTableFx = 0x8015029C;

// Records of the same layout outside the pools.
inline constexpr u32 kPlayerRecord = 0x8015E23C;  // `player_record`, 168 bytes
inline constexpr u32 kPlayerRecordBytes = 168;
inline constexpr u32 kObjFixed96 = 0x801D2890;    // `obj_fixed_96`
inline constexpr u32 kObjFixed96Bytes = 96;
inline constexpr u32 kObjFixed64 = 0x801C7390;    // `obj_fixed_64`
inline constexpr u32 kObjFixed64Words = 16;

// ---- Stage and scene globals ----
inline constexpr u32 kSpawnList = 0x801C2B3C;        // `spawn_list`: 256 `spawn_entry`s of 8 bytes
inline constexpr u32 kSpawnEntryBytes = 8;
inline constexpr u32 kSpawnAllocTable = 0x80138474;  // `spawn_alloc_table`: routine words
inline constexpr u32 kPoolDescTable = 0x801387C8;    // `pool_desc_table`
inline constexpr u8 kLinkSpawnAgain = 0;             // flag byte left by obj_free_clear_link
inline constexpr u8 kLinkSpent = 16;                 // flag byte left by obj_free_mark_link
inline constexpr u32 kSceneVarsB = 0x801B297C;       // `scene_vars_b`, 44 bytes
inline constexpr u32 kSceneVarsBBytes = 44;
inline constexpr u32 kFadeFlags = 0x801B299A;
inline constexpr u32 kFadeLevels = 0x801B299B;       // three bytes
inline constexpr u8 kFadeNeutral = 128;
inline constexpr u32 kSceneVarsA = 0x801B2948;       // `scene_vars_a`, 10 bytes
inline constexpr u32 kSceneVarsABytes = 10;
inline constexpr u32 kStageAreaRecords = 0x801B2920; // `stage_area_records`
inline constexpr u32 kStageAreaBytes = 24;
inline constexpr u32 kStageSlotTable = 0x801B28FC;   // `stage_slot_table`
inline constexpr u32 kStageSlotBytes = 32;
inline constexpr u32 kMessageStateA = 0x801C73D4;    // `message_state_a`
inline constexpr u32 kMessageStateB = 0x801C73E8;    // `message_state_b`

// ---- Lists and tables ----
inline constexpr u32 kObjKindList = 0x801B1040;      // `obj_kind_list`: 128 record words
inline constexpr u32 kAnimBankTable = 0x8014FF74;    // `anim_bank_table`
inline constexpr u32 kDrawListPtrs = 0x80138428;     // `draw_list_ptrs`: 13 words
inline constexpr u32 kDrawListCaps = 0x8013845C;     // `draw_list_caps`: 13 signed bytes
inline constexpr u32 kDrawListCounts = 0x8015C978;   // `draw_list_counts`: 13 bytes
inline constexpr u32 kDrawLists = 13;
inline constexpr u32 kDrawLayerLast = 255;           // a layer byte that stands for list 12
inline constexpr u32 kRngState = 0x8015D220;         // `rng_state`
inline constexpr u32 kRngSeed = 0xD2706CA4;          // what the root task stores there
inline constexpr u32 kQuarterSineTable = 0x801395F0; // `quarter_sine_table`: 65 halves
inline constexpr u32 kArcAimSteps = 0x8013846C;      // `arc_aim_steps`: five bytes
inline constexpr u32 kArcAimStepsEnd = 0x80138471;

// ---- Routines of other areas these call ----
#define GAME_ENTRY_kFadeReset GAME_AT(8010BBB8)
inline constexpr u32 kFadeReset = GAME_ENTRY(kFadeReset);  // `fade_reset`

// ---- Records and pools ----
#define GAME_ENTRY_kObjAlloc GAME_AT(8010559C)
inline constexpr u32 kObjAlloc = GAME_ENTRY(kObjAlloc);
#define GAME_ENTRY_kObjAllocAfter GAME_AT(801055E4)
inline constexpr u32 kObjAllocAfter = GAME_ENTRY(kObjAllocAfter);
#define GAME_ENTRY_kObjAllocP2 GAME_AT(80105628)
inline constexpr u32 kObjAllocP2 = GAME_ENTRY(kObjAllocP2);
#define GAME_ENTRY_kObjAllocP2After GAME_AT(80105670)
inline constexpr u32 kObjAllocP2After = GAME_ENTRY(kObjAllocP2After);
#define GAME_ENTRY_kObjAllocP3 GAME_AT(801056B4)
inline constexpr u32 kObjAllocP3 = GAME_ENTRY(kObjAllocP3);
#define GAME_ENTRY_kObjAllocP4 GAME_AT(801056F4)
inline constexpr u32 kObjAllocP4 = GAME_ENTRY(kObjAllocP4);
#define GAME_ENTRY_kObjAllocP4After GAME_AT(80105734)
inline constexpr u32 kObjAllocP4After = GAME_ENTRY(kObjAllocP4After);
#define GAME_ENTRY_kObjAllocFx GAME_AT(80105770)
inline constexpr u32 kObjAllocFx = GAME_ENTRY(kObjAllocFx);
#define GAME_ENTRY_kObjAllocFxAfter GAME_AT(801057B0)
inline constexpr u32 kObjAllocFxAfter = GAME_ENTRY(kObjAllocFxAfter);
#define GAME_ENTRY_kObjAllocSmall GAME_AT(801057EC)
inline constexpr u32 kObjAllocSmall = GAME_ENTRY(kObjAllocSmall);
#define GAME_ENTRY_kSpawnAllocCall GAME_AT(8010582C)
inline constexpr u32 kSpawnAllocCall = GAME_ENTRY(kSpawnAllocCall);
#define GAME_ENTRY_kObjFree GAME_AT(80105864)
inline constexpr u32 kObjFree = GAME_ENTRY(kObjFree);
#define GAME_ENTRY_kObjFreeMarkLink GAME_AT(80105888)
inline constexpr u32 kObjFreeMarkLink = GAME_ENTRY(kObjFreeMarkLink);
#define GAME_ENTRY_kObjFreeClearLink GAME_AT(801058BC)
inline constexpr u32 kObjFreeClearLink = GAME_ENTRY(kObjFreeClearLink);

// ---- Scene reset and purge ----
#define GAME_ENTRY_kObjPoolsReset GAME_AT(801058F0)
inline constexpr u32 kObjPoolsReset = GAME_ENTRY(kObjPoolsReset);
#define GAME_ENTRY_kObjPurgeMain GAME_AT(80105BEC)
inline constexpr u32 kObjPurgeMain = GAME_ENTRY(kObjPurgeMain);
#define GAME_ENTRY_kWordCopy GAME_AT(801061DC)
inline constexpr u32 kWordCopy = GAME_ENTRY(kWordCopy);

// ---- Lists by kind and world shift ----
#define GAME_ENTRY_kObjListKindP2 GAME_AT(80105C60)
inline constexpr u32 kObjListKindP2 = GAME_ENTRY(kObjListKindP2);
#define GAME_ENTRY_kObjListKindP3 GAME_AT(80105CD4)
inline constexpr u32 kObjListKindP3 = GAME_ENTRY(kObjListKindP3);
#define GAME_ENTRY_kObjListKind GAME_AT(80105D48)
inline constexpr u32 kObjListKind = GAME_ENTRY(kObjListKind);
#define GAME_ENTRY_kObjListKindP4 GAME_AT(80105DBC)
inline constexpr u32 kObjListKindP4 = GAME_ENTRY(kObjListKindP4);
#define GAME_ENTRY_kObjListKindFx GAME_AT(80105E30)
inline constexpr u32 kObjListKindFx = GAME_ENTRY(kObjListKindFx);
#define GAME_ENTRY_kObjListKindSmall GAME_AT(80105EA4)
inline constexpr u32 kObjListKindSmall = GAME_ENTRY(kObjListKindSmall);
#define GAME_ENTRY_kWorldShift GAME_AT(80105F18)
inline constexpr u32 kWorldShift = GAME_ENTRY(kWorldShift);

// ---- Animation scripts ----
#define GAME_ENTRY_kObjAnimSet GAME_AT(8010488C)
inline constexpr u32 kObjAnimSet = GAME_ENTRY(kObjAnimSet);
#define GAME_ENTRY_kObjAnimSetAt GAME_AT(801048DC)
inline constexpr u32 kObjAnimSetAt = GAME_ENTRY(kObjAnimSetAt);
#define GAME_ENTRY_kObjAnimAdvance GAME_AT(80104960)
inline constexpr u32 kObjAnimAdvance = GAME_ENTRY(kObjAnimAdvance);
#define GAME_ENTRY_kObjAnimStep GAME_AT(801049C0)
inline constexpr u32 kObjAnimStep = GAME_ENTRY(kObjAnimStep);
#define GAME_ENTRY_kObjAnimDone GAME_AT(80104A40)
inline constexpr u32 kObjAnimDone = GAME_ENTRY(kObjAnimDone);
// `anim_entry`: frame value half, duration byte (0 = 256), parameter byte.
inline constexpr u32 kAnimEntryBytes = 4;
inline constexpr u16 kAnimEndMark = 0x8000;

// ---- Movement ----
#define GAME_ENTRY_kObjMove GAME_AT(80104C34)
inline constexpr u32 kObjMove = GAME_ENTRY(kObjMove);
#define GAME_ENTRY_kObjMoveAccel GAME_AT(80104C58)
inline constexpr u32 kObjMoveAccel = GAME_ENTRY(kObjMoveAccel);
#define GAME_ENTRY_kObjMoveAccelX GAME_AT(80104C9C)
inline constexpr u32 kObjMoveAccelX = GAME_ENTRY(kObjMoveAccelX);
#define GAME_ENTRY_kObjMoveGravity GAME_AT(80104CCC)
inline constexpr u32 kObjMoveGravity = GAME_ENTRY(kObjMoveGravity);
#define GAME_ENTRY_kObjMoveX GAME_AT(80104D00)
inline constexpr u32 kObjMoveX = GAME_ENTRY(kObjMoveX);
#define GAME_ENTRY_kObjMoveY GAME_AT(80104D18)
inline constexpr u32 kObjMoveY = GAME_ENTRY(kObjMoveY);
#define GAME_ENTRY_kObjNearX GAME_AT(80104D30)
inline constexpr u32 kObjNearX = GAME_ENTRY(kObjNearX);

// ---- Visibility and draw lists ----
#define GAME_ENTRY_kObjOnScreen GAME_AT(801047C8)
inline constexpr u32 kObjOnScreen = GAME_ENTRY(kObjOnScreen);
#define GAME_ENTRY_kObjOnScreenMargin GAME_AT(80104820)
inline constexpr u32 kObjOnScreenMargin = GAME_ENTRY(kObjOnScreenMargin);
#define GAME_ENTRY_kObjVisibleUpdate GAME_AT(80104A68)
inline constexpr u32 kObjVisibleUpdate = GAME_ENTRY(kObjVisibleUpdate);
#define GAME_ENTRY_kObjVisibleUpdateMargin GAME_AT(80104AEC)
inline constexpr u32 kObjVisibleUpdateMargin = GAME_ENTRY(kObjVisibleUpdateMargin);
#define GAME_ENTRY_kObjDrawQueue GAME_AT(80104B84)
inline constexpr u32 kObjDrawQueue = GAME_ENTRY(kObjDrawQueue);
#define GAME_ENTRY_kDrawListsClear GAME_AT(80104C04)
inline constexpr u32 kDrawListsClear = GAME_ENTRY(kDrawListsClear);

// ---- Random numbers and directions ----
#define GAME_ENTRY_kRngNext GAME_AT(80104D68)
inline constexpr u32 kRngNext = GAME_ENTRY(kRngNext);
#define GAME_ENTRY_kDirectionTo GAME_AT(80104DB0)
inline constexpr u32 kDirectionTo = GAME_ENTRY(kDirectionTo);
#define GAME_ENTRY_kObjDirectionTo GAME_AT(801050E4)
inline constexpr u32 kObjDirectionTo = GAME_ENTRY(kObjDirectionTo);
#define GAME_ENTRY_kObjSetVelocityDir GAME_AT(80105120)
inline constexpr u32 kObjSetVelocityDir = GAME_ENTRY(kObjSetVelocityDir);

// ---- Aiming, panned sound and distance ----
#define GAME_ENTRY_kObjArcAim GAME_AT(801051D8)
inline constexpr u32 kObjArcAim = GAME_ENTRY(kObjArcAim);
#define GAME_ENTRY_kSfxPlayPanned GAME_AT(8010544C)
inline constexpr u32 kSfxPlayPanned = GAME_ENTRY(kSfxPlayPanned);
#define GAME_ENTRY_kPointDistance GAME_AT(801054B4)
inline constexpr u32 kPointDistance = GAME_ENTRY(kPointDistance);
#define GAME_ENTRY_kPointDistanceTail GAME_AT(801054E8)
inline constexpr u32 kPointDistanceTail = GAME_ENTRY(kPointDistanceTail);
#define GAME_ENTRY_kIsqrt GAME_AT(80105514)
inline constexpr u32 kIsqrt = GAME_ENTRY(kIsqrt);

// ---- Front-sequence effect records ----
// The effect records the front sequence places.
inline constexpr u32 kObjWatchedByte = 28;  // word: the guest address of a byte the effect follows
inline constexpr u32 kObjFxParam = 56;      // byte
inline constexpr u32 kObjFxSeqState = 57;   // byte: the sequence's state at creation
inline constexpr u32 kObjFxSeqCursor = 58;  // byte: the sequence's cursor at creation
// ---- Menu screen objects ----
// The 64-byte screen objects of the menus: what the index byte stands for, the blink timer,
// the release request, the palette copy, the chosen animation and the hidden byte.
inline constexpr u32 kObjScreenIndex = 56;   // byte
inline constexpr u32 kObjBlinkTimer = 58;    // byte
inline constexpr u32 kObjRelease = 59;       // byte: freed before drawing at the next step
inline constexpr u32 kObjPaletteCopy = 60;   // byte
inline constexpr u32 kObjAnimChoice = 61;    // byte
inline constexpr u32 kObjHidden = 62;        // byte: kept out of the draw lists
inline constexpr u32 kObjDescriptorFlags = 12;  // byte of a descriptor of kDamageTable
// ---- Later second-pool objects of the player ----
// The kind-specific bytes of the player's later second-pool objects (their meanings are in
// homing_and_burst_addresses.h), and the homing shot's claimed target.
inline constexpr u32 kObjWork84 = 84, kObjWork85 = 85, kObjWork86 = 86, kObjWork87 = 87, kObjWork88 = 88;
inline constexpr u32 kObjTarget = 56;  // word, homing shot: the claimed main-pool object, or 0
// ---- Thrown second-pool objects ----
// The thrown objects of the second pool (96-byte records); the gravity shot's command byte
// +84 is `kTargetContactCode` of the player's routines.
inline constexpr u32 kObjOwner = 84;          // word: the bound hitbox's owner
inline constexpr u32 kShotBounceAnim = 85;    // byte: the bounce animation plays
inline constexpr u32 kShotRollRight = 86;     // byte: animation 8 (rightward roll) shown
inline constexpr u32 kShotAirTicks = 87;      // byte: the air animation counter
inline constexpr u32 kShotRollDistance = 88;  // half: pixels rolled since the last step
inline constexpr u32 kShotFuse = 92;          // byte: frames left
inline constexpr u32 kOwnerStamp = 95;        // byte: the owner's stamp of its bound hitbox
inline constexpr u32 kCrawlerStepTimer = 85;  // byte: frames to the next step
inline constexpr u32 kCrawlerSteps = 86;      // byte: steps taken
// ---- Platform emitter ----
// The platform emitter's own fields (second-pool kind 5).
inline constexpr u32 kEmitterCountdown = 84;  // byte: emission time, or a platform's life
inline constexpr u32 kEmitterInterval = 85;   // byte: frames to the next platform
inline constexpr u32 kEmitterInRegion = 86;   // byte: a platform that started inside the region

// ---- Main-pool enemies ----
// The main-pool enemies' own bytes (their flight time is kObjCountdown, +80).
inline constexpr u32 kObjStateTimer = 81;   // byte: frames left in the current state
inline constexpr u32 kObjQueuedState = 82;  // byte: the state a pause hands on to
inline constexpr u32 kObjStance = 83;       // byte: 1 standing, 0 in the air (hitbox and row)
inline constexpr u32 kObjSecondLife = 81;   // byte: the walker's second zone's life
inline constexpr u32 kObjFirstLife = 82;    // byte: the walker's first zone's life
inline constexpr u32 kObjFirstShot = 83;    // byte: the next shot is the volley's first
inline constexpr u32 kObjStepSound = 84;    // byte: frames to the next step sound
inline constexpr u32 kObjKindPalette = 85;  // byte: the palette +36 returns to each frame
inline constexpr u32 kObjSavedPalette = 80;    // byte, bobbing target: the palette +36 returns to
inline constexpr u32 kObjHitsLeft = 81;        // byte: hits still to take
inline constexpr u32 kObjVariant = 82;         // byte: the variant of the spawn byte's high bits
inline constexpr u32 kObjFuse = 83;            // byte: the launch's frames
inline constexpr u32 kObjReleaseRequest = 84;  // byte: freed by its frame routine while set
// ---- Bobbing target, hovering aimer, variant object ----
// The kind-specific bytes of the bobbing target, the hovering aimer and the variant object
// beside those above (their meanings are in aimer_and_variant_addresses.h).
inline constexpr u32 kObjWork80 = 80, kObjWork81 = 81, kObjWork82 = 82, kObjWork83 = 83, kObjWork90 = 90,
                     kObjWork91 = 91;
// ---- Effect kind 57 ----
// Effect kind 57's bytes (the set-up's table index, which the falling charge counts its rest
// down in; the offsets from the parent or of a debris piece's probe point; the parent's
// expected kind and variant; the parent) and the bytes of the parent it reads or writes.
inline constexpr u32 kChargeParent = 28;       // word: the parent record
inline constexpr u32 kChargeIndex = 56;        // byte
inline constexpr u32 kChargeOffsetX = 57;      // s8
inline constexpr u32 kChargeOffsetY = 58;      // s8
inline constexpr u32 kChargeParentKind = 59;   // byte
inline constexpr u32 kChargeParentParam = 60;  // byte
inline constexpr u32 kParentFrameIndex = 83;   // byte of the parent: subtype 0's first frame
inline constexpr u32 kParentMessage = 91;      // byte of the parent: 1 landed, 2 burst
// Effect kind 61's bytes and its kind-86 parent's command byte.
inline constexpr u32 kOverlayParent = 28;     // word
inline constexpr u32 kOverlayTableByte = 56;  // byte: the set-up's, then the pause countdown
inline constexpr u32 kOverlayHidden = 57;     // byte: 1 hidden
inline constexpr u32 kOverlayLandLine = 58;   // s16
inline constexpr u32 kParentCommand = 81;     // byte of the parent: 255 none
// The ring controller's words and bytes, and its main-pool members'.
inline constexpr u32 kRingHead = 12;        // word: the first member
inline constexpr u32 kRingTarget = 16;      // word: the line phase's member, or 0
inline constexpr u32 kRingCommand = 21;     // byte
inline constexpr u32 kRingReferenceX = 22;  // s16
inline constexpr u32 kRingOwner = 76;       // word of a member: the controller
inline constexpr u32 kRingOrder = 82;       // byte of a member: its order code
inline constexpr u32 kRingNext = 84;        // word of a member: the next member

// ---- Effect group pieces, fluttering particle, stream effect ----
// The effect group pieces' bytes (effect kind 2), the fluttering particle's (kind 3) and the
// stream effect's (kind 4).
inline constexpr u32 kGroupPieceGroup = kObjParam;       // byte: its group number
inline constexpr u32 kGroupPieceBounced = kObjSubState;  // byte: 1 once the bounce mode bounced
inline constexpr u32 kGroupPieceEntry = 56;              // byte: its entry's index in the group's list
inline constexpr u32 kGroupPieceMode = 57;               // byte: entry flags, then the motion mode
inline constexpr u32 kGroupPieceFlipTimer = 58;          // byte: frames to the next vertical flip
inline constexpr u32 kGroupPieceSpare = 59;              // byte: cleared by the spawn
inline constexpr u32 kGroupPiecePhase = 60;              // byte: the flicker phase, 0 or 1
inline constexpr u32 kGroupPieceAlwaysDrawn = 61;        // byte: 1 drawn every frame
inline constexpr u32 kFlutterDrop = 56;                  // byte: gravity-only frames left (rise)
inline constexpr u32 kFlutterPace = 57;                  // byte: animation pace (rise)
inline constexpr u32 kStreamPace = 56;                   // byte: animation pace
inline constexpr u32 kStreamSeedLeft = 57;               // byte: frames of seeding left

// ---- Effect records past +57 ----
// The effect records' kind-specific bytes past +57 (their meanings are in
// linked_effect_addresses.h).
inline constexpr u32 kObjWork58 = 58, kObjWork59 = 59, kObjWork60 = 60, kObjWork61 = 61, kObjWork62 = 62,
                     kObjWork63 = 63;
// ---- Effect kinds 46, 48, 53 and 55 ----
// The effect kinds 46, 48, 53 and 55: the marked record, the message sprite's mask, its
// companion's palette offset and entry, the parts' parent with its offsets and signature, its
// command byte, and the particle's swing timer.
inline constexpr u32 kObjMarkedTarget = 56;        // word, kind 46: the record it marks
inline constexpr u32 kObjWatchMask = 56;           // byte, kind 48: tested against the watched byte
inline constexpr u32 kObjCompanionTint = 57;       // byte, kind 48: added to the companion's palette
inline constexpr u32 kObjCompanionEntry = 58;      // byte, kind 48's companion: its entry less 1
inline constexpr u32 kObjParent = 28;              // word, kind 53: the parent record
inline constexpr u32 kObjPartMark = 56;            // byte, kind 53 (and cleared by kind 55)
inline constexpr u32 kObjPartOffsetX = 58;         // signed byte, kind 53
inline constexpr u32 kObjPartOffsetY = 59;         // signed byte, kind 53
inline constexpr u32 kObjParentSignature = 60;     // half, kind 53: the parent's +6 and +7
inline constexpr u32 kObjPartCommand = 81;         // byte of a kind-53 part's parent
inline constexpr u32 kObjSwingTimer = 58;          // s16, kind 55: frames to the next swing
// ---- Sparks, drifting particle, tethered riser, attached effects ----
// The effect-pool bytes of the sparks, the drifting particle, the tethered riser and the
// attached effects, and the two bytes of a parent record the last two read.
inline constexpr u32 kObjSparkQuadrant = 56;  // byte: the quadrant, then the direction
inline constexpr u32 kObjSparkLife = 57;      // byte: frames left of a flying spark
inline constexpr u32 kObjDriftFrames = 56;    // byte: its own frame count; drawn when odd
inline constexpr u32 kObjTetherParent = 56;   // word: the parent record
inline constexpr u32 kObjTetherCount = 60;    // byte: frames to the next sound
inline constexpr u32 kObjHeldObject = 80;     // word, on the parent: the record it holds
inline constexpr u32 kObjAttachControl = kObjWatchedByte;  // word: the owner's control byte, or 0
inline constexpr u32 kObjAttachParent = 56;   // word: the parent record
inline constexpr u32 kObjAttachKindWord = 60; // half: the parent's kind and +7 when attached
inline constexpr u32 kObjAttachDx = 62, kObjAttachDy = 63;  // s8: pixels from the parent
inline constexpr u32 kObjHidesAttached = 67;  // byte, on the parent: its attached effects not drawn
// ---- Owner-bound and attached effects ----
// The owner-bound and attached effects' own bytes (their meanings are in
// owner_bound_effect_addresses.h; the attached effect's parent is kObjParent), and the
// main-pool byte the scattered objects get.
inline constexpr u32 kObjFxCountdown = 56;  // byte: frames left
inline constexpr u32 kObjFxPhase = 57;      // byte: animation ticks to start into
inline constexpr u32 kObjFxSelector = 58;   // byte: an entry of a table by index
inline constexpr u32 kObjFxMatch = 59;      // byte: a number the owner's byte is compared with
inline constexpr u32 kObjFxOwner = 60;      // word: the owner record
inline constexpr u32 kObjWork95 = 95;

} // namespace game
