// The burst projectile (second-pool kind 6): launched from the player's frame at 5 pixels a
// frame the way the player faces, it turns at its first map contact or hit into a burst of
// 120 frames that keeps its hitbox live one frame in four and scatters third-pool kind-4
// shards around itself, then plays its closing animation to the end mark and goes, lowering
// the launcher's live count. All three hit outcomes react alike.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/homing_and_burst_addresses.h"
#include "translated_game/one_call_routine.h"
#include "translated_game/tile_map_addresses.h"
#include "translated_game/second_pool_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The rolling parameter of the centred shards: advanced by 128 and a random 0-127, never 0.
constexpr u32 rolled(u32 previous, u32 random)
{
    const u32 next = (previous + 128 + (random & 0x7F)) & 0xFF;
    return next == 0 ? 1 : next;
}

// A scattered shard's coordinate: within 32 pixels either way of the burst's.
constexpr u32 scattered(u32 random, u32 at)
{
    return (random & 0x3F) + at - 32;
}

} // namespace

// The per-frame routine: the state's routine, then, while the record is in use and its
// script entry's byte is 0, the visibility step; a burst projectile not visible goes.
GAME_ROUTINE(kBurstFrame, 39, 0x80117BC0, not_taken(0x80117BCC), not_taken(0x80117BD8), 0x80117BE0,
             not_taken(0x80117BEC), 0x80117C04)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        r[V0] = LOAD32(kBurstStates + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x80117BC0);
    RESUME(0x80117BC0)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80117C04);
    NOT_TAKEN(0x80117BCC)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117C04);
    NOT_TAKEN(0x80117BD8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80117BE0);
    RESUME(0x80117BE0)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117C04);
    NOT_TAKEN(0x80117BEC)
        RUN(1);
        r[V0] = LOAD8U(kBurstLiveCount);
        RUN(1);
        STORE8(kBurstLiveCount, r[V0] - 1);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80117C04);
    RESUME(0x80117C04)
        RUN(6);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the set-up at the player's attach point, facing and flying the way the player faces.
GAME_ROUTINE(kBurstSetUp, 53, 0x80117C80, 0x80117CB4, 0x80117CE0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        STORE8(r[S0] + kObjDrawLayer, kBurstLayer);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjPalette, kBurstPalette);
        RUN(1);
        STORE8(r[S0] + kObjLife, kBurstLife);
        RUN(2);
        r[A0] = r[S0];
        CALL(kAttachToPlayerFrame, 0x80117C80);
    RESUME(0x80117C80)
        RUN(2);
        STORE8(r[S0] + kObjDamageClass, kBurstColumn);
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kBurstFlightHitbox);
        RUN(1);
        STORE32(r[S0] + kObjProbeBox, kBurstProbeBox);
        STORE8(r[S0] + kObjHitLock, 0);
        STORE8(r[S0] + kBurstStarted, 0);
        RUN(1);
        STORE8(r[S0] + kObjGroundMode, 1);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kBurstAnimFlight;
        CALL(kObjAnimSet, 0x80117CB4);
    RESUME(0x80117CB4)
        RUN(1);
        r[V0] = LOAD8U(kPlayerFlipByte);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(3);
        r[V1] = r[V0] != 0 ? kBurstSpeed : 0u - kBurstSpeed;
        STORE32(r[S0] + kObjVx, r[V1]);
        STORE32(r[S0] + kObjVy, 0);
        RUN(2);
        r[A0] = kBurstSfxLaunch;
        CALL(kSfxPlay, 0x80117CE0);
    RESUME(0x80117CE0)
        RUN(4);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: the sub-state's routine, from the guest's table.
GAME_ROUTINE(kBurstRun, 15, 0x80117D28)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjByte3);
        RUN(3);
        r[V0] = LOAD32(kBurstSubStates + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x80117D28);
    RESUME(0x80117D28)
        RUN(2);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// States 2-4: an effect at the contact point, back to running with the hitbox live, the
