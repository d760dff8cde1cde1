// Host hotkeys and config.ini [KeyMap].
#include "runtime/host_input/host_keymap.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/platform/log.h"
#include "runtime/host_input/input_ini_io.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/platform/psx_types.h"

namespace {

// The first count entries are in use and the rest may hold stale data, so readers must stop at
// count.
struct Action {
    HostKeyBinding bindings[HOTKEY_MAX_BINDINGS];
    i32 count;
};

// Indexed by the HOTKEY_ action numbers, so the order must match them. These are also the keys
// looked for in [KeyMap], in any letter case.
constexpr const char* kActionNames[HOTKEY_ACTION_COUNT] = {
    "Fullscreen", "Turbo", "VolumeUp", "VolumeDown", "DisplayPerf", "Rewind", "SaveStateMenu", "Scanlines",
};

struct DefaultBinding {
    int action;
    HostKeyBinding binding;
};

// An action may have several rows, added in this order, and the first one supplies its label.
// Scanlines has no row and stays unbound until the file binds it.
constexpr DefaultBinding kDefaults[] = {
    {HOTKEY_FULLSCREEN, {SDLK_RETURN, SDL_SCANCODE_RETURN, HOTKEY_MOD_ALT}},
    {HOTKEY_FULLSCREEN, {SDLK_f, SDL_SCANCODE_F, HOTKEY_MOD_CTRL}},
    {HOTKEY_TURBO, {SDLK_TAB, SDL_SCANCODE_TAB, 0}},
    {HOTKEY_VOLUME_UP, {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0}},
    {HOTKEY_VOLUME_DOWN, {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0}},
    {HOTKEY_DISPLAY_PERF, {SDLK_f, SDL_SCANCODE_F, 0}},
    {HOTKEY_REWIND, {SDLK_F8, SDL_SCANCODE_F8, 0}},
    {HOTKEY_SAVE_STATE_MENU, {SDLK_F7, SDL_SCANCODE_F7, 0}},
};

constexpr size_t kMaxLineLength = 511;
constexpr i32 kPadAxisThreshold = 16000;
constexpr int kPadButtonCount = 21; // SDL game-controller buttons 0-20

Action s_actions[HOTKEY_ACTION_COUNT];

bool valid_action(int action)
{
    return action >= 0 && action < HOTKEY_ACTION_COUNT;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && input_ini_lower(a) == input_ini_lower(b);
}

// Removes the prefix only on a match and otherwise leaves text untouched, so callers can try one
// prefix after another.
bool take_prefix(std::string_view& text, std::string_view prefix)
{
    if (text.size() < prefix.size() || !equals_ignoring_case(text.substr(0, prefix.size()), prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

void add_token(Action& action, std::string_view token)
{
    if (token.empty() || equals_ignoring_case(token, "(unbound)") || equals_ignoring_case(token, "None"))
        return;
    i32 mods = 0;
    // Modifiers may come in any order and number: "Ctrl+Shift+F5" loses "Ctrl+", then "Shift+",
    // and the third pass finds no prefix and leaves "F5" as the key name.
    for (;;) {
        if (take_prefix(token, "Shift+"))
            mods |= HOTKEY_MOD_SHIFT;
        else if (take_prefix(token, "Ctrl+"))
            mods |= HOTKEY_MOD_CTRL;
        else if (take_prefix(token, "Alt+"))
            mods |= HOTKEY_MOD_ALT;
        else
            break;
    }
    std::string name(input_ini_trim(token));
    SDL_Keycode keycode = SDL_GetKeyFromName(name.c_str());
    if (keycode == SDLK_UNKNOWN) {
        psx_log_line(true, "", "host_keymap: unknown key '%s'", name.c_str());
        return;
    }
    // Bindings past the limit are dropped; the earlier ones stay.
    if (action.count >= HOTKEY_MAX_BINDINGS)
        return;
    // The scancode is 0 when SDL knows no physical key by this name. Such a binding can still
    // match by keycode but not in host_keymap_down.
    action.bindings[action.count++] = {i32(keycode), i32(SDL_GetScancodeFromName(name.c_str())), mods};
}

void read_file(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return;
    bool in_keymap = false;
    input_ini_read_lines(file, kMaxLineLength, [&](std::string_view raw) {
        std::string_view line = raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // A comment is recognised at the start of a line only. Further along, '#' and ';' belong
        // to the value, where they can be key names.
        if (line.empty() || line.front() == '#' || line.front() == ';')
            return;
        if (line.front() == '[') {
            // Without a ']' the length becomes huge and substr stops at the end of the line, so
            // "[KeyMap" still opens the section.
            std::string_view name = line.substr(1, line.find(']') - 1);
            in_keymap = equals_ignoring_case(input_ini_trim(name), "KeyMap");
            return;
        }
        if (!in_keymap)
            return;
        std::string_view key, value;
        if (!input_ini_split(line, key, value))
            return;
        for (int a = 0; a < HOTKEY_ACTION_COUNT; ++a) {
            if (!equals_ignoring_case(key, kActionNames[a]))
                continue;
            Action& action = s_actions[a];
            // A later line for the same action replaces the earlier one instead of adding to it.
            action.count = 0;
            for (;;) {
                size_t comma = value.find(',');
                add_token(action, input_ini_trim(value.substr(0, comma)));
                if (comma == std::string_view::npos)
                    break;
                value.remove_prefix(comma + 1);
            }
            break;
        }
    });
    std::fclose(file);
}

// Only Shift, Ctrl and Alt count, and a kind counts whichever of its two keys is held.
i32 modifier_kinds(u16 modifiers)
{
    i32 kinds = 0;
    if (modifiers & KMOD_SHIFT)
        kinds |= HOTKEY_MOD_SHIFT;
    if (modifiers & KMOD_CTRL)
        kinds |= HOTKEY_MOD_CTRL;
    if (modifiers & KMOD_ALT)
        kinds |= HOTKEY_MOD_ALT;
    return kinds;
}

// Modifiers must be equal, not merely included. With F and Ctrl held, only the Ctrl+F binding
// matches, so fullscreen fires and the plain F of the performance display does not.
template <class KeyMatches>
int match_any(int action, u16 modifiers, KeyMatches key_matches)
{
    if (!valid_action(action))
        return 0;
    i32 kinds = modifier_kinds(modifiers);
    const Action& a = s_actions[action];
    for (int i = 0; i < a.count; ++i)
        if (a.bindings[i].mods == kinds && key_matches(a.bindings[i]))
            return 1;
    return 0;
}

struct Word {
    char c;
    const char* word;
};

constexpr Word kPunctuationWords[] = {
    {'\'', "APOS"}, {'"', "APOS"},  {'+', "PLUS"},  {',', "COMMA"}, {'<', "COMMA"}, {'-', "MINUS"},
    {'_', "MINUS"}, {'.', "DOT"},   {'>', "DOT"},   {'/', "SLASH"}, {'?', "SLASH"}, {':', "SEMI"},
    {';', "SEMI"},  {'=', "EQUAL"}, {'[', "LBRK"},  {'{', "LBRK"},  {'\\', "BSLH"}, {'|', "BSLH"},
    {']', "RBRK"},  {'}', "RBRK"},  {'`', "GRAVE"}, {'~', "GRAVE"},
};

} // namespace

void host_keymap_load(const char* path)
{
    for (Action& action : s_actions)
        action.count = 0;
    if (path)
        read_file(path);
    // Defaults go to actions that ended the file without a binding of their own.
    bool bound[HOTKEY_ACTION_COUNT];
    // Recorded before any default is added. Testing count inside the next loop would refuse
    // fullscreen its second default as soon as the first was in.
    for (int a = 0; a < HOTKEY_ACTION_COUNT; ++a)
        bound[a] = s_actions[a].count > 0;
    for (const DefaultBinding& d : kDefaults) {
        Action& action = s_actions[d.action];
        if (!bound[d.action] && action.count < HOTKEY_MAX_BINDINGS)
            action.bindings[action.count++] = d.binding;
    }
}

// Matches by keycode or by physical key. The scancode must be above 0, or an event without one
// would match every binding whose scancode is unknown.
int host_keymap_match_event(int action, i32 keycode, i32 scancode, u16 modifiers)
{
    return match_any(action, modifiers, [&](const HostKeyBinding& b) {
        return b.keycode == keycode || (scancode > 0 && b.scancode == scancode);
    });
}

int host_keymap_match(int action, i32 keycode, u16 modifiers)
{
    return match_any(action, modifiers, [&](const HostKeyBinding& b) { return b.keycode == keycode; });
}

int host_keymap_down(int action, const u8* keyboard_state, u16 modifiers)
{
    if (!keyboard_state)
        return 0;
    // The keyboard state is indexed by scancode, so the range test must come before the read.
    return match_any(action, modifiers, [&](const HostKeyBinding& b) {
        return b.scancode >= 1 && b.scancode < SDL_NUM_SCANCODES && keyboard_state[b.scancode] != 0;
    });
}

// Returns the number of bindings; out may be null to ask for the count alone, and entries past the
// count are not written.
int host_keymap_bindings(int action, HostKeyBinding out[HOTKEY_MAX_BINDINGS])
{
    if (!valid_action(action))
        return 0;
    const Action& a = s_actions[action];
    if (out)
        for (int i = 0; i < a.count; ++i)
            out[i] = a.bindings[i];
    return a.count;
}

const char* host_keymap_label(int action, char* buffer, int size)
{
    static char s_empty[1] = {0};
    if (!buffer || size <= 0)
        return s_empty;
    std::string label;
    if (valid_action(action)) {
        const Action& a = s_actions[action];
        // Rewind and the save-state menu show their usual key even when nothing is bound; other
        // unbound actions give an empty label.
        if (a.count == 0) {
            if (action == HOTKEY_REWIND)
                label = "F8";
            else if (action == HOTKEY_SAVE_STATE_MENU)
                label = "F7";
        } else {
            const HostKeyBinding& b = a.bindings[0];
            if (b.mods & HOTKEY_MOD_CTRL)
                label += "Ctrl+";
            if (b.mods & HOTKEY_MOD_ALT)
                label += "Alt+";
            if (b.mods & HOTKEY_MOD_SHIFT)
                label += "Shift+";
            std::string name = SDL_GetKeyName(SDL_Keycode(b.keycode));
            if (name.empty())
                name = "?";
            // Only names of a single character are replaced by words; a longer name such as
            // "Keypad +" keeps its sign.
            if (name.size() == 1) {
                for (const Word& w : kPunctuationWords) {
                    if (name[0] == w.c) {
                        name = w.word;
                        break;
                    }
                }
            }
            for (char c : name) {
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
                // After upper-casing, characters from space to 'Z' pass and the rest become '?'.
                // This works byte by byte, so one accented letter in UTF-8 gives two question
                // marks.
                label += (c >= ' ' && c <= 'Z') ? c : '?';
            }
        }
    }
    // Keeps one byte for the terminator: a size of 1 gives an empty string, and a longer label is
    // cut.
    size_t n = std::min(label.size(), size_t(size - 1));
    std::memcpy(buffer, label.data(), n);
    buffer[n] = '\0';
    return buffer;
}

// Reads the first player's controller. A code of 0 is unbound, 1-21 is Back plus a button, 100-111
// is Back plus an axis direction, and from 1000 up it is a chord given as a bit mask, which does
// not need Back.
bool hotkey_pad_binding_down(i32 code)
{
    SDL_GameController* controller = g_players[0].controller;
    if (!controller || code == 0)
        return false;
    auto held = [&](int button) {
        return SDL_GameControllerGetButton(controller, SDL_GameControllerButton(button)) != 0;
    };
    if (code >= 1000) {
        // Bit n stands for button n: 1003 leaves 3, so buttons 0 and 1 must both be held. Other
        // buttons held at the same time do not matter.
        u32 mask = u32(code - 1000) & ((1u << kPadButtonCount) - 1);
        // A chord naming none of the 21 buttons is never pressed (1000 itself, and codes
        // whose only bits lie above button 20).
        if (mask == 0)
            return false;
        for (int i = 0; i < kPadButtonCount; ++i)
            if ((mask & (1u << i)) && !held(i))
                return false;
        return true;
    }
    if (!held(SDL_CONTROLLER_BUTTON_BACK))
        return false;
    // Shifted by one because 0 means unbound: code 1 is button 0 and code 21 is button 20.
    if (code >= 1 && code <= kPadButtonCount)
        return held(code - 1);
    if (code >= 100 && code <= 111) {
        // Each axis has two codes, even for negative and odd for positive: 107 halves to 53,
        // giving axis 3 in the positive direction, and 100 gives axis 0 in the negative one.
        int axis = (code >> 1) - 50;
        i16 value = SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(axis));
        return (code & 1) ? value > kPadAxisThreshold : value < -kPadAxisThreshold;
    }
    return false;
}
