// The mixer: voice and CD-audio mixing with their volumes, the CD-audio input ring,
// capture buffers, the reverb, statistics, trace taps and the shadow tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/sound/spu_core_services.h"
#include "runtime/sound/spu_render_paths.h"
#include "runtime/sound/spu_shadow.h"
#include "tests/runtime/sound/spu_test_support.h"

namespace {

using namespace spu_test;

class SpuMixer : public SpuTest {};

int16_t doubled(uint16_t reg)
{
    return int16_t(uint16_t(reg << 1));
}

// What the output stage makes of a dry sum: saturate, apply the main volume.
int16_t output_of(int32_t dry, uint16_t main_reg)
{
    const int32_t clamped = std::clamp(dry, -32768, 32767);
    return int16_t(std::min((clamped * doubled(main_reg)) >> 15, 32767));
}

std::vector<uint8_t> ram_copy()
{
    return std::vector<uint8_t>(spu_get_ram(), spu_get_ram() + spu_get_ram_bytes());
}

// ---- CD-audio input --------------------------------------------------------------------

TEST_F(SpuMixer, CdToneComesOutScaledByTheCdAndMainVolumes)
{
    const std::vector<int16_t> tone = sox_tone(2, "0.05 sine 440 sine 1000 vol 0.9");
    const int32_t frames = int32_t(tone.size() / 2);
    ASSERT_GT(frames, 2000);

    const uint16_t cd_l = 0x6000, cd_r = 0xC000;      // 0.75 and -0.5
    const uint16_t main_l = 0x3FFF, main_r = 0x2000;  // doubled: 0x7FFE and 0x4000
    write(kSpuCdVolL, cd_l);
    write(kSpuCdVolR, cd_r);
    write(kSpuMainVolL, main_l);
    write(kSpuMainVolR, main_r);
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE);
    psx_cycle_count = 0x123456789ull;
    spu_cd_audio_push(tone.data(), frames);

    ASSERT_EQ(doubles().events.size() - 5, 1u);
    const TraceEvent push = doubles().events.back();
    EXPECT_EQ(push.kind, 7);
    EXPECT_EQ(push.a, int32_t(0x23456789));
    EXPECT_EQ(push.b, uint32_t(frames));
    EXPECT_EQ(doubles().pcm_frames[1], uint64_t(frames));

    const std::vector<int16_t> out = render(frames);
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t l = (tone[2 * size_t(f)] * int16_t(cd_l)) >> 15;
        const int32_t r = (tone[2 * size_t(f) + 1] * int16_t(cd_r)) >> 15;
        ASSERT_EQ(out[2 * size_t(f)], output_of(l, main_l)) << "frame " << f << " left";
        ASSERT_EQ(out[2 * size_t(f) + 1], output_of(r, main_r)) << "frame " << f << " right";
    }

    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_frame_count, 0u);
    EXPECT_EQ(info.cd_push_frames, uint64_t(frames));
    EXPECT_EQ(info.cd_underflow_frames, 0u);
}

TEST_F(SpuMixer, MainVolumeWithBit14SetInvertsTheOutput)
{
    const int16_t in[4] = {1000, -2000, 32767, -32768};
    write(kSpuCdVolL, 0x7FFF);
    write(kSpuCdVolR, 0x7FFF);
    write(kSpuMainVolL, 0x4000);  // doubles to -32768
    write(kSpuMainVolR, 0x4000);
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE);
    spu_cd_audio_push(in, 2);
    const std::vector<int16_t> out = render(2);
    EXPECT_EQ(out[0], -999);    // 1000 * 0x7FFF >> 15 = 999
    EXPECT_EQ(out[1], 2000);
    EXPECT_EQ(out[2], -32766);  // 32767 * 0x7FFF >> 15 = 32766
    EXPECT_EQ(out[3], 32767);   // -32767 inverted
}

TEST_F(SpuMixer, CdRingDrainsEvenWhenUnheardAndCountsUnderflowOnlyAfterAPush)
{
    std::vector<int16_t> frames;
    for (int16_t k = 0; k < 10; ++k) {
        frames.push_back(int16_t(100 + k));
        frames.push_back(int16_t(-100 - k));
    }
    // CD audio enabled before anything was pushed: silence, no underflow.
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE);
    render(5);
    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_underflow_frames, 0u);

    // Disabled input: frames still leave the ring and are captured raw, but are not
    // heard, and an empty ring counts nothing.
    write(kSpuCdVolL, 0x7FFF);
    write(kSpuCdVolR, 0x7FFF);
    write(kSpuMainVolL, 0x3FFF);
    write(kSpuMainVolR, 0x3FFF);
    control(SPU_CTRL_ENABLE);
    spu_cd_audio_push(frames.data(), 10);
    const uint32_t pos = 5 * 2;  // capture offset after the first five frames
    std::vector<int16_t> out = render(12);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    for (uint32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(ram16(0x000 + pos + 2 * k), 100 + int(k));
        EXPECT_EQ(ram16(0x400 + pos + 2 * k), -100 - int(k));
    }
    EXPECT_EQ(ram16(0x000 + pos + 20), 0) << "an empty ring gives silence";
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_frame_count, 0u);
    EXPECT_EQ(info.cd_underflow_frames, 0u);

    // Enabled and empty after a push: every frame counts.
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE);
    render(7);
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_underflow_frames, 7u);

    spu_cd_audio_reset();
    render(7);
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_underflow_frames, 0u);
    EXPECT_EQ(info.cd_push_frames, 0u);
}

