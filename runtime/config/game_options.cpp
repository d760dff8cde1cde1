// Game options: the declarations of game_options.toml, and the persistence table that
// remembers their values across runs.
#include "runtime/config/game_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "runtime/config/config_toml.h"
#include "runtime/machine/memory.h"
#include "runtime/platform/host_files.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {

using namespace config_detail;

std::vector<GameOption> load_game_options(const fs::path& path)
{
    std::vector<GameOption> options;
    if (path.empty())
        return options;
    std::error_code ec;
    // A missing file, or one whose status cannot be read, gives an empty list just as an empty
    // path does. Errors are thrown only once there is a file to read.
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        return options;
    const toml::value root = read_toml_file(path);
    if (!root.contains("option"))
        return options;
    for (const toml::value& entry : toml::find<toml::array>(root, "option")) {
        GameOption option;
        option.name = toml::find<std::string>(entry, "name");
        // The options file is "name=value" lines: a name that holds "=" or a line break,
        // or reads as a comment, would never find its value again.
        if (option.name.find_first_of("=\r\n") != std::string::npos ||
            (!option.name.empty() && option.name[0] == '#'))
            throw std::runtime_error(fmt::format(
                "game_options [[option]] '{}' name must not contain '=' or a line break, nor begin with '#'",
                option.name));
        option.addr = parse_hex(toml::find<std::string>(entry, "addr"),
                                fmt::format("game_options [[option]] '{}' addr", option.name));
        // The size is tested while still 64 bits wide: narrowed first, 4294967297 would turn into
        // 1 and pass.
        const int64_t size = read_int(entry, "size");
        if (size != 1 && size != 2)
            throw std::runtime_error(fmt::format("game_options [[option]] '{}' size must be 1 or 2: {}", option.name, size));
        option.size = int32_t(size);
        if (entry.contains("init_store_pc"))
            option.init_store_pc = parse_hex(toml::find<std::string>(entry, "init_store_pc"),
                                             fmt::format("game_options '{}' init_store_pc", option.name));
        // A `min` without a `max` is ignored and leaves has_bounds false. With `max` alone the
        // lower bound is 0, so max = 3 allows 0 to 3, while max = -1 alone is refused below
        // because it lies under that 0.
        if (entry.contains("max")) {
            option.max = read_int(entry, "max");
            option.min = entry.contains("min") ? read_int(entry, "min") : 0;
            // The persistence table holds its bounds in 32 bits; a wider bound would come
            // back as some other number.
            for (const auto& [bound, value] : {std::pair{"min", option.min}, std::pair{"max", option.max}})
                if (!in_range(value, kInt32Min, kInt32Max))
                    throw std::runtime_error(fmt::format(
                        "game_options '{}' {} out of range (-2147483648..2147483647): {}", option.name, bound, value));
            if (option.max < option.min)
                throw std::runtime_error(
                    fmt::format("game_options '{}' max ({}) < min ({})", option.name, option.max, option.min));
            option.has_bounds = true;
        }
        options.push_back(std::move(option));
    }
    return options;
}

} // namespace DUREzavorV4

