// The runtime menu drawn with Dear ImGui inside the caller's frame, for mouse, keyboard or
// touch: a dimmed screen, a centred window with the title, the sections and the items of a
// section, "-"/"+" for ranges, an inline editor for text items, a hint line, the
// confirmation and "Resume". It styles itself from the console's palette.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_window.h"
#include "launcher/runtime_ui_imgui.h"
#include "launcher/runtime_ui_internal.h"

namespace {

// Draws the open menu afresh on each call from the state in TavrixRuntimeUi and writes clicks and
// hovers straight back to it. The render entry point sizes and styles one centred window, picks a
// two-column or a one-column layout by its width, and hands the current section to the item
// drawer. Value changes go through the shared menu operations, which act on the current selection,
// so the selection is set before they are called. Pushed styles, ids and disabled blocks must be
// popped in the same call. The call belongs between ImGui's NewFrame and Render.
ImVec4 rgb(uint32_t c, float a = 1.0f)
{
    return ImVec4(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f, a);
}

// Theme colours are plain float arrays, which C++ can't assign as a whole, so the four channels
// are copied one by one.
void set(float out[4], const ImVec4& c)
{
    out[0] = c.x, out[1] = c.y, out[2] = c.z, out[3] = c.w;
}

// Packs a theme colour for the draw list. The scale fades only the alpha, so 0.65 on an opaque
// colour gives about 65% opacity and leaves the theme itself unchanged.
ImU32 u32(const float c[4], float alpha_scale = 1.0f)
{
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], c[3] * alpha_scale));
}

// The theme the item list draws with, from the console's palette and the layout factor.
LauncherTheme menu_theme(const runtime_ui::Palette& pal, float f)
{
    // Value initialisation zeroes the fields not set below. The names cross over here: the theme's
    // highlight takes the palette's accent, while the palette's highlight becomes the theme's
    // frame colour. With f = 2 a row is 88 pixels high and space_m is 32.
    LauncherTheme th{};
    set(th.text, rgb(pal.text));
    set(th.text_dim, rgb(pal.dim));
    set(th.highlight, rgb(pal.accent));
    set(th.accent, rgb(pal.accent));
    set(th.panel, rgb(pal.panel));
    set(th.frame, rgb(pal.highlight));
    set(th.border, rgb(pal.rule));
    th.space_xs = 4;
    th.space_s = 8 * f;
    th.space_m = 16 * f;
    th.space_l = 24 * f;
    th.radius_s = 6 * f;
    th.radius_l = 14 * f;
    th.row_height = 44 * f;
    th.font_size = 18;
    return th;
}

