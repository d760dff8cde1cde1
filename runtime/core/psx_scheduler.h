// Guest-thread scheduler: the part of its surface the exception delivery uses. The kernel
// keeps guest threads as thread control blocks (TCBs) in guest RAM; the word at guest 0x108
// points at a record whose first word is the current TCB.
#pragma once

#include "runtime/core/psx_types.h"

struct CPUState;

// Nonzero when guest-thread switches unwind to the scheduler and it resumes the target
// from its TCB (the deterministic mode).
i32 psx_hle_scheduler_enabled();
// Nonzero while a resume-at request (snapshot restore) has the top level running.
i32 psx_scheduler_top_level_resume_active();
// The current TCB through the 0x108 chain (0 when the pointer is 0), and its update.
u32 psx_sched_current_tcb(CPUState* ctx);
void psx_sched_set_current_tcb(CPUState* ctx, u32 tcb);
// Saves the context into a TCB with the given resume pc.
void psx_sched_save_context(CPUState* ctx, u32 tcb, u32 resume_pc);
// Long-jumps to the scheduler's recovery point asking it to switch to the target TCB.
[[noreturn]] void psx_scheduler_switch_to(u32 target_tcb);

// Host fibers of the fiber scheduling mode (null handles while it is not in use).
void* psx_fiber_current();
void psx_fiber_switch(void* fiber);
