// OpenGL frame blending on a clock the test moves (a window refresh cannot be observed on
// the offscreen driver): which rates turn it on, when its captures start over, the blended
// pictures read back from the window after each swap in both blend modes, the cadence
// message; and the renderer's read-outs (the VRAM comparison, the card peek, the pending
// work, the primitive split and the per-present hook).
#include "tests/runtime/gpu/gl_fixture.h"

#include <cstdlib>
#include <cstring>

#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/ws_render_services.h"
#include "tests/runtime/gpu/render_doubles.h"

namespace {

// Runs the renderer's temporal blending against a fake clock and checks it through window pixels,
// diagnostic values and present records. The fixture puts the three fake functions into
// gl::g_interp_clock, so the blending loop spends made-up time: its counter reads and its sleeps
// both advance g_now, and g_slept_ms adds up the sleeps. With blending on, one guest frame gives
// several swaps, which present_and_watch samples through the latency hook. The clock and the
// blending settings are global, so SetUp and TearDown reset them around each test. The read-out
// tests at the end share the fixture without turning blending on.
constexpr uint64_t kFreq = 1000000000;
uint64_t g_now = kFreq;
uint64_t g_slept_ms = 0;

// Each read moves the clock by 10 us, so a wait that spins ends; a sleep moves it by its
// length.
uint64_t fake_counter()
{
    // At kFreq ticks per second, 10000 ticks are the 10 us. With a counter that stood still, a
    // loop polling for a deadline would not end.
    g_now += 10000;
    return g_now;
}
uint64_t fake_frequency()
{
    return kFreq;
}
void fake_sleep(uint32_t ms)
{
    // One millisecond is 1,000,000 ticks, so a sleep of 3 ms adds 3,000,000. The cast widens the
    // product to 64 bits; in 32 bits it would wrap from 4295 ms on.
    g_now += uint64_t(ms) * 1000000;
    g_slept_ms += ms;
}

// A fill as the window shows it (one channel, 0-255).
int shown(int c)
{
    // Adding 15, half of 31 rounded down, makes the division round to nearest: 31 gives 255, 16
    // gives 4095 / 31 = 132, 10 gives 82 and 12 gives 99.
    return (c * 255 + 15) / 31;
}

// Tests of this class share one fake timeline that starts at kFreq. A test may push g_now forward
// by hand to let time pass, but it must not move it back.
class GlInterp : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // The real clock is saved before the fake one replaces it, since TearDown has to hand it
        // back to tests outside this class.
        saved_ = gl::g_interp_clock;
        gl::g_interp_clock = gl::InterpClock{&fake_counter, &fake_frequency, &fake_sleep};
        g_now = kFreq;
        g_slept_ms = 0;
        gl_renderer_set_display_aspect(4, 3);
    }
    void TearDown() override
    {
        // Blending is switched off and the suspension lifted while the fake clock is still
        // installed; the real clock returns after that, so no blending state carries real and fake
        // times together.
        quietly([] { gl_renderer_set_interpolation(0, 60, 0, 60, 0); });
        gl_renderer_set_interpolation_suspended(0);
        gl::g_interp_clock = saved_;
        GlTest::TearDown();
    }
    template <class F>
    static void quietly(F&& f)
    {
        // The message that a change of settings prints is captured and dropped, which keeps it out
        // of the test log.
        captured_stdout(f);
    }
    static int valid()
    {
        // Starts at -1, which no capture count can be, so a diagnostic call that leaves the value
        // unwritten fails the comparison. The other outputs are passed as null.
        int v = -1;
        gl_renderer_interpolation_diag(nullptr, nullptr, &v, nullptr, nullptr, nullptr);
        return v;
    }
    // Red channel at the window's centre after every swap of the next present.
    std::vector<int> present_and_watch(uint16_t fill)
    {
        // The whole display area takes the new colour, so one pixel at the centre is enough to
        // tell how far the blend has got.
        gr_fill_rect(0, 0, 320, 240, fill);
        std::vector<int> seen;
        // Stage 3 is the mark that follows a swap, so the window already holds the picture just
        // shown. The shift by 16 takes red out of 0x00RRGGBB.
        gl_doubles::on_latency = [&](int stage) {
            if (stage == 3)
                seen.push_back(int(read_window()[size_t(window_h / 2) * size_t(window_w) + size_t(window_w / 2)] >> 16));
        };
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        // The hook refers to the local vector by reference and has to be removed before returning;
        // a later present would otherwise write into a dead object.
        gl_doubles::on_latency = nullptr;
        return seen;
    }

