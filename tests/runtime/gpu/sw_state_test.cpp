// Software renderer state, VRAM fills, copies and transfers (with their high-resolution
// twins) and the display output, including the bounds that keep a guest rectangle or a
// display mode inside the host's buffers.
#include <numeric>

#include "tests/runtime/gpu/sw_fixture.h"

namespace {

// Adds nothing to SwFixture. The separate type only gives these tests a suite name of their own,
// as the other empty fixtures below do.
class SwState : public SwFixture {};

TEST_F(SwState, ScaleIsClampedAndEveryChangeStartsABlackBuffer)
{
    // Requests below 1 come out as 1 and 9 comes out as 4, so the usable scales are 1 to 4.
    struct Case {
        int requested, scale;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 4}};
    // VRAM is made non-black first. If it were zero, a buffer filled from VRAM would also be all
    // zero and the black-buffer check below could not tell the two apart.
    std::fill(vram.begin(), vram.end(), rgb15(9, 9, 9));
    for (const Case& c : cases) {
        gr_set_scale(c.requested);
        EXPECT_EQ(gr_scale(), c.scale) << "requested " << c.requested;
        if (c.scale == 1) {
            EXPECT_EQ(sw::g_state.hr, nullptr) << "no buffer at scale 1";
        } else {
            // An ASSERT, since the lines below read through the pointer and a null one would crash
            // the test instead of failing it.
            ASSERT_NE(sw::g_state.hr, nullptr);
            EXPECT_EQ(sw::g_state.hr_w, 1024 * c.scale);
            EXPECT_EQ(sw::g_state.hr_h, 512 * c.scale);
            const size_t n = size_t(sw::g_state.hr_w) * size_t(sw::g_state.hr_h);
            EXPECT_TRUE(std::all_of(sw::g_state.hr, sw::g_state.hr + n, [](uint16_t p) { return p == 0; }))
                << "the new buffer is not filled from VRAM";
        }
    }
}

TEST_F(SwState, InitResetsTheDrawingStateButKeepsTheScale)
{
    // Each setting is moved off the value expected after gr_init, so a reset that misses one can
    // show. Scale 2 is the one setting that has to survive.
    gr_set_scale(2);
    gr_set_draw_area(5, 6, 7, 8);
    gr_set_semi_transparency(1, 3);
    gr_set_mask_bits(1, 1);
    gr_set_color_modulation(8, 16, 24, 1);
    gr_set_texture_filter(1);
    gr_set_texture_window(0xFFFFF);
    gr_init(vram.data());
    int32_t area[4];
    gr_get_draw_area(&area[0], &area[1], &area[2], &area[3]);
    EXPECT_EQ((std::vector<int>(area, area + 4)), (std::vector<int>{0, 0, 1023, 511}));
    EXPECT_EQ(gr_texture_filter(), 0);
    EXPECT_EQ(gr_scale(), 2);
    EXPECT_NE(sw::g_state.hr, nullptr);
    // The rest shows in what a textured rectangle draws: 16/16/16, opaque, unmasked, no window.
    px(512 + 9, 0) = uint16_t(0x8000 | rgb15(3, 6, 9));
    // The old pixel is white with its mask bit set: a mask check left on would keep it, and
    // blending left on would mix its 31s into the result. It also lies outside the 5,6,7,8 area
    // set above, so a stale drawing area would leave it untouched.
    px(100, 300) = uint16_t(0x8000 | rgb15(31, 31, 31));
    // 0x100 is depth 2 shifted left by 7, a 15-bit texture, and page 8 starts at column 8 * 64 =
    // 512. With u = 9 and v = 0 the texel read is the one stored at (521, 0), unless a texture
    // window is still in force.
    gr_draw_textured_rect(100, 300, 1, 1, 9, 0, 0, 0, 0x100 | 8);
    EXPECT_EQ(px(100, 300), rgb15(3, 6, 9));
}

