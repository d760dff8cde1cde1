// Guest addresses of the table-driven objects of the effect pool: the placed objects of kind
// 26 (their look and two windows from a variant table), the table-started family of kind 30
// (started from a 5-byte variant entry, then run by the state table, with its riser, pinned,
// one-shot, held, emitter, idle, particle and offset states and the emitter's particle
// spawner), the sprite of kind 35 that rides above its owner, and kind 40's flung spark and
// bouncing debris; the game data tables they read and the fields of theirs the record
// layout does not name.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- Placed objects (effect kind 26) ----
#define GAME_ENTRY_kPlacedUpdate GAME_AT(8012CFF4)
inline constexpr u32 kPlacedUpdate = GAME_ENTRY(kPlacedUpdate);  // `placed_update`
#define GAME_ENTRY_kPlacedStart GAME_AT(8012D0E4)
inline constexpr u32 kPlacedStart = GAME_ENTRY(kPlacedStart);  // `placed_start`
#define GAME_ENTRY_kPlacedAnimate GAME_AT(8012D190)
inline constexpr u32 kPlacedAnimate = GAME_ENTRY(kPlacedAnimate);  // `placed_animate`
#define GAME_ENTRY_kObjVisibleUpdateXy GAME_AT(8012D1D8)
inline constexpr u32 kObjVisibleUpdateXy = GAME_ENTRY(kObjVisibleUpdateXy);  // `obj_visible_update_xy`
#define GAME_ENTRY_kObjInViewXy GAME_AT(8012D274)
inline constexpr u32 kObjInViewXy = GAME_ENTRY(kObjInViewXy);  // `obj_in_view_xy`

inline constexpr u8 kPlacedKind = 26;
// 4-byte variant entries {bank, animation, flags, margin set}, indexed by +7.
inline constexpr u32 kPlacedVariants = 0x80151DE0;
inline constexpr u32 kPlacedVariantFlags = kPlacedVariants + 2;
// 4-byte margin sets {drawing x, drawing y, keeping x, keeping y}; its entry n is the
// variant table's entry n + 1.
inline constexpr u32 kPlacedMargins = 0x80151DE4;
inline constexpr u32 kPlacedStates = 0x80151DE8;  // state routine words
inline constexpr u8 kPlacedLayerMask = 0x0F;
inline constexpr u8 kPlacedSpawnAgain = 0x40;  // freed with obj_free_clear_link
inline constexpr u8 kPlacedAnimated = 0x80;
inline constexpr u32 kViewWidth = 320;          // the drawing window, before its margins
inline constexpr u32 kViewHeight = 240;         // the keeping window's height

// ---- Table-started objects (effect kind 30) ----
#define GAME_ENTRY_kTableObjRun GAME_AT(8012D2D8)
inline constexpr u32 kTableObjRun = GAME_ENTRY(kTableObjRun);  // `table_obj_run`
#define GAME_ENTRY_kTableObjStart GAME_AT(8012D314)
inline constexpr u32 kTableObjStart = GAME_ENTRY(kTableObjStart);  // `table_obj_start` (state 0)
#define GAME_ENTRY_kTableObjRiser GAME_AT(8012D3FC)
inline constexpr u32 kTableObjRiser = GAME_ENTRY(kTableObjRiser);  // state 1
#define GAME_ENTRY_kTableObjPinned GAME_AT(8012D594)
inline constexpr u32 kTableObjPinned = GAME_ENTRY(kTableObjPinned);  // state 2
#define GAME_ENTRY_kTableObjPinnedRest GAME_AT(8012D5B4)
inline constexpr u32 kTableObjPinnedRest = GAME_ENTRY(kTableObjPinnedRest);
#define GAME_ENTRY_kTableObjOnce GAME_AT(8012D62C)
inline constexpr u32 kTableObjOnce = GAME_ENTRY(kTableObjOnce);  // state 3
#define GAME_ENTRY_kTableObjHeld GAME_AT(8012D6AC)
inline constexpr u32 kTableObjHeld = GAME_ENTRY(kTableObjHeld);  // state 4
#define GAME_ENTRY_kTableObjEmitter GAME_AT(8012D740)
inline constexpr u32 kTableObjEmitter = GAME_ENTRY(kTableObjEmitter);  // state 5
#define GAME_ENTRY_kTableObjEmitterSlot GAME_AT(8012D890)
inline constexpr u32 kTableObjEmitterSlot = GAME_ENTRY(kTableObjEmitterSlot);  // its return's delay slot
#define GAME_ENTRY_kTableObjIdle GAME_AT(8012D894)
inline constexpr u32 kTableObjIdle = GAME_ENTRY(kTableObjIdle);  // state 6
#define GAME_ENTRY_kTableObjParticle GAME_AT(8012D89C)
inline constexpr u32 kTableObjParticle = GAME_ENTRY(kTableObjParticle);  // state 7
#define GAME_ENTRY_kTableObjOffset GAME_AT(8012D918)
inline constexpr u32 kTableObjOffset = GAME_ENTRY(kTableObjOffset);  // state 8
#define GAME_ENTRY_kTableObjSpawnParticle GAME_AT(8012D9EC)
inline constexpr u32 kTableObjSpawnParticle = GAME_ENTRY(kTableObjSpawnParticle);

