// Monotonic host clock and sleeps. The clock never goes back and is unaffected by
// changes of the wall-clock time.
#pragma once

#include <cstdint>

// Nanoseconds since an arbitrary fixed point.
int64_t host_mono_ns();
// Sleeps at least ns nanoseconds (0 or less returns at once).
void host_sleep_ns(int64_t ns);
// Sleeps until host_mono_ns() >= deadline; returns at once when it already is.
void host_sleep_until_ns(int64_t deadline);
