#include "tests/runtime/cdrom/cdrom_rig.h"

#include <algorithm>
#include <cstring>

#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/cdrom/cdrom_services.h"
#include "runtime/disc/mod_disc_patch.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/cdrom/cdrom_hooks.h"

// The machine core is real here: the interrupt controller raises the drive's line, the
// DMA controller moves channel 3, the vertical blank counts. What they report to the
// diagnostics comes through the device trace; the drive's own line is what the tests read.
void device_trace_note(u32 source, u32 detail)
{
    if (source == cdrig::kCdLine)
        cdrig::rec.raises.push_back({psx_get_cycle_count(), source, i32(detail)});
}

// ---- Doubles: sound, diagnostics, netplay, mods ------------------------------------------

// The drive pushes its audio into the real SPU, which reports every push on PCM tap 1.
void audio_trace_pcm(int tap, const i16* frames, int count)
{
    if (tap != 1 || !frames || count <= 0)
        return;
    cdrig::rec.audio.insert(cdrig::rec.audio.end(), frames, frames + 2 * count);
    cdrig::rec.audio_pushes.push_back(count);
}

void audio_trace_event(u16 kind, i32 value, u32 aux)
{
    cdrig::rec.audio_events.push_back({kind, value, aux});
}

// The core records into the same ring (DMA, vertical blank, root counters).
int event_ring_record(u16 kind, u8 detail)
{
    cdrig::rec.events.push_back({kind, detail, 0});
    return 1;
}

int event_ring_record_aux(u16 kind, u8 detail, u32 aux)
{
    cdrig::rec.events.push_back({kind, detail, aux});
    return 1;
}

int command_log_enabled()
{
    return cdrig::rec.bisect_active;
}

u32 command_log_tick()
{
    return 7;
}

int resimulating()
{
    return 0;
}

extern "C" int mod_runtime_patch_disc_sector(uint32_t, int, uint8_t*, int)
{
    return 0;
}

