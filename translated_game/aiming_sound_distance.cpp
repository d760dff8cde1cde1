// Three services of the object layer: the arc aim that searches, in at most five steps, for
// the launch direction whose arc under a constant downward pull passes through a target
// object; the sound effect panned by the object's x against the player's; and the
// whole-pixel distance of two points, whose first routine flows on into the second, which
// takes the integer square root by Newton's iteration.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"

using namespace kit;
using namespace game;

// A signed division as the compiler lays it out: the divide and a branch over the
// zero-divisor break, a branch over the test of 0x80000000 / -1 and its break; the breaks
// charge their cycle and do nothing else in game code, and the quotient is taken at `done`.
#define CHECKED_DIV(num, den, zero_break, minus_one, over_min, min_break, done)                                \
    DIV(r[num], r[den]);                                                                                       \
    RUN(2);                                                                                                    \
    GOTO_IF(r[den] != 0, minus_one);                                                                           \
    RESUME(zero_break)                                                                                         \
        RUN(1);                                                                                                \
    RESUME(minus_one)                                                                                          \
        RUN(3);                                                                                                \
        GOTO_IF(r[den] != 0xFFFFFFFFu, done);                                                                  \
    RESUME(over_min)                                                                                           \
        RUN(2);                                                                                                \
        GOTO_IF(r[num] != 0x80000000u, done);                                                                  \
    RESUME(min_break)                                                                                          \
        RUN(1);                                                                                                \
    RESUME(done)

// The call of obj_set_velocity_dir for O (s0) with the speed of a2 (s2) and the direction s6.
#define AIM_VELOCITY(back)                                                                                     \
    RUN(5);                                                                                                    \
    r[A1] = (r[S2] >> 8) & 0xFFFF;                                                                             \
    r[A2] = r[S6] & 0xFF;                                                                                      \
    r[A0] = r[S0];                                                                                             \
    CALL(kObjSetVelocityDir, back)

// s0 to s7 kept in obj_arc_aim's frame from +32.
#define SAVE_S(i) STORE32(r[SP] + 32 + 4 * (i), r[S0 + (i)]);
#define LOAD_S(i) r[S0 + (i)] = LOAD32(r[SP] + 32 + 4 * (i));

