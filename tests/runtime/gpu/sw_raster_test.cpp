// The software rasteriser's pixel rules, one case table per behaviour: triangle edges,
// blending, the mask bit, texel fetch (depths, pages, windows, palettes), modulation,
// filtering, lines, rectangles, and the high-resolution pass.
#include <set>
#include <utility>

#include "tests/runtime/gpu/sw_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// The last row gets a newline too, because the result is compared as one whole string with what
// coverage() returns.
std::string join(const Rows& rows)
{
    std::string out;
    for (const auto& r : rows)
        out += r + "\n";
    return out;
}

// ---------------------------------------------------------------------------------------
// Triangle edges

class TriangleEdges : public SwFixture {};

// The pictures pin one rule: a pixel belongs to a row when left edge <= x < right edge, and the
// bottom row is left out. Both ends therefore round up. In the case with its apex at (2, 0), row 1
// runs from 1.33 to 2.67 and draws column 2 alone, and row 2 runs from 0.67 to 3.33 and draws
// columns 1 to 3.
TEST_F(TriangleEdges, CoverageFollowsTheFixedPointEdgeRule)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1, x2, y2;
        // In the slope -5/2 case the right edge of row 1 lies at 2.5, which rounds up to an
        // exclusive end of 3, so columns 0 to 2 are drawn. The sliver's row 0 has both edges at x
        // 0, which is an empty span.
        Rows expected; // rows 0-4, columns 0-5
    } cases[] = {
        {"right angle at the top left", 0, 0, 4, 0, 0, 4,
         {"####..", "###...", "##....", "#.....", "......"}},
        {"flat bottom, apex at the top", 0, 0, 0, 4, 4, 4,
         {"......", "#.....", "##....", "###...", "......"}},
        {"slope of -5/2 on the right edge", 0, 0, 5, 0, 0, 2,
         {"#####.", "###...", "......", "......", "......"}},
        {"apex in the middle, sloped both sides", 2, 0, 0, 3, 4, 3,
         {"......", "..#...", ".###..", "......", "......"}},
        {"vertex order does not matter", 0, 4, 0, 0, 4, 0,
         {"####..", "###...", "##....", "#.....", "......"}},
        {"all three on one row draw nothing", 0, 2, 3, 2, 5, 2,
         {"......", "......", "......", "......", "......"}},
        {"apex row of a sliver is empty", 0, 0, 5, 1, 0, 2,
         {"......", "#####.", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        // The cases draw over the same corner, so a pixel left from an earlier one would show up
        // in the next picture.
        std::fill(vram.begin(), vram.end(), 0);
        gr_draw_flat_triangle(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, rgb15(31, 0, 0));
        EXPECT_EQ(coverage(0, 0, 6, 5), join(c.expected)) << c.name;
    }
}

// Neighbouring triangles share their edges exactly: drawn additively with red 1, no pixel
// may reach 2 (overlap), and a rectangle split on its diagonal is covered completely.
TEST_F(TriangleEdges, SharedEdgesNeitherOverlapNorLeaveGaps)
{
    // Mode 1 adds source to destination. Red is the low five bits, so a pixel drawn once holds the
    // value 1 and one drawn twice holds 2; an opaque draw would hide the second write.
    gr_set_semi_transparency(1, 1);
    struct Quad {
        // Corner 0 to corner 2 is the diagonal that both triangles share, so the order around the
        // quad matters: listing the corners crosswise would make the two halves overlap.
        int x[4], y[4]; // corners in order around the quad
        bool axis_aligned;
    } quads[] = {
        {{10, 50, 50, 10}, {10, 10, 40, 40}, true},
        {{3, 17, 17, 3}, {60, 60, 61, 61}, true},
        {{100, 161, 150, 97}, {5, 22, 70, 51}, false},
        {{200, 230, 215, 190}, {100, 104, 180, 150}, false},
    };
    for (const Quad& q : quads) {
        std::fill(vram.begin(), vram.end(), 0);
        gr_draw_flat_triangle(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], rgb15(1, 0, 0));
        gr_draw_flat_triangle(q.x[0], q.y[0], q.x[2], q.y[2], q.x[3], q.y[3], rgb15(1, 0, 0));
        int covered = 0;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 1024; ++x) {
                if (px(x, y) > 1)
                    FAIL() << "pixel (" << x << ", " << y << ") drawn twice";
                // With every pixel at 0 or 1, the sum of the pixel values is the number of pixels
                // drawn.
                covered += px(x, y);
            }
        if (q.axis_aligned) {
            // For the first quad this is 40 by 30, so 1200 pixels. A gap on the diagonal would
            // lower the sum, and an overlap has already failed above.
            const int w = q.x[1] - q.x[0], h = q.y[2] - q.y[0];
            EXPECT_EQ(covered, w * h) << "quad at (" << q.x[0] << ", " << q.y[0] << ")";
            EXPECT_EQ(px(q.x[0], q.y[0]), 1);
            EXPECT_EQ(px(q.x[1] - 1, q.y[2] - 1), 1);
            EXPECT_EQ(px(q.x[1], q.y[0]), 0) << "right column excluded";
            EXPECT_EQ(px(q.x[0], q.y[2]), 0) << "bottom row excluded";
        } else {
            // The skewed quads have no exact count to compare with, so this only makes sure that
            // the check for double drawing looked at something.
            EXPECT_GT(covered, 0);
        }
    }
    // A fan of six triangles around a centre: still no pixel twice.
    std::fill(vram.begin(), vram.end(), 0);
    const int cx = 300, cy = 300;
    // The first rim point is repeated at the end so that rim[i + 1] closes the fan on the sixth
    // triangle.
    const int rim[7][2] = {{340, 300}, {320, 335}, {280, 335}, {260, 300}, {280, 265}, {320, 265}, {340, 300}};
    for (int i = 0; i < 6; ++i)
        gr_draw_flat_triangle(cx, cy, rim[i][0], rim[i][1], rim[i + 1][0], rim[i + 1][1], rgb15(1, 0, 0));
    // The fan's points lie within x 260 to 340 and y 265 to 335, so this window holds all of it
    // with a margin.
    for (int y = 250; y < 350; ++y)
        for (int x = 250; x < 350; ++x)
            ASSERT_LE(px(x, y), 1) << "fan pixel (" << x << ", " << y << ") drawn twice";
}

TEST_F(TriangleEdges, DrawingAreaClipsEveryKind)
{
    // Both corners of the drawing area are inclusive: columns 2 and 3 of rows 1 and 2 stay
    // writable.
    gr_set_draw_area(2, 1, 3, 2);
    gr_draw_flat_triangle(0, 0, 8, 0, 0, 8, rgb15(31, 0, 0));
    EXPECT_EQ(coverage(0, 0, 6, 4), join({"......", "..##..", "..##..", "......"}));

    std::fill(vram.begin(), vram.end(), 0);
    // The rectangle starts at negative coordinates and covers the whole area, and the line then
    // crosses row 1. An unclipped line would add columns 0, 1, 4 and 5 to the picture even though
    // the rectangle was clipped correctly.
    gr_draw_flat_rect(-5, -5, 20, 20, rgb15(0, 31, 0));
    gr_draw_line(0, 1, 5, 1, rgb15(0, 0, 31));
    EXPECT_EQ(coverage(0, 0, 6, 4), join({"......", "..##..", "..##..", "......"}));
}

// ---------------------------------------------------------------------------------------
// Gouraud shading and the absence of dithering

class Shading : public SwFixture {};

TEST_F(Shading, GouraudInterpolatesTruncatedEdgeValuesAcrossTheSpan)
{
    // Red follows the top edge from 0 to 31, while the left edge stays 0 all the way down. At x 2
    // of row 0 the value is 31 * 2 / 32 = 1.94, which truncates to 1; rounding would give 2.
    gr_draw_gouraud_triangle(0, 0, rgb15(0, 0, 0), 32, 0, rgb15(31, 0, 0), 0, 32, rgb15(0, 0, 0));
    // Row 0: edge values 0 and 31 over 32 pixels, each pixel trunc(31 x / 32).
    struct Pixel {
        int x, y, red;
    } pixels[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {16, 0, 15}, {31, 0, 30},
                  // Row 16: the right edge is at 16 with 31 + trunc(-15.5) = 16, so red = x.
                  {0, 16, 0}, {7, 16, 7}, {15, 16, 15},
                  // Row 8: the right edge at 24 with 31 + trunc(-7.75) = 24, so again red = x.
                  {23, 8, 23}, {12, 8, 12}};
    for (const Pixel& p : pixels)
        EXPECT_EQ(px(p.x, p.y), rgb15(p.red, 0, 0)) << "pixel (" << p.x << ", " << p.y << ")";
    EXPECT_EQ(px(16, 16), 0) << "the span ends before x = 16";
}

