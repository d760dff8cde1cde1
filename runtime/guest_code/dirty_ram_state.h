// The state that the RAM-code dispatcher, the interpreter, the precise slicer, the state
// restore and the lockstep and shadow replays all read and write, in one record: it is
// defined in dirty_ram_state.cpp, an object that names nothing else, so a machine that
// links a double of the dispatcher still gets the real state.
#pragma once

#include "runtime/platform/psx_types.h"

struct DirtyRamState {
    // The interpreter's pending load of the load-delay model (one level for the whole
    // process).
    i32 ld_pend_armed = 0;
    i32 ld_pend_age = 0;  // 0: the next instruction is in the load's delay slot; 1: it ran
    u32 ld_pend_rt = 0;
    u32 ld_pend_val = 0;
    // The dispatcher's interrupt pump.
    u64 last_dirty_irq_pump_insns = 0;  // g_dirty_ram_insns_run at the last interrupt check
    u32 interp_entry_poll = 0;          // entries, for the 1-in-64 entry poll
};
extern DirtyRamState g_dirty_ram_state;
