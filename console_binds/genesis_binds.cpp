/*
 * Holds the key and pad bindings of two players in static tables, filled with defaults and then
 * overlaid by the player sections of an ini file. The first call loads through init; getters read
 * the tables, while setters change one entry and write that player's whole section back at once. A
 * write reads the file afresh and replaces or inserts just the lines it owns, so other sections
 * and comments keep their place. The path is fixed at load time, and later calls work on that file
 * until the store is forgotten or initialised again.
 */
#include "console_binds/genesis_binds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_binds/console_binds_io.h"

namespace {

// One pad binding. The direction matters for an axis (type 2) and is stored as 0 for a button or
// no binding.
struct GenPad {
    int32_t type, index, direction;
};

// The position is the button number used in all tables here, and the text is the suffix of the
// file's keys, so "key.A" and "pad.A" both belong to button 4. Renaming an entry would orphan the
// lines already in users' files.
const char* const kGenKeyName[12] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
const int32_t kGenDefaultKeyP1[12] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
const int32_t kGenDefaultKeyP2[12] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
const GenPad kGenDefaultPad[12] = {{1, 11, 0}, {1, 12, 0}, {1, 13, 0}, {1, 14, 0}, {1, 1, 0},  {1, 0, 0},
                                   {1, 2, 0},  {1, 6, 0},  {1, 3, 0},  {1, 9, 0},  {1, 10, 0}, {1, 4, 0}};

int32_t s_key[2][12];
GenPad s_pad[2][12];
bool s_init = false;
bool s_unreadable = false;  // present but unreadable: never written over
// Set by init alone; writers use it and not the path argument of their caller.
std::string s_path;

const char* file_path(const char* path)
{
    return bind_path_empty(path) ? "settings.ini" : path;
}

const char* const kBlank = " \t\r\n";

void set_defaults(int player)
{
    std::memcpy(s_key[player], player == 0 ? kGenDefaultKeyP1 : kGenDefaultKeyP2, sizeof s_key[player]);
    std::memcpy(s_pad[player], kGenDefaultPad, sizeof s_pad[player]);
}

// Overlays the file on the tables, so a key the file lacks keeps the value it had, which init has
// set to the default.
void gen_load_ini(const BindFileLines& file)
{
    int player = -1;
    for (const std::string& raw : file.lines) {
        const std::string line = bind_trim(raw.substr(0, 511), kBlank);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A section line without its closing bracket is skipped and leaves the current section
            // in force.
            if (close == std::string::npos)
                continue;
            const std::string name = line.substr(1, close - 1);
            // Any other section gives -1, which makes the loop ignore its keys until a player
            // section begins.
            player = name == "input.p1" ? 0 : name == "input.p2" ? 1 : -1;
            continue;
        }
        const size_t eq = line.find('=');
        if (player < 0 || eq == std::string::npos)
            continue;
        const std::string key = bind_trim(line.substr(0, eq), kBlank);
        const std::string value = bind_trim(line.substr(eq + 1), kBlank);
        for (int b = 0; b < 12; ++b) {
            if (key == std::string("key.") + kGenKeyName[b]) {
                // Text without leading digits gives 0, which means unbound.
                s_key[player][b] = std::atoi(value.c_str());
            } else if (key == std::string("pad.") + kGenKeyName[b]) {
                // Stays at type 0 for "none" and for any value with neither known prefix.
                GenPad pad{0, 0, 0};
                if (value.rfind("button:", 0) == 0) {
                    pad = {1, std::atoi(value.c_str() + 7), 0};
                } else if (value.rfind("axis:", 0) == 0) {
                    // The sign follows the last colon: in "axis:3:-" that colon is at 6 and the
                    // character at 7 is '-', giving {2, 3, -1}. Without a sign, as in "axis:3",
                    // the direction is 1.
                    const size_t last = value.rfind(':');
                    const bool negative = last + 1 < value.size() && value[last + 1] == '-';
                    pad = {2, std::atoi(value.c_str() + 5), negative ? -1 : 1};
                }
                s_pad[player][b] = pad;
            }
        }
    }
}

void ensure_loaded(const char* path)
{
    if (!s_init)
        tvx_genesis_binds_init(path);
}

bool begins_after_blanks(const std::string& line, const std::string& prefix)
{
    size_t i = line.find_first_not_of(" \t");
    return i != std::string::npos && line.compare(i, prefix.size(), prefix) == 0;
}

