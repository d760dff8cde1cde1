// Players: input sources, pad types, dead zones, mouse and gyro, the skip-launcher
// confirmation, and the capture states the binding screens run.
#include <cstdio>

#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"

// Edits the launcher model in place: each player's device, pad type and dead zone, the mouse, gyro
// and skip settings, and what the next input is bound to. The functions that change a source
// finish with auto_pad_type, so the pad type follows the device unless the profile lists pad
// modes. A button capture runs in stages: a begin call fills the capture fields, a set_captured
// call writes the code into the settings, and advancing or cancelling moves on or stops. This
// table gives map-all its order by step: step 4 asks for button 16, step 8 for button 6.
const int kPsxGamepadBindOrder[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

namespace {

// Positions match the profiles' generic button table, so index 4 reads "A"; a PlayStation pad's
// button 4 is Triangle, named in that profile's own table.
const char* const kButtonNames[12] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};
// The position is both the hotkey's index and its bit in a profile's hotkey_mask. A name inserted
// in the middle would shift the later ones against those masks.
const char* const kHotkeyNames[16] = {
    "Fullscreen",  "Reset",           "Pause",           "Pause (dimmed)", "Fast-forward",     "Window bigger",
    "Window smaller", "Volume up",    "Volume down",     "FPS readout",    "Toggle renderer",  "Solar level up",
    "Solar level down", "Resume live solar", "Rewind",   "Save states menu",
};
const char* const kViewNames[7] = {"Dashboard", "Settings", "Controller", "Netplay", "Mods", "Assist Tools", "Credits"};

int clampi(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Brings a bad player number to the nearest valid row instead of rejecting it: -1 becomes 0, and
// 12 becomes the last player. The result can index the per-player arrays directly.
int player_index(int player)
{
    return clampi(player, 0, TAVRIX_LAUNCHER_MAX_PLAYERS - 1);
}

bool has_pad_modes(const LauncherModel* m)
{
    return m->profile && m->profile->pad_modes && m->profile->pad_mode_count > 0;
}

// The automatic rule: a keyboard player gets the d-pad, a controller player the analog pad.
void auto_pad_type(LauncherModel* m, int p)
{
    // With listed pad modes the pad type holds a mode id of the profile, so writing 1 or 2 here
    // could name a mode that does not exist.
    if (!m->info.input_sources_offered || !m->info.pad_type_selectable || has_pad_modes(m))
        return;
    // Must run after the new source is stored. A player without a source matches neither branch
    // and keeps the pad type they had.
    if (m->settings.player_source[p] == 1)
        m->settings.pad_type[p] = 2;
    else if (m->settings.player_source[p] == 2)
        m->settings.pad_type[p] = 1;
}

// Emptying the guid is what makes player_has_pad false, so later bindings no longer take this
// player for one with a controller.
void clear_device(LauncherModel* m, int p)
{
    m->player_pad_index[p] = 0;
    m->player_pad_name[p][0] = '\0';
    m->settings.player_pad_guid[p][0] = '\0';
}

// Buttons a player's pad has: its pad mode's count when the profile lists modes, else the
// profile's, else the generic twelve.
int button_count_of(const LauncherModel* m, int p)
{
    int count = 12;
    // The profile's own count stands in when the player's pad type matches none of the listed mode
    // ids.
    if (has_pad_modes(m)) {
        count = m->profile->button_count;
        for (int k = 0; k < m->profile->pad_mode_count; ++k)
            if (m->profile->pad_modes[k].id == m->settings.pad_type[p])
                count = m->profile->pad_modes[k].button_count;
    } else if (m->profile) {
        count = m->profile->button_count;
    }
    return clampi(count, 0, TAVRIX_LAUNCHER_BUTTONS);
}

// The range for starting a capture. It ignores the player's pad mode; store_captured checks the
// count for that mode again before it writes.
int capture_limit(const LauncherModel* m)
{
    return m->profile ? clampi(m->profile->button_count, 0, TAVRIX_LAUNCHER_BUTTONS) : 12;
}

// Replaces whatever capture was running, since the screens tell them apart by these flags. The
// map-all fields stay untouched, which lets map-all start each of its steps through here.
void start_capture(LauncherModel* m, int button, bool pad, int slot = 0)
{
    m->capture_active = true;
    m->capture_button = button;
    m->capture_slot = slot;
    m->capture_pad = pad;
    m->capture_mouse_ok = true;
    m->camera_capture = false;
    m->assist_capture = false;
    m->hotkey_capture = false;
}

// Source 2 alone is not enough: cycling the source can reach 2 with no device picked, and then the
// guid is still empty.
bool player_has_pad(const LauncherModel* m, int p)
{
    return m->settings.player_source[p] == 2 && m->settings.player_pad_guid[p][0];
}

// A controller capture of the button, or, for a button the profile does not have, the
// running capture switched to controller input.
void pad_capture_or_switch(LauncherModel* m, int button)
{
    if (button >= 0 && button < capture_limit(m))
        start_capture(m, button, true);
    else if (m->capture_active)
        m->capture_pad = true;
}

void key_capture_if_known(LauncherModel* m, int button)
{
    if (button >= 0 && button < capture_limit(m))
        start_capture(m, button, false);
}

} // namespace

// ---- Sources and pad types --------------------------------------------------------------

void launcher_model_set_source(LauncherModel* m, int player, int source, int32_t pad_index, const char* name,
                               const char* guid)
{
    if (!m)
        return;
    int p = player_index(player);
    TavrixLauncherCSettings& s = m->settings;
    // A negative source means none and is stored as 0; anything above 2 is stored as 2, the
    // controller.
    if (source < 0) {
        s.player_source[p] = 0;
        clear_device(m, p);
    } else {
        s.player_source[p] = source > 2 ? 2 : source;
        // Device details are kept for a controller alone. Sources 0 and 1 clear them, so a former
        // pad's name and guid do not linger behind a keyboard.
        if (s.player_source[p] == 2) {
            m->player_pad_index[p] = pad_index;
            lm_copy_text(m->player_pad_name[p], name ? name : "Gamepad");
            lm_copy_text(s.player_pad_guid[p], guid);
        } else {
            clear_device(m, p);
        }
    }
    auto_pad_type(m, p);
}

int launcher_model_cycle_player_src(LauncherModel* m, int player)
{
    if (!m)
        return 0;
    int p = player_index(player);
    int32_t& source = m->settings.player_source[p];
    // Steps none, keyboard, controller, none. A negative value counts as 0 and so becomes 1.
    // Device name and guid are left alone, so coming round to 2 again finds the device stored
    // before.
    source = ((source < 0 ? 0 : source) + 1) % 3;
    auto_pad_type(m, p);
    return source;
}

// The mouse belongs to player 0, who becomes a keyboard player even when with_mouse is 0; that
// flag just decides whether the mouse joins in.
void launcher_model_set_mouse_source(LauncherModel* m, int with_mouse)
{
    if (!m || !m->info.mouse_offered)
        return;
    m->settings.player_source[0] = 1;
    clear_device(m, 0);
    auto_pad_type(m, 0);
    m->settings.mouse_enabled = with_mouse ? 1 : 0;
}

void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode)
{
    if (!m || !m->info.input_sources_offered || !m->info.pad_type_selectable)
        return;
    // A pad type chosen for a player lands on that player; one beyond the eight is dropped.
    if (player < 0 || player >= TAVRIX_LAUNCHER_MAX_PLAYERS)
        return;
    TavrixLauncherCSettings& s = m->settings;
    if (has_pad_modes(m)) {
        // A mode the profile does not list changes nothing, so the stored pad type stays one that
        // button_count_of can look up.
        for (int k = 0; k < m->profile->pad_mode_count; ++k)
            if (m->profile->pad_modes[k].id == mode)
                s.pad_type[player] = mode;
        return;
    }
    // A keyboard player can have pad type 2 and nothing else, in line with auto_pad_type; a
    // request for type 1 is ignored.
    if (s.player_source[player] == 1) {
        if (mode == 2)
            s.pad_type[player] = 2;
        return;
    }
    s.pad_type[player] = mode < 0 ? 1 : clampi(mode, 1, 2);
}

