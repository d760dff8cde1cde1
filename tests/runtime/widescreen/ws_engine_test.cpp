// The widescreen engine's configuration, display geometry and margins: squash ratios and
// cull margins per aspect, native-wide side extras per display width, the displayed width
// from the horizontal range, overrides and guards, and the split-screen local viewport.
#include "tests/runtime/widescreen/ws_fixture.h"

#include "runtime/gpu/gpu_services.h"
#include "runtime/gpu/gte_services.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/guest_code/guest_code_services.h"

namespace {

using namespace ws_test;

// Drives the widescreen engine through its configuration calls and GP1 display commands, then
// compares ratios, margins, side extras and viewport numbers with fixed expected values. The
// fixtures build on one another: the base resets engine and GPU, WsMargins makes frames count as
// gameplay, and WsSplitScreen adds a 640-pixel display whose halves were both drawn recently. They
// share the globals g_ws and g_gpu, so SetUp has to run before a test changes any state. A test
// then picks an aspect and a mode (0 off, 1 squash, 2 native-wide) and reads the results back.
class WsMargins : public WsEngineTest {
protected:
    void SetUp() override
    {
        // The base step goes first because it puts the engine back to its start-up state, which
        // could undo a gameplay setting made earlier.
        WsEngineTest::SetUp();
        // Every frame counts as gameplay, so only the configuration decides.
        gpu_ws_set_full_2d(1);
    }
};

TEST_F(WsMargins, SquashRatioAndCullMarginFollowTheAspect)
{
    struct Case {
        const char* name;
        int num, den, mode, guard;
        // The ratio is 4:3 divided by the aspect: 16:9 gives (4 * 9) / (3 * 16) = 3/4. The margin
        // is what a 320-pixel picture gains on each side plus the cull guard: 320 * 4/3 is 426,
        // 106 more, hence 53, or 63 with 10 guard pixels.
        int xnum, xden, margin;
    } cases[] = {
        {"16:9 squash", 16, 9, 1, 0, 3, 4, 53},
        {"21:9 squash", 21, 9, 1, 0, 4, 7, 120},
        {"16:10 squash", 16, 10, 1, 0, 5, 6, 32},
        {"16:9 squash with 10 guard pixels", 16, 9, 1, 10, 3, 4, 63},
        {"4:3 squash: nothing to widen", 4, 3, 1, 10, 1, 1, 0},
        {"5:4 squash narrows", 5, 4, 1, 0, 16, 15, -9},
        {"aspect 0:0 is taken as 4:3", 0, 0, 1, 0, 1, 1, 0},
        {"16:9 with widescreen off", 16, 9, 0, 10, 1, 1, 0},
    };
    gpu_ws_set_activation_guard_pixels(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_ws_set_cull_guard_pixels(c.guard);
        gpu_ws_configure(c.num, c.den, 0, 0, c.mode);
        EXPECT_EQ(g_ws.xnum, c.xnum);
        EXPECT_EQ(g_ws.xden, c.xden);
        EXPECT_EQ(psx_ws_x_margin(), c.margin);
        // The activation margin builds on the cull margin with its guard included, so 63 becomes
        // 68. Margins of 0 and -9 give 0, not 5 and -4.
        EXPECT_EQ(psx_ws_activation_margin(), c.margin > 0 ? u32(c.margin + 5) : 0u) << "guard only on a positive margin";
        EXPECT_EQ(ws_nw_offset(), 0) << "no wide surface outside native-wide mode";
    }
}

TEST_F(WsMargins, SquashMarginFollowsTheFourThreeDecisionFrameByFrame)
{
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(psx_ws_x_margin(), 53);
    show_display(1, kDepth24);  // a 24-bit picture is shown at 4:3
    // The frame number moves on before the decision is read again. The 16:9 configuration is
    // untouched, so the drop from 53 to 0 comes from the 24-bit picture alone.
    next_frames(1);
    EXPECT_EQ(gpu_ws_present_native_43(), 1);
    EXPECT_EQ(psx_ws_x_margin(), 0);
    EXPECT_EQ(psx_ws_activation_margin(), 0u);
}

TEST_F(WsMargins, NativeWideExtraPerSideFollowsTheDisplayedWidth)
{
    struct Case {
        u32 hres;
        // Half of the pixels gained at 16:9, rounded up: 256 grows to 341, 85 more, so 43 a side;
        // 364 grows to 485, 121 more, so 61.
        int width, offset;
    } cases[] = {
        {kHresBits[0], 256, 43}, {kHresBits[1], 320, 53}, {kHres368, 364, 61},
        {kHresBits[2], 512, 85}, {kHresBits[3], 640, 107},
    };
    gpu_ws_set_cull_guard_pixels(4);
    gpu_ws_configure(16, 9, 0, 0, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        show_display(c.hres, 0);
        EXPECT_EQ(ws_disp_w(), c.width);
        EXPECT_EQ(ws_nw_offset(), c.offset);
        EXPECT_EQ(ws_nw_extra(), 2 * c.offset);
        EXPECT_EQ(psx_ws_x_margin(), c.offset + 4) << "native-wide margin: the side extra plus the guard";
        EXPECT_EQ(ws_native_wide_active(), 1);
        EXPECT_EQ(g_ws.xnum, 1) << "native-wide squashes nothing";
    }
    // The 368-pixel mode's nominal width when the range is empty.
    gpu_write_gp1(gp1(0x08, kHres368));
    // Start and end are both 0, so the range gives no width. The nominal 368 grows to 490, 122
    // more, which is again 61 a side.
    gpu_write_gp1(gp1(0x06, 0));
    EXPECT_EQ(ws_disp_w(), 368);
    EXPECT_EQ(ws_nw_offset(), 61);
}

TEST_F(WsMargins, NativeWideMarginStaysOnFourThreeFrames)
{
    gpu_ws_set_full_2d(0);  // no gameplay evidence: every frame is shown at 4:3
    gpu_ws_configure(16, 9, 0, 0, 2);
    ASSERT_EQ(gpu_ws_present_native_43(), 1);
    // On a 4:3 frame the side extra disappears while the cull margin stays at 53, so neither
    // number can stand in for the other.
    EXPECT_EQ(ws_nw_offset(), 0);
    EXPECT_EQ(ws_native_wide_active(), 0);
    EXPECT_EQ(psx_ws_x_margin(), 53) << "what the game draws beside the 4:3 screen still lands in the wide surface";
    // An aspect no wider than 4:3 has nothing beside it.
    gpu_ws_configure(4, 3, 0, 0, 2);
    EXPECT_EQ(psx_ws_x_margin(), 0);
}

TEST_F(WsMargins, DisplayedWidthComesFromTheHorizontalRange)
{
    struct Case {
        const char* name;
        u32 x1, x2, hres;
        // The range of 2560 clocks is divided by the clocks per dot: 8 give 320, 10 give 256, 4
        // give 640. At 7 clocks there are 365 whole dots, and the width is the multiple of four
        // below, 364.
        int width;
    } cases[] = {
        {"320 mode", kRangeX1, kRangeX2, kHresBits[1], 320},
        {"256 mode", kRangeX1, kRangeX2, kHresBits[0], 256},
        {"640 mode", kRangeX1, kRangeX2, kHresBits[3], 640},
        {"368 mode", kRangeX1, kRangeX2, kHres368, 364},
        {"an empty range gives the nominal width", 0xC60, 0x260, kHresBits[2], 512},
        {"one clock gives the smallest picture", 0x260, 0x261, kHresBits[1], 4},
        {"a range past the screen is cut to 640", 0x000, 0xFFF, kHresBits[3], 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_write_gp1(gp1(0x08, c.hres));
        // The start sits in the low 12 bits and the end in the next 12, so 0xFFF is the largest
        // value either can hold.
        gpu_write_gp1(gp1(0x06, c.x1 | c.x2 << 12));
        EXPECT_EQ(ws_disp_w(), c.width);
    }
}

TEST_F(WsMargins, OverrideIsUsedUnchangedAndGuardsAreClamped)
{
    gpu_ws_set_cull_guard_pixels(20);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        gpu_ws_configure(16, 9, 0, 0, mode);
        // Zero is a real override and forces the margin to nothing, whereas -1 removes the
        // override and brings back the computed 53 + 20 = 73.
        gpu_ws_set_margin_override(0);
        EXPECT_EQ(psx_ws_x_margin(), 0);
        EXPECT_EQ(psx_ws_activation_margin(), 0u);
        EXPECT_EQ(ws_nw_offset(), mode == 2 ? 53 : 0) << "the wide surface does not follow the override";
        gpu_ws_set_margin_override(100);
        EXPECT_EQ(psx_ws_x_margin(), 100) << "no guard added to an override";
        gpu_ws_set_margin_override(-1);
        EXPECT_EQ(psx_ws_x_margin(), 73);
    }
    gpu_ws_configure(16, 9, 0, 0, 1);
    gpu_ws_set_cull_guard_pixels(-5);
    gpu_ws_set_activation_guard_pixels(300);
    EXPECT_EQ(psx_ws_x_margin(), 53);
    // Guards are held between 0 and 256. The two sums of 309 arise differently: here the cull
    // guard counts as 0 and the activation guard as 256, while below the 256 arrives through the
    // cull margin and the activation guard counts as 0.
    EXPECT_EQ(psx_ws_activation_margin(), 53u + 256u);
    gpu_ws_set_cull_guard_pixels(300);
    gpu_ws_set_activation_guard_pixels(-5);
    EXPECT_EQ(psx_ws_x_margin(), 53 + 256);
    EXPECT_EQ(psx_ws_activation_margin(), 53u + 256u);
}

TEST_F(WsMargins, NothingIsWidenedBeforeConfiguration)
{
    // Frames already count as gameplay in this fixture, so it is mode 0 that keeps these results
    // at zero.
    EXPECT_EQ(g_ws.mode, 0);
    EXPECT_EQ(psx_ws_x_margin(), 0);
    EXPECT_EQ(psx_ws_activation_margin(), 0u);
    EXPECT_EQ(ws_nw_offset(), 0);
    EXPECT_EQ(ws_native_wide_active(), 0);
    EXPECT_EQ(gpu_ws_present_native_43(), 0);
    EXPECT_EQ(ws_disp_x(), 0);
    EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 0);
}

