// Keyboard binds and keybinds.ini.
#include "runtime/host_input/psx_keybinds.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/platform/log.h"
#include "runtime/platform/host_files.h"
#include "runtime/host_input/input_ini_io.h"
#include "runtime/sio/pad.h"
#include "runtime/platform/psx_types.h"

namespace {

// Turns keyboard keys and mouse buttons into a player's pad button word and stick bytes, and keeps
// the bindings behind them in a text file. Each player has a primary and a second code per input,
// and either one being held asserts the input. The bind arrays hold the default map before any
// call, so sampling works without a file; psx_keybinds_init then fixes the path and loads over
// them. Setters change only the arrays in memory, and psx_keybinds_save writes them out. An
// input's index in the s_buttons table is the key shared by the bind arrays, the file and the
// samplers.
struct InputSpec {
    const char* name;
    const char* label;
    u16 mask;
    i32 default_code;
};

// The order matters: the first 16 entries are the pad buttons and carry a mask, the last 8 are
// stick directions with mask 0. The names are the keys of the ini file and must stay lower case,
// because a key is lowered before it is compared. By default the arrow keys drive both the D-pad
// and the left stick.
constexpr InputSpec s_buttons[PSX_KEYBINDS_INPUTS] = {
    {"up", "Up", PAD_BTN_UP, SDL_SCANCODE_UP},
    {"down", "Down", PAD_BTN_DOWN, SDL_SCANCODE_DOWN},
    {"left", "Left", PAD_BTN_LEFT, SDL_SCANCODE_LEFT},
    {"right", "Right", PAD_BTN_RIGHT, SDL_SCANCODE_RIGHT},
    {"cross", "Cross (X)", PAD_BTN_CROSS, SDL_SCANCODE_X},
    {"circle", "Circle (O)", PAD_BTN_CIRCLE, SDL_SCANCODE_S},
    {"square", "Square", PAD_BTN_SQUARE, SDL_SCANCODE_Z},
    {"triangle", "Triangle", PAD_BTN_TRIANGLE, SDL_SCANCODE_A},
    {"l1", "L1", PAD_BTN_L1, SDL_SCANCODE_Q},
    {"r1", "R1", PAD_BTN_R1, SDL_SCANCODE_W},
    {"l2", "L2", PAD_BTN_L2, SDL_SCANCODE_E},
    {"r2", "R2", PAD_BTN_R2, SDL_SCANCODE_R},
    {"l3", "L3 (stick)", PAD_BTN_L3, SDL_SCANCODE_T},
    {"r3", "R3 (stick)", PAD_BTN_R3, SDL_SCANCODE_Y},
    {"start", "Start", PAD_BTN_START, SDL_SCANCODE_RETURN},
    {"select", "Select", PAD_BTN_SELECT, SDL_SCANCODE_RSHIFT},
    {"ls_up", "L-Stick Up", 0, SDL_SCANCODE_UP},
    {"ls_down", "L-Stick Down", 0, SDL_SCANCODE_DOWN},
    {"ls_left", "L-Stick Left", 0, SDL_SCANCODE_LEFT},
    {"ls_right", "L-Stick Right", 0, SDL_SCANCODE_RIGHT},
    {"rs_up", "R-Stick Up", 0, KEYBIND_UNBOUND},
    {"rs_down", "R-Stick Down", 0, KEYBIND_UNBOUND},
    {"rs_left", "R-Stick Left", 0, KEYBIND_UNBOUND},
    {"rs_right", "R-Stick Right", 0, KEYBIND_UNBOUND},
};

// Positions in s_buttons, so these must move with the table. For example, ls_up is its seventeenth
// entry and therefore 16.
enum : int {
    IN_UP = 0,
    IN_DOWN = 1,
    IN_LEFT = 2,
    IN_RIGHT = 3,
    IN_LS_UP = 16,
    IN_LS_DOWN = 17,
    IN_LS_LEFT = 18,
    IN_LS_RIGHT = 19,
    IN_RS_UP = 20,
    IN_RS_DOWN = 21,
    IN_RS_LEFT = 22,
    IN_RS_RIGHT = 23,
};

struct Alias {
    const char* name;
    i32 code;
};

// Accepted besides SDL's own key names, which are tried first. The text is lowered before the
// comparison, so entries here must be lower case. The key codes are SDL scancodes, such as 40 for
// Return and 225 for the left shift key.
constexpr Alias kAliases[] = {
    {"enter", 40},       {"return", 40},      {"tab", 43},          {"space", 44},
    {"lshift", 225},     {"rshift", 229},     {"lctrl", 224},       {"rctrl", 228},
    {"lalt", 226},       {"ralt", 230},       {"backslash", 49},    {"escape", 41},
    {"esc", 41},         {"backspace", 42},   {"none", 0},          {"mouse1", 513},
    {"mouse2", 514},     {"mouse3", 515},     {"mouse4", 516},      {"mouse5", 517},
    {"lmb", 513},        {"mouse left", 513}, {"mmb", 514},         {"mouse middle", 514},
    {"rmb", 515},        {"mouse right", 515}, {"mouse x1", 516},   {"mouse x2", 517},
};

// Indexed by the code minus KEYBIND_MOUSE_FIRST. These spellings must also exist in kAliases, in
// lower case, or a saved mouse bind could not be read back.
constexpr const char* mouse_names[] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};

