/*
 * Runs guest code in a loop and changes guest threads under it, either by a long jump back to that
 * loop or by a switch between host fibers. psx_syscall picks the route for a change-thread call.
 * The long-jump route and the outside requests fill g_sched_escape and call escape_to_recovery;
 * psx_scheduler_run reads the record after its setjmp to choose the next pc. Threads share one
 * CPUState, so a switch stores the registers in the old thread's TCB, if that is in use, and loads
 * the new one's. The kernel's current-TCB word, not the escape record, names the thread the loop
 * resumes, so it must be set before the jump.
 */
#include "runtime/core/psx_scheduler.h"

#include <csetjmp>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/data_shards.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/traps.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/platform/host_env.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/core_hooks.h"

// Carries the reason for an escape across the long jump, which itself only delivers the value 1.
// It must be filled before escape_to_recovery; the loop resets it once it has chosen a pc, so that
// a request is served once.
PsxSchedEscapeRecord g_sched_escape = {};
i32 g_in_scheduler_run = 0;
u32 g_sched_return_tcb = 0;
i32 g_sched_top_level_resume = 0;
i32 g_return_to_lobby_req = 0;
DiagRing<PsxThreadSwitchRecord, kSchedRingEntries> g_sched_switch_ring;
DiagRing<PsxContextRecord, kSchedRingEntries> g_sched_context_ring;

