// Keyboard (and mouse-button) binds for five player slots: which key presses each of the
// pad's 16 buttons and 8 stick directions, with an optional second key per input, kept in
// keybinds.ini beside input.ini. The pad sampling asks for a player's word, stick pushes
// and d-pad state every frame; the launcher edits the binds through get/set/reset/save.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

// Bind codes: 0 unbound, 1-511 an SDL scancode, 513-517 mouse buttons 1-5 (left, middle,
// right, X1, X2).
constexpr i32 KEYBIND_UNBOUND = 0;
constexpr i32 KEYBIND_MOUSE_FIRST = 513;
constexpr i32 KEYBIND_MOUSE_LAST = 517;
constexpr int PSX_KEYBINDS_PLAYERS = 5;
constexpr int PSX_KEYBINDS_INPUTS = 24;

// path: the input configuration's path (input.ini); keybinds.ini is looked for beside it.
// Loads the file, or writes it with the current binds when there is none.
void psx_keybinds_init(const char* path);

// The primary codes, PSX_KEYBINDS_PLAYERS rows of PSX_KEYBINDS_INPUTS.
const i32* psx_keybinds_get();

// keys: SDL's keyboard state array (indexed by scancode). player: 1-5.
// Active-low 16-bit word (0xFFFF when nothing is held); -1 for a bad player or null array.
int psx_keybinds_pad_word(const u8* keys, int player);
// Overwrites the stick bytes (left x, left y, right x, right y) the held directions push;
// of a held pair the second (right, down) wins. Bytes of untouched sticks stay as given.
void psx_keybinds_sticks(const u8* keys, int player, u8 sticks[4]);
// Non-zero while any key of up, down, left or right is held.
int psx_keybinds_dpad_active(const u8* keys, int player);

int psx_keybinds_button_count();
const char* psx_keybinds_button_name(int index);  // "?" past the last input
const char* psx_keybinds_button_label(int index); // "?" past the last input

i32 psx_keybinds_get_button(int player, int index);
void psx_keybinds_set_button(int player, int index, i32 code);
// Second bindings; a player outside 1-5 addresses player 1's.
i32 psx_keybinds_get_button_alt(int player, int index);
void psx_keybinds_set_button_alt(int player, int index, i32 code);
// Player's default primary binds back, second binds cleared.
void psx_keybinds_reset_player(int player);
// Writes keybinds.ini ("keybinds.ini" in the working directory when no path was set).
// Returns false when the file could not be replaced (nothing on disk changed).
bool psx_keybinds_save();

// The text a code is written as, and the code a text is read as.
const char* psx_keybinds_code_text(i32 code);
i32 psx_keybinds_code_from_text(const char* text);
// The keybinds.ini path derived from an input configuration path.
const char* psx_keybinds_path();

// Where the mouse buttons are read from: SDL's mouse state unless replaced (null
// restores it). Returns an SDL button mask.
void psx_keybinds_set_mouse_source(u32 (*source)());
