// The controller panel (one card per player), the input-source list, the controller
// configuration view and its binding tables. Every choice goes through the model and the
// binding layer; the screens keep only a rename buffer, the saved-profile notes and the
// wait for a held pad to come to rest before a capture.
#include "launcher/launcher_controller_view.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_console_ops.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_screen_kit.h"
#include "launcher/launcher_screens.h"
#include "console_binds/other_console_binds.h"
#include "runtime/mods/mod_provider.h"

using namespace screen_kit;

namespace {

// Indexed like settings.mouse_binds: row 0 is the left button, 1 the right and 2 the middle.
const char* const kMouseRows[] = {"Left click", "Right click", "Middle click"};
// The 3D camera's actions (index = camera action) and their fixed gamepad defaults.
const char* const kActionLabels[12] = {"Look up",         "Look down",       "Look left", "Look right",
                                       "Roll left",       "Roll right",      "Zoom in",   "Zoom out",
                                       "Sprites smaller", "Sprites larger",  "Reset view", "Toggle Voxel 3D"};
// Runs parallel to kActionLabels, for display only. "-" marks an action without a gamepad default;
// just the four look directions have one.
const char* const kPadDefaults[12] = {"Right stick up", "Right stick down", "Right stick left", "Right stick right",
                                      "-", "-", "-", "-", "-", "-", "-", "-"};

// A pad capture started while the player's pad was held waits for it to rest: the model's
// flag, which the event router clears once the controller is at rest.
bool& wait_release(LauncherModel* m)
{
    return m->wait_release;
}
char s_rename_buf[64];
// Drives the rename popup and is also handed to BeginPopupModal as its open flag, so closing the
// window from its title bar clears it.
bool s_rename_open = false;
// ImGui time up to which the "saved" note is shown. The gamepad and keyboard grids have one each,
// so saving in one does not light the note in the other.
double s_profile_saved_until = 0;
double s_kb_profile_saved_until = 0;

bool psx(const LauncherModel* m)
{
    return profile_is(m, "psx");
}

// Clamped so that loops over the players run at least once and stay inside the per-player arrays.
int visible_players(const LauncherModel* m)
{
    return std::clamp(launcher_model_visible_player_count(m), 1, TAVRIX_LAUNCHER_MAX_PLAYERS);
}

// Sources are 0 for none, 1 for keyboard and 2 for gamepad. Source 2 with an empty GUID does not
// count, since the GUID is what identifies the pad everywhere else.
bool on_gamepad(const LauncherModel* m, int p)
{
    return m->settings.player_source[p] == 2 && m->settings.player_pad_guid[p][0];
}

// Gives "?" for a missing profile or an index out of range, so callers can pass any number.
// Indexes above 23 are refused even if the profile has more buttons, which matches the 24 cells of
// the three-by-eight grids.
const char* button_name(const LauncherModel* m, int index)
{
    if (!m->profile || index < 0 || index >= m->profile->button_count || index > 23)
        return "?";
    return m->profile->buttons[index].name;
}

const char* scancode_name(int32_t code)
{
    // The range is tested before the cast. Code 0, negative codes and codes SDL has no name for
    // all end up as "(unbound)".
    const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(code)) : "";
    return name && *name ? name : "(unbound)";
}

// A button in the accent colour while it captures.
bool capture_button(const LauncherTheme* th, bool capturing, const char* capture_text, const char* text,
                    const char* id, float w, float h = 0)
{
    char label[160];
    // ImGui does not display what follows "##", but it counts towards the ID. Two cells of one row
    // that both read "(unbound)" therefore remain separate buttons.
    std::snprintf(label, sizeof label, "%s##%s", capturing ? capture_text : text, id);
    if (capturing)
        ImGui::PushStyleColor(ImGuiCol_Button, col(th->accent));
    const bool pressed = ImGui::Button(label, ImVec2(w, h));
    if (capturing)
        ImGui::PopStyleColor();
    return pressed;
}

// A cell's name, then the cell's control at the label width from the cell's start (an
// absolute SameLine position would count the table column's offset twice).
void label_then_column(const LauncherTheme* th, const char* name, float label_width)
{
    ImGui::AlignTextToFramePadding();
    text_colored(th->text_dim, name);
    // The gap is what remains of the label width: 90 with a name 38 wide gives 52. The floor of 0
    // matters because SameLine takes a negative spacing as a request for its default spacing.
    ImGui::SameLine(0, std::max(0.0f, label_width - ImGui::CalcTextSize(name).x));
}

// The connected controller the player plays on, found by its GUID: SDL numbers its first
// controller 0, so a stored instance id of 0 does not mean "unknown".
const LauncherPadInfo* players_pad(const LauncherModel* m, int p)
{
    // An empty GUID ends the loop before the first comparison. If two connected pads report the
    // same GUID, the first in g_pads wins. The result points into g_pads and is not a copy.
    const char* guid = m->settings.player_pad_guid[p];
    for (int i = 0; guid[0] && i < g_pad_count; ++i)
        if (std::strcmp(g_pads[i].guid, guid) == 0)
            return &g_pads[i];
    return nullptr;
}

// To be called right after a capture has been started, since it tests capture_active and
// capture_pad. It only ever sets the flag; the gamepad grid clears it before starting a capture.
void check_wait_release(LauncherModel* m)
{
    const int p = std::clamp(m->config_player, 0, 7);
    const LauncherPadInfo* pad = players_pad(m, p);
    // Without a connected pad there is nothing to wait for, so the flag stays as it is.
    if (m->capture_active && m->capture_pad && pad && !launcher_input_gamepad_at_rest(pad->instance_id))
        wait_release(m) = true;
}

// ---- Player card -----------------------------------------------------------------------

