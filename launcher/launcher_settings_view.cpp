// The settings view and its panels: display (with the shader row), audio, hotkeys and
// input. The view only arranges the panels the console's profile lists; every row reads
// the model and changes it through one model operation.
#include "launcher/launcher_settings_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "launcher/launcher_console_ops.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_screen_kit.h"
#include "launcher/launcher_screens.h"

namespace fs = std::filesystem;
using namespace screen_kit;

namespace {

// ---- Display -----------------------------------------------------------------------------

struct RowPlace {
    // Compact rows put their controls in one column at label_col; the other rows let each control
    // follow its own label after gap. The remaining fields are read according to this switch.
    bool compact;
    // row_label records start for each row it draws. label_col is an offset from that position,
    // not from the window's edge.
    float start, label_col, gap;
};

void row_label(const LauncherTheme* th, RowPlace& place, const char* text)
{
    // The position is taken before the label is drawn, because drawing moves the cursor. SameLine
    // then leaves the cursor beside the label, so the caller must draw the row's control next.
    place.start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    text_colored(th->text_dim, launcher_i18n_text(text));
    if (place.compact)
        ImGui::SameLine(place.start + place.label_col);
    else
        ImGui::SameLine(0, place.gap);
}

bool scoped_button(const char* scope, const char* text, float w)
{
    // Dear ImGui derives a button's identity from its text, and these texts are setting values
    // that can repeat. Fullscreen and antialiasing can both read "Off"; their scopes keep a click
    // on one from being confused with the other. The push and the pop must test the same
    // condition.
    if (scope)
        ImGui::PushID(scope);
    const bool pressed = ImGui::Button(text, ImVec2(w, 30));
    if (scope)
        ImGui::PopID();
    return pressed;
}

// "Label" and a button showing the model's text; true on a click.
bool button_row(const LauncherTheme* th, RowPlace& place, const char* label, const char* scope, const char* text,
                float w)
{
    row_label(th, place, label);
    return scoped_button(scope, text, w);
}

bool check_row(const LauncherTheme* th, RowPlace& place, const char* label, const char* id, int32_t value)
{
    row_label(th, place, label);
    // The checkbox changes a local copy only. A true result tells the caller to run the model
    // operation, and the new state is read from the model when the row is next drawn.
    bool v = value != 0;
    return ImGui::Checkbox(id, &v);
}

// The folder's last component: the text after the last separator that has text after it.
const char* last_component(const char* path)
{
    // The result points into the given path, so it lasts only as long as that text. "packs/hd"
    // gives "hd", and "packs/hd/" gives "hd/", because the last separator has nothing after it.
    // Reading p[1] is in range, as p is never on the terminator.
    const char* best = path;
    for (const char* p = path; *p; ++p)
        if ((*p == '/' || *p == '\\') && p[1])
            best = p + 1;
    return best;
}

void draw_shader_row_at(LauncherModel* m, const LauncherTheme* th, float label_col);

void draw_full_display(LauncherModel* m, const LauncherTheme* th)
{
    // Both names are references to the live model. A click handled in one row is therefore visible
    // to the conditions of the rows drawn after it in the same frame.
    const TavrixLauncherCGameInfo& g = m->info;
    TavrixLauncherCSettings& s = m->settings;
    RowPlace place{false, 0, 0, th->space_m};
    // A game that offers window sizes gets that row in place of the scale row; the two are never
    // shown together.
    if (g.window_size_offered) {
        if (button_row(th, place, "Window size", nullptr, launcher_model_window_size_label(m), 150))
            launcher_model_cycle_window_size(m);
    } else if (button_row(th, place, "Window scale", "window_scale", launcher_model_scale_label(m), 120)) {
        launcher_model_cycle_scale(m);
    }
    // The offer must stand first in these conditions: && then skips the call that draws the row.
    // With the order reversed, the row would appear for games that do not offer it.
    if (g.integer_scale_offered && check_row(th, place, "Integer scaling", "##intscale", s.integer_scale))
        launcher_model_toggle_integer_scale(m);
    if (g.renderer_offered && button_row(th, place, "Renderer", nullptr, launcher_model_renderer_label(m), 220))
        launcher_model_toggle_renderer(m);
    if (g.supersampling_offered) {
        if (button_row(th, place, "Supersampling", "supersampling", launcher_model_supersampling_label(m), 120))
            launcher_model_cycle_supersampling(m);
        hover_tip_delayed("Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): "
                          "present quality via GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests.");
    }
    if (button_row(th, place, "Fullscreen", "fullscreen", launcher_model_fullscreen_label(m), 120))
        launcher_model_cycle_fullscreen(m);
    if (g.display_layout_count > 0 &&
        button_row(th, place, "Screen layout", "screen_layout", launcher_model_display_layout_label(m), 180))
        launcher_model_cycle_display_layout(m);
    // Exactly one filtering row is drawn. The three-state scaling filter takes precedence, then
    // texture filtering, and the plain linear checkbox serves games that offer neither.
    if (g.sharp_fractional_offered) {
        if (button_row(th, place, "Scaling filter", nullptr, launcher_model_scaling_filter_label(m), 180))
            launcher_model_cycle_scaling_filter(m);
    } else if (g.texture_filter_offered) {
        if (button_row(th, place, "Texture filtering", nullptr, launcher_model_texture_filter_label(m), 120))
            launcher_model_toggle_texture_filter(m);
    } else if (check_row(th, place, "Linear filtering", "##filter", s.linear_filter)) {
        launcher_model_toggle_filter(m);
    }
    if (g.antialias_offered && button_row(th, place, "Antialiasing", "antialiasing", launcher_model_aa_label(m), 90))
        launcher_model_cycle_aa(m);
    if (g.fmv_filter_offered) {
        row_label(th, place, "FMV filtering");
        // With antialiasing offered and set to 0, the row shows a disabled "Nearest" whatever
        // fmv_filter holds. The stored choice is not changed, so it returns once antialiasing is
        // on. A game without the antialiasing offer always gets the working button.
        if (g.antialias_offered && s.antialias == 0) {
            ImGui::BeginDisabled();
            scoped_button("fmv_filter", "Nearest", 120);
            ImGui::EndDisabled();
            tooltip_any("Antialiasing is off, so video is presented with hard pixels.");
        } else if (scoped_button("fmv_filter", launcher_model_fmv_filter_label(m), 120)) {
            launcher_model_cycle_fmv_filter(m);
        }
    }
    if (g.affine_filter_offered &&
        check_row(th, place, "Affine background smoothing", "##affine_filter", s.affine_filter))
        launcher_model_toggle_affine_filter(m);
    // A label column of 0 tells the shader row to place its controls straight after the label, as
    // the other rows of this layout do.
    draw_shader_row_at(m, th, 0);
    if (g.perspective_texturing_offered) {
        if (check_row(th, place, "Perspective textures", "##persptex", s.perspective_texturing))
            launcher_model_toggle_perspective_texturing(m);
        // The hover test refers to the item drawn last, so it has to stay directly after the
        // checkbox row.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Interpolates textures with perspective, which stops large floors and walls from "
                              "warping as the camera moves.\n\nApplied only to polygons the runtime can prove came "
                              "from the 3D pipeline, so 2D art and menus are left alone.");
    }
    if (g.screen_kind_offered &&
        button_row(th, place, "Screen model", nullptr, launcher_model_screen_kind_label(m), 220))
        launcher_model_cycle_screen_kind(m);
    // Interpolation rows are hidden while renderer is 0. The stored frame_interp is kept, so the
    // rows come back with their former state when another renderer is chosen.
    if (g.frame_interp_offered && s.renderer != 0) {
        if (check_row(th, place, "Frame interpolation", "##fi", s.frame_interp))
            launcher_model_toggle_frame_interp(m);
        // This reads the setting after the checkbox above has been handled, so the target row
        // appears in the same frame in which interpolation is switched on.
        if (s.frame_interp &&
            button_row(th, place, "Presentation target", nullptr, launcher_model_interp_fps_label(m), 150))
            launcher_model_cycle_interp_fps(m);
    }
    if (g.vsync_mode_offered) {
        if (button_row(th, place, "VSync", nullptr, launcher_model_vsync_label(m), 120))
            launcher_model_cycle_vsync(m);
        hover_tip_delayed("On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately "
                          "\xE2\x80\x94 lowest display latency, may tear.\nAdaptive: vsync while the game keeps up, "
                          "immediate when it drops below the refresh rate.\n\nThe runtime still paces frames to the "
                          "console's own rate either way, so Off does not run the game fast.");
    }
    if (g.skip_fmv_offered && check_row(th, place, "Skip FMVs", "##skipfmv", s.skip_fmv))
        launcher_model_toggle_skip_fmv(m);
    if (g.rewind_offered) {
        if (check_row(th, place, "Rewind", "##rewind_enabled", s.rewind_enabled))
            launcher_model_toggle_rewind_enabled(m);
        hover_tip_delayed("Rewind the last few seconds of play (F8, or Select+R3).\nOff by default: it keeps "
                          "whole-machine snapshots in memory,\nwhich costs hundreds of MB and a capture every few "
                          "frames.\nTurning it off frees that immediately.");
        // The state is taken once, after the rewind checkbox. Both rows stay visible while rewind
        // is off but cannot be clicked, and each BeginDisabled has its EndDisabled whether or not
        // the state is set.
        const bool off = !s.rewind_enabled;
        row_label(th, place, "Rewind buffer");
        ImGui::BeginDisabled(off);
        if (ImGui::Button(launcher_model_rewind_depth_label(m), ImVec2(100, 30)))
            launcher_model_cycle_rewind_depth(m);
        ImGui::EndDisabled();
        hover_tip_delayed("How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nEach one is a few MB of "
                          "machine state.\nTakes effect on the next launch.");
        row_label(th, place, "Rewind interval");
        ImGui::BeginDisabled(off);
        // The button's text is just a number, so the scope gives it an identity that does not
        // depend on that text alone.
        ImGui::PushID("rewind_interval");
        if (ImGui::Button(launcher_model_rewind_interval_label(m), ImVec2(100, 30)))
            launcher_model_cycle_rewind_interval(m);
        ImGui::PopID();
        ImGui::EndDisabled();
        hover_tip_delayed("Frames between rewind snapshots (1 / 4 / 8 / 12 / 15).\nFMV still densifies toward 4 "
                          "when this is sparser.\nTakes effect on the next launch.");
    }
    if (g.hdpack_offered) {
        bool on = s.hdpack_enabled != 0;
        if (ImGui::Checkbox("HD textures", &on))
            launcher_model_toggle_hdpack(m);
        ImGui::SameLine(0, 14);
        char shown[192];
        // Only the folder's own name is shown, shortened to the width left on the line. The
        // tooltip below gives the whole path.
        elide_left(s.hdpack_dir[0] ? last_component(s.hdpack_dir) : "(none selected)",
                   ImGui::GetContentRegionAvail().x, shown, sizeof shown);
        text_colored(th->text_dim, shown);
        if (s.hdpack_dir[0] && ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", s.hdpack_dir);
    }
}

void draw_compact_display(LauncherModel* m, const LauncherTheme* th)
{
    const TavrixLauncherCGameInfo& g = m->info;
    TavrixLauncherCSettings& s = m->settings;
    // The label column is as wide as the widest label among the measured rows. Optional labels
    // count only when they are offered, so a long one that is not shown does not push the controls
    // to the right.
    float widest = ImGui::CalcTextSize("Linear filtering").x;
    const auto measure = [&](bool offered, const char* text) {
        if (offered)
            widest = std::max(widest, ImGui::CalcTextSize(text).x);
    };
    measure(g.sharp_fractional_offered, "Scaling filter");
    measure(g.affine_filter_offered, "Affine background smoothing");
    measure(g.shader_offered, "Shader");
    measure(g.integer_scale_offered, "Integer scaling");
    // The 18 is the space between the widest label and the controls. A widest label of 110 puts
    // the controls 128 from the start of the row.
    RowPlace place{true, 0, 18 + widest, th->space_m};
    if (button_row(th, place, "Window scale", "window_scale", launcher_model_scale_label(m), 120))
        launcher_model_cycle_scale(m);
    if (button_row(th, place, "Fullscreen", "fullscreen", launcher_model_fullscreen_label(m), 120))
        launcher_model_cycle_fullscreen(m);
    if (g.display_layout_count > 0 &&
        button_row(th, place, "Screen layout", "screen_layout", launcher_model_display_layout_label(m), 180))
        launcher_model_cycle_display_layout(m);
    if (g.integer_scale_offered && check_row(th, place, "Integer scaling", "##intscale", s.integer_scale))
        launcher_model_toggle_integer_scale(m);
    if (g.sharp_fractional_offered) {
        if (button_row(th, place, "Scaling filter", nullptr, launcher_model_scaling_filter_label(m), 180))
            launcher_model_cycle_scaling_filter(m);
    } else if (check_row(th, place, "Linear filtering", "##filter", s.linear_filter)) {
        launcher_model_toggle_filter(m);
    }
    if (g.affine_filter_offered &&
        check_row(th, place, "Affine background smoothing", "##affine_filter", s.affine_filter))
        launcher_model_toggle_affine_filter(m);
    draw_shader_row_at(m, th, place.label_col);
    if (g.hdpack_offered) {
        bool on = s.hdpack_enabled != 0;
        if (ImGui::Checkbox("HD texture pack", &on))
            launcher_model_toggle_hdpack(m);
        ImGui::SameLine(0, 14);
        char shown[192];
        // The text gets what remains after the 78 wide Browse button and one small gap, but at
        // least 50. With 400 available and a gap of 8, that is 314.
        elide_left(s.hdpack_dir[0] ? s.hdpack_dir : "(not set)",
                   std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - th->space_s), shown, sizeof shown);
        text_colored(th->text_dim, shown);
        // Browse is placed from the right edge of the content region, so it does not shift with
        // the length of the path text.
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 78);
        if (ImGui::Button("Browse", ImVec2(78, 30))) {
            char folder[512];
            // The folder buffer is used only when the picker reports success; otherwise the
            // current folder stays.
            if (launcher_pick_folder("Select HD pack folder (contains hires.txt)", folder, sizeof folder))
                launcher_model_set_hdpack_dir(m, folder);
        }
    }
}

