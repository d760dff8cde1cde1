// The walker kind's flyer of spawn byte 1 (state 4): it drifts in with its start's speed for
// 37 frames, wakes with a sound and an animation, then keeps its speed across while it pulls
// toward the player's height (its vertical speed capped at 2 pixels a frame, halved away when
// level) with its engine sound every fifth frame; the player's shots can end it, and it hurts
// the player on contact.
//
// The routines lie back to back, each range running to the next routine's entry; s0 holds the
// record across calls. The wake, the chase and the hit check run inside the frame routine's
// call, in its frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/enemy_kind_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 abs32(u32 v)
{
    return static_cast<i32>(v) < 0 ? 0u - v : v;
}

} // namespace

// The phase: the chase, the wake, or the approach (the run that finds the count at 0 only
// wakes, with its sound).
GAME_ROUTINE(kHeightTrackerUpdate, 28, not_taken(0x80123C3C), not_taken(0x80123C48), not_taken(0x80123C54), 0x80123C6C,
             label(0x80123C74), 0x80123C88)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        JUMP_IF(r[V0] != 0, kHeightTrackerChase);
    NOT_TAKEN(0x80123C3C)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        JUMP_IF(r[V0] != 0, kHeightTrackerWake);
    NOT_TAKEN(0x80123C48)
        r[V0] = LOAD8U(r[S0] + kObjCountdown);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80123C74);
    NOT_TAKEN(0x80123C54)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        THROWN_CALL(kSfxPlayPanned, kSfxFlyerWake, 0x80123C6C);
    RESUME(0x80123C6C)
        RUN(2);
        JUMP(kHeightTrackerHitCheck);
    LABEL(0x80123C74)
        RUN(1);
        STORE8(r[S0] + kObjCountdown, r[V0] - 1);
        RUN(1);
        THROWN_CALL(kObjMove, 0, 0x80123C88);
    RESUME(0x80123C88)
        RUN(2);
        JUMP(kHeightTrackerHitCheck);
    ROUTINE_END
}

// The wake: the animation stepped in place; at its end animation 3, layer 5 and the chase.
GAME_ROUTINE(kHeightTrackerWake, 14, 0x80123C98, not_taken(0x80123CA4), 0x80123CB0)
{
    ROUTINE_BEGIN
        THROWN_CALL(kObjAnimStep, 0, 0x80123C98);
    RESUME(0x80123C98)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        JUMP_IF(static_cast<i32>(r[V0]) >= 0, kHeightTrackerHitCheck);
    NOT_TAKEN(0x80123CA4)
        RUN(1);
        THROWN_CALL(kObjAnimSet, 3, 0x80123CB0);
    RESUME(0x80123CB0)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 5);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        JUMP(kHeightTrackerHitCheck);
    ROUTINE_END
}

// The chase: the pull toward the player's height (t0 the difference, the player below when
// positive), the cap, the move, the engine sound; on into the hit check.
GAME_ROUTINE(kHeightTrackerChase, 52, 0x80123CD0, not_taken(0x80123CF8), label(0x80123D18), label(0x80123D2C),
             not_taken(0x80123D4C), label(0x80123D60), 0x80123D68, not_taken(0x80123D74), 0x80123D80, label(0x80123D90))
{
    ROUTINE_BEGIN
        THROWN_CALL(kObjAnimStep, 0, 0x80123CD0);
    RESUME(0x80123CD0)
        r[V0] = LOAD32(kPlayerRecord + kObjY);
        r[V1] = LOAD32(r[S0] + kObjY);
        RUN(8);
        r[T0] = r[V0] - r[V1];
        GOTO_IF(abs32(r[T0]) >= static_cast<u32>(kTrackerLevel), 0x80123D18);
    NOT_TAKEN(0x80123CF8)
        STORE32(r[S0] + kObjAy, 0);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        r[V0] = static_cast<u32>(static_cast<i32>(r[V0]) / 2);  // toward zero
        STORE32(r[S0] + kObjVy, r[V0]);
        RUN(2);
        GOTO(0x80123D2C);
    LABEL(0x80123D18)
        RUN(4);
        STORE32(r[S0] + kObjAy, static_cast<i32>(r[T0]) > 0 ? kTrackerPull : 0u - kTrackerPull);
    LABEL(0x80123D2C)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(7);
        GOTO_IF(abs32(r[V0]) <= kTrackerLimit, 0x80123D60);
    NOT_TAKEN(0x80123D4C)
        // Full speed toward the player, whichever way it was going.
        RUN(3);
        STORE32(r[S0] + kObjVy, static_cast<i32>(r[T0]) > 0 ? 0u - kTrackerLimit : kTrackerLimit);
        STORE32(r[S0] + kObjAy, 0);
    LABEL(0x80123D60)
        THROWN_CALL(kObjMoveGravity, 0, 0x80123D68);
    RESUME(0x80123D68)
        r[V0] = LOAD8U(r[S0] + kObjStepSound);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80123D90);
    NOT_TAKEN(0x80123D74)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxFlyerEngine, 0x80123D80);
    RESUME(0x80123D80)
        RUN(1);
        STORE8(r[S0] + kObjStepSound, kFlyerEngineFrames);
        RUN(2);
        JUMP(kHeightTrackerHitCheck);
    LABEL(0x80123D90)
        RUN(1);
        STORE8(r[S0] + kObjStepSound, r[V0] - 1);
        FALL_THROUGH(kHeightTrackerHitCheck);
    ROUTINE_END
}

// The shots test and its outcome, then the frame closed.
GAME_ROUTINE(kHeightTrackerHitCheck, 27, 0x80123DA0, not_taken(0x80123DB4), 0x80123DC0, 0x80123DCC, 0x80123DD8, 0x80123DE0,
             label(0x80123DE8), 0x80123DF0)
{
    ROUTINE_BEGIN
        THROWN_CALL(kObjHitBySecondPool, 0, 0x80123DA0);
    RESUME(0x80123DA0)
        FLYER_HIT_OUTCOME(0x80123DB4, 0x80123DC0, 0x80123DCC, 0x80123DD8, 0x80123DE0, 0x80123DE8, 0x80123DF0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
