/*
 * Turns gamepad, key and light-gun choices into entries of the consoles' binding files and into
 * the short labels that go with them. A SNES change reads, modifies and writes one comma-separated
 * list: the player's twelve tokens come from config.ini, one slot is replaced, and the whole list
 * goes back under the player's key. NES changes pass through the `tvx_nes_` store, with the
 * caller's `NesBindsShown` kept in step. No state is held here; each operation asks for the file
 * path anew.
 */
#include "console_binds/other_console_binds.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console_binds/console_binds_io.h"
#include "console_binds/gb_binds.h"
#include "console_binds/genesis_binds.h"
#include "console_binds/keybinds.h"
#include "console_binds/n64_binds.h"
#include "console_binds/nes_binds.h"
#include "runtime/platform/ascii_text.h"

namespace {

// In slot order, not row order. The face buttons go by position on the pad: slot 6, the SNES A,
// gets the pad's "B", and slot 7, the SNES B, gets "A".
const char* const kSnesGamepadDefaultControls[12] = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight",
                                                     "Back",   "Start",    "B",        "A",
                                                     "Y",      "X",        "Lb",       "Rb"};
// The index is the row on screen, the value its slot in the config list. The orders part after the
// D-pad: row 4 (A) is slot 6, row 10 (Start) is slot 5 and row 11 (Select) is slot 4.
const int kSnesUiToGamepadConfig[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
// Indexed by SDL's controller button number, 0 (A) to 14 (D-pad right), so the order must stay
// SDL's.
const char* const kButtonToken[15] = {"A",  "B",  "X",  "Y",  "Back",   "Guide",    "Start",    "L3",
                                      "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
const char* const kMouseNames[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};

const char* controls_key(int player)
{
    return player == 1 ? "ControlsP2" : "Controls";
}

bool ieq(const std::string& a, const char* b)
{
    return lps_streq_ci(a.c_str(), b);
}

const char* nes_path()
{
    const char* path = bind_files_binds_path();
    return bind_path_empty(path) ? "keybinds.ini" : path;
}

// The comparison is exact, so "NES" does not count; a null model or id turns the camera operations
// into no-ops.
bool is_nes(const NesBindsShown* nes, const char* console_id)
{
    return nes && console_id && std::strcmp(console_id, "nes") == 0;
}

// Mouse codes start at 513, past SDL's 512 scancodes: 515 gives index 2, "Mouse3". A code that is
// negative, out of range or without an SDL name reads as unbound, just as 0 does.
void camera_label(int32_t code, char out[kBindLabelText])
{
    const char* name = nullptr;
    if (code == 0)
        name = "(unbound)";
    else if (code >= 513 && code <= 517)
        name = kMouseNames[code - 513];
    else {
        name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(code)) : nullptr;
        if (!name || !*name)
            name = "(unbound)";
    }
    std::snprintf(out, kBindLabelText, "%s", name);
}

}  // namespace

void other_console_binds_load(const char* console_id, NesBindsShown* nes)
{
    // A string_view must not be built from a null pointer; a null id becomes empty text and takes
    // the last branch.
    const std::string_view id = console_id ? console_id : "";
    const auto file_or = [](const char* fallback) {
        const char* path = bind_files_binds_path();
        return bind_path_empty(path) ? fallback : path;
    };
    if (id == "n64") {
        tvx_n64_binds_init(file_or("input.cfg"));
    } else if (id == "nes") {
        const char* path = file_or("keybinds.ini");
        tvx_nes_binds_init(path);
        int mouse = 1, crosshair = 1;
        tvx_nes_zapper_get(path, &mouse, &crosshair);
        if (nes) {
            nes->zapper_mouse = mouse != 0;
            nes->zapper_crosshair = crosshair != 0;
        }
        // Comes after the store's init, because the labels are built from the codes the store
        // returns.
        nes_camera_refresh(nes, console_id);
    } else if (id == "genesis") {
        tvx_genesis_binds_init(file_or("settings.ini"));
    } else if (id == "gb" || id == "gbc") {
        tvx_gb_binds_init(file_or("runtime_prefs.ini"));
    } else {
        tavrixui_keybinds_init(nullptr);
    }
}

