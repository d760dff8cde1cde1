// Guest addresses of the player's later second-pool objects: the burst projectile (kind 6)
// and its end, the accelerating and lobbed fliers (kinds 7 and 8), the player-following object
// (kind 9) with its movement, the per-frame routines of kinds 7 to 13, the player-frame hit
// sprite (kind 10), the extending anchor line (kind 11) and the homing shot (kind 12): their
// routines, state tables, boxes and the values they write. The single place for these: the
// routines, their rows and their tests read them here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/second_pool_addresses.h"  // `attach_to_player_frame`
#include "translated_game/spawn_addresses.h"

namespace game {

// ---- Routines of other areas these call ----
#define GAME_ENTRY_kFxKind24Spawn GAME_AT(8012CC3C)
// The address is written once, as bare hexadecimal digits in the GAME_ENTRY_ macro, and the
// constant is made from that macro. To move a routine, change the macro; the constant follows.
inline constexpr u32 kFxKind24Spawn = GAME_ENTRY(kFxKind24Spawn);  // `fx_spark_spawn` (spark_effects.cpp)

// ---- Shared by these kinds ----
inline constexpr u32 kPlayerFlipByte = kPlayerRecord + kObjFlip;  // the player's facing
// kHomingShotSetUp writes kBank9 to the animation bank byte and copies the half at kBankSlot9 to
// the shot's VRAM slot. The two belong together, so a change of bank needs both.
inline constexpr u8 kBank9 = 9, kBank41 = 41;
// Slot entries are two bytes each, so bank 41 lies 82 bytes into the table. The palette table
// below has one byte per bank, so there the same bank is 41 bytes in.
inline constexpr u32 kBank41Slot = kBankVramSlotTable + 2 * kBank41;  // half
inline constexpr u32 kBank41Palette = kBankPaletteTable + kBank41;   // byte
inline constexpr u32 kThirdPoolKindScatter = 4;  // the burst's shards

// ---- Burst projectile (kind 6) ----
#define GAME_ENTRY_kBurstFrame GAME_AT(80117B94)
inline constexpr u32 kBurstFrame = GAME_ENTRY(kBurstFrame);
#define GAME_ENTRY_kBurstSetUp GAME_AT(80117C30)
inline constexpr u32 kBurstSetUp = GAME_ENTRY(kBurstSetUp);
#define GAME_ENTRY_kBurstRun GAME_AT(80117D04)
inline constexpr u32 kBurstRun = GAME_ENTRY(kBurstRun);
#define GAME_ENTRY_kBurstHit GAME_AT(80117D40)
inline constexpr u32 kBurstHit = GAME_ENTRY(kBurstHit);
#define GAME_ENTRY_kBurstHit3 GAME_AT(80117D90)
inline constexpr u32 kBurstHit3 = GAME_ENTRY(kBurstHit3);
#define GAME_ENTRY_kBurstHit4 GAME_AT(80117DB0)
inline constexpr u32 kBurstHit4 = GAME_ENTRY(kBurstHit4);
#define GAME_ENTRY_kBurstFlight GAME_AT(80117DD0)
inline constexpr u32 kBurstFlight = GAME_ENTRY(kBurstFlight);
#define GAME_ENTRY_kBurstScatter GAME_AT(80117E2C)
inline constexpr u32 kBurstScatter = GAME_ENTRY(kBurstScatter);
#define GAME_ENTRY_kBurstEnd GAME_AT(80118004)
inline constexpr u32 kBurstEnd = GAME_ENTRY(kBurstEnd);
// Five words fill 20 bytes and end exactly at kBurstSubStates, so the last valid state is 4, whose
// word is at 0x80138F80. State 5 would read the first sub-state entry instead.
inline constexpr u32 kBurstStates = 0x80138F70;     // five words, by the state byte
inline constexpr u32 kBurstSubStates = 0x80138F84;  // three words, by +3
inline constexpr u32 kBurstProbeBox = 0x80138F60;
inline constexpr u32 kBurstFlightHitbox = 0x80138F68;
inline constexpr u32 kBurstScatterHitbox = 0x80138F6C;
inline constexpr u32 kBurstLiveCount = kVariantLiveCounts + 2;  // `shot_live_count` [2]
inline constexpr u8 kBurstKind = 6;
inline constexpr u8 kBurstLayer = 3, kBurstPalette = 23, kBurstLife = 2, kBurstColumn = 7;
inline constexpr u8 kBurstAnimFlight = 39, kBurstAnimScatter = 40, kBurstAnimEnd = 41;
inline constexpr u32 kBurstSfxLaunch = 32, kBurstSfxScatter = 33;
inline constexpr u32 kBurstSpeed = 0x50000;
// The countdowns are neighbouring single bytes (+85 to +87), so none of these lengths can go above
// 255.
inline constexpr u8 kBurstLength = 120, kBurstScatterEvery = 4, kBurstCentreEvery = 6;
// Fields: +4 the burst's first frame done, +84 burst chosen, +85 frames left, +86 and +87
// frames to the next scattered and centred shard, +88 the rolling parameter.
inline constexpr u32 kBurstStarted = kObjWork84, kBurstLeft = kObjWork85, kBurstToScatter = kObjWork86,
                     kBurstToCentre = kObjWork87, kBurstRolling = kObjWork88;

// ---- Per-frame routines of kinds 7 to 13 ----
#define GAME_ENTRY_kAccelFlierFrame GAME_AT(8011807C)
inline constexpr u32 kAccelFlierFrame = GAME_ENTRY(kAccelFlierFrame);
#define GAME_ENTRY_kLobFlierFrame GAME_AT(801182BC)
inline constexpr u32 kLobFlierFrame = GAME_ENTRY(kLobFlierFrame);
#define GAME_ENTRY_kFollowerFrame GAME_AT(801184A4)
inline constexpr u32 kFollowerFrame = GAME_ENTRY(kFollowerFrame);
#define GAME_ENTRY_kHitSpriteFrame GAME_AT(80118B2C)
inline constexpr u32 kHitSpriteFrame = GAME_ENTRY(kHitSpriteFrame);
#define GAME_ENTRY_kAnchorLineFrame GAME_AT(80118CC4)
inline constexpr u32 kAnchorLineFrame = GAME_ENTRY(kAnchorLineFrame);
#define GAME_ENTRY_kHomingShotFrame GAME_AT(801191B8)
// Calls the state routine first and only then reads the in-use byte, because kHomingShotBurst may
// just have freed the shot. Without that second look, a burst shot could go on to the off-screen
// path and lower the live count and its target's claim a second time.
inline constexpr u32 kHomingShotFrame = GAME_ENTRY(kHomingShotFrame);
#define GAME_ENTRY_kKind13Frame GAME_AT(80119580)
inline constexpr u32 kKind13Frame = GAME_ENTRY(kKind13Frame);
// Tables and boxes are packed together. Five words from here end at 0x80138FB0, where
// kLobFlierHitbox begins, so there is room for states 0 to 4 and none for a sixth.
inline constexpr u32 kAccelFlierStates = 0x80138F9C;
inline constexpr u32 kLobFlierStates = 0x80138FBC;
inline constexpr u32 kFollowerStates = 0x80138FD8;
inline constexpr u32 kHitSpriteStates = 0x8013906C;
inline constexpr u32 kAnchorLineStates = 0x80139084;
// Indexed by four times the state byte with no range test, so the state must stay within 0 to 4.
// State 1 reads 0x801390B4. A sixth word would be the first entry of kKind13States.
inline constexpr u32 kHomingShotStates = 0x801390B0;
inline constexpr u32 kKind13States = 0x801390C4;
// Kind 13's state routines (attack_object_addresses.h has the strike's fields).
#define GAME_ENTRY_kKind13SetUp GAME_AT(801195BC)
inline constexpr u32 kKind13SetUp = GAME_ENTRY(kKind13SetUp);
#define GAME_ENTRY_kKind13Run GAME_AT(801196C0)
inline constexpr u32 kKind13Run = GAME_ENTRY(kKind13Run);

// ---- Accelerating and lobbed fliers (kinds 7 and 8) ----
#define GAME_ENTRY_kAccelFlierSetUp GAME_AT(801180B8)
inline constexpr u32 kAccelFlierSetUp = GAME_ENTRY(kAccelFlierSetUp);
#define GAME_ENTRY_kAccelFlierFlight GAME_AT(8011817C)
inline constexpr u32 kAccelFlierFlight = GAME_ENTRY(kAccelFlierFlight);
#define GAME_ENTRY_kAccelFlierEnding GAME_AT(801181D4)
inline constexpr u32 kAccelFlierEnding = GAME_ENTRY(kAccelFlierEnding);
#define GAME_ENTRY_kLobFlierSetUp GAME_AT(801182F8)
inline constexpr u32 kLobFlierSetUp = GAME_ENTRY(kLobFlierSetUp);
#define GAME_ENTRY_kLobFlierFlight GAME_AT(801183C0)
inline constexpr u32 kLobFlierFlight = GAME_ENTRY(kLobFlierFlight);
#define GAME_ENTRY_kLobFlierEnding GAME_AT(8011843C)
inline constexpr u32 kLobFlierEnding = GAME_ENTRY(kLobFlierEnding);
inline constexpr u32 kAccelFlierHitbox = 0x80138F90, kAccelFlierProbeBox = 0x80138F94;
inline constexpr u32 kLobFlierHitbox = 0x80138FB0, kLobFlierProbeBox = 0x80138FB4;
inline constexpr u8 kFlierLayer = 3, kFlierLife = 2, kFlierColumn = 2, kLobPaletteStep = 4;
inline constexpr u8 kAccelFlierAnim = 6, kLobFlierAnim = 11;
inline constexpr u32 kAccelFlierSfx = 379, kLobFlierSfx = 381;
inline constexpr u32 kAccelFlierVx = 0x10000, kAccelFlierAx = 0x2000;
inline constexpr u32 kLobFlierVx = 0x18000, kLobFlierVy = 0x2E000, kLobFlierAy = 0x4000;
inline constexpr u8 kAccelBurstShards = 4, kAccelBurstGap = 10, kLobShards = 4, kLobShardVariant = 7;
// The work bytes are reused by each kind: kObjWork84 is a timer here, the phase of the anchor line
// and the heading of the homing shot. Their contents mean something only once the object's kind is
// known.
inline constexpr u32 kAccelBurstTimer = kObjWork84, kAccelBurstLeft = kObjWork85;
inline constexpr u32 kLobShardNumber = 56;  // byte of the kind-24 effect

// ---- Player-following object (kind 9) ----
#define GAME_ENTRY_kFollowerSetUp GAME_AT(801184E0)
inline constexpr u32 kFollowerSetUp = GAME_ENTRY(kFollowerSetUp);
#define GAME_ENTRY_kFollowerRun GAME_AT(801185A8)
inline constexpr u32 kFollowerRun = GAME_ENTRY(kFollowerRun);
#define GAME_ENTRY_kFollowerHit2 GAME_AT(80118614)
inline constexpr u32 kFollowerHit2 = GAME_ENTRY(kFollowerHit2);
#define GAME_ENTRY_kFollowerHit3 GAME_AT(80118640)
inline constexpr u32 kFollowerHit3 = GAME_ENTRY(kFollowerHit3);
#define GAME_ENTRY_kFollowerFollowOrCircle GAME_AT(8011866C)
inline constexpr u32 kFollowerFollowOrCircle = GAME_ENTRY(kFollowerFollowOrCircle);
#define GAME_ENTRY_kFollowerWindUp GAME_AT(80118724)
inline constexpr u32 kFollowerWindUp = GAME_ENTRY(kFollowerWindUp);
#define GAME_ENTRY_kFollowerDash GAME_AT(8011882C)
inline constexpr u32 kFollowerDash = GAME_ENTRY(kFollowerDash);
#define GAME_ENTRY_kFollowerRecoil GAME_AT(801188B4)
inline constexpr u32 kFollowerRecoil = GAME_ENTRY(kFollowerRecoil);
#define GAME_ENTRY_kFollowerLeave GAME_AT(801188FC)
inline constexpr u32 kFollowerLeave = GAME_ENTRY(kFollowerLeave);
#define GAME_ENTRY_kFollowerHitTimerStep GAME_AT(8011894C)
inline constexpr u32 kFollowerHitTimerStep = GAME_ENTRY(kFollowerHitTimerStep);  // `follower_hit_timer_step`
#define GAME_ENTRY_kFollowerTrackPlayer GAME_AT(801189B0)
inline constexpr u32 kFollowerTrackPlayer = GAME_ENTRY(kFollowerTrackPlayer);  // `follower_track_player`
#define GAME_ENTRY_kFollowerCirclePlayer GAME_AT(801189E8)
inline constexpr u32 kFollowerCirclePlayer = GAME_ENTRY(kFollowerCirclePlayer);  // `follower_circle_player`
#define GAME_ENTRY_kObjApproachPoint GAME_AT(80118A6C)
inline constexpr u32 kObjApproachPoint = GAME_ENTRY(kObjApproachPoint);  // `obj_approach_point`
// The five words end at 0x80139000, where kHitSpriteHitboxes starts, so +3 must stay within 0 to
// 4.
inline constexpr u32 kFollowerSubStates = 0x80138FEC;  // five words, by +3
inline constexpr u32 kFollowerHitbox = 0x80138FD0;
inline constexpr u32 kFollowerPermission = 0x801B29A0;  // `follower_permission`
inline constexpr u32 kPlayerChargeByte = kPlayerRecord + kPlayerCharge;             // +106
inline constexpr u32 kPlayerPendingSelection = kPlayerRecord + kPlayerChargeButton;  // +107
inline constexpr u8 kFollowerLayer = 4, kFollowerLife = 2, kFollowerColumn = 9, kFollowerHitColumn = 8;
inline constexpr u8 kFollowerAnimIdle = 15, kFollowerAnimWindUp = 16, kFollowerAnimDash = 17, kFollowerAnimRecoil = 18;
inline constexpr u32 kFollowerSfx = 95;
inline constexpr i32 kFollowerStartDx = 160, kFollowerStartDy = 256;
inline constexpr u32 kFollowerSpeed = 0x40000;
inline constexpr u8 kFollowerDashFrames = 60, kFollowerHitFrames = 20, kCircleBelow = 30;
inline constexpr u32 kFollowerHitTimer = kObjWork84, kFollowerUnused = kObjWork85, kFollowerRequest = kObjWork86,
                     kFollowerDashLeft = kObjWork87;
// Signed, because kCircleDy is negative; held in a u32 it would be 0xFFFFFFE8 and would compare as
// a huge distance.
inline constexpr i32 kTrackDx = 40, kCircleDx = 48, kCircleDy = -24;
inline constexpr u32 kCircleSpeed = 32;
// 1536 is 64 times 24, so a rate of 24 per pixel reaches the cap at a distance of 64 pixels.
// Changing either number moves that distance.
inline constexpr i32 kApproachNear = 7, kApproachPerPixel = 24, kApproachMost = 1536;

// ---- Player-frame hit sprite (kind 10) ----
#define GAME_ENTRY_kHitSpriteSetUp GAME_AT(80118B8C)
inline constexpr u32 kHitSpriteSetUp = GAME_ENTRY(kHitSpriteSetUp);
#define GAME_ENTRY_kHitSpriteFollow GAME_AT(80118BEC)
inline constexpr u32 kHitSpriteFollow = GAME_ENTRY(kHitSpriteFollow);
inline constexpr u32 kHitSpriteHitboxes = 0x80139000;  // 18 four-byte hitboxes
inline constexpr u32 kHitSpriteFrames = 0x80139048;    // 18 halves
// Bounds both tables above: 18 four-byte hitboxes take 72 bytes and end at kHitSpriteFrames, and
// 18 halves take 36 and end at kHitSpriteStates. An index of 18 already reads the data that
// follows.
inline constexpr u8 kHitSpriteFrameCount = 18;
inline constexpr u8 kHitSpriteKind = 10, kHitSpritePalette = 26, kHitSpriteLayer = 5;
inline constexpr u32 kHitSpriteSfx = 49;
// A second name for the player's kPlayerActionBusy byte, not separate storage, so a write through
// either name is seen through both.
inline constexpr u32 kPlayerHitSpriteWanted = kPlayerRecord + kPlayerActionBusy;  // byte +123

// ---- Extending anchor line (kind 11) ----
#define GAME_ENTRY_kAnchorLineSetUp GAME_AT(80118D24)
inline constexpr u32 kAnchorLineSetUp = GAME_ENTRY(kAnchorLineSetUp);
#define GAME_ENTRY_kAnchorLineRun GAME_AT(80118E18)
inline constexpr u32 kAnchorLineRun = GAME_ENTRY(kAnchorLineRun);
#define GAME_ENTRY_kAnchorLineHitBack GAME_AT(80118F68)
inline constexpr u32 kAnchorLineHitBack = GAME_ENTRY(kAnchorLineHitBack);
#define GAME_ENTRY_kAnchorLineHitOn GAME_AT(80118FAC)
inline constexpr u32 kAnchorLineHitOn = GAME_ENTRY(kAnchorLineHitOn);
#define GAME_ENTRY_kAnchorLineTip GAME_AT(80118FEC)
inline constexpr u32 kAnchorLineTip = GAME_ENTRY(kAnchorLineTip);
#define GAME_ENTRY_kAnchorLineProbe GAME_AT(80119058)
inline constexpr u32 kAnchorLineProbe = GAME_ENTRY(kAnchorLineProbe);
inline constexpr u32 kAnchorLineHitbox = 0x80139080;
inline constexpr u8 kAnchorLineKind = 11, kAnchorLinePalette = 24, kAnchorLineLayer = 4;
inline constexpr u8 kAnchorLineAnimOut = 56, kAnchorLineAnimHeld = 57;
inline constexpr u32 kAnchorLineSfx = 48;
// A link's in-use value is 128, while the marker made by kHomingShotSteer gets 1. Code that walks
// the third pool therefore can't take 1 as the only value for an object in use.
inline constexpr u8 kAnchorLineLinks = 8, kAnchorLineLinkKind = 5, kAnchorLineLinkInUse = 128;
inline constexpr u8 kAnchorLineReach = 12, kAnchorLineStep = 8, kAnchorAttr = 14;
inline constexpr u32 kAnchorLinePhase = kObjWork84, kAnchorLineCount = kObjWork85, kAnchorLineLinkCount = kObjWork86;
inline constexpr u32 kAnchorLineAnchored = kObjByte3;
// The attach point is kept in the speed fields, so anything that sets or applies this object's
// speed would overwrite or misread it. The PlayStation is little-endian, so the low half is at the
// field's own address and needs no added 2.
inline constexpr u32 kAnchorLineAttachX = kObjVx, kAnchorLineAttachY = kObjVy;  // low halves
inline constexpr u32 kAnchorLineLinkOwner = 20;  // word of the third-pool link
inline constexpr u32 kPlayerLineControl = kPlayerRecord + kPlayerGrapple;  // byte +124
inline constexpr u32 kPlayerLineAnchorX = kPlayerRecord + kPlayerAnchorX;
inline constexpr u32 kPlayerLineAnchorY = kPlayerRecord + kPlayerAnchorY;
inline constexpr u8 kLineOut = 1, kLineAnchored = 2;

// ---- Homing shot (kind 12) ----
#define GAME_ENTRY_kHomingShotSetUp GAME_AT(8011927C)
// The attach call must come before the 4-pixel nudge, which reads the x it placed. With a non-zero
// facing byte, x 100 becomes 104 and the heading 64; with zero, 96 and 192. The state is set to 1
// at once, so this runs a single time. It neither clears kObjTarget nor raises the live count
// itself.
inline constexpr u32 kHomingShotSetUp = GAME_ENTRY(kHomingShotSetUp);
#define GAME_ENTRY_kHomingShotSteer GAME_AT(80119340)
// A target claimed in this call passes the same in-use, life and visibility tests as an old one,
// so it can be dropped again at once. The claim stands even when no marker could be allocated.
// Without a target the heading is left alone and the shot flies straight on, searching again at
// the next call.
inline constexpr u32 kHomingShotSteer = GAME_ENTRY(kHomingShotSteer);
#define GAME_ENTRY_kHomingShotBurst GAME_AT(801194A0)
// The effect is made before the shot is freed, since kFxSpawnAt is handed the shot itself. The
// test for a zero claim count keeps the byte from wrapping to 255.
inline constexpr u32 kHomingShotBurst = GAME_ENTRY(kHomingShotBurst);
#define GAME_ENTRY_kHomingShotLook GAME_AT(80119518)
// Adding 8 before the shift rounds to the nearest sector, and the mask wraps the top: heading 64
// gives sector 4, and 250 gives 258 >> 4 = 16, which becomes 0. The flip byte is written after
// kObjAnimSet returns.
inline constexpr u32 kHomingShotLook = GAME_ENTRY(kHomingShotLook);
inline constexpr u32 kHomingShotAnims = 0x8013909C;  // 16 bytes, by heading sector
// The quarter is the sector divided by 4, so its edges are shifted by half a sector: entry 1
// serves headings 56 to 119, not 64 to 127.
inline constexpr u32 kHomingShotFlips = 0x801390AC;  // 4 bytes, by quarter
inline constexpr u32 kHomingShotHitbox = 0x80139098;
// kHomingShotColumn is what kHomingShotSetUp stores in kObjDamageClass.
inline constexpr u8 kHomingShotPalette = 22, kHomingShotLayer = 4, kHomingShotColumn = 12;
inline constexpr u32 kHomingShotSfx = 50;
inline constexpr u32 kHomingShotSpeed = 1024;
// The turn is a fixed step, not cut to the remaining difference: from 62 toward 64 the heading
// becomes 68, then 62 again. A difference of up to 128 turns upward, and 129 or more turns
// downward.
inline constexpr u8 kHomingShotTurn = 6, kHomingShotStartOffset = 4;
inline constexpr u8 kHomingMarkerKind = 6;
// Both words hold guest addresses. The shot keeps no reference back to its marker, so the routines
// that end the shot leave the marker untouched.
inline constexpr u32 kHomingMarkerTarget = 28, kHomingMarkerShot = 32;  // words of the third-pool marker
// The clock starts at a random byte, so shots made together needn't refresh their look on the same
// frame. It wraps at 256, a multiple of 8, which keeps the 8-frame rhythm even. kHomingShotLooked
// holds the heading last shown, so the animation isn't set again while the heading is unchanged.
inline constexpr u32 kHomingShotHeading = kObjWork84, kHomingShotLooked = kObjWork85, kHomingShotClock = kObjWork86;
inline constexpr u32 kHomingShotLive = kLockonLiveCount;
// A full turn is 256 units running clockwise from up, so headings fit a byte and wrap by masking
// with 0xFF; down is 128.
inline constexpr u8 kDirectionUp = 0, kDirectionRight = 64, kDirectionLeft = 192;

} // namespace game
