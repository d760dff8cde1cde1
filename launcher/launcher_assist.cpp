// The assist-tools and credits views, and the ROM patch section of the mods view.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_files.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screens.h"

namespace {

// Measures the finished page and keeps its height for the next frame. The cursor has to be read
// before EndChild, while it still belongs to the child. It stands one ItemSpacing below the last
// item, so that is taken off and the bottom padding added: cursor 200, padding 8 and spacing 4
// give 204.
void end_page(const char* id)
{
    const float content = ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y - ImGui::GetStyle().ItemSpacing.y;
    ImGui::EndChild();
    // Stored after EndChild, so the value lands in the parent window's storage, which is where
    // page_height looks before the child is opened.
    ImGui::GetStateStorage()->SetFloat(ImGui::GetID(id), content);
}

// Gives 0 until end_page has stored a height for this id.
float page_height(const char* id)
{
    return ImGui::GetStateStorage()->GetFloat(ImGui::GetID(id), 0);
}

// Opens the bordered page at the height measured in the previous frame, so a change in content
// shows in the border one draw later. With nothing measured yet the height is 1, because ImGui
// takes 0 as "the rest of the space". end_page must follow whatever this returns: ImGui wants
// EndChild even after a false BeginChild.
bool open_page(const char* id)
{
    const float h = page_height(id);
    return ImGui::BeginChild(id, ImVec2(-1, h > 0 ? h : 1), true, ImGuiWindowFlags_NoScrollbar);
}

// The label of a controller binding value: none, a button, an axis direction or a chord.
void pad_value_label(int32_t v, char* out, size_t size)
{
    if (v <= 0) {
        // Zero and negative values both read as unbound.
        std::snprintf(out, size, "(unbound)");
    } else if (v < 100) {
        // Buttons are stored as index + 1, which keeps 0 free for unbound: 1 is button 0 and reads
        // "a".
        const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(v - 1));
        std::snprintf(out, size, "%s", n ? n : "?");
    } else if (v < 1000) {
        // Each axis takes two values, the even one negative and the odd one positive: 100 reads
        // "leftx-", and 103 gives axis 1 with '+', so "lefty+".
        const int axis = (v - 100) / 2;
        const char* n = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(axis));
        std::snprintf(out, size, "%s%c", n ? n : "axis", (v - 100) % 2 ? '+' : '-');
    } else {
        out[0] = '\0';
        // Above 1000 the rest is a bit mask of button indexes: 1513 leaves 513, bits 0 and 9, and
        // reads "a+leftshoulder".
        const uint32_t mask = uint32_t(v - 1000);
        for (int b = 0; b < 32; ++b)
            if (mask & (1u << b)) {
                const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b));
                const size_t len = std::strlen(out);
                // Appends at the current end. Once the buffer is full, len is size - 1, so one
                // byte is left and snprintf writes just the terminator.
                std::snprintf(out + len, size - len, "%s%s", len ? "+" : "", n ? n : "?");
            }
    }
}

} // namespace

