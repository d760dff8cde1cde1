// The binding stores of other consoles' hosts: each reads a file written by hand, round-trips
// its own file byte-exact, keeps the lines it does not own, and never writes over a file it
// could not read.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console_binds/gb_binds.h"
#include "console_binds/genesis_binds.h"
#include "console_binds/keybinds.h"
#include "console_binds/n64_binds.h"
#include "console_binds/nes_binds.h"
#include "tests/console_binds/bind_test_support.h"

namespace {

using bind_test::put;
using bind_test::Scratch;
using bind_test::slurp;

// Whether this process is kept out of a file with mode 0 (root is not).
bool unreadable_files_possible(const std::string& path)
{
    // Tries it on a probe file that is deleted at the end, so the path must not name a file the
    // test still needs.
    put(path, "x");
    ::chmod(path.c_str(), 0);
    const bool blocked = ::access(path.c_str(), R_OK) != 0;
    ::chmod(path.c_str(), 0600);
    std::remove(path.c_str());
    return blocked;
}

// ---- N64 -------------------------------------------------------------------------------

class N64Binds : public ::testing::Test {
protected:
    // The store keeps its bindings between calls. Forgetting them makes the next call read this
    // test's file, and keeps them from the test that runs after.
    void SetUp() override { tvx_n64_binds_forget(); }
    void TearDown() override { tvx_n64_binds_forget(); }
    std::pair<uint32_t, int32_t> get(int device, int input, int slot)
    {
        // Both start at 99, which no test expects, so an out parameter left unwritten shows up as
        // a mismatch.
        uint32_t kind = 99;
        int32_t code = 99;
        tvx_n64_binds_get(path_.c_str(), device, input, slot, &kind, &code);
        return {kind, code};
    }
    Scratch scratch_;
    // Must stay below scratch_: members are initialized in order of declaration, and this one
    // needs the folder.
    std::string path_ = (scratch_ / "input.cfg").string();
};

TEST_F(N64Binds, HandWrittenFileIsReadLineByLine)
{
    put(path_,
        "# my own notes\n"
        "kb.Z.0=key:44\n"            // Space, and the default alternate goes
        "kb.A.1=key:5\n"
        "kb.A.0=key:6\n"             // slot 0 after slot 1 clears the alternate
        "kb.B.0=key:7\n"
        "kb.B.1=key:9\n"             // slot 1 after slot 0 stays
        "kb.a.0=key:10\n"            // lower-case input: ignored
        "KB.L.0=key:11\n"            // upper-case device: ignored
        "kb.R.2=key:12\n"            // slot 2: ignored
        "kb.START.0= key:13\n"       // space after '=': ignored
        "kb.C_UP.0 =key:14\n"        // space before '=': harmless
        "pad.DPAD_UP.0=joyaxis-:3\n"
        "pad.DPAD_UP.1=none\n");
    EXPECT_EQ(get(0, 2, 0), std::make_pair(1u, 44));
    // The defaults give Z two keys, 225 and 44. A line for slot 0 replaces the pair, so slot 1
    // reads as unbound, which is kind 0 with code -1.
    EXPECT_EQ(get(0, 2, 1), std::make_pair(0u, -1));
    EXPECT_EQ(get(0, 0, 0), std::make_pair(1u, 6));
    // The order of lines matters: A's slot 1 line came first and was cleared by the slot 0 line
    // after it, while B's stood in the other order and keeps its 9.
    EXPECT_EQ(get(0, 0, 1), std::make_pair(0u, -1));
    EXPECT_EQ(get(0, 1, 1), std::make_pair(1u, 9));
    EXPECT_EQ(get(0, 8, 0), std::make_pair(1u, 20));   // L keeps Q
    EXPECT_EQ(get(0, 9, 0), std::make_pair(1u, 8));    // R keeps E
    EXPECT_EQ(get(0, 3, 0), std::make_pair(1u, 40));   // START keeps Return
    EXPECT_EQ(get(0, 10, 0), std::make_pair(1u, 14));
    // "joyaxis-" reads as kind 7, and the number after the colon is the axis.
    EXPECT_EQ(get(1, 4, 0), std::make_pair(7u, 3));
    // The file has no line for this input, so both of its slots keep their defaults.
    EXPECT_EQ(get(1, 2, 1), std::make_pair(3u, 5));    // pad Z alternate: the default
    // An index out of range still has to write both out parameters, here 0 and -1 over the 99s.
    EXPECT_EQ(get(2, 0, 0), std::make_pair(0u, -1));   // invalid device
    EXPECT_EQ(get(0, 18, 0), std::make_pair(0u, -1));  // invalid input
}

TEST_F(N64Binds, OwnFileRoundTripsAndForeignLinesSurviveAnEdit)
{
    tvx_n64_binds_reset_device(path_.c_str(), 0);  // writes the whole file from the defaults
    const std::string written = slurp(path_);
    EXPECT_EQ(written.rfind("# durezavor input bindings", 0), 0u);
    // The leading newline ties the match to the start of a line, and the two lines in a row fix
    // the order of the slots.
    EXPECT_NE(written.find("\nkb.Z.0=key:225\nkb.Z.1=key:44\n"), std::string::npos);
    EXPECT_NE(written.find("\npad.C_UP.0=axis-:3\n"), std::string::npos);

    // Forgetting forces a real read of the file. Resetting the pad to its defaults then writes it
    // again, and equal text shows that nothing was lost or respelled on the way.
    tvx_n64_binds_forget();
    tvx_n64_binds_init(path_.c_str());
    tvx_n64_binds_reset_device(path_.c_str(), 1);
    EXPECT_EQ(slurp(path_), written);

    put(path_, written + "# kept comment\nfuture.thing=1\n");
    // The edit starts with nothing loaded, so the bindings and the two foreign lines all have to
    // come from the file.
    tvx_n64_binds_forget();
    tvx_n64_binds_set(path_.c_str(), 0, 0, 0, 0, -1);  // unbinding removes the line
    const std::string edited = slurp(path_);
    EXPECT_EQ(edited.find("kb.A.0="), std::string::npos);
    EXPECT_NE(edited.find("\n# kept comment\nfuture.thing=1\n"), std::string::npos);
}

TEST_F(N64Binds, AllUnboundLeavesOnlyTheHeader)
{
    // Two devices, 18 inputs and two slots are the full valid range, 72 calls in all.
    for (int device = 0; device < 2; ++device)
        for (int input = 0; input < 18; ++input)
            for (int slot = 0; slot < 2; ++slot)
                tvx_n64_binds_set(path_.c_str(), device, input, slot, 0, -1);
    const std::string text = slurp(path_);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    // A binding left behind would add a fifth line. The next check looks at the first "=" alone
    // and would miss it.
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(text.find("="), text.find("<field>") - 1);  // the only "=" is the header's
}

TEST_F(N64Binds, Labels)
{
    struct Case {
        uint32_t kind;
        int32_t code;
        const char* label;
    };
    // Kind and code decide the text together: kind 4 with axis 1 is "L-Stick Up", but with axis 4,
    // a trigger, it is "LT" without a direction. Codes that have no name get a general text, as
    // button 20 gets "Button". Kind 0, unbound, and the unknown kind 9 both give a dash, written
    // here as its UTF-8 bytes.
    const Case cases[] = {
        {4, 1, "L-Stick Up"}, {3, 0, "L-Stick Right"}, {4, 4, "LT"},  {3, 9, "Axis+"}, {2, 20, "Button"},
        {2, 10, "RB"},        {2, 14, "D-Pad Right"},  {0, 0, "\xE2\x80\x94"},       {9, 1, "\xE2\x80\x94"},
        {5, 3, "Btn 3"},      {6, 2, "Axis 2+"},       {7, 2, "Axis 2-"}, {1, 27, "X"}, {1, 0, "Key 0"},
    };
    for (const Case& c : cases) {
        char label[32];
        tvx_n64_binds_label(c.kind, c.code, label, sizeof label);
        EXPECT_STREQ(label, c.label) << c.kind << " " << c.code;
    }
    // Four bytes hold three characters and the terminator, so the label is cut to fit.
    char small[4];
    tvx_n64_binds_label(4, 1, small, sizeof small);
    EXPECT_STREQ(small, "L-S");
}

TEST_F(N64Binds, AnUnreadableFileIsNeverReplaced)
{
    if (!unreadable_files_possible((scratch_ / "probe").string()))
        GTEST_SKIP() << "this user reads every file";
    put(path_, "kb.A.0=key:5\n");
    ::chmod(path_.c_str(), 0200);
    // With mode 0200 the file can be written but not read. An overwrite would therefore succeed if
    // the store tried one, and the unchanged text shows that it did not.
    tvx_n64_binds_set(path_.c_str(), 0, 0, 0, 1, 6);
    ::chmod(path_.c_str(), 0600);
    EXPECT_EQ(slurp(path_), "kb.A.0=key:5\n");
}

// ---- NES -------------------------------------------------------------------------------

class NesBinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the file spells keys by SDL's names.
        bind_test::start_sdl();
        tvx_nes_binds_forget();
    }
    void TearDown() override { tvx_nes_binds_forget(); }
    Scratch scratch_;
    std::string path_ = (scratch_ / "keybinds.ini").string();
};

