// The host frame's test rig: recording doubles for what the host frame calls in machine
// state and diagnostics, and a fixture with a window on SDL's offscreen video driver
// (Mesa's software rasteriser, no display server), the SDL present path made by the
// frontend itself, and the real GPU, MDEC, serial port and host input behind it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/gtest_helpers.h"

namespace host_rig {

// What the doubles answer and record.
struct World {
    // Save-state slots.
    std::set<int> existing_slots;
    int accept_requests = 1;
    std::vector<int> saves, loads;
    std::vector<std::pair<int, int>> menu_states;  // (open, slot) shown
    // Runs at each menu state shown (e.g. to type into a menu that just opened).
    std::function<void(int open, int slot)> on_menu_state;
    int slots_changed = 0;
    // The rewind browser: open while `rewind_open`; the toggle flips it.
    bool rewind_open = false;
    int rewind_toggles = 0;
    std::vector<std::array<int, 4>> rewind_nav;  // left, right, confirm, cancel
    // Runs at each navigation call (e.g. to close the browser on cancel).
    std::function<void(const std::array<int, 4>&)> on_rewind_nav;
    int rewind_frame_notes = 0;
    int rewind_present_ticks = 0;
    // The self-check.
    int selfcheck_flushes = 0;
    bool mash = false;
    uint16_t mash_word = 0xFFFF;
    std::vector<int> finish_flags;
    // Diagnostics.
    std::vector<int> latency_marks;
    int frame_begins = 0;
    int restamps = 0;
    std::vector<uint64_t> audio_frames;
    std::vector<int> audio_event_kinds;  // audio_trace_event kinds, in order
    // The modal loops' passes: each feeds the watchdog once. Runs at every pass; a loop
    // that never ends fails the test after 2,000 passes.
    int heartbeats = 0;
    std::function<void(int pass)> on_pass;
    std::string exit_origin;
    // fntrace_is_game_started.
    bool game_started = false;
};
extern World world;

// Thrown by the exit hook the fixture installs in place of the process's end.
struct ProcessExit {
    int status;
};

} // namespace host_rig

class HostFrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window of this size (drawable = logical pixels at scale 1) with the SDL present path
    // made by the frontend at the display aspect num:den.
    void open_window(int width, int height, int aspect_num = 4, int aspect_den = 3);
    // The GPU's display: 320 wide, `lines` visible lines centred in NTSC, 15- or 24-bit,
    // starting at VRAM (0, 0).
    void set_display(int lines, bool depth24 = false);
    void display_enabled(bool on);
    // VRAM rectangle in a 15-bit colour.
    void fill_vram(int x, int y, int w, int h, uint16_t color);
    // 24-bit pixels (0xRRGGBB) into a VRAM line at pixel x.
    void put_rgb24(int line, int x, uint32_t rgb);
    // A colour MDEC decode happens now (guest time).
    void mdec_color_decode();
    // Guest time moves on by ms milliseconds.
    void advance_guest_ms(double ms);

    // The window as 0xRRGGBB rows from the top.
    std::vector<uint32_t> read_window();
    uint32_t pixel(const std::vector<uint32_t>& image, int x, int y) const { return image[size_t(y) * window_w + x]; }
    int window_w = 0, window_h = 0;

    // One host frame.
    void frame();
    // Pushes a key-down (and, with up, the key-up) of `key` into SDL's queue.
    static void push_key(int keycode, uint16_t mods = 0, bool repeat = false, bool up = false);
    static void push_event(uint32_t type);
    // Whether the OSD shows exactly this message now.
    static bool osd_shows(const char* text);
};

struct SDL_Window;
// A window of the process's own, made once per size and flags and kept to the end.
SDL_Window* test_window(int width, int height, uint32_t flags);

// The display colour of a 15-bit VRAM colour, as the presenters show it.
uint32_t shown_rgb(uint16_t color);
