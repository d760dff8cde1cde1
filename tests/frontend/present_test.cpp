// The presentation paths on SDL's renderer, read back from the window: the 4:3 box and
// letterbox bars, the 24-bit cut-over, 60-frame smoothing, the blank frame, the present
// ring, screenshots, and compositions that must stay inside the staging buffer.
#include <SDL.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "frontend/frontend_services.h"
#include "frontend/present_paths.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "frontend/screenshot.h"
#include "runtime/gpu/gpu.h"
#include "runtime/widescreen/ws_engine.h"
#include "tests/frontend/host_frame_rig.h"
#include "tests/support/test_support.h"

namespace {

struct Box {
    int x0, y0, x1, y1;  // inclusive; x0 > x1 when nothing lit
};

Box lit_box(const std::vector<uint32_t>& image, int w, int h)
{
    Box b{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image[size_t(y) * w + x] != 0) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

uint32_t mix(uint32_t a, uint32_t b)
{
    return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F);
}

constexpr uint16_t kRed = 0x001F;

class Present : public HostFrameTest {};

} // namespace

TEST_F(Present, PictureLandsInTheFourThreeBoxWithBars)
{
    struct Case {
        int window_w, window_h, num, den, lines;
        Box expected;  // where the picture is in the window
    };
    const Case cases[] = {
        {640, 480, 4, 3, 240, {0, 0, 639, 479}},
        // 224 lines in the 4:3 box: 448 pixels high, 16-pixel bars above and below.
        {640, 480, 4, 3, 224, {0, 16, 639, 463}},
        // A 16:9 configuration before game entry: the BIOS picture in the 4:3 box.
        {853, 480, 16, 9, 240, {106, 0, 745, 479}},
        // A window wider than the logical area: SDL's bars at the sides.
        {800, 480, 4, 3, 240, {80, 0, 719, 479}},
        {1280, 720, 4, 3, 240, {160, 0, 1119, 719}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h << " " << c.num << ":" << c.den << " "
                                        << c.lines << " lines");
        open_window(c.window_w, c.window_h, c.num, c.den);
        set_display(c.lines);
        fill_vram(0, 0, 320, c.lines, kRed);
        frame();
        const std::vector<uint32_t> image = read_window();
        const Box b = lit_box(image, window_w, window_h);
        EXPECT_NEAR(b.x0, c.expected.x0, 1);
        EXPECT_NEAR(b.y0, c.expected.y0, 1);
        EXPECT_NEAR(b.x1, c.expected.x1, 1);
        EXPECT_NEAR(b.y1, c.expected.y1, 1);
        EXPECT_EQ(pixel(image, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), shown_rgb(kRed));
        PresentRingEntry e{};
        ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &e));
        EXPECT_EQ(e.kind, 1);
        EXPECT_EQ(e.display_w, 320);
        EXPECT_EQ(e.display_h, c.lines);
    }
}

TEST_F(Present, ProjectedWidescreenFillsTheDisplayAspect)
{
    // After game entry, with native wide off, the projected picture is stretched over the
    // whole 16:9 area (its geometry was squashed by the GTE).
    host_rig::world.game_started = true;
    g_ws_native_wide = 0;
    gpu_ws_set_full_2d(1);
    open_window(853, 480, 16, 9);
    set_display(240);
    fill_vram(0, 0, 320, 240, kRed);
    frame();
    const Box b = lit_box(read_window(), window_w, window_h);
    EXPECT_NEAR(b.x0, 0, 1);
    EXPECT_NEAR(b.x1, 852, 1);
    PresentRingEntry e{};
    ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &e));
    EXPECT_EQ(e.kind, 3);
    EXPECT_TRUE(g_ws_engaged);
    EXPECT_EQ(g_ws_projection_mode, 1);
}

