// What the SPU hands to the diagnostics module: the audio trace and the host-frame
// counter. They belong to diagnostics and are defined there; nothing the SPU computes
// depends on them. The sound tests and benchmarks fill the hooks with doubles.
#pragma once

// The audio trace (audio_trace_event, audio_trace_pcm with taps 0 SPU output, 1 CD-audio
// input, 2 host output, 3 dry voice mix, and audio_trace_set_tap_rate) through the
// machine's hooks, and s_frame_count, the host frame counter stamped on SPU events.
#include "runtime/machine/machine_hooks.h"
