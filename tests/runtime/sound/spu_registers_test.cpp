// Register side of the SPU: what stores do at once, what loads return, key on/off,
// the envelope step rule (attack, decay, sustain, release and the volume sweeps), the
// interrupt address check and the event ring.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/sound/spu_diag_services.h"
#include "tests/runtime/sound/spu_test_support.h"

namespace {

using namespace spu_test;

class SpuRegisters : public SpuTest {};

// A looping silent block at 0x1000: the voice plays forever and only its envelope moves.
void put_looping_silence(uint32_t address = 0x1000)
{
    auto block = silent_block(SPU_BLOCK_LOOP_START | SPU_BLOCK_END | SPU_BLOCK_REPEAT);
    put_ram(address, block.data(), block.size());
}

TEST_F(SpuRegisters, VolumeRegistersReadRawOrSweepLevelAndMirrorsReadEffectiveVolume)
{
    struct Case {
        uint32_t address;   // register written
        uint16_t value;
        uint32_t read_at;   // where it is read back
        uint16_t expected;
    };
    const Case cases[] = {
        {spu_voice_reg(0, kSpuVoiceVolL), 0x3FFF, spu_voice_reg(0, kSpuVoiceVolL), 0x3FFF},
        {spu_voice_reg(0, kSpuVoiceVolL), 0x3FFF, kSpuVoiceVolBase + 0, 0x7FFE},
        {spu_voice_reg(5, kSpuVoiceVolR), 0x1234, kSpuVoiceVolBase + 4 * 5 + 2, 0x2468},
        {spu_voice_reg(23, kSpuVoiceVolL), 0x4000, kSpuVoiceVolBase + 4 * 23, 0x8000},
        {kSpuMainVolL, 0x2000, kSpuMainVolL, 0x2000},
        {kSpuMainVolL, 0x2000, kSpuCurMainVolL, 0x4000},
        {kSpuMainVolR, 0x3FFF, kSpuCurMainVolR, 0x7FFE},
    };
    for (const Case& c : cases) {
        spu_init();
        write(c.address, c.value);
        EXPECT_EQ(read(c.read_at), c.expected)
            << std::hex << "write 0x" << c.value << " to 0x" << c.address << ", read 0x" << c.read_at;
    }

    // Switching to sweep mode keeps the level the fixed volume left behind; the
    // register then reads that level, not its raw value.
    spu_init();
    write(spu_voice_reg(2, kSpuVoiceVolL), 0x1000);
    write(spu_voice_reg(2, kSpuVoiceVolL), 0x807F);  // sweep, rate 127: never moves
    EXPECT_EQ(read(spu_voice_reg(2, kSpuVoiceVolL)), 0x2000);
    EXPECT_EQ(read(kSpuVoiceVolBase + 8), 0x2000);
    write(kSpuMainVolR, 0x0800);
    write(kSpuMainVolR, 0xC07F);
    EXPECT_EQ(read(kSpuMainVolR), 0x1000);
    EXPECT_EQ(read(kSpuCurMainVolR), 0x1000);
}

TEST_F(SpuRegisters, OtherRegistersReadBackRawAndOutsideAddressesReadZero)
{
    write(spu_voice_reg(7, kSpuVoicePitch), 0xBEEF);
    write(kSpuRevApfOffset1, 0x1234);
    write(kSpuTransferCtrl, 0x0004);
    write(0x1F801DBC, 0x4321);  // unassigned, still stored
    EXPECT_EQ(read(spu_voice_reg(7, kSpuVoicePitch)), 0xBEEF);
    EXPECT_EQ(read(kSpuRevApfOffset1), 0x1234);
    EXPECT_EQ(read(kSpuTransferCtrl), 0x0004);
    EXPECT_EQ(read(0x1F801DBC), 0x4321);

    // Stores outside the register file change nothing and are not traced.
    write(0x1F801E00, 0x7777);
    write(0x1F801BFE, 0x7777);
    EXPECT_EQ(read(0x1F801E00), 0);
    EXPECT_EQ(read(0x1F801BFE), 0);
    EXPECT_EQ(read(0x1F801E60), 0);
    EXPECT_EQ(read(0x1F801FFE), 0);
    EXPECT_EQ(doubles().events.size(), 4u);
    for (const TraceEvent& e : doubles().events)
        EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(uint32_t(doubles().events[0].a), spu_voice_reg(7, kSpuVoicePitch));
    EXPECT_EQ(doubles().events[0].b, 0xBEEFu);
}

TEST_F(SpuRegisters, KeyOnAlignsAddressesAndRecordsTheVoicesRegisters)
{
    write(spu_voice_reg(4, kSpuVoiceStart), 0x0201);   // 0x1008, aligned down to 0x1000
    write(spu_voice_reg(4, kSpuVoiceRepeat), 0x0403);  // 0x2018 -> 0x2010
    write(spu_voice_reg(4, kSpuVoicePitch), 0x0800);
    write(spu_voice_reg(4, kSpuVoiceAdsr1), 0x1234);
    write(spu_voice_reg(4, kSpuVoiceAdsr2), 0x5678);
    write(spu_voice_reg(4, kSpuVoiceVolL), 0x0111);
    write(spu_voice_reg(4, kSpuVoiceVolR), 0x0222);
    s_frame_count = 0x100000007ull;
    key_on(1u << 4);

    SpuVoiceState v = voice_state(4);
    EXPECT_EQ(v.active, 1u);
    EXPECT_EQ(v.cur_addr, 0x1000u);
    EXPECT_EQ(v.repeat_addr, 0x2010u);
    EXPECT_EQ(v.env_phase, SPU_ENV_ATTACK);
    EXPECT_EQ(v.env_level, 0);
    EXPECT_EQ(v.position, 28);

    SpuEvent e[2];
    ASSERT_EQ(spu_event_get(e, 2), 1u);
    EXPECT_EQ(e[0].seq, 0u);
    EXPECT_EQ(e[0].frame, 7u);
    EXPECT_EQ(e[0].kind, SPU_EVENT_KEY_ON);
    EXPECT_EQ(e[0].voice, 4);
    EXPECT_EQ(e[0].pitch, 0x0800);
    EXPECT_EQ(e[0].address, 0x1000u);
    EXPECT_EQ(e[0].adsr1, 0x1234);
    EXPECT_EQ(e[0].adsr2, 0x5678);
    EXPECT_EQ(e[0].vol_l, 0x0111);
    EXPECT_EQ(e[0].vol_r, 0x0222);
    s_frame_count = 0;

    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.key_on_count, 1u);
    EXPECT_EQ(info.active_mask, 1u << 4);
}

