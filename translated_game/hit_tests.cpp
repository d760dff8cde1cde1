// The hitbox test of two records and what sits on it: the player touched by an object, an
// object hit by the records of the second pool through the damage table, the hitting record
// given its state and a hot spot at the contact point, and the side of a hit corrected by the
// records' movement and facing. The depths and side bits of the last test stay in globals
// for the routine that runs next.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/object_idioms.h"

using namespace kit;
using namespace game;

namespace {

// |d| of a 16-bit difference kept to 16 bits: -32768 stays what it is.
constexpr u32 abs16(u32 d)
{
    return static_cast<i32>(d) < 0 ? sext16(0u - d) : d;
}

// The overlap depth with the sign of the difference.
constexpr u32 signed_depth(u32 sum, u32 d)
{
    const u32 depth = sum - abs16(d);
    return static_cast<i32>(d) < 0 ? 0u - depth : depth;
}

// The contact point on one axis (a: A's centre, wa and wb the half sizes, d the depth, b:
// B's centre for a zero depth).
constexpr u32 contact_on_axis(u32 a, u32 b, u32 wa, u32 wb, u32 d)
{
    const i32 depth = static_cast<i32>(sext16(d));
    if (depth == 0)
        return signed_less(sext16(b), sext16(a)) ? a - wa : a + wa;
    if (static_cast<i32>((2 * wb + d) & 0xFFFF) <= static_cast<i32>(4 * wb)) {
        const u32 edge = depth > 0 ? a + wa : a - wa;
        return edge - static_cast<u32>(depth >> 1);
    }
    return depth > 0 ? a + wa + wb - d : a - wa - wb - d;
}

} // namespace

// One axis of the hitbox test, the hitboxes in t4 (A) and t5 (B): the difference of the
// centres (B's less A's, to 16 bits) into `d`, the half sizes' sum (to 16 bits) into `sum`.
#define HITBOX_AXIS(pixel, offset, half, flip_bit, run, d, sum)                                               \
    r[V0] = LOAD16U(r[A1] + (pixel));                                                                          \
    r[V1] = LOAD8U(r[A1] + kObjFlip);                                                                          \
    r[T6] = LOAD8S(r[T5] + (offset));                                                                          \
    r[T7] = LOAD16U(r[A0] + (pixel));                                                                          \
    r[T8] = LOAD8U(r[A0] + kObjFlip);                                                                          \
    r[T9] = LOAD8S(r[T4] + (offset));                                                                          \
    r[A2] = LOAD8S(r[T4] + (half));                                                                            \
    r[A3] = LOAD8S(r[T5] + (half));                                                                            \
    RUN(run);                                                                                                  \
    r[V0] += facing_offset(r[V1], (flip_bit), r[T6]);                                                          \
    r[T7] += facing_offset(r[T8], (flip_bit), r[T9]);                                                          \
    r[d] = sext16(r[V0] - r[T7]);                                                                              \
    r[sum] = (r[A2] + r[A3]) & 0xFFFF;

