// The settings rows: each operation cycles, toggles or steps one field of the working
// settings, and a label operation gives the text the row shows.
#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"

namespace {

// The three name tables are indexed by the stored setting itself, after clamping, so the order of
// the entries must match the stored values: fullscreen_mode 1 shows "Borderless" and aspect 2
// shows the 21:9 text.
const char* const kAspectNames[3] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
const char* const kFullscreenNames[3] = {"Off", "Borderless", "Exclusive"};
const char* const kScreenKindNames[4] = {"Raw", "CRT", "Composite", "Trinitron"};

// The low bound is tested first, and an empty range is not caught: clampi(0, 0, -1) gives -1.
// Callers that pass count - 1 as the top index therefore check that the count is positive
// beforehand.
int clampi(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The value after `value` in the list (wrapping), or `other` for a value not in it.
int32_t next_in(std::initializer_list<int32_t> list, int32_t value, int32_t other)
{
    // The iterator moves on before the end test, so a match on the last entry wraps to the first.
    // With {0, 2, 4, 8} a 2 gives 4 and an 8 gives 0.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == value)
            return ++it == list.end() ? *list.begin() : *it;
    return other;
}

bool in_list(std::initializer_list<int32_t> list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void toggle(int32_t& flag)
{
    // Any nonzero value counts as on, so a stored 5 becomes 0 and the field holds only 0 or 1
    // afterwards.
    flag = flag ? 0 : 1;
}

bool adaptive_on(const LauncherModel* m)
{
    // A stored adaptive_view of 1 counts only while the game offers the mode. A value left in the
    // settings has no effect on the cycles and labels that ask here.
    return m->info.adaptive_view_offered && m->settings.adaptive_view;
}

// The last step of the numbered and flagged cycles in launcher_model_cycle_view_mode. When
// adaptive is switched on, aspect keeps its old value; the following cycle step then clears both
// fields.
void set_adaptive_or_first(LauncherModel* m)
{
    if (m->info.adaptive_view_offered)
        m->settings.adaptive_view = 1;
    else
        m->settings.aspect = 0;
}

} // namespace

// ---- Views and restore ------------------------------------------------------------------

void launcher_model_set_view(LauncherModel* m, int view)
{
    // A view outside 0 to LAUNCHER_VIEW_CREDITS is ignored rather than clamped, so the current
    // view stays.
    if (!m || view < 0 || view > LAUNCHER_VIEW_CREDITS)
        return;
    // Leaving the netplay view withdraws a pending netplay_start. Setting the netplay view again
    // while it is already open keeps it. The test must come before the assignment below, since it
    // needs the old view.
    if (m->view == LAUNCHER_VIEW_NETPLAY && view != LAUNCHER_VIEW_NETPLAY)
        m->netplay_start = false;
    m->view = view;
}

void launcher_model_open_config(LauncherModel* m, int player)
{
    if (!m)
        return;
    // Going through launcher_model_set_view, rather than writing the field, also clears a pending
    // netplay start when the controller view is opened from netplay.
    launcher_model_set_view(m, LAUNCHER_VIEW_CONTROLLER);
    // The player index is forced into 0 to 7, so a request for 9 opens the settings of index 7.
    m->config_player = clampi(player, 0, 7);
}

int launcher_model_can_restore_defaults(const LauncherModel* m)
{
    return m && m->defaults_available;
}

void launcher_model_request_restore_defaults(LauncherModel* m)
{
    // This only raises the confirmation flag. The settings change in
    // launcher_model_restore_defaults, and both that and the cancel operation lower the flag
    // again.
    if (m && m->defaults_available)
        m->restore_confirm_open = true;
}

void launcher_model_cancel_restore_defaults(LauncherModel* m)
{
    if (m)
        m->restore_confirm_open = false;
}

void launcher_model_restore_defaults(LauncherModel* m)
{
    if (!m || !m->defaults_available)
        return;
    TavrixLauncherCSettings& s = m->settings;
    // The whole settings record is replaced, so unsaved choices in every field are lost. The two
    // rewind values are then corrected in place, which leaves default_settings itself untouched.
    s = m->default_settings;
    // A default depth that is not one of the listed steps falls back to 50, which is also what the
    // row's label shows for an unlisted depth. A default of 75 becomes 50.
    if (!in_list({50, 100, 150, 200}, s.rewind_depth))
        s.rewind_depth = 50;
    if (!in_list({1, 4, 8, 12, 15}, s.rewind_interval))
        s.rewind_interval = 15;
    m->restore_confirm_open = false;
}

// ---- Display ----------------------------------------------------------------------------

void launcher_model_cycle_scale(LauncherModel* m)
{
    // A scale outside 1 to 6 restarts at 1, and 6 wraps to 1.
    if (m)
        m->settings.window_scale = next_in({1, 2, 3, 4, 5, 6}, m->settings.window_scale, 1);
}

void launcher_model_toggle_filter(LauncherModel* m)
{
    if (!m)
        return;
    toggle(m->settings.linear_filter);
    // Switching linear on switches sharp fractional off. Without this the label and the cycle
    // below, which both test sharp_fractional first, would go on treating the row as "Sharp
    // fractional".
    if (m->settings.linear_filter && m->info.sharp_fractional_offered)
        m->settings.sharp_fractional = 0;
}

void launcher_model_cycle_scaling_filter(LauncherModel* m)
{
    if (!m || !m->info.sharp_fractional_offered)
        return;
    TavrixLauncherCSettings& s = m->settings;
    // Two flags hold three states, stepped as Nearest, Linear, Sharp fractional and back to
    // Nearest. If both flags are set the state counts as sharp, as in the label, and this step
    // clears both.
    if (s.sharp_fractional) {
        s.sharp_fractional = 0;
        s.linear_filter = 0;
    } else if (s.linear_filter) {
        s.linear_filter = 0;
        s.sharp_fractional = 1;
    } else {
        s.linear_filter = 1;
    }
}

const char* launcher_model_scaling_filter_label(const LauncherModel* m)
{
    if (!m)
        return "Nearest";
    return m->settings.sharp_fractional ? "Sharp fractional" : m->settings.linear_filter ? "Linear" : "Nearest";
}

void launcher_model_toggle_affine_filter(LauncherModel* m)
{
    if (m && m->info.affine_filter_offered)
        toggle(m->settings.affine_filter);
}

void launcher_model_toggle_widescreen(LauncherModel* m)
{
    if (m && m->info.widescreen_fixed_offered)
        toggle(m->settings.widescreen_fixed);
}

void launcher_model_toggle_adaptive_view(LauncherModel* m)
{
    if (m && m->info.adaptive_view_offered)
        toggle(m->settings.adaptive_view);
}

// One button steps through whichever set of views the game describes: numbered view modes first,
// else the aspect flags, else the fixed widescreen switch. Adaptive, where offered, follows the
// last ordinary entry in each set. The order of these tests must match
// launcher_model_view_mode_label or the button would show a different set from the one it steps.
void launcher_model_cycle_view_mode(LauncherModel* m)
{
    if (!m)
        return;
    const TavrixLauncherCGameInfo& g = m->info;
    TavrixLauncherCSettings& s = m->settings;
    if (g.view_mode_count > 0) {
        // With three view modes and adaptive offered, the steps are 0, 1, 2, adaptive, 0. Without
        // adaptive, 2 goes straight to 0. An aspect of -1 steps to 0, while anything lower is
        // handled like the end of the list.
        if (adaptive_on(m)) {
            s.adaptive_view = 0;
            s.aspect = 0;
        } else if (s.aspect < -1 || s.aspect + 1 >= g.view_mode_count) {
            set_adaptive_or_first(m);
        } else {
            s.aspect += 1;
        }
        return;
    }
    if (g.aspect_flags) {
        if (adaptive_on(m)) {
            s.adaptive_view = 0;
            s.aspect = 0;
            return;
        }
        // The search starts one past the current aspect and skips kinds that are not offered. With
        // aspect_flags 2 and aspect 0, k = 1 is refused and k = 2 is taken. From aspect 2 the loop
        // body does not run, so the cycle ends in adaptive or 0.
        for (int k = clampi(s.aspect, -1, 2) + 1; k <= 2; ++k) {
            if (launcher_model_aspect_offered(m, k)) {
                s.aspect = k;
                return;
            }
        }
        set_adaptive_or_first(m);
        return;
    }
    // Neither modes nor flags exist here, so the state is held in two switches. With both offered
    // the steps are native, fixed, adaptive, native; with one offered, the button alternates
    // between native and that one.
    if (adaptive_on(m)) {
        s.adaptive_view = 0;
        s.widescreen_fixed = 0;
    } else if (s.widescreen_fixed) {
        s.widescreen_fixed = 0;
        if (g.adaptive_view_offered)
            s.adaptive_view = 1;
    } else if (g.widescreen_fixed_offered) {
        s.widescreen_fixed = 1;
    } else if (g.adaptive_view_offered) {
        s.adaptive_view = 1;
    }
}

const char* launcher_model_view_mode_label(const LauncherModel* m)
{
    if (!m)
        return "Native";
    const TavrixLauncherCGameInfo& g = m->info;
    // Adaptive is tested first because aspect still holds the earlier choice while adaptive is on,
    // and would otherwise name the wrong view.
    if (adaptive_on(m))
        return "Adaptive";
    if (g.view_mode_count > 0) {
        // Clamping keeps a stored aspect from a longer list inside this game's labels. A missing
        // label becomes an empty string, so the caller gets a valid pointer.
        const char* label = g.view_mode_labels[clampi(m->settings.aspect, 0, g.view_mode_count - 1)];
        return label ? label : "";
    }
    if (g.aspect_flags)
        return kAspectNames[clampi(m->settings.aspect, 0, 2)];
    return m->settings.widescreen_fixed ? "16:9 fixed" : "Native";
}

void launcher_model_cycle_display_layout(LauncherModel* m)
{
    if (!m || m->info.display_layout_count <= 0)
        return;
    int count = m->info.display_layout_count;
    // The stored index is clamped before it is stepped. With 3 layouts a stored 7 counts as 2, and
    // 2 + 1 wraps to 0.
    m->settings.display_layout = (clampi(m->settings.display_layout, 0, count - 1) + 1) % count;
}

const char* launcher_model_display_layout_label(const LauncherModel* m)
{
    if (!m || m->info.display_layout_count <= 0)
        return "Default";
    const char* label =
        m->info.display_layout_labels[clampi(m->settings.display_layout, 0, m->info.display_layout_count - 1)];
    return label ? label : "";
}

int launcher_model_ws_cells_delta(LauncherModel* m, int step)
{
    if (!m || !m->profile || !m->profile->ws_cells_offered)
        return 0;
    // A stored 0 means the default of 8 cells, so a step of +1 from 0 gives 9. The result is held
    // in 1 to 16, so this operation never writes 0 back. A return of 0 means the row is not
    // available.
    int cells = m->settings.ws_cells == 0 ? 8 : m->settings.ws_cells;
    m->settings.ws_cells = clampi(cells + step, 1, 16);
    return m->settings.ws_cells;
}

const char* launcher_model_ws_cells_label(const LauncherModel* m)
{
    // The text lives in a static buffer that the next call of this function overwrites, so a
    // caller must use or copy it before calling again. The other number labels in this file each
    // have a buffer of their own.
    static char buffer[16];
    int cells = m ? m->settings.ws_cells : 8;
    cells = cells == 0 ? 8 : clampi(cells, 1, 16);
    std::snprintf(buffer, sizeof buffer, "%d cells", cells);
    return buffer;
}

int launcher_model_aspect_offered(const LauncherModel* m, int kind)
{
    if (!m)
        return 0;
    // Kind 0 needs no flag, which gives the cycles a value they can fall back to. Kinds 1 and 2
    // are the two low bits of aspect_flags.
    switch (kind) {
    case 0: return 1;
    case 1: return (m->info.aspect_flags & 1) != 0;
    case 2: return (m->info.aspect_flags & 2) != 0;
    default: return 0;
    }
}

void launcher_model_cycle_aspect(LauncherModel* m)
{
    if (!m)
        return;
    const TavrixLauncherCGameInfo& g = m->info;
    TavrixLauncherCSettings& s = m->settings;
    // While the adaptive view is active in a fullscreen mode, the aspect is left as it is.
    if (adaptive_on(m) && s.fullscreen_mode != 0)
        return;
    if (g.view_mode_count > 0) {
        s.aspect = (clampi(s.aspect, 0, g.view_mode_count - 1) + 1) % g.view_mode_count;
    } else if (g.aspect_flags) {
        // A kind that is not offered is passed over. With flags 2, a step from 0 reaches 1, is
        // refused, and lands on 2. With flags 1, a step from 1 reaches 2, is refused, and lands on
        // 0.
        int next = (clampi(s.aspect, 0, 2) + 1) % 3;
        if (next == 0)
            s.aspect = 0;
        else if (next == 1 && launcher_model_aspect_offered(m, 1))
            s.aspect = 1;
        else
            s.aspect = launcher_model_aspect_offered(m, 2) ? 2 : 0;
    }
}

const char* launcher_model_aspect_label(const LauncherModel* m)
{
    if (!m)
        return kAspectNames[0];
    if (m->info.view_mode_count > 0) {
        const char* label = m->info.view_mode_labels[clampi(m->settings.aspect, 0, m->info.view_mode_count - 1)];
        return label ? label : "";
    }
    return kAspectNames[clampi(m->settings.aspect, 0, 2)];
}

void launcher_model_cycle_window_size(LauncherModel* m)
{
    // An unlisted width moves to 1280 because the label shows an unset width as 960. The first
    // click on an unset row therefore gives the step after the one shown.
    if (m)
        m->settings.window_width = next_in({960, 1280, 1600, 1920}, m->settings.window_width, 1280);
}

const char* launcher_model_window_size_label(const LauncherModel* m)
{
    static char buffer[32];
    int width = m && m->settings.window_width > 0 ? m->settings.window_width : 960;
    int aspect = m ? m->settings.aspect : 0;
    // Multiplying before dividing keeps the integer rounding small. For a width of 1280 the
    // heights are 960, 720 and 548 for aspects 0, 1 and 2. Negative aspects use 4:3, and those
    // above 2 use 21:9.
    int height = aspect <= 0 ? width * 3 / 4 : aspect == 1 ? width * 9 / 16 : width * 9 / 21;
    // The two escaped bytes are the UTF-8 multiplication sign. The space after them also ends the
    // hex escape.
    std::snprintf(buffer, sizeof buffer, "%d \xC3\x97 %d", width, height);
    return buffer;
}

void launcher_model_toggle_renderer(LauncherModel* m)
{
    if (!m)
        return;
    // A list of labels with a positive count makes this a cycle over that list. With either one
    // lacking, the setting is a plain switch between 0 and 1.
    if (m->info.renderer_labels && m->info.renderer_count > 0)
        m->settings.renderer = (clampi(m->settings.renderer, 0, m->info.renderer_count - 1) + 1) %
                               m->info.renderer_count;
    else
        m->settings.renderer = m->settings.renderer ? 0 : 1;
}

const char* launcher_model_renderer_label(const LauncherModel* m)
{
    if (!m)
        return "Software";
    int renderer = m->settings.renderer;
    if (m->info.renderer_labels && m->info.renderer_count > 0) {
        const char* label = m->info.renderer_labels[clampi(renderer, 0, m->info.renderer_count - 1)];
        return label ? label : "";
    }
    // The profile's pair of names is used only when the game gives no list of its own. Any nonzero
    // renderer picks the second name.
    if (m->profile && m->profile->renderer_names)
        return m->profile->renderer_names[renderer ? 1 : 0];
    return renderer ? "OpenGL" : "Software";
}

void launcher_model_cycle_supersampling(LauncherModel* m)
{
    if (!m)
        return;
    int32_t& v = m->settings.supersampling;
    // Values at or below 0 are shown as 1x, so they step to 2 just as 1 does. The full cycle is 1,
    // 2, 3, 4, 1, and anything above 4 also returns to 1.
    v = v <= 0 ? 2 : v >= 4 ? 1 : v + 1;
}

const char* launcher_model_supersampling_label(const LauncherModel* m)
{
    static char buffer[16];
    int v = m ? m->settings.supersampling : 1;
    std::snprintf(buffer, sizeof buffer, "%dx", v <= 1 ? 1 : std::min(v, 4));
    return buffer;
}

void launcher_model_cycle_aa(LauncherModel* m)
{
    // An unlisted level, such as 3, is shown as "On" by the label and becomes 0 on the next click.
    if (m)
        m->settings.antialias = next_in({0, 2, 4, 8}, m->settings.antialias, 0);
}

const char* launcher_model_aa_label(const LauncherModel* m)
{
    switch (m ? m->settings.antialias : 0) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    default: return "On";
    }
}

void launcher_model_toggle_texture_filter(LauncherModel* m)
{
    if (m)
        toggle(m->settings.texture_filter);
}

const char* launcher_model_texture_filter_label(const LauncherModel* m)
{
    return m && m->settings.texture_filter ? "Bilinear" : "Nearest";
}

void launcher_model_cycle_fmv_filter(LauncherModel* m)
{
    // An unset 0 shows as "Bicubic", the same text as 4, and both step to 1. The button therefore
    // behaves alike for the two values.
    if (m && m->info.fmv_filter_offered)
        m->settings.fmv_filter = next_in({1, 2, 3, 4}, m->settings.fmv_filter, 1);
}

const char* launcher_model_fmv_filter_label(const LauncherModel* m)
{
    switch (m ? m->settings.fmv_filter : 0) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    default: return "Bicubic";
    }
}

