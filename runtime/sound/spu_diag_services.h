// What the SPU hands to the diagnostics module: the audio trace and the host-frame
// counter. They belong to diagnostics and are defined there; nothing the SPU computes
// depends on them. The sound tests and benchmarks link doubles in their place.
#pragma once

// audio_trace_event, audio_trace_pcm (taps 0 SPU output, 1 CD-audio input, 2 host output,
// 3 dry voice mix) and audio_trace_set_tap_rate: declared once for every caller there.
#include "runtime/diag/diag_services.h"
// s_frame_count, the host frame counter stamped on SPU events.
#include "runtime/core/machine_hooks.h"
