// The recorders the libraries above diagnostics call by name: the game-start flag, the
// audio trace, the exit origin of the run report and the latency ring (the host frame, the
// debug server, the mod runtime, machine state and the host audio). They link this library
// and call the recorders through this record, which starts filled with the real ones; a
// test fills an entry with its double instead of replacing the function at link time.
// The machine and its devices, below, reach the same recorders through their own hooks.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

struct DiagEntries {
    // ---- Game start ----
    int (*fntrace_is_game_started)();
    // ---- Audio trace (audio_trace.h, diag_services.h) ----
    void (*audio_trace_event)(u16 kind, i32 a, u32 b);
    void (*audio_trace_pcm)(int tap, const int16_t* frames, int count);
    void (*audio_trace_set_tap_rate)(int tap, int32_t rate);
    void (*audio_trace_note_frame)(uint64_t frame);
    // ---- The run report's exit origin ("sigterm", "sdl_window_close", ...) ----
    void (*psx_crash_trace_set_exit_origin)(const char* origin);
    // ---- The latency ring (latency_ring.h) ----
    void (*latency_ring_frame_begin)();
    void (*latency_ring_mark)(int stage);
    void (*latency_ring_restamp_input)();
};

extern DiagEntries g_diag_entries;

// The record with the real recorders (what g_diag_entries starts as).
DiagEntries diag_entries_real();
