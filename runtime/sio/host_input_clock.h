// The millisecond tick counter the host-input side times itself with (on-screen display
// expiry, the input guard after a state load): SDL's tick counter unless a test or a
// replay tool puts its own clock in place.
#pragma once

#include <cstdint>

uint32_t host_input_ticks();
// null restores SDL's counter.
void host_input_set_tick_source(uint32_t (*source)());

// Whether tick `now` has passed `deadline`, correct across the counter's 49-day wrap.
inline bool host_input_ticks_passed(uint32_t now, uint32_t deadline)
{
    return static_cast<int32_t>(now - deadline) > 0;
}