inline constexpr u8 kTableObjKind = 30;
inline constexpr u32 kTableObjStates = 0x80151DF0;    // nine state routine words
inline constexpr u32 kTableObjVariants = 0x80151E14;  // 5-byte entries {bank, palette, layer, animation, state}
inline constexpr u32 kTableObjVariantBytes = 5;
inline constexpr u8 kTableObjBankPalette = 255;       // a palette byte that takes the bank's own
inline constexpr u32 kEmitterOffsets = 0x80151E74;    // 8-byte {dx_a, dy_a, dx_b, dy_b}, four
inline constexpr u32 kEmitterFrameBytes = 0x80151E94; // by the parent's frame: 0 none, n record n - 1
// The record's own fields.
inline constexpr u32 kTableObjStarted = 2;      // byte: the first call has run
inline constexpr u32 kTableObjEnding = 3;       // byte, riser: its end animation runs
inline constexpr u32 kTableObjParent = 28;      // word: the parent record
inline constexpr u32 kTableObjCountdown = 56;   // byte, riser: frames to its end animation
inline constexpr u32 kTableObjDirection = 56;   // byte, particle: its direction
inline constexpr u32 kTableObjOffsetX = 59;     // signed byte, offset state
inline constexpr u32 kTableObjOffsetY = 60;     // signed byte
// The parent's fields these read and write.
inline constexpr u32 kParentHold = 80;         // byte: the held state lives while it is set
inline constexpr u32 kParentPlayerNear = 82;   // byte: the riser came within reach of the player
inline constexpr u16 kRiserParentSignature = 0x0128;   // kind 40 with +7 = 1
inline constexpr u16 kPinnedParentSignature = 0x0028;  // kind 40 with +7 = 0
inline constexpr u8 kEmitterParentKind = 39;
inline constexpr u32 kRiserSpeed = 0x00060000;  // 6 pixels a frame upwards
inline constexpr u8 kRiserFrames = 50;
inline constexpr u8 kRiserEndAnim = 23;
inline constexpr u32 kRiserReach = 15;          // pixels either way on both axes
inline constexpr u8 kEmitterVariantA = 5;       // takes the records' first offset pair
inline constexpr u8 kParticleVariant = 7;
inline constexpr u32 kParticleSpeed = 256;
inline constexpr u8 kParticleSideIndex = 3;     // its direction turns with the emitter's flip
inline constexpr u8 kParticleDown = 112, kParticleRight = 96, kParticleLeft = 128;

// ---- The sprite that rides above its owner (effect kind 35) ----
#define GAME_ENTRY_kRiderSprite GAME_AT(8012EBE8)
inline constexpr u32 kRiderSprite = GAME_ENTRY(kRiderSprite);
#define GAME_ENTRY_kRiderSpriteScale GAME_AT(8012EC00)
inline constexpr u32 kRiderSpriteScale = GAME_ENTRY(kRiderSpriteScale);
#define GAME_ENTRY_kRiderSpriteDispatch GAME_AT(8012EC08)
inline constexpr u32 kRiderSpriteDispatch = GAME_ENTRY(kRiderSpriteDispatch);
#define GAME_ENTRY_kRiderSpriteSetUp GAME_AT(8012EC98)
inline constexpr u32 kRiderSpriteSetUp = GAME_ENTRY(kRiderSpriteSetUp);  // state 0
#define GAME_ENTRY_kRiderSpriteFollow GAME_AT(8012ED60)
inline constexpr u32 kRiderSpriteFollow = GAME_ENTRY(kRiderSpriteFollow);  // state 1
#define GAME_ENTRY_kRiderSpriteIdle GAME_AT(8012EDEC)
inline constexpr u32 kRiderSpriteIdle = GAME_ENTRY(kRiderSpriteIdle);  // state 2

