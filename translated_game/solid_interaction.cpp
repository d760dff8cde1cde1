// The one way a record O meets a solid object S (the carry of a rider, the push-out, the
// axis choice and the response of the interaction mode, taken from `solid_mode_routines`),
// with its four inner entries; the platform ride tests that tell a solid whether the player
// has landed on it or rests on it; and the pinch of the player against the floor or a wall,
// which tests the hit with both records' probe boxes at the position the player had before.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"

using namespace kit;
using namespace game;

// solid_interact: a0 = S, a1 = O, a2 = the mode. 32-byte frame, s0-s2 at +16 to +24, ra at
// +28, shared by the entries after it; s0 S, s1 O, s2 the mode.
GAME_ROUTINE(kSolidInteract, 31, not_taken(0x80107C20), not_taken(0x80107C28), not_taken(0x80107C34),
             not_taken(0x80107C40))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        JUMP_IF(r[V0] == 0, kSolidInteractResult);
    NOT_TAKEN(0x80107C20)
        RUN(2);
        JUMP_IF((r[S2] & 0xFF) < kSolidModeCarry, kSolidInteractContact);
    NOT_TAKEN(0x80107C28)
        r[V0] = LOAD8U(r[S0] + kObjSolidContact);
        RUN(2);
        JUMP_IF((r[V0] & kPushedDown) == 0, kSolidInteractContact);
    NOT_TAKEN(0x80107C34)
        r[V0] = LOAD8U(r[S1] + kObjMapContact);
        RUN(2);
        JUMP_IF((r[V0] & kContactAcross) != 0, kSolidInteractPushOut);
    NOT_TAKEN(0x80107C40)
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kObjPrevX);
        r[A0] = LOAD16U(r[S1] + kObjXPixel);
        RUN(7);
        STORE16(r[S1] + kObjXPixel, r[A0] + (r[V0] - r[V1]));
        RUN(1);
        FALL_THROUGH(kSolidInteractContact);
    ROUTINE_END
}

GAME_ROUTINE(kSolidInteractContact, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = r[S0];
        FALL_THROUGH(kSolidInteractPushOut);
    ROUTINE_END
}

// The contact step: the push-out's result in v1; below the carrying modes no contact ends it,
// mode 0 ends with the contact; else the axis choice and the mode's response, whose contact
// byte is ORed into O's +64 and returned.
GAME_ROUTINE(kSolidInteractPushOut, 27, 0x80107C7C, not_taken(0x80107C8C), not_taken(0x80107C94), 0x80107C9C,
             0x80107CB4)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A1] = r[S1];
        CALL(kSolidPushOut, 0x80107C7C);
    RESUME(0x80107C7C)
        RUN(4);
        r[V1] = r[V0];
        JUMP_IF(r[V1] == 0 && (r[S2] & 0xFF) < kSolidModeCarry, kSolidInteractResult);
    NOT_TAKEN(0x80107C8C)
        RUN(2);
        JUMP_IF((r[S2] & 0xFF) == 0, kSolidInteractResult);
    NOT_TAKEN(0x80107C94)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kSolidChooseAxis, 0x80107C9C);
    RESUME(0x80107C9C)
        RUN(2);
        r[V0] = LOAD32(kSolidModeRoutines + 4 * (r[S2] & 0xFF));
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(r[V0], 0x80107CB4);
    RESUME(0x80107CB4)
        r[V1] = LOAD8U(kSolidContactFlags);
        r[V0] = LOAD8U(r[S1] + kObjSolidContact);
        RUN(1);
        STORE8(r[S1] + kObjSolidContact, r[V0] | r[V1]);
        RUN(7);
        FALL_THROUGH(kSolidInteractResult);
    ROUTINE_END
}

GAME_ROUTINE(kSolidInteractResult, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = r[V1];
        FALL_THROUGH(kSolidInteractLeave);
    ROUTINE_END
}

GAME_ROUTINE(kSolidInteractLeave, 7)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// solid_ride_player: a0 = S. 32-byte frame, s0 at +16, s1 at +20, ra at +24; s0 S, a1 the
// address of the player's +18, a0 and v1 its y and earlier y, on into the test.
GAME_ROUTINE(kSolidRidePlayer, 10)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(3);
        r[S0] = r[A0];
        r[A1] = kPlayerRecord + kObjYPixel;
        r[A0] = LOAD16S(r[A1]);
        r[V1] = LOAD16S(r[A1] + (kObjPrevY - kObjYPixel));
        RUN(1);
        FALL_THROUGH(kSolidRidePlayerTest);
    ROUTINE_END
}