TEST_F(SpuMixer, CdRingKeepsTheNewestFramesAndCountsWhatItDrops)
{
    // Frame k carries k in both channels (mod 2^15) so the ring's order can be read.
    std::vector<int16_t> big(400000 * 2);
    for (size_t k = 0; k < 400000; ++k)
        big[2 * k] = big[2 * k + 1] = int16_t(k & 0x7FFF);
    spu_cd_audio_push(big.data(), 400000);
    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_frame_count, 352800u);
    EXPECT_EQ(info.cd_overflow_frames, 47200u);
    EXPECT_EQ(info.cd_push_frames, 352800u);

    control(SPU_CTRL_ENABLE);
    render(1);
    EXPECT_EQ(ram16(0x000), int16_t(47200 & 0x7FFF)) << "the oldest kept frame is number 47,200";

    // One frame is gone: a push of five more drops the four oldest.
    spu_cd_audio_push(big.data(), 5);
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_frame_count, 352800u);
    EXPECT_EQ(info.cd_overflow_frames, 47200u + 4);
    render(1);
    EXPECT_EQ(ram16(0x002), int16_t((47200 + 5) & 0x7FFF));

    // Ignored pushes.
    spu_cd_audio_push(nullptr, 10);
    spu_cd_audio_push(big.data(), 0);
    spu_cd_audio_push(big.data(), -3);
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_push_frames, 352805u);
}

TEST_F(SpuMixer, DisabledSpuOutputsSilenceAndMovesNothing)
{
    const int16_t in[6] = {500, 500, 600, 600, 700, 700};
    write(kSpuCdVolL, 0x7FFF);
    write(kSpuReverbBase, 0x2000);
    control(SPU_CTRL_CD_ENABLE | SPU_CTRL_REVERB_MASTER);  // bit 15 clear
    spu_cd_audio_push(in, 3);
    SpuGlobalState before, after;
    spu_get_global_state(&before);
    const std::vector<int16_t> out = render(100);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    spu_get_global_state(&after);
    EXPECT_EQ(after.capture_pos, before.capture_pos);
    EXPECT_EQ(after.rev_cur, before.rev_cur);
    EXPECT_EQ(after.noise_lfsr, before.noise_lfsr);
    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.cd_frame_count, 3u);
    EXPECT_EQ(info.render_frames, 100u);
    EXPECT_EQ(doubles().pcm_frames[0], 100u);
    EXPECT_EQ(doubles().pcm_frames[3], 0u) << "the voice mix tap is fed only while enabled";
}

// ---- Voices in the mix -----------------------------------------------------------------

TEST_F(SpuMixer, VoicesAreScaledByTheirVolumesAndSummedBeforeTheMainVolume)
{
    std::vector<int16_t> recon;
    const std::vector<uint8_t> stream = encode_stream(sox_tone(1, "0.05 sine 523 vol 0.95"), 20, 0, &recon);
    put_ram(0x1000, stream.data(), stream.size());
    VoiceSetup v1;
    v1.vol_l = 0x2000;  // 0x4000
    v1.vol_r = 0x7000;  // -8192
    VoiceSetup v3;
    v3.pitch = 0x0E00;
    v3.vol_l = 0x3FFF;
    v3.vol_r = 0x1000;
    setup_voice(1, v1);
    setup_voice(3, v3);
    write(kSpuMainVolL, 0x3000);
    write(kSpuMainVolR, 0x3FFF);
    control(SPU_CTRL_ENABLE);
    key_on((1u << 1) | (1u << 3));
    const int32_t frames = 500;
    const std::vector<int16_t> out = render(frames);
    int nonzero = 0;
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t o1 = ram16(0x800 + 2 * uint32_t(f));
        const int32_t o3 = ram16(0xC00 + 2 * uint32_t(f));
        const int32_t l = ((o1 * doubled(v1.vol_l)) >> 15) + ((o3 * doubled(v3.vol_l)) >> 15);
        const int32_t r = ((o1 * doubled(v1.vol_r)) >> 15) + ((o3 * doubled(v3.vol_r)) >> 15);
        ASSERT_EQ(out[2 * size_t(f)], output_of(l, 0x3000)) << "frame " << f;
        ASSERT_EQ(out[2 * size_t(f) + 1], output_of(r, 0x3FFF)) << "frame " << f;
        nonzero += o1 != 0 && o3 != 0;
    }
    EXPECT_GT(nonzero, 400) << "both voices must be sounding";

    // The voice mix tap saw the dry sums, saturated, for every frame of the call.
    ASSERT_EQ(doubles().tap3.size(), size_t(frames) * 2);
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t o1 = ram16(0x800 + 2 * uint32_t(f));
        const int32_t o3 = ram16(0xC00 + 2 * uint32_t(f));
        const int32_t dry = ((o1 * doubled(v1.vol_l)) >> 15) + ((o3 * doubled(v3.vol_l)) >> 15);
        ASSERT_EQ(doubles().tap3[2 * size_t(f)], std::clamp(dry, -32768, 32767)) << "frame " << f;
    }
}

TEST_F(SpuMixer, CaptureAreasHoldVoiceOutputsAndWrapEvery512Samples)
{
    put_ram(0x1000, silent_block(SPU_BLOCK_LOOP_START | SPU_BLOCK_END | SPU_BLOCK_REPEAT).data(), 16);
    // Voice 1 inactive: its capture area is written with zeros over old contents.
    std::memset(spu_get_ram() + 0x800, 0x7F, 0x400);
    control(SPU_CTRL_ENABLE);
    render(600);
    for (uint32_t a = 0x800; a < 0xC00; a += 2)
        ASSERT_EQ(ram16(a), 0) << "address 0x" << std::hex << a;
    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_EQ(g.capture_pos, (600u * 2) & 0x3FF);
}

