// Players: sources and the automatic pad type, a pad type chosen for any player landing
// on that player, dead zones, mouse, gyro and the skip confirmation, the source labels,
// and the capture state machine with map-all over the PS1 inputs.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/launcher/launcher_test_support.h"

using launcher_test::make_model;
using launcher_test::psx_info;

namespace {

constexpr const char* kGuid = "03000000de280000ff11000001000000";

// A source is 0 for none, 1 for keyboard and 2 for gamepad, and choosing one also picks the pad
// type: 1 for a gamepad, 2 for a keyboard.
TEST(LauncherPlayers, SourcesSetTheDeviceAndThePadType)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    // A null name is stored as the generic "Gamepad". The label then falls back to the GUID, which
    // tells two such devices apart.
    launcher_model_set_source(m.get(), 2, 2, 17, nullptr, kGuid);
    EXPECT_EQ(m->settings.player_source[2], 2);
    EXPECT_EQ(m->player_pad_index[2], 17);
    EXPECT_STREQ(m->player_pad_name[2], "Gamepad");
    EXPECT_STREQ(m->settings.player_pad_guid[2], kGuid);
    EXPECT_EQ(m->settings.pad_type[2], 1);
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 2), kGuid) << "a generic name shows the GUID";

    // Source 9 is pulled down to 2. The name is cut from 100 to 63 characters and the GUID from 60
    // to 39, and both must still end properly. This name is not the generic one, so the label
    // shows it and not the GUID.
    launcher_model_set_source(m.get(), 2, 9, 3, std::string(100, 'n').c_str(), std::string(60, 'g').c_str());
    EXPECT_EQ(m->settings.player_source[2], 2);
    EXPECT_EQ(std::strlen(m->player_pad_name[2]), 63u);
    EXPECT_EQ(std::strlen(m->settings.player_pad_guid[2]), 39u);
    EXPECT_EQ(std::string(launcher_model_player_src_label(m.get(), 2)), std::string(63, 'n'));

    // Cycling to none keeps the device; choosing none clears it.
    launcher_model_cycle_player_src(m.get(), 2);
    EXPECT_EQ(m->settings.player_source[2], 0);
    EXPECT_NE(m->settings.player_pad_guid[2][0], '\0');
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 2), "None");
    // A source of -1 counts as none, and none wins over the name and GUID passed along with it:
    // both end up empty.
    launcher_model_set_source(m.get(), 2, -1, 3, "x", "y");
    EXPECT_STREQ(m->settings.player_pad_guid[2], "");
    EXPECT_STREQ(m->player_pad_name[2], "");

    // The cycle runs none, keyboard, gamepad and back to none, and the call returns the new
    // source.
    EXPECT_EQ(launcher_model_cycle_player_src(m.get(), 2), 1);
    EXPECT_EQ(m->settings.pad_type[2], 2) << "a keyboard player gets the d-pad";
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 2), "Keyboard");
    EXPECT_EQ(launcher_model_cycle_player_src(m.get(), 2), 2);
    EXPECT_EQ(m->settings.pad_type[2], 1);
    // The stored name and GUID were cleared above, so the label has nothing more exact to show
    // than the generic word.
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 2), "Gamepad");
    launcher_model_set_source(m.get(), 12, 1, 0, nullptr, nullptr);
    EXPECT_EQ(m->settings.player_source[7], 1) << "players are clamped to 0-7";
}

