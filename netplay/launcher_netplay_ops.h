// The launcher's side of netplay that needs no drawing, over the launcher's netplay state
// and the host's service table (launcher/launcher_netplay.h): the model's start, the lobby
// connection, the footer's actions, the network settings file, and what the Player Name,
// Network Settings, Join Lobby and Join Direct dialogs do when answered. The launcher
// reaches them through its record of the netplay screens, which
// netplay_install_launcher_screens fills.
#pragma once

struct LauncherModel;

// Fills the launcher's record of the netplay screens with the views and actions below
// and in launcher_netplay_view.h (the frontend's start-up calls it, through
// netplay_install_hooks).
void netplay_install_launcher_screens();

// The model's share of netplay at start, after the launcher's defaults: the service's
// lobby URL and default player name. Nothing without a service.
void np_start(LauncherModel* model);
// Netplay can be used: the host enabled it and lent a service.
bool np_available(const LauncherModel* model);
// Starts (or refreshes) the lobby server connection and the lobby list.
void np_connect_and_list(LauncherModel* model);
// The footer's netplay actions.
void np_host_lobby(LauncherModel* model);
void np_open_network_settings(LauncherModel* model);
void np_refresh(LauncherModel* model);
// The three lines of the network settings file; false when it cannot be written.
bool np_write_network_settings(const LauncherModel* model, const char* path);
// Whether the Join Direct port text is a port: 1-65535, digits only.
bool np_port_text_valid(const char* text);
// The dialogs' actions; each reports into the status line and answers whether the dialog
// may close.
bool np_save_player_name(LauncherModel* model);
bool np_cancel_player_name(LauncherModel* model);
bool np_save_network_settings(LauncherModel* model);
bool np_join_lobby(LauncherModel* model);
bool np_join_direct(LauncherModel* model);
