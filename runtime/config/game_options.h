// Game options: small values the game keeps in guest RAM (one or two bytes at a fixed
// address) that are carried from one run to the next through an options file.
//
// game_options.toml (beside game.toml) declares them; at start-up the declarations arm
// the persistence table, which loads the remembered values; at exit the current values
// are read from guest RAM and written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DUREzavorV4 {

// One [[option]] entry of game_options.toml.
struct GameOption {
    std::string name;
    uint32_t addr = 0;
    int32_t size = 1;              // bytes: 1 or 2
    uint32_t init_store_pc = 0;    // guest address of the store that sets the option
    bool has_bounds = false;       // `max` was given
    int64_t min = 0;
    int64_t max = 0;
};

// The declarations, in file order; empty when the path is empty or nothing is there.
// Throws on any error in the file; no partial list is returned.
std::vector<GameOption> load_game_options(const std::filesystem::path& path);

} // namespace DUREzavorV4

inline constexpr int kGameOptionsMax = 32;

// Arms the table with at most 32 options and loads the values remembered in the options
// file at `path`. `mins` and `maxs` may be null (no bounds). A new call starts over.
int game_options_configure(const char* path, const uint32_t* addrs, const uint8_t* sizes, const char* const* names,
                           const int32_t* mins, const int32_t* maxs, int count);

// The value to store at a guest address: the remembered one for an armed option's
// address (any segment), else the value itself. Allocates nothing.
uint32_t psx_game_option_store(uint32_t address, uint32_t value);

// Writes every armed option's current value from guest RAM to the options file. Writes
// nothing when no option was ever set and no file existed, and leaves alone a file of a
// newer format than this program reads.
void game_options_save_now();

// The table as JSON for the debug server, cut to the buffer; returns the length the
// whole text needs.
int game_options_debug_json(char* buffer, size_t size);
