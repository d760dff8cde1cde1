// What the SPU needs of the machine core. These functions belong to the core (its
// interrupt controller and cycle clock) and are defined there, not in the sound
// library; the sound tests and benchmarks link recording doubles in their place.
#pragma once

#include <cstdint>

// Sets bit `line` of I_STAT and refreshes the CPU's pending-interrupt bit; `detail`
// only goes to the core's device trace. The SPU raises line 9.
void psx_irq_raise(uint32_t line, int32_t detail);

// The guest cycle count including cycles charged but not yet settled into the clock.
uint64_t psx_get_cycle_count();
