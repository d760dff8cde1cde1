// The diagnostics' side of the upward hooks: the machine, the run layer and the devices
// reach every recorder through their hooks records, never by name, so this is the one
// place that hands them the real ones. (The libraries above diagnostics call the
// recorders they need through diag_entries.h.) The debug server's hooks and the starvation
// watchdog's stay at their inert answers: this program records nothing there.
#include "runtime/diag/trace/diag_install.h"

#include "runtime/cdrom/cdrom_hooks.h"
#include "runtime/core/core_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/sio/sio_hooks.h"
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
    machine_hooks_set_fntrace_record(fntrace_record);
    g_wait_pass_observer = {fntrace_record, fntrace_passes_may_count, fntrace_passes_owed};
    h.fntrace_is_game_started = fntrace_is_game_started;
    h.parity_trace_note_write = parity_trace_note_write;
    h.card_data_writes_check = card_data_writes_check;
    h.device_trace_note = device_trace_note;
    h.event_ring_record_aux = event_ring_record_aux;
    h.audio_trace_event = audio_trace_event;
    h.audio_trace_pcm = audio_trace_pcm;
    machine_hooks_set_game_start_mark(fntrace_maybe_mark_game_started);
    // The run layer's parity trace, unresolved transfers and crash trace.
    CoreHooks& c = g_core_hooks;
    c.parity_trace_is_armed = parity_trace_is_armed;
    c.parity_trace_record = parity_trace_record;
    c.psx_unknown_dispatch_record = psx_unknown_dispatch_record;
    c.psx_crash_trace_dump = psx_crash_trace_dump;
    c.crash_trace_dispatch_seq_get = crash_trace_dispatch_seq_get;
    c.crash_trace_dispatch_ring_get = crash_trace_dispatch_ring_get;
    // The devices' own records: the memory cards', the CD-ROM's plain event record and the
    // GPU presenter's latency stages.
    g_sio_hooks.card_data_writes_arm = card_data_writes_arm;
    g_sio_hooks.card_read_summary_record = card_read_summary_record;
    g_cdrom_hooks.event_ring_record = event_ring_record;
    g_gpu_host_hooks.latency_ring_mark = latency_ring_mark;
}