// ---- Reverb ----------------------------------------------------------------------------

// A reverb whose only path is: input -> same-side reflection -> comb 1 -> (all-pass
// stages that pass straight through) -> output. Comb 1 reads its area `delay` units
// (8 bytes each) behind where the reflection writes; the work pointer moves 2 bytes per
// reverb step, so the echo comes 4 x delay reverb steps (8 x delay output frames) later.
constexpr uint32_t kWorkArea = 0x10000;
constexpr uint16_t kDelayUnits = 0x20;

void program_one_tap_reverb(uint16_t out_vol = 0x7FFF)
{
    spu_write(kSpuReverbBase, kWorkArea / 8);
    spu_write(kSpuRevReflVol, 0x7FFF);
    spu_write(kSpuRevWallVol, 0);
    spu_write(kSpuRevCombVol1, 0x7FFF);
    spu_write(kSpuRevInVolL, 0x7FFF);
    spu_write(kSpuRevInVolR, 0x7FFF);
    spu_write(kSpuRevOutVolL, out_vol);
    spu_write(kSpuRevOutVolR, out_vol);
    spu_write(kSpuRevSameReflL, 0x200);
    spu_write(kSpuRevSameReflR, 0x300);
    spu_write(kSpuRevCrossReflL, 0x400);
    spu_write(kSpuRevCrossReflR, 0x500);
    spu_write(kSpuRevSameSrcL, 0x800);
    spu_write(kSpuRevSameSrcR, 0x800);
    spu_write(kSpuRevCrossSrcL, 0x800);
    spu_write(kSpuRevCrossSrcR, 0x800);
    spu_write(kSpuRevComb1L, 0x200 - kDelayUnits);
    spu_write(kSpuRevComb1R, 0x300 - kDelayUnits);
    spu_write(kSpuRevApf1L, 0x600);
    spu_write(kSpuRevApf1R, 0x680);
    spu_write(kSpuRevApf2L, 0x700);
    spu_write(kSpuRevApf2R, 0x780);
    spu_write(kSpuCdVolL, 0x7FFF);
    spu_write(kSpuCdVolR, 0x7FFF);
    spu_write(kSpuMainVolL, 0x3FFF);
    spu_write(kSpuMainVolR, 0x3FFF);
}

// CD frames of silence with one impulse at frame 10 (an even frame: the reverb takes
// frames in pairs 10+11, stepping at frame 11, reverb step 5).
std::vector<int16_t> impulse(int32_t frames, int16_t height = 16384)
{
    std::vector<int16_t> cd(size_t(frames) * 2, 0);
    cd[20] = cd[21] = height;
    return cd;
}

TEST_F(SpuMixer, ImpulseThroughAOneTapReverbEchoesAtTheDelayTheAreasImply)
{
    program_one_tap_reverb();
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE | SPU_CTRL_CD_REVERB | SPU_CTRL_REVERB_MASTER);
    const int32_t frames = 400;
    const std::vector<int16_t> cd = impulse(frames);
    spu_cd_audio_push(cd.data(), frames);
    const std::vector<int16_t> out = render(frames);

    // Dry: 16384 x 0x7FFF >> 15 = 16383, through main volume 0x7FFE. Reverb input:
    // the pair average (16383 + 0) / 2 = 8191, input gain -> 8190, reflection gain ->
    // 8189 written. Read back by comb 1 -> 8188, output gain -> 8187; the frame of the
    // step hears half of it, the next the whole, the one after that half again (the
    // next step's reflection wrote 0).
    const int echo = 11 + 8 * kDelayUnits;
    for (int32_t f = 0; f < frames; ++f) {
        int16_t expected = 0;
        if (f == 10)
            expected = output_of(16383, 0x3FFF);
        else if (f == echo || f == echo + 2)
            expected = output_of(8187 / 2, 0x3FFF);
        else if (f == echo + 1)
            expected = output_of(8187, 0x3FFF);
        ASSERT_EQ(out[2 * size_t(f)], expected) << "left, frame " << f;
        ASSERT_EQ(out[2 * size_t(f) + 1], expected) << "right, frame " << f;
    }

    // The writes landed where the work pointer (5 steps x 2 bytes past the start) and
    // the area registers put them.
    const uint32_t at = kWorkArea + 5 * 2;
    EXPECT_EQ(ram16(at + 0x200 * 8), 8189);
    EXPECT_EQ(ram16(at + 0x300 * 8), 8189);
    EXPECT_EQ(ram16(at + 0x400 * 8), 8189);  // cross reflection takes the same input
    EXPECT_EQ(ram16(at + 0x500 * 8), 8189);
    EXPECT_EQ(ram16(at + 0x200 * 8 + 2), 0) << "the next step's reflection cancels";
    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_EQ(g.rev_cur, kWorkArea + uint32_t(frames / 2) * 2);
    EXPECT_EQ(g.reverb_base, kWorkArea);
}

TEST_F(SpuMixer, ReverbWithMasterEnableOffReadsButNeverWrites)
{
    program_one_tap_reverb();
    // Something already in the second all-pass area is still heard: with the all-pass
    // gains at 0 the output is what that area holds where the pointer reads.
    const uint32_t step3 = kWorkArea + 3 * 2 + 0x700 * 8;
    spu_get_ram()[step3] = uint8_t(12000 & 0xFF);
    spu_get_ram()[step3 + 1] = uint8_t(12000 >> 8);
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE | SPU_CTRL_CD_REVERB);
    const int32_t frames = 400;
    const std::vector<int16_t> cd = impulse(frames);
    spu_cd_audio_push(cd.data(), frames);
    const std::vector<uint8_t> before = ram_copy();
    const std::vector<int16_t> out = render(frames);
    const std::vector<uint8_t> after = ram_copy();

    EXPECT_TRUE(std::equal(before.begin() + 0x1000, before.end(), after.begin() + 0x1000))
        << "the work area changed with the master enable off";
    // Step 3 (frame 7): 12000 x 0x7FFF >> 15 = 11999, half at the step frame.
    EXPECT_EQ(out[2 * 7], output_of(11999 / 2, 0x3FFF));
    EXPECT_EQ(out[2 * 8], output_of(11999, 0x3FFF));
    EXPECT_EQ(out[2 * (11 + 8 * kDelayUnits)], 0) << "no echo: nothing was written";
}