TEST_F(SpuRegisters, KeyRegistersSelectVoicesZeroTo23Only)
{
    put_looping_silence();
    for (uint32_t n = 0; n < 24; ++n)
        setup_voice(n, {});
    write(kSpuKeyOnHi, 0xFF80);  // voices 23 and the nonexistent 24-31
    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_EQ(g.active_mask, 1u << 23);
    EXPECT_EQ(g.kon, 0xFF800000u & 0xFFFFFF);
    EXPECT_EQ(read(kSpuKeyOnHi), 0xFF80);
    EXPECT_EQ(spu_event_total(), 1u);

    // Key off of a voice that is not playing records nothing and changes nothing.
    write(kSpuKeyOffLo, 0x0001);
    EXPECT_EQ(spu_event_total(), 1u);
    EXPECT_EQ(voice_state(0).active, 0u);
    EXPECT_EQ(voice_state(0).env_phase, SPU_ENV_ATTACK);

    write(kSpuKeyOffHi, 0x0080);
    SpuVoiceState v = voice_state(23);
    EXPECT_EQ(v.env_phase, SPU_ENV_RELEASE);
    SpuEvent e[4];
    ASSERT_EQ(spu_event_get(e, 4), 2u);
    EXPECT_EQ(e[1].kind, SPU_EVENT_KEY_OFF);
    EXPECT_EQ(e[1].voice, 23);
    EXPECT_EQ(e[1].address, 0x1000u);
}

TEST_F(SpuRegisters, StatusMirrorsControlIrqFlagAndCaptureHalf)
{
    control(SPU_CTRL_ENABLE | 0x002D);  // bits 0, 2, 3, 5
    EXPECT_EQ(read(kSpuStatus), 0x002D | SPU_STAT_BIT7);

    // Status bit 11 is bit 9 of the capture offset: it flips every 256 samples.
    std::vector<uint16_t> bit11;
    for (int i = 0; i < 4; ++i) {
        bit11.push_back(read(kSpuStatus) & SPU_STAT_CAPTURE_HALF);
        render(256);
    }
    EXPECT_EQ(bit11, (std::vector<uint16_t>{0, SPU_STAT_CAPTURE_HALF, 0, SPU_STAT_CAPTURE_HALF}));
    render(255);
    EXPECT_EQ(read(kSpuStatus) & SPU_STAT_CAPTURE_HALF, 0);
    render(1);
    EXPECT_EQ(read(kSpuStatus) & SPU_STAT_CAPTURE_HALF, SPU_STAT_CAPTURE_HALF);
}

