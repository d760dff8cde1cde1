/*
 * Turns SDL events into stored bindings, steered by the capture fields of LauncherModel.
 * launcher_capture_route_event hands each event to one rule: hotkey, camera, pad or key. A rule
 * ignores what it cannot use, otherwise writes the binding and then ends the capture or moves on
 * to the next row. launcher_capture_dpad_poll reaches the same pad setter from polled button state
 * and shares wait_release with pad_rule, so either may clear it.
 */
#include "launcher/launcher_capture.h"

#include <SDL2/SDL.h>

#include <bit>
#include <cstring>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_platform_sdl2.h"
#include "console_binds/other_console_binds.h"

namespace {

// A stick or trigger counts as pushed beyond this.
constexpr int kAxisPush = 19999;
// The d-pad buttons rows 0-3 (up, down, left, right) accept.
constexpr int kExpect[4] = {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                            SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};

// Clamps to 0..7 before the value indexes player_pad_guid: -1 gives 0, 9 gives 7. The per-player
// binding setters are passed this plus 1.
int current_player(const LauncherModel* m)
{
    return m->config_player < 0 ? 0 : m->config_player > 7 ? 7 : m->config_player;
}

void cancel_all(LauncherModel* m)
{
    launcher_model_cancel_capture(m);
    launcher_model_cancel_hk_capture(m);
    launcher_model_cancel_camera_capture(m);
}

// Call only after a binding was written: a map-all run goes on to its next row, a single capture
// ends.
void stored(LauncherModel* m)
{
    if (m->map_all_active)
        launcher_model_map_all_advance(m);
    else
        launcher_model_cancel_capture(m);
}

bool is_key_down(const SDL_Event* e)
{
    return e->type == SDL_KEYDOWN;
}

bool is_modifier(SDL_Scancode sc)
{
    // SDL numbers the eight modifier scancodes in one run, so the range covers both sides of the
    // keyboard.
    return sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI;
}

// The controller that sent the event belongs to the player: its GUID is the player's.
// (Instance ids start at 0, so the player's stored id cannot tell "none" from the first.)
bool from_players_controller(const LauncherModel* m, SDL_JoystickID which)
{
    const char* want = m->settings.player_pad_guid[current_player(m)];
    if (!want[0])
        return false;
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(which);
    if (!joystick)
        return false;
    // A GUID prints as 32 hex digits and a terminator, so 40 bytes hold it whole.
    char guid[40] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    return std::strcmp(guid, want) == 0;
}

uint32_t pressed_mask(SDL_JoystickID which)
{
    SDL_GameController* controller = SDL_GameControllerFromInstanceID(which);
    uint32_t mask = 0;
    // Bit b stands for button b, so A (0) with START (6) gives 1 + 64 = 65. A null controller
    // yields 0, and the limit of 32 keeps the shift inside the mask.
    for (int b = 0; controller && b < SDL_CONTROLLER_BUTTON_MAX && b < 32; ++b)
        if (SDL_GameControllerGetButton(controller, SDL_GameControllerButton(b)))
            mask |= 1u << b;
    return mask;
}

// A camera bind takes the next key but Escape.
void camera_rule(LauncherModel* m, const SDL_Event* e)
{
    if (!is_key_down(e))
        return;
    if (e->key.keysym.sym == SDLK_ESCAPE) {
        cancel_all(m);
        return;
    }
    nes_camera_set(&m->nes_binds, launcher_profile_id(m->profile), m->camera_index, e->key.keysym.scancode);
    launcher_model_cancel_camera_capture(m);
}

void hotkey_rule(LauncherModel* m, const SDL_Event* e)
{
    if (!is_key_down(e))
        return;
    if (e->key.keysym.sym == SDLK_ESCAPE) {
        cancel_all(m);
        return;
    }
    if (m->camera_capture) {
        camera_rule(m, e);
        return;
    }
    if (is_modifier(e->key.keysym.scancode))
        return; // part of a chord still being pressed
    // Ctrl+S arrives as two key events: the Ctrl press is skipped above, then S carries the held
    // Ctrl in its mod field, and both are stored together.
    launcher_binds_set_hotkey(m, m->hotkey_index, e->key.keysym.sym, e->key.keysym.mod);
    launcher_model_cancel_hk_capture(m);
}

void key_rule(LauncherModel* m, const SDL_Event* e)
{
    const int player = current_player(m) + 1;
    const bool psx = launcher_profile_is_psx(m->profile);
    const bool slots = m->profile && m->profile->key_slots > 1;
    if (e->type == SDL_MOUSEBUTTONDOWN) {
        if (!slots || !m->capture_mouse_ok || e->button.button < 1 || e->button.button > 5)
            return;
        // Mouse buttons share the number space of scancodes. SDL scancodes stay below 512, so the
        // left button (1) becomes 513 without meeting a key.
        launcher_binds_set_button_slot(m, player, m->capture_button, m->capture_slot, 512 + e->button.button);
        stored(m);
        return;
    }
    // A held key repeats; in a map-all run the repeats would fill the following rows with the same
    // key, so they are dropped.
    if (!is_key_down(e) || (m->map_all_active && e->key.repeat))
        return;
    const int32_t scancode = e->key.keysym.scancode;
    if (m->assist_capture && m->info.host_shortcuts_offered)
        launcher_model_set_captured_key(m, scancode);
    else if (slots && psx)
        launcher_binds_set_button_slot(m, player, m->capture_button, m->capture_slot, scancode);
    else if (slots)
        launcher_binds_set_field(m, player, m->capture_button, m->capture_slot, 1, scancode);
    else
        launcher_binds_set_button(m, player, m->capture_button, scancode);
    stored(m);
}

void assist_pad_rule(LauncherModel* m, const SDL_Event* e)
{
    if (e->type == SDL_CONTROLLERBUTTONDOWN) {
        uint32_t mask = pressed_mask(e->cbutton.which) | (e->cbutton.button < 32 ? 1u << e->cbutton.button : 0u);
        // A chord is stored as 1000 + mask, a single button as its number + 1. BACK (4) held with
        // START (6) gives 16 + 64 = 80, stored as 1080; A (0) alone gives 1.
        if (std::popcount(mask) >= 2)
            launcher_model_set_captured_pad(m, int32_t(1000 + mask));
        else if (e->cbutton.button == SDL_CONTROLLER_BUTTON_BACK)
            return; // may be the start of a chord
        else
            launcher_model_set_captured_pad(m, e->cbutton.button + 1);
        launcher_model_cancel_capture(m);
    } else if (e->type == SDL_CONTROLLERAXISMOTION && (e->caxis.value > kAxisPush || e->caxis.value < -kAxisPush)) {
        // Each axis takes two codes, negative first: the left stick pushed left (axis 0) is 100,
        // the left trigger (axis 4) is 109.
        launcher_model_set_captured_pad(m, 100 + e->caxis.axis * 2 + (e->caxis.value > 0 ? 1 : 0));
        launcher_model_cancel_capture(m);
    }
}

void pad_rule(LauncherModel* m, const SDL_Event* e)
{
    if (m->assist_capture && m->info.host_shortcuts_offered) {
        assist_pad_rule(m, e);
        return;
    }
    const bool psx = launcher_profile_is_psx(m->profile);
    const int row = m->capture_button;
    const int player = current_player(m) + 1;
    if (m->wait_release) {
        SDL_JoystickID which;
        if (e->type == SDL_CONTROLLERBUTTONDOWN || e->type == SDL_CONTROLLERBUTTONUP)
            which = e->cbutton.which;
        else if (e->type == SDL_CONTROLLERAXISMOTION)
            which = e->caxis.which;
        else
            return;
        // The event that ends the wait is not bound itself; binding starts with a later one, so
        // input still held from before cannot fill this row.
        if ((!psx || from_players_controller(m, which)) && launcher_input_gamepad_at_rest(which))
            m->wait_release = false;
        return;
    }
    if (e->type == SDL_CONTROLLERBUTTONDOWN) {
        if (psx && !from_players_controller(m, e->cbutton.which))
            return;
        const int button = e->cbutton.button;
        if (psx) {
            bool dpad = button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
            // Rows 0-3 take only their own direction and other rows refuse the d-pad: row 2
            // accepts DPAD_LEFT alone, row 5 accepts A but not DPAD_UP.
            if (row >= 0 && row <= 3 ? button != kExpect[row] : dpad)
                return;
        }
        launcher_binds_set_pad_button(m, player, row, 1, button, 0);
        stored(m);
    } else if (e->type == SDL_CONTROLLERAXISMOTION && (e->caxis.value > kAxisPush || e->caxis.value < -kAxisPush)) {
        if (psx && !from_players_controller(m, e->caxis.which))
            return;
        const int axis = e->caxis.axis;
        const bool stick = axis <= SDL_CONTROLLER_AXIS_RIGHTY;
        // On PS1, stick motion is taken only for rows 16-23; the triggers (axes 4 and 5) pass this
        // check for any row.
        if (psx && stick && (row < 16 || row > 23))
            return;
        // Kind 2 is an axis with its direction, kind 1 above a button with direction 0. Axis 0 at
        // -25000 is stored as 2, 0, -1.
        launcher_binds_set_pad_button(m, player, row, 2, axis, e->caxis.value < 0 ? -1 : 1);
        stored(m);
    }
}

} // namespace

