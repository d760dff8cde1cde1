// Device time kept by the next event, on the real interrupt controller, root counters and
// DMA: accesses to the bus's own registers leave the devices behind while no event is due,
// and what the guest reads, when its interrupts come and what a snapshot holds are what
// syncing every device at every access gives.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "runtime/machine/device_ports.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/timers.h"
#include "tests/runtime/machine/device_rig.h"

namespace {

constexpr u32 counter_reg(u32 counter, u32 r) { return kTimersBase + 16 * counter + r; }
constexpr u32 kTimer2Bit = 1u << (kIrqLineTimer0 + 2);
constexpr u32 kOneShotTarget = kTimerResetOnTarget | kTimerIrqOnTarget;
constexpr u32 kRepeatTarget = kTimerResetOnTarget | kTimerIrqOnTarget | kTimerIrqRepeat;

void charge(u32 n)
{
    psx_cyc_charge(n);
    psx_cyc_batch_flush();
}

// Counter 2 on the system clock, counting from 0 at the write to its target.
void program_counter2(u32 mode, u32 target)
{
    psx_write_word(counter_reg(2, kTimerRegTarget), target);
    psx_write_word(counter_reg(2, kTimerRegMode), mode);
}

// Polls I_STAT one cycle at a time until `bits` show; the clock at the read that saw them.
u64 poll_until(u32 bits, u32 most)
{
    for (u32 i = 0; i < most; ++i) {
        if (psx_read_word(kIStatAddress) & bits)
            return psx_get_cycle_count();
        charge(1);
    }
    return 0;
}

// ---- What the guest sees, step by step, against syncing everything at every access ----

struct Seen {
    u64 clock;
    u32 address;
    u32 value;
    bool operator==(const Seen&) const = default;
};

struct Outcome {
    std::vector<Seen> reads;
    std::vector<u64> vblanks;
    std::vector<std::pair<u32, i32>> raises;
    std::vector<u8> timers, interrupts, dma;
    // After each read: the nearest event and the service horizon as the syncs placed them.
    std::vector<std::pair<u64, u64>> horizons;
    u64 clock = 0;
};

std::vector<u8> section(SnapshotSection s)
{
    std::vector<u8> out(256);
    SnapshotCodec io = SnapshotCodec::writing(out.data(), out.size());
    EXPECT_TRUE(s(io));
    out.resize(io.offset());
    return out;
}

// A guest-like script: long polls of I_STAT and I_MASK between counter reads and
// reprogramming, acknowledges, ordering-table clears whose completion raises the DMA line,
// across several vertical blanks. eager: every access is made with the devices synced
// first, as if each one were a device access. drive_busy: the CD-ROM says it may not lag
// (as while it reads), so no sync is quiet and every device access after a read that keeps
// the events steps the devices with the one scan after the step.
// port_polls: the serial port's status is polled too, its reads and writes promising to keep
// the events (the double moves nothing), so that the syncs after them may stay quiet.
Outcome run_script(bool eager, bool drive_busy = false, bool port_polls = false)
{
    rig::fresh_machine();
    PsxDevice busy = psx_device_row("cdrom");
    if (drive_busy)
        busy.may_lag = [] { return false; };
    const PsxDeviceRegistration drive(busy);
    PsxDevice port = psx_device_row("sio");
    port.read_keeps_events = [](u32, u32) { return true; };
    port.write_keeps_events = [](u32, u32, u32) { return true; };
    const PsxDeviceRegistration serial(port);
    i_mask = 0x7FF;
    psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | 0x08000000);  // channel 6 enabled
    psx_write_word(kDmaDicrAddress, 0x00C00000);                  // its interrupt, master enable
    Outcome o;
    u32 seed = 12345;
    auto next = [&seed](u32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto before = [eager] {
        if (eager)
            psx_devices_timing_changed();
    };
    auto read = [&](u32 address) {
        before();
        const u32 v = psx_read_word(address);
        o.reads.push_back({psx_get_cycle_count(), address, v});
        o.horizons.emplace_back(g_psx_device_time.next_event, psx_next_service_cycle);
        return v;
    };
    auto write = [&](u32 address, u32 value) {
        before();
        psx_write_word(address, value);
    };
    for (u32 step = 0; step < 6000; ++step) {
        switch (next(16)) {
        case 0:
            write(counter_reg(next(3), kTimerRegTarget), 50 + next(4000));
            write(counter_reg(next(3), kTimerRegMode), next(2) ? kRepeatTarget : kOneShotTarget);
            break;
        case 1:
            read(counter_reg(next(3), kTimerRegCount));
            break;
        case 2:
            read(counter_reg(next(3), kTimerRegMode));
            break;
        case 3: {
            const u32 stat = read(kIStatAddress);
            write(kIStatAddress, ~stat);
            break;
        }
        case 4:
            write(kDmaBase + 0x60, 0x1000 + 4 * next(64));  // channel 6: MADR, BCR, CHCR
            write(kDmaBase + 0x64, 1 + next(32));
            write(kDmaBase + 0x68, 0x11000002);
            break;
        case 5:
            read(kDmaDicrAddress);
            break;
        case 6:
            read(kIMaskAddress);
            break;
        default:
            for (u32 n = next(40); n > 0; --n) {
                charge(1 + next(400));
                read(kIStatAddress);
                if (port_polls && next(3) == 0) {
                    charge(1 + next(20));
                    read(kSioBase + 4);
                    if (next(8) == 0)
                        write(kSioBase + 8, next(256));
                }
            }
            charge(1 + next(3000));
            break;
        }
    }
    o.vblanks = rig::state.gpu.vblank_tick_cycles;
    o.raises = rig::state.irq_raises;
    o.timers = section(timers_snapshot_section);
    o.interrupts = section(interrupts_snapshot_section);
    o.dma = section(dma_snapshot_section);
    o.clock = psx_get_cycle_count();
    return o;
}

class DeviceTime : public DeviceTest {};

TEST_F(DeviceTime, QuietAccessesSeeWhatSyncingEveryDeviceAtEveryAccessGives)
{
    struct Way {
        bool busy, port_polls, one_row, serviced_once;
        const char* name;
        bool lag_after_write = true;
        bool horizon_from_step = true;
    };
    for (const Way way : {Way{false, false, true, true, "the drive idle"}, Way{true, false, true, true, "the drive busy"},
                          Way{false, true, true, true, "the port's status polled"},
                          Way{true, true, true, true, "polled, the drive busy"},
                          Way{false, true, false, true, "polled, every device synced before each access"},
                          Way{false, true, true, false, "polled, the events serviced again after each step"},
                          Way{false, true, true, true, "polled, every sync after a write a full one", false},
                          Way{true, true, true, true, "polled, the drive busy, every sync's step scanned again", true,
                              false}}) {
        SCOPED_TRACE(way.name);
        const bool busy = way.busy;
        const u64 kept = g_io_register_kept_events;
        const u64 behind = g_io_rows_left_behind;
        const u64 serviced = g_io_sync_event_services_saved;
        const u64 lags = g_io_lags_after_write;
        const u64 foreseen = g_io_sync_scans_saved;
        g_io_sync_horizon_from_step_enabled = way.horizon_from_step ? 1 : 0;
        g_io_sync_one_row_enabled = way.one_row ? 1 : 0;
        g_io_sync_events_serviced_once_enabled = way.serviced_once ? 1 : 0;
        g_io_lag_after_write_enabled = way.lag_after_write ? 1 : 0;
        const Outcome lazy = run_script(false, busy, way.port_polls);
        g_io_sync_one_row_enabled = 1;
        g_io_sync_events_serviced_once_enabled = 1;
        g_io_lag_after_write_enabled = 1;
        g_io_sync_horizon_from_step_enabled = 1;
        // While the drive may not lag, the syncs' steps between two accesses that keep the
        // events place the horizon where the scan before them found it.
        if (busy && way.horizon_from_step) {
            EXPECT_GT(g_io_sync_scans_saved - foreseen, 300u) << "the syncs' steps placed the horizons";
        } else if (!way.horizon_from_step) {
            EXPECT_EQ(g_io_sync_scans_saved, foreseen);
        }
        // The counters' and the DMA controller's writes: after most the devices lag again at
        // once (not while the drive may not lag, nor while a write started the channel).
        if (way.lag_after_write && !busy) {
            EXPECT_GT(g_io_lags_after_write - lags, 100u) << "the writes' scans stood";
        } else if (!way.lag_after_write) {
            EXPECT_EQ(g_io_lags_after_write, lags);
        }
        if (way.one_row && way.serviced_once && !busy)
            EXPECT_GT(g_io_sync_event_services_saved - serviced, 300u) << "the steps' services were left out";
        else
            EXPECT_EQ(g_io_sync_event_services_saved, serviced);
        if (way.port_polls) {
            EXPECT_GT(g_io_register_kept_events - kept, 1000u) << "the port's promises were taken";
        }
        if (way.one_row && !busy)
            EXPECT_GT(g_io_rows_left_behind - behind, way.port_polls ? 1000u : 300u) << "syncs moved the accessed device alone";
        else
            EXPECT_EQ(g_io_rows_left_behind, behind);
        const Outcome eager = run_script(true, busy, way.port_polls);
        ASSERT_GT(lazy.vblanks.size(), 3u) << "the script crosses several vertical blanks";
        EXPECT_EQ(lazy.clock, eager.clock);
        ASSERT_EQ(lazy.reads.size(), eager.reads.size());
        for (size_t i = 0; i < lazy.reads.size(); ++i)
            ASSERT_EQ(lazy.reads[i], eager.reads[i]) << "read " << i << " at cycle " << eager.reads[i].clock << " of 0x"
                                                     << std::hex << eager.reads[i].address;
        EXPECT_EQ(lazy.vblanks, eager.vblanks);
        EXPECT_EQ(lazy.raises, eager.raises);
        EXPECT_EQ(lazy.timers, eager.timers) << "the snapshot holds the counters as synced";
        EXPECT_EQ(lazy.interrupts, eager.interrupts);
        EXPECT_EQ(lazy.dma, eager.dma);
    }
}

// A counter reprogrammed while the guest polls I_STAT: the write brings its interrupt
// closer than the event the machine was keeping (the next vertical blank), and the poll sees
// it at exactly its cycle, not one read later.
TEST_F(DeviceTime, AnEventTheWriteMovedCloserIsSeenOnItsCycle)
{
    i_mask = 0x7FF;
    for (int i = 0; i < 50; ++i) {
        charge(7);
        ASSERT_EQ(psx_read_word(kIStatAddress) & kTimer2Bit, 0u);
    }
    EXPECT_LT(g_root_counters.timers[2].count, 350u) << "the counter was left behind by the quiet reads";
    program_counter2(kOneShotTarget, 40);
    const u64 written = psx_get_cycle_count();
    EXPECT_EQ(poll_until(kTimer2Bit, 100), written + 40);
}

// A snapshot loaded while the machine keeps a far event (the vertical blank): the loaded
// counter's interrupt, 30 cycles after the saved clock, is found afresh and seen on its
// cycle.
TEST_F(DeviceTime, ALoadedSnapshotsEventIsFoundAfresh)
{
    i_mask = 0x7FF;
    program_counter2(kOneShotTarget, 30);
    const u64 saved_at = psx_get_cycle_count();
    const std::vector<u8> timers = section(timers_snapshot_section);
    const std::vector<u8> clock = section(psx_cycles_snapshot_section);

    ASSERT_EQ(poll_until(kTimer2Bit, 100), saved_at + 30);
    psx_write_word(kIStatAddress, ~kTimer2Bit);
    // The one-shot counter has no event left: the machine keeps the next vertical blank.
    for (int i = 0; i < 200; ++i) {
        charge(50);
        ASSERT_EQ(psx_read_word(kIStatAddress) & kTimer2Bit, 0u);
    }

    SnapshotCodec t = SnapshotCodec::loading(timers.data(), timers.size());
    ASSERT_TRUE(timers_snapshot_section(t));
    SnapshotCodec c = SnapshotCodec::loading(clock.data(), clock.size());
    ASSERT_TRUE(psx_cycles_snapshot_section(c));
    psx_cycles_resync_after_restore(ctx);
    ASSERT_EQ(psx_get_cycle_count(), saved_at);
    EXPECT_EQ(poll_until(kTimer2Bit, 100), saved_at + 30);
}

// Whatever reads a device's state outside its registers reads it as synced: the counters'
// snapshot and the event horizon after a run of quiet reads.
TEST_F(DeviceTime, ObserversSeeTheDevicesAsOfTheLastSync)
{
    i_mask = 0x7FF;
    program_counter2(kRepeatTarget, 1000);
    const u64 start = psx_get_cycle_count();
    for (int i = 0; i < 60; ++i) {
        charge(10);
        psx_read_word(kIStatAddress);
    }
    const u64 last_sync = psx_get_cycle_count();
    charge(5);  // not synced yet: the devices stand at the last sync
    u16 counts[3], targets[3];
    u32 modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, toggles, fracs);
    EXPECT_EQ(counts[2], last_sync - start);
    EXPECT_EQ(cycles_to_next_event(), 1000 - (last_sync - start));
}

