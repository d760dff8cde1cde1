// Interrupt controller, its scheduled events and exception delivery: the part of their
// surface the cycle clock and the bus call. The registers I_STAT and I_MASK themselves are
// held by the bus (runtime/core/memory.h).
#pragma once

#include "runtime/core/psx_types.h"

// Derives Cause IP2 afresh from I_STAT and I_MASK.
void psx_irq_refresh_cause_ip2();
// Fires every vertical blank that is due (unless a guest exception handler runs).
void interrupts_service_scheduled_events();
void interrupts_advance_cycles(u32 cycles);
// Cycles to the next vertical blank; 0 when one is due but held back.
u32 interrupts_cycles_to_vblank();
// Cycles to the next SPU sample boundary, 0xFFFFFFFF while the event is inactive.
u32 psx_spu_sample_event_cycles_to_next();
void psx_spu_sample_event_service();
// Nonzero while a guest exception handler runs.
u32 psx_get_in_exception();
