// The real launcher window (SDL2, OpenGL 3.3 core on Mesa's software rasteriser, Dear
// ImGui) under the test's own X server, driven by the REZ_SCRIPT automation: clicks, keys,
// waits and screenshots. Screenshots are compared with goldens taken on the same Mesa,
// with a small per-pixel tolerance; DZ_UPDATE_GOLDENS=1 writes the goldens instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/launcher_ng_capi.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/window_support.h"
#include "tests/launcher/xvfb_display.h"

namespace fs = std::filesystem;
using namespace launcher_test;

namespace {

struct Outcome {
    int result = -1;
    TavrixLauncherCSettings settings{};
    char output[512] = {};
};

class LauncherWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_ready());
        setenv("REZ_FORCE_USABLE_BOUNDS", "1600x1200", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        info_ = psx_info();
        info_.credits_text = "Made by the test team.";
        info_.assist_tools_offered = 1;
        info_.fast_forward_min = 2;
        info_.fast_forward_max = 8;
        info_.keybinds_path = nullptr;
        info_.bios_selectable = 1;
        info_.bios_verify = bios_double;
        info_.disc_verify = disc_double;
    }

    // The built-in BIOS is usable while virezazi.bin lies in the working directory; a path
    // named retail.bin is a valid image this build would have to be rebuilt for.
    static int bios_double(const char* path, TavrixLauncherCBiosVerify* out)
    {
        *out = {};
        const std::string p = path ? path : "";
        if (p.empty()) {
            out->usable = fs::exists("virezazi.bin");
            std::snprintf(out->message, sizeof out->message, "%s", out->usable ? "" : "VireZAZI image not found.");
        } else if (p.size() >= 10 && p.substr(p.size() - 10) == "retail.bin") {
            out->usable = 1;
            out->needs_rebuild = 1;
        }
        return 1;
    }
    static int disc_double(const char* path, TavrixLauncherCDiscVerify* out)
    {
        *out = {};
        const std::string p = path ? path : "";
        if (p.size() < 4 || p.substr(p.size() - 4) != ".cue")
            return 1;
        std::snprintf(out->serial, sizeof out->serial, "SLUS_871.06");
        std::snprintf(out->region, sizeof out->region, "NTSC-U");
        out->identified = 1;
        out->verdict = 1;
        return 1;
    }

    void fake_zenity(const std::string& answer) { saved_path_ = install_fake_zenity(scratch_.path(), answer); }
    void TearDown() override
    {
        if (!saved_path_.empty())
            setenv("PATH", saved_path_.c_str(), 1);
    }
    std::string saved_path_;

    Outcome run(const std::string& script, const char* media = nullptr)
    {
        Outcome r;
        r.settings.memcard_enabled[0] = 1;
        setenv("REZ_SCRIPT", script.c_str(), 1);
        r.result = tavrix_launcher_run_window("Test Game - Launcher", &r.settings, &info_, nullptr, media, r.output,
                                              sizeof r.output);
        unsetenv("REZ_SCRIPT");
        return r;
    }

    std::string shot(const std::string& name) const { return (scratch_ / name).string(); }

    Scratch scratch_;
    TavrixLauncherCGameInfo info_{};
};

// Each view at two window sizes: the wide layout (two columns) and the narrow one.
TEST_F(LauncherWindow, EveryViewMatchesItsGoldenAtTwoWindowSizes)
{
    struct Size {
        const char* text;
        const char* tag;
    } sizes[] = {{"960x720", "wide"}, {"720x600", "narrow"}};
    std::string script;
    for (const Size& s : sizes) {
        script += std::string("size:") + s.text + ";wait:3;";
        for (const char* view : {"dashboard", "settings", "assist_tools", "credits"})
            script += std::string("view:") + view + ";wait:3;shot:" + shot(std::string(view) + "_" + s.tag + ".png") +
                      ";";
    }
    Outcome r = run(script + "quit");
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    for (const Size& s : sizes)
        for (const char* view : {"dashboard", "settings", "assist_tools", "credits"}) {
            SCOPED_TRACE(std::string(view) + " " + s.tag);
            expect_like_golden(shot(std::string(view) + "_" + s.tag + ".png"),
                               std::string(view) + "_" + s.tag + ".png");
        }
}

} // namespace