// A device read or write its row promises keeps the events leaves the devices' lag as a read
// of a row whose reads all keep them does: the quiet poll after it leaves the counters
// behind, where the sync before the access left them (at the access when that sync moves
// every device, where they stood before it when it moves the accessed one alone). A read or
// write without the promise, or with the bus refusing the promises, makes the poll after it
// sync the devices.
TEST_F(DeviceTime, ARegistersPromiseKeepsTheLagTheSyncBeforeItFound)
{
    struct Case {
        bool write, promised, enabled, lags, one_row;
    };
    static bool s_promised;
    for (const Case c : {Case{false, true, true, true, false}, Case{false, false, true, false, false},
                         Case{false, true, false, false, false}, Case{true, true, true, true, false},
                         Case{true, false, true, false, false}, Case{true, true, false, false, false},
                         Case{false, true, true, true, true}, Case{false, false, true, false, true},
                         Case{true, true, true, true, true}, Case{true, false, true, false, true}}) {
        SCOPED_TRACE(testing::Message() << (c.write ? "write" : "read") << (c.promised ? ", promised" : "")
                                        << (c.enabled ? ", promises taken" : ", promises refused")
                                        << (c.one_row ? ", the accessed device alone synced" : ""));
        rig::fresh_machine();
        g_io_sync_one_row_enabled = c.one_row ? 1 : 0;
        s_promised = c.promised;
        PsxDevice port = psx_device_row("sio");
        port.read_keeps_events = [](u32, u32) { return s_promised; };
        port.write_keeps_events = [](u32, u32, u32) { return s_promised; };
        const PsxDeviceRegistration serial(port);
        g_io_register_keeps_events_enabled = c.enabled ? 1 : 0;
        i_mask = 0x7FF;
        program_counter2(kRepeatTarget, 60000);
        const u64 start = psx_get_cycle_count();
        charge(100);
        psx_read_word(kIStatAddress);
        charge(10);
        const u64 before_access = g_root_counters.timers[2].count;
        if (c.write)
            psx_write_word(kSioBase + 8, 0);
        else
            psx_read_word(kSioBase + 4);
        const u64 access = psx_get_cycle_count();
        charge(50);
        psx_read_word(kIStatAddress);
        g_io_register_keeps_events_enabled = 1;
        g_io_sync_one_row_enabled = 1;
        // The counter itself, not an observer's view (which catches the devices up).
        EXPECT_EQ(g_root_counters.timers[2].count,
                  !c.lags ? psx_get_cycle_count() - start : c.one_row ? before_access : access - start);
    }
}

