/*
 * Runs the optional launcher window, then settles what the machine starts with: BIOS, disc, mods,
 * load acceleration, language and command-line overrides. Startup carries the choices throughout.
 * launcher_settings_record snapshots them, with the runtime globals, into a UserSettings record;
 * fill_launcher_settings turns both into the launcher's C block; after Play,
 * copy_back_launcher_settings carries the block back through the record into the globals, Startup,
 * the cfg files and settings.toml. launch_handoff then resolves the BIOS and disc before mods are
 * committed, because the mods need the mounted disc. Each stage yields kContinue to go on, or an
 * exit code.
 */
#include "frontend/launch_handoff.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "frontend/bios_choice.h"
#include "frontend/disc_choice.h"
#include "frontend/frontend_seams.h"
#include "frontend/launcher_bridge.h"
#include "frontend/netplay_frontend.h"
#include "frontend/overlay_startup.h"
#include "frontend/runtime_paths.h"
#include "frontend/startup.h"
#include "runtime/config/text_xlate.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/gpu/gpu.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/sound_host/host_volume.h"
#include "runtime/sound_host/psx_sdl_audio.h"

namespace fs = std::filesystem;
using DUREzavorV4::UserSettings;

namespace {

// The array reference lets the compiler supply N, so a longer text is cut to N - 1 characters and
// still terminated. The text is an argument to "%s", so percent signs in a path are copied
// literally.
template <size_t N>
void copy_text(char (&out)[N], const std::string& text)
{
    std::snprintf(out, N, "%s", text.c_str());
}

// An empty BIOS registry counts as choosable too. The same test guards both ends of the launcher:
// settling the BIOS it shows and taking back the path it returns, so the two must agree.
bool bios_choosable()
{
    return psx_bios_has_selectable() || psx_bios_registry_count == 0;
}

// Lets the copy-back tell whether a stored device word already means a controller, so that an
// empty pad field from the launcher does not overwrite it.
bool names_controller_source(const std::string& word)
{
    return DUREzavorV4::launcher_source_from_device(word) == 2;
}

// The first match wins. An unknown language, or an empty list, gives 0; the copy-back checks the
// index against the list, so 0 from an empty list leaves the language unchanged.
int language_index(const Startup& s)
{
    for (size_t i = 0; i < s.language_codes.size(); ++i)
        if (s.language_codes[i] == s.language)
            return int(i);
    return 0;
}

// Swap interval to launcher mode: 0 becomes 2, any negative interval becomes 3, any positive one
// becomes 1. An interval of 2 therefore comes back from the launcher as 1.
int vsync_mode_from_interval(int interval)
{
    return interval == 0 ? 2 : interval < 0 ? 3 : 1;
}

// The inverse for intervals 0, -1 and 1. A mode other than 2 or 3, including 0 from a zeroed
// block, means interval 1.
int interval_from_vsync_mode(int mode)
{
    return mode == 2 ? 0 : mode == 3 ? -1 : 1;
}

// Step 3 of the launcher path: the BIOS the launcher shows when the BIOS is choosable.
void settle_launcher_bios(Startup& s)
{
    const char* argv0 = s.argv0.c_str();
    std::string taken;
    // A BIOS given explicitly takes precedence over the one remembered in bios.cfg.
    if (s.bios_given)
        taken = s.bios_path;
    else
        taken = read_cached_path(argv0, "bios.cfg").string();
    if (!taken.empty()) {
        fs::path r = resolve_bios_path(taken.c_str(), argv0);
        // A path that resolves to no existing file is dropped to empty here, which also makes the
        // search below possible.
        s.bios_path = path_exists_quiet(r) ? canonical_or_absolute(r).string() : std::string();
    } else {
        s.bios_path.clear();
    }
    // The search runs only while no bios.cfg exists. Once that file is there, whatever it holds,
    // an empty BIOS stays empty and no other is adopted behind the player's back.
    if (s.bios_path.empty() && !path_exists_quiet(sidecar_cfg_path(argv0, "bios.cfg"))) {
        fs::path found = discover_retail_bios_near(argv0);
        if (!found.empty()) {
            s.bios_path = found.string();
            // Remembering the find also creates bios.cfg, so the next start reads it from there
            // instead of searching again.
            write_cached_path(argv0, "bios.cfg", found);
            psx_log_error("setup adopted retail BIOS %s", found.string().c_str());
        }
    }
}

// The disc the launcher shows: the command line's (there or not: a path that cannot be
// opened is shown with the reason), else the remembered choice when it is there, else
// disc.cfg's when that is there, else the remembered choice as it is (gone, or none). The
// same order a run without the launcher takes.
fs::path launcher_disc(const Startup& s)
{
    // Returned without an existence check, which is what lets the launcher show a command-line
    // disc that cannot be opened.
    if (s.has_cli_disc && !s.cli_disc.empty())
        return normalize_disc_path_for_launch(s.cli_disc);
    fs::path chosen = s.disc_path;
    if (!chosen.empty()) {
        // A relative path is looked up among the runtime's locations first. If nothing is found it
        // stays relative and goes through the same normalization and existence test as an absolute
        // one.
        if (chosen.is_relative()) {
            const fs::path found = resolve_existing_runtime_path(chosen.string().c_str(), s.argv0.c_str());
            if (!found.empty())
                chosen = found;
        }
        chosen = normalize_disc_path_for_launch(chosen);
        if (path_exists_quiet(chosen))
            return chosen;
    }
    const fs::path cached = read_cached_path(s.argv0.c_str(), "disc.cfg");
    if (!cached.empty()) {
        const fs::path p = normalize_disc_path_for_launch(cached);
        if (path_exists_quiet(p))
            return p;
    }
    // Reached when neither candidate exists. This is the remembered choice after normalization, or
    // an empty path when there was none.
    return chosen;
}

// Returns kContinue, or the exit code of the quit answer; `played` tells the play answer.
int run_launcher_window(Startup& s, UserSettings& record, bool& played)
{
    launcher_boot_timing_mark("host:before_sdl_init");
    // SDL reads the DPI hints when its video subsystem starts, so they must be set before
    // SDL_InitSubSystem.
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    SDL_SetHint("SDL_WINDOWS_DPI_SCALING", "0");
    // A failed SDL start is not fatal here: kContinue with played still false makes launch_handoff
    // carry on as a run without the launcher.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
        return kContinue;
    // An invisible launcher would wait for ever for a choice nobody can make.
    if (!sdl_video_has_display()) {
        report_no_display();
        SDL_Quit();
        return 1;
    }
    launcher_boot_timing_mark("host:after_sdl_init");
    tavrix_launcher_set_preserve_sdl(1);

    if (bios_choosable())
        settle_launcher_bios(s);
    // The launcher shows the disc the run would mount, and Play mounts the disc it shows.
    s.disc_path = launcher_disc(s);
    std::string title = (s.game.name.empty() ? std::string("PSX") : s.game.name) + " - Launcher";

    // Taken after the BIOS and disc are settled, since the record copies the disc path from
    // Startup. The caller owns it, and the copy-back later edits this same object.
    record = launcher_settings_record(s);
    TavrixLauncherCSettings block;
    // Zeroed first so that fields fill_launcher_settings leaves alone, such as a pad name for a
    // generic controller, read as 0 or an empty string.
    std::memset(&block, 0, sizeof block);
    fill_launcher_settings(s, record, block);
    g_lnch_expected_serial = s.game.id;
    g_lnch_expected_crc = s.game.disc_crc;
    g_lnch_has_crc = s.game.has_disc_crc;
    g_lnch_argv0 = s.argv0;
    const fs::path exe_dir = exe_dir_from_argv(s.argv0.c_str());
    g_tvx_keybinds_path = (exe_dir / "keybinds.ini").string();
    g_tvx_config_ini_path = (exe_dir / "config.ini").string();

    TavrixLauncherCGameInfo info;
    std::memset(&info, 0, sizeof info);
    std::string region = region_tag_for(s.game.region, s.game.id);
    // The launcher's structures take raw character pointers. The strings and vectors behind them
    // are locals of this function, so they outlive the window call; moving them into a narrower
    // scope would leave dangling pointers.
    std::vector<const char*> labels;
    for (const std::string& l : s.language_labels)
        labels.push_back(l.c_str());
    ae_fill_psx_launcher_game_info(&info, s.game.name.c_str(), region.c_str(), s.game.players,
                                   s.game.offer_vulkan || s.game.runtime.offer_vulkan, s.game.runtime.lock_mode,
                                   s.game.runtime.lock_device, s.players[0].pad_mode, labels.data(),
                                   int(labels.size()));
    std::vector<std::string> disc_texts;
    std::vector<TavrixLauncherCDisc> discs;
    if (s.game.discs.size() > 1) {
        // The texts are completed before any pointer to them is taken. Growing the vector can move
        // its strings, and a short string keeps its characters inside the object, so a c_str()
        // taken during this loop could dangle.
        for (const fs::path& d : s.game.discs)
            disc_texts.push_back(normalize_disc_path_for_launch(d).string());
        for (size_t i = 0; i < disc_texts.size(); ++i)
            discs.push_back(TavrixLauncherCDisc{int32_t(i + 1), nullptr, disc_texts[i].c_str()});
        // Disc numbers are 1-based: the first entry gets 1. The copy-back relies on this by
        // accepting only a selected_disc above 0.
        info.discs = discs.data();
        info.disc_count = int32_t(discs.size());
    }

    launcher_boot_timing_mark("host:setup_checks_done");
    char out_path[1024] = {};
    launcher_boot_timing_mark("host:before_run_window");
    std::string current_disc = s.disc_path.string();
    std::string exe_dir_text = exe_dir.string();
    int answer = tavrix_launcher_run_window(title.c_str(), &block, &info, exe_dir_text.c_str(), current_disc.c_str(),
                                            out_path, sizeof out_path);
    launcher_boot_timing_mark("host:after_run_window");

    // Only Play writes the edits back. An answer that is neither Play nor Quit falls through to
    // kContinue with played false, so the run uses what Startup held and the launcher's edits are
    // dropped.
    if (answer == TAVRIX_LAUNCHER_PLAY) {
        copy_back_launcher_settings(s, record, block, out_path);
        played = true;
    } else if (answer == TAVRIX_LAUNCHER_QUIT) {
        // A confirmed (or cleared) "Skip launcher on boot" is kept though nothing is played:
        // the settings file as it is, with that one key changed.
        if ((block.skip_launcher != 0) != s.settings_skip_launcher)
            save_skip_launcher_choice(exe_dir / "settings.toml", block.skip_launcher != 0);
        psx_log_info("launcher closed; exiting.");
        // The worker is joined before the process leaves, so it is not still running during
        // shutdown. Its error is discarded because nothing will be launched.
        std::string ignored;
        if (overlay_worker_running())
            overlay_worker_join(ignored);
        SDL_Quit();
        return 0;
    }
    return kContinue;
}

} // namespace