// hitbox_overlap: a0 = A, a1 = B. t0 dx and t1 the width sum for the y block, t4 and t5 the
// two hitboxes.
GAME_ROUTINE(kHitboxOverlap, 125, not_taken(0x8010777C), not_taken(0x8010781C), label(0x801078A0))
{
    ROUTINE_BEGIN
        r[T4] = LOAD32(r[A0] + kObjHitbox);
        r[T5] = LOAD32(r[A1] + kObjHitbox);
        HITBOX_AXIS(kObjXPixel, kBoxOffsetX, kBoxHalfWidth, kFlipX, 34, T0, T1)
        GOTO_IF(signed_less(r[T1], abs16(r[T0])), 0x801078A0);
    NOT_TAKEN(0x8010777C)
        HITBOX_AXIS(kObjYPixel, kBoxOffsetY, kBoxHalfHeight, kFlipY, 32, T2, T3)
        GOTO_IF(signed_less(r[T3], abs16(r[T2])), 0x801078A0);
    NOT_TAKEN(0x8010781C)
        RUN(30);
        r[V1] = (static_cast<i32>(r[T0]) < 0 ? kPushedLeft : kPushedRight) |
                (static_cast<i32>(r[T2]) < 0 ? kPushedUp : kPushedDown);
        STORE16(kHitDepthX, signed_depth(r[T1], r[T0]));
        STORE16(kHitDepthY, signed_depth(r[T3], r[T2]));
        STORE8(kHitSideFlags, r[V1]);
        r[V0] = 1;
        RETURN();
    LABEL(0x801078A0)
        RUN(5);
        STORE16(kHitDepthX, 0);
        STORE16(kHitDepthY, 0);
        STORE8(kHitSideFlags, 0);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// obj_hit_player: a0 = the object. 24-byte frame, s0 at +16, ra at +20; s0 the object.
GAME_ROUTINE(kObjHitPlayer, 88, not_taken(0x801072C0), not_taken(0x801072D0), not_taken(0x801072DC),
             not_taken(0x801072E8), 0x801072F8, not_taken(0x80107300), label(0x801073E8), label(0x801073EC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kPlayerRecord + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801073E8);
    NOT_TAKEN(0x801072C0)
        r[V0] = LOAD8U(kPlayerRecord + kPlayerHitGuard);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801073E8);
    NOT_TAKEN(0x801072D0)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801073E8);
    NOT_TAKEN(0x801072DC)
        r[V0] = LOAD8U(r[S0] + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801073E8);
    NOT_TAKEN(0x801072E8)
        RUN(4);
        r[A0] = kPlayerRecord;
        r[A1] = r[S0];
        CALL(kHitboxOverlap, 0x801072F8);
    RESUME(0x801072F8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801073E8);
    NOT_TAKEN(0x80107300)
        RUN(48);
        r[V1] = 1;
        STORE8(kPlayerRecord + kObjHitLock, r[V1]);
        STORE8(kPlayerRecord + kPlayerState, kPlayerHitState);
        STORE8(kPlayerRecord + kPlayerSubState, 0);
        STORE8(kPlayerRecord + kPlayerByte103, 0);
        r[V0] = LOAD8U(kPlayerRecord + kPlayerHitGuard);
        STORE8(kPlayerRecord + kPlayerHitGuard, r[V0] | 1);
        r[V0] = LOAD8U(kPlayerRecord + kPlayerAltLife);
        r[A1] = r[V0] == 0 ? kPlayerRecord + kObjLife : kAltLifeCounter;
        r[A0] = LOAD8U(r[S0] + kObjContactDamage);
        r[V1] = LOAD8U(r[A1]);
        STORE8(r[A1], r[A0] < r[V1] ? r[V1] - r[A0] : 0);
        r[V0] = 2;
        GOTO(0x801073EC);
    LABEL(0x801073E8)
        RUN(1);
        r[V0] = 0;
    LABEL(0x801073EC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// obj_apply_damage: a0 = the object, a1 = the attack kind. 32-byte frame, s0-s2 at +16 to
// +24, ra at +28; s0 the object, s1 the kind, s2 the life left; v1 the table value.
GAME_ROUTINE(kObjApplyDamage, 60, not_taken(0x80107454), not_taken(0x80107460), not_taken(0x80107468),
             not_taken(0x80107474), 0x80107480, label(0x80107488), not_taken(0x80107498), 0x801074A4,
             not_taken(0x801074B0), label(0x801074BC), label(0x801074C8), label(0x801074D0), label(0x801074D4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1] & 0xFF;
        r[V0] = LOAD8U(r[S0] + kObjDamageClass);
        RUN(2);
        r[V0] = LOAD32(kDamageTable + 4 * r[V0]);
        RUN(1);
        r[V1] = LOAD8U(r[V0] + r[S1]);
        RUN(6);
        GOTO_IF(r[V1] == kDamageNoEffect, 0x801074C8);
    NOT_TAKEN(0x80107454)
        RUN(3);
        GOTO_IF(r[V1] == kDamageAccepted, 0x801074D0);
    NOT_TAKEN(0x80107460)
        RUN(2);
        GOTO_IF(r[V1] != kDamageRepelled, 0x80107488);
    NOT_TAKEN(0x80107468)
        RUN(3);
        GOTO_IF(r[S1] == kAttackGlobal, 0x80107480);
    NOT_TAKEN(0x80107474)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSoundRepelled;
        CALL(kSfxPlayPanned, 0x80107480);
    RESUME(0x80107480)
        RUN(2);
        r[V0] = kHitRepelled;
        GOTO(0x801074D4);
    LABEL(0x80107488)
        r[V0] = LOAD8U(r[S0] + kObjLife);
        RUN(3);
        r[S2] = r[V0] - r[V1];
        GOTO_IF(r[S1] == kAttackGlobal, 0x801074A4);
    NOT_TAKEN(0x80107498)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSoundDamaged;
        CALL(kSfxPlayPanned, 0x801074A4);
    RESUME(0x801074A4)
        RUN(3);
        GOTO_IF(static_cast<i32>(sext8(r[S2])) > 0, 0x801074BC);
    NOT_TAKEN(0x801074B0)
        STORE8(r[S0] + kObjLife, 0);
        RUN(2);
        r[V0] = kHitKilled;
        GOTO(0x801074D4);
    LABEL(0x801074BC)
        STORE8(r[S0] + kObjLife, r[S2]);
        RUN(2);
        r[V0] = kHitDamaged;
        GOTO(0x801074D4);
    LABEL(0x801074C8)
        RUN(2);
        r[V0] = kHitNoEffect;
        GOTO(0x801074D4);
    LABEL(0x801074D0)
        RUN(1);
        r[V0] = kHitAccepted;
    LABEL(0x801074D4)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// hit_source_update: a0 = the hit object, a1 = the hitting record B, a2 = the result code.
// 32-byte frame, s0-s2 at +16 to +24, ra at +28; s1 B, s2 the code.
GAME_ROUTINE(kHitSourceUpdate, 35, 0x80107514, not_taken(0x80107530), not_taken(0x80107558), label(0x80107560))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2] & 0xFF;
        CALL(kHitContactPoint, 0x80107514);
    RESUME(0x80107514)
        STORE32(kLastHitSource, r[S1]);
        r[V0] = LOAD8U(r[S1] + kObjKind);
        RUN(2);
        STORE8(kLastHitKind, r[V0]);
        RUN(2);
        GOTO_IF(r[S2] == kHitAccepted, 0x80107560);
    NOT_TAKEN(0x80107530)
        r[V0] = LOAD16U(kHitPointY);
        STORE16(r[S1] + kObjHotSpotY, r[V0]);
        STORE8(r[S1] + kObjState, r[S2]);
        STORE8(r[S1] + kObjSubState, 0);
        r[V0] = LOAD16U(kHitPointX);
        STORE16(r[S1] + kObjHotSpotX, r[V0]);
        r[V0] = LOAD8U(r[S1] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] == kKindHitsAgain, 0x80107560);
    NOT_TAKEN(0x80107558)
        RUN(1);
        STORE8(r[S1] + kObjHitLock, 1);
    LABEL(0x80107560)
        r[V0] = 1;
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// obj_hit_by_second_pool: a0 = the object A. 32-byte frame, s0-s2 at +16 to +24, ra at +28;
// s0 A, s1 the pool record, s2 the result code.
GAME_ROUTINE(kObjHitBySecondPool, 84, not_taken(0x801075C0), not_taken(0x801075CC), not_taken(0x801075D8),
             not_taken(0x801075E4), 0x801075EC, not_taken(0x801075F8), label(0x80107620), label(0x80107638),
             not_taken(0x8010764C), not_taken(0x80107658), 0x80107660, not_taken(0x80107668), 0x80107674,
             not_taken(0x80107680), 0x8010768C, label(0x80107694), label(0x801076AC), label(0x801076B0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(9);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjHitLock);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801076AC);
    NOT_TAKEN(0x801075C0)
        r[V0] = LOAD8U(r[S0] + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801076AC);
    NOT_TAKEN(0x801075CC)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801076AC);
    NOT_TAKEN(0x801075D8)
        r[V0] = LOAD8U(kGlobalHitFlag);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80107620);
    NOT_TAKEN(0x801075E4)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAttackGlobal;
        CALL(kObjApplyDamage, 0x801075EC);
    RESUME(0x801075EC)
        RUN(3);
        r[S2] = r[V0] & 0xFF;
        GOTO_IF(r[S2] == 0, 0x80107620);
    NOT_TAKEN(0x801075F8)
        RUN(2);
        STORE8(kLastHitKind, kGlobalHitKind);
        RUN(2);
        r[V0] = LOAD32(kGlobalHitSource);
        RUN(1);
        STORE32(kLastHitSource, r[V0]);
        RUN(2);
        r[V0] = r[S2];
        GOTO(0x801076B0);
    LABEL(0x80107620)
        RUN(6);
        r[S1] = kPoolP2.base;
    LABEL(0x80107638)
        r[V0] = LOAD8U(r[S1] + kObjInUse);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x80107694);
    NOT_TAKEN(0x8010764C)
        r[V0] = LOAD8U(r[S1] + kObjHitLock);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80107694);
    NOT_TAKEN(0x80107658)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kHitboxOverlap, 0x80107660);
    RESUME(0x80107660)
        RUN(2);
        GOTO_IF(r[V0] != 1, 0x80107694);
    NOT_TAKEN(0x80107668)
        r[A1] = LOAD8U(r[S1] + kObjDamageClass);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjApplyDamage, 0x80107674);
    RESUME(0x80107674)
        RUN(3);
        r[S2] = r[V0] & 0xFF;
        GOTO_IF(r[S2] == 0, 0x80107694);
    NOT_TAKEN(0x80107680)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = r[S2];
        CALL(kHitSourceUpdate, 0x8010768C);
    RESUME(0x8010768C)
        RUN(2);
        r[V0] = r[S2];
        GOTO(0x801076B0);
    LABEL(0x80107694)
        RUN(6);
        r[S1] += kPoolP2.record_bytes;
        GOTO_IF(r[S1] < kPoolP2.end(), 0x80107638);
    LABEL(0x801076AC)
        RUN(1);
        r[V0] = 0;
    LABEL(0x801076B0)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// hit_contact_point: a0 = A, a1 = B; the point from the depths the last hitbox test left.
