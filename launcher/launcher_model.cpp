// Building the model from the host's record and settings block, and handing the settings
// back.
#include "launcher/launcher_model.h"
#include "launcher/game_password.h"
#include "launcher/launcher_console_ops.h"

#include <algorithm>
#include <cstdio>

#include "launcher/launcher_files.h"

namespace {

// The order sets which label prepare_binding_texts gives each of the first 12 button indices, so
// index 4 reads "A" and index 11 reads "Select". Reordering the table relabels buttons without
// moving their bindings.
const char* const kGenericButtonNames[12] = {"Up", "Down", "Left", "Right", "A",     "B",
                                             "X",  "Y",    "L",    "R",     "Start", "Select"};

// The low bound is tested first, and both ends are allowed results. Callers that pass count - 1 as
// the high bound first check that the count is above zero, so the range is never empty.
template <typename T>
T clamp_to(T value, T low, T high)
{
    return value < low ? low : value > high ? high : value;
}

bool in_list(int value, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The offer fields, kept as 0 or 1.
int32_t TavrixLauncherCGameInfo::* const kOfferFields[] = {
    &TavrixLauncherCGameInfo::has_expected_crc32,
    &TavrixLauncherCGameInfo::widescreen_fixed_offered,
    &TavrixLauncherCGameInfo::msu1_offered,
    &TavrixLauncherCGameInfo::input_sources_offered,
    &TavrixLauncherCGameInfo::pad_type_selectable,
    &TavrixLauncherCGameInfo::hide_controller_panel,
    &TavrixLauncherCGameInfo::window_size_offered,
    &TavrixLauncherCGameInfo::renderer_offered,
    &TavrixLauncherCGameInfo::supersampling_offered,
    &TavrixLauncherCGameInfo::antialias_offered,
    &TavrixLauncherCGameInfo::texture_filter_offered,
    &TavrixLauncherCGameInfo::screen_kind_offered,
    &TavrixLauncherCGameInfo::frame_interp_offered,
    &TavrixLauncherCGameInfo::spu_hq_offered,
    &TavrixLauncherCGameInfo::skip_fmv_offered,
    &TavrixLauncherCGameInfo::reserved_offer0,
    &TavrixLauncherCGameInfo::bios_selectable,
    &TavrixLauncherCGameInfo::deadzone_offered,
    &TavrixLauncherCGameInfo::reserved_offer1,
    &TavrixLauncherCGameInfo::controller_config_offered,
    &TavrixLauncherCGameInfo::mouse_offered,
    &TavrixLauncherCGameInfo::integer_scale_offered,
    &TavrixLauncherCGameInfo::hdpack_offered,
    &TavrixLauncherCGameInfo::password_offered,
    &TavrixLauncherCGameInfo::adaptive_view_offered,
    &TavrixLauncherCGameInfo::netplay_enabled,
    &TavrixLauncherCGameInfo::netplay_start,
    &TavrixLauncherCGameInfo::setup_always,
    &TavrixLauncherCGameInfo::gyro_offered,
    &TavrixLauncherCGameInfo::sharp_fractional_offered,
    &TavrixLauncherCGameInfo::affine_filter_offered,
    &TavrixLauncherCGameInfo::setup_wizard_flag,
    &TavrixLauncherCGameInfo::build_after_prepare,
    &TavrixLauncherCGameInfo::relaunch_after_build,
    &TavrixLauncherCGameInfo::setup_needs_build,
    &TavrixLauncherCGameInfo::toolchain_required,
    &TavrixLauncherCGameInfo::perspective_texturing_offered,
    &TavrixLauncherCGameInfo::rewind_offered,
    &TavrixLauncherCGameInfo::vsync_mode_offered,
    &TavrixLauncherCGameInfo::setup_offered,
    &TavrixLauncherCGameInfo::assist_tools_offered,
    &TavrixLauncherCGameInfo::host_shortcuts_offered,
    &TavrixLauncherCGameInfo::identity_offered,
    &TavrixLauncherCGameInfo::shader_offered,
    &TavrixLauncherCGameInfo::fmv_filter_offered,
    &TavrixLauncherCGameInfo::rom_patch_offered,
    &TavrixLauncherCGameInfo::virtual_stylus_offered,
    &TavrixLauncherCGameInfo::solar_offered,
    &TavrixLauncherCGameInfo::zapper_offered,
    &TavrixLauncherCGameInfo::bindings_hidden,
};

// Copies the host's record into the model and then tidies the copy, never the host's own. The copy
// is shallow: console_name, the discs and the label tables still point at the host's memory, so
// that memory must outlive the model's use of them.
void copy_game_info(LauncherModel* m, const TavrixLauncherCGameInfo* info)
{
    TavrixLauncherCGameInfo& g = m->info;
    g = *info;
    m->has_info = true;
    lm_copy_text(m->game_title, info->title ? info->title : "Unknown Game");
    lm_copy_text(m->region, info->region);
    m->console_name = info->console_name;
    // Any nonzero value the host wrote becomes 1, so 2 or -1 both count as offered. A new offer
    // field has to be added to kOfferFields to get the same treatment.
    for (auto field : kOfferFields)
        g.*field = g.*field != 0;
    lm_copy_text(m->media_noun, info->media_noun ? info->media_noun : "ROM");
    // Zero means the host gave no limit and becomes 2, while other values are clamped: -3 gives 1
    // and 12 gives 8. The init later lowers this to what the console profile supports.
    m->player_limit = g.max_players == 0 ? 2 : clamp_to(g.max_players, 1, 8);
    g.fixed_pad_type = clamp_to(g.fixed_pad_type, 0, 2);
    g.host_shortcut_count = clamp_to(g.host_shortcut_count, 0, 8);
    g.tpak_count = clamp_to(g.tpak_count, 0, 4);
    m->min_players_shown = g.min_players < 1 ? 2 : g.min_players;
    // The upper bound can't fall below the lower one. With min_players 0 and max_visible_players
    // 1, both end up as 2.
    m->max_players_shown = std::max(m->min_players_shown, g.max_visible_players);

    // The set ends at the first disc without a path.
    m->disc_count = 0;
    // The first path is tested before counting, and the walk stops at the smaller of the host's
    // count and TAVRIX_LAUNCHER_MAX_DISCS. Four discs whose third path is empty count as 2.
    if (g.discs && g.disc_count > 0 && !lm_empty(g.discs[0].path)) {
        int limit = std::min(g.disc_count, TAVRIX_LAUNCHER_MAX_DISCS);
        while (m->disc_count < limit && !lm_empty(g.discs[m->disc_count].path))
            ++m->disc_count;
    }
    // Written back so the record and the model agree on the count. With no usable disc the pointer
    // is dropped too, so a non-null discs means at least one entry.
    g.disc_count = m->disc_count;
    if (!m->disc_count)
        g.discs = nullptr;

    // The setup and job fields count only when the host offers setup; the two FMV jobs,
    // the BIOS choice and the selection callbacks always do.
    if (!g.setup_offered) {
        g.setup_always = 0;
        g.setup_needs_build = 0;
        g.toolchain_required = 0;
        g.prepare_disc = nullptr;
        g.prepare_disc_progress = nullptr;
        g.rebuild = nullptr;
        g.toolchain_check = nullptr;
        g.toolchain_ensure = nullptr;
        g.toolchain_update_check = nullptr;
        g.toolchain_hint = nullptr;
        g.preparing_text = g.prepared_text = nullptr;
        g.building_text = g.built_text = nullptr;
        g.build_after_prepare = 0;
        g.relaunch_after_build = 0;
        g.setup_wizard_title = g.setup_wizard_intro = g.setup_wizard_text = nullptr;
        g.setup_wizard_flag = 0;
    }
    // A count without its table is cleared here and in the checks below. Later code can then test
    // the count alone before using it as an index range.
    if (!g.language_labels)
        g.language_count = 0;
    if (!g.view_mode_labels)
        g.view_mode_count = 0;
    if (!g.display_layout_labels)
        g.display_layout_count = 0;
    if (!g.renderer_labels)
        g.renderer_count = 0;
    if (!g.expected_sha256)
        g.expected_sha256_count = 0;
    if (!g.expected_sha1)
        g.expected_sha1_count = 0;
}

// An unlisted depth falls back to 50 and is not rounded to the nearest choice, so 190 gives 50,
// not 200.
int normalise_rewind_depth(int depth)
{
    return in_list(depth, {50, 100, 150, 200}) ? depth : 50;
}

// Works like the depth, with 15 as the fallback: 10 gives 15, and so does a zeroed setting.
int normalise_rewind_interval(int interval)
{
    return in_list(interval, {1, 4, 8, 12, 15}) ? interval : 15;
}

// Picks each player's pad type by one of three rules: the host's fixed type, the console profile's
// list of modes, or the plain 1 and 2 scheme. It needs m->profile, so it runs after the profile
// lookup. Without offered input sources the loaded values stay as they are.
void normalise_pad_types(LauncherModel* m)
{
    const TavrixLauncherCGameInfo& g = m->info;
    TavrixLauncherCSettings& s = m->settings;
    if (!g.input_sources_offered)
        return;
    const LauncherSystemProfile* p = m->profile;
    for (int i = 0; i < TAVRIX_LAUNCHER_MAX_PLAYERS; ++i) {
        if (!g.pad_type_selectable) {
            s.pad_type[i] = g.fixed_pad_type;
        } else if (p && p->pad_modes && p->pad_mode_count > 0) {
            // An id the profile doesn't list, perhaps saved under another console, is replaced by
            // the profile's first mode.
            bool known = false;
            for (int k = 0; k < p->pad_mode_count; ++k)
                known = known || p->pad_modes[k].id == s.pad_type[i];
            if (!known)
                s.pad_type[i] = p->pad_modes[0].id;
        } else {
            // Zero becomes 1 first, then a player source of 1 forces type 2 whatever was stored.
            // The source test has to come last to win.
            if (s.pad_type[i] == 0)
                s.pad_type[i] = 1;
            if (s.player_source[i] == 1)
                s.pad_type[i] = 2;
        }
    }
}

// Brings display, language and input tuning values into range, mostly just for options the host
// offers; the others pass through untouched so they survive a commit. It relies on the counts
// copy_game_info cleared and on m->profile being set.
void normalise_display(LauncherModel* m)
{
    const TavrixLauncherCGameInfo& g = m->info;
    TavrixLauncherCSettings& s = m->settings;
    if (g.view_mode_count > 0) {
        s.aspect = clamp_to(s.aspect, 0, g.view_mode_count - 1);
    } else if (g.aspect_flags) {
        // Without view mode labels the aspect is held to 0, 1 or 2. A choice that isn't offered
        // drops to 1 if that is offered, otherwise to 0: a stored 5 is tried as 2, and becomes 1
        // when only 1 is available.
        if (s.aspect < 1)
            s.aspect = 0;
        else if (!launcher_model_aspect_offered(m, std::min(s.aspect, 2)))
            s.aspect = launcher_model_aspect_offered(m, 1) && s.aspect != 1 ? 1 : 0;
        else
            s.aspect = std::min(s.aspect, 2);
    }
    s.display_layout = g.display_layout_count > 0 ? clamp_to(s.display_layout, 0, g.display_layout_count - 1) : 0;
    if (g.window_size_offered && !in_list(s.window_width, {960, 1280, 1600, 1920}))
        s.window_width = 960;
    if (g.supersampling_offered)
        s.supersampling = clamp_to(s.supersampling, 1, 4);
    if (g.screen_kind_offered) {
        // The profile's own number of screen kinds sets the range, and 4 is used when there is no
        // profile or it lists none.
        int count = m->profile && m->profile->screen_kind_count > 0 ? m->profile->screen_kind_count : 4;
        s.screen_kind = clamp_to(s.screen_kind, 0, count - 1);
    }
    if (g.texture_filter_offered)
        s.texture_filter = s.texture_filter != 0;
    if (g.fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4))
        s.fmv_filter = 4;
    if (g.renderer_offered) {
        if (g.renderer_labels && g.renderer_count >= 1) {
            // A valid index is kept. An invalid one selects the first label containing "OpenGL",
            // or entry 0 if no label does. Null labels are skipped, because strstr can't take
            // them.
            if (s.renderer < 0 || s.renderer >= g.renderer_count) {
                s.renderer = 0;
                for (int i = 0; i < g.renderer_count; ++i) {
                    if (g.renderer_labels[i] && std::strstr(g.renderer_labels[i], "OpenGL")) {
                        s.renderer = i;
                        break;
                    }
                }
            }
        } else {
            s.renderer = s.renderer != 0;
        }
    }
    if (g.frame_interp_offered && !in_list(s.interp_fps, {0, 90, 120, 144, 165, 240}))
        s.interp_fps = 0;
    if (g.vsync_mode_offered && (s.vsync_mode < 1 || s.vsync_mode > 3))
        s.vsync_mode = 1;
    if (g.language_count > 0)
        s.language = clamp_to(s.language, 0, g.language_count - 1);
    if (g.deadzone_offered) {
        // Clamped to 0 to 50, then rounded down to a multiple of 5, so 23 becomes 20 and 70
        // becomes 50. Both sticks take the value of entry 0, and whatever entry 1 held is
        // overwritten.
        int dz = clamp_to(s.deadzone[0], 0, 50);
        dz -= dz % 5;
        s.deadzone[0] = s.deadzone[1] = dz;
    }
    if (g.mouse_offered) {
        // A sensitivity of zero or less marks the mouse settings as never set, so the whole group
        // gets its defaults, including player 1's source. With a positive value just the
        // sensitivity is clamped, and the user's binds and inversion stay.
        if (s.mouse_sensitivity <= 0.0f) {
            s.player_source[0] = 1;
            s.mouse_enabled = 1;
            s.mouse_sensitivity = 0.06f;
            s.mouse_invert_x = 0;
            s.mouse_invert_y = 1;
            s.mouse_binds[0] = 0;
            s.mouse_binds[1] = 2;
            s.mouse_binds[2] = -1;
        } else {
            s.mouse_sensitivity = clamp_to(s.mouse_sensitivity, 0.01f, 0.5f);
        }
    }
    // Zero or less means unset and gives 1.0, not the lower bound of 0.25.
    if (g.gyro_offered)
        s.gyro_sensitivity = s.gyro_sensitivity <= 0.0f ? 1.0f : clamp_to(s.gyro_sensitivity, 0.25f, 4.0f);
    if (m->profile && m->profile->ws_cells_offered)
        s.ws_cells = s.ws_cells == 0 ? 8 : clamp_to(s.ws_cells, 1, 16);
}

void prepare_binding_texts(LauncherModel* m)
{
    // Without a profile the 12 generic buttons are used. A profile with more buttons gets
    // "(unbound)" labels for them all, but generic names for the first 12 alone.
    int count = m->profile ? std::min(m->profile->button_count, TAVRIX_LAUNCHER_BUTTONS) : 12;
    for (int b = 0; b < count; ++b) {
        if (b < 12)
            lm_copy_text(m->binding_name[b], kGenericButtonNames[b]);
        for (int p = 0; p < TAVRIX_LAUNCHER_MAX_PLAYERS; ++p) {
            lm_copy_text(m->key_label[p][b], "(unbound)");
            lm_copy_text(m->alt_key_label[p][b], "(unbound)");
            lm_copy_text(m->pad_label[p][b], "(unbound)");
        }
    }
    for (auto& label : m->hotkey_label)
        label[0] = '\0';
}

} // namespace