// Loads, changes one key and saves, so the other settings survive. A file that was read but did
// not parse starts again from default settings, while an unreadable one keeps its loaded failure
// state for the save to see.
void save_skip_launcher_choice(const fs::path& settings_path, bool skip)
{
    UserSettings settings = DUREzavorV4::load_user_settings(settings_path);
    // A file that is there but could not be read keeps what it holds; the save below
    // leaves such a file alone.
    if (settings.parse_failed && settings.failure != UserSettings::Failure::unreadable)
        settings = UserSettings{};
    settings.has_skip_launcher = true;
    settings.skip_launcher = skip;
    DUREzavorV4::save_user_settings(settings_path, settings);
}

// The configured region is returned as it stands. Otherwise the serial's prefix decides,
// regardless of case: "slus-123" becomes "SLUS-123" and gives "(USA)". An unknown prefix gives an
// empty tag.
std::string region_tag_for(const std::string& region, const std::string& serial)
{
    if (!region.empty())
        return region;
    std::string s = uppercase_ascii(serial);
    if (s.size() <= 2)
        return {};
    // rfind with position 0 can match only at the very start, so this is a prefix test that does
    // not scan the rest of the serial.
    auto starts = [&](const char* prefix) { return s.rfind(prefix, 0) == 0; };
    if (starts("SCUS") || starts("SLUS") || starts("LSP"))
        return "(USA)";
    if (starts("SCES") || starts("SLES"))
        return "(Europe)";
    if (starts("SCPS") || starts("SLPS") || starts("SLPM"))
        return "(Japan)";
    return {};
}