TEST_F(NesBinds, MissingFileGetsTheDefaultFileWhichReadsBackTheSame)
{
    tvx_nes_binds_init(path_.c_str());
    const std::string text = slurp(path_);
    EXPECT_EQ(text.rfind("# NES Controller Keybinds\n", 0), 0u);
    EXPECT_NE(text.find("[player1]\na = Z\nb = X\nselect = \\\nstart = Return\nup = Up\n"), std::string::npos);
    EXPECT_NE(text.find("[zapper]\n"), std::string::npos);
    EXPECT_NE(text.find("mouse = true\n"), std::string::npos);
    EXPECT_NE(text.find("toggle = Keypad 0\n"), std::string::npos);
    EXPECT_NE(text.find("[gamepad2]\na = a,b\n"), std::string::npos);
    // Players count from 0 here, so this is select of [player2]; 229 is SDL's scancode for Right
    // Shift.
    EXPECT_EQ(tvx_nes_binds_get(path_.c_str(), 1, 7), 229);
    tvx_nes_binds_forget();
    tvx_nes_binds_init(path_.c_str());  // a complete file: nothing is added
    EXPECT_EQ(slurp(path_), text);
    // Camera keys have an index range of their own, apart from the players' inputs, though they
    // share the file.
    EXPECT_EQ(tvx_nes_camera_bind_get(path_.c_str(), 6), 87);
}

