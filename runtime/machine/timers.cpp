#include "runtime/machine/timers.h"

#include <algorithm>
#include <cstring>

#include "runtime/machine/bus_watch.h"
#include "runtime/machine/event_ring_codes.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/machine_hooks.h"

RootCounterState g_root_counters = {};

namespace {

constexpr u32 kTicksPerWrap = 0x10000;
constexpr u32 kTimerIrqLine[kTimerCount] = {kIrqLineTimer0, kIrqLineTimer0 + 1, kIrqLineTimer0 + 2};

// Cycles per tick of counter i in its current mode; 1 for the system clock.
constexpr u32 divider_of(u32 i, u32 mode)
{
    switch (i) {
    case 0:
        return (mode & kTimerClockSource0) ? kTimerDotClockDivider : 1;
    case 1:
        return (mode & kTimerClockSource0) ? kTimerHblankDivider : 1;
    default:
        return (mode & kTimerClockSource1) ? kTimerSystemEighthDivider : 1;
    }
}

// Ticks from the count to its target; a target equal to the count is a whole wrap away.
u32 ticks_to_target(const RootCounter& t)
{
    u32 d = (static_cast<u32>(t.target) - t.count) & 0xFFFF;
    return d == 0 ? kTicksPerWrap : d;
}

void interrupt_condition(u32 i)
{
    RootCounter& t = g_root_counters.timers[i];
    ++g_root_counters.timer_irq_fired[i];
    if (t.mode & kTimerIrqToggle) {
        t.toggle_state ^= 1;
        if (t.toggle_state) {
            t.mode &= ~kTimerIrqRequest;
            psx_irq_raise(kTimerIrqLine[i], static_cast<i32>(i));
        } else {
            t.mode |= kTimerIrqRequest;
        }
    } else {
        t.mode &= ~kTimerIrqRequest;
        psx_irq_raise(kTimerIrqLine[i], static_cast<i32>(i));
        t.mode |= kTimerIrqRequest;
    }
    if (!(t.mode & kTimerIrqRepeat))
        t.mode &= ~(kTimerIrqOnTarget | kTimerIrqOnWrap);
    g_machine_hooks.event_ring_record_aux(kEventFired, kEventSourceTimer0 + static_cast<int>(i), t.count);
}

// A counter that can raise nothing only keeps its sticky flags and its count, so whole
// periods are skipped at once instead of stepped.
u64 skip_quiet_periods(RootCounter& t, u64 k)
{
    if (t.mode & (kTimerIrqOnTarget | kTimerIrqOnWrap))
        return k;
    if (!(t.mode & kTimerResetOnTarget)) {
        // Free running: one target and one wrap per 65,536 ticks.
        if (k >= kTicksPerWrap) {
            t.mode |= kTimerReachedTarget | kTimerReachedWrap;
            k %= kTicksPerWrap;
        }
        return k;
    }
    if (t.count != 0)
        return k;
    // From 0 with reset on target: every period ends on the target (and on the wrap too
    // when the target is 0).
    u32 period = t.target == 0 ? kTicksPerWrap : t.target;
    if (k >= period) {
        t.mode |= kTimerReachedTarget;
        if (t.target == 0)
            t.mode |= kTimerReachedWrap;
        k %= period;
    }
    return k;
}

// Ticks that reach the target or the wrap, one stretch to the next.
[[gnu::noinline]] void count_ticks_to_conditions(u32 i, u64 k)
{
    RootCounter& t = g_root_counters.timers[i];
    while (k > 0) {
        k = skip_quiet_periods(t, k);
        if (k == 0)
            break;
        u32 old = t.count;
        u32 to_target = ticks_to_target(t);
        u32 to_wrap = kTicksPerWrap - old;
        u64 step = std::min<u64>(k, std::min(to_target, to_wrap));
        t.count = static_cast<u16>(old + step);
        k -= step;
        if (step == to_target) {
            t.mode |= kTimerReachedTarget;
            if (t.mode & kTimerIrqOnTarget)
                interrupt_condition(i);
            if (t.mode & kTimerResetOnTarget)
                t.count = 0;
        }
        if (old + step > 0xFFFF) {
            t.mode |= kTimerReachedWrap;
            if (t.mode & kTimerIrqOnWrap)
                interrupt_condition(i);
        }
    }
}

inline void count_ticks(u32 i, u64 k)
{
    RootCounter& t = g_root_counters.timers[i];
    // Most steps reach neither the target nor the wrap: the count moves and nothing else (no
    // whole quiet period fits in them either, since a period ends at one of the two). The
    // nearer of the two, as a count: the target while it lies ahead, the wrap otherwise (a
    // target at or behind the count is a wrap or more away).
    const u64 nearer = t.target > t.count ? t.target : kTicksPerWrap;
    if (t.count + k < nearer) [[likely]] {
        t.count = static_cast<u16>(t.count + k);
        return;
    }
    count_ticks_to_conditions(i, k);
}

// A divided clock's cycles turned into ticks, the rest kept for the next step. The divider
// is a constant here, so the division is a multiplication.
template <u32 Div>
void advance_divided(u32 i, u32 n)
{
    const u64 sum = static_cast<u64>(g_root_counters.timer_frac[i]) + n;
    // Most steps of a divided clock (the horizontal blank's) end short of its next tick.
    if (sum < Div) [[likely]] {
        g_root_counters.timer_frac[i] = static_cast<u32>(sum);
        return;
    }
    g_root_counters.timer_frac[i] = static_cast<u32>(sum % Div);
    count_ticks(i, sum / Div);
}

// Counter I on its clock: the system clock's cycles are its ticks, a divided clock's (the one
// divider that counter's source can choose) are turned into ticks first.
template <u32 I>
inline void advance_counter(u32 n)
{
    constexpr u32 kDivided = divider_of(I, kTimerClockSource0 | kTimerClockSource1);
    static_assert(kDivided != 1);
    if (divider_of(I, g_root_counters.timers[I].mode) == 1)
        count_ticks(I, n);
    else
        advance_divided<kDivided>(I, n);
}

bool decode(u32 address, u32* index, u32* reg)
{
    if (address < kTimersBase || address > kTimersLast)
        return false;
    *index = (address - kTimersBase) / 16;
    *reg = address & 0xF;
    return true;
}

} // namespace

