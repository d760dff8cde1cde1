// Shared pieces of the overlay pipeline tests: the game-started switch the capture reads,
// running the generator, the automatic compilation's status, and snapshots of the machine
// state that a guest run changes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"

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
// Captures guest RAM as the capture module writes it (its entries: the pcs dispatched so
// far) into dir/overlay_captures.json, with the block at [address, address + bytes) kept
// as a CD-ROM DMA block, then runs the generator on it into root with the extra options.
std::string capture_and_generate(const std::filesystem::path& dir, const std::filesystem::path& root, u32 address,
                                 u32 bytes, int* status, const std::string& extra = "");

// The automatic compilation's status object, and whether a text holds a piece.
std::string status_json();
bool has(const std::string& text, const std::string& piece);

// The parts of the machine a guest run changes, for comparing two runs (the GPU's state
// with them); a load resynchronises the clock as a state load does.
struct MachineImage {
    std::vector<u8> sections;
};
MachineImage save_machine(const CPUState* ctx);
void load_machine(CPUState* ctx, const MachineImage& image);

} // namespace pipeline
