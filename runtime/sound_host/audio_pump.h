// The host audio pump: turns the guest cycles elapsed since the last pump into 44,100 Hz
// SPU frames (768 cycles a frame, the remainder carried), renders them with spu_render,
// applies the pending fade-in and the host volume, and hands them to the device: pushed
// into the resampling ring that sdl_drc_callback drains on SDL's audio thread, or, in the
// legacy mode (DUREZAVOR_AUDIO_LEGACY), queued on the device as they are.
//
// The host frame pumps once per vertical blank; the machine core pumps between vertical
// blanks through the hook the host audio opening installs (sdl_audio_pump_midframe).
// Everything here but sdl_drc_callback runs on the guest thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/sound_host/resampling_ring.h"
#include "runtime/platform/psx_types.h"

inline constexpr i32 kAudioPumpMaxFrames = 2048;        // one pump renders at most this
inline constexpr u32 kAudioCyclesPerFrame = 768;       // guest cycles per 44,100 Hz frame
inline constexpr u32 kAudioLegacyQueueLimit = 35280;   // bytes: 200 ms of 44,100 Hz stereo
inline constexpr i32 kAudioFadeFrames = 1764;           // a full fade-in (40 ms)

// ---- Host audio state (set by the opening, read by the pump) ----------------------------

extern u32 sdl_audio_device;         // SDL audio device id, 0 when none is open
extern RabRing s_drc;                     // the resampling ring
extern std::atomic<bool> s_drc_ready;     // rab_init succeeded on s_drc
extern i16 sdl_audio_buf[kAudioPumpMaxFrames * 2];  // the render buffer

// ---- Flags the host frame sets --------------------------------------------------------

extern i32 sdl_audio_fadein_left;     // frames of fade-in still to apply
extern i32 g_audio_cycle_resync;      // after a state load: restart the cycle baseline
extern i32 g_audio_unmute_resync;     // next ring pump takes the underrun count as baseline
extern i32 s_audio_gate;              // 1 no mid-frame pumps, 2 mid-frame pumps discard

// ---- Counters -------------------------------------------------------------------------

extern u64 g_turbo_audio_sink_frames;  // frames rendered and discarded by sink pumps
extern u64 g_legacy_underruns;         // legacy pumps that found the queue run dry

// DUREZAVOR_AUDIO_LEGACY, read once: on when set, non-empty and not beginning with "0".
bool audio_legacy_mode();

// One pump. With sink set the frames are rendered (the SPU's time moves on) and dropped.
void sdl_audio_pump(bool sink);

// The mid-frame form, honouring s_audio_gate.
void sdl_audio_pump_midframe();

// SDL's callback in ring mode: pulls len / 4 stereo frames (silence while the ring is not
// set up). Runs on SDL's audio thread with the device lock held.
void sdl_drc_callback(void* userdata, u8* stream, int len);

// Forgets the pump's cycle baseline and what it knew of the device (the host audio
// closing calls it, so a device opened later starts afresh).
void sdl_audio_pump_reset();
