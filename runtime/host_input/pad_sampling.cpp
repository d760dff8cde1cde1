// Players, pad sampling and controller policy.
#include "runtime/host_input/pad_sampling.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/host_input/controller_map.h"
#include "runtime/host_input/host_input_clock.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/input_ini_io.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/psx_keybinds.h"
#include "runtime/host_input/psx_stick.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/platform/psx_types.h"

PlayerInput g_players[2];
i32 g_offline_pad_count = 2;
// -1 stands for no override; psx_mod_set_controller_mode_override stores a PAD_MODE_ value here.
i32 g_mod_controller_mode_override[2] = {-1, -1};
// Tick times of the guard after a state load. Before the first one the sample is released in any
// case, between the two only while something is still held, and from the second on no longer. A
// second time of 0 means that there is no guard.
u32 g_savestate_input_guard_min_until = 0;
u32 g_savestate_input_guard_max_until = 0;

namespace {

// A mod's say over one port. A null callback means no policy, and the other two fields are not
// used then.
struct ControllerPolicy {
    ControllerPolicyCallback callback;
    u32 initial_mode;
    u32 config_capable;
};

ControllerPolicy s_policies[2] = {{nullptr, PAD_MODE_ANALOG, 1}, {nullptr, PAD_MODE_ANALOG, 1}};

// In the any-device mode every connected game controller is held open here, so that its
// state can be read; the players' own controllers are opened separately.
std::vector<SDL_GameController*> s_any_controllers;

// Pad words are active low: a cleared bit is a pressed button. So (word & kDpadBits) != kDpadBits
// means that at least one direction is held.
constexpr u16 kDpadBits = PAD_BTN_UP | PAD_BTN_RIGHT | PAD_BTN_DOWN | PAD_BTN_LEFT;
constexpr int kGuardButtonCount = 21; // SDL game-controller buttons 0-20

// Checks the range as well, so it can be asked with any index before s_policies is used.
bool has_policy(int index)
{
    return index >= 0 && index < 2 && s_policies[index].callback;
}

// Applies to the first port alone, and only while player 1 has no device of its own.
bool any_device_mode(int port)
{
    return port == 0 && g_players[0].kind == PLAYER_KIND_NONE && dev_any_input_enabled();
}

i32 player_deadzone(const PlayerInput& player)
{
    return player.deadzone > 0 ? player.deadzone : controller_deadzone;
}

std::string controller_guid(SDL_GameController* controller)
{
    char text[64] = {};
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    if (joystick)
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), text, sizeof(text));
    return text;
}

// Every connected game controller that is open (the players' and the any-device list).
template <class Visit>
void for_each_connected_controller(Visit visit)
{
    int count = SDL_NumJoysticks();
    for (int d = 0; d < count; ++d) {
        if (!SDL_IsGameController(d))
            continue;
        // Finds only controllers that something has already opened; for the others SDL answers
        // null and they are passed over. A controller opened both for a player and for the
        // any-device list is still visited once.
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(d));
        if (controller)
            visit(controller);
    }
}

// Measures the distance from the centre, not each axis: 6000 by 8000 counts as 10000. Doubles are
// used because two squares of -32768 add up to 2^31, one more than a 32-bit int holds.
bool left_stick_beyond(SDL_GameController* controller, i32 deadzone)
{
    double x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    double y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    return std::sqrt(x * x + y * y) > deadzone;
}

// A keyboard can hold both keys of a pair; the guest never sees up with down or left with
// right from it: a pair held together reads as neither.
u16 keyboard_word(const u8* keys, int player_number)
{
    // A negative answer is taken as nothing pressed.
    int raw = psx_keybinds_pad_word(keys, player_number);
    if (raw < 0)
        return PAD_BUTTONS_RELEASED;
    u16 word = u16(raw);
    // Both bits clear means both keys are held; setting both releases the pair.
    if (!(word & PAD_BTN_UP) && !(word & PAD_BTN_DOWN))
        word |= PAD_BTN_UP | PAD_BTN_DOWN;
    if (!(word & PAD_BTN_LEFT) && !(word & PAD_BTN_RIGHT))
        word |= PAD_BTN_LEFT | PAD_BTN_RIGHT;
    return word;
}

