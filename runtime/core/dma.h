// DMA controller: the part of its surface the bus and the cycle clock call, and the DMA
// context the store bookkeeping reads while a transfer moves words.
#pragma once

#include "runtime/core/psx_types.h"

extern i32 g_dma_exec_depth;   // > 0 while DMA code moves words
extern i32 g_dma_cur_ch;       // -1 when no channel is at work
extern u32 g_dma_cur_madr;
extern u32 g_dma_cur_bcr;
extern u32 g_dma_initiator_pc;  // store PC that started the transfer at work

u32 dma_read(u32 address);
void dma_write(u32 address, u32 value);
// Byte and half-word stores: the value is already shifted into its lane, mask marks it.
void dma_write_masked(u32 address, u32 value, u32 mask);
void dma_advance(u32 cycles);
u32 dma_cycles_to_internal_event();            // 0xFFFFFFFF when nothing is pending
u32 dma_cycles_to_deliverable_irq(u32 i_mask);  // 0xFFFFFFFF when masked or none
