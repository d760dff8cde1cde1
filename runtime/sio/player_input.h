// One local player's input record. The frontend fills the two records from its
// configuration; pad sampling opens and closes the controllers and reads them every frame.
#pragma once

#include <cstddef>
#include <cstdint>

struct _SDL_GameController; // SDL_GameController, kept out of this header

enum : int32_t {
    PLAYER_KIND_NONE = 0,
    PLAYER_KIND_KEYBOARD = 1,
    PLAYER_KIND_CONTROLLER = 2,
};

// What the port presents.
enum : int32_t {
    PAD_MODE_DUALSHOCK_DIGITAL = 0, // configuration-capable, digital requested every frame
    PAD_MODE_ANALOG = 1,            // analog DualShock
    PAD_MODE_DIGITAL = 2,           // plain digital pad, no configuration commands
};

constexpr int32_t PLAYER_DEFAULT_DEADZONE = 3277;
constexpr size_t PLAYER_GUID_CAP = 40;

// Kept by the frontend's motor update.
struct PlayerMotorState {
    uint8_t small;            // last small-motor value sent
    uint8_t large;            // last large-motor value sent
    uint8_t active;           // a rumble pulse is running
    uint8_t refused_reported; // the controller refused rumble and that was said once
};

struct PlayerInput {
    int32_t kind = PLAYER_KIND_NONE;
    // SDL GUID text of the controller to use; replaced by the GUID of the one opened.
    char guid[PLAYER_GUID_CAP] = {};
    int32_t pad_mode = PAD_MODE_ANALOG;
    // Axis threshold and stick dead zone; 0 or less means controller_deadzone.
    int32_t deadzone = PLAYER_DEFAULT_DEADZONE;
    _SDL_GameController* controller = nullptr;
    int32_t instance = -1; // SDL joystick instance id of `controller`
    PlayerMotorState motor{};
};