// Horizons placed from a step against a scan after every step: the same horizon at every
// point, and the same reads and raises (some raises came, so that there is something to compare).
template <typename Record>
void expect_horizons_as_scanned(const Record& foreseen, const Record& scanned, const char* after)
{
    ASSERT_EQ(foreseen.horizons.size(), scanned.horizons.size());
    for (size_t i = 0; i < scanned.horizons.size(); ++i)
        ASSERT_EQ(foreseen.horizons[i], scanned.horizons[i]) << after << " " << i;
    EXPECT_EQ(foreseen.reads, scanned.reads);
    EXPECT_GT(scanned.raises.size(), 3u) << "events came";
    EXPECT_EQ(foreseen.raises, scanned.raises);
}

// While the drive may not lag, a full sync whose step falls short of the event the last scan
// found places the horizon where a scan after the step would: after every read of the busy
// script, the same nearest event and service horizon, and the same reads, interrupts and
// device state, as scanning again after every such step.
TEST_F(DeviceTime, ASyncsShortStepPlacesTheHorizonAScanWould)
{
    auto run = [](bool from_step, u64* saved) {
        const u64 before = g_io_sync_scans_saved;
        g_io_sync_horizon_from_step_enabled = from_step ? 1 : 0;
        Outcome o = run_script(false, true, true);
        g_io_sync_horizon_from_step_enabled = 1;
        *saved = g_io_sync_scans_saved - before;
        return o;
    };
    u64 scanned_saved = 0, foreseen_saved = 0;
    const Outcome scanned = run(false, &scanned_saved), foreseen = run(true, &foreseen_saved);
    EXPECT_EQ(scanned_saved, 0u);
    EXPECT_GT(foreseen_saved, 300u) << "the syncs' steps placed the horizons";
    expect_horizons_as_scanned(foreseen, scanned, "after read");
    EXPECT_EQ(foreseen.vblanks, scanned.vblanks);
    EXPECT_EQ(foreseen.timers, scanned.timers);
    EXPECT_EQ(foreseen.interrupts, scanned.interrupts);
    EXPECT_EQ(foreseen.dma, scanned.dma);
    EXPECT_EQ(foreseen.clock, scanned.clock);
}

// A service whose last step falls short of every event places the horizon where a scan of
// the devices after it would: the same next event and service horizon after every charge, the
// same reads and interrupts, with the counters' targets, their wraps, the vertical blanks and a
// DMA's completion ahead, as scanning again after every service.
TEST_F(DeviceTime, AServicesShortLastStepPlacesTheHorizonAScanWould)
{
    struct Horizon {
        u64 next_event, service;
        bool operator==(const Horizon&) const = default;
    };
    struct Run {
        std::vector<Horizon> horizons;
        std::vector<u32> reads;
        std::vector<std::pair<u32, i32>> raises;
        u64 saved = 0;
    };
    auto run = [](bool from_step) {
        rig::fresh_machine();
        g_service_horizon_from_step_enabled = from_step ? 1 : 0;
        const u64 saved = g_service_scans_saved;
        i_mask = 0x7FF;
        psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | 0x08000000);
        psx_write_word(kDmaDicrAddress, 0x00C00000);
        program_counter2(kRepeatTarget, 3000);
        psx_write_word(counter_reg(0, kTimerRegTarget), 700);
        psx_write_word(counter_reg(0, kTimerRegMode), kOneShotTarget);
        Run out;
        u32 seed = 99;
        for (u32 i = 0; i < 3000; ++i) {
            seed = seed * 1103515245u + 12345u;
            psx_cyc_charge(1 + (seed >> 8) % 900);
            psx_cyc_batch_flush();
            out.horizons.push_back({g_psx_device_time.next_event, psx_next_service_cycle});
            if (i % 97 == 0)
                out.reads.push_back(psx_read_half(counter_reg(2, kTimerRegCount)));
            if (i % 400 == 0) {
                psx_write_word(kDmaBase + 0x60, 0x1000);
                psx_write_word(kDmaBase + 0x64, 1 + (seed >> 20) % 32);
                psx_write_word(kDmaBase + 0x68, 0x11000002);
            }
        }
        out.raises = rig::state.irq_raises;
        out.saved = g_service_scans_saved - saved;
        g_service_horizon_from_step_enabled = 1;
        return out;
    };
    const Run scanned = run(false), foreseen = run(true);
    EXPECT_EQ(scanned.saved, 0u);
    EXPECT_GT(foreseen.saved, 300u) << "the services' last steps placed the horizons";
    expect_horizons_as_scanned(foreseen, scanned, "after charge");
}

// A GPU list of a few nodes, its walker waiting out each node's words (their counts from
// the seed), started on channel 2.
void start_gpu_list(u32 seed)
{
    const u32 nodes = 2 + (seed >> 12) % 5;
    for (u32 n = 0; n < nodes; ++n) {
        const u32 at = 0x20000 + 0x40 * n, words = (seed >> (n + 3)) % 12;
        psx_write_word(at, (words << 24) | (n + 1 == nodes ? 0x00FFFFFF : at + 0x40));
        for (u32 w = 1; w <= words; ++w)
            psx_write_word(at + 4 * w, 0);
    }
    psx_write_word(kDmaBase + 0x20, 0x20000);
    psx_write_word(kDmaBase + 0x24, 0);
    psx_write_word(kDmaBase + 0x28, 0x01000401);
}

// Services whose steps count the root counters', the vertical blank's and the SPU sample's
// events down (from one service to the next), and leave the sample event's advance out of the
// steps short of it, give what asking every device at every step gives: the same horizons
// after every charge, reads, interrupts, vertical blanks and audio pumps on the same cycles,
// and the same sections, with the counters on the system clock and a divided one, targets and
// wraps, DMA completions, GPU lists walked and CD-ROM transfers paced by the drive, the sample
// event turned on and off, and a device that charges time inside the services (which moves
// the clock under the counted events), reprograms a counter there and raises and drops the
// drive's data request.
std::vector<u64> s_pump_cycles;
u32 s_charging_advances = 0;

