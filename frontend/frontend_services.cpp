/*
 * Most of this code changes frontend behaviour by writing shared globals that the host frame and
 * the present code read later. The mod setters test their arguments first: a refused call logs an
 * error and returns 0 with nothing changed, an accepted one stores and returns 1. Frame hooks
 * collect in one list, which mod_frame_hooks_run walks. The video toggles also pass the new value
 * on to the GL renderer or the widescreen projection. The state-load handlers drop pacing, movie
 * and present history that belongs to the time before the jump.
 */
#include "frontend/frontend_services.h"

#include <cstdio>
#include <vector>

#include "frontend/frontend_seams.h"
#include "frontend/host_frame_services.h"
#include "frontend/host_frame_state.h"
#include "frontend/perf_diag.h"
#include "frontend/present_paths.h"
#include "frontend/runtime_options.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/host_input/host_input_clock.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/state/state_entries.h"

namespace {

// Built on first use, released at process exit.
std::vector<void (*)()>& frame_hooks()
{
    // A function-local static is built at the first call, so registering works even from another
    // file's static initialiser, whatever the link order.
    static std::vector<void (*)()> hooks;
    return hooks;
}

// 1..99 each, between 4:3 and 32:9.
bool aspect_valid(uint32_t num, uint32_t den)
{
    // Cross-multiplied integers keep the comparison exact: 16:9 gives 48 >= 36 and 288 >= 144 and
    // passes, while 5:4 gives 15 >= 16 and fails. The limit of 99 is tested first, so a zero
    // denominator is refused and the products stay small.
    return num >= 1 && num <= 99 && den >= 1 && den <= 99 && num * 3 >= den * 4 && den * 32 >= num * 9;
}

// fmt must hold exactly one int conversion, because value is the only argument passed for it. Text
// beyond 63 characters is cut.
void osd(const char* fmt, int value, int ms)
{
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    host_osd_push(text, ms);
}

} // namespace

extern "C" int psx_mod_set_fixed_display_aspect(uint32_t num, uint32_t den)
{
    if (!aspect_valid(num, den)) {
        psx_log_error("mod rejected invalid display aspect %u:%u", num, den);
        return 0;
    }
    g_video_aspect_num = int(num);
    g_video_aspect_den = int(den);
    // Without this, adaptive_view in the host frame would work out the aspect from the window
    // again and overwrite the fixed one.
    g_ws_adaptive_view = 0;
    psx_log_info("mod selected fixed display aspect %u:%u", num, den);
    return 1;
}

extern "C" int psx_mod_set_fixed_display_aspect_16_9()
{
    return psx_mod_set_fixed_display_aspect(16, 9);
}

extern "C" int psx_mod_set_adaptive_display_aspect(uint32_t max_num, uint32_t max_den)
{
    if (!aspect_valid(max_num, max_den)) {
        psx_log_error("mod rejected invalid adaptive display aspect %u:%u", max_num, max_den);
        return 0;
    }
    // Only the upper limit is stored. The current aspect stays in force until adaptive_view finds
    // that the window calls for another.
    g_ws_adaptive_max_num = int(max_num);
    g_ws_adaptive_max_den = int(max_den);
    g_ws_adaptive_view = 1;
    psx_log_info("mod selected adaptive display aspect (initial %d:%d, range 4:3 through %u:%u)", g_video_aspect_num,
                 g_video_aspect_den, max_num, max_den);
    return 1;
}

extern "C" int psx_mod_set_native_vblank_rate(uint32_t rate)
{
    if (rate != 0 && (rate < 60 || rate > 1000)) {
        psx_log_error("mod rejected invalid native VBlank rate %u FPS", rate);
        return 0;
    }
    if (rate == 0) {
        // pace_frame returns at once when the period is not positive, so 0.0 removes the wait.
        // Vsync goes off too, since it would still tie presents to the display.
        g_guest_frame_period_ms = g_frame_period_ms = 0.0;
        g_video_vsync = 0;
        psx_log_info("mod selected uncapped native guest VBlank pacing");
        return 1;
    }
    // A rate of 60 gives 16.6667 ms and leaves vsync as it was. A rate of 120 gives 8.3333 ms and
    // turns vsync off, so that a slower display does not hold the guest back.
    g_guest_frame_period_ms = g_frame_period_ms = 1000.0 / double(rate);
    if (rate != 60)
        g_video_vsync = 0;
    psx_log_info("mod selected native guest VBlank pacing at %u FPS (%.4f ms/frame)", rate, g_frame_period_ms);
    return 1;
}

