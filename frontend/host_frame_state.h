// The host frame's state that its parts share: the frame pacer, the 24-bit cut-over and
// presentation flags the present paths keep and a state load resets, the netplay present
// gaps the FPS readout reports, and the FPS measurement a state load restarts. One record,
// owned by host_frame_state.cpp and reached by reference from the host frame and the parts
// below it (present paths, speed controls, frontend services), so none of them reaches
// into another's file state. Fields keep the names the frame's parts know them by.
// Guest thread only.
#pragma once

#include <cstdint>

#include "frontend/frame_pacing.h"

inline constexpr int kPresentGapSlots = 128;

struct HostFrameState {
    // The host frame's pacer; a state load restarts it by zeroing the deadline.
    FramePacer frame_pacer{};

    // 24-bit cut-over: staged frames still to blank (0..2), a pause in movie decoding was
    // seen, movie decoding was active last frame.
    int d24_cutover_blank = 0;
    int d24_saw_gap = 0;
    int d24_prev_mdec = 0;

    // The blank of a disabled display was presented; the next frame must be presented
    // whatever it shows (set after a state load).
    int disabled_frame_presented = 0;
    int force_present_after_load = 0;

    // Milliseconds between netplay presents, for the FPS readout's timing report.
    uint32_t present_gaps_ms[kPresentGapSlots] = {};
    int present_gaps_n = 0;

    // The FPS readout's measurement: counter time of the last report (0 starts a new
    // measurement) and the frame number then.
    uint64_t fps_last_time = 0;
    uint64_t fps_base_frame = 0;
};

extern HostFrameState g_host_frame_state;

// The FPS readout measures afresh from the next frame (after a state load, or when the
// readout is switched on).
void host_frame_fps_restart();
