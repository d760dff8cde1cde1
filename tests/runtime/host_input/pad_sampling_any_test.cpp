// The any-device mode: this executable runs with PSX_DEV_INPUT set (" Yes ", trimmed and
// compared in lower case), so player 1 without a device takes every controller's input.
#include "tests/runtime/host_input/sampling_fixture.h"

namespace {

using doubles::VirtualPad;

TEST_F(Sampling, SwitchIsReadTrimmedAndInLowerCase)
{
    ASSERT_STREQ(std::getenv("PSX_DEV_INPUT"), " Yes ");
    EXPECT_EQ(dev_any_input_enabled(), 1);
}

TEST_F(Sampling, EveryControllerDrivesPortOne)
{
    VirtualPad a("Pad A", 0xCCCC, 1), b("Pad B", 0xCCCC, 2);
    std::string ini = "[mapping." + b.guid() + "]\ncross = b\ncircle = none\n";
    test_support::write_file(dir / "input.ini", ini.data(), ini.size());
    testing::internal::CaptureStdout();
    load_input_config("durezavor");
    testing::internal::GetCapturedStdout();

    refresh_player_devices();
    EXPECT_EQ(sio_get_pad_connected(0), 1) << "the any-device pad is on the port";
    EXPECT_EQ(poll_id(0), 0x73);

    a.button(SDL_CONTROLLER_BUTTON_A);
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CROSS));
    a.release_all();
    b.button(SDL_CONTROLLER_BUTTON_A);
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), PAD_BUTTONS_RELEASED) << "pad B's own map has cross on B only";
    b.button(SDL_CONTROLLER_BUTTON_B);
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CROSS));
    b.release_all();

    hold({SDL_SCANCODE_S}); // the keyboard still counts
    a.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    b.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), pressed(PAD_BTN_CIRCLE));
    EXPECT_EQ(sticks(0), "0080ff80");
    b.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    sample_pad_into_sio();
    EXPECT_EQ(sticks(0), "ff80ff80") << "the last controller off centre wins";

    // Unplugged pads are let go at the next refresh.
    b.detach();
    refresh_player_devices();
    sample_pad_into_sio();
    EXPECT_EQ(sticks(0), "0080" "8080");

    // Scripted input for player 1 without a device: analog.
    apply_input_override_to_sio(pressed(PAD_BTN_RIGHT));
    EXPECT_EQ(sticks(0), "ff808080");
}

TEST_F(Sampling, PlayerOneWithADeviceIsNotTheAnyDevicePad)
{
    VirtualPad a("Pad A", 0xDDDD, 1);
    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    refresh_player_devices();
    a.button(SDL_CONTROLLER_BUTTON_A);
    sample_pad_into_sio();
    EXPECT_EQ(buttons(0), PAD_BUTTONS_RELEASED);
}

} // namespace
