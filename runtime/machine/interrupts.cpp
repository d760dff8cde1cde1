#include "runtime/machine/interrupts.h"

#include "runtime/machine/device_table.h"

#include <cstring>

#include "runtime/machine/dma.h"
#include "runtime/machine/event_ring_codes.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/timers.h"
#include "runtime/platform/host_env.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"

u32 vblank_cycles = kVblankCyclesNtsc;
u32 dispatch_count = 0;
u64 g_vblank_raise_count = 0;
InterruptClock g_irq_clock = {0, 0, &g_irq_check.in_exception};

u64 g_spu_sample_deadline_queries = 0;
u64 g_spu_sample_enabled_queries = 0;
u64 g_spu_sample_mode_rejects = 0;
u64 g_spu_sample_pump_null_rejects = 0;
u64 g_spu_sample_ctrl_rejects = 0;
u64 g_spu_sample_service_checks = 0;
u64 g_spu_sample_enabled_services = 0;
u64 g_spu_sample_service_pumps = 0;
u64 g_spu_sample_raw_boundaries = 0;
u64 g_spu_sample_deferred_mismatches = 0;
u32 g_spu_sample_last_query_phase = 0;
u32 g_spu_sample_last_query_delta = 0;
u32 g_spu_sample_last_service_phase = 0;

namespace {

// The controller's own state; the two registers live in the bus record.
struct InterruptState {
    u32* cause_ptr;
    u64 last_sio_progress_cycle;
    PsxAudioPump midframe_audio_pump;
};
InterruptState s_irq = {nullptr, 0, nullptr};

// A due vertical blank waits while a memory-card transfer keeps making progress, for at
// most this many periods after its last progress.
constexpr u32 kCardHoldPeriods = 10;
constexpr u32 kSpuCtrlIrqEnable = 1u << 6;

// PSX_SPU_SAMPLE_EVENTS: read once; off only for the exact value "0".
enum class SpuSampleMode { Unread, Off, On };
SpuSampleMode s_spu_sample_mode = SpuSampleMode::Unread;

bool spu_sample_switch_on()
{
    if (s_spu_sample_mode == SpuSampleMode::Unread) {
        const char* v = host_env_text("PSX_SPU_SAMPLE_EVENTS");
        s_spu_sample_mode = (v != nullptr && std::strcmp(v, "0") == 0) ? SpuSampleMode::Off : SpuSampleMode::On;
    }
    return s_spu_sample_mode == SpuSampleMode::On;
}

void note_sio_progress()
{
    u32 seq = *g_device_ports.sio_seq;
    if (seq != g_irq_clock.last_sio_seq_seen) {
        g_irq_clock.last_sio_seq_seen = seq;
        s_irq.last_sio_progress_cycle = psx_get_cycle_count();
    }
}

// A card transfer that made progress within the last ten periods holds the vertical blank.
bool card_transfer_holds_vblank()
{
    if (!g_device_ports.sio_card_protocol_active())
        return false;
    u64 now = psx_get_cycle_count();
    u64 passed = now >= s_irq.last_sio_progress_cycle ? now - s_irq.last_sio_progress_cycle : 0;
    return passed < static_cast<u64>(kCardHoldPeriods) * vblank_cycles;
}

[[gnu::noinline]] void fire_due_vblanks_now()
{
    while (g_irq_clock.cycles_since_vblank >= vblank_cycles) {
        if (card_transfer_holds_vblank())
            return;
        g_irq_clock.cycles_since_vblank -= vblank_cycles;
        dispatch_count = 0;
        u64 now = psx_get_cycle_count();
        g_machine_hooks.event_ring_record_aux(kEventFired, kEventSourceVblank, static_cast<u32>(now));
        g_machine_hooks.event_ring_record_aux(kEventScheduled, kEventSourceVblank, static_cast<u32>(now + vblank_cycles));
        i_stat |= 1u << kIrqLineVblank;
        psx_irq_refresh_cause_ip2();
        g_machine_hooks.device_trace_note(kIrqLineVblank, 0);
        ++g_vblank_raise_count;
        g_machine_hooks.event_ring_record_aux(kEventIstatRaised, kEventSourceVblank, 0);
        g_device_ports.gpu_vblank_tick();
        g_machine_hooks.vblank_listeners();
        if (s_irq.midframe_audio_pump)
            s_irq.midframe_audio_pump();
    }
}

// Every service and advance asks this; a blank is due once a period, so the answer that
// none is due is told before the loop's own frame is set up.
inline void fire_due_vblanks()
{
    note_sio_progress();
    if (g_irq_check.in_exception != 0)
        return;  // due vertical blanks fire after the handler has returned
    if (g_irq_clock.cycles_since_vblank >= vblank_cycles) [[unlikely]]
        fire_due_vblanks_now();
}

void store_le32(u8* out, u32 v)
{
    std::memcpy(out, &v, 4);
}

} // namespace

