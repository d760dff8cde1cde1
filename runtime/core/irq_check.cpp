/*
 * Decides at each interrupt check whether a pending interrupt reaches the guest, and runs the
 * guest's exception handler to its end inside that check. A check folds in pending cycles, leaves
 * early when nothing can be taken, otherwise performs a switch left over from before and then
 * evaluates the gates that lead to a delivery. The delivery picks a resume address, dispatches the
 * handler under a setjmp frame, settles which registers the interrupted code gets back and may
 * then change guest threads. Escapes from the handler come back to that frame by long jump, so
 * state that skipped host scopes would have restored is saved and put back by the delivery. Nested
 * deliveries share one jump buffer and one set of escape flags.
 */
#include "runtime/core/irq_check.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "runtime/machine/dma.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/core/known_addresses.h"
#include "runtime/core/traps.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/core/wait_passes.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/core/core_hooks.h"

// Goes up by one with each delivery, just before its frame is set; both escape paths hand it to
// the overlay loader's fixup before they jump.
u64 g_exc_setjmp_epoch = 0;
// The fiber whose stack holds the current delivery's setjmp frame. A long jump may only be made on
// that fiber.
void* g_exception_owner_fiber = nullptr;
// Status of an escape made on another fiber, left for the owner fiber to carry out; 0 means none.
u32 g_pending_exception_longjmp = 0;
// Set when a return from exception is marked inside a handler and cleared when the escape is
// taken. While it is set, no nested interrupt is delivered.
u32 g_rfe_escape_pending = 0;
// How the running handler is being left. A delivery starts it at none, or at sentinel when it has
// no resume address, and reconcile reads it to choose which registers survive.
u32 g_exc_escape_reason = kEscReasonNone;
// The EPC chosen by the latest delivery; a nested one overwrites it, so deliver sets its own value
// again after its handler is done.
u32 g_exception_real_epc = 0;
// Optional hook that issues a GTE command; while it is null the delivery leaves the command alone.
void (*g_irq_issue_gte)(CPUState* ctx, u32 command) = nullptr;
u64 g_irq_deliver_count = 0;
u64 g_vblank_deliver_count = 0;

namespace {
// The interrupt controller resets and resyncs this check through the machine's hooks; and
// whatever runs the interrupt check runs the devices, which are told the BIOS's and the
// game's addresses they act on.
[[maybe_unused]] const bool s_hooks_filled = [] {
    psx_known_addresses_tell_devices();
    g_machine_hooks.irq_check_reset_for_boot = irq_check_reset_for_boot;
    g_machine_hooks.irq_check_resync_after_restore = [] {
        irq_check_resync_after_restore();
        psx_vblank_clear_deferred_present();
    };
    return true;
}();
} // namespace
u64 g_cdrom_deliver_count = 0;

