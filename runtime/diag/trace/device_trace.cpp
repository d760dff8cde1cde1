/*
 * Keeps a ring of device events, each stamped with its sequence number, cycle count and frame.
 * Notes are dropped until the trace is armed; disarming keeps what was recorded, and readers copy
 * it out by age.
 */
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/diag/trace/trace_rings_internal.h"

namespace trace_rings {
int g_device_armed = 0;
DiagRing<DeviceTraceEntry, kDeviceTraceEntries> g_device_ring;
} // namespace trace_rings

using namespace trace_rings;

void device_trace_arm(int on)
{
    g_device_armed = on != 0;
}

i32 device_trace_is_armed()
{
    return g_device_armed;
}

u64 device_trace_total()
{
    return g_device_ring.sequence();
}

void device_trace_reset()
{
    g_device_ring.clear();
}

u32 device_trace_get(DeviceTraceEntry* out, u32 count)
{
    if (out == nullptr || count == 0)
        return 0;
    // Takes the newest n entries but writes them oldest first: with 10 held and count 3,
    // newest(2), newest(1), newest(0).
    const u32 n = g_device_ring.size() < count ? g_device_ring.size() : count;
    for (u32 i = 0; i < n; ++i)
        out[i] = *g_device_ring.newest(n - 1 - i);
    return n;
}

const char* device_source_str(u32 source)
{
    static const char* const names[] = {"vblank", "gpu",    "cdrom", "dma", "timer0", "timer1",
                                        "timer2", "sio0",   "sio1",  "spu", "pio"};
    // The bound is the table's length, so a new name needs both changed.
    return source < 11 ? names[source] : "?";
}

void device_trace_note(u32 source, u32 detail)
{
    if (!g_device_armed) [[likely]]
        return;
    g_device_ring.append(DeviceTraceEntry{g_device_ring.sequence(), psx_get_cycle_count(), u32(s_frame_count), source, detail});
}
