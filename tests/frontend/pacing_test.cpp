// The frame pacer on a clock of the test's own (a counter that moves when the pacer
// sleeps or reads it), the sleep computation, the host sleeps' cap, and one loose check of
// the pacer's jitter on the real clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frontend/frame_pacing.h"
#include "frontend/host_time.h"

namespace {

// A microsecond counter. A sleep moves it by the time asked plus an overshoot; every
// read while spinning moves it by one tick.
struct FakeClock {
    static inline uint64_t now = 0;
    static inline uint64_t overshoot_us = 300;
    static inline std::vector<uint32_t> sleeps;
    static uint64_t counter() { return now++; }
    static uint64_t frequency() { return 1000000; }
    static void sleep(uint32_t ms)
    {
        sleeps.push_back(ms);
        now += uint64_t(ms) * 1000 + overshoot_us;
    }
    static void install()
    {
        now = 1000000;
        overshoot_us = 300;
        sleeps.clear();
        g_pacer_clock = {counter, frequency, sleep};
    }
};

constexpr double kNtscMs = 1000.0 / 59.94;
constexpr uint64_t kNtscTicks = uint64_t(kNtscMs / 1000.0 * 1000000.0);  // 16683

class Pacer : public ::testing::Test {
protected:
    void SetUp() override { FakeClock::install(); }
    void TearDown() override { frame_pacer_use_host_clock(); }
    FramePacer pacer{0};
};

} // namespace

TEST_F(Pacer, ReturnsOnAnAbsoluteGridOfPeriods)
{
    // The first call sets the deadline and returns at once.
    const uint64_t start = FakeClock::now;
    frame_pacer_wait(&pacer, kNtscMs);
    EXPECT_TRUE(FakeClock::sleeps.empty());
    const uint64_t grid0 = pacer.deadline - kNtscTicks;
    EXPECT_NEAR(double(grid0), double(start), 2.0);
    // Called every 5 ms of work: each return is on the grid, the oversleep absorbed.
    for (int k = 1; k <= 6; ++k) {
        FakeClock::now += 5000;
        frame_pacer_wait(&pacer, kNtscMs);
        const uint64_t due = grid0 + uint64_t(k) * kNtscTicks;
        EXPECT_GE(FakeClock::now, due) << "frame " << k;
        EXPECT_LE(FakeClock::now, due + 2) << "frame " << k << " returned late";
        EXPECT_EQ(pacer.deadline, due + kNtscTicks);
    }
    // It slept one millisecond short of each deadline and spun the rest.
    ASSERT_FALSE(FakeClock::sleeps.empty());
    EXPECT_EQ(FakeClock::sleeps.front(), 10u);
}

TEST_F(Pacer, CatchesUpAfterAShortStallAndRestartsAfterALongOne)
{
    frame_pacer_wait(&pacer, kNtscMs);
    const uint64_t grid0 = pacer.deadline - kNtscTicks;
    // A 100 ms stall (six periods): the following calls return at once until the deadline
    // is ahead again.
    FakeClock::now += 100000;
    int immediate = 0;
    for (int i = 0; i < 10; ++i) {
        const size_t sleeps = FakeClock::sleeps.size();
        const uint64_t before = FakeClock::now;
        frame_pacer_wait(&pacer, kNtscMs);
        if (FakeClock::sleeps.size() == sleeps && FakeClock::now - before < 10)
            ++immediate;
    }
    EXPECT_GE(immediate, 5);
    EXPECT_LE(immediate, 6);
    EXPECT_EQ((pacer.deadline - grid0) % kNtscTicks, 0u) << "still the same grid";

    // A 300 ms stall (more than 12 periods): the grid restarts from now.
    FakeClock::now += 300000;
    const uint64_t now = FakeClock::now;
    frame_pacer_wait(&pacer, kNtscMs);
    EXPECT_NEAR(double(pacer.deadline), double(now + kNtscTicks), 2.0);
}

TEST_F(Pacer, ZeroFrequencyNeverSleeps)
{
    g_pacer_clock.frequency = [] { return uint64_t(0); };
    for (int i = 0; i < 5; ++i)
        frame_pacer_wait(&pacer, kNtscMs);
    EXPECT_TRUE(FakeClock::sleeps.empty());
}

TEST(PacerSleep, MillisecondsWorthSleeping)
{
    struct Case {
        uint64_t now, deadline, freq, max_ticks, expected;
    };
    const Case cases[] = {
        {0, 10000, 1000000, 100000, 9},    // 10 ms left: sleep 9
        {0, 2000, 1000000, 100000, 1},     // 2 ms: sleep 1
        {0, 1999, 1000000, 100000, 0},     // just under 2 ms: 1 ms, nothing worth sleeping
        {0, 50000, 1000000, 16683, 15},    // capped at one period
        {5000, 5000, 1000000, 16683, 0},   // due
        {6000, 5000, 1000000, 16683, 0},   // late
        {0, 50000, 0, 16683, 0},           // no frequency
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame_pacing_sleep_ms(c.now, c.deadline, c.freq, c.max_ticks), c.expected)
            << c.now << " " << c.deadline << " " << c.freq << " " << c.max_ticks;
}

TEST(HostSleeps, SleepsReturnAtOnceForZeroAndAreCapped)
{
    const int64_t t0 = psx_host_mono_ms();
    psx_host_sleep_ms(0);
    psx_host_sleep_micros(0);
    EXPECT_LE(psx_host_mono_ms() - t0, 1);
    EXPECT_EQ(psx_host_sleep_capped_ms(5000000), 1000000u);
    EXPECT_EQ(psx_host_sleep_capped_ms(1000000), 1000000u);
    EXPECT_EQ(psx_host_sleep_capped_ms(16), 16u);
    psx_host_sleep_micros(2000);
    psx_host_sleep_ms(3);
    EXPECT_GE(psx_host_mono_ms() - t0, 5) << "the clock is monotonic and the sleeps sleep";
}

TEST(PacerRealClock, FramesStayCloseToThePeriod)
{
    // A loose check on the machine's own clock (other work shares it): 30 frames of
    // 16.683 ms. The whole run keeps to the grid; single frames may jitter.
    frame_pacer_use_host_clock();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    FramePacer pacer{0};
    frame_pacer_wait(&pacer, kNtscMs);
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t t0 = SDL_GetPerformanceCounter();
    std::vector<double> gaps;
    uint64_t last = t0;
    for (int i = 0; i < 30; ++i) {
        frame_pacer_wait(&pacer, kNtscMs);
        const uint64_t now = SDL_GetPerformanceCounter();
        gaps.push_back(double(now - last) * 1000.0 / double(freq));
        last = now;
    }
    const double total = double(last - t0) * 1000.0 / double(freq);
    EXPECT_NEAR(total, 30 * kNtscMs, 30.0);
    std::sort(gaps.begin(), gaps.end());
    EXPECT_NEAR(gaps[gaps.size() / 2], kNtscMs, 2.0) << "median frame";
}
