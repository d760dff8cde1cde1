/*
 * Draws the lobby list and carries a chosen lobby through to a match start. On a frame,
 * draw_netplay polls the service, turns a reported error code into status text, takes a pending
 * launch and then draws the rows from freshly fetched records. The functions share the model's np
 * state: np.selected is a row index that np_join_selected looks up again, and np.status is the
 * line shown above the table. Service callbacks are optional, so each is tested for null before it
 * is called.
 */
#include "netplay/launcher_netplay_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_files.h"
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "launcher/launcher_screens.h"
#include "netplay/launcher_udp_port.h"
#include "runtime/mods/mod_provider.h"

namespace {

// Gives null when netplay is unavailable, so the entry points below need a single null check
// before they touch the service or the np state.
const TavrixLauncherCNetplayCallbacks* service(const LauncherModel* m)
{
    return np_available(m) ? m->info.netplay : nullptr;
}

void status(LauncherModel* m, const char* text)
{
    lm_copy_text(m->np.status, text);
}

// Set on the first draw_netplay that has a service and not cleared here, so the settings file is
// read once per process and later edits in the dialogs are not overwritten from disk.
bool network_settings_loaded = false;

// Reads "key=value" lines. Keys must match exactly, since spaces are not trimmed, and unknown keys
// are skipped. A missing file leaves the model's values as they are.
void load_network_settings(LauncherModel* m, const TavrixLauncherCNetplayCallbacks* cb)
{
    if (std::FILE* f = std::fopen(kNpNetworkSettingsPath, "r")) {
        char line[320];
        while (std::fgets(line, sizeof line, f)) {
            line[std::strcspn(line, "\n")] = '\0';
            line[std::strcspn(line, "\r")] = '\0';
            // Splits at the first '=', so a value may itself contain that character, as a URL with
            // a query does.
            char* eq = std::strchr(line, '=');
            if (!eq)
                continue;
            *eq = '\0';
            const char* value = eq + 1;
            // An empty value keeps what the model already holds instead of blanking it.
            if (!*value)
                continue;
            if (std::strcmp(line, "lobby_url") == 0) {
                lm_copy_text(m->np.lobby_url, value);
            } else if (std::strcmp(line, "preferred_ip") == 0) {
                // Both fields are filled because np_refresh_host_ip looks for np.preferred_ip
                // among the machine's addresses and then rewrites the two with the entry it
                // settled on.
                lm_copy_text(m->netplay_address_text, value);
                lm_copy_text(m->np.preferred_ip, value);
            } else if (std::strcmp(line, "preferred_port") == 0) {
                lm_copy_text(m->netplay_port_text, value);
            }
        }
        std::fclose(f);
        if (cb->set_lobby_url && m->np.lobby_url[0])
            cb->set_lobby_url(cb->user, m->np.lobby_url);
    }
    // Runs even when there is no file, so the address list is filled on a first start too, and
    // after the parsing so that the saved preference can take part in the choice.
    np_refresh_host_ip(m);
}

// Text placed in the middle of a 48-pixel row.
void cell_text(const float* colour, const char* text)
{
    // Moves down by half the spare height: a 16-pixel text line in the 48-pixel row starts 16
    // pixels lower.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (48 - ImGui::GetTextLineHeight()) / 2);
    if (colour)
        text_colored(colour, text);
    else
        ImGui::TextUnformatted(text);
}

} // namespace