// ---- The split-screen local viewport ----

class WsSplitScreen : public WsMargins {
protected:
    static constexpr u32 kDisplayX = 64;
    void SetUp() override
    {
        // This has to come first: it replaces the whole g_gpu record and resets the engine, so the
        // ages and the viewport request set below would be lost.
        WsMargins::SetUp();
        show_display(kHresBits[3], 0, kDisplayX);  // 640 x 240
        // Ages of 0 and 3 both pass as recently drawn. The fallback cases use 9 and 255, which do
        // not.
        g_gpu.split_recent_left_age = 0;
        g_gpu.split_recent_right_age = 3;
        g_ws.local_viewport_cfg = 1;
        gpu_ws_configure(16, 9, 0, 0, 2);
    }
};

TEST_F(WsSplitScreen, TheLocalHalfIsWidenedToTheAspect)
{
    struct Case {
        const char* name;
        int num, den, slot;
        // Each half of the 640-pixel display is 320 wide, so the right one starts at 64 + 320 =
        // 384. At 21:9 a half grows to 560, 240 more, which leaves 120 on each side.
        int base, wide, extra;
    } cases[] = {
        {"16:9, left half", 16, 9, 0, int(kDisplayX), 426, 53},
        {"16:9, right half", 16, 9, 1, int(kDisplayX) + 320, 426, 53},
        {"21:9, left half", 21, 9, 0, int(kDisplayX), 560, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ws.local_viewport_slot = c.slot;
        gpu_ws_configure(c.num, c.den, 0, 0, 2);
        // Starting from -1, a value no case expects, makes an out-parameter that was never written
        // show up as a failure.
        int base = -1, half = -1, wide = -1, extra = -1;
        ASSERT_EQ(ws_local_viewport_layout(&base, &half, &wide, &extra), 1);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(half, 320);
        EXPECT_EQ(wide, c.wide);
        EXPECT_EQ(extra, c.extra);
        // While the local viewport applies, the displayed width and x are those of the half, not
        // of the 640-pixel display, and the side extra follows from them.
        EXPECT_EQ(ws_disp_w(), 320);
        EXPECT_EQ(ws_disp_x(), c.base);
        EXPECT_EQ(gpu_ws_local_viewport_base_x(), c.base);
        EXPECT_EQ(gpu_ws_local_viewport_width(), c.wide);
        EXPECT_EQ(ws_nw_offset(), c.extra);
        EXPECT_EQ(psx_ws_x_margin(), c.extra);
        EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 1) << "null out-parameters";
    }
}

