// The voice pipeline: ADPCM decoding, block flags, interpolation, pitch, noise and the
// interrupt check of block fetches.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/sound/spu_gauss_table.h"
#include "tests/runtime/sound/spu_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace spu_test;

class SpuVoice : public SpuTest {};

std::vector<int> hardware_gauss_table()
{
    const auto path = test_support::data_dir() / "conformance" / "spu" / "gauss_table.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<int> table;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        table.push_back(std::stoi(line));
    }
    return table;
}

TEST_F(SpuVoice, InterpolationTableIsTheHardwareTable)
{
    const std::vector<int> table = hardware_gauss_table();
    ASSERT_EQ(table.size(), 512u);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(spu_gauss_table[i], table[i]) << "entry " << i;
}

// A key-on decodes the first block at the voice's first sample; with pitch 0x1000 the
// voice moves one sample per frame, so after 1 + 28 k frames it holds block k.
std::vector<std::array<int16_t, 28>> decode_blocks_through_voice(const std::vector<uint8_t>& stream)
{
    put_ram(0x1000, stream.data(), stream.size());
    setup_voice(0, {});
    spu_write(kSpuControl, SPU_CTRL_ENABLE);
    key_on(1);
    std::vector<std::array<int16_t, 28>> blocks;
    int16_t frames[28 * 2];
    spu_render(frames, 1);
    for (size_t b = 0; b < stream.size() / 16; ++b) {
        blocks.push_back(voice_samples(0));
        spu_render(frames, 28);
    }
    return blocks;
}

TEST_F(SpuVoice, AdpcmBlocksDecodeToTheEncodersReconstructionForEveryFilterAndShift)
{
    const std::vector<int16_t> tone = sox_tone(1, "0.2 sine 440 vol 0.8");
    ASSERT_GE(tone.size(), 80u * 28);

    // One block per filter and shift, then headers the hardware reads specially
    // (filters 5-15 act as 0, shifts 13-15 as 12), and blocks that drive the
    // prediction past full scale so the clamp must hold.
    std::vector<uint8_t> headers;
    for (uint8_t filter = 0; filter < 5; ++filter)
        for (uint8_t shift = 0; shift <= 12; ++shift)
            headers.push_back(uint8_t(filter << 4 | shift));
    for (uint8_t header : {0x5C, 0x4D, 0x3F, 0xFF, 0x90})
        headers.push_back(header);
    const size_t tone_blocks = headers.size();
    headers.push_back(0x10);  // full-scale positive input, filter 1, shift 0
    headers.push_back(0x10);  // full-scale negative input
    headers.push_back(0x40);

    AdpcmEncoder encoder;
    std::vector<uint8_t> stream;
    std::vector<std::array<int16_t, 28>> expected;
    for (size_t b = 0; b < headers.size(); ++b) {
        int16_t in[28];
        for (size_t k = 0; k < 28; ++k) {
            if (b < tone_blocks)
                in[k] = tone[b * 28 + k];
            else
                in[k] = b == tone_blocks ? 32767 : (b == tone_blocks + 1 ? -32768 : int16_t((k & 1) ? 32767 : -32768));
        }
        std::array<int16_t, 28> recon;
        auto block = encoder.encode(in, headers[b], 0, recon.data());
        stream.insert(stream.end(), block.begin(), block.end());
        expected.push_back(recon);
    }

    const auto decoded = decode_blocks_through_voice(stream);
    ASSERT_EQ(decoded.size(), expected.size());
    bool clamped = false;
    for (size_t b = 0; b < expected.size(); ++b) {
        for (size_t k = 0; k < 28; ++k) {
            ASSERT_EQ(decoded[b][k], expected[b][k])
                << "block " << b << " (header 0x" << std::hex << int(headers[b]) << std::dec << ") sample " << k;
            clamped |= expected[b][k] == 32767 || expected[b][k] == -32768;
        }
    }
    EXPECT_TRUE(clamped) << "the fixture must reach full scale";
}

