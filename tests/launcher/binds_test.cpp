// The binding dispatcher over the real binding files: labels from keybinds.ini and
// input.ini, single key and controller bindings, resets, hotkeys in config.ini, the NES
// Zapper switches read on loading; and the PS1 controller sources kept consistent with
// connected and remembered controllers.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <filesystem>

#include "console_binds/nes_binds.h"
#include "launcher/launcher_binds.h"
#include "launcher/psx_pad_binds.h"
#include "tests/launcher/launcher_test_support.h"

using launcher_test::make_model;
using launcher_test::psx_info;
using launcher_test::Scratch;
using launcher_test::slurp;

namespace fs = std::filesystem;

namespace {

// The first two end in the same eight characters, so their fallback labels are identical and only
// the full guid tells those controllers apart.
constexpr const char* kGuidA = "030000005e040000ea02000001000000";
constexpr const char* kGuidB = "03000000de280000ff11000001000000";
constexpr const char* kGuidC = "0500000049190000020400001b010000";

void write(const fs::path& path, const std::string& text)
{
    test_support::write_file(path, text.data(), text.size());
}

// A model of the PlayStation host with its binding files loaded from the scratch folder.
struct Bound {
    // Members initialise in declaration order, so the folder must stay ahead of the three paths
    // built from it, and info ahead of the model made from it in the constructor.
    Scratch scratch;
    std::string config = (scratch / "config.ini").string();
    std::string keybinds = (scratch / "keybinds.ini").string();
    std::string input = (scratch / "input.ini").string();
    TavrixLauncherCGameInfo info = psx_info();
    std::unique_ptr<LauncherModel> m;

    // Passing load = false lets a test write its own ini files first and call load() afterwards;
    // otherwise the first load already works on an empty folder.
    explicit Bound(const TavrixLauncherCSettings* settings = nullptr, bool load = true)
    {
        m = make_model(settings, &info);
        if (load)
            launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());
    }
    void load() { launcher_binds_load(m.get(), config.c_str(), keybinds.c_str()); }
};

// The path follows the last separator of either kind, so "a/b\c.ini" keeps "a/b\" and only the
// file name changes. A name without a folder, an empty string and null all give a bare input.ini.
// The model is null here because only the path is checked.
TEST(LauncherBinds, InputIniLivesBesideTheKeybindsFile)
{
    struct Case {
        const char* keybinds;
        const char* input;
    } cases[] = {
        {"/games/psx/keybinds.ini", "/games/psx/input.ini"},
        {"keybinds.ini", "input.ini"},
        {"C:\\games\\kb.ini", "C:\\games\\input.ini"},
        {"a/b\\c.ini", "a/b\\input.ini"},
        {"", "input.ini"},
        {nullptr, "input.ini"},
    };
    for (const Case& c : cases) {
        launcher_binds_load(nullptr, nullptr, c.keybinds);
        EXPECT_STREQ(psx_input_ini_path(), c.input) << (c.keybinds ? c.keybinds : "(null)");
    }
}

TEST(LauncherBinds, LoadingCreatesTheFilesAndFillsTheLabels)
{
    Bound b;
    ASSERT_TRUE(fs::exists(b.keybinds));
    ASSERT_TRUE(fs::exists(b.input));
    EXPECT_NE(slurp(b.input).find("[mapping]\nup        = dpup\n"), std::string::npos);
    // Label arrays are indexed by player, then button, both from zero: row 4 is the fifth player,
    // button 6 is cross and button 16 is ls_up. Row 5 has no keyboard section behind it, yet row 7
    // still has controller labels.
    LauncherModel& m = *b.m;
    EXPECT_STREQ(m.key_label[0][0], "Up");
    EXPECT_STREQ(m.key_label[0][4], "A") << "triangle";
    EXPECT_STREQ(m.key_label[4][6], "X") << "cross";
    EXPECT_STREQ(m.key_label[0][15], "Right Shift");
    EXPECT_STREQ(m.alt_key_label[0][6], "(unbound)");
    EXPECT_STREQ(m.key_label[5][0], "(unbound)") << "the keyboard file holds five players";
    EXPECT_STREQ(m.pad_label[0][6], "a");
    EXPECT_STREQ(m.pad_label[7][16], "lefty-");
    EXPECT_STREQ(m.hotkey_label[0], "Alt+Return") << "defaults before config.ini exists";
    EXPECT_STREQ(m.hotkey_label[5], "");
}