// obj_arc_aim: a0 = O, a1 = T, a2 = the speed in bits 8-23, a3 = ay. 72-byte frame with s0-s7
// at +32 to +60, fp at +64 and ra at +68. s0 O, s1 T, s2 the speed word, s3 ay, s4 the
// horizontal distance (then sdx), s5 the vertical one (then sdy), s6 the direction d (a full
// 32-bit value), s7 the step pointer; after a trial t2 vx, t3 vy, t4 t, t5 rx, t6 ry.
GAME_ROUTINE(kObjArcAim, 157, 0x80105228, 0x80105234, 0x80105238, 0x80105258, 0x80105274, 0x80105288, 0x801052A0,
             0x801052A4, 0x801052B0, 0x801052B8, 0x801052BC, 0x8010530C, 0x8010531C, 0x8010532C, 0x80105340,
             0x80105344, 0x80105350, 0x80105358, 0x8010535C, 0x8010539C, 0x801053A8, 0x801053B4, 0x801053C0,
             0x801053D8, 0x801053E0, 0x801053E4, 0x801053FC, 0x80105400, 0x80105414)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 72;
        REPEAT(8, SAVE_S)
        STORE32(r[SP] + 64, r[FP]);
        STORE32(r[SP] + 68, r[RA]);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        r[V0] = LOAD16S(r[S1] + kObjXPixel);
        r[V1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], r[V1]), 0x80105234);
    RESUME(0x80105228)
        RUN(3);
        r[S4] = r[V1] - r[V0];
        GOTO(0x80105238);
    RESUME(0x80105234)
        RUN(1);
        r[S4] = r[V0] - r[V1];
    RESUME(0x80105238)
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        r[V1] = LOAD16U(r[S1] + kObjYPixel);
        RUN(2);
        r[S5] = r[V0] - r[V1];
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjAy, r[S3]);
        RUN(2);
        GOTO_IF(r[S3] == 0, 0x801053E0);
    RESUME(0x80105258)
        RUN(7);
        r[S6] = 32;
        r[S4] = sext16(r[S4]);
        r[S5] = sext16(r[S5]);
        r[S7] = kArcAimSteps;
    RESUME(0x80105274)
        AIM_VELOCITY(0x80105288);
    RESUME(0x80105288)
        // A trial: t = vy / ay, the frames until the rise ends.
        r[T2] = LOAD32(r[S0] + kObjVx);
        r[T3] = LOAD32(r[S0] + kObjVy);
        RUN(1);
        CHECKED_DIV(T3, S3, 0x801052A0, 0x801052A4, 0x801052B0, 0x801052B8, 0x801052BC)
        r[T4] = MFLO();
        // rx = (t vx + 0x8000) >> 16 and ry = (t vy - (t (t + 1) >> 1) ay + 0x8000) >> 16.
        MULT(r[T4], r[T2]);
        r[T5] = MFLO();
        RUN(3);
        r[T5] = sra32(r[T5] + 0x8000, 16);
        MULT(r[T4], r[T3]);
        r[T6] = MFLO();
        RUN(1);
        r[T7] = r[T4] + 1;
        MULT(r[T4], r[T7]);
        r[T7] = MFLO();
        RUN(1);
        MULT(sra32(r[T7], 1), r[S3]);
        r[T7] = MFLO();
        RUN(4);
        r[T6] = sra32(r[T6] - r[T7] + 0x8000, 16);
        RUN(2);
        GOTO_IF(r[T2] == 0, 0x801053E4);
    RESUME(0x8010530C)
        // The top lies more than 8 pixels beyond the target: lower.
        RUN(4);
        GOTO_IF(signed_less(r[S4], r[T5] - 8), 0x801053B4);
    RESUME(0x8010531C)
        // The top stays more than 12 pixels below the target: lower.
        RUN(4);
        GOTO_IF(signed_less(r[T6] + 12, r[S5]), 0x801053B4);
    RESUME(0x8010532C)
        // The height at the target's x: r = ((sdx - rx) << 16) / vx frames from the top.
        RUN(2);
        r[T7] = (r[S4] - r[T5]) << 16;
        CHECKED_DIV(T7, T2, 0x80105340, 0x80105344, 0x80105350, 0x80105358, 0x8010535C)
        r[T7] = MFLO();
        RUN(1);
        r[T8] = r[T7] + 1;
        MULT(r[T7], r[T8]);
        r[T8] = MFLO();
        RUN(1);
        MULT(sra32(r[T8], 1), r[S3]);
        r[T8] = MFLO();
        RUN(8);
        r[T8] = sext16(r[T6] - sra32(r[T8] + 0x8000, 16));
        RUN(1);
        GOTO_IF(r[T8] == r[S5], 0x801053E4);
    RESUME(0x8010539C)
        RUN(3);
        GOTO_IF(signed_less(r[S5], r[T8]), 0x801053B4);
    RESUME(0x801053A8)
        // Below the target: raise.
        r[T7] = LOAD8U(r[S7]);
        RUN(2);
        r[S6] += r[T7];
        GOTO(0x801053C0);
    RESUME(0x801053B4)
        r[T7] = LOAD8U(r[S7]);
        RUN(2);
        r[S6] -= r[T7];
    RESUME(0x801053C0)
        // The next step byte, while there is one.
        RUN(6);
        r[S7] += 1;
        GOTO_IF(!(r[S7] < kArcAimStepsEnd), 0x801053E4);
    RESUME(0x801053D8)
        RUN(2);
        GOTO(0x80105274);
    RESUME(0x801053E0)
        RUN(1);
        r[S6] = 0;
    RESUME(0x801053E4)
        // The mirror image when the target lies on the left.
        r[V0] = LOAD16S(r[S1] + kObjXPixel);
        r[V1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(4);
        GOTO_IF(!signed_less(r[V0], r[V1]), 0x80105400);
    RESUME(0x801053FC)
        RUN(1);
        r[S6] = 0 - r[S6];
    RESUME(0x80105400)
        AIM_VELOCITY(0x80105414);
    RESUME(0x80105414)
        RUN(2);
        r[V0] = r[S6] & 0xFF;
        r[RA] = LOAD32(r[SP] + 68);
        r[FP] = LOAD32(r[SP] + 64);
        REPEAT(8, LOAD_S)
        RUN(2);
        r[SP] += 72;
        RETURN();
    ROUTINE_END
}