TEST_F(SpuVoice, EndFlagWithoutRepeatEndsTheVoiceAtTheNextFetch)
{
    // Two loud blocks, the second with the end flag; the repeat address holds sound too,
    // which the cut voice must not play. Voice 1, so its output is captured.
    const std::vector<int16_t> tone = sox_tone(1, "0.02 sine 600 vol 0.9");
    std::vector<uint8_t> blocks = encode_stream(tone, 2, SPU_BLOCK_END, nullptr);
    put_ram(0x1000, blocks.data(), blocks.size());
    const std::vector<uint8_t> loud = encode_stream(tone, 2, 0, nullptr);
    put_ram(0x3000, loud.data(), loud.size());
    setup_voice(1, {});
    write(spu_voice_reg(1, kSpuVoiceRepeat), 0x3000 / 8);
    control(SPU_CTRL_ENABLE);
    key_on(1u << 1);

    render(28);
    EXPECT_EQ(read(kSpuEndxLo), 0) << "the end block has not started yet";
    render(1);
    EXPECT_EQ(read(kSpuEndxLo), 1u << 1) << "the end flag rises when its block starts";
    render(27);
    EXPECT_EQ(voice_state(1).active, 1u);
    render(1);
    SpuVoiceState v = voice_state(1);
    EXPECT_EQ(v.active, 0u);
    EXPECT_EQ(v.env_level, 0);
    EXPECT_EQ(v.env_phase, SPU_ENV_RELEASE);
    EXPECT_EQ(v.cur_addr, 0x3010u) << "decoding went on at the repeat address";
    EXPECT_EQ(read(kSpuEndxLo), 1u << 1);
    EXPECT_NE(ram16(0x800 + 2 * 55), 0) << "the end block plays";
    EXPECT_EQ(ram16(0x800 + 2 * 56), 0) << "the frame that meets the end is already silent";

    SpuEvent e[4];
    ASSERT_EQ(spu_event_get(e, 4), 2u);
    EXPECT_EQ(e[1].kind, SPU_EVENT_END);
    EXPECT_EQ(e[1].voice, 1);
    EXPECT_EQ(e[1].address, 0x3000u);

    // A key-on clears the voice's end flag.
    key_on(1u << 1);
    EXPECT_EQ(read(kSpuEndxLo), 0);
}

TEST_F(SpuVoice, EndWithRepeatLoopsAndLoopStartMovesTheRepeatAddress)
{
    // 0x2000: loop start; 0x2010: plain; 0x2020: end + repeat. The voice's repeat
    // register points elsewhere until the loop-start block rewrites it.
    auto b0 = silent_block(SPU_BLOCK_LOOP_START);
    auto b1 = silent_block(0);
    auto b2 = silent_block(SPU_BLOCK_END | SPU_BLOCK_REPEAT);
    put_ram(0x2000, b0.data(), 16);
    put_ram(0x2010, b1.data(), 16);
    put_ram(0x2020, b2.data(), 16);
    VoiceSetup setup;
    setup.start = 0x2000;
    setup_voice(0, setup);
    write(spu_voice_reg(0, kSpuVoiceRepeat), 0x7000 / 8);
    control(SPU_CTRL_ENABLE);
    key_on(1);
    EXPECT_EQ(voice_state(0).repeat_addr, 0x7000u);

    render(1);
    EXPECT_EQ(read(spu_voice_reg(0, kSpuVoiceRepeat)), 0x2000 / 8);
    EXPECT_EQ(voice_state(0).repeat_addr, 0x2000u);

    // Three blocks play, then the voice is back at the loop start, still playing.
    render(3 * 28);
    SpuVoiceState v = voice_state(0);
    EXPECT_EQ(v.active, 1u);
    EXPECT_EQ(v.cur_addr, 0x2010u);
    EXPECT_EQ(v.block_flags, SPU_BLOCK_LOOP_START);
    SpuEvent e[4];
    ASSERT_EQ(spu_event_get(e, 4), 2u);
    EXPECT_EQ(e[1].kind, SPU_EVENT_LOOP);
    EXPECT_EQ(e[1].address, 0x2000u);
    EXPECT_EQ(read(kSpuEndxLo), 1);
}

TEST_F(SpuVoice, PitchCountsOnlyItsLow14BitsAndCarriesPastTheBlockEnd)
{
    const std::vector<uint8_t> stream = encode_stream(sox_tone(1, "0.05 sine 300"), 4, 0, nullptr);
    put_ram(0x1000, stream.data(), stream.size());
    struct Case {
        uint16_t pitch;
        std::vector<int> positions;  // after each frame
    };
    const Case cases[] = {
        {0x0000, {0, 0, 0, 0}},
        {0x4000, {0, 0, 0, 0}},  // bit 14 does not count
        {0x1000, {1, 2, 3, 4}},
        {0x0800, {0, 1, 1, 2}},
        // 3 steps, then 4 a frame; at 27 four more steps meet the block end: one is
        // taken, three wait and land after the next block is decoded.
        {0x3FFF, {3, 7, 11, 15, 19, 23, 27, 28, 7}},
        {0x7FFF, {3, 7, 11, 15, 19, 23, 27, 28, 7}},
    };
    for (const Case& c : cases) {
        spu_init();
        put_ram(0x1000, stream.data(), stream.size());
        VoiceSetup setup;
        setup.pitch = c.pitch;
        setup_voice(0, setup);
        control(SPU_CTRL_ENABLE);
        key_on(1);
        std::vector<int> seen;
        for (size_t k = 0; k < c.positions.size(); ++k) {
            render(1);
            seen.push_back(voice_state(0).position);
        }
        EXPECT_EQ(seen, c.positions) << "pitch 0x" << std::hex << c.pitch;
    }

    // Pitch 0 still runs the envelope.
    spu_init();
    put_ram(0x1000, stream.data(), stream.size());
    VoiceSetup setup;
    setup.pitch = 0;
    setup_voice(0, setup);
    control(SPU_CTRL_ENABLE);
    key_on(1);
    render(10);
    EXPECT_EQ(voice_state(0).env_level, 0x7FFF);
    EXPECT_EQ(voice_state(0).position, 0);
}

