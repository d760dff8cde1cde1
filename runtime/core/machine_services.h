// What the machine core calls in the other subsystems: the serial port, CD-ROM, SPU, GPU
// and MDEC, the widescreen engine, diagnostics, the frontend, machine state, and the
// guest-RAM-code layer (lockstep, precise slicing, overlay loader, interpreter). Each
// owner defines these names in its own module. The serial port and the GPU are linked with
// the core (the port's own headers are included here; the GPU's names are declared below
// and defined in runtime/gpu); for every other owner that is not linked in yet,
// runtime/core/stand_ins.cpp supplies an inert stand-in (reads 0, no events, nothing
// armed).
#pragma once

#include "runtime/core/psx_types.h"

struct CPUState;

// ---- Serial port: pads and memory cards (runtime/sio, linked with the core) ----
// sio_advance, sio_tick, sio_read, sio_write, sio_cycles_to_irq, sio_card_protocol_active
// (sio.h); sio_card_handoff_on_imask, sio_card_should_hold_imask_bit7,
// sio_zul_card_unstick_pump (sio_card_handoff.h); sio_get_seq (sio_inspect.h).
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/sio/sio_inspect.h"

// ---- CD-ROM controller ----
void cdrom_advance(u32 cycles);
u32 cdrom_cycles_to_irq(u32 interrupt_mask);  // 0 when due, 0xFFFFFFFF when none
u32 cdrom_read(u32 address);
void cdrom_write(u32 address, u32 value);
// DMA channel 3: the sector buffer's words.
int cdrom_dma_ready();                 // data request set and 4 unread bytes
u32 cdrom_dma_read();                  // next little-endian word (0 when not ready)
u32 cdrom_dma_sector_word_count();     // words in the sector buffer (585/512 when empty)
i32 cdrom_get_setloc_lba();            // -1 when no Setloc was made

// ---- SPU ----
u32 spu_read(u32 address);
void spu_write(u32 address, u32 value);  // word and half-word stores (value in the low bits)
u16 spu_ctrl_read();                     // SPUCNT; bit 6 is the SPU interrupt enable
void spu_dma_write(u32 word);            // channel 4, RAM to SPU
u32 spu_dma_read();                      // channel 4, SPU to RAM

// ---- GPU and MDEC ----
void gpu_set_gp0_source(i32 address);
void gpu_write_gp0(u32 word);
void gpu_write_gp1(u32 word);
u32 gpu_read_gpuread();
u32 gpu_read_gpustat();
// Every node of a linked-list transfer whose words are sent (an empty node advances the
// GPU's ordering-table rank).
void gpu_set_gp0_linked_list_node(u32 node, u32 count);
// The GPU's vertical-blank event: runs the host frame.
void gpu_vblank_tick();
void gpu_vblank_clear_deferred_present();
u32 mdec_read(u32 address);
void mdec_write(u32 address, u32 value);
// DMA channels 0 (into the MDEC) and 1 (out of it).
bool mdec_dma_write_ready();
bool mdec_dma_read_ready();
void mdec_dma_write_word(u32 word);
u32 mdec_dma_write_words(const u32* words, u32 count);  // words taken
u32 mdec_dma_read_word();
void mdec_debug_dma_in_start(u32 address);
void mdec_debug_dma_out_start(u32 address);
void mdec_debug_dma_in_end(u32 address, u32 words);
void mdec_debug_dma_out_end(u32 address, u32 words);

// ---- Widescreen engine: linked-list announcements ----
void gpu_ws_begin_linked_list();
void gpu_ws_end_linked_list();
void gpu_ws_prepass_linked_list(u32 address);
void gpu_ws_restore_linked_list_rank(i32 rank);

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
// Runs a pending debug-server request and refreshes the starvation heartbeat.
void debug_server_poll();
void debug_server_log_restore_event(u32 kind, u32 pc, u32 status);
void debug_server_log_thread_event(u32 kind, CPUState* ctx, u32 current_tcb, u32 target_tcb);
// Device trace: (line or event kind, value).
void device_trace_note(u32 source, u32 detail);
// The event ring: returns the execution context (1 translated, 2 overlay, 3 interpreter).
int event_ring_record_aux(int kind, int argument, u32 value);
void audio_trace_event(u16 kind, i32 a, u32 b);  // DMA: kind 8 or 11, words, RAM address

// ---- Frontend ----
extern i32 g_plp_cycle_diag;  // post-load diagnostic switch
extern u64 g_plp_svc_calls;   // device services counted while it is on
extern u64 s_frame_count;     // host frame counter
i32 psx_netplay_active();

// ---- Machine state: the requests polled by the interrupt check ----
i32 psx_selfcheck_enabled();
void savestate_poll(CPUState* ctx, u32 resume_pc);
void psx_selfcheck_poll(CPUState* ctx, u32 resume_pc);
void psx_rewind_poll(CPUState* ctx, u32 resume_pc);
void psx_netplay_poll_snap(CPUState* ctx, u32 resume_pc);

// ---- Lockstep compare ----
extern i32 g_ls_mode;            // 0 off, 1 record, 2 replay
extern i32 g_ls_replay_active;   // 1 while any replay runs
extern i32 g_ls_suppress_record;
u32 ls_read_hook(u32 address, u32 size, u32 value);
void ls_write_hook(u32 address, u32 size, u32 value);
void ls_suppress_begin();
void ls_suppress_end();
void ls_note_exception_entry();

// ---- Precise time slicing ----
extern i32 g_psx_precise_slice;

// ---- Native overlays ----
// The cycle flush of the native library whose code is running, or null.
extern void (*g_overlay_flush_pending_cycles)();
void overlay_loader_note_code_write();
void overlay_loader_active_write_check(u32 address, u32 size);
void overlay_loader_resync_validation_after_restore();
extern i32 g_call_unit_depth;  // nesting of native call units
// Before every long jump back into an exception delivery frame.
void overlay_loader_shadow_escape_fixup(u64 epoch, u32 pc);
// 1 when a native comparison forbids a guest-thread switch now.
int overlay_loader_shadow_native_thread_switch_bail();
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