private:
    gl::InterpClock saved_{};
};

// Each row sets the rates and checks the printed message, the stored values and who owns the
// cadence. A target of 0 means the host rate (144 stored), and a target below the source is raised
// to it (30 becomes 59.94). A missing source rate, a source of 1200 or a host of 2000 turns
// blending off even though it was asked for, and the stored target is then 0.
TEST_F(GlInterp, RatesDecideWhetherBlendingRuns)
{
    struct Case {
        int enable;
        double host, target, source;
        int mode;
        int enabled;
        double stored_target;
        const char* message;
    } cases[] = {
        {1, 144, 0, 59.94, 0, 1, 144,
         "durezavor: GL temporal frame blending enabled: 144.0 presents/s from 59.940 guest frames/s on the render "
         "thread (linear blend; no motion vectors)\n"},
        {1, 144, 240, 59.94, 1, 1, 240,
         "durezavor: GL temporal frame blending enabled: 240.0 presents/s from 59.940 guest frames/s on the render "
         "thread (change-adaptive blend; no motion vectors)\n"},
        {1, 60, 30, 59.94, 0, 1, 59.94,
         "durezavor: GL temporal frame blending enabled: 59.9 presents/s from 59.940 guest frames/s on the render "
         "thread (linear blend; no motion vectors)\n"},
        {1, 144, 0, 0, 0, 0, 0, "durezavor: GL temporal frame blending disabled (host 144.0 Hz)\n"},
        {1, 144, 0, 1200, 0, 0, 0, "durezavor: GL temporal frame blending disabled (host 144.0 Hz)\n"},
        {1, 2000, 0, 60, 0, 0, 0, "durezavor: GL temporal frame blending disabled (host 2000.0 Hz)\n"},
        {0, 144, 0, 59.94, 0, 0, 0, "durezavor: GL temporal frame blending disabled (host 144.0 Hz)\n"},
    };
    for (const Case& c : cases) {
        const std::string out =
            captured_stdout([&] { gl_renderer_set_interpolation(c.enable, c.host, c.target, c.source, c.mode); });
        EXPECT_EQ(out, c.message);
        int enabled = -1;
        // The target starts at -1 because 0 is a valid answer for the disabled rows, and an
        // unwritten output must not pass for it.
        double host = 0, target = -1;
        gl_renderer_interpolation_diag(&enabled, nullptr, nullptr, &host, &target, nullptr);
        EXPECT_EQ(enabled, c.enabled) << c.message;
        // The host rate is kept even when blending is refused.
        EXPECT_EQ(host, c.host);
        EXPECT_DOUBLE_EQ(target, c.stored_target);
        EXPECT_EQ(gl_renderer_interpolation_owns_cadence(), c.enabled);
    }
}