TEST_F(WsSplitScreen, FallsBackToTheWholeDisplay)
{
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, so each change has to go
        // through global state or engine calls.
        void (*change)();
    } cases[] = {
        {"not requested", [] { g_ws.local_viewport_cfg = 0; }},
        {"squash mode", [] { gpu_ws_configure(16, 9, 0, 0, 1); }},
        {"4:3 aspect", [] { gpu_ws_configure(4, 3, 0, 0, 2); }},
        {"left half not drawn for 9 frames", [] { g_gpu.split_recent_left_age = 9; }},
        {"right half never drawn", [] { g_gpu.split_recent_right_age = 255; }},
        {"24-bit display", [] { gpu_write_gp1(gp1(0x08, kHresBits[3] | kDepth24)); }},
        {"display off", [] { gpu_write_gp1(gp1(0x03, 1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The working split-screen state is rebuilt for every case. Otherwise the change made by
        // an earlier case would still force the fallback and hide a later one that has no effect.
        SetUp();
        c.change();
        EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(ws_disp_x(), 0);
        EXPECT_EQ(gpu_ws_local_viewport_width(), 0);
        GpuDisplayInfo info;
        gpu_get_display_info(&info);
        // The fallback width is the one the GPU reports for the whole display, so it is read back
        // rather than written as a number that would have to suit every case.
        EXPECT_EQ(ws_disp_w(), info.width);
    }
}

// ---- Precise back-face tests ----

TEST_F(WsMargins, PreciseNclipOnlyWhileSquashedAndKeepsPgxpOn)
{
    gpu_ws_configure(16, 9, 0, 0, 1);
    gpu_ws_set_precise_nclip(1);
    EXPECT_EQ(pgxp_enabled(), 1);
    EXPECT_EQ(gpu_ws_precise_nclip_enabled(), 1);
    // The switch stays on from here until it is cleared at the end. Only the frame decision and
    // then the mode change, and each is enough to stop the precise test.
    gpu_ws_set_full_2d(0);  // a 4:3 frame
    EXPECT_EQ(gpu_ws_precise_nclip_enabled(), 0);
    gpu_ws_set_full_2d(1);
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(gpu_ws_precise_nclip_enabled(), 0) << "nothing is squashed in native-wide mode";
    gpu_ws_set_precise_nclip(0);
    EXPECT_EQ(pgxp_enabled(), 0) << "nothing else asks for precise vertices";
}

} // namespace
