// settings.toml: the player's own choices, beside the executable. Read leniently (a bad
// value is dropped and the setting keeps its default), written back in one fixed text.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace DUREzavorV4 {

inline constexpr int kSettingsPlayers = 5;

// Every setting is optional: its `has_` flag says whether the file gave it (or, when
// saving, whether it is written). The value holds the default until a key replaces it.
struct UserSettings {
    bool parse_failed = false;   // the file exists but does not parse
    // Why it did not: it could not be read at all, it is not UTF-8 text, or it is not valid
    // TOML; and the reader's own words for it (naming the file).
    enum class Failure { none, unreadable, not_utf8, syntax };
    Failure failure = Failure::none;
    std::string failure_detail;

    bool has_renderer = false;
    int32_t renderer = 1;                  // 0 software, 1 OpenGL, 2 Vulkan
    bool has_supersampling = false;
    int32_t supersampling = 1;
    bool has_window_width = false;
    int32_t window_width = 1280;
    bool has_antialiasing = false;
    bool antialiasing = true;
    bool has_texture_filtering = false;
    int32_t texture_filtering = 0;         // 0 nearest, 1 bilinear
    bool has_fmv_filter = false;
    int32_t fmv_filter = 0;                // 0 nearest, 1 bilinear, 2 sharp, 3 bicubic
    bool has_geometry_correction = false;
    bool geometry_correction = false;
    bool has_perspective_texturing = false;
    bool perspective_texturing = false;
    bool has_crt_filter = false;
    int32_t crt_filter = 0;                // 0 raw, 1 crt, 2 composite, 3 trinitron
    bool has_scanlines = false;
    bool scanlines = false;
    bool has_scanline_strength = false;
    double scanline_strength = 0.5;
    bool has_auto_skip_fmv = false;
    bool auto_skip_fmv = false;
    bool has_turbo_loads = false;
    bool turbo_loads = false;              // read, never written back
    bool has_fast_boot = false;
    bool fast_boot = false;
    bool has_bios_hle = false;
    bool bios_hle = false;
    bool has_fullscreen = false;
    int32_t fullscreen = 0;                // 0 windowed, 1 desktop resolution, 2 exclusive
    bool has_low_latency_input = false;
    bool low_latency_input = true;
    bool has_vsync = false;
    int32_t vsync = 1;                     // 1 on, 0 off, -1 adaptive
    bool has_frame_interpolation = false;
    bool frame_interpolation = false;
    bool has_frame_interpolation_fps = false;
    int32_t frame_interpolation_fps = 0;
    bool has_skip_launcher = false;
    bool skip_launcher = false;
    bool has_player_name = false;
    std::string player_name;
    bool has_lobby_url = false;
    std::string lobby_url;
    bool has_aspect_ratio = false;
    int32_t aspect_num = 4;
    int32_t aspect_den = 3;
    bool has_adaptive_view = false;
    bool adaptive_view = false;
    bool has_rewind = false;
    bool rewind = false;
    bool has_rewind_depth = false;
    int32_t rewind_depth = 50;
    bool has_rewind_interval = false;
    int32_t rewind_interval = 15;
    bool has_rewind_pad = false;
    int32_t rewind_pad = 1272;             // pad hotkey code: Back + right stick button
    bool has_save_state_menu_pad = false;
    int32_t save_state_menu_pad = 2040;    // Back + right shoulder
    bool has_spu_hq = false;
    bool spu_hq = false;
    bool has_frequency = false;
    int32_t frequency = 44100;
    bool has_bios_path = false;
    std::filesystem::path bios_path;
    bool has_disc_path = false;
    std::filesystem::path disc_path;
    bool has_disc_selected = false;
    int32_t disc_selected = 1;
    bool has_memcard_dir = false;
    std::filesystem::path memcard_dir;
    bool has_card1 = false;
    std::filesystem::path card1;
    bool has_card2 = false;
    std::filesystem::path card2;
    bool has_enable1 = false;
    bool enable1 = true;
    bool has_enable2 = false;
    bool enable2 = true;
    std::array<bool, kSettingsPlayers> has_device{};
    std::array<std::string, kSettingsPlayers> device{"keyboard", "none", "none", "none", "none"};
    std::array<bool, kSettingsPlayers> has_pad_mode{};
    std::array<int32_t, kSettingsPlayers> pad_mode{1, 1, 1, 1, 1};   // 1 analog, 2 digital
    std::array<bool, kSettingsPlayers> has_pad_deadzone{};
    std::array<int32_t, kSettingsPlayers> pad_deadzone{3277, 3277, 3277, 3277, 3277};
    bool has_deadzone = false;
    int32_t deadzone = 3277;
    bool has_multitap = false;
    bool multitap = true;
    bool has_multitap_analog = false;
    bool multitap_analog = true;
    bool has_language = false;
    std::string language = "en";
    bool has_timing_mode = false;
    std::string timing_mode = "stock";
    bool has_extra_early = false;
    int32_t extra_early = 0;
    bool has_extra_late = false;
    int32_t extra_late = 0;

    bool operator==(const UserSettings&) const = default;
};

// Never fails: an empty path or a missing file gives the defaults; a file that does not
// parse gives the defaults with parse_failed set.
UserSettings load_user_settings(const std::filesystem::path& path);

// Writes the present members. The file is replaced whole (never left half written); true
// when the new file is in place.
bool save_user_settings(const std::filesystem::path& path, const UserSettings& settings);

// Sets one boolean of game.toml's [controller] table, keeping the rest of the text. False,
// with the file untouched, for an empty key or a file that exists but cannot be read.
bool upsert_game_toml_controller_bool(const std::filesystem::path& game_toml, const std::string& key, bool value);

// game.toml's pad mode: "analog" 1, "digital" 2, any other text the fallback (any case).
// "hybrid" throws: it is a mod policy, not a game.toml value.
int pad_mode_from_string(const std::string& text, int fallback);
// settings.toml's pad mode: "analog" and "hybrid" 1, "digital" 2, else the fallback.
int pad_mode_from_settings_string(const std::string& text, int fallback);
// "digital" for 2, "analog" for anything else.
std::string pad_mode_to_string(int mode);
// "W:H" with both in 1..99 and a ratio from 4:3 to 32:9; the outputs change only on success.
bool parse_aspect_ratio(const std::string& text, int& width, int& height);

} // namespace DUREzavorV4