// Each row is one full-width Selectable with its label, description and value painted over it
// through the draw list. Real widgets, the editor or the two buttons, are then placed on top by
// moving the cursor.
void draw_items(TavrixRuntimeUi* ui, const LauncherTheme* th, bool touch)
{
    const size_t count = tavrix_runtime_ui_section_item_count(ui, ui->section);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < count; ++i) {
        const TavrixRuntimeUiItem* item = tavrix_runtime_ui_section_item(ui, ui->section, i);
        if (!item)
            continue;
        // The widgets below have the same labels in each row, so the row index keeps their ids
        // apart.
        ImGui::PushID(int(i));
        char value_buf[128];
        // The value is read before the row handles its click, so a change made in this pass shows
        // on the next frame.
        const char* value = runtime_ui_imgui_value_text(ui, item, value_buf, sizeof value_buf);
        // Asked once and kept, so that BeginDisabled and EndDisabled stay paired even if a click
        // in this row changes what is enabled.
        const bool enabled = tavrix_runtime_ui_item_enabled(ui, item) != 0;
        const bool range = item->kind == TAVRIX_RUNTIME_UI_RANGE;
        const bool text_item = item->kind == TAVRIX_RUNTIME_UI_TEXT;
        const bool has_desc = item->description && *item->description;
        // A description adds one small space to the row: 44 becomes 52 at factor 1. Button width
        // and control height follow from this height in the touch layout.
        const float r = th->row_height + (has_desc ? th->space_s : 0);
        const float sw = touch ? std::max(76.0f, 0.9f * r) : 38.0f;
        const float g = touch ? 12.0f : 6.0f;
        const bool selected = ui->in_section && ui->item == i;
        if (!enabled)
            ImGui::BeginDisabled();
        const ImVec2 row_min = ImGui::GetCursorScreenPos();
        // Overlap must be allowed on rows that carry buttons or an editor, otherwise the
        // Selectable beneath would take their clicks.
        const ImGuiSelectableFlags flags = range || text_item ? ImGuiSelectableFlags_AllowItemOverlap : 0;
        if (ImGui::Selectable("##setting", selected, flags, ImVec2(0, r))) {
            ui->item = i;
            ui->in_section = true;
            // A click on a range row only selects it, since its value moves by the two buttons.
            // The other kinds are activated at once.
            if (!range)
                tavrix_runtime_ui_adjust_current(ui, 1, 1, 0);
        }
        // Hovering moves the selection too, so mouse and navigation inputs share one selection.
        // ImGui doesn't report a disabled item as hovered by default, so the pointer can't select
        // a disabled row.
        if (ImGui::IsItemHovered()) {
            ui->item = i;
            ui->in_section = true;
        }
        const ImVec2 row_max = ImGui::GetItemRectMax();
        // The cursor position for the next row, saved before the overlaid controls move it and
        // restored at the end of this row.
        const ImVec2 after = ImGui::GetCursorScreenPos();
        const float line = ImGui::GetTextLineHeight();
        // Draw list text ignores the fading of BeginDisabled, so a disabled label gets its dim
        // colour and lower alpha here.
        dl->AddText(ImVec2(row_min.x + th->space_m, row_min.y + th->space_s),
                    enabled ? u32(th->text) : u32(th->text_dim, 0.65f), item->label ? item->label : "");
        if (has_desc)
            dl->AddText(ImVec2(row_min.x + th->space_m, row_min.y + th->space_s + line + 2), u32(th->text_dim),
                        item->description);
        const bool editing = selected && enabled && text_item && ui->editing;
        if (!editing) {
            const float vw = ImGui::CalcTextSize(value).x;
            float vx = row_max.x - th->space_m - vw;
            // Leaves room for both buttons. At factor 1 without touch, 2 * 38 + 6 + 8 = 90: in a
            // row ending at x = 500 the text ends at 394 and the "-" button starts at 410.
            if (range)
                vx -= 2 * sw + g + th->space_s;
            dl->AddText(ImVec2(vx, row_min.y + th->space_s),
                        selected && enabled ? u32(th->highlight) : u32(th->text_dim), value);
        }
        const float control_h = touch ? std::max(0.72f * r, ImGui::GetFrameHeight()) : ImGui::GetFrameHeight();
        if (editing) {
            const float width = touch ? std::clamp(0.42f * (row_max.x - row_min.x), 240.0f, 520.0f) : 200.0f;
            ImGui::SetCursorScreenPos(ImVec2(row_max.x - th->space_m - width, row_min.y + (r - control_h) / 2));
            ImGui::SetNextItemWidth(width);
            // Focus is requested for the next widget, the editor, only while no item is active. An
            // unconditional request would pull the focus back on every frame.
            if (!ImGui::IsAnyItemActive())
                ImGui::SetKeyboardFocusHere();
            // Enter makes InputText return true and commits the text. Escape leaves without a
            // commit. Typing alone changes only the edit buffer.
            if (ImGui::InputText("##edit", ui->edit, sizeof ui->edit,
                                 ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll)) {
                tavrix_runtime_ui_commit_text(ui, item, ui->edit);
                ui->editing = false;
            } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
                ui->editing = false;
            } else if (!ImGui::IsItemActive() && ImGui::IsAnyItemActive()) {
                ui->editing = false; // another item took the focus
            }
        }
        if (range && enabled) {
            const float plus_x = row_max.x - th->space_s - sw, minus_x = plus_x - g - sw;
            const float y = row_min.y + (r - control_h) / 2;
            ImGui::SetCursorScreenPos(ImVec2(minus_x, y));
            int delta = 0;
            if (ImGui::Button("-", ImVec2(sw, control_h)))
                delta = -1;
            ImGui::SetCursorScreenPos(ImVec2(plus_x, y));
            if (ImGui::Button("+", ImVec2(sw, control_h)))
                delta = 1;
            // The operation takes no item argument, so this row becomes the selection first.
            // Otherwise the step would go to whichever row was selected before.
            if (delta) {
                ui->item = i;
                ui->in_section = true;
                tavrix_runtime_ui_adjust_current(ui, delta, 1, 0);
            }
        }
        ImGui::SetCursorScreenPos(after);
        if (!enabled)
            ImGui::EndDisabled();
        ImGui::PopID();
    }
}

} // namespace

