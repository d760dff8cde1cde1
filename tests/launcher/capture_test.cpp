// Captures from real SDL events: keys and mouse buttons pushed into SDL's queue and
// buttons and sticks of a virtual game controller become bindings in keybinds.ini,
// input.ini and config.ini, through the same routing the launcher's frame loop uses.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_platform_sdl2.h"
#include "tests/launcher/launcher_test_support.h"

using launcher_test::make_model;
using launcher_test::psx_info;
using launcher_test::Scratch;
using launcher_test::slurp;
using launcher_test::VirtualPad;

namespace {

// Starts a capture on a model, feeds it SDL events and checks both the labels in the model and the
// text of the files written. Tests queue keys and mouse buttons as hand-built events, while
// controller input comes from virtual pads; pump then drains the queue through
// launcher_capture_route_event, so a queued event has no effect before pump runs. SDL's queue
// belongs to the whole process, which is why SetUp empties it before building the model and
// loading its bindings from a scratch folder.
class LauncherCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        launcher_test::start_sdl();
        // Drops whatever an earlier test or the start of SDL left queued; the first pump would
        // otherwise route and count it. SDL has to be running before this call.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        TavrixLauncherCSettings s{};
        s.multitap = 1;
        model = make_model(&s, &info);
        // Directs the bindings to the scratch files. Loading does not create config.ini, which the
        // Escape test relies on.
        launcher_binds_load(model.get(), config.c_str(), keybinds.c_str());
    }

    // Routes what SDL has queued; returns how many events a capture took.
    int pump()
    {
        SDL_Event e;
        int taken = 0;
        // SDL_PollEvent also gathers device input, so pad changes made since the last call are
        // seen here as well as pushed events.
        while (SDL_PollEvent(&e))
            taken += launcher_capture_route_event(model.get(), &e);
        return taken;
    }

    // Queues a key press without a matching release. The ASSERT returns from this helper only, so
    // after a failed push the test itself goes on.
    void push_key(SDL_Scancode scancode, SDL_Keycode key, uint16_t mods = 0, bool repeat = false)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = key;
        // A pushed event does not change SDL's own modifier state, so the modifiers have to travel
        // in the event.
        e.key.keysym.mod = mods;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void push_mouse(uint8_t button, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // Returns the text from the section's header up to the next blank line. The player number
    // counts from 1 as in the file, while the model's arrays count from 0. Without a blank line
    // the length is huge and substr stops at the end of the text. The last entry comes without its
    // newline, so a search ending in "\n" cannot match it.
    std::string player_section(int player)
    {
        const std::string text = slurp(keybinds);
        size_t at = text.find("[player" + std::to_string(player) + "]");
        return at == std::string::npos ? "" : text.substr(at, text.find("\n\n", at) - at);
    }

    // Must stay ahead of the three paths: members are initialised in the order of declaration, and
    // the paths are built from this folder.
    Scratch scratch;
    std::string config = (scratch / "config.ini").string();
    std::string keybinds = (scratch / "keybinds.ini").string();
    // Not passed to the launcher anywhere; the controller test expects the file to appear beside
    // the other two.
    std::string input = (scratch / "input.ini").string();
    TavrixLauncherCGameInfo info = psx_info();
    std::unique_ptr<LauncherModel> model;
};

TEST_F(LauncherCapture, APressedKeyBindsTheButtonAndEndsTheCapture)
{
    launcher_model_open_config(model.get(), 1);
    // Row 6 is cross and slot 1 the alternate key. The primary key X stays and K is added behind
    // it, giving "X, K".
    launcher_model_begin_capture_slot(model.get(), 6, 1);
    push_key(SDL_SCANCODE_K, SDLK_k);
    EXPECT_EQ(pump(), 1);
    EXPECT_FALSE(model->capture_active);
    EXPECT_NE(player_section(2).find("cross     = X, K\n"), std::string::npos) << player_section(2);
    EXPECT_STREQ(model->alt_key_label[1][6], "K");

    // Without a capture the events go on to the screens.
    push_key(SDL_SCANCODE_J, SDLK_j);
    // Zero means that no capture took the event, so J reaches neither the file nor the alternate
    // slot.
    EXPECT_EQ(pump(), 0);
    EXPECT_NE(player_section(2).find("cross     = X, K\n"), std::string::npos);
}

