/*
 * Keeps two players' keys, the light gun switches and the camera keys in memory, backed by an ini
 * file. Init sets defaults, overlays the file and then adds the camera keys it lacks, or writes a
 * complete new file if there is none. Later changes go out key by key through one guarded writer,
 * so the rest of the file is not rebuilt. No path is stored: the first load reads from the path it
 * is given, and each setter writes to the path of its own call.
 */
#include "console_binds/nes_binds.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "console_binds/console_binds_io.h"

namespace {

// The position is the button number, and the text is the key in the player sections. The loader
// lower-cases what it reads before comparing, so these must stay in lower case.
const char* const kNesKbKeyName[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// Same scheme for the camera section: entry 0 pairs with scancode 96 in the camera defaults.
const char* const kNesCameraKeyName[12] = {"look_up",  "look_down",      "look_left",     "look_right",
                                           "roll_left", "roll_right",    "zoom_in",       "zoom_out",
                                           "sprite_smaller", "sprite_larger", "reset", "toggle"};
const int32_t kNesDefaultsP1[8] = {82, 81, 80, 79, 29, 27, 40, 49};
const int32_t kNesDefaultsP2[8] = {26, 22, 4, 7, 14, 15, 49, 229};
const int32_t kNesCameraDefaults[12] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};
// Order of the rows in a newly written file: a, b, select, start, then the four directions. It
// affects the layout only; the numbers are still button numbers.
const int kRunnerOrder[8] = {4, 5, 7, 6, 0, 1, 2, 3};

int32_t s_nes_binds[2][8];
int32_t s_nes_camera_binds[12];
// Marks the camera keys found in the file, so that init adds just the missing ones.
bool s_nes_camera_seen[12];
int s_nes_zapper_mouse = 1;
int s_nes_zapper_crosshair = 1;
bool s_nes_binds_init = false;
bool s_unreadable = false;  // present but unreadable: its keys are never written over

const char* file_path(const char* path)
{
    return bind_path_empty(path) ? "keybinds.ini" : path;
}

// Whether a key may be written into the file: one that exists must have been readable.
bool may_write(const char* path)
{
    // The result of the load also counts: a file that could not be read then is not written until
    // a new load succeeds, even if it opens by now.
    if (s_unreadable)
        return false;
    // An absent file may be written, as there is nothing to lose. One that exists is tried again,
    // since its permissions may have changed after the load.
    return ::access(path, F_OK) != 0 || bind_file_opens(path);
}

// The single way by which changes of one key reach the file. A refused write is silent, and the
// new value then lives in memory only.
void write_key(const char* path, const char* section, const char* key, const std::string& value)
{
    if (may_write(path))
        bind_ini_write_key(path, section, key, value.c_str());
}

// Anything but these three words counts as false, including "on" and an empty value.
bool truth(const std::string& value)
{
    const std::string v = bind_lower(value);
    return v == "true" || v == "1" || v == "yes";
}

// Changes only what the file names, so the defaults must already be in place.
void nes_kb_load_ini(const BindFileLines& file)
{
    enum { kNone, kP1, kP2, kZapper, kCamera } section = kNone;
    for (const std::string& raw : file.lines) {
        const std::string line = bind_trim(raw.substr(0, 255), " \t\r\n\v\f");
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            const std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            // Sections not listed here, such as the gamepad ones, map to kNone, and their keys are
            // passed over.
            section = name == "player1" ? kP1 : name == "player2" ? kP2 : name == "zapper" ? kZapper
                                              : name == "camera"  ? kCamera
                                                                  : kNone;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || section == kNone)
            continue;
        const std::string key = bind_lower(bind_trim(line.substr(0, eq), " \t\r\n\v\f"));
        const std::string value = bind_trim(line.substr(eq + 1), " \t\r\n\v\f");
        if (section == kP1 || section == kP2) {
            for (int b = 0; b < 8; ++b)
                if (key == kNesKbKeyName[b])
                    s_nes_binds[section == kP1 ? 0 : 1][b] = bind_name_to_scancode(value);
        } else if (section == kZapper) {
            // These two compare against the lower-cased key, so "Mouse = Yes" turns the mouse on.
            if (key == "mouse")
                s_nes_zapper_mouse = truth(value);
            else if (key == "crosshair")
                s_nes_zapper_crosshair = truth(value);
        } else {
            for (int c = 0; c < 12; ++c)
                if (key == kNesCameraKeyName[c]) {
                    s_nes_camera_binds[c] = bind_name_to_scancode(value);
                    // Set even if the name doesn't resolve to a key, because the line exists and
                    // init must not write over the user's text.
                    s_nes_camera_seen[c] = true;
                }
        }
    }
}

