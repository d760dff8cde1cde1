/*
 * Records unknown dispatches and BIOS calls, each in a ring that holds recent entries in full and
 * in a histogram that counts per key. A recorder appends to the ring, then probes linearly from
 * the key's hash slot until it meets the key or an empty slot, and the lookups follow the same
 * path. No slot is freed here, so an empty slot proves that the key is absent. The exit origin
 * shown in the run report is kept here too.
 */
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/diag/trace/crash_records_internal.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_services.h"

namespace crash_records {
DiagRing<UnknownDispatchEntry, kUnknownDispatchEntries> g_unknown;
UnknownSlot g_unknown_unique[kUnknownHistogramSlots];
int g_unknown_unique_count = 0;
} // namespace crash_records

using namespace crash_records;

namespace {

// An empty slot is marked by count 0, not by its key, so index 0 can be counted like any other.
struct BiosSlot {
    u32 table, index;
    u64 count;
};
DiagRing<BiosCallEntry, kBiosCallEntries> s_bioscalls;
BiosSlot s_bios_unique[kBiosCallHistogramSlots];
int s_bios_unique_count = 0;

u32 bios_slot_start(u32 table, u32 index)
{
    // The multiplication spreads neighbouring indexes over the table. Table 0xA0 with index 0
    // gives 0x28, slot 40; with index 1 it gives 0x9E377999, slot 409.
    return ((index * 0x9E3779B1u) ^ (table >> 2)) % kBiosCallHistogramSlots;
}

} // namespace

u64 crash_trace_unknown_seq_get()
{
    return g_unknown.sequence();
}

UnknownDispatchEntry crash_trace_unknown_get(u32 seq)
{
    // 65536 divides 2^32, so a sequence number cut to 32 bits still finds its slot: 65537 reads
    // slot 1. If the entry has been overwritten, the newer one comes back, which its seq shows.
    return g_unknown.data() ? g_unknown.data()[seq % kUnknownDispatchEntries] : UnknownDispatchEntry{};
}

u64 crash_trace_unknown_count_of(u32 phys)
{
    // Addresses 0x80 and 0x1080 both start at slot 32 (0x1080 >> 2 is 1056, and 1056 % 1024 is
    // 32), so the later one moves on to slot 33 if that is free.
    for (u32 i = 0, s = (phys >> 2) % kUnknownHistogramSlots; i < kUnknownHistogramSlots;
         ++i, s = (s + 1) % kUnknownHistogramSlots) {
        if (g_unknown_unique[s].phys == phys)
            return g_unknown_unique[s].count;
        if (g_unknown_unique[s].phys == 0)
            return 0;
    }
    return 0;
}

int crash_trace_unknown_unique_count()
{
    return g_unknown_unique_count;
}

void psx_bioscall_record(u32 table, u32 index, u32 func, u32 a0, u32 a1, u32 a2, u32 a3, u32 ra)
{
    // sequence() is read before the append, so the entry's seq is the number the ring had reached
    // without it.
    s_bioscalls.append(BiosCallEntry{s_bioscalls.sequence(), table, index, func, a0, a1, a2, a3, ra,
                                     g_debug_current_func_addr, u32(s_frame_count), u8(psx_get_in_exception() ? 1 : 0)});
    // With all 2048 slots taken, known pairs are still counted, but a new pair reaches only the
    // ring.
    for (u32 i = 0, s = bios_slot_start(table, index); i < kBiosCallHistogramSlots;
         ++i, s = (s + 1) % kBiosCallHistogramSlots) {
        BiosSlot& slot = s_bios_unique[s];
        if (slot.count == 0) {
            slot = BiosSlot{table, index, 1};
            ++s_bios_unique_count;
            return;
        }
        if (slot.table == table && slot.index == index) {
            ++slot.count;
            return;
        }
    }
}

u64 crash_trace_bioscall_seq_get()
{
    return s_bioscalls.sequence();
}

BiosCallEntry crash_trace_bioscall_get(u32 seq)
{
    return s_bioscalls.data() ? s_bioscalls.data()[seq % kBiosCallEntries] : BiosCallEntry{};
}

u64 crash_trace_bioscall_count_of(u32 table, u32 index)
{
    for (u32 i = 0, s = bios_slot_start(table, index); i < kBiosCallHistogramSlots;
         ++i, s = (s + 1) % kBiosCallHistogramSlots) {
        const BiosSlot& slot = s_bios_unique[s];
        if (slot.count == 0)
            return 0;
        if (slot.table == table && slot.index == index)
            return slot.count;
    }
    return 0;
}

int crash_trace_bioscall_unique_count()
{
    return s_bios_unique_count;
}

// The dispatch ring: nothing records into it, so its count stays 0.
namespace {
u32 s_dispatch_ring[65536];
}

u64 crash_trace_dispatch_seq_get()
{
    return 0;
}

u32 crash_trace_dispatch_ring_get(u32 index)
{
    return s_dispatch_ring[index % 65536];
}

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

// The pointer itself is volatile and the text is not copied, so an origin must be a string that
// stays valid until the process ends.
const char* volatile g_diag_exit_origin = "unknown";

const char* psx_crash_trace_exit_origin()
{
    return g_diag_exit_origin;
}

void psx_crash_trace_set_exit_origin(const char* origin)
{
    if (origin != nullptr)
        g_diag_exit_origin = origin;
}

bool crash_trace_bioscall_slot(u32 i, u32* table, u32* index, u64* count)
{
    // False leaves the outputs untouched and does not mean the end of the table; a full listing
    // has to try i from 0 to 2047.
    if (i >= kBiosCallHistogramSlots || s_bios_unique[i].count == 0)
        return false;
    *table = s_bios_unique[i].table;
    *index = s_bios_unique[i].index;
    *count = s_bios_unique[i].count;
    return true;
}
