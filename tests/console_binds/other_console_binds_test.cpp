// The binding layer's other-console pieces: the SNES order in config.ini [GamepadMap], the
// SNES and Genesis labels, the N64's pad capture, and the NES camera keys and Zapper
// switches.
#include "console_binds/other_console_binds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_binds/nes_binds.h"
#include "tests/console_binds/bind_test_support.h"

namespace {

using bind_test::put;
using bind_test::Scratch;
using bind_test::slurp;

// Players count from 0. Each of the twelve 48-byte rows becomes a string that ends at its
// terminator.
std::vector<std::string> order(int player)
{
    char tokens[12][48];
    snes_gamepad_read_config_order(player, tokens);
    return std::vector<std::string>(std::begin(tokens), std::end(tokens));
}

// Indexed by position in the Controls list, which is not the launcher's row number: row 9, R, is
// position 11 here, and row 8, L, is position 10.
const std::vector<std::string> kDefaults = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start",
                                            "B",      "A",        "Y",        "X",         "Lb",   "Rb"};

TEST(SnesGamepadOrder, ReadsTheRightKeyOfTheRightSection)
{
    Scratch scratch;  // config.ini in the working directory
    // There is no config.ini yet, and that gives the defaults, not an error.
    EXPECT_EQ(order(0), kDefaults);
    put("config.ini",
        "[KeyMap]\n"
        "Controls = 1, 2, 3\n"
        "[gamepadmap]\n"
        "  # Controls = x\n"
        "controlsp2 = a , b,c,d ,e,f,g,h,i,j,k,l,m,n  # fourteen\r\n"
        "controls\t= one,two, three ,four,five\n"
        "Controls = later, ignored\n");
    // Five names are given, so positions 5 to 11 keep their defaults. The first matching line of
    // the section wins over the later "Controls", and the one under [KeyMap] does not count.
    std::vector<std::string> p1 = kDefaults;
    p1[0] = "one";
    p1[1] = "two";
    p1[2] = "three";
    p1[3] = "four";
    p1[4] = "five";
    EXPECT_EQ(order(0), p1);
    // Fourteen entries are cut to twelve, so m and n are dropped, and the spaces around the names
    // go too.
    EXPECT_EQ(order(1), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}));
}

TEST(SnesGamepadOrder, CapturesAreStoredAndLabelled)
{
    Scratch scratch;
    put("config.ini", "[Video]\nscale = 2\n");
    char labels[16][kBindLabelText] = {};  // player 1's row labels, as the launcher's model holds them
    snes_gamepad_set_button(labels, 0, 9, 1, 10, 0);  // row R ← right shoulder
    EXPECT_EQ(order(0)[11], "Rb");
    EXPECT_STREQ(labels[9], "R1");
    snes_gamepad_set_button(labels, 0, 8, 2, 4, -5);  // a left trigger released: ignored
    snes_gamepad_set_button(labels, 0, 8, 2, 4, 9000);  // row L ← left trigger
    snes_gamepad_set_button(labels, 0, 0, 1, 15, 0);  // no token: ignored
    snes_gamepad_set_button(labels, 0, 12, 1, 0, 0);  // no such row
    // The full list is compared, so a change made by one of the three ignored calls would show.
    std::vector<std::string> expect = kDefaults;
    expect[11] = "Rb";
    expect[10] = "L2";
    EXPECT_EQ(order(0), expect);
    EXPECT_STREQ(labels[8], "L2");
    // One capture stores the whole order, the untouched defaults included, in a new section behind
    // the existing one.
    EXPECT_EQ(slurp("config.ini"),
              "[Video]\nscale = 2\n\n[GamepadMap]\n"
              "Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, L2, Rb\n");
    snes_gamepad_reset_player(0);
    EXPECT_EQ(order(0), kDefaults);
    EXPECT_EQ(order(1), kDefaults);
}

