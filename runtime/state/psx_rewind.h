// Rewind: a raw machine snapshot every few frames (more often during movies) in the
// snapshot ring, keyed by frame, with a thumbnail each; a browser to step back through
// them; the restore on the guest thread at the next safe point. Guest thread only.
#pragma once

#include <cstdint>

struct CPUState;

inline constexpr int kRewindPanelWidth = 640;
inline constexpr int kRewindPanelHeight = 176;

void psx_rewind_set_enabled(int on);
void psx_rewind_set_interval(unsigned frames);
void psx_rewind_set_depth(unsigned snapshots);
void psx_rewind_configure(uint32_t bios_checksum, uint32_t entry_pc);
void psx_rewind_shutdown();
int psx_rewind_enabled();
void psx_rewind_note_frame();
// Performs a pending restore (does not return then) or a due capture.
void psx_rewind_poll(CPUState* ctx, uint32_t resume_pc);
int psx_rewind_toggle();
int psx_rewind_cancel();
int psx_rewind_accept();
int psx_rewind_move(int delta);
void psx_rewind_nav_held(int left, int right, int accept, int cancel, uint32_t now_ms);
void psx_rewind_present_tick(uint32_t now_ms);
float psx_rewind_slide();
int psx_rewind_is_open();
bool psx_rewind_needs_present();
bool psx_rewind_overlay_image(const uint32_t** pixels, int* width, int* height);

// The settings in effect (for tests and the status line).
uint32_t psx_rewind_interval();
uint32_t psx_rewind_fmv_interval();
uint32_t psx_rewind_depth();
int psx_rewind_count();
int psx_rewind_selected();
uint32_t psx_rewind_entry_tick(int index);
uint32_t psx_rewind_frame();
int psx_rewind_capture_due();
// Back to the unresolved start state (tests).
void psx_rewind_reset_for_tests();

// Snapping of the user's settings.
uint32_t psx_rewind_snap_interval(uint32_t frames);
uint32_t psx_rewind_snap_depth(uint32_t snapshots);
