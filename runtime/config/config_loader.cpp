// game.toml: the loading order, the [game] table and the value readers every table shares.
#include "runtime/config/config_loader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "runtime/config/config_toml.h"
#include "runtime/config/ps1_exe_parser.h"
#include "runtime/platform/hex_text.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {
namespace config_detail {

namespace {

// Configuration files are a few kilobytes; anything past this is not one.
constexpr std::uintmax_t kMaxTomlFileBytes = 16u << 20;

// The TOML library descends recursively through nested arrays, inline tables and dotted
// keys, and a file nested deep enough overflows the stack. Real configuration nests a
// handful of levels; these limits leave ample room and keep the parser safe.
constexpr size_t kMaxTomlNesting = 32;
constexpr size_t kMaxTomlDottedKeyParts = 32;

// Space and tab belong here because TOML allows blanks around the dots: "a . b" is still one
// dotted key, and its dots must add up.
bool is_key_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ' ' || c == '\t';
}

// Skips a string that starts at s[i] (a quote); returns the index just past it.
size_t skip_string(const std::string& s, size_t i)
{
    const char quote = s[i];
    const std::string triple(3, quote);
    const size_t n = s.size();
    // compare() clips at the end of the text, so fewer than three remaining characters simply do
    // not match. An empty string "" fails this test too and is closed by the single-line branch
    // below.
    if (s.compare(i, 3, triple) == 0) {
        i += 3;
        while (i < n) {
            if (quote == '"' && s[i] == '\\') {
                // Only double-quoted strings have escapes; in a single-quoted one the backslash is
                // plain text. The jump may pass n, which ends the loop and returns n.
                i += 2;
                continue;
            }
            if (s.compare(i, 3, triple) == 0) {
                i += 3;
                while (i < n && s[i] == quote)   // up to two quotes may end the content
                    ++i;
                return i;
            }
            ++i;
        }
        return n;
    }
    ++i;
    // A newline ends a single-line string even without its closing quote. An unterminated string
    // therefore hides only its own line, and the brackets after it are still counted.
    while (i < n && s[i] != quote && s[i] != '\n') {
        if (quote == '"' && s[i] == '\\')
            ++i;
        ++i;
    }
    return i < n ? i + 1 : n;
}

// Refuses text the TOML library would recurse through too deeply.
void check_nesting(const std::string& s)
{
    // One counter serves both bracket kinds, and brackets are not matched by type: this pass only
    // bounds the depth, and the library judges the syntax. A header such as [[a.b]] goes up to 2
    // and back to 0.
    size_t depth = 0;
    size_t dots = 0;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '#') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            // The skip leaves `dots` alone, so quoted parts stay in the run: a."b.c".d counts two
            // dots, and the one inside the quotes is not seen.
            i = skip_string(s, i);
            continue;
        }
        if (c == '[' || c == '{') {
            if (++depth > kMaxTomlNesting)
                throw TomlSyntaxError(fmt::format("arrays and tables nested deeper than {} levels", kMaxTomlNesting));
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth > 0 test above keeps a stray closing bracket from wrapping the unsigned
            // counter to a huge value, which the next opening bracket would work from.
            --depth;
        }
        if (c == '.') {
            if (++dots > kMaxTomlDottedKeyParts)
                throw TomlSyntaxError(fmt::format("a dotted key of more than {} parts", kMaxTomlDottedKeyParts));
        } else if (!is_key_char(c)) {
            // Characters such as '=', ',' and newline end a key, so the limit applies to one run
            // of dots and not to the whole file.
            dots = 0;
        }
        ++i;
    }
}

// The number of the line (from 1) that holds the byte at `offset`.
size_t line_of(const std::string& s, size_t offset)
{
    return size_t(std::count(s.begin(), s.begin() + std::ptrdiff_t(offset), '\n')) + 1;
}

} // namespace

