// Shared pieces of the overlay pipeline tests: the game-started switch the capture reads,
// running the generator, the automatic compilation's status, and snapshots of the machine
// state that a guest run changes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/cpu_state.h"

namespace pipeline {

// What fntrace_is_game_started answers in these tests.
extern int g_game_started;

inline constexpr const char* kGame = "SLUS_PIPE";
inline constexpr u32 kHash = 0x00C0FFEE;

// Runs tools/compile_overlays.py on a capture file into the cache root; its output, and
// its exit status in *status.
std::string run_generator(const std::filesystem::path& captures, const std::filesystem::path& root, int* status,
                          const std::string& extra = "");
// The autocompile command line that runs the generator the same way (a word list, no shell).
std::string generator_command(const std::filesystem::path& root);

// The automatic compilation's status object, and whether a text holds a piece.
std::string status_json();
bool has(const std::string& text, const std::string& piece);

// The parts of the machine a guest run changes, for comparing two runs.
struct MachineImage {
    std::vector<u8> sections;
};
MachineImage save_machine(const CPUState* ctx);
void load_machine(CPUState* ctx, const MachineImage& image);

} // namespace pipeline