// burst chosen unless it already was, and the sub-state run in the same frame. +4 stays as it
// is, so the burst's first-frame set-up still runs.
GAME_ROUTINE(kBurstHit, 20, 0x80117D58, not_taken(0x80117D6C), label(0x80117D74), 0x80117D7C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        r[A1] = 0;
        CALL(kObjSpawnChild, 0x80117D58);
    RESUME(0x80117D58)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjHitLock, 0);
        r[V1] = LOAD8U(r[S0] + kBurstStarted);
        RUN(1);
        GOTO_IF(r[V1] != 0, 0x80117D74);
    NOT_TAKEN(0x80117D6C)
        STORE8(r[S0] + kBurstStarted, 1);
        STORE8(r[S0] + kObjByte3, 1);
    LABEL(0x80117D74)
        RUN(2);
        r[A0] = r[S0];
        CALL(kBurstRun, 0x80117D7C);
    RESUME(0x80117D7C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// States 3 and 4: as state 2.
FORWARDER(kBurstHit3, 0x80117DA0, kBurstHit)
FORWARDER(kBurstHit4, 0x80117DC0, kBurstHit)

// Sub-state 0, flight: straight along x with the layer, the burst chosen at any map contact.
GAME_ROUTINE(kBurstFlight, 23, 0x80117DE8, 0x80117DF0, 0x80117DF8, 0x80117E00, not_taken(0x80117E0C),
             label(0x80117E18))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjAnimStep, 0x80117DE8);
    RESUME(0x80117DE8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveX, 0x80117DF0);
    RESUME(0x80117DF0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFollowLayer0, 0x80117DF8);
    RESUME(0x80117DF8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMapCollide, 0x80117E00);
    RESUME(0x80117E00)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80117E18);
    NOT_TAKEN(0x80117E0C)
        STORE8(r[S0] + kObjByte3, 1);
        STORE8(r[S0] + kObjByte4, 0);
        STORE8(r[S0] + kBurstStarted, 1);
    LABEL(0x80117E18)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// A shard's countdown from the block at `at`: lowered, and at 0 restarted at `every` with a
// third-pool record taken into s1; on to `next` while the count runs or the pool is full.
#define SHARD_COUNTDOWN(at, field, every, restart, taken, next)                                            \
    LABEL(at)                                                                                              \
        r[V0] = LOAD8U(r[S0] + (field));                                                                   \
        RUN(1);                                                                                            \
        r[V0] = (r[V0] - 1) & 0xFF;                                                                        \
        STORE8(r[S0] + (field), r[V0]);                                                                    \
        RUN(2);                                                                                            \
        GOTO_IF(r[V0] != 0, next);                                                                         \
    NOT_TAKEN(restart)                                                                                     \
        RUN(1);                                                                                            \
        STORE8(r[S0] + (field), every);                                                                    \
        RUN(2);                                                                                            \
        CALL(kObjAllocP3, taken);                                                                          \
    RESUME(taken)                                                                                          \
        RUN(2);                                                                                            \
        r[S1] = r[V0];                                                                                     \
        GOTO_IF(r[S1] == 0, next);

