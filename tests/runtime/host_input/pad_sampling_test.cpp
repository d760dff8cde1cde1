// Players, device refresh, per-frame sampling into the pads, the input guard, controller
// policies, scripted input and netplay samples, with virtual SDL game controllers.
#include "tests/runtime/host_input/sampling_fixture.h"

#include <cctype>

namespace {

using doubles::VirtualPad;
using doubles::world;

// Follows input from devices to ports. A test sets kind and pad mode in g_players, refresh() opens
// controllers and presents the ports, sample_pad_into_sio() merges the held input into them, and
// buttons(), sticks() and poll_id() read back what a guest sees. Policies are watched through
// recording_policy, which stores its queries here and answers with s_answer. Both variables
// outlive a test, so a test that depends on them sets them first. Held keys, buttons and axes
// count from the next sample on, without another refresh.
std::vector<ControllerPolicyQuery> s_queries;
// Mode returned by recording_policy: 1 presents the port as analog, 2 as digital, and another
// value tests the rejection.
uint32_t s_answer = 1;

// Stores a copy of the query, so the fields can be checked after the sampling call has returned.
uint32_t recording_policy(const ControllerPolicyQuery* query)
{
    s_queries.push_back(*query);
    return s_answer;
}

// With the switch on, player 1 without a device would take input from every controller, and the
// tests below that expect its port to be skipped would fail.
TEST_F(Sampling, EnvironmentSwitchIsOffHere)
{
    EXPECT_EQ(dev_any_input_enabled(), 0);
}

TEST_F(Sampling, ControllersGoToPlayersInDeviceOrder)
{
    VirtualPad a("Pad A", 0x5555, 1), b("Pad B", 0x5555, 2);
    g_players[0].kind = g_players[1].kind = PLAYER_KIND_CONTROLLER;
    EXPECT_EQ(refresh(), "durezavor runtime: opened controller for slot: Pad A\n"
                         "durezavor runtime: opened controller for slot: Pad B\n");
    EXPECT_EQ(g_players[0].instance, a.instance());
    EXPECT_EQ(g_players[1].instance, b.instance());
    // Neither player had a stored GUID beforehand, so it was filled in by opening the controller.
    // That GUID then steers later refreshes.
    EXPECT_EQ(std::string(g_players[0].guid), a.guid()) << "the GUID of the controller opened is kept";
    EXPECT_EQ(refresh(), "") << "players with a controller keep it";
}

TEST_F(Sampling, StoredGuidPicksItsDevice)
{
    VirtualPad a("Pad A", 0x5555, 1), b("Pad B", 0x5555, 2);
    std::string wanted = b.guid();
    // Upper-casing the stored GUID shows that the comparison ignores case. The cast is needed
    // because toupper is undefined for negative char values.
    for (char& c : wanted)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::snprintf(g_players[0].guid, sizeof(g_players[0].guid), "%s", wanted.c_str());
    // Well formed, but it belongs to neither pad. Player 1 claims pad B by its GUID, so pad A is
    // the one left for player 2.
    std::snprintf(g_players[1].guid, sizeof(g_players[1].guid), "%s", "03000000ffffffff0000000000000000");
    g_players[0].kind = g_players[1].kind = PLAYER_KIND_CONTROLLER;
    refresh();
    EXPECT_EQ(g_players[0].instance, b.instance());
    EXPECT_EQ(g_players[1].instance, a.instance()) << "no device with its GUID: the first free one";
}

TEST_F(Sampling, ControllerNameIsLoggedOnOneLine)
{
    // The newline, the carriage return and the escape byte are dropped from the log, while the
    // printable "[2J" stays. A device name can therefore neither start a log line of its own nor
    // send a terminal sequence.
    VirtualPad pad("Evil\nPad\r\x1b[2J", 0x5555, 3);
    g_players[0].kind = PLAYER_KIND_CONTROLLER;
    EXPECT_EQ(refresh(), "durezavor runtime: opened controller for slot: EvilPad[2J\n");
}

TEST_F(Sampling, PlayersArePresentedOnTheirPorts)
{
    // The id is what the pad answers to a poll: 0x41 digital, 0x73 analog, 0xFF nothing there.
    // capable tells whether it answers the configuration command. No virtual pad is attached in
    // this test, so the controller rows show that the port follows the player's kind and not an
    // opened device.
    const struct {
        int32_t kind, pad_mode;
        bool policy;
        bool connected;
        uint8_t id;
        bool capable;
    } cases[] = {
        {PLAYER_KIND_NONE, PAD_MODE_ANALOG, false, false, 0xFF, false},
        {PLAYER_KIND_KEYBOARD, PAD_MODE_ANALOG, false, true, 0x41, false},
        {PLAYER_KIND_KEYBOARD, PAD_MODE_DIGITAL, true, true, 0x73, true}, // policy: initial 1, capable
        {PLAYER_KIND_CONTROLLER, PAD_MODE_ANALOG, false, true, 0x73, true},
        {PLAYER_KIND_CONTROLLER, PAD_MODE_DUALSHOCK_DIGITAL, false, true, 0x41, true},
        {PLAYER_KIND_CONTROLLER, PAD_MODE_DIGITAL, false, true, 0x41, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " mode " + std::to_string(c.pad_mode));
        // Without this the policy of the third row would still decide the rows after it.
        controller_policies_clear();
        if (c.policy) {
            // The first argument is the player index, so 1 is the second player. The policy turns
            // a keyboard player, otherwise 0x41 and not capable, into a capable analog pad.
            ASSERT_EQ(psx_mod_set_controller_presentation_policy(1, recording_policy, 1, 1), 1);
        }
        g_players[1].kind = c.kind;
        g_players[1].pad_mode = c.pad_mode;
        refresh();
        EXPECT_EQ(sio_get_pad_connected(1), c.connected ? 1 : 0);
        EXPECT_EQ(poll_id(1), c.id);
        if (c.connected) {
            EXPECT_EQ(answers_config(1), c.capable);
        }
    }
    EXPECT_EQ(effective_player_mode_for_sio(PlayerInput{PLAYER_KIND_KEYBOARD}, 0), PAD_MODE_DIGITAL);
    PlayerInput kept_digital;
    kept_digital.kind = PLAYER_KIND_CONTROLLER;
    // A controller kept digital has its own mode, distinct from a plain digital pad: both poll as
    // 0x41, but only this one answers the configuration command.
    kept_digital.pad_mode = PAD_MODE_DUALSHOCK_DIGITAL;
    EXPECT_EQ(effective_player_mode_for_sio(kept_digital, 0), PAD_MODE_DUALSHOCK_DIGITAL);

    // Under netplay the ports belong to netplay: only devices are handled.
    sio_set_pad_connected(0, 0);
    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    // A keyboard player would get a connected port, as in the table above, so a port that stays at
    // 0 shows that refresh left it alone.
    world.netplay = true;
    refresh();
    EXPECT_EQ(sio_get_pad_connected(0), 0);
}

TEST_F(Sampling, LosingTheControllerStopsItsMotors)
{
    VirtualPad a("Rumble A", 0x6666, 1), b("Rumble B", 0x6666, 2);
    g_players[0].kind = g_players[1].kind = PLAYER_KIND_CONTROLLER;
    refresh();
    ASSERT_NE(g_players[0].controller, nullptr);
    // What the frontend's motor update leaves behind.
    SDL_GameControllerRumble(g_players[0].controller, 0x1234, 0xFFFF, 0);
    // Each field is non-zero, so the sum checked at the end shows that the whole record was
    // cleared.
    g_players[0].motor = {1, 0x12, 1, 1};
    ASSERT_EQ(a.rumbles.size(), 1u);

    // Covers two ways of losing a controller, changing to the keyboard and changing to no device.
    // Pad A gets one more rumble call, with both strengths 0.
    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    g_players[1].kind = PLAYER_KIND_NONE;
    refresh();
    ASSERT_EQ(a.rumbles.size(), 2u);
    EXPECT_EQ(a.rumbles.back(), std::make_pair(uint16_t(0), uint16_t(0)));
    EXPECT_TRUE(b.rumbles.empty()) << "motors already at rest are not stopped again";
    for (const PlayerInput& p : g_players) {
        EXPECT_EQ(p.controller, nullptr);
        EXPECT_EQ(p.instance, -1);
        EXPECT_EQ(p.motor.small + p.motor.large + p.motor.active + p.motor.refused_reported, 0);
    }
}

TEST_F(Sampling, UnpluggedControllerIsReplaced)
{
    VirtualPad a("Pad A", 0x7777, 1), b("Pad B", 0x7777, 2);
    g_players[0].kind = PLAYER_KIND_CONTROLLER;
    refresh();
    ASSERT_EQ(g_players[0].instance, a.instance());
    // Player 1's stored GUID is still pad A's. No attached device matches it now, so the refresh
    // falls back to the first free one and stores pad B's GUID instead.
    a.detach();
    EXPECT_EQ(refresh(), "durezavor runtime: opened controller for slot: Pad B\n");
    EXPECT_EQ(g_players[0].instance, b.instance());
    EXPECT_EQ(std::string(g_players[0].guid), b.guid());

    // No free device: player 2 has none and its port is released.
    g_players[1].kind = PLAYER_KIND_CONTROLLER;
    // Pad B already belongs to player 1, and a controller is not shared: its A button below shows
    // up on port 0 only.
    refresh();
    EXPECT_EQ(g_players[1].controller, nullptr);
    b.button(SDL_CONTROLLER_BUTTON_A);
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CROSS));
    EXPECT_EQ(buttons(1), PAD_BUTTONS_RELEASED);
}

