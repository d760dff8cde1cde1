// Inert stand-ins for the services the core calls in modules that are not linked yet: a
// device that is absent reads 0, has no events and never asks for anything. Each
// definition is weak, so the owner's own definition replaces it as soon as the owner's
// module is linked in; a group is deleted here when its owner lands.
#include "runtime/core/cpu_state.h"
#include "runtime/core/machine_services.h"
#include "runtime/diag/diag_services.h"
#include "runtime/disc/cdrom_services.h"
#include "runtime/disc/mod_disc_patch.h"
#include "runtime/sio/sio_core_services.h"

#define PSX_STAND_IN __attribute__((weak))

// (The serial port, the CD-ROM controller, the SPU, the GPU, the MDEC, the interrupt
// controller, DMA, the root counters, the dispatch loop, the scheduler, the traps, BIOS
// call interception, the VSync-query replacement, data shards, the lockstep trace, the
// RAM-code dispatcher, the interpreter, the native overlay loader and the widescreen
// engine have landed: they have no stand-ins. The devices are linked with the core, so the services they call in
// owners not linked yet have stand-ins here too.)

// ---- The debug server (the rest of the diagnostics has landed in runtime/diag) ----
PSX_STAND_IN CPUState* debug_cpu_ptr = nullptr;
PSX_STAND_IN i32 g_ram_read_watch_active = 0;
PSX_STAND_IN void debug_server_trace_mmio_write(u32, u32, u32) {}
PSX_STAND_IN void debug_server_trace_mmio_read(u32, u32, u32) {}
PSX_STAND_IN void debug_server_trace_ram_read_watch(u32, u32) {}
PSX_STAND_IN void debug_server_trace_write_check(u32, u32, u32, u32) {}
PSX_STAND_IN void debug_server_poll() {}
PSX_STAND_IN void debug_server_log_restore_event(u32, u32, u32) {}
PSX_STAND_IN void debug_server_log_thread_event(u32, CPUState*, u32, u32) {}
PSX_STAND_IN void debug_server_trace_dispatch(u32) {}

// ---- Frontend ----
PSX_STAND_IN i32 g_plp_cycle_diag = 0;
PSX_STAND_IN u64 g_plp_svc_calls = 0;
PSX_STAND_IN u64 s_frame_count = 0;
PSX_STAND_IN i32 psx_netplay_active() { return 0; }
PSX_STAND_IN i32 psx_netplay_rb_recover_null_pc(CPUState*, u32*) { return 0; }
// The CD-ROM controller's command log: no session, so no switch and no re-simulation.
PSX_STAND_IN int psx_netplay_cd_bisect_active() { return 0; }
PSX_STAND_IN u32 psx_netplay_sim_tick() { return 0; }
PSX_STAND_IN int psx_netplay_is_resimulating() { return 0; }

// ---- Machine state ----
PSX_STAND_IN i32 psx_selfcheck_enabled() { return 0; }
PSX_STAND_IN void savestate_poll(CPUState*, u32) {}
PSX_STAND_IN void psx_selfcheck_poll(CPUState*, u32) {}
PSX_STAND_IN void psx_rewind_poll(CPUState*, u32) {}
PSX_STAND_IN void psx_netplay_poll_snap(CPUState*, u32) {}

// ---- Mods: for programs that link the disc reader without the mod runtime (wherever
// runtime/mods is linked, its hook replaces this one): no plan, so no disc patches ----
PSX_STAND_IN int mod_runtime_patch_disc_sector(uint32_t, int, uint8_t*, int) { return 0; }
// The function-entry hook's first step: no plan, nothing to apply.
extern "C" PSX_STAND_IN void mod_runtime_on_dispatch(uint32_t) {}

// ---- Overlay capture: for programs that link the DMA controller without the capture
// module (runtime/guest_code/overlay_capture.cpp replaces these wherever it is linked) ----
PSX_STAND_IN void overlay_capture_before_dma(u32, u32) {}
PSX_STAND_IN void overlay_capture_on_dma(u32, u32, const u8*) {}