// ---- Lines and Cause ----

void psx_irq_refresh_cause_ip2()
{
    u32* cause = s_irq.cause_ptr;
    if (cause == nullptr)
        return;
    if ((i_stat & i_mask & kIrqLineMask) != 0)
        *cause |= kCauseIp2;
    else
        *cause &= ~kCauseIp2;
}

void psx_irq_raise(u32 line, i32 detail)
{
    i_stat |= 1u << (line & 31);
    psx_irq_refresh_cause_ip2();
    g_machine_hooks.device_trace_note(line, static_cast<u32>(detail));
}

void psx_irq_set_cause_ptr(u32* cause)
{
    s_irq.cause_ptr = cause;
    psx_irq_refresh_cause_ip2();
}

// ---- Scheduled events ----

void psx_set_midframe_audio_pump(PsxAudioPump pump)
{
    s_irq.midframe_audio_pump = pump;
    // The SPU sample event comes or goes with the pump.
    psx_devices_timing_changed();
}

PsxAudioPump psx_midframe_audio_pump()
{
    return s_irq.midframe_audio_pump;
}

bool interrupts_state_shared()
{
    return true;
}

void interrupts_service_scheduled_events()
{
    fire_due_vblanks();
}

void interrupts_advance_cycles(u32 cycles)
{
    interrupts_count_cycles(cycles);
    fire_due_vblanks();
}

void interrupts_pass_quiet_cycles(u32 cycles)
{
    interrupts_count_cycles(cycles);
}

bool interrupts_serial_progress_noted()
{
    return *g_device_ports.sio_seq == g_irq_clock.last_sio_seq_seen;
}

u32 interrupts_cycles_to_vblank()
{
    return vblank_cycles > g_irq_clock.cycles_since_vblank ? vblank_cycles - g_irq_clock.cycles_since_vblank : 0;
}

bool interrupts_vblank_counts_down()
{
    return interrupts_cycles_to_vblank() != 0;
}

u32 interrupts_cycles_until_vblank_can_fire()
{
    if (g_irq_clock.cycles_since_vblank < vblank_cycles || psx_get_in_exception())
        return kNoIrqScheduled;
    if (!g_device_ports.sio_card_protocol_active())
        return 0;
    // A card transfer holds the due vertical blank for ten periods after its last progress;
    // a clock behind that cycle counts as no time passed.
    const u64 hold = static_cast<u64>(kCardHoldPeriods) * vblank_cycles;
    const u64 now = psx_get_cycle_count();
    const u64 passed = now >= s_irq.last_sio_progress_cycle ? now - s_irq.last_sio_progress_cycle : 0;
    if (passed >= hold)
        return 0;
    const u64 left = hold - passed;
    return left > kNoIrqScheduled ? kNoIrqScheduled : static_cast<u32>(left);
}

void interrupts_note_handler_returned()
{
    // The vertical blank that came due while the handler ran fires at the next charge, not
    // at a service point placed while it was held.
    if (!psx_get_in_exception() && g_irq_clock.cycles_since_vblank >= vblank_cycles)
        psx_next_service_cycle = 0;
}

u32 interrupts_get_cycles_since_vblank()
{
    return g_irq_clock.cycles_since_vblank;
}

void interrupts_set_cycles_since_vblank(u32 cycles)
{
    g_irq_clock.cycles_since_vblank = cycles;
    // The vertical blank moved other than by the clock.
    psx_devices_counted_events_forget();
}

u32 psx_spu_sample_event_cycles_to_next()
{
    ++g_spu_sample_deadline_queries;
    if (!spu_sample_switch_on()) {
        ++g_spu_sample_mode_rejects;
        return kNoIrqScheduled;
    }
    if (s_irq.midframe_audio_pump == nullptr) {
        ++g_spu_sample_pump_null_rejects;
        return kNoIrqScheduled;
    }
    if ((g_device_ports.spu_ctrl_read() & kSpuCtrlIrqEnable) == 0) {
        ++g_spu_sample_ctrl_rejects;
        return kNoIrqScheduled;
    }
    ++g_spu_sample_enabled_queries;
    u32 phase = static_cast<u32>(psx_get_cycle_count() % kSpuSampleCycles);
    u32 delta = kSpuSampleCycles - phase;
    g_spu_sample_last_query_phase = phase;
    g_spu_sample_last_query_delta = delta;
    return delta;
}