int launcher_model_active_button_count(const LauncherModel* m, int player)
{
    if (!m)
        return 0;
    return button_count_of(m, player_index(player));
}

void launcher_model_deadzone_delta(LauncherModel* m, int player, int delta)
{
    if (!m)
        return;
    int p = player_index(player);
    m->settings.deadzone[p] = clampi(m->settings.deadzone[p] + delta, 0, 100);
}

int launcher_model_cycle_deadzone_pct(LauncherModel* m)
{
    if (!m)
        return 0;
    // Rounds down to a multiple of 5 before stepping, so 12 becomes 10 and then 15. At 50 the next
    // step wraps to 0, and a stored 80 is first cut to 50 and wraps as well. Players 0 and 1 both
    // get the result.
    int dz = clampi(m->settings.deadzone[0], 0, 50);
    dz -= dz % 5;
    dz = dz + 5 > 50 ? 0 : dz + 5;
    m->settings.deadzone[0] = m->settings.deadzone[1] = dz;
    return dz;
}

const char* launcher_model_deadzone_pct_label(const LauncherModel* m)
{
    // The text lives in one static buffer that the next call overwrites, so use or copy it before
    // asking again. A dead zone above 50, which launcher_model_deadzone_delta allows, reads "50%".
    static char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%d%%", clampi(m ? m->settings.deadzone[0] : 0, 0, 50));
    return buffer;
}

