// What a solid object S does to a record O once the contact has been found and reduced to
// one axis: the routines `solid_mode_routines` names by mode. None of them has a fixed
// caller; each takes a0 = S and a1 = O and moves O by the push words (at most 7 pixels an
// axis, but for a rider landed again), the riding ones keeping in S's +64 what rests on it
// or lies against it for the next call.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"

using namespace kit;
using namespace game;

namespace {

// A push kept to -7..7.
constexpr u32 clamped(u32 push)
{
    const i32 p = static_cast<i32>(sext16(push));
    return static_cast<u32>(p >= 8 ? kSolidPushMost : p < -kSolidPushMost ? -kSolidPushMost : p);
}

// The y movement of a record this frame from the low bytes of its y and its earlier y.
constexpr i32 y_movement(u32 y, u32 prev_y)
{
    return static_cast<i32>(sext8(y - prev_y));
}

} // namespace

// solid_respond_none.
GAME_ROUTINE(kSolidRespondNone, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// solid_push_clamp: both push words kept to -7..7 and stored back, x first.
GAME_ROUTINE(kSolidPushClamp, 31)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(kSolidPushX);
        r[V1] = LOAD16S(kSolidPushY);
        RUN(27);
        STORE16(kSolidPushX, clamped(r[V0]));
        STORE16(kSolidPushY, clamped(r[V1]));
        RETURN();
    ROUTINE_END
}

// solid_respond_push: a1 = O. 40-byte frame, s0-s3 at +16 to +28, ra at +32; s0 O, s1 the y
// move, s2 the x move, s3 whether O is caught just under S's top.
GAME_ROUTINE(kSolidRespondPush, 57, not_taken(0x801084E0), 0x801084E8, label(0x801084F0), not_taken(0x801084FC),
             not_taken(0x80108508), 0x80108518, not_taken(0x80108520), label(0x8010852C), label(0x80108534))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(13);
        r[S0] = r[A1];
        r[S1] = 0;
        r[S2] = 0;
        r[V0] = LOAD8U(kSolidContactFlags);
        RUN(2);
        GOTO_IF((r[V0] & kContactUpright) == 0, 0x801084F0);
    NOT_TAKEN(0x801084E0)
        RUN(2);
        CALL(kSolidPushClamp, 0x801084E8);
    RESUME(0x801084E8)
        r[S1] = LOAD16U(kSolidPushY);
        RUN(1);
    LABEL(0x801084F0)
        r[V0] = LOAD8U(kSolidContactFlags);
        RUN(2);
        GOTO_IF((r[V0] & kContactAcross) == 0, 0x80108534);
    NOT_TAKEN(0x801084FC)
        r[V0] = LOAD16S(kSolidPushX);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80108534);
    NOT_TAKEN(0x80108508)
        r[V0] = LOAD16U(kSolidPushY);
        RUN(3);
        r[S3] = r[V0] > 0xFFFB ? 1 : 0;
        CALL(kSolidPushClamp, 0x80108518);
    RESUME(0x80108518)
        RUN(2);
        GOTO_IF(r[S3] == 0, 0x8010852C);
    NOT_TAKEN(0x80108520)
        r[V0] = LOAD16U(kSolidPushY);
        RUN(2);
        r[S1] += r[V0];
        GOTO(0x80108534);
    LABEL(0x8010852C)
        r[S2] = LOAD16U(kSolidPushX);
        RUN(1);
    LABEL(0x80108534)
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + r[S2]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[S1]);
        RUN(1);
        r[V0] = 0;
        CLOSE_FRAME_SHORT(40, 4);
    ROUTINE_END
}

