/*
 * Draws the launcher's two mod screens, one for installed packages and one for the features inside
 * them, on top of a table of provider callbacks. Records are fetched from the provider again on
 * each draw, shown as ImGui widgets, and edits go straight back through the provider, with
 * failures reported in the model's status line. Search text, status and the selected rows live in
 * the model; only fields in the middle of an edit keep state here between frames. The public draw
 * functions check the callbacks they need before the private helpers use them, so those helpers
 * must be reached through them.
 */
#include "launcher/launcher_mod_screens.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "launcher/launcher_files.h"
#include "launcher/launcher_imgui_compat.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screens.h"

namespace {

// Gives null for a null model too. The inner drawing helpers use the result unchecked, relying on
// the screen's entry function to have tested it.
const TavrixLauncherCModProvider* provider_of(const LauncherModel* m)
{
    return m ? m->info.mod_provider : nullptr;
}

const char* tr(const char* text)
{
    return launcher_i18n_text(text);
}

// Text that does not fit the status buffer is cut off. Passing it through "%s" keeps percent signs
// in provider messages from being read as formats.
void set_status(LauncherModel* m, const char* text)
{
    std::snprintf(m->mod_status, sizeof m->mod_status, "%s", text);
}

// A pick that showed no dialog says why in the mods' status line (a cancelled one says
// nothing).
void picker_failure_report(LauncherModel* m)
{
    if (const char* why = launcher_picker_failure(); why[0])
        set_status(m, why);
}

std::string lowered(std::string text)
{
    // tolower is undefined for negative values, which a plain char above 127 can have, so each one
    // goes through unsigned char.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A plain substring test after lowering both sides. The search is one phrase, not separate words:
// "red car" does not find "car red".
bool contains_lowered(const std::string& haystack, const char* search)
{
    return lowered(haystack).find(lowered(search)) != std::string::npos;
}

// The search box: 300 wide, or wide enough for its whole hint, within the rest of the line.
void search_width(const char* hint)
{
    // The inner max keeps 300 as the floor even on a crowded line. If the hint needs 500, the box
    // gets 420 where 420 are left, and 300 where only 200 are left.
    ImGui::SetNextItemWidth(std::min(fitted_width(hint, 300), std::max(300.0f, ImGui::GetContentRegionAvail().x)));
}

// Refers to the item submitted just before, so it must follow its widget directly. Disabled items
// are included so that a greyed-out option can still explain itself.
void hover_tip(const char* text)
{
    if (text && *text && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", text);
}

// The install button both screens carry.
void install_button(LauncherModel* m, const char* label_format)
{
    // The provider must not be null here; both screens test it before they draw the button.
    // label_format receives two strings in order, the translated "Install" and the extension.
    const TavrixLauncherCModProvider* p = provider_of(m);
    const char* ext = !lm_empty(p->package_extension) ? p->package_extension : ".psxmod";
    const char* description =
        !lm_empty(p->package_file_description) ? p->package_file_description : "DUREzavor mod package (.psxmod)";
    char label[96];
    std::snprintf(label, sizeof label, label_format, tr("Install"), ext);
    if (!ImGui::Button(label))
        return;
    char pattern[64];
    // The picker wants a wildcard, so ".psxmod" becomes "*.psxmod".
    std::snprintf(pattern, sizeof pattern, "*%s", ext);
    const char* patterns[1] = {pattern};
    char path[1024] = "";
    // A cancelled dialog and one that could not open both end here; picker_failure_report tells
    // them apart and stays silent for the first.
    if (!launcher_pick_file(tr("Install Mod Package"), patterns, 1, description, path, sizeof path) || !path[0]) {
        picker_failure_report(m);
        return;
    }
    if (p->install && p->install(p->user, path))
        set_status(m, "Package installed. Changes apply when you press PLAY.");
    else
        mod_failure_report(m);
}

void link(const char* label, const char* url, const LauncherTheme* th)
{
    launcher_compat::TextLinkOpenURL(label, url, th->accent);
}

void source_line(const char* name, const char* url, const LauncherTheme* th)
{
    if (lm_empty(url))
        return;
    text_colored(th->text_dim, "Source: ");
    // Zero spacing makes the label and the link read as one line of text.
    ImGui::SameLine(0, 0);
    link(lm_empty(name) ? "Project page" : name, url, th);
}

// A choice option's preview: the matching choice's label (or value), else the raw value.
template <typename Get>
std::string choice_preview(const char* value, int count, Get get)
{
    for (int k = 0; k < count; ++k) {
        TavrixLauncherCModChoice c{};
        if (get(k, &c) && std::strcmp(c.value, value) == 0)
            return c.label[0] ? c.label : c.value;
    }
    return value;
}

// Returns true only in the frame where an entry is picked, and only then writes edit. It stores
// the choice's value, not its label, since that is what the provider takes back. The caller has
// drawn the option's name and pushed an ID, which keeps "##choice" unique.
template <typename Get>
bool choice_combo(const char* value, int count, Get get, char edit[128])
{
    bool changed = false;
    const std::string preview = choice_preview(value, count, get);
    ImGui::SameLine(260);
    ImGui::SetNextItemWidth(230);
    if (ImGui::BeginCombo("##choice", preview.c_str())) {
        for (int k = 0; k < count; ++k) {
            TavrixLauncherCModChoice c{};
            if (!get(k, &c))
                continue;
            // Choices may carry equal labels, so the index tells them apart for ImGui.
            ImGui::PushID(k);
            const bool selected = std::strcmp(c.value, value) == 0;
            if (ImGui::Selectable(c.label, selected)) {
                std::snprintf(edit, 128, "%s", c.value);
                changed = true;
            }
            if (selected)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

// ---- Integer and text fields -------------------------------------------------------------

struct IntegerEdit {
    long long value = 0;
    std::string synced;
};

// Keyed by the full ImGui ID, so each option of each package has its own entry. Entries are
// created on first use and stay until the program ends.
std::map<ImGuiID, IntegerEdit>& integer_edits()
{
    static std::map<ImGuiID, IntegerEdit> edits;
    return edits;
}

// ID of the text field being edited, or 0 when there is none.
ImGuiID s_text_owner = 0;
char s_text_edit[128];

// The lower bound is applied last and wins if the bounds are crossed: 4 with lo 5 and hi 3 first
// becomes 3, then 5. The result is thus never below lo.
long long clamp_range(long long v, long long lo, long long hi)
{
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return v;
}

} // namespace

// Has to be called right after the failed operation, before another provider call can change the
// reason. Without an error callback or a reason, a general message is shown.
void mod_failure_report(LauncherModel* m)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    const char* reason = p && p->error ? p->error(p->user) : nullptr;
    set_status(m, !lm_empty(reason) ? reason : "The mod operation failed.");
}

// Reports a change once, when the field loses focus after an edit, not at each key press, so the
// provider does not get half-typed values. Writes edit only when it returns true.
bool draw_mod_text_option(const TavrixLauncherCModOption& o, char edit[128])
{
    ImGui::TextUnformatted(o.label);
    ImGui::SameLine(260);
    ImGui::SetNextItemWidth(230);
    // The same ID that InputText computes from its label, so the caller's PushID decides which
    // option this is.
    const ImGuiID id = ImGui::GetID("##text");
    // A field that is not being edited takes the provider's value again on each draw. The owner is
    // left out, or its typing would be overwritten.
    if (id != s_text_owner)
        std::snprintf(s_text_edit, sizeof s_text_edit, "%s", o.value);
    ImGui::InputText("##text", s_text_edit, sizeof s_text_edit);
    bool changed = false;
    if (ImGui::IsItemActivated())
        s_text_owner = id;
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        std::snprintf(edit, 128, "%s", s_text_edit);
        changed = true;
    }
    // Giving up ownership makes the next draw reload the provider's value. An edit that was
    // refused or abandoned thereby disappears from the field.
    if (ImGui::IsItemDeactivated() && s_text_owner == id)
        s_text_owner = 0;
    return changed;
}

// Parses the option's text, keeps the number being edited across frames, and on commit returns it
// clamped and snapped to the step as decimal text in edit.
bool draw_mod_integer_option(const TavrixLauncherCModOption& o, char edit[128])
{
    ImGui::TextUnformatted(o.label);
    ImGui::SameLine(260);
    ImGui::SetNextItemWidth(230);
    // strtoll reports overflow only through errno and does not clear it, so it is reset first.
    // Overflow, no digits and trailing text such as "12x" all fall back to the minimum.
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(o.value, &end, 10);
    if (errno || end == o.value || *end)
        parsed = o.minimum;
    IntegerEdit& entry = integer_edits()[ImGui::GetID("##integer")];
    // Reloads only when the provider's text differs from the last one seen. This also undoes a
    // refused edit: synced then holds the new text while the provider still gives the old, so the
    // next draw takes the old value back.
    if (entry.synced != o.value) {
        entry.value = clamp_range(parsed, o.minimum, o.maximum);
        entry.synced = o.value;
    }
    // A step of zero or less would break the remainder below, so it counts as 1.
    const long long step = o.step > 0 ? o.step : 1;
    const long long before = entry.value;
    ImGui::InputScalar("##integer", ImGuiDataType_S64, &entry.value, &step, nullptr, nullptr, 0);
    // Typing commits when the field is left after an edit. The second test catches a value that
    // changed in this draw without the item staying active.
    const bool commit = ImGui::IsItemDeactivatedAfterEdit() || (entry.value != before && !ImGui::IsItemActive());
    if (!commit)
        return false;
    long long v = clamp_range(entry.value, o.minimum, o.maximum);
    if (v >= o.minimum) {
        // Snaps down to the nearest step counted from the minimum, not from zero. With minimum 10
        // and step 15, 50 has offset 40, the remainder is 10 and the result 40. Unsigned
        // arithmetic keeps the subtraction defined even when the range spans nearly all 64-bit
        // values.
        const unsigned long long offset = (unsigned long long)v - (unsigned long long)o.minimum;
        v = (long long)((unsigned long long)v - offset % (unsigned long long)step);
    }
    entry.value = v;
    std::snprintf(edit, 128, "%lld", v);
    entry.synced = edit;
    return true;
}

// Draws one option with the widget for its type and sends a change to the provider. It calls
// feature_set_option without a test, so the provider must have passed mod_provider_has_features.
void draw_mod_feature_option(LauncherModel* m, const TavrixLauncherCModFeature& f, const TavrixLauncherCModOption& o)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    // The widgets inside use fixed names such as "##text" and "##integer"; the option's ID keeps
    // them apart.
    ImGui::PushID(o.id);
    char edit[128];
    std::snprintf(edit, sizeof edit, "%s", o.value);
    if (o.disabled)
        ImGui::BeginDisabled();
    bool changed = false;
    switch (o.type) {
    case TAVRIX_LAUNCHER_MOD_OPTION_BOOLEAN: {
        // Only the exact text "true" counts as on; anything else shows an empty box.
        bool on = std::strcmp(o.value, "true") == 0;
        if (ImGui::Checkbox(o.label, &on)) {
            std::snprintf(edit, sizeof edit, "%s", on ? "true" : "false");
            changed = true;
        }
        break;
    }
    case TAVRIX_LAUNCHER_MOD_OPTION_CHOICE:
        ImGui::TextUnformatted(o.label);
        changed = choice_combo(o.value, o.choice_count,
                               [&](int k, TavrixLauncherCModChoice* c) {
                                   return p->feature_choice_get &&
                                          p->feature_choice_get(p->user, f.package_id, f.id, o.id, k, c) != 0;
                               },
                               edit);
        break;
    case 3:
        changed = draw_mod_text_option(o, edit);
        break;
    // Types without a case of their own are shown as integers.
    default:
        changed = draw_mod_integer_option(o, edit);
        break;
    }
    hover_tip(o.description);
    // BeginDisabled and EndDisabled must pair up, and both read the same flag. A disabled option
    // never reaches the provider call.
    if (o.disabled) {
        ImGui::EndDisabled();
    } else if (changed && !p->feature_set_option(p->user, f.package_id, f.id, o.id, edit)) {
        mod_failure_report(m);
    }
    ImGui::PopID();
}

// An empty search matches everything. The fields are joined with spaces and searched as one text,
// so a phrase may run from the end of one field into the next.
bool mod_text_matches(const char* search, const TavrixLauncherCModPackage& pkg)
{
    if (lm_empty(search))
        return true;
    const std::string text = std::string(pkg.name) + " " + pkg.id + " " + pkg.author + " " + pkg.description;
    return contains_lowered(text, search);
}

// Turns the parts of the author text that have a link into links and leaves the rest dim, going
// from left to right. For "red, blue" with links for blue and red, the pieces are the link red,
// the text ", " and the link blue.
void draw_linkified_mod_author(const char* author, const TavrixLauncherCModAuthorLink* links, int count,
                               const LauncherTheme* th)
{
    if (lm_empty(author))
        return;
    text_colored(th->text_dim, "by: ");
    ImGui::SameLine(0, 0);
    const std::string text = author;
    if (count < 1 || !links) {
        text_colored(th->text_dim, author);
        return;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t best = std::string::npos;
        int which = -1;
        for (int i = 0; i < count; ++i) {
            // An entry without a name must be skipped: find would report the empty text at pos,
            // pos would not advance and the loop would not end.
            if (!links[i].name[0] || !links[i].url[0])
                continue;
            const size_t at = text.find(links[i].name, pos);
            // The earliest hit wins, and on a tie the entry listed first, since only a smaller
            // position replaces it.
            if (at != std::string::npos && at < best) {
                best = at;
                which = i;
            }
        }
        if (which < 0) {
            text_colored(th->text_dim, text.substr(pos).c_str());
            return;
        }
        if (best > pos) {
            text_colored(th->text_dim, text.substr(pos, best - pos).c_str());
            ImGui::SameLine(0, 0);
        }
        link(links[which].name, links[which].url, th);
        pos = best + std::strlen(links[which].name);
        // SameLine only when text remains; otherwise the next widget after the author line would
        // be pulled up onto it.
        if (pos < text.size())
            ImGui::SameLine(0, 0);
    }
}

// ---- Installed packages -----------------------------------------------------------------

namespace {

// Without a full set of feature callbacks, packages are enabled and configured as a whole. With
// them, the package screen leaves both to the feature screen and keeps installing, versions and
// removal.
bool package_mode(const TavrixLauncherCModProvider* p)
{
    return !mod_provider_has_features(p);
}

// Draws the options of a package that is configured as a whole, filtered by the same search box as
// the package list.
void package_options(LauncherModel* m, const TavrixLauncherCModPackage& pkg, const LauncherTheme* th)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    std::string group;
    for (uint32_t i = 0; i < pkg.option_count; ++i) {
        TavrixLauncherCModOption o{};
        if (!p->option_get || !p->option_get(p->user, pkg.id, int(i), &o))
            continue;
        if (!lm_empty(m->mod_search)) {
            // Reuses the package filter by putting the option's label, description and group into
            // a copy. The package's id and author stay in it, so a search that hits those shows
            // all its options, while a hit in the package's name alone does not.
            TavrixLauncherCModPackage probe = pkg;
            std::snprintf(probe.name, sizeof probe.name, "%s", o.label);
            const std::string text = std::string(o.description) + " " + o.group;
            lm_copy_text(probe.description, text.c_str());
            if (!mod_text_matches(m->mod_search, probe))
                continue;
        }
        // A heading is drawn whenever the group changes, so the provider has to deliver the
        // options of one group in a row or the heading repeats.
        if (group != o.group) {
            group = o.group;
            ImGui::Spacing();
            text_colored(th->accent, group.empty() ? "General" : group.c_str());
            ImGui::Separator();
        }
        ImGui::PushID(o.id);
        char edit[128];
        std::snprintf(edit, sizeof edit, "%s", o.value);
        bool changed = false;
        if (o.type == TAVRIX_LAUNCHER_MOD_OPTION_BOOLEAN) {
            bool on = std::strcmp(o.value, "true") == 0;
            if (ImGui::Checkbox(o.label, &on)) {
                std::snprintf(edit, sizeof edit, "%s", on ? "true" : "false");
                changed = true;
            }
        } else if (o.type == TAVRIX_LAUNCHER_MOD_OPTION_CHOICE) {
            ImGui::TextUnformatted(o.label);
            changed = choice_combo(o.value, o.choice_count,
                                   [&](int k, TavrixLauncherCModChoice* c) {
                                       return p->choice_get && p->choice_get(p->user, pkg.id, o.id, k, c) != 0;
                                   },
                                   edit);
        } else if (o.type == 3) {
            changed = draw_mod_text_option(o, edit);
        } else {
            changed = draw_mod_integer_option(o, edit);
        }
        hover_tip(o.description);
        if (changed && !(p->set_option && p->set_option(p->user, pkg.id, o.id, edit)))
            mod_failure_report(m);
        ImGui::PopID();
    }
}

void package_details(LauncherModel* m, const LauncherTheme* th)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    TavrixLauncherCModPackage pkg{};
    // The selected index may point at nothing, for instance with no packages installed; the
    // provider's refusal is what shows the hint.
    if (!p->package_get(p->user, m->mod_selected_package, &pkg)) {
        text_colored(th->text_dim, "Install or select a package to configure it.");
        return;
    }
    text_colored(th->highlight, pkg.name);
    ImGui::SameLine();
    text_colored(th->text_dim, pkg.version);
    if (pkg.author[0])
        draw_linkified_mod_author(pkg.author, pkg.author_links, pkg.author_link_count, th);
    if (pkg.description[0])
        ImGui::TextWrapped("%s", pkg.description);
    source_line(pkg.source_name, pkg.source_url, th);
    if (pkg.license[0]) {
        char line[96];
        std::snprintf(line, sizeof line, "License: %s", pkg.license);
        text_colored(th->text_dim, line);
    }
    ImGui::Spacing();
    const bool packages_only = package_mode(p);
    bool line_used = false;  // the next control joins the line only after another one
    if (packages_only) {
        bool on = pkg.enabled != 0;
        if (ImGui::Checkbox(tr("Enabled"), &on) && !(p->enable && p->enable(p->user, pkg.id, on ? 1 : 0)))
            mod_failure_report(m);
        line_used = true;
    }
    // The version list needs all three callbacks and more than one installed version, as there is
    // nothing to choose otherwise.
    if (p->version_count && p->version_get && p->select && p->version_count(p->user, pkg.id) > 1) {
        const int count = p->version_count(p->user, pkg.id);
        if (line_used)
            ImGui::SameLine();
        line_used = true;
        ImGui::SetNextItemWidth(170);
        if (ImGui::BeginCombo("##mod_version", pkg.version)) {
            for (int i = 0; i < count; ++i) {
                TavrixLauncherCModVersion v{};
                if (!p->version_get(p->user, pkg.id, i, &v))
                    continue;
                ImGui::PushID(i);
                // Nothing is updated locally after a selection; the next draw reads the new
                // version from the provider.
                if (ImGui::Selectable(v.version, v.selected != 0) && !p->select(p->user, pkg.id, v.version))
                    mod_failure_report(m);
                if (v.selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Select an installed version (rollback)");
    }
    // The record carries no "removable" mark: every installed version offers removal, and
    // the provider refuses (with its reason) what it cannot remove.
    if (line_used)
        ImGui::SameLine();
    if (ImGui::Button("Remove"))
        ImGui::OpenPopup("Remove mod package?");
    // The title is also the popup's ID, so it must be the same text as in OpenPopup, at the same
    // level of the ID stack.
    if (ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextWrapped("Remove %s %s from this installation?", pkg.name, pkg.version);
        if (ImGui::Button(tr("Cancel"), ImVec2(110, 0)))
            ImGui::CloseCurrentPopup();
        ImGui::SameLine();
        if (ImGui::Button("Remove", ImVec2(110, 0))) {
            if (p->remove && p->remove(p->user, pkg.id, pkg.version)) {
                // The list closes up after a removal, so the selection moves to the row before:
                // removing row 2 selects row 1. Row 0 stays, and with an empty list package_get
                // then fails and the hint appears.
                if (m->mod_selected_package > 0)
                    --m->mod_selected_package;
            } else {
                mod_failure_report(m);
            }
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    ImGui::Separator();
    if (packages_only)
        package_options(m, pkg, th);
}

} // namespace

void draw_mod_packages(LauncherModel* m, const LauncherTheme* th)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    if (!p || !p->package_count || !p->package_get)
        return;
    const bool packages_only = package_mode(p);
    install_button(m, "%s %s");
    ImGui::SameLine();
    search_width("Search mods and options...");
    ImGui::InputTextWithHint("##mod_search", "Search mods and options...", m->mod_search, sizeof m->mod_search);
    if (m->mod_status[0]) {
        ImGui::SameLine();
        text_colored(th->warn, m->mod_status);
    }
    ImGui::Spacing();
    ImGui::BeginChild("##mod_list", ImVec2(300, 0), true);
    // Counted after the install button, so a package installed in this frame can already appear in
    // the list.
    const int n = p->package_count(p->user);
    int shown = 0;
    for (int j = 0; j < n; ++j) {
        TavrixLauncherCModPackage pkg{};
        // The search filters the list only. The selection is the provider's index, so a selected
        // package that is filtered out still shows its details.
        if (!p->package_get(p->user, j, &pkg) || !mod_text_matches(m->mod_search, pkg))
            continue;
        ImGui::PushID(j);
        char label[196];
        if (packages_only)
            std::snprintf(label, sizeof label, "%s\n%s  %s", pkg.name, pkg.version,
                          pkg.enabled ? "[enabled]" : "[disabled]");
        else
            std::snprintf(label, sizeof label, "%s\n%s", pkg.name, pkg.version);
        if (ImGui::Selectable(label, j == m->mod_selected_package, 0, ImVec2(0, 52)))
            m->mod_selected_package = j;
        ImGui::PopID();
        ++shown;
    }
    if (!shown)
        text_colored(th->text_dim, "No matching packages.");
    // EndChild is due for every BeginChild, whether or not anything was visible.
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("##mod_detail", ImVec2(0, 0), true);
    package_details(m, th);
    ImGui::EndChild();
}

// ---- Features ---------------------------------------------------------------------------

bool mod_provider_has_features(const TavrixLauncherCModProvider* p)
{
    return p && p->feature_count && p->feature_get && p->feature_option_get && p->feature_enable &&
           p->feature_set_option;
}

// Sorts by group, name, package and id, in byte order, so capitals come before small letters. The
// group has to stay the first key: draw_mod_features builds its headings from neighbouring rows of
// equal group.
bool mod_feature_less(const TavrixLauncherCModFeature& a, const TavrixLauncherCModFeature& b)
{
    if (int c = std::strcmp(a.group, b.group))
        return c < 0;
    if (int c = std::strcmp(a.name, b.name))
        return c < 0;
    if (int c = std::strcmp(a.package_id, b.package_id))
        return c < 0;
    return std::strcmp(a.id, b.id) < 0;
}

// Switches all features or none. If one is refused, those already switched are put back and the
// provider's reason is shown. With A off, B on and C refusing to be enabled, A is switched off
// again and B is never touched.
void set_all_mod_features(LauncherModel* m, bool enable)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    if (!p || !p->feature_count || !p->feature_get || !p->feature_enable)
        return;
    const char* done = enable ? "All mod features enabled. Changes apply on PLAY."
                              : "All mod features disabled. Changes apply on PLAY.";
    const int n = p->feature_count(p->user);
    if (n < 1) {
        set_status(m, done);
        return;
    }
    // All records are read before the first change, so a read failure leaves everything as it was,
    // and each record keeps the original state for the way back.
    std::vector<TavrixLauncherCModFeature> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (!p->feature_get(p->user, i, &all[size_t(i)])) {
            mod_failure_report(m);
            return;
        }
    std::vector<size_t> changed;
    for (size_t i = 0; i < all.size(); ++i) {
        if ((all[i].enabled != 0) == enable)
            continue;
        if (p->feature_enable(p->user, all[i].package_id, all[i].id, enable ? 1 : 0)) {
            changed.push_back(i);
            continue;
        }
        const char* reason = p->error ? p->error(p->user) : nullptr;
        // Copied before the rollback, because the calls that follow may replace the provider's
        // error text.
        const std::string copied = reason ? reason : "";
        // Undone in reverse order, so that a feature which depends on an earlier one is switched
        // back before it.
        for (auto it = changed.rbegin(); it != changed.rend(); ++it)
            p->feature_enable(p->user, all[*it].package_id, all[*it].id, all[*it].enabled ? 1 : 0);
        if (!copied.empty())
            set_status(m, copied.c_str());
        else
            mod_failure_report(m);
        return;
    }
    set_status(m, done);
}

namespace {

struct ModFeatureListItem {
    // The provider's index, kept because sorting and filtering change a row's place while the
    // selection is stored by this index.
    int32_t index;
    TavrixLauncherCModFeature feature;
};

// The diagnostic is searched too, so words from an error message lead to the feature that has it.
bool feature_matches(const char* search, const TavrixLauncherCModFeature& f)
{
    if (lm_empty(search))
        return true;
    const std::string text = std::string(f.name) + " " + f.id + " " + f.group + " " + f.author + " " +
                             f.description + " " + f.package_name + " " + f.package_id + " " + f.diagnostic;
    return contains_lowered(text, search);
}

// Lets the user choose the file or folder a feature needs and hands the path to the provider.
// feature_resource_set_path must exist; feature_details tests it before drawing the button.
void pick_resource(LauncherModel* m, const TavrixLauncherCModFeature& f, const TavrixLauncherCModResource& r)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    const bool folder = std::strcmp(r.format, "directory") == 0 || std::strcmp(r.format, "folder") == 0;
    char path[1024] = "";
    bool picked = false;
    if (folder) {
        picked = launcher_pick_folder(r.label, path, sizeof path);
    } else {
        std::vector<std::string> pieces;
        std::string all = r.file_patterns;
        // Splits the patterns at commas and drops empty pieces: "*.bin,,*.img" gives two. Spaces
        // are kept as part of a pattern. A trailing comma ends with one last empty piece, which is
        // why start may equal the size.
        for (size_t start = 0; start <= all.size();) {
            size_t comma = all.find(',', start);
            std::string piece = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!piece.empty())
                pieces.push_back(piece);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // The pointers are taken only once pieces is complete; a push_back that moved the strings
        // would leave earlier pointers invalid.
        std::vector<const char*> patterns;
        for (const std::string& s : pieces)
            patterns.push_back(s.c_str());
        picked = launcher_pick_file(r.label, patterns.empty() ? nullptr : patterns.data(), int(patterns.size()),
                                    r.file_description[0] ? r.file_description : nullptr, path, sizeof path) != 0;
    }
    if (!picked || !path[0]) {
        picker_failure_report(m);
        return;
    }
    if (p->feature_resource_set_path(p->user, f.package_id, f.id, r.id, path)) {
        char message[256];
        std::snprintf(message, sizeof message, "%s verified. Changes apply on PLAY.", r.label);
        set_status(m, message);
    } else {
        mod_failure_report(m);
    }
}

void feature_details(LauncherModel* m, int n, const LauncherTheme* th)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    TavrixLauncherCModFeature f{};
    // Testing n first avoids asking the provider for an index when it has no features.
    if (n < 1 || !p->feature_get(p->user, m->mod_selected_feature, &f)) {
        text_colored(th->text_dim, tr("Install or select a feature to configure it."));
        return;
    }
    text_colored(th->highlight, f.name);
    if (f.group[0]) {
        ImGui::SameLine();
        text_colored(th->text_dim, f.group);
    }
    char from[300];
    // The package's id stands in for a missing name, and the space before the version is left out
    // when there is no version.
    std::snprintf(from, sizeof from, "%s %s%s%s", tr("From"), f.package_name[0] ? f.package_name : f.package_id,
                  f.version[0] ? " " : "", f.version);
    text_colored(th->text_dim, from);
    if (f.author[0])
        draw_linkified_mod_author(f.author, f.author_links, f.author_link_count, th);
    source_line(f.source_name, f.source_url, th);
    if (f.description[0]) {
        ImGui::TextWrapped("%s", f.description);
        ImGui::Spacing();
    }
    // File requirements appear only if the provider can count, describe and set them; half a set
    // would give a button that cannot work.
    if (p->feature_resource_count && p->feature_resource_get && p->feature_resource_set_path) {
        const int count = p->feature_resource_count(p->user, f.package_id, f.id);
        if (count > 0) {
            ImGui::Spacing();
            ImGui::Separator();
            ImGui::Spacing();
            text_colored(th->accent, tr("Required owner files"));
            for (int i = 0; i < count; ++i) {
                TavrixLauncherCModResource r{};
                if (!p->feature_resource_get(p->user, f.package_id, f.id, i, &r))
                    continue;
                ImGui::PushID(r.id);
                ImGui::TextUnformatted(r.label);
                if (r.description[0])
                    ImGui::TextWrapped("%s", r.description);
                text_colored(r.valid ? th->highlight : th->warn, r.status[0] ? r.status : tr("Not selected"));
                if (r.path[0]) {
                    text_colored(th->text_dim, lm_file_name_part(r.path));
                    if (ImGui::IsItemHovered())
                        ImGui::SetTooltip("%s", r.path);
                }
                // The same test as in pick_resource, which decides the kind of dialog. The two
                // have to agree, or the button's words would not fit what opens.
                const bool folder = std::strcmp(r.format, "directory") == 0 || std::strcmp(r.format, "folder") == 0;
                const char* label = folder ? (r.path[0] ? "Change folder" : "Select folder")
                                           : (r.path[0] ? "Change file" : "Select file");
                if (ImGui::Button(tr(label)))
                    pick_resource(m, f, r);
                ImGui::PopID();
                ImGui::Spacing();
            }
        }
    }
    if (f.diagnostic[0]) {
        ImGui::Spacing();
        text_wrapped_colored(f.has_diagnostic ? th->warn : th->text_dim, f.diagnostic);
    }
    if (p->diagnostic_count && p->diagnostic_get) {
        const int count = p->diagnostic_count(p->user, f.package_id, f.id);
        if (count > 0) {
            ImGui::Spacing();
            text_colored(th->accent, "Validation");
            ImGui::Separator();
            for (int i = 0; i < count; ++i) {
                TavrixLauncherCModDiagnostic d{};
                if (!p->diagnostic_get(p->user, f.package_id, f.id, i, &d))
                    continue;
                ImGui::PushID(i);
                // Severity 2 gets the warning colour, every other value the dim one.
                text_wrapped_colored(d.severity == 2 ? th->warn : th->text_dim, d.message);
                char line[300];
                if (d.resource[0]) {
                    std::snprintf(line, sizeof line, "Resource: %s", d.resource);
                    text_colored(th->text_dim, line);
                }
                if (d.other_feature[0]) {
                    // The separator is left out when no package is named: "pack / feature" with
                    // one, "feature" without.
                    std::snprintf(line, sizeof line, "Also involved: %s%s%s", d.other_package,
                                  d.other_package[0] ? " / " : "", d.other_feature);
                    text_colored(th->text_dim, line);
                }
                ImGui::PopID();
            }
        }
    }
    if (f.option_count > 0) {
        ImGui::Spacing();
        ImGui::Separator();
        std::string group;
        for (uint32_t i = 0; i < f.option_count; ++i) {
            TavrixLauncherCModOption o{};
            if (!p->feature_option_get(p->user, f.package_id, f.id, int(i), &o))
                continue;
            // As with package options, headings follow changes in the provider's order, so a group
            // has to arrive in one run.
            if (group != o.group) {
                group = o.group;
                ImGui::Spacing();
                text_colored(th->accent, group.empty() ? tr("Configuration") : group.c_str());
                ImGui::Separator();
            }
            draw_mod_feature_option(m, f, o);
        }
    }
}

} // namespace

// Draws the tool row, then builds a filtered and sorted list of rows, draws it under group
// headings, and shows the details of the selected feature beside it.
void draw_mod_features(LauncherModel* m, const LauncherTheme* th)
{
    const TavrixLauncherCModProvider* p = provider_of(m);
    if (!mod_provider_has_features(p))
        return;
    const int n = p->feature_count(p->user);
    install_button(m, "%s %s");
    ImGui::SameLine();
    if (ImGui::Button(tr("Enable all")))
        set_all_mod_features(m, true);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Enable every installed mod feature"));
    ImGui::SameLine();
    if (ImGui::Button(tr("Disable all")))
        set_all_mod_features(m, false);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Disable every installed mod feature"));
    ImGui::SameLine();
    search_width(tr("Search features, groups, packages..."));
    ImGui::InputTextWithHint("##mod_search", tr("Search features, groups, packages..."), m->mod_search,
                             sizeof m->mod_search);
    if (m->mod_status[0])
        text_wrapped_colored(th->warn, m->mod_status);
    ImGui::Spacing();

    std::vector<ModFeatureListItem> rows;
    if (n < 1) {
        m->mod_selected_feature = 0;
    } else {
        // Features can vanish when a package is removed. With 3 left, a selection of 5 becomes 2.
        if (m->mod_selected_feature >= n)
            m->mod_selected_feature = n - 1;
        rows.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            ModFeatureListItem row{};
            row.index = i;
            if (!p->feature_get(p->user, i, &row.feature))
                continue;
            // A hidden feature stays listed while it is enabled, so that the user can still see it
            // and switch it off.
            if (row.feature.hidden && !row.feature.enabled)
                continue;
            if (!feature_matches(m->mod_search, row.feature))
                continue;
            rows.push_back(row);
        }
        std::stable_sort(rows.begin(), rows.end(), [](const ModFeatureListItem& a, const ModFeatureListItem& b) {
            return mod_feature_less(a.feature, b.feature);
        });
    }

