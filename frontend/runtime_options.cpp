/*
 * Holds the option values the runtime reads and fills them in layers: game configuration, settings
 * file, the rule for mod-owned features and environment variables. The layers share the globals
 * below, the Startup record and a few subsystem setters, and a later call overwrites what an
 * earlier one stored. Order therefore matters: apply_game_config assigns most values outright and
 * would wipe out settings applied before it, while the settings record and the environment touch
 * only what they name. The mod-owned rule belongs between those two, because it clears frame
 * interpolation, which an environment variable may switch on again.
 */
#include "frontend/runtime_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "frontend/bios_choice.h"
#include "frontend/disc_choice.h"
#include "frontend/frontend_seams.h"
#include "frontend/runtime_paths.h"
#include "frontend/widescreen_handoff.h"
#include "runtime/config/text_xlate.h"
#include "runtime/config/user_settings.h"
#include "runtime/machine/code_pages.h"
#include "runtime/core/load_accel.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/guest_code/precise_slice.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/host_input/controller_map.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/sound_host/psx_sdl_audio.h"
#include "runtime/sound/spu_shadow.h"
#include "runtime/gpu/gpu_host_hooks.h"

namespace fs = std::filesystem;
using DUREzavorV4::UserSettings;

// 1 is OpenGL and 2 is Vulkan; the settings record falls back from 2 to 1 when the game does not
// offer Vulkan.
int g_video_renderer = 1;
int g_video_scale = 1;
int g_video_win_w = 0;
// Tells a requested width from a default one. It is raised only for a width above 0, since 0
// stands for no particular width.
bool g_video_win_w_explicit = false;
int g_video_aa = 1;
int g_video_texfilter = 0;
int g_video_fmv_filter = 0;
int g_video_geometry_correction = 0;
int g_video_perspective_texturing = 0;
int g_video_pgxp_cpu_mode = 0;
double g_video_pgxp_tolerance = 0.5;
int g_video_screen = 0;
int g_video_scanlines = 0;
double g_video_scanline_strength = 0.5;
// The aspect stays a pair of integers so that it can be compared exactly by cross-multiplication,
// without rounding. Both halves must be changed together.
int g_video_aspect_num = 4;
int g_video_aspect_den = 3;
int g_ws_adaptive_view = 0;
int g_ws_adaptive_max_num = 16;
int g_ws_adaptive_max_den = 9;
int g_fullscreen = 0;
int g_video_vsync = 1;
int g_low_latency_input = 1;
// Neither the game configuration nor the settings record writes this one; here it is
// PSX_SMOOTH_60FPS that changes it.
int g_smooth_60fps = 0;
int g_frame_interpolation = 0;
int g_frame_interpolation_fps = 0;
int g_frame_interpolation_blend = 0;
int g_auto_skip_fmv = 0;
int g_audio_spu_hq = 0;
int g_rewind_enabled = 0;
int g_rewind_depth = 50;
int g_rewind_interval = 15;
int g_hotkey_pad_rewind = kDefaultRewindHotkey;
int g_hotkey_pad_save_state_menu = kDefaultSaveStateMenuHotkey;
int g_gl_fbo_present = 1;
int g_turbo_loads_enabled = 0;
int g_turbo_audio_sink_enabled = 0;
int g_turbo_audio_sink_configured = 0;
int g_turbo_load_wall_multiplier = 0;
int g_turbo_load_release_frames = 6;
uint32_t g_fmv_skip_total_table = 0;
uint32_t g_fmv_skip_movie_id = 0;
int g_fmv_skip_no_xa = 0;
uint32_t g_fmv_skip_no_xa_hold = 4;
// A zero in the game configuration means "not given" and leaves this default of 3 in place.
uint32_t g_fmv_skip_end_total = 3;
uint32_t g_ws_anchor_addr = 0;
int g_ws_hud_sprt = 0;
int g_ws_native_wide = 1;
bool g_ws_engaged = false;
int g_force_digital_pads = 0;
int g_netplay_local_viewport = 0;
int g_netplay_local_viewport_aspect = 0;
std::string g_lnch_settings_path;
std::string g_lnch_lobby_url;
std::string g_active_config_path;
int g_mod_load_multiplier = -1;
int g_mod_release_frames = -1;
int g_mod_disc_speed_divisor = -1;
int g_mod_instant_budget = -1;
std::string g_bezel_path;

