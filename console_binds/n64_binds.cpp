/*
 * Stores a primary and an alternate binding for each input of the keyboard and the shared gamepad,
 * as lines of a text file. The first call loads defaults and then the file over them; a set or
 * reset changes the table and rewrites the whole file at once. Lines that don't parse as bindings
 * are collected at load and appended on every save. The path comes from the load, so later calls
 * write to that same file. A separate function turns a binding into text for display and touches
 * none of this state.
 */
#include "console_binds/n64_binds.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_binds/console_binds_io.h"

namespace {

// A kind that indexes kKindWord, and a code whose meaning depends on it: a scancode, a button
// number or an axis number.
struct N64Bind {
    uint32_t kind;
    int32_t code;
};

constexpr int kInputs = 18;
// The position is the input number and the text is the middle part of a line's name. The
// comparison is case-sensitive.
const char* const kN64InputKey[kInputs] = {
    "A",        "B",       "Z",    "START", "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT", "L",
    "R",        "C_UP",    "C_DOWN", "C_LEFT", "C_RIGHT", "STICK_UP", "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT",
};
const char* const kDeviceWord[2] = {"kb", "pad"};
// Indexed by kind, for both reading and writing, so the order must match the numbers the helpers
// below use.
const char* const kKindWord[8] = {"none", "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};

constexpr N64Bind kNone{0, -1};
constexpr N64Bind key(int32_t code) { return {1, code}; }
constexpr N64Bind button(int32_t code) { return {2, code}; }
constexpr N64Bind axis_pos(int32_t code) { return {3, code}; }
constexpr N64Bind axis_neg(int32_t code) { return {4, code}; }

// Rows follow the input order, with the primary first and the alternate second. Input 2, for
// instance, has scancode 225 and also 44.
const N64Bind kN64DefaultsKb[kInputs][2] = {
    {key(27), kNone},  {key(29), kNone},  {key(225), key(44)}, {key(40), key(88)}, {key(82), kNone},
    {key(81), kNone},  {key(80), kNone},  {key(79), kNone},    {key(20), kNone},   {key(8), kNone},
    {key(12), kNone},  {key(14), kNone},  {key(13), kNone},    {key(15), kNone},   {key(26), kNone},
    {key(22), kNone},  {key(4), kNone},   {key(7), kNone},
};
const N64Bind kN64DefaultsPad[kInputs][2] = {
    {button(0), kNone},   {button(1), kNone},   {axis_pos(4), axis_pos(5)}, {button(6), kNone},
    {button(11), kNone},  {button(12), kNone},  {button(13), kNone},        {button(14), kNone},
    {button(9), kNone},   {button(10), kNone},  {axis_neg(3), kNone},       {axis_pos(3), kNone},
    {axis_neg(2), kNone}, {axis_pos(2), kNone}, {axis_neg(1), kNone},       {axis_pos(1), kNone},
    {axis_neg(0), kNone}, {axis_pos(0), kNone},
};

// The load recognises these lines by exact text and drops them, since the save writes them again.
// After a change of wording, the old lines in users' files would be kept as foreign ones.
const char* const kHeader[4] = {
    "# durezavor input bindings - managed by the launcher's",
    "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>",
    "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)",
    "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none",
};

N64Bind s_binds[2][kInputs][2];
bool s_init = false;
bool s_unreadable = false;  // the file exists but could not be read: never write over it
std::string s_path;
// Lines of the file that are not the store's own (the user's comments and lines of a newer
// format): written back after the bindings, so an edit loses none of them.
std::vector<std::string> s_foreign;

const char* file_path(const char* path)
{
    return bind_path_empty(path) ? "input.cfg" : path;
}

// Fails when no digits are found. Text after the number is ignored, so "12x" gives 12.
bool parse_decimal(const std::string& text, long* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str();
}

// A binding line of the file; false for anything else.
bool parse_line(const std::string& line, int* device, int* input, int* slot, N64Bind* bind)
{
    // For example, "pad.Z.1=axis+:5" gives device 1, input 2, slot 1 and the binding {3, 5}. The
    // outputs may be partly filled when the result is false, so a caller must use them only on
    // success.
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string name = line.substr(0, eq);
    const size_t first = name.find('.'), last = name.rfind('.');
    // The name needs two different dots; with a single one, first and last coincide.
    if (first == std::string::npos || first == last)
        return false;
    const std::string dev = name.substr(0, first);
    if (dev == "kb")
        *device = 0;
    else if (dev == "pad")
        *device = 1;
    else
        return false;
    const std::string input_name = name.substr(first + 1, last - first - 1);
    *input = -1;
    for (int i = 0; i < kInputs; ++i)
        if (input_name == kN64InputKey[i])
            *input = i;
    if (*input < 0)
        return false;
    long slot_value = 0;
    if (!parse_decimal(name.substr(last + 1), &slot_value) || slot_value < 0 || slot_value > 1)
        return false;
    *slot = int(slot_value);
    const std::string value = line.substr(eq + 1);
    // Tested before the colon is sought, because "none" carries no code.
    if (value == "none") {
        *bind = kNone;
        return true;
    }
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return false;
    long code = 0;
    if (!parse_decimal(value.substr(colon + 1), &code))
        return false;
    const std::string word = value.substr(0, colon);
    // Starts at 1, so "none" followed by a code is not accepted as a binding.
    for (uint32_t k = 1; k < 8; ++k)
        if (word == kKindWord[k]) {
            *bind = {k, int32_t(code)};
            return true;
        }
    return false;
}

void set_defaults(int device)
{
    const auto& table = device == 0 ? kN64DefaultsKb : kN64DefaultsPad;
    std::memcpy(s_binds[device], table, sizeof s_binds[device]);
}

// Replaces the whole state: defaults first, so that inputs missing from the file have a value,
// then the file's lines on top.
void load_file(const char* path)
{
    set_defaults(0);
    set_defaults(1);
    s_foreign.clear();
    s_path = file_path(path);
    BindFileLines file = bind_file_read(s_path.c_str());
    s_unreadable = file.present && !file.readable;
    for (std::string line : file.lines) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty())
            continue;
        bool own_header = false;
        for (const char* h : kHeader)
            own_header = own_header || line == h;
        if (own_header)
            continue;
        int device = 0, input = 0, slot = 0;
        N64Bind bind{};
        // A line starting with '#' is never parsed, so a binding the user has commented out stays
        // a comment and is kept.
        if (line[0] != '#' && parse_line(line, &device, &input, &slot, &bind)) {
            s_binds[device][input][slot] = bind;
            // A primary line clears the alternate, because the save leaves empty slots out.
            // Otherwise a removed alternate, such as the default 44 of input 2, would return on
            // the next load. It relies on slot 0 standing before slot 1 in the file, as the save
            // writes them.
            if (slot == 0)
                s_binds[device][input][1] = kNone;
            continue;
        }
        // Kept without its line ending; blank lines are not kept.
        s_foreign.push_back(line);
    }
    s_init = true;
}

