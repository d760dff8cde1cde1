/*
 * Runs two modal loops, one for picking a save-state slot and one for the rewind browser, each
 * keeping its caller waiting until the player closes it. Opening the menu only sets shared
 * variables; savestate_menu_run then reads events and the pad on each pass, and every action goes
 * through g_state_entries or, in a netplay session, through the netplay request calls. The slot
 * and open flag are passed on to g_state_entries whenever they change in play, so the two sides
 * agree. Both loops hold the freeze watch while they run, and release it and set the input guard
 * when they end.
 */
#include "frontend/savestate_menu.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/frontend_seams.h"
#include "frontend/frontend_services.h"
#include "frontend/host_frame_services.h"
#include "frontend/present_paths.h"
#include "netplay/psx_netplay.h"
#include "frontend/runtime_options.h"
#include "frontend/startup.h"
#include "runtime/platform/host_exit_request.h"
#include "runtime/host_input/controller_map.h"
#include "runtime/host_input/host_keymap.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/host_input/psx_keybinds.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/state/state_entries.h"

int savestate_menu_open = 0;
// Zero-based and kept when the menu closes, so it opens again on the same slot. Messages show it
// plus one.
int savestate_menu_slot = 0;
// Keycode of the key that opened the menu, until its release is seen; 0 means there is none to
// wait for.
int savestate_menu_open_key = 0;
// Nonzero from opening until the pad chord is seen released, so the chord that opened the menu
// cannot also close it.
int savestate_menu_ignore_toggle_release = 0;

namespace {

// Sleep at the end of a pass, which limits the loops to about 125 passes a second.
constexpr int kPassDelayMs = 8;
constexpr uint32_t kRepeatMs = 160;
// About half of the axis range of 32767, so a stick slightly off centre does not move the
// selection.
constexpr int16_t kStickThreshold = 16000;
// Pad bits (active low).
constexpr uint16_t kPadSelect = 0x0001, kPadR3 = 0x0004, kPadLeft = 0x0080, kPadRight = 0x0020;
constexpr uint16_t kPadCircle = 0x2000, kPadCross = 0x4000;

// The player-1 controller's state last pass.
struct PadEdges {
    // Direction acted on last; a change from it steps at once, without waiting for the repeat
    // time.
    int held_dir = 0;  // -1 previous, +1 next, 0 none
    uint32_t last_step = 0;
    bool a = false, b = false, x = false, chord = false;
};
PadEdges s_edges;

void window_closed()
{
    // Runs the full shutdown before exiting. With std::exit in place this does not return, so the
    // callers do no clean-up of their own.
    runtime_quit("sdl_window_close");
}

// The game window's own close, which SDL turns into its quit event only when no other
// window is open.
bool game_window_closed(const SDL_Event& e)
{
    return e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                                  sdl_window != nullptr && e.window.windowID == SDL_GetWindowID(sdl_window));
}

// Controller added or removed inside a modal loop: a removal releases both players'
// controllers before the devices are looked for again.
void controllers_changed(const SDL_Event& e)
{
    if (e.type == SDL_CONTROLLERDEVICEREMOVED)
        release_player_controllers();
    refresh_player_devices();
}

void select_slot(int slot)
{
    // The % operator keeps the sign of its left side, so the count is added and the remainder
    // taken again. With N slots, -1 becomes N - 1 and N becomes 0, which lets stepping wrap at
    // both ends.
    savestate_menu_slot = ((slot % kSaveStateSlots) + kSaveStateSlots) % kSaveStateSlots;
    g_state_entries.psx_savestate_menu_set_state(savestate_menu_open, savestate_menu_slot);
}

int slot_for_key(SDL_Keycode key)
{
    // The codes of 1 to 9 are consecutive, so key 1 gives slot 0 and key 9 gives slot 8. The next
    // three keys of the row continue with 9, 10 and 11.
    if (key >= SDLK_1 && key <= SDLK_9)
        return int(key - SDLK_1);
    if (key == SDLK_0)
        return 9;
    if (key == SDLK_MINUS)
        return 10;
    if (key == SDLK_EQUALS)
        return 11;
    return -1;
}