// Returns the offset of the first byte of the bad sequence, even when a later byte in it is the
// wrong one; nullopt means the whole text is valid, as it is for empty text.
std::optional<size_t> first_invalid_utf8(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // A continuation byte with no lead byte (0x80 to 0xBF), or 0xF8 and above, cannot
            // start a sequence.
            return i;
        }
        // The sequence is cut off by the end of the text. Testing this first keeps s[i + k] below
        // inside the buffer.
        if (len > n - i)
            return i;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return i;
            // Each continuation byte adds six bits. E2 82 AC goes 0x2, 0x82, 0x20AC, which is the
            // euro sign.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by sequence length: a smaller code point is an overlong form. C0 80 decodes to
        // 0, below 0x80, and is refused. ED A0 80 decodes to 0xD800, a surrogate, and is refused
        // by the range test.
        constexpr uint32_t kLeastForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeastForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return std::nullopt;
}

toml::value read_toml_file(const fs::path& path)
{
    // status() follows symbolic links, so a link to a regular file is accepted. The type is tested
    // before the size because the size of a folder or device has no portable meaning.
    const auto status = fs::status(path);
    if (!fs::is_regular_file(status))
        throw std::runtime_error(fmt::format("{} is not a regular file", path.string()));
    if (fs::file_size(path) > kMaxTomlFileBytes)
        throw std::runtime_error(fmt::format("{} is larger than {} bytes", path.string(), kMaxTomlFileBytes));
    // Binary mode keeps line endings untranslated, so the byte offsets in encoding errors match
    // the file on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw std::runtime_error(fmt::format("cannot read {}", path.string()));
    return parse_toml_text(std::move(text).str(), path.string());
}

// Checks run from the cheapest assumption up: the encoding first, then the nesting, and only then
// the library. `name` appears in error messages and is never opened here.
toml::value parse_toml_text(std::string bytes, const std::string& name)
{
    // TOML is UTF-8 only, and the library's error path for a string holding anything else
    // reads past the end of its buffer: such text never reaches it.
    if (const auto bad = first_invalid_utf8(bytes))
        throw TomlEncodingError(fmt::format("{}: not valid UTF-8 at byte offset {} (line {}); TOML files must be UTF-8",
                                          name, *bad, line_of(bytes, *bad)));
    check_nesting(bytes);
    std::istringstream stream(std::move(bytes));
    try {
        return toml::parse(stream, name);
    } catch (const toml::syntax_error& e) {
        // Gives library syntax errors the same type as the nesting errors above, so
        // load_game_config needs one catch for both.
        throw TomlSyntaxError(e.what());
    }
}

// Works on A to Z only, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
std::string lower_ascii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Appends to what `out` already holds, keeping order and duplicates; a missing key adds nothing.
// The first bad element throws, and the elements before it stay in `out`.
void append_hex_list(const toml::value& table, const std::string& key, const std::string& field,
                     std::vector<uint32_t>& out)
{
    if (!table.contains(key))
        return;
    for (const std::string& text : toml::find<std::vector<std::string>>(table, key))
        out.push_back(parse_hex(text, field));
}

fs::path resolve_path(const fs::path& project_root, const std::string& text)
{
    // When `text` is itself absolute, operator/ drops the project root and the text's own path is
    // used.
    return fs::absolute(project_root / fs::path(text));
}

} // namespace config_detail

using namespace config_detail;

// Reads the longest run of hex digits after optional blanks, sign and prefix, and ignores what
// follows, as strtoul does: "80010000h" gives 0x80010000. "0x" alone reads as 0.
uint32_t parse_hex(const std::string& text, const std::string& field)
{
    auto fail = [&]() {
        return std::runtime_error(
            fmt::format("config field '{}': expected hex string, got '{}' ({})", field, text, "stoul"));
    };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" counts as a prefix only when a digit follows; otherwise the 0 is the number.
    if (i + 2 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && hex_digit_value(text[i + 2]) >= 0)
        i += 2;
    uint64_t value = 0;
    size_t digits = 0;
    while (i < n && hex_digit_value(text[i]) >= 0) {
        value = value * 16 + uint64_t(hex_digit_value(text[i]));
        // Testing after every digit keeps the value within 32 bits before the next multiplication,
        // so the 64-bit accumulator cannot overflow however long the text is. Leading zeros do no
        // harm.
        if (value > 0xFFFFFFFFu)
            throw fail();
        ++digits;
        ++i;
    }
    // Catches empty text, blanks alone and a bare sign.
    if (digits == 0)
        throw fail();
    uint32_t result = uint32_t(value);
    // A minus sign negates modulo 2^32: "-10" becomes 0xFFFFFFF0.
    return negative ? uint32_t(0u - result) : result;
}

