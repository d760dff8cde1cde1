// The determinism self-check (opt-in, PSX_RB_SELFCHECK): at intervals a window takes a raw
// snapshot at a safe resume point, records a span of frames (pads and per-part digests),
// restores the snapshot and re-simulates the span from the recorded input, warm-up passes
// first, then three counted ones; the third compared with the second decides the verdict.
// Guest thread only; every event is one line on standard error.
#pragma once

#include <cstdint>

struct CPUState;

void psx_selfcheck_init(CPUState* ctx, uint32_t bios_checksum, uint32_t entry_pc);
int32_t psx_selfcheck_enabled();
int psx_selfcheck_defer_present();
int psx_selfcheck_resim_active();
int psx_selfcheck_input_locked();
int psx_selfcheck_replay_input();
void psx_selfcheck_note_pad(int port, uint16_t buttons, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, int analog);
int psx_selfcheck_mash_override(uint16_t* word);
// hold_off: more than two local pads while the multitap is not yet on.
void psx_selfcheck_finish_frame(int hold_off);
void psx_selfcheck_flush_load();
void psx_selfcheck_poll(CPUState* ctx, uint32_t resume_pc);

// For tests and the status line.
int psx_selfcheck_phase();
uint32_t psx_selfcheck_windows_passed();
uint32_t psx_selfcheck_windows_failed();
void psx_selfcheck_reset_for_tests();
