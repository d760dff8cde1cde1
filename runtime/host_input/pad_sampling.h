// Two local players feeding the two pad ports. Each uses nothing, the keyboard or one SDL
// game controller and presents an analog DualShock or a digital pad; once per guest
// vertical blank every local player is sampled into the port's pad state. A mod may take
// over the choice between analog and digital through a controller policy.
#pragma once

#include <cstdint>

#include "runtime/host_input/player_input.h"
#include "runtime/platform/psx_types.h"

// Player 1 and player 2; the frontend fills them from its configuration.
extern PlayerInput g_players[2];
// Local players sampled each frame: 1 (port 0 only) or 2.
extern i32 g_offline_pad_count;
// Mode a mod asked for per player (1 analog, 2 digital; -1 none). The frontend clears both
// before it activates the mod plugins and applies a set one to the player's mode after.
extern i32 g_mod_controller_mode_override[2];
// The input guard after a state load, in SDL ticks (0 = no guard): nothing reaches the
// pads before `min`, nor until `max` while a confirming key or button is still held.
extern u32 g_savestate_input_guard_min_until;
extern u32 g_savestate_input_guard_max_until;

// What may contribute to a player's sample.
struct PadSources {
    u8 own_device;
    u8 keyboard;
    u8 any_controller;
};

// A pad sample as a session layer sends it between machines.
struct PsxNetPad {
    u16 buttons; // active low
    u8 lx, ly, rx, ry;
    u8 analog;
    u8 present;
};
static_assert(sizeof(PsxNetPad) == 8);

// What a controller policy is asked (48 bytes). Modes: 1 analog, 2 digital.
struct ControllerPolicyQuery {
    u32 size;
    u32 player_number; // 1-based
    u32 player_index;  // 0-based
    u32 current_mode;
    u32 initial_mode;
    u32 left_stick_active;
    u32 dpad_active;
    u32 buttons; // the 16-bit active-low word
    u32 lx, ly, rx, ry;
};
static_assert(sizeof(ControllerPolicyQuery) == 48);

// Answers 1 (analog) or 2 (digital).
using ControllerPolicyCallback = u32 (*)(const ControllerPolicyQuery* query);

// Opens and closes the players' controllers (at start-up and on every controller added or
// removed) and, unless a session feeds the ports, presents each player on its port.
void refresh_player_devices();
// Samples every local player into its port: buttons, sticks and the mode request.
void sample_pad_into_sio();
// A scripted button word replaces live input on port 0.
void apply_input_override_to_sio(u16 buttons);
// A session's sample of one player's own device (never other controllers). Returns 1 when
// the player has a device, else 0 with the sample released and centred.
int capture_pad_slot_exclusive(int player_index, PsxNetPad* out, int port);
// The mode a policy picks for this sample (the current mode without a policy).
int controller_policy_resolve_mode(int player_index, int player_number, int current_mode, PadSources sources,
                                   const PlayerInput& player, u16 buttons, const u8 sticks[4]);
// The mode a port presents: 2 for a keyboard player, else the player's pad mode.
int effective_player_mode_for_sio(const PlayerInput& player, int port);
// PSX_DEV_INPUT: player 1 without a device takes every controller's input.
int dev_any_input_enabled();

// Mod setters; they return 1, or 0 with a message for a bad argument.
int psx_mod_set_controller_mode_override(u32 player, u32 mode);
int psx_mod_set_controller_presentation_policy(u32 player, ControllerPolicyCallback callback,
                                               u32 initial_mode, u32 config_capable);
// Both policies back to none (no callback, initial mode 1).
void controller_policies_clear();
