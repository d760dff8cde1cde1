// Root counters: three 16-bit timers at 0x1F801100-0x1F80112F that count guest cycles (or
// a slower clock derived from them), compare with a target, keep status flags and raise
// interrupt lines 4, 5 and 6. They advance lazily: the cycle clock calls timers_advance
// with the cycles that passed whenever it services devices (before every I/O access too)
// and asks timers_cycles_to_irq where the next counter interrupt lies, so its next
// service lands on it. Snapshot section 5.
#pragma once

#include <cstddef>

#include "runtime/machine/memory.h"
#include "runtime/platform/psx_types.h"

// The block starts at kTimersBase (memory.h); counter i at kTimersBase + 16 * i.
inline constexpr u32 kTimersLast = 0x1F80112F;
inline constexpr u32 kTimerCount = 3;
inline constexpr u32 kTimerRegCount = 0x0;
inline constexpr u32 kTimerRegMode = 0x4;
inline constexpr u32 kTimerRegTarget = 0x8;

// Mode register layout.
inline constexpr u32 kTimerSyncMask = 0x0007;        // stored and read back, no effect
inline constexpr u32 kTimerResetOnTarget = 1u << 3;
inline constexpr u32 kTimerIrqOnTarget = 1u << 4;
inline constexpr u32 kTimerIrqOnWrap = 1u << 5;
inline constexpr u32 kTimerIrqRepeat = 1u << 6;      // 0 = one-shot
inline constexpr u32 kTimerIrqToggle = 1u << 7;      // 0 = pulse
inline constexpr u32 kTimerClockSource0 = 1u << 8;   // counters 0 and 1: divided clock
inline constexpr u32 kTimerClockSource1 = 1u << 9;   // counter 2: divided clock
inline constexpr u32 kTimerIrqRequest = 1u << 10;    // active low
inline constexpr u32 kTimerReachedTarget = 1u << 11; // sticky until the mode is read
inline constexpr u32 kTimerReachedWrap = 1u << 12;   // sticky until the mode is read
inline constexpr u32 kTimerWritableMask = 0x3FF;
inline constexpr u32 kTimerModeBits = 0x1FFF;         // every bit a mode can hold

// Divided clocks, in guest cycles per tick.
inline constexpr u32 kTimerDotClockDivider = 5;       // counter 0, source bit 8
inline constexpr u32 kTimerHblankDivider = 2146;      // counter 1, source bit 8 (every region)
inline constexpr u32 kTimerSystemEighthDivider = 8;   // counter 2, source 2 or 3

struct RootCounter {
    u16 count;
    u32 mode;
    u16 target;
    u32 toggle_state;  // phase of the toggle-mode output, flips at every condition
};
struct RootCounterState {
    RootCounter timers[kTimerCount];
    u32 timer_frac[kTimerCount];     // cycles not yet turned into ticks (divided clocks)
    u64 timer_irq_fired[kTimerCount];
};
extern RootCounterState g_root_counters;

void timers_init();
void timers_advance(u32 cycles);
// Cycles to the next interrupt condition of a counter whose line (bit 4 + i) the mask
// enables; 0xFFFFFFFF when none. The cycle clock passes 0xFFFFFFFF, the event horizon
// I_MASK.
u32 timers_cycles_to_irq(u32 interrupt_mask);
// Whether the count of all lines falls by the cycles of every advance short of it, nothing
// else moving it (the device table's event_counts_down): the counters count on their fixed
// clocks, and only a register write or that interrupt changes which of them can raise one.
bool timers_event_counts_down();
u32 timers_read(u32 address);
// How reads of a counter register repeat (the device table's read_repeats column): a count
// until its next tick, a mode without sticky flags until the count next reaches its target
// or wraps, a target until it is written; nothing for a counter on the system clock.
u64 timers_read_repeats(u32 address, u32 width, u32 value, u64* until);
void timers_write(u32 address, u32 value);

void timers_get_snapshot(u16 counts[3], u32 modes[3], u16 targets[3], u32 toggles[3], u32 fracs[3]);
void timers_set_snapshot(const u16 counts[3], const u32 modes[3], const u16 targets[3], const u32 toggles[3],
                         const u32 fracs[3]);
// For the freeze heartbeat; an index above 2 does nothing.
void timers_get_debug(u32 index, u16* out_count, u16* out_target, u32* out_mode, u64* out_irq_count);

// ---- Snapshot section 5: 48 bytes, little-endian, packed ----
// A load accepts exactly 48 bytes; any other size is refused and nothing changes.
class SnapshotCodec;
inline constexpr size_t kTimersSnapshotBytes = 48;
bool timers_snapshot_section(SnapshotCodec& io);