// Pad types belong to one player each. All eight start on a gamepad with type 1, so a change that
// lands on the wrong player shows up as a 2 where a 1 is expected.
TEST(LauncherPlayers, APadTypeLandsOnThePlayerItWasChosenFor)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    for (int p = 0; p < 8; ++p)
        launcher_model_set_source(m.get(), p, 2, 0, "Pad", kGuid);
    launcher_model_set_pad_mode(m.get(), 5, 2);
    EXPECT_EQ(m->settings.pad_type[5], 2);
    EXPECT_EQ(m->settings.pad_type[1], 1) << "player 2 is not player 6";
    launcher_model_set_pad_mode(m.get(), 7, 2);
    EXPECT_EQ(m->settings.pad_type[7], 2);
    // Player numbers outside 0 to 7 are ignored here, unlike in launcher_model_set_source, which
    // clamps them. If -1 were clamped, player 0 would turn to type 2 and fail the loop below,
    // which leaves out 5 and 7 because they were changed on purpose.
    launcher_model_set_pad_mode(m.get(), 8, 2);
    launcher_model_set_pad_mode(m.get(), -1, 2);
    for (int p : {0, 1, 2, 3, 4, 6})
        EXPECT_EQ(m->settings.pad_type[p], 1) << p;
    // The type itself is clamped to 1 and 2: -5 gives 1 and 9 gives 2.
    launcher_model_set_pad_mode(m.get(), 3, -5);
    EXPECT_EQ(m->settings.pad_type[3], 1);
    launcher_model_set_pad_mode(m.get(), 3, 9);
    EXPECT_EQ(m->settings.pad_type[3], 2);

    // A keyboard player only takes the d-pad.
    launcher_model_set_source(m.get(), 4, 1, 0, nullptr, nullptr);
    launcher_model_set_pad_mode(m.get(), 4, 1);
    EXPECT_EQ(m->settings.pad_type[4], 2);

    g.pad_type_selectable = 0;
    auto fixed = make_model(nullptr, &g);
    const int before = fixed->settings.pad_type[0];
    // The request is for whichever type is not set now, so a call that wrongly took effect could
    // not go unnoticed.
    launcher_model_set_pad_mode(fixed.get(), 0, before == 1 ? 2 : 1);
    EXPECT_EQ(fixed->settings.pad_type[0], before);
    EXPECT_EQ(launcher_model_active_button_count(m.get(), 6), 24);
}

TEST(LauncherPlayers, DeadZonesMouseGyroAndTheSkipConfirmation)
{
    TavrixLauncherCGameInfo g = psx_info();
    g.mouse_offered = 1;
    auto m = make_model(nullptr, &g);
    EXPECT_EQ(m->settings.player_source[0], 1) << "mouse defaults on a block without a sensitivity";
    EXPECT_EQ(m->settings.mouse_invert_y, 1);
    EXPECT_EQ(m->settings.mouse_binds[2], -1);
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Keyboard + Mouse");

    // A change is added and then held within 0 and 100, so 250 stops at 100 and -250 from there
    // stops at 0.
    launcher_model_deadzone_delta(m.get(), 3, 250);
    EXPECT_EQ(m->settings.deadzone[3], 100);
    launcher_model_deadzone_delta(m.get(), 3, -250);
    EXPECT_EQ(m->settings.deadzone[3], 0);
    // 47 lies between the steps of the cycle. The next step is 50, which is also written to player
    // 1, and from 50 the cycle wraps round to 0.
    m->settings.deadzone[0] = 47;
    EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), 50);
    EXPECT_EQ(m->settings.deadzone[1], 50);
    EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), 0);
    EXPECT_STREQ(launcher_model_deadzone_pct_label(m.get()), "0%");

    // The sensitivity is held between 0.01 and 0.5. A mouse binding below -1 becomes -1, the value
    // that the defaults use too.
    launcher_model_set_mouse_sensitivity(m.get(), 0.001f);
    EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.01f);
    launcher_model_set_mouse_sensitivity(m.get(), 2.0f);
    EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.5f);
    launcher_model_set_mouse_bind(m.get(), 1, -7);
    EXPECT_EQ(m->settings.mouse_binds[1], -1);
    launcher_model_set_mouse_bind(m.get(), 3, 5);
    launcher_model_toggle_mouse_invert_x(m.get());
    EXPECT_EQ(m->settings.mouse_invert_x, 1);
    launcher_model_set_mouse_source(m.get(), 0);
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Keyboard");

    launcher_model_set_gyro_sensitivity(m.get(), 10.0f);
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 0.0f) << "no gyro offered";
    // The offer is switched on before a second model is made, which then gets the default of 1.
    // Only now does setting a value work, with 10 cut to 4.
    g.gyro_offered = 1;
    auto gyro = make_model(nullptr, &g);
    EXPECT_FLOAT_EQ(gyro->settings.gyro_sensitivity, 1.0f);
    launcher_model_set_gyro_sensitivity(gyro.get(), 10.0f);
    EXPECT_FLOAT_EQ(gyro->settings.gyro_sensitivity, 4.0f);

    // Turning the skip on only opens the question, and the setting changes on confirm. A cancel
    // closes it and leaves the setting at 0.
    launcher_model_request_skip_toggle(m.get());
    EXPECT_TRUE(m->skip_confirm_open);
    EXPECT_EQ(m->settings.skip_launcher, 0);
    launcher_model_skip_cancel(m.get());
    EXPECT_FALSE(m->skip_confirm_open);
    launcher_model_request_skip_toggle(m.get());
    launcher_model_skip_confirm(m.get());
    EXPECT_EQ(m->settings.skip_launcher, 1);
    launcher_model_request_skip_toggle(m.get());
    EXPECT_EQ(m->settings.skip_launcher, 0) << "turning it off asks nothing";
    EXPECT_FALSE(m->skip_confirm_open);
}