// The result may be buf, a literal or a choice label, so callers must use the returned pointer and
// keep buf alive meanwhile. For text items buf needs at least one byte, since its first character
// is tested.
const char* runtime_ui_imgui_value_text(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item, char* buf,
                                        size_t size)
{
    if (item->kind == TAVRIX_RUNTIME_UI_ACTION)
        return "OPEN";
    // Actions and texts are answered before the integer lookup, which applies only to the
    // remaining kinds.
    if (item->kind == TAVRIX_RUNTIME_UI_TEXT) {
        tavrix_runtime_ui_current_text(ui, item, buf, size);
        return buf[0] ? buf : "(not set)";
    }
    int32_t v = 0;
    if (!tavrix_runtime_ui_current_value(ui, item, &v))
        return "Unavailable";
    if (item->kind == TAVRIX_RUNTIME_UI_TOGGLE)
        return v ? "On" : "Off";
    // A choice without labels falls through and is shown as its number.
    if (item->kind == TAVRIX_RUNTIME_UI_CHOICE && item->choice_labels) {
        const char* name = runtime_ui::choice_name(*item, v);
        return name ? name : "Unavailable";
    }
    // This one key holds hundredths: a value of 150 is shown as "1.50x".
    if (item->key && std::strcmp(item->key, "input.gyro_sensitivity") == 0)
        std::snprintf(buf, size, "%.2fx", double(v) / 100.0);
    else
        std::snprintf(buf, size, "%d", int(v));
    return buf;
}