TEST_F(SwState, DrawAreaCornersAreClampedSeparately)
{
    // Each coordinate is clamped to 0-1023 or 0-511 by itself and the corners are never put in
    // order. The first case ends with y running from 511 to 0, and the second keeps its right edge
    // 5 left of its left edge 10.
    struct Case {
        int in[4], out[4];
    } cases[] = {
        {{-5, 600, 2000, -1}, {0, 511, 1023, 0}},
        {{10, 20, 5, 4}, {10, 20, 5, 4}},
        {{1023, 511, 1024, 512}, {1023, 511, 1023, 511}},
    };
    for (const Case& c : cases) {
        gr_set_draw_area(c.in[0], c.in[1], c.in[2], c.in[3]);
        int32_t a[4];
        gr_get_draw_area(&a[0], &a[1], &a[2], &a[3]);
        EXPECT_EQ((std::vector<int>(a, a + 4)), (std::vector<int>(c.out, c.out + 4)));
    }
    // An inverted area draws nothing.
    gr_set_draw_area(10, 10, 5, 5);
    // The rectangle covers both corners of the inverted area, so code that swapped them would
    // paint pixels here. The count below relies on VRAM being all zero when the test starts.
    gr_draw_flat_rect(0, 0, 20, 20, rgb15(31, 0, 0));
    EXPECT_EQ(std::count(vram.begin(), vram.end(), 0), long(vram.size()));
}

// ---------------------------------------------------------------------------------------
// Fill

class Fill : public SwFixture {};

TEST_F(Fill, WrapsAtBothEdges)
{
    // The columns and rows list where the wrapped rectangle must land. For x = 1030 and y = 515
    // that is 1030 - 1024 = 6 and 515 - 512 = 3.
    struct Case {
        const char* name;
        int x, y, w, h;
        std::vector<int> columns, rows;
    } cases[] = {
        {"across the right edge", 1020, 5, 8, 1, {1020, 1021, 1022, 1023, 0, 1, 2, 3}, {5}},
        {"across the bottom edge", 7, 510, 1, 4, {7}, {510, 511, 0, 1}},
        {"x and y taken mod VRAM", 1030, 515, 2, 1, {6, 7}, {3}},
        {"a corner rectangle", 1022, 511, 3, 2, {1022, 1023, 0}, {511, 0}},
    };
    for (const Case& c : cases) {
        std::fill(vram.begin(), vram.end(), 0);
        gr_fill_rect(c.x, c.y, c.w, c.h, 0x7C1F);
        // The total catches pixels painted outside the lists, and the loop below then checks the
        // listed ones. The corner rectangle gives 3 columns * 2 rows = 6 pixels.
        long expected = long(c.columns.size() * c.rows.size());
        EXPECT_EQ(std::count(vram.begin(), vram.end(), 0x7C1F), expected) << c.name;
        for (int y : c.rows)
            for (int x : c.columns)
                EXPECT_EQ(px(x, y), 0x7C1F) << c.name << " at (" << x << ", " << y << ")";
    }
}

TEST_F(Fill, IgnoresMaskSemiTransparencyAndDrawingArea)
{
    // The pixel would betray each state that a fill has to ignore: a mask check would keep it,
    // mask setting would put bit 15 on the result, blending would add its 10s, and the drawing
    // area set below does not contain it.
    px(3, 3) = 0x8000 | rgb15(10, 10, 10);
    gr_set_mask_bits(1, 1);
    gr_set_semi_transparency(1, 1);
    gr_set_draw_area(100, 100, 200, 200);
    gr_fill_rect(0, 0, 8, 8, rgb15(5, 6, 7));
    EXPECT_EQ(px(3, 3), rgb15(5, 6, 7));
    EXPECT_EQ(px(7, 7), rgb15(5, 6, 7));
    EXPECT_EQ(px(8, 8), 0);
}

