// The "LOBBY" dialog: how guests reach the lobby, the mods summary, the seats (moved by
// drag and drop, kicked by the host), the BIOS agreement, and Play for the host.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <imgui_internal.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "netplay/launcher_netplay_view.h"
#include "launcher/launcher_screens.h"
#include "runtime/mods/mod_provider.h"

namespace {

// Tag shared by the drag source and the drop target in seat_row, so a row ignores drags of any
// other kind. The payload behind it is one int, the seat index counted from 0.
const char* const kSlotPayload = "NETPLAY_MEMBER_SLOT";

// Sets the line the room dialog prints above the seats. The seats and the Play button are handled
// after that line is drawn, so a message from them shows from the next frame.
void status(LauncherModel* m, const char* text)
{
    lm_copy_text(m->np.status, text);
}

// A snapshot of the lobby that draw_netplay_room_modal rebuilds every frame. Both arrays are
// indexed by seat, not by the order in which the service lists members. Their size of 8 is why
// seat_count never returns more than that. The waiting fields cover guests whose mods are not
// confirmed.
struct Room {
    TavrixLauncherCNetplayMember members[8]{};
    bool occupied[8]{};
    bool am_host = false;
    int seats = 2;
    int occupied_count = 0;
    std::string waiting;
    int waiting_count = 0;
};

// Finds the number of seats from the best source at hand: the service, then the count remembered
// from it, then the launcher's player limit. The result lies between 2 and 8, so it can index
// Room's arrays; a service answer of 12 is remembered as 12 but returned as 8.
int seat_count(LauncherModel* m, const TavrixLauncherCNetplayCallbacks* cb)
{
    if (cb->lobby_max_players) {
        const int n = cb->lobby_max_players(cb->user);
        // An answer of 0 or 1 is not taken as a lobby size, and the remembered count is left
        // alone.
        if (n > 1) {
            m->np.lobby_max_players = n;
            return std::min(n, 8);
        }
    }
    const int stored = m->np.lobby_max_players;
    if (stored > 1)
        return std::min(stored, 8);
    if (stored == 1)
        return 2;
    return m->player_limit > 1 ? std::min(m->player_limit, 8) : 2;
}

// Draws one seat and handles what can be done with it: dropping a player on the row, dragging its
// occupant by the grip, and kicking. The row only sends requests to the service; room is never
// changed here, so a move becomes visible once the service reports the new seats.
void seat_row(LauncherModel* m, const LauncherTheme* th, const TavrixLauncherCNetplayCallbacks* cb, int s,
              const Room& room)
{
    const TavrixLauncherCNetplayMember& member = room.members[s];
    ImGui::PushID(s);
    ImGui::TableNextRow(0, 42);
    ImGui::TableSetColumnIndex(0);
    const ImVec2 cell = ImGui::GetCursorScreenPos();
    // An empty selectable across all columns makes the whole row a drop target. Overlap has to be
    // allowed, or it would take the mouse away from the grip and the Kick button placed over it
    // afterwards.
    ImGui::Selectable("##member_row_drop", false,
                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap, ImVec2(0, 42));
    // Must directly follow the selectable, because a drop target attaches to the last item
    // submitted.
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kSlotPayload)) {
            int from = -1;
            std::memcpy(&from, p->Data, sizeof from);
            // The range test comes first because from is used as an index into members. Dragging
            // yourself is handled apart from dragging others: it needs no host rights and goes
            // through the swap and move requests.
            if (from >= 0 && from < 8 && room.members[from].is_local) {
                if (from != s) {
                    char line[160];
                    // A taken seat needs its occupant's consent, so a swap is requested; an open
                    // seat is simply moved to. Both calls return 0 on success. Dropping on your
                    // own row does nothing.
                    if (room.occupied[s]) {
                        if (cb->request_swap && cb->request_swap(cb->user, s) != 0) {
                            std::snprintf(line, sizeof line, "Could not ask %s to swap seats.", room.members[s].name);
                            status(m, line);
                        }
                    } else if (!cb->move_self || cb->move_self(cb->user, s) != 0) {
                        std::snprintf(line, sizeof line, "Could not move to P%d (seat refused by the host).", s + 1);
                        status(m, line);
                    }
                }
            } else if (from != s && room.am_host && cb->move_member) {
                cb->move_member(cb->user, from, s);
            }
        }
        ImGui::EndDragDropTarget();
    }
    // Your own seat can be dragged if the service offers some way to move it. Other seats can be
    // dragged by the host alone, and open seats by nobody.
    const bool draggable =
        room.occupied[s] && ((member.is_local && ((room.am_host && cb->move_member) || cb->move_self || cb->request_swap)) ||
                             (room.am_host && cb->move_member));
    // Returns to the cell's start, so the grip's button lies over the selectable instead of below
    // it.
    ImGui::SetCursorScreenPos(cell);
    ImGui::InvisibleButton("##drag", ImVec2(28, 42));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 grip = col32(draggable ? th->text_dim : th->border);
    // Three short lines around the row's middle: with a height of 42 they sit 17, 21 and 25 pixels
    // below its top.
    for (int k = -1; k <= 1; ++k) {
        const float y = cell.y + 21 + float(k) * 4;
        dl->AddLine(ImVec2(cell.x + 7, y), ImVec2(cell.x + 21, y), grip, 1.5f);
    }
    if (draggable) {
        if (ImGui::IsItemHovered())
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // Attaches to the invisible button, so a drag starts from the grip only. ImGui copies the
        // payload, which is why passing the address of the parameter s is enough. The texts up to
        // EndDragDropSource form the preview that follows the mouse.
        if (ImGui::BeginDragDropSource()) {
            ImGui::SetDragDropPayload(kSlotPayload, &s, sizeof s);
            ImGui::Text("P%d", s + 1);
            ImGui::SameLine(0, 28);
            ImGui::TextUnformatted(member.name);
            ImGui::SameLine(0, 28);
            text_colored(th->ok, member.is_host ? "Host" : "Connected");
            ImGui::EndDragDropSource();
        }
    }
    const float pad = (42 - ImGui::GetTextLineHeight()) / 2;
    // Writes one vertically centred cell. A null colour means the normal text colour.
    auto text_at = [&](int column, const float* colour, const char* text) {
        ImGui::TableSetColumnIndex(column);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pad);
        if (colour)
            text_colored(colour, text);
        else
            ImGui::TextUnformatted(text);
    };
    char slot[16];
    std::snprintf(slot, sizeof slot, "P%d", s + 1);
    text_at(1, nullptr, slot);
    if (room.occupied[s]) {
        text_at(2, nullptr, member.name);
        text_at(3, th->ok, member.is_host ? "Host" : "Connected");
        char latency[24];
        // A negative latency means there is no measurement, so a dim dash is shown. Zero is a real
        // value and prints as "0 ms".
        if (member.latency_ms >= 0)
            std::snprintf(latency, sizeof latency, "%d ms", member.latency_ms);
        else
            std::snprintf(latency, sizeof latency, "\xE2\x80\x94");
        text_at(4, member.latency_ms >= 0 ? nullptr : th->text_dim, latency);
        if (room.am_host && !member.is_host && cb->kick_member) {
            ImGui::TableSetColumnIndex(5);
            // Centres the 28 pixel button in the row: (42 - 28) / 2 = 7.
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 7);
            if (ImGui::Button("Kick", ImVec2(48, 28)))
                cb->kick_member(cb->user, s);
        }
    } else {
        text_at(2, th->text_dim, "Open seat");
    }
    ImGui::PopID();
}

