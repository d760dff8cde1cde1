// The launcher's record of the netplay screens, filled with the views and actions of this
// library.
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "netplay/launcher_netplay_view.h"

void netplay_install_launcher_screens()
{
    LauncherNetplayScreens& s = g_launcher_netplay_screens;
    s.start = np_start;
    s.available = np_available;
    s.draw_view = draw_netplay;
    s.draw_dialogs = draw_netplay_dialogs;
    s.draw_host_modal = draw_netplay_host_modal;
    s.draw_room_modal = draw_netplay_room_modal;
    s.host_lobby = np_host_lobby;
    s.open_network_settings = np_open_network_settings;
    s.refresh = np_refresh;
}