bool n64_binds_capture_pads(const char* console_id, int player_source)
{
    return lps_streq_ci(console_id, "n64") && player_source == 2;
}

// The first matching key in a [GamepadMap] section wins, with section and key compared in any
// letter case. Without such a key the defaults stand.
void snes_gamepad_read_config_order(int player, char tokens[12][48])
{
    // Filled before the file is read, so a list of fewer than twelve items keeps the defaults in
    // its remaining slots.
    for (int i = 0; i < 12; ++i)
        std::snprintf(tokens[i], 48, "%s", kSnesGamepadDefaultControls[i]);
    BindFileLines file = bind_file_read(bind_files_config_path());
    bool wanted = false;
    for (const std::string& raw : file.lines) {
        size_t a = raw.find_first_not_of(" \t");
        if (a == std::string::npos)
            continue;
        size_t b = raw.find_last_not_of("\t\r ");
        const std::string line = raw.substr(a, b - a + 1);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // In "[GamepadMap]" the bracket closes at index 11, so 10 characters are taken from
            // index 1. Without a closing bracket the rest of the line is the name.
            wanted = ieq(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), "GamepadMap");
            continue;
        }
        const size_t eq = line.find('=');
        if (!wanted || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        // For an all-blank key the search gives npos, and npos + 1 wraps to 0, which erases the
        // whole text. The trimming of `piece` below relies on the same wrap.
        key.erase(key.find_last_not_of(" \t") + 1);
        if (!ieq(key, controls_key(player)))
            continue;
        std::string value = line.substr(eq + 1);
        value = value.substr(0, value.find('#'));
        int slot = 0;
        // `start` may equal the length, so a trailing comma yields one more, empty item: "A," puts
        // "A" in slot 0 and empty text in slot 1. Items past the twelfth are ignored.
        for (size_t start = 0; slot < 12 && start <= value.size(); ++slot) {
            size_t comma = value.find(',', start);
            std::string piece = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            size_t p = piece.find_first_not_of(" \t");
            piece = p == std::string::npos ? std::string() : piece.substr(p);
            piece.erase(piece.find_last_not_of("\t\r ") + 1);
            std::snprintf(tokens[slot], 48, "%.47s", piece.c_str());
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return;
    }
}

void snes_gamepad_write_config_order(int player, const char tokens[12][48])
{
    std::string text;
    for (int i = 0; i < 12; ++i) {
        if (i)
            text += ", ";
        text += tokens[i];
    }
    // Twelve tokens of 47 characters and eleven separators make 586 characters, so tokens within
    // their limit are not cut here.
    text = text.substr(0, 767);
    const char* path = bind_files_config_path();
    // A config.ini that is there but cannot be read is not replaced by one line of it.
    if (bind_file_opens(path) || !bind_file_read(path).present)
        bind_ini_write_key(path, "GamepadMap", controls_key(player), text.c_str());
}

void snes_gamepad_reset_player(int player)
{
    char tokens[12][48];
    for (int i = 0; i < 12; ++i)
        std::snprintf(tokens[i], 48, "%s", kSnesGamepadDefaultControls[i]);
    snes_gamepad_write_config_order(player, tokens);
}

