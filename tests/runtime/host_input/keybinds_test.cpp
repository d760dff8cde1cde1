// Keyboard binds: keybinds.ini read and written, its path, and the per-frame questions.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/sio/pad.h"
#include "runtime/host_input/psx_keybinds.h"
#include "tests/runtime/host_input/host_input_doubles.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Exercises the keyboard binds: a test loads a text or sets binds, then compares the stored codes,
// the written file, the pad word and the stick bytes with fixed values. The fixture hands
// psx_keybinds_init an input.ini path in a temporary directory, so keybinds.ini lands beside it,
// and replaces the mouse with a settable mask. Binds outlive a test, so each one starts by
// resetting the five players. The enumerators are the input numbers the calls take, 0 to 23, so
// their order has to match names such as 4 for cross.
enum Input { UP, DOWN, LEFT, RIGHT, CROSS, CIRCLE, SQUARE, TRIANGLE, L1, R1, L2, R2, L3, R3, START, SELECT,
             LS_UP, LS_DOWN, LS_LEFT, LS_RIGHT, RS_UP, RS_DOWN, RS_LEFT, RS_RIGHT };

// SDL scancodes indexed by Input, with 0 for unbound. The left-stick entries repeat the arrow keys
// of the d-pad, so one held arrow drives both; the right stick starts without keys.
const int32_t kDefaults[24] = {82, 81, 80, 79, 27, 22, 29, 4, 20, 26, 8, 21, 23, 28, 40, 229,
                               82, 81, 80, 79, 0,  0,  0,  0};

// Held mouse buttons as an SDL_BUTTON mask. A bind code is 512 plus the SDL button number: 513 is
// left, 515 right, 517 the second side button.
uint32_t s_mouse = 0;
uint32_t fake_mouse()
{
    return s_mouse;
}

class Keybinds : public ::testing::Test {
protected:
    test_support::TempDir dir;
    // Key state indexed by scancode, 1 for held. It keeps what the last word() call put there, and
    // the stick and d-pad checks read it afterwards.
    std::array<uint8_t, SDL_NUM_SCANCODES> keys{};

    void SetUp() override
    {
        doubles::start_sdl();
        // Players are numbered from 1 here. The reset also drops second bindings, so nothing set
        // by an earlier test shows through.
        for (int p = 1; p <= 5; ++p)
            psx_keybinds_reset_player(p);
        s_mouse = 0;
        psx_keybinds_set_mouse_source(fake_mouse);
    }
    // Uninstalls fake_mouse, so that s_mouse does not go on feeding the binds after the test.
    void TearDown() override { psx_keybinds_set_mouse_source(nullptr); }

    fs::path ini() const { return dir / "keybinds.ini"; }

    // Writes the text byte for byte, so a "\r\n" reaches the parser as it stands. No input.ini is
    // created: only its directory matters for finding keybinds.ini. The captured output has to be
    // the one "Loaded" line, so a parser that also complained about a bad line would fail here.
    void load(const std::string& text)
    {
        test_support::write_file(ini(), text.data(), text.size());
        testing::internal::CaptureStdout();
        psx_keybinds_init((dir / "input.ini").c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Loaded " + ini().string() + "\n");
    }

    std::string file_text() const
    {
        auto bytes = test_support::read_file(ini());
        return std::string(bytes.begin(), bytes.end());
    }

    // Clears the key state before pressing the given scancodes, so calls do not add up. The result
    // is active low: a pressed input clears its bit, and 0xFFFF means nothing is held. Some tests
    // call it only to fill keys and drop the result.
    int word(std::initializer_list<int> held, int player = 1)
    {
        keys.fill(0);
        for (int sc : held)
            keys[size_t(sc)] = 1;
        return psx_keybinds_pad_word(keys.data(), player);
    }
};

TEST_F(Keybinds, PathBesideTheInputConfiguration)
{
    // Several cases give a relative path, and init writes a missing file. Working inside the
    // temporary directory keeps those files out of the directory the tests were started from.
    test_support::ScopedCwd cwd(dir.path());
    const struct {
        const char* given;
        const char* path;
    } cases[] = {
        {nullptr, "keybinds.ini"},
        {"", "keybinds.ini"},
        {"input.ini", "keybinds.ini"},
        {"/no/such/dir/input.ini", "/no/such/dir/keybinds.ini"},
        {"/no/such/dir/", "/no/such/dir/keybinds.ini"},
        {"C:\\games\\dz\\", "C:\\games\\dz\\keybinds.ini"},
        {"C:\\games\\dz\\input.ini", "C:\\games\\dz\\keybinds.ini"},
        {"/no/such/dir", "/no/such/dir/keybinds.ini"},           // no dot: a directory
        {"/no/such.dir/bin", "/no/such.dir/bin/keybinds.ini"},   // only the last part counts
    };
    for (const auto& c : cases) {
        // What is printed depends on whether the file could be written or was there from an
        // earlier case, so it is swallowed and only the path is compared.
        testing::internal::CaptureStdout();
        psx_keybinds_init(c.given);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string(psx_keybinds_path()), c.path) << (c.given ? c.given : "(null)");
    }
}