TEST_F(Sampling, ButtonsSticksAndModeReachThePort)
{
    VirtualPad pad("Pad", 0x8888, 1);
    g_players[0].kind = PLAYER_KIND_CONTROLLER;
    refresh();
    pad.button(SDL_CONTROLLER_BUTTON_A);
    // Half deflection arrives as 0xB8, which is 184, where a straight scaling around 128 would
    // give 192. Full deflection up on the right stick becomes 0x00.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    // Z is the default key for square, so cross comes from the pad and square from the keyboard
    // within the same word.
    hold({SDL_SCANCODE_Z}); // player 1's keyboard square joins in

    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CROSS | PAD_BTN_SQUARE));
    EXPECT_EQ(sticks(0), "b8808000");
    EXPECT_EQ(poll_id(0), 0x73);
    // One port was sampled, so exactly one note is expected; it carries the same word and stick
    // bytes as the port.
    ASSERT_EQ(world.pad_notes.size(), 1u);
    EXPECT_EQ(world.pad_notes[0].port, 0);
    EXPECT_EQ(world.pad_notes[0].buttons, pressed(PAD_BTN_CROSS | PAD_BTN_SQUARE));
    EXPECT_EQ(world.pad_notes[0].lx, 0xB8);
    EXPECT_EQ(world.pad_notes[0].ry, 0x00);
    EXPECT_EQ(world.pad_notes[0].analog, 1);

    // A digital pad: centred sticks, and the left stick on the d-pad.
    g_players[0].pad_mode = PAD_MODE_DIGITAL;
    // The new pad mode is presented by the refresh. From then on the left stick at 16384 presses
    // Right, and the stick bytes stay at 0x80.
    refresh();
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CROSS | PAD_BTN_SQUARE | PAD_BTN_RIGHT));
    EXPECT_EQ(sticks(0), "80808080");
    EXPECT_EQ(poll_id(0), 0x41);
    EXPECT_EQ(world.pad_notes.back().analog, 0);

    // The stick is still at 16384, below the new threshold of 20000, so Right is no longer
    // pressed. This takes effect without a refresh.
    g_players[0].deadzone = 20000; // the player's own threshold
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CROSS | PAD_BTN_SQUARE));
}

