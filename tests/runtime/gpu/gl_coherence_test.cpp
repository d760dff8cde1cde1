// Coherence of the OpenGL back end's two VRAM copies: when the card copy is read back,
// how CPU writes are queued, merged and split for the card, the raw texture kept fresh for
// sampling, the dual-raster mode, the 24-bit (movie) display, the present tiles and the
// batches' flushes.
#include "tests/runtime/gpu/gl_fixture.h"

#include "runtime/gpu/gpu_gl_internal.h"

#include <algorithm>
#include <iterator>
#include <ostream>

namespace gl {
bool operator==(const Rect& a, const Rect& b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
}
} // namespace gl

namespace {

constexpr int kW = 1024;

int count_kind(uint64_t mark, int kind)
{
    return int(GlTest::coh_since(mark, kind).size());
}

class GlCoherence : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        gl_renderer_flush_cpu_uploads();  // the whole-VRAM upload of pipeline start
    }

    // The upload rectangles the next flush writes to the card, in order.
    std::vector<gl::Rect> flushed_uploads()
    {
        const uint64_t mark = gl_renderer_coh_total();
        gl_renderer_flush_cpu_uploads();
        std::vector<gl::Rect> out;
        for (const GlCohRecord& r : coh_since(mark, GL_COH_UPLOAD))
            out.push_back(gl::Rect{r.x0, r.y0, r.x1, r.y1});
        return out;
    }

    // Draws one pixel far from everything the tests look at, so that the card is dirty.
    static void dirty_the_card() { gr_draw_flat_rect(1000, 480, 1, 1, bgr15(1, 1, 1)); }
};

TEST_F(GlCoherence, EachDrawThenReadReadsTheCardBackOnce)
{
    struct Step {
        const char* what;
        void (*op)();
        int read_backs;
    } steps[] = {
        {"read with nothing drawn", [] { gr_vram_read(0, 0); }, 0},
        {"draw", [] { gr_draw_flat_rect(0, 0, 8, 8, bgr15(1, 2, 3)); }, 0},
        {"read after drawing", [] { gr_vram_read(3, 3); }, 1},
        {"second read", [] { gr_vram_read(4, 4); }, 0},
        {"transfer out", [] { uint16_t w; gr_vram_transfer_out(0, 0, 1, 1, &w); }, 0},
        {"fill", [] { gr_fill_rect(32, 0, 16, 16, bgr15(4, 4, 4)); }, 0},
        {"display after the fill", [] { uint32_t p[4]; gr_render_display(p, 16, 32, 0, 4, 1); }, 1},
        {"copy", [] { gr_copy_rect(0, 0, 64, 0, 8, 8); }, 0},
        {"sync after the copy", [] { gl_renderer_sync_cpu(); }, 1},
        {"upload", [] { uint16_t w = 5; gr_vram_transfer_in(9, 9, 1, 1, &w); }, 0},
        {"read after an upload", [] { gr_vram_read(9, 9); }, 0},
        {"line then read", [] { gr_draw_line(0, 20, 30, 25, bgr15(9, 0, 0)); gr_vram_read(0, 20); }, 1},
    };
    for (const Step& s : steps) {
        const uint64_t mark = gl_renderer_coh_total();
        s.op();
        EXPECT_EQ(count_kind(mark, GL_COH_READ_BACK), s.read_backs) << s.what;
    }
    EXPECT_EQ(gr_vram_read(1, 1), bgr15(1, 2, 3));
    EXPECT_EQ(gr_vram_read(33, 1), bgr15(4, 4, 4));
    EXPECT_EQ(gr_vram_read(65, 1), bgr15(1, 2, 3));
    EXPECT_EQ(gr_vram_read(9, 9), 5);
}

