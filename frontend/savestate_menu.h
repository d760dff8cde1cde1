// The two modal screens of the host frame: the save-state menu (pick one of 12 slots,
// save or load it) and the rewind browser (machine state's, stepping back through recent
// snapshots). Each runs as a loop inside the host frame on the guest thread, so the game
// is paused simply because the frame does not return; the last picture is presented again
// every 8 ms. Leaving either, and a load, set the short input guard the pad sampler reads.
#pragma once

#include <cstdint>

extern int savestate_menu_open;
extern int savestate_menu_slot;               // 0..11, kept while closed
extern int savestate_menu_open_key;           // key that opened the menu (0: the pad chord)
extern int savestate_menu_ignore_toggle_release;

inline constexpr int kSaveStateSlots = 12;

// Acts on the selected slot: save (non-zero) or load.
void savestate_menu_submit(int save);
// Opens the menu (key: the key code that opened it, 0 for the pad chord) or closes it
// with "Save states closed".
void savestate_menu_show(int key);
void savestate_menu_close();

// The modal loops; each returns when its screen has closed.
void savestate_menu_run();
void rewind_browser_run();

void savestate_menu_reset();
