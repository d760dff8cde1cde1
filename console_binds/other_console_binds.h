// The binding operations for other consoles' hosts that the launcher's screens use: loading
// a profile's binding store, the SNES gamepad order in config.ini [GamepadMap], the Genesis
// gamepad label, and the NES Zapper and camera keys. This program's PS1 host uses none of
// them. They read and write only what they are handed of the launcher's model (the labels
// its screens draw), never the model itself.
#pragma once

#include <cstdint>

inline constexpr int kBindLabelText = 32;
// The most players a launcher profile offers.
inline constexpr int kBindPlayersMax = 8;

// What the launcher's controller screens show of the NES host's camera keys and Zapper. The
// launcher's model holds one; the NES operations below fill it.
struct NesBindsShown {
    char camera_label[12][kBindLabelText];
    bool zapper_mouse;
    bool zapper_crosshair;
};

// Loads the binding store of the console whose profile id is given ("n64", "nes", "genesis",
// "gb", "gbc"; any other id: the shared keybinds.ini of two players) from the binding file
// set by bind_files_use (a default name in the working directory when none was given). For the
// NES it also reads the Zapper switches and the camera keys' labels into `nes`.
void other_console_binds_load(const char* console_id, NesBindsShown* nes);

// Whether a binding capture of the player takes gamepad inputs instead of keys: the N64 host
// ("n64", in any case) binds gamepads for a player whose input source is a gamepad (2).
bool n64_binds_capture_pads(const char* console_id, int player_source);

// Player 0 or 1; twelve tokens of at most 47 characters, in slot order (up, down, left,
// right, Select, Start, A, B, X, Y, L, R).
void snes_gamepad_read_config_order(int player, char tokens[12][48]);
void snes_gamepad_write_config_order(int player, const char tokens[12][48]);
void snes_gamepad_reset_player(int player);
// Row of the SNES profile's list (Up, Down, Left, Right, A, B, X, Y, L, R, Start, Select);
// input type 1 an SDL controller button, 2 an SDL axis (only the triggers, pressed). A
// stored binding's label goes to `labels[row]`, the player's row labels (at least 12).
void snes_gamepad_set_button(char labels[][kBindLabelText], int player, int row, int input_type, int input_code,
                             int axis_value);
void snes_gamepad_label(const char* token, char out[32]);

// Type 1 an SDL controller button, 2 an SDL axis with its direction; anything else unbound.
void genesis_pad_label(int type, int index, int direction, char* out);

// The NES operations act only when `console_id` is "nes" (the camera keys) and write to the
// binding file set by bind_files_use ("keybinds.ini" when it is empty).
void nes_zapper_store(int mouse, int crosshair);
// Flips one switch of `nes` and stores both.
void nes_zapper_toggle_mouse(NesBindsShown* nes);
void nes_zapper_toggle_crosshair(NesBindsShown* nes);
void nes_camera_set(NesBindsShown* nes, const char* console_id, int index, int32_t code);
void nes_camera_refresh(NesBindsShown* nes, const char* console_id);
void nes_camera_reset(NesBindsShown* nes, const char* console_id);
