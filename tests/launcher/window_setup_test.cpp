// The real launcher window (as in window_test.cpp) with what a host may offer beyond the
// PlayStation host: the first-run setup wizard with its toolchain and media pages and the
// progress dialog of a setup job, a netplay service with its footer actions and dialogs,
// and a mod store that could not load some packages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_netplay.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/mods/mod_provider.h"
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

int bios_double(const char* path, TavrixLauncherCBiosVerify* out)
{
    *out = {};
    const std::string p = path ? path : "";
    out->usable = p.empty() && fs::exists("virezazi.bin");
    // A retail image this build would have to be rebuilt for.
    if (p.size() >= 10 && p.substr(p.size() - 10) == "retail.bin")
        out->usable = out->needs_rebuild = 1;
    return 1;
}

int disc_double(const char* path, TavrixLauncherCDiscVerify* out)
{
    *out = {};
    const std::string p = path ? path : "";
    if (p.size() < 4 || p.substr(p.size() - 4) != ".cue" || !fs::exists(p))
        return 1;
    std::snprintf(out->serial, sizeof out->serial, "SLUS_871.06");
    std::snprintf(out->region, sizeof out->region, "NTSC-U");
    out->identified = 1;
    out->verdict = 1;
    out->track_count = 2;
    return 1;
}

class SetupWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_ready());
        setenv("REZ_FORCE_USABLE_BOUNDS", "1600x1200", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        info_ = psx_info();
        info_.keybinds_path = nullptr;
        info_.bios_selectable = 1;
        info_.bios_verify = bios_double;
        info_.disc_verify = disc_double;
    }
    void TearDown() override
    {
        if (!saved_path_.empty())
            setenv("PATH", saved_path_.c_str(), 1);
    }

    std::string fixed_file(const std::string& name)
    {
        const fs::path p = fixed_ / name;
        std::ofstream(p) << "FILE \"track.bin\" BINARY\n";
        return p.string();
    }

    void fake_zenity(const std::string& answer) { saved_path_ = install_fake_zenity(scratch_.path(), answer); }

    Outcome run(const std::string& script, const char* media = nullptr)
    {
        Outcome r;
        r.settings = settings_;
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
    TavrixLauncherCSettings settings_{};
    // The dialogs show the chosen paths: fixed ones keep the pictures the same.
    FixedFolder fixed_{fs::path("/tmp/dz-launcher-setup") / ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string saved_path_;
};


int toolchain_missing()
{
    return 0;
}

std::atomic<int> s_ensure_mode{-1};
std::string s_ensure_zip;
int toolchain_from_zip(int mode, const char* zip, char*, size_t, TavrixLauncherCProgressFn, void*)
{
    s_ensure_zip = zip ? zip : "";
    s_ensure_mode = mode;
    return 1;
}

// A disc preparation that reports half its work at once and ends a little later with the
// same disc as its output.
// The job runs until the progress dialog has been captured (the script's shot of it), so
// the picture shows the job running however fast or slow the frames come.
std::string g_progress_shot;

int prepare_slowly(const char* input, char* output, size_t output_size, char* message, size_t message_size,
                   TavrixLauncherCProgressFn progress, void* job)
{
    progress(job, 0.5f, "Extracting tracks\xE2\x80\xA6");
    for (int i = 0; i < 2000 && !fs::exists(g_progress_shot); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::snprintf(output, output_size, "%s", input);
    std::snprintf(message, message_size, "%s", "Disc ready.");
    return 1;
}

// At the opening size 1100 x 880 the wizard is centred: on its media page without a disc,
// "Browse Disc" sits at (555, 568) and, once a disc is chosen, "Continue to launcher" at
// (364, 758); PLAY is at (970, 818).
TEST_F(SetupWindow, TheMediaPageTakesADiscAndFinishesIntoPlay)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    info_.setup_offered = 1;
    const std::string disc = fixed_file("Test Game.cue");
    fake_zenity(disc);
    Outcome sizes = run("size:960x720;wait:20;shot:" + shot("wide.png") + ";size:720x600;wait:20;shot:" + shot("narrow.png"));
    EXPECT_EQ(sizes.result, TAVRIX_LAUNCHER_QUIT);
    Outcome r = run("wait:5;click:555,568;wait:20;shot:" + shot("chosen.png") + ";click:364,758;wait:3;click:970,818;wait:3");
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_PLAY) << "the finished wizard leaves PLAY to start the game";
    EXPECT_EQ(std::string(r.output), disc);
    EXPECT_EQ(lines_of(scratch_ / "argv.txt"),
              (std::vector<std::string>{"--file-selection", "--title=Select Disc (.cue/.bin/.car)",
                                        "--file-filter=PlayStation disc (.cue/.bin/.car) | *.cue *.bin *.car", "--"}));
    expect_like_golden(shot("wide.png"), "wizard_media_wide.png");
    expect_like_golden(shot("narrow.png"), "wizard_media_narrow.png");
    expect_like_golden(shot("chosen.png"), "wizard_media_chosen.png");
}

