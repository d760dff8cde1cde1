// The settings view's decisions that do not need a frame: which panels go where, which
// layout the display panel takes, which hotkeys are listed, the shader presets found on
// disk. The drawing itself is in launcher_settings_view.cpp (draw_settings and the panels).
#pragma once

#include <string>
#include <vector>

struct LauncherModel;
struct LauncherPanel;

// Where the settings view puts the profile's panels.
struct SettingsPlan {
    const LauncherPanel* left = nullptr;  // the display panel's column
    const LauncherPanel* right = nullptr; // the audio panel's column
    std::vector<const LauncherPanel*> stacked; // under the audio panel, in list order
    const LauncherPanel* full_width = nullptr; // hotkeys below both columns (not PS1)
};
SettingsPlan settings_plan(const LauncherModel* model);

bool display_full_layout(const LauncherModel* model);
bool display_panel_rich(const LauncherModel* model);
bool audio_panel_rich(const LauncherModel* model);

// Bit i set: hotkey i is listed.
int hotkeys_listed(const LauncherModel* model);
// Table columns for an available width (1-3).
int hotkey_columns(float available_width);

struct ShaderPresetEntry {
    std::string label;
    std::string path;
};
void refresh_shader_presets();
const std::vector<ShaderPresetEntry>& shader_presets();
// A preset's list name from its path below the presets folder ("crt/royale-v2_hd.glslp"
// becomes "Crt Royale V2 Hd").
std::string shader_preset_label(const std::string& relative_path);