namespace {

// The top three address bits are left out, so 0x80010000 and 0xA0010000 both pass, while
// 0x80200000 has bit 21 set and fails.
constexpr u32 kRamWindowBits = 0x1FE00000;  // bits 21-28: zero inside the 2 MiB RAM window
constexpr u32 kRomFirst = 0x1FC00000;
constexpr u32 kRomLast = 0x1FC7FFFF;
constexpr u32 kFirst64KiB = 0x1FFF0000;    // E & this == 0: the kernel's first 64 KiB

// Codes of the skip and delivery log (event-ring kind 2 for skips, kind 1 for deliveries).
constexpr u16 kLogDelivered = 0x100;
// The code itself only serves to suppress repeats in log_code; the event carries the values 1 to 4
// that evaluate passes with these four codes in order.
constexpr u16 kLogNestedRefused = 0x201;
constexpr u16 kLogCooldown = 0x202;
constexpr u16 kLogIecClear = 0x203;
constexpr u16 kLogMasked = 0x204;
constexpr int kEvDelivered = 1;
constexpr int kEvSkipped = 2;
constexpr int kEvIstat = 4;

// Thread events of the delivery (debug server).
constexpr u32 kThreadSwitchNow = 0x1E;
// A deferred switch is logged here first and ends later as performed or dropped.
constexpr u32 kThreadSwitchDeferred = 0x1F;
constexpr u32 kThreadSwitchPerformed = 0x20;
constexpr u32 kThreadSwitchDropped = 0x21;

// State of the deliveries in progress. There is one jump buffer for every nesting level, so a
// nested delivery must put back the outer one's contents before it ends.
struct DeliveryState {
    i32 exception_nest_depth;
    u64 exception_entries_total;
    u64 exception_reentry_blocks;
    // An absolute cycle count before which no interrupt is taken; 0 means no cooldown.
    u64 post_exception_cooldown_until;
    std::jmp_buf exception_jmpbuf;
};
DeliveryState s_exc = {};

// State of the check itself. The two switch fields hold guest thread block addresses and mean
// something only while g_irq_check.defer_switch_pending is set.
struct CheckState {
    u64 total_checks;
    u32 s_defer_switch_from;
    u32 s_defer_switch_target;
    u32 s_last_istat;
    // Code of the last logged outcome; 0 lets the next outcome be logged whatever it is.
    u16 s_last;
    u64 full_fast_exits;  // fast exits taken inside it (the rest were inline)
    u64 call_bail_anomalies;
};
CheckState s_chk = {0, 0, 0, 0, 0, 0, 0};

// Nonzero while the check in progress was made at a pc without a dispatch row (cleared while
// a handler runs, whose own checks are at its own pcs).
u32 s_check_without_row = 0;

// The need and skip counters belong to psx_interrupt_delivery_needed; eval and the nestgate
// counters belong to evaluate, each refused nesting counting under the first gate that stopped it.
struct PathCounters {
    u64 eval;
    u64 need_defer, need_irq, skip_none, skip_sr, skip_cooldown, skip_nested;
    u64 nestgate_depth, nestgate_rfepend, nestgate_escreason, nestgate_iec;
};
PathCounters s_cnt = {};

// ---- Switches, read once ----
i64 s_clear_resume_latch = LLONG_MIN;  // unread
int s_same_thread_restore = INT_MIN;   // unread
int s_defer_switch_on = -1;

bool clear_resume_latch_on()
{
    if (s_clear_resume_latch == LLONG_MIN)
        s_clear_resume_latch = host_env_int("PSX_EXC_CLEAR_RESUME_LATCH", 1, LLONG_MIN + 1);
    return s_clear_resume_latch != 0;
}

// Picks the rule reconcile uses. A setting outside -1..3 counts as -1, which means no override:
// mode 3 under the self-check and mode 1 otherwise. A setting of 7 thus gives mode 1 in a normal
// run. The self-check is asked at each call, so only the override is cached.
int same_thread_restore_mode()
{
    if (s_same_thread_restore == INT_MIN) {
        i64 v = host_env_int("PSX_SAME_THREAD_RESTORE", -1, LLONG_MIN + 1);
        s_same_thread_restore = (v >= -1 && v <= 3) ? static_cast<int>(v) : -1;
    }
    if (s_same_thread_restore >= 0)
        return s_same_thread_restore;
    return g_machine_hooks.psx_selfcheck_enabled() ? 3 : 1;
}

bool defer_switch_on()
{
    if (s_defer_switch_on < 0)
        s_defer_switch_on = host_env_flag_default_on("PSX_DEFER_SWITCH") ? 1 : 0;
    return s_defer_switch_on != 0;
}

// ---- Small helpers ----

inline u32 hint_pc()
{
    // The interpreter's latch wins over the compiled one, the same order in which deliver picks
    // its resume address. The result is 0 when neither is set.
    return g_dirty_safe_resume_pc != 0 ? g_dirty_safe_resume_pc : g_irq_compiled_resume_pc;
}

inline bool word_aligned(u32 pc)
{
    return (pc & 3) == 0;
}

// Compares two addresses without their segment bits, so 0x80012340 and 0x00012340 count as the
// same place.
inline bool same_low29(u32 a, u32 b)
{
    return (a & kPhysMask) == (b & kPhysMask);
}

// Records an outcome only when it differs from the last one, so an interrupt that stays masked
// over thousands of checks leaves one event instead of flooding the ring.
void log_code(u16 code, int kind, u32 value)
{
    if (s_chk.s_last == code)
        return;
    s_chk.s_last = code;
    g_machine_hooks.event_ring_record_aux(kind, 0, value);
}

// Runs first in a check, so that cycles still held in batches are counted before the cycle count
// is read. The overlay hook is optional.
void fold_pending_cycles()
{
    if (g_overlay_flush_pending_cycles)
        g_overlay_flush_pending_cycles();
    psx_cyc_batch_flush();
}

void run_polls(CPUState* ctx, u32 pc)
{
    // A snapshot, rewind or self-check window taken here would resume the guest at a pc the
    // dispatch table cannot enter: the polls wait for a check at a pc that has a row.
    if (s_check_without_row)
        return;
    g_core_hooks.savestate_poll(ctx, pc);
    g_core_hooks.resim_snapshot_poll(ctx, pc);
    g_core_hooks.psx_selfcheck_poll(ctx, pc);
    g_core_hooks.psx_rewind_poll(ctx, pc);
}

// The pc noted here is more than a diagnostic: a deferred thread switch saves it as the old
// thread's resume address, and reconcile falls back on it.
void note_check_site(u32 pc)
{
    g_irq_check.last_check_pc = pc;
    g_irq_check.last_check_cycle = psx_get_cycle_count();
}

// Counts a check that ends early and, once per interval, does the polling the full path would have
// done.
void fast_exit(CPUState* ctx, bool sr_exit)
{
    ++s_chk.full_fast_exits;
    // Both kinds of exit count towards one interval, so the polls keep their pace however the
    // exits are split between them.
    u64 exits = sr_exit ? ++g_irq_check.fast_sr_exits + g_irq_check.fast_none_exits
                        : ++g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
    // The mask needs a power of two: with an interval of 8 the polls would run at exits 8, 16, 24
    // and so on.
    if ((exits & (kIrqPollInterval - 1)) == 0) {
        run_polls(ctx, g_irq_compiled_resume_pc);
        g_machine_hooks.debug_server_poll();
    }
}

u32 current_tcb(CPUState* ctx)
{
    return g_scheduler_entries.current_tcb(ctx);
}

// Leaves the current check for good. The host frames above it never run their closing code, so
// whatever they would have undone must be undone here.
[[noreturn]] void switch_thread_now(u32 target)
{
    // psx_check_interrupts_at_slow will not get to put its saved latch back, so the old thread's
    // resume address is dropped before the new thread runs.
    g_irq_compiled_resume_pc = 0;
    g_dirty_interp_active = 0;
    // Stands in for the ls_suppress_end at the end of psx_check_interrupts, which this path does
    // not reach.
    ls_suppress_end();
    g_scheduler_entries.switch_to(target);
    __builtin_unreachable();
}

// Performs a switch that a handler had to leave for a later check. Returns false when the
// check must return at once (a native comparison forbids the switch now).
bool perform_deferred_switch(CPUState* ctx)
{
    if (!g_irq_check.defer_switch_pending)
        return true;
    u32 from = s_chk.s_defer_switch_from;
    u32 target = s_chk.s_defer_switch_target;
    // The request is stale once the current thread is no longer the one that was interrupted. It
    // is then dropped, and the check goes on as usual.
    if (!g_scheduler_entries.enabled() || from == 0 || target == 0 || current_tcb(ctx) != from) {
        g_core_hooks.debug_server_log_thread_event(kThreadSwitchDropped, ctx, current_tcb(ctx), target);
        g_irq_check.defer_switch_pending = 0;
        s_chk.s_defer_switch_from = s_chk.s_defer_switch_target = 0;
        return true;
    }
    u32 pc = g_irq_check.last_check_pc;
    // The old thread will be resumed by a dispatch at this pc, so it must be aligned and have a
    // row. A pc without a row also means that a wrapper still has to reset s_check_without_row,
    // which the switch would skip.
    if (pc == 0 || !word_aligned(pc) || !psx_is_dispatchable(pc) || s_check_without_row || g_cosim_dirty_pump_site != 0)
        return true;  // stays pending for a check at a better place
    if (g_core_hooks.overlay_loader_shadow_native_thread_switch_bail())
        return false;
    // Cleared before the switch because nothing after it runs; otherwise the request would still
    // be pending in the new thread.
    g_irq_check.defer_switch_pending = 0;
    s_chk.s_defer_switch_from = s_chk.s_defer_switch_target = 0;
    // The old thread's context is saved before the current thread changes.
    g_scheduler_entries.save_context(ctx, from, pc);
    g_scheduler_entries.set_current_tcb(ctx, target);
    g_core_hooks.debug_server_log_thread_event(kThreadSwitchPerformed, ctx, from, target);
    switch_thread_now(target);
}

// A ROM address needs a dispatch row, so 0xBFC00180 is looked up. For RAM any aligned address in
// the first 2 MiB will do, with no row needed. Zero and misaligned values such as 0x80010002 fail.
bool valid_resume_candidate(u32 pc)
{
    if (pc == 0 || !word_aligned(pc))
        return false;
    u32 phys = pc & kPhysMask;
    if (phys >= kRomFirst && phys <= kRomLast)
        return psx_is_dispatchable(pc) != 0;
    return (pc & kRamWindowBits) == 0;
}

// The handler's address: the BEV vector, or the target of the guest's vector stub (a
// load-upper / add-immediate pair followed by a jump through that register), decoded
// instead of run.
u32 handler_address(CPUState* ctx)
{
    if (ctx->cop0[kCop0Sr] & kSrBev)
        return kExceptionVectorBev;
    u32 w0 = ctx->read_word(kExceptionVector);
    u32 w1 = ctx->read_word(kExceptionVector + 4);
    // The low half is sign-extended, as the guest's add does: halves 0x8001 and 0xF000 give
    // 0x80010000 - 0x1000 = 0x8000F000.
    u32 target = (w0 << 16) + static_cast<u32>(static_cast<i32>(static_cast<i16>(w1 & 0xFFFF)));
    u32 rt = (w1 >> 16) & 31;
    // The skipped stub would have left its target in this register, so it is loaded here too.
    // Register 0 must stay zero.
    if (rt != 0)
        ctx->gpr[rt] = target;
    return target;
}

// The delivery frame. Re-entered by a long jump with status 1 (return from exception or
// an explicit escape) or 2 (the kernel restored a saved context: the restored code keeps
// running inside the same delivery).
[[gnu::noinline]] int run_handler(CPUState* ctx, u32 handler, IrqCtxRecord* rec)
{
    // Volatile, so that after a long jump the value comes from memory and not from a register the
    // jump has rolled back.
    volatile u32 target = handler;
    // A long jump back here skips the handler's scopes: the share of the delivery runs again.
    const HostShare delivered_in = host_share_running();
    for (;;) {
        // Armed again on each pass, so a handler that restores several contexts in turn always
        // finds a live frame to jump to.
        int status = setjmp(s_exc.exception_jmpbuf);
        host_share_switch(delivered_in);
        // This is setjmp's direct return, with no jump taken yet: run the code. If the dispatch
        // comes back by itself, the handler ended without an escape.
        if (status == kEscapeReturned) {
            psx_dispatch(ctx, target);
            return kEscapeReturned;
        }
        // The jump dropped the dispatch frames that would have counted this back down.
        g_psx_dispatch_depth = 0;
        if (status == kEscapeRestore) {
            ++rec->restore_escapes;
            // The restored context goes on from its own pc, still as part of this delivery.
            target = ctx->pc;
            continue;
        }
        g_core_hooks.debug_server_log_restore_event(kEscapeRfe, ctx->pc, kEscapeRfe);
        return kEscapeRfe;
    }
}

// The registers of the interrupted code as the handler found them. SR and pc are not among them
// and are handled separately.
struct SavedRegisters {
    u32 gpr[32];
    u32 hi;
    u32 lo;
};

void restore_registers(CPUState* ctx, const SavedRegisters& saved)
{
    std::memcpy(ctx->gpr, saved.gpr, sizeof saved.gpr);
    ctx->hi = saved.hi;
    ctx->lo = saved.lo;
}

// Which registers the interrupted code gets back after the handler.
void reconcile(CPUState* ctx, const SavedRegisters& saved, u32 epc, u32 entry_tcb, IrqCtxRecord& rec)
{
    // Still the sentinel reason if the handler was never seen to return to a real address, since
    // deliver set it on entry and psx_rfe_escape_check replaces it only then.
    u32 reason = g_exc_escape_reason;
    u32 now_tcb = current_tcb(ctx);
    bool same = entry_tcb != 0 && entry_tcb == now_tcb;
    bool sentinel = epc == kExceptionSentinel;
    bool escaped = reason == kEscReasonRfe || reason == kEscReasonRestore;
    bool matches = same_low29(ctx->pc, epc);
    // The delivery had no resume address, yet the handler escaped within the same thread:
    // registers are restored and pc has to be rebuilt.
    bool fix = sentinel && same && escaped;

    enum class Outcome { None, Restore, TopLevelFix } outcome = Outcome::None;
    // Mode 1, for example: an EPC of 0x80012340 with pc back at 0x80012340 restores the registers.
    // If the handler returned to 0x80020000 instead, nothing is restored, because the registers
    // now belong to the context it chose. Mode 0 ignores the pc match, mode 2 also wants the same
    // thread for it, and mode 3 goes by escape and thread alone.
    switch (same_thread_restore_mode()) {
    case 0:
        outcome = fix ? Outcome::TopLevelFix : reason == kEscReasonSentinel ? Outcome::Restore : Outcome::None;
        break;
    case 1:
        if (reason == kEscReasonSentinel)
            outcome = Outcome::Restore;
        else if (fix)
            outcome = Outcome::TopLevelFix;
        else if (matches)
            outcome = Outcome::Restore;
        break;
    case 2:
        if (reason == kEscReasonSentinel)
            outcome = Outcome::Restore;
        else if (matches)
            outcome = fix ? Outcome::TopLevelFix : same ? Outcome::Restore : Outcome::None;
        else if (fix)
            outcome = Outcome::TopLevelFix;
        break;
    default:
        if (escaped)
            outcome = (sentinel && same) ? Outcome::TopLevelFix : same ? Outcome::Restore : Outcome::None;
        else if (reason == kEscReasonSentinel)
            outcome = Outcome::Restore;
        break;
    }

    // Read before the restore, so the record shows what the handler left beside what was saved.
    rec.v0_exit = ctx->gpr[kRegV0];
    rec.v1_exit = ctx->gpr[kRegV0 + 1];
    rec.ra_exit = ctx->gpr[kRegRa];
    if (outcome == Outcome::TopLevelFix) {
        // The sentinel is no place to run on from, so pc comes from the compiled latch, then from
        // the last check. Without a top-level resume, pc becomes 0.
        if (g_scheduler_entries.top_level_resume_active()) {
            if (g_irq_compiled_resume_pc != 0)
                ctx->pc = g_irq_compiled_resume_pc;
            else if (g_irq_check.last_check_pc != 0)
                ctx->pc = g_irq_check.last_check_pc;
        } else {
            ctx->pc = 0;
        }
    }
    if (outcome != Outcome::None)
        restore_registers(ctx, saved);
    rec.exit_pc = ctx->pc;
    rec.escape_reason = reason;
    rec.same_thread = same ? 1 : 0;
    rec.restored = outcome != Outcome::None ? 1 : 0;
    rec.v0_saved = saved.gpr[kRegV0];
    rec.v1_saved = saved.gpr[kRegV0 + 1];
    rec.ra_saved = saved.gpr[kRegRa];
}

// A handler that chose another guest thread: the switch happens now (a long jump to the
// scheduler) or, when this check runs nested inside host frames, at a later check.
void thread_switch_after_handler(CPUState* ctx, u32 epc, u32 entry_tcb, u32 sr_before, const SavedRegisters& saved)
{
    // Several quiet refusals come first: no scheduler, an unknown or unchanged thread, or a target
    // block whose status word does not say it is in use.
    if (!g_scheduler_entries.enabled())
        return;
    u32 now_tcb = current_tcb(ctx);
    if (entry_tcb == 0 || now_tcb == 0 || entry_tcb == now_tcb)
        return;
    if (ctx->read_word(now_tcb) != kTcbStatusInUse)
        return;
    if (g_core_hooks.overlay_loader_shadow_native_thread_switch_bail())
        return;
    // Host frames of translated calls are still open beneath this check, and a switch now would
    // abandon them.
    bool nested_in_host = g_psx_dispatch_depth != 0 || g_call_unit_depth != 0;
    // Switching now would leave the old thread to be resumed at the check's pc; where that
    // pc has no dispatch row the switch always waits for a check at one that has.
    bool must_wait = s_check_without_row != 0;
    if (must_wait || (defer_switch_on() && (epc & kFirst64KiB) != 0 && nested_in_host && epc != 0 &&
                      word_aligned(epc) && epc != kExceptionSentinel && psx_is_dispatchable(epc))) {
        // Undoes the handler's choice for the moment: registers, SR, pc and current thread go back
        // to the interrupted code, which runs on as if no switch had been asked for.
        restore_registers(ctx, saved);
        ctx->cop0[kCop0Sr] = sr_before;
        ctx->pc = epc;
        // perform_deferred_switch compares the current thread with this one, and drops the request
        // if it has changed by then.
        g_scheduler_entries.set_current_tcb(ctx, entry_tcb);
        g_irq_check.defer_switch_pending = 1;
        s_chk.s_defer_switch_from = entry_tcb;
        s_chk.s_defer_switch_target = now_tcb;
        g_irq_compiled_resume_pc = 0;
        g_core_hooks.debug_server_log_thread_event(kThreadSwitchDeferred, ctx, entry_tcb, now_tcb);
        return;
    }
    g_core_hooks.debug_server_log_thread_event(kThreadSwitchNow, ctx, entry_tcb, now_tcb);
    switch_thread_now(now_tcb);
}

// Takes one interrupt from entry to exit. Callers must have passed the gates in evaluate; this
// does not test them again.
void deliver(CPUState* ctx)
{
    u32 hint = hint_pc();
    u32 pending = i_stat & i_mask;
    log_code(kLogDelivered, kEvDelivered, hint);
    ++g_irq_deliver_count;
    if (pending & (1u << kIrqLineVblank))
        ++g_vblank_deliver_count;
    if (pending & (1u << kIrqLineCdrom))
        ++g_cdrom_deliver_count;

    IrqCtxRecord& rec = irq_diag_open_delivery(ctx, pending);
    ls_note_exception_entry();

    // Entry: flags, Cause, the SR mode stack.
    u32 prev_in_exception = g_irq_check.in_exception;
    u32 istat_at_entry = i_stat;
    g_irq_check.in_exception = 1;
    ++s_exc.exception_nest_depth;
    ++s_exc.exception_entries_total;
    ctx->cop0[kCop0Cause] &= ~kCauseExcCodeMask;  // code 0: interrupt
    psx_irq_refresh_cause_ip2();
    g_rfe_escape_pending = 0;
    u32 sr_before = ctx->cop0[kCop0Sr];
    // Pushes the mode stack, which turns interrupts off: SR 0x401 becomes 0x404, the enable bit
    // moving from current to previous.
    ctx->cop0[kCop0Sr] = (sr_before & ~kSrModeStackMask) | ((sr_before << 2) & 0x3C);

    // The resume address.
    u32 candidate = g_dirty_safe_resume_pc;
    if (candidate == 0)
        candidate = g_irq_compiled_resume_pc;
    // The last resort: ctx->pc is a usable resume address only while a top-level resume is active.
    if (candidate == 0 && g_scheduler_entries.top_level_resume_active())
        candidate = ctx->pc;
    u32 epc;
    if (valid_resume_candidate(candidate)) {
        epc = candidate;
        g_exc_escape_reason = kEscReasonNone;
    } else {
        // No place to come back to: the handler still runs, and its return is caught at
        // the sentinel.
        ctx->write_word(kExceptionSentinel, 0);
        epc = kExceptionSentinel;
        g_exc_escape_reason = kEscReasonSentinel;
    }
    ctx->cop0[kCop0Epc] = epc;
    g_exception_real_epc = epc;
    // The CPU takes an interrupt on a GTE command after it has issued the command, and the
    // kernel's exception entry saves the pc past it. Code the interpreter stopped at such a
    // command has not run it yet: it runs here, so that it runs once. (Translated code runs
    // its block on from the check itself, so its command is not run here.)
    if (epc == g_dirty_safe_resume_pc && word_aligned(epc)) {
        const u32 word = ctx->read_word(epc);
        // The top seven bits pick out coprocessor 2 commands: 0x4A180001 >> 25 is 0x25, and the
        // low 25 bits passed on are 0x00180001. Register moves such as 0x48000000 give 0x24 and
        // are left alone.
        if ((word >> 25) == 0x25 && g_irq_issue_gte != nullptr)
            g_irq_issue_gte(ctx, word & 0x01FFFFFF);
    }
    rec.resume_candidate = candidate;
    rec.epc = epc;

    SavedRegisters saved;
    // Copied before handler_address, which overwrites the stub's register; the interrupted code
    // must get its own value back.
    std::memcpy(saved.gpr, ctx->gpr, sizeof saved.gpr);
    saved.hi = ctx->hi;
    saved.lo = ctx->lo;
    u32 entry_tcb = current_tcb(ctx);
    u32 handler = handler_address(ctx);

    // Everything a long jump out of the handler skips is saved here and put back after.
    void* saved_owner = g_exception_owner_fiber;
    u32 saved_pending_escape = g_pending_exception_longjmp;
    g_exception_owner_fiber = psx_fiber_current();
    g_pending_exception_longjmp = 0;
    // A bail flag left set would be seen by the handler's own calls, so it is cleared and the
    // event counted.
    if (g_psx_call_bail) {
        g_psx_call_bail = 0;
        ++s_chk.call_bail_anomalies;
    }
    i32 saved_interp_active = g_dirty_interp_active;
    g_dirty_interp_active = 0;
    u32 saved_safe_resume = g_dirty_safe_resume_pc;
    bool safe_resume_cleared = clear_resume_latch_on();
    // A check inside the handler prefers this latch over the compiled one, so left set it would
    // give a nested delivery the outer resume address.
    if (safe_resume_cleared)
        g_dirty_safe_resume_pc = 0;
    std::jmp_buf saved_frame;
    // A nested delivery arms the same buffer. The outer handler's frame is still on the stack, so
    // its copy becomes valid again once put back; without that, an outer escape would jump into a
    // frame that has ended.
    std::memcpy(saved_frame, s_exc.exception_jmpbuf, sizeof saved_frame);
    i32 saved_phase = g_exec_phase;
    g_exec_phase = 3;
    i32 saved_dispatch_depth = g_psx_dispatch_depth;
    g_psx_dispatch_depth = 0;
    // This and the call unit depth are only saved, not reset: a jump out of the handler skips the
    // code that would have balanced them.
    i32 saved_bb_defer = g_psx_cyc_bb_defer;
    i32 saved_call_unit_depth = g_call_unit_depth;
    u32 saved_without_row = s_check_without_row;
    s_check_without_row = 0;
    ++g_exc_setjmp_epoch;

    // The return value is not needed, since the outcome is in ctx and g_exc_escape_reason.
    run_handler(ctx, handler, &rec);

    s_check_without_row = saved_without_row;

    std::memcpy(s_exc.exception_jmpbuf, saved_frame, sizeof saved_frame);
    g_exception_owner_fiber = saved_owner;
    g_pending_exception_longjmp = saved_pending_escape;
    g_dirty_interp_active = saved_interp_active;
    if (safe_resume_cleared)
        g_dirty_safe_resume_pc = saved_safe_resume;
    g_exec_phase = saved_phase;
    g_psx_dispatch_depth = saved_dispatch_depth;
    g_psx_cyc_bb_defer = saved_bb_defer;
    g_call_unit_depth = saved_call_unit_depth;

    // A nested delivery inside the handler chose its own EPC; this one's is put back.
    g_exception_real_epc = epc;
    reconcile(ctx, saved, epc, entry_tcb, rec);

    // Exit.
    g_rfe_escape_pending = 0;
    g_exc_escape_reason = kEscReasonNone;
    u32 sr = ctx->cop0[kCop0Sr];
    // SR 0x404 becomes 0x401 here. If the enable bit is already set, the stack has been popped and
    // a second pop would corrupt it.
    if (!(sr & kSrIec))  // left without the kernel's RFE: pop the mode stack here
        ctx->cop0[kCop0Sr] = (sr & ~kSrModeStackMask) | ((sr >> 2) & 0x0F);
    g_irq_check.in_exception = prev_in_exception;
    if (s_exc.exception_nest_depth > 0)
        --s_exc.exception_nest_depth;
    interrupts_note_handler_returned();

    u64 now = psx_get_cycle_count();
    // Three cases. An enabled line pending with I_STAT unchanged since entry was not acknowledged
    // and gets its own cooldown. If the serial line was acknowledged or is pending, there is none:
    // I_STAT going from 0x081 to 0x001 clears bit 7, so the next interrupt may follow at once.
    // Otherwise the default applies.
    u32 still = i_stat & i_mask;
    if (still != 0 && i_stat == istat_at_entry)
        s_exc.post_exception_cooldown_until = now + kCooldownUnacknowledged;
    else if ((((~i_stat) & istat_at_entry) | still) & (1u << kIrqLineSio))
        s_exc.post_exception_cooldown_until = 0;
    else
        s_exc.post_exception_cooldown_until = now + kCooldownDefault;

    // A nested delivery must return to the outer handler first; the outermost one makes the
    // switch.
    if (prev_in_exception == 0)
        thread_switch_after_handler(ctx, epc, entry_tcb, sr_before, saved);
}

// Whether a pending interrupt is taken now, and its delivery.
void evaluate(CPUState* ctx)
{
    ++s_cnt.eval;
    u32 sr = ctx->cop0[kCop0Sr];
    u32 cause = ctx->cop0[kCop0Cause];
    u32 pending = i_stat & i_mask;
    // Software interrupts count only where SR enables them, so a nonzero value needs no further
    // mask test below.
    u32 sw = cause & sr & kCauseSoftwareIrqs;
    if ((pending | sw) == 0) {
        // With nothing pending the log memory is reset, so the next skip or delivery is recorded
        // even if it repeats the last one.
        s_chk.s_last = 0;
        return;
    }
    // At most one level of nesting is allowed, and only while no escape has begun. A delivery that
    // uses the sentinel has a reason set from the start, so it is never nested into.
    if (g_irq_check.in_exception) {
        bool refused = true;
        if (s_exc.exception_nest_depth > 1)
            ++s_cnt.nestgate_depth;
        else if (g_rfe_escape_pending)
            ++s_cnt.nestgate_rfepend;
        else if (g_exc_escape_reason != kEscReasonNone)
            ++s_cnt.nestgate_escreason;
        else if (!(sr & kSrIec))
            ++s_cnt.nestgate_iec;
        else
            refused = false;
        if (refused) {
            ++s_exc.exception_reentry_blocks;
            log_code(kLogNestedRefused, kEvSkipped, 1);
            return;
        }
    }
    if (s_exc.post_exception_cooldown_until != 0) {
        if (psx_get_cycle_count() < s_exc.post_exception_cooldown_until) {
            log_code(kLogCooldown, kEvSkipped, 2);
            return;
        }
        // An expired cooldown is cleared, so later checks need not read the cycle count.
        s_exc.post_exception_cooldown_until = 0;
    }
    if (!(sr & kSrIec)) {
        log_code(kLogIecClear, kEvSkipped, 3);
        return;
    }
    if ((pending != 0 && (sr & kSrIm2)) || sw != 0)
        deliver(ctx);
    else
        log_code(kLogMasked, kEvSkipped, 4);
}

// The full upkeep, done when no hardware interrupt is ready to be taken directly, when a handler
// runs or when a switch is waiting. It notes the check site first because perform_deferred_switch,
// called next, resumes the old thread there.
void maintenance(CPUState* ctx)
{
    bool handler_running = g_irq_check.in_exception != 0;
    note_check_site(hint_pc());
    ++s_chk.total_checks;
    if ((s_chk.total_checks & (kIrqPollInterval - 1)) == 0)
        g_machine_hooks.debug_server_poll();
    if ((s_chk.total_checks & (kIrqUnstickInterval - 1)) == 0)
        sio_zul_card_unstick_pump();
    // Serial-port progress, then the due vertical blanks (none while a handler runs).
    interrupts_service_scheduled_events();
    // Looked at after the scheduled events, which may just have raised an interrupt; idling is
    // considered only if they did not.
    if ((i_stat & i_mask) == 0)
        psx_idle_note_check(ctx, g_irq_check.last_check_pc);
    if (!handler_running) {
        run_polls(ctx, g_irq_check.last_check_pc);
        ++dispatch_count;
    }
    if (i_stat != s_chk.s_last_istat) {
        s_chk.s_last_istat = i_stat;
        g_machine_hooks.event_ring_record_aux(kEvIstat, 0, i_stat);
    }
}

} // namespace

