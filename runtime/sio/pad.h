// The DualShock model behind each controller port: a digital pad (ID 0x41) that can run
// in analog mode (ID 0x73) and answers the configuration commands (ID 0xF3), including
// the rumble-motor map. The guest reaches it through the serial port's byte exchange;
// the host side (per-frame sampling, the frontend, the self-check replay, the session
// layer and diagnostics) uses the operations below. Ports are 0 (port 1) and 1 (port 2);
// setters ignore any other port, getters answer it with neutral values. Multitap adapters are not
// modelled: their settings are stored or ignored and always read back as "no multitap".
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

// Pad button word: active low, 0xFFFF = nothing pressed.
constexpr u16 PAD_BTN_SELECT = 1u << 0;
constexpr u16 PAD_BTN_L3 = 1u << 1;
constexpr u16 PAD_BTN_R3 = 1u << 2;
constexpr u16 PAD_BTN_START = 1u << 3;
constexpr u16 PAD_BTN_UP = 1u << 4;
constexpr u16 PAD_BTN_RIGHT = 1u << 5;
constexpr u16 PAD_BTN_DOWN = 1u << 6;
constexpr u16 PAD_BTN_LEFT = 1u << 7;
constexpr u16 PAD_BTN_L2 = 1u << 8;
constexpr u16 PAD_BTN_R2 = 1u << 9;
constexpr u16 PAD_BTN_L1 = 1u << 10;
constexpr u16 PAD_BTN_R1 = 1u << 11;
constexpr u16 PAD_BTN_TRIANGLE = 1u << 12;
constexpr u16 PAD_BTN_CIRCLE = 1u << 13;
constexpr u16 PAD_BTN_CROSS = 1u << 14;
constexpr u16 PAD_BTN_SQUARE = 1u << 15;
constexpr u16 PAD_BUTTONS_RELEASED = 0xFFFF;
constexpr u8 PAD_STICK_CENTRE = 0x80;

constexpr u8 PAD_ID_DIGITAL = 0x41;
constexpr u8 PAD_ID_ANALOG = 0x73;
constexpr u8 PAD_ID_CONFIG = 0xF3;

// Buttons and sticks (stick order: left x, left y, right x, right y).
void sio_set_pad_state_slot(int port, u16 buttons);
void sio_set_pad_state(u16 buttons); // port 0
void sio_set_pad_sticks(int port, u8 lx, u8 ly, u8 rx, u8 ry);
// Sets the mode at once (cancelling a pending request) and the sticks.
void sio_set_pad_analog(int port, int analog, u8 lx, u8 ly, u8 rx, u8 ry);
// Asks for a mode change, applied at the start of the next transaction while the pad is
// neither in configuration mode nor locked by the guest.
void sio_request_pad_type(int port, int analog);

void sio_set_pad_connected(int port, int connected); // clearing also stops the motors
void sio_connect_pad(int port);
void sio_set_pad_config_capable(int port, int capable); // clearing leaves config mode, stops motors

// Motor values last sent by the guest (0, 0 for a disconnected or unknown port); either
// out may be null. Returns the large motor value.
int sio_get_pad_rumble(int port, u8* out_small, u8* out_large);

u16 sio_get_pad_buttons(); // port 0
int sio_get_pad_buttons_slot(int port); // -1 for an unknown port
int sio_get_pad_connected(int port);
int sio_get_pad_analog(int port);
void sio_get_pad_sticks(int port, u8 out_sticks[4]); // 0x80 x4 for an unknown port

// The game's older configuration behaviour: the pad never enters configuration mode.
void sio_set_legacy_cfg(int legacy);
int sio_get_legacy_cfg();

// Both pads to one canonical state, the one that machines which must run alike start from.
void sio_canonicalize_pads();

void sio_set_multitap(int enabled);
void sio_set_multitap_port(int port);
int sio_get_multitap();
int sio_get_multitap_port();
int sio_pad_on_multitap(int port);
void sio_set_multitap_analog(int enabled);
int sio_get_multitap_analog();
