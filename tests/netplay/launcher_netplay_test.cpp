// What the netplay dialogs do when answered, against a recording netplay service: the
// player's name and the default lobby name, the network settings file, and joining a
// lobby from the list or by address with every answer the service can give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher_files.h"
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/netplay/netplay_service_double.h"

using launcher_test::make_model;
using launcher_test::psx_info;
using launcher_test::Scratch;
using launcher_test::slurp;
using launcher_test::FakeService;
using launcher_test::LauncherNetplay;

namespace {

// The model comes straight from make_model here, and np_available must be false for it. The calls
// after that have to be harmless: no netplay start, a refused join, and the selection still at -1,
// which means no row.
TEST_F(LauncherNetplay, WithoutAServiceNothingIsOfferedOrCalled)
{
    TavrixLauncherCSettings s{};
    auto m = make_model(&s, &info);
    EXPECT_FALSE(np_available(m.get()));
    np_connect_and_list(m.get());
    EXPECT_FALSE(m->netplay_start);
    EXPECT_FALSE(np_join_direct(m.get()));
    EXPECT_EQ(m->np.selected, -1);
}

// With no saved name, the service's default name becomes the player's name, and the lobby name is
// built from it in turn. The URL also comes from the service, while the port and peer address have
// fixed defaults.
TEST_F(LauncherNetplay, StartTakesTheServersUrlAndDefaultName)
{
    service.default_name = "Guest 7";
    auto m = model("");
    EXPECT_STREQ(m->np.lobby_url, "wss://lobby.example.test/ws");
    EXPECT_STREQ(m->settings.netplay_player_name, "Guest 7");
    EXPECT_STREQ(m->netplay_lobby_name, "Guest 7's Lobby");
    EXPECT_STREQ(m->np.direct_port, "7777");
    EXPECT_STREQ(m->netplay_peer_text, "127.0.0.1");
}

// A lobby name that is still the default built from the old player name is rebuilt on a rename, so
// "Ada's Lobby" turns into "Grace's Lobby". Text the player typed is left alone.
TEST_F(LauncherNetplay, TheDefaultLobbyNameFollowsARenameAndAChosenOneStays)
{
    auto m = model("Ada");
    ASSERT_STREQ(m->netplay_lobby_name, "Ada's Lobby");
    lm_copy_text(m->np.name_edit, "Grace");
    m->np.name_open = true;
    EXPECT_TRUE(np_save_player_name(m.get()));
    EXPECT_STREQ(m->settings.netplay_player_name, "Grace");
    EXPECT_STREQ(m->netplay_lobby_name, "Grace's Lobby");
    EXPECT_FALSE(m->np.name_open);
    EXPECT_EQ(service.names, std::vector<std::string>{"Grace"});

    // This text is not the default for Grace, so the rename to Linus must not touch it.
    lm_copy_text(m->netplay_lobby_name, "Friday speedruns");
    lm_copy_text(m->np.name_edit, "Linus");
    EXPECT_TRUE(np_save_player_name(m.get()));
    EXPECT_STREQ(m->netplay_lobby_name, "Friday speedruns");

    // A refused save has to leave the stored name as it was, here Linus from the save before.
    m->np.name_edit[0] = '\0';
    EXPECT_FALSE(np_save_player_name(m.get())) << "an empty name cannot be saved";
    EXPECT_STREQ(m->settings.netplay_player_name, "Linus");
}

// Cancelling has two outcomes. Without a saved name the netplay view cannot be used, so the player
// goes back to the dashboard and the half-typed text is dropped. With a saved name the view stays
// and the edit field shows that name again.
TEST_F(LauncherNetplay, CancellingTheNameBeforeAnyWasSetLeavesTheNetplayView)
{
    auto m = model("");
    launcher_model_set_view(m.get(), LAUNCHER_VIEW_NETPLAY);
    m->np.name_open = m->np.name_required = true;
    lm_copy_text(m->np.name_edit, "half typed");
    np_cancel_player_name(m.get());
    EXPECT_EQ(m->view, LAUNCHER_VIEW_DASHBOARD);
    EXPECT_FALSE(m->np.name_open);
    EXPECT_FALSE(m->np.name_required);
    EXPECT_STREQ(m->np.name_edit, "");

    auto named = model("Ada");
    launcher_model_set_view(named.get(), LAUNCHER_VIEW_NETPLAY);
    named->np.name_open = true;
    np_cancel_player_name(named.get());
    EXPECT_EQ(named->view, LAUNCHER_VIEW_NETPLAY);
    EXPECT_STREQ(named->np.name_edit, "Ada");
}

// Saving does three things in a row: it writes the file, connects if there is no connection yet,
// and asks for the lobby list. The URL is given a trailing line break on purpose, and the file
// must still have exactly three lines.
TEST_F(LauncherNetplay, SavingNetworkSettingsWritesTheFileAndReconnects)
{
    auto m = model();
    lm_copy_text(m->np.lobby_url, "wss://other.example.test/lobby\n");
    lm_copy_text(m->netplay_address_text, "192.168.1.20");
    m->np.settings_open = true;
    ASSERT_TRUE(np_save_network_settings(m.get()));
    EXPECT_FALSE(m->np.settings_open);
    ASSERT_EQ(service.urls.size(), 1u);
    // No preferred address yet: the detected one is stored; a line break in a value cannot
    // start a line of its own.
    EXPECT_EQ(slurp(scratch / kNpNetworkSettingsPath),
              "lobby_url=wss://other.example.test/lobby\npreferred_ip=192.168.1.20\npreferred_port=7777\n");
    EXPECT_EQ(service.connects, 1);
    EXPECT_EQ(service.refreshes, 1);
    EXPECT_TRUE(m->netplay_start);
    EXPECT_STREQ(m->np.status, "Connecting to lobby server\xE2\x80\xA6");

    // A preferred address now wins over the detected 192.168.1.20. The service also reports itself
    // connected, so the connect count stays at 1 and no "Connecting" status appears.
    lm_copy_text(m->np.preferred_ip, "10.0.0.5");
    service.connected = true;
    m->np.status[0] = '\0';
    ASSERT_TRUE(np_save_network_settings(m.get()));
    EXPECT_NE(slurp(scratch / kNpNetworkSettingsPath).find("preferred_ip=10.0.0.5\n"), std::string::npos);
    EXPECT_EQ(service.connects, 1) << "a live connection is not opened again";
    EXPECT_STREQ(m->np.status, "");

    m->np.lobby_url[0] = '\0';
    EXPECT_FALSE(np_save_network_settings(m.get())) << "an empty URL cannot be saved";
}

// Only digits with a value from 1 to 65535 pass. Leading zeros do not matter, so "007777" is 7777
// although it has six characters. The eleven-digit case is too large for 32 bits and must be
// refused, not wrapped into range.
TEST_F(LauncherNetplay, JoinDirectNeedsAPortNumber)
{
    const struct {
        const char* port;
        bool ok;
    } cases[] = {{"7777", true}, {"1", true}, {"65535", true}, {"65536", false}, {"0", false},
                 {"77a7", false}, {"", false},    {"007777", true}, {"99999999999", false}};
    for (const auto& c : cases)
        EXPECT_EQ(np_port_text_valid(c.port), c.ok) << c.port;
}

TEST_F(LauncherNetplay, JoinDirectSendsTheLanTargetAndReportsEachAnswer)
{
    auto m = model("Ada", 1);
    lm_copy_text(m->netplay_peer_text, "192.168.1.44");
    lm_copy_text(m->np.direct_port, "7790");
    lm_copy_text(m->np.join_password, "swordfish");
    m->np.direct_open = true;

    const struct {
        int answer;
        const char* status;
    } refusals[] = {
        {-2, "Incorrect password."},
        {-3, "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the "
             "firewall allows the game port."},
        {-1, "Could not join (lobby full, already started, or game/version mismatch)."},
    };
    // The refusals come before the success on the same model, so the join that works must also
    // clear the status the last refusal left.
    for (const auto& r : refusals) {
        service.join_answer = r.answer;
        EXPECT_FALSE(np_join_direct(m.get()));
        EXPECT_STREQ(m->np.status, r.status);
        EXPECT_TRUE(m->np.direct_open) << "the dialog stays for another try";
    }

    service.join_answer = 0;
    ASSERT_TRUE(np_join_direct(m.get()));
    // The target is "lan:" followed by the address and port as typed; the endpoint kept in the
    // model is the same text without that prefix.
    EXPECT_EQ(service.joined_target, "lan:192.168.1.44:7790");
    EXPECT_EQ(service.joined_password, "swordfish");
    EXPECT_EQ(service.joined_bind.rfind("0.0.0.0:", 0), 0u) << service.joined_bind;
    EXPECT_TRUE(m->np.lan_lobby);
    EXPECT_STREQ(m->np.lan_endpoint, "192.168.1.44:7790");
    EXPECT_STREQ(m->np.status, "");
    EXPECT_FALSE(m->np.direct_open);
    EXPECT_EQ(m->np.lobby_max_players, 2) << "the game's one seat is raised to two";

    // The service would still accept, as join_answer is 0, so this failure comes from the port
    // check alone.
    lm_copy_text(m->np.direct_port, "65536");
    EXPECT_FALSE(np_join_direct(m.get()));
}

// A row's own seat count is used when it is more than one, otherwise the game's: 1 gives the
// game's 8, while 3 stays 3. The "lan:" prefix of the row's id decides whether the lobby counts as
// a LAN one.
TEST_F(LauncherNetplay, JoiningAListedLobbyTakesItsSeatsOrTheGames)
{
    auto m = model("Ada", 8);
    m->np.selected = 0;
    std::snprintf(service.row.id, sizeof service.row.id, "lan:10.1.2.3:7777");
    service.row.max_players = 1;
    m->np.join_open = true;
    ASSERT_TRUE(np_join_lobby(m.get()));
    EXPECT_EQ(service.joined_target, "lan:10.1.2.3:7777");
    EXPECT_TRUE(m->np.lan_lobby);
    EXPECT_STREQ(m->np.lan_endpoint, "10.1.2.3:7777");
    EXPECT_EQ(m->np.lobby_max_players, 8) << "a row's single seat means the game's count";
    EXPECT_FALSE(m->np.join_open);

    // An id without the prefix must also undo what the first join set, both the LAN flag and the
    // endpoint.
    std::snprintf(service.row.id, sizeof service.row.id, "room-4411");
    service.row.max_players = 3;
    ASSERT_TRUE(np_join_lobby(m.get()));
    EXPECT_FALSE(m->np.lan_lobby);
    EXPECT_STREQ(m->np.lan_endpoint, "");
    EXPECT_EQ(m->np.lobby_max_players, 3);

    service.join_answer = -3;
    EXPECT_FALSE(np_join_lobby(m.get()));
    EXPECT_STREQ(m->np.status, "No LAN/Direct IP lobby at that address.");
    // A code without a text of its own, such as 7, falls back to the general message.
    service.join_answer = 7;
    EXPECT_FALSE(np_join_lobby(m.get()));
    EXPECT_STREQ(m->np.status, "Could not join lobby.");

    service.row_exists = false;
    // Cleared first because it still holds the target of an earlier join, which would hide whether
    // the service was called again.
    service.joined_target.clear();
    EXPECT_FALSE(np_join_lobby(m.get()));
    EXPECT_TRUE(service.joined_target.empty()) << "no row, no join";
}

// The checks run in order: first the disc, then the player's name, and only then does the host
// dialog open. Each stage fixes one obstacle and calls np_host_lobby again.
TEST_F(LauncherNetplay, HostLobbyNeedsAMatchingDiscAndAName)
{
    auto m = model("");
    np_host_lobby(m.get());
    EXPECT_STREQ(m->np.status, "Mount the supported .cue dump before hosting.");
    EXPECT_FALSE(m->np.open_host);

    // A disc the netplay check accepts.
    m->media_chosen = true;
    m->disc_verdict.verdict = 1;
    m->disc_verdict.netplay_match = 1;
    std::snprintf(m->disc_verdict.fingerprint, sizeof m->disc_verdict.fingerprint, "%s", "0123abcd");
    np_host_lobby(m.get());
    EXPECT_TRUE(m->np.name_open) << "hosting asks for a name first";
    EXPECT_FALSE(m->np.open_host);

    lm_copy_text(m->np.name_edit, "Ada");
    ASSERT_TRUE(np_save_player_name(m.get()));
    // Leftovers from an earlier visit: opening the dialog has to reset both the password and the
    // LAN-only choice.
    lm_copy_text(m->np.host_password, "old");
    m->np.lan_only = true;
    np_host_lobby(m.get());
    EXPECT_TRUE(m->np.open_host);
    EXPECT_FALSE(m->np.lan_only);
    EXPECT_STREQ(m->np.host_password, "");
    EXPECT_STREQ(m->netplay_lobby_name, "Ada's Lobby");
    // The count covers the whole test, so the calls that were turned back and the one that opened
    // the dialog add up to a single connect.
    EXPECT_EQ(service.connects, 1);
}

// Opening the dialog replaces unsaved text with the service's URL. A refresh drops the selected
// index, since row 3 of the old list need not be row 3 of the new one.
TEST_F(LauncherNetplay, NetworkSettingsOpenWithTheServersUrlAndRefreshClearsTheSelection)
{
    auto m = model();
    lm_copy_text(m->np.lobby_url, "typed but not saved");
    np_open_network_settings(m.get());
    EXPECT_TRUE(m->np.settings_open);
    EXPECT_STREQ(m->np.lobby_url, "wss://lobby.example.test/ws");

    m->np.selected = 3;
    np_refresh(m.get());
    EXPECT_EQ(m->np.selected, -1);
    EXPECT_EQ(service.refreshes, 1);
}

} // namespace
