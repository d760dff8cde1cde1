/* The launcher's C interface: the records the host (the frontend) fills before it runs the
   launcher window, the callbacks it lends, and the entry points. The layout of every record
   is part of the interface: fields keep their order and widths, including the fields of
   features other consoles use, which this host leaves zero. Zero or null means "not
   offered" or "none" throughout; the host zero-fills a record before setting fields. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct TavrixLauncherCModProvider;      /* the mod runtime's callback table */
struct TavrixLauncherCNetplayCallbacks; /* netplay screens' table (not offered here) */

/* Results of tavrix_launcher_run_window. */
enum {
    TAVRIX_LAUNCHER_PLAY = 0,
    TAVRIX_LAUNCHER_QUIT = 1,
    TAVRIX_LAUNCHER_WINDOW_FAILED = 2,
    TAVRIX_LAUNCHER_RELAUNCH = 3,
};

#define TAVRIX_LAUNCHER_MAX_PLAYERS 8
#define TAVRIX_LAUNCHER_BUTTONS 24
#define TAVRIX_LAUNCHER_PATH 512
#define TAVRIX_LAUNCHER_MAX_DISCS 8

/* One disc of a multi-disc game. */
typedef struct TavrixLauncherCDisc {
    int32_t number;      /* 0 or less: the entry's position plus 1 */
    const char* label;   /* null or empty: "Disc %d" */
    const char* path;    /* default image path, may be null */
} TavrixLauncherCDisc;

typedef struct TavrixLauncherCDiscVerify {
    char serial[16];
    char region[8];
    uint8_t identified;
    int32_t verdict;     /* 1 good, 2 usable with a warning, 3 bad */
    int32_t track_count;
    uint8_t netplay_match;
    char fingerprint[65];
    char message[160]; /* with netplay: the netplay note; without: why a bad disc is bad */
} TavrixLauncherCDiscVerify;

typedef struct TavrixLauncherCBiosVerify {
    int32_t usable;
    int32_t unvalidated;   /* valid size, CRC-32 other than the validated dump's */
    char message[160];
    int32_t needs_rebuild; /* valid, but not translated into this build */
} TavrixLauncherCBiosVerify;

typedef struct TavrixLauncherCMemcard {
    int32_t formatted;     /* 128 KiB and begins "MC" */
    int32_t used_blocks;
    uint8_t block_used[15];
} TavrixLauncherCMemcard;

/* A Game Boy cartridge in a Transfer Pak port (another console's accessory), as the host's
   inspection found it. */
typedef struct TavrixLauncherCTpakInfo {
    uint32_t host_word;      /* the host's own; the launcher does not read it */
    char title[96];          /* the cartridge's title; empty: the file name is shown */
    char trainer[32];        /* the trainer name in its battery save; empty: none */
    char trainer_id[16];     /* the trainer's ID; empty: none */
    int32_t art;             /* 1 red, 2 blue, 3 yellow, 4 green; other values: the empty cartridge */
} TavrixLauncherCTpakInfo;

/* Host callbacks; each returns non-zero on success. */
typedef int (*TavrixLauncherCDiscVerifyFn)(const char* path, TavrixLauncherCDiscVerify* out);
typedef int (*TavrixLauncherCMemcardInspectFn)(const char* path, TavrixLauncherCMemcard* out);
typedef int (*TavrixLauncherCBiosVerifyFn)(const char* path, TavrixLauncherCBiosVerify* out);
/* Fills `out` (zeroed by the launcher) for the cartridge at rom_path with its battery save
   (null: the runtime's default); non-zero when filled. */
typedef int (*TavrixLauncherCTpakInspectFn)(const char* rom_path, const char* save_path, TavrixLauncherCTpakInfo* out);
/* Progress of a background job: fraction 0-1 (negative: unknown), an optional text. */
typedef void (*TavrixLauncherCProgressFn)(void* job, float fraction, const char* text);
typedef int (*TavrixLauncherCPrepareDiscFn)(const char* input_path, char* output_path, size_t output_size,
                                            char* message, size_t message_size);
typedef int (*TavrixLauncherCPrepareDiscProgressFn)(const char* input_path, char* output_path, size_t output_size,
                                                    char* message, size_t message_size,
                                                    TavrixLauncherCProgressFn progress, void* job);
typedef int (*TavrixLauncherCBuildFn)(const char* media_path, char* output_path, size_t output_size, char* message,
                                      size_t message_size, TavrixLauncherCProgressFn progress, void* job);
typedef int (*TavrixLauncherCToolchainCheckFn)(void);
/* mode 0 installs from the zip, 1 downloads and installs, 2 downloads an update. */
typedef int (*TavrixLauncherCToolchainEnsureFn)(int mode, const char* zip_path, char* message, size_t message_size,
                                                TavrixLauncherCProgressFn progress, void* job);