// Map-all is a loop between the model and its caller: the model names an input in capture_button,
// the caller stores a key, and the advance moves on to the next or ends the run.
TEST(LauncherPlayers, MapAllAsksForEveryPs1InputInOrder)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    launcher_model_begin_map_all(m.get());
    std::vector<int> asked;
    while (m->map_all_active) {
        // A failed ASSERT leaves the test, so a run that stays active without a capture cannot
        // keep this loop going for ever.
        ASSERT_TRUE(m->capture_active);
        EXPECT_FALSE(m->capture_pad) << "a keyboard player is asked for keys";
        asked.push_back(m->capture_button);
        // Each input gets its own key, 4 for button 0 up to 27 for button 23, so the check after
        // the loop shows that every key landed on the button that was asked for, whatever the
        // order.
        launcher_model_set_captured_key(m.get(), 4 + m->capture_button);
        launcher_model_map_all_advance(m.get());
    }
    EXPECT_EQ(asked, std::vector<int>(kPsxGamepadBindOrder, kPsxGamepadBindOrder + 24));
    EXPECT_FALSE(m->capture_active);
    EXPECT_FALSE(m->capture_pad);
    EXPECT_EQ(m->map_all_step, 0);
    for (int b = 0; b < 24; ++b)
        EXPECT_EQ(m->settings.key_binds[0][b], 4 + b) << b;

    // A controller player is asked for controller inputs.
    launcher_model_set_source(m.get(), 3, 2, 5, "Pad", kGuid);
    // Opening the configuration makes player 3 the one that the captures work on, so the binding
    // is later found in row 3.
    launcher_model_open_config(m.get(), 3);
    launcher_model_begin_map_all(m.get());
    EXPECT_TRUE(m->capture_pad);
    // Advancing without storing anything skips the first input and moves on to button 1, with the
    // run still asking for controller input.
    launcher_model_map_all_advance(m.get());
    EXPECT_TRUE(m->map_all_pad);
    EXPECT_EQ(m->capture_button, 1);
    launcher_model_set_captured_pad(m.get(), 12);
    EXPECT_EQ(m->settings.pad_binds[3][1], 12);
    launcher_model_cancel_capture(m.get());
    EXPECT_FALSE(m->map_all_active);

    // Map-all follows the PS1 order of inputs, so for another console it does not start at all.
    TavrixLauncherCGameInfo snes{};
    snes.console_name = "SUPER NINTENDO";
    auto other = make_model(nullptr, &snes);
    launcher_model_begin_map_all(other.get());
    EXPECT_FALSE(other->map_all_active);
    EXPECT_FALSE(other->capture_active);
}

