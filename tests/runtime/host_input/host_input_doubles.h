// Doubles for the frontend, machine state and audio services host input calls, a fake
// millisecond clock, and SDL helpers: virtual game controllers and the keyboard state.
#pragma once

#include <SDL2/SDL.h>

#include "tests/support/virtual_pad.h"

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

using test_sdl::VirtualPad;

} // namespace doubles