namespace cdrig {

Recorder rec;

namespace {

constexpr u32 kPortBase = 0x1F801800;
constexpr u32 kIStat = 0x1F801070;
constexpr u32 kIMask = 0x1F801074;
constexpr u32 kCh3 = kDmaBase + 16 * kDmaChCdrom;
constexpr u32 kCh3Madr = kCh3 + kDmaRegMadr;
constexpr u32 kCh3Bcr = kCh3 + kDmaRegBcr;
constexpr u32 kCh3Chcr = kCh3 + kDmaRegChcr;
constexpr u8 kDmaBufferFill = 0xEE;  // what the buffer holds before a transfer

void fresh(u64 cycle)
{
    set_clock(cycle);
    interrupts_init();  // I_STAT and I_MASK 0, the vertical blank a whole period away
    dma_init();
    spu_cd_audio_reset();
    psx_write_word(kIMask, 1u << kCdLine);
    rec = Recorder{};
    // The drive's tests read its event trace, so it is on from the reset, as the debug
    // server has it while it runs.
    cdrom_debug_set_tracing(true);
}

} // namespace

void set_clock(u64 cycle)
{
    psx_cycles_reset_for_boot();
    psx_cycle_count = cycle;
    psx_cycles_resync_after_restore(nullptr);
}

void boot(const std::string& image, u64 cycle)
{
    fresh(cycle);
    cdrom_init(image.c_str());
}

void boot_without_disc(u64 cycle)
{
    fresh(cycle);
    // A null path keeps an image that is open, so close it through a path that fails.
    cdrom_init("/nonexistent/no-disc.cue");
}

u64 now()
{
    return psx_get_cycle_count();
}

void run(u64 cycles)
{
    // Guest code charges its cycles in small pieces, so the core services the devices at
    // least once per horizon even when none of them has an event due.
    while (cycles > 0) {
        const u32 step = u32(std::min<u64>(cycles, kServiceHorizonCap));
        psx_advance_cycles(step);
        cycles -= step;
    }
    psx_devices_mmio_sync();
}

void run_until(u64 cycle)
{
    if (cycle > now())
        run(cycle - now());
}

u8 rd(int port)
{
    return u8(psx_read_byte(kPortBase + u32(port)));
}

void wr(int port, u8 value)
{
    psx_write_byte(kPortBase + u32(port), value);
}

bool irq_line_set()
{
    return psx_read_word(kIStat) & (1u << kCdLine);
}

void ack_irq_line()
{
    psx_write_word(kIStat, ~(1u << kCdLine));
}

void send(u8 cmd, std::initializer_list<u8> params)
{
    wr(0, 0);
    for (u8 p : params)
        wr(2, p);
    wr(1, cmd);
}

bool wait_irq(u64 limit, u64 poll)
{
    const u64 end = now() + limit;
    while (!irq_line_set()) {
        if (now() >= end)
            return false;
        run(std::min<u64>(poll, end - now()));
    }
    return true;
}

u8 flag()
{
    wr(0, 1);
    return rd(3) & 0x1F;
}

u8 status()
{
    return rd(0);
}

Reply take(bool clear_params)
{
    Reply r;
    r.raised_at = rec.raises.empty() ? 0 : rec.raises.back().cycle;
    r.irq = flag() & 7;
    while (status() & CD_PORT_RESPONSE_READY)
        r.bytes.push_back(rd(1));
    wr(0, 1);
    wr(3, u8(0x1F | (clear_params ? CD_ACK_CLEAR_PARAMS : 0)));
    ack_irq_line();
    return r;
}

Reply await(u64 limit, u64 poll)
{
    if (!wait_irq(limit, poll))
        return Reply{};
    return take();
}

Reply command(u8 cmd, std::initializer_list<u8> params, u64 limit)
{
    send(cmd, params);
    return await(limit);
}

void request_data(bool on)
{
    wr(0, 0);
    wr(3, on ? CD_REQUEST_WANT_DATA : 0);
}

void dma_begin(u32 bcr)
{
    std::memset(memory_get_ram_ptr() + kDmaBuffer, kDmaBufferFill, kDmaBufferBytes);
    psx_write_word(kDmaDpcrAddress, psx_read_word(kDmaDpcrAddress) | dpcr_enable_bit(kDmaChCdrom));
    psx_write_word(kCh3Madr, kDmaBuffer);
    psx_write_word(kCh3Bcr, bcr);
    psx_write_word(kCh3Chcr, kChcrStart | kChcrTrigger);  // to RAM, one block
}

bool dma_in_flight()
{
    return psx_read_word(kCh3Chcr) & kChcrStart;
}

std::vector<u8> dma_end()
{
    // The channel moves a word a cycle while the drive offers one; a whole sector is done
    // well within this.
    const u64 end = now() + 4 * kDmaBufferBytes;
    while (dma_in_flight() && now() < end)
        run(64);
    if (dma_in_flight())
        psx_write_word(kCh3Chcr, 0);  // what the drive never offered stays unmoved
    const u32 moved = (psx_read_word(kCh3Madr) & kDmaRamAddressMask) - kDmaBuffer;
    const u8* ram = memory_get_ram_ptr() + kDmaBuffer;
    return std::vector<u8>(ram, ram + std::min(moved, kDmaBufferBytes));
}

std::vector<u8> dma_sector()
{
    dma_begin();
    return dma_end();
}

std::vector<u8> port_sector()
{
    std::vector<u8> bytes;
    while (status() & CD_PORT_DATA_READY)
        bytes.push_back(rd(2));
    return bytes;
}

u8 bcd(int v)
{
    return u8(((v / 10) << 4) | (v % 10));
}

} // namespace cdrig

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_machine_hooks.device_trace_note = device_trace_note;
    g_cdrom_hooks.event_ring_record = event_ring_record;
    g_machine_hooks.event_ring_record_aux = event_ring_record_aux;
    g_machine_hooks.audio_trace_event = audio_trace_event;
    g_machine_hooks.audio_trace_pcm = audio_trace_pcm;
    g_cdrom_hooks.command_log_enabled = command_log_enabled;
    g_cdrom_hooks.command_log_tick = command_log_tick;
    g_machine_hooks.resimulating = resimulating;
    return true;
}();
} // namespace