namespace {

// Records are looked up by TCB address, and a fiber keeps a pointer to its record as its entry
// parameter, so records must stay where they are while fibers live.
PsxHostThread s_host_threads[kMaxHostThreads];

// Thread events for the debug server's log.
enum ThreadEvent : u32 {
    kEvSave = 1,
    kEvRestore = 2,
    kEvChangeAsked = 3,
    kEvInvalidTcb = 4,
    kEvSameThread = 5,
    kEvFiberSaved = 6,
    kEvTargetNotInUse = 7,
    kEvSwitching = 8,
    kEvFiberBack = 9,
    kEvFiberEntry = 10,
    kEvFiberCodeEnded = 11,
    kEvFiberReturn = 12,
    kEvFiberDispatchDone = 13,
    kEvSyscall = 20,
    kEvSyscallInException = 24,
    kEvFiberDispatchDoneInException = 26,
};

// The low six SR bits are three pairs of kernel/user mode and interrupt enable: current, previous
// and old. An exception shifts them up one pair, its return shifts them down.
constexpr u32 kSrPushMask = 0x3F;
constexpr u32 kExitCriticalBits = kSrIec | kSrIm2;
// Exception code 8 (SYSCALL) in place in the Cause register, whose code field starts at bit 2:
// 0x20.
constexpr u32 kCauseSyscall = 8u << 2;
constexpr u32 kFiberStackKbDefault = 1024;
constexpr u32 kFiberStackKbMin = 256;

// Usable only while the psx_scheduler_run frame that filled it is still on the stack, which
// g_in_scheduler_run stands for.
std::jmp_buf g_scheduler_jmpbuf;
i32 s_hle_sched_default = 1;  // deterministic unless start-up says otherwise
i32 s_hle_sched_mode = -1;    // -1 until first asked
// Stays null until the first switch in fiber mode, so in deterministic mode the tests on it skip
// all fiber work.
void* s_main_fiber = nullptr;
// An escape to the recovery point asked for on a thread fiber: the main fiber, whose stack
// holds the recovery point, takes it when it runs again.
bool s_escape_on_main_pending = false;

u32 frame_now()
{
    return static_cast<u32>(s_frame_count);
}

void log_event(u32 kind, CPUState* ctx, u32 current, u32 target)
{
    g_core_hooks.debug_server_log_thread_event(kind, ctx, current, target);
}

u32 sr_push(u32 sr)
{
    // Current and previous pairs move up and the old pair is lost, leaving the current pair 0,
    // which is kernel mode with interrupts off. Low bits 0x01 become 0x04.
    return (sr & ~kSrPushMask) | ((sr << 2) & 0x3C);
}

u32 sr_pop(u32 sr)
{
    // Undoes sr_push for the lower two pairs: 0x04 gives 0x01 again. The old pair comes out as 0,
    // so 0x3F pushed and popped ends as 0x0F.
    return (sr & ~kSrPushMask) | ((sr >> 2) & 0x0F);
}

void record_context(CPUState* ctx, u32 tcb, u32 resume_pc, bool save)
{
    g_sched_context_ring.append(PsxContextRecord{g_sched_context_ring.sequence(), frame_now(), tcb, resume_pc,
                                                 ctx->gpr[kRegSp], ctx->gpr[kRegRa], ctx->cop0[kCop0Sr],
                                                 ctx->cop0[kCop0Epc], save ? 1u : 0u});
}

void record_switch(CPUState* ctx, u32 kind, u32 old_tcb, u32 new_tcb)
{
    g_sched_switch_ring.append(PsxThreadSwitchRecord{g_sched_switch_ring.sequence(), frame_now(), kind, old_tcb,
                                                     new_tcb, ctx->gpr[kRegRa], ctx->pc, ctx->gpr[kRegSp]});
}

[[noreturn]] void sentinel_fatal(u32 tcb, const char* where)
{
    trap_crashf("fatal: exception sentinel 0x%08X persisted in TCB 0x%08X resume PC (%s)", kExceptionSentinel, tcb,
                where);
}

u32 fiber_stack_bytes()
{
    i64 kb = host_env_int("PSX_FIBER_STACK_KB", kFiberStackKbDefault, kFiberStackKbMin);
    return static_cast<u32>(kb) * 1024u;
}


// Thread fibers hold host frames of guest code that a resume, the end of the run or a
// return to the lobby abandons: they are dropped when the main fiber regains control.
void drop_thread_fibers()
{
    // The running fiber's stack holds this very call, so it is not destroyed, though its record is
    // cleared like the rest. The main fiber's record has owns_fiber 0 and is skipped for that
    // reason too.
    void* running = psx_fiber_current();
    for (PsxHostThread& t : s_host_threads) {
        if (t.in_use && t.owns_fiber && t.fiber != nullptr && t.fiber != running)
            psx_fiber_destroy(t.fiber);
        t = PsxHostThread{};
    }
}

[[noreturn]] void escape_to_recovery()
{
    // Without a live psx_scheduler_run frame the jump buffer points into a stack frame that is
    // gone, so the request ends in a trap instead of a jump.
    if (!g_in_scheduler_run)
        trap_crashf("scheduler: escape (kind %u) with no scheduler running", static_cast<u32>(g_sched_escape.kind));
    // A long jump may not cross from one stack to another. The thread fiber therefore only sets
    // the flag and switches to the main fiber, which finds it in take_pending_escape and makes the
    // jump on its own stack.
    if (s_main_fiber != nullptr && psx_fiber_current() != s_main_fiber) {
        s_escape_on_main_pending = true;
        psx_fiber_switch(s_main_fiber);
        trap_crash("scheduler: a thread fiber was resumed after its escape to the scheduler");
    }
    std::longjmp(g_scheduler_jmpbuf, 1);
}

// On the main fiber, right after a fiber switch came back to it.
void take_pending_escape()
{
    if (s_escape_on_main_pending && psx_fiber_current() == s_main_fiber) {
        // Cleared before the jump, or the next ordinary switch back to the main fiber would escape
        // a second time with a stale record.
        s_escape_on_main_pending = false;
        std::longjmp(g_scheduler_jmpbuf, 1);
    }
}

// Step 2 of the loop after a long jump: the machine state that the abandoned host frames
// would have put back.
void regain_control()
{
    g_core_hooks.overlay_loader_shadow_scheduler_escape_fixup();
    // The skipped host frames would have counted these nesting depths and batch counters back down
    // on return. Left as they were, the next dispatch would start as if still nested inside code
    // that no longer exists.
    g_psx_call_bail = 0;
    g_psx_dispatch_depth = 0;
    psx_set_device_service(0);
    g_mixed_depth = 0;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_bb_defer = 0;
    // A thread switch keeps the other threads' fibers, as their guest code is still to go on. The
    // other kinds abandon it. This runs on the main fiber, since the long jump has landed there.
    if (g_sched_escape.kind != PsxSchedEscape::ThreadSwitch && s_main_fiber != nullptr)
        drop_thread_fibers();
}

PsxHostThread* find_record(u32 tcb)
{
    for (PsxHostThread& t : s_host_threads)
        if (t.in_use && t.tcb == tcb)
            return &t;
    return nullptr;
}

PsxHostThread* free_record()
{
    // A record whose thread has ended still counts as in use until its TCB is used again or the
    // whole table is dropped, so ended threads on distinct TCBs also take up the 32 places.
    for (PsxHostThread& t : s_host_threads)
        if (!t.in_use)
            return &t;
    trap_crash("BIOS thread fiber table full");
}

// A change-thread call that cannot switch. Inside a handler the thread's saved context is
// where the guest goes on, and the handler is left. Outside one the caller simply keeps
// running: reloading an older saved context there would send the thread back in time.
i32 change_thread_fallback(CPUState* ctx, bool in_exception)
{
    if (!in_exception) {
        ctx->pc = 0;
        return 0;
    }
    u32 e = psx_sched_current_tcb(ctx);
    if (e != 0) {
        ctx->pc = ctx->read_word(e + kTcbPc);
        // Here k0 is loaded from the TCB like the other registers, whereas
        // psx_restore_context_from_tcb leaves the resume pc in it.
        for (u32 r = 1; r < 32; ++r)
            ctx->gpr[r] = ctx->read_word(e + kTcbRegs + 4 * r);
        ctx->hi = ctx->read_word(e + kTcbHi);
        ctx->lo = ctx->read_word(e + kTcbLo);
        ctx->cop0[kCop0Sr] = sr_pop(ctx->read_word(e + kTcbSr));
        g_exc_escape_reason = kEscReasonRestore;
        g_rfe_escape_pending = 0;
        psx_exception_longjmp();
    }
    // With no current TCB to load, this does what the return-from-exception instruction does: the
    // pairs move down and the old pair stays in place, so low bits 0x34 become 0x3D. The guest
    // goes on at EPC, hence the return of 1.
    u32 sr = ctx->cop0[kCop0Sr];
    ctx->cop0[kCop0Sr] = (sr & ~0x0Fu) | ((sr >> 2) & 0x0F);
    ctx->pc = ctx->cop0[kCop0Epc];
    return 1;
}

i32 change_thread_deterministic(CPUState* ctx, u32 current, u32 target)
{
    log_event(kEvChangeAsked, ctx, current, target);
    if (!psx_tcb_valid(ctx, current) || !psx_tcb_valid(ctx, target)) {
        log_event(kEvInvalidTcb, ctx, current, target);
        return change_thread_fallback(ctx, false);
    }
    if (target == current) {
        log_event(kEvSameThread, ctx, current, target);
        ctx->pc = 0;
        g_psx_pc0_reason = 1;
        return 0;
    }
    if (ctx->read_word(target + kTcbStatus) != kTcbInUse) {
        log_event(kEvTargetNotInUse, ctx, current, target);
        return change_thread_fallback(ctx, false);
    }
    // Asked before anything is written, so leaving here changes neither a TCB nor the current-TCB
    // word.
    if (g_core_hooks.overlay_loader_shadow_native_thread_switch_bail())
        return 1;
    // A thread that has just closed itself is no longer in use, and its TCB must not be written
    // again. Otherwise the resume pc is ra, so the thread later goes on at the return address of
    // the routine that made the system call.
    if (ctx->read_word(current + kTcbStatus) == kTcbInUse)
        psx_save_context_to_tcb(ctx, current, ctx->gpr[kRegRa]);
    psx_sched_set_current_tcb(ctx, target);
    g_sched_escape = PsxSchedEscapeRecord{PsxSchedEscape::ThreadSwitch, target, 0};
    // When the target's code runs out, psx_scheduler_run switches back to this thread.
    g_sched_return_tcb = current;
    record_switch(ctx, kEvSwitching, current, target);
    log_event(kEvSwitching, ctx, current, target);
    if (g_core_hooks.parity_trace_is_armed())
        g_core_hooks.parity_trace_record(kEvSwitching, ctx->pc, ctx->gpr[kRegRa], ctx->gpr[kRegSp], target, traps_parity_rw, ctx);
    escape_to_recovery();
}

i32 change_thread_fibers(CPUState* ctx, u32 current, u32 target)
{
    ds_note_thread_switch();
    log_event(kEvChangeAsked, ctx, current, target);
    if (!psx_tcb_valid(ctx, current) || !psx_tcb_valid(ctx, target)) {
        log_event(kEvInvalidTcb, ctx, current, target);
        return change_thread_fallback(ctx, false);
    }
    if (target == current) {
        log_event(kEvSameThread, ctx, current, target);
        ctx->pc = 0;
        g_psx_pc0_reason = 1;
        return 0;
    }
    if (g_core_hooks.overlay_loader_shadow_native_thread_switch_bail())
        return 1;
    // The host thread can take part in fiber switches only once it is a fiber itself. The first
    // switch comes from code on the main stack, so that is the fiber remembered as main.
    if (s_main_fiber == nullptr) {
        s_main_fiber = psx_fiber_convert_thread();
        if (s_main_fiber == nullptr)
            trap_crash("psx_fiber_convert_thread failed");
    }
    void* running = psx_fiber_current();
    // The record is refreshed on every switch away, because the thread may now be running on
    // another fiber. Its return links are kept, as they tell where to go when its code ends.
    PsxHostThread* from = find_record(current);
    if (from == nullptr)
        from = free_record();
    *from = PsxHostThread{current, running, from->return_fiber, from->return_tcb, ctx, 1,
                          running != s_main_fiber ? 1 : 0, 0};
    // Remembers whether the TCB holds this thread's registers. If not, the code after the switch
    // must not load them back. A thread whose TCB is free has closed itself, so its fiber is
    // marked for replacement.
    bool saved = false;
    u32 status = ctx->read_word(current + kTcbStatus);
    if (status == kTcbInUse) {
        psx_save_context_to_tcb(ctx, current, ctx->gpr[kRegRa]);
        saved = true;
    } else if (status == kTcbFree) {
        from->closed = 1;
    }
    log_event(kEvFiberSaved, ctx, current, target);
    if (ctx->read_word(target + kTcbStatus) != kTcbInUse) {
        log_event(kEvTargetNotInUse, ctx, current, target);
        return change_thread_fallback(ctx, false);
    }
    PsxHostThread* to = find_record(target);
    // The TCB was given to a new thread after the old one ended. The old fiber is stopped
    // somewhere in finished code, so it is destroyed and a new one starts from the TCB's pc.
    if (to != nullptr && to->closed) {
        if (to->owns_fiber && to->fiber != nullptr && to->fiber != running)
            psx_fiber_destroy(to->fiber);
        to->fiber = nullptr;
    }
    if (to == nullptr)
        to = free_record();
    if (to->fiber == nullptr || to->closed) {
        *to = PsxHostThread{target, nullptr, nullptr, 0, ctx, 1, 1, 0};
        to->fiber = psx_fiber_create(fiber_stack_bytes(), psx_thread_fiber_entry, to);
        if (to->fiber == nullptr)
            trap_crash("psx_fiber_create failed for BIOS thread");
    }
    // Set anew on each switch, so a thread that ends goes back to whichever thread last switched
    // to it, not to the one that first started it.
    to->return_fiber = from->fiber;
    to->return_tcb = current;
    psx_sched_set_current_tcb(ctx, target);
    psx_restore_context_from_tcb(ctx, target);
    record_switch(ctx, kEvSwitching, current, target);
    log_event(kEvSwitching, ctx, current, target);
    // Returns only when some fiber switches back to this one, perhaps after many other threads
    // have run. Everything below must allow for the shared CPUState having changed meanwhile.
    psx_fiber_switch(to->fiber);

    // This thread runs again.
    take_pending_escape();
    // The registers now in ctx were left by another thread, so this thread's own are loaded from
    // its TCB and the kernel's current-TCB word is set to match.
    if (saved && psx_tcb_valid(ctx, current)) {
        psx_sched_set_current_tcb(ctx, current);
        psx_restore_context_from_tcb(ctx, current);
    }
    // An exception jump put off until its owner runs again. A jump buffer belongs to one stack, so
    // only the owning fiber may take it; any other leaves the request pending. The request is
    // cleared first so that it is taken once.
    u32 pending = g_pending_exception_longjmp;
    if (pending != 0 && g_exception_owner_fiber == psx_fiber_current()) {
        g_pending_exception_longjmp = 0;
        deferred_exception_longjmp(static_cast<int>(pending), ctx->pc);
    }
    log_event(kEvFiberBack, ctx, current, target);
    ctx->pc = 0;
    g_psx_pc0_reason = 2;
    return 0;
}

} // namespace