// Sub-state 1, the burst: set up on its first frame; the hitbox live when the count before
// this frame's step is a multiple of 4; a scattered shard every 4 frames and a centred one
// every 6, while the third pool has room; sub-state 2 when the count runs out.
GAME_ROUTINE(kBurstScatter, 118, not_taken(0x80117E4C), 0x80117E5C, 0x80117E90, 0x80117E98, not_taken(0x80117EC0),
             label(0x80117ED0), not_taken(0x80117EE4), 0x80117EF4, not_taken(0x80117EFC), 0x80117F18, 0x80117F34,
             label(0x80117F48), not_taken(0x80117F5C), 0x80117F6C, not_taken(0x80117F74), 0x80117F8C,
             label(0x80117FC0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117E90);
    NOT_TAKEN(0x80117E4C)
        RUN(1);
        STORE8(r[S0] + kObjByte4, 1);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kBurstAnimScatter;
        CALL(kObjAnimSet, 0x80117E5C);
    RESUME(0x80117E5C)
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kBurstColumn);
        RUN(1);
        STORE8(r[S0] + kBurstLeft, kBurstLength);
        RUN(1);
        STORE8(r[S0] + kBurstToScatter, kBurstScatterEvery);
        RUN(1);
        STORE8(r[S0] + kBurstToCentre, kBurstCentreEvery);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kBurstScatterHitbox);
        RUN(2);
        r[A0] = kBurstSfxScatter;
        CALL(kSfxPlay, 0x80117E90);
    RESUME(0x80117E90)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80117E98);
    RESUME(0x80117E98)
        r[V0] = LOAD8U(r[S0] + kBurstLeft);
        RUN(3);
        STORE8(r[S0] + kObjHitLock, (r[V0] & 3) != 0 ? 1 : 0);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kBurstLeft, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80117ED0);
    NOT_TAKEN(0x80117EC0)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 2);
        STORE8(r[S0] + kObjByte4, 0);
        RUN(1);
        GOTO(0x80117FC0);
    SHARD_COUNTDOWN(0x80117ED0, kBurstToScatter, kBurstScatterEvery, 0x80117EE4, 0x80117EF4, 0x80117F48)
    NOT_TAKEN(0x80117EFC)
        RUN(1);
        STORE8(r[S1] + kObjInUse, 1);
        RUN(1);
        STORE8(r[S1] + kObjKind, kThirdPoolKindScatter);
        STORE8(r[S1] + kObjParam, 0);
        RUN(2);
        CALL(kRngNext, 0x80117F18);
    RESUME(0x80117F18)
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(3);
        STORE16(r[S1] + kObjXPixel, scattered(r[V0], r[V1]));
        RUN(2);
        CALL(kRngNext, 0x80117F34);
    RESUME(0x80117F34)
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(3);
        STORE16(r[S1] + kObjYPixel, scattered(r[V0], r[V1]));
    SHARD_COUNTDOWN(0x80117F48, kBurstToCentre, kBurstCentreEvery, 0x80117F5C, 0x80117F6C, 0x80117FC0)
    NOT_TAKEN(0x80117F74)
        RUN(1);
        STORE8(r[S1] + kObjInUse, 1);
        RUN(1);
        STORE8(r[S1] + kObjKind, kThirdPoolKindScatter);
        RUN(2);
        CALL(kRngNext, 0x80117F8C);
    RESUME(0x80117F8C)
        r[V1] = LOAD8U(r[S0] + kBurstRolling);
        RUN(6);
        r[V1] = rolled(r[V1], r[V0]);
        STORE8(r[S0] + kBurstRolling, r[V1]);
        STORE8(r[S1] + kObjParam, r[V1]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S1] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S1] + kObjYPixel, r[V0]);
    LABEL(0x80117FC0)
        RUN(11);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Sub-state 2, the end: the closing animation, taken out of the hit tests, to its end mark;
// the record goes in the frame that mark is reached, with the live count lowered.
GAME_ROUTINE(kBurstEnd, 30, not_taken(0x80118020), 0x80118034, 0x8011803C, not_taken(0x80118048), 0x80118060)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118034);
    NOT_TAKEN(0x80118020)
        RUN(1);
        STORE8(r[S0] + kObjByte4, 1);
        STORE8(r[S0] + kObjHitLock, 1);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kBurstAnimEnd;
        CALL(kObjAnimSet, 0x80118034);
    RESUME(0x80118034)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8011803C);
    RESUME(0x8011803C)
        r[V0] = LOAD16U(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF((r[V0] & kAnimEndMark) == 0, 0x80118060);
    NOT_TAKEN(0x80118048)
        RUN(1);
        r[V0] = LOAD8U(kBurstLiveCount);
        RUN(1);
        STORE8(kBurstLiveCount, r[V0] - 1);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80118060);
    RESUME(0x80118060)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