TEST_F(Sampling, DualShockKeptDigitalIsSwitchedBackEveryFrame)
{
    VirtualPad pad("Pad", 0x8888, 2);
    g_players[0].kind = PLAYER_KIND_CONTROLLER;
    g_players[0].pad_mode = PAD_MODE_DUALSHOCK_DIGITAL;
    refresh();
    sample_pad_into_sio();
    EXPECT_EQ(poll_id(0), 0x41);
    // The guest enters configuration mode, sets analog without locking, and leaves.
    rig::transact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    rig::transact(0, {0x01, 0x44, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00});
    rig::transact(0, {0x01, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // Confirms that the guest's switch to analog really took hold; otherwise the 0x41 after the
    // next sample would prove nothing.
    EXPECT_EQ(poll_id(0), 0x73);
    sample_pad_into_sio();
    EXPECT_EQ(poll_id(0), 0x41);
}

TEST_F(Sampling, KeyboardNeverHoldsOppositeDirections)
{
    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    refresh();
    // Opposite directions cancel each other and leave the other axis alone: Up, Down and Left
    // together give just Left.
    const struct {
        std::vector<SDL_Scancode> held;
        uint16_t expected;
    } cases[] = {
        {{SDL_SCANCODE_UP}, pressed(PAD_BTN_UP)},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, PAD_BUTTONS_RELEASED},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT}, pressed(PAD_BTN_LEFT)},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP}, pressed(PAD_BTN_UP)},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_X},
         pressed(PAD_BTN_CROSS)},
    };
    for (const auto& c : cases) {
        // hold() adds to the keys already down, so the keys of the previous case have to be
        // released first.
        doubles::release_all_keys();
        for (SDL_Scancode key : c.held)
            hold({key});
        sample_pad_into_sio();
        EXPECT_EQ(buttons(0), c.expected) << c.held.size() << " keys";
        EXPECT_EQ(sticks(0), "80808080") << "a keyboard player is a digital pad";
    }

    // The same holds for the keyboard under an analog controller player; the keyboard's
    // stick pushes are one direction each (the second of a pair).
    VirtualPad pad("Pad", 0x8888, 3);
    g_players[0].kind = PLAYER_KIND_CONTROLLER;
    refresh();
    doubles::release_all_keys();
    // On the d-pad, Left and Right cancel, but both are left-stick keys too, and there the second
    // of the pair wins, so the x byte goes to ff.
    hold({SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT});
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), PAD_BUTTONS_RELEASED);
    EXPECT_EQ(sticks(0), "ff808080");
}