void launcher_model_set_shader_path(LauncherModel* m, const char* path)
{
    if (!m || !m->info.shader_offered)
        return;
    lm_copy_text(m->settings.shader_path, path);
    // The test reads the copied text, not the argument, so an empty result leaves the other
    // settings alone. A stored path also selects output_filter_mode 2 and renderer 1.
    if (m->settings.shader_path[0]) {
        m->settings.output_filter_mode = 2;
        m->settings.renderer = 1;
    }
}

// Only the path is emptied. The output_filter_mode and renderer values that came with choosing a
// shader stay as they are.
void launcher_model_clear_shader_path(LauncherModel* m)
{
    if (m && m->info.shader_offered)
        m->settings.shader_path[0] = '\0';
}

int launcher_model_toggle_geometry_correction(LauncherModel* m)
{
    if (!m)
        return 0;
    toggle(m->settings.geometry_correction);
    return m->settings.geometry_correction;
}

int launcher_model_geometry_correction_inert(const LauncherModel* m)
{
    // True only while correction is switched on and supersampling is below 2: on at 1x gives 1,
    // and on at 2x gives 0.
    return m && m->settings.geometry_correction && m->settings.supersampling < 2;
}

void launcher_model_toggle_perspective_texturing(LauncherModel* m)
{
    if (m)
        toggle(m->settings.perspective_texturing);
}

