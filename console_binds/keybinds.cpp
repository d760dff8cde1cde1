/*
 * Keeps two players' sixteen-row key tables in memory and turns a keyboard state array into a
 * button mask. Init picks the file's place from a hint, then loads the file or, if there is none,
 * writes one from the current tables. Setting and resetting change memory only, so a caller must
 * save to keep them. A save rebuilds the whole file, which is why loading also collects the lines
 * it doesn't understand, for the save to put back.
 */
#include "console_binds/keybinds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_binds/console_binds_io.h"

namespace {

struct Row {
    const char* name;
    uint32_t mask;  // bit in the pressed-buttons mask; 0 for rows that take no part
};
// The row number is the index into the bind tables, and the name is the key in the file. The last
// four rows can be bound and saved but add nothing to the mask.
const Row s_buttons[16] = {
    {"a", 0x008},      {"b", 0x800},    {"x", 0x004},     {"y", 0x400},      {"l", 0x002},  {"r", 0x001},
    {"start", 0x100},  {"select", 0x200}, {"up", 0x080},  {"down", 0x040},   {"left", 0x020}, {"right", 0x010},
    {"l2", 0},         {"r2", 0},       {"l3", 0},        {"r3", 0},
};
// The empty second table is all zeros, so player 2 starts unbound.
const int32_t s_default_binds[2][16] = {
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
    {},
};
// Starts out equal to the defaults, so the getters give usable bindings even before init.
int32_t s_binds[2][16] = {
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
    {},
};
char s_ini_path[512] = "";
bool s_unreadable = false;  // present but unreadable: never written over

// Lines of the file the store does not own, kept through a save: extra keys of a player's
// section, text before the first section, and whole sections of other names.
std::vector<std::string> s_extra[2];
std::vector<std::string> s_preamble;
std::vector<std::string> s_other_sections;

// Written at the top by every save. The load drops lines equal to these, otherwise each load and
// save would add another copy.
const char* const kHeader[] = {
    "# Controller Keybinds",
    "# Edit values to customize. Restart the game to apply.",
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,",
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,",
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.",
    "#",
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than",
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.",
    "#",
    "# Player 2 is unbound by default \xE2\x80\x94 fill in keys to enable a second",
    "# keyboard player.",
};

int table(int player)
{
    return player == 2 ? 1 : 0;
}

const char* path()
{
    return s_ini_path[0] ? s_ini_path : "keybinds.ini";
}

bool own_header_line(const std::string& line)
{
    for (const char* h : kHeader)
        if (line == h)
            return true;
    return false;
}

// Rows the file doesn't name keep their current value, as the bind tables are not reset here. The
// collected lines are cleared first, so that loading twice does not double them.
void load(const BindFileLines& file)
{
    int section = -1;  // 0/1 a player, 2 another section, -1 before any
    for (auto& extra : s_extra)
        extra.clear();
    s_preamble.clear();
    s_other_sections.clear();
    for (const std::string& raw : file.lines) {
        const std::string line = bind_trim(raw.substr(0, 255), " \t\r\n\v\f");
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            // Without a closing bracket the rest of the line is taken as the name.
            const std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            section = name == "player1" ? 0 : name == "player2" ? 1 : 2;
            // The heading is kept only for foreign sections; the save writes the two player
            // headings itself.
            if (section == 2)
                s_other_sections.push_back(raw);
            continue;
        }
        // Comes before the test for blank lines, so blanks and comments inside a foreign section
        // are kept as they were.
        if (section == 2) {
            s_other_sections.push_back(raw);
            continue;
        }
        if (line.empty() || own_header_line(line))
            continue;
        if (section < 0) {
            s_preamble.push_back(raw);
            continue;
        }
        bool row = false;
        const size_t eq = line.find('=');
        if (line[0] != '#' && line[0] != ';' && eq != std::string::npos) {
            const std::string key = bind_lower(bind_trim(line.substr(0, eq)));
            const std::string value = bind_trim(line.substr(eq + 1));
            for (int r = 0; r < 16; ++r)
                if (key == s_buttons[r].name) {
                    s_binds[section][r] = bind_name_to_scancode(value);
                    row = true;
                }
        }
        // Comments and unknown keys land here and are written after the player's sixteen rows, in
        // their old order.
        if (!row)
            s_extra[section].push_back(raw);
    }
    // Another section's trailing blank lines belong to the gap the save writes itself.
    while (!s_other_sections.empty() && bind_trim(s_other_sections.back()).empty())
        s_other_sections.pop_back();
}

}  // namespace