// ---- Envelope --------------------------------------------------------------------------

// Plays voice 0 with the given ADSR registers one frame at a time and notes the frame
// (1-based) at which each phase is first seen after the frame's envelope step.
struct EnvelopeTrace {
    std::vector<uint16_t> level;  // after each frame
    std::vector<uint8_t> phase;
    int first(uint8_t wanted) const
    {
        for (size_t k = 0; k < phase.size(); ++k)
            if (phase[k] == wanted)
                return int(k + 1);
        return -1;
    }
};

EnvelopeTrace trace_envelope(uint16_t adsr1, uint16_t adsr2, int frames)
{
    put_looping_silence();
    VoiceSetup v;
    v.adsr1 = adsr1;
    v.adsr2 = adsr2;
    setup_voice(0, v);
    spu_write(kSpuControl, SPU_CTRL_ENABLE);
    key_on(1);
    EnvelopeTrace t;
    int16_t frame[2];
    for (int k = 0; k < frames; ++k) {
        spu_render(frame, 1);
        SpuVoiceState st;
        spu_get_voice_state(0, &st);
        t.level.push_back(st.env_level);
        t.phase.push_back(st.env_phase);
    }
    return t;
}

uint16_t adsr1(uint32_t attack_rate, bool attack_exp, uint32_t decay_shift, uint32_t sustain_level)
{
    return uint16_t((attack_exp ? 0x8000 : 0) | (attack_rate << 8) | (decay_shift << 4) | sustain_level);
}

uint16_t adsr2(uint32_t sustain_rate, bool sustain_dec, bool sustain_exp, uint32_t release_shift, bool release_exp)
{
    return uint16_t((sustain_exp ? 0x8000 : 0) | (sustain_dec ? 0x4000 : 0) | (sustain_rate << 6) |
                    (release_exp ? 0x20 : 0) | release_shift);
}

// Attack lengths, worked out from the rule: a linear rate below 44 moves by
// (7 - (R & 3)) << ((47 - R) >> 2) every sample; from 48 up, by 7 - (R & 3) every
// 0x8000 >> ((R >> 2) - 11) samples; exponential attacks slow down above 0x5FFF.
TEST_F(SpuRegisters, AttackLengthsFollowTheStepRule)
{
    struct Case {
        uint32_t rate;
        bool exponential;
        int frames;  // samples until the level reaches 0x7FFF
    };
    const Case cases[] = {
        {0, false, 3},       // 14,336 per sample
        {20, false, 74},     // 448 per sample: ceil(32767 / 448)
        {20, true, 128},     // 55 steps of 448, then 73 of 112 above 0x5FFF
        {41, true, 4780},    // 2,048 steps of 12, then 1,366 steps of 6 every 2 samples
        {44, false, 4681},   // 7 per sample
        {52, false, 18724},  // 7 every 4 samples
    };
    for (const Case& c : cases) {
        spu_init();
        EnvelopeTrace t = trace_envelope(adsr1(c.rate, c.exponential, 15, 0), adsr2(0x7F, false, false, 0, false),
                                         c.frames + 2);
        EXPECT_EQ(t.level[size_t(c.frames - 1)], 0x7FFF) << "rate " << c.rate << " exp " << c.exponential;
        EXPECT_LT(t.level[size_t(c.frames - 2)], 0x7FFF) << "rate " << c.rate << " exp " << c.exponential;
        EXPECT_EQ(t.phase[size_t(c.frames - 1)], SPU_ENV_ATTACK);
        EXPECT_EQ(t.first(SPU_ENV_DECAY), c.frames + 1) << "rate " << c.rate;
    }
}

TEST_F(SpuRegisters, SlowestAttackRatesMoveOncePer32768SamplesAndRate127Never)
{
    struct Case {
        uint32_t rate;
        bool exponential;
        uint16_t after_one_period;  // level after 32,768 samples
    };
    const Case cases[] = {
        {124, false, 7}, {125, false, 6}, {126, false, 5}, {126, true, 5}, {127, false, 0}, {127, true, 0},
    };
    for (const Case& c : cases) {
        spu_init();
        put_looping_silence();
        VoiceSetup v;
        v.adsr1 = adsr1(c.rate, c.exponential, 0, 15);
        setup_voice(0, v);
        control(SPU_CTRL_ENABLE);
        key_on(1);
        render(32767);
        EXPECT_EQ(voice_state(0).env_level, 0) << "rate " << c.rate;
        render(1);
        EXPECT_EQ(voice_state(0).env_level, c.after_one_period) << "rate " << c.rate;
        render(32768);
        EXPECT_EQ(voice_state(0).env_level, 2 * c.after_one_period) << "rate " << c.rate;
        EXPECT_EQ(voice_state(0).env_phase, SPU_ENV_ATTACK);
    }
}