TEST(LauncherBinds, KeyBindingsAreWrittenToKeybindsIni)
{
    Bound b;
    // Players count from one in this call but from zero in the label arrays, so player 2 is row 1.
    // The fourth argument picks the slot: 0 for the main key, 1 for the alternate, which is
    // written after the comma.
    launcher_binds_set_button_slot(b.m.get(), 2, 6, 1, SDL_SCANCODE_SPACE);
    // SDL's scancodes end below 512, so 513 cannot be a keyboard key; it is stored and shown as
    // Mouse1.
    launcher_binds_set_button_slot(b.m.get(), 2, 14, 0, 513);
    const std::string text = slurp(b.keybinds);
    const size_t p2 = text.find("[player2]");
    ASSERT_NE(p2, std::string::npos);
    // Both searches start at [player2], and equal positions mean that the first cross row there is
    // the expected one. Searching for the full line alone could also match a row in a later
    // player's section.
    EXPECT_EQ(text.find("cross     = X, Space\n", p2), text.find("cross", p2)) << text;
    EXPECT_NE(text.find("start     = Mouse1\n", p2), std::string::npos);
    EXPECT_STREQ(b.m->alt_key_label[1][6], "Space");
    EXPECT_STREQ(b.m->key_label[1][14], "Mouse1");

    // Player 7 has no keyboard section: the label changes, the file does not.
    launcher_binds_set_button_slot(b.m.get(), 7, 0, 0, SDL_SCANCODE_Q);
    EXPECT_EQ(slurp(b.keybinds), text);
    EXPECT_STREQ(b.m->key_label[6][0], "Q");
    // Refreshing takes the labels from the binding files again, so a label that was only changed
    // in the model is lost.
    launcher_binds_refresh(b.m.get());
    EXPECT_STREQ(b.m->key_label[6][0], "(unbound)");
    // Out of range: nothing.
    launcher_binds_set_button_slot(b.m.get(), 9, 0, 0, SDL_SCANCODE_Q);
    launcher_binds_set_button_slot(b.m.get(), 1, 24, 0, SDL_SCANCODE_Q);
    EXPECT_EQ(slurp(b.keybinds), text);

    // What was written comes back on the next load.
    b.load();
    EXPECT_STREQ(b.m->alt_key_label[1][6], "Space");
    // Player 2 has no controller here, so the reset restores its keys: the alternate for cross is
    // emptied and start goes back to Return.
    launcher_binds_reset_player(b.m.get(), 2);
    EXPECT_STREQ(b.m->alt_key_label[1][6], "(unbound)");
    EXPECT_STREQ(b.m->key_label[1][14], "Return");
}

TEST(LauncherBinds, ControllerBindingsNeedThePlayersController)
{
    Bound b;
    const std::string before = slurp(b.input);
    launcher_binds_set_pad_button(b.m.get(), 1, 6, 1, SDL_CONTROLLER_BUTTON_X, 0);
    EXPECT_EQ(slurp(b.input), before) << "a keyboard player has no controller map";

    // This call counts players from zero, while the binding calls below count from one, so index 0
    // and player 1 are the same player. Source 2 is a controller.
    launcher_model_set_source(b.m.get(), 0, 2, 3, "Arcade Stick", kGuidA);
    launcher_binds_set_pad_button(b.m.get(), 1, 6, 1, SDL_CONTROLLER_BUTTON_X, 0);
    // The fourth argument tells a button (1) from an axis (2), and the last one gives the axis
    // direction: -1 on the right stick's Y axis becomes "righty-".
    launcher_binds_set_pad_button(b.m.get(), 1, 16, 2, SDL_CONTROLLER_AXIS_RIGHTY, -1);
    const std::string text = slurp(b.input);
    EXPECT_NE(text.find(std::string("[gamepads]\n") + kGuidA + " = Arcade Stick\n"), std::string::npos) << text;
    // Bindings go to a section named after the controller's guid. Searching from its header keeps
    // the rows of the general [mapping] section, which uses the same names, from matching.
    const size_t section = text.find(std::string("[mapping.") + kGuidA + "]");
    ASSERT_NE(section, std::string::npos) << text;
    EXPECT_NE(text.find("cross     = x\n", section), std::string::npos);
    EXPECT_NE(text.find("ls_up     = righty-\n", section), std::string::npos);
    EXPECT_STREQ(b.m->pad_label[0][6], "x");
    EXPECT_STREQ(b.m->pad_label[0][16], "righty-");

    // Resetting a controller player resets its controller, not its keys.
    launcher_binds_set_button_slot(b.m.get(), 1, 0, 0, SDL_SCANCODE_W);
    launcher_binds_reset_player(b.m.get(), 1);
    EXPECT_STREQ(b.m->pad_label[0][6], "a");
    EXPECT_STREQ(b.m->key_label[0][0], "W");
}