int ask_policy(int index, int number, int current, bool left_stick, bool dpad, u16 buttons,
               const u8 sticks[4])
{
    // The policy sees one of two modes: whatever is not digital is reported to it as analog.
    u32 mode = current == PAD_MODE_DIGITAL ? PAD_MODE_DIGITAL : PAD_MODE_ANALOG;
    ControllerPolicyQuery query{};
    query.size = sizeof(ControllerPolicyQuery);
    query.player_number = u32(number);
    query.player_index = u32(index);
    query.current_mode = mode;
    query.initial_mode = mode;
    query.left_stick_active = left_stick ? 1 : 0;
    query.dpad_active = dpad ? 1 : 0;
    query.buttons = buttons;
    query.lx = sticks[0];
    query.ly = sticks[1];
    query.rx = sticks[2];
    query.ry = sticks[3];
    u32 answer = s_policies[index].callback(&query);
    // Any other answer is logged, and the port keeps the mode it came with.
    if (answer == PAD_MODE_ANALOG || answer == PAD_MODE_DIGITAL)
        return int(answer);
    psx_log_error("mod controller policy returned invalid mode %u (player %u)", answer, u32(number));
    return current;
}

// The GUID is left in place, so that open_controller_for looks for the same device first when it
// comes back. `stop_motors` is false for an unplugged device, which can no longer be told to stop.
void release_controller(PlayerInput& player, bool stop_motors)
{
    if (player.controller) {
        if (stop_motors && (player.motor.small || player.motor.large))
            SDL_GameControllerRumble(player.controller, 0, 0, 0);
        SDL_GameControllerClose(player.controller);
    }
    player.controller = nullptr;
    player.instance = -1;
    player.motor = {};
}

// Takes the first device with the player's saved GUID, else the first one the other player does
// not hold. With no device or a failed open, the player simply stays without a controller until a
// later refresh tries again.
void open_controller_for(PlayerInput& player, const PlayerInput& other)
{
    int count = SDL_NumJoysticks();
    int chosen = -1, first_free = -1;
    for (int d = 0; d < count; ++d) {
        if (!SDL_IsGameController(d))
            continue;
        // Compared by instance and not by GUID: two pads of the same model can share a GUID, and
        // each player must still get one of them.
        if (other.controller && other.instance == SDL_JoystickGetDeviceInstanceID(d))
            continue;
        // Noted before the GUID test, so a fallback is known when no device matches.
        if (first_free < 0)
            first_free = d;
        if (player.guid[0]) {
            char text[64] = {};
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(d), text, sizeof(text));
            if (SDL_strcasecmp(text, player.guid) == 0) {
                chosen = d;
                break;
            }
        }
    }
    if (chosen < 0)
        chosen = first_free;
    if (chosen < 0)
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(chosen);
    if (!controller) {
        PSX_LOG_ERROR_ONCE("cannot open game controller %d: %s", chosen, SDL_GetError());
        return;
    }
    player.controller = controller;
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    player.instance = joystick ? SDL_JoystickInstanceID(joystick) : -1;
    std::string guid = controller_guid(controller);
    // The GUID of the device really opened replaces the saved one. After a fallback the player
    // therefore follows the new device from now on. Clearing the field first and copying one byte
    // less than its size keeps it terminated.
    std::memset(player.guid, 0, sizeof(player.guid));
    std::memcpy(player.guid, guid.data(), std::min(guid.size(), sizeof(player.guid) - 1));
    // What was noted about the motors belonged to the previous device and must not carry over to
    // this one.
    player.motor.active = 0;
    player.motor.refused_reported = 0;
    const char* name = SDL_GameControllerName(controller);
    // The name comes from the device, so control characters are taken out before it goes into a
    // line of the log.
    std::string shown = name ? input_ini_safe_text(name) : std::string();
    psx_log_line(false, kLogRuntimePrefix, "opened controller for slot: %s", shown.empty() ? "(unnamed)" : shown.c_str());
}

