// State that the run layer and the guest-code layer set and the machine's lower layer (the
// bus, the clock, the code pages, the interrupt check) reads. It is defined in
// machine_state.cpp, below all of them, so that the lower layer names none of its writers.
#pragma once

#include "runtime/core/psx_types.h"

// ---- Native overlays ----
// The cycle flush of the native library whose code is running, or null.
extern void (*g_overlay_flush_pending_cycles)();
extern i32 g_call_unit_depth;  // nesting of native call units

// ---- RAM-code dispatcher and interpreter ----
// Where interpreted execution resumes after the check the dispatcher is about to make,
// and the kind (1-7) of its call site (0: the check is not the dispatcher's).
extern u32 g_dirty_safe_resume_pc;
extern i32 g_cosim_dirty_pump_site;
extern i32 g_dirty_interp_active;  // a RAM-code dispatch or precise slice is in progress
extern i32 g_exec_phase;           // phase profiler: 1 interpreting, 2 native, 3 translated
extern i32 g_mixed_depth;          // translated-code calls nested inside the interpreter
