// The frame-interpolation schedule: when to present the intermediate pictures between two
// guest frames, and how far each one has blended from the previous frame to the current
// one. All times are ticks of one performance counter (frequency ticks per second); the
// caller reads the counter and passes it in, so the schedule itself is plain arithmetic.
//
// Each new guest frame opens a window one source interval long; presents fall on a grid of
// present intervals that runs on across windows. A window chains on from the previous
// window's end while the caller keeps up, and restarts at the current time after a stall
// (more than four source intervals behind) or when the chain runs ahead of the clock.
#pragma once

#include <cstdint>

// Zeroed means inactive.
struct FrameInterpolationSchedule {
    double chain_end;         // end of the last window, where the next one chains on
    double next_present;      // time of the next intermediate present
    double window_start;
    double window_end;
    double present_interval;  // ticks between presents; 0 = inactive
};

// Zeroes the schedule (nothing for null).
void frame_interpolation_schedule_reset(FrameInterpolationSchedule* s);
// Opens the window of a new source frame at `now`. 0 (and the schedule zeroed) when the
// inputs are unusable: no frequency, a rate that is not finite, source below 1, source
// above the present rate, either rate above 1000, or an interval shorter than one tick.
int frame_interpolation_schedule_begin(FrameInterpolationSchedule* s, uint64_t now,
                                       uint64_t frequency, double source_hz, double present_hz);
// The next present of the window: its time (never before now, never after the window's
// end, rounded to a tick) and blend factor 0..1. 0 when the window is used up or the
// schedule is inactive. Either output may be null.
int frame_interpolation_schedule_next(FrameInterpolationSchedule* s, uint64_t now,
                                      uint64_t* present_time, float* blend);
// The window's end rounded to a tick, 0 when there is none.
uint64_t frame_interpolation_schedule_end(const FrameInterpolationSchedule* s);
