// The "Host Lobby" dialog: name, lobby type, seats, address and port, password; Create
// Lobby checks the port on this machine, hands the match options over and creates the
// lobby through the netplay service.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "netplay/launcher_netplay_view.h"
#include "launcher/launcher_screens.h"
#include "netplay/launcher_udp_port.h"

namespace {

// Kept outside the drawing function because the message must survive from the frame of the click
// to later ones. It is cleared on success, on Cancel and whenever the modal is not showing.
char host_create_status[160];

const char* const kStandard = "Standard \xE2\x80\x94 1 console, 2 players";
const char* const kLink = "PSX-Link \xE2\x80\x94 2 consoles, 4 players";

// The parent folder is made first, since mkdir creates one level at a time. Results are ignored
// because an existing folder also reports an error; if a folder is really absent, opening the file
// fails and nothing is saved.
void save_network_settings(const LauncherModel* m)
{
    ::mkdir("saves", 0755);
    ::mkdir("saves/netplay", 0755);
    np_write_network_settings(m, kNpNetworkSettingsPath);
}

int game_seats(const LauncherModel* m)
{
    return std::clamp(m->player_limit, 2, 8);
}

// The format must contain exactly one %s, which receives the second argument. Plain messages are
// therefore passed as that argument with "%s" as the format.
void set_status(const char* format, const char* port)
{
    std::snprintf(host_create_status, sizeof host_create_status, format, port);
}

// Checks the port, settles the seats, hands over the match options and then creates the lobby.
// Each failure returns with a message and leaves the dialog open. It must be called while the
// modal is being drawn, because it ends by closing the current popup.
void create_lobby(LauncherModel* m, const TavrixLauncherCNetplayCallbacks* cb)
{
    LauncherNetplayState& np = m->np;
    if (!np.lan_only)
        np_connect_and_list(m);
    char endpoint[96];
    std::snprintf(endpoint, sizeof endpoint, "%s:%s", m->netplay_address_text, m->netplay_port_text);
    const int port = launcher_endpoint_port(endpoint);
    // A LAN lobby gets the typed port or fails. An online one may move to another free port: if
    // 7778 is taken and 7779 is found, only the endpoint is rewritten at this point, so a failed
    // attempt leaves the user's port text alone.
    if (np.lan_only) {
        if (!launcher_udp_port_available(port)) {
            set_status("Port %s is already in use. Choose a different port for this LAN lobby.", m->netplay_port_text);
            return;
        }
    } else {
        const int free = launcher_udp_find_free_port(port, 32);
        if (free < 0) {
            set_status("No free UDP port near %s. Try again.", m->netplay_port_text);
            return;
        }
        if (free != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free) != 0) {
            set_status("No free UDP port near %s. Try again.", m->netplay_port_text);
            return;
        }
    }
    const char* name = m->netplay_lobby_name[0] ? m->netplay_lobby_name : "Netplay Lobby";
    // The choice is limited once more to what the game allows: 6 with a limit of 4 gives 4, while
    // 0 or 1 becomes 2. Storing it back keeps the dialog in step with the lobby.
    const int seats = np.host_max_players <= 1 ? 2 : std::min(np.host_max_players, game_seats(m));
    np.host_max_players = seats;
    // These options have no place in the create_lobby arguments, so they are handed over first.
    // Each callback is optional.
    if (cb->set_rollback)
        cb->set_rollback(cb->user, np.rollback);
    if (cb->set_prediction)
        cb->set_prediction(cb->user, np.input_prediction);
    if (cb->set_input_delay)
        cb->set_input_delay(cb->user, np.input_delay);
    const int result =
        cb->create_lobby(cb->user, name, endpoint, np.host_password, &m->settings, np.lan_only ? 1 : 0, seats);
    // The port can still be refused at creation although the check above passed, so this result
    // gets the same wording as that check.
    if (result == -4) {
        set_status(np.lan_only ? "Port %s is already in use. Choose a different port for this LAN lobby."
                               : "No free UDP port near %s. Try again.",
                   m->netplay_port_text);
        return;
    }
    if (result != 0) {
        set_status("%s", "Could not create lobby.");
        return;
    }
    endpoint[sizeof endpoint - 1] = '\0';
    // Takes the port from the endpoint actually used, so a moved port shows up in the field.
    // Searching for the last colon keeps this right when the address itself contains colons.
    if (const char* colon = std::strrchr(endpoint, ':'))
        lm_copy_text(m->netplay_port_text, colon + 1);
    lm_copy_text(np.lan_endpoint, endpoint);
    lm_copy_text(np.preferred_ip, m->netplay_address_text);
    // Has to follow the updates of the port text and preferred_ip, because those are the values
    // written to the file.
    save_network_settings(m);
    np.lobby_max_players = seats;
    host_create_status[0] = '\0';
    // A lobby also counts as LAN when the server is not connected at this moment, even if the box
    // was not ticked.
    np.lan_lobby = np.lan_only || !(cb->is_connected && cb->is_connected(cb->user));
    np.open_host = false;
    ImGui::CloseCurrentPopup();
}

