// The entry points through which other subsystems change what the frontend owns:
//   - the mod runtime's built-in plugins select display aspect, pacing, interpolation,
//     FMV skipping, bezel artwork, load acceleration and disc speed (each returns 1 when
//     accepted, 0 with its rejection message), and register per-frame hooks;
//   - machine state tells the frontend about saves and loads, so it can say so and reset
//     everything that must not survive a jump in guest time;
//   - the debug server reads and toggles a few video settings.
// Guest thread only; the mod settings normally run while start-up activates the plugins.
#pragma once

#include <cstdint>

// psx_mod_set_disc_speed, psx_mod_set_load_acceleration, psx_mod_set_bezel_artwork.
#include "runtime/mods/mod_services.h"

extern "C" {
int psx_mod_set_fixed_display_aspect(uint32_t num, uint32_t den);
// The same for 16:9 (the netplay local-viewport options use it).
int psx_mod_set_fixed_display_aspect_16_9();
int psx_mod_set_adaptive_display_aspect(uint32_t max_num, uint32_t max_den);
// 0: uncapped guest and host frames; 60..1000: both periods 1000 / rate ms.
int psx_mod_set_native_vblank_rate(uint32_t rate);
// 0: as many presents as the panel refreshes; 60..1000 presents per second.
int psx_mod_set_frame_interpolation(uint32_t presents_per_second);
// 0 linear crossfade, 1 motion-adaptive clarity.
int psx_mod_set_frame_interpolation_blend(uint32_t blend);
int psx_mod_set_auto_skip_fmv(uint32_t on);

// Appends a hook the host frame calls once per frame, in registration order (null is
// ignored; hooks cannot be removed).
void mod_register_frame_hook(void (*hook)());
}

// The registered frame hooks, each once, in order.
void mod_frame_hooks_run();

// ---- Video settings (also for the debug server) ----
int psx_smooth_60fps_set(int on);
// The strength is kept only within 0..1; returns the on flag passed on.
int psx_video_set_scanlines(int on, float strength);
int psx_video_get_scanlines(float* strength);
// Each output may be null; the path is "(null)" without a game configuration.
void debug_get_fmv_config(int* enabled, uint32_t* total_table, uint32_t* movie_id, uint32_t* no_xa_hold,
                          const char** config_path);
// Native widescreen on or off at run time; applied at once once widescreen is engaged.
int psx_ws_set_native_wide(int on);
int psx_ws_get_native_wide();

// ---- Machine-state events ----
// The on-screen message of a finished save or load (slot counted from 1 in the text).
void psx_frontend_on_savestate_notify(int is_load, int slot, int ok);
// After a savestate or rewind snapshot was restored.
void psx_frontend_on_savestate_loaded();
// After a self-check (or netplay rollback) snapshot was restored.
void psx_frontend_on_rb_snap_loaded();

// The input guard after a menu, the rewind browser or a load: nothing reaches the pads
// for 90 ms, nor for 700 ms while a confirming key is held.
void set_savestate_input_guard();