extern "C" int psx_mod_set_frame_interpolation(uint32_t presents_per_second)
{
    const uint32_t fps = presents_per_second;
    if (fps != 0 && (fps < 60 || fps > 1000)) {
        psx_log_error("mod rejected invalid interpolated frame rate %u FPS", fps);
        return 0;
    }
    // The host frame honours interpolation only while g_gl_active is set, so the renderer choice
    // is made together with the flag.
    g_video_renderer = 1;
    g_video_vsync = 0;
    g_frame_interpolation = 1;
    g_frame_interpolation_fps = int(fps);
    if (fps == 0)
        psx_log_info("mod selected display-refresh presentation-only temporal blending; guest timing remains stock "
                     "(no motion vectors)");
    else
        psx_log_info("mod selected presentation-only temporal blending at %u presents/s; guest timing remains stock "
                     "(no motion vectors)",
                     fps);
    return 1;
}

extern "C" int psx_mod_set_frame_interpolation_blend(uint32_t blend)
{
    if (blend > 1) {
        psx_log_error("mod rejected invalid frame-interpolation blend %u", blend);
        return 0;
    }
    g_frame_interpolation_blend = int(blend);
    psx_log_info("frame-interpolation blend = %s", blend ? "motion-adaptive clarity" : "linear crossfade");
    return 1;
}

extern "C" int psx_mod_set_auto_skip_fmv(uint32_t on)
{
    // The parameter is unsigned, so a negative argument wraps to a huge value and fails this one
    // test. The message casts it back, so that -1 is logged as -1.
    if (on > 1) {
        psx_log_error("mod rejected invalid auto-skip-FMV value %d", int(on));
        return 0;
    }
    g_auto_skip_fmv = int(on);
    psx_log_info("mod %s automatic FMV skipping", on ? "enabled" : "disabled");
    return 1;
}

extern "C" int psx_mod_set_bezel_artwork(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        psx_log_error("mod rejected empty bezel artwork path");
        return 0;
    }
    g_bezel_path = path;
    g_video_renderer = 1;
    psx_log_info("mod selected bezel artwork %s", path);
    return 1;
}

extern "C" int psx_mod_set_load_acceleration(uint32_t multiplier, uint32_t release_frames)
{
    // Both limits are tested before either value is stored, so one bad argument leaves the whole
    // earlier setting in place. Zero is accepted for both.
    if (multiplier > 1024 || release_frames > 60) {
        psx_log_error("mod rejected load acceleration (multiplier %u, release frames %u)", multiplier, release_frames);
        return 0;
    }
    g_mod_load_multiplier = int(multiplier);
    g_mod_release_frames = int(release_frames);
    return 1;
}

extern "C" int psx_mod_set_disc_speed(uint32_t divisor, uint32_t instant_budget)
{
    // Two modes exclude each other, and a divisor in range wins whatever the budget says. For
    // example (4, 32) stores 4 and -1, (0, 32) stores 0 and 32, and (0, 0) is rejected.
    if (divisor >= 1 && divisor <= 1024) {
        g_mod_disc_speed_divisor = int(divisor);
        g_mod_instant_budget = -1;
        return 1;
    }
    if (divisor == 0 && instant_budget >= 1 && instant_budget <= 256) {
        g_mod_disc_speed_divisor = 0;
        g_mod_instant_budget = int(instant_budget);
        return 1;
    }
    psx_log_error("mod rejected disc speed (divisor %u, instant budget %u)", divisor, instant_budget);
    return 0;
}

extern "C" void mod_register_frame_hook(void (*hook)())
{
    if (hook != nullptr)
        frame_hooks().push_back(hook);
}

void mod_frame_hooks_run()
{
    // A hook may register another; it runs from the next frame on.
    const size_t count = frame_hooks().size();
    // The list is fetched and indexed anew at each step, because a hook that registers another can
    // make the vector reallocate, which would leave an iterator dangling.
    for (size_t i = 0; i < count; ++i)
        frame_hooks()[i]();
}

int psx_smooth_60fps_set(int on)
{
    g_smooth_60fps = on != 0 ? 1 : 0;
    return g_smooth_60fps;
}

int psx_video_set_scanlines(int on, float strength)
{
    g_video_scanlines = on != 0 ? 1 : 0;
    // A strength out of range, or NaN, which fails both comparisons, keeps the old strength while
    // the on flag still changes. The renderer gets the stored strength, not the argument.
    if (strength >= 0.0f && strength <= 1.0f)
        g_video_scanline_strength = strength;
    gl_renderer_set_scanlines(g_video_scanlines, float(g_video_scanline_strength));
    return g_video_scanlines;
}

