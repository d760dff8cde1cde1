// The surface line of a stage (below it gravity and the fall limit are halved) and the effects
// around it: the per-frame line test with its crossing sound and effect pair, the burst of
// rising effects after a downward crossing, the slide's dust timer and the one rising effect it
// spawns below the line.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kGravityBelow = 0x2000, kGravityAbove = 0x4000;
constexpr u32 kFallLimitBelow = static_cast<u32>(-0x30000), kFallLimitAbove = static_cast<u32>(-0x60000);
constexpr u32 kCrossingLayer = 6, kRiseEffectFrames = 0x40;
// A rising effect: kind 7 with parameter 2, starting up at 2 pixels a frame and speeding up.
constexpr u32 kRisingKind = 7, kRisingParam = 2, kRisingVy = 0x20000, kRisingAy = static_cast<u32>(-0x2000);
constexpr u32 kRisingBelowPlayer = 0x80000, kRisingSpawnLayer = 4;
constexpr i32 kRisingVxTop = 0x20000, kRisingVxStep = 0x8000, kRisingBrake = 0x1000;
constexpr i32 kDustBehind = 10, kDustBelow = 20;

// The horizontal speed of a burst effect from its random draw r: one of four steps to either
// side, never 0, with the braking acceleration against it.
constexpr i32 burst_vx(u32 r)
{
    const i32 s = kRisingVxTop - static_cast<i32>(r & 7) * kRisingVxStep;
    return s > 0 ? s : s - kRisingVxStep;
}

} // namespace

// A crossing: its sound, the player on the crossing layer and the effect pair put on the line
// (a1 = line - y).
#define CROSSING(start, sound, after_sound, after_pair)                                                         \
    NOT_TAKEN(start)                                                                                           \
        RUN(2);                                                                                                \
        r[A0] = (sound);                                                                                       \
        CALL(kSfxPlay, after_sound);                                                                           \
    RESUME(after_sound)                                                                                        \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kObjDrawLayer, kCrossingLayer);                                                         \
        r[V0] = LOAD16S(kSurfaceLineY);                                                                        \
        r[V1] = LOAD16S(r[S0] + kObjYPixel);                                                                   \
        RUN(3);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        r[A1] = r[V0] - r[V1];                                                                                 \
        CALL(kFxSpawnPair, after_pair);

// player_surface_line_test: a0 = player. 24-byte frame, s0 the player. The flag, gravity and
// fall limit are written every frame; a crossing also plays its sound, puts the player on
// layer 6 and spawns the pair of effects on the line, and the way down starts the burst.
GAME_ROUTINE(kPlayerSurfaceLineTest, 58, not_taken(0x80110E80), not_taken(0x80110E8C), 0x80110E94, 0x80110EB0,
             label(0x80110EB8), label(0x80110ED4), not_taken(0x80110EE0), 0x80110EE8, 0x80110F04, label(0x80110F18))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD16S(kSurfaceLineY);
        r[V1] = LOAD16S(r[A0] + kObjYPixel);
        RUN(10);
        r[S0] = r[A0];
        GOTO_IF(!(static_cast<i32>(r[V0]) < static_cast<i32>(r[V1])), 0x80110ED4);
    NOT_TAKEN(0x80110E80)
        r[V0] = LOAD8U(r[S0] + kPlayerBelowSurface);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80110EB8);
    CROSSING(0x80110E8C, kSurfaceCrossDown, 0x80110E94, 0x80110EB0)
    RESUME(0x80110EB0)
        RUN(1);
        STORE8(r[S0] + kPlayerRiseEffects, kRiseEffectFrames);
    LABEL(0x80110EB8)
        RUN(1);
        STORE8(r[S0] + kPlayerBelowSurface, 1);
        RUN(1);
        STORE32(r[S0] + kPlayerGravity, kGravityBelow);
        RUN(2);
        STORE32(r[S0] + kPlayerFallLimit, kFallLimitBelow);
        GOTO(0x80110F18);
    LABEL(0x80110ED4)
        r[V0] = LOAD8U(r[S0] + kPlayerBelowSurface);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110F04);
    CROSSING(0x80110EE0, kSurfaceCrossUp, 0x80110EE8, 0x80110F04)
    RESUME(0x80110F04)
        RUN(1);
        STORE32(r[S0] + kPlayerGravity, kGravityAbove);
        STORE8(r[S0] + kPlayerBelowSurface, 0);
        RUN(1);
        STORE32(r[S0] + kPlayerFallLimit, kFallLimitAbove);
    LABEL(0x80110F18)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_rising_fx_step: a0 = player. 32-byte frame, s0 the player, s1 the effect. One effect a