TEST_F(Shading, NothingIsDithered)
{
    // A dithering rasteriser works above 5 bits and adds an ordered pattern before it
    // truncates: a uniform shade would then come out as two neighbouring values.
    for (int shade : {1, 7, 15, 16, 30}) {
        std::fill(vram.begin(), vram.end(), 0);
        // The three channels get different levels, so a pattern applied to just one of them still
        // changes the pixel. Shade 7, for example, gives 7, 24 and 3.
        const uint16_t c = rgb15(shade, 31 - shade, shade / 2);
        gr_draw_gouraud_triangle(0, 0, c, 40, 0, c, 0, 40, c);
        // Row y of the triangle spans [0, 40 - y), so the checked region stops two pixels short of
        // the sloped edge and tests shade, not coverage.
        for (int y = 0; y < 38; ++y)
            for (int x = 0; x < 38 - y; ++x)
                ASSERT_EQ(px(x, y), c) << "shade " << shade << " at (" << x << ", " << y << ")";
    }
    // Nor are modulated texels, in any pass: a uniform texture modulated to a fraction of a
    // level comes out as one value everywhere (min((t m) >> 4, 31) per channel).
    for (int scale : {1, 2, 4}) {
        std::fill(vram.begin(), vram.end(), 0);
        gr_set_scale(scale);
        px(0, 480) = rgb15(17, 9, 30); // the palette's entry 0, which the empty 4-bit page at x 512 reads
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 64; ++u)
                px(640 + u, v) = rgb15(17, 9, 30); // a 15-bit page at x 640
        // The modulation factor is the 8-bit value shifted right by three: 160, 96 and 136 give
        // 20, 12 and 17, and 16 is the neutral factor.
        gr_set_color_modulation(160, 96, 136, 0); // modulation 20, 12, 17
        // Before truncation the channels are 21.25, 6.75 and 31.875. These fractions are what an
        // added pattern would push over into the next level; truncation leaves 21, 6 and 31.
        const uint16_t c = rgb15((17 * 20) >> 4, (9 * 12) >> 4, 31);
        gr_draw_textured_rect(100, 100, 40, 20, 0, 0, 0, 480, 8);
        gr_draw_textured_triangle(100, 200, 0, 0, 140, 200, 60, 0, 100, 240, 0, 3, 0, 480, 8);
        // 0x100 selects 15-bit texels and 10 the page at x 640. The texture is 64 by 4, so u up to
        // 60 and v up to 3 stay inside the filled block.
        gr_draw_textured_triangle(600, 200, 0, 0, 640, 200, 60, 0, 600, 240, 0, 3, 0, 0, 0x100 | 10);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(px(100 + x, 100 + y), c) << "scale " << scale << ", rectangle (" << x << ", " << y << ")";
        for (int y = 0; y < 38; ++y)
            for (int x = 0; x < 38 - y; ++x) {
                ASSERT_EQ(px(100 + x, 200 + y), c) << "scale " << scale << ", triangle (" << x << ", " << y << ")";
                ASSERT_EQ(px(600 + x, 200 + y), c) << "scale " << scale << ", 15-bit (" << x << ", " << y << ")";
            }
        // At scale 1 the VRAM checks above are the whole test. At larger scales the buffer is
        // checked at its own resolution, where row y of the triangle ends at 40 * scale - y, again
        // with a margin kept to the sloped edge.
        if (scale > 1) {
            for (int y = 0; y < 20 * scale; ++y)
                for (int x = 0; x < 40 * scale; ++x)
                    ASSERT_EQ(hr(100 * scale + x, 100 * scale + y), c) << "scale " << scale << " rectangle, buffer";
            for (int y = 0; y < 38 * scale; ++y)
                for (int x = 0; x < 38 * scale - y; ++x) {
                    ASSERT_EQ(hr(100 * scale + x, 200 * scale + y), c) << "scale " << scale << " triangle, buffer";
                    ASSERT_EQ(hr(600 * scale + x, 200 * scale + y), c) << "scale " << scale << " 15-bit, buffer";
                }
        }
        // 128 gives the factor 16, and (t * 16) >> 4 is t again, so what is drawn after this is
        // not tinted.
        gr_set_color_modulation(128, 128, 128, 0);
    }
    gr_set_scale(1);

    // And a gradient steps by at most one level from pixel to pixel, never back.
    std::fill(vram.begin(), vram.end(), 0);
    // Red rises by 31 / 64 per pixel, less than half a level, so truncation can advance it by one
    // at most. A jump of two or a step back would mean that something was added to the value.
    gr_draw_gouraud_triangle(0, 0, rgb15(0, 0, 0), 64, 0, rgb15(31, 31, 31), 0, 64, rgb15(0, 0, 0));
    for (int y = 0; y < 60; ++y)
        for (int x = 1; x < 60 - y; ++x) {
            // The three channels share the same gradient, so reading red alone is enough.
            const int prev = px(x - 1, y) & 31, cur = px(x, y) & 31;
            ASSERT_TRUE(cur == prev || cur == prev + 1) << "row " << y << " column " << x;
        }
}

// ---------------------------------------------------------------------------------------
// Semi-transparency and the mask bit

class Blending : public SwFixture {};

TEST_F(Blending, FourModesPerChannel)
{
    struct Case {
        // With D the old pixel and F the new colour, the modes are (D + F) >> 1, min(D + F, 31),
        // max(D - F, 0) and min(D + (F >> 2), 31). Mode 3 with D 30 and F 12 gives 33, clamped to
        // 31; with F 3 the added quarter is already 0.
        int mode, dst, src, expected;
    } cases[] = {
        {0, 10, 20, 15}, {0, 31, 0, 15}, {0, 31, 31, 31}, {0, 1, 0, 0},
        {1, 20, 20, 31}, {1, 3, 4, 7},   {1, 31, 1, 31},
        {2, 10, 20, 0},  {2, 20, 10, 10}, {2, 5, 5, 0},
        {3, 30, 12, 31}, {3, 10, 12, 13}, {3, 0, 3, 0},
    };
    // The whole of VRAM is opened for drawing, so clipping plays no part in the results.
    gr_set_draw_area(0, 0, 1023, 511);
    for (const Case& c : cases) {
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = channel * 5;
            // The other two channels carry fixed values that must not leak across.
            const uint16_t dst = uint16_t((c.dst << shift) | (channel == 0 ? (17 << 5) : 17));
            const uint16_t src = uint16_t(c.src << shift);
            px(0, 0) = dst;
            gr_set_semi_transparency(1, c.mode);
            gr_draw_flat_rect(0, 0, 1, 1, src);
            EXPECT_EQ((px(0, 0) >> shift) & 31, c.expected)
                << "mode " << c.mode << " D " << c.dst << " F " << c.src << " channel " << channel;
            // The neighbour that holds 17 is green when red is under test and red otherwise. The
            // source is 0 there, so a change beyond the mode's own rule can only have come from
            // the tested channel, as a carry or a borrow.
            const int other_shift = channel == 0 ? 5 : 0;
            const int other_src = 0;
            const int other_dst = 17;
            int other_expected = other_dst;
            // Averaging is the one mode that alters a channel whose source is 0: 17 becomes 8. The
            // other three add or subtract nothing and leave 17.
            if (c.mode == 0)
                other_expected = (other_dst + other_src) >> 1;
            EXPECT_EQ((px(0, 0) >> other_shift) & 31, other_expected) << "mode " << c.mode << " neighbour channel";
        }
    }
}