TEST_F(Present, TwentyFourBitMovieAfterAPauseStartsWithTwoBlackFrames)
{
    open_window(640, 480);
    set_display(240, true);
    for (int line = 0; line < 240; ++line)
        for (int x = 0; x < 320; ++x)
            put_rgb24(line, x, 0x20C040);
    auto shown = [&] {
        frame();
        return pixel(read_window(), 320, 240);
    };
    // Frames presented over the hold the display-mode change asks for.
    while (gpu_depth24_present_hold_tick()) {
    }
    EXPECT_EQ(shown(), 0x20C040u) << "no movie decoding: the picture as it is";

    // Decoding starts after more than 305 ms without any.
    advance_guest_ms(400);
    mdec_color_decode();
    EXPECT_EQ(shown(), 0u) << "first frame of the movie";
    advance_guest_ms(16);
    mdec_color_decode();
    EXPECT_EQ(shown(), 0u) << "second frame of the movie";
    advance_guest_ms(16);
    mdec_color_decode();
    EXPECT_EQ(shown(), 0x20C040u);

    // A short pause (under 305 ms) in the same movie blanks nothing.
    advance_guest_ms(100);
    EXPECT_EQ(shown(), 0x20C040u);
    mdec_color_decode();
    EXPECT_EQ(shown(), 0x20C040u);

    // The right 8 columns of a 24-bit frame are black: 16 window pixels at scale 2.
    const std::vector<uint32_t> image = read_window();
    EXPECT_EQ(pixel(image, 623, 240), 0x20C040u);
    EXPECT_EQ(pixel(image, 624, 240), 0u);
    EXPECT_EQ(pixel(image, 639, 240), 0u);
}

TEST_F(Present, SixtyFrameSmoothingMixesEachNewPictureOnce)
{
    // Projected widescreen, so the SDL path may smooth.
    host_rig::world.game_started = true;
    g_ws_native_wide = 0;
    gpu_ws_set_full_2d(1);
    psx_smooth_60fps_set(1);
    open_window(853, 480, 16, 9);
    set_display(240);
    const uint16_t a = 8, b = 16, c = 24;  // close reds: no scene cut between them
    const uint16_t sequence[] = {a, a, b, b, c, c};
    std::vector<uint32_t> shown;
    std::string out = captured_stdout([&] {
        for (uint16_t color : sequence) {
            fill_vram(0, 0, 320, 240, color);
            frame();
            shown.push_back(pixel(read_window(), 426, 240));
        }
    });
    const uint32_t A = shown_rgb(a), B = shown_rgb(b), C = shown_rgb(c);
    const std::vector<uint32_t> expected = {A, A, mix(A, B), B, mix(B, C), C};
    EXPECT_EQ(shown, expected);
    EXPECT_NE(out.find("durezavor: 60 FPS smoothing active (guest timing preserved)\n"), std::string::npos);

    // A hard cut (every sample changes by more than 320, mean above 360) is not mixed.
    fill_vram(0, 0, 320, 240, 0x7FFF);
    frame();
    EXPECT_EQ(pixel(read_window(), 426, 240), shown_rgb(0x7FFF));
}

TEST_F(Present, ADisabledDisplayIsPresentedBlackOnceAndAgainAfterALoad)
{
    open_window(640, 480);
    set_display(240);
    display_enabled(false);
    auto paint_red = [&] {
        SDL_SetRenderDrawColor(sdl_renderer, 255, 0, 0, 255);
        SDL_RenderClear(sdl_renderer);
        SDL_RenderPresent(sdl_renderer);
    };
    paint_red();
    frame();
    EXPECT_EQ(pixel(read_window(), 320, 240), 0u) << "the first blank frame is presented";
    paint_red();
    frame();
    EXPECT_EQ(pixel(read_window(), 320, 240), 0xFF0000u) << "later blank frames present nothing";
    psx_frontend_on_savestate_loaded();
    frame();
    EXPECT_EQ(pixel(read_window(), 320, 240), 0u) << "a state load forces one more";
    PresentRingEntry e{};
    ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &e));
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.source_w, 0);
}

TEST_F(Present, RingKeepsTheNewest4096Entries)
{
    const uint64_t start = present_ring_total();
    for (int i = 0; i < 4100; ++i)
        present_ring_commit(1, uint16_t(i), 240, 320);
    const uint64_t total = present_ring_total();
    ASSERT_EQ(total, start + 4100);
    PresentRingEntry e{};
    ASSERT_TRUE(present_ring_get(total - 1, &e));
    EXPECT_EQ(e.display_w, 4099);
    ASSERT_TRUE(present_ring_get(total - 4096, &e));
    EXPECT_EQ(e.display_w, 4);
    EXPECT_FALSE(present_ring_get(total - 4097, &e));
    EXPECT_FALSE(present_ring_get(total, &e));
    EXPECT_FALSE(present_ring_get(total - 1, nullptr));
}

