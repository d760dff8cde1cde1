// The pad turned into facing, state changes and motion for the action handlers: the facing
// from the held direction, the slide's turn and get-up, the slide start (down and a newly
// pressed jump button), the ladder grab on a ladder column, and the free-move step that
// accelerates both axes toward 2 pixels a frame and brakes them when released.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {


constexpr u32 kSlideGetUp = 3, kAnimGetUp = 17, kAnimLadderHold = 36;
constexpr u32 kLadderColumn = 0x1FF0, kTileMiddle = 8;
constexpr i32 kFreeAccel = 0x4000, kFreeTop = 0x20000;

// One axis of the free-move step: toward `minus` or `plus` while held, else braking against
// the speed (`up` counts the sign the other way: ay is subtracted from vy).
constexpr i32 free_accel(bool minus, bool plus, i32 v, bool up)
{
    if (minus)
        return -kFreeAccel;
    if (plus)
        return kFreeAccel;
    const i32 brake = v > 0 ? -kFreeAccel : v < 0 ? kFreeAccel : 0;
    return up ? -brake : brake;
}

} // namespace

// player_face_input: a0 = player. Left wins over right; with neither the byte is kept.
GAME_ROUTINE(kPlayerFaceInput, 12)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kPlayerPadHeld);
        RUN(8);
        STORE8_OR_RUN((r[V0] & (kPadLeft | kPadRight)) != 0, r[A0] + kObjFlip,
                      (r[V0] & kPadLeft) != 0 ? 0 : kFlipX);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_slide_turn: a0 = player. 24-byte frame, s0 the player. On the ground only: a scripted
// slide gets up where the ceiling allows; the direction against the facing turns the slide
// under a low ceiling and stands the player up elsewhere.
GAME_ROUTINE(kPlayerSlideTurn, 56, not_taken(0x8011085C), not_taken(0x80110868), not_taken(0x80110874),
             not_taken(0x80110880), not_taken(0x80110890), 0x801108A0, label(0x801108A8), not_taken(0x801108D4), not_taken(0x801108E0),
             label(0x801108FC), label(0x8011090C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerContact);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8011090C);
    NOT_TAKEN(0x8011085C)
        r[V0] = LOAD8U(r[S0] + kPlayerScriptFlagB);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801108A8);
    NOT_TAKEN(0x80110868)
        r[V0] = LOAD8U(r[S0] + kPlayerLowCeiling);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801108A8);
    NOT_TAKEN(0x80110874)
        r[V0] = LOAD8U(r[S0] + kPlayerLowPosture);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801108A8);
    NOT_TAKEN(0x80110880)
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(3);
        GOTO_IF(r[V0] == kSlideGetUp, 0x8011090C);
    NOT_TAKEN(0x80110890)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, kSlideGetUp);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAnimGetUp;
        CALL(kObjAnimSet, 0x801108A0);
    RESUME(0x801108A0)
        RUN(2);
        GOTO(0x8011090C);
    LABEL(0x801108A8)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(9);
        GOTO_IF((r[V1] & (r[V0] == 0 ? kPadRight : kPadLeft)) == 0, 0x8011090C);
    NOT_TAKEN(0x801108D4)
        r[V0] = LOAD8U(r[S0] + kPlayerLowCeiling);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801108FC);
    NOT_TAKEN(0x801108E0)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(1);
        STORE32(r[S0] + kObjVx, 0 - r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE8(r[S0] + kObjFlip, r[V0] ^ kFlipX);
        GOTO(0x8011090C);
    LABEL(0x801108FC)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateWalk);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerLowPosture, 0);
    LABEL(0x8011090C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_slide_test: a0 = player. Down held and a jump button newly pressed start the slide.
GAME_ROUTINE(kPlayerSlideTest, 14, not_taken(0x80110940), label(0x80110950))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kPlayerPadHeld);
        r[V1] = LOAD16U(r[A0] + kPlayerPadPressed);
        RUN(6);
        GOTO_IF((r[V0] & kPadDown) == 0 || (r[V1] & kPadJumps) == 0, 0x80110950);
    NOT_TAKEN(0x80110940)
        RUN(1);
        STORE8(r[A0] + kPlayerState, kStateSlide);
        RUN(1);
        STORE8(r[A0] + kPlayerSubState, 0);
        RETURN();
    LABEL(0x80110950)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_try_ladder: a0 = player. 24-byte frame, s0 the player. Up on a ladder column grabs the
// ladder: this frame's movement undone and the player centred on the 16-pixel tile column (the
// fraction halves kept); with the animation lock the hold state and its animation instead.
GAME_ROUTINE(kPlayerTryLadder, 44, not_taken(0x80110B54), not_taken(0x80110B60), not_taken(0x80110B70),
             not_taken(0x80110B7C), 0x80110B8C, label(0x80110B94), label(0x80110B9C), label(0x80110BD8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerActionStarted);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x80110BD8);
    NOT_TAKEN(0x80110B54)
        r[V0] = LOAD8U(r[S0] + kPlayerLadderTile);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110BD8);
    NOT_TAKEN(0x80110B60)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadUp) == 0, 0x80110BD8);
    NOT_TAKEN(0x80110B70)
        r[V0] = LOAD8U(r[S0] + kPlayerAnimLock);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110B94);
    NOT_TAKEN(0x80110B7C)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateLadderHold);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAnimLadderHold;
        CALL(kObjAnimSet, 0x80110B8C);
    RESUME(0x80110B8C)
        RUN(2);
        GOTO(0x80110B9C);
    LABEL(0x80110B94)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateLadder);
    LABEL(0x80110B9C)
        r[V0] = LOAD16U(r[S0] + kObjPrevX);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerOnLadder, 1);
        r[V1] = LOAD16U(r[S0] + kObjPrevY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V1]);
        RUN(5);
        STORE16(r[S0] + kObjXPixel, (r[V0] & kLadderColumn) + kTileMiddle);
    LABEL(0x80110BD8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_free_move_step: a0 = player. 24-byte frame. Each axis accelerates by a quarter pixel
// toward the held direction (no further once past 2 pixels a frame) or brakes by the same step,
// then obj_move_accel moves the player.
GAME_ROUTINE(kPlayerFreeMoveStep, 88, 0x8011107C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD16U(r[A0] + kPlayerPadHeld);
        r[V1] = LOAD32(r[A0] + kObjVx);
        r[A1] = LOAD32(r[A0] + kObjVy);
        RUN(76);
        {
            const i32 vx = static_cast<i32>(r[V1]), vy = static_cast<i32>(r[A1]);
            i32 ax = free_accel((r[V0] & kPadLeft) != 0, (r[V0] & kPadRight) != 0, vx, false);
            i32 ay = free_accel((r[V0] & kPadUp) != 0, (r[V0] & kPadDown) != 0, vy, true);
            if ((ax > 0 && vx >= kFreeTop) || (ax < 0 && vx <= -kFreeTop))
                ax = 0;
            if ((ay > 0 && vy <= -kFreeTop) || (ay < 0 && vy >= kFreeTop))
                ay = 0;
            r[A2] = static_cast<u32>(ax);
            r[A3] = static_cast<u32>(ay);
        }
        STORE32(r[A0] + kObjAx, r[A2]);
        STORE32(r[A0] + kObjAy, r[A3]);
        RUN(1);
        CALL(kObjMoveAccel, 0x8011107C);
    RESUME(0x8011107C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