TEST_F(Sampling, InputGuardAfterAStateLoad)
{
    VirtualPad pad("Pad", 0x9999, 1);
    g_players[0].kind = PLAYER_KIND_CONTROLLER;
    refresh();
    // The guard has two limits. Before t + 90 the pad reads as released whatever is held; from
    // then until t + 700 it stays released only while something is held.
    uint32_t t = world.now_ms;
    g_savestate_input_guard_min_until = t + 90;
    g_savestate_input_guard_max_until = t + 700;

    pad.button(SDL_CONTROLLER_BUTTON_A);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), PAD_BUTTONS_RELEASED) << "before min: released whatever is held";
    EXPECT_EQ(sticks(0), "80808080");

    // 100 ms is past the lower limit of 90, so now the held button alone keeps the guard going.
    world.now_ms = t + 100;
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), PAD_BUTTONS_RELEASED) << "a controller button still held";
    pad.release_all();
    const SDL_Scancode guards[] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_SPACE, SDL_SCANCODE_L,
                                   SDL_SCANCODE_X, SDL_SCANCODE_UP};
    // Each key is held by itself with the clock standing still, so it alone has to keep the guard
    // alive. If one were not recognised, the guard would end and the max check would read 0.
    for (SDL_Scancode key : guards) {
        hold({key});
        sample_pad_into_sio();
        EXPECT_EQ(buttons(0), PAD_BUTTONS_RELEASED) << SDL_GetScancodeName(key);
        EXPECT_NE(g_savestate_input_guard_max_until, 0u);
        // Releases the key before the next one is pressed, or a key that does not count would be
        // hidden by its predecessor.
        hold({key}, false);
    }
    sample_pad_into_sio(); // nothing held after min: the guard ends
    // Zero in both limits means no guard is running.
    EXPECT_EQ(g_savestate_input_guard_min_until, 0u);
    EXPECT_EQ(g_savestate_input_guard_max_until, 0u);
    pad.button(SDL_CONTROLLER_BUTTON_A);
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CROSS));

    // Holding Return keeps it released until 700 ms have passed.
    t = world.now_ms;
    g_savestate_input_guard_min_until = t + 90;
    g_savestate_input_guard_max_until = t + 700;
    hold({SDL_SCANCODE_RETURN});
    // Checks both sides of the limit: at 699 ms the pad is still released, while at exactly 700
    // the guard ends although Return is down. The pad's A button was never let go, so cross
    // appears together with start.
    world.now_ms = t + 699;
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), PAD_BUTTONS_RELEASED);
    world.now_ms = t + 700;
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CROSS | PAD_BTN_START));
    EXPECT_EQ(g_savestate_input_guard_max_until, 0u);
}

