// Every seam here does nothing yet unless its owner has landed: the comment on each group
// names what the seam will do once the owner is part of the program. The mods', the
// diagnostics' and machine state's seams call their owners.
#include "frontend/frontend_seams.h"

#include <cstdlib>

#include "frontend/frame_speed.h"
#include "frontend/frontend_services.h"
#include "frontend/perf_diag.h"
#include "frontend/present_cadence.h"
#include "frontend/present_paths.h"
#include "frontend/psx_netplay.h"
#include "frontend/runtime_options.h"
#include "frontend/screenshot.h"
#include "frontend/startup.h"
#include "runtime/config/config_services.h"
#include "runtime/core/machine_hooks.h"
#include "runtime/diag/debug_server.h"
#include "runtime/sound/audio_pump.h"
#include "runtime/sound/host_audio_output.h"
#include "runtime/diag/audio_trace.h"
#include "runtime/diag/crash_trace.h"
#include "runtime/diag/diag_hooks.h"
#include "runtime/diag/diag_install.h"
#include "runtime/diag/diag_machine.h"
#include "runtime/diag/fntrace.h"
#include "runtime/diag/freeze_heartbeat.h"
#include "runtime/diag/latency_ring.h"
#include "runtime/diag/trace_rings.h"
#include "runtime/mods/mod_hooks.h"
#include "runtime/mods/mod_runtime.h"
#include "runtime/mods/mod_services.h"
#include "runtime/platform/log.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/psx_selfcheck.h"
#include "runtime/state/savestate.h"
#include "runtime/state/state_hooks.h"
#include "runtime/state/state_services.h"
#include "runtime/render/gl_render_services.h"
#include "runtime/render/gpu_render.h"
#include "runtime/sio/host_input_services.h"
#include "runtime/sio/host_osd.h"

// ---- Diagnostics: crash handlers, trace rings, freeze heartbeat, debug server ----
// The program never starts the debug server (the tests do); its CPU seam still hands the
// context to the reports and to the server's register readers.
void seam_crash_trace_install_handlers()
{
    diag_install_machine_hooks();
    diag_connect_runtime();
    seam_diag_hooks_fill();
    psx_crash_trace_install_handlers();
}
void seam_diag_hooks_fill()
{
    g_diag_hooks.stack_profile_json = stack_profile_json;
    g_diag_hooks.present_slow_count = &g_present_slow_count;
    g_diag_hooks.present_vsync_disabled = &g_present_vsync_disabled;
    g_diag_hooks.audio_out_stats = psx_audio_out_stats;
    g_diag_hooks.load_transition_total = [] { return u64(load_transition_total()); };
    g_diag_hooks.load_transition_get = [](u64 seq, DiagLoadTransition* out) {
        LoadTransition t{};
        if (!load_transition_get(seq, &t))
            return 0;
        *out = DiagLoadTransition{t.frame, t.ticks_ms, t.cd_read, t.loading, t.accelerated, t.load_run};
        return 1;
    };
    g_diag_hooks.vram_readback = [](int x, int y, int w, int h, u16* out) {
        if (g_b == nullptr || g_b->vram_transfer_out == nullptr)
            return 0;
        g_b->vram_transfer_out(x, y, w, h, out);
        return 1;
    };
}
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
// Machine state fills its own entries of the machine's hooks; what it calls back in the
// frontend (the post-load handling, the netplay host check) goes through its record.
void seam_state_install_hooks()
{
    state_install_machine_hooks();
    StateFrontendHooks& f = g_state_frontend;
    f.psx_frontend_on_savestate_notify = psx_frontend_on_savestate_notify;
    f.psx_frontend_on_savestate_loaded = psx_frontend_on_savestate_loaded;
    f.psx_frontend_on_rb_snap_loaded = psx_frontend_on_rb_snap_loaded;
    f.psx_netplay_is_host = psx_netplay_is_host;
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

// ---- The debug server's load-acceleration switches ----
static void seam_turbo_switches(i32 loads, i32 audio_sink, FrontendTurboReport* out)
{
    if (loads == 0 || loads == 1)
        g_turbo_loads_enabled = loads;
    if (audio_sink == 0 || audio_sink == 1)
        g_turbo_audio_sink_enabled = audio_sink;
    if (!out)
        return;
    out->loads_enabled = g_turbo_loads_enabled;
    out->loads_frames = g_turbo_loads_frames;
    out->sink_enabled = g_turbo_audio_sink_enabled;
    out->sink_active = g_turbo_audio_sink_active;
    out->sink_frames = g_turbo_audio_sink_frames;
}

// ---- The machine's upward hooks that the frontend owns ----
void frontend_install_hooks()
{
    seam_state_install_hooks();
    MachineHooks& h = g_machine_hooks;
    h.psx_netplay_active = psx_netplay_active;
    h.psx_netplay_rb_recover_null_pc = psx_netplay_rb_recover_null_pc;
    h.psx_netplay_cd_bisect_active = psx_netplay_cd_bisect_active;
    h.psx_netplay_sim_tick = psx_netplay_sim_tick;
    h.psx_netplay_is_resimulating = psx_netplay_is_resimulating;
    h.psx_netplay_rb_sticky_bb_pc = psx_netplay_rb_sticky_bb_pc;
    h.psx_netplay_poll_snap = psx_netplay_poll_snap;
    h.present_shot_take = present_shot_take;
    h.present_shot_pending = present_shot_pending;
    h.present_shot_done = present_shot_done;
    h.psx_present_vsync_owns_cadence = psx_present_vsync_owns_cadence;
    h.debug_get_fmv_config = debug_get_fmv_config;
    h.frontend_turbo_switches = seam_turbo_switches;
    h.psx_video_set_scanlines = psx_video_set_scanlines;
    h.psx_video_get_scanlines = psx_video_get_scanlines;
    h.psx_ws_set_native_wide = psx_ws_set_native_wide;
    h.psx_ws_get_native_wide = psx_ws_get_native_wide;
    h.present_shot_request = present_shot_request;
    h.present_shot_seq = present_shot_seq;
    h.present_shot_ok = present_shot_ok;
    h.present_ring_total = present_ring_total;
    h.present_ring_get = present_ring_get;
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
