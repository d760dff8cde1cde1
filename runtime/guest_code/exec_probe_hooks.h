// The execution probes' hooks in the RAM-code dispatcher and the interpreter: the site
// counters of the two hot game entries, the call/return watch's ring of interpreted JALR
// calls (window g_callret_lo/g_callret_hi, exec_probes.h) and the single-record
// instruction log's marker.
#pragma once

#include "runtime/platform/diag_ring.h"
#include "runtime/platform/psx_types.h"

inline constexpr u32 kCallretRingEntries = 64;

struct CallretEntry {
    // At the call (after its delay slot).
    u64 cycle;
    u32 frame;
    u32 pc;
    u32 target;
    u32 sp;
    u32 ra;
    u32 r16;
    u32 r19;
    u32 outcome;  // 0 while the call runs; then a code of guest_code_services.h
    u32 static_dispatches;
    u32 interp_runs;
    u32 freeze_watch;
    // At the end.
    u32 end_pc;
    u32 end_ra;
    u32 end_sp;
    u32 end_r16;
    u32 end_r19;
    u32 end_r2;
    u32 bail;
    u32 escape_pending;
    u32 escape_reason;
    u32 in_handler;
    u32 static_dispatches_delta;
    u32 interp_runs_delta;
    u32 freeze_watch_delta;
    u32 current_function;
};
extern DiagRing<CallretEntry, kCallretRingEntries> g_callret_ring;

// The instruction log's one record, as a marker leaves it.
struct InsnLogRecord {
    u32 a;
    u32 value;
    u32 frame;
    u8 kind;  // b - 56
    u8 reserved[3];
    u32 pc;
    u32 word;
    u32 sp;
    u32 ra;
};
extern InsnLogRecord g_dirty_ram_insn_log;
extern u64 g_dirty_ram_insn_log_seq;

// A marker in the instruction log (unless the log is frozen).
void dirty_ram_log_marker(u32 a, u32 value, u32 b);

// The last control-flow record and the last block record of the interpreter, each with the
// count of records written. Nothing records them yet, so their counts stay 0; the
// diagnostics read them as they are.
struct FlowLogRecord {
    u32 pc;
    u32 target;
    u32 ra;
    u32 a[4];
    u32 sp;
    u32 frame;
};
struct BlockLogRecord {
    u32 target;
    u32 ra;
    u32 a[4];
    u32 sp;
    u32 t[3];
    u32 frame;
};
extern FlowLogRecord g_dirty_ram_flow_log;
extern u64 g_dirty_ram_flow_log_seq;
extern BlockLogRecord g_dirty_ram_block_log;
extern u64 g_dirty_ram_block_log_seq;
