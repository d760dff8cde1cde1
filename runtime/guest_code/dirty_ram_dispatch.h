// The RAM-code dispatcher: the tier of the dispatch loop that runs guest entries in RAM as
// the game's static translation (while its bytes are unchanged), a native overlay function,
// or in the fallback interpreter.
#pragma once

#include "runtime/core/psx_types.h"

struct CPUState;

// Runs the guest code at pc; stop_pc is the return address of the call being dispatched (0
// when it is not a call that must come back). 1 = handled: the pc slot holds the next
// guest pc (0 when the guest function returned); 0 = not handled.
int dirty_ram_dispatch(CPUState* ctx, u32 pc, u32 stop_pc);
