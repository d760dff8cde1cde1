// The mods view in the real launcher window (Xvfb, Mesa's software OpenGL) over the mod
// runtime's provider and packages in a temporary mods root, driven by REZ_SCRIPT: the
// features screen and the packages screen against their goldens, a feature switched on and
// an option stepped, and the selection the frontend then commits lands in state.toml.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_netplay.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/mods/mod_runtime.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/window_support.h"
#include "tests/launcher/xvfb_display.h"

namespace fs = std::filesystem;
using namespace launcher_test;
using namespace DUREzavorV4;

namespace {

// Runs the whole launcher window from a script of clicks and screenshots, then checks the
// pictures, the provider's state and the calls a service recorded. The fixture writes two packages
// into a scratch mods root and initialises the mod runtime over it; a test adjusts info_ and
// settings_, runs the window until the script quits, and inspects the results afterwards. The
// netplay tests plug in service doubles whose callbacks find their object through the table's user
// pointer. Clicks are fixed pixel positions, so every script sets the window size first.
void put(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    test_support::write_file(path, text.data(), text.size());
}

// The first test depends on these values: "scanlines" is not declared on by default, and
// "strength" is its first option, starting at 50 with a step of 10, so one click on "+" gives 60.
// Adding a feature or an option moves rows on the screen and with them the click positions and
// goldens.
const char* const kCrtManifest = R"(format_version = 5
id = "crt"
version = "1.0.0"
name = "CRT Look"
author = "Ada Lovelace"
description = "Scanlines and a curved screen."
[[target]]
game_id = "*"
[[feature]]
id = "scanlines"
name = "Scanlines"
group = "Display"
[[feature]]
id = "curve"
name = "Curvature"
group = "Display"
default_enabled = true
[[option]]
feature = "scanlines"
id = "strength"
label = "Strength"
type = "integer"
min = 0
max = 100
step = 10
default = 50
[[option]]
feature = "scanlines"
id = "soft"
label = "Soft edges"
type = "boolean"
default = false
)";

// "fast_text" has no default_enabled line, so the lobby mods test can tell that its tick switched
// the feature on.
const char* const kSpeedManifest = R"(format_version = 5
id = "speed"
version = "2.0.0"
name = "Speed Tweaks"
[[target]]
game_id = "*"
[[feature]]
id = "fast_text"
name = "Fast text"
)";

// Gives each test its own scratch directory and a fresh mod runtime. The environment and the
// runtime state belong to the whole process, so what one test leaves there would reach the next.
class ModScreensWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_ready());
        setenv("REZ_FORCE_USABLE_BOUNDS", "1600x1200", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        // Points PATH at a directory the fixture does not create, so a file dialog program cannot
        // be found by name. The old value is saved just before, for TearDown to put back.
        setenv("PATH", (scratch_ / "no-dialogs").c_str(), 1);
        root_ = scratch_ / "mods";
        put(root_ / "packages" / "crt" / "1.0.0" / "manifest.toml", kCrtManifest);
        put(root_ / "packages" / "speed" / "2.0.0" / "manifest.toml", kSpeedManifest);
        // Replaces the process-wide runtime state before initialising, so no selection from an
        // earlier test carries over. The manifests are already on disk by then.
        state() = RuntimeMods();
        std::string error;
        ASSERT_TRUE(mod_runtime_initialize(root_, "SLUS_871.06", 0x80010000, "", &error)) << error;
        info_ = psx_info();
        info_.mod_provider = mod_runtime_launcher_provider();
        // The goldens are pictures of a window with these settings, so the values are fixed here
        // instead of left at zero.
        settings_.window_width = 1280;
        settings_.supersampling = 1;
    }
    void TearDown() override
    {
        setenv("PATH", saved_path_.c_str(), 1);
        state() = RuntimeMods();
    }
    // Runs one scripted window without a disc and returns its result code. The script travels in
    // an environment variable, which is removed again afterwards so that a later window does not
    // replay it.
    int run(const std::string& script)
    {
        setenv("REZ_SCRIPT", script.c_str(), 1);
        const int r = tavrix_launcher_run_window("Test Game - Launcher", &settings_, &info_, nullptr, nullptr, output_,
                                                 sizeof output_);
        unsetenv("REZ_SCRIPT");
        return r;
    }
    std::string shot(const std::string& name) const { return (scratch_ / name).string(); }

    Scratch scratch_;
    fs::path root_;
    std::string saved_path_;
    TavrixLauncherCGameInfo info_{};
    TavrixLauncherCSettings settings_{};
    char output_[512] = {};
};

