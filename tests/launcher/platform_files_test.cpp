// The platform layer's size and scale rules, the colour key, the pickers' filter check, and
// the two PS1 binding files written byte for byte.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "launcher/launcher_pickers.h"
#include "launcher/launcher_platform_sdl2.h"
#include "launcher/psx_binds.h"
#include "launcher/psx_pad_binds.h"
#include "runtime/platform/host_exit_request.h"
#include "runtime/platform/host_time.h"
#include "tests/launcher/launcher_test_support.h"

using namespace launcher_test;

namespace {

// The expected sizes follow from the wanted 1100x880 with 64 taken off each side of the area.
// 1280x720 leaves 656 in height, and 656 * 1100 / 880 gives 820 in width, so the shape is kept. A
// larger area such as 1920x1080 does not enlarge the window, and 1164x944 is the smallest area
// that holds the full size.
TEST(LauncherPlatform, TheRequestedSizeIsFittedToTheUsableArea)
{
    // Three rows depart from the plain proportion, in line with a minimum of 820x600 that counts
    // in a direction only if the area has room for it. 1000x600 scales to 670x536; 936 is free in
    // width, so the width rises to 820, while 536 in height cannot reach 600. 800x800 gives
    // 736x588.8 and only the height is raised, to 600. 800x600 has room for neither minimum and
    // stays at 670x536.
    struct Case {
        int area_w, area_h, want_w, want_h;
    } cases[] = {
        {1280, 720, 820, 656},  {1000, 600, 820, 536}, {800, 800, 736, 600},
        {800, 600, 670, 536},   {1920, 1080, 1100, 880}, {1164, 944, 1100, 880},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        launcher_platform_fit_size(1100, 880, c.area_w, c.area_h, &w, &h);
        EXPECT_EQ(w, c.want_w) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(h, c.want_h) << c.area_w << "x" << c.area_h;
    }
}

// The arguments are window width, drawable width and display DPI. 2200 / 1100 gives 2, and that
// ratio is kept even when 288 DPI would ask for 3. With equal widths the DPI decides against a
// base of 96: 144 gives 1.5, while 72 would give 0.75 and is raised to 1. All zeros must also give
// 1 and not divide by zero.
TEST(LauncherPlatform, ScaleComesFromTheDrawableOrTheDisplayDpiAndTheForcedScaleIsBounded)
{
    EXPECT_FLOAT_EQ(launcher_platform_scale_for(1100, 2200, 0), 2.0f);
    EXPECT_FLOAT_EQ(launcher_platform_scale_for(1100, 2200, 288), 2.0f); // a high-DPI drawable wins
    EXPECT_FLOAT_EQ(launcher_platform_scale_for(1100, 1100, 144), 1.5f);
    EXPECT_FLOAT_EQ(launcher_platform_scale_for(1100, 1100, 72), 1.0f);
    EXPECT_FLOAT_EQ(launcher_platform_scale_for(0, 0, 0), 1.0f);
    // A result of 0 means that no scale is forced. Values above 1 and up to 4 are taken as they
    // are; 5, 1, 0.5 and an empty text are refused, not pulled to the nearest bound.
    struct Case {
        const char* value;
        float want;
    } cases[] = {{"2", 2.0f}, {"1.5", 1.5f}, {"4", 4.0f}, {"5", 0}, {"1", 0}, {"0.5", 0}, {"", 0}};
    for (const Case& c : cases) {
        setenv("REZ_FORCE_SCALE", c.value, 1);
        EXPECT_FLOAT_EQ(launcher_platform_forced_scale(), c.want) << c.value;
    }
    // The variable belongs to the whole process, so it is removed here to keep a forced scale out
    // of the tests that run after this one.
    unsetenv("REZ_FORCE_SCALE");
}

// The key is the colour of the first pixel, and a match sets the alpha byte to 0, the first
// pixel's included. The tolerance holds per channel and includes its limit: 231,24,240 differs
// from 255,0,255 by 24, 24 and 15 and is cleared, while 230 in red is 25 away and stays opaque.
TEST(LauncherPlatform, TheColourKeyClearsPixelsNearTheFirstOne)
{
    // magenta, within 24, 25 away, exact magenta, green
    uint8_t px[] = {255, 0, 255, 255, 231, 24, 240, 255, 230, 0, 255, 255, 255, 0, 255, 255, 0, 255, 0, 255};
    // The function edits the pixels in place, so the second run, with the negative tolerance,
    // needs an untouched copy taken before the first.
    uint8_t copy[sizeof px];
    std::memcpy(copy, px, sizeof px);
    launcher_image_colorkey(px, 5, 1, 24);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(px[7], 0);
    EXPECT_EQ(px[11], 255);
    EXPECT_EQ(px[15], 0);
    EXPECT_EQ(px[19], 255);
    launcher_image_colorkey(copy, 5, 1, -3); // counts as 0: exact matches only
    EXPECT_EQ(copy[3], 0);
    EXPECT_EQ(copy[7], 255);
    EXPECT_EQ(copy[15], 0);
}

// Only the text after the last dot of the file name counts, compared without regard to case:
// Game.CUE matches, game.cue.bak does not, and the dot in the folder /x.cue gives noext no
// extension. The patterns * and *.* accept a file that has no extension at all. With a count of 0
// nothing matches.
TEST(LauncherPickers, AChosenFileMustMatchAPatternByItsWholeExtension)
{
    const char* const disc[] = {"*.cue", "*.chd"};
    const char* const any[] = {"*.cue", "*"};
    const char* const any2[] = {"*.*"};
    // None of these is a usable pattern: a null entry, an empty text, a name without the leading
    // star and dot, and a star and dot with no extension after them. They must be passed over
    // without matching a.cue and without a crash on the null.
    const char* const odd[] = {nullptr, "", "cue", "*."};
    struct Case {
        const char* path;
        const char* const* patterns;
        int count;
        bool want;
    } cases[] = {
        {"/x/Game.CUE", disc, 2, true},      {"/x/game.cue.bak", disc, 2, false}, {"/x/disc.BIN", disc, 2, false},
        {"C:\\games\\a.chd", disc, 2, true}, {"/x.cue/noext", disc, 2, false},    {"/x/noext", any, 2, true},
        {"/x/noext", any2, 1, true},         {"/x/a.cue", odd, 4, false},         {"a.cue", disc, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launcher_file_matches_patterns(c.path, c.patterns, c.count), c.want) << c.path;
}

TEST(LauncherPickers, WithoutABufferOrADialogProgramNothingIsShown)
{
    // The buffer starts with text in it so that the check after the failed pick can tell an
    // emptied buffer from one that was never touched.
    char out[16] = "keep";
    EXPECT_EQ(launcher_try_pick_file("t", nullptr, 0, nullptr, nullptr, 16), -1);
    EXPECT_EQ(launcher_try_pick_file("t", nullptr, 0, nullptr, out, 0), -1);
    const char* path = std::getenv("PATH");
    // The value is copied because the pointer from getenv may no longer hold the old text once
    // setenv has replaced the variable. A null pointer must not reach std::string, hence the empty
    // fallback.
    const std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(launcher_native_file_picker_available(), 0);
    EXPECT_EQ(launcher_try_pick_file("t", nullptr, 0, nullptr, out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(launcher_pick_folder(nullptr, out, sizeof out));
    setenv("PATH", saved.c_str(), 1);
    // An address is refused for its scheme, as with file and javascript, and also for its content:
    // the last one starts with https but holds a line break.
    EXPECT_FALSE(launcher_open_url("file:///etc/passwd"));
    EXPECT_FALSE(launcher_open_url("javascript:alert(1)"));
    EXPECT_FALSE(launcher_open_url("https://example.org/\nx"));
}

// A stand-in for zenity on PATH: a shell script with the given body.
class FakeDialog {
public:
    // PATH is changed last, when the script exists and can be run. Until the object is destroyed,
    // a search for zenity finds this script first, so only one of these should be alive at a time.
    explicit FakeDialog(const std::string& body)
    {
        std::filesystem::create_directories(dir_ / "bin");
        const std::filesystem::path tool = dir_ / "bin" / "zenity";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the script is made executable and started.
        std::ofstream(tool) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        saved_ = path ? path : "";
        // The script's folder goes in front so that it wins over an installed zenity. The system
        // folders stay on the path because the script bodies call outside programs such as sleep.
        setenv("PATH", ((dir_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }
    // The body of a destructor runs before the members are destroyed, so PATH stops naming the
    // temporary folder before dir_ goes away.
    ~FakeDialog() { setenv("PATH", saved_.c_str(), 1); }

private:
    test_support::TempDir dir_;
    std::string saved_;
};

// A dialog that cannot be shown says why; a cancelled or used one says nothing. The path is
// the dialog's last absolute line (its toolkit's notes share the pipe).
TEST(LauncherPickers, APickThatShowsNoDialogSaysWhy)
{
    const char* const patterns[] = {"*.psxmod"};
    // A cancel and a failure both return 0 with an empty path, so only the failure text tells them
    // apart: exit status 1 counts as a cancel, status 255 is reported with the line the tool
    // printed, and death by a signal gives the signal's number.
    struct Case {
        const char* body;  // empty: no dialog program at all
        int picked;
        const char* path;
        const char* failure;
    } cases[] = {
        {"", 0, "", "No file picker is available: install zenity or kdialog to choose files."},
        {"exit 1", 0, "", ""},
        {"echo 'Gtk-Message: mapped without a transient parent'; echo /mods/crt.psxmod", 1, "/mods/crt.psxmod", ""},
        {"echo 'cannot open display: :9'; exit 255", 0, "",
         "The file picker (zenity) failed (status 255): cannot open display: :9"},
        {"kill -9 $$", 0, "", "The file picker (zenity) ended with signal 9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const char* path = std::getenv("PATH");
        const std::string saved = path ? path : "";
        std::unique_ptr<FakeDialog> dialog;
        if (*c.body)
            dialog = std::make_unique<FakeDialog>(c.body);
        else
            setenv("PATH", "/nonexistent", 1);
        // Old text in the buffer shows that each outcome overwrites it, a cancel and a failure
        // included.
        char out[64] = "stale";
        EXPECT_EQ(launcher_pick_file("Install Mod Package", patterns, 1, "mods", out, sizeof out), c.picked);
        EXPECT_STREQ(out, c.path);
        // The text belongs to the latest pick only: the cancel that follows the first case must
        // find the earlier message gone.
        EXPECT_STREQ(launcher_picker_failure(), c.failure);
        if (!*c.body)
            setenv("PATH", saved.c_str(), 1);
    }
    // The screens' own browser stands in when the dialog fails: nothing to report then.
    FakeDialog broken("exit 255");
    char out[64];
    // The same broken dialog gives 0 and a message from launcher_pick_file but -1 and no message
    // here, because -1 tells the caller to show its own browser.
    EXPECT_EQ(launcher_try_pick_file("t", patterns, 1, "mods", out, sizeof out), -1);
    EXPECT_STREQ(launcher_picker_failure(), "");
}

// An exit request (Ctrl+C, SIGTERM) closes a dialog the user never answers, at once, as a
// cancel (in a child: the request lasts for the process).
TEST(LauncherPickers, AnExitRequestClosesAnOpenDialog)
{
    // In this style the child starts the test program anew and runs up to the statement instead of
    // going on from a bare fork, which suits a statement that starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations inside the child would not count in the parent, so the child folds its
    // conditions into one exit code: 0 when the pick was cancelled with an empty path, no failure
    // text and in under 5000 ms.
    EXPECT_EXIT(
        {
            FakeDialog waiting("sleep 30");
            std::thread asker([] {
                // The wait lets the dialog open before the request arrives. The script sleeps for
                // 30 seconds, so a return within 5 seconds can only come from the request and not
                // from the dialog ending by itself.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                host_exit_request(SIGTERM);
            });
            const int64_t start = host_mono_ns();
            char out[64];
            const int r = launcher_pick_file("t", nullptr, 0, nullptr, out, sizeof out);
            const int64_t took_ms = (host_mono_ns() - start) / 1000000;
            asker.join();
            std::_Exit(r == 0 && out[0] == '\0' && launcher_picker_failure()[0] == '\0' && took_ms < 5000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- keybinds.ini ---------------------------------------------------------------------

std::string kb_player(int n, const char* cross = "X", const char* start = "Return")
{
    std::string s = "[player" + std::to_string(n) + "]\n";
    // The order of the rows is the button numbering used by the slot calls in the tests below,
    // counted from 0: up is 0, cross is 6, l1 is 8 and start is 14. Moving a row breaks both the
    // file comparison and those numbers.
    const char* rows[24][2] = {
        {"up", "Up"},       {"down", "Down"},       {"left", "Left"},       {"right", "Right"},
        {"triangle", "A"},  {"circle", "S"},        {"cross", cross},       {"square", "Z"},
        {"l1", "Q"},        {"l2", "E"},            {"r1", "W"},            {"r2", "R"},
        {"l3", "T"},        {"r3", "Y"},            {"start", start},       {"select", "Right Shift"},
        {"ls_up", "Up"},    {"ls_down", "Down"},    {"ls_left", "Left"},    {"ls_right", "Right"},
        {"rs_up", "None"},  {"rs_down", "None"},    {"rs_left", "None"},    {"rs_right", "None"},
    };
    for (auto& r : rows) {
        char line[96];
        // Names are padded to nine columns, so cross is followed by four spaces of padding and
        // then the equals sign. The tests compare whole files, so the spacing counts.
        std::snprintf(line, sizeof line, "%-9s = %s\n", r[0], r[1]);
        s += line;
    }
    return s + "\n";
}

const char* const kKbHeader = "# DUREzavor Keyboard Keybinds (keyboard -> DualShock).\n"
                              "# Written by tavrix-ui's launcher (psx_keybinds-compatible format);\n"
                              "# also read/regenerated by the game's own runtime. Edit values and\n"
                              "# restart, or rebind live in the launcher's Controls page.\n"
                              "# Use SDL key names, or \"None\" to leave an input unbound.\n"
                              "\n";

// Reading a path with no file creates it at once, without a save call. It holds sections for
// players 1 to 5, and each gets the same defaults.
TEST(LauncherKeybindsFile, AMissingFileIsCreatedWithTheDefaultsOfEveryPlayer)
{
    Scratch s;
    tvx_psx_binds_init((s / "keybinds.ini").c_str());
    std::string want = kKbHeader;
    for (int p = 1; p <= 5; ++p)
        want += kb_player(p);
    EXPECT_EQ(slurp(s / "keybinds.ini"), want);
}

TEST(LauncherKeybindsFile, AFileItWroteReadsBackAndIsWrittenAgainByteForByte)
{
    Scratch s;
    const std::string path = (s / "keybinds.ini").string();
    std::string text = kKbHeader;
    // A binding line holds a primary and an alternate, split by a comma. The second value covers
    // an unbound primary with a bound alternate, which must not move up into the first slot when
    // the file is written again.
    text += kb_player(1, "X, Mouse1", "None, Space");
    for (int p = 2; p <= 5; ++p)
        text += kb_player(p);
    test_support::write_file(path, text.data(), text.size());
    tvx_psx_binds_init(path.c_str());
    // The arguments after the path are player, button and slot, all counted from 0. X is SDL
    // scancode 27 and Space is 44, Mouse1 reads as 513, and 0 stands for unbound.
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 6, 0), 27);
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 6, 1), 513);
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 14, 0), 0);
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 14, 1), 44);
    tvx_psx_binds_save(path.c_str());
    EXPECT_EQ(slurp(path), text);
    // Out of range: nothing read, nothing written.
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 5, 0, 0), 0);
    // Buttons run from 0 to 23 and players from 0 to 4, so 24 here and 5 above are the first
    // values past the end.
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 24, 0), 0);
    tvx_psx_binds_set_slot(path.c_str(), 5, 0, 0, 4);
    EXPECT_EQ(slurp(path), text);
}

