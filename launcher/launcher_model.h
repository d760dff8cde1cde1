// The launcher model: everything behind the launcher screens, as plain data and operations
// with no drawing. One model is built per launcher run (launcher_model_init) from the
// host's game-information record and settings block; the screens only call the
// operations below, once per frame or on a click, on the main thread.
//
// Every operation takes the model first and does nothing (or returns 0, null, an empty
// text or -1) for a null model or an index out of range; values are clamped instead of
// refused; texts are cut silently to their arrays (paths at 511 characters). Label
// operations return constant texts or a static buffer valid until the next call of the
// same operation.
#pragma once

#include <cstdint>

#include "console_binds/other_console_binds.h"
#include "launcher/launcher_netplay.h"
#include "launcher/launcher_ng_capi.h"

struct LauncherModel;

// ---- System profiles ----------------------------------------------------------------

struct LauncherButtonName {
    const char* name;
    int index;
};

struct LauncherPadMode {
    int id;
    int button_count;
    const char* name;
};

// The constant description of one console for the screens.
struct LauncherSystemProfile {
    const char* id;
    const char* display_name;
    const char* alias_id;
    const char* media_noun;
    const LauncherButtonName* buttons;
    int button_count;
    const char* pad_image;
    const char* pad_image_analog;
    const char* pad_image_digital;
    int max_players;
    int reserved0;
    int key_slots; // key bindings per button (primary and alternate: 2)
    int reserved1;
    const LauncherPadMode* pad_modes;
    int pad_mode_count;
    int save_slot_count;
    int save_slot_columns;
    int reserved_ints[6];
    int feature_switches[12];
    int ws_cells_offered;
    int reserved2;
    int media_kind; // 1: a disc, checked by the host; otherwise a cartridge image with digests
    int reserved3;
    int (*media_verify)(LauncherModel* model, TavrixLauncherCDiscVerify* out);
    int hotkey_mask;
    const char* const* dashboard_panels;
    const char* const* settings_panels;
    const char* const* controller_panels;
    const char* const* screen_kind_names;
    int screen_kind_count;
    const char* const* media_patterns;
    int media_pattern_count;
    const char* media_picker_label;
    const char* const* renderer_names; // two names, or null
    int hide_sample_rate;
    const char* brand_image;
    int reserved4;
};

inline constexpr int kMediaKindDisc = 1;

extern const LauncherSystemProfile kSystemProfilePsx;
extern const LauncherButtonName kPsxPadButtons[24];

// The profile a console name selects and the players it allows (Super Nintendo and 2 for
// an unknown name unless `looks_like_psx`).
const LauncherSystemProfile* launcher_profile_for_console(const char* console_name, bool looks_like_psx,
                                                          int* players);
// Whether the profile is the PlayStation's ("psx").
bool launcher_profile_is_psx(const LauncherSystemProfile* profile);
// The profile's id ("psx", "nes", ...); "" without a profile or id.
const char* launcher_profile_id(const LauncherSystemProfile* profile);

// ---- The model ----------------------------------------------------------------------

enum LauncherView {
    LAUNCHER_VIEW_DASHBOARD = 0,
    LAUNCHER_VIEW_SETTINGS = 1,
    LAUNCHER_VIEW_CONTROLLER = 2,
    LAUNCHER_VIEW_NETPLAY = 3,
    LAUNCHER_VIEW_MODS = 4,
    LAUNCHER_VIEW_ASSIST = 5,
    LAUNCHER_VIEW_CREDITS = 6,
};

// How the screens ended (launch_result).
enum {
    LAUNCH_RUNNING = 0,
    LAUNCH_PLAY = 1,
    LAUNCH_CLOSED = 2,
    LAUNCH_RELAUNCH = 3,
};

inline constexpr int kLabelText = 32;
static_assert(kLabelText == kBindLabelText && TAVRIX_LAUNCHER_MAX_PLAYERS == kBindPlayersMax,
              "the binding operations write the model's labels and know its players");
inline constexpr int kHotkeyCount = 16;

struct LauncherModel {
    // What the host said. `info` is the record as given, with counts clamped and the
    // fields of features that are not offered cleared; zero without a record.
    TavrixLauncherCGameInfo info;
    bool has_info;
    char game_title[256];
    char region[64];
    const char* console_name;
    char media_noun[32];
    const LauncherSystemProfile* profile;
    int player_limit;
    int min_players_shown;
    int max_players_shown;

