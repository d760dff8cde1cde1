// What the SPU hands to the diagnostics module: the audio trace and the host-frame
// counter. They belong to diagnostics and are defined there; nothing the SPU computes
// depends on them. The sound tests and benchmarks link doubles in their place.
#pragma once

#include <cstdint>

#include "runtime/core/machine_services.h" // audio_trace_event, s_frame_count (declared once there)

// Appends `count` interleaved stereo frames to PCM tap `tap`: 0 SPU output, 1 CD-audio
// input, 2 host output (called on SDL's audio thread in ring mode), 3 dry voice mix.
void audio_trace_pcm(int tap, const int16_t* frames, int count);

// The sample rate the statistics of PCM tap `tap` assume (the host output's is the rate
// the device obtained).
void audio_trace_set_tap_rate(int tap, int32_t rate);