// Draws the seats from first to last, both included, under one header. A linked lobby calls it
// twice, with 0 to 1 and 2 to 3, and therefore needs a different id for each table.
bool seat_table(LauncherModel* m, const LauncherTheme* th, const TavrixLauncherCNetplayCallbacks* cb, const char* id,
                int first, int last, const Room& room)
{
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp;
    // EndTable may be called only after BeginTable returned true, so a clipped table has to leave
    // here.
    if (!ImGui::BeginTable(id, 6, flags))
        return false;
    ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
    ImGui::TableSetupColumn("Slot", ImGuiTableColumnFlags_WidthFixed, 40);
    ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, 100);
    ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableSetupColumn("Kick", ImGuiTableColumnFlags_WidthFixed, 56);
    ImGui::TableHeadersRow();
    for (int s = first; s <= last; ++s)
        seat_row(m, th, cb, s, room);
    ImGui::EndTable();
    return true;
}

// Runs when the host presses Play. It settles the match's values in a fixed order, because each
// rests on the one before: rollback decides how the delay is computed, and the delay decides the
// prediction. Only then does it set the ready state and ask the service to start.
void start_match(LauncherModel* m, const TavrixLauncherCNetplayCallbacks* cb)
{
    LauncherNetplayState& np = m->np;
    if (cb->set_rollback)
        cb->set_rollback(cb->user, np.rollback);
    // The slowest peer sets the pace, so the highest latency counts. The local member is left out,
    // and unknown negative latencies cannot lower the starting value of 0.
    int highest = 0;
    if (cb->member_count && cb->get_member) {
        const int n = cb->member_count(cb->user);
        for (int i = 0; i < n; ++i) {
            TavrixLauncherCNetplayMember member{};
            if (cb->get_member(cb->user, i, &member) && !member.is_local)
                highest = std::max(highest, member.latency_ms);
        }
    }
    // A delay the host chose by hand is kept. Otherwise the computed value also goes into the
    // state, where the prediction step and the settings dialog read it.
    if (!np.manual_delay && cb->set_input_delay) {
        const bool relay = cb->relay_forced ? cb->relay_forced(cb->user) != 0 : np.relay_forced;
        np.input_delay = np_auto_input_delay(highest, np.rollback != 0, relay);
        cb->set_input_delay(cb->user, np.input_delay);
    }
    if (np.rollback && !np.manual_prediction && cb->set_prediction) {
        // Four frames more than the delay, at most 16. For a peer at 90 ms with rollback and no
        // relay, the delay is 6 and the prediction 10; a manual delay of 15 would give 19 and is
        // cut to 16.
        np.input_prediction = std::min(std::max(np.input_delay, 2) + 4, 16);
        cb->set_prediction(cb->user, np.input_prediction);
    }
    // The host counts as ready only if no mod is missing. A service that cannot count missing mods
    // is taken to have none.
    if (cb->set_ready)
        cb->set_ready(cb->user, !(cb->missing_mod_count && cb->missing_mod_count(cb->user) != 0));
    if (!cb->start_match || cb->start_match(cb->user, &m->settings) != 0) {
        status(m, "Could not start lobby (need at least two players, or server rejected start).");
        return;
    }
    np.status[0] = '\0';
    // If the launch is already pending, it is tried at once. Otherwise the room dialog asks
    // launch_pending again on each frame and launches from there.
    if (cb->launch_pending && cb->launch_pending(cb->user))
        np_try_launch(m);
    else
        status(m, "Starting match\xE2\x80\xA6");
}

