// The debug server's I/O register traces and the frame recording's read watch, with the
// recorders the bus calls through the machine's hooks.
#pragma once

#include "runtime/platform/psx_types.h"

inline constexpr u32 kIoTraceEntries = 262144;
inline constexpr u32 kRecRecords = 400000;

struct IoEntry {
    u64 seq;
    u32 addr, val, func, pc, cpu_pc, ra, sp, a0, a1, a2, a3, sr, epc, i_stat, i_mask, frame;
    u8 w;
};
// A frame-recording record: kind 3 an I/O register read, 4 a RAM word read.
struct RecRecord {
    u32 kind, addr, value, pc, ra;
    u64 cycle;
};

// Server start: the two preset read ranges (the CD-ROM registers, interrupt status and
// mask), the traces (allocated once, totals reset), PSX_RECORD_FRAME and PSX_READ_WATCH,
// the recorders hooked in; stop unhooks them.
void debug_io_traces_start();
void debug_io_traces_stop();
// Reads are recorded inside the read ranges, writes all; the read watch records RAM word
// reads in its window during the chosen frame.
void debug_server_trace_mmio_read(u32 address, u32 value, u32 width);
void debug_server_trace_mmio_write(u32 address, u32 value, u32 width);
void debug_server_trace_ram_read_watch(u32 offset, u32 value);

// The frame the read watch records (negative: none), with its record count and overflow
// cleared; what it holds.
void debug_read_watch_arm(long long frame);
long long debug_read_watch_frame();
// The records in the order taken (null before the server's first start).
const RecRecord* debug_read_watch_records(u32* count, u64* overflow);

// The GP1 write trace (524,288 records, allocated at the first server start, emptied at
// every start): every word the bus writes to the GPU's control port while the server runs.
// Kept with the GPU commands (debug_commands_gpu.cpp).
inline constexpr u32 kGp1TraceEntries = 524288;
void debug_gp1_trace_start();
void debug_gp1_trace_record(u32 value);
