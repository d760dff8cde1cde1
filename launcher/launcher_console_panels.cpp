// Panels of other consoles' features: the Transfer Pak tiles and their popup, the solar
// sensor, and the save row (game password and battery save). This program's host offers
// none of them.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/game_password.h"
#include "launcher/launcher_console_ops.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screens.h"

namespace {

// Port whose tile was clicked, or -1 for none. The tile only records the request and
// draw_tpak_modal opens the popup, because ImGui derives a popup's ID from the current ID stack:
// OpenPopup inside the tile's child window and PushID would not match the later BeginPopupModal.
int g_tpak_open_req = -1;
// Port the popup is showing. It outlives the one-frame request above and keeps its value after the
// popup closes.
int g_tpak_modal_slot = -1;
// Holds the typed password only while the field is being edited; Save and Cancel both overwrite it
// with zeros.
char s_pw_buf[128];
bool s_pw_editing = false;
char s_zip_buf[16];
bool s_zip_editing = false;
char s_cc_buf[8];
bool s_cc_editing = false;

const char* const kCid[4] = {"tpc0", "tpc1", "tpc2", "tpc3"};
const char* const kPid[4] = {"tpp0", "tpp1", "tpp2", "tpp3"};
// pick passes a fixed count of 2, so each pattern list needs two entries.
const char* const kGbPatterns[2] = {"*.gb", "*.gbc"};
const char* const kSavPatterns[2] = {"*.sav", "*.srm"};
const char* const kSramPatterns[2] = {"*.srm", "*.sav"};

const char* tr(const char* text)
{
    return launcher_i18n_text(text);
}

// True only when the picker reports success and also left a non-empty path. The array reference
// keeps the size in the type, so sizeof out is 512 and not the size of a pointer.
bool pick(const char* title, const char* const* patterns, const char* label, char (&out)[512])
{
    // Cleared first, so that the caller's uninitialised buffer can't pass the non-empty test.
    out[0] = '\0';
    return launcher_pick_file(title, patterns, 2, label, out, sizeof out) && out[0];
}

// Indexes by port without a range check, so callers test the port (0 to 3) before they get here.
bool inspected(const LauncherModel* m, int port)
{
    return m->settings.tpak_rom_path[port][0] && m->tpak_valid[port];
}

const LauncherTexture& cart_art(const LauncherModel* m, int port)
{
    return g_cart[tpak_art_index(m, port)];
}

// Text wider than the space left stays at the cursor instead of being pushed left. With 200
// available and text 80 wide, the cursor moves right by 60.
void centred_text(const float c[4], const char* text)
{
    const float w = ImGui::CalcTextSize(text).x;
    const float avail = ImGui::GetContentRegionAvail().x;
    if (w < avail)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) / 2);
    text_colored(c, text);
}

// X position, in window coordinates, at which an item of this width ends on the content's right
// edge: cursor 10, available 300 and width 84 give 226. Cursor plus available width is the same
// edge wherever the cursor stands, so callers can evaluate it before SameLine moves the cursor.
float right_edge_x(float width)
{
    return ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - width;
}

} // namespace

// Index into g_cart. 0 is the fallback for a null model, a bad port, a cartridge that is not
// inspected and an art number outside 1 to 4, so an art value of 7 gives 0.
int tpak_art_index(const LauncherModel* m, int port)
{
    if (!m || port < 0 || port > 3 || !inspected(m, port))
        return 0;
    const int art = m->tpak_info[port].art;
    return art >= 1 && art <= 4 ? art : 0;
}

// Falls back in steps: "Empty" without a path, the inspected title if there is one, otherwise the
// file name.
std::string tpak_cartridge_name(const LauncherModel* m, int port)
{
    if (!m || port < 0 || port > 3 || !m->settings.tpak_rom_path[port][0])
        return "Empty";
    if (inspected(m, port) && m->tpak_info[port].title[0])
        return m->tpak_info[port].title;
    // Reached when a path is stored but the cartridge is not valid or carries no title.
    return lm_file_name_part(m->settings.tpak_rom_path[port]);
}