TEST_F(SpuMixer, ReverbOutputVolumeZeroSilencesItButTheBufferIsStillWritten)
{
    program_one_tap_reverb(0);
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE | SPU_CTRL_CD_REVERB | SPU_CTRL_REVERB_MASTER);
    const int32_t frames = 400;
    const std::vector<int16_t> cd = impulse(frames);
    spu_cd_audio_push(cd.data(), frames);
    const std::vector<int16_t> out = render(frames);
    for (int32_t f = 0; f < frames; ++f)
        ASSERT_EQ(out[2 * size_t(f)], f == 10 ? output_of(16383, 0x3FFF) : 0) << "frame " << f;
    EXPECT_EQ(ram16(kWorkArea + 5 * 2 + 0x200 * 8), 8189);
}

TEST_F(SpuMixer, ReverbInputTakesOnlyVoicesWithTheirReverbBitSet)
{
    const std::vector<uint8_t> stream = encode_stream(sox_tone(1, "0.05 sine 700 vol 0.9"), 12, 0, nullptr);
    for (bool routed : {false, true}) {
        spu_init();
        put_ram(0x1000, stream.data(), stream.size());
        program_one_tap_reverb();
        setup_voice(6, {});
        if (routed)
            write(kSpuReverbOnLo, 1u << 6);
        control(SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER);
        key_on(1u << 6);
        render(300);
        int written = 0;
        for (uint32_t k = 0; k < 150; ++k)
            written += ram16(kWorkArea + 0x200 * 8 + 2 * k) != 0;
        if (routed)
            EXPECT_GT(written, 100);
        else
            EXPECT_EQ(written, 0);
    }
}

TEST_F(SpuMixer, SmallestWorkAreaWrapsWithinItsEightBytes)
{
    program_one_tap_reverb();
    write(kSpuReverbBase, 0xFFFF);  // 0x7FFF8..0x7FFFF
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE | SPU_CTRL_CD_REVERB | SPU_CTRL_REVERB_MASTER);
    std::vector<int16_t> cd(2000, 9000);
    spu_cd_audio_push(cd.data(), 1000);
    for (int k = 0; k < 20; ++k) {
        render(50);
        SpuGlobalState g;
        spu_get_global_state(&g);
        ASSERT_GE(g.rev_cur, 0x7FFF8u);
        ASSERT_LE(g.rev_cur, 0x7FFFEu);
    }
    const std::vector<uint8_t> ram = ram_copy();
    EXPECT_TRUE(std::all_of(ram.begin() + 0x1000, ram.begin() + 0x7FFF8, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::any_of(ram.begin() + 0x7FFF8, ram.end(), [](uint8_t b) { return b != 0; }));
}

TEST_F(SpuMixer, ReverbAccessOverTheInterruptAddressRaisesTheInterrupt)
{
    program_one_tap_reverb();
    // Unit 0x2201 (bytes 0x11008-0x1100F) is first touched by the same-side reflection
    // write of reverb step 4, at frame 9.
    write(kSpuIrqAddr, (kWorkArea + 0x1008) / 8);
    control(SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_IRQ_ENABLE);
    render(9);
    EXPECT_TRUE(doubles().irqs.empty());
    render(1);
    ASSERT_EQ(doubles().irqs.size(), 1u);
    EXPECT_EQ(doubles().irqs[0].detail, int32_t(kWorkArea + 0x1008));

    // Capture writes are checked too: the CD-left area at offset 0x20 (frame 16).
    spu_init();
    write(kSpuIrqAddr, 0x020 / 8);
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    reset_doubles();
    render(16);
    EXPECT_TRUE(doubles().irqs.empty());
    render(1);
    ASSERT_EQ(doubles().irqs.size(), 1u);
    EXPECT_EQ(doubles().irqs[0].detail, 0x20);
}

// ---- Statistics, taps, shadow tap ------------------------------------------------------

TEST_F(SpuMixer, StatisticsAndTapsFollowEachCall)
{
    const int16_t in[6] = {0, 0, 20000, -30000, 100, 0};
    write(kSpuCdVolL, 0x7FFF);
    write(kSpuCdVolR, 0x7FFF);
    write(kSpuMainVolL, 0x3FFF);
    write(kSpuMainVolR, 0x3FFF);
    control(SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE);
    spu_cd_audio_push(in, 3);
    render(3000);
    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.render_frames, 3000u);
    EXPECT_EQ(info.nonzero_frames, 2u);
    const uint32_t loudest = uint32_t(-output_of((-30000 * 0x7FFF) >> 15, 0x3FFF));
    EXPECT_EQ(info.last_peak, loudest);
    EXPECT_EQ(info.peak, loudest);
    EXPECT_EQ(info.main_vol_l, 0x3FFF);
    EXPECT_EQ(doubles().pcm_frames[0], 3000u);
    EXPECT_EQ(doubles().pcm_frames[3], 3000u) << "2,048 voice sums, then zeros for the rest";

    render(10);
    spu_debug_info(&info);
    EXPECT_EQ(info.last_peak, 0u);
    EXPECT_EQ(info.peak, loudest);

    // Null buffers and empty counts do nothing at all.
    spu_render(nullptr, 10);
    int16_t frame[2];
    spu_render(frame, 0);
    spu_render(frame, -5);
    spu_debug_info(&info);
    EXPECT_EQ(info.render_frames, 3010u);
}