// Puts the port into its starting state: whether a pad is there, its mode with centred sticks, and
// whether it can be configured. A keyboard is a digital pad, the any-device pad an analog one, a
// controller follows the player's setting, and a policy overrides both mode and capability.
void present_on_port(int port)
{
    const PlayerInput& player = g_players[port];
    bool any = any_device_mode(port);
    int mode = player.kind == PLAYER_KIND_KEYBOARD ? PAD_MODE_DIGITAL
               : any                               ? PAD_MODE_ANALOG
                                                   : player.pad_mode;
    bool capable = mode != PAD_MODE_DIGITAL;
    if (has_policy(port)) {
        mode = int(s_policies[port].initial_mode);
        capable = s_policies[port].config_capable != 0;
    }
    // Player 1 without a device is still on the port in the any-device mode: that is the
    // pad every controller drives.
    sio_set_pad_connected(port, player.kind != PLAYER_KIND_NONE || any);
    sio_set_pad_analog(port, mode == PAD_MODE_ANALOG, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE,
                       PAD_STICK_CENTRE);
    sio_set_pad_config_capable(port, capable);
}

void refresh_any_controllers()
{
    bool wanted = any_device_mode(0);
    // The index moves on only when the entry stays, since erasing shifts the next controller into
    // the same place. Once the mode is off, this loop closes the whole list.
    for (size_t i = 0; i < s_any_controllers.size();) {
        SDL_GameController* controller = s_any_controllers[i];
        if (!wanted || !SDL_GameControllerGetAttached(controller)) {
            SDL_GameControllerClose(controller);
            s_any_controllers.erase(s_any_controllers.begin() + long(i));
        } else {
            ++i;
        }
    }
    if (!wanted)
        return;
    int count = SDL_NumJoysticks();
    for (int d = 0; d < count; ++d) {
        if (!SDL_IsGameController(d))
            continue;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(d);
        // SDL counts the opens of a device, and each needs a close of its own. Opening one again
        // at each refresh would leave it open after its single close, so those already in the list
        // are skipped.
        bool held = false;
        for (SDL_GameController* controller : s_any_controllers)
            held = held || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == id;
        if (held)
            continue;
        // A device that does not open is left out for now and tried again at the next refresh.
        if (SDL_GameController* controller = SDL_GameControllerOpen(d))
            s_any_controllers.push_back(controller);
    }
}

// The guard after a state load: true while the sample must stay released.
bool input_guard_holds(const u8* keys)
{
    if (g_savestate_input_guard_max_until == 0)
        return false;
    u32 now = host_input_ticks();
    // The signed difference keeps working when the tick counter wraps: with a limit of 0xFFFFFFF0
    // and a time of 0x10 it is 32, so the limit has passed, although the plain number is smaller.
    if (static_cast<i32>(now - g_savestate_input_guard_max_until) < 0) {
        bool held = static_cast<i32>(now - g_savestate_input_guard_min_until) < 0;
        // These keys are asked for directly, so they hold the guard even when no pad button is
        // bound to them.
        held = held || keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_KP_ENTER] || keys[SDL_SCANCODE_SPACE] ||
               keys[SDL_SCANCODE_L];
        if (!held) {
            u8 sticks[4] = {PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE};
            psx_keybinds_sticks(keys, 1, sticks);
            // Tests player 1's keyboard bindings, buttons and sticks alike. The keyboard array is
            // the same for both ports, but player 2's bindings are not looked at here.
            held = psx_keybinds_pad_word(keys, 1) != PAD_BUTTONS_RELEASED ||
                   std::memcmp(sticks, "\x80\x80\x80\x80", 4) != 0;
        }
        if (!held) {
            // Any button on any open controller holds the guard; stick and trigger axes are not
            // read.
            for_each_connected_controller([&](SDL_GameController* controller) {
                for (int b = 0; b < kGuardButtonCount && !held; ++b)
                    held = SDL_GameControllerGetButton(controller, SDL_GameControllerButton(b)) != 0;
            });
        }
        if (held)
            return true;
    }
    // Reached when the latest time has come, or when everything was let go after the earliest one.
    // The guard is then over for good, so pressing a key again before the latest time does not
    // bring it back.
    g_savestate_input_guard_min_until = 0;
    g_savestate_input_guard_max_until = 0;
    return false;
}

