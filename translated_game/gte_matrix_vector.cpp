// The GTE library's matrix and vector routines on MVMVA (rotation matrix RT, no
// translation, lm = 0): matrices loaded into RT, products of 4.12 matrices computed column
// by column through V0, vectors transformed (saturated, full 32-bit, and a long vector at
// full precision in two passes), and the GTE's matrix registers copied back. RT carries
// over from one routine to the next: a routine that loads a matrix leaves it loaded. The
// loads of a product's next column come before the results of the running command are
// moved out, so the GTE works while the CPU loads.
#include "runtime/kit/translated_kit.h"
#include "translated_game/gte_addresses.h"

using namespace kit;

namespace {

// MVMVA RT with V0 (sf = 1), with IR1-IR3 unshifted (sf = 0) and shifted (sf = 1).
constexpr u32 kRtV0 = 0x486012;
constexpr u32 kRtIr = 0x41E012;
constexpr u32 kRtIrShifted = 0x49E012;
enum : u32 { kVxy0 = 0, kVz0 = 1, kIr1 = 9, kIr2 = 10, kIr3 = 11, kMac1 = 25, kMac2 = 26, kMac3 = 27 };

constexpr u32 lo16(u32 v)
{
    return v & 0xFFFF;
}

} // namespace

// RT from the five rotation words of the matrix at m (all five read first): 10 instructions.
#define LOAD_RT(m)                                                                                         \
    r[T0] = LOAD32((m) + 0);                                                                               \
    r[T1] = LOAD32((m) + 4);                                                                               \
    r[T2] = LOAD32((m) + 8);                                                                               \
    r[T3] = LOAD32((m) + 12);                                                                              \
    r[T4] = LOAD32((m) + 16);                                                                              \
    SET_GTE_CTRL(0, r[T0]);                                                                                \
    SET_GTE_CTRL(1, r[T1]);                                                                                \
    SET_GTE_CTRL(2, r[T2]);                                                                                \
    SET_GTE_CTRL(3, r[T3]);                                                                                \
    SET_GTE_CTRL(4, r[T4])

// Column j of the matrix at b into V0 (VXY0 in t5, VZ0 in t6): three loads and two
// instructions. Column 0 of the in-place product reads its low half from the word at b.
#define COLUMN_0(b)                                                                                        \
    r[T5] = LOAD16U((b) + 0);                                                                              \
    r[T6] = LOAD32((b) + 4);                                                                               \
    r[T7] = LOAD32((b) + 12);                                                                              \
    RUN(2);                                                                                                \
    r[T5] |= r[T6] & 0xFFFF0000;                                                                           \
    r[T6] = r[T7]
#define COLUMN_0_FROM_WORD(b)                                                                              \
    r[T5] = LOAD32((b) + 0);                                                                               \
    r[T6] = LOAD32((b) + 4);                                                                               \
    r[T7] = LOAD32((b) + 12);                                                                              \
    RUN(2);                                                                                                \
    r[T5] = lo16(r[T5]) | (r[T6] & 0xFFFF0000);                                                            \
    r[T6] = r[T7]
#define COLUMN_1(b)                                                                                        \
    r[T5] = LOAD16U((b) + 2);                                                                              \
    r[T6] = LOAD32((b) + 8);                                                                               \
    r[T7] = LOAD16S((b) + 14);                                                                             \
    RUN(2);                                                                                                \
    r[T5] |= r[T6] << 16;                                                                                  \
    r[T6] = r[T7]
#define COLUMN_2(b)                                                                                        \
    r[T5] = LOAD16U((b) + 4);                                                                              \
    r[T6] = LOAD32((b) + 8);                                                                               \
    r[T7] = LOAD32((b) + 16);                                                                              \
    RUN(2);                                                                                                \
    r[T5] |= r[T6] & 0xFFFF0000;                                                                           \
    r[T6] = r[T7]
// The column in t5/t6 to V0 and its MVMVA: three instructions.
#define MULTIPLY_COLUMN()                                                                                  \
    SET_GTE_DATA(kVxy0, r[T5]);                                                                            \
    SET_GTE_DATA(kVz0, r[T6]);                                                                             \
    COP2(kRtV0)
// IR1-IR3 of the finished command: column j of the product into c[0..2].
#define READ_COLUMN(c)                                                                                     \
    c[0] = GTE_DATA(kIr1);                                                                                 \
    c[1] = GTE_DATA(kIr2);                                                                                 \
    c[2] = GTE_DATA(kIr3)

