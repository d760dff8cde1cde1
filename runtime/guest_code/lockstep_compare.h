// Lockstep compares of translated code against the interpreter, on the memory-access trace
// of runtime/machine/lockstep.h.
//
// Function level: the RAM-code dispatcher and interp_enter_compiled bracket every
// translated call with ls_func_enter / ls_func_exit. While the function window is armed
// and the frame lies in it, an entry in game RAM arms a run; the first block leader the
// translated code offers (ls_at_leader) saves the context and starts recording every bus
// access; at the exit the same guest code is interpreted from the saved context with the
// trace answering its reads and checking its writes, and the interpreter's final
// registers, HI, LO and pc are compared with what the translated code left.
//
// Block level: every block leader in the window checks the block recorded since the
// previous leader by interpreting it the same way, and starts recording the next one.
//
// A divergence, once found, stops further work at its level until the window is set again.
#pragma once

#include <cstddef>

#include "runtime/machine/lockstep.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

inline constexpr u32 kLsDivTraceEntries = 48;
inline constexpr u32 kLsBlockReplayCap = 512;      // instructions per block replay
inline constexpr u32 kLsFuncReplayCap = 250000;    // steps per function replay
inline constexpr u32 kLsLeaderLo = 0x10000;        // leaders and entries in RAM above the kernel
inline constexpr u32 kLsLeaderHi = 0x1FFFFF;

// Block-level divergence kinds.
inline constexpr i32 kLsBlkNone = 0;
inline constexpr i32 kLsBlkReg = 1;
inline constexpr i32 kLsBlkHi = 2;
inline constexpr i32 kLsBlkLo = 3;
inline constexpr i32 kLsBlkWriteVal = 4;
inline constexpr i32 kLsBlkReadAddr = 5;
inline constexpr i32 kLsBlkWriteAddr = 6;
inline constexpr i32 kLsBlkTraceExhausted = 7;
inline constexpr i32 kLsBlkCompiledExtraOps = 8;
inline constexpr i32 kLsBlkPathCap = 9;

// Function-level divergence kinds.
inline constexpr i32 kLsfNone = 0;
inline constexpr i32 kLsfGpr = 1;
inline constexpr i32 kLsfHi = 2;
inline constexpr i32 kLsfLo = 3;
inline constexpr i32 kLsfPc = 4;
inline constexpr i32 kLsfWriteVal = 5;
inline constexpr i32 kLsfReadAddr = 6;
inline constexpr i32 kLsfWriteAddr = 7;
inline constexpr i32 kLsfTraceExhausted = 8;
inline constexpr i32 kLsfTraceLeftover = 9;
inline constexpr i32 kLsfPathCap = 10;
inline constexpr i32 kLsfUnsupported = 11;

struct LsDivergence {
    i32 found;
    i32 kind;
    u32 frame;
    u32 start;     // the block's pc, or the function's entry
    u32 pc;        // where the interpreter stood
    u32 address;
    u32 expected;  // the interpreter's value
    u32 actual;    // the translated code's value
    i32 reg;       // the register of a register divergence, else -1
    i32 div_idx;   // the replay's trace position
    u32 trace_n;   // entries copied below
    LsTraceEntry trace[kLsDivTraceEntries];
};

struct LsFuncCounters {
    u64 segments_checked;
    u64 skipped_irq;
    u64 skipped_overflow;
    u64 skipped_unhandled;
    u64 skipped_conflict;
    u64 skipped_disabled;
    u32 trace_ops;   // entries of the last replayed run
    u32 replay_ops;  // of them consumed by its replay
    u32 steps;       // instructions its replay ran
};

// Set by an observer of dirty RAM that wants the leaders left alone: no block recording
// starts while it is non-zero.
extern i32 g_ls_dirty_observe;

// Frame windows, inclusive; (0, 0) disarms. Setting a window clears its level's
// divergence and counters.
void ls_set_window(u32 lo, u32 hi);
void ls_set_record_only(int flag);
void ls_func_set_window(u32 lo, u32 hi);
void ls_func_set_record_only(int flag);

// The block-leader hook offered to translated code.
void ls_at_leader(u32 pc, const CPUState* ctx);

// The reports as JSON; each returns the length written (at most size - 1).
int ls_get_diverge_json(char* buffer, size_t size);
int ls_get_func_json(char* buffer, size_t size);

// The records behind the reports.
const LsDivergence& ls_block_divergence();
const LsDivergence& ls_func_divergence();
const LsFuncCounters& ls_func_counters();
u64 ls_blocks_checked();
