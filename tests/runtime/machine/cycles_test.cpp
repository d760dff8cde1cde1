// The cycle clock: batching, the service horizon, the device service loop, exact stepping,
// cycle replay, restore, the idle skipper and snapshot section 6.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "tests/runtime/machine/doubles.h"

namespace {

using doubles::EventDevice;

class CyclesTest : public CoreTest {
protected:
    // Clock and devices both at `clock`, horizon as given, no batch open.
    void start_at(u64 clock, u64 horizon)
    {
        psx_cycle_count = clock;
        psx_cycles_resync_after_restore(nullptr);
        for (EventDevice* d : all_devices())
            d->time = clock;
        psx_next_service_cycle = horizon;
        doubles::calls.clear();
    }

    // The devices the service advances (the SPU sample event reads the clock itself).
    static std::vector<EventDevice*> all_devices()
    {
        return {&doubles::sio, &doubles::cdrom, &doubles::dma, &doubles::timers, &doubles::vblank};
    }

    static void expect_devices_at(u64 cycle)
    {
        for (EventDevice* d : all_devices())
            EXPECT_EQ(d->time, cycle) << "a device is not current";
    }
};

// ---- Charges, batches and the horizon ----

struct ChargeCase {
    const char* name;
    u64 horizon_ahead;  // horizon = clock + this; 0 = due now
    u32 batch;
    u32 limit;
    i32 defer;
    i32 in_service;
    u32 n;
    // Expected afterwards.
    u64 clock_added;
    u32 batch_after;
    u32 limit_after;
    bool serviced;
};

class ChargeTable : public CyclesTest, public ::testing::WithParamInterface<ChargeCase> {};

TEST_P(ChargeTable, ChargeGoesToTheBatchOrTheClock)
{
    const ChargeCase& c = GetParam();
    const u64 clock = 5000;
    start_at(clock, clock + c.horizon_ahead);
    g_psx_cyc_batch = c.batch;
    g_psx_cyc_batch_limit = c.limit;
    g_psx_cyc_bb_defer = c.defer;
    psx_set_device_service(c.in_service);
    psx_cyc_charge(c.n);
    EXPECT_EQ(psx_cycle_count, clock + c.clock_added);
    EXPECT_EQ(g_psx_cyc_batch, c.batch_after);
    EXPECT_EQ(g_psx_cyc_batch_limit, c.limit_after);
    EXPECT_EQ(doubles::timers.time != clock, c.serviced) << "device service ran";
    if (c.serviced)
        expect_devices_at(psx_cycle_count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChargeTable,
    ::testing::Values(
        //        name                     ahead  batch limit defer svc  n     +clock  batch  limit serviced
        ChargeCase{"OpensBatchWithRoomToHorizon", 10, 0, 0, 0, 0, 3, 0, 3, 10, false},
        ChargeCase{"FillsBatchBelowLimit", 10, 6, 10, 0, 0, 3, 0, 9, 10, false},
        ChargeCase{"ReachingLimitAddsAllAndServices", 10, 9, 10, 0, 0, 3, 12, 0, 0, true},
        ChargeCase{"FirstChargeIntoWideBatchIsNotCapped", 1000, 0, 0, 0, 0, 100, 0, 100, 64, false},
        ChargeCase{"WideBatchCloseAt64WithoutService", 1000, 60, 64, 0, 0, 4, 64, 0, 0, false},
        ChargeCase{"DueHorizonAddsAtOnce", 0, 0, 0, 0, 0, 2, 2, 0, 1, true},
        ChargeCase{"NarrowRoomChargeThatReachesIt", 4, 0, 0, 0, 0, 4, 4, 0, 4, true},
        ChargeCase{"InsideFunctionBatchGrowsPastHorizon", 10, 8, 0, 1, 0, 30, 0, 38, 0, false},
        ChargeCase{"DuringServiceGoesStraightToClock", 0, 7, 10, 0, 1, 5, 5, 7, 10, false},
        ChargeCase{"WrappingSumIsSplitInTwoAdds", 1ull << 40, 0xFFFFFFF0, 0, 1, 0, 0x20,
                   0x100000010ull, 0, 0, false}),
    [](const ::testing::TestParamInfo<ChargeCase>& info) { return std::string(info.param.name); });

TEST_F(CyclesTest, BatchOpenedTenCyclesBeforeTheHorizonClosesThere)
{
    start_at(100, 110);
    psx_cyc_charge(3);
    EXPECT_EQ(g_psx_cyc_batch_limit, 10u);
    EXPECT_EQ(psx_get_cycle_count(), 103u) << "the clock with the open batch";
    psx_cyc_charge(3);
    psx_cyc_charge(3);
    EXPECT_EQ(psx_cycle_count, 100u);
    psx_cyc_charge(3);  // 12 >= 10: the whole batch and the charge reach the clock
    EXPECT_EQ(psx_cycle_count, 112u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    expect_devices_at(112);
    EXPECT_EQ(psx_next_service_cycle, 112u + kServiceHorizonCap);
}

TEST_F(CyclesTest, InsideATranslatedFunctionTheServiceWaitsForTheBlockEndFlush)
{
    start_at(0, 10);
    g_psx_cyc_bb_defer = 1;
    for (int i = 0; i < 10; ++i)
        psx_cyc_charge(4);
    EXPECT_EQ(psx_cycle_count, 0u);
    EXPECT_EQ(doubles::timers.time, 0u);
    psx_cyc_batch_flush();
    EXPECT_EQ(psx_cycle_count, 40u);
    expect_devices_at(40);
}

struct DeferEndCase {
    i32 depth;
    i32 depth_after;
    bool flushed;
};

TEST_F(CyclesTest, LeavingATranslatedFunctionFlushesOnlyAtTheOutermostLevel)
{
    const DeferEndCase cases[] = {{2, 1, false}, {1, 0, true}, {0, 0, true}, {-1, -1, false}};
    for (const DeferEndCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        start_at(0, 1000);
        g_psx_cyc_bb_defer = 1;
        psx_cyc_charge(9);
        g_psx_cyc_bb_defer = c.depth;
        psx_cyc_bb_defer_end();
        EXPECT_EQ(g_psx_cyc_bb_defer, c.depth_after);
        EXPECT_EQ(psx_cycle_count, c.flushed ? 9u : 0u);
        EXPECT_EQ(g_psx_cyc_batch, c.flushed ? 0u : 9u);
    }
}

TEST_F(CyclesTest, FlushAndAddTakesTheBatchWithTheCharge)
{
    start_at(0, 1000);
    psx_cyc_charge(5);
    psx_advance_cycles(7);
    EXPECT_EQ(psx_cycle_count, 12u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(g_psx_cyc_batch_limit, 0u);
    EXPECT_EQ(doubles::timers.time, 0u) << "below the horizon nothing is serviced";
    psx_advance_cycles(988);
    expect_devices_at(1000);
}

// ---- The device service loop ----

struct ServiceCase {
    const char* name;
    u64 devices_at;
    u64 clock;
    std::vector<u64> timer_events;
    std::vector<u64> cdrom_events;
    std::vector<u32> expected_steps;
    u64 expected_horizon;
};

class ServiceTable : public CyclesTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceTable, DevicesAdvanceInStepsAsLargeAsTheNearestEventAllows)
{
    const ServiceCase& c = GetParam();
    start_at(c.devices_at, 0);
    doubles::timers.pending.assign(c.timer_events.begin(), c.timer_events.end());
    doubles::cdrom.pending.assign(c.cdrom_events.begin(), c.cdrom_events.end());
    psx_cycle_count = c.clock;
    psx_devices_service_to_now();
    EXPECT_EQ(doubles::timers.steps, c.expected_steps);
    EXPECT_EQ(psx_cycle_count, c.clock) << "the final step ends exactly at the target";
    expect_devices_at(c.clock);
    EXPECT_EQ(psx_next_service_cycle, c.expected_horizon);
    EXPECT_EQ(psx_in_device_service, 0);
    // Every event fired on its own cycle.
    std::vector<u64> due;
    for (u64 e : c.timer_events)
        if (e <= c.clock)
            due.push_back(e);
    EXPECT_EQ(doubles::timers.fired_at, due);
}

std::vector<u64> every(u64 period, u64 last)
{
    std::vector<u64> v;
    for (u64 t = period; t <= last; t += period)
        v.push_back(t);
    return v;
}

std::vector<u32> repeat_pair(u32 a, u32 b, int times)
{
    std::vector<u32> v;
    for (int i = 0; i < times; ++i) {
        v.push_back(a);
        v.push_back(b);
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceTable,
    ::testing::Values(
        ServiceCase{"EventEvery1000Over40000", 0, 40000, every(1000, 41000), {}, repeat_pair(999, 1, 40),
                    41000},
        ServiceCase{"OneEventThenOneLargeStep", 0, 40000, {1000}, {}, {999, 1, 39000}, 40000 + kServiceHorizonCap},
        ServiceCase{"NoEventsOneStep", 500, 3000, {}, {}, {2500}, 3000 + kServiceHorizonCap},
        ServiceCase{"EventBeyondTheTarget", 0, 300, {301}, {}, {300}, 301},
        ServiceCase{"EventOneCycleAwayIsOneStep", 0, 5, {1}, {}, {1, 4}, 5 + kServiceHorizonCap},
        ServiceCase{"NearestOfSeveralDevices", 0, 100, {80}, {30}, {29, 1, 49, 1, 20}, 100 + kServiceHorizonCap},
        ServiceCase{"HorizonIsCapped", 0, 10, {}, {}, {10}, 10 + kServiceHorizonCap}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

TEST_F(CyclesTest, ADeviceAnsweringZeroCountsAsOneCycle)
{
    start_at(0, 0);
    doubles::cdrom.fixed_to_next = 0;
    psx_cycle_count = 3;
    psx_devices_service_to_now();
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{1, 1, 1}));
    EXPECT_EQ(psx_next_service_cycle, 4u);
}

TEST_F(CyclesTest, AHeldVerticalBlankNeitherPinsTheStepsNorTheHorizon)
{
    start_at(0, 0);
    doubles::vblank.pending = {500};
    doubles::vblank.hold = true;  // a guest handler runs: the due vertical blank waits
    psx_cycle_count = 40000;
    psx_devices_service_to_now();
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{499, 1, 39500}));
    EXPECT_TRUE(doubles::vblank.fired_at.empty());
    EXPECT_EQ(psx_next_service_cycle, 40000u + kServiceHorizonCap);

    // Once the hold ends, the first service fires it.
    doubles::vblank.hold = false;
    psx_advance_cycles(kServiceHorizonCap);
    ASSERT_EQ(doubles::vblank.fired_at.size(), 1u);
    EXPECT_EQ(doubles::vblank.fired_at[0], 40000u);
}

// A card transfer's hold runs out by itself after a known time: the devices are stepped to
// that cycle, so the vertical blank fires there and not at the next capped service point.
TEST_F(CyclesTest, TheEndOfACardHoldIsAnEventOfItsOwn)
{
    start_at(0, 0);
    doubles::vblank.pending = {500};
    doubles::vblank.hold = true;
    doubles::vblank_can_fire_in = 2000;  // as the controller reports it while held
    psx_cycle_count = 40000;
    psx_devices_service_to_now();
    ASSERT_GE(doubles::timers.steps.size(), 4u);
    EXPECT_EQ(doubles::timers.steps[0], 499u);
    EXPECT_EQ(doubles::timers.steps[1], 1u);
    EXPECT_EQ(doubles::timers.steps[2], 1999u) << "stepped to just before the hold ends";
    EXPECT_EQ(doubles::timers.steps[3], 1u);
    EXPECT_EQ(psx_next_service_cycle, 40000u + 2000u) << "the horizon stops where the hold ends";
}

TEST_F(CyclesTest, ServiceRequestedInsideAServiceIsIgnored)
{
    start_at(0, 0);
    static bool nested_done;
    nested_done = false;
    doubles::timers.on_advance = [] {
        if (nested_done)
            return;
        nested_done = true;
        psx_devices_service_to_now();  // a device callback that asks for a service
        psx_cyc_charge(6);     // and charges time: it goes straight to the clock
    };
    psx_cycle_count = 100;
    psx_devices_service_to_now();
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{100}));
    EXPECT_EQ(psx_cycle_count, 106u);
}