// The mode is set to additive but switched off. Had it been applied, the pixel would read 13, 14,
// 15 instead of the source's 3, 4, 5.
TEST_F(Blending, SemiTransparencyOffDrawsTheSourceAndBit15IsNeverCarriedOver)
{
    px(0, 0) = rgb15(10, 10, 10);
    gr_set_semi_transparency(0, 1);
    gr_draw_flat_rect(0, 0, 1, 1, uint16_t(0x8000 | rgb15(3, 4, 5)));
    EXPECT_EQ(px(0, 0), rgb15(3, 4, 5)) << "a colour's own bit 15 is not stored";
}

// Both draws of an entry must colour pixels (0, 0) and (1, 0) red when nothing prevents it, so a
// new entry in the table has to do the same.
TEST_F(Blending, MaskCheckKeepsMarkedPixelsAndSetMaskMarksEveryWrite)
{
    // Column 0 marked, column 1 not.
    struct Draw {
        const char* name;
        // A lambda without captures converts to a plain function pointer, which lets one table
        // hold calls with quite different parameters.
        void (*draw)();
    } draws[] = {
        {"flat rect", [] { gr_draw_flat_rect(0, 0, 2, 1, rgb15(31, 0, 0)); }},
        {"triangle", [] { gr_draw_flat_triangle(0, 0, 8, 0, 0, 8, rgb15(31, 0, 0)); }},
        {"gouraud", [] { gr_draw_gouraud_triangle(0, 0, rgb15(31, 0, 0), 8, 0, rgb15(31, 0, 0), 0, 8, rgb15(31, 0, 0)); }},
        {"line", [] { gr_draw_line(0, 0, 1, 0, rgb15(31, 0, 0)); }},
        {"textured rect", [] { gr_draw_textured_rect(0, 0, 2, 1, 0, 0, 0, 0, 0x100 | 8); }},
        {"textured triangle", [] { gr_draw_textured_triangle(0, 0, 0, 0, 8, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0x100 | 8); }},
    };
    for (const Draw& d : draws) {
        std::fill(vram.begin(), vram.end(), 0);
        px(512, 0) = rgb15(31, 0, 0); // the 15-bit texel at page x 8, (0, 0)
        // Two equal texels, so that it does not matter if the triangle's interpolated u at pixel 1
        // falls just below 1 and reads texel 0.
        px(513, 0) = rgb15(31, 0, 0);
        px(0, 0) = uint16_t(0x8000 | rgb15(0, 5, 0));
        px(1, 0) = rgb15(0, 5, 0);
        // The first argument marks what is written, the second protects pixels whose bit 15 is
        // set. This half tests the protection alone.
        gr_set_mask_bits(0, 1);
        d.draw();
        EXPECT_EQ(px(0, 0), 0x8000 | rgb15(0, 5, 0)) << d.name << ": a marked pixel is kept";
        EXPECT_EQ(px(1, 0), rgb15(31, 0, 0)) << d.name << ": an unmarked pixel is drawn";

        // The first draw turned pixel 1 red, so it is set back to green. Pixel 0 was protected and
        // is still green with its mark, which is what the second draw needs to show that a mark
        // alone protects nothing.
        px(1, 0) = rgb15(0, 5, 0);
        gr_set_mask_bits(1, 0);
        d.draw();
        EXPECT_EQ(px(0, 0), 0x8000 | rgb15(31, 0, 0)) << d.name << ": without the check it is drawn";
        EXPECT_EQ(px(1, 0), 0x8000 | rgb15(31, 0, 0)) << d.name << ": set-mask marks the write";
    }
}

// ---------------------------------------------------------------------------------------
// Texel fetch

class Texels : public SwFixture {
protected:
    // Draws the single texel (u, v) of a page at (1000, 500) and returns the pixel.
    uint16_t sample(int u, int v, uint16_t tpage, uint16_t clut_x = 0, uint16_t clut_y = 0)
    {
        // A known value goes in first, so a transparent texel, which writes nothing, returns
        // 0x1234 and not a leftover from an earlier call. The pixel must stay clear of the
        // textures and palettes that a test sets up.
        px(1000, 500) = 0x1234;
        gr_draw_textured_rect(1000, 500, 1, 1, u, v, clut_x, clut_y, tpage);
        return px(1000, 500);
    }
};

// The low four bits of a page value count in steps of 64 columns and kPageY moves the page down to
// row 256. The depth sits in bits 7 and 8.
constexpr uint16_t kDepth4 = 0x000, kDepth8 = 0x080, kDepth15 = 0x100, kDepth15b = 0x180, kPageY = 0x10;

// A 4-bit texel lies in column page * 64 + u / 4, nibble u % 4 counted from the low end. For page
// 15 and u 255 that is column 960 + 63 = 1023 and the top nibble, so 0xA000 selects entry 10. An
// 8-bit texel lies in column page * 64 + u / 2, with odd u in the high byte.
TEST_F(Texels, DepthsPagesAndPalettes)
{
    struct Case {
        const char* name;
        int u, v;
        uint16_t tpage, clut_x, clut_y;
        int word_x, word_y;
        uint16_t word;      // texture word written at (word_x, word_y)
        // Palettes wrap within their row: entry 127 of a palette at x 1000 is read from column
        // 1127 & 1023 = 103.
        int clut_entry_x;   // palette entry the index selects (-1: direct colour)
        uint16_t expected;
    } cases[] = {
        {"4-bit, page x 15, u 255: column 1023, top nibble", 255, 0, kDepth4 | 15, 0, 480, 1023, 0, 0xA000, 10, rgb15(1, 2, 3)},
        {"4-bit, u 4: next word, low nibble", 4, 3, kDepth4 | 15, 0, 480, 961, 3, 0x0005, 5, rgb15(4, 5, 6)},
        {"4-bit, u 6: third nibble", 6, 3, kDepth4 | 2, 16, 481, 129, 3, 0x0F00, 16 + 15, rgb15(7, 8, 9)},
        {"8-bit, page (2, 256), u 3: high byte", 3, 5, kDepth8 | kPageY | 2, 1000, 490, 129, 261, 0x7F00, (1000 + 127) & 1023, rgb15(9, 9, 9)},
        {"8-bit, u 2: low byte", 2, 5, kDepth8 | 2, 0, 490, 129, 5, 0x00FE, 254, rgb15(3, 0, 31)},
        {"15-bit direct, page x 1", 200, 10, kDepth15 | 1, 0, 0, 264, 10, rgb15(20, 21, 22), -1, rgb15(20, 21, 22)},
        {"depth 3 reads like 15-bit", 7, 0, kDepth15b | 4, 0, 0, 263, 0, rgb15(1, 31, 1), -1, rgb15(1, 31, 1)},
        {"page y 256, v 255: row 511", 0, 255, kDepth15 | kPageY | 3, 0, 0, 192, 511, rgb15(5, 0, 0), -1, rgb15(5, 0, 0)},
    };
    for (const Case& c : cases) {
        std::fill(vram.begin(), vram.end(), 0);
        px(c.word_x, c.word_y) = c.word;
        // Just the selected palette entry is filled. A wrong column, nibble or byte then normally
        // reads a 0, which is transparent, and sample() returns its marker.
        if (c.clut_entry_x >= 0)
            px(c.clut_entry_x, c.clut_y) = c.expected;
        EXPECT_EQ(sample(c.u, c.v, c.tpage, c.clut_x, c.clut_y), c.expected) << c.name;
    }
}