namespace {

constexpr int kNameChars = 31;
constexpr int kPathChars = 1023;
// Written into the saved file, and also the highest version the loader accepts.
constexpr int kFormatVersion = 1;

// The persistence table. Armed once before the machine runs, then only read.
int g_count = 0;
char g_path[kPathChars + 1];
// Slots with the same index in these arrays describe one option, and only the first g_count slots
// are live. A name is cut to 31 characters, which leaves a byte for the terminator.
char g_name[kGameOptionsMax][kNameChars + 1];
uint32_t g_addr[kGameOptionsMax];
uint8_t g_size[kGameOptionsMax];
int32_t g_vmin[kGameOptionsMax];
int32_t g_vmax[kGameOptionsMax];
int32_t g_loaded[kGameOptionsMax];
// Kept apart from the value because 0 can itself be a remembered value, so g_loaded alone cannot
// tell whether the file supplied one.
uint8_t g_loaded_valid[kGameOptionsMax];
// Set when at least one line of the file was accepted, not merely when the file opened. It enables
// the replacement of stores and lets a save write values that are all zero.
int g_have_file = 0;
int g_dbg_fopen = 0;
int g_dbg_matched = 0;
int g_dbg_rejected = 0;
// More than a debug figure: it also keeps game_options_save_now from replacing the file.
int g_dbg_ver_bad = 0;

// A value text as C reads an integer with an automatic base, held to 32 bits.
int32_t parse_value(const char* text)
{
    errno = 0;
    // Base 0 reads "0x10" as 16, "010" as 8 and "10" as 10. Text without a number gives 0, and
    // reading stops at the line break that fgets leaves in. strtoll saturates at the 64-bit
    // limits, so even a huge number ends at the 32-bit limit below.
    const long long value = std::strtoll(text, nullptr, 0);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

uint32_t current_value(int i)
{
    // The low byte comes first: 0x34 followed by 0x12 in a two-byte option gives 0x1234, or 4660.
    // The bytes are not sign-extended, so the result lies between 0 and 65535.
    uint32_t value = psx_read_byte(g_addr[i]);
    if (g_size[i] == 2)
        value |= uint32_t(psx_read_byte(g_addr[i] + 1)) << 8;
    return value;
}

void load_options_file()
{
    FILE* file = std::fopen(g_path, "r");
    if (!file)
        return;
    g_dbg_fopen = 1;
    int accepted = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] == '\n' || line[0] == '\r' || line[0] == '#')
            continue;
        char* equals = std::strchr(line, '=');
        if (!equals)
            continue;
        const std::string_view key(line, size_t(equals - line));
        const int32_t value = parse_value(equals + 1);
        if (key == "format_version") {
            // Returning here leaves g_have_file at 0, so values taken from earlier lines are not
            // handed out by psx_game_option_store. A lower version number, or no version line,
            // does not stop the reading.
            if (value > kFormatVersion) {
                g_dbg_ver_bad = 1;
                std::fclose(file);
                return;
            }
            continue;
        }
        for (int i = 0; i < g_count; ++i) {
            // The match is exact and nothing is trimmed: "speed =1" has the key "speed " and does
            // not match an option named "speed".
            if (key != g_name[i])
                continue;
            // Both bounds are themselves allowed. When a key appears twice, the last line in range
            // wins and both are counted; a rejected line leaves an earlier accepted value in
            // place.
            if (value < g_vmin[i] || value > g_vmax[i]) {
                ++g_dbg_rejected;
            } else {
                g_loaded[i] = value;
                g_loaded_valid[i] = 1;
                ++accepted;
            }
            break;
        }
    }
    std::fclose(file);
    g_dbg_matched = accepted;
    g_have_file = accepted >= 1 ? 1 : 0;
}

void json_string(std::string& out, const char* text)
{
    out += '"';
    for (const char* p = text; *p; ++p) {
        // Bytes from 0x80 up must not be seen as negative, or they would pass the control
        // character test below; as unsigned they are copied unchanged.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += fmt::format("\\u{:04x}", unsigned(c));
        } else {
            out += char(c);
        }
    }
    out += '"';
}

} // namespace

int game_options_configure(const char* path, const uint32_t* addrs, const uint8_t* sizes, const char* const* names,
                           const int32_t* mins, const int32_t* maxs, int count)
{
    // Clearing the count first disarms the table, so after a call refused below, stores pass
    // through and saves do nothing, even if an earlier call had armed options.
    g_count = 0;
    if (!path || count <= 0)
        return 0;
    // A path cut to fit would name some other file, which the save at exit would replace.
    if (std::strlen(path) > size_t(kPathChars)) {
        psx_log_error("game options not persisted: the options file path is longer than %d characters", kPathChars);
        return 0;
    }
    const int n = count < kGameOptionsMax ? count : kGameOptionsMax;
    std::snprintf(g_path, sizeof g_path, "%s", path);
    for (int i = 0; i < n; ++i) {
        g_addr[i] = addrs[i];
        g_size[i] = sizes[i] == 2 ? 2 : 1;
        std::snprintf(g_name[i], sizeof g_name[i], "%s", names && names[i] ? names[i] : "f");
        // Without bounds the slot gets the full 32-bit range, which parse_value cannot leave, so
        // none of its values is rejected.
        g_vmin[i] = mins ? mins[i] : INT32_MIN;
        g_vmax[i] = maxs ? maxs[i] : INT32_MAX;
        g_loaded[i] = 0;
        g_loaded_valid[i] = 0;
    }
    g_have_file = 0;
    g_dbg_fopen = 0;
    g_dbg_matched = 0;
    g_dbg_rejected = 0;
    g_dbg_ver_bad = 0;
    // The count must be set before the file is loaded, because the loader searches only the first
    // g_count names. The flags are cleared beforehand since the loader leaves them alone when the
    // file does not open.
    g_count = n;
    // A run killed while it saved may have left its temporary file beside the options.
    host_remove_stale_temporaries(g_path);
    load_options_file();
    return n;
}

