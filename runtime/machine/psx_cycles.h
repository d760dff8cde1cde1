// The guest clock: one 64-bit count of CPU cycles, a small batch that collects charges
// between block ends, the service horizon at which the devices are brought up to date,
// the device service loop, the idle-loop skipper and the clock's snapshot section.
//
// The charge helpers below are `static inline`: every translated unit gets its own private
// copy (specialised for its constant arguments); all copies work on the same globals.
#pragma once

#include <cstddef>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_state.h"
#include "runtime/platform/psx_types.h"

// ---- Clock state (guest thread only) ----
extern u64 psx_cycle_count;         // the clock without the open batch
extern u64 psx_next_service_cycle;  // service horizon; 0 forces a service at the next add
extern i32 psx_in_device_service;   // charges made meanwhile go straight to the clock
extern u32 g_psx_cyc_batch;         // charged, not yet added to the clock
extern u32 g_psx_cyc_batch_limit;   // room taken when the batch opened (<= 64); 0 = none
extern i32 g_event_step_conservative;  // exact stepping: every add takes the slow path

// Every writer of these two goes through their setters (the block ends watch them).
inline void psx_set_device_service(i32 in_service)
{
    psx_in_device_service = in_service;
    psx_block_end_watch_keep(kBlockEndWatchDeviceService, in_service != 0);
    psx_plain_access_watch_keep(kPlainWatchDeviceService, in_service != 0);
}
inline void psx_set_event_step_conservative(i32 conservative)
{
    g_event_step_conservative = conservative;
    psx_block_end_watch_keep(kBlockEndWatchConservative, conservative != 0);
    psx_plain_access_watch_keep(kPlainWatchConservative, conservative != 0);
}

// The room a new batch may take before it must look at the horizon again.
inline constexpr u32 kBatchRoomCap = 64;
// The service horizon never lies further ahead than this.
inline constexpr u32 kServiceHorizonCap = 0x4000;

