// The intro shell's fixed-point maths against values worked out here: the cosine table's
// recurrence and its quarter wave, the cosine by quadrant, rotation matrices, products,
// scale, matrix-vector products with their aliasing, the division and the colour blend.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

constexpr u32 kV0 = 2;
constexpr u32 kSp = 29;
// 1.0 in the 8.24 format used here: eight integer bits with the sign, and 24 fraction bits.
// 0x00800000 is 0.5 and 0xFF800000 is -0.5.
constexpr u32 kOne = 0x01000000;
// The buffers lie 64 bytes apart, and a matrix takes nine words (36 bytes), so a result put in one
// never reaches the next.
constexpr u32 kMatA = 0x80100000;
constexpr u32 kMatB = 0x80100040;
constexpr u32 kOut = 0x80100080;
constexpr u32 kVec = 0x801000C0;

// Bits 24-55 of the signed 64-bit product.
u32 fxp(u32 a, u32 b)
{
    const i64 p = static_cast<i64>(static_cast<i32>(a)) * static_cast<i32>(b);
    // The low 32 bits are kept and the rest is dropped without saturation, so a product outside
    // -128 to 128 wraps. The shift rounds towards minus infinity, also for negative products.
    return static_cast<u32>(static_cast<u64>(p) >> 24);
}

// The table as the recurrence gives it.
std::vector<u32> expected_table()
{
    std::vector<u32> t(512);
    t[0] = kOne;
    t[1] = 0x00FFFFB1;
    for (int k = 0; k <= 508; ++k) {
        const i64 p = static_cast<i64>(static_cast<i32>(t[k + 1])) * 0x00FFFFB1;
        // This is cos((k+2)w) = 2 cos(w) cos((k+1)w) - cos(kw). Shifting by 23 instead of 24
        // supplies the factor 2. For k = 0 the shifted square is 0x01FFFEC4, and taking off 1.0
        // leaves 0x00FFFEC4.
        t[k + 2] = static_cast<u32>(static_cast<u64>(p) >> 23) - t[k];
    }
    // The loop ends at entry 510, and the last entry is set to an exact zero instead of being
    // computed, so a quarter turn gives 0.
    t[511] = 0;
    return t;
}

// A full turn is 2048 steps and any u32 angle is reduced to it. Bits 9 and 10 pick the quadrant.
// The second and fourth quadrants read the table backwards, so neighbours across a boundary share
// an entry: 1023 and 1024 both give -1.0, 2047 and 0 both give 1.0.
u32 cos_of(const std::vector<u32>& t, u32 angle)
{
    const u32 a = angle & 0x7FF;
    switch (angle & 0x600) {
    case 0: return t[a];
    case 0x200: return 0 - t[1023 - a];
    case 0x400: return 0 - t[a - 1024];
    default: return t[2047 - a];
    }
}

void put_matrix(BiosMachine& m, u32 at, const u32 (&e)[9])
{
    for (u32 i = 0; i < 9; ++i)
        m.put_word(at + 4 * i, e[i]);
}

std::vector<u32> matrix(const BiosMachine& m, u32 at)
{
    std::vector<u32> e;
    for (u32 i = 0; i < 9; ++i)
        e.push_back(m.word(at + 4 * i));
    return e;
}

class ShellMaths : public testing::Test {
protected:
    // The cosine and rotation calls need the table in the machine's memory, so it is built before
    // each test. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(m.call(kBuildCosTable), End::Returned); }
    BiosMachine m;
    const std::vector<u32> table = expected_table();
};

