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
        k.run(3);
        r[A0] = kCosTable;
        r[T0] = kOne;
        k.store32(r[A0], r[T0]);
        k.run(2);
        r[V1] = kCosStep;
        k.store32(r[A0] + 4, r[V1]);
        k.run(1);
        r[A1] = kTableSteps;
    RESUME(0x800313EC)
    {
        r[T0] = k.load32(r[A0] + 4);
        r[T1] = k.load32(r[A0]);
        k.mult(T0, V1);
        k.mflo(T2);
        k.mfhi(T3);
        k.srl(T2, T2, 23);
        k.sll(T3, T3, 9);
        k.addu(T2, T2, T3);
        k.subu(T2, T2, T1);
        k.store32(r[A0] + 8, r[T2]);
        k.addiu(A1, A1, -1);
        k.run(2);  // the back-edge and the pointer step in its delay slot
        r[A0] += 4;
        if (r[A1] != 0)
            GOTO(0x800313EC);
    }
    RESUME(0x80031420)
        k.run(1);
        k.store32(kCosTable + 511 * 4, 0);
        RETURN();
    ROUTINE_END
}

// Cosine of a0 (2048 units a turn) from the quarter table by quadrant. v1 = the angle's low
// 11 bits, t0 = its quadrant bits, t3 = the table index, t2 = the table.
BIOS_ROUTINE(VireZAZI, 1FC0C354, 27, 0x80031E68, 0x80031E7C, 0x80031E88, 0x80031E8C, 0x80031EA0,
             0x80031EAC, 0x80031EB4)
{
    ROUTINE_BEGIN
        k.run(5);
        r[V1] = r[A0] & 0x7FF;
        r[T0] = r[A0] & 0x600;
        r[T2] = kCosTable;
        r[T3] = r[V1];
        if (r[T0] != 0)
            GOTO(0x80031E7C);
    RESUME(0x80031E68)  // T[t3]
        k.run(2);
        r[T3] = r[T2] + 4 * r[T3];
        r[V0] = k.load32(r[T3]);
        k.run(2);
        RETURN();
    RESUME(0x80031E7C)
        k.run(3);
        r[T3] = r[V1] - 1024;
        if (r[T0] != 0x200)
            GOTO(0x80031EA0);
    RESUME(0x80031E88)
        k.run(1);
        r[T3] = 1023 - r[V1];
    RESUME(0x80031E8C)  // -T[t3]
        k.run(2);
        r[T3] = r[T2] + 4 * r[T3];
        r[V0] = k.load32(r[T3]);
        k.run(2);
        r[V0] = 0 - r[V0];
        RETURN();
    RESUME(0x80031EA0)
        k.run(3);
        if (r[T0] != 0x400)
            GOTO(0x80031EB4);
    RESUME(0x80031EAC)
        k.run(2);
        GOTO(0x80031E8C);
    RESUME(0x80031EB4)
        k.run(3);
        r[T3] = 2047 - r[V1];
        GOTO(0x80031E68);
    ROUTINE_END
}

