// How the displayed area of guest VRAM becomes one presented host frame at the end of the
// host frame: one of four present kinds (0 blank, 1 native 4:3, 2 native widescreen,
// 3 projected widescreen), drawn by the OpenGL renderer straight from its VRAM or wide
// target, or composed on the CPU into the staging buffer first (24-bit movie frames always
// are) and handed to OpenGL or to SDL's renderer. Also the optional 60-frame smoothing and
// frame blend, the widescreen projection's upkeep, the present history ring, the staging
// of 24-bit frames (with two black frames at the cut-over into a movie, hiding stale
// VRAM), and the still present while the game is paused.
//
// Every composition stays within the staging buffer (sdl_pixel_buf_pixels pixels).
// Guest thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/machine/present_ring_entry.h"

struct GpuDisplayInfo;

// ---- Present history ring (4,096 entries) ----

// Appends an entry and returns it (the caller may patch kind, fallback and source width).
PresentRingEntry* present_ring_commit(uint8_t kind, uint16_t display_w, uint16_t display_h, uint16_t source_w);
uint64_t present_ring_total();
// 1 and a copy of entry `seq` while it is below the total and within the ring's depth.
int present_ring_get(uint64_t seq, PresentRingEntry* out);

// ---- Widescreen projection ----
extern int g_ws_projection_mode;  // -1 work out again; 0 none, 1 projection, 2 native wide
extern int g_ws_projection_num, g_ws_projection_den;
// The mode for the display aspect: 0 for 4:3, 2 with native wide, else 1.
int widescreen_projection_mode(int num, int den);
// Applies mode and aspect to the GTE and the widescreen engine and remembers them.
void apply_widescreen_projection(int mode, int num, int den);
// Re-derives the mode from the display aspect and applies it when it changed (only once
// widescreen is engaged).
void refresh_widescreen_projection();

// ---- 24-bit frames ----
// The cut-over state is the host frame's (host_frame_state.h).
// The cut-over rule, once per presented frame.
void depth24_cutover_update(bool depth24);
// Composes a 24-bit frame: pitch x output height pixels (cut to capacity_px), the picture
// rows at the top row, the right edge blanked. Returns the rows composed.
int depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* buffer, int pitch, size_t capacity_px);

// ---- Temporal treatments ----
// 60-frame smoothing for games that draw every second vertical blank: a repeated picture
// arms it, the next changed one is shown as a 50/50 mix with the previous (a scene cut is
// not mixed). In place.
void smooth_60_present(uint32_t* buffer, int width, int height, bool allow);
void smooth_60_reset();
// PSX_FRAME_BLEND: each frame mixed 50/50 with the previous one (scale 1 only).
void frame_blend_apply(uint32_t* buffer, size_t pixels);

// ---- Presentation ----
// The presentation flags a state load resets are the host frame's (host_frame_state.h).
// The present of this host frame; 1 when it counts as presented.
int present_frame();
// The still present while the save-state menu or the rewind browser pauses the game.
void rewind_pause_present();
// Netplay presentation: gaps between session presents (kept in the host frame's state
// while PSX_NETPLAY_TIMING is on), and a held picture repeated at most once per frame
// period.
void netplay_note_present();
void netplay_hold_last_present_tick();

// Everything above back to its start-of-run state (the ring total only grows).
void present_paths_reset();
