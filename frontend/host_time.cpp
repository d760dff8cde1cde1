/*
 * Converts the platform's nanosecond clock and sleeps to the frontend's units.
 */
#include "frontend/host_time.h"

#include "runtime/platform/host_time.h"

int64_t psx_host_mono_ms()
{
    return host_mono_ns() / 1000000;
}

void psx_host_sleep_ms(uint32_t ms)
{
    if (ms == 0)
        return;
    // Widened first: 1,000,000 ms is 10^12 ns, beyond 32 bits.
    host_sleep_ns(int64_t(psx_host_sleep_capped_ms(ms)) * 1000000);
}

void psx_host_sleep_micros(uint32_t us)
{
    if (us == 0)
        return;
    host_sleep_ns(int64_t(us) * 1000);
}