// solid_respond_top: a1 = O. The push response's frame; s0 O, s1 the y move.
GAME_ROUTINE(kSolidRespondTop, 58, not_taken(0x801085DC), not_taken(0x801085E8), not_taken(0x801085F8),
             label(0x80108600), not_taken(0x80108614), not_taken(0x80108620), 0x80108628, label(0x80108630))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(19);
        r[S0] = r[A1];
        r[S1] = 0;
        r[V0] = LOAD8U(kSolidContactFlags);
        RUN(2);
        GOTO_IF((r[V0] & kContactAcross) == 0, 0x80108600);
    NOT_TAKEN(0x801085DC)
        r[V0] = LOAD16S(kSolidPushX);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80108600);
    NOT_TAKEN(0x801085E8)
        r[V0] = LOAD16U(kSolidPushY);
        RUN(3);
        GOTO_IF(!(r[V0] > 0xFFF8), 0x80108600);
    NOT_TAKEN(0x801085F8)
        RUN(1);
        STORE8(kSolidContactFlags, kPushedUp);
    LABEL(0x80108600)
        r[V0] = LOAD8U(kSolidContactFlags);
        RUN(1);
        r[V0] &= kPushedUp;
        STORE8(kSolidContactFlags, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != kPushedUp, 0x80108630);
    NOT_TAKEN(0x80108614)
        r[V0] = LOAD16S(kSolidPushY);
        RUN(2);
        GOTO_IF(signed_less(r[V0], static_cast<u32>(-kSolidPushMost)), 0x80108630);
    NOT_TAKEN(0x80108620)
        RUN(2);
        CALL(kSolidPushClamp, 0x80108628);
    RESUME(0x80108628)
        r[S1] = LOAD16U(kSolidPushY);
        RUN(1);
    LABEL(0x80108630)
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[S1]);
        r[V0] = 0;
        CLOSE_FRAME_SHORT(40, 4);
    ROUTINE_END
}

// solid_respond_ride: a0 = S, a1 = O. 48-byte frame, s0-s5 at +16 to +36, ra at +40; s0 S,
// s1 O, s2 the landing candidate, s3 S's +64 as it came, s4 the y move, s5 the result; t0
// the motion code and t1 S's y movement from the motion block on.
GAME_ROUTINE(kSolidRespondRide, 158, 0x8010871C, not_taken(0x80108724), not_taken(0x801087F4),
             not_taken(0x80108808), not_taken(0x80108818), 0x80108820, not_taken(0x80108830), label(0x80108838),
             not_taken(0x8010884C), label(0x80108854), not_taken(0x8010885C), label(0x80108868),
             not_taken(0x80108878), label(0x80108884), not_taken(0x80108890), label(0x80108898),
             label(0x801088A8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 6);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[T2] = LOAD8U(kSolidContactFlags);
        r[S3] = LOAD8U(r[S0] + kObjSolidContact);
        STORE8(r[S0] + kObjSolidContact, 0);
        RUN(2);
        r[S4] = 0;
        r[S5] = 0;
        r[T3] = LOAD16S(kSolidPushX);
        r[T4] = LOAD16U(kSolidPushY);
        RUN(33);
        r[S2] = (r[T2] & kContactAcross) != 0 && r[T3] != 0 && r[T4] > 0xFFF7 ? kPushedUp : r[T2] & kPushedUp;
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kSolidOverlapX, 0x8010871C);
    RESUME(0x8010871C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801088A8);
    NOT_TAKEN(0x80108724)
        r[T4] = LOAD8U(r[S1] + kObjYPixel);
        r[T5] = LOAD8U(r[S1] + kObjPrevY);
        r[T6] = LOAD8U(r[S0] + kObjYPixel);
        r[T7] = LOAD8U(r[S0] + kObjPrevY);
        RUN(48);
        {
            const i32 o_moved = y_movement(r[T4], r[T5]);
            const i32 s_moved = y_movement(r[T6], r[T7]);
            r[T1] = static_cast<u32>(s_moved);
            r[T0] = r[S2] | (o_moved > 0 ? 8u : o_moved < 0 ? 4u : 0u) | (s_moved > 0 ? 2u : s_moved < 0 ? 1u : 0u);
        }
        GOTO_IF(r[T0] == 0x80 || r[T0] == 0x81 || r[T0] == 0x88 || r[T0] == 0x89 || r[T0] == 0x8A, 0x80108838);
    NOT_TAKEN(0x801087F4)
        r[V0] = LOAD16S(kSolidPushX);
        RUN(4);
        GOTO_IF(!(r[T0] == 0 || r[T0] == 2 || r[T0] == 10 || (r[T0] == 8 && r[V0] != 0)), 0x80108854);
    NOT_TAKEN(0x80108808)
        RUN(1);
        r[V0] = LOAD8U(r[S1] + kObjGroundMode);
        RUN(2);
        GOTO_IF((r[S3] & kPushedDown) == 0 || r[V0] != 0, 0x80108854);
    NOT_TAKEN(0x80108818)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kBoxGapY, 0x80108820);
    RESUME(0x80108820)
        RUN(4);
        GOTO_IF(!signed_less(sext16(r[V0]), 6), 0x80108854);
    NOT_TAKEN(0x80108830)
        RUN(2);
        r[S4] = r[V0];
        r[S5] = kPushedUp;
        GOTO(0x80108854);
    LABEL(0x80108838)
        r[V0] = LOAD16S(kSolidPushY);
        RUN(4);
        GOTO_IF(signed_less(r[V0], r[T1] - 8), 0x80108854);
    NOT_TAKEN(0x8010884C)
        RUN(2);
        r[S4] = r[V0];
        r[S5] = kPushedUp;
    LABEL(0x80108854)
        RUN(2);
        GOTO_IF(r[S5] == 0, 0x80108868);
    NOT_TAKEN(0x8010885C)
        r[V0] = LOAD8U(r[S0] + kObjSolidContact);
        RUN(1);
        STORE8(r[S0] + kObjSolidContact, r[V0] | kPushedDown);
    LABEL(0x80108868)
        STORE8(kSolidContactFlags, r[S5]);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(sext16(r[S4])) >= 8), 0x80108884);
    NOT_TAKEN(0x80108878)
        RUN(2);
        r[S4] = kSolidPushMost;
        STORE16(kSolidPushY, r[S4]);
        GOTO(0x80108898);
    LABEL(0x80108884)
        RUN(3);
        GOTO_IF(!(static_cast<i32>(sext16(r[S4])) < -kSolidPushMost), 0x80108898);
    NOT_TAKEN(0x80108890)
        RUN(1);
        r[S4] = static_cast<u32>(-kSolidPushMost);
        STORE16(kSolidPushY, r[S4]);
    LABEL(0x80108898)
        r[V0] = LOAD16U(r[S1] + kObjYPixel);
        RUN(1);
        STORE16(r[S1] + kObjYPixel, r[V0] + r[S4]);
        RUN(1);
        r[V0] = 0;
    LABEL(0x801088A8)
        CLOSE_FRAME_SHORT(48, 6);
    ROUTINE_END
}