// ---- Out-of-line parts ----
// Brings every device up to the clock and sets the next horizon; nothing while a service
// is already running (the running loop covers the cycles).
void psx_devices_service_to_now();
// The slow path of every add: lockstep replay and exact stepping.
void psx_advance_cycles_slow(u32 n);
// Closes the batch and makes the devices exactly current; the bus calls it before every
// access to a device's registers.
void psx_devices_mmio_sync();
// The sync before an access to the registers of the device in table slot `slot`: as
// psx_devices_mmio_sync, but while the devices may lag and no event is due it brings that
// device alone up to the clock (with the rows that move at every sync), leaving the others
// where they stand, behind it (psx_devices_catch_up and every full sync bring them on). For an
// access the device promises keeps events; before one that may move an event the bus calls
// psx_devices_catch_up, which brings the rest up to the same cycle.
void psx_devices_mmio_sync_for(u32 slot);
// Whether the sync before an access that keeps events moves the accessed device alone (1, as
// it starts) or every device (0, the long way, for tests that compare the two); the syncs
// that left other devices behind (a count for tests and benchmarks).
extern i32 g_io_sync_one_row_enabled;
extern u64 g_io_rows_left_behind;
// psx_devices_mmio_sync_for(slot) before an access the row's access_leaves_row promises sees
// nothing of its countdown: in the sync's commonest shape the accessed row too stays where it
// stands (the rows that move at every sync move as ever); in every other shape, or with the
// switch off (0, the long way, for tests that compare the two), the sync for the slot as it
// is. The syncs that left the accessed row behind (a count for tests and benchmarks).
void psx_devices_mmio_sync_leaving_row(u32 slot);
extern i32 g_io_sync_leaves_row_enabled;
extern u64 g_io_syncs_left_row;
// Whether the sync before an access that leaves its row where it stands, which moves the
// interrupt controller's count alone, makes its commonest shape with nothing called, the device
// service's flag raised only around a service of the scheduled events (1, as it starts), or as
// the other one-row syncs make it (0, the long way, for tests that compare the two); the syncs
// made so (a count for tests and benchmarks).
extern i32 g_io_sync_count_alone_enabled;
extern u64 g_io_syncs_count_alone;
// Whether psx_devices_mmio_sync_for makes its commonest shape the lean way (1, as it starts): for a
// row with no advance of its own (the GPU's) the interrupt controller's count moves alone with
// nothing called, as in the sync above; for a row with one, only the clock is kept across its
// advance, the steps after it but the commonest made in a call. Off (0): the one-row sync's whole
// way (the long way, for tests that compare the two). The syncs made so (a count for tests and
// benchmarks).
extern i32 g_io_sync_for_lean_enabled;
extern u64 g_io_syncs_for_lean;
// Whether a service whose last step fell short of every event places the horizon where the
// scan before that step foresaw the nearest one (1, as it starts), or scans the devices again
// (0, the long way, for tests that compare the two); the scans it saved (a count for tests
// and benchmarks).
extern i32 g_service_horizon_from_step_enabled;
extern u64 g_service_scans_saved;
// Likewise for the full sync whose one step, while the devices may not lag, falls short of the
// event the scan at the last sync found (nothing having moved an event since): the horizon is
// placed there again (1, as it starts) or the devices are scanned again (0, the long way, for
// tests that compare the two); the scans it saved (a count for tests and benchmarks).
extern i32 g_io_sync_horizon_from_step_enabled;
extern u64 g_io_sync_scans_saved;
// 1 while a service's steps look for their nearest event, 0 wherever else events are asked for
// (the horizon the code runs to among them). Inside the steps nothing runs but the devices, so
// a device whose work only the service itself sees go on (the CD-ROM DMA's words, landing in
// RAM one a cycle) may give then the cycles until that work changes its course rather than
// the next cycle of it: the steps then move it in one go, the other devices with it.
extern u32 g_psx_service_steps_scan;
// The scans in which the CD-ROM DMA gave such a span (dma.h, g_dma_cd_paced_enabled): the
// steps do not take the end of one for an event the code must stop at.
extern u64 g_dma_cd_paced_scans;
// Whether the sync that moves the accessed device alone leaves out its service of the scheduled
// events after the step when the interrupt controller's advance ended the step with one (1, as
// it starts; 0: it services them again, the long way, for tests that compare the two); the
// services left out (a count for tests and benchmarks).
extern i32 g_io_sync_events_serviced_once_enabled;
extern u64 g_io_sync_event_services_saved;
// The sync of an I/O access that reaches only the bus's own registers (memory control, RAM
// size, I_STAT, and I_MASK reads): no device's state shows there but through the interrupt
// lines, and a line is raised only at a device event. So while no event is due yet this is
// one compare against the machine's next event, which the last service or device access
// found: the interrupt controller's count moves on, the other devices stay where they are
// (psx_devices_catch_up brings them on wherever their state is read), and the horizon moves
// as a full sync would move it. Otherwise, and after an access to a device's registers, it
// is the full sync.
void psx_devices_mmio_sync_quiet();
// The device time the quiet syncs keep: the cycle at which the devices are exactly current
// as every access sees them (the last I/O sync or service; the interrupt controller stands
// there, the other devices may stand behind it), the cycle of the nearest device event as the
// last scan found it (the horizon's uncapped form), and whether a quiet sync may leave the
// devices behind until then: the scan came from a service or a sync, not after a device
// access that may have moved an event, and every device that can lag said it could.
struct PsxDeviceTime {
    u64 due_cycle = 0;
    u64 next_event = 0;
    bool may_lag = false;
};
extern PsxDeviceTime g_psx_device_time;
// Whether the quiet sync of an access at the clock `now` (the batch closed) is its common
// case: no event due yet and nothing keeping the devices from lagging. Not inside a service
// (where the sync does nothing).
[[gnu::always_inline]] inline bool psx_devices_quiet_sync_fits(u64 now)
{
    return g_psx_device_time.may_lag && now < psx_next_service_cycle && !psx_in_device_service;
}
// That common case, for an access at `now`: the interrupt controller's count moves on to it,
// the other devices stay where they are, and the horizon moves as a full sync would move it.
// Only where psx_devices_quiet_sync_fits(now) holds.
void psx_devices_quiet_sync_at(u64 now);
// Brings the GPU list walker's row (the DMA controller's) up to the clock without the open
// batch while its walk goes lazily and a step of it is due there, as the sync before an access
// to the controller's registers brings it, but leaving the batch open: a store into the words
// the walk reads sees them as read so far by the steps the clock has passed (dma.h). Nothing
// inside a service, where the walk moves with the service's steps.
void psx_devices_walker_catch_up();
// After an access to a device's registers: the access may have rescheduled a device's
// event or moved the device on, so the next sync is a full one; after a write the devices
// are synced again at once (the write may have charged time, and the horizon goes where
// the write left the events).
void psx_devices_after_device_access(bool write);
// After a write to the registers of the device in `slot` (kPsxNoSlotWritten: the bus's own
// I_MASK): psx_devices_after_device_access(true), but the scan its sync makes at once lets the
// next sync be a one-row or a quiet one, as a service's scan does, when the write cannot have
// moved what a service notes that the scan does not see: it reached another device than the
// serial port, and the serial port's progress stands where the services last noted it.
inline constexpr u32 kPsxNoSlotWritten = 0xFF;
void psx_devices_after_register_write(u32 slot);
// Whether the scan after such a write stands (1, as it starts) or the next sync is a full one
// as after any device access (0, the long way, for tests that compare the two); the writes
// after which it stood (a count for tests and benchmarks).
extern i32 g_io_lag_after_write_enabled;
extern u64 g_io_lags_after_write;
// Brings the devices the quiet syncs left behind up to the last sync, exactly as the
// accesses since would have left them. Whatever reads or replaces a device's state outside
// its register accesses (snapshots, event queries, a device's reset) calls it first;
// nothing happens inside a service (the service moves them itself) or when none is behind.
void psx_devices_catch_up();
// Until when the devices keep still: with every device able to lag (moving it on in one
// step leaves it as moving it at every access does), the cycle of the nearest device event,
// found by a scan with the devices made current as an I/O access makes them (the batch
// closed); 0 when a device may not lag, or inside a service.
u64 psx_devices_quiet_until();
// A device's timing changed other than through its registers (a host call): the next
// charge services the devices, and the next I/O access syncs them fully.
void psx_devices_timing_changed();
// The clock at 0 for a machine started afresh (the interpreter's counters with it).
void psx_cycles_reset_for_boot();
// After a snapshot load, rewind or self-check restore (ctx may be null).
void psx_cycles_resync_after_restore(CPUState* ctx);
// Cycle replay for lockstep comparison: begin only while a lockstep replay runs.
i32 psx_cycle_replay_begin(u64 cycle);
u64 psx_cycle_replay_end();
void psx_event_step_conservative_env_init();

