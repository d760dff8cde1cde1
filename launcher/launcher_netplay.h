/* The netplay service a host may lend the launcher, the records it exchanges with the
   screens, the launcher's own netplay state, and the record through which the launcher
   reaches the netplay screens (drawn by the netplay library, above it). The table's layout is part of the
   interface: slot 0 is the service's user data, passed first to every operation, then the
   operations in order; any operation may be null. The operations must return at once (the
   screens call them on the launcher's one thread). This program's host lends none. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One row of the lobby list. An id starting "lan:" names a LAN/Direct IP lobby whose
   endpoint (address, colon, port) follows the prefix. */
typedef struct TavrixLauncherCNetplayLobby {
    char id[40];
    char name[64];
    char game[96];
    int32_t players;
    int32_t max_players;
    int32_t locked;     /* a password is needed */
    int32_t latency_ms; /* negative: not measured */
    int32_t kind;       /* 1: PSX-Link */
} TavrixLauncherCNetplayLobby;

typedef struct TavrixLauncherCNetplayMember {
    uint32_t seat;
    char name[64]; /* empty: the seat is free */
    int32_t mods_confirmed;
    int32_t is_host;
    int32_t latency_ms;
    int32_t is_local;
    int32_t bios_known;
    int32_t has_scph_dump;
    int32_t uses_virezazi;
} TavrixLauncherCNetplayMember;

typedef struct TavrixLauncherCNetplayAddress {
    char address[64];
    char label[64];
} TavrixLauncherCNetplayAddress;

typedef struct TavrixLauncherCNetplayLaunch {
    int32_t valid;
    int32_t local_seat;
    uint8_t data[172];
} TavrixLauncherCNetplayLaunch;

/* A mod the lobby requires; the rest of the service's record is its own. */
typedef struct TavrixLauncherCNetplayModNeed {
    char id[96];
    char title[128];
    int32_t installed;
    char reason[160];
    int32_t builtin;
} TavrixLauncherCNetplayModNeed;

struct TavrixLauncherCSettings;

typedef struct TavrixLauncherCNetplayCallbacks {
    void* user;
    const char* (*lobby_server_label)(void* user);
    void (*set_lobby_url)(void* user, const char* url);
    void (*connect)(void* user);
    int (*is_connected)(void* user);
    void (*poll)(void* user);
    void (*set_player_name)(void* user, const char* name);
    const char* (*default_player_name)(void* user);
    void (*refresh_lobbies)(void* user);
    int (*lobby_count)(void* user);
    int (*get_lobby)(void* user, int index, TavrixLauncherCNetplayLobby* out);
    int (*get_local_ip)(void* user, char* out, size_t size);
    int (*get_public_ip)(void* user, char* out, size_t size);
    int (*create_lobby)(void* user, const char* name, char* endpoint, const char* password,
                        const struct TavrixLauncherCSettings* settings, int lan_only, int max_players);
    /* target: a lobby row (whose id text comes first) or a "lan:" + address + ":" + port
       text; 0 joined, -2 wrong password, -3 no LAN/Direct IP lobby at that address. */
    int (*join_lobby)(void* user, const void* target, const char* password, const char* guest_bind);
    void (*leave_lobby)(void* user);
    int (*in_lobby)(void* user);
    int (*is_host)(void* user);
    int (*member_count)(void* user);
    int (*get_member)(void* user, int index, TavrixLauncherCNetplayMember* out);
    void (*move_member)(void* user, int from_seat, int to_seat);
    void (*reserved21)(void* user);
    void (*reserved22)(void* user);
    void (*set_ready)(void* user, int ready);
    int (*start_match)(void* user, const struct TavrixLauncherCSettings* settings);
    int (*launch_pending)(void* user);
    void (*ack_launch)(void* user);
    int (*get_launch)(void* user, TavrixLauncherCNetplayLaunch* out);
    int (*local_address)(void* user, int index, TavrixLauncherCNetplayAddress* out);
    void (*kick_member)(void* user, int seat);
    const char* (*last_error)(void* user);
    void (*clear_error)(void* user);
    int (*get_input_delay)(void* user);
    void (*set_input_delay)(void* user, int frames);
    int (*lobby_settings_query)(void* user);
    void (*reserved35)(void* user);
    int (*lobby_max_players)(void* user);
    int (*relay_forced)(void* user);
    void (*reserved38)(void* user);
    int (*get_rollback)(void* user);
    void (*set_rollback)(void* user, int enabled);
    int (*get_prediction)(void* user);
    void (*set_prediction)(void* user, int frames);
    int (*get_multitap_analog)(void* user);
    void (*set_multitap_analog)(void* user, int enabled);
    int (*is_connecting)(void* user);
    void (*reserved46)(void* user);
    void (*reserved47)(void* user);
    void (*reserved48)(void* user);
    void (*reserved49)(void* user);
    void (*cancel_mod_download)(void* user);
    int (*mod_download_progress)(void* user);
    int (*mod_transfer_error)(void* user, char* out, size_t size);
    int (*link_supported)(void* user);
    int (*lobby_kind)(void* user);
    void (*set_lobby_kind)(void* user, int kind);
    void (*lobby_mods_changed)(void* user);
    int (*required_mod_count)(void* user);
    int (*get_required_mod)(void* user, int index, TavrixLauncherCNetplayModNeed* out);
    int (*missing_mod_count)(void* user);
    int (*start_mod_download)(void* user);
    int (*move_self)(void* user, int seat);
    int (*request_swap)(void* user, int seat);
    int (*incoming_swap)(void* user, char* name, size_t size, int* seat);
    void (*answer_swap)(void* user, int accept);
    int (*swap_outcome)(void* user);
    void (*clear_swap_outcome)(void* user);
} TavrixLauncherCNetplayCallbacks;

