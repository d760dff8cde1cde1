// The frontend's entries of the hooks records other subsystems read it through: the
// upward hooks the frontend owns (the present hand-off, the mod plugins'
// setters, the on-screen display, the debug server's commands) in the records of
// the libraries that call them, machine state's record of frontend services,
// and the diagnostics' record (stack profile, presenter and audio counters, load
// transitions, the renderer's VRAM readback). Filling them names the host frame's parts,
// so this file stands above them; the parts call out through frontend_seams.h, below.
#include "frontend/frontend_hooks.h"

#include "frontend/frame_speed.h"
#include "frontend/frontend_services.h"
#include "frontend/perf_diag.h"
#include "frontend/present_cadence.h"
#include "frontend/present_paths.h"
#include "netplay/netplay_hooks.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "frontend/screenshot.h"
#include "runtime/cdrom/cdrom_hooks.h"
#include "runtime/config/config_services.h"
#include "runtime/core/core_hooks.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/diag_install.h"
#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/mods/mod_frontend_hooks.h"
#include "runtime/sound_host/host_audio_output.h"
#include "runtime/state/state_hooks.h"
#include "runtime/state/savestate.h"
#include "runtime/state/state_services.h"

namespace {

// The debug server's load-acceleration switches.
void turbo_switches(i32 loads, i32 audio_sink, FrontendTurboReport* out)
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

} // namespace

// ---- Diagnostics: the crash handlers and the diagnostics' record ----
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
// ---- Machine state ----
// Machine state fills its own entries of its callers' hooks; what it calls back in the
// frontend (the post-load handling) goes through its record; netplay fills its own entries.
void seam_state_install_hooks()
{
    state_install_machine_hooks();
    StateFrontendHooks& f = g_state_frontend;
    f.psx_frontend_on_savestate_notify = psx_frontend_on_savestate_notify;
    f.psx_frontend_on_savestate_loaded = psx_frontend_on_savestate_loaded;
    f.psx_frontend_on_rb_snap_loaded = psx_frontend_on_rb_snap_loaded;
}

// ---- The upward hooks that the frontend owns, in their callers' records ----
void frontend_install_hooks()
{
    seam_state_install_hooks();
    // Netplay answers the lower libraries' questions about the run in their own records.
    netplay_install_hooks();
    // The GPU's presenters: the screenshot hand-off, the present cadence and the on-screen
    // display, which belongs to host input (the frontend links it).
    GpuHostHooks& g = g_gpu_host_hooks;
    g.present_shot_take = present_shot_take;
    g.present_shot_pending = present_shot_pending;
    g.present_shot_done = present_shot_done;
    g.psx_present_vsync_owns_cadence = psx_present_vsync_owns_cadence;
    g.host_osd_needs_present = host_osd_needs_present;
    g.host_osd_present_done = host_osd_present_done;
    g.host_osd_image = host_osd_image;
    g.host_osd_volume_image = host_osd_volume_image;
    // The debug server's commands, with machine state's slot requests among them.
    DebugServerHooks& d = g_debug_server_hooks;
    d.debug_get_fmv_config = debug_get_fmv_config;
    d.frontend_turbo_switches = turbo_switches;
    d.psx_video_set_scanlines = psx_video_set_scanlines;
    d.psx_video_get_scanlines = psx_video_get_scanlines;
    d.psx_ws_set_native_wide = psx_ws_set_native_wide;
    d.psx_ws_get_native_wide = psx_ws_get_native_wide;
    d.present_shot_request = present_shot_request;
    d.present_shot_seq = present_shot_seq;
    d.present_shot_ok = present_shot_ok;
    d.present_ring_total = present_ring_total;
    d.present_ring_get = present_ring_get;
    d.savestate_request_save = savestate_request_save;
    d.savestate_request_load = savestate_request_load;
    // The built-in mod plugins' setters.
    g_mod_frontend_hooks.psx_mod_set_disc_speed = psx_mod_set_disc_speed;
    g_mod_frontend_hooks.psx_mod_set_load_acceleration = psx_mod_set_load_acceleration;
    g_mod_frontend_hooks.psx_mod_set_bezel_artwork = psx_mod_set_bezel_artwork;
    // Host input's folder of the executable and the Start-button diagnostics.
    g_host_input_hooks.exe_dir_from_argv = exe_dir_from_argv;
    g_host_input_hooks.psx_start_consumer_enabled = psx_start_consumer_enabled;
    g_host_input_hooks.psx_start_consumer_offline_frame = psx_start_consumer_offline_frame;
    g_host_input_hooks.psx_start_consumer_note = psx_start_consumer_note;
    // The configuration's BIOS image search.
    DUREzavorV4::g_bios_rom_resolver = DUREzavorV4::resolve_bios_rom;
}
