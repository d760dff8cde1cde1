// The audio pump in ring mode, on an open disk-driver device: how guest cycles become
// frames, what reaches the ring (the SPU's frames with fade-in and host volume applied),
// the cycle resync, underrun reports, sink pumps and the mid-frame gate.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/sound_host/host_audio_output.h"
#include "runtime/sound_host/host_volume.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/sound_host/host_audio_support.h"
#include "tests/runtime/sound/spu_test_support.h"

namespace {

using namespace host_audio_test;

// The base class must open its side first. A fatal failure in SetUp keeps the test body from
// running, so each test can rely on an open device and a ready ring.
class AudioPump : public HostAudioTest {
protected:
    void SetUp() override
    {
        HostAudioTest::SetUp();
        tone_ = stereo_tone("0.5 sine 440 vol 0.8");
        ASSERT_NE(open(48000), 0u);
        ASSERT_TRUE(s_drc_ready.load());
    }

    // A running total, so tests take the difference across a pump and do not expect an absolute
    // value.
    uint64_t pushed() const
    {
        RabStats stats;
        rab_get_stats(&s_drc, &stats);
        return stats.frames_pushed;
    }

    // One pump after `frames` frames' worth of guest time; returns the frames it pushed.
    std::vector<int16_t> pump_after(uint64_t frames, bool sink = false)
    {
        // The total before the pump is also the position of its first new frame, which is where
        // reading the ring back starts. The result holds two samples per frame.
        const uint64_t before = pushed();
        advance_frames(frames);
        sdl_audio_pump(sink);
        return ring_frames(before, int32_t(pushed() - before));
    }

    // Counts on the SPU's side. Compared with pushed(), it tells audio that was rendered and
    // thrown away from audio that was never rendered.
    uint64_t rendered() const
    {
        SpuDebugInfo info;
        spu_debug_info(&info);
        return info.render_frames;
    }