// ---- The check ----

void psx_check_interrupts(CPUState* ctx)
{
    fold_pending_cycles();
    ++g_irq_check.full_entries;
    u32 sr = ctx->cop0[kCop0Sr];
    u32 sw = ctx->cop0[kCop0Cause] & sr & kCauseSoftwareIrqs;
    bool handler_running = g_irq_check.in_exception != 0;
    bool defer = g_irq_check.defer_switch_pending != 0;
    u32 pending = i_stat & i_mask;
    // The handler has interrupts off, so nothing can be delivered and no upkeep is done.
    if (handler_running && !(sr & kSrIec))
        return;
    if (!handler_running) {
        // A waiting thread switch passes both early exits, because it does not depend on SR or on
        // a pending interrupt.
        if (!defer && pending != 0 && (sr & (kSrIec | kSrIm2)) != (kSrIec | kSrIm2)) {
            fast_exit(ctx, true);
            return;
        }
        if (pending == 0 && sw == 0 && !defer) {
            if (!psx_idle_skip_is_enabled()) {
                fast_exit(ctx, false);
                return;
            }
            u32 hint = hint_pc();
            note_check_site(hint);
            psx_idle_note_check(ctx, hint);
            // The idle step may have raised an interrupt; if so, this same check goes on to
            // deliver it.
            if ((i_stat & i_mask) == 0)
                return;
            pending = i_stat & i_mask;
        }
    }
    ls_suppress_begin();
    if (!handler_running && pending != 0 && !defer) {
        // Hardware path: straight to the evaluation.
        note_check_site(hint_pc());
        ++s_chk.total_checks;
        if ((s_chk.total_checks & (kIrqPollInterval - 1)) == 0) {
            run_polls(ctx, hint_pc());
            g_machine_hooks.debug_server_poll();
        }
    } else {
        maintenance(ctx);
        // A waiting switch is not tried inside a handler. When it is made, this call does not
        // return.
        if (!handler_running && !perform_deferred_switch(ctx)) {
            ls_suppress_end();
            return;
        }
    }
    evaluate(ctx);
    ls_suppress_end();
}