constexpr size_t kMaxLineLength = 255;
constexpr size_t kMaxAliasLength = 31;

// One map for all players, copied at start-up, on a reset and when a loaded player has no primary
// bind at all.
i32 s_default_binds[PSX_KEYBINDS_INPUTS];
i32 s_binds[PSX_KEYBINDS_PLAYERS][PSX_KEYBINDS_INPUTS];
// Starts as zeros, and code_held never reports code 0 as held, so no second bind acts until one is
// loaded or set.
i32 s_alt_binds[PSX_KEYBINDS_PLAYERS][PSX_KEYBINDS_INPUTS];
std::string s_ini_path;
u32 (*s_mouse_source)() = nullptr;

// Runs during static initialisation, which puts usable binds in place before psx_keybinds_init.
// The arrays it fills are zeroed before any dynamic initialiser runs, so the copy cannot be
// overwritten by a later clearing.
const bool s_defaults_set = [] {
    for (int i = 0; i < PSX_KEYBINDS_INPUTS; ++i)
        s_default_binds[i] = s_buttons[i].default_code;
    for (auto& player : s_binds)
        std::memcpy(player, s_default_binds, sizeof(s_default_binds));
    return true;
}();

// Players are numbered from 1 at the interface, while the arrays are indexed from 0; hence the
// player - 1 at each access.
bool valid_player(int player)
{
    return player >= 1 && player <= PSX_KEYBINDS_PLAYERS;
}

bool valid_index(int index)
{
    return index >= 0 && index < PSX_KEYBINDS_INPUTS;
}

// An installed source replaces SDL's mouse state entirely. Its result is tested with SDL_BUTTON
// masks, so it must use the same bit layout.
u32 mouse_buttons()
{
    return s_mouse_source ? s_mouse_source() : SDL_GetMouseState(nullptr, nullptr);
}

// `keys` is indexed directly by scancode, so it must cover all SDL_NUM_SCANCODES entries, as SDL's
// keyboard state does. A code outside both the key and the mouse range, the unbound 0 included,
// counts as not held.
bool code_held(const u8* keys, u32 mouse, i32 code)
{
    if (code >= 1 && code < SDL_NUM_SCANCODES)
        return keys[code] != 0;
    // SDL numbers mouse buttons from 1, hence the + 1: the first mouse code tests SDL_BUTTON(1),
    // the left button.
    if (code >= KEYBIND_MOUSE_FIRST && code <= KEYBIND_MOUSE_LAST)
        return (mouse & SDL_BUTTON(code - KEYBIND_MOUSE_FIRST + 1)) != 0;
    return false;
}

// Does no range checks; callers validate the player and pass an index within the table.
bool input_held(const u8* keys, u32 mouse, int player, int index)
{
    return code_held(keys, mouse, s_binds[player - 1][index]) ||
           code_held(keys, mouse, s_alt_binds[player - 1][index]);
}

int input_index(std::string_view name)
{
    for (int i = 0; i < PSX_KEYBINDS_INPUTS; ++i)
        if (name == s_buttons[i].name)
            return i;
    return -1;
}

