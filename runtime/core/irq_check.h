// Interrupt checks and exception delivery.
//
// Translated code is never interrupted between two guest instructions: at the end of
// every block it calls psx_check_interrupts_at with the address where execution goes on.
// The check folds pending cycle charges, does the machine's periodic upkeep (vertical
// blanks, snapshot and rewind polls, deferred guest-thread switches) and decides whether
// an interrupt is taken. A taken interrupt performs the R3000 exception entry on the CPU
// context and runs the guest's handler to completion in a nested host frame armed with
// setjmp (the delivery frame); the kernel's return from exception leaves the handler by a
// long jump back into that frame. The check then reconciles the context and returns, and
// the caller's translated code simply goes on.
//
// The common case (nothing pending, or pending but disabled) is the inline fast exit
// below: a handful of loads and one counter.
#pragma once

#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/platform/diag_ring.h"
#include "runtime/platform/psx_types.h"

// ---- Guest-side constants ----
inline constexpr u32 kExceptionVector = 0x80000080;
inline constexpr u32 kExceptionVectorBev = 0xBFC00180;
inline constexpr u32 kExceptionSentinel = 0x80000048;  // a resume pc that is never resumed
inline constexpr u32 kKernelProcessPtr = 0x108;        // word -> record whose first word is the TCB
inline constexpr u32 kTcbStatusInUse = 0x4000;
inline constexpr u32 kSrIec = 1u << 0;                 // interrupts enabled (current)
inline constexpr u32 kSrIm2 = 1u << 10;                // hardware interrupt line mask
inline constexpr u32 kSrBev = 1u << 22;
inline constexpr u32 kSrModeStackMask = 0x3F;

// Checks between two periodic upkeep rounds (polls, debug server), and between two
// memory-card unstick pumps on the maintenance path.
inline constexpr u64 kIrqPollInterval = 0x4000;
inline constexpr u64 kIrqUnstickInterval = 0x100;
// How long no new delivery starts after a handler.
inline constexpr u64 kCooldownUnacknowledged = 8192;
inline constexpr u64 kCooldownDefault = 128;

// Escape statuses of the delivery frame.
inline constexpr int kEscapeReturned = 0;
inline constexpr int kEscapeRfe = 1;
inline constexpr int kEscapeRestore = 2;
// Escape reasons (g_exc_escape_reason).
inline constexpr u32 kEscReasonNone = 0;
inline constexpr u32 kEscReasonRfe = 1;
inline constexpr u32 kEscReasonRestore = 2;
inline constexpr u32 kEscReasonSentinel = 3;

// Published delivery state (diagnostics, the overlay layer, the scheduler).
extern u64 g_exc_setjmp_epoch;
extern void* g_exception_owner_fiber;
extern u32 g_pending_exception_longjmp;
extern u32 g_rfe_escape_pending;
extern u32 g_exc_escape_reason;
extern u32 g_exception_real_epc;
// Runs a GTE command the interpreter stopped at when an interrupt is delivered there (the
// interpreter sets it; the CPU has issued such a command before it takes the interrupt).
extern void (*g_irq_issue_gte)(CPUState* ctx, u32 command);
extern u64 g_irq_deliver_count;
extern u64 g_vblank_deliver_count;
extern u64 g_cdrom_deliver_count;

// ---- The check ----
void psx_check_interrupts(CPUState* ctx);
// Everything the inline fast exit does not settle: saves the resume latch, sets it to pc,
// runs the full check and restores the latch.
void psx_check_interrupts_at_slow(CPUState* ctx, u32 pc);
// The periodic upkeep of a fast exit (every kIrqPollInterval-th).
void psx_irq_fast_exit_upkeep(CPUState* ctx, u32 pc);
// Checks that went past the inline fast exit into the whole check.
u64 psx_irq_full_check_entries();

// The two halves of the fast exit's test at a translated block end: nonzero while a
// native library's cycles are pending, a handler runs, a switch is deferred, or anything
// the block-end watch word carries (a lockstep replay, exact event stepping, a running
// device service, an idle skipper that may want to look) ...
static inline u64 psx_irq_block_end_watched()
{
    u64 watched = g_psx_block_end_watch;
    watched |= psx_irq_check_busy();
    watched |= reinterpret_cast<uintptr_t>(g_overlay_flush_pending_cycles);
    return watched;
}

// ... and 1 when no enabled hardware or software interrupt is due.
static inline bool psx_irq_none_due(const CPUState* ctx)
{
    u32 sr = ctx->cop0[kCop0Sr];
    if ((i_stat & i_mask) != 0)
        return (sr & (kSrIec | kSrIm2)) != (kSrIec | kSrIm2);
    return (ctx->cop0[kCop0Cause] & sr & kCauseSoftwareIrqs) == 0;
}