TEST_F(ShellMaths, CosineTableIsTheRecurrenceOverAQuarterWave)
{
    for (u32 k = 0; k < 512; ++k)
        ASSERT_EQ(m.word(kCosTable + 4 * k), table[k]) << "entry " << k;
    EXPECT_EQ(m.word(kCosTable + 8), 0x00FFFEC4u);
    EXPECT_EQ(m.word(kCosTable + 4 * 510), 45752u);
    EXPECT_EQ(m.word(kCosTable + 4 * 511), 0u);
    for (u32 k = 1; k < 512; ++k)
        ASSERT_LT(static_cast<i32>(m.word(kCosTable + 4 * k)), static_cast<i32>(m.word(kCosTable + 4 * (k - 1))))
            << "strictly falling at " << k;
    // A quarter turn in 511 steps: the truncating recurrence stays within 0.3 % of the cosine.
    const double w = std::acos(static_cast<double>(0x00FFFFB1) / kOne);
    // The step w comes from entry 1, the recurrence's own seed. Entry 511 is left out because it
    // is the forced zero, not a computed cosine.
    for (u32 k = 0; k < 511; k += 37)
        EXPECT_NEAR(static_cast<i32>(m.word(kCosTable + 4 * k)) / double(kOne), std::cos(k * w), 3e-3) << k;
    EXPECT_EQ(m.word(kCosTable + 4 * 512), 0u) << "nothing written past the table";
}

TEST_F(ShellMaths, CosineByQuadrant)
{
    struct Case {
        u32 angle, value;
    };
    // The indices are worked out by hand: 600 is in the second quadrant, so 1023 - 600 = 423,
    // negated; 1600 is in the fourth, so 2047 - 1600 = 447. 0xFFFFFFFF reduces to 2047 and shows
    // that angles wrap.
    const Case cases[] = {
        {0, kOne}, {512, 0}, {1024, 0u - kOne}, {1536, 0}, {2048, kOne}, {0xFFFFFFFF, kOne},
        {100, table[100]}, {600, 0u - table[423]}, {1100, 0u - table[76]}, {1600, table[447]},
        {2047, table[0]}, {511 + 2048 * 5, table[511 - 0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        ASSERT_EQ(m.call(kCos, {c.angle}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.value);
        // This also checks cos_of against the hand-worked values; the rotation test takes its
        // expected sines and cosines from it.
        EXPECT_EQ(m.r[kV0], cos_of(table, c.angle));
    }
}

TEST_F(ShellMaths, RotationMatricesAboutEachAxis)
{
    const u32 identity[9] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};
    for (u32 axis = 0; axis < 3; ++axis) {
        for (u32 angle : {0u, 2048u, 300u, 700u, 1300u, 1900u}) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " angle " << angle);
            // The filler makes an element the call fails to write show up, the constant zeros and
            // ones included.
            m.fill(kMatA, 36, 0xAB);
            ASSERT_EQ(m.call(kRotMatrix, {kMatA, angle, axis}), End::Returned);
            const u32 c = cos_of(table, angle);
            // For angles below 512 the subtraction wraps, which is harmless because 2048 divides
            // 2^32: angle 0 becomes 1536 after masking, whose cosine is 0.
            const u32 s = cos_of(table, angle - 512);  // the sine: a quarter turn back
            const u32 ns = 0 - s;
            std::vector<u32> want;
            if (axis == 0)
                want = {kOne, 0, 0, 0, c, s, 0, ns, c};
            else if (axis == 1)
                want = {c, 0, ns, 0, kOne, 0, s, 0, c};
            else
                want = {c, s, 0, ns, c, 0, 0, 0, kOne};
            EXPECT_EQ(matrix(m, kMatA), want);
            if (angle % 2048 == 0) {
                EXPECT_EQ(matrix(m, kMatA), std::vector<u32>(identity, identity + 9));
            }
            EXPECT_EQ(m.r[kSp], kStack);
        }
    }
    // A quarter turn about axis 2: sine 1.0, cosine 0.
    ASSERT_EQ(m.call(kRotMatrix, {kMatA, 512, 2}), End::Returned);
    EXPECT_EQ(matrix(m, kMatA), (std::vector<u32>{0, kOne, 0, 0u - kOne, 0, 0, 0, 0, kOne}));
    // Another axis leaves the matrix as it was.
    m.fill(kMatA, 36, 0x5C);
    ASSERT_EQ(m.call(kRotMatrix, {kMatA, 300, 3}), End::Returned);
    EXPECT_EQ(m.bytes(kMatA, 36), std::string(36, '\x5C'));
}

