// The dashboard and its panels (game, save with the memory-card tiles, identity), the disc
// verdict block, and the system panel of the settings view.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_console_ops.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screens.h"

namespace {

// Both file dialogs of a card tile pass this list with a literal count of 3, so a pattern added
// here needs that count raised in both calls.
const char* const kCardPatterns[] = {"*.mcd", "*.mcr", "*.mc"};
const ImVec4 kTransparent(0, 0, 0, 0);

void begin_clear_child(const char* id, ImVec2 size, bool border = false, ImGuiWindowFlags flags = 0)
{
    // The colour is needed only while BeginChild paints the background. Popping it at once keeps
    // child windows opened inside from becoming transparent too.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kTransparent);
    ImGui::BeginChild(id, size, border, flags);
    ImGui::PopStyleColor();
}

// A child whose height follows its content (Dear ImGui 1.86 has no auto-resizing child):
// the height drawn last frame is remembered per id.
struct AutoHeight {
    ImGuiID id;
    float height;
};
// Id 0 marks a free slot. Slots are never released, so at most 16 different ids can have a height
// remembered.
AutoHeight s_heights[16];

float remembered_height(const char* id)
{
    const ImGuiID key = ImGui::GetID(id);
    for (const AutoHeight& h : s_heights)
        if (h.id == key)
            return h.height;
    // Zero means the id has not been measured yet. begin_fit_child then opens the child one pixel
    // high for that frame.
    return 0;
}

// Overwrites the entry of this id or takes the first free slot. Slots fill from the front and are
// not freed, so an existing entry cannot lie behind a free one.
void remember_height(const char* id, float height)
{
    const ImGuiID key = ImGui::GetID(id);
    for (AutoHeight& h : s_heights)
        if (h.id == key || h.id == 0) {
            h = {key, height};
            return;
        }
}

// Opens the child at the height measured last frame, so a change in content shows one frame later.
// Scrolling is off because the child would otherwise show a scrollbar for the frame in which it is
// still too short. end_fit_child must follow with the same id, even when this returns false.
bool begin_fit_child(const char* id, float width, bool border, bool clear = false)
{
    const float h = remembered_height(id);
    if (clear)
        ImGui::PushStyleColor(ImGuiCol_ChildBg, kTransparent);
    const bool visible = ImGui::BeginChild(id, ImVec2(width, h > 0 ? h : 1), border,
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (clear)
        ImGui::PopStyleColor();
    return visible;
}

void end_fit_child(const char* id)
{
    const float pad = ImGui::GetStyle().WindowPadding.y;
    // The cursor stands one item spacing below the last item, so that spacing is taken off and the
    // bottom padding added. In a bordered child with padding 8, spacing 4 and one item 20 high,
    // the cursor is at 32 and the height becomes 32 - 4 + 8 = 36.
    const float content = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + pad;
    // The child must be closed before its height is stored. GetID hashes with the current window's
    // id stack, and the lookup in begin_fit_child ran in the parent.
    ImGui::EndChild();
    remember_height(id, std::max(content, 1.0f));
}

} // namespace

// ---- Dashboard ---------------------------------------------------------------------------

void draw_dashboard(LauncherModel* m, const LauncherTheme* th, float window_width)
{
    if (!m->profile || !m->profile->dashboard_panels)
        return;
    const char* const* list = m->profile->dashboard_panels;
    // A null result means the panel is not part of this dashboard. The layout below is chosen from
    // which of these pointers are set.
    const LauncherPanel* game = find_composed(list, "game", m);
    const LauncherPanel* ctrl = find_composed(list, "controller", m);
    const LauncherPanel* save = find_composed(list, "save", m);
    const LauncherPanel* tpak = find_composed(list, "tpak", m);
    const LauncherPanel* ident = find_composed(list, "identity", m);
    const float g = th->space_m;

    // Under 820 pixels there is no room for two columns, so the panels are stacked: game,
    // controller, identity, save, tpak. The game panel then takes its height from its content.
    if (window_width < 820) {
        g_game_fill_h = false;
        if (game)
            launcher_panel_draw(game, m, th);
        if (ctrl) {
            if (game)
                ImGui::Spacing();
            launcher_panel_draw(ctrl, m, th);
        }
        for (const LauncherPanel* p : {ident, save, tpak})
            if (p) {
                ImGui::Spacing();
                launcher_panel_draw(p, m, th);
            }
        return;
    }

    // Draws the game panel in a column 400 wide, either down to the bottom of the window or as
    // high as its content. panel_game_draw takes the choice from g_game_fill_h, which is cleared
    // afterwards so that a later draw does not inherit it.
    const auto left_column = [&](bool fill) {
        if (!game)
            return;
        g_game_fill_h = fill;
        if (fill) {
            begin_clear_child("dash_l", ImVec2(400, ImGui::GetContentRegionAvail().y));
            launcher_panel_draw(game, m, th);
            ImGui::EndChild();
        } else {
            begin_fit_child("dash_l", 400, false, true);
            launcher_panel_draw(game, m, th);
            end_fit_child("dash_l");
        }
        g_game_fill_h = false;
    };
    // Without a game panel there is no left column to stand beside, and SameLine would attach the
    // right column to whatever was drawn before.
    const auto next_to_left = [&] {
        if (game)
            ImGui::SameLine(0, g);
    };

    if (save) {
        // Measured before the left column is drawn, while the cursor is still at the top of the
        // area both columns share.
        const float H = ImGui::GetContentRegionAvail().y;
        const int n = launcher_model_visible_player_count(m);
        left_column(false);
        if (ctrl) {
            next_to_left();
            // With three or more players the controller panel gets a scrolling area of its own, so
            // that the panels below stay within reach. It takes what is left after 300 pixels and
            // one gap: with 700 available and a gap of 16, that is 384, and never less than 100.
            if (n >= 3) {
                begin_clear_child("dash_r", ImVec2(0, std::max(80.0f, H)), false, ImGuiWindowFlags_NoScrollbar);
                begin_clear_child("dash_ctrl", ImVec2(0, std::max(100.0f, ImGui::GetContentRegionAvail().y - 300 - g)));
                launcher_panel_draw(ctrl, m, th);
                ImGui::EndChild();
                if (ident) {
                    ImGui::Dummy(ImVec2(0, g));
                    launcher_panel_draw(ident, m, th);
                }
                ImGui::Dummy(ImVec2(0, g));
                // Asks the save panel to use the height left in this column. panel_save_draw reads
                // the flag on entry and clears it.
                g_save_fill_h = true;
                launcher_panel_draw(save, m, th);
                g_save_fill_h = false;
                ImGui::EndChild();
            } else {
                // With one or two players the column simply grows with its content. Width 0 lets
                // the child take the rest of the line.
                begin_fit_child("dash_r", 0, false, true);
                launcher_panel_draw(ctrl, m, th);
                if (ident) {
                    ImGui::Dummy(ImVec2(0, g));
                    launcher_panel_draw(ident, m, th);
                }
                ImGui::Dummy(ImVec2(0, g));
                launcher_panel_draw(save, m, th);
                end_fit_child("dash_r");
            }
        }
        // Comes after both columns, so it starts on a new line below them and has the full width.
        if (tpak) {
            ImGui::Dummy(ImVec2(0, g));
            launcher_panel_draw(tpak, m, th);
        }
        return;
    }
    // Without a save panel, the same two columns follow their content, so the tpak panel can sit
    // directly below the taller one.
    if (tpak) {
        left_column(false);
        next_to_left();
        begin_fit_child("dash_r", 0, false, true);
        if (ctrl)
            launcher_panel_draw(ctrl, m, th);
        if (ident) {
            ImGui::Dummy(ImVec2(0, g));
            launcher_panel_draw(ident, m, th);
        }
        end_fit_child("dash_r");
        ImGui::Dummy(ImVec2(0, g));
        launcher_panel_draw(tpak, m, th);
        return;
    }
    // With neither save nor tpak nothing follows the columns, so both run to the bottom of the
    // window.
    left_column(true);
    next_to_left();
    begin_clear_child("dash_r", ImVec2(0, 0));
    if (ctrl)
        launcher_panel_draw(ctrl, m, th);
    if (ident) {
        ImGui::Dummy(ImVec2(0, g));
        launcher_panel_draw(ident, m, th);
    }
    ImGui::EndChild();
}

// ---- Disc verdict ------------------------------------------------------------------------

void draw_verdict_block(LauncherModel* m, const LauncherTheme* th, float x)
{
    static const float kFailed[4] = {0.945f, 0.322f, 0.322f, 1.0f};
    // These values stand when no disc has been chosen. The switch is skipped then, so a verdict
    // left in the model has no effect on the label.
    const char* label = "No disc selected";
    const LauncherTexture* icon = &g_verdict_none;
    const float* colour = th->text_dim;
    if (m->media_chosen) {
        switch (m->disc_verdict.verdict) {
        case 1:
            label = "Disc verified", icon = &g_verdict_ok, colour = th->ok;
            break;
        case 2:
            label = "Disc verified (warnings)", icon = &g_verdict_warn, colour = th->warn;
            break;
        case 3:
            label = "Disc verification failed", icon = &g_verdict_bad, colour = kFailed;
            break;
        // Takes verdict 0 and any value without a case of its own.
        default:
            label = "Disc not recognized", icon = &g_verdict_none, colour = th->warn;
            break;
        }
    }
    const float s = 1.35f * ImGui::GetTextLineHeight();
    // The height is tested before it is used as a divisor. An icon that is not loaded gets a
    // square of the same height.
    const bool loaded = icon->id && icon->width > 0 && icon->height > 0;
    const float iw = loaded ? float(icon->width) / float(icon->height) * s : s;
    const float lw = ImGui::CalcTextSize(label).x;
    // Centres icon, gap and label as one group in the width x. With x = 300, an icon of 20 and a
    // label of 120, the offset is (300 - 146) / 2 = 77. A label too long for the width gives a
    // negative offset and starts at the left edge.
    const float offset = (x - (iw + 6 + lw)) / 2;
    if (offset > 0)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + offset);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (loaded) {
        ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(uintptr_t(icon->id)), at,
                                             ImVec2(at.x + iw, at.y + s));
        ImGui::Dummy(ImVec2(iw, s));
    } else if (m->media_chosen) {
        // Without a texture a state mark is drawn in the icon's place. The cursor is then put back
        // and the same space reserved, so the label lands where it would beside a real icon.
        const ImVec2 c = ImGui::GetCursorPos();
        ImGui::SetCursorPosY(c.y + (s - ImGui::GetTextLineHeight()) / 2);
        state_mark(m->disc_verdict.verdict == 1, th);
        ImGui::SetCursorPos(ImVec2(c.x, c.y));
        ImGui::Dummy(ImVec2(iw, s));
    } else {
        ImGui::Dummy(ImVec2(iw, s));
    }
    // The gap must equal the 6 used in the centring sum above. The next line lowers the label by
    // half the height difference, as the icon is 1.35 text lines high.
    ImGui::SameLine(0, 6);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (s - ImGui::GetTextLineHeight()) / 2);
    text_colored(colour, label);
    ImGui::Dummy(ImVec2(0, 8));

    const int count = launcher_model_disc_count(m);
    // A single disc leaves nothing to choose, so the list appears from two discs on.
    if (count > 1) {
        text_colored(th->text_dim, "Disc Selection");
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::SetNextItemWidth(x);
        const int sel = launcher_model_disc_selected(m);
        char preview[64];
        // The selection may be negative when no disc is selected, and the preview is then empty
        // rather than read from an invalid index.
        lm_copy_text(preview, sel >= 0 ? launcher_model_disc_label(m, sel) : "");
        if (ImGui::BeginCombo("##disc_selection", preview)) {
            for (int i = 0; i < count; ++i) {
                const bool chosen = i == sel;
                // The index goes into the id, so two discs with the same label remain separate
                // entries.
                ImGui::PushID(i);
                if (ImGui::Selectable(launcher_model_disc_label(m, i), chosen))
                    launcher_model_select_disc(m, i);
                if (chosen)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::Dummy(ImVec2(0, 10));
    }

    const bool media = m->media_chosen;
    const bool netplay = m->info.netplay_enabled && m->info.netplay;
    const TavrixLauncherCDiscVerify& v = m->disc_verdict;
    if (ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp)) {
        // The caption column is at least 76 wide and grows to the widest caption plus 8, so a
        // larger font does not cut the text. A caption 80 wide gives 88.
        float captions = 76;
        for (const char* c : {"Serial", "Region", "ISO header", "Tracks"})
            captions = std::max(captions, ImGui::CalcTextSize(c).x + 8);
        ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, captions);
        ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28);
        // A mark of -1 leaves the third column empty, 0 draws the failed mark and any positive
        // value the passed one.
        const auto row = [&](const char* caption, const char* value, int mark) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            text_colored(th->text_dim, caption);
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(value);
            ImGui::TableSetColumnIndex(2);
            if (mark >= 0)
                state_mark(mark != 0, th);
        };
        // Before a disc is chosen the value is a dash without a mark. Once one is chosen, a
        // missing serial or region still shows the dash but is marked as failed.
        row("Serial", media && v.serial[0] ? v.serial : "\xE2\x80\x94", media ? v.serial[0] != 0 : -1);
        row("Region", media && v.region[0] ? v.region : "\xE2\x80\x94", media ? v.region[0] != 0 : -1);
        row("ISO header", media ? (v.identified ? "OK" : "Mismatch") : "\xE2\x80\x94", media ? v.identified : -1);
        // Appears only with netplay and when there is a track count or a message. The mark comes
        // from the netplay match, not from the count, so a disc with tracks can still be marked as
        // failed.
        if (media && netplay && (v.track_count > 0 || v.message[0])) {
            char tracks[16];
            std::snprintf(tracks, sizeof tracks, "%d", v.track_count);
            row("Tracks", v.track_count > 0 ? tracks : "\xE2\x80\x94", v.netplay_match != 0);
        }
        ImGui::EndTable();
    }
    if (media && netplay && v.message[0] && !v.netplay_match) {
        ImGui::Dummy(ImVec2(0, 4));
        // The wrap position is measured in window coordinates, so the cursor's x is added to make
        // the text wrap at the block's width.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + x);
        text_colored(th->warn, v.message);
        ImGui::PopTextWrapPos();
    }
    // Without netplay the host's message says why a disc that cannot be played is refused
    // (a file that is not there, a cue sheet it cannot mount, no disc data in it).
    if (media && !netplay && v.message[0] && (v.verdict == 0 || v.verdict == 3)) {
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + x);
        text_colored(th->warn, v.message);
        ImGui::PopTextWrapPos();
    }
}