TEST_F(CyclesTest, IoSyncMakesDevicesExactlyCurrent)
{
    start_at(0, 1000);
    psx_cyc_charge(10);
    psx_devices_mmio_sync();
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(psx_cycle_count, 10u);
    expect_devices_at(10);

    // Already current: no device moves again.
    doubles::calls.clear();
    psx_devices_mmio_sync();
    EXPECT_EQ(doubles::timers.steps.size(), 1u) << "no device was advanced again";

    // An event a register access moved is found by the next sync.
    doubles::timers.pending = {60};
    psx_devices_after_device_access(false);
    psx_devices_mmio_sync();
    EXPECT_EQ(psx_next_service_cycle, 60u);
    EXPECT_EQ(doubles::timers.steps.size(), 1u);
}

// The quiet sync of the bus's own registers: while no event is due it moves only the
// interrupt controller's count and the horizon; a full sync then brings the others on in
// one step, exactly to the clock.
TEST_F(CyclesTest, QuietSyncsLeaveTheDevicesBehindUntilASyncNeedsThem)
{
    start_at(0, 0);
    doubles::timers.pending = {50000};
    psx_devices_mmio_sync();
    ASSERT_EQ(psx_next_service_cycle, kServiceHorizonCap);
    for (u64 clock = 10; clock <= 30000; clock += 10) {
        psx_cyc_charge(10);
        psx_devices_mmio_sync_quiet();
        ASSERT_EQ(psx_cycle_count, clock);
        // The horizon as a scan would place it now: the cap ahead, or the event.
        ASSERT_EQ(psx_next_service_cycle, std::min<u64>(clock + kServiceHorizonCap, 50000));
    }
    EXPECT_EQ(doubles::vblank.time, 30000u) << "the interrupt controller's count moves at every sync";
    EXPECT_EQ(doubles::vblank.steps.size(), 0u) << "...without a step";
    for (EventDevice* d : {&doubles::sio, &doubles::cdrom, &doubles::dma, &doubles::timers})
        EXPECT_EQ(d->time, 0u) << "the others stay where they were";

    psx_cyc_charge(5);
    psx_devices_mmio_sync();
    expect_devices_at(30005);
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{30005})) << "one step, no scan was needed";
    EXPECT_EQ(doubles::vblank.steps, (std::vector<u32>{5}));

    // The devices left behind are caught up wherever their state is read, to the last sync.
    psx_cyc_charge(20);
    psx_devices_mmio_sync_quiet();
    psx_cyc_charge(7);
    psx_devices_catch_up();
    expect_devices_at(30025);
    EXPECT_EQ(psx_get_cycle_count(), 30032u) << "the clock and its open batch are left as they were";
    EXPECT_EQ(g_psx_cyc_batch, 7u);
}