TEST(LauncherBinds, HotkeysAreReadFromAndWrittenToTheKeyMap)
{
    Bound b(nullptr, false);
    // The map must exist before the first load. Its two rows cover a trailing comment, which must
    // not reach the label, and a lower-case name without spaces around the equals sign.
    write(b.config, "[Video]\nscale = 2\n[KeyMap]\nPause = Shift+P   # paused\nturbo=Tab\n");
    b.load();
    EXPECT_STREQ(b.m->hotkey_label[2], "Shift+P");
    EXPECT_STREQ(b.m->hotkey_label[4], "Tab");
    // Left and right modifiers are written under one name, in the order Ctrl, Alt, Shift whatever
    // the order of the flags. Key 0 clears the hotkey: the row stays with an empty value, and the
    // Shift flag passed with it is dropped.
    struct Case {
        int index;
        SDL_Keycode key;
        int mods;
        const char* line;
        const char* label;
    } cases[] = {
        {2, SDLK_p, KMOD_LSHIFT, "Pause = Shift+P", "Shift+P"},
        {1, SDLK_r, KMOD_RSHIFT | KMOD_LALT | KMOD_RCTRL, "Reset = Ctrl+Alt+Shift+R", "Ctrl+Alt+Shift+R"},
        {14, SDLK_F8, 0, "Rewind = F8", "F8"},
        {3, 0, KMOD_LSHIFT, "PauseDimmed = ", "(unbound)"},
    };
    for (const Case& c : cases) {
        launcher_binds_set_hotkey(b.m.get(), c.index, c.key, c.mods);
        // The added newline makes the value end there, which is what proves that the cleared
        // PauseDimmed row is really empty.
        EXPECT_NE(slurp(b.config).find(std::string(c.line) + "\n"), std::string::npos) << c.line << "\n"
                                                                                      << slurp(b.config);
        EXPECT_STREQ(b.m->hotkey_label[c.index], c.label);
    }
    EXPECT_EQ(slurp(b.config).find("Shift+P   # paused"), std::string::npos) << "the old line is replaced";
    // rfind with position 0 can only match at the start, so this is a prefix test: the foreign
    // [Video] section and the [KeyMap] header stay where they were.
    EXPECT_EQ(slurp(b.config).rfind("[Video]\nscale = 2\n[KeyMap]\n", 0), 0u);
}

// Loading the bindings of an NES game reads the Zapper switches from keybinds.ini into
// the model (they start on when the file says nothing).
TEST(NesCameraAndZapper, LoadingTheBindingsReadsTheZapperSwitches)
{
    launcher_test::start_sdl();
    TavrixLauncherCGameInfo info{};
    info.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
    const struct {
        const char* file;
        bool mouse, crosshair;
    } cases[] = {
        {"[zapper]\nmouse = no\ncrosshair = YES\n", false, true},
        {"[zapper]\nmouse = 1\ncrosshair = off\n", true, false},
        {"[player1]\n", true, true},
    };
    for (const auto& c : cases) {
        Scratch scratch;
        tvx_nes_binds_forget();
        test_support::write_file((scratch / "keys.ini").string(), c.file, std::strlen(c.file));
        auto nes = launcher_test::make_model(nullptr, &info);
        // Both switches start as the opposite of what is expected, so a pass shows that loading
        // set them. The third file mentions neither, and both must still come out on.
        nes->nes_binds.zapper_mouse = !c.mouse;
        nes->nes_binds.zapper_crosshair = !c.crosshair;
        launcher_binds_load(nes.get(), nullptr, (scratch / "keys.ini").string().c_str());
        EXPECT_EQ(nes->nes_binds.zapper_mouse, c.mouse) << c.file;
        EXPECT_EQ(nes->nes_binds.zapper_crosshair, c.crosshair) << c.file;
        EXPECT_STREQ(nes->nes_binds.camera_label[0], "Keypad 8") << c.file;
        tvx_nes_binds_forget();
    }
}