// Makes pc the compiled resume address for the length of one check, then puts the old one back, so
// nested checks do not disturb each other. The interpreter's latch still takes precedence when
// set.
void psx_check_interrupts_at_slow(CPUState* ctx, u32 pc)
{
    u32 saved = g_irq_compiled_resume_pc;
    g_irq_compiled_resume_pc = pc;
    psx_check_interrupts(ctx);
    g_irq_compiled_resume_pc = saved;
}

// Only the periodic polling that goes with an early exit; it neither counts the exit nor looks at
// the interrupts.
void psx_irq_fast_exit_upkeep(CPUState* ctx, u32 pc)
{
    u32 saved = g_irq_compiled_resume_pc;
    g_irq_compiled_resume_pc = pc;
    run_polls(ctx, pc);
    g_machine_hooks.debug_server_poll();
    g_irq_compiled_resume_pc = saved;
}

// A check at a pc that cannot be dispatched. Interrupts are still delivered, but the snapshot
// polls are skipped and any thread switch waits for a later check.
void psx_check_interrupts_inside_slow(CPUState* ctx, u32 pc)
{
    u32 saved = s_check_without_row;
    s_check_without_row = 1;
    psx_check_interrupts_at_slow(ctx, pc);
    s_check_without_row = saved;
}

// With the flag set run_polls returns at once, so only the debug server is polled.
void psx_irq_fast_exit_upkeep_inside(CPUState* ctx, u32 pc)
{
    u32 saved = s_check_without_row;
    s_check_without_row = 1;
    psx_irq_fast_exit_upkeep(ctx, pc);
    s_check_without_row = saved;
}

