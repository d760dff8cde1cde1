// What the SPU hands to the diagnostics module: the audio trace and the host-frame
// counter. They belong to diagnostics and are defined there; nothing the SPU computes
// depends on them. The sound tests and benchmarks link doubles in their place.
#pragma once

#include <cstdint>

// Appends an event to the audio trace. Kinds the sound modules use: 1 register write
// (address, value), 2 frames rendered by a pump (count, ring fill in ms or queued bytes),
// 3 legacy queue over its limit (bytes), 4 underrun (legacy: count, 0; ring: growth, 1),
// 7 CD-audio push (cycle count, frames buffered), 10 sink pump (frames).
void audio_trace_event(uint16_t kind, int32_t a, uint32_t b);

// Appends `count` interleaved stereo frames to PCM tap `tap`: 0 SPU output, 1 CD-audio
// input, 2 host output (called on SDL's audio thread in ring mode), 3 dry voice mix.
void audio_trace_pcm(int tap, const int16_t* frames, int count);

// The sample rate the statistics of PCM tap `tap` assume (the host output's is the rate
// the device obtained).
void audio_trace_set_tap_rate(int tap, int32_t rate);

// Host frames since start-up; SPU events carry its low 32 bits.
extern uint64_t s_frame_count;
