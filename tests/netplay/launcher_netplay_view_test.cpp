// The netplay view's shared routines over a service double: the host's address list, the
// service's error codes, joining the selected row and taking a match launch.
#include "netplay/launcher_netplay_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher_files.h"
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "runtime/mods/mod_provider.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

// These tests drive the netplay view's routines through a callback table whose functions read and
// write one global Service. A test puts addresses, rows, an error code or a launch into it, calls
// a routine on the model, then checks the model's text and flags along with what the double
// recorded. Because the state is global, the fixture must replace it before each test. The later
// groups need no Service: they check error texts, port text, automatic input delay and the
// clamping of room settings, with plain tables of cases or small fixed-answer callbacks.
struct Service {
    std::vector<TavrixLauncherCNetplayAddress> addresses;
    std::string local_ip;
    std::string error;
    int cleared = 0;
    std::vector<TavrixLauncherCNetplayLobby> lobbies;
    int join_result = 0;
    std::string joined_password = "unset";
    TavrixLauncherCNetplayLaunch launch{};
    int acks = 0;
};
Service g;

// Index checks at both ends make this usable for counting upward: with three addresses, index 3
// answers 0 and leaves out untouched.
int local_address(void*, int i, TavrixLauncherCNetplayAddress* out)
{
    if (i < 0 || size_t(i) >= g.addresses.size())
        return 0;
    *out = g.addresses[size_t(i)];
    return 1;
}
// The buffer is written even when there is no address, so a caller gets a terminated text along
// with the 0 that reports the failure.
int get_local_ip(void*, char* out, size_t size)
{
    std::snprintf(out, size, "%s", g.local_ip.c_str());
    return !g.local_ip.empty();
}
// The pointer refers to the storage of the global string, so the code has to be used before
// clear_error empties it.
const char* last_error(void*)
{
    return g.error.c_str();
}
void clear_error(void*)
{
    g.error.clear();
    ++g.cleared;
}
int get_lobby(void*, int i, TavrixLauncherCNetplayLobby* out)
{
    if (i < 0 || size_t(i) >= g.lobbies.size())
        return 0;
    *out = g.lobbies[size_t(i)];
    return 1;
}
// The password is recorded before the chosen result is returned, so a refused join leaves its
// trace too. It must not be null, since it is assigned to a std::string.
int join_lobby(void*, const void*, const char* password, const char*)
{
    g.joined_password = password;
    return g.join_result;
}
// The answer is 1 even for an all-zero record, so the code under test has to look at the record's
// valid field to tell whether there is a match.
int get_launch(void*, TavrixLauncherCNetplayLaunch* out)
{
    *out = g.launch;
    return 1;
}
void ack_launch(void*)
{
    ++g.acks;
}

// Zeroing the record first and printing with the field sizes keeps both texts terminated, cutting
// any that are too long.
TavrixLauncherCNetplayAddress address(const char* a, const char* label)
{
    TavrixLauncherCNetplayAddress r{};
    std::snprintf(r.address, sizeof r.address, "%s", a);
    std::snprintf(r.label, sizeof r.label, "%s", label);
    return r;
}

TavrixLauncherCNetplayLobby lobby(const char* id, int max, int locked = 0)
{
    TavrixLauncherCNetplayLobby r{};
    std::snprintf(r.id, sizeof r.id, "%s", id);
    r.max_players = max;
    r.locked = locked;
    return r;
}

// A 0 here is the refusal that keeps a launch from being taken in the mod case below.
int commit_fails(void*, const char*)
{
    return 0;
}
const char* mod_error(void*)
{
    return "";
}

// The model reaches the callbacks through info_ and table_, so both are declared before it and
// outlive it when the members are destroyed in reverse order.
class NetplayView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops counters and rows left by an earlier test and puts joined_password back to
        // "unset", which tells a join never sent from one sent with an empty password.
        g = Service{};
        table_.local_address = local_address;
        table_.get_local_ip = get_local_ip;
        table_.last_error = last_error;
        table_.clear_error = clear_error;
        table_.get_lobby = get_lobby;
        table_.join_lobby = join_lobby;
        table_.get_launch = get_launch;
        table_.ack_launch = ack_launch;
        info_ = launcher_test::psx_info();
        info_.netplay_enabled = 1;
        info_.netplay = &table_;
        // Built last, once info_ points at the filled table. Tests may still change table_
        // afterwards, and the model sees the change.
        model_ = launcher_test::make_model(nullptr, &info_);
    }
    TavrixLauncherCNetplayCallbacks table_{};
    TavrixLauncherCGameInfo info_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(NetplayView, AddressListKeepsEachAddressOnceAndFollowsThePreferredOne)
{
    g.addresses = {address("192.168.1.5", "Wi-Fi"), address("192.168.1.5", "again"), address("10.0.0.2", "VPN")};
    lm_copy_text(model_->np.preferred_ip, "10.0.0.2");
    np_refresh_host_ip(model_.get());
    ASSERT_EQ(model_->np.address_count, 2);
    EXPECT_STREQ(model_->np.addresses[1].label, "VPN");
    EXPECT_STREQ(model_->netplay_address_text, "10.0.0.2");

    lm_copy_text(model_->np.preferred_ip, "172.16.0.9");  // gone: the first one is taken
    np_refresh_host_ip(model_.get());
    EXPECT_STREQ(model_->netplay_address_text, "192.168.1.5");
    // The fallback also replaces the stored preference, so it no longer names the address that
    // went away.
    EXPECT_STREQ(model_->np.preferred_ip, "192.168.1.5");

    // Without the enumerating callback the refresh turns to get_local_ip, whose single answer
    // becomes a list of one under a general label.
    table_.local_address = nullptr;
    g.local_ip = "192.168.7.7";
    np_refresh_host_ip(model_.get());
    ASSERT_EQ(model_->np.address_count, 1);
    EXPECT_STREQ(model_->np.addresses[0].label, "Local network");
    g.local_ip.clear();
    np_refresh_host_ip(model_.get());
    EXPECT_STREQ(model_->netplay_address_text, "Unavailable");
}

