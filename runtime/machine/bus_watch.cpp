#include "runtime/machine/bus_watch.h"

#include <algorithm>
#include <cstring>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/code_pages_state.h"
#include "runtime/machine/device_ports.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/psx_cycles.h"

PsxBusWatch g_psx_bus_watch = {};
i32 g_bus_watch_spoiled_stores_counted_only = 1;
u64 g_bus_watch_spoiled_stores_passed = 0;
i32 g_bus_watch_spoiled_stores_plain = 1;
u64 g_bus_watch_spoiled_plain_passes = 0;

namespace {

constexpr u32 kPhys = 0x1FFFFFFF;
constexpr u32 kScratchpadLast = 0x1F8003FF;
constexpr u32 kIoFirst = 0x1F801000;
constexpr u32 kIoLast = 0x1F803FFF;
constexpr u32 kIStatFirst = 0x1F801070;
constexpr u32 kIStatLast = 0x1F801073;

void keep_plain_bit()
{
    psx_plain_access_watch_keep(kPlainWatchBus, psx_bus_watch_holds_stores());
}

void spoil()
{
    if (g_psx_bus_watch.spoiled == 0 && g_psx_bus_watch.on != 0 && g_bus_watch_spoiled_stores_plain != 0)
        ++g_bus_watch_spoiled_plain_passes;
    g_psx_bus_watch.spoiled = 1;
    keep_plain_bit();
}

// The value `width` bytes at `at` hold (a store's width is 1, 2 or 4): loads of a fixed width,
// so that the note of a RAM store calls nothing.
inline u32 held(const u8* at, u32 width)
{
    if (width == 4) {
        u32 v;
        std::memcpy(&v, at, 4);
        return v;
    }
    if (width == 2) {
        u16 v;
        std::memcpy(&v, at, 2);
        return v;
    }
    return *at;
}

// How a read of a register the bus holds itself behaves again: memory control, RAM size and
// I_MASK change only when the guest writes them, I_STAT only at a device's event (or a
// write); an I_STAT read also ticks the serial port, which does nothing while it is idle.
u64 bus_register_repeats(u32 p)
{
    if (p >= kIStatFirst && p <= kIStatLast && g_device_ports.sio_tick_idle() == 0)
        return 0;
    return kBusWatchUnbounded;
}

bool moving_word(u32 off, u32 width)
{
    const PsxBusWatch& w = g_psx_bus_watch;
    for (u32 i = 0; i < w.moving && width == 4; ++i)
        if (w.moving_at[i] == off)
            return true;
    return false;
}

} // namespace

void psx_bus_watch_begin()
{
    static const MachineHooks none = machine_hooks_none();
    g_psx_bus_watch.spoiled = g_machine_hooks.debug_server_trace_mmio_read != none.debug_server_trace_mmio_read ||
                                      g_machine_hooks.debug_server_trace_mmio_write != none.debug_server_trace_mmio_write
                                  ? 1
                                  : 0;
    g_psx_bus_watch.stores = 0;
    g_psx_bus_watch.reads = 0;
    g_psx_bus_watch.moving = 0;
    ++g_psx_bus_watch.begins;
    g_psx_bus_watch.on = 1;
    if (g_psx_bus_watch.spoiled != 0 && g_bus_watch_spoiled_stores_plain != 0)
        ++g_bus_watch_spoiled_plain_passes;
    keep_plain_bit();
}

void psx_bus_watch_end()
{
    g_psx_bus_watch.on = 0;
    keep_plain_bit();
}

u64 psx_bus_watch_passes_promised(u64 pass_cycles)
{
    const PsxBusWatch& w = g_psx_bus_watch;
    u64 n = kBusWatchUnbounded;
    for (u32 i = 0; i < w.reads; ++i) {
        const PsxBusWatchRead& r = w.read[i];
        if (r.until != kBusWatchUnbounded)
            n = r.until > r.cycle ? std::min(n, (r.until - 1 - r.cycle) / pass_cycles) : 0;
        if (r.repeats != kBusWatchUnbounded) {
            u64 same = 0;
            for (u32 j = 0; j < w.reads; ++j)
                same += w.read[j].p == r.p ? 1 : 0;
            n = std::min(n, r.repeats / same);
        }
    }
    return n;
}