// ---- Idle-loop skipper ----
extern i32 g_idle_skip_enabled;   // -1 until PSX_IDLE_SKIP is read
// Every writer of g_idle_skip_enabled goes through here (the block ends watch it; -1,
// not read yet, counts as on).
inline void psx_set_idle_skip_enabled(i32 enabled)
{
    g_idle_skip_enabled = enabled;
    psx_block_end_watch_keep(kBlockEndWatchIdleSkip, enabled != 0);
    psx_dispatch_watch(kDispatchWatchIdleSkip, enabled != 0);
}
extern i32 g_idle_note_suppress;  // raised by the native-overlay layer while it runs
extern u64 g_idle_skip_cycles;
extern u64 g_idle_skip_count;
extern u32 g_idle_skip_last_pc;
extern u32 g_idle_skip_last_quantum;
i32 psx_idle_skip_is_enabled();
// Called by the interrupt check with the pc it checks at.
void psx_idle_note_check(CPUState* ctx, u32 pc);
u32 psx_idle_cycles_to_next_observable_event();
// Most cycles one skip may charge.
inline constexpr u32 kIdleSkipMaxCycles = 1200000;

// ---- Snapshot section 6: the clock with the open batch, one little-endian u64 ----
// A load accepts exactly 8 bytes; the loader calls psx_cycles_resync_after_restore afterwards.
class SnapshotCodec;
inline constexpr size_t kCyclesSnapshotBytes = 8;
bool psx_cycles_snapshot_section(SnapshotCodec& io);

// ---- Per-unit helpers ----

// The clock with the open batch.
static inline u64 psx_get_cycle_count()
{
    return psx_cycle_count + g_psx_cyc_batch;
}

// The common tail of every charge that reaches the clock.
static inline void psx_cyc_add_now(u32 n)
{
    if (g_ls_replay_active | g_event_step_conservative) {
        psx_advance_cycles_slow(n);
        return;
    }
    psx_cycle_count += n;
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle)
        psx_devices_service_to_now();
}

// Flush-and-add: the open batch and n reach the clock together.
static inline void psx_advance_cycles(u32 n)
{
    u32 batch = g_psx_cyc_batch;
    if (batch == 0) {
        psx_cyc_add_now(n);
        return;
    }
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    u32 total = batch + n;
    if (total < batch) {  // the u32 sum wrapped: two adds
        psx_cyc_add_now(batch);
        psx_cyc_add_now(n);
        return;
    }
    psx_cyc_add_now(total);
}