// 1 when a check made now takes the fast exit: no native library's pending cycles, no
// running handler, deferred switch or idle skipper that may want to look, and no enabled
// hardware or software interrupt due.
static inline bool psx_irq_check_quiet(const CPUState* ctx)
{
    if ((g_overlay_flush_pending_cycles != nullptr) | ((psx_irq_check_busy() | static_cast<u32>(g_idle_skip_enabled)) != 0))
        return false;
    return psx_irq_none_due(ctx);
}

// 1 when the next fast exit is one that owes the periodic upkeep (every kIrqPollInterval-th).
static inline bool psx_irq_next_fast_exit_owes_upkeep()
{
    return ((g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits + 1) & (kIrqPollInterval - 1)) == 0;
}

// Counts one fast exit (with or without a masked interrupt pending); 1 when it owes the
// periodic upkeep.
static inline bool psx_irq_fast_exit_count()
{
    u64 exits;
    if ((i_stat & i_mask) != 0)
        exits = ++g_irq_check.fast_sr_exits + g_irq_check.fast_none_exits;
    else
        exits = ++g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
    return (exits & (kIrqPollInterval - 1)) == 0;
}

// 1 when a check made now runs inside a guest handler that has interrupts disabled, with no
// native library's cycles pending: all it does then is fold the batch and count its entry
// (psx_irq_handler_check_count), whatever else is due or waits.
static inline bool psx_irq_check_in_masked_handler(const CPUState* ctx)
{
    return (g_irq_check.in_exception != 0) & ((ctx->cop0[kCop0Sr] & kSrIec) == 0) &
           (g_overlay_flush_pending_cycles == nullptr) & (g_irq_handler_checks_settled_enabled != 0);
}

// What such a check counts (the batch folded).
static inline void psx_irq_handler_check_count()
{
    ++g_irq_check.full_entries;
    ++g_irq_handler_checks_settled;
}

// How a translated block end that brings its run to the clock itself may stand for its check:
// kBlockEndFast, as the check's fast exit (nothing the end watches is on); kBlockEndHandler, as
// a masked handler's check (only the block-end watch word's own causes are off); else
// kBlockEndWhole, the whole way.
enum PsxBlockEndQuick : u32 { kBlockEndWhole = 0, kBlockEndFast = 1, kBlockEndHandler = 2 };
static inline u32 psx_irq_block_end_quick(const CPUState* ctx)
{
    if (psx_irq_block_end_watched() == 0) [[likely]]
        return kBlockEndFast;
    return g_psx_block_end_watch == 0 && psx_irq_check_in_masked_handler(ctx) ? kBlockEndHandler : kBlockEndWhole;
}

// Once psx_irq_block_end_quick was not kBlockEndWhole: whether the check it stands for settles
// here (a masked handler's always does; a fast exit's only with no enabled interrupt due and
// the upkeep not owed) ...
static inline bool psx_irq_block_end_settles(const CPUState* ctx)
{
    if (g_irq_check.in_exception != 0)
        return true;
    return psx_irq_none_due(ctx) && !psx_irq_next_fast_exit_owes_upkeep();
}

// ... and what it counts then.
static inline void psx_irq_block_end_count()
{
    if (g_irq_check.in_exception != 0) [[unlikely]]
        psx_irq_handler_check_count();
    else
        psx_irq_fast_exit_count();
}

// At every block end of translated code, with the successor address.
static inline void psx_check_interrupts_at(CPUState* ctx, u32 pc)
{
    psx_cyc_batch_flush();
    if (!psx_irq_check_quiet(ctx)) [[unlikely]] {
        if (psx_irq_check_in_masked_handler(ctx)) {
            psx_irq_handler_check_count();
            return;
        }
        psx_check_interrupts_at_slow(ctx, pc);
        return;
    }
    if (psx_irq_fast_exit_count()) [[unlikely]]
        psx_irq_fast_exit_upkeep(ctx, pc);
}

// A check at a pc inside a translated routine that the dispatch table has no row for (a
// branch target or a not-taken fall-through that no resume list names): it does what the
// check above does, and an interrupt is delivered there, but nothing that would resume the
// guest later takes that pc. The snapshot, rewind and self-check polls wait for a check
// whose pc has a row, and a thread switch the handler makes waits as a deferred switch for
// one (the old thread goes on until then).
void psx_check_interrupts_inside_slow(CPUState* ctx, u32 pc);
void psx_irq_fast_exit_upkeep_inside(CPUState* ctx, u32 pc);

static inline void psx_check_interrupts_inside(CPUState* ctx, u32 pc)
{
    psx_cyc_batch_flush();
    if (!psx_irq_check_quiet(ctx)) [[unlikely]] {
        if (psx_irq_check_in_masked_handler(ctx)) {
            psx_irq_handler_check_count();
            return;
        }
        psx_check_interrupts_inside_slow(ctx, pc);
        return;
    }
    if (psx_irq_fast_exit_count()) [[unlikely]]
        psx_irq_fast_exit_upkeep_inside(ctx, pc);
}

