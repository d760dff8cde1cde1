// The OpenGL back end's wide targets: their life (made on first use, kept for a new margin,
// dropped for a new width, at most four), the clears that mirror the game's fills, the
// second draw of every batch and line shifted into the target (beyond the display columns
// and beyond the drawing area's sides), backdrop stretching, full-width rectangles, the
// mask stencil of targets wider than the scratch texture, the diagnostic ablation modes
// and the read-backs.
#include "tests/runtime/gpu/gl_fixture.h"

#include <cmath>

#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/ws_render_services.h"
#include "tests/runtime/gpu/render_doubles.h"

namespace {

// A 15-bit colour as an untextured draw leaves it in a target (0xFFRRGGBB).
uint32_t drawn(uint16_t c)
{
    return 0xFF000000u | uint32_t((c & 31) << 3) << 16 | uint32_t(((c >> 5) & 31) << 3) << 8 |
           uint32_t(((c >> 10) & 31) << 3);
}

// A 15-bit colour as a clear leaves it (channels c / 31 of full scale).
uint32_t cleared(uint16_t c)
{
    auto ch = [](int v) { return uint32_t(std::lround(v * 255.0 / 31.0)); };
    return 0xFF000000u | ch(c & 31) << 16 | ch((c >> 5) & 31) << 8 | ch((c >> 10) & 31);
}

constexpr uint32_t kBlack = 0xFF000000u;

class GlWide : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        gl_renderer_flush_cpu_uploads();
        gl_renderer_set_wide_fast(1);
        gl_renderer_set_ws_ablate(0);
        g_ws_bd_phase_mode = 1;
        g_ws_bd_phase_thresh = 24;
        g_ws_tex_edge_pct = 0;
    }
    void TearDown() override
    {
        gl_renderer_set_wide_fast(1);
        gl_renderer_set_ws_ablate(0);
        GlTest::TearDown();
    }

    // The whole wide picture of a base, rows from VRAM row 0, and its size.
    std::vector<uint32_t> dump(int base, int* width = nullptr)
    {
        const int s = gr_scale();
        std::vector<uint32_t> out(size_t(gl::g_state.wide_w) * s * 512 * s, 0);
        int32_t w = 0, h = 0;
        const int n = gr_wide_dump_full(out.data(), int(out.size()), &w, &h, base);
        EXPECT_EQ(n, int(out.size()));
        EXPECT_EQ(w, gl::g_state.wide_w * s);
        EXPECT_EQ(h, 512 * s);
        if (width)
            *width = w;
        return out;
    }
    static uint32_t at(const std::vector<uint32_t>& pic, int width, int x, int y)
    {
        return pic[size_t(y) * size_t(width) + size_t(x)];
    }
    uint32_t wide_px(int base, int x, int y)
    {
        int w = 0;
        const std::vector<uint32_t> pic = dump(base, &w);
        return at(pic, w, x, y);
    }

    // A target read directly: RGBA bytes and the stencil of one texel.
    static void texel(unsigned fbo, int x, int y, uint8_t rgba[4], uint8_t* stencil)
    {
        gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        gl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        gl::glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil);
        gl::glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }

    // A 15-bit texture page at VRAM (512, 256), its first 16 rows filled with one word;
    // the tpage word for it.
    static uint16_t solid_page(uint16_t word)
    {
        std::vector<uint16_t> texels(256 * 16, word);
        gr_vram_transfer_in(512, 256, 256, 16, texels.data());
        return uint16_t(8 | 16 | (2 << 7));
    }
};