TEST_F(Keybinds, ReadingLinesAliasesAndSecondBindings)
{
    psx_keybinds_set_button_alt(1, START, 44); // cleared by a line without a second binding
    // 5 is neither the default 27 nor the 4 that "cross = A" would give, so a surviving 5 shows
    // that the [Player3] section changed nothing and that loading did not reset the player.
    psx_keybinds_set_button(3, CROSS, 5);
    // Some values contain the separators themselves. "Keypad ," is the name of key 133, and
    // "Keypad = (AS400)" of key 134, so the line has to be split at its first equals sign and a
    // comma may belong to a name. At the end, 255 '#' characters precede "cross = Q": a reader
    // that cut the line there would take the rest as a bind and give 20, not 27.
    load("# comment\n"
         "cross = Q\n" // before any section: ignored
         "[player1]\n"
         "  cross = X, Mouse1  \n"
         "start = enter\r\n"
         "select = Right Shift\n"
         "L1 = lmb\n"
         "r1 = Mouse Right, mouse x2\n"
         "l2 = Bogus\n"
         "r2 = esc, SPACE\n"
         "up = \n"
         "nosuch = A\n"
         "no equals\n"
         "; another comment\n"
         "[player2]\n"
         "up = None\ndown = None\nleft = None\nright = None\ncross = None\ncircle = None\n"
         "square = None\ntriangle = None\nl1 = None\nr1 = None\nl2 = None\nr2 = None\nl3 = None\n"
         "r3 = None\nstart = None\nselect = None\nls_up = None\nls_down = None\nls_left = None\n"
         "ls_right = None\nrs_up = None\nrs_down = None\nrs_left = None\nrs_right = None, Tab\n"
         "[Player3]\ncross = A\n"
         "[player6]\ncross = A\n"
         "[player4]\n"
         "cross = ,\n"
         "circle = ,, X\n"
         "square = X, ,\n"
         "triangle = Keypad ,\n"
         "l1 = , X\n"
         "l2 = Keypad = (AS400), Keypad ,\n"
         "[player5]\n" +
         std::string(255, '#') + "cross = Q\n");
    // A second of 0 means no second binding. An unknown name such as "Bogus" and an empty value
    // both unbind the input, while an input without a line, such as player 1's down, keeps its
    // code.
    const struct {
        int player, input;
        int32_t primary, second;
    } expected[] = {
        {1, CROSS, 27, 513},
        {1, START, 40, 0},
        {1, SELECT, 229, 0},
        {1, L1, 513, 0},
        {1, R1, 515, 517},
        {1, L2, 0, 0},
        {1, R2, 41, 44},
        {1, UP, 0, 0},
        {1, DOWN, 81, 0},
        // Every primary None: player 2 gets the default map back, its second binding stays.
        {2, UP, 82, 0},
        {2, CROSS, 27, 0},
        {2, RS_RIGHT, 0, 43},
        // Sections other than player1-player5 are ignored with their lines.
        {3, CROSS, 5, 0},
        // The comma keys.
        {4, CROSS, 54, 0},
        {4, CIRCLE, 54, 27},
        {4, SQUARE, 27, 54},
        {4, TRIANGLE, 133, 0},
        {4, L1, 0, 27},
        {4, L2, 134, 133},
        // An over-long line is passed over whole; its tail is not a line of its own.
        {5, CROSS, 27, 0},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(psx_keybinds_get_button(e.player, e.input), e.primary)
            << "player " << e.player << " " << psx_keybinds_button_name(e.input);
        EXPECT_EQ(psx_keybinds_get_button_alt(e.player, e.input), e.second)
            << "player " << e.player << " " << psx_keybinds_button_name(e.input) << " (second)";
    }
}