// Blending needs two captures, the previous frame and the new one. The count goes 1, 2 and stays
// at 2 until a change makes the old capture unusable, after which the next present counts 1 again.
TEST_F(GlInterp, CapturesStartOverOnlyWhenSomethingChanges)
{
    quietly([] { gl_renderer_set_interpolation(1, 300, 0, 60, 0); });
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(valid(), 1);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(valid(), 2);
    quietly([] { gl_renderer_set_interpolation(1, 300, 0, 60, 1); });
    EXPECT_EQ(valid(), 2) << "the same rates keep the captures (the mode is not a rate)";

    struct Step {
        const char* what;
        // For the first two steps this does nothing, because the change lies in the height or the
        // 4:3 flag passed to the presents that follow.
        void (*change)();
        int h, force_4_3;  // of the presents after the change
    } steps[] = {
        {"another display height", [] {}, 200, 0},
        {"4:3 forced", [] {}, 200, 1},
        {"other rates", [] { quietly([] { gl_renderer_set_interpolation(1, 240, 0, 60, 0); }); }, 200, 1},
        {"suspended and resumed",
         [] {
             gl_renderer_set_interpolation_suspended(1);
             gl_renderer_set_interpolation_suspended(0);
         },
         200, 1},
        {"invalidated", [] { gl_renderer_invalidate_present(); }, 200, 1},
        {"a frame composed in memory", [] { uint32_t p = 0; gl_renderer_present(&p, 1, 1, 0, 0, 0); }, 200, 1},
        {"a blank frame", [] { gl_renderer_present_blank(); }, 200, 1},
    };
    // The geometry of the previous step is carried over, so the first present of a step repeats a
    // known state and the count must still be 2 before the change is made.
    int h = 240, force_4_3 = 0;
    for (const Step& s : steps) {
        gl_renderer_present_vram(0, 0, 320, h, 0, force_4_3);
        ASSERT_EQ(valid(), 2) << s.what;
        s.change();
        h = s.h;
        force_4_3 = s.force_4_3;
        // This present is the first after the change: its capture is the one valid picture, and
        // the next present brings the count back to 2.
        gl_renderer_present_vram(0, 0, 320, h, 0, force_4_3);
        EXPECT_EQ(valid(), 1) << s.what;
        gl_renderer_present_vram(0, 0, 320, h, 0, force_4_3);
        EXPECT_EQ(valid(), 2) << s.what;
    }
    // A switch to the wide picture starts over too.
    gr_wide_configure(448, 64);
    // The wide target at base 0 must be selected before the wide present can find it.
    gr_wide_set_target(0);
    EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 200, 0), 1);
    EXPECT_EQ(valid(), 1);
    GlPresRecord r{};
    // Record numbers run from 0, so the newest one is the total minus one. It shows the blended
    // path with the 448 x 200 wide source, not the 320 columns of the display.
    ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &r), 1);
    EXPECT_EQ(r.path, GL_PRES_BLENDED);
    EXPECT_EQ(r.src_w, 448);
    EXPECT_EQ(r.src_h, 200);

    // While suspended the presents are the ordinary ones.
    gl_renderer_set_interpolation_suspended(1);
    EXPECT_EQ(gl_renderer_interpolation_owns_cadence(), 0);
    // An ordinary present of an unchanged picture may be skipped and leaves no record then. This
    // one pixel makes the display area dirty, so the record read below belongs to this present.
    gr_draw_flat_rect(0, 0, 1, 1, 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &r), 1);
    EXPECT_EQ(r.path, GL_PRES_VRAM);
    // An ordinary present leaves no captures behind, so blending has to collect two again when it
    // resumes.
    EXPECT_EQ(valid(), 0);
}