// A x B (or RT x B) column by column: the columns' loads overlap the running commands, the
// product left in t0-t3 as the packed words w0-w3 (w4 is IR3 of the last command). 36
// instructions.
#define PRODUCT_COLUMNS(b, COLUMN_0_OF)                                                                    \
    u32 c0[3], c1[3], c2[3];                                                                               \
    COLUMN_0_OF(b);                                                                                        \
    MULTIPLY_COLUMN();                                                                                     \
    COLUMN_1(b);                                                                                           \
    READ_COLUMN(c0);                                                                                       \
    MULTIPLY_COLUMN();                                                                                     \
    COLUMN_2(b);                                                                                           \
    READ_COLUMN(c1);                                                                                       \
    MULTIPLY_COLUMN();                                                                                     \
    RUN(6);                                                                                                \
    r[T0] = lo16(c0[0]) | (c1[0] << 16);                                                                   \
    r[T1] = lo16(c0[1]) << 16;                                                                             \
    r[T2] = lo16(c1[1]);                                                                                   \
    r[T3] = lo16(c0[2]) | (c1[2] << 16);                                                                   \
    READ_COLUMN(c2);                                                                                       \
    RUN(6);                                                                                                \
    r[T1] |= lo16(c2[0]);                                                                                  \
    r[T2] |= c2[1] << 16;                                                                                  \
    r[T4] = c2[2]

// The packed product to out: w0, w3, w1, w2, then w4 as the whole IR3 word. 5 instructions.
#define STORE_PRODUCT(base)                                                                                \
    STORE32(r[base] + 0, r[T0]);                                                                           \
    STORE32(r[base] + 12, r[T3]);                                                                          \
    STORE32(r[base] + 4, r[T1]);                                                                           \
    STORE32(r[base] + 8, r[T2]);                                                                           \
    OP(swc2, kIr3, base, 16)

// out = A x B with the translation A x B.t + A.t (a0 A, a1 B, a2 out); v0 = a2.
GAME_ROUTINE(kGteCompose, 88)
{
    ROUTINE_BEGIN
        LOAD_RT(r[A0]);
        PRODUCT_COLUMNS(r[A1], COLUMN_0);
        STORE32(r[A2] + 0, r[T0]);
        STORE32(r[A2] + 12, r[T3]);
        OP(swc2, kIr3, A2, 16);
        // B's translation, its words' low halves as signed 16-bit values.
        r[T5] = LOAD16U(r[A1] + 20);
        r[T6] = LOAD32(r[A1] + 24);
        r[T7] = LOAD32(r[A1] + 28);
        RUN(2);
        r[T5] |= r[T6] << 16;
        r[T6] = r[T7];
        MULTIPLY_COLUMN();
        STORE32(r[A2] + 4, r[T1]);
        STORE32(r[A2] + 8, r[T2]);
        r[T0] = LOAD32(r[A0] + 20);
        r[T1] = LOAD32(r[A0] + 24);
        r[T2] = LOAD32(r[A0] + 28);
        r[T3] = GTE_DATA(kMac1);
        r[T4] = GTE_DATA(kMac2);
        r[T5] = GTE_DATA(kMac3);
        RUN(9);
        r[T0] += r[T3];
        r[T1] += r[T4];
        r[T2] += r[T5];
        STORE32(r[A2] + 20, r[T0]);
        STORE32(r[A2] + 24, r[T1]);
        STORE32(r[A2] + 28, r[T2]);
        RUN(2);
        r[V0] = r[A2];
        RETURN();
    ROUTINE_END
}

// out.rotation = A x B, out.t untouched (a0 A, a1 B, a2 out); v0 = a2.
GAME_ROUTINE(kGteMulRotation, 67)
{
    ROUTINE_BEGIN
        LOAD_RT(r[A0]);
        PRODUCT_COLUMNS(r[A1], COLUMN_0);
        STORE_PRODUCT(A2);
        RUN(7);
        r[V0] = r[A2];
        RETURN();
    ROUTINE_END
}

// out.rotation = RT x B with the RT loaded (a0 B, a1 out); v0 = a1.
GAME_ROUTINE(kGteMulCurrent, 57)
{
    ROUTINE_BEGIN
        PRODUCT_COLUMNS(r[A0], COLUMN_0);
        STORE_PRODUCT(A1);
        RUN(7);
        r[V0] = r[A1];
        RETURN();
    ROUTINE_END
}

// B.rotation = RT x B in place (a0 B); v0 = a0.
GAME_ROUTINE(kGteMulCurrentInPlace, 58)
{
    ROUTINE_BEGIN
        PRODUCT_COLUMNS(r[A0], COLUMN_0_FROM_WORD);
        STORE_PRODUCT(A0);
        RUN(8);
        r[V0] = r[A0];
        RETURN();
    ROUTINE_END
}