TEST_F(SpuMixer, ShadowTapRecordsEachVoiceWhileTheShadowMixerRuns)
{
    std::vector<int16_t> recon;
    const std::vector<uint8_t> stream = encode_stream(sox_tone(1, "0.02 sine 440"), 4, 0, &recon);
    put_ram(0x1000, stream.data(), stream.size());
    setup_voice(0, {});
    write(spu_voice_reg(5, kSpuVoiceVolL), 0x1000);
    write(spu_voice_reg(5, kSpuVoiceVolR), 0x0800);
    write(kSpuMainVolL, 0x2000);
    write(kSpuMainVolR, 0x1000);
    control(SPU_CTRL_ENABLE);
    key_on(1);

    render(3);
    EXPECT_EQ(spu_shadow_tap_count(), 0) << "off: the tap holds nothing";

    spu_shadow_set_enabled(1);
    render(5);
    spu_shadow_set_enabled(0);
    ASSERT_EQ(spu_shadow_tap_count(), 5);
    const SpuShadowTapFrame* tap = spu_shadow_tap_buffer();
    const int16_t env_before[5] = {32767, 16383, 30719, 32767, 32767};  // frames 4-8
    for (int f = 0; f < 5; ++f) {
        const SpuShadowVoiceTap& v = tap[f].voices[0];
        const int p = 3 + f;  // position at frame 4 + f
        EXPECT_EQ(v.valid, 1);
        EXPECT_EQ(v.env_level, env_before[f]) << "frame " << f;
        EXPECT_EQ(v.fraction, 0.0f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(v.samples[k], recon[size_t(p - 1 + k)]) << "frame " << f << " tap " << k;
        EXPECT_EQ(v.vol_l_half, 0x3FFF);
        EXPECT_EQ(tap[f].voices[5].valid, 0);
        EXPECT_EQ(tap[f].voices[5].vol_l_half, 0x1000);
        EXPECT_EQ(tap[f].voices[5].vol_r_half, 0x0800);
        EXPECT_EQ(tap[f].main_l_half, 0x2000);
        EXPECT_EQ(tap[f].main_r_half, 0x1000);
        EXPECT_EQ(tap[f].spu_enabled, 1);
    }
    render(1);
    EXPECT_EQ(spu_shadow_tap_count(), 0);
}

} // namespace

// ---- Rendering in runs -----------------------------------------------------------------

