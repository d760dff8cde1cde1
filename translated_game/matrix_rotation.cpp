// The rotation part of a gte_matrix on the CPU's multiplier: the matrix of three angles
// (Rx Ry Rz from the game's sine and cosine table), and row and column scaling in place.
// Products are MULTU's low word (the low word of the signed product); every shift right by
// 12 fills with the sign; a stored element keeps its low 16 bits.
#include "runtime/kit/translated_kit.h"
#include "translated_game/gte_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 shifted(u32 product)
{
    return sra32(product, 12);
}

} // namespace

// ---- Scaling ----
// One rotation word's two elements (low half, high half) times their factors, each product
// shifted: the elements taken sign-extended. 8 instructions.
#define SCALE_PAIR(word, f_low, f_high, out_low, out_high)                                                 \
    RUN(2);                                                                                                \
    MULTU(sext16(word), f_low);                                                                            \
    out_low = shifted(MFLO());                                                                             \
    MULTU(sra32(word, 16), f_high);                                                                        \
    out_high = shifted(MFLO());                                                                            \
    RUN(2)

// m[i][j] scaled in place by the factor of its row (ROW) or its column (COLUMN); the word at
// +16 receives the whole result of m[2][2]. a0 matrix, a1 factors; v0 = a0. Each word is
// read before the one before it is written.
#define SCALE_MATRIX(F00, F01, F02, F10, F11, F12, F20, F21, F22)                                          \
    r[T0] = LOAD32(r[A1] + 0);                                                                             \
    r[T1] = LOAD32(r[A1] + 4);                                                                             \
    r[T2] = LOAD32(r[A1] + 8);                                                                             \
    RUN(6);                                                                                                \
    r[V0] = r[A0];                                                                                         \
    u32 lo, hi;                                                                                            \
    r[T3] = LOAD32(r[A0] + 0);                                                                             \
    SCALE_PAIR(r[T3], r[F00], r[F01], lo, hi);                                                             \
    r[T4] = LOAD32(r[A0] + 4);                                                                             \
    RUN(3);                                                                                                \
    STORE32(r[A0] + 0, (lo & 0xFFFF) | (hi << 16));                                                        \
    SCALE_PAIR(r[T4], r[F02], r[F10], lo, hi);                                                             \
    r[T3] = LOAD32(r[A0] + 8);                                                                             \
    RUN(3);                                                                                                \
    STORE32(r[A0] + 4, (lo & 0xFFFF) | (hi << 16));                                                        \
    SCALE_PAIR(r[T3], r[F11], r[F12], lo, hi);                                                             \
    r[T4] = LOAD32(r[A0] + 12);                                                                            \
    RUN(3);                                                                                                \
    STORE32(r[A0] + 8, (lo & 0xFFFF) | (hi << 16));                                                        \
    SCALE_PAIR(r[T4], r[F20], r[F21], lo, hi);                                                             \
    r[T3] = LOAD32(r[A0] + 16);                                                                            \
    RUN(3);                                                                                                \
    STORE32(r[A0] + 12, (lo & 0xFFFF) | (hi << 16));                                                       \
    RUN(1);                                                                                                \
    MULTU(sext16(r[T3]), r[F22]);                                                                          \
    lo = shifted(MFLO());                                                                                  \
    RUN(1);                                                                                                \
    STORE32(r[A0] + 16, lo);                                                                               \
    RUN(6);                                                                                                \
    RETURN()

// Row i by factor i.
GAME_ROUTINE(kGteScaleRows, 73)
{
    ROUTINE_BEGIN
        SCALE_MATRIX(T0, T0, T0, T1, T1, T1, T2, T2, T2);
    ROUTINE_END
}

// Column j by factor j.
GAME_ROUTINE(kGteScaleColumns, 73)
{
    ROUTINE_BEGIN
        SCALE_MATRIX(T0, T1, T2, T0, T1, T2, T0, T1, T2);
    ROUTINE_END
}

// ---- Rotation from angles ----
// One angle's sine and cosine (into s and c) from the table word of the index in t0: the
// negative angle's look-up (its sine negated, then on at `next`) and the non-negative one's.
#define LOOK_UP_NEGATIVE(s, c, extra)                                                                      \
    RUN(2);                                                                                                \
    r[T8] = LOAD32(kGteSinCosTable + 4 * (r[T0] & kGteAngleMask));                                         \
    RUN(extra);                                                                                            \
    r[s] = 0u - sext16(r[T8]);                                                                             \
    r[c] = sra32(r[T8], 16)
#define LOOK_UP(s, c, extra)                                                                               \
    RUN(2);                                                                                                \
    r[T8] = LOAD32(kGteSinCosTable + 4 * (r[T0] & kGteAngleMask));                                         \
    RUN(extra);                                                                                            \
    r[s] = sext16(r[T8]);                                                                                  \
    r[c] = sra32(r[T8], 16)