void snes_gamepad_set_button(char labels[][kBindLabelText], int player, int row, int input_type, int input_code,
                             int axis_value)
{
    // Must come before `row` is used as an index into the slot table and into `labels`.
    if (!labels || row < 0 || row > 11 || player < 0 || player >= kBindPlayersMax)
        return;
    // Stays null for an input that the map has no token for, and the binding is then left as it
    // was. Axes 4 and 5 are SDL's left and right triggers; stick axes are not taken.
    const char* token = nullptr;
    if (input_type == 1 && input_code >= 0 && input_code <= 14)
        token = kButtonToken[input_code];
    else if (input_type == 2 && axis_value >= 0 && (input_code == 4 || input_code == 5))
        token = input_code == 4 ? "L2" : "R2";
    if (!token)
        return;
    char tokens[12][48];
    // All twelve tokens share one key, so the other eleven are read first and written back with
    // the changed one.
    snes_gamepad_read_config_order(player, tokens);
    std::snprintf(tokens[kSnesUiToGamepadConfig[row]], 48, "%s", token);
    snes_gamepad_write_config_order(player, tokens);
    snes_gamepad_label(token, labels[row]);
}

// Tokens match in any letter case. Those outside the table, such as "A" or "X", are copied as they
// are, cut to 31 characters.
void snes_gamepad_label(const char* token, char out[32])
{
    const std::string t = token ? token : "";
    struct Name {
        const char* token;
        const char* label;
    };
    static const Name kNames[] = {
        {"L1", "L1"},       {"Lb", "L1"},         {"R1", "R1"},         {"Rb", "R1"},
        {"L2", "L2"},       {"R2", "R2"},         {"L3", "L3"},         {"R3", "R3"},
        {"Back", "Back"},   {"Guide", "Guide"},   {"Start", "Start"},   {"DpadUp", "D-Pad Up"},
        {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"}, {"DpadRight", "D-Pad Right"},
    };
    for (const Name& n : kNames)
        if (ieq(t, n.token)) {
            std::snprintf(out, 32, "%s", n.label);
            return;
        }
    std::snprintf(out, 32, "%.31s", t.c_str());
}

// `out` must hold 32 characters. The names are SDL's own: axis 0 with direction 1 gives "leftx+",
// and direction 0 counts as positive.
void genesis_pad_label(int type, int index, int direction, char* out)
{
    if (!out)
        return;
    if (type == 1) {
        const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(index));
        std::snprintf(out, 32, "%s", name ? name : "(unbound)");
    } else if (type == 2) {
        const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(index));
        std::snprintf(out, 32, "%s%c", name ? name : "axis", direction >= 0 ? '+' : '-');
    } else {
        std::snprintf(out, 32, "(unbound)");
    }
}

void nes_zapper_store(int mouse, int crosshair)
{
    tvx_nes_zapper_set(nes_path(), mouse, crosshair);
}

// The setter takes both switches, so the one that did not change is passed along with its current
// value.
void nes_zapper_toggle_mouse(NesBindsShown* nes)
{
    if (!nes)
        return;
    nes->zapper_mouse = !nes->zapper_mouse;
    nes_zapper_store(nes->zapper_mouse, nes->zapper_crosshair);
}

void nes_zapper_toggle_crosshair(NesBindsShown* nes)
{
    if (!nes)
        return;
    nes->zapper_crosshair = !nes->zapper_crosshair;
    nes_zapper_store(nes->zapper_mouse, nes->zapper_crosshair);
}

// The label is made from the code just stored, without reading the store back.
void nes_camera_set(NesBindsShown* nes, const char* console_id, int index, int32_t code)
{
    if (!is_nes(nes, console_id) || index < 0 || index > 11)
        return;
    tvx_nes_camera_bind_set(nes_path(), index, code);
    camera_label(code, nes->camera_label[index]);
}

void nes_camera_refresh(NesBindsShown* nes, const char* console_id)
{
    if (!is_nes(nes, console_id))
        return;
    for (int i = 0; i < 12; ++i)
        camera_label(tvx_nes_camera_bind_get(nes_path(), i), nes->camera_label[i]);
}

// Which codes a reset leaves is known only to the store, so all twelve labels are rebuilt from it.
void nes_camera_reset(NesBindsShown* nes, const char* console_id)
{
    if (!is_nes(nes, console_id))
        return;
    tvx_nes_camera_bind_reset(nes_path());
    nes_camera_refresh(nes, console_id);
}
