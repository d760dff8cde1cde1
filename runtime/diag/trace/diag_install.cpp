// The diagnostics' side of the machine's upward hooks: the machine, its devices and the
// host frame reach every recorder through g_machine_hooks, never by name, so this is the
// one place that hands them the real ones. The debug server's hooks and the starvation
// watchdog's stay at their inert answers: this program records nothing there.
#include "runtime/diag/trace/diag_install.h"

#include "runtime/core/machine_hooks.h"
#include "runtime/core/wait_passes.h"
#include "runtime/diag/trace/audio_trace.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/latency_ring.h"
#include "runtime/diag/trace/trace_rings.h"

void diag_install_machine_hooks()
{
    MachineHooks& h = g_machine_hooks;
    h.fntrace_record = fntrace_record;
    g_wait_pass_observer = {fntrace_record, fntrace_passes_may_count, fntrace_passes_owed};
    h.fntrace_is_game_started = fntrace_is_game_started;
    h.parity_trace_note_write = parity_trace_note_write;
    h.card_data_writes_check = card_data_writes_check;
    h.parity_trace_is_armed = parity_trace_is_armed;
    h.parity_trace_record = parity_trace_record;
    h.card_data_writes_arm = card_data_writes_arm;
    h.card_read_summary_record = card_read_summary_record;
    h.device_trace_note = device_trace_note;
    h.event_ring_record = event_ring_record;
    h.event_ring_record_aux = event_ring_record_aux;
    h.audio_trace_event = audio_trace_event;
    h.audio_trace_pcm = audio_trace_pcm;
    h.audio_trace_set_tap_rate = audio_trace_set_tap_rate;
    h.audio_trace_note_frame = audio_trace_note_frame;
    h.psx_unknown_dispatch_record = psx_unknown_dispatch_record;
    h.psx_crash_trace_dump = psx_crash_trace_dump;
    h.psx_crash_trace_set_exit_origin = psx_crash_trace_set_exit_origin;
    h.crash_trace_dispatch_seq_get = crash_trace_dispatch_seq_get;
    h.crash_trace_dispatch_ring_get = crash_trace_dispatch_ring_get;
    h.latency_ring_frame_begin = latency_ring_frame_begin;
    h.latency_ring_mark = latency_ring_mark;
    h.latency_ring_restamp_input = latency_ring_restamp_input;
    machine_hooks_set_game_start_mark(fntrace_maybe_mark_game_started);
}