// ---- Shader presets ----------------------------------------------------------------------

std::vector<ShaderPresetEntry> g_shader_presets;
// The number of patterns is passed to the file picker as a literal 2, so that call must change
// along with this list.
const char* const kShaderPatterns[] = {"*.glsl", "*.glslp"};

fs::path shader_folder()
{
    // The path is relative, so it is resolved against the process's working directory.
    return fs::path("assets") / "shaders";
}

void draw_shader_row_at(LauncherModel* m, const LauncherTheme* th, float label_col)
{
    if (!m || !m->info.shader_offered)
        return;
    const float start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    text_colored(th->text_dim, launcher_i18n_text("Shader"));
    if (label_col > 0)
        ImGui::SameLine(start + label_col);
    else
        ImGui::SameLine(0, th->space_m);
    // The folder is scanned again whenever this row is drawn, so presets that were added or
    // removed show up without a restart. The scan replaces the list, so nothing may hold an entry
    // across this call.
    refresh_shader_presets();
    const char* path = m->settings.shader_path;
    // A path that matches no scanned entry is shown as "Custom". The comparison is on exact text,
    // so a file reached through the picker by an absolute path counts as custom even when it lies
    // in the shader folder.
    const char* preview = path[0] ? "Custom" : "None";
    for (const ShaderPresetEntry& e : g_shader_presets)
        if (e.path == path) {
            preview = e.label.c_str();
            break;
        }
    std::string preview_text = preview; // the list is rebuilt while the combo is open
    // The combo takes the width left after the three buttons (78, 72 and 64) and three gaps, but
    // at least 120. With 600 available and gaps of 8, it is 362 wide.
    ImGui::SetNextItemWidth(std::max(120.0f, ImGui::GetContentRegionAvail().x - 78 - 72 - 64 - 3 * th->space_s));
    if (ImGui::BeginCombo("##shader_preset", preview_text.c_str())) {
        refresh_shader_presets();
        if (ImGui::Selectable("None", !path[0]))
            launcher_model_clear_shader_path(m);
        for (size_t i = 0; i < g_shader_presets.size(); ++i) {
            const ShaderPresetEntry& e = g_shader_presets[i];
            // Labels may repeat, since "a-b.glsl" and "a_b.glsl" both become "A B". The index
            // keeps the two entries apart.
            ImGui::PushID(int(i));
            if (ImGui::Selectable(e.label.c_str(), e.path == m->settings.shader_path))
                launcher_model_set_shader_path(m, e.path.c_str());
            hover_tip_delayed(e.path.c_str());
            ImGui::PopID();
        }
        // The extra entry is there only to show the current state. It is disabled because there is
        // no listed preset behind it that could be chosen.
        if (m->settings.shader_path[0] && preview_text == "Custom") {
            ImGui::BeginDisabled();
            ImGui::Selectable("Custom", true);
            ImGui::EndDisabled();
        }
        ImGui::EndCombo();
    }
    if (m->settings.shader_path[0])
        hover_tip_delayed(m->settings.shader_path);
    ImGui::SameLine(0, th->space_s);
    if (ImGui::Button("Browse", ImVec2(78, 30))) {
        char picked[512];
        // The picked path goes through the same operation as a preset, so it also sets the filter
        // mode and renderer that a shader needs.
        if (launcher_pick_file("Select GLSL shader", kShaderPatterns, 2, "GLSL shader (.glsl .glslp)", picked,
                               sizeof picked))
            launcher_model_set_shader_path(m, picked);
    }
    ImGui::SameLine(0, th->space_s);
    if (ImGui::Button("Folder", ImVec2(72, 30))) {
        // Dear ImGui 1.86 has no open-in-shell hook, so the folder is only made.
        std::error_code ec;
        // The error-code form reports failure without throwing, and an existing folder is not an
        // error. The result is not examined, so a failure leaves the row as it was.
        fs::create_directories(shader_folder(), ec);
    }
    hover_tip_delayed("Open assets/shaders to add presets.");
    ImGui::SameLine(0, th->space_s);
    // The condition is evaluated once, before the button, so clearing the path on the click does
    // not upset the pairing with EndDisabled. It already reflects a shader picked earlier in this
    // frame.
    ImGui::BeginDisabled(!m->settings.shader_path[0]);
    if (ImGui::Button("Clear", ImVec2(64, 30)))
        launcher_model_clear_shader_path(m);
    ImGui::EndDisabled();
}

