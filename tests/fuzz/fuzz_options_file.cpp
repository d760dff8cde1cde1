// Fuzz target: the options file the game options are remembered in. Four armed options
// load from it and answer the store hook; then values put in guest RAM are saved over it
// and must come back from the saved file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/config/game_options.h"
#include "runtime/machine/memory.h"
#include "tests/fuzz/driver/fuzz_target.h"

namespace fs = std::filesystem;

namespace {

const uint32_t kAddrs[] = {0x800A1000, 0x000A1002, 0xA00A1004, 0x800A1006};
const uint8_t kSizes[] = {1, 2, 1, 2};
const char* const kNames[] = {"speed", "volume", "language", "vibration"};
const int32_t kMins[] = {0, 0, 0, -5};
const int32_t kMaxs[] = {9, 65535, 2, 300};

void arm(const fs::path& file)
{
    (void)game_options_configure(file.c_str(), kAddrs, kSizes, kNames, kMins, kMaxs, 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path path = fs::path(fuzz::scratch_dir()) / "options.txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    arm(path);
    uint8_t* ram = memory_get_ram_ptr();
    for (int i = 0; i < 4; ++i) {
        const uint32_t value = psx_game_option_store(kAddrs[i], 1);
        const uint32_t offset = kAddrs[i] & 0x1FFFFF;
        ram[offset] = uint8_t(value);
        if (kSizes[i] == 2)
            ram[offset + 1] = uint8_t(value >> 8);
    }
    char json[4096];
    (void)game_options_debug_json(json, sizeof json);
    // A file of a newer format is left alone by the save.
    const bool newer = std::strstr(json, "\"version_rejected\":1") != nullptr;

    // Values the game set: saved, then armed again from the file just written.
    ram[0x0A1000] = 7;
    ram[0x0A1002] = 0x34;
    ram[0x0A1003] = 0x12;
    ram[0x0A1004] = 2;
    ram[0x0A1006] = 0x2C;
    ram[0x0A1007] = 0x01;
    game_options_save_now();
    if (newer)
        return 0;
    arm(path);
    const uint32_t expected[] = {7, 0x1234, 2, 300};
    for (int i = 0; i < 4; ++i)
        if (psx_game_option_store(kAddrs[i], 0xEEEE) != expected[i]) {
            std::fprintf(stderr, "options file: %s did not come back from the saved file\n", kNames[i]);
            std::abort();
        }
    return 0;
}
