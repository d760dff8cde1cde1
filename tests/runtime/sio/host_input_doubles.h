// Doubles for the frontend, machine state and audio services host input calls, a fake
// millisecond clock, and SDL helpers: virtual game controllers and the keyboard state.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace doubles {

struct PadNote {
    int port;
    uint16_t buttons;
    uint8_t lx, ly, rx, ry;
    int analog;
};

struct ConsumerNote {
    int port;
    uint32_t frame;
    uint16_t buttons;
};

struct Overlay {
    bool needs_present = false;
    std::vector<uint32_t> pixels; // empty: not shown
    int width = 0;
    int height = 0;
};

// What the doubles answer and record.
struct World {
    std::string exe_dir = ".";
    bool netplay = false;
    int consumer_enabled = 0;
    uint32_t consumer_frame = 0;
    std::vector<ConsumerNote> consumer_notes;
    std::vector<PadNote> pad_notes;
    Overlay rewind;
    Overlay menu;
    float rewind_slide = 1.0f;
    uint32_t now_ms = 100000;
};
extern World world;

// Fresh doubles and the fake clock in place of SDL's.
void reset();

// SDL with the dummy video driver and game controllers, started once per process.
void start_sdl();

// SDL's own keyboard state array (what SDL_GetKeyboardState answers): the dummy video
// driver never sends key events, so tests set keys here directly.
uint8_t* keyboard();
void release_all_keys();

// A virtual game controller with every standard button and axis. State changes reach
// SDL's game-controller layer at sync(); rumble requests are recorded.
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
    static void sync();

    std::string guid() const;
    SDL_JoystickID instance() const { return instance_; }
    // A controller handle of the test's own (closed with the pad).
    SDL_GameController* controller();
    void detach();

    std::vector<std::pair<uint16_t, uint16_t>> rumbles;

private:
    static int rumble(void* userdata, Uint16 low, Uint16 high);
    int device_index() const;

    SDL_JoystickID instance_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    SDL_GameController* controller_ = nullptr;
};

} // namespace doubles