// Rows of a sprite are decoded a texture word (or sixteen texels) at a time; every pixel
// must still be the texel the per-texel rule gives, across the wrap of u at 256, the page
// running past column 1023, odd starting texels and palettes that do or do not wrap.
TEST_F(Texels, SpriteRowsMatchThePerTexelRule)
{
    // The fixed seed makes the texture the same on every run, so a failure can be repeated.
    uint32_t seed = 99;
    for (int v = 0; v < 8; ++v)
        for (int x = 960; x < 1024; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The upper half of the state is used because the low bits of such a generator repeat
            // after very short periods.
            px(x, v) = uint16_t(seed >> 16);
        }
    for (int x = 0; x < 64; ++x) // the page's wrapped columns
        px(x, 0) = px(x, 1) = px(x, 2) = uint16_t(0x1234 * (x + 1));
    for (int i = 0; i < 16; ++i) {
        // Entry 3 is the transparent one, and the other odd entries carry bit 15. The first
        // palette therefore tests skipped pixels and the removal of bit 15 within the same decoded
        // word.
        px(1000 + i, 480) = i == 3 ? 0 : uint16_t(0x8000 * (i & 1) | rgb15(i, 31 - i, i * 2));
        // This palette wraps after four entries, at columns 1020 to 1023, and goes on at column 0.
        // Bit 15 is set in all of its entries, so none is transparent.
        px((1020 + i) & 1023, 481) = uint16_t(rgb15(31 - i, i, 7) | 0x8000);
    }
    struct Palette {
        uint16_t x, y;
    } palettes[] = {{1000, 480}, {1020, 481}};
    for (const Palette& pal : palettes)
        for (int u0 : {0, 1, 3, 5, 200, 250, 255})
            for (int w : {1, 7, 16, 17, 40, 64, 100}) {
                // The background is wider than the widest sprite of 100 pixels, so the pixel just
                // past the end can be checked for an overrun.
                for (int x = 0; x < 128; ++x)
                    px(x, 300) = 0x7777;
                gr_draw_textured_rect(0, 300, w, 1, u0, 2, pal.x, pal.y, kDepth4 | 15);
                for (int k = 0; k < w; ++k) {
                    // The per-texel function is the reference for the row decoder. With u0 250 and
                    // width 7, the last pixel reads u 256 & 255 = 0.
                    const uint16_t texel = sw::texel_fetch((u0 + k) & 255, 2, kDepth4 | 15, pal.x, pal.y);
                    // A zero texel leaves the background, and bit 15 of a texel is not stored
                    // because set-mask is off.
                    const uint16_t expected = texel ? uint16_t(texel & 0x7FFF) : 0x7777;
                    ASSERT_EQ(px(k, 300), expected) << "palette x " << pal.x << ", u0 " << u0 << ", width " << w << ", pixel " << k;
                }
                ASSERT_EQ(px(w, 300), 0x7777);
            }
}

// The texture words at the very end of VRAM (page x 15, page y 256, v 255): spans reading
// them are drawn from them and nothing past them is read (the sanitizer build sees a read
// past the array), at every scale.
TEST_F(Texels, TheLastTextureWordsOfVramAreReadWithinIt)
{
    uint32_t seed = 7;
    for (int x = 960; x < 1024; ++x) {
        seed = seed * 1664525u + 1013904223u;
        px(x, 511) = uint16_t(seed >> 16);
    }
    for (int i = 0; i < 16; ++i)
        px(i, 480) = i == 5 ? 0 : rgb15(i, 31 - i, 2 * i);
    constexpr uint16_t kLastPage = kDepth4 | kPageY | 15;
    for (int scale : {1, 2, 4}) {
        gr_set_scale(scale);
        // The starting texels give different widths and alignments but all end on u 255. From 180
        // the span is 76 pixels and begins in column 1005; from 248 it is 8 pixels and reads just
        // the last two words of the row.
        for (int u0 : {180, 192, 199, 200, 224, 248}) {
            const int w = 255 - u0 + 1;
            // Both targets need the background, because transparent texels must leave it untouched
            // in each. The 80 columns cover the widest span of 76.
            gr_fill_rect(100, 100, 80, 4, 0x7777); // VRAM and the buffer
            // A one-row sprite half and a rectangle over the same texels.
            gr_draw_textured_triangle(100, 100, u0, 255, 100 + w, 100, 255 + 1, 255, 100, 101, u0, 255, 0, 480, kLastPage);
            gr_draw_textured_rect(100, 102, w, 1, u0, 255, 0, 480, kLastPage);
            for (int row : {100, 102})
                for (int k = 0; k < w; ++k) {
                    // No wrap is needed here, since u0 + k reaches 255 at most.
                    const uint16_t texel = sw::texel_fetch(u0 + k, 255, kLastPage, 0, 480);
                    const uint16_t expected = texel ? uint16_t(texel & 0x7FFF) : 0x7777;
                    ASSERT_EQ(px(100 + k, row), expected) << "scale " << scale << ", u0 " << u0 << ", row " << row << ", pixel " << k;
                    if (scale > 1) {
                        // Column scale * (100 + k) is the first buffer pixel of the block that
                        // belongs to VRAM pixel 100 + k.
                        ASSERT_EQ(hr(scale * (100 + k), scale * row), expected)
                            << "scale " << scale << ", u0 " << u0 << ", row " << row << ", pixel " << k;
                    }
                }
        }
    }
}

// The window word holds four 5-bit fields in units of 8 texels: mask u, mask v, offset u, offset
// v. The coordinate read is (c & ~(mask * 8)) | ((offset & mask) * 8). For mask v 2 and offset v
// 3, v 5 becomes 5 | 16 = 21; bit 0 of the offset lies outside the mask and drops out.
TEST_F(Texels, TextureWindowReplacesMaskedBitsWithTheOffset)
{
    // A 15-bit page whose texel (u, v) encodes u and v.
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 256; ++u)
            px(u, v) = uint16_t(0x4000 | (v << 8) | u);
    struct Case {
        uint32_t window;
        int u, v, read_u, read_v;
    } cases[] = {
        {0, 37, 5, 37, 5},
        {1 | (1 << 10), 0, 0, 8, 0},
        {1 | (1 << 10), 15, 0, 15, 0},
        {1 | (1 << 10), 16, 0, 24, 0},
        {1 | (0 << 10), 8, 0, 0, 0},
        {1 | (3 << 10), 0, 0, 8, 0}, // offset bits outside the mask are ignored
        {(2 << 5) | (3 << 15), 0, 0, 0, 16},
        {(2 << 5) | (3 << 15), 0, 5, 0, 21},
        {(2 << 5) | (3 << 15), 0, 16, 0, 16},
        {31 | (31 << 5) | (3 << 10) | (1 << 15), 200, 40, 24, 8},
    };
    for (const Case& c : cases) {
        gr_set_texture_window(c.window);
        // v stays below 64 and so fits in bits 8 to 13. The constant bit 14 keeps the texel for
        // (0, 0) from being 0, which would be transparent.
        EXPECT_EQ(sample(c.u, c.v, kDepth15), 0x4000 | (c.read_v << 8) | c.read_u)
            << "window 0x" << std::hex << c.window << std::dec << " (u " << c.u << ", v " << c.v << ")";
    }
}

// Transparency depends on the whole 16-bit word being 0, so 0x8000 is a visible black. With
// blending on, bit 15 of the texel decides for each pixel whether it is blended or drawn opaque.
TEST_F(Texels, TransparentBlackAndBit15SelectingSemiTransparency)
{
    px(0, 0) = 0x0000;
    px(1, 0) = 0x8000;
    px(2, 0) = uint16_t(0x8000 | rgb15(5, 0, 0));
    px(3, 0) = rgb15(5, 0, 0);
    struct Case {
        const char* name;
        int u;
        int semi_mode; // -1 off
        // The averaged case gives (10 + 0) >> 1 = 5 and the additive one 10 + 5 = 15. The opaque
        // case expects 5, the texel itself, although additive blending is switched on.
        uint16_t dst, expected;
    } cases[] = {
        {"0x0000 is not written", 0, -1, rgb15(10, 0, 0), rgb15(10, 0, 0)},
        {"0x8000 is drawn black", 1, -1, rgb15(10, 0, 0), 0},
        {"0x8000 black is blended", 1, 0, rgb15(10, 0, 0), rgb15(5, 0, 0)},
        {"bit 15 set: blended", 2, 1, rgb15(10, 0, 0), rgb15(15, 0, 0)},
        {"bit 15 clear: drawn opaque", 3, 1, rgb15(10, 0, 0), rgb15(5, 0, 0)},
    };
    for (const Case& c : cases) {
        gr_set_semi_transparency(c.semi_mode >= 0, c.semi_mode >= 0 ? c.semi_mode : 0);
        px(1000, 500) = c.dst;
        gr_draw_textured_rect(1000, 500, 1, 1, c.u, 0, 0, 0, kDepth15);
        EXPECT_EQ(px(1000, 500), c.expected) << c.name;
    }
}

