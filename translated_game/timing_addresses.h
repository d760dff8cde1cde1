// Guest addresses of the game library's vertical-sync routine and its bounded wait, of the
// video-mode word with its setter and reader, and of the movie-stream ring's set-up, with
// the words of the game image they use. Shared by the routines, their rows and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- Vertical sync ----
#define GAME_ENTRY_kVsync GAME_AT(800CDF08)
inline constexpr u32 kVsync = GAME_ENTRY(kVsync);           // a0 mode (signed)
inline constexpr u32 kVsyncAfterFirstWait = 0x800CDFA0;
inline constexpr u32 kVsyncAfterSecondWait = 0x800CDFC4;
#define GAME_ENTRY_kVsyncWait GAME_AT(800CE050)
inline constexpr u32 kVsyncWait = GAME_ENTRY(kVsyncWait);       // a0 target count (signed), a1 budget
inline constexpr u32 kVsyncWaitAfterPuts = 0x800CE0A8;
inline constexpr u32 kVsyncWaitAfterPadClear = 0x800CE0B0;
inline constexpr u32 kVsyncWaitAfterRcntClear = 0x800CE0BC;
inline constexpr u32 kVsyncWaitFrame = 32;          // ra at +24, the poll count at +16
inline constexpr u32 kVsyncWaitCount = 16;
inline constexpr u32 kVsyncWaitPassShift = 15;      // a budget unit: 32768 polls

inline constexpr u32 kGpuStatPtr = 0x800D8ED0;      // `gpustat_ptr`: the GPU status register
inline constexpr u32 kTimer1Ptr = 0x800D8ED4;       // `timer1_ptr`: root counter 1's value
inline constexpr u32 kTimer1Cache = 0x800D8ED8;     // `timer1_cache`
inline constexpr u32 kVsyncLastCount = 0x800D8EDC;  // `vsync_last_count`
inline constexpr u32 kVsyncTimeOutText = 0x800C0374;

// GPU status bits the wait reads.
inline constexpr u32 kGpuStat480Lines = 0x80000;
inline constexpr u32 kGpuStatField = 0x80000000;

// ---- Video mode ----
#define GAME_ENTRY_kSetVideoMode GAME_AT(800CEBCC)
inline constexpr u32 kSetVideoMode = GAME_ENTRY(kSetVideoMode);    // a0 new mode; v0 the old one
#define GAME_ENTRY_kGetVideoMode GAME_AT(800CEBE4)
inline constexpr u32 kGetVideoMode = GAME_ENTRY(kGetVideoMode);
inline constexpr u32 kVideoModeWord = 0x800D9FCC;   // `video_mode_word`: 0 60 Hz, 1 50 Hz

// ---- The movie-stream ring's set-up ----
#define GAME_ENTRY_kStreamRingSetUp GAME_AT(800CEBF4)
inline constexpr u32 kStreamRingSetUp = GAME_ENTRY(kStreamRingSetUp);  // a0 ring base, a1 slots
inline constexpr u32 kStreamRingAfterReset = 0x800CEC14;
// The movie-stream ring's reset (stream_ring.cpp).
#define GAME_ENTRY_kStreamReset GAME_AT(800D123C)
inline constexpr u32 kStreamReset = GAME_ENTRY(kStreamReset);
inline constexpr u32 kStreamRingBase = 0x800F74DC;    // `stream_ring_base`
inline constexpr u32 kStreamRingCount = 0x800F75A4;   // `stream_ring_count`

} // namespace game
