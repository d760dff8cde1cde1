// Shared pieces of the binding stores' tests: a scratch folder that is also the working
// directory (the stores' default file names land there), file contents in and out, and SDL
// started once for the scancode and controller names.
#pragma once

#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <filesystem>
#include <string>

#include "console_binds/console_binds_io.h"
#include "tests/support/test_support.h"

namespace bind_test {

// The binding files' names start unset, as before the launcher loads a profile.
class Scratch {
public:
    Scratch() : cwd_(dir_.path()) { bind_files_use(nullptr, nullptr); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    test_support::TempDir dir_;
    test_support::ScopedCwd cwd_;
};

inline std::string slurp(const std::filesystem::path& path)
{
    auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void put(const std::string& path, const std::string& text)
{
    test_support::write_file(path, text.data(), text.size());
}

inline void start_sdl()
{
    static const bool started = [] {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
            ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
            return false;
        }
        return true;
    }();
    ASSERT_TRUE(started);
}

}  // namespace bind_test
