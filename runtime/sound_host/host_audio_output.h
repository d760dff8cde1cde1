// The host audio output as start-up and shutdown see it: the opening of the device with
// the resampling ring and the mid-frame pump hook, the shutdown, and the output statistics
// for the performance readout and the diagnostics. It stands above both the device layer
// (psx_sdl_audio.h) and the pump (audio_pump.h), which it ties together.
//
// The device runs in one of two modes fixed at start-up by audio_legacy_mode: the ring
// mode, where SDL calls sdl_drc_callback on its audio thread, or the legacy mode, where
// the device has no callback and the guest thread queues the SPU's frames on it.
#pragma once

#include "runtime/platform/psx_types.h"

// Output state: ring mode with the ring set up reports the ring's fill, its 180 ms target,
// its underrun and overflow frames and its rate correction (returns 1); otherwise the
// device queue's fill, target 0, the legacy underrun count, no overflows or correction
// (returns 1 with a device, else 0). Any output pointer may be null.
int psx_audio_out_stats(double* fill_ms, double* target_ms, u64* underruns, u64* overflows,
                        double* correction, i32* legacy, i32* host_rate);

// The start-up opening, after SDL's audio subsystem is up: requests g_audio_freq Hz,
// 16-bit stereo, 1,024-frame buffers (with sdl_drc_callback and a free frequency outside
// the legacy mode); on success sets up the ring for 44,100 Hz in and the obtained rate
// out, records the obtained rate and resumes the device. Whatever happened, installs
// sdl_audio_pump_midframe as the core's mid-frame pump and calls it once to set the cycle
// baseline. Returns the device id (0: the run goes on silent).
u32 sdl_audio_open_output();

// The shutdown: clears and closes the device, frees the ring, forgets the pump baseline.
void sdl_audio_close_output();