// ---- Mode ----

void psx_hle_scheduler_set_default(i32 deterministic)
{
    // Has no effect once psx_hle_scheduler_enabled has been asked, since the answer is kept from
    // then on; start-up must call this first.
    s_hle_sched_default = deterministic != 0 ? 1 : 0;
}

SchedulerEntries g_scheduler_entries = {
    psx_hle_scheduler_enabled, psx_scheduler_top_level_resume_active, psx_sched_current_tcb,
    psx_sched_set_current_tcb, psx_sched_save_context, psx_scheduler_switch_to,
};

i32 psx_hle_scheduler_enabled()
{
    if (s_hle_sched_mode < 0) {
        const char* v = host_env_text("PSX_HLE_SCHEDULER");
        if (v != nullptr && v[0] != '\0')
            s_hle_sched_mode = v[0] != '0' ? 1 : 0;
        else
            s_hle_sched_mode = s_hle_sched_default;
    }
    return s_hle_sched_mode;
}

// ---- TCBs ----

int psx_tcb_valid(CPUState* ctx, u32 tcb)
{
    u32 array = ctx->read_word(kKernelTcbArray);
    u32 bytes = ctx->read_word(kKernelTcbArrayBytes);
    if (array == 0 || bytes == 0)
        return 0;
    // The subtraction is unsigned, so an address below the array wraps to a huge offset and fails
    // the same test as one past the end. With the array at 0x8000E000 and 0x300 bytes, 0x8000E0C0
    // gives 0xC0 and passes, 0x8000E0D0 is not a multiple of 0xC0, and 0x8000DF40 wraps to
    // 0xFFFFFF40.
    u32 offset = tcb - array;
    return offset < bytes && offset % kTcbBytes == 0 ? 1 : 0;
}