// Whole multiples of 320, held to 1..4: width 640 gives 2, 1600 would give 5 and is cut to 4, and
// 200 gives 1.
int launcher_window_scale(int window_width)
{
    return std::clamp(window_width / 320, 1, 4);
}

// Adding 16383, half of 32767, rounds to the nearest percent. This keeps a percentage stable over
// repeated launches: 25 is stored as 8191, and 819100 + 16383 over 32767 gives 25 again, where
// plain truncation would give 24.
int launcher_deadzone_percent(int deadzone)
{
    return (deadzone * 100 + 16383) / 32767;
}

// Rounds down to the stored 0..32767 scale, so a stored value can shift once when it passes
// through the launcher: 8000 is shown as 24 percent and comes back as 7864. After that it no
// longer changes.
int deadzone_from_launcher_percent(int percent)
{
    return percent * 32767 / 100;
}

// Builds the record that will be saved after Play. Settings the launcher block does not carry
// back, such as low-latency input, scanlines and the lobby address, keep the values set here and
// so reach settings.toml unchanged.
UserSettings launcher_settings_record(const Startup& s)
{
    UserSettings r;
    r.has_renderer = true, r.renderer = g_video_renderer;
    r.has_supersampling = true, r.supersampling = g_video_scale;
    r.has_window_width = true, r.window_width = g_video_win_w;
    r.has_antialiasing = true, r.antialiasing = g_video_aa != 0;
    r.has_texture_filtering = true, r.texture_filtering = g_video_texfilter;
    r.has_fmv_filter = true, r.fmv_filter = g_video_fmv_filter;
    r.has_geometry_correction = true, r.geometry_correction = g_video_geometry_correction != 0;
    r.has_perspective_texturing = true, r.perspective_texturing = g_video_perspective_texturing != 0;
    r.has_crt_filter = true, r.crt_filter = g_video_screen;
    r.has_scanlines = true, r.scanlines = g_video_scanlines != 0;
    r.has_scanline_strength = true, r.scanline_strength = g_video_scanline_strength;
    r.has_fullscreen = true, r.fullscreen = g_fullscreen;
    r.has_low_latency_input = true, r.low_latency_input = g_low_latency_input != 0;
    r.has_vsync = true, r.vsync = g_video_vsync;
    r.has_frame_interpolation = true, r.frame_interpolation = g_frame_interpolation != 0;
    r.has_frame_interpolation_fps = true, r.frame_interpolation_fps = g_frame_interpolation_fps;
    r.has_skip_launcher = true, r.skip_launcher = s.settings_skip_launcher;
    // For optional texts and paths the has_ flag stays false when there is no value, which keeps
    // "not set" apart from "set to empty".
    if (!s.player_name.empty())
        r.has_player_name = true, r.player_name = s.player_name;
    if (!g_lnch_lobby_url.empty())
        r.has_lobby_url = true, r.lobby_url = g_lnch_lobby_url;
    r.has_aspect_ratio = true, r.aspect_num = g_video_aspect_num, r.aspect_den = g_video_aspect_den;
    r.has_rewind = true, r.rewind = g_rewind_enabled != 0;
    r.has_rewind_depth = true, r.rewind_depth = g_rewind_depth;
    r.has_rewind_interval = true, r.rewind_interval = g_rewind_interval;
    r.has_rewind_pad = true, r.rewind_pad = g_hotkey_pad_rewind;
    r.has_save_state_menu_pad = true, r.save_state_menu_pad = g_hotkey_pad_save_state_menu;
    r.has_spu_hq = true, r.spu_hq = g_audio_spu_hq != 0;
    r.has_frequency = true, r.frequency = g_audio_freq;
    // Only a BIOS that was given is recorded. Otherwise the path is empty, and since
    // fill_launcher_settings takes the BIOS from the record, the launcher's field is empty too.
    r.has_bios_path = true, r.bios_path = s.bios_given ? fs::path(s.bios_path) : fs::path();
    if (!s.disc_path.empty())
        r.has_disc_path = true, r.disc_path = s.disc_path;
    if (s.game.discs.size() > 1)
        r.has_disc_selected = true, r.disc_selected = s.selected_disc;
    r.has_memcard_dir = true, r.memcard_dir = s.memcard_dir;
    if (!s.card_path[0].empty())
        r.has_card1 = true, r.card1 = s.card_path[0];
    if (!s.card_path[1].empty())
        r.has_card2 = true, r.card2 = s.card_path[1];
    r.has_enable1 = true, r.enable1 = s.card_enabled[0];
    r.has_enable2 = true, r.enable2 = s.card_enabled[1];
    r.has_multitap_analog = true, r.multitap_analog = s.multitap_analog;
    r.has_language = true, r.language = s.language;
    for (int p = 0; p < 2; ++p) {
        r.has_device[size_t(p)] = true, r.device[size_t(p)] = s.players[p].device;
        r.has_pad_mode[size_t(p)] = true, r.pad_mode[size_t(p)] = s.players[p].pad_mode;
        r.has_pad_deadzone[size_t(p)] = true, r.pad_deadzone[size_t(p)] = s.players[p].deadzone;
    }
    r.has_deadzone = true, r.deadzone = s.global_deadzone;
    return r;
}