bool launcher_capture_route_event(LauncherModel* m, const SDL_Event* e)
{
    if (!m || !e)
        return false;
    if (e->type == SDL_QUIT)
        return false; // the frame loop ends the window whatever runs
    // With no button capture running, a hotkey or camera capture still returns true for events its
    // rule ignored, so the screens see none of them.
    if (!m->capture_active) {
        if (m->hotkey_capture) {
            hotkey_rule(m, e);
            return true;
        }
        if (m->camera_capture) {
            camera_rule(m, e);
            return true;
        }
        return false;
    }
    // Tested before the pad and key rules, so Escape also leaves a pad capture and is never stored
    // as a button's key.
    if (is_key_down(e) && e->key.keysym.sym == SDLK_ESCAPE) {
        cancel_all(m);
        return true;
    }
    if (m->camera_capture) {
        camera_rule(m, e);  // other events are dropped
        return true;
    }
    if (m->capture_pad)
        pad_rule(m, e);
    else
        key_rule(m, e);
    return true;
}

void launcher_capture_dpad_poll(LauncherModel* m, const LauncherPadInfo* pads, int count)
{
    if (!m || !m->capture_active || !m->capture_pad || m->assist_capture || !launcher_profile_is_psx(m->profile))
        return;
    const int row = m->capture_button;
    const char* want = m->settings.player_pad_guid[current_player(m)];
    if (!want[0])
        return;
    for (int i = 0; pads && i < count; ++i) {
        if (std::strcmp(pads[i].guid, want) != 0)
            continue;
        // The wait can end here without an event. This comes before the row test, so it also
        // serves rows outside the d-pad.
        if (m->wait_release) {
            if (!launcher_input_gamepad_at_rest(pads[i].instance_id))
                return;
            m->wait_release = false;
        }
        if (row < 0 || row > 3)
            return;
        if (launcher_input_gamepad_button_mask(pads[i].instance_id) & (1u << kExpect[row])) {
            launcher_binds_set_pad_button(m, current_player(m) + 1, row, 1, kExpect[row], 0);
            stored(m);
        }
        return;
    }
}