// The toolchain page: with the download box unticked it asks for a zip, and Next installs
// from the chosen zip and moves on to the media page.
TEST_F(SetupWindow, TheToolchainPageInstallsFromAChosenZip)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    info_.setup_offered = 1;
    info_.toolchain_required = 1;
    info_.toolchain_check = toolchain_missing;
    info_.toolchain_ensure = toolchain_from_zip;
    const std::string zip = (fixed_ / "toolchain-pack.zip").string();
    std::ofstream(zip) << "PK";
    fake_zenity(zip);
    s_ensure_mode = -1;
    Outcome r = run("wait:20;shot:" + shot("download.png") + ";click:270,567;wait:20;shot:" + shot("zip.png") +
                    ";click:555,649;wait:5;click:323,714;wait:20;shot:" + shot("media.png"));
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    EXPECT_EQ(s_ensure_mode.load(), 0) << "mode 0 installs from the zip";
    EXPECT_EQ(s_ensure_zip, zip);
    const std::vector<std::string> argv = lines_of(scratch_ / "argv.txt");
    ASSERT_GE(argv.size(), 3u);
    EXPECT_EQ(argv[2], "--file-filter=Toolchain zip archives | *.zip");
    expect_like_golden(shot("download.png"), "wizard_toolchain.png");
    expect_like_golden(shot("zip.png"), "wizard_toolchain_zip.png");
    expect_like_golden(shot("media.png"), "wizard_media_after_toolchain.png");
}

// A host that must generate the build from the disc: the generate step runs the job on
// the chosen disc, the progress dialog takes over while it runs, and the wizard closes by
// itself once the job succeeded.
TEST_F(SetupWindow, TheGenerateStepShowsProgressAndFinishesByItself)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    info_.setup_offered = 1;
    info_.setup_always = 1;
    info_.setup_needs_build = 1;
    info_.setup_wizard_flag = 1; // the job runs on the chosen disc
    info_.prepare_disc_progress = prepare_slowly;
    g_progress_shot = shot("progress.png");
    const std::string disc = fixed_file("Test Game.cue");
    Outcome r = run("wait:20;shot:" + shot("generate.png") + ";click:373,835;wait:20;shot:" + shot("progress.png") +
                        ";wait:150;shot:" + shot("done.png") + ";click:970,818;wait:3",
                    disc.c_str());
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_PLAY);
    expect_like_golden(shot("generate.png"), "wizard_generate.png");
    expect_like_golden(shot("progress.png"), "wizard_progress.png");
    expect_like_golden(shot("done.png"), "wizard_generated.png");
}

// Every disc of a three-disc game: one located, and "Find other discs" finds the two
// beside it whose names differ only in the disc number.
TEST_F(SetupWindow, TheDiscSetStepFindsSiblingDiscs)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    info_.setup_offered = 1;
    info_.setup_always = 1;
    const std::string one = fixed_file("Test Game (Disc 1).cue");
    fixed_file("Test Game (Disc 2).cue");
    fixed_file("Test Game (Disc 3).cue");
    static std::string defaults[3];
    defaults[0] = one;
    defaults[1] = "/nowhere/Test Game (Disc 2).cue";
    defaults[2] = "/nowhere/Test Game (Disc 3).cue";
    static TavrixLauncherCDisc discs[3];
    for (int i = 0; i < 3; ++i)
        discs[i] = {i + 1, nullptr, defaults[i].c_str()};
    info_.discs = discs;
    info_.disc_count = 3;
    Outcome r = run("wait:20;shot:" + shot("one.png") + ";click:329,667;wait:20;shot:" + shot("all.png"), one.c_str());
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("one.png"), "wizard_discs_one.png");
    expect_like_golden(shot("all.png"), "wizard_discs_all.png");
}

struct NetService {
    TavrixLauncherCNetplayCallbacks table{};
    std::vector<std::string> joins, urls;
    NetService()
    {
        table.user = this;
        table.lobby_server_label = [](void*) { return "wss://lobby.example.test/ws"; };
        table.set_lobby_url = [](void* u, const char* url) { static_cast<NetService*>(u)->urls.push_back(url); };
        table.join_lobby = [](void* u, const void* target, const char*, const char*) {
            static_cast<NetService*>(u)->joins.push_back(static_cast<const char*>(target));
            return -3;
        };
    }
};

