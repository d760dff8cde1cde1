#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/machine_state.h"

#include "runtime/machine/device_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/timers.h"
#include "runtime/platform/host_env.h"
#include "runtime/machine/machine_hooks.h"

u64 psx_cycle_count = 0;
u64 psx_next_service_cycle = 0;
i32 psx_in_device_service = 0;
u32 g_psx_cyc_batch = 0;
u32 g_psx_cyc_batch_limit = 0;
i32 g_psx_cyc_bb_defer = 0;
i32 g_event_step_conservative = 0;
PsxDeviceTime g_psx_device_time;
i32 g_io_sync_one_row_enabled = 1;
u64 g_io_rows_left_behind = 0;
i32 g_io_sync_leaves_row_enabled = 1;
u64 g_io_syncs_left_row = 0;
i32 g_io_sync_count_alone_enabled = 1;
u64 g_io_syncs_count_alone = 0;
i32 g_io_sync_for_lean_enabled = 1;
u64 g_io_syncs_for_lean = 0;
i32 g_service_horizon_from_step_enabled = 1;
u64 g_service_scans_saved = 0;
u32 g_psx_service_steps_scan = 0;
u64 g_dma_cd_paced_scans = 0;
i32 g_io_sync_events_serviced_once_enabled = 1;
u64 g_io_sync_event_services_saved = 0;
i32 g_service_events_counted_enabled = 1;
u64 g_service_event_asks_saved = 0;
i32 g_service_advances_left_out_enabled = 1;
u64 g_service_advances_left_out = 0;
i32 g_service_walker_alone_enabled = 1;
u64 g_service_walker_alone_steps = 0;
i32 g_io_lag_after_write_enabled = 1;
u64 g_io_lags_after_write = 0;
i32 g_io_sync_horizon_from_step_enabled = 1;
u64 g_io_sync_scans_saved = 0;

i32 g_idle_skip_enabled = -1;
u32 g_psx_block_end_watch = kBlockEndWatchIdleSkip;  // as the flags start
i32 g_idle_note_suppress = 0;
u64 g_idle_skip_cycles = 0;
u64 g_idle_skip_count = 0;
u32 g_idle_skip_last_pc = 0;
u32 g_idle_skip_last_quantum = 0;