// The operands mix ordinary fractions with both 32-bit extremes and the smallest step, so that
// wrapping and rounding count. For example, -16.0 (0xF0000000) times 0x7FFFFFFF keeps only
// 0x00000010.
const u32 kA[9] = {0x00C00000, 0xFF400000, 0x00123456, 0x01800000, 0x00010000, 0xFFFEDCBA,
                   0x7FFFFFFF, 0x80000000, 0x00000001};
const u32 kB[9] = {0x00800000, 0x01000000, 0xFF000000, 0x00333333, 0xFFCCCCCD, 0x02000000,
                   0x0000FFFF, 0x00FFFF00, 0xF0000000};

std::vector<u32> product_b_times_a()
{
    std::vector<u32> out(9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = fxp(kB[3 * i], kA[j]) + fxp(kB[3 * i + 1], kA[3 + j]) + fxp(kB[3 * i + 2], kA[6 + j]);
    return out;
}

TEST_F(ShellMaths, MatrixProductIsBTimesAWhereverTheResultGoes)
{
    const std::vector<u32> want = product_b_times_a();
    struct Case {
        const char* what;
        u32 result;
    };
    const Case cases[] = {{"separate buffer", kOut}, {"over A", kMatA}, {"over B", kMatB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both inputs are written again for each case, since the aliased cases overwrite one of
        // them.
        put_matrix(m, kMatA, kA);
        put_matrix(m, kMatB, kB);
        // Registers 16 to 22 are s0 to s6, which the MIPS calling convention makes the callee
        // preserve. Each gets its own value, so restoring them in the wrong order would show too.
        for (u32 s = 16; s < 23; ++s)
            m.r[s] = 0x5A000000 + s;
        ASSERT_EQ(m.call(kMatMul, {kMatA, kMatB, c.result}), End::Returned);
        EXPECT_EQ(matrix(m, c.result), want);
        for (u32 s = 16; s < 23; ++s)
            EXPECT_EQ(m.r[s], 0x5A000000 + s) << "s" << s - 16 << " given back";
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST_F(ShellMaths, ScaleAndMatrixTimesVector)
{
    put_matrix(m, kMatA, kA);
    ASSERT_EQ(m.call(kMatScale, {kMatA, 0x01947AE1}), End::Returned);
    for (u32 i = 0; i < 9; ++i)
        EXPECT_EQ(m.word(kMatA + 4 * i), fxp(kA[i], 0x01947AE1)) << i;

    // The vector is 1.0, -0.5, 0.25. With the first row of kB (0.5, 1.0, -1.0) the sum is 0.5 -
    // 0.5 - 0.25 = -0.25, or 0xFFC00000.
    const u32 v[3] = {0x01000000, 0xFF800000, 0x00400000};
    std::vector<u32> want(3);
    for (int i = 0; i < 3; ++i)
        want[i] = fxp(kB[3 * i], v[0]) + fxp(kB[3 * i + 1], v[1]) + fxp(kB[3 * i + 2], v[2]);
    for (u32 result : {kOut, kVec}) {
        SCOPED_TRACE(result == kVec ? "over the vector" : "separate");
        put_matrix(m, kMatB, kB);
        for (u32 i = 0; i < 3; ++i)
            m.put_word(kVec + 4 * i, v[i]);
        // The product must work on memory and registers alone: the count of recorded device writes
        // may not grow during the call.
        const size_t before = m.device_writes().size();
        ASSERT_EQ(m.call(kMatVec, {kMatB, kVec, result}), End::Returned);
        EXPECT_EQ((std::vector<u32>{m.word(result), m.word(result + 4), m.word(result + 8)}), want);
        EXPECT_EQ(m.device_writes().size(), before);
    }
    // The last pass put its result over the vector, so the input is restored before the next call.
    for (u32 i = 0; i < 3; ++i)
        m.put_word(kVec + 4 * i, v[i]);
    m.fill(kOut, 12, 0x77);
    // This variant returns just the third component in v0; the filled buffer shows that it stores
    // nothing there.
    ASSERT_EQ(m.call(kMatVecZ, {kMatB, kVec}), End::Returned);
    EXPECT_EQ(m.r[kV0], want[2]);
    EXPECT_EQ(m.bytes(kOut, 12), std::string(12, '\x77'));
}

TEST_F(ShellMaths, DivisionWithTwentyFourFractionBits)
{
    // Divides magnitudes in 64 bits, keeps the low 32 bits of the quotient and then applies the
    // sign, so results round towards zero. Negating as u32 also covers the most negative input.
    // The divisor must not be zero.
    auto expect = [](i32 n, i32 d) {
        const u64 an = n < 0 ? 0u - static_cast<u32>(n) : static_cast<u32>(n);
        const u64 ad = d < 0 ? 0u - static_cast<u32>(d) : static_cast<u32>(d);
        const u32 q = static_cast<u32>((an << 24) / ad);
        return ((n < 0) != (d < 0)) ? 0u - q : q;
    };
    struct Case {
        i32 n, d;
        u32 result;
    };
    // 0x7F000000 / 0x100 gives 0 because the true quotient, 0x7F000000 shifted left by 16, has no
    // bits in its low word. 1 / 3 is 2^24 / 3 = 0x00555555.
    const Case cases[] = {
        {0x01000000, 0x02000000, 0x00800000},
        {-0x01000000, 0x02000000, 0xFF800000},
        {0x0C000000, 0x01000000, 0x0C000000},
        {0x7F000000, 0x00000100, 0},
        {0x0C000000, 0x0D000000 - 0x00600000, expect(0x0C000000, 0x0D000000 - 0x00600000)},
        {0x0C000000, 0x0D000000 + 0x00C00000, expect(0x0C000000, 0x0D000000 + 0x00C00000)},
        {1, 3, 0x00555555},
        {0x12345678, -0x00345678, expect(0x12345678, -0x00345678)},
        {-0x00ABCDEF, -0x0000F00D, expect(-0x00ABCDEF, -0x0000F00D)},
        {0, 0x01000000, 0},
        {0x00000001, 0x7FFFFFFF, 0},
        {0x7FFFFFFF, 0x00000001, expect(0x7FFFFFFF, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.n << " / " << c.d);
        ASSERT_EQ(m.call(kFixDiv, {static_cast<u32>(c.n), static_cast<u32>(c.d)}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        EXPECT_EQ(m.r[kV0], expect(c.n, c.d));
    }
}

TEST_F(ShellMaths, ColourBlend)
{
    struct Case {
        u32 start[3], end[3], t;
        u8 out[3];
    };
    // The weights are 256 - t and t, over 256. Only the low byte of an end component counts, so
    // 0x1FF acts as 0xFF and 0x100 as 0. Past 256 nothing is clamped: t = 307 gives a start weight
    // of -51, and 255 * -51 shifted by 8 leaves the byte 205.
    const Case cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 128, {127, 127, 127}},
        {{10, 20, 30}, {200, 100, 0}, 0, {10, 20, 30}},
        {{10, 20, 30}, {200, 100, 0}, 256, {200, 100, 0}},
        {{0x40, 0x80, 0xC0}, {0x1FF, 0x100, 0x3C0}, 64, {(0x40 * 192 + 0xFF * 64) >> 8, (0x80 * 192) >> 8, (0xC0 * 192 + 0xC0 * 64) >> 8}},
        {{255, 0, 0}, {0, 0, 255}, 307, {(255 * 0xFFFFFFCDu) >> 8 & 0xFF, 0, (255 * 307) >> 8 & 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // The first four arguments travel in registers; the fifth and later ones start 16 bytes
        // above the stack pointer, after the space reserved for those four. The end colour takes
        // three words and t the fourth.
        for (u32 i = 0; i < 3; ++i)
            m.put_word(kStack + 16 + 4 * i, c.end[i]);
        m.put_word(kStack + 28, c.t);
        m.put_word(kOut, 0xEEEEEEEE);
        ASSERT_EQ(m.call(kLerpRgb, {kOut, c.start[0], c.start[1], c.start[2]}), End::Returned);
        // Three bytes are written, red first in the order of the arguments; the fourth must keep
        // its filler.
        EXPECT_EQ(m.bytes(kOut, 4), std::string({static_cast<char>(c.out[0]), static_cast<char>(c.out[1]),
                                                  static_cast<char>(c.out[2]), '\xEE'}));
        EXPECT_EQ(m.r[kV0], kOut);
    }
}

} // namespace
