// The C entry: results, what is copied back and when, the output path, the relaunch
// executable, the order of the window calls, and the palette a console id selects.
#include <gtest/gtest.h>

#include <cstring>

#include "launcher/launcher_ng_capi.h"
#include "launcher/launcher_window.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/window_double.h"

using launcher_test::psx_info;
using launcher_test::Scratch;
using launcher_test::WindowDouble;

namespace {

// Runs the launcher's C entry against a scripted window instead of a real one. A test puts a
// lambda into the WindowDouble and calls tavrix_launcher_run_window; the lambda edits the model
// and returns a screen result, which the entry turns into its own result for the caller. The
// double also records the window calls as strings, so their order and arguments are compared as
// one list. The last tests need no window and call the palette, SDL and text functions directly.
TavrixLauncherCSettings sample_settings()
{
    TavrixLauncherCSettings s{};
    s.renderer = 1;
    s.window_width = 1280;
    s.volume = 40;
    s.rewind_depth = 100;
    s.rewind_interval = 8;
    return s;
}

// Every run reads and may write the binding and sidecar files: in a scratch folder.
class LauncherEntry : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees files left by another
    // one.
    Scratch scratch;
};

// Two ways to have no window: first no WindowDouble exists at all, then one exists but refuses to
// open. Both must give the same result.
TEST_F(LauncherEntry, WithoutAWindowItReportsTheWindowFailedAndTouchesNothing)
{
    TavrixLauncherCSettings s = sample_settings();
    const TavrixLauncherCSettings before = s;
    TavrixLauncherCGameInfo info = psx_info();
    // Filled beforehand, so that a buffer left alone can be told from one set to an empty string.
    char out[64] = "untouched";
    EXPECT_EQ(tavrix_launcher_run_window("T", &s, &info, nullptr, "disc.cue", out, sizeof out),
              TAVRIX_LAUNCHER_WINDOW_FAILED);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    EXPECT_STREQ(out, "untouched");

    WindowDouble window;
    window.open_ok = false;
    // Set only by the script, so it stays false as long as a failed open keeps the screens from
    // running.
    bool ran = false;
    window.script = [&](LauncherModel*, const LauncherTheme*) {
        ran = true;
        return LAUNCH_PLAY;
    };
    EXPECT_EQ(tavrix_launcher_run_window(nullptr, &s, &info, nullptr, "disc.cue", out, sizeof out),
              TAVRIX_LAUNCHER_WINDOW_FAILED);
    EXPECT_FALSE(ran);
    // The null title has become "Launcher". After the failed open there is neither a run nor a
    // close.
    EXPECT_EQ(window.calls, std::vector<std::string>{"open Launcher 1100x880"});
    EXPECT_STREQ(out, "untouched");
}

// From the sample values, one size step takes the width from 1280 to 1600 and the volume goes from
// 40 to 40 + 25 = 65. The rewind interval, which the script leaves alone, must come back as 8.
TEST_F(LauncherEntry, PlayCopiesTheEditedSettingsBackInTheCallOrder)
{
    const std::string disc = scratch.file("game.cue", 100);
    WindowDouble window;
    window.script = [](LauncherModel* m, const LauncherTheme*) {
        launcher_model_cycle_window_size(m);
        launcher_model_volume_delta(m, 25);
        return LAUNCH_PLAY;
    };
    TavrixLauncherCSettings s = sample_settings();
    TavrixLauncherCGameInfo info = psx_info();
    // An icon path in the record adds the icon call between open and run; a run without a record
    // has no such call.
    info.icon_path = "icon.png";
    char out[512] = {};
    ASSERT_EQ(tavrix_launcher_run_window("Game - Launcher", &s, &info, nullptr, disc.c_str(), out, sizeof out),
              TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(s.window_width, 1600);
    EXPECT_EQ(s.volume, 65);
    EXPECT_EQ(s.rewind_interval, 8);
    EXPECT_STREQ(out, disc.c_str());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"open Game - Launcher 1100x880", "icon icon.png", "run", "close"}));
}

TEST_F(LauncherEntry, QuitAndAnyOtherScreenResultCopyNothingBack)
{
    // 7 and -1 show that a number outside the expected results also ends as a quit, not as a play.
    for (int screens : {int(LAUNCH_CLOSED), int(LAUNCH_RUNNING), 7, -1}) {
        WindowDouble window;
        window.script = [&](LauncherModel* m, const LauncherTheme*) {
            // The edit reaches the model only. The caller's volume is still 40 afterwards, because
            // the copy back depends on the screen result.
            launcher_model_volume_delta(m, -40);
            return screens;
        };
        TavrixLauncherCSettings s = sample_settings();
        TavrixLauncherCGameInfo info = psx_info();
        char out[16] = "keep";
        EXPECT_EQ(tavrix_launcher_run_window("T", &s, &info, nullptr, "x.cue", out, sizeof out), TAVRIX_LAUNCHER_QUIT)
            << screens;
        EXPECT_EQ(s.volume, 40) << screens;
        EXPECT_STREQ(out, "keep") << screens;
    }
}