// The host-only rule of netplay save states.
int netplay_request(int save, int slot)
{
    // A refusal returns 0, which the callers read as not accepted, so the menu stays open under
    // the message.
    if (!psx_netplay_is_host()) {
        host_osd_push("Save states are host-only in netplay", 1500);
        return 0;
    }
    return save ? psx_netplay_request_save(slot) : psx_netplay_request_load(slot);
}

void save_directly()
{
    // Unlike savestate_menu_submit, an accepted save here closes through savestate_menu_close and
    // so also shows the closing message.
    const int accepted = psx_netplay_active() ? netplay_request(1, savestate_menu_slot)
                                              : g_state_entries.savestate_request_save(savestate_menu_slot);
    if (accepted && savestate_menu_open)
        savestate_menu_close();
}

void menu_key(const SDL_KeyboardEvent& k)
{
    const SDL_Keycode key = k.keysym.sym;
    const int slot = slot_for_key(key);
    // A slot key only moves the selection. It is tested before the menu hotkey, so it wins if both
    // are the same key.
    if (slot >= 0) {
        select_slot(slot);
        return;
    }
    if (host_keymap_match_event(HOTKEY_SAVE_STATE_MENU, key, k.keysym.scancode, k.keysym.mod) ||
        key == SDLK_ESCAPE || key == SDLK_BACKSPACE) {
        savestate_menu_close();
        return;
    }
    switch (key) {
    case SDLK_LEFT:
    case SDLK_UP:
        select_slot(savestate_menu_slot - 1);
        break;
    case SDLK_RIGHT:
    case SDLK_DOWN:
        select_slot(savestate_menu_slot + 1);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
        // Enter or Space loads; with Shift held it saves.
        savestate_menu_submit((k.keysym.mod & KMOD_SHIFT) ? 1 : 0);
        break;
    case SDLK_l:
        savestate_menu_submit(0);
        break;
    case SDLK_s:
        savestate_menu_submit(1);
        break;
    default:
        break;
    }
}

void menu_events()
{
    SDL_Event e;
    // The open flag is tested before each poll, so events behind the one that closed the menu stay
    // in SDL's queue.
    while (savestate_menu_open && SDL_PollEvent(&e)) {
        if (game_window_closed(e))
            window_closed();
        switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            controllers_changed(e);
            break;
        case SDL_KEYUP:
            if (savestate_menu_open_key != 0 && e.key.keysym.sym == savestate_menu_open_key)
                savestate_menu_open_key = 0;
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat)
                break;
            // The opening key counts as a press again only after its key-up has cleared the
            // variable above.
            if (savestate_menu_open_key != 0 && e.key.keysym.sym == savestate_menu_open_key)
                break;
            menu_key(e.key);
            break;
        default:
            break;
        }
    }
}

SDL_GameController* player1_controller()
{
    return reinterpret_cast<SDL_GameController*>(g_players[0].controller);
}

bool button(SDL_GameController* c, SDL_GameControllerButton b)
{
    // A missing controller reads as nothing pressed, so menu_pad needs no check of its own.
    return c != nullptr && SDL_GameControllerGetButton(c, b) != 0;
}

int16_t left_x(SDL_GameController* c)
{
    return c != nullptr ? SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX) : 0;
}