namespace {

// The caller must pass a model that is not null. The fallback of 4 is the length of
// kScreenKindNames, and the label uses the same condition, so the count and the names come from
// the same table.
int screen_kind_count(const LauncherModel* m)
{
    return m->profile && m->profile->screen_kind_names && m->profile->screen_kind_count > 0
               ? m->profile->screen_kind_count
               : 4;
}

} // namespace

int launcher_model_cycle_screen_kind(LauncherModel* m)
{
    if (!m)
        return 0;
    int count = screen_kind_count(m);
    // The returned value tells the caller that the cycle wrapped. With 4 kinds, a step from 3
    // gives next = 4, stores 0 and returns 1; a step from 1 stores 2 and returns 0.
    int next = clampi(m->settings.screen_kind, 0, count - 1) + 1;
    m->settings.screen_kind = next % count;
    return next >= count;
}

const char* launcher_model_screen_kind_label(const LauncherModel* m)
{
    if (m && m->profile && m->profile->screen_kind_names && m->profile->screen_kind_count > 0)
        return m->profile->screen_kind_names[clampi(m->settings.screen_kind, 0, m->profile->screen_kind_count - 1)];
    return kScreenKindNames[clampi(m ? m->settings.screen_kind : 0, 0, 3)];
}

int launcher_model_toggle_frame_interp(LauncherModel* m)
{
    if (!m)
        return 0;
    toggle(m->settings.frame_interp);
    return m->settings.frame_interp;
}