// An access exactly at an event's cycle sees the event: the charge that reaches the horizon
// services the devices first; one cycle earlier nothing is due and the sync stays quiet.
TEST_F(CyclesTest, AQuietSyncAtAnEventsCycleServicesIt)
{
    start_at(0, 0);
    doubles::timers.pending = {100};
    psx_devices_mmio_sync();
    psx_cyc_charge(99);
    psx_devices_mmio_sync_quiet();
    EXPECT_TRUE(doubles::timers.fired_at.empty());
    EXPECT_EQ(doubles::timers.time, 0u);
    psx_cyc_charge(1);
    psx_devices_mmio_sync_quiet();
    EXPECT_EQ(doubles::timers.fired_at, (std::vector<u64>{100}));
    expect_devices_at(100);

    // A horizon dropped to 0 (a vertical blank released by a handler's return) makes the
    // next sync a full one even though no charge came.
    doubles::timers.steps.clear();
    psx_cyc_charge(30);
    psx_devices_mmio_sync_quiet();
    psx_next_service_cycle = 0;
    psx_devices_mmio_sync_quiet();
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{30}));
}

// After a device access the next sync is a full one, and a write syncs again at once; a
// device's timing changed by the host does the same at the next charge.
TEST_F(CyclesTest, AfterADeviceAccessTheNextSyncIsFull)
{
    start_at(0, 0);
    doubles::timers.pending = {5000};
    psx_devices_mmio_sync();
    psx_cyc_charge(10);
    psx_devices_mmio_sync_quiet();
    doubles::timers.pending = {40};  // the write moved the event closer
    psx_devices_after_device_access(true);
    expect_devices_at(10);
    EXPECT_EQ(psx_next_service_cycle, 40u);
    psx_cyc_charge(10);
    psx_devices_mmio_sync_quiet();
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{10, 10})) << "the sync after it was full";
    psx_cyc_charge(30);
    EXPECT_EQ(doubles::timers.fired_at, (std::vector<u64>{40}));

    psx_devices_timing_changed();
    EXPECT_EQ(psx_next_service_cycle, 0u);
    doubles::timers.steps.clear();
    psx_cyc_charge(1);
    psx_cyc_batch_flush();
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{1}));
}