// ---- Mouse, gyro, skip --------------------------------------------------------------------

void launcher_model_set_mouse_sensitivity(LauncherModel* m, float value)
{
    if (m)
        m->settings.mouse_sensitivity = clampf(value, 0.01f, 0.5f);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel* m)
{
    if (m)
        m->settings.mouse_invert_x = m->settings.mouse_invert_x ? 0 : 1;
}

void launcher_model_toggle_mouse_invert_y(LauncherModel* m)
{
    if (m)
        m->settings.mouse_invert_y = m->settings.mouse_invert_y ? 0 : 1;
}

void launcher_model_set_mouse_bind(LauncherModel* m, int button, int pad_button)
{
    // Each negative pad button is stored as -1, so an unbound mouse button has a single value.
    if (m && button >= 0 && button <= 2)
        m->settings.mouse_binds[button] = pad_button < 0 ? -1 : pad_button;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value)
{
    if (m && m->info.gyro_offered)
        m->settings.gyro_sensitivity = clampf(value, 0.25f, 4.0f);
}

void launcher_model_request_skip_toggle(LauncherModel* m)
{
    if (!m)
        return;
    // Turning the skip off takes effect at once. Turning it on just opens the confirmation, and
    // the setting changes in launcher_model_skip_confirm.
    if (m->settings.skip_launcher)
        m->settings.skip_launcher = 0;
    else
        m->skip_confirm_open = true;
}

void launcher_model_skip_confirm(LauncherModel* m)
{
    if (!m)
        return;
    m->settings.skip_launcher = 1;
    m->skip_confirm_open = false;
}

void launcher_model_skip_cancel(LauncherModel* m)
{
    if (m)
        m->skip_confirm_open = false;
}

// ---- Labels --------------------------------------------------------------------------------

const char* launcher_model_scale_label(const LauncherModel* m)
{
    // Shared by all calls, like the other label buffers here: a second call rewrites the text the
    // first one returned.
    static char buffer[16];
    int scale = m ? m->settings.window_scale : 1;
    std::snprintf(buffer, sizeof buffer, "%dx", scale < 1 ? 1 : scale);
    return buffer;
}

const char* launcher_model_freq_label(const LauncherModel* m)
{
    static char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d Hz", m ? m->settings.audio_rate : 0);
    return buffer;
}

