// The netplay view (the lobby list) and the routines the netplay screens share: the
// host's address list, the service's error codes as messages, joining the selected row
// and taking a match launch. Nothing runs without a netplay service.
#pragma once

#include <cstddef>

struct LauncherModel;
struct LauncherTheme;
struct TavrixLauncherCNetplayCallbacks;

void draw_netplay(LauncherModel* model, const LauncherTheme* theme);
// The netplay dialogs in their place among the confirmations: which 0 draws Player Name
// and Network Settings, 1 draws Join Lobby and Join Direct.
void draw_netplay_dialogs(LauncherModel* model, const LauncherTheme* theme, int which);
// The "Host Lobby" dialog, drawn every frame; it opens while the model asks for it.
void draw_netplay_host_modal(LauncherModel* model, const LauncherTheme* theme);
// The "LOBBY" dialog while the user is in a netplay lobby, and one row of its seat tables.
void draw_netplay_room_modal(LauncherModel* model, const LauncherTheme* theme);
// The lobby room's "Lobby Mods" and "Lobby Settings" dialogs (drawn inside it), and the
// refresh of the match options before the settings dialog opens.
void draw_lobby_dialogs(LauncherModel* model, const LauncherTheme* theme, bool am_host);
void np_refresh_lobby_settings(LauncherModel* model);
// The input delay the host sets at Play from the highest peer latency (ms).
int np_auto_input_delay(int latency_ms, bool rollback, bool relay);
// Whether a port text is 1-65535 in digits only (the check stops past 65535).
bool np_host_port_ok(const char* text);
void np_refresh_host_ip(LauncherModel* model);
void np_ingest_last_error(LauncherModel* model, const TavrixLauncherCNetplayCallbacks* service);
void np_join_selected(LauncherModel* model);
void np_try_launch(LauncherModel* model);
// A read-only text field whose text can be selected and copied.
void np_copyable_readonly_input(const char* label, char* text, size_t size, const LauncherTheme* theme);
// The status text of a service error code.
const char* np_error_message(const char* code, char* buffer, size_t size);
