// The strip under the view body: the view's own control on the left and PLAY on the
// right, which decides whether the game may start.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_console_ops.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_netplay.h"
#include "launcher/launcher_screens.h"

namespace {

constexpr float kPlayW = 210, kPlayH = 46;

// The ROM patch a host may offer must be ready before the game starts; without one the
// selected media is the media to start.
bool prepare_rom_patch(LauncherModel* m)
{
    return launcher_model_prepare_rom_patch(m) != 0;
}

const char* disabled_play_tooltip(const LauncherModel* m, char* buf, size_t size)
{
    if (m->info.bios_selectable && !m->bios_ok)
        return "Select a valid BIOS first (or Use VireZAZI when this build allows it).";
    // The BIOS this build boots is missing or refused: nothing here can start the game.
    if (!m->bios_ok && m->bios_status[0])
        return m->bios_status;
    const char* noun = media_noun(m);
    const bool identified = m->media_chosen && std::strcmp(m->media_label, "--") != 0 && m->media_label[0];
    if (identified && profile_disc_based(m) && (m->disc_verdict.verdict == 0 || m->disc_verdict.verdict == 3))
        std::snprintf(buf, size, "Select a verified %s first", noun);
    else if (identified && m->job_running)
        std::snprintf(buf, size, "Wait for the current setup job to finish");
    else
        std::snprintf(buf, size, "Select a valid %s first", noun);
    return buf;
}

void draw_play(const LauncherTheme* th, bool hovered, bool focused, bool enabled)
{
    // A disabled PLAY is drawn at the style's disabled alpha, as the widgets are.
    const float dim = enabled ? 1.0f : ImGui::GetStyle().DisabledAlpha;
    const auto col32 = [dim](const float c[4], float a = 1.0f) { return ::col32(c, a * dim); };
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    const float r = th->radius_s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float k = hovered ? 0.16f : 0.1f;
    for (int n = 6; n >= 1; --n)
        dl->AddRectFilled(ImVec2(a.x - 2.0f * n, a.y - 2.0f * n), ImVec2(b.x + 2.0f * n, b.y + 2.0f * n),
                          col32(th->accent, float(7 - n) * k / 6), r + 2.0f * n);
    dl->AddRectFilled(a, b, col32(th->accent_dim), r);
    dl->PushClipRect(a, b, true);
    dl->AddRectFilledMultiColor(ImVec2(a.x, a.y + r / 2), ImVec2(b.x, b.y - r / 2), col32(th->accent),
                                col32(th->accent), col32(th->accent_dim), col32(th->accent_dim));
    dl->PopClipRect();
    dl->AddRect(a, b, col32(th->accent, hovered ? 0.9f : 0.5f), r, 0, 1);
    if (focused)
        dl->AddRect(ImVec2(a.x - 2, a.y - 2), ImVec2(b.x + 2, b.y + 2), col32(th->focus), r + 2, 0, th->focus_width);
    const ImVec2 ts = ImGui::CalcTextSize("PLAY");
    const float total = ts.x + 21;
    const float x = a.x + (b.x - a.x - total) / 2;
    const float cy = (a.y + b.y) / 2;
    const ImU32 on = col32(th->on_accent);
    dl->AddTriangleFilled(ImVec2(x, cy - 6.05f), ImVec2(x + 11, cy), ImVec2(x, cy + 6.05f), on);
    dl->AddText(ImVec2(x + 21, cy - ImGui::GetTextLineHeight() / 2), on, "PLAY");
}

void press_play(LauncherModel* m)
{
    if (launcher_model_bios_blocks_play(m)) {
        launcher_model_bios_play_prompt(m);
        return;
    }
    if (!prepare_rom_patch(m)) {
        if (m->info.rom_patch_offered && m->settings.rom_patch_enabled)
            launcher_model_set_view(m, LAUNCHER_VIEW_MODS);
        return;
    }
    // The mod store's commit runs after the launcher returns (the frontend commits the
    // plan with the chosen disc), so PLAY starts at once.
    m->launch_result = LAUNCH_PLAY;
}

constexpr const char* kRefreshTip = "Reload server lobbies and rescan LAN/Direct IP";

// The netplay view's actions in place of PLAY: buttons, or one menu when the strip is
// too narrow for them.
void netplay_actions(LauncherModel* m, float x, float y, float w)
{
    enum { None, Host, Settings, Refresh, Direct } action = None;
    if (w < 708) {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        if (ImGui::Button("Actions##np_footer", ImVec2(160, kPlayH)))
            ImGui::OpenPopup("##netplay_footer_menu");
        if (ImGui::BeginPopup("##netplay_footer_menu")) {
            ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
            if (ImGui::Selectable("Host Lobby"))
                action = Host;
            if (ImGui::Selectable("Network Settings"))
                action = Settings;
            if (ImGui::Selectable("Refresh"))
                action = Refresh;
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", kRefreshTip);
            if (ImGui::Selectable("Join Direct"))
                action = Direct;
            ImGui::EndChild();
            if (action != None)
                ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    } else {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        if (ImGui::Button("Host Lobby", ImVec2(190, kPlayH)))
            action = Host;
        ImGui::SetCursorScreenPos(ImVec2(x + 200, y));
        if (ImGui::Button("Network Settings", ImVec2(170, kPlayH)))
            action = Settings;
        ImGui::SetCursorScreenPos(ImVec2(x + 380, y));
        if (ImGui::Button("Refresh", ImVec2(120, kPlayH)))
            action = Refresh;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", kRefreshTip);
        ImGui::SetCursorScreenPos(ImVec2(x + w - 190, y));
        if (ImGui::Button("Join Direct", ImVec2(190, kPlayH)))
            action = Direct;
    }
    switch (action) {
    case Host:
        g_launcher_netplay_screens.host_lobby(m);
        break;
    case Settings:
        g_launcher_netplay_screens.open_network_settings(m);
        break;
    case Refresh:
        g_launcher_netplay_screens.refresh(m);
        break;
    case Direct:
        m->np.direct_open = true;
        break;
    case None:
        break;
    }
}

} // namespace

void draw_footer(LauncherModel* m, const LauncherTheme* th)
{
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 1.5f), col32(th->border, 0.2f), col32(th->highlight, 0.7f),
                                col32(th->highlight, 0.7f), col32(th->border, 0.2f));
    const float y = p.y + 1.5f + 22.25f;

    if (m->view == LAUNCHER_VIEW_DASHBOARD) {
        const float fh = ImGui::GetFrameHeight();
        ImGui::SetCursorScreenPos(ImVec2(p.x, y + (kPlayH - fh) / 2));
        bool skip = m->settings.skip_launcher != 0;
        if (ImGui::Checkbox(launcher_i18n_text("Skip launcher on boot"), &skip))
            launcher_model_request_skip_toggle(m);
    } else if (m->view == LAUNCHER_VIEW_SETTINGS && launcher_model_can_restore_defaults(m)) {
        ImGui::SetCursorScreenPos(ImVec2(p.x, y + 6));
        if (ImGui::Button(launcher_i18n_text("Restore Defaults"), ImVec2(150, 34)))
            launcher_model_request_restore_defaults(m);
    }
    if (m->view == LAUNCHER_VIEW_NETPLAY) {
        netplay_actions(m, p.x, y, w);
        ImGui::SetCursorScreenPos(ImVec2(p.x, y + kPlayH));
        return;
    }
    // Backspace moves the focus to the first of NETPLAY and PLAY, but not while a dialog or
    // the file picker is over the window or a text field is being typed in: the key is the
    // field's then, and the focus stays where the player types.
    const bool covered =
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup) || builtin_picker_open(false) || builtin_picker_open(true);
    if (!covered && !ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), false))
        ImGui::SetKeyboardFocusHere();
    if (g_launcher_netplay_screens.available(m) && m->view <= LAUNCHER_VIEW_CONTROLLER) {
        ImGui::SetCursorScreenPos(ImVec2(p.x + w - kPlayW - 170 - 12, y));
        if (ImGui::Button("NETPLAY", ImVec2(170, kPlayH))) {
            m->netplay_start = false; // the view connects again on entry
            lm_copy_text(m->np.status, "Connecting to lobby server\xE2\x80\xA6");
            launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
        }
    }

    ImGui::SetCursorScreenPos(ImVec2(p.x + w - kPlayW, y));
    const bool enabled = launcher_model_can_launch(m) || launcher_model_bios_blocks_play(m);
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::InvisibleButton("##play", ImVec2(kPlayW, kPlayH));
    ImGui::SetItemDefaultFocus();
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    const bool focused = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
    draw_play(th, hovered && enabled, focused, enabled);
    ImGui::EndDisabled();
    if (enabled && pressed) {
        press_play(m);
    } else if (!enabled && hovered && !covered) {
        char buf[96];
        ImGui::SetTooltip("%s", disabled_play_tooltip(m, buf, sizeof buf));
        if (ImGui::IsMouseClicked(0) && m->info.setup_offered)
            m->setup_open = true;
    }
}
