// The launcher's record of the netplay screens while the netplay library has not filled
// it: a host's netplay service is never offered, the screens draw nothing and the footer's
// actions call nothing, and the launcher's own netplay state still gets its defaults.
#include <gtest/gtest.h>

#include "launcher/launcher_netplay.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

TEST(LauncherNetplayScreens, UnfilledTheServiceIsNeverOfferedAndTheStateHasItsDefaults)
{
    ASSERT_EQ(g_launcher_netplay_screens.available, launcher_netplay_screens_none().available)
        << "this program links no netplay library";
    int calls = 0;
    TavrixLauncherCNetplayCallbacks service{};
    service.user = &calls;
    service.lobby_server_label = [](void* u) -> const char* { return ++*static_cast<int*>(u), "wss://x"; };
    service.default_player_name = [](void* u) -> const char* { return ++*static_cast<int*>(u), "Guest"; };
    service.connect = [](void* u) { ++*static_cast<int*>(u); };
    service.refresh_lobbies = [](void* u) { ++*static_cast<int*>(u); };
    TavrixLauncherCGameInfo info = launcher_test::psx_info();
    info.netplay_enabled = 1;
    info.netplay = &service;
    TavrixLauncherCSettings settings{};
    auto m = launcher_test::make_model(&settings, &info);

    EXPECT_FALSE(g_launcher_netplay_screens.available(m.get()));
    g_launcher_netplay_screens.host_lobby(m.get());
    g_launcher_netplay_screens.open_network_settings(m.get());
    g_launcher_netplay_screens.refresh(m.get());
    EXPECT_EQ(calls, 0) << "the service is never called";
    EXPECT_STREQ(m->np.lobby_url, "");
    EXPECT_STREQ(m->settings.netplay_player_name, "");
    EXPECT_EQ(m->np.selected, -1);
    EXPECT_STREQ(m->np.direct_port, "7777");
    EXPECT_EQ(m->np.rollback, 1);
    EXPECT_EQ(m->np.input_delay, 2);
    EXPECT_EQ(m->np.input_prediction, 6);
}

} // namespace