void psx_save_context_to_tcb(CPUState* ctx, u32 tcb, u32 resume_pc)
{
    // The sentinel is not a place where guest code can go on. Stopping at the save names the
    // moment it got in, before a later resume would jump to it.
    if (resume_pc == kExceptionSentinel)
        sentinel_fatal(tcb, "save_context_to_tcb");
    // r0 is fixed at zero, and k0 is left out because a restore fills it with the resume pc; the
    // TCB's old k0 word stays as it was.
    for (u32 r = 1; r < 32; ++r)
        if (r != kRegK0)
            ctx->write_word(tcb + kTcbRegs + 4 * r, ctx->gpr[r]);
    ctx->write_word(tcb + kTcbPc, resume_pc);
    ctx->write_word(tcb + kTcbHi, ctx->hi);
    ctx->write_word(tcb + kTcbLo, ctx->lo);
    // Stored in the shifted form an exception leaves, because the restore shifts back. Saving SR
    // unshifted would bring a thread back with the wrong interrupt enable.
    ctx->write_word(tcb + kTcbSr, sr_push(ctx->cop0[kCop0Sr]));
    ctx->write_word(tcb + kTcbCause, ctx->cop0[kCop0Cause]);
    record_context(ctx, tcb, resume_pc, true);
    log_event(kEvSave, ctx, tcb, resume_pc);
}