    // The working settings and the host's factory defaults.
    TavrixLauncherCSettings settings;
    TavrixLauncherCSettings default_settings;
    bool defaults_available;
    int32_t host_shortcut_key_defaults[8];
    int32_t host_shortcut_pad_defaults[8];

    // Media and disc set.
    bool media_chosen;
    char media_path[512];
    char media_label[128];
    char media_size_text[48];
    char media_sha1_hex[41];
    bool crc32_matched;
    bool sha256_matched;
    bool sha1_matched;
    char patched_media_path[512];
    char rom_patch_result[256];
    char password_text[128];  // another console's game password, as last read
    int disc_count;
    int disc_selected;
    char disc_paths[TAVRIX_LAUNCHER_MAX_DISCS][512];
    char disc_label_buf[TAVRIX_LAUNCHER_MAX_DISCS][32];
    TavrixLauncherCDiscVerify disc_verdict;

    // Memory cards: bit i of the mask = directory block i + 1 in use (valid only while
    // inspected).
    uint16_t card_used_mask[2];
    bool card_formatted[2];
    bool card_inspected[2];
    bool card_created[2];
    int card_replace_confirm_slot; // -1, or the slot whose "new card" waits for a yes
    char card_replace_pending_path[512];

    // Screens' state.
    int view;
    int launch_result;
    int config_player;
    char relaunch_exe[512];
    bool restore_confirm_open;
    bool netplay_start;
    bool skip_confirm_open;
    char netplay_lobby_name[96];
    char netplay_port_text[16];
    char netplay_address_text[64];
    char netplay_peer_text[64];
    LauncherNetplayState np;

    // BIOS choice and setup wizard.
    bool bios_ok;
    bool bios_unvalidated;
    bool bios_needs_rebuild;
    char bios_status[256];
    bool bios_confirm_open;
    char bios_pending_path[512];
    bool bios_switch_applied;
    char bios_previous_path[512];
    bool bios_regen_from_setup;
    bool bios_play_prompt_open;
    bool setup_open;
    int32_t setup_step;
    bool toolchain_auto_download;
    bool toolchain_ready;
    bool toolchain_update_available;
    bool toolchain_update_skipped;
    char toolchain_version[64];
    char toolchain_latest_version[64];
    char toolchain_zip_path[512];
    bool build_done;

    // Background job.
    bool job_running;
    float job_pulse;
    float job_progress;
    char job_title[128];
    char job_status[256];
    char job_error[256];
    bool pgo_confirm_open;
    bool fmv_timing_confirm_open;

    // Players and capture.
    int32_t player_pad_index[TAVRIX_LAUNCHER_MAX_PLAYERS];
    char player_pad_name[TAVRIX_LAUNCHER_MAX_PLAYERS][64];
    bool capture_active;
    int32_t capture_button;
    int32_t capture_slot;
    bool capture_pad;
    bool map_all_active;
    bool map_all_pad;
    int32_t map_all_step;
    bool capture_mouse_ok;
    bool wait_release; // the pad capture waits until the player's controller is at rest
    bool camera_capture;
    int32_t camera_index;
    bool assist_capture;
    bool hotkey_capture;
    int32_t hotkey_index;

    // Binding texts the screens draw.
    char binding_name[TAVRIX_LAUNCHER_BUTTONS][kLabelText];
    char key_label[TAVRIX_LAUNCHER_MAX_PLAYERS][TAVRIX_LAUNCHER_BUTTONS][kLabelText];
    char alt_key_label[TAVRIX_LAUNCHER_MAX_PLAYERS][TAVRIX_LAUNCHER_BUTTONS][kLabelText];
    char pad_label[TAVRIX_LAUNCHER_MAX_PLAYERS][TAVRIX_LAUNCHER_BUTTONS][kLabelText];
    char hotkey_label[kHotkeyCount][kLabelText];

    // Other consoles: the NES camera keys' labels and the Zapper switches.
    NesBindsShown nes_binds;
    TavrixLauncherCTpakInfo tpak_info[4];  // the host's inspection of each port's cartridge
    bool tpak_valid[4];  // that inspection succeeded
    bool msu1_offer;     // the MSU-1 patch may be applied to the selected medium
    bool msu1_done;      // applied or declined

    // Mods view: the sub-view (0 features, 1 installed packages), the selected rows, the
    // search shared by both screens and their status line.
    int32_t mod_view;
    int32_t mod_selected_package;
    int32_t mod_selected_feature;
    char mod_search[96];
    char mod_status[256];
};