// Hands one sample to the serial port side and reports the same values to the self-check hook, so
// the two see identical input.
void write_port(int port, u16 buttons, const u8 sticks[4], bool analog)
{
    sio_set_pad_state_slot(port, buttons);
    sio_set_pad_sticks(port, sticks[0], sticks[1], sticks[2], sticks[3]);
    sio_request_pad_type(port, analog ? 1 : 0);
    g_host_input_hooks.psx_selfcheck_note_pad(port, buttons, sticks[0], sticks[1], sticks[2], sticks[3], analog ? 1 : 0);
}

} // namespace

void refresh_player_devices()
{
    // While a session feeds the ports, devices are still opened and closed here, but the
    // connection and mode of the ports are left to it.
    const bool fed_by_session = g_host_input_hooks.ports_fed_by_session() != 0;
    for (int i = 0; i < 2; ++i) {
        PlayerInput& player = g_players[i];
        if (player.kind != PLAYER_KIND_CONTROLLER) {
            // The motors are stopped first, as the device is still attached and would otherwise go
            // on rumbling after the close.
            if (player.controller || player.instance != -1)
                release_controller(player, true);
        } else if (player.controller && !SDL_GameControllerGetAttached(player.controller)) {
            // Unplugged: its motors are gone with it, and another device may take its place.
            release_controller(player, false);
        }
        // The other player's record is passed so that its device is not taken. Player 1 chooses
        // first when both are without one.
        if (player.kind == PLAYER_KIND_CONTROLLER && !player.controller)
            open_controller_for(player, g_players[1 - i]);
        if (!fed_by_session)
            present_on_port(i);
    }
    refresh_any_controllers();
}

// Collects whether a left stick or a direction is in use and puts it to the policy. The sources
// are asked in turn, the player's own device, then every open controller, then the keyboard, and a
// later one only while the answer is still no. Without a policy the current mode comes back
// unchanged.
int controller_policy_resolve_mode(int player_index, int player_number, int current_mode, PadSources sources,
                                   const PlayerInput& player, u16 buttons, const u8 sticks[4])
{
    if (!has_policy(player_index))
        return current_mode;
    // A keyboard player has own_device set but no controller, so nothing is read from a device for
    // it.
    bool own = sources.own_device && player.controller;
    bool left_stick = own && left_stick_beyond(player.controller, player_deadzone(player));
    if (!left_stick && sources.any_controller)
        for_each_connected_controller([&](SDL_GameController* controller) {
            left_stick = left_stick || left_stick_beyond(controller, controller_deadzone);
        });
    // The word is read with the analog argument at 1 whatever the player's mode is, like the
    // preliminary word of the callers.
    bool dpad = own && (controller_pad_buttons(controller_map_for(player), player.controller, 1, player.deadzone) &
                        kDpadBits) != kDpadBits;
    if (!dpad && sources.any_controller)
        for_each_connected_controller([&](SDL_GameController* controller) {
            u16 word = controller_pad_buttons(controller_map_for_guid(controller_guid(controller)), controller, 1, 0);
            dpad = dpad || (word & kDpadBits) != kDpadBits;
        });
    if (!dpad && sources.keyboard)
        dpad = psx_keybinds_dpad_active(SDL_GetKeyboardState(nullptr), player_number) != 0;
    return ask_policy(player_index, player_number, current_mode, left_stick, dpad, buttons, sticks);
}

