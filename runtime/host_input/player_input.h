// One local player's input record. The frontend fills the two records from its
// configuration; pad sampling opens and closes the controllers and reads them every frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

struct _SDL_GameController; // SDL_GameController, kept out of this header

enum : i32 {
    PLAYER_KIND_NONE = 0,
    PLAYER_KIND_KEYBOARD = 1,
    PLAYER_KIND_CONTROLLER = 2,
};

// What the port presents.
enum : i32 {
    PAD_MODE_DUALSHOCK_DIGITAL = 0, // configuration-capable, digital requested every frame
    PAD_MODE_ANALOG = 1,            // analog DualShock
    PAD_MODE_DIGITAL = 2,           // plain digital pad, no configuration commands
};

constexpr i32 PLAYER_DEFAULT_DEADZONE = 3277;
constexpr size_t PLAYER_GUID_CAP = 40;

// Kept by the frontend's motor update.
struct PlayerMotorState {
    u8 small;            // last small-motor value sent
    u8 large;            // last large-motor value sent
    u8 active;           // a rumble pulse is running
    u8 refused_reported; // the controller refused rumble and that was said once
};

struct PlayerInput {
    i32 kind = PLAYER_KIND_NONE;
    // SDL GUID text of the controller to use; replaced by the GUID of the one opened.
    char guid[PLAYER_GUID_CAP] = {};
    i32 pad_mode = PAD_MODE_ANALOG;
    // Axis threshold and stick dead zone; 0 or less means controller_deadzone.
    i32 deadzone = PLAYER_DEFAULT_DEADZONE;
    _SDL_GameController* controller = nullptr;
    i32 instance = -1; // SDL joystick instance id of `controller`
    PlayerMotorState motor{};
};
