// The lobby client of this build: it never connects, holds no lobby and no members.
#include <cstdio>

#include "netplay/psx_netplay.h"
#include "runtime/platform/host_env.h"

namespace {

// A local address: nothing outside this machine is ever named by default.
constexpr const char* kBuiltInLobbyUrl = "ws://127.0.0.1:8787/lobby";

// The four record getters below hand out the address of this one block as const void*. A caller
// may read at most 256 bytes through it; static storage keeps the pointer valid for the whole run.
const unsigned char s_zero_record[256] = {};

} // namespace

const char* psx_lobby_default_url()
{
    // An unset variable and one set to an empty text both lead to the built-in address. The null
    // test has to come first because v[0] reads through the pointer.
    const char* v = host_env_text("PSX_NET_LOBBY_URL");
    return v != nullptr && v[0] != '\0' ? v : kBuiltInLobbyUrl;
}

void psx_lobby_pump() {}
void psx_lobby_set_disc_fp(const char*) {}
// Requests refuse with -1 while the queries further down answer 0, so a request's result has to be
// compared with a number: as a plain condition -1 counts as true.
int psx_lobby_set_ready(int) { return -1; }
void psx_lobby_clear_launch_pending() {}
void psx_lobby_disconnect() {}
int psx_lobby_connect(const char*) { return -1; }
int psx_lobby_create(const char*) { return -1; }
int psx_lobby_join(const char*) { return -1; }
int psx_lobby_leave() { return -1; }
int psx_lobby_kick(const char*) { return -1; }
int psx_lobby_move_member(const char*, int) { return -1; }
int psx_lobby_set_match_caps(const void*) { return -1; }
int psx_lobby_member_latency_ms(int) { return -1; }
int psx_lobby_send_signal(const char*, const char*) { return -1; }
int psx_lobby_request_turn_credentials() { return -1; }
int psx_lobby_request_start() { return -1; }
int psx_lobby_connected() { return 0; }
int psx_lobby_connecting() { return 0; }
int psx_lobby_list_count() { return 0; }
// The 0 comes back with the output record untouched, so its contents mean nothing unless the
// caller filled them beforehand.
int psx_lobby_list_get(int, void*) { return 0; }
int psx_lobby_in_lobby() { return 0; }
int psx_lobby_is_host() { return 0; }
int psx_lobby_member_count() { return 0; }
int psx_lobby_member_get(int, void*) { return 0; }
int psx_lobby_member_is_host(int) { return 0; }
int psx_lobby_poll_signal(void*) { return 0; }
int psx_lobby_local_ready() { return 0; }
int psx_lobby_all_ready() { return 0; }
int psx_lobby_launch_pending() { return 0; }
const char* psx_lobby_display_name() { return ""; }
const char* psx_lobby_player_id() { return ""; }
const char* psx_lobby_disc_fp() { return ""; }
const char* psx_lobby_host_player_id() { return ""; }
const char* psx_lobby_game_version() { return "dev"; }
const void* psx_lobby_join_info() { return s_zero_record; }
const void* psx_lobby_match_caps() { return s_zero_record; }
const void* psx_lobby_turn_credentials() { return s_zero_record; }
const void* psx_lobby_bios_offer() { return s_zero_record; }

int psx_lobby_settle_session_bios(char* text, size_t size)
{
    // The text has 8 characters and needs a ninth byte for its terminator: a size of 8 is refused,
    // 9 is the smallest accepted. A refusal leaves the buffer as it was.
    if (text == nullptr || size <= 8)
        return -1;
    std::snprintf(text, size, "%s", "virezazi");
    return 0;
}

void psx_lobby_set_display_name(const char*) {}
void psx_lobby_request_list() {}
void psx_lobby_set_game_identity(const char*) {}
void psx_lobby_set_max_slots(int) {}
void psx_lobby_resume_waiting_room_rtt() {}
void psx_lobby_clear_signals() {}
void psx_lobby_set_ice_signal_accept(int) {}
void psx_lobby_set_bios_offer(const void*) {}
