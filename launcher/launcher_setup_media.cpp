// The media page of the first-run setup wizard: the BIOS (when the console lets the user
// choose one), the disc or ROM or every disc of a multi-disc game, the optional generate
// step that runs a host job on the chosen disc, and the buttons that finish the set-up.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_files.h"
#include "launcher/launcher_imgui_compat.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screens.h"
#include "launcher/launcher_setup_wizard.h"

namespace {

// The null entry ends the list and is not part of the count given to launcher_pick_file:
// generate_step passes 7 for this array. Adding or removing a pattern means changing that number
// as well.
const char* const kDumpPatterns[] = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*", nullptr};
// Passed with a count of 3 by generate_step, again without the closing null.
const char* const kPsxDiscPrep[] = {"*.cue", "*.bin", "*.car", nullptr};
// Filter for the rows of a multi-disc set. disc_set_step passes a count of 5 and spells out the
// same five extensions in the label beside it, so all three change together.
const char* const kDiscPatterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", nullptr};

// The outside tool that makes multitrack dumps of the user's own discs.
constexpr const char* kDumpToolLabel = "redumper (disc dumping tool)";
// The tooltip in disc_set_step writes this address out a second time, so a change here has to be
// repeated there.
constexpr const char* kDumpToolUrl = "https://github.com/superg/redumper";

// Plain substring search that ignores ASCII case: from every start position it compares forward
// until the word ends or a character differs. "Sony PlayStation" contains "PLAYSTATION", matched
// from the sixth character. Both arguments must be non-null.
bool contains_nocase(const char* text, const char* word)
{
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        // The p[i] test stops at the end of the text, so a word longer than what remains is never
        // read past the terminator. The casts are needed because tolower is undefined for negative
        // char values, which UTF-8 bytes can be.
        while (i < n && p[i] && std::tolower(static_cast<unsigned char>(p[i])) ==
                                    std::tolower(static_cast<unsigned char>(word[i])))
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

bool equals_nocase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop ends when either string does, so they are equal only if both stopped at the
    // terminator. ".bin" against ".bin2" leaves a terminator and a '2', which gives false.
    return *a == *b;
}

// A chosen path alone is not enough: a size text of "--" counts as a file that could not be read.
// Both the mark in single_media_step and the button in generate_step depend on this, so that
// placeholder must stay the same wherever the size text is set.
bool media_readable(const LauncherModel* m)
{
    return m->media_chosen && m->media_path[0] && std::strcmp(m->media_size_text, "--") != 0;
}

// The host may supply either form of the prepare callback, and one of them is enough for the
// generate step to be offered.
bool any_prepare(const LauncherModel* m)
{
    return m->info.prepare_disc || m->info.prepare_disc_progress;
}

void link(const LauncherTheme* th, const char* label, const char* url)
{
    launcher_compat::TextLinkOpenURL(label, url, th->highlight);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", url);
}

// Shows the value after a mark on one line, elided from the left.
void value_text(const char* text, float width, const float c[4])
{
    // The shortened copy lives only for this call, which is enough because ImGui turns text into
    // draw data at once. SameLine comes first so that the value lands beside the mark drawn just
    // before it.
    char shown[512];
    elide_left(text, width, shown, sizeof shown);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    text_colored(c, shown);
}

// Chooses the title and introduction. The order of the tests matters: a BIOS that needs a rebuild
// wins over confirm_only, and confirm_only wins over the per-console texts. A PS1 game with a
// selectable BIOS that is only being confirmed therefore gets "Confirm BIOS and disc", not "Setup
// required".
void heading(LauncherModel* m, const LauncherTheme* th, SetupConsoleKind kind, bool bios_step, bool confirm_only,
             bool regen, float wrap_x)
{
    const char* title = game_title(m);
    const char* noun = media_noun(m);
    const char* head = "Setup required";
    char text[512];
    if (regen) {
        head = "Rebuild required for this BIOS";
        std::snprintf(text, sizeof text,
                      "%s was built against a different BIOS. Keep your selection below and choose Generate & "
                      "rebuild to compile this one in (you need a disc image for that), or switch back to VireZAZI "
                      "to play now.",
                      title);
    } else if (confirm_only) {
        // In this state the build is done and only the file choices are missing, so the texts ask
        // for a confirmation and explain why earlier choices are gone.
        head = bios_step ? "Confirm BIOS and disc" : "Confirm disc";
        if (bios_step && kind == SetupConsoleKind::Ps1)
            std::snprintf(text, sizeof text,
                          "This build is already generated. Select a PlayStation BIOS (or keep VireZAZI) and a "
                          "Redump-style .cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS "
                          "picks were cleared from settings.",
                          title);
        else if (bios_step)
            std::snprintf(text, sizeof text,
                          "This build is already ready. Confirm a BIOS image and a playable %s below \xE2\x80\x94 "
                          "previous picks were cleared from settings.",
                          noun);
        else
            std::snprintf(text, sizeof text,
                          "This build is already ready. Confirm a playable %s below \xE2\x80\x94 the previous pick "
                          "was cleared from settings.",
                          noun);
    } else if (bios_step && kind == SetupConsoleKind::Ps1) {
        std::snprintf(text, sizeof text, "%s needs a %s to launch. You must legally own the dumps.", title, noun);
    } else if (bios_step && kind == SetupConsoleKind::Gba) {
        std::snprintf(text, sizeof text,
                      "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both "
                      "below (you must legally own these dumps).",
                      title, noun);
    } else if (kind == SetupConsoleKind::Snes) {
        std::snprintf(text, sizeof text,
                      "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must "
                      "legally own this dump).",
                      title, noun);
    } else if (bios_step) {
        std::snprintf(text, sizeof text,
                      "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must "
                      "legally own these dumps).",
                      title, noun);
    } else {
        std::snprintf(text, sizeof text,
                      "%s needs a playable %s before you can launch. Pick your file below (you must legally own "
                      "this dump).",
                      title, noun);
    }
    text_colored(th->accent, head);
    wizard_wrapped(th->text_dim, text, wrap_x);
    ImGui::Dummy(ImVec2(0, 10));
}

// Draws step 1. The defaults below suit a console with no wording of its own; GBA and PS1 replace
// some of them. The number is part of each heading text, so this step has to stay the first one on
// the page.
void bios_step(LauncherModel* m, const LauncherTheme* th, SetupConsoleKind kind, float wrap_x)
{
    const char* head = "1. BIOS";
    const char* help = "Browse for a BIOS image required by this console.";
    const char* empty = "(none selected)";
    const char* request = "Select BIOS file";
    if (kind == SetupConsoleKind::Gba) {
        head = "1. GBA BIOS (required)";
        // A hex escape takes in every hex digit that follows it, so the space before "dumped" is
        // needed: without it the 'd' would become part of the escape.
        help = "Browse for your gba_bios.bin dump (16 KB, SHA-1 300c20df\xE2\x80\xA6 \xE2\x80\x94 dumped from a Game "
               "Boy Advance). Setup packages do not ship a redistributable GBA BIOS.";
        request = "Select GBA BIOS (gba_bios.bin)";
    } else if (kind == SetupConsoleKind::Ps1) {
        head = "1. PlayStation BIOS (optional)";
        help = "Optional \xE2\x80\x94 VireZAZI is used unless you browse for a retail dump (exactly 512 KB).";
        empty = "VireZAZI";
        request = "Select PlayStation BIOS (SCPH1001.BIN)";
    }
    ImGui::TextUnformatted(head);
    wizard_wrapped(th->text_dim, help, wrap_x);

    const char* path = m->settings.bios_path;
    // The mark follows bios_ok and not the path, so a path can be shown beside an open mark when
    // the check has not passed.
    wizard_mark(th, m->bios_ok);
    value_text(path[0] ? path : empty, 300, path[0] ? th->text : th->text_dim);
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    // The part after ## is not displayed but counts towards the ImGui ID, which keeps this button
    // apart from others with the same caption in the same window.
    if (ImGui::Button("Browse BIOS##setup", ImVec2(120, 32)))
        request_bios_picker(m, request, true);
    if (kind == SetupConsoleKind::Ps1) {
        ImGui::SameLine();
        const bool chosen = path[0] != '\0';
        // The button can be pressed only while a BIOS path is stored. EndDisabled has to follow on
        // every route, since ImGui keeps the disabled state on a stack.
        ImGui::BeginDisabled(!chosen);
        if (ImGui::Button("Use VireZAZI##setup", ImVec2(128, 32)))
            launcher_model_request_bios_path(m, "");
        ImGui::EndDisabled();
        tooltip_any(chosen ? "Switch to bundled VireZAZI (no rebuild)." : "VireZAZI is already selected.");
    }
    ImGui::PopStyleVar();
    // The status line is drawn as a warning if the BIOS is unvalidated or calls for a rebuild, and
    // dimmed otherwise.
    if (m->bios_status[0])
        wizard_wrapped(m->bios_unvalidated || m->bios_needs_rebuild ? th->warn : th->text_dim, m->bios_status, wrap_x);
    ImGui::Dummy(ImVec2(0, 12));
}

// Draws the step for a game with one disc or ROM: advice, the mark with the current path, the
// browse button, then the verdict and a hint about track files. The step number comes from the
// caller because the BIOS step may or may not precede it.
void single_media_step(LauncherModel* m, const LauncherTheme* th, SetupConsoleKind kind, int step, float wrap_x)
{
    const char* noun = media_noun(m);
    char text[256];
    std::snprintf(text, sizeof text, "%d. %s image", step, noun);
    ImGui::TextUnformatted(text);
    if (kind == SetupConsoleKind::Ps1) {
        wizard_wrapped(th->text_dim,
                       "NOTE: PlayStation games need a .cue plus .bin dump of the disc, or an official re-release "
                       "image (.car). The number of tracks matters: this game needs every track, and multitrack "
                       "discs are usually Redump-formatted dumps. You can make such a dump from your own disc with a "
                       "disc-dumping tool. A single-track .bin or .iso cannot be converted to multitrack.",
                       wrap_x);
        link(th, kDumpToolLabel, kDumpToolUrl);
    } else {
        wizard_wrapped(th->text_dim,
                       kind == SetupConsoleKind::Gba    ? "Select your verified Game Boy Advance ROM (.gba)."
                       : kind == SetupConsoleKind::Snes ? "Select your Super Nintendo ROM (.sfc / .smc)."
                                                        : "Select your game ROM file.",
                       wrap_x);
    }

    const bool disc = profile_disc_based(m);
    const int verdict = m->disc_verdict.verdict;
    // The disc verdict counts only for disc-based profiles, where 0 and 3 keep the mark open even
    // if the file is readable. For a ROM with verdict 0 the second half is false, so a readable
    // file is enough.
    const bool needed = !media_readable(m) || (disc && (verdict == 0 || verdict == 3));
    wizard_mark(th, !needed);
    // Depends on the choice and not on readability, so a file that could not be read still shows
    // its path next to an open mark and the user can see which one failed.
    value_text(m->media_chosen && m->media_path[0] ? m->media_path : "(none selected)", 360, th->text);
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    std::snprintf(text, sizeof text, "Browse %s##setup", noun);
    if (ImGui::Button(text, ImVec2(128, 32))) {
        char title[128];
        if (kind == SetupConsoleKind::Ps1)
            std::snprintf(title, sizeof title, "Select %s (.cue/.bin/.car)", noun);
        else
            std::snprintf(title, sizeof title, "Select %s", noun);
        const LauncherSystemProfile* prof = m->profile;
        // Without a profile, or with one that lists no patterns, the picker gets a null list, a
        // zero count and a null label, so the three arguments always agree.
        const bool pats = prof && prof->media_pattern_count > 0;
        request_file_picker(m, BuiltinPickerKind::Game, title, pats ? prof->media_patterns : nullptr,
                            pats ? prof->media_pattern_count : 0, pats ? prof->media_picker_label : nullptr, true);
    }
    ImGui::PopStyleVar();
    if (disc)
        draw_verdict_block(m, th, ImGui::GetContentRegionAvail().x);
    if (kind == SetupConsoleKind::Ps1 && m->media_chosen && m->media_path[0]) {
        // This finds the last dot in the whole path, folders included. For "/a.b/disc" it yields
        // ".b/disc", which matches neither extension, so no hint appears. Case is ignored, so
        // "GAME.BIN" does bring up the hint.
        const char* ext = std::strrchr(m->media_path, '.');
        if (ext && (equals_nocase(ext, ".bin") || equals_nocase(ext, ".img"))) {
            std::snprintf(text, sizeof text,
                          "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack "
                          "discs are handled correctly.",
                          ext);
            wizard_wrapped(th->warn, text, wrap_x);
        }
    }
}

// Draws one row per disc for a multi-disc game, with a located count above and a button below that
// looks for the rest. Rows are rebuilt from the model every frame, so a newly picked disc shows up
// without any state kept here.
void disc_set_step(LauncherModel* m, const LauncherTheme* th, int step)
{
    const int count = launcher_model_disc_count(m);
    const int ready = launcher_model_discs_ready_count(m);
    char text[160];
    std::snprintf(text, sizeof text, "%d. Disc images (%d)", step, count);
    ImGui::TextUnformatted(text);
    std::snprintf(text, sizeof text, "%d of %d located", ready, count);
    text_colored(ready < count ? th->warn : th->ok, text);
    ImGui::SameLine();
    text_colored(th->text_dim, "- all discs are required.");
    ImGui::SameLine();
    text_colored(th->text_dim, "(?)");
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
        ImGui::TextUnformatted("PlayStation games need a .cue plus .bin dump of each disc, or an official "
                               "re-release image (.car).");
        ImGui::Spacing();
        ImGui::TextUnformatted("A single-track .bin or .iso cannot be converted to multitrack. Redump-style dumps "
                               "are the usual source; you can dump your own discs with redumper "
                               "(https://github.com/superg/redumper).");
        ImGui::Spacing();
        ImGui::TextUnformatted("Always point Generate at the .cue when one exists.");
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }

    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for exactly count rows plus the padding above and below. The child has no scrollbar, so
    // a taller row would need a matching change here or the last discs would be cut off.
    const float h = 2 * style.WindowPadding.y + float(count) * ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("##setup_discs", ImVec2(0, h), true, ImGuiWindowFlags_NoScrollbar);
    // The values start at 72, or after the widest label when a font makes one wider.
    float column = 72;
    // All labels are measured before the first row is drawn so that every row can share one
    // column. The window padding is added because SameLine counts its offset from the window edge.
    // A label 90 wide with padding 8 and spacing 8 moves the column from 72 to 106.
    for (int i = 0; i < count; ++i)
        column = std::max(column, ImGui::CalcTextSize(launcher_model_disc_label(m, i)).x + style.WindowPadding.x +
                                      style.ItemSpacing.x);
    for (int i = 0; i < count; ++i) {
        // Every row has a button called "Browse"; the pushed index gives each its own ID, without
        // which their clicks would clash.
        ImGui::PushID(i);
        const char* label = launcher_model_disc_label(m, i);
        ImGui::AlignTextToFramePadding();
        text_colored(th->text, label);
        ImGui::SameLine(column);
        // Keeps 88 for the button and 12 as a gap, so 400 of free width leaves 300 for the text.
        const float width = ImGui::GetContentRegionAvail().x - 88 - 12;
        char shown[512];
        // A located disc shows its path. Otherwise the expected file name is shown dimmed as a
        // hint, and if that is null or empty the row says that nothing is selected.
        if (launcher_model_disc_ready(m, i)) {
            const char* path = launcher_model_disc_path(m, i);
            elide_left(path, width, shown, sizeof shown);
            text_colored(th->text, shown);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", path);
        } else if (const char* name = launcher_model_disc_suggested_name(m, i); name && name[0]) {
            elide_left(name, width, shown, sizeof shown);
            text_colored(th->text_dim, shown);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Look for a file named:\n%s", name);
        } else {
            text_colored(th->text_dim, "(not selected)");
        }
        ImGui::SameLine();
        const float avail = ImGui::GetContentRegionAvail().x;
        // Pushes the button to the right edge whatever the text length: with 150 left the cursor
        // moves 62. At 88 or less there is nothing to spare and the button directly follows the
        // text.
        if (avail > 88)
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - 88);
        if (ImGui::Button("Browse", ImVec2(88, 0))) {
            // The picker request carries no row number, so the row is noted in this global before
            // the request is made. Each press on a Browse button overwrites it.
            g_disc_slot_target = i;
            char title[128];
            // The label is cut at 95 characters so that the list of extensions survives: 7 + 95 +
            // 17 characters and the terminator make 120, which fits in 128.
            std::snprintf(title, sizeof title, "Select %.95s (.cue/.bin/.car)", label);
            request_file_picker(m, BuiltinPickerKind::DiscSlot, title, kDiscPatterns, 5,
                                "Disc image (.cue .bin .img .iso .car)", true);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();

    // The search needs one located disc to start from and at least one still missing. With four
    // discs it is enabled at 1, 2 or 3 located and disabled at 0 or 4.
    const bool can = ready >= 1 && ready < count;
    ImGui::BeginDisabled(!can);
    if (ImGui::Button("Find other discs", ImVec2(150, 28))) {
        const int found = launcher_model_autofill_sibling_discs(m);
        // The outcome goes into job_status, replacing any text there. A result of zero or less is
        // reported as nothing found.
        if (found > 0)
            std::snprintf(m->job_status, sizeof m->job_status, "Located %d more disc image(s).", found);
        else
            lm_copy_text(m->job_status,
                         "No sibling disc images found next to the one you picked -- browse for them.");
    }
    ImGui::EndDisabled();
    if (ready == 0)
        tooltip_any("Pick one disc first, then this looks for the rest.");
}

// True when a job started and the popup was ended here.
bool generate_step(LauncherModel* m, const LauncherTheme* th, SetupConsoleKind kind, int step, float wrap_x)
{
    // Draws the optional generate step and starts the host job. The host's own title, introduction
    // and button text are used if set, otherwise wording that depends on the console.
    const TavrixLauncherCGameInfo& g = m->info;
    const bool ps1 = kind == SetupConsoleKind::Ps1;
    ImGui::Dummy(ImVec2(0, 12));
    char text[128];
    if (!lm_empty(g.setup_wizard_title))
        std::snprintf(text, sizeof text, "%d. %s", step, g.setup_wizard_title);
    else
        std::snprintf(text, sizeof text, ps1 ? "%d. Generate from disc" : "%d. Convert raw dump (optional)", step);
    ImGui::TextUnformatted(text);
    wizard_wrapped(th->text_dim,
                   !lm_empty(g.setup_wizard_intro) ? g.setup_wizard_intro
                   : ps1 ? "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with "
                           "the local SDK, then verifies digests against the game identity. Always point Generate at "
                           "the .cue when one exists."
                         : "If your disc image is a raw dump that this game cannot boot directly, convert it here. "
                           "Output is written next to the game.",
                   wrap_x);

    const char* label = wizard_custom_button(m);
    // Without a custom caption, the rebuild wording is used only if the host both asks for a build
    // after preparing and supplies a rebuild callback.
    if (!label)
        label = g.build_after_prepare && g.rebuild ? "Generate & rebuild\xE2\x80\xA6"
                : ps1                              ? "Prepare disc\xE2\x80\xA6"
                                                   : "Convert raw dump\xE2\x80\xA6";
    // This flag decides where the job's input comes from: the medium already chosen on this page,
    // or a file picked when the button is pressed.
    if (g.setup_wizard_flag) {
        // The job runs on the disc chosen above.
        const bool can = media_readable(m);
        ImGui::BeginDisabled(!can);
        const bool pressed = ImGui::Button(label, ImVec2(240, 32));
        ImGui::EndDisabled();
        if (!can) {
            char tip[96];
            std::snprintf(tip, sizeof tip, "Select a verified %s first", media_noun(m));
            tooltip_any(tip);
        }
        if (pressed && can)
            launcher_model_start_prepare_disc(m, m->media_path);
    } else if (ImGui::Button(label, ImVec2(240, 32))) {
        char path[512];
        // The counts 3 and 7 leave out the closing null of each list. Only a result above zero
        // means a file was picked; on a cancel or failure path is not used and no job starts.
        const bool picked = ps1 ? launcher_pick_file("Select disc (.cue/.bin/.car)", kPsxDiscPrep, 3,
                                                     "PlayStation disc (.cue/.bin/.car)", path, sizeof path) > 0
                                : launcher_pick_file("Select raw disc dump to convert", kDumpPatterns, 7,
                                                     "Disc dump", path, sizeof path) > 0;
        if (picked)
            launcher_model_start_prepare_disc(m, path);
    }
    // Tests the model's job state and not the button, so a job that was already running also ends
    // the page here. The order is fixed: CloseCurrentPopup works only inside the popup, EndPopup
    // must match the caller's begin, and only then is the progress window drawn.
    if (m->job_running) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        draw_setup_progress_modal(m, th);
        return true;
    }
    return false;
}

