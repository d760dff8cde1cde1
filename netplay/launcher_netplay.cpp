// The launcher's side of netplay that needs no drawing: the model's start, the lobby
// connection, the network settings file, and what the Player Name, Network Settings, Join
// Lobby and Join Direct dialogs do when answered. Everything goes through the host's
// service table; without one every function returns at once.
#include "netplay/launcher_netplay_ops.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_view.h"
#include "netplay/launcher_udp_port.h"

namespace {

// Hands back the callback table only when netplay is switched on and a table exists, so callers
// need one null check instead of testing the model, the switch and the table. Single entries of
// the table may still be null, which is why they are tested before use.
const TavrixLauncherCNetplayCallbacks* service(const LauncherModel* m)
{
    return np_available(m) ? m->info.netplay : nullptr;
}

void status(LauncherModel* m, const char* text)
{
    lm_copy_text(m->np.status, text);
}

// Brings the game's player limit into 2 to 8 seats: a limit of 1 gives 2, 4 stays 4 and 12 gives
// 8.
int seats_of_game(const LauncherModel* m)
{
    return std::clamp(m->player_limit, 2, 8);
}

// A path that already exists counts as success, so saving a second time works. mkdir makes one
// level only, so a parent must be created before its child.
bool make_dir(const char* path)
{
    return ::mkdir(path, 0755) == 0 || errno == EEXIST;
}

// A value is one line of the file: line breaks and other control characters are dropped.
void put_line(std::FILE* f, const char* key, const char* value)
{
    std::fputs(key, f);
    // A null value is written as an empty one. The cast to unsigned char keeps bytes of 0x80 and
    // above, such as those of UTF-8 text, which would compare as negative and be dropped where
    // char is signed.
    for (const char* p = value ? value : ""; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F)
            std::fputc(*p, f);
    std::fputc('\n', f);
}

// A guest bind text, or the status line saying none is free.
bool guest_bind(LauncherModel* m, char (&bind)[64])
{
    // The array is taken by reference, so sizeof gives 64 and not the size of a pointer.
    if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) {
        status(m, "No free UDP port near 7778. Try again.");
        return false;
    }
    return true;
}

} // namespace

bool np_available(const LauncherModel* m)
{
    return m && m->info.netplay_enabled && m->info.netplay;
}

void np_start(LauncherModel* m)
{
    if (!m)
        return;
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    if (!cb)
        return;
    if (cb->lobby_server_label)
        if (const char* url = cb->lobby_server_label(cb->user))
            lm_copy_text(m->np.lobby_url, url);
    // The default fills in only when the settings hold no name, so a saved one wins. The edit
    // buffer is copied afterwards so that it starts from whichever name was settled on.
    if (lm_empty(m->settings.netplay_player_name) && cb->default_player_name)
        if (const char* name = cb->default_player_name(cb->user))
            lm_copy_text(m->settings.netplay_player_name, name);
    lm_copy_text(m->np.name_edit, m->settings.netplay_player_name);
}

void np_connect_and_list(LauncherModel* m)
{
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    if (!cb)
        return;
    if (cb->set_player_name && m->settings.netplay_player_name[0])
        cb->set_player_name(cb->user, m->settings.netplay_player_name);
    // Sampled before connect is called, and the same value decides on the status text below. An
    // attempt already under way is not started again, so hosting, refreshing and saving settings
    // can all come through here.
    const bool connected = cb->is_connected && cb->is_connected(cb->user);
    if (!connected && !(cb->is_connecting && cb->is_connecting(cb->user)) && cb->connect)
        cb->connect(cb->user);
    if (cb->refresh_lobbies)
        cb->refresh_lobbies(cb->user);
    m->netplay_start = true;
    if (!connected)
        status(m, "Connecting to lobby server\xE2\x80\xA6");
}

