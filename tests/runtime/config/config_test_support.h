// Shared fixtures of the configuration tests: project folders holding a game.toml, and
// the message a failed load gives.
#pragma once

#include <filesystem>
#include <string>

#include "runtime/config/config_loader.h"
#include "tests/support/test_support.h"

namespace config_test {

// A game.toml that loads: [game] with all four layout keys (so no executable is opened)
// and [tavrixiler] with its one required key.
inline const char* const kMinimalGame = R"([game]
name = "Probe"
exe = "game.exe"
load_address = "80010000"
entry_pc = "80010000"
text_size = "1000"
stack_base = "801FFFF0"

[dezedurira]
seeds = "seeds.txt"
)";

// A temporary project: a folder with a ".git" marker, so it is the project root.
class Project {
public:
    Project();
    const std::filesystem::path& root() const { return dir_.path(); }
    // Writes game.toml (or another file) in the project and returns its path.
    std::filesystem::path write(const std::string& text, const std::string& name = "game.toml") const;

private:
    test_support::TempDir dir_;
};

// What load_game_config throws for the text; "" when it loads.
std::string load_error(const Project& project, const std::string& text);
// The record the text loads into (the test fails when it throws).
DUREzavorV4::GameConfig load_ok(const Project& project, const std::string& text);

// The pattern with every "{path}" replaced by the configuration path text.
std::string with_path(std::string pattern, const std::filesystem::path& config);

} // namespace config_test
