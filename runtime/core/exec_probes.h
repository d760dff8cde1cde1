// Execution probes for code that runs outside the static translation.
//
// The mixed-execution depth probe (xprobe) watches calls that cross between native overlay
// code and the rest: every nested dispatch a native library makes through the runtime's
// call service is noted before and after the call when its target is on the watch list;
// per host frame it counts the crossings and the deepest mixed nesting and host stack, and
// it can halt the machine once a frame crosses too often or the host stack grows too
// deep. The per-frame site counters of three hot guest entries and the call/return
// watch's window are kept here too.
#pragma once

#include <cstddef>

#include "runtime/platform/diag_ring.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

inline constexpr u32 kXprobeWatchMax = 32;
inline constexpr u32 kXsumEntries = 512;
inline constexpr u32 kXdetEntries = 16384;
inline constexpr u32 kXprobeA954 = 0x8001A954;  // the entry whose crossings are counted apart
inline constexpr u8 kXprobeOpDispatch = 6;      // a nested dispatch of the call service
inline constexpr u8 kXprobeSiteCallService = 20;  // + phase

// One finished (or reported) frame.
struct XprobeSummary {
    u32 frame;
    u32 crossings;
    u32 a954;
    i32 max_depth;
    u32 max_stack_kb;
    u64 cycles;  // guest cycles from the frame's first crossing to its end
};

// One noted crossing.
struct XprobeDetail {
    u32 frame;
    u64 cycle;
    u32 return_pc;
    u32 target;
    u32 value;  // a0 before the call, v0 after it
    u32 sp;
    u32 ra;
    u32 stack_kb;
    u32 i_stat;
    u32 i_mask;
    u16 depth;  // g_mixed_depth, at most 0xFFFF
    u8 op;
    u8 site;
};

extern DiagRing<XprobeSummary, kXsumEntries> g_xsum;
extern DiagRing<XprobeDetail, kXdetEntries> g_xdet;
// Trip thresholds (0 = off) and the first frame they apply to.
extern i32 g_xprobe_frame_trip;
extern i32 g_xprobe_stk_kb;
extern i32 g_xprobe_warmup;

// Before (phase 0) and after (phase 1) a nested dispatch of native overlay code.
void dirty_ram_xprobe_call_note(CPUState* ctx, u32 target, u32 return_pc, u32 phase);
// Clears the tripped flag and sets the three thresholds.
void dirty_ram_xprobe_arm(i32 frame_trip, i32 stk_kb, i32 warmup);
// Replaces the watch list with the numbers of `text` (C notation, separated by blanks,
// tabs, commas or semicolons; up to the first non-number; at most 32) as physical
// addresses; PSX_XPROBE_WATCH is then no longer read.
void dirty_ram_xprobe_watch_set(const char* text);
// 1 with the physical pc of entry i when 0 <= i < count.
int dirty_ram_xprobe_watch_get(int i, u32* out_pc);
int dirty_ram_xprobe_watch_count();
// The probe's report (a JSON object); returns the length written (at most size - 1).
// When a frame is open its summary so far is pushed first.
int dirty_ram_xprobe_json(char* buffer, size_t size);
// Back to the state at program start: both rings empty, no frame open, nothing tripped, the
// watch list and the thresholds to be read from the environment again. The probe runs once
// per process otherwise; for tests.
void dirty_ram_xprobe_reset_for_tests();

// ---- Site counters: calls of hot guest entries per host frame ----
inline constexpr u32 kSiteHistoryEntries = 32;
struct SiteCounterEntry {
    u32 frame;
    u32 count;
    u64 cycle;  // when the frame's count was closed
};
struct SiteCounter {
    DiagRing<SiteCounterEntry, kSiteHistoryEntries> history;
    u32 cur_count;
    u32 cur_frame;  // 0xFFFFFFFF: none yet
    u32 max_per_frame;
};
// Re-entries of 0x8001A954 through the interpreter's compiled-call entry, and dispatches
// of 0x8001A954 and 0x80046264 through the RAM-code dispatcher.
extern SiteCounter g_site_interp;
extern SiteCounter g_site_dd954;
extern SiteCounter g_site_dd264;
// One call at the counter's site, in the current host frame.
void site_counter_note(SiteCounter* counter);
// The three counters as JSON members (no braces); returns the length written.
int dirty_ram_re954_json(char* buffer, size_t size);

// ---- Call/return watch: interpreted JALR calls with lo <= pc < hi ----
extern u32 g_callret_lo;
extern u32 g_callret_hi;
int callret_armed();