void np_host_lobby(LauncherModel* m)
{
    if (!service(m))
        return;
    if (!launcher_model_netplay_disc_ok(m)) {
        status(m, m->disc_verdict.message[0] ? m->disc_verdict.message : "Mount the supported .cue dump before hosting.");
        return;
    }
    // Without a name the name dialog opens instead. Saving there does not resume hosting, so the
    // user has to ask for it again.
    if (!m->settings.netplay_player_name[0]) {
        lm_copy_text(m->np.name_edit, m->settings.netplay_player_name);
        m->np.name_open = true;
        return;
    }
    np_connect_and_list(m);
    // Hosting starts as an online lobby with an empty password, while a lobby name already present
    // is kept.
    m->np.lan_only = false;
    np_refresh_host_ip(m);
    if (!m->netplay_lobby_name[0])
        std::snprintf(m->netplay_lobby_name, sizeof m->netplay_lobby_name, "%s's Lobby",
                      m->settings.netplay_player_name);
    m->np.host_password[0] = '\0';
    m->np.open_host = true;
}

// Opens without a service table too; the URL then starts empty, which keeps Save disabled until
// something is typed. Reloading the text here drops edits that were never saved.
void np_open_network_settings(LauncherModel* m)
{
    if (!m)
        return;
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    const char* label = cb && cb->lobby_server_label ? cb->lobby_server_label(cb->user) : nullptr;
    lm_copy_text(m->np.lobby_url, label ? label : "");
    m->np.settings_open = true;
}

void np_refresh(LauncherModel* m)
{
    if (!service(m))
        return;
    np_connect_and_list(m);
    // The selection is what np_join_lobby passes to get_lobby, so it must not be carried over from
    // the list before the refresh.
    m->np.selected = -1;
}

bool np_write_network_settings(const LauncherModel* m, const char* path)
{
    if (!m || !path)
        return false;
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    put_line(f, "lobby_url=", m->np.lobby_url);
    // The preferred address wins; the one currently shown is written only while no preference is
    // set.
    put_line(f, "preferred_ip=", m->np.preferred_ip[0] ? m->np.preferred_ip : m->netplay_address_text);
    put_line(f, "preferred_port=", m->netplay_port_text);
    // Output is buffered, so a write error may show up only when fclose flushes it. That is why
    // its result decides the answer.
    return std::fclose(f) == 0;
}

bool np_port_text_valid(const char* text)
{
    if (!text || !*text)
        return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        // Capping at 65536 stops long digit strings from overflowing and still leaves them out of
        // range: 99999 goes 9, 99, 999, 9999, 65536 and is rejected below.
        value = std::min(value * 10 + (*p - '0'), 65536L);
    }
    return value >= 1 && value <= 65535;
}

bool np_save_player_name(LauncherModel* m)
{
    if (!m || !m->np.name_edit[0])
        return false;
    // A lobby name the user left at its default follows the new player name.
    char old_default[96];
    // Must be built before the old name is overwritten. When Ann becomes Bob, "Ann's Lobby" turns
    // into "Bob's Lobby", but "Friday game" stays. An empty lobby name gets the new default as
    // well.
    std::snprintf(old_default, sizeof old_default, "%s's Lobby", m->settings.netplay_player_name);
    const bool renamed_lobby = m->netplay_lobby_name[0] && std::strcmp(m->netplay_lobby_name, old_default) != 0;
    lm_copy_text(m->settings.netplay_player_name, m->np.name_edit);
    if (!renamed_lobby)
        std::snprintf(m->netplay_lobby_name, sizeof m->netplay_lobby_name, "%s's Lobby",
                      m->settings.netplay_player_name);
    if (const TavrixLauncherCNetplayCallbacks* cb = service(m); cb && cb->set_player_name)
        cb->set_player_name(cb->user, m->settings.netplay_player_name);
    m->np.name_open = false;
    return true;
}