TEST_F(NesBinds, HandWrittenFile)
{
    put(path_,
        "; my file\n"
        "[player1]\n"
        "a = eNtEr\n"
        "b = None\n"
        "up = NoSuchKey\n"
        "[zapper]\n"
        "mouse = YES\n"
        "crosshair = on\n"
        "[player3]\n"
        "start = Space\n"
        "[Player1]\n"
        "select = Space\n"
        "[gamepad1]\n"
        "a = a\n");
    tvx_nes_binds_init(path_.c_str());
    // Input 4 is the button a. "Enter" stands for Return, scancode 40, in any letter case.
    EXPECT_EQ(tvx_nes_binds_get(path_.c_str(), 0, 4), 40);  // alias
    EXPECT_EQ(tvx_nes_binds_get(path_.c_str(), 0, 5), 0);
    // A name SDL does not know unbinds the input, as None does; up does not fall back to its
    // default.
    EXPECT_EQ(tvx_nes_binds_get(path_.c_str(), 0, 0), 0);
    EXPECT_EQ(tvx_nes_binds_get(path_.c_str(), 0, 7), 49);  // [Player1] is not [player1]
    EXPECT_EQ(tvx_nes_binds_get(path_.c_str(), 1, 6), 49);  // [player3] changed nobody
    // Set to -1 so that a switch the call leaves unwritten cannot pass for off.
    int mouse = -1, crosshair = -1;
    tvx_nes_zapper_get(path_.c_str(), &mouse, &crosshair);
    // YES counts for the mouse switch, while "on" does not turn the crosshair on.
    EXPECT_EQ(mouse, 1);
    EXPECT_EQ(crosshair, 0);
    // The file lacked [camera]: all twelve keys were appended; the rest is unchanged.
    const std::string text = slurp(path_);
    EXPECT_EQ(text.rfind("; my file\n[player1]\na = eNtEr\n", 0), 0u);
    EXPECT_NE(text.find("[gamepad1]\na = a\n"), std::string::npos);
    EXPECT_NE(text.find("[camera]\nlook_up = Keypad 8\n"), std::string::npos);
    EXPECT_NE(text.find("toggle = Keypad 0\n"), std::string::npos);
}