inline constexpr u8 kRiderKind = 35;
inline constexpr u32 kRiderStates = 0x80151F6C;  // three state routine words
inline constexpr u8 kRiderBank = 84;
inline constexpr u8 kRiderLayer = 8;
inline constexpr u8 kRiderOwnerKind = 47;
inline constexpr u32 kRiderLift = 26;            // pixels above the owner, before its byte's share
inline constexpr u8 kRiderAnimPlain = 2, kRiderAnimOther = 3;
inline constexpr u32 kRiderOwner = 56;         // word: the owner record
inline constexpr u32 kRiderShow = 60;          // byte, written by the owner
inline constexpr u32 kOwnerLiftByte = 50;      // owner byte: one more pixel of lift each 16
inline constexpr u32 kOwnerRider = 76;         // owner word: the rider it keeps
inline constexpr u8 kRiderRemove = 0, kRiderFinish = 2, kRiderHidden = 3;

// ---- Flung spark and bouncing debris (effect kind 40) ----
#define GAME_ENTRY_kFlungFx GAME_AT(8012EDF4)
inline constexpr u32 kFlungFx = GAME_ENTRY(kFlungFx);
#define GAME_ENTRY_kFlungFxDispatch GAME_AT(8012EE08)
inline constexpr u32 kFlungFxDispatch = GAME_ENTRY(kFlungFxDispatch);
#define GAME_ENTRY_kFlungFxSetUp GAME_AT(8012EE30)
inline constexpr u32 kFlungFxSetUp = GAME_ENTRY(kFlungFxSetUp);  // state 0
#define GAME_ENTRY_kFlungSparkSetUp GAME_AT(8012EEE0)
inline constexpr u32 kFlungSparkSetUp = GAME_ENTRY(kFlungSparkSetUp);  // slot 3
#define GAME_ENTRY_kDebrisSetUp GAME_AT(8012EF54)
inline constexpr u32 kDebrisSetUp = GAME_ENTRY(kDebrisSetUp);  // slot 4
#define GAME_ENTRY_kFlungSparkRun GAME_AT(8012F028)
inline constexpr u32 kFlungSparkRun = GAME_ENTRY(kFlungSparkRun);  // state 1
#define GAME_ENTRY_kDebrisRun GAME_AT(8012F098)
inline constexpr u32 kDebrisRun = GAME_ENTRY(kDebrisRun);  // state 2
#define GAME_ENTRY_kDebrisTail GAME_AT(8012F188)
inline constexpr u32 kDebrisTail = GAME_ENTRY(kDebrisTail);

inline constexpr u8 kFlungKind = 40;
// 4-byte entries {animation, layer, follow-up state, velocity set}, indexed by +7.
inline constexpr u32 kFlungParams = 0x80151F78;
inline constexpr u32 kDebrisVelocitySets = 0x80151F84;  // 8 bytes {vx mask, vy}, two
inline constexpr u32 kDebrisAnims = 0x80151F94;         // eight animation bytes
inline constexpr u32 kFlungStates = 0x80151F9C;         // five routine words
inline constexpr u32 kFlungSetUpSlots = kFlungStates + 8;  // + 4 x follow-up state
inline constexpr u8 kFlungBank = 95, kSparkBank = 9;
inline constexpr u32 kFlungSparkSpeed = 0x300;
inline constexpr u8 kSparkAnimBase = 42;
inline constexpr u32 kDebrisGravity = 0x4000;
inline constexpr u8 kDebrisTrailFrames = 60;
inline constexpr u32 kDebrisBounceAttr = 16;  // the least tile attribute it bounces on
inline constexpr u32 kDebrisKickMask = 0x1FF;
inline constexpr u8 kDebrisTrailParam = 1;
inline constexpr u32 kDebrisBounced = 2;      // byte
inline constexpr u32 kDebrisTrailTimer = 56;  // byte

} // namespace game