SDL_Window* sdl_window = nullptr;
bool g_gl_active = false;
SDL_Renderer* sdl_renderer = nullptr;
SDL_Texture* sdl_texture = nullptr;
// The size that goes with this pointer counts pixels, not bytes: each takes four bytes. Pointer
// and size have to change together, because the compositions are bounded by the size.
uint32_t* sdl_pixel_buf = nullptr;
size_t sdl_pixel_buf_pixels = 0;
int g_logical_w = 640;
double g_guest_frame_period_ms = kNtscFramePeriodMs;
double g_frame_period_ms = kNtscFramePeriodMs;
// The runtime's frame counter (s_frame_count) lives with the machine's clock: the host
// frame counts it, start-up zeroes it before a boot.

namespace {

// The upper bound is applied last, so it wins if the bounds are ever crossed: clamp_int(5, 1, 0)
// gives 0. Callers clamping to a list size therefore check for an empty list first.
int clamp_int(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

// Copies only what the game configuration really names, so the defaults in Startup survive for the
// rest. The settings record may later replace the same player fields.
void copy_players_from_config(Startup& s, const DUREzavorV4::RuntimeConfig& rc)
{
    if (rc.has_p1_device)
        s.players[0].device = rc.p1_device;
    if (rc.has_p2_device)
        s.players[1].device = rc.p2_device;
    if (rc.has_pad_modes) {
        s.players[0].pad_mode = rc.p1_mode;
        s.players[1].pad_mode = rc.p2_mode;
        // A second copy of the game's own modes. The player entries can be overwritten by saved
        // settings, and a game that locks its pad mode is restored from this copy.
        s.game_pad_modes[0] = rc.p1_mode;
        s.game_pad_modes[1] = rc.p2_mode;
    }
    if (rc.has_deadzone) {
        // The cap is taken while the value is still unsigned. Converting first could turn a huge
        // number negative and let it slip under the limit; this way 40000 becomes 32767.
        int dz = int(std::min<uint32_t>(rc.deadzone, 32767));
        s.players[0].deadzone = dz;
        s.players[1].deadzone = dz;
        s.global_deadzone = dz;
    }
}

} // namespace

// Lets through 0, 1 to 21, 100 to 111 and everything above 1000; any other code gives the
// fallback. So 21 is kept, while 22, 1000 and negative codes are replaced.
int normalize_hotkey_code(int code, int fallback)
{
    if (code == 0 || (code >= 1 && code <= 21) || (code >= 100 && code <= 111) || code > 1000)
        return code;
    return fallback;
}

// Expects s.game to be loaded already. Values with a has_ flag are copied only when present, but
// most video and sound values are assigned without a check, so calling this again discards what
// settings or the environment had put there.
void apply_game_config(Startup& s)
{
    const DUREzavorV4::GameConfig& g = s.game;
    const DUREzavorV4::RuntimeConfig& rc = g.runtime;

    // 1. The game section and the netplay expectations.
    g_offline_pad_count = clamp_int(g.players, 1, 2);
    // Starting from a fresh object keeps expectations of a previously applied game from lingering
    // in fields that are not assigned below.
    g_netplay_disc_expect = DUREzavorV4::NetplayDiscExpect{};
    g_netplay_disc_expect.require_cue = g.require_cue;
    g_netplay_disc_expect.tracks = g.required_tracks;
    g_netplay_disc_expect.check_leadout = g.has_required_leadout_lba;
    g_netplay_disc_expect.leadout = uint32_t(g.required_leadout_lba);
    g_netplay_disc_expect.toc_fingerprint = g.required_disc_fp;
    g_netplay_local_viewport = g.local_viewport == "vertical_split" ? 1 : 0;
    // The strings are matched exactly; any other text, "4:3" included, gives 0.
    g_netplay_local_viewport_aspect = g.local_viewport_aspect == "16:9"     ? 1
                                      : g.local_viewport_aspect == "21:9"   ? 2
                                      : g.local_viewport_aspect == "adaptive" ? 3
                                                                              : 0;

    // 2. The disc list and its per-disc expectations.
    g_disc_serials.clear();
    g_disc_netplay_fps.clear();
    // The serial and fingerprint lists run parallel to the disc list by index but may be shorter,
    // hence the size checks. Empty entries are not stored, so a lookup finds no expectation
    // instead of an empty one. Two images with the same stem key share one entry, and the later
    // one wins.
    for (size_t i = 0; i < g.discs.size(); ++i) {
        std::string key = disc_stem_key(g.discs[i]);
        if (i < g.disc_serials.size() && !g.disc_serials[i].empty())
            g_disc_serials[key] = g.disc_serials[i];
        if (i < g.required_disc_fps.size() && !g.required_disc_fps[i].empty())
            g_disc_netplay_fps[key] = g.required_disc_fps[i];
    }
    if (!g.discs.empty())
        s.disc_path = g.discs.front();
    if (rc.has_memcard_dir)
        s.memcard_dir = rc.memcard_dir;
    if (rc.has_window_title)
        s.window_title = rc.window_title;

    // 3. Text translation, languages, disc speed (bring-up applies it).
    text_xlate_init(g.project_root.string().c_str(), rc.language.c_str());
    // The GPU hands its finished VRAM uploads to the text translation through its hooks.
    g_gpu_host_hooks.text_xlate_vram_upload = text_xlate_vram_upload;
    s.language = rc.language;
    // Cleared first so that a second call does not append the languages again. Codes and labels
    // are pushed in pairs, so one index serves both lists.
    s.language_codes.clear();
    s.language_labels.clear();
    for (const auto& option : rc.languages) {
        s.language_codes.push_back(option.code);
        s.language_labels.push_back(option.label);
    }

    // 4. Deprecated load-acceleration keys and the opt-in audio sink.
    if (rc.has_turbo_loads || rc.has_offer_turbo_loads) {
        // Builds the key names for one message: "turbo_loads", "offer_turbo_loads", or
        // "turbo_loads / offer_turbo_loads" when both are present. The values of the keys are not
        // applied anywhere here.
        const char* first = rc.has_turbo_loads ? "turbo_loads" : "offer_turbo_loads";
        const char* sep = rc.has_turbo_loads && rc.has_offer_turbo_loads ? " / " : "";
        const char* second = rc.has_turbo_loads && rc.has_offer_turbo_loads ? "offer_turbo_loads" : "";
        psx_log_info("game.toml [runtime] %s%s%s is DEPRECATED and ignored; load acceleration is off unless the "
                     "player enables the \"Fast Loading (host pacing)\" mod. Remove the key from game.toml.",
                     first, sep, second);
    }
    // This can only switch the sink on; a false value leaves both flags as they were.
    if (rc.turbo_audio_sink) {
        g_turbo_audio_sink_enabled = 1;
        g_turbo_audio_sink_configured = 1;
        psx_log_info("turbo_audio_sink enabled (opt-in)");
    }

    // 5. Idle skipping: the environment decides when it is set.
    const char* suffix = "";
    // Presence alone makes the environment decide. A variable that is set but does not pass the
    // flag test turns idle skipping off, even where the game configuration asks for it.
    if (host_env_is_set("PSX_IDLE_SKIP")) {
        psx_set_idle_skip_enabled(host_env_flag_starts_with_1("PSX_IDLE_SKIP") ? 1 : 0);
        suffix = " (environment override)";
    } else {
        psx_set_idle_skip_enabled(rc.idle_skip ? 1 : 0);
    }
    // Logs the global behind the setter instead of the requested value, so the line reports the
    // state in effect.
    psx_log_info("idle_skip %s%s", g_idle_skip_enabled ? "enabled" : "disabled", suffix);

    // 6. Precise slicing and the vertical-sync query sites.
    psx_precise_slice_init_from_env();
    for (uint32_t site : g.event_horizon_sites)
        psx_vsync_query_hle_add_event_horizon_site(site);
    for (uint32_t site : g.event_horizon_extra_sites)
        psx_vsync_query_hle_add_extra_event_horizon_site(site);

    // 7. The video values.
    g_video_renderer = int(rc.renderer);
    g_video_scale = int(rc.supersampling);
    // Zero means the game names no width; the previous width and its explicit flag then stay
    // untouched.
    if (rc.window_width > 0) {
        g_video_win_w = int(rc.window_width);
        g_video_win_w_explicit = true;
    }
    g_video_aa = rc.antialiasing ? 1 : 0;
    g_video_texfilter = int(rc.texture_filtering);
    g_video_fmv_filter = int(rc.fmv_filter);
    g_video_geometry_correction = rc.geometry_correction ? 1 : 0;
    g_video_perspective_texturing = rc.perspective_texturing ? 1 : 0;
    g_video_pgxp_cpu_mode = rc.pgxp_cpu_mode ? 1 : 0;
    g_video_pgxp_tolerance = rc.pgxp_tolerance;
    g_video_screen = int(rc.crt_filter);
    g_video_scanlines = rc.scanlines ? 1 : 0;
    g_video_scanline_strength = rc.scanline_strength;
    g_video_aspect_num = rc.aspect_num;
    g_video_aspect_den = rc.aspect_den;
    g_video_vsync = rc.vsync;
    g_low_latency_input = rc.low_latency_input ? 1 : 0;
    g_frame_interpolation = rc.frame_interpolation ? 1 : 0;
    g_frame_interpolation_fps = rc.frame_interpolation_fps;
    g_auto_skip_fmv = rc.auto_skip_fmv ? 1 : 0;
    g_fmv_skip_total_table = rc.fmv_skip_total_table;
    g_fmv_skip_movie_id = rc.fmv_skip_movie_id;
    g_fmv_skip_no_xa = rc.fmv_skip_no_xa ? 1 : 0;
    g_fmv_skip_no_xa_hold = rc.fmv_skip_no_xa_hold;
    if (rc.fmv_skip_end_total != 0)
        g_fmv_skip_end_total = rc.fmv_skip_end_total;
    g_ws_anchor_addr = g.sprite_anchor_addr;
    g_ws_hud_sprt = g.hud_sprt_squash ? 1 : 0;
    g_ws_native_wide = g.native_wide ? 1 : 0;

    // 8. The widescreen tables.
    widescreen_hand_off(g);

    // 9. Sound and controllers.
    g_audio_spu_hq = rc.spu_hq ? 1 : 0;
    copy_players_from_config(s, rc);
    if (rc.has_anti_deadzone)
        controller_anti_deadzone = int32_t(std::min<uint32_t>(rc.anti_deadzone, 32767));
    // The configuration counts ports from 1 and the setter takes an index from 0: port 2 becomes
    // 1, and a missing key or any other number becomes 0.
    sio_set_multitap_port(rc.has_multitap_port && rc.multitap_port == 2 ? 1 : 0);
    // Analog is the default when the key is missing. The value is kept in Startup as well as
    // handed to the pad code, since the settings record or a locked pad mode can still change it.
    s.multitap_analog = rc.has_multitap_analog ? rc.multitap_analog : true;
    sio_set_multitap_analog(s.multitap_analog ? 1 : 0);
    sio_set_legacy_cfg(rc.legacy_pad_config ? 1 : 0);

    // 10. A forced CPU present.
    if (host_env_flag("PSX_GL_FORCE_CPU_PRESENT"))
        g_gl_fbo_present = 0;

    // 11. The executable, the BIOS boot flags and the scheduler default.
    s_virezazi_allowed = rc.virezazi;
    s.bios_hle = rc.bios_hle;
    s.bios_hle_keep_intro = rc.bios_hle_keep_intro;
    s.fast_boot = rc.fast_boot;
    psx_hle_scheduler_set_default(rc.hle_scheduler ? 1 : 0);

    // 12. The bounds of the translated game text in guest physical memory.
    uint32_t text_end = (g.load_address + g.text_size) & 0x1FFFFFFF;
    // The mask strips the MIPS segment bits, leaving a physical address: a load address of
    // 0x80010000 with a size of 0x80000 ends at 0x00090000. An end at or below 0x10000, as with an
    // address and size of zero, is not believed and the previous floor stays.
    if (text_end > 0x10000)
        g_overlay_region_floor = text_end;
    uint32_t text_lo = g.load_address & 0x1FFFFFFF;
    // Compared with the floor set just above, so the two steps cannot be swapped. A game loading
    // at 0x80018000 gives 0x18000; one loading at exactly 0x80010000 fails the strict test and
    // leaves the existing lower bound alone.
    if (text_lo > 0x10000 && text_lo < g_overlay_region_floor)
        g_text_image_lo = text_lo;
    // An explicit floor replaces the computed one only if its physical address is at least
    // 0x10000, which is what the mask tests. 0x80098000 is taken as 0x98000, whereas 0x8000F000 is
    // ignored.
    if (rc.has_overlay_region_floor && (rc.overlay_region_floor & 0x1FFF0000) != 0)
        g_overlay_region_floor = rc.overlay_region_floor & 0x1FFFFFFF;
    const char* floor_env = host_env_text("PSX_OVERLAY_REGION_FLOOR");
    if (floor_env != nullptr && floor_env[0] != '\0') {
        // Base 0 accepts hexadecimal with 0x, octal with a leading 0, and decimal. Text that is no
        // number yields 0, fails the mask test and keeps the floor. Being applied last, a valid
        // value here beats both the computed and the configured floor.
        uint32_t v = uint32_t(std::strtoul(floor_env, nullptr, 0));
        if ((v & 0x1FFF0000) != 0)
            g_overlay_region_floor = v & 0x1FFFFFFF;
    }
    psx_log_info("overlay_region_floor = 0x%05X (game text end), text_image_lo = 0x%05X", g_overlay_region_floor,
                 g_text_image_lo);

    // 13. The overlay pipeline's settings are read by its worker from the configuration.

    // 14.
    psx_log_info("loaded game config %s (%s, %s)", s.game_path.string().c_str(), g.name.c_str(), g.id.c_str());
}

// Loads the file and applies it, warning the player when that fails. A file that cannot be read
// stays in place, because its content may be fine; one that was read but could not be parsed is
// moved aside. Either way a default-constructed record replaces the loaded one, so no half-read
// values are applied.
void apply_user_settings(Startup& s, const fs::path& settings_path)
{
    // Stored before loading, so the path is known even when the file turns out to be unusable.
    g_lnch_settings_path = settings_path.string();
    UserSettings settings = DUREzavorV4::load_user_settings(settings_path);
    if (settings.parse_failed && settings.failure == UserSettings::Failure::unreadable) {
        // Nothing says the file is broken: it stays where it is, untouched, and the message
        // says why it was not read.
        std::string text = "settings.toml could not be read (" + settings.failure_detail +
                           "), so ALL settings in it were ignored this run (renderer, BIOS/disc paths, "
                           "everything).\n\nThe file was left where it is:\n" + settings_path.string() +
                           "\n\nMake it readable again; its settings are used again from the next start.";
        launcher_warning("Settings file ignored", text.c_str());
        settings = UserSettings{};
    } else if (settings.parse_failed) {
        const bool not_utf8 = settings.failure == UserSettings::Failure::not_utf8;
        fs::path bad = settings_path;
        // Appends to the file name without a separator: settings.toml becomes settings.toml.bad in
        // the same directory, which keeps the rename within one folder.
        bad += ".bad";
        std::error_code ec;
        // Drops the copy from an earlier failure, so only the latest broken file is kept. The
        // result is not examined, since a missing copy is the normal case; whether the rename
        // worked is what counts.
        fs::remove(bad, ec);
        // The rename has its own error code because the message depends on it: on failure the
        // player is pointed to the original path. The overloads taking an error code report a file
        // system failure without throwing, so start-up goes on.
        std::error_code rename_ec;
        fs::rename(settings_path, bad, rename_ec);
        std::string text = not_utf8 ? "settings.toml is not UTF-8 text (" + settings.failure_detail +
                                          "), so ALL settings in it were ignored this run (renderer, BIOS/disc paths, "
                                          "everything).\n\n"
                                    : "settings.toml has a TOML syntax error, so ALL settings in it were ignored this run "
                                      "(renderer, BIOS/disc paths, everything).\n\n";
        if (!rename_ec)
            text += "The broken file was preserved as:\n" + bad.string();
        else
            text += "The broken file was left at:\n" + settings_path.string();
        text += not_utf8 ? "\n\nSave the file as UTF-8 and restore it, or set your options again from the launcher (a "
                           "fresh settings.toml will be written)."
                         : "\n\nFix the syntax error and restore the file, or set your options again from the launcher (a "
                           "fresh settings.toml will be written).";
        launcher_warning("Settings file ignored", text.c_str());
        settings = UserSettings{};
    }
    apply_user_settings_record(s, settings);
}

// Each field counts only if its has_ flag is set; otherwise the value from the game configuration
// stands. The disc list, the Vulkan offer and the pad mode lock are read from s.game, so the game
// has to be loaded before.
void apply_user_settings_record(Startup& s, const UserSettings& u)
{
    const bool offer_vulkan = s.game.offer_vulkan || s.game.runtime.offer_vulkan;
    if (u.has_renderer) {
        // Raised even when a Vulkan request is turned down below: it records that the player chose
        // a renderer, not which one is used.
        s.settings_renderer_explicit = true;
        if (u.renderer == 2 && !offer_vulkan) {
            g_video_renderer = 1;
            psx_log_info("settings requested Vulkan, but this game does not offer Vulkan in the launcher; using "
                         "OpenGL.");
        } else {
            g_video_renderer = u.renderer;
        }
    }
    if (u.has_supersampling)
        g_video_scale = u.supersampling;
    if (u.has_window_width) {
        g_video_win_w = u.window_width;
        if (u.window_width > 0)
            g_video_win_w_explicit = true;
    }
    if (u.has_antialiasing)
        g_video_aa = u.antialiasing ? 1 : 0;
    if (u.has_texture_filtering)
        g_video_texfilter = u.texture_filtering;
    if (u.has_fmv_filter)
        g_video_fmv_filter = u.fmv_filter;
    if (u.has_geometry_correction)
        g_video_geometry_correction = u.geometry_correction ? 1 : 0;
    if (u.has_perspective_texturing)
        g_video_perspective_texturing = u.perspective_texturing ? 1 : 0;
    if (u.has_crt_filter)
        g_video_screen = u.crt_filter;
    if (u.has_scanlines)
        g_video_scanlines = u.scanlines ? 1 : 0;
    if (u.has_scanline_strength)
        g_video_scanline_strength = u.scanline_strength;
    if (u.has_auto_skip_fmv)
        g_auto_skip_fmv = u.auto_skip_fmv ? 1 : 0;
    // The stored value is only reported, never applied, and a false one passes without a message.
    if (u.has_turbo_loads && u.turbo_loads)
        psx_log_info("settings.toml [video] turbo_loads = true is DEPRECATED and ignored; enable the \"Fast Loading "
                     "(host pacing)\" mod instead. The stale key is dropped on the next settings save.");
    if (u.has_fullscreen)
        g_fullscreen = u.fullscreen;
    if (u.has_low_latency_input)
        g_low_latency_input = u.low_latency_input ? 1 : 0;
    if (u.has_vsync)
        g_video_vsync = u.vsync;
    if (u.has_frame_interpolation)
        g_frame_interpolation = u.frame_interpolation ? 1 : 0;
    if (u.has_frame_interpolation_fps)
        g_frame_interpolation_fps = u.frame_interpolation_fps;
    if (u.has_skip_launcher)
        s.settings_skip_launcher = u.skip_launcher;
    if (u.has_player_name)
        s.player_name = u.player_name;
    if (u.has_lobby_url && !u.lobby_url.empty())
        g_lnch_lobby_url = u.lobby_url;
    if (u.has_aspect_ratio) {
        g_video_aspect_num = u.aspect_num;
        g_video_aspect_den = u.aspect_den;
    }
    if (u.has_rewind)
        g_rewind_enabled = u.rewind ? 1 : 0;
    if (u.has_rewind_depth)
        g_rewind_depth = u.rewind_depth;
    if (u.has_rewind_interval)
        g_rewind_interval = u.rewind_interval;
    // A code outside the accepted ranges falls back to the built-in hotkey, not to whatever the
    // global held before.
    if (u.has_rewind_pad)
        g_hotkey_pad_rewind = normalize_hotkey_code(u.rewind_pad, kDefaultRewindHotkey);
    if (u.has_save_state_menu_pad)
        g_hotkey_pad_save_state_menu = normalize_hotkey_code(u.save_state_menu_pad, kDefaultSaveStateMenuHotkey);
    if (u.has_spu_hq)
        g_audio_spu_hq = u.spu_hq ? 1 : 0;
    if (u.has_frequency)
        g_audio_freq = u.frequency;
    // A BIOS given on the command line outranks the saved path, which is then skipped entirely.
    if (u.has_bios_path && !u.bios_path.empty() && !s.bios_given_on_command_line) {
        s.bios_path = u.bios_path.string();
        s.bios_given = true;
    }

    // The disc: the selected number, then the remembered path or the listed image.
    const std::vector<fs::path>& discs = s.game.discs;
    // Disc numbers count from 1. The list must not be empty for the clamp, whose upper bound would
    // otherwise be 0. With three discs, a saved 5 becomes 3.
    s.selected_disc = 1;
    if (u.has_disc_selected && !discs.empty()) {
        s.selected_disc = clamp_int(u.disc_selected, 1, int(discs.size()));
        s.has_selected_disc = true;
    }
    if (!s.has_cli_disc && u.has_disc_path && !u.disc_path.empty())
        s.disc_path = normalize_disc_path_for_launch(u.disc_path);
    // Brings the disc number and path into agreement for games with several discs. A saved number
    // wins: with number 2 and a remembered path to disc 1, the path becomes the second listed
    // image. If the stem keys already match, the remembered path is kept, even where it differs
    // from the listed one. A disc from the command line bypasses all of this.
    if (!s.has_cli_disc && discs.size() > 1) {
        if (s.has_selected_disc) {
            const fs::path& listed = discs[size_t(s.selected_disc - 1)];
            if (disc_stem_key(s.disc_path) != disc_stem_key(listed))
                s.disc_path = normalize_disc_path_for_launch(listed);
        } else {
            // Without a saved number the path decides: the first listed image with the same stem
            // key supplies the number. If none matches, the number stays 1, and has_selected_disc
            // stays false in both cases.
            for (size_t i = 0; i < discs.size(); ++i)
                if (disc_stem_key(discs[i]) == disc_stem_key(s.disc_path)) {
                    s.selected_disc = int(i) + 1;
                    break;
                }
        }
    }

    if (u.has_memcard_dir)
        s.memcard_dir = u.memcard_dir;
    if (u.has_card1)
        s.card_path[0] = u.card1;
    if (u.has_card2)
        s.card_path[1] = u.card2;
    if (u.has_enable1)
        s.card_enabled[0] = u.enable1;
    if (u.has_enable2)
        s.card_enabled[1] = u.enable2;
    if (u.has_multitap_analog) {
        s.multitap_analog = u.multitap_analog;
        sio_set_multitap_analog(s.multitap_analog ? 1 : 0);
    }
    if (u.has_language)
        s.language = u.language;
    for (int p = 0; p < 2; ++p) {
        if (u.has_device[size_t(p)])
            s.players[p].device = u.device[size_t(p)];
        if (u.has_pad_mode[size_t(p)])
            s.players[p].pad_mode = u.pad_mode[size_t(p)];
        if (u.has_pad_deadzone[size_t(p)])
            s.players[p].deadzone = u.pad_deadzone[size_t(p)];
    }
    if (u.has_deadzone)
        s.global_deadzone = u.deadzone;
    if (u.has_fast_boot)
        s.fast_boot = u.fast_boot;
    if (u.has_bios_hle)
        s.bios_hle = u.bios_hle;

    // Cleared on every call, so a lock found by an earlier call does not carry over.
    g_force_digital_pads = 0;
    // Has to follow the per-player loop above, since it puts the game's modes back over the saved
    // ones. Devices and dead zones chosen by the player are kept.
    if (s.has_game && s.game.runtime.lock_mode) {
        s.players[0].pad_mode = s.game_pad_modes[0];
        s.players[1].pad_mode = s.game_pad_modes[1];
        // Only when both locked modes are 2 are digital pads forced. The multitap is then switched
        // from analog too, which must come after its saved setting was applied or that setting
        // would undo it.
        if (s.players[0].pad_mode == 2 && s.players[1].pad_mode == 2) {
            g_force_digital_pads = 1;
            s.multitap_analog = false;
            sio_set_multitap_analog(0);
        }
    }
}

// Resets features that mods control, whatever an earlier layer asked for, and logs each value it
// drops. Run after the environment overrides, it would also discard a frame interpolation request
// made there.
void apply_mod_owned_rule()
{
    if (g_auto_skip_fmv) {
        psx_log_info("Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value");
        g_auto_skip_fmv = 0;
    }
    if (g_turbo_loads_enabled) {
        psx_log_info("Turbo loads is mod-owned on PSX; ignoring the legacy value");
        g_turbo_loads_enabled = 0;
    }
    // Either value alone triggers the reset of both, so a leftover frame rate with interpolation
    // switched off is cleared as well.
    if (g_frame_interpolation != 0 || g_frame_interpolation_fps != 0) {
        psx_log_info("Frame interpolation is mod-owned for this title; ignoring the legacy Settings value");
        g_frame_interpolation = 0;
        g_frame_interpolation_fps = 0;
    }
    // Cross-multiplying compares the ratios and not the digits: 16:9 gives 48 against 36 and is
    // set to 4:3, while 8:6 gives 24 on both sides and passes unchanged.
    if (g_video_aspect_num * 3 != g_video_aspect_den * 4) {
        psx_log_info("widescreen is mod-owned on PSX; clamping display aspect %d:%d -> 4:3", g_video_aspect_num,
                     g_video_aspect_den);
        g_video_aspect_num = 4;
        g_video_aspect_den = 3;
    }
}

// Variables that are not set leave their values alone. Numbers are read with atoi, which gives 0
// for text that does not start with one, so PSX_LOW_LATENCY_INPUT=on switches the option off.
void apply_environment_overrides()
{
    if (const char* v = host_env_text("PSX_LOW_LATENCY_INPUT"))
        g_low_latency_input = std::atoi(v) != 0 ? 1 : 0;
    // Passed on as the number given, not reduced to 0 or 1 like its neighbours.
    if (const char* v = host_env_text("PSX_VSYNC"))
        g_video_vsync = std::atoi(v);
    if (const char* v = host_env_text("PSX_SMOOTH_60FPS"))
        g_smooth_60fps = std::atoi(v) != 0 ? 1 : 0;
    if (const char* v = host_env_text("PSX_FRAME_INTERPOLATION"))
        g_frame_interpolation = std::atoi(v) != 0 ? 1 : 0;
    if (const char* v = host_env_text("PSX_FRAME_INTERPOLATION_FPS")) {
        int fps = std::atoi(v);
        // Accepts 0 or a rate above 89; anything else is ignored without a message. 120 is stored,
        // while 60 or a negative number leaves the earlier rate in force.
        if (fps == 0 || fps > 89)
            g_frame_interpolation_fps = fps;
    }
}
