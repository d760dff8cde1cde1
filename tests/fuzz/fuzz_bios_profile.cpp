// Fuzz target: a BIOS profile. A profile that loads is read through as the translated
// BIOS's start-up does (vectors, aliases, copies, install slots).
#include <exception>
#include <filesystem>
#include <fstream>

#include "runtime/config/bios_profile.h"
#include "runtime/config/config_services.h"
#include "tests/fuzz/driver/fuzz_target.h"

namespace fs = std::filesystem;

// The frontend's BIOS image search, stood in: every image is where the profile says.
namespace DUREzavorV4 {
fs::path resolve_bios_rom(const fs::path& path)
{
    return path;
}
} // namespace DUREzavorV4

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path root = [] {
        fs::path p = fs::path(fuzz::scratch_dir()) / "project";
        fs::create_directories(p / ".git");
        fs::create_directories(p / "bios");
        return p;
    }();
    const fs::path path = root / "bios" / "profile.toml";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    DUREzavorV4::BiosProfile profile;
    try {
        profile = DUREzavorV4::load_bios_config(path);
    } catch (const std::exception&) {
        return 0;
    }
    uint64_t sum = profile.load_address + profile.entry_pc + profile.text_size + profile.shell_entry_phys;
    for (const auto& v : profile.bios_vectors)
        sum += sizeof v;
    for (const auto& a : profile.bios_aliases)
        sum += sizeof a;
    for (const auto& c : profile.copies)
        sum += sizeof c;
    for (uint32_t slot : profile.install_slots)
        sum += slot;
    volatile uint64_t sink = sum + profile.out_stem.size() + profile.rom_path.string().size();
    (void)sink;
    return 0;
}