// A query that changes nothing but its counters. An expired cooldown is merely ignored here;
// evaluate clears it.
int psx_interrupt_delivery_needed(CPUState* ctx)
{
    if (g_irq_check.defer_switch_pending) {
        ++s_cnt.need_defer;
        return 1;
    }
    if ((i_stat & i_mask) == 0) {
        ++s_cnt.skip_none;
        return 0;
    }
    if ((ctx->cop0[kCop0Sr] & (kSrIec | kSrIm2)) != (kSrIec | kSrIm2)) {
        ++s_cnt.skip_sr;
        return 0;
    }
    if (s_exc.post_exception_cooldown_until != 0 && psx_get_cycle_count() < s_exc.post_exception_cooldown_until) {
        ++s_cnt.skip_cooldown;
        return 0;
    }
    // The same nesting gates as in evaluate, except the enable bit, which was tested above.
    if (g_irq_check.in_exception &&
        (s_exc.exception_nest_depth > 1 || g_rfe_escape_pending || g_exc_escape_reason != kEscReasonNone)) {
        ++s_cnt.skip_nested;
        return 0;
    }
    ++s_cnt.need_irq;
    return 1;
}

// ---- Escapes ----

u32 psx_rfe_mark_escape()
{
    if (g_irq_check.in_exception) {
        g_rfe_escape_pending = 1;
        // The sentinel reason is kept, because it is not yet known whether the return goes to the
        // sentinel or to a real address.
        if (g_exc_escape_reason != kEscReasonSentinel)
            g_exc_escape_reason = kEscReasonRfe;
    }
    return g_irq_check.in_exception;
}