// Returns either a static text or the caller's buffer, so the result must not be used after that
// buffer is gone. The code must not be null, as it goes straight to strcmp.
const char* np_error_message(const char* code, char* buffer, size_t size)
{
    static const struct {
        const char* code;
        const char* text;
    } kMessages[] = {
        {"need_players", "Need two players before starting."},
        {"missing_endpoints", "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
        {"relay_unavailable",
         "Lobby UDP SFU is unavailable. Fix INPUT_RELAY_* on the lobby server (online matches require it)."},
        {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
        {"not_host", "Only the host can start the match."},
        {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy tavrix-net-server main."},
        {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
        {"connect_timeout_lan",
         "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
        {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
        {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
        {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
        {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
        {"version_mismatch", "Game version does not match the lobby."},
        {"game_mismatch", "This lobby is for a different game."},
    };
    for (const auto& entry : kMessages)
        if (std::strcmp(code, entry.code) == 0)
            return entry.text;
    // An unknown code is still shown to the user, cut to fit: with a 160-byte buffer, 13
    // characters go to the prefix and up to 146 remain for the code.
    std::snprintf(buffer, size, "Lobby error: %s", code);
    return buffer;
}

void np_ingest_last_error(LauncherModel* m, const TavrixLauncherCNetplayCallbacks* cb)
{
    if (!m || !cb || !cb->last_error)
        return;
    const char* code = cb->last_error(cb->user);
    if (lm_empty(code))
        return;
    char buffer[160];
    // The message is copied into the status before clear_error runs, so it does not depend on the
    // code text staying valid after the clear.
    status(m, np_error_message(code, buffer, sizeof buffer));
    if (cb->clear_error)
        cb->clear_error(cb->user);
}

// Rebuilds the address list from nothing, then picks the entry to show. The callbacks may report
// duplicates or nothing at all; both cases are settled here.
void np_refresh_host_ip(LauncherModel* m)
{
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    if (!cb)
        return;
    LauncherNetplayState& np = m->np;
    np.address_count = 0;
    // Drops empty and repeated addresses and stops at eight entries. When an address comes twice,
    // the first label is kept.
    auto add = [&](const char* address, const char* label) {
        if (!address[0] || np.address_count >= 8)
            return;
        for (int i = 0; i < np.address_count; ++i)
            if (std::strcmp(np.addresses[i].address, address) == 0)
                return;
        TavrixLauncherCNetplayAddress& entry = np.addresses[np.address_count++];
        lm_copy_text(entry.address, address);
        lm_copy_text(entry.label, label);
    };
    if (cb->local_address) {
        for (int i = 0; i < 8; ++i) {
            TavrixLauncherCNetplayAddress record{};
            if (!cb->local_address(cb->user, i, &record))
                break;
            // The records are filled by the service, so their last bytes are forced to zero before
            // the texts are used as C strings.
            record.address[sizeof record.address - 1] = '\0';
            record.label[sizeof record.label - 1] = '\0';
            add(record.address, record.label);
        }
    }
    // The single-address callback is a fallback, asked only when the list callback gave no usable
    // entry.
    if (np.address_count == 0 && cb->get_local_ip) {
        char address[64] = "";
        if (cb->get_local_ip(cb->user, address, sizeof address) && address[0]) {
            address[sizeof address - 1] = '\0';
            add(address, "Local network");
        }
    }
    if (np.address_count == 0) {
        // np.preferred_ip is left alone here, so a preference survives a time without network and
        // can match again on a later refresh.
        lm_copy_text(m->netplay_address_text, "Unavailable");
        return;
    }
    // The preference wins over the address currently shown. If the target is third in the list,
    // chosen becomes 2; if it is absent, chosen stays 0 and the first entry also replaces the
    // preference below.
    const char* target = np.preferred_ip[0] ? np.preferred_ip : m->netplay_address_text;
    int chosen = 0;
    for (int i = 0; i < np.address_count; ++i)
        if (std::strcmp(np.addresses[i].address, target) == 0) {
            chosen = i;
            break;
        }
    lm_copy_text(m->netplay_address_text, np.addresses[chosen].address);
    lm_copy_text(np.preferred_ip, np.addresses[chosen].address);
}

// Joins the row at np.selected, reporting failures through the status line. The lobby record is
// fetched again because the list may have changed since the row was drawn.
void np_join_selected(LauncherModel* m)
{
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    if (!cb)
        return;
    LauncherNetplayState& np = m->np;
    if (np.selected < 0) {
        status(m, "Select a lobby from the server list.");
        return;
    }
    TavrixLauncherCNetplayLobby row{};
    if (!cb->get_lobby || !cb->get_lobby(cb->user, np.selected, &row)) {
        status(m, "Selected lobby is no longer available.");
        return;
    }
    // A locked lobby is not joined here: the old password is wiped and the flag that asks for the
    // password dialog is raised.
    if (row.locked) {
        np.join_password[0] = '\0';
        np.join_open = true;
        return;
    }
    if (!cb->join_lobby)
        return;
    // Holds the local address and port handed to join_lobby. It is prepared before the call, so
    // having no free port ends the attempt without contacting the lobby.
    char bind[64];
    if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) {
        status(m, "No free UDP port near 7778. Try again.");
        return;
    }
    const int result = cb->join_lobby(cb->user, &row, "", bind);
    if (result == -3) {
        status(m, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
        return;
    }
    if (result != 0) {
        status(m, "Could not join lobby.");
        return;
    }
    row.id[sizeof row.id - 1] = '\0';
    // A LAN lobby carries its endpoint in the id: "lan:host:7777" gives the endpoint "host:7777".
    // Otherwise the old endpoint is cleared so it cannot linger from an earlier LAN lobby.
    if (std::strncmp(row.id, "lan:", 4) == 0) {
        np.lan_lobby = true;
        lm_copy_text(np.lan_endpoint, row.id + 4);
    } else {
        np.lan_lobby = false;
        np.lan_endpoint[0] = '\0';
    }
    // A row that reports 0 or 1 seats is not believed; the game's own limit is used, held to 2-8.
    // A limit of 12 then gives 8.
    np.lobby_max_players = row.max_players > 1 ? row.max_players : std::clamp(m->player_limit, 2, 8);
}

// Turns a launch offered by the service into the launcher's play result. The mods are committed
// first, and a failure there returns before ack_launch, so the launch is neither stored nor
// acknowledged.
void np_try_launch(LauncherModel* m)
{
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    if (!cb || !cb->get_launch)
        return;
    TavrixLauncherCNetplayLaunch launch{};
    if (!cb->get_launch(cb->user, &launch) || launch.valid == 0)
        return;
    const TavrixLauncherCModProvider* mods = m->info.mod_provider;
    if (mods && mods->commit_netplay && !mods->commit_netplay(mods->user, launcher_model_rom_path(m))) {
        const char* reason = mods->error ? mods->error(mods->user) : nullptr;
        // The provider's reason is stored in mod_status first, because the status line built next
        // quotes it from there.
        lm_copy_text(m->mod_status, !lm_empty(reason) ? reason : "The mod operation failed.");
        const std::string line = std::string("Cannot start: ") +
                                 (m->mod_status[0] ? m->mod_status : "this lobby's mods could not be applied on this machine.");
        status(m, line.c_str());
        return;
    }
    // The settings hold the launch as raw bytes of the same size; the assertion stops the build if
    // the two ever differ, which would make the copy below wrong.
    static_assert(sizeof launch == sizeof m->settings.netplay_launch);
    std::memcpy(m->settings.netplay_launch, &launch, sizeof launch);
    if (cb->ack_launch)
        cb->ack_launch(cb->user);
    m->launch_result = LAUNCH_PLAY;
}

void np_copyable_readonly_input(const char* label, char* text, size_t size, const LauncherTheme*)
{
    ImGui::InputText(label, text, size, ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_AutoSelectAll);
}

// The state work comes before any drawing, so errors, launches and connection changes found in
// this frame already show in its status line.
void draw_netplay(LauncherModel* m, const LauncherTheme* th)
{
    const TavrixLauncherCNetplayCallbacks* cb = service(m);
    if (!cb)
        return;
    LauncherNetplayState& np = m->np;
    if (!network_settings_loaded) {
        network_settings_loaded = true;
        load_network_settings(m, cb);
    }
    // name_required keeps the prompt from being raised again on the following frames while the
    // player name is still empty.
    if (!m->settings.netplay_player_name[0] && !np.name_open && !np.name_required) {
        np.name_open = true;
        np.name_required = true;
    }
    if (!m->netplay_start) {
        np_connect_and_list(m);
        // Row indices belong to one listing, so a new connection drops the old selection.
        np.selected = -1;
    }
    // Polling precedes the error and launch checks so that they see what this frame's poll brought
    // in.
    if (cb->poll)
        cb->poll(cb->user);
    np_ingest_last_error(m, cb);
    if (cb->launch_pending && cb->launch_pending(cb->user))
        np_try_launch(m);
    // Only a status that still begins with "Connecting" (10 characters) is cleared or replaced, so
    // an error message taken in just above is not lost.
    if (cb->is_connected && cb->is_connected(cb->user) && std::strncmp(np.status, "Connecting", 10) == 0)
        np.status[0] = '\0';
    else if (!(cb->is_connecting && cb->is_connecting(cb->user)) && m->netplay_start &&
             std::strncmp(np.status, "Connecting", 10) == 0)
        status(m, "Could not reach lobby server.");

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("netplay_lobbies", ImVec2(0, 0), false);
    text_colored(th->highlight, "LOBBIES");
    if (np.status[0])
        text_colored(th->warn, np.status);
    ImGui::Spacing();
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 6));
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp;
    // When BeginTable returns false, EndTable must not be called, but the style variable, child
    // window and colour pushed above still have to be undone, in reverse order.
    if (!ImGui::BeginTable("netplay_lobby_table", 5, flags)) {
        ImGui::PopStyleVar();
        ImGui::EndChild();
        ImGui::PopStyleColor();
        return;
    }
    ImGui::TableSetupColumn("Lobby", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("Game", ImGuiTableColumnFlags_WidthStretch, 0.7f);
    ImGui::TableSetupColumn("Players", ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableSetupColumn("Join", ImGuiTableColumnFlags_WidthFixed, 88);
    ImGui::TableHeadersRow();
    const int count = cb->lobby_count ? cb->lobby_count(cb->user) : 0;
    if (count <= 0) {
        ImGui::TableNextRow(0, 48);
        ImGui::TableSetColumnIndex(0);
        cell_text(nullptr, "No lobbies yet - host one.");
    }
    for (int i = 0; i < count; ++i) {
        TavrixLauncherCNetplayLobby row{};
        if (!cb->get_lobby || !cb->get_lobby(cb->user, i, &row))
            continue;
        row.name[sizeof row.name - 1] = '\0';
        row.game[sizeof row.game - 1] = '\0';
        // The row number goes into the widget ids; without it the "##lobby_row" and "Join" items
        // of different rows would share one id.
        ImGui::PushID(i);
        ImGui::TableNextRow(0, 48);
        ImGui::TableSetColumnIndex(0);
        const float top = ImGui::GetCursorPosY();
        // The selectable spans all columns, and allowing overlap lets the Join button drawn over
        // it receive its own clicks.
        if (ImGui::Selectable("##lobby_row", i == np.selected,
                              ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                                  ImGuiSelectableFlags_AllowItemOverlap,
                              ImVec2(0, 48))) {
            np.selected = i;
            // The old message is cleared before joining, since np_join_selected writes its own
            // result there.
            np.status[0] = '\0';
            if (ImGui::IsMouseDoubleClicked(0))
                np_join_selected(m);
        }
        // The selectable has moved the cursor past itself; these two calls bring it back so that
        // the name is drawn on top of it.
        ImGui::SameLine(0, 0);
        ImGui::SetCursorPosY(top);
        char name[96];
        std::snprintf(name, sizeof name, "%s%s", row.name[0] ? row.name : "Unnamed lobby",
                      row.kind == 1 && row.locked ? "  [PSX-Link] [locked]"
                      : row.kind == 1             ? "  [PSX-Link]"
                      : row.locked                ? "  [locked]"
                                                  : "");
        cell_text(nullptr, name);
        ImGui::TableSetColumnIndex(1);
        cell_text(th->text_dim, row.game[0] ? row.game : "\xE2\x80\x94");
        ImGui::TableSetColumnIndex(2);
        char players[32];
        std::snprintf(players, sizeof players, "%d / %d", row.players, row.max_players);
        cell_text(nullptr, players);
        ImGui::TableSetColumnIndex(3);
        if (row.latency_ms < 0) {
            cell_text(th->text_dim, "\xE2\x80\x94");
        } else {
            char latency[32];
            std::snprintf(latency, sizeof latency, "%d ms", row.latency_ms);
            cell_text(nullptr, latency);
        }
        ImGui::TableSetColumnIndex(4);
        const float cell_w = ImGui::GetContentRegionAvail().x;
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 9);
        // Centres the 72-pixel button: 88 pixels of room give an offset of 8. The max keeps it
        // from moving left in a narrower cell. The 9 above centres its 30 pixels in the 48-pixel
        // row.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (cell_w - 72) / 2));
        ImGui::BeginDisabled(!launcher_model_netplay_disc_ok(m));
        if (ImGui::Button("Join", ImVec2(72, 30))) {
            np.selected = i;
            np.status[0] = '\0';
            np_join_selected(m);
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndTable();
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::PopStyleColor();
}