// Decay always runs exponentially down at rate shift x 4 and hands over to sustain at
// the first tick that leaves the level below (sustain level + 1) x 0x800.
TEST_F(SpuRegisters, DecayEndsAtTheSustainThreshold)
{
    struct Case {
        uint32_t decay_shift;
        uint32_t sustain_level;
        int decay_steps;      // samples spent stepping decay, including the last
        uint16_t level_then;  // level on entering sustain
    };
    const Case cases[] = {
        {0, 15, 1, 16383},   // threshold 0x8000: every level is below it, one tick
        {15, 15, 16, 32759}, // rate 60 fires every 16 samples: still one tick
        {0, 7, 1, 16383},    // 32767 - 16384
        {1, 7, 3, 13823},    // 24575, 18431, 13823
        {4, 3, 44, 8093},
    };
    for (const Case& c : cases) {
        spu_init();
        EnvelopeTrace t = trace_envelope(adsr1(0, false, c.decay_shift, c.sustain_level),
                                         adsr2(0x7F, false, false, 0, false), 3 + c.decay_steps + 2);
        EXPECT_EQ(t.first(SPU_ENV_DECAY), c.decay_steps > 1 ? 4 : -1) << "shift " << c.decay_shift;
        EXPECT_EQ(t.first(SPU_ENV_SUSTAIN), 3 + c.decay_steps) << "shift " << c.decay_shift;
        EXPECT_EQ(t.level[size_t(3 + c.decay_steps - 1)], c.level_then) << "shift " << c.decay_shift;
    }
}

TEST_F(SpuRegisters, SustainNeverEndsAndReleaseEndsTheVoiceAtLevelZero)
{
    // Sustain decreasing linearly by 512 a sample from 16383 reaches 0 after 32 samples
    // and stays there, the voice still playing.
    EnvelopeTrace t = trace_envelope(adsr1(0, false, 0, 7), adsr2(20, true, false, 0, false), 4 + 40);
    EXPECT_EQ(t.first(SPU_ENV_SUSTAIN), 4);
    EXPECT_EQ(t.level[4 + 31 - 1], 16383 - 31 * 512);
    EXPECT_EQ(t.level[4 + 32 - 1], 0);
    EXPECT_EQ(t.phase.back(), SPU_ENV_SUSTAIN);
    EXPECT_EQ(voice_state(0).active, 1u);

    struct Case {
        uint32_t shift;
        bool exponential;
        int frames;  // samples from key off until the voice is silent and inactive
    };
    const Case cases[] = {
        {5, false, 64},     // 512 per sample from 0x7FFF
        {10, false, 2048},  // 16 per sample
        {5, true, 433},     // counted independently of this code
        {31, false, -1},    // rate 124 is frozen in release: never ends
    };
    for (const Case& c : cases) {
        spu_init();
        put_looping_silence();
        VoiceSetup v;
        v.adsr2 = adsr2(0, false, false, c.shift, c.exponential);  // sustain climbs to full
        setup_voice(0, v);
        control(SPU_CTRL_ENABLE);
        key_on(1);
        render(8);
        ASSERT_EQ(voice_state(0).env_level, 0x7FFF);
        key_off(1);
        if (c.frames < 0) {
            render(70000);
            EXPECT_EQ(voice_state(0).active, 1u);
            EXPECT_EQ(voice_state(0).env_level, 0x7FFF);
            continue;
        }
        render(c.frames - 1);
        EXPECT_EQ(voice_state(0).active, 1u) << "shift " << c.shift;
        EXPECT_GT(voice_state(0).env_level, 0) << "shift " << c.shift;
        render(1);
        EXPECT_EQ(voice_state(0).active, 0u) << "shift " << c.shift;
        EXPECT_EQ(voice_state(0).env_level, 0);
    }
}

