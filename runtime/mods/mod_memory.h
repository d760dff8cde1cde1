// The mods' two memory areas, which plugins get blocks of: the guest memory area at
// physical 0x1F000000 (inside expansion region 1, where the BIOS looks for its pre- and
// post-boot hooks), and the GPU-DMA area, whose addresses the bus and DMA decode by their
// low 24 bits (0xF00000 on), so a display list in it can be walked. The bus sees only the
// used part of each: the mods map both as memory rows of the bus, and an allocation grows
// its row.
#pragma once

#include "runtime/platform/psx_types.h"

inline constexpr u32 kModMemorySize = 0x100000;
inline constexpr u32 kModGpuDmaMemorySize = 0x100000;
inline constexpr u32 kModMemoryBase = 0x1F000000;       // physical
inline constexpr u32 kModMemoryGuestBase = 0x9F000000;
inline constexpr u32 kModGpuDmaLow24 = 0xF00000;        // low 24 bits of the area's addresses
inline constexpr u32 kModGpuDmaGuestBase = 0x80F00000;

struct ModMemory {
    alignas(64) u8 memory[kModMemorySize];
    alignas(64) u8 gpu_dma_memory[kModGpuDmaMemorySize];
    u32 memory_used;
    u32 gpu_dma_memory_used;
};
extern ModMemory g_mod_memory;

// Maps both areas into the bus (once; later calls do nothing). The runtime's initialisation
// calls it, and so does an allocation, so a block is never handed out unmapped.
void mod_memory_install();
// Bump allocators of the two areas; they return the guest address of a zeroed block, or 0.
u32 psx_mod_memory_alloc(u32 length, u32 alignment);
u32 psx_mod_gpu_dma_memory_alloc(u32 length, u32 alignment);
// Hands every block back, as a fresh process has them (rigs that start a machine again).
void mod_memory_clear();