TEST_F(LauncherCapture, AMouseButtonBindsAsAMouseCode)
{
    launcher_model_begin_capture(model.get(), 14);
    push_mouse(3, false); // releases are ignored
    // The release counts as taken although it binds nothing: while a capture runs, it is not
    // passed on to the screens.
    EXPECT_EQ(pump(), 1);
    EXPECT_TRUE(model->capture_active);
    push_mouse(3, true);
    EXPECT_EQ(pump(), 1);
    EXPECT_FALSE(model->capture_active);
    EXPECT_NE(player_section(1).find("start     = Mouse3\n"), std::string::npos) << player_section(1);
    EXPECT_STREQ(model->key_label[0][14], "Mouse3");
}

TEST_F(LauncherCapture, EscapeCancelsEveryCaptureAndBindsNothing)
{
    // Read before a capture begins, so the comparison at the end also shows that starting one
    // writes nothing.
    const std::string before = slurp(keybinds);
    launcher_model_begin_capture(model.get(), 0);
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    pump();
    EXPECT_FALSE(model->capture_active);
    launcher_model_begin_hk_capture(model.get(), 2);
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    pump();
    EXPECT_FALSE(model->hotkey_capture);
    EXPECT_EQ(slurp(keybinds), before);
    EXPECT_FALSE(std::filesystem::exists(config));
}

TEST_F(LauncherCapture, AHotkeyTakesItsModifiersAndIgnoresALoneModifier)
{
    launcher_model_begin_hk_capture(model.get(), 2);
    push_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    // The lone Shift is swallowed, yet the capture stays open for the key that completes the
    // chord.
    EXPECT_EQ(pump(), 1);
    EXPECT_TRUE(model->hotkey_capture) << "a chord is still being pressed";
    push_key(SDL_SCANCODE_P, SDLK_p, KMOD_LSHIFT | KMOD_LCTRL);
    pump();
    EXPECT_FALSE(model->hotkey_capture);
    // Modifiers are written in a fixed order, Ctrl before Shift, and without their left or right
    // side. The whole file is compared, so this one binding must be all it holds.
    EXPECT_EQ(slurp(config), "[KeyMap]\nPause = Ctrl+Shift+P\n");
    EXPECT_STREQ(model->hotkey_label[2], "Ctrl+Shift+P");
}

// A camera capture (another console's 3D camera keys) takes the next key press: mouse and
// other events are swallowed meanwhile, Escape ends it with nothing stored.
TEST_F(LauncherCapture, ACameraCaptureTakesTheNextKeyAndEscapeLeavesIt)
{
    TavrixLauncherCGameInfo nes{};
    nes.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
    // Replaces the model from SetUp, so the bindings have to be loaded again for the new one.
    model = make_model(nullptr, &nes);
    launcher_binds_load(model.get(), config.c_str(), keybinds.c_str());
    // Returns everything from the [camera] header to the end of the file. The explicit
    // std::string() gives both branches of the conditional the same type.
    const auto camera = [&] {
        const std::string text = slurp(keybinds);
        const size_t at = text.find("[camera]");
        return at == std::string::npos ? std::string() : text.substr(at);
    };
    launcher_model_begin_camera_capture(model.get(), 2);
    push_mouse(1, true);
    EXPECT_EQ(pump(), 1);
    EXPECT_TRUE(model->camera_capture) << "a mouse button is not a camera key";
    push_key(SDL_SCANCODE_J, SDLK_j);
    EXPECT_EQ(pump(), 1);
    EXPECT_FALSE(model->camera_capture);
    // The leading newline ties the match to the start of a line; camera row 2 is look_left.
    EXPECT_NE(camera().find("\nlook_left = J\n"), std::string::npos) << camera();
    EXPECT_STREQ(model->nes_binds.camera_label[2], "J");

    // Taken after J was stored, so Escape must also leave that earlier binding in place.
    const std::string before = slurp(keybinds);
    launcher_model_begin_camera_capture(model.get(), 5);
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(pump(), 1);
    EXPECT_FALSE(model->camera_capture);
    EXPECT_EQ(slurp(keybinds), before);
}

