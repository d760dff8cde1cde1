// Interrupt controller and its scheduled events: the registers I_STAT and I_MASK (held in
// the bus record, runtime/machine/memory.h, and named here), the link from them to the guest
// Cause register's IP2 bit, the raising of lines by devices, the vertical-blank event and
// its period, the SPU sample event that drives the host's mid-frame audio pump, the event
// horizon (guest cycles until the next interrupt I_MASK would let through) and snapshot
// section 4.
//
// Raising a line never delivers anything: the interrupt check (runtime/core/irq_check.h)
// decides at the next block end whether the guest takes it.
#pragma once

#include <cstddef>

#include "runtime/machine/device_ports.h"
#include "runtime/machine/memory.h"
#include "runtime/platform/psx_types.h"

// ---- Lines (bit numbers of I_STAT and I_MASK) ----
inline constexpr u32 kIrqLineVblank = 0;
inline constexpr u32 kIrqLineGpu = 1;       // never raised
inline constexpr u32 kIrqLineCdrom = 2;
inline constexpr u32 kIrqLineDma = 3;
inline constexpr u32 kIrqLineTimer0 = 4;    // 5 and 6 follow for counters 1 and 2
inline constexpr u32 kIrqLineSio = 7;
inline constexpr u32 kIrqLineSio1 = 8;      // never raised
inline constexpr u32 kIrqLineSpu = 9;
inline constexpr u32 kIrqLineLightpen = 10; // never raised

// ---- Guest Cause bits this controller and the interrupt check use ----
inline constexpr u32 kCauseIp2 = 1u << 10;       // a hardware interrupt is pending
inline constexpr u32 kCauseSoftwareIrqs = 0x300; // IP0 and IP1 (also their SR mask bits)
inline constexpr u32 kCauseExcCodeMask = 0x7C;   // bits 2-6

// ---- Periods ----
inline constexpr u32 kVblankCyclesNtsc = 564480;  // 33,868,800 / 60
inline constexpr u32 kVblankCyclesPal = 677376;   // 33,868,800 / 50
inline constexpr u32 kSpuSampleCycles = 768;      // 33,868,800 / 44,100
inline constexpr u32 kNoIrqScheduled = 0xFFFFFFFF;

// The two registers under the names the rest of the machine uses for them; they are the
// bus record's fields (one place for reset and snapshots).
inline constexpr u32& i_stat = g_psx_bus.i_stat;
inline constexpr u32& i_mask = g_psx_bus.i_mask;

// Period of the vertical-blank event. Start-up sets kVblankCyclesPal once when the disc's
// region is PAL; nothing else changes it (the GPU's display mode does not).
extern u32 vblank_cycles;
// Interrupt checks since the last vertical blank (read by the freeze diagnostics).
extern u32 dispatch_count;
extern u64 g_vblank_raise_count;

// SPU sample event diagnostics.
extern u64 g_spu_sample_deadline_queries;
extern u64 g_spu_sample_enabled_queries;
extern u64 g_spu_sample_mode_rejects;
extern u64 g_spu_sample_pump_null_rejects;
extern u64 g_spu_sample_ctrl_rejects;
extern u64 g_spu_sample_service_checks;
extern u64 g_spu_sample_enabled_services;
extern u64 g_spu_sample_service_pumps;
extern u64 g_spu_sample_raw_boundaries;
extern u64 g_spu_sample_deferred_mismatches;
extern u32 g_spu_sample_last_query_phase;
extern u32 g_spu_sample_last_query_delta;
extern u32 g_spu_sample_last_service_phase;

// ---- Lines and Cause ----
// Sets bit `line` (low 5 bits used) of I_STAT, refreshes IP2 and notes (line, detail) in
// the device trace; the detail is only traced (root counters pass their index, the SPU an
// address, the serial port which of its paths raised).
void psx_irq_raise(u32 line, i32 detail);
// Derives Cause IP2 afresh from I_STAT and I_MASK (nothing while no Cause word is set).
void psx_irq_refresh_cause_ip2();
// Start-up hands over the Cause word (COP0 register 13) of the one CPU context.
void psx_irq_set_cause_ptr(u32* cause);

