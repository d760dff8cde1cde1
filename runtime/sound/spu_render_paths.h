// Which code renders the voices: the portable voice-by-voice passes, or, on processors
// with AVX2, eight voices at a time. Both give the same frames, state, events and shadow
// tap; the tests use this to compare them and the benchmarks to measure them, and nothing
// else calls it.
#pragma once

#include <cstdint>

bool spu_vector_voices_available();
// Chooses the vector path when on and available; returns whether it is now in use.
bool spu_use_vector_voices(bool on);
// With the vector path in use, a run of frames in which few voices play (fewer than the
// groups of eight they stand in would make worth it) goes through the voice-by-voice
// passes all the same, unless a test turns this off; the count is of the frames so
// rendered. (Not while the shadow mixer's tap is filled.)
extern int32_t g_spu_few_voices_apart_enabled;
extern uint64_t g_spu_few_voices_apart_frames;

// The same for the mixer and the reverb after the voices: portable code, or on processors
// with AVX2 the mixer's passes built for AVX2 and the reverb's reflections and combs in
// vector lanes (where the step's order allows). Both give the same frames, sound RAM,
// events and interrupts.
bool spu_vector_mixer_available();
bool spu_use_vector_mixer(bool on);

// The same for the shadow mixer's re-mix of the tap: the portable frame-by-frame code, or
// on processors with AVX2 eight voices' shares at a time. Both give the same floats.
struct SpuShadowTapFrame;
bool spu_shadow_vector_mix_available();
bool spu_shadow_use_vector_mix(bool on);
// The re-mix of `count` tap frames at `gain` into out[frame][left, right].
void spu_shadow_mix_frames(const SpuShadowTapFrame* tap, int count, float gain, float (*out)[2]);

// The reverb's steps in a run left out where they would change nothing: no interrupt
// check to make, the output at rest, and either the master enable off with both output
// volumes zero, or no input reaching the reverb and every byte of its work area zero
// (a step then writes zeros over zeros and puts out zero). The work pointer and the
// phase move on as the steps would move them. On unless a test turns it off; the count
// is of the steps left out.
extern int32_t g_spu_quiet_reverb_enabled;
extern uint64_t g_spu_quiet_reverb_steps;
