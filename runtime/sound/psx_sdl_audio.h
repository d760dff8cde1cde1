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

using PsxAudioCallback = void (*)(void* userdata, uint8_t* stream, int len);

inline constexpr uint16_t kPsxAudioFormatS16LE = 0x8010;  // SDL's AUDIO_S16LSB
inline constexpr uint16_t kPsxAudioBufferFrames = 1024;

struct PsxAudioRequest {
    int32_t frequency;               // Hz
    uint16_t format;                 // SDL sample format
    uint8_t channels;
    uint16_t samples;                // buffer size in frames
    int32_t allow_frequency_change;  // non-zero: the device may pick another rate
    PsxAudioCallback callback;       // null for queued audio
    void* userdata;
};

struct PsxAudioObtained {
    int32_t frequency;
    uint16_t format;
    uint8_t channels;
    uint16_t samples;
};

extern int32_t g_audio_freq;       // the requested rate ([audio] frequency), default 44100
extern int32_t g_audio_host_rate;  // the rate the device obtained, default 44100

// Opens the default playback device; returns its id, 0 on failure (the first failure of
// the run is reported on standard error with SDL's reason). `obtained` is filled only on
// success and when given.
uint32_t psx_sdl_audio_open(const PsxAudioRequest* requested, PsxAudioObtained* obtained);
// Unpauses the device; returns 0.
int psx_sdl_audio_resume(uint32_t device);
void psx_sdl_audio_close(uint32_t device);
// Drops all queued audio.
void psx_sdl_audio_clear(uint32_t device);
// Bytes still queued.
uint32_t psx_sdl_audio_queued_size(uint32_t device);
void psx_sdl_audio_queue(uint32_t device, const void* data, uint32_t bytes);
// Exclude the device's callback while the guest thread pushes into the ring.
void psx_sdl_audio_lock(uint32_t device);
void psx_sdl_audio_unlock(uint32_t device);

// Output state: ring mode with the ring set up reports the ring's fill, its 180 ms target,
// its underrun and overflow frames and its rate correction (returns 1); otherwise the
// device queue's fill, target 0, the legacy underrun count, no overflows or correction
// (returns 1 with a device, else 0). Any output pointer may be null.
int psx_audio_out_stats(double* fill_ms, double* target_ms, uint64_t* underruns, uint64_t* overflows,
                        double* correction, int32_t* legacy, int32_t* host_rate);

// The start-up opening, after SDL's audio subsystem is up: requests g_audio_freq Hz,
// 16-bit stereo, 1,024-frame buffers (with sdl_drc_callback and a free frequency outside
// the legacy mode); on success sets up the ring for 44,100 Hz in and the obtained rate
// out, records the obtained rate and resumes the device. Whatever happened, installs
// sdl_audio_pump_midframe as the core's mid-frame pump and calls it once to set the cycle
// baseline. Returns the device id (0: the run goes on silent).
uint32_t sdl_audio_open_output();

// The shutdown: clears and closes the device, frees the ring, forgets the pump baseline.
void sdl_audio_close_output();
