// The starvation ring and watchdog are kept as empty calls: the serial port, the host frame
// and the device service still call them, and nothing is recorded.
#include "runtime/diag/trace_rings.h"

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