TEST_F(GlCoherence, NetplayAndDualRasterNeverReadBack)
{
    gl_doubles::netplay = 1;
    uint64_t mark = gl_renderer_coh_total();
    dirty_the_card();
    gl_renderer_sync_cpu();
    EXPECT_EQ(count_kind(mark, GL_COH_READ_BACK), 0);
    EXPECT_EQ(gl::g_state.gpu_dirty, 0) << "the flag is dropped instead";
    gl_doubles::netplay = 0;

    gl_renderer_set_cpu_auth_dual(1);
    mark = gl_renderer_coh_total();
    for (int i = 0; i < 5; ++i) {
        gr_draw_flat_rect(i * 10, 0, 8, 8, bgr15(i, 2, 3));
        gr_vram_read(i * 10, 0);
        gl_renderer_sync_cpu();
    }
    EXPECT_EQ(count_kind(mark, GL_COH_READ_BACK), 0);
    EXPECT_EQ(px(41, 1), bgr15(4, 2, 3)) << "the software renderer drew into the CPU copy";
}

// In dual-raster mode the software renderer blends into the CPU copy first; the card must
// not then take that blended area as an upload and blend the primitive a second time.
TEST_F(GlCoherence, DualRasterBlendsAFreshUploadOnceOnTheCard)
{
    gl_renderer_set_cpu_auth_dual(1);
    std::vector<uint16_t> block(64 * 64, bgr15(8, 8, 8));
    gr_vram_transfer_in(100, 100, 64, 64, block.data());
    gr_set_semi_transparency(1, 1);  // B + F
    gr_draw_flat_rect(100, 100, 64, 64, bgr15(4, 4, 4));
    gr_set_semi_transparency(0, 0);
    EXPECT_EQ(px(120, 120), bgr15(12, 12, 12));
    // Back to GPU authority: the next read-back shows what the card holds.
    gl_renderer_set_cpu_auth_dual(0);
    dirty_the_card();
    const std::vector<uint16_t> card = read_all();
    EXPECT_EQ(card[120 * kW + 120], bgr15(12, 12, 12)) << std::hex << card[120 * kW + 120];
}

TEST_F(GlCoherence, UploadsMergeAlongRowsAndColumnsAndSplitAtTheEdge)
{
    using R = gl::Rect;
    struct Transfer {
        int x, y, w, h;
    };
    struct Case {
        const char* what;
        std::vector<Transfer> transfers;
        std::vector<R> uploaded;
    } cases[] = {
        {"adjacent spans on a row merge, a gap of one pixel does not",
         {{0, 5, 16, 1}, {16, 5, 16, 1}, {33, 5, 16, 1}},
         {R{0, 5, 31, 5}, R{33, 5, 48, 5}}},
        {"touching rows of the same columns merge", {{8, 0, 8, 4}, {8, 4, 8, 4}, {8, 8, 8, 2}}, {R{8, 0, 15, 9}}},
        {"a contained rectangle changes nothing, a containing one replaces",
         {{10, 10, 20, 20}, {12, 12, 4, 4}, {0, 0, 64, 64}},
         {R{0, 0, 63, 63}}},
        {"x 1000 w 48 splits at column 1023", {{1000, 7, 48, 3}}, {R{1000, 7, 1023, 9}, R{0, 7, 23, 9}}},
        {"both edges: four parts in order",
         {{1000, 500, 48, 20}},
         {R{1000, 500, 1023, 511}, R{0, 500, 23, 511}, R{1000, 0, 1023, 7}, R{0, 0, 23, 7}}},
        {"coordinates wrap first", {{2048 + 4, 512 + 6, 2, 2}}, {R{4, 6, 5, 7}}},
    };
    std::vector<uint16_t> words(1024 * 32, 0x8421);
    for (const Case& c : cases) {
        for (const Transfer& t : c.transfers)
            gr_vram_transfer_in(t.x, t.y, t.w, t.h, words.data());
        EXPECT_EQ(flushed_uploads(), c.uploaded) << c.what;
    }
    // Seventeen disjoint writes: the seventeenth finds the list full and flushes it first.
    for (int i = 0; i < 17; ++i)
        gr_vram_write(i * 40, 300, 1);
    EXPECT_EQ(gl::g_state.up_nrects, 1);
    EXPECT_EQ(gl::g_state.up_rects[0], (R{640, 300, 640, 300}));
}

