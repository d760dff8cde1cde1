/*
 * Notes the latest store that touched each watched word, while armed and not frozen.
 */
#include "runtime/diag/trace_rings_internal.h"

using namespace trace_rings;

void parity_trace_note_write(u32 address, u32 width, u32 pc)
{
    if (!g_parity.armed || g_parity.frozen || g_parity.watch_count == 0)
        return;
    const u32 lo = address & 0x1FFFFFFF;
    const u32 hi = lo + (width == 0 ? 1 : width);
    for (int i = 0; i < g_parity.watch_count; ++i) {
        if (g_parity.watch[i] == 0)
            continue;
        const u32 w = g_parity.watch[i] & 0x1FFFFFFF;
        // Half-open ranges overlap: for a watch at 0x100, a byte at 0x103 hits and one at 0x104
        // misses.
        if (lo < w + 4 && w < hi) {
            g_parity.wpc[i] = pc;
            g_parity.wcycle[i] = parity_host_cycle();
            g_parity.wframe[i] = parity_host_frame();
            g_parity.wtcb[i] = g_parity.last_current_tcb;
        }
    }
}
