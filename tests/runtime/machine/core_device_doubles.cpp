// Doubles of the core's own devices (interrupt controller, DMA, root counters) and of the
// serial port, for the bus and clock tests: they take the devices' place so the bus's
// routing and the clock's service loop can be watched on their own. Executables that test
// the real devices leave this file out.
#include "tests/runtime/machine/doubles.h"

#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/timers.h"
#include "runtime/machine/device_ports.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_device_row.h"
#include "runtime/sio/sio_card_handoff.h"

// The DMA context the bus hooks read.
i32 g_dma_exec_depth = 0;
i32 g_dma_cur_ch = -1;
u32 g_dma_cur_madr = 0;
u32 g_dma_cur_bcr = 0;
u32 g_dma_initiator_pc = 0;

namespace {
void record(const char* fn, u32 a = 0, u32 b = 0, u32 c = 0)
{
    doubles::calls.push_back(doubles::Call{fn, a, b, c, 0});
}
u32 device_read()
{
    if (doubles::on_device_read)
        doubles::on_device_read();
    return doubles::read_value;
}
} // namespace

void psx_irq_refresh_cause_ip2() { record("psx_irq_refresh_cause_ip2"); }
void interrupts_service_scheduled_events()
{
    doubles::vblank.fire_due();
    record("interrupts_service_scheduled_events");
}
void interrupts_advance_cycles(u32 k) { doubles::vblank.advance(k); }
// The double's count lives in doubles::vblank: the shared state says a blank is always due
// outside a handler, so that the syncs call its service every time, and its advance too.
const u32 kNeverInHandler = 0;
InterruptClock g_irq_clock = {0xFFFFFFFF, 0, &kNeverInHandler};
u32 vblank_cycles = kVblankCyclesNtsc;
bool interrupts_state_shared() { return false; }
// Quiet cycles pass no event: the device's clock alone moves (no step is logged).
void interrupts_pass_quiet_cycles(u32 k) { doubles::vblank.time += k; }
u32 interrupts_cycles_to_vblank() { return doubles::vblank.to_next(); }
u32 interrupts_cycles_until_vblank_can_fire() { return doubles::vblank_can_fire_in; }
// The double keeps no serial progress: a write's scan never stands for the next sync here.
bool interrupts_serial_progress_noted() { return false; }
u32 psx_spu_sample_event_cycles_to_next() { return doubles::spu.to_next(); }
void psx_spu_sample_event_service() {}
u32 psx_get_in_exception() { return doubles::in_exception; }

u32 dma_read(u32 a) { record("dma_read", a); return device_read(); }
void dma_write(u32 a, u32 v) { record("dma_write", a, v); }
void dma_write_masked(u32 a, u32 v, u32 m) { record("dma_write_masked", a, v, m); }
// The double promises nothing: each of its writes goes the long way.
bool dma_write_keeps_events(u32, u32, u32) { return false; }
void dma_advance(u32 k) { doubles::dma.advance(k); }
u32 dma_cycles_to_internal_event() { return doubles::dma.to_next(); }
bool dma_walker_alone() { return false; }
u32 dma_walker_cycles_to_step() { return 0xFFFFFFFF; }
u32 dma_walker_next_step() { return 0xFFFFFFFF; }
u8 g_dma_walker_lazy_on = 0;
void dma_walker_before_store(u32) {}
// The doubles' events may be scripted from anywhere: their counts are asked at every step.
bool timers_event_counts_down() { return false; }
bool interrupts_vblank_counts_down() { return false; }
bool psx_spu_sample_event_counts_down() { return false; }
u32 dma_cycles_to_deliverable_irq(u32 mask)
{
    doubles::dma.last_mask = mask;
    return doubles::dma.to_next();
}
// The event horizon's count of the DMA entry (the device table names it beside the others).
u32 dma_cycles_to_irq(u32 mask)
{
    return dma_cycles_to_deliverable_irq(mask);
}

u32 timers_read(u32 a) { record("timers_read", a); return device_read(); }
void timers_write(u32 a, u32 v) { record("timers_write", a, v); }
void timers_advance(u32 k) { doubles::timers.advance(k); }
u64 timers_read_repeats(u32, u32, u32, u64*) { return 0; }  // the double's reads may vary
u32 timers_cycles_to_irq(u32 mask)
{
    doubles::timers.last_mask = mask;
    return doubles::timers.to_next();
}

void sio_advance(i64 k) { doubles::sio.advance(static_cast<u32>(k)); }
void sio_card_handoff_on_imask(u32 o, u32 n) { record("sio_card_handoff_on_imask", o, n); }
int sio_card_should_hold_imask_bit7() { record("sio_card_should_hold_imask_bit7"); return doubles::hold_imask_bit7; }
u32 sio_cycles_to_irq(u32 mask)
{
    doubles::sio.last_mask = mask;
    return doubles::sio.to_next();
}
u32 sio_read(u32 a) { record("sio_read", a); return device_read(); }
void sio_tick(i64 n) { record("sio_tick", static_cast<u32>(n)); }
void sio_write(u32 a, u32 v) { record("sio_write", a, v); }

// The machine reaches these device doubles through their row and its ports, as it would
// the devices.
namespace {
[[maybe_unused]] const bool s_ports_filled = [] {
    psx_device_register(sio_device_row<sio_read, sio_write, sio_advance, sio_cycles_to_irq>());
    g_device_ports.sio_tick = sio_tick;
    // The double records every tick, so no tick is one that does nothing.
    g_device_ports.sio_tick_idle = []() -> int { return 0; };
    g_device_ports.sio_card_handoff_on_imask = sio_card_handoff_on_imask;
    g_device_ports.sio_card_should_hold_imask_bit7 = sio_card_should_hold_imask_bit7;
    return true;
}();
} // namespace
