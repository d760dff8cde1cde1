#include "runtime/core/irq_check.h"
#include "runtime/core/machine_services.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/diag/crash_records_internal.h"

namespace crash_records {
DiagRing<UnknownDispatchEntry, kUnknownDispatchEntries> g_unknown;
UnknownSlot g_unknown_unique[kUnknownHistogramSlots];
int g_unknown_unique_count = 0;
} // namespace crash_records

using namespace crash_records;

namespace {

struct BiosSlot {
    u32 table, index;
    u64 count;
};
DiagRing<BiosCallEntry, kBiosCallEntries> s_bioscalls;
BiosSlot s_bios_unique[kBiosCallHistogramSlots];
int s_bios_unique_count = 0;

u32 bios_slot_start(u32 table, u32 index)
{
    return ((index * 0x9E3779B1u) ^ (table >> 2)) % kBiosCallHistogramSlots;
}

} // namespace

u64 crash_trace_unknown_seq_get()
{
    return g_unknown.sequence();
}

UnknownDispatchEntry crash_trace_unknown_get(u32 seq)
{
    return g_unknown.data() ? g_unknown.data()[seq % kUnknownDispatchEntries] : UnknownDispatchEntry{};
}

u64 crash_trace_unknown_count_of(u32 phys)
{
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
    s_bioscalls.append(BiosCallEntry{s_bioscalls.sequence(), table, index, func, a0, a1, a2, a3, ra,
                                     g_debug_current_func_addr, u32(s_frame_count), u8(psx_get_in_exception() ? 1 : 0)});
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