namespace {

using namespace spu_test;

class SpuRuns : public SpuTest {};

// Voices render a run of frames one after another; events and the interrupt must still
// come out in sample order: frame first, then voice number.
TEST_F(SpuRuns, EventsAndTheInterruptKeepSampleOrderAcrossVoices)
{
    put_ram(0x1000, silent_block(SPU_BLOCK_LOOP_START | SPU_BLOCK_END | SPU_BLOCK_REPEAT).data(), 16);
    for (uint32_t a = 0x2000; a < 0x2100; a += 16)
        put_ram(a, silent_block(0).data(), 16);
    setup_voice(0, {});  // loops its block: a loop event every 28 frames from frame 28
    VoiceSetup fast;
    fast.start = 0x2000;
    fast.pitch = 0x2000;  // its second block is fetched at frame 14
    setup_voice(5, fast);
    write(kSpuIrqAddr, 0x2010 / 8);
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    key_on((1u << 0) | (1u << 5));
    const uint64_t before = spu_event_total();
    render(100);

    std::vector<SpuEvent> events(8);
    const uint32_t got = spu_event_get(events.data(), 8);
    ASSERT_EQ(spu_event_total() - before, 4u);
    std::vector<int> kinds, voices;
    for (uint32_t k = got - 4; k < got; ++k) {
        kinds.push_back(events[k].kind);
        voices.push_back(events[k].voice);
    }
    EXPECT_EQ(kinds, (std::vector<int>{SPU_EVENT_IRQ, SPU_EVENT_LOOP, SPU_EVENT_LOOP, SPU_EVENT_LOOP}));
    EXPECT_EQ(voices, (std::vector<int>{255, 0, 0, 0}));
    ASSERT_EQ(doubles().irqs.size(), 1u);
    EXPECT_EQ(doubles().irqs[0].detail, 0x2010);
}

// Everything at once: 24 voices with assorted envelopes, pitches up to 4x, sweeping
// volumes, two noise voices, some voices ending on a block end without repeat, reverb,
// CD audio and an interrupt address met in the middle of the render.
void set_up_everything()
{
    std::vector<int16_t> recon;
    const std::vector<uint8_t> stream = encode_stream(sox_tone(1, "0.1 sine 330 sine 880"), 40,
                                                      SPU_BLOCK_END | SPU_BLOCK_REPEAT, &recon);
    // The last block of the second copy ends without repeat: those voices stop.
    std::vector<uint8_t> ending = stream;
    ending[ending.size() - 16 + 1] = SPU_BLOCK_END;
    spu_init();
    put_ram(0x1000, stream.data(), stream.size());
    put_ram(0x4000, ending.data(), ending.size());
    for (uint32_t n = 0; n < 24; ++n) {
        VoiceSetup v;
        v.start = n % 4 == 3 ? 0x4000 : 0x1000;
        v.pitch = uint16_t(0x0300 + 0x2B1 * n);
        v.adsr1 = uint16_t(((n * 7) % 0x80) << 8 | (n % 16) << 4 | (n % 16));
        v.adsr2 = uint16_t(((n * 13) % 0x80) << 6 | (n & 1 ? 0x4000 : 0) | (n & 4 ? 0x8000 : 0) | (n % 0x20));
        v.vol_l = uint16_t(n & 1 ? 0x8000 | (n * 5 % 0x80) : 0x2000);
        v.vol_r = uint16_t(n & 2 ? 0xD000 | (n * 3 % 0x80) : 0x1800);
        setup_voice(n, v);
        spu_write(spu_voice_reg(n, kSpuVoiceRepeat), uint16_t((n % 4 == 3 ? 0x4000 : 0x1000) / 8));
    }
    spu_write(kSpuNoiseOnLo, (1u << 4) | (1u << 9));
    spu_write(kSpuReverbOnLo, 0xA5A5);
    spu_write(kSpuReverbOnHi, 0x005A);
    spu_write(kSpuReverbBase, 0xC000);
    for (uint32_t k = 0; k < 32; ++k)
        spu_write(kSpuRevApfOffset1 + 2 * k, uint16_t(k < 2 ? 0x40 + k : (k < 10 ? 0x3000 + 0x400 * k : 0x100 + 0x40 * k)));
    spu_write(kSpuRevOutVolL, 0x3000);
    spu_write(kSpuRevOutVolR, 0x2800);
    spu_write(kSpuMainVolL, 0x8000 | 30);
    spu_write(kSpuMainVolR, 0x3FFF);
    spu_write(kSpuCdVolL, 0x4000);
    spu_write(kSpuCdVolR, 0x3000);
    spu_write(kSpuIrqAddr, 0x1200 / 8);  // block 32 of the sample: hit in the middle of a call
    spu_write(kSpuControl, SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_CD_ENABLE | SPU_CTRL_CD_REVERB |
                               SPU_CTRL_IRQ_ENABLE | 0x3500);
    std::vector<int16_t> cd(2 * 3000);
    for (size_t k = 0; k < cd.size(); ++k)
        cd[k] = int16_t((k * 2654435761u) >> 18);
    spu_cd_audio_push(cd.data(), 3000);
    key_on(0xFFFFFF);
}

struct RenderResult {
    std::vector<int16_t> frames;
    std::vector<uint8_t> state;
    std::vector<uint8_t> ram;
    std::vector<SpuEvent> events;
    size_t irqs = 0;
};

// What a render left behind besides its frames: the state section, sound RAM, the events
// and the interrupts.
void capture_state(RenderResult& r)
{
    r.state = snapshot();
    r.ram.assign(spu_get_ram(), spu_get_ram() + 0x80000);
    r.events.resize(4096);
    r.events.resize(spu_event_get(r.events.data(), uint32_t(r.events.size())));
    r.irqs = doubles().irqs.size();
}

// Renders `total` frames of the set-up above, in one call or in calls of assorted sizes.
RenderResult render_everything(int32_t total, bool in_pieces)
{
    reset_doubles();
    set_up_everything();
    RenderResult r;
    r.frames.resize(size_t(total) * 2);
    uint32_t x = 12345;
    for (int32_t done = 0; done < total;) {
        x = x * 1103515245u + 12345u;
        const int32_t n =
            in_pieces ? std::min<int32_t>(total - done, 1 + int32_t((x >> 16) % (x & 0x100 ? 7 : 300))) : total;
        spu_render(r.frames.data() + 2 * size_t(done), n);
        done += n;
    }
    capture_state(r);
    return r;
}

void expect_same(const RenderResult& a, const RenderResult& b)
{
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.ram, b.ram);
    EXPECT_EQ(a.irqs, b.irqs);
    ASSERT_EQ(a.events.size(), b.events.size());
    for (size_t k = 0; k < a.events.size(); ++k) {
        ASSERT_EQ(a.events[k].kind, b.events[k].kind) << "event " << k;
        ASSERT_EQ(a.events[k].voice, b.events[k].voice) << "event " << k;
        ASSERT_EQ(a.events[k].address, b.events[k].address) << "event " << k;
    }
}

// However the frames are cut into calls, the output, the state and the events are the
// same: the work of a call is an implementation matter.
TEST_F(SpuRuns, OneLongCallEqualsManyShortOnes)
{
    const RenderResult whole = render_everything(2600, false);
    EXPECT_EQ(whole.irqs, 1u) << "the fixture must hit the interrupt address";
    EXPECT_GT(whole.events.size(), 100u);
    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_NE(g.active_mask, 0xFFFFFFu) << "some voices must have ended";
    EXPECT_NE(g.active_mask, 0u);
    expect_same(render_everything(2600, true), whole);
}