// ImGui discards a character when its filter callback returns nonzero, so true here means
// "reject".
int digits_only(ImGuiInputTextCallbackData* data)
{
    return data->EventChar < '0' || data->EventChar > '9';
}

} // namespace

bool np_host_port_ok(const char* text)
{
    if (lm_empty(text))
        return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        // Stopping as soon as the value passes 65535 keeps long input from overflowing: 70000 goes
        // 7, 70, 700, 7000, 70000 and fails there. An input of 0 gets through the loop and fails
        // the final test.
        value = value * 10 + (*p - '0');
        if (value > 65535)
            return false;
    }
    return value >= 1;
}

void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme* th)
{
    if (!m)
        return;
    LauncherNetplayState& np = m->np;
    if (np.open_host)
        ImGui::OpenPopup("Host Lobby");
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Host Lobby", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        // Clears the old message while the dialog is not showing, so that it does not greet the
        // user at the next opening.
        host_create_status[0] = '\0';
        return;
    }
    const bool available = np_available(m);
    // May be null. The dialog is still drawn then, but without the lobby type, and the Create
    // Lobby click does nothing.
    const TavrixLauncherCNetplayCallbacks* cb = available ? m->info.netplay : nullptr;

    text_colored(th->text_dim, "Lobby name");
    ImGui::SetNextItemWidth(430);
    ImGui::InputText("##host_lobby_name", m->netplay_lobby_name, sizeof m->netplay_lobby_name);
    ImGui::Spacing();

    const bool type_shown = cb && cb->link_supported && cb->link_supported(cb->user);
    int kind = 0;
    if (type_shown) {
        kind = cb->lobby_kind ? cb->lobby_kind(cb->user) : 0;
        text_colored(th->text_dim, "Lobby Type");
        ImGui::SetNextItemWidth(220);
        if (ImGui::BeginCombo("##host_lobby_kind", kind == 1 ? kLink : kStandard)) {
            if (ImGui::Selectable(kStandard, kind == 0) && cb->set_lobby_kind)
                cb->set_lobby_kind(cb->user, 0);
            if (ImGui::Selectable(kLink, kind == 1) && cb->set_lobby_kind)
                cb->set_lobby_kind(cb->user, 1);
            ImGui::EndCombo();
        }
        // Read again because a pick in the combo above may just have changed it; the seat count
        // then matches in the same frame. The count is set on every frame, so the lobby type
        // overrides any earlier choice.
        kind = cb->lobby_kind ? cb->lobby_kind(cb->user) : 0;
        if (kind == 1) {
            ImGui::SameLine();
            text_colored(th->text_dim, "P1/P2 on console A, P3/P4 on console B");
            np.host_max_players = 4;
        } else {
            np.host_max_players = 2;
        }
        ImGui::Spacing();
    }

    // Highest seat count on offer: a limit of 1 gives 2, 4 gives 4 and 12 gives 8.
    const int cap = m->player_limit <= 1 ? 2 : std::min(m->player_limit, 8);
    const bool seats_fixed = m->player_limit <= 2 || type_shown;
    if (np.host_max_players <= 1)
        np.host_max_players = 2;
    // A count left over from before can exceed this game's range, for example 8 where the limit is
    // 4, and is lowered before it is shown.
    if (np.host_max_players > cap)
        np.host_max_players = cap;
    text_colored(th->text_dim, "Max Players");
    ImGui::BeginDisabled(seats_fixed);
    ImGui::SetNextItemWidth(140);
    char preview[16];
    std::snprintf(preview, sizeof preview, "%d", np.host_max_players);
    if (ImGui::BeginCombo("##host_max_players", preview)) {
        for (int n = 2; n <= cap; ++n) {
            char item[16];
            std::snprintf(item, sizeof item, "%d", n);
            const bool selected = n == np.host_max_players;
            if (ImGui::Selectable(item, selected))
                np.host_max_players = n;
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    if (seats_fixed) {
        ImGui::SameLine();
        text_colored(th->text_dim, type_shown ? (kind == 1 ? "(set by lobby type)" : "(one console seats 2)")
                                              : "(this game is 2-player)");
    }
    ImGui::Spacing();

    // Switching the box in either direction looks up the addresses, but only while none are known.
    if (ImGui::Checkbox("LAN/Direct IP Only", &np.lan_only) && np.address_count == 0)
        np_refresh_host_ip(m);
    if (ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300);
        ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        text_colored(th->text_dim, "Advertised IP Address");
        ImGui::TableSetColumnIndex(1);
        text_colored(th->text_dim, "Port");
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::SetNextItemWidth(-1);
        // With several addresses the user picks one from a list; otherwise the text is shown
        // read-only.
        if (np.address_count <= 1) {
            ImGui::InputText("##host_ip", m->netplay_address_text, sizeof m->netplay_address_text,
                             ImGuiInputTextFlags_ReadOnly);
        } else {
            // If the current address matches no entry, the first one is shown as the preview. The
            // address text itself changes only when a row is picked.
            int current = 0;
            for (int i = 0; i < np.address_count; ++i)
                if (std::strcmp(np.addresses[i].address, m->netplay_address_text) == 0) {
                    current = i;
                    break;
                }
            auto label_of = [&](int i, char (&out)[140]) {
                const TavrixLauncherCNetplayAddress& a = np.addresses[i];
                if (a.label[0])
                    std::snprintf(out, sizeof out, "%s (%s)", a.label, a.address);
                else
                    std::snprintf(out, sizeof out, "%s", a.address);
            };
            char shown[140];
            label_of(current, shown);
            if (ImGui::BeginCombo("##host_ip", shown)) {
                for (int i = 0; i < np.address_count; ++i) {
                    char item[140];
                    label_of(i, item);
                    // ImGui derives an item's identity from its label, so the index keeps two rows
                    // with equal text apart.
                    ImGui::PushID(i);
                    if (ImGui::Selectable(item, i == current)) {
                        lm_copy_text(m->netplay_address_text, np.addresses[i].address);
                        // The preference is updated together with the shown address because the
                        // settings file writes the preference first.
                        lm_copy_text(np.preferred_ip, np.addresses[i].address);
                        save_network_settings(m);
                    }
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
        }
        ImGui::TableSetColumnIndex(1);
        ImGui::SetNextItemWidth(-1);
        ImGui::InputText("##host_port", m->netplay_port_text, sizeof m->netplay_port_text,
                         ImGuiInputTextFlags_CallbackCharFilter, digits_only);
        // Refers to the item drawn just before, so nothing may come between it and the port field.
        // It saves once when editing ends instead of at every keystroke.
        if (ImGui::IsItemDeactivatedAfterEdit())
            save_network_settings(m);
        ImGui::EndTable();
    }
    ImGui::Spacing();
    text_colored(th->text_dim, "Password (optional)");
    ImGui::SetNextItemWidth(430);
    ImGui::InputText("##host_password", np.host_password, sizeof np.host_password, ImGuiInputTextFlags_Password);
    ImGui::Spacing();

    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        np.open_host = false;
        host_create_status[0] = '\0';
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const bool disc_ok = launcher_model_netplay_disc_ok(m) != 0;
    // The address field can hold these two placeholder words instead of an address, and a lobby
    // must not be created with either.
    const bool address_ok = m->netplay_address_text[0] && std::strcmp(m->netplay_address_text, "Unavailable") != 0 &&
                            std::strcmp(m->netplay_address_text, "Detecting...") != 0;
    const bool enabled = np_host_port_ok(m->netplay_port_text) && address_ok && disc_ok;
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button("Create Lobby", ImVec2(150, 0)) && cb && cb->create_lobby)
        create_lobby(m, cb);
    ImGui::EndDisabled();
    // Tests the Create Lobby button, the last item drawn. A disabled item normally reports no
    // hover, so the flag is needed for the tooltip to explain why the button is off.
    if (!disc_ok && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", m->disc_verdict.message[0] ? m->disc_verdict.message
                                                            : "Mount the supported .cue dump for netplay.");
    // Drawn after the button, so a failure set by create_lobby appears in the same frame.
    if (host_create_status[0])
        text_colored(th->warn, host_create_status);
    ImGui::EndPopup();
}