// ---- Audio ---------------------------------------------------------------------------------

const char* const* output_devices(const LauncherModel* m, int* count)
{
    *count = m->info.audio_extra_labels ? m->info.audio_extra_count : 0;
    // The count is 0 whenever the labels are missing, so a caller may rely on the count alone to
    // decide that there is no device list.
    return static_cast<const char* const*>(m->info.audio_extra_labels);
}

} // namespace

// ---- Decisions -------------------------------------------------------------------------------

bool display_full_layout(const LauncherModel* m)
{
    if (!m)
        return false;
    const TavrixLauncherCGameInfo& g = m->info;
    // A single one of these offers selects the full layout. These are the settings whose rows
    // exist only in draw_full_display, so an offer left out of this test would have no row in the
    // compact layout.
    return g.window_size_offered || g.renderer_offered || g.supersampling_offered || g.antialias_offered ||
           g.texture_filter_offered || g.screen_kind_offered || g.fmv_filter_offered || g.frame_interp_offered ||
           g.skip_fmv_offered || g.perspective_texturing_offered || g.rewind_offered || g.vsync_mode_offered;
}

bool display_panel_rich(const LauncherModel* m)
{
    if (!m)
        return false;
    const TavrixLauncherCGameInfo& g = m->info;
    // This adds the optional rows that the compact layout can also draw. When the result is false,
    // the panel holds just the scale, fullscreen and linear filtering rows, which is why a box of
    // fixed height is enough for it.
    return display_full_layout(m) || g.shader_offered || g.sharp_fractional_offered || g.affine_filter_offered ||
           g.integer_scale_offered || g.hdpack_offered || g.display_layout_count > 0;
}