void draw_pad_modes(LauncherModel* m, const LauncherTheme* th, int p, float width)
{
    struct Mode {
        int id;
        const char* label;
    } modes[8];
    int count = 0;
    const LauncherSystemProfile* prof = m->profile;
    // The profile's own modes are used when it lists any; otherwise the built-in pair stands in,
    // with id 1 for Analog and 2 for D-Pad. pad_picture relies on the same ids.
    const bool own = prof && prof->pad_modes && prof->pad_mode_count > 0;
    if (own) {
        // Stops at eight modes, the size of the local array.
        for (int i = 0; i < prof->pad_mode_count && count < 8; ++i)
            modes[count++] = {prof->pad_modes[i].id, prof->pad_modes[i].name};
    } else {
        modes[count++] = {1, "Analog"};
        modes[count++] = {2, "D-Pad"};
    }
    // Equal widths with gaps of 4: a width of 268 and two modes give (268 - 4) / 2 = 132 each.
    const float bw = (width - float(count - 1) * 4) / float(count);
    for (int i = 0; i < count; ++i) {
        if (i)
            ImGui::SameLine(0, 4);
        const bool chosen = modes[i].id == m->settings.pad_type[p];
        // A keyboard player can't pick the built-in Analog mode. Modes that come from the profile
        // are not locked, whatever their id.
        const bool locked = !own && modes[i].id == 1 && m->settings.player_source[p] == 1;
        // A locked button keeps the plain frame colour when hovered or pressed, so it does not
        // appear to react; the chosen one keeps the accent colour.
        const float* normal = chosen ? th->accent : th->frame;
        const float* hover = locked ? th->frame : chosen ? th->accent : th->hover;
        const float* active = locked ? th->frame : th->accent;
        ImGui::PushStyleColor(ImGuiCol_Button, col(normal));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, col(hover));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, col(active));
        ImGui::PushStyleColor(ImGuiCol_Text, col(locked ? th->text_dim : chosen ? th->on_accent : th->text));
        // Mode names come from the profile and may repeat or be missing, so the ID comes from the
        // position.
        ImGui::PushID(i);
        ImGui::BeginDisabled(locked);
        if (ImGui::Button(launcher_i18n_text(modes[i].label ? modes[i].label : ""), ImVec2(bw, 28)) && !locked)
            launcher_model_set_pad_mode(m, p, modes[i].id);
        ImGui::EndDisabled();
        ImGui::PopID();
        // Has to equal the four colours pushed above.
        ImGui::PopStyleColor(4);
    }
    ImGui::Dummy(ImVec2(0, 6));
}

// Picks the picture in the order profile, input source, mode. A profile without an analog picture
// gets the plain g_pad whatever the player has chosen.
const LauncherTexture& pad_picture(const LauncherModel* m, int p)
{
    const LauncherSystemProfile* prof = m->profile;
    if (!prof || !prof->pad_image_analog || !*prof->pad_image_analog)
        return g_pad;
    const bool own_modes = prof->pad_modes && prof->pad_mode_count > 0;
    // Mirrors the lock in draw_pad_modes: with the built-in modes a keyboard player is shown as
    // digital even if pad_type still says Analog.
    if (m->settings.player_source[p] == 1 && !own_modes)
        return g_pad_digital;
    // Only id 2 is digital; other ids, including those a profile defines, show the analog picture.
    return m->settings.pad_type[p] == 2 ? g_pad_digital : g_pad_analog;
}

} // namespace

// ---- Texts ---------------------------------------------------------------------------------

const char* settings_pad_button_label(int button)
{
    // SDL's own string for the button, with five of them renamed below. Button 9 is "leftshoulder"
    // in SDL and comes out as "l1", while button 0 stays "a". An index SDL does not know yields
    // "button" instead of a null pointer.
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
    if (!name || !*name)
        return "button";
    static const struct {
        const char* from;
        const char* to;
    } kRenames[] = {{"back", "select"}, {"leftstick", "l3"}, {"rightstick", "r3"}, {"leftshoulder", "l1"},
                    {"rightshoulder", "r1"}};
    for (const auto& r : kRenames)
        if (std::strcmp(name, r.from) == 0)
            return r.to;
    return name;
}

// Decodes one integer that holds three kinds of binding: 1 to 99 is a button number plus 1, 100 to
// 999 an axis with its direction, and from 1000 on a set of buttons as a bit mask plus 1000. Zero
// and negative codes are unbound.
void settings_pad_label(int32_t code, char out[48])
{
    char work[96];
    if (code <= 0) {
        std::snprintf(work, sizeof work, "(unbound)");
    } else if (code < 100) {
        // The 1 is taken off again because 0 is reserved for unbound: code 1 is button 0, "a".
        std::snprintf(work, sizeof work, "%s", settings_pad_button_label(code - 1));
    } else if (code < 1000) {
        // Two codes per axis, with the low bit as the direction. Code 101 gives (101 >> 1) - 50 =
        // 0 and is odd, so "leftx+"; code 102 gives axis 1 and is even, so "lefty-".
        const char* axis = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis((code >> 1) - 50));
        std::snprintf(work, sizeof work, "%s%c", axis && *axis ? axis : "axis", code & 1 ? '+' : '-');
    } else {
        // Bit n stands for button n. Code 2536 leaves 1536, which has bits 9 and 10 set, and reads
        // "l1 + r1".
        const uint32_t bits = uint32_t(code - 1000);
        work[0] = '\0';
        for (int b = 0; b < 32; ++b)
            if (bits >> b & 1) {
                const size_t used = std::strlen(work);
                // Appends at the current end with only the remaining size, so a long combination
                // is cut off instead of running past the buffer. The separator is left out before
                // the first name.
                std::snprintf(work + used, sizeof work - used, "%s%s", used ? " + " : "",
                              settings_pad_button_label(b));
            }
        // Code 1000 itself has no bit set and counts as unbound.
        if (!work[0])
            std::snprintf(work, sizeof work, "(unbound)");
    }
    // Second cut, to the caller's 48 bytes: at most 47 characters and the terminator.
    std::snprintf(out, 48, "%s", work);
}

// ---- Decisions -------------------------------------------------------------------------------

int controller_cards_per_row(float avail, float gap, int n)
{
    // One gap is added on both sides of the division because n cards need only n - 1 gaps. With
    // 940 available and a gap of 12, 952 / 312 gives 3 cards of at least 300.
    const int per = int((avail + gap) / (300 + gap));
    // A narrow window still gets one card per row, and a row is not planned for more cards than
    // there are. The inner max keeps the upper bound from falling below the lower one when n is 0.
    return std::clamp(per < 1 ? 1 : per, 1, std::max(1, n));
}