namespace {

constexpr u32 kNoEvent = 0xFFFFFFFF;

// Device time. The devices are exactly current at g_psx_device_time.due_cycle, the last I/O
// sync or service: that is what every access and observer sees. The interrupt controller
// always stands there; the other devices may stand at s_devices_synced_cycle, behind it, when
// only quiet syncs came since, and no event of theirs lies between the two (their moving on in
// one step later then leaves them as moving at each sync would have).
u64 s_devices_synced_cycle = 0;
// Rows left further behind. The sync before an access that keeps events brings the accessed
// device's row alone (and the rows that move at every sync) up to it: the other rows stay
// where they stand, by the same promise that lets them lag behind quiet syncs, and
// s_devices_synced_cycle goes on saying where they would stand had that sync moved them all,
// which is where anything that looks at a row before its own next step finds it. While
// s_rows_behind holds, s_row_at gives each slot's row's own cycle (the rows that move at
// every sync aside); otherwise every row stands at s_devices_synced_cycle.
bool s_rows_behind = false;
u64 s_row_at[kPsxDeviceSlots];
// The horizon is what a scan at the last sync found, and nothing since may have moved an
// event: the only access after that sync was a read of registers that keeps events. (A
// quiet sync, a device access that may move an event, a write and any timing change
// clear it; a scan sets it.)
bool s_horizon_scanned = false;
i32 s_cycle_replay_active = 0;
u64 s_cycle_replay_live = 0;

// Idle-loop tracker.
constexpr i32 kNoPattern = -2;
constexpr i32 kNoRegisterChanges = -1;
constexpr i32 kIdleMaxPassCycles = 0x8000;
constexpr u32 kIdleStreakCap = 1000000;
constexpr u32 kIdleStreakToSkip = 3;  // a skip needs more equal passes than this

u32 s_idle_pc = 0;
i32 s_idle_have_snap = 0;
u32 s_idle_gpr[32];
u32 s_idle_hi = 0;
u32 s_idle_lo = 0;
u64 s_idle_last_cycle = 0;
u64 s_idle_last_stores = 0;
u64 s_idle_last_mmio = 0;
u32 s_idle_quantum = 0;
i32 s_idle_progress_reg = kNoPattern;
i32 s_idle_progress_delta = 0;
u32 s_idle_streak = 0;

inline u32 event_distance(u32 cycles)
{
    return cycles == 0 ? 1 : cycles;
}

// The nearest device event, for stepping and for the horizon: the nearest of the device
// table's events. (A vertical blank that is due but held back counts where it can fire: the
// interrupt controller's entry says so.)
u32 nearest_device_event()
{
    const PsxDeviceService& s = g_psx_device_service;
    u32 r = kNoEvent;
    psx_device_rows_each(s.event_count, [&](u32 i) __attribute__((always_inline)) {
        r = std::min(r, event_distance(s.cycles_to_event[i]()));
    });
    return r;
}

// Every device moves on, in the table's service order.
void advance_everything(u32 k)
{
    psx_cycle_count += k;
    const PsxDeviceService& s = g_psx_device_service;
    psx_device_rows_each(s.advance_count, [&](u32 i) __attribute__((always_inline)) { s.advance[i](k); });
}

// For each of the table's event counts that counts down, the clock at which its event lands
// as the last ask in a service's steps found it (kNeverDue: none), or 0, ask; the nearest of
// them (0: one is to be asked); the nearest of those whose rows' advances act only at their
// event (0: one is not known). Every device stands at the clock between the steps, and a step
// never passes the nearest event, so a count asked at one clock is the same count less the
// cycles stepped since, until the clock reaches its event. Between services the devices move
// on by the same cycles, in the syncs' steps without an event or at the next service, so the
// clocks hold there too (a sync's step or a service goes on from where the devices stand,
// whatever a device charged in the last). A charge a device makes while the steps go on moves
// the clock without the devices, and an access that may move an event, a timing change, a
// restore, a reset, exact stepping or a replay's clock may move one: any of them forgets them
// all.
constexpr u64 kNeverDue = ~u64(0);
u64 s_event_due[kPsxMaxDevices] = {};
u64 s_counted_due = 0;
u64 s_short_due = 0;
// The clock at which the nearest event of every row but the DMA controller's lands, as the
// last ask in a service's steps found it (0: not known). Such a clock holds while the rows
// stand behind it, as the counts that count down do, and is forgotten with them.
u64 s_others_due = 0;
// The clocks above are forgotten but not yet cleared: they are read only where the counts are
// asked again (count_events), which clears them first. Forgetting is on every access that
// may move an event, asking far rarer.
bool s_event_dues_stale = false;

void forget_counted_events()
{
    s_event_dues_stale = true;
    s_counted_due = 0;
    s_short_due = 0;
    s_others_due = 0;
}

// The counts that count down at the clock `now`, asking those whose events it reached (or
// that it does not know): the nearest of them, and where the next ones lie.
[[gnu::noinline]] u32 count_events(u64 now)
{
    const PsxDeviceService& s = g_psx_device_service;
    u32 r = kNoEvent;
    u64 nearest = kNeverDue;
    if (s_event_dues_stale) {
        std::fill(std::begin(s_event_due), std::end(s_event_due), 0);
        s_event_dues_stale = false;
    }
    for (u32 j = 0, n = s.counted_count; j < n; ++j) {
        const u32 i = s.counted_events[j];
        u64 due = s_event_due[i];
        if (due > now) {
            ++g_service_event_asks_saved;
        } else {
            const u32 e = s.cycles_to_event[i]();
            due = e == 0 || !s.event_counts_down[i]() ? 0 : e == kNoEvent ? kNeverDue : now + e;
            s_event_due[i] = due;
            if (due == 0)
                r = std::min(r, event_distance(e));
        }
        if (due != 0 && due != kNeverDue)
            r = std::min(r, static_cast<u32>(due - now));
        nearest = std::min(nearest, due);
    }
    s_counted_due = nearest;
    u64 short_due = kNeverDue;
    for (u32 j = 0, n = s.advance_count - s.advance_short_count; j < n; ++j)
        short_due = std::min(short_due, s_event_due[s.short_events[j]]);
    s_short_due = short_due;
    return r;
}

// nearest_device_event() at the clock `now` inside a service's steps: the counts that do not
// count down asked, those that do told from where the last ask found them.
// The nearest of the other rows' events is noted on the way (s_others_due).
inline u32 nearest_counted_event(u64 now)
{
    const PsxDeviceService& s = g_psx_device_service;
    u32 r = kNoEvent, others = kNoEvent;
    psx_device_rows_each(s.asked_count, [&](u32 j) __attribute__((always_inline)) {
        const u32 i = s.asked_events[j];
        const u32 e = event_distance(s.cycles_to_event[i]());
        r = std::min(r, e);
        others = i == s.walker_event ? others : std::min(others, e);
    });
    if (s_counted_due > now) {
        if (s_counted_due != kNeverDue)
            r = std::min(r, static_cast<u32>(s_counted_due - now));
        g_service_event_asks_saved += s.counted_count;
    } else {
        r = std::min(r, count_events(now));
    }
    // (A count that is to be asked leaves the clock unknown.)
    s_others_due = s_counted_due == 0 ? 0 : std::min(s_counted_due, others == kNoEvent ? kNeverDue : now + others);
    return r;
}

// advance_everything(k) inside a service's steps: a step short of the events of the advances
// that act only at their event and end the service order leaves those advances out, unless a
// device charged time in the step (which moves the clock under them: then they are made,
// after the others as ever, and the counts forgotten).
inline void advance_counted(u32 k)
{
    const u64 to = psx_cycle_count += k;
    const PsxDeviceService& s = g_psx_device_service;
    const u32 n = s_short_due > to && g_service_advances_left_out_enabled ? s.advance_short_count : s.advance_count;
    psx_device_rows_each(n, [&](u32 i) __attribute__((always_inline)) { s.advance[i](k); });
    if (psx_cycle_count != to) [[unlikely]] {
        for (u32 i = n; i < s.advance_count; ++i)
            s.advance[i](k);
        forget_counted_events();
    } else {
        g_service_advances_left_out += s.advance_count - n;
    }
}

inline u32 span_of(u64 from, u64 to)
{
    const u64 span = to - from;
    return span > kNoEvent ? kNoEvent : static_cast<u32>(span);
}

// One step to `to` in which no event lies: the devices left behind move on from where they
// stand, the interrupt controller from the last sync, in the table's service order, with
// the clock at the step's end as in every step.
void step_without_event(u64 to)
{
    const u32 behind = span_of(s_devices_synced_cycle, to), since_sync = span_of(g_psx_device_time.due_cycle, to);
    psx_cycle_count = to;
    const PsxDeviceService& s = g_psx_device_service;
    const bool rows_behind = s_rows_behind;
    for (u32 i = 0, n = s.advance_count; i < n; ++i) {
        const u32 k = s.advance_every_sync[i] ? since_sync
                      : rows_behind             ? span_of(s_row_at[s.advance_slot[i]], to)
                                                : behind;
        if (k != 0)
            s.advance[i](k);
    }
    s_rows_behind = false;
    s_devices_synced_cycle = g_psx_device_time.due_cycle = to;
}

// Every row stands at `at` (a service or an exact step moved them all there).
void all_rows_at(u64 at)
{
    s_rows_behind = false;
    s_devices_synced_cycle = g_psx_device_time.due_cycle = at;
}

// Before a step that leaves rows behind: each row's own cycle kept from here.
void rows_fall_behind()
{
    if (!s_rows_behind) {
        // Every slot, so that a row registered meanwhile starts from here too.
        for (u64& at : s_row_at)
            at = s_devices_synced_cycle;
        s_rows_behind = true;
    }
}

// The step of a sync before an access to the row in `slot` that keeps events, as
// step_without_event(to) but moving only that row and the rows that move at every sync; the
// others stay where they stand (but the list walker's, which comes along while its walk goes
// lazily). The clock at the step's end, as in every step. Whether the last row it moved was
// the interrupt controller's, whose advance ends by servicing the scheduled events.
[[gnu::always_inline]] inline bool step_one_row(u64 to, u32 slot)
{
    const PsxDeviceService& s = g_psx_device_service;
    rows_fall_behind();
    const u32 since_sync = span_of(g_psx_device_time.due_cycle, to);
    psx_cycle_count = to;
    // The list walker's row comes along while its walk goes lazily: whatever the access sees,
    // the walk's steps the clock has passed are made.
    u32 rows = s.slot_advances[slot];
    if (dma_walker_lazy() && s.walker_slot != kPsxNoRow)
        rows |= s.slot_advances[s.walker_slot];
    const u32 every = s.every_sync_advances;
    bool serviced = false;
    // The usual shape: the slot's row has at most one advance and one row moves at every sync
    // (the interrupt controller's). The same advances in the same order as the walk below,
    // without looking at the places between them.
    if ((rows & (rows - 1)) == 0 && every != 0 && (every & (every - 1)) == 0) [[likely]] {
        const u32 e = static_cast<u32>(__builtin_ctz(every));
        const auto every_step = [&]() __attribute__((always_inline)) {
            if (since_sync != 0) {
                s.advance[e](since_sync);
                serviced = s.advance[e] == interrupts_advance_cycles;
            }
        };
        if (rows == 0) {
            every_step();
        } else {
            const u32 i = static_cast<u32>(__builtin_ctz(rows));
            const auto own_step = [&]() __attribute__((always_inline)) {
                const u32 at = s.advance_slot[i];
                const u32 k = span_of(s_row_at[at], to);
                s_row_at[at] = to;
                if (k != 0) {
                    s.advance[i](k);
                    serviced = s.advance[i] == interrupts_advance_cycles;
                }
            };
            if (i < e) {
                own_step();
                every_step();
            } else {
                every_step();
                own_step();
            }
        }
        s_devices_synced_cycle = g_psx_device_time.due_cycle = to;
        return serviced;
    }
    const u32 moved = rows | every;
    // The advances past the last one it moves are not looked at (the interrupt controller's
    // moves at every sync: `moved` is never 0 with it).
    const u32 through = moved == 0 ? 0 : 32 - static_cast<u32>(__builtin_clz(moved));
    psx_device_rows_each(through, [&](u32 i) __attribute__((always_inline)) {
        if (((moved >> i) & 1) == 0)
            return;
        u32 k = since_sync;
        if (((rows >> i) & 1) != 0) {
            const u32 at = s.advance_slot[i];
            k = span_of(s_row_at[at], to);
            s_row_at[at] = to;
        }
        if (k != 0) {
            s.advance[i](k);
            serviced = s.advance[i] == interrupts_advance_cycles;
        }
    });
    s_devices_synced_cycle = g_psx_device_time.due_cycle = to;
    return serviced;
}

// step_one_row(to, slot) for the walker's row, without the count of the syncs that left rows
// behind: the walker's advances alone, from the view's list of them. Without `own`, the rows
// that move at every sync alone: the walker's row stays where it stands.
void step_walker_row(u64 to, bool own_too = true)
{
    const PsxDeviceService& s = g_psx_device_service;
    rows_fall_behind();
    const u32 since_sync = span_of(g_psx_device_time.due_cycle, to);
    const u32 own = own_too ? span_of(s_row_at[s.walker_slot], to) : 0;
    if (own_too)
        s_row_at[s.walker_slot] = to;
    psx_cycle_count = to;
    for (u32 j = 0, n = s.walker_advance_count; j < n; ++j) {
        const u32 i = s.walker_advances[j];
        const u32 k = s.advance_every_sync[i] ? since_sync : own;
        if (k != 0)
            s.advance[i](k);
    }
    s_devices_synced_cycle = g_psx_device_time.due_cycle = to;
}

// Inside a service: the devices left behind come up to the last sync.
void catch_up_in_service()
{
    if (s_rows_behind || s_devices_synced_cycle < g_psx_device_time.due_cycle)
        step_without_event(g_psx_device_time.due_cycle);
}

bool devices_may_lag()
{
    const PsxDeviceService& s = g_psx_device_service;
    for (u32 i = 0, n = s.may_lag_count; i < n; ++i)
        if (!s.may_lag[i]())
            return false;
    return true;
}

// The horizon at the nearest device event d cycles ahead (the devices current).
// may_lag: whether quiet syncs may leave the devices behind until that event.
void place_horizon(u32 d, bool may_lag)
{
    g_psx_device_time.next_event = psx_cycle_count + d;
    psx_next_service_cycle = psx_cycle_count + std::min(d, kServiceHorizonCap);
    g_psx_device_time.may_lag = may_lag && devices_may_lag();
    s_horizon_scanned = true;
}

// The horizon as a scan of every device's next event places it.
void set_horizon(bool may_lag)
{
    s_others_due = 0;
    place_horizon(nearest_device_event(), may_lag);
}

// The horizon a scan made at `now` would place, from the event the last one found: every
// event lies as far ahead of now as the scan found it less the cycles since.
void move_horizon(u64 now)
{
    const u64 capped = now + kServiceHorizonCap;
    psx_next_service_cycle = std::min(g_psx_device_time.next_event, capped);
}

// ---- idle skipper ----

bool idle_switch_on()
{
    if (g_idle_skip_enabled < 0)
        psx_set_idle_skip_enabled(host_env_flag_starts_with_1("PSX_IDLE_SKIP") ? 1 : 0);
    return g_idle_skip_enabled != 0;
}

void idle_forget()
{
    s_idle_pc = 0;
    s_idle_streak = 0;
    s_idle_have_snap = 0;
}

void idle_pattern_reset()
{
    s_idle_progress_reg = kNoPattern;
    s_idle_progress_delta = 0;
    s_idle_streak = 0;
    s_idle_quantum = 0;
}

void idle_remember_counters()
{
    s_idle_last_cycle = psx_get_cycle_count();
    s_idle_last_stores = g_guest_store_count;
    s_idle_last_mmio = g_mmio_access_count;
}

void idle_track(u32 pc)
{
    s_idle_pc = pc;
    s_idle_streak = 0;
    s_idle_quantum = 0;
    s_idle_progress_reg = kNoPattern;
    s_idle_progress_delta = 0;
    s_idle_have_snap = 0;
    idle_remember_counters();
}

void idle_snapshot(const CPUState* ctx)
{
    std::memcpy(s_idle_gpr + 1, ctx->gpr + 1, 31 * sizeof(u32));
    s_idle_hi = ctx->hi;
    s_idle_lo = ctx->lo;
    s_idle_have_snap = 1;
    idle_remember_counters();
}

bool idle_bus_moved()
{
    return g_guest_store_count != s_idle_last_stores || g_mmio_access_count != s_idle_last_mmio;
}

// The nearest event the guest could observe: an interrupt its mask lets through, the
// vertical blank, or an SPU sample boundary while the SPU line is enabled.
u32 idle_next_observable_event()
{
    psx_devices_catch_up();
    u32 mask = g_psx_bus.i_mask;
    const PsxDeviceService& s = g_psx_device_service;
    u32 e = kNoEvent;
    for (u32 i = 0, n = s.observable_count; i < n; ++i)
        e = std::min(e, s.cycles_to_observable[i](mask));
    return e;
}

} // namespace

