// The panel registry, the availability tests and the small widgets every screen draws with.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <imgui_internal.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_imgui_compat.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screens.h"

// Gives the screens a table of panels with their availability tests, and small ImGui helpers that
// draw at the current cursor. A screen passes a panel name and the profile's list to
// find_composed, which returns a row only if the name is listed, registered and available, and
// hands the result to launcher_panel_draw. That accepts null, so the two calls chain without a
// check. eyebrow_tracked takes its colour from g_th and falls back to a fixed blue while that is
// null.
const LauncherTheme* g_th = nullptr;
bool g_game_fill_h = false;
bool g_save_fill_h = false;

namespace {

// Rows without a draw function are panels of other consoles that this build does not draw.
const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, panel_identity_draw},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 2, avail_tpak, panel_tpak_draw},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, avail_system, panel_system_draw},
    {"solar", 1, 1, avail_solar, panel_solar_draw},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

} // namespace

bool avail_identity(const LauncherModel* m)
{
    return m && m->info.identity_offered;
}

// Two slots are enough on their own, while a single slot also needs an sram_path. Any other count
// hides the panel.
bool avail_save(const LauncherModel* m)
{
    if (!m || !m->profile)
        return false;
    return m->profile->save_slot_count == 2 || (m->profile->save_slot_count == 1 && !lm_empty(m->info.sram_path));
}

bool avail_tpak(const LauncherModel* m)
{
    return m && m->info.tpak_count > 0;
}

bool avail_system(const LauncherModel* m)
{
    return m && m->info.bios_selectable;
}

bool avail_solar(const LauncherModel* m)
{
    return m && m->info.solar_offered;
}

bool avail_input(const LauncherModel* m)
{
    return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
           (m && m->info.virtual_stylus_offered);
}

// The array has no count; walk it until a row whose name is null.
const LauncherPanel* launcher_panels_all()
{
    return kPanelRegistry;
}

// The match is exact and case-sensitive. A null or unknown name gives null.
const LauncherPanel* launcher_panel_find(const char* name)
{
    if (!name)
        return nullptr;
    for (const LauncherPanel* row = kPanelRegistry; row->name; ++row)
        if (std::strcmp(row->name, name) == 0)
            return row;
    return nullptr;
}

// A row without a test is available in every state, even for a null model; a null row is not.
bool launcher_panel_available(const LauncherPanel* row, const LauncherModel* m)
{
    if (!row)
        return false;
    return !row->available || row->available(m);
}

const LauncherPanel* find_composed(const char* const* list, const char* name, const LauncherModel* m)
{
    if (!list || !name)
        return nullptr;
    bool listed = false;
    // The list must end with a null pointer. The loop stops at the first match, so a name listed
    // twice does no harm.
    for (const char* const* p = list; *p && !listed; ++p)
        listed = std::strcmp(*p, name) == 0;
    if (!listed)
        return nullptr;
    const LauncherPanel* row = launcher_panel_find(name);
    return launcher_panel_available(row, m) ? row : nullptr;
}

void launcher_panel_draw(const LauncherPanel* row, LauncherModel* m, const LauncherTheme* th)
{
    if (row && row->draw)
        row->draw(m, th);
}

// Draws a tick or a cross from two lines, scaled to the text height so that it sits in a line of
// text.
void state_mark(bool flag, const LauncherTheme* th)
{
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float x = p.x, y = p.y, c = y + 0.5f * h;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (flag) {
        const ImU32 ok = col32(th->ok);
        dl->AddLine(ImVec2(x + 0.16f * h, y + 0.5f * h), ImVec2(x + 0.4f * h, c + 0.26f * h), ok, 2);
        dl->AddLine(ImVec2(x + 0.4f * h, c + 0.26f * h), ImVec2(x + 0.84f * h, c - 0.26f * h), ok, 2);
    } else {
        const ImU32 warn = col32(th->warn);
        dl->AddLine(ImVec2(x + 0.22f * h, c - 0.24f * h), ImVec2(x + 0.78f * h, c + 0.24f * h), warn, 2);
        dl->AddLine(ImVec2(x + 0.22f * h, c + 0.24f * h), ImVec2(x + 0.78f * h, c - 0.24f * h), warn, 2);
    }
    // The lines above bypass the layout, so a square of one text height is reserved for them and
    // SameLine works after the mark.
    ImGui::Dummy(ImVec2(h, h));
}

void eyebrow_tracked(const char* caption)
{
    if (!caption)
        caption = "";
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 c = g_th ? col32(g_th->highlight) : IM_COL32(46, 125, 255, 255);
    dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * h), ImVec2(p.x + 3, p.y + 0.9f * h), c, 1.5f);
    float x = p.x + 10;
    for (const char* b = caption; *b; ++b) {
        // Letters are drawn one at a time because ImGui has no letter spacing; each advances by
        // its own width plus 2.2 pixels.
        dl->AddText(ImVec2(x, p.y), c, b, b + 1);
        x += ImGui::CalcTextSize(b, b + 1).x + 2.2f;
    }
    // Reserves the full width, with the 10 pixels for the bar, since draw list text takes no space
    // in the layout.
    ImGui::Dummy(ImVec2(x - p.x, h));
    ImGui::Spacing();
}

