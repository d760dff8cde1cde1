// The shadow mixer on the real SPU: the switch, a voice whose shadow mix matches and is
// accepted at the first evaluation (and then heard), reverb that the shadow cannot carry
// degrading it after three bad evaluations with the message, and silence that leaves the
// verdict alone. The verifier's own rules are in audio_shadow_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/sound/spu.h"
#include "runtime/sound/spu_render_paths.h"
#include "runtime/sound/spu_shadow.h"
#include "tests/runtime/sound/spu_test_support.h"

namespace {

using namespace spu_test;

constexpr int32_t kChunk = 735;
constexpr int32_t kEvaluation = 65536;  // frames between two evaluations
constexpr uint32_t kSampleAddress = 0x1000;

// Voice 0 loops a 2 s, 440 Hz tone whose level swells and fades five times a second, so
// the loudness envelope has a shape to compare.
void play_swelling_tone()
{
    static const std::vector<uint8_t> stream = [] {
        std::vector<int16_t> recon;
        const std::vector<int16_t> pcm = sox_tone(1, "2 sine 440 tremolo 5 100 vol 0.7");
        std::vector<uint8_t> s = encode_stream(pcm, pcm.size() / 28, SPU_BLOCK_END | SPU_BLOCK_REPEAT, &recon);
        s[1] |= SPU_BLOCK_LOOP_START;
        return s;
    }();
    put_ram(kSampleAddress, stream.data(), stream.size());
    setup_voice(0, {.start = kSampleAddress});
    spu_write(kSpuMainVolL, 0x3FFF);
    spu_write(kSpuMainVolR, 0x3FFF);
    spu_write(kSpuControl, SPU_CTRL_ENABLE);
    key_on(1);
}

// A long, loud hall on voice 0, its work area in the top 128 KiB of sound RAM (the
// master enable comes last: the reverb writes wherever its base points).
void add_reverb()
{
    spu_write(kSpuReverbBase, 0xC000);
    const uint16_t rev[32] = {0x00E3, 0x00A9, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7000, 0x6000, 0x5C00,
                              0x1A31, 0x1A31, 0x15D0, 0x15D1, 0x12A5, 0x12A6, 0x0EB7, 0x0EB8, 0x1A30, 0x1A30,
                              0x1164, 0x1165, 0x0E18, 0x0E19, 0x0EB6, 0x0EB6, 0x0CE2, 0x0CE3, 0x0A7C, 0x0A7D,
                              0x7FFF, 0x7FFF};
    for (uint32_t k = 0; k < 32; ++k)
        spu_write(kSpuRevApfOffset1 + 2 * k, rev[k]);
    spu_write(kSpuRevOutVolL, 0x7FFF);
    spu_write(kSpuRevOutVolR, 0x7FFF);
    spu_write(kSpuReverbOnLo, 1);
    spu_write(kSpuControl, SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER);
}

SpuShadowInfo info()
{
    SpuShadowInfo i;
    spu_shadow_get_info(&i);
    return i;
}

class SpuShadow : public SpuTest {
protected:
    void SetUp() override
    {
        unsetenv("PSX_AUDIO_SHADOW");
        SpuTest::SetUp();
    }
    void TearDown() override { unsetenv("PSX_AUDIO_SHADOW"); }
};

TEST_F(SpuShadow, TheEnvironmentSwitchOverridesTheSetting)
{
    struct Case {
        const char* value;  // null: unset
        int setting;
        bool on;
    };
    const Case cases[] = {
        {nullptr, 0, false}, {nullptr, 1, true}, {"yes", 0, true}, {"1", 0, true},  {"on", 0, true},
        {"True", 0, true},   {"Y", 0, true},     {"0", 1, false},  {"no", 1, false}, {"", 1, false},
        {"false", 1, false},
    };
    for (const Case& c : cases) {
        if (c.value)
            setenv("PSX_AUDIO_SHADOW", c.value, 1);
        else
            unsetenv("PSX_AUDIO_SHADOW");
        spu_shadow_set_enabled(c.setting);
        EXPECT_EQ(spu_shadow_enabled(), c.on) << (c.value ? c.value : "(unset)") << " with setting " << c.setting;
        spu_shadow_reset();
        EXPECT_EQ(info().enabled, c.on ? 1 : 0);
        EXPECT_EQ(info().gain, 1.0f);
    }
    // The decision is cached until the setting is given again.
    setenv("PSX_AUDIO_SHADOW", "yes", 1);
    EXPECT_FALSE(spu_shadow_enabled());
    spu_shadow_set_enabled(0);
    EXPECT_TRUE(spu_shadow_enabled());
}

TEST_F(SpuShadow, AMatchingMixIsAcceptedAtTheFirstEvaluationAndThenHeard)
{
    // The normal mix, for comparison: the shadow never changes the SPU's own state.
    play_swelling_tone();
    std::vector<int16_t> canon;
    for (int32_t done = 0; done < kEvaluation + 4 * kChunk; done += kChunk) {
        const std::vector<int16_t> part = render(kChunk);
        canon.insert(canon.end(), part.begin(), part.end());
    }

    spu_shadow_set_enabled(1);
    spu_init();
    play_swelling_tone();
    int32_t done = 0;
    for (; done + kChunk <= kEvaluation; done += kChunk) {
        const std::vector<int16_t> part = render(kChunk);
        ASSERT_TRUE(std::equal(part.begin(), part.end(), canon.begin() + 2 * done))
            << "before its first verdict the shadow is not heard (frame " << done << ")";
        ASSERT_EQ(info().accepted, 0);
    }
    render(kChunk);  // holds frame 65,535: the first evaluation
    done += kChunk;
    const SpuShadowInfo accepted = info();
    EXPECT_EQ(accepted.accepted, 1) << "ratio " << accepted.last_level_ratio << " correlation "
                                    << accepted.last_correlation;
    EXPECT_NEAR(accepted.last_level_ratio, 1.0, 0.05);
    EXPECT_GT(accepted.last_correlation, 0.9f);

    // From now on the shadow mix is what plays: as loud as the normal mix, not equal to it
    // (the cubic curve runs about two samples ahead of the Gaussian one).
    const std::vector<int16_t> heard = render(kChunk);
    double heard_level = 0, canon_level = 0;
    size_t differing = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        const double c = canon[2 * size_t(done) + i];
        heard_level += double(heard[i]) * heard[i];
        canon_level += c * c;
        differing += heard[i] != c;
    }
    EXPECT_GT(differing, heard.size() / 2);
    EXPECT_GT(canon_level, 0.0);
    EXPECT_NEAR(std::sqrt(heard_level / canon_level), 1.0, 0.05);
}