constexpr const char* kSize = "size:1280x1100;wait:3;";
// Leaves the pointer in the bottom left corner, at (20, 1080) of 1280 by 1100, so a shot does not
// show it resting on the control that was clicked last.
constexpr const char* kPark = "click:20,1080;wait:3;";

// Coordinates at 1280 x 1100: the header's "Mods" (1199, 47); the Scanlines box (64, 367)
// and its Strength "+" (842, 400); the "Installed packages" radio (172, 148).
TEST_F(ModScreensWindow, AFeatureSwitchedOnAndAnOptionSteppedReachTheSelection)
{
    const TavrixLauncherCModProvider* p = info_.mod_provider;
    // The selection file may not exist yet; an empty string then stands for its contents, and the
    // later comparison still shows that the commit wrote something.
    const std::string before = fs::exists(root_ / "state.toml") ? slurp(root_ / "state.toml") : "";
    // Three shots in one run: the features screen untouched, the same screen after both changes,
    // and the packages screen. The box is ticked before the option is stepped.
    const int r = run(std::string(kSize) + "click:1199,47;wait:4;" + kPark + "shot:" + shot("features.png") +
                      ";click:64,367;wait:3;click:842,400;wait:3;" + kPark + "shot:" + shot("changed.png") +
                      ";click:172,148;wait:4;" + kPark + "shot:" + shot("packages.png") + ";quit");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);

    // The provider's selection holds both changes.
    bool scanlines_on = false;
    // Reads back through the same provider table the window used, and finds the feature by id so
    // that the check does not depend on the list order.
    for (int i = 0; i < p->feature_count(p->user); ++i) {
        TavrixLauncherCModFeature f{};
        ASSERT_TRUE(p->feature_get(p->user, i, &f));
        if (std::string(f.id) == "scanlines")
            scanlines_on = f.enabled != 0;
    }
    EXPECT_TRUE(scanlines_on);
    TavrixLauncherCModOption strength{};
    // Option 0 is "strength", the first one the manifest declares for "scanlines". Its value is
    // text, "60" after one step of 10 up from 50.
    ASSERT_TRUE(p->feature_option_get(p->user, "crt", "scanlines", 0, &strength));
    EXPECT_STREQ(strength.value, "60");

    // The commit the frontend makes after PLAY writes them to the selection file.
    const std::string disc = scratch_.file("game.bin", 2352 * 32);
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    const std::string after = slurp(root_ / "state.toml");
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("scanlines"), std::string::npos) << after;
    EXPECT_NE(after.find("60"), std::string::npos) << after;

    expect_like_golden(shot("features.png"), "mods_features.png");
    expect_like_golden(shot("changed.png"), "mods_features_changed.png");
    expect_like_golden(shot("packages.png"), "mods_packages.png");
}

// Without a file dialog program, "Install .psxmod" (40, 190) says so in the status line
// under the buttons (from y 212), in the warning colour.
TEST_F(ModScreensWindow, InstallWithNoFilePickerSaysSo)
{
    const int r = run(std::string(kSize) + "click:1199,47;wait:4;" + kPark + "shot:" + shot("before.png") +
                      ";click:40,190;wait:3;" + kPark + "shot:" + shot("after.png") + ";quit");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    constexpr uint32_t kWarn = 0xF5B23C;
    // Both shots are measured over the same strip. The zero before the click shows that the colour
    // counted afterwards comes from the message and not from something already drawn there.
    EXPECT_EQ(pixels_near(shot("before.png"), 20, 212, 900, 238, kWarn, 40), 0);
    EXPECT_GT(pixels_near(shot("after.png"), 20, 212, 900, 238, kWarn, 40), 200)
        << "the status line says there is no file picker";
}

