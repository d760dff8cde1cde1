/*
 * Shares the latency ring and its clock among the recorder's sources.
 */
#pragma once

#include "runtime/diag/latency_ring.h"
#include "runtime/platform/diag_ring.h"

namespace latency_ring {
extern DiagRing<LatencyRecord, kLatencyRecords> g_ring;
uint64_t now();
} // namespace latency_ring
