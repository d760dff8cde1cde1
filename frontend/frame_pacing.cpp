#include "frontend/frame_pacing.h"

#include <SDL.h>

#include <algorithm>

#include "frontend/host_time.h"

namespace {

uint64_t sdl_counter()
{
    return SDL_GetPerformanceCounter();
}

uint64_t sdl_frequency()
{
    return SDL_GetPerformanceFrequency();
}

// More than this many periods late, the grid restarts instead of catching up.
constexpr uint64_t kResyncPeriods = 12;

} // namespace

PacerClock g_pacer_clock = {sdl_counter, sdl_frequency, psx_host_sleep_ms};

void frame_pacer_use_host_clock()
{
    g_pacer_clock = {sdl_counter, sdl_frequency, psx_host_sleep_ms};
}

uint64_t frame_pacing_sleep_ms(uint64_t now, uint64_t deadline, uint64_t freq, uint64_t max_ticks)
{
    if (now >= deadline || freq == 0)
        return 0;
    const uint64_t ms = std::min(deadline - now, max_ticks) * 1000 / freq;
    return ms > 1 ? ms - 1 : 0;
}

void frame_pacer_wait(FramePacer* pacer, double period_ms)
{
    if (pacer == nullptr)
        return;
    const uint64_t freq = g_pacer_clock.frequency();
    const double ticks = period_ms / 1000.0 * double(freq);
    const uint64_t period = ticks > 0.0 ? uint64_t(ticks) : 0;
    uint64_t now = g_pacer_clock.counter();
    if (pacer->deadline == 0 || now >= pacer->deadline + kResyncPeriods * period) {
        pacer->deadline = now + period;
        return;
    }
    if (now >= pacer->deadline) {
        pacer->deadline += period;
        return;
    }
    for (;;) {
        now = g_pacer_clock.counter();
        const uint64_t ms = frame_pacing_sleep_ms(now, pacer->deadline, freq, period);
        if (ms == 0)
            break;
        g_pacer_clock.sleep_ms(uint32_t(std::min<uint64_t>(ms, kHostSleepCapMs)));
    }
    while (g_pacer_clock.counter() < pacer->deadline) {
    }
    pacer->deadline += period;
}