void sample_pad_into_sio()
{
    const u8* keys = SDL_GetKeyboardState(nullptr);
    bool consumer = g_host_input_hooks.psx_start_consumer_enabled() != 0;
    // Read once before the loop, so both ports are noted under the same frame number.
    u32 frame = consumer ? g_host_input_hooks.psx_start_consumer_offline_frame() : 0;
    // Asked once per sample and not per port: the call can end the guard, and both ports must get
    // the same answer.
    bool guard = input_guard_holds(keys);
    // Any count other than 2 samples the first port alone.
    int ports = g_offline_pad_count == 2 ? 2 : 1;
    for (int port = 0; port < ports; ++port) {
        PlayerInput& player = g_players[port];
        int number = port + 1;
        bool any = any_device_mode(port);
        if (player.kind == PLAYER_KIND_NONE && !any)
            continue;
        // The keyboard counts as a source for every player, since its keys are merged into the
        // word below even for a controller player.
        PadSources sources{u8(player.kind != PLAYER_KIND_NONE), 1, u8(any)};
        bool policy = has_policy(port);
        const PsxButtonMap* map = controller_map_for(player);
        u8 sticks[4] = {PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE};
        // What the policy is shown. The final word can be read only after the mode is known,
        // because the controller's buttons depend on it.
        u16 preliminary = PAD_BUTTONS_RELEASED;
        int mode;
        if (player.kind == PLAYER_KIND_KEYBOARD) {
            mode = PAD_MODE_DIGITAL;
            // A keyboard pad is digital, so its sticks are read at this point only for a policy to
            // see.
            if (policy)
                psx_keybinds_sticks(keys, number, sticks);
            preliminary = keyboard_word(keys, number);
        } else if (player.kind == PLAYER_KIND_CONTROLLER) {
            mode = player.pad_mode;
            // With a policy the sticks are read even in digital mode, as the answer may switch the
            // pad to analog.
            if (mode == PAD_MODE_ANALOG || policy)
                pad_sticks_for(player, sticks);
            preliminary = controller_pad_buttons(map, player.controller, 1, player.deadzone);
        } else {
            mode = PAD_MODE_ANALOG; // the any-device pad is an analog DualShock
        }
        if (policy)
            mode = controller_policy_resolve_mode(port, number, mode, sources, player, preliminary, sticks);
        bool analog = mode == PAD_MODE_ANALOG;

        u16 buttons = PAD_BUTTONS_RELEASED;
        // Only the input is held back: the mode was still worked out above, so the pad type the
        // guest sees does not change during the guard.
        if (guard) {
            std::memset(sticks, PAD_STICK_CENTRE, sizeof(sticks));
        } else {
            buttons = keyboard_word(keys, number);
            // Words are active low, so an AND joins the pressed buttons of both: 0xFFFE & 0xFFF7
            // gives 0xFFF6, with both bits clear.
            if (player.kind == PLAYER_KIND_CONTROLLER)
                buttons &= controller_pad_buttons(map, player.controller, analog, player.deadzone);
            if (any)
                for_each_connected_controller([&](SDL_GameController* controller) {
                    // Each controller is read through the map of its own GUID, with 0 in place of
                    // a player's dead zone.
                    buttons &= controller_pad_buttons(controller_map_for_guid(controller_guid(controller)), controller,
                                                      analog, 0);
                });
            if (!analog) {
                std::memset(sticks, PAD_STICK_CENTRE, sizeof(sticks));
            } else {
                // Called on the array that already holds the controller's sticks, so the order of
                // the two matters.
                psx_keybinds_sticks(keys, number, sticks);
                if (any)
                    for_each_connected_controller([&](SDL_GameController* controller) {
                        u8 x, y;
                        psx_stick_to_dualshock(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX),
                                               SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY),
                                               controller_deadzone, controller_anti_deadzone, &x, &y);
                        // A controller at rest must not pull the stick back to the centre. Of
                        // several that are moved, the last one visited wins, separately for the
                        // left and the right stick.
                        if (x != PAD_STICK_CENTRE || y != PAD_STICK_CENTRE) {
                            sticks[0] = x;
                            sticks[1] = y;
                        }
                        psx_stick_to_dualshock(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX),
                                               SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY),
                                               controller_deadzone, controller_anti_deadzone, &x, &y);
                        if (x != PAD_STICK_CENTRE || y != PAD_STICK_CENTRE) {
                            sticks[2] = x;
                            sticks[3] = y;
                        }
                    });
            }
        }
        write_port(port, buttons, sticks, analog);
        // Gets the final word, after the guard and the merging.
        if (consumer)
            g_host_input_hooks.psx_start_consumer_note(port, frame, buttons);
    }
}