bool audio_panel_rich(const LauncherModel* m)
{
    if (!m)
        return false;
    int devices = 0;
    output_devices(m, &devices);
    // A sample rate and a volume row do not count here; one further kind of row makes the panel
    // size itself to its content.
    return m->info.spu_hq_offered || m->info.language_count >= 1 || devices >= 1;
}

// Bit i stands for hotkey i. A profile supplies its own mask, cut to 16 bits; without one, 0x07FF
// lists hotkeys 0 to 10.
int hotkeys_listed(const LauncherModel* m)
{
    // The game-information record carries no light-sensor offer, so the three sensor
    // hotkeys are never added.
    return m && m->profile ? m->profile->hotkey_mask & 0xFFFF : 0x07FF;
}

int hotkey_columns(float avail)
{
    // Each column needs 280 units. A width of 600 gives 2, a width of 100 gives 0 and is raised to
    // 1, and 1200 gives 4 and is cut to 3. The lower bound matters because a table needs at least
    // one column.
    return std::clamp(int(avail / 280), 1, 3);
}

// Decides where each panel goes without drawing anything; draw_settings carries the plan out.
// Video takes the left column and audio the right, suitable other panels stack in list order, and
// hotkeys take the full width unless they were stacked. Without a profile or a panel list, the
// plan comes back empty.
SettingsPlan settings_plan(const LauncherModel* m)
{
    SettingsPlan plan;
    if (!m || !m->profile || !m->profile->settings_panels)
        return plan;
    const char* const* list = m->profile->settings_panels;
    plan.left = find_composed(list, "video", m);
    plan.right = find_composed(list, "audio", m);
    const LauncherPanel* hotkeys = find_composed(list, "hotkeys", m);
    const bool psx = profile_is(m, "psx");
    bool hotkeys_done = false;
    // The list ends at a null pointer, while an empty name inside it is merely skipped. Video and
    // audio are passed over because they already have their columns.
    for (const char* const* name = list; *name; ++name) {
        if (!**name || std::strcmp(*name, "video") == 0 || std::strcmp(*name, "audio") == 0)
            continue;
        const bool is_hotkeys = std::strcmp(*name, "hotkeys") == 0;
        // Outside the psx profile, hotkeys are never stacked, so they are left for the full-width
        // place below.
        if (is_hotkeys && !psx)
            continue;
        const LauncherPanel* row = find_composed(list, *name, m);
        // Other panels stack only when they belong to column 1. On psx, hotkeys stack whatever
        // their column says.
        if (!row || !(row->column == 1 || (psx && is_hotkeys)))
            continue;
        plan.stacked.push_back(row);
        hotkeys_done = hotkeys_done || is_hotkeys;
    }
    // The flag keeps the hotkeys panel from being drawn twice, once in the stack and once across
    // the bottom.
    if (hotkeys && !hotkeys_done)
        plan.full_width = hotkeys;
    return plan;
}