TEST_F(NetplayView, ErrorCodesAreShownOnceAndCleared)
{
    g.error = "game_mismatch";
    np_ingest_last_error(model_.get(), &table_);
    EXPECT_STREQ(model_->np.status, "This lobby is for a different game.");
    EXPECT_EQ(g.cleared, 1);
    // Emptied by hand so that a second reading of the same error would show. The code was cleared
    // by the first reading, so nothing is written.
    model_->np.status[0] = '\0';
    np_ingest_last_error(model_.get(), &table_);
    EXPECT_STREQ(model_->np.status, "");
    // A code without a text of its own is shown as it stands behind a general prefix, so an
    // unknown failure still reaches the user.
    g.error = "warp_core_breach";
    np_ingest_last_error(model_.get(), &table_);
    EXPECT_STREQ(model_->np.status, "Lobby error: warp_core_breach");
}

TEST_F(NetplayView, JoiningTheSelectedRow)
{
    model_->np.selected = -1;
    np_join_selected(model_.get());
    EXPECT_STREQ(model_->np.status, "Select a lobby from the server list.");
    // The row list is still empty, so get_lobby refuses index 5. A stale selection gets a
    // different message from no selection at all.
    model_->np.selected = 5;
    np_join_selected(model_.get());
    EXPECT_STREQ(model_->np.status, "Selected lobby is no longer available.");

    g.lobbies = {lobby("lan:192.168.1.5:7777", 1), lobby("abc", 4, 1), lobby("def", 4)};
    model_->np.selected = 1;  // locked: the password dialog asks instead
    lm_copy_text(model_->np.join_password, "old");
    np_join_selected(model_.get());
    EXPECT_TRUE(model_->np.join_open);
    EXPECT_STREQ(model_->np.join_password, "");
    // Still "unset", so opening the dialog sent no join. The old password is emptied so that it
    // isn't offered for another lobby.
    EXPECT_EQ(g.joined_password, "unset");

    model_->np.selected = 0;
    np_join_selected(model_.get());
    EXPECT_EQ(g.joined_password, "");
    EXPECT_TRUE(model_->np.lan_lobby);
    // The "lan:" prefix marks the row as a LAN lobby and is removed, which leaves the host and
    // port as the endpoint.
    EXPECT_STREQ(model_->np.lan_endpoint, "192.168.1.5:7777");
    // The row's own maximum of 1 is not used here. The player limit is held to 2 through 8
    // instead: a limit of 1 would give 2, and 12 would give 8.
    EXPECT_EQ(model_->np.lobby_max_players, std::clamp(model_->player_limit, 2, 8));

    model_->np.selected = 2;
    np_join_selected(model_.get());
    // Joining an ordinary row has to undo the LAN flag left by the join before it.
    EXPECT_FALSE(model_->np.lan_lobby);
    EXPECT_EQ(model_->np.lobby_max_players, 4);
    g.join_result = -3;
    np_join_selected(model_.get());
    EXPECT_STREQ(model_->np.status,
                 "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
    // Any result other than 0 that has no text of its own counts as a failure, a positive one
    // included.
    g.join_result = 7;
    np_join_selected(model_.get());
    EXPECT_STREQ(model_->np.status, "Could not join lobby.");
}

TEST_F(NetplayView, ALaunchIsTakenOnlyWhenValidAndItsModsApply)
{
    np_try_launch(model_.get());  // first value 0: nothing
    EXPECT_EQ(g.acks, 0);
    EXPECT_NE(model_->launch_result, LAUNCH_PLAY);

    g.launch.valid = 1;
    g.launch.local_seat = 2;
    // A mark inside the payload makes the final memcmp cover the data bytes as well as the leading
    // fields.
    g.launch.data[5] = 0x5a;
    TavrixLauncherCModProvider mods{};
    mods.commit_netplay = commit_fails;
    mods.error = mod_error;
    info_.mod_provider = &mods;
    // This second model is built after the provider is set, so its launch runs into the refused
    // commit. model_ was built earlier and is not held up by it.
    auto blocked = launcher_test::make_model(nullptr, &info_);
    np_try_launch(blocked.get());
    EXPECT_STREQ(blocked->np.status, "Cannot start: The mod operation failed.");
    // The mods must be committed before the launch is acknowledged. An acknowledgement sent first
    // would use up a launch that never starts.
    EXPECT_EQ(g.acks, 0);
    EXPECT_NE(blocked->launch_result, LAUNCH_PLAY);

    np_try_launch(model_.get());
    EXPECT_EQ(g.acks, 1);
    EXPECT_EQ(model_->launch_result, LAUNCH_PLAY);
    EXPECT_EQ(std::memcmp(model_->settings.netplay_launch, &g.launch, sizeof g.launch), 0);
}

TEST(NetplayErrors, EveryKnownCodeHasItsOwnText)
{
    const char* codes[] = {"need_players", "missing_endpoints", "relay_unavailable", "host_slot_fixed", "not_host",
                           "not_all_ready", "connect_timeout_ice", "connect_timeout_lan", "peer_disconnected",
                           "transport_unavailable", "netplay_start_failed", "disc_mismatch", "version_mismatch",
                           "game_mismatch"};
    std::vector<std::string> texts;
    for (const char* code : codes) {
        char buffer[160];
        // Copied into a std::string so that the texts kept for comparison don't depend on buffer,
        // which ends with each pass.
        const std::string text = np_error_message(code, buffer, sizeof buffer);
        // "Lobby error" opens the text for unknown codes, so finding it means that a listed code
        // has lost its own message.
        EXPECT_EQ(text.find("Lobby error"), std::string::npos) << code;
        EXPECT_EQ(std::find(texts.begin(), texts.end(), text), texts.end()) << code;
        texts.push_back(text);
    }
}

}  // namespace

