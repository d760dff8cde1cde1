// Guest addresses of the owner-bound effects of the effect pool (kind 42: a sprite of bank 109
// that watches an owner record, with its variant set-ups, its looping, closing and scattering
// states and its two falling pieces) and of the attached effects (kind 43: a sprite of bank 123
// riding on a parent record), with the game data they read. Several routines are more than one
// host function, one per entry the game's dispatch names; each name below is the guest word its
// host function starts at.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace game {

// ---- Kind 42: the game data ----
inline constexpr u32 kOwnerFxBank = 109;
inline constexpr u32 kOwnerFxSlot = kBankVramSlotTable + 2 * kOwnerFxBank;  // 0x80170422
inline constexpr u32 kOwnerFxPalette = kBankPaletteTable + kOwnerFxBank;    // 0x80159FD1
// Variant entries {animation, draw layer, working state, set-up index or 255} by +7.
inline constexpr u32 kOwnerFxVariants = 0x80151FB0;
inline constexpr u32 kOwnerFxEntryBytes = 4;
inline constexpr u32 kOwnerFxVariantAnim = 0, kOwnerFxVariantLayer = 1, kOwnerFxVariantState = 2,
                     kOwnerFxVariantSetUp = 3;
inline constexpr u8 kOwnerFxNoSetUp = 255;
// Velocity entries {s16 vx, s16 vy} in 1/256 pixels by +58 (set-up 2).
inline constexpr u32 kOwnerFxVelocities = 0x80151FF0;
// Entries {opening-end animation, closing animation, owner +82 that ends the wait, draw layer}
// by +58 (state 8 and set-up 3).
inline constexpr u32 kOwnerFxTriples = 0x8015200C;
inline constexpr u32 kOwnerFxTripleLayer = 3;
// The state words 0-9 by +1, then the five set-up words state 0 calls (10 + the index).
inline constexpr u32 kOwnerFxStates = 0x8015201C;
inline constexpr u32 kOwnerFxSetUps = kOwnerFxStates + 4 * 10;  // 0x80152044
// The variants of the three main-pool objects state 4 scatters, by a draw & 7.
inline constexpr u32 kOwnerFxScatterVariants = 0x80152058;
inline constexpr u32 kOwnerFxGravity = 0x4000;
inline constexpr u8 kOwnerFxCompanionVariant = 4, kOwnerFxSuccessorVariant = 8;
inline constexpr u8 kOwnerFxKind = 42;

// The owners' kinds and the fields the states test.
inline constexpr u8 kLoopOwnerKind = 58, kBoundOwnerKind = 59;
inline constexpr u32 kOwnerLetGo = kObjWork82;         // byte: non-zero lets the effect go
inline constexpr u32 kOwnerMatchSet = kObjWork88;      // byte (state 6)
inline constexpr u32 kOwnerMatchValue = kObjWork90;    // byte (state 6), against the effect's +59
inline constexpr u32 kScatterSide = kObjWork95;        // byte: 7 left of the effect, else 6
inline constexpr u32 kOwnerKindAndVariant = kObjKind;  // the upper half of the word at +4
inline constexpr u8 kScatterCount = 3, kScatterFxParam = 128;
// The falling pieces: state 5's speed limit and the fall it is replaced by, the landing
// animations, and the view limit state 9 compares the landing with.
inline constexpr u32 kOwnerFxFallLimit = 0u - 0x5C000, kOwnerFxFallFastest = 0u - 0x60000;
inline constexpr u32 kOwnerFxViewLimit = kLayerRecord0 + kLayerTargetXMin;  // 0x801D2928