// A netplay service with three lobbies: a server lobby, a locked PSX-Link one and a LAN
// lobby that no longer answers (join -3).
struct Lobbies {
    TavrixLauncherCNetplayCallbacks table{};
    std::vector<std::string> joins;
    Lobbies()
    {
        // The callbacks are lambdas without captures, since only those convert to plain function
        // pointers; they reach this object through user alone. user holds the object's address, so
        // a copy would still report to the original.
        table.user = this;
        table.is_connected = [](void*) { return 1; };
        table.lobby_count = [](void*) { return 3; };
        table.get_lobby = [](void*, int i, TavrixLauncherCNetplayLobby* out) {
            // The values are positional and follow the order in which the lobby struct declares
            // its fields, so a field inserted there shifts them.
            static const TavrixLauncherCNetplayLobby rows[3] = {
                {"srv-1", "Evening race", "Test Game", 1, 2, 0, 42, 0},
                {"srv-2", "Link cup", "Test Game", 2, 4, 1, -1, 1},
                {"lan:192.168.1.20:7777", "Living room", "", 1, 2, 0, 3, 0},
            };
            if (i < 0 || i > 2)
                return 0;
            *out = rows[i];
            return 1;
        };
        // The target arrives untyped and is read back as a lobby record. Its id is noted before
        // the join is refused, so the test can tell which row was chosen.
        table.join_lobby = [](void* u, const void* target, const char*, const char*) {
            static_cast<Lobbies*>(u)->joins.push_back(static_cast<const TavrixLauncherCNetplayLobby*>(target)->id);
            return -3;
        };
    }
};

// At 1100 x 880: NETPLAY at (769, 818); the third row at (300, 375). Without a disc the
// Join buttons are disabled; a double-click on a row joins all the same.
TEST_F(ModScreensWindow, TheNetplayViewListsLobbiesAndReportsAFailedJoin)
{
    // Static, so the address held in table.user stays valid for as long as the program runs.
    static Lobbies service;
    info_.netplay_enabled = 1;
    info_.netplay = &service.table;
    std::snprintf(settings_.netplay_player_name, sizeof settings_.netplay_player_name, "%s", "Tester");
    // The two clicks on the same row with a short wait between them form the double-click.
    const int r = run("size:1100x880;wait:5;click:769,818;wait:10;shot:" + shot("lobbies.png") +
                      ";click:300,375;wait:1;click:300,375;wait:5;shot:" + shot("join.png") + ";quit");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    // Exactly one entry: the pair of clicks makes one join, and the id is that of the third row.
    EXPECT_EQ(service.joins, std::vector<std::string>{"lan:192.168.1.20:7777"});
    expect_like_golden(shot("lobbies.png"), "netplay_lobbies.png");
    expect_like_golden(shot("join.png"), "netplay_join_failed.png");
}

// A service that offers one local address and refuses every lobby, as a session layer
// without a network does.
struct RefusingHost {
    TavrixLauncherCNetplayCallbacks table{};
    std::vector<std::string> created;
    RefusingHost()
    {
        table.user = this;
        table.is_connected = [](void*) { return 1; };
        // Index 0 is the only address; a 0 for the next index ends the list.
        table.local_address = [](void*, int i, TavrixLauncherCNetplayAddress* out) {
            if (i != 0)
                return 0;
            std::snprintf(out->address, sizeof out->address, "%s", "192.168.1.20");
            std::snprintf(out->label, sizeof out->label, "%s", "Wired");
            return 1;
        };
        // Notes the request as name@endpoint/seats before refusing it, so the test sees what the
        // dialog sent even though no lobby comes of it.
        table.create_lobby = [](void* u, const char* name, char* endpoint, const char*, const TavrixLauncherCSettings*,
                                int, int seats) {
            static_cast<RefusingHost*>(u)->created.push_back(std::string(name) + "@" + endpoint + "/" +
                                                             std::to_string(seats));
            return -1;
        };
    }
};

