// The runtime's own hotkeys: eight actions with up to four keyboard bindings each, read
// from the [KeyMap] section of config.ini with defaults for actions left without a key,
// and the gamepad codes of the rewind and save-state-menu hotkeys.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

enum : int {
    HOTKEY_FULLSCREEN = 0,
    HOTKEY_TURBO = 1,
    HOTKEY_VOLUME_UP = 2,
    HOTKEY_VOLUME_DOWN = 3,
    HOTKEY_DISPLAY_PERF = 4,
    HOTKEY_REWIND = 5,
    HOTKEY_SAVE_STATE_MENU = 6,
    HOTKEY_SCANLINES = 7,
    HOTKEY_ACTION_COUNT = 8,
};

// Modifier kinds a binding asks for: exactly these must be held, and no other of them.
constexpr i32 HOTKEY_MOD_SHIFT = 0x0003;
constexpr i32 HOTKEY_MOD_CTRL = 0x00C0;
constexpr i32 HOTKEY_MOD_ALT = 0x0300;
constexpr int HOTKEY_MAX_BINDINGS = 4;

struct HostKeyBinding {
    i32 keycode;  // SDL keycode
    i32 scancode; // SDL scancode (0 when the name has none)
    i32 mods;     // HOTKEY_MOD_* bits
};

// Clears every action, reads [KeyMap] from `path` (null: defaults only), then gives each
// action left without a binding its defaults.
void host_keymap_load(const char* path);

// 1 when a binding of the action matches: by keycode, or by scancode when it is positive.
int host_keymap_match_event(int action, i32 keycode, i32 scancode, u16 modifiers);
// The same on the keycode alone.
int host_keymap_match(int action, i32 keycode, u16 modifiers);
// 1 while a binding's key is held in SDL's keyboard state array with matching modifiers.
int host_keymap_down(int action, const u8* keyboard_state, u16 modifiers);
// Short label of the action's first binding ("Ctrl+MINUS", "KEYPAD *"), cut to fit.
const char* host_keymap_label(int action, char* buffer, int size);

// The bindings an action has now (count, and up to HOTKEY_MAX_BINDINGS records).
int host_keymap_bindings(int action, HostKeyBinding out[HOTKEY_MAX_BINDINGS]);

// Gamepad hotkey code on player 1's controller: 1-21 a button with Back held, 100-111 an
// axis past 16000 with Back held, 1001 and up a chord of buttons (code - 1000 as a mask).
bool hotkey_pad_binding_down(i32 code);
