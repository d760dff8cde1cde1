// Who paces presentation: the 2% rule between the panel and the guest, the panel probe
// (throttle, display moves, small changes ignored), the swap interval handed to the SDL
// renderer, the slow-present rule and the start-up report.
#include <SDL.h>

#include <string>

#include "netplay/netplay_config.h"
#include "frontend/present_cadence.h"
#include "frontend/runtime_options.h"
#include "tests/frontend/host_frame_rig.h"

namespace {

// Stands in for the display and the clock. The probe table takes plain functions with no object
// behind them, so the state they answer from is static and has to be reset by install() before
// each test.
struct FakePanel {
    static inline int display = 0;
    static inline double hz = 60.0;
    static inline int fail = 0;
    static inline uint64_t ticks = 5000;
    static inline int queries = 0;
    static int display_index(SDL_Window*) { return display; }
    // The call is counted even when it fails, so queries tells whether the panel was asked at all.
    // On failure *out is left unwritten, and the caller must go by the return value.
    static int refresh(int, double* out)
    {
        ++queries;
        if (fail)
            return -1;
        *out = hz;
        return 0;
    }
    static uint64_t now() { return ticks; }
    static void install()
    {
        display = 0;
        hz = 60.0;
        fail = 0;
        ticks = 5000;
        queries = 0;
        g_display_probe = {display_index, refresh, now};
    }
};

// 1000 / 59.94 = 16.6834 ms, the figure that the wall-clock report lines print.
constexpr double kNtscMs = 1000.0 / 59.94;

class Cadence : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        open_window(640, 480);
        FakePanel::install();
        // Two periods are kept: the guest's own, which the panel is compared with, and the one the
        // pacer uses, which a matching panel may move. They start equal, so any difference comes
        // from the code under test.
        g_guest_frame_period_ms = g_frame_period_ms = kNtscMs;
    }
    // Returns what the refresh printed. An empty string means that nothing was reported, either
    // because no probe was due or because its result was not news.
    std::string probe(int force = 0, int no_throttle = 0)
    {
        return captured_stdout([&] { refresh_host_display_cadence(force, no_throttle); });
    }
    // Asks SDL for the renderer's real flag, so the tests see whether the computed interval
    // reached the renderer and not just what the code intended.
    static bool renderer_vsync()
    {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdl_renderer, &info);
        return (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
};

} // namespace

TEST(RefreshRule, PanelWithinTwoPercentOfTheGuest)
{
    struct Case {
        double host_hz, guest_period_ms;
        bool holds;
    };
    // The tolerance is 2% of the guest rate: 59.94 * 0.02 = 1.1988 Hz. 61.1 is 1.16 off and holds;
    // 61.2 is 1.26 off and does not. A period of 20 ms is 50 Hz, with a tolerance of 1 Hz. A zero
    // on either side means there is nothing to compare, so the rule does not hold.
    const Case cases[] = {
        {60.0, kNtscMs, true},   // 0.06 Hz off, tolerance 1.1988
        {61.1, kNtscMs, true},
        {61.2, kNtscMs, false},
        {50.0, kNtscMs, false},
        {59.94, 20.0, false},    // a PAL disc on a 60 Hz panel
        {50.0, 20.0, true},
        {120.0, kNtscMs, false},
        {0.0, kNtscMs, false},   // panel unknown
        {60.0, 0.0, false},      // uncapped guest
    };
    for (const Case& c : cases)
        EXPECT_EQ(present_refresh_matches(c.host_hz, c.guest_period_ms), c.holds) << c.host_hz << " " << c.guest_period_ms;
}

TEST_F(Cadence, MatchingPanelOwnsTheCadenceAndMovesThePacer)
{
    const std::string out = probe(1, 1);
    EXPECT_EQ(out, "durezavor: sync-to-host-refresh: pacing to 60.0 Hz panel (16.6667 ms/frame)\n");
    // The pacer takes over the panel's period, 16.6667 ms in place of 16.6834, so that the
    // wall-clock cap and the panel's vsync don't drift apart.
    EXPECT_DOUBLE_EQ(g_frame_period_ms, 1000.0 / 60.0);
    EXPECT_EQ(present_effective_swap_interval(), 1);
    EXPECT_EQ(present_vsync_owns_cadence(), 1);
    EXPECT_TRUE(renderer_vsync());

    // The adaptive setting goes to the presenters as it is (the SDL renderer: vsync on).
    g_video_vsync = -1;
    apply_present_cadence();
    EXPECT_EQ(present_effective_swap_interval(), -1);
    EXPECT_TRUE(renderer_vsync());
    // Interpolation, the settings and netplay's forcing each turn driver vsync off.
    g_frame_interpolation = 1;
    // The interval is worked out from the settings at each call, so these changes show at once.
    // The renderer keeps its old state until apply_present_cadence() runs, hence that call before
    // the renderer is looked at again.
    EXPECT_EQ(present_effective_swap_interval(), 0);
    g_frame_interpolation = 0;
    g_video_vsync = 0;
    EXPECT_EQ(present_effective_swap_interval(), 0);
    g_video_vsync = 1;
    g_netplay_vsync_forced_off = 1;
    EXPECT_EQ(present_effective_swap_interval(), 0);
    g_netplay_vsync_forced_off = 0;
    apply_present_cadence();
    EXPECT_TRUE(renderer_vsync());
}

