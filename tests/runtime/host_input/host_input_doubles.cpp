/*
 * Stands in for the services host input calls: each double answers from, or records into, the one
 * global World, which tests write before a call and read after it. Two static initializers put the
 * doubles into g_host_input_hooks and g_host_osd_overlays, so calls made through those records
 * land here. A test calls reset() for a fresh World and the fake clock, and start_sdl() before it
 * touches controllers or the keyboard array.
 */
#include "tests/runtime/host_input/host_input_doubles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/host_input/host_input_clock.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/host_osd_overlays.h"
#include "runtime/machine/machine_hooks.h"

namespace doubles {

World world;

namespace {
uint32_t fake_ticks()
{
    // Read at each call, so a test moves time by assigning world.now_ms and never has to sleep.
    return world.now_ms;
}
} // namespace

void reset()
{
    world = World{};
    host_volume_set(100);  // the audio side's real volume
    host_input_set_tick_source(fake_ticks);
}

void start_sdl()
{
    static const bool started = [] {
        // Without this hint SDL can ignore controller input while the program's windows lack
        // keyboard focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
            ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
            return false;
        }
        return true;
    }();
    // A failed start is remembered, not retried: later calls fail here too. A fatal assertion
    // leaves only this function, so the caller's body still goes on.
    ASSERT_TRUE(started);
    // Nothing here picks the driver. It has to be chosen outside, for example through
    // SDL_VIDEODRIVER.
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
}

uint8_t* keyboard()
{
    return const_cast<uint8_t*>(SDL_GetKeyboardState(nullptr));
}

void release_all_keys()
{
    int count = 0;
    SDL_GetKeyboardState(&count);
    std::memset(keyboard(), 0, size_t(count));
}

} // namespace doubles

// ---- The services -------------------------------------------------------------------

using doubles::world;

std::string exe_dir_from_argv(const char*)
{
    return world.exe_dir;
}

int ports_fed_by_session()
{
    return world.netplay ? 1 : 0;
}

int psx_start_consumer_enabled()
{
    return world.consumer_enabled;
}

uint32_t psx_start_consumer_offline_frame()
{
    // The increment comes first, so the first frame after reset() is 1. While disabled the answer
    // is 0 and the count stands still.
    return world.consumer_enabled ? ++world.consumer_frame : 0;
}

void psx_start_consumer_note(int port, uint32_t frame, uint16_t buttons)
{
    world.consumer_notes.push_back({port, frame, buttons});
}

// Host input reaches the frontend's services through its hooks.
[[maybe_unused]] const bool s_host_input_hooks_filled = [] {
    g_host_input_hooks.exe_dir_from_argv = exe_dir_from_argv;
    g_host_input_hooks.psx_start_consumer_enabled = psx_start_consumer_enabled;
    g_host_input_hooks.psx_start_consumer_offline_frame = psx_start_consumer_offline_frame;
    g_host_input_hooks.psx_start_consumer_note = psx_start_consumer_note;
    return true;
}();

void psx_selfcheck_note_pad(int port, uint16_t buttons, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, int analog)
{
    world.pad_notes.push_back({port, buttons, lx, ly, rx, ry, analog});
}

bool psx_rewind_needs_present()
{
    return world.rewind.needs_present;
}

bool psx_savestate_menu_needs_present()
{
    return world.menu.needs_present;
}

namespace {
bool overlay_image(const doubles::Overlay& overlay, const uint32_t** pixels, int* width, int* height)
{
    // The outputs are written without a null check. The pixel pointer is borrowed from the World
    // and goes stale once the test changes that vector or calls reset().
    bool shown = !overlay.pixels.empty();
    *pixels = shown ? overlay.pixels.data() : nullptr;
    *width = shown ? overlay.width : 0;
    *height = shown ? overlay.height : 0;
    return shown;
}
} // namespace

bool psx_rewind_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    return overlay_image(world.rewind, pixels, width, height);
}

bool psx_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    return overlay_image(world.menu, pixels, width, height);
}

float psx_rewind_slide()
{
    return world.rewind_slide;
}

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
// The bool exists only so that the lambda runs during static initialization.
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_host_input_hooks.ports_fed_by_session = ports_fed_by_session;
    g_host_input_hooks.psx_selfcheck_note_pad = psx_selfcheck_note_pad;
    g_host_osd_overlays.rewind_needs_present = psx_rewind_needs_present;
    g_host_osd_overlays.slot_menu_needs_present = psx_savestate_menu_needs_present;
    g_host_osd_overlays.rewind_image = psx_rewind_overlay_image;
    g_host_osd_overlays.slot_menu_image = psx_savestate_menu_overlay_image;
    g_host_osd_overlays.rewind_slide = psx_rewind_slide;
    return true;
}();
} // namespace
