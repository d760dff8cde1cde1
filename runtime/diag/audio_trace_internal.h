// State of the audio trace shared between its units (each recorder the runtime calls sits
// in a unit of its own).
#pragma once

#include <atomic>

#include "runtime/diag/audio_trace.h"
#include "runtime/platform/diag_ring.h"

namespace audio_trace {

struct Tap {
    int16_t samples[kAudioTapFrames][2];
    // The host tap is written on the audio device's thread while the guest thread reads the
    // statistics: the counters are atomics so a reader never sees a torn value.
    std::atomic<uint64_t> total, nonzero, loud;
    std::atomic<int32_t> peak;
};
extern Tap g_taps[kAudioTaps];
extern int32_t g_tap_rate[kAudioTaps];

struct Counters {
    uint64_t pump_calls, pump_skips, underruns, mutes, unmutes;
    uint32_t queue_hiwater, queue_lowater;
    uint32_t noted_frame;
};
extern Counters g_counters;
extern DiagRing<AudioEvent, kAudioEvents> g_events;

} // namespace audio_trace