// ---- Initialisation and commit -------------------------------------------------------

void launcher_model_init(LauncherModel* model, const TavrixLauncherCSettings* settings,
                         const TavrixLauncherCGameInfo* info, const char* initial_media_path);
// Copies the working settings whole into the caller's block.
void launcher_model_commit(const LauncherModel* model, TavrixLauncherCSettings* out);

// ---- Media, disc set ------------------------------------------------------------------

int launcher_model_set_rom(LauncherModel* model, const char* path);
const char* launcher_model_rom_path(const LauncherModel* model);
const char* launcher_model_effective_rom_path(const LauncherModel* model);
int launcher_model_rom_verified(const LauncherModel* model);
int launcher_model_disc_count(const LauncherModel* model);
int launcher_model_disc_selected(const LauncherModel* model);
int launcher_model_disc_number(const LauncherModel* model, int index);
const char* launcher_model_disc_label(LauncherModel* model, int index);
const char* launcher_model_disc_path(const LauncherModel* model, int index);
const char* launcher_model_disc_suggested_name(const LauncherModel* model, int index);
int launcher_model_disc_ready(const LauncherModel* model, int index);
int launcher_model_discs_ready_count(const LauncherModel* model);
void launcher_model_select_disc(LauncherModel* model, int index);
void launcher_model_set_disc_path(LauncherModel* model, int index, const char* path);
int launcher_model_autofill_sibling_discs(LauncherModel* model);

// ---- Views and restore -----------------------------------------------------------------

void launcher_model_set_view(LauncherModel* model, int view);
void launcher_model_open_config(LauncherModel* model, int player);
int launcher_model_can_restore_defaults(const LauncherModel* model);
void launcher_model_request_restore_defaults(LauncherModel* model);
void launcher_model_cancel_restore_defaults(LauncherModel* model);
void launcher_model_restore_defaults(LauncherModel* model);

// ---- Settings rows -----------------------------------------------------------------------

void launcher_model_cycle_scale(LauncherModel* model);
void launcher_model_toggle_filter(LauncherModel* model);
void launcher_model_cycle_scaling_filter(LauncherModel* model);
const char* launcher_model_scaling_filter_label(const LauncherModel* model);
void launcher_model_toggle_affine_filter(LauncherModel* model);
void launcher_model_toggle_widescreen(LauncherModel* model);
void launcher_model_toggle_adaptive_view(LauncherModel* model);
void launcher_model_cycle_view_mode(LauncherModel* model);
const char* launcher_model_view_mode_label(const LauncherModel* model);
void launcher_model_cycle_display_layout(LauncherModel* model);
const char* launcher_model_display_layout_label(const LauncherModel* model);
int launcher_model_ws_cells_delta(LauncherModel* model, int step);
const char* launcher_model_ws_cells_label(const LauncherModel* model);
int launcher_model_aspect_offered(const LauncherModel* model, int kind);
void launcher_model_cycle_aspect(LauncherModel* model);
const char* launcher_model_aspect_label(const LauncherModel* model);
void launcher_model_cycle_freq(LauncherModel* model);
void launcher_model_volume_delta(LauncherModel* model, int step);
void launcher_model_cycle_window_size(LauncherModel* model);
const char* launcher_model_window_size_label(const LauncherModel* model);
void launcher_model_toggle_renderer(LauncherModel* model);
const char* launcher_model_renderer_label(const LauncherModel* model);
void launcher_model_cycle_supersampling(LauncherModel* model);
const char* launcher_model_supersampling_label(const LauncherModel* model);
void launcher_model_cycle_aa(LauncherModel* model);
const char* launcher_model_aa_label(const LauncherModel* model);
void launcher_model_toggle_texture_filter(LauncherModel* model);
const char* launcher_model_texture_filter_label(const LauncherModel* model);
void launcher_model_cycle_fmv_filter(LauncherModel* model);
const char* launcher_model_fmv_filter_label(const LauncherModel* model);
void launcher_model_set_shader_path(LauncherModel* model, const char* path);
void launcher_model_clear_shader_path(LauncherModel* model);
int launcher_model_toggle_geometry_correction(LauncherModel* model);
int launcher_model_geometry_correction_inert(const LauncherModel* model);
void launcher_model_toggle_perspective_texturing(LauncherModel* model);
int launcher_model_cycle_screen_kind(LauncherModel* model);
const char* launcher_model_screen_kind_label(const LauncherModel* model);
int launcher_model_toggle_frame_interp(LauncherModel* model);
void launcher_model_cycle_interp_fps(LauncherModel* model);
const char* launcher_model_interp_fps_label(const LauncherModel* model);
void launcher_model_toggle_spu_hq(LauncherModel* model);
void launcher_model_toggle_rewind_enabled(LauncherModel* model);
void launcher_model_cycle_rewind_depth(LauncherModel* model);
const char* launcher_model_rewind_depth_label(const LauncherModel* model);
void launcher_model_cycle_rewind_interval(LauncherModel* model);
const char* launcher_model_rewind_interval_label(const LauncherModel* model);
void launcher_model_cycle_vsync(LauncherModel* model);
const char* launcher_model_vsync_label(const LauncherModel* model);
int launcher_model_toggle_skip_fmv(LauncherModel* model);
int launcher_model_toggle_turbo_loads(LauncherModel* model);
void launcher_model_cycle_fullscreen(LauncherModel* model);
int launcher_model_toggle_fullscreen(LauncherModel* model);
const char* launcher_model_fullscreen_label(const LauncherModel* model);
void launcher_model_cycle_language(LauncherModel* model);
const char* launcher_model_language_label(const LauncherModel* model);