TEST_F(Keybinds, WrittenFileTable)
{
    test_support::ScopedCwd cwd(dir.path());
    testing::internal::CaptureStdout();
    psx_keybinds_init((dir / "input.ini").c_str()); // missing: written with the defaults
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Wrote " + ini().string() + "\n");

    // Compared byte for byte with the written file, so any change to the header's wording has to
    // be made here as well.
    std::string header =
        "# DUREzavor Keyboard Keybinds (keyboard -> DualShock).\n"
        "# Edit values and restart, or rebind live in the launcher's Controls page.\n"
        "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
        "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
        "# Backspace, Escape, Backslash. Use \"None\" to leave an input unbound.\n"
        "# Mouse buttons also bind: Mouse1 (left), Mouse2 (middle), Mouse3 (right),\n"
        "# Mouse4/Mouse5 (side); aliases LMB, MMB, RMB.\n"
        "# Each input accepts an optional SECOND binding after a comma - both\n"
        "# assert the input:  cross = X, Mouse1\n"
        "#\n"
        "# Buttons: up/down/left/right, cross/circle/square/triangle, l1/r1/l2/r2,\n"
        "# l3/r3 (stick clicks), start/select. ls_* / rs_* are the left/right\n"
        "# analog-stick DIRECTIONS driven from the keyboard (analog pad modes).\n"
        "#\n"
        "# Every player slot defaults to the same keyboard map. Rebind per slot\n"
        "# for simultaneous multi-keyboard play (route a port to \"Keyboard\").\n"
        "\n";
    // Names are padded to ten columns before the equals sign, and a blank line closes each
    // section. An input without a second binding gets no comma.
    std::string player =
        "up        = Up\n"
        "down      = Down\n"
        "left      = Left\n"
        "right     = Right\n"
        "cross     = X\n"
        "circle    = S\n"
        "square    = Z\n"
        "triangle  = A\n"
        "l1        = Q\n"
        "r1        = W\n"
        "l2        = E\n"
        "r2        = R\n"
        "l3        = T\n"
        "r3        = Y\n"
        "start     = Return\n"
        "select    = Right Shift\n"
        "ls_up     = Up\n"
        "ls_down   = Down\n"
        "ls_left   = Left\n"
        "ls_right  = Right\n"
        "rs_up     = None\n"
        "rs_down   = None\n"
        "rs_left   = None\n"
        "rs_right  = None\n"
        "\n";
    std::string expected = header;
    for (int p = 1; p <= 5; ++p)
        expected += "[player" + std::to_string(p) + "]\n" + player;
    EXPECT_EQ(file_text(), expected);

    psx_keybinds_set_button_alt(2, CROSS, 513);
    psx_keybinds_set_button(2, CIRCLE, 517);
    psx_keybinds_set_button(2, SQUARE, 0);
    // A code without a name cannot be spelled in the file, so it is written as None; its second
    // binding is still kept, which gives "None, Space".
    psx_keybinds_set_button(2, TRIANGLE, 300); // a scancode without a name
    psx_keybinds_set_button_alt(2, TRIANGLE, 44);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(psx_keybinds_save());
    testing::internal::GetCapturedStdout();
    std::string text = file_text();
    size_t p2 = text.find("[player2]\n");
    // Stops the test when the section is absent, because substr with npos as its start would
    // throw.
    ASSERT_NE(p2, std::string::npos);
    // The four lines are searched as one string, which also fixes their order. The search starts
    // at player 2's section, past player 1's unchanged one.
    EXPECT_NE(text.find("cross     = X, Mouse1\n"
                        "circle    = Mouse5\n"
                        "square    = None\n"
                        "triangle  = None, Space\n",
                        p2),
              std::string::npos)
        << text.substr(p2, 200);
}

