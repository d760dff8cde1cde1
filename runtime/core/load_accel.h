// The VSync-query load accelerator. The game library's vertical-sync routine, called with
// a0 = -1, only returns the library's count of vertical blanks, but its translation also
// reads GPUSTAT and root counter 1, which brings every device up to date on each call; a
// game that polls it while the CD drive loads spends its time in those syncs. Here:
//
//  1. a host replacement of the a0 = -1 path: the routine's instructions are charged one
//     by one exactly as its translation charges them (steps, instruction-cache fetches,
//     timed loads, interrupt checks), but the two device reads are charged for their
//     timing only;
//  2. an event-horizon skip: while the CD-ROM reports a load in progress and the routine
//     is called from a registered call site (its return address), the clock first jumps
//     to the next interrupt event, so the polling loop reaches its next vertical blank or
//     CD interrupt in a few iterations.
//
// The game dispatch glue offers every translated game-function entry to
// psx_vsync_query_hle_try; nothing runs until the five addresses are configured.
#pragma once

#include <cstddef>

#include "runtime/platform/psx_types.h"

struct CPUState;

inline constexpr u32 kVsyncQueryMaxSites = 48;
// A skip shorter than this would not pass one interrupt check; a longer one than the
// window's end would jump past several frames.
inline constexpr u32 kVsyncSkipMin = 65;
inline constexpr u32 kVsyncSkipMax = 1200000;
inline constexpr u32 kVsyncQueryFrameBytes = 32;
inline constexpr u32 kVsyncQueryLui = 0x80090000;
inline constexpr u32 kVsyncGpustatAddress = 0x1F801814;
inline constexpr u32 kVsyncTimer1CountAddress = 0x1F801110;

// func: the routine's entry; counter: the library's vertical-blank count word; gpustat and
// timer-1 pointers: the library words holding those register addresses; timer-1 cache: the
// library word caching a counter-1 value (guest addresses; 0 = not configured).
void psx_vsync_query_hle_configure(u32 func, u32 counter, u32 gpustat_ptr, u32 timer1_ptr, u32 timer1_cache);
// The configured routine entry (0: none; machine_state.cpp holds it): no other pc is ever
// served, so a caller may compare it first and skip the call.
extern u32 g_vsync_query_hle_func;
// 1 when the call at pc was served here (pc slot = ra) and the translated routine must not
// run.
int psx_vsync_query_hle_try(CPUState* ctx, u32 pc);
// The same without the pc comparison, with explicit addresses.
int psx_vsync_query_hle_enter(CPUState* ctx, u32 func, u32 counter, u32 gpustat_ptr, u32 timer1_ptr,
                              u32 timer1_cache);

void psx_vsync_query_hle_set_enabled(u32 flag);
void psx_vsync_query_hle_set_horizon_enabled(u32 flag);
void psx_vsync_query_hle_set_extra_horizon_enabled(u32 flag);
void psx_vsync_query_hle_set_horizon_any(u32 flag);
// A call site (return address): 0, a duplicate and a 49th site are ignored.
void psx_vsync_query_hle_add_event_horizon_site(u32 pc);
void psx_vsync_query_hle_add_extra_event_horizon_site(u32 pc);

// The switches and counters as JSON fields without braces; the result is snprintf's.
int psx_vsync_query_hle_stats_json(char* buffer, size_t size);
// Hits and skipped cycles of both site lists together (either pointer may be null).
void psx_vsync_query_hle_horizon_totals(u64* out_hits, u64* out_cycles);

// Back to the state at program start: nothing configured, the switches at their defaults,
// both site lists empty and every counter zero. The site lists come from the game's
// configuration once per process and are never emptied otherwise; for tests.
void psx_vsync_query_hle_reset_for_tests();