TEST(LauncherKeybindsFile, ReadingRulesForNamesSectionsAndFilesWithoutCountedKeys)
{
    Scratch s;
    const std::string path = (s / "keybinds.ini").string();
    const std::string text = "[player1]\ncross = X, Mouse1\ncross = Z\nl1 = lshift\n"
                             "[Player2]\ncross = Q\n[player6]\ncross = Q\n[player3]\n"
                             "up=None\ndown=None\nleft=None\nright=None\n";
    test_support::write_file(path, text.data(), text.size());
    tvx_psx_binds_init(path.c_str());
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 6, 0), 29); // the later line wins ...
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 6, 1), 0);  // ... and clears the alternate
    // The short spelling lshift is understood as the left shift key, scancode 225.
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 8, 0), 225);
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 1, 6, 0), 27); // "[Player2]" starts no section
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 2, 0, 0), 0);  // unbound by its line
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 2, 6, 0), 27); // the rest keep the defaults
    EXPECT_EQ(slurp(path), text) << "a file with counted keys is not rewritten on reading";
    // The value is the one already in place, yet setting it writes the file, and the alias comes
    // back under its SDL name.
    tvx_psx_binds_set_slot(path.c_str(), 0, 8, 0, 225);
    EXPECT_NE(slurp(path).find("l1        = Left Shift\n"), std::string::npos);

    // Up, down, l2 and start are not counted keys, so a file with only these is treated as having
    // no bindings. It is replaced by the defaults and its own lines are lost: up reads 82, the Up
    // key, and not W.
    const std::string only_dpad = "[player1]\nup = W\ndown = S\nl2 = Q\nstart = Space\n";
    test_support::write_file(path, only_dpad.data(), only_dpad.size());
    tvx_psx_binds_init(path.c_str());
    EXPECT_EQ(tvx_psx_binds_get_slot(path.c_str(), 0, 0, 0), 82) << "no counted key: the defaults";
    std::string want = kKbHeader;
    for (int p = 1; p <= 5; ++p)
        want += kb_player(p);
    EXPECT_EQ(slurp(path), want);
}