// Each channel is min((t * (m >> 3)) >> 4, 31). Red 20 at 255 gives 20 * 31 >> 4 = 38, clamped to
// 31; blue 31 at 64 gives 31 * 8 >> 4 = 15; green 10 at 8 gives 10 >> 4 = 0. With raw set, the
// factors are ignored.
TEST_F(Texels, ColourModulation)
{
    px(0, 0) = rgb15(20, 10, 31);
    struct Case {
        int r, g, b, raw;
        uint16_t expected;
    } cases[] = {
        {128, 128, 128, 0, rgb15(20, 10, 31)},
        {255, 128, 64, 0, rgb15(31, 10, 15)},
        {0, 8, 255, 0, rgb15(0, 0, 31)},
        {64, 64, 64, 1, rgb15(20, 10, 31)},
    };
    for (const Case& c : cases) {
        gr_set_color_modulation(c.r, c.g, c.b, c.raw);
        EXPECT_EQ(sample(0, 0, kDepth15), c.expected) << "modulation " << c.r << "/" << c.g << "/" << c.b << " raw " << c.raw;
    }
}

// ---------------------------------------------------------------------------------------
// Filtered fetch

// ---------------------------------------------------------------------------------------
// Fills

class Fills : public SwFixture {};

// Fills of every short width and of wide ones, at columns and rows where they wrap past
// VRAM's right and lower edges, leave the rectangle's pixels (at VRAM's size at most) in
// the colour and every other pixel as it was, with the wide stores and without them, in
// VRAM and in the high-resolution buffer.
TEST_F(Fills, PaintTheirRectangleAndNothingElse)
{
    struct Place {
        int x, y;
    };
    // The last two places reach the edges quickly: from (1017, 509) a fill wraps after 7 columns
    // and 3 rows, from (1023, 511) after a single one of each.
    static constexpr Place kPlaces[] = {{0, 0}, {3, 7}, {100, 200}, {1000, 300}, {1017, 509}, {1023, 511}};
    std::vector<int> widths;
    for (int w = 0; w <= 70; ++w)
        widths.push_back(w);
    // 1030 and 2000 exceed VRAM's width and must paint the same as 1024, a full row.
    for (int w : {127, 128, 129, 320, 640, 1023, 1024, 1030, 2000})
        widths.push_back(w);
    for (bool wide : {true, false}) {
        sw::set_avx2_allowed(wide);
        for (int scale : {1, 2}) {
            gr_set_scale(scale);
            // The generator restarts for each scale, with a seed that does not depend on wide, so
            // both store paths get the same sequence of heights, colours and backgrounds.
            Rng rng{0x5EEDull + uint64_t(scale)};
            for (const Place p : kPlaces)
                for (int w : widths) {
                    const int h = rng.in(0, 5);
                    const uint16_t color = uint16_t(rng.next());
                    // A random background makes a stray write show up almost surely, which a
                    // uniform one would not do for a colour equal to it.
                    for (size_t i = 0; i < vram.size(); ++i)
                        vram[i] = uint16_t(rng.next());
                    // The model paints pixel by pixel with both coordinates wrapped. It expects
                    // the colour with all 16 bits, so a fill, unlike a drawn rectangle, stores bit
                    // 15 as given.
                    std::vector<uint16_t> want = vram;
                    for (int r = 0; r < std::min(h, 512); ++r)
                        for (int k = 0; k < std::min(w, 1024); ++k)
                            want[size_t((p.y + r) & 511) * 1024 + size_t((p.x + k) & 1023)] = color;
                    gr_fill_rect(p.x, p.y, w, h, color);
                    size_t differ = 0, first = 0;
                    for (size_t i = 0; i < vram.size(); ++i)
                        if (vram[i] != want[i] && differ++ == 0)
                            first = i;
                    ASSERT_EQ(differ, 0u) << "wide " << wide << ", scale " << scale << ", fill at (" << p.x << ", "
                                          << p.y << ") " << w << " x " << h << ": first at (" << first % 1024 << ", "
                                          << first / 1024 << ")";
                    // The factors 2 below rely on 2 being the one scale above 1 in this test. The
                    // part of a fill that wraps around is checked in VRAM but not in the buffer.
                    if (scale > 1 && h > 0 && w > 0) {
                        // The buffer's blocks of the fill's pixels up to VRAM's right and
                        // lower edges.
                        const int x1 = std::min(p.x + std::min(w, 1024), 1024);
                        for (int r = p.y * 2; r < std::min((p.y + h) * 2, 1024); ++r)
                            for (int c = p.x * 2; c < x1 * 2; ++c)
                                ASSERT_EQ(hr(c, r), color) << "wide " << wide << ", fill at (" << p.x << ", "
                                                           << p.y << ") " << w << " x " << h << ", buffer (" << c
                                                           << ", " << r << ")";
                    }
                }
        }
    }
    // The loops end with the wide stores switched off and the scale at 2, so both are put back
    // here.
    sw::set_avx2_allowed(true);
    gr_set_scale(1);
}

class Filtering : public SwFixture {};

// Texel centres lie at .5, so u 0.75 is a quarter of the way to the right neighbour: (8 * 192 + 24
// * 64) / 256 = 12. A transparent neighbour is left out and not mixed in as black, which would
// give 6. Bit 15 follows the side with more weight, 192 against 64 here.
TEST_F(Filtering, WeightsNeighboursAndVotesTheMaskBit)
{
    struct Case {
        const char* name;
        uint16_t base, right;
        float u, v;
        uint16_t expected;
    } cases[] = {
        // u 0.75: neighbour to the right with weight 64 of 256; v 0.5: no vertical weight.
        {"three quarters base, one quarter right", rgb15(8, 0, 0), rgb15(24, 0, 0), 0.75f, 0.5f, rgb15(12, 0, 0)},
        {"a transparent neighbour weighs nothing", rgb15(8, 0, 0), 0, 0.75f, 0.5f, rgb15(8, 0, 0)},
        {"a transparent base texel is transparent", 0, rgb15(24, 0, 0), 0.75f, 0.5f, 0},
        {"base with bit 15 carries the vote", uint16_t(0x8000 | rgb15(8, 0, 0)), rgb15(24, 0, 0), 0.75f, 0.5f, uint16_t(0x8000 | rgb15(12, 0, 0))},
        {"a quarter with bit 15 loses the vote", rgb15(8, 0, 0), uint16_t(0x8000 | rgb15(24, 0, 0)), 0.75f, 0.5f, rgb15(12, 0, 0)},
        {"at the texel centre only the base counts", rgb15(8, 0, 0), rgb15(24, 0, 0), 0.5f, 0.5f, rgb15(8, 0, 0)},
    };
    for (const Case& c : cases) {
        px(0, 0) = c.base;
        px(1, 0) = c.right;
        // The fetch is called directly, with no draw involved, so its result still has bit 15 and
        // the vote can be read from it.
        EXPECT_EQ(sw::texel_fetch_bilinear(c.u, c.v, kDepth15, 0, 0), c.expected) << c.name;
    }
}

