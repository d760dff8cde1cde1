#include "runtime/core/cpu_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/diag/trace_rings_internal.h"

using namespace trace_rings;

int card_data_writes_check(u32 address, u32 value, u8 width)
{
    if (!g_card_watch.armed || u8(value) != g_card_watch.value)
        return 0;
    g_card_writes.append(CardDataWrite{g_card_writes.sequence(), psx_get_cycle_count(), address, g_debug_last_store_pc,
                                       g_debug_current_func_addr, value, g_card_watch.state, g_card_watch.index, width,
                                       g_card_watch.slot});
    g_card_watch.armed = 0;
    refresh_store_hooks();
    return 1;
}
