// The GTE oracle against cases worked out by hand: products with their rounding and
// saturation, the translation of a composition, short and long vectors, scaling, the
// rotation from angles with the sine and cosine table's layout, and the matrix stack.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/translated_game/gte_oracle.h"

namespace {

using namespace gametest;
using namespace gametest::gte;

Rotation diagonal(i16 a, i16 b, i16 c)
{
    return Rotation{{{a, 0, 0}, {0, b, 0}, {0, 0, c}}};
}

TEST(GteOracle, ProductsShiftEachSumRightBy12AndSaturate)
{
    struct Case {
        const char* what;
        Rotation a, b, product;
    } cases[] = {
        {"identity on the left", identity(), Rotation{{{1, -2, 3}, {-4096, 5, 6}, {7, 8, 32767}}},
         Rotation{{{1, -2, 3}, {-4096, 5, 6}, {7, 8, 32767}}}},
        // (4096 x 1000 + 2048 x 300) / 4096 = 1150, 2048 x 4096 / 4096 = 2048.
        {"two terms", Rotation{{{4096, 2048, 0}, {0, 4096, 0}, {0, 0, 4096}}},
         Rotation{{{1000, 0, 0}, {300, 4096, 0}, {0, 0, -4096}}}, Rotation{{{1150, 2048, 0}, {300, 4096, 0}, {0, 0, -4096}}}},
        // 1 x -1 = -1, shifted with its sign: -1, not 0.
        {"rounding toward minus infinity", diagonal(1, 4096, 4096), diagonal(-1, 4096, 4096),
         diagonal(-1, 4096, 4096)},
        // 16384 x 16384 / 4096 = 65536 saturates; the negative side at -32768.
        {"saturation", diagonal(16384, 16384, 4096), diagonal(16384, -16384, 4096), diagonal(32767, -32768, 4096)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(product(c.a, c.b), c.product) << c.what;
    const Rotation m{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    EXPECT_EQ(transpose(m), (Rotation{{{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}}));
    EXPECT_EQ(transpose(transpose(m)), m);
}

TEST(GteOracle, CompositionTranslationUsesTheLow16BitsOfBAndWraps)
{
    GteMatrix a;
    a.m = identity();
    a.t = {10, -20, 0x7FFFFFFF};
    GteMatrix b;
    b.t = {70000, -1, 1};
    // 70000 AND 0xFFFF = 4464; -1 stays -1; 1 + 0x7FFFFFFF wraps to the smallest word.
    EXPECT_EQ(compose_translation(a, b), (Triple{4464 + 10, -21, static_cast<i32>(0x80000000u)}));
    a.m = diagonal(2048, 4096, 4096);  // one half: 4464 / 2 = 2232
    EXPECT_EQ(compose_translation(a, b)[0], 2232 + 10);
}

TEST(GteOracle, ShortVectorsGiveTheFullAndTheSaturatedResults)
{
    const Rotation m{{{4096, 4096, 4096}, {-4096, -4096, -4096}, {1, 0, 0}}};
    const GteShortVector v{30000, 30000, 30000};
    EXPECT_EQ(apply_mac(m, v), (Triple{90000, -90000, 7}));  // 30000 / 4096 = 7.3
    EXPECT_EQ(apply_saturated(m, v), (std::array<i16, 3>{32767, -32768, 7}));
    EXPECT_EQ(apply_mac(m, GteShortVector{-1, 0, 0})[2], -1);
}

TEST(GteOracle, LongVectorsAtFullPrecision)
{
    const Rotation half{{{2048, 1, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    // (2048 x 100001 + 7) / 4096 = 50000.5: 50000; the other rows keep their components.
    EXPECT_EQ(apply_long(half, GteLongVector{100001, 7, -5}), (Triple{50000, 7, -5}));
    // Within 16 bits the long form equals the short one.
    const Rotation m{{{1234, -567, 890}, {-4096, 300, 20}, {7, 8, -9}}};
    EXPECT_EQ(apply_long(m, GteLongVector{32767, -32767, 1000}), apply_mac(m, GteShortVector{32767, -32767, 1000}));
    // 0x3FFFFFFF keeps all its bits; from 0x40000000 on the part above bit 15 passes a
    // 16-bit register: 0x8000 read as -32768, so 2^30 comes out as -2^30.
    const Rotation one = identity();
    EXPECT_EQ(apply_long(one, GteLongVector{0x3FFFFFFF, -0x3FFFFFFF, 0})[0], 0x3FFFFFFF);
    EXPECT_EQ(apply_long(one, GteLongVector{0x3FFFFFFF, -0x3FFFFFFF, 0})[1], -0x3FFFFFFF);
    EXPECT_EQ(apply_long(one, GteLongVector{0x40000000, 0, 0})[0], -0x40000000);
    EXPECT_EQ(apply_long(one, GteLongVector{0x40008000, 0, 0})[0], -0x40000000 + 0x8000);
}

TEST(GteOracle, ScalingByRowsOrColumnsKeepsTheLowBitsOfEachProduct)
{
    const Rotation m{{{20000, 1, -3}, {2, 4096, 5}, {-6, 7, 8}}};
    const Triple same{4096, 4096, 4096}, first_double{8192, 4096, 4096};
    EXPECT_EQ(stored(scale_rows(m, same)), m);
    // Row 0 doubled: 20000 becomes 40000, whose low 16 bits read -25536.
    EXPECT_EQ(stored(scale_rows(m, first_double)), (Rotation{{{-25536, 2, -6}, {2, 4096, 5}, {-6, 7, 8}}}));
    EXPECT_EQ(scale_rows(m, first_double)[0][0], 40000);
    // Column 0 doubled instead.
    EXPECT_EQ(stored(scale_columns(m, first_double)), (Rotation{{{-25536, 1, -3}, {4, 4096, 5}, {-12, 7, 8}}}));
    // -3 x 1 / 4096 rounds down to -1; 32767 x 0x7FFFFFFF keeps its low 32 bits, 0x7FFF8001,
    // which shifted is 0x7FFF8 and stored 0xFFF8.
    EXPECT_EQ(scale_rows(m, Triple{1, 1, 1})[0][2], -1);
    const Rotation big = diagonal(32767, 0, 0);
    EXPECT_EQ(scale_rows(big, Triple{0x7FFFFFFF, 0, 0})[0][0], 0x7FFF8);
    EXPECT_EQ(stored(scale_rows(big, Triple{0x7FFFFFFF, 0, 0}))[0][0], -8);
}

TEST(GteOracle, SinCosTableHasTheGamesLayout)
{
    const std::vector<u32> table = sin_cos_table();
    ASSERT_EQ(table.size(), 4096u);
    struct Case {
        u32 index;
        u32 word;
    } cases[] = {
        {0, 0x10000000},     // sine 0, cosine 4096
        {1024, 0x00001000},  // sine 4096, cosine 0
        {2048, 0xF0000000},  // sine 0, cosine -4096
        {3072, 0x0000F000},  // sine -4096, cosine 0
        {512, 0x0B500B50},   // both 2896 (4096 / sqrt 2)
    };
    for (const Case& c : cases)
        EXPECT_EQ(table[c.index], c.word) << c.index;
    // A negative angle takes the entry of its magnitude with the sine negated; only the
    // magnitude's low 12 bits select it.
    struct Angle {
        i16 angle;
        i32 sine, cosine;
    } angles[] = {{1024, 4096, 0}, {-1024, -4096, 0}, {4096, 0, 4096}, {-32768, 0, 4096}, {-512, -2896, 2896}};
    for (const Angle& a : angles) {
        const SinCos sc = look_up(table, a.angle);
        EXPECT_EQ(sc.sine, a.sine) << a.angle;
        EXPECT_EQ(sc.cosine, a.cosine) << a.angle;
    }
    // -1024 is not 3072 where the table's word 3072 is not the negated sine of word 1024.
    std::vector<u32> skewed = table;
    skewed[3072] = 0x0000F001;  // sine -4095
    EXPECT_EQ(look_up(skewed, -1024).sine, -4096);
    EXPECT_EQ(look_up(skewed, 3072).sine, -4095);
}

TEST(GteOracle, RotationFromAnglesIsRxRyRz)
{
    const std::vector<u32> table = sin_cos_table();
    struct Case {
        std::array<i16, 3> angles;
        Rotation m;
    } cases[] = {
        {{0, 0, 0}, identity()},
        {{4096, 0, -4096}, identity()},
        {{1024, 0, 0}, Rotation{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}}},   // 90 degrees about x
        {{-1024, 0, 0}, Rotation{{{4096, 0, 0}, {0, 0, 4096}, {0, -4096, 0}}}},
        {{0, 1024, 0}, Rotation{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}}},   // about y
        {{0, 0, 1024}, Rotation{{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}}},   // about z
        // x then y by 90 degrees: Rx Ry.
        {{1024, 1024, 0}, Rotation{{{0, 0, 4096}, {4096, 0, 0}, {0, 4096, 0}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rotation_from_angles(c.angles, table), c.m) << c.angles[0] << " " << c.angles[1] << " " << c.angles[2];

    // Any angles: the product of the three elementary rotations, within the rounding of
    // the two shifts, and a rotation (its transpose its inverse).
    const std::array<i16, 3> odd[] = {{300, -700, 1500}, {-2000, 123, 4000}, {4095, 2049, -1}};
    for (const auto& angles : odd) {
        const Rotation r = rotation_from_angles(angles, table);
        const Rotation reference = product(product(rotation_x(look_up(table, angles[0])),
                                                   rotation_y(look_up(table, angles[1]))),
                                           rotation_z(look_up(table, angles[2])));
        const Rotation unit = product(r, transpose(r));
        for (u32 i = 0; i < 3; ++i)
            for (u32 j = 0; j < 3; ++j) {
                EXPECT_LE(std::abs(r[i][j] - reference[i][j]), 2) << i << j;
                EXPECT_LE(std::abs(unit[i][j] - identity()[i][j]), 8) << i << j;
            }
    }
}

TEST(GteOracle, MatrixStackTakesTwentyEntries)
{
    GteMatrixStack stack;
    auto registers = [](u32 n) {
        return GteRegisterSet{n, n + 1, n + 2, n + 3, 0xABCD0000 | n, n + 5, n + 6, n + 7};
    };
    for (u32 n = 0; n < 20; ++n)
        ASSERT_TRUE(push(stack, registers(100 * n))) << n;
    EXPECT_EQ(stack.offset, 640);
    EXPECT_EQ(stack.entries[19], pushed(registers(1900)));
    EXPECT_EQ(stack.entries[19][4], 1900u) << "register 4 kept as its low 16 bits";
    // The twenty-first push changes nothing.
    const GteMatrixStack full = stack;
    EXPECT_FALSE(push(stack, registers(7)));
    EXPECT_EQ(stack, full);
    // Pops come back in reverse order; the entries stay where they were.
    EXPECT_EQ(pop(stack), pushed(registers(1900)));
    EXPECT_EQ(pop(stack), pushed(registers(1800)));
    EXPECT_EQ(stack.offset, 18 * 32);
    EXPECT_EQ(stack.entries[19], full.entries[19]);
    // An empty stack pops nothing.
    GteMatrixStack empty;
    EXPECT_EQ(pop(empty), std::nullopt);
    EXPECT_EQ(empty.offset, 0);
}

} // namespace