// Tooltip for the last item after half a second of hovering, like the one in the dialogs file but
// without wrapping, as its texts are short.
void hover_tip_delayed(const char* text)
{
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && GImGui->HoveredIdTimer > 0.5f)
        ImGui::SetTooltip("%s", text);
}

} // namespace

// Turns the highest peer latency in milliseconds into an input delay in frames. Without rollback
// the delay grows in proportion to latency; with it, the delay follows a short table of steps from
// 3 to 10, and a relay shifts the latency upwards first.
int np_auto_input_delay(int latency, bool rollback, bool relay)
{
    // Integer division that rounds up to blocks of 33 ms, plus 3 frames. 1 ms gives 1 + 3 = 4, 90
    // ms gives 3 + 3 = 6, and 100 ms gives 4 + 3 = 7. An unknown latency gets 4, and from 529 ms
    // the cap of 20 applies.
    if (!rollback)
        return latency <= 0 ? 4 : std::min((latency + 32) / 33 + 3, 20);
    // Through a relay the latency is raised to at least 80 and then by 40, so it is never below
    // 120 and the lowest result is 7. A measured 130 ms becomes 170 and gives 8, where a direct
    // connection would give 7.
    if (relay) {
        latency = std::max(latency, 80) + 40;
        return latency < 160 ? 7 : latency < 200 ? 8 : latency < 260 ? 9 : 10;
    }
    // Each limit belongs to the next step: 49 ms gives 3, while 50 ms gives 4. An unknown latency
    // of 0 or less also ends here with 3.
    if (latency < 50)
        return 3;
    if (latency < 80)
        return 4;
    if (latency < 120)
        return 6;
    if (latency < 160)
        return 7;
    if (latency < 200)
        return 8;
    if (latency < 260)
        return 9;
    return 10;
}