TEST_F(CyclesTest, PostLoadDiagnosticCountsServices)
{
    start_at(0, 0);
    g_plp_cycle_diag = 1;
    g_plp_svc_calls = 0;
    psx_devices_service_to_now();
    psx_devices_service_to_now();
    g_plp_cycle_diag = 0;
    psx_devices_service_to_now();
    EXPECT_EQ(g_plp_svc_calls, 2u);
}

// ---- Exact stepping and lockstep replay ----

TEST_F(CyclesTest, ExactSteppingAdvancesDevicesOneCycleAtATime)
{
    start_at(200, 1000);
    psx_set_event_step_conservative(1);
    psx_cyc_charge(5);
    psx_set_event_step_conservative(0);
    EXPECT_EQ(psx_cycle_count, 205u);
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{1, 1, 1, 1, 1}));
    expect_devices_at(205);
    EXPECT_EQ(psx_next_service_cycle, 0u);
}

TEST_F(CyclesTest, ExactSteppingDoesNotReenterDevicesThatChargeTime)
{
    start_at(0, 0);
    psx_set_event_step_conservative(1);
    static int charges;
    charges = 0;
    doubles::timers.on_advance = [] {
        if (charges++ == 0)
            psx_cyc_charge(3);
    };
    psx_advance_cycles(4);
    psx_set_event_step_conservative(0);
    EXPECT_EQ(doubles::timers.steps, (std::vector<u32>{1, 1, 1, 1}));
    EXPECT_EQ(psx_cycle_count, 7u) << "the callback's 3 cycles reach the clock once";
}

