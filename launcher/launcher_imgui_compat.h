// What the screens use of Dear ImGui beyond the 1.86 series this system builds with, in
// the same shape: a text link that opens its address, and the colour slot names the
// newer series renamed. Only the screens include it (ImGui is a heavy header).
#pragma once

#include <imgui.h>

namespace launcher_compat {

// The newer series' navigation-cursor colour slot (links take their colour as an argument).
inline constexpr ImGuiCol kColNavCursor = ImGuiCol_NavHighlight;

// The newer series' "navigation cursor always visible" setting, for the frame just begun:
// called after NewFrame, the focused item keeps its navigation frame even once the mouse
// has moved or clicked.
void ShowNavCursorThisFrame();

// A text drawn in the link colour, underlined while hovered; a click opens the address
// (http and https only) in the browser. True when it was clicked.
bool TextLinkOpenURL(const char* label, const char* url, const float link_color[4]);

} // namespace launcher_compat