void launcher_model_cycle_interp_fps(LauncherModel* m)
{
    // The value 0 is a real entry meaning the display's own refresh rate. It is followed by 90,
    // and 240 leads back to it.
    if (m)
        m->settings.interp_fps = next_in({0, 90, 120, 144, 165, 240}, m->settings.interp_fps, 90);
}

const char* launcher_model_interp_fps_label(const LauncherModel* m)
{
    static char buffer[16];
    int fps = m ? m->settings.interp_fps : 0;
    if (fps == 0)
        return "Display refresh";
    std::snprintf(buffer, sizeof buffer, "%d fps", fps);
    return buffer;
}

// ---- Audio ---------------------------------------------------------------------------------

void launcher_model_toggle_spu_hq(LauncherModel* m)
{
    if (m)
        toggle(m->settings.spu_hq);
}

void launcher_model_cycle_freq(LauncherModel* m)
{
    if (m)
        m->settings.audio_rate = next_in({32000, 44100, 48000, 32040}, m->settings.audio_rate, 32000);
}

void launcher_model_volume_delta(LauncherModel* m, int step)
{
    // The step may be negative, and the sum is held in 0 to 100, so 95 with a step of 10 stops at
    // 100.
    if (m)
        m->settings.volume = clampi(m->settings.volume + step, 0, 100);
}