// Builds the text from the tables in memory, which init has filled with the defaults just before.
std::string default_file()
{
    std::string t;
    auto line = [&](const std::string& s) { t += s + "\n"; };
    auto kv = [&](const char* key, const std::string& value) { line(std::string(key) + " = " + value); };
    line("# NES Controller Keybinds");
    line("# Edit key names to customize. Use SDL key names.");
    line("# Common keys: Z, X, Tab, Return, Up, Down, Left, Right");
    line("# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift");
    line("");
    for (int p = 0; p < 2; ++p) {
        line("[player" + std::to_string(p + 1) + "]");
        for (int b : kRunnerOrder)
            kv(kNesKbKeyName[b], bind_scancode_name(s_nes_binds[p][b]));
        line("");
    }
    line("[zapper]");
    line("# Mouse as the Zapper light gun (default on for Zapper games):");
    line("# left click = trigger, mouse position = aim.  Set false to disable.");
    kv("mouse", s_nes_zapper_mouse ? "true" : "false");
    line("# Show a crosshair at the aim point (and hide the OS cursor).");
    kv("crosshair", s_nes_zapper_crosshair ? "true" : "false");
    line("");
    line("[camera]");
    line("# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.");
    for (int c = 0; c < 12; ++c)
        kv(kNesCameraKeyName[c], bind_scancode_name(s_nes_camera_binds[c]));
    line("");
    line("# Gamepad bindings (SDL game-controller button names).");
    line("# Values may list multiple buttons separated by commas, e.g. \"a, b\".");
    line("# Valid names: a b x y back start guide leftshoulder rightshoulder");
    line("#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).");
    line("# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.");
    line("# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).");
    line("");
    // The gamepad sections are fixed text for the user to edit; the loader here doesn't read them
    // back into any table.
    for (int p = 1; p <= 2; ++p) {
        line("[gamepad" + std::to_string(p) + "]");
        kv("a", "a,b");
        kv("b", "x,y");
        kv("select", "back");
        kv("start", "start");
        kv("up", "dpup");
        kv("down", "dpdown");
        kv("left", "dpleft");
        kv("right", "dpright");
        kv("deadzone", "16000");
        kv("analog", "true");
        line("");
    }
    return t;
}

void ensure_loaded(const char* path)
{
    if (!s_nes_binds_init)
        tvx_nes_binds_init(path);
}

}  // namespace

// Reloads each time it is called. The seen flags are cleared with the rest, or keys found in an
// earlier file would count as present in this one.
void tvx_nes_binds_init(const char* path)
{
    path = file_path(path);
    s_nes_zapper_mouse = 1;
    s_nes_zapper_crosshair = 1;
    std::memcpy(s_nes_binds[0], kNesDefaultsP1, sizeof s_nes_binds[0]);
    std::memcpy(s_nes_binds[1], kNesDefaultsP2, sizeof s_nes_binds[1]);
    std::memcpy(s_nes_camera_binds, kNesCameraDefaults, sizeof s_nes_camera_binds);
    std::memset(s_nes_camera_seen, 0, sizeof s_nes_camera_seen);
    BindFileLines file = bind_file_read(path);
    // In this case neither branch below runs: the defaults serve in memory and the file stays
    // untouched.
    s_unreadable = file.present && !file.readable;
    if (file.readable) {
        nes_kb_load_ini(file);
        // An older file gains the camera keys it lacks.
        for (int c = 0; c < 12; ++c)
            if (!s_nes_camera_seen[c])
                write_key(path, "camera", kNesCameraKeyName[c], bind_scancode_name(s_nes_camera_binds[c]));
    } else if (!file.present) {
        bind_file_write_text(path, default_file());
    }
    // Set after the file is handled, and also when it could not be read, so the getters don't
    // retry the load on each call.
    s_nes_binds_init = true;
}