TEST_F(NesBinds, EditsWriteSingleKeys)
{
    tvx_nes_binds_init(path_.c_str());
    // Scancode 0 means unbound and appears in the file as the word None.
    tvx_nes_binds_set(path_.c_str(), 1, 6, 0);
    tvx_nes_camera_bind_set(path_.c_str(), 11, 44);
    // Any flag but 0 would do for on: the 7 is stored as the word true, not as a number.
    tvx_nes_zapper_set(path_.c_str(), 0, 7);
    const std::string text = slurp(path_);
    EXPECT_NE(text.find("[player2]\na = K\nb = L\nselect = Right Shift\nstart = None\n"), std::string::npos);
    EXPECT_NE(text.find("toggle = Space\n"), std::string::npos);
    EXPECT_NE(text.find("mouse = false\n"), std::string::npos);
    EXPECT_NE(text.find("crosshair = true\n"), std::string::npos);
    // From here on the values come from the file, which shows that the edits were stored and not
    // just remembered.
    tvx_nes_binds_forget();
    EXPECT_EQ(tvx_nes_binds_get(path_.c_str(), 1, 6), 0);
    EXPECT_EQ(tvx_nes_camera_bind_get(path_.c_str(), 11), 44);
    tvx_nes_camera_bind_reset(path_.c_str());
    tvx_nes_binds_reset(path_.c_str(), 1);
    EXPECT_EQ(tvx_nes_camera_bind_get(path_.c_str(), 11), 98);
    EXPECT_NE(slurp(path_).find("select = Right Shift\nstart = \\\n"), std::string::npos);
    // One past the end of each range reads as 0: players are 0 and 1, camera keys 0 to 11.
    EXPECT_EQ(tvx_nes_binds_get(path_.c_str(), 2, 0), 0);
    EXPECT_EQ(tvx_nes_camera_bind_get(path_.c_str(), 12), 0);
}

// ---- Genesis ---------------------------------------------------------------------------

class GenesisBinds : public ::testing::Test {
protected:
    void SetUp() override { tvx_genesis_binds_forget(); }
    void TearDown() override { tvx_genesis_binds_forget(); }
    Scratch scratch_;
    std::string path_ = (scratch_ / "settings.ini").string();
};

TEST_F(GenesisBinds, HandWrittenFile)
{
    put(path_,
        "[video]\n"
        "scale = 3\n"
        "[input.p1]\n"
        "  key.Up = 26\r\n"
        "key.Down = abc\n"
        "pad.A = none\n"
        "pad.B = axis:3:-\n"
        "pad.C = axis:2:+\n"
        "pad.Start = axis:5\n"
        "pad.X = button:7\n"
        "pad.Y = garbage\n"
        "key.up = 99\n"
        "[Input.p2]\n"
        "key.Up = 5\n");
    tvx_genesis_binds_init(path_.c_str());
    // The indent and the carriage return do no harm. The later "key.up = 99" changes nothing,
    // since names here must match in letter case.
    EXPECT_EQ(tvx_genesis_binds_get_key(path_.c_str(), 0, 0), 26);
    // Text that is not a number gives 0, not the default of 81.
    EXPECT_EQ(tvx_genesis_binds_get_key(path_.c_str(), 0, 1), 0);
    EXPECT_EQ(tvx_genesis_binds_get_key(path_.c_str(), 1, 0), 12);  // [Input.p2] is not read
    struct Pad {
        int button;
        int32_t type, index, direction;
    };
    // Buttons 4 to 9 are the pad lines above, from A to Y. Type 1 is a button and type 2 an axis,
    // so "axis:3:-" reads as 2, 3, -1, and "axis:5" without a sign counts as positive. Garbage
    // unbinds as none does, while button 10, which the file leaves out, keeps its default.
    const Pad pads[] = {{4, 0, 0, 0}, {5, 2, 3, -1}, {6, 2, 2, 1}, {7, 2, 5, 1}, {8, 1, 7, 0}, {9, 0, 0, 0},
                        {10, 1, 10, 0}};
    for (const Pad& p : pads) {
        // The -9 matches no expected value, so each of the three has to be written by the call.
        int32_t type = -9, index = -9, direction = -9;
        tvx_genesis_binds_get_pad(path_.c_str(), 0, p.button, &type, &index, &direction);
        EXPECT_EQ(type, p.type) << p.button;
        EXPECT_EQ(index, p.index) << p.button;
        EXPECT_EQ(direction, p.direction) << p.button;
    }
}