TEST_F(Fill, EmptyAndOversizedRectangles)
{
    // One size is zero and the other negative. Both must paint nothing, and a negative height must
    // not turn into a huge unsigned row count.
    gr_fill_rect(0, 0, 0, 5, 1);
    gr_fill_rect(0, 0, 5, -1, 1);
    EXPECT_EQ(std::count(vram.begin(), vram.end(), 1), 0);
    // A fill larger than VRAM paints every pixel once, however large the guest made it.
    gr_fill_rect(3, 4, 1 << 30, 1 << 30, 2);
    EXPECT_EQ(std::count(vram.begin(), vram.end(), 2), long(vram.size()));
}

TEST_F(Fill, HighResolutionBlocksAndWrap)
{
    gr_set_scale(2);
    gr_fill_rect(1020, 10, 8, 2, rgb15(1, 2, 3));
    for (int y = 18; y <= 25; ++y)
        for (int x : {2038, 2039, 2040, 2047, 0, 7, 8}) {
            // Columns 1020-1023 become hires 2040-2047, and the wrapped columns 0-3 become hires
            // 0-7. Rows 10-11 become 20-23. The loops also probe two rows above and below and the
            // columns 2038, 2039 and 8, just outside the block.
            const bool inside = y >= 20 && y <= 23 && (x >= 2040 || x <= 7);
            EXPECT_EQ(hr(x, y), inside ? rgb15(1, 2, 3) : 0) << "hires (" << x << ", " << y << ")";
        }
}

// ---------------------------------------------------------------------------------------
// Copy

class Copy : public SwFixture {};

