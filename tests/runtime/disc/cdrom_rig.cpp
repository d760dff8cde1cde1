/*
 * Stands in for the machine services the CD-ROM code calls and lets tests drive that code through
 * its memory-mapped ports. The doubles log calls in the shared recorder rec or answer with fixed
 * or test-set values. A test boots first, which sets the clock, the interrupt registers and the
 * recorder, then sends a command, lets guest time run until the interrupt line is set, and takes
 * the reply. Taking a reply also acknowledges it, so the next wait sees only a new interrupt.
 */
#include "tests/runtime/disc/cdrom_rig.h"

#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/disc/cdrom.h"
#include "runtime/disc/cdrom_core_services.h"
#include "runtime/disc/cdrom_services.h"
#include "runtime/disc/mod_disc_patch.h"

// ---- Doubles: machine core ---------------------------------------------------------------

void psx_irq_raise(u32 line, i32 detail)
{
    // The bit must really be set, not just logged, because irq_line_set() reads it back through
    // the bus.
    g_psx_bus.i_stat |= 1u << line;
    cdrig::rec.raises.push_back({psx_get_cycle_count(), line, detail});
}

int dma_cdrom_transfer_active()
{
    return cdrig::rec.dma_active;
}

u32 interrupts_get_cycles_since_vblank()
{
    return 1234;
}

// ---- Doubles: sound, diagnostics, netplay, mods ------------------------------------------

void spu_cd_audio_push(const i16* frames, i32 count)
{
    if (!frames || count <= 0)
        return;
    // A frame is two samples, so a count of 3 appends six values, while audio_pushes keeps the 3.
    cdrig::rec.audio.insert(cdrig::rec.audio.end(), frames, frames + 2 * count);
    cdrig::rec.audio_pushes.push_back(count);
}

void spu_cd_audio_reset()
{
    ++cdrig::rec.audio_resets;
}

void audio_trace_event(u16 kind, i32 value, u32 aux)
{
    cdrig::rec.audio_events.push_back({kind, value, aux});
}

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

int psx_netplay_cd_bisect_active()
{
    return cdrig::rec.bisect_active;
}

u32 psx_netplay_sim_tick()
{
    return 7;
}

int psx_netplay_is_resimulating()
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

void fresh(u64 cycle)
{
    // The recorder is replaced last, so whatever the steps above it log is dropped.
    set_clock(cycle);
    g_psx_bus.i_stat = 0;
    g_psx_bus.i_mask = 0;
    psx_write_word(kIMask, 1u << kCdLine);
    rec = Recorder{};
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
    // Only the reset count is cleared; anything else logged during cdrom_init stays in rec.
    rec.audio_resets = 0;
}

void boot_without_disc(u64 cycle)
{
    fresh(cycle);
    // A null path keeps an image that is open, so close it through a path that fails.
    cdrom_init("/nonexistent/no-disc.cue");
    rec.audio_resets = 0;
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
    // A target already reached does nothing; the test also keeps the unsigned difference from
    // wrapping.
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
    // I_STAT bits are acknowledged by writing 0, so the ones in this word leave the other lines
    // pending.
    psx_write_word(kIStat, ~(1u << kCdLine));
}

void send(u8 cmd, std::initializer_list<u8> params)
{
    // Port 0 selects the register bank. The parameters have to be queued before the command byte
    // is written.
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
        // The last slice is cut to end, so a timeout never overruns the limit.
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
    // The response is drained before the acknowledge below, and the controller's flags are cleared
    // before the bus line.
    while (status() & CD_PORT_RESPONSE_READY)
        r.bytes.push_back(rd(1));
    wr(0, 1);
    wr(3, u8(0x1F | (clear_params ? CD_ACK_CLEAR_PARAMS : 0)));
    ack_irq_line();
    return r;
}

Reply await(u64 limit, u64 poll)
{
    // On a timeout the empty Reply comes back and nothing is acknowledged.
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

std::vector<u8> dma_sector()
{
    std::vector<u8> bytes;
    // Read back by dma_cdrom_transfer_active(), so a transfer appears to be running while the
    // words are pulled.
    rec.dma_active = 1;
    const int words = cdrom_dma_sector_word_count();
    for (int i = 0; i < words && cdrom_dma_ready(); ++i) {
        const u32 w = cdrom_dma_read();
        // Lowest byte first: 0x44332211 appends 11, 22, 33, 44.
        for (int b = 0; b < 4; ++b)
            bytes.push_back(u8(w >> (8 * b)));
    }
    rec.dma_active = 0;
    return bytes;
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
    // Holds for 0 to 99: 45 gives 4 << 4 | 5 = 0x45.
    return u8(((v / 10) << 4) | (v % 10));
}

} // namespace cdrig