TEST_F(GlWide, TargetsSurviveANewMarginAndGoWithANewWidth)
{
    gr_wide_configure(448, 64);
    gr_wide_set_target(0);
    ASSERT_NE(gl::g_state.wide_cur, 0u);
    const unsigned first = gl::g_state.wide_cur;
    EXPECT_EQ(gl::g_state.cw_fbo_creates, 1u);
    gr_wide_clear(0, 0, 512, bgr15(31, 0, 0));

    gr_wide_configure(448, 32);  // same width: the target and its picture stay
    EXPECT_EQ(gl::g_state.wide_off, 32);
    ASSERT_EQ(gl::wide_slot_of(0), 0);
    EXPECT_EQ(gl::g_state.wide_fbo[0], first);
    int w = 0;
    std::vector<uint32_t> pic = dump(0, &w);
    EXPECT_EQ(at(pic, w, 5, 5), cleared(bgr15(31, 0, 0)));
    EXPECT_EQ(at(pic, w, 447, 511), cleared(bgr15(31, 0, 0)));

    gr_wide_configure(400, 40);  // a new width: every target goes
    for (unsigned fbo : gl::g_state.wide_fbo)
        EXPECT_EQ(fbo, 0u);
    EXPECT_EQ(gl::g_state.wide_cur, 0u);
    gr_wide_set_target(0);
    pic = dump(0, &w);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(at(pic, w, 5, 5), kBlack) << "a fresh target is transparent black";
    EXPECT_EQ(gl::g_state.cw_fbo_creates, 2u);

    gr_wide_configure(0, 99);
    EXPECT_EQ(gl::g_state.wide_w, 0);
    EXPECT_EQ(gl::g_state.wide_off, 0);
    EXPECT_EQ(gl::g_state.wide_fbo[0], 0u);
    EXPECT_EQ(gr_wide_supported(), 1);

    // Without a pipeline nothing is configured.
    stop();
    gr_wide_configure(448, 64);
    EXPECT_EQ(gl::g_state.wide_w, 0);
    gr_wide_set_target(0);
    EXPECT_EQ(gl::g_state.wide_cur, 0u);
    ASSERT_TRUE(start(1));
}

TEST_F(GlWide, AFifthBaseGetsNoTargetAndDrawsIntoVramOnly)
{
    gr_wide_configure(448, 64);
    const int bases[] = {0, 320, 640, 384, 700};
    for (int i = 0; i < 4; ++i) {
        gr_wide_set_target(bases[i]);
        EXPECT_NE(gl::g_state.wide_cur, 0u) << bases[i];
    }
    ASSERT_NE(g_b->wide_set_target, nullptr);
    EXPECT_EQ(g_b->wide_set_target(bases[4]), nullptr);
    EXPECT_EQ(gl::g_state.wide_cur, 0u);
    gr_draw_flat_rect(700, 10, 20, 4, bgr15(0, 31, 0));
    EXPECT_EQ(read_all()[12 * 1024 + 705], bgr15(0, 31, 0));
    std::vector<uint32_t> row(448, 0x12345678u);
    EXPECT_EQ(gr_render_wide_display(row.data(), 448 * 4, 700, 0, 1), 0);
    EXPECT_EQ(row[0], 0x12345678u) << "nothing written for a base without a target";
    // A known base still reads back (and a clear of the fifth base makes nothing).
    EXPECT_EQ(gr_render_wide_display(row.data(), 448 * 4, 320, 0, 1), 448);
    gr_wide_clear(700, 0, 512, 0);
    EXPECT_EQ(gl::wide_slot_of(700), -1);
}