u32 psx_restore_context_from_tcb(CPUState* ctx, u32 tcb)
{
    for (u32 r = 1; r < 32; ++r)
        if (r != kRegK0)
            ctx->gpr[r] = ctx->read_word(tcb + kTcbRegs + 4 * r);
    ctx->hi = ctx->read_word(tcb + kTcbHi);
    ctx->lo = ctx->read_word(tcb + kTcbLo);
    ctx->cop0[kCop0Sr] = sr_pop(ctx->read_word(tcb + kTcbSr));
    ctx->cop0[kCop0Cause] = ctx->read_word(tcb + kTcbCause);
    // The Cause just loaded dates from the save, so its interrupt-pending bit may no longer match
    // the interrupt controller.
    psx_irq_refresh_cause_ip2();
    u32 resume_pc = ctx->read_word(tcb + kTcbPc);
    if (resume_pc == kExceptionSentinel)
        sentinel_fatal(tcb, "restore_context_from_tcb");
    ctx->gpr[kRegK0] = resume_pc;
    record_context(ctx, tcb, resume_pc, false);
    log_event(kEvRestore, ctx, tcb, resume_pc);
    return resume_pc;
}

void psx_sched_save_context(CPUState* ctx, u32 tcb, u32 resume_pc)
{
    psx_save_context_to_tcb(ctx, tcb, resume_pc);
}

