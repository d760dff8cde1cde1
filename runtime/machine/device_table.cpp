// The one place that names the machine's devices. The adapters below carry each device's
// width rules (which widths it decodes, and how a narrow access reaches a word register).
#include "runtime/machine/device_table.h"

#include <array>

#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "runtime/machine/device_ports.h"

namespace {

constexpr u32 kNone = 0xFFFFFFFF;
constexpr u32 kIoAreaBase = 0x1F801000;
constexpr u32 kIoAreaBlocks = 0x100;  // 16-byte blocks of 0x1F801000-0x1F801FFF
constexpr u32 kSioEnd = 0x1F80105F;
constexpr u32 kSioByteReadEnd = 0x1F80104F;
constexpr u32 kDmaEnd = 0x1F8010FF;
constexpr u32 kTimersEnd = 0x1F80112F;
constexpr u32 kCdromEnd = 0x1F801803;
constexpr u32 kGpuEnd = 0x1F801817;
constexpr u32 kMdecEnd = 0x1F801827;
constexpr u32 kSpuEnd = 0x1F801FFF;
constexpr u32 kIrqSpuBit = 1u << 9;

inline u32 lane_shift(u32 address, u32 width)
{
    return (address & (4 - width)) * 8;
}
inline u32 lane_of(u32 reg, u32 address, u32 width)
{
    return (reg >> lane_shift(address, width)) & (width == 1 ? 0xFFu : 0xFFFFu);
}
inline u32 merge_lane(u32 reg, u32 address, u32 width, u32 value)
{
    u32 s = lane_shift(address, width);
    u32 m = (width == 1 ? 0xFFu : 0xFFFFu) << s;
    return (reg & ~m) | ((value << s) & m);
}

// ---- Serial port: every width; bytes read only from the data and status words ----
u32 sio_read8(u32 p)
{
    return p <= kSioByteReadEnd ? g_device_ports.sio_read(p & ~3u) & 0xFF : 0;
}
u32 sio_read16(u32 p)
{
    return g_device_ports.sio_read(p) & 0xFFFF;
}
void sio_write8(u32 p, u32 v)
{
    g_device_ports.sio_write(p & ~3u, v);
}
void sio_advance_cycles(u32 k)
{
    g_device_ports.sio_advance(k);
}
u32 sio_next_event()
{
    return g_device_ports.sio_cycles_to_irq(kNone);
}

// ---- DMA: word registers; narrow accesses reach their lane ----
u32 dma_read8(u32 p)
{
    return lane_of(dma_read(p & ~3u), p, 1);
}
u32 dma_read16(u32 p)
{
    return lane_of(dma_read(p & ~3u), p, 2);
}
void dma_write8(u32 p, u32 v)
{
    dma_write_masked(p & ~3u, v << lane_shift(p, 1), 0xFFu << lane_shift(p, 1));
}
void dma_write16(u32 p, u32 v)
{
    dma_write_masked(p & ~3u, v << lane_shift(p, 2), 0xFFFFu << lane_shift(p, 2));
}

// ---- Root counters: halfword registers; a byte store merges into its word ----
u32 timers_read16(u32 p)
{
    return timers_read(p) & 0xFFFF;
}
void timers_write8(u32 p, u32 v)
{
    timers_write(p & ~3u, merge_lane(timers_read(p & ~3u), p, 1, v));
}
u32 timers_next_event()
{
    return timers_cycles_to_irq(kNone);
}

// ---- CD-ROM: byte registers; a word read answers the byte, halfwords are not decoded ----
u32 cdrom_read8(u32 p)
{
    return g_device_ports.cdrom_read(p) & 0xFF;
}
u32 cdrom_next_event()
{
    return g_device_ports.cdrom_cycles_to_irq(kNone);
}

// ---- GPU: the two word ports only ----
u32 gpu_port_read(u32 p)
{
    if (p == kGpuGp0)
        return g_device_ports.gpu_read_gpuread();
    return p == kGpuGp1 ? g_device_ports.gpu_read_gpustat() : 0;
}
void gpu_port_write(u32 p, u32 v)
{
    if (p == kGpuGp0)
        memory_gp0_port_write(p, v);
    else if (p == kGpuGp1)
        g_device_ports.gpu_write_gp1(v);
}

// ---- MDEC: two word registers; narrow accesses reach their lane ----
u32 mdec_read32(u32 p)
{
    return p == kMdecCommand || p == kMdecControl ? g_device_ports.mdec_read(p) : 0;
}
void mdec_write32(u32 p, u32 v)
{
    if (p == kMdecCommand || p == kMdecControl)
        g_device_ports.mdec_write(p, v);
}
u32 mdec_read8(u32 p)
{
    return lane_of(g_device_ports.mdec_read(p & ~3u), p, 1);
}
u32 mdec_read16(u32 p)
{
    return lane_of(g_device_ports.mdec_read(p & ~3u), p, 2);
}
void mdec_write8(u32 p, u32 v)
{
    g_device_ports.mdec_write(p & ~3u, merge_lane(g_device_ports.mdec_read(p & ~3u), p, 1, v));
}
void mdec_write16(u32 p, u32 v)
{
    g_device_ports.mdec_write(p & ~3u, merge_lane(g_device_ports.mdec_read(p & ~3u), p, 2, v));
}

// ---- SPU: halfword registers; bytes are not decoded ----
u32 spu_read16(u32 p)
{
    return g_device_ports.spu_read(p) & 0xFFFF;
}
void spu_sample_advance(u32)
{
    psx_spu_sample_event_service();
}
u32 spu_observable(u32 mask)
{
    if ((mask & kIrqSpuBit) == 0)
        return kNone;
    u32 e = psx_spu_sample_event_cycles_to_next();
    return e == 0 ? 1 : e;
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

// ---- The ports of the devices above the machine, as row entries ----
u32 sio_read32(u32 p)
{
    return g_device_ports.sio_read(p);
}
void sio_write_port(u32 p, u32 v)
{
    g_device_ports.sio_write(p, v);
}
u32 sio_irq(u32 mask)
{
    return g_device_ports.sio_cycles_to_irq(mask);
}
u32 cdrom_read32(u32 p)
{
    return g_device_ports.cdrom_read(p);
}
void cdrom_write_port(u32 p, u32 v)
{
    g_device_ports.cdrom_write(p, v);
}
void cdrom_advance_cycles(u32 k)
{
    g_device_ports.cdrom_advance(k);
}
u32 cdrom_irq(u32 mask)
{
    return g_device_ports.cdrom_cycles_to_irq(mask);
}
u64 cdrom_repeats(u32 p, u32, u32, u64*)
{
    return g_device_ports.cdrom_read_repeats(p);
}
bool cdrom_write_repeats(u32 p, u32, u32 v)
{
    return g_device_ports.cdrom_write_repeats(p, v) != 0;
}
u64 gpu_repeats(u32 p, u32, u32, u64*)
{
    return g_device_ports.gpu_read_repeats(p);
}
void gpu_repeated(u32 p, u32, u64 n)
{
    g_device_ports.gpu_reads_repeated(p, n);
}
// The drive's advance also acts on timings that are not events (the CD audio stream, reads
// held for the consumer, the lid): it may lag only while it has nothing under way but a
// command's response, which is its next event.
bool cdrom_may_lag()
{
    return g_device_ports.cdrom_idle() != 0;
}
u32 spu_read32(u32 p)
{
    return g_device_ports.spu_read(p);
}
void spu_write_port(u32 p, u32 v)
{
    g_device_ports.spu_write(p, v);
}

constexpr PsxDeviceRange kNoRange = {1, 0};

// Service order: the serial port, the CD-ROM controller, DMA, the root counters, the
// interrupt controller's vertical blank, then the SPU's sample event.
// The reset and snapshot columns are filled by device_sections.cpp when machine state
// first asks for the table, so the bus and the service loop name no device's state code.
constexpr PsxDevice s_rows[] = {
    {"cpu", {kNoRange, kNoRange}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ram", {kNoRange, kNoRange}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"scratchpad", {kNoRange, kNoRange}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {"clock", {kNoRange, kNoRange}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"code pages", {kNoRange, kNoRange}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {"icache", {kNoRange, kNoRange}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {"sio", {{kSioBase, kSioEnd}, kNoRange}, {sio_read8, sio_read16, sio_read32}, {sio_write8, sio_write_port, sio_write_port},
     sio_advance_cycles, sio_next_event, sio_irq, sio_irq, nullptr, nullptr},
    {"cdrom", {{kCdromBase, kCdromEnd}, kNoRange}, {cdrom_read8, nullptr, cdrom_read32},
     {cdrom_write_port, nullptr, cdrom_write_port}, cdrom_advance_cycles, cdrom_next_event, cdrom_irq, cdrom_irq,
     nullptr, nullptr, cdrom_may_lag, false, false, cdrom_repeats, cdrom_write_repeats},
    {"dma", {{kDmaBase, kDmaEnd}, kNoRange}, {dma_read8, dma_read16, dma_read}, {dma_write8, dma_write16, dma_write},
     dma_advance, dma_cycles_to_internal_event, dma_cycles_to_irq, dma_cycles_to_deliverable_irq, nullptr,
     nullptr, nullptr, false, true},
    {"timers", {{kTimersBase, kTimersEnd}, kNoRange}, {nullptr, timers_read16, timers_read},
     {timers_write8, timers_write, timers_write}, timers_advance, timers_next_event, timers_cycles_to_irq,
     timers_cycles_to_irq, nullptr, nullptr, nullptr, false, true, timers_read_repeats},
    {"interrupts", {kNoRange, kNoRange}, {}, {}, interrupts_advance_cycles, vblank_next_event, vblank_irq,
     vblank_observable, nullptr, nullptr, nullptr, true},
    {"gpu", {{kGpuGp0, kGpuEnd}, kNoRange}, {nullptr, nullptr, gpu_port_read}, {nullptr, nullptr, gpu_port_write},
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, true, gpu_repeats, nullptr, gpu_repeated},
    {"mdec", {{kMdecCommand, kMdecEnd}, kNoRange}, {mdec_read8, mdec_read16, mdec_read32},
     {mdec_write8, mdec_write16, mdec_write32}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"spu", {{kSpuBase, kSpuEnd}, kNoRange}, {nullptr, spu_read16, spu_read32}, {nullptr, spu_write_port, spu_write_port},
     spu_sample_advance, psx_spu_sample_event_cycles_to_next, nullptr, spu_observable, nullptr,
     nullptr},
};

constexpr u32 kDeviceCount = sizeof(s_rows) / sizeof(s_rows[0]);
static_assert(kDeviceCount <= kPsxMaxDevices);

// The rows machine state sees (their reset and snapshot columns filled on first ask).
constexpr std::array<PsxDevice, kDeviceCount> rows_copy()
{
    std::array<PsxDevice, kDeviceCount> a{};
    for (u32 i = 0; i < kDeviceCount; ++i)
        a[i] = s_rows[i];
    return a;
}
constinit std::array<PsxDevice, kDeviceCount> s_devices = rows_copy();

// Which entry decodes each 16-byte block of the I/O area (0xFF: none).
constexpr std::array<u8, kIoAreaBlocks> build_io_map()
{
    std::array<u8, kIoAreaBlocks> map{};
    for (auto& b : map)
        b = 0xFF;
    for (u32 d = 0; d < kDeviceCount; ++d)
        for (const PsxDeviceRange& r : s_rows[d].ranges)
            for (u32 a = r.first; r.first <= r.last && a <= r.last; a += 16)
                map[(a - kIoAreaBase) >> 4] = static_cast<u8>(d);
    return map;
}

constexpr std::array<u8, kIoAreaBlocks> s_io_map = build_io_map();

// The service loop's columns without the rows that have nothing there, in table order.
constexpr PsxDeviceService build_service()
{
    PsxDeviceService s{};
    for (const PsxDevice& d : s_rows) {
        if (d.advance) {
            s.advance_every_sync[s.advance_count] = d.moves_at_every_sync;
            s.advance[s.advance_count++] = d.advance;
        }
        if (d.may_lag)
            s.may_lag[s.may_lag_count++] = d.may_lag;
        if (d.cycles_to_event)
            s.cycles_to_event[s.event_count++] = d.cycles_to_event;
        if (d.cycles_to_irq)
            s.cycles_to_irq[s.irq_count++] = d.cycles_to_irq;
        if (d.cycles_to_observable)
            s.cycles_to_observable[s.observable_count++] = d.cycles_to_observable;
    }
    return s;
}

} // namespace

// Constant-initialised in the normal build; the sanitizers make a function's address a
// run-time value, so there it is filled before main.
const PsxDeviceService g_psx_device_service = build_service();

PsxDeviceTable psx_device_entries()
{
    return {s_devices.data(), kDeviceCount};
}

PsxDevice* psx_device_rows()
{
    return s_devices.data();
}

const PsxDevice* psx_device_at(u32 p)
{
    u32 block = (p - kIoAreaBase) >> 4;
    if (block >= kIoAreaBlocks)
        return nullptr;
    u8 d = s_io_map[block];
    if (d == 0xFF)
        return nullptr;
    // A block can hold the end of a range (the CD-ROM's four ports, the GPU's two words).
    const PsxDevice& dev = s_devices[d];
    for (const PsxDeviceRange& r : dev.ranges)
        if (p >= r.first && p <= r.last)
            return &dev;
    return nullptr;
}