bool np_cancel_player_name(LauncherModel* m)
{
    if (!m)
        return false;
    lm_copy_text(m->np.name_edit, m->settings.netplay_player_name);
    m->np.name_open = false;
    if (!m->settings.netplay_player_name[0]) {
        // The netplay view cannot be used without a name.
        m->np.name_required = false;
        launcher_model_set_view(m, LAUNCHER_VIEW_DASHBOARD);
    }
    return true;
}

bool np_save_network_settings(LauncherModel* m)
{
    if (!m || !m->np.lobby_url[0])
        return false;
    if (const TavrixLauncherCNetplayCallbacks* cb = service(m); cb && cb->set_lobby_url)
        cb->set_lobby_url(cb->user, m->np.lobby_url);
    // The file is best effort: a failure to create the folders or write it does not change the
    // result, and the dialog still closes.
    if (make_dir("saves") && make_dir("saves/netplay"))
        np_write_network_settings(m, kNpNetworkSettingsPath);
    np_connect_and_list(m);
    m->np.settings_open = false;
    return true;
}

bool np_join_lobby(LauncherModel* m)
{
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    if (!cb || !cb->get_lobby || !cb->join_lobby)
        return false;
    TavrixLauncherCNetplayLobby row{};
    if (!cb->get_lobby(cb->user, m->np.selected, &row))
        return false;
    // The id is read as a C string below, so it is terminated whatever the callback left in the
    // last byte.
    row.id[sizeof row.id - 1] = '\0';
    char bind[64];
    if (!guest_bind(m, bind))
        return false;
    switch (cb->join_lobby(cb->user, &row, m->np.join_password, bind)) {
    case 0:
        // An id like lan:host:7778 marks a LAN lobby, and skipping 4 characters leaves host:7778
        // as its endpoint. For other ids the endpoint is cleared so that none remains from an
        // earlier join.
        if (std::strncmp(row.id, "lan:", 4) == 0) {
            m->np.lan_lobby = true;
            lm_copy_text(m->np.lan_endpoint, row.id + 4);
        } else {
            m->np.lan_lobby = false;
            m->np.lan_endpoint[0] = '\0';
        }
        // A row reporting 0 or 1 seats falls back to the game's own limit.
        m->np.lobby_max_players = row.max_players > 1 ? row.max_players : seats_of_game(m);
        m->np.join_open = false;
        m->np.status[0] = '\0';
        return true;
    // The failure cases leave join_open set, so the dialog stays up with the message and the user
    // can try again.
    case -2:
        status(m, "Incorrect password.");
        return false;
    case -3:
        status(m, "No LAN/Direct IP lobby at that address.");
        return false;
    default:
        status(m, "Could not join lobby.");
        return false;
    }
}

bool np_join_direct(LauncherModel* m)
{
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    if (!cb || !cb->join_lobby || !m->netplay_peer_text[0] || !np_port_text_valid(m->np.direct_port))
        return false;
    char target[96];
    // Builds the same form of id that listed LAN lobbies carry, so one join callback serves both.
    // The copy of target + 4 below drops the prefix again.
    std::snprintf(target, sizeof target, "lan:%s:%s", m->netplay_peer_text, m->np.direct_port);
    char bind[64];
    if (!guest_bind(m, bind))
        return false;
    switch (cb->join_lobby(cb->user, target, m->np.join_password, bind)) {
    case 0:
        m->np.lan_lobby = true;
        lm_copy_text(m->np.lan_endpoint, target + 4);
        m->np.status[0] = '\0';
        m->np.direct_open = false;
        // There is no lobby row to read a seat count from here, so the game's limit is used.
        m->np.lobby_max_players = seats_of_game(m);
        return true;
    case -2:
        status(m, "Incorrect password.");
        return false;
    case -3:
        status(m, "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and "
                  "the firewall allows the game port.");
        return false;
    default:
        status(m, "Could not join (lobby full, already started, or game/version mismatch).");
        return false;
    }
}
