/*
 * Drives the SPU through register writes and direct copies into sound RAM, then reads results back
 * as rendered frames, voice state or a snapshot. For real input, sox_tone makes PCM, encode_stream
 * turns it into ADPCM blocks plus the samples a decoder should yield, put_ram places the blocks,
 * setup_voice points a voice at them and key_on starts it. The calls take no SPU handle: they
 * share one global state, which the fixture initialises again before a case.
 */
#include "tests/runtime/sound/spu_test_support.h"

#include <algorithm>
#include <cstring>

#include "runtime/sound/spu_shadow.h"
#include "tests/support/test_support.h"

namespace spu_test {

void SpuTest::SetUp()
{
    reset_doubles();
    // Giving the setting again also renews the cached decision, environment variable included, so
    // a fixture that clears the variable must do so before calling this.
    spu_shadow_set_enabled(0);
    spu_init();
    reset_doubles();  // spu_init's own calls are not part of any case
}

std::vector<int16_t> SpuTest::render(int32_t frames)
{
    // The non-zero fill makes frames that spu_render leaves unwritten show up instead of passing
    // for silence.
    std::vector<int16_t> out(size_t(frames) * 2, 0x5555);
    spu_render(out.data(), frames);
    return out;
}

SpuVoiceState SpuTest::voice_state(uint32_t voice)
{
    SpuVoiceState st;
    spu_get_voice_state(voice, &st);
    return st;
}

void setup_voice(uint32_t voice, const VoiceSetup& setup)
{
    spu_write(spu_voice_reg(voice, kSpuVoiceVolL), setup.vol_l);
    spu_write(spu_voice_reg(voice, kSpuVoiceVolR), setup.vol_r);
    spu_write(spu_voice_reg(voice, kSpuVoicePitch), setup.pitch);
    // The register counts in units of 8 bytes: 0x1000 is written as 0x200, and the low three
    // address bits are lost.
    spu_write(spu_voice_reg(voice, kSpuVoiceStart), uint16_t(setup.start / 8));
    spu_write(spu_voice_reg(voice, kSpuVoiceAdsr1), setup.adsr1);
    spu_write(spu_voice_reg(voice, kSpuVoiceAdsr2), setup.adsr2);
}

void key_on(uint32_t mask)
{
    // A half with no bits set is not written, so key_on(1) touches the low register alone and a
    // zero mask writes nothing.
    if (mask & 0xFFFF)
        spu_write(kSpuKeyOnLo, uint16_t(mask));
    if (mask >> 16)
        spu_write(kSpuKeyOnHi, uint16_t(mask >> 16));
}

void key_off(uint32_t mask)
{
    if (mask & 0xFFFF)
        spu_write(kSpuKeyOffLo, uint16_t(mask));
    if (mask >> 16)
        spu_write(kSpuKeyOffHi, uint16_t(mask >> 16));
}

void put_ram(uint32_t address, const uint8_t* data, size_t size)
{
    // Nothing wraps here, unlike in ram16: address + size must stay within sound RAM.
    std::memcpy(spu_get_ram() + address, data, size);
}

std::array<uint8_t, 16> AdpcmEncoder::encode(const int16_t* in28, uint8_t header, uint8_t flags,
                                             int16_t* reconstruction28)
{
    static constexpr int32_t kFilters[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
    const int32_t filter = header >> 4;
    const int32_t shift = std::min(header & 0xF, 12);
    const int32_t c1 = filter < 5 ? kFilters[filter][0] : 0;
    const int32_t c2 = filter < 5 ? kFilters[filter][1] : 0;
    const int32_t unit = 4096 >> shift;  // what one nibble step is worth

    std::array<uint8_t, 16> block{};
    block[0] = header;
    block[1] = flags;
    for (int32_t k = 0; k < 28; ++k) {
        // The coefficients are in 64ths and the 32 rounds: filter 1 after a sample of 100 predicts
        // (6000 + 32) >> 6 = 94.
        const int32_t predicted = (c1 * s1_ + c2 * s2_ + 32) >> 6;
        const int32_t want = in28[k] - predicted;
        // Round to the nearest step, then keep to the 4-bit range.
        int32_t nibble = want >= 0 ? (want + unit / 2) / unit : -((-want + unit / 2) / unit);
        // With shift 8 a step is 16: a wanted 100 gives nibble 6, but 200 gives 13, which is cut
        // to 7 and lands at 112.
        nibble = std::clamp(nibble, -8, 7);
        const int32_t x = std::clamp(nibble * unit + predicted, -32768, 32767);
        reconstruction28[k] = int16_t(x);
        // The history takes the clamped output, not the input, so errors feed into later
        // predictions as in a decoder. It carries over to the next block, so a stream needs one
        // encoder, used in order.
        s2_ = s1_;
        s1_ = x;
        // Even samples take the low nibble: sample 5 goes to the high half of byte 4.
        block[2 + k / 2] |= uint8_t((nibble & 0xF) << (4 * (k & 1)));
    }
    return block;
}

std::vector<uint8_t> encode_stream(const std::vector<int16_t>& pcm, size_t blocks, uint8_t last_flags,
                                   std::vector<int16_t>* reconstruction)
{
    AdpcmEncoder encoder;
    std::vector<uint8_t> out;
    for (size_t b = 0; b < blocks; ++b) {
        int16_t in[28] = {};
        for (size_t k = 0; k < 28; ++k)
            if (b * 28 + k < pcm.size())
                in[k] = pcm[b * 28 + k];
        const uint8_t flags = b + 1 == blocks ? last_flags : 0;
        AdpcmEncoder best_state;
        std::array<uint8_t, 16> best_block{};
        int16_t best_recon[28] = {};
        int64_t best_error = -1;
        for (uint8_t filter = 0; filter < 5; ++filter) {
            for (uint8_t shift = 0; shift <= 12; ++shift) {
                // Each of the 65 trials starts from a copy of the same history; only the winner's
                // state moves on to the next block.
                AdpcmEncoder trial = encoder;
                int16_t recon[28];
                auto block = trial.encode(in, uint8_t(filter << 4 | shift), flags, recon);
                int64_t error = 0;
                for (size_t k = 0; k < 28; ++k)
                    error += int64_t(recon[k] - in[k]) * (recon[k] - in[k]);
                // The strict comparison keeps the earliest candidate on a tie, so a silent block
                // after silence gets filter 0, shift 0.
                if (best_error < 0 || error < best_error) {
                    best_error = error;
                    best_state = trial;
                    best_block = block;
                    std::memcpy(best_recon, recon, sizeof recon);
                }
            }
        }
        encoder = best_state;
        out.insert(out.end(), best_block.begin(), best_block.end());
        if (reconstruction)
            reconstruction->insert(reconstruction->end(), best_recon, best_recon + 28);
    }
    return out;
}

std::array<uint8_t, 16> silent_block(uint8_t flags)
{
    std::array<uint8_t, 16> block{};
    block[1] = flags;
    return block;
}

std::vector<uint8_t> snapshot()
{
    std::vector<uint8_t> out(spu_snapshot_bytes());
    spu_snapshot_write(out.data());
    return out;
}

std::array<int16_t, 28> voice_samples(uint32_t voice)
{
    std::vector<uint8_t> snap = snapshot();
    std::array<int16_t, 28> out{};
    // The samples start 12 bytes into a voice's record: for voice 1 that is 512 + 106 + 12 = 630.
    const size_t base = kVoiceBlockOffset + kVoiceBlockBytes * voice + 12;
    for (size_t k = 0; k < 28; ++k)
        out[k] = int16_t(snap[base + 2 * k] | (snap[base + 2 * k + 1] << 8));
    return out;
}

std::vector<int16_t> sox_tone(int channels, const std::string& synth_args)
{
    test_support::TempDir dir;
    const std::string path = (dir / "tone.raw").string();
    int status = -1;
    const std::string command = "sox -D -n -r 44100 -b 16 -e signed-integer -c " + std::to_string(channels) +
                                " -t raw '" + path + "' synth " + synth_args + " 2>&1";
    const std::string output = test_support::run_command(command, &status);
    // ASSERT_EQ cannot be used in a function that returns a value, so after a failure the code
    // still goes on to read the file.
    EXPECT_EQ(status, 0) << command << "\n" << output;
    std::vector<uint8_t> bytes = test_support::read_file(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

int16_t ram16(uint32_t address)
{
    const uint8_t* ram = spu_get_ram();
    // Each byte's address wraps at 512 KiB separately, so 0x7FFFF takes its high byte from address
    // 0.
    return int16_t(ram[address & 0x7FFFF] | (ram[(address + 1) & 0x7FFFF] << 8));
}

} // namespace spu_test