// ---- Device service ----

namespace {

// What every service ends with: the diagnostics' count.
void after_service()
{
    if (g_plp_cycle_diag)
        ++g_plp_svc_calls;
}

// A service due only for steps of the GPU's list walker. While a table goes to the GPU the
// walker steps every few cycles, each step an event of its own, and a service that steps every
// device for each costs more than the code between them. While every other row's next event
// lies past the clock, the steps move the DMA controller's row alone (with the rows that move
// at every sync), as the sync before an access to it does, at the cycles a whole service's
// steps would (the cycle before each step and the step's own, the way to the one before in
// one step); the other rows stay behind, by the same promise that lets them lag, and move on
// later in one step, and so does the walker's after its last step. False when
// the service is not one of these, or when the walker is no longer alone after a step (its
// last one, say): the whole service then goes on from where the devices stand.
bool walker_steps_alone()
{
    const PsxDeviceService& s = g_psx_device_service;
    const u64 now = psx_cycle_count;
    // (The walker is asked before the blank: outside a table's walk, the commonest answer.)
    if (g_service_walker_alone_enabled == 0 || s.walker_event == kPsxNoRow || s_others_due <= now ||
        !g_psx_device_time.may_lag || !g_service_events_counted_enabled || !s.walker_alone() ||
        interrupts_cycles_to_vblank() == 0)
        return false;
    const HostShareScope share(HostShare::machine);
    psx_set_device_service(1);
    psx_cycle_count = g_psx_device_time.due_cycle;
    interrupts_service_scheduled_events();
    // The walker's row stands at its last step (or further behind, where a sync left it): no
    // step of its own lies before the last sync, so its way to the cycle before the next one
    // is one step.
    u64 at = s_rows_behind ? s_row_at[s.walker_slot] : s_devices_synced_cycle;
    u32 e = event_distance(s.walker_cycles());
    while (at + e <= now) {
        const u64 to = at + e;
        if (e > 1)
            step_walker_row(to - 1);
        step_walker_row(to);
        interrupts_service_scheduled_events();
        if (psx_cycle_count != to) {
            // A charge in the step (the walker and the interrupt controller make none): the
            // whole service goes on from the clock it left.
            forget_counted_events();
            psx_cycle_count = now + (psx_cycle_count - to);
            psx_set_device_service(0);
            return false;
        }
        ++g_service_walker_alone_steps;
        at = to;
        // The walk's end may leave the controller other work (a completion to wait out).
        if (!s.walker_alone()) {
            psx_cycle_count = now;
            psx_set_device_service(0);
            return false;
        }
        e = event_distance(s.walker_cycles());
    }
    // The rows that move at every sync come up to the clock; the walker's row waits at its last
    // step for its next, as the others wait for theirs.
    if (g_psx_device_time.due_cycle < now)
        step_walker_row(now, false);
    psx_cycle_count = now;
    place_horizon(static_cast<u32>(std::min<u64>(std::min(at + e, s_others_due) - now, kNoEvent)), true);
    psx_set_device_service(0);
    after_service();
    return true;
}

} // namespace