// The tone plays one evaluation without reverb, then three with a loud hall on it; two
// more chunks follow. Returns every frame, and each chunk's acceptance with the shadow on.
struct Script {
    std::vector<int16_t> frames;
    std::vector<int> accepted;  // per chunk
};

Script run_reverb_script(bool shadow)
{
    spu_shadow_set_enabled(shadow ? 1 : 0);
    spu_init();
    play_swelling_tone();
    Script out;
    const int32_t chunks_per_evaluation = (kEvaluation + kChunk - 1) / kChunk;
    for (int32_t c = 0; c < chunks_per_evaluation * 4 + 2; ++c) {
        if (c == chunks_per_evaluation)
            add_reverb();
        std::vector<int16_t> part(size_t(kChunk) * 2);
        spu_render(part.data(), kChunk);
        out.frames.insert(out.frames.end(), part.begin(), part.end());
        SpuShadowInfo info;
        spu_shadow_get_info(&info);
        out.accepted.push_back(info.accepted);
    }
    return out;
}

TEST_F(SpuShadow, ReverbDegradesItAfterThreeBadEvaluationsAndTheNormalMixReturns)
{
    const Script canon = run_reverb_script(false);
    testing::internal::CaptureStderr();
    const Script shadow = run_reverb_script(true);
    const std::string err = testing::internal::GetCapturedStderr();
    const SpuShadowInfo final_info = info();

    // Evaluations end in the chunks holding frames 65,535, 131,071, ...
    auto chunk_of_evaluation = [](int n) { return size_t((int64_t(kEvaluation) * n - 1) / kChunk); };
    EXPECT_EQ(shadow.accepted[chunk_of_evaluation(1) - 1], 0);
    EXPECT_EQ(shadow.accepted[chunk_of_evaluation(1)], 1) << "accepted before the reverb";
    EXPECT_EQ(shadow.accepted[chunk_of_evaluation(3)], 1) << "two bad evaluations are not enough";
    EXPECT_EQ(shadow.accepted[chunk_of_evaluation(4) - 1], 1);
    EXPECT_EQ(shadow.accepted[chunk_of_evaluation(4)], 0) << "the third bad one in a row degrades it";
    EXPECT_EQ(final_info.degradations, 1u);
    EXPECT_LT(final_info.last_correlation, 0.5f);

    const std::string message = final_info.last_degradation;
    EXPECT_EQ(message.rfind("shadow/canon correlation ", 0), 0u) << message;
    EXPECT_NE(message.find("(driver variant or unsupported feature)"), std::string::npos) << message;
    EXPECT_EQ(err, "[spu_shadow] DEGRADED: reverting to canon SPU mix \xE2\x80\x94 " + message + "\n");

    // The chunk of the verdict and everything after it are the normal mix again.
    const size_t from = chunk_of_evaluation(4) * size_t(kChunk) * 2;
    ASSERT_EQ(canon.frames.size(), shadow.frames.size());
    EXPECT_TRUE(std::equal(canon.frames.begin() + long(from), canon.frames.end(), shadow.frames.begin() + long(from)));
    EXPECT_FALSE(std::equal(canon.frames.begin(), canon.frames.begin() + long(from), shadow.frames.begin()))
        << "while accepted the shadow mix was heard";
}

