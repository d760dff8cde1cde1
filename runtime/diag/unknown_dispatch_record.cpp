#include "runtime/core/machine_services.h"
#include "runtime/diag/crash_records_internal.h"

using namespace crash_records;

void psx_unknown_dispatch_record(u32 address, u32 physical, u32 ra, u32 a0, u32 a1)
{
    g_unknown.append(UnknownDispatchEntry{g_unknown.sequence(), address, physical, ra, a0, a1, u32(s_frame_count)});
    // The histogram is keyed by the physical address; 0 marks an empty slot, so a dispatch
    // to physical 0 is only in the ring. A full table drops the event from the histogram.
    if (physical == 0)
        return;
    for (u32 i = 0, s = (physical >> 2) % kUnknownHistogramSlots; i < kUnknownHistogramSlots;
         ++i, s = (s + 1) % kUnknownHistogramSlots) {
        UnknownSlot& slot = g_unknown_unique[s];
        if (slot.phys == physical) {
            ++slot.count;
            return;
        }
        if (slot.phys == 0) {
            slot = UnknownSlot{physical, 1};
            ++g_unknown_unique_count;
            return;
        }
    }
}