void psx_devices_service_to_now()
{
    if (psx_in_device_service)
        return;
    if (walker_steps_alone())
        return;
    // The devices' time is the machine's, whatever code's charge brought the service due
    // (the GPU and the SPU take theirs inside).
    const HostShareScope share(HostShare::machine);
    psx_set_device_service(1);
    u64 now = psx_cycle_count;
    // Whether the steps counted the events down (then the scan after them does too).
    bool counted = false;
    // The devices the quiet syncs left behind first: no event lies before the last sync.
    if (s_rows_behind || s_devices_synced_cycle < g_psx_device_time.due_cycle) {
        step_without_event(g_psx_device_time.due_cycle);
        psx_cycle_count = now;
    }
    if (s_devices_synced_cycle < now) {
        psx_cycle_count = s_devices_synced_cycle;
        interrupts_service_scheduled_events();
        // The steps go on from the clock: a charge made there moves it past the devices.
        if (psx_cycle_count != s_devices_synced_cycle)
            forget_counted_events();
        // The nearest event after the last step as the scan before it foresaw it, when that
        // step fell short of the event (0: not foreseen).
        u32 after = 0;
        counted = g_service_events_counted_enabled != 0;
        while (psx_cycle_count < now) {
            u64 span = now - psx_cycle_count;
            u32 remaining = span > kNoEvent ? kNoEvent : static_cast<u32>(span);
            const u64 from = psx_cycle_count;
            g_psx_service_steps_scan = 1;
            const u64 paced = g_dma_cd_paced_scans;
            u32 r = counted ? nearest_counted_event(from) : nearest_device_event();
            g_psx_service_steps_scan = 0;
            u32 step = std::min(r, remaining);
            after = 0;
            if (step == 1 || remaining < r) {
                counted ? advance_counted(step) : advance_everything(step);
                // (The end of a paced span is no event the code must stop at.)
                if (remaining < r && g_dma_cd_paced_scans == paced)
                    after = r == kNoEvent ? kNoEvent : r - step;
            } else if (counted) {
                advance_counted(r - 1);
                advance_counted(1);
            } else {
                // Devices see the cycle just before the event, then the event's own cycle.
                advance_everything(r - 1);
                advance_everything(1);
            }
            interrupts_service_scheduled_events();
            if (counted && psx_cycle_count != from + step)
                forget_counted_events();
        }
        all_rows_at(now);
        // A step short of every event moves each device on along its way to its own next
        // one: a scan now would find the nearest where the last one foresaw it, as many cycles
        // nearer as the step took (unless a device charged time meanwhile). Not while a due
        // vertical blank is held: when it can fire rests on the serial port's progress as
        // the services note it, not on the clock alone.
        if (after != 0 && g_service_horizon_from_step_enabled && psx_cycle_count == now &&
            interrupts_cycles_to_vblank() != 0) {
            place_horizon(after, true);
            ++g_service_scans_saved;
            psx_set_device_service(0);
            after_service();
            return;
        }
    }
    // (A charge in the last step leaves the clock past the devices: no counts there.)
    if (counted && psx_cycle_count == now)
        place_horizon(nearest_counted_event(now), true);
    else
        set_horizon(true);
    psx_set_device_service(0);
    after_service();
}

void psx_advance_cycles_slow(u32 n)
{
    // A replay's clock moves without the devices; exact stepping keeps no counts.
    forget_counted_events();
    if (g_ls_replay_active) {
        if (s_cycle_replay_active)
            psx_cycle_count += n;
        return;
    }
    if (n == 0)
        return;
    if (!g_event_step_conservative) {
        psx_cycle_count += n;
        if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle)
            psx_devices_service_to_now();
        return;
    }
    // Exact stepping. A device callback that charges time while the devices are being
    // stepped only moves the clock: stepping the devices again from inside one of them
    // would re-enter it.
    if (psx_in_device_service) {
        psx_cycle_count += n;
        return;
    }
    psx_set_device_service(1);
    catch_up_in_service();
    interrupts_service_scheduled_events();
    for (;;) {
        while (g_event_step_conservative && n != 1) {
            advance_everything(1);
            interrupts_service_scheduled_events();
            --n;
        }
        u32 v = interrupts_cycles_to_vblank();
        if (v != 0 && v < n) {
            advance_everything(v);
            interrupts_service_scheduled_events();
            n -= v;
            continue;
        }
        break;
    }
    advance_everything(n);
    interrupts_service_scheduled_events();
    psx_set_device_service(0);
    psx_next_service_cycle = 0;
    all_rows_at(psx_cycle_count);
    g_psx_device_time.may_lag = false;
    s_horizon_scanned = false;
}

void psx_devices_mmio_sync()
{
    psx_cyc_batch_flush();
    if (psx_in_device_service)
        return;
    const HostShareScope share(HostShare::machine);
    if (g_psx_device_time.may_lag && psx_cycle_count < psx_next_service_cycle) {
        // No event lies before now (the horizon is never past the next one): a service
        // would make one step, so make it without the scans.
        if (psx_cycle_count != s_devices_synced_cycle) {
            const u64 now = psx_cycle_count;
            psx_set_device_service(1);
            psx_cycle_count = g_psx_device_time.due_cycle;
            interrupts_service_scheduled_events();
            step_without_event(now);
            interrupts_service_scheduled_events();
            psx_set_device_service(0);
        } else {
            // Rows a sync for another device's access left behind come up too.
            psx_devices_catch_up();
        }
        move_horizon(psx_cycle_count);
        s_horizon_scanned = false;
        return;
    }
    if (s_horizon_scanned && psx_cycle_count < psx_next_service_cycle &&
        s_devices_synced_cycle == g_psx_device_time.due_cycle && psx_cycle_count != s_devices_synced_cycle) {
        // The devices are current at the last sync and the scan made there found no event
        // before now, with nothing moved since (a device that may not lag is busy): the
        // service's own scan would find the same, so its one step is made without it, and
        // the scan after the step places the horizon as the service does.
        const u64 now = psx_cycle_count;
        psx_set_device_service(1);
        psx_cycle_count = s_devices_synced_cycle;
        interrupts_service_scheduled_events();
        step_without_event(now);
        interrupts_service_scheduled_events();
        // That step fell short of the event the scan found: as after a service's short last
        // step, a scan now would find it where that one did (unless a device charged time in
        // the step, or a due vertical blank is held, whose firing rests on the serial port's
        // progress rather than on the clock).
        if (g_io_sync_horizon_from_step_enabled && psx_cycle_count == now && interrupts_cycles_to_vblank() != 0) {
            s_others_due = 0;
            place_horizon(span_of(now, g_psx_device_time.next_event), true);
            ++g_io_sync_scans_saved;
        } else {
            set_horizon(true);
        }
        psx_set_device_service(0);
        after_service();
        return;
    }
    if (psx_cycle_count != s_devices_synced_cycle || s_devices_synced_cycle != g_psx_device_time.due_cycle) {
        psx_devices_service_to_now();
    } else {
        psx_devices_catch_up();
        set_horizon(true);
    }
}

