// The host frame presenting through the OpenGL renderer on Mesa's software rasteriser:
// 15-bit frames straight from the renderer's VRAM into the 4:3 box, 24-bit movie frames
// composed in the staging buffer with their cut-over blank, read back from the window.
#include <SDL.h>
#include <SDL_opengl.h>
#include <stb_image.h>

#include <algorithm>
#include <new>
#include <vector>

#include "frontend/present_paths.h"
#include "frontend/runtime_options.h"
#include "frontend/screenshot.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/frontend/host_frame_rig.h"
#include "tests/support/test_support.h"

namespace {

// Builds on the software set-up of HostFrameTest: SetUp swaps in an OpenGL window, context and
// backend, and TearDown hands the software backend back before the base class clears the shared
// window state.
class GlHostFrame : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        // SDL applies these attributes when a GL window and its context are created, so they must
        // come before test_window.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        // 853 by 480 is 16:9 to the nearest pixel. A 4:3 picture 480 lines high is 640 wide, which
        // leaves (853 - 640) / 2, about 106 black columns on each side.
        window_w = 853;
        window_h = 480;
        sdl_window = test_window(window_w, window_h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
        // The base SetUp has already initialised the GPU on the software backend, so gpu_init runs
        // again once OpenGL is chosen.
        gr_set_backend(GR_KIND_OPENGL);
        gpu_init();
        gr_set_scale(1);
        captured_stdout([&] { g_gl_active = gl_renderer_init_context(sdl_window) == 1; });
        ASSERT_TRUE(g_gl_active);
        g_video_renderer = 1;
        gl_renderer_set_display_aspect(16, 9);
        sdl_pixel_buf_pixels = 640 * 576;
        // Has to come from new[]: the base TearDown releases it with delete[].
        sdl_pixel_buf = new uint32_t[sdl_pixel_buf_pixels];
    }
    void TearDown() override
    {
        // The renderer shuts down while sdl_window is still set; the base TearDown clears that
        // pointer but keeps the window alive.
        gl_renderer_shutdown();
        g_gl_active = false;
        gr_set_backend(GR_KIND_SOFTWARE);
        HostFrameTest::TearDown();
    }
    // Returns the window as 0xRRGGBB values, top row first, with alpha dropped, so the results
    // compare directly with colour constants.
    std::vector<uint32_t> read_gl()
    {
        using ReadPixels = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
        auto read = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
        std::vector<uint8_t> rgba(size_t(window_w) * window_h * 4);
        read(0, 0, window_w, window_h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint32_t> out(size_t(window_w) * window_h);
        for (int y = 0; y < window_h; ++y)
            for (int x = 0; x < window_w; ++x) {
                // GL returns the bottom row first, so output row 0 is taken from row 479 of a
                // 480-line read.
                const uint8_t* p = &rgba[(size_t(window_h - 1 - y) * window_w + x) * 4];
                out[size_t(y) * window_w + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        return out;
    }
    // Finds the first column of row y that is not black. An all-black row gives -1, which also
    // fails the checks for an edge near 106.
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
    // The low five bits of a 15-bit colour are red, so 0x001F is full red.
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
    // Runs the hold out first, so that the black frames counted below come from the cut-over
    // alone.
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
    // Each pass decodes a macroblock before it presents; the first two presents stay black and the
    // third shows the colour put into VRAM.
    EXPECT_EQ(centre, (std::vector<uint32_t>{0, 0, 0x3060C0}));
    image = read_gl();
    EXPECT_NEAR(left_edge(image, 240), 106, 2);
}

// A screenshot asked for while the picture stands still is taken at the very next
// present: the present cache, which skips unchanged frames, does not skip that one.
TEST_F(GlHostFrame, AScreenshotOfAStillPictureIsWrittenAtTheNextPresent)
{
    set_display(240);
    gr_fill_rect(0, 0, 320, 240, 0x03E0);
    for (int i = 0; i < 12; ++i) {
        frame();
        advance_guest_ms(16);
    }
    uint64_t skipped = 0, swapped = 0;
    // Drops the counts of the twelve settling frames, so that the second take covers just the one
    // frame in between.
    gl_renderer_present_probe_take(&skipped, &swapped, nullptr, nullptr);
    frame();
    advance_guest_ms(16);
    gl_renderer_present_probe_take(&skipped, &swapped, nullptr, nullptr);
    ASSERT_EQ(skipped, 1u) << "the still picture is no longer presented";

    test_support::TempDir dir;
    const std::string path = (dir / "still.png").string();
    // Read before the request, so that an increase of exactly one belongs to this screenshot.
    const uint32_t seq = present_shot_seq();
    ASSERT_EQ(present_shot_request(path.c_str()), 1);
    frame();
    EXPECT_EQ(present_shot_seq(), seq + 1) << "taken at the first present after the request";
    EXPECT_EQ(present_shot_ok(), 1);
    int w = 0, h = 0, n = 0;
    stbi_uc* decoded = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, window_w);
    EXPECT_EQ(h, window_h);
    // Three channels were asked for, so a pixel is three bytes: at 853 by 480 the centre is (240 *
    // 853 + 426) * 3 = 615438 bytes in.
    const stbi_uc* centre = decoded + (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3;
    EXPECT_LT(centre[0], 8);
    EXPECT_GE(centre[1], 0xF8) << "the green picture";
    EXPECT_LT(centre[2], 8);
    stbi_image_free(decoded);
}
