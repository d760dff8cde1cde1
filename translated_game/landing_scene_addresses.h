// Guest addresses of the landing scene and the converging particles. The landing object is
// the metered object after its second fight: it drifts right bobbing and shedding effects,
// hovers, drops, leaves a standing copy and bounces, lands again and drives four messages
// and a shower of kind-92 records to a fade to white and the scene-end flag. The converging
// particles are a main-pool kind of two variants: a leader with three trail records that
// fly back across the player and vanish on touching it, and the flash that clears the pool.
// The record layout stays in object_addresses.h.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/enemy_kind_addresses.h"  // `fx_spawn_group` (a0 the parent, a1 the group)
#include "translated_game/metered_object_addresses.h"  // `script_cue`
#include "translated_game/object_addresses.h"
#include "translated_game/pickup_addresses.h"  // the flash's common exit, kConvergeFlashExit
#include "translated_game/player_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace game {

// ---- The landing object's fields and data ----
inline constexpr u32 kLanderSubStates = 0x80150BAC;  // 14 words by +2
inline constexpr u32 kLanderBox = 0x80150ADC;
inline constexpr u32 kLanderBounceBox = 0x80150AE1;
inline constexpr u32 kLanderFadeLevel = 84;    // byte, 0-32
inline constexpr u32 kLanderCountdown = 88;    // byte
inline constexpr u32 kLanderBobCount = 89;     // byte; the shower's spawn count from sub-state 11 on
inline constexpr u32 kLanderShedCount = 90;    // byte; the shower's sound count
inline constexpr u32 kLanderChimeCount = 91;   // byte: sound 496's count
inline constexpr u32 kShowerHoldWord = 0x801D2936;  // half: kept at 120 by the shower
inline constexpr u8 kShowerKind = 92;

#define GAME_ENTRY_kLanderUpdate GAME_AT(80127694)
#define GAME_ENTRY_kLanderStart GAME_AT(801276E4)
#define GAME_ENTRY_kLanderCross GAME_AT(80127720)
#define GAME_ENTRY_kLanderHover GAME_AT(80127798)
#define GAME_ENTRY_kLanderFallLand GAME_AT(80127804)
#define GAME_ENTRY_kLanderBounceLand GAME_AT(80127984)
#define GAME_ENTRY_kLanderLandAnimEnd GAME_AT(801279E4)
#define GAME_ENTRY_kLanderPauseMsg30 GAME_AT(80127A28)
#define GAME_ENTRY_kLanderPauseMsg30Tail GAME_AT(80127A8C)
#define GAME_ENTRY_kLanderPauseMsg30Exit GAME_AT(80127A90)
#define GAME_ENTRY_kLanderWaitMsg30 GAME_AT(80127AA4)
#define GAME_ENTRY_kLanderMsg31Prop GAME_AT(80127AEC)
#define GAME_ENTRY_kLanderMsg31PropFill GAME_AT(80127B80)
#define GAME_ENTRY_kLanderMsg31PropExit GAME_AT(80127B94)
#define GAME_ENTRY_kLanderCueMsg32 GAME_AT(80127BA8)
#define GAME_ENTRY_kLanderWaitMsg32 GAME_AT(80127BFC)
#define GAME_ENTRY_kLanderCueMsg33 GAME_AT(80127C44)
#define GAME_ENTRY_kLanderShowerCountdown GAME_AT(80127CD4)
#define GAME_ENTRY_kLanderFadeOut GAME_AT(80127D6C)
#define GAME_ENTRY_kLanderBob GAME_AT(80127F18)
#define GAME_ENTRY_kLanderShed GAME_AT(80127FF0)
#define GAME_ENTRY_kLanderSpawnProp15 GAME_AT(801280F0)
#define GAME_ENTRY_kLanderShowerStep GAME_AT(801284BC)
inline constexpr u32 kLanderUpdate = GAME_ENTRY(kLanderUpdate);
inline constexpr u32 kLanderStart = GAME_ENTRY(kLanderStart);
inline constexpr u32 kLanderCross = GAME_ENTRY(kLanderCross);
inline constexpr u32 kLanderHover = GAME_ENTRY(kLanderHover);
inline constexpr u32 kLanderFallLand = GAME_ENTRY(kLanderFallLand);
inline constexpr u32 kLanderBounceLand = GAME_ENTRY(kLanderBounceLand);
inline constexpr u32 kLanderLandAnimEnd = GAME_ENTRY(kLanderLandAnimEnd);
inline constexpr u32 kLanderPauseMsg30 = GAME_ENTRY(kLanderPauseMsg30);
inline constexpr u32 kLanderPauseMsg30Tail = GAME_ENTRY(kLanderPauseMsg30Tail);
inline constexpr u32 kLanderPauseMsg30Exit = GAME_ENTRY(kLanderPauseMsg30Exit);
inline constexpr u32 kLanderWaitMsg30 = GAME_ENTRY(kLanderWaitMsg30);
inline constexpr u32 kLanderMsg31Prop = GAME_ENTRY(kLanderMsg31Prop);
inline constexpr u32 kLanderMsg31PropFill = GAME_ENTRY(kLanderMsg31PropFill);
inline constexpr u32 kLanderMsg31PropExit = GAME_ENTRY(kLanderMsg31PropExit);
inline constexpr u32 kLanderCueMsg32 = GAME_ENTRY(kLanderCueMsg32);
inline constexpr u32 kLanderWaitMsg32 = GAME_ENTRY(kLanderWaitMsg32);
inline constexpr u32 kLanderCueMsg33 = GAME_ENTRY(kLanderCueMsg33);
inline constexpr u32 kLanderShowerCountdown = GAME_ENTRY(kLanderShowerCountdown);
inline constexpr u32 kLanderFadeOut = GAME_ENTRY(kLanderFadeOut);
inline constexpr u32 kLanderBob = GAME_ENTRY(kLanderBob);
inline constexpr u32 kLanderShed = GAME_ENTRY(kLanderShed);
inline constexpr u32 kLanderSpawnProp15 = GAME_ENTRY(kLanderSpawnProp15);
inline constexpr u32 kLanderShowerStep = GAME_ENTRY(kLanderShowerStep);