namespace {

// The machine's share of the host-share clock over a sync, as HostShareScope(HostShare::machine)
// gives it. A sync is short and frequent: while the machine's share runs already (or the
// clock stands where it was when off), that costs one test at each end, and a switch makes
// only the clock's reading and the charge.
class SyncShare {
public:
    [[gnu::always_inline]] SyncShare() : before_(g_host_shares.current)
    {
        if (before_ != static_cast<u8>(HostShare::machine)) [[unlikely]] {
            HostShareClock& c = g_host_shares;
            if (c.on == 0) {
                before_ = static_cast<u8>(HostShare::machine);
            } else {
                const u64 now = __rdtsc();
                c.ticks[before_] += now - c.since;
                c.since = now;
                c.current = static_cast<u8>(HostShare::machine);
            }
        }
    }
    [[gnu::always_inline]] ~SyncShare()
    {
        if (before_ != static_cast<u8>(HostShare::machine)) [[unlikely]] {
            HostShareClock& c = g_host_shares;
            if (c.on != 0) [[likely]] {
                const u64 now = __rdtsc();
                c.ticks[c.current] += now - c.since;
                c.since = now;
                c.current = before_;
            }
        }
    }
    SyncShare(const SyncShare&) = delete;
    SyncShare& operator=(const SyncShare&) = delete;

private:
    // The share to run again at the end; the machine's when none was switched from.
    u8 before_;
};

// The accessed row's own advance up to now, when it has one: whether that advance services
// the scheduled events (the sync then need not service them again).
[[gnu::always_inline]] inline bool own_row_advance(const PsxDeviceService& s, u32 slot, u32 first, u64 now)
{
    if (first == kPsxNoOwnAdvance)
        return false;
    const u32 own = span_of(s_row_at[slot], now);
    s_row_at[slot] = now;
    if (own == 0)
        return false;
    s.advance[first](own);
    return ((s.servicing_advances >> first) & 1) != 0;
}

// The end of a one-row sync that left the other rows behind, the devices synced at now: the
// service the steps ended with is not made again where the interrupt controller's advance
// (serviced) made it at this clock.
[[gnu::always_inline]] inline void rows_left_behind_at(u64 now, bool serviced)
{
    s_devices_synced_cycle = g_psx_device_time.due_cycle = now;
    if (serviced && psx_cycle_count == now && g_io_sync_events_serviced_once_enabled)
        ++g_io_sync_event_services_saved;
    else if (!interrupts_service_idle())
        interrupts_service_scheduled_events();
    psx_set_device_service(0);
    ++g_io_rows_left_behind;
    move_horizon(psx_cycle_count);
    s_horizon_scanned = false;
}

// Every shape of the one-row sync but the commonest, which psx_devices_mmio_sync_for makes
// itself (the batch already flushed, the clock short of the horizon).
[[gnu::noinline]] void sync_for_rest(u32 slot)
{
    // As the full sync makes it while the devices may lag, but its step moves the accessed
    // row alone, with the rows that move at every sync.
    const SyncShare share;
    const u64 now = psx_cycle_count;
    const PsxDeviceService& s = g_psx_device_service;
    const u32 first = s.slot_advance_first[slot];
    if (now != s_devices_synced_cycle && first != kPsxNoRow &&
        (!dma_walker_lazy() || s.walker_slot == kPsxNoRow || s.walker_slot == slot)) [[likely]] {
        // The usual shape, as step_one_row(now, slot) makes it: the row's one advance (if it
        // has one), then the interrupt controller's, told from the table's view without
        // walking its bits.
        psx_set_device_service(1);
        // The service at the last sync's clock that the step begins with does something only
        // when the serial port moved since or a blank is due: otherwise it is not called.
        if (!interrupts_service_idle()) [[unlikely]] {
            psx_cycle_count = g_psx_device_time.due_cycle;
            interrupts_service_scheduled_events();
        }
        rows_fall_behind();
        const u32 since_sync = span_of(g_psx_device_time.due_cycle, now);
        psx_cycle_count = now;
        bool serviced = own_row_advance(s, slot, first, now);
        if (since_sync != 0) {
            const u32 e = s.every_sync_advance;
            serviced = ((s.servicing_advances >> e) & 1) != 0;
            if (serviced && s.servicing_inline) [[likely]] {
                // The interrupt controller's advance made here: its count moves on, and the
                // service it ends with is called where it would do something.
                interrupts_count_cycles(since_sync);
                if (!interrupts_service_idle()) [[unlikely]]
                    interrupts_service_scheduled_events();
            } else {
                s.advance[e](since_sync);
            }
        }
        rows_left_behind_at(now, serviced);
        return;
    }
    if (now != s_devices_synced_cycle) {
        psx_set_device_service(1);
        psx_cycle_count = g_psx_device_time.due_cycle;
        interrupts_service_scheduled_events();
        // When the interrupt controller moved last, at this clock, its advance has just
        // serviced the scheduled events: nothing has moved since that another service would
        // see.
        if (step_one_row(now, slot) && psx_cycle_count == now && g_io_sync_events_serviced_once_enabled)
            ++g_io_sync_event_services_saved;
        else
            interrupts_service_scheduled_events();
        psx_set_device_service(0);
        ++g_io_rows_left_behind;
    } else if (s_rows_behind) {
        // Nothing has moved since the last sync: only this row may still stand behind it.
        psx_set_device_service(1);
        step_one_row(now, slot);
        psx_set_device_service(0);
        ++g_io_rows_left_behind;
    }
    move_horizon(psx_cycle_count);
    s_horizon_scanned = false;
}

// The interrupt controller's count moved over the cycles since the last sync (unless `counted`:
// it moved on already) and the scheduled events served where the service is not idle; whether
// there were cycles to count.
[[gnu::always_inline]] inline bool count_since_sync(u32 since_sync, bool counted)
{
    if (since_sync == 0)
        return false;
    if (!counted)
        interrupts_count_cycles(since_sync);
    if (!interrupts_service_idle())
        interrupts_service_scheduled_events();
    return true;
}

// The steps of the sync before an access that leaves its row where it stands, where they move
// the interrupt controller's count alone, in every shape but the commonest: no cycles since the
// last sync, the service after the count not left out, or a scheduled event to serve
// (`counted`: the count moved on already, and the service it ends with found something to do).
// The steps sync_for_slot<false> makes then. Without `Leaving`, for a row that has no advance
// of its own (psx_devices_mmio_sync_for's lean way): the same steps, counted as that way's.
template <bool Leaving>
[[gnu::noinline]] void count_alone_rest(u64 now, u32 since_sync, bool counted)
{
    psx_set_device_service(1);
    const bool serviced = count_since_sync(since_sync, counted);
    if (Leaving) {
        ++g_io_syncs_count_alone;
        ++g_io_syncs_left_row;
    } else {
        ++g_io_syncs_for_lean;
    }
    rows_left_behind_at(now, serviced);
}

// The one-row sync's step in its commonest shape (`first`: the row's one advance, or
// kPsxNoOwnAdvance for none or where the access leaves the row): the same steps as
// sync_for_rest makes in that shape, with only what they need kept across the row's advance.
template <bool Own>
[[gnu::always_inline]] inline void own_row_step(u32 slot, u64 now, u32 first)
{
    const PsxDeviceService& s = g_psx_device_service;
    const SyncShare share;
    psx_set_device_service(1);
    rows_fall_behind();
    const u32 since_sync = span_of(g_psx_device_time.due_cycle, now);
    bool serviced = own_row_advance(s, slot, first, now);
    if (since_sync != 0) {
        serviced = true;
        interrupts_count_cycles(since_sync);
        if (!interrupts_service_idle()) [[unlikely]]
            interrupts_service_scheduled_events();
    }
    s_devices_synced_cycle = g_psx_device_time.due_cycle = now;
    if (serviced && psx_cycle_count == now && g_io_sync_events_serviced_once_enabled) [[likely]]
        ++g_io_sync_event_services_saved;
    else if (!interrupts_service_idle())
        interrupts_service_scheduled_events();
    psx_set_device_service(0);
    ++g_io_rows_left_behind;
    if (!Own)
        ++g_io_syncs_left_row;
    move_horizon(psx_cycle_count);
    s_horizon_scanned = false;
}

// The one-row sync for the slot; without `Own`, before an access that sees nothing of the
// row's countdown: in the commonest shape its own advance is left out, as for a row that has
// none (the row stays where it stands, behind the sync, as the others do).
template <bool Own>
[[gnu::always_inline]] inline void sync_for_slot(u32 slot)
{
    if (!g_io_sync_one_row_enabled || !g_psx_device_time.may_lag || psx_in_device_service) [[unlikely]] {
        psx_devices_mmio_sync();
        return;
    }
    psx_cyc_batch_flush();
    const u64 now = psx_cycle_count;
    if (now >= psx_next_service_cycle) [[unlikely]] {
        psx_devices_mmio_sync();
        return;
    }
    const PsxDeviceService& s = g_psx_device_service;
    const u32 inline_first = s.slot_inline_first[slot];
    const u32 first = Own || inline_first == kPsxNoRow ? inline_first : kPsxNoOwnAdvance;
    // The commonest shape, told in a few tests: the clock moved since the last sync, the row
    // has at most one advance, the interrupt controller's (the one row that moves at every
    // sync) is made inline, no walk goes lazily and the service the step begins with has
    // nothing to do.
    if (now == s_devices_synced_cycle || first == kPsxNoRow || dma_walker_lazy() || !interrupts_service_idle())
        [[unlikely]] {
        sync_for_rest(slot);
        return;
    }
    own_row_step<Own>(slot, now, first);
}

// For the sync before an access that leaves its row where it stands: its long way (the switch
// off) and its step as the other one-row syncs make it, each in a call, so that its other ways
// go without a frame.
[[gnu::noinline]] void sync_for_whole(u32 slot)
{
    sync_for_slot<true>(slot);
}

[[gnu::noinline]] void leaving_row_step(u32 slot, u64 now)
{
    own_row_step<false>(slot, now, kPsxNoOwnAdvance);
}

// The one-row sync's commonest shape as own_row_step<true> makes it, in a call, for the lean way's
// shapes that it does not make itself.
[[gnu::noinline]] void own_row_whole(u32 slot, u64 now, u32 first)
{
    own_row_step<true>(slot, now, first);
}

// The steps after the count's own row's advance in the lean way (the device service's flag still
// raised), where they are not its commonest: as own_row_step<true> makes them after that advance
// (`counted`: the interrupt controller's count moved on already, and the service it ends with
// found something to do).
[[gnu::noinline]] void own_row_finish(u64 now, u32 since_sync, bool counted)
{
    const bool serviced = count_since_sync(since_sync, counted);
    ++g_io_syncs_for_lean;
    rows_left_behind_at(now, serviced);
}

// The count-alone steps of the one-row sync at `now` (the batch closed short of the horizon,
// the commonest shape told, the row's own advance none or left out): the interrupt controller's
// count is the one row to move, with nothing called while the service the count ends with has
// nothing to do. `Leaving`: before an access that leaves its row where it stands, with its counts;
// otherwise for a row with no advance of its own (the GPU's), counted as the lean way's.
template <bool Leaving>
[[gnu::always_inline]] inline void count_alone_step(u64 now)
{
    rows_fall_behind();
    const u32 since_sync = span_of(g_psx_device_time.due_cycle, now);
    if (since_sync == 0 || g_io_sync_events_serviced_once_enabled == 0) [[unlikely]] {
        count_alone_rest<Leaving>(now, since_sync, false);
        return;
    }
    interrupts_count_cycles(since_sync);
    if (!interrupts_service_idle()) [[unlikely]] {
        count_alone_rest<Leaving>(now, since_sync, true);
        return;
    }
    s_devices_synced_cycle = g_psx_device_time.due_cycle = now;
    // The count's advance served the events, and nothing has charged time since.
    ++g_io_sync_event_services_saved;
    ++g_io_rows_left_behind;
    if (Leaving) {
        ++g_io_syncs_count_alone;
        ++g_io_syncs_left_row;
    } else {
        ++g_io_syncs_for_lean;
    }
    move_horizon(now);
    s_horizon_scanned = false;
}

// The sync before an access that leaves its row where it stands, from where the batch is closed
// short of the horizon (the clock at `now`): sync_for_slot<false>'s shapes told, each way but
// the commonest taken in a call at the end, so that none needs a frame here. In the commonest
// the interrupt controller's count is the one row to move, and it moves with nothing called
// while the service the count ends with has nothing to do either: nothing else runs inside the
// sync meanwhile, so the device service's flag is raised only where a scheduled event is
// served (out of line), and while the machine's share runs (or the host-share clock is off)
// the share needs no switch.
[[gnu::always_inline]] inline void leaving_row_closed(u32 slot, u64 now)
{
    if (now == s_devices_synced_cycle || g_psx_device_service.slot_inline_first[slot] == kPsxNoRow ||
        dma_walker_lazy() || !interrupts_service_idle()) [[unlikely]] {
        sync_for_rest(slot);
        return;
    }
    if (g_io_sync_count_alone_enabled == 0 ||
        (g_host_shares.current != static_cast<u8>(HostShare::machine) && g_host_shares.on != 0)) {
        leaving_row_step(slot, now);
        return;
    }
    count_alone_step<true>(now);
}

// That sync where the batch reaches the horizon as it closes (or closes through the slow add):
// the close's service first, then the sync from the clock it leaves.
[[gnu::noinline]] void leaving_row_closing(u32 slot)
{
    psx_cyc_batch_flush();
    const u64 now = psx_cycle_count;
    if (now >= psx_next_service_cycle) {
        psx_devices_mmio_sync();
        return;
    }
    leaving_row_closed(slot, now);
}

// The lean way's step for a row with an advance of its own (the commonest shape told, the share
// not to switch, the advance not one that services the scheduled events): the device service's
// flag raised around the advance and the count, which the advance may see; a row already at the
// clock goes the whole way; and after the advance, the steps but the commonest (no cycles since
// the last sync, a charge in the advance, the service after the count not left out, or a
// scheduled event to serve) are made in a call. (Inline: in a call of its own, with a frame of
// its own, it cost the commonest syncs more than the frame it spared the others.)
[[gnu::always_inline]] inline void own_row_lean(u32 slot, u64 now, u32 first)
{
    rows_fall_behind();
    const u64 at = s_row_at[slot];
    if (at == now) [[unlikely]] {
        own_row_whole(slot, now, first);
        return;
    }
    const u32 since_sync = span_of(g_psx_device_time.due_cycle, now);
    s_row_at[slot] = now;
    psx_set_device_service(1);
    g_psx_device_service.advance[first](span_of(at, now));
    if (since_sync == 0 || psx_cycle_count != now || g_io_sync_events_serviced_once_enabled == 0) [[unlikely]] {
        own_row_finish(now, since_sync, false);
        return;
    }
    interrupts_count_cycles(since_sync);
    if (!interrupts_service_idle()) [[unlikely]] {
        own_row_finish(now, since_sync, true);
        return;
    }
    psx_set_device_service(0);
    s_devices_synced_cycle = g_psx_device_time.due_cycle = now;
    // The count's advance served the events, and nothing has charged time since.
    ++g_io_sync_event_services_saved;
    ++g_io_rows_left_behind;
    ++g_io_syncs_for_lean;
    move_horizon(now);
    s_horizon_scanned = false;
}

// psx_devices_mmio_sync_for's way from where the batch is closed short of the horizon (the clock
// at `now`): sync_for_slot<true>'s shapes told, its commonest made with the least kept across the
// row's advance. For a row with no advance of its own (the GPU's, whose status is polled more than
// any other register but the serial port's) the interrupt controller's count is the one row to
// move: the count-alone steps of the sync before an access that leaves its row, with nothing
// called. For a row with one (the serial port's, the root counters'): own_row_lean; the share to
// switch or an advance that services the scheduled events go the whole way.
[[gnu::always_inline]] inline void sync_for_closed(u32 slot, u64 now)
{
    const PsxDeviceService& s = g_psx_device_service;
    const u32 first = s.slot_inline_first[slot];
    if (now == s_devices_synced_cycle || first == kPsxNoRow || dma_walker_lazy() || !interrupts_service_idle())
        [[unlikely]] {
        sync_for_rest(slot);
        return;
    }
    const bool switching = g_host_shares.current != static_cast<u8>(HostShare::machine) && g_host_shares.on != 0;
    if (first == kPsxNoOwnAdvance) {
        if (switching) [[unlikely]]
            own_row_whole(slot, now, first);
        else
            count_alone_step<false>(now);
        return;
    }
    if (switching || ((s.servicing_advances >> first) & 1) != 0) [[unlikely]] {
        own_row_whole(slot, now, first);
        return;
    }
    own_row_lean(slot, now, first);
}

// Whether the batch, closed at `now` (the clock and the batch), reaches the horizon as it
// closes or closes through the slow add: then a sync goes the way whose close services first.
[[gnu::always_inline]] inline bool batch_closes_at_horizon(u32 batch, u64 now)
{
    return now >= psx_next_service_cycle || (batch != 0 && (g_ls_replay_active | g_event_step_conservative) != 0);
}

// The batch closed short of the horizon, as psx_cyc_batch_flush closes it there.
[[gnu::always_inline]] inline void close_batch_short(u32 batch, u64 now)
{
    if (batch != 0) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        psx_cycle_count = now;
    }
}

} // namespace