TEST_F(LauncherCapture, MapAllTakesOneKeyPerPs1InputAndIgnoresRepeats)
{
    launcher_model_begin_map_all(model.get());
    // SDL numbers the letter scancodes consecutively, so the 24 steps press A to X. The F1 repeat
    // after each press would shift the later assignments by one if it were taken.
    for (int step = 0; step < 24; ++step) {
        push_key(SDL_Scancode(SDL_SCANCODE_A + step), SDL_Keycode('a' + step));
        push_key(SDL_SCANCODE_F1, SDLK_F1, 0, true); // a held key repeating
    }
    pump();
    EXPECT_FALSE(model->map_all_active);
    EXPECT_FALSE(model->capture_active);
    for (int step = 0; step < 24; ++step) {
        // Map-all follows kPsxGamepadBindOrder, not the row numbers: the key of step 2, C, belongs
        // to the row found at index 2 of that table.
        const int button = kPsxGamepadBindOrder[step];
        EXPECT_EQ(std::string(model->key_label[0][button]), std::string(1, char('A' + step))) << "button " << button;
    }
}

TEST_F(LauncherCapture, AControllerButtonBindsForThePlayersOwnController)
{
    VirtualPad mine("Launcher Test Pad", 0x0101);
    VirtualPad other("Someone Else's Pad", 0x0202);
    pump(); // the device arrivals
    launcher_model_set_source(model.get(), 0, 2, mine.instance(), "Launcher Test Pad", mine.guid().c_str());
    // Mappings are stored by GUID, so the test means something only if the two pads have different
    // ones.
    ASSERT_NE(mine.guid(), other.guid());

    launcher_model_begin_pad_capture(model.get(), 6); // cross
    // The very button that later binds cross, pressed on the wrong pad, so only the choice of
    // controller can be the reason for the refusal.
    other.button(SDL_CONTROLLER_BUTTON_X, true);
    pump();
    EXPECT_TRUE(model->capture_active) << "another player's controller is ignored";
    mine.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pump();
    EXPECT_TRUE(model->capture_active) << "a face-button row refuses the d-pad";
    mine.button(SDL_CONTROLLER_BUTTON_X, true);
    pump();
    EXPECT_FALSE(model->capture_active);
    const std::string text = slurp(input);
    // The section is named after the controller's GUID, not the player. The search for cross
    // starts at this header, so an entry further up cannot satisfy it.
    const size_t section = text.find("[mapping." + mine.guid() + "]");
    ASSERT_NE(section, std::string::npos) << text;
    EXPECT_NE(text.find("cross     = x\n", section), std::string::npos) << text;
    EXPECT_STREQ(model->pad_label[0][6], "x");
    EXPECT_NE(text.find(mine.guid() + " = Launcher Test Pad\n"), std::string::npos);

    // Row 0 (up) takes only the d-pad's up; a stick row takes a stick.
    mine.button(SDL_CONTROLLER_BUTTON_X, false);
    // Both buttons go up and the queue is drained before the next capture, since a button that is
    // already down produces no new press.
    mine.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    pump();
    launcher_model_begin_pad_capture(model.get(), 0);
    mine.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    EXPECT_TRUE(model->capture_active);
    mine.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pump();
    EXPECT_FALSE(model->capture_active);
    EXPECT_STREQ(model->pad_label[0][0], "dpup");

    launcher_model_begin_pad_capture(model.get(), 6);
    mine.axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    pump();
    EXPECT_TRUE(model->capture_active) << "a stick does not press a face button";
    // Centres the stick and drains that event first; the capture for row 6 is still open and has
    // to be cancelled before another row starts.
    mine.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pump();
    launcher_model_cancel_capture(model.get());
    // The row is named after the left stick but accepts the right one. Down is the positive
    // direction of the axis, so 31000 gives "righty+".
    launcher_model_begin_pad_capture(model.get(), 17); // ls_down
    mine.axis(SDL_CONTROLLER_AXIS_RIGHTY, 31000);
    pump();
    EXPECT_FALSE(model->capture_active);
    EXPECT_STREQ(model->pad_label[0][17], "righty+");
}