// frame while below the line and the burst runs; the count is spent even when the pool is full.
GAME_ROUTINE(kPlayerRisingFxStep, 61, not_taken(0x801110A8), not_taken(0x801110B4), 0x801110C4, not_taken(0x801110CC),
             0x801110E8, 0x8011112C, label(0x80111168))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        r[V0] = LOAD8U(r[A0] + kPlayerBelowSurface);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] == 0, 0x80111168);
    NOT_TAKEN(0x801110A8)
        r[V0] = LOAD8U(r[S0] + kPlayerRiseEffects);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80111168);
    NOT_TAKEN(0x801110B4)
        RUN(1);
        STORE8(r[S0] + kPlayerRiseEffects, r[V0] - 1);
        RUN(2);
        CALL(kObjAllocFx, 0x801110C4);
    RESUME(0x801110C4)
        RUN(2);
        r[S1] = r[V0];
        GOTO_IF(r[V0] == 0, 0x80111168);
    NOT_TAKEN(0x801110CC)
        RUN(1);
        STORE8(r[S1] + kObjInUse, 1);
        RUN(1);
        STORE8(r[S1] + kObjKind, kRisingKind);
        RUN(1);
        STORE8(r[S1] + kObjParam, kRisingParam);
        RUN(1);
        CALL(kRngNext, 0x801110E8);
    RESUME(0x801110E8)
        RUN(3);
        STORE8(r[S1] + kObjDrawLayer, (r[V0] & 7) + 2);
        r[V0] = LOAD32(r[S0] + kObjX);
        RUN(1);
        STORE32(r[S1] + kObjX, r[V0]);
        RUN(1);
        STORE32(r[S1] + kObjAy, kRisingAy);
        RUN(1);
        STORE32(r[S1] + kObjVy, kRisingVy);
        r[V0] = LOAD32(r[S0] + kObjY);
        RUN(2);
        STORE32(r[S1] + kObjY, r[V0] + kRisingBelowPlayer);
        RUN(2);
        CALL(kRngNext, 0x8011112C);
    RESUME(0x8011112C)
        RUN(12);
        r[V1] = static_cast<u32>(burst_vx(r[V0]));
        STORE32(r[S1] + kObjVx, r[V1]);
        RUN(1);
        STORE32(r[S1] + kObjAx, static_cast<u32>(static_cast<i32>(r[V1]) > 0 ? -kRisingBrake : kRisingBrake));
    LABEL(0x80111168)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// player_dust_timer: a0 = player. 24-byte frame, s0 the player. Every fourth count of the timer
// spawns one effect 10 pixels behind the player's facing and 20 below: a rising one below the
// line, a ground effect above it.
GAME_ROUTINE(kPlayerDustTimer, 44, not_taken(0x80110A1C), not_taken(0x80110A2C), not_taken(0x80110A38), 0x80110A44,
             label(0x80110A4C), 0x80110AA0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerTimer2);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] == 0, 0x80110AA0);
    NOT_TAKEN(0x80110A1C)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerTimer2, r[V0]);
        RUN(2);
        GOTO_IF((r[V0] & 3) != 0, 0x80110AA0);
    NOT_TAKEN(0x80110A2C)
        r[V0] = LOAD8U(r[S0] + kPlayerBelowSurface);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110A4C);
    NOT_TAKEN(0x80110A38)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = static_cast<u32>(-kDustBehind);
        r[A2] = kDustBelow;
        CALL(kPlayerRisingFxSpawn, 0x80110A44);
    RESUME(0x80110A44)
        RUN(2);
        GOTO(0x80110AA0);
    LABEL(0x80110A4C)
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        r[A0] = LOAD16U(r[S0] + kObjXPixel);
        r[A1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(18);
        r[A0] = sext16(r[V1] != 0 ? r[A0] - kDustBehind : r[A0] + kDustBehind);
        r[A1] = sext16(r[A1] + kDustBelow);
        r[A2] = 1;
        CALL(kFxSpawnXy, 0x80110AA0);
    RESUME(0x80110AA0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_rising_fx_spawn: a0 = player, a1 = x offset along the facing, a2 = y offset. 32-byte
// frame, s0 the player, s1 and s2 the offsets. Only the integer halves of the position are
// written.
GAME_ROUTINE(kPlayerRisingFxSpawn, 46, 0x801111A4, not_taken(0x801111AC), label(0x8011121C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        CALL(kObjAllocFx, 0x801111A4);
    RESUME(0x801111A4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011121C);
    NOT_TAKEN(0x801111AC)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kRisingKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, kRisingParam);
        RUN(1);
        STORE8(r[V0] + kObjDrawLayer, kRisingSpawnLayer);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        r[A0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(7);
        STORE16(r[V0] + kObjXPixel, r[V1] != 0 ? r[A0] + r[S1] : r[A0] - r[S1]);
        RUN(1);
        STORE32(r[V0] + kObjVy, kRisingVy);
        STORE32(r[V0] + kObjVx, 0);
        STORE32(r[V0] + kObjAx, 0);
        RUN(1);
        STORE32(r[V0] + kObjAy, kRisingAy);
        r[A0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[V0] + kObjYPixel, r[A0] + r[S2]);
    LABEL(0x8011121C)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