void psx_devices_mmio_sync_for(u32 slot)
{
    // (The long way, with the switch off, makes the same tests of the sync's switch, the lag and
    // the service as the next one: it goes on to the full sync where they fail.)
    if (g_io_sync_for_lean_enabled == 0 || !g_io_sync_one_row_enabled || !g_psx_device_time.may_lag ||
        psx_in_device_service) [[unlikely]] {
        sync_for_whole(slot);
        return;
    }
    const u32 batch = g_psx_cyc_batch;
    const u64 now = psx_cycle_count + batch;
    // Where the batch reaches the horizon as it closes, or closes through the slow add: the
    // whole way, whose close services first.
    if (batch_closes_at_horizon(batch, now)) [[unlikely]] {
        sync_for_whole(slot);
        return;
    }
    close_batch_short(batch, now);
    sync_for_closed(slot, now);
}

void psx_devices_mmio_sync_leaving_row(u32 slot)
{
    if (g_io_sync_leaves_row_enabled == 0) [[unlikely]] {
        sync_for_whole(slot);
        return;
    }
    if (!g_io_sync_one_row_enabled || !g_psx_device_time.may_lag || psx_in_device_service) [[unlikely]] {
        psx_devices_mmio_sync();
        return;
    }
    const u32 batch = g_psx_cyc_batch;
    const u64 now = psx_cycle_count + batch;
    if (batch_closes_at_horizon(batch, now)) [[unlikely]] {
        if (batch == 0)
            psx_devices_mmio_sync();
        else
            leaving_row_closing(slot);
        return;
    }
    close_batch_short(batch, now);
    leaving_row_closed(slot, now);
}