// Builds the list in passes: for the PlayStation profile the remembered pads and then the player's
// own, and after that the connected pads for any profile. A GUID is taken only once, so the
// earlier pass decides its name and position.
std::vector<SourceRow> controller_source_rows(const LauncherModel* m, int p)
{
    std::vector<SourceRow> rows;
    const auto listed = [&](const std::string& guid) {
        for (const SourceRow& r : rows)
            if (r.guid == guid)
                return true;
        return false;
    };
    const auto live = [&](const std::string& guid) -> const LauncherPadInfo* {
        for (int i = 0; i < g_pad_count; ++i)
            if (guid == g_pads[i].guid)
                return &g_pads[i];
        return nullptr;
    };
    const auto add = [&](const std::string& guid, const std::string& name, int32_t instance, bool connected) {
        // Skips pads without a GUID and pads already listed, and stops at 32 rows.
        if (guid.empty() || listed(guid) || rows.size() >= 32)
            return;
        SourceRow r;
        r.guid = guid;
        // "Gamepad" is treated as a placeholder and not as a real name, just like an empty name.
        r.name = name.empty() || name == "Gamepad" ? "Controller" : name;
        r.instance = instance;
        r.connected = connected;
        rows.push_back(r);
    };
    if (psx(m)) {
        const int known = launcher_binds_psx_known_count();
        for (int i = 0; i < known; ++i) {
            char guid[64] = {}, name[64] = {};
            if (!launcher_binds_psx_known_at(i, guid, sizeof guid, name, sizeof name))
                continue;
            if (const LauncherPadInfo* pad = live(guid)) {
                // The remembered name wins if it is marked as custom or if the device reports only
                // the placeholder; otherwise the device's current name is shown.
                const bool keep = launcher_binds_psx_name_is_custom(guid) || std::strcmp(pad->name, "Gamepad") == 0;
                add(guid, keep ? name : pad->name, pad->instance_id, true);
            } else {
                // A remembered pad that is not plugged in is still offered, with instance 0 and
                // connected set to false.
                add(guid, name, 0, false);
            }
        }
        // Keeps the player's current pad in the list even when it is neither remembered nor
        // connected, so that the selection has a row. Without a live pad the stored instance
        // number is used.
        if (m->settings.player_source[p] == 2 && m->settings.player_pad_guid[p][0]) {
            const std::string guid = m->settings.player_pad_guid[p];
            const LauncherPadInfo* pad = live(guid);
            add(guid, m->player_pad_name[p], pad ? pad->instance_id : m->player_pad_index[p], pad != nullptr);
        }
    }
    for (int i = 0; i < g_pad_count; ++i)
        add(g_pads[i].guid, g_pads[i].name, g_pads[i].instance_id, true);

    // A pad held by another visible player can't be chosen here. Players beyond the visible count
    // are ignored, so a pad left assigned to a hidden player does not block anyone.
    const int visible = visible_players(m);
    for (SourceRow& r : rows) {
        // The suffix goes into text only; name stays clean because it is what gets stored when the
        // row is picked.
        r.text = r.connected ? r.name : r.name + " (disconnected)";
        r.selected = on_gamepad(m, p) && r.guid == m->settings.player_pad_guid[p];
        for (int q = 0; q < visible; ++q)
            if (q != p && on_gamepad(m, q) && r.guid == m->settings.player_pad_guid[q])
                r.disabled = true;
    }
    return rows;
}

BindingTable controller_binding_table(const LauncherModel* m, int p)
{
    if (!psx(m))
        return BindingTable::Generic;
    // A PlayStation player without any source also gets the keyboard table, since only a pad with
    // a GUID leads to the gamepad one.
    return on_gamepad(m, std::clamp(p, 0, 7)) ? BindingTable::PsxGamepad : BindingTable::PsxKeyboard;
}

// Empty when nothing is being captured, and during a shortcut capture, which has a prompt in its
// own section. The parameter is the caller's state: the keyboard grid passes false, the gamepad
// grid the model's flag.
std::string psx_capture_status(const LauncherModel* m, bool wait_release)
{
    if (!m->capture_active || m->assist_capture)
        return "";
    const char* tail = m->map_all_active ? " \xE2\x80\x94 Map All" : "";
    char text[192];
    if (m->capture_pad) {
        // As long as the pad is held, the text asks for a release instead of naming the button to
        // map.
        if (wait_release)
            std::snprintf(text, sizeof text, "Release Button (Esc cancels)%s", tail);
        else
            std::snprintf(text, sizeof text, "Map an input to %s (Esc cancels)%s", button_name(m, m->capture_button),
                          tail);
    } else {
        std::snprintf(text, sizeof text, "Map %s to %s (Esc cancels)%s",
                      m->capture_slot == 1 ? "an alternate key / mouse button" : "a key",
                      button_name(m, m->capture_button), tail);
    }
    return text;
}

bool controller_camera_feature_enabled(const LauncherModel* m)
{
    const TavrixLauncherCModProvider* mods = m ? m->info.mod_provider : nullptr;
    // Both callbacks are needed: the count bounds the loop and the getter fills each entry.
    if (!mods || !mods->feature_count || !mods->feature_get)
        return false;
    const int count = mods->feature_count(mods->user);
    for (int i = 0; i < count; ++i) {
        // Zeroed for each entry, so nothing carries over from the previous one. The getter must
        // succeed as well before the fields are looked at.
        TavrixLauncherCModFeature f{};
        if (mods->feature_get(mods->user, i, &f) && f.enabled && f.camera_controls)
            return true;
    }
    return false;
}

// The order of the IDs is the order on screen. Each one is used twice by
// draw_controller_config_view, to choose the drawing function and as the child window's ID, so a
// new ID needs a branch there too.
std::vector<std::string> controller_config_sections(const LauncherModel* m)
{
    std::vector<std::string> out = {"cfg_src"};
    const int p = std::clamp(m->config_player, 0, 7);
    const TavrixLauncherCGameInfo& g = m->info;
    // Tiles belong to the first tpak_count players: with a count of 2, players 0 and 1 have one.
    if (p < g.tpak_count)
        out.push_back("cfg_tpak");
    if (g.mouse_offered && m->settings.player_source[p] == 1)
        out.push_back("cfg_mouse");
    // Player 0 only, because draw_motion_section reads that player's pad and not the one being
    // configured.
    if (g.gyro_offered && p == 0)
        out.push_back("cfg_motion");
    if (p == 0 && controller_camera_feature_enabled(m))
        out.push_back("cfg_camera");
    // Hidden bindings also drop the light gun and shortcut sections that would follow.
    if (g.bindings_hidden)
        return out;
    out.push_back("cfg_binds");
    if (g.zapper_offered)
        out.push_back("cfg_zapper");
    if (g.host_shortcuts_offered)
        out.push_back("cfg_assist_binds");
    return out;
}

// ---- Controller panel ------------------------------------------------------------------------

