// The OpenGL renderer's commands over a real loopback socket while the renderer runs: a
// frame drawn through the GPU's ports on the OpenGL back end (Mesa's software rasteriser on
// SDL's offscreen video driver), then the card's VRAM peeked and compared with the CPU
// copy, the coherence log read, and the display written as PNG.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <regex>
#include <string>

#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/runtime/diag/served_machine.h"
#include "tests/support/gtest_helpers.h"

namespace {

constexpr u32 kGp0 = 0x1F801810;
constexpr u32 kGp1 = 0x1F801814;

SDL_Window* gl_window()
{
    // One window for the whole run: SDL unloads the GL driver with the last GL window.
    static SDL_Window* window = [] {
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return static_cast<SDL_Window*>(nullptr);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        return SDL_CreateWindow("durezavor test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }();
    return window;
}

class DebugGl : public ServedMachine {
protected:
    DebugGl() : ServedMachine(true, true) {}
    void SetUp() override
    {
        SDL_Window* window = gl_window();
        ASSERT_NE(window, nullptr) << SDL_GetError();
        gr_set_backend(GR_KIND_OPENGL);
        ServedMachine::SetUp();  // the machine's reset gives the renderer its VRAM
        bool ok = false;
        captured_stdout([&] { ok = gl_renderer_init_context(window) == 1; });
        ASSERT_TRUE(ok) << "no OpenGL 3.3 context";
        gr_init(gpu_get_vram());
    }
    void TearDown() override
    {
        ServedMachine::TearDown();
        gl_renderer_shutdown();
        gr_set_backend(GR_KIND_SOFTWARE);
    }
    std::filesystem::path out_dir() const { return dir_.path() / "psx_debug_out"; }
};

TEST_F(DebugGl, TheCardsVramAnswersThePeekTheDiffAndTheScreenshot)
{
    psx_write_word(kGp1, 0x05000000);
    psx_write_word(kGp1, 0x06000000 | (608 + 320 * 8) << 12 | 608);
    psx_write_word(kGp1, 0x07000000 | (16 + 240) << 10 | 16);
    psx_write_word(kGp1, 0x08000001);
    psx_write_word(kGp1, 0x03000000);
    psx_write_word(kGp0, 0x0200FF00);  // fill green, 32 x 16 at (16, 8)
    psx_write_word(kGp0, 0x00080010);
    psx_write_word(kGp0, 0x00100020);

    const std::string peek = ask("gl_fbo_peek", "\"x\":14,\"y\":8,\"w\":4");
    ASSERT_EQ(member(peek, "ok"), "true") << peek;
    EXPECT_EQ(member(peek, "hex"), "\"0000000003e003e0\"") << peek;
    EXPECT_EQ(member(ask("gl_fbo_peek", "\"x\":1020,\"w\":8"), "error"),
              "\"GL pipeline inactive or rect out of range\"");

    // The fill is on the card only: the CPU copy is stale until something brings it up to
    // date, and the diff shows exactly the filled rectangle.
    const std::string diff = ask("gl_vram_diff");
    ASSERT_EQ(member(diff, "ok"), "true") << diff;
    EXPECT_EQ(member(diff, "mismatches"), "512") << diff;
    EXPECT_EQ(member(diff, "bbox"), "[16,8,47,23]") << diff;
    EXPECT_EQ(member(diff, "gpu_dirty"), "1") << diff;
    EXPECT_NE(diff.find("[16,8,\"0x03E0\",\"0x0000\"]"), std::string::npos) << "first sample: " << diff;

    const std::string coherence = ask("gl_coh_ring", "\"n\":64");
    EXPECT_NE(coherence.find("\"fill\",16,8,"), std::string::npos) << coherence;
    EXPECT_NE(coherence.find("\"diff\""), std::string::npos) << "the diff is logged: " << coherence;

    const std::string shot = ask("screenshot_file", "\"path\":\"gl.png\"");
    EXPECT_EQ(member(shot, "width"), "320") << shot;
    EXPECT_TRUE(std::filesystem::exists(out_dir() / "gl.png"));
    // The screenshot brought the CPU copy up to date first.
    const std::string after = ask("gl_vram_diff");
    EXPECT_EQ(member(after, "mismatches"), "0") << after;
    EXPECT_EQ(member(after, "bbox"), "[1024,512,-1,-1]") << after;
    EXPECT_EQ(member(ask("gl_wide_fast", "\"on\":0"), "on"), "0");
    ask("gl_wide_fast", "\"on\":1");
}

} // namespace
