// How a solid object S and another record O meet, measured on their probe boxes: the
// two-axis push-out with its four exit entries, the one-axis contact tests and gaps, and the
// choice of the one axis a two-axis contact is resolved on. The push words and the contact
// byte stay in globals for the responses that run next.
#include "runtime/kit/translated_kit.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"

using namespace kit;
using namespace game;

namespace {

// The signed 16-bit difference of O's centre from S's (the coordinates read unsigned).
constexpr u32 centre_difference(u32 s_pixel, u32 s_offset, u32 o_pixel, u32 o_offset)
{
    return sext16((o_pixel + o_offset) - (s_pixel + s_offset));
}

// |d| less the size sum: the free space between the facing edges, or the overlap's depth
// as a negative number.
constexpr u32 edge_gap(u32 sum, u32 d)
{
    return static_cast<i32>(d) < 0 ? 0u - (sum + d) : d - sum;
}

} // namespace

// The probe boxes' bytes of one axis: the two box words into t5 (S) and t6 (O), the half
// sizes into a2 and a3, S's coordinate, flip bits and offset into t7, t8 and t9, O's into t0,
// v1 and at (ten loads).
#define PROBE_AXIS_LOADS(size, offset, pixel)                                                                  \
    r[T5] = LOAD32(r[A0] + kObjProbeBox);                                                                      \
    r[T6] = LOAD32(r[A1] + kObjProbeBox);                                                                      \
    r[A2] = LOAD8S(r[T5] + (size));                                                                            \
    r[A3] = LOAD8S(r[T6] + (size));                                                                            \
    r[T7] = LOAD16U(r[A0] + (pixel));                                                                          \
    r[T8] = LOAD8U(r[A0] + kObjFlip);                                                                          \
    r[T9] = LOAD8S(r[T5] + (offset));                                                                          \
    r[T0] = LOAD16U(r[A1] + (pixel));                                                                          \
    r[V1] = LOAD8U(r[A1] + kObjFlip);                                                                          \
    r[AT] = LOAD8S(r[T6] + (offset));

// solid_push_out: a0 = S, a1 = O. t1 the contact bits, t2 the count of contact axes, t3 and
// t4 the two pushes, t5 and t6 the probe boxes; v0 0 into either exit.
GAME_ROUTINE(kSolidPushOut, 131, not_taken(0x80107DDC), label(0x80107ECC), not_taken(0x80107F04))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0;
        STORE16(kSolidPushY, 0);
        STORE16(kSolidPushX, 0);
        PROBE_AXIS_LOADS(kBoxHalfWidth, kBoxOffsetX, kObjXPixel)
        RUN(42);
        {
            const u32 sum = (r[A2] + r[A3]) & 0xFFFF;
            const u32 d = centre_difference(r[T7], facing_offset(r[T8], kFlipX, r[T9]), r[T0],
                                            facing_offset(r[V1], kFlipX, r[AT]));
            const bool negative = static_cast<i32>(d) < 0;
            r[T1] = 0;
            r[T2] = 0;
            r[T3] = 0;
            r[T4] = 0;
            if (!signed_less(sum, negative ? 0u - d : d)) {
                r[T1] = negative ? kPushedLeft : kPushedRight;
                r[T3] = negative ? 0u - (sum + d) : sum - d;
                r[T2] = 1;
            }
        }
        GOTO_IF(r[T2] == 0, 0x80107ECC);
    NOT_TAKEN(0x80107DDC)
        r[A2] = LOAD8S(r[T5] + kBoxHalfHeight);
        r[A3] = LOAD8S(r[T6] + kBoxHalfHeight);
        r[T7] = LOAD16U(r[A0] + kObjYPixel);
        r[T8] = LOAD8U(r[A0] + kObjFlip);
        r[T9] = LOAD8S(r[T5] + kBoxOffsetY);
        r[T0] = LOAD16U(r[A1] + kObjYPixel);
        r[V1] = LOAD8U(r[A1] + kObjFlip);
        r[AT] = LOAD8S(r[T6] + kBoxOffsetY);
        RUN(52);
        {
            const u32 sum = (r[A2] + r[A3]) & 0xFFFF;
            const u32 d = centre_difference(r[T7], facing_offset(r[T8], kFlipY, r[T9]), r[T0],
                                            facing_offset(r[V1], kFlipY, r[AT]));
            const bool negative = static_cast<i32>(d) < 0;
            if (!signed_less(sum, negative ? 0u - d : d)) {
                r[T1] |= negative ? kPushedUp : kPushedDown;
                r[T4] = negative ? 0u - (sum + d) : sum - d;
                r[T2] += 1;
            }
        }
    LABEL(0x80107ECC)
        STORE16(kSolidPushX, r[T3]);
        STORE16(kSolidPushY, r[T4]);
        RUN(12);
        r[AT] = 2;
        JUMP_IF(r[T2] == r[AT], kSolidPushOutHit);
    NOT_TAKEN(0x80107F04)
        RUN(2);
        JUMP(kSolidPushOutMiss);
    ROUTINE_END
}

