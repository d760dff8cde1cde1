// Who sets the pace of presentation: the driver's vertical sync (the swap waits for the
// panel) or the wall-clock frame pacer, and at what period the pacer runs. Vertical sync
// may own the cadence only while the panel refreshes within 2% of the guest's frame rate;
// then the pacer also moves to the panel's period ("sync-to-host-refresh"), so one guest
// frame maps to one refresh. The panel is probed at most once a second, and at once when
// the window moves to another display.
//
// Also the SDL software present path (renderer, streaming texture, staging buffer), made
// on first need, and the rule that turns vertical sync off for good when SDL presents
// become very slow.
#pragma once

#include <cstdint>

struct SDL_Window;

extern double g_host_refresh_hz;             // the panel's refresh rate, 0 when unavailable
extern int g_host_refresh_display_idx;       // display of the last probe (-2 never probed)
extern uint64_t g_host_refresh_last_probe_ms;  // SDL tick of the last probe (0 never)
extern int g_present_vsync_disabled;         // SDL presents were too slow: vsync stays off
extern int g_present_slow_count;

// How the panel is probed: SDL's window display index, current display mode and 64-bit
// tick unless a test puts its own in place. refresh_hz returns 0 and the rate (0 when the
// mode reports none), or non-zero when the query failed.
struct DisplayProbe {
    int (*display_index)(SDL_Window* window);
    int (*refresh_hz)(int display, double* hz);
    uint64_t (*ticks_ms)();
};
extern DisplayProbe g_display_probe;
void display_probe_use_sdl();

// True when both rates are known and the panel is within 2% of the guest's rate.
bool present_refresh_matches(double host_hz, double guest_period_ms);
// The swap interval presentation should use now (0: no driver vsync).
int present_effective_swap_interval();
// 1 exactly when the effective swap interval is not 0.
int present_vsync_owns_cadence();
// Hands the swap interval to the OpenGL renderer, the SDL renderer and the latency ring.
void apply_present_cadence();
// Probes the panel (bit 0 of force: take the rate even when unchanged; no_throttle: probe
// even within the second) and re-derives g_frame_period_ms. Nothing without a window.
void refresh_host_display_cadence(int force, int no_throttle);
// The one-line start-up report of the cadence in force.
void present_cadence_report();

// SDL's renderer on the window for the software present path: the "opengl" driver hint,
// accelerated with present-vsync when asked, then without vsync, then SDL's own software
// renderer. Null when none can be made.
struct SDL_Renderer;
SDL_Renderer* create_present_renderer(SDL_Window* window, bool vsync);

// Makes sure the SDL present path exists: 0 when it does, -1 (after a message) when a
// piece could not be made.
int ensure_sw_sdl_present();
// An SDL present took `ms` milliseconds: from the third one above 250 ms vsync goes off.
void present_note_sdl_present_ms(double ms);

// Back to the state before the first probe (start-up of a run).
void present_cadence_reset();
