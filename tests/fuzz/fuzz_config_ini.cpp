// Fuzz target: config.ini's [KeyMap]. Every hotkey it binds is matched against key
// events and keyboard states with each modifier set, labelled and listed.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/host_input/host_keymap.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/runtime/host_input/host_input_doubles.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Set before start_sdl(), because SDL reads these when its video and audio start; the dummy
    // drivers need no display or sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    doubles::start_sdl();
    // The executable's folder, where the binding files are looked for.
    doubles::world.exe_dir = fuzz::scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path path = fs::path(fuzz::scratch_dir()) / "config.ini";
    {
        // The inner scope closes the stream, so the bytes are flushed before host_keymap_load()
        // opens the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    host_keymap_load(path.c_str());
    static uint8_t keys[SDL_NUM_SCANCODES];
    const uint16_t modifiers[] = {0, KMOD_LSHIFT, KMOD_RCTRL, KMOD_LALT, KMOD_LSHIFT | KMOD_LCTRL, 0xFFFF};
    for (int action = 0; action < HOTKEY_ACTION_COUNT; ++action) {
        // A label of 8 or more characters cannot fit here with its terminator, so the two buffers
        // try both a tight and a roomy size.
        char label[8];
        char wide[64];
        (void)host_keymap_label(action, label, sizeof label);
        (void)host_keymap_label(action, wide, sizeof wide);
        HostKeyBinding bindings[HOTKEY_MAX_BINDINGS];
        const int count = host_keymap_bindings(action, bindings);
        // The second test keeps the index inside bindings even if the returned count is larger
        // than the array.
        for (int b = 0; b < count && b < HOTKEY_MAX_BINDINGS; ++b) {
            // Cleared for each binding, so the keyboard state holds that binding's key alone. A
            // scancode of 0 or one past the table leaves no key down, while the event match still
            // gets it unchanged.
            std::memset(keys, 0, sizeof keys);
            if (bindings[b].scancode > 0 && bindings[b].scancode < SDL_NUM_SCANCODES)
                keys[bindings[b].scancode] = 1;
            for (uint16_t mods : modifiers) {
                (void)host_keymap_match_event(action, bindings[b].keycode, bindings[b].scancode, mods);
                (void)host_keymap_match(action, bindings[b].keycode, mods);
                (void)host_keymap_down(action, keys, mods);
            }
        }
    }
    return 0;
}