// RT = A x B, nothing stored (a0 A, a1 B); v0 = a0.
GAME_ROUTINE(kGteLoadProduct, 68)
{
    ROUTINE_BEGIN
        LOAD_RT(r[A0]);
        PRODUCT_COLUMNS(r[A1], COLUMN_0);
        SET_GTE_CTRL(0, r[T0]);
        SET_GTE_CTRL(1, r[T1]);
        SET_GTE_CTRL(2, r[T2]);
        SET_GTE_CTRL(3, r[T3]);
        SET_GTE_CTRL(4, r[T4]);
        RUN(8);
        r[V0] = r[A0];
        RETURN();
    ROUTINE_END
}

// A long-vector component v split into its part above 15 bits (in high) and the 15 bits
// below, both with v's sign: the test (the high part of a non-negative v in its delay slot),
// then the negative split, the word no path reaches, and the non-negative low part.
#define SPLIT_TEST(v, high, non_negative)                                                                  \
    RUN(2);                                                                                                \
    r[high] = sra32(r[v], 15);                                                                             \
    GOTO_IF(static_cast<i32>(r[v]) >= 0, non_negative)
#define SPLIT_REST(v, high, negative, unreached, non_negative, next)                                       \
    RESUME(negative)                                                                                       \
        RUN(6);                                                                                            \
        r[v] = 0u - r[v];                                                                                  \
        r[high] = 0u - sra32(r[v], 15);                                                                    \
        r[v] = 0u - (r[v] & 0x7FFF);                                                                       \
        GOTO(next);                                                                                        \
    RESUME(unreached)                                                                                      \
        RUN(1);                                                                                            \
        r[high] = sra32(r[v], 15);                                                                         \
    RESUME(non_negative)                                                                                   \
        RUN(1);                                                                                            \
        r[v] &= 0x7FFF;
// A high product times 8: a negative one negated, shifted and negated again.
#define TIMES_8(v, negative, non_negative, next)                                                           \
    RESUME(negative)                                                                                       \
        RUN(4);                                                                                            \
        r[v] = 0u - ((0u - r[v]) << 3);                                                                    \
        GOTO(next);                                                                                        \
    RESUME(non_negative)                                                                                   \
        RUN(1);                                                                                            \
        r[v] <<= 3;

// out = (M x in) >> 12 at full precision for a long vector (a0 M, a1 in, a2 out): each
// component split into a part above 15 bits and the 15 bits below, both with its sign; the
// high parts through MVMVA unshifted, the low parts shifted, the high products times 8
// added. v0 = a2. The words at 0x800D6F88, 0x800D6FB0 and 0x800D6FD8 are reached by no path;
// entered there the routine splits that component's high part again and goes on.
GAME_ROUTINE(kGteRotateLong, 88, 0x800D6F70, 0x800D6F88, 0x800D6F8C, 0x800D6F90, 0x800D6F98, 0x800D6FB0, 0x800D6FB4,
             0x800D6FB8, 0x800D6FC0, 0x800D6FD8, 0x800D6FDC, 0x800D6FE0, 0x800D701C, 0x800D702C, 0x800D7030,
             0x800D7038, 0x800D7048, 0x800D704C, 0x800D7054, 0x800D7064, 0x800D7068)
{
    ROUTINE_BEGIN
        LOAD_RT(r[A0]);
        r[T0] = LOAD32(r[A1] + 0);
        r[T1] = LOAD32(r[A1] + 4);
        r[T2] = LOAD32(r[A1] + 8);
        SPLIT_TEST(T0, T3, 0x800D6F8C);
    SPLIT_REST(T0, T3, 0x800D6F70, 0x800D6F88, 0x800D6F8C, 0x800D6F90)
    RESUME(0x800D6F90)
        SPLIT_TEST(T1, T4, 0x800D6FB4);
    SPLIT_REST(T1, T4, 0x800D6F98, 0x800D6FB0, 0x800D6FB4, 0x800D6FB8)
    RESUME(0x800D6FB8)
        SPLIT_TEST(T2, T5, 0x800D6FDC);
    SPLIT_REST(T2, T5, 0x800D6FC0, 0x800D6FD8, 0x800D6FDC, 0x800D6FE0)
    RESUME(0x800D6FE0)
        SET_GTE_DATA(kIr1, r[T3]);
        SET_GTE_DATA(kIr2, r[T4]);
        SET_GTE_DATA(kIr3, r[T5]);
        COP2(kRtIr);
        r[T3] = GTE_DATA(kMac1);
        r[T4] = GTE_DATA(kMac2);
        r[T5] = GTE_DATA(kMac3);
        SET_GTE_DATA(kIr1, r[T0]);
        SET_GTE_DATA(kIr2, r[T1]);
        SET_GTE_DATA(kIr3, r[T2]);
        COP2(kRtIrShifted);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[T3]) >= 0, 0x800D702C);
    TIMES_8(T3, 0x800D701C, 0x800D702C, 0x800D7030)
    RESUME(0x800D7030)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T4]) >= 0, 0x800D7048);
    TIMES_8(T4, 0x800D7038, 0x800D7048, 0x800D704C)
    RESUME(0x800D704C)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T5]) >= 0, 0x800D7064);
    TIMES_8(T5, 0x800D7054, 0x800D7064, 0x800D7068)
    RESUME(0x800D7068)
        r[T0] = GTE_DATA(kMac1);
        r[T1] = GTE_DATA(kMac2);
        r[T2] = GTE_DATA(kMac3);
        RUN(3);
        r[T0] += r[T3];
        r[T1] += r[T4];
        r[T2] += r[T5];
        STORE32(r[A2] + 0, r[T0]);
        STORE32(r[A2] + 4, r[T1]);
        STORE32(r[A2] + 8, r[T2]);
        RUN(2);
        r[V0] = r[A2];
        RETURN();
    ROUTINE_END
}

