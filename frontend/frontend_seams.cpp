// Every seam here does nothing yet unless its owner has landed: the comment on each group
// names what the seam will do once the owner is part of the program. The mods' seams call
// the mod runtime.
#include "frontend/frontend_seams.h"

#include <cstdlib>

#include "frontend/present_cadence.h"
#include "frontend/psx_netplay.h"
#include "frontend/screenshot.h"
#include "frontend/startup.h"
#include "runtime/render/gl_render_services.h"
#include "frontend/frontend_services.h"
#include "runtime/config/config_services.h"
#include "runtime/core/machine_hooks.h"
#include "runtime/sio/host_input_services.h"
#include "runtime/sio/host_osd.h"
#include "runtime/mods/mod_hooks.h"
#include "runtime/mods/mod_services.h"
#include "runtime/mods/mod_runtime.h"
#include "runtime/platform/log.h"

// ---- Diagnostics: crash handlers, trace rings, freeze heartbeat, debug server ----
// Not built yet: no handlers are installed, no ring records anything, the debug server
// (which start-up never starts) has nothing to stop.
void seam_crash_trace_install_handlers() {}
void seam_starvation_ring_reset() {}
void seam_freeze_heartbeat_start(const char*) {}
void seam_fntrace_set_game_range(uint32_t) {}
void seam_audio_trace_init() {}
void seam_latency_ring_set_backend(const char*) {}
void seam_latency_ring_set_present_mode(int) {}
void seam_debug_server_set_cpu(CPUState*) {}
void seam_debug_server_shutdown() {}
void seam_parity_trace_config(uint32_t, uint32_t, const uint32_t*, int) {}
void seam_parity_trace_arm(int) {}
void seam_device_trace_arm(int) {}
// The function-entry trace is not recorded yet: its counter stays 0.
uint64_t seam_fntrace_seq()
{
    return 0;
}
FnTraceEntry seam_fntrace_entry(uint64_t)
{
    return FnTraceEntry{};
}

// ---- Machine state: save states, rewind, self-check ----
// Not built yet: no slot store, rewind ring or self-check is configured.
void seam_savestate_set_disc_scope(int) {}
void seam_savestate_configure(const std::string&, uint32_t, uint32_t, const char*, uint32_t) {}
void seam_rewind_configure(bool, int, int, uint32_t, uint32_t) {}
void seam_rewind_shutdown() {}
void seam_selfcheck_init(CPUState*, uint32_t, uint32_t) {}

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
// Not built yet: nothing is counted.
uint64_t seam_audio_trace_rendered_frames()
{
    return 0;
}

// ---- The machine's upward hooks that the frontend owns ----
void frontend_install_hooks()
{
    MachineHooks& h = g_machine_hooks;
    h.psx_netplay_active = psx_netplay_active;
    h.psx_netplay_rb_recover_null_pc = psx_netplay_rb_recover_null_pc;
    h.psx_netplay_cd_bisect_active = psx_netplay_cd_bisect_active;
    h.psx_netplay_sim_tick = psx_netplay_sim_tick;
    h.psx_netplay_is_resimulating = psx_netplay_is_resimulating;
    h.psx_netplay_rb_sticky_bb_pc = psx_netplay_rb_sticky_bb_pc;
    h.psx_netplay_poll_snap = psx_netplay_poll_snap;
    h.present_shot_take = present_shot_take;
    h.present_shot_done = present_shot_done;
    h.psx_present_vsync_owns_cadence = psx_present_vsync_owns_cadence;
    h.psx_mod_set_disc_speed = psx_mod_set_disc_speed;
    h.psx_mod_set_load_acceleration = psx_mod_set_load_acceleration;
    h.psx_mod_set_bezel_artwork = psx_mod_set_bezel_artwork;
    // The on-screen display belongs to host input, which the frontend links.
    h.host_osd_needs_present = host_osd_needs_present;
    h.host_osd_present_done = host_osd_present_done;
    h.host_osd_image = host_osd_image;
    h.host_osd_volume_image = host_osd_volume_image;
    // Host input's folder of the executable and the Start-button diagnostics.
    g_host_input_hooks.exe_dir_from_argv = exe_dir_from_argv;
    g_host_input_hooks.psx_start_consumer_enabled = psx_start_consumer_enabled;
    g_host_input_hooks.psx_start_consumer_offline_frame = psx_start_consumer_offline_frame;
    g_host_input_hooks.psx_start_consumer_note = psx_start_consumer_note;
    // The configuration's BIOS image search.
    DUREzavorV4::g_bios_rom_resolver = DUREzavorV4::resolve_bios_rom;
}