TEST_F(Copy, MaskCheckAndSetMask)
{
    // Four different reds, so a pixel copied from the wrong column is noticed.
    for (int x = 0; x < 4; ++x)
        px(x, 0) = rgb15(x + 1, 0, 0);
    px(101, 0) = 0x8000 | rgb15(0, 31, 0);
    gr_set_mask_bits(0, 1);
    gr_copy_rect(0, 0, 100, 0, 4, 1);
    EXPECT_EQ(px(100, 0), rgb15(1, 0, 0));
    EXPECT_EQ(px(101, 0), 0x8000 | rgb15(0, 31, 0)) << "a marked destination is kept";
    EXPECT_EQ(px(102, 0), rgb15(3, 0, 0));

    // Now the mask is set but not checked. The source pixels have bit 15 clear, so the mark
    // expected on the copies can come only from this flag.
    gr_set_mask_bits(1, 0);
    gr_copy_rect(0, 0, 200, 0, 4, 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(px(200 + x, 0), 0x8000 | rgb15(x + 1, 0, 0)) << "copied pixel " << x << " is marked";
}

TEST_F(Copy, OverlapsAreCopiedRowByRowFromTheTop)
{
    // Red holds the column and green tags the row, 1 to 3, so each pixel tells where it was copied
    // from.
    for (int x = 0; x < 16; ++x) {
        px(x, 10) = rgb15(x, 1, 0);
        px(x, 11) = rgb15(x, 2, 0);
        px(x, 12) = rgb15(x, 3, 0);
    }
    // Downwards by one row: each row reads the row just written, so the old row 10
    // spreads over all three.
    gr_copy_rect(0, 10, 0, 11, 16, 3);
    // Row 11 takes row 10, row 12 takes the new row 11 and row 13 takes the new row 12, so green
    // is 1 in all three. Copying through a buffer of the whole rectangle would leave 1, 2, 3
    // instead.
    for (int y = 11; y <= 13; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(px(x, y), rgb15(x, 1, 0)) << "(" << x << ", " << y << ")";

    // Sideways within a row: the row is read whole before it is written.
    for (int x = 0; x < 16; ++x)
        px(x, 20) = rgb15(x, 0, 5);
    // Columns 0-7 go to 1-8. Moving one pixel at a time in place would smear column 0 across the
    // row, so the renderer has to hold the row before writing it. Column 9 lies just past the copy
    // and keeps its value.
    gr_copy_rect(0, 20, 1, 20, 8, 1);
    for (int x = 1; x <= 8; ++x)
        EXPECT_EQ(px(x, 20), rgb15(x - 1, 0, 5)) << "column " << x;
    EXPECT_EQ(px(9, 20), rgb15(9, 0, 5));

    // Upwards: no spreading.
    gr_copy_rect(0, 11, 0, 10, 16, 3);
    EXPECT_EQ(px(5, 12), rgb15(5, 1, 0));
}

TEST_F(Copy, SourceAndDestinationWrap)
{
    // The four corners of VRAM form one 2x2 block once the coordinates wrap: starting at (1023,
    // 511), the next column is 0 and the next row is 0. The values 1 to 4 are in reading order.
    px(1023, 511) = 1;
    px(0, 511) = 2;
    px(1023, 0) = 3;
    px(0, 0) = 4;
    gr_copy_rect(1023, 511, 511, 255, 2, 2);
    EXPECT_EQ(px(511, 255), 1);
    EXPECT_EQ(px(512, 255), 2);
    EXPECT_EQ(px(511, 256), 3);
    EXPECT_EQ(px(512, 256), 4);
    gr_copy_rect(511, 255, 1023, 511, 2, 2);
    EXPECT_EQ(px(1023, 511), 1);
    EXPECT_EQ(px(0, 0), 4);
}

TEST_F(Copy, AGuestRectangleLargerThanVramStaysInsideTheRowBuffer)
{
    // Values 1 to 1024 differ in each column and are never zero, so a row that is shifted, cut
    // short or not copied at all shows up.
    for (int x = 0; x < 1024; ++x)
        px(x, 0) = uint16_t(x + 1);
    gr_copy_rect(0, 0, 0, 1, 1 << 20, 1 << 20);
    for (int x = 0; x < 1024; x += 97)
        EXPECT_EQ(px(x, 1), x + 1);
}

TEST_F(Copy, HighResolutionBlocksMoveWithTheirPixels)
{
    // The scale is set before drawing because a scale change starts a black buffer and would
    // discard anything already drawn at high resolution.
    gr_set_scale(2);
    // A triangle on sub-pixel vertices: its high-resolution edge is not a blown-up VRAM edge.
    gr_set_precise_triangle(1, (10 << 16) + 0x8000, 10 << 16, 30 << 16, 10 << 16, (10 << 16) + 0x8000, 30 << 16);
    gr_draw_flat_triangle(10, 10, 30, 10, 10, 30, rgb15(0, 31, 0));
    std::vector<uint16_t> before;
    // Collects hires 20-59 both ways, which is VRAM 10-29 at scale 2, row by row. The check after
    // the copy walks the block at (600, 400), which is (300, 200) doubled, in the same order, so
    // one running index pairs them. A copy that rebuilt the blocks from VRAM would lose the fine
    // edge and fail.
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x)
            before.push_back(hr(x, y));
    ASSERT_NE(hr(20, 20), px(10, 10)) << "the fixture needs the buffer to differ from VRAM";
    gr_copy_rect(10, 10, 300, 200, 20, 20);
    size_t i = 0;
    for (int y = 400; y < 440; ++y)
        for (int x = 600; x < 640; ++x, ++i)
            ASSERT_EQ(hr(x, y), before[i]) << "hires (" << x << ", " << y << ")";
}

// ---------------------------------------------------------------------------------------
// Single pixels and uploads

class Transfers : public SwFixture {
protected:
    // Gives the same data for the same size, so a test can compare against it later. Words with
    // bit 15 set and clear both occur: index 0 gives 0x8000, index 1 gives 0xEEF3 and index 2
    // gives 0x5DE6.
    static std::vector<uint16_t> pattern(int w, int h)
    {
        std::vector<uint16_t> p(size_t(w) * size_t(h));
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = uint16_t(0x8000 ^ (i * 2654435761u >> 7));
        return p;
    }

    // Requires each scale-by-scale block of the buffer to repeat its VRAM pixel, which holds after
    // an upload but not after drawing with finer edges. It stops at the first mismatch, since at
    // scale 4 a wrong buffer could report over eight million. The failure is not fatal, so the
    // calling test carries on.
    void expect_hires_matches_vram(const char* what)
    {
        const int s = gr_scale();
        for (int y = 0; y < 512 * s; ++y)
            for (int x = 0; x < 1024 * s; ++x)
                if (hr(x, y) != px(x / s, y / s)) {
                    ADD_FAILURE() << what << ": hires (" << x << ", " << y << ") is " << hr(x, y)
                                  << ", VRAM (" << x / s << ", " << y / s << ") is " << px(x / s, y / s);
                    return;
                }
    }
};

TEST_F(Transfers, SinglePixelsWrapIgnoreTheMaskAndFillTheirBlock)
{
    gr_set_scale(3);
    gr_set_mask_bits(1, 1);
    // The target is marked beforehand and both mask flags are on. Reading back exactly 0x1234,
    // with bit 15 clear, shows that the write neither respected the old mark nor added one.
    px(6, 3) = 0x8000;
    gr_vram_write(1030, 515, 0x1234);
    EXPECT_EQ(px(6, 3), 0x1234);
    // A negative row wraps as well: 3 - 512 = -509 names row 3 again.
    EXPECT_EQ(gr_vram_read(6 + 1024, 3 - 512), 0x1234);
    for (int y = 9; y < 12; ++y)
        for (int x = 18; x < 21; ++x)
            EXPECT_EQ(hr(x, y), 0x1234);
    // At scale 3 pixel (6, 3) fills hires columns 18-20 and rows 9-11, so column 21 belongs to its
    // neighbour and must stay black.
    EXPECT_EQ(hr(21, 9), 0);
}

TEST_F(Transfers, WholeVramUploadRebuildsTheHighResolutionBuffer)
{
    const auto image = pattern(1024, 512);
    for (int scale : {2, 4}) {
        gr_set_scale(scale);
        // Tracking is cleared after the scale change and before the upload, so the 512 rows
        // counted below come from the upload alone. The scale change has also blackened the
        // buffer, so nothing left from the previous pass can satisfy the comparison.
        gpu_vram_dirty_set_tracking(1);
        gpu_vram_dirty_clear();
        upload(0, 0, 1024, 512, image);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), vram.begin()));
        EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
        expect_hires_matches_vram(scale == 2 ? "scale 2" : "scale 4");
    }
}