void timers_init()
{
    psx_devices_catch_up();
    g_root_counters.timers[0] = g_root_counters.timers[1] = g_root_counters.timers[2] = RootCounter{};
    std::memset(g_root_counters.timer_frac, 0, sizeof g_root_counters.timer_frac);
}

void timers_advance(u32 cycles)
{
    if (cycles == 0)
        return;
    static_assert(kTimerCount == 3);
    advance_counter<0>(cycles);
    advance_counter<1>(cycles);
    advance_counter<2>(cycles);
}

u32 timers_cycles_to_irq(u32 interrupt_mask)
{
    u64 best = 0xFFFFFFFF;
    for (u32 i = 0; i < kTimerCount; ++i) {
        if (!(interrupt_mask & (1u << kTimerIrqLine[i])))
            continue;
        const RootCounter& t = g_root_counters.timers[i];
        if (!(t.mode & (kTimerIrqOnTarget | kTimerIrqOnWrap)))
            continue;
        u32 to_wrap = kTicksPerWrap - t.count;
        u32 d;
        if (t.mode & kTimerIrqOnTarget) {
            d = ticks_to_target(t);
            if (t.mode & kTimerIrqOnWrap)
                d = std::min(d, to_wrap);
        } else {
            d = to_wrap;
        }
        u64 cycles = static_cast<u64>(d) * divider_of(i, t.mode);
        u64 frac = g_root_counters.timer_frac[i];
        cycles = cycles > frac ? cycles - frac : 0;
        if (cycles > 0xFFFFFFFF)
            continue;
        best = std::min(best, cycles);
    }
    return static_cast<u32>(best);
}

bool timers_event_counts_down()
{
    // A step short of the nearest condition moves every count by its ticks, a divided
    // clock's remainder carried: each counter's cycles to its condition fall by the step.
    // Always so for these counters; the answer is asked of the unit rather than fixed in
    // the row because the bus and clock tests put scripted timers in its place, whose
    // counts may move between steps (their double answers no).
    return true;
}

u32 timers_read(u32 address)
{
    u32 i, reg;
    if (!decode(address, &i, &reg) || i >= kTimerCount)
        return 0;
    RootCounter& t = g_root_counters.timers[i];
    switch (reg) {
    case kTimerRegCount:
        return t.count;
    case kTimerRegMode: {
        u32 mode = t.mode;
        t.mode &= ~(kTimerReachedTarget | kTimerReachedWrap);
        return mode;
    }
    case kTimerRegTarget:
        return t.target;
    default:
        return 0;
    }
}