// solid_respond_block: a0 = S, a1 = O. 56-byte frame, s0-s7 at +16 to +44, ra at +48; s0 S,
// s1 O, s2 the contact byte to apply, s3 S's +64 as it came, s4 O's facing bit, s5 the x
// move, s6 the y move, s7 `solid_push_x` kept across the re-landing's contact test.
GAME_ROUTINE(kSolidRespondBlock, 175, not_taken(0x80108A0C), not_taken(0x80108A14), not_taken(0x80108A1C),
             not_taken(0x80108A28), 0x80108A34, not_taken(0x80108A40), 0x80108A48, not_taken(0x80108A54),
             not_taken(0x80108A64), label(0x80108A74), not_taken(0x80108A84), label(0x80108A8C), label(0x80108A98),
             not_taken(0x80108AA0), not_taken(0x80108AB0), not_taken(0x80108AC0), label(0x80108ACC),
             not_taken(0x80108AD8), label(0x80108AE0), label(0x80108AF0), 0x80108AF8, not_taken(0x80108B00),
             not_taken(0x80108B08), label(0x80108B10), label(0x80108B20), not_taken(0x80108B28), label(0x80108B40),
             label(0x80108B5C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(56, 8);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = LOAD8U(kSolidContactFlags);
        r[S3] = LOAD8U(r[S0] + kObjSolidContact);
        STORE8(r[S0] + kObjSolidContact, 0);
        r[S4] = LOAD8U(r[S1] + kObjFlip);
        RUN(64);
        r[S4] &= kFlipX;
        r[S5] = 0;
        r[S6] = 0;
        GOTO_IF(r[S2] == kPushedLeft || r[S2] == kPushedRight, 0x80108A74);
    NOT_TAKEN(0x80108A0C)
        RUN(2);
        GOTO_IF(r[S2] == kPushedDown, 0x80108AF0);
    NOT_TAKEN(0x80108A14)
        RUN(2);
        GOTO_IF(r[S2] == kPushedUp, 0x80108A98);
    NOT_TAKEN(0x80108A1C)
        r[V0] = LOAD8U(r[S1] + kObjGroundMode);
        RUN(2);
        GOTO_IF(r[V0] != 0 || (r[S3] & kPushedDown) == 0, 0x80108AF0);
    NOT_TAKEN(0x80108A28)
        r[S7] = LOAD16U(kSolidPushX);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kSolidOverlapX, 0x80108A34);
    RESUME(0x80108A34)
        STORE16(kSolidPushX, r[S7]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80108AF0);
    NOT_TAKEN(0x80108A40)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kBoxGapY, 0x80108A48);
    RESUME(0x80108A48)
        RUN(3);
        GOTO_IF(!signed_less(sext16(r[V0]), 7), 0x80108AF0);
    NOT_TAKEN(0x80108A54)
        r[T0] = LOAD16S(r[S1] + kObjYPixel);
        r[T1] = LOAD16S(r[S1] + kObjPrevY);
        RUN(2);
        GOTO_IF(signed_less(r[T0], r[T1]), 0x80108AF0);
    NOT_TAKEN(0x80108A64)
        RUN(3);
        r[S6] += r[V0];
        r[S2] = kPushedUp;
        STORE16(kSolidPushY, 0);
        GOTO(0x80108AF0);
    LABEL(0x80108A74)
        r[V0] = LOAD16S(kSolidPushX);
        RUN(3);
        GOTO_IF((static_cast<i32>(r[V0]) > 0 && r[S4] == 0) || (static_cast<i32>(r[V0]) < 0 && r[S4] != 0),
                0x80108A8C);
    NOT_TAKEN(0x80108A84)
        RUN(2);
        GOTO(0x80108AE0);
    LABEL(0x80108A8C)
        r[V0] = LOAD16U(kSolidPushY);
        RUN(2);
        GOTO_IF(!(r[V0] > 0xFFF8), 0x80108AE0);
    LABEL(0x80108A98)
        RUN(2);
        GOTO_IF((r[S3] & kContactAcross) == 0, 0x80108ACC);
    NOT_TAKEN(0x80108AA0)
        r[T0] = LOAD16S(r[S0] + kObjXPixel);
        r[T1] = LOAD16S(r[S0] + kObjPrevX);
        RUN(2);
        GOTO_IF(r[T0] == r[T1], 0x80108ACC);
    NOT_TAKEN(0x80108AB0)
        r[V0] = LOAD16S(kSolidPushX);
        RUN(3);
        GOTO_IF((static_cast<i32>(r[V0]) < 0 && r[S4] == 0) || (static_cast<i32>(r[V0]) > 0 && r[S4] != 0),
                0x80108AE0);
    NOT_TAKEN(0x80108AC0)
        r[V0] = LOAD8U(r[S1] + kObjGroundMode);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80108AE0);
    LABEL(0x80108ACC)
        r[V0] = LOAD8U(r[S1] + kObjMapContact);
        RUN(2);
        GOTO_IF((r[V0] & kPushedDown) != 0, 0x80108AE0);
    NOT_TAKEN(0x80108AD8)
        RUN(2);
        r[S2] = kPushedUp;
        GOTO(0x80108AF0);
    LABEL(0x80108AE0)
        r[V0] = LOAD16S(kSolidPushX);
        RUN(3);
        if (static_cast<i32>(r[V0]) < 0)
            r[S2] = kPushedLeft;
        else if (r[V0] != 0)
            r[S2] = kPushedRight;
    LABEL(0x80108AF0)
        RUN(2);
        CALL(kSolidPushClamp, 0x80108AF8);
    RESUME(0x80108AF8)
        RUN(2);
        GOTO_IF((r[S2] & kContactUpright) == 0, 0x80108B20);
    NOT_TAKEN(0x80108B00)
        RUN(2);
        GOTO_IF((r[S2] & kPushedUp) == 0, 0x80108B10);
    NOT_TAKEN(0x80108B08)
        RUN(1);
        STORE8(r[S0] + kObjSolidContact, kPushedDown);
    LABEL(0x80108B10)
        STORE8(kSolidContactFlags, r[S2]);
        r[V0] = LOAD16U(kSolidPushY);
        RUN(2);
        r[S6] += r[V0];
        GOTO(0x80108B40);
    LABEL(0x80108B20)
        RUN(2);
        GOTO_IF((r[S2] & kContactAcross) == 0, 0x80108B40);
    NOT_TAKEN(0x80108B28)
        RUN(2);
        // Seen from S: a record pushed right lies against S's right side.
        STORE8(r[S0] + kObjSolidContact, (r[S2] & kPushedRight) != 0 ? kPushedLeft : kPushedRight);
        STORE8(kSolidContactFlags, r[S2]);
        r[V0] = LOAD16U(kSolidPushX);
        RUN(1);
        r[S5] += r[V0];
    LABEL(0x80108B40)
        r[V0] = LOAD16U(r[S1] + kObjXPixel);
        RUN(1);
        STORE16(r[S1] + kObjXPixel, r[V0] + r[S5]);
        r[V0] = LOAD16U(r[S1] + kObjYPixel);
        RUN(1);
        STORE16(r[S1] + kObjYPixel, r[V0] + r[S6]);
        RUN(1);
        r[V0] = 0;
    LABEL(0x80108B5C)
        CLOSE_FRAME_SHORT(56, 8);
    ROUTINE_END
}
