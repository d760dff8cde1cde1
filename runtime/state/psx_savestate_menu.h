// The save-state menu as one 640 x 480 ARGB image, redrawn only when something changed;
// the frontend runs the menu's input and says what is open and selected.
#pragma once

#include <cstdint>

inline constexpr int kSaveMenuWidth = 640;
inline constexpr int kSaveMenuHeight = 480;

void psx_savestate_menu_set_state(int open, int selected);
void psx_savestate_menu_note_slots_changed();
bool psx_savestate_menu_needs_present();
// Closed: null, 0, 0 and false. Open: the image (redrawn when dirty), 640, 480, true.
bool psx_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height);
// For tests: whether the next fetch redraws.
int psx_savestate_menu_dirty();