// ---- The converging particles ----
inline constexpr u32 kConvergeHitbox = 0x80150BE4;
inline constexpr u32 kConvergeImageBase = 0x8005E000;
inline constexpr u32 kConvergeSoundCount = kPhaseEndClear;  // byte: leaders counted
inline constexpr u8 kConvergeTrailKind = 97;
inline constexpr u8 kConvergeFlashFrom = 4;  // parameters 0-3 particles, 4 on the flash

#define GAME_ENTRY_kConvergeUpdate GAME_AT(80128568)
#define GAME_ENTRY_kConvergeInitLook GAME_AT(801285AC)
#define GAME_ENTRY_kConvergeParticleUpdate GAME_AT(801285F0)
#define GAME_ENTRY_kConvergeParticleStart GAME_AT(80128750)
#define GAME_ENTRY_kConvergeParticleStep GAME_AT(80128774)
#define GAME_ENTRY_kConvergeParticleNop GAME_AT(80128790)
#define GAME_ENTRY_kConvergeParticleFree GAME_AT(80128794)
#define GAME_ENTRY_kConvergeParticleShow GAME_AT(801287A4)
#define GAME_ENTRY_kConvergeParticleExit GAME_AT(801287B4)
#define GAME_ENTRY_kConvergeParticleReturn GAME_AT(801287D0)
#define GAME_ENTRY_kConvergeFlashUpdate GAME_AT(801287DC)
#define GAME_ENTRY_kConvergeFlashSwitch GAME_AT(80128810)
#define GAME_ENTRY_kConvergeFlashStart GAME_AT(80128850)
#define GAME_ENTRY_kConvergeFlashShow GAME_AT(8012886C)
#define GAME_ENTRY_kConvergeFlashPlay GAME_AT(8012889C)
inline constexpr u32 kConvergeUpdate = GAME_ENTRY(kConvergeUpdate);
inline constexpr u32 kConvergeInitLook = GAME_ENTRY(kConvergeInitLook);
inline constexpr u32 kConvergeParticleUpdate = GAME_ENTRY(kConvergeParticleUpdate);
inline constexpr u32 kConvergeParticleStart = GAME_ENTRY(kConvergeParticleStart);
inline constexpr u32 kConvergeParticleStep = GAME_ENTRY(kConvergeParticleStep);
inline constexpr u32 kConvergeParticleNop = GAME_ENTRY(kConvergeParticleNop);
inline constexpr u32 kConvergeParticleFree = GAME_ENTRY(kConvergeParticleFree);
inline constexpr u32 kConvergeParticleShow = GAME_ENTRY(kConvergeParticleShow);
inline constexpr u32 kConvergeParticleExit = GAME_ENTRY(kConvergeParticleExit);
inline constexpr u32 kConvergeParticleReturn = GAME_ENTRY(kConvergeParticleReturn);
inline constexpr u32 kConvergeFlashUpdate = GAME_ENTRY(kConvergeFlashUpdate);
inline constexpr u32 kConvergeFlashSwitch = GAME_ENTRY(kConvergeFlashSwitch);
inline constexpr u32 kConvergeFlashStart = GAME_ENTRY(kConvergeFlashStart);
inline constexpr u32 kConvergeFlashShow = GAME_ENTRY(kConvergeFlashShow);
inline constexpr u32 kConvergeFlashPlay = GAME_ENTRY(kConvergeFlashPlay);

} // namespace game
