// The intro shell's fixed-point maths (8.24 words, 1.0 = 0x01000000), done without the
// geometry coprocessor: the quarter-wave cosine table built at start-up by a recurrence,
// the cosine lookup (2048 units a turn), rotation matrices about the three axes, the 3x3
// product, scale and matrix-vector products, the 64-bit shift-and-subtract division of the
// perspective step and the colour blend of the fades. Products go through HI and LO as the
// shell forms them: bits 24-55 of the signed 64-bit product, each term truncated alone.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kOne = 0x01000000;
constexpr u32 kCosStep = 0x00FFFFB1;  // cos of one table step, 1.0 - 79
constexpr u32 kTableSteps = 509;      // entries 2 to 510 come from the recurrence

} // namespace

// The cosine table: T[0] = 1.0, T[1] = cos(w), T[k+2] = 2 cos(w) T[k+1] - T[k] (bits 23-54
// of the product), T[511] = 0 written last. a0 walks the table, a1 counts the steps left,
// v1 holds cos(w).
BIOS_ROUTINE(VireZAZI, 1FC0B8CC, 23, 0x800313EC, 0x80031420)
{
    ROUTINE_BEGIN
        RUN(3);
        r[A0] = kCosTable;
        r[T0] = kOne;
        STORE32(r[A0], r[T0]);
        RUN(2);
        r[V1] = kCosStep;
        STORE32(r[A0] + 4, r[V1]);
        RUN(1);
        r[A1] = kTableSteps;
    RESUME(0x800313EC)
        r[T0] = LOAD32(r[A0] + 4);
        r[T1] = LOAD32(r[A0]);
        OP(mult, T0, V1);
        OP(mflo, T2);
        OP(mfhi, T3);
        OP(srl, T2, T2, 23);
        OP(sll, T3, T3, 9);
        OP(addu, T2, T2, T3);
        OP(subu, T2, T2, T1);
        STORE32(r[A0] + 8, r[T2]);
        OP(addiu, A1, A1, -1);
        RUN(2);  // the back-edge and the pointer step in its delay slot
        r[A0] += 4;
        GOTO_IF(r[A1] != 0, 0x800313EC);
    RESUME(0x80031420)
        RUN(1);
        STORE32(kCosTable + 511 * 4, 0);
        RETURN();
    ROUTINE_END
}

// Cosine of a0 (2048 units a turn) from the quarter table by quadrant. v1 = the angle's low
// 11 bits, t0 = its quadrant bits, t3 = the table index, t2 = the table.
BIOS_ROUTINE(VireZAZI, 1FC0C354, 27, 0x80031E68, 0x80031E7C, 0x80031E88, 0x80031E8C, 0x80031EA0,
             0x80031EAC, 0x80031EB4)
{
    ROUTINE_BEGIN
        RUN(5);
        r[V1] = r[A0] & 0x7FF;
        r[T0] = r[A0] & 0x600;
        r[T2] = kCosTable;
        r[T3] = r[V1];
        GOTO_IF(r[T0] != 0, 0x80031E7C);
    RESUME(0x80031E68)  // T[t3]
        RUN(2);
        r[T3] = r[T2] + 4 * r[T3];
        r[V0] = LOAD32(r[T3]);
        RUN(2);
        RETURN();
    RESUME(0x80031E7C)
        RUN(3);
        r[T3] = r[V1] - 1024;
        GOTO_IF(r[T0] != 0x200, 0x80031EA0);
    RESUME(0x80031E88)
        RUN(1);
        r[T3] = 1023 - r[V1];
    RESUME(0x80031E8C)  // -T[t3]
        RUN(2);
        r[T3] = r[T2] + 4 * r[T3];
        r[V0] = LOAD32(r[T3]);
        RUN(2);
        r[V0] = 0 - r[V0];
        RETURN();
    RESUME(0x80031EA0)
        RUN(3);
        GOTO_IF(r[T0] != 0x400, 0x80031EB4);
    RESUME(0x80031EAC)
        RUN(2);
        GOTO(0x80031E8C);
    RESUME(0x80031EB4)
        RUN(3);
        r[T3] = 2047 - r[V1];
        GOTO(0x80031E68);
    ROUTINE_END
}