namespace {

TEST(NetplayHost, PortTextMustBeOneTo65535InDigits)
{
    // The pairs 65535 and 65536, and 1 and 0, mark the two ends of the range. The leading blank is
    // there because strtol-style parsing would skip it, and the long number because it overflows
    // 32 bits.
    const std::pair<const char*, bool> cases[] = {{"65535", true}, {"1", true},     {"7777", true},
                                                  {"65536", false}, {"0", false},   {"", false},
                                                  {"77a7", false},  {" 7777", false}, {"9999999999999", false}};
    for (auto [text, ok] : cases)
        EXPECT_EQ(np_host_port_ok(text), ok) << '"' << text << '"';
    EXPECT_FALSE(np_host_port_ok(nullptr));
}

}  // namespace

namespace {

TEST(NetplayRoom, AutomaticInputDelayFollowsTheHighestLatency)
{
    struct Case {
        int latency;
        bool rollback, relay;
        int delay;
    };
    // The pairs 49 and 50 ms, and 259 and 260 ms, sit on either side of a step. With rollback a
    // relay raises the low end, so 0 ms gives 7 instead of 3. Without rollback 1000 ms stops at
    // 20.
    const Case cases[] = {
        {0, true, false, 3},    {49, true, false, 3},   {50, true, false, 4},   {90, true, false, 6},
        {120, true, false, 7},  {199, true, false, 8},  {259, true, false, 9},  {260, true, false, 10},
        {0, true, true, 7},     {90, true, true, 7},    {150, true, true, 8},   {215, true, true, 9},
        {230, true, true, 10},  {0, false, false, 4},   {90, false, false, 6},  {1000, false, false, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(np_auto_input_delay(c.latency, c.rollback, c.relay), c.delay)
            << c.latency << " ms rollback " << c.rollback << " relay " << c.relay;
}

}  // namespace

namespace {

int delay_25(void*)
{
    return 25;
}
int prediction_1(void*)
{
    return 1;
}
int rollback_off(void*)
{
    return 0;
}
int relay_on(void*)
{
    return 1;
}

TEST(NetplayRoom, SettingsRefreshClampsTheServiceValuesAndALanLobbyHasNoRelay)
{
    TavrixLauncherCNetplayCallbacks table{};
    // Both values lie outside the accepted range on purpose: a delay of 25 comes back as 20 and a
    // prediction of 1 as 2.
    table.get_input_delay = delay_25;
    table.get_prediction = prediction_1;
    table.get_rollback = rollback_off;
    table.relay_forced = relay_on;
    TavrixLauncherCGameInfo info = launcher_test::psx_info();
    info.netplay_enabled = 1;
    info.netplay = &table;
    auto m = launcher_test::make_model(nullptr, &info);
    EXPECT_EQ(m->np.rollback, 1);  // the defaults
    EXPECT_EQ(m->np.input_delay, 2);
    EXPECT_EQ(m->np.input_prediction, 6);
    np_refresh_lobby_settings(m.get());
    EXPECT_EQ(m->np.input_delay, 20);
    EXPECT_EQ(m->np.input_prediction, 2);
    EXPECT_EQ(m->np.rollback, 0);
    EXPECT_TRUE(m->np.relay_forced);
    EXPECT_TRUE(m->np.open_settings);
    // The service still answers that the relay is forced, so the false below comes from the lobby
    // being a LAN one.
    m->np.lan_lobby = true;
    np_refresh_lobby_settings(m.get());
    EXPECT_FALSE(m->np.relay_forced);
}

}  // namespace
