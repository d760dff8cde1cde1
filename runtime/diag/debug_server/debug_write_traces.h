// The debug server's write traces (the stores into watched physical ranges) and their
// recorder, which the bus calls through the machine's hooks while the traces are armed.
#pragma once

#include "runtime/platform/psx_types.h"

inline constexpr u32 kWtraceEntries = 262144;
inline constexpr u32 kWtraceAllEntries = 4194304;
inline constexpr u32 kWtraceTransEntries = 1048576;
inline constexpr u32 kWtraceBootEntries = 262144;

struct WriteEntry {
    u64 seq;
    u32 addr, old, nw, ra, func, pc, cpu_pc, sp, v0, v1, a0, a1, a2, a3, t0, t1;
    u32 s[6];
    u32 frame;
    u8 w;
    i8 dma_ch;
};
struct WriteAllEntry {
    u64 seq;
    u32 addr, nw, pc, ra, frame;
    u8 w;
};
struct WriteTransEntry {
    u64 seq;
    u32 addr, old, nw, pc, func, ra, sp, s0, s1, s2, s3, stk20, stk40, frame;
    u8 w;
};

// Server start: the 22 preset ranges, the traces (allocated once, totals reset), the
// recorder hooked in and armed; stop unhooks and disarms.
void debug_write_traces_start();
void debug_write_traces_stop();
// The recorder: a store of width bytes at a physical address, old and new values.
void debug_server_trace_write_check(u32 address, u32 old_value, u32 new_value, u32 width);