void draw_source_selectables(LauncherModel* m, int p)
{
    const int source = m->settings.player_source[p];
    // Negative source values count as None too.
    if (ImGui::Selectable(launcher_i18n_text("None"), source <= 0)) {
        launcher_model_set_source(m, p, 0, 0, nullptr, nullptr);
        if (psx(m))
            launcher_binds_refresh(m);
    }
    // With a mouse on offer, the first player chooses between keyboard with mouse and keyboard
    // alone. Both are source 1 and differ only in mouse_enabled. Everyone else gets the single
    // entry of the else branch.
    if (p == 0 && m->info.mouse_offered) {
        if (ImGui::Selectable(launcher_i18n_text("Keyboard + Mouse"), source == 1 && m->settings.mouse_enabled))
            launcher_model_set_mouse_source(m, 1);
        if (ImGui::Selectable(launcher_i18n_text("Keyboard"), source == 1 && !m->settings.mouse_enabled))
            launcher_model_set_mouse_source(m, 0);
    } else if (ImGui::Selectable(launcher_i18n_text("Keyboard"), source == 1)) {
        launcher_model_set_source(m, p, 1, 0, nullptr, nullptr);
        if (psx(m))
            launcher_binds_refresh(m);
    }
    const std::vector<SourceRow> rows = controller_source_rows(m, p);
    // A disabled line takes the place of an empty list, so the menu shows why there is no pad to
    // choose.
    if (rows.empty()) {
        ImGui::BeginDisabled();
        ImGui::Selectable(launcher_i18n_text("(no gamepad connected)"), false);
        ImGui::EndDisabled();
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const SourceRow& r = rows[i];
        // Two pads of the same model can have the same text; the row number keeps their IDs apart.
        ImGui::PushID(int(i));
        ImGui::BeginDisabled(r.disabled);
        if (ImGui::Selectable(r.text.c_str(), r.selected) && !r.disabled) {
            // Stores the name without the "(disconnected)" suffix. A disconnected pad can be
            // picked as well; only a pad held by another player is refused.
            launcher_model_set_source(m, p, 2, r.instance, r.name.c_str(), r.guid.c_str());
            if (psx(m)) {
                // The pad's profile is applied before the refresh, so that the refresh already
                // works with the new pad's bindings.
                launcher_binds_apply_psx_pad_profile(m, p);
                launcher_binds_refresh(m);
            }
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
}

void draw_player_panel(LauncherModel* m, const LauncherTheme* th, int p, float width)
{
    char id[16];
    std::snprintf(id, sizeof id, "player%d", p);
    if (begin_fit_child(id, width, true)) {
        const float inner = ImGui::GetContentRegionAvail().x;
        char title[64];
        if (p == 0 && m->info.netplay_enabled && m->info.netplay)
            // This build's netplay table is opaque to the screens, so the seat is the first.
            std::snprintf(title, sizeof title, "%s %d / %s", launcher_i18n_text("PLAYER"), 1,
                          launcher_i18n_text("NETPLAY"));
        else
            std::snprintf(title, sizeof title, "%s %d", launcher_i18n_text("PLAYER"), p + 1);
        eyebrow_tracked(title);
        image_fit_centered(pad_picture(m, p), 120, 78, inner);
        ImGui::Dummy(ImVec2(0, 6));
        if (m->info.input_sources_offered && m->info.pad_type_selectable)
            draw_pad_modes(m, th, p, inner);
        ImGui::SetNextItemWidth(inner);
        // The "##src" label can be the same on each card because each card is a child window with
        // an ID of its own.
        if (ImGui::BeginCombo("##src", launcher_i18n_text(launcher_model_player_src_label(m, p)))) {
            draw_source_selectables(m, p);
            ImGui::EndCombo();
        }
        ImGui::Dummy(ImVec2(0, 4));
        // Two equal halves: an inner width of 276 and a gap of 12 give 132 for the button and 132
        // for the status.
        const float bw = (inner - th->space_s) / 2;
        if (ImGui::Button(launcher_i18n_text("Configure"), ImVec2(bw, 32)))
            launcher_model_open_config(m, p);
        ImGui::SameLine(0, th->space_s);
        // Follows the assigned source, keyboard included; it does not look at the list of
        // connected pads.
        const bool connected = m->settings.player_source[p] > 0;
        const char* status = launcher_i18n_text(connected ? "connected" : "not assigned");
        const float line = ImGui::GetTextLineHeight();
        // 10 for the dot's diameter, 8 for the gap, then the text. The 18 added to x when the text
        // is drawn is the same sum.
        const float status_w = 10 + 8 + ImGui::CalcTextSize(status).x;
        // Dot and text centred in the remaining half, on the button's middle.
        const ImVec2 cell = ImGui::GetCursorScreenPos();
        // With a half of 132 and a status 90 wide, the dot starts 21 in. A translation too long
        // for the half starts at its left edge instead of moving over the button.
        const ImVec2 at(cell.x + std::max(0.0f, (bw - status_w) / 2), cell.y + (32 - line) / 2);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 centre(at.x + 5, at.y + line / 2);
        const ImU32 colour = col32(connected ? th->ok : th->text_dim);
        if (connected)
            dl->AddCircleFilled(centre, 5, colour);
        else
            dl->AddCircle(centre, 5, colour, 0, 1.5f);
        dl->AddText(ImVec2(at.x + 18, at.y), colour, status);
        // Draw-list calls take no space in the layout; the dummy reserves the half they were drawn
        // into.
        ImGui::Dummy(ImVec2(bw, 32));
    }
    end_fit_child(id);
}

void panel_controller_draw(LauncherModel* m, const LauncherTheme* th)
{
    if (m->info.hide_controller_panel)
        return;
    // The unclamped count is kept because it decides below whether more than one card is drawn.
    const int raw = launcher_model_visible_player_count(m);
    const int n = std::clamp(raw, 1, 8);
    const float gap = th->space_m;
    const float avail = ImGui::GetContentRegionAvail().x;
    const int per_row = controller_cards_per_row(avail, gap, n);
    // The gaps come off first: 940 available, a gap of 12 and three cards give (940 - 24) / 3,
    // about 305 each. A result below 1 falls back to the full width.
    float card_w = (avail - float(per_row - 1) * gap) / float(per_row);
    if (card_w < 1)
        card_w = avail;
    const int cards = raw >= 2 ? n : 1;
    for (int i = 0; i < cards; ++i) {
        if (i >= 1) {
            // With three cards per row, card 3 starts a new line after a vertical gap, while cards
            // 1, 2, 4 and 5 continue the line.
            if (i % per_row == 0)
                ImGui::Dummy(ImVec2(0, gap));
            else
                ImGui::SameLine(0, gap);
        }
        char id[16];
        std::snprintf(id, sizeof id, "pc%d", i);
        // Outer frame for placing the card; draw_player_panel opens the bordered child inside it.
        // The two use different ID prefixes, "pc" and "player".
        begin_fit_child(id, card_w, false, true);
        draw_player_panel(m, th, i, card_w);
        end_fit_child(id);
    }
}

// ---- Binding tables ---------------------------------------------------------------------------

namespace {

void saved_note(const LauncherTheme* th, double until)
{
    if (ImGui::GetTime() < until)
        text_colored(th->highlight, "Input Profile Saved!");
}

// Width of the widest button name plus 20, but at least 90, so the controls in a column line up.
// Buttons the profile lacks measure as "?".
float psx_label_width(const LauncherModel* m)
{
    float widest = 0;
    for (int b = 0; b < 24; ++b)
        widest = std::max(widest, ImGui::CalcTextSize(button_name(m, b)).x);
    return std::max(90.0f, widest + 20);
}

// The binding buttons of the three-column grid: 140 wide, narrower when three columns of
// that size do not fit the width there is, so the third column is never cut off.
float psx_bind_button_width(float label_width)
{
    // Each column holds label, button and 16 of padding. With a label of 90, a width of 900 gives
    // 194, held to 140; a width of 600 gives 200 - 106 = 94 and is used as it is.
    return std::clamp(ImGui::GetContentRegionAvail().x / 3 - label_width - 16, 72.0f, 140.0f);
}

// Draws the row below both PlayStation grids. Reset is done here; the other two clicks go back to
// the caller, because the keyboard and gamepad grids start and save them differently.
void grid_footer(LauncherModel* m, const char* save_id, bool* map_all, bool* save)
{
    *map_all = ImGui::Button("Map All Bindings");
    ImGui::SameLine();
    if (ImGui::Button("Reset to Defaults"))
        launcher_binds_reset_player(m, m->config_player + 1);
    const float save_w = fitted_width("Save Profile", 120);
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - save_w);
    ImGui::PushID(save_id);
    *save = ImGui::Button("Save Profile", ImVec2(save_w, 0));
    ImGui::PopID();
}

void draw_psx_keyboard_grid(LauncherModel* m, const LauncherTheme* th, int p)
{
    char heading[64];
    std::snprintf(heading, sizeof heading, "KEYBOARD BINDINGS - PLAYER %d", p + 1);
    text_colored(th->highlight, heading);
    ImGui::SameLine();
    text_colored(th->text_dim, "  (right-click a bind for an alternate)");
    ImGui::Spacing();
    const float lw = psx_label_width(m);
    const float bw = psx_bind_button_width(lw);
    if (ImGui::BeginTable("psx_key_binds", 3, ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < 3; ++c)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, lw + bw + 16);
        for (int r = 0; r < 8; ++r) {
            ImGui::TableNextRow();
            for (int c = 0; c < 3; ++c) {
                ImGui::TableSetColumnIndex(c);
                // The order list runs down the columns but the table is filled row by row. Column
                // 1, row 2 therefore takes entry 1 * 8 + 2 = 10.
                const int b = kPsxGamepadBindOrder[c * 8 + r];
                ImGui::PushID(b);
                label_then_column(th, button_name(m, b), lw);
                const char* primary = m->key_label[p][b];
                const char* alt = m->alt_key_label[p][b];
                // The label may be empty or the literal "(unbound)"; both mean there is no
                // alternate.
                const bool has_alt = alt[0] && std::strcmp(alt, "(unbound)") != 0;
                const bool capturing = m->capture_active && !m->capture_pad && !m->assist_capture &&
                                       m->capture_button == b;
                if (capture_button(th, capturing, m->capture_slot == 1 ? "[ press an alt... ]" : "[ press a key... ]",
                                   primary[0] ? primary : "(unbound)", "key", bw)) {
                    // Picking a single bind ends a running Map All, so the capture applies to this
                    // button alone. Slot 0 is the primary key and slot 1 the alternate.
                    m->map_all_active = false;
                    launcher_model_begin_capture_slot(m, b, 0);
                }
                // ImGui's Button reacts to the left mouse button only, so the right click is read
                // from the hover state and the release.
                if (ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
                    m->map_all_active = false;
                    launcher_model_begin_capture_slot(m, b, 1);
                }
                if (ImGui::IsItemHovered()) {
                    if (has_alt)
                        ImGui::SetTooltip("Alternate: %s\nRight-click to rebind it (key or mouse button)", alt);
                    else
                        ImGui::SetTooltip("No alternate bound\nRight-click to set one (key or mouse button)");
                }
                // Small dot in the top right corner for an existing alternate. The item rectangle
                // is that of the last item, so no other widget may come between the binding button
                // and this line.
                if (!capturing && has_alt) {
                    const ImVec2 max = ImGui::GetItemRectMax(), min = ImGui::GetItemRectMin();
                    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(max.x - 6, min.y + 6), 2.5f,
                                                                col32(th->highlight));
                }
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    bool map_all = false, save = false;
    grid_footer(m, "kb", &map_all, &save);
    if (map_all)
        launcher_model_begin_map_all(m);
    if (save) {
        launcher_binds_save_psx_keyboard(m, p + 1);
        // The note stays up for 2.5 seconds.
        s_kb_profile_saved_until = ImGui::GetTime() + 2.5;
    }
    saved_note(th, s_kb_profile_saved_until);
    if (m->capture_active && !m->capture_pad && !m->assist_capture)
        text_colored(th->warn, psx_capture_status(m, false).c_str());
}

void draw_psx_gamepad_grid(LauncherModel* m, const LauncherTheme* th, int p)
{
    // Drops the flag once there is nothing left to wait for: the capture ended or is not a pad
    // capture, the pad is gone, or it has come to rest. Done before the cells are drawn, because
    // their prompt depends on it.
    if (wait_release(m)) {
        const LauncherPadInfo* pad = players_pad(m, p);
        if (!m->capture_active || !m->capture_pad || !pad || launcher_input_gamepad_at_rest(pad->instance_id))
            wait_release(m) = false;
    }
    char heading[64];
    std::snprintf(heading, sizeof heading, "GAMEPAD BINDINGS - PLAYER %d", p + 1);
    text_colored(th->highlight, heading);
    ImGui::Spacing();
    const float lw = psx_label_width(m);
    const float bw = psx_bind_button_width(lw);
    if (ImGui::BeginTable("psx_pad_binds", 3, ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < 3; ++c)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, lw + bw + 16);
        for (int r = 0; r < 8; ++r) {
            ImGui::TableNextRow();
            for (int c = 0; c < 3; ++c) {
                ImGui::TableSetColumnIndex(c);
                const int b = kPsxGamepadBindOrder[c * 8 + r];
                ImGui::PushID(b);
                label_then_column(th, button_name(m, b), lw);
                const bool capturing = m->capture_active && m->capture_pad && !m->assist_capture &&
                                       m->capture_button == b;
                const char* text = m->pad_label[p][b][0] ? m->pad_label[p][b] : "(unbound)";
                if (capture_button(th, capturing, wait_release(m) ? "[ release button... ]" : "[ press a button... ]",
                                   text, "pad", bw)) {
                    m->map_all_active = false;
                    // The order matters: clear the old flag, start the capture, then check the
                    // pad. check_wait_release does nothing until the capture is active, and
                    // clearing afterwards would erase its result.
                    wait_release(m) = false;
                    launcher_model_begin_pad_capture(m, b);
                    check_wait_release(m);
                }
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    bool map_all = false, save = false;
    grid_footer(m, "pad", &map_all, &save);
    if (map_all) {
        // Same order as for a single bind, so that a pad still held when Map All starts is
        // noticed.
        wait_release(m) = false;
        launcher_model_begin_map_all(m);
        check_wait_release(m);
    }
    if (save) {
        launcher_binds_save_psx_gamepad(m, p + 1);
        s_profile_saved_until = ImGui::GetTime() + 2.5;
    }
    saved_note(th, s_profile_saved_until);
    if (m->capture_active && m->capture_pad && !m->assist_capture)
        text_colored(th->warn, psx_capture_status(m, wait_release(m)).c_str());
}

void draw_generic_table(LauncherModel* m, const LauncherTheme* th, int p)
{
    const bool host = m->info.host_shortcuts_offered != 0;
    // Host mode always uses one key slot here, whatever the profile says, since its second control
    // is the pad column. Without a profile it is also one.
    const int slots = host ? 1 : m->profile ? m->profile->key_slots : 1;
    // The profiles of this build name no pad column of their own: only host mode has one.
    const bool pad_column = host;
    if (!host && slots > 1)
        launcher_binds_refresh(m);
    // Affects only the heading and the prompt, which then mention the controller as well.
    const bool wants_pad = launcher_binds_wants_pad_capture(m, p + 1) != 0;
    char heading[64];
    if (pad_column)
        std::snprintf(heading, sizeof heading, "INPUT BINDINGS - PLAYER %d", p + 1);
    else if (wants_pad)
        std::snprintf(heading, sizeof heading, "CONTROLLER BINDINGS");
    else
        std::snprintf(heading, sizeof heading, "KEYBOARD BINDINGS - PLAYER %d", p + 1);
    text_colored(th->highlight, heading);
    ImGui::Spacing();
    const int n = launcher_model_active_button_count(m, p);
    float widest = 0;
    for (int i = 0; i < n; ++i)
        widest = std::max(widest, ImGui::CalcTextSize(launcher_button_name(i)).x);
    const float lw = std::max(70.0f, widest + 20);
    const bool pair = pad_column || slots > 1;
    // Width of one cell: label, two buttons of 118 with 6 between them and 16 of padding, or label
    // plus 170 for a single button. A label of 70 gives 328 or 240.
    const float cw = pair ? lw + 118 + 6 + 118 + 16 : lw + 170;
    const float bw = pair ? 118 : 160;
    // 1000 available with cells of 328 gives 3 columns; the result is held between 1 and 4.
    const int columns = std::clamp(int(ImGui::GetContentRegionAvail().x / cw), 1, 4);
    if (ImGui::BeginTable("binds", columns, ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < columns; ++c)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, cw);
        for (int i = 0; i < n; ++i) {
            // Fills from left to right and wraps to the next row by itself, so buttons run across
            // and not down as in the PlayStation grids.
            ImGui::TableNextColumn();
            ImGui::PushID(i);
            label_then_column(th, launcher_button_name(i), lw);
            const bool key_capture =
                m->capture_active && !m->capture_pad && !m->assist_capture && m->capture_button == i;
            if (slots > 1 && !host) {
                // No more than two slots are drawn, as there are two label arrays: key_label for
                // the first and alt_key_label for the second.
                for (int s = 0; s < std::min(slots, 2); ++s) {
                    if (s)
                        ImGui::SameLine(0, 6);
                    ImGui::PushID(s);
                    const char* text = s == 0 ? m->key_label[p][i] : m->alt_key_label[p][i];
                    // Only the slot being captured shows the prompt; its neighbour keeps its
                    // label.
                    const bool cap = key_capture && m->capture_slot == s;
                    if (capture_button(th, cap, wants_pad ? "[ press a key / pad... ]" : "[ press a key... ]", text,
                                       "slot", bw))
                        launcher_model_begin_capture_slot(m, i, s);
                    ImGui::PopID();
                }
            } else {
                // Host mode formats the raw scancode from the settings; the other modes read the
                // label kept in the model.
                const char* text = host ? scancode_name(m->settings.key_binds[p][i]) : m->key_label[p][i];
                if (capture_button(th, key_capture, "[ press a key... ]", text, "key", bw))
                    launcher_model_begin_capture(m, i);
                if (pad_column) {
                    ImGui::SameLine(0, 6);
                    ImGui::PushID("pad");
                    char pad[48];
                    if (host)
                        settings_pad_label(m->settings.pad_binds[p][i], pad);
                    else
                        std::snprintf(pad, sizeof pad, "%s", m->pad_label[p][i][0] ? m->pad_label[p][i] : "(unbound)");
                    const bool pad_capture = m->capture_active && m->capture_pad && !m->assist_capture &&
                                             m->capture_button == i;
                    if (capture_button(th, pad_capture, "[ press a button... ]", pad, "pad", bw))
                        launcher_model_begin_pad_capture(m, i);
                    ImGui::PopID();
                }
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Reset to Defaults")) {
        // Host bindings are reset through the model, with the player counted from 0; the others go
        // through the binding layer, counted from 1.
        if (host)
            launcher_model_reset_player_bindings(m, p);
        else
            launcher_binds_reset_player(m, p + 1);
    }
    if (m->capture_active)
        text_colored(th->warn, "Listening... (Esc cancels)");
}

void draw_source_section(LauncherModel* m, const LauncherTheme* th, int p)
{
    char header[64];
    std::snprintf(header, sizeof header, "%s %d", launcher_i18n_text("CONTROLLER - PLAYER"), p + 1);
    text_colored(th->highlight, header);
    ImGui::Spacing();
    ImGui::AlignTextToFramePadding();
    text_colored(th->text_dim, launcher_i18n_text("Input source"));
    ImGui::SameLine(0, th->space_m);
    ImGui::SetNextItemWidth(200);
    if (ImGui::BeginCombo("##csrc", launcher_i18n_text(launcher_model_player_src_label(m, p)))) {
        draw_source_selectables(m, p);
        ImGui::EndCombo();
    }
    if (psx(m)) {
        // Read after the combo above, so a source chosen in this frame already decides whether the
        // buttons are enabled.
        const bool pad = on_gamepad(m, p);
        ImGui::SameLine();
        ImGui::BeginDisabled(!pad);
        if (ImGui::Button(launcher_i18n_text("Rename Gamepad"))) {
            // Starts the edit from the current name, cut to 63 bytes if it is longer.
            std::snprintf(s_rename_buf, sizeof s_rename_buf, "%s", m->player_pad_name[p]);
            s_rename_open = true;
        }
        const float delete_w = fitted_width(launcher_i18n_text("Delete Gamepad"), 130);
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - delete_w);
        if (ImGui::Button(launcher_i18n_text("Delete Gamepad"), ImVec2(delete_w, 0)))
            launcher_binds_delete_psx_gamepad(m, p + 1);
        // Ends before the popup is drawn, so that the disabled state does not extend to its
        // fields.
        ImGui::EndDisabled();
        const char* popup = launcher_i18n_text("Rename Gamepad");
        // The same translated string names the popup in OpenPopup and in BeginPopupModal; if the
        // two differed, it would not appear. The pivot of 0.5 centres the window on the main
        // viewport, and only as it appears.
        if (s_rename_open) {
            ImGui::OpenPopup(popup);
            const ImGuiViewport* vp = ImGui::GetMainViewport();
            ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2),
                                    ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        }
        if (ImGui::BeginPopupModal(popup, &s_rename_open, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::TextUnformatted(launcher_i18n_text("Display name for this gamepad:"));
            ImGui::SetNextItemWidth(320);
            const bool enter = ImGui::InputText("##rename_pad", s_rename_buf, sizeof s_rename_buf,
                                                ImGuiInputTextFlags_EnterReturnsTrue);
            ImGui::Spacing();
            if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(120, 0))) {
                s_rename_open = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::SameLine();
            ImGui::BeginDisabled(!s_rename_buf[0]);
            const bool ok = ImGui::Button("OK", ImVec2(120, 0));
            ImGui::EndDisabled();
            // The test for an empty name is repeated here because Enter in the text field does not
            // go through the disabled OK button.
            if ((enter || ok) && s_rename_buf[0]) {
                launcher_binds_rename_psx_gamepad(m, p + 1, s_rename_buf);
                s_rename_open = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    }
    ImGui::AlignTextToFramePadding();
    text_colored(th->text_dim, launcher_i18n_text("Deadzone"));
    ImGui::SameLine(0, th->space_m);
    int step = 0;
    // stepper reports the change through step; 0 means no click, and the model is left alone.
    stepper("dz", m->settings.deadzone[p], "%", &step);
    if (step)
        launcher_model_deadzone_delta(m, p, step);
}

void draw_mouse_section(LauncherModel* m, const LauncherTheme* th)
{
    eyebrow_tracked(launcher_i18n_text("MOUSE"));
    ImGui::AlignTextToFramePadding();
    text_colored(th->text_dim, launcher_i18n_text("Sensitivity"));
    ImGui::SameLine(0, th->space_m);
    ImGui::SetNextItemWidth(200);
    float sens = m->settings.mouse_sensitivity;
    if (ImGui::SliderFloat("##msens", &sens, 0.01f, 0.5f, "%.2f"))
        launcher_model_set_mouse_sensitivity(m, sens);
    // Copies for the checkboxes to draw. The model flips its own value, so the value the checkbox
    // writes into the copy is not used.
    bool inv_x = m->settings.mouse_invert_x != 0, inv_y = m->settings.mouse_invert_y != 0;
    if (ImGui::Checkbox("Invert X", &inv_x))
        launcher_model_toggle_mouse_invert_x(m);
    ImGui::SameLine();
    if (ImGui::Checkbox("Invert Y", &inv_y))
        launcher_model_toggle_mouse_invert_y(m);
    // Without a profile the list has no buttons and "None" is the only choice.
    const int buttons = m->profile ? m->profile->button_count : 0;
    for (int r = 0; r < 3; ++r) {
        ImGui::PushID(r);
        ImGui::AlignTextToFramePadding();
        text_colored(th->text_dim, launcher_i18n_text(kMouseRows[r]));
        ImGui::SameLine(0, th->space_m);
        ImGui::SetNextItemWidth(200);
        const int v = m->settings.mouse_binds[r];
        // A stored button the current profile does not have shows as "None", such as 20 with 12
        // buttons. The stored value is not changed by that.
        if (ImGui::BeginCombo("##mbtn", v >= 0 && v < buttons ? button_name(m, v) : "None")) {
            if (ImGui::Selectable("None", v < 0))
                launcher_model_set_mouse_bind(m, r, -1);
            for (int j = 0; j < buttons; ++j) {
                ImGui::PushID(j);
                if (ImGui::Selectable(button_name(m, j), v == j))
                    launcher_model_set_mouse_bind(m, r, j);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }
}

void draw_motion_section(LauncherModel* m, const LauncherTheme* th)
{
    eyebrow_tracked(launcher_i18n_text("MOTION"));
    ImGui::AlignTextToFramePadding();
    text_colored(th->text_dim, launcher_i18n_text("Gyro sensitivity"));
    ImGui::SameLine(0, th->space_m);
    ImGui::SetNextItemWidth(200);
    float sens = m->settings.gyro_sensitivity;
    if (ImGui::SliderFloat("##gyrosens", &sens, 0.25f, 4.0f, "%.2fx"))
        launcher_model_set_gyro_sensitivity(m, sens);
    const LauncherPadInfo* pad = nullptr;
    if (m->settings.player_source[0] == 2 && g_pad_count > 0) {
        const int32_t inst = m->player_pad_index[0];
        const char* guid = m->settings.player_pad_guid[0];
        // Matches by instance number or by GUID and takes the first hit. Instance 0 is not
        // compared, because it may be either the first controller or an unset value; the GUID
        // decides then.
        for (int i = 0; i < g_pad_count && !pad; ++i)
            if ((inst != 0 && g_pads[i].instance_id == inst) || (guid[0] && std::strcmp(g_pads[i].guid, guid) == 0))
                pad = &g_pads[i];
    }
    const bool gyro = pad && pad->gyro_valid;
    const float sensor = gyro ? pad->gyro_rate : 0.0f;
    // Turn rate times -128 times sensitivity, limited to 1536 either way. 2 rad/s at a sensitivity
    // of 1.5 gives -384; at a sensitivity of 1 the limit is reached at 12 rad/s. Without a gyro
    // the output is 0.
    const float output = gyro ? std::clamp(sensor * -128.0f * m->settings.gyro_sensitivity, -1536.0f, 1536.0f) : 0.0f;
    // Tells three cases apart: the pad's name when it has a gyro, a pad without one, and no
    // matching pad at all.
    ImGui::TextUnformatted(gyro ? pad->name : pad ? "Selected controller has no gyro sensor"
                                                  : "No gyro controller detected");
    const float w = std::min(ImGui::GetContentRegionAvail().x, 360.0f), h = 26;
    const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + w, a.y + h);
    // Reserves the meter's rectangle in the layout; everything visible in it is drawn on top
    // through the draw list.
    ImGui::InvisibleButton("##gyro_meter", ImVec2(w, h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, col32(th->frame), th->radius_s);
    dl->AddRect(a, b, col32(th->border), th->radius_s, 0, 1);
    for (int t = 0; t < 5; ++t) {
        // Five ticks at 10, 30, 50, 70 and 90 percent of the width. The middle one marks zero and
        // is drawn wider and in a different colour.
        const float x = a.x + w * (0.1f + 0.2f * float(t));
        const bool centre = t == 2;
        dl->AddRectFilled(ImVec2(x - (centre ? 1 : 0.5f), a.y + 7), ImVec2(x + (centre ? 1 : 0.5f), b.y - 7),
                          col32(centre ? th->text_dim : th->border));
    }
    // Full output reaches half the width. With a meter 360 wide, an output of -384 puts the marker
    // 360 * -0.25 / 2 = 45 left of the centre.
    const float cx = a.x + w / 2, x = cx + w * (output / 1536.0f) / 2;
    if (output != 0)
        dl->AddRectFilled(ImVec2(std::min(cx, x), a.y + 9), ImVec2(std::max(cx, x), b.y - 9), col32(th->accent), 3);
    dl->AddRectFilled(ImVec2(x - 1.5f, a.y + 3), ImVec2(x + 1.5f, b.y - 3), col32(gyro ? th->ok : th->warn));
    ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", double(output), double(sensor));
    text_wrapped_colored(th->text_dim, "A compatible controller motion sensor is used automatically. Mouse drag "
                                       "remains available as a fallback.");
}

void draw_camera_section(LauncherModel* m, const LauncherTheme* th)
{
    // Runs each time the section is drawn, before the table below reads camera_label.
    nes_camera_refresh(&m->nes_binds, launcher_profile_id(m->profile));
    eyebrow_tracked(launcher_i18n_text("3D CAMERA"));
    text_wrapped_colored(th->text_dim, "Active while the enabled Voxel mod is running. Right-stick look is the "
                                       "gamepad default; keyboard actions use the numpad.");
    if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.2f);
        ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("Gamepad default", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        for (int i = 0; i < 12; ++i) {
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(kActionLabels[i]);
            ImGui::TableSetColumnIndex(1);
            if (capture_button(th, m->camera_capture && m->camera_index == i, "[ press a key... ]",
                               m->nes_binds.camera_label[i], "cam", -1))
                launcher_model_begin_camera_capture(m, i);
            ImGui::TableSetColumnIndex(2);
            ImGui::AlignTextToFramePadding();
            text_colored(th->text_dim, kPadDefaults[i]);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Reset Camera Bindings"))
        nes_camera_reset(&m->nes_binds, launcher_profile_id(m->profile));
    if (m->camera_capture)
        text_colored(th->warn, "Listening... (Esc cancels)");
}

void draw_zapper_section(LauncherModel* m, const LauncherTheme* th)
{
    text_colored(th->accent, "ZAPPER (LIGHT GUN)");
    ImGui::Spacing();
    text_colored(th->text_dim, "The mouse is the Zapper: move to aim, left-click to fire.");
    ImGui::Dummy(ImVec2(0, 4));
    // Copies for display; the toggles change the model, and the next frame reads the new state.
    bool mouse = m->nes_binds.zapper_mouse, crosshair = m->nes_binds.zapper_crosshair;
    if (ImGui::Checkbox("Mouse acts as the Zapper", &mouse))
        launcher_model_toggle_zapper_mouse(m);
    if (ImGui::Checkbox("Show crosshair (hides the OS cursor)", &crosshair))
        launcher_model_toggle_zapper_crosshair(m);
}

// The PlayStation host's keyboard shortcuts are its hotkeys "Rewind" (14) and "Save states
// menu" (15), kept in config.ini with the other hotkeys: the keyboard column shows and
// captures those, so the table and the settings' hotkey panel never disagree. -1: the
// shortcut's key is the settings block's own.
int keyboard_hotkey_of(const LauncherModel* m, int shortcut)
{
    return psx(m) && shortcut >= 0 && shortcut < 2 ? 14 + shortcut : -1;
}

void draw_shortcut_section(LauncherModel* m, const LauncherTheme* th)
{
    const bool assist = m->info.assist_tools_offered != 0;
    text_colored(th->highlight, assist ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS");
    ImGui::SameLine();
    text_colored(th->text_dim, assist ? "(global; requires Assist Tools)" : "(keyboard and controller)");
    const int count = m->info.host_shortcut_count;
    if (ImGui::BeginTable("controller_assist_binds", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.1f);
        ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        for (int i = 0; i < count; ++i) {
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::AlignTextToFramePadding();
            // The label table or single entries in it may be null; the row is then drawn with an
            // empty name, so its keys can still be set.
            const char* name = m->info.host_shortcut_labels ? m->info.host_shortcut_labels[i] : nullptr;
            ImGui::TextUnformatted(name ? name : "");
            // Shortcut captures reuse capture_button for the row number, so assist_capture is what
            // keeps them apart from a capture of a pad button with the same index.
            const bool row = m->capture_active && m->assist_capture && m->capture_button == i;
            ImGui::TableSetColumnIndex(1);
            // Rows backed by a hotkey use the hotkey capture with its own flag and index, and not
            // the shortcut capture of the other rows.
            if (const int hk = keyboard_hotkey_of(m, i); hk >= 0) {
                const char* key = m->hotkey_label[hk][0] ? m->hotkey_label[hk] : "(unbound)";
                if (capture_button(th, m->hotkey_capture && m->hotkey_index == hk, "[ key... ]", key, "key", -1))
                    launcher_model_begin_hk_capture(m, hk);
            } else if (capture_button(th, row && !m->capture_pad, "[ key... ]",
                                      scancode_name(m->settings.host_shortcut_keys[i]), "key", -1)) {
                launcher_model_begin_assist_capture(m, i, 0);
            }
            ImGui::TableSetColumnIndex(2);
            char pad[48];
            settings_pad_label(m->settings.host_shortcut_pads[i], pad);
            if (capture_button(th, row && m->capture_pad, "[ button... ]", pad, "pad", -1))
                launcher_model_begin_assist_capture(m, i, 1);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (m->capture_active && m->assist_capture)
        text_colored(th->warn, "Listening... (Esc cancels)");
}

} // namespace

void draw_controller_config_view(LauncherModel* m, const LauncherTheme* th)
{
    const int p = std::clamp(m->config_player, 0, 7);
    // Loads the pad names when the player's is still empty. Done before the sections, so that the
    // source section and its rename field have a name to show.
    if (psx(m) && on_gamepad(m, p) && !m->player_pad_name[p][0])
        launcher_binds_hydrate_psx_pad_names(m);
    // Runs the body only when the child is visible but closes it in either case, as ImGui's child
    // windows require.
    const auto section = [&](const char* id, auto&& body) {
        if (begin_fit_child(id, 0, true))
            body();
        end_fit_child(id);
    };
    // Transfer Pak tiles, the light gun and the 3D camera keys serve other consoles' hosts;
    // this program's host offers none of them.
    for (const std::string& id : controller_config_sections(m)) {
        // The list was built before anything was drawn, so a source changed inside a section does
        // not alter the loop; sections appear or vanish in the next frame.
        if (id == "cfg_src")
            section("cfg_src", [&] { draw_source_section(m, th, p); });
        else if (id == "cfg_tpak")
            section("cfg_tpak", [&] { draw_tpak_tile(m, th, p); });
        else if (id == "cfg_mouse")
            section("cfg_mouse", [&] { draw_mouse_section(m, th); });
        else if (id == "cfg_motion")
            section("cfg_motion", [&] { draw_motion_section(m, th); });
        else if (id == "cfg_camera")
            section("cfg_camera", [&] { draw_camera_section(m, th); });
        else if (id == "cfg_binds")
            section("cfg_binds", [&] {
                // Evaluated when this section is drawn, after the source section, so a new source
                // switches the table in the same frame.
                switch (controller_binding_table(m, p)) {
                case BindingTable::PsxKeyboard:
                    draw_psx_keyboard_grid(m, th, p);
                    break;
                case BindingTable::PsxGamepad:
                    draw_psx_gamepad_grid(m, th, p);
                    break;
                case BindingTable::Generic:
                    draw_generic_table(m, th, p);
                    break;
                }
            });
        else if (id == "cfg_zapper")
            section("cfg_zapper", [&] { draw_zapper_section(m, th); });
        else if (id == "cfg_assist_binds")
            section("cfg_assist_binds", [&] { draw_shortcut_section(m, th); });
    }
}

void panel_controller_config_draw(LauncherModel* m, const LauncherTheme* th)
{
    draw_controller_config_view(m, th);
}