// The counted passes' reads of devices, made now: each leaves what it would have left then
// (read_repeats promised it), so only their count matters.
void psx_bus_watch_repeat_reads(u64 n)
{
    const PsxBusWatch& w = g_psx_bus_watch;
    // The reads a device takes in one go first (their order among the rest does not show).
    bool any = false;
    for (u32 i = 0; i < w.reads; ++i) {
        const PsxDevice* device = w.read[i].device;
        if (device != nullptr && device->reads_repeated != nullptr && w.read[i].write == 0)
            device->reads_repeated(w.read[i].p, w.read[i].width, n);
        else
            any = any || device != nullptr;
    }
    for (u64 k = 0; any && k < n; ++k) {
        for (u32 i = 0; i < w.reads; ++i) {
            const PsxBusWatchRead& r = w.read[i];
            const PsxDevice* device = r.device;
            if (device == nullptr || (device->reads_repeated != nullptr && r.write == 0))
                continue;
            if (r.write != 0) {
                if (auto write = device->write[r.width >> 1])
                    write(r.p, r.value);
            } else if (auto read = device->read[r.width >> 1]) {
                read(r.p);
            }
        }
    }
}

namespace {

// A store to I/O: a device's write that changes nothing but its trace (a register set to
// what it holds); the bus's own registers are left to the pass that writes them. Out of line,
// so that the note of a RAM store saves no registers.
[[gnu::noinline]] void note_io_store(u32 p, u32 value, u32 width)
{
    const PsxDevice* device = psx_device_at(p);
    PsxBusWatch& w = g_psx_bus_watch;
    if (device == nullptr || device->write_repeats == nullptr || w.reads == kBusWatchReads ||
        !device->write_repeats(p, width, value))
        return spoil();
    w.read[w.reads++] = {device, p, width, 1, value, psx_cycle_count, kBusWatchUnbounded, kBusWatchUnbounded};
}

} // namespace

void psx_bus_watch_note_store(u32 address, u32 value, u32 width)
{
    ++g_psx_bus_watch.stores;
    // A spoiled pass is not counted: only the number of its stores is read again.
    if (g_psx_bus_watch.spoiled != 0 && g_bus_watch_spoiled_stores_counted_only != 0) {
        ++g_bus_watch_spoiled_stores_passed;
        return;
    }
    const u32 mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    value &= mask;
    if (address >= kKseg2Start || g_ram_store_hooks_active != 0 ||
        (*g_psx_bus.sr_ptr & kSrIsolateCache) != 0)
        return spoil();
    if ((address & kRamDecodeMask) == 0) {
        // RAM: the bytes already there, on a page with no bookkeeping, and not a word the
        // memory-card guard looks at.
        const u32 r = address & kRamMask & ~(width - 1);
        if (code_pages_store_needs_work(r) || (width == 4 && value == kCardEventBusy) ||
            (held(g_psx_memory.ram + r, width) != value && !moving_word(r, width)))
            spoil();
        return;
    }
    const u32 p = address & kPhys;
    if (p >= kScratchpadBase && p <= kScratchpadLast) {
        const u32 off = (p - kScratchpadBase) & ~(width - 1);
        if (held(g_psx_memory.scratchpad + off, width) != value)
            spoil();
        return;
    }
    if (p >= kIoFirst && p <= kIoLast)
        return note_io_store(p, value, width);
    spoil();  // the memory rows, the ROM
}

// (The store is counted already.)
template <u32 W>
void psx_bus_watch_note_plain_ram_store_rest(u32 r, u32 value)
{
    if (g_psx_bus_watch.spoiled != 0 && g_bus_watch_spoiled_stores_counted_only != 0) {
        ++g_bus_watch_spoiled_stores_passed;
        return;
    }
    if (held(g_psx_memory.ram + r, W) != value && !moving_word(r, W))
        spoil();
}
template void psx_bus_watch_note_plain_ram_store_rest<1>(u32, u32);
template void psx_bus_watch_note_plain_ram_store_rest<2>(u32, u32);
template void psx_bus_watch_note_plain_ram_store_rest<4>(u32, u32);

namespace {

// A read recorded: out of line, so that a read past a full record (the common note of a pass
// that reads many registers, spoiled already) saves no registers.
[[gnu::noinline]] void note_io_read_recorded(u32 p, u32 width, u32 value)
{
    PsxBusWatch& w = g_psx_bus_watch;
    PsxBusWatchRead& r = w.read[w.reads++];
    const PsxDevice* device = psx_device_at(p);
    r.device = device;
    r.p = p;
    r.width = width;
    r.write = 0;
    r.value = value;
    r.cycle = psx_cycle_count;
    r.until = kBusWatchUnbounded;
    if (device == nullptr)
        r.repeats = p >= kIoFirst && p <= kIoLast ? bus_register_repeats(p) : 0;
    else
        r.repeats = device->read_repeats != nullptr ? device->read_repeats(p, width, value, &r.until) : 0;
    if (r.repeats == 0)
        spoil();
}

} // namespace

void psx_bus_watch_note_io_read(u32 p, u32 width, u32 value)
{
    if (g_psx_bus_watch.reads == kBusWatchReads)
        return spoil();
    note_io_read_recorded(p, width, value);
}