typedef int (*TavrixLauncherCToolchainUpdateCheckFn)(char* current_version, size_t current_size,
                                                     char* latest_version, size_t latest_size);
typedef int (*TavrixLauncherCToolchainHintFn)(char* text, size_t text_size);
typedef int (*TavrixLauncherCMediaSelectedFn)(void* user, const char* media_path, const char* bios_path);
typedef int (*TavrixLauncherCDiscSetSelectedFn)(void* user, const char* const* disc_paths, int disc_count,
                                                const char* bios_path);

/* The settings block: filled by the host before the call, copied back whole on play and
   relaunch. Texts are NUL-terminated fixed arrays. */
typedef struct TavrixLauncherCSettings {
    int32_t output_filter_mode;   /* 2 once a shader preset is chosen */
    int32_t window_scale;         /* 1-6 */
    int32_t fullscreen_mode;      /* 0 off, 1 borderless, 2 exclusive */
    int32_t reserved_host0;
    int32_t linear_filter;
    int32_t widescreen_fixed;
    int32_t reserved_host1;       /* this host: the same as widescreen_fixed */
    int32_t reserved_host2;       /* this host: 1 */
    int32_t audio_rate;           /* Hz */
    int32_t volume;               /* 0-100 */
    int32_t player_source[TAVRIX_LAUNCHER_MAX_PLAYERS]; /* 0 none, 1 keyboard, 2 gamepad */
    int32_t deadzone[TAVRIX_LAUNCHER_MAX_PLAYERS];      /* percent */
    int32_t skip_launcher;
    int32_t msu1_enabled;
    char msu1_dir[TAVRIX_LAUNCHER_PATH];
    int32_t pad_type[TAVRIX_LAUNCHER_MAX_PLAYERS];      /* 1 analog, 2 d-pad */
    int32_t aspect;               /* 0 4:3, 1 16:9, 2 21:9, or a view-mode index */
    int32_t window_width;         /* 960, 1280, 1600, 1920 */
    int32_t renderer;             /* index into renderer_labels */
    int32_t supersampling;        /* 1-4 */
    int32_t antialias;            /* 0, 2, 4, 8 */
    int32_t texture_filter;
    int32_t screen_kind;
    int32_t frame_interp;
    int32_t interp_fps;           /* 0 display refresh, 90, 120, 144, 165, 240 */
    int32_t spu_hq;
    int32_t skip_fmv;
    int32_t turbo_loads;
    int32_t language;             /* index into language_labels */
    char bios_path[TAVRIX_LAUNCHER_PATH];  /* empty: the built-in BIOS */
    char memcard_path[2][TAVRIX_LAUNCHER_PATH];
    int32_t memcard_enabled[2];
    char audio_device[128];       /* empty: the system default */
    char tpak_rom_path[4][TAVRIX_LAUNCHER_PATH];
    char tpak_save_path[4][TAVRIX_LAUNCHER_PATH];
    int32_t tpak_enabled[4];
    int32_t mouse_enabled;
    float mouse_sensitivity;      /* 0.01-0.5 */
    int32_t mouse_invert_x;
    int32_t mouse_invert_y;
    int32_t mouse_binds[3];       /* pad button per mouse button, -1 none */
    int32_t integer_scale;
    int32_t hdpack_enabled;
    char hdpack_dir[TAVRIX_LAUNCHER_PATH];
    int32_t ws_cells;             /* 1-16; 0 means 8 */
    int32_t adaptive_view;
    /* netplay (not used without netplay) */
    int32_t netplay_requested;
    char netplay_player_name[64];
    int32_t netplay_slot;
    int32_t netplay_slots;
    int32_t netplay_input_player;
    int32_t netplay_delay;
    uint32_t netplay_session_id;
    char netplay_bind[64];
    char netplay_peer[64];
    char netplay_lobby_url[256];
    char player_pad_guid[TAVRIX_LAUNCHER_MAX_PLAYERS][40];
    float gyro_sensitivity;       /* 0.25-4 */
    int32_t sharp_fractional;
    int32_t affine_filter;
    /* another console's light sensor */
    int32_t solar_mode;
    int32_t solar_level;
    char solar_location[64];
    int32_t display_layout;
    int32_t geometry_correction;
    int32_t perspective_texturing;
    int32_t multitap;
    int32_t multitap_analog;
    int32_t screens_reserved;
    int32_t key_binds[TAVRIX_LAUNCHER_MAX_PLAYERS][TAVRIX_LAUNCHER_BUTTONS];
    int32_t pad_binds[TAVRIX_LAUNCHER_MAX_PLAYERS][TAVRIX_LAUNCHER_BUTTONS];
    int32_t player_count;
    int32_t host_shortcut_keys[8];
    int32_t host_shortcut_pads[8];
    int32_t rewind_depth;         /* 50, 100, 150, 200 */
    int32_t rewind_interval;      /* 1, 4, 8, 12, 15, 30 */
    int32_t identity_setting;
    char shader_path[TAVRIX_LAUNCHER_PATH];
    int32_t fmv_filter;           /* 1 nearest, 2 bilinear, 3 sharp, 4 bicubic */
    int32_t vsync_mode;           /* 1 on, 2 off, 3 adaptive */
    int32_t rom_patch_enabled;
    char rom_patch_path[TAVRIX_LAUNCHER_PATH];
    char rom_patch_output[TAVRIX_LAUNCHER_PATH];
    int32_t rewind_enabled;
    int32_t selected_disc;        /* 1-based; 0 none */
    int32_t virtual_stylus;
    int32_t assist_enabled;       /* the host's optional assist mode */
    int32_t fast_forward_speed;   /* target speed while fast-forward is held */
    /* other consoles: the light sensor's place and full-sun level, and the last ROM patch */
    char solar_zip[16];
    char solar_country[8];
    int32_t solar_full_sun;       /* W/m^2, 300-1200; 0 or less: not set */
    char rom_patch_source[TAVRIX_LAUNCHER_PATH]; /* the media the last preparation worked on */
    char rom_patch_sha1[41];      /* lower-case hex SHA-1 of the patched ROM */
    char rom_patch_crc32[9];      /* "%08x" of the patched ROM's CRC-32 */
    /* the match the netplay service launched (its launch record, copied whole); the
       first 32-bit value is non-zero when there is one */
    uint8_t netplay_launch[180];
} TavrixLauncherCSettings;