void psx_devices_mmio_sync_quiet()
{
    psx_cyc_batch_flush();
    if (psx_in_device_service)
        return;
    if (psx_devices_quiet_sync_fits(psx_cycle_count)) [[likely]] {
        psx_devices_quiet_sync_at(psx_cycle_count);
        return;
    }
    psx_devices_mmio_sync();
    // The access after a quiet sync is the bus's own (an I_STAT read notes the serial
    // port's progress), which may move an event.
    s_horizon_scanned = false;
}

void psx_devices_quiet_sync_at(u64 now)
{
    s_horizon_scanned = false;
    if (now != g_psx_device_time.due_cycle) {
        interrupts_pass_quiet_cycles(span_of(g_psx_device_time.due_cycle, now));
        g_psx_device_time.due_cycle = now;
    }
    move_horizon(now);
}

namespace {

// A lazy walk's steps the clock has passed, made, as the sync before an access to the DMA
// controller's registers would make them now (the batch left open): what sees the devices as
// of the last sync then sees them as of a service of those steps at the clock.
[[gnu::noinline]] void walker_to_clock()
{
    const PsxDeviceService& s = g_psx_device_service;
    if (psx_in_device_service || s.walker_slot == kPsxNoRow || !dma_walker_lazy())
        return;
    const u64 now = psx_cycle_count;
    const u64 at = s_rows_behind ? s_row_at[s.walker_slot] : s_devices_synced_cycle;
    if (at >= now || now - at < event_distance(dma_walker_next_step()))
        return;
    // Every event up to the clock was serviced at the add that brought the clock here.
    const HostShareScope share(HostShare::machine);
    psx_set_device_service(1);
    psx_cycle_count = g_psx_device_time.due_cycle;
    interrupts_service_scheduled_events();
    if (!step_one_row(now, s.walker_slot) || psx_cycle_count != now || !g_io_sync_events_serviced_once_enabled)
        interrupts_service_scheduled_events();
    psx_set_device_service(0);
    move_horizon(psx_cycle_count);
    s_horizon_scanned = false;
}

} // namespace

void psx_devices_walker_catch_up()
{
    if (dma_walker_lazy())
        walker_to_clock();
}

namespace {

// What any device access makes the services forget; false inside a service, where nothing
// more is to be done.
bool access_forgotten()
{
    // The access may have moved an event the services were counting down (inside one too: a
    // plugin at the vertical blank).
    forget_counted_events();
    if (psx_in_device_service)
        return false;
    s_horizon_scanned = false;
    // Not even a fresh scan lets the next sync be a quiet one: a service there would see
    // what the access changed (the serial port's progress is noted at a service).
    g_psx_device_time.may_lag = false;
    return true;
}

} // namespace

void psx_devices_after_device_access(bool write)
{
    if (!access_forgotten())
        return;
    if (write) {
        psx_devices_mmio_sync();
        g_psx_device_time.may_lag = false;
    }
}

namespace {

// The serial port's slot (its registers' writes move what the services note of it).
u32 serial_slot()
{
    static const u32 slot = [] {
        for (u32 i = 0; i < kPsxDeviceSlots; ++i)
            if (std::strcmp(g_psx_device_slots[i].name, "sio") == 0)
                return i;
        return kPsxNoSlotWritten;
    }();
    return slot;
}

} // namespace

void psx_devices_after_register_write(u32 slot)
{
    if (!access_forgotten())
        return;
    if (g_psx_cyc_batch == 0 && psx_cycle_count == s_devices_synced_cycle &&
        s_devices_synced_cycle == g_psx_device_time.due_cycle && !s_rows_behind && !dma_walker_lazy()) [[likely]] {
        // The usual shape: the write came right after the sync and the catch-up before it,
        // with no batch open and no walk going lazily. All the full sync would do is the scan.
        const HostShareScope share(HostShare::machine);
        set_horizon(true);
    } else {
        psx_devices_mmio_sync();
    }
    // The sync's scan saw the devices as the write left them, and it may let them lag (every
    // service's scan may): what it cannot see is the serial port's progress, which only a
    // service notes, and so a quiet sync next would not note it where a full one does.
    const bool scanned_lag = g_psx_device_time.may_lag && s_horizon_scanned;
    g_psx_device_time.may_lag = false;
    if (scanned_lag && g_io_lag_after_write_enabled && slot != kPsxNoSlotWritten && slot != serial_slot() &&
        interrupts_serial_progress_noted()) {
        g_psx_device_time.may_lag = true;
        ++g_io_lags_after_write;
    }
}

void psx_devices_catch_up()
{
    if (dma_walker_lazy())
        walker_to_clock();
    if (psx_in_device_service || (!s_rows_behind && s_devices_synced_cycle >= g_psx_device_time.due_cycle))
        return;
    // The devices see the clock as the syncs they missed would have shown it, without the
    // open batch; a charge a device makes meanwhile stays charged.
    const u64 clock = psx_cycle_count;
    const u32 batch = g_psx_cyc_batch;
    g_psx_cyc_batch = 0;
    psx_set_device_service(1);
    step_without_event(g_psx_device_time.due_cycle);
    const u64 charged = psx_cycle_count - g_psx_device_time.due_cycle;
    psx_cycle_count = clock + charged;
    g_psx_cyc_batch = batch;
    psx_set_device_service(0);
}

