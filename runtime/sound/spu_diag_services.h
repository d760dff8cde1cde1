// What the SPU hands to the diagnostics module: the audio trace and the host-frame
// counter. They belong to diagnostics and are defined there; nothing the SPU computes
// depends on them. The sound tests and benchmarks link doubles in their place.
#pragma once

#include <cstdint>

// Appends an event to the audio trace. Kinds the SPU uses: 1 register write (address,
// value), 7 CD-audio push (cycle count, frames buffered).
void audio_trace_event(uint16_t kind, int32_t a, uint32_t b);

// Appends `count` interleaved stereo frames to PCM tap `tap`: 0 SPU output, 1 CD-audio
// input, 3 dry voice mix.
void audio_trace_pcm(int tap, const int16_t* frames, int count);

// Host frames since start-up; SPU events carry its low 32 bits.
extern uint64_t s_frame_count;