u32 psx_sched_current_tcb(CPUState* ctx)
{
    u32 process = ctx->read_word(kKernelProcess);
    return process == 0 ? 0 : ctx->read_word(process);
}

void psx_sched_set_current_tcb(CPUState* ctx, u32 tcb)
{
    // With no process record yet the update is dropped without a sign, and psx_sched_current_tcb
    // keeps giving 0.
    u32 process = ctx->read_word(kKernelProcess);
    if (process != 0)
        ctx->write_word(process, tcb);
}

// ---- The system call ----

i32 psx_syscall(CPUState* ctx)
{
    u32 number = ctx->gpr[kRegA0];
    u32 sr = ctx->cop0[kCop0Sr];
    switch (number) {
    case kSyscallEnterCritical:
        // The caller gets the earlier interrupt-enable bit, so it can tell whether interrupts were
        // on before this call.
        ctx->gpr[kRegV0] = sr & kSrIec;
        ctx->cop0[kCop0Sr] = sr & ~kSrIec;
        ctx->pc = 0;
        g_psx_pc0_reason = 3;
        return 0;
    case kSyscallExitCritical:
        ctx->gpr[kRegV0] = 0;
        ctx->cop0[kCop0Sr] = sr | kExitCriticalBits;
        ctx->pc = 0;
        g_psx_pc0_reason = 3;
        return 0;
    case kSyscallChangeThread: {
        u32 current = psx_sched_current_tcb(ctx);
        u32 target = ctx->gpr[kRegA1];
        bool in_exception = psx_get_in_exception() != 0;
        log_event(in_exception ? kEvSyscallInException : kEvSyscall, ctx, current, target);
        // Inside a handler neither mode may switch, so the handler is left towards the current
        // thread instead.
        if (in_exception)
            return change_thread_fallback(ctx, true);
        return psx_hle_scheduler_enabled() ? change_thread_deterministic(ctx, current, target)
                                           : change_thread_fibers(ctx, current, target);
    }
    default:
        break;
    }
    // Other numbers go to the guest's own exception handler. A zero word at the vector means that
    // none has been installed, and dispatching there would run empty memory.
    if (ctx->read_word(kExceptionVector) == 0)
        trap_crashf("SYSCALL %u with no handler @ PC=0x%08X", number, ctx->pc);
    // The state a real SYSCALL exception leaves: EPC at the instruction itself, code 8 in Cause,
    // and SR pushed so that interrupts are off. BEV then selects between the RAM and the ROM
    // vector.
    ctx->cop0[kCop0Epc] = ctx->pc;
    ctx->cop0[kCop0Cause] = (ctx->cop0[kCop0Cause] & ~kCauseExcCodeMask) | kCauseSyscall;
    ctx->cop0[kCop0Sr] = sr_push(sr);
    psx_dispatch(ctx, (ctx->cop0[kCop0Sr] & kSrBev) ? kExceptionVectorBev : kExceptionVector);
    return 1;
}