// Approves whatever path it is given without reading the file, which lets a 64-byte scratch file
// serve as the game disc in the host test.
int netplay_disc(const char*, TavrixLauncherCDiscVerify* out)
{
    *out = {};
    out->identified = 1;
    out->verdict = 1;
    out->netplay_match = 1;
    std::snprintf(out->fingerprint, sizeof out->fingerprint, "%s", "0123456789abcdef");
    return 1;
}

// At 1100 x 880: NETPLAY (769, 818), then "Host Lobby" (119, 818); the dialog's
// "Create Lobby" at (546, 630).
TEST_F(ModScreensWindow, TheHostDialogShowsTheRefusalOfTheService)
{
    static RefusingHost service;
    info_.netplay_enabled = 1;
    info_.netplay = &service.table;
    info_.disc_verify = netplay_disc;
    std::snprintf(settings_.netplay_player_name, sizeof settings_.netplay_player_name, "%s", "Tester");
    const std::string disc = scratch_.file("game.cue", 64);
    // Sets the script by hand because run() passes no disc, and this test needs one.
    setenv("REZ_SCRIPT", ("size:1100x880;wait:5;click:769,818;wait:10;click:119,818;wait:30;shot:" + shot("host.png") +
                          ";click:546,630;wait:30;shot:" + shot("refused.png") + ";quit").c_str(), 1);
    const int r = tavrix_launcher_run_window("Test Game - Launcher", &settings_, &info_, nullptr, disc.c_str(), output_,
                                             sizeof output_);
    unsetenv("REZ_SCRIPT");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("host.png"), "netplay_host_dialog.png");
    expect_like_golden(shot("refused.png"), "netplay_host_refused.png");
    // Stops the test here if the count is wrong, since the next line reads the first entry.
    ASSERT_EQ(service.created.size(), 1u);
    // rfind from position 0 asks whether the text starts this way. The lobby name is built from
    // the player name "Tester" and the address comes from local_address; whatever follows the
    // colon is left open.
    EXPECT_EQ(service.created[0].rfind("Tester's Lobby@192.168.1.20:", 0), 0u) << service.created[0];
}

// A lobby the user hosts with one guest 90 ms away; the service refuses to start.
struct HostedLobby {
    TavrixLauncherCNetplayCallbacks table{};
    // Delay and prediction start at -1, so a value the launcher never sent cannot pass for one it
    // did.
    int delay = -1, prediction = -1, starts = 0, mods_changed = 0;
    HostedLobby()
    {
        table.user = this;
        table.is_connected = [](void*) { return 1; };
        // The user is in a lobby from the start, so the room dialog opens without a click on
        // NETPLAY and the scripts go straight to its buttons.
        table.in_lobby = [](void*) { return 1; };
        table.is_host = [](void*) { return 1; };
        table.lobby_server_label = [](void*) { return "wss://lobby.example.test/ws"; };
        table.member_count = [](void*) { return 2; };
        // Seat 0 is the local host with latency -1, seat 1 the guest at 90 ms. Fields not assigned
        // here keep what the caller put in the record, and any other index returns 0.
        table.get_member = [](void*, int i, TavrixLauncherCNetplayMember* out) {
            if (i == 0) {
                out->seat = 0;
                std::snprintf(out->name, sizeof out->name, "%s", "Tester");
                out->is_host = out->is_local = 1;
                out->latency_ms = -1;
                out->bios_known = out->has_scph_dump = 1;
            } else if (i == 1) {
                out->seat = 1;
                std::snprintf(out->name, sizeof out->name, "%s", "Guest");
                out->latency_ms = 90;
                out->mods_confirmed = 1;
                out->bios_known = out->has_scph_dump = 1;
            } else {
                return 0;
            }
            return 1;
        };
        table.lobby_max_players = [](void*) { return 2; };
        table.lobby_mods_changed = [](void* u) { ++static_cast<HostedLobby*>(u)->mods_changed; };
        table.set_input_delay = [](void* u, int d) { static_cast<HostedLobby*>(u)->delay = d; };
        table.set_prediction = [](void* u, int p) { static_cast<HostedLobby*>(u)->prediction = p; };
        // Counts the attempt before refusing it, so the test can require exactly one start from
        // one click on Play.
        table.start_match = [](void* u, const TavrixLauncherCSettings*) {
            ++static_cast<HostedLobby*>(u)->starts;
            return -1;
        };
    }
};