u64 timers_read_repeats(u32 address, u32, u32 value, u64* until)
{
    u32 i, reg;
    if (!decode(address, &i, &reg) || i >= kTimerCount)
        return kBusWatchUnbounded;  // reads 0
    const RootCounter& t = g_root_counters.timers[i];
    const u64 div = divider_of(i, t.mode);
    const u64 frac = g_root_counters.timer_frac[i];
    switch (reg) {
    case kTimerRegCount:
        // The count moves at its next tick: div - frac cycles on.
        if (div == 1)
            return 0;
        *until = psx_cycle_count + (div - frac);
        return kBusWatchUnbounded;
    case kTimerRegMode: {
        // The read cleared the sticky flags: a read that found one set is not read again.
        if (value & (kTimerReachedTarget | kTimerReachedWrap))
            return 0;
        const u64 ticks = std::min<u64>(ticks_to_target(t), kTicksPerWrap - t.count);
        *until = psx_cycle_count + ticks * div - frac;
        return kBusWatchUnbounded;
    }
    default:
        return kBusWatchUnbounded;  // the target, or nothing
    }
}

void timers_write(u32 address, u32 value)
{
    u32 i, reg;
    if (!decode(address, &i, &reg) || i >= kTimerCount)
        return;
    RootCounter& t = g_root_counters.timers[i];
    switch (reg) {
    case kTimerRegCount:
        t.count = static_cast<u16>(value);
        break;
    case kTimerRegMode:
        t.mode = (value & kTimerWritableMask) | kTimerIrqRequest;
        t.count = 0;
        g_root_counters.timer_frac[i] = 0;
        t.toggle_state = 0;
        g_machine_hooks.event_ring_record_aux(kEventScheduled, kEventSourceTimer0 + static_cast<int>(i), t.target);
        break;
    case kTimerRegTarget:
        t.target = static_cast<u16>(value);
        break;
    default:
        break;
    }
}

namespace {

void read_counters(u16 counts[3], u32 modes[3], u16 targets[3], u32 toggles[3], u32 fracs[3])
{
    for (u32 i = 0; i < kTimerCount; ++i) {
        const RootCounter& t = g_root_counters.timers[i];
        counts[i] = t.count;
        modes[i] = t.mode;
        targets[i] = t.target;
        toggles[i] = t.toggle_state;
        fracs[i] = g_root_counters.timer_frac[i];
    }
}

} // namespace

void timers_get_snapshot(u16 counts[3], u32 modes[3], u16 targets[3], u32 toggles[3], u32 fracs[3])
{
    psx_devices_catch_up();
    read_counters(counts, modes, targets, toggles, fracs);
}

void timers_set_snapshot(const u16 counts[3], const u32 modes[3], const u16 targets[3], const u32 toggles[3],
                         const u32 fracs[3])
{
    for (u32 i = 0; i < kTimerCount; ++i) {
        RootCounter& t = g_root_counters.timers[i];
        t.count = counts[i];
        t.mode = modes[i];
        t.target = targets[i];
        t.toggle_state = toggles[i] & 1;  // a phase, whatever a damaged state carried
        g_root_counters.timer_frac[i] = fracs[i];
    }
}

void timers_get_debug(u32 index, u16* out_count, u16* out_target, u32* out_mode, u64* out_irq_count)
{
    if (index >= kTimerCount)
        return;
    const RootCounter& t = g_root_counters.timers[index];
    if (out_count)
        *out_count = t.count;
    if (out_target)
        *out_target = t.target;
    if (out_mode)
        *out_mode = t.mode;
    if (out_irq_count)
        *out_irq_count = g_root_counters.timer_irq_fired[index];
}

// ---- Snapshot section 5 ----

bool timers_snapshot_section(SnapshotCodec& io)
{
    u16 counts[3], targets[3];
    u32 modes[3], toggles[3], fracs[3];
    // A load must not move the devices it is replacing (some may be loaded already).
    if (!io.is_loading())
        psx_devices_catch_up();
    read_counters(counts, modes, targets, toggles, fracs);
    io.field(counts);
    io.field(modes, "mode", 0, kTimerModeBits);
    io.field(targets);
    io.field(toggles, "toggle_state", 0, 1);
    // The remainder is what is left of a tick of the divided clock: below its divider. A
    // larger one would turn into that many ticks at the next step, each period of them
    // raising its interrupt.
    for (u32 i = 0; i < kTimerCount; ++i)
        io.field(fracs[i], "timer_frac", i32(i), 0, divider_of(i, modes[i]) - 1);
    if (!io.accept(true))
        return false;
    if (io.is_loading())
        timers_set_snapshot(counts, modes, targets, toggles, fracs);
    return true;
}