// Needs a trainer name; without one the ID is not shown either. Trainer RED with ID 12345 reads
// "Trainer RED", a middle dot, then "ID 12345".
std::string tpak_save_line(const LauncherModel* m, int port)
{
    if (!m || port < 0 || port > 3 || !inspected(m, port) || !m->tpak_info[port].trainer[0])
        return "No save data";
    const TavrixLauncherCTpakInfo& info = m->tpak_info[port];
    char line[80];
    if (info.trainer_id[0])
        std::snprintf(line, sizeof line, "Trainer %s  \xC2\xB7  ID %s", info.trainer, info.trainer_id);
    else
        std::snprintf(line, sizeof line, "Trainer %s", info.trainer);
    return line;
}

void draw_tpak_tile(LauncherModel* m, const LauncherTheme* th, int port)
{
    char caption[32];
    // The number goes in before tr sees the text, so the lookup key is the whole caption: port 0
    // looks up "TRANSFER PAK 1".
    std::snprintf(caption, sizeof caption, "TRANSFER PAK %d", port + 1);
    eyebrow_tracked(tr(caption));
    // Tiles share the labels "cart_hit" and "Configure"; the port number keeps their IDs apart.
    ImGui::PushID(port);
    const float w = ImGui::GetContentRegionAvail().x;
    const ImVec2 at = ImGui::GetCursorPos();
    image_fit_centered(cart_art(m, port), 60, 66, w);
    // Back to where the picture began, so that the invisible button lies over it. It spans the
    // full tile width, and a click beside the picture counts too.
    ImGui::SetCursorPos(at);
    if (ImGui::InvisibleButton("cart_hit", ImVec2(w, 66)))
        g_tpak_open_req = port;
    // Tests the stored path and not its validity, so a cartridge that failed inspection can still
    // be configured or removed.
    const bool has_rom = m->settings.tpak_rom_path[port][0] != '\0';
    centred_text(has_rom ? th->text : th->text_dim, tpak_cartridge_name(m, port).c_str());
    ImGui::Dummy(ImVec2(0, 4));
    if (ImGui::Button(has_rom ? tr("Configure") : tr("Insert..."), ImVec2(w, 28)))
        g_tpak_open_req = port;
    ImGui::PopID();
}

