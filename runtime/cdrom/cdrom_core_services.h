// What the CD-ROM controller uses of the machine core beyond the clock and the bus
// registers (psx_cycles.h, memory.h, cpu_state.h, psx_bios_backend.h): the interrupt
// controller and the DMA controller, through the core's own headers.
#pragma once

// psx_irq_raise(line, detail): sets bit `line` of I_STAT and refreshes the CPU's
// pending-interrupt bit; the detail only goes to the device trace. The drive raises line 2
// (kIrqLineCdrom) with its interrupt flag as the detail.
// interrupts_get_cycles_since_vblank(): guest cycles since the last vertical blank (log
// lines only).
#include "runtime/machine/interrupts.h"
// dma_cdrom_transfer_active(): non-zero while a channel-3 transfer is in flight with the
// channel enabled. A sector that arrives then is exposed without a data-ready interrupt.
#include "runtime/machine/dma.h"