// Turns a path inside the shader folder into a readable name: "crt/my-filter_v2.glsl" loses its
// extension, then its separators, and ends as "Crt My Filter V2".
std::string shader_preset_label(const std::string& relative)
{
    std::string label = relative;
    const size_t slash = label.find_last_of('/');
    const size_t dot = label.find_last_of('.');
    // A dot counts as the start of an extension only after the last slash. In "v1.2/scan" the dot
    // belongs to the folder, so nothing is cut. This has to happen before the loop below replaces
    // the slashes.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        label.erase(dot);
    for (char& c : label)
        if (c == '-' || c == '/' || c == '_')
            c = ' ';
    bool start = true;
    for (char& c : label) {
        // Only ASCII letters are raised, so the bytes of a UTF-8 name pass through unchanged.
        if (start && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        // The cast is needed because isspace is undefined for negative char values, which
        // non-ASCII bytes can produce.
        start = std::isspace(static_cast<unsigned char>(c)) != 0;
    }
    return label;
}

void refresh_shader_presets()
{
    // The old entries go first, so a missing folder leaves an empty list and not the previous one.
    g_shader_presets.clear();
    const fs::path folder = shader_folder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || ec)
        return;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    // Stepping with an error code avoids an exception. An error ends the walk, and the entries
    // collected up to then are kept and sorted.
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // The type check has its own error variable. Sharing ec would let one unreadable entry end
        // the whole walk, where now it is only skipped.
        if (!it->is_regular_file(type_ec) || type_ec)
            continue;
        std::string ext = it->path().extension().string();
        // The extension is lowered for the comparison only, so "SCAN.GLSL" is accepted and its
        // stored path keeps the original case.
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".glsl" && ext != ".glslp")
            continue;
        std::error_code rel_ec;
        const fs::path rel = fs::relative(it->path(), folder, rel_ec);
        if (rel_ec || rel.empty())
            continue;
        bool hidden = false;
        // A part that begins with '_' or '.' hides the file, at any depth: "_lib/common.glsl" and
        // "crt/.draft.glsl" are both left out. The check uses the relative path, so the names of
        // the folders above do not matter.
        for (const fs::path& part : rel) {
            const std::string p = part.string();
            hidden = hidden || (!p.empty() && (p[0] == '_' || p[0] == '.'));
        }
        if (hidden)
            continue;
        // The label comes from the relative path and the stored path includes the folder. Both use
        // forward slashes on every platform, which shader_preset_label relies on when it looks for
        // '/'.
        g_shader_presets.push_back({shader_preset_label(rel.generic_string()), it->path().generic_string()});
    }
    // Sorting is by label alone, and the order of entries with equal labels is not fixed.
    std::sort(g_shader_presets.begin(), g_shader_presets.end(),
              [](const ShaderPresetEntry& a, const ShaderPresetEntry& b) { return a.label < b.label; });
}

