#include "runtime/diag/trace_rings_internal.h"

namespace trace_rings {
DiagRing<CardReadSummary, kCardReadSummaries> g_card_reads;
CardWatch g_card_watch;
DiagRing<CardDataWrite, kCardDataWrites> g_card_writes;
} // namespace trace_rings

using namespace trace_rings;

void card_read_summary_set_dest(u32 address)
{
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