TEST_F(LauncherEntry, TheOutputPathIsTheChosenMediaElseTheInitialPath)
{
    const std::string chosen = scratch.file("chosen.cue", 10);
    // A row gives the initial path, what the script does, the capacity and the text expected.
    // Capacity 5 leaves room for four characters and the terminator, hence substr(0, 4); capacity
    // 1 leaves room for the terminator alone, hence the empty string. Clearing the medium brings
    // the initial path back.
    struct Case {
        const char* initial;
        bool choose;   // the script picks `chosen`
        bool clear;    // the script clears the medium
        size_t size;
        std::string expected;
    } cases[] = {
        {nullptr, false, false, 64, ""},
        {"initial.cue", false, true, 64, "initial.cue"},
        {"initial.cue", true, false, 512, chosen},
        {"initial.cue", true, false, 5, chosen.substr(0, 4)},
        {"initial.cue", false, false, 1, ""},
    };
    for (const Case& c : cases) {
        WindowDouble window;
        window.script = [&](LauncherModel* m, const LauncherTheme*) {
            if (c.choose)
                launcher_model_set_rom(m, chosen.c_str());
            if (c.clear)
                launcher_model_set_rom(m, nullptr);
            return LAUNCH_PLAY;
        };
        TavrixLauncherCSettings s{};
        TavrixLauncherCGameInfo info = psx_info();
        char out[512];
        // With x in every byte, the string read below ends only where the entry wrote a
        // terminator.
        std::memset(out, 'x', sizeof out);
        // The capacity passed is the row's size, not the real 512 bytes, so the cut can be tested
        // without overrunning the array.
        ASSERT_EQ(tavrix_launcher_run_window("T", &s, &info, nullptr, c.initial, out, c.size), TAVRIX_LAUNCHER_PLAY);
        // Streaming a null char pointer is undefined, so the row without an initial path prints a
        // placeholder.
        EXPECT_EQ(std::string(out), c.expected) << (c.initial ? c.initial : "(null)") << " size " << c.size;
    }
    // Without a buffer (or with size 0) nothing is written.
    WindowDouble window;
    window.script = [](LauncherModel*, const LauncherTheme*) { return LAUNCH_PLAY; };
    char out[8] = "keep";
    // Null settings and a null record are accepted too. Either a zero size or a null buffer is
    // enough to suppress the path, and the result stays PLAY.
    EXPECT_EQ(tavrix_launcher_run_window("T", nullptr, nullptr, nullptr, "a.cue", out, 0), TAVRIX_LAUNCHER_PLAY);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(tavrix_launcher_run_window("T", nullptr, nullptr, nullptr, "a.cue", nullptr, 8), TAVRIX_LAUNCHER_PLAY);
}

TEST_F(LauncherEntry, RelaunchStoresTheExecutableOnlyWhenOneWasBuilt)
{
    WindowDouble window;
    window.script = [](LauncherModel* m, const LauncherTheme*) {
        // Takes the place of a finished build: the entry picks the path up from the model when the
        // script returns LAUNCH_RELAUNCH.
        std::strcpy(m->relaunch_exe, "/opt/game/durezavor-rebuilt");
        return LAUNCH_RELAUNCH;
    };
    TavrixLauncherCSettings s{};
    TavrixLauncherCGameInfo info = psx_info();
    ASSERT_EQ(tavrix_launcher_run_window("T", &s, &info, nullptr, nullptr, nullptr, 0), TAVRIX_LAUNCHER_RELAUNCH);
    // Sixteen bytes hold 15 characters and the terminator, so the path is cut to
    // "/opt/game/durez". The getter still returns 1 for a cut path.
    char exe[16];
    ASSERT_EQ(tavrix_launcher_relaunch_exe(exe, sizeof exe), 1);
    EXPECT_STREQ(exe, "/opt/game/durez");
    EXPECT_EQ(tavrix_launcher_relaunch_exe(exe, 0), 0);
    EXPECT_EQ(tavrix_launcher_relaunch_exe(nullptr, 16), 0);

    // This run asks for a relaunch without naming an executable. The getter must then return 0 and
    // leave the buffer alone, so the path of the earlier run does not linger.
    window.script = [](LauncherModel*, const LauncherTheme*) { return LAUNCH_RELAUNCH; };
    ASSERT_EQ(tavrix_launcher_run_window("T", &s, &info, nullptr, nullptr, nullptr, 0), TAVRIX_LAUNCHER_RELAUNCH);
    std::strcpy(exe, "keep");
    EXPECT_EQ(tavrix_launcher_relaunch_exe(exe, sizeof exe), 0);
    EXPECT_STREQ(exe, "keep");
}

