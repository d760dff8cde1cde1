// The host frame presenting through the OpenGL renderer on Mesa's software rasteriser:
// 15-bit frames straight from the renderer's VRAM into the 4:3 box, 24-bit movie frames
// composed in the staging buffer with their cut-over blank, read back from the window.
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <new>
#include <vector>

#include "frontend/present_paths.h"
#include "frontend/runtime_options.h"
#include "runtime/gpu/gpu.h"
#include "runtime/render/gpu_gl_renderer.h"
#include "runtime/render/gpu_render.h"
#include "tests/frontend/host_frame_rig.h"

namespace {

class GlHostFrame : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_w = 853;
        window_h = 480;
        sdl_window = test_window(window_w, window_h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
        gr_set_backend(GR_KIND_OPENGL);
        gpu_init();
        gr_set_scale(1);
        captured_stdout([&] { g_gl_active = gl_renderer_init_context(sdl_window) == 1; });
        ASSERT_TRUE(g_gl_active);
        g_video_renderer = 1;
        gl_renderer_set_display_aspect(16, 9);
        sdl_pixel_buf_pixels = 640 * 576;
        sdl_pixel_buf = new uint32_t[sdl_pixel_buf_pixels];
    }
    void TearDown() override
    {
        gl_renderer_shutdown();
        g_gl_active = false;
        gr_set_backend(GR_KIND_SOFTWARE);
        HostFrameTest::TearDown();
    }
    std::vector<uint32_t> read_gl()
    {
        using ReadPixels = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
        auto read = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
        std::vector<uint8_t> rgba(size_t(window_w) * window_h * 4);
        read(0, 0, window_w, window_h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint32_t> out(size_t(window_w) * window_h);
        for (int y = 0; y < window_h; ++y)
            for (int x = 0; x < window_w; ++x) {
                const uint8_t* p = &rgba[(size_t(window_h - 1 - y) * window_w + x) * 4];
                out[size_t(y) * window_w + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        return out;
    }
    int left_edge(const std::vector<uint32_t>& image, int y)
    {
        for (int x = 0; x < window_w; ++x)
            if (image[size_t(y) * window_w + x] != 0)
                return x;
        return -1;
    }
};

} // namespace

TEST_F(GlHostFrame, FifteenBitFramesFromVramAndTwentyFourBitFramesComposed)
{
    set_display(240);
    gr_fill_rect(0, 0, 320, 240, 0x001F);
    frame();
    std::vector<uint32_t> image = read_gl();
    EXPECT_NEAR(left_edge(image, 240), 106, 2) << "the 4:3 box inside the 16:9 window";
    EXPECT_GE(pixel(image, 426, 240) >> 16, 0xF8u) << "red";
    EXPECT_EQ(pixel(image, 426, 240) & 0xFFFF, 0u);
    PresentRingEntry e{};
    ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &e));
    EXPECT_EQ(e.kind, 1);

    // A 24-bit movie after a pause: composed in memory, two black frames first.
    set_display(240, true);
    for (int line = 0; line < 240; ++line)
        for (int x = 0; x < 320; ++x)
            put_rgb24(line, x, 0x3060C0);
    gl_renderer_flush_cpu_uploads();
    while (gpu_depth24_present_hold_tick()) {
    }
    advance_guest_ms(400);
    std::vector<uint32_t> centre;
    for (int i = 0; i < 3; ++i) {
        mdec_color_decode();
        frame();
        centre.push_back(pixel(read_gl(), 426, 240));
        advance_guest_ms(16);
    }
    EXPECT_EQ(centre, (std::vector<uint32_t>{0, 0, 0x3060C0}));
    image = read_gl();
    EXPECT_NEAR(left_edge(image, 240), 106, 2);
}