// Places the ini file next to whatever the path names. "games/disc.cue" gives
// "games/keybinds.ini", while "games/data" has no dot in its last part, is taken for a directory
// and gives "games/data/keybinds.ini". A null or empty path gives the bare file name, relative to
// the working directory.
std::string path_beside(const char* input_path)
{
    const std::string file = "keybinds.ini";
    if (!input_path || !*input_path)
        return file;
    std::string p = input_path;
    if (p.back() == '/' || p.back() == '\\')
        return p + file;
    size_t sep = p.find_last_of("/\\");
    // Only the last component is searched for a dot, so one in a parent directory, as in
    // "v1.2/data", does not make the path look like a file.
    std::string_view last = sep == std::string::npos ? std::string_view(p) : std::string_view(p).substr(sep + 1);
    if (last.find('.') == std::string_view::npos)
        return p + "/" + file;
    return sep == std::string::npos ? file : p.substr(0, sep + 1) + file;
}

// Resolves a key text: an SDL scancode name, else one of the accepted names. False for a
// text that names nothing (which reads as unbound).
bool resolve_text(std::string_view text, i32& code)
{
    code = KEYBIND_UNBOUND;
    if (text.empty())
        return false;
    std::string name(text);
    SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    // "None" succeeds through the alias table with code 0, whereas a misspelt name fails with the
    // same code. read_value needs that difference to tell a valid split from a bad one.
    if (scancode != SDL_SCANCODE_UNKNOWN) {
        code = i32(scancode);
        return true;
    }
    if (name.size() > kMaxAliasLength)
        return false;
    std::string lower = input_ini_lower(name);
    for (const Alias& alias : kAliases) {
        if (lower == alias.name) {
            code = alias.code;
            return true;
        }
    }
    return false;
}

// The value of a key line: the primary code, and the second after a comma. Two SDL key
// names contain a comma ("," and "Keypad ,"), so a value is split at its first comma
// unless the whole value is one key name, or a later comma is the one that leaves a known
// name on both sides; only values that would otherwise lose a key read differently.
void read_value(std::string_view value, i32& primary, i32& second)
{
    primary = second = KEYBIND_UNBOUND;
    // Trying the whole value first lets "," alone bind the comma key instead of being split into
    // two empty halves.
    if (value.empty() || resolve_text(value, primary))
        return;
    // For ",,X" the first comma leaves an empty left side and is rejected; the second leaves ","
    // and "X", so the comma key becomes primary and X second. An empty right side is accepted, so
    // "X," binds X alone.
    for (size_t comma = value.find(','); comma != std::string_view::npos; comma = value.find(',', comma + 1)) {
        std::string_view left = input_ini_trim(value.substr(0, comma));
        std::string_view right = input_ini_trim(value.substr(comma + 1));
        i32 a = 0, b = 0;
        if (resolve_text(left, a) && (right.empty() || resolve_text(right, b))) {
            primary = a;
            second = b;
            return;
        }
    }
    // No comma gave two known names, so the value is split at the first one and whichever half is
    // known is kept: "Foo, X" leaves the primary unbound and sets X as second.
    size_t comma = value.find(',');
    resolve_text(input_ini_trim(value.substr(0, comma)), primary);
    if (comma != std::string_view::npos)
        resolve_text(input_ini_trim(value.substr(comma + 1)), second);
}

// Overwrites only the inputs the file mentions; the others keep the binds they had. If an input
// appears twice, the later line wins.
void load_file(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // Only a missing file is made anew: one that exists but cannot be read is the
        // player's, and stays as it is.
        if (errno == ENOENT)
            psx_keybinds_save();
        else
            psx_log_error("cannot read %s (%s); the keyboard keeps its default binds", path.c_str(),
                          std::strerror(errno));
        return;
    }
    int current = -1;
    input_ini_read_lines(file, kMaxLineLength, [&](std::string_view raw) {
        std::string_view line = input_ini_trim(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            return;
        if (line.front() == '[') {
            std::string name(line.substr(1, line.find(']') - 1));
            // Cleared before the name is examined, so keys under an unknown section are skipped
            // rather than credited to the previous player.
            current = -1;
            if (name.starts_with("player")) {
                // Skips the 6 letters of "player": "[player2]" leaves "2" and selects array row 1.
                // With no digits, strtol leaves `end` at the start and the section is ignored.
                const char* digits = name.c_str() + 6;
                char* end = nullptr;
                long n = std::strtol(digits, &end, 10);
                if (end != digits && valid_player(int(n)))
                    current = int(n) - 1;
            }
            return;
        }
        if (current < 0)
            return;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return;
        int index = input_index(input_ini_lower(input_ini_trim(line.substr(0, eq))));
        if (index < 0)
            return;
        // Both codes are replaced together, so a line with one key also clears the second bind,
        // and an unknown key name unbinds the input.
        read_value(input_ini_trim(line.substr(eq + 1)), s_binds[current][index], s_alt_binds[current][index]);
    });
    std::fclose(file);

    // A player left without a single primary bind gets the default map back. Second binds are
    // neither counted nor changed here.
    for (int p = 0; p < PSX_KEYBINDS_PLAYERS; ++p) {
        bool any = false;
        for (int i = 0; i < PSX_KEYBINDS_INPUTS; ++i)
            any = any || s_binds[p][i] != KEYBIND_UNBOUND;
        if (!any)
            std::memcpy(s_binds[p], s_default_binds, sizeof(s_default_binds));
    }
    psx_log_line(false, "", "[Keybinds] Loaded %s", path.c_str());
}