TEST_F(GlWide, ClearsCoverTheirRowsAndCarryTheMaskBitInAlphaAndStencil)
{
    gr_wide_configure(448, 64);
    gr_wide_set_target(0);
    const unsigned fbo = gl::g_state.wide_cur;
    struct Case {
        const char* what;
        int y, h;
        uint16_t color;
        int sides;  // -1: a whole-width clear
        int probe_x, probe_y;
        bool changes;
    } cases[] = {
        {"no rows", 10, 0, bgr15(1, 2, 3), -1, 10, 10, false},
        {"below VRAM", 512, 8, bgr15(1, 2, 3), -1, 10, 511, false},
        {"rows cut at the bottom", 500, 40, bgr15(3, 2, 1), -1, 200, 511, true},
        {"mask bit", 20, 2, uint16_t(bgr15(9, 9, 9) | 0x8000), -1, 300, 21, true},
        {"right margin only: centre", 40, 4, bgr15(7, 0, 0), 2, 200, 41, false},
        {"right margin only: margin", 40, 4, bgr15(7, 0, 0), 2, 420, 41, true},
        {"right margin only: left", 40, 4, bgr15(7, 0, 0), 2, 10, 41, false},
        {"left margin", 50, 4, uint16_t(bgr15(0, 7, 0) | 0x8000), 1, 63, 51, true},
        {"left margin ends at M", 50, 4, bgr15(0, 7, 0), 1, 64, 51, false},
    };
    for (const Case& c : cases) {
        uint8_t before[4], after[4], s_before = 0, s_after = 0;
        texel(fbo, c.probe_x, c.probe_y, before, &s_before);
        if (c.sides < 0)
            gr_wide_clear(0, c.y, c.h, c.color);
        else
            gr_wide_clear_margins(0, c.y, c.h, c.color, c.sides);
        texel(fbo, c.probe_x, c.probe_y, after, &s_after);
        if (!c.changes) {
            EXPECT_EQ(std::vector<uint8_t>(before, before + 4), std::vector<uint8_t>(after, after + 4)) << c.what;
            continue;
        }
        const uint32_t want = cleared(c.color);
        EXPECT_EQ(after[0], (want >> 16) & 255) << c.what;
        EXPECT_EQ(after[1], (want >> 8) & 255) << c.what;
        EXPECT_EQ(after[2], want & 255) << c.what;
        EXPECT_EQ(after[3], (c.color & 0x8000) ? 255 : 0) << c.what;
        EXPECT_EQ(s_after, (c.color & 0x8000) ? 1 : 0) << c.what;
    }

    // No margin, or margins that would meet: nothing is cleared; nor with clears ablated.
    uint8_t px[4], st = 0;
    gr_wide_configure(448, 0);
    gr_wide_clear_margins(0, 0, 512, bgr15(31, 31, 31), 3);
    texel(fbo, 0, 100, px, &st);
    EXPECT_EQ(px[0], 0);
    gr_wide_configure(448, 224);
    gr_wide_clear_margins(0, 0, 512, bgr15(31, 31, 31), 3);
    texel(fbo, 0, 100, px, &st);
    EXPECT_EQ(px[0], 0);
    gr_wide_configure(448, 64);
    gl_renderer_set_ws_ablate(1);
    gr_wide_clear(0, 0, 512, bgr15(31, 31, 31));
    gr_wide_clear_margins(0, 0, 512, bgr15(31, 31, 31), 3);
    texel(fbo, 0, 100, px, &st);
    EXPECT_EQ(px[0], 0);
}

