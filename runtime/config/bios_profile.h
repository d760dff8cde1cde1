// BIOS profiles: the TOML file that describes one BIOS image to the static translator
// (the image, its place in the guest address space, the seed list, the call vector
// tables, aliases, ROM-to-RAM copies, install slots and the two exported addresses that
// gate the runtime's BIOS shortcuts). Read with game.toml's conventions: hexadecimal
// strings through parse_hex, paths against the project root, every failure thrown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DUREzavorV4 {

struct BiosVector {
    uint32_t ram_addr = 0;
    int32_t index_reg = 0;        // the guest register holding the call number
    uint32_t table_rom_addr = 0;
    int32_t table_count = 0;
    uint32_t table_ram_addr = 0;
};

struct BiosAlias {
    uint32_t ram_addr = 0;
    uint32_t target_key = 0;
};

struct AddressCopy {
    std::string name;
    uint32_t rom_lo = 0;
    uint32_t rom_hi = 0;
    uint32_t ram_lo = 0;
    uint32_t runtime_base = 0;
    bool dispatch_ram = false;    // dispatch_key "ram" (true) or "rom"
    bool kernel_bless = false;
};

struct BiosProfile {
    std::filesystem::path config_path;   // absolute
    std::filesystem::path project_root;
    std::string name;
    std::string id;
    std::filesystem::path rom_path;      // absolute, after the model-token search
    uint32_t load_address = 0;
    uint32_t entry_pc = 0;
    uint32_t text_size = 0;
    std::string sha256;
    bool redistributable = false;
    std::filesystem::path seeds;
    std::filesystem::path out_dir;
    bool strict = true;
    std::string out_stem;
    std::vector<BiosVector> bios_vectors;
    std::vector<BiosAlias> bios_aliases;
    std::vector<AddressCopy> copies;
    std::vector<uint32_t> install_slots;
    uint32_t shell_entry_phys = 0;       // non-zero: the boot skip may be used
    uint32_t deliver_event_ret = 0;      // non-zero: the kernel-call tier of BIOS interception
};

// Reads a BIOS profile (absolute, or relative to the current directory). Throws on every
// failure; no partial record is returned.
BiosProfile load_bios_config(const std::filesystem::path& path);

} // namespace DUREzavorV4