// At 1100 x 880: NETPLAY at (769, 818); in the netplay view "Network Settings" at
// (309, 818), "Join Direct" at (980, 818) and the player-name button at (875, 47); the
// Network Settings dialog's Save at (525, 491) and Join Direct's own button at (483, 600).
TEST_F(SetupWindow, NetplayFooterActionsOpenTheirDialogs)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    static NetService service;
    service.joins.clear();
    service.urls.clear();
    info_.netplay_enabled = 1;
    info_.netplay = &service.table;
    // With a player name the netplay view does not ask for one first.
    std::snprintf(settings_.netplay_player_name, sizeof settings_.netplay_player_name, "%s", "Tester");
    Outcome r = run("wait:20;shot:" + shot("dashboard.png") + ";click:769,818;wait:20;shot:" + shot("view.png") +
                    ";click:309,818;wait:20;shot:" + shot("settings.png") + ";click:525,491;wait:5;click:980,818;wait:5;" +
                    "click:483,600;wait:20;shot:" + shot("direct.png") + ";size:720x600;wait:5");
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    EXPECT_EQ(service.urls, std::vector<std::string>{"wss://lobby.example.test/ws"});
    EXPECT_EQ(slurp(scratch_ / "saves/netplay/network settings"),
              "lobby_url=wss://lobby.example.test/ws\npreferred_ip=Unavailable\npreferred_port=7777\n");
    EXPECT_EQ(service.joins, std::vector<std::string>{"lan:127.0.0.1:7777"});
    expect_like_golden(shot("dashboard.png"), "netplay_dashboard.png");
    expect_like_golden(shot("view.png"), "netplay_view_wide.png");
    expect_like_golden(shot("settings.png"), "dialog_network_settings.png");
    expect_like_golden(shot("direct.png"), "dialog_join_direct.png");
}

TEST_F(SetupWindow, ThePlayerNameDialogAndTheNarrowNetplayFooter)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    static NetService service;
    info_.netplay_enabled = 1;
    info_.netplay = &service.table;
    // (A window resized back may not have its size yet when the next click comes: the
    // narrow footer is a run of its own.)
    Outcome r = run("wait:5;click:769,818;wait:5;click:875,47;wait:20;shot:" + shot("name.png"));
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    std::snprintf(settings_.netplay_player_name, sizeof settings_.netplay_player_name, "%s", "Tester");
    r = run("wait:5;click:769,818;wait:5;size:720x600;wait:20;shot:" + shot("narrow.png"));
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("narrow.png"), "netplay_view_narrow.png");
    expect_like_golden(shot("name.png"), "dialog_player_name.png");
}

struct FailedMods {
    TavrixLauncherCModProvider table{};
    FailedMods()
    {
        table.failed_package_count = [](void*) { return 2; };
        table.failed_package_get = [](void*, int i, TavrixLauncherCModDiagnostic* d) {
            if (i == 0) {
                std::snprintf(d->message, sizeof d->message, "%s", "manifest.toml: missing [package] id");
                std::snprintf(d->resource, sizeof d->resource, "%s", "mods/broken-widescreen.psxmod");
            } else {
                std::snprintf(d->message, sizeof d->message, "%s", "unsupported manifest version 9");
            }
            return 1;
        };
    }
};

// The mods view lists the packages the store could not load ("Mods" at (1021, 47)).
TEST_F(SetupWindow, TheModsViewListsPackagesThatCouldNotLoad)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    static FailedMods mods;
    info_.mod_provider = &mods.table;
    Outcome r = run("wait:5;click:1021,47;wait:20;shot:" + shot("mods.png"));
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("mods.png"), "mods_failed_packages.png");
}

// A retail BIOS the build would have to be rebuilt for: the rebuild heading and buttons,
// Generate disabled without a disc, and "Use VireZAZI" (at (555, 763)) turning the page
// into the plain confirmation.
TEST_F(SetupWindow, ARetailBiosNeedingARebuildOffersGenerateOrVireZazi)
{
    scratch_.file("virezazi.bin", 512 * 1024);
    info_.setup_offered = 1;
    info_.setup_always = 1;
    info_.prepare_disc_progress = prepare_slowly;
    const std::string bios = fixed_file("retail.bin");
    std::snprintf(settings_.bios_path, sizeof settings_.bios_path, "%s", bios.c_str());
    Outcome r = run("wait:20;shot:" + shot("regen.png") + ";click:555,763;wait:20;shot:" + shot("confirm.png"));
    EXPECT_EQ(r.result, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("regen.png"), "wizard_bios_regen.png");
    expect_like_golden(shot("confirm.png"), "wizard_confirm.png");
}

} // namespace