// ---- Fibers ----

void psx_thread_fiber_entry(void* param)
{
    PsxHostThread* self = static_cast<PsxHostThread*>(param);
    CPUState* ctx = self->cpu;
    u32 tcb = self->tcb;
    log_event(kEvFiberEntry, ctx, tcb, 0);
    psx_sched_set_current_tcb(ctx, tcb);
    if (ctx->read_word(tcb + kTcbPc) == kExceptionSentinel)
        sentinel_fatal(tcb, "thread_fiber_entry dispatch");
    u32 pc = psx_restore_context_from_tcb(ctx, tcb);
    g_psx_pc0_reason = 0;
    // A resume pc of 0 means there is nothing to run, and the thread counts as ended at once.
    if (pc != 0)
        psx_dispatch(ctx, pc);
    log_event(psx_get_in_exception() ? kEvFiberDispatchDoneInException : kEvFiberDispatchDone, ctx, tcb, 0);
    log_event(kEvFiberCodeEnded, ctx, tcb, 0);
    // A fiber cannot free the stack it stands on, so it only marks itself. The fiber is destroyed
    // when its TCB is switched to again or when drop_thread_fibers runs.
    self->closed = 1;
    if (self->return_fiber != nullptr) {
        if (psx_tcb_valid(ctx, self->return_tcb)) {
            psx_sched_set_current_tcb(ctx, self->return_tcb);
            psx_restore_context_from_tcb(ctx, self->return_tcb);
        }
        log_event(kEvFiberReturn, ctx, tcb, self->return_tcb);
        psx_fiber_switch(self->return_fiber);
    }
    trap_crash("BIOS thread fiber returned with no scheduler target");
}

// ---- The run ----

