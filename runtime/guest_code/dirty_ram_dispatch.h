// The RAM-code dispatcher: the tier of the dispatch loop that runs guest entries in RAM (the
// game's text, code loaded at run time, code in the kernel's 64 KiB) as the game's static
// translation while its bytes are unchanged, as a native overlay function, or in the
// fallback interpreter (interp.h), whose loop it runs: fetch from guest RAM, execute,
// follow control flow through pages of code placed at run time, hand control back to
// translated or native code where it can, check interrupts at safe points, and guard
// against runaway recursion and endless interpretation.
//
// interp_enter_compiled is the one way interpreted code enters translated code; it refuses
// a call that would nest the host stack too deep and unwinds to the dispatch loop instead.
#pragma once

#include "runtime/platform/psx_types.h"
#include "runtime/guest_code/dirty_ram_state.h"

struct CPUState;

// Runs the guest code at pc; stop_pc is the return address of the call being dispatched (0
// when it is not a call that must come back). 1 = handled: the pc slot holds the next
// guest pc (0 when the guest function returned); 0 = not handled.
int dirty_ram_dispatch(CPUState* ctx, u32 pc, u32 stop_pc);
// (Its first tier alone, for game text whose translation stands, is the game text's
// dispatch: game_text_dispatch.h.)
// Fills the dispatch loop's tiers (runtime/core/dispatch_tiers.h: the loop hands RAM code,
// standing game text and uncovered BIOS code to the dispatcher above) and the machine's
// hooks this layer owns: translated block starts offer themselves to the precise slicer, and
// a state restore resyncs the interpreter. Start-up calls it before
// the first dispatch; without it the loop treats RAM code as unresolved.
void guest_code_install_hooks();
// Runs the game's translated code for pc from interpreted code. 0: not possible (no entry,
// or its text changed); 1: handled (it ran, or the host-stack guard refused the call and
// started a call bail with the pc slot = pc).
int interp_enter_compiled(CPUState* ctx, u32 pc);
int dirty_ram_interp_is_active();
int psx_exec_phase();
// After a state restore: the interrupt-pump and entry-poll counters start afresh.
void dirty_ram_irq_ambient_resync_after_restore();

// 1: every interpreted instruction takes the general step, none the lean run of register
// instructions, branches, loads and stores (tests hold the two to the same results).
extern i32 g_interp_lean_off;

// Instructions a run interprets before it yields to the dispatch loop.
inline constexpr u64 kInterpGuardInstructions = 1000000;
// Instructions after which a run's exit makes an interrupt check.
inline constexpr u64 kInterpPumpGap = 4095;
inline constexpr u32 kDirtyPcTableSize = 0x40000;
inline constexpr u32 kDirtyPcTableProbes = 128;

// ---- Dispatcher state (the interrupt check reads some of it) ----
extern u32 g_dirty_interp_chain_target;
// (The interrupt pump's counters are in g_dirty_ram_state, dirty_ram_state.h.)

// ---- Counters (monotonic; diagnostics read them) ----
extern u64 g_dirty_window_dispatches;
extern u64 g_dirty_ram_insns_run;
extern u64 g_dirty_ram_blocks_run;
extern u64 g_dirty_ram_native_handoffs;
extern u64 g_dirty_ram_guard_yields;
// Passes of kept loops: passes the lean run counted as repeats of one it measured.
extern u64 g_dirty_ram_kept_passes;
// Counted passes: passes of loops whose counters move by the same steps every pass, counted
// rather than run (their measured pass not among them), and how many times such a count ran
// to the pass where the loop's own test goes the other way.
extern u64 g_dirty_ram_counted_passes;
extern u64 g_dirty_ram_counts_to_exit;
extern u64 g_dirty_ram_unsupported_midblock;
extern u64 g_dirty_pump_count;
extern u64 g_dirty_pump_max_gap_insns;
extern u64 g_pczero_count;
extern u64 g_sentinel_reach_dirty;
extern u64 g_sentinel_reach_traps;
extern u64 g_async_rfe_fire_count;

// ---- The last abandoned run and the first pc-zero return ----
extern const char* g_dirty_ram_last_unsupported_reason;
extern u32 g_dirty_ram_last_unsupported_insn;
extern u32 g_dirty_ram_last_unsupported_pc;
extern u64 g_dirty_ram_last_unsupported_insns;
extern u32 g_dirty_ram_last_unsupported_entry;
extern u32 g_dirty_ram_last_unsupported_entry_ra;
extern u32 g_dirty_ram_last_unsupported_entry_sp;
extern i32 g_pczero_latched;
extern u32 g_pczero_addr;
extern u32 g_pczero_ra;
extern u32 g_pczero_in_exc;
extern u32 g_pczero_dirty_safe;

// ---- Entry statistics ----
struct DirtyPcStats {
    u32 pc;  // physical; 0 = free
    u64 entries;
    u64 instructions;
    u64 unchained_entries;
};
extern DirtyPcStats g_dirty_ram_pc_table[kDirtyPcTableSize];
// The record of a physical pc, or null when it has none.
const DirtyPcStats* dirty_ram_pc_stats(u32 physical);
