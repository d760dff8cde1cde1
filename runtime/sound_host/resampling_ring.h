// The resampling ring between the SPU's 44,100 Hz frames and the host device's rate: a
// float ring that the guest thread fills (rab_push) and the audio thread drains
// (rab_pull) through a polyphase windowed-sinc filter, with a rate control that nudges
// the read step so the ring stays near a target fill whatever the two clocks drift.
//
// Threads: rab_push and rab_pull must be serialised by the caller (the audio device lock);
// the counters that the guest thread reads without that lock (rab_fill_ms, rab_get_stats)
// are atomics, so those reads are never torn.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/platform/psx_types.h"

struct RabConfig {
    i32 channels;        // 1 or 2
    double input_rate;       // Hz of pushed frames
    double output_rate;      // Hz of pulled frames
    i32 taps;            // filter length, even and at least 4
    i32 phases;          // filter phases, at least 16
    double target_fill_ms;   // fill the rate control aims at; also the start threshold
    double capacity_ms;      // ring capacity
    double proportional_gain;
    double integral_gain;
    double max_correction;   // limit of the rate correction, both signs
    double smoothing_ms;     // time constant of the fill-error low-pass
    double max_slew;         // percent per second by which the correction may change
    double deadband_ms;      // around the target, the error counts as 0
};

struct RabStats {
    u64 frames_pushed;
    u64 frames_pulled;
    u64 underrun_frames;
    u64 overflow_frames;
    double fill_ms;
    double correction;
};

struct RabRing {
    RabConfig cfg;
    i32 half;                       // taps / 2
    float* table;                       // phases x taps coefficients, owned
    float* ring;                        // capacity x channels samples, owned
    i64 capacity;                   // frames
    std::atomic<u64> frames_written;  // absolute
    std::atomic<double> read_pos;       // absolute, in input frames
    double step;                        // input frames per output frame
    double smoothed;                    // low-passed fill error
    double correction;
    double integral;
    double gain;                        // output gain 0..1
    i32 started;
    float last_l;
    float last_r;
    // Statistics, copied out by rab_get_stats.
    std::atomic<u64> frames_pushed;
    std::atomic<u64> frames_pulled;
    std::atomic<u64> underrun_frames;
    std::atomic<u64> overflow_frames;
    std::atomic<double> fill_ms;
    std::atomic<double> stat_correction;
};

// Results of rab_init.
inline constexpr i32 RAB_OK = 0;
inline constexpr i32 RAB_ERR_NULL = 1;
inline constexpr i32 RAB_ERR_CHANNELS = 2;
inline constexpr i32 RAB_ERR_TAPS = 3;
inline constexpr i32 RAB_ERR_PHASES = 4;
inline constexpr i32 RAB_ERR_RATE = 5;
inline constexpr i32 RAB_ERR_TABLE_ALLOC = 6;
inline constexpr i32 RAB_ERR_RING_ALLOC = 7;

// 2 channels, 48,000 Hz both ways, 32 taps, 512 phases, 180 ms target, 280 ms capacity,
// gains 0.02 and 0, correction limit 0.005, 75 ms smoothing, 0.75 %/s slew, 1 ms deadband.
void rab_config_defaults(RabConfig* cfg);

// Designs the filter and allocates the ring; on success (0) the ring is empty, silent and
// waits for its first target fill. The ring must hold no buffers (never initialised, or
// freed). Failures are the RAB_ERR_* codes; nothing stays allocated after one.
i32 rab_init(RabRing* ring, const RabConfig* cfg);

// Frees the table and the ring; a null ring is ignored.
void rab_free(RabRing* ring);

// Appends `count` interleaved frames; a full ring drops its oldest frame for each new one.
void rab_push(RabRing* ring, const i16* frames, i32 count);

// Produces `count` interleaved frames at the output rate and returns count (0 for a
// null or unprepared ring or a count of 0 or less).
i32 rab_pull(RabRing* ring, i16* out, i32 count);

// Buffered input in milliseconds: max(frames written - read position, 0) x 1000 / input rate.
double rab_fill_ms(const RabRing* ring);

void rab_get_stats(const RabRing* ring, RabStats* out);