// ---- Memory cards, multitap, audio device ---------------------------------------------

void launcher_model_set_memcard_path(LauncherModel* model, int slot, const char* path);
void launcher_model_toggle_memcard(LauncherModel* model, int slot);
// Creates a formatted card at the path. When a file already exists there nothing is
// written: the slot waits for launcher_model_confirm_replace_memcard (or the cancel).
void launcher_model_new_memcard(LauncherModel* model, int slot, const char* path);
int launcher_model_memcard_replace_pending(const LauncherModel* model, int slot);
void launcher_model_confirm_replace_memcard(LauncherModel* model);
void launcher_model_cancel_replace_memcard(LauncherModel* model);
// Used blocks of the slot's card out of 15, or -1 while the card was not inspected.
int launcher_model_memcard_used_blocks(const LauncherModel* model, int slot);
// "%d / 15 blocks used", or "Usage unknown" for a card that was not inspected.
const char* launcher_model_memcard_usage_label(const LauncherModel* model, int slot);
int tavrixui_memcard_format_file(const char* path);
// Asks the host for the slot's card summary (initialisation, a new path, a new card).
void lm_inspect_card(LauncherModel* model, int slot);
int launcher_model_multitap_available(const LauncherModel* model);
int launcher_model_multitap_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap(LauncherModel* model);
int launcher_model_visible_player_count(const LauncherModel* model);
int launcher_model_multitap_analog_available(const LauncherModel* model);
int launcher_model_multitap_analog_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap_analog(LauncherModel* model);
void launcher_model_set_audio_device(LauncherModel* model, const char* name);
const char* launcher_model_audio_device_label(const LauncherModel* model);

// ---- BIOS choice and setup flow ---------------------------------------------------------

void launcher_model_refresh_bios_status(LauncherModel* model);
void launcher_model_set_bios_path(LauncherModel* model, const char* path);
void launcher_model_request_bios_path(LauncherModel* model, const char* path);
void launcher_model_bios_confirm_cancel(LauncherModel* model);
void launcher_model_bios_confirm_accept(LauncherModel* model);
int launcher_model_bios_blocks_play(const LauncherModel* model);
void launcher_model_bios_play_prompt(LauncherModel* model);
void launcher_model_bios_play_cancel(LauncherModel* model);
void launcher_model_bios_play_use_virezazi(LauncherModel* model);
void launcher_model_bios_play_generate(LauncherModel* model);
int launcher_model_setup_media_confirm_only(const LauncherModel* model);
int launcher_model_setup_needs_bios_regen(const LauncherModel* model);
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* model);
int launcher_model_can_start_bios_regen(const LauncherModel* model);
void launcher_model_setup_start_bios_regen(LauncherModel* model);
int launcher_model_can_finish_setup(const LauncherModel* model);
void launcher_model_finish_setup(LauncherModel* model);
int launcher_model_can_launch(const LauncherModel* model);
int launcher_model_netplay_disc_ok(const LauncherModel* model);
int launcher_model_can_advance_toolchain(const LauncherModel* model);
void launcher_model_skip_toolchain_update(LauncherModel* model);
void lm_bios_kick_generate(LauncherModel* model);
int lm_persist_setup_sidecars(LauncherModel* model);
// Initialisation's share: the wizard's opening state (when setup is offered).
void lm_setup_init(LauncherModel* model);
// Back to the BIOS before a tentative switch (persisted).
void lm_bios_switch_back(LauncherModel* model);
// A tentative switch becomes the choice (pending and previous paths emptied).
void lm_bios_switch_confirm(LauncherModel* model);
// Where the sidecar files go besides the current directory: the executable's directory
// unless the host named another (null restores the executable's).
void launcher_set_program_dir(const char* dir);