void ensure_loaded(const char* path)
{
    if (!s_init)
        load_file(path);
}

// Rewrites the file from memory: header, bindings, then the foreign lines. Foreign lines therefore
// move to the end, whatever their place was before.
void save_file()
{
    if (s_unreadable)
        return;
    std::vector<std::string> lines(std::begin(kHeader), std::end(kHeader));
    char buffer[128];
    for (int device = 0; device < 2; ++device)
        for (int input = 0; input < kInputs; ++input)
            for (int slot = 0; slot < 2; ++slot) {
                const N64Bind& b = s_binds[device][input][slot];
                if (b.kind == 0)
                    continue;
                // The setter accepts any kind, so this keeps the index within the eight words of
                // kKindWord.
                if (b.kind > 7)
                    std::snprintf(buffer, sizeof buffer, "%s.%s.%d=none", kDeviceWord[device], kN64InputKey[input],
                                  slot);
                else
                    std::snprintf(buffer, sizeof buffer, "%s.%s.%d=%s:%d", kDeviceWord[device],
                                  kN64InputKey[input], slot, kKindWord[b.kind], b.code);
                lines.emplace_back(buffer);
            }
    lines.insert(lines.end(), s_foreign.begin(), s_foreign.end());
    bind_file_write(s_path.c_str(), lines);
}

}  // namespace

