// The first-run setup wizard: the toolchain page, the entry that picks the page (the media
// page is in launcher_setup_media.cpp) and the progress dialog shown while a setup job runs.
// Everything it shows lives in the model; the wizard keeps no state of its own.
#include <cstdio>
#include <cstring>

#include "launcher/launcher_files.h"
#include "launcher/launcher_imgui_compat.h"
#include "launcher/launcher_screens.h"
#include "launcher/launcher_setup_wizard.h"

namespace {

// Null-ended, though the picker is also given the count 1, which leaves the closing null out.
const char* const kZipPatterns[] = {"*.zip", nullptr};

// Where the portable toolchain pack is published (the pages the toolchain page links to).
constexpr const char* kToolchainRepoLabel = "portable-toolchain";
constexpr const char* kToolchainRepoUrl = "https://github.com/durezavor/portable-toolchain";
constexpr const char* kToolchainReleasesLabel = "portable-toolchain releases";
constexpr const char* kToolchainReleasesUrl = "https://github.com/durezavor/portable-toolchain/releases";

// The hover test asks about the item submitted last, so it has to follow the link directly. The
// address goes through "%s", so a percent sign in it is shown as it is and not read as a format.
void link(const LauncherTheme* th, const char* label, const char* url)
{
    launcher_compat::TextLinkOpenURL(label, url, th->highlight);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", url);
}

// True when a job started and the popup was ended here (the progress dialog took over).
bool draw_toolchain_page(LauncherModel* m, const LauncherTheme* th, float wrap_x)
{
    // Update mode needs all three: an installed pack, a newer one, and no skip. With ready and
    // available set but skipped also set, this is false and the page uses its first-install
    // wording.
    const bool update = m->toolchain_ready && m->toolchain_update_available && !m->toolchain_update_skipped;
    const char* title = game_title(m);
    char text[512];

    text_colored(th->accent, update ? "Toolchain update" : "Build tools");
    if (update)
        std::snprintf(text, sizeof text,
                      "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current "
                      "install for this session, or install from an offline zip.",
                      title);
    else
        std::snprintf(text, sizeof text,
                      "%s builds its game sources on this machine. Install the portable CMake and Clang toolchain "
                      "pack, or provide a matching zip of it for an offline set-up.",
                      title);
    wizard_wrapped(th->text_dim, text, wrap_x);

    ImGui::Dummy(ImVec2(0, 12));
    ImGui::TextUnformatted("1. Portable toolchain");
    wizard_wrapped(th->text_dim,
                   "Automatic download fetches the newest release of the toolchain pack and keeps it cached for "
                   "every title that uses it; no version is pinned per game. Untick the box to browse for a local "
                   "zip instead (for offline machines: a release asset of the pack's repository, linked below).",
                   wrap_x);

    if (update || m->toolchain_version[0] || m->toolchain_latest_version[0]) {
        ImGui::Dummy(ImVec2(0, 4));
        // The buffer is used again here because the introduction has already been drawn from it.
        // The version line is cut at 159 characters, and an unknown version shows as a dash.
        std::snprintf(text, 160, "Installed: %s   Latest: %s",
                      m->toolchain_version[0] ? m->toolchain_version : "\xE2\x80\x94",
                      m->toolchain_latest_version[0] ? m->toolchain_latest_version : "\xE2\x80\x94");
        text_colored(update ? th->warn : th->ok, text);
    }

    ImGui::Dummy(ImVec2(0, 4));
    text_colored(th->text_dim, "Source / manual download:");
    ImGui::SameLine();
    link(th, kToolchainRepoLabel, kToolchainRepoUrl);

    ImGui::Dummy(ImVec2(0, 6));
    // Taken before the checkbox writes to the model, so that the change from off to on can be seen
    // below. Only that change clears the error; unticking leaves it on the page.
    const bool was = m->toolchain_auto_download;
    // ImGui hashes the whole label, including the part before "##", so the two wordings are two
    // different widgets to it. Both edit the same model field, so the tick survives a change of
    // wording.
    ImGui::Checkbox(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc",
                    &m->toolchain_auto_download);
    if (m->toolchain_auto_download && !was)
        m->job_error[0] = '\0';

    if (!m->toolchain_auto_download) {
        ImGui::Dummy(ImVec2(0, 8));
        ImGui::TextUnformatted("Toolchain zip");
        wizard_wrapped(th->text_dim, "Choose a zip of the toolchain pack, downloaded from the releases of its "
                                     "repository:",
                       wrap_x);
        link(th, kToolchainReleasesLabel, kToolchainReleasesUrl);
        ImGui::Dummy(ImVec2(0, 4));
        const bool have = m->toolchain_zip_path[0] != '\0';
        wizard_mark(th, have);
        char shown[512];
        elide_left(have ? m->toolchain_zip_path : "(none selected)", 320, shown, sizeof shown);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        text_colored(have ? th->text : th->text_dim, shown);
        ImGui::SameLine();
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
        if (ImGui::Button("Browse zip\xE2\x80\xA6##tc", ImVec2(128, 32)))
            request_file_picker(m, BuiltinPickerKind::ToolchainZip, "Select the portable toolchain zip",
                                kZipPatterns, 1, "Toolchain zip archives", true);
        // Popped outside the button's if, so the push is matched on frames without a press too.
        ImGui::PopStyleVar();
    }

    wizard_messages(m, th, wrap_x);

    ImGui::Dummy(ImVec2(0, 14));
    // Asked anew each frame, after the checkbox and the zip row, so a tick made in this frame
    // already counts for the button below.
    const bool can = launcher_model_can_advance_toolchain(m) != 0;
    // Begin and End run whatever the flag is; ImGui needs them in pairs even when nothing is
    // disabled.
    ImGui::BeginDisabled(!can);
    const bool next = ImGui::Button(update ? "Update##tc_next" : "Next##tc_next", ImVec2(140, 34));
    ImGui::EndDisabled();
    if (!can)
        tooltip_any("Enable automatic download or select a toolchain zip");
    if (next && can) {
        launcher_model_start_ensure_toolchain(m);
        // A started job ends the wizard's popup here, in this order: close while still inside it,
        // end it, then draw the progress dialog outside, so that it is not nested in a popup that
        // is going away. If no job is running after the call, the page is drawn to its end and the
        // popup stays.
        if (m->job_running) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
            draw_setup_progress_modal(m, th);
            return true;
        }
    }
    if (update) {
        ImGui::SameLine();
        if (ImGui::Button("Skip for now##tc_skip", ImVec2(140, 34)))
            launcher_model_skip_toolchain_update(m);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", "Keep the installed toolchain for this session.");
    }
    ImGui::SameLine();
    // Quit only records the result; the page still returns false, and the caller ends the popup in
    // the usual way.
    if (ImGui::Button("Quit", ImVec2(100, 34)))
        m->launch_result = LAUNCH_CLOSED;
    return false;
}

} // namespace