TEST_F(GenesisBinds, EditsRewriteOnlyThePlayersSection)
{
    const std::string original =
        "[video]\nscale = 3\n\n[input.p1]\n# key.Up = 1\nkey.Up = 26\nextra = kept\n\n[audio]\nvolume = 5\n";
    put(path_, original);
    tvx_genesis_binds_set_key(path_.c_str(), 0, 0, 30);
    std::string text = slurp(path_);
    // The key changes in place, and the commented-out key.Up above it is left alone. Keys the
    // section lacked follow its last line, starting with key.Down.
    EXPECT_EQ(text.rfind("[video]\nscale = 3\n\n[input.p1]\n# key.Up = 1\nkey.Up = 30\nextra = kept\nkey.Down = 81\n", 0),
              0u);
    // The added lines end before the blank line, so [audio] keeps its distance and its content.
    EXPECT_NE(text.find("pad.Mode = button:4\n\n[audio]\nvolume = 5\n"), std::string::npos);

    // Player 2 has no section yet: one is appended with all 24 lines.
    tvx_genesis_binds_set_pad(path_.c_str(), 1, 4, 2, 4, -200);
    text = slurp(path_);
    const size_t p2 = text.find("volume = 5\n\n[input.p2]\nkey.Up = 12\n");
    ASSERT_NE(p2, std::string::npos);
    // Of the direction, just the sign is kept: -200 is stored as "-" and reads back as -1 further
    // down.
    EXPECT_NE(text.find("pad.A = axis:4:-\n", p2), std::string::npos);
    int lines_after = 0;
    for (size_t i = text.find("[input.p2]"); i < text.size(); ++i)
        lines_after += text[i] == '\n';
    // The heading and its 24 binding lines. Counting to the end of the file works because the new
    // section comes last.
    EXPECT_EQ(lines_after, 25);

    // The store's own file reads back and rewrites byte-exact.
    tvx_genesis_binds_forget();
    tvx_genesis_binds_init(path_.c_str());
    int32_t type = 0, index = 0, direction = 0;
    tvx_genesis_binds_get_pad(path_.c_str(), 1, 4, &type, &index, &direction);
    EXPECT_EQ(direction, -1);
    // Both edits set the value already stored, so any difference in the text would come from the
    // rewriting itself.
    tvx_genesis_binds_set_key(path_.c_str(), 1, 0, 12);
    tvx_genesis_binds_set_key(path_.c_str(), 0, 0, 30);
    EXPECT_EQ(slurp(path_), text);
    tvx_genesis_binds_reset(path_.c_str(), 0);
    EXPECT_EQ(tvx_genesis_binds_get_key(path_.c_str(), 0, 0), 82);
}

// ---- Game Boy --------------------------------------------------------------------------

class GbBinds : public ::testing::Test {
protected:
    void SetUp() override { tvx_gb_binds_forget(); }
    void TearDown() override { tvx_gb_binds_forget(); }
    Scratch scratch_;
    std::string path_ = (scratch_ / "runtime_prefs.ini").string();
};

