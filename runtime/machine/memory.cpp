#include "runtime/machine/memory.h"
#include "runtime/machine/memory_plain_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/bus_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/code_pages_state.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/data_shards_bus.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory_diag.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/timers.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"

PsxMemory g_psx_memory;
PsxBusRegisters g_psx_bus;
u64 g_mmio_access_count = 0;
i32 g_io_register_keeps_events_enabled = 1;
u64 g_io_register_kept_events = 0;
// The diagnostics' bus switches: they raise a flag when they arm a watch, and the bus calls
// their hooks only while it is up.
i32 g_ram_read_watch_active = 0;
i32 g_ram_store_hooks_active = 0;
u64 g_guest_store_count = 0;
u64 g_vblank_ack_count = 0;
u32 g_memory_watched_word = kNoWatchedWord;
i32 g_ram_stores_quiet_enabled = 1;
u64 g_ram_stores_quiet = 0;

namespace {

// I/O register ranges (physical, inclusive).
constexpr u32 kMemCtrlEnd = 0x1F80103F;
constexpr u32 kRamSizeRegEnd = 0x1F801063;
constexpr u32 kIStatEnd = 0x1F801073;
constexpr u32 kIMaskEnd = 0x1F801077;
constexpr u32 kScratchpadEnd = 0x1F8003FF;
constexpr u32 kBiosRomEnd = 0x1FC7FFFF;
constexpr u32 kExpansion1Base = 0x1F000000;
constexpr u32 kExpansion1End = 0x1F7FFFFF;
constexpr u32 kExpansion1ReadValue = 0xFFFFFFFF;

// The low boot scratch's bytes that the boot scratch store guards.
constexpr u32 kBootScratchBytes = 16;
// No store pc is odd: a guard told none.
constexpr u32 kNoStorePc = 1;
// The guarded stores as the run layer told them, and the lowest pc of those that guard a
// word other than word 0 (a store below it to any other word is none of them).
constinit MemoryGuardedStores s_guarded = {kNoStorePc, nullptr, 0, kNoStorePc};
constinit u32 s_guarded_lowest_pc = 0xFFFFFFFF;
constexpr u32 kCardEventReady = 0x4000;
constexpr u32 kCardEventClass = 0xF0000011;
constexpr u32 kCardEventSpecs[] = {0x4, 0x8000, 0x100, 0x200, 0x2000};

u32 s_bios_checksum = 0;
u32 s_ls_op_active = 0;
i32 s_krav_evcb_protect = -1;


constexpr u32 width_mask(u32 width)
{
    return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

inline u32 load_le(const u8* p, u32 width)
{
    if (width == 4) {
        u32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    if (width == 2) {
        u16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    return *p;
}

inline void store_le(u8* p, u32 width, u32 value)
{
    if (width == 4) {
        std::memcpy(p, &value, 4);
    } else if (width == 2) {
        u16 v = static_cast<u16>(value);
        std::memcpy(p, &v, 2);
    } else {
        *p = static_cast<u8>(value);
    }
}

// The lane of a register that a sub-word access addresses.
inline u32 lane_shift(u32 address, u32 width)
{
    return width == 1 ? (address & 3) * 8 : (address & 2) * 8;
}

inline u32 lane_of(u32 reg, u32 address, u32 width)
{
    return (reg >> lane_shift(address, width)) & width_mask(width);
}

inline u32 merge_lane(u32 reg, u32 address, u32 width, u32 value)
{
    u32 s = lane_shift(address, width);
    u32 m = width_mask(width);
    return (reg & ~(m << s)) | ((value & m) << s);
}

inline bool in_range(u32 p, u32 lo, u32 hi)
{
    return p >= lo && p <= hi;
}

bool in_exception()
{
    return psx_get_in_exception() != 0;
}

// ---- Interrupt registers ----

void istat_acknowledge(u32 value, u32 mask)
{
    u32 old = g_psx_bus.i_stat;
    u32 cleared = mask & kIrqLineMask & ~value;
    g_psx_bus.i_stat = old & ~cleared;
    if ((old & kIrqVblankBit) && !(g_psx_bus.i_stat & kIrqVblankBit))
        ++g_vblank_ack_count;
    psx_irq_refresh_cause_ip2();
}

// ---- I/O ----

// The bus's own registers: memory control, RAM size, I_STAT and I_MASK (and the unused
// words between them).
inline bool bus_register(u32 p)
{
    return p <= kMemCtrlEnd || in_range(p, kRamSizeReg, kIMaskEnd);
}

// The device whose registers an I/O access at p reaches (null: the bus's own, or none), and
// its slot: told from the I/O map's slot, so that the sync before the access is given the slot
// without working it back out of the row's place.
struct IoDevice {
    const PsxDevice* row;
    u32 slot;
};

inline IoDevice device_of(u32 p)
{
    if (bus_register(p))
        return {nullptr, 0};
    const u32 word = (p - kPsxIoAreaBase) >> 2;
    if (word >= kPsxIoAreaWords)
        return {nullptr, 0};
    const u8 d = g_psx_io_map[word];
    if (d == kPsxIoNoSlot)
        return {nullptr, 0};
    if ((d & kPsxIoWholeWord) != 0) [[likely]] {
        const u32 slot = d & ~kPsxIoWholeWord;
        return {&g_psx_device_slots[slot], slot};
    }
    const PsxDevice* row = psx_device_at_range_end(p, d);
    return {row, row == nullptr ? 0 : static_cast<u32>(row - g_psx_device_slots)};
}

// Before an I/O access: the devices as it must see them. An access that reaches no
// device's registers sees them only through I_STAT, which moves only at their events.
inline void io_begin(bool quiet)
{
    if (quiet)
        psx_devices_mmio_sync_quiet();
    else
        psx_devices_mmio_sync();
    ++g_mmio_access_count;
}

// Before an access to a device's registers: that device as the access must see it (the
// others may stay behind until an access that may move an event, or a full sync), or where it
// stands when the access sees nothing its advance moves meanwhile.
inline void io_begin_device(const PsxDevice* device, u32 slot, u32 p, bool write)
{
    const u8* leaving = device->registers_leaving_row;
    const u32 reg = p - device->ranges[0].first;
    if (leaving != nullptr && reg < 8 && ((leaving[write ? 1 : 0] >> reg) & 1) != 0)
        psx_devices_mmio_sync_leaving_row(slot);
    else
        psx_devices_mmio_sync_for(slot);
    ++g_mmio_access_count;
}

// Whether an access of `width` at p reaches the bus register at base: a word access only
// at the register, a halfword at either half, a byte anywhere inside.
inline bool register_decodes(u32 p, u32 base, u32 width)
{
    return width == 1 || (width == 2 ? p <= base + 2 : p == base);
}

// The bus's own registers (memory control, RAM size, I_STAT, I_MASK) are decoded here; every
// other I/O access goes to the device the table names for its address. Inline in each reader,
// whose width it then knows.
[[gnu::always_inline]] inline u32 io_read(u32 p, u32 width)
{
    const IoDevice at = device_of(p);
    const PsxDevice* device = at.row;
    if (device != nullptr)
        io_begin_device(device, at.slot, p, false);
    else
        io_begin(true);
    u32 v = 0;
    if (device != nullptr) {
        // (A device's registers lie outside the bus's own.)
        bool keeps = device->reads_keep_events;
        if (!keeps && g_io_register_keeps_events_enabled && device->read_keeps_events != nullptr &&
            device->read_keeps_events(p, width)) {
            keeps = true;
            ++g_io_register_kept_events;
        }
        // A read that may move an event sees every device where the full sync leaves it.
        if (!keeps)
            psx_devices_catch_up();
        if (auto read = device->read[width >> 1])
            v = read(p);
        if (!keeps)
            psx_devices_after_device_access(false);
    } else if (in_range(p, kMemCtrlBase, kMemCtrlEnd)) {
        u32 reg = g_psx_bus.mem_ctrl[(p - kMemCtrlBase) / 4];
        v = width == 4 ? reg : lane_of(reg, p, width);
    } else if (in_range(p, kRamSizeReg, kRamSizeRegEnd)) {
        if (register_decodes(p, kRamSizeReg, width))
            v = width == 4 ? g_psx_bus.ram_size_reg : lane_of(g_psx_bus.ram_size_reg, p, width);
    } else if (in_range(p, kIStatAddress, kIStatEnd)) {
        if (register_decodes(p, kIStatAddress, width)) {
            g_device_ports.sio_tick(0);
            v = width == 4 ? g_psx_bus.i_stat : lane_of(g_psx_bus.i_stat, p, width);
        }
    } else if (in_range(p, kIMaskAddress, kIMaskEnd)) {
        if (register_decodes(p, kIMaskAddress, width))
            v = width == 4 ? g_psx_bus.i_mask : lane_of(g_psx_bus.i_mask, p, width);
    }
    if (g_psx_bus_watch.on) [[unlikely]]
        psx_bus_watch_note_io_read(p, width, v);
    g_machine_hooks.debug_server_trace_mmio_read(p, v, width);
    return v;
}

} // namespace

namespace {

void io_write_device(const PsxDevice* device, u32 p, u32 value, u32 width)
{
    if (device != nullptr) {
        // (A device's registers lie outside the bus's own.)
        if (auto write = device->write[width >> 1])
            write(p, value);
        return;
    }
    u32 s = lane_shift(p, width);
    u32 lane = width_mask(width) << s;
    if (in_range(p, kMemCtrlBase, kMemCtrlEnd)) {
        u32& reg = g_psx_bus.mem_ctrl[(p - kMemCtrlBase) / 4];
        reg = width == 4 ? value : merge_lane(reg, p, width, value);
    } else if (in_range(p, kRamSizeReg, kRamSizeRegEnd)) {
        if (register_decodes(p, kRamSizeReg, width))
            g_psx_bus.ram_size_reg = width == 4 ? value : merge_lane(g_psx_bus.ram_size_reg, p, width, value);
    } else if (in_range(p, kIStatAddress, kIStatEnd)) {
        if (register_decodes(p, kIStatAddress, width))
            istat_acknowledge(width == 4 ? value : value << s, width == 4 ? 0xFFFFFFFF : lane);
    } else if (in_range(p, kIMaskAddress, kIMaskEnd)) {
        if (register_decodes(p, kIMaskAddress, width))
            interrupt_write_mask_masked(width == 4 ? value : value << s, width == 4 ? 0xFFFFFFFF : lane, 8 * width);
    }
}

void io_write(u32 p, u32 value, u32 width)
{
    const IoDevice at = device_of(p);
    const PsxDevice* device = at.row;
    // An I_MASK write reaches the serial port too (its memory-card hand-off watches it).
    const bool quiet = device == nullptr && !in_range(p, kIMaskAddress, kIMaskEnd);
    if (device != nullptr)
        io_begin_device(device, at.slot, p, true);
    else
        io_begin(quiet);
    // Asked before the write, of the device as it stands.
    const bool keeps = device != nullptr && g_io_register_keeps_events_enabled &&
                       device->write_keeps_events != nullptr && device->write_keeps_events(p, width, value);
    g_io_register_kept_events += keeps;
    // A write that may move an event sees every device where the full sync leaves it.
    if (device != nullptr && !keeps)
        psx_devices_catch_up();
    g_machine_hooks.debug_server_trace_mmio_write(p, value, width);
    io_write_device(device, p, value, width);
    // The write may have scheduled an event (a counter's target, a DMA start, a serial
    // byte): the horizon is placed afresh so the next service lands on it.
    if (!quiet && !keeps)
        psx_devices_after_register_write(device != nullptr ? at.slot : kPsxNoSlotWritten);
}

// ---- RAM stores ----

bool krav_evcb_protect()
{
    if (s_krav_evcb_protect < 0)
        s_krav_evcb_protect = host_env_flag_starts_with_1("PSX_KRAV_CARD_EVCB_PROTECT") ? 1 : 0;
    return s_krav_evcb_protect != 0;
}

inline u32 ram_word(u32 r)
{
    return load_le(g_psx_memory.ram + r, 4);
}

} // namespace

bool memory_card_event_guard_on()
{
    return krav_evcb_protect();
}

namespace {

bool card_event_status_rollback(u32 r, u32 value)
{
    if (value != kCardEventBusy || r <= 3 || r + 8 > kRamMask || !krav_evcb_protect())
        return false;
    if (ram_word(r - 4) != kCardEventClass || ram_word(r) != kCardEventReady ||
        ram_word(r + 8) != kCardEventBusy)
        return false;
    u32 event_spec = ram_word(r + 4);
    for (u32 known : kCardEventSpecs)
        if (event_spec == known)
            return true;
    return false;
}

// Whether word_store_protected lets a word store through whatever the game's state: from a
// store pc below every guarded one (not word 0), or past the boot scratch and not the card
// event's busy value from its guarded pc. Nearly every word lies past the boot scratch and is
// not the busy value, so that is asked alone first (the quiet RAM stores ask this first).
inline bool word_store_unguarded(u32 r, u32 value)
{
    if ((r >= kBootScratchBytes) & (value != kCardEventBusy)) [[likely]]
        return true;
    const u32 pc = g_debug_last_store_pc;
    return ((pc < s_guarded_lowest_pc) & (r != 0)) | ((r >= kBootScratchBytes) & (pc != s_guarded.card_event_pc));
}

// Word stores the game must not see once it has started; the address and store-PC tests
// come first so the common store never asks whether the game has started.
inline bool word_store_protected(u32 r, u32 value)
{
    if (word_store_unguarded(r, value)) [[likely]]
        return false;
    const u32 pc = g_debug_last_store_pc;
    const MemoryGuardedStores& g = s_guarded;
    bool candidate = false;
    if (r < kBootScratchBytes && pc == g.boot_scratch_pc)
        candidate = true;
    if (!candidate && r == 0) {
        for (u32 i = 0; i < g.word0_count; ++i)
            if (pc == g.word0_pcs[i])
                candidate = true;
    }
    if (!candidate && pc == g.card_event_pc)
        candidate = card_event_status_rollback(r, value);
    return candidate && g_machine_hooks.fntrace_is_game_started();
}

[[gnu::noinline]] void ram_store_hooks(u32 r, u32 old_value, u32 value, u32 width)
{
    g_machine_hooks.debug_server_trace_write_check(r, old_value, value, width);
    u32 pc = g_dma_exec_depth > 0 && g_dma_initiator_pc != 0 ? g_dma_initiator_pc : g_debug_last_store_pc;
    g_machine_hooks.parity_trace_note_write(r, width, pc);
    g_machine_hooks.card_data_writes_check(r, value, width);
}

// The whole store into RAM, in its order: protections, the watched word, the diagnostic
// hooks, code-page bookkeeping, the bytes.
template <u32 W>
[[gnu::noinline]] void ram_store_whole(u32 r, u32 value)
{
    if (W == 4) {
        if (word_store_protected(r, value))
            return;
        if (r == g_memory_watched_word)
            memory_diag_watched_word(value);
    }
    u8* at = g_psx_memory.ram + r;
    if (g_ram_store_hooks_active)
        ram_store_hooks(r, load_le(at, W), value, W);
    // Words the GPU list walker has yet to read, while its steps lag: they are read first.
    if (code_pages_walk_page(r)) [[unlikely]]
        dma_walker_before_store(r);
    code_pages_note_ram_store(r, W, value);
    store_le(at, W, value);
}

// The same when none of it has anything to do (a word the protections pass, not the watched
// word, no hooks, no walk reading the page, the bookkeeping quiet): the bytes alone, without
// the frame the rest needs. Most such stores are the kernel's own data and the disc's words
// landing on unchanged game text.
template <u32 W>
[[gnu::noinline]] void ram_store_full(u32 r, u32 value)
{
    const bool unguarded = W != 4 || (word_store_unguarded(r, value) && r != g_memory_watched_word);
    if (unguarded && ((g_ram_store_hooks_active == 0) & (g_ram_stores_quiet_enabled != 0)) && !code_pages_walk_page(r) &&
        code_pages_store_quiet(r, W, value)) [[likely]] {
        ++g_ram_stores_quiet;
        store_le(g_psx_memory.ram + r, W, value);
        return;
    }
    ram_store_whole<W>(r, value);
}

// Most stores need none of that: the protected words and the watched word lie in pages
// that always have work, and the only protection outside them stores one known value.
// Everything else is one bitmap test and the store itself.
template <u32 W>
[[gnu::always_inline]] inline void ram_store(u32 r, u32 value)
{
    r &= ~(W - 1);
    if (code_pages_store_needs_work(r)) [[unlikely]]
        return ram_store_full<W>(r, value);
    if (g_ram_store_hooks_active) [[unlikely]]
        return ram_store_full<W>(r, value);
    if (W == 4 && value == kCardEventBusy) [[unlikely]]
        return ram_store_full<W>(r, value);
    store_le(g_psx_memory.ram + r, W, value);
}

// ---- Address decode ----

// The whole access at offset lies in the first `size` bytes.
inline bool fits(u64 offset, u32 width, u32 size)
{
    return offset + width <= size;
}

// The memory rows, in the order they were added, and how many of those marked dma answer any
// address now (their size not 0).
constinit MemoryRow s_rows[kMemoryRowLimit] = {};
constinit int s_row_count = 0;
constinit int s_dma_rows_used = 0;

// Where a row holds the whole access, or null.
inline u8* row_bytes(u32 a, u32 width)
{
    for (int i = 0; i < s_row_count; ++i) {
        const MemoryRow& row = s_rows[i];
        const u32 offset = (a & row.address_mask) - row.base;
        if (fits(offset, width, row.size))
            return row.bytes + offset;
    }
    return nullptr;
}

// Everything but RAM. The I/O area first: the devices' registers are what most of these
// loads read. The memory rows after the console's own memories, before expansion region 1
// (a row may lie inside it).
[[gnu::noinline]] u32 raw_read_other(u32 a, u32 width)
{
    const u32 p = a & kPhysMask;
    if (in_range(p, kIoBase, kIoEnd)) [[likely]]
        return io_read(p, width);
    if (in_range(p, kScratchpadBase, kScratchpadEnd))
        return load_le(g_psx_memory.scratchpad + ((p - kScratchpadBase) & ~(width - 1)), width);
    if (in_range(p, kBiosRomBase, kBiosRomEnd))
        return load_le(g_psx_memory.bios_rom + ((p - kBiosRomBase) & ~(width - 1)), width);
    if (const u8* at = row_bytes(a, width))
        return load_le(at, width);
    if (in_range(p, kExpansion1Base, kExpansion1End))
        return kExpansion1ReadValue;
    return 0;
}

[[gnu::noinline]] void raw_write_other(u32 a, u32 value, u32 width)
{
    const u32 p = a & kPhysMask;
    if (in_range(p, kIoBase, kIoEnd)) [[likely]] {
        io_write(p, value, width);
        return;
    }
    if (in_range(p, kScratchpadBase, kScratchpadEnd)) {
        u32 off = (p - kScratchpadBase) & ~(width - 1);
        u8* at = g_psx_memory.scratchpad + off;
        if (g_ram_store_hooks_active)
            g_machine_hooks.debug_server_trace_write_check(kScratchpadBase + off, load_le(at, width), value, width);
        store_le(at, width, value);
        return;
    }
    if (u8* at = row_bytes(a, width))
        store_le(at, width, value);
    // The BIOS ROM, expansion region 1 and everything else: dropped.
}

template <u32 W>
[[gnu::always_inline]] inline u32 raw_read(u32 a)
{
    if (psx_plain_ram_miss(a) == 0) [[likely]] {
        u32 v = load_le(g_psx_memory.ram + (a & kRamMask & ~(W - 1)), W);
        if (W == 4 && g_ram_read_watch_active) [[unlikely]]
            g_machine_hooks.debug_server_trace_ram_read_watch(a & kRamMask, v);
        return v;
    }
    return raw_read_other(a, W);
}

template <u32 W>
[[gnu::always_inline]] inline void raw_write(u32 a, u32 value)
{
    if ((a & kRamDecodeMask) == 0) [[likely]] {
        ram_store<W>(a & kRamMask, value);
        return;
    }
    raw_write_other(a, value, W);
}

// ---- Public access ----

inline bool ls_recording()
{
    return g_ls_mode == 1 && s_ls_op_active == 0 && g_ls_suppress_record == 0 && g_dma_exec_depth <= 0;
}

template <u32 W>
[[gnu::always_inline]] inline u32 read_body(u32 a)
{
    // Loads from 0x40000000 KUSEG and from KSEG2 reach nothing but the cache-control word
    // (a bus error on the console; here 0), the same on every load path (plain_ram.h).
    if ((a & kNoRamBit) != 0) [[unlikely]]
        return W == 4 && a == kCacheCtrlAddress ? g_psx_bus.cache_ctrl : 0;
    return raw_read<W>(a);
}

// Reads while lockstep or data-shard recording is on.
template <u32 W>
[[gnu::noinline]] u32 read_recorded(u32 a)
{
    if (g_ls_mode == 2)
        return ls_read_hook(a, W, 0);
    if (W != 1 && g_ds_recording && g_dma_exec_depth == 0 && !in_exception())
        ds_note_read(a, W);
    if (ls_recording()) {
        s_ls_op_active = 1;
        u32 v = read_body<W>(a);
        s_ls_op_active = 0;
        if (!in_exception())
            ls_read_hook(a, W, v);
        return v;
    }
    return read_body<W>(a);
}

template <u32 W>
[[gnu::always_inline]] inline u32 public_read(u32 a)
{
    if ((g_ls_mode | g_ds_recording) != 0) [[unlikely]]
        return read_recorded<W>(a);
    return read_body<W>(a);
}

template <u32 W>
[[gnu::always_inline]] inline void write_body(u32 a, u32 value)
{
    if ((g_psx_plain_access_watch & kPlainWatchBus) != 0) [[unlikely]]
        psx_bus_watch_note_store(a, value, W);
    ++g_guest_store_count;
    if (a >= kKseg2Start) [[unlikely]] {
        if (W == 4 && a == kCacheCtrlAddress)
            g_psx_bus.cache_ctrl = value;
        return;
    }
    if ((*g_psx_bus.sr_ptr & kSrIsolateCache) != 0) [[unlikely]]
        return;
    raw_write<W>(a, value);
}

// Stores while a native overlay's cycles are pending or lockstep or data-shard recording
// is on.
template <u32 W>
[[gnu::noinline]] void write_recorded(u32 a, u32 value)
{
    if (g_overlay_flush_pending_cycles)
        g_overlay_flush_pending_cycles();
    if (g_ls_mode == 2) {
        ls_write_hook(a, W, value);
        return;
    }
    if (W != 1 && g_ds_recording) {
        if (g_dma_exec_depth > 0)
            ds_note_dma_write();
        else if (!in_exception())
            ds_note_write(a, W);
    }
    if (ls_recording()) {
        if (!in_exception())
            ls_write_hook(a, W, value);
        s_ls_op_active = 1;
        write_body<W>(a, value);
        s_ls_op_active = 0;
        return;
    }
    write_body<W>(a, value);
}

// Every store but the plain one: recorded while a recording or an overlay flush is on,
// else the store's body (the plain mode's stores that missed plain RAM come here too, and
// the plain mode leaves nothing recorded). Out of line, so that the plain store saves no
// registers.
template <u32 W>
[[gnu::noinline]] void write_not_plain(u32 a, u32 value)
{
    constexpr u32 kRecorded = kPlainWatchOverlayFlush | kPlainWatchLockstep | kPlainWatchDataShards;
    if ((g_psx_plain_access_watch & kRecorded) != 0) [[unlikely]] {
        write_recorded<W>(a, value);
        return;
    }
    write_body<W>(a, value);
}

template <u32 W>
[[gnu::always_inline]] inline void public_write(u32 a, u32 value)
{
    value &= width_mask(W);
    // The common case, as the interpreter's hot loop makes it too, and a RAM store with
    // bookkeeping straight to the whole RAM store; the rest out of line.
    if (psx_store_plain_mode() && psx_ram_store_at<W>(a, value)) [[likely]]
        return;
    write_not_plain<W>(a, value);
}

} // namespace

// Words of the disc landing on an unmodified page of the reference text with its own bytes:
// what ram_store_full makes of each then (the page's one bookkeeping is that comparison, the
// word not the card's busy value, nothing watched or hooked), made for the run at once.
u32 psx_ram_store_text_words(u32 r, const u32* words, u32 n)
{
    const CodePageState& st = g_code_page_state;
    const u32 page = r >> kPageShift;
    const u32 word = page >> 5;
    const u32 bit = 1u << (page & 31);
    const u32 other_work = g_dirty_ram_exec_page_bitmap[word] | st.overlay_watch_bitmap[word] |
                           st.walk_page_bitmap[word] | st.text_modified_bitmap[word];
    if ((g_ram_store_hooks_active != 0) | (g_ram_stores_quiet_enabled == 0) || r <= kKernelAreaEnd ||
        st.text_ref_image == nullptr || r < st.text_ref_lo || r + 4 * n > st.text_ref_hi || (other_work & bit) != 0 ||
        page == (g_memory_watched_word >> kPageShift))
        return 0;
    const u8* ref = st.text_ref_image + (r - st.text_ref_lo);
    u32 made = 0;
    while (made < n) {
        const u32 value = words[made];
        u32 held;
        std::memcpy(&held, ref + 4 * made, 4);
        if (value != held || value == kCardEventBusy || (r + 4 * made) - st.shell_lo < st.shell_span)
            break;
        ++made;
    }
    if (made != 0) {
        std::memcpy(g_psx_memory.ram + r, words, 4 * size_t{made});
        g_guest_store_count += made;
        g_ram_stores_quiet += made;
    }
    return made;
}

// While the plain mode holds, write_body makes of a RAM store just this: no bus watch to
// tell, the count, then ram_store (which sends these to ram_store_full).
void psx_ram_store_worked_word(u32 r, u32 value)
{
    ++g_guest_store_count;
    ram_store_full<4>(r, value);
}

void psx_ram_store_worked_half(u32 r, u32 value)
{
    ++g_guest_store_count;
    ram_store_full<2>(r, value);
}

void psx_ram_store_worked_byte(u32 r, u32 value)
{
    ++g_guest_store_count;
    ram_store_full<1>(r, value);
}

int psx_bus_interrupt_reads_plain()
{
    static const auto inert_trace = machine_hooks_none().debug_server_trace_mmio_read;
    return (g_ls_mode | g_ds_recording) == 0 && g_machine_hooks.debug_server_trace_mmio_read == inert_trace &&
                   g_device_ports.sio_tick_idle() != 0
               ? 1
               : 0;
}

u32 psx_read_word(u32 address)
{
    return public_read<4>(address);
}

u32 psx_read_half(u32 address)
{
    return public_read<2>(address);
}

u32 psx_read_byte(u32 address)
{
    return public_read<1>(address);
}

void psx_write_word(u32 address, u32 value)
{
    public_write<4>(address, value);
}

void psx_write_half(u32 address, u32 value)
{
    public_write<2>(address, value);
}

void psx_write_byte(u32 address, u32 value)
{
    public_write<1>(address, value);
}

namespace {

// (What read_body's decode comes to for such an address: raw_read_other's I/O access.)
template <u32 W>
[[gnu::always_inline]] inline u32 read_io(u32 a)
{
    if ((g_ls_mode | g_ds_recording) != 0) [[unlikely]]
        return read_recorded<W>(a);
    return io_read(a & kPhysMask, W);
}

} // namespace

u32 psx_read_io_word(u32 address)
{
    return read_io<4>(address);
}

u32 psx_read_io_half(u32 address)
{
    return read_io<2>(address);
}

u32 psx_read_io_byte(u32 address)
{
    return read_io<1>(address);
}

u32 psx_read_io_word_unrecorded(u32 address)
{
    return io_read(address & kPhysMask, 4);
}

// The half and the byte cut to their width, as the load takes them, so that the timed load's
// I/O way ends with the call and needs no mask of its own after it.
u32 psx_read_io_half_unrecorded(u32 address)
{
    return io_read(address & kPhysMask, 2) & 0xFFFF;
}

u32 psx_read_io_byte_unrecorded(u32 address)
{
    return io_read(address & kPhysMask, 1) & 0xFF;
}

u32 psx_guest_read_word(u32 address)
{
    return public_read<4>(address);
}

u32 psx_guest_read_half(u32 address)
{
    return public_read<2>(address);
}

u32 psx_guest_read_byte(u32 address)
{
    return public_read<1>(address);
}

void interrupt_write_mask_masked(u32 value, u32 mask, u32 width_bits)
{
    u32 old = g_psx_bus.i_mask;
    u32 merged = (old & ~mask) | (value & mask);
    u32 updated = merged & kIrqLineMask;
    bool bit7_set = false;
    bool bit7_cleared = false;
    if ((old & kIrqSioBit) && !(merged & kIrqSioBit)) {
        if (g_device_ports.sio_card_should_hold_imask_bit7()) {
            // A memory-card transfer still needs its interrupt: refuse the clear and keep
            // the line pending so the transfer completes.
            updated |= kIrqSioBit;
            g_psx_bus.i_stat |= kIrqSioBit;
        } else {
            bit7_cleared = true;
        }
    }
    if (!(old & kIrqSioBit) && (merged & kIrqSioBit))
        bit7_set = true;
    g_psx_bus.i_mask = updated;

    memory_diag_imask_write(old, updated, width_bits, bit7_set, bit7_cleared);

    g_device_ports.sio_card_handoff_on_imask(old, g_psx_bus.i_mask);
    psx_irq_refresh_cause_ip2();
}

void memory_init(const char* bios_path)
{
    std::memset(g_psx_memory.ram, 0, sizeof g_psx_memory.ram);
    std::memset(g_psx_memory.scratchpad, 0, sizeof g_psx_memory.scratchpad);
    g_psx_bus.ram_size_reg = 0;
    std::memset(g_psx_bus.mem_ctrl, 0, sizeof g_psx_bus.mem_ctrl);
    g_psx_bus.i_stat = 0;
    g_psx_bus.i_mask = 0;
    dirty_ram_reset_for_boot();
    psx_kernel_bless_reset_for_boot();

    std::FILE* f = bios_path ? std::fopen(bios_path, "rb") : nullptr;
    if (!f) {
        psx_log_line(true, "", "FATAL: cannot open BIOS file: %s", bios_path ? bios_path : "(null)");
        std::exit(1);
    }
    size_t got = std::fread(g_psx_memory.bios_rom, 1, kBiosRomSize, f);
    std::fclose(f);
    if (got < kBiosRomSize) {
        psx_log_line(true, "", "FATAL: BIOS file %s is %zu bytes (expected %d)", bios_path, got,
                     static_cast<int>(kBiosRomSize));
        std::exit(1);
    }
    u32 sum = 0;
    for (u32 off = 0; off < kBiosRomSize; off += 4)
        sum += load_le(g_psx_memory.bios_rom + off, 4);
    s_bios_checksum = sum;
}

void memory_set_guarded_stores(const MemoryGuardedStores& stores)
{
    s_guarded = stores;
    s_guarded_lowest_pc = std::min(stores.boot_scratch_pc, stores.card_event_pc);
}

void memory_set_watched_word(u32 ram_offset)
{
    // The word's page takes the store's whole way (code_pages.cpp), the old one no longer.
    const u32 before = g_memory_watched_word;
    g_memory_watched_word = ram_offset;
    if (before != kNoWatchedWord)
        code_pages_refresh_store_work(before);
    if (ram_offset != kNoWatchedWord)
        code_pages_refresh_store_work(ram_offset);
}

void memory_set_sr_ptr(u32* sr)
{
    g_psx_bus.sr_ptr = sr != nullptr ? sr : &g_psx_no_sr;
}

u32 memory_get_sr()
{
    return *g_psx_bus.sr_ptr;
}

u8* memory_get_ram_ptr()
{
    return g_psx_memory.ram;
}

u8* memory_get_scratchpad_ptr()
{
    return g_psx_memory.scratchpad;
}

u32 memory_get_bios_checksum()
{
    return s_bios_checksum;
}

void memory_clear_low_boot_scratch()
{
    std::memset(g_psx_memory.ram, 0, kBootScratchBytes);
}

int memory_row_add(const MemoryRow& row)
{
    if (s_row_count == kMemoryRowLimit)
        return -1;
    s_rows[s_row_count] = row;
    if (row.dma && row.size != 0)
        ++s_dma_rows_used;
    return s_row_count++;
}

void memory_row_set_size(int row, u32 size)
{
    if (row < 0 || row >= s_row_count)
        return;
    MemoryRow& r = s_rows[row];
    if (r.dma)
        s_dma_rows_used += (size != 0 ? 1 : 0) - (r.size != 0 ? 1 : 0);
    r.size = size;
}

void memory_rows_clear()
{
    s_row_count = 0;
    s_dma_rows_used = 0;
}

int memory_dma_rows_in_use()
{
    return s_dma_rows_used != 0 ? 1 : 0;
}

u32 memory_dma_resolve_address(u32 address)
{
    if (s_dma_rows_used != 0) [[unlikely]] {
        for (int i = 0; i < s_row_count; ++i) {
            const MemoryRow& row = s_rows[i];
            const u32 at = address & row.address_mask & ~3u;
            if (row.dma && fits(at - row.base, 4, row.size))
                return at;
        }
    }
    return address & 0x1FFFFC;
}

bool memory_ram_snapshot_section(SnapshotCodec& io)
{
    if (!io.check_size(kRamSize))
        return false;
    io.bytes(g_psx_memory.ram, kRamSize);
    if (!io.accept(true))
        return false;
    if (io.is_loading())
        psx_kernel_bless_note_range(0, kRamSize);
    return true;
}

bool memory_scratchpad_snapshot_section(SnapshotCodec& io)
{
    if (!io.check_size(kScratchpadSize))
        return false;
    io.bytes(g_psx_memory.scratchpad, kScratchpadSize);
    return io.accept(true);
}