const char* launcher_model_player_src_label(const LauncherModel* m, int player)
{
    if (!m)
        return "None";
    int p = player_index(player);
    int source = m->settings.player_source[p];
    if (source <= 0)
        return "None";
    if (source == 1)
        return p == 0 && m->info.mouse_offered && m->settings.mouse_enabled ? "Keyboard + Mouse" : "Keyboard";
    // "Gamepad" is the placeholder launcher_model_set_source stores when no name came, so it does
    // not count as a real name and the guid is shown before falling back to it. The returned
    // pointer may lead into the model and changes with it.
    const char* name = m->player_pad_name[p];
    if (name[0] && std::strcmp(name, "Gamepad") != 0)
        return name;
    if (m->settings.player_pad_guid[p][0])
        return m->settings.player_pad_guid[p];
    return "Gamepad";
}

const char* launcher_button_name(int index)
{
    return index >= 0 && index < 12 ? kButtonNames[index] : "?";
}

const char* launcher_hotkey_name(int index)
{
    return index >= 0 && index < 16 ? kHotkeyNames[index] : "?";
}

const char* launcher_view_name(int index)
{
    return index >= 0 && index < 7 ? kViewNames[index] : "?";
}

// ---- Capture -------------------------------------------------------------------------------

void launcher_model_begin_capture(LauncherModel* m, int button)
{
    if (m)
        key_capture_if_known(m, button);
}

// Slot 1 is kept and any other slot becomes 0. An unknown button leaves the current capture as it
// is.
void launcher_model_begin_capture_slot(LauncherModel* m, int button, int slot)
{
    if (m && button >= 0 && button < capture_limit(m))
        start_capture(m, button, false, slot == 1 ? 1 : 0);
}

void launcher_model_begin_pad_capture(LauncherModel* m, int button)
{
    if (m)
        pad_capture_or_switch(m, button);
}

// Starts the walk through all 24 PlayStation bindings at step 0, whose button is 0 in
// kPsxGamepadBindOrder. Does nothing for another console's profile.
void launcher_model_begin_map_all(LauncherModel* m)
{
    if (!m || !launcher_profile_is_psx(m->profile))
        return;
    m->map_all_active = true;
    m->map_all_pad = false;
    m->map_all_step = 0;
    m->wait_release = false;
    int p = player_index(m->config_player);
    // A player set to controller but without a chosen device is asked for keys instead.
    if (player_has_pad(m, p)) {
        pad_capture_or_switch(m, 0);
    } else {
        key_capture_if_known(m, 0);
    }
}

void launcher_model_map_all_advance(LauncherModel* m)
{
    if (!m || !m->map_all_active)
        return;
    m->map_all_step += 1;
    // Step 23 is the last entry of the order table, so reaching 24 ends the run and the capture
    // together, before the table is read beyond its end.
    if (m->map_all_step > 23) {
        m->map_all_active = m->map_all_pad = false;
        m->capture_active = m->capture_pad = false;
        m->map_all_step = 0;
        m->wait_release = false;
        return;
    }
    // From step 3 the counter goes to 4 and the table gives button 16, L-Stick Up: the left stick
    // follows the d-pad although its buttons are numbered after the face buttons.
    int button = kPsxGamepadBindOrder[m->map_all_step];
    if (player_has_pad(m, player_index(m->config_player))) {
        m->map_all_pad = true;
        pad_capture_or_switch(m, button);
        // The input just stored is most likely still held: the next step waits until the
        // controller is at rest, so one press cannot bind two steps.
        m->wait_release = true;
    } else {
        m->map_all_pad = false;
        key_capture_if_known(m, button);
    }
}

// Here capture_button holds a shortcut index, not a pad button; assist_capture tells
// store_captured which of the two it is.
void launcher_model_begin_assist_capture(LauncherModel* m, int index, int pad)
{
    if (!m || !m->info.host_shortcuts_offered || index < 0 || index >= m->info.host_shortcut_count)
        return;
    m->capture_active = true;
    m->assist_capture = true;
    m->hotkey_capture = false;
    m->capture_pad = pad != 0;
    m->capture_button = index;
    m->capture_slot = 0;
}