TEST_F(Sampling, WhichPortsAreSampled)
{
    g_players[1].kind = PLAYER_KIND_KEYBOARD;
    refresh();
    // Marker words that sampling would not produce from the held key. A port that still reads its
    // marker was not written at all, which differs from being written as released.
    sio_set_pad_state_slot(0, 0x4321);
    sio_set_pad_state_slot(1, 0x1234);
    hold({SDL_SCANCODE_X});
    // Counts local players, so with 1 the second port is left alone even though player 2 has a
    // keyboard; raising it to 2 lets the same held key through.
    g_offline_pad_count = 1;
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), 0x4321) << "a player without a device is skipped";
    EXPECT_EQ(buttons(1), 0x1234) << "one local player: port 2 is not sampled";
    g_offline_pad_count = 2;
    sample_pad_into_sio();
    EXPECT_EQ(buttons(1), pressed(PAD_BTN_CROSS)) << "player 2's keyboard binds";
    EXPECT_EQ(buttons(0), 0x4321);
}

TEST_F(Sampling, PolicyDecidesTheMode)
{
    s_queries.clear();
    // Arguments are player index, callback, initial mode and capable flag. The initial mode
    // applies at the refresh, before the callback has been asked for the first time.
    ASSERT_EQ(psx_mod_set_controller_presentation_policy(0, recording_policy, 1, 1), 1);
    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    refresh();
    EXPECT_EQ(poll_id(0), 0x73) << "the policy's initial mode";

    // Up is bound both to the d-pad and to the left stick, so the query reports an active d-pad
    // and a y byte of 0x00, while left_stick_active stays 0 for a keyboard push.
    hold({SDL_SCANCODE_UP});
    s_answer = 1;
    sample_pad_into_sio();
    ASSERT_EQ(s_queries.size(), 1u);
    // A reference into the vector: the next sample appends to it and may move its elements, so q
    // is used only up to that point.
    const ControllerPolicyQuery& q = s_queries[0];
    EXPECT_EQ(q.size, 48u);
    EXPECT_EQ(q.player_number, 1u);
    EXPECT_EQ(q.player_index, 0u);
    // Both mode fields hold the keyboard player's own mode, digital, although the policy was
    // registered with initial mode 1.
    EXPECT_EQ(q.current_mode, 2u);
    EXPECT_EQ(q.initial_mode, 2u);
    EXPECT_EQ(q.left_stick_active, 0u);
    EXPECT_EQ(q.dpad_active, 1u);
    EXPECT_EQ(q.buttons, pressed(PAD_BTN_UP));
    EXPECT_EQ(q.lx, 0x80u);
    EXPECT_EQ(q.ly, 0x00u) << "the keyboard's stick push";
    EXPECT_EQ(sticks(0), "80008080");
    EXPECT_EQ(poll_id(0), 0x73);

    // The answer also decides the sticks: Up is still held, but a digital pad gets centred bytes.
    s_answer = 2;
    sample_pad_into_sio();
    EXPECT_EQ(sticks(0), "80808080");
    EXPECT_EQ(poll_id(0), 0x41);

    // Brings the port back to analog first. The 0x41 after the invalid answer then shows a return
    // to the player's own mode and not a leftover of the answer before.
    s_answer = 1;
    sample_pad_into_sio();
    s_answer = 3;
    testing::internal::CaptureStderr();
    sample_pad_into_sio();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "durezavor: mod controller policy returned invalid mode 3 (player 1)\n");
    EXPECT_EQ(poll_id(0), 0x41) << "the keyboard player's own mode stays";

    // A controller player's stick and d-pad.
    VirtualPad pad("Pad", 0xAAAA, 1);
    // Initial mode 2 without the capable flag, so refresh presents a pad that ignores the
    // configuration command, unlike an ordinary analog controller.
    ASSERT_EQ(psx_mod_set_controller_presentation_policy(1, recording_policy, 2, 0), 1);
    g_players[1].kind = PLAYER_KIND_CONTROLLER;
    refresh();
    EXPECT_FALSE(answers_config(1)) << "the policy's capable flag";
    doubles::release_all_keys();
    s_queries.clear();
    s_answer = 1;
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);
    sample_pad_into_sio();
    // Player 1's policy is still registered, so a frame asks twice, in port order: entry 1 is
    // player 2, and after the next frame entry 3 is.
    ASSERT_EQ(s_queries.size(), 2u);
    EXPECT_EQ(s_queries[1].player_number, 2u);
    EXPECT_EQ(s_queries[1].current_mode, 1u);
    EXPECT_EQ(s_queries[1].left_stick_active, 1u);
    EXPECT_EQ(s_queries[1].dpad_active, 0u) << "in analog form the stick is not the d-pad";
    EXPECT_LT(s_queries[1].ly, 0x80u);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    sample_pad_into_sio();
    EXPECT_EQ(s_queries[3].left_stick_active, 0u);
    EXPECT_EQ(s_queries[3].dpad_active, 1u);
    // The answer 1 overrides the initial mode 2 given at registration.
    EXPECT_EQ(poll_id(1), 0x73);
}

