// The player's shared motion steps and the tests that leave the ground: the horizontal speed
// from the held direction in the air, one frame of a jump's rise and of a fall (the gravity
// and the fall limit the surface-line test left in +84 and +80), one frame of swimming under
// the surface line, and the jump, fall and stroke tests of the ground and fall states.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_idioms.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The horizontal speed of a stroke and of swimming: toward the facing (any flip bit faces
// right here).
constexpr u32 swim_vx(u32 flip)
{
    return flip != 0 ? kSwimSpeed : 0u - kSwimSpeed;
}

} // namespace

// player_air_control: ax = 0; vx from the held direction, left before right.
GAME_ROUTINE(kPlayerAirControl, 15, not_taken(0x8010F314), not_taken(0x8010F320), label(0x8010F32C),
             label(0x8010F334))
{
    ROUTINE_BEGIN
        STORE32(r[A0] + kObjAx, 0);
        r[V0] = LOAD16U(r[A0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadLeft) != 0, 0x8010F32C);
    NOT_TAKEN(0x8010F314)
        RUN(3);
        r[V1] = 0;
        GOTO_IF((r[V0] & kPadRight) == 0, 0x8010F334);
    NOT_TAKEN(0x8010F320)
        RUN(3);
        r[V1] = kAirSpeed;
        GOTO(0x8010F334);
    LABEL(0x8010F32C)
        RUN(2);
        r[V1] = 0u - kAirSpeed;
    LABEL(0x8010F334)
        RUN(1);
        STORE32(r[A0] + kObjVx, r[V1]);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// The start of a step in the air: ay from +84, the facing from the input unless a grapple line
// holds it, the horizontal speed, the accelerated move; s0 the player, on at `after`.
#define AIR_MOVE(face, control, move, after)                                                                   \
    OPEN_FRAME(24, 1);                                                                                         \
    RUN(1);                                                                                                    \
    r[S0] = r[A0];                                                                                             \
    r[V0] = LOAD32(r[S0] + kPlayerGravity);                                                                    \
    STORE32(r[S0] + kObjAy, r[V0]);                                                                            \
    r[V0] = LOAD8U(r[S0] + kPlayerGrapple);                                                                    \
    RUN(2);                                                                                                    \
    GOTO_IF(r[V0] != 0, control);                                                                              \
    NOT_TAKEN(face)                                                                                            \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kPlayerFaceInput, control);                                                                       \
    RESUME(control)                                                                                            \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kPlayerAirControl, move);                                                                         \
    RESUME(move)                                                                                               \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjMoveAccel, after);                                                                            \
    RESUME(after)

