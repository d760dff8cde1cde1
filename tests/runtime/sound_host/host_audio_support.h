// Shared pieces of the host audio tests: the core's mid-frame hook double, the SPU set up
// to play known frames through its CD-audio input, a fixture that opens the host audio on
// SDL's disk driver (the file it writes is the device's output), and sox measurements.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace host_audio_test {

// spu_init, then CD audio at full volume through a full main volume, and `frames`
// (interleaved stereo) pushed into the CD input: the SPU then renders them nearly as
// they are. Returns what spu_render makes of the first `count` frames of this setup
// (the SPU is set up afresh afterwards, so the next render starts at frame 0 again).
std::vector<int16_t> play_cd(const std::vector<int16_t>& frames, int32_t count);

// Interleaved stereo tone from sox at 44,100 Hz (`synth_args` as given to synth).
std::vector<int16_t> stereo_tone(const std::string& synth_args);

// Advances the guest clock by whole 44,100 Hz frames.
void advance_frames(uint64_t frames);

// The frames the pump pushed into s_drc, absolute frame numbers first..first+count-1
// (read back from the ring's float store, exact for 16-bit input).
std::vector<int16_t> ring_frames(uint64_t first, int32_t count);

struct SoxStat {
    double rms = 0;             // RMS amplitude, full scale 1
    double rough_frequency = 0;  // Hz
    double length = 0;          // seconds analysed
    std::string text;           // sox's whole report
};

// sox's stat of one channel (1 = left) of a raw 16-bit stereo file at `rate`, from
// `skip` seconds in, for `length` seconds.
SoxStat sox_stat(const std::filesystem::path& raw, int rate, int channel, double skip, double length);
void write_raw(const std::filesystem::path& path, const std::vector<int16_t>& samples);

inline double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// The host audio opened on SDL's disk driver: SDL's audio subsystem is started, the
// device writes into out.raw of a fresh directory, the guest clock starts at a non-zero
// count, g_audio_freq is `rate()` and everything the pump keeps is back at its start.
class HostAudioTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the host audio as start-up does; returns the device id.
    uint32_t open(int32_t rate);
    // Closes it and returns the bytes the device wrote.
    std::vector<int16_t> close_and_read();
    std::filesystem::path output_path() const { return dir_ / "out.raw"; }

    test_support::TempDir dir_;
};

} // namespace host_audio_test