// This hands out the live list, not a copy. The next refresh invalidates references to its
// entries, and the shader row refreshes whenever it is drawn.
const std::vector<ShaderPresetEntry>& shader_presets()
{
    return g_shader_presets;
}

// ---- Panels ----------------------------------------------------------------------------------

void draw_display_controls(LauncherModel* m, const LauncherTheme* th)
{
    eyebrow_tracked(launcher_i18n_text("DISPLAY"));
    if (display_full_layout(m))
        draw_full_display(m, th);
    else
        draw_compact_display(m, th);
}

void panel_video_draw(LauncherModel* m, const LauncherTheme* th)
{
    if (display_panel_rich(m)) {
        // The result says only whether to draw the content; the matching end call is made in both
        // cases.
        if (begin_fit_child("disp", 0, true))
            draw_display_controls(m, th);
        end_fit_child("disp");
    } else {
        if (ImGui::BeginChild("disp", ImVec2(0, 0), true,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
            draw_display_controls(m, th);
        // Dear ImGui requires EndChild after BeginChild even when the latter returned false, so
        // the call stands outside the condition.
        ImGui::EndChild();
    }
}

void draw_audio_controls(LauncherModel* m, const LauncherTheme* th)
{
    eyebrow_tracked(launcher_i18n_text("AUDIO"));
    const bool hq = m->info.spu_hq_offered != 0;
    // The long SPU label widens the column only when its row is shown. The lambda below then
    // starts every control of these rows at the same offset.
    const float label_col =
        18 + std::max(ImGui::CalcTextSize("Sample rate").x, hq ? ImGui::CalcTextSize("High-quality SPU").x : 0.0f);
    const auto label = [&](const char* text) {
        const float start = ImGui::GetCursorPosX();
        ImGui::AlignTextToFramePadding();
        text_colored(th->text_dim, launcher_i18n_text(text));
        ImGui::SameLine(start + label_col);
    };
    // Without a profile the sample rate row is shown; only a profile that asks for it hides the
    // row.
    if (!(m->profile && m->profile->hide_sample_rate)) {
        label("Sample rate");
        if (ImGui::Button(launcher_model_freq_label(m), ImVec2(120, 30)))
            launcher_model_cycle_freq(m);
    }
    label("Volume");
    int step = 0;
    stepper("vol", m->settings.volume, "%", &step);
    // The stepper reports a change through step and does not write the volume itself. Zero means
    // no click, and the model operation keeps the sum within 0 to 100.
    if (step)
        launcher_model_volume_delta(m, step);
    int count = 0;
    const char* const* devices = output_devices(m, &count);
    if (count > 0 && devices) {
        label("Output device");
        ImGui::SetNextItemWidth(-1);
        if (ImGui::BeginCombo("##audiodev", launcher_model_audio_device_label(m))) {
            // An empty audio_device stands for the system default, so this entry is marked when no
            // name is stored, and choosing it passes no name.
            if (ImGui::Selectable("(system default)", !m->settings.audio_device[0]))
                launcher_model_set_audio_device(m, nullptr);
            for (int i = 0; i < count; ++i) {
                // Unnamed devices are skipped, as an empty name could not be told apart from the
                // system default.
                if (!devices[i] || !devices[i][0])
                    continue;
                // Two devices may report the same name, so the index gives each entry its own
                // identity. The stored choice is a name, so entries with equal names are marked as
                // selected together.
                ImGui::PushID(i);
                if (ImGui::Selectable(devices[i], std::strcmp(devices[i], m->settings.audio_device) == 0))
                    launcher_model_set_audio_device(m, devices[i]);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    if (hq) {
        label("High-quality SPU");
        bool on = m->settings.spu_hq != 0;
        if (ImGui::Checkbox("##spuhq", &on))
            launcher_model_toggle_spu_hq(m);
    }
    if (m->info.msu1_offered) {
        bool on = m->settings.msu1_enabled != 0;
        if (ImGui::Checkbox("Enable MSU-1 music", &on))
            launcher_model_toggle_msu1(m);
        // The game-information record carries no MSU-1 help text, so no "(?)" is shown.
        ImGui::SameLine(0, 14);
        char shown[192];
        elide_left(m->settings.msu1_dir[0] ? m->settings.msu1_dir : "(not set)",
                   std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - th->space_s), shown, sizeof shown);
        text_colored(th->text_dim, shown);
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 78);
        if (ImGui::Button("Browse", ImVec2(78, 30))) {
            char folder[512];
            if (launcher_pick_folder("Select MSU-1 music folder", folder, sizeof folder))
                launcher_model_set_msu1_dir(m, folder);
        }
    }
    // The row also appears for a single language, where a click leaves the choice as it is.
    if (m->info.language_count >= 1) {
        ImGui::Dummy(ImVec2(0, 6));
        eyebrow_tracked(launcher_i18n_text("LOCALIZATION"));
        ImGui::AlignTextToFramePadding();
        text_colored(th->text_dim, launcher_i18n_text("Language"));
        ImGui::SameLine(0, th->space_m);
        if (ImGui::Button(launcher_model_language_label(m), ImVec2(140, 30)))
            launcher_model_cycle_language(m);
    }
}

void panel_audio_draw(LauncherModel* m, const LauncherTheme* th)
{
    if (audio_panel_rich(m)) {
        if (begin_fit_child("audio", 0, true))
            draw_audio_controls(m, th);
        end_fit_child("audio");
    } else {
        if (ImGui::BeginChild("audio", ImVec2(0, 0), true,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
            draw_audio_controls(m, th);
        ImGui::EndChild();
    }
}

void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* th)
{
    if (begin_fit_child("hotkeys", 0, true)) {
        eyebrow_tracked(launcher_i18n_text("HOTKEYS"));
        const int shown = hotkeys_listed(m);
        // The width is read inside the child, so the column count fits the panel itself and not
        // the window around it.
        const int columns = hotkey_columns(ImGui::GetContentRegionAvail().x);
        float name_w = 0;
        // The widest name is found first, over the listed hotkeys only, because the loop below
        // needs it to line up the buttons.
        for (int i = 0; i < kHotkeyCount; ++i)
            if (shown >> i & 1)
                name_w = std::max(name_w, ImGui::CalcTextSize(launcher_hotkey_name(i)).x);
        if (ImGui::BeginTable("hk", columns)) {
            for (int i = 0; i < kHotkeyCount; ++i) {
                // The shift binds tighter than &, so this tests bit i of the mask.
                if (!(shown >> i & 1))
                    continue;
                ImGui::TableNextColumn();
                // Several hotkeys can show "(unbound)" at once, so the index is needed to give
                // each button its own identity.
                ImGui::PushID(i);
                const char* name = launcher_hotkey_name(i);
                ImGui::AlignTextToFramePadding();
                text_colored(th->text_dim, name);
                // The gap makes up for the length of each name. With a widest name of 100 and a
                // name of 60 the gap is 56, so the button starts 116 from the name's start, as it
                // does on every row of the column.
                ImGui::SameLine(0, name_w + 16 - ImGui::CalcTextSize(name).x);
                // Both parts are needed: hotkey_index alone may still name a hotkey after its
                // capture has ended.
                const bool capturing = m->hotkey_capture && m->hotkey_index == i;
                bool clicked;
                if (capturing) {
                    ImGui::PushStyleColor(ImGuiCol_Button, col(th->accent));
                    clicked = ImGui::Button("[ press... ]", ImVec2(130, 0));
                    // The accent colour is removed before the next button, so only the hotkey
                    // being captured stands out.
                    ImGui::PopStyleColor();
                } else {
                    clicked = ImGui::Button(m->hotkey_label[i][0] ? m->hotkey_label[i] : "(unbound)", ImVec2(130, 0));
                }
                // The click is handled after the branches, so a click on the button that already
                // waits for a key starts the capture again.
                if (clicked)
                    launcher_model_begin_hk_capture(m, i);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }
    end_fit_child("hotkeys");
}

void panel_input_draw(LauncherModel* m, const LauncherTheme* th)
{
    if (begin_fit_child("input", 0, true)) {
        eyebrow_tracked(launcher_i18n_text("INPUT"));
        bool first = true;
        // Each row calls this before drawing. Space is added before every row except the first one
        // shown, so a missing row leaves no empty gap at the top.
        const auto gap = [&] {
            if (!first)
                ImGui::Dummy(ImVec2(0, th->space_s));
            first = false;
        };
        const auto wrapped_tip = [](const char* text) {
            // The tip is built by hand so that the long text can wrap at 320. The tooltip and wrap
            // calls must be closed in reverse order.
            if (!hover_delay_passed())
                return;
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(320);
            ImGui::TextUnformatted(text);
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        };
        if (launcher_model_multitap_available(m)) {
            gap();
            bool on = launcher_model_multitap_enabled(m) != 0;
            // The operation flips the setting, so it runs only when the box now differs from the
            // model. This keeps the two in step and avoids a flip in the wrong direction.
            if (ImGui::Checkbox("Multitap", &on) && on != (launcher_model_multitap_enabled(m) != 0))
                launcher_model_toggle_multitap(m);
            wrapped_tip("Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native "
                        "controller ports. Netplay lobbies with 3 or more players always use multitap.");
        }
        if (launcher_model_multitap_analog_available(m)) {
            gap();
            bool on = launcher_model_multitap_analog_enabled(m) != 0;
            if (ImGui::Checkbox("Multitap analog (hack)", &on) &&
                on != (launcher_model_multitap_analog_enabled(m) != 0))
                launcher_model_toggle_multitap_analog(m);
            wrapped_tip("Allow DualShock sticks on multitap tap seats (not faithful \xE2\x80\x94 many titles expect "
                        "digital taps). Saved to game.toml / settings. Netplay hosts can enforce this for the "
                        "lobby.");
        }
        if (launcher_model_virtual_stylus_available(m)) {
            gap();
            bool on = launcher_model_virtual_stylus_enabled(m) != 0;
            if (ImGui::Checkbox("Virtual Stylus", &on) && on != (launcher_model_virtual_stylus_enabled(m) != 0))
                launcher_model_toggle_virtual_stylus(m);
        }
    }
    end_fit_child("input");
}

void draw_settings(LauncherModel* m, const LauncherTheme* th)
{
    // The plan copes with a missing profile by itself, but the next test reads m directly, so the
    // caller must pass a model that is not null.
    const SettingsPlan plan = settings_plan(m);
    if (!m->profile || !m->profile->settings_panels)
        return;
    const float gap = th->space_m;
    // Two equal columns share the width left after one gap: 1016 available with a gap of 16 gives
    // 500 each.
    const float w = (ImGui::GetContentRegionAvail().x - gap) * 0.5f;
    // Screen positions are remembered because stacked panels move the cursor by hand, and the code
    // must later find its way back to the left edge.
    const float left_x = ImGui::GetCursorScreenPos().x;
    float left_bottom = 0, right_bottom = 0, right_x = 0;
    // Draws one column and returns the screen position of its lower edge. Rich panels grow with
    // their content, while the others get a transparent box 240 high. The edge is read right after
    // the child ends, while the child is still the last item.
    const auto column = [&](const char* id, const LauncherPanel* row, bool rich) {
        if (rich) {
            begin_fit_child(id, w, false, true);
            launcher_panel_draw(row, m, th);
            end_fit_child(id);
        } else {
            ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
            ImGui::BeginChild(id, ImVec2(w, 240), false);
            // The transparent colour is needed only as the child begins. Removing it at once lets
            // the panel drawn inside use the normal child background.
            ImGui::PopStyleColor();
            launcher_panel_draw(row, m, th);
            ImGui::EndChild();
        }
        return ImGui::GetItemRectMax().y;
    };
    if (plan.left)
        left_bottom = column("set_l", plan.left, display_panel_rich(m));
    if (plan.right) {
        if (plan.left)
            ImGui::SameLine(0, gap);
        // The position is read after SameLine, so it is the true left edge of this column. With no
        // left panel, audio starts at the left edge itself.
        right_x = ImGui::GetCursorScreenPos().x;
        right_bottom = column("set_r", plan.right, audio_panel_rich(m));
    }
    for (const LauncherPanel* row : plan.stacked) {
        if (plan.right) {
            // Each stacked panel goes under the previous one in the right column. right_bottom
            // moves down after every panel, so the next position depends on the order of these
            // steps.
            ImGui::SetCursorScreenPos(ImVec2(right_x, right_bottom + gap));
            char id[48];
            // The panel's name makes each child's identity distinct, since two children with one
            // name would share their state. snprintf cuts a name that is too long for the buffer.
            std::snprintf(id, sizeof id, "set_r_%s", row->name);
            begin_fit_child(id, w, false, true);
            launcher_panel_draw(row, m, th);
            end_fit_child(id);
            right_bottom = ImGui::GetItemRectMax().y;
        } else {
            // With no right column there is nothing to stack under, so the panel is drawn in the
            // normal flow of the window.
            launcher_panel_draw(row, m, th);
        }
    }
    if (!plan.stacked.empty() && plan.right) {
        // The cursor was last set for the right column, so it is brought back to the left edge,
        // below the lower of the two columns. With lower edges at 400 and 520 and a gap of 16, the
        // next panel starts at 536.
        ImGui::SetCursorScreenPos(ImVec2(left_x, gap + std::max(left_bottom, right_bottom)));
        // An empty item at the new position makes the window count it as content after the manual
        // cursor move.
        ImGui::Dummy(ImVec2(0, 0));
    }
    // This comes last so that the panel lies under both columns and everything stacked in them.
    if (plan.full_width)
        launcher_panel_draw(plan.full_width, m, th);
}