TEST_F(CyclesTest, CycleReplayHoldsTheLiveClockAside)
{
    start_at(9000, 20000);
    EXPECT_EQ(psx_cycle_replay_begin(100), 0) << "only during a lockstep replay";
    EXPECT_EQ(psx_cycle_count, 9000u);

    psx_set_ls_replay_active(1);
    psx_cyc_charge(4);
    EXPECT_EQ(psx_cycle_count, 9000u) << "a replay without a cycle replay charges nothing";
    ASSERT_EQ(psx_cycle_replay_begin(100), 1);
    EXPECT_EQ(psx_cycle_count, 100u);
    psx_cyc_charge(4);
    psx_advance_cycles(6);
    EXPECT_EQ(psx_cycle_replay_begin(5), 0) << "a second begin leaves the clock alone";
    EXPECT_EQ(psx_cycle_count, 110u);
    EXPECT_EQ(psx_cycle_replay_end(), 110u);
    EXPECT_EQ(psx_cycle_count, 9000u);
    EXPECT_EQ(doubles::timers.time, 9000u) << "replayed cycles never reach the devices";
    EXPECT_EQ(psx_cycle_replay_end(), 9000u);
}

// ---- Boot, restore and snapshot ----

TEST_F(CyclesTest, ResyncAfterRestoreForcesAServiceAndEmptiesTheScoreboard)
{
    start_at(0, 1000);
    CPUState ctx;
    cpu_state_setup(&ctx);
    ctx.credit[5] = 4;
    ctx.credit_reg = 5;
    ctx.last_load_dest = 7;
    ctx.pending_load_dest = 9;
    ctx.pending_load_latency = 5;
    g_psx_cyc_bb_defer = 2;
    psx_cyc_charge(30);
    psx_cycle_count = 777777;  // the loader wrote the restored clock
    psx_cycles_resync_after_restore(&ctx);
    EXPECT_EQ(g_psx_cyc_batch, 0u) << "the open batch is dropped";
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
    EXPECT_EQ(ctx.credit[5], 0u);
    EXPECT_EQ(ctx.credit_reg, 0u);
    EXPECT_EQ(ctx.last_load_dest, kNoLoadReg);
    EXPECT_EQ(ctx.pending_load_dest, kNoLoadReg);
    EXPECT_EQ(ctx.pending_load_latency, 0);
    EXPECT_EQ(ctx.muldiv_ready_cycle, 777777u);
    EXPECT_EQ(ctx.gte_ready_cycle, 777777u);
    EXPECT_EQ(doubles::count("dirty_ram_ld_delay_discard"), 1u);
    EXPECT_EQ(doubles::count("dirty_ram_irq_ambient_resync_after_restore"), 1u);

    psx_cyc_charge(1);
    EXPECT_EQ(psx_cycle_count, 777778u) << "horizon 0: the next charge services";
    EXPECT_EQ(psx_next_service_cycle, 777778u + kServiceHorizonCap);
    EXPECT_EQ(doubles::timers.time, 1u) << "devices count only the cycle after the restore point";
}

