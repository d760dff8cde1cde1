// A virtual SDL game controller for tests: every standard button and axis, state changes
// reaching SDL's game-controller layer at sync(), rumble requests recorded. SDL's
// game-controller subsystem must be up.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test_sdl {

class VirtualPad {
public:
    VirtualPad(const char* name, uint16_t vendor, uint16_t product);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void button(SDL_GameControllerButton button, bool down = true);
    void axis(SDL_GameControllerAxis axis, int16_t value);
    // Buttons up, sticks centred, triggers released.
    void release_all();
    // Brings SDL's state up to date and drops the events that caused.
    static void sync();

    std::string guid() const;
    SDL_JoystickID instance() const { return instance_; }
    // A controller handle of the test's own (closed with the pad).
    SDL_GameController* controller();
    void detach();

    // (low frequency, high frequency) of every rumble request that reached the device.
    std::vector<std::pair<uint16_t, uint16_t>> rumbles;
    // The device refuses rumble (the request is still recorded).
    bool refuse_rumble = false;

private:
    static int rumble(void* userdata, Uint16 low, Uint16 high);
    int device_index() const;

    SDL_JoystickID instance_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    SDL_GameController* controller_ = nullptr;
};

} // namespace test_sdl
