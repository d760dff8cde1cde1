// Guest addresses of the player's later attack objects and the effects around them: the
// second pool's build-up shot, straight shot, falling projectile and table-direction shot
// (kinds 16 to 19), the third pool's spreading particle and one-shot effect (kinds 0 and 1),
// the trail (kind 2) and the slide-in pieces (kind 3), the drifting effect (kind 4), the
// chain links (kind 5), the effect bound to a target (kind 6, the lock-on marker) and the
// effect at the player's feet (kind 7): their routines, state tables, game-data tables and
// the values they write. The single place for these: the routines, their rows and their
// tests read them here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/homing_and_burst_addresses.h"  // the marker's and the chain's fields
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace game {

// ---- Second-pool kind 13: the falling strike (its state routines kKind13SetUp and
// kKind13Run, its frame routine kKind13Frame, are in homing_and_burst_addresses.h) ----
inline constexpr u8 kStrikePalette = 25, kStrikeAnimFall = 53, kStrikeAnimLand = 54;
inline constexpr u32 kStrikeSpeedX = 0x20000, kStrikeFallSpeed = 0xFFF80000;  // vy: 8 pixels down
inline constexpr u8 kStrikeFallFrames = 32;
inline constexpr u16 kStrikeLeftStart = 64, kStrikeAbove = 16;
inline constexpr u32 kStrikeSfx = 46;
inline constexpr u32 kStrikeLanded = kObjByte3, kStrikeCountdown = kObjWork84;

// ---- Second-pool kind 14: the arcing throw ----
#define GAME_ENTRY_kArcThrowFrame GAME_AT(80119788)
inline constexpr u32 kArcThrowFrame = GAME_ENTRY(kArcThrowFrame);
#define GAME_ENTRY_kArcThrowSetUp GAME_AT(80119814)
inline constexpr u32 kArcThrowSetUp = GAME_ENTRY(kArcThrowSetUp);
#define GAME_ENTRY_kArcThrowFlight GAME_AT(801198DC)
inline constexpr u32 kArcThrowFlight = GAME_ENTRY(kArcThrowFlight);
#define GAME_ENTRY_kArcThrowBurst GAME_AT(80119934)
inline constexpr u32 kArcThrowBurst = GAME_ENTRY(kArcThrowBurst);
inline constexpr u32 kArcThrowStates = 0x801390E4;
inline constexpr u32 kArcThrowHitbox = 0x801390D8, kArcThrowBox = 0x801390DC;
inline constexpr u32 kArcThrowLive = kVariantLiveCounts + 6;
inline constexpr u8 kArcThrowLayer = 4, kArcThrowPalette = 21, kArcThrowColumn = 13, kArcThrowAnim = 30;
inline constexpr u32 kArcThrowSpeedX = 0x60000, kArcThrowRise = 0x10000, kArcThrowGravity = 0x2000;
inline constexpr u32 kArcThrowSfx = 52, kArcThrowBurstSfx = 53;
inline constexpr u8 kArcThrowBurstEffect = 4;

// ---- Second-pool kind 15: the splitting shot and its six fragments ----
#define GAME_ENTRY_kSplitShotFrame GAME_AT(80119998)
inline constexpr u32 kSplitShotFrame = GAME_ENTRY(kSplitShotFrame);
#define GAME_ENTRY_kSplitShotSetUp GAME_AT(80119A38)
inline constexpr u32 kSplitShotSetUp = GAME_ENTRY(kSplitShotSetUp);
#define GAME_ENTRY_kSplitShotSetUpSlot GAME_AT(80119B00)
inline constexpr u32 kSplitShotSetUpSlot = GAME_ENTRY(kSplitShotSetUpSlot);  // the sound call's delay slot
#define GAME_ENTRY_kSplitShotSetUpSounded GAME_AT(80119B04)
inline constexpr u32 kSplitShotSetUpSounded = GAME_ENTRY(kSplitShotSetUpSounded);
#define GAME_ENTRY_kSplitShotSetUpFragment GAME_AT(80119B0C)
inline constexpr u32 kSplitShotSetUpFragment = GAME_ENTRY(kSplitShotSetUpFragment);
#define GAME_ENTRY_kSplitShotSetUpExit GAME_AT(80119B1C)
inline constexpr u32 kSplitShotSetUpExit = GAME_ENTRY(kSplitShotSetUpExit);
#define GAME_ENTRY_kSplitShotTravel GAME_AT(80119B34)
inline constexpr u32 kSplitShotTravel = GAME_ENTRY(kSplitShotTravel);
#define GAME_ENTRY_kSplitShotLaunch GAME_AT(80119BA0)
inline constexpr u32 kSplitShotLaunch = GAME_ENTRY(kSplitShotLaunch);
#define GAME_ENTRY_kSplitShotLaunchedStep GAME_AT(80119C48)
inline constexpr u32 kSplitShotLaunchedStep = GAME_ENTRY(kSplitShotLaunchedStep);
#define GAME_ENTRY_kSplitShotTravelExit GAME_AT(80119C58)
inline constexpr u32 kSplitShotTravelExit = GAME_ENTRY(kSplitShotTravelExit);
#define GAME_ENTRY_kSplitShotBurst GAME_AT(80119C6C)
inline constexpr u32 kSplitShotBurst = GAME_ENTRY(kSplitShotBurst);
inline constexpr u32 kSplitShotAnims = 0x801390F8;      // a byte by +7 (0 the main shot)
inline constexpr u32 kSplitShotHitbox = 0x80139100, kSplitFragmentHitbox = 0x80139104;
inline constexpr u32 kSplitFragmentDx = 0x80139108;     // halves by fragment number
inline constexpr u32 kSplitFragmentDy = 0x80139118;     // halves
inline constexpr u32 kSplitFragmentDirections = 0x80139128;  // bytes
inline constexpr u32 kSplitShotStates = 0x80139130;
inline constexpr u8 kSplitShotKind = 15, kSplitShotPalette = 24, kSplitShotColumn = 16, kSplitShotLayer = 3;
inline constexpr u8 kSplitShotAnimLaunch = 76, kSplitShotAnimBurst = 79, kSplitShotBurstFrames = 8;
inline constexpr u8 kSplitShotFragments = 6;
inline constexpr u16 kSplitShotLead = 8;
inline constexpr u32 kSplitShotSfx = 28, kSplitShotBurstSfx = 70;
inline constexpr u32 kSplitFragmentSpeed = 0x800;
inline constexpr u32 kSplitFragmentLaunched = kObjByte3, kSplitShotBursting = kObjSubState;
inline constexpr u32 kSplitShotBurstLeft = kObjByte4;

// ---- Second-pool kinds 16 to 19: what the shots share ----
// The live counts the kinds here lower: kind 15's main shot and kind 16 share weapon slot 0's
// (kStraightShotLive, second_pool_addresses.h); the trail lives on slot 1's (kVariantLiveCount1).
inline constexpr u32 kShotHitLife = 2;  // +71 of every set-up
inline constexpr u32 kShotFlightSpeed = 0x80000;
inline constexpr u8 kShotHitEffect = 0;  // the effect-pool variant at the impact

// ---- Second-pool kind 16: the build-up shot (its frame routine is split at its calls) ----
#define GAME_ENTRY_kBuildUpShotFrame GAME_AT(80119DB4)
inline constexpr u32 kBuildUpShotFrame = GAME_ENTRY(kBuildUpShotFrame);
#define GAME_ENTRY_kBuildUpShotFrameShown GAME_AT(80119DE8)
inline constexpr u32 kBuildUpShotFrameShown = GAME_ENTRY(kBuildUpShotFrameShown);
#define GAME_ENTRY_kBuildUpShotFrameTest GAME_AT(80119DF0)
inline constexpr u32 kBuildUpShotFrameTest = GAME_ENTRY(kBuildUpShotFrameTest);
#define GAME_ENTRY_kBuildUpShotFrameGone GAME_AT(80119E00)
inline constexpr u32 kBuildUpShotFrameGone = GAME_ENTRY(kBuildUpShotFrameGone);
#define GAME_ENTRY_kBuildUpShotFrameExit GAME_AT(80119E1C)
inline constexpr u32 kBuildUpShotFrameExit = GAME_ENTRY(kBuildUpShotFrameExit);
#define GAME_ENTRY_kBuildUpShotSetUp GAME_AT(80119E30)
inline constexpr u32 kBuildUpShotSetUp = GAME_ENTRY(kBuildUpShotSetUp);
#define GAME_ENTRY_kBuildUpShotRun GAME_AT(80119F08)
inline constexpr u32 kBuildUpShotRun = GAME_ENTRY(kBuildUpShotRun);
#define GAME_ENTRY_kBuildUpShotHit GAME_AT(80119F98)
inline constexpr u32 kBuildUpShotHit = GAME_ENTRY(kBuildUpShotHit);
inline constexpr u32 kBuildUpShotStates = 0x8013916C;   // five words
inline constexpr u32 kBuildUpShotHitboxes = 0x80139144;  // ten 4-byte records by the frame tag
inline constexpr u8 kBuildUpShotLayer = 3, kBuildUpShotPalette = 24, kBuildUpShotColumn = 14;
inline constexpr u8 kBuildUpShotAnimCharge = 51, kBuildUpShotAnimFly = 52, kBuildUpShotLastTag = 9;
inline constexpr u8 kBuildUpShotSpark = 6;  // the one-shot effect's variant at its start
inline constexpr u32 kBuildUpShotSfx = 69;
inline constexpr u16 kBuildUpShotLead = 2;  // pixels ahead of the attach point
inline constexpr u32 kBuildUpShotPhase = kObjByte3;

// ---- Second-pool kind 17: the straight shot ended by its first hit ----
#define GAME_ENTRY_kQuickShotFrame GAME_AT(80119FD8)
inline constexpr u32 kQuickShotFrame = GAME_ENTRY(kQuickShotFrame);
#define GAME_ENTRY_kQuickShotSetUp GAME_AT(8011A050)
inline constexpr u32 kQuickShotSetUp = GAME_ENTRY(kQuickShotSetUp);
#define GAME_ENTRY_kQuickShotFlight GAME_AT(8011A0E8)
inline constexpr u32 kQuickShotFlight = GAME_ENTRY(kQuickShotFlight);
#define GAME_ENTRY_kQuickShotHit GAME_AT(8011A118)
inline constexpr u32 kQuickShotHit = GAME_ENTRY(kQuickShotHit);
inline constexpr u32 kQuickShotStates = 0x80139184;
inline constexpr u32 kQuickShotHitbox = 0x80139180;
inline constexpr u8 kQuickShotLayer = 3, kQuickShotPalette = 15, kQuickShotColumn = 17, kQuickShotAnim = 68;

// ---- Second-pool kind 18: the projectile that falls under gravity ----
#define GAME_ENTRY_kDropShotFrame GAME_AT(8011A15C)
inline constexpr u32 kDropShotFrame = GAME_ENTRY(kDropShotFrame);
#define GAME_ENTRY_kDropShotSetUp GAME_AT(8011A1D4)
inline constexpr u32 kDropShotSetUp = GAME_ENTRY(kDropShotSetUp);
#define GAME_ENTRY_kDropShotFall GAME_AT(8011A254)
inline constexpr u32 kDropShotFall = GAME_ENTRY(kDropShotFall);
#define GAME_ENTRY_kDropShotHit GAME_AT(8011A28C)
inline constexpr u32 kDropShotHit = GAME_ENTRY(kDropShotHit);
inline constexpr u32 kDropShotStates = 0x8013919C;
inline constexpr u32 kDropShotHitbox = 0x80139198;
inline constexpr u8 kDropShotLayer = 7, kDropShotPalette = 15, kDropShotColumn = 18, kDropShotAnim = 67;
inline constexpr u32 kDropShotGravity = 0x3000;

// ---- Second-pool kind 19: the shot sent in one of four table directions ----
#define GAME_ENTRY_kAimedShotFrame GAME_AT(8011A2BC)
inline constexpr u32 kAimedShotFrame = GAME_ENTRY(kAimedShotFrame);
#define GAME_ENTRY_kAimedShotSetUp GAME_AT(8011A334)
inline constexpr u32 kAimedShotSetUp = GAME_ENTRY(kAimedShotSetUp);
#define GAME_ENTRY_kAimedShotFlight GAME_AT(8011A3E0)
inline constexpr u32 kAimedShotFlight = GAME_ENTRY(kAimedShotFlight);
#define GAME_ENTRY_kAimedShotHit GAME_AT(8011A418)
inline constexpr u32 kAimedShotHit = GAME_ENTRY(kAimedShotHit);
inline constexpr u32 kAimedShotStates = 0x801391B4;
inline constexpr u32 kAimedShotHitbox = 0x801391B0;
inline constexpr u32 kAimedShotDirections = 0x801391C8;  // four bytes by +7
inline constexpr u8 kAimedShotBank = 44, kAimedShotLayer = 4, kAimedShotColumn = 1, kAimedShotAnim = 11;
inline constexpr u32 kAimedShotSlot = kBankVramSlotTable + 2 * kAimedShotBank;
inline constexpr u32 kAimedShotPaletteByte = kBankPaletteTable + kAimedShotBank;
inline constexpr u32 kAimedShotSpeed = 0x600;

// ---- Third-pool kind 0: the particle that spreads out in one of 16 directions ----
#define GAME_ENTRY_kSpreadParticle GAME_AT(8011A45C)
inline constexpr u32 kSpreadParticle = GAME_ENTRY(kSpreadParticle);
inline constexpr u8 kSpreadParticleBank = 26, kSpreadParticlePalette = 19, kSpreadParticleAnim = 14;
inline constexpr u32 kSpreadParticleSlot = kBankVramSlotTable + 2 * kSpreadParticleBank;
inline constexpr u32 kSpreadParticleSpeed = 0x180;

// ---- Third-pool kind 1: the one-shot effect, eight variants by +7 ----
#define GAME_ENTRY_kOneShotEffect GAME_AT(8011A504)
inline constexpr u32 kOneShotEffect = GAME_ENTRY(kOneShotEffect);
inline constexpr u32 kOneShotBanks = 0x801391CC;     // 8 bytes by variant
inline constexpr u32 kOneShotAnims = 0x801391D4;     // 8 bytes
inline constexpr u32 kOneShotLayers = 0x801391DC;    // 8 bytes
inline constexpr u32 kOneShotPalettes = 0x801391E4;  // 8 bytes: 0 takes the bank's palette byte

// ---- Third-pool kind 2: the trail, a head and up to sixteen segments ----
#define GAME_ENTRY_kTrailFrame GAME_AT(8011A600)
inline constexpr u32 kTrailFrame = GAME_ENTRY(kTrailFrame);
#define GAME_ENTRY_kTrailSetUp GAME_AT(8011A658)
inline constexpr u32 kTrailSetUp = GAME_ENTRY(kTrailSetUp);
#define GAME_ENTRY_kTrailHead GAME_AT(8011A710)
inline constexpr u32 kTrailHead = GAME_ENTRY(kTrailHead);
#define GAME_ENTRY_kTrailSegment GAME_AT(8011A7C0)
inline constexpr u32 kTrailSegment = GAME_ENTRY(kTrailSegment);
inline constexpr u32 kTrailAnims = 0x801391EC;   // a byte by subtype 0-17
inline constexpr u32 kTrailStates = 0x80139200;  // three words
inline constexpr u32 kTrailFollowed = kObjProbeBox;  // word +56: the record it follows
inline constexpr u8 kTrailHeadSubtypes = 2, kTrailHeadLayer = 3, kTrailSegmentLayer = 4;
inline constexpr u8 kTrailPaletteAdd = 2;  // onto bank 9's palette byte

// ---- Third-pool kind 3: the slide-in pieces, 51 subtypes placed from the camera ----
#define GAME_ENTRY_kSlideInPieceFrame GAME_AT(8011A7F8)
inline constexpr u32 kSlideInPieceFrame = GAME_ENTRY(kSlideInPieceFrame);
#define GAME_ENTRY_kSlideInPieceSetUp GAME_AT(8011A8A8)
inline constexpr u32 kSlideInPieceSetUp = GAME_ENTRY(kSlideInPieceSetUp);
#define GAME_ENTRY_kSlideInPieceWait GAME_AT(8011A97C)
inline constexpr u32 kSlideInPieceWait = GAME_ENTRY(kSlideInPieceWait);
#define GAME_ENTRY_kSlideInPieceSlide GAME_AT(8011A9D0)
inline constexpr u32 kSlideInPieceSlide = GAME_ENTRY(kSlideInPieceSlide);
#define GAME_ENTRY_kSlideInPieceHold GAME_AT(8011AA5C)
inline constexpr u32 kSlideInPieceHold = GAME_ENTRY(kSlideInPieceHold);
#define GAME_ENTRY_kSlideInPieceDrift GAME_AT(8011AB00)
inline constexpr u32 kSlideInPieceDrift = GAME_ENTRY(kSlideInPieceDrift);
inline constexpr u32 kSlideInOffsets = 0x8013920C;  // x and y offset bytes by subtype
inline constexpr u32 kSlideInDelays = 0x80139274;   // a byte by subtype
inline constexpr u32 kSlideInStates = 0x801392A8;   // five words
inline constexpr u32 kSlideInSignal = 0x801D24CD;   // byte: 3 starts the drift
inline constexpr u8 kSlideInSignalDrift = 3;
inline constexpr u32 kSlideInPlayerRelease = kPlayerRecord + kPlayerSubState2;  // set by subtype 0 gone
inline constexpr u32 kSlideInRelX = kObjVx, kSlideInRelY = kObjVy;       // 16.16 from the camera
inline constexpr u32 kSlideInStepX = kObjAx, kSlideInStepY = kObjAy;
inline constexpr u32 kSlideInCountdown = kObjWork57;
inline constexpr u8 kSlideInBank = 2, kSlideInAnimSlide = 19, kSlideInAnimShow = 20;
inline constexpr u8 kSlideInLastSubtype = 50, kSlideInUpperLayerFrom = 32;
inline constexpr u32 kSlideInStartX = 0x1810000, kSlideInStartY = 0x5F0000;  // 385 and 95 pixels
inline constexpr u32 kSlideInSpeed = 0xFFF00000;  // -16 pixels a frame
inline constexpr u8 kSlideInSlideFrames = 20;
inline constexpr u32 kSlideInSfx = 17;
inline constexpr u32 kSlideInDriftSpeed = 2048;

// ---- Third-pool kind 4: the effect that stays or drifts the way its subtype gives ----
#define GAME_ENTRY_kDriftEffect GAME_AT(8011AB68)
inline constexpr u32 kDriftEffect = GAME_ENTRY(kDriftEffect);
inline constexpr u8 kDriftEffectPalette = 23, kDriftEffectLayer = 2;
inline constexpr u8 kDriftEffectAnimStill = 42, kDriftEffectAnimMoving = 43;
inline constexpr u32 kDriftEffectSpeed = 768;

// ---- Third-pool kind 5: the chain links between a parent's anchor and tip ----
#define GAME_ENTRY_kChainLinkFrame GAME_AT(8011AC54)
inline constexpr u32 kChainLinkFrame = GAME_ENTRY(kChainLinkFrame);
#define GAME_ENTRY_kChainLinkSetUp GAME_AT(8011ACAC)
inline constexpr u32 kChainLinkSetUp = GAME_ENTRY(kChainLinkSetUp);
#define GAME_ENTRY_kChainLinkPlace GAME_AT(8011AD54)
inline constexpr u32 kChainLinkPlace = GAME_ENTRY(kChainLinkPlace);
#define GAME_ENTRY_kChainLinkIdle GAME_AT(8011AE5C)
inline constexpr u32 kChainLinkIdle = GAME_ENTRY(kChainLinkIdle);
inline constexpr u32 kChainLinkStates = 0x801392BC;  // three words, by the state byte
inline constexpr u8 kChainLinkPalette = 24, kChainLinkLayer = 4, kChainLinkAnim = 58;
inline constexpr u8 kChainLinkFlipBits = 0xC0;
// The parent's fields the links read: the anchor's halves (kAnchorLineAttachX/Y), the tip
// (its own position) and the links shown (kAnchorLineLinkCount); the link's parent word is
// kAnchorLineLinkOwner.

// ---- Third-pool kind 6: the effect bound to a target (the lock-on marker) ----
#define GAME_ENTRY_kLockOnMarker GAME_AT(8011AE64)
inline constexpr u32 kLockOnMarker = GAME_ENTRY(kLockOnMarker);
inline constexpr u8 kLockOnMarkerPalette = 19, kLockOnMarkerLayer = 2, kLockOnMarkerAnim = 49;
inline constexpr u32 kLockOnMarkerSfx = 51;
inline constexpr u8 kLockOnMarkerShotKind = 12;  // the second record must be a homing shot
// Its target and second record are kHomingMarkerTarget (+28) and kHomingMarkerShot (+32).

// ---- Third-pool kind 7: the effect at the player's feet ----
#define GAME_ENTRY_kFeetEffect GAME_AT(8011AF60)
inline constexpr u32 kFeetEffect = GAME_ENTRY(kFeetEffect);
inline constexpr u8 kFeetEffectPalette = 24, kFeetEffectLayer = 5, kFeetEffectAnim = 65;
inline constexpr i16 kFeetEffectLastFrame = 8;  // a frame word below it ends the effect
inline constexpr u16 kFeetEffectDrop = 8;      // pixels below the player's position

} // namespace game