// ---- Game panel -----------------------------------------------------------------------

namespace {

void draw_msu1_offer(LauncherModel* m, const LauncherTheme* th)
{
    ImGui::Dummy(ImVec2(0, 10));
    // Both colours belong to the frame of this block and are popped right after it has been
    // opened, so the buttons and text inside keep the normal theme.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, col(th->panel_raised));
    ImGui::PushStyleColor(ImGuiCol_Border, col(th->warn));
    const bool visible = begin_fit_child("msu1_patch_block", 0, true);
    ImGui::PopStyleColor(2);
    if (visible) {
        text_colored(th->warn, "MSU-1 patch available");
        ImGui::PushStyleColor(ImGuiCol_Text, col(th->text_dim));
        ImGui::TextWrapped("%s", "An MSU-1 patch exists for this game. Patch a copy beside your ROM (the original is "
                                 "never modified)?");
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0, 8));
        if (ImGui::Button(launcher_i18n_text("Patch ROM"), ImVec2(-1, 32)))
            launcher_model_apply_msu1_patch(m);
        ImGui::Dummy(ImVec2(0, th->space_xs));
        if (ImGui::Button(launcher_i18n_text("Skip (Play Unpatched)"), ImVec2(-1, 32)))
            launcher_model_skip_msu1_patch(m);
    }
    end_fit_child("msu1_patch_block");
}

} // namespace

