// BIOS profiles, read in the order their checks are made; the first failure ends the load.
#include "runtime/config/bios_profile.h"

#include <fmt/format.h>

#include "runtime/config/config_services.h"
#include "runtime/config/config_toml.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {
// While this is null, load_bios_config keeps the path resolved against the project root; once set,
// whatever it returns becomes rom_path.
BiosRomResolver g_bios_rom_resolver = nullptr;
}

namespace DUREzavorV4 {

using namespace config_detail;

namespace {

// Clears the top three address bits, so 0x80010000 and 0xA0010000 both give 0x00010000.
constexpr uint32_t kNormalizeMask = 0x1FFFFFFF;

// key selects the entry, while field is the dotted name handed to parse_hex. toml::find throws
// when the key is missing or is not a string, so callers test contains first for an optional
// entry.
uint32_t read_hex(const toml::value& table, const std::string& key, const std::string& field)
{
    return parse_hex(toml::find<std::string>(table, key), field);
}

int32_t read_low32(const toml::value& table, const std::string& key)
{
    // Keeps the low 32 bits instead of checking the range: 4294967295 becomes -1. The steps
    // through unsigned types make the cut well defined for negative input too.
    return int32_t(uint32_t(uint64_t(read_int(table, key))));
}

std::string file_name_part(const std::string& text)
{
    // Either slash ends a directory, whatever the host, so "roms\a.bin" and "roms/a.bin" both give
    // "a.bin". Text without a slash comes back whole, and text ending in one gives an empty name.
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

void read_address_model(const toml::value& model, const std::string& path_text, BiosProfile& profile)
{
    (void)model.as_table();   // the library's "not a table" error
    // The mask is a check and not a setting: a profile may leave it out, but another value is
    // refused, and nothing of it is stored in the profile.
    if (model.contains("normalize_mask") &&
        read_hex(model, "normalize_mask", "address_model.normalize_mask") != kNormalizeMask)
        throw std::runtime_error(fmt::format("{}: address_model.normalize_mask must be 0x1FFFFFFF", path_text));
    if (!model.contains("copy"))
        return;
    for (const toml::value& entry : toml::find<toml::array>(model, "copy")) {
        AddressCopy copy;
        copy.name = toml::find<std::string>(entry, "name");
        copy.rom_lo = read_hex(entry, "rom_lo", "address_model.copy.rom_lo");
        copy.rom_hi = read_hex(entry, "rom_hi", "address_model.copy.rom_hi");
        copy.ram_lo = read_hex(entry, "ram_lo", "address_model.copy.ram_lo");
        copy.runtime_base = read_hex(entry, "runtime_base", "address_model.copy.runtime_base");
        const std::string key = toml::find<std::string>(entry, "dispatch_key");
        // Checked by exact, case-sensitive match before it is reduced to a bool, since afterwards
        // a misspelt key could not be told from "rom".
        if (key != "ram" && key != "rom")
            throw std::runtime_error(fmt::format(
                "{}: address_model.copy '{}': dispatch_key must be \"ram\" or \"rom\", got '{}'", path_text, copy.name,
                key));
        copy.dispatch_ram = key == "ram";
        read_opt(entry, "kernel_bless", copy.kernel_bless);
        profile.copies.push_back(std::move(copy));
    }
}

// Each table is optional, and a missing one leaves its vector empty. Inside an entry that is
// present, the keys read without a contains test are required and throw when absent. Entries are
// appended in file order, and duplicates are kept.
void read_tables(const toml::value& translator, const std::string& path_text, BiosProfile& profile)
{
    if (translator.contains("bios_vectors"))
        for (const toml::value& entry : toml::find<toml::array>(translator, "bios_vectors")) {
            BiosVector vector;
            vector.ram_addr = read_hex(entry, "ram_addr", "bios_vectors.ram_addr");
            vector.index_reg = read_low32(entry, "index_reg");
            vector.table_rom_addr = read_hex(entry, "table_rom_addr", "bios_vectors.table_rom_addr");
            vector.table_count = read_low32(entry, "table_count");
            // Without this key the address stays 0, so 0 also stands for "no RAM table given".
            if (entry.contains("table_ram_addr"))
                vector.table_ram_addr = read_hex(entry, "table_ram_addr", "bios_vectors.table_ram_addr");
            profile.bios_vectors.push_back(vector);
        }
    if (translator.contains("bios_aliases"))
        for (const toml::value& entry : toml::find<toml::array>(translator, "bios_aliases"))
            profile.bios_aliases.push_back(BiosAlias{read_hex(entry, "ram_addr", "bios_aliases.ram_addr"),
                                                     read_hex(entry, "target_key", "bios_aliases.target_key")});
    if (translator.contains("address_model"))
        read_address_model(toml::find(translator, "address_model"), path_text, profile);
    if (translator.contains("install_slots"))
        for (const toml::value& entry : toml::find<toml::array>(translator, "install_slots"))
            profile.install_slots.push_back(read_hex(entry, "ram_addr", "install_slots.ram_addr"));
    if (translator.contains("runtime_exports")) {
        const toml::value& exports = toml::find(translator, "runtime_exports");
        (void)exports.as_table();
        // An export left out stays 0, which is the same as switching off the shortcut it gates.
        if (exports.contains("shell_entry_phys"))
            profile.shell_entry_phys = read_hex(exports, "shell_entry_phys", "runtime_exports.shell_entry_phys");
        if (exports.contains("deliver_event_ret"))
            profile.deliver_event_ret = read_hex(exports, "deliver_event_ret", "runtime_exports.deliver_event_ret");
    }
}

} // namespace

// Two orders matter here: project_root must be known before the ROM, seed and output paths are
// resolved, and rom_text must be read before an output stem can be derived from it.
BiosProfile load_bios_config(const fs::path& path)
{
    BiosProfile profile;
    profile.config_path = fs::absolute(path);
    const std::string path_text = profile.config_path.string();
    // symlink_status does not follow a final link, so a link counts as present even when its
    // target is gone; that case is left to the read below.
    if (!fs::exists(fs::symlink_status(profile.config_path)))
        throw std::runtime_error(fmt::format("config file not found: {}", path_text));
    profile.project_root = find_project_root(profile.config_path);

    toml::value root;
    // Only syntax errors are caught, to put the path in front of the message. Other exceptions
    // from the read pass through unchanged.
    try {
        root = read_toml_file(profile.config_path);
    } catch (const TomlSyntaxError& e) {
        throw std::runtime_error(fmt::format("TOML syntax error in {}: {}", path_text, e.what()));
    }

    // Refused instead of ignored, so that options put in the wrong file do not silently have no
    // effect.
    if (root.contains("runtime"))
        throw std::runtime_error(fmt::format(
            "{}: a BIOS profile has no [runtime] block — it describes an image, not a preference. Runtime options "
            "belong in game.toml / settings.toml. (The BIOS-dependent HLE gating is expressed by "
            "[dezedurira.runtime_exports]: shell_entry_phys enables the boot-skip, deliver_event_ret enables the "
            "kernel-call HLE tier.)",
            path_text));

    // Points into root, so root must outlive it. When both blocks exist, [program] wins and [game]
    // is not looked at.
    const toml::value* program = nullptr;
    if (root.contains("program"))
        program = &toml::find(root, "program");
    else if (root.contains("game"))
        program = &toml::find(root, "game");
    else
        throw std::runtime_error(fmt::format("{}: missing [program] (or [game]) block", path_text));
    (void)program->as_table();

    profile.name = toml::find<std::string>(*program, "name");
    read_opt(*program, "id", profile.id);

    // Keeps the ROM path as the profile spells it, because the output stem is later derived from
    // this text and not from the path the resolver returns. When both keys exist, 'rom' wins over
    // 'exe'.
    std::string rom_text;
    if (program->contains("rom"))
        rom_text = toml::find<std::string>(*program, "rom");
    else if (program->contains("exe"))
        rom_text = toml::find<std::string>(*program, "exe");
    else
        throw std::runtime_error(fmt::format("{}: [program] missing 'rom' or 'exe' field", path_text));
    const fs::path rom = resolve_path(profile.project_root, rom_text);
    profile.rom_path = g_bios_rom_resolver ? g_bios_rom_resolver(rom) : rom;

    profile.load_address = read_hex(*program, "load_address", "program.load_address");
    // Without its own entry point the image starts at its first address: a load_address of
    // 0xBFC00000 alone gives an entry_pc of 0xBFC00000.
    profile.entry_pc = program->contains("entry_pc") ? read_hex(*program, "entry_pc", "program.entry_pc")
                                                      : profile.load_address;
    profile.text_size = read_hex(*program, "text_size", "program.text_size");

    if (program->contains("image")) {
        const toml::value& image = toml::find(*program, "image");
        (void)image.as_table();
        read_opt(image, "sha256", profile.sha256);
        read_opt(image, "redistributable", profile.redistributable);
    }

    if (!root.contains("dezedurira"))
        throw std::runtime_error(fmt::format("{}: missing [tavrixiler] block", path_text));
    const toml::value& translator = toml::find(root, "dezedurira");
    (void)translator.as_table();
    if (!translator.contains("seeds"))
        throw std::runtime_error(fmt::format("{}: [tavrixiler] missing 'seeds' field", path_text));
    profile.seeds = resolve_path(profile.project_root, toml::find<std::string>(translator, "seeds"));
    // The default stands when the profile names no directory, and is resolved against the project
    // root just like a given one.
    std::string out_dir = "generated";
    read_opt(translator, "out_dir", out_dir);
    profile.out_dir = resolve_path(profile.project_root, out_dir);
    read_opt(translator, "strict", profile.strict);
    // A stem given in the file is taken as it is. Otherwise only the file name is used:
    // "bios/x.bin" hands "x.bin" to derive_out_stem.
    if (!read_opt(translator, "out_stem", profile.out_stem))
        profile.out_stem = derive_out_stem(file_name_part(rom_text));

    read_tables(translator, path_text, profile);
    return profile;
}

} // namespace DUREzavorV4
