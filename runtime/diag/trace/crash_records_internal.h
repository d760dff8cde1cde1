/*
 * Exposes the unknown-dispatch ring and its histogram, so that the run report can read the ring
 * directly.
 */
#pragma once

#include "runtime/diag/trace/crash_trace.h"
#include "runtime/platform/diag_ring.h"

namespace crash_records {

struct UnknownSlot {
    u32 phys;
    u64 count;
};
extern DiagRing<UnknownDispatchEntry, kUnknownDispatchEntries> g_unknown;
extern UnknownSlot g_unknown_unique[kUnknownHistogramSlots];
extern int g_unknown_unique_count;

} // namespace crash_records