// Rotation matrix at a0 by the angle a1 about axis a2 (0, 1 or 2): the sine as the cosine a
// quarter turn back, the cosine, then the nine elements; another axis writes nothing. The
// arguments wait in the caller's slots over the two calls, the sine at sp+16.
BIOS_ROUTINE(VireZAZI, 1FC0C3C0, 58, 0x80031EDC, 0x80031EE0, 0x80031EE8, 0x80031EF4, 0x80031F00,
             0x80031F08, 0x80031F10, 0x80031F34, 0x80031F38, 0x80031F48, 0x80031F50, 0x80031F7C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[SP] + 24, r[A0]);
        k.store32(r[SP] + 28, r[A1]);
        k.store32(r[SP] + 32, r[A2]);
        k.run(2);
        r[V1] = r[A1] & 0x7FF;
        r[T0] = r[A1] & 0x600;
        r[A0] = r[V1] + 0x600;
        if (r[T0] == 0)
            GOTO(0x80031EE8);
    RESUME(0x80031EDC)
        k.run(1);
        r[A0] = r[V1] - 0x200;
    RESUME(0x80031EE0)
        k.run(2);
        GOTO(0x80031EE8);
    RESUME(0x80031EE8)
        k.run(3);
        CALL(kCos, 0x80031EF4);
    RESUME(0x80031EF4)
        k.store32(r[SP] + 16, r[V0]);
        k.run(1);
        r[A0] = k.load32(r[SP] + 28);
        CALL(kCos, 0x80031F00);
    RESUME(0x80031F00)
        r[V1] = k.load32(r[SP] + 16);
        r[T0] = k.load32(r[SP] + 32);
    RESUME(0x80031F08)
        k.run(2);
        if (r[T0] > 2)
            GOTO(0x80031F7C);
    RESUME(0x80031F10)
    {
        // c in v0, s in v1: the elements in a1-a3 and t1-t6, row by row.
        k.run(9);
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
    }
    RESUME(0x80031F34)
        r[A0] = k.load32(r[SP] + 24);
    RESUME(0x80031F38)
        k.store32(r[A0] + 0, r[A1]);
        k.store32(r[A0] + 4, r[A2]);
        k.store32(r[A0] + 8, r[A3]);
        k.store32(r[A0] + 12, r[T1]);
    RESUME(0x80031F48)
        k.store32(r[A0] + 16, r[T2]);
        k.store32(r[A0] + 20, r[T3]);
    RESUME(0x80031F50)
        k.store32(r[A0] + 24, r[T4]);
        k.store32(r[A0] + 28, r[T5]);
        k.store32(r[A0] + 32, r[T6]);
        SHELL_FILL();
    RESUME(0x80031F7C)
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Matrix product: result a2 = B (a1) times A (a0), all eighteen elements read first, each
// of the three terms of an element truncated alone. s0-s6 are saved and given back.
BIOS_ROUTINE(VireZAZI, 1FC0C4A8, 224)
{
    ROUTINE_BEGIN
    {
        k.run(1);
        r[SP] -= 32;
        #pragma GCC unroll 32
        for (u32 i = 0; i < 7; ++i)
            k.store32(r[SP] + 4 + 4 * i, r[S0 + i]);
        u32 a[9], b[9];
        #pragma GCC unroll 32
        for (u32 i = 0; i < 9; ++i)
            a[i] = k.load32(r[A0] + 4 * i);
        #pragma GCC unroll 32
        for (u32 i = 0; i < 9; ++i)
            b[i] = k.load32(r[A1] + 4 * i);
        u32 out[9];
        #pragma GCC unroll 32
        for (u32 i = 0; i < 3; ++i)
            #pragma GCC unroll 32
            for (u32 j = 0; j < 3; ++j) {
                u32 sum = fx(k, b[3 * i], a[j]);
                sum += fx(k, b[3 * i + 1], a[3 + j]);
                k.run(1);
                sum += fx(k, b[3 * i + 2], a[6 + j]);
                k.run(1);
                out[3 * i + j] = sum;
            }
        #pragma GCC unroll 32
        for (u32 i = 0; i < 9; ++i)
            k.store32(r[A2] + 4 * i, out[i]);
        #pragma GCC unroll 32
        for (u32 i = 0; i < 7; ++i)
            r[S0 + i] = k.load32(r[SP] + 4 + 4 * i);
        k.run(2);
        r[SP] += 32;
        RETURN();
    }
    ROUTINE_END
}

// Matrix scale in place: every element e of a0 becomes fx(e, a1), in memory order.
BIOS_ROUTINE(VireZAZI, 1FC0C828, 82)
{
    ROUTINE_BEGIN
        #pragma GCC unroll 32
        for (u32 i = 0; i < 9; ++i) {
            const u32 e = k.load32(r[A0] + 4 * i);
            k.store32(r[A0] + 4 * i, fx(k, e, r[A1]));
        }
        SHELL_FILL();
        RETURN();
    ROUTINE_END
}

// Matrix times vector: a2 = M (a0) times v (a1), v and M read first; the components are
// written y, z, x.
BIOS_ROUTINE(VireZAZI, 1FC0C970, 80)
{
    ROUTINE_BEGIN
    {
        u32 v[3], m[9], out[3];
        #pragma GCC unroll 32
        for (u32 i = 0; i < 3; ++i)
            v[i] = k.load32(r[A1] + 4 * i);
        #pragma GCC unroll 32
        for (u32 i = 0; i < 9; ++i)
            m[i] = k.load32(r[A0] + 4 * i);
        #pragma GCC unroll 32
        for (u32 i = 0; i < 3; ++i) {
            u32 sum = fx(k, m[3 * i], v[0]);
            sum += fx(k, m[3 * i + 1], v[1]);
            k.run(1);
            sum += fx(k, m[3 * i + 2], v[2]);
            k.run(1);
            out[i] = sum;
        }
        k.store32(r[A2] + 4, out[1]);
        k.store32(r[A2] + 8, out[2]);
        k.store32(r[A2] + 0, out[0]);
        SHELL_FILL();
        RETURN();
    }
    ROUTINE_END
}