// Takes a marked return from exception. A pc at the sentinel is left to end by a normal return,
// and on a fiber other than the owner the mark stays set, since the frame is on another stack.
void psx_rfe_escape_check(CPUState* ctx)
{
    if (!g_rfe_escape_pending || !g_irq_check.in_exception || ctx->pc == kExceptionSentinel ||
        g_exception_owner_fiber != psx_fiber_current())
        return;
    g_rfe_escape_pending = 0;
    if (g_exc_escape_reason == kEscReasonSentinel)
        g_exc_escape_reason = kEscReasonRfe;
    g_core_hooks.overlay_loader_shadow_escape_fixup(g_exc_setjmp_epoch, ctx->pc);
    std::longjmp(s_exc.exception_jmpbuf, kEscapeRfe);
}

// Returns 0 outside a handler, and inside one does not return: run_handler goes on from the
// restored ctx->pc.
int psx_restore_state_escape()
{
    if (!g_irq_check.in_exception)
        return 0;
    u32 pc = debug_cpu_ptr ? debug_cpu_ptr->pc : 0;
    g_core_hooks.debug_server_log_restore_event(1, pc, kEscapeRestore);
    deferred_exception_longjmp(kEscapeRestore, pc);
}

// Ends the handler from any depth of host calls. It does not return, and outside a handler it
// stops with a crash message.
void psx_exception_longjmp()
{
    u32 pc = debug_cpu_ptr ? debug_cpu_ptr->pc : 0;
    g_core_hooks.debug_server_log_restore_event(2, pc, kEscapeRfe);
    deferred_exception_longjmp(kEscapeRfe, pc);
}

