// The stores of the debug server's dispatch, function-trace, history and profiling
// commands: the rings its start-up allocates and the phase sampler that runs while it
// listens.
#pragma once

#include <cstddef>

#include "runtime/platform/psx_types.h"

inline constexpr u32 kFnRingEntries = 262144;
inline constexpr u32 kFrameHistoryEntries = 36000;
inline constexpr u32 kDispatchSetSlots = 4096;
inline constexpr u32 kPhaseHotSlots = 4096;

struct FnEntryRecord {
    u64 seq, exit_seq;
    u32 func, ra, a0, a1, a2, a3, t1, s0, s1, s2, s3, depth, frame;
};
struct FnExitRecord {
    u64 seq, entry_seq;
    u32 func, v0, v1, depth, frame;
};
struct FnRingCounters {
    u64 entry_total = 0, exit_total = 0;
    i32 stack_top = 0;
    u64 unmatched_returns = 0, stack_overflows = 0, tail_calls = 0;
    u64 direct_seen = 0, direct_no_cpu = 0, direct_filtered = 0;
};
struct FnFilter {
    u32 lo = 0;
    u32 hi = 0xFFFFFFFF;
    i32 active = 0;
};
// One frame of the frame history (slot = frame number modulo 36,000), written by the
// per-frame recorder (debug_frame_record.h); the failure search reads its head.
struct FrameHistoryRecord {
    u64 frame;
    u32 compare;  // 0xFFFFFFFF: not compared
    u32 diff_count;
    u32 gpr[32];
    u32 hi, lo;
    u32 sr, cause, epc;
    u32 i_stat, i_mask;
    u16 display_x, display_y, display_w, display_h, display_disabled;
    u16 pad0_buttons;
    u16 sio_stat, sio_ctrl;
    u64 reserved0;
    u64 frame_again;
    u8 reserved1[32];
    char tracking[32];  // "(no tracking)"
    u32 snapshot_addr[4];
    u8 snapshot[4][128];
    u8 reserved2[128];
};

// Start-up: the rings (allocated once, zero-filled; counters reset every start), the
// function-entry arming and filter from the environment, the phase sampler thread.
void debug_history_start();
void debug_history_stop();
// "lo<sep>hi" with sep one of ":;,-" (spaces or tabs around it), numbers with automatic
// base, lo < hi: the filter, active. False (filter untouched) otherwise.
bool debug_fn_filter_parse(const char* text, FnFilter* filter);

// The phase sampler: one sample (the thread takes one every millisecond), its loop, and a
// clock in milliseconds for tests (null: the host's).
void debug_phase_sample();
void debug_phase_sampler_loop();
void debug_phase_set_clock_for_test(u64 (*clock_ms)());

u64 debug_history_count();
// The frame history ring (null before the first start) and its count, which only the
// per-frame recorder advances.
FrameHistoryRecord* debug_frame_history_ring();
void debug_history_set_count(u64 count);
bool debug_dispatch_set_contains(u32 address);
// The call-depth profile (kept empty here); the length written.
int ce_profile_json(char* buffer, size_t size);

// For the tests: the stores the recorders would write.
FnEntryRecord* debug_fn_entry_ring();
FnRingCounters& debug_fn_counters();
void debug_dispatch_set_add(u32 address);
