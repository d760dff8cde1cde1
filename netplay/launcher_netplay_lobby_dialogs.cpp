// The lobby room's "Lobby Mods" (the host picks the lobby's mod features; a guest sees and
// downloads what the lobby requires) and "Lobby Settings" (rollback, input delay and
// prediction, multitap analog) dialogs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <imgui_internal.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_mod_screens.h"
#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "netplay/launcher_netplay_view.h"
#include "launcher/launcher_screens.h"
#include "runtime/mods/mod_provider.h"

namespace {

// Shows a wrapped tooltip for the widget submitted just before the call, because IsItemHovered
// tests the last item. It waits until the mouse has rested for half a second, read from
// HoveredIdTimer in ImGui's internal context, so long help text does not flash up as the pointer
// passes. AllowWhenDisabled keeps the help readable on greyed-out widgets.
void delayed_wrapped_tip(const char* text)
{
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && GImGui->HoveredIdTimer > 0.5f) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(360);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

// The immediate counterpart of delayed_wrapped_tip: no wait and no wrapping, so long texts need
// their own line breaks. The text goes through "%s" so that a percent sign in it is not read as a
// format.
void tip(const char* text)
{
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", text);
}

// Lists the provider's features and applies each click at once; there is no separate confirm step.
// The rows are read afresh from the provider every frame, so nothing here caches which mods are
// on.
void host_mods(LauncherModel* m, const LauncherTheme* th, const TavrixLauncherCNetplayCallbacks* cb,
               const TavrixLauncherCModProvider* p)
{
    text_colored(th->text_dim, "Everyone in this lobby runs the mods you pick here.");
    ImGui::Spacing();
    ImGui::BeginChild("##lobby_mod_list", ImVec2(520, 300), true);
    const int count = p->feature_count ? p->feature_count(p->user) : 0;
    int listed = 0;
    if (count <= 0)
        text_colored(th->text_dim, "No mod features installed.");
    // A provider without feature_get gives an empty list, whatever count says.
    for (int i = 0; i < count && p->feature_get; ++i) {
        TavrixLauncherCModFeature f{};
        // A hidden feature still gets a row while it is enabled, so the host can see it and switch
        // it off; once off, it disappears from the list. This skip comes before the PushID calls,
        // which keeps the ID stack balanced.
        if (!p->feature_get(p->user, i, &f) || (f.hidden && !f.enabled))
            continue;
        ++listed;
        // Every row uses the same "##en" label, so the package id and the feature id together make
        // the checkbox unique, even when two packages use the same feature id.
        ImGui::PushID(f.package_id);
        ImGui::PushID(f.id);
        bool on = f.enabled != 0;
        // The checkbox edits a local copy. If the provider refuses the change, the failure is
        // reported and the next frame shows the provider's own state again. Here nonzero means
        // success, and the lobby is told only after the provider has accepted.
        if (ImGui::Checkbox("##en", &on)) {
            if (!p->feature_enable || !p->feature_enable(p->user, f.package_id, f.id, on ? 1 : 0))
                mod_failure_report(m);
            else if (cb->lobby_mods_changed)
                cb->lobby_mods_changed(cb->user);
        }
        ImGui::SameLine();
        if (f.has_diagnostic) {
            text_colored(th->warn, "!");
            if (f.diagnostic[0] && ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", f.diagnostic);
            ImGui::SameLine();
        }
        ImGui::TextUnformatted(f.name);
        // The package id stands in when the package has no display name, so a feature that has
        // only a version still shows where it comes from.
        if (f.package_name[0] || f.version[0]) {
            ImGui::SameLine();
            char from[200];
            std::snprintf(from, sizeof from, "(%s %s)", f.package_name[0] ? f.package_name : f.package_id, f.version);
            text_colored(th->text_dim, from);
        }
        // Testing the local value, not f.enabled, makes the options appear or vanish in the same
        // frame as the click.
        if (on && f.option_count > 0 && p->feature_option_get && p->feature_set_option) {
            ImGui::Indent(24);
            // option_count only decides whether to start. The loop ends when the provider refuses
            // an index, so feature_option_get must return zero for the first k past its last
            // option.
            for (int k = 0;; ++k) {
                TavrixLauncherCModOption o{};
                if (!p->feature_option_get(p->user, f.package_id, f.id, k, &o))
                    break;
                draw_mod_feature_option(m, f, o);
            }
            ImGui::Unindent(24);
        }
        ImGui::Separator();
        ImGui::PopID();
        ImGui::PopID();
    }
    // Reached when features exist but each one was skipped above. An empty provider gets the other
    // message before the loop, so the two never appear together.
    if (count > 0 && listed == 0)
        text_colored(th->text_dim, "No mods enabled \xE2\x80\x94 vanilla match.");
    ImGui::EndChild();
}

// Shows the required mods as a list the guest cannot edit, then one of three endings: the download
// controls while something is missing, a confirmation when all required mods are present, or
// nothing more when none are required. All of it comes from the service's callbacks, not from the
// local mod provider.
void guest_mods(LauncherModel* m, const LauncherTheme* th, const TavrixLauncherCNetplayCallbacks* cb)
{
    text_colored(th->text_dim, "The host picks this lobby's mods. You will run this set when the match starts.");
    ImGui::Spacing();
    const int required = cb->required_mod_count ? cb->required_mod_count(cb->user) : 0;
    const int missing = cb->missing_mod_count ? cb->missing_mod_count(cb->user) : 0;
    // Only 0 to 99 counts as a running download further down. The -1 used without a callback, and
    // 100 itself, both lead to the download button instead of the progress bar.
    const int progress = cb->mod_download_progress ? cb->mod_download_progress(cb->user) : -1;
    ImGui::BeginChild("##lobby_plan_list", ImVec2(520, 260), true);
    if (required <= 0)
        text_colored(th->text_dim, "The host has not enabled any mods \xE2\x80\x94 vanilla match.");
    bool other_image = false;
    for (int i = 0; i < required && cb->get_required_mod; ++i) {
        TavrixLauncherCNetplayModNeed need{};
        if (!cb->get_required_mod(cb->user, i, &need))
            continue;
        // The callback fills fixed-size buffers that are read as C strings below, so the last byte
        // of each is forced to zero in case a text filled its buffer completely.
        need.id[sizeof need.id - 1] = need.title[sizeof need.title - 1] = need.reason[sizeof need.reason - 1] = '\0';
        if (need.installed)
            text_colored(th->ok, "OK");
        else
            text_colored(th->warn, "--");
        ImGui::SameLine();
        ImGui::TextUnformatted(need.title);
        ImGui::SameLine();
        char line[400];
        // An installed built-in mod "abc" reads "abc  [built-in]". One that is not installed gets
        // a dash and its reason, or "not installed" when the reason is empty.
        std::snprintf(line, sizeof line, "%s%s%s%s", need.id, need.installed ? "" : "  \xE2\x80\x94 ",
                      need.installed ? "" : (need.reason[0] ? need.reason : "not installed"),
                      need.builtin ? "  [built-in]" : "");
        text_colored(th->text_dim, line);
        ImGui::Separator();
        // The disc image hint depends on the wording of the reason: the word "image", in lower
        // case, must appear in it. Changing that wording where the reason is produced would
        // silence the hint.
        if (!need.installed && std::strstr(need.reason, "image"))
            other_image = true;
    }
    ImGui::EndChild();
    if (missing > 0) {
        ImGui::Spacing();
        char line[120];
        std::snprintf(line, sizeof line, "%d mod(s) unavailable. The match cannot start until they are.", missing);
        text_colored(th->warn, line);
        if (other_image)
            text_wrapped_colored(th->warn, "One or more mods target a different dump of this game than yours. "
                                           "Downloading will not help \xE2\x80\x94 the host and you need the same disc image.");
        text_wrapped_colored(th->text_dim,
                             "Downloading runs the host's code on your machine. Only accept mods from a host you trust.");
        // Cancel and the download button share one place, so a second download cannot be started
        // from here while one reports progress.
        if (progress >= 0 && progress <= 99) {
            ImGui::ProgressBar(float(progress) / 100.0f, ImVec2(320, 0));
            ImGui::SameLine();
            if (ImGui::Button("Cancel", ImVec2(100, 0)) && cb->cancel_mod_download)
                cb->cancel_mod_download(cb->user);
        } else if (ImGui::Button("Download from host", ImVec2(200, 0))) {
            // start_mod_download returns 0 on success, and a service without the call is treated
            // as a failure. The message goes into mod_status, which draw_lobby_dialogs prints
            // under the list; a successful start clears an older message.
            if (!cb->start_mod_download || cb->start_mod_download(cb->user) != 0)
                lm_copy_text(m->mod_status, "Could not start the download \xE2\x80\x94 ask the host to re-open the lobby, "
                                            "or install the mods manually.");
            else
                m->mod_status[0] = '\0';
        }
        char error[160] = "";
        // Printed only if the service reports an error and also supplies text for it. The prefix
        // takes 17 characters and the error at most 159, so the line fits its 200 bytes with the
        // terminator.
        if (cb->mod_transfer_error && cb->mod_transfer_error(cb->user, error, sizeof error) && error[0]) {
            error[sizeof error - 1] = '\0';
            char failed[200];
            std::snprintf(failed, sizeof failed, "Transfer failed: %s", error);
            text_colored(th->warn, failed);
        }
    } else if (required > 0) {
        ImGui::Spacing();
        text_colored(th->ok, "You have every mod this lobby needs.");
    }
}

// Limits v to lo..hi, both included: with 2 and 20, a value of 25 gives 20 and 0 gives 2.
int clamp_int(int v, int lo, int hi)
{
    return std::max(lo, std::min(v, hi));
}

} // namespace

// Run when the host presses Settings in the room dialog. It copies the service's current values
// into the netplay state before the dialog opens, so the fields start from what the lobby really
// uses. A value whose callback is absent keeps what the state already held. The two manual
// checkboxes are left as they were.
void np_refresh_lobby_settings(LauncherModel* m)
{
    if (!np_available(m))
        return;
    const TavrixLauncherCNetplayCallbacks* cb = m->info.netplay;
    LauncherNetplayState& np = m->np;
    if (cb->get_input_delay)
        np.input_delay = cb->get_input_delay(cb->user);
    // The clamp runs even without a callback, so a stored value outside the range is corrected
    // too. The limits must match those used by the fields in draw_lobby_dialogs: 2 to 20 for
    // delay, 2 to 16 for prediction.
    np.input_delay = clamp_int(np.input_delay, 2, 20);
    if (cb->get_prediction)
        np.input_prediction = cb->get_prediction(cb->user);
    np.input_prediction = clamp_int(np.input_prediction, 2, 16);
    if (cb->get_rollback)
        np.rollback = cb->get_rollback(cb->user) != 0;
    // A LAN lobby clears any flag left from an earlier server lobby. start_match falls back on
    // this field when the service has no relay_forced call.
    if (np.lan_lobby)
        np.relay_forced = false;
    else if (cb->relay_forced)
        np.relay_forced = cb->relay_forced(cb->user) != 0;
    np.open_settings = true;
}

// Called each frame from inside the room's "LOBBY" popup, so both dialogs stack on top of it. The
// flags open_mods and open_settings decide what is drawn; the room's buttons set them, and the
// room clears them when the lobby is left.
void draw_lobby_dialogs(LauncherModel* m, const LauncherTheme* th, bool am_host)
{
    if (!np_available(m))
        return;
    const TavrixLauncherCNetplayCallbacks* cb = m->info.netplay;
    LauncherNetplayState& np = m->np;
    const TavrixLauncherCModProvider* p = m->info.mod_provider;
    if (p && np.open_mods) {
        // Asking for the popup on every frame keeps it in step with the flag. The title bar's
        // close box clears the same flag through the pointer, so closing either way stops the next
        // frame from reopening it.
        ImGui::OpenPopup("Lobby Mods");
        if (ImGui::BeginPopupModal("Lobby Mods", &np.open_mods, ImGuiWindowFlags_AlwaysAutoResize)) {
            if (am_host)
                host_mods(m, th, cb, p);
            else
                guest_mods(m, th, cb);
            if (m->mod_status[0])
                text_wrapped_colored(th->warn, m->mod_status);
            ImGui::Spacing();
            if (ImGui::Button("Close", ImVec2(120, 0))) {
                np.open_mods = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    }
    // Guests never get this dialog, even if the flag is set, because its widgets write straight to
    // the lobby's settings.
    if (np.open_settings && am_host) {
        ImGui::OpenPopup("Lobby Settings");
        if (ImGui::BeginPopupModal("Lobby Settings", &np.open_settings, ImGuiWindowFlags_AlwaysAutoResize)) {
            // The box is the inverse of the stored value: ticked means rollback is 0. The
            // service's answer wins over the local copy when it can be asked.
            bool disable = !(cb->get_rollback ? cb->get_rollback(cb->user) != 0 : np.rollback != 0);
            if (ImGui::Checkbox("Disable Rollback", &disable)) {
                np.rollback = !disable;
                if (cb->set_rollback)
                    cb->set_rollback(cb->user, np.rollback);
            }
            delayed_wrapped_tip("Off (default): invent missing remote inputs and correct with rollback episodes "
                                "(match_caps.rollback=1).\n\nOn: force delay-sync for the match. Manual Input "
                                "Prediction is locked out; only Input Delay applies.");
            ImGui::Spacing();
            ImGui::TextUnformatted("Manual Input Delay");
            ImGui::SameLine();
            text_colored(th->text_dim, "(frames)");
            // This only unlocks the field and marks the value as the host's own choice. While it
            // is off, start_match replaces the delay with one worked out from latency.
            ImGui::Checkbox("##manual_input_delay", &np.manual_delay);
            tip("Off (default): at match start the host sets input delay from the highest peer latency in the "
                "lobby.\n\nOn: use the frame value to the right for every player.");
            ImGui::SameLine();
            ImGui::BeginDisabled(!np.manual_delay);
            ImGui::SetNextItemWidth(140);
            // InputInt writes into a copy so that an out-of-range number never reaches the state:
            // 50 is stored and sent as 20. Changes are sent while typing, so entering 15 passes
            // through 1, which goes out as 2 first.
            int delay = np.input_delay;
            if (ImGui::InputInt("##lobby_input_delay", &delay, 1)) {
                np.input_delay = clamp_int(delay, 2, 20);
                if (cb->set_input_delay)
                    cb->set_input_delay(cb->user, np.input_delay);
            }
            // Sends the value once more when the field loses focus after an edit, so the last
            // thing the service hears is the final clamped number.
            if (ImGui::IsItemDeactivatedAfterEdit()) {
                np.input_delay = clamp_int(np.input_delay, 2, 20);
                if (cb->set_input_delay)
                    cb->set_input_delay(cb->user, np.input_delay);
            }
            ImGui::EndDisabled();
            ImGui::SameLine();
            const float side = ImGui::GetFrameHeight();
            // The button does nothing when pressed; it exists to carry the tooltip. The part after
            // ## gives it an ID of its own, since the prediction help shows the same "?".
            ImGui::Button("?##input_delay_help", ImVec2(side, side));
            tip("Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max "
                "peer RTT (\xC2\xA7" "59/\xC2\xA7" "60 WAN-aware):\n  0\xE2\x80\x93" "50 ms \xE2\x86\x92 3, 50\xE2\x80\x93" "80 \xE2\x86\x92 4, "
                "80\xE2\x80\x93" "120 \xE2\x86\x92 6,\n  120\xE2\x80\x93" "160 \xE2\x86\x92 7, then steps up (floor 3).\nForced TURN "
                "floors at 6 (lobby RTT underestimates the relay path).\n\nWith delay-sync (Disable Rollback on), auto D "
                "covers one-way RTT at 60 Hz plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3  (min 3, max "
                "20)\n\nToo low stalls when packets arrive late. Too high adds input lag for everyone.");
            ImGui::Spacing();
            ImGui::TextUnformatted("Manual Input Prediction");
            ImGui::SameLine();
            text_colored(th->text_dim, "(frames)");
            // Two disabled scopes nest here. The outer one locks the whole prediction group
            // without rollback, and the inner one locks just the number until the manual box is
            // ticked. Each needs its own EndDisabled, the inner one first.
            ImGui::BeginDisabled(!np.rollback);
            ImGui::Checkbox("##manual_input_prediction", &np.manual_prediction);
            tip("Rollback invent runway P. Off (default): host sets P from peer RTT at match start. On: use the frame "
                "value to the right.\n\nLocked when Disable Rollback is on (delay-sync).");
            ImGui::SameLine();
            ImGui::BeginDisabled(!np.manual_prediction);
            ImGui::SetNextItemWidth(140);
            // Follows the same steps as the delay field above, with the narrower limit of 2 to 16.
            int prediction = np.input_prediction;
            if (ImGui::InputInt("##lobby_input_prediction", &prediction, 1)) {
                np.input_prediction = clamp_int(prediction, 2, 16);
                if (cb->set_prediction)
                    cb->set_prediction(cb->user, np.input_prediction);
            }
            if (ImGui::IsItemDeactivatedAfterEdit()) {
                np.input_prediction = clamp_int(np.input_prediction, 2, 16);
                if (cb->set_prediction)
                    cb->set_prediction(cb->user, np.input_prediction);
            }
            ImGui::EndDisabled();
            ImGui::SameLine();
            ImGui::Button("?##input_prediction_help", ImVec2(side, side));
            tip("How far ahead of the remote tip a peer may invent hold-last inputs before stalling "
                "(phase_lock).\n\nTip: prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped "
                "6..16).\nManual: keep the same relationship unless you are deliberately tuning.\n\nOutside this "
                "window the fast peer freezes until the buffer refills; sustained freezes raise delay.");
            ImGui::EndDisabled();
            ImGui::Spacing();
            if (launcher_model_multitap_analog_available(m)) {
                // The service's value is shown when it can be asked, otherwise the launcher's
                // saved setting. A change is written to both, and start_match later hands the same
                // settings to the service.
                bool analog = cb->get_multitap_analog ? cb->get_multitap_analog(cb->user) != 0
                                                      : m->settings.multitap_analog != 0;
                if (ImGui::Checkbox("Multitap analog (hack)", &analog)) {
                    m->settings.multitap_analog = analog ? 1 : 0;
                    if (cb->set_multitap_analog)
                        cb->set_multitap_analog(cb->user, analog ? 1 : 0);
                }
                tip("Host-enforced DualShock sticks on multitap tap seats for this match (match_caps.multitap_analog). "
                    "Off = faithful digital taps. Peers apply the host setting at launch.");
                ImGui::Spacing();
            }
            if (ImGui::Button("Close", ImVec2(120, 0))) {
                np.open_settings = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    }
}
