// The frame-interpolation schedule, on a clock of whole ticks that the test moves: how many
// presents a source window holds and at which blend factors, which rates it refuses, how a
// window chains on from the last one or restarts after a stall, and that presents already
// in the past are dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/platform/frame_interpolation.h"

namespace {

constexpr uint64_t kFreq = 1000000000;  // nanosecond ticks, as SDL's counter on Linux

struct Present {
    uint64_t at;
    float blend;
};

// Every present of the current window, each taken at the moment it is due.
std::vector<Present> drain(FrameInterpolationSchedule& s, uint64_t now)
{
    std::vector<Present> out;
    uint64_t t = 0;
    float f = 0;
    while (frame_interpolation_schedule_next(&s, now, &t, &f)) {
        out.push_back({t, f});
        now = std::max(now, t);
    }
    return out;
}

TEST(FrameInterpolation, PresentsPerWindowFollowTheRates)
{
    struct Case {
        double source, present;
        std::vector<float> blends;
    } cases[] = {
        {59.94, 120.0, {0.4995f, 0.9990f}},
        {60.0, 150.0, {0.4f, 0.8f}},
        {59.94, 59.94, {1.0f}},
        {30.0, 144.0, {30.0f / 144, 60.0f / 144, 90.0f / 144, 120.0f / 144}},
    };
    for (const Case& c : cases) {
        FrameInterpolationSchedule s{};
        const uint64_t start = 5 * kFreq;
        ASSERT_EQ(frame_interpolation_schedule_begin(&s, start, kFreq, c.source, c.present), 1);
        const std::vector<Present> got = drain(s, start);
        ASSERT_EQ(got.size(), c.blends.size()) << c.source << " -> " << c.present;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].blend, c.blends[i], 1e-4) << c.source << " -> " << c.present << " #" << i;
            EXPECT_NEAR(double(got[i].at - start), double(i + 1) * kFreq / c.present, 1.0);
        }
        EXPECT_EQ(frame_interpolation_schedule_end(&s), start + uint64_t(std::llround(kFreq / c.source)));
    }
}

TEST(FrameInterpolation, UnusableRatesAreRefusedAndClearTheSchedule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        uint64_t freq;
        double source, present;
    } cases[] = {
        {0, 60, 120},       {kFreq, 0.5, 120},   {kFreq, 120, 60},  {kFreq, 60, 1001},
        {kFreq, 1001, 1001}, {kFreq, nan, 120},   {kFreq, 60, inf},  {500, 60, 1000},
    };
    for (const Case& c : cases) {
        FrameInterpolationSchedule s{};
        ASSERT_EQ(frame_interpolation_schedule_begin(&s, kFreq, kFreq, 60, 120), 1);
        EXPECT_EQ(frame_interpolation_schedule_begin(&s, 2 * kFreq, c.freq, c.source, c.present), 0)
            << c.freq << " " << c.source << " " << c.present;
        EXPECT_EQ(s.present_interval, 0.0);
        EXPECT_EQ(s.chain_end, 0.0);
        EXPECT_EQ(frame_interpolation_schedule_next(&s, 2 * kFreq, nullptr, nullptr), 0);
        EXPECT_EQ(frame_interpolation_schedule_end(&s), 0u);
    }
    EXPECT_EQ(frame_interpolation_schedule_begin(nullptr, 0, kFreq, 60, 120), 0);
    frame_interpolation_schedule_reset(nullptr);
}

TEST(FrameInterpolation, WindowsChainOnAndRestartAfterAStallOrWhenAhead)
{
    const double src = double(kFreq) / 60.0;
    struct Case {
        double late;  // when the next window begins, in source intervals after the last end
        bool chains;
    } cases[] = {{0.0, true}, {0.5, true}, {3.9, true}, {4.1, false}, {-1.5, false}};
    for (const Case& c : cases) {
        FrameInterpolationSchedule s{};
        const uint64_t t0 = 10 * kFreq;
        ASSERT_EQ(frame_interpolation_schedule_begin(&s, t0, kFreq, 60, 120), 1);
        drain(s, t0);
        const double end = s.window_end;
        const uint64_t now = uint64_t(end + c.late * src);
        ASSERT_EQ(frame_interpolation_schedule_begin(&s, now, kFreq, 60, 120), 1);
        EXPECT_DOUBLE_EQ(s.window_start, c.chains ? end : double(now)) << c.late;
        EXPECT_DOUBLE_EQ(s.window_end, s.window_start + src);
        EXPECT_DOUBLE_EQ(s.chain_end, s.window_end);
    }
}

TEST(FrameInterpolation, ALateCallerSkipsTheWindowsAlreadyPastAndResumesMidWindow)
{
    FrameInterpolationSchedule s{};
    const uint64_t t0 = kFreq;
    const double src = double(kFreq) / 60.0, pres = double(kFreq) / 240.0;
    ASSERT_EQ(frame_interpolation_schedule_begin(&s, t0, kFreq, 60, 240), 1);
    ASSERT_EQ(drain(s, t0).size(), 4u);
    const double end = s.window_end;
    // Guest frames now arrive 2.5 source intervals late: the chain runs on through the
    // windows already over, presenting nothing and waiting for nothing, until it reaches
    // the present time; the first present there is made at once, half-way through.
    const uint64_t late = uint64_t(end + 2.5 * src);
    for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(frame_interpolation_schedule_begin(&s, late, kFreq, 60, 240), 1);
        EXPECT_DOUBLE_EQ(s.window_start, end + (k - 1) * src);
        EXPECT_LE(s.next_present, double(late));
        EXPECT_GT(s.next_present + pres, double(late)) << "only the latest due present stays";
        EXPECT_TRUE(drain(s, late).empty()) << k;
        EXPECT_LT(frame_interpolation_schedule_end(&s), late);
    }
    ASSERT_EQ(frame_interpolation_schedule_begin(&s, late, kFreq, 60, 240), 1);
    uint64_t t = 0;
    float f = 0;
    ASSERT_EQ(frame_interpolation_schedule_next(&s, late, &t, &f), 1);
    EXPECT_EQ(t, late);
    EXPECT_NEAR(f, 0.5, 1e-6);
    // A caller held up past the window's end gets the presents still on the grid at the
    // end, fully blended.
    const std::vector<Present> rest = drain(s, late + kFreq);
    ASSERT_FALSE(rest.empty());
    for (const Present& p : rest) {
        EXPECT_EQ(p.at, frame_interpolation_schedule_end(&s));
        EXPECT_EQ(p.blend, 1.0f);
    }
}

} // namespace
