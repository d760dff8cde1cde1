// What the machine core calls in the other subsystems: the serial port, CD-ROM, SPU, GPU
// and MDEC, diagnostics, the frontend, machine state, and the guest-RAM-code layer
// (lockstep, precise slicing, overlay loader, interpreter). Each owner defines these
// names in its own module; until it is linked in, runtime/core/stand_ins.cpp supplies an
// inert stand-in (reads 0, no events, nothing armed).
#pragma once

#include "runtime/core/psx_types.h"

struct CPUState;

// ---- Serial port: pads and memory cards ----
void sio_advance(u32 cycles);
void sio_card_handoff_on_imask(u32 old_mask, u32 new_mask);
int sio_card_should_hold_imask_bit7();
u32 sio_cycles_to_irq(u32 interrupt_mask);  // 0xFFFFFFFF: none, or line 7 masked
u32 sio_read(u32 address);
void sio_tick(u32 cycles);
void sio_write(u32 address, u32 value);

// ---- CD-ROM controller ----
void cdrom_advance(u32 cycles);
u32 cdrom_cycles_to_irq(u32 interrupt_mask);  // 0 when due, 0xFFFFFFFF when none
u32 cdrom_read(u32 address);
void cdrom_write(u32 address, u32 value);

// ---- SPU ----
u32 spu_read(u32 address);
void spu_write(u32 address, u32 value);

// ---- GPU and MDEC ----
void gpu_set_gp0_source(i32 address);
void gpu_write_gp0(u32 word);
void gpu_write_gp1(u32 word);
u32 gpu_read_gpuread();
u32 gpu_read_gpustat();
u32 mdec_read(u32 address);
void mdec_write(u32 address, u32 value);

// ---- Diagnostics ----
extern CPUState* debug_cpu_ptr;  // registered by the frontend; null before
extern i32 g_ram_read_watch_active;
// Nonzero while any diagnostic store hook is armed (the write-check trace, the parity trace
// or a card-data watch): the bus calls debug_server_trace_write_check,
// parity_trace_note_write and card_data_writes_check only then. The diagnostics module
// raises it when it arms one of them and lowers it when none is left.
extern i32 g_ram_store_hooks_active;
int card_data_writes_check(u32 address, u32 value, u32 width);
void debug_server_trace_mmio_write(u32 address, u32 value, u32 width);
void debug_server_trace_mmio_read(u32 address, u32 value, u32 width);
void debug_server_trace_ram_read_watch(u32 offset, u32 value);
void debug_server_trace_write_check(u32 address, u32 old_value, u32 new_value, u32 width);
int fntrace_is_game_started();
void parity_trace_note_write(u32 address, u32 width, u32 pc);
void starvation_watchdog_check();
void starvation_ring_pc_sample();

// ---- Frontend ----
extern i32 g_plp_cycle_diag;  // post-load diagnostic switch
extern u64 g_plp_svc_calls;   // device services counted while it is on
extern u64 s_frame_count;     // host frame counter
i32 psx_netplay_active();

// ---- Machine state ----
i32 psx_selfcheck_enabled();

// ---- Lockstep compare ----
extern i32 g_ls_mode;            // 0 off, 1 record, 2 replay
extern i32 g_ls_replay_active;   // 1 while any replay runs
extern i32 g_ls_suppress_record;
u32 ls_read_hook(u32 address, u32 size, u32 value);
void ls_write_hook(u32 address, u32 size, u32 value);

// ---- Precise time slicing ----
extern i32 g_psx_precise_slice;

// ---- Native overlays ----
// The cycle flush of the native library whose code is running, or null.
extern void (*g_overlay_flush_pending_cycles)();
void overlay_loader_note_code_write();
void overlay_loader_active_write_check(u32 address, u32 size);
void overlay_loader_resync_validation_after_restore();

// ---- RAM-code dispatcher and interpreter ----
void dirty_ram_ld_delay_discard();
void dirty_ram_irq_ambient_resync_after_restore();