// Translates into the launcher's own encodings, some of which differ from the runtime's. A change
// to one of them needs the matching change in copy_back_launcher_settings.
void fill_launcher_settings(const Startup& s, const UserSettings& record, TavrixLauncherCSettings& b)
{
    const bool offer_vulkan = s.game.offer_vulkan || s.game.runtime.offer_vulkan;
    b.window_scale = launcher_window_scale(g_video_win_w);
    b.window_width = g_video_win_w;
    b.fullscreen_mode = g_fullscreen;
    // The launcher shows the remembered switch, so Play without touching it keeps it.
    b.skip_launcher = s.settings_skip_launcher ? 1 : 0;
    b.linear_filter = g_video_aa;
    // Cross-multiplied, so unreduced ratios match without division: 32:18 passes because 32 * 9
    // and 18 * 16 are both 288.
    const bool wide = g_video_aspect_num * 9 == g_video_aspect_den * 16;
    b.widescreen_fixed = wide ? 1 : 0;
    b.reserved_host1 = b.widescreen_fixed;
    b.reserved_host2 = 1;
    // The launcher knows three aspects: 2 for 21:9, 1 for 16:9 and 0 for everything else. Another
    // ratio, such as 16:10, is shown as 0 and becomes 4:3 if the player presses Play without
    // changing it.
    b.aspect = g_video_aspect_num * 9 == g_video_aspect_den * 21 ? 2 : wide ? 1 : 0;
    b.audio_rate = g_audio_freq;
    b.volume = host_volume_get();
    for (int p = 0; p < 2; ++p) {
        const PlayerChoice& pc = s.players[p];
        int source = DUREzavorV4::launcher_source_from_device(pc.device);
        b.player_source[p] = source;
        b.deadzone[p] = launcher_deadzone_percent(pc.deadzone);
        // A keyboard player gets pad type 2 whatever pad mode is stored; the copy-back applies the
        // same rule.
        if (source == 1) {
            b.pad_type[p] = 2;
        } else {
            b.pad_type[p] = pc.pad_mode;
            // AUTO, GAMEPAD and CONTROLLER mean any controller, so they leave the pad field empty.
            // Another controller word names a particular pad and is passed on, cut to 39
            // characters.
            std::string word = uppercase_ascii(trim_copy(pc.device));
            if (source == 2 && word != "AUTO" && word != "GAMEPAD" && word != "CONTROLLER")
                copy_text(b.player_pad_guid[p], pc.device.substr(0, 39));
        }
    }
    copy_text(b.netplay_player_name, s.player_name.substr(0, 63));
    copy_text(b.netplay_lobby_url, g_lnch_lobby_url);
    // The highest renderer number the launcher may show is 2 with Vulkan on offer, else 1. A
    // stored 2 without that offer falls back to 1.
    int highest = offer_vulkan ? 2 : 1;
    int renderer = g_video_renderer;
    if (renderer < 0 || renderer > highest)
        renderer = 1;
    // Renderer 0 is shown only when the settings chose it explicitly; otherwise it is replaced by
    // 1.
    if (renderer == 0 && !s.settings_renderer_explicit)
        renderer = 1;
    b.renderer = renderer;
    b.supersampling = g_video_scale;
    b.antialias = g_video_aa;
    b.texture_filter = g_video_texfilter;
    b.screen_kind = g_video_screen;
    b.frame_interp = g_frame_interpolation;
    b.interp_fps = g_frame_interpolation_fps;
    b.spu_hq = g_audio_spu_hq;
    b.skip_fmv = g_auto_skip_fmv;
    b.turbo_loads = g_turbo_loads_enabled;
    // The launcher counts movie filters from 1, so 0..3 become 1..4 and an out-of-range value
    // becomes 1. The copy-back subtracts the 1 again: filter 3 goes out as 4 and returns as 3.
    b.fmv_filter = g_video_fmv_filter >= 0 && g_video_fmv_filter <= 3 ? g_video_fmv_filter + 1 : 1;
    b.vsync_mode = vsync_mode_from_interval(g_video_vsync);
    b.geometry_correction = g_video_geometry_correction;
    b.perspective_texturing = g_video_perspective_texturing;
    b.rewind_enabled = g_rewind_enabled;
    // Depth and interval must be at least 1. The fallbacks 50 and 15 are repeated in the
    // copy-back, so keep both places equal.
    b.rewind_depth = g_rewind_depth < 1 ? 50 : g_rewind_depth;
    b.rewind_interval = g_rewind_interval < 1 ? 15 : g_rewind_interval;
    b.host_shortcut_pads[0] = normalize_hotkey_code(g_hotkey_pad_rewind, kDefaultRewindHotkey);
    b.host_shortcut_pads[1] = normalize_hotkey_code(g_hotkey_pad_save_state_menu, kDefaultSaveStateMenuHotkey);
    b.language = language_index(s);
    copy_text(b.bios_path, record.bios_path.string().substr(0, 511));
    for (int c = 0; c < 2; ++c) {
        // A card without a path of its own is shown at its default name in the memory card
        // directory, so the launcher gets a concrete path for both slots.
        fs::path card = !s.card_path[c].empty() ? s.card_path[c]
                                                : s.memcard_dir / (c == 0 ? "card1.mcd" : "card2.mcd");
        copy_text(b.memcard_path[c], card.string().substr(0, 511));
        b.memcard_enabled[c] = s.card_enabled[c] ? 1 : 0;
    }
    b.selected_disc = s.selected_disc;
    b.multitap = 0;
    b.multitap_analog = s.multitap_analog ? 1 : 0;
}

