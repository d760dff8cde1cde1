// The controller screens' decisions that do not need a frame: the card grid, the input
// sources a player may pick, and which binding table the configuration view shows. The
// drawing is in launcher_controller_view.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LauncherModel;

// Cards per row for n players in the available width (at least one).
int controller_cards_per_row(float available_width, float gap, int players);

// One gamepad entry of a player's input-source list.
struct SourceRow {
    std::string guid;
    std::string name;   // the display name ("Controller" for an empty or generic one)
    std::string text;   // what the entry shows ("name (disconnected)" when unplugged)
    int32_t instance = 0;
    bool connected = false;
    bool selected = false;
    bool disabled = false; // another visible player has it
};
// The gamepads of the list, without duplicates, at most 32 (remembered PS1 pads first).
std::vector<SourceRow> controller_source_rows(const LauncherModel* model, int player);

enum class BindingTable { PsxKeyboard, PsxGamepad, Generic };
BindingTable controller_binding_table(const LauncherModel* model, int player);

// The text of a pad-capture status line of the PS1 grids, and of a key capture.
std::string psx_capture_status(const LauncherModel* model, bool wait_release);

// The child regions the configuration view draws for its player, in order: "cfg_src",
// "cfg_tpak", "cfg_mouse", "cfg_motion", "cfg_camera", then, unless the host hides the
// bindings, "cfg_binds", "cfg_zapper" and "cfg_assist_binds", each only where it applies.
std::vector<std::string> controller_config_sections(const LauncherModel* model);
// Whether an enabled mod feature drives the 3D camera (the first enabled feature that says
// so; the provider must offer both the count and the record).
bool controller_camera_feature_enabled(const LauncherModel* model);