void panel_game_draw(LauncherModel* m, const LauncherTheme* th)
{
    // The flag is read once, because the same choice must pick both the begin and the matching end
    // of this child.
    const bool fill = g_game_fill_h;
    const bool visible = fill ? ImGui::BeginChild("game", ImVec2(0, 0), true) : begin_fit_child("game", 0, true);
    if (visible) {
        const bool disc = profile_disc_based(m);
        const int discs = launcher_model_disc_count(m);
        // Adds up the height needed below the artwork. Two discs and a battery save give 318 + 62
        // + 96 = 476, so with 800 available the art is 324 high. The clamp keeps it between 248
        // and 368. Content added below the art should be counted here too.
        float reserved = disc ? 318 : 198;
        if (discs > 1)
            reserved += 62;
        const bool battery = !lm_empty(m->info.sram_path);
        if (battery)
            reserved += 96;
        if (m->msu1_offer)
            reserved += 198;
        const float art_h = std::clamp(ImGui::GetContentRegionAvail().y - reserved, 248.0f, 368.0f);
        const float pw = ImGui::GetContentRegionAvail().x;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (g_boxart.id && g_boxart.width > 0 && g_boxart.height > 0) {
            // Scaled to the height first, then to the width if that is too wide. A 512 x 256
            // picture at height 300 would be 600 wide, so in a panel of 380 it becomes 380 x 190.
            float h = art_h, w = art_h * float(g_boxart.width) / float(g_boxart.height);
            if (w > pw) {
                w = pw;
                h = pw * float(g_boxart.height) / float(g_boxart.width);
            }
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (pw - w) / 2);
            const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + w, a.y + h);
            dl->AddImageRounded(reinterpret_cast<ImTextureID>(uintptr_t(g_boxart.id)), a, b, ImVec2(0, 0),
                                ImVec2(1, 1), IM_COL32_WHITE, 4);
            dl->AddRect(a, b, col32(th->border), 4, 0, 1);
            // Drawing through the draw list does not move the layout cursor, so the space has to
            // be reserved separately.
            ImGui::Dummy(ImVec2(w, h));
        } else {
            const float bw = std::min(pw, 0.72f * art_h), bh = art_h;
            const ImVec2 start = ImGui::GetCursorScreenPos();
            const ImVec2 a(start.x + (pw - bw) / 2, start.y), b(a.x + bw, a.y + bh);
            dl->AddRectFilled(a, b, col32(th->panel_raised), 6);
            dl->AddRect(a, b, col32(th->border), 6, 0, 1);
            // The shape inside the placeholder is measured in fractions of L, so it keeps its
            // proportions at any panel size.
            const float L = 0.52f * bw, LH = 1.04f * L;
            const ImVec2 la(a.x + (bw - L) / 2, a.y + (bh - LH) / 2), lb(la.x + L, la.y + LH);
            dl->AddRectFilled(la, lb, col32(th->accent_dim), 0.1f * L);
            for (int i = 0; i < 3; ++i) {
                // The three tabs start at 0.2, 0.44 and 0.68 of the width and are 0.12 wide. The
                // last ends at 0.8, which leaves equal margins on both sides.
                const float cx = la.x + (0.2f + 0.24f * float(i)) * L;
                dl->AddRectFilled(ImVec2(cx, la.y - 0.05f * LH), ImVec2(cx + 0.12f * L, la.y + 0.1f * LH),
                                  col32(th->accent), 0.03f * L);
            }
            dl->AddRectFilled(ImVec2(la.x + 0.16f * L, la.y + 0.3f * LH), ImVec2(lb.x - 0.16f * L, lb.y - 0.16f * LH),
                              col32(th->panel), 0.04f * L);
            // Reserves the whole panel width, since the box was centred through its drawing
            // coordinates and not by moving the cursor.
            ImGui::Dummy(ImVec2(pw, bh));
        }
        ImGui::Dummy(ImVec2(0, 10));
        if (disc) {
            draw_verdict_block(m, th, pw);
            ImGui::Dummy(ImVec2(0, 10));
        } else {
            char status[64];
            const bool verified = launcher_model_rom_verified(m) != 0;
            // The three formats each take exactly one string, the media noun. "No media" is tested
            // first, so a verified flag cannot show without a file.
            std::snprintf(status, sizeof status, !m->media_chosen ? "No %s loaded" : verified ? "%s verified" : "%s not recognized",
                          media_noun(m));
            const float tw = ImGui::GetTextLineHeight() + 6 + ImGui::CalcTextSize(status).x;
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (pw - tw) / 2));
            state_mark(m->media_chosen && verified, th);
            ImGui::SameLine(0, 6);
            text_colored(m->media_chosen && verified ? th->ok : th->warn, status);
            ImGui::Dummy(ImVec2(0, 10));
        }
        if (ImGui::BeginTable("meta", 2)) {
            ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed, 76);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            // Discs already have a region row in the verdict checklist, so this one is for other
            // media only.
            if (!disc && m->region[0]) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                text_colored(th->text_dim, launcher_i18n_text("Region"));
                ImGui::TableSetColumnIndex(1);
                ImGui::TextUnformatted(m->region);
            }
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            text_colored(th->text_dim, launcher_i18n_text("File"));
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(m->media_chosen ? lm_file_name_part(m->media_path) : "--");
            ImGui::EndTable();
        }
        // The BIOS the game would boot with is missing or refused: said here, before Play.
        if (!m->bios_ok && m->bios_status[0]) {
            ImGui::Dummy(ImVec2(0, 6));
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pw);
            text_colored(th->warn, m->bios_status);
            ImGui::PopTextWrapPos();
        }
        ImGui::Dummy(ImVec2(0, 12));
        const int sel = launcher_model_disc_selected(m);
        // Zero means that no disc number is shown. It is set only when there are several discs and
        // one is selected, so a single-disc game gets the plain button text.
        const int number = discs > 1 && sel >= 0 ? launcher_model_disc_number(m, sel) : 0;
        char label[48], title[64];
        if (number >= 1) {
            std::snprintf(label, sizeof label, "%s %s %d", launcher_i18n_text("Browse For"),
                          launcher_i18n_text(media_noun(m)), number);
            std::snprintf(title, sizeof title, "Select %s %d", media_noun(m), number);
        } else {
            std::snprintf(label, sizeof label, "%s %s", launcher_i18n_text("Browse For"),
                          launcher_i18n_text(media_noun(m)));
            std::snprintf(title, sizeof title, "Select %s", media_noun(m));
        }
        if (ImGui::Button(label, ImVec2(-1, 34))) {
            const LauncherSystemProfile* prof = m->profile;
            // Patterns, count and label are passed together or not at all, so the picker never
            // gets a count without a list.
            const bool pats = prof && prof->media_patterns && prof->media_pattern_count > 0;
            request_file_picker(m, BuiltinPickerKind::Game, title, pats ? prof->media_patterns : nullptr,
                                pats ? prof->media_pattern_count : 0, pats ? prof->media_picker_label : nullptr,
                                false);
        }
        if (m->msu1_offer)
            draw_msu1_offer(m, th);
        if (battery || m->info.password_save_path) {
            ImGui::Dummy(ImVec2(0, 8));
            ImGui::PushStyleColor(ImGuiCol_Separator, col(th->border));
            ImGui::Separator();
            ImGui::PopStyleColor();
            ImGui::Dummy(ImVec2(0, 6));
            draw_save_row(m, th);
        }
    }
    // The child is closed outside the visibility test, as Dear ImGui needs EndChild even when
    // BeginChild returned false.
    if (fill)
        ImGui::EndChild();
    else
        end_fit_child("game");
}

