/*
 * Stamps a later stage into the newest latency record; with an empty ring or an unknown stage it
 * does nothing.
 */
#include "runtime/diag/latency_ring_internal.h"

void latency_ring_mark(int stage)
{
    LatencyRecord* r = latency_ring::g_ring.newest(0);
    if (r == nullptr)
        return;
    switch (stage) {
    case 1: r->paced = latency_ring::now(); break;
    case 2: r->swap_begin = latency_ring::now(); break;
    case 3: r->swap_end = latency_ring::now(); break;
    default: break;
    }
}