// The whole of psx_cyc_charge; the common case is settled inline before it.
static inline void psx_cyc_charge_general(u32 n)
{
    // A charge outside translated code that opens a batch far from the horizon (the
    // interpreter's loads): the room is the cap and the charge is the batch, as below.
    if ((g_ls_replay_active | g_event_step_conservative | psx_in_device_service | g_psx_cyc_bb_defer |
         static_cast<i32>(g_psx_cyc_batch)) == 0) [[likely]] {
        u64 clock = psx_cycle_count, horizon = psx_next_service_cycle;
        if (horizon > clock && horizon - clock >= kBatchRoomCap) [[likely]] {
            g_psx_cyc_batch_limit = kBatchRoomCap;
            g_psx_cyc_batch = n;
            return;
        }
    }
    if (g_ls_replay_active | g_event_step_conservative) {
        psx_advance_cycles(n);
        return;
    }
    if (psx_in_device_service) {
        psx_cycle_count += n;
        return;
    }
    u32 batch = g_psx_cyc_batch;
    u32 sum = batch + n;
    if (sum < batch) {
        psx_advance_cycles(n);
        return;
    }
    if (g_psx_cyc_bb_defer > 0) {
        g_psx_cyc_batch = sum;
        return;
    }
    if (batch == 0) {
        // Opening a batch: the only place a charge looks at the horizon.
        if (psx_cycle_count >= psx_next_service_cycle) {
            g_psx_cyc_batch_limit = 1;
            psx_advance_cycles(n);
            return;
        }
        u64 room = psx_next_service_cycle - psx_cycle_count;
        if (room < kBatchRoomCap) {
            g_psx_cyc_batch_limit = static_cast<u32>(room);
            if (sum >= room)
                psx_advance_cycles(n);
            else
                g_psx_cyc_batch = sum;
        } else {
            g_psx_cyc_batch_limit = kBatchRoomCap;
            g_psx_cyc_batch = sum;
        }
        return;
    }
    if (sum >= g_psx_cyc_batch_limit)
        psx_advance_cycles(n);
    else
        g_psx_cyc_batch = sum;
}

// Inside a translated function with no replay, exact stepping or device service under
// way, a charge that fits only grows the batch.
[[gnu::always_inline]] static inline bool psx_cyc_charge_grows_batch()
{
    return ((g_psx_plain_access_watch & kPlainWatchBatch) == 0) & (g_psx_cyc_bb_defer > 0);
}

// Adds n to the open batch, or to the clock when the batch cannot take it: one test of the
// three switches and the depth for the common case.
[[gnu::always_inline]] static inline void psx_cyc_charge(u32 n)
{
    if (psx_cyc_charge_grows_batch()) [[likely]] {
        u32 batch = g_psx_cyc_batch;
        u32 sum = batch + n;
        if (sum >= batch) [[likely]] {
            g_psx_cyc_batch = sum;
            return;
        }
    }
    psx_cyc_charge_general(n);
}

// n charges of one cycle made back to back while psx_cyc_charge_grows_batch() holds (the
// translated-code kit's runs of plain instructions): the same as n psx_cyc_charge(1).
[[gnu::always_inline]] static inline void psx_cyc_charge_run(u32 n)
{
    u32 batch = g_psx_cyc_batch;
    u32 sum = batch + n;
    if (sum >= batch) [[likely]] {
        g_psx_cyc_batch = sum;
        return;
    }
    for (; n != 0; --n)
        psx_cyc_charge(1);
}

// Whether charges made back to back and adding up to at most `most` cycles may be made as
// one: 1 when each of them only grows the batch (inside a translated function without a
// wrap, or outside one while the open batch stays below its limit), 2 when the first opens
// a batch far from the horizon outside translated code and the rest stay below the room it
// takes (the interpreter's loads), 0 when they must be made apart.
[[gnu::always_inline]] static inline u32 psx_cyc_charges_fit(u32 most)
{
    if ((g_ls_replay_active | g_event_step_conservative | psx_in_device_service) != 0)
        return 0;
    u32 batch = g_psx_cyc_batch;
    if (g_psx_cyc_bb_defer > 0)
        return batch + most >= batch ? 1u : 0u;
    if (batch != 0)
        return static_cast<u64>(batch) + most < g_psx_cyc_batch_limit ? 1u : 0u;
    if (most >= kBatchRoomCap)
        return 0;
    u64 clock = psx_cycle_count, horizon = psx_next_service_cycle;
    return horizon > clock && horizon - clock >= kBatchRoomCap ? 2u : 0u;
}

// Makes the charges psx_cyc_charges_fit allowed (fit 1 or 2) as one of n cycles in all.
[[gnu::always_inline]] static inline void psx_cyc_charge_fitting(u32 fit, u32 n)
{
    if (fit == 2) {
        g_psx_cyc_batch_limit = kBatchRoomCap;
        g_psx_cyc_batch = n;
    } else {
        g_psx_cyc_batch += n;
    }
}

// Closes the batch into the clock.
static inline void psx_cyc_batch_flush()
{
    u32 batch = g_psx_cyc_batch;
    if (batch == 0)
        return;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cyc_add_now(batch);
}

// Leaving a translated function: one nesting level less; the outermost flushes.
static inline void psx_cyc_bb_defer_end()
{
    i32 depth = g_psx_cyc_bb_defer;
    if (depth > 0)
        g_psx_cyc_bb_defer = --depth;
    if (depth == 0)
        psx_cyc_batch_flush();
}