/* What the host tells the launcher about the game. */
typedef struct TavrixLauncherCGameInfo {
    const char* title;
    const char* region;
    uint32_t expected_crc32;
    int32_t has_expected_crc32;
    const uint8_t (*expected_sha256)[32];
    size_t expected_sha256_count;
    const char* const* expected_sha1;
    size_t expected_sha1_count;
    int32_t widescreen_fixed_offered;
    int32_t max_players;          /* 0 means 2; clamped to 1-8 */
    int32_t msu1_offered;
    const void* msu1_data;
    const char* msu1_patch_path;
    const char* sram_path;
    const char* console_name;     /* selects the system profile */
    const char* console_id;       /* selects the palette */
    const char* config_ini_path;
    const char* keybinds_path;
    int32_t input_sources_offered;
    int32_t pad_type_selectable;
    int32_t fixed_pad_type;
    int32_t hide_controller_panel;
    int32_t aspect_flags;         /* bit 1: 16:9, bit 2: 21:9 */
    int32_t window_size_offered;
    int32_t renderer_offered;
    int32_t supersampling_offered;
    int32_t antialias_offered;
    int32_t texture_filter_offered;
    int32_t screen_kind_offered;
    int32_t frame_interp_offered;
    int32_t spu_hq_offered;
    int32_t skip_fmv_offered;
    int32_t reserved_offer0;
    int32_t bios_selectable;
    int32_t deadzone_offered;
    const char* media_noun;       /* null: "ROM" */
    const char* const* language_labels;
    int32_t language_count;
    TavrixLauncherCDiscVerifyFn disc_verify;
    TavrixLauncherCMemcardInspectFn memcard_inspect;
    const void* screens_data;
    const char* const* view_mode_labels;
    int32_t view_mode_count;
    int32_t reserved_offer1;
    const void* audio_extra_labels;
    int32_t audio_extra_count;
    const char* const* renderer_labels;
    int32_t renderer_count;
    int32_t tpak_count;           /* clamped 0-4 */
    TavrixLauncherCTpakInspectFn tpak_inspect;
    int32_t controller_config_offered;
    int32_t mouse_offered;
    int32_t integer_scale_offered;
    int32_t hdpack_offered;
    /* another console's stored game password (save file and offset) */
    const char* password_text;
    size_t password_text_size;
    const char* password_save_path;
    size_t password_save_offset;
    int32_t password_length;
    int32_t password_charset;
    int32_t password_offered;
    int32_t password_reserved;
    int32_t adaptive_view_offered;
    int32_t netplay_enabled;
    const struct TavrixLauncherCNetplayCallbacks* netplay;
    int32_t netplay_start;
    const char* netplay_lobby_text;
    int32_t setup_always;
    TavrixLauncherCBiosVerifyFn bios_verify;
    TavrixLauncherCPrepareDiscFn prepare_disc;
    const char* setup_wizard_title;
    const char* setup_wizard_intro;
    const void* host_reserved;
    TavrixLauncherCMediaSelectedFn media_selected;
    void* selection_user;
    const struct TavrixLauncherCModProvider* mod_provider;
    int32_t gyro_offered;
    int32_t sharp_fractional_offered;
    int32_t affine_filter_offered;
    const char* const* display_layout_labels;
    int32_t display_layout_count;
    int32_t setup_wizard_flag;
    const char* setup_wizard_text;
    const char* preparing_text;
    const char* prepared_text;
    TavrixLauncherCPrepareDiscProgressFn prepare_disc_progress;
    TavrixLauncherCBuildFn rebuild;
    int32_t build_after_prepare;
    int32_t relaunch_after_build;
    const char* building_text;
    const char* built_text;
    TavrixLauncherCBuildFn pgo_optimize;
    const char* pgo_running_text;
    const char* pgo_done_text;
    TavrixLauncherCBuildFn fmv_timing_optimize;
    const char* fmv_timing_running_text;
    const char* fmv_timing_done_text;
    int32_t setup_needs_build;
    int32_t toolchain_required;
    TavrixLauncherCToolchainCheckFn toolchain_check;
    TavrixLauncherCToolchainEnsureFn toolchain_ensure;
    int32_t perspective_texturing_offered;
    int32_t rewind_offered;
    int32_t vsync_mode_offered;
    int32_t setup_offered;        /* the setup and job fields are valid */
    TavrixLauncherCToolchainUpdateCheckFn toolchain_update_check;
    TavrixLauncherCToolchainHintFn toolchain_hint;
    const void* model_reserved0;
    const void* model_reserved1;
    const TavrixLauncherCSettings* default_settings;
    int32_t assist_tools_offered;
    const void* assist_tools_data;
    const char* credits_text;
    int32_t host_shortcuts_offered;
    const char* const* host_shortcut_labels;
    int32_t host_shortcut_count;  /* clamped 0-8 */
    int32_t identity_offered;
    const char* identity_text;
    int32_t shader_offered;
    int32_t fmv_filter_offered;
    const int32_t* host_shortcut_key_defaults; /* eight entries */
    const int32_t* host_shortcut_pad_defaults; /* eight entries */
    int32_t min_players;
    int32_t max_visible_players;
    /* another console's ROM patches */
    int32_t rom_patch_offered;
    const void* rom_patch_list;
    const void* rom_patch_apply;
    const void* rom_patch_user;
    const TavrixLauncherCDisc* discs;
    int32_t disc_count;
    const char* icon_path;
    TavrixLauncherCDiscSetSelectedFn disc_set_selected;
    int32_t virtual_stylus_offered;
    const char* assist_note;      /* null: the launcher's own explanation */
    int32_t fast_forward_min;     /* 0 means 2 */
    int32_t fast_forward_max;     /* below the minimum: the minimum (no choice) */
    /* other consoles */
    int32_t solar_offered;
    int32_t zapper_offered;
    const char* rom_patch_cache_dir;      /* where prepared patched ROMs are kept */
    const char* rom_patch_expected_sha1;  /* 40 lower-case hex digits; null or empty: any */
    int32_t bindings_hidden;      /* the controller view stops before its binding tables */
} TavrixLauncherCGameInfo;