extern "C" void tavrix_runtime_ui_render_imgui(TavrixRuntimeUi* ui)
{
    // The context test comes before GetIO, which needs a current ImGui context.
    if (!ui || !ui->open || !ImGui::GetCurrentContext())
        return;
    const ImGuiIO& io = ImGui::GetIO();
    const float W = io.DisplaySize.x, H = io.DisplaySize.y;
    if (W <= 0 || H <= 0)
        return;
    const bool touch = (ui->config.flags & TAVRIX_RUNTIME_UI_TOUCH_LAYOUT) != 0;
    const float D = std::min(W, H);
    // 44 * F is the touch row height, 8.5% of the shorter side held between 92 and 124 pixels. A
    // shorter side of 1200 gives 102 pixels and F of about 2.32.
    const float F = touch ? std::clamp(0.085f * D, 92.0f, 124.0f) / 44.0f : 1.0f;
    const runtime_ui::Palette& pal = runtime_ui::palette_for(ui->config.console_id);
    const LauncherTheme th = menu_theme(pal, F);
    const ImVec4 title_colour = rgb(pal.accent);

    // The background list lies behind all ImGui windows, so the dimming covers the game and not
    // the menu.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(0, 0, 0, 0x96));
    ImVec2 size;
    if (touch) {
        const float margin = std::max(20.0f, 0.025f * D);
        size = ImVec2(std::min(W, W - 2 * margin), std::min(H, H - 2 * margin));
    } else {
        // Leaves 24 pixels on each side up to a maximum size: a 1280 x 720 display gives a window
        // of 780 x 672.
        size = ImVec2(std::min(W - 48, 780.0f), std::min(H - 48, 680.0f));
    }
    // The pivot of 0.5 puts the window's centre at the given point. Position and size are set on
    // every frame, so the menu follows a resized display.
    ImGui::SetNextWindowPos(ImVec2(W / 2, H / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 14 * F);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6 * F);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6 * F);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24 * F, 24 * F));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * F, 8 * F));
    // Must equal the number of style variables pushed, because the final pop uses it. A new push
    // above has to raise it.
    int vars = 5;
    if (touch) {
        ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, std::max(30.0f, 36 * F));
        ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, std::max(30.0f, 36 * F));
        vars += 2;
    }
    const struct {
        ImGuiCol slot;
        ImVec4 colour;
    } colours[] = {
        {ImGuiCol_WindowBg, rgb(pal.panel, 0.97f)}, {ImGuiCol_ChildBg, rgb(pal.panel)},
        {ImGuiCol_Border, rgb(pal.rule)},           {ImGuiCol_Text, rgb(pal.text)},
        {ImGuiCol_TextDisabled, rgb(pal.dim)},      {ImGuiCol_FrameBg, rgb(pal.highlight)},
        {ImGuiCol_Button, rgb(pal.highlight)},      {ImGuiCol_ButtonHovered, rgb(pal.rule)},
        {ImGuiCol_ButtonActive, rgb(pal.accent)},   {ImGuiCol_Header, rgb(pal.highlight)},
        {ImGuiCol_HeaderHovered, rgb(pal.rule)},
    };
    for (const auto& c : colours)
        ImGui::PushStyleColor(c.slot, c.colour);

    ImGui::Begin("##tavrix-runtime-ui", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    if (touch)
        ImGui::SetWindowFontScale(
            std::min(4.0f, std::max(1.0f, std::clamp(0.036f * D, 34.0f, 48.0f) / ImGui::GetFontSize())));
    const float window_w = ImGui::GetWindowWidth();

    ImGui::TextColored(title_colour, "%s", ui->config.title ? ui->config.title : "Settings");
    if (ui->config.subtitle && *ui->config.subtitle) {
        // Right-aligned: with a content edge at 756 and a text 120 wide, the subtitle starts at
        // 636.
        const float sw = ImGui::CalcTextSize(ui->config.subtitle).x;
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - sw);
        ImGui::TextDisabled("%s", ui->config.subtitle);
    }
    ImGui::Separator();

    // Height kept free below the list for the separator, hint and Resume button.
    const float footer = touch ? 2 * 8 * F + std::max(0.82f * 44 * F, ImGui::GetFrameHeight())
                               : ImGui::GetTextLineHeightWithSpacing() + 24 * F + 2;
    // Held at 1 or more because ImGui reads a child height of zero or less as relative to the
    // remaining space.
    const float content_h = std::max(1.0f, ImGui::GetContentRegionAvail().y - footer);
    // Without touch the window is 48 narrower than the display, so two columns need a display at
    // least 688 wide.
    const bool wide = window_w >= (touch ? 900.0f : 640.0f);
    const float row = 44 * F;
    if (wide) {
        const float list_w = touch ? std::clamp(0.2f * window_w, 280.0f, 520.0f) : 190.0f;
        ImGui::BeginChild("##sections", ImVec2(list_w, content_h), true);
        for (size_t s = 0; s < ui->section_count; ++s) {
            ImGui::PushID(int(s));
            const bool chosen = ui->section == s;
            if (ImGui::Selectable(ui->sections[s], chosen, 0, ImVec2(0, row)) || ImGui::IsItemHovered()) {
                // Hovering is enough to switch sections here. The reset runs only on a real
                // change, or resting the pointer on the current section would clear the item
                // selection on each frame.
                if (ui->section != s) {
                    ui->section = s;
                    ui->item = 0;
                    ui->in_section = false;
                }
            }
            ImGui::PopID();
        }
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##items", ImVec2(0, content_h), true);
        if (ui->section < ui->section_count) {
            ImGui::TextColored(title_colour, "%s", ui->sections[ui->section]);
            ImGui::Separator();
            draw_items(ui, &th, touch);
        }
        ImGui::EndChild();
    } else {
        ImGui::BeginChild("##content", ImVec2(0, content_h), true);
        if (ui->in_section && ui->section < ui->section_count) {
            if (ImGui::SmallButton("< Back"))
                tavrix_runtime_ui_leave_section(ui);
            // Tested again because the Back click just above may have left the section, and its
            // items must not be drawn then.
            if (ui->in_section) {
                ImGui::TextColored(title_colour, "%s", ui->sections[ui->section]);
                ImGui::Separator();
                draw_items(ui, &th, touch);
            }
        } else {
            for (size_t s = 0; s < ui->section_count; ++s) {
                ImGui::PushID(int(s));
                // In one column a click enters the section, while hovering only moves the
                // highlight.
                if (ImGui::Selectable(ui->sections[s], ui->section == s, 0, ImVec2(0, row)))
                    tavrix_runtime_ui_enter_section(ui, s);
                else if (ImGui::IsItemHovered())
                    ui->section = s;
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    }

    ImGui::Separator();
    if (touch) {
        ImGui::TextDisabled("Tap a section or setting");
    } else {
        ImGui::TextDisabled("%s  Select    %s  Back    D-pad / Arrows  Navigate",
                            ui->config.select_label ? ui->config.select_label : "Select",
                            ui->config.back_label ? ui->config.back_label : "Back");
    }
    // The counter runs in drawn frames, so a value of 3 shows the text in three calls. The pixel
    // renderer counts down the same field.
    if (ui->confirm_frames > 0) {
        ImGui::SameLine();
        ImGui::TextColored(title_colour, "%s", ui->confirm_text);
        --ui->confirm_frames;
    }
    const char* resume = "Resume";
    float bw = 2 * 24 * F + ImGui::CalcTextSize(resume).x;
    // A height of 0 lets ImGui choose the normal button height.
    float bh = 0;
    if (touch) {
        bw = std::max(320.0f, bw);
        bh = std::max(0.82f * 44 * F, ImGui::GetFrameHeight());
    }
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - bw);
    // Closing doesn't return early: the window still has to be ended and the styles popped.
    if (ImGui::Button(resume, ImVec2(bw, bh)))
        tavrix_runtime_ui_close(ui);
    ImGui::End();
    // The count comes from the table itself, so adding a colour there keeps push and pop balanced.
    ImGui::PopStyleColor(int(sizeof colours / sizeof colours[0]));
    ImGui::PopStyleVar(vars);
}
