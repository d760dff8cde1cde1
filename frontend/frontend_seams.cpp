// Every seam here does nothing yet unless its owner has landed: the comment on each group
// names what the seam will do once the owner is part of the program. The mods', the
// diagnostics' and machine state's seams call their owners.
#include "frontend/frontend_seams.h"

#include <cstdlib>

#include "runtime/config/config_services.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/sound_host/host_audio_output.h"
#include "runtime/diag/trace/audio_trace.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/diag_install.h"
#include "runtime/diag/trace/diag_machine.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/freeze_heartbeat.h"
#include "runtime/diag/trace/latency_ring.h"
#include "runtime/diag/trace/trace_rings.h"
#include "runtime/mods/mod_hooks.h"
#include "runtime/mods/mod_runtime.h"
#include "runtime/mods/mod_services.h"
#include "runtime/platform/log.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/psx_selfcheck.h"
#include "runtime/state/savestate.h"
#include "runtime/state/state_hooks.h"
#include "runtime/state/state_services.h"
#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/host_osd.h"

// ---- Diagnostics: crash handlers, trace rings, freeze heartbeat, debug server ----
// The program never starts the debug server (the tests do); its CPU seam still hands the
// context to the reports and to the server's register readers.
void seam_starvation_ring_reset()
{
    starvation_ring_reset();
}
void seam_freeze_watch_hold(bool held)
{
    freeze_heartbeat_hold(held);
}

void seam_freeze_heartbeat_start(const char* backend)
{
    if (!freeze_heartbeat_start(backend))
        psx_log_error("freeze heartbeat not started");
}
void seam_fntrace_set_game_range(uint32_t entry_pc)
{
    fntrace_set_game_range(entry_pc, 0);
}
void seam_audio_trace_init()
{
    audio_trace_init();
}
void seam_latency_ring_set_backend(const char* name)
{
    latency_ring_set_backend(name);
}
void seam_latency_ring_set_present_mode(int swap_interval)
{
    latency_ring_set_present_mode(swap_interval);
}
void seam_debug_server_set_cpu(CPUState* ctx)
{
    diag_register_cpu(ctx);
    debug_server_set_cpu(ctx);
}
void seam_debug_server_shutdown()
{
    debug_server_shutdown();
}
void seam_parity_trace_config(uint32_t tcb, uint32_t trigger, const uint32_t* watch, int count)
{
    parity_trace_config(tcb, trigger, 0x88, 0, watch, count);
}
void seam_parity_trace_arm(int on)
{
    parity_trace_arm(on);
}
void seam_device_trace_arm(int on)
{
    device_trace_arm(on);
}
uint64_t seam_fntrace_seq()
{
    return g_fntrace_seq;
}
FnTraceEntry seam_fntrace_entry(uint64_t index)
{
    const FnTraceRecord& r = g_fntrace_ring[index % kFnTraceEntries];
    return FnTraceEntry{r.frame, r.pc, r.ra, r.a0, r.a1, r.sp};
}

// ---- Machine state: save states, rewind, self-check ----
void seam_savestate_set_disc_scope(int disc)
{
    savestate_set_disc_scope(disc);
}
void seam_savestate_configure(const std::string& dir, uint32_t bios_checksum, uint32_t entry_pc,
                              const char* bios_kind, uint32_t builtin_identity)
{
    savestate_configure(dir.c_str(), bios_checksum, entry_pc, bios_kind, builtin_identity);
}
void seam_rewind_configure(bool enabled, int depth, int interval, uint32_t bios_checksum, uint32_t entry_pc)
{
    psx_rewind_set_enabled(enabled ? 1 : 0);
    psx_rewind_set_depth(depth > 0 ? unsigned(depth) : 0u);
    psx_rewind_set_interval(interval > 0 ? unsigned(interval) : 0u);
    psx_rewind_configure(bios_checksum, entry_pc);
}
void seam_rewind_shutdown()
{
    psx_rewind_shutdown();
}
void seam_selfcheck_init(CPUState* ctx, uint32_t bios_checksum, uint32_t entry_pc)
{
    psx_selfcheck_init(ctx, bios_checksum, entry_pc);
}
// ---- Mods: the runtime's initialisation, commit and plugins ----
bool seam_mods_initialize(const std::filesystem::path& dir, const std::string& serial, uint32_t entry_pc,
                          const std::filesystem::path& exe_path, std::string& error)
{
    return DUREzavorV4::mod_runtime_initialize(dir, serial, entry_pc, exe_path, &error);
}
bool seam_mods_commit(const std::filesystem::path& disc, std::string& error)
{
    return DUREzavorV4::mod_runtime_commit(disc, &error);
}
bool seam_mods_clear_for_netplay(std::string& error)
{
    return DUREzavorV4::mod_runtime_clear_for_netplay(&error);
}
void seam_mods_activate_plugins()
{
    mod_runtime_activate_plugins();
}
std::filesystem::path seam_mods_effective_disc_path()
{
    return DUREzavorV4::mod_runtime_effective_disc_path();
}
void seam_mods_enable_disc_patches()
{
    mod_runtime_enable_disc_patches();
}
const TavrixLauncherCModProvider* seam_mods_launcher_provider()
{
    return DUREzavorV4::mod_runtime_launcher_provider();
}
// The plan goes in again, then the plugins see a vertical blank of the restored machine.
void seam_mods_on_savestate_loaded()
{
    mod_runtime_on_savestate_loaded();
    mod_runtime_on_vblank();
}

// ---- Diagnostics: the audio trace's count of rendered SPU frames ----
uint64_t seam_audio_trace_rendered_frames()
{
    return audio_trace_tap_total(0);
}