// The third component of M (a0) times v (a1), in v0; nothing written.
BIOS_ROUTINE(VireZAZI, 1FC0CAB0, 28)
{
    ROUTINE_BEGIN
    {
        u32 v[3], m[3];
        #pragma GCC unroll 32
        for (u32 i = 0; i < 3; ++i)
            v[i] = k.load32(r[A1] + 4 * i);
        #pragma GCC unroll 32
        for (u32 i = 0; i < 3; ++i)
            m[i] = k.load32(r[A0] + 24 + 4 * i);
        u32 sum = fx(k, m[0], v[0]);
        sum += fx(k, m[1], v[1]);
        k.run(1);
        sum += fx(k, m[2], v[2]);
        k.run(1);
        r[V0] = sum;
        k.run(2);
        RETURN();
    }
    ROUTINE_END
}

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
        k.run(2);
        r[V1] = 1;
        if (static_cast<i32>(r[A0]) >= 0)
            GOTO(0x80032630);
    RESUME(0x80032628)
        k.run(2);
        r[A0] = 0 - r[A0];
        r[V1] = 0xFFFFFFFF;
    RESUME(0x80032630)
        k.run(2);
        r[T0] = sra(r[A0], 8);
        if (static_cast<i32>(r[A1]) >= 0)
            GOTO(0x80032640);
    RESUME(0x80032638)
        k.run(2);
        r[A1] = 0 - r[A1];
        r[V1] = 0 - r[V1];
    RESUME(0x80032640)
        k.run(5);
        r[T1] = r[A0] << 24;
        r[T2] = 0;
        r[T3] = r[A1];
        r[V0] = 0;
        if (r[T0] < r[A1])
            GOTO(0x80032678);
    RESUME(0x80032654)
        k.divu(T0, A1);
        k.run(1);
        if (r[A1] != 0)
            GOTO(0x80032660);
    RESUME(0x8003265C)
        k.brk(7);
    RESUME(0x80032660)
        k.mflo(T6);
        k.mult(T6, A1);
        k.mflo(T6);
        k.subu(T0, T0, T6);
        SHELL_FILL();
    RESUME(0x80032678)
        k.run(3);
        r[T4] = 0;
        r[T5] = 1;
    RESUME(0x80032684)  // normalise: the divisor up while it stays below the remainder
        k.run(1);
        r[T6] = r[T2] >> 31;
    RESUME(0x80032688)
    {
        k.run(7);
        const u64 d = (static_cast<u64>(r[T2]) << 32) | r[T3];
        const u64 rem = (static_cast<u64>(r[T0]) << 32) | r[T1];
        if (r[T6] != 0 || d == 0 || !(d < rem))
            GOTO(0x800326CC);
    }
    RESUME(0x800326A4)
        k.run(2);
        r[T7] = r[T3] >> 31;
        r[T2] <<= 1;
    RESUME(0x800326AC)
        k.run(2);
        r[T2] |= r[T7];
        r[T3] <<= 1;
    RESUME(0x800326B4)
        k.run(2);
        r[T7] = r[T5] >> 31;
        r[T4] <<= 1;
    RESUME(0x800326BC)
        k.run(2);
        r[T4] |= r[T7];
        r[T5] <<= 1;
    RESUME(0x800326C4)
        k.run(2);
        GOTO(0x80032684);
    RESUME(0x800326CC)
        k.run(2);
    RESUME(0x800326D4)  // reduce: subtract where the divisor fits, shift both down
    {
        k.run(1);
        const u64 d = (static_cast<u64>(r[T2]) << 32) | r[T3];
        const u64 rem = (static_cast<u64>(r[T0]) << 32) | r[T1];
        r[T6] = rem >= d ? 1 : 0;
    }
    RESUME(0x800326D8)
        k.run(2);
    RESUME(0x800326E0)
        k.run(2);
    RESUME(0x800326E8)
        k.run(2);
        if (r[T6] == 0)
            GOTO(0x80032708);
    RESUME(0x800326F0)
    {
        k.run(6);
        const u32 borrow = r[T1] < r[T3] ? 1 : 0;
        r[T1] -= r[T3];
        r[T0] = r[T0] - r[T2] - borrow;
        r[V0] += r[T5];
    }
    RESUME(0x80032708)
        k.run(1);
        r[T3] = (r[T3] >> 1) | (r[T2] << 31);
    RESUME(0x8003270C)
        k.run(9);
        r[T2] >>= 1;
        r[T5] = (r[T5] >> 1) | (r[T4] << 31);
        r[T4] >>= 1;
        if ((r[T4] | r[T5]) != 0)
            GOTO(0x800326D4);
    RESUME(0x80032730)
        r[V0] = mul_lo(k, r[V1], r[V0]);
        k.run(2);
        RETURN();
    ROUTINE_END
}

// Colour blend: dst (a0) = (start x (256 - t) + end x t) >> 8 per component, start in
// a1-a3, end bytes at sp+16, sp+20, sp+24, t at sp+28; v0 = a0.
BIOS_ROUTINE(VireZAZI, 1FC0C2C8, 35)
{
    ROUTINE_BEGIN
    {
        const u32 t = k.load32(r[SP] + 28);
        k.run(1);
        const u32 u = 256 - t;
        u32 end[3];
        #pragma GCC unroll 32
        for (u32 i = 0; i < 3; ++i)
            end[i] = k.load8u(r[SP] + 16 + 4 * i);
        const u32 start[3] = {r[A1], r[A2], r[A3]};
        #pragma GCC unroll 32
        for (u32 i = 0; i < 3; ++i) {
            u32 v = mul_lo(k, start[i], u);
            v += mul_lo(k, end[i], t);
            k.run(2);
            k.store8(r[A0] + i, (v >> 8) & 0xFF);
        }
        k.run(1);
        r[V0] = r[A0];
        SHELL_FILL();
        RETURN();
    }
    ROUTINE_END
}