// ---- Controller sources ------------------------------------------------------------

LauncherPadInfo pad(int id, const char* name, const char* guid)
{
    LauncherPadInfo p{};
    p.instance_id = id;
    // snprintf cuts an overlong name to the array and still terminates it.
    std::snprintf(p.name, sizeof p.name, "%s", name);
    std::snprintf(p.guid, sizeof p.guid, "%s", guid);
    return p;
}

TavrixLauncherCSettings controller_players(std::initializer_list<int> players)
{
    TavrixLauncherCSettings s{};
    // Multitap is on so that players beyond the first two are synced as well. The listed players
    // count from zero.
    s.multitap = 1;
    for (int p : players)
        s.player_source[p] = 2;
    return s;
}

TEST(LauncherPadSources, ControllerPlayersTakeTheConnectedControllersInTurn)
{
    TavrixLauncherCSettings s = controller_players({0, 1});
    Bound b(&s);
    const LauncherPadInfo two[] = {pad(7, "First", kGuidA), pad(9, "Second", kGuidB)};
    launcher_binds_sync_psx_pad_sources(b.m.get(), two, 2);
    EXPECT_STREQ(b.m->settings.player_pad_guid[0], kGuidA);
    EXPECT_STREQ(b.m->settings.player_pad_guid[1], kGuidB);
    // The stored index is the controller's instance id, 9, not its position in the array.
    EXPECT_EQ(b.m->player_pad_index[1], 9);
    EXPECT_STREQ(b.m->player_pad_name[1], "Second");

    Bound one_pad(&s);
    // A count of 1 hides the second entry, so player 1 finds no free controller and shares the one
    // player 0 has.
    launcher_binds_sync_psx_pad_sources(one_pad.m.get(), two, 1);
    EXPECT_STREQ(one_pad.m->settings.player_pad_guid[0], kGuidA);
    EXPECT_STREQ(one_pad.m->settings.player_pad_guid[1], kGuidA) << "the first controller as the fallback";
}

TEST(LauncherPadSources, WithoutControllersTheRememberedOnesAreUsed)
{
    TavrixLauncherCSettings s = controller_players({0, 1, 2});
    // Player 0 already owns the first guid, which leaves only the second for players 1 and 2.
    // Unlike a connected controller, a remembered one is not shared, so player 2 ends up with
    // none.
    std::strcpy(s.player_pad_guid[0], kGuidA);
    Bound b(&s, false);
    write(b.input, std::string("[gamepads]\n") + kGuidA + " = Old Pad\n" + kGuidB + " = Gamepad\n");
    b.load();
    launcher_binds_sync_psx_pad_sources(b.m.get(), nullptr, 0);
    EXPECT_STREQ(b.m->player_pad_name[0], "Old Pad");
    EXPECT_EQ(b.m->player_pad_index[0], 0);
    EXPECT_STREQ(b.m->settings.player_pad_guid[1], kGuidB) << "the first remembered one nobody uses";
    // "Gamepad" counts as a generic name, so the fallback label is shown instead. The bytes are a
    // UTF-8 ellipsis, and the literal is split after them because a hex escape would otherwise
    // swallow the digits that follow.
    EXPECT_STREQ(b.m->player_pad_name[1], "Controller \xE2\x80\xA6" "01000000");
    EXPECT_STREQ(b.m->settings.player_pad_guid[2], "") << "every remembered controller is taken";
}

TEST(LauncherPadSources, NamesFollowTheControllerUnlessTheUserNamedIt)
{
    TavrixLauncherCSettings s = controller_players({0});
    std::strcpy(s.player_pad_guid[0], kGuidA);
    Bound b(&s);
    LauncherPadInfo connected = pad(4, "Wireless Controller", kGuidA);
    launcher_binds_sync_psx_pad_sources(b.m.get(), &connected, 1);
    EXPECT_STREQ(b.m->player_pad_name[0], "Wireless Controller");
    // Syncing also saves the connected controller's name to input.ini, not just to the model.
    EXPECT_NE(slurp(b.input).find(std::string(kGuidA) + " = Wireless Controller"), std::string::npos);

    LauncherPadInfo generic = pad(4, "Gamepad", kGuidA);
    launcher_binds_sync_psx_pad_sources(b.m.get(), &generic, 1);
    EXPECT_STREQ(b.m->player_pad_name[0], "Wireless Controller") << "a generic name never replaces it";

    // The rename takes a player counted from one, but the custom mark belongs to the guid, which
    // is how it is asked for on the next line.
    launcher_binds_rename_psx_gamepad(b.m.get(), 1, "My Pad");
    EXPECT_EQ(launcher_binds_psx_name_is_custom(kGuidA), 1);
    // Same guid, but a new instance id and name, as after a reconnect: the index must follow to 5
    // while the custom name stays.
    LauncherPadInfo renamed = pad(5, "DualSense", kGuidA);
    launcher_binds_sync_psx_pad_sources(b.m.get(), &renamed, 1);
    EXPECT_STREQ(b.m->player_pad_name[0], "My Pad") << "a custom name survives a reconnect";
    EXPECT_EQ(b.m->player_pad_index[0], 5);
    EXPECT_EQ(launcher_binds_psx_name_is_custom(""), 0);
}