TEST_F(Transfers, RectangleUploadsInsideAndAcrossTheEdges)
{
    struct Case {
        const char* name;
        int scale, x, y, w, h;
    } cases[] = {
        {"inside, scale 1", 1, 100, 50, 37, 9},
        {"inside, scale 2", 2, 100, 50, 37, 9},
        {"across the right edge, scale 1", 1, 1010, 7, 30, 3},
        {"across the bottom right corner, scale 2", 2, 1020, 509, 10, 6},
        {"across the bottom edge, scale 4", 4, 40, 505, 3, 12},
    };
    for (const Case& c : cases) {
        gr_set_scale(c.scale);
        std::fill(vram.begin(), vram.end(), 0);
        gr_set_mask_bits(1, 1); // uploads ignore both mask flags
        const auto image = pattern(c.w, c.h);
        upload(c.x, c.y, c.w, c.h, image);
        // The coordinates are handed over unwrapped, up to 1010 + 29 = 1039 in the right-edge
        // case, so this comparison depends on px wrapping them.
        for (int n = 0; n < c.h; ++n)
            for (int k = 0; k < c.w; ++k)
                ASSERT_EQ(px(c.x + k, c.y + n), image[size_t(n) * c.w + k]) << c.name << " pixel " << k << ", row " << n;
        // The pattern may contain zeros, which look the same as untouched VRAM. The non-zero words
        // of both sides are therefore compared, rather than expecting w * h of them.
        EXPECT_EQ(std::count_if(vram.begin(), vram.end(), [](uint16_t p) { return p != 0; }),
                  std::count_if(image.begin(), image.end(), [](uint16_t p) { return p != 0; }))
            << c.name << ": nothing else written";
        if (c.scale > 1) {
            const int s = c.scale;
            for (int n = 0; n < c.h; ++n)
                for (int k = 0; k < c.w; ++k) {
                    // Wrapping has to come before scaling: in the corner case column 1020 + 9 =
                    // 1029 becomes 5, and its block starts at hires column 10.
                    const int x = (c.x + k) & 1023, y = (c.y + n) & 511;
                    for (int j = 0; j < s; ++j)
                        for (int l = 0; l < s; ++l)
                            ASSERT_EQ(hr(x * s + l, y * s + j), px(x, y)) << c.name << " block of (" << x << ", " << y << ")";
                }
        }
        gr_set_mask_bits(0, 0);
    }
}