TEST_F(Sampling, ModSettersRejectBadArguments)
{
    // Players count from 0 here, so 0 and 1 are accepted and 2 is not; modes are 1 or 2.
    const struct {
        uint32_t player, mode;
        int result;
    } overrides[] = {{0, 1, 1}, {1, 2, 1}, {2, 1, 0}, {0, 0, 0}, {1, 3, 0}};
    for (const auto& c : overrides) {
        // -1 means no override. Resetting both entries for each row makes it visible if a rejected
        // call still stored something.
        g_mod_controller_mode_override[0] = g_mod_controller_mode_override[1] = -1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_mod_set_controller_mode_override(c.player, c.mode), c.result);
        std::string err = testing::internal::GetCapturedStderr();
        if (c.result) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(g_mod_controller_mode_override[c.player], int32_t(c.mode));
        } else {
            EXPECT_EQ(err, "durezavor: mod rejected controller-mode override (player " + std::to_string(c.player) +
                               ", mode " + std::to_string(c.mode) + ")\n");
            EXPECT_EQ(g_mod_controller_mode_override[0], -1);
            EXPECT_EQ(g_mod_controller_mode_override[1], -1);
        }
    }
    const struct {
        uint32_t player;
        ControllerPolicyCallback callback;
        uint32_t mode;
        int result;
    } policies[] = {{0, recording_policy, 2, 1}, {2, recording_policy, 1, 0}, {1, nullptr, 1, 0},
                    {1, recording_policy, 0, 0}};
    // A missing callback is refused like a bad player or mode, with the same message.
    for (const auto& c : policies) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_mod_set_controller_presentation_policy(c.player, c.callback, c.mode, 1), c.result);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.result ? "" : "durezavor: mod rejected controller-presentation policy (player " +
                                            std::to_string(c.player) + ", initial mode " + std::to_string(c.mode) +
                                            ")\n");
    }
}

