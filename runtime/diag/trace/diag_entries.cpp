/*
 * Builds the record of real recorders as a constant, starts the global record from it and hands
 * out copies, so a test that replaced an entry can put the real one back.
 */
#include "runtime/diag/trace/diag_entries.h"

#include "runtime/diag/trace/audio_trace.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/latency_ring.h"

namespace {

constexpr DiagEntries s_real = {
    .fntrace_is_game_started = fntrace_is_game_started,
    .audio_trace_event = audio_trace_event,
    .audio_trace_pcm = audio_trace_pcm,
    .audio_trace_set_tap_rate = audio_trace_set_tap_rate,
    .audio_trace_note_frame = audio_trace_note_frame,
    .psx_crash_trace_set_exit_origin = psx_crash_trace_set_exit_origin,
    .latency_ring_frame_begin = latency_ring_frame_begin,
    .latency_ring_mark = latency_ring_mark,
    .latency_ring_restamp_input = latency_ring_restamp_input,
};

} // namespace

// constinit fills this at compile time, so even another file's static constructor finds the
// pointers set.
constinit DiagEntries g_diag_entries = s_real;

DiagEntries diag_entries_real()
{
    return s_real;
}