// The first reason that keeps the finish button disabled, or null.
const char* finish_blocker(const LauncherModel* m, bool bios_step, char* buf, size_t size)
{
    // Reasons are tested in the order the user can deal with them, so a missing file is named
    // before a BIOS problem. Only this first message is built in buf, which must therefore outlive
    // the returned pointer; the others are literals. The bios_step flag hides the function of that
    // name here.
    if (!m->media_chosen || !m->media_path[0]) {
        std::snprintf(buf, size, "Select a %s first", media_noun(m));
        return buf;
    }
    if (m->job_running)
        return "Wait for the current job to finish";
    if (bios_step && m->bios_needs_rebuild)
        return "Generate & rebuild with this BIOS first, or switch to VireZAZI";
    if (bios_step && !m->bios_ok)
        return "BIOS check required";
    // The host's disc record carries no track-layout verdict, so no layout check can hold
    // the button back here.
    return nullptr;
}

} // namespace

// Maps a free-form console name to a kind by looking for known words anywhere in it, in any case.
// "Super Nintendo Entertainment System" gives Snes, while "Nintendo Entertainment System" matches
// nothing and gives Other. Null and empty names also give Other, and are caught first because
// contains_nocase reads its text at once.
SetupConsoleKind setup_console_kind(const char* name)
{
    if (!name || !*name)
        return SetupConsoleKind::Other;
    if (contains_nocase(name, "PLAYSTATION") || contains_nocase(name, "psx") || contains_nocase(name, "ps1"))
        return SetupConsoleKind::Ps1;
    if (contains_nocase(name, "GAME BOY ADVANCE") || contains_nocase(name, "gba"))
        return SetupConsoleKind::Gba;
    if (contains_nocase(name, "SUPER NINTENDO") || contains_nocase(name, "snes"))
        return SetupConsoleKind::Snes;
    return SetupConsoleKind::Other;
}