TEST_F(SpuRegisters, VolumeSweepsStepPerSampleAndHonourNegativePhase)
{
    put_looping_silence();
    setup_voice(0, {});
    control(SPU_CTRL_ENABLE);
    // Main left: linear increase at rate 0 (14,336 a sample) from 0.
    write(kSpuMainVolL, 0x8000);
    // Main right: 0x7000 doubles to -8192; in negative phase the rule works on the
    // magnitude (decreasing at rate 20: 512 a sample) and stores it negated.
    write(kSpuMainVolR, 0x7000);
    write(kSpuMainVolR, 0x8000 | SPU_VOL_SWEEP_DEC | SPU_VOL_SWEEP_NEG | 20);
    render(3);
    EXPECT_EQ(int16_t(read(kSpuCurMainVolL)), 0x7FFF);
    EXPECT_EQ(int16_t(read(kSpuCurMainVolR)), -(8192 - 3 * 512));
    EXPECT_EQ(int16_t(read(kSpuMainVolR)), -(8192 - 3 * 512));
    // Without negative phase a negative level counts as 0.
    write(kSpuMainVolR, 0x7000);
    write(kSpuMainVolR, 0x8000 | 20);
    render(1);
    EXPECT_EQ(int16_t(read(kSpuCurMainVolR)), 448);

    // Voice sweeps step only in calls that start with a voice playing.
    write(spu_voice_reg(0, kSpuVoiceVolL), 0x8000);  // from 0x7FFE, rate 0: clamps at 0x7FFF
    write(spu_voice_reg(0, kSpuVoiceVolR), 0x0000);
    write(spu_voice_reg(0, kSpuVoiceVolR), 0x8000 | 20);
    render(4);
    EXPECT_EQ(read(kSpuVoiceVolBase + 0), 0x7FFE) << "no voice active: the sweep must not move";
    EXPECT_EQ(read(kSpuVoiceVolBase + 2), 0);
    key_on(1);
    render(4);
    EXPECT_EQ(read(kSpuVoiceVolBase + 0), 0x7FFF);
    EXPECT_EQ(read(kSpuVoiceVolBase + 2), 4 * 448);
    EXPECT_EQ(read(spu_voice_reg(0, kSpuVoiceVolR)), 4 * 448);
    EXPECT_EQ(int16_t(read(kSpuCurMainVolR)), 9 * 448);
    // With the SPU disabled nothing steps.
    control(0);
    render(10);
    EXPECT_EQ(read(kSpuVoiceVolBase + 2), 4 * 448);
    EXPECT_EQ(int16_t(read(kSpuCurMainVolR)), 9 * 448);
}

// ---- Interrupt address -----------------------------------------------------------------

TEST_F(SpuRegisters, InterruptAddressCheckRaisesOnceUntilAcknowledged)
{
    write(kSpuTransferAddr, 0x0200);  // 0x1000
    write(kSpuIrqAddr, 0x0200);
    EXPECT_TRUE(doubles().irqs.empty()) << "interrupts disabled: no check";

    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    ASSERT_EQ(doubles().irqs.size(), 1u);
    EXPECT_EQ(doubles().irqs[0].line, 9u);
    EXPECT_EQ(doubles().irqs[0].detail, 0x1000);
    EXPECT_EQ(read(kSpuStatus) & SPU_STAT_IRQ, SPU_STAT_IRQ);

    // A second hit before the acknowledge raises nothing.
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    write(kSpuTransferData, 0x1234);
    EXPECT_EQ(doubles().irqs.size(), 1u);

    // Acknowledge, then the interrupt address register write itself checks.
    control(SPU_CTRL_ENABLE);
    EXPECT_EQ(read(kSpuStatus) & SPU_STAT_IRQ, 0);
    write(kSpuTransferAddr, 0x0200);
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    EXPECT_EQ(doubles().irqs.size(), 2u);
    control(SPU_CTRL_ENABLE);
    write(kSpuTransferAddr, 0x0100);
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    EXPECT_EQ(doubles().irqs.size(), 2u) << "transfer address 0x800 does not match 0x1000";
    write(kSpuIrqAddr, 0x0100);
    EXPECT_EQ(doubles().irqs.size(), 3u);
    EXPECT_EQ(doubles().irqs[2].detail, 0x800);

    SpuEvent e[8];
    uint32_t n = spu_event_get(e, 8);
    ASSERT_EQ(n, 3u);
    for (uint32_t k = 0; k < n; ++k) {
        EXPECT_EQ(e[k].kind, SPU_EVENT_IRQ);
        EXPECT_EQ(e[k].voice, 255);
        EXPECT_EQ(e[k].pitch, 0);
    }
    EXPECT_EQ(e[2].address, 0x800u);
}

TEST_F(SpuRegisters, TransferAddressWriteChecksTheNewAddress)
{
    write(kSpuIrqAddr, 0x0FFF);
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    EXPECT_TRUE(doubles().irqs.empty());
    write(kSpuTransferAddr, 0x0FFF);
    ASSERT_EQ(doubles().irqs.size(), 1u);
    EXPECT_EQ(doubles().irqs[0].detail, 0x0FFF * 8);
}

} // namespace
