// Small drawing helpers of the settings and controller screens: a child region whose
// height follows its content (Dear ImGui 1.86 has no auto-resizing child, so the height
// drawn last frame is kept per id) and tooltips shown after the normal hover delay (1.86
// has no delayed hover test). Internal to the screens (it brings in Dear ImGui).
#pragma once

#include <imgui.h>

namespace screen_kit {

// Opens the child at the height its content took last frame; true when it is visible.
bool begin_fit_child(const char* id, float width, bool border, bool clear_background = false);
// Closes it and keeps the content's height for the next frame.
void end_fit_child(const char* id);
// Whether the item just drawn has been hovered for the normal delay (also while disabled).
bool hover_delay_passed();
// A tooltip for the item just drawn once the hover delay passed.
void hover_tip_delayed(const char* text);

} // namespace screen_kit
