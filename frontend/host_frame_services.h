// What the host frame, the presenters and the modal menus call in subsystems that own
// machine state and diagnostics: save-state slots, the rewind browser and its overlay,
// the determinism self-check, the input-to-present latency ring, the audio trace and the
// freeze watchdog. One declaration each, with the owner's names; the frontend calls them
// through their libraries' records (state_entries.h, diag_entries.h, which start filled
// with the real functions) and the watchdog's heartbeat through the machine's hooks.
#pragma once

#include <cstdint>

// ---- Machine state: save-state slots ----
// Request a save or load of slot 0..11 at the next safe point: 1 accepted, 0 refused.
int savestate_request_save(int slot);
int savestate_request_load(int slot);
// 1 when the slot's state file exists.
int savestate_slot_exists(int slot);
// The save-state menu overlay: shown (open) with the slot selected, or hidden.
void psx_savestate_menu_set_state(int open, int slot);
// The slot list changed (a save succeeded).
void psx_savestate_menu_note_slots_changed();

// ---- Machine state: the rewind browser ----
int psx_rewind_toggle();
int psx_rewind_is_open();
// Once per host frame: the ring's capture, then the overlay's timing.
void psx_rewind_note_frame();
void psx_rewind_present_tick(uint32_t now_ms);
// The browser's navigation with what is held now.
void psx_rewind_nav_held(int left, int right, int confirm, int cancel, uint32_t now_ms);

// ---- Machine state: the determinism self-check ----
void psx_selfcheck_flush_load();
// 1 while the self-check replays recorded input (the pads are then its own).
int psx_selfcheck_replay_input();
// 1 with the word to press when the self-check mashes input this frame.
int psx_selfcheck_mash_override(uint16_t* word_out);
// The frame's record; the flag says more than two pads would be sampled.
void psx_selfcheck_finish_frame(int multitap_flag);
int psx_selfcheck_resim_active();
int psx_selfcheck_input_locked();

// ---- Diagnostics ----
// The input-to-present latency ring: a record per frame, stamped at 1 (after pacing),
// 2 (before the present) and 3 (after it); the input time moves when pads are read again.
void latency_ring_frame_begin();
void latency_ring_mark(int stage);
void latency_ring_restamp_input();
// The audio trace's frame stamp.
void audio_trace_note_frame(uint64_t frame);
// Tells the freeze watchdog that the main thread is alive while it waits.
void starvation_watchdog_heartbeat();
// Why the run is ending, for the crash and exit reports.
void psx_crash_trace_set_exit_origin(const char* origin);