void panel_tpak_draw(LauncherModel* m, const LauncherTheme* th)
{
    const int n = m->info.tpak_count;
    if (n <= 0)
        return;
    // The gaps come off before the division: 420 available, four tiles and a gap of 12 give (420 -
    // 36) / 4 = 96 each.
    const float w = (ImGui::GetContentRegionAvail().x - float(n - 1) * th->space_s) / float(n);
    for (int i = 0; i < n; ++i) {
        if (i)
            ImGui::SameLine(0, th->space_s);
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
        ImGui::BeginChild(kCid[i], ImVec2(w, 200), false);
        if (ImGui::BeginChild(kPid[i], ImVec2(w, 0), true))
            draw_tpak_tile(m, th, i);
        // EndChild is due for both children whatever BeginChild returned; only the tile's content
        // depends on the result.
        ImGui::EndChild();
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
}

void draw_tpak_modal(LauncherModel* m, const LauncherTheme* th)
{
    // Consumes the request, so OpenPopup runs once per click. The name must equal the one given to
    // BeginPopupModal below.
    if (g_tpak_open_req >= 0) {
        g_tpak_modal_slot = g_tpak_open_req;
        g_tpak_open_req = -1;
        ImGui::OpenPopup("Transfer Pak");
    }
    ImGui::SetNextWindowSize(ImVec2(440, 0), ImGuiCond_Appearing);
    // EndPopup belongs only to a BeginPopupModal that returned true, hence the plain return here
    // and the explicit EndPopup on the exits below.
    if (!ImGui::BeginPopupModal("Transfer Pak", nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const int slot = g_tpak_modal_slot;
    // Closes the popup if its port is no longer among those offered, before the slot is used as an
    // index.
    if (!m || slot < 0 || slot >= m->info.tpak_count) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    char title[48];
    std::snprintf(title, sizeof title, "TRANSFER PAK  \xC2\xB7  PORT %d", slot + 1);
    text_colored(th->highlight, title);
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 6));
    image_fit_centered(cart_art(m, slot), 132, 138, ImGui::GetContentRegionAvail().x);
    ImGui::Dummy(ImVec2(0, 6));
    char path[512];
    const float full = ImGui::GetContentRegionAvail().x;
    if (!m->settings.tpak_rom_path[slot][0]) {
        centred_text(th->text_dim, "No cartridge inserted");
        ImGui::Dummy(ImVec2(0, 10));
        // The && opens the file picker only in the frame of the click, and a cancelled pick leaves
        // the stored cartridge as it was.
        if (ImGui::Button("Insert cartridge...", ImVec2(full, 32)) &&
            pick("Select Game Boy cartridge", kGbPatterns, "Game Boy cartridge (.gb .gbc)", path))
            launcher_model_set_tpak_rom(m, slot, path);
    } else {
        centred_text(th->text, tpak_cartridge_name(m, slot).c_str());
        centred_text(th->text_dim, tpak_save_line(m, slot).c_str());
        ImGui::Dummy(ImVec2(0, 10));
        if (ImGui::Button("Change cartridge...", ImVec2(full, 32)) &&
            pick("Select Game Boy cartridge", kGbPatterns, "Game Boy cartridge (.gb .gbc)", path))
            launcher_model_set_tpak_rom(m, slot, path);
        // The save rows below are still drawn in this frame; the path is tested again in the next
        // one.
        if (ImGui::Button("Remove cartridge", ImVec2(full, 28)))
            launcher_model_clear_tpak(m, slot);
        ImGui::Dummy(ImVec2(0, 8));
        text_colored(th->text_dim, "Battery save");
        const char* save = m->settings.tpak_save_path[slot];
        char shown[128];
        // An empty save path means the default, which is also what "Use default" stores.
        elide_left(save[0] ? lm_file_name_part(save) : "Default (runtime chooses)", ImGui::GetContentRegionAvail().x,
                   shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        const float half = (ImGui::GetContentRegionAvail().x - th->space_s) / 2;
        if (ImGui::Button(tr("Browse save..."), ImVec2(half, 26)) &&
            pick("Select battery save", kSavPatterns, "Battery save (.sav)", path))
            launcher_model_set_tpak_save(m, slot, path);
        ImGui::SameLine(0, th->space_s);
        if (ImGui::Button("Use default", ImVec2(half, 26)))
            launcher_model_set_tpak_save(m, slot, "");
    }
    ImGui::Dummy(ImVec2(0, 10));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 4));
    if (ImGui::Button("Done", ImVec2(ImGui::GetContentRegionAvail().x, 30)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

namespace {

// One editable text row of the solar panel.
void solar_text_row(const LauncherTheme* th, const char* caption, const char* field_id, char* buffer, size_t size,
                    bool& editing, const char* stored, const char* unset, float min_width, const char* save_label,
                    const char* cancel_label, const char* edit_label, void (*store)(LauncherModel*, const char*),
                    LauncherModel* m)
{
    text_colored(th->text_dim, tr(caption));
    ImGui::SameLine();
    if (editing) {
        // 156 is the two 78-wide buttons. With 400 available and a gap of 12 the field gets 400 -
        // 156 - 24 = 220, and min_width takes over when that gets too small.
        float w = ImGui::GetContentRegionAvail().x - 156 - 2 * th->space_s;
        ImGui::SetNextItemWidth(w < min_width ? min_width : w);
        const bool entered = ImGui::InputText(field_id, buffer, size, ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::SameLine(0, th->space_s);
        // The button stands first in the condition so that it is drawn even in the frame in which
        // Enter confirms.
        if (ImGui::Button(tr(save_label), ImVec2(78, 28)) || entered) {
            store(m, buffer);
            editing = false;
        }
        ImGui::SameLine(0, th->space_s);
        if (ImGui::Button(tr(cancel_label), ImVec2(78, 28)))
            editing = false;
    } else {
        if (stored[0])
            text_colored(th->text, stored);
        else
            text_colored(th->text_dim, unset);
        ImGui::SameLine(right_edge_x(78));
        if (ImGui::Button(tr(edit_label), ImVec2(78, 28))) {
            // Each edit starts from the stored value, so text left over from a cancelled edit is
            // dropped. Values longer than the buffer are cut to size - 1 bytes.
            std::snprintf(buffer, size, "%s", stored);
            editing = true;
        }
    }
}

} // namespace

void panel_solar_draw(LauncherModel* m, const LauncherTheme* th)
{
    if (!ImGui::BeginChild("solar", ImVec2(ImGui::GetContentRegionAvail().x, 230), true)) {
        ImGui::EndChild();
        return;
    }
    eyebrow_tracked(tr("SOLAR SENSOR"));
    TavrixLauncherCSettings& s = m->settings;
    const bool fixed = s.solar_mode != 0;
    text_colored(th->text_dim, tr("Light source"));
    ImGui::SameLine(right_edge_x(96 * 2 + th->space_s));
    if (ImGui::Button(fixed ? "Live" : "Live \xE2\x9C\x93", ImVec2(96, 28)))
        launcher_model_set_solar_source(m, 0);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Read the current sunlight where you are.");
    ImGui::SameLine(0, th->space_s);
    if (ImGui::Button(fixed ? "Fixed \xE2\x9C\x93" : "Fixed", ImVec2(96, 28)))
        launcher_model_set_solar_source(m, 1);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Hold a chosen level. Makes no network request.");
    ImGui::Dummy(ImVec2(0, 4));
    if (fixed) {
        text_colored(th->text_dim, tr("Level"));
        ImGui::SameLine(right_edge_x(200));
        ImGui::SetNextItemWidth(200);
        int level = s.solar_level;
        if (ImGui::SliderInt("##solarlevel", &level, 0, 8, "%d / 8"))
            launcher_model_set_solar_manual_step(m, level);
    } else {
        solar_text_row(th, "Postal code", "##solarzip", s_zip_buf, sizeof s_zip_buf, s_zip_editing, s.solar_zip,
                       "(not set \xE2\x80\x94 sensor stays dark)", 80, "Save", "Cancel", "Edit",
                       launcher_model_set_solar_zip, m);
        ImGui::Dummy(ImVec2(0, 4));
        // Both rows can be in edit mode at once in the same child window, so this one's button
        // labels carry "##cc" to get IDs of their own.
        solar_text_row(th, "Country", "##solarcc", s_cc_buf, sizeof s_cc_buf, s_cc_editing, s.solar_country, "us",
                       60, "Save##cc", "Cancel##cc", "Edit##cc", launcher_model_set_solar_country, m);
        ImGui::Dummy(ImVec2(0, 4));
        text_colored(th->text_dim, tr("Full sun"));
        ImGui::SameLine(right_edge_x(200));
        ImGui::SetNextItemWidth(200);
        // A value of 0 or less counts as unset and shows as 900; nothing is stored until the
        // slider is moved.
        int full = s.solar_full_sun > 0 ? s.solar_full_sun : 900;
        if (ImGui::SliderInt("##solarfullsun", &full, 300, 1200, "%d W/m\xC2\xB2"))
            launcher_model_set_solar_full_sun(m, full);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Irradiance that reads as a full gauge. Lower it in winter or at high latitude.");
    }
    ImGui::EndChild();
}

void draw_save_row(LauncherModel* m, const LauncherTheme* th)
{
    const TavrixLauncherCGameInfo& g = m->info;
    const bool battery = !lm_empty(g.sram_path);
    if (g.password_save_path) {
        text_colored(th->text_dim, "Password");
        ImGui::SameLine(0, th->space_l);
        if (!s_pw_editing) {
            // The password is the player's secret: it is shown masked, never in clear.
            if (m->password_text[0])
                ImGui::TextUnformatted("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
            else
                text_colored(th->text_dim, "(Not set)");
            ImGui::SameLine(right_edge_x(84));
            if (ImGui::Button(tr("Edit"), ImVec2(84, 30))) {
                // Editing starts from an empty field; the stored password is not copied into it.
                s_pw_buf[0] = '\0';
                s_pw_editing = true;
            }
        } else {
            float w = ImGui::GetContentRegionAvail().x - 168 - 2 * th->space_s;
            ImGui::SetNextItemWidth(w < 80 ? 80 : w);
            ImGui::InputText("##pwedit", s_pw_buf, sizeof s_pw_buf, ImGuiInputTextFlags_Password);
            ImGui::SameLine(0, th->space_s);
            if (ImGui::Button(tr("Save"), ImVec2(84, 30))) {
                // The commit has to come before the wipe, or it would be handed an empty string.
                launcher_model_password_commit(m, s_pw_buf);
                std::memset(s_pw_buf, 0, sizeof s_pw_buf);
                s_pw_editing = false;
            }
            ImGui::SameLine(0, th->space_s);
            if (ImGui::Button(tr("Cancel"), ImVec2(84, 30))) {
                std::memset(s_pw_buf, 0, sizeof s_pw_buf);
                s_pw_editing = false;
            }
        }
        if (!battery)
            return;
        ImGui::Dummy(ImVec2(0, 4));
    }
    if (!battery)
        return;
    const float left = ImGui::GetCursorPosX();
    text_colored(th->text_dim, tr("Save"));
    ImGui::SameLine(left + 76);
    // A negative size means there is no file; an empty file still counts as a save and can be
    // cleared.
    const bool present = lm_file_size(g.sram_path) >= 0;
    if (!present) {
        text_colored(th->text_dim, "no save yet");
    } else {
        const std::string name = lm_file_name_part(g.sram_path);
        // Width left for the name after the two 84-wide buttons, the gap between them and a margin
        // of space_m.
        const float room = ImGui::GetContentRegionAvail().x - (168 + th->space_s) - th->space_m;
        std::string shown = name;
        if (room > 0 && ImGui::CalcTextSize(name.c_str()).x > room) {
            shown = "\xE2\x80\xA6";
            // Tries shorter and shorter beginnings of the name until one fits together with the
            // ellipsis. If not even one byte fits, the bare ellipsis set above stays.
            for (size_t n = name.size(); n >= 1; --n) {
                const std::string candidate = name.substr(0, n) + "\xE2\x80\xA6";
                if (ImGui::CalcTextSize(candidate.c_str()).x <= room) {
                    shown = candidate;
                    break;
                }
            }
        }
        ImGui::TextUnformatted(shown.c_str());
    }
    ImGui::SameLine(right_edge_x(168 + th->space_s));
    char path[512];
    if (ImGui::Button("Import", ImVec2(84, 30)) && pick("Import SRAM save", kSramPatterns, "Battery save (.srm .sav)", path))
        launcher_model_import_sram(m, path);
    ImGui::SameLine(0, th->space_s);
    // Only Clear needs an existing save; Import stays usable without one.
    ImGui::BeginDisabled(!present);
    if (ImGui::Button(tr("Clear"), ImVec2(84, 30)))
        launcher_model_clear_sram(m);
    ImGui::EndDisabled();
}