// Whether the last check that did work was made at this cycle and this pc (low 29 bits).
inline int psx_interrupts_checked_at_current_cycle(u32 pc)
{
    return g_irq_check.last_check_cycle == psx_get_cycle_count() &&
                   ((g_irq_check.last_check_pc ^ pc) & 0x1FFFFFFF) == 0
               ? 1
               : 0;
}

// On entry to a translated game function: skips the check when the last one was made at
// this cycle and this pc. Always inline: it runs on every game-function dispatch.
[[gnu::always_inline]] inline void psx_check_interrupts_dispatch_entry(CPUState* ctx, u32 pc)
{
    if (psx_interrupts_checked_at_current_cycle(pc))
        return;
    psx_check_interrupts_at(ctx, pc);
}
// Cheap pre-test of the native-overlay wrappers: 1 when a check would deliver or owes a
// deferred switch (software interrupts are not looked at).
int psx_interrupt_delivery_needed(CPUState* ctx);

// ---- Escapes ----
// The kernel's RFE (translated kernel code after it popped the SR stack, and the
// interpreter's RFE); returns the in-exception flag.
u32 psx_rfe_mark_escape();
// Both dispatchers call it before they dispatch the pc slot: performs a pending escape.
void psx_rfe_escape_check(CPUState* ctx);
// Translated kernel code right after its context restore loaded a saved register set and
// set the pc slot; 0 when no handler runs (otherwise it does not return).
int psx_restore_state_escape();
// Leaves the handler with status 1 (the sentinel met by a dispatcher, the system-call
// trap, unresolved dispatch).
[[noreturn]] void psx_exception_longjmp();
// The common escape: status 1 or 2.
[[noreturn]] void deferred_exception_longjmp(int status, u32 pc);

// ---- State for the rest of the machine (with irq_check_state.h) ----
// The scheduler's resume: a nonzero, word-aligned pc arms both resume latches.
void psx_irq_arm_compiled_resume_pc(u32 pc);
void psx_irq_clear_resume_latches();
u64 psx_last_irq_check_cycle();
u64 psx_interrupt_total_checks();
u64 psx_interrupt_fast_maintenance();
u64 psx_exception_setjmp_epoch();
i32 psx_irq_resume_context_snapshot_site();
u32 psx_irq_resume_context_snapshot_pc();
int psx_irq_resume_context_snapshot_safe();
int psx_irq_resume_context_snapshot_safe_at(u32 pc);

// ---- Diagnostics ----
void psx_get_freeze_diag(u64* out_total_checks, u32* out_dispatch_count, u32* out_in_exception,
                         u64* out_cooldown_left, u64* out_entries_total, u64* out_reentry_blocks);
void psx_interrupt_delivery_diag(u64* out_need_defer, u64* out_need_irq, u64* out_skip_none, u64* out_skip_sr,
                                 u64* out_skip_cooldown, u64* out_skip_nested);
void psx_interrupt_check_path_diag(u64* out_entry, u64* out_fast_sr, u64* out_fast_none, u64* out_total_checks,
                                   u64* out_eval, u64* out_delivered);

// One record of the interrupt-context ring, filled at delivery and completed after the
// handler.
struct IrqCtxRecord {
    u64 seq;
    u64 cycle;
    u32 frame;
    u32 i_stat;
    u32 i_mask;
    u32 sr;
    u8 cdrom_dma_active;
    u8 vblank_pending;
    u8 same_thread;
    u8 restored;
    i32 dma_exec_depth;
    u32 resume_candidate;
    u32 epc;
    u32 sp;
    i32 resume_site;
    u32 exit_pc;
    u32 escape_reason;
    u32 v0_exit;
    u32 v0_saved;
    u32 v1_exit;
    u32 v1_saved;
    u32 restore_escapes;
    u32 take_pc;   // the guest pc when the interrupt was taken
    u32 d44;       // the watched RAM word (offset 0x79D44) at delivery
    u32 ra_exit;
    u32 ra_saved;
};
inline constexpr u32 kIrqCtxRingEntries = 4096;
// Record s in slot s mod 4096; the ring's sequence counts the deliveries.
extern DiagRing<IrqCtxRecord, kIrqCtxRingEntries> g_irqctx_ring;
// Takes the next record for a delivery about to enter the handler and fills its entry part;
// the delivery path completes it.
IrqCtxRecord& irq_diag_open_delivery(const CPUState* ctx, u32 pending);
// Prints the newest record with the vertical-blank flag to standard error (tag "?" when
// null).
void interrupts_log_last_vblank_irqctx(const char* tag);

// Resets (interrupts_init and interrupts_resync_after_restore call them).
void irq_check_reset_for_boot();
// Called at every boot, when set: the translated kit forgets what its blocks learned from the
// runs before (the kit sets it when it is part of the program).
extern void (*g_psx_boot_forget_kept)();
void irq_check_resync_after_restore();