// Builds the whole model in an order that matters: the host record first, then the settings
// checked against it, then the console profile, and after that the pad and display steps that read
// the profile. Either settings or info may be null, and fixed fallbacks are then used.
void launcher_model_init(LauncherModel* m, const TavrixLauncherCSettings* settings,
                         const TavrixLauncherCGameInfo* info, const char* initial_media_path)
{
    if (!m)
        return;
    // Everything not set below starts as zero or null. The settings and info arguments must not
    // point into this model, since they would be wiped before being read.
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    TavrixLauncherCGameInfo& g = m->info;
    TavrixLauncherCSettings& s = m->settings;

    if (info) {
        copy_game_info(m, info);
    } else {
        m->player_limit = 2;
        lm_copy_text(m->media_noun, "ROM");
        lm_copy_text(m->game_title, "Unknown Game");
    }

    if (settings) {
        s = *settings;
        // The saved disc number counts from 1 and disc_selected from 0, with -1 for no discs. With
        // three discs, a saved 5 gives index 2 and a saved 0 gives index 0.
        m->disc_selected = m->disc_count ? clamp_to(s.selected_disc - 1, 0, m->disc_count - 1) : -1;
        s.rewind_depth = normalise_rewind_depth(s.rewind_depth);
        s.rewind_interval = normalise_rewind_interval(s.rewind_interval);
        if (!g.rom_patch_offered || lm_empty(s.rom_patch_path))
            s.rom_patch_enabled = 0;
    } else {
        m->disc_selected = m->disc_count ? 0 : -1;
        s.rewind_depth = 50;
        s.rewind_interval = 15;
    }
    // Cleared after the settings are copied in, so a patch output saved by an earlier run doesn't
    // carry over.
    s.rom_patch_output[0] = '\0';
    m->rom_patch_result[0] = '\0';

    // With 2 to 4 players shown, a saved 0 becomes 2 and a saved 7 becomes 4.
    if (s.player_count < 1 || s.player_count < m->min_players_shown)
        s.player_count = m->min_players_shown;
    else
        s.player_count = std::min(s.player_count, m->max_players_shown);

    if (g.host_shortcut_key_defaults && g.host_shortcut_pad_defaults) {
        std::memcpy(m->host_shortcut_key_defaults, g.host_shortcut_key_defaults, sizeof m->host_shortcut_key_defaults);
        std::memcpy(m->host_shortcut_pad_defaults, g.host_shortcut_pad_defaults, sizeof m->host_shortcut_pad_defaults);
        // A zero entry counts as unset and takes the host's default, so a shortcut saved as zero
        // returns to that default on the next start.
        for (int i = 0; i < g.host_shortcut_count; ++i) {
            if (!s.host_shortcut_keys[i])
                s.host_shortcut_keys[i] = m->host_shortcut_key_defaults[i];
            if (!s.host_shortcut_pads[i])
                s.host_shortcut_pads[i] = m->host_shortcut_pad_defaults[i];
        }
    } else {
        // Unless the host supplies both default tables, the loaded settings themselves become the
        // defaults.
        std::memcpy(m->host_shortcut_key_defaults, s.host_shortcut_keys, sizeof m->host_shortcut_key_defaults);
        std::memcpy(m->host_shortcut_pad_defaults, s.host_shortcut_pads, sizeof m->host_shortcut_pad_defaults);
    }

    if (g.sharp_fractional_offered) {
        s.linear_filter = s.linear_filter != 0;
        // The two filters exclude each other, and the linear one wins when both were saved as on.
        if (s.linear_filter)
            s.sharp_fractional = 0;
    }

    lm_netplay_defaults(m);
    g_launcher_netplay_screens.start(m);
    if (g.netplay_enabled && g.netplay) {
        // Without a player name the lobby name stays empty: hosting fills it from the
        // name the user gives first.
        if (!lm_empty(s.netplay_player_name))
            std::snprintf(m->netplay_lobby_name, sizeof m->netplay_lobby_name, "%s's Lobby", s.netplay_player_name);
        lm_copy_text(m->netplay_port_text, "7777");
        lm_copy_text(m->netplay_address_text, "Detecting...");
        lm_copy_text(m->netplay_peer_text, "127.0.0.1");
    }

    if (g.default_settings) {
        // Copied by value, so the host's default settings needn't stay alive. Without them
        // defaults_available stays false from the memset.
        m->default_settings = *g.default_settings;
        m->defaults_available = true;
    }

    if (!g.adaptive_view_offered)
        s.adaptive_view = 0;
    // Zero is read as unset and becomes 1; any other value is kept.
    for (int32_t& enabled : s.memcard_enabled)
        if (enabled == 0)
            enabled = 1;

    int players = 2;
    // A hint for the profile lookup, drawn from the offers, so the console name isn't the sole
    // clue. It is false without a host record.
    bool looks_like_psx = m->has_info && (g.input_sources_offered || g.window_size_offered || g.renderer_offered ||
                                          g.bios_selectable || g.supersampling_offered);
    m->profile = launcher_profile_for_console(m->has_info ? m->console_name : nullptr, looks_like_psx, &players);
    // The lower of the profile's and the host's limits applies, but at least 1: a host limit of 8
    // with a profile of 2 gives 2.
    m->player_limit = std::max(1, std::min(players, m->player_limit));

    normalise_pad_types(m);

    launcher_model_tpak_refresh(m);

    normalise_display(m);

    launcher_model_set_rom(m, initial_media_path);
    launcher_model_password_reload(m);

    for (int slot = 0; slot < 2; ++slot)
        lm_inspect_card(m, slot);

    m->view = LAUNCHER_VIEW_DASHBOARD;
    m->launch_result = LAUNCH_RUNNING;
    m->config_player = 0;
    // Slot 0 is a real card slot, so the zero left by the memset would name it; -1 names neither
    // slot.
    m->card_replace_confirm_slot = -1;
    m->job_progress = -1.0f;
    m->toolchain_auto_download = true;

    launcher_model_refresh_bios_status(m);
    if (g.setup_offered)
        lm_setup_init(m);

    prepare_binding_texts(m);
}

// Hands back the whole settings block, including the values the init normalised, not just what the
// user changed. If either pointer is null, nothing is written.
void launcher_model_commit(const LauncherModel* m, TavrixLauncherCSettings* out)
{
    if (m && out)
        *out = m->settings;
}

const char* launcher_i18n_language()
{
    return "en";
}

// Returns the same pointer without translating or copying, so the result lives as long as the
// argument. Null becomes an empty string, which spares callers a check.
const char* launcher_i18n_text(const char* text)
{
    return text ? text : "";
}
