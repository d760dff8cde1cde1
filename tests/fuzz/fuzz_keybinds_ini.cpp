// Fuzz target: keybinds.ini. The binds it gives every player are evaluated (pad word,
// stick pushes, d-pad) for a few keyboard states, one bind is changed the way the
// launcher does, and the file is written back: read again from scratch, the written file
// must give exactly the binds that were saved.
#include <SDL2/SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/host_input/psx_keybinds.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/runtime/host_input/host_input_doubles.h"

namespace fs = std::filesystem;

namespace {

uint32_t g_mouse = 0;
uint32_t mouse() { return g_mouse; }

using Binds = std::array<int32_t, 2 * PSX_KEYBINDS_PLAYERS * PSX_KEYBINDS_INPUTS>;

Binds current()
{
    Binds b{};
    size_t n = 0;
    for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p)
        for (int i = 0; i < PSX_KEYBINDS_INPUTS; ++i) {
            b[n++] = psx_keybinds_get_button(p, i);
            b[n++] = psx_keybinds_get_button_alt(p, i);
        }
    return b;
}

void reset_all()
{
    for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p)
        psx_keybinds_reset_player(p);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    doubles::start_sdl();
    // The executable's folder, where the binding files are looked for.
    doubles::world.exe_dir = fuzz::scratch_dir();
    psx_keybinds_set_mouse_source(mouse);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path dir = fuzz::scratch_dir();
    {
        std::ofstream out(dir / "keybinds.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::string input_ini = (dir / "input.ini").string();
    reset_all();
    psx_keybinds_init(input_ini.c_str());

    static uint8_t keys[SDL_NUM_SCANCODES];
    for (int state = 0; state < 3; ++state) {
        std::memset(keys, 0, sizeof keys);
        g_mouse = 0;
        if (state == 1) {
            for (int code : {4, 22, 27, 29, 40, 79, 80, 81, 82, 229})
                keys[code] = 1;
            g_mouse = 1;
        } else if (state == 2) {
            std::memset(keys, 1, sizeof keys);
            g_mouse = 0x1F;
        }
        for (int p = 0; p <= PSX_KEYBINDS_PLAYERS + 1; ++p) {
            uint8_t sticks[4] = {};
            (void)psx_keybinds_pad_word(keys, p);
            psx_keybinds_sticks(keys, p, sticks);
            (void)psx_keybinds_dpad_active(keys, p);
        }
    }
    for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p)
        for (int i = 0; i < psx_keybinds_button_count(); ++i) {
            (void)psx_keybinds_code_from_text(psx_keybinds_code_text(psx_keybinds_get_button(p, i)));
            (void)psx_keybinds_button_label(i);
        }

    // The launcher rebinds player 2's cross and saves.
    psx_keybinds_set_button(2, 4, 44);
    const Binds saved = current();
    if (!psx_keybinds_save())
        return 0;
    reset_all();
    psx_keybinds_init(input_ini.c_str());
    if (current() != saved) {
        std::fprintf(stderr, "keybinds.ini: the binds written back read differently\n");
        std::abort();
    }
    return 0;
}

// The file the runtime writes when there is none: every player's default binds, and with
// second keys and mouse buttons.
std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    const fs::path dir = fuzz::scratch_dir();
    const std::string input_ini = (dir / "input.ini").string();
    std::vector<fuzz::Seed> out;
    for (int variant = 0; variant < 2; ++variant) {
        reset_all();
        if (variant == 1)
            for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p) {
                psx_keybinds_set_button_alt(p, 4, KEYBIND_MOUSE_FIRST + p - 1);
                psx_keybinds_set_button(p, 20, 4 + p);
            }
        std::error_code ec;
        fs::remove(dir / "keybinds.ini", ec);
        if (variant == 0)
            psx_keybinds_init(input_ini.c_str());
        else
            (void)psx_keybinds_save();
        std::ifstream in(dir / "keybinds.ini", std::ios::binary);
        out.push_back({std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), {}});
    }
    return out;
}
