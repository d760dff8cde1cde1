// Load acceleration, FMV auto-skip, the audio gate and fast-forward, frame by frame.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/frame_pacing.h"
#include "frontend/frame_speed.h"
#include "frontend/frontend_hooks.h"
#include "frontend/frontend_seams.h"
#include "frontend/host_frame_state.h"
#include "frontend/perf_diag.h"
#include "frontend/runtime_options.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/host_input/host_keymap.h"
#include "runtime/sio/pad.h"
#include "runtime/sound_host/audio_pump.h"
#include "tests/frontend/host_frame_rig.h"

namespace {

// Feeds the per-frame decisions with made-up flags, one call for one frame, and checks which
// frames are accelerated, skipped, paced, presented or muted. These decisions keep counts from one
// call to the next, so a sequence has to run in order, and frame_speed_reset separates one from
// another. Where deadlines matter, TestCounter takes the place of the pacer's clock, which makes
// them exact tick counts without any real waiting. The FMV test with the pad runs whole frames on
// the rig instead.
class Speed : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        // These two settings are the basis of the patterns expected below; a test that needs other
        // values changes them itself.
        g_turbo_loads_enabled = 1;
        g_turbo_load_release_frames = 6;
    }
    // Accelerated frames of a run of loading flags.
    std::string run(const std::vector<int>& loading)
    {
        std::string out;
        for (int l : loading)
            out += load_accel_step(l != 0, false, false, false) ? 'A' : '.';
        return out;
    }
};

// A microsecond counter the pacer runs on; sleeping moves it, reading it too.
struct TestCounter {
    // Starts well above 0, because a deadline of 0 stands for a pacer that has not been started.
    static inline uint64_t now = 1000000;
    // Each reading moves the time on by one tick, so a loop that waits by reading the clock comes
    // to an end.
    static uint64_t counter() { return now++; }
    static uint64_t frequency() { return 1000000; }
    // Milliseconds to ticks of a microsecond: a sleep of 4 adds 4000.
    static void sleep(uint32_t ms) { now += uint64_t(ms) * 1000; }
};

} // namespace