// Rotation matrix at a0 by the angle a1 about axis a2 (0, 1 or 2): the sine as the cosine a
// quarter turn back, the cosine, then the nine elements; another axis writes nothing. The
// arguments wait in the caller's slots over the two calls, the sine at sp+16.
BIOS_ROUTINE(VireZAZI, 1FC0C3C0, 58, 0x80031EDC, 0x80031EE0, 0x80031EE8, 0x80031EF4, 0x80031F00,
             0x80031F08, 0x80031F10, 0x80031F34, 0x80031F38, 0x80031F48, 0x80031F50, 0x80031F7C,
             label(0x80031F88))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 24, r[A0]);
        STORE32(r[SP] + 28, r[A1]);
        STORE32(r[SP] + 32, r[A2]);
        RUN(2);
        r[V1] = r[A1] & 0x7FF;
        r[T0] = r[A1] & 0x600;
        r[A0] = r[V1] + 0x600;
        GOTO_IF(r[T0] == 0, 0x80031EE8);
    RESUME(0x80031EDC)
        RUN(1);
        r[A0] = r[V1] - 0x200;
    RESUME(0x80031EE0)
        RUN(2);
        GOTO(0x80031EE8);
    RESUME(0x80031EE8)
        RUN(3);
        CALL(kCos, 0x80031EF4);
    RESUME(0x80031EF4)
        STORE32(r[SP] + 16, r[V0]);
        RUN(1);
        r[A0] = LOAD32(r[SP] + 28);
        CALL(kCos, 0x80031F00);
    RESUME(0x80031F00)
        r[V1] = LOAD32(r[SP] + 16);
        r[T0] = LOAD32(r[SP] + 32);
    RESUME(0x80031F08)
        RUN(2);
        GOTO_IF(r[T0] > 2, 0x80031F7C);
    RESUME(0x80031F10)
        // c in v0, s in v1: the elements in a1-a3 and t1-t6, row by row.
        RUN(9);
        const u32 c = r[V0], s = r[V1], ns = 0 - r[V1];
        u32 m[9];
        if (r[T0] == 1) {
            const u32 e[9] = {c, 0, ns, 0, kOne, 0, s, 0, c};
            #pragma GCC unroll 32
            for (int i = 0; i < 9; ++i)
                m[i] = e[i];
        } else if (r[T0] == 2) {
            const u32 e[9] = {c, s, 0, ns, c, 0, 0, 0, kOne};
            #pragma GCC unroll 32
            for (int i = 0; i < 9; ++i)
                m[i] = e[i];
        } else {
            const u32 e[9] = {kOne, 0, 0, 0, c, s, 0, ns, c};
            #pragma GCC unroll 32
            for (int i = 0; i < 9; ++i)
                m[i] = e[i];
        }
        r[A1] = m[0];
        r[A2] = m[1];
        r[A3] = m[2];
        r[T1] = m[3];
        r[T2] = m[4];
        r[T3] = m[5];
        r[T4] = m[6];
        r[T5] = m[7];
        r[T6] = m[8];
    RESUME(0x80031F34)
        r[A0] = LOAD32(r[SP] + 24);
    RESUME(0x80031F38)
        STORE32(r[A0] + 0, r[A1]);
        STORE32(r[A0] + 4, r[A2]);
        STORE32(r[A0] + 8, r[A3]);
        STORE32(r[A0] + 12, r[T1]);
    RESUME(0x80031F48)
        STORE32(r[A0] + 16, r[T2]);
        STORE32(r[A0] + 20, r[T3]);
    RESUME(0x80031F50)
        STORE32(r[A0] + 24, r[T4]);
        STORE32(r[A0] + 28, r[T5]);
        STORE32(r[A0] + 32, r[T6]);
        RUN(8);
    RESUME(0x80031F7C)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    LABEL(0x80031F88)  // the range's words after the return: never run
        RUN(8);
        RETURN();
    ROUTINE_END
}

// Matrix product: result a2 = B (a1) times A (a0), all eighteen elements read first, each
// of the three terms of an element truncated alone. s0-s6 are saved and given back.
#define SHELL_SAVE_S(i) STORE32(r[SP] + 4 + 4 * (i), r[S0 + (i)]);
#define SHELL_LOAD_A(i) a[i] = LOAD32(r[A0] + 4 * (i));
#define SHELL_LOAD_B(i) b[i] = LOAD32(r[A1] + 4 * (i));
#define SHELL_ELEMENT(i, j)                                                                                    \
    {                                                                                                          \
        u32 sum = SHELL_FX(b[3 * (i)], a[j]);                                                                  \
        sum += SHELL_FX(b[3 * (i) + 1], a[3 + (j)]);                                                           \
        RUN(1);                                                                                                \
        sum += SHELL_FX(b[3 * (i) + 2], a[6 + (j)]);                                                           \
        RUN(1);                                                                                                \
        out[3 * (i) + (j)] = sum;                                                                              \
    }
