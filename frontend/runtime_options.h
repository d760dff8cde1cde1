// The runtime option variables (every choice the machine and the host frame act on), the
// host I/O state that bring-up creates, start-up's own record of the launch choices, and
// the configuration layers that write them in a fixed order: the game configuration, the
// user settings (with the repair of a broken settings file), the mod-owned rule and the
// environment. The launcher's answer and the last command-line overrides come later.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "netplay/netplay_config.h"
#include "runtime/config/config_loader.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
namespace DUREzavorV4 {
struct UserSettings;
}

// ---- Runtime option variables ----
extern int g_video_renderer;  // 0 software, 1 OpenGL, 2 Vulkan
extern int g_video_scale;
extern int g_video_win_w;     // 0: automatic
extern bool g_video_win_w_explicit;
extern int g_video_aa;
extern int g_video_texfilter;
extern int g_video_fmv_filter;
extern int g_video_geometry_correction;
extern int g_video_perspective_texturing;
extern int g_video_pgxp_cpu_mode;
extern double g_video_pgxp_tolerance;
extern int g_video_screen;    // 0 none, 1 crt, 2 composite, 3 trinitron
extern int g_video_scanlines;
extern double g_video_scanline_strength;
extern int g_video_aspect_num;
extern int g_video_aspect_den;
// The adaptive view: the host frame follows the window's shape with the display aspect,
// from 4:3 up to g_ws_adaptive_max_num:g_ws_adaptive_max_den (a mod selects it).
extern int g_ws_adaptive_view;
extern int g_ws_adaptive_max_num, g_ws_adaptive_max_den;
extern int g_fullscreen;      // 0 window, 1 desktop fullscreen, 2 exclusive
extern int g_video_vsync;     // swap interval: 1 on, 0 off, -1 adaptive
extern int g_low_latency_input;
extern int g_smooth_60fps;
extern int g_frame_interpolation;
extern int g_frame_interpolation_fps;
extern int g_frame_interpolation_blend;
extern int g_auto_skip_fmv;
extern int g_audio_spu_hq;
extern int g_rewind_enabled;
extern int g_rewind_depth;
extern int g_rewind_interval;
extern int g_hotkey_pad_rewind;
extern int g_hotkey_pad_save_state_menu;
extern int g_gl_fbo_present;
extern int g_turbo_loads_enabled;
extern int g_turbo_audio_sink_enabled;
extern int g_turbo_audio_sink_configured;  // the game configuration's opt-in
extern int g_turbo_load_wall_multiplier;
extern int g_turbo_load_release_frames;
extern uint32_t g_fmv_skip_total_table;
extern uint32_t g_fmv_skip_movie_id;
extern int g_fmv_skip_no_xa;
extern uint32_t g_fmv_skip_no_xa_hold;
extern uint32_t g_fmv_skip_end_total;
extern uint32_t g_ws_anchor_addr;
extern int g_ws_hud_sprt;
extern int g_ws_native_wide;
extern bool g_ws_engaged;
extern int g_force_digital_pads;
extern int g_netplay_local_viewport;
extern int g_netplay_local_viewport_aspect;
extern std::string g_lnch_settings_path;
extern std::string g_lnch_lobby_url;
extern std::string g_active_config_path;
// Chosen by mod plugins (-1: none).
extern int g_mod_load_multiplier;
extern int g_mod_release_frames;
extern int g_mod_disc_speed_divisor;
extern int g_mod_instant_budget;
extern std::string g_bezel_path;

// ---- Host I/O state ----
extern SDL_Window* sdl_window;
extern bool g_gl_active;
extern SDL_Renderer* sdl_renderer;
extern SDL_Texture* sdl_texture;
extern uint32_t* sdl_pixel_buf;
extern size_t sdl_pixel_buf_pixels;  // capacity of the staging buffer in pixels
extern int g_logical_w;
extern double g_guest_frame_period_ms;
extern double g_frame_period_ms;
inline constexpr double kNtscFramePeriodMs = 1000.0 / 59.94;
inline constexpr double kPalFramePeriodMs = 20.0;
inline constexpr uint32_t kPalVblankCycles = 677376;

// ---- Start-up's record of the launch choices ----
struct PlayerChoice {
    std::string device;  // "keyboard", "none", "auto", a controller name or GUID
    int pad_mode = 1;    // 1 analog, 2 digital
    int deadzone = 3277;
};

struct Startup {
    // The command line.
    std::string argv0;
    std::string bios_path = "bios/SCPH1001.BIN";
    bool bios_given = false;
    bool bios_given_on_command_line = false;
    bool has_game_arg = false;
    std::string game_arg;
    bool has_cli_disc = false;
    std::string cli_disc;
    bool has_cli_memcard_dir = false;
    std::string cli_memcard_dir;
    int cli_renderer = -1;
    bool has_cli_window_title = false;
    std::string cli_window_title;
    bool force_launcher = false;
    bool skip_launcher = false;
    PsxNetplayConfig netplay;

    // The game configuration (none: defaults).
    bool has_game = false;
    DUREzavorV4::GameConfig game;
    std::filesystem::path game_path;

    // Choices the layers, the launcher and the command line settle.
    std::filesystem::path disc_path;     // the current disc path
    std::filesystem::path mounted_disc;  // the disc bring-up mounted (empty: none)
    std::filesystem::path memcard_dir;   // the writable-state directory
    std::filesystem::path card_path[2];
    bool card_enabled[2] = {true, true};
    bool multitap_analog = true;
    std::string language = "en";
    std::vector<std::string> language_codes;
    std::vector<std::string> language_labels;
    PlayerChoice players[2] = {{"keyboard", 1, 3277}, {"none", 1, 3277}};
    int game_pad_modes[2] = {1, 1};
    int global_deadzone = 3277;
    int selected_disc = 1;
    bool has_selected_disc = false;
    std::string window_title = "DUREzavor";
    std::string player_name;
    bool settings_skip_launcher = false;
    // BIOS boot flags after the game configuration and the settings.
    bool bios_hle = true;
    bool bios_hle_keep_intro = false;
    bool fast_boot = false;
    bool settings_renderer_explicit = false;
    int offline_pad_count_settled = 2;
};

// ---- The layers ----
void apply_game_config(Startup& s);
// Loads settings.toml from the path (moving a file with a syntax error aside as ".bad",
// with a message) and lets every present value overwrite its variable.
void apply_user_settings(Startup& s, const std::filesystem::path& settings_path);
// The same, from a loaded record.
void apply_user_settings_record(Startup& s, const DUREzavorV4::UserSettings& settings);
void apply_mod_owned_rule();
void apply_environment_overrides();

// Hotkey pad codes: 0 (off), 1-21, 100-111 and above 1000 stay; the rest become `fallback`.
int normalize_hotkey_code(int code, int fallback);
inline constexpr int kDefaultRewindHotkey = 1272;
inline constexpr int kDefaultSaveStateMenuHotkey = 2040;