// Each text line starts with '#', which load_file skips.
constexpr const char* kHeader =
    "# DUREzavor Keyboard Keybinds (keyboard -> DualShock).\n"
    "# Edit values and restart, or rebind live in the launcher's Controls page.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave an input unbound.\n"
    "# Mouse buttons also bind: Mouse1 (left), Mouse2 (middle), Mouse3 (right),\n"
    "# Mouse4/Mouse5 (side); aliases LMB, MMB, RMB.\n"
    "# Each input accepts an optional SECOND binding after a comma - both\n"
    "# assert the input:  cross = X, Mouse1\n"
    "#\n"
    "# Buttons: up/down/left/right, cross/circle/square/triangle, l1/r1/l2/r2,\n"
    "# l3/r3 (stick clicks), start/select. ls_* / rs_* are the left/right\n"
    "# analog-stick DIRECTIONS driven from the keyboard (analog pad modes).\n"
    "#\n"
    "# Every player slot defaults to the same keyboard map. Rebind per slot\n"
    "# for simultaneous multi-keyboard play (route a port to \"Keyboard\").\n"
    "\n";

} // namespace

const char* psx_keybinds_code_text(i32 code)
{
    if (code >= KEYBIND_MOUSE_FIRST && code <= KEYBIND_MOUSE_LAST)
        return mouse_names[code - KEYBIND_MOUSE_FIRST];
    if (code == KEYBIND_UNBOUND)
        return "None";
    // SDL returns an empty string for a scancode without a name, which is shown as "None" too.
    const char* name = SDL_GetScancodeName(SDL_Scancode(code));
    return name && *name ? name : "None";
}

i32 psx_keybinds_code_from_text(const char* text)
{
    i32 code = KEYBIND_UNBOUND;
    if (text)
        resolve_text(text, code);
    return code;
}

void psx_keybinds_init(const char* path)
{
    // Must be set before loading: when the file is missing, load_file calls psx_keybinds_save,
    // which takes its path from here.
    s_ini_path = path_beside(path);
    load_file(s_ini_path);
}

const char* psx_keybinds_path()
{
    return s_ini_path.empty() ? "keybinds.ini" : s_ini_path.c_str();
}

// Points at the live primary binds, laid out player after player: input i of player p is at (p -
// 1) * PSX_KEYBINDS_INPUTS + i. Second binds are not included.
const i32* psx_keybinds_get()
{
    return &s_binds[0][0];
}

// Returns -1 for bad arguments, which cannot be mistaken for a 16-bit button word. The word is
// active low: it starts fully released and each held input clears its mask bit.
int psx_keybinds_pad_word(const u8* keys, int player)
{
    if (!keys || !valid_player(player))
        return -1;
    u32 mouse = mouse_buttons();
    u16 word = PAD_BUTTONS_RELEASED;
    // Stops at 16 because the stick entries after that have no button bit.
    for (int i = 0; i < 16; ++i)
        if (input_held(keys, mouse, player, i))
            word = u16(word & ~s_buttons[i].mask);
    return word;
}

