#include "runtime/platform/frame_interpolation.h"

#include <algorithm>
#include <cmath>

void frame_interpolation_schedule_reset(FrameInterpolationSchedule* s)
{
    if (s)
        *s = FrameInterpolationSchedule{};
}

int frame_interpolation_schedule_begin(FrameInterpolationSchedule* s, uint64_t now,
                                       uint64_t frequency, double source_hz, double present_hz)
{
    if (!s)
        return 0;
    const bool usable = frequency != 0 && std::isfinite(source_hz) && std::isfinite(present_hz) &&
                        source_hz >= 1.0 && source_hz <= present_hz && source_hz <= 1000.0 &&
                        present_hz <= 1000.0;
    const double src = usable ? double(frequency) / source_hz : 0.0;
    const double pres = usable ? double(frequency) / present_hz : 0.0;
    if (!usable || src < 1.0 || pres < 1.0) {
        frame_interpolation_schedule_reset(s);
        return 0;
    }
    const double t = double(now);
    const double chain = s->chain_end;
    if (chain <= 0.0 || chain > t + src || t > chain + 4.0 * src) {
        s->window_start = t;
        s->window_end = t + src;
        s->next_present = t + pres;
    } else {
        s->window_start = chain;
        s->window_end = chain + src;
    }
    s->chain_end = s->window_end;
    s->present_interval = pres;
    // Presents already in the past are dropped; the latest one that is due stays.
    if (s->next_present + pres <= t)
        s->next_present += std::floor((t - s->next_present) / pres) * pres;
    while (s->next_present + pres <= t)
        s->next_present += pres;
    return 1;
}

int frame_interpolation_schedule_next(FrameInterpolationSchedule* s, uint64_t now,
                                      uint64_t* present_time, float* blend)
{
    if (!s || s->present_interval <= 0.0 || s->next_present > s->window_end + 0.5)
        return 0;
    const double t = s->next_present;
    s->next_present += s->present_interval;
    const double at = std::min(std::max(double(now), t), s->window_end);
    const double length = s->window_end - s->window_start;
    const double f = length > 0.0 ? std::clamp((at - s->window_start) / length, 0.0, 1.0) : 1.0;
    if (present_time)
        *present_time = uint64_t(at + 0.5);
    if (blend)
        *blend = float(f);
    return 1;
}

uint64_t frame_interpolation_schedule_end(const FrameInterpolationSchedule* s)
{
    if (!s || s->window_end <= 0.0)
        return 0;
    return uint64_t(s->window_end + 0.5);
}
