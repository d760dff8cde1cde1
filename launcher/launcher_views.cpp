// One whole frame of the launcher window: background, header with the view navigation,
// the current view's body, the footer with PLAY, and the model's confirmation dialogs.
#include "launcher/launcher_mod_screens.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_files.h"
#include "launcher/launcher_netplay.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screens.h"
#include "runtime/mods/mod_provider.h"

namespace {

// Everything is painted in a fixed order inside one window as large as the viewport: gradients on
// the background list, then header, body, picker notice, footer, setup wizard and dialogs. The
// state lives in LauncherModel: header buttons ask the model for another view, body switches on
// m->view, and the dialogs built with modal() are each shown by a bool in the model and answered
// through a launcher_model_ call. No function here keeps anything between frames, so each call
// draws its part again from the model.
constexpr float kNavW = 110, kNavH = 34, kNavGap = 6;

// Two vertical gradients meet at 42% of the height, running from bg to bg_mid and back, so the
// seam has one colour on both sides. In a viewport 800 high they meet 336 below the top.
void background(const LauncherTheme* th)
{
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const ImVec2 a = vp->Pos;
    const ImVec2 b(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);
    const float mid = a.y + vp->Size.y * 0.42f;
    const ImU32 c0 = col32(th->bg), c1 = col32(th->bg_mid);
    bg->AddRectFilledMultiColor(a, ImVec2(b.x, mid), c0, c0, c1, c1);
    bg->AddRectFilledMultiColor(ImVec2(a.x, mid), b, c1, c1, c0, c0);
    // A faint accent glow over the top 90 pixels; it fades to zero alpha so that it has no visible
    // lower edge.
    const ImU32 g0 = col32(th->accent, 0.10f), g1 = col32(th->accent, 0.0f);
    bg->AddRectFilledMultiColor(a, ImVec2(b.x, a.y + 90), g0, g0, g1, g1);
    if (th->scanlines) {
        // The foreground list is drawn over all windows, so the lines also cover the dialogs. One
        // line every 3 pixels makes 267 of them at a height of 800.
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        const ImU32 line = col32(th->scanline);
        for (float y = a.y; y < b.y; y += 3)
            fg->AddLine(ImVec2(a.x, y), ImVec2(b.x, y), line, 1);
    }
}

// Places the button at an absolute screen position and leaves the ImGui cursor behind it, which is
// why header saves its own position before the buttons and restores it afterwards.
bool nav_button(const char* label, float x, float y)
{
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    return ImGui::Button(label, ImVec2(kNavW, kNavH));
}

// Lays out brand image, title block and navigation side by side, then the glowing divider under
// them. The brand and the buttons are placed by screen coordinates, so their vertical positions
// all derive from y0.
void header(LauncherModel* m, const LauncherTheme* th)
{
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float y0 = start.y;
    const float line = ImGui::GetTextLineHeight();
    // The height of the title block is worked out before it is drawn, because the brand image
    // comes first and is centred on it. With a text height of 20 and a spacing of 8 this is 8 + 31
    // + 20 = 59, so an image box 32 high starts 13.5 below y0.
    const float header_h = ImGui::GetStyle().ItemSpacing.y + 1.55f * line + line;
    if (g_brand.id && g_brand.width > 0) {
        const bool own = m->profile && !lm_empty(m->profile->brand_image) && g_brand.height > 0;
        // A profile's own image is 32 high and at most 130 wide. One of 640 x 128 would need 160,
        // so the box becomes 130 x 32 and the smaller scale below draws it at 130 x 26, with its
        // proportions kept.
        const float bw = own ? std::min(32.0f * float(g_brand.width) / float(g_brand.height), 130.0f) : 44.0f;
        const float bh = own ? 32.0f : 33.0f;
        ImGui::SetCursorScreenPos(ImVec2(start.x, y0 + (header_h - bh) / 2));
        if (g_brand.height > 0) {
            const float s = std::min(bw / float(g_brand.width), bh / float(g_brand.height));
            ImGui::Image(reinterpret_cast<ImTextureID>(uintptr_t(g_brand.id)),
                         ImVec2(float(g_brand.width) * s, float(g_brand.height) * s));
        } else {
            ImGui::Dummy(ImVec2(bw, bh));
        }
        ImGui::SameLine(0, 12);
        // SameLine supplies the x position after the image plus 12; y has to go back to y0 because
        // the image may have started lower.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, y0));
    }
    ImGui::BeginGroup();
    // The font scale belongs to the window and stays in force until changed, so it is set back to
    // 1 right after the title.
    ImGui::SetWindowFontScale(1.55f);
    ImGui::TextUnformatted(m->game_title);
    ImGui::SetWindowFontScale(1.0f);
    if (g_wordmark.id) {
        ImGui::Dummy(ImVec2(0, 2));
        image_fit_centered(g_wordmark, 240, 20, 240);
    } else if (!lm_empty(m->console_name)) {
        text_colored(th->text_dim, m->console_name);
    }
    ImGui::EndGroup();
    // The position below the title block, kept because the navigation buttons move the cursor back
    // up to the top right.
    const ImVec2 after = ImGui::GetCursorScreenPos();

    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const float ny = y0 + 6;
    if (m->view == LAUNCHER_VIEW_DASHBOARD) {
        struct Nav {
            const char* label;
            int view;
        } navs[4];
        // The array has room for the four entries below, of which only Settings is unconditional.
        // A further entry needs a larger array.
        int n = 0;
        navs[n++] = {"Settings", LAUNCHER_VIEW_SETTINGS};
        if (m->info.mod_provider)
            navs[n++] = {"Mods", LAUNCHER_VIEW_MODS};
        if (m->info.assist_tools_offered)
            navs[n++] = {"Assist Tools", LAUNCHER_VIEW_ASSIST};
        if (!lm_empty(m->info.credits_text))
            navs[n++] = {"Credits", LAUNCHER_VIEW_CREDITS};
        // The row is right-aligned, so its start depends on how many buttons are offered: four
        // take 3 * 6 + 4 * 110 = 458 pixels, while Settings alone takes 110.
        float x = right - (float(n - 1) * kNavGap + float(n) * kNavW);
        for (int i = 0; i < n; ++i, x += kNavW + kNavGap)
            if (nav_button(launcher_i18n_text(navs[i].label), x, ny))
                launcher_model_set_view(m, navs[i].view);
    } else {
        if (nav_button(launcher_i18n_text("< Back"), right - kNavW, ny))
            launcher_model_set_view(m, LAUNCHER_VIEW_DASHBOARD);
        if (m->view == LAUNCHER_VIEW_NETPLAY && g_launcher_netplay_screens.available(m)) {
            const char* name = m->settings.netplay_player_name;
            // Left of the Back button with one gap between them: the name button is 170 wide and
            // so starts 286 pixels before the right edge.
            ImGui::SetCursorScreenPos(ImVec2(right - kNavW - kNavGap - 170, ny));
            if (ImGui::Button(name[0] ? name : launcher_i18n_text("Set player name"), ImVec2(170, kNavH))) {
                // The edit buffer is loaded from the saved name before the dialog flag is set, so
                // editing starts from the current name and not from the text of an earlier edit.
                lm_copy_text(m->np.name_edit, name);
                m->np.name_open = true;
            }
        }
    }
    ImGui::SetCursorScreenPos(after);
    ImGui::Dummy(ImVec2(0, 8));
    const ImVec2 d = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Three rounded rectangles, largest and faintest first, build a soft glow around the left half
    // of the divider. They reach out by 6, 4 and 2 pixels with alphas of about 0.017, 0.033 and
    // 0.05, which add up where they overlap.
    for (int i = 3; i >= 1; --i)
        dl->AddRectFilled(ImVec2(d.x - 2.0f * i, d.y - 2.0f * i), ImVec2(d.x + w / 2 + 2.0f * i, d.y + 2 + 2.0f * i),
                          col32(th->highlight, float(4 - i) * 0.05f / 3), 2.0f * i);
    // The corner colours run clockwise from the top left, so the line fades from 0.9 on the left
    // to 0.15 on the right.
    dl->AddRectFilledMultiColor(d, ImVec2(d.x + w, d.y + 2), col32(th->highlight, 0.9f), col32(th->highlight, 0.15f),
                                col32(th->highlight, 0.15f), col32(th->highlight, 0.9f));
    // Draw list calls do not move the cursor, so this reserves the 2 pixels of the divider.
    ImGui::Dummy(ImVec2(w, 2));
    ImGui::Dummy(ImVec2(0, 12));
}

// Packages the store found but could not load, so the user knows why they are missing.
void failed_packages(const LauncherModel* m, const LauncherTheme* th)
{
    // Both callbacks are optional; without either of them, or with a count of zero, the view shows
    // no trace of this section.
    const TavrixLauncherCModProvider* p = m->info.mod_provider;
    if (!p || !p->failed_package_count || !p->failed_package_get)
        return;
    const int n = p->failed_package_count(p->user);
    if (n <= 0)
        return;
    char head[128];
    std::snprintf(head, sizeof head, n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded",
                  n);
    // The label doubles as the ImGui id, so when the count in it changes ImGui sees a new header,
    // which starts open again.
    if (ImGui::CollapsingHeader(head, ImGuiTreeNodeFlags_DefaultOpen)) {
        text_colored(th->text_dim, "These are not installed. Fix the manifest and restart, or run: psxmod validate <path>");
        for (int i = 0; i < n; ++i) {
            // Zeroed for each package, so a field the provider leaves unset reads as empty and not
            // as the previous package's text.
            TavrixLauncherCModDiagnostic d{};
            if (!p->failed_package_get(p->user, i, &d))
                continue;
            // The provider fills fixed-size arrays; ending them here keeps the text calls inside
            // the buffers even if a message used every byte.
            d.message[sizeof d.message - 1] = '\0';
            d.resource[sizeof d.resource - 1] = '\0';
            ImGui::PushID(i);
            text_colored(th->warn, d.message);
            if (d.resource[0])
                text_wrapped_colored(th->text, d.resource);
            ImGui::PopID();
        }
        ImGui::Spacing();
    }
    ImGui::Separator();
    ImGui::Spacing();
}

// The mods view: the features screen, or the installed packages; a provider without
// features has only the packages.
void draw_mods_view(LauncherModel* m, const LauncherTheme* th)
{
    const TavrixLauncherCModProvider* p = m->info.mod_provider;
    if (!p)
        return;
    if (mod_provider_has_features(p)) {
        ImGui::RadioButton(launcher_i18n_text("Features"), &m->mod_view, 0);
        ImGui::SameLine();
        ImGui::RadioButton(launcher_i18n_text("Installed packages"), &m->mod_view, 1);
        // mod_view counts only when the provider has features. Without them the packages are drawn
        // whatever value it holds.
        if (m->mod_view == 0) {
            draw_mod_features(m, th);
            return;
        }
    }
    draw_mod_packages(m, th);
}

void body(LauncherModel* m, const LauncherTheme* th, float window_width)
{
    // Leaves 92 pixels below the body for what draw_ui puts there, but never shrinks it under 80.
    // With 600 available the body gets 508; with 150 it gets 80 and the rest moves down.
    const float h = std::max(80.0f, ImGui::GetContentRegionAvail().y - 92);
    // A transparent child lets the gradients show through. The colour stays pushed until after
    // EndChild, which ImGui requires even if the child is clipped away.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("body", ImVec2(0, h), false);
    switch (m->view) {
    case LAUNCHER_VIEW_DASHBOARD:
        draw_dashboard(m, th, window_width);
        break;
    case LAUNCHER_VIEW_SETTINGS:
        draw_settings(m, th);
        break;
    case LAUNCHER_VIEW_CONTROLLER:
        // The panel appears only if the profile lists controller_config among its controller
        // panels; otherwise find_composed gives null, which launcher_panel_draw ignores, and the
        // body stays empty.
        if (m->profile)
            launcher_panel_draw(find_composed(m->profile->controller_panels, "controller_config", m), m, th);
        break;
    case LAUNCHER_VIEW_MODS:
        if (m->info.rom_patch_offered) {
            // The patch section does not depend on a mod provider, so this view can be useful
            // without one; the gap is added only when there is a provider to draw below it.
            draw_rom_patch(m, th);
            if (m->info.mod_provider)
                ImGui::Dummy(ImVec2(0, 8));
        }
        failed_packages(m, th);
        draw_mods_view(m, th);
        break;
    case LAUNCHER_VIEW_NETPLAY:
        g_launcher_netplay_screens.draw_view(m, th);
        break;
    case LAUNCHER_VIEW_ASSIST:
        draw_assist_tools(m, th);
        break;
    case LAUNCHER_VIEW_CREDITS:
        draw_credits(m, th);
        break;
    default:
        break;
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

// Applies to the next window begun, so it must come directly before it. The 0.5 pivot centres the
// window whatever its size, and the Appearing condition lets the user drag it afterwards.
void centre_next()
{
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
}

// Turns a model flag into an ImGui popup. Opening again on each frame keeps a shown popup as it
// is, but clearing the flag alone does not close it: the caller also has to call
// CloseCurrentPopup. When this returns true the caller must finish with EndPopup, and when it
// returns false it must not.
bool modal(const char* name, bool flag)
{
    if (flag)
        ImGui::OpenPopup(name);
    centre_next();
    return ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

void wrapped_at(float width, const char* text)
{
    // ImGui measures the wrap position from the window's left edge, so the cursor's x is added to
    // make width the width of the text itself.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
}

// The "Generate & rebuild…" button of the two BIOS dialogs.
bool generate_button(LauncherModel* m)
{
    // One of the three host callbacks is enough to offer the button; which of them runs is decided
    // behind the model call.
    const bool host = m->info.prepare_disc || m->info.prepare_disc_progress || m->info.rebuild;
    const bool enabled = m->media_chosen && m->media_path[0] && host;
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button("Generate & rebuild\xE2\x80\xA6", ImVec2(200, 32));
    ImGui::EndDisabled();
    // Belongs to the button above, as ImGui tests the last item, so no other item may come between
    // them. The reasons are tried in order: no host callback, no disc chosen, and last a chosen
    // disc with an empty path.
    if (!enabled)
        tooltip_any(!host ? "Generate is unavailable (project/SDK not found).\nLaunch from Velmora, or run the game "
                            "from its source tree (src/current)."
                    : !m->media_chosen ? "Select a disc image first"
                                       : "Generate is unavailable.");
    return pressed && enabled;
}

void bios_status_line(const LauncherModel* m, const LauncherTheme* th)
{
    // The gap is added together with the text, so an empty status leaves the dialog's spacing
    // unchanged.
    if (m->bios_status[0]) {
        ImGui::Dummy(ImVec2(0, 6));
        text_wrapped_colored(th->warn, m->bios_status);
    }
}

// The first four dialogs share one pattern: modal() opens from the flag, a button calls the model,
// and the flag is read again before EndPopup. All these calls stay in the launcher window's id
// scope, where OpenPopup and BeginPopupModal must agree on the id.
void dialogs(LauncherModel* m, const LauncherTheme* th)
{
    if (modal("Switch BIOS?", m->bios_confirm_open)) {
        wrapped_at(420, "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit "
                        "its BIOS C and rebuild the game binary with your current disc and toolchain. VireZAZI "
                        "switches never need this \xE2\x80\x94 use Use VireZAZI instead.");
        ImGui::Dummy(ImVec2(0, 8));
        if (m->bios_pending_path[0]) {
            text_colored(th->text_dim, "Selected:");
            wrapped_at(420, m->bios_pending_path);
        } else {
            ImGui::TextUnformatted("Selected: VireZAZI");
        }
        bios_status_line(m, th);
        ImGui::Dummy(ImVec2(0, 12));
        if (generate_button(m))
            launcher_model_bios_confirm_accept(m);
        ImGui::SameLine();
        if (ImGui::Button("Use VireZAZI", ImVec2(130, 32))) {
            launcher_model_bios_confirm_cancel(m);
            launcher_model_request_bios_path(m, "");
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(100, 32)))
            launcher_model_bios_confirm_cancel(m);
        // Read after all three buttons, so the popup closes in the same frame whichever handler
        // cleared the flag, and stays open, with its status line, if a handler left it set.
        if (!m->bios_confirm_open)
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (modal("BIOS not ready to Play", m->bios_play_prompt_open)) {
        wrapped_at(440, "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same "
                        "disc and toolchain), switch to VireZAZI to Play without rebuilding, or cancel and keep the "
                        "current selection.");
        ImGui::Dummy(ImVec2(0, 8));
        if (m->settings.bios_path[0]) {
            ImGui::TextUnformatted("Current selection:");
            wrapped_at(440, m->settings.bios_path);
        } else {
            ImGui::TextUnformatted("Current selection: VireZAZI");
        }
        bios_status_line(m, th);
        ImGui::Dummy(ImVec2(0, 12));
        if (generate_button(m))
            launcher_model_bios_play_generate(m);
        ImGui::SameLine();
        if (ImGui::Button("Use VireZAZI", ImVec2(130, 32)))
            launcher_model_bios_play_use_virezazi(m);
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(100, 32)))
            launcher_model_bios_play_cancel(m);
        // The same test as above: a generate call that leaves the flag set keeps the prompt on
        // screen, where bios_status can be read.
        if (!m->bios_play_prompt_open)
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (modal("Optimize FMV Playback?", m->pgo_confirm_open)) {
        wrapped_at(460, "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video "
                        "window open \xE2\x80\x94 do not close or interact with it), then rebuild the game with "
                        "those profiles. Existing generated C is reused; the setup wizard is not run.");
        ImGui::Dummy(ImVec2(0, 8));
        text_colored(th->warn, "Expect several minutes. Keep this launcher open until training finishes, then the "
                               "optimized binary relaunches.");
        ImGui::Dummy(ImVec2(0, 6));
        text_colored(th->text_dim, "Each peer may run this independently for rollback netplay. Digests must still "
                                   "match.");
        ImGui::Dummy(ImVec2(0, 12));
        if (ImGui::Button("Start training", ImVec2(160, 32)))
            launcher_model_pgo_confirm_accept(m);
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(100, 32)))
            launcher_model_pgo_confirm_cancel(m);
        if (!m->pgo_confirm_open)
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (modal("Apply FMV Timing Opt?", m->fmv_timing_confirm_open)) {
        wrapped_at(460, "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then "
                        "rebuilds. It does not disable load-delay and does not run PGO training.");
        ImGui::Dummy(ImVec2(0, 8));
        text_colored(th->warn, "Expect a few minutes for generate + rebuild. The launcher will relaunch the new "
                               "binary when done.");
        ImGui::Dummy(ImVec2(0, 6));
        text_colored(th->text_dim, "Both peers need the same load_charge_batch setting for matching rollback "
                                   "digests.");
        ImGui::Dummy(ImVec2(0, 12));
        if (ImGui::Button("Generate & rebuild", ImVec2(180, 32)))
            launcher_model_fmv_timing_confirm_accept(m);
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(100, 32)))
            launcher_model_fmv_timing_confirm_cancel(m);
        if (!m->fmv_timing_confirm_open)
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    draw_builtin_picker_popup(m, th);
    if (modal("Skip the launcher on boot?", m->skip_confirm_open)) {
        // This width follows the font, unlike the fixed pixel widths above: 28 times a font size
        // of 16 wraps at 448.
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28);
        ImGui::TextUnformatted("The launcher will no longer appear - the game boots straight in. Run with "
                               "\"--launcher\" or set \"skip_launcher = false\" in the [launcher] table of "
                               "settings.toml to bring it back.");
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
        if (ImGui::Button("Cancel", ImVec2(120, 0))) {
            launcher_model_skip_cancel(m);
            // This closes the popup without looking at the flag, so the model call must have
            // cleared it; were it still set, modal() would open the dialog again on the next
            // frame.
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Skip on Boot", ImVec2(140, 0))) {
            launcher_model_skip_confirm(m);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    g_launcher_netplay_screens.draw_dialogs(m, th, 0);
    g_launcher_netplay_screens.draw_host_modal(m, th);
    draw_tpak_modal(m, th);
    g_launcher_netplay_screens.draw_dialogs(m, th, 1);
    g_launcher_netplay_screens.draw_room_modal(m, th);
    if (modal("Restore default settings?", m->restore_confirm_open)) {
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28);
        ImGui::TextUnformatted("This resets display, audio, controller, and launcher choices. Your selected ROM, "
                               "SRAM, and save states are not changed.");
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
        if (ImGui::Button("Cancel", ImVec2(120, 0))) {
            launcher_model_cancel_restore_defaults(m);
            // As with the skip dialog, both buttons close at once and count on the model call to
            // clear restore_confirm_open.
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Restore Defaults", ImVec2(150, 0))) {
            launcher_model_restore_defaults(m);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

} // namespace

// Entry point for a frame; it must run between ImGui's NewFrame and Render. Position and size are
// set on every call, so the window follows the viewport when that is resized.
void draw_ui(LauncherModel* m, const LauncherTheme* th, float window_width)
{
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    background(th);
    // Begin paints the window background, so the transparent colour has to be pushed before it and
    // can be popped right after; an opaque one would hide the gradients drawn on the background
    // list.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleColor();
    header(m, th);
    body(m, th, window_width);
    // A file choice that could not be offered says why until a dialog is shown again (the
    // mods screens say it in their own status line).
    if (const char* notice = launcher_picker_failure(); notice[0] && m->view != LAUNCHER_VIEW_MODS)
        text_colored(th->warn, notice);
    draw_footer(m, th);
    draw_setup_wizard_modal(m, th);
    // Dialogs are submitted last but before End, so a flag set by a button in the header, body or
    // footer opens its dialog in the same frame.
    dialogs(m, th);
    ImGui::End();
}