#define SHELL_STORE_OUT(i) STORE32(r[A2] + 4 * (i), out[i]);
#define SHELL_RESTORE_S(i) r[S0 + (i)] = LOAD32(r[SP] + 4 + 4 * (i));
BIOS_ROUTINE(VireZAZI, 1FC0C4A8, 224)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        REPEAT(7, SHELL_SAVE_S)
        u32 a[9], b[9];
        REPEAT(9, SHELL_LOAD_A)
        REPEAT(9, SHELL_LOAD_B)
        u32 out[9];
        REPEAT2(3, 3, SHELL_ELEMENT)
        REPEAT(9, SHELL_STORE_OUT)
        REPEAT(7, SHELL_RESTORE_S)
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
#undef SHELL_SAVE_S
#undef SHELL_LOAD_A
#undef SHELL_LOAD_B
#undef SHELL_ELEMENT
#undef SHELL_STORE_OUT
#undef SHELL_RESTORE_S

// Matrix scale in place: every element e of a0 becomes fx(e, a1), in memory order.
#define SHELL_SCALE(i)                                                                                         \
    {                                                                                                          \
        const u32 e = LOAD32(r[A0] + 4 * (i));                                                                 \
        const u32 scaled = SHELL_FX(e, r[A1]);                                                                 \
        STORE32(r[A0] + 4 * (i), scaled);                                                                      \
    }
BIOS_ROUTINE(VireZAZI, 1FC0C828, 82)
{
    ROUTINE_BEGIN
        REPEAT(9, SHELL_SCALE)
        RUN(10);
        RETURN();
    ROUTINE_END
}
#undef SHELL_SCALE

// Matrix times vector: a2 = M (a0) times v (a1), v and M read first; the components are
// written y, z, x.
#define SHELL_LOAD_V(i) v[i] = LOAD32(r[A1] + 4 * (i));
#define SHELL_LOAD_M(i) m[i] = LOAD32(r[A0] + 4 * (i));
#define SHELL_ROW(i)                                                                                           \
    {                                                                                                          \
        u32 sum = SHELL_FX(m[3 * (i)], v[0]);                                                                  \
        sum += SHELL_FX(m[3 * (i) + 1], v[1]);                                                                 \
        RUN(1);                                                                                                \
        sum += SHELL_FX(m[3 * (i) + 2], v[2]);                                                                 \
        RUN(1);                                                                                                \
        out[i] = sum;                                                                                          \
    }
BIOS_ROUTINE(VireZAZI, 1FC0C970, 80)
{
    ROUTINE_BEGIN
        u32 v[3], m[9], out[3];
        REPEAT(3, SHELL_LOAD_V)
        REPEAT(9, SHELL_LOAD_M)
        REPEAT(3, SHELL_ROW)
        STORE32(r[A2] + 4, out[1]);
        STORE32(r[A2] + 8, out[2]);
        STORE32(r[A2] + 0, out[0]);
        RUN(5);
        RETURN();
    ROUTINE_END
}

// The third component of M (a0) times v (a1), in v0; nothing written.
#define SHELL_LOAD_M3(i) m[i] = LOAD32(r[A0] + 24 + 4 * (i));
BIOS_ROUTINE(VireZAZI, 1FC0CAB0, 28)
{
    ROUTINE_BEGIN
        u32 v[3], m[3];
        REPEAT(3, SHELL_LOAD_V)
        REPEAT(3, SHELL_LOAD_M3)
        u32 sum = SHELL_FX(m[0], v[0]);
        sum += SHELL_FX(m[1], v[1]);
        RUN(1);
        sum += SHELL_FX(m[2], v[2]);
        RUN(1);
        r[V0] = sum;
        RUN(2);
        RETURN();
    ROUTINE_END
}
#undef SHELL_LOAD_V
#undef SHELL_LOAD_M
#undef SHELL_ROW
#undef SHELL_LOAD_M3