void menu_pad()
{
    SDL_GameController* c = player1_controller();
    PadEdges& p = s_edges;
    const uint32_t now = SDL_GetTicks();
    int dir = 0;
    if (button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT) || button(c, SDL_CONTROLLER_BUTTON_DPAD_UP) ||
        left_x(c) < -kStickThreshold)
        dir = -1;
    else if (button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN) ||
             left_x(c) > kStickThreshold)
        dir = 1;
    // A new direction steps at once, then again after each 160 ms held: pressed at tick 1000, it
    // steps then and on the first pass at 1160 or later. The unsigned subtraction stays right when
    // the tick counter wraps. Centring clears held_dir, so quick taps are not slowed by the repeat
    // time.
    if (dir == 0) {
        p.held_dir = 0;
    } else if (dir != p.held_dir || now - p.last_step >= kRepeatMs) {
        p.held_dir = dir;
        p.last_step = now;
        select_slot(savestate_menu_slot + dir);
    }
    const bool a = button(c, SDL_CONTROLLER_BUTTON_A);
    const bool b = button(c, SDL_CONTROLLER_BUTTON_B);
    const bool x = button(c, SDL_CONTROLLER_BUTTON_X);
    const bool chord = hotkey_pad_binding_down(g_hotkey_pad_save_state_menu);
    // Edges must be taken before the stored state is overwritten below, or no press would ever be
    // seen.
    const bool a_edge = a && !p.a, b_edge = b && !p.b, x_edge = x && !p.x, chord_edge = chord && !p.chord;
    p.a = a;
    p.b = b;
    p.x = x;
    p.chord = chord;
    if (!chord)
        savestate_menu_ignore_toggle_release = 0;
    // At most one action runs per pass, in this order of priority. The direction was handled
    // first, so a load or save in the same pass uses the slot just stepped to.
    if (a_edge)
        savestate_menu_submit(0);
    else if (x_edge)
        save_directly();
    else if (b_edge)
        savestate_menu_close();
    else if (chord_edge && !savestate_menu_ignore_toggle_release)
        savestate_menu_close();
}

// What the browser's player-1 pad and controller hold.
void rewind_pad_held(int& left, int& right, int& confirm, int& cancel)
{
    const PlayerInput& p1 = g_players[0];
    // All bits set means nothing pressed, which also stands when no keyboard word (a negative
    // result) or controller is available.
    uint16_t word = 0xFFFF;
    if (p1.kind == PLAYER_KIND_KEYBOARD) {
        const int w = psx_keybinds_pad_word(SDL_GetKeyboardState(nullptr), 1);
        if (w >= 0)
            word = uint16_t(w);
    } else if (p1.kind == PLAYER_KIND_CONTROLLER && p1.controller != nullptr) {
        word = controller_pad_buttons(controller_map_for(p1), p1.controller, p1.pad_mode == PAD_MODE_ANALOG,
                                      p1.deadzone);
    }
    // A clear bit is a pressed button: 0xBFFF has only 0x4000 clear, so only confirm is set.
    auto down = [word](uint16_t bit) { return (word & bit) == 0; };
    left |= down(kPadLeft);
    right |= down(kPadRight);
    confirm |= down(kPadCross);
    cancel |= down(kPadCircle) || down(kPadSelect) || down(kPadR3);
    // The controller's own buttons are added to the mapped pad word, so they navigate whatever the
    // player's mapping yields.
    SDL_GameController* c = player1_controller();
    if (c == nullptr)
        return;
    left |= button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT) || left_x(c) < -kStickThreshold;
    right |= button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || left_x(c) > kStickThreshold;
    confirm |= button(c, SDL_CONTROLLER_BUTTON_A);
    cancel |= button(c, SDL_CONTROLLER_BUTTON_B) || button(c, SDL_CONTROLLER_BUTTON_BACK) ||
              button(c, SDL_CONTROLLER_BUTTON_RIGHTSTICK);
}

void pass_end()
{
    rewind_pause_present();
    // Sent from here because the loops do not return to their caller between passes.
    g_machine_hooks.starvation_watchdog_heartbeat();
    SDL_Delay(kPassDelayMs);
}

} // namespace

void savestate_menu_show(int key)
{
    // Only records the state; the loop itself starts when savestate_menu_run is called.
    savestate_menu_open = 1;
    savestate_menu_open_key = key;
    savestate_menu_ignore_toggle_release = 1;
    g_state_entries.psx_savestate_menu_set_state(1, savestate_menu_slot);
}

void savestate_menu_close()
{
    savestate_menu_open = 0;
    g_state_entries.psx_savestate_menu_set_state(0, savestate_menu_slot);
    host_osd_push("Save states closed", 800);
}

