// The debug server's PC probes and cycle watch, fed by the dispatcher's hook for every
// translated function it enters, and the call-focus trace.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

// Server start: PSX_VQ_INTRO_PROBE and PSX_PC_PROBE fill the probe table ("durezavor:
// pc_probe armed (%d pcs)" when it holds any), the call-focus trace is allocated and the
// dispatch hook filled; stop unhooks it.
void debug_probes_start();
void debug_probes_stop();
// Adds addresses (separated by commas, spaces, tabs or line feeds; automatic base; masked
// to 29 bits; 0 and duplicates skipped; 16 at most) to the probe table.
void pc_probe_parse_list(const char* text);
// A translated function entered: probe hits and the cycle watch.
void debug_server_trace_dispatch(u32 address);
// The cycle watch's step for one address, then the one-shot address-range break: 1 when
// the break fired for pc (it captures the context's call registers and disarms). Nothing
// pauses; the caller decides what a hit means.
int debug_server_dirty_break_maybe_pause(u32 pc, CPUState* ctx);

// The address-range break: armed for [lo, hi) by the dirty_break commands.
struct DirtyBreak {
    bool active = false;
    u32 lo = 0, hi = 0;
    u64 hits = 0;
    u32 target = 0, ra = 0, a[4] = {}, sp = 0, frame = 0;
};
// Arms for [lo, hi) with the captured values cleared (the hit count stays).
void debug_dirty_break_arm(u32 lo, u32 hi);
void debug_dirty_break_clear();
const DirtyBreak& debug_dirty_break();