TEST_F(DeviceTime, AServicesCountedEventsAreWhatAskingEveryStepFinds)
{
    struct Run {
        std::vector<std::pair<u64, u64>> horizons;
        std::vector<u32> reads;
        std::vector<std::pair<u32, i32>> raises;
        std::vector<u64> vblanks, pumps;
        std::vector<u8> timers, interrupts, dma;
        u64 clock = 0, told = 0, left_out = 0;
    };
    auto run = [](bool counted, bool left_out) {
        rig::fresh_machine();
        g_service_events_counted_enabled = counted ? 1 : 0;
        g_service_advances_left_out_enabled = left_out ? 1 : 0;
        const u64 told = g_service_event_asks_saved, left = g_service_advances_left_out;
        s_pump_cycles.clear();
        s_charging_advances = 0;
        // A device whose advance charges time now and then, as the GPU's commands may, now and
        // then reprograms a counter from inside the service, as a plugin at the vertical blank
        // may, and raises and drops the drive's data request.
        PsxDevice charging = psx_device_row("mdec");
        charging.advance = [](u32) {
            if (++s_charging_advances % 41 == 0)
                psx_advance_cycles(1 + s_charging_advances % 3);
            if (s_charging_advances % 389 == 0) {
                psx_write_word(counter_reg(0, kTimerRegTarget), 100 + s_charging_advances % 500);
                psx_write_word(counter_reg(0, kTimerRegMode), kRepeatTarget);
            }
            // The drive's data request comes and goes with its own events, as a drive's does.
            if (s_charging_advances % 7 == 0)
                rig::state.cdrom.request = !rig::state.cdrom.request;
        };
        charging.cycles_to_event = [] { return 250 - static_cast<u32>(psx_get_cycle_count() % 250); };
        const PsxDeviceRegistration mdec(charging);
        i_mask = 0x7FF;
        psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | 0x08008800);  // channels 2, 3 and 6
        psx_write_word(kDmaDicrAddress, 0x00CC0000);
        program_counter2(kRepeatTarget | kTimerClockSource1, 900);
        psx_write_word(counter_reg(0, kTimerRegTarget), 700);
        psx_write_word(counter_reg(0, kTimerRegMode), kOneShotTarget);
        psx_write_word(counter_reg(1, kTimerRegMode), kTimerIrqOnWrap | kTimerIrqRepeat);
        rig::state.spu.ctrl = 1u << 6;
        psx_set_midframe_audio_pump([] { s_pump_cycles.push_back(psx_get_cycle_count()); });
        Run out;
        u32 seed = 4242;
        for (u32 i = 0; i < 4000; ++i) {
            seed = seed * 1103515245u + 12345u;
            psx_cyc_charge(1 + (seed >> 8) % (i % 3 == 0 ? 5000 : 600));
            psx_cyc_batch_flush();
            out.horizons.push_back({g_psx_device_time.next_event, psx_next_service_cycle});
            if (i % 61 == 0)
                out.reads.push_back(psx_read_half(counter_reg(i % 3, kTimerRegCount)));
            if (i % 150 == 0) {
                const u32 stat = psx_read_word(kIStatAddress);
                psx_write_word(kIStatAddress, ~stat);
            }
            if (i % 400 == 0) {
                psx_write_word(kDmaBase + 0x60, 0x1000);
                psx_write_word(kDmaBase + 0x64, 1 + (seed >> 20) % 32);
                psx_write_word(kDmaBase + 0x68, 0x11000002);
            }
            if (i % 300 == 100)
                start_gpu_list(seed);
            if (i % 500 == 250) {
                // A CD-ROM transfer, paced by the drive's data request.
                rig::state.cdrom.request = true;
                rig::state.cdrom.words.assign(64, 0xCD00 + i);
                psx_write_word(kDmaBase + 0x30, 0x30000);
                psx_write_word(kDmaBase + 0x34, 64);
                psx_write_word(kDmaBase + 0x38, 0x11000000);
            }
            if (i % 700 == 350) {
                // The SPU's control, written: the double has no registers, so the write's
                // timing change is said here.
                rig::state.spu.ctrl ^= 1u << 6;
                psx_devices_timing_changed();
            }
            if (i % 1100 == 900)
                psx_write_word(counter_reg(0, kTimerRegMode), kOneShotTarget | kTimerClockSource0);
        }
        psx_set_midframe_audio_pump(nullptr);
        out.raises = rig::state.irq_raises;
        out.vblanks = rig::state.gpu.vblank_tick_cycles;
        out.pumps = s_pump_cycles;
        psx_devices_catch_up();
        out.timers = section(timers_snapshot_section);
        out.interrupts = section(interrupts_snapshot_section);
        out.dma = section(dma_snapshot_section);
        out.clock = psx_get_cycle_count();
        out.told = g_service_event_asks_saved - told;
        out.left_out = g_service_advances_left_out - left;
        g_service_events_counted_enabled = 1;
        g_service_advances_left_out_enabled = 1;
        return out;
    };
    const Run asked = run(false, true);
    EXPECT_EQ(asked.told, 0u);
    EXPECT_EQ(asked.left_out, 0u) << "no advance is left out without the counts";
    EXPECT_GT(asked.raises.size(), 20u) << "events came";
    EXPECT_GT(asked.vblanks.size(), 3u);
    EXPECT_GT(asked.pumps.size(), 100u) << "the sample event pumped";
    for (const bool left_out : {false, true}) {
        SCOPED_TRACE(left_out ? "advances left out" : "every advance made");
        const Run counted = run(true, left_out);
        EXPECT_GT(counted.told, 5000u) << "the steps counted events down";
        if (left_out) {
            EXPECT_GT(counted.left_out, 5000u) << "the sample event's advance was left out";
        } else {
            EXPECT_EQ(counted.left_out, 0u);
        }
        ASSERT_EQ(counted.horizons.size(), asked.horizons.size());
        for (size_t i = 0; i < asked.horizons.size(); ++i)
            ASSERT_EQ(counted.horizons[i], asked.horizons[i]) << "after charge " << i;
        EXPECT_EQ(counted.reads, asked.reads);
        EXPECT_EQ(counted.raises, asked.raises);
        EXPECT_EQ(counted.vblanks, asked.vblanks);
        EXPECT_EQ(counted.pumps, asked.pumps);
        EXPECT_EQ(counted.timers, asked.timers);
        EXPECT_EQ(counted.interrupts, asked.interrupts);
        EXPECT_EQ(counted.dma, asked.dma);
        EXPECT_EQ(counted.clock, asked.clock);
    }
}

// A service's steps move the CD-ROM DMA's words in one go, to the word that ends the transfer
// or the drive's sector, where moving a word every cycle would reach it: every horizon the
// code runs to, every word in RAM, each interrupt raised and every device's section must be
// what a word a cycle leaves. A drive double hands over sectors at its own events (its data
// request rises with each and falls once it is read out), of a size its case sets against
// the transfer's, while a GPU list walks, the root counters count and the code charges time
// at random; a sync in the middle of a transfer (a DMA register read) moves the words up to
// it; a transfer may start with credit left over (as a snapshot may load it), which moves words
// at once before the rest go one a cycle. A watching
// double notes the transfer's words, credit and address at events of its own, inside the
// services.
std::deque<u32>* s_sector_words = nullptr;
std::vector<std::array<u64, 4>>* s_watched = nullptr;
constexpr u32 kWatchEvery = 23;
u32 s_sector_size = 0;
u32 s_sectors_given = 0;

