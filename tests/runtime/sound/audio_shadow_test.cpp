// The shadow verifier fed directly with synthetic mixes, one evaluation (65,536 frames)
// at a time: acceptance, the three-in-a-row degradation and the doubling of the good run
// it then needs, silence, and the level calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "runtime/sound/audio_shadow.h"

namespace {

constexpr uint32_t kEvaluationFrames = kShadowWindowFrames * kShadowHistoryWindows;

// What the shadow looks like against a canonical 440 Hz tone whose level swells three
// times a second.
enum class Shadow {
    kSame,          // the same mix
    kAntiphase,     // the same level, its swells where the canonical mix dips
    kHalf,          // the same shape at half the level
    kNinety,        // the same shape at 90 % of the level
    kQuiet,         // both mixes far below the audible threshold
};

struct Feeder {
    uint64_t frame = 0;
    void evaluation(ShadowVerifier* v, Shadow kind)
    {
        const double two_pi = 2 * std::numbers::pi;
        for (uint32_t i = 0; i < kEvaluationFrames; ++i, ++frame) {
            const double t = double(frame) / 44100.0;
            const double carrier = std::sin(two_pi * 440 * t);
            const double swell = 0.3 + 0.2 * std::sin(two_pi * 3 * t);
            const double counter = 0.3 - 0.2 * std::sin(two_pi * 3 * t);
            double c = swell * carrier, s = c;
            switch (kind) {
            case Shadow::kSame: break;
            case Shadow::kAntiphase: s = counter * carrier; break;
            case Shadow::kHalf: s = 0.5 * c; break;
            case Shadow::kNinety: s = 0.9 * c; break;
            case Shadow::kQuiet:
                c *= 0.002;
                s = c * 0.1;
                break;
            }
            shadow_verifier_feed(v, float(c), float(c), float(s), float(s));
        }
    }
};

std::unique_ptr<ShadowVerifier> fresh()
{
    auto v = std::make_unique<ShadowVerifier>();
    shadow_verifier_reset(v.get());
    return v;
}

TEST(ShadowVerifier, AMatchingShadowIsAcceptedAtTheFirstEvaluationNotBefore)
{
    auto v = fresh();
    EXPECT_EQ(v->gain, 1.0f);
    EXPECT_EQ(v->required_good, 1u);
    for (uint32_t i = 0; i + 1 < kEvaluationFrames; ++i)
        shadow_verifier_feed(v.get(), 0.3f * std::sin(float(i) * 0.06f), 0.3f, 0.3f * std::sin(float(i) * 0.06f), 0.3f);
    EXPECT_EQ(v->accepted, 0) << "one frame short of the first evaluation";
    shadow_verifier_feed(v.get(), 0.3f, 0.3f, 0.3f, 0.3f);
    EXPECT_EQ(v->accepted, 1);
    EXPECT_EQ(v->window_count, 0u);
    EXPECT_NEAR(v->last_level_ratio, 1.0f, 1e-6);
}

// Each letter is one evaluation: G a matching shadow, B one whose shape is wrong, Q a
// quiet one; the strings give the acceptance after each evaluation (1/0) and the good
// evaluations then required to accept it.
TEST(ShadowVerifier, ThreeBadEvaluationsInARowDegradeAndEachDegradationDoublesTheGoodRunNeeded)
{
    struct Case {
        const char* evaluations;
        const char* accepted;
        uint32_t required_good;
        uint64_t degradations;
    };
    const Case cases[] = {
        {"GBBB", "1110", 2, 1},
        {"GBBGGBB", "1111111", 1, 0},  // a good one in between takes one off the streak
        {"GBBGBB", "111110", 2, 1},     // ... but only one
        {"GBBBGG", "111001", 2, 1},
        {"GBBBGGBBBGGGG", "1110011100001", 4, 2},
        {"GQQQQBB", "1111111", 1, 0},  // quiet evaluations are no evaluations
        {"BBBBG", "00001", 1, 0},     // bad ones before acceptance only reset the good count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.evaluations);
        auto v = fresh();
        Feeder feed;
        std::string got;
        for (const char* e = c.evaluations; *e; ++e) {
            feed.evaluation(v.get(), *e == 'G' ? Shadow::kSame : *e == 'B' ? Shadow::kAntiphase : Shadow::kQuiet);
            got += v->accepted ? '1' : '0';
        }
        EXPECT_EQ(got, c.accepted);
        EXPECT_EQ(v->required_good, c.required_good);
        EXPECT_EQ(v->degradations, c.degradations);
    }
}

TEST(ShadowVerifier, TheGoodRunNeededStopsDoublingAtSixteen)
{
    auto v = fresh();
    Feeder feed;
    for (int round = 0; round < 6; ++round) {
        while (!v->accepted)
            feed.evaluation(v.get(), Shadow::kSame);
        for (int b = 0; b < 3; ++b)
            feed.evaluation(v.get(), Shadow::kAntiphase);
    }
    EXPECT_EQ(v->degradations, 6u);
    EXPECT_EQ(v->required_good, 16u);
}

TEST(ShadowVerifier, ADegradationLeavesItsMessage)
{
    auto v = fresh();
    Feeder feed;
    feed.evaluation(v.get(), Shadow::kSame);
    for (int b = 0; b < 3; ++b)
        feed.evaluation(v.get(), Shadow::kAntiphase);
    ASSERT_EQ(v->degradations, 1u);
    EXPECT_LT(v->last_correlation, 0.5f);
    EXPECT_EQ(v->correlation_only_failure, 1);
    char expected[kShadowMessageBytes];
    std::snprintf(expected, sizeof expected,
                  "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)",
                  double(v->last_correlation), double(v->last_level_ratio));
    EXPECT_STREQ(v->message, expected);
}

TEST(ShadowVerifier, SilenceNeverChangesItsState)
{
    for (Shadow before : {Shadow::kQuiet, Shadow::kSame}) {
        auto v = fresh();
        Feeder feed;
        feed.evaluation(v.get(), before);
        const uint8_t accepted = v->accepted;
        const float ratio = v->last_level_ratio;
        for (int q = 0; q < 5; ++q)
            feed.evaluation(v.get(), Shadow::kQuiet);
        EXPECT_EQ(v->accepted, accepted);
        EXPECT_EQ(v->good_count, accepted ? 1u : 0u);
        EXPECT_EQ(v->bad_streak, 0u);
        EXPECT_EQ(v->last_level_ratio, ratio);
        EXPECT_EQ(v->degradations, 0u);
    }
}

TEST(ShadowVerifier, AShadowAtAnotherSteadyLevelIsCalibratedAfterThreeConsistentMeasurements)
{
    auto v = fresh();
    Feeder feed;
    feed.evaluation(v.get(), Shadow::kNinety);
    EXPECT_EQ(v->accepted, 1) << "within 15 % is good as it is";
    EXPECT_EQ(v->calibrated, 0);

    v = fresh();
    for (int e = 0; e < 2; ++e) {
        feed.evaluation(v.get(), Shadow::kHalf);
        EXPECT_EQ(v->accepted, 0) << "half the level is too quiet to accept";
        EXPECT_EQ(v->calibrated, 0);
    }
    feed.evaluation(v.get(), Shadow::kHalf);
    EXPECT_EQ(v->calibrated, 1);
    EXPECT_NEAR(v->gain, 2.0f, 0.01f) << "the mixer now doubles the shadow";
    EXPECT_EQ(v->accepted, 0);
}

} // namespace