int psx_video_get_scanlines(float* strength)
{
    if (strength != nullptr)
        *strength = float(g_video_scanline_strength);
    return g_video_scanlines;
}

void debug_get_fmv_config(int* enabled, uint32_t* total_table, uint32_t* movie_id, uint32_t* no_xa_hold,
                          const char** config_path)
{
    if (enabled)
        *enabled = g_auto_skip_fmv;
    if (total_table)
        *total_table = g_fmv_skip_total_table;
    if (movie_id)
        *movie_id = g_fmv_skip_movie_id;
    if (no_xa_hold)
        *no_xa_hold = g_fmv_skip_no_xa_hold;
    // The pointer leads into the global path's own storage, so it holds only until that path
    // changes, and the caller must not free it.
    if (config_path)
        *config_path = g_active_config_path.empty() ? "(null)" : g_active_config_path.c_str();
}

int psx_ws_set_native_wide(int on)
{
    g_ws_native_wide = on != 0 ? 1 : 0;
    g_ws_projection_mode = -1;
    // Before widescreen is engaged only the flag and the mode reset take effect. Afterwards the
    // mode is worked out again from the current aspect and applied here.
    if (!g_ws_engaged)
        return g_ws_native_wide;
    const int num = g_video_aspect_num, den = g_video_aspect_den;
    apply_widescreen_projection(widescreen_projection_mode(num, den), num, den);
    return g_ws_native_wide;
}

int psx_ws_get_native_wide()
{
    return g_ws_native_wide;
}

void set_savestate_input_guard()
{
    const uint32_t now = host_input_ticks();
    // Both limits come from one clock reading: at tick 10000 they become 10090 and 10700.
    g_savestate_input_guard_min_until = now + 90;
    g_savestate_input_guard_max_until = now + 700;
}

void psx_frontend_on_savestate_notify(int is_load, int slot, int ok)
{
    const int shown = slot + 1;
    // Only a successful save refreshes the menu's slots, and only a successful load arms the input
    // guard, so that the key that confirmed the load does not reach the game.
    if (!is_load && ok) {
        g_state_entries.psx_savestate_menu_note_slots_changed();
        osd("Saved slot %d", shown, 2000);
    } else if (is_load && ok) {
        set_savestate_input_guard();
        osd("Loaded slot %d", shown, 2000);
    } else if (is_load) {
        osd("Load failed slot %d", shown, 2000);
    } else {
        osd("Save failed slot %d", shown, 2000);
    }
}

void psx_frontend_on_savestate_loaded()
{
    HostFrameState& st = g_host_frame_state;
    seam_mods_on_savestate_loaded();
    st.disabled_frame_presented = 0;
    st.force_present_after_load = 1;
    smooth_60_reset();
    // The old deadline was set before the load. Zero discards it, as host_frame_reset_statics does
    // for a new run.
    st.frame_pacer.deadline = 0;
    host_frame_fps_restart();
    g_audio_cycle_resync = 1;
    gpu_depth24_on_savestate_loaded();
    st.d24_cutover_blank = 0;
    st.d24_saw_gap = 0;
    // This is seeded from the restored display instead of cleared, so the 24-bit tracking starts
    // from what the loaded state shows.
    st.d24_prev_mdec = gpu_display_is_depth24() ? 1 : 0;
    gl_renderer_restage_vram_after_savestate();
    gl_renderer_invalidate_present();
    post_load_probe_arm_from_env();
}

void psx_frontend_on_rb_snap_loaded()
{
    HostFrameState& st = g_host_frame_state;
    // A single sign is not enough, because the display mode, the decoder and the disc stream need
    // not be active in the same frame. One of the four is taken to mean a movie.
    const bool movie = gpu_display_is_depth24() || mdec_recently_active(8) || cdrom_fmv_stream_pending() ||
                       cdrom_xa_stream_active();
    g_audio_cycle_resync = 1;
    gpu_depth24_on_savestate_loaded();
    st.d24_cutover_blank = 0;
    // Outside a movie the present flags stay as they are. Pacing, the FPS count and the mod plan
    // are left alone in both cases, unlike after a full state load.
    if (movie) {
        st.d24_saw_gap = 0;
        // The || binds tighter than the ?:, so either sign gives 1.
        st.d24_prev_mdec = gpu_display_is_depth24() || mdec_recently_active(8) ? 1 : 0;
        st.disabled_frame_presented = 0;
        st.force_present_after_load = 1;
    }
    gl_renderer_restage_vram_after_savestate();
    gl_renderer_invalidate_present();
}