// Merges the player's 24 lines into the file's present content, so edits made to other lines since
// the load survive.
void gen_write_player(int player)
{
    BindFileLines file = bind_file_read(s_path.c_str());
    // Checked again here because the file may have become unreadable since the load; writing then
    // would lose its content.
    if (s_unreadable || (file.present && !file.readable))
        return;
    std::vector<std::string>& lines = file.lines;
    const std::string header = "[input.p" + std::to_string(player + 1) + "]";

    // The key is kept beside its line because matching an existing line needs the key alone.
    std::vector<std::pair<std::string, std::string>> own;  // key, whole line
    char buffer[96];
    for (int b = 0; b < 12; ++b) {
        std::snprintf(buffer, sizeof buffer, "key.%s = %d", kGenKeyName[b], s_key[player][b]);
        own.emplace_back(std::string("key.") + kGenKeyName[b], buffer);
    }
    for (int b = 0; b < 12; ++b) {
        const GenPad& p = s_pad[player][b];
        std::string value = "none";
        if (p.type == 1)
            value = "button:" + std::to_string(p.index);
        else if (p.type == 2)
            value = "axis:" + std::to_string(p.index) + ":" + (p.direction >= 0 ? "+" : "-");
        own.emplace_back(std::string("pad.") + kGenKeyName[b], std::string("pad.") + kGenKeyName[b] + " = " + value);
    }

    // The line count stands for "header not found".
    size_t start = lines.size();
    for (size_t i = 0; i < lines.size() && start == lines.size(); ++i)
        if (begins_after_blanks(lines[i], header))
            start = i;
    if (start == lines.size()) {
        if (!lines.empty() && !lines.back().empty())
            lines.emplace_back();
        lines.push_back(header);
        for (auto& entry : own)
            lines.push_back(entry.second);
    } else {
        // The section's end is sought anew for each entry, since an insertion moves it.
        for (auto& entry : own) {
            size_t end = start + 1;
            while (end < lines.size() && !begins_after_blanks(lines[end], "["))
                ++end;
            size_t match = end;
            for (size_t i = start + 1; i < end && match == end; ++i)
                if (bind_line_assigns(lines[i], entry.first))
                    match = i;
            if (match != end) {
                lines[match] = entry.second;
                continue;
            }
            // A new key goes after the section's last non-blank line, so the blank lines before
            // the next section stay there. With the header at 4, a key at 5, a blank at 6 and the
            // next section at 7, it is inserted at 6.
            size_t after = start + 1;
            for (size_t i = start + 1; i < end; ++i)
                if (lines[i].find_first_not_of(" \t") != std::string::npos)
                    after = i + 1;
            lines.insert(lines.begin() + std::ptrdiff_t(after), entry.second);
        }
    }
    bind_file_write(s_path.c_str(), lines);
}

bool valid(int player, int button)
{
    return player >= 0 && player <= 1 && button >= 0 && button <= 11;
}

}  // namespace

// Always reloads, even if already loaded. Defaults must come before the file, which may name only
// some keys. An absent file is not created here; the first set or reset writes it.
void tvx_genesis_binds_init(const char* path)
{
    s_path = file_path(path);
    set_defaults(0);
    set_defaults(1);
    BindFileLines file = bind_file_read(s_path.c_str());
    s_unreadable = file.present && !file.readable;
    if (file.readable)
        gen_load_ini(file);
    s_init = true;
}

int32_t tvx_genesis_binds_get_key(const char* path, int player, int button)
{
    ensure_loaded(path);
    return valid(player, button) ? s_key[player][button] : 0;
}

// Each output pointer may be null. A player or button out of range yields 0, 0, 0.
void tvx_genesis_binds_get_pad(const char* path, int player, int button, int32_t* type, int32_t* index,
                               int32_t* direction)
{
    ensure_loaded(path);
    const GenPad pad = valid(player, button) ? s_pad[player][button] : GenPad{0, 0, 0};
    if (type)
        *type = pad.type;
    if (index)
        *index = pad.index;
    if (direction)
        *direction = pad.direction;
}

void tvx_genesis_binds_set_key(const char* path, int player, int button, int32_t scancode)
{
    if (!valid(player, button))
        return;
    // Loading must come before the change, or a later first load would replace the new value with
    // the file's.
    ensure_loaded(path);
    s_key[player][button] = scancode;
    gen_write_player(player);
}

void tvx_genesis_binds_set_pad(const char* path, int player, int button, int32_t type, int32_t index, int32_t value)
{
    if (!valid(player, button))
        return;
    ensure_loaded(path);
    // Only the sign of the value counts, and only for an axis: -32768 gives -1, while 0 and above
    // give 1.
    s_pad[player][button] = {type, index, type == 2 ? (value < 0 ? -1 : 1) : 0};
    gen_write_player(player);
}

void tvx_genesis_binds_reset(const char* path, int player)
{
    if (player < 0 || player > 1)
        return;
    ensure_loaded(path);
    set_defaults(player);
    gen_write_player(player);
}

// Clears the flag alone; tables and path keep their old content until the next load replaces them.
void tvx_genesis_binds_forget()
{
    s_init = false;
}