TEST(LauncherPlayers, CapturesStartOnlyForButtonsTheProfileHas)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    // The PS1 profile has buttons 0 to 23, so 24 is the first one refused and 23 below is the last
    // one taken.
    launcher_model_begin_capture(m.get(), 24);
    EXPECT_FALSE(m->capture_active);
    launcher_model_begin_capture_slot(m.get(), 23, 1);
    EXPECT_TRUE(m->capture_active);
    EXPECT_EQ(m->capture_slot, 1);
    // A slot other than 0 or 1 falls back to the primary, and the new request replaces the running
    // capture.
    launcher_model_begin_capture_slot(m.get(), 2, 7);
    EXPECT_EQ(m->capture_slot, 0);
    launcher_model_begin_pad_capture(m.get(), 99);
    EXPECT_TRUE(m->capture_pad) << "a running capture switches to the controller";
    launcher_model_set_captured_key(m.get(), 5); // not a key capture any more
    EXPECT_EQ(m->settings.key_binds[0][2], 0);

    // Without game information the model has only 12 buttons: 11 is accepted and 12 is not.
    auto none = make_model(nullptr, nullptr);
    launcher_model_begin_capture(none.get(), 11);
    EXPECT_TRUE(none->capture_active);
    launcher_model_cancel_capture(none.get());
    launcher_model_begin_capture(none.get(), 12);
    EXPECT_FALSE(none->capture_active);

    // Hotkey and camera captures leave the binding capture.
    launcher_model_begin_capture(m.get(), 0);
    launcher_model_begin_hk_capture(m.get(), 15);
    EXPECT_FALSE(m->capture_active);
    EXPECT_TRUE(m->hotkey_capture);
    // Hotkeys run from 0 to 15. The refused 16 leaves the capture that is already running on 15.
    launcher_model_begin_hk_capture(m.get(), 16);
    EXPECT_EQ(m->hotkey_index, 15);
    launcher_model_begin_camera_capture(m.get(), 11);
    EXPECT_FALSE(m->hotkey_capture);
    EXPECT_TRUE(m->camera_capture);
    launcher_model_cancel_camera_capture(m.get());
    EXPECT_FALSE(m->camera_capture);
}

TEST(LauncherPlayers, AssistShortcutsCaptureAndReset)
{
    const int32_t keys[8] = {66, 65};
    const int32_t pads[8] = {1272, 2040};
    TavrixLauncherCGameInfo g = psx_info();
    g.host_shortcut_key_defaults = keys;
    g.host_shortcut_pad_defaults = pads;
    auto m = make_model(nullptr, &g);
    launcher_model_begin_assist_capture(m.get(), 2, 0);
    EXPECT_FALSE(m->capture_active) << "two shortcuts only";
    launcher_model_begin_assist_capture(m.get(), 1, 0);
    // The same call that stores a player's key stores the shortcut here; the kind of capture begun
    // before it decides where the value goes.
    launcher_model_set_captured_key(m.get(), 58);
    EXPECT_EQ(m->settings.host_shortcut_keys[1], 58);
    // The last argument chooses the device, 0 for a key and 1 for the controller. The reset below
    // has to restore both kinds, 65 for the key and 1272 for the controller.
    launcher_model_begin_assist_capture(m.get(), 0, 1);
    launcher_model_set_captured_pad(m.get(), 1003);
    EXPECT_EQ(m->settings.host_shortcut_pads[0], 1003);
    launcher_model_reset_assist_bindings(m.get());
    EXPECT_EQ(m->settings.host_shortcut_keys[1], 65);
    EXPECT_EQ(m->settings.host_shortcut_pads[0], 1272);

    TavrixLauncherCSettings defaults{};
    defaults.key_binds[2][5] = 44;
    g.default_settings = &defaults;
    auto d = make_model(nullptr, &g);
    // Two players get the same changed key, so the reset of player 2 shows both effects: its key
    // returns to the game's default of 44, and player 3 keeps 9.
    d->settings.key_binds[2][5] = 9;
    d->settings.key_binds[3][5] = 9;
    launcher_model_reset_player_bindings(d.get(), 2);
    EXPECT_EQ(d->settings.key_binds[2][5], 44);
    EXPECT_EQ(d->settings.key_binds[3][5], 9);
}

} // namespace