TEST(SnesGamepadOrder, Labels)
{
    // Known names match in any letter case, and unknown ones are shown as written. The 40 digits
    // are cut to 31 characters, which leaves one byte of the 32 for the terminator.
    const std::pair<const char*, const char*> cases[] = {
        {"lb", "L1"},         {"R1", "R1"},     {"l2", "L2"},   {"r3", "R3"},     {"back", "Back"},
        {"DPADUP", "D-Pad Up"}, {"DpadRight", "D-Pad Right"}, {"Turbo", "Turbo"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        char label[32];
        snes_gamepad_label(c.first, label);
        EXPECT_STREQ(label, c.second) << c.first;
    }
}

TEST(GenesisPadLabel, NamesFromSdl)
{
    char label[32];
    // Type 1 is a button, type 2 an axis and type 0 unbound, the same numbers the Genesis store
    // reads from its file.
    genesis_pad_label(1, 0, 0, label);
    EXPECT_STREQ(label, "a");
    genesis_pad_label(2, 1, -1, label);
    EXPECT_STREQ(label, "lefty-");
    genesis_pad_label(2, 4, 1, label);
    EXPECT_STREQ(label, "lefttrigger+");
    // An axis SDL has no name for becomes "axis", and direction 0 gets a plus sign.
    genesis_pad_label(2, 99, 0, label);
    EXPECT_STREQ(label, "axis+");
    genesis_pad_label(0, 0, 0, label);
    EXPECT_STREQ(label, "(unbound)");
    genesis_pad_label(1, 0, 0, nullptr);  // allowed: nothing written
}

// Only the N64 host's screens capture gamepad inputs, and only for a player whose source
// is a gamepad.
TEST(N64PadCapture, OnlyForAGamepadPlayerOfTheN64)
{
    // Source 2 is the gamepad. The id matches in any letter case but as a whole, so "n64x" is
    // refused, and a null id is allowed.
    const struct {
        const char* console_id;
        int source;
        bool pads;
    } cases[] = {
        {"n64", 2, true}, {"N64", 2, true}, {"n64", 1, false}, {"n64", 0, false},
        {"nes", 2, false}, {"n64x", 2, false}, {nullptr, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(n64_binds_capture_pads(c.console_id, c.source), c.pads)
            << (c.console_id ? c.console_id : "(none)") << " source " << c.source;
}

TEST(NesCameraAndZapper, OnlyForTheNesProfile)
{
    bind_test::start_sdl();
    Scratch scratch;
    // Drops what an earlier test loaded, so that the store reads keybinds.ini of this scratch
    // folder.
    tvx_nes_binds_forget();
    NesBindsShown nes{};
    // Starts with empty labels, which the check after the genesis calls relies on.
    NesBindsShown genesis{};

    nes_camera_refresh(&nes, "nes");
    EXPECT_STREQ(nes.camera_label[0], "Keypad 8");
    // 514 stands for a mouse button: it is shown as "Mouse2" and stored as the same number.
    nes_camera_set(&nes, "nes", 3, 514);
    nes_camera_set(&nes, "nes", 4, 0);
    // Camera keys end at index 11, so this call names none.
    nes_camera_set(&nes, "nes", 12, 44);
    EXPECT_STREQ(nes.camera_label[3], "Mouse2");
    EXPECT_STREQ(nes.camera_label[4], "(unbound)");
    EXPECT_EQ(tvx_nes_camera_bind_get("keybinds.ini", 3), 514);

    const std::string before = slurp("keybinds.ini");
    // For another console's profile, neither the file nor the labels may change.
    nes_camera_set(&genesis, "genesis", 0, 44);
    nes_camera_reset(&genesis, "genesis");
    EXPECT_EQ(slurp("keybinds.ini"), before);
    EXPECT_STREQ(genesis.camera_label[0], "");

    nes_camera_reset(&nes, "nes");
    EXPECT_STREQ(nes.camera_label[3], "Keypad 6");
    // The first argument is the mouse switch and the second the crosshair, as the two lines in the
    // file show.
    nes_zapper_store(0, 1);
    const std::string text = slurp("keybinds.ini");
    EXPECT_NE(text.find("mouse = false\n"), std::string::npos);
    EXPECT_NE(text.find("crosshair = true\n"), std::string::npos);
    // Keeps this folder's bindings from reaching a later test.
    tvx_nes_binds_forget();
}

}  // namespace