TEST_F(LauncherEntry, WithoutARecordTheDefaultsAndTheDefaultPaletteAreUsed)
{
    WindowDouble window;
    std::string title, profile;
    int limit = 0;
    window.script = [&](LauncherModel* m, const LauncherTheme*) {
        // Copied out inside the script, the only place where this test is handed the model.
        title = m->game_title;
        profile = m->profile->display_name;
        limit = m->player_limit;
        return LAUNCH_PLAY;
    };
    EXPECT_EQ(tavrix_launcher_run_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(title, "Unknown Game");
    EXPECT_EQ(profile, "SUPER NINTENDO");
    EXPECT_EQ(limit, 2);
    EXPECT_TRUE(window.theme.rounded_default);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"open Launcher 1100x880", "run", "close"}));
}

// Two letters are enough and case does not matter: "ps1", "PSX" and "Ps" all select the palette of
// "psx", while "p" alone falls back to the default.
TEST_F(LauncherEntry, TheConsoleIdPicksThePaletteByItsFirstLetters)
{
    // Zeroed before the call, as are the other themes here, because whole records are compared
    // byte by byte further down.
    LauncherTheme psx{};
    launcher_theme_for_console("psx", &psx);
    EXPECT_FLOAT_EQ(psx.colors[0][0], 0.039f);
    EXPECT_FLOAT_EQ(psx.colors[7][2], 1.0f);
    EXPECT_FLOAT_EQ(psx.colors[15][1], 0.882f);
    EXPECT_FALSE(psx.rounded_default);
    const float metrics[12] = {0.18f, 4, 8, 16, 24, 6, 14, 44, 18, 34, 13, 2.5f};
    EXPECT_EQ(std::memcmp(psx.metrics, metrics, sizeof metrics), 0);
    EXPECT_EQ(psx.extra[0] + psx.extra[1] + psx.extra[2], 0.0f);

    // A null id defines the fallback palette that the empty and unknown ids are compared with.
    LauncherTheme fallback{};
    launcher_theme_for_console(nullptr, &fallback);
    for (const char* id : {"ps1", "PSX", "Ps"}) {
        LauncherTheme t{};
        launcher_theme_for_console(id, &t);
        EXPECT_EQ(std::memcmp(&t, &psx, sizeof t), 0) << id;
    }
    for (const char* id : {"", "xyz", "p"}) {
        LauncherTheme t{};
        launcher_theme_for_console(id, &t);
        EXPECT_EQ(std::memcmp(&t, &fallback, sizeof t), 0) << id;
    }
    // The other consoles' palettes differ from both and from one another.
    std::vector<LauncherTheme> others;
    // "gb" is a prefix of "gba" and "gbc", so the three must be told apart by more than their
    // first two letters. Each palette is compared with those before it, which makes 0 + 1 + ... +
    // 6 = 21 pairs.
    for (const char* id : {"gba", "gbc", "gb", "genesis", "nds", "n64", "nes"}) {
        LauncherTheme t{};
        launcher_theme_for_console(id, &t);
        EXPECT_NE(std::memcmp(&t, &psx, sizeof t), 0) << id;
        EXPECT_NE(std::memcmp(&t, &fallback, sizeof t), 0) << id;
        for (const LauncherTheme& o : others)
            EXPECT_NE(std::memcmp(&t, &o, sizeof t), 0) << id;
        // Added after the inner loop, otherwise the palette would be compared with itself and
        // fail.
        others.push_back(t);
    }
}

// The switch outlives the call, so the order matters: the test ends with 0, which leaves quitting
// SDL enabled for whatever runs next in this process.
TEST_F(LauncherEntry, PreservingSdlIsThePlatformLayersQuitSwitchNegated)
{
    tavrix_launcher_set_preserve_sdl(1);
    EXPECT_FALSE(launcher_platform_quit_sdl());
    tavrix_launcher_set_preserve_sdl(0);
    EXPECT_TRUE(launcher_platform_quit_sdl());
}

// A null text comes back as an empty string, so a caller can use the result without a null check.
TEST_F(LauncherEntry, TextsPassThroughTheTranslationHookUnchanged)
{
    EXPECT_STREQ(launcher_i18n_language(), "en");
    EXPECT_STREQ(launcher_i18n_text("Play"), "Play");
    EXPECT_STREQ(launcher_i18n_text(nullptr), "");
}

} // namespace
