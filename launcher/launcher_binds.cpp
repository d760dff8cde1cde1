/*
 * Loads a profile's key and pad bindings, keeps the label tables in LauncherModel in step with the
 * binding stores and writes single changes back. For a PS1 profile launcher_binds_load opens both
 * stores and reload_player_display turns their contents into text; for other profiles it fills
 * nes_binds, and the PS1 functions return early. Hotkeys take a separate path through the [KeyMap]
 * section of the config file. The file paths are shared state set by bind_files_use, so
 * launcher_binds_load has to come first for its paths to be the ones used.
 */
#include "launcher/launcher_binds.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console_binds/console_binds_io.h"
#include "console_binds/other_console_binds.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "launcher/psx_binds.h"
#include "launcher/psx_pad_binds.h"

// The index ties this table to kHotkeyDef, to hotkey_label and to the argument of
// launcher_binds_set_hotkey, so all must keep one order: index 1 is "Reset" with "Ctrl+R", index
// 15 "SaveStateMenu" with "F7".
const char* const kHotkeyKey[16] = {"Fullscreen",    "Reset",       "Pause",         "PauseDimmed",
                                    "Turbo",         "WindowBigger", "WindowSmaller", "VolumeUp",
                                    "VolumeDown",    "DisplayPerf", "ToggleRenderer", "SolarBrighter",
                                    "SolarDimmer",   "SolarLive",   "Rewind",        "SaveStateMenu"};
const char* const kHotkeyDef[16] = {"Alt+Return", "Ctrl+R", "Shift+P",  "P", "Tab", "", "", "Keypad +",
                                    "Keypad -",   "F",      "R",        "",  "",    "", "F8", "F7"};

namespace {

// Each mask covers the left and the right key of its kind in SDL's modifier state, so testing with
// & accepts either side.
constexpr int kModCtrl = 0x00C0;
constexpr int kModAlt = 0x0300;
constexpr int kModShift = 0x0003;

const char* const kMouseNames[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};

bool is_psx(const LauncherModel* m)
{
    return m && launcher_profile_is_psx(m->profile);
}

// Checks the 1-based player number; the model's arrays are then indexed with player - 1.
bool player_ok(int player)
{
    return player >= 1 && player <= TAVRIX_LAUNCHER_MAX_PLAYERS;
}

// Without a configured path the bare name is used, which is relative to the working directory.
const char* keybinds_path()
{
    const char* path = bind_files_binds_path();
    return *path ? path : "keybinds.ini";
}

const char* config_path()
{
    return bind_files_config_path();
}

const char* guid_of(const LauncherModel* m, int p)
{
    return m->settings.player_pad_guid[p];
}

// Returns a view into the same characters, so the result lives no longer than the text passed in.
std::string_view trim_blanks(std::string_view t)
{
    size_t a = t.find_first_not_of(" \t");
    if (a == std::string_view::npos)
        return {};
    size_t b = t.find_last_not_of(" \t\r");
    return t.substr(a, b - a + 1);
}

void read_hotkeys(LauncherModel* m)
{
    // Defaults go in first: an unreadable file or an absent key leaves them standing. A key that
    // is present with an empty value does replace its default, and of duplicate keys the last one
    // wins.
    for (int i = 0; i < 16; ++i)
        lm_copy_text(m->hotkey_label[i], kHotkeyDef[i]);
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!lm_read_whole_file(config_path(), &data, &size))
        return;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    bool keymap = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string_view line = trim_blanks(text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // For "[KeyMap]" the bracket is found at 7, giving the 6 characters after '['. Without
            // a closing bracket the length is huge and substr stops at the end of the line, so
            // "[KeyMap" is accepted too.
            std::string_view name = line.substr(1, line.find(']') - 1);
            keymap = name.size() == 6 && lps_streq_ci(std::string(name).c_str(), "KeyMap");
            continue;
        }
        size_t eq = line.find('=');
        if (!keymap || eq == std::string_view::npos)
            continue;
        std::string key(trim_blanks(line.substr(0, eq)));
        std::string_view value = line.substr(eq + 1);
        // Cuts a trailing comment: "Reset = Ctrl+R # soft" yields "Ctrl+R".
        value = value.substr(0, value.find('#'));
        value = trim_blanks(value);
        for (int i = 0; i < 16; ++i)
            if (lps_streq_ci(key.c_str(), kHotkeyKey[i]))
                lm_copy_text(m->hotkey_label[i], std::string(value).c_str());
    }
    std::free(data);
}

} // namespace

const char* psx_input_ini_path()
{
    static char buffer[1100];
    const std::string kb = bind_files_binds_path();
    size_t sep = kb.find_last_of("/\\");
    // Keeps the separator, so "saves/keybinds.ini" gives "saves/input.ini"; with no directory part
    // the result is plain "input.ini". The cut at 1023 leaves room for the file name in the
    // buffer.
    std::string dir = sep == std::string::npos ? std::string() : kb.substr(0, std::min<size_t>(sep + 1, 1023));
    lm_copy_text(buffer, (dir + "input.ini").c_str());
    return buffer;
}

const char* launcher_binds_key_name(int32_t code)
{
    if (code == 0)
        return "(unbound)";
    // The mouse codes start right after SDL's scancode range and are handled before SDL is asked:
    // 515 is "Mouse3".
    if (code >= 513 && code <= 517)
        return kMouseNames[code - 513];
    const char* name = SDL_GetScancodeName(SDL_Scancode(code));
    return name && *name ? name : "(unbound)";
}

