// The OpenGL renderer's test rig: a hidden window on SDL's offscreen video driver (Mesa's
// software rasteriser through EGL, so no display server is needed), a 3.3 core debug
// context made by the back end itself, and a debug-output hook that turns every GL error
// message into a test failure. Doubles stand in for the GPU's display description, the
// host frame counter and the netplay state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/support/gtest_helpers.h"

struct SDL_Window;

namespace gl_doubles {
extern GpuDisplayInfo display;  // what gpu_get_display_info reports (depth24 from below)
extern int depth24;             // gpu_display_is_depth24
extern int span_resets;         // calls of gpu_depth24_upload_span_reset
extern int netplay;             // gpu_readbacks_barred

// One overlay image as its producer hands it over (empty: not shown).
struct Overlay {
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top
    int width = 0, height = 0;
    void set(int w, int h, uint32_t argb)
    {
        width = w;
        height = h;
        pixels.assign(size_t(w) * size_t(h), argb);
    }
};
extern Overlay osd_text, osd_volume, rewind, savestate_menu;
extern float rewind_slide;
extern int osd_needs_present;   // host_osd_needs_present
extern int osd_present_done;    // calls of host_osd_present_done
extern int vsync_owns_cadence;  // psx_present_vsync_owns_cadence
extern std::string shot_path;   // pending screenshot path ("" none); taken by the swap
extern std::vector<int> shot_results;  // present_shot_done calls
extern std::vector<int> latency_marks;  // latency_ring_mark stages
extern int gate_snapshots;      // g_ws_hooks.dbg_gate_frame_snapshot calls
extern int flat_backdrop;       // g_ws_hooks.nw_flat_backdrop_enabled
extern int tagged;              // g_ws_hooks.prim_is_tagged
// Called at every latency mark after the stage is recorded (null: nothing).
extern std::function<void(int)> on_latency;
void reset();
} // namespace gl_doubles

// 15-bit colour from 5-bit channels.
constexpr uint16_t bgr15(int r, int g, int b)
{
    return uint16_t((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}

class GlTest : public ::testing::Test {
public:
    // GL debug messages of error kinds seen since the last check; each one fails the test
    // at tear-down unless a test takes it.
    static std::vector<std::string>& gl_errors();
    // Coherence records written since mark, optionally of one kind only.
    static std::vector<GlCohRecord> coh_since(uint64_t mark, int kind = 0);
    // What one command stream left in each back end's VRAM (see run_both).
    struct BothResults {
        std::vector<uint16_t> gl, sw;
    };

protected:
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512, 0);
    SDL_Window* window = nullptr;

    void SetUp() override;
    void TearDown() override;

    // Makes the context (and the window the first time) at this internal scale; false
    // when the back end refused.
    bool start(int scale);
    // Shuts the back end down (the window stays).
    void stop();
    // Starts the back end again on a window whose drawable is w x h (one window per size,
    // made the first time and kept for the run).
    bool start_on(int w, int h, int scale = 1);
    // The window's back buffer as 0x00RRGGBB, rows from the top.
    std::vector<uint32_t> read_window();
    int window_w = 64, window_h = 64;

    // The whole VRAM as the CPU sees it, through the table (so it is brought up to date).
    std::vector<uint16_t> read_all();
    uint16_t& px(int x, int y) { return vram[size_t(y & 511) * 1024 + size_t(x & 1023)]; }

    // Runs one command stream through the OpenGL table and through the software table,
    // each on its own VRAM that starts as `initial` (loaded with a whole-VRAM transfer),
    // and returns both VRAMs as the CPU then sees them. The OpenGL table is active again
    // afterwards, on `vram`.
    BothResults run_both(const std::vector<uint16_t>& initial, const std::function<void()>& stream);
};

// A VRAM image of deterministic noise; about one pixel in four has bit 15 set.
std::vector<uint16_t> noise_vram(uint32_t seed);