TEST(LauncherPadSources, BeforePlayEveryControllerPlayerIsSaved)
{
    TavrixLauncherCSettings s = controller_players({0, 5});
    s.multitap = 0; // two players shown: player 5 is not synced, but handled before Play
    s.deadzone[5] = 140;
    Bound b(&s);
    const LauncherPadInfo pads[] = {pad(1, "Gamepad", kGuidA), pad(2, "Stick", kGuidB)};
    launcher_binds_sync_psx_pad_sources(b.m.get(), pads, 2);
    EXPECT_STREQ(b.m->settings.player_pad_guid[0], kGuidA);
    EXPECT_STREQ(b.m->settings.player_pad_guid[5], "");
    // Preparing the launch also covers players that are not shown. Player 0 holds the first
    // controller, so player 5 gets the second.
    launcher_binds_prepare_psx_launch(b.m.get(), pads, 2);
    EXPECT_STREQ(b.m->settings.player_pad_guid[5], kGuidB) << "a controller the players before it do not use";
    const std::string text = slurp(b.input);
    EXPECT_NE(text.find(std::string(kGuidA) + " = Controller \xE2\x80\xA6" "01000000\n"), std::string::npos)
        << "a generic name is saved as the fallback label\n" << text;
    EXPECT_NE(text.find(std::string(kGuidB) + " = Stick\n"), std::string::npos) << text;
    const size_t at = text.find(std::string("[mapping.") + kGuidB + "]");
    ASSERT_NE(at, std::string::npos);
    // Equal positions mean that the first deadzone row after this controller's header is the one
    // holding 100, not a row from a later section.
    EXPECT_EQ(text.find("deadzone  = 100\n", at), text.find("deadzone", at)) << "140 is saved as 100";
    EXPECT_EQ(launcher_binds_psx_known_count(), 2);

    // Both controllers taken by the players before it: the first one is shared.
    TavrixLauncherCSettings three = controller_players({0, 1, 5});
    three.multitap = 0;
    Bound c(&three);
    // The sync hands the two controllers to players 0 and 1, so none is free when the launch is
    // prepared for player 5.
    launcher_binds_sync_psx_pad_sources(c.m.get(), pads, 2);
    launcher_binds_prepare_psx_launch(c.m.get(), pads, 2);
    EXPECT_STREQ(c.m->settings.player_pad_guid[5], kGuidA);
}