// At 1100 x 880 the "LOBBY" dialog is centred; its Play button at (770, 612).
TEST_F(ModScreensWindow, TheLobbyRoomStartsTheMatchWithTheAutomaticDelay)
{
    static HostedLobby service;
    info_.netplay_enabled = 1;
    info_.netplay = &service.table;
    // Takes away the provider that SetUp installed, so the room is drawn for a game without mods.
    info_.mod_provider = nullptr;
    std::snprintf(settings_.netplay_player_name, sizeof settings_.netplay_player_name, "%s", "Tester");
    const int r = run("size:1100x880;wait:10;click:1090,870;wait:30;shot:" + shot("room.png") +
                      ";click:770,612;wait:10;click:1090,870;wait:30;shot:" + shot("refused.png") + ";quit");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("room.png"), "netplay_lobby_room.png");
    expect_like_golden(shot("refused.png"), "netplay_lobby_room_refused.png");
    EXPECT_EQ(service.starts, 1);
    // With the guest at 90 ms the launcher settles on delay 6 and prediction 10. Both reach the
    // service even though it then refuses the start.
    EXPECT_EQ(service.delay, 6);
    EXPECT_EQ(service.prediction, 10);
}

// The host's "Mods" button (570, 612) opens "Lobby Mods" over the mod runtime's features;
// ticking one (FEATX, FEATY) switches it in the provider and tells the service.
TEST_F(ModScreensWindow, TheHostPicksTheLobbyModsAndTheServiceIsTold)
{
    static HostedLobby service;
    // The service is static and keeps its counts, so the counter goes back to 0 for the expected 1
    // to belong to this run.
    service.mods_changed = 0;
    info_.netplay_enabled = 1;
    info_.netplay = &service.table;
    std::snprintf(settings_.netplay_player_name, sizeof settings_.netplay_player_name, "%s", "Tester");
    const int r = run("size:1100x880;wait:10;click:570,612;wait:10;click:1090,870;wait:30;shot:" + shot("mods.png") +
                      ";click:331,440;wait:10;click:1090,870;wait:30;shot:" + shot("ticked.png") + ";quit");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("mods.png"), "netplay_lobby_mods.png");
    expect_like_golden(shot("ticked.png"), "netplay_lobby_mods_ticked.png");
    // One tick sends one notice; opening the dialog sends none.
    EXPECT_EQ(service.mods_changed, 1);
    const TavrixLauncherCModProvider* p = info_.mod_provider;
    bool fast_text = false;
    for (int i = 0; i < p->feature_count(p->user); ++i) {
        TavrixLauncherCModFeature f{};
        ASSERT_TRUE(p->feature_get(p->user, i, &f));
        if (std::string(f.id) == "fast_text")
            fast_text = f.enabled != 0;
    }
    EXPECT_TRUE(fast_text);
}

// The host's "Settings" (449, 612) opens "Lobby Settings" with the service's values; the
// input delay field is disabled until manual delay is ticked.
TEST_F(ModScreensWindow, TheHostOpensTheLobbySettings)
{
    static HostedLobby service;
    // A static local can be used by the lambda below without a capture, which keeps the lambda
    // convertible to the table's function pointer.
    static int asked = 0;
    asked = 0;
    service.table.get_input_delay = [](void*) {
        ++asked;
        return 25;
    };
    info_.netplay_enabled = 1;
    info_.netplay = &service.table;
    info_.mod_provider = nullptr;
    std::snprintf(settings_.netplay_player_name, sizeof settings_.netplay_player_name, "%s", "Tester");
    const int r = run("size:1100x880;wait:10;click:449,612;wait:10;click:1090,870;wait:30;shot:" + shot("settings.png") +
                      ";quit");
    // The slot is filled for this run only; afterwards the service is as its constructor left it.
    service.table.get_input_delay = nullptr;
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    // How often the dialog asks is left open. One call is enough to show that the service was
    // consulted.
    EXPECT_GE(asked, 1);
    expect_like_golden(shot("settings.png"), "netplay_lobby_settings.png");
}

}  // namespace