// ---- Background jobs ----------------------------------------------------------------------

void launcher_model_start_prepare_disc(LauncherModel* model, const char* path);
void launcher_model_start_rebuild(LauncherModel* model);
void launcher_model_request_pgo_optimize(LauncherModel* model);
void launcher_model_pgo_confirm_cancel(LauncherModel* model);
void launcher_model_pgo_confirm_accept(LauncherModel* model);
void launcher_model_request_fmv_timing_optimize(LauncherModel* model);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* model);
void launcher_model_fmv_timing_confirm_accept(LauncherModel* model);
void launcher_model_start_ensure_toolchain(LauncherModel* model);
void launcher_model_poll_prepare_disc(LauncherModel* model);
// The launcher is closing: a running job is cancelled (its child processes killed with
// their group) and its worker joined; its result is dropped.
void launcher_jobs_shutdown();

// ---- Players, input sources and capture -------------------------------------------------

void launcher_model_set_source(LauncherModel* model, int player, int source, int32_t pad_index, const char* name,
                               const char* guid);
int launcher_model_cycle_player_src(LauncherModel* model, int player);
void launcher_model_set_mouse_source(LauncherModel* model, int with_mouse);
void launcher_model_set_pad_mode(LauncherModel* model, int player, int mode);
int launcher_model_active_button_count(const LauncherModel* model, int player);
void launcher_model_deadzone_delta(LauncherModel* model, int player, int delta);
int launcher_model_cycle_deadzone_pct(LauncherModel* model);
const char* launcher_model_deadzone_pct_label(const LauncherModel* model);
void launcher_model_set_mouse_sensitivity(LauncherModel* model, float value);
void launcher_model_toggle_mouse_invert_x(LauncherModel* model);
void launcher_model_toggle_mouse_invert_y(LauncherModel* model);
void launcher_model_set_mouse_bind(LauncherModel* model, int button, int pad_button);
void launcher_model_set_gyro_sensitivity(LauncherModel* model, float value);
void launcher_model_request_skip_toggle(LauncherModel* model);
void launcher_model_skip_confirm(LauncherModel* model);
void launcher_model_skip_cancel(LauncherModel* model);
const char* launcher_model_scale_label(const LauncherModel* model);
const char* launcher_model_freq_label(const LauncherModel* model);
const char* launcher_model_player_src_label(const LauncherModel* model, int player);
const char* launcher_button_name(int index);
const char* launcher_hotkey_name(int index);
const char* launcher_view_name(int index);

void launcher_model_begin_capture(LauncherModel* model, int button);
void launcher_model_begin_capture_slot(LauncherModel* model, int button, int slot);
void launcher_model_begin_pad_capture(LauncherModel* model, int button);
void launcher_model_begin_map_all(LauncherModel* model);
void launcher_model_map_all_advance(LauncherModel* model);
void launcher_model_begin_assist_capture(LauncherModel* model, int index, int pad);
void launcher_model_set_captured_key(LauncherModel* model, int32_t code);
void launcher_model_set_captured_pad(LauncherModel* model, int32_t code);
void launcher_model_cancel_capture(LauncherModel* model);
void launcher_model_begin_hk_capture(LauncherModel* model, int index);
void launcher_model_cancel_hk_capture(LauncherModel* model);
void launcher_model_begin_camera_capture(LauncherModel* model, int index);
void launcher_model_cancel_camera_capture(LauncherModel* model);
void launcher_model_reset_player_bindings(LauncherModel* model, int player);
void launcher_model_reset_assist_bindings(LauncherModel* model);

// The map-all order as PS1 input indices.
extern const int kPsxGamepadBindOrder[24];

// ---- Texts ---------------------------------------------------------------------------------

const char* launcher_i18n_language();
const char* launcher_i18n_text(const char* text);
