// The SDL audio device in ring mode on SDL's disk driver: the start-up opening, a tone
// from the SPU through pump, ring and the real callback into the file the device writes
// (measured by sox at 48 kHz and 32 kHz), the output statistics, and a device that
// cannot be opened.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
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

using SdlAudio = HostAudioTest;

TEST_F(SdlAudio, OpeningSetsUpTheRingAtTheObtainedRateAndTheMidframePump)
{
    ASSERT_FALSE(audio_legacy_mode());
    const uint32_t device = open(48000);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(sdl_audio_device, device);
    EXPECT_EQ(g_audio_host_rate, 48000);
    EXPECT_EQ(spu_test::doubles().tap_rates[2], 48000);
    ASSERT_TRUE(s_drc_ready.load());
    EXPECT_EQ(s_drc.cfg.input_rate, 44100.0);
    EXPECT_EQ(s_drc.cfg.output_rate, 48000.0);
    EXPECT_EQ(s_drc.cfg.target_fill_ms, 180.0);
    EXPECT_EQ(s_drc.capacity, 12382);
    EXPECT_EQ(psx_midframe_audio_pump(), &sdl_audio_pump_midframe);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);

    // The opening pumped once, so the clock since then is worth frames already.
    advance_frames(10);
    psx_midframe_audio_pump()();
    RabStats stats;
    rab_get_stats(&s_drc, &stats);
    EXPECT_EQ(stats.frames_pushed, 10u);

    double fill = -1, target = -1, correction = -1;
    uint64_t underruns = 99, overflows = 99;
    int32_t legacy = -1, rate = -1;
    EXPECT_EQ(psx_audio_out_stats(&fill, &target, &underruns, &overflows, &correction, &legacy, &rate), 1);
    EXPECT_NEAR(fill, 10 / 44.1, 0.5);
    EXPECT_EQ(target, 180.0);
    EXPECT_EQ(overflows, 0u);
    EXPECT_EQ(legacy, 0);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(psx_audio_out_stats(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);

    sdl_audio_close_output();
    EXPECT_EQ(sdl_audio_device, 0u);
    EXPECT_FALSE(s_drc_ready.load());
    EXPECT_EQ(s_drc.ring, nullptr);
    EXPECT_EQ(s_drc.table, nullptr);
}

class SdlAudioTone : public HostAudioTest, public testing::WithParamInterface<int> {};

// The guest side pumps a host frame's worth whenever the ring holds less than its target,
// as the host frame does at real speed; the callback drains the ring at the device's pace.
TEST_P(SdlAudioTone, ASpuToneKeepsItsFrequencyAndLevelOnTheDevice)
{
    const int rate = GetParam();
    const std::vector<int16_t> tone = stereo_tone("2.5 sine 1000 vol 0.5");
    write_raw(dir_ / "in.raw", tone);
    play_cd(tone, 1);
    ASSERT_NE(open(rate), 0u);

    uint64_t fed = 0;
    const uint64_t total = tone.size() / 2 - 1000;
    while (fed < total) {
        if (rab_fill_ms(&s_drc) < 185.0) {
            advance_frames(735);
            sdl_audio_pump(false);
            fed += 735;
        } else {
            SDL_Delay(1);
        }
    }
    RabStats stats;
    rab_get_stats(&s_drc, &stats);
    const std::vector<int16_t> out = close_and_read();
    ASSERT_GT(out.size(), size_t(rate) * 2 * 2) << "the device wrote two seconds at least";
    EXPECT_EQ(stats.overflow_frames, 0u);

    // 0.5 s in, the ring has started and ramped; the next second is steady tone.
    const auto in = sox_stat(dir_ / "in.raw", 44100, 1, 0.5, 1.0);
    const auto got = sox_stat(output_path(), rate, 1, 0.5, 1.0);
    EXPECT_NEAR(db(got.rms / in.rms), 0.0, 0.1) << got.text << "underrun frames: " << stats.underrun_frames;
    EXPECT_NEAR(got.rough_frequency, 1000.0, 6.0) << "the rate control moves the pitch by 0.5 % at most\n"
                                                   << got.text;
    EXPECT_GT(spu_test::host_output_tap_frames().load(), uint64_t(rate)) << "the callback feeds the output tap";
}

INSTANTIATE_TEST_SUITE_P(Rates, SdlAudioTone, testing::Values(48000, 32000),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST_F(SdlAudio, TheCallbackPlaysSilenceUntilTheRingIsSetUp)
{
    ASSERT_FALSE(s_drc_ready.load());
    std::vector<uint8_t> buffer(4099, 0xAB);
    sdl_drc_callback(nullptr, buffer.data(), int(buffer.size()));
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 0);
}

TEST_F(SdlAudio, ADeviceThatCannotOpenIsReportedOnceAndTheRunGoesOnSilent)
{
    setenv("SDL_DISKAUDIOFILE", (dir_ / "no such folder" / "out.raw").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(open(48000), 0u);
    const std::string reason = SDL_GetError();
    EXPECT_EQ(open(48000), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "durezavor: audio device could not be opened (" + reason + "); running without sound\n");
    EXPECT_FALSE(reason.empty());

    EXPECT_FALSE(s_drc_ready.load());
    EXPECT_EQ(psx_midframe_audio_pump(), &sdl_audio_pump_midframe) << "the mid-frame pump is installed all the same";
    double fill = -1;
    EXPECT_EQ(psx_audio_out_stats(&fill, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(fill, 0.0);

    SpuDebugInfo before, after;
    spu_debug_info(&before);
    advance_frames(735);
    sdl_audio_pump(false);
    spu_debug_info(&after);
    EXPECT_EQ(after.render_frames - before.render_frames, 735u);
}

} // namespace
