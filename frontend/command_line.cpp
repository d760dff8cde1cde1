/*
 * Turns the program's arguments into fields of Startup, builds the help and version texts, and
 * reads numbers from the environment and from a comma-separated list. The table kOptions drives
 * both the argument loop and the help, so a row added there is parsed and listed at once.
 * parse_command_line walks the words left to right, takes a value in the way the row asks for,
 * checks numbers, and only then lets the row's function store it. What earlier words stored stays
 * in Startup when a later word ends the parse.
 */
#include "frontend/command_line.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frontend/bios_choice.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

namespace {

bool starts_with_two_hyphens(const char* word)
{
    return word[0] == '-' && word[1] == '-';
}

} // namespace

// Needs a word after *index, which parse_command_line checks before the call. The walk does not
// stop at the first name that exists, so a folder called "My" does not cut "My BIOS.bin" short.
// With --bios My BIOS.bin --headless and *index at 1, it tries "My", then "My BIOS.bin", stops
// before --headless and leaves *index at 3.
std::string take_path_argument(int argc, char** argv, int* index)
{
    int i = *index + 1;
    std::string candidate = argv[i];
    std::string best;
    int best_end = -1;
    for (;;) {
        if (path_exists_quiet(candidate)) {
            best = candidate;
            // Words tried beyond the longest match are handed back: in --disc a.cue bios.bin,
            // where only a.cue exists, bios.bin stays a positional word.
            best_end = i;
        }
        // Two hyphens are needed to end the run, so a lone one can be part of a path, as in "Game
        // - Disc.cue".
        if (i + 1 >= argc || starts_with_two_hyphens(argv[i + 1]))
            break;
        ++i;
        candidate += ' ';
        candidate += argv[i];
    }
    if (best_end < 0) {
        *index += 1;
        return argv[*index];
    }
    *index = best_end;
    return best;
}

uint32_t env_uint(const char* name, uint32_t fallback)
{
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] == '\0')
        return fallback;
    // Base 0 reads "0x10" as 16, "010" as 8 and "10" as 10. Text that does not start with a number
    // gives 0, not the fallback.
    return uint32_t(std::strtoul(v, nullptr, 0));
}

