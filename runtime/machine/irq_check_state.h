// The interrupt check's hot state (the check itself is the run layer's, irq_check.h): the
// bus and the clock read whether a guest handler runs, the devices stamp their records
// with the last check, and the GPU's vertical blank reads where translated code resumes.
#pragma once

#include <cstddef>
#include <cstring>

#include "runtime/platform/psx_types.h"

// The check's hot state, together so the fast exit touches one cache line of its own.
struct alignas(64) PsxIrqCheckHot {
    u32 in_exception;          // nonzero while a guest handler runs
    u32 defer_switch_pending;  // a thread switch made inside a handler waits for a check
    // Checks that left by a fast exit, by kind; their sum is s_fast_maintenance. Each exit
    // bumps its own counter only.
    u64 fast_none_exits;
    u64 fast_sr_exits;
    // The most recent check that did work: its resume address and guest cycle (all ones
    // when none), which the dispatch-entry test compares on every entry.
    u32 last_check_pc;
    u64 last_check_cycle;
    // Entries into the whole check (those a handler's block ends stand for among them).
    u64 full_entries;
};
static_assert(offsetof(PsxIrqCheckHot, defer_switch_pending) == 4);
static_assert(sizeof(PsxIrqCheckHot) == 64);
extern PsxIrqCheckHot g_irq_check;
// Where translated code resumes after the check it armed (0: none armed); the GPU's
// vertical blank reads it through psx_compiled_irq_resume_pc.
extern u32 g_irq_compiled_resume_pc;

// Whether a check inside a guest handler that runs with interrupts disabled is settled where
// it is made (1, as a machine runs): such a check only folds the pending cycles and counts its
// entry, so the block ends and checks of translated code make that themselves, and a kept
// block's end takes it as it takes a fast exit. 0: every such check goes the whole way (the
// same clock, counts and machine either way). Checks settled so are counted.
extern i32 g_irq_handler_checks_settled_enabled;
extern u64 g_irq_handler_checks_settled;

// Nonzero while a handler runs or a deferred switch waits: one load for both words.
static inline u64 psx_irq_check_busy()
{
    u64 both;
    std::memcpy(&both, &g_irq_check, sizeof both);
    return both;
}

// Whether a guest handler runs, the pc of the last check that did work, and the resume pc
// translated code armed.
u32 psx_get_in_exception();
u32 psx_last_irq_check_pc();
u32 psx_compiled_irq_resume_pc();
