// State that the run layer and the guest-code layer set and the machine's lower layer (the
// bus, the clock, the code pages, the interrupt check) reads. It is defined in
// machine_state.cpp, below all of them, so that the lower layer names none of its writers.
#pragma once

#include <atomic>

#include "runtime/core/psx_types.h"

// ---- Rare conditions of the dispatch path, in one word ----
// Conditions that the dispatch path must look at between two runs of translated code, each
// owned and kept elsewhere, keep one bit each here as well: zero while none holds, so that
// the common path tests one word for all of them. Every writer of a condition sets or clears
// its bit where it changes the condition (the condition stays where it is for its other
// readers). A set bit only sends the dispatch the whole way, which tests the condition
// itself. Atomic: the text translation's switches change on other threads.
extern std::atomic<u32> g_psx_dispatch_watch;
inline constexpr u32 kDispatchWatchLockstep = 1u << 0;        // g_lsf_armed: a lockstep function run
inline constexpr u32 kDispatchWatchLockstepWindow = 1u << 1;  // g_lsf_window_armed
inline constexpr u32 kDispatchWatchBiosTextRows = 1u << 2;    // the BIOS table has rows in the game's text
inline constexpr u32 kDispatchWatchTextApply = 1u << 3;       // text translation applies its tables
inline constexpr u32 kDispatchWatchTextCapture = 1u << 4;     // text translation records strings
inline constexpr u32 kDispatchWatchText = kDispatchWatchTextApply | kDispatchWatchTextCapture;

inline void psx_dispatch_watch(u32 bit, bool on)
{
    if (on)
        g_psx_dispatch_watch.fetch_or(bit, std::memory_order_relaxed);
    else
        g_psx_dispatch_watch.fetch_and(~bit, std::memory_order_relaxed);
}

inline u32 psx_dispatch_watched()
{
    return g_psx_dispatch_watch.load(std::memory_order_relaxed);
}

// ---- Native overlays ----
// The cycle flush of the native library whose code is running, or null.
extern void (*g_overlay_flush_pending_cycles)();
extern i32 g_call_unit_depth;  // nesting of native call units

// ---- RAM-code dispatcher and interpreter ----
// Where interpreted execution resumes after the check the dispatcher is about to make,
// and the kind (1-7) of its call site (0: the check is not the dispatcher's).
extern u32 g_dirty_safe_resume_pc;
extern i32 g_cosim_dirty_pump_site;
extern i32 g_dirty_interp_active;  // a RAM-code dispatch or precise slice is in progress
extern i32 g_exec_phase;           // phase profiler: 1 interpreting, 2 native, 3 translated
extern i32 g_mixed_depth;          // translated-code calls nested inside the interpreter