// Voices that play what the capture buffers and the reverb write in the same call: a block
// fetched at frame i holds what frames before i wrote, however the frames are batched.
void set_up_voices_on_written_ram()
{
    spu_init();
    std::vector<int16_t> cd(2 * 4000);
    uint32_t x = 777;
    for (int16_t& v : cd) {
        x = x * 1103515245u + 12345u;
        v = int16_t(x >> 16);
    }
    spu_cd_audio_push(cd.data(), 4000);
    // Looping blocks in the capture areas and the reverb work area, so the voices keep going
    // whatever the writes put there later.
    const uint32_t starts[] = {0x000, 0x400, 0x800, 0xC00, 0x70000, 0x7F000};
    for (uint32_t k = 0; k < 6; ++k) {
        VoiceSetup v;
        v.start = starts[k];
        v.pitch = uint16_t(0x1000 + 0x0C00 * k);
        setup_voice(k, v);
        spu_write(spu_voice_reg(k, kSpuVoiceRepeat), uint16_t(starts[k] / 8));
    }
    spu_write(kSpuReverbOnLo, 0x3F);
    spu_write(kSpuReverbBase, 0x70000 / 8);
    for (uint32_t k = 0; k < 32; ++k)
        spu_write(kSpuRevApfOffset1 + 2 * k, uint16_t(k < 2 ? 0x20 + k : 0x200 + 0x77 * k));
    spu_write(kSpuRevOutVolL, 0x3000);
    spu_write(kSpuRevOutVolR, 0x3000);
    spu_write(kSpuMainVolL, 0x3FFF);
    spu_write(kSpuMainVolR, 0x3FFF);
    spu_write(kSpuCdVolL, 0x7FFF);
    spu_write(kSpuCdVolR, 0x7FFF);
    spu_write(kSpuIrqAddr, 0x70400 / 8);
    spu_write(kSpuControl, SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_CD_ENABLE | SPU_CTRL_CD_REVERB |
                               SPU_CTRL_IRQ_ENABLE);
    key_on(0x3F);
}

RenderResult render_batched(void (*set_up)(), int32_t total, int32_t piece)
{
    reset_doubles();
    set_up();
    RenderResult r;
    r.frames.resize(size_t(total) * 2);
    for (int32_t done = 0; done < total; done += piece)
        spu_render(r.frames.data() + 2 * size_t(done), std::min(piece, total - done));
    capture_state(r);
    return r;
}

TEST_F(SpuRuns, VoicesPlayingWhatCaptureAndReverbWriteSeeEveryEarlierFrame)
{
    const RenderResult one_by_one = render_batched(set_up_voices_on_written_ram, 3000, 1);
    EXPECT_TRUE(std::any_of(one_by_one.frames.begin(), one_by_one.frames.end(), [](int16_t v) { return v != 0; }));
    for (int32_t piece : {735, 3000}) {
        SCOPED_TRACE(piece);
        expect_same(render_batched(set_up_voices_on_written_ram, 3000, piece), one_by_one);
    }
}

// The voices eight at a time and the portable voice-by-voice passes agree on every
// frame, every field of the state and every event.
TEST_F(SpuRuns, VectorVoicesEqualThePortablePasses)
{
    if (!spu_vector_voices_available())
        GTEST_SKIP() << "this processor has no AVX2";
    ASSERT_FALSE(spu_use_vector_voices(false));
    const RenderResult portable_whole = render_everything(2600, false);
    const RenderResult portable_pieces = render_everything(2600, true);
    ASSERT_TRUE(spu_use_vector_voices(true));
    expect_same(render_everything(2600, false), portable_whole);
    expect_same(render_everything(2600, true), portable_pieces);
}

// Renders the set-up above mostly a frame or a few per call, as the core's pump does, and
// changes something between calls now and then: registers that the voice stage reads,
// key on and off (once of a whole group of eight voices), a restore of an earlier
// snapshot. With `shadow` the shadow mixer is on and the tap of every call is kept too.
struct ChangingRender {
    RenderResult result;
    std::vector<uint8_t> taps;
    std::vector<uint32_t> reads;  // after some calls: voices' envelope registers and positions
};

ChangingRender render_with_changes(bool shadow)
{
    reset_doubles();
    spu_shadow_set_enabled(shadow ? 1 : 0);
    set_up_everything();
    ChangingRender r;
    constexpr int32_t kTotal = 2600;
    r.result.frames.resize(size_t(kTotal) * 2);
    std::vector<uint8_t> saved;
    uint32_t x = 99;
    for (int32_t done = 0, call = 0; done < kTotal; ++call) {
        x = x * 1103515245u + 12345u;
        const int32_t n = std::min<int32_t>(kTotal - done, call % 40 == 39 ? 200 : 1 + int32_t((x >> 16) % 4));
        spu_render(r.result.frames.data() + 2 * size_t(done), n);
        done += n;
        // What the guest and the diagnostics read between calls sees every sample so far
        // (now and then: most changes follow calls with no read in between).
        for (uint32_t n : {0u, 5u, 17u}) {
            if (call % 7 != 3)
                break;
            r.reads.push_back(spu_read(spu_voice_reg(n, kSpuVoiceEnvx)));
            SpuVoiceState v;
            spu_get_voice_state(n, &v);
            r.reads.push_back(uint32_t(v.position) << 16 | v.pitch_counter);
        }
        if (shadow) {
            const auto* tap = reinterpret_cast<const uint8_t*>(spu_shadow_tap_buffer());
            r.taps.insert(r.taps.end(), tap, tap + size_t(spu_shadow_tap_count()) * sizeof(SpuShadowTapFrame));
        }
        switch (call % 97) {
        case 10: spu_write(spu_voice_reg(3, kSpuVoicePitch), uint16_t(0x0400 + call)); break;
        case 20: spu_write(spu_voice_reg(6, kSpuVoiceVolL), 0x8000 | 0x25); break;
        case 30: spu_write(spu_voice_reg(6, kSpuVoiceVolR), 0x2222); break;
        case 40: spu_write(kSpuKeyOffLo, 1u << 10); break;
        case 45:
            // Voices 16-23 released at the fastest rate: a whole group of lanes falls
            // silent until case 92 keys it on again.
            for (uint32_t n = 16; n < 24; ++n)
                spu_write(spu_voice_reg(n, kSpuVoiceAdsr2), 0x1FC0);
            spu_write(kSpuKeyOffHi, 0x00FF);
            break;
        case 92: spu_write(kSpuKeyOnHi, 0x00FF); break;
        case 50: spu_write(kSpuNoiseOnHi, 1u << 3); break;
        case 60: spu_write(kSpuReverbOnLo, uint16_t(0x0F0F ^ call)); break;
        case 70: spu_write(spu_voice_reg(12, kSpuVoiceAdsr2), 0x4000 | 0x0D00 | 0x0C); break;
        case 80: saved = snapshot(); break;
        case 90: spu_write(kSpuKeyOnLo, (1u << 10) | (1u << 2)); break;
        case 95:
            if (!saved.empty()) {
                EXPECT_EQ(spu_snapshot_read(saved.data(), int32_t(saved.size())), 1);
            }
            break;
        default: break;
        }
    }
    capture_state(r.result);
    spu_shadow_set_enabled(0);
    return r;
}