// ---- Save panel and memory-card tiles ------------------------------------------------------

void draw_memcard_slot(LauncherModel* m, const LauncherTheme* th, int slot)
{
    // Both tiles use the same button and checkbox texts, so the slot number keeps their ids apart.
    ImGui::PushID(slot);
    // One bit for each of the card's 15 blocks. Inspected contents come first, and a card just
    // created counts as empty.
    uint16_t mask;
    if (m->card_inspected[slot])
        mask = m->card_used_mask[slot];
    else if (m->card_created[slot])
        mask = 0;
    else
        mask = slot == 0 ? 0x25 : 0x09; // a sample pattern for a card that was never inspected
    // Counts the set bits. 0x25 has bits 0, 2 and 5 set, so the usage text reads "3 / 15".
    int used = 0;
    for (int i = 0; i < 15; ++i)
        used += (mask >> i) & 1;
    const bool tall = g_save_fill_h;
    const float start_w = ImGui::GetContentRegionAvail().x;
    float ph = 108, pw = 108.0f * 37 / 41;
    if (tall) {
        // The picture may take half the tile's width at a ratio of 37 to 41, but leaves 110 pixels
        // below for squares and buttons. A tile 270 wide gives about 150 high. The clamp then
        // holds it between 92 and 200.
        ph = std::min(start_w * 0.5f * 41 / 37, ImGui::GetContentRegionAvail().y - 110);
        ph = std::clamp(ph, 92.0f, 200.0f);
        pw = ph * 37 / 41;
    }
    const ImVec2 top = ImGui::GetCursorPos();
    if (g_memcard.id && g_memcard.width > 0 && g_memcard.height > 0) {
        // A loaded picture keeps its own proportions, so only the height from above still counts.
        pw = ph * float(g_memcard.width) / float(g_memcard.height);
        ImGui::Image(reinterpret_cast<ImTextureID>(uintptr_t(g_memcard.id)), ImVec2(pw, ph));
    } else {
        ImGui::Dummy(ImVec2(pw, ph));
    }
    const bool enabled = m->settings.memcard_enabled[slot] != 0;
    // The rows beside the picture are placed from the saved top corner, because after an item the
    // cursor would drop below the picture.
    ImGui::SetCursorPos(ImVec2(top.x + pw + 14, top.y));
    // The checkbox changes only this copy, and the model is changed through its own function. The
    // rest of the tile therefore shows the old state until the next frame.
    bool on = enabled;
    if (ImGui::Checkbox(launcher_i18n_text("Enabled"), &on))
        launcher_model_toggle_memcard(m, slot);
    ImGui::SetCursorPos(ImVec2(top.x + pw + 14, top.y + ImGui::GetFrameHeight() + 10));
    const char* path = m->settings.memcard_path[slot];
    const char* name = lm_file_name_part(path);
    char shown[40];
    if (!path[0] || !name[0])
        std::snprintf(shown, sizeof shown, "%s %d", launcher_i18n_text("Memory Card"), slot + 1);
    else
        std::snprintf(shown, sizeof shown, "%s", name);
    text_colored(enabled ? th->accent : th->text_dim, shown);
    ImGui::SetCursorPos(
        ImVec2(top.x + pw + 14, top.y + ImGui::GetFrameHeight() + 10 + ImGui::GetTextLineHeight() + 6));
    char usage[16];
    std::snprintf(usage, sizeof usage, "%d / 15", used);
    text_colored(th->text_dim, usage);

    ImGui::SetCursorPos(ImVec2(top.x, top.y + ph + 14));
    // This only dims what follows. The buttons still respond, so a card can be chosen for a slot
    // that is switched off. The squares go straight to the draw list and get the same factor
    // through col32.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * (enabled ? 1.0f : 0.4f));
    // Fifteen squares have 14 gaps of 4 between them, which is the 56. A width of 296 gives (296 -
    // 56) / 15 = 16, and wide tiles stop at 18.
    const float s = std::min(18.0f, (ImGui::GetContentRegionAvail().x - 56) / 15);
    const ImVec2 row = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float alpha = enabled ? 1.0f : 0.4f;
    for (int i = 0; i < 15; ++i) {
        const ImVec2 a(row.x + float(i) * (s + 4), row.y), b(a.x + s, a.y + s);
        dl->AddRectFilled(a, b, col32((mask >> i) & 1 ? th->accent : th->frame, alpha), 3);
        dl->AddRect(a, b, col32(th->border, alpha), 3, 0, 1);
    }
    ImGui::Dummy(ImVec2(15 * s + 56, s));
    // In a tall tile the free height goes here, less the 32 of the button row, which pushes the
    // buttons to the bottom edge. The gap is never smaller than 16.
    ImGui::Dummy(ImVec2(0, tall ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16));
    const float bw = (ImGui::GetContentRegionAvail().x - th->space_s) / 2;
    if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(bw, 32))) {
        char picked[512];
        // The model is touched only when the dialog reports a choice, so cancelling leaves the
        // slot as it was.
        if (launcher_pick_file("Select memory card image", kCardPatterns, 3, "PS1 memory card (.mcd .mcr .mc)", picked,
                               sizeof picked))
            launcher_model_set_memcard_path(m, slot, picked);
    }
    ImGui::SameLine(0, th->space_s);
    if (ImGui::Button(launcher_i18n_text("New"), ImVec2(bw, 32))) {
        char picked[512];
        if (launcher_pick_save_file("Create new memory card", kCardPatterns, 3, "PS1 memory card (.mcd)", picked,
                                    sizeof picked))
            launcher_model_new_memcard(m, slot, picked);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

void panel_save_draw(LauncherModel* m, const LauncherTheme* th)
{
    // Takes over the caller's request and clears the flag at once, so the early return below also
    // leaves it off. Further down the same flag carries the choice to draw_memcard_slot.
    const bool requested = g_save_fill_h;
    g_save_fill_h = false;
    // Card tiles are drawn only for a profile with exactly two save slots. Others get the plain
    // save row.
    if (!m->profile || m->profile->save_slot_count != 2) {
        if (begin_fit_child("save", 0, true)) {
            eyebrow_tracked(launcher_i18n_text("SAVES"));
            draw_save_row(m, th);
        }
        end_fit_child("save");
        return;
    }
    const int slots = m->profile->save_slot_columns == 1 ? 1 : 2;
    const float gap = th->space_s;
    const float W = ImGui::GetContentRegionAvail().x;
    // Two tiles of 300 and the gap between them must fit. With a gap of 8, a width of 608 gives
    // 616 / 308 = 2 and they stand side by side, while 607 gives 1 and they are stacked.
    const bool side = slots == 2 && int((W + gap) / (300 + gap)) >= 2;
    const float tile_w = std::min(W, 300.0f);
    const bool tall = requested && ImGui::GetContentRegionAvail().y > 180;
    // Taken once before the loop, so both tiles get the same height.
    const float avail_h = ImGui::GetContentRegionAvail().y;
    for (int slot = 0; slot < slots; ++slot) {
        if (slot == 1) {
            if (side)
                ImGui::SameLine(0, gap);
            else
                ImGui::Dummy(ImVec2(0, gap));
        }
        // Each slot needs its own child names, because the remembered heights are stored by id.
        char outer[8], inner[8];
        std::snprintf(outer, sizeof outer, "mcc%d", slot);
        std::snprintf(inner, sizeof inner, "mcp%d", slot);
        g_save_fill_h = tall;
        if (tall) {
            begin_clear_child(outer, ImVec2(tile_w, avail_h));
            begin_clear_child(inner, ImVec2(0, 0), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
            draw_memcard_slot(m, th, slot);
            ImGui::EndChild();
            ImGui::EndChild();
        } else {
            // The outer child sets the tile's width and the inner one draws the border. The inner
            // one must end first, as the outer height is measured from where the inner one stops.
            begin_fit_child(outer, tile_w, false, true);
            begin_fit_child(inner, 0, true, true);
            draw_memcard_slot(m, th, slot);
            end_fit_child(inner);
            end_fit_child(outer);
        }
    }
    g_save_fill_h = false;
}

void panel_identity_draw(LauncherModel* m, const LauncherTheme* th)
{
    if (begin_fit_child("identity", 0, true)) {
        eyebrow_tracked(launcher_i18n_text("ONLINE"));
        ImGui::TextUnformatted(launcher_i18n_text("Player name"));
        ImGui::SetNextItemWidth(-1);
        // The text is edited directly in the settings, with the size of the field as the limit, so
        // there is no separate step to accept it.
        ImGui::InputTextWithHint("##identity_name", launcher_i18n_text("console default"),
                                 m->settings.netplay_player_name, sizeof m->settings.netplay_player_name);
        // Refers to the last item drawn, so it has to stay directly after the input field.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("The name other players see online (the console nickname). Leave empty for the default.");
        if (!lm_empty(m->info.identity_text)) {
            ImGui::Dummy(ImVec2(0, 4));
            text_wrapped_colored(th->text_dim, m->info.identity_text);
        }
    }
    end_fit_child("identity");
}

// ---- System panel ---------------------------------------------------------------------------

void draw_system_controls(LauncherModel* m, const LauncherTheme* th)
{
    eyebrow_tracked(launcher_i18n_text("SYSTEM"));
    const bool psx = profile_is(m, "psx");
    const bool gba = profile_is(m, "gba");
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
    // Keeps the left edge of the row, so the button on the next row can be placed from it.
    const float row_x = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    text_colored(th->text_dim, launcher_i18n_text("BIOS"));
    ImGui::SameLine(0, th->space_m);
    // Leaves room for the Browse button of 96 and one gap. With 400 available and a gap of 8 the
    // path gets 296, and never less than 50.
    const float value_w = std::max(50.0f, ImGui::GetContentRegionAvail().x - 96 - th->space_s);
    char shown[512];
    const char* bios = m->settings.bios_path;
    elide_left(bios[0] ? bios : gba ? launcher_i18n_text("Retail GBA BIOS required") : "VireZAZI", value_w, shown,
               sizeof shown);
    text_colored(bios[0] ? th->text : th->text_dim, shown);
    ImGui::SameLine();
    // Placed from the right edge of the window's content, so the button does not move with the
    // length of the path.
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 96);
    if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(96, 34)))
        request_bios_picker(m, gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file", false);
    // The psx profile always shows its button, disabled while no path is set. Other profiles show
    // theirs only when there is a path to clear.
    if (psx || bios[0]) {
        ImGui::SetCursorPosX(row_x + ImGui::CalcTextSize("BIOS").x + th->space_m);
        if (psx) {
            ImGui::BeginDisabled(!bios[0]);
            if (ImGui::Button(launcher_i18n_text("Use VireZAZI"), ImVec2(0, 34)))
                launcher_model_request_bios_path(m, "");
            ImGui::EndDisabled();
            tooltip_any(bios[0] ? "Switch to bundled VireZAZI (no rebuild)." : "VireZAZI is already selected.");
        } else {
            if (ImGui::Button(launcher_i18n_text("Clear"), ImVec2(0, 34)))
                launcher_model_request_bios_path(m, "");
            tooltip_any(gba ? "Remove this selection. A retail GBA BIOS is required before the game can launch."
                            : "Stop using this BIOS and go back to the one included with this build.");
        }
    }
    if (psx && m->info.pgo_optimize) {
        ImGui::Dummy(ImVec2(0, 14));
        text_wrapped_colored(th->text_dim, "Train this PC on the intro FMV, then rebuild with profile-guided "
                                           "optimization. Safe for rollback netplay \xE2\x80\x94 each peer may "
                                           "optimize independently.");
        ImGui::Dummy(ImVec2(0, 8));
        // Needs a chosen disc with a path and a known size, and no job in progress. A size text of
        // "--" keeps the button disabled even when a path is set.
        const bool enabled = m->media_chosen && m->media_path[0] && std::strcmp(m->media_size_text, "--") != 0 &&
                             !m->job_running;
        ImGui::BeginDisabled(!enabled);
        if (ImGui::Button(launcher_i18n_text("Optimize FMV Playback"), ImVec2(0, 34)))
            launcher_model_request_pgo_optimize(m);
        ImGui::EndDisabled();
        // When the button is disabled a running job is named first, so the hint to select a disc
        // appears only when no job is running.
        tooltip_any(enabled ? "Instrument \xE2\x86\x92 play intro (~3 min) \xE2\x86\x92 rebuild with PGO. Uses "
                              "existing generated C (no setup wizard)."
                    : m->job_running ? "A build job is already running."
                                     : "Select a disc image first.");
    }
    ImGui::PopStyleVar();
}

void panel_system_draw(LauncherModel* m, const LauncherTheme* th)
{
    if (begin_fit_child("system", 0, true))
        draw_system_controls(m, th);
    end_fit_child("system");
}