TEST_F(DeviceTime, ACdTransfersWordsInAServicesStepsAreWhatAWordACycleLeaves)
{
    struct Case {
        const char* what;
        u32 sector_words;    // handed over at each drive event
        u32 transfer_words;  // each transfer's length
        u32 sector_every;    // the drive's events, cycles apart
        u32 credit = 0;      // left over at each transfer's start
    };
    const Case cases[] = {
        {"a sector longer than the transfer", 96, 40, 700},
        {"a sector shorter than the transfer", 24, 100, 300},
        {"sectors as long as the transfer", 64, 64, 500},
        {"sectors faster than the words go", 48, 130, 40},
        {"credit left over", 64, 100, 400, 9},
        {"credit past the sector's words", 6, 40, 90, 30},
    };
    struct Run {
        std::vector<std::pair<u64, u64>> horizons;
        std::vector<u32> reads, ram;
        std::vector<std::pair<u32, i32>> raises;
        std::vector<u8> timers, interrupts, dma;
        std::vector<std::array<u64, 4>> watched;
        u64 clock = 0, paced = 0, run_words = 0;
        u32 sectors = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = [&c](bool paced, bool runs) {
            rig::fresh_machine();
            g_dma_cd_paced_enabled = paced ? 1 : 0;
            g_dma_cd_runs_enabled = runs ? 1 : 0;
            const u64 scans = g_dma_cd_paced_scans;
            const u64 run_words = g_dma_cd_run_words;
            s_sector_words = &rig::state.cdrom.words;
            s_sector_size = c.sector_words;
            s_sectors_given = 0;
            static u32 s_every = 0;
            s_every = c.sector_every;
            // The drive: at each of its events the next sector's words, its request up.
            PsxDevice drive = psx_device_row("mdec");
            drive.advance = [](u32) {
                if (psx_get_cycle_count() % s_every != 0)
                    return;
                ++s_sectors_given;
                for (u32 w = 0; w < s_sector_size; ++w)
                    s_sector_words->push_back(s_sectors_given << 16 | w);
                rig::state.cdrom.request = true;
            };
            drive.cycles_to_event = [] {
                const u32 in = static_cast<u32>(psx_get_cycle_count() % s_every);
                return in == 0 ? s_every : s_every - in;
            };
            const PsxDeviceRegistration registered(drive);
            Run out;
            s_watched = &out.watched;
            PsxDevice watch = psx_device_row("cdrom");
            watch.advance = [](u32) {
                if (psx_get_cycle_count() % kWatchEvery == 0 && g_dma.cdrom_async.active)
                    s_watched->push_back({psx_get_cycle_count(), g_dma.cdrom_async.remaining, g_dma.cdrom_async.credit,
                                          g_dma.channels[kDmaChCdrom].madr});
            };
            watch.cycles_to_event = [] {
                return kWatchEvery - static_cast<u32>(psx_get_cycle_count() % kWatchEvery);
            };
            const PsxDeviceRegistration watching(watch);
            i_mask = 0x7FF;
            psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | 0x08008800);  // channels 2, 3 and 6
            psx_write_word(kDmaDicrAddress, 0x00CC0000);
            program_counter2(kRepeatTarget | kTimerClockSource1, 900);
            for (u32 a = 0x30000; a < 0x30000 + 4 * 256; a += 4)
                psx_write_word(a, 0xA5A5A5A5);
            u32 seed = 777;
            for (u32 i = 0; i < 3000; ++i) {
                seed = seed * 1103515245u + 12345u;
                charge(1 + (seed >> 8) % (i % 5 == 0 ? 700 : 90));
                out.horizons.push_back({g_psx_device_time.next_event, psx_next_service_cycle});
                if (i % 13 == 0)  // a sync in the middle of a transfer: where its words stand
                    out.reads.push_back(psx_read_word(kDmaBase + 0x30));
                if (i % 150 == 0) {
                    const u32 stat = psx_read_word(kIStatAddress);
                    psx_write_word(kIStatAddress, ~stat);
                }
                if (i % 40 == 0 && (psx_read_word(kDmaBase + 0x38) & 0x01000000) == 0) {
                    // The next transfer, from a place of its own in the buffer.
                    psx_write_word(kDmaBase + 0x30, 0x30000 + 4 * ((i / 40) % 64));
                    psx_write_word(kDmaBase + 0x34, c.transfer_words);
                    psx_write_word(kDmaBase + 0x38, 0x11000000);
                    g_dma.cdrom_async.credit = c.credit;
                }
                if (i % 300 == 100)
                    start_gpu_list(seed);
                // The drive's request falls once the sector is read out, as a drive's does at
                // the guest's next command.
                if (rig::state.cdrom.words.empty())
                    rig::state.cdrom.request = false;
            }
            out.raises = rig::state.irq_raises;
            psx_devices_catch_up();
            for (u32 a = 0x30000; a < 0x30000 + 4 * 400; a += 4)
                out.ram.push_back(psx_read_word(a));
            out.timers = section(timers_snapshot_section);
            out.interrupts = section(interrupts_snapshot_section);
            out.dma = section(dma_snapshot_section);
            out.clock = psx_get_cycle_count();
            out.paced = g_dma_cd_paced_scans - scans;
            out.run_words = g_dma_cd_run_words - run_words;
            out.sectors = s_sectors_given;
            g_dma_cd_paced_enabled = 1;
            g_dma_cd_runs_enabled = 1;
            s_sector_words = nullptr;
            s_watched = nullptr;
            return out;
        };
        // A word a cycle, a word at a time; against it the paced steps, and those with the
        // words moved as runs.
        const Run word_a_cycle = run(false, false);
        EXPECT_EQ(word_a_cycle.paced, 0u);
        EXPECT_EQ(word_a_cycle.run_words, 0u);
        EXPECT_GT(word_a_cycle.sectors, 50u) << "the drive handed over sectors";
        EXPECT_GT(word_a_cycle.watched.size(), 20u) << "transfers ran while the watch looked";
        for (const bool runs : {false, true}) {
            SCOPED_TRACE(runs ? "runs" : "a word at a time");
            const Run paced = run(true, runs);
            EXPECT_GT(paced.paced, 100u) << "the steps took words in one go";
            if (runs)
                EXPECT_GT(paced.run_words, 1000u) << "the words went as runs";
            else
                EXPECT_EQ(paced.run_words, 0u);
            EXPECT_EQ(paced.watched, word_a_cycle.watched) << "each transfer's words, credit and address in the services";
            ASSERT_EQ(paced.horizons.size(), word_a_cycle.horizons.size());
            for (size_t i = 0; i < word_a_cycle.horizons.size(); ++i)
                ASSERT_EQ(paced.horizons[i], word_a_cycle.horizons[i]) << "after charge " << i;
            EXPECT_EQ(paced.reads, word_a_cycle.reads) << "the transfer's address at each sync";
            EXPECT_EQ(paced.ram, word_a_cycle.ram) << "the words in RAM";
            EXPECT_EQ(paced.raises, word_a_cycle.raises);
            EXPECT_EQ(paced.timers, word_a_cycle.timers);
            EXPECT_EQ(paced.interrupts, word_a_cycle.interrupts);
            EXPECT_EQ(paced.dma, word_a_cycle.dma);
            EXPECT_EQ(paced.clock, word_a_cycle.clock);
        }
    }
}

// The sync before an access that keeps events brings the accessed device alone up to it: the
// root counters stay where they stood through the serial port's status polls, and an
// observer, a counter read, or an access that may move an event (which sees every device as
// the full sync leaves it) finds them where syncing every device at every poll leaves them.
TEST_F(DeviceTime, ASyncForOneDeviceLeavesTheOthersWhereTheyStood)
{
    enum class Then { observer, counter_read, port_write };
    for (const Then then : {Then::observer, Then::counter_read, Then::port_write}) {
        SCOPED_TRACE(static_cast<int>(then));
        rig::fresh_machine();
        PsxDevice port = psx_device_row("sio");
        port.read_keeps_events = [](u32, u32) { return true; };
        const PsxDeviceRegistration serial(port);
        i_mask = 0x7FF;
        program_counter2(kRepeatTarget, 60000);
        const u64 start = psx_get_cycle_count();
        charge(100);
        psx_read_word(kIStatAddress);
        charge(10);
        psx_read_word(kSioBase + 4);  // the one-row syncs start from here
        const u16 stood = g_root_counters.timers[2].count;
        const u64 behind = g_io_rows_left_behind;
        for (int i = 0; i < 20; ++i) {
            charge(7);
            psx_read_word(kSioBase + 4);
        }
        EXPECT_EQ(g_io_rows_left_behind - behind, 20u);
        EXPECT_EQ(g_root_counters.timers[2].count, stood) << "the counters stayed behind the polls";
        charge(3);
        const u64 at = psx_get_cycle_count();
        switch (then) {
        case Then::observer: {
            u16 counts[3], targets[3];
            u32 modes[3], toggles[3], fracs[3];
            timers_get_snapshot(counts, modes, targets, toggles, fracs);
            EXPECT_EQ(counts[2], at - 3 - start) << "as of the last sync";
            break;
        }
        case Then::counter_read:
            EXPECT_EQ(psx_read_half(counter_reg(2, kTimerRegCount)), at - start);
            break;
        case Then::port_write:
            psx_write_word(kSioBase + 8, 0);
            EXPECT_GE(g_root_counters.timers[2].count, at - start) << "every device came up before the write";
            break;
        }
    }
}