// ---- input.ini ------------------------------------------------------------------------

TEST(LauncherPadMappingsFile, AFileItWroteReadsBackAndIsWrittenAgainByteForByte)
{
    Scratch s;
    const std::string path = (s / "input.ini").string();
    const char* guid = "03000000de2800000112000001000000";
    tvx_psx_pad_binds_init(path.c_str());
    tvx_psx_pad_binds_save_profile(path.c_str(), guid, "Pad One", 1, 25);
    // Kind 1 is a button and kind 2 an axis, whose last argument is the direction. Input 6 is
    // cross, written as b, and input 16 is ls_up, written as righty- for the negative half of that
    // axis.
    tvx_psx_pad_binds_set(path.c_str(), guid, 6, 1, SDL_CONTROLLER_BUTTON_B, 0);
    tvx_psx_pad_binds_set(path.c_str(), guid, 16, 2, SDL_CONTROLLER_AXIS_RIGHTY, -1);
    const std::string written = slurp(path);
    EXPECT_NE(written.find("[gamepads]\n03000000de2800000112000001000000 = Pad One\n"), std::string::npos);
    EXPECT_NE(written.find("deadzone  = 25\nname_custom = 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("cross     = b\n"), std::string::npos);
    EXPECT_NE(written.find("ls_up     = righty-\n"), std::string::npos);
    // Read again from the file and written again: the same bytes.
    tvx_psx_pad_binds_init(path.c_str());
    char label[48];
    tvx_psx_pad_binds_label(path.c_str(), guid, 6, label, sizeof label);
    EXPECT_STREQ(label, "b");
    EXPECT_EQ(tvx_psx_pad_binds_deadzone(path.c_str(), guid), 25);
    // The name is the one already stored, so this call forces a write without changing any data.
    tvx_psx_pad_binds_rename(path.c_str(), guid, "Pad One");
    EXPECT_EQ(slurp(path), written);
}

TEST(LauncherPadMappingsFile, UserLinesOutsideTheOwnedSectionsSurviveARewrite)
{
    Scratch s;
    const std::string path = (s / "input.ini").string();
    // The user's section has a deadzone key of its own, a name the controller profiles also use.
    // It must stay as typed and not be taken for a profile's value.
    const std::string user = "; my notes\n[controller]\nenabled = true\ndevice = 0\ndeadzone = 3277\n";
    test_support::write_file(path, user.data(), user.size());
    tvx_psx_pad_binds_init(path.c_str()); // no ls_/rs_ line: rewritten with the owned sections
    const std::string after = slurp(path);
    // A search backwards limited to position 0 succeeds only if the file starts with the user's
    // text, so the owned sections have to follow it.
    EXPECT_EQ(after.rfind(user, 0), 0u) << after;
    EXPECT_NE(after.find("[mapping]\nup        = dpup\n"), std::string::npos);
    EXPECT_NE(after.find("rs_right  = rightx+\n"), std::string::npos);
    tvx_psx_pad_binds_init(path.c_str());
    // Adding a profile and deleting it again must leave the same bytes, so the deletion has to
    // remove every line that the save added.
    tvx_psx_pad_binds_save_profile(path.c_str(), "abc", nullptr, 0, -1);
    tvx_psx_pad_binds_delete(path.c_str(), "abc");
    EXPECT_EQ(slurp(path), after);
}

} // namespace