// The limits are the lowest and highest texel that the primitive covers, with the end coordinate
// excluded: u 10 and width 16 give 10 to 25. A range that passes 256, such as 250 plus 12, opens
// up to 0 to 255. Running backwards from 20 to 10 reads 20 down to 11.
TEST_F(Filtering, TextureCoordinateLimits)
{
    gr_set_texture_filter(1);
    struct Case {
        const char* name;
        void (*draw)();
        int u_min, u_max, v_min, v_max;
    } cases[] = {
        {"rect u 10 width 16", [] { gr_draw_textured_rect(0, 300, 16, 4, 10, 20, 0, 0, kDepth15); }, 10, 25, 20, 23},
        {"rect crossing 256", [] { gr_draw_textured_rect(0, 300, 12, 1, 250, 0, 0, 0, kDepth15); }, 0, 255, 0, 0},
        {"scaled rect running backwards", [] { gr_draw_textured_rect_scaled(0, 300, 8, 8, 20, 5, 10, 15, 0, 0, kDepth15); }, 11, 20, 5, 14},
        {"triangle with axis-aligned gradients", [] { gr_draw_textured_triangle(0, 300, 0, 0, 16, 300, 16, 0, 0, 316, 0, 16, 0, 0, kDepth15); }, 0, 15, 0, 15},
        {"triangle whose u runs against x", [] { gr_draw_textured_triangle(0, 300, 16, 0, 16, 300, 0, 0, 0, 316, 16, 16, 0, 0, kDepth15); }, 1, 16, 0, 15},
        {"rotated mapping keeps both ends", [] { gr_draw_textured_triangle(0, 300, 0, 0, 16, 300, 16, 16, 0, 316, 16, 16, 0, 0, kDepth15); }, 0, 16, 0, 16},
    };
    for (const Case& c : cases) {
        c.draw();
        // uv_lim is stored as u minimum, v minimum, u maximum, v maximum, so the indices are
        // reordered here to match the table.
        EXPECT_EQ((std::vector<int>{sw::g_state.uv_lim[0], sw::g_state.uv_lim[2], sw::g_state.uv_lim[1], sw::g_state.uv_lim[3]}),
                  (std::vector<int>{c.u_min, c.u_max, c.v_min, c.v_max}))
            << c.name;
    }
    gr_set_texture_filter(0);
    gr_draw_textured_rect(0, 300, 4, 4, 100, 100, 0, 0, kDepth15);
    // The last filtered draw left the u minimum at 0, so a draw that still set the limits would
    // put 100 here.
    EXPECT_EQ(sw::g_state.uv_lim[0], 0) << "the limits are set only while filtering";
}

// ---------------------------------------------------------------------------------------
// Textured triangles

class TexturedTriangles : public SwFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, so that the texture is written into the state it
        // leaves behind.
        SwFixture::SetUp();
        // Page at x 512 (page 8), 15-bit, texel (u, v) = 0x4000 | v << 7 | u for u < 128, v < 64.
        for (int v = 0; v < 64; ++v)
            for (int u = 0; u < 128; ++u)
                px(512 + u, v) = uint16_t(0x4000 | (v << 7) | u);
    }
    static constexpr uint16_t kPage = kDepth15 | 8;
    // These undo the texel layout: u in the low seven bits, v in the six above. Bit 14 is set in
    // every texel, so a pixel that was drawn is never 0.
    int u_at(int x, int y) { return px(x, y) & 127; }
    int v_at(int x, int y) { return (px(x, y) >> 7) & 63; }
};

TEST_F(TexturedTriangles, AffineMappingFollowsTheVertices)
{
    // u runs from 0 to 64 over 64 columns and v likewise over 64 rows, so pixel (x, 100 + y)
    // should show texel (x, y).
    gr_draw_textured_triangle(0, 100, 0, 0, 64, 100, 64, 0, 0, 164, 0, 64, 0, 0, kPage);
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < 63 - y; ++x) {
            ASSERT_NE(px(x, 100 + y), 0) << "(" << x << ", " << y << ") not drawn";
            // Float interpolation may land a hair below a whole texel, never above.
            ASSERT_TRUE(u_at(x, 100 + y) == x || u_at(x, 100 + y) == x - 1) << "u at (" << x << ", " << y << ")";
            ASSERT_TRUE(v_at(x, 100 + y) == y || v_at(x, 100 + y) == y - 1) << "v at (" << x << ", " << y << ")";
        }
}

// An opaque raw 4-bit triangle (the common sprite half) on every texel path marks exactly
// the rows it writes: the texture's rows 4-7 are transparent, so the rows that read them
// are left as they were and stay unmarked.
TEST_F(TexturedTriangles, OpaqueRawFourBitTrianglesMarkTheRowsTheyWrite)
{
    constexpr uint16_t page4 = 10, clut_x = 640, clut_y = 500;
    px(clut_x + 1, clut_y) = rgb15(31, 0, 0);
    // A word of 0x1111 holds four texels of index 1, the red entry. A word of 0 selects index 0,
    // whose palette entry was never filled and is therefore transparent.
    for (int v = 0; v < 16; ++v)
        for (int w = 0; w < 4; ++w)
            px(640 + w, v) = v >= 4 && v < 8 ? 0x0000 : 0x1111;
    gr_set_color_modulation(128, 128, 128, 1);
    struct Path {
        const char* name;
        bool ssse3, avx2, avx512;
    };
    for (const Path& path : {Path{"AVX-512 where available", true, true, true}, Path{"AVX2", true, true, false},
                             Path{"portable", false, false, false}}) {
        // Each path allows or forbids the three instruction sets explicitly, so nothing carries
        // over from the path before it.
        sw::set_ssse3_allowed(path.ssse3);
        sw::set_avx2_allowed(path.avx2);
        sw::set_avx512_allowed(path.avx512);
        for (int y = 0; y < 40; ++y)
            for (int x = 100; x < 140; ++x)
                px(x, y) = 0;
        gpu_vram_dirty_set_tracking(1);
        // Marks from earlier writes are dropped, so that the mask afterwards describes just the
        // two triangles.
        gpu_vram_dirty_clear();
        gr_draw_textured_triangle(100, 10, 0, 0, 116, 10, 15, 0, 100, 26, 0, 15, clut_x, clut_y, page4);
        // The second half shares the diagonal with the first, and together they cover the 16 by 16
        // square in rows 10 to 25.
        gr_draw_textured_triangle(116, 10, 15, 0, 116, 26, 15, 15, 100, 26, 0, 15, clut_x, clut_y, page4);
        // The rows actually written are collected from the pixels, one bit per row. The first word
        // of the dirty mask has 64 bits, enough for the 40 rows scanned.
        uint64_t written = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 100; x < 140; ++x)
                if (px(x, y) != 0)
                    written |= uint64_t(1) << y;
        EXPECT_NE(written, 0u) << path.name;
        // If all 16 rows had been written, the comparison below could not tell marking written
        // rows from marking the triangle's whole height.
        EXPECT_NE(written, uint64_t(0xFFFF) << 10) << path.name << ": some rows read only transparent texels";
        EXPECT_EQ(gpu_vram_dirty_mask()[0], written) << path.name;
    }
    sw::set_ssse3_allowed(true);
    sw::set_avx2_allowed(true);
    sw::set_avx512_allowed(true);
}

TEST_F(TexturedTriangles, PerspectiveWeightsBendTheMapping)
{
    // Equal weights give exactly the affine picture.
    gr_draw_textured_triangle(0, 100, 0, 0, 64, 100, 64, 0, 0, 164, 0, 64, 0, 0, kPage);
    std::vector<uint16_t> affine(vram.begin() + 100 * 1024, vram.begin() + 170 * 1024);
    // The affine picture is wiped first; otherwise the comparison would hold even if the weighted
    // triangle drew nothing.
    std::fill(vram.begin() + 100 * 1024, vram.begin() + 170 * 1024, 0);
    gr_set_perspective_triangle(1, 0.5f, 0.5f, 0.5f);
    gr_draw_textured_triangle(0, 100, 0, 0, 64, 100, 64, 0, 0, 164, 0, 64, 0, 0, kPage);
    EXPECT_TRUE(std::equal(affine.begin(), affine.end(), vram.begin() + 100 * 1024));

    // The right vertex four times as far away: at x 32 of row 0, q = 0.625 and u·q = 8,
    // so u = 12.8 where the affine mapping says 32.
    EXPECT_EQ(gr_set_perspective_triangle(1, 1.0f, 0.25f, 1.0f), 1);
    gr_draw_textured_triangle(0, 100, 0, 0, 64, 100, 64, 0, 0, 164, 0, 64, 0, 0, kPage);
    EXPECT_EQ(u_at(32, 100), 12);
    EXPECT_EQ(u_at(0, 100), 0);
    EXPECT_EQ(sw::g_state.perspective_valid, 0) << "weights describe one triangle only";

    // Weights that are not all positive are refused and the mapping stays affine.
    EXPECT_EQ(gr_set_perspective_triangle(1, 1.0f, 0.0f, 1.0f), 0);
    gr_draw_textured_triangle(0, 100, 0, 0, 64, 100, 64, 0, 0, 164, 0, 64, 0, 0, kPage);
    EXPECT_TRUE(std::equal(affine.begin(), affine.end(), vram.begin() + 100 * 1024));
    // The two accepted sets of weights count, the equal one and the one with 0.25. The refused set
    // does not, and neither do the triangles drawn without weights.
    EXPECT_EQ(sw_perspective_triangle_count(), 2);
}