void deferred_exception_longjmp(int status, u32 pc)
{
    // With no delivery open, the buffer's frame has ended and a jump to it would be undefined.
    if (s_exc.exception_nest_depth <= 0)
        trap_crashf("exception escape (status %d, pc 0x%08X) with no exception handler running", status, pc);
    g_core_hooks.overlay_loader_shadow_escape_fixup(g_exc_setjmp_epoch, pc);
    void* owner = g_exception_owner_fiber;
    if (owner != nullptr && owner != psx_fiber_current()) {
        // The frame lives on the owner fiber's stack: the owner takes the jump itself
        // when it runs again.
        g_pending_exception_longjmp = static_cast<u32>(status);
        psx_fiber_switch(owner);
        trap_crashf("exception escape: owner fiber resumed the escaping fiber (status %d)", status);
    }
    std::longjmp(s_exc.exception_jmpbuf, status);
}

// ---- State for the rest of the machine ----

void psx_irq_arm_compiled_resume_pc(u32 pc)
{
    // A zero or misaligned pc is ignored and leaves the earlier latch as it was.
    if (pc == 0 || !word_aligned(pc))
        return;
    g_irq_compiled_resume_pc = pc;
    g_irq_check.last_check_pc = pc;
}

void psx_irq_clear_resume_latches()
{
    g_irq_compiled_resume_pc = 0;
    g_irq_check.last_check_pc = 0;
    // All ones marks that no check has been made, which 0 could not, being a real cycle count.
    g_irq_check.last_check_cycle = ~0ull;
}


u64 psx_last_irq_check_cycle()
{
    return g_irq_check.last_check_cycle;
}

u64 psx_irq_full_check_entries()
{
    return g_irq_check.full_entries;
}

u64 psx_interrupt_total_checks()
{
    return s_chk.total_checks;
}

u64 psx_interrupt_fast_maintenance()
{
    return g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
}

u64 psx_exception_setjmp_epoch()
{
    return g_exc_setjmp_epoch;
}