// Voice 1's and voice 3's outputs land in their capture areas (after the envelope,
// before the volume), so the interpolation can be checked sample by sample against the
// hardware table with the decoder's samples as input.
TEST_F(SpuVoice, OutputIsTheFourTapInterpolationOfTheDecodedSamples)
{
    const std::vector<int> g = hardware_gauss_table();
    ASSERT_EQ(g.size(), 512u);
    std::vector<int16_t> recon;
    const std::vector<uint8_t> stream = encode_stream(sox_tone(1, "0.05 sine 997 vol 0.9"), 16, 0, &recon);
    put_ram(0x1000, stream.data(), stream.size());

    const uint16_t pitches[2] = {0x0C00, 0x0537};  // voice 1, voice 3
    for (int which = 0; which < 2; ++which) {
        VoiceSetup setup;
        setup.pitch = pitches[which];
        setup_voice(which ? 3 : 1, setup);
    }
    control(SPU_CTRL_ENABLE);
    key_on((1u << 1) | (1u << 3));
    const int frames = 400;
    render(frames);

    for (int which = 0; which < 2; ++which) {
        const uint32_t area = which ? 0xC00 : 0x800;
        const uint32_t pitch = pitches[which];
        auto x = [&](int64_t k) { return k < 0 ? 0 : int32_t(recon[size_t(k)]); };
        // The envelope is at full level from the seventh sample on.
        for (int f = 0; f < frames; ++f) {
            const uint32_t total = uint32_t(f) * pitch;
            const int64_t p = total >> 12;
            const uint32_t i = (total >> 4) & 0xFF;
            const int32_t value =
                (g[255 - i] * x(p - 3) + g[511 - i] * x(p - 2) + g[256 + i] * x(p - 1) + g[i] * x(p)) >> 15;
            const int16_t captured = ram16(area + 2 * uint32_t(f));
            if (f == 0) {
                EXPECT_EQ(captured, 0) << "the first sample is scaled by envelope level 0";
            } else if (f >= 6) {
                ASSERT_EQ(captured, (value * 0x7FFF) >> 15)
                    << "voice " << (which ? 3 : 1) << " frame " << f << " position " << p << " fraction " << i;
            }
        }
    }
}

TEST_F(SpuVoice, NoiseGeneratorStepsAtTheControlRateAndNoiseVoicesPlayIt)
{
    struct Case {
        uint16_t noise_bits;  // control bits 8-13
        std::vector<uint16_t> lfsr;  // after each frame
    };
    const Case cases[] = {
        {0x3C00, {1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4094, 8189, 16378, 32756}},  // every sample
        {0x3800, {1, 1, 3, 3, 7, 7, 15, 15}},                                                  // every other
        {0x3F00, {1, 3, 7, 15, 31}},  // step 7 over frequency 4: two additions, still every sample
        {0x0000, {1, 1, 1, 1, 1, 1}}, // the slowest rate: once per 32,768 samples
    };
    for (const Case& c : cases) {
        spu_init();
        control(uint16_t(SPU_CTRL_ENABLE | c.noise_bits));
        std::vector<uint16_t> seen;
        for (size_t k = 0; k < c.lfsr.size(); ++k) {
            render(1);
            SpuGlobalState g;
            spu_get_global_state(&g);
            seen.push_back(g.noise_lfsr);
        }
        EXPECT_EQ(seen, c.lfsr) << "noise bits 0x" << std::hex << c.noise_bits;
    }

    // A noise voice plays the value the generator had before this sample's step.
    spu_init();
    auto loop = silent_block(SPU_BLOCK_LOOP_START | SPU_BLOCK_END | SPU_BLOCK_REPEAT);
    put_ram(0x1000, loop.data(), 16);
    setup_voice(1, {});
    write(kSpuNoiseOnLo, 1u << 1);
    control(SPU_CTRL_ENABLE | 0x3C00);
    key_on(1u << 1);
    render(8);
    for (int f = 8; f < 40; ++f) {
        SpuGlobalState g;
        spu_get_global_state(&g);
        const int32_t before = int16_t(g.noise_lfsr);
        render(1);
        ASSERT_EQ(ram16(0x800 + 2 * uint32_t(f)), (before * 0x7FFF) >> 15) << "frame " << f;
    }
}

TEST_F(SpuVoice, BlockFetchOverTheInterruptAddressRaisesInterrupt9AtThatSample)
{
    auto b = silent_block(0);
    for (uint32_t a = 0x1000; a < 0x1040; a += 16)
        put_ram(a, b.data(), 16);
    setup_voice(0, {});
    write(kSpuIrqAddr, 0x1018 / 8);  // inside the second block
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    key_on(1);
    render(28);
    EXPECT_TRUE(doubles().irqs.empty());
    render(1);
    ASSERT_EQ(doubles().irqs.size(), 1u);
    EXPECT_EQ(doubles().irqs[0].line, 9u);
    EXPECT_EQ(doubles().irqs[0].detail, 0x1018);
    EXPECT_EQ(read(kSpuStatus) & SPU_STAT_IRQ, SPU_STAT_IRQ);
}

} // namespace
