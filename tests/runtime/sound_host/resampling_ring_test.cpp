// The resampling ring on its own, clocked by the test: configuration checks, capacity
// and overflow, the start threshold, tones through the filter at 48 kHz and 32 kHz
// (measured by sox), the rate control under clock drift, and the fade of an underrun.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runtime/sound_host/resampling_ring.h"
#include "tests/runtime/sound_host/host_audio_support.h"

namespace {

using host_audio_test::db;
using host_audio_test::sox_stat;
using host_audio_test::write_raw;

// The frontend's ring: 44,100 Hz in, the device's rate out, defaults otherwise.
RabConfig frontend_config(double output_rate)
{
    RabConfig cfg;
    rab_config_defaults(&cfg);
    cfg.input_rate = 44100.0;
    cfg.output_rate = output_rate;
    return cfg;
}

struct Ring {
    explicit Ring(const RabConfig& cfg) { result = rab_init(&ring, &cfg); }
    ~Ring() { rab_free(&ring); }
    RabStats stats() const
    {
        RabStats s;
        rab_get_stats(&ring, &s);
        return s;
    }
    RabRing ring{};
    int32_t result = -1;
};

TEST(ResamplingRing, InitRefusesConfigurationsItCannotRun)
{
    struct Case {
        const char* what;
        void (*change)(RabConfig&);
        int32_t expected;
    };
    const Case cases[] = {
        {"defaults", [](RabConfig&) {}, RAB_OK},
        {"mono", [](RabConfig& c) { c.channels = 1; }, RAB_OK},
        {"three channels", [](RabConfig& c) { c.channels = 3; }, RAB_ERR_CHANNELS},
        {"no channels", [](RabConfig& c) { c.channels = 0; }, RAB_ERR_CHANNELS},
        {"31 taps", [](RabConfig& c) { c.taps = 31; }, RAB_ERR_TAPS},
        {"2 taps", [](RabConfig& c) { c.taps = 2; }, RAB_ERR_TAPS},
        {"8 phases", [](RabConfig& c) { c.phases = 8; }, RAB_ERR_PHASES},
        {"output rate 0", [](RabConfig& c) { c.output_rate = 0; }, RAB_ERR_RATE},
        {"negative input rate", [](RabConfig& c) { c.input_rate = -44100; }, RAB_ERR_RATE},
        {"NaN output rate", [](RabConfig& c) { c.output_rate = std::nan(""); }, RAB_ERR_RATE},
        {"a table no memory holds", [](RabConfig& c) { c.taps = 1 << 20; c.phases = 1 << 20; }, RAB_ERR_TABLE_ALLOC},
        {"a ring no memory holds", [](RabConfig& c) { c.capacity_ms = 1e18; }, RAB_ERR_RING_ALLOC},
    };
    for (const Case& c : cases) {
        RabConfig cfg = frontend_config(48000);
        c.change(cfg);
        RabRing ring{};
        EXPECT_EQ(rab_init(&ring, &cfg), c.expected) << c.what;
        if (c.expected != RAB_OK) {
            EXPECT_EQ(ring.table, nullptr) << c.what << ": nothing stays allocated";
            EXPECT_EQ(ring.ring, nullptr) << c.what;
        }
        rab_free(&ring);
    }
    RabConfig cfg = frontend_config(48000);
    EXPECT_EQ(rab_init(nullptr, &cfg), RAB_ERR_NULL);
    RabRing ring{};
    EXPECT_EQ(rab_init(&ring, nullptr), RAB_ERR_NULL);
    rab_free(nullptr);
}

TEST(ResamplingRing, AFullRingDropsItsOldestFrame)
{
    Ring r(frontend_config(48000));
    ASSERT_EQ(r.result, RAB_OK);
    ASSERT_EQ(r.ring.capacity, 12382) << "280 ms at 44,100 Hz plus the filter's reach";

    // The read position starts at half - 1 = 15, with the filter reaching back to frame 0.
    std::vector<int16_t> frames(size_t(12381) * 2);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(i / 2 % 30000);
    rab_push(&r.ring, frames.data(), 12381);
    EXPECT_EQ(r.stats().overflow_frames, 0u);
    EXPECT_EQ(r.stats().frames_pushed, 12381u);

    const int16_t extra[2] = {123, -123};
    rab_push(&r.ring, extra, 1);
    EXPECT_EQ(r.stats().overflow_frames, 1u);
    EXPECT_EQ(r.ring.read_pos.load(), 16.0) << "the oldest unread frame went";
    EXPECT_EQ(r.ring.ring[12381 * 2], 123.0f / 32768.0f) << "the new frame is kept";
    EXPECT_EQ(r.ring.ring[0], 0.0f) << "frame 0, no longer read, is the next to be overwritten";
    rab_push(&r.ring, extra, 1);
    EXPECT_EQ(r.stats().overflow_frames, 2u);
    EXPECT_EQ(r.ring.ring[0], 123.0f / 32768.0f);
    EXPECT_EQ(r.ring.ring[2], 1.0f / 32768.0f) << "frame 1 is left alone";

    rab_push(&r.ring, extra, 0);
    rab_push(&r.ring, extra, -3);
    rab_push(&r.ring, nullptr, 5);
    EXPECT_EQ(r.stats().frames_pushed, 12383u) << "empty pushes count nothing";
}

TEST(ResamplingRing, PlaysSilenceUntilTheFirstTargetFillAndCountsNoUnderrunMeanwhile)
{
    Ring r(frontend_config(48000));
    std::vector<int16_t> loud(size_t(4410) * 2, 20000);  // 100 ms
    rab_push(&r.ring, loud.data(), 4410);
    std::vector<int16_t> out(size_t(1024) * 2, 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(rab_pull(&r.ring, out.data(), 1024), 1024);
        for (int16_t s : out)
            ASSERT_EQ(s, 0);
    }
    EXPECT_EQ(r.stats().underrun_frames, 0u);
    EXPECT_EQ(r.ring.started, 0);

    rab_push(&r.ring, loud.data(), 4410);  // 200 ms now
    rab_pull(&r.ring, out.data(), 1024);
    EXPECT_EQ(r.ring.started, 1);
    EXPECT_EQ(out[2 * 1023], 20000) << "after the 3 ms ramp the level is the input's";
    EXPECT_EQ(rab_pull(&r.ring, out.data(), 0), 0);
    EXPECT_EQ(rab_pull(&r.ring, nullptr, 10), 0);
}

// A producer at 44,100 x (1 + drift) Hz pushing 735-frame chunks (one 60 Hz host frame)
// and a consumer pulling 1,024-frame blocks at the output rate, in the order their
// clocks put them. `input` supplies the frames (looped); the pulled frames are kept when
// `keep` is given. `fills` receives the fill each pull past `settle` s started from.
void run_clocks(RabRing& ring, double seconds, double drift, const std::vector<int16_t>& input,
                std::vector<int16_t>* keep, std::vector<double>* fills = nullptr, double settle = 0)
{
    const double in_rate = 44100.0 * (1.0 + drift);
    const double out_rate = ring.cfg.output_rate;
    constexpr int32_t kChunk = 735;
    constexpr int32_t kBlock = 1024;
    std::vector<int16_t> chunk(size_t(kChunk) * 2);
    std::vector<int16_t> block(size_t(kBlock) * 2);
    const size_t input_frames = input.size() / 2;
    uint64_t pushes = 0, pulls = 0, cursor = 0;
    for (;;) {
        const double push_time = double(pushes) * kChunk / in_rate;
        const double pull_time = double(pulls) * kBlock / out_rate;
        if (std::min(push_time, pull_time) >= seconds)
            break;
        if (push_time <= pull_time) {
            for (int32_t i = 0; i < kChunk; ++i, ++cursor) {
                const size_t at = size_t(cursor % input_frames) * 2;
                chunk[2 * size_t(i)] = input[at];
                chunk[2 * size_t(i) + 1] = input[at + 1];
            }
            rab_push(&ring, chunk.data(), kChunk);
            ++pushes;
        } else {
            rab_pull(&ring, block.data(), kBlock);
            ++pulls;
            if (keep)
                keep->insert(keep->end(), block.begin(), block.end());
            if (fills && pull_time >= settle) {
                RabStats stats;
                rab_get_stats(&ring, &stats);
                fills->push_back(stats.fill_ms);
            }
        }
    }
}

struct ToneCase {
    double output_rate;
    double tone_hz;
    double min_db;  // output level against input level
    double max_db;
};

class ResamplingRingTone : public testing::TestWithParam<ToneCase> {};

// A tone keeps its frequency and its level through the filter; the case table also
// holds a tone above the 32 kHz output's band, which the filter must remove instead of
// folding it down to 12 kHz.
TEST_P(ResamplingRingTone, KeepsFrequencyAndLevel)
{
    const ToneCase& c = GetParam();
    test_support::TempDir dir;
    const std::vector<int16_t> tone =
        host_audio_test::stereo_tone("3 sine " + std::to_string(int(c.tone_hz)) + " vol 0.5");
    write_raw(dir / "in.raw", tone);

    Ring r(frontend_config(c.output_rate));
    ASSERT_EQ(r.result, RAB_OK);
    std::vector<int16_t> out;
    run_clocks(r.ring, 3.0, 0.0, tone, &out);
    write_raw(dir / "out.raw", out);
    EXPECT_EQ(r.stats().underrun_frames, 0u);
    EXPECT_EQ(r.stats().overflow_frames, 0u);

    // The first 180 ms are the silent start; measure a second well inside the tone.
    const auto in = sox_stat(dir / "in.raw", 44100, 1, 0.5, 1.0);
    const auto got = sox_stat(dir / "out.raw", int(c.output_rate), 1, 0.5, 1.0);
    const double level = db(got.rms / in.rms);
    EXPECT_GE(level, c.min_db) << got.text;
    EXPECT_LE(level, c.max_db) << got.text;
    if (c.tone_hz <= 2000) {  // sox's zero-crossing count is only rough for high tones
        EXPECT_NEAR(got.rough_frequency, c.tone_hz, c.tone_hz * 0.002) << got.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplingRingTone,
                         testing::Values(ToneCase{48000, 1000, -0.1, 0.1}, ToneCase{32000, 1000, -0.1, 0.1},
                                         ToneCase{48000, 10000, -0.5, 0.1}, ToneCase{32000, 20000, -200, -40}),
                         [](const testing::TestParamInfo<ToneCase>& info) {
                             return std::to_string(int(info.param.tone_hz)) + "HzTo" +
                                    std::to_string(int(info.param.output_rate));
                         });

TEST(ResamplingRing, AFillInsideTheDeadbandIsNoError)
{
    struct Case {
        double above_target_ms;
        double expected_error;
    };
    const Case cases[] = {{0.5, 0.0}, {-0.5, 0.0}, {1.5, 1.5 / 180.0}, {-1.5, -1.5 / 180.0}, {20.0, 20.0 / 180.0}};
    for (const Case& c : cases) {
        RabConfig cfg;
        rab_config_defaults(&cfg);  // 48 frames to the millisecond
        Ring r(cfg);
        // The fill is measured from the read position, which starts 15 frames in.
        const int32_t frames = int32_t(std::lround((180.0 + c.above_target_ms) * 48.0)) + 15;
        std::vector<int16_t> in(size_t(frames) * 2, 0);
        rab_push(&r.ring, in.data(), frames);
        std::vector<int16_t> out(size_t(480) * 2);
        rab_pull(&r.ring, out.data(), 480);  // 10 ms
        EXPECT_NEAR(r.ring.smoothed, 10.0 / 85.0 * c.expected_error, 1e-12) << c.above_target_ms << " ms above";
    }
}

class ResamplingRingDrift : public testing::TestWithParam<double> {};

// The producer's clock runs 0.3 % fast or slow. With the rate control the fill settles
// where the proportional term makes up the drift (target x (1 + drift / gain)) and stays
// there; without it the same drift floods the ring within 40 s or empties it within 70.
TEST_P(ResamplingRingDrift, RateControlHoldsTheFillNearItsTarget)
{
    const double drift = GetParam();
    const std::vector<int16_t> silence(size_t(735) * 2, 0);

    // The rate control does not look at the filter, so a 4-tap one keeps the two simulated
    // minutes quick.
    RabConfig cfg = frontend_config(48000);
    cfg.taps = 4;
    cfg.phases = 16;
    Ring r(cfg);
    std::vector<double> fills;
    run_clocks(r.ring, 60.0, drift, silence, nullptr, &fills, 40.0);
    ASSERT_FALSE(fills.empty());
    // Pushes come 16.7 ms apart and pulls 21.3 ms apart, so single readings scatter by
    // about that much around the level the control holds.
    const double settled = 180.0 * (1.0 + drift / 0.02);
    double mean = 0;
    for (size_t i = 0; i < fills.size(); ++i) {
        ASSERT_NEAR(fills[i], settled, 20.0) << "pull " << i << " after 40 s";
        mean += fills[i];
    }
    mean /= double(fills.size());
    EXPECT_NEAR(mean, settled, 2.0);
    EXPECT_NEAR(r.stats().correction, drift, 0.0005);
    EXPECT_EQ(r.stats().underrun_frames, 0u);
    EXPECT_EQ(r.stats().overflow_frames, 0u);

    RabConfig fixed = cfg;
    fixed.max_correction = 0.0;
    Ring open_loop(fixed);
    run_clocks(open_loop.ring, 70.0, drift, silence, nullptr);
    if (drift > 0) {
        EXPECT_GT(open_loop.stats().overflow_frames, 0u);
    } else {
        EXPECT_GT(open_loop.stats().underrun_frames, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Drift, ResamplingRingDrift, testing::Values(0.003, -0.003),
                         [](const testing::TestParamInfo<double>& info) {
                             return std::string(info.param > 0 ? "ProducerFast" : "ProducerSlow");
                         });

// A starved ring holds its last value and fades it out over 3 ms (144 frames at 48 kHz),
// counting the starved frames; when frames return it fades back in over the same ramp.
TEST(ResamplingRing, AnUnderrunFadesOutAndBackIn)
{
    Ring r(frontend_config(48000));
    const int32_t level = 16000;
    std::vector<int16_t> dc(size_t(8820) * 2, int16_t(level));  // 200 ms
    rab_push(&r.ring, dc.data(), 8820);

    // Drain everything, then some: the tail of this pull is the fade.
    std::vector<int16_t> out(size_t(12000) * 2);
    rab_pull(&r.ring, out.data(), 12000);
    size_t first_low = 200;  // past the opening ramp
    ASSERT_EQ(out[2 * first_low], level);
    while (first_low < 12000 && out[2 * first_low] == level)
        ++first_low;
    ASSERT_LT(first_low, 12000u) << "the ring never ran dry";
    ASSERT_GT(first_low, 9000u) << "200 ms of input play as about 217 ms of output";
    size_t silent = first_low;
    while (silent < 12000 && out[2 * silent] != 0) {
        ASSERT_LT(out[2 * silent], out[2 * (silent - 1)] + 1) << "the fade only goes down, frame " << silent;
        ++silent;
    }
    EXPECT_NEAR(double(silent - first_low), 144.0, 2.0) << "a 3 ms fade";
    for (size_t i = silent; i < 12000; ++i)
        ASSERT_EQ(out[2 * i], 0) << "frame " << i;
    EXPECT_GT(r.stats().underrun_frames, 0u);
    const uint64_t starved = r.stats().underrun_frames;

    // Input returns: no new threshold wait, the level ramps back up.
    rab_push(&r.ring, dc.data(), 8820);
    std::vector<int16_t> back(size_t(400) * 2);
    rab_pull(&r.ring, back.data(), 400);
    EXPECT_EQ(r.stats().underrun_frames, starved);
    EXPECT_GT(back[0], 0);
    EXPECT_LT(back[0], 200);
    for (size_t i = 1; i < 400; ++i)
        ASSERT_GE(back[2 * i], back[2 * (i - 1)]) << "frame " << i;
    EXPECT_LT(back[2 * 140], level);
    EXPECT_EQ(back[2 * 150], level);
}

} // namespace
