// Stand-ins for the resident kernel's three kernel-call dispatchers (RAM 0x2A80, 0x2AA0,
// 0x2AC0), written with the kit as kernel bodies of the VireZAZI set: t0 = the call table,
// t2 = t0 + 4 x t1, a jump through the word at t2 with the arguments and the stack
// unchanged. They stand in until the kernel's own translation provides these bodies; this
// file goes then (the linker names the clash).
#pragma once

#include "runtime/core/psx_types.h"

namespace biostest {

// Runs of the stand-ins (all three), a host-side count for the tests.
extern u32 g_kernel_dispatcher_runs;

} // namespace biostest
