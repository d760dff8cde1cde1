// The rows of the machine's own devices, whose adapters carry their width rules (which
// widths they decode, and how a narrow access reaches a word register), and the views the
// bus and the clock use, made again whenever a row is registered (device_slots.cpp).
#include "runtime/machine/device_table.h"

#include <array>

#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"

namespace {

constexpr u32 kNone = kPsxNoEvent;
constexpr u32 kIoAreaBase = kPsxIoAreaBase;
constexpr u32 kDmaEnd = 0x1F8010FF;
constexpr u32 kTimersEnd = 0x1F80112F;

// ---- DMA: word registers; narrow accesses reach their lane ----
u32 dma_read8(u32 p)
{
    return psx_io_lane_of(dma_read(p & ~3u), p, 1);
}
u32 dma_read16(u32 p)
{
    return psx_io_lane_of(dma_read(p & ~3u), p, 2);
}
void dma_write8(u32 p, u32 v)
{
    dma_write_masked(p & ~3u, v << psx_io_lane_shift(p, 1), 0xFFu << psx_io_lane_shift(p, 1));
}
void dma_write16(u32 p, u32 v)
{
    dma_write_masked(p & ~3u, v << psx_io_lane_shift(p, 2), 0xFFFFu << psx_io_lane_shift(p, 2));
}

// ---- Root counters: halfword registers; a byte store merges into its word ----
u32 timers_read16(u32 p)
{
    return timers_read(p) & 0xFFFF;
}
void timers_write8(u32 p, u32 v)
{
    timers_write(p & ~3u, psx_io_merge_lane(timers_read(p & ~3u), p, 1, v));
}
u32 timers_next_event()
{
    return timers_cycles_to_irq(kNone);
}

// ---- Interrupt controller: the vertical blank it schedules ----
u32 vblank_irq(u32 mask)
{
    return (mask & (1u << kIrqLineVblank)) ? interrupts_cycles_to_vblank() : kNone;
}
u32 vblank_observable(u32)
{
    return interrupts_cycles_to_vblank();
}
// A vertical blank that is due but held back reports 0 until it can fire; it cannot fire
// by stepping, so counting it would pin the steps at one cycle for as long as the hold
// lasts: in its place counts the cycle at which it can fire.
u32 vblank_next_event()
{
    u32 v = interrupts_cycles_to_vblank();
    if (v != 0)
        return v;
    v = interrupts_cycles_until_vblank_can_fire();
    return v == 0 ? 1 : v;
}

// ---- The SPU's sample event, which the interrupt controller schedules ----
void spu_sample_advance(u32)
{
    psx_spu_sample_event_service();
}
u32 spu_observable(u32 mask)
{
    if ((mask & (1u << kIrqLineSpu)) == 0)
        return kNone;
    const u32 e = psx_spu_sample_event_cycles_to_next();
    return e == 0 ? 1 : e;
}

constexpr PsxDeviceRange kNoRange = kPsxNoRange;

// The machine's own rows; the reset and snapshot columns are filled by
// device_sections.cpp when machine state first asks for the table, so the bus and the
// service loop name no device's state code. The SPU sample event's advance pumps only on a
// boundary with the event on: the event's own step.
constexpr PsxDevice kMachineRows[] = {
    {
        .name = "dma",
        .ranges = {{kDmaBase, kDmaEnd}, kNoRange},
        .read = {dma_read8, dma_read16, dma_read},
        .write = {dma_write8, dma_write16, dma_write},
        .advance = dma_advance,
        .cycles_to_event = dma_cycles_to_internal_event,
        .cycles_to_irq = dma_cycles_to_irq,
        .cycles_to_observable = dma_cycles_to_deliverable_irq,
        .reads_keep_events = true,
        .write_keeps_events = dma_write_keeps_events,
        .steps_alone = dma_walker_alone,
        .cycles_to_step = dma_walker_cycles_to_step,
    },
    {
        .name = "timers",
        .ranges = {{kTimersBase, kTimersEnd}, kNoRange},
        .read = {nullptr, timers_read16, timers_read},
        .write = {timers_write8, timers_write, timers_write},
        .advance = timers_advance,
        .cycles_to_event = timers_next_event,
        .cycles_to_irq = timers_cycles_to_irq,
        .cycles_to_observable = timers_cycles_to_irq,
        .reads_keep_events = true,
        .read_repeats = timers_read_repeats,
        .event_counts_down = timers_event_counts_down,
    },
    {
        .name = "interrupts",
        .ranges = {kNoRange, kNoRange},
        .advance = interrupts_advance_cycles,
        .cycles_to_event = vblank_next_event,
        .cycles_to_irq = vblank_irq,
        .cycles_to_observable = vblank_observable,
        .moves_at_every_sync = true,
        .event_counts_down = interrupts_vblank_counts_down,
    },
    {
        .name = "spu sample",
        .ranges = {kNoRange, kNoRange},
        .advance = spu_sample_advance,
        .cycles_to_event = psx_spu_sample_event_cycles_to_next,
        .cycles_to_observable = spu_observable,
        .event_counts_down = psx_spu_sample_event_counts_down,
        .advance_acts_at_event = true,
    },
};

// The I/O map and the service loop's columns (without the rows that have nothing there,
// in table order), made from the rows as they stand.
void rebuild()
{
    g_psx_io_map.fill(kPsxIoNoSlot);
    PsxDeviceService s{};
    s.walker_event = s.walker_slot = kPsxNoRow;
    for (u32 d = 0; d < kPsxDeviceSlots; ++d) {
        const PsxDevice& row = g_psx_device_slots[d];
        for (const PsxDeviceRange& r : row.ranges)
            for (u64 lo = r.first & ~3u; r.first <= r.last && lo <= r.last; lo += 4) {
                const u64 word = (lo - kIoAreaBase) >> 2;
                if (lo < kIoAreaBase || word >= kPsxIoAreaWords)
                    continue;
                g_psx_io_map[word] = static_cast<u8>(d | (r.first <= lo && lo + 3 <= r.last ? kPsxIoWholeWord : 0));
            }
        if (row.advance) {
            // Ends the order so far with the advances that act only at their event, or not.
            if (row.advance_acts_at_event && row.cycles_to_event && row.event_counts_down)
                s.short_events[s.advance_count - s.advance_short_count] = static_cast<u8>(s.event_count);
            else
                s.advance_short_count = s.advance_count + 1;
            s.advance_every_sync[s.advance_count] = row.moves_at_every_sync;
            s.advance_slot[s.advance_count] = static_cast<u8>(d);
            (row.moves_at_every_sync ? s.every_sync_advances : s.slot_advances[d]) |= 1u << s.advance_count;
            s.advance[s.advance_count++] = row.advance;
        }
        if (row.may_lag)
            s.may_lag[s.may_lag_count++] = row.may_lag;
        if (row.cycles_to_event) {
            if (row.steps_alone && row.cycles_to_step) {
                s.walker_event = static_cast<u8>(s.event_count);
                s.walker_slot = static_cast<u8>(d);
                s.walker_alone = row.steps_alone;
                s.walker_cycles = row.cycles_to_step;
            }
            if (row.event_counts_down)
                s.counted_events[s.counted_count++] = static_cast<u8>(s.event_count);
            else
                s.asked_events[s.asked_count++] = static_cast<u8>(s.event_count);
            s.event_counts_down[s.event_count] = row.event_counts_down;
            s.cycles_to_event[s.event_count++] = row.cycles_to_event;
        }
        if (row.cycles_to_irq)
            s.cycles_to_irq[s.irq_count++] = row.cycles_to_irq;
        if (row.cycles_to_observable)
            s.cycles_to_observable[s.observable_count++] = row.cycles_to_observable;
    }
    if (s.walker_slot != kPsxNoRow)
        for (u32 i = 0; i < s.advance_count; ++i)
            if (s.advance_every_sync[i] || s.advance_slot[i] == s.walker_slot)
                s.walker_advances[s.walker_advance_count++] = static_cast<u8>(i);
    s.every_sync_advance = kPsxNoRow;
    if (s.every_sync_advances != 0 && (s.every_sync_advances & (s.every_sync_advances - 1)) == 0)
        s.every_sync_advance = static_cast<u8>(__builtin_ctz(s.every_sync_advances));
    for (u32 d = 0; d < kPsxMaxDevices; ++d) {
        const u32 rows = s.slot_advances[d];
        s.slot_advance_first[d] = kPsxNoRow;
        if (s.every_sync_advance == kPsxNoRow)
            continue;
        if (rows == 0)
            s.slot_advance_first[d] = kPsxNoOwnAdvance;
        else if ((rows & (rows - 1)) == 0 && static_cast<u32>(__builtin_ctz(rows)) < s.every_sync_advance)
            s.slot_advance_first[d] = static_cast<u8>(__builtin_ctz(rows));
    }
    for (u32 i = 0; i < s.advance_count; ++i)
        if (s.advance[i] == interrupts_advance_cycles)
            s.servicing_advances |= 1u << i;
    s.servicing_inline = s.servicing_advances != 0 && interrupts_state_shared();
    const bool every_inline = s.servicing_inline && s.every_sync_advance != kPsxNoRow &&
                              ((s.servicing_advances >> s.every_sync_advance) & 1) != 0;
    for (u32 d = 0; d < kPsxMaxDevices; ++d)
        s.slot_inline_first[d] = every_inline ? s.slot_advance_first[d] : kPsxNoRow;
    g_psx_device_service = s;
    // The counts the clock kept are by the old columns' places.
    psx_devices_counted_events_forget();
}

// The devices above the machine may register before or after this (each from its own
// library's start-up): from here on every registration makes the views again, and they are
// made now from every row registered so far.
[[maybe_unused]] const bool s_machine_rows = [] {
    for (const PsxDevice& row : kMachineRows)
        psx_device_register(row);
    g_psx_device_rows_changed = rebuild;
    rebuild();
    return true;
}();

} // namespace

PsxDeviceService g_psx_device_service;
// Before the rows are registered, no block has a device.
constinit std::array<u8, kPsxIoAreaWords> g_psx_io_map = [] {
    std::array<u8, kPsxIoAreaWords> map{};
    map.fill(kPsxIoNoSlot);
    return map;
}();

const PsxDevice* psx_device_at_range_end(u32 p, u8 slot)
{
    const PsxDevice& dev = g_psx_device_slots[slot];
    for (const PsxDeviceRange& r : dev.ranges)
        if (p >= r.first && p <= r.last)
            return &dev;
    return nullptr;
}
