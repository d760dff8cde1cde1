/*
 * Appends one cycle-stamped and frame-stamped record to the device ring while it is armed;
 * otherwise it returns at once.
 */
#include "runtime/core/machine_services.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/diag/trace_rings_internal.h"

using namespace trace_rings;

void device_trace_note(u32 source, u32 detail)
{
    if (!g_device_armed) [[likely]]
        return;
    g_device_ring.append(DeviceTraceEntry{g_device_ring.sequence(), psx_get_cycle_count(), u32(s_frame_count), source, detail});
}