void launcher_binds_load(LauncherModel* m, const char* config, const char* keybinds)
{
    bind_files_use(config, keybinds);
    if (!m)
        return;
    if (is_psx(m)) {
        // Both stores must be open before the refresh below reads labels from them. For other
        // profiles that refresh changes nothing.
        tvx_psx_binds_init(keybinds_path());
        tvx_psx_pad_binds_init(psx_input_ini_path());
        launcher_binds_hydrate_psx_pad_names(m);
    } else {
        other_console_binds_load(launcher_profile_id(m->profile), &m->nes_binds);
    }
    launcher_binds_refresh(m);
    read_hotkeys(m);
}

void launcher_binds_refresh(LauncherModel* m)
{
    for (int player = 1; player <= TAVRIX_LAUNCHER_MAX_PLAYERS; ++player)
        reload_player_display(m, player);
}

void reload_player_display(LauncherModel* m, int player)
{
    if (!is_psx(m) || !player_ok(player))
        return;
    int p = player - 1;
    const char* ini = psx_input_ini_path();
    for (int b = 0; b < TAVRIX_LAUNCHER_BUTTONS; ++b) {
        // Slot 0 is the main key and slot 1 the alternative. The pad label depends on the GUID
        // assigned to the player, so this has to be called again when that changes.
        lm_copy_text(m->key_label[p][b], launcher_binds_key_name(tvx_psx_binds_get_slot(keybinds_path(), p, b, 0)));
        lm_copy_text(m->alt_key_label[p][b], launcher_binds_key_name(tvx_psx_binds_get_slot(keybinds_path(), p, b, 1)));
        tvx_psx_pad_binds_label(ini, guid_of(m, p), b, m->pad_label[p][b], kLabelText);
    }
}

// Takes a 1-based player while the store takes a 0-based one. The label is made from the code just
// set, without reading the store back; a slot other than 1 goes to the main label.
void launcher_binds_set_button_slot(LauncherModel* m, int player, int button, int slot, int32_t code)
{
    if (!is_psx(m) || !player_ok(player) || button < 0 || button >= TAVRIX_LAUNCHER_BUTTONS)
        return;
    tvx_psx_binds_set_slot(keybinds_path(), player - 1, button, slot, code);
    char* label = slot == 1 ? m->alt_key_label[player - 1][button] : m->key_label[player - 1][button];
    lm_copy_text(label, kLabelText, launcher_binds_key_name(code));
}

void launcher_binds_set_button(LauncherModel* m, int player, int button, int32_t code)
{
    if (is_psx(m))
        launcher_binds_set_button_slot(m, player, button, 0, code);
}

void launcher_binds_set_field(LauncherModel*, int, int, int, int, int)
{
    // Only the Nintendo 64's controller files have fields; this launcher edits none.
}

void launcher_binds_set_pad_button(LauncherModel* m, int player, int button, int kind, int code, int direction)
{
    if (!is_psx(m) || !player_ok(player) || button < 0 || button >= TAVRIX_LAUNCHER_BUTTONS)
        return;
    int p = player - 1;
    const char* guid = guid_of(m, p);
    // Pad bindings are stored under the controller's GUID, so without one there is nothing to
    // write to.
    if (!guid[0])
        return;
    const char* ini = psx_input_ini_path();
    tvx_psx_pad_binds_set(ini, guid, button, kind, code, direction);
    tvx_psx_pad_binds_remember(ini, guid, m->player_pad_name[p], -1);
    tvx_psx_pad_binds_label(ini, guid, button, m->pad_label[p][button], kLabelText);
}

// Not limited to PS1 profiles: the answer depends on the profile id and the source chosen for the
// player.
int launcher_binds_wants_pad_capture(const LauncherModel* m, int player)
{
    return m && m->profile && player_ok(player) &&
           n64_binds_capture_pads(m->profile->id, m->settings.player_source[player - 1]);
}

void launcher_binds_save_psx_keyboard(LauncherModel* m, int player)
{
    if (!is_psx(m) || !player_ok(player))
        return;
    tvx_psx_binds_save(keybinds_path());
    reload_player_display(m, player);
}

void launcher_binds_reset_player(LauncherModel* m, int player)
{
    if (!is_psx(m) || !player_ok(player))
        return;
    const char* guid = guid_of(m, player - 1);
    // With a controller assigned, its pad bindings are reset and the keyboard ones stay; otherwise
    // the player's keyboard bindings are reset.
    if (guid[0])
        tvx_psx_pad_binds_reset(psx_input_ini_path(), guid);
    else
        tvx_psx_binds_reset(keybinds_path(), player - 1);
    reload_player_display(m, player);
}

void launcher_binds_set_hotkey(LauncherModel* m, int index, int32_t keycode, int modifiers)
{
    if (!m || index < 0 || index >= 16)
        return;
    std::string value;
    if (keycode != 0) {
        // This is a key code, not the scancode launcher_binds_key_name takes. The prefixes come in
        // a fixed order, so R with Ctrl and Shift held becomes "Ctrl+Shift+R". Key code 0, or one
        // SDL has no name for, leaves the value empty, which is written as such and shown as
        // "(unbound)".
        const char* name = SDL_GetKeyName(SDL_Keycode(keycode));
        if (name && *name) {
            if (modifiers & kModCtrl)
                value += "Ctrl+";
            if (modifiers & kModAlt)
                value += "Alt+";
            if (modifiers & kModShift)
                value += "Shift+";
            value += name;
            value = value.substr(0, 63);
        }
    }
    bind_ini_write_key(config_path(), "KeyMap", kHotkeyKey[index], value.c_str());
    lm_copy_text(m->hotkey_label[index], value.empty() ? "(unbound)" : value.c_str());
}