// ---- Rewind, vsync, loading ------------------------------------------------------------

void launcher_model_toggle_rewind_enabled(LauncherModel* m)
{
    if (m && m->info.rewind_offered)
        toggle(m->settings.rewind_enabled);
}

void launcher_model_cycle_rewind_depth(LauncherModel* m)
{
    // An unlisted depth is shown as 50, so it moves to 100, the entry after the one on screen.
    if (m && m->info.rewind_offered)
        m->settings.rewind_depth = next_in({50, 100, 150, 200}, m->settings.rewind_depth, 100);
}

const char* launcher_model_rewind_depth_label(const LauncherModel* m)
{
    static char buffer[16];
    int depth = m ? m->settings.rewind_depth : 50;
    std::snprintf(buffer, sizeof buffer, "%d", in_list({50, 100, 150, 200}, depth) ? depth : 50);
    return buffer;
}

void launcher_model_cycle_rewind_interval(LauncherModel* m)
{
    // An unlisted interval is shown as 15, so the fallback is 30, the entry that follows 15.
    if (m && m->info.rewind_offered)
        m->settings.rewind_interval = next_in({1, 4, 8, 12, 15, 30}, m->settings.rewind_interval, 30);
}

const char* launcher_model_rewind_interval_label(const LauncherModel* m)
{
    static char buffer[16];
    int interval = m ? m->settings.rewind_interval : 15;
    std::snprintf(buffer, sizeof buffer, "%d", in_list({1, 4, 8, 12, 15, 30}, interval) ? interval : 15);
    return buffer;
}

