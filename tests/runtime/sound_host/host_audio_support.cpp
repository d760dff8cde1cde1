/*
 * Feeds known samples into the SPU's CD input, moves the guest clock by hand, and collects the
 * sound again from direct renders, from the ring, or from the file SDL's disk driver writes. Sox
 * makes the tones and measures the results, its printed report being parsed into numbers. The
 * fixture and helpers share the program's global audio state, so SetUp resets it before each test,
 * and a test then calls open, pumps, and reads the file through close_and_read.
 */
#include "tests/runtime/sound_host/host_audio_support.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "runtime/diag/trace/diag_entries.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/sound_host/host_audio_output.h"
#include "tests/runtime/sound/spu_test_support.h"
#include "runtime/sound_host/host_volume.h"
#include "runtime/sound_host/psx_sdl_audio.h"
#include "runtime/sound/spu.h"
#include "runtime/sound/spu_shadow.h"
#include "tests/runtime/sound/spu_test_support.h"

namespace host_audio_test {

namespace {
void set_up_cd(const std::vector<int16_t>& frames)
{
    spu_init();
    // (uint16_t: the core's bus header declares a second spu_write taking a word.)
    spu_write(kSpuCdVolL, uint16_t(0x7FFF));
    spu_write(kSpuCdVolR, uint16_t(0x7FFF));
    spu_write(kSpuMainVolL, uint16_t(0x3FFF));
    spu_write(kSpuMainVolR, uint16_t(0x3FFF));
    spu_write(kSpuControl, uint16_t(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE));
    // The vector holds left and right samples in turn, so 1,470 values are 735 frames.
    spu_cd_audio_push(frames.data(), int32_t(frames.size() / 2));
}
} // namespace

std::vector<int16_t> play_cd(const std::vector<int16_t>& frames, int32_t count)
{
    set_up_cd(frames);
    std::vector<int16_t> reference(size_t(count) * 2);
    // Each render call gets at most kAudioPumpMaxFrames; a count of two and a half times that
    // takes two full passes and a half one.
    for (int32_t done = 0; done < count; done += kAudioPumpMaxFrames) {
        const int32_t n = std::min(kAudioPumpMaxFrames, count - done);
        spu_render(reference.data() + size_t(done) * 2, n);
    }
    // Rendering has used up CD input, so the same frames are loaded again for the caller's own
    // run.
    set_up_cd(frames);
    return reference;
}

std::vector<int16_t> stereo_tone(const std::string& synth_args)
{
    return spu_test::sox_tone(2, synth_args);
}

void advance_frames(uint64_t frames)
{
    // Only the clock moves here; frames appear when a pump next runs.
    psx_cycle_count += frames * kAudioCyclesPerFrame;
}

std::vector<int16_t> ring_frames(uint64_t first, int32_t count)
{
    std::vector<int16_t> out(size_t(count) * 2);
    psx_sdl_audio_lock(sdl_audio_device);
    for (int32_t i = 0; i < count; ++i) {
        // Absolute frame numbers wrap at the capacity: with 12,382 slots, frame 12,383 is in slot
        // 1. Older frames are overwritten, so ask only for ones still held.
        const size_t slot = size_t((first + uint64_t(i)) % uint64_t(s_drc.capacity));
        for (size_t c = 0; c < 2; ++c)
            out[size_t(i) * 2 + c] = int16_t(s_drc.ring[slot * 2 + c] * 32768.0f);
    }
    psx_sdl_audio_unlock(sdl_audio_device);
    return out;
}

namespace {
double stat_value(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The key must match from the line's first character, including sox's run of inner spaces.
        if (line.rfind(key, 0) == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                return std::strtod(line.c_str() + colon + 1, nullptr);
        }
    }
    ADD_FAILURE() << "sox stat printed no \"" << key << "\":\n" << text;
    return 0;
}
} // namespace

SoxStat sox_stat(const std::filesystem::path& raw, int rate, int channel, double skip, double length)
{
    std::ostringstream command;
    // Sox prints its stat report on stderr, hence the redirect; -D turns dithering off.
    command << "sox -D -t raw -r " << rate << " -e signed-integer -b 16 -c 2 '" << raw.string() << "' -n trim "
            << skip << " " << length << " remix " << channel << " stat 2>&1";
    int status = -1;
    SoxStat out;
    out.text = test_support::run_command(command.str(), &status);
    EXPECT_EQ(status, 0) << command.str() << "\n" << out.text;
    out.rms = stat_value(out.text, "RMS     amplitude");
    out.rough_frequency = stat_value(out.text, "Rough   frequency");
    out.length = stat_value(out.text, "Length (seconds)");
    return out;
}

void write_raw(const std::filesystem::path& path, const std::vector<int16_t>& samples)
{
    test_support::write_file(path, samples.data(), samples.size() * sizeof(int16_t));
}

void HostAudioTest::SetUp()
{
    spu_test::reset_doubles();
    psx_set_midframe_audio_pump(nullptr);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // Each case writes its own file: ctest runs cases side by side.
    setenv("SDL_DISKAUDIOFILE", output_path().c_str(), 1);
    spu_shadow_set_enabled(0);
    spu_init();
    host_volume_set(100);
    sdl_audio_fadein_left = 0;
    g_audio_cycle_resync = 0;
    g_audio_unmute_resync = 0;
    s_audio_gate = 0;
    g_turbo_audio_sink_frames = 0;
    g_legacy_underruns = 0;
    psx_cycle_count = 1000;
}

void HostAudioTest::TearDown()
{
    // Runs even after close_and_read has closed the device, and comes before SDL's audio subsystem
    // shuts down.
    sdl_audio_close_output();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint32_t HostAudioTest::open(int32_t rate)
{
    g_audio_freq = rate;
    return sdl_audio_open_output();
}

std::vector<int16_t> HostAudioTest::close_and_read()
{
    // Closing first ends the device's writes, so the file is complete when read.
    sdl_audio_close_output();
    const std::vector<uint8_t> bytes = test_support::read_file(output_path());
    // An odd trailing byte is dropped: 4,099 bytes give 2,049 samples.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

} // namespace host_audio_test

// The host audio calls the audio trace through diagnostics' record: the SPU tests' doubles.
namespace {
// Initialising this constant fills the record before main, so before the first test runs.
[[maybe_unused]] const bool s_diag_entries_filled = [] {
    g_diag_entries.audio_trace_event = spu_test::audio_trace_event;
    g_diag_entries.audio_trace_pcm = spu_test::audio_trace_pcm;
    g_diag_entries.audio_trace_set_tap_rate = spu_test::audio_trace_set_tap_rate;
    return true;
}();
} // namespace
