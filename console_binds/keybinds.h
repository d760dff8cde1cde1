// Keyboard bindings of two players as sixteen named rows per player in keybinds.ini, for the
// consoles that have no binding store of their own. Unused by this program's PS1 host.
#pragma once

#include <cstdint>

// Rows 0-15: a, b, x, y, l, r, start, select, up, down, left, right, l2, r2, l3, r3. Player 2
// is 2; any other player number means player 1. Codes are SDL scancodes (0 = unbound).
void tavrixui_keybinds_init(const char* path_hint);
const int32_t (*tavrixui_keybinds_get())[16];
int tavrixui_keybinds_button_count();
const char* tavrixui_keybinds_button_name(int row);
int32_t tavrixui_keybinds_get_button(int player, int row);
void tavrixui_keybinds_set_button(int player, int row, int32_t scancode);
void tavrixui_keybinds_reset_player(int player);
void tavrixui_keybinds_save();
// The player's pressed buttons in the SNES controller's bit order shifted right by four,
// from a keyboard state array indexed by SDL scancode.
uint32_t tavrixui_keybinds_read_player(const uint8_t* keyboard_state, int player);