TEST_F(GlCoherence, AFillCrossingBothEdgesClearsFourSegments)
{
    std::vector<uint16_t> before(size_t(kW) * 512, 0x8000 | bgr15(1, 1, 1));
    gr_vram_transfer_in(0, 0, 1024, 512, before.data());
    const uint64_t mark = gl_renderer_coh_total();
    gr_fill_rect(1020, 500, 10, 20, bgr15(20, 21, 22));
    const std::vector<GlCohRecord> fills = coh_since(mark, GL_COH_FILL);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].x0, 1020);
    EXPECT_EQ(fills[0].y1, 519);
    const std::vector<uint16_t> back = read_all();
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            const bool inside = (x >= 1020 || x <= 5) && (y >= 500 || y <= 7);
            ASSERT_EQ(back[size_t(y) * kW + size_t(x)], inside ? bgr15(20, 21, 22) : before[0])
                << "(" << x << "," << y << ")";
        }
}

// A textured primitive that samples what the card drew since the raw texture was last
// updated (here its palette) makes the card pack first and sees the new words.
TEST_F(GlCoherence, TexturesSeeAPaletteJustDrawnOnTheCard)
{
    std::vector<uint16_t> initial(size_t(kW) * 512, 0);
    for (int i = 0; i < 64 * 256 / 4; ++i)
        initial[size_t(256 + i / 16) * kW + 512 + size_t(i % 16)] = 0x1111;  // every index 1
    initial[480 * kW + 1] = bgr15(1, 1, 1);
    const uint64_t mark = gl_renderer_coh_total();
    const BothResults r = run_both(initial, [] {
        gr_draw_flat_rect(0, 480, 16, 1, bgr15(25, 3, 9));  // the palette row, on the card only
        gr_set_color_modulation(128, 128, 128, 1);
        gr_draw_textured_rect(100, 10, 16, 16, 0, 0, 0, 480, 8 | 16);
    });
    EXPECT_EQ(r.gl[10 * kW + 100], bgr15(25, 3, 9));
    EXPECT_TRUE(r.gl == r.sw);
    EXPECT_GE(count_kind(mark, GL_COH_PACK), 1);
}

TEST_F(GlCoherence, RestagingAfterAStateLoadTakesTheWholeCpuCopy)
{
    dirty_the_card();
    for (size_t i = 0; i < vram.size(); ++i)
        vram[i] = uint16_t(i * 7);  // a state load replaced the CPU copy
    const std::vector<uint16_t> loaded = vram;
    const uint64_t mark = gl_renderer_coh_total();
    gl_renderer_restage_vram_after_savestate();
    const std::vector<GlCohRecord> up = coh_since(mark, GL_COH_UPLOAD);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].x1, 1023);
    EXPECT_EQ(up[0].y1, 511);
    gr_draw_flat_rect(1020, 510, 1, 1, 0);
    std::vector<uint16_t> back = read_all();
    back[510 * kW + 1020] = loaded[510 * kW + 1020];
    EXPECT_TRUE(back == loaded);
}

TEST_F(GlCoherence, PresentTilesFollowWhatChangedOnTheCard)
{
    EXPECT_EQ(gl_renderer_present_rect_dirty(0, 0, 1024, 512), 1) << "all set at pipeline start";
    EXPECT_EQ(gl_renderer_present_rect_dirty(0, 0, 0, 16), 0) << "a zero width touches nothing";
    struct Case {
        const char* what;
        void (*op)();
        int x, y, w, h;  // a rectangle that must now be dirty
        int cx, cy;      // a tile that must stay clean
    } cases[] = {
        {"primitive", [] { gr_draw_flat_rect(100, 100, 20, 20, 1); }, 110, 110, 1, 1, 140, 100},
        {"fill", [] { gr_fill_rect(1008, 496, 32, 32, 1); }, 0, 0, 8, 8, 48, 0},
        {"copy marks its destination only", [] { gr_copy_rect(500, 300, 200, 400, 16, 16); }, 200, 400, 16, 16, 500, 300},
        {"upload, once flushed", [] { uint16_t w = 1; gr_vram_transfer_in(700, 10, 1, 1, &w); gl_renderer_flush_cpu_uploads(); }, 700, 10, 1, 1, 720, 10},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(gl::g_state.present_dirty), std::end(gl::g_state.present_dirty), 0);
        c.op();
        EXPECT_EQ(gl_renderer_present_rect_dirty(c.x, c.y, c.w, c.h), 1) << c.what;
        EXPECT_EQ(gl_renderer_present_rect_dirty(c.cx, c.cy, 16, 16), 0) << c.what;
    }
}

