/*
 * Hands out zeroed blocks from two fixed arrays by advancing a used count, and keeps each area's
 * bus row as long as that count. Both allocators install the rows, then share one routine. Blocks
 * are not freed singly; clearing resets both counts, so later blocks reuse earlier addresses.
 */
#include "runtime/mods/mod_memory.h"

#include <cstring>

#include "runtime/machine/memory.h"

ModMemory g_mod_memory;

namespace {

// The bus's rows of the two areas, -1 until installed.
constinit int s_memory_row = -1;
constinit int s_gpu_dma_row = -1;

u32 alloc(u8* area, u32* used, int row, u32 length, u32 alignment, u32 guest_base)
{
    // Zero alignment passes the power-of-two test and becomes 1 below.
    if (length == 0 || (alignment & (alignment - 1)) != 0 || alignment > 4096)
        return 0;
    if (alignment == 0)
        alignment = 1;
    // Rounds up: used 0x11 with alignment 0x10 gives start 0x20.
    u64 start = (static_cast<u64>(*used) + alignment - 1) & ~static_cast<u64>(alignment - 1);
    // Testing start first keeps the subtraction from wrapping.
    if (start > kModMemorySize || kModMemorySize - start < length)
        return 0;
    // Needed after a clear, which leaves old bytes behind.
    std::memset(area + start, 0, length);
    *used = static_cast<u32>(start + length);
    memory_row_set_size(row, *used);
    return guest_base + static_cast<u32>(start);
}

} // namespace

void mod_memory_install()
{
    // Assigned last, so this row stands for both.
    if (s_memory_row >= 0)
        return;
    // The GPU-DMA area first: its addresses, by their low 24 bits, lie in no other row.
    s_gpu_dma_row = memory_row_add(
        MemoryRow{0xFFFFFF, kModGpuDmaLow24, g_mod_memory.gpu_dma_memory_used, g_mod_memory.gpu_dma_memory, true});
    s_memory_row =
        memory_row_add(MemoryRow{kPhysMask, kModMemoryBase, g_mod_memory.memory_used, g_mod_memory.memory, false});
}

u32 psx_mod_memory_alloc(u32 length, u32 alignment)
{
    mod_memory_install();
    return alloc(g_mod_memory.memory, &g_mod_memory.memory_used, s_memory_row, length, alignment,
                 kModMemoryGuestBase);
}

u32 psx_mod_gpu_dma_memory_alloc(u32 length, u32 alignment)
{
    mod_memory_install();
    return alloc(g_mod_memory.gpu_dma_memory, &g_mod_memory.gpu_dma_memory_used, s_gpu_dma_row, length,
                 alignment, kModGpuDmaGuestBase);
}

void mod_memory_clear()
{
    g_mod_memory.memory_used = 0;
    g_mod_memory.gpu_dma_memory_used = 0;
    memory_row_set_size(s_memory_row, 0);
    memory_row_set_size(s_gpu_dma_row, 0);
}