TEST_F(Sampling, ScriptedInputReplacesLiveInput)
{
    // Words are active low, so pressed() gives 0xFFFF with the named bits cleared. Cross is
    // included to show that only directions move a stick.
    const uint16_t right_down = pressed(PAD_BTN_RIGHT | PAD_BTN_DOWN | PAD_BTN_CROSS);
    const uint16_t left_up = pressed(PAD_BTN_LEFT | PAD_BTN_UP);

    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    refresh();
    apply_input_override_to_sio(right_down);
    EXPECT_EQ(buttons(0), right_down);
    EXPECT_EQ(sticks(0), "80808080");
    EXPECT_EQ(poll_id(0), 0x41);
    EXPECT_TRUE(world.pad_notes.empty()) << "a keyboard player without a policy stops early";

    // For an analog pad the stick is derived from the word's d-pad: Right and Down give ffff, Left
    // and Up 0000, and no direction leaves it centred. A player without a device follows its pad
    // mode in the same way.
    const struct {
        int32_t kind, pad_mode;
        uint16_t word;
        const char* sticks;
        uint8_t id;
    } cases[] = {
        {PLAYER_KIND_CONTROLLER, PAD_MODE_ANALOG, right_down, "ffff8080", 0x73},
        {PLAYER_KIND_CONTROLLER, PAD_MODE_ANALOG, left_up, "00008080", 0x73},
        {PLAYER_KIND_CONTROLLER, PAD_MODE_ANALOG, PAD_BUTTONS_RELEASED, "80808080", 0x73},
        {PLAYER_KIND_CONTROLLER, PAD_MODE_DIGITAL, right_down, "80808080", 0x41},
        {PLAYER_KIND_NONE, PAD_MODE_ANALOG, right_down, "ffff8080", 0x73},
        {PLAYER_KIND_NONE, PAD_MODE_DIGITAL, right_down, "80808080", 0x41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " mode " + std::to_string(c.pad_mode));
        g_players[0].kind = c.kind;
        g_players[0].pad_mode = c.pad_mode;
        // No refresh runs inside the loop, so the port is connected by hand; the row with no
        // device needs it to answer the poll.
        sio_set_pad_connected(0, 1);
        world.pad_notes.clear();
        apply_input_override_to_sio(c.word);
        EXPECT_EQ(buttons(0), c.word);
        EXPECT_EQ(sticks(0), c.sticks);
        EXPECT_EQ(poll_id(0), c.id);
        ASSERT_EQ(world.pad_notes.size(), 1u);
        EXPECT_EQ(world.pad_notes[0].analog, c.id == 0x73 ? 1 : 0);
    }

    // A policy is asked with the word's d-pad and no stick.
    s_queries.clear();
    s_answer = 2;
    ASSERT_EQ(psx_mod_set_controller_presentation_policy(0, recording_policy, 1, 1), 1);
    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    apply_input_override_to_sio(left_up);
    ASSERT_EQ(s_queries.size(), 1u);
    EXPECT_EQ(s_queries[0].current_mode, 2u);
    EXPECT_EQ(s_queries[0].dpad_active, 1u);
    EXPECT_EQ(s_queries[0].left_stick_active, 0u);
    EXPECT_EQ(s_queries[0].buttons, left_up);
    EXPECT_EQ(poll_id(0), 0x41);
    s_answer = 1;
    // Cross is not a direction, so dpad_active falls to 0 even though the word is not empty.
    apply_input_override_to_sio(pressed(PAD_BTN_CROSS));
    EXPECT_EQ(s_queries[1].dpad_active, 0u);
    EXPECT_EQ(poll_id(0), 0x73);
}

