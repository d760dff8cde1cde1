// The exit trace psx_cps_exit_trace.json: where the guest stood when the run ended (pc,
// ra, sp), the last function entries of the function-entry trace, and forty words of the
// guest stack around sp.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/frontend_seams.h"

struct CPUState;

inline constexpr uint64_t kExitTraceTail = 128;
inline constexpr uint64_t kFnTraceRingEntries = 4194304;

// Where the trace reads the function-entry trace from.
struct FnTraceSource {
    uint64_t (*seq)();
    FnTraceEntry (*entry)(uint64_t ring_index);
};

// The trace's text; stack words are read through the context's read-word handler.
std::string exit_trace_json(const CPUState& ctx, const FnTraceSource& source);
// Writes it to the file; nothing is written or reported when the file cannot be opened.
void write_exit_trace(const char* path, const CPUState& ctx, const FnTraceSource& source);
