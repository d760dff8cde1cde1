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

// FPS readout: on or off as the DisplayPerf hotkey toggles it (a state load restarts its
// measurement: host_frame_fps_restart, host_frame_state.h).
void host_frame_toggle_fps_readout();
int host_frame_fps_readout_enabled();

// Rumble of player slot 0 or 1 for this frame.
void update_controller_rumble(int slot);

// The host frame's own state back to the start of a run.
void host_frame_reset_statics();
