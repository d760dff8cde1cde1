// The debug server's upward calls: what its movie, load-acceleration, presentation,
// screenshot and save-state commands reach in the frontend and in machine state, which sit
// above it. The frontend fills the record at start-up (frontend_install_hooks), with machine
// state's request functions among its entries; a test fills the ones it wants doubled.
// Unfilled, each answers as the feature would while off (no value, 0, a refusal).
#pragma once

#include "runtime/platform/psx_types.h"

struct PresentRingEntry;

// The frontend's turbo switches while the game loads, with their counters.
struct FrontendTurboReport {
    int loads_enabled; // a turbo runs while the game loads from CD
    u64 loads_frames;  // frames run in turbo
    int sink_enabled;  // during a turbo the SPU's audio is discarded
    int sink_active;   // audio is being discarded now
    u64 sink_frames;   // SPU frames rendered and discarded so far
};

struct DebugServerHooks {
    // ---- The frontend: what the movie and load-acceleration commands read ----
    // Each output may be null; the path is "(null)" without a game configuration.
    void (*debug_get_fmv_config)(int* enabled, u32* total_table, u32* movie_id, u32* no_xa_hold,
                                 const char** config_path);
    // Sets the turbo-loads and turbo-audio-sink switches given as 0 or 1 (any other value
    // leaves one as it is), then reports both with their counters.
    void (*frontend_turbo_switches)(i32 loads, i32 audio_sink, FrontendTurboReport* out);
    // ---- The frontend: what the presentation commands reach ----
    int (*psx_video_set_scanlines)(int on, float strength);
    int (*psx_video_get_scanlines)(float* strength);
    int (*psx_ws_set_native_wide)(int on);
    int (*psx_ws_get_native_wide)();
    // 0 when no screenshot can be taken (a headless run never presents).
    int (*present_shot_request)(const char* path);
    u32 (*present_shot_seq)();
    int (*present_shot_ok)();
    u64 (*present_ring_total)();
    // 1 and a copy of entry `seq` while it is below the total and within the ring's depth.
    int (*present_ring_get)(u64 seq, PresentRingEntry* out);
    // ---- Machine state: the save-state slots' requests ----
    int (*savestate_request_save)(int slot);
    int (*savestate_request_load)(int slot);
    // ---- The run's constraint: 1 while this machine may not save or load a state of its
    // own (the states are the host's, taken in step on every machine) ----
    int (*local_states_barred)();
};

extern DebugServerHooks g_debug_server_hooks;

// The inert record: what every entry answers while its owner has not filled it.
DebugServerHooks debug_server_hooks_none();
// Puts every entry back to its inert answer (a test that filled some, at its end).
void debug_server_hooks_reset();