void draw_assist_tools(LauncherModel* m, const LauncherTheme* th)
{
    if (open_page("assist_tools_page")) {
        eyebrow_tracked(launcher_i18n_text("ASSIST TOOLS / CHEATS"));
        bool on = m->settings.assist_enabled != 0;
        if (ImGui::Checkbox(launcher_i18n_text("Enable Assist Tools / Cheats"), &on))
            m->settings.assist_enabled = on ? 1 : 0;
        ImGui::Dummy(ImVec2(0, 6));
        text_wrapped_colored(th->text_dim, !lm_empty(m->info.assist_note)
                                               ? m->info.assist_note
                                               : "This optional host mode enables game-specific convenience "
                                                 "features. The game window should disclose when it is active.");
        // A minimum of 0 or less counts as 2, and the max below keeps lo <= hi, as std::clamp
        // requires. Minimum 0 with maximum 8 gives 2 to 8; maximum 0 gives 2 to 2, and the slider
        // is left out.
        const int lo = m->info.fast_forward_min > 0 ? m->info.fast_forward_min : 2;
        const int hi = std::max(lo, m->info.fast_forward_max);
        if (hi > lo) {
            ImGui::Dummy(ImVec2(0, 8));
            text_colored(th->highlight, "FAST-FORWARD SPEED");
            text_colored(th->text_dim, "Target emulation speed while Fast-forward is held or latched.");
            ImGui::SetNextItemWidth(360);
            // Clamped in a local copy: a stored speed outside the range is shown at the nearest
            // bound but stays in the settings until the slider is moved.
            int speed = std::clamp(m->settings.fast_forward_speed, lo, hi);
            if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, lo, hi, "%dx"))
                m->settings.fast_forward_speed = speed;
        }
        if (m->info.host_shortcuts_offered) {
            ImGui::Dummy(ImVec2(0, 8));
            const int count = m->info.host_shortcut_count;
            if (count > 0 && m->info.host_shortcut_labels) {
                // Changes the wording alone; the rows, the settings behind them and the reset call
                // are the same in both cases.
                const bool assist = m->info.assist_tools_offered != 0;
                text_colored(th->highlight, assist ? "ASSIST CONTROLS" : "HOST SHORTCUTS");
                text_colored(th->text_dim, assist ? "Global controls; they only operate while Assist Tools is "
                                                    "enabled."
                                                  : "Press a controller button or chord.");
                // EndTable stays inside this branch: unlike a child window, a table whose
                // BeginTable returned false must not be ended.
                if (ImGui::BeginTable("assist_binds", 3, ImGuiTableFlags_RowBg)) {
                    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthFixed, 150);
                    ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthFixed, 180);
                    ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthFixed, 180);
                    ImGui::TableHeadersRow();
                    for (int i = 0; i < count; ++i) {
                        // Labels such as "(unbound)" repeat from row to row, so the index goes
                        // into the ID to keep the buttons apart.
                        ImGui::PushID(i);
                        ImGui::TableNextRow();
                        ImGui::TableSetColumnIndex(0);
                        ImGui::AlignTextToFramePadding();
                        const char* action = m->info.host_shortcut_labels[i];
                        ImGui::TextUnformatted(action ? action : "");
                        // True for the one row an assist capture is listening for; capture_pad
                        // then decides which of its two buttons shows the prompt.
                        const bool row_capture = m->capture_active && m->assist_capture && m->capture_button == i;
                        ImGui::TableSetColumnIndex(1);
                        char key[64];
                        const int32_t code = m->settings.host_shortcut_keys[i];
                        const char* name = code > 0 && code < SDL_NUM_SCANCODES
                                               ? SDL_GetScancodeName(SDL_Scancode(code))
                                               : "";
                        // ImGui hides the text from "##" on but counts it in the ID, which
                        // separates a row's two buttons when both show "(unbound)".
                        std::snprintf(key, sizeof key, "%s##key",
                                      row_capture && !m->capture_pad ? "[ press a key... ]"
                                      : name && *name                ? name
                                                                     : "(unbound)");
                        if (ImGui::Button(key, ImVec2(170, 0)))
                            launcher_model_begin_assist_capture(m, i, 0);
                        ImGui::TableSetColumnIndex(2);
                        char pad[96], label[112];
                        pad_value_label(m->settings.host_shortcut_pads[i], pad, sizeof pad);
                        std::snprintf(label, sizeof label, "%s##pad",
                                      row_capture && m->capture_pad ? "[ press a button... ]" : pad);
                        if (ImGui::Button(label, ImVec2(170, 0)))
                            launcher_model_begin_assist_capture(m, i, 1);
                        ImGui::PopID();
                    }
                    ImGui::EndTable();
                }
                if (ImGui::Button(assist ? "Reset Assist Controls" : "Reset Host Shortcuts"))
                    launcher_model_reset_assist_bindings(m);
                if (m->capture_active && m->assist_capture)
                    text_colored(th->warn, "Listening... (Esc cancels)");
            }
        }
    }
    // Stands outside the if, so the child is closed even when its content was skipped.
    end_page("assist_tools_page");
}

void draw_credits(LauncherModel* m, const LauncherTheme* th)
{
    if (open_page("credits_page")) {
        eyebrow_tracked("CREDITS");
        text_wrapped_colored(th->text, !lm_empty(m->info.credits_text)
                                           ? m->info.credits_text
                                           : "Credits have not been supplied for this title.");
    }
    end_page("credits_page");
}

void draw_rom_patch(LauncherModel* m, const LauncherTheme* th)
{
    // The count of 3 passed to launcher_pick_file has to match this list.
    static const char* const patterns[] = {"*.ips", "*.ips32", "*.bps"};
    if (!ImGui::BeginChild("##rom_patch", ImVec2(-1, 170), true)) {
        ImGui::EndChild();
        return;
    }
    eyebrow_tracked("ROM PATCH");
    bool on = m->settings.rom_patch_enabled != 0;
    if (ImGui::Checkbox("Enable ROM patch", &on))
        m->settings.rom_patch_enabled = on ? 1 : 0;
    // Right-aligns the two buttons, so 95, 70 and 8 must follow their widths and the gap. With 600
    // available and a start of 8, Browse begins at 435 and Clear ends at 608, the right edge.
    ImGui::SameLine(ImGui::GetContentRegionAvail().x - 95 - 70 - 8 + ImGui::GetCursorStartPos().x);
    if (ImGui::Button("Browse...", ImVec2(95, 28)) &&
        launcher_pick_file("Select ROM patch", patterns, 3, "ROM patches", g_pick_buf, sizeof g_pick_buf)) {
        lm_copy_text(m->settings.rom_patch_path, g_pick_buf);
        // The message described the previous patch, so it goes when the path changes.
        m->rom_patch_result[0] = '\0';
    }
    ImGui::SameLine(0, 8);
    // The condition is taken before Clear can empty the path; EndDisabled runs in either case to
    // keep the pair balanced.
    ImGui::BeginDisabled(!m->settings.rom_patch_path[0]);
    if (ImGui::Button("Clear", ImVec2(70, 28))) {
        m->settings.rom_patch_path[0] = '\0';
        // Switched off together with the path, since launcher_model_can_launch refuses an enabled
        // patch that has no patched image.
        m->settings.rom_patch_enabled = 0;
        m->rom_patch_result[0] = '\0';
    }
    ImGui::EndDisabled();
    char shown[384];
    elide_left(m->settings.rom_patch_path[0] ? m->settings.rom_patch_path : "No patch selected",
               ImGui::GetContentRegionAvail().x, shown, sizeof shown);
    text_colored(th->text_dim, shown);
    // IsItemHovered refers to the last item drawn, so this must directly follow the shortened
    // path. The "%s" keeps a percent sign in a path from being read as a format.
    if (m->settings.rom_patch_path[0] && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", m->settings.rom_patch_path);
    if (m->rom_patch_result[0])
        text_colored(th->accent, m->rom_patch_result);
    ImGui::EndChild();
}
