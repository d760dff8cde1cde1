// What the SPU and the host audio opening need of the machine core. These functions
// belong to the core (its interrupt controller, cycle clock and event scheduler) and are
// defined there, not in the sound library; the sound tests and benchmarks link recording
// doubles in their place. (The audio pump reads the clock itself, psx_cycle_count of
// runtime/core/psx_cycles.h.)
#pragma once

#include <cstdint>

// Sets bit `line` of I_STAT and refreshes the CPU's pending-interrupt bit; `detail`
// only goes to the core's device trace. The SPU raises line 9.
void psx_irq_raise(uint32_t line, int32_t detail);

// The guest cycle count including cycles charged but not yet settled into the clock.
uint64_t psx_get_cycle_count();

// Installs the hook the core calls at every 768-cycle boundary while the SPU interrupt
// enable (control bit 6) is set, so audio is produced between vertical blanks too.
void psx_set_midframe_audio_pump(void (*pump)());