i32 psx_irq_resume_context_snapshot_site()
{
    return g_cosim_dirty_pump_site;
}

u32 psx_irq_resume_context_snapshot_pc()
{
    return g_dirty_safe_resume_pc;
}

int psx_irq_resume_context_snapshot_safe()
{
    i32 site = g_cosim_dirty_pump_site;
    if (site == 0)
        return 1;
    u32 pc = g_dirty_safe_resume_pc;
    if (g_psx_dispatch_depth > 1 || pc == 0 || g_irq_check.in_exception || g_call_unit_depth > 0 || !word_aligned(pc))
        return 0;
    // Sites 1 to 4 and 6 allow a snapshot; site 5, for example, gives 0.
    return (site >= 1 && site <= 4) || site == 6 ? 1 : 0;
}

// At a pump site the pc must also match the interpreter's latch, segment bits aside. At site 0 any
// pc is accepted.
int psx_irq_resume_context_snapshot_safe_at(u32 pc)
{
    if (g_cosim_dirty_pump_site == 0)
        return 1;
    if (!psx_irq_resume_context_snapshot_safe())
        return 0;
    return pc != 0 && same_low29(pc, g_dirty_safe_resume_pc) ? 1 : 0;
}

// ---- Diagnostics ----

void psx_get_freeze_diag(u64* out_total_checks, u32* out_dispatch_count, u32* out_in_exception,
                         u64* out_cooldown_left, u64* out_entries_total, u64* out_reentry_blocks)
{
    if (out_total_checks)
        *out_total_checks = s_chk.total_checks;
    if (out_dispatch_count)
        *out_dispatch_count = dispatch_count;
    if (out_in_exception)
        *out_in_exception = g_irq_check.in_exception;
    // Clamped at zero: a limit of 1500 at cycle 1200 gives 300, and a passed or absent cooldown
    // gives 0.
    if (out_cooldown_left) {
        u64 until = s_exc.post_exception_cooldown_until;
        u64 now = psx_get_cycle_count();
        *out_cooldown_left = until > now ? until - now : 0;
    }
    if (out_entries_total)
        *out_entries_total = s_exc.exception_entries_total;
    if (out_reentry_blocks)
        *out_reentry_blocks = s_exc.exception_reentry_blocks;
}

void psx_interrupt_delivery_diag(u64* out_need_defer, u64* out_need_irq, u64* out_skip_none, u64* out_skip_sr,
                                 u64* out_skip_cooldown, u64* out_skip_nested)
{
    if (out_need_defer)
        *out_need_defer = s_cnt.need_defer;
    if (out_need_irq)
        *out_need_irq = s_cnt.need_irq;
    if (out_skip_none)
        *out_skip_none = s_cnt.skip_none;
    if (out_skip_sr)
        *out_skip_sr = s_cnt.skip_sr;
    if (out_skip_cooldown)
        *out_skip_cooldown = s_cnt.skip_cooldown;
    if (out_skip_nested)
        *out_skip_nested = s_cnt.skip_nested;
}

void psx_interrupt_check_path_diag(u64* out_entry, u64* out_fast_sr, u64* out_fast_none, u64* out_total_checks,
                                   u64* out_eval, u64* out_delivered)
{
    // Early exits taken by callers without entering psx_check_interrupts. With 100 in all, 30 of
    // them inside the full check, 70 were inline; with 50 full entries, the entry total is 120.
    u64 inline_fast = psx_interrupt_fast_maintenance() - s_chk.full_fast_exits;
    if (out_entry)
        *out_entry = g_irq_check.full_entries + inline_fast;
    if (out_fast_sr)
        *out_fast_sr = g_irq_check.fast_sr_exits;
    if (out_fast_none)
        *out_fast_none = g_irq_check.fast_none_exits;
    if (out_total_checks)
        *out_total_checks = s_chk.total_checks;
    if (out_eval)
        *out_eval = s_cnt.eval;
    if (out_delivered)
        *out_delivered = g_irq_deliver_count;
}

// ---- Resets ----

namespace {

// Shared by boot and restore. The early-exit counters and full_fast_exits must be cleared
// together, or the subtraction in psx_interrupt_check_path_diag would wrap below zero.
void clear_delivery_state()
{
    g_irq_check.in_exception = 0;
    g_irq_check.defer_switch_pending = 0;
    g_irq_check.fast_none_exits = 0;
    g_irq_check.fast_sr_exits = 0;
    // At depth 0 a late escape stops with a message instead of jumping into an old frame.
    s_exc.exception_nest_depth = 0;
    s_exc.post_exception_cooldown_until = 0;
    g_rfe_escape_pending = 0;
    g_exc_escape_reason = kEscReasonNone;
    g_exception_real_epc = 0;
    g_pending_exception_longjmp = 0;
    psx_irq_clear_resume_latches();
    s_chk.s_defer_switch_from = 0;
    s_chk.s_defer_switch_target = 0;
    s_chk.total_checks = 0;
    s_chk.full_fast_exits = 0;
    g_irq_check.full_entries = 0;
    s_check_without_row = 0;
    g_dirty_safe_resume_pc = 0;
}

} // namespace

// Optional hook, called at the start of a boot reset before any state here is cleared.
void (*g_psx_boot_forget_kept)() = nullptr;

void irq_check_reset_for_boot()
{
    if (g_psx_boot_forget_kept != nullptr)
        g_psx_boot_forget_kept();
    clear_delivery_state();
    psx_wait_pass_reset();
    g_psx_dispatch_depth = 0;
    s_exc.exception_entries_total = 0;
    s_exc.exception_reentry_blocks = 0;
    s_cnt = PathCounters{};
    g_irq_deliver_count = g_vblank_deliver_count = g_cdrom_deliver_count = 0;
    g_irqctx_ring.clear();
    s_chk.s_last = 0;
    s_chk.s_last_istat = 0;
}

// Unlike the boot reset, this keeps the delivery totals, the path counters and the log memory, so
// diagnostics run on across a restore.
void irq_check_resync_after_restore()
{
    clear_delivery_state();
    psx_wait_pass_reset();
    g_ls_suppress_record = 0;
}
