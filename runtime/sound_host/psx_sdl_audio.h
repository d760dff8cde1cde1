// The host audio device: a thin layer over SDL2's audio device calls, so that nothing else
// in the runtime names an SDL audio function. It knows nothing of the pump above it; the
// opening and shutdown of the host audio are in host_audio_output.h.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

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
