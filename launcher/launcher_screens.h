// What the launcher screens share among themselves: the theme pointer and textures the
// frame loop loads, the panel registry and the small widgets every screen draws with, and
// the entry of each screen. Internal to the screens (it brings in Dear ImGui).
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_platform_sdl2.h"
#include "launcher/launcher_window.h"

// ---- Textures and state of the frame loop --------------------------------------------

extern LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark, g_cart[5];
extern LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;
extern LauncherPadInfo g_pads[8];
extern int g_pad_count;
extern const LauncherTheme* g_th;
// One-frame requests from the dashboard to the panels it draws into a column of their own.
extern bool g_game_fill_h;
extern bool g_save_fill_h;

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme);
const char* launcher_backend_name();

// ---- Colours ----------------------------------------------------------------------------

inline ImVec4 col(const float c[4])
{
    return ImVec4(c[0], c[1], c[2], c[3]);
}
inline ImU32 col32(const float c[4], float alpha_scale = 1.0f)
{
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], c[3] * alpha_scale));
}

// ---- Panel registry -------------------------------------------------------------------

struct LauncherPanel {
    const char* name;
    int view;
    int column;
    bool (*available)(const LauncherModel* model);
    void (*draw)(LauncherModel* model, const LauncherTheme* theme); // null: drawn by a later screen
};

const LauncherPanel* find_composed(const char* const* list, const char* name, const LauncherModel* model);
const LauncherPanel* launcher_panels_all();
const LauncherPanel* launcher_panel_find(const char* name);
bool launcher_panel_available(const LauncherPanel* row, const LauncherModel* model);
void launcher_panel_draw(const LauncherPanel* row, LauncherModel* model, const LauncherTheme* theme);

// Other consoles' panels: Transfer Pak tiles and popup, solar sensor, save row.
void panel_tpak_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_tpak_tile(LauncherModel* model, const LauncherTheme* theme, int port);
void draw_tpak_modal(LauncherModel* model, const LauncherTheme* theme);
// What a port's tile and popup show of its cartridge: the picture (an index of g_cart: the
// inspected art 1-4, else 0, the empty cartridge), the name ("Empty" without a cartridge;
// the inspected title, else the cartridge's file name) and the save line of the popup.
int tpak_art_index(const LauncherModel* model, int port);
std::string tpak_cartridge_name(const LauncherModel* model, int port);
std::string tpak_save_line(const LauncherModel* model, int port);
void panel_solar_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_save_row(LauncherModel* model, const LauncherTheme* theme);

bool avail_identity(const LauncherModel* m);
bool avail_save(const LauncherModel* m);
bool avail_tpak(const LauncherModel* m);
bool avail_system(const LauncherModel* m);
bool avail_solar(const LauncherModel* m);
bool avail_input(const LauncherModel* m);

// ---- Shared widgets ----------------------------------------------------------------------

void state_mark(bool flag, const LauncherTheme* theme);
void eyebrow_tracked(const char* caption);
void elide_left(const char* text, float width, char* out, size_t out_size);
void image_fit_centered(const LauncherTexture& texture, float box_w, float box_h, float avail_w);
void stepper(const char* id, int value, const char* suffix, int* out_delta);
// The width a button or field needs to show its whole text (with the frame padding on
// both sides), at least `least`: sizes given in points stay as they are unless the font
// needs more.
float fitted_width(const char* text, float least);
// Text in a colour.
void text_colored(const float c[4], const char* text);
void text_wrapped_colored(const float c[4], const char* text);
// A tooltip for the item just drawn, shown also while it is disabled.
void tooltip_any(const char* text);
// The media noun, "ROM" when the host gave none.
const char* media_noun(const LauncherModel* m);
// The game title, "this game" when empty.
const char* game_title(const LauncherModel* m);
bool profile_is(const LauncherModel* m, const char* id);
bool profile_disc_based(const LauncherModel* m);

// ---- File requests ----------------------------------------------------------------------

enum class BuiltinPickerKind { Game = 0, Bios = 1, ToolchainZip = 2, DiscSlot = 3 };
extern int g_disc_slot_target;
extern char g_pick_buf[512];
void request_file_picker(LauncherModel* model, BuiltinPickerKind kind, const char* title,
                         const char* const* patterns, int pattern_count, const char* filter_label, bool in_wizard);
void request_bios_picker(LauncherModel* model, const char* title, bool in_wizard);
// Whether the built-in picker is open (inside the wizard when `in_wizard`).
bool builtin_picker_open(bool in_wizard);
// The built-in picker's contents for one frame (`popup`: they sit in a modal popup, which
// they close on confirm or cancel); and that popup over the views, while the picker is
// open outside the wizard.
void draw_builtin_rom_picker_contents(LauncherModel* model, const LauncherTheme* theme, bool popup);
void draw_builtin_picker_popup(LauncherModel* model, const LauncherTheme* theme);

// ---- Screens ---------------------------------------------------------------------------

void draw_ui(LauncherModel* model, const LauncherTheme* theme, float window_width);
void draw_footer(LauncherModel* model, const LauncherTheme* theme);
void draw_dashboard(LauncherModel* model, const LauncherTheme* theme, float window_width);
void draw_verdict_block(LauncherModel* model, const LauncherTheme* theme, float width);
void draw_settings(LauncherModel* model, const LauncherTheme* theme);
void draw_assist_tools(LauncherModel* model, const LauncherTheme* theme);
void draw_credits(LauncherModel* model, const LauncherTheme* theme);
void draw_rom_patch(LauncherModel* model, const LauncherTheme* theme);
void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme* theme);
void panel_game_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_save_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_identity_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_system_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_system_controls(LauncherModel* model, const LauncherTheme* theme);
void draw_memcard_slot(LauncherModel* model, const LauncherTheme* theme, int slot);
// The settings view's panels.
void panel_video_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_display_controls(LauncherModel* model, const LauncherTheme* theme);
void panel_audio_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_audio_controls(LauncherModel* model, const LauncherTheme* theme);
void panel_hotkeys_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_input_draw(LauncherModel* model, const LauncherTheme* theme);
// The controller panel, its player cards and the controller configuration view.
void panel_controller_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_player_panel(LauncherModel* model, const LauncherTheme* theme, int player, float width);
void draw_source_selectables(LauncherModel* model, int player);
void panel_controller_config_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_controller_config_view(LauncherModel* model, const LauncherTheme* theme);
// The text of a pad binding code (48 bytes) and the short name of a controller button.
void settings_pad_label(int32_t code, char out[48]);
const char* settings_pad_button_label(int button);

