// The OpenGL back end's context, entry points, scale, lifecycle and drawing state: what
// it reports when it starts or fails, how it falls back to the software renderer, and
// that the card's copy survives every internal scale bit for bit.
#include "tests/runtime/gpu/gl_fixture.h"

#include <SDL.h>

#include <cstring>

#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/gpu_sw_renderer.h"

namespace {

constexpr int kW = 1024;

// The test rig's own check: a GL error raised on purpose reaches the debug hook.
TEST_F(GlTest, DebugOutputReportsGlErrorsToTheRig)
{
    ASSERT_TRUE(gl_errors().empty());
    gl::glBindTexture(0x1234, 0);  // not a texture target
    EXPECT_FALSE(gl_errors().empty());
    EXPECT_EQ(gl::glGetError(), GLenum(GL_INVALID_ENUM));
    gl_errors().clear();
}

TEST_F(GlTest, StartMessagesNameTheModeAndTheScale)
{
    struct Case {
        int dual, scale;
        const char* ready;
    } cases[] = {
        {0, 1, "durezavor: GL GPU pipeline ready (internal scale 1x, mask-bit stencil, texture window, GPU copy/upload)\n"},
        {1, 3, "durezavor: GL GPU pipeline ready (dual-raster, internal scale 3x, SW@1x authority, no FBO readback)\n"},
    };
    for (const Case& c : cases) {
        stop();
        gl_renderer_set_cpu_auth_dual(c.dual);
        gr_set_scale(c.scale);
        int ok = 0;
        const std::string out = captured_stdout([&] { ok = gl_renderer_init_context(window); });
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(out.rfind("durezavor: OpenGL context created (", 0), 0u) << out;
        EXPECT_NE(out.find(c.ready), std::string::npos) << out;
        EXPECT_EQ(gr_scale(), c.scale);
    }
}

// A lookup that hides one entry point, as a driver without it would.
const char* g_hidden = nullptr;
void* lookup_without_hidden(const char* name)
{
    return std::strcmp(name, g_hidden) == 0 ? nullptr : SDL_GL_GetProcAddress(name);
}

TEST_F(GlTest, MissingRequiredEntryPointsFallBackAndMissingTimerQueriesDoNot)
{
    struct Case {
        const char* hidden;
        int ready;
    } cases[] = {
        {"glBindFragDataLocationIndexed", 0},
        {"glFramebufferRenderbuffer", 0},
        {"glClear", 0},
        {"glQueryCounter", 1},
        {"glGetQueryObjectui64v", 1},
    };
    for (const Case& c : cases) {
        stop();
        g_hidden = c.hidden;
        gl::g_proc_lookup = &lookup_without_hidden;
        int ok = -1;
        const std::string out = captured_stdout([&] { ok = gl_renderer_init_context(window); });
        gl::g_proc_lookup = &SDL_GL_GetProcAddress;
        EXPECT_EQ(ok, c.ready) << c.hidden;
        const bool fell_back =
            out.find("durezavor: GL pipeline init failed \u2014 falling back to software renderer\n") != std::string::npos;
        EXPECT_EQ(fell_back, c.ready == 0) << c.hidden << ": " << out;
        EXPECT_EQ(gl::g_state.ctx != nullptr, c.ready == 1) << c.hidden;
        EXPECT_EQ(gl::g_state.raster_ok, c.ready) << c.hidden;
    }
    // The last case left a working pipeline; the rig's hook goes back on for tear-down.
    stop();
    ASSERT_TRUE(start(1));
}

TEST_F(GlTest, WithoutAPipelineEveryOperationIsTheSoftwareOne)
{
    gl_renderer_flush_cpu_uploads();
    stop();
    gr_draw_flat_rect(10, 10, 4, 4, bgr15(7, 8, 9));
    gr_fill_rect(100, 0, 16, 2, bgr15(1, 0, 0));
    EXPECT_EQ(px(11, 11), bgr15(7, 8, 9));
    EXPECT_EQ(px(115, 1), bgr15(1, 0, 0));
    // Uploads still queue; a full list collapses into one bounding box.
    for (int i = 0; i < 17; ++i)
        gr_vram_write(i * 20, i, uint16_t(0x8000 | i));
    ASSERT_EQ(gl::g_state.up_nrects, 1);
    EXPECT_EQ(gl::g_state.up_rects[0].x0, 0);
    EXPECT_EQ(gl::g_state.up_rects[0].y0, 0);
    EXPECT_EQ(gl::g_state.up_rects[0].x1, 320);
    EXPECT_EQ(gl::g_state.up_rects[0].y1, 16);
    // Pipeline start takes the whole CPU copy to the card, so what was drawn before it is
    // still there when the card is read back after drawing on it.
    ASSERT_TRUE(start(2));
    ASSERT_EQ(gl::g_state.up_nrects, 1);
    EXPECT_EQ(gl::g_state.up_rects[0].x1, 1023);
    EXPECT_EQ(gl::g_state.up_rects[0].y1, 511);
    gr_draw_flat_rect(500, 500, 2, 2, bgr15(3, 3, 3));
    const std::vector<uint16_t> back = read_all();
    EXPECT_EQ(back[11 * kW + 11], bgr15(7, 8, 9));
    EXPECT_EQ(back[16 * kW + 320], 0x8010);
    EXPECT_EQ(back[500 * kW + 500], bgr15(3, 3, 3));
}

TEST_F(GlTest, ScaleRequestsAreClampedAndTakeEffectAtTheNextContext)
{
    struct Case {
        int request, stored;
    } cases[] = {{0, 1}, {-3, 1}, {2, 2}, {7, 4}};
    for (const Case& c : cases) {
        gr_set_scale(c.request);
        EXPECT_EQ(gl::g_state.req_scale, c.stored) << c.request;
        EXPECT_EQ(gr_scale(), 1) << "the context in use keeps its scale";
        EXPECT_EQ(sw_renderer_scale(), 1) << "the software copy always draws at scale 1";
    }
    stop();
    ASSERT_TRUE(start(7));
    EXPECT_EQ(gr_scale(), 4);
}

TEST_F(GlTest, ShutdownBringsTheCpuCopyUpToDateFirst)
{
    gr_draw_flat_rect(40, 40, 8, 8, bgr15(31, 0, 0));
    EXPECT_EQ(px(41, 41), 0) << "drawn on the card only";
    stop();
    EXPECT_EQ(px(41, 41), bgr15(31, 0, 0));
    EXPECT_EQ(gl::g_state.ctx, nullptr);
}

TEST_F(GlTest, ResetReturnsTheDrawingStateToItsStart)
{
    gr_set_draw_area(0, 0, 15, 15);
    gr_set_semi_transparency(1, 1);
    gr_set_mask_bits(1, 1);
    gr_draw_flat_rect(0, 0, 4, 4, bgr15(1, 1, 1));
    gr_init(vram.data());
    gr_draw_flat_rect(0, 0, 64, 64, bgr15(2, 3, 4));
    const std::vector<uint16_t> back = read_all();
    EXPECT_EQ(back[0], bgr15(2, 3, 4)) << "drawn opaque, over a masked pixel";
    EXPECT_EQ(back[63 * kW + 63], bgr15(2, 3, 4)) << "outside the old drawing area";
    int32_t x1, y1, x2, y2;
    gr_get_draw_area(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x2, 1023);
    EXPECT_EQ(y2, 511);
}

// Each VRAM word becomes an S x S block on the card and comes back as the same word at
// every scale; drawing that stays on whole pixels gives the software result at every scale.
TEST_F(GlTest, TheCardCopyIsBitExactAtEveryScale)
{
    std::vector<uint16_t> initial = noise_vram(99);
    for (int y = 256; y < 512; ++y)  // a 15-bit page without mask bits at (768, 256)
        for (int x = 768; x < 1024; ++x)
            initial[size_t(y) * kW + size_t(x)] &= 0x7FFF;
    std::vector<uint16_t> block(40 * 24);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint16_t(i * 2654435761u >> 7);
    const auto stream = [&] {
        gr_vram_transfer_in(1000, 500, 40, 24, block.data());
        gr_fill_rect(1016, 100, 32, 16, bgr15(9, 9, 30));
        gr_copy_rect(0, 0, 300, 300, 64, 64);
        gr_set_mask_bits(1, 0);
        gr_draw_flat_rect(400, 10, 33, 17, bgr15(4, 20, 4));
        gr_set_mask_bits(0, 1);
        gr_set_color_modulation(128, 128, 128, 1);
        gr_draw_textured_rect(380, 0, 64, 64, 5, 7, 0, 0, 12 | 16 | (2 << 7));
        gr_set_semi_transparency(1, 0);
        gr_draw_flat_rect(470, 20, 50, 50, bgr15(31, 31, 31));  // over uploaded words only
    };
    for (int scale = 1; scale <= 4; ++scale) {
        stop();
        ASSERT_TRUE(start(scale));
        const BothResults r = run_both(initial, stream);
        int differ = 0;
        for (size_t i = 0; i < r.gl.size(); ++i) {
            if (r.gl[i] != r.sw[i] && differ < 5)
                ADD_FAILURE() << "scale " << scale << " (" << i % kW << "," << i / kW << ") gl " << std::hex
                              << r.gl[i] << " sw " << r.sw[i];
            differ += r.gl[i] != r.sw[i];
        }
        EXPECT_EQ(differ, 0) << "scale " << scale;
        for (int n = 0; n < 24; ++n)
            for (int k = 0; k < 40; ++k)
                ASSERT_EQ(r.gl[size_t((500 + n) & 511) * kW + size_t((1000 + k) & 1023)], block[size_t(n) * 40 + size_t(k)])
                    << "scale " << scale;
    }
}

// Filtered sampling: the texel nearest the sample decides whether anything is drawn, a
// transparent neighbour only loses its weight, and the mask bit follows the weighted
// majority.
TEST_F(GlTest, FilteredTexelsDiscardOnATransparentNearestTexel)
{
    constexpr uint16_t kBg = bgr15(8, 8, 8);
    std::vector<uint16_t> initial(size_t(kW) * 512, kBg);
    uint16_t* row = &initial[256 * kW + 768];  // 15-bit page at (768, 256), row v = 0
    row[0] = bgr15(0, 0, 31);
    row[1] = 0;
    row[2] = 0x8000 | bgr15(31, 0, 0);
    row[3] = bgr15(0, 31, 0);
    gr_vram_transfer_in(0, 0, 1024, 512, initial.data());
    gr_set_texture_filter(1);
    gr_set_color_modulation(128, 128, 128, 1);
    // Eight pixels across texels 0-3: every pixel samples half a texel further on.
    gr_draw_textured_rect_scaled(10, 10, 8, 1, 0, 0, 4, 1, 0, 0, 12 | 16 | (2 << 7));
    const std::vector<uint16_t> back = read_all();
    const uint16_t* out = &back[10 * kW + 10];
    EXPECT_EQ(out[1], bgr15(0, 0, 31)) << "the transparent neighbour has no weight";
    EXPECT_EQ(out[2], kBg) << "nearest texel transparent: nothing drawn";
    EXPECT_EQ(out[3], kBg);
    EXPECT_EQ(out[4], 0x8000 | bgr15(31, 0, 0));
    // Texel 2 (mask bit) and texel 3 (none) share pixel 5 almost evenly, texel 2 a little more.
    EXPECT_NE(out[5] & 0x8000, 0);
    EXPECT_NEAR((out[5] & 31), 16, 1);
    EXPECT_NEAR(((out[5] >> 5) & 31), 15, 1);
    EXPECT_EQ(out[5] >> 10 & 31, 0);
}

TEST_F(GlTest, PerspectiveWeightsReachTheTextureCoordinates)
{
    std::vector<uint16_t> initial(size_t(kW) * 512, 0x8000);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            initial[size_t(256 + v) * kW + 768 + size_t(u)] = uint16_t(u | 1);
    const auto draw = [](float q1) {
        gr_set_color_modulation(128, 128, 128, 1);
        gr_set_perspective_triangle(1, 1.0f, q1, 1.0f);
        gr_draw_textured_triangle(0, 0, 0, 0, 200, 0, 200, 0, 0, 100, 0, 100, 0, 0, 12 | 16 | (2 << 7));
    };
    const BothResults even = run_both(initial, [&] { draw(1.0f); });
    const BothResults deep = run_both(initial, [&] { draw(4.0f); });
    const BothResults affine = run_both(initial, [] {
        gr_set_color_modulation(128, 128, 128, 1);
        gr_draw_textured_triangle(0, 0, 0, 0, 200, 0, 200, 0, 0, 100, 0, 100, 0, 0, 12 | 16 | (2 << 7));
    });
    EXPECT_TRUE(even.gl == affine.gl) << "equal weights are affine mapping";
    double to_sw = 0, to_affine = 0;
    int n = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const size_t at = size_t(y) * kW + size_t(x);
            if (deep.gl[at] == 0x8000 || deep.sw[at] == 0x8000 || affine.gl[at] == 0x8000)
                continue;
            to_sw += std::abs(int(deep.gl[at] & 0xFF) - int(deep.sw[at] & 0xFF));
            to_affine += std::abs(int(deep.gl[at] & 0xFF) - int(affine.gl[at] & 0xFF));
            ++n;
        }
    ASSERT_GT(n, 5000);
    EXPECT_LT(to_sw / n, 1.0) << "follows the software renderer's perspective mapping";
    EXPECT_GT(to_affine / n, 5.0) << "and not the affine one";
}