// Walks upwards and returns the nearest folder with a marker, so a nested project wins over the
// one around it.
fs::path find_project_root(const fs::path& config_file)
{
    const fs::path start = fs::absolute(config_file).parent_path();
    fs::path folder = start;
    for (int tested = 0; tested < 8; ++tested) {
        // symlink_status looks at the entry itself, so even a dangling link counts as a marker.
        for (const char* marker : {".gitignore", ".git", "CMakeLists.txt"})
            if (fs::exists(fs::symlink_status(folder / marker)))
                return folder;
        // The filesystem root is its own parent, which ends the walk early.
        const fs::path parent = folder.parent_path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return start;
}

std::string derive_out_stem(const std::string& text)
{
    // The length test keeps size() - 4 from wrapping on short text. "GAME.BIN" gives "GAME" with
    // its case kept, and ".exe" alone gives an empty stem.
    if (text.size() >= 4) {
        const std::string ending = lower_ascii(text.substr(text.size() - 4));
        if (ending == ".bin" || ending == ".exe")
            return text.substr(0, text.size() - 4);
    }
    return text;
}

namespace {

uint32_t round_up_page(uint32_t size)
{
    // Adding 4095 and clearing the low twelve bits rounds up to 4096: 0x1801 gives 0x2000, while
    // 0x2000 and 0 stay as they are.
    return uint32_t((uint64_t(size) + 4095) & ~uint64_t(4095));
}

// Fills the [game] members of `config`. `exe_text` hands back the path as written, before it is
// resolved, because read_translator takes that text later.
void read_game_table(const toml::value& game, const std::string& path_text, const fs::path& root,
                     GameConfig& config, std::string& exe_text)
{
    config.name = toml::find<std::string>(game, "name");
    read_opt(game, "id", config.id);
    read_opt(game, "region", config.region);
    if (has(game, "players")) {
        // Read as 64 bits first, so a value too large for int32_t is reported and not silently
        // cut.
        const int64_t players = read_int(game, "players");
        if (!in_range(players, kInt32Min, kInt32Max))
            throw std::runtime_error(
                fmt::format("{}: [game] players out of range (-2147483648..2147483647): {}", path_text, players));
        config.players = int32_t(players);
    }

    if (has(game, "exe"))
        exe_text = toml::find<std::string>(game, "exe");
    else if (has(game, "rom"))
        exe_text = toml::find<std::string>(game, "rom");
    else
        throw std::runtime_error(fmt::format("{}: [game] missing 'exe' or 'rom' field", path_text));
    config.exe_path = resolve_path(root, exe_text);

    // The executable's header fills whatever layout key the file leaves out.
    std::optional<DUREzavor::PS1Executable> exe;
    // With all four keys given, the executable is not opened at all and need not exist yet.
    const bool all_layout = has(game, "load_address") && has(game, "entry_pc") && has(game, "text_size") &&
                            has(game, "stack_base");
    if (!all_layout) {
        std::string parse_error;
        exe = DUREzavor::PS1ExeParser::parse_file(config.exe_path, parse_error);
    }
    // Null when the header was not needed or could not be parsed. A failed parse is no error in
    // itself: only a missing load_address or text_size then ends the load, while the other two
    // keys have fallbacks.
    const DUREzavor::PS1ExeHeader* header = exe ? &exe->header : nullptr;

    if (has(game, "load_address"))
        config.load_address = parse_hex(toml::find<std::string>(game, "load_address"), "game.load_address");
    else if (header)
        config.load_address = header->load_address;
    else
        throw std::runtime_error(
            "game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header");

    if (has(game, "entry_pc"))
        config.entry_pc = parse_hex(toml::find<std::string>(game, "entry_pc"), "game.entry_pc");
    else
        config.entry_pc = header ? header->initial_pc : config.load_address;

    if (has(game, "text_size"))
        config.text_size = parse_hex(toml::find<std::string>(game, "text_size"), "game.text_size");
    else if (header)
        config.text_size = round_up_page(header->file_size);
    else
        throw std::runtime_error("game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header");

    // The stack base is the word at 0x038, not the stack_address word at 0x030.
    if (has(game, "stack_base"))
        config.stack_base = parse_hex(toml::find<std::string>(game, "stack_base"), "game.stack_base");
    else
        config.stack_base = (header && header->initial_sp != 0) ? header->initial_sp : 0x801FFFF0u;

    // "discs" wins over "disc" when both are present, and an empty "discs" list still hides
    // "disc". Having neither is allowed and leaves the list empty.
    if (has(game, "discs")) {
        for (const std::string& disc : toml::find<std::vector<std::string>>(game, "discs"))
            config.discs.push_back(resolve_path(root, disc));
    } else if (has(game, "disc")) {
        config.discs.push_back(resolve_path(root, toml::find<std::string>(game, "disc")));
    }
    read_opt(game, "disc_serials", config.disc_serials);
    if (has(game, "disc_crc")) {
        config.disc_crc = parse_hex(toml::find<std::string>(game, "disc_crc"), "game.disc_crc");
        config.has_disc_crc = true;
    }
    if (read_opt(game, "disc_sha1", config.disc_sha1))
        config.disc_sha1 = lower_ascii(config.disc_sha1);
}

} // namespace

// Locates the project, parses the file, then passes the tree to one reader per group of tables,
// all writing into the same record. Any throw abandons that local record.
GameConfig load_game_config(const fs::path& path)
{
    GameConfig config;
    config.config_path = fs::absolute(path);
    const std::string path_text = config.config_path.string();
    // A dangling link passes this test, since the link itself exists, and is then reported as not
    // being a regular file.
    if (!fs::exists(fs::symlink_status(config.config_path)))
        throw std::runtime_error(fmt::format("game config not found: {}", path_text));
    // A folder (or a device) at the path would otherwise reach the parser as a "file".
    if (!fs::is_regular_file(fs::status(config.config_path)))
        throw std::runtime_error(fmt::format("game config is not a regular file: {}", path_text));
    // Must be known before any table is read, because relative paths in the file resolve against
    // this folder and not the current directory.
    config.project_root = find_project_root(config.config_path);

    toml::value root;
    try {
        root = read_toml_file(config.config_path);
    } catch (const TomlSyntaxError& e) {
        throw std::runtime_error(fmt::format("TOML syntax error in {}: {}", path_text, e.what()));
    }

    // Points into `root`, which must stay alive and unchanged while the table is read. [game] wins
    // when both names are present.
    const toml::value* game = nullptr;
    if (root.contains("game"))
        game = &toml::find(root, "game");
    else if (root.contains("program"))
        game = &toml::find(root, "program");
    else
        throw std::runtime_error(fmt::format("{}: missing [game] (or [program]) block", path_text));
    if (!game->is_table())
        (void)game->as_table();   // the library's "not a table" error

    std::string exe_text;
    // Comes before read_translator, which needs the `exe_text` set here.
    read_game_table(*game, path_text, config.project_root, config, exe_text);
    read_netplay(root, config);
    read_translator(root, path_text, exe_text, config.project_root, config);
    read_address_lists(root, path_text, config);
    read_widescreen(root, path_text, config);
    config.runtime = parse_runtime_block(root, config.project_root);
    return config;
}

} // namespace DUREzavorV4
