// Shared pieces of the SPU tests: the recording doubles of the services the SPU calls,
// a fixture that starts every case from spu_init, a small ADPCM encoder, sox-made
// tones and helpers that set up voices and read the snapshot's view of them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/sound/spu.h"

namespace spu_test {

// ---- What the doubles recorded -------------------------------------------------------

struct IrqCall {
    uint32_t line;
    int32_t detail;
};

struct TraceEvent {
    uint16_t kind;
    int32_t a;
    uint32_t b;
};

struct Doubles {
    std::vector<IrqCall> irqs;
    std::vector<TraceEvent> events;
    std::array<uint64_t, 4> pcm_frames{};   // frames handed to PCM taps 0, 1 and 3
    std::array<int32_t, 4> tap_rates{};     // rates set with audio_trace_set_tap_rate
    std::vector<int16_t> tap3;              // the dry voice mix tap, as received
};

Doubles& doubles();
// Frames handed to PCM tap 2 (host output), which SDL's audio thread feeds.
std::atomic<uint64_t>& host_output_tap_frames();
void reset_doubles();
// The audio trace's recording doubles (the SPU reaches them through the machine's hooks,
// the host audio through diagnostics' record).
void audio_trace_event(u16 kind, i32 a, u32 b);
void audio_trace_pcm(int tap, const int16_t* frames, int count);
void audio_trace_set_tap_rate(int tap, int32_t rate);

// ---- Fixture ---------------------------------------------------------------------------

class SpuTest : public testing::Test {
protected:
    void SetUp() override;

    static void write(uint32_t address, uint16_t value) { spu_write(address, value); }
    static uint16_t read(uint32_t address) { return uint16_t(spu_read(address)); }
    static void control(uint16_t value) { spu_write(kSpuControl, value); }
    // Renders `frames` stereo frames and returns them interleaved.
    static std::vector<int16_t> render(int32_t frames);
    static SpuVoiceState voice_state(uint32_t voice);
};

// ---- Voices ----------------------------------------------------------------------------

struct VoiceSetup {
    uint32_t start = 0x1000;       // byte address, 8-byte aligned
    uint16_t pitch = 0x1000;       // one sample per output frame
    uint16_t adsr1 = 0x000F;       // fastest linear attack, sustain level 15
    uint16_t adsr2 = 0x0000;       // sustain increasing at rate 0: holds full level
    uint16_t vol_l = 0x3FFF;
    uint16_t vol_r = 0x3FFF;
};

// Programs a voice's registers (does not key it on).
void setup_voice(uint32_t voice, const VoiceSetup& setup);
void key_on(uint32_t mask);
void key_off(uint32_t mask);

// Bytes into sound RAM at `address`.
void put_ram(uint32_t address, const uint8_t* data, size_t size);

// ---- ADPCM -----------------------------------------------------------------------------

// Encodes blocks the way the console decodes them: for each 28-sample block, with a
// given filter and shift, it picks the nibble that lands nearest the input and keeps
// the reconstruction a decoder must arrive at. Filter numbers 5-15 act as filter 0 and
// shifts 13-15 as 12, as the hardware does, so such headers can be made too.
class AdpcmEncoder {
public:
    std::array<uint8_t, 16> encode(const int16_t* in28, uint8_t header, uint8_t flags,
                                   int16_t* reconstruction28);

private:
    int32_t s1_ = 0;
    int32_t s2_ = 0;
};

// Encodes `blocks` blocks of `pcm` (zero past its end), each with the filter and shift
// that follow it most closely; the last block gets `last_flags`. The decoder's expected
// samples go to `reconstruction`.
std::vector<uint8_t> encode_stream(const std::vector<int16_t>& pcm, size_t blocks, uint8_t last_flags,
                                   std::vector<int16_t>* reconstruction);

// A block that decodes to 28 silent samples, with the given flags.
std::array<uint8_t, 16> silent_block(uint8_t flags);

// ---- Snapshot view of a voice ----------------------------------------------------------

inline constexpr size_t kVoiceBlockOffset = 512;
inline constexpr size_t kVoiceBlockBytes = 106;

std::vector<uint8_t> snapshot();
// The 28 decoded samples the voice holds now (from the state section).
std::array<int16_t, 28> voice_samples(uint32_t voice);

// ---- Real input made by sox ------------------------------------------------------------

// Raw signed 16-bit samples of a sox `synth` run at 44,100 Hz: `channels` interleaved,
// `synth_args` as given to sox's synth effect (for example "0.1 sine 440").
std::vector<int16_t> sox_tone(int channels, const std::string& synth_args);

// Little-endian halfword of sound RAM.
int16_t ram16(uint32_t address);

} // namespace spu_test
