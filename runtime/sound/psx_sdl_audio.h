// The host audio device: a thin layer over SDL2's audio device calls, so that nothing else
// in the runtime names an SDL audio function, plus the start-up opening and the shutdown
// of the host audio (device, resampling ring, mid-frame pump hook) and the output
// statistics for the performance readout and the diagnostics.
//
// The device runs in one of two modes fixed at start-up by audio_legacy_mode: the ring
// mode, where SDL calls sdl_drc_callback on its audio thread, or the legacy mode, where
// the device has no callback and the guest thread queues the SPU's frames on it.
#pragma once

#include <cstdint>

#include "runtime/core/psx_types.h"

using PsxAudioCallback = void (*)(void* userdata, u8* stream, int len);

inline constexpr u16 kPsxAudioFormatS16LE = 0x8010;  // SDL's AUDIO_S16LSB
inline constexpr u16 kPsxAudioBufferFrames = 1024;

struct PsxAudioRequest {
    i32 frequency;               // Hz
    u16 format;                 // SDL sample format
    u8 channels;
    u16 samples;                // buffer size in frames
    i32 allow_frequency_change;  // non-zero: the device may pick another rate
    PsxAudioCallback callback;       // null for queued audio
    void* userdata;
};

struct PsxAudioObtained {
    i32 frequency;
    u16 format;
    u8 channels;
    u16 samples;
};

extern i32 g_audio_freq;       // the requested rate ([audio] frequency), default 44100
extern i32 g_audio_host_rate;  // the rate the device obtained, default 44100

// Opens the default playback device; returns its id, 0 on failure (the first failure of
// the run is reported on standard error with SDL's reason). `obtained` is filled only on
// success and when given.
u32 psx_sdl_audio_open(const PsxAudioRequest* requested, PsxAudioObtained* obtained);
// Unpauses the device; returns 0.
int psx_sdl_audio_resume(u32 device);
void psx_sdl_audio_close(u32 device);
// Drops all queued audio.
void psx_sdl_audio_clear(u32 device);
// Bytes still queued.
u32 psx_sdl_audio_queued_size(u32 device);
void psx_sdl_audio_queue(u32 device, const void* data, u32 bytes);
// Exclude the device's callback while the guest thread pushes into the ring.
void psx_sdl_audio_lock(u32 device);
void psx_sdl_audio_unlock(u32 device);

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
