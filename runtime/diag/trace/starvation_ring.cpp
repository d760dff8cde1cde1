// The starvation ring is kept as empty calls for the frontend's start-up, and nothing is
// recorded. The watchdog's machine hooks (the serial port's sample, the device service's
// check, the host frame's heartbeat) stay at their inert answers.
#include "runtime/diag/trace/trace_rings.h"

void starvation_ring_record(u32, u32, u32, u32) {}
void starvation_ring_dump() {}
void starvation_ring_reset() {}
u64 starvation_ring_total()
{
    return 0;
}
int starvation_ring_get(u64, void*)
{
    return 0;
}