#ifdef __cplusplus
}

static_assert(sizeof(TavrixLauncherCNetplayLobby) == 220, "lobby row layout");
static_assert(offsetof(TavrixLauncherCNetplayLobby, max_players) == 204, "lobby row layout");
static_assert(sizeof(TavrixLauncherCNetplayAddress) == 128, "address layout");
static_assert(sizeof(TavrixLauncherCNetplayLaunch) == 180, "launch layout");
static_assert(sizeof(TavrixLauncherCNetplayCallbacks) == 67 * sizeof(void*), "one user slot and 66 operations");

/* Where the Network Settings dialog keeps the lobby server and the preferred endpoint,
   relative to the working directory. */
inline constexpr const char* kNpNetworkSettingsPath = "saves/netplay/network settings";

/* The launcher's netplay state beside the model's netplay texts (the lobby name, the
   port, the advertised address, the Join Direct address and the lobby-started flag,
   netplay_start, live in the model itself). */
struct LauncherNetplayState {
    char lobby_url[256];
    char preferred_ip[64];
    char status[160];
    bool lan_lobby;
    char lan_endpoint[96];
    int selected; /* lobby row, -1 none */
    int lobby_max_players;
    char name_edit[64];
    bool name_open;
    bool name_required;
    bool settings_open; /* the Network Settings dialog */
    bool join_open;     /* the Join Lobby dialog */
    bool direct_open;   /* the Join Direct dialog */
    char join_password[64];
    char direct_port[16];
    /* What the footer's Host Lobby prepares for the host dialog. */
    bool open_host;
    bool lan_only;
    char host_password[64];
    /* This machine's addresses guests may use (the host's list), for the host dialog. */
    TavrixLauncherCNetplayAddress addresses[8];
    int address_count;
    /* The host dialog's seats and the match options handed to the service before a
       lobby is created. */
    int host_max_players;
    int rollback;
    int input_delay;
    int input_prediction;
    /* The lobby room: the public address (asked once), the two dialogs it opens, and the
       manual/relay switches of the match options. */
    char public_ip[64];
    bool public_ip_fetched;
    bool open_settings;
    bool open_mods;
    bool manual_delay;
    bool manual_prediction;
    bool relay_forced;
};

struct LauncherModel;
struct LauncherTheme;

/* The defaults of the launcher's netplay state (no lobby row chosen, the Join Direct port,
   the match options), set at every model start with or without a netplay service. */
void lm_netplay_defaults(LauncherModel* model);

/* The netplay screens, which the netplay library draws over this state (it sits above the
   launcher and fills the record at start-up: netplay_install_launcher_screens). Unfilled,
   netplay is never offered: nothing is drawn, nothing is called, every action returns. */
struct LauncherNetplayScreens {
    /* The model's share of netplay at start, after lm_netplay_defaults: the service's
       lobby URL and default player name. */
    void (*start)(LauncherModel* model);
    /* Netplay can be used: the host enabled it and lent a service. */
    bool (*available)(const LauncherModel* model);
    /* The netplay view (the lobby list). */
    void (*draw_view)(LauncherModel* model, const LauncherTheme* theme);
    /* The dialogs in their place among the confirmations: which 0 draws Player Name and
       Network Settings, 1 draws Join Lobby and Join Direct. */
    void (*draw_dialogs)(LauncherModel* model, const LauncherTheme* theme, int which);
    /* The "Host Lobby" dialog and the "LOBBY" room, drawn every frame. */
    void (*draw_host_modal)(LauncherModel* model, const LauncherTheme* theme);
    void (*draw_room_modal)(LauncherModel* model, const LauncherTheme* theme);
    /* The footer's netplay actions. */
    void (*host_lobby)(LauncherModel* model);
    void (*open_network_settings)(LauncherModel* model);
    void (*refresh)(LauncherModel* model);
};

extern LauncherNetplayScreens g_launcher_netplay_screens;

/* The inert record: what every entry does while the netplay library has not filled it. */
LauncherNetplayScreens launcher_netplay_screens_none();
#endif
