/*
 * Keeps two rings of diagnostic records, one for I_MASK writes and one for word stores to the
 * watched RAM word. Each capture pairs the values with the global store pc and other machine state
 * of that moment, so it has to run while the store is being made. The mask ring is read through
 * the getters below, the other directly as a global.
 */
#include "runtime/machine/memory_diag.h"
#include "runtime/machine/machine_state.h"

#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/platform/diag_ring.h"

DiagRing<D44RingEntry, kD44RingEntries> g_d44_ring;

namespace {

DiagRing<ImaskTraceEntry, kImaskTraceEntries> imask_trace;
u32 imask_bit7_set_count = 0;
u32 imask_bit7_clear_count = 0;

} // namespace

void memory_diag_imask_write(u32 old_mask, u32 new_mask, u32 width_bits, bool bit7_set, bool bit7_cleared)
{
    imask_trace.append(ImaskTraceEntry{old_mask, new_mask, g_debug_current_func_addr, g_debug_last_store_pc,
                                       static_cast<u8>(width_bits), bit7_set, bit7_cleared,
                                       static_cast<u8>(psx_get_in_exception() != 0 ? 1 : 0)});
    // These totals keep counting after the ring has overwritten the entries behind them.
    if (bit7_set)
        ++imask_bit7_set_count;
    if (bit7_cleared)
        ++imask_bit7_clear_count;
}

void memory_diag_watched_word(u32 value)
{
    // Filled in place, then published by commit; seq is taken before that, so the 33rd store has
    // seq 32 and reuses slot 0.
    D44RingEntry& e = *g_d44_ring.next();
    e.seq = g_d44_ring.sequence();
    e.value = value;
    // Needs a real watched offset: kNoWatchedWord would index far past RAM.
    std::memcpy(&e.previous, g_psx_memory.ram + g_memory_watched_word, 4);
    e.store_pc = g_debug_last_store_pc;
    e.dma_exec_depth = static_cast<u32>(g_dma_exec_depth);
    e.dma_ch = static_cast<u32>(g_dma_cur_ch);
    e.dma_madr = g_dma_cur_madr;
    e.dma_bcr = g_dma_cur_bcr;
    e.frame = static_cast<u32>(s_frame_count);
    g_d44_ring.commit();
}

u32 memory_get_imask_bit7_set_count()
{
    return imask_bit7_set_count;
}

u32 memory_get_imask_bit7_clear_count()
{
    return imask_bit7_clear_count;
}

const ImaskTraceEntry* memory_get_imask_trace(i32* out_index, i32* out_count)
{
    if (out_index)
        *out_index = static_cast<i32>(imask_trace.head());
    // The running total of writes, which can exceed kImaskTraceEntries.
    if (out_count)
        *out_count = static_cast<i32>(imask_trace.sequence());
    return imask_trace.data();
}
