// Rewind without a running program: settings and their snapping, captures on the frame
// counter, the browser's navigation, slide and overlay image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/overlay_canvas.h"
#include "tests/runtime/state/state_rig.h"

namespace {

// Drives the rewind module through its free functions, with frames, polls and clock values handed
// in by the tests, so no result depends on real time. The usual path is start(), then a noted
// frame, then a poll that captures; the browser tests open over those captures and read back the
// selection, the slide and the pixels. The module's state is global to the process, which is why
// the fixture resets it and the environment on both sides of a test. The font test at the end
// needs none of this and compares glyph bitmaps.
class Rewind : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These variables win over the settings, so one left in the shell would change what the
        // tests see.
        for (const char* v : {"PSX_REWIND", "PSX_REWIND_INTERVAL", "PSX_REWIND_FMV_INTERVAL", "PSX_REWIND_DEPTH"})
            unsetenv(v);
        psx_rewind_reset_for_tests();
    }
    // The same cleanup afterwards keeps a variable set by a test that stopped at a failed
    // assertion from reaching the next one.
    void TearDown() override { SetUp(); }
    // Configured from the settings, quietly.
    void start(int on = 1, unsigned interval = 15, unsigned depth = 50)
    {
        psx_rewind_set_enabled(on);
        psx_rewind_set_interval(interval);
        psx_rewind_set_depth(depth);
        ::testing::internal::CaptureStderr();
        // Configure reports on stderr; capturing it gives log the line that a test searches.
        psx_rewind_configure(state_rig::kBios, state_rig::kEntry);
        log = ::testing::internal::GetCapturedStderr();
    }
    std::string log;
};

TEST_F(Rewind, SettingsSnap)
{
    // A value goes to the nearest step and a tie goes down: 6 is 2 away from both 4 and 8 and
    // gives 4, while 14 is 1 from 15 and 2 from 12 and gives 15.
    for (auto [in, out] : {std::pair{6u, 4u}, {10u, 8u}, {13u, 12u}, {14u, 15u}, {0u, 1u}, {100u, 15u}, {30u, 15u}})
        EXPECT_EQ(psx_rewind_snap_interval(in), out) << in;
    // Depth moves in steps of 50 from 50 to 200 with the same tie rule: 75 falls to 50, 76 rises
    // to 100.
    for (auto [in, out] : {std::pair{75u, 50u}, {76u, 100u}, {125u, 100u}, {175u, 150u}, {3u, 50u}, {1000u, 200u}})
        EXPECT_EQ(psx_rewind_snap_depth(in), out) << in;
}

