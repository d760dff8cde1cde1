// game.toml: the runtime defaults of [localization], [runtime], [muvelin_timing], [video],
// [audio] and [controller].
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "runtime/config/config_toml.h"
#include "runtime/config/user_settings.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {

namespace {

using namespace config_detail;

std::runtime_error error(std::string text)
{
    return std::runtime_error(std::move(text));
}

// An integer key tested against its range; the message is "<prefix> out of range (<range
// text>): <value>".
bool read_ranged(const toml::value& t, const std::string& key, int64_t lo, int64_t hi, const std::string& table,
                 const char* range_text, int64_t& out)
{
    // A missing key returns false and leaves `out` untouched, so callers can share one scratch
    // variable and assign the setting only on true. Both ends of the range are allowed.
    if (!t.contains(key))
        return false;
    out = read_int(t, key);
    if (!in_range(out, lo, hi))
        throw error(fmt::format("{} {} out of range ({}): {}", table, key, range_text, out));
    return true;
}

void read_localization(const toml::value& root, RuntimeConfig& rc)
{
    if (!root.contains("localization"))
        return;
    const toml::value& t = toml::find(root, "localization");
    // The later key wins: with language = "fr" and default = "de" the result is "de". A "language"
    // in [runtime] is read after this table and overrides both.
    read_opt(t, "language", rc.language);
    read_opt(t, "default", rc.language);
    // A missing or non-array "languages" is not an error; the list of choices just stays empty.
    if (!t.contains("languages") || !toml::find(t, "languages").is_array())
        return;
    for (const toml::value& entry : toml::find(t, "languages").as_array()) {
        if (!entry.contains("code"))
            continue;
        RuntimeConfig::LanguageOption option;
        option.code = toml::find<std::string>(entry, "code");
        // An entry with a missing or empty code is skipped quietly, and the remaining entries are
        // still read.
        if (option.code.empty())
            continue;
        // The code stands in only when the label key is absent; a label written as an empty string
        // is kept as it is.
        if (!read_opt(entry, "label", option.label))
            option.label = option.code;
        rc.languages.push_back(std::move(option));
    }
}

// Reads one route, from either the old single table or the newer list. `context` names its place
// for error messages. The route is built locally and appended last, so a failed one never enters
// the list.
void read_route(const toml::value& t, const std::string& context, RuntimeConfig& rc)
{
    if (!t.contains("arm_lba") || !t.contains("lbas"))
        throw error(context + " arm_lba and lbas are required");
    RuntimeConfig::WarmCdRoute route;
    const int64_t arm = read_int(t, "arm_lba");
    if (!in_range(arm, 0, kInt32Max))
        throw error(fmt::format("{} arm_lba out of range: {}", context, arm));
    route.arm_lba = int32_t(arm);
    // Taken as 64-bit values so that the range test below sees the number as written, before it is
    // narrowed to int32_t.
    const auto lbas = toml::find<std::vector<int64_t>>(t, "lbas");
    if (lbas.empty() || lbas.size() > 64)
        throw error(context + " lbas must contain 1..64 entries");
    for (int64_t lba : lbas) {
        if (!in_range(lba, 0, kInt32Max))
            throw error(fmt::format("{} LBA out of range: {}", context, lba));
        route.lbas.push_back(int32_t(lba));
    }
    if (t.contains("instant_max_per_frame")) {
        const int64_t rate = read_int(t, "instant_max_per_frame");
        if (!in_range(rate, 1, 4096))
            throw error(fmt::format("{} instant_max_per_frame out of range (1..4096): {}", context, rate));
        route.instant_max_per_frame = int32_t(rate);
    }
    // Two routes clash when both the arm LBA and the first list entry are equal; later entries are
    // not compared. Arm 100 with [200, 300] clashes with arm 100 and [200], but not with arm 100
    // and [300, 200]. front() relies on the non-empty test above.
    for (const auto& earlier : rc.warm_cd_routes)
        if (earlier.arm_lba == route.arm_lba && earlier.lbas.front() == route.lbas.front())
            throw error(fmt::format("{} duplicates route arm {} / first LBA {}", context, route.arm_lba,
                                    route.lbas.front()));
    rc.warm_cd_routes.push_back(std::move(route));
}

// The capture folder must stay inside the project: no absolute path, no drive, no "..".
void check_persist_dir(const std::string& dir)
{
    const char* name = "runtime.overlay_capture_persist_dir";
    // Functions that take C strings stop at a NUL, so the folder they use could differ from the
    // text checked here.
    if (dir.find('\0') != std::string::npos)
        throw error(fmt::format("{} must not contain a NUL byte", name));
    // Any letter and colon at the start counts, so the drive-relative form "C:captures" is refused
    // as well as "C:\captures".
    const bool drive = dir.size() >= 2 && ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z')) &&
                       dir[1] == ':';
    // Both slash kinds are tested on every platform, so a configuration file is accepted or
    // refused alike everywhere. Empty text passes.
    if ((!dir.empty() && (dir[0] == '/' || dir[0] == '\\')) || drive)
        throw error(fmt::format("{} must be project-relative", name));
    size_t start = 0;
    // Visits each part between separators. The loop includes start == size() for the empty part of
    // an empty text or after a trailing slash; the step past that end stops it.
    while (start <= dir.size()) {
        size_t end = dir.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = dir.size();
        // Only a part that is exactly ".." is refused: "a/../b" fails, while "a..b" and "..."
        // pass. No path is resolved, so "a/.." is refused although it would not leave the project.
        if (dir.compare(start, end - start, "..") == 0 && end - start == 2)
            throw error(fmt::format("{} must stay inside the project", name));
        start = end + 1;
    }
}

// Reads [runtime] over the defaults and over the language set by [localization]. The has_ flags
// let later code tell a value given in the file from a default that happens to be equal.
void read_runtime(const toml::value& root, const fs::path& project_root, RuntimeConfig& rc)
{
    if (!root.contains("runtime"))
        return;
    const toml::value& t = toml::find(root, "runtime");
    int64_t value = 0;
    read_opt(t, "language", rc.language);
    if (t.contains("debug_port")) {
        value = read_int(t, "debug_port");
        if (!in_range(value, 0, 65535))
            throw error(fmt::format("[runtime] debug_port out of range (0..65535): {}", value));
        rc.has_debug_port = true;
        rc.debug_port = uint16_t(value);
    }
    // The flag records that the key is present, so an empty title still counts as given. The
    // command and device keys differ: there, empty text means not given.
    rc.has_window_title = read_opt(t, "window_title", rc.window_title);
    if (read_opt(t, "controller", rc.controller)) {
        // Lowered before the comparison, so "DualShock" is accepted and stored as "dualshock".
        rc.controller = lower_ascii(rc.controller);
        if (rc.controller != "digital" && rc.controller != "dualshock")
            throw error(fmt::format("[runtime] controller must be 'digital' or 'dualshock', got '{}'", rc.controller));
        rc.has_controller = true;
    }
    std::string text;
    if (read_opt(t, "memcard_dir", text)) {
        rc.memcard_dir = resolve_path(project_root, text);
        rc.has_memcard_dir = true;
    }
    rc.has_disc_speed = read_opt(t, "disc_speed", rc.disc_speed);
    if (read_ranged(t, "instant_max_per_frame", 1, 4096, "[runtime]", "1..4096", value)) {
        rc.has_instant_max_per_frame = true;
        rc.instant_max_per_frame = uint32_t(value);
    }
    if (t.contains("warm_cd_route")) {
        psx_log_error("warning: [runtime.warm_cd_route] is deprecated; use [[runtime.warm_cd_routes]]");
        const toml::value& route = toml::find(t, "warm_cd_route");
        (void)route.as_table();
        // The old single table goes through the same checks and is stored first, so a list entry
        // that repeats it is refused as a duplicate.
        read_route(route, "[runtime.warm_cd_route]", rc);
    }
    if (t.contains("warm_cd_routes")) {
        const toml::value& routes = toml::find(t, "warm_cd_routes");
        // Once the key is written it must hold at least one route; to have none, leave the key
        // out. The limit of 16 is for this list and does not count the old single table.
        if (!routes.is_array() || routes.as_array().empty() || routes.as_array().size() > 16)
            throw error("[[runtime.warm_cd_routes]] must contain 1..16 routes");
        size_t index = 0;
        for (const toml::value& entry : routes.as_array()) {
            if (!entry.is_table())
                throw error("[[runtime.warm_cd_routes]] entries must be tables");
            // Entries are numbered from 0 in error messages, so the second route is "entry 1".
            read_route(entry, fmt::format("[[runtime.warm_cd_routes]] entry {}", index++), rc);
        }
    }
    read_opt(t, "fast_boot", rc.fast_boot);
    read_opt(t, "virezazi", rc.virezazi);
    read_opt(t, "bios_hle", rc.bios_hle);
    read_opt(t, "bios_hle_keep_intro", rc.bios_hle_keep_intro);
    read_opt(t, "hle_scheduler", rc.hle_scheduler);
    read_opt(t, "overlay_cache", rc.overlay_cache);
    read_opt(t, "overlay_capture_history", rc.overlay_capture_history);
    if (read_opt(t, "overlay_capture_persist_dir", rc.overlay_capture_persist_dir))
        check_persist_dir(rc.overlay_capture_persist_dir);
    rc.has_turbo_loads = read_opt(t, "turbo_loads", rc.turbo_loads);
    rc.has_offer_turbo_loads = read_opt(t, "offer_turbo_loads", rc.offer_turbo_loads);
    read_opt(t, "turbo_audio_sink", rc.turbo_audio_sink);
    read_opt(t, "idle_skip", rc.idle_skip);
    // An empty command clears the flag, so a file can name the key and still leave the command
    // unset.
    if (read_opt(t, "overlay_autocompile_cmd", rc.overlay_autocompile_cmd))
        rc.has_overlay_autocompile_cmd = !rc.overlay_autocompile_cmd.empty();
    if (read_opt(t, "overlay_autocompile_cmd_tcc", rc.overlay_autocompile_cmd_tcc))
        rc.has_overlay_autocompile_cmd_tcc = !rc.overlay_autocompile_cmd_tcc.empty();
    read_opt(t, "overlay_backend", rc.overlay_backend);
    if (t.contains("overlay_region_floor")) {
        const toml::value& v = toml::find(t, "overlay_region_floor");
        uint32_t floor = 0;
        // The address may be a hex string or a TOML integer, so "0x80010000" and 0x80010000 both
        // work. The string path gets its 32-bit limit from parse_hex; the integer path needs its
        // own test before the cast.
        if (v.is_string()) {
            floor = parse_hex(v.as_string(), "runtime.overlay_region_floor");
        } else {
            value = read_int(t, "overlay_region_floor");
            if (!in_range(value, 0, kUint32Max))
                throw error(fmt::format("[runtime] overlay_region_floor out of range (0x10000..0x1FFFFF physical, "
                                        "KSEG0/KSEG1 prefix allowed): {}",
                                        value));
            floor = uint32_t(value);
        }
        // Clearing the top three bits turns a KSEG0 or KSEG1 address into its physical one for the
        // range test: 0x80010000 becomes 0x10000 and passes, 0x8000F000 becomes 0xF000 and fails.
        const uint32_t physical = floor & 0x1FFFFFFF;
        if (physical < 0x10000 || physical > 0x1FFFFF)
            throw error(fmt::format("[runtime] overlay_region_floor out of range (0x10000..0x1FFFFF physical, "
                                    "KSEG0/KSEG1 prefix allowed): 0x{:08X}",
                                    floor));
        rc.has_overlay_region_floor = true;
        // Stored as written, with any segment prefix; the masked value serves the test only.
        rc.overlay_region_floor = floor;
    }
    append_hex_list(t, "overlay_native_block", "runtime.overlay_native_block", rc.overlay_native_block);
}

void read_muvelin(const toml::value& root, RuntimeConfig& rc)
{
    if (!root.contains("muvelin_timing"))
        return;
    const toml::value& t = toml::find(root, "muvelin_timing");
    (void)t.as_table();
    // The table's presence alone sets this flag, even when it is empty and every value keeps its
    // default.
    rc.has_muvelin_timing = true;
    // The mode is lowered but not compared with a list of names here, so an unknown word is stored
    // without an error.
    if (read_opt(t, "mode", rc.muvelin_mode))
        rc.muvelin_mode = lower_ascii(rc.muvelin_mode);
    int64_t value = 0;
    if (read_ranged(t, "extra_early", 0, 60, "[muvelin_timing]", "0..60", value))
        rc.muvelin_extra_early = int32_t(value);
    if (read_ranged(t, "extra_late", 0, 60, "[muvelin_timing]", "0..60", value))
        rc.muvelin_extra_late = int32_t(value);
}

// A keyword key: the text must be one of the names, which map to their index.
template <size_t N>
bool read_choice(const toml::value& t, const std::string& key, const std::array<const char*, N>& names,
                 const std::string& message, uint32_t& out)
{
    // A missing key returns false and keeps the default in `out`. The match is exact and
    // case-sensitive: "OpenGL" is refused where "opengl" is accepted.
    std::string text;
    if (!read_opt(t, key, text))
        return false;
    // The position in `names` is the stored number, so reordering a list or inserting a name in
    // the middle changes what the setting means.
    for (size_t i = 0; i < N; ++i) {
        if (text == names[i]) {
            out = uint32_t(i);
            return true;
        }
    }
    // fmt::runtime is needed because the message is not a compile-time constant. It must hold one
    // {} for the rejected text, and any other brace in it would have to be doubled.
    throw error(fmt::format(fmt::runtime(message), text));
}

// Reads [video] over the defaults. `value` and `text` are scratch shared by many keys and are used
// only right after a successful read.
void read_video(const toml::value& root, RuntimeConfig& rc)
{
    if (!root.contains("video"))
        return;
    const toml::value& t = toml::find(root, "video");
    int64_t value = 0;
    if (read_ranged(t, "supersampling", 1, 4, "[video]", "1..4", value))
        rc.supersampling = uint32_t(value);
    if (read_ranged(t, "window_width", 640, 7680, "[video]", "640..7680", value))
        rc.window_width = uint32_t(value);
    read_opt(t, "antialiasing", rc.antialiasing);
    // The names must follow the numbering given beside each member in RuntimeConfig, here nearest
    // 0 and bilinear 1. The three lists further down obey the same rule.
    read_choice(t, "texture_filtering", std::array{"nearest", "bilinear"},
                "[video] texture_filtering must be \"nearest\" or \"bilinear\": {}", rc.texture_filtering);
    read_choice(t, "fmv_filter", std::array{"nearest", "bilinear", "sharp", "bicubic"},
                "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": {}", rc.fmv_filter);
    read_choice(t, "renderer", std::array{"software", "opengl", "vulkan"},
                "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": {}", rc.renderer);
    read_opt(t, "offer_vulkan", rc.offer_vulkan);
    read_opt(t, "geometry_correction", rc.geometry_correction);
    read_opt(t, "perspective_texturing", rc.perspective_texturing);
    read_opt(t, "pgxp_cpu_mode", rc.pgxp_cpu_mode);
    read_opt(t, "pgxp_tolerance", rc.pgxp_tolerance);
    read_choice(t, "crt_filter", std::array{"raw", "crt", "composite", "trinitron"},
                "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": {}", rc.crt_filter);
    read_opt(t, "scanlines", rc.scanlines);
    // Read into a local so that the default of 0.5 stays when the key is absent.
    double strength = 0;
    if (read_opt(t, "scanline_strength", strength)) {
        // A NaN has no place between 0 and 1; clamping would keep it.
        if (std::isnan(strength))
            throw error("[video] scanline_strength must be a number: nan");
        // Out-of-range strengths are pulled to the nearest end and not refused: 1.7 becomes 1.0
        // and -0.2 becomes 0.0. Most numeric keys of this table throw instead.
        rc.scanline_strength = std::clamp(strength, 0.0, 1.0);
    }
    read_opt(t, "auto_skip_fmv", rc.auto_skip_fmv);
    read_opt(t, "offer_skip_fmv", rc.offer_skip_fmv);
    // Pairs each key with the member it fills, so three 32-bit words share one range test. These
    // take TOML integers, not hex strings; a TOML integer may itself be written as 0x80010000.
    const std::pair<const char*, uint32_t*> skip_words[] = {{"fmv_skip_total_table", &rc.fmv_skip_total_table},
                                                            {"fmv_skip_movie_id", &rc.fmv_skip_movie_id},
                                                            {"fmv_skip_end_total", &rc.fmv_skip_end_total}};
    for (const auto& [key, member] : skip_words)
        if (read_ranged(t, key, 0, kUint32Max, "[video]", "0..4294967295", value))
            *member = uint32_t(value);
    read_opt(t, "fmv_skip_no_xa", rc.fmv_skip_no_xa);
    // Tested by hand because its message differs from read_ranged's. The lower limit, 4, is also
    // the default.
    if (t.contains("fmv_skip_no_xa_hold")) {
        value = read_int(t, "fmv_skip_no_xa_hold");
        if (!in_range(value, 4, 3600))
            throw error("[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks");
        rc.fmv_skip_no_xa_hold = uint32_t(value);
    }
    read_opt(t, "low_latency_input", rc.low_latency_input);
    std::string text;
    // "vsync" is accepted as another word for "on", and "immediate" for "off". The match is
    // case-sensitive, and an absent key keeps the default, on.
    if (read_opt(t, "vsync", text)) {
        if (text == "on" || text == "vsync")
            rc.vsync = 1;
        else if (text == "off" || text == "immediate")
            rc.vsync = 0;
        else if (text == "adaptive")
            rc.vsync = -1;
        else
            throw error(fmt::format("[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\": {}", text));
    }
    read_opt(t, "frame_interpolation", rc.frame_interpolation);
    if (t.contains("frame_interpolation_fps")) {
        value = read_int(t, "frame_interpolation_fps");
        // Zero is the one value allowed below 90. Negative numbers fail here too, being non-zero
        // and under 90, so the next test needs only the upper limit.
        if (value != 0 && value < 90)
            throw error("[video] frame_interpolation_fps must be 0 (display) or >= 90");
        if (value > kInt32Max)
            throw error(fmt::format("[video] frame_interpolation_fps out of range (0, 90..2147483647): {}", value));
        rc.frame_interpolation_fps = int32_t(value);
    }
    read_opt(t, "offer_frame_interpolation", rc.offer_frame_interpolation);
    if (read_opt(t, "aspect_ratio", text)) {
        // Parsed into locals first, so the numerator and denominator in the record change together
        // and only after the text is accepted; otherwise they stay 4 and 3.
        int width = 0;
        int height = 0;
        if (!parse_aspect_ratio(text, width, height))
            throw error(fmt::format("[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than "
                                    "32:9 (e.g. \"4:3\", \"16:9\"): {}",
                                    text));
        rc.aspect_num = width;
        rc.aspect_den = height;
    }
}

void read_audio(const toml::value& root, RuntimeConfig& rc)
{
    if (!root.contains("audio"))
        return;
    const toml::value& t = toml::find(root, "audio");
    int64_t value = 0;
    // The value is in milliseconds, and an absent key keeps the default of 180.
    if (read_ranged(t, "buffer_ms", 30, 500, "[audio]", "30..500", value))
        rc.audio_buffer_ms = uint32_t(value);
    read_opt(t, "spu_hq", rc.spu_hq);
}

// The mode keys are read from weakest to strongest, each overwriting the last: default_analog, the
// per-player analog flags, default_mode, then p1_mode and p2_mode. With p1_analog = true and
// default_mode = "digital", default_mode has the last word for both players. Reordering these
// blocks changes which key wins.
void read_controller(const toml::value& root, RuntimeConfig& rc)
{
    if (!root.contains("controller"))
        return;
    const toml::value& t = toml::find(root, "controller");
    bool flag = false;
    if (read_opt(t, "default_analog", flag)) {
        // Modes are stored as 1 for analog and 2 for digital, so a false flag becomes 2, not 0.
        rc.p1_mode = rc.p2_mode = flag ? 1 : 2;
        rc.has_pad_modes = true;
    }
    if (read_opt(t, "p1_analog", flag)) {
        rc.p1_mode = flag ? 1 : 2;
        rc.has_pad_modes = true;
    }
    if (read_opt(t, "p2_analog", flag)) {
        rc.p2_mode = flag ? 1 : 2;
        rc.has_pad_modes = true;
    }
    std::string text;
    if (read_opt(t, "default_mode", text)) {
        // Sets both players, replacing whatever the boolean keys gave; a per-player mode below can
        // still change one of them.
        rc.p1_mode = rc.p2_mode = pad_mode_from_string(text, 1);
        rc.has_pad_modes = true;
    }
    if (read_opt(t, "p1_mode", text)) {
        rc.p1_mode = pad_mode_from_string(text, 1);
        rc.has_pad_modes = true;
    }
    if (read_opt(t, "p2_mode", text)) {
        rc.p2_mode = pad_mode_from_string(text, 1);
        rc.has_pad_modes = true;
    }
    // An empty device name counts as not given and leaves the flag false.
    if (read_opt(t, "p1_device", rc.p1_device))
        rc.has_p1_device = !rc.p1_device.empty();
    if (read_opt(t, "p2_device", rc.p2_device))
        rc.has_p2_device = !rc.p2_device.empty();
    read_opt(t, "lock_mode", rc.lock_mode);
    read_opt(t, "lock_device", rc.lock_device);
    int64_t value = 0;
    // The top of the range, 32767, is the largest signed 16-bit value. Zero is valid, and the flag
    // tells it apart from an absent key.
    if (read_ranged(t, "deadzone", 0, 32767, "[controller]", "0..32767", value)) {
        rc.has_deadzone = true;
        rc.deadzone = uint32_t(value);
    }
    if (t.contains("multitap_port")) {
        value = read_int(t, "multitap_port");
        if (value != 1 && value != 2)
            throw error(fmt::format("[controller] multitap_port must be 1 or 2, got {}", value));
        // The flag separates a port of 1 written in the file from the default, which is also 1.
        rc.has_multitap_port = true;
        rc.multitap_port = uint32_t(value);
    }
    rc.has_multitap_analog = read_opt(t, "multitap_analog", rc.multitap_analog);
    read_opt(t, "legacy_pad_config", rc.legacy_pad_config);
    if (read_ranged(t, "anti_deadzone", 0, 32767, "[controller]", "0..32767", value)) {
        rc.has_anti_deadzone = true;
        rc.anti_deadzone = uint32_t(value);
    }
}

} // namespace

// Starts from the defaults in RuntimeConfig and lets each table overwrite what it names. A missing
// table changes nothing, so a file with none of them gives the plain defaults. A bad value throws,
// and no record is returned.
RuntimeConfig parse_runtime_block(const toml::value& root, const fs::path& project_root)
{
    RuntimeConfig rc;
    // Must run before read_runtime: both write the language, and the one in [runtime] is meant to
    // be left standing.
    read_localization(root, rc);
    read_runtime(root, project_root, rc);
    read_muvelin(root, rc);
    read_video(root, rc);
    read_audio(root, rc);
    read_controller(root, rc);
    return rc;
}

} // namespace DUREzavorV4