void launcher_model_cycle_vsync(LauncherModel* m)
{
    // Values outside 1 to 3 show as "On", the text for 1, and so they step to 2 as 1 does.
    if (m && m->info.vsync_mode_offered)
        m->settings.vsync_mode = next_in({1, 2, 3}, m->settings.vsync_mode, 2);
}

const char* launcher_model_vsync_label(const LauncherModel* m)
{
    switch (m ? m->settings.vsync_mode : 1) {
    case 2: return "Off";
    case 3: return "Adaptive";
    default: return "On";
    }
}

int launcher_model_toggle_skip_fmv(LauncherModel* m)
{
    if (!m)
        return 0;
    toggle(m->settings.skip_fmv);
    return m->settings.skip_fmv;
}

int launcher_model_toggle_turbo_loads(LauncherModel* m)
{
    if (!m)
        return 0;
    toggle(m->settings.turbo_loads);
    return m->settings.turbo_loads;
}

// ---- Window and language ------------------------------------------------------------------

void launcher_model_cycle_fullscreen(LauncherModel* m)
{
    if (!m)
        return;
    int32_t& v = m->settings.fullscreen_mode;
    // A negative mode is shown as "Off", so it moves to 1. Otherwise the order is 0, 1, 2, 0.
    v = v < 0 ? 1 : v >= 2 ? 0 : v + 1;
}

int launcher_model_toggle_fullscreen(LauncherModel* m)
{
    if (!m)
        return 0;
    // This is a switch, not a cycle: either fullscreen mode turns to 0, and 0 turns to 1.
    // Switching off from "Exclusive" and on again therefore ends in "Borderless".
    m->settings.fullscreen_mode = m->settings.fullscreen_mode == 0 ? 1 : 0;
    return m->settings.fullscreen_mode;
}

const char* launcher_model_fullscreen_label(const LauncherModel* m)
{
    return kFullscreenNames[clampi(m ? m->settings.fullscreen_mode : 0, 0, 2)];
}

void launcher_model_cycle_language(LauncherModel* m)
{
    // The positive count is needed for both the clamp and the remainder, since a count of 0 would
    // divide by zero. With a single language the index stays 0.
    if (m && m->info.language_count > 0)
        m->settings.language = (clampi(m->settings.language, 0, m->info.language_count - 1) + 1) %
                               m->info.language_count;
}

const char* launcher_model_language_label(const LauncherModel* m)
{
    if (!m || m->info.language_count <= 0)
        return "";
    const char* label = m->info.language_labels[clampi(m->settings.language, 0, m->info.language_count - 1)];
    return label ? label : "";
}