namespace {

// At the opening size 1100 x 880: PLAY spans x 866-1076, y 795-841; the game panel's
// "Browse For Disc" sits at (223, 638); the skip check box at (40, 818); "Settings" at
// (788, 47); the settings view's system panel "Browse" at (988, 612).
constexpr const char* kClickPlay = "click:970,818";

TEST_F(LauncherWindow, PlayIsGatedOffWithoutABiosAndStartsWithOne)
{
    const std::string disc = scratch_.file("game.cue", 64);
    Outcome gated = run(std::string("wait:5;") + kClickPlay + ";wait:3", disc.c_str());
    EXPECT_EQ(gated.result, TAVRIX_LAUNCHER_QUIT) << "PLAY must not start without a usable BIOS";

    scratch_.file("virezazi.bin", 512 * 1024);
    Outcome play = run(std::string("wait:5;") + kClickPlay + ";wait:3", disc.c_str());
    EXPECT_EQ(play.result, TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(std::string(play.output), disc);
}

TEST_F(LauncherWindow, TheDiscPickerRunsZenityWithTheFilterAndItsChoiceStartsTheGame)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    const std::string disc = scratch_.file("My Game (Disc 1).cue", 64);
    fake_zenity(disc);
    Outcome r = run(std::string("wait:5;click:223,638;wait:5;") + kClickPlay + ";wait:3");
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(std::string(r.output), disc);
    EXPECT_EQ(lines_of(scratch_ / "argv.txt"),
              (std::vector<std::string>{"--file-selection", "--title=Select Disc",
                                        "--file-filter=PlayStation disc (.cue/.bin/.car) | *.cue *.bin *.car",
                                        "--"}));
}

TEST_F(LauncherWindow, AFileOutsideTheFilterIsRefusedWithAWarning)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    const std::string iso = scratch_.file("game.iso", 64);
    fake_zenity(iso);
    Outcome r = run(std::string("wait:5;click:223,638;wait:5;") + kClickPlay + ";wait:3");
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT) << "a refused file must not become the disc";
    const std::vector<std::string> argv = lines_of(scratch_ / "argv.txt");
    ASSERT_EQ(argv.size(), 9u);
    EXPECT_EQ(argv[4], "--warning");
    EXPECT_EQ(argv[5], "--title=Select Disc");
    EXPECT_EQ(argv[6], "--text=That file type is not allowed for this picker.");
    EXPECT_EQ(argv[7], "Please choose a file matching the filter (for PlayStation discs, select the .cue sheet).");
}

// The dialogs a click raises: the skip confirmation from the dashboard's check box and
// the BIOS switch for a retail image the build would have to be rebuilt for.
TEST_F(LauncherWindow, DialogsMatchTheirGoldens)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    // The dialog shows the chosen path: a fixed one keeps the picture the same on every run.
    const FixedFolder folder("/tmp/dz-launcher-window");
    const fs::path& fixed = folder.path();
    const std::string bios = (fixed / "retail.bin").string();
    test_support::write_file(bios, std::string(512 * 1024, 'B').data(), 512 * 1024);
    fake_zenity(bios);
    Outcome r = run("wait:5;click:40,818;wait:20;shot:" + shot("skip.png") +
                    ";click:381,501;wait:3;click:788,47;wait:5;click:988,612;wait:20;shot:" + shot("switch_bios.png"));
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("skip.png"), "dialog_skip.png");
    expect_like_golden(shot("switch_bios.png"), "dialog_switch_bios.png");
}

} // namespace

namespace {

// Keys from the script reach the capture router before the screens: a hotkey capture
// ignores a lone modifier, stores the next key in config.ini, and Escape ends a binding
// capture without storing anything.
TEST_F(LauncherWindow, ScriptedKeysReachTheCaptureRouter)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    Outcome r = run("wait:2;caphk:1;wait:1;key:Left Shift;wait:1;key:F7;wait:2;capbtn:6;wait:1;key:escape;wait:2;"
                    "key:Q;wait:2");
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    const std::string config = slurp(scratch_ / "config.ini");
    EXPECT_NE(config.find("[KeyMap]"), std::string::npos) << config;
    EXPECT_NE(config.find("Reset = F7"), std::string::npos) << config;
    const std::string keys = slurp(scratch_ / "keybinds.ini");
    EXPECT_NE(keys.find("cross     = X\n"), std::string::npos) << "Escape must leave the binding as it was";
}

} // namespace
