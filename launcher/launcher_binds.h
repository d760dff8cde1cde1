// The binding dispatcher: loading a profile's binding files (where they are, and other
// consoles' stores, are console_binds/'s), the per-player label tables the
// controller screens draw, single binding writes, player resets and the hotkeys in
// config.ini [KeyMap]; and the PS1 controller sources: which physical controller each
// controller player uses, kept consistent with the connected and the remembered ones.
// Players are numbered 1-8 where the argument says so, 0-7 elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

struct LauncherModel;

// One connected game controller as the launcher polls it each frame.
struct LauncherPadInfo {
    int32_t instance_id;
    char name[64];   // "Gamepad" when SDL has none
    char guid[40];
    int32_t gyro_valid;
    float gyro_rate;
};

void launcher_binds_load(LauncherModel* model, const char* config_path, const char* keybinds_path);
void launcher_binds_refresh(LauncherModel* model);
void reload_player_display(LauncherModel* model, int player);
void launcher_binds_set_button_slot(LauncherModel* model, int player, int button, int slot, int32_t code);
void launcher_binds_set_button(LauncherModel* model, int player, int button, int32_t code);
void launcher_binds_set_field(LauncherModel* model, int player, int field, int a, int b, int c);
// kind 1: an SDL controller button; kind 2: an SDL axis with the direction's sign.
void launcher_binds_set_pad_button(LauncherModel* model, int player, int button, int kind, int code, int direction);
int launcher_binds_wants_pad_capture(const LauncherModel* model, int player);
void launcher_binds_save_psx_keyboard(LauncherModel* model, int player);
void launcher_binds_reset_player(LauncherModel* model, int player);
// keycode: an SDL key code (0 clears); modifiers: SDL's modifier state.
void launcher_binds_set_hotkey(LauncherModel* model, int index, int32_t keycode, int modifiers);
// input.ini beside the keybinds file (a static buffer rebuilt on each call).
const char* psx_input_ini_path();
// The text a key code is shown as: "(unbound)", "Mouse1".."Mouse5" or SDL's name.
const char* launcher_binds_key_name(int32_t code);

// The [KeyMap] keys and the labels shown before config.ini is read.
extern const char* const kHotkeyKey[16];
extern const char* const kHotkeyDef[16];

// ---- PS1 controller sources ---------------------------------------------------------

void launcher_binds_sync_psx_pad_sources(LauncherModel* model, const LauncherPadInfo* pads, int count);
void launcher_binds_prepare_psx_launch(LauncherModel* model, const LauncherPadInfo* pads, int count);
void launcher_binds_hydrate_psx_pad_names(LauncherModel* model);
void launcher_binds_apply_psx_pad_profile(LauncherModel* model, int player);
void launcher_binds_rename_psx_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_save_psx_gamepad(LauncherModel* model, int player);
void launcher_binds_delete_psx_gamepad(LauncherModel* model, int player);
int launcher_binds_psx_known_count();
int launcher_binds_psx_known_at(int i, char* guid_out, size_t guid_size, char* name_out, size_t name_size);
int launcher_binds_psx_name_is_custom(const char* guid);
// "Controller", "Controller <guid>" or "Controller …" and the GUID's last eight characters.
void psx_fallback_pad_label(const char* guid, char out[64]);