// The test: falling, a contact that stays on top after the axis choice lands the player
// (mode 5, -128); level, mode 5 runs every time and a top contact is a rest (127); rising,
// nothing. v1 keeps the earlier y into the first interaction.
GAME_ROUTINE(kSolidRidePlayerTest, 42, not_taken(0x80108C50), 0x80108C5C, not_taken(0x80108C64), 0x80108C6C,
             not_taken(0x80108C78), 0x80108C84, label(0x80108C8C), not_taken(0x80108C94), 0x80108CA0,
             label(0x80108CBC), label(0x80108CC0))
{
    ROUTINE_BEGIN
        RUN(9);
        GOTO_IF(!signed_less(r[V1], r[A0]), 0x80108C8C);
    NOT_TAKEN(0x80108C50)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        r[A2] = 0;
        CALL(kSolidInteract, 0x80108C5C);
    RESUME(0x80108C5C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80108CBC);
    NOT_TAKEN(0x80108C64)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        CALL(kSolidChooseAxis, 0x80108C6C);
    RESUME(0x80108C6C)
        r[V0] = LOAD8U(kSolidContactFlags);
        RUN(2);
        GOTO_IF((r[V0] & kPushedUp) == 0, 0x80108CBC);
    NOT_TAKEN(0x80108C78)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        r[A2] = kSolidModeCarry;
        CALL(kSolidInteract, 0x80108C84);
    RESUME(0x80108C84)
        RUN(2);
        r[V0] = kRideLanded;
        GOTO(0x80108CC0);
    LABEL(0x80108C8C)
        RUN(2);
        GOTO_IF(r[V1] != r[A0], 0x80108CBC);
    NOT_TAKEN(0x80108C94)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        r[A2] = kSolidModeCarry;
        CALL(kSolidInteract, 0x80108CA0);
    RESUME(0x80108CA0)
        r[V0] = LOAD8U(kSolidContactFlags);
        RUN(6);
        r[V0] = (r[V0] & kPushedUp) != 0 ? kRideResting : 0;
        GOTO(0x80108CC0);
    LABEL(0x80108CBC)
        RUN(1);
        r[V0] = 0;
    LABEL(0x80108CC0)
        CLOSE_FRAME_SHORT(32, 2);
    ROUTINE_END
}

// solid_touch_player: a0 = S, a1 = the flag. 32-byte frame, s0-s2 at +16 to +24, ra at +28;
// s0 the flag, s1 the player's y, s2 its earlier y, read before the mode-0 interaction.
GAME_ROUTINE(kSolidTouchPlayer, 41, 0x80108D24, not_taken(0x80108D30), not_taken(0x80108D38),
             not_taken(0x80108D44), label(0x80108D4C), label(0x80108D54), label(0x80108D5C), label(0x80108D60))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(9);
        r[S0] = r[A1];
        r[S1] = LOAD16S(kPlayerRecord + kObjYPixel);
        r[S2] = LOAD16S(kPlayerRecord + kObjPrevY);
        RUN(4);
        r[A1] = kPlayerRecord;
        r[A2] = 0;
        CALL(kSolidInteract, 0x80108D24);
    RESUME(0x80108D24)
        r[V0] = LOAD8U(kSolidContactFlags);
        RUN(2);
        GOTO_IF((r[V0] & kPushedUp) == 0, 0x80108D5C);
    NOT_TAKEN(0x80108D30)
        RUN(2);
        GOTO_IF((r[S0] & 0xFF) != 0, 0x80108D4C);
    NOT_TAKEN(0x80108D38)
        RUN(3);
        GOTO_IF(signed_less(r[S2], r[S1]), 0x80108D54);
    NOT_TAKEN(0x80108D44)
        RUN(2);
        GOTO_IF(r[S2] != r[S1], 0x80108D5C);
    LABEL(0x80108D4C)
        RUN(2);
        r[V0] = kRideResting;
        GOTO(0x80108D60);
    LABEL(0x80108D54)
        RUN(2);
        r[V0] = kRideLanded;
        GOTO(0x80108D60);
    LABEL(0x80108D5C)
        RUN(1);
        r[V0] = 0;
    LABEL(0x80108D60)
        CLOSE_FRAME_SHORT(32, 3);
    ROUTINE_END
}

