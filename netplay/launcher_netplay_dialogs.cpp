// The netplay dialogs drawn with the confirmations: the player's name, the lobby server
// address, and joining a lobby from the list or by address. What their buttons do is in
// launcher_netplay.cpp.
#include <cfloat>
#include <cstdio>

#include "launcher/launcher_files.h"
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "netplay/launcher_netplay_view.h"
#include "launcher/launcher_screens.h"

namespace {

// Opens a centred modal while flag is set and returns whether its contents should be drawn. Only
// after true may the caller draw and call EndPopup. A flag left set would reopen the popup on the
// next frame, so a dialog that closes must clear its flag as well as call CloseCurrentPopup.
bool begin_modal(const char* name, bool flag)
{
    if (flag)
        ImGui::OpenPopup(name);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 puts the window's middle, not its corner, on the centre point.
    // ImGuiCond_Appearing applies this only as the window appears, so the user can move it
    // afterwards.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    return ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

void status_line(const LauncherModel* m, const LauncherTheme* th)
{
    if (m->np.status[0]) {
        // These windows size themselves to their contents, so without a wrap position a long
        // message would stretch the dialog.
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
        text_colored(th->warn, m->np.status);
        ImGui::PopTextWrapPos();
    }
}

// Edits name_edit only; the name in the settings changes when np_save_player_name accepts the
// draft.
void player_name_dialog(LauncherModel* m)
{
    if (!begin_modal("Player Name", m->np.name_open))
        return;
    ImGui::SetNextItemWidth(320);
    const bool enter = ImGui::InputText("##player_name", m->np.name_edit, sizeof m->np.name_edit,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        np_cancel_player_name(m);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const bool empty = !m->np.name_edit[0];
    ImGui::BeginDisabled(empty);
    const bool save = ImGui::Button("Save", ImVec2(120, 0));
    ImGui::EndDisabled();
    // Enter in the text field does not pass through the disabled button, so emptiness is tested
    // again here. The popup closes only when the save succeeded.
    if ((save || enter) && !empty && np_save_player_name(m))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void network_settings_dialog(LauncherModel* m, const LauncherTheme* th)
{
    // ImGui applies size constraints to the next window begun, so this has to come before
    // begin_modal. The width is at least 520 with no upper limit.
    ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (!begin_modal("Network Settings", m->np.settings_open))
        return;
    text_colored(th->text_dim, "Lobby server URL");
    ImGui::SetNextItemWidth(440);
    const bool enter = ImGui::InputText("##lobby_server_url", m->np.lobby_url, sizeof m->np.lobby_url,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        const TavrixLauncherCNetplayCallbacks* cb = np_available(m) ? m->info.netplay : nullptr;
        const char* label = cb && cb->lobby_server_label ? cb->lobby_server_label(cb->user) : nullptr;
        // The field edits lobby_url in place with no separate draft, so cancelling has to fetch
        // the service's current label to undo the typing.
        lm_copy_text(m->np.lobby_url, label ? label : "");
        m->np.settings_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const bool empty = !m->np.lobby_url[0];
    ImGui::BeginDisabled(empty);
    const bool save = ImGui::Button("Save", ImVec2(120, 0));
    ImGui::EndDisabled();
    if ((save || enter) && !empty && np_save_network_settings(m))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// Closes itself only on Cancel or a successful join. np_join_lobby clears join_open on success; on
// failure it leaves a reason in the status text, which is drawn here.
void join_lobby_dialog(LauncherModel* m, const LauncherTheme* th)
{
    if (!begin_modal("Join Lobby", m->np.join_open))
        return;
    ImGui::SetNextItemWidth(320);
    ImGui::InputText("Password", m->np.join_password, sizeof m->np.join_password, ImGuiInputTextFlags_Password);
    status_line(m, th);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        m->np.join_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Join", ImVec2(120, 0)) && np_join_lobby(m))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void join_direct_dialog(LauncherModel* m, const LauncherTheme* th)
{
    if (!begin_modal("Join Direct", m->np.direct_open))
        return;
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
    ImGui::TextUnformatted("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh "
                           "\xE2\x80\x94 hosts announce via UDP broadcast). The host must create with LAN/Direct IP "
                           "Only checked and keep the waiting room open. Use their LAN IP on the same network, or "
                           "their Public IP with UDP port-forwarded to the host PC. Online (Lumo) lobbies: join from "
                           "the server list instead.");
    ImGui::PopTextWrapPos();
    ImGui::SetNextItemWidth(280);
    ImGui::InputText("Host IP", m->netplay_peer_text, sizeof m->netplay_peer_text);
    ImGui::SetNextItemWidth(160);
    // The decimal filter still lets through characters such as a point or a minus sign, so
    // np_port_text_valid has to judge the text before joining.
    ImGui::InputText("Port", m->np.direct_port, sizeof m->np.direct_port, ImGuiInputTextFlags_CharsDecimal);
    ImGui::SetNextItemWidth(280);
    // Both join dialogs edit this same password buffer.
    ImGui::InputText("Password (optional)", m->np.join_password, sizeof m->np.join_password,
                     ImGuiInputTextFlags_Password);
    status_line(m, th);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        m->np.direct_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Evaluated after the input fields, so the button follows this frame's typing. np_join_direct
    // makes the same checks for itself.
    const bool can = m->netplay_peer_text[0] && np_port_text_valid(m->np.direct_port);
    ImGui::BeginDisabled(!can);
    const bool join = ImGui::Button("Join Direct", ImVec2(140, 0));
    ImGui::EndDisabled();
    if (join && can && np_join_direct(m))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace

// Must run every frame, inside an ImGui frame, for the dialogs to appear and respond. A value of 0
// for which draws the name and settings dialogs, and any other value draws the two join dialogs.
void draw_netplay_dialogs(LauncherModel* m, const LauncherTheme* th, int which)
{
    if (!m || !th)
        return;
    if (which == 0) {
        player_name_dialog(m);
        network_settings_dialog(m, th);
    } else {
        join_lobby_dialog(m, th);
        join_direct_dialog(m, th);
    }
}