int32_t tvx_nes_binds_get(const char* path, int player, int button)
{
    ensure_loaded(path);
    if (player < 0 || player > 1 || button < 0 || button > 7)
        return 0;
    return s_nes_binds[player][button];
}

void tvx_nes_binds_set(const char* path, int player, int button, int32_t scancode)
{
    if (player < 0 || player > 1 || button < 0 || button > 7)
        return;
    // Loading after the change would put the default or the file's value back over the new one.
    ensure_loaded(path);
    s_nes_binds[player][button] = scancode;
    // Writes the key's name, not its number, which is the form the loader resolves again.
    write_key(file_path(path), player == 0 ? "player1" : "player2", kNesKbKeyName[button],
              bind_scancode_name(scancode));
}

// Restores the defaults of one player and writes the eight keys one by one, leaving comments and
// other sections alone.
void tvx_nes_binds_reset(const char* path, int player)
{
    if (player < 0 || player > 1)
        return;
    ensure_loaded(path);
    std::memcpy(s_nes_binds[player], player == 0 ? kNesDefaultsP1 : kNesDefaultsP2, sizeof s_nes_binds[player]);
    for (int b = 0; b < 8; ++b)
        write_key(file_path(path), player == 0 ? "player1" : "player2", kNesKbKeyName[b],
                  bind_scancode_name(s_nes_binds[player][b]));
}

// Either pointer may be null; the values are 0 or 1.
void tvx_nes_zapper_get(const char* path, int* mouse, int* crosshair)
{
    ensure_loaded(path);
    if (mouse)
        *mouse = s_nes_zapper_mouse;
    if (crosshair)
        *crosshair = s_nes_zapper_crosshair;
}

void tvx_nes_zapper_set(const char* path, int mouse, int crosshair)
{
    path = file_path(path);
    // Any non-zero argument becomes 1, the same form the loader stores.
    s_nes_zapper_mouse = mouse != 0;
    s_nes_zapper_crosshair = crosshair != 0;
    write_key(path, "zapper", "mouse", s_nes_zapper_mouse ? "true" : "false");
    write_key(path, "zapper", "crosshair", s_nes_zapper_crosshair ? "true" : "false");
}

// An index outside 0-11 gives 0, the value for unbound, though the load still takes place.
int32_t tvx_nes_camera_bind_get(const char* path, int index)
{
    ensure_loaded(path);
    if (index < 0 || index > 11)
        return 0;
    return s_nes_camera_binds[index];
}

// Changes one camera key in memory and in the file; an index out of range changes neither, apart
// from what the first load may write.
void tvx_nes_camera_bind_set(const char* path, int index, int32_t scancode)
{
    ensure_loaded(path);
    if (index < 0 || index > 11)
        return;
    s_nes_camera_binds[index] = scancode;
    write_key(file_path(path), "camera", kNesCameraKeyName[index], bind_scancode_name(scancode));
}

// Writes all twelve keys, so the file holds the defaults explicitly afterwards.
void tvx_nes_camera_bind_reset(const char* path)
{
    ensure_loaded(path);
    std::memcpy(s_nes_camera_binds, kNesCameraDefaults, sizeof s_nes_camera_binds);
    for (int c = 0; c < 12; ++c)
        write_key(file_path(path), "camera", kNesCameraKeyName[c], bind_scancode_name(s_nes_camera_binds[c]));
}

// The tables and the unreadable mark keep their values until the next load sets them again.
void tvx_nes_binds_forget()
{
    s_nes_binds_init = false;
}