TEST_F(GlWide, BatchesAndLinesAreDrawnAgainShiftedIntoTheTarget)
{
    for (int fast = 0; fast < 2; ++fast) {
        SCOPED_TRACE(fast ? "fast centre mode" : "every batch drawn twice");
        gl_renderer_set_wide_fast(fast);
        gr_fill_rect(0, 0, 1024, 512, 0);
        gr_wide_configure(448, 64);
        gr_wide_set_target(320);  // the display buffer at x 320..639
        gr_wide_clear(320, 0, 512, 0);
        gr_set_draw_area(320, 0, 639, 600);  // bottom cut to row 511
        const uint16_t left = bgr15(31, 0, 0), inside = bgr15(0, 31, 0), right = bgr15(0, 0, 31);
        const uint16_t line = bgr15(31, 31, 0);
        gr_draw_flat_rect(280, 10, 20, 6, left);     // left of the drawing area
        gr_draw_flat_rect(400, 10, 20, 6, inside);
        gr_draw_flat_rect(650, 10, 20, 6, right);    // right of it
        gr_draw_line(290, 30, 300, 30, line);
        gr_draw_flat_rect(400, 505, 10, 30, inside);  // past the last row
        gr_set_draw_area(0, 0, 1023, 511);

        const std::vector<uint16_t> v = read_all();
        EXPECT_EQ(v[12 * 1024 + 285], 0) << "the VRAM target keeps the drawing area";
        EXPECT_EQ(v[12 * 1024 + 405], inside);
        EXPECT_EQ(v[12 * 1024 + 655], 0);
        int w = 0;
        const std::vector<uint32_t> pic = dump(320, &w);
        // Wide x = VRAM x - base + M.
        EXPECT_EQ(at(pic, w, 285 - 320 + 64, 12), drawn(left));
        EXPECT_EQ(at(pic, w, 405 - 320 + 64, 12), drawn(inside));
        EXPECT_EQ(at(pic, w, 655 - 320 + 64, 12), drawn(right));
        EXPECT_EQ(at(pic, w, 295 - 320 + 64, 30), drawn(line));
        EXPECT_EQ(at(pic, w, 405 - 320 + 64, 511), drawn(inside));
        EXPECT_EQ(at(pic, w, 300 - 320 + 64, 12), kBlack) << "nothing beyond the rectangle";
        gr_wide_configure(0, 0);
    }
}

TEST_F(GlWide, WithFastModeOffTheReadBackCopiesNoCentreFromVram)
{
    gr_wide_configure(448, 64);
    gr_wide_set_target(0);
    gr_fill_rect(0, 0, 320, 240, bgr15(0, 20, 0));  // VRAM only: fills are not mirrored
    gl_renderer_set_wide_fast(0);
    EXPECT_EQ(wide_px(0, 64 + 100, 100), kBlack);
    int w = 0;
    gl_renderer_set_wide_fast(1);
    const std::vector<uint32_t> pic = dump(0, &w);
    EXPECT_EQ(at(pic, w, 64 + 100, 100), cleared(bgr15(0, 20, 0)));
    EXPECT_EQ(at(pic, w, 10, 100), kBlack) << "the margins are not copied";
}