// Drives the first port from a given button word instead of the devices. The word goes in
// unchanged; the mode comes from player 1's setup or the policy, and the sticks are derived from
// the word. No device is read, so the policy is told of an idle left stick and centred sticks.
void apply_input_override_to_sio(u16 buttons)
{
    sio_set_pad_state_slot(0, buttons);
    const PlayerInput& player = g_players[0];
    bool policy = has_policy(0);
    const u8 centred[4] = {PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE};
    bool dpad = (buttons & kDpadBits) != kDpadBits;
    auto ask = [&](int current) { return policy ? ask_policy(0, 1, current, false, dpad, buttons, centred) : current; };
    int mode;
    if (player.kind == PLAYER_KIND_KEYBOARD) {
        // Without a policy a keyboard player stays digital with centred sticks, whatever the word
        // holds.
        if (!policy) {
            sio_set_pad_sticks(0, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE);
            sio_request_pad_type(0, 0);
            return;
        }
        mode = ask(PAD_MODE_DIGITAL);
    } else if (player.kind == PLAYER_KIND_NONE) {
        if (dev_any_input_enabled())
            mode = ask(PAD_MODE_ANALOG);
        else
            mode = policy ? ask(player.pad_mode == PAD_MODE_DIGITAL ? PAD_MODE_DIGITAL : PAD_MODE_ANALOG)
                          : player.pad_mode;
    } else {
        mode = ask(player.pad_mode);
    }
    bool analog = mode == PAD_MODE_ANALOG;
    u8 sticks[4] = {PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE};
    // A word with only right pressed gives lx = 0xFF and a centred ly. If opposite bits are both
    // pressed, right wins over left and down over up.
    if (analog) {
        // The scripted word steers the left stick along its d-pad bits.
        sticks[0] = !(buttons & PAD_BTN_RIGHT) ? 0xFF : !(buttons & PAD_BTN_LEFT) ? 0x00 : PAD_STICK_CENTRE;
        sticks[1] = !(buttons & PAD_BTN_DOWN) ? 0xFF : !(buttons & PAD_BTN_UP) ? 0x00 : PAD_STICK_CENTRE;
    }
    sio_set_pad_sticks(0, sticks[0], sticks[1], sticks[2], sticks[3]);
    sio_request_pad_type(0, analog ? 1 : 0);
    g_host_input_hooks.psx_selfcheck_note_pad(0, buttons, sticks[0], sticks[1], sticks[2], sticks[3], analog ? 1 : 0);
}

