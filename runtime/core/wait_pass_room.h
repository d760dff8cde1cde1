// The dispatch loop's share of the counted wait passes (wait_passes.h), kept apart from that
// header, which much of the machine includes.
#pragma once

#include "runtime/platform/psx_types.h"

// A dispatch at pc inside a watched pass, short of the pass's start while g_wait_pass_quiet_room
// is not 0: counted in that room, with what the interception does at pc noted as the look
// notes it (the call vectors, where it records or serves a call, come round in the passes of
// the waits that call the kernel). All the look would have done there.
void psx_wait_pass_counted_in_room(u32 pc);