// The index of a negative angle: its magnitude's low 12 bits.
#define NEGATIVE_INDEX(n)                                                                                  \
    RUN(n);                                                                                                \
    r[T0] = (0u - r[T0]) & kGteAngleMask

// a0 angles (s16 about x, y, z), a1 out: the nine rotation elements of out; v0 = a1. An
// angle's table word is that of its magnitude's low 12 bits, the sine negated for a
// negative angle. Kept across the blocks: sx, cx in t1, t2; sy, cy, -sy in t3, t4, t5; sz, cz
// in t6, t7; the table index in t0.
GAME_ROUTINE(kGteRotationFromAngles, 163, 0x800D75CC, 0x800D75D8, 0x800D7600, 0x800D7620, 0x800D7630, 0x800D763C, 0x800D7664,
             0x800D7688, 0x800D76B0, 0x800D76C8, 0x800D76F0, 0x800D771C)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[A1];
        r[T0] = LOAD16S(r[A0] + 0);
        RUN(1);
        GOTO_IF(static_cast<i32>(r[T0]) >= 0, 0x800D7600);
    RESUME(0x800D75CC)
        NEGATIVE_INDEX(3);
    RESUME(0x800D75D8)
        LOOK_UP_NEGATIVE(T1, T2, 7);
        GOTO(0x800D7620);
    RESUME(0x800D7600)
        LOOK_UP(T1, T2, 5);
    RESUME(0x800D7620)
        r[T0] = LOAD16S(r[A0] + 2);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[T0]) >= 0, 0x800D7664);
    RESUME(0x800D7630)
        NEGATIVE_INDEX(3);
    RESUME(0x800D763C)
        LOOK_UP_NEGATIVE(T3, T4, 7);
        r[T5] = 0u - r[T3];
        GOTO(0x800D7688);
    RESUME(0x800D7664)
        LOOK_UP(T3, T4, 6);
        r[T5] = 0u - r[T3];
    RESUME(0x800D7688)
        STORE16(r[A1] + 4, r[T3]);  // m[0][2] = sy
        MULTU(r[T4], r[T1]);
        r[T8] = MFLO();
        RUN(2);
        STORE16(r[A1] + 10, shifted(0u - r[T8]));  // m[1][2]
        r[T0] = LOAD16S(r[A0] + 4);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[T0]) >= 0, 0x800D76F0);
    RESUME(0x800D76B0)
        NEGATIVE_INDEX(6);
    RESUME(0x800D76C8)
        LOOK_UP_NEGATIVE(T6, T7, 7);
        GOTO(0x800D771C);
    RESUME(0x800D76F0)
        LOOK_UP(T6, T7, 8);
    RESUME(0x800D771C)
        MULTU(r[T4], r[T2]);  // cy cx
        r[T8] = shifted(MFLO());
        RUN(2);
        STORE16(r[A1] + 16, r[T8]);  // m[2][2]
        MULTU(r[T7], r[T4]);  // cz cy
        r[T8] = shifted(MFLO());
        RUN(2);
        STORE16(r[A1] + 0, r[T8]);  // m[0][0]
        MULTU(r[T6], r[T4]);  // sz cy
        r[T8] = shifted(0u - MFLO());
        RUN(3);
        STORE16(r[A1] + 2, r[T8]);  // m[0][1]
        MULTU(r[T7], r[T5]);  // p = cz ny
        r[T9] = shifted(MFLO());
        RUN(2);
        MULTU(r[T6], r[T2]);  // sz cx
        r[T8] = shifted(MFLO());
        RUN(2);
        MULTU(r[T9], r[T1]);  // p sx
        r[T8] -= shifted(MFLO());
        RUN(3);
        STORE16(r[A1] + 6, r[T8]);  // m[1][0]
        MULTU(r[T9], r[T2]);  // p cx
        r[T8] = shifted(MFLO());
        RUN(2);
        MULTU(r[T6], r[T1]);  // sz sx
        r[T8] += shifted(MFLO());
        RUN(3);
        STORE16(r[A1] + 12, r[T8]);  // m[2][0]
        MULTU(r[T6], r[T5]);  // q = sz ny
        r[T9] = shifted(MFLO());
        RUN(2);
        MULTU(r[T9], r[T1]);  // q sx
        r[T8] = shifted(MFLO());
        RUN(2);
        MULTU(r[T7], r[T2]);  // cz cx
        r[T8] += shifted(MFLO());
        RUN(3);
        STORE16(r[A1] + 8, r[T8]);  // m[1][1]
        MULTU(r[T7], r[T1]);  // cz sx
        r[T8] = shifted(MFLO());
        RUN(2);
        MULTU(r[T9], r[T2]);  // q cx
        r[T8] -= shifted(MFLO());
        RUN(3);
        STORE16(r[A1] + 14, r[T8]);  // m[2][1]
        RUN(11);
        RETURN();
    ROUTINE_END
}