// Draws the whole room, once per frame. It first lets the service update itself, then closes or
// opens the popup to match the lobby's state, builds a Room snapshot, and draws everything from
// that. Actions go out through callbacks, and their effect is read back on later frames.
void draw_netplay_room_modal(LauncherModel* m, const LauncherTheme* th)
{
    if (!np_available(m))
        return;
    const TavrixLauncherCNetplayCallbacks* cb = m->info.netplay;
    LauncherNetplayState& np = m->np;
    // Polling comes before any other question to the service, so the error, launch and member
    // queries below see this frame's state.
    if (cb->poll)
        cb->poll(cb->user);
    np_ingest_last_error(m, cb);
    if (cb->launch_pending && cb->launch_pending(cb->user))
        np_try_launch(m);
    const bool in_lobby = cb->in_lobby ? cb->in_lobby(cb->user) != 0 : np.lan_lobby;
    if (!in_lobby) {
        // Also covers a lobby that ended without the Leave button, for example when the service
        // dropped it. Clearing the dialog flags stops an old dialog from opening in the next
        // lobby.
        np.lan_lobby = np.open_settings = np.open_mods = false;
        // CloseCurrentPopup acts on the popup being drawn, so the popup has to be begun once more
        // just to close it.
        if (ImGui::IsPopupOpen("LOBBY") && ImGui::BeginPopupModal("LOBBY")) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    ImGui::OpenPopup("LOBBY");
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(640, 0), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal("LOBBY", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize))
        return;

    if (np.lan_lobby) {
        char address[64] = "";
        char port[16] = "7777";
        lm_copy_text(address, np.lan_endpoint);
        // Splits at the last colon: "host:7900" becomes the address "host" and the port "7900". An
        // endpoint without a colon keeps the default port. The port is copied before the colon is
        // overwritten.
        if (char* colon = std::strrchr(address, ':')) {
            lm_copy_text(port, colon + 1);
            *colon = '\0';
        }
        if (!np.public_ip_fetched) {
            // The flag is set before the call, so a failed lookup is not repeated every frame; its
            // result, "Unavailable" included, is kept and shown.
            np.public_ip_fetched = true;
            np.public_ip[0] = '\0';
            if (!cb->get_public_ip || !cb->get_public_ip(cb->user, np.public_ip, sizeof np.public_ip) || !np.public_ip[0])
                lm_copy_text(np.public_ip, "Unavailable");
        }
        if (ImGui::BeginTable("##lobby_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 360);
            ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            text_colored(th->text_dim, "LAN IP Address");
            ImGui::TableSetColumnIndex(1);
            text_colored(th->text_dim, "Port");
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::SetNextItemWidth(-1);
            np_copyable_readonly_input("##lobby_ip", address, sizeof address, th);
            ImGui::TableSetColumnIndex(1);
            ImGui::SetNextItemWidth(-1);
            np_copyable_readonly_input("##lobby_port", port, sizeof port, th);
            ImGui::EndTable();
        }
        ImGui::Spacing();
        text_colored(th->text_dim, "Public IP Address");
        if (ImGui::BeginTable("##lobby_public_ip", 2, ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 440);
            ImGui::TableSetupColumn("help", ImGuiTableColumnFlags_WidthFixed, 36);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::SetNextItemWidth(-1);
            np_copyable_readonly_input("##lobby_public_ip", np.public_ip, sizeof np.public_ip, th);
            ImGui::TableSetColumnIndex(1);
            const float side = ImGui::GetFrameHeight();
            ImGui::Button("?", ImVec2(side, side));
            if (ImGui::IsItemHovered() && GImGui->HoveredIdTimer > 0.5f) {
                ImGui::BeginTooltip();
                ImGui::PushTextWrapPos(360);
                ImGui::TextUnformatted(
                    "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward "
                    "the Port shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote "
                    "friends Join Direct with your Public IP and that Port.\n3. Players on your local network can keep "
                    "using the LAN IP Address.\n\nRouter menus differ (Port Forwarding, Virtual Server, or NAT). Leave "
                    "the lobby open while they connect.");
                ImGui::PopTextWrapPos();
                ImGui::EndTooltip();
            }
            ImGui::EndTable();
        }
    } else {
        // Prefers the service's own label, then the configured lobby URL, then a plain phrase, so
        // the field is never empty.
        const char* label = cb->lobby_server_label ? cb->lobby_server_label(cb->user) : nullptr;
        char server[256];
        lm_copy_text(server, !lm_empty(label) ? label : np.lobby_url[0] ? np.lobby_url : "lobby server");
        text_colored(th->text_dim, "Lobby Server");
        ImGui::SetNextItemWidth(480);
        np_copyable_readonly_input("##lobby_server", server, sizeof server, th);
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    const TavrixLauncherCModProvider* mods = m->info.mod_provider;
    if (mods) {
        int enabled = 0;
        char first[128] = "";
        const int n = mods->feature_count ? mods->feature_count(mods->user) : 0;
        for (int i = 0; i < n && mods->feature_get; ++i) {
            TavrixLauncherCModFeature f{};
            if (mods->feature_get(mods->user, i, &f) && f.enabled) {
                // The increment happens after the test, so only the first enabled feature stores
                // its name. With three enabled, the line reads that name followed by "+2 more".
                if (!enabled++)
                    lm_copy_text(first, f.name);
            }
        }
        char line[200];
        if (enabled == 0) {
            text_colored(th->text_dim, "Mods: vanilla match.");
        } else {
            if (enabled == 1)
                std::snprintf(line, sizeof line, "Mods: %s", first);
            else
                std::snprintf(line, sizeof line, "Mods: %s +%d more", first, enabled - 1);
            text_colored(th->highlight, line);
        }
        ImGui::Spacing();
    }
    if (np.status[0]) {
        text_colored(th->warn, np.status);
        ImGui::Spacing();
    }

    Room room;
    room.am_host = cb->is_host && cb->is_host(cb->user);
    room.seats = seat_count(m, cb);
    const int count = cb->member_count ? cb->member_count(cb->user) : 0;
    for (int i = 0; i < count && cb->get_member; ++i) {
        TavrixLauncherCNetplayMember member{};
        // Members are filed by their seat number, and one whose seat lies beyond the arrays is
        // dropped.
        if (!cb->get_member(cb->user, i, &member) || member.seat > 7)
            continue;
        // The name must be terminated before use: the next loop treats a non-empty name as the
        // sign that a seat is taken.
        member.name[sizeof member.name - 1] = '\0';
        room.members[member.seat] = member;
    }
    for (int s = 0; s < 8; ++s)
        room.occupied[s] = room.members[s].name[0] != '\0';
    bool host_seated = false;
    // Counts only the seats this lobby has, not all eight. The host is never waited for here,
    // since the host's own mods define the set; a guest counts as waiting until mods_confirmed is
    // set.
    for (int s = 0; s < room.seats; ++s) {
        if (!room.occupied[s])
            continue;
        ++room.occupied_count;
        host_seated = host_seated || room.members[s].is_host;
        if (!room.members[s].is_host && !room.members[s].mods_confirmed) {
            if (!room.waiting.empty())
                room.waiting += ", ";
            room.waiting += room.members[s].name;
            ++room.waiting_count;
        }
    }
    // Limits the length of the printed list only. The Play button depends on waiting_count, which
    // is not shortened.
    if (room.waiting.size() > 159)
        room.waiting.resize(159);

    // Needs four seats, because the two tables below draw seats 0 to 3. Either a lobby kind of 1
    // or the service's link support is enough for the split view.
    const bool link = room.seats >= 4 && ((cb->lobby_kind && cb->lobby_kind(cb->user) == 1) ||
                                          (cb->link_supported && cb->link_supported(cb->user)));
    if (link) {
        text_colored(th->accent, "PSX-Link lobby");
        ImGui::SameLine();
        text_colored(th->text_dim, " \xE2\x80\x94 two linked consoles, 2 players each");
        text_colored(th->text_dim, "Console A \xE2\x80\x94 Players 1 & 2");
        seat_table(m, th, cb, "lobby_players_a", 0, 1, room);
        ImGui::Spacing();
        text_colored(th->text_dim, "Console B \xE2\x80\x94 Players 3 & 4");
        seat_table(m, th, cb, "lobby_players_b", 2, 3, room);
        if (!room.occupied[2] && !room.occupied[3])
            text_colored(th->text_dim, "Console B is empty \xE2\x80\x94 the match will start as a standard 2-player race.");
    } else {
        seat_table(m, th, cb, "lobby_players", 0, room.seats - 1, room);
    }

    // Nothing is said about the BIOS until the host is seated, because the message starts from the
    // host's choice.
    if (room.occupied_count > 0 && host_seated) {
        bool all_scph = true;
        bool host_virezazi = false;
        for (int s = 0; s < room.seats; ++s) {
            if (!room.occupied[s])
                continue;
            const TavrixLauncherCNetplayMember& mb = room.members[s];
            // One occupied seat without a known BIOS or without the dump is enough to make this
            // false.
            all_scph = all_scph && mb.bios_known && mb.has_scph_dump;
            // A host whose BIOS is not yet known is treated as having chosen VireZAZI, so the
            // dialog does not claim an agreement too early.
            if (mb.is_host)
                host_virezazi = mb.uses_virezazi || !mb.bios_known;
        }
        ImGui::Spacing();
        const char* note = "\nNote: Save states are not cross compatible with SCPH1001 and VireZAZI sessions";
        // The host's choice is tested first and wins even if all players have the dump. The last
        // message is left for a host with the dump and at least one player lacking it.
        if (host_virezazi)
            text_wrapped_colored(th->ok, (std::string("Host has selected VireZAZI for this session.") + note).c_str());
        else if (all_scph)
            text_wrapped_colored(
                th->ok, (std::string("All users agree on proprietary BIOS SCPH1001.bin for this session.") + note).c_str());
        else
            text_wrapped_colored(
                th->warn,
                (std::string("1 or more users lacks proprietary BIOS, using VireZAZI for this session instead.") + note)
                    .c_str());
    }

    // The button row.
    ImGui::Spacing();
    const float w = ImGui::GetContentRegionAvail().x;
    // The buttons are placed by offsets from this point instead of flowing, so Play can sit at the
    // right edge. Leave Lobby is 130 wide and the next button starts at 140; Settings is 110 wide
    // and the next starts at 260.
    const ImVec2 origin = ImGui::GetCursorPos();
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    // The click is only remembered here and acted on at the very end, so the rest of the frame is
    // still drawn from a consistent state.
    const bool leave = ImGui::Button("Leave Lobby", ImVec2(130, 36));
    ImGui::PopStyleColor(4);
    if (room.am_host) {
        ImGui::SetCursorPos(ImVec2(origin.x + 140, origin.y));
        if (ImGui::Button("Settings", ImVec2(110, 36)))
            np_refresh_lobby_settings(m);
    }
    if (mods) {
        // Guests have no Settings button, so theirs moves into its place at 140.
        ImGui::SetCursorPos(ImVec2(origin.x + (room.am_host ? 260 : 140), origin.y));
        if (ImGui::Button(room.am_host ? "Mods" : "View Mods", ImVec2(110, 36)))
            np.open_mods = true;
        hover_tip_delayed(room.am_host ? "Pick the mods everyone in this lobby will run"
                                       : "See the mods the host has enabled for this lobby");
    }
    if (room.am_host) {
        ImGui::SetCursorPos(ImVec2(origin.x + w - 150, origin.y));
        // The same two conditions choose the tooltip below: at least two players seated, and no
        // guest still waiting for mods.
        const bool can_play = room.occupied_count > 1 && room.waiting_count == 0;
        // Derives the hover and pressed shades from the theme's ok colour. Each channel stops at
        // 1, so 0.9 times 1.15 gives 1 and not 1.035.
        auto scaled = [&](float k) {
            return ImVec4(std::min(th->ok[0] * k, 1.0f), std::min(th->ok[1] * k, 1.0f), std::min(th->ok[2] * k, 1.0f), 1);
        };
        ImGui::PushStyleColor(ImGuiCol_Button, scaled(1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, scaled(1.15f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, scaled(0.85f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
        ImGui::BeginDisabled(!can_play);
        const bool play = ImGui::Button("\xE2\x96\xB6 Play", ImVec2(150, 36));
        ImGui::EndDisabled();
        ImGui::PopStyleColor(4);
        // Still refers to the Play button, because ending the disabled scope and popping colours
        // submit no item. A disabled button reports hovering only with this flag.
        if (!can_play && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", room.occupied_count <= 1 ? "Waiting for another player to join"
                                                             : "Waiting for every player to install this lobby's mods");
        if (play)
            start_match(m, cb);
    }
    // Puts the cursor back below the 36 pixel row, wherever the last button left it. The empty
    // item of full width makes ImGui count that position as content.
    ImGui::SetCursorPos(ImVec2(origin.x, origin.y + 36));
    ImGui::Dummy(ImVec2(w, 0));

    if (mods && cb->required_mod_count) {
        ImGui::Spacing();
        if (cb->required_mod_count(cb->user) <= 0) {
            text_colored(th->text_dim, "No mods required \xE2\x80\x94 vanilla match.");
        } else {
            if (room.waiting_count > 0) {
                const std::string line =
                    "Waiting on: " + (room.waiting.empty() ? std::string("another player") : room.waiting) +
                    " \xE2\x80\x94 this lobby's mods are not confirmed installed there yet. They can open 'View Mods' "
                    "to download them from the host. The match cannot start until then.";
                text_wrapped_colored(th->warn, line.c_str());
            } else {
                text_colored(th->ok, "All players have this lobby's mods installed and are ready.");
            }
            text_wrapped_colored(th->text_dim,
                                 "Mods are code that runs on your machine. Only download them from a host you trust.");
        }
    }

    if (cb->incoming_swap) {
        // Asked again on every frame, also while the question is open. The empty name and the seat
        // of -1 are fallbacks: without a name the text says "Another player", and without a seat
        // the second line is left out.
        char name[64] = "";
        int seat = -1;
        if (cb->incoming_swap(cb->user, name, sizeof name, &seat)) {
            ImGui::OpenPopup("Swap seats?");
        }
        // There is no close box, so the player has to pick one of the two buttons, and each sends
        // an answer to the service.
        if (ImGui::BeginPopupModal("Swap seats?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::Text("%s wants to swap seats with you.", name[0] ? name : "Another player");
            if (seat >= 0) {
                char line[64];
                std::snprintf(line, sizeof line, "They are in P%d; you would move there.", seat + 1);
                text_colored(th->text_dim, line);
            }
            ImGui::Spacing();
            if (ImGui::Button("Swap", ImVec2(120, 0))) {
                if (cb->answer_swap)
                    cb->answer_swap(cb->user, 1);
                ImGui::CloseCurrentPopup();
            }
            ImGui::SameLine();
            if (ImGui::Button("Keep my seat", ImVec2(140, 0))) {
                if (cb->answer_swap)
                    cb->answer_swap(cb->user, 0);
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    }
    if (cb->swap_outcome) {
        // State of a swap this player asked for. 1 shows a waiting line, -1 stays until the player
        // presses OK, and 2 is cleared at once without a message; other values draw nothing.
        const int outcome = cb->swap_outcome(cb->user);
        if (outcome == 1) {
            text_colored(th->text_dim, "Waiting for the other player to accept the seat swap\xE2\x80\xA6");
        } else if (outcome == -1) {
            text_colored(th->warn, "That player kept their seat.");
            ImGui::SameLine();
            if (ImGui::SmallButton("OK##swapres") && cb->clear_swap_outcome)
                cb->clear_swap_outcome(cb->user);
        } else if (outcome == 2 && cb->clear_swap_outcome) {
            cb->clear_swap_outcome(cb->user);
        }
    }

    // Comes after the button row, so a dialog requested there opens in the same frame, and before
    // EndPopup, so it belongs to the room's popup.
    draw_lobby_dialogs(m, th, room.am_host);

    if (leave) {
        np.lan_lobby = np.open_settings = np.open_mods = false;
        // Forgets the seat count, which seat_count would otherwise reuse in the next lobby if the
        // service gives no number.
        np.lobby_max_players = 0;
        if (cb->leave_lobby)
            cb->leave_lobby(cb->user);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
