/*
 * Opens a latency record per frame, stamping its input time; restamping overwrites that time in
 * the newest record.
 */
#include "runtime/diag/latency_ring_internal.h"

void latency_ring_frame_begin()
{
    const uint64_t index = latency_ring::g_ring.sequence();
    latency_ring::g_ring.append(LatencyRecord{latency_ring::now(), 0, 0, 0, index});
}

void latency_ring_restamp_input()
{
    if (LatencyRecord* r = latency_ring::g_ring.newest(0))
        r->input = latency_ring::now();
}
