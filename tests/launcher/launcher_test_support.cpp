/*
 * Builds what the launcher tests share: a filled game record, a heap model, repeatable scratch
 * files, digests read from command-line tools, and virtual pads driven through SDL. A Scratch
 * should exist before a model is made and outlive it, because the working directory and the
 * launcher's program folder point into it for its lifetime. start_sdl has to succeed before a
 * VirtualPad is made, since the pad attaches, opens and updates a joystick through SDL. Making or
 * destroying a pad empties the whole SDL event queue, so a test must read the events it cares
 * about before doing either.
 */
#include "tests/launcher/launcher_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace launcher_test {

TavrixLauncherCGameInfo psx_info()
{
    // Static because the record keeps bare pointers to these arrays and is returned by value;
    // automatic arrays would be gone once the caller reads the labels.
    static const char* const kRenderers[] = {"Software", "OpenGL (Recommended)", "Vulkan"};
    static const char* const kShortcuts[] = {"Rewind", "Save states"};
    TavrixLauncherCGameInfo g{};
    g.title = "Test Game";
    g.console_name = "PLAYSTATION";
    g.console_id = "psx";
    g.media_noun = "Disc";
    g.max_players = 8;
    g.input_sources_offered = 1;
    g.pad_type_selectable = 1;
    g.window_size_offered = g.renderer_offered = g.supersampling_offered = g.antialias_offered = 1;
    g.texture_filter_offered = g.screen_kind_offered = g.frame_interp_offered = g.spu_hq_offered = 1;
    g.deadzone_offered = g.perspective_texturing_offered = g.rewind_offered = g.vsync_mode_offered = 1;
    g.fmv_filter_offered = g.host_shortcuts_offered = 1;
    g.renderer_labels = kRenderers;
    g.renderer_count = 2;
    g.host_shortcut_labels = kShortcuts;
    g.host_shortcut_count = 2;
    return g;
}

std::unique_ptr<LauncherModel> make_model(const TavrixLauncherCSettings* settings, const TavrixLauncherCGameInfo* info,
                                          const char* media)
{
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), settings, info, media);
    return m;
}

Scratch::Scratch() : cwd_(dir_.path())
{
    launcher_set_program_dir(dir_.path().c_str());
}

// The body runs before the members are destroyed, so the launcher lets go of the folder first;
// then cwd_ ends before dir_, the reverse of their declaration order.
Scratch::~Scratch()
{
    launcher_set_program_dir(nullptr);
}

std::string Scratch::file(const std::string& name, size_t size, int seed) const
{
    std::string data(size, '\0');
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat quickly; the
        // lowest one simply alternates. Equal seeds and sizes give equal files.
        c = char(x >> 16);
    }
    std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    test_support::write_file(path, data.data(), data.size());
    return path.string();
}

std::string slurp(const std::filesystem::path& path)
{
    auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string tool_digest(const char* tool, const std::filesystem::path& path)
{
    int status = -1;
    std::string out = test_support::run_command(std::string(tool) + " '" + path.string() + "'", &status);
    EXPECT_EQ(status, 0) << tool;
    std::istringstream words(out);
    std::string first;
    words >> first;
    return first;
}

void start_sdl()
{
    // Runs once per process and keeps the outcome, so a failed start fails every later caller too.
    // The lambda returns a value, which rules out ASSERT macros inside it, hence ADD_FAILURE.
    static const bool started = [] {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
            ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
            return false;
        }
        return true;
    }();
    ASSERT_TRUE(started);
}

VirtualPad::VirtualPad(const char* name, uint16_t product)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1234;
    desc.product_id = product;
    desc.name = name;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    instance_ = SDL_JoystickGetDeviceInstanceID(index);
    controller_ = SDL_GameControllerOpen(index);
    EXPECT_NE(controller_, nullptr) << SDL_GetError();
    joystick_ = SDL_GameControllerGetJoystick(controller_);
    // -32768 is the released end of a raw trigger axis; at 0, the middle of the range, a trigger
    // would count as half pulled.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickUpdate();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

VirtualPad::~VirtualPad()
{
    if (controller_)
        SDL_GameControllerClose(controller_);
    // Looked up again here because device indices shift as joysticks come and go, while the
    // instance id stays with the device.
    int index = device_index();
    if (index >= 0)
        SDL_JoystickDetachVirtual(index);
    SDL_JoystickUpdate();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

int VirtualPad::device_index() const
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_)
            return i;
    return -1;
}

std::string VirtualPad::guid() const
{
    char text[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick_), text, sizeof text);
    return text;
}

void VirtualPad::button(SDL_GameControllerButton button, bool down)
{
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    SDL_JoystickUpdate();
}

void VirtualPad::axis(SDL_GameControllerAxis axis, int16_t value)
{
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    SDL_JoystickUpdate();
}

} // namespace launcher_test