// Loads even when already loaded, which drops the state in memory and switches to the given path.
void tvx_n64_binds_init(const char* path)
{
    load_file(path);
}

void tvx_n64_binds_get(const char* path, int device, int input, int slot, uint32_t* kind, int32_t* code)
{
    // The outputs are set to "no binding" first, so an index out of range still leaves them
    // defined. Either pointer may be null.
    if (kind)
        *kind = 0;
    if (code)
        *code = -1;
    if (device < 0 || device > 1 || slot < 0 || slot > 1 || input < 0 || input >= kInputs)
        return;
    ensure_loaded(path);
    if (kind)
        *kind = s_binds[device][input][slot].kind;
    if (code)
        *code = s_binds[device][input][slot].code;
}

void tvx_n64_binds_set(const char* path, int device, int input, int slot, uint32_t kind, int32_t code)
{
    if (device < 0 || device > 1 || slot < 0 || slot > 1 || input < 0 || input >= kInputs)
        return;
    // Must precede the change: a first load resets the tables, and the save needs the path and
    // foreign lines it collects.
    ensure_loaded(path);
    s_binds[device][input][slot] = {kind, code};
    save_file();
}

// Resets both slots of all inputs of one device; the other device's bindings are written back
// unchanged.
void tvx_n64_binds_reset_device(const char* path, int device)
{
    if (device < 0 || device >= 2)
        return;
    ensure_loaded(path);
    set_defaults(device);
    save_file();
}

// Always terminates the text and cuts it to fit the buffer; a null or empty buffer is left alone.
void tvx_n64_binds_label(uint32_t kind, int32_t code, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // In the order of SDL's game controller buttons, so code 9 is "LB". Codes past the table get
    // the plain word "Button".
    static const char* const kButtons[15] = {"A",  "B",  "X",        "Y",          "Back",
                                             "Guide", "Start", "L3",   "R3",         "LB",
                                             "RB", "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
    // SDL's vertical axes grow downwards, hence "Down" on the positive side. The triggers, 4 and
    // 5, have the same label in both tables.
    static const char* const kAxisPos[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
    static const char* const kAxisNeg[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
    std::string label;
    switch (kind) {
    case 1: {
        const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(code)) : nullptr;
        // SDL returns an empty name for a scancode it has no name for, so the number is shown
        // instead, as in "Key 300".
        label = name && *name ? name : "Key " + std::to_string(code);
        break;
    }
    case 2:
        label = code >= 0 && code < 15 ? kButtons[code] : "Button";
        break;
    case 3:
        label = code >= 0 && code < 6 ? kAxisPos[code] : "Axis+";
        break;
    case 4:
        label = code >= 0 && code < 6 ? kAxisNeg[code] : "Axis-";
        break;
    case 5:
        label = "Btn " + std::to_string(code);
        break;
    case 6:
        label = "Axis " + std::to_string(code) + "+";
        break;
    case 7:
        label = "Axis " + std::to_string(code) + "-";
        break;
    default:
        label = "\xE2\x80\x94";  // an em dash: no binding
        break;
    }
    std::snprintf(buffer, size, "%s", label.c_str());
}

// Only the flag is cleared; the next call that needs the bindings reloads from the path it is
// given.
void tvx_n64_binds_forget()
{
    s_init = false;
}
