// Root counters: the part of their surface the bus and the cycle clock call.
#pragma once

#include "runtime/core/psx_types.h"

u32 timers_read(u32 address);
void timers_write(u32 address, u32 value);
void timers_advance(u32 cycles);
// Cycles to the next counter interrupt whose line the mask enables; 0xFFFFFFFF when none.
u32 timers_cycles_to_irq(u32 interrupt_mask);