// The short vector at `in` into V0, MVMVA with the RT loaded, three results stored from the
// first of them to `out`; v0 = a2.
#define ROTATE_SHORT(in, first, out, wait)                                                                 \
    OP(lwc2, kVxy0, in, 0);                                                                                \
    OP(lwc2, kVz0, in, 4);                                                                                 \
    RUN(wait);                                                                                             \
    COP2(kRtV0);                                                                                           \
    RUN(wait);                                                                                             \
    OP(swc2, (first) + 0, out, 0);                                                                         \
    OP(swc2, (first) + 1, out, 4);                                                                         \
    OP(swc2, (first) + 2, out, 8);                                                                         \
    RUN(2);                                                                                                \
    r[V0] = r[A2];                                                                                         \
    RETURN()

// out = IR1-IR3 of RT x v, each the saturated value as a word (a0 short vector, a1 long
// vector out); v0 = a2, the caller's third argument as it is.
GAME_ROUTINE(kGteRotateShort, 12)
{
    ROUTINE_BEGIN
        ROTATE_SHORT(A0, kIr1, A1, 2);
    ROUTINE_END
}

// RT = M's rotation; out = MAC1-MAC3 of M x v (a0 M, a1 short vector, a2 long vector out);
// v0 = a2.
GAME_ROUTINE(kGteRotateMac, 20)
{
    ROUTINE_BEGIN
        LOAD_RT(r[A0]);
        ROTATE_SHORT(A1, kMac1, A2, 1);
    ROUTINE_END
}

// RT = M's rotation (a0 M).
GAME_ROUTINE(kGteLoadRotation, 12)
{
    ROUTINE_BEGIN
        LOAD_RT(r[A0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Five matrix registers and three vector registers to the 32-byte record at a0.
#define STORE_REGISTERS(first)                                                                             \
    r[T0] = GTE_CTRL((first) + 0);                                                                         \
    r[T1] = GTE_CTRL((first) + 1);                                                                         \
    r[T2] = GTE_CTRL((first) + 2);                                                                         \
    r[T3] = GTE_CTRL((first) + 3);                                                                         \
    r[T4] = GTE_CTRL((first) + 4);                                                                         \
    STORE32(r[A0] + 0, r[T0]);                                                                             \
    STORE32(r[A0] + 4, r[T1]);                                                                             \
    STORE32(r[A0] + 8, r[T2]);                                                                             \
    STORE32(r[A0] + 12, r[T3]);                                                                            \
    STORE32(r[A0] + 16, r[T4]);                                                                            \
    r[T0] = GTE_CTRL((first) + 5);                                                                         \
    r[T1] = GTE_CTRL((first) + 6);                                                                         \
    r[T2] = GTE_CTRL((first) + 7);                                                                         \
    STORE32(r[A0] + 20, r[T0]);                                                                            \
    STORE32(r[A0] + 24, r[T1]);                                                                            \
    STORE32(r[A0] + 28, r[T2]);                                                                            \
    RUN(2)

// RT and TR.
GAME_ROUTINE(kGteStoreRotation, 18)
{
    ROUTINE_BEGIN
        STORE_REGISTERS(0);
        RETURN();
    ROUTINE_END
}

// The light matrix and the background colour.
GAME_ROUTINE(kGteStoreLight, 18)
{
    ROUTINE_BEGIN
        STORE_REGISTERS(8);
        RETURN();
    ROUTINE_END
}

// The light-colour matrix and the far colour.
GAME_ROUTINE(kGteStoreLightColour, 18)
{
    ROUTINE_BEGIN
        STORE_REGISTERS(16);
        RETURN();
    ROUTINE_END
}