// Precise positions and weights belong to the next triangle drawn. One that is rejected must use
// them up as well, or the triangle after it would be drawn with positions and weights that are not
// its own.
TEST_F(TexturedTriangles, CollinearVerticesDrawNothingButStillClearTheExtras)
{
    gr_set_precise_triangle(1, 0, 0, 0, 0, 0, 0);
    gr_set_perspective_triangle(1, 1, 1, 1);
    gr_draw_textured_triangle(0, 100, 0, 0, 8, 108, 8, 8, 16, 116, 16, 16, 0, 0, kPage);
    gr_draw_shaded_textured_triangle(0, 100, 0, 0, 0x808080, 8, 108, 8, 8, 0x808080, 16, 116, 16, 16, 0x808080, 0, 0, kPage, 0);
    EXPECT_EQ(coverage(0, 100, 20, 120).find('#'), std::string::npos);
    EXPECT_EQ(sw::g_state.precise_valid, 0);
    EXPECT_EQ(sw::g_state.perspective_valid, 0);
}

// In one line on the integer grid but not at the precise positions: the test is made on the
// integer vertices, so the high-resolution pass draws nothing either.
TEST_F(TexturedTriangles, CollinearIntegerVerticesDrawNothingAtAnyScale)
{
    gr_set_scale(2);
    const auto fx = [](int v) { return int32_t(v) << 16; };
    // The precise points (0, 100), (8, 100) and (16, 116) do span an area, whereas the integer
    // ones in the draw call all lie on y = x + 100.
    gr_set_precise_triangle(1, fx(0), fx(100), fx(8), fx(100), fx(16), fx(116));
    gr_draw_textured_triangle(0, 100, 0, 0, 8, 108, 8, 8, 16, 116, 16, 16, 0, 0, kPage);
    // The first draw used up the precise vertices even though it drew nothing, so they are set
    // again for the shaded variant.
    gr_set_precise_triangle(1, fx(0), fx(100), fx(8), fx(100), fx(16), fx(116));
    gr_draw_shaded_textured_triangle(0, 100, 0, 0, 0x808080, 8, 108, 8, 8, 0x808080, 16, 116, 16, 16, 0x808080, 0,
                                     0, kPage, 0);
    int drawn = 0;
    // At scale 2 the precise triangle would lie in rows 200 to 231 and columns 0 to 31, well
    // inside this window.
    for (int y = 190; y < 240; ++y)
        for (int x = 0; x < 40; ++x)
            drawn += hr(x, y) != 0;
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(sw::g_state.precise_valid, 0);

    // The same precise triangle on integer vertices that span an area is drawn.
    gr_set_precise_triangle(1, fx(0), fx(100), fx(8), fx(100), fx(16), fx(116));
    gr_draw_textured_triangle(0, 100, 0, 0, 8, 100, 8, 0, 16, 116, 16, 16, 0, 0, kPage);
    // At buffer row 202 the precise triangle runs from about x 2 to x 17, so column 8 is inside
    // it.
    EXPECT_NE(hr(8, 202), 0);
}

// All three vertices use texture coordinate (0, 0) and the same colour, so the whole triangle is
// one texel times one factor. Red is the low byte of the colour: 0x40 gives the factor 8, and 20 *
// 8 >> 4 = 10.
TEST_F(TexturedTriangles, ShadedTexturedModulatesByTheVertexColours)
{
    px(512, 0) = rgb15(20, 10, 30);
    struct Case {
        uint32_t rgb;
        int raw;
        uint16_t expected;
    } cases[] = {
        {0x808080, 0, rgb15(20, 10, 30)},
        {0x404040, 0, rgb15(10, 5, 15)},
        {0xFF0000, 0, rgb15(0, 0, 31)}, // blue 31 * 30 >> 4 = 58, clamped; red and green 0
        {0x000000, 1, rgb15(20, 10, 30)},
    };
    for (const Case& c : cases) {
        gr_draw_shaded_textured_triangle(0, 200, 0, 0, c.rgb, 8, 200, 0, 0, c.rgb, 0, 208, 0, 0, c.rgb, 0, 0, kPage, c.raw);
        EXPECT_EQ(px(2, 202), c.expected) << "colour 0x" << std::hex << c.rgb;
    }
}

// ---------------------------------------------------------------------------------------
// Rectangles

class Rectangles : public SwFixture {
protected:
    void SetUp() override
    {
        SwFixture::SetUp();
        for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 16; ++u)
                px(512 + u, v) = uint16_t(0x4000 | (v << 4) | u);
    }
    static constexpr uint16_t kPage = kDepth15 | 8;
    // Four bits are enough for each coordinate because the texture is 16 by 16.
    std::pair<int, int> uv(int x, int y) { return {px(x, y) & 15, (px(x, y) >> 4) & 15}; }
};

// u1 and v1 are exclusive ends, and pixel j reads u0 + j * (u1 - u0) / w, rounded down. Seven
// pixels from u 2 to 5 step by 3/7: 2, 2.43, 2.86, 3.29, 3.71, 4.14 and 4.57, so texel 2 appears
// three times. Mirroring down to texel 0 therefore needs an end of -1.
TEST_F(Rectangles, ScaledAndFlippedTextureRanges)
{
    struct Case {
        const char* name;
        int w, h, u0, v0, u1, v1;
        std::vector<int> us; // u of the pixels of row 0
        std::vector<int> vs; // v of the pixels of column 0
    } cases[] = {
        {"twice as wide", 8, 2, 0, 0, 4, 2, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 1}},
        {"mirrored in u", 4, 1, 3, 0, -1, 1, {3, 2, 1, 0}, {0}},
        {"mirrored in v", 1, 4, 0, 7, 1, 3, {0}, {7, 6, 5, 4}},
        {"shrunk to half", 4, 1, 0, 0, 8, 1, {0, 2, 4, 6}, {0}},
        {"three texels over seven pixels", 7, 1, 2, 0, 5, 1, {2, 2, 2, 3, 3, 4, 4}, {0}},
    };
    for (const Case& c : cases) {
        // Only the rows drawn into are cleared, because the texture at the top of VRAM has to
        // survive for the next case.
        std::fill(vram.begin() + 200 * 1024, vram.begin() + 220 * 1024, 0);
        gr_draw_textured_rect_scaled(100, 200, c.w, c.h, c.u0, c.v0, c.u1, c.v1, 0, 0, kPage);
        for (int j = 0; j < c.w; ++j)
            EXPECT_EQ(uv(100 + j, 200).first, c.us[j]) << c.name << " pixel " << j;
        for (int i = 0; i < c.h; ++i)
            EXPECT_EQ(uv(100, 200 + i).second, c.vs[i]) << c.name << " row " << i;
        EXPECT_EQ(px(100 + c.w, 200), 0) << c.name << ": nothing right of the rectangle";
        EXPECT_EQ(px(100, 200 + c.h), 0) << c.name << ": nothing below it";
    }
    std::fill(vram.begin() + 200 * 1024, vram.begin() + 220 * 1024, 0);
    gr_draw_textured_rect_scaled(100, 200, 0, 4, 0, 0, 4, 4, 0, 0, kPage);
    gr_draw_textured_rect_scaled(100, 200, 4, 0, 0, 0, 4, 4, 0, 0, kPage);
    EXPECT_EQ(px(100, 200), 0) << "an empty rectangle draws nothing";
}

TEST_F(Rectangles, TextureCoordinatesWrapAt256)
{
    for (int u = 250; u < 256; ++u)
        px(512 + u, 0) = uint16_t(0x4000 | u);
    // The sprite starts at u 250, so pixel 5 is the last one before the wrap. Without the wrap,
    // pixel 6 would read column 768, beyond the page.
    gr_draw_textured_rect(0, 300, 10, 1, 250, 0, 0, 0, kPage);
    EXPECT_EQ(px(5, 300), 0x4000 | 255);
    EXPECT_EQ(px(6, 300), 0x4000 | 0) << "u 256 reads texel 0";
}