TEST_F(Rewind, TheEnvironmentOverridesTheSettings)
{
    struct Case {
        const char* name;
        const char* value;
        // The getter runs right after the variable is set, with no configure between, so the read
        // itself has to honour the environment.
        uint32_t (*read)();
        // The value after snapping or clamping. Negative text ends at the top of the range, -5 at
        // 15 and -1 at 200, as a huge unsigned number would.
        uint32_t expect;
    } cases[] = {
        {"PSX_REWIND_INTERVAL", "6", psx_rewind_interval, 4},    {"PSX_REWIND_INTERVAL", "-5", psx_rewind_interval, 15},
        {"PSX_REWIND_INTERVAL", "0", psx_rewind_interval, 1},    {"PSX_REWIND_DEPTH", "76", psx_rewind_depth, 100},
        {"PSX_REWIND_DEPTH", "-1", psx_rewind_depth, 200},       {"PSX_REWIND_DEPTH", "3", psx_rewind_depth, 50},
        {"PSX_REWIND_FMV_INTERVAL", "0", psx_rewind_fmv_interval, 1},
        {"PSX_REWIND_FMV_INTERVAL", "20", psx_rewind_fmv_interval, 16},
        {"PSX_REWIND_FMV_INTERVAL", "", psx_rewind_fmv_interval, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Reset before each row, so a value settled for the row before cannot answer for this one.
        psx_rewind_reset_for_tests();
        setenv(c.name, c.value, 1);
        EXPECT_EQ(c.read(), c.expect);
        unsetenv(c.name);
    }
    setenv("PSX_REWIND", "0", 1);
    start(1);
    EXPECT_EQ(psx_rewind_enabled(), 0) << "PSX_REWIND=0 wins over the setting";
    psx_rewind_reset_for_tests();
    setenv("PSX_REWIND", "", 1);
    start(1);
    EXPECT_EQ(psx_rewind_enabled(), 1) << "an empty PSX_REWIND leaves it to the setting";
    // The seconds are depth times interval at 60 frames a second: 50 * 15 = 750 frames, or 12.5 s.
    EXPECT_NE(log.find("durezavor: rewind on (interval=15 fmv=4 depth=50 ~12.5s)"), std::string::npos) << log;
}

TEST_F(Rewind, CapturesAreDueOnTheFrameCounter)
{
    // 4 is itself a step, so snapping leaves it alone and the frame counts below hold.
    start(1, 4);
    psx_rewind_note_frame();
    EXPECT_EQ(psx_rewind_capture_due(), 1) << "the first counted frame";
    CPUState* ctx = state_rig::boot();
    ctx->pc = 0x80010040;
    psx_rewind_poll(ctx, 0x80010040);
    ASSERT_EQ(psx_rewind_count(), 1);
    // An entry's tick is the frame counter at its capture, here after one noted frame.
    EXPECT_EQ(psx_rewind_entry_tick(0), 1u);
    EXPECT_EQ(psx_rewind_capture_due(), 0);
    // The capture was at frame 1, so the next is due at 1 + 4 = 5; these three frames only reach
    // 4.
    for (int i = 0; i < 3; ++i)
        psx_rewind_note_frame();
    EXPECT_EQ(psx_rewind_capture_due(), 0);
    psx_rewind_note_frame();
    EXPECT_EQ(psx_rewind_capture_due(), 1) << "four frames later";
    // A context with no resume point the scheduler could take: no capture, still due.
    ctx->pc = 0;
    // With pc at 0 the return address must not serve as a resume point either, so it is pointed
    // into low kernel memory.
    ctx->gpr[kRegRa] = 0x80000080;
    psx_rewind_poll(ctx, 0);
    EXPECT_EQ(psx_rewind_count(), 1);
    // A poll that could not capture leaves the capture due, so a later poll can try again without
    // waiting out another interval.
    EXPECT_EQ(psx_rewind_capture_due(), 1);
}

TEST_F(Rewind, TheBrowserNavigates)
{
    // At interval 1 every noted frame is due, so the loop gives five entries, index 0 the oldest
    // and 4 the newest.
    start(1, 1);
    ::testing::internal::CaptureStderr();
    CPUState* ctx = state_rig::boot();
    for (int i = 0; i < 5; ++i) {
        psx_rewind_note_frame();
        psx_rewind_poll(ctx, 0x80010040);
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(psx_rewind_count(), 5);
    EXPECT_EQ(psx_rewind_toggle(), 1);
    EXPECT_EQ(psx_rewind_selected(), 4) << "opens on the newest";
    // Held at opening counts as held: no step.
    psx_rewind_nav_held(1, 0, 0, 0, 1000);
    EXPECT_EQ(psx_rewind_selected(), 4);
    // The release is needed: without it the next sample would still be the hold from opening and
    // make no edge.
    psx_rewind_nav_held(0, 0, 0, 0, 1010);
    psx_rewind_nav_held(1, 0, 0, 0, 1020);
    EXPECT_EQ(psx_rewind_selected(), 3) << "a left edge steps at once";
    // 279 ms after the press at 1020, one short of the repeat delay.
    psx_rewind_nav_held(1, 0, 0, 0, 1299);
    EXPECT_EQ(psx_rewind_selected(), 3);
    psx_rewind_nav_held(1, 0, 0, 0, 1300);
    EXPECT_EQ(psx_rewind_selected(), 2) << "then after 280 ms";
    psx_rewind_nav_held(1, 0, 0, 0, 1370);
    EXPECT_EQ(psx_rewind_selected(), 1) << "then every 70 ms";
    // This repeat reaches entry 0; the one at 1510 would go below it and is held there.
    psx_rewind_nav_held(1, 0, 0, 0, 1440);
    psx_rewind_nav_held(1, 0, 0, 0, 1510);
    EXPECT_EQ(psx_rewind_selected(), 0) << "clamped at the oldest";
    // All released, so the next sample gives both buttons a fresh edge.
    psx_rewind_nav_held(0, 0, 0, 0, 1520);
    // Cancel and accept in the same sample: closed without a load.
    psx_rewind_nav_held(0, 0, 1, 1, 1530);
    EXPECT_EQ(psx_rewind_is_open(), 0);
    EXPECT_EQ(psx_rewind_accept(), 0);
    // Frames do not count while open.
    psx_rewind_toggle();
    const uint32_t frame = psx_rewind_frame();
    psx_rewind_note_frame();
    EXPECT_EQ(psx_rewind_frame(), frame);
}

TEST_F(Rewind, TheSlideAndTheOverlayImage)
{
    start(1, 1);
    // A junk pointer and nonzero sizes show that a failing call overwrites its outputs; the
    // pointer is never followed.
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(1);
    int w = 1, h = 1;
    EXPECT_FALSE(psx_rewind_overlay_image(&pixels, &w, &h));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(w, 0);
    ::testing::internal::CaptureStderr();
    psx_rewind_toggle();  // no snapshots yet
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(psx_rewind_accept(), 0);
    EXPECT_EQ(psx_rewind_is_open(), 1) << "an empty browser stays open";
    EXPECT_TRUE(psx_rewind_needs_present());
    // The first tick after opening only starts the slide's clock. The slide lasts 180 ms, so the
    // tick at 1090 is half way.
    psx_rewind_present_tick(1000);
    EXPECT_FLOAT_EQ(psx_rewind_slide(), 0.0f);
    psx_rewind_present_tick(1090);
    EXPECT_FLOAT_EQ(psx_rewind_slide(), 0.75f) << "1 - (1 - 0.5)^2";
    psx_rewind_present_tick(1180);
    EXPECT_FLOAT_EQ(psx_rewind_slide(), 1.0f);
    ASSERT_TRUE(psx_rewind_overlay_image(&pixels, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 176);
    EXPECT_EQ(pixels[0], 0xE0101218u);
    // "NO SNAPSHOTS YET" at (120, 8): the N's first row (bits of 0x63) in grey.
    EXPECT_EQ(pixels[8 * 640 + 120], 0xFF888888u);
    // The lowest bit is the leftmost pixel: 0x63 has bits 0 and 1 set, lighting columns 120 and
    // 121, and bit 2 clear, leaving 122 as background.
    EXPECT_EQ(pixels[8 * 640 + 122], 0xE0101218u);
    const uint32_t* again = nullptr;
    // The size outputs may be null, and with nothing changed the same buffer comes back.
    psx_rewind_overlay_image(&again, nullptr, nullptr);
    EXPECT_EQ(again, pixels);
    psx_rewind_cancel();
    // Closing slides back over the same 180 ms, so ticks have to go on after the cancel.
    psx_rewind_present_tick(2000);
    psx_rewind_present_tick(2180);
    EXPECT_FLOAT_EQ(psx_rewind_slide(), 0.0f);
    EXPECT_FALSE(psx_rewind_needs_present());
}

TEST_F(Rewind, TheStripCentresTheSelectedSnapshot)
{
    start(1, 1);
    ::testing::internal::CaptureStderr();
    CPUState* ctx = state_rig::boot();
    for (int i = 0; i < 3; ++i) {
        psx_rewind_note_frame();
        psx_rewind_poll(ctx, 0x80010040);
    }
    psx_rewind_toggle();
    ::testing::internal::GetCapturedStderr();
    psx_rewind_present_tick(10);
    // 390 ms after the first tick the slide has long finished.
    psx_rewind_present_tick(400);
    const uint32_t* p = nullptr;
    ASSERT_TRUE(psx_rewind_overlay_image(&p, nullptr, nullptr));
    // The selected picture spans columns 260-379 (display off: black thumbnails) inside a
    // gold frame; nothing right of it; the older ones end left of it.
    EXPECT_EQ(p[50 * 640 + 258], 0xFFFFD24Du);
    // The picture is 120 columns wide around the middle of 640: 320 - 60 = 260 up to 379. Columns
    // 258 and 381 lie two outside its edges, in the frame.
    EXPECT_EQ(p[50 * 640 + 260], 0xFF000000u);
    EXPECT_EQ(p[50 * 640 + 379], 0xFF000000u);
    EXPECT_EQ(p[50 * 640 + 381], 0xFFFFD24Du);
    EXPECT_EQ(p[50 * 640 + 400], 0xE0101218u);
    EXPECT_EQ(p[50 * 640 + 154], 0xFF000000u) << "the previous entry at x 154";
    EXPECT_EQ(p[50 * 640 + 153], 0xFF3A3A3Au);
}

TEST(OverlayFont, GlyphsOfTheBasicFont)
{
    // A glyph is eight bytes, one per row from the top.
    const uint8_t a[8] = {0x0C, 0x1E, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x00};
    const uint8_t zero[8] = {0x3E, 0x63, 0x73, 0x7B, 0x6F, 0x67, 0x3E, 0x00};
    EXPECT_EQ(std::memcmp(overlay_glyph('A'), a, 8), 0);
    EXPECT_EQ(std::memcmp(overlay_glyph('a'), a, 8), 0) << "lower case as capitals";
    EXPECT_EQ(std::memcmp(overlay_glyph('0'), zero, 8), 0);
    // Pointers are compared here, not shapes: a character without a glyph gets the question mark's
    // own storage.
    EXPECT_EQ(overlay_glyph('~'), overlay_glyph('?'));
    EXPECT_EQ(overlay_glyph('_'), overlay_glyph('?'));
    EXPECT_EQ(overlay_glyph('['), overlay_glyph('?'));
}

} // namespace
