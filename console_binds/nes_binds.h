// The NES host's keyboard bindings of two players, its Zapper light-gun settings and twelve
// optional camera keys, in keybinds.ini. Unused by this program's PS1 host.
#pragma once

#include <cstdint>

// Players 0-1; buttons 0-7: up, down, left, right, a, b, start, select. Codes are SDL
// scancodes (0 = unbound). Camera keys 0-11: look up/down/left/right, roll left/right,
// zoom in/out, sprite smaller/larger, reset, toggle.
void tvx_nes_binds_init(const char* path);
int32_t tvx_nes_binds_get(const char* path, int player, int button);
void tvx_nes_binds_set(const char* path, int player, int button, int32_t scancode);
void tvx_nes_binds_reset(const char* path, int player);
void tvx_nes_zapper_get(const char* path, int* mouse, int* crosshair);
void tvx_nes_zapper_set(const char* path, int mouse, int crosshair);
int32_t tvx_nes_camera_bind_get(const char* path, int index);
void tvx_nes_camera_bind_set(const char* path, int index, int32_t scancode);
void tvx_nes_camera_bind_reset(const char* path);

// Forgets what was loaded, so that the next call loads again (for tests).
void tvx_nes_binds_forget();