// Works in three stages: the block into the record, the record into the globals and Startup, then
// the record to disk. The save comes last because later steps, such as disc normalization, still
// change the record. The record must be the one filled before the window opened.
void copy_back_launcher_settings(Startup& s, UserSettings& r, const TavrixLauncherCSettings& b, const char* out_path)
{
    const char* argv0 = s.argv0.c_str();
    // 1. Player name, disc, disc number.
    r.has_player_name = true, r.player_name = std::string(b.netplay_player_name);
    // An empty out_path means no new disc was picked, so the record keeps the disc it already had.
    if (out_path != nullptr && out_path[0] != '\0')
        r.has_disc_path = true, r.disc_path = out_path;
    // The disc number counts only for a game with several discs, and 0 or less means no selection.
    if (s.game.discs.size() > 1 && b.selected_disc > 0)
        s.selected_disc = b.selected_disc, r.has_disc_selected = true, r.disc_selected = b.selected_disc;
    // 2. Fullscreen, skip-launcher, aspect, movie filter.
    r.fullscreen = b.fullscreen_mode;
    r.skip_launcher = b.skip_launcher != 0;
    r.has_aspect_ratio = true;
    if (b.aspect == 1)
        r.aspect_num = 16, r.aspect_den = 9;
    else if (b.aspect == 2)
        r.aspect_num = 21, r.aspect_den = 9;
    else
        r.aspect_num = 4, r.aspect_den = 3;
    // Undoes the shift by one: 4 becomes 3, while 0 or 5 falls outside 0..3 and becomes 0.
    r.fmv_filter = b.fmv_filter - 1 >= 0 && b.fmv_filter - 1 <= 3 ? b.fmv_filter - 1 : 0;
    // 3. The two players.
    for (int p = 0; p < 2; ++p) {
        size_t i = size_t(p);
        int source = b.player_source[p];
        if (source == 1) {
            r.device[i] = "keyboard";
        } else if (source != 0) {
            // A named pad replaces the stored word. With no name, a word that already means a
            // controller is kept, and one that does not, such as the word for no device after a
            // switch to a controller, becomes "gamepad".
            std::string name(b.player_pad_guid[p]);
            if (!name.empty())
                r.device[i] = name;
            else if (!names_controller_source(r.device[i]))
                r.device[i] = "gamepad";
        } else {
            r.device[i] = "none";
        }
        r.pad_mode[i] = source == 1 ? 2 : b.pad_type[p];
        r.pad_deadzone[i] = deadzone_from_launcher_percent(b.deadzone[p]);
        // The global dead zone follows the first player's.
        if (p == 0)
            r.deadzone = r.pad_deadzone[i];
    }
    // 4. Video (with the window width the player chose, so the next start keeps it too),
    // audio, rewind, hotkeys, volume.
    r.renderer = b.renderer;
    r.window_width = b.window_width;
    r.supersampling = b.supersampling;
    r.antialiasing = b.antialias != 0;
    r.texture_filtering = b.texture_filter;
    r.crt_filter = b.screen_kind;
    r.geometry_correction = b.geometry_correction != 0;
    r.perspective_texturing = b.perspective_texturing != 0;
    r.vsync = interval_from_vsync_mode(b.vsync_mode);
    r.frame_interpolation = b.frame_interp != 0;
    r.frame_interpolation_fps = b.interp_fps;
    r.frequency = b.audio_rate;
    r.spu_hq = b.spu_hq != 0;
    r.rewind = b.rewind_enabled != 0;
    r.rewind_depth = b.rewind_depth < 1 ? 50 : b.rewind_depth;
    r.rewind_interval = b.rewind_interval < 1 ? 15 : b.rewind_interval;
    // Codes are normalized on the way back as well as on the way out, with the same defaults, so
    // the record and globals hold only normalized hotkeys.
    r.rewind_pad = normalize_hotkey_code(b.host_shortcut_pads[0], kDefaultRewindHotkey);
    r.save_state_menu_pad = normalize_hotkey_code(b.host_shortcut_pads[1], kDefaultSaveStateMenuHotkey);
    host_volume_set(b.volume);
    // 5. The BIOS.
    if (bios_choosable() && b.bios_path[0] != '\0') {
        fs::path resolved = resolve_bios_path(b.bios_path, argv0);
        // A path that resolves to nothing is kept as the launcher returned it, so the player's
        // choice is not silently replaced by the bundled BIOS in step 11.
        r.bios_path = path_exists_quiet(resolved) ? canonical_or_absolute(resolved) : fs::path(b.bios_path);
    } else {
        r.bios_path.clear();
    }
    // 6. Cards; the pad count the launcher does not change.
    r.enable1 = b.memcard_enabled[0] != 0;
    r.enable2 = b.memcard_enabled[1] != 0;
    // Puts back the count launch_handoff stored before opening the window, so that function must
    // set it first.
    g_offline_pad_count = s.offline_pad_count_settled;
    // 7. Multitap analog, written back into game.toml.
    s.multitap_analog = b.multitap_analog != 0 && g_force_digital_pads == 0;
    r.multitap_analog = s.multitap_analog;
    sio_set_multitap_analog(s.multitap_analog ? 1 : 0);
    // With digital pads forced, analog is off for this run, but game.toml is left alone so the
    // forced mode does not overwrite the game's stored choice.
    if (!s.game_path.empty() && g_force_digital_pads == 0)
        DUREzavorV4::upsert_game_toml_controller_bool(s.game_path, "multitap_analog", s.multitap_analog);
    // 8. Card paths, language.
    if (b.memcard_path[0][0] != '\0')
        r.has_card1 = true, r.card1 = b.memcard_path[0];
    if (b.memcard_path[1][0] != '\0')
        r.has_card2 = true, r.card2 = b.memcard_path[1];
    // The range check comes before indexing, so a negative index or an empty language list keeps
    // the current language.
    if (b.language >= 0 && size_t(b.language) < s.language_codes.size())
        r.language = s.language_codes[size_t(b.language)];
    // 9. A netplay session the launcher's lobby asks for.
    netplay_take_launcher_request(s.netplay, {b.netplay_requested, b.netplay_slot, b.netplay_slots,
                                              b.netplay_input_player, b.netplay_delay, b.netplay_session_id,
                                              b.netplay_bind, b.netplay_peer});
    // 10. The runtime variables take the record's values.
    g_video_renderer = r.renderer;
    g_video_scale = r.supersampling;
    g_video_aa = r.antialiasing ? 1 : 0;
    g_video_texfilter = r.texture_filtering;
    g_video_fmv_filter = r.fmv_filter;
    g_video_geometry_correction = r.geometry_correction ? 1 : 0;
    g_video_perspective_texturing = r.perspective_texturing ? 1 : 0;
    g_video_screen = r.crt_filter;
    if (r.has_scanlines)
        g_video_scanlines = r.scanlines ? 1 : 0;
    if (r.has_scanline_strength)
        g_video_scanline_strength = r.scanline_strength;
    gl_renderer_set_scanlines(g_video_scanlines, float(g_video_scanline_strength));
    // Neither switch is taken from the block. Load acceleration is turned on again only in
    // launch_handoff, and only when a mod asks for it.
    g_auto_skip_fmv = 0;
    g_turbo_loads_enabled = 0;
    g_fullscreen = r.fullscreen;
    g_frame_interpolation = r.frame_interpolation ? 1 : 0;
    g_frame_interpolation_fps = r.frame_interpolation_fps;
    g_video_aspect_num = r.aspect_num;
    g_video_aspect_den = r.aspect_den;
    g_audio_freq = r.frequency;
    g_audio_spu_hq = r.spu_hq ? 1 : 0;
    g_rewind_enabled = r.rewind ? 1 : 0;
    g_rewind_depth = r.rewind_depth;
    g_rewind_interval = r.rewind_interval;
    g_hotkey_pad_rewind = r.rewind_pad;
    g_hotkey_pad_save_state_menu = r.save_state_menu_pad;
    g_video_vsync = r.vsync;
    s.settings_skip_launcher = r.skip_launcher;
    // 11. The BIOS file.
    if (!r.bios_path.empty()) {
        s.bios_path = r.bios_path.string();
        write_cached_path(argv0, "bios.cfg", r.bios_path);
        // Marks the path as an explicit choice, which launch_handoff passes on when it resolves
        // the BIOS.
        s.bios_given = true;
    } else {
        // With no BIOS chosen, the remembered one is overwritten with an empty path and start-up
        // returns to the bundled BIOS, marked as not given.
        write_cached_path(argv0, "bios.cfg", fs::path());
        s.bios_path = s_bundled_bios_rel;
        s.bios_given = false;
    }
    // 12. The disc.
    fs::path disc = r.has_disc_path && !r.disc_path.empty() ? r.disc_path : s.disc_path;
    // With no disc from either source, disc.cfg and the current path stay as they are.
    if (!disc.empty()) {
        s.disc_path = normalize_disc_path_for_launch(disc);
        write_cached_path(argv0, "disc.cfg", s.disc_path);
        // settings.toml remembers the same path disc.cfg does.
        r.has_disc_path = true;
        r.disc_path = s.disc_path;
    }
    // 13. Back into start-up's own variables.
    s.card_enabled[0] = r.enable1;
    s.card_enabled[1] = r.enable2;
    if (r.has_card1)
        s.card_path[0] = r.card1;
    if (r.has_card2)
        s.card_path[1] = r.card2;
    s.language = r.language;
    s.player_name = r.player_name;
    for (int p = 0; p < 2; ++p) {
        s.players[p].device = r.device[size_t(p)];
        s.players[p].pad_mode = r.pad_mode[size_t(p)];
        s.players[p].deadzone = r.pad_deadzone[size_t(p)];
    }
    s.global_deadzone = r.deadzone;
    g_video_win_w = b.window_width;
    // 14. settings.toml.
    DUREzavorV4::save_user_settings(fs::path(exe_dir_from_argv(argv0)) / "settings.toml", r);
}