// Samples one player into `out` without touching the serial port. Apart from a null `out`, the
// record is filled with a released, centred pad before any other test, so a caller that gets 0
// still has a neutral sample with `present` at 0.
int capture_pad_slot_exclusive(int player_index, PsxNetPad* out, int port)
{
    (void)port; // the sample is the player's whatever port it is sent for
    if (!out)
        return 0;
    *out = PsxNetPad{PAD_BUTTONS_RELEASED, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE, 0, 0};
    if (player_index < 0 || player_index > 1)
        return 0;
    const PlayerInput& player = g_players[player_index];
    // The any-device mode has no part here: a player without a device gives no sample, even while
    // that mode is on.
    if (player.kind == PLAYER_KIND_NONE)
        return 0;
    const u8* keys = SDL_GetKeyboardState(nullptr);
    int number = player_index + 1;
    bool policy = has_policy(player_index);
    const PsxButtonMap* map = controller_map_for(player);
    u8 sticks[4] = {PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE, PAD_STICK_CENTRE};
    u16 preliminary;
    int mode;
    if (player.kind == PLAYER_KIND_KEYBOARD) {
        mode = PAD_MODE_DIGITAL;
        if (policy)
            psx_keybinds_sticks(keys, number, sticks);
        preliminary = keyboard_word(keys, number);
    } else {
        mode = player.pad_mode;
        if (mode == PAD_MODE_ANALOG || policy)
            pad_sticks_for(player, sticks);
        // A player whose controller is not open gets here with a null handle, just as in
        // sample_pad_into_sio.
        preliminary = controller_pad_buttons(map, player.controller, 1, player.deadzone);
    }
    // The keyboard's directions still count for the policy, although a controller player's keys
    // are not put into the word below.
    if (policy)
        mode = controller_policy_resolve_mode(player_index, number, mode, PadSources{1, 1, 0}, player, preliminary,
                                              sticks);
    bool analog = mode == PAD_MODE_ANALOG;
    // Takes the player's own device alone; sample_pad_into_sio also merges the keyboard into a
    // controller player's word.
    out->buttons = player.kind == PLAYER_KIND_KEYBOARD ? keyboard_word(keys, number)
                                                       : controller_pad_buttons(map, player.controller, analog,
                                                                                player.deadzone);
    // In digital mode the sticks keep the centre given to them at the start, even if they were
    // read for the policy.
    if (analog) {
        out->lx = sticks[0];
        out->ly = sticks[1];
        out->rx = sticks[2];
        out->ry = sticks[3];
    }
    out->analog = analog ? 1 : 0;
    out->present = 1;
    return 1;
}

// A keyboard is digital whatever pad_mode says. A policy is not asked here.
int effective_player_mode_for_sio(const PlayerInput& player, int port)
{
    (void)port;
    return player.kind == PLAYER_KIND_KEYBOARD ? PAD_MODE_DIGITAL : player.pad_mode;
}

int dev_any_input_enabled()
{
    // The variable is read at the first call and the answer kept, so changing it later in the run
    // has no effect. Blanks around the value and its case do not matter: " On " enables the mode,
    // while an unset variable or any other word leaves it off.
    static const int s_enabled = [] {
        const char* text = host_env_text("PSX_DEV_INPUT");
        if (!text)
            return 0;
        std::string v = input_ini_lower(input_ini_trim(text));
        return (v == "1" || v == "true" || v == "yes" || v == "on") ? 1 : 0;
    }();
    return s_enabled;
}

int psx_mod_set_controller_mode_override(u32 player, u32 mode)
{
    // The player number is unsigned, so a negative one passed by a mod arrives as a huge value and
    // is refused as well.
    if (player > 1 || (mode != PAD_MODE_ANALOG && mode != PAD_MODE_DIGITAL)) {
        psx_log_error("mod rejected controller-mode override (player %u, mode %u)", player, mode);
        return 0;
    }
    g_mod_controller_mode_override[player] = i32(mode);
    return 1;
}

int psx_mod_set_controller_presentation_policy(u32 player, ControllerPolicyCallback callback,
                                               u32 initial_mode, u32 config_capable)
{
    if (player > 1 || !callback || (initial_mode != PAD_MODE_ANALOG && initial_mode != PAD_MODE_DIGITAL)) {
        psx_log_error("mod rejected controller-presentation policy (player %u, initial mode %u)", player,
                      initial_mode);
        return 0;
    }
    // Replaces any earlier policy of that player. The callback is asked from the next sample on,
    // but the initial mode and the capability reach the port only when refresh_player_devices
    // presents it again.
    s_policies[player] = {callback, initial_mode, config_capable};
    return 1;
}

// Returns both ports to having no policy. What a port was already told stays until it is sampled
// or presented again.
void controller_policies_clear()
{
    for (ControllerPolicy& policy : s_policies)
        policy = {nullptr, PAD_MODE_ANALOG, 1};
}