// ---- Kind 42: the kind routine, state 0 and the set-ups ----
#define GAME_ENTRY_kOwnerFx GAME_AT(8012F1D4)
inline constexpr u32 kOwnerFx = GAME_ENTRY(kOwnerFx);
#define GAME_ENTRY_kOwnerFxSetUp GAME_AT(8012F210)
inline constexpr u32 kOwnerFxSetUp = GAME_ENTRY(kOwnerFxSetUp);
#define GAME_ENTRY_kOwnerFxPhaseStart GAME_AT(8012F2C0)
inline constexpr u32 kOwnerFxPhaseStart = GAME_ENTRY(kOwnerFxPhaseStart);
#define GAME_ENTRY_kOwnerFxPhaseTimer GAME_AT(8012F310)
inline constexpr u32 kOwnerFxPhaseTimer = GAME_ENTRY(kOwnerFxPhaseTimer);
#define GAME_ENTRY_kOwnerFxCompanion GAME_AT(8012F33C)
inline constexpr u32 kOwnerFxCompanion = GAME_ENTRY(kOwnerFxCompanion);
#define GAME_ENTRY_kOwnerFxTableVelocity GAME_AT(8012F3B4)
inline constexpr u32 kOwnerFxTableVelocity = GAME_ENTRY(kOwnerFxTableVelocity);
#define GAME_ENTRY_kOwnerFxTableLayer GAME_AT(8012F420)
inline constexpr u32 kOwnerFxTableLayer = GAME_ENTRY(kOwnerFxTableLayer);
#define GAME_ENTRY_kOwnerFxHop GAME_AT(8012F44C)
inline constexpr u32 kOwnerFxHop = GAME_ENTRY(kOwnerFxHop);

// ---- Kind 42, state 1: the loop while the kind-58 owner holds ----
#define GAME_ENTRY_kOwnerFxLoop GAME_AT(8012F4AC)
inline constexpr u32 kOwnerFxLoop = GAME_ENTRY(kOwnerFxLoop);
#define GAME_ENTRY_kOwnerFxLoopStep GAME_AT(8012F500)
inline constexpr u32 kOwnerFxLoopStep = GAME_ENTRY(kOwnerFxLoopStep);
#define GAME_ENTRY_kOwnerFxLoopTest GAME_AT(8012F520)
inline constexpr u32 kOwnerFxLoopTest = GAME_ENTRY(kOwnerFxLoopTest);
#define GAME_ENTRY_kOwnerFxLoopOwnerKind GAME_AT(8012F58C)
inline constexpr u32 kOwnerFxLoopOwnerKind = GAME_ENTRY(kOwnerFxLoopOwnerKind);
#define GAME_ENTRY_kOwnerFxLoopClose GAME_AT(8012F5A8)
inline constexpr u32 kOwnerFxLoopClose = GAME_ENTRY(kOwnerFxLoopClose);
#define GAME_ENTRY_kOwnerFxLoopStepExit GAME_AT(8012F5CC)
inline constexpr u32 kOwnerFxLoopStepExit = GAME_ENTRY(kOwnerFxLoopStepExit);
#define GAME_ENTRY_kOwnerFxLoopClosing GAME_AT(8012F5E4)
inline constexpr u32 kOwnerFxLoopClosing = GAME_ENTRY(kOwnerFxLoopClosing);

// ---- Kind 42, states 2-4: bound to a kind-59 owner ----
#define GAME_ENTRY_kOwnerFxWaitFive GAME_AT(8012F624)
inline constexpr u32 kOwnerFxWaitFive = GAME_ENTRY(kOwnerFxWaitFive);
#define GAME_ENTRY_kOwnerFxWaitFiveLoad GAME_AT(8012F674)
inline constexpr u32 kOwnerFxWaitFiveLoad = GAME_ENTRY(kOwnerFxWaitFiveLoad);
#define GAME_ENTRY_kOwnerFxWaitFiveTest GAME_AT(8012F694)
inline constexpr u32 kOwnerFxWaitFiveTest = GAME_ENTRY(kOwnerFxWaitFiveTest);
#define GAME_ENTRY_kOwnerFxSucceed GAME_AT(8012F700)
inline constexpr u32 kOwnerFxSucceed = GAME_ENTRY(kOwnerFxSucceed);
#define GAME_ENTRY_kOwnerFxWaitStand GAME_AT(8012F7C4)
inline constexpr u32 kOwnerFxWaitStand = GAME_ENTRY(kOwnerFxWaitStand);
#define GAME_ENTRY_kOwnerFxWaitStandSteps GAME_AT(8012F814)
inline constexpr u32 kOwnerFxWaitStandSteps = GAME_ENTRY(kOwnerFxWaitStandSteps);
#define GAME_ENTRY_kOwnerFxScatter GAME_AT(8012F8FC)
inline constexpr u32 kOwnerFxScatter = GAME_ENTRY(kOwnerFxScatter);