// Fixed-point division a0 / a1 with 24 fraction bits: |n| x 2^24 over |d| by shifting the
// divisor up under the remainder and subtracting back down, the sign applied last. The
// quotient bits above bit 31 are dropped first by taking the remainder's high word modulo d;
// a zero divisor is the guest's division-by-zero trap. Registers: a0 = |n|, a1 = |d|,
// v1 = sign, (t0, t1) = remainder R, (t2, t3) = divisor D, (t4, t5) = bit B, v0 = quotient,
// t6 = a test result carried between blocks.
BIOS_ROUTINE(VireZAZI, 1FC0CB20, 72, 0x80032628, 0x80032630, 0x80032638, 0x80032640, 0x80032654,
             0x8003265C, 0x80032660, 0x80032678, 0x80032684, 0x80032688, 0x800326A4, 0x800326AC,
             0x800326B4, 0x800326BC, 0x800326C4, 0x800326CC, 0x800326D4, 0x800326D8, 0x800326E0,
             0x800326E8, 0x800326F0, 0x80032708, 0x8003270C, 0x80032730)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] = 1;
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0x80032630);
    RESUME(0x80032628)
        RUN(2);
        r[A0] = 0 - r[A0];
        r[V1] = 0xFFFFFFFF;
    RESUME(0x80032630)
        RUN(2);
        r[T0] = sra(r[A0], 8);
        GOTO_IF(static_cast<i32>(r[A1]) >= 0, 0x80032640);
    RESUME(0x80032638)
        RUN(2);
        r[A1] = 0 - r[A1];
        r[V1] = 0 - r[V1];
    RESUME(0x80032640)
        RUN(5);
        r[T1] = r[A0] << 24;
        r[T2] = 0;
        r[T3] = r[A1];
        r[V0] = 0;
        GOTO_IF(r[T0] < r[A1], 0x80032678);
    RESUME(0x80032654)
        OP(divu, T0, A1);
        RUN(1);
        GOTO_IF(r[A1] != 0, 0x80032660);
    RESUME(0x8003265C)
        OP(brk, 7);
    RESUME(0x80032660)
        OP(mflo, T6);
        OP(mult, T6, A1);
        OP(mflo, T6);
        OP(subu, T0, T0, T6);
        RUN(2);
    RESUME(0x80032678)
        RUN(3);
        r[T4] = 0;
        r[T5] = 1;
    RESUME(0x80032684)  // normalise: the divisor up while it stays below the remainder
        RUN(1);
        r[T6] = r[T2] >> 31;
    RESUME(0x80032688)
        RUN(7);
        const u64 d = (static_cast<u64>(r[T2]) << 32) | r[T3];
        const u64 rem = (static_cast<u64>(r[T0]) << 32) | r[T1];
        GOTO_IF(r[T6] != 0 || d == 0 || !(d < rem), 0x800326CC);
    RESUME(0x800326A4)
        RUN(2);
        r[T7] = r[T3] >> 31;
        r[T2] <<= 1;
    RESUME(0x800326AC)
        RUN(2);
        r[T2] |= r[T7];
        r[T3] <<= 1;
    RESUME(0x800326B4)
        RUN(2);
        r[T7] = r[T5] >> 31;
        r[T4] <<= 1;
    RESUME(0x800326BC)
        RUN(2);
        r[T4] |= r[T7];
        r[T5] <<= 1;
    RESUME(0x800326C4)
        RUN(2);
        GOTO(0x80032684);
    RESUME(0x800326CC)
        RUN(2);
    RESUME(0x800326D4)  // reduce: subtract where the divisor fits, shift both down
    {
        RUN(1);
        const u64 d = (static_cast<u64>(r[T2]) << 32) | r[T3];
        const u64 rem = (static_cast<u64>(r[T0]) << 32) | r[T1];
        r[T6] = rem >= d ? 1 : 0;
    }
    RESUME(0x800326D8)
        RUN(2);
    RESUME(0x800326E0)
        RUN(2);
    RESUME(0x800326E8)
        RUN(2);
        GOTO_IF(r[T6] == 0, 0x80032708);
    RESUME(0x800326F0)
        RUN(6);
        const u32 borrow = r[T1] < r[T3] ? 1 : 0;
        r[T1] -= r[T3];
        r[T0] = r[T0] - r[T2] - borrow;
        r[V0] += r[T5];
    RESUME(0x80032708)
        RUN(1);
        r[T3] = (r[T3] >> 1) | (r[T2] << 31);
    RESUME(0x8003270C)
        RUN(9);
        r[T2] >>= 1;
        r[T5] = (r[T5] >> 1) | (r[T4] << 31);
        r[T4] >>= 1;
        GOTO_IF((r[T4] | r[T5]) != 0, 0x800326D4);
    RESUME(0x80032730)
        r[V0] = SHELL_MUL_LO(r[V1], r[V0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Colour blend: dst (a0) = (start x (256 - t) + end x t) >> 8 per component, start in
// a1-a3, end bytes at sp+16, sp+20, sp+24, t at sp+28; v0 = a0.
#define SHELL_LOAD_END(i) end[i] = LOAD8U(r[SP] + 16 + 4 * (i));
#define SHELL_BLEND(i)                                                                                         \
    {                                                                                                          \
        u32 v = SHELL_MUL_LO(start[i], u);                                                                     \
        v += SHELL_MUL_LO(end[i], t);                                                                          \
        RUN(2);                                                                                                \
        STORE8(r[A0] + (i), (v >> 8) & 0xFF);                                                                  \
    }
BIOS_ROUTINE(VireZAZI, 1FC0C2C8, 35)
{
    ROUTINE_BEGIN
        const u32 t = LOAD32(r[SP] + 28);
        RUN(1);
        const u32 u = 256 - t;
        u32 end[3];
        REPEAT(3, SHELL_LOAD_END)
        const u32 start[3] = {r[A1], r[A2], r[A3]};
        REPEAT(3, SHELL_BLEND)
        RUN(1);
        r[V0] = r[A0];
        RUN(8);
        RETURN();
    ROUTINE_END
}
#undef SHELL_LOAD_END
#undef SHELL_BLEND