GAME_ROUTINE(kHitContactPoint, 205)
{
    ROUTINE_BEGIN
        r[T4] = LOAD32(r[A0] + kObjHitbox);
        r[T5] = LOAD32(r[A1] + kObjHitbox);
        r[T6] = LOAD8U(r[A0] + kObjFlip);
        r[T7] = LOAD8U(r[A1] + kObjFlip);
        r[T0] = LOAD16U(r[A0] + kObjXPixel);
        r[V0] = LOAD8S(r[T4] + kBoxOffsetX);
        r[T1] = LOAD16U(r[A1] + kObjXPixel);
        r[V1] = LOAD8S(r[T5] + kBoxOffsetX);
        r[A2] = LOAD8S(r[T4] + kBoxHalfWidth);
        r[A3] = LOAD8S(r[T5] + kBoxHalfWidth);
        r[T8] = LOAD16U(kHitDepthX);
        RUN(90);
        r[T0] += facing_offset(r[T6], kFlipX, r[V0]);
        r[T1] += facing_offset(r[T7], kFlipX, r[V1]);
        STORE16(kHitPointX, contact_on_axis(r[T0], r[T1], r[A2], r[A3], r[T8]));
        r[T0] = LOAD16U(r[A0] + kObjYPixel);
        r[V0] = LOAD8S(r[T4] + kBoxOffsetY);
        r[T1] = LOAD16U(r[A1] + kObjYPixel);
        r[V1] = LOAD8S(r[T5] + kBoxOffsetY);
        r[A2] = LOAD8S(r[T4] + kBoxHalfHeight);
        r[A3] = LOAD8S(r[T5] + kBoxHalfHeight);
        r[T8] = LOAD16U(kHitDepthY);
        RUN(95);
        r[T0] += facing_offset(r[T6], kFlipY, r[V0]);
        r[T1] += facing_offset(r[T7], kFlipY, r[V1]);
        STORE16(kHitPointY, contact_on_axis(r[T0], r[T1], r[A2], r[A3], r[T8]));
        RETURN();
    ROUTINE_END
}