    // Returns copies in their recorded order, so a test may clear the recorded events afterwards
    // and keep the result.
    std::vector<spu_test::TraceEvent> events_of(uint16_t kind) const
    {
        std::vector<spu_test::TraceEvent> out;
        for (const auto& e : spu_test::doubles().events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    std::vector<int16_t> tone_;
};

TEST_F(AudioPump, GuestCyclesBecomeFramesWithTheRemainderCarried)
{
    struct Step {
        uint64_t cycles;
        uint64_t frames;
    };
    // 767 cycles are not a frame yet; one more makes it. 2,000,000 cycles (2,604 frames'
    // worth) render the 2,048 a pump holds and forget the rest, carry included.
    const Step steps[] = {{768 * 735, 735}, {767, 0}, {1, 1}, {1000, 1}, {536, 1}, {2000000 + 700, 2048}, {708, 0},
                          {60, 1}};
    for (const Step& s : steps) {
        const uint64_t before = pushed();
        psx_cycle_count += s.cycles;
        sdl_audio_pump(false);
        EXPECT_EQ(pushed() - before, s.frames) << "after " << s.cycles << " cycles";
    }
    const auto pumps = events_of(2);
    ASSERT_FALSE(pumps.empty());
    EXPECT_EQ(pumps[0].a, 735);
    bool saw_cap = false;
    for (const auto& e : pumps)
        saw_cap = saw_cap || e.a == 2048;
    EXPECT_TRUE(saw_cap) << "the capped pump reports 2,048 frames";
}

TEST_F(AudioPump, TheRingReceivesTheSpuFramesScaledByTheHostVolume)
{
    struct Case {
        int volume;
    };
    for (const Case c : {Case{100}, Case{0}, Case{37}}) {
        SCOPED_TRACE(c.volume);
        const std::vector<int16_t> reference = play_cd(tone_, 735);
        host_volume_set(c.volume);
        const std::vector<int16_t> got = pump_after(735);
        ASSERT_EQ(got.size(), reference.size());
        int nonzero = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            // Integer division cuts towards zero: a sample of -101 at volume 37 gives -3737 / 100
            // = -37, not -38. A scaling by shifts would round negative samples differently.
            ASSERT_EQ(got[i], int16_t(reference[i] * c.volume / 100)) << "sample " << i;
            nonzero += reference[i] != 0;
        }
        // 735 frames are 1,470 samples. Without this check, silence on both sides would pass the
        // comparison at every volume.
        EXPECT_GT(nonzero, 1000) << "the SPU really played the tone";
    }
}

TEST_F(AudioPump, AFadeInOverPumpsOf735FramesTakesThreePumps)
{
    const std::vector<int16_t> reference = play_cd(tone_, 735 * 4);
    sdl_audio_fadein_left = kAudioFadeFrames;
    std::vector<int16_t> got;
    // The count left carries the fade from pump to pump: 1764 - 735 = 1029, then 294. The third
    // pump therefore ends the fade 294 frames in and plays its other 441 at full gain.
    const int remaining[] = {1029, 294, 0, 0};
    for (int p = 0; p < 4; ++p) {
        const std::vector<int16_t> part = pump_after(735);
        got.insert(got.end(), part.begin(), part.end());
        EXPECT_EQ(sdl_audio_fadein_left, remaining[p]) << "after pump " << p;
    }
    ASSERT_EQ(got.size(), reference.size());
    // Overall the gain climbs linearly from 0 at frame 0 to 1 at frame 1,764.
    for (size_t f = 0; f < 735 * 4; ++f) {
        const double gain = std::min(1.0, double(f) / kAudioFadeFrames);
        for (size_t c = 0; c < 2; ++c) {
            const double expected = reference[2 * f + c] * gain;
            // One step of tolerance allows for rounding to a whole sample, and the small relative
            // part for floating-point error in the gain. The check after it is strict: a fade may
            // never make a sample louder.
            ASSERT_NEAR(got[2 * f + c], expected, 1.0 + std::fabs(expected) * 1e-5) << "frame " << f;
            ASSERT_LE(std::abs(got[2 * f + c]), std::abs(reference[2 * f + c])) << "frame " << f;
        }
    }
    EXPECT_EQ(got[0], 0);
    for (size_t i = 2 * 1764; i < got.size(); ++i)
        ASSERT_EQ(got[i], reference[i]) << "after the fade the frames pass unchanged, sample " << i;
}

TEST_F(AudioPump, ACycleResyncRestartsTheBaselineWithoutRendering)
{
    pump_after(735);
    const uint64_t frames_before = rendered();
    // The flag is used up by one pump, which takes the current cycle count as its new start and
    // hands on to the unmute flag. The pump after that clears the unmute flag in turn.
    g_audio_cycle_resync = 1;
    EXPECT_TRUE(pump_after(100000).empty()) << "a state load's jump in time is not rendered";
    EXPECT_EQ(rendered(), frames_before);
    EXPECT_EQ(g_audio_cycle_resync, 0);
    EXPECT_EQ(g_audio_unmute_resync, 1) << "the next pump takes the underrun count afresh";
    EXPECT_EQ(pump_after(10).size(), 20u) << "counting restarts from the resync";
    EXPECT_EQ(g_audio_unmute_resync, 0);
}

TEST_F(AudioPump, UnderrunGrowthIsReportedOnceAndAnUnmuteResyncSwallowsIt)
{
    // The device drains the ring the pump never fills far enough: it starves.
    pump_after(kAudioPumpMaxFrames);
    pump_after(kAudioPumpMaxFrames);
    pump_after(kAudioPumpMaxFrames);
    pump_after(kAudioPumpMaxFrames);  // about 186 ms: playback starts
    RabStats stats{};
    // The device plays at its own pace, so the test polls for the first underrun, for about 2.5
    // seconds at the least before giving up.
    for (int i = 0; i < 500 && stats.underrun_frames == 0; ++i) {
        SDL_Delay(5);
        rab_get_stats(&s_drc, &stats);
    }
    ASSERT_GT(stats.underrun_frames, 0u) << "the device never starved";
    // Drops the events of the filling pumps, so that the single report found below must come from
    // the next pump.
    spu_test::doubles().events.clear();
    pump_after(1);
    auto reports = events_of(4);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GT(reports[0].a, 0);
    EXPECT_EQ(reports[0].b, 1u) << "ring mode";

    // Lets the device starve for longer, so the underrun count has time to grow and there is
    // something for the resync to swallow.
    SDL_Delay(60);
    g_audio_unmute_resync = 1;
    spu_test::doubles().events.clear();
    pump_after(1);
    EXPECT_TRUE(events_of(4).empty()) << "after an unmute the count is the new baseline";
    EXPECT_EQ(g_audio_unmute_resync, 0);
}

TEST_F(AudioPump, SinkPumpsAndTheMidframeGate)
{
    struct Case {
        int gate;
        bool midframe;
        bool sink;
        bool renders;
        bool delivers;
    };
    const Case cases[] = {
        {0, false, true, true, false},   // fast-forward discards its audio
        {0, true, false, true, true},    // normal
        {1, true, false, false, false},  // muted: mid-frame pumps do nothing
        {2, true, false, true, false},   // sink: mid-frame pumps discard
        {1, false, false, true, true},   // the gate only holds mid-frame pumps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gate " << c.gate << (c.midframe ? " mid-frame" : "") << (c.sink ? " sink" : ""));
        s_audio_gate = c.gate;
        const uint64_t frames = rendered();
        const uint64_t sunk = g_turbo_audio_sink_frames;
        const uint64_t before = pushed();
        spu_test::doubles().events.clear();
        // 100 frames of guest time for each case, well under the pump's limit, so the counts below
        // are exactly 100 or 0.
        advance_frames(100);
        if (c.midframe)
            sdl_audio_pump_midframe();
        else
            sdl_audio_pump(c.sink);
        EXPECT_EQ(rendered() - frames, c.renders ? 100u : 0u);
        EXPECT_EQ(pushed() - before, c.delivers ? 100u : 0u);
        // A pump discards its audio either because the caller asks for it or because a mid-frame
        // pump meets gate 2. It must still render, add to the sink total and record one event.
        const bool sinking = c.sink || (c.midframe && c.gate == 2);
        EXPECT_EQ(g_turbo_audio_sink_frames - sunk, sinking ? 100u : 0u);
        EXPECT_EQ(events_of(10).size(), sinking ? 1u : 0u);
        if (!c.renders) {
            // The held time is not lost: the next pump renders it.
            s_audio_gate = 0;
            const uint64_t held = rendered();
            sdl_audio_pump(false);
            EXPECT_EQ(rendered() - held, 100u);
        }
    }
}

TEST_F(AudioPump, WithoutADeviceFramesAreRenderedAndDropped)
{
    sdl_audio_close_output();
    ASSERT_EQ(sdl_audio_device, 0u);
    EXPECT_FALSE(s_drc_ready.load());
    sdl_audio_pump(false);  // baseline after the close
    // Measured on the SPU's side, since with the output closed there is no ring to read the frames
    // back from.
    const uint64_t frames = rendered();
    advance_frames(300);
    sdl_audio_pump(false);
    EXPECT_EQ(rendered() - frames, 300u) << "the SPU keeps time with the guest";
}

} // namespace
