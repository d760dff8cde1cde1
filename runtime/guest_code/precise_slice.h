// Precise time slicing of translated blocks. Translated code asks for interrupts only at
// block ends, so one that falls due inside a block is taken late. With slicing on, every
// translated game block first asks psx_slice_block_impl (below) whether it may
// run natively; when an interrupt is deliverable already or the next scheduled event falls
// inside the block, the block is interpreted one instruction at a time instead, the
// interrupt is delivered at the exact instruction where it becomes deliverable, and the
// interpreter goes on until it reaches a pc the dispatch loop can resume translated code
// from. With slicing off a block pays the one test of g_psx_precise_slice.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

// Exit reasons of a slice.
inline constexpr u32 kSliceExitNone = 0;
inline constexpr u32 kSliceExitDispatchable = 1;
inline constexpr u32 kSliceExitNotExecutable = 2;
inline constexpr u32 kSliceExitCallBail = 3;
inline constexpr u32 kSliceExitLimit = 4;
inline constexpr u32 kSliceInstructionLimit = 200000;

// The switch (g_psx_precise_slice, runtime/machine/cpu_state.h) from PSX_PRECISE_SLICE: on only
// when the value begins with '1'. Returns it.
int psx_precise_slice_init_from_env();

// Diagnostics of the slices run so far.
extern u64 g_slice_fired;
extern u64 g_slice_irq_taken;
extern u64 g_slice_entry_deliverable;
extern u32 g_slice_last_block;
extern u32 g_slice_last_first_pc;
extern u32 g_slice_last_first_insn;
extern u32 g_slice_last_committed;  // pc of the last delivery, with SR, I_MASK, I_STAT before it
extern u32 g_slice_last_sr;
extern u32 g_slice_last_imask;
extern u32 g_slice_last_istat;
extern u32 g_slice_exit_pc;
extern u32 g_slice_exit_reason;
extern u32 g_slice_exit_iter;
extern u32 g_slice_exit_want;
extern u32 g_slice_exit_dispatchable;
extern u32 g_slice_exit_dirty;
extern u32 g_slice_exit_in_text;

// An interrupt would be taken now: IEc set, a masked-in line with IM2 or a software
// interrupt, and no exception handler running.
int psx_slice_irq_deliverable(const CPUState* ctx);
// The dispatch loop can resume translated code at pc: outside the game's translated text,
// in a page of code placed at run time, or at an entry of the game dispatch table.
int psx_slice_pc_dispatchable(u32 pc);
// At a block start of translated game code while slicing is on: 1 when the block was run
// elsewhere (the pc slot holds where to go on) and the function must leave.
int psx_slice_block_impl(CPUState* ctx, u32 block_pc, u32 block_instructions, int force);

// The slicer as the kit calls it at a block start: starts filled with psx_slice_block_impl;
// a test that watches or drives block starts puts its double here.
struct PreciseSliceEntries {
    int (*slice_block)(CPUState* ctx, u32 block_pc, u32 block_instructions, int force);
};
extern PreciseSliceEntries g_precise_slice;

// Forgets the tuning switches so the next slice reads them again (tests).
void psx_slice_reset_tuning();