TEST_F(Present, ScreenshotHoldsThePresentedFrameAtOutputResolution)
{
    test_support::TempDir dir;
    open_window(800, 480);
    set_display(224);
    fill_vram(0, 0, 320, 224, kRed);
    const uint32_t seq = present_shot_seq();
    ASSERT_EQ(present_shot_request((dir / "first.png").string().c_str()), 1);
    ASSERT_EQ(present_shot_request((dir / "second.png").string().c_str()), 1);
    frame();
    EXPECT_EQ(present_shot_seq(), seq + 1) << "two requests before one present complete once";
    EXPECT_EQ(present_shot_ok(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "first.png"));
    int w = 0, h = 0, n = 0;
    stbi_uc* png = stbi_load((dir / "second.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr);
    // The logical area (the viewport inside SDL's side bars) with the 4:3 box's own bars.
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    auto at = [&](int x, int y) {
        const stbi_uc* p = png + (size_t(y) * w + x) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(at(320, 8), 0u);
    EXPECT_EQ(at(320, 240), shown_rgb(kRed));
    EXPECT_EQ(at(320, 470), 0u);
    stbi_image_free(png);

    // A path that cannot be written completes the request as failed.
    ASSERT_EQ(present_shot_request((dir / "missing" / "shot.png").string().c_str()), 1);
    std::string err = captured_stderr([&] { frame(); });
    EXPECT_EQ(present_shot_seq(), seq + 2);
    EXPECT_EQ(present_shot_ok(), 0);
    EXPECT_NE(err.find("durezavor: screenshot not written: "), std::string::npos);
}

TEST_F(Present, ScreenshotRequestsAreRefusedWithoutAPathOrHeadless)
{
    EXPECT_EQ(present_shot_request(nullptr), 0);
    EXPECT_EQ(present_shot_request(""), 0);
    char buffer[8];
    EXPECT_EQ(present_shot_take(buffer, sizeof buffer), 0);
    g_headless = 1;
    EXPECT_EQ(present_shot_request("shot.png"), 0);
    g_headless = 0;
    ASSERT_EQ(present_shot_request("a-rather-long-name.png"), 1);
    EXPECT_EQ(present_shot_take(buffer, 0), 0);
    ASSERT_EQ(present_shot_take(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "a-rathe") << "cut to the buffer";
    EXPECT_EQ(present_shot_take(buffer, sizeof buffer), 0) << "taken once";
}

TEST_F(Present, CompositionStaysInsideTheStagingBuffer)
{
    // A 24-bit frame into a buffer with room for fewer rows than the frame has: the rows
    // that fit, and nothing beyond.
    set_display(240, true);
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_EQ(info.frame_height, 240);
    constexpr size_t kCapacity = 320 * 100;
    std::vector<uint32_t> buffer(kCapacity + 64, 0x12345678);
    EXPECT_EQ(depth24_stage_scanout(&info, buffer.data(), 320, kCapacity), 100);
    EXPECT_EQ(buffer[kCapacity - 1], 0xFF000000u);
    for (size_t i = kCapacity; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0x12345678u) << "written past the buffer at " << i;
    EXPECT_EQ(depth24_stage_scanout(&info, buffer.data(), 0, kCapacity), 0);
    EXPECT_EQ(depth24_stage_scanout(&info, nullptr, 320, kCapacity), 0);

    // A whole frame when the staging buffer is smaller than it: only the rows that fit are
    // composed (and shown over the box); the green lower half never reaches the buffer.
    open_window(640, 480);
    set_display(240);
    fill_vram(0, 0, 320, 120, kRed);
    fill_vram(0, 120, 320, 120, 0x03E0);
    delete[] sdl_pixel_buf;
    sdl_pixel_buf_pixels = 320 * 120;
    sdl_pixel_buf = new uint32_t[sdl_pixel_buf_pixels];
    frame();
    const std::vector<uint32_t> image = read_window();
    EXPECT_EQ(pixel(image, 320, 100), shown_rgb(kRed));
    EXPECT_EQ(pixel(image, 320, 400), shown_rgb(kRed));
}
