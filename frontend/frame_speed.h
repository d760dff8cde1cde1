// Four per-frame modes of the host frame that change how fast the guest runs against the
// wall clock and what the player hears and sees:
//   - load acceleration runs the guest faster while the game loads from the disc (and
//     while the BIOS boot is fast-forwarded), presenting one frame in 30;
//   - FMV auto-skip tells a playing movie it has ended (or presses Start);
//   - the audio gate mutes around a skipped movie and sinks audio while loads run fast;
//   - fast-forward runs the game faster while the Turbo hotkey is held.
// Each is decided once per frame; nothing here survives the frame except counters.
#pragma once

#include <cstdint>

extern int g_turbo_audio_sink_active;  // the audio produced now is discarded
extern uint64_t g_turbo_loads_frames;  // accelerated frames so far

// Load acceleration for this frame (the load-transition ring records every change).
// resim: netplay or self-check re-simulation, which turns it off.
bool load_accel_update(bool resim);
// The same decided from this frame's facts: loading (the game has started and the drive
// loads), off (disabled or re-simulating), a data read runs, the BIOS boot is hurried.
bool load_accel_step(bool loading, bool off, bool cd_read, bool boot_turbo);
// FMV auto-skip for this frame; true while skipping (it then acts on the guest).
bool fmv_skip_update(bool active);
// The skip decision from this frame's facts: a movie frame was decoded, XA audio streams.
bool fmv_skip_step(bool decoded, bool xa);
// The frame's audio: the skip mute, the load sink or the normal pump.
void sdl_audio_update(bool fmv_skipping, bool accelerated);

// The multiplier of PSX_FAST_FORWARD_SPEED (read once): -1 uncapped, else 2..16 (4 when
// unset or invalid).
int fast_forward_multiplier();
// Fast-forward (host frame step 15): true when the frame is not presented. Sets `paced`
// when it paced the frame.
bool fast_forward_step(bool& paced);
// Load-acceleration pacing (step 16): true when the frame is not presented.
bool load_accel_pacing_step(bool accelerated, bool& paced);
// FMV skipping lets one frame in 30 through (step 17): true when not presented.
bool fmv_skip_present_step(bool skipping);

// Back to the start of a run (the multiplier is read again).
void frame_speed_reset();