// ---- Scheduled events ----
// The host's mid-frame audio pump; null (the default) makes the SPU sample event inactive.
using PsxAudioPump = void (*)();
void psx_set_midframe_audio_pump(PsxAudioPump pump);
// The hook installed last (null when none).
PsxAudioPump psx_midframe_audio_pump();
// What a service of the scheduled events looks at: the cycles since the vertical blank and
// the serial port's progress count as the last service noted it. Owned by interrupts.cpp;
// the one-row I/O sync reads it to tell a service that would find nothing to do.
struct InterruptClock {
    u32 cycles_since_vblank;
    u32 last_sio_seq_seen;
    const u32* in_exception;  // nonzero while a guest handler runs (the check's own flag)
};
extern InterruptClock g_irq_clock;
// Whether the controller linked in keeps its state in g_irq_clock, so that the syncs may
// make its count inline (the bus and clock tests' doubles, which take its place, answer no,
// and keep a state there that is never idle: their service and advance are called every time).
bool interrupts_state_shared();
// Notes serial-port progress, then fires every vertical blank that is due (unless a guest
// exception handler runs or a memory-card transfer still makes progress).
void interrupts_service_scheduled_events();
// Whether that service would do nothing now: the serial port stands where the last one noted
// it, and no vertical blank is due (or a guest handler runs, which holds a due one). The hot
// syncs ask this first and call the service only when it is false.
inline bool interrupts_service_idle()
{
    return *g_device_ports.sio_seq == g_irq_clock.last_sio_seq_seen &&
           (g_irq_clock.cycles_since_vblank < vblank_cycles || *g_irq_clock.in_exception != 0);
}
// The count since the vertical blank moves on over `cycles` (many periods at once, a restored
// or jumped clock, still fire one blank per period: only the count itself must not wrap).
inline void interrupts_count_cycles(u32 cycles)
{
    const u32 sum = g_irq_clock.cycles_since_vblank + cycles;
    g_irq_clock.cycles_since_vblank = sum < cycles ? 0xFFFFFFFF : sum;
}
// The count moves on, then the service above.
void interrupts_advance_cycles(u32 cycles);
// The count since the vertical blank moves on over cycles in which nothing is due (the
// quiet I/O syncs): the count alone, nothing fires.
void interrupts_pass_quiet_cycles(u32 cycles);
// Whether the serial port's progress stands where the last service noted it (a service
// would note nothing new of it now).
bool interrupts_serial_progress_noted();
// Cycles to the next vertical blank; 0 when one is due (also while it is held back).
u32 interrupts_cycles_to_vblank();
// While a vertical blank is due: the cycles until it can fire, 0 when nothing holds it
// any more, the cycles left of a memory-card transfer's hold. kNoIrqScheduled when none is
// due, or while a guest handler runs (that hold ends with the handler, see below).
u32 interrupts_cycles_until_vblank_can_fire();
// Whether the vertical blank's count falls by the cycles of every advance short of it (the
// device table's event_counts_down): while one is ahead, the cycles since the last grow by
// every advance; a due one held back counts where it can fire, which the serial port's
// progress moves.
bool interrupts_vblank_counts_down();
// Exception delivery calls this when a guest handler has returned: a vertical blank that
// came due meanwhile is serviced at the next charge.
void interrupts_note_handler_returned();
u32 interrupts_get_cycles_since_vblank();
void interrupts_set_cycles_since_vblank(u32 cycles);
// Cycles to the next SPU sample boundary, kNoIrqScheduled while the event is inactive.
u32 psx_spu_sample_event_cycles_to_next();
// Whether that count falls by the cycles of every advance short of it: the boundary is the
// clock's, and only a new pump (a timing change) or a write of the SPU's control turns the
// event on or off.
bool psx_spu_sample_event_counts_down();
void psx_spu_sample_event_service();

// The event horizon: cycles until the next interrupt that I_MASK would let through (0 =
// due now, kNoIrqScheduled = none). The SPU sample event is not part of it.
u32 cycles_to_next_event();

// ---- Life cycle ----
// Machine build (after the root counters): resets this controller and the exception
// delivery state; the vertical-blank period keeps its value.
void interrupts_init();
// After a snapshot load: the registers and cycles_since_vblank keep the loaded values, the
// delivery state and latches are cleared, serial-port progress is re-based.
void interrupts_resync_after_restore();

// ---- Diagnostics ----
// FNV-1a over cycles_since_vblank, the last serial-port progress cycle and the
// in-exception flag.
u64 interrupts_cosim_hash(u64 seed);
void interrupts_cosim_dump(u32* out_cycles_since_vblank, u32* out_in_exception);

// ---- Snapshot section 4: I_STAT, I_MASK, cycles_since_vblank (u32 each, little-endian) ----
// A load accepts 12 bytes, or 8 (cycles_since_vblank then reads 0); anything else is
// refused and nothing changes. The registers are stored as they are: no Cause refresh (the
// CPU section restores Cause itself).
class SnapshotCodec;
inline constexpr size_t kInterruptsSnapshotBytes = 12;
inline constexpr size_t kInterruptsSnapshotBytesOld = 8;  // older form without the cycles
bool interrupts_snapshot_section(SnapshotCodec& io);