TEST_F(Cadence, PanelThatDoesNotMatchKeepsTheGuestPeriod)
{
    // 144 Hz is far outside the 1.1988 Hz tolerance. Driver vsync would then run the guest at the
    // panel's rate, so it is turned off and the guest's period stays in force.
    FakePanel::hz = 144.0;
    EXPECT_EQ(probe(1, 1), "durezavor: host panel 144.0 Hz does not match guest cadence; keeping 59.94 Hz pacing\n");
    EXPECT_DOUBLE_EQ(g_frame_period_ms, kNtscMs);
    EXPECT_EQ(present_effective_swap_interval(), 0);
    EXPECT_FALSE(renderer_vsync());

    FakePanel::fail = 1;
    FakePanel::ticks += 2000;
    EXPECT_EQ(probe(1, 1), "durezavor: host refresh unknown; keeping 59.94 Hz pacing\n");
    // A failed query doesn't keep the last good rate: it is stored as 0, which stands for unknown
    // and matches no guest.
    EXPECT_EQ(g_host_refresh_hz, 0.0);
    EXPECT_EQ(present_effective_swap_interval(), 0);
}

TEST_F(Cadence, ProbesOnceASecondAndAtOnceOnAnotherDisplay)
{
    probe(1, 1);
    const int queries = FakePanel::queries;
    FakePanel::hz = 144.0;
    FakePanel::ticks += 500;
    // 500 ms after the first probe the new rate goes unnoticed. The next step brings the total to
    // 1100 ms, past the second, and the probe runs.
    EXPECT_EQ(probe(), "") << "within the second: no probe";
    EXPECT_EQ(FakePanel::queries, queries);
    FakePanel::ticks += 600;
    EXPECT_NE(probe().find("144.0 Hz does not match"), std::string::npos);

    // The window moves to display 1 (60 Hz): re-probed on the next frame, throttle or not.
    FakePanel::display = 1;
    FakePanel::hz = 60.0;
    FakePanel::ticks += 10;
    EXPECT_NE(probe().find("sync-to-host-refresh"), std::string::npos);
    EXPECT_EQ(g_host_refresh_display_idx, 1);

    // A change of 0.05 Hz or less is noise.
    FakePanel::hz = 60.05;
    FakePanel::ticks += 2000;
    EXPECT_EQ(probe(), "");
    EXPECT_EQ(g_host_refresh_hz, 60.0);
    // This is 0.2 Hz from the stored 60.0. The ignored 60.05 was not stored, so small steps are
    // measured from the last accepted rate and can't creep past the limit unseen.
    FakePanel::hz = 60.2;
    FakePanel::ticks += 2000;
    EXPECT_NE(probe().find("60.2 Hz panel"), std::string::npos);

    // No display at all.
    FakePanel::display = -1;
    FakePanel::ticks += 10;
    // Losing the display is reported at once, 10 ms after the last probe, like any other change of
    // display. The second probe finds the same unknown state and prints nothing.
    EXPECT_EQ(probe(), "durezavor: host refresh unknown; keeping 59.94 Hz pacing\n");
    FakePanel::ticks += 2000;
    EXPECT_EQ(probe(), "") << "still no display, already unknown";
}

TEST_F(Cadence, SlowPresentsTurnVsyncOffForGood)
{
    probe(1, 1);
    ASSERT_EQ(present_effective_swap_interval(), 1);
    present_note_sdl_present_ms(300.0);
    present_note_sdl_present_ms(100.0);
    // The 100 ms present between the slow ones neither counts nor resets the count: 300 and 251
    // make two, and the 400 that follows is the third and turns vsync off.
    present_note_sdl_present_ms(251.0);
    EXPECT_EQ(g_present_vsync_disabled, 0) << "two slow presents are not enough";
    present_note_sdl_present_ms(400.0);
    EXPECT_EQ(g_present_vsync_disabled, 1);
    EXPECT_EQ(present_effective_swap_interval(), 0);
    // The renderer has already changed without a call to apply_present_cadence() here, so the
    // third slow present applies the new interval itself.
    EXPECT_FALSE(renderer_vsync());
}

TEST_F(Cadence, StartupReportNamesWhoPaces)
{
    struct Case {
        double hz;
        int vsync, interpolation;
        double period;
        const char* line;
    };
    // The rows set the globals directly, with no probe. The note "driver vsync off" appears where
    // vsync was asked for but the panel doesn't allow it; if the setting or interpolation turned
    // it off, the line says just who paces. A period of 0 means uncapped and hides the rest.
    const Case cases[] = {
        {60.0, 1, 0, 1000.0 / 60.0,
         "durezavor: present cadence: driver vsync (60.0 Hz panel; wall-clock cap 16.6667 ms/frame)\n"},
        {60.0, 0, 0, kNtscMs, "durezavor: present cadence: wall-clock pacer (16.6834 ms/frame)\n"},
        {60.0, 1, 1, kNtscMs, "durezavor: present cadence: wall-clock pacer (16.6834 ms/frame)\n"},
        {144.0, 1, 0, kNtscMs,
         "durezavor: present cadence: wall-clock pacer (16.6834 ms/frame); driver vsync off on 144 Hz panel\n"},
        {0.0, 1, 0, kNtscMs,
         "durezavor: present cadence: wall-clock pacer (16.6834 ms/frame); driver vsync off (host refresh unknown)\n"},
        {60.0, 1, 0, 0.0, "durezavor: present cadence: uncapped (no pacer, no vsync)\n"},
    };
    for (const Case& c : cases) {
        g_host_refresh_hz = c.hz;
        g_video_vsync = c.vsync;
        g_frame_interpolation = c.interpolation;
        g_frame_period_ms = c.period;
        g_guest_frame_period_ms = c.period > 0.0 ? kNtscMs : 0.0;
        EXPECT_EQ(captured_stdout([] { present_cadence_report(); }), c.line);
    }
    g_frame_interpolation = 0;
}