TEST_F(Sampling, NetplaySampleUsesOnlyTheOwnDevice)
{
    VirtualPad a("Pad A", 0xBBBB, 1), b("Pad B", 0xBBBB, 2);
    g_players[0].kind = PLAYER_KIND_CONTROLLER;
    g_players[1].kind = PLAYER_KIND_KEYBOARD;
    refresh();
    a.button(SDL_CONTROLLER_BUTTON_A);
    a.axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    // Pad B belongs to no player, so its button may not turn up in either sample.
    b.button(SDL_CONTROLLER_BUTTON_B);
    // Z would add square to port 0 in ordinary sampling, as it does in
    // ButtonsSticksAndModeReachThePort. Up and Down are held together to show that the keyboard
    // sample drops them as well.
    hold({SDL_SCANCODE_Z, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN});

    PsxNetPad pad{};
    EXPECT_EQ(capture_pad_slot_exclusive(0, &pad, 0), 1);
    EXPECT_EQ(pad.buttons, pressed(PAD_BTN_CROSS)) << "the keyboard is not merged into a controller player";
    EXPECT_EQ(pad.lx, 0xB8);
    EXPECT_EQ(pad.ly, 0x80);
    EXPECT_EQ(pad.analog, 1);
    EXPECT_EQ(pad.present, 1);

    // Read directly from the player, without a refresh: the same stick position now presses Right,
    // and x is reported as centred.
    g_players[0].pad_mode = PAD_MODE_DIGITAL;
    EXPECT_EQ(capture_pad_slot_exclusive(0, &pad, 1), 1);
    EXPECT_EQ(pad.buttons, pressed(PAD_BTN_CROSS | PAD_BTN_RIGHT));
    EXPECT_EQ(pad.lx, 0x80);
    EXPECT_EQ(pad.analog, 0);

    EXPECT_EQ(capture_pad_slot_exclusive(1, &pad, 1), 1);
    EXPECT_EQ(pad.buttons, pressed(PAD_BTN_SQUARE)) << "keyboard word, opposite directions dropped";
    EXPECT_EQ(pad.analog, 0);

    g_players[1].kind = PLAYER_KIND_NONE;
    // Filled with values that differ from an idle pad, including a word of 0 that means every
    // button is pressed. The call returns 0 for a player without a device but still has to
    // overwrite all fields with a released, centred, absent pad.
    pad = PsxNetPad{0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(capture_pad_slot_exclusive(1, &pad, 1), 0);
    EXPECT_EQ(pad.buttons, PAD_BUTTONS_RELEASED);
    EXPECT_EQ(pad.lx + pad.ly + pad.rx + pad.ry, 4 * 0x80);
    EXPECT_EQ(pad.analog + pad.present, 0);
    // Only slots 0 and 1 exist; a slot beyond them or a null target returns 0.
    EXPECT_EQ(capture_pad_slot_exclusive(2, &pad, 0), 0);
    EXPECT_EQ(capture_pad_slot_exclusive(0, nullptr, 0), 0);
}

TEST_F(Sampling, StartDiagnosticsRecordEachSample)
{
    // The double switches the diagnostics on; each sampled frame then leaves a note for the port.
    world.consumer_enabled = 1;
    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    refresh();
    hold({SDL_SCANCODE_RETURN});
    sample_pad_into_sio();
    sample_pad_into_sio();
    ASSERT_EQ(world.consumer_notes.size(), 2u);
    EXPECT_EQ(world.consumer_notes[1].port, 0);
    // Only the difference between the two frames is compared, so the counter may start at any
    // value.
    EXPECT_EQ(world.consumer_notes[1].frame, world.consumer_notes[0].frame + 1);
    EXPECT_EQ(world.consumer_notes[1].buttons, pressed(PAD_BTN_START));
}

} // namespace