// The no-contact exit: the contact byte cleared, on to the shared return.
GAME_ROUTINE(kSolidPushOutMiss, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[AT] = kSolidContactFlags & 0xFFFF0000;
        STORE8(kSolidContactFlags, 0);
        RUN(2);
        JUMP(kSolidPushOutReturn);
    ROUTINE_END
}

// The contact exit: the upper half of the contact byte's address, then its store.
GAME_ROUTINE(kSolidPushOutHit, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[AT] = kSolidContactFlags & 0xFFFF0000;
        FALL_THROUGH(kSolidPushOutStore);
    ROUTINE_END
}

GAME_ROUTINE(kSolidPushOutStore, 2)
{
    ROUTINE_BEGIN
        STORE8(r[AT] + (kSolidContactFlags & 0xFFFF), r[T1]);
        RUN(1);
        r[V0] = r[T1] & 0xFF;
        FALL_THROUGH(kSolidPushOutReturn);
    ROUTINE_END
}

GAME_ROUTINE(kSolidPushOutReturn, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// A one-axis contact test: the axis's push word cleared, the push of a contact stored into
// `solid_push_x` whichever the axis (the y test too), the contact byte replaced by the result.
#define OVERLAP_ON_AXIS(entry, cleared, size, offset, pixel, flip, ahead, behind, pos, pos_hit, neg, neg_hit, store, \
                        done)                                                                                  \
    GAME_ROUTINE(entry, 67, not_taken(pos), not_taken(pos_hit), label(neg), not_taken(neg_hit), label(store),  \
                 label(done))                                                                                  \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            STORE16(cleared, 0);                                                                               \
            PROBE_AXIS_LOADS(size, offset, pixel)                                                              \
            RUN(37);                                                                                           \
            r[V0] = 0;                                                                                         \
            r[T1] = r[A2] + r[A3];                                                                             \
            r[T2] = r[T1] & 0xFFFF;                                                                            \
            r[T3] = centre_difference(r[T7], facing_offset(r[T8], (flip), r[T9]), r[T0],                       \
                                      facing_offset(r[V1], (flip), r[AT]));                                    \
            GOTO_IF(static_cast<i32>(r[T3]) < 0, neg);                                                         \
        NOT_TAKEN(pos)                                                                                         \
            RUN(4);                                                                                            \
            GOTO_IF(signed_less(r[T2], r[T3]), done);                                                          \
        NOT_TAKEN(pos_hit)                                                                                     \
            RUN(3);                                                                                            \
            r[V0] = (ahead);                                                                                   \
            r[T4] = r[T1] - r[T3];                                                                             \
            GOTO(store);                                                                                       \
        LABEL(neg)                                                                                             \
            RUN(4);                                                                                            \
            GOTO_IF(signed_less(r[T2], 0u - r[T3]), done);                                                     \
        NOT_TAKEN(neg_hit)                                                                                     \
            RUN(3);                                                                                            \
            r[V0] = (behind);                                                                                  \
            r[T4] = 0u - (r[T1] + r[T3]);                                                                      \
        LABEL(store)                                                                                           \
            RUN(1);                                                                                            \
            STORE16(kSolidPushX, r[T4]);                                                                       \
        LABEL(done)                                                                                            \
            STORE8(kSolidContactFlags, r[V0]);                                                                 \
            RUN(2);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

OVERLAP_ON_AXIS(kSolidOverlapX, kSolidPushX, kBoxHalfWidth, kBoxOffsetX, kObjXPixel, kFlipX, kPushedRight,
                kPushedLeft, 0x80107FF0, 0x80108000, 0x8010800C, 0x8010801C, 0x80108028, 0x80108030)
OVERLAP_ON_AXIS(kSolidOverlapY, kSolidPushY, kBoxHalfHeight, kBoxOffsetY, kObjYPixel, kFlipY, kPushedDown,
                kPushedUp, 0x801080FC, 0x8010810C, 0x80108118, 0x80108128, 0x80108134, 0x8010813C)