TEST_F(LauncherCapture, AnAssistShortcutTakesAChordOfButtons)
{
    VirtualPad pad("Chord Pad", 0x0303);
    pump();
    launcher_model_begin_assist_capture(model.get(), 0, 1);
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    pump();
    EXPECT_TRUE(model->capture_active) << "select alone may start a chord";
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSTICK, true);
    pump();
    EXPECT_FALSE(model->capture_active);
    // A chord is stored as 1000 plus a bit mask of its buttons. With SDL's numbers 4 for Back and
    // 8 for the right stick this is 1000 + (16 | 256) = 1272.
    EXPECT_EQ(model->settings.host_shortcut_pads[0],
              1000 + (1 << SDL_CONTROLLER_BUTTON_BACK | 1 << SDL_CONTROLLER_BUTTON_RIGHTSTICK));

    // The last argument is now 0, and a key is awaited instead of buttons. It is stored by
    // scancode, not by keycode.
    launcher_model_begin_assist_capture(model.get(), 1, 0);
    push_key(SDL_SCANCODE_F7, SDLK_F7);
    pump();
    EXPECT_EQ(model->settings.host_shortcut_keys[1], SDL_SCANCODE_F7);
}

// Map-all on a controller: the press that bound one step is still held when the next
// step starts, so that step waits until the controller is at rest; presses made while
// anything is held bind nothing.
TEST_F(LauncherCapture, MapAllOnAControllerWaitsForReleaseBetweenSteps)
{
    VirtualPad mine("Launcher Test Pad", 0x0101);
    pump();
    LauncherPadInfo pads[8];
    ASSERT_EQ(launcher_input_poll(pads, 8, 0), 1); // opens the controller for the rest test
    launcher_model_set_source(model.get(), 0, 2, mine.instance(), "Launcher Test Pad", mine.guid().c_str());

    launcher_model_begin_map_all(model.get());
    // The player's source is a controller, so map-all captures from the pad. It is at rest, so the
    // first step starts without a wait.
    ASSERT_TRUE(model->capture_pad);
    EXPECT_FALSE(model->wait_release);
    mine.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pump();
    EXPECT_STREQ(model->pad_label[0][0], "dpup");
    EXPECT_EQ(model->map_all_step, 1);
    EXPECT_TRUE(model->wait_release);

    // Down pressed while up is still held: not at rest, nothing is bound.
    mine.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pump();
    // The per-frame poll must not end the wait either, as both buttons are down at this point.
    launcher_capture_dpad_poll(model.get(), pads, 1);
    EXPECT_TRUE(model->wait_release);
    EXPECT_EQ(model->map_all_step, 1);
    EXPECT_STRNE(model->pad_label[0][1], "dpup");

    mine.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    pump();
    EXPECT_TRUE(model->wait_release) << "down is still held";
    mine.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    pump();
    EXPECT_FALSE(model->wait_release) << "the release that brings the pad to rest ends the wait";
    EXPECT_EQ(model->map_all_step, 1);

    // A fresh press from rest, so it binds. The earlier press of the same button came during the
    // wait and was lost.
    mine.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pump();
    EXPECT_STREQ(model->pad_label[0][1], "dpdown");
    EXPECT_EQ(model->map_all_step, 2);

    // A stick pushed past the dead band keeps the pad off rest too; the per-frame poll
    // ends the wait once everything is back.
    mine.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    mine.axis(SDL_CONTROLLER_AXIS_LEFTX, 12000);
    pump();
    launcher_capture_dpad_poll(model.get(), pads, 1);
    EXPECT_TRUE(model->wait_release);
    mine.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    // Refreshes the pad's state without routing any event, so only the poll below can end the
    // wait.
    SDL_PumpEvents();
    SDL_GameControllerUpdate();
    launcher_capture_dpad_poll(model.get(), pads, 1);
    EXPECT_FALSE(model->wait_release);

    launcher_model_cancel_capture(model.get());
    EXPECT_FALSE(model->wait_release);
    // Closes the controller opened by the poll while the virtual pad still exists; the pad goes
    // away when the test returns.
    launcher_input_shutdown();
}

} // namespace