// Shortens from the front, so the end of a path, with the file name, stays readable. A result too
// long for out is cut but still terminated.
void elide_left(const char* text, float width, char* out, size_t out_size)
{
    if (!out || out_size == 0)
        return;
    if (!text)
        text = "";
    if (ImGui::CalcTextSize(text).x <= width) {
        std::snprintf(out, out_size, "%s", text);
        return;
    }
    const size_t len = std::strlen(text);
    char candidate[320];
    // Drops one more leading byte on each pass, so the first candidate that fits is the longest
    // one.
    for (size_t k = 1; k < len; ++k) {
        std::snprintf(candidate, sizeof candidate, "\xE2\x80\xA6%s", text + k);
        if (ImGui::CalcTextSize(candidate).x <= width) {
            std::snprintf(out, out_size, "%s", candidate);
            return;
        }
    }
    // Not even the last byte fits beside the ellipsis, so the ellipsis stands alone.
    std::snprintf(out, out_size, "%s", "\xE2\x80\xA6");
}

// Scales the texture to fit the box with its proportions kept and centres it in avail_w. A 512 x
// 128 image in a 240 x 20 box is drawn at 80 x 20 and, with 240 available, moved right by 80.
void image_fit_centered(const LauncherTexture& t, float box_w, float box_h, float avail_w)
{
    const bool valid = t.id != 0 && t.width > 0;
    float fitted = box_w;
    if (valid && t.height >= 1) {
        const float s = std::min(box_w / float(t.width), box_h / float(t.height));
        fitted = s * float(t.width);
    }
    const float offset = (avail_w - fitted) / 2;
    // Without a usable texture the box is still reserved, so the layout below does not jump.
    if (!valid && offset <= 0) {
        ImGui::Dummy(ImVec2(box_w, box_h));
        return;
    }
    if (offset > 0)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + offset);
    if (t.id && t.width > 0 && t.height > 0) {
        const float s = std::min(box_w / float(t.width), box_h / float(t.height));
        ImGui::Image(reinterpret_cast<ImTextureID>(uintptr_t(t.id)), ImVec2(float(t.width) * s, float(t.height) * s));
    } else {
        ImGui::Dummy(ImVec2(box_w, box_h));
    }
}

// Button width for a text: 100 pixels of text with a padding of 8 gives 116, or least if that is
// larger.
float fitted_width(const char* text, float least)
{
    return std::max(least, ImGui::CalcTextSize(text ? text : "").x + 2 * ImGui::GetStyle().FramePadding.x);
}

// Writes out_delta only on a click, so the caller sets it to 0 beforehand. The step is 5 either
// way, and the caller applies it and keeps the value in range.
void stepper(const char* id, int value, const char* suffix, int* out_delta)
{
    ImGui::PushID(id);
    if (ImGui::Button("-", ImVec2(32, 30)) && out_delta)
        *out_delta = -5;
    ImGui::SameLine(0, 6);
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", value, suffix ? suffix : "");
    const float start = ImGui::GetCursorPosX();
    const float tw = ImGui::CalcTextSize(text).x;
    ImGui::AlignTextToFramePadding();
    // Centres the number in a slot of 58 pixels: a text 30 wide starts 14 in. The plus button is
    // placed from the slot, not the text, so it stays put when the digits change.
    ImGui::SetCursorPosX(start + (58 - tw) / 2);
    ImGui::TextUnformatted(text);
    ImGui::SameLine(start + 58 + 6);
    if (ImGui::Button("+", ImVec2(32, 30)) && out_delta)
        *out_delta = 5;
    ImGui::PopID();
}

// Unformatted output, so a percent sign in a file name or message is printed as it is.
void text_colored(const float c[4], const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopStyleColor();
}

void text_wrapped_colored(const float c[4], const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    // A wrap position of 0 means the right edge of the window's content.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Call it directly after the item it explains. The flag lets a disabled button show why it is
// disabled.
void tooltip_any(const char* text)
{
    if (text && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", text);
}

const char* media_noun(const LauncherModel* m)
{
    return m && m->media_noun[0] ? m->media_noun : "ROM";
}

const char* game_title(const LauncherModel* m)
{
    return m && m->game_title[0] ? m->game_title : "this game";
}

bool profile_is(const LauncherModel* m, const char* id)
{
    return m && m->profile && m->profile->id && std::strcmp(m->profile->id, id) == 0;
}

bool profile_disc_based(const LauncherModel* m)
{
    return m && m->profile && m->profile->media_kind == kMediaKindDisc;
}

// ---- Compatibility -----------------------------------------------------------------------

void launcher_compat::ShowNavCursorThisFrame()
{
    // 1.86 hides the navigation frame whenever the mouse is used; the newer series' switch
    // keeps it, which here means undoing that for the frame before anything is drawn.
    ImGui::GetCurrentContext()->NavDisableHighlight = false;
}

// Returns true for a click even without a url, so the caller can react itself; a missing label is
// replaced by the url.
bool launcher_compat::TextLinkOpenURL(const char* label, const char* url, const float link_color[4])
{
    if (!label)
        label = url ? url : "";
    ImGui::PushStyleColor(ImGuiCol_Text, col(link_color));
    ImGui::TextUnformatted(label);
    ImGui::PopStyleColor();
    // Refers to the text just drawn, so it must come before any other item.
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y), b, col32(link_color), 1);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    // Fires when the button goes down over the text, not on release.
    const bool clicked = hovered && ImGui::IsMouseClicked(0);
    if (clicked && url)
        launcher_open_url(url);
    return clicked;
}