// ---- The 24-bit display --------------------------------------------------------------------

class GlDepth24 : public GlCoherence {
protected:
    void SetUp() override
    {
        GlCoherence::SetUp();
        gl_doubles::display.display_x = 0;
        gl_doubles::display.display_y = 0;
        gl_doubles::display.width = 320;  // a band of 480 words
        gl_doubles::display.height = 240;
    }
    static std::vector<uint16_t> frame(int w, int h, uint16_t seed)
    {
        std::vector<uint16_t> out(size_t(w) * h);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint16_t(seed + i * 31);
        return out;
    }
    // The display switches mode; the back end notices at the next CPU write.
    static void switch_display(int depth24)
    {
        gl_doubles::depth24 = depth24;
        gr_vram_write(1023, 511, 0);
    }
};

TEST_F(GlDepth24, EnteringKeepsQueuedUploadsOutsideTheScannedOutBand)
{
    const std::vector<uint16_t> inside = frame(16, 16, 1), outside = frame(16, 16, 2);
    gr_vram_transfer_in(10, 10, 16, 16, inside.data());
    gr_vram_transfer_in(600, 300, 16, 16, outside.data());
    gr_vram_transfer_in(470, 200, 20, 4, outside.data());  // straddles the band's right edge
    switch_display(1);
    const std::vector<gl::Rect> up = flushed_uploads();
    EXPECT_EQ(up, (std::vector<gl::Rect>{{600, 300, 615, 315}, {480, 200, 489, 203}, {1023, 511, 1023, 511}}));
    // What stayed off the card lies in the band, which a read-back leaves to the CPU copy.
    dirty_the_card();
    const std::vector<uint16_t> back = read_all();
    EXPECT_EQ(back[10 * kW + 10], inside[0]);
    EXPECT_EQ(back[300 * kW + 600], outside[0]) << "reached the card";
}

TEST_F(GlDepth24, MovieFramesStayOffTheCardAndSurviveReadBacks)
{
    switch_display(1);
    gl_renderer_flush_cpu_uploads();
    const std::vector<uint16_t> movie = frame(480, 240, 7), small = frame(64, 64, 9);
    gr_vram_transfer_in(0, 0, 480, 240, movie.data());
    EXPECT_TRUE(flushed_uploads().empty()) << "a whole frame in the band is not uploaded";
    gr_vram_transfer_in(0, 0, 64, 64, small.data());
    EXPECT_EQ(flushed_uploads(), (std::vector<gl::Rect>{{0, 0, 63, 63}})) << "neither side above 256";
    gr_vram_transfer_in(0, 0, 480, 240, movie.data());
    dirty_the_card();
    const std::vector<uint16_t> back = read_all();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 480; ++x)
            ASSERT_EQ(back[size_t(y) * kW + size_t(x)], movie[size_t(y) * 480 + size_t(x)]) << x << "," << y;
    EXPECT_EQ(back[480 * kW + 1000], bgr15(1, 1, 1)) << "drawing outside the band was read back";
}

TEST_F(GlDepth24, TheWriteThatEntersTheDisplayIsNotLostToTheReadBack)
{
    dirty_the_card();
    gl_doubles::depth24 = 1;
    const std::vector<uint16_t> block = frame(8, 8, 3);
    gr_vram_transfer_in(700, 400, 8, 8, block.data());
    dirty_the_card();
    const std::vector<uint16_t> back = read_all();
    EXPECT_EQ(back[400 * kW + 700], block[0]);
    EXPECT_EQ(back[407 * kW + 707], block[63]);
}

