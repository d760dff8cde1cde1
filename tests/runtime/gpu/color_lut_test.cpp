// The display colour tables: the pass-through table, the corner colours of each CRT kind,
// the strength and target parameters, and the colour matrices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "runtime/gpu/color_lut.h"

namespace {

using Table = std::unique_ptr<ColorLut, void (*)(ColorLut*)>;

// The deleter travels with the pointer, so the table is freed even when an ASSERT leaves the test
// early. A strength of -1 asks for the default.
Table make(uint32_t kind, double strength = -1.0, uint32_t target = COLOR_TARGET_SRGB)
{
    const ColorLutRequest request{kind, strength, target};
    return Table(color_lut_create(&request), color_lut_destroy);
}

// Widens the bytes to int because gtest prints uint8_t values as characters, which would make a
// failed comparison hard to read.
std::array<int, 3> entry(const ColorLut* t, uint16_t colour)
{
    uint8_t r, g, b;
    color_lut_map555(t, colour, &r, &g, &b);
    return {r, g, b};
}

TEST(ColorLut, PassThroughCorners)
{
    Table t = make(SCREEN_RAW);
    ASSERT_TRUE(t);
    EXPECT_EQ(color_lut_is_passthrough(t.get()), 1);
    EXPECT_EQ(entry(t.get(), 0x7FFF), (std::array<int, 3>{255, 255, 255}));
    // Red is in the low five bits, so 0x0001 is red 1 of 31. 0x0421 sets the lowest bit of all
    // three channels.
    EXPECT_EQ(entry(t.get(), 0x0001), (std::array<int, 3>{8, 0, 0}));
    EXPECT_EQ(entry(t.get(), 0x0421), (std::array<int, 3>{8, 8, 8}));
    EXPECT_EQ(entry(t.get(), 0x8000 | 0x7C00), (std::array<int, 3>{0, 0, 255})) << "bit 15 is ignored";
    // A null request still yields a pass-through table, while a null table reports 0.
    Table null_request(color_lut_create(nullptr), color_lut_destroy);
    EXPECT_EQ(color_lut_is_passthrough(null_request.get()), 1);
    EXPECT_EQ(color_lut_is_passthrough(nullptr), 0);
}

TEST(ColorLut, BlackAndWhiteOfEachScreenKind)
{
    struct Case {
        // Black is lifted above 0 and white stays below 255, with equal channels so both remain
        // neutral.
        uint32_t kind;
        int black, white;
    } const cases[] = {{SCREEN_CRT, 13, 246}, {SCREEN_COMPOSITE, 29, 244}, {SCREEN_TRINITRON, 7, 249}};
    for (const Case& c : cases) {
        Table t = make(c.kind);
        ASSERT_TRUE(t);
        EXPECT_EQ(color_lut_is_passthrough(t.get()), 0);
        EXPECT_EQ(entry(t.get(), 0), (std::array<int, 3>{c.black, c.black, c.black})) << "kind " << c.kind;
        EXPECT_EQ(entry(t.get(), 0x7FFF), (std::array<int, 3>{c.white, c.white, c.white})) << "kind " << c.kind;
    }
}

TEST(ColorLut, StrengthSetsTheCompositeGamma)
{
    // Strength is limited to 1 (gamma 2.8); the default is strength 0.25 (gamma 2.5).
    const Table strong = make(SCREEN_COMPOSITE, 2.0), one = make(SCREEN_COMPOSITE, 1.0);
    const Table fallback = make(SCREEN_COMPOSITE, -1.0), quarter = make(SCREEN_COMPOSITE, 0.25);
    // The memcmp covers the whole table only while rgb is an array member; with a pointer, sizeof
    // would shrink to the pointer's size.
    EXPECT_EQ(std::memcmp(strong->rgb, one->rgb, sizeof strong->rgb), 0);
    EXPECT_EQ(std::memcmp(fallback->rgb, quarter->rgb, sizeof fallback->rgb), 0);
    // 0x4210 is 16 of 31 in every channel.
    EXPECT_LT(entry(strong.get(), 0x4210)[0], entry(fallback.get(), 0x4210)[0]) << "a higher gamma darkens mid grey";
}

TEST(ColorLut, DisplayP3TargetChangesOnlyThePrimaries)
{
    const Table srgb = make(SCREEN_CRT, -1.0, COLOR_TARGET_SRGB), p3 = make(SCREEN_CRT, -1.0, COLOR_TARGET_DISPLAY_P3);
    for (uint16_t grey : {uint16_t(0), uint16_t(0x4210), uint16_t(0x7FFF)})
        EXPECT_EQ(entry(srgb.get(), grey), entry(p3.get(), grey)) << "greys stay grey between D65 primaries";
    // 0x001F is full red with no green or blue.
    EXPECT_NE(entry(srgb.get(), 0x001F), entry(p3.get(), 0x001F)) << "saturated red moves";
}

TEST(ColorLut, ScreenKindNames)
{
    // Starts at a value that neither name maps to, so the checks prove that the call wrote it.
    uint32_t kind = 99;
    EXPECT_TRUE(screen_kind_from_name("trinitron", &kind));
    EXPECT_EQ(kind, 3u);
    EXPECT_TRUE(screen_kind_from_name("raw", &kind));
    EXPECT_EQ(kind, 0u);
    // Names are matched with their case; empty and null names are refused.
    EXPECT_FALSE(screen_kind_from_name("CRT", &kind));
    EXPECT_FALSE(screen_kind_from_name("", &kind));
    EXPECT_FALSE(screen_kind_from_name(nullptr, &kind));
}

TEST(ColorLut, SrgbMatrixAndItsInverse)
{
    // Rows are X, Y, Z and columns red, green, blue. The Y row sums to 1. The tolerance allows for
    // expected values rounded to four decimals.
    const ColorMat3 m = rgb_to_xyz(kSrgb);
    const double expected[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], 5e-4) << r << "," << c;
    const ColorMat3 inv = mat_inverse(m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // One element of inverse times matrix, which must be the identity.
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += inv.m[r][k] * m.m[k][c];
            EXPECT_NEAR(v, r == c ? 1.0 : 0.0, 1e-12);
        }
}

} // namespace