TEST_F(SpuShadow, SilenceNeverChangesTheVerdict)
{
    spu_shadow_set_enabled(1);
    spu_init();
    control(SPU_CTRL_ENABLE);
    for (int32_t done = 0; done < 3 * kEvaluation; done += kChunk)
        render(kChunk);
    EXPECT_EQ(info().accepted, 0) << "silence proves nothing";

    play_swelling_tone();
    for (int32_t done = 0; done < kEvaluation; done += kChunk)
        render(kChunk);
    ASSERT_EQ(info().accepted, 1);
    const SpuShadowInfo before = info();
    key_off(1);
    write(spu_voice_reg(0, kSpuVoiceAdsr2), 0x0000);  // the fastest linear release
    for (int32_t done = 0; done < 4 * kEvaluation; done += kChunk)
        render(kChunk);
    const SpuShadowInfo after = info();
    EXPECT_EQ(after.accepted, 1);
    EXPECT_EQ(after.degradations, 0u);
    EXPECT_EQ(after.last_correlation, before.last_correlation) << "no evaluation took place";
    EXPECT_EQ(after.last_level_ratio, before.last_level_ratio);
}

// The re-mix eight at a time gives the portable code's floats to the bit: over taps
// the SPU left (a tone and its silence) and over made-up ones that reach every field's
// extremes, with silent voices among playing ones and frames of a disabled SPU.
TEST_F(SpuShadow, VectorMixEqualsThePortableMix)
{
    if (!spu_shadow_vector_mix_available())
        GTEST_SKIP() << "this processor has no AVX2";
    std::vector<SpuShadowTapFrame> taps;
    spu_shadow_set_enabled(1);
    play_swelling_tone();
    for (int k = 0; k < 3; ++k) {
        render(kChunk);
        const SpuShadowTapFrame* t = spu_shadow_tap_buffer();
        taps.insert(taps.end(), t, t + spu_shadow_tap_count());
    }
    spu_shadow_set_enabled(0);
    uint32_t x = 7;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int k = 0; k < 600; ++k) {
        SpuShadowTapFrame f;
        std::memset(&f, 0, sizeof f);
        f.spu_enabled = k % 50 == 7 ? 0 : 1;
        f.main_l_half = int16_t(next());
        f.main_r_half = k % 3 ? int16_t(0x3FFF) : int16_t(next());
        for (SpuShadowVoiceTap& v : f.voices) {
            const bool extreme = next() % 8 == 0;
            for (int16_t& sample : v.samples)
                sample = extreme ? (next() & 1 ? int16_t(-32768) : int16_t(32767)) : int16_t(next());
            v.fraction = float(next() % 4096) / 4096.0f;
            v.env_level = int16_t(extreme ? 0x7FFF : next() % 0x8000);
            v.vol_l_half = int16_t(next());
            v.vol_r_half = extreme ? int16_t(-0x4000) : int16_t(next());
            v.valid = next() % 4 != 0;
        }
        taps.push_back(f);
    }
    const int32_t n = int32_t(taps.size());
    for (float gain : {1.0f, 2.0f, 0.375f}) {
        std::vector<float> portable(size_t(n) * 2), vector(size_t(n) * 2);
        ASSERT_FALSE(spu_shadow_use_vector_mix(false));
        spu_shadow_mix_frames(taps.data(), n, gain, reinterpret_cast<float(*)[2]>(portable.data()));
        ASSERT_TRUE(spu_shadow_use_vector_mix(true));
        spu_shadow_mix_frames(taps.data(), n, gain, reinterpret_cast<float(*)[2]>(vector.data()));
        // Again in runs of 1 to 15 frames, so that every frame also goes through the
        // mix of the last frames of a call, which works eight voices at a time.
        std::vector<float> pieces(size_t(n) * 2);
        for (int32_t at = 0, len = 1; at < n; at += len, len = len % 15 + 1) {
            const int32_t count = std::min(len, n - at);
            spu_shadow_mix_frames(taps.data() + at, count, gain, reinterpret_cast<float(*)[2]>(pieces.data() + 2 * at));
        }
        size_t nonzero = 0;
        for (size_t i = 0; i < portable.size(); ++i) {
            uint32_t a, b, c;
            std::memcpy(&a, &portable[i], 4);
            std::memcpy(&b, &vector[i], 4);
            std::memcpy(&c, &pieces[i], 4);
            ASSERT_EQ(a, b) << "frame " << i / 2 << (i % 2 ? " right" : " left") << " at gain " << gain << ": "
                            << portable[i] << " vs " << vector[i];
            ASSERT_EQ(a, c) << "frame " << i / 2 << (i % 2 ? " right" : " left") << " at gain " << gain
                            << ", mixed in short runs: " << portable[i] << " vs " << pieces[i];
            nonzero += a != 0;
        }
        EXPECT_GT(nonzero, portable.size() / 2);
    }
}

} // namespace