// Draws the page for one frame inside a popup the caller has begun. A true result means
// generate_step has already ended that popup, so the caller must not call EndPopup again. On false
// the popup is still open for the caller to end, even if CloseCurrentPopup was called here.
bool draw_setup_media_page(LauncherModel* m, const LauncherTheme* th, float wrap_x)
{
    const TavrixLauncherCGameInfo& g = m->info;
    const SetupConsoleKind kind = setup_console_kind(m->console_name);
    const bool has_bios = g.bios_selectable != 0;
    const bool confirm_only = launcher_model_setup_media_confirm_only(m) != 0;
    const bool regen = launcher_model_setup_needs_bios_regen(m) != 0;
    // A required build counts only if the host supplies a prepare callback. Without one there
    // would be no way to generate, so the page falls back to its ordinary buttons.
    const bool must_generate = g.setup_needs_build && any_prepare(m);

    heading(m, th, kind, has_bios, confirm_only, regen, wrap_x);
    // Steps are numbered as they are drawn: with a BIOS step the medium is 2 and generate is 3,
    // without one they are 1 and 2.
    int step = 1;
    if (has_bios) {
        bios_step(m, th, kind, wrap_x);
        ++step;
    }
    // A count of 0 or 1 takes the single-file step.
    if (launcher_model_disc_count(m) > 1)
        disc_set_step(m, th, step);
    else
        single_media_step(m, th, kind, step, wrap_x);
    ++step;
    // The step is left out if the page only confirms earlier choices. When it returns true the
    // popup has ended, so nothing more may be drawn on this page.
    if (!confirm_only && any_prepare(m) && generate_step(m, th, kind, step, wrap_x))
        return true;

    wizard_messages(m, th, wrap_x);
    ImGui::Dummy(ImVec2(0, 14));
    // Tracks whether a button has been drawn on the bottom row. SameLine is called only then;
    // otherwise the first button would be pulled up beside the messages above it.
    bool row = false;
    if (g.toolchain_required) {
        if (ImGui::Button("Back", ImVec2(100, 34))) {
            // Returns to the first page and clears the skip flag and both job messages, so that
            // text from this page does not linger there. The rest of this page is still drawn for
            // the current frame.
            m->setup_step = 0;
            m->toolchain_update_skipped = false;
            m->job_error[0] = '\0';
            m->job_status[0] = '\0';
        }
        row = true;
    }
    // Offered here only if generate is not compulsory; otherwise the button in the generate step
    // does this work and a second one would duplicate it.
    if (regen && !must_generate) {
        if (row)
            ImGui::SameLine();
        // One pointer serves two ends: a non-null reason disables the button and is also the text
        // of its tooltip.
        const char* blocker = launcher_model_setup_bios_regen_blocker(m);
        ImGui::BeginDisabled(blocker != nullptr);
        if (ImGui::Button("Generate & rebuild", ImVec2(220, 34)))
            launcher_model_setup_start_bios_regen(m);
        ImGui::EndDisabled();
        if (blocker)
            tooltip_any(blocker);
        ImGui::SameLine();
        if (ImGui::Button("Use VireZAZI", ImVec2(130, 34)))
            launcher_model_request_bios_path(m, "");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", "Play now with the bundled VireZAZI (no rebuild).");
        row = true;
    } else if (must_generate) {
        // With a compulsory build there is no finish button: the page completes by itself on the
        // first frame the model allows it. A relaunch result already set holds this back, so the
        // popup stays and that result is left to take effect. No button is drawn, so row keeps its
        // value.
        if (launcher_model_can_finish_setup(m) && m->launch_result != LAUNCH_RELAUNCH) {
            launcher_model_finish_setup(m);
            ImGui::CloseCurrentPopup();
        }
    } else {
        if (row)
            ImGui::SameLine();
        const char* label = confirm_only ? (has_bios ? "Confirm BIOS and disc" : "Confirm disc") : "Continue to launcher";
        const bool can = launcher_model_can_finish_setup(m) != 0;
        ImGui::BeginDisabled(!can);
        // The model alone decides whether the button works; finish_blocker is asked only
        // afterwards, to explain a disabled one.
        if (ImGui::Button(label, ImVec2(220, 34)) && can) {
            launcher_model_finish_setup(m);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        char buf[96];
        if (!can)
            tooltip_any(finish_blocker(m, has_bios, buf, sizeof buf));
        row = true;
    }
    if (row)
        ImGui::SameLine();
    // Present in every state of the page, so the user can leave even while the other buttons are
    // disabled. It only records the result in the model and does not close the popup.
    if (ImGui::Button("Quit", ImVec2(100, 34)))
        m->launch_result = LAUNCH_CLOSED;
    return false;
}