namespace {

// How an option takes its value: none (a switch), the joined path rule, the single next
// word, or the next word as a decimal number (signed for atoi's fields, unsigned for the
// session id).
enum class Takes { nothing, path, word, number, unsigned_number };

struct Option {
    const char* name;
    const char* value;  // the value's name in the help; null for a switch
    Takes takes;
    const char* help;
    // Takes the value (empty for a switch); null when it was taken, else why it was refused.
    const char* (*apply)(Startup& s, const std::string& value);
};

// The match is exact, so "OpenGL" is refused, and a refused word leaves cli_renderer as it was.
const char* set_renderer(Startup& s, const std::string& v)
{
    if (v == "software")
        s.cli_renderer = 0;
    else if (v == "opengl")
        s.cli_renderer = 1;
    else if (v == "vulkan")
        s.cli_renderer = 2;
    else
        return "not a renderer (software, opengl or vulkan)";
    return nullptr;
}

// atoi reports no failure and has no defined result out of range, so the text must have passed
// is_number first, as it has for Takes::number.
int to_int(const std::string& v)
{
    return std::atoi(v.c_str());
}

// The functions in the rows capture nothing, which lets them convert to the plain function pointer
// in Option. Names are compared whole and must be unique; the help lists the rows in this order.
const Option kOptions[] = {
    {"--bios", "PATH", Takes::path, "the BIOS image",
     [](Startup& s, const std::string& v) -> const char* {
         s.bios_path = v;
         s.bios_given = s.bios_given_on_command_line = true;
         return nullptr;
     }},
    {"--game", "PATH", Takes::path, "the game configuration (default: game.toml beside the program)",
     [](Startup& s, const std::string& v) -> const char* {
         s.game_arg = v;
         s.has_game_arg = true;
         return nullptr;
     }},
    {"--disc", "PATH", Takes::path, "the disc image: .cue (with its .bin files), .bin, .img, .iso, .car or .chd",
     [](Startup& s, const std::string& v) -> const char* {
         s.cli_disc = v;
         s.has_cli_disc = true;
         return nullptr;
     }},
    // The debug server is never started by the program: the option and its value are taken
    // and ignored, so old command lines keep working.
    {"--debug-port", "N", Takes::number, "accepted and ignored (this build never starts its debug server)",
     [](Startup&, const std::string&) -> const char* { return nullptr; }},
    {"--memcard-dir", "DIR", Takes::path, "where memory cards, save states and game options are kept",
     [](Startup& s, const std::string& v) -> const char* {
         s.cli_memcard_dir = v;
         s.has_cli_memcard_dir = true;
         return nullptr;
     }},
    {"--renderer", "NAME", Takes::word, "software, opengl or vulkan (vulkan runs as opengl)", set_renderer},
    {"--window-title", "TEXT", Takes::word, "the game window's title",
     [](Startup& s, const std::string& v) -> const char* {
         s.cli_window_title = v;
         s.has_cli_window_title = true;
         return nullptr;
     }},
    {"--launcher", nullptr, Takes::nothing, "open the launcher even when the settings skip it",
     [](Startup& s, const std::string&) -> const char* {
         s.force_launcher = true;
         return nullptr;
     }},
    {"--no-launcher", nullptr, Takes::nothing, "start the game without the launcher",
     [](Startup& s, const std::string&) -> const char* {
         s.skip_launcher = true;
         return nullptr;
     }},
    {"--headless", nullptr, Takes::nothing, "no window, audio or dialogs, and no launcher",
     [](Startup& s, const std::string&) -> const char* {
         // A global rather than a Startup field: it is set as soon as the word is met, even if a
         // later word is then refused.
         g_headless = 1;
         s.skip_launcher = true;
         return nullptr;
     }},
    {"--netplay", nullptr, Takes::nothing, "netplay on (this build cannot start a session)",
     [](Startup& s, const std::string&) -> const char* {
         s.netplay.enabled = 1;
         return nullptr;
     }},
    {"--net-slot", "N", Takes::number, "netplay: this side's slot",
     [](Startup& s, const std::string& v) -> const char* {
         s.netplay.local_slot = to_int(v);
         // Each option that fills a netplay field also turns netplay on, so --netplay is not
         // needed beside it.
         s.netplay.enabled = 1;
         return nullptr;
     }},
    {"--net-input-player", "N", Takes::number, "netplay: the player this side's input drives",
     [](Startup& s, const std::string& v) -> const char* {
         s.netplay.input_player = to_int(v);
         s.netplay.enabled = 1;
         return nullptr;
     }},
    {"--net-bind", "ADDRESS", Takes::word, "netplay: the address to listen on",
     [](Startup& s, const std::string& v) -> const char* {
         netplay_copy_address(s.netplay.bind, v.c_str());
         s.netplay.enabled = 1;
         return nullptr;
     }},
    {"--net-peer", "ADDRESS", Takes::word, "netplay: the other side's address",
     [](Startup& s, const std::string& v) -> const char* {
         netplay_copy_address(s.netplay.peer, v.c_str());
         s.netplay.enabled = 1;
         return nullptr;
     }},
    {"--net-delay", "N", Takes::number, "netplay: input delay in frames",
     [](Startup& s, const std::string& v) -> const char* {
         s.netplay.input_delay = to_int(v);
         s.netplay.enabled = 1;
         return nullptr;
     }},
    {"--net-session-id", "N", Takes::unsigned_number, "netplay: the session's number",
     [](Startup& s, const std::string& v) -> const char* {
         s.netplay.session_id = uint32_t(std::strtoul(v.c_str(), nullptr, 10));
         s.netplay.enabled = 1;
         return nullptr;
     }},
};

// A decimal number that fits its field: digits only (a leading '-' where the field is
// signed), so "12abc" and "" are no numbers.
bool is_number(const std::string& v, bool may_be_negative)
{
    // i is where the digits start. Ten digits are enough for 4294967295 and too few to overflow
    // strtoll; leading zeros count, so "00000000001" is refused, as is a lone "-".
    size_t i = may_be_negative && !v.empty() && v[0] == '-' ? 1 : 0;
    if (i == v.size() || v.size() - i > 10)
        return false;
    for (size_t k = i; k < v.size(); ++k)
        if (v[k] < '0' || v[k] > '9')
            return false;
    const long long n = std::strtoll(v.c_str(), nullptr, 10);
    // For example, 3000000000 passes for --net-session-id but not for --net-slot, whose upper
    // limit is 2147483647.
    return may_be_negative ? n >= INT32_MIN && n <= INT32_MAX : n <= UINT32_MAX;
}

// Only the word is lowered, so the suffix must be given in lower case. The cast to unsigned char
// matters because tolower is not defined for negative characters.
bool ends_with_ci(const std::string& word, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (word.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(word[word.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// A word that names a disc image by its extension. ".bin" is not among them: BIOS images
// are .bin files too.
bool names_disc_image(const std::string& word)
{
    for (const char* ext : {".cue", ".img", ".iso", ".car", ".chd"})
        if (ends_with_ci(word, ext))
            return true;
    return false;
}

constexpr const char* kHelpHint = "see durezavor --help";

} // namespace

std::string command_line_help()
{
    std::string out = "Usage: durezavor [OPTION]... [BIOS]\n"
                      "Plays the game from the player's own disc image; BIOS is the BIOS image, as --bios.\n\n"
                      "Options:\n";
    auto line = [&out](const std::string& left, const char* help) {
        out += "  " + left;
        // "--bios PATH" has 11 characters and gets 15 blanks. The length is compared first because
        // the unsigned subtraction would wrap for a left part longer than 26.
        out += std::string(left.size() < 26 ? 26 - left.size() : 1, ' ');
        out += help;
        out += '\n';
    };
    for (const Option& o : kOptions) {
        std::string help = o.help;
        // A build that carries only its own BIOS image boots that one, whatever is named.
        if (std::strcmp(o.name, "--bios") == 0 && !psx_bios_has_selectable())
            help += " (ignored: this build boots only its own, " + s_bundled_bios_rel + ")";
        line(o.value != nullptr ? std::string(o.name) + " " + o.value : std::string(o.name), help.c_str());
    }
    line("-h, --help", "print these options and exit");
    line("--version", "print the program's name and version and exit");
    return out;
}

std::string command_line_version()
{
    return std::string("durezavor ") + DUREZAVOR_VERSION + "\n";
}

std::optional<int> parse_command_line(int argc, char** argv, Startup& s)
{
    bool positional_taken = false;
    for (int i = 1; i < argc; ++i) {
        const std::string w = argv[i];
        const bool has_value = i + 1 < argc;
        // Help is met in word order, so an unknown option earlier on the line returns 2 before
        // --help is reached.
        if (w == "--help" || w == "-h") {
            std::fputs(command_line_help().c_str(), stdout);
            std::fflush(stdout);
            return 0;
        }
        if (w == "--version") {
            std::fputs(command_line_version().c_str(), stdout);
            std::fflush(stdout);
            return 0;
        }
        const Option* option = nullptr;
        for (const Option& o : kOptions)
            if (w == o.name)
                option = &o;
        if (option != nullptr) {
            // An option whose value is missing (it is the last word) is passed over, as ever.
            if (option->takes != Takes::nothing && !has_value)
                continue;
            std::string value;
            // take_path_argument moves i to the last word it used. The other kinds with a value
            // use exactly one word whatever it begins with, so -5 reaches is_number instead of
            // being read as an option.
            if (option->takes == Takes::path)
                value = take_path_argument(argc, argv, &i);
            else if (option->takes != Takes::nothing)
                value = argv[++i];
            const char* refused = nullptr;
            // This has to come before apply, which converts without checking. It covers ignored
            // numbers too: --debug-port abc is refused.
            if ((option->takes == Takes::number || option->takes == Takes::unsigned_number) &&
                !is_number(value, option->takes == Takes::number))
                refused = "not a number";
            if (refused == nullptr)
                refused = option->apply(s, value);
            if (refused != nullptr) {
                psx_log_error("%s %s: %s; %s", option->name, value.c_str(), refused, kHelpHint);
                return 2;
            }
            continue;
        }
        // The table was searched first, so a leading hyphen here means no known option. --bios=x
        // ends here as well, since names are compared whole.
        if (w[0] == '-') {
            psx_log_error("unknown option %s; %s", w.c_str(), kHelpHint);
            return 2;
        }
        if (names_disc_image(w)) {
            psx_log_error("%s is a disc image, not a BIOS image: give it as --disc %s; %s", w.c_str(), w.c_str(),
                          kHelpHint);
            return 2;
        }
        // A positional BIOS yields to one already set in Startup; the extra word is logged and
        // parsing goes on. In the other order, a later --bios replaces the positional path.
        if (!positional_taken && !s.bios_given) {
            s.bios_path = w;
            s.bios_given = true;
            s.bios_given_on_command_line = true;
            positional_taken = true;
        } else {
            psx_log_error("ignoring unexpected positional argument after BIOS selection: %s", w.c_str());
        }
    }
    return std::nullopt;
}

std::vector<uint32_t> parse_watch_list(const char* text)
{
    std::vector<uint32_t> out;
    std::string list = text != nullptr ? text : "";
    size_t start = 0;
    // The limit counts numbers kept, so empty items use up none of the six. start may equal the
    // size, where substr gives an empty item; after the last item it is size + 1 and the loop
    // ends. "0x10,,8" gives 16 and 8.
    while (start <= list.size() && out.size() < 6) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        if (!item.empty())
            out.push_back(uint32_t(std::strtoul(item.c_str(), nullptr, 0)));
        start = end + 1;
    }
    return out;
}
