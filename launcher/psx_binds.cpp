/*
 * Keeps the keyboard and mouse bindings of five players in two tables, primary and alternate, and
 * mirrors them in a text file. A code of 0 means unbound in both. Loading lays the defaults down
 * first and reads the file over them; reads and changes load on first use, and each change writes
 * the whole file again. Once the tables are loaded, the path given to a later call decides only
 * where it writes, not what it reads; only the init function loads again.
 */
#include "launcher/psx_binds.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/platform/host_files.h"

// The position in this list is the input number used by every table and by the callers. The names
// are also the file's keys, and must stay lower case because the loader lowers a key before
// comparing it.
const char* const kPsxKbKeyName[24] = {
    "up",     "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
    "l1",     "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
    "ls_up",  "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right",
};

namespace {

constexpr int kPlayers = 5;
constexpr int kInputs = 24;
constexpr size_t kLineLimit = 255;

// In the order of kPsxKbKeyName: start is 40 (enter) and select 229 (rshift). The left stick has
// the same four codes as the directions, and the right stick starts unbound. All five players get
// this one set.
const int32_t kPsxDefaults[kInputs] = {82, 81, 80, 79, 4, 22, 27, 29, 20, 8, 26, 21,
                                       23, 28, 40, 229, 82, 81, 80, 79, 0, 0, 0, 0};
const char* const kMouseNames[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};

// Inputs whose lines tell a real bindings file from one that only names the others.
const bool kCounted[kInputs] = {false, false, false, false, true,  true,  true,  true,  true, false, true, false,
                                false, false, false, false, true,  true,  true,  true,  true, true,  true, true};

int32_t s_psx_binds[kPlayers][kInputs];
int32_t s_psx_binds_alt[kPlayers][kInputs];
// Set at the end of every load, including one that found no file, and not cleared again.
bool s_psx_binds_init = false;

void defaults_for(int player)
{
    std::memcpy(s_psx_binds[player], kPsxDefaults, sizeof kPsxDefaults);
    std::memset(s_psx_binds_alt[player], 0, sizeof s_psx_binds_alt[player]);
}

void all_defaults()
{
    for (int p = 0; p < kPlayers; ++p)
        defaults_for(p);
}

// Mouse buttons are 513 to 517, above SDL's scancode range, so they are handled before SDL is
// asked. A code that has no name gives "None", and therefore reads back from the file as unbound.
const char* code_name(int32_t code)
{
    if (code == 0)
        return "None";
    if (code >= 513 && code <= 517)
        return kMouseNames[code - 513];
    const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(code)) : nullptr;
    return name && *name ? name : "None";
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && is_space(text[a]))
        ++a;
    while (b > a && is_space(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// SDL's own names win, then the short aliases. "lshift" is not an SDL name, so the alias list
// turns it into 225. Empty or unknown text gives 0.
int32_t resolve(const std::string& part)
{
    if (part.empty())
        return 0;
    const SDL_Scancode sc = SDL_GetScancodeFromName(part.c_str());
    if (sc != SDL_SCANCODE_UNKNOWN)
        return int32_t(sc);
    return psx_kb_name_to_scancode(part.c_str());
}

void load_file(const char* path)
{
    // Inputs that the file does not name keep these values.
    all_defaults();
    std::FILE* f = std::fopen(path, "r");
    if (!f) {
        // Any failure to open leads here; the defaults just set are written out as a new file.
        psx_kb_write_ini(path);
        s_psx_binds_init = true;
        return;
    }
    // Below 0 while no valid player section is open; key lines are then passed over.
    int current = -1;
    int counted = 0;
    char buf[kLineLimit + 1];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line = buf;
        // A line longer than the limit continues as the next read; only its head counts.
        if (!line.empty() && line.back() != '\n' && !std::feof(f)) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        line = trimmed(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // For "[player2]" the bracket is at 8, so seven characters from position 1 give
            // "player2". Without a closing bracket the rest of the line is the name.
            const std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            current = -1;
            if (name.rfind("player", 0) == 0 && name.size() > 6) {
                bool digits = true;
                for (size_t i = 6; i < name.size(); ++i)
                    digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
                // At most nine digits are converted, so the number fits a long of any size.
                // "[player1]" gives table row 0; "[player0]" and "[player6]" leave no section
                // open.
                const long n = digits && name.size() - 6 <= 9 ? std::strtol(name.c_str() + 6, nullptr, 10) : 0;
                if (digits && n >= 1 && n <= kPlayers)
                    current = int(n) - 1;
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || current < 0)
            continue;
        const std::string key = lowered(trimmed(line.substr(0, eq)));
        int index = -1;
        for (int i = 0; i < kInputs && index < 0; ++i)
            if (key == kPsxKbKeyName[i])
                index = i;
        if (index < 0)
            continue;
        const std::string value = trimmed(line.substr(eq + 1));
        const size_t comma = value.find(',');
        // "w, up" gives w as primary and up as alternate; without a comma the alternate becomes 0.
        const std::string primary = comma == std::string::npos ? value : trimmed(value.substr(0, comma));
        const std::string alternate = comma == std::string::npos ? "" : trimmed(value.substr(comma + 1));
        // A named key replaces the default even when its text resolves to 0. When a key is
        // repeated in a section, the last line stands.
        s_psx_binds[current][index] = resolve(primary);
        s_psx_binds_alt[current][index] = resolve(alternate);
        if (kCounted[index])
            ++counted;
    }
    std::fclose(f);
    // A file with only inputs that do not count, say up and start, is replaced by the defaults,
    // and its values are dropped.
    if (counted == 0) {
        all_defaults();
        psx_kb_write_ini(path);
    } else {
        for (int p = 0; p < kPlayers; ++p) {
            // A player whose 24 primary codes are all 0 gets the default ones back, in memory
            // only; the alternates stay as read.
            bool empty = true;
            for (int i = 0; i < kInputs && empty; ++i)
                empty = s_psx_binds[p][i] == 0;
            if (empty)
                std::memcpy(s_psx_binds[p], kPsxDefaults, sizeof kPsxDefaults);
        }
    }
    s_psx_binds_init = true;
}

const char* path_or_default(const char* path)
{
    return path && *path ? path : "keybinds.ini";
}

void ensure_loaded(const char* path)
{
    if (!s_psx_binds_init)
        load_file(path_or_default(path));
}

bool in_range(int player, int index)
{
    return player >= 0 && player < kPlayers && index >= 0 && index < kInputs;
}

} // namespace

// Builds the whole file from the tables, so comments and unknown keys of an earlier file are not
// carried over. It does not load first: before any load the tables hold 0, and every input would
// be written as "None".
void psx_kb_write_ini(const char* path)
{
    std::string text =
        "# DUREzavor Keyboard Keybinds (keyboard -> DualShock).\n"
        "# Written by tavrix-ui's launcher (psx_keybinds-compatible format);\n"
        "# also read/regenerated by the game's own runtime. Edit values and\n"
        "# restart, or rebind live in the launcher's Controls page.\n"
        "# Use SDL key names, or \"None\" to leave an input unbound.\n"
        "\n";
    char line[128];
    for (int p = 0; p < kPlayers; ++p) {
        std::snprintf(line, sizeof line, "[player%d]\n", p + 1);
        text += line;
        for (int i = 0; i < kInputs; ++i) {
            // The alternate is written only when bound, which the loader reads back as the same 0.
            if (s_psx_binds_alt[p][i] == 0)
                std::snprintf(line, sizeof line, "%-9s = %s\n", kPsxKbKeyName[i], code_name(s_psx_binds[p][i]));
            else
                std::snprintf(line, sizeof line, "%-9s = %s, %s\n", kPsxKbKeyName[i], code_name(s_psx_binds[p][i]),
                              code_name(s_psx_binds_alt[p][i]));
            text += line;
        }
        text += "\n";
    }
    host_write_file_atomic(path_or_default(path), text);
}

// Ignores case. Null, unknown names and "none" all give 0, so a caller cannot tell them apart.
// Names are cut at 31 characters, far longer than any alias.
int32_t psx_kb_name_to_scancode(const char* name)
{
    static const struct {
        const char* name;
        int32_t code;
    } kNames[] = {{"enter", 40},    {"return", 40},  {"tab", 43},    {"space", 44},     {"lshift", 225},
                  {"rshift", 229},  {"lctrl", 224},  {"rctrl", 228}, {"lalt", 226},     {"ralt", 230},
                  {"backslash", 49}, {"escape", 41}, {"esc", 41},    {"backspace", 42}, {"none", 0},
                  {"mouse1", 513},  {"mouse2", 514}, {"mouse3", 515}, {"mouse4", 516},  {"mouse5", 517},
                  {"lmb", 513},     {"mmb", 514},    {"rmb", 515}};
    if (!name)
        return 0;
    char low[32];
    size_t n = 0;
    for (; name[n] && n < 31; ++n)
        low[n] = char(std::tolower(static_cast<unsigned char>(name[n])));
    low[n] = '\0';
    for (const auto& e : kNames)
        if (std::strcmp(low, e.name) == 0)
            return e.code;
    return 0;
}

// Loads even when the tables are already filled, replacing what is in memory with the file's
// contents.
void tvx_psx_binds_init(const char* path)
{
    load_file(path_or_default(path));
}

// Slot 1 is the alternate, and any other number means the primary. A player or input out of range
// gives 0, the same as unbound.
int32_t tvx_psx_binds_get_slot(const char* path, int player, int index, int slot)
{
    ensure_loaded(path);
    if (!in_range(player, index))
        return 0;
    return slot == 1 ? s_psx_binds_alt[player][index] : s_psx_binds[player][index];
}

void tvx_psx_binds_set_slot(const char* path, int player, int index, int slot, int32_t code)
{
    if (!in_range(player, index))
        return;
    // Loaded before the change, as a later load would overwrite it and the write below saves all
    // players. The code is stored unchecked, and other inputs that hold the same code keep it.
    ensure_loaded(path);
    (slot == 1 ? s_psx_binds_alt : s_psx_binds)[player][index] = code;
    psx_kb_write_ini(path);
}

// Puts back one player's primary codes and clears that player's alternates; the other players are
// written out unchanged.
void tvx_psx_binds_reset(const char* path, int player)
{
    if (player < 0 || player >= kPlayers)
        return;
    ensure_loaded(path);
    defaults_for(player);
    psx_kb_write_ini(path);
}

void tvx_psx_binds_save(const char* path)
{
    ensure_loaded(path);
    psx_kb_write_ini(path);
}

int32_t tvx_psx_binds_get(const char* path, int player, int index)
{
    return tvx_psx_binds_get_slot(path, player, index, 0);
}

void tvx_psx_binds_set(const char* path, int player, int index, int32_t code)
{
    tvx_psx_binds_set_slot(path, player, index, 0, code);
}

const char* tvx_psx_binds_code_name(int32_t code)
{
    return code_name(code);
}
