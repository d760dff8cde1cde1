// The block-end watch word: one bit per condition under which a translated block end may
// not take its quick way (a lockstep replay, exact event stepping, a running device
// service, an idle skipper that may want to look). The quick ends test this one word in
// place of each condition's own flag, so every writer of those flags goes through its
// setter, which keeps the flag and its bit together.
#pragma once

#include "runtime/platform/psx_types.h"

extern u32 g_psx_block_end_watch;

inline constexpr u32 kBlockEndWatchReplay = 1u << 0;
inline constexpr u32 kBlockEndWatchConservative = 1u << 1;
inline constexpr u32 kBlockEndWatchDeviceService = 1u << 2;
inline constexpr u32 kBlockEndWatchIdleSkip = 1u << 3;

inline void psx_block_end_watch_keep(u32 bit, bool on)
{
    g_psx_block_end_watch = on ? (g_psx_block_end_watch | bit) : (g_psx_block_end_watch & ~bit);
}
