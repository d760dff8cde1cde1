// The function-entry hook: the dispatcher runs fntrace_record first for every guest
// address it dispatches. In one pass it lets the mod runtime apply its plan at the game's
// entry, keeps the last 128 dispatches and the stack-region changes, runs the text
// translation, feeds the parity trace, notices new flattened bails, decides once per run
// when the game proper has started, freezes the instruction log at a jump to address 0,
// and appends to the optional function trace.
//
// Everything runs on the guest thread; the readers (debug commands, the exit trace) too.
#pragma once

#include <cstdint>

#include "runtime/platform/diag_ring.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

struct DispTailEntry {
    u64 cycle;
    u32 pc, ra, sp;
};
struct SpDomainEntry {
    u64 seq, cycle;
    u32 prev_sp, sp, pc, ra, thread, frame;
};
struct FnTraceRecord {
    u32 frame, pc, ra, a0, a1, a2, a3, s3, sp;
};

inline constexpr u32 kDispTailEntries = 128;
inline constexpr u32 kSpDomainEntries = 512;
inline constexpr u32 kFnTraceEntries = 1u << 22;
inline constexpr u32 kFnTraceMaxTargets = 32;

// The last 128 dispatches and the last 512 stack-domain changes (each SpDomainEntry's seq is
// its own sequence number).
extern DiagRing<DispTailEntry, kDispTailEntries> g_disp_tail;
extern DiagRing<SpDomainEntry, kSpDomainEntries> g_spdom_ring;
// The function trace: entry n at n mod 2^22. A plain array with its own count, because a
// clear only restarts the count (clearing 151 MB of entries would stall the guest).
extern FnTraceRecord g_fntrace_ring[kFnTraceEntries];
extern u64 g_fntrace_seq;

void fntrace_record(CPUState* ctx, u32 pc);
// What counted wait passes owe the record (runtime/core/wait_passes.h): whether the last
// `dispatches` dispatches were one pass's (the first at cycle `start`) that wrote the
// dispatch tail alone, and those dispatches appended to the tail `passes` times more, each
// time `pass_cycles` later.
bool fntrace_passes_may_count(u32 dispatches, u64 start);
void fntrace_passes_owed(u32 dispatches, u64 passes, u64 pass_cycles);
// The game-start test alone (the RAM-code dispatcher calls it on entry).
void fntrace_maybe_mark_game_started(CPUState* ctx, u32 pc);
// The mark, unconditionally, if it has not happened.
void fntrace_mark_game_started(CPUState* ctx);
// Clears the mark and sets the game's entry (masked to 29 bits; 0: the mark never happens).
void fntrace_set_game_range(u32 entry, u64 reserved);
int fntrace_is_game_started();

// Armed targets: 0 clears them and the record-all switch, 0xFFFFFFFF sets record-all, any
// other value is added unless present (at most 32).
void fntrace_arm(u32 value);
void fntrace_arm_clear();
u32 fntrace_arm_count();
u32 fntrace_arm_get(u32 index);
// Arms from the named environment variable: tokens separated by blanks, ',' or ';';
// "ALL" (any case) sets record-all, numbers (automatic base) go through fntrace_arm.
void fntrace_arm_from_env(const char* name);
void fntrace_clear();

// Reads one guest word through the context's bus (the parity trace's reader).
u32 parity_rw_cb(void* ctx, u32 address);