// With 300 presents per second from 60 guest frames, one guest frame is shown five times. The red
// value after each of the five swaps is compared with the mix expected at that blend factor.
TEST_F(GlInterp, EachGuestFrameIsCrossFadedFromThePreviousOne)
{
    ASSERT_TRUE(start_on(320, 240));
    struct Case {
        int mode;
        int from, to;                // 5-bit red of the previous and the new frame
        std::vector<double> shares;  // of the new frame at alpha 0.2 .. 1.0
    } cases[] = {
        // Linear: a plain cross-fade.
        {0, 0, 31, {0.2, 0.4, 0.6, 0.8, 1.0}},
        // Change-adaptive, a change of 1.0: from the previous frame to the new one at the
        // midpoint.
        {1, 0, 31, {0, 0, 1, 1, 1}},
        // A change of 0.52 (alpha 0.4 shows the previous frame).
        {1, 0, 16, {0, 0, 1, 1, 1}},
        // A change below 0.08: cross-faded.
        {1, 10, 12, {0.2, 0.4, 0.6, 0.8, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.from << " -> " << c.to);
        // Drops the captures of the case before, so the first frame below has no predecessor to be
        // blended with.
        gl_renderer_invalidate_present();
        // Five presents per guest frame, at blend factors 0.2, 0.4, ... 1.0.
        quietly([&] { gl_renderer_set_interpolation(1, 300, 300, 60, c.mode); });
        const std::vector<int> first = present_and_watch(bgr15(c.from, 0, 0));
        EXPECT_EQ(first, std::vector<int>(5, shown(c.from))) << "the first frame is shown unblended";
        // Then back again: the older capture is the one replaced.
        const int frames[3] = {c.from, c.to, c.from};
        // Frame 1 goes from the first colour to the second and frame 2 goes back. The way back
        // shows that the two capture slots swap roles: had the newer one been overwritten, the
        // blend would start from the wrong colour.
        for (int f = 1; f < 3; ++f) {
            const std::vector<int> seen = present_and_watch(bgr15(frames[f], 0, 0));
            ASSERT_EQ(seen.size(), c.shares.size());
            for (size_t i = 0; i < seen.size(); ++i) {
                // For 0 to 31 in linear mode the first present expects 0 + 0.2 * 255 = 51, and on
                // the way back 255 - 0.2 * 255 = 204. The tolerance of 1.5 leaves room for
                // rounding to 8 bits.
                const double want = shown(frames[f - 1]) + c.shares[i] * (shown(frames[f]) - shown(frames[f - 1]));
                EXPECT_NEAR(seen[i], want, 1.5) << "frame " << f << " present " << i;
            }
        }
        quietly([] { gl_renderer_set_interpolation(0, 300, 0, 60, 0); });
    }
    // The loop slept in whole milliseconds between the presents (never the last one).
    EXPECT_GT(g_slept_ms, 0u);
}

// At scale 2 the 320 x 240 picture is captured at 640 x 480, while the window is just 64 x 64. The
// held picture must be the larger capture, fitted to the window when it is shown again.
TEST_F(GlInterp, ABlendedFrameIsHeldAtTheInternalScaleAndShownFitted)
{
    stop();
    ASSERT_TRUE(start(2));
    quietly([] { gl_renderer_set_interpolation(1, 120, 0, 60, 0); });
    gr_fill_rect(0, 0, 320, 240, bgr15(0, 0, 31));
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(gl::g_state.hold_kind, 2) << "the capture, not the window";
    EXPECT_EQ(gl::g_state.hold_tw, 640);
    EXPECT_EQ(gl::g_state.hold_th, 480);
    // Suspending blending must not lose the held picture, as the present below still has to find
    // it.
    gl_renderer_set_interpolation_suspended(1);
    // The window wiped: what comes back is drawn from the held capture.
    gl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Clearing to black makes sure that blue found afterwards was drawn by the hold present and is
    // not left over from the earlier swap.
    gl::glClearColor(0, 0, 0, 1);
    gl::glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(gl_renderer_present_hold_last(), 1);
    // The 64 x 64 window: 4:3 is 64 x 48 at row 8.
    const std::vector<uint32_t> win = read_window();
    // Blue sits in the low byte, so the expected word equals the channel value 255. Rows 8 to 55
    // are the picture, hence 7 and 56 are the first black ones on either side.
    EXPECT_EQ(win[32 * 64 + 32], uint32_t(shown(31)));
    EXPECT_EQ(win[7 * 64 + 32], 0u);
    EXPECT_EQ(win[56 * 64 + 32], 0u);
    EXPECT_EQ(gl::g_state.hold_kind, 1) << "once shown, the window image is held";
    EXPECT_EQ(gl::g_state.hold_tw, 64);
}

// The environment switch is looked at when the rates are set, not at each present: it is removed
// again before the first present, and the message still comes.
TEST_F(GlInterp, TheCadenceMessageComesEveryFiveSecondsWhenAskedFor)
{
    setenv("PSX_GL_INTERP_DIAG", "1", 1);
    quietly([] { gl_renderer_set_interpolation(1, 120, 0, 60, 0); });
    unsetenv("PSX_GL_INTERP_DIAG");
    std::string out = captured_stdout([] { gl_renderer_present_vram(0, 0, 320, 240, 0, 0); });
    out += captured_stdout([] { gl_renderer_present_vram(0, 0, 320, 240, 0, 0); });
    EXPECT_EQ(out.find("cadence"), std::string::npos) << "not within five seconds";
    // Six seconds pass at once, so the next present finds the five-second interval over.
    g_now += 6 * kFreq;
    out = captured_stdout([] { gl_renderer_present_vram(0, 0, 320, 240, 0, 0); });
    // Searching backwards from position 0 can match at the very start only, so this checks the
    // prefix of the output.
    EXPECT_EQ(out.rfind("durezavor: GL temporal-blend cadence: ", 0), 0u) << out;
    EXPECT_NE(out.find(" captures/s, "), std::string::npos) << out;
    EXPECT_NE(out.find(" presents/s (single context)\n"), std::string::npos) << out;
    out = captured_stdout([] { gl_renderer_present_vram(0, 0, 320, 240, 0, 0); });
    EXPECT_EQ(out.find("cadence"), std::string::npos) << "the next one is five seconds away";

    // Without the switch there is none.
    quietly([] { gl_renderer_set_interpolation(1, 120, 0, 60, 0); });
    // A whole minute without output shows that setting the rates again without the variable has
    // turned the message off.
    g_now += 60 * kFreq;
    out = captured_stdout([] { gl_renderer_present_vram(0, 0, 320, 240, 0, 0); });
    EXPECT_EQ(out.find("cadence"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Read-outs

TEST_F(GlInterp, TheVramComparisonCountsBoxesAndSamplesEvery977thDifference)
{
    // Pending uploads are flushed first, since words still waiting for the card would count as
    // differences.
    gl_renderer_flush_cpu_uploads();
    EXPECT_EQ(gl_renderer_vram_diff(nullptr, nullptr, nullptr, nullptr), 1) << "equal copies: no samples";
    // 2000 words of the CPU copy changed behind the card's back, in scan order k.
    auto pos = [](int k) { return std::make_pair((3 * k) % 1024, 20 + (3 * k) / 1024); };
    int x_min = 1024, x_max = -1;
    for (int k = 0; k < 2000; ++k) {
        const auto [x, y] = pos(k);
        // The values run from 0x100 to 0x8CF, so none is 0 and each of the 2000 words differs from
        // the card's black.
        px(x, y) = uint16_t(0x100 + k);
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
    }
    const uint64_t mark = gl_renderer_coh_total();
    uint32_t count = 0;
    int32_t box[4] = {}, positions[16] = {};
    uint32_t values[8] = {};
    // The answer is one more than the number of samples: differences 0, 977 and 1954 were sampled,
    // which gives 4, and equal copies gave 1.
    ASSERT_EQ(gl_renderer_vram_diff(&count, box, positions, values), 4);
    EXPECT_EQ(count, 2000u);
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{x_min, 20, x_max, pos(1999).second}));
    const int ks[3] = {0, 977, 1954};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(positions[2 * i], pos(ks[i]).first) << i;
        EXPECT_EQ(positions[2 * i + 1], pos(ks[i]).second) << i;
        EXPECT_EQ(values[i], uint32_t(0x100 + ks[i]) << 16) << "CPU word high, card word low";
    }
    EXPECT_EQ(positions[6], 0) << "no fourth sample";
    const std::vector<GlCohRecord> diffs = coh_since(mark, GL_COH_DIFF);
    ASSERT_EQ(diffs.size(), 1u);
    // The comparison logs a single record over the whole of VRAM, whatever the box of the
    // differences.
    EXPECT_EQ(diffs[0].x1, 1023);
    EXPECT_EQ(diffs[0].y1, 511);
    stop();
    // Without a context there is no card copy to compare, and the answer is 0.
    EXPECT_EQ(gl_renderer_vram_diff(&count, box, positions, values), 0);
    ASSERT_TRUE(start(1));
}

TEST_F(GlInterp, ThePeekReadsTheCardsWordsOfARectangleInsideVram)
{
    gl_renderer_flush_cpu_uploads();
    gr_draw_flat_rect(100, 100, 4, 3, uint16_t(bgr15(5, 6, 7)));
    const uint64_t mark = gl_renderer_coh_total();
    // Filled with 0xFFFF so that a word the peek leaves out shows up in the comparison.
    std::vector<uint16_t> out(12, 0xFFFF);
    ASSERT_EQ(gl_renderer_fbo_peek(100, 100, 4, 3, out.data()), 1);
    EXPECT_EQ(out, std::vector<uint16_t>(12, bgr15(5, 6, 7)));
    EXPECT_EQ(px(101, 101), 0) << "the CPU copy is not read back";
    const std::vector<GlCohRecord> peeks = coh_since(mark, GL_COH_PEEK);
    ASSERT_EQ(peeks.size(), 1u);
    EXPECT_EQ(peeks[0].x0, 100);
    // The record's corners are inclusive: three rows from 100 end at 102.
    EXPECT_EQ(peeks[0].y1, 102);
    struct Case {
        // One rectangle for each way to be refused: past the right edge (1021 + 4 = 1025), a
        // negative start, past the bottom (510 + 3 = 513), no width, and a negative height. None
        // is clipped to the part inside.
        int x, y, w, h;
    } refused[] = {{1021, 0, 4, 1}, {-1, 0, 2, 1}, {0, 510, 1, 3}, {0, 0, 0, 1}, {0, 0, 1, -1}};
    for (const Case& c : refused)
        EXPECT_EQ(gl_renderer_fbo_peek(c.x, c.y, c.w, c.h, out.data()), 0) << c.x << "," << c.y;
    EXPECT_EQ(gl_renderer_fbo_peek(0, 0, 1, 1, nullptr), 0);
}

TEST_F(GlInterp, TheDiagnosticsReportPendingWorkAndThePrimitiveSplit)
{
    gl_renderer_flush_cpu_uploads();
    int dirty = -1;
    // The fields start at -1, so the zeros expected for idle queues must have been written by the
    // call.
    GlUploadSummary up{-1, -1, -1, -1, -1};
    GlPackSummary pack{-1, -1, -1, -1, -1};
    gl_renderer_diag(&dirty, &up, &pack);
    EXPECT_EQ(dirty, 0);
    EXPECT_EQ(up.count, 0);
    EXPECT_EQ(up.x1, 0);
    EXPECT_EQ(pack.pending, 0);
    gr_draw_flat_rect(200, 10, 8, 4, 1);
    // Neither write is a corner of the expected box: x comes from one and y from the other, (5,
    // 60) and (50, 6) giving 5, 6 to 50, 60 with both ends included.
    gr_vram_write(5, 60, 1);
    gr_vram_write(50, 6, 1);
    gl_renderer_diag(&dirty, &up, &pack);
    EXPECT_EQ(dirty, 1);
    EXPECT_EQ(up.count, 2);
    EXPECT_EQ(std::vector<int>({up.x0, up.y0, up.x1, up.y1}), (std::vector<int>{5, 6, 50, 60}));
    EXPECT_EQ(pack.pending, 1);
    // The primitive's box, its far edge included.
    EXPECT_EQ(std::vector<int>({pack.x0, pack.y0, pack.x1, pack.y1}), (std::vector<int>{200, 10, 208, 14}));
    // Each output is optional, and leaving out all three is allowed.
    gl_renderer_diag(nullptr, nullptr, nullptr);

    // The counters are zeroed to reach the empty case, where the fraction must be 0 and not the
    // result of 0 / 0.
    gl::g_state.scene_prims = gl::g_state.scene_prims_tex = 0;
    double fraction = -1;
    EXPECT_EQ(gl_renderer_perf_prim_split(&fraction), 0u);
    EXPECT_EQ(fraction, 0.0);
    gr_draw_textured_rect(0, 0, 8, 8, 0, 0, 0, 0, 0);
    gr_draw_flat_triangle(0, 0, 4, 0, 0, 4, 1);
    // A rectangle counts as two triangles, so the textured one gives 2 and the flat triangle 1:
    // three in total, two of them textured.
    EXPECT_EQ(gl_renderer_perf_prim_split(&fraction), 3u);
    EXPECT_DOUBLE_EQ(fraction, 2.0 / 3.0);

    unsigned char record[40];
    std::memset(record, 0xAB, sizeof record);
    // The answer is 0 for no data, yet the caller's buffer is cleared in full, so stale bytes
    // cannot be taken for results.
    EXPECT_EQ(gl_renderer_perf_aggregate(7, record, sizeof record), 0);
    EXPECT_EQ(std::vector<unsigned char>(record, record + 40), std::vector<unsigned char>(40, 0));
}

TEST_F(GlInterp, EveryVramOrWidePresentPublishesTheFramesBackdropCounters)
{
    gr_wide_configure(448, 64);
    gr_wide_set_target(0);
    render_doubles::backdrop_answer = 1;
    std::vector<uint16_t> texels(64 * 8, bgr15(3, 3, 3));
    gr_vram_transfer_in(512, 256, 64, 8, texels.data());
    const uint16_t tpage = 8 | 16 | (2 << 7);
    // The uploads and settings above may have left a count, so it starts at 0 just before the two
    // rectangles that are measured.
    gl::g_state.bdg_prims = 0;
    gr_draw_textured_rect(0, 0, 64, 8, 0, 0, 0, 0, tpage);
    gr_draw_flat_rect(0, 300, 1, 1, 0);
    const int snapshots = gl_doubles::gate_snapshots;
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    // The textured rectangle is counted once as a backdrop although it is two primitives; the flat
    // one adds to the primitives alone.
    EXPECT_EQ(g_bdg_applied, 1);
    EXPECT_EQ(g_bdg_prims, 4) << "two triangles of each rectangle";
    EXPECT_EQ(g_bdg_cur, 1);
    EXPECT_EQ(g_bdg_base, 0);
    EXPECT_EQ(g_bdg_w, 448);
    EXPECT_EQ(g_bdg_off, 64);
    EXPECT_EQ(gl_doubles::gate_snapshots, snapshots + 1);
    EXPECT_EQ(gl::g_state.bdg_applied, 0u) << "restarted for the next frame";
    gr_wide_disable_target();
    // With no target selected the present publishes zeros, replacing the values of the frame
    // before instead of leaving them in place.
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(g_bdg_applied, 0);
    EXPECT_EQ(g_bdg_prims, 0);
    EXPECT_EQ(g_bdg_cur, 0);
}

} // namespace