TEST_F(Keybinds, EveryNamedKeyRoundTripsAsPrimaryAndSecond)
{
    std::vector<int32_t> codes;
    // Starts at 1 because 0 stands for unbound and would not test a name.
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
        // SDL returns an empty string for a scancode without a name. A name that leads back to
        // another scancode could not be restored from the file, so that code is left out.
        const char* name = SDL_GetScancodeName(SDL_Scancode(sc));
        // 158 shares the name "Return" with 40, the key every file means by it.
        if (*name && SDL_GetScancodeFromName(name) == sc)
            codes.push_back(sc);
    }
    for (int32_t mouse = KEYBIND_MOUSE_FIRST; mouse <= KEYBIND_MOUSE_LAST; ++mouse)
        codes.push_back(mouse);
    // An empty list would skip the loop below and let the test pass without checking anything.
    ASSERT_GT(codes.size(), 200u);

    // One round fills each slot of five players with 24 inputs, 120 codes, and the next round goes
    // on where it stopped. The last round wraps round to the start of the list.
    for (size_t start = 0; start < codes.size(); start += 5 * 24) {
        int32_t written[5][24][2];
        for (int p = 0; p < 5; ++p) {
            for (int i = 0; i < 24; ++i) {
                // Position in the running list of codes: with start 120, the second player's input
                // 2 gets k = 120 + 24 + 2 = 146.
                size_t k = start + size_t(p * 24 + i);
                written[p][i][0] = codes[k % codes.size()];
                // Every third input has no second binding, so lines with and without a comma are
                // mixed. The others take a code far from the primary: k = 1 pairs entry 1 with
                // entry 10.
                written[p][i][1] = (i % 3 == 0) ? 0 : codes[(k * 7 + 3) % codes.size()];
                psx_keybinds_set_button(p + 1, i, written[p][i][0]);
                psx_keybinds_set_button_alt(p + 1, i, written[p][i][1]);
            }
        }
        // The file has to be gone, or the init below would load it over the binds just set instead
        // of writing them. In the first round there is nothing to remove, which is no error.
        fs::remove(ini());
        testing::internal::CaptureStdout();
        psx_keybinds_init((dir / "input.ini").c_str()); // missing: writes the binds in memory
        testing::internal::GetCapturedStdout();
        // Overwrites both bindings of each slot with 9, so that values matching afterwards can
        // only have come from the file.
        for (int p = 1; p <= 5; ++p)
            for (int i = 0; i < 24; ++i) {
                psx_keybinds_set_button(p, i, 9);
                psx_keybinds_set_button_alt(p, i, 9);
            }
        testing::internal::CaptureStdout();
        // The file exists now, so this second init reads it. No primary written is 0, so the rule
        // that restores the defaults for an all-None player does not interfere.
        psx_keybinds_init((dir / "input.ini").c_str());
        testing::internal::GetCapturedStdout();
        for (int p = 0; p < 5; ++p)
            for (int i = 0; i < 24; ++i) {
                EXPECT_EQ(psx_keybinds_get_button(p + 1, i), written[p][i][0])
                    << psx_keybinds_code_text(written[p][i][0]);
                EXPECT_EQ(psx_keybinds_get_button_alt(p + 1, i), written[p][i][1])
                    << psx_keybinds_code_text(written[p][i][1]);
            }
    }
}