// A gap on one axis: |d| less the size sum, sign-extended from 16 bits; nothing stored.
#define GAP_ON_AXIS(entry, size, offset, pixel, flip, pos, neg)                                                \
    GAME_ROUTINE(entry, 51, not_taken(pos), label(neg))                                                        \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            PROBE_AXIS_LOADS(size, offset, pixel)                                                              \
            RUN(33);                                                                                           \
            r[T1] = r[A2] + r[A3];                                                                             \
            r[T3] = centre_difference(r[T7], facing_offset(r[T8], (flip), r[T9]), r[T0],                       \
                                      facing_offset(r[V1], (flip), r[AT]));                                    \
            GOTO_IF(static_cast<i32>(r[T3]) < 0, neg);                                                         \
        NOT_TAKEN(pos)                                                                                         \
            RUN(4);                                                                                            \
            r[V0] = sext16(edge_gap(r[T1], r[T3]));                                                            \
            RETURN();                                                                                          \
        LABEL(neg)                                                                                             \
            RUN(4);                                                                                            \
            r[V0] = sext16(edge_gap(r[T1], r[T3]));                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

GAP_ON_AXIS(kBoxGapX, kBoxHalfWidth, kBoxOffsetX, kObjXPixel, kFlipX, 0x801081F4, 0x80108204)
GAP_ON_AXIS(kBoxGapY, kBoxHalfHeight, kBoxOffsetY, kObjYPixel, kFlipY, 0x801082C0, 0x801082D0)

// solid_contact_choose_axis: a0 = S, a1 = O. t0 and t1 the two push distances, t2 the
// contact byte, a2 the came-from-above result (left as the caller had it when the byte has
// no vertical bit), v0 the bits kept.
GAME_ROUTINE(kSolidChooseAxis, 104, not_taken(0x80108318), not_taken(0x80108320), label(0x801083E8),
             label(0x80108408), label(0x80108410))
{
    ROUTINE_BEGIN
        r[T0] = LOAD16S(kSolidPushX);
        r[T1] = LOAD16S(kSolidPushY);
        r[T2] = LOAD8U(kSolidContactFlags);
        RUN(11);
        r[T0] = sext16(static_cast<i32>(r[T0]) < 0 ? 0u - r[T0] : r[T0]);
        r[T1] = sext16(static_cast<i32>(r[T1]) < 0 ? 0u - r[T1] : r[T1]);
        GOTO_IF(signed_less(r[T1], r[T0]), 0x80108408);
    NOT_TAKEN(0x80108318)
        RUN(2);
        GOTO_IF((r[T2] & kContactUpright) == 0, 0x801083E8);
    NOT_TAKEN(0x80108320)
        r[T5] = LOAD32(r[A0] + kObjProbeBox);
        r[T6] = LOAD32(r[A1] + kObjProbeBox);
        r[T7] = LOAD8U(r[A0] + kObjFlip);
        r[T8] = LOAD8S(r[T5] + kBoxOffsetY);
        r[T9] = LOAD8U(r[A1] + kObjFlip);
        r[V1] = LOAD8S(r[T6] + kBoxOffsetY);
        r[T3] = LOAD8S(r[T5] + kBoxHalfHeight);
        r[T4] = LOAD8S(r[T6] + kBoxHalfHeight);
        r[A3] = LOAD16U(r[A0] + kObjYPixel);
        r[AT] = LOAD16U(r[A0] + kObjPrevY);
        r[V0] = LOAD16U(r[A1] + kObjYPixel);
        r[A2] = LOAD16U(r[A1] + kObjPrevY);
        RUN(38);
        {
            const u32 s_offset = facing_offset(r[T7], kFlipY, r[T8]);
            const u32 o_offset = facing_offset(r[T9], kFlipY, r[V1]);
            const u32 s_top_now = sext16(r[A3] + s_offset) - r[T3];
            const u32 s_top_before = sext16(r[AT] + s_offset) - r[T3];
            const u32 o_bottom_now = sext16(r[V0] + o_offset) + r[T4];
            const u32 o_bottom_before = sext16(r[A2] + o_offset) + r[T4];
            r[A2] = !signed_less(s_top_now, o_bottom_before) || !signed_less(s_top_before, o_bottom_now) ? 1 : 0;
        }
    LABEL(0x801083E8)
        RUN(8);
        if ((r[T0] & 0xFFFF) == 0)
            r[V0] = r[T2] & kContactAcross;
        else
            r[V0] = r[T2] & ((r[A2] & 0xFF) != 0 ? kContactUpright : kContactAcross);
        GOTO(0x80108410);
    LABEL(0x80108408)
        RUN(2);
        r[V0] = r[T2] & kContactUpright;
    LABEL(0x80108410)
        RUN(27);
        if ((r[T0] & 0xFFFF) == 0)
            r[V0] &= kContactAcross;
        if ((r[T1] & 0xFFFF) == 0)
            r[V0] &= kContactUpright;
        STORE8(kSolidContactFlags, r[V0]);
        RETURN();
    ROUTINE_END
}
