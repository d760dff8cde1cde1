// Fuzz target: input.ini. The maps it builds are evaluated against a virtual controller
// in a few states (buttons, sticks past and inside the dead zone), in both pad modes, for
// the controller's own map and the default one.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "runtime/host_input/controller_map.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/runtime/host_input/host_input_doubles.h"

namespace fs = std::filesystem;

namespace {
std::unique_ptr<test_sdl::VirtualPad> g_pad;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    doubles::start_sdl();
    // The executable's folder, where the binding files are looked for.
    doubles::world.exe_dir = fuzz::scratch_dir();
    g_pad = std::make_unique<test_sdl::VirtualPad>("Fuzz Pad", 0x054C, 0x09CC);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path dir = fuzz::scratch_dir();
    {
        std::ofstream out(dir / "input.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    load_input_config((dir / "durezavor").c_str());
    const PsxButtonMap* maps[] = {controller_map_for_guid(g_pad->guid()), controller_map_for_guid("")};
    SDL_GameController* controller = g_pad->controller();
    for (int state = 0; state < 3; ++state) {
        g_pad->release_all();
        if (state == 1) {
            g_pad->button(SDL_CONTROLLER_BUTTON_A);
            g_pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP);
            g_pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
            g_pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        } else if (state == 2) {
            g_pad->button(SDL_CONTROLLER_BUTTON_START);
            g_pad->button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
            g_pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);
            g_pad->axis(SDL_CONTROLLER_AXIS_RIGHTX, 3000);
        }
        test_sdl::VirtualPad::sync();
        for (const PsxButtonMap* map : maps)
            for (int analog = 0; analog < 2; ++analog)
                for (int32_t deadzone : {0, 3277, 32767})
                    (void)controller_pad_buttons(map, controller, analog, deadzone);
    }
    return 0;
}

// The file the runtime writes when there is none.
std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    const fs::path dir = fuzz::scratch_dir();
    std::error_code ec;
    fs::remove(dir / "input.ini", ec);
    load_input_config((dir / "durezavor").c_str());
    std::ifstream in(dir / "input.ini", std::ios::binary);
    return {{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), {}}};
}