// player_air_step: 1 while the rise goes on; 0 once vy went below 0 (at once when no jump
// button is held) or the head met a ceiling, vy then 0. s0 the player.
GAME_ROUTINE(kPlayerAirStep, 37, not_taken(0x8010F360), 0x8010F368, 0x8010F370, 0x8010F378, not_taken(0x8010F388),
             label(0x8010F390), not_taken(0x8010F39C), not_taken(0x8010F3AC), label(0x8010F3B4), label(0x8010F3BC))
{
    ROUTINE_BEGIN
        AIR_MOVE(0x8010F360, 0x8010F368, 0x8010F370, 0x8010F378)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadJumps) != 0, 0x8010F390);
    NOT_TAKEN(0x8010F388)
        RUN(1);
        STORE32(r[S0] + kObjVy, 0xFFFFFFFF);
    LABEL(0x8010F390)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) < 0, 0x8010F3B4);
    NOT_TAKEN(0x8010F39C)
        r[V1] = LOAD8U(r[S0] + kPlayerContact);
        RUN(3);
        r[V0] = 1;
        GOTO_IF((r[V1] & kContactCeiling) != 0, 0x8010F3B4);
    NOT_TAKEN(0x8010F3AC)
        RUN(2);
        GOTO(0x8010F3BC);
    LABEL(0x8010F3B4)
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        r[V0] = 0;
    LABEL(0x8010F3BC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_fall_step: 1 while the fall goes on, vy held at the fall limit after the move; 0 on
// the ground, with the airborne flag cleared and the landing sound. s0 the player.
GAME_ROUTINE(kPlayerFallStep, 36, not_taken(0x8010F3F4), 0x8010F3FC, 0x8010F404, 0x8010F40C, not_taken(0x8010F424),
             label(0x8010F428), not_taken(0x8010F43C), 0x8010F448, label(0x8010F44C))
{
    ROUTINE_BEGIN
        AIR_MOVE(0x8010F3F4, 0x8010F3FC, 0x8010F404, 0x8010F40C)
        r[V0] = LOAD32(r[S0] + kObjVy);
        r[V1] = LOAD32(r[S0] + kPlayerFallLimit);
        RUN(4);
        GOTO_IF(!signed_less(r[V0], r[V1]), 0x8010F428);
    NOT_TAKEN(0x8010F424)
        STORE32(r[S0] + kObjVy, r[V1]);
    LABEL(0x8010F428)
        r[V1] = LOAD8U(r[S0] + kPlayerContact);
        RUN(4);
        r[V0] = 1;
        GOTO_IF((r[V1] & kContactFloor) == 0, 0x8010F44C);
    NOT_TAKEN(0x8010F43C)
        STORE8(r[S0] + kPlayerAirborne, 0);
        RUN(2);
        r[A0] = kSoundLanding;
        CALL(kSfxPlay, 0x8010F448);
    RESUME(0x8010F448)
        RUN(1);
        r[V0] = 0;
    LABEL(0x8010F44C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_swim_motion: the forward speed and light gravity, the move, the sinking limit, the
// y half kept 2 pixels under the surface line, the stroke timer counted down to 0. s0 the
// player.
GAME_ROUTINE(kPlayerSwimMotion, 42, 0x8010F49C, not_taken(0x8010F4B4), label(0x8010F4B8), not_taken(0x8010F4D8),
             label(0x8010F4DC), not_taken(0x8010F4F0), label(0x8010F4F4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(5);
        r[V1] = swim_vx(r[V0]);
        STORE32(r[S0] + kObjVx, r[V1]);
        RUN(1);
        STORE32(r[S0] + kObjAy, kSwimGravity);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveGravity, 0x8010F49C);
    RESUME(0x8010F49C)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(5);
        GOTO_IF(!signed_less(r[V0], kSwimSinkLimit), 0x8010F4B8);
    NOT_TAKEN(0x8010F4B4)
        STORE32(r[S0] + kObjVy, kSwimSinkLimit);
    LABEL(0x8010F4B8)
        RUN(1);
        r[V0] = LOAD16S(kSurfaceLineY);
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(5);
        r[V0] += 2;
        GOTO_IF(!signed_less(r[V1], r[V0]), 0x8010F4DC);
    NOT_TAKEN(0x8010F4D8)
        STORE16(r[S0] + kObjYPixel, r[V0]);
    LABEL(0x8010F4DC)
        r[V0] = LOAD8U(r[S0] + kPlayerStrokeTimer);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x8010F4F4);
    NOT_TAKEN(0x8010F4F0)
        STORE8(r[S0] + kPlayerStrokeTimer, r[V0] - 1);
    LABEL(0x8010F4F4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_try_jump: on the ground with a jump button newly pressed, the jump state (normal
// height: the high-jump flag cleared).
GAME_ROUTINE(kPlayerTryJump, 16, not_taken(0x8010F51C), not_taken(0x8010F52C), label(0x8010F540))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kPlayerContact);
        RUN(4);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8010F540);
    NOT_TAKEN(0x8010F51C)
        r[V0] = LOAD16U(r[A0] + kPlayerPadPressed);
        RUN(3);
        GOTO_IF((r[V0] & kPadJumps) == 0, 0x8010F540);
    NOT_TAKEN(0x8010F52C)
        RUN(1);
        STORE8(r[A0] + kPlayerState, kStateJump);
        STORE8(r[A0] + kPlayerSubState, 0);
        STORE8(r[A0] + kPlayerLowPosture, 0);
        STORE8(r[A0] + kPlayerHighJump, 0);
    LABEL(0x8010F540)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_try_fall: off the ground, the fall state.
GAME_ROUTINE(kPlayerTryFall, 10, not_taken(0x8010F558), label(0x8010F568))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A0] + kPlayerContact);
        RUN(3);
        GOTO_IF((r[V1] & kContactFloor) != 0, 0x8010F568);
    NOT_TAKEN(0x8010F558)
        STORE8(r[A0] + kPlayerState, kStateFall);
        STORE8(r[A0] + kPlayerSubState, 0);
        RUN(1);
        STORE8(r[A0] + kPlayerLowPosture, 0);  // in the return's delay slot
        RETURN();
    LABEL(0x8010F568)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_try_stroke: under the surface line, with nothing started this frame, a new jump
// press strokes upward and enters the swim state (its sub-states kept when already there).
// s0 the player.
GAME_ROUTINE(kPlayerTryStroke, 49, not_taken(0x8010F590), not_taken(0x8010F5A0), not_taken(0x8010F5B4), 0x8010F5C0,
             0x8010F5EC, not_taken(0x8010F5FC), label(0x8010F600), not_taken(0x8010F614), label(0x8010F620))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerActionStarted);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010F620);
    NOT_TAKEN(0x8010F590)
        r[V0] = LOAD8U(r[S0] + kPlayerBelowSurface);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010F620);
    NOT_TAKEN(0x8010F5A0)
        r[V0] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(4);
        GOTO_IF((r[V0] & kPadJumps) == 0, 0x8010F620);
    NOT_TAKEN(0x8010F5B4)
        STORE8(r[S0] + kPlayerStrokeTimer, kStrokeTime);
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerFaceInput, 0x8010F5C0);
    RESUME(0x8010F5C0)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(3);
        r[V1] = swim_vx(r[V0]);
        STORE32(r[S0] + kObjVx, r[V1]);
        RUN(1);
        STORE32(r[S0] + kObjVy, kStrokeRise);
        RUN(1);
        STORE32(r[S0] + kObjAy, kSwimGravity);
        RUN(2);
        r[A0] = kSoundStroke;
        CALL(kSfxPlay, 0x8010F5EC);
    RESUME(0x8010F5EC)
        r[V0] = LOAD8U(r[S0] + kPlayerRiseEffects);
        RUN(3);
        GOTO_IF(r[V0] >= kStrokeBurst, 0x8010F600);
    NOT_TAKEN(0x8010F5FC)
        STORE8(r[S0] + kPlayerRiseEffects, kStrokeBurst);
    LABEL(0x8010F600)
        r[V0] = LOAD8U(r[S0] + kPlayerState);
        RUN(4);
        GOTO_IF(r[V0] == kStateSwim, 0x8010F620);
    NOT_TAKEN(0x8010F614)
        STORE8(r[S0] + kPlayerState, kStateSwim);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
    LABEL(0x8010F620)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