TEST_F(Keybinds, FilesThatCannotBeUsed)
{
    // Nowhere to write: the defaults stay in memory, nothing is said, save reports failure.
    testing::internal::CaptureStdout();
    // The parent directory does not exist, so the file can be neither read nor created.
    psx_keybinds_init((dir / "missing-dir" / "input.ini").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(psx_keybinds_get_button(1, CROSS), 27);
    EXPECT_FALSE(psx_keybinds_save());

    // A file that exists but cannot be opened is the player's: never replaced.
    fs::create_symlink("keybinds.ini", ini()); // a link to itself
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    psx_keybinds_init((dir / "input.ini").c_str());
    // Neither "Loaded" nor "Wrote" may appear; the problem is reported on stderr alone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
    // is_symlink looks at the link itself. Had the file been replaced by a fresh one, a regular
    // file would stand here.
    EXPECT_TRUE(fs::is_symlink(ini()));
}

TEST_F(Keybinds, PadWordSticksAndDpad)
{
    EXPECT_EQ(word({}), 0xFFFF);
    EXPECT_EQ(word({SDL_SCANCODE_X}), 0xFFFF & ~PAD_BTN_CROSS);
    EXPECT_EQ(word({SDL_SCANCODE_RETURN, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_Q}),
              0xFFFF & ~(PAD_BTN_START | PAD_BTN_SELECT | PAD_BTN_L1));
    // The arrows are also the left stick's keys, but the word has bits for the d-pad only; the
    // stick push is read through psx_keybinds_sticks.
    EXPECT_EQ(word({SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}), 0xFFFF & ~(PAD_BTN_UP | PAD_BTN_LEFT));
    // -1 lies outside the 16-bit range of a word, so a bad player or missing key state cannot be
    // mistaken for released buttons.
    EXPECT_EQ(word({}, 0), -1);
    EXPECT_EQ(word({}, 6), -1);
    EXPECT_EQ(psx_keybinds_pad_word(nullptr, 1), -1);

    // A second binding presses the input too; so does a mouse button.
    psx_keybinds_set_button_alt(1, CROSS, 513);
    psx_keybinds_set_button(2, CIRCLE, 515);
    EXPECT_EQ(word({}), 0xFFFF);
    // The mask is shared by the players: left is code 513, player 1's second cross, and right is
    // 515, player 2's circle, so each player reacts to one of them.
    s_mouse = SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_RIGHT);
    EXPECT_EQ(word({}), 0xFFFF & ~PAD_BTN_CROSS);
    EXPECT_EQ(word({}, 2), 0xFFFF & ~PAD_BTN_CIRCLE);
    s_mouse = 0;
    // Codes outside the key and mouse ranges are never held.
    psx_keybinds_set_button(1, SQUARE, 600);
    // -4 and 600 would index outside the key array if they were used as scancodes. Key A, held
    // below, was triangle's default and no longer presses it.
    psx_keybinds_set_button(1, TRIANGLE, -4);
    EXPECT_EQ(word({SDL_SCANCODE_A}), 0xFFFF);

    // The bytes are left x, left y, right x, right y. Starting from 1 to 4 shows which ones a call
    // leaves alone: left and right held change only the first, giving ff020304.
    uint8_t sticks[4] = {1, 2, 3, 4};
    word({SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT});
    psx_keybinds_sticks(keys.data(), 1, sticks);
    EXPECT_EQ(test_support::hex(sticks, 4), "ff020304") << "both held: the second of the pair wins";
    psx_keybinds_set_button(1, RS_UP, SDL_SCANCODE_I);
    psx_keybinds_set_button(1, RS_DOWN, SDL_SCANCODE_K);
    word({SDL_SCANCODE_UP, SDL_SCANCODE_I});
    psx_keybinds_sticks(keys.data(), 1, sticks);
    EXPECT_EQ(test_support::hex(sticks, 4), "ff000300");
    word({SDL_SCANCODE_DOWN, SDL_SCANCODE_I, SDL_SCANCODE_K});
    psx_keybinds_sticks(keys.data(), 1, sticks);
    EXPECT_EQ(test_support::hex(sticks, 4), "ffff03ff");
    psx_keybinds_sticks(keys.data(), 7, sticks); // a bad player changes nothing
    EXPECT_EQ(test_support::hex(sticks, 4), "ffff03ff");

    word({SDL_SCANCODE_X});
    EXPECT_EQ(psx_keybinds_dpad_active(keys.data(), 1), 0);
    word({SDL_SCANCODE_DOWN});
    EXPECT_NE(psx_keybinds_dpad_active(keys.data(), 1), 0);
    // Down is still held, so the 0 comes from the bad player number and not from idle keys.
    EXPECT_EQ(psx_keybinds_dpad_active(keys.data(), 0), 0);
    EXPECT_EQ(psx_keybinds_dpad_active(nullptr, 1), 0);
}

TEST_F(Keybinds, AccessorsAndTheirRanges)
{
    EXPECT_EQ(psx_keybinds_button_count(), 24);
    EXPECT_STREQ(psx_keybinds_button_name(4), "cross");
    EXPECT_STREQ(psx_keybinds_button_label(4), "Cross (X)");
    EXPECT_STREQ(psx_keybinds_button_label(23), "R-Stick Right");
    EXPECT_STREQ(psx_keybinds_button_name(24), "?");
    EXPECT_STREQ(psx_keybinds_button_label(-1), "?");

    // psx_keybinds_get returns one flat table with 24 codes per player, so index 2 * 24 + i is
    // input i of player 3.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(psx_keybinds_get()[2 * 24 + i], kDefaults[i]) << psx_keybinds_button_name(i);
    psx_keybinds_set_button(6, CROSS, 9);
    psx_keybinds_set_button(1, 24, 9);
    EXPECT_EQ(psx_keybinds_get_button(6, CROSS), 0);
    EXPECT_EQ(psx_keybinds_get_button(1, 24), 0);
    // Player 1's cross is unchanged, so the two rejected writes did not land in a neighbouring
    // slot.
    EXPECT_EQ(psx_keybinds_get_button(1, CROSS), 27);

    // A player outside 1-5 addresses player 1's second bindings.
    psx_keybinds_set_button_alt(9, CROSS, 44);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, CROSS), 44);
    EXPECT_EQ(psx_keybinds_get_button_alt(0, CROSS), 44);
    psx_keybinds_set_button_alt(1, 30, 44);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, 30), 0);

    psx_keybinds_set_button(1, CROSS, 9);
    // Clears both columns: the 9 just set, and the 44 that came in above through player 9.
    psx_keybinds_reset_player(1);
    EXPECT_EQ(psx_keybinds_get_button(1, CROSS), 27);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, CROSS), 0);
}

} // namespace