// ---- Kind 42, states 5-9 ----
#define GAME_ENTRY_kOwnerFxFall GAME_AT(8012FAB0)
inline constexpr u32 kOwnerFxFall = GAME_ENTRY(kOwnerFxFall);
#define GAME_ENTRY_kOwnerFxFallLanding GAME_AT(8012FB0C)
inline constexpr u32 kOwnerFxFallLanding = GAME_ENTRY(kOwnerFxFallLanding);
#define GAME_ENTRY_kOwnerFxFallLanded GAME_AT(8012FB34)
inline constexpr u32 kOwnerFxFallLanded = GAME_ENTRY(kOwnerFxFallLanded);
#define GAME_ENTRY_kOwnerFxFallDraw GAME_AT(8012FB4C)
inline constexpr u32 kOwnerFxFallDraw = GAME_ENTRY(kOwnerFxFallDraw);
#define GAME_ENTRY_kOwnerFxFallFree GAME_AT(8012FB7C)
inline constexpr u32 kOwnerFxFallFree = GAME_ENTRY(kOwnerFxFallFree);
#define GAME_ENTRY_kOwnerFxFallExit GAME_AT(8012FB84)
inline constexpr u32 kOwnerFxFallExit = GAME_ENTRY(kOwnerFxFallExit);
#define GAME_ENTRY_kOwnerFxMatch GAME_AT(8012FB98)
inline constexpr u32 kOwnerFxMatch = GAME_ENTRY(kOwnerFxMatch);
#define GAME_ENTRY_kOwnerFxLinger GAME_AT(8012FC2C)
inline constexpr u32 kOwnerFxLinger = GAME_ENTRY(kOwnerFxLinger);
#define GAME_ENTRY_kOwnerFxTriple GAME_AT(8012FD04)
inline constexpr u32 kOwnerFxTriple = GAME_ENTRY(kOwnerFxTriple);
#define GAME_ENTRY_kOwnerFxDrop GAME_AT(8012FDF8)
inline constexpr u32 kOwnerFxDrop = GAME_ENTRY(kOwnerFxDrop);

// ---- Kind 43: the attached effects ----
inline constexpr u32 kAttachedFxBank = 123;
inline constexpr u32 kAttachedFxSlot = kBankVramSlotTable + 2 * kAttachedFxBank;  // 0x8017043E
inline constexpr u32 kAttachedFxPalette = kBankPaletteTable + kAttachedFxBank;    // 0x80159FDF
// Variant entries {animation, draw layer, state, unread} by +7; the state words by +1.
inline constexpr u32 kAttachedFxVariants = 0x80152060;
inline constexpr u32 kAttachedFxStates = 0x80152078;
inline constexpr u32 kParentGone = kObjWork85;  // byte of the parent: non-zero ends states 1 and 2

#define GAME_ENTRY_kAttachedFx GAME_AT(8012FEC0)
inline constexpr u32 kAttachedFx = GAME_ENTRY(kAttachedFx);
#define GAME_ENTRY_kAttachedFxSetUp GAME_AT(8012FEFC)
inline constexpr u32 kAttachedFxSetUp = GAME_ENTRY(kAttachedFxSetUp);
#define GAME_ENTRY_kAttachedFxSit GAME_AT(8012FF80)
inline constexpr u32 kAttachedFxSit = GAME_ENTRY(kAttachedFxSit);
#define GAME_ENTRY_kAttachedFxShimmer GAME_AT(80130020)
inline constexpr u32 kAttachedFxShimmer = GAME_ENTRY(kAttachedFxShimmer);
#define GAME_ENTRY_kAttachedFxOffset GAME_AT(801300D0)
inline constexpr u32 kAttachedFxOffset = GAME_ENTRY(kAttachedFxOffset);

} // namespace game