// Fills bios and disc for the caller; they are meant for use only when kContinue is returned. The
// numbers in the step comments are labels: the order of the code is what counts, since later steps
// read what earlier ones settled.
int launch_handoff(Startup& s, bool run_launcher, fs::path& bios, fs::path& disc)
{
    // Must come before the launcher runs, because the copy-back restores the pad count from this
    // field.
    s.offline_pad_count_settled = g_offline_pad_count;
    bool played = false;
    if (run_launcher) {
        UserSettings record;
        int rc = run_launcher_window(s, record, played);
        // Here the code is 0 after Quit or 1 when there is no display. Both end the launch before
        // anything is resolved or mounted.
        if (rc != kContinue)
            return rc;
    }

    // 1. The overlay cache worker.
    if (overlay_worker_running()) {
        std::string error;
        // The join makes the worker's result final before the launch goes on. A failure stops it,
        // unlike on Quit, where the error is ignored.
        if (!overlay_worker_join(error)) {
            psx_log_error("overlay cache init failed: %s", error.c_str());
            return 1;
        }
    }
    // 9-10. The BIOS and the disc come first: the mod plan is checked against (and its
    // derived disc made from) the disc that is mounted, whether it was remembered, given
    // on the command line or picked just now.
    // 9. The BIOS.
    bios = resolve_bios_for_runtime(s.bios_path.c_str(), s.argv0.c_str(), s.bios_given);
    if (bios.empty()) {
        psx_log_error("no BIOS selected; exiting.");
        return 1;
    }
    // 10. The disc.
    disc.clear();
    // With no command-line disc, no game and no remembered disc, this block is skipped and the
    // disc stays empty without an error, so a BIOS can start with an empty drive.
    if (s.has_cli_disc || s.has_game || !s.disc_path.empty()) {
        // After Play the disc is the one the launcher showed and the player played: taken
        // as a given disc (no other is tried in its place), over the command line's.
        const std::string played_disc = played ? s.disc_path.string() : std::string();
        // The played disc comes first, then the command line's. Null means no disc was given,
        // leaving the remembered path and the game's serial to guide the resolver.
        const char* given = !played_disc.empty() ? played_disc.c_str() : s.has_cli_disc ? s.cli_disc.c_str() : nullptr;
        disc = resolve_disc_for_runtime(s.disc_path, given, s.game.id, s.argv0.c_str());
        // A configured game cannot start without its disc, so here an empty result ends the
        // launch.
        if (s.has_game && disc.empty()) {
            psx_log_error("no disc image selected; exiting.");
            return 1;
        }
        // A headless run has nobody to see its empty drive: the disc it was given is what
        // it is for.
        if (g_headless && s.has_cli_disc && disc.empty()) {
            psx_log_error("the --disc image cannot be used; exiting.");
            return 1;
        }
    }
    // 2. Mods.
    std::string error;
    // A netplay session clears the mods instead of committing the selected ones. Either failure
    // stops the launch before any plugin runs.
    if (s.netplay.enabled) {
        if (!seam_mods_clear_for_netplay(error)) {
            psx_log_error("cannot clear mods for netplay: %s", error.c_str());
            return 1;
        }
    } else if (!seam_mods_commit(disc, error)) {
        psx_log_error("cannot launch with selected mods: %s", error.c_str());
        return 1;
    }
    // 3-4. The mod choices start from none; the plugins set them.
    controller_policies_clear();
    // -1 stands for "no mod chose this" in the controller mode and load multiplier, since 0 is a
    // real choice for both. The tests for >= 0 below depend on it.
    g_mod_controller_mode_override[0] = g_mod_controller_mode_override[1] = -1;
    g_mod_load_multiplier = g_mod_release_frames = g_mod_disc_speed_divisor = g_mod_instant_budget = -1;
    // These defaults must be in place before seam_mods_activate_plugins. Resetting them afterwards
    // would wipe out what the plugins had set.
    g_turbo_audio_sink_enabled = g_turbo_audio_sink_configured;
    g_turbo_load_wall_multiplier = 0;
    g_turbo_load_release_frames = 6;
    g_turbo_loads_enabled = 0;
    g_frame_interpolation_blend = 0;
    seam_mods_activate_plugins();
    apply_netplay_local_viewport_aspect(s.netplay.enabled != 0);
    // 5. A mod's controller mode.
    for (int p = 0; p < 2; ++p)
        if (g_mod_controller_mode_override[p] >= 0)
            s.players[p].pad_mode = g_mod_controller_mode_override[p];
    // 6. A mod's load acceleration.
    if (g_mod_load_multiplier >= 0) {
        // A multiplier of 0 means uncapped. The audio sink goes on only above 1: with 4,
        // acceleration and sink are both on; with 0 or 1, acceleration is on and the sink is off.
        g_turbo_loads_enabled = 1;
        g_turbo_load_wall_multiplier = g_mod_load_multiplier;
        g_turbo_load_release_frames = g_mod_release_frames;
        g_turbo_audio_sink_enabled = g_mod_load_multiplier > 1 ? 1 : 0;
        if (g_mod_load_multiplier > 0)
            psx_log_info("mod selected %dx load acceleration (%d release frames)", g_mod_load_multiplier,
                         g_mod_release_frames);
        else
            psx_log_info("mod selected uncapped load acceleration (%d release frames)", g_mod_release_frames);
    }
    // 7. The language.
    text_xlate_set_language(s.language.c_str());
    // 8. The command line wins last.
    if (s.cli_renderer >= 0)
        g_video_renderer = s.cli_renderer;
    // Like the renderer above, this is applied after the launcher and the mods so that neither can
    // override the command line.
    if (s.has_cli_window_title)
        s.window_title = s.cli_window_title;
    if (s.has_cli_memcard_dir)
        s.memcard_dir = cli_memcard_dir_path(s);
    // 11. A derived disc of the mods.
    fs::path effective = seam_mods_effective_disc_path();
    // An empty path means the mods derived no disc and the resolved one is mounted. Otherwise only
    // the caller's disc changes: Startup and disc.cfg still name the stock disc, so the derived
    // one is not remembered as the player's choice.
    if (!effective.empty()) {
        psx_log_info("stock disc remains %s; mounting private mod cache %s", disc.string().c_str(),
                     effective.string().c_str());
        disc = effective;
    }
    return kContinue;
}