/* Runs the launcher window. Any pointer may be null (see the results above). `reserved` is
   ignored. On play and relaunch the settings block is copied back and the media to start
   written to `output_path` (cut to output_size - 1 characters). */
int tavrix_launcher_run_window(const char* title, TavrixLauncherCSettings* settings,
                               const TavrixLauncherCGameInfo* info, const void* reserved,
                               const char* initial_media_path, char* output_path, size_t output_size);

/* 1: closing the launcher leaves SDL initialised for the host's own window. */
void tavrix_launcher_set_preserve_sdl(int preserve);

/* The executable a relaunch result asks the host to start; 1 when one is stored. */
int tavrix_launcher_relaunch_exe(char* buffer, size_t size);

/* One boot-timing line on standard error when PSX_LAUNCHER_BOOT_TIMING (or REZ_BOOT_TIMING)
   is on. */
void launcher_boot_timing_mark(const char* tag);

/* For a host's job callback: runs argv (null-terminated) as a child process of the job, in
   a process group of its own, with its standard output and error captured (the last
   output_size - 1 bytes kept in `output` when given; each output line also becomes the
   job's status text). The child is killed with its group when the launcher closes while
   it runs. Returns its exit status 0-255, -1 when it could not start, -2 when it was
   killed (cancelled or ended by a signal). */
int tavrix_launcher_job_run_process(void* job, const char* const* argv, char* output, size_t output_size);

#ifdef __cplusplus
}
#endif
