// The host-time clock: a scope's span goes to its share and to no other, a nested scope's
// span to the inner share only, the share before comes back at a scope's end, nothing is
// counted while the clock is off, the ticks stop with it, a start clears them, and a fiber
// that comes back runs the share it left with.
#include <gtest/gtest.h>

#include <x86intrin.h>

#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/host_shares.h"

namespace {

constexpr uint64_t kSpan = 200000;  // ticks a scope spins for

// Spins until the time-stamp counter has moved on by `ticks`.
void spin(uint64_t ticks)
{
    const uint64_t start = __rdtsc();
    while (__rdtsc() - start < ticks) {
    }
}

uint64_t ticks(HostShare s)
{
    return host_share_ticks(s);
}

TEST(HostShares, ScopesCountTheirOwnSpansAndNestedScopesTheInnerShareOnly)
{
    const uint64_t before = __rdtsc();
    host_shares_start();
    {
        const HostShareScope game(HostShare::game);
        spin(kSpan);
        {
            const HostShareScope gpu(HostShare::gpu);
            EXPECT_EQ(host_share_running(), HostShare::gpu);
            spin(kSpan);
            {
                // The same share again: nothing changes hands.
                const HostShareScope again(HostShare::gpu);
                spin(kSpan);
            }
            EXPECT_EQ(host_share_running(), HostShare::gpu);
        }
        EXPECT_EQ(host_share_running(), HostShare::game);
        spin(kSpan);
    }
    EXPECT_EQ(host_share_running(), HostShare::machine);
    host_shares_stop();
    const uint64_t outside = __rdtsc() - before;

    EXPECT_GE(ticks(HostShare::game), 2 * kSpan);
    EXPECT_GE(ticks(HostShare::gpu), 2 * kSpan);
    // Every tick is counted once: the shares together are no more than the time the run
    // took (an inner span counted with the outer share too would make them more).
    EXPECT_LE(host_shares_total(), outside);
    for (HostShare untouched : {HostShare::bios, HostShare::interpreter, HostShare::spu})
        EXPECT_EQ(ticks(untouched), 0u) << host_share_name(untouched);

    // Stopped: the ticks stay as they are.
    const uint64_t game = ticks(HostShare::game), total = host_shares_total();
    {
        const HostShareScope s(HostShare::game);
        spin(kSpan);
    }
    spin(kSpan);
    EXPECT_EQ(ticks(HostShare::game), game);
    EXPECT_EQ(host_shares_total(), total);

    // A new start clears them.
    host_shares_start();
    {
        const HostShareScope s(HostShare::spu);
        spin(kSpan);
    }
    host_shares_stop();
    EXPECT_EQ(ticks(HostShare::game), 0u);
    EXPECT_EQ(ticks(HostShare::gpu), 0u);
    EXPECT_GE(ticks(HostShare::spu), kSpan);
}

TEST(HostShares, TheRunningSpanCountsWhileTheClockRuns)
{
    host_shares_start();
    host_share_switch(HostShare::bios);
    spin(kSpan);
    EXPECT_GE(ticks(HostShare::bios), kSpan) << "read while bios runs";
    EXPECT_GE(host_shares_total(), kSpan);
    host_share_switch(HostShare::machine);
    host_shares_stop();
}

TEST(HostShares, TheNamesOfTheShares)
{
    EXPECT_STREQ(host_share_name(HostShare::machine), "machine");
    EXPECT_STREQ(host_share_name(HostShare::game), "game");
    EXPECT_STREQ(host_share_name(HostShare::bios), "bios");
    EXPECT_STREQ(host_share_name(HostShare::interpreter), "interpreter");
    EXPECT_STREQ(host_share_name(HostShare::gpu), "gpu");
    EXPECT_STREQ(host_share_name(HostShare::spu), "spu");
}

// A fiber entered from game code runs the interpreter's share and switches back; game runs
// again on the main fiber, and the fiber's share runs again when it is resumed.
struct FiberRun {
    void* main = nullptr;
    HostShare resumed_in = HostShare::machine;
};

void fiber_body(void* param)
{
    auto* run = static_cast<FiberRun*>(param);
    const HostShareScope s(HostShare::interpreter);
    spin(kSpan);
    psx_fiber_switch(run->main);
    run->resumed_in = host_share_running();
    spin(kSpan);
    psx_fiber_switch(run->main);
}

TEST(HostShares, AFiberComingBackRunsTheShareItLeftWith)
{
    FiberRun run;
    run.main = psx_fiber_convert_thread();
    ASSERT_NE(run.main, nullptr);
    void* fiber = psx_fiber_create(256 * 1024, fiber_body, &run);
    ASSERT_NE(fiber, nullptr);
    host_shares_start();
    {
        const HostShareScope game(HostShare::game);
        psx_fiber_switch(fiber);
        EXPECT_EQ(host_share_running(), HostShare::game);
        spin(kSpan);
        psx_fiber_switch(fiber);
        EXPECT_EQ(host_share_running(), HostShare::game);
    }
    host_shares_stop();
    psx_fiber_destroy(fiber);
    EXPECT_EQ(run.resumed_in, HostShare::interpreter);
    EXPECT_GE(ticks(HostShare::interpreter), 2 * kSpan);
    EXPECT_GE(ticks(HostShare::game), kSpan);
}

} // namespace
