// The legacy (queued) audio mode on SDL's disk driver: the device opens without a
// callback, pumps queue the SPU's frames unchanged until 200 ms are waiting, an empty
// queue after audio counts an underrun, a resync drops the queue, and what reaches the
// device file is exactly what the SPU rendered.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/interrupts.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/sound_host/host_audio_output.h"
#include "runtime/sound_host/psx_sdl_audio.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/sound_host/host_audio_support.h"
#include "tests/runtime/sound/spu_test_support.h"

namespace {

using namespace host_audio_test;

class LegacyAudio : public HostAudioTest {
protected:
    // Opens the device and pauses it, so the queue only changes when the pump adds to it.
    void open_paused()
    {
        ASSERT_TRUE(audio_legacy_mode());
        ASSERT_NE(open(44100), 0u);
        SDL_PauseAudioDevice(sdl_audio_device, 1);
        psx_sdl_audio_clear(sdl_audio_device);
    }

    size_t count_events(uint16_t kind) const
    {
        return size_t(std::count_if(spu_test::doubles().events.begin(), spu_test::doubles().events.end(),
                                    [kind](const spu_test::TraceEvent& e) { return e.kind == kind; }));
    }
};

TEST_F(LegacyAudio, OpensWithoutCallbackOrRingAndQueuesUpTo200Milliseconds)
{
    open_paused();
    EXPECT_FALSE(s_drc_ready.load()) << "no ring in the legacy mode";
    EXPECT_EQ(g_audio_host_rate, 44100);
    EXPECT_EQ(psx_midframe_audio_pump(), &sdl_audio_pump_midframe);

    advance_frames(735);
    sdl_audio_pump(false);
    EXPECT_EQ(psx_sdl_audio_queued_size(sdl_audio_device), 735u * 4);
    EXPECT_EQ(spu_test::host_output_tap_frames().load(), 735u);

    // 35,280 bytes may wait; a pump that finds more discards its frames.
    while (psx_sdl_audio_queued_size(sdl_audio_device) <= kAudioLegacyQueueLimit) {
        advance_frames(735);
        sdl_audio_pump(false);
    }
    const uint32_t full = psx_sdl_audio_queued_size(sdl_audio_device);
    EXPECT_EQ(full, 38220u) << "13 pumps of 2,940 bytes: with exactly 35,280 queued one more is taken";
    spu_test::doubles().events.clear();
    SpuDebugInfo before, after;
    spu_debug_info(&before);
    advance_frames(735);
    sdl_audio_pump(false);
    spu_debug_info(&after);
    EXPECT_EQ(psx_sdl_audio_queued_size(sdl_audio_device), full);
    EXPECT_EQ(count_events(3), 1u);
    EXPECT_EQ(after.render_frames - before.render_frames, 735u) << "the SPU's time moves on regardless";
}

TEST_F(LegacyAudio, AnEmptyQueueAfterAudioIsAnUnderrun)
{
    open_paused();
    advance_frames(735);
    sdl_audio_pump(false);  // the queue was empty, but nothing had been queued before
    EXPECT_EQ(g_legacy_underruns, 0u);
    psx_sdl_audio_clear(sdl_audio_device);
    advance_frames(735);
    sdl_audio_pump(false);
    EXPECT_EQ(g_legacy_underruns, 1u);
    EXPECT_EQ(count_events(4), 1u);
    EXPECT_EQ(psx_sdl_audio_queued_size(sdl_audio_device), 735u * 4) << "and the frames are queued";

    uint64_t underruns = 0;
    int32_t legacy = 0;
    double fill = 0, target = -1;
    EXPECT_EQ(psx_audio_out_stats(&fill, &target, &underruns, nullptr, nullptr, &legacy, nullptr), 1);
    EXPECT_EQ(underruns, 1u);
    EXPECT_EQ(legacy, 1);
    EXPECT_EQ(target, 0.0);
    EXPECT_NEAR(fill, 735 / 44.1, 1e-9);

    // 17,640 bytes queued are 100 ms.
    psx_sdl_audio_clear(sdl_audio_device);
    std::vector<int16_t> frames(4410 * 2, 0);
    psx_sdl_audio_queue(sdl_audio_device, frames.data(), 17640);
    EXPECT_EQ(psx_audio_out_stats(&fill, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(fill, 100.0);
}

TEST_F(LegacyAudio, AResyncDropsTheQueue)
{
    open_paused();
    advance_frames(2000);
    sdl_audio_pump(false);
    ASSERT_GT(psx_sdl_audio_queued_size(sdl_audio_device), 0u);
    g_audio_cycle_resync = 1;
    advance_frames(5000);
    sdl_audio_pump(false);
    EXPECT_EQ(psx_sdl_audio_queued_size(sdl_audio_device), 0u);
    EXPECT_EQ(g_audio_unmute_resync, 0) << "only the ring mode needs the underrun baseline";
}

// Paced by the queue, as the host frame is by real time: what the device writes is the
// SPU's output itself, sample for sample, framed by the device's silence.
TEST_F(LegacyAudio, TheDevicePlaysTheSpuFramesUnchanged)
{
    // The pumps keep this much queued: the most that stays below the pump's limit after one
    // more pump, so the device has about 290 ms in hand when this program is held up by a
    // loaded machine.
    constexpr uint32_t kKeepQueued = kAudioLegacyQueueLimit - 2 * 735 * 4;
    const std::vector<int16_t> tone = stereo_tone("1.2 sine 1000 vol 0.5");
    const int32_t frames = int32_t(tone.size() / 2) - 735;
    const std::vector<int16_t> reference = play_cd(tone, frames);
    ASSERT_NE(open(44100), 0u);
    // The device plays once the queue is primed. Running from the start, it may take its
    // next buffer while only the first pump's 735 frames wait and pad the rest of that
    // buffer with silence: a gap of the test's making, not of the pump's.
    SDL_PauseAudioDevice(sdl_audio_device, 1);
    bool playing = false;
    int32_t fed = 0;
    while (fed < frames) {
        if (psx_sdl_audio_queued_size(sdl_audio_device) < kKeepQueued) {
            advance_frames(735);
            sdl_audio_pump(false);
            fed += 735;
        } else if (!playing) {
            SDL_PauseAudioDevice(sdl_audio_device, 0);
            playing = true;
        } else {
            SDL_Delay(1);
        }
    }
    ASSERT_TRUE(playing) << "the tone is longer than the queue";
    while (psx_sdl_audio_queued_size(sdl_audio_device) > 0)
        SDL_Delay(2);
    SDL_Delay(60);  // the last buffer reaches the file
    const std::vector<int16_t> out = close_and_read();

    const auto first = std::find_if(out.begin(), out.end(), [](int16_t s) { return s != 0; });
    const auto ref_first = std::find_if(reference.begin(), reference.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(first, out.end()) << "the device wrote only silence";
    const size_t skip = size_t(ref_first - reference.begin());
    ASSERT_GE(size_t(out.end() - first), reference.size() - skip);
    const auto mismatch = std::mismatch(reference.begin() + long(skip), reference.end(), first);
    EXPECT_TRUE(mismatch.first == reference.end())
        << "the file holds the rendered frames without a gap; first difference at sample "
        << (mismatch.first - reference.begin()) << " of " << reference.size();
    EXPECT_EQ(g_legacy_underruns, 0u);

    write_raw(dir_ / "in.raw", tone);
    const auto in = sox_stat(dir_ / "in.raw", 44100, 1, 0.2, 0.8);
    const auto got = sox_stat(output_path(), 44100, 1, double(first - out.begin()) / 2 / 44100 + 0.2, 0.8);
    EXPECT_NEAR(db(got.rms / in.rms), 0.0, 0.1) << got.text;
    EXPECT_NEAR(got.rough_frequency, 1000.0, 2.0) << got.text;
}

} // namespace