TEST_F(CyclesTest, SnapshotHoldsTheClockWithTheOpenBatch)
{
    start_at(0x123456789ull, 0x123456789ull + 1000);
    psx_cyc_charge(0x11);
    ASSERT_EQ(snapshot_section_bytes(psx_cycles_snapshot_section), 8u);
    u8 body[8];
    ASSERT_TRUE(snapshot_section_write(psx_cycles_snapshot_section, body, sizeof body));
    u64 saved;
    std::memcpy(&saved, body, 8);
    EXPECT_EQ(saved, 0x12345679Aull);

    psx_cycle_count = 5;
    EXPECT_FALSE(snapshot_section_read(psx_cycles_snapshot_section, body, 7));
    EXPECT_FALSE(snapshot_section_read(psx_cycles_snapshot_section, body, 16));
    EXPECT_EQ(psx_cycle_count, 5u);
    EXPECT_TRUE(snapshot_section_read(psx_cycles_snapshot_section, body, 8));
    EXPECT_EQ(psx_cycle_count, 0x12345679Aull);
}

TEST_F(CyclesTest, ResetForBootZeroesTheClock)
{
    start_at(5000, 9000);
    g_psx_cyc_bb_defer = 3;
    psx_cyc_charge(8);
    psx_set_device_service(1);
    psx_cycles_reset_for_boot();
    EXPECT_EQ(psx_cycle_count, 0u);
    EXPECT_EQ(psx_get_cycle_count(), 0u);
    EXPECT_EQ(psx_next_service_cycle, 0u);
    EXPECT_EQ(psx_in_device_service, 0);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
    // The interpreter starts afresh with the clock, as after a restore.
    EXPECT_EQ(doubles::count("dirty_ram_ld_delay_discard"), 1u);
    EXPECT_EQ(doubles::count("dirty_ram_irq_ambient_resync_after_restore"), 1u);
}

TEST_F(CyclesTest, ExactSteppingSwitchCountsOnlyALeadingOne)
{
    const std::pair<const char*, i32> cases[] = {{"true", 0}, {"0", 0}, {"", 0}, {"1", 1}, {"10", 1}};
    for (const auto& [value, expect] : cases) {
        psx_set_event_step_conservative(0);
        setenv("PSX_EVENT_STEP_CONSERVATIVE", value, 1);
        psx_event_step_conservative_env_init();
        EXPECT_EQ(g_event_step_conservative, expect) << "value \"" << value << "\"";
    }
    unsetenv("PSX_EVENT_STEP_CONSERVATIVE");
    psx_set_event_step_conservative(0);
}

// ---- Idle skip ----

class IdleTest : public CyclesTest {
protected:
    void SetUp() override
    {
        CyclesTest::SetUp();
        cpu_state_setup(&ctx);
        psx_set_idle_skip_enabled(1);
        start_at(10000, 10000 + kServiceHorizonCap);
    }

