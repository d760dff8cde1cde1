// Fuzz target: settings.toml. What the lenient reader takes is written back and read
// again; the second reading must give the same settings (nothing gained, nothing lost).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/config/user_settings.h"
#include "tests/fuzz/driver/fuzz_target.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path path = fs::path(fuzz::scratch_dir()) / "settings.toml";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const DUREzavorV4::UserSettings first = DUREzavorV4::load_user_settings(path);
    if (first.parse_failed)
        return 0;
    (void)DUREzavorV4::pad_mode_from_settings_string(DUREzavorV4::pad_mode_to_string(first.pad_mode[0]), 1);
    if (!DUREzavorV4::save_user_settings(path, first)) {
        std::fprintf(stderr, "settings.toml: the settings read could not be written back\n");
        std::abort();
    }
    const DUREzavorV4::UserSettings second = DUREzavorV4::load_user_settings(path);
    if (!(second == first)) {
        std::fprintf(stderr, "settings.toml: the settings written back read differently\n");
        std::abort();
    }
    return 0;
}
