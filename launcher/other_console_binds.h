// The binding layer's pieces for other consoles' hosts: the SNES gamepad order in
// config.ini [GamepadMap], the Genesis gamepad label, and the NES Zapper and camera keys.
// This program's PS1 host uses none of them.
#pragma once

#include <cstdint>

struct LauncherModel;

// Player 0 or 1; twelve tokens of at most 47 characters, in slot order (up, down, left,
// right, Select, Start, A, B, X, Y, L, R).
void snes_gamepad_read_config_order(int player, char tokens[12][48]);
void snes_gamepad_write_config_order(int player, const char tokens[12][48]);
void snes_gamepad_reset_player(int player);
// Row of the SNES profile's list (Up, Down, Left, Right, A, B, X, Y, L, R, Start, Select);
// input type 1 an SDL controller button, 2 an SDL axis (only the triggers, pressed).
void snes_gamepad_set_button(LauncherModel* model, int player, int row, int input_type, int input_code,
                             int axis_value);
void snes_gamepad_label(const char* token, char out[32]);

// Type 1 an SDL controller button, 2 an SDL axis with its direction; anything else unbound.
void genesis_pad_label(int type, int index, int direction, char* out);

void launcher_binds_set_zapper(int mouse, int crosshair);
void launcher_binds_set_camera(LauncherModel* model, int index, int32_t code);
void launcher_binds_refresh_camera(LauncherModel* model);
void launcher_binds_reset_camera(LauncherModel* model);