    ImGui::BeginChild("##mod_feature_list", ImVec2(330, 0), true);
    for (size_t start = 0; start < rows.size();) {
        // Finds the run of rows in the same group, from start up to but not including end. The
        // sort has already put equal groups side by side.
        size_t end = start + 1;
        while (end < rows.size() && std::strcmp(rows[end].feature.group, rows[start].feature.group) == 0)
            ++end;
        const char* group = rows[start].feature.group;
        ImGui::PushID(group[0] ? group : "##general");
        // During a search the headings are forced open on every draw, so no match is hidden in a
        // folded group. Without one, they start open and keep what the user chose.
        if (m->mod_search[0])
            ImGui::SetNextItemOpen(true, ImGuiCond_Always);
        if (ImGui::CollapsingHeader(group[0] ? group : tr("General"), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (size_t r = start; r < end; ++r) {
                const TavrixLauncherCModFeature& f = rows[r].feature;
                // A feature id need not be unique across packages, so both ids go on the stack,
                // and both are popped below.
                ImGui::PushID(f.package_id);
                ImGui::PushID(f.id);
                bool on = f.enabled != 0;
                if (ImGui::Checkbox("##enabled", &on) && !p->feature_enable(p->user, f.package_id, f.id, on ? 1 : 0))
                    mod_failure_report(m);
                // on already has the new state in the frame of a click, so the tip names the
                // action the next click would do.
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s %s", on ? tr("Disable") : tr("Enable"), f.name);
                ImGui::SameLine();
                if (f.has_diagnostic) {
                    text_colored(th->warn, "!");
                    if (f.diagnostic[0] && ImGui::IsItemHovered())
                        ImGui::SetTooltip("%s", f.diagnostic);
                    ImGui::SameLine();
                }
                char label[320];
                std::snprintf(label, sizeof label, "%s\n%s%s%s", f.name, f.package_name[0] ? f.package_name : f.package_id,
                              f.version[0] ? "  " : "", f.version);
                if (ImGui::Selectable(label, rows[r].index == m->mod_selected_feature, 0, ImVec2(0, 44)))
                    m->mod_selected_feature = rows[r].index;
                ImGui::PopID();
                ImGui::PopID();
            }
        }
        ImGui::PopID();
        start = end;
    }
    // Tells an empty installation from a search without matches: n counts before filtering.
    if (rows.empty())
        text_colored(th->text_dim, n == 0 ? tr("No mod features installed.") : tr("No matching features."));
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), true);
    feature_details(m, n, th);
    ImGui::EndChild();
}
