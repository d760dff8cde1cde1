// The frame pacer: holds the host frame to a wall-clock period on an absolute grid of
// deadlines. It sleeps while more than a millisecond remains (one millisecond short of
// the deadline, so a scheduler quantum never makes it late) and spins for the rest; a
// late frame advances the deadline without waiting, so the following frames catch up;
// after a stall of more than 12 periods the grid restarts from now.
//
// Times are ticks of a performance counter. The counter, its frequency and the sleep are
// reached through PacerClock so that tests can run the pacer on a clock of their own.
#pragma once

#include <cstdint>

struct FramePacer {
    uint64_t deadline;  // the next deadline in ticks; 0 = not started
};

struct PacerClock {
    uint64_t (*counter)();
    uint64_t (*frequency)();    // ticks per second; 0 makes the pacer spin without sleeping
    void (*sleep_ms)(uint32_t);
};
// SDL's performance counter and psx_host_sleep_ms unless replaced.
extern PacerClock g_pacer_clock;
// Puts SDL's counter and the host sleep back.
void frame_pacer_use_host_clock();

// Waits until the pacer's deadline, then advances it by one period of period_ms.
void frame_pacer_wait(FramePacer* pacer, double period_ms);

// The milliseconds worth sleeping before `deadline`: 0 unless now < deadline and freq is
// not 0; else ms = min(deadline - now, max_ticks) * 1000 / freq, less one, and 0 when ms
// is 1 or less.
uint64_t frame_pacing_sleep_ms(uint64_t now, uint64_t deadline, uint64_t freq, uint64_t max_ticks);