// Puts the file in the hint's directory: "/a/game.bin" gives "/a/keybinds.ini". A hint without a
// separator leaves the bare name in the working directory.
void tavrixui_keybinds_init(const char* hint)
{
    std::snprintf(s_ini_path, sizeof s_ini_path, "keybinds.ini");
    if (hint) {
        const char* slash = std::strrchr(hint, '/');
        const char* back = std::strrchr(hint, '\\');
        const char* last = slash > back ? slash : back;
        // The directory may take 497 characters, which with the 12 of the file name and the
        // terminator fits the 512-byte buffer. A longer one falls back to the bare name instead of
        // being cut.
        if (last && size_t(last - hint + 1) <= 497)
            std::snprintf(s_ini_path, sizeof s_ini_path, "%.*skeybinds.ini", int(last - hint + 1), hint);
    }
    BindFileLines file = bind_file_read(s_ini_path);
    s_unreadable = file.present && !file.readable;
    if (file.readable) {
        load(file);
        std::printf("[Keybinds] Loaded %s\n", s_ini_path);
    } else if (!file.present) {
        // Reached only if no file exists; one that exists but can't be read is neither loaded nor
        // replaced.
        tavrixui_keybinds_save();
    }
}

// Hands out the live table, so later sets, resets and loads show through the pointer.
const int32_t (*tavrixui_keybinds_get())[16]
{
    return s_binds;
}

int tavrixui_keybinds_button_count()
{
    return 16;
}

// The text is static and must not be freed; a row out of range gives "?".
const char* tavrixui_keybinds_button_name(int row)
{
    return row >= 0 && row < 16 ? s_buttons[row].name : "?";
}

int32_t tavrixui_keybinds_get_button(int player, int row)
{
    return row >= 0 && row < 16 ? s_binds[table(player)][row] : 0;
}

// A row out of range is ignored, and the scancode is stored without a check, since the reader
// tests its range before use.
void tavrixui_keybinds_set_button(int player, int row, int32_t scancode)
{
    if (row >= 0 && row < 16)
        s_binds[table(player)][row] = scancode;
}

void tavrixui_keybinds_reset_player(int player)
{
    const int t = table(player);
    std::memcpy(s_binds[t], s_default_binds[t], sizeof s_binds[t]);
}

// Writes header, preamble, both player sections with their extra lines, and then the foreign
// sections. Foreign sections must stay last, since a line after one of their headings would be
// read as part of it.
void tavrixui_keybinds_save()
{
    if (s_unreadable)
        return;
    std::string text;
    for (const char* h : kHeader)
        text += std::string(h) + "\n";
    text += "\n";
    for (const std::string& line : s_preamble)
        text += line + "\n";
    if (!s_preamble.empty())
        text += "\n";
    char buffer[96];
    for (int p = 0; p < 2; ++p) {
        text += p == 0 ? "[player1]\n" : "[player2]\n";
        for (int r = 0; r < 16; ++r) {
            std::snprintf(buffer, sizeof buffer, "%-7s = %s\n", s_buttons[r].name,
                          bind_scancode_name(s_binds[p][r]).c_str());
            text += buffer;
        }
        for (const std::string& line : s_extra[p])
            text += line + "\n";
        text += "\n";
    }
    for (const std::string& line : s_other_sections)
        text += line + "\n";
    if (!s_other_sections.empty())
        text += "\n";
    if (bind_file_write_text(path(), text))
        std::printf("[Keybinds] Wrote %s\n", path());
}

// Combines the masks of all held rows. With the default keys, player 1 holding scancodes 27 and 40
// gives 0x008 | 0x100 = 0x108. A null state gives 0.
uint32_t tavrixui_keybinds_read_player(const uint8_t* state, int player)
{
    if (!state)
        return 0;
    const int t = table(player);
    uint32_t mask = 0;
    for (int r = 0; r < 16; ++r) {
        const int32_t code = s_binds[t][r];
        // Skips unbound rows and keeps the index inside the 512 entries of SDL's keyboard array.
        if (code > 0 && code < 512 && state[code])
            mask |= s_buttons[r].mask;
    }
    return mask;
}