TEST_F(Speed, LoadAccelerationTable)
{
    struct Case {
        const char* name;
        std::vector<int> loading;
        const char* accelerated;
    };
    // Acceleration starts on the fourth loading frame in a row and lasts six frames beyond the
    // load, so four loading frames give 1 + 6 = 7 accelerated ones. During those six a new load
    // needs no fresh run of four. In the last row the runs are 2, 3 and 1 long, and each gap
    // starts the count over.
    const Case cases[] = {
        {"fourth loading frame", {1, 1, 1, 1, 1}, "...AA"},
        {"six release frames", {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "...AAAAAAA.."},
        {"a new load during release is accelerated at once", {1, 1, 1, 1, 0, 0, 1, 0}, "...AAAAA"},
        {"short loads never", {1, 1, 0, 1, 1, 1, 0, 1}, "........"},
    };
    for (const Case& c : cases) {
        frame_speed_reset();
        EXPECT_EQ(run(c.loading), c.accelerated) << c.name;
    }
    frame_speed_reset();
    // Without release frames the acceleration stops with the load itself.
    g_turbo_load_release_frames = 0;
    EXPECT_EQ(run({1, 1, 1, 1, 0, 0}), "...A..");
    // Turned off (or re-simulating): nothing, and the counts start over.
    frame_speed_reset();
    // Three loading frames are already counted here. Had the switched-off step kept them, the next
    // run would be accelerated from its first frame instead of its fourth.
    run({1, 1, 1});
    EXPECT_FALSE(load_accel_step(true, true, false, false));
    EXPECT_EQ(run({1, 1, 1, 1}), "...A");
    // The hurried BIOS boot is accelerated whatever the drive does.
    EXPECT_TRUE(load_accel_step(false, true, false, true));
}

TEST_F(Speed, EveryChangeOfTheLoadTripleIsRecorded)
{
    // The total is compared with its value at the start, since records from earlier tests may
    // already be counted in it.
    const uint64_t start = load_transition_total();
    s_frame_count = 40;
    load_accel_step(false, false, false, false);  // the first frame always differs
    load_accel_step(false, false, false, false);
    // Frames 41 to 44 load. Only two of them change the triple: 41, where loading and the drive's
    // reading begin, and 44, the fourth in the run, where acceleration sets in. With the very
    // first step that makes three records.
    for (int i = 0; i < 4; ++i) {
        ++s_frame_count;
        load_accel_step(true, false, true, false);
    }
    ASSERT_EQ(load_transition_total(), start + 3);
    LoadTransition t{};
    // Records are addressed by their running number, so start + 1 is the second one made here and
    // start + 3 is one past the last.
    ASSERT_TRUE(load_transition_get(start + 1, &t));
    EXPECT_EQ(t.frame, 41u);
    EXPECT_EQ(t.loading, 1);
    EXPECT_EQ(t.cd_read, 1);
    EXPECT_EQ(t.accelerated, 0);
    EXPECT_EQ(t.load_run, 1);
    ASSERT_TRUE(load_transition_get(start + 2, &t));
    EXPECT_EQ(t.frame, 44u);
    EXPECT_EQ(t.accelerated, 1);
    EXPECT_EQ(t.load_run, 4);
    EXPECT_FALSE(load_transition_get(start + 3, &t));

    // The debug server reads the same ring through the diagnostics' hooks.
    seam_diag_hooks_fill();
    ASSERT_NE(g_diag_hooks.load_transition_total, nullptr);
    EXPECT_EQ(g_diag_hooks.load_transition_total(), start + 3);
    DiagLoadTransition d{};
    ASSERT_EQ(g_diag_hooks.load_transition_get(start + 2, &d), 1);
    // The hook copies the record into the diagnostics' own type, so each value is checked again
    // under its name there.
    EXPECT_EQ(d.frame, 44u);
    EXPECT_EQ(d.read, 1u);
    EXPECT_EQ(d.load, 1u);
    EXPECT_EQ(d.turbo, 1u);
    EXPECT_EQ(d.load_run, 4u);
    EXPECT_EQ(g_diag_hooks.load_transition_get(start + 3, &d), 0);
}

TEST_F(Speed, AcceleratedFramesPaceToTheMultiplierAndPresentOneInThirty)
{
    TestCounter::now = 1000000;
    // With this clock a period of 16 ms is 16000 ticks, and a multiplier of 4 makes it 4000.
    g_pacer_clock = {TestCounter::counter, TestCounter::frequency, TestCounter::sleep};
    g_frame_period_ms = 16.0;
    g_turbo_load_wall_multiplier = 4;
    int presented = 0;
    std::vector<uint64_t> deadlines;
    for (int i = 0; i < 60; ++i) {
        bool paced = false;
        // A true result means that the frame is not presented; 60 frames at one in 30 leave 2.
        if (!load_accel_pacing_step(true, paced))
            ++presented;
        EXPECT_TRUE(paced);
        deadlines.push_back(g_host_frame_state.frame_pacer.deadline);
    }
    EXPECT_EQ(presented, 2);
    // Compares two neighbouring deadlines well after the start, where the pacer runs evenly.
    EXPECT_EQ(deadlines[10] - deadlines[9], 4000u) << "a quarter of the period";
    // Multipliers of 0 and 1 do not pace at all.
    g_turbo_load_wall_multiplier = 1;
    bool paced = false;
    load_accel_pacing_step(true, paced);
    EXPECT_FALSE(paced);
    EXPECT_FALSE(load_accel_pacing_step(false, paced)) << "not accelerated: presented";
}

TEST_F(Speed, FmvSkipDecision)
{
    struct Step {
        bool decoded, xa, skip;
    };
    // With XA audio: every decoded frame skips, and four frames of hold-over after.
    g_fmv_skip_no_xa = 0;
    // The decoding frame is itself the first of the four that skip: with the three after it the
    // hold is used up, and the fifth frame is shown.
    const Step xa_movie[] = {{true, true, true},  {false, true, true},  {false, true, true},
                             {false, true, true}, {false, true, false}, {false, true, false}};
    for (const Step& s : xa_movie)
        EXPECT_EQ(fmv_skip_step(s.decoded, s.xa), s.skip);
    // Without XA it skips only when the game says its movies have none.
    frame_speed_reset();
    EXPECT_FALSE(fmv_skip_step(true, false));
    g_fmv_skip_no_xa = 1;
    // Counted in the same way: the decoding frame and one more skip, the third does not.
    g_fmv_skip_no_xa_hold = 2;
    EXPECT_TRUE(fmv_skip_step(true, false));
    EXPECT_TRUE(fmv_skip_step(false, false));
    EXPECT_FALSE(fmv_skip_step(false, false));
    EXPECT_FALSE(fmv_skip_step(false, false));
    g_fmv_skip_no_xa_hold = 0;
    EXPECT_FALSE(fmv_skip_step(true, false)) << "a hold of 0 never skips";
}

TEST_F(Speed, FmvSkipWithoutAMovieTableHoldsStartEveryFrame)
{
    g_auto_skip_fmv = 1;
    g_fmv_skip_no_xa = 1;
    g_fmv_skip_no_xa_hold = 4;
    g_fmv_skip_total_table = 0;
    open_window(640, 480);
    set_display(240);
    int skipping = 0;
    for (int i = 0; i < 3; ++i) {
        // A picture is decoded before every frame, so the skip is renewed each time and never
        // depends on the hold alone.
        mdec_color_decode();
        frame();
        // Pad bits are 0 while pressed, and Start is bit 3: 0xFFFF without 0x0008 is 0xFFF7.
        EXPECT_EQ(sio_get_pad_buttons_slot(0), int(0xFFF7)) << "frame " << i;
        if (s_audio_gate == 1)
            ++skipping;
    }
    EXPECT_EQ(skipping, 3) << "muted while skipping";
    // Skipping lets one frame in 30 reach presentation.
    int through = 0;
    // Here too true means held back, so the frames that come through are counted.
    for (int i = 0; i < 60; ++i)
        through += fmv_skip_present_step(true) ? 0 : 1;
    EXPECT_EQ(through, 2);
}

TEST_F(Speed, AudioGateMutesAroundASkipAndSinksDuringFastLoads)
{
    // Skipping: the first frame fades out and mutes; 8 frames of silence follow the end.
    for (int i = 0; i < 3; ++i)
        sdl_audio_update(true, false);
    EXPECT_EQ(s_audio_gate, 1);
    // Three muted updates give a single event, since it is sent when the gate changes and not on
    // every frame.
    EXPECT_EQ(host_rig::world.audio_event_kinds, (std::vector<int>{5}));
    for (int i = 0; i < 8; ++i) {
        // Cleared before each update, so a fade-in started too early would show at once.
        sdl_audio_fadein_left = 0;
        sdl_audio_update(false, false);
        EXPECT_EQ(sdl_audio_fadein_left, 0) << "still silent at frame " << i;
        EXPECT_EQ(s_audio_gate, 1);
    }
    // The ninth update after the skip is the one that opens the gate and asks for the resync.
    g_audio_unmute_resync = 0;
    sdl_audio_update(false, false);
    EXPECT_EQ(s_audio_gate, 0);
    EXPECT_EQ(g_audio_unmute_resync, 1);
    EXPECT_EQ(host_rig::world.audio_event_kinds, (std::vector<int>{5, 6}));

    // Accelerated with the sink on: audio is produced and dropped.
    g_turbo_audio_sink_enabled = 1;
    const uint64_t sunk = g_turbo_audio_sink_frames;
    // Guest time has to pass before there is any audio to drop.
    advance_guest_ms(20);
    sdl_audio_update(false, true);
    EXPECT_EQ(s_audio_gate, 2);
    EXPECT_EQ(g_turbo_audio_sink_active, 1);
    EXPECT_GT(g_turbo_audio_sink_frames, sunk);
    sdl_audio_fadein_left = 0;
    sdl_audio_update(false, false);
    EXPECT_EQ(s_audio_gate, 0);
    EXPECT_EQ(g_turbo_audio_sink_active, 0);
    EXPECT_EQ(sdl_audio_fadein_left, 1764) << "the sink's end fades back in";
}

TEST_F(Speed, FastForwardPacesAndDividesPresents)
{
    struct Case {
        const char* env;
        uint64_t period_ticks;  // of 16 ms; 0: not paced
        int present_every;
        const char* osd;
    };
    // The period is 16000 ticks divided by the speed, rounded down: 3 gives 5333. Text that is
    // empty, not a number or too large (17) falls back to 4x, which is 4000.
    const Case cases[] = {
        {"8", 2000, 4, "Fast forward: 8x"},
        {"max", 0, 4, "Fast forward: max"},
        {"3", 5333, 2, "Fast forward: 3x"},
        {"", 4000, 2, "Fast forward: 4x"},
        {"17", 4000, 2, "Fast forward: 4x"},
        {"abc", 4000, 2, "Fast forward: 4x"},
    };
    // No window: the key counts without input focus.
    g_pacer_clock = {TestCounter::counter, TestCounter::frequency, TestCounter::sleep};
    g_frame_period_ms = 16.0;
    // SDL returns a pointer to its own key table, so writing through it presses a key without any
    // event.
    uint8_t* keys = const_cast<uint8_t*>(SDL_GetKeyboardState(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        setenv("PSX_FAST_FORWARD_SPEED", c.env, 1);
        frame_speed_reset();
        // Without this the uncapped case would still see the deadline left by the 8x case before
        // it, and its check for 0 would fail.
        g_host_frame_state.frame_pacer.deadline = 0;
        keys[SDL_SCANCODE_TAB] = 1;
        std::vector<int> presented;
        std::vector<uint64_t> deadlines;
        for (int i = 0; i < 8; ++i) {
            bool paced = false;
            const bool skipped = fast_forward_step(paced);
            presented.push_back(skipped ? 0 : 1);
            deadlines.push_back(g_host_frame_state.frame_pacer.deadline);
            if (i == 0) {
                EXPECT_TRUE(osd_shows(c.osd));
            }
            EXPECT_EQ(paced, !skipped) << "a presented frame counts as paced";
        }
        int count = 0;
        for (int p : presented)
            count += p;
        EXPECT_EQ(count, 8 / c.present_every);
        // The divider presents the last frame of each group: with one in four that is index 3,
        // with one in two index 1.
        EXPECT_EQ(presented[size_t(c.present_every - 1)], 1);
        if (c.period_ticks)
            EXPECT_EQ(deadlines[5] - deadlines[4], c.period_ticks);
        else
            EXPECT_EQ(deadlines[5], 0u) << "uncapped: never paced";
        // Releasing the key resets the divider.
        keys[SDL_SCANCODE_TAB] = 0;
        bool paced = false;
        EXPECT_FALSE(fast_forward_step(paced));
        EXPECT_FALSE(paced);
    }
    // The variable belongs to the whole process, so it must not reach the tests that run later.
    unsetenv("PSX_FAST_FORWARD_SPEED");
}