void savestate_menu_submit(int save)
{
    const int slot = savestate_menu_slot;
    int accepted = 0;
    if (save) {
        accepted = psx_netplay_active() ? netplay_request(1, slot) : g_state_entries.savestate_request_save(slot);
    } else {
        // Checked before the netplay host rule, so an empty slot gives this message to a guest
        // too, and nothing is requested.
        if (!g_state_entries.savestate_slot_exists(slot)) {
            char text[32];
            std::snprintf(text, sizeof text, "Slot %d is empty", slot + 1);
            host_osd_push(text, 1200);
            return;
        }
        // Set before the load is requested, and left set even if the request is refused.
        set_savestate_input_guard();
        accepted = psx_netplay_active() ? netplay_request(0, slot) : g_state_entries.savestate_request_load(slot);
    }
    // Closes without the closing message; a refused request leaves the menu open for another try.
    if (accepted && savestate_menu_open) {
        savestate_menu_open = 0;
        g_state_entries.psx_savestate_menu_set_state(0, slot);
    }
}

void savestate_menu_run()
{
    if (!savestate_menu_open)
        return;
    s_edges = PadEdges{};
    // The buttons held as the menu opens are not presses.
    SDL_GameController* c = player1_controller();
    s_edges.a = button(c, SDL_CONTROLLER_BUTTON_A);
    s_edges.b = button(c, SDL_CONTROLLER_BUTTON_B);
    s_edges.x = button(c, SDL_CONTROLLER_BUTTON_X);
    s_edges.chord = hotkey_pad_binding_down(g_hotkey_pad_save_state_menu);
    seam_freeze_watch_hold(true);
    while (savestate_menu_open) {
        // Ctrl+C or SIGTERM: the menu closes, and the next frame ends the run.
        if (host_exit_requested()) {
            savestate_menu_close();
            break;
        }
        menu_events();
        // Events may have closed the menu; without this test the pad could still submit a request
        // in the same pass.
        if (!savestate_menu_open)
            break;
        SDL_GameControllerUpdate();
        menu_pad();
        if (!savestate_menu_open)
            break;
        pass_end();
    }
    seam_freeze_watch_hold(false);
    // Reached on every way out of the loop, an exit request included.
    set_savestate_input_guard();
}

void rewind_browser_run()
{
    if (!g_state_entries.psx_rewind_is_open())
        return;
    seam_freeze_watch_hold(true);
    while (g_state_entries.psx_rewind_is_open()) {
        if (host_exit_requested()) {
            // The browser is known to be open here, so the toggle closes it.
            g_state_entries.psx_rewind_toggle();
            break;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (game_window_closed(e))
                window_closed();
            else if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED)
                controllers_changed(e);
            else if (e.type == SDL_KEYDOWN && !e.key.repeat &&
                     host_keymap_match_event(HOTKEY_REWIND, e.key.keysym.sym, e.key.keysym.scancode,
                                             e.key.keysym.mod))
                g_state_entries.psx_rewind_toggle();
        }
        if (!g_state_entries.psx_rewind_is_open())
            break;
        SDL_GameControllerUpdate();
        const uint8_t* keys = SDL_GetKeyboardState(nullptr);
        // Scancodes name key positions, so these keys stay in place on other keyboard layouts.
        // They are read whatever device player 1 uses.
        int left = keys[SDL_SCANCODE_LEFT], right = keys[SDL_SCANCODE_RIGHT];
        int confirm = keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_SPACE] || keys[SDL_SCANCODE_Z] ||
                      keys[SDL_SCANCODE_A];
        int cancel = keys[SDL_SCANCODE_ESCAPE] || keys[SDL_SCANCODE_BACKSPACE] || keys[SDL_SCANCODE_X] ||
                     keys[SDL_SCANCODE_B];
        rewind_pad_held(left, right, confirm, cancel);
        // Passes held levels and the time, not presses; unlike menu_pad, no edges or repeats are
        // worked out here. The call may close the browser, hence the test after it.
        g_state_entries.psx_rewind_nav_held(left, right, confirm, cancel, SDL_GetTicks());
        if (!g_state_entries.psx_rewind_is_open())
            break;
        pass_end();
    }
    seam_freeze_watch_hold(false);
    set_savestate_input_guard();
}

void savestate_menu_reset()
{
    // Writes the variables directly, with no message and no call to psx_savestate_menu_set_state.
    savestate_menu_open = 0;
    savestate_menu_slot = 0;
    savestate_menu_open_key = 0;
    savestate_menu_ignore_toggle_release = 0;
    s_edges = PadEdges{};
}