TEST_F(GbBinds, HandWrittenFileAndOtherPreferencesKept)
{
    put(path_,
        "volume=7\n"
        "keyboard.a.0 = key:44\n"
        "keyboard.b.0=key:\n"
        "KEYBOARD.START.0=key:5\n"
        "  # keyboard.up.0=key:9\n"
        "keyboard.select.0=none\n"
        "keyboard.down.0=whatever\n"
        "scale=2");
    tvx_gb_binds_init(path_.c_str());
    // Index 4 is a; spaces around the "=" are accepted.
    EXPECT_EQ(tvx_gb_binds_get(path_.c_str(), 4), 44);
    // "key:" without a number means unbound. Compare index 1, down, where unreadable text leaves
    // the default of 81.
    EXPECT_EQ(tvx_gb_binds_get(path_.c_str(), 5), 0);
    // Index 6 is start. The upper-case line is not taken for it, so it keeps its default, 40.
    EXPECT_EQ(tvx_gb_binds_get(path_.c_str(), 6), 40);
    EXPECT_EQ(tvx_gb_binds_get(path_.c_str(), 0), 82);
    EXPECT_EQ(tvx_gb_binds_get(path_.c_str(), 7), 0);
    EXPECT_EQ(tvx_gb_binds_get(path_.c_str(), 1), 81);
    // The valid indexes are 0 to 7; one past them reads as unbound.
    EXPECT_EQ(tvx_gb_binds_get(path_.c_str(), 8), 0);

    tvx_gb_binds_set(path_.c_str(), 0, 26);
    // Lines the store recognizes are respelled where they stand: the spaces around "=" go, "key:"
    // becomes none and "whatever" becomes the default key. Other lines stay as they were, and the
    // last one gains its missing newline. Bindings without a recognized line, up, left, right and
    // start, are added at the end.
    EXPECT_EQ(slurp(path_),
              "volume=7\n"
              "keyboard.a.0=key:44\n"
              "keyboard.b.0=none\n"
              "KEYBOARD.START.0=key:5\n"
              "  # keyboard.up.0=key:9\n"
              "keyboard.select.0=none\n"
              "keyboard.down.0=key:81\n"
              "scale=2\n"
              "keyboard.up.0=key:26\n"
              "keyboard.left.0=key:80\n"
              "keyboard.right.0=key:79\n"
              "keyboard.start.0=key:40\n");
    const std::string own = slurp(path_);
    tvx_gb_binds_forget();
    // The same edit on a freshly read file must find the lines added before and not add them
    // twice.
    tvx_gb_binds_set(path_.c_str(), 0, 26);
    EXPECT_EQ(slurp(path_), own);
    tvx_gb_binds_reset(path_.c_str());
    EXPECT_EQ(tvx_gb_binds_get(path_.c_str(), 4), 29);
    EXPECT_NE(slurp(path_).find("keyboard.a.0=key:29\n"), std::string::npos);
}

// ---- Generic keybinds ------------------------------------------------------------------

class GenericKeybinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        bind_test::start_sdl();
        // The bindings outlive a test, so both players go back to their defaults first. Players
        // count from 1 here, unlike in the NES and Genesis stores.
        tavrixui_keybinds_reset_player(1);
        tavrixui_keybinds_reset_player(2);
    }
    Scratch scratch_;
};

TEST_F(GenericKeybinds, DefaultFileRoundTripsAndAHintPlacesIt)
{
    // No game.exe is created: the hint's folder is what counts, and keybinds.ini is placed in it.
    const std::string hint = (scratch_ / "sub" / "game.exe").string();
    std::filesystem::create_directories(scratch_ / "sub");
    tavrixui_keybinds_init(hint.c_str());
    const std::string path = (scratch_ / "sub" / "keybinds.ini").string();
    const std::string text = slurp(path);
    EXPECT_EQ(text.rfind("# Controller Keybinds\n", 0), 0u);
    EXPECT_NE(text.find("\n\n[player1]\na       = X\nb       = Z\n"), std::string::npos);
    EXPECT_NE(text.find("l3      = None\nr3      = None\n\n[player2]\n"), std::string::npos);
    // Reads the file that the first call wrote; saving it again must not change a byte.
    tavrixui_keybinds_init(hint.c_str());
    tavrixui_keybinds_save();
    EXPECT_EQ(slurp(path), text);

    // A hint without a folder part puts the file in the working directory, which is the scratch
    // folder.
    tavrixui_keybinds_init("no-separator");
    tavrixui_keybinds_save();
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "keybinds.ini"));
}

