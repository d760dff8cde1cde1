// Helpers shared by the configuration readers. It is the one header that pulls in the
// TOML library: only the readers' source files include it (here and the mod package
// manifests and selection file in runtime/mods), never a public header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <toml.hpp>

#include "runtime/config/config_loader.h"

namespace DUREzavorV4::config_detail {

// A file that exists but does not parse as TOML. The text is the TOML library's own
// message (or ours, for input the library cannot be trusted with).
class TomlSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kind of syntax error that is text which is not UTF-8 at all (the message gives the
// byte offset of the first bad byte).
class TomlEncodingError : public TomlSyntaxError {
public:
    using TomlSyntaxError::TomlSyntaxError;
};

// Reads and parses a TOML file: every TOML file of the program is read through here.
// Throws TomlSyntaxError for text that does not parse, and std::runtime_error for a path
// that is not a regular file or cannot be read. Text that is not UTF-8, and files nested
// deeper than the library's recursion can take, are refused as syntax errors before the
// library sees them.
toml::value read_toml_file(const std::filesystem::path& path);
// The same checks and parse for text already in memory; `name` is the file the messages
// name.
toml::value parse_toml_text(std::string bytes, const std::string& name);

// The byte offset of the first byte that does not belong to well-formed UTF-8 (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point above U+10FFFF,
// a sequence cut off by the end), or nothing for valid text.
std::optional<size_t> first_invalid_utf8(std::string_view text);

// Letters A to Z become a to z; every other byte stays.
std::string lower_ascii(std::string text);

// The strict readers of game.toml. `key` is read only when the table holds it; a value
// of another TOML type throws the library's type error.
inline bool has(const toml::value& table, const std::string& key)
{
    return table.contains(key);
}

template <typename T>
bool read_opt(const toml::value& table, const std::string& key, T& out)
{
    if (!table.contains(key))
        return false;
    out = toml::find<T>(table, key);
    return true;
}

// Integers are always read whole (64-bit): the library's narrower reads would cut a large
// value down without a word.
inline int64_t read_int(const toml::value& table, const std::string& key)
{
    return toml::find<int64_t>(table, key);
}

inline bool in_range(int64_t value, int64_t lo, int64_t hi)
{
    return value >= lo && value <= hi;
}

inline constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

// Every string of the list through parse_hex, appended in order.
void append_hex_list(const toml::value& table, const std::string& key, const std::string& field,
                     std::vector<uint32_t>& out);

// The game.toml tables beyond [game], each reading into the record being built.
void read_netplay(const toml::value& root, GameConfig& config);
void read_translator(const toml::value& root, const std::string& path_text, const std::string& exe_text,
                     const std::filesystem::path& project_root, GameConfig& config);
void read_address_lists(const toml::value& root, const std::string& path_text, GameConfig& config);
void read_widescreen(const toml::value& root, const std::string& path_text, GameConfig& config);

// A path value of a configuration file: joined to the project root and made absolute.
std::filesystem::path resolve_path(const std::filesystem::path& project_root, const std::string& text);

} // namespace DUREzavorV4::config_detail

namespace DUREzavorV4 {

// The runtime defaults of [localization], [runtime], [muvelin_timing], [video], [audio]
// and [controller], from the root table of game.toml.
RuntimeConfig parse_runtime_block(const toml::value& root, const std::filesystem::path& project_root);

} // namespace DUREzavorV4