// ---------------------------------------------------------------------------------------
// Lines

class Lines : public SwFixture {
protected:
    // Both corners of the box are inclusive, and the first must not lie right of or below the
    // second, or the result is empty.
    std::set<std::pair<int, int>> drawn(int x0, int y0, int x1, int y1)
    {
        std::set<std::pair<int, int>> out;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (px(x, y))
                    out.insert({x, y});
        return out;
    }
};

// The direction of a line matters when the error term ties. From (0, 0) to (1, 2) the middle point
// is (1, 1), but from (1, 2) to (0, 0) it is (0, 1). Sorting the end points before drawing would
// break one of the two.
TEST_F(Lines, BresenhamStepsWithBothEndsDrawn)
{
    using Points = std::set<std::pair<int, int>>;
    struct Case {
        int x0, y0, x1, y1;
        Points expected;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        // e2 = -dy at the first step: x moves there too.
        {0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
        {1, 2, 0, 0, {{1, 2}, {0, 1}, {0, 0}}},
        {2, 2, 2, 2, {{2, 2}}},
        {0, 4, 4, 4, {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {4, 0, 0, 2, {{4, 0}, {3, 1}, {2, 1}, {1, 2}, {0, 2}}},
    };
    for (const Case& c : cases) {
        std::fill(vram.begin(), vram.end(), 0);
        // The line is moved by 10 so that pixels drawn too far left or above would still land
        // inside VRAM and inside the box that is searched.
        gr_draw_line(c.x0 + 10, c.y0 + 10, c.x1 + 10, c.y1 + 10, rgb15(31, 31, 31));
        Points got;
        for (auto [x, y] : drawn(5, 5, 20, 20))
            got.insert({x - 10, y - 10});
        EXPECT_EQ(got, c.expected) << "line (" << c.x0 << ", " << c.y0 << ") to (" << c.x1 << ", " << c.y1 << ")";
    }
}

// Each channel is its start value plus the truncated share of the difference. Blue falls by 31
// over three steps: 31 + trunc(-10.33) = 21, then 31 + trunc(-20.67) = 11. Rounding down instead
// would give 20 and 10.
TEST_F(Lines, ShadedLineStepsEachChannelWithTruncation)
{
    gr_draw_shaded_line(0, 0, rgb15(0, 0, 31), 3, 0, rgb15(31, 6, 0));
    EXPECT_EQ(px(0, 0), rgb15(0, 0, 31));
    EXPECT_EQ(px(1, 0), rgb15(10, 2, 21));
    EXPECT_EQ(px(2, 0), rgb15(20, 4, 11));
    EXPECT_EQ(px(3, 0), rgb15(31, 6, 0));
}

TEST_F(Lines, ALineLongerThanAnyTheGpuSendsIsNotDrawn)
{
    gr_draw_line(-1000000, 5, 1000000, 5, rgb15(31, 0, 0));
    EXPECT_EQ(px(0, 5), 0);
    // This one is 4001 pixels long and enters and leaves VRAM on the way, so a limit placed too
    // low or a test on the end points alone would lose it.
    gr_draw_line(-2000, 5, 2000, 5, rgb15(31, 0, 0));
    EXPECT_EQ(px(0, 5), rgb15(31, 0, 0)) << "a long line from outside VRAM is still clipped and drawn";
    EXPECT_EQ(px(1023, 5), rgb15(31, 0, 0));
}

// ---------------------------------------------------------------------------------------
// The high-resolution pass

class HighResolution : public SwFixture {};

TEST_F(HighResolution, PrimitivesAreRepeatedAtTheScale)
{
    gr_set_scale(2);
    ASSERT_EQ(gr_scale(), 2);
    gr_draw_line(5, 7, 5, 7, rgb15(31, 0, 0));
    // The window is one pixel larger than the expected 2 by 2 block on every side, so a block that
    // is too large or shifted fails as well.
    for (int y = 13; y <= 16; ++y)
        for (int x = 9; x <= 12; ++x) {
            const bool inside = x >= 10 && x <= 11 && y >= 14 && y <= 15;
            EXPECT_EQ(hr(x, y), inside ? rgb15(31, 0, 0) : 0) << "line point block at (" << x << ", " << y << ")";
        }

    // A triangle at twice the coordinates: rows 0-7, row r spans [0, 8 - r).
    gr_draw_flat_triangle(100, 100, 104, 100, 100, 104, rgb15(0, 31, 0));
    // Row 8 and column 8 are included to show that the bottom row and the right end are excluded
    // at the higher resolution too.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(hr(200 + c, 200 + r) != 0, r < 8 && c < 8 - r) << "hires (" << c << ", " << r << ")";

    // A textured rectangle: each texel covers a 2 x 2 block.
    px(512, 0) = rgb15(1, 2, 3);
    px(513, 0) = rgb15(4, 5, 6);
    // The texels are read from VRAM at their normal size; just the destination grows, so pixel 300
    // covers buffer columns 600 and 601.
    gr_draw_textured_rect(300, 300, 2, 1, 0, 0, 0, 0, kDepth15 | 8);
    EXPECT_EQ(hr(600, 600), rgb15(1, 2, 3));
    EXPECT_EQ(hr(601, 601), rgb15(1, 2, 3));
    EXPECT_EQ(hr(602, 600), rgb15(4, 5, 6));
    EXPECT_EQ(hr(603, 601), rgb15(4, 5, 6));
    EXPECT_EQ(hr(604, 600), 0);
}

TEST_F(HighResolution, PreciseVerticesPlaceTheHighResolutionEdgesForOneTriangle)
{
    gr_set_scale(4);
    // Left edge at x 0.375 (16.16): 4 * 0.375 = 1.5, rounded half away from zero to 2.
    const int32_t x = 0x6000;
    // The coordinates come as x, y pairs, so the vertices are (0.375, 0), (8, 0) and (0.375, 8),
    // against the integer ones (0, 0), (8, 0) and (0, 8).
    gr_set_precise_triangle(1, x, 0, 8 << 16, 0, x, 8 << 16);
    gr_draw_flat_triangle(0, 0, 8, 0, 0, 8, rgb15(31, 0, 0));
    EXPECT_EQ(px(0, 0), rgb15(31, 0, 0)) << "VRAM keeps the integer vertices";
    for (int row : {0, 5, 20}) {
        // Column 1 empty and column 2 drawn separates the precise edge at 2 from the integer one
        // at 0, in rows spread down the triangle's 32.
        EXPECT_EQ(hr(1, row), 0) << "row " << row;
        EXPECT_EQ(hr(2, row), rgb15(31, 0, 0)) << "row " << row;
    }
    EXPECT_EQ(sw::g_state.precise_valid, 0);

    gr_draw_flat_triangle(0, 100, 8, 100, 0, 108, rgb15(0, 31, 0));
    EXPECT_EQ(hr(0, 400), rgb15(0, 31, 0)) << "the next triangle is back on integer vertices";
}

TEST_F(HighResolution, DirtyRowsFollowVramWritesOnly)
{
    gr_set_scale(2);
    gpu_vram_dirty_set_tracking(1);
    gpu_vram_dirty_clear();
    gr_draw_flat_triangle(0, 10, 4, 10, 0, 14, rgb15(31, 0, 0));
    // The triangle goes from row 10 to row 14, and the bottom row is not drawn, so four rows are
    // marked.
    EXPECT_EQ(gpu_vram_dirty_row_count(), 4);
    const uint64_t rows = gpu_vram_dirty_mask()[0];
    EXPECT_EQ(rows, uint64_t(0xF) << 10) << "rows 10-13, not the buffer's rows 20-27";

    // Every pixel kept by the mask check: nothing written, nothing marked.
    gpu_vram_dirty_clear();
    // The fill sets bit 15 in the whole block, which is what the mask check protects. It also
    // marks its rows as dirty, so the marks are cleared once more before the draw under test.
    gr_fill_rect(0, 40, 16, 4, 0x8000);
    gpu_vram_dirty_clear();
    gr_set_mask_bits(0, 1);
    gr_draw_flat_rect(0, 40, 16, 4, rgb15(31, 0, 0));
    EXPECT_EQ(gpu_vram_dirty_any(), 0);
}

} // namespace
