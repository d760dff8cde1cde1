/*
 * Keeps two records of card traffic, both stamped with the cycle count and the current function. A
 * sector read is summarised first and given its destination address afterwards. The other record
 * works through a one-shot watch: arming it with a received byte makes the next store of that byte
 * get logged, which disarms the watch.
 */
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/trace/trace_rings_internal.h"

namespace trace_rings {
DiagRing<CardReadSummary, kCardReadSummaries> g_card_reads;
CardWatch g_card_watch;
DiagRing<CardDataWrite, kCardDataWrites> g_card_writes;
} // namespace trace_rings

using namespace trace_rings;

void card_read_summary_set_dest(u32 address)
{
    // The address goes to the latest summary, so the read must be recorded first; with no summary
    // yet the address is dropped.
    if (CardReadSummary* newest = g_card_reads.newest(0))
        newest->dest_ram = address;
}

u32 card_read_summary_get(const CardReadSummary** out)
{
    if (out)
        *out = g_card_reads.data();
    return g_card_reads.size();
}

void card_read_summary_reset()
{
    g_card_reads.clear();
}

u32 card_data_writes_get(const CardDataWrite** out, u64* total, u32* head)
{
    if (out)
        *out = g_card_writes.data();
    if (total)
        *total = g_card_writes.sequence();
    // Once the ring has wrapped, slot 0 need not be the oldest entry, so a reader needs head as
    // well as the array.
    if (head)
        *head = g_card_writes.head();
    return g_card_writes.size();
}

void card_data_writes_reset()
{
    g_card_writes.clear();
    g_card_watch = CardWatch{};
    refresh_store_hooks();
}

// Only the first 32 sector reads of a run are kept: they show how the game found its save.
void card_read_summary_record(u8 slot, u8 command, u16 sector, u8 checksum, u8 data_index, const u8* data)
{
    if (g_card_reads.sequence() >= kCardReadSummaries)
        return;
    CardReadSummary e{};
    e.seq = g_card_reads.sequence();
    e.cyc = psx_get_cycle_count();
    e.current_func = g_debug_current_func_addr;
    e.last_store_pc = g_debug_last_store_pc;
    e.sector = sector;
    e.slot = slot;
    e.cmd = command;
    e.checksum = checksum;
    e.data_idx = data_index;
    // Copies sizeof e.data bytes, so a non-null data must hold at least that many; null leaves
    // zeros.
    if (data)
        std::memcpy(e.data, data, sizeof e.data);
    g_card_reads.append(e);
}

void card_data_writes_arm(u8 received_byte, u16 card_state, u8 data_index, u8 slot)
{
    // Replaces a watch still waiting, so its byte is no longer looked for.
    g_card_watch = CardWatch{1, received_byte, card_state, data_index, slot};
    refresh_store_hooks();
}

int card_data_writes_check(u32 address, u32 value, u8 width)
{
    // Only the low byte is compared: with 0x37 armed, a store of 0x1237 matches.
    if (!g_card_watch.armed || u8(value) != g_card_watch.value)
        return 0;
    g_card_writes.append(CardDataWrite{g_card_writes.sequence(), psx_get_cycle_count(), address, g_debug_last_store_pc,
                                       g_debug_current_func_addr, value, g_card_watch.state, g_card_watch.index, width,
                                       g_card_watch.slot});
    // One match ends the watch, so later stores of the same byte are not logged until it is armed
    // again.
    g_card_watch.armed = 0;
    refresh_store_hooks();
    return 1;
}