    // One pass of a polling loop at pc: its cycles, then the interrupt check at its branch.
    void pass(u32 cycles, int countdown_reg = 0)
    {
        psx_advance_cycles(cycles);
        if (countdown_reg)
            ctx.gpr[countdown_reg] -= 1;
        psx_idle_note_check(&ctx, kLoopPc);
    }

    static constexpr u32 kLoopPc = 0x80012340;
    CPUState ctx;
};

TEST_F(IdleTest, CountdownLoopSkipsAfterFourEqualPasses)
{
    doubles::timers.fixed_to_next = 1000;
    g_psx_bus.i_mask = 0x0071;
    ctx.gpr[9] = 15;
    psx_idle_note_check(&ctx, kLoopPc);  // starts tracking
    pass(20, 9);                          // first snapshot
    for (int i = 0; i < 3; ++i)
        pass(20, 9);
    EXPECT_EQ(g_idle_skip_count, 0u);
    u64 before = psx_cycle_count;
    u64 skipped_before = g_idle_skip_cycles;
    pass(20, 9);  // fourth equal pass, register now 10
    EXPECT_EQ(g_idle_skip_count, 1u);
    EXPECT_EQ(psx_cycle_count - before, 20u + 180u) << "9 passes of 20 cycles are charged";
    EXPECT_EQ(g_idle_skip_cycles - skipped_before, 180u);
    EXPECT_EQ(ctx.gpr[9], 1u);
    EXPECT_EQ(g_idle_skip_last_pc, kLoopPc);
    EXPECT_EQ(g_idle_skip_last_quantum, 20u);
    EXPECT_EQ(doubles::timers.last_mask, 0x0071u) << "the horizon counts what I_MASK lets through";
}

struct SpinCase {
    const char* name;
    u32 quantum;
    u32 next_event;
    u64 expected_skip;  // 0 = none
};

