// Fuzz target: game_options.toml. The declarations it accepts arm the persistence table
// the way the frontend does, and the store hook and the debug read-out run on them.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include "runtime/config/game_options.h"
#include "tests/fuzz/driver/fuzz_target.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path path = fs::path(fuzz::scratch_dir()) / "game_options.toml";
    {
        // Truncation matters when this input is shorter than the last one, whose tail would
        // otherwise remain in the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::vector<DUREzavorV4::GameOption> options;
    try {
        options = DUREzavorV4::load_game_options(path);
    } catch (const std::exception&) {
        return 0;
    }
    std::vector<uint32_t> addrs;
    std::vector<uint8_t> sizes;
    // These point into the strings of options, which must stay unchanged while the pointers are in
    // use; the closing configure call, with null tables and a count of 0, runs before options is
    // destroyed.
    std::vector<const char*> names;
    std::vector<int32_t> mins, maxs;
    // Index i in all five vectors describes options[i], so each pass must push to every one. An
    // option without bounds gets the whole int32_t range.
    for (const DUREzavorV4::GameOption& o : options) {
        addrs.push_back(o.addr);
        sizes.push_back(uint8_t(o.size));
        names.push_back(o.name.c_str());
        mins.push_back(o.has_bounds ? int32_t(o.min) : INT32_MIN);
        maxs.push_back(o.has_bounds ? int32_t(o.max) : INT32_MAX);
    }
    const fs::path values = fs::path(fuzz::scratch_dir()) / "options.txt";
    (void)game_options_configure(values.c_str(), addrs.data(), sizes.data(), names.data(), mins.data(), maxs.data(),
                                 int(options.size()));
    // The hook is called with each option's own address, then with init_store_pc, which need not
    // be an address in the table.
    for (const DUREzavorV4::GameOption& o : options) {
        (void)psx_game_option_store(o.addr, 1);
        (void)psx_game_option_store(o.init_store_pc, 1);
    }
    char json[4096];
    (void)game_options_debug_json(json, sizeof json);
    (void)game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    return 0;
}