TEST_F(GlDepth24, LeavingClearsTheBandOnTheCardAndForcesPresents)
{
    switch_display(1);
    const std::vector<uint16_t> movie = frame(480, 240, 5);
    gr_vram_transfer_in(0, 0, 480, 240, movie.data());
    gl::g_state.force_present_remaining = 0;
    std::fill(std::begin(gl::g_state.present_dirty), std::end(gl::g_state.present_dirty), 0);
    switch_display(0);
    EXPECT_EQ(gl_doubles::span_resets, 1);
    EXPECT_EQ(gl::g_state.force_present_remaining, 8);
    EXPECT_EQ(gl_renderer_present_rect_dirty(900, 500, 16, 8), 1);
    dirty_the_card();
    const std::vector<uint16_t> back = read_all();
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[239 * kW + 479], 0);
}

// ---- Batches and the mask stencil -----------------------------------------------------------

TEST_F(GlCoherence, OnlyBatchKeysSplitTexturedBatches)
{
    gr_set_color_modulation(128, 128, 128, 1);
    struct Case {
        const char* what;
        void (*between)();
        int flushes;  // textured flushes for two rectangles with `between` in the middle
        int reason;   // -1: no key flush expected
    } cases[] = {
        {"other page, palette and depth", [] {}, 1, -1},
        {"texture window", [] { gr_set_texture_window(3); }, 2, gl::kReasonWindow},
        {"set-mask", [] { gr_set_mask_bits(1, 0); }, 2, gl::kReasonMaskSet},
        {"filter", [] { gr_set_texture_filter(1); }, 2, gl::kReasonFilter},
        {"semi-transparency: every triangle by itself", [] { gr_set_semi_transparency(1, 1); }, 3, gl::kReasonSemi},
    };
    for (const Case& c : cases) {
        gr_set_texture_window(0);
        gr_set_mask_bits(0, 0);
        gr_set_texture_filter(0);
        gr_set_semi_transparency(0, 0);
        GlBatchDiag before{}, after{};
        gl_renderer_batch_diag(&before);
        gr_draw_textured_rect(0, 0, 16, 16, 0, 0, 0, 480, 8 | 16);
        c.between();
        gr_draw_textured_rect(20, 0, 16, 16, 0, 0, 256, 481, 10 | (1 << 7));
        gl_renderer_flush_cpu_uploads();
        gl_renderer_batch_diag(&after);
        EXPECT_EQ(after.total - before.total, uint64_t(c.flushes)) << c.what;
        if (c.reason >= 0) {
            EXPECT_EQ(after.reason[c.reason] - before.reason[c.reason], 1u) << c.what;
        }
    }
}

// Textured drawing with neither mask flag leaves the stencil behind the texels' mask bits;
// switching the mask check on rebuilds it, so texels that carried bit 15 are protected.
TEST_F(GlCoherence, MaskCheckProtectsTexelsThatCarriedBit15)
{
    std::vector<uint16_t> initial(size_t(kW) * 512, 0);
    uint16_t* texels = &initial[256 * kW + 768];
    texels[0] = 0x8000 | bgr15(31, 0, 0);
    texels[1] = bgr15(0, 31, 0);
    gr_vram_transfer_in(0, 0, 1024, 512, initial.data());
    gr_set_color_modulation(128, 128, 128, 1);
    gr_draw_textured_rect(10, 10, 2, 1, 0, 0, 0, 0, 12 | 16 | (2 << 7));
    gl_renderer_flush_cpu_uploads();
    EXPECT_EQ(gl::g_state.stencil_valid, 0);
    gr_set_mask_bits(0, 1);
    EXPECT_EQ(gl::g_state.stencil_valid, 1);
    gr_draw_flat_rect(0, 0, 32, 32, bgr15(5, 5, 5));
    const std::vector<uint16_t> back = read_all();
    EXPECT_EQ(back[10 * kW + 10], 0x8000 | bgr15(31, 0, 0));
    EXPECT_EQ(back[10 * kW + 11], bgr15(5, 5, 5));
}

} // namespace