TEST_F(Transfers, MissingOrEmptyUploadsDoNothing)
{
    const auto image = pattern(4, 4);
    gr_vram_transfer_in(0, 0, 4, 4, nullptr);
    gr_vram_transfer_in(0, 0, 0, 4, image.data());
    gr_vram_transfer_in(0, 0, 4, -1, image.data());
    // The marker is not zero because VRAM is all zero here, so a stray read-back would overwrite
    // it visibly.
    std::vector<uint16_t> out(16, 0xABCD);
    gr_vram_transfer_out(0, 0, 4, 4, nullptr);
    gr_vram_transfer_out(0, 0, -4, 4, out.data());
    EXPECT_EQ(std::count(vram.begin(), vram.end(), 0), long(vram.size()));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xABCD), 16);
}

TEST_F(Transfers, ReadBackWrapsAndReadsVramNotTheBuffer)
{
    const auto image = pattern(1024, 512);
    upload(0, 0, 1024, 512, image);
    struct Case {
        // The third area crosses both edges, with columns 1000-1049 and rows 500-519. The last
        // starts wholly past them, at column 6 and row 8 after wrapping.
        int x, y, w, h;
    } cases[] = {{0, 0, 1024, 512}, {5, 6, 70, 8}, {1000, 500, 50, 20}, {1030, 520, 3, 3}};
    for (const Case& c : cases) {
        std::vector<uint16_t> out(size_t(c.w) * c.h, 0);
        gr_vram_transfer_out(c.x, c.y, c.w, c.h, out.data());
        for (int n = 0; n < c.h; ++n)
            for (int k = 0; k < c.w; ++k)
                ASSERT_EQ(out[size_t(n) * c.w + k], px(c.x + k, c.y + n)) << "read (" << c.x << ", " << c.y << ") pixel " << k << ", row " << n;
    }
    gr_set_scale(2);
    gr_draw_flat_rect(0, 0, 1, 1, rgb15(1, 1, 1)); // both copies now hold it
    sw::g_state.hr[0] = 0x7777;                          // and only the buffer changes
    uint16_t one = 0;
    gr_vram_transfer_out(0, 0, 1, 1, &one);
    EXPECT_EQ(one, rgb15(1, 1, 1));
}

