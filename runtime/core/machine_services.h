// The names the machine core uses of the other subsystems: the serial port, CD-ROM, SPU,
// GPU and MDEC, the widescreen engine, diagnostics, the frontend, machine state, and the
// guest-RAM-code layer (lockstep, precise slicing, overlay loader, interpreter). Each
// owner defines these names in its own module. The lower machine layer reaches the devices
// through their ports (device_ports.h) and everything above it through the machine's hooks
// (machine_hooks.h); the run layer calls the devices directly and guest code, diagnostics,
// the frontend and machine state through the hooks, which answer inertly while unfilled
// (reads 0, no events, nothing armed).
#pragma once

#include "runtime/core/cpu_state.h"
#include "runtime/core/psx_types.h"

// ---- Serial port: pads and memory cards (runtime/sio, linked with the core) ----
// sio_advance, sio_tick, sio_read, sio_write, sio_cycles_to_irq, sio_card_protocol_active
// (sio.h); sio_card_handoff_on_imask, sio_card_should_hold_imask_bit7,
// sio_zul_card_unstick_pump (sio_card_handoff.h); sio_get_seq (sio_inspect.h).
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/sio/sio_inspect.h"

// ---- CD-ROM controller (runtime/disc, linked with the core) ----
// cdrom_advance, cdrom_cycles_to_irq, cdrom_read, cdrom_write, and for DMA channel 3
// cdrom_dma_ready, cdrom_dma_read, cdrom_dma_sector_word_count, cdrom_get_setloc_lba.
#include "runtime/disc/cdrom.h"

// ---- SPU (runtime/sound, linked with the core) ----
// spu_read, spu_write (value in the low 16 bits), spu_ctrl_read (bit 6 is the SPU
// interrupt enable), and for DMA channel 4 spu_dma_write and spu_dma_read.
#include "runtime/sound/spu.h"

// ---- GPU and MDEC (runtime/gpu, linked with the core) ----
// The GPU ports, the linked-list node hand-off and the vertical-blank event; DMA channels
// 0 (into the MDEC) and 1 (out of it).
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"

// ---- Widescreen engine: linked-list announcements ----
void gpu_ws_begin_linked_list();
void gpu_ws_end_linked_list();
void gpu_ws_prepass_linked_list(u32 address);
void gpu_ws_restore_linked_list_rank(i32 rank);

// ---- Diagnostics ----
// debug_cpu_ptr, the bus hooks (g_ram_read_watch_active, g_ram_store_hooks_active and the
// trace calls), fntrace_is_game_started, the starvation watchdog, debug_server_poll and
// the server's event logs, device_trace_note, event_ring_record_aux, audio_trace_event,
// and what the dispatch loop and the traps record (the function-entry trace, unresolved
// transfers, the crash trace, the parity trace).
#include "runtime/diag/diag_services.h"

// ---- Frontend ----
extern i32 g_plp_cycle_diag;  // post-load diagnostic switch
extern u64 g_plp_svc_calls;   // device services counted while it is on
extern u64 s_frame_count;     // host frame counter
#include "runtime/core/netplay_active.h"
// Nonzero with a nonzero *out_pc: the scheduler continues there after the top-level code
// ended (netplay rollback recovery).
i32 psx_netplay_rb_recover_null_pc(CPUState* ctx, u32* out_pc);

// ---- Machine state: the requests polled by the interrupt check ----
i32 psx_selfcheck_enabled();
void savestate_poll(CPUState* ctx, u32 resume_pc);
void psx_selfcheck_poll(CPUState* ctx, u32 resume_pc);
void psx_rewind_poll(CPUState* ctx, u32 resume_pc);
void psx_netplay_poll_snap(CPUState* ctx, u32 resume_pc);

// ---- Lockstep trace (machine core) ----
// g_ls_mode, g_ls_replay_active, g_ls_suppress_record, ls_read_hook, ls_write_hook,
// ls_suppress_begin, ls_suppress_end, ls_note_exception_entry (lockstep.h).
#include "runtime/core/lockstep.h"

// ---- Precise time slicing ----
// The switch, g_psx_precise_slice, is declared with the CPU context (runtime/core/cpu_state.h).
// At a block start of translated game code while slicing is on: 1 when the block was run
// elsewhere (the pc slot holds where to go on) and the function must leave.
int psx_slice_block_impl(CPUState* ctx, u32 block_pc, u32 block_instructions, int force);

// ---- Native overlays ----
// The cycle flush of the native library whose code is running, or null.
extern void (*g_overlay_flush_pending_cycles)();
extern i32 g_call_unit_depth;  // nesting of native call units
// (The loader's escape fix-ups around long jumps and thread switches are machine hooks.)
// CD-ROM DMA blocks written into RAM below 0x1C0000 (overlay capture).
void overlay_capture_before_dma(u32 address, u32 length);
void overlay_capture_on_dma(u32 address, u32 length, const u8* bytes);

// ---- RAM-code dispatcher and interpreter ----
void dirty_ram_ld_delay_discard();
void dirty_ram_irq_ambient_resync_after_restore();
// Where interpreted execution resumes after the check the dispatcher is about to make,
// and the kind (1-7) of its call site (0: the check is not the dispatcher's).
extern u32 g_dirty_safe_resume_pc;
extern i32 g_cosim_dirty_pump_site;
extern i32 g_dirty_interp_active;  // a RAM-code dispatch or precise slice is in progress
extern i32 g_exec_phase;           // phase profiler: 1 interpreting, 2 native, 3 translated
extern i32 g_mixed_depth;          // translated-code calls nested inside the interpreter

// ---- BIOS call interception and the VSync-query replacement (machine core) ----
// psx_bios_hle_configure (bios_hle_plan.h), psx_vsync_query_hle_try (load_accel.h).
#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/load_accel.h"