class IdleSpinTable : public IdleTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(IdleSpinTable, SpinLoopSkipsWholePassesToTheNextEvent)
{
    const SpinCase& c = GetParam();
    doubles::cdrom.fixed_to_next = c.next_event;
    psx_idle_note_check(&ctx, kLoopPc);
    for (int i = 0; i < 4; ++i)
        pass(c.quantum);
    u64 before = psx_cycle_count;
    pass(c.quantum);
    EXPECT_EQ(psx_cycle_count - before - c.quantum, c.expected_skip);
    EXPECT_EQ(g_idle_skip_count, c.expected_skip ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleSpinTable,
    ::testing::Values(SpinCase{"RoundsUpToWholePasses", 20, 1010, 1020},
                      SpinCase{"EventWithinOnePassNeverSkips", 20, 20, 0},
                      SpinCase{"JustOverOnePass", 20, 21, 40},
                      SpinCase{"AtTheLargestSkip", 20, 1200000, 1200000},
                      SpinCase{"BeyondTheLargestSkip", 20, 1200001, 0},
                      SpinCase{"NoEventAtAll", 100, 0xFFFFFFFF, 0}),
    [](const ::testing::TestParamInfo<SpinCase>& info) { return std::string(info.param.name); });

TEST_F(IdleTest, RefusedSkipLeavesTheCountdownRegisterAlone)
{
    ctx.gpr[4] = 1000000;  // 999,999 passes of 20 would be far beyond the largest skip
    psx_idle_note_check(&ctx, kLoopPc);
    for (int i = 0; i < 6; ++i)
        pass(20, 4);
    EXPECT_EQ(g_idle_skip_count, 0u);
    EXPECT_EQ(ctx.gpr[4], 1000000u - 6);
}

TEST_F(IdleTest, CountdownAtOneNeverSkips)
{
    doubles::timers.fixed_to_next = 1000;
    ctx.gpr[4] = 6;
    psx_idle_note_check(&ctx, kLoopPc);
    for (int i = 0; i < 5; ++i)
        pass(20, 4);
    EXPECT_EQ(ctx.gpr[4], 1u);
    EXPECT_EQ(g_idle_skip_count, 0u);
}

struct NotIdleCase {
    const char* name;
    void (*disturb)(CPUState& ctx, int pass);
};

class IdleNotIdleTable : public IdleTest, public ::testing::WithParamInterface<NotIdleCase> {};

TEST_P(IdleNotIdleTable, LoopsThatDoMoreThanPollAreNeverSkipped)
{
    doubles::timers.fixed_to_next = 100000;
    psx_idle_note_check(&ctx, kLoopPc);
    for (int i = 0; i < 8; ++i) {
        GetParam().disturb(ctx, i);
        pass(20);
    }
    EXPECT_EQ(g_idle_skip_count, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleNotIdleTable,
    ::testing::Values(
        NotIdleCase{"StoresToMemory", [](CPUState&, int i) { psx_write_word(0x80001000, i); }},
        NotIdleCase{"TouchesIo", [](CPUState&, int) { psx_read_word(0x1F801070); }},
        NotIdleCase{"ChangesLo", [](CPUState& c, int i) { c.lo = i; }},
        NotIdleCase{"ChangesTwoRegisters", [](CPUState& c, int) { c.gpr[2] -= 1; c.gpr[3] -= 1; }},
        NotIdleCase{"CountsUp", [](CPUState& c, int) { c.gpr[2] += 1; }},
        NotIdleCase{"CountsDownByTwo", [](CPUState& c, int) { c.gpr[2] -= 2; }},
        NotIdleCase{"UnevenPasses", [](CPUState&, int i) { psx_advance_cycles(i % 2); }},
        NotIdleCase{"PassesLongerThan0x8000", [](CPUState&, int) { psx_advance_cycles(0x8000); }}),
    [](const ::testing::TestParamInfo<NotIdleCase>& info) { return std::string(info.param.name); });

struct OffCase {
    const char* name;
    void (*set)();
};

class IdleOffTable : public IdleTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(IdleOffTable, NeverSkipsWhileDisabledOrInAnExcludedMode)
{
    doubles::timers.fixed_to_next = 100000;
    GetParam().set();
    psx_idle_note_check(&ctx, kLoopPc);
    for (int i = 0; i < 8; ++i)
        pass(20);
    EXPECT_EQ(g_idle_skip_count, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleOffTable,
    ::testing::Values(OffCase{"SwitchOff", [] { psx_set_idle_skip_enabled(0); }},
                      OffCase{"Netplay", [] { doubles::netplay_active = 1; }},
                      OffCase{"SelfCheck", [] { doubles::selfcheck_enabled = 1; }},
                      OffCase{"NativeOverlayRunning", [] { g_idle_note_suppress = 1; }},
                      OffCase{"InsideException", [] { doubles::in_exception = 1; }},
                      OffCase{"CallBailPending", [] { g_psx_call_bail = 1; }},
                      OffCase{"PreciseSlicing", [] { g_psx_precise_slice = 1; psx_plain_access_watch_recompute(); }},
                      OffCase{"LockstepMode", [] { g_ls_mode = 1; psx_plain_access_watch_recompute(); }}),
    [](const ::testing::TestParamInfo<OffCase>& info) { return std::string(info.param.name); });

TEST_F(IdleTest, EnabledAnswerIsOffDuringNetplayAndSelfCheck)
{
    EXPECT_EQ(psx_idle_skip_is_enabled(), 1);
    doubles::netplay_active = 1;
    EXPECT_EQ(psx_idle_skip_is_enabled(), 0);
    doubles::netplay_active = 0;
    doubles::selfcheck_enabled = 1;
    EXPECT_EQ(psx_idle_skip_is_enabled(), 0);
}

TEST_F(IdleTest, NextObservableEventIsAtLeastOneAndCountsTheSpuOnlyWhenUnmasked)
{
    doubles::spu.fixed_to_next = 300;
    doubles::timers.fixed_to_next = 5000;
    g_psx_bus.i_mask = 0;
    EXPECT_EQ(psx_idle_cycles_to_next_observable_event(), 5000u);
    g_psx_bus.i_mask = 1u << 9;
    EXPECT_EQ(psx_idle_cycles_to_next_observable_event(), 300u);
    doubles::timers.fixed_to_next = 0;
    EXPECT_EQ(psx_idle_cycles_to_next_observable_event(), 1u);
}

} // namespace