// A register its row names as leaving it (the drive's status): the syncs before its polls leave
// the row where it stands, as they leave the others, and the next access that reaches its count
// brings it up in one step, by as many cycles as moving it at every poll does. Another register,
// a write where reads alone are named, or the long way move it at each.
TEST_F(DeviceTime, APollOfARegisterThatLeavesItsRowLeavesTheRowWhereItStands)
{
    struct Case {
        const char* name;
        bool on;
        u32 reg;
        bool write;
        bool left;
    };
    static std::vector<u32> steps;
    static constexpr u8 kLeaving[2] = {0x09, 0x01};
    for (const Case c : {Case{"status polled", true, 0, false, true}, Case{"flags polled", true, 3, false, true},
                         Case{"index written", true, 0, true, true}, Case{"the long way", false, 0, false, false},
                         Case{"a register not named", true, 1, false, false},
                         Case{"written where reads alone are named", true, 3, true, false}}) {
        SCOPED_TRACE(c.name);
        rig::fresh_machine();
        PsxDevice drive = psx_device_row("cdrom");
        drive.advance = [](u32 k) { steps.push_back(k); };
        drive.read_keeps_events = [](u32, u32) { return true; };
        drive.write_keeps_events = [](u32, u32, u32) { return true; };
        drive.registers_leaving_row = kLeaving;
        const PsxDeviceRegistration row(drive);
        const i32 was = g_io_sync_leaves_row_enabled;
        g_io_sync_leaves_row_enabled = c.on ? 1 : 0;
        charge(100);
        psx_read_word(kIStatAddress);
        charge(10);
        psx_read_byte(kCdromBase + 1);  // the one-row syncs start from here, the row current
        const u64 from = psx_get_cycle_count();
        steps.clear();
        const u64 left = g_io_syncs_left_row, behind = g_io_rows_left_behind;
        for (int i = 0; i < 20; ++i) {
            charge(7);
            if (c.write)
                psx_write_byte(kCdromBase + c.reg, 0);
            else
                psx_read_byte(kCdromBase + c.reg);
        }
        EXPECT_EQ(g_io_rows_left_behind - behind, 20u) << "one-row syncs";
        EXPECT_EQ(g_io_syncs_left_row - left, c.left ? 20u : 0u);
        EXPECT_EQ(steps.size(), c.left ? 0u : 20u) << "the polls' syncs moved the row";
        charge(5);
        psx_read_byte(kCdromBase + 1);
        u64 moved = 0;
        for (u32 k : steps)
            moved += k;
        EXPECT_EQ(moved, psx_get_cycle_count() - from) << "the row came up to the access";
        if (c.left) {
            EXPECT_EQ(steps.size(), 1u) << "in one step";
        }
        g_io_sync_leaves_row_enabled = was;
    }
}

// The sync that moves the interrupt controller's count alone (before a poll of a register that
// leaves its row) leaves what the one-row sync's long way leaves: over a guest's polls of the
// drive's status and flags and its index writes, between reads of a row with no advance of its
// own (as the GPU's status), counter reads, I_STAT reads (quiet syncs, some with the poll right
// after at the same cycle), the serial port's progress moving, and vertical blanks coming due
// (some while a handler holds them), and the count set other than by the clock (as a
// snapshot's restore sets it) a few cycles short of a blank, the horizon left where it stood,
// so that the count's advance in the sync before the next poll makes the blank due there
// (served inside that sync, which the count-alone way makes out of line), every read sees the
// same clock and value, the nearest event and the horizon stand the same after every access,
// the drive's row moves by the same steps, the same interrupts come on the same cycles, each
// blank is served with the device service's flag up as the long way raises it, and the counts
// of the one-row syncs and of the services they left out are the same.
std::vector<u32> s_drive_steps;
u32 s_serial_seq = 0;
// Each blank as the GPU is told of it: the clock, whether the device service's flag was up,
// and the count of the syncs that moved the count alone (which such a sync moves after its
// service).
struct BlankTold {
    u64 clock;
    i32 in_service;
    u64 count_alone;
};
std::vector<BlankTold> s_blanks_told;
void (*s_rig_vblank_tick)() = nullptr;
void note_blank_told()
{
    s_blanks_told.push_back({psx_get_cycle_count(), psx_in_device_service, g_io_syncs_count_alone});
    s_rig_vblank_tick();
}