TEST(LauncherPadSources, DeletingAControllerMovesItsPlayersToTheKeyboard)
{
    TavrixLauncherCSettings s = controller_players({0, 3, 4});
    std::strcpy(s.player_pad_guid[0], kGuidA);
    std::strcpy(s.player_pad_guid[3], kGuidA);
    std::strcpy(s.player_pad_guid[4], kGuidC);
    Bound b(&s);
    // Saving and deleting count players from one: 1 and 5 are indices 0 and 4, which remembers the
    // first and third guids.
    launcher_binds_save_psx_gamepad(b.m.get(), 1);
    launcher_binds_save_psx_gamepad(b.m.get(), 5);
    ASSERT_EQ(launcher_binds_psx_known_count(), 2);
    // Player 4 is index 3, whose controller index 0 uses too. Deletion goes by guid, so both move
    // to source 1, the keyboard, while index 4 keeps its own controller.
    launcher_binds_delete_psx_gamepad(b.m.get(), 4);
    EXPECT_EQ(b.m->settings.player_source[0], 1);
    EXPECT_EQ(b.m->settings.player_source[3], 1);
    EXPECT_EQ(b.m->settings.pad_type[3], 2);
    EXPECT_STREQ(b.m->settings.player_pad_guid[3], "");
    EXPECT_EQ(b.m->settings.player_source[4], 2);
    EXPECT_EQ(launcher_binds_psx_known_count(), 1);
    char guid[40], name[64];
    // The remaining controller is found at position 0; a position past the end returns 0.
    ASSERT_EQ(launcher_binds_psx_known_at(0, guid, sizeof guid, name, sizeof name), 1);
    EXPECT_STREQ(guid, kGuidC);
    EXPECT_EQ(launcher_binds_psx_known_at(1, guid, sizeof guid, name, sizeof name), 0);

    // Applying a profile takes its dead zone.
    tvx_psx_pad_binds_save_profile(psx_input_ini_path(), kGuidC, "Named", 1, 35);
    launcher_binds_apply_psx_pad_profile(b.m.get(), 4);
    EXPECT_EQ(b.m->settings.deadzone[4], 35);
    EXPECT_STREQ(b.m->player_pad_name[4], "Named");
}

// An empty guid adds nothing to the word, a short one is shown whole, and a long one is cut to an
// ellipsis and its last eight characters.
TEST(LauncherPadSources, TheFallbackLabelNamesTheGuidsTail)
{
    char out[64];
    psx_fallback_pad_label("", out);
    EXPECT_STREQ(out, "Controller");
    psx_fallback_pad_label("abc", out);
    EXPECT_STREQ(out, "Controller abc");
    psx_fallback_pad_label(kGuidB, out);
    EXPECT_STREQ(out, "Controller \xE2\x80\xA6" "01000000");
}

TEST(LauncherPadMappings, TheFileKeepsWhatTheRuntimeAndTheUserWrote)
{
    Scratch scratch;
    const auto path = scratch / "input.ini";
    // Each odd value is normalised when the file is opened: of two sources for cross the first
    // stays, "Disabled" becomes none, and a dead zone of 250 is cut to 100. Since up and down both
    // name dpdown, down keeps it and up returns to its default, dpup.
    write(path, std::string("; my notes\n[controller]\ndevice = 1\n[mapping]\ncross = a, b\nsquare = Disabled\n") +
                    "[mapping." + kGuidA + "]\nup = dpdown\ndown = dpdown\ndeadzone = 250\n");
    tvx_psx_pad_binds_init(path.c_str());
    const std::string text = slurp(path);
    // The user's note and the [controller] section must survive the rewrite unchanged at the top
    // of the file.
    EXPECT_EQ(text.rfind("; my notes\n[controller]\ndevice = 1\n[mapping]\n", 0), 0u) << text;
    EXPECT_NE(text.find("cross     = a\n"), std::string::npos);
    EXPECT_NE(text.find("square    = none\n"), std::string::npos);
    const size_t device = text.find(std::string("[mapping.") + kGuidA + "]");
    ASSERT_NE(device, std::string::npos);
    EXPECT_NE(text.find("up        = dpup\n", device), std::string::npos) << "two directions on one d-pad source";
    EXPECT_NE(text.find("deadzone  = 100\n", device), std::string::npos);
    char label[32];
    tvx_psx_pad_binds_label(path.c_str(), kGuidA, 24, label, sizeof label);
    EXPECT_STREQ(label, "(unbound)");
    // The controller's own section has no row for square, and its label is the default x rather
    // than the none of the general mapping.
    tvx_psx_pad_binds_label(path.c_str(), kGuidA, 7, label, sizeof label);
    EXPECT_STREQ(label, "x") << "cleared globally: the default source";

    // Sixteen controllers at most (one is remembered already).
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(tvx_psx_pad_binds_remember(path.c_str(), ("guid" + std::to_string(i)).c_str(), "P", 5), 1) << i;
    // The file written above has no [gamepads] list, so the controller counted before the loop is
    // known from its mapping section alone: 1 + 15 = 16. The next one is refused with 0 and leaves
    // the count as it was.
    EXPECT_EQ(tvx_psx_pad_binds_known_count(path.c_str()), 16);
    EXPECT_EQ(tvx_psx_pad_binds_remember(path.c_str(), "guid16", "P", 5), 0);
    EXPECT_EQ(tvx_psx_pad_binds_known_count(path.c_str()), 16);
}

} // namespace