// Sub-pixel vertices move a triangle on the card; they describe one triangle only.
TEST_F(GlTest, PreciseVerticesServeTheNextTriangleOnly)
{
    const auto coverage_start = [&](const std::vector<uint16_t>& v, int y) {
        for (int x = 0; x < 200; ++x)
            if (v[size_t(y) * kW + size_t(x)] == bgr15(31, 31, 31))
                return x;
        return -1;
    };
    std::vector<uint16_t> zero(size_t(kW) * 512, 0);
    gr_vram_transfer_in(0, 0, 1024, 512, zero.data());
    // Vertices 0.75 pixel right of the integer ones: the left edge starts one column later.
    const int32_t q = 3 << 14;
    gr_set_precise_triangle(1, (10 << 16) + q, 10 << 16, (60 << 16) + q, 10 << 16, (10 << 16) + q, 40 << 16);
    gr_draw_flat_triangle(10, 10, 60, 10, 10, 40, bgr15(31, 31, 31));
    gr_draw_flat_triangle(10, 50, 60, 50, 10, 80, bgr15(31, 31, 31));
    const std::vector<uint16_t> back = read_all();
    EXPECT_EQ(coverage_start(back, 20), 11);
    EXPECT_EQ(coverage_start(back, 60), 10);
}

} // namespace
