// The entries of machine state the host frame calls each frame and from its menus: the
// slots and their requests, the save-state menu, the rewind browser and the self-check's
// frame steps. The frontend links machine state and calls them through this record, which
// starts filled with machine state's own functions; a test of the host frame fills an
// entry with its double instead of replacing the function at link time.
#pragma once

#include <cstdint>

struct StateEntries {
    // ---- Slots: the requests the guest thread serves at its next safe point ----
    int (*savestate_request_save)(int slot);
    int (*savestate_request_load)(int slot);
    int (*savestate_slot_exists)(int slot);
    // ---- The save-state menu ----
    void (*psx_savestate_menu_set_state)(int open, int slot);
    void (*psx_savestate_menu_note_slots_changed)();
    // ---- The rewind browser ----
    int (*psx_rewind_toggle)();
    int (*psx_rewind_is_open)();
    void (*psx_rewind_note_frame)();
    void (*psx_rewind_present_tick)(uint32_t now_ms);
    void (*psx_rewind_nav_held)(int left, int right, int confirm, int cancel, uint32_t now_ms);
    // ---- The self-check's steps of a host frame ----
    void (*psx_selfcheck_flush_load)();
    int (*psx_selfcheck_replay_input)();
    int (*psx_selfcheck_mash_override)(uint16_t* word_out);
    void (*psx_selfcheck_finish_frame)(int multitap_flag);
    int (*psx_selfcheck_resim_active)();
    int (*psx_selfcheck_input_locked)();
};

extern StateEntries g_state_entries;

// The record with machine state's own functions (what g_state_entries starts as).
StateEntries state_entries_real();