TEST_F(DeviceTime, ASyncMovingTheCountAloneLeavesWhatTheLongWayLeaves)
{
    struct Run {
        std::vector<std::array<u64, 5>> seen; // clock, address, value, nearest event, horizon
        std::vector<u32> steps;
        std::vector<std::pair<u32, i32>> raises;
        std::vector<u64> vblanks;
        std::vector<u8> timers, interrupts;
        std::vector<BlankTold> told;
        u64 clock = 0, lean = 0, behind = 0, left = 0, services_saved = 0;
        // Blanks served inside the sync before a poll that moved the count alone.
        u64 served_alone = 0;
    };
    static constexpr u8 kLeaving[2] = {0x09, 0x01};
    auto run = [](bool lean, bool serviced_once) {
        rig::fresh_machine();
        g_io_sync_count_alone_enabled = lean ? 1 : 0;
        g_io_sync_events_serviced_once_enabled = serviced_once ? 1 : 0;
        const u64 lean_before = g_io_syncs_count_alone, behind_before = g_io_rows_left_behind,
                  left_before = g_io_syncs_left_row, saved_before = g_io_sync_event_services_saved;
        s_drive_steps.clear();
        PsxDevice drive = psx_device_row("cdrom");
        drive.advance = [](u32 k) { s_drive_steps.push_back(k); };
        drive.read_keeps_events = [](u32, u32) { return true; };
        drive.write_keeps_events = [](u32, u32, u32) { return true; };
        drive.registers_leaving_row = kLeaving;
        const PsxDeviceRegistration cd(drive);
        PsxDevice status = psx_device_row("gpu");
        status.advance = nullptr;
        status.reads_keep_events = true;
        status.read[2] = [](u32) { return static_cast<u32>(psx_get_cycle_count() * 2654435761u); };
        const PsxDeviceRegistration gpu(status);
        PsxDevice port = psx_device_row("sio");
        port.read_keeps_events = [](u32, u32) { return true; };
        const PsxDeviceRegistration serial(port);
        const u32* serial_seq = g_device_ports.sio_seq;
        s_serial_seq = 0;
        g_device_ports.sio_seq = &s_serial_seq;
        s_blanks_told.clear();
        s_rig_vblank_tick = g_device_ports.gpu_vblank_tick;
        g_device_ports.gpu_vblank_tick = note_blank_told;
        i_mask = 0x7FF;
        program_counter2(kRepeatTarget, 7000);
        Run out;
        u32 seed = 777;
        auto next = [&seed](u32 n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        auto note = [&out](u32 address, u32 value) {
            out.seen.push_back(
                {psx_get_cycle_count(), address, value, g_psx_device_time.next_event, psx_next_service_cycle});
        };
        // A poll of the drive's status: whether its sync served a blank and then moved the
        // count alone.
        auto poll_status = [&out] {
            const size_t told = s_blanks_told.size();
            const u64 alone = g_io_syncs_count_alone;
            const u32 v = psx_read_byte(kCdromBase);
            if (s_blanks_told.size() > told && s_blanks_told.back().count_alone == alone &&
                g_io_syncs_count_alone == alone + 1)
                ++out.served_alone;
            return v;
        };
        for (u32 step = 0; step < 5000; ++step) {
            const u32 what = next(17);
            if (what != 8)
                charge(next(4) == 0 ? 1 + next(3000) : 1 + next(30));
            switch (what) {
            case 0:
            case 1:
                note(kCdromBase, poll_status());
                break;
            case 2:
                note(kCdromBase + 3, psx_read_byte(kCdromBase + 3));
                break;
            case 3:
                psx_write_byte(kCdromBase, next(4));
                note(kCdromBase, 0);
                break;
            case 4:
            case 5:
                note(kGpuGp1, psx_read_word(kGpuGp1));
                break;
            case 6:
                note(counter_reg(2, kTimerRegCount), psx_read_half(counter_reg(2, kTimerRegCount)));
                break;
            case 7: {
                const u32 stat = psx_read_word(kIStatAddress);
                note(kIStatAddress, stat);
                if (next(2) == 0)
                    psx_write_word(kIStatAddress, ~stat);
                break;
            }
            case 8:
                // A quiet sync, then the poll at its cycle.
                note(kIStatAddress, psx_read_word(kIStatAddress));
                note(kCdromBase, next(2) == 0 ? poll_status() : psx_read_word(kGpuGp1));
                break;
            case 9:
                ++s_serial_seq; // the serial port moved on: the next service notes it
                break;
            case 10:
                g_irq_check.in_exception ^= 1; // a handler begins or ends, holding a due blank
                break;
            case 11:
                note(kSioBase + 4, psx_read_word(kSioBase + 4));
                break;
            case 16:
                // The count set a few cycles short of a blank, the horizon where it stood: the
                // poll's sync finds the blank due after the count's advance (unless the charge
                // first reaches the horizon, whose service serves it).
                interrupts_set_cycles_since_vblank(vblank_cycles - 1 - next(20));
                charge(1 + next(30));
                note(kCdromBase, poll_status());
                break;
            default:
                note(kCdromBase + 1, psx_read_byte(kCdromBase + 1)); // the row comes up
                break;
            }
        }
        g_irq_check.in_exception = 0;
        g_device_ports.sio_seq = serial_seq;
        psx_devices_catch_up();
        g_device_ports.gpu_vblank_tick = s_rig_vblank_tick;
        out.told = s_blanks_told;
        out.steps = s_drive_steps;
        out.raises = rig::state.irq_raises;
        out.vblanks = rig::state.gpu.vblank_tick_cycles;
        out.timers = section(timers_snapshot_section);
        out.interrupts = section(interrupts_snapshot_section);
        out.clock = psx_get_cycle_count();
        out.lean = g_io_syncs_count_alone - lean_before;
        out.behind = g_io_rows_left_behind - behind_before;
        out.left = g_io_syncs_left_row - left_before;
        out.services_saved = g_io_sync_event_services_saved - saved_before;
        g_io_sync_count_alone_enabled = 1;
        g_io_sync_events_serviced_once_enabled = 1;
        return out;
    };
    for (const bool serviced_once : {true, false}) {
        SCOPED_TRACE(serviced_once ? "the service after the count left out" : "the service after the count made");
        const Run long_way = run(false, serviced_once);
        const Run lean = run(true, serviced_once);
        EXPECT_EQ(long_way.lean, 0u);
        EXPECT_GT(lean.lean, 1000u) << "the syncs moved the count alone";
        EXPECT_GE(long_way.vblanks.size(), 3u) << "blanks came";
        ASSERT_EQ(lean.seen.size(), long_way.seen.size());
        for (size_t i = 0; i < long_way.seen.size(); ++i)
            ASSERT_EQ(lean.seen[i], long_way.seen[i]) << "access " << i << " (clock, address, value, event, horizon)";
        EXPECT_EQ(lean.steps, long_way.steps) << "the drive's row moved by the same steps";
        EXPECT_EQ(lean.raises, long_way.raises);
        EXPECT_EQ(lean.vblanks, long_way.vblanks);
        ASSERT_EQ(lean.told.size(), long_way.told.size());
        for (size_t i = 0; i < long_way.told.size(); ++i) {
            ASSERT_EQ(lean.told[i].clock, long_way.told[i].clock) << "blank " << i;
            ASSERT_EQ(lean.told[i].in_service, long_way.told[i].in_service) << "blank " << i << ": the service's flag";
        }
        EXPECT_EQ(long_way.served_alone, 0u);
        EXPECT_GT(lean.served_alone, 20u) << "blanks served inside a sync that moved the count alone";
        EXPECT_EQ(lean.timers, long_way.timers);
        EXPECT_EQ(lean.interrupts, long_way.interrupts);
        EXPECT_EQ(lean.clock, long_way.clock);
        EXPECT_EQ(lean.behind, long_way.behind) << "one-row syncs";
        EXPECT_EQ(lean.left, long_way.left) << "syncs that left the drive behind";
        EXPECT_GT(lean.left, 500u);
        EXPECT_EQ(lean.services_saved, long_way.services_saved) << "services left out";
    }
}

// The one-row sync's lean way (its commonest shape for a row with no advance of its own, the
// count moving alone, and for a row with one, only the clock kept across it) leaves what its
// whole way leaves: over a guest's polls of the serial port's status (a row whose advance is
// recorded, some of its steps charging a cycle or moving the port's progress on), of a row with
// no advance (as the GPU's status),
// of the root counters, between I_STAT reads (quiet syncs, some with a poll right after at the
// same cycle), polls back to back at one cycle, the serial port's progress moving, vertical
// blanks coming due (some while a handler holds them) and stretches with the host-share clock
// on under another share, every read sees the same clock and value, the nearest event and the
// horizon stand the same after every access, the port's row moves by the same steps, the same
// interrupts come on the same cycles, and the counts of the one-row syncs and of the services
// they left out are the same.
std::vector<u32> s_port_steps;
u32 s_port_charges = 0, s_port_moves = 0;

TEST_F(DeviceTime, AOneRowSyncsLeanWayLeavesWhatItsWholeWayLeaves)
{
    struct Run {
        std::vector<std::array<u64, 5>> seen; // clock, address, value, nearest event, horizon
        std::vector<u32> steps;
        std::vector<std::pair<u32, i32>> raises;
        std::vector<u64> vblanks;
        std::vector<u8> timers, interrupts;
        u64 clock = 0, lean = 0, behind = 0, services_saved = 0;
    };
    auto run = [](bool lean, bool serviced_once) {
        rig::fresh_machine();
        g_io_sync_for_lean_enabled = lean ? 1 : 0;
        g_io_sync_events_serviced_once_enabled = serviced_once ? 1 : 0;
        const u64 lean_before = g_io_syncs_for_lean, behind_before = g_io_rows_left_behind,
                  saved_before = g_io_sync_event_services_saved;
        s_port_steps.clear();
        s_port_charges = s_port_moves = 0;
        PsxDevice port = psx_device_row("sio");
        port.advance = [](u32 k) {
            s_port_steps.push_back(k);
            if (s_port_charges != 0) {
                --s_port_charges;
                psx_advance_cycles(1); // a charge inside the step moves the clock past the devices
            }
            if (s_port_moves != 0) {
                --s_port_moves;
                ++s_serial_seq; // progress the service after the step notes
            }
        };
        port.read_keeps_events = [](u32, u32) { return true; };
        // (Every poll of it brings the row on: the status reads leaving the port are another way's.)
        port.registers_leaving_row = nullptr;
        port.read[2] = [](u32) { return static_cast<u32>(psx_get_cycle_count() * 40503u); };
        const PsxDeviceRegistration serial(port);
        PsxDevice status = psx_device_row("gpu");
        status.advance = nullptr;
        status.reads_keep_events = true;
        status.read[2] = [](u32) { return static_cast<u32>(psx_get_cycle_count() * 2654435761u); };
        const PsxDeviceRegistration gpu(status);
        const u32* serial_seq = g_device_ports.sio_seq;
        s_serial_seq = 0;
        g_device_ports.sio_seq = &s_serial_seq;
        i_mask = 0x7FF;
        // (Its events further apart than the horizon's cap: the cap places some horizons.)
        program_counter2(kRepeatTarget, 40000);
        Run out;
        u32 seed = 4242;
        auto next = [&seed](u32 n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        auto note = [&out](u32 address, u32 value) {
            out.seen.push_back(
                {psx_get_cycle_count(), address, value, g_psx_device_time.next_event, psx_next_service_cycle});
        };
        auto poll = [&note](u32 address) { note(address, psx_read_word(address)); };
        bool shares = false;
        for (u32 step = 0; step < 6000; ++step) {
            const u32 what = next(16);
            if (what != 8 && what != 9)
                charge(next(4) == 0 ? 1 + next(3000) : 1 + next(30));
            switch (what) {
            case 0:
            case 1:
            case 2:
                note(kSioBase + 4, psx_read_word(kSioBase + 4));
                break;
            case 3:
            case 4:
                note(kGpuGp1, psx_read_word(kGpuGp1));
                break;
            case 5:
                note(counter_reg(2, kTimerRegCount), psx_read_half(counter_reg(2, kTimerRegCount)));
                break;
            case 6: {
                const u32 stat = psx_read_word(kIStatAddress);
                note(kIStatAddress, stat);
                if (next(2) == 0)
                    psx_write_word(kIStatAddress, ~stat);
                break;
            }
            case 7:
                // The port's step charging a cycle or two, or moving on (as at a byte's end),
                // or both.
                s_port_charges = next(3);
                s_port_moves = s_port_charges == 0 ? 1 : next(2);
                note(kSioBase + 4, psx_read_word(kSioBase + 4));
                break;
            case 8:
                // A quiet sync, then a poll at its cycle.
                note(kIStatAddress, psx_read_word(kIStatAddress));
                poll(next(2) == 0 ? kSioBase + 4 : kGpuGp1);
                break;
            case 9:
                // Polls back to back at one cycle.
                note(kSioBase + 4, psx_read_word(kSioBase + 4));
                note(kGpuGp1, psx_read_word(kGpuGp1));
                note(kSioBase + 4, psx_read_word(kSioBase + 4));
                break;
            case 10:
                ++s_serial_seq; // the serial port moved on: the next service notes it
                break;
            case 11:
                g_irq_check.in_exception ^= 1; // a handler begins or ends, holding a due blank
                break;
            case 12:
                if (next(8) == 0) {
                    shares = !shares;
                    shares ? host_shares_start() : host_shares_stop();
                }
                break;
            default: {
                const HostShareScope game(HostShare::game);
                poll(next(2) == 0 ? kSioBase + 4 : kGpuGp1);
                break;
            }
            }
        }
        if (shares)
            host_shares_stop();
        g_irq_check.in_exception = 0;
        g_device_ports.sio_seq = serial_seq;
        psx_devices_catch_up();
        out.steps = s_port_steps;
        out.raises = rig::state.irq_raises;
        out.vblanks = rig::state.gpu.vblank_tick_cycles;
        out.timers = section(timers_snapshot_section);
        out.interrupts = section(interrupts_snapshot_section);
        out.clock = psx_get_cycle_count();
        out.lean = g_io_syncs_for_lean - lean_before;
        out.behind = g_io_rows_left_behind - behind_before;
        out.services_saved = g_io_sync_event_services_saved - saved_before;
        g_io_sync_for_lean_enabled = 1;
        g_io_sync_events_serviced_once_enabled = 1;
        return out;
    };
    for (const bool serviced_once : {true, false}) {
        SCOPED_TRACE(serviced_once ? "the service after the count left out" : "the service after the count made");
        const Run whole = run(false, serviced_once);
        const Run lean = run(true, serviced_once);
        EXPECT_EQ(whole.lean, 0u);
        EXPECT_GT(lean.lean, 2000u) << "the syncs went the lean way";
        EXPECT_GE(whole.vblanks.size(), 3u) << "blanks came";
        EXPECT_GT(whole.steps.size(), 1000u) << "the port's row moved at its polls";
        ASSERT_EQ(lean.seen.size(), whole.seen.size());
        for (size_t i = 0; i < whole.seen.size(); ++i)
            ASSERT_EQ(lean.seen[i], whole.seen[i]) << "access " << i << " (clock, address, value, event, horizon)";
        EXPECT_EQ(lean.steps, whole.steps) << "the port's row moved by the same steps";
        EXPECT_EQ(lean.raises, whole.raises);
        EXPECT_EQ(lean.vblanks, whole.vblanks);
        EXPECT_EQ(lean.timers, whole.timers);
        EXPECT_EQ(lean.interrupts, whole.interrupts);
        EXPECT_EQ(lean.clock, whole.clock);
        EXPECT_EQ(lean.behind, whole.behind) << "one-row syncs";
        EXPECT_EQ(lean.services_saved, whole.services_saved) << "services left out";
    }
}

void check_shares_over_polls(u32 polled)
{
    rig::fresh_machine();
    PsxDevice port = psx_device_row("sio");
    port.read_keeps_events = [](u32, u32) { return true; };
    port.registers_leaving_row = nullptr;
    const PsxDeviceRegistration serial(port);
    PsxDevice status = psx_device_row("gpu");
    status.advance = nullptr;
    status.reads_keep_events = true;
    const PsxDeviceRegistration gpu(status);
    charge(100);
    psx_read_word(kIStatAddress);
    charge(10);
    psx_read_word(polled);
    host_shares_start();
    {
        const HostShareScope game(HostShare::game);
        const u64 behind = g_io_rows_left_behind;
        for (int i = 0; i < 20; ++i) {
            charge(7);
            const u64 machine = host_share_ticks(HostShare::machine), game_ticks = host_share_ticks(HostShare::game);
            psx_read_word(polled);
            EXPECT_EQ(host_share_running(), HostShare::game) << i;
            EXPECT_GT(host_share_ticks(HostShare::machine), machine) << i;
            EXPECT_GT(host_share_ticks(HostShare::game), game_ticks) << i << ": the span before the sync";
        }
        EXPECT_EQ(g_io_rows_left_behind - behind, 20u) << "the syncs moved the polled row alone";
        host_shares_stop();
        // Off, with the game's share still the running one.
        const u64 total = host_shares_total();
        for (int i = 0; i < 5; ++i) {
            charge(7);
            psx_read_word(polled);
            EXPECT_EQ(host_share_running(), HostShare::game) << i;
        }
        EXPECT_EQ(host_shares_total(), total);
        EXPECT_EQ(g_io_rows_left_behind - behind, 25u);
    }
    // The machine's share running: nothing changes hands at the syncs either.
    host_shares_start();
    const u64 game_ticks = host_share_ticks(HostShare::game);
    for (int i = 0; i < 5; ++i) {
        charge(7);
        psx_read_word(polled);
        EXPECT_EQ(host_share_running(), HostShare::machine) << i;
    }
    host_shares_stop();
    EXPECT_EQ(host_share_ticks(HostShare::game), game_ticks);
}

// The one-row sync's time is the machine's, whatever code made the access: the share before
// runs again at its end, and with the clock off nothing is counted nor changes hands. So for a
// row with an advance of its own (the serial port's, every poll bringing it on) and for one with
// none (the GPU's, whose syncs move the interrupt controller's count alone).
TEST_F(DeviceTime, AOneRowSyncsTimeGoesToTheMachineAndTheShareBeforeComesBack)
{
    for (const u32 polled : {kSioBase + 4, kGpuGp1}) {
        SCOPED_TRACE(polled == kGpuGp1 ? "a row with no advance" : "a row with an advance");
        check_shares_over_polls(polled);
    }
}

} // namespace
