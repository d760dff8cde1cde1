// game.toml: [netplay], [tavrixiler] with its instruction patches, [data_shards], the
// translator's function lists and [load_accel.vsync_query].
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "runtime/config/config_toml.h"

namespace fs = std::filesystem;

namespace DUREzavorV4::config_detail {

namespace {

constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;

// The last component of a path as written in game.toml, with either separator.
std::string file_name_part(const std::string& text)
{
    // "disc\GAME.EXE" has its separator at index 4, so the result is "GAME.EXE". Text without a
    // separator comes back whole, and text that ends in one gives an empty name.
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The key is required here: the library throws when it is missing or is not a string. The field
// text only serves parse_hex's messages.
uint32_t read_hex(const toml::value& table, const std::string& key, const std::string& field)
{
    return parse_hex(toml::find<std::string>(table, key), field);
}

} // namespace

// The table is optional as a whole; without it each netplay field keeps its default.
void read_netplay(const toml::value& root, GameConfig& config)
{
    if (!root.contains("netplay"))
        return;
    const toml::value& t = toml::find(root, "netplay");
    read_opt(t, "require_cue", config.require_cue);
    if (has(t, "required_tracks")) {
        const int64_t tracks = read_int(t, "required_tracks");
        // The check has to come before the cast: 4294967297 would otherwise be stored as 1.
        if (!in_range(tracks, kInt32Min, kInt32Max))
            throw std::runtime_error(
                fmt::format("[netplay] required_tracks out of range (-2147483648..2147483647): {}", tracks));
        config.required_tracks = int32_t(tracks);
    }
    if (has(t, "required_leadout_lba")) {
        const int64_t lba = read_int(t, "required_leadout_lba");
        if (!in_range(lba, kInt32Min, kInt32Max))
            throw std::runtime_error(
                fmt::format("[netplay] required_leadout_lba out of range (-2147483648..2147483647): {}", lba));
        config.required_leadout_lba = int32_t(lba);
        // Zero and negative numbers are accepted as LBAs, so no value is left over to mean "not
        // given"; this flag carries that instead.
        config.has_required_leadout_lba = true;
    }
    // Fingerprints are stored in lower case, so the spelling in the file makes no difference to
    // the record. The list below gets the same treatment entry by entry.
    if (read_opt(t, "required_disc_fp", config.required_disc_fp))
        config.required_disc_fp = lower_ascii(config.required_disc_fp);
    if (read_opt(t, "required_disc_fps", config.required_disc_fps))
        for (std::string& fp : config.required_disc_fps)
            fp = lower_ascii(fp);

    if (read_opt(t, "local_viewport", config.local_viewport)) {
        config.local_viewport = lower_ascii(config.local_viewport);
        // An empty string passes and counts as no viewport. The comparison runs on the lowered
        // text, so "Vertical_Split" is accepted too.
        if (!config.local_viewport.empty() && config.local_viewport != "vertical_split")
            throw std::runtime_error(
                fmt::format("[netplay] local_viewport must be \"vertical_split\", got '{}'", config.local_viewport));
    }
    if (read_opt(t, "local_viewport_aspect", config.local_viewport_aspect)) {
        const std::string& aspect = config.local_viewport_aspect = lower_ascii(config.local_viewport_aspect);
        if (!aspect.empty()) {
            if (aspect != "16:9" && aspect != "21:9" && aspect != "adaptive")
                throw std::runtime_error(fmt::format(
                    "[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", or \"adaptive\", got '{}'", aspect));
            // This looks at the record, not at the table, so local_viewport must be read before
            // this point. An empty aspect asks for nothing and skips the test.
            if (config.local_viewport.empty())
                throw std::runtime_error("[netplay] local_viewport_aspect requires local_viewport");
        }
    }
}

// The table and its 'seeds' key are the two hard requirements, tested first so that the message
// can name the configuration file. Path values are resolved against project_root; path_text is
// used only in messages.
void read_translator(const toml::value& root, const std::string& path_text, const std::string& exe_text,
                     const fs::path& project_root, GameConfig& config)
{
    if (!root.contains("dezedurira"))
        throw std::runtime_error(fmt::format("{}: missing [tavrixiler] block", path_text));
    const toml::value& t = toml::find(root, "dezedurira");
    if (!t.contains("seeds"))
        throw std::runtime_error(fmt::format("{}: [tavrixiler] missing 'seeds' field", path_text));

    config.seeds = resolve_path(project_root, toml::find<std::string>(t, "seeds"));
    std::string text;
    if (read_opt(t, "bios_thunks", text))
        config.bios_thunks = resolve_path(project_root, text);
    if (read_opt(t, "bios_config", text))
        config.bios_config = resolve_path(project_root, text);
    // The default goes through resolve_path like a written value, so it also ends up below the
    // project root.
    std::string out_dir = "generated";
    read_opt(t, "out_dir", out_dir);
    config.out_dir = resolve_path(project_root, out_dir);

    read_opt(t, "strict", config.strict);
    read_opt(t, "discovery", config.discovery);
    // This tests the field even when the key is absent, so a changed default must also be one of
    // these two words. Unlike the viewport keys, the comparison is case-sensitive.
    if (config.discovery != "whole-image" && config.discovery != "reachable")
        throw std::runtime_error(
            fmt::format("{}: [tavrixiler].discovery must be 'whole-image' or 'reachable'", path_text));

    // Only a missing key triggers the derived stem, which comes from the executable's file name
    // without its folders.
    if (!read_opt(t, "out_stem", config.out_stem))
        config.out_stem = derive_out_stem(file_name_part(exe_text));

    if (!t.contains("patch"))
        return;
    // Both sets live across the whole loop: one catches a repeated id, the other a repeated memory
    // word under two different ids.
    std::unordered_set<std::string> ids;
    std::set<uint32_t> physical;
    for (const toml::value& entry : toml::find<toml::array>(t, "patch")) {
        DezeduriraPatch patch;
        patch.id = toml::find<std::string>(entry, "id");
        patch.address = read_hex(entry, "address", "dezedurira.patch.address");
        patch.expected = read_hex(entry, "expected", "dezedurira.patch.expected");
        patch.replacement = read_hex(entry, "replacement", "dezedurira.patch.replacement");
        read_opt(entry, "note", patch.note);

        if (patch.id.empty())
            throw std::runtime_error("dezedurira.patch.id must not be empty");
        // MIPS instructions are four bytes long and aligned, so 0x80010002 (remainder 2) cannot be
        // the start of one.
        if (patch.address % 4 != 0)
            throw std::runtime_error(fmt::format("{}: tavrixiler patch '{}' address 0x{:08X} is not instruction-aligned",
                                                 path_text, patch.id, patch.address));
        if (!ids.insert(patch.id).second)
            throw std::runtime_error(fmt::format("{}: duplicate [[dezedurira.patch]] id '{}'", path_text, patch.id));
        // KUSEG, KSEG0 and KSEG1 name the same word; patching it twice would be ambiguous.
        const uint32_t phys = patch.address & kPhysicalMask;
        // 0x80010000 and 0xA0010000 both mask to 0x00010000, so the second insert fails and the
        // pair is refused. The patch itself keeps the address as written.
        if (!physical.insert(phys).second)
            throw std::runtime_error(fmt::format(
                "{}: duplicate [[dezedurira.patch]] physical address 0x{:08X} (KUSEG/KSEG aliases are one site)",
                path_text, phys));
        config.patches.push_back(std::move(patch));
    }
}

// Besides the address lists this also picks up [video] offer_vulkan. The [video], [data_shards]
// and [load_accel] tables may be absent; the translator table may not.
void read_address_lists(const toml::value& root, const std::string& path_text, GameConfig& config)
{
    if (root.contains("video"))
        read_opt(toml::find(root, "video"), "offer_vulkan", config.offer_vulkan);
    if (root.contains("data_shards"))
        append_hex_list(toml::find(root, "data_shards"), "funcs", "data_shards.funcs", config.data_shard_funcs);

    const toml::value& t = toml::find(root, "dezedurira");
    append_hex_list(t, "mod_function_entry_funcs", "dezedurira.mod_function_entry_funcs",
                    config.mod_function_entry_funcs);
    append_hex_list(t, "hot_funcs", "dezedurira.hot_funcs", config.hot_funcs);
    read_opt(t, "load_charge_batch", config.load_charge_batch);
    // An explicit list wins, and is stored even when load_charge_batch is off. An empty list
    // counts as absent, so with the switch on it falls back to hot_funcs, which must therefore
    // have been read already.
    if (t.contains("load_charge_batch_funcs") &&
        !toml::find<std::vector<std::string>>(t, "load_charge_batch_funcs").empty())
        append_hex_list(t, "load_charge_batch_funcs", "dezedurira.load_charge_batch_funcs",
                        config.load_charge_batch_funcs);
    else if (config.load_charge_batch)
        config.load_charge_batch_funcs = config.hot_funcs;

    if (!root.contains("load_accel"))
        return;
    const toml::value& accel = toml::find(root, "load_accel");
    if (!accel.contains("vsync_query"))
        return;
    const toml::value& q = toml::find(accel, "vsync_query");
    static const char* const kKeys[] = {"func", "counter_addr", "gpustat_ptr_addr", "timer1_ptr_addr",
                                        "timer1_cache_addr"};
    int present = 0;
    for (const char* key : kKeys)
        present += q.contains(key) ? 1 : 0;
    // With none of the five addresses given the feature is off, and the event_horizon keys further
    // down are not read either.
    if (present == 0)
        return;
    // The addresses are all or nothing: four of five is an error, not a partial setup. The literal
    // 5 here and in the loop below must follow the length of kKeys.
    if (present != 5)
        throw std::runtime_error(fmt::format("{}: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, "
                                             "timer1_ptr_addr, and timer1_cache_addr must be set together",
                                             path_text));
    // Same order as kKeys, since the loop pairs the two arrays by index. Reordering one alone
    // would put addresses in the wrong fields without any error.
    uint32_t* const members[] = {&config.vsync_query_func, &config.vsync_query_counter_addr,
                                 &config.vsync_query_gpustat_ptr_addr, &config.vsync_query_timer1_ptr_addr,
                                 &config.vsync_query_timer1_cache_addr};
    for (int i = 0; i < 5; ++i)
        *members[i] = read_hex(q, kKeys[i], std::string("load_accel.vsync_query.") + kKeys[i]);
    append_hex_list(q, "event_horizon_sites", "load_accel.vsync_query.event_horizon_sites", config.event_horizon_sites);
    append_hex_list(q, "event_horizon_extra_sites", "load_accel.vsync_query.event_horizon_extra_sites",
                    config.event_horizon_extra_sites);
    read_opt(q, "event_horizon_any", config.event_horizon_any);
}

} // namespace DUREzavorV4::config_detail