u64 psx_devices_quiet_until()
{
    if (psx_in_device_service || !devices_may_lag())
        return 0;
    psx_devices_mmio_sync();
    if (!s_horizon_scanned)
        set_horizon(true);
    // A lazy walk's steps are no events, but each may change what a device's register reads
    // (the GPU's status): the passes counted from here end short of its next one too.
    if (dma_walker_lazy())
        return std::min(g_psx_device_time.next_event, psx_cycle_count + event_distance(dma_walker_next_step()));
    return g_psx_device_time.next_event;
}
void psx_devices_counted_events_forget()
{
    forget_counted_events();
}

void psx_devices_timing_changed()
{
    forget_counted_events();
    s_horizon_scanned = false;
    psx_next_service_cycle = 0;
    g_psx_device_time.may_lag = false;
}

void psx_cycles_reset_for_boot()
{
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_bb_defer = 0;
    psx_cycle_count = 0;
    all_rows_at(0);
    forget_counted_events();
    g_psx_device_time.next_event = 0;
    g_psx_device_time.may_lag = false;
    s_horizon_scanned = false;
    psx_next_service_cycle = 0;
    psx_set_device_service(0);
    // The interpreter starts as after a restore: no pending load, and its interrupt pump and
    // entry poll counted from this boot on. Left from the machine before, they would put the
    // first entry polls and guard pumps elsewhere than a machine started afresh has them.
    g_machine_hooks.dirty_ram_ld_delay_discard();
    g_machine_hooks.dirty_ram_irq_ambient_resync_after_restore();
}

void psx_cycles_resync_after_restore(CPUState* ctx)
{
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_bb_defer = 0;
    psx_next_service_cycle = 0;
    psx_set_device_service(0);
    idle_forget();
    idle_pattern_reset();
    all_rows_at(psx_cycle_count);
    forget_counted_events();
    g_psx_device_time.next_event = 0;
    g_psx_device_time.may_lag = false;
    s_horizon_scanned = false;
    s_idle_last_cycle = psx_cycle_count;
    if (ctx) {
        std::memset(ctx->credit, 0, sizeof ctx->credit);
        ctx->credit_reg = 0;
        ctx->last_load_dest = kNoLoadReg;
        ctx->pending_load_dest = kNoLoadReg;
        ctx->pending_load_latency = 0;
        ctx->muldiv_ready_cycle = psx_cycle_count;
        ctx->gte_ready_cycle = psx_cycle_count;
    }
    g_machine_hooks.dirty_ram_ld_delay_discard();
    g_machine_hooks.dirty_ram_irq_ambient_resync_after_restore();
}

i32 psx_cycle_replay_begin(u64 cycle)
{
    if (!g_ls_replay_active || s_cycle_replay_active)
        return 0;
    s_cycle_replay_live = psx_cycle_count;
    psx_cycle_count = cycle;
    s_cycle_replay_active = 1;
    forget_counted_events();
    return 1;
}

u64 psx_cycle_replay_end()
{
    u64 value = psx_cycle_count;
    if (s_cycle_replay_active) {
        psx_cycle_count = s_cycle_replay_live;
        s_cycle_replay_active = 0;
        forget_counted_events();
    }
    return value;
}

void psx_event_step_conservative_env_init()
{
    if (host_env_flag_starts_with_1("PSX_EVENT_STEP_CONSERVATIVE"))
        psx_set_event_step_conservative(1);
}

// ---- Idle skip ----

i32 psx_idle_skip_is_enabled()
{
    return idle_switch_on() && !g_machine_hooks.deterministic_run() && !g_machine_hooks.psx_selfcheck_enabled() ? 1 : 0;
}

u32 psx_idle_cycles_to_next_observable_event()
{
    return std::max<u32>(idle_next_observable_event(), 1);
}

void psx_idle_note_check(CPUState* ctx, u32 pc)
{
    if (!idle_switch_on() || g_ls_replay_active || g_machine_hooks.deterministic_run() || g_machine_hooks.psx_selfcheck_enabled() ||
        g_idle_note_suppress)
        return;
    if (pc == 0 || ctx == nullptr || psx_get_in_exception() || g_psx_call_bail || g_psx_precise_slice ||
        g_ls_mode) {
        idle_forget();
        return;
    }
    if (pc != s_idle_pc) {
        idle_track(pc);
        return;
    }
    if (!s_idle_have_snap) {
        if (idle_bus_moved()) {
            idle_track(pc);
            return;
        }
        idle_snapshot(ctx);
        s_idle_progress_reg = kNoPattern;
        s_idle_progress_delta = 0;
        s_idle_streak = 0;
        return;
    }
    // The loop stored to memory or touched I/O: not a pure poll.
    if (idle_bus_moved()) {
        idle_track(pc);
        return;
    }
    int changed = 0;
    u32 reg = 0;
    for (u32 r = 1; r < 32; ++r) {
        if (ctx->gpr[r] != s_idle_gpr[r]) {
            ++changed;
            reg = r;
        }
    }
    bool countdown_only = changed == 0 || (changed == 1 && ctx->gpr[reg] == s_idle_gpr[reg] - 1);
    if (ctx->hi != s_idle_hi || ctx->lo != s_idle_lo || !countdown_only) {
        idle_pattern_reset();
    } else {
        i32 shape_reg = changed == 0 ? kNoRegisterChanges : static_cast<i32>(reg);
        i32 shape_delta = changed == 0 ? 0 : -1;
        i32 d = static_cast<i32>(static_cast<u32>(psx_get_cycle_count() - s_idle_last_cycle));
        bool in_range = d > 0 && d <= kIdleMaxPassCycles;
        if (in_range && shape_reg == s_idle_progress_reg && shape_delta == s_idle_progress_delta &&
            static_cast<u32>(d) == s_idle_quantum) {
            if (s_idle_streak < kIdleStreakCap)
                ++s_idle_streak;
        } else if (in_range) {
            s_idle_quantum = static_cast<u32>(d);
            s_idle_progress_reg = shape_reg;
            s_idle_progress_delta = shape_delta;
            s_idle_streak = 1;
        } else {
            idle_pattern_reset();
        }
    }
    idle_snapshot(ctx);
    if (s_idle_streak <= kIdleStreakToSkip)
        return;
    u32 e = idle_next_observable_event();
    u32 quantum = s_idle_quantum;
    if (quantum >= e)
        return;  // an interrupt is due within one pass
    u64 passes = (static_cast<u64>(e) + quantum - 1) / quantum;
    if (s_idle_progress_reg > 0) {
        u32 r = static_cast<u32>(s_idle_progress_reg);
        u32 k = ctx->gpr[r];
        if (k < 2)
            return;
        passes = std::min<u64>(passes, k - 1);
        if (passes == 0)
            return;
        // The bound is checked before the register moves: a refused skip leaves the guest
        // exactly as it was.
        if (quantum * passes > kIdleSkipMaxCycles)
            return;
        ctx->gpr[r] = k - static_cast<u32>(passes);
    } else if (quantum * passes > kIdleSkipMaxCycles) {
        return;
    }
    u32 skip = static_cast<u32>(quantum * passes);
    g_idle_skip_cycles += skip;
    ++g_idle_skip_count;
    g_idle_skip_last_pc = pc;
    g_idle_skip_last_quantum = quantum;
    psx_advance_cycles(skip);
    s_idle_streak = 0;
    idle_snapshot(ctx);
}

// ---- Snapshot section 6 ----

bool psx_cycles_snapshot_section(SnapshotCodec& io)
{
    // Deadlines are reckoned by adding to the count: a count from this far below the top
    // (thousands of years of guest time) leaves every sum room.
    constexpr u64 kLoadedCountMax = u64(1) << 62;
    u64 cycles = psx_get_cycle_count();
    io.field(cycles, "psx_cycle_count", 0, kLoadedCountMax);
    if (!io.accept(true))
        return false;
    if (io.is_loading())
        psx_cycle_count = cycles;
    return true;
}