// Writes only the axes that are pushed, so the caller must fill `sticks` with its resting values
// first. The bytes are left x, left y, right x, right y.
void psx_keybinds_sticks(const u8* keys, int player, u8 sticks[4])
{
    if (!keys || !sticks || !valid_player(player))
        return;
    u32 mouse = mouse_buttons();
    auto push = [&](int input, int byte, u8 value) {
        if (input_held(keys, mouse, player, input))
            sticks[byte] = value;
    };
    // Order decides opposite directions: right and down are pushed last, so holding left and right
    // together gives 0xFF.
    push(IN_LS_LEFT, 0, 0x00);
    push(IN_LS_RIGHT, 0, 0xFF);
    push(IN_LS_UP, 1, 0x00);
    push(IN_LS_DOWN, 1, 0xFF);
    push(IN_RS_LEFT, 2, 0x00);
    push(IN_RS_RIGHT, 2, 0xFF);
    push(IN_RS_UP, 3, 0x00);
    push(IN_RS_DOWN, 3, 0xFF);
}

int psx_keybinds_dpad_active(const u8* keys, int player)
{
    if (!keys || !valid_player(player))
        return 0;
    u32 mouse = mouse_buttons();
    for (int i : {IN_UP, IN_DOWN, IN_LEFT, IN_RIGHT})
        if (input_held(keys, mouse, player, i))
            return 1;
    return 0;
}

int psx_keybinds_button_count()
{
    return PSX_KEYBINDS_INPUTS;
}

const char* psx_keybinds_button_name(int index)
{
    return valid_index(index) ? s_buttons[index].name : "?";
}

const char* psx_keybinds_button_label(int index)
{
    return valid_index(index) ? s_buttons[index].label : "?";
}

i32 psx_keybinds_get_button(int player, int index)
{
    return valid_player(player) && valid_index(index) ? s_binds[player - 1][index] : KEYBIND_UNBOUND;
}

void psx_keybinds_set_button(int player, int index, i32 code)
{
    if (valid_player(player) && valid_index(index))
        s_binds[player - 1][index] = code;
}

// Unlike the primary getter, an invalid player number falls back to player 1 here and in the
// matching setter.
i32 psx_keybinds_get_button_alt(int player, int index)
{
    if (!valid_player(player))
        player = 1;
    return valid_index(index) ? s_alt_binds[player - 1][index] : KEYBIND_UNBOUND;
}

void psx_keybinds_set_button_alt(int player, int index, i32 code)
{
    if (!valid_player(player))
        player = 1;
    if (valid_index(index))
        s_alt_binds[player - 1][index] = code;
}

void psx_keybinds_reset_player(int player)
{
    if (!valid_player(player))
        return;
    std::memcpy(s_binds[player - 1], s_default_binds, sizeof(s_default_binds));
    // Zero bytes mean unbound, so a reset also drops the second binds.
    std::memset(s_alt_binds[player - 1], 0, sizeof(s_alt_binds[player - 1]));
}

// Rebuilds the whole file from the arrays, so comments a player added by hand are not kept.
// Returns false if the write fails; the binds in memory are unaffected.
bool psx_keybinds_save()
{
    std::string text = kHeader;
    char line[160];
    for (int p = 0; p < PSX_KEYBINDS_PLAYERS; ++p) {
        std::snprintf(line, sizeof(line), "[player%d]\n", p + 1);
        text += line;
        for (int i = 0; i < PSX_KEYBINDS_INPUTS; ++i) {
            // The second code is written only when bound, giving for example "cross     = X,
            // Mouse1"; read_value splits it again on load.
            if (s_alt_binds[p][i] != KEYBIND_UNBOUND)
                std::snprintf(line, sizeof(line), "%-9s = %s, %s\n", s_buttons[i].name,
                              psx_keybinds_code_text(s_binds[p][i]), psx_keybinds_code_text(s_alt_binds[p][i]));
            else
                std::snprintf(line, sizeof(line), "%-9s = %s\n", s_buttons[i].name,
                              psx_keybinds_code_text(s_binds[p][i]));
            text += line;
        }
        text += '\n';
    }
    const char* path = psx_keybinds_path();
    if (!host_write_file_atomic(path, text))
        return false;
    psx_log_line(false, "", "[Keybinds] Wrote %s", path);
    return true;
}

// Passing null goes back to SDL's own mouse state.
void psx_keybinds_set_mouse_source(u32 (*source)())
{
    s_mouse_source = source;
}