TEST_F(GenericKeybinds, HandWrittenFileWithForeignLinesKept)
{
    put((scratch_ / "keybinds.ini").string(),
        "[player1]\n"
        "START = Space\n"
        "turbo = F1\n"
        "[Player1]\n"
        "a = Q\n"
        "[player2]\n"
        "up = W\n"
        "[gamepad]\n"
        "a = b\n");
    tavrixui_keybinds_init(nullptr);
    // Key names match in any letter case, so START sets row 6 to Space, 44. Section names do not,
    // as the next check shows.
    EXPECT_EQ(tavrixui_keybinds_get_button(1, 6), 44);
    EXPECT_EQ(tavrixui_keybinds_get_button(1, 0), 27);  // [Player1] is another section
    EXPECT_EQ(tavrixui_keybinds_get_button(2, 8), 26);
    tavrixui_keybinds_set_button(2, 9, 22);
    tavrixui_keybinds_save();
    const std::string text = slurp(scratch_ / "keybinds.ini");
    // The unknown turbo line stays in its section but moves behind the known rows, which are
    // written first.
    EXPECT_NE(text.find("r3      = None\nturbo = F1\n\n[player2]\n"), std::string::npos);
    EXPECT_NE(text.find("up      = W\ndown    = S\n"), std::string::npos);
    // The foreign sections end up side by side, although [player2] stood between them in the file
    // that was read.
    EXPECT_NE(text.find("[Player1]\na = Q\n[gamepad]\na = b\n"), std::string::npos);
    // A second read and save must give the same text, so the kept lines neither pile up nor move
    // again.
    tavrixui_keybinds_init(nullptr);
    tavrixui_keybinds_save();
    EXPECT_EQ(slurp(scratch_ / "keybinds.ini"), text);
}

TEST_F(GenericKeybinds, ResetAndPressedMask)
{
    tavrixui_keybinds_set_button(2, 0, 4);
    tavrixui_keybinds_reset_player(2);
    // Player 2 has no default keys, so the reset leaves all 16 rows at 0.
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(tavrixui_keybinds_get_button(2, row), 0);
    tavrixui_keybinds_set_button(0, 0, 5);  // player 0 means player 1
    EXPECT_EQ(tavrixui_keybinds_get_button(1, 0), 5);
    // Player 3 is taken for player 1 as well: the reset undoes the 5 set above, and row 0 is back
    // at 27.
    tavrixui_keybinds_reset_player(3);
    EXPECT_EQ(tavrixui_keybinds_get_button(1, 0), 27);
    // Rows run from 0 to 15; the one after them has the name "?" and no key.
    EXPECT_STREQ(tavrixui_keybinds_button_name(16), "?");
    EXPECT_EQ(tavrixui_keybinds_get_button(1, 16), 0);

    // Indexed by scancode like SDL's keyboard state, with room for each of its 512 codes.
    uint8_t keys[512] = {};
    keys[27] = 1;  // a
    EXPECT_EQ(tavrixui_keybinds_read_player(keys, 1), 0x008u);
    keys[27] = 0;
    keys[82] = 1;  // up
    keys[40] = 1;  // start
    keys[20] = 1;  // l2 takes no part
    // Two held buttons combine into one mask of two bits, and the key of l2 adds none.
    EXPECT_EQ(tavrixui_keybinds_read_player(keys, 1), 0x180u);
    EXPECT_EQ(tavrixui_keybinds_read_player(keys, 2), 0u);
    // Without a key state nothing counts as pressed.
    EXPECT_EQ(tavrixui_keybinds_read_player(nullptr, 1), 0u);
}

}  // namespace
