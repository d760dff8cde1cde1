// The Genesis host's keyboard keys and gamepad bindings of two players, in the sections
// [input.p1] and [input.p2] of its settings.ini; the rest of that file is left as it is.
// Unused by this program's PS1 host.
#pragma once

#include <cstdint>

// Players 0-1; buttons 0-11: Up, Down, Left, Right, A, B, C, Start, X, Y, Z, Mode. Keys are
// SDL scancodes (0 = unbound). Pad types: 0 none, 1 SDL controller button, 2 SDL axis
// (direction 1 or -1).
void tvx_genesis_binds_init(const char* path);
int32_t tvx_genesis_binds_get_key(const char* path, int player, int button);
void tvx_genesis_binds_get_pad(const char* path, int player, int button, int32_t* type, int32_t* index,
                               int32_t* direction);
void tvx_genesis_binds_set_key(const char* path, int player, int button, int32_t scancode);
void tvx_genesis_binds_set_pad(const char* path, int player, int button, int32_t type, int32_t index, int32_t value);
void tvx_genesis_binds_reset(const char* path, int player);

// Forgets what was loaded, so that the next call loads again (for tests).
void tvx_genesis_binds_forget();
