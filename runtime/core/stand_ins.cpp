// Inert stand-ins for the services the core calls in modules that are not linked yet: a
// device that is absent reads 0, has no events and never asks for anything. Each
// definition is weak, so the owner's own definition replaces it as soon as the owner's
// module is linked in; a group is deleted here when its owner lands.
#include "runtime/core/data_shards.h"
#include "runtime/core/dma.h"
#include "runtime/core/interrupts.h"
#include "runtime/core/machine_services.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/timers.h"

#define PSX_STAND_IN __attribute__((weak))

namespace {
constexpr u32 kNoEvent = 0xFFFFFFFF;
}

// ---- Interrupt controller and exception delivery ----
PSX_STAND_IN void psx_irq_refresh_cause_ip2() {}
PSX_STAND_IN void interrupts_service_scheduled_events() {}
PSX_STAND_IN void interrupts_advance_cycles(u32) {}
PSX_STAND_IN u32 interrupts_cycles_to_vblank() { return kNoEvent; }
PSX_STAND_IN u32 psx_spu_sample_event_cycles_to_next() { return kNoEvent; }
PSX_STAND_IN void psx_spu_sample_event_service() {}
PSX_STAND_IN u32 psx_get_in_exception() { return 0; }

// ---- DMA controller ----
PSX_STAND_IN i32 g_dma_exec_depth = 0;
PSX_STAND_IN i32 g_dma_cur_ch = -1;
PSX_STAND_IN u32 g_dma_cur_madr = 0;
PSX_STAND_IN u32 g_dma_cur_bcr = 0;
PSX_STAND_IN u32 g_dma_initiator_pc = 0;
PSX_STAND_IN u32 dma_read(u32) { return 0; }
PSX_STAND_IN void dma_write(u32, u32) {}
PSX_STAND_IN void dma_write_masked(u32, u32, u32) {}
PSX_STAND_IN void dma_advance(u32) {}
PSX_STAND_IN u32 dma_cycles_to_internal_event() { return kNoEvent; }
PSX_STAND_IN u32 dma_cycles_to_deliverable_irq(u32) { return kNoEvent; }

// ---- Root counters ----
PSX_STAND_IN u32 timers_read(u32) { return 0; }
PSX_STAND_IN void timers_write(u32, u32) {}
PSX_STAND_IN void timers_advance(u32) {}
PSX_STAND_IN u32 timers_cycles_to_irq(u32) { return kNoEvent; }

// ---- Data shards ----
PSX_STAND_IN u32 g_ds_recording = 0;
PSX_STAND_IN void ds_note_read(u32, u32) {}
PSX_STAND_IN void ds_note_write(u32, u32) {}
PSX_STAND_IN void ds_note_dma_write() {}

// ---- BIOS backend and dispatch loop ----
PSX_STAND_IN PsxBiosImage psx_bios_image = {};
PSX_STAND_IN const PsxKernelBody* psx_bios_kernel_bodies = nullptr;
PSX_STAND_IN u32 psx_bios_kernel_body_count = 0;
PSX_STAND_IN u32 g_debug_current_func_addr = 0;
PSX_STAND_IN i32 g_psx_call_bail = 0;

// ---- Serial port ----
PSX_STAND_IN void sio_advance(u32) {}
PSX_STAND_IN void sio_card_handoff_on_imask(u32, u32) {}
PSX_STAND_IN int sio_card_should_hold_imask_bit7() { return 0; }
PSX_STAND_IN u32 sio_cycles_to_irq(u32) { return kNoEvent; }
PSX_STAND_IN u32 sio_read(u32) { return 0; }
PSX_STAND_IN void sio_tick(u32) {}
PSX_STAND_IN void sio_write(u32, u32) {}

// ---- CD-ROM ----
PSX_STAND_IN void cdrom_advance(u32) {}
PSX_STAND_IN u32 cdrom_cycles_to_irq(u32) { return kNoEvent; }
PSX_STAND_IN u32 cdrom_read(u32) { return 0; }
PSX_STAND_IN void cdrom_write(u32, u32) {}

// ---- SPU ----
PSX_STAND_IN u32 spu_read(u32) { return 0; }
PSX_STAND_IN void spu_write(u32, u32) {}

// ---- GPU and MDEC ----
PSX_STAND_IN void gpu_set_gp0_source(i32) {}
PSX_STAND_IN void gpu_write_gp0(u32) {}
PSX_STAND_IN void gpu_write_gp1(u32) {}
PSX_STAND_IN u32 gpu_read_gpuread() { return 0; }
PSX_STAND_IN u32 gpu_read_gpustat() { return 0; }
PSX_STAND_IN u32 mdec_read(u32) { return 0; }
PSX_STAND_IN void mdec_write(u32, u32) {}

// ---- Diagnostics ----
PSX_STAND_IN CPUState* debug_cpu_ptr = nullptr;
PSX_STAND_IN i32 g_ram_read_watch_active = 0;
PSX_STAND_IN i32 g_ram_store_hooks_active = 0;
PSX_STAND_IN int card_data_writes_check(u32, u32, u32) { return 0; }
PSX_STAND_IN void debug_server_trace_mmio_write(u32, u32, u32) {}
PSX_STAND_IN void debug_server_trace_mmio_read(u32, u32, u32) {}
PSX_STAND_IN void debug_server_trace_ram_read_watch(u32, u32) {}
PSX_STAND_IN void debug_server_trace_write_check(u32, u32, u32, u32) {}
PSX_STAND_IN int fntrace_is_game_started() { return 0; }
PSX_STAND_IN void parity_trace_note_write(u32, u32, u32) {}
PSX_STAND_IN void starvation_watchdog_check() {}
PSX_STAND_IN void starvation_ring_pc_sample() {}

// ---- Frontend ----
PSX_STAND_IN i32 g_plp_cycle_diag = 0;
PSX_STAND_IN u64 g_plp_svc_calls = 0;
PSX_STAND_IN u64 s_frame_count = 0;
PSX_STAND_IN i32 psx_netplay_active() { return 0; }

// ---- Machine state ----
PSX_STAND_IN i32 psx_selfcheck_enabled() { return 0; }

// ---- Lockstep compare ----
PSX_STAND_IN i32 g_ls_mode = 0;
PSX_STAND_IN i32 g_ls_replay_active = 0;
PSX_STAND_IN i32 g_ls_suppress_record = 0;
PSX_STAND_IN u32 ls_read_hook(u32, u32, u32 value) { return value; }
PSX_STAND_IN void ls_write_hook(u32, u32, u32) {}

// ---- Precise time slicing ----
PSX_STAND_IN i32 g_psx_precise_slice = 0;

// ---- Native overlays ----
PSX_STAND_IN void (*g_overlay_flush_pending_cycles)() = nullptr;
PSX_STAND_IN void overlay_loader_note_code_write() {}
PSX_STAND_IN void overlay_loader_active_write_check(u32, u32) {}
PSX_STAND_IN void overlay_loader_resync_validation_after_restore() {}

// ---- RAM-code dispatcher and interpreter ----
PSX_STAND_IN void dirty_ram_ld_delay_discard() {}
PSX_STAND_IN void dirty_ram_irq_ambient_resync_after_restore() {}