// solid_pinch_player: a0 = S. 48-byte frame, s0-s6 at +16 to +40, ra at +44; s0 S, s1 the
// result, s2 the player record, s5 and s6 the position before the interaction, s3 and s4 the
// one after it.
GAME_ROUTINE(kSolidPinchPlayer, 64, not_taken(0x801094E8), 0x80109508, 0x8010951C, not_taken(0x80109524),
             label(0x8010952C), 0x80109538, not_taken(0x80109540), label(0x80109544), not_taken(0x8010954C),
             0x8010955C, label(0x80109564), label(0x80109568))
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 7);
        RUN(10);
        r[V1] = kPlayerRecord + kObjLife;
        r[V0] = LOAD8U(r[V1]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80109568);
    NOT_TAKEN(0x801094E8)
        RUN(3);
        r[S0] = r[A0];
        r[S1] = 0;
        r[S2] = r[V1] - kObjLife;
        r[S5] = LOAD16U(r[S2] + kObjXPixel);
        r[S6] = LOAD16U(r[S2] + kObjYPixel);
        RUN(3);
        r[A1] = r[S2];
        r[A2] = kSolidModePinch;
        CALL(kSolidInteract, 0x80109508);
    RESUME(0x80109508)
        r[S3] = LOAD16U(r[S2] + kObjXPixel);
        r[S4] = LOAD16U(r[S2] + kObjYPixel);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S2];
        CALL(kPinchTestVertical, 0x8010951C);
    RESUME(0x8010951C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010952C);
    NOT_TAKEN(0x80109524)
        RUN(2);
        r[S1] = 1;
        GOTO(0x80109544);
    LABEL(0x8010952C)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S2];
        CALL(kPinchTestHorizontal, 0x80109538);
    RESUME(0x80109538)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80109564);
    NOT_TAKEN(0x80109540)
        RUN(1);
        r[S1] = 2;
    LABEL(0x80109544)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x80109564);
    NOT_TAKEN(0x8010954C)
        STORE16(r[S2] + kObjXPixel, r[S5]);
        STORE16(r[S2] + kObjYPixel, r[S6]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitPlayerProbe, 0x8010955C);
    RESUME(0x8010955C)
        STORE16(r[S2] + kObjXPixel, r[S3]);
        STORE16(r[S2] + kObjYPixel, r[S4]);
    LABEL(0x80109564)
        RUN(1);
        r[V0] = r[S1];
    LABEL(0x80109568)
        CLOSE_FRAME_SHORT(48, 7);
    ROUTINE_END
}

// pinch_test_vertical: a1 = the pushed record; pressed down by a solid with a horizontal
// push left, while it stands on a floor tile or another solid.
GAME_ROUTINE(kPinchTestVertical, 18, not_taken(0x8010959C), not_taken(0x801095A8), label(0x801095D0))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kSolidContactFlags);
        RUN(2);
        GOTO_IF((r[V0] & kPushedDown) == 0, 0x801095D0);
    NOT_TAKEN(0x8010959C)
        r[V0] = LOAD16S(kSolidPushX);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801095D0);
    NOT_TAKEN(0x801095A8)
        r[V0] = LOAD8U(r[A1] + kObjMapContact);
        r[V1] = LOAD8U(r[A1] + kObjSolidContact);
        RUN(8);
        r[V0] = ((r[V0] | r[V1]) >> 7) & 1;
        RETURN();
    LABEL(0x801095D0)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// pinch_test_horizontal: a1 = the pushed record; 1 pushed right into a wall tile on its
// right, -1 pushed left into one on its left.
GAME_ROUTINE(kPinchTestHorizontal, 28, not_taken(0x801095E4), not_taken(0x801095F0), label(0x80109610),
             not_taken(0x80109618), label(0x80109640))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(kSolidPushY);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80109640);
    NOT_TAKEN(0x801095E4)
        r[V1] = LOAD8U(kSolidContactFlags);
        RUN(2);
        GOTO_IF((r[V1] & kPushedRight) == 0, 0x80109610);
    NOT_TAKEN(0x801095F0)
        r[V0] = LOAD8U(r[A1] + kObjMapContact);
        RUN(7);
        r[V0] = (r[V0] & kPushedLeft) != 0 ? 1 : 0;
        RETURN();
    LABEL(0x80109610)
        RUN(2);
        GOTO_IF((r[V1] & kPushedLeft) == 0, 0x80109640);
    NOT_TAKEN(0x80109618)
        r[V0] = LOAD8U(r[A1] + kObjMapContact);
        RUN(9);
        r[V0] = (r[V0] & kPushedRight) != 0 ? 0xFFFFFFFF : 0;
        RETURN();
    LABEL(0x80109640)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// obj_hit_player_probe: a0 = S. 40-byte frame, s0-s3 at +16 to +28, ra at +32; s1 the
// address of the player's +60, s2 and s3 the two hitbox words put back after the hit test.
GAME_ROUTINE(kObjHitPlayerProbe, 27, 0x80109690)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = kPlayerRecord + kObjHitbox;
        r[V0] = LOAD32(kPlayerRecord + kObjProbeBox);
        r[S2] = LOAD32(r[S1]);
        r[S3] = LOAD32(r[S0] + kObjHitbox);
        STORE32(r[S1], r[V0]);
        r[V0] = LOAD32(r[S0] + kObjProbeBox);
        RUN(1);
        STORE32(r[S0] + kObjHitbox, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitPlayer, 0x80109690);
    RESUME(0x80109690)
        STORE32(r[S1], r[S2]);
        STORE32(r[S0] + kObjHitbox, r[S3]);
        CLOSE_FRAME_SHORT(40, 4);
    ROUTINE_END
}