namespace {

// A captured input lands on the assist shortcut, or on the configured player's button.
void store_captured(LauncherModel* m, int32_t code, bool pad)
{
    // Input of the wrong kind is dropped: a key pressed during a controller capture changes
    // nothing. The capture stays active after a store, so the caller has to advance or cancel it.
    if (!m || !m->capture_active || m->capture_pad != pad)
        return;
    if (m->assist_capture) {
        if (m->capture_button >= 0 && m->capture_button < m->info.host_shortcut_count)
            (pad ? m->settings.host_shortcut_pads : m->settings.host_shortcut_keys)[m->capture_button] = code;
        return;
    }
    int p = player_index(m->config_player);
    // The pad type can change what the pad has, so the button is checked against the configured
    // player's count now, not against the one used when the capture began.
    if (m->capture_button >= 0 && m->capture_button < button_count_of(m, p))
        (pad ? m->settings.pad_binds : m->settings.key_binds)[p][m->capture_button] = code;
}

} // namespace

void launcher_model_set_captured_key(LauncherModel* m, int32_t code)
{
    store_captured(m, code, false);
}

void launcher_model_set_captured_pad(LauncherModel* m, int32_t code)
{
    store_captured(m, code, true);
}

// Also abandons a map-all run; bindings stored in its earlier steps remain. Hotkey and camera
// captures have cancel functions of their own.
void launcher_model_cancel_capture(LauncherModel* m)
{
    if (!m)
        return;
    m->capture_active = m->assist_capture = m->capture_pad = false;
    m->map_all_active = m->map_all_pad = false;
    m->map_all_step = 0;
    m->wait_release = false;
}

// The range 0 to 15 matches the sixteen entries of kHotkeyNames.
void launcher_model_begin_hk_capture(LauncherModel* m, int index)
{
    if (!m || index < 0 || index > 15)
        return;
    m->capture_active = false;
    m->camera_capture = false;
    m->hotkey_capture = true;
    m->hotkey_index = index;
}

void launcher_model_cancel_hk_capture(LauncherModel* m)
{
    if (m)
        m->hotkey_capture = false;
}

// Camera captures keep their index apart from capture_button, so the button capture is switched
// off first and input cannot go to both.
void launcher_model_begin_camera_capture(LauncherModel* m, int index)
{
    if (!m || index < 0 || index > 11)
        return;
    m->capture_active = m->capture_pad = m->hotkey_capture = false;
    m->camera_capture = true;
    m->camera_index = index;
}

void launcher_model_cancel_camera_capture(LauncherModel* m)
{
    if (m)
        m->camera_capture = false;
}

void launcher_model_reset_player_bindings(LauncherModel* m, int player)
{
    if (!m || !m->info.host_shortcuts_offered || !m->defaults_available)
        return;
    int p = player_index(player);
    // Copies the player's whole row of keys and of controller codes, including buttons the current
    // pad type does not have.
    std::memcpy(m->settings.key_binds[p], m->default_settings.key_binds[p], sizeof m->settings.key_binds[p]);
    std::memcpy(m->settings.pad_binds[p], m->default_settings.pad_binds[p], sizeof m->settings.pad_binds[p]);
}

void launcher_model_reset_assist_bindings(LauncherModel* m)
{
    if (!m || !m->info.host_shortcuts_offered)
        return;
    // The shortcut defaults come from the model's own two arrays, not from default_settings as the
    // player bindings do.
    std::memcpy(m->settings.host_shortcut_keys, m->host_shortcut_key_defaults, sizeof m->settings.host_shortcut_keys);
    std::memcpy(m->settings.host_shortcut_pads, m->host_shortcut_pad_defaults, sizeof m->settings.host_shortcut_pads);
}