bool psx_spu_sample_event_counts_down()
{
    return true;
}

void psx_spu_sample_event_service()
{
    ++g_spu_sample_service_checks;
    if (!spu_sample_switch_on() || s_irq.midframe_audio_pump == nullptr)
        return;
    bool enabled = (g_device_ports.spu_ctrl_read() & kSpuCtrlIrqEnable) != 0;
    u32 phase = static_cast<u32>(psx_cycle_count % kSpuSampleCycles);
    bool on_boundary = psx_get_cycle_count() % kSpuSampleCycles == 0;
    if (enabled) {
        ++g_spu_sample_enabled_services;
        g_spu_sample_last_service_phase = phase;
    }
    if (phase == 0) {
        ++g_spu_sample_raw_boundaries;
        if (!on_boundary)
            ++g_spu_sample_deferred_mismatches;
    }
    if (enabled && on_boundary) {
        ++g_spu_sample_service_pumps;
        s_irq.midframe_audio_pump();
    }
}

u32 cycles_to_next_event()
{
    psx_devices_catch_up();
    u32 m = i_mask;
    const PsxDeviceService& s = g_psx_device_service;
    u32 r = kNoIrqScheduled;
    for (u32 i = 0, n = s.irq_count; i < n; ++i) {
        u32 t = s.cycles_to_irq[i](m);
        if (t < r)
            r = t;
    }
    return r;
}

// ---- Life cycle ----

void interrupts_init()
{
    i_stat = 0;
    i_mask = 0;
    g_irq_clock.cycles_since_vblank = 0;
    dispatch_count = 0;
    g_vblank_raise_count = 0;
    g_irq_clock.last_sio_seq_seen = *g_device_ports.sio_seq;
    s_irq.last_sio_progress_cycle = psx_get_cycle_count();
    g_machine_hooks.irq_check_reset_for_boot();
    psx_irq_refresh_cause_ip2();
}

void interrupts_resync_after_restore()
{
    dispatch_count = 0;
    g_irq_clock.last_sio_seq_seen = *g_device_ports.sio_seq;
    s_irq.last_sio_progress_cycle = psx_get_cycle_count();
    g_machine_hooks.irq_check_resync_after_restore();
}

// ---- Diagnostics ----

u64 interrupts_cosim_hash(u64 seed)
{
    constexpr u64 kPrime = 1099511628211ull;
    u8 bytes[13];
    store_le32(bytes, g_irq_clock.cycles_since_vblank);
    std::memcpy(bytes + 4, &s_irq.last_sio_progress_cycle, 8);
    bytes[12] = static_cast<u8>(psx_get_in_exception());
    u64 h = seed;
    for (u8 b : bytes) {
        h ^= b;
        h *= kPrime;
    }
    return h;
}

void interrupts_cosim_dump(u32* out_cycles_since_vblank, u32* out_in_exception)
{
    if (out_cycles_since_vblank)
        *out_cycles_since_vblank = g_irq_clock.cycles_since_vblank;
    if (out_in_exception)
        *out_in_exception = psx_get_in_exception();
}

// ---- Snapshot section 4 ----

bool interrupts_snapshot_section(SnapshotCodec& io)
{
    u32 stat = i_stat, mask = i_mask, since_vblank = g_irq_clock.cycles_since_vblank;
    io.field(stat, "i_stat", 0, kIrqLineMask);
    io.field(mask, "i_mask", 0, kIrqLineMask);
    // The older form ends after the two registers; its cycles since the blank read as 0.
    // A due blank waits at most while a card transfer holds it, ten periods after the
    // transfer's last progress: the count goes no further, and every period of it loaded
    // fires one blank at once.
    if (io.is_loading() && io.ok() && io.remaining() == 0)
        since_vblank = 0;
    else
        io.field(since_vblank, "cycles_since_vblank", 0, (kCardHoldPeriods + 1) * vblank_cycles);
    if (!io.accept(true))
        return false;
    if (io.is_loading()) {
        i_stat = stat;
        i_mask = mask;
        g_irq_clock.cycles_since_vblank = since_vblank;
    }
    return true;
}
