// What the SPU needs of the machine core: its interrupt controller and cycle clock.
// They are the core's own (runtime/core); the sound unit tests link recording doubles in
// their place and leave the core out of their link.
#pragma once

#include "runtime/machine/interrupts.h" // psx_irq_raise: the SPU raises line 9
#include "runtime/machine/psx_cycles.h" // psx_get_cycle_count