TEST_F(Transfers, WritesMarkTheirRowsDirty)
{
    gpu_vram_dirty_set_tracking(1);
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas that capture nothing, which is why the
        // upload cases keep their pixels in static vectors.
        void (*op)();
        // Rows are listed in ascending order because the mask is scanned from row 0, so the fill
        // from 510 to 512 reads 0, 510, 511. A copy marks its destination rows and not its source
        // rows, and the triangle from y = 20 to 24 leaves out its bottom row.
        std::vector<int> rows;
    } cases[] = {
        {"fill", [] { gr_fill_rect(0, 510, 4, 3, 1); }, {0, 510, 511}},
        {"copy", [] { gr_copy_rect(0, 0, 0, 100, 4, 2); }, {100, 101}},
        {"single pixel", [] { gr_vram_write(3, 300, 1); }, {300}},
        {"upload inside", [] {
             static const std::vector<uint16_t> p(8, 1);
             gr_vram_transfer_in(0, 40, 4, 2, p.data());
         }, {40, 41}},
        {"upload across the bottom", [] {
             static const std::vector<uint16_t> p(8, 1);
             gr_vram_transfer_in(1022, 511, 4, 2, p.data());
         }, {0, 511}},
        {"flat rect", [] { gr_draw_flat_rect(0, 7, 3, 2, 1); }, {7, 8}},
        {"Gouraud triangle", [] { gr_draw_gouraud_triangle(0, 20, 0x001F, 8, 20, 0x03E0, 0, 24, 0x7C00); }, {20, 21, 22, 23}},
    };
    for (const Case& c : cases) {
        // Cleared before each operation, or rows marked by the previous case would be counted
        // again.
        gpu_vram_dirty_clear();
        c.op();
        std::vector<int> rows;
        for (int r = 0; r < 512; ++r)
            if (gpu_vram_dirty_mask()[r / 64] & (uint64_t(1) << (r % 64)))
                rows.push_back(r);
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

// ---------------------------------------------------------------------------------------
// Display output

class Display : public SwFixture {};

TEST_F(Display, ConvertsFiveBitChannelsToHostPixels)
{
    // Red sits in the low bits of a VRAM pixel and in bits 16-23 of the host pixel. The expected
    // channels repeat their top bits below the shifted value: 16 becomes 128 + 4 = 0x84 and 31
    // becomes 255. Alpha is 0xFF whether or not the mask bit is set.
    struct Case {
        uint16_t vram;
        uint32_t host;
    } cases[] = {
        {0x7FFF, 0xFFFFFFFF}, {0x001F, 0xFFFF0000}, {0x03E0, 0xFF00FF00}, {0x7C00, 0xFF0000FF},
        {0x8000, 0xFF000000}, {0x0000, 0xFF000000}, {rgb15(1, 2, 3), 0xFF081018}, {rgb15(16, 0, 0), 0xFF840000},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        px(int(i), 0) = cases[i].vram;
    uint32_t out[std::size(cases)] = {};
    EXPECT_EQ(gr_render_display(out, int(sizeof out), 0, 0, int(std::size(cases)), 1), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(out[i], cases[i].host) << "VRAM pixel 0x" << std::hex << cases[i].vram;
}

TEST_F(Display, AreaWrapsAndRowsArePitchBytesApart)
{
    // One column changes the value by 7 and one row by 13, so reading a neighbouring pixel gives a
    // different result.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x)
            px(x, y) = uint16_t((x * 7 + y * 13) & 0x7FFF);
    // The pitch is in bytes: 44 bytes hold 11 pixels, of which 8 are written and 3 form the gap.
    // Starting at (1020, 510), the area wraps in both directions.
    const int w = 8, h = 4, pitch = 4 * 11;
    std::vector<uint32_t> out(11 * h, 0xDEADBEEF);
    EXPECT_EQ(gr_render_display(out.data(), pitch, 1020, 510, w, h), w * h);
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j)
            EXPECT_EQ(out[size_t(i) * 11 + j], sw_argb_from_15(px(1020 + j, 510 + i))) << "row " << i << " column " << j;
        for (int j = w; j < 11; ++j)
            EXPECT_EQ(out[size_t(i) * 11 + j], 0xDEADBEEF) << "the gap between rows is left alone";
    }
}

TEST_F(Display, OutputIsBoundedByPitchAndVramSize)
{
    struct Case {
        const char* name;
        int pitch, w, h;
        // The expected return value, counted in pixels actually written: a pitch of 40 bytes cuts
        // 640 columns to 10, and three rows make 30.
        int written;
    } cases[] = {
        {"nothing for an empty area", 64, 0, 4, 0},
        {"nothing for a negative height", 64, 4, -1, 0},
        {"nothing for a pitch below one pixel", 3, 4, 4, 0},
        {"a row never runs past the pitch", 4 * 10, 640, 3, 10 * 3},
        {"never wider than VRAM", 4 * 2000, 1500, 1, 1024},
        {"never taller than VRAM", 4 * 2, 2, 600, 2 * 512},
    };
    for (const Case& c : cases) {
        // The buffer is larger than the permitted output, so an overrun lands on marker words
        // where the scan can find it. In the two VRAM-size cases even the full request would fit:
        // 600 rows of 2 pixels need 1200 words of the 1819 allocated.
        const size_t row_words = size_t(c.pitch) / 4 + 1;
        const size_t rows = size_t(std::max(c.h, 1)) + 1;
        std::vector<uint32_t> out(row_words * rows + 16, 0xCAFEF00D);
        const int pitch_words = c.pitch / 4;
        EXPECT_EQ(gr_render_display(out.data(), c.pitch, 0, 0, c.w, c.h), c.written) << c.name;
        // Whatever was written lies in the rows' first pitch bytes and the first 512 rows.
        for (size_t i = 0; i < out.size(); ++i) {
            // A pitch of 3 bytes holds no whole pixel, so pitch_words is 0. The test on it avoids
            // dividing by zero, and no word then counts as allowed.
            const size_t row = pitch_words ? i / size_t(pitch_words) : 0;
            const size_t col = pitch_words ? i % size_t(pitch_words) : 0;
            const bool allowed = pitch_words && row < 512 && col < 1024 && int(row) < c.h && int(col) < c.w;
            if (!allowed && out[i] != 0xCAFEF00D) {
                ADD_FAILURE() << c.name << ": word " << i << " was written";
                break;
            }
        }
    }
    EXPECT_EQ(gr_render_display(nullptr, 64, 0, 0, 4, 4), 0);
}

TEST_F(Display, HighResolutionOutput)
{
    for (int x = 0; x < 64; ++x)
        px(x, 2) = rgb15(x & 31, 3, 0);
    std::vector<uint32_t> low(64 * 4), high(64 * 4);
    EXPECT_EQ(gr_render_display(low.data(), 64 * 4, 0, 0, 64, 4), 256);
    EXPECT_EQ(gr_render_display_hires(high.data(), 64 * 4, 0, 0, 64, 4), 256);
    EXPECT_EQ(low, high) << "at scale 1 the high-resolution output is the plain output";

    gr_set_scale(2);
    const std::vector<uint16_t> image = vram;
    // The scale change left the buffer black, so VRAM is uploaded onto itself to fill it. The
    // source is a separate copy, which keeps it from overlapping the destination.
    upload(0, 0, 1024, 512, image); // rebuilds the buffer from VRAM
    // The buffer is 2048 pixels wide at scale 2, so this is hires (3, 5), one of the four
    // sub-pixels of VRAM pixel (1, 2). VRAM itself is not changed.
    sw::g_state.hr[size_t(5) * 2048 + 3] = rgb15(0, 0, 31); // a sub-pixel detail only the buffer has
    std::vector<uint32_t> out(128 * 8, 0);
    // The area is given in VRAM pixels but the pitch and the result refer to the scaled output: 64
    // by 4 comes out as 128 by 8.
    EXPECT_EQ(gr_render_display_hires(out.data(), 128 * 4, 0, 0, 64, 4), 128 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t expected = (x == 3 && y == 5) ? sw_argb_from_15(rgb15(0, 0, 31)) : sw_argb_from_15(px(x / 2, y / 2));
            ASSERT_EQ(out[size_t(y) * 128 + x], expected) << "(" << x << ", " << y << ")";
        }
    // A pitch of 40 bytes leaves 10 pixels a row, and 480 rows at scale 2 make 960. The 2000 rows
    // allocated leave room beyond that.
    std::vector<uint32_t> narrow(10 * 2000, 0);
    EXPECT_EQ(gr_render_display_hires(narrow.data(), 40, 0, 0, 640, 480), 10 * 960) << "rows cut to the pitch, height to 512 rows";
}

} // namespace