TEST_F(GlWide, BackdropsAreStretchedAboutTheDisplayCentre)
{
    const uint16_t color = bgr15(10, 20, 30);
    struct Case {
        const char* what;
        int phase_mode, answer, tagged, edge_pct, stretch_pct, x0;
        int first, last;  // wide columns covered
        uint64_t applied;
    } cases[] = {
        {"no backdrop", 1, 0, 0, 0, 0, 0, 64, 383, 0},
        {"backdrop: W / inner = 1.4", 1, 1, 0, 0, 0, 0, 0, 447, 1},
        {"backdrop at a fixed 125 %", 1, 1, 0, 0, 125, 0, 24, 423, 1},
        {"textured edge at 150 %", 1, 2, 0, 150, 0, 0, 59, 389, 1},
        {"own test: inside the slack", 0, 0, 0, 0, 0, -20, 0, 447, 1},
        {"own test: a tagged HUD element", 0, 0, 1, 0, 0, 0, 64, 383, 0},
        {"own test: beyond the slack", 0, 0, 0, 0, 0, -30, 34, 383, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gr_fill_rect(0, 0, 1024, 256, 0);
        const uint16_t tpage = solid_page(color);
        gr_wide_configure(448, 64);
        gr_wide_set_target(0);
        gr_wide_clear(0, 0, 512, 0);
        g_ws_bd_phase_mode = c.phase_mode;
        render_doubles::backdrop_answer = c.answer;
        gl_doubles::tagged = c.tagged;
        g_ws_tex_edge_pct = c.edge_pct;
        g_ws_bd_stretch_pct = c.stretch_pct;
        gl::g_state.bdg_applied = 0;
        gr_draw_textured_rect(c.x0, 100, 320 - c.x0, 8, 0, 0, 0, 0, tpage);
        gr_draw_flat_rect(0, 0, 1, 1, 0);  // draws the textured batch
        EXPECT_EQ(gl::g_state.bdg_applied, c.applied);
        int w = 0;
        const std::vector<uint32_t> pic = dump(0, &w);
        auto lit = [&](int x) { return (at(pic, w, x, 104) & 0xFFFFFF) != 0; };
        EXPECT_TRUE(lit(c.first)) << c.first;
        EXPECT_TRUE(lit(c.last)) << c.last;
        if (c.first > 0) {
            EXPECT_FALSE(lit(c.first - 1)) << c.first - 1;
        }
        if (c.last < w - 1) {
            EXPECT_FALSE(lit(c.last + 1)) << c.last + 1;
        }
        gr_wide_configure(0, 0);
    }
    g_ws_bd_stretch_pct = 0;
}

TEST_F(GlWide, AFullWidthRectangleCoversTheTargetOnceAndInOrder)
{
    gl_renderer_set_wide_fast(0);
    gr_wide_configure(448, 64);
    gr_wide_set_target(0);
    const uint16_t base_colour = bgr15(4, 4, 4);
    gr_fill_rect(0, 0, 320, 240, base_colour);
    gr_wide_clear(0, 0, 240, base_colour);

    // An opaque primitive in the left margin, then an opaque full-width background over it:
    // the background is on top in the wide target as in VRAM.
    gr_draw_flat_rect(-50, 10, 30, 4, bgr15(31, 0, 0));
    gr_draw_flat_rect(0, 0, 320, 40, bgr15(0, 0, 20));
    // A semi-transparent (B + F) full-width band is blended once everywhere.
    gr_set_semi_transparency(1, 1);
    gr_draw_flat_rect(-8, 100, 330, 10, bgr15(8, 0, 0));
    gr_set_semi_transparency(0, 0);
    gr_draw_flat_rect(0, 300, 1, 1, 0);

    int w = 0;
    const std::vector<uint32_t> pic = dump(0, &w);
    EXPECT_EQ(at(pic, w, 20, 12), drawn(bgr15(0, 0, 20))) << "margin: the later rectangle wins";
    EXPECT_EQ(at(pic, w, 200, 12), drawn(bgr15(0, 0, 20)));
    // B + F over the cleared colour: red channel once more by 8 << 3.
    const uint32_t b = cleared(base_colour);
    const uint32_t once = b + (uint32_t(8 << 3) << 16);
    for (int x : {0, 30, 64, 200, 383, 420, 447})
        EXPECT_EQ(at(pic, w, x, 105), once) << x;
    EXPECT_EQ(read_all()[105 * 1024 + 100], bgr15(4 + 8, 4, 4));
}

TEST_F(GlWide, MaskCheckingProtectsMaskedPixelsOfATargetWiderThanTheScratch)
{
    // W = 1100 at scale 1: the stencil rebuild runs in two strips of the scratch width.
    gr_wide_configure(1100, 390);
    gr_wide_set_target(0);
    gr_wide_clear(0, 0, 512, 0);
    // Texels that carry the mask bit, drawn with set-mask and mask checking off: alpha
    // takes their bit, the stencil does not.
    const uint16_t tpage = solid_page(uint16_t(bgr15(0, 31, 0) | 0x8000));
    gr_draw_textured_rect(600, 200, 64, 8, 0, 0, 0, 0, tpage);  // wide x 990..1053
    gr_set_mask_bits(0, 1);  // the rebuild: both targets' stencils from their alpha
    gr_draw_flat_rect(560, 198, 140, 12, bgr15(31, 0, 0));
    gr_set_mask_bits(0, 0);
    int w = 0;
    const std::vector<uint32_t> pic = dump(0, &w);
    for (int x : {995, 1023, 1024, 1050})
        EXPECT_EQ(at(pic, w, x, 204), cleared(bgr15(0, 31, 0))) << "masked texel kept at wide x " << x;
    EXPECT_EQ(at(pic, w, 1070, 204), drawn(bgr15(31, 0, 0))) << "unmasked pixels are drawn";
    EXPECT_EQ(read_all()[204 * 1024 + 610], uint16_t(bgr15(0, 31, 0) | 0x8000));
}

TEST_F(GlWide, AblationModesWithholdTheSecondDraw)
{
    struct Case {
        int mode;
        bool in_wide, lands_in_vram;
    } cases[] = {{0, true, false}, {1, false, false}, {2, false, false}, {3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gr_fill_rect(0, 0, 1024, 512, 0);
        gr_wide_configure(448, 64);
        gr_wide_set_target(0);
        gr_wide_clear(0, 0, 512, 0);
        gl_renderer_set_ws_ablate(c.mode);
        EXPECT_EQ(gl_renderer_get_ws_ablate(), c.mode);
        gr_draw_flat_rect(-40, 10, 30, 4, bgr15(0, 31, 31));
        gl_renderer_flush_cpu_uploads();  // draws the batch under this mode
        gl_renderer_set_ws_ablate(0);
        EXPECT_EQ(wide_px(0, -30 + 64, 12) == drawn(bgr15(0, 31, 31)), c.in_wide);
        // Mode 3 draws the shifted copy with the wide mapping into the VRAM target.
        EXPECT_EQ(read_all()[12 * 1024 + 34] == bgr15(0, 31, 31), c.lands_in_vram);
        gr_wide_configure(0, 0);
    }
    EXPECT_EQ(gl_renderer_set_ws_ablate(7), 0);
    EXPECT_EQ(gl_renderer_get_ws_ablate(), 0);
}

TEST_F(GlWide, ReadBacksReturnTheRowsAskedForInHostPixels)
{
    for (int scale : {1, 2}) {
        stop();
        ASSERT_TRUE(start(scale));
        gl_renderer_flush_cpu_uploads();
        SCOPED_TRACE(scale);
        const int W = 448, S = scale;
        gr_wide_configure(W, 64);
        gr_wide_set_target(0);
        gr_wide_clear(0, 0, 512, 0);
        gr_wide_clear(0, 505, 1, bgr15(31, 0, 0));
        // y 500, 40 rows: 12 rows are left in VRAM.
        std::vector<uint32_t> out(size_t(W * S) * 40 * S, 0x01020304u);
        EXPECT_EQ(gr_render_wide_display(out.data(), W * S * 4, 0, 500, 40), 12 * S * W * S);
        EXPECT_EQ(out[size_t(5 * S) * W * S + 3], cleared(bgr15(31, 0, 0))) << "row 505";
        EXPECT_EQ(out[size_t(4 * S) * W * S + 3], kBlack);
        EXPECT_EQ(out[size_t(12 * S) * W * S], 0x01020304u) << "nothing past the last row";
        // A row pitch narrower than the picture cuts each row there.
        std::vector<uint32_t> narrow(size_t(100) * 12 * S + 1, 0x01020304u);
        EXPECT_EQ(gr_render_wide_display(narrow.data(), 100 * 4, 0, 500, 12), 12 * S * 100);
        EXPECT_EQ(narrow.back(), 0x01020304u);
        // A dump with room for fewer rows than the target has.
        std::vector<uint32_t> part(size_t(W * S) * 10 + 5);
        int32_t ow = 0, oh = 0;
        EXPECT_EQ(gr_wide_dump_full(part.data(), int(part.size()), &ow, &oh, 0), W * S * 10);
        EXPECT_EQ(ow, W * S);
        EXPECT_EQ(oh, 10);
        EXPECT_EQ(gr_wide_dump_full(part.data(), W * S - 1, &ow, &oh, 0), 0) << "less than a row";
        EXPECT_EQ(gr_wide_dump_full(part.data(), 0, &ow, &oh, 0), 0);
        gr_wide_configure(0, 0);
    }
}

} // namespace