// hit_side_resolve: a0 = S, a1 = O; the side bits of the last hitbox test rewritten from the
// depths' signs and then by the two records' movement and O's facing.
GAME_ROUTINE(kHitSideResolve, 67, not_taken(0x80108D84), label(0x80108E7C))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(kHitSideFlags);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80108E7C);
    NOT_TAKEN(0x80108D84)
        r[T0] = LOAD16S(kHitDepthX);
        r[T1] = LOAD16S(kHitDepthY);
        r[T2] = LOAD8U(kHitSideFlags);
        r[T3] = LOAD16U(r[A1] + kObjXPixel);
        r[T4] = LOAD16U(r[A1] + kObjPrevX);
        r[T5] = LOAD16U(r[A0] + kObjXPixel);
        r[T6] = LOAD16U(r[A0] + kObjPrevX);
        r[T7] = LOAD8U(r[A1] + kObjFlip);
        RUN(53);
        {
            const i32 dx = static_cast<i32>(r[T0]), dy = static_cast<i32>(r[T1]);
            u32 n = dx == 0 ? (r[V1] & kContactAcross) : dx > 0 ? kPushedLeft : kPushedRight;
            n |= dy == 0 ? (r[T2] & kContactUpright) : dy > 0 ? kPushedDown : kPushedUp;
            const i32 mo = static_cast<i32>(sext16(r[T3] - r[T4]));
            const i32 ms = static_cast<i32>(sext16(r[T5] - r[T6]));
            if ((r[T7] & kFlipX) != 0) {
                if ((n & kPushedLeft) != 0 && !(mo < ms))
                    n = (n | kPushedRight) & ~kPushedLeft;
            } else if ((n & kPushedRight) != 0 && !(ms < mo)) {
                n = (n | kPushedLeft) & ~kPushedRight;
            }
            r[V0] = n;
        }
        STORE8(kHitSideFlags, r[V0]);
        RETURN();
    LABEL(0x80108E7C)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
