// The N64 host's keyboard and gamepad bindings in input.cfg, edited by the launcher's
// per-controller rebinding screens. Unused by this program's PS1 host.
#pragma once

#include <cstddef>
#include <cstdint>

// Devices: 0 keyboard, 1 gamepad (shared by all gamepads). Inputs 0-17 in the file's order
// (A, B, Z, START, the D-pad, L, R, the C buttons, the stick). Slots: 0 primary, 1 alternate.
// Kinds: 0 none, 1 key, 2 button, 3 axis+, 4 axis-, 5 joybtn, 6 joyaxis+, 7 joyaxis-.
void tvx_n64_binds_init(const char* path);
void tvx_n64_binds_get(const char* path, int device, int input, int slot, uint32_t* kind, int32_t* code);
void tvx_n64_binds_set(const char* path, int device, int input, int slot, uint32_t kind, int32_t code);
void tvx_n64_binds_reset_device(const char* path, int device);
void tvx_n64_binds_label(uint32_t kind, int32_t code, char* buffer, size_t size);

// Forgets what was loaded, so that the next call loads again (for tests).
void tvx_n64_binds_forget();
