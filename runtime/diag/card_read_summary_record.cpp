#include <cstring>

#include "runtime/core/cpu_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/diag/trace_rings_internal.h"

using namespace trace_rings;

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
    if (data)
        std::memcpy(e.data, data, sizeof e.data);
    g_card_reads.append(e);
}
