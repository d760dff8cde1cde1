// The millisecond tick counter the host-input side times itself with (on-screen display
// expiry, the input guard after a state load): SDL's tick counter unless a test or a
// replay tool puts its own clock in place.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

u32 host_input_ticks();
// null restores SDL's counter.
void host_input_set_tick_source(u32 (*source)());

// Whether tick `now` has passed `deadline`, correct across the counter's 49-day wrap.
inline bool host_input_ticks_passed(u32 now, u32 deadline)
{
    return static_cast<i32>(now - deadline) > 0;
}
