// What the CD-ROM controller uses of the machine core that the core's own headers do not
// declare yet: the interrupt controller's raise, the DMA controller's channel-3 state and
// the vertical-blank distance. The machine core defines them; test programs link recording
// doubles in their place. (The clock, I_STAT and the debug stamps come from the core's
// headers: psx_cycles.h, memory.h, cpu_state.h, psx_bios_backend.h.)
#pragma once

#include "runtime/core/psx_types.h"

// Interrupt controller: sets bit `line` of I_STAT and refreshes the CPU's pending-interrupt
// bit; the detail only goes to the core's device trace. The drive raises line 2 with its
// interrupt flag as the detail.
void psx_irq_raise(u32 line, i32 detail);

// DMA controller: non-zero while a channel-3 transfer is in flight with the channel
// enabled. A sector that arrives then is exposed without a data-ready interrupt.
int dma_cdrom_transfer_active();

// Interrupt controller: guest cycles since the last vertical blank (log lines only).
u32 interrupts_get_cycles_since_vblank();