// Draws text without reading it as a format, so job messages may hold percent signs. A null text
// draws as an empty one. Colour and wrap position are both popped again before returning.
void wizard_wrapped(const float c[4], const char* text, float wrap_x)
{
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::PushTextWrapPos(wrap_x);
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void wizard_mark(const LauncherTheme* th, bool ok)
{
    ImGui::AlignTextToFramePadding();
    text_colored(ok ? th->ok : th->warn, ok ? "OK" : "Needed");
}

// Status and error are tested separately, so both can be on the page at once, the status first.
void wizard_messages(const LauncherModel* m, const LauncherTheme* th, float wrap_x)
{
    if (m->job_status[0]) {
        ImGui::Dummy(ImVec2(0, 8));
        wizard_wrapped(th->ok, m->job_status, wrap_x);
    }
    if (m->job_error[0]) {
        ImGui::Dummy(ImVec2(0, 6));
        wizard_wrapped(th->warn, m->job_error, wrap_x);
    }
}

// Null means that no text of the host's own is set, and callers then use their own wording. The
// pointer is into the model's info, so it is not the caller's to free.
const char* wizard_custom_button(const LauncherModel* m)
{
    return lm_empty(m->info.setup_wizard_text) ? nullptr : m->info.setup_wizard_text;
}

// Must be called outside the wizard's popup: the toolchain page ends its own first, and
// draw_setup_wizard_modal calls this before beginning one. Asking for the popup again each frame
// keeps it open for as long as the calls go on.
void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme* th)
{
    ImGui::OpenPopup("Setup progress");
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of one half puts the window's middle on the viewport's: with a viewport at 0,0 of
    // 1280 by 720, that is 640,360.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // Equal minimum and maximum fix the width at 480, while the height follows the contents up to
    // the viewport's.
    ImGui::SetNextWindowSizeConstraints(ImVec2(480, 0), ImVec2(480, vp->Size.y));
    if (ImGui::BeginPopupModal("Setup progress", nullptr,
                               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        const float wrap_x = ImGui::GetContentRegionMax().x;
        const char* custom = wizard_custom_button(m);
        // The job's own title comes first, then the host's text, then the plain word.
        text_colored(th->accent, m->job_title[0] ? m->job_title : custom ? custom : "Setup");
        char text[320];
        std::snprintf(text, sizeof text, "Please wait \xE2\x80\x94 %s is working. Do not close this window.",
                      game_title(m));
        wizard_wrapped(th->text_dim, text, wrap_x);
        ImGui::Dummy(ImVec2(0, 14));
        if (!m->job_status[0]) {
            wizard_wrapped(th->accent, "Working\xE2\x80\xA6", wrap_x);
        } else {
            // "WARNING" counts only at the start of the status, the other two phrases anywhere in
            // it. Case matters: a status beginning with "Warning" keeps the accent colour.
            const bool loud = std::strncmp(m->job_status, "WARNING", 7) == 0 ||
                              std::strstr(m->job_status, "Do not close") || std::strstr(m->job_status, "DO NOT");
            wizard_wrapped(loud ? th->warn : th->accent, m->job_status, wrap_x);
        }
        ImGui::Dummy(ImVec2(0, 8));
        // A negative progress means that the amount is not known, and the pulse value moves the
        // bar instead: progress -1 with pulse 0.3 draws it at 0.3, while progress 0 draws an empty
        // bar.
        const float value = m->job_progress >= 0 ? m->job_progress : m->job_pulse;
        ImGui::ProgressBar(value, ImVec2(-1, 14), "");
        if (m->job_error[0]) {
            ImGui::Dummy(ImVec2(0, 8));
            wizard_wrapped(th->warn, m->job_error, wrap_x);
        }
        ImGui::EndPopup();
    }
    // Asked after EndPopup, at the same level as the first OpenPopup, because ImGui derives a
    // popup's id from the window it is opened in.
    if (m->job_running && !ImGui::IsPopupOpen("Setup progress"))
        ImGui::OpenPopup("Setup progress");
}

// Called once a frame; it draws nothing unless setup is offered and either the wizard is open or a
// job is running. A running job is shown even when setup_open is false.
void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme* th)
{
    if (!m || !th || !m->info.setup_offered || (!m->setup_open && !m->job_running))
        return;
    // Polled before the flags are read, since it may change both.
    launcher_model_poll_prepare_disc(m);
    if (m->job_running) {
        draw_setup_progress_modal(m, th);
        return;
    }
    // The poll may have finished the setup (or a job may have ended it).
    if (!m->setup_open)
        return;

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::OpenPopup("First-run setup");
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // The wider window makes room for the picker. The height stops at 92 percent of the viewport:
    // 662.4 for one 720 high.
    const float width = builtin_picker_open(true) ? 720.0f : 640.0f;
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, vp->Size.y * 0.92f));
    // When this returns false no popup was begun, so EndPopup must not be called.
    if (!ImGui::BeginPopupModal("First-run setup", nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove))
        return;
    // The built-in picker, when it is open inside the wizard, takes this window over: the
    // pages wait until it closes.
    if (builtin_picker_open(true)) {
        draw_builtin_rom_picker_contents(m, th, false);
        ImGui::EndPopup();
        return;
    }
    const float wrap_x = ImGui::GetContentRegionMax().x;
    // The toolchain page needs both the requirement and step 0; every other case goes to the media
    // page. A true result means that the page has already ended this popup, and a second EndPopup
    // would unbalance ImGui's window stack.
    const bool ended = m->info.toolchain_required && m->setup_step == 0 ? draw_toolchain_page(m, th, wrap_x)
                                                                         : draw_setup_media_page(m, th, wrap_x);
    if (ended)
        return;
    // The page may have finished the setup. Closing works on the popup being drawn, so it has to
    // come before EndPopup.
    if (!m->setup_open)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    // Opens the popup again if it was closed while setup is still unfinished.
    if (m->setup_open && !ImGui::IsPopupOpen("First-run setup"))
        ImGui::OpenPopup("First-run setup");
}
