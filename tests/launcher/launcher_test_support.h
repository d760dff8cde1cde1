// Shared pieces of the launcher tests: a PlayStation game-information record as the
// frontend fills it, a model on the heap, a scratch folder the sidecar files go to, SDL
// with the dummy video driver, and virtual game controllers.
#pragma once

#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "launcher/launcher_model.h"
#include "tests/support/test_support.h"

namespace launcher_test {

// The record this program's host gives for the PlayStation (BIOS not selectable, no setup).
TavrixLauncherCGameInfo psx_info();

// A zeroed model, built with launcher_model_init from the arguments.
std::unique_ptr<LauncherModel> make_model(const TavrixLauncherCSettings* settings, const TavrixLauncherCGameInfo* info,
                                          const char* media = nullptr);

// A scratch folder that is also the working directory and the folder beside the
// "executable" for the sidecar files, for the test's lifetime.
class Scratch {
public:
    Scratch();
    ~Scratch();
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& path() const { return dir_.path(); }
    // Writes a file of `size` bytes (a repeating pattern from `seed`).
    std::string file(const std::string& name, size_t size, int seed = 1) const;

private:
    test_support::TempDir dir_;
    test_support::ScopedCwd cwd_;
};

std::string slurp(const std::filesystem::path& path);
// The first word sha256sum / sha1sum print for the file.
std::string tool_digest(const char* tool, const std::filesystem::path& path);

void start_sdl();

// A virtual game controller with every standard button and axis.
class VirtualPad {
public:
    explicit VirtualPad(const char* name, uint16_t product = 1);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    std::string guid() const;
    SDL_JoystickID instance() const { return instance_; }
    // Presses or releases a button (the events reach SDL's queue).
    void button(SDL_GameControllerButton button, bool down);
    void axis(SDL_GameControllerAxis axis, int16_t value);

private:
    int device_index() const;
    SDL_JoystickID instance_ = -1;
    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace launcher_test
