// The host frame: the frontend's work at every guest vertical blank, registered as the
// GPU's vertical-blank callback and run on the guest thread in the middle of guest
// execution. One call does what the host does once per guest frame: window events and
// hotkeys, the modal save-state menu and rewind browser, pad sampling into the serial
// port, rumble, the frame's audio, load acceleration, fast-forward and FMV skipping, frame
// pacing, mod frame hooks, the adaptive window aspect, presentation with a pending
// screenshot, the FPS readout and the diagnostic probes. The guest does not advance while
// it runs, so a modal menu pauses the game by not returning.
#pragma once

#include <cstdint>

struct HostFrameResult {
    int32_t netplay_active;   // a netplay session was active at the end of input handling
    int32_t present_skipped;  // headless, fast-forward, load acceleration or FMV skipping
    int32_t barrier_slot;     // the netplay barrier's argument; always -1
};

// The vertical-blank callback.
void sdl_vblank_present();
void sdl_vblank_present_body(HostFrameResult* result);

// The window was closed (or the run must end from inside a frame): the exit origin, the
// orderly shutdown and the end of the process with status 0.
void host_frame_quit(const char* origin);
// How the process ends; std::exit unless a test puts its own in place (null restores it).
extern void (*g_host_frame_exit)(int status);

// Both players' controllers closed (a rumbling one stopped first) and forgotten.
void host_frame_close_player_controllers();

// FPS readout: on or off as the DisplayPerf hotkey toggles it; a restart of the
// measurement (after a state load).
void host_frame_toggle_fps_readout();
void host_frame_fps_restart();
int host_frame_fps_readout_enabled();

// Rumble of player slot 0 or 1 for this frame.
void update_controller_rumble(int slot);

// The host frame's own state back to the start of a run.
void host_frame_reset_statics();
