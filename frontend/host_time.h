// The frontend's host clock: monotonic milliseconds and the two sleeps the pacer and the
// modal loops use. The sleeps are capped so that a runaway request cannot park the guest
// thread for longer than about 17 minutes.
#pragma once

#include <cstdint>

// Monotonic milliseconds since an arbitrary fixed point; never goes back.
int64_t psx_host_mono_ms();
// Sleeps ms milliseconds (0 returns at once; more than 1,000,000 sleeps 1,000,000).
void psx_host_sleep_ms(uint32_t ms);
// Sleeps us microseconds (0 returns at once).
void psx_host_sleep_micros(uint32_t us);

inline constexpr uint32_t kHostSleepCapMs = 1000000;
// The milliseconds a request of ms actually sleeps.
inline uint32_t psx_host_sleep_capped_ms(uint32_t ms)
{
    return ms > kHostSleepCapMs ? kHostSleepCapMs : ms;
}