void psx_scheduler_run(CPUState* ctx)
{
    g_in_scheduler_run = 1;
    g_sched_escape = PsxSchedEscapeRecord{};
    for (;;) {
        // Taken again on every pass. The locals below get their values after this point, because a
        // local changed between setjmp and the long jump would have no defined value; what must
        // survive travels in g_sched_escape.
        if (setjmp(g_scheduler_jmpbuf) != 0) {
            // The scopes the escape skipped end here.
            host_share_switch(HostShare::machine);
            regain_control();
        }
        u32 pc = 0;
        switch (g_sched_escape.kind) {
        case PsxSchedEscape::ResumeAt:
            // A resume pc of 0 falls through to the current thread's TCB.
            if (g_sched_escape.resume_pc != 0) {
                pc = g_sched_escape.resume_pc;
                g_sched_escape = PsxSchedEscapeRecord{};
                ctx->pc = pc;
                psx_irq_arm_compiled_resume_pc(pc);
                break;
            }
            [[fallthrough]];
        // Serves the first start and thread switches alike. Without a valid current TCB, as before
        // the kernel has set up its threads, the run starts at the pc already in ctx.
        default: {
            u32 tcb = psx_sched_current_tcb(ctx);
            g_sched_escape = PsxSchedEscapeRecord{};
            if (psx_tcb_valid(ctx, tcb)) {
                pc = psx_restore_context_from_tcb(ctx, tcb);
                if (!psx_is_dispatchable(pc))
                    trap_crashf("scheduler: TCB 0x%08X has non-dispatchable resume PC 0x%08X", tcb, pc);
                ctx->pc = pc;
            } else {
                pc = ctx->pc;
            }
            break;
        }
        case PsxSchedEscape::RunEnded:
        case PsxSchedEscape::Lobby:
            g_in_scheduler_run = 0;
            return;
        case PsxSchedEscape::Fatal:
            g_in_scheduler_run = 0;
            trap_crash("scheduler: structured FATAL escape");
        }

        psx_dispatch(ctx, pc);

        // The dispatched code has come to its end. If it was switched to from another valid
        // thread, that one goes on, and the link is cleared so that it is used once.
        u32 back = g_sched_return_tcb;
        u32 current = psx_sched_current_tcb(ctx);
        if (psx_tcb_valid(ctx, back) && back != current) {
            g_sched_return_tcb = 0;
            psx_sched_set_current_tcb(ctx, back);
            g_sched_escape = PsxSchedEscapeRecord{PsxSchedEscape::ThreadSwitch, back, 0};
            record_switch(ctx, 1, current, back);
            continue;
        }
        u32 recover_pc = 0;
        // The hook gets a last chance to name a pc to go on from; 0 counts as no answer.
        if (g_core_hooks.resume_after_run_end(ctx, &recover_pc) && recover_pc != 0) {
            g_sched_escape = PsxSchedEscapeRecord{PsxSchedEscape::ResumeAt, 0, recover_pc};
            continue;
        }
        g_sched_escape = PsxSchedEscapeRecord{PsxSchedEscape::RunEnded, 0, 0};
        g_in_scheduler_run = 0;
        if (s_main_fiber != nullptr)
            drop_thread_fibers();
        return;
    }
}

void psx_scheduler_resume_at(u32 pc)
{
    if (!psx_is_dispatchable(pc))
        trap_crashf("savestate restore: non-dispatchable resume PC 0x%08X", pc);
    g_sched_escape = PsxSchedEscapeRecord{PsxSchedEscape::ResumeAt, 0, pc};
    // Stays set until psx_scheduler_top_level_resume_clear; the loop itself does not reset it.
    g_sched_top_level_resume = 1;
    psx_irq_arm_compiled_resume_pc(pc);
    escape_to_recovery();
}

void psx_scheduler_switch_to(u32 target_tcb)
{
    // Leaves the kernel's current-TCB word alone, so the caller must already have set it to
    // target_tcb, or the loop resumes the thread the word still names.
    g_sched_escape = PsxSchedEscapeRecord{PsxSchedEscape::ThreadSwitch, target_tcb, 0};
    escape_to_recovery();
}

void psx_request_return_to_lobby()
{
    // Set first, so the request also stands when no run is active and the function simply returns.
    g_return_to_lobby_req = 1;
    if (!g_in_scheduler_run)
        return;
    g_sched_escape = PsxSchedEscapeRecord{PsxSchedEscape::Lobby, 0, 0};
    escape_to_recovery();
}

i32 psx_return_to_lobby_requested()
{
    return g_return_to_lobby_req;
}

void psx_clear_return_to_lobby()
{
    // The run neither clears the request when it starts nor when it ends. If it were left set, a
    // later run that ended by itself would look like a return to the lobby.
    g_return_to_lobby_req = 0;
}

i32 psx_scheduler_top_level_resume_active()
{
    return g_sched_top_level_resume;
}

void psx_scheduler_top_level_resume_clear()
{
    g_sched_top_level_resume = 0;
}