uint32_t psx_game_option_store(uint32_t address, uint32_t value)
{
    if (!g_have_file)
        return value;
    // An option at 0x80012345 also matches 0xA0012345: the two differ only in 0x20000000, which
    // the mask drops. The first matching slot decides. Nothing is marked as used, so repeated
    // calls for one address keep returning the remembered value, and the caller decides which
    // stores to ask about.
    for (int i = 0; i < g_count; ++i) {
        // The segment bits name the same RAM byte; only the low 29 bits count.
        if (((g_addr[i] ^ address) & 0x1FFFFFFFu) == 0)
            return g_loaded_valid[i] ? uint32_t(g_loaded[i]) : value;
    }
    return value;
}

void game_options_save_now()
{
    if (g_count <= 0)
        return;
    // A file written by a newer program holds what this one cannot read; writing our own
    // format over it would throw that away.
    if (g_dbg_ver_bad)
        return;
    uint32_t values[kGameOptionsMax];
    bool any_set = false;
    for (int i = 0; i < g_count; ++i) {
        values[i] = current_value(i);
        any_set = any_set || values[i] != 0;
    }
    // Once values were loaded, zeros are written too; otherwise an option turned back to 0 would
    // return with its old value in the next run.
    if (!any_set && !g_have_file)
        return;
    // The text is built from the table alone, so comments and unknown keys in the old file are not
    // carried over.
    std::string text = "# Persistent game options (issue #5). Written by the runtime on exit.\n";
    text += fmt::format("format_version={}\n", kFormatVersion);
    for (int i = 0; i < g_count; ++i)
        text += fmt::format("{}={}\n", g_name[i], values[i]);
    std::string error;
    if (!host_write_file_atomic(g_path, text, &error))
        psx_log_error("game options not saved: %s", error.c_str());
}

int game_options_debug_json(char* buffer, size_t size)
{
    std::string path = g_path;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::string out = fmt::format("{{\"count\":{},\"have_file\":{},\"fopen\":{},\"matched\":{},\"rejected\":{},"
                                  "\"version_rejected\":{},\"format_version\":{},\"path\":",
                                  g_count, g_have_file, g_dbg_fopen, g_dbg_matched, g_dbg_rejected, g_dbg_ver_bad,
                                  kFormatVersion);
    json_string(out, path.c_str());
    out += ",\"fields\":[";
    for (int i = 0; i < g_count; ++i) {
        if (i)
            out += ',';
        out += "{\"name\":";
        json_string(out, g_name[i]);
        // "cur" is read from guest RAM during this call, while "loaded" is what the file gave,
        // shown unsigned: -1 appears as 4294967295.
        out += fmt::format(",\"addr\":\"0x{:08X}\",\"size\":{},\"min\":{},\"max\":{},\"loaded\":{},\"valid\":{},"
                           "\"cur\":{}}}",
                           g_addr[i], g_size[i], g_vmin[i], g_vmax[i], uint32_t(g_loaded[i]), g_loaded_valid[i],
                           current_value(i));
    }
    out += "]}";
    // A null buffer or a zero size only measures the text. With a size of 16, at most 15 bytes and
    // a terminator are written, and a result of 16 or more tells the caller that the text was cut.
    if (buffer && size > 0) {
        const size_t n = out.size() < size - 1 ? out.size() : size - 1;
        std::memcpy(buffer, out.data(), n);
        buffer[n] = '\0';
    }
    return int(out.size());
}