// The vector path keeps its lanes from one call to the next; whatever changes the voices
// in between must reach them, and with the shadow mixer on the vector path fills the same
// tap as the portable passes.
TEST_F(SpuRuns, VectorVoicesEqualThePortablePassesAcrossChangesBetweenCalls)
{
    if (!spu_vector_voices_available())
        GTEST_SKIP() << "this processor has no AVX2";
    for (bool shadow : {false, true}) {
        SCOPED_TRACE(shadow ? "shadow mixer on" : "shadow mixer off");
        ASSERT_FALSE(spu_use_vector_voices(false));
        const ChangingRender portable = render_with_changes(shadow);
        ASSERT_TRUE(spu_use_vector_voices(true));
        const ChangingRender vector = render_with_changes(shadow);
        expect_same(vector.result, portable.result);
        EXPECT_EQ(vector.taps.size(), portable.taps.size());
        EXPECT_TRUE(vector.taps == portable.taps) << "the shadow taps differ";
        EXPECT_TRUE(vector.reads == portable.reads) << "reads between calls differ";
        if (shadow) {
            EXPECT_GT(portable.taps.size(), 0u);
        }
    }
}

// The lanes hand a run in which few voices play to the voice-by-voice passes, and take the
// next one back when more play: set up as everything above, but keyed on a few voices at a
// time (four in a group of eight till the first of them ends, then voices of every group),
// keyed off and ended, with sweeps, noise and reverb, mostly a frame per call (which stays
// in the lanes) and now and then 300. Both ways give the same frames, state, events and
// reads between calls.
ChangingRender render_few_voices()
{
    reset_doubles();
    set_up_everything();
    spu_write(kSpuKeyOffLo, 0xFFFF);
    spu_write(kSpuKeyOffHi, 0x00FF);
    ChangingRender r;
    constexpr int32_t kTotal = 6000;
    r.result.frames.resize(size_t(kTotal) * 2);
    uint32_t x = 5;
    for (int32_t done = 0, call = 0; done < kTotal; ++call) {
        x = x * 1103515245u + 12345u;
        const int32_t n = std::min<int32_t>(kTotal - done, call % 30 == 29 ? 300 : 1 + int32_t((x >> 16) % 4) / 3);
        spu_render(r.result.frames.data() + 2 * size_t(done), n);
        done += n;
        if (call % 5 == 2) {
            for (uint32_t v : {1u, 4u, 9u}) {
                r.reads.push_back(spu_read(spu_voice_reg(v, kSpuVoiceEnvx)));
                SpuVoiceState state;
                spu_get_voice_state(v, &state);
                r.reads.push_back(uint32_t(state.position) << 16 | state.pitch_counter);
            }
        }
        switch (call % 150) {
        // Four voices of one group through the lanes, till the first of them ends.
        case 0: spu_write(kSpuKeyOnLo, (1u << 1) | (1u << 3) | (1u << 4) | (1u << 7)); break;
        case 20: spu_write(kSpuKeyOffLo, (1u << 1) | (1u << 3) | (1u << 4) | (1u << 7)); break;
        case 40: spu_write(kSpuKeyOnLo, 1u << 6); break;                // three: noise, a sweep
        case 60: spu_write(kSpuKeyOnLo, 1u << 9); break;                // four in two groups
        case 80: spu_write(kSpuKeyOnHi, 1u << 2); break;                // and in the third
        case 90: spu_write(kSpuKeyOffLo, (1u << 1) | (1u << 6) | (1u << 9)); break;
        case 110: spu_write(kSpuKeyOnLo, 0x0F00); break;                // a group of its own
        case 130: spu_write(kSpuKeyOffLo, 0xFFFF); spu_write(kSpuKeyOffHi, 0x00FF); break;
        default: break;
        }
    }
    capture_state(r.result);
    return r;
}

TEST_F(SpuRuns, FewVoicesThroughThePassesEqualTheLanes)
{
    if (!spu_vector_voices_available())
        GTEST_SKIP() << "this processor has no AVX2";
    ASSERT_TRUE(spu_use_vector_voices(true));
    g_spu_few_voices_apart_enabled = 0;
    const ChangingRender lanes = render_few_voices();
    g_spu_few_voices_apart_enabled = 1;
    const uint64_t apart_before = g_spu_few_voices_apart_frames;
    const ChangingRender apart = render_few_voices();
    EXPECT_GT(g_spu_few_voices_apart_frames - apart_before, 2000u) << "runs of few voices went apart";
    EXPECT_LT(g_spu_few_voices_apart_frames - apart_before, 5900u) << "and the others through the lanes";
    expect_same(apart.result, lanes.result);
    EXPECT_TRUE(apart.reads == lanes.reads) << "reads between calls differ";
    EXPECT_TRUE(std::any_of(lanes.result.frames.begin(), lanes.result.frames.end(), [](int16_t v) { return v != 0; }));
}

} // namespace