// sfx_play_panned: d = object x - player x + 128 (halves unsigned, the low 16 bits of d
// signed); pan 0 when d is negative, else p = d >> 3 with pan 31 when the low 8 bits of p are
// 32 or more and those bits otherwise; then sfx_voice_alloc(effect & 0xFFFF, pan), whose v0
// is left. 24-byte frame, ra at +16.
GAME_ROUTINE(kSfxPlayPanned, 26, 0x80105478, 0x80105480, 0x80105490, 0x80105498, 0x8010549C, 0x801054A4)
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] -= 24;
        r[V1] = LOAD16U(kPlayerRecord + kObjXPixel);
        r[V0] = LOAD16U(r[A0] + kObjXPixel);
        STORE32(r[SP] + 16, r[RA]);
        RUN(6);
        r[V0] = sext16(r[V0] - r[V1] + 128);
        r[A0] = r[A1] & 0xFFFF;
        GOTO_IF(!signed_less(r[V0], 0), 0x80105480);
    RESUME(0x80105478)
        RUN(2);
        r[A1] = 0;
        GOTO(0x8010549C);
    RESUME(0x80105480)
        RUN(4);
        r[V0] = sra32(r[V0], 3);
        GOTO_IF((r[V0] & 0xE0) == 0, 0x80105498);
    RESUME(0x80105490)
        RUN(2);
        r[A1] = 31;
        GOTO(0x8010549C);
    RESUME(0x80105498)
        RUN(1);
        r[A1] = r[V0] & 0xFF;
    RESUME(0x8010549C)
        RUN(2);
        r[A1] &= 0xFF;
        CALL(kSfxVoiceAlloc, 0x801054A4);
    RESUME(0x801054A4)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// point_distance: the coordinates' low halves signed; v0 = dx * dx and dy * dy left in LO,
// then on into point_distance_tail.
GAME_ROUTINE(kPointDistance, 13)
{
    ROUTINE_BEGIN
        RUN(5);
        r[A0] = sext16(r[A0]);
        r[A2] = sext16(r[A2]);
        r[T0] = r[A0] - r[A2];
        MULT(r[T0], r[T0]);
        RUN(4);
        r[A1] = sext16(r[A1]);
        r[A3] = sext16(r[A3]);
        r[V0] = MFLO();
        RUN(1);
        r[T1] = r[A1] - r[A3];
        MULT(r[T1], r[T1]);
        FALL_THROUGH(kPointDistanceTail);
    ROUTINE_END
}

// point_distance_tail: isqrt of LO + v0 (wrapping), its result's low half signed. 24-byte
// frame, ra at +16.
GAME_ROUTINE(kPointDistanceTail, 11, 0x801054FC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        r[V1] = MFLO();
        RUN(2);
        r[A0] = r[V1] + r[V0];
        CALL(kIsqrt, 0x801054FC);
    RESUME(0x801054FC)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(5);
        r[V0] = sext16(r[V0]);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// isqrt: 0 for n <= 0; from n (below 3) or n / 3 (the high word of n * 0x55555556 less the
// sign, which is 0 here), e = (n / g + g) >> 1 until e = g or 41 divisions are made. g never
// reaches 0 or -1, so the breaks around the division are never met.
GAME_ROUTINE(kIsqrt, 34, 0x8010551C, 0x80105524, 0x80105544, 0x80105548, 0x80105554, 0x80105558, 0x80105564,
             0x8010556C, 0x80105570, 0x80105584, 0x8010558C, 0x80105594)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = signed_less(r[A0], 3) ? 1 : 0;
        GOTO_IF(static_cast<i32>(r[A0]) <= 0, 0x80105594);
    RESUME(0x8010551C)
        RUN(2);
        r[V1] = r[A0];
        GOTO_IF(r[V0] != 0, 0x80105544);
    RESUME(0x80105524)
        RUN(2);
        r[V0] = 0x55555556;
        MULT(r[A0], r[V0]);
        RUN(2);
        r[V1] = MFHI();
        RUN(2);
        r[T0] = sra32(r[A0], 31);
        r[V1] -= r[T0];
    RESUME(0x80105544)
        RUN(1);
        r[T1] = 40;
    RESUME(0x80105548)
        CHECKED_DIV(A0, V1, 0x80105554, 0x80105558, 0x80105564, 0x8010556C, 0x80105570)
        r[V0] = MFLO();
        RUN(4);
        r[V0] = sra32(r[V0] + r[V1], 1);
        r[T1] -= 1;
        GOTO_IF(r[V0] == r[V1], 0x8010558C);
    RESUME(0x80105584)
        RUN(2);
        r[V1] = r[V0];
        GOTO_IF(static_cast<i32>(r[T1]) >= 0, 0x80105548);
    RESUME(0x8010558C)
        RUN(2);
        RETURN();
    RESUME(0x80105594)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
