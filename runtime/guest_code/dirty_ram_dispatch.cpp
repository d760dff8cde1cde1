#include "runtime/guest_code/dirty_ram_dispatch.h"

#include <pthread.h>

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "runtime/machine/code_pages.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/memory.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/core/dispatch_tiers.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/pass_steps.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_bios_table.h"
#include "runtime/core/wait_passes.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/guest_code/bios_code_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/game_text_dispatch.h"
#include "runtime/guest_code/interp.h"
#include "runtime/guest_code/lean_run.h"
#include "runtime/guest_code/ram_dispatch_steps.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_fiber.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/guest_code/precise_slice.h"

u32 g_dirty_interp_chain_target = 0;
i32 g_interp_lean_off = 0;

u64 g_dirty_window_dispatches = 0;
u64 g_dirty_ram_blocks_run = 0;
u64 g_dirty_ram_native_handoffs = 0;
u64 g_dirty_ram_guard_yields = 0;
u64 g_dirty_ram_kept_passes = 0;
u64 g_dirty_ram_counted_passes = 0;
u64 g_dirty_ram_counts_to_exit = 0;
u64 g_dirty_ram_unsupported_midblock = 0;
u64 g_dirty_pump_count = 0;
u64 g_dirty_pump_max_gap_insns = 0;
u64 g_pczero_count = 0;
u64 g_sentinel_reach_dirty = 0;
u64 g_sentinel_reach_traps = 0;
u64 g_async_rfe_fire_count = 0;

const char* g_dirty_ram_last_unsupported_reason = nullptr;
u32 g_dirty_ram_last_unsupported_insn = 0;
u32 g_dirty_ram_last_unsupported_pc = 0;
u64 g_dirty_ram_last_unsupported_insns = 0;
u32 g_dirty_ram_last_unsupported_entry = 0;
u32 g_dirty_ram_last_unsupported_entry_ra = 0;
u32 g_dirty_ram_last_unsupported_entry_sp = 0;
i32 g_pczero_latched = 0;
u32 g_pczero_addr = 0;
u32 g_pczero_ra = 0;
u32 g_pczero_in_exc = 0;
u32 g_pczero_dirty_safe = 0;

DirtyPcStats g_dirty_ram_pc_table[kDirtyPcTableSize];


namespace ram_dispatch_detail {

i32 g_recursion_limit = 0;

} // namespace ram_dispatch_detail

namespace {

using namespace ram_dispatch_detail;

// Whether the recursion guard fired.
i32 s_rec_guard = 0;

using lean_run_detail::kPageOffsetBits;
constexpr u32 kRamWindowBits = 0x1FE00000;  // address bits 21-28: outside the 2 MiB window
constexpr const char kRecursionMessage[] =
    "dispatch recursion guard tripped \xE2\x80\x94 runaway self-call (see dispatch_depth + dirty_block cycle for the "
    "recursing PC)";

i32 s_entry_poll_enabled = -1;
i32 s_mixed_owner = -1;
i64 s_mixed_stack_bytes = -1;

inline bool same_low29(u32 a, u32 b)
{
    return ((a ^ b) & kPhysMask) == 0;
}

// The end of every boundary check: a pending bail or a redirect leaves, else execution goes
// on at pc.
inline int boundary_tail(CPUState* ctx, u32 pc)
{
    if (g_psx_call_bail)
        return 1;
    if (ctx->pc != 0 && !same_low29(ctx->pc, pc))
        return 1;
    if (ctx->pc == 0 && pc != 0)
        ++g_async_rfe_fire_count;
    ctx->pc = pc;
    return 0;
}

// The boundary check when nothing can be due and no batch is open: the check would leave by
// its inline fast exit, whose only lasting effect is then one exit counter (the resume latch
// and site set around it are restored before anything reads them). Not when that exit would
// run the periodic upkeep. -1: the whole check is needed.
[[gnu::always_inline]] inline int boundary_quiet(CPUState* ctx, u32 pc)
{
    if (g_psx_cyc_batch != 0 || !psx_irq_check_quiet(ctx) || psx_irq_next_fast_exit_owes_upkeep())
        return -1;
    g_dirty_ram_state.last_dirty_irq_pump_insns = g_dirty_ram_insns_run;
    psx_irq_fast_exit_count();  // never owes the upkeep here (tested above)
    return boundary_tail(ctx, pc);
}

using lean_run_detail::page_dirty;

[[gnu::noinline]] void read_recursion_limit()
{
    {
        const char* text = host_env_text("PSX_RECURSION_LIMIT");
        g_recursion_limit = text != nullptr && text[0] != '\0'
                                ? static_cast<i32>(host_env_int("PSX_RECURSION_LIMIT", 256, 32))
                                : 256;
    }
}

bool entry_poll_enabled()
{
    if (s_entry_poll_enabled < 0)
        s_entry_poll_enabled = host_env_flag_default_on("PSX_DIRTY_ENTRY_POLL") ? 1 : 0;
    return s_entry_poll_enabled != 0;
}

// ---- The host-stack guard ----

// Where the running stack began: the thread's own stack, or for a guest-thread fiber the
// highest frame seen on it.
struct StackBase {
    uintptr_t lo = 0, hi = 0;  // the thread's stack
    bool known = false;
};
thread_local StackBase t_stack;
constexpr int kFiberBases = 40;
thread_local HostFiber* t_fiber_key[kFiberBases];
thread_local uintptr_t t_fiber_base[kFiberBases];

uintptr_t stack_base(uintptr_t here)
{
    if (!t_stack.known) {
        t_stack.known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                t_stack.lo = reinterpret_cast<uintptr_t>(addr);
                t_stack.hi = t_stack.lo + size;
            }
            pthread_attr_destroy(&attr);
        }
    }
    if (here >= t_stack.lo && here < t_stack.hi)
        return t_stack.hi;
    HostFiber* fiber = host_fiber_current();
    for (int i = 0; i < kFiberBases; ++i) {
        if (t_fiber_key[i] == fiber) {
            if (here > t_fiber_base[i])
                t_fiber_base[i] = here;
            return t_fiber_base[i];
        }
        if (t_fiber_key[i] == nullptr) {
            t_fiber_key[i] = fiber;
            t_fiber_base[i] = here;
            return here;
        }
    }
    return here;  // more fibers than slots: no measure, no refusal
}

bool host_stack_exhausted()
{
    if (s_mixed_owner < 0)
        s_mixed_owner = host_env_flag_default_on("PSX_MIXED_OWNER") ? 1 : 0;
    if (!s_mixed_owner)
        return false;
    if (s_mixed_stack_bytes < 0) {
        const char* text = host_env_text("PSX_MIXED_STACK_KB");
        i64 kb = text != nullptr && text[0] != '\0' ? host_env_int("PSX_MIXED_STACK_KB", 700, 64) : 700;
        s_mixed_stack_bytes = kb * 1024;
    }
    volatile char local = 0;
    uintptr_t here = reinterpret_cast<uintptr_t>(&local);
    uintptr_t base = stack_base(here);
    return base > here && static_cast<i64>(base - here) > s_mixed_stack_bytes;
}

// ---- Entry statistics ----

DirtyPcStats* pc_record(u32 physical)
{
    u32 index = (physical * 0x9E3779B1u) & (kDirtyPcTableSize - 1);
    for (u32 probe = 0; probe < kDirtyPcTableProbes; ++probe) {
        DirtyPcStats& slot = g_dirty_ram_pc_table[(index + probe) & (kDirtyPcTableSize - 1)];
        if (slot.pc == physical)
            return &slot;
        if (slot.pc == 0) {
            slot.pc = physical;
            return &slot;
        }
    }
    return nullptr;
}

void mark_entry_bitmap(u32 physical)
{
    if ((physical & ~kRamMask) != 0)
        return;
    g_dirty_ram_dispatch_pc_bitmap[physical >> 5] |= static_cast<u8>(1u << ((physical >> 2) & 7));
}

} // namespace

void ram_dispatch_detail::recursion_guard_in_full()
{
    if (g_recursion_limit == 0)
        read_recursion_limit();
    if (!s_rec_guard && g_psx_dispatch_depth > g_recursion_limit) {
        s_rec_guard = 1;
        psx_fatal_halt(kRecursionMessage);
    }
}

void ram_dispatch_detail::exit_pump_check(CPUState* ctx)
{
    g_dirty_ram_state.last_dirty_irq_pump_insns = g_dirty_ram_insns_run;
    ++g_dirty_pump_count;
    const u32 before = ctx->pc;
    const i32 site = g_cosim_dirty_pump_site;
    g_dirty_safe_resume_pc = before;
    g_cosim_dirty_pump_site = 6;
    psx_check_interrupts(ctx);
    if (ctx->pc == 0 && before != 0)
        ctx->pc = before;
    g_dirty_safe_resume_pc = 0;
    g_cosim_dirty_pump_site = site;
}

void ram_dispatch_detail::note_pc_zero_record(CPUState* ctx, u32 pc)
{
    ++g_pczero_count;
    if (g_pczero_latched)
        return;
    g_pczero_latched = 1;
    g_pczero_addr = pc;
    g_pczero_ra = ctx->gpr[kRegRa];
    g_pczero_in_exc = psx_get_in_exception();
    g_pczero_dirty_safe = g_dirty_safe_resume_pc;
}

namespace {

// Runs translated game code for an entry found with its bytes unchanged, around the
// lockstep hooks, in phase 3. Nothing between that answer and the run changes code or the
// routine set, so the run needs no second lookup.
[[gnu::always_inline]] inline int run_translated_entry(CPUState* ctx, u32 pc, const PsxGameDispatchEntry* entry)
{
    ++g_mixed_depth;
    // Both lockstep hooks return at once while no window is set and no run is armed.
    if (g_lsf_window_armed) [[unlikely]]
        ls_func_enter(pc, ctx);
    const i32 phase = g_exec_phase;
    g_exec_phase = 3;
    int r = psx_game_run_entry(ctx, pc, entry);
    g_exec_phase = phase;
    if (g_lsf_armed) [[unlikely]]
        ls_func_exit(pc, ctx, r);
    --g_mixed_depth;
    return r;
}

// The interpreter loop of one dispatch. Returns with the pc slot set as the exits say.
struct Run {
    CPUState* ctx;
    u32 entry;
    u32 stop_pc;
    bool in_text;
    bool kernel_entry;
    bool native_tried;
    const OverlayRegSnapshot* snapshot;
    DirtyPcStats* stats;
};

// The pending load committed, its flag tested inline: most runs end with none pending.
[[gnu::always_inline]] inline void flush_pending_load(CPUState* ctx)
{
    if (g_dirty_ram_state.ld_pend_armed) [[unlikely]]
        dirty_ram_ld_delay_flush(ctx->gpr);
}

void finish_run(const Run& run, u64 count)
{
    CPUState* ctx = run.ctx;
    ++g_dirty_ram_blocks_run;
    if (run.stats != nullptr)
        run.stats->instructions += count;
    g_dirty_interp_chain_target = ctx->pc;
    flush_pending_load(ctx);
    if (run.native_tried)
        overlay_fp_log(run.entry, run.snapshot, ctx, 0);
}

// After an MTC0: a software interrupt it made deliverable is taken at once.
[[gnu::cold, gnu::noinline]] void after_mtc0(CPUState* ctx, u32 word, u32 resume)
{
    u32 rd = (word >> 11) & 31;
    u32 sr = ctx->cop0[kCop0Sr];
    if ((rd == kCop0Sr || rd == kCop0Cause) && (sr & ctx->cop0[kCop0Cause] & kCauseSoftwareIrqs) != 0 &&
        (sr & kSrIec) != 0) {
        ctx->pc = resume;
        const u32 saved = g_dirty_safe_resume_pc;
        g_dirty_safe_resume_pc = resume;
        flush_pending_load(ctx);
        psx_check_interrupts(ctx);
        g_dirty_safe_resume_pc = saved;
    }
}

using lean_run_detail::LeanRun;
using lean_run_detail::lean_run;
using lean_run_detail::lean_state;

// Returns 0 when the first instruction was not executable (nothing ran), else 1. A run of an
// entry in the kernel's 64 KiB ends at its first transfer; any other run never executes
// there (transfers into the first 64 KiB end it), so its loads are never delayed.
template <bool kKernelRun>
[[gnu::hot]] int interpret(Run& run, bool page_is_dirty)
{
    CPUState* ctx = run.ctx;
    const u32 stop_pc = run.stop_pc;
    const bool in_text = run.in_text;
    u32 cur = run.entry;
    // The page of cur once it is known to hold code placed at run time, else no page at all
    // (page numbers have 17 bits): one compare tells whether a pc needs the page test.
    constexpr u32 kNoPage = 0xFFFFFFFFu;
    u32 known_page = page_is_dirty ? (cur & kPhysMask) >> kPageShift : kNoPage;
    // Every pc is word-aligned, so an odd key never matches when there is no stop pc.
    const u32 stop_key = stop_pc != 0 ? stop_pc : 1u;
    u64 count = 0;
    for (;;) {
        u32 word;
        u32 next = 0;
        int transfer;
        // A kernel-area run ends at its first transfer: the lean run is for the others.
        if (!kKernelRun && !in_text && !g_interp_lean_off && lean_state(cur, known_page) &&
            lean_run_detail::lean_may_start(cur)) {
            LeanRun lean{cur, known_page, stop_key, count, 0, 0, 0};
            int left = g_psx_icache_active != 0 ? lean_run<true>(ctx, lean) : lean_run<false>(ctx, lean);
            cur = lean.cur;
            known_page = lean.known_page;
            count = lean.count;
            if (left) {
                word = lean.word;
                next = lean.next;
                transfer = lean.transfer;
                goto stepped;
            }
        }
        word = interp_detail::fetch_ram_word(cur);
        transfer = kKernelRun ? interp_step_landing(ctx, cur, word, &next)
                              : interp_step_above_kernel(ctx, cur, word, &next);
    stepped:
        // A not-executable instruction reports a transfer, so only a transfer can be one.
        if (transfer != 0 && g_unsupported_seen) [[unlikely]] {
            if (count == 0)
                return 0;
            g_dirty_ram_last_unsupported_entry = run.entry;
            g_dirty_ram_last_unsupported_entry_ra = ctx->gpr[kRegRa];
            g_dirty_ram_last_unsupported_entry_sp = ctx->gpr[kRegSp];
            g_dirty_ram_last_unsupported_insns = count;
            g_dirty_ram_last_unsupported_pc = g_unsupported_pc;
            g_dirty_ram_last_unsupported_insn = g_unsupported_insn;
            g_dirty_ram_last_unsupported_reason = g_unsupported_reason;
            ++g_dirty_ram_unsupported_midblock;
            ctx->pc = 0;
            flush_pending_load(ctx);
            if (run.native_tried)
                overlay_fp_log(run.entry, run.snapshot, ctx, 0);
            if (run.stats != nullptr)
                run.stats->instructions += count;
            return 1;
        }
        ++g_dirty_ram_insns_run;
        ++count;

        if ((word & 0xFFE00000u) == 0x40800000u) [[unlikely]]
            after_mtc0(ctx, word, transfer == 0 ? next : cur + 4);

        if (transfer == 0) [[likely]] {
            if (in_text && psx_game_text_native_ok_full(next) && interp_enter_compiled(ctx, next)) {
                ++g_dirty_ram_native_handoffs;
                finish_run(run, count);
                return 1;
            }
            if (next == stop_key) [[unlikely]] {
                ctx->pc = next;
                flush_pending_load(ctx);
                dirty_ram_pump_boundary(ctx, next, 2);
                finish_run(run, count);
                return 1;
            }
            u32 next_page = (next & kPhysMask) >> kPageShift;
            if (next_page != known_page) [[unlikely]] {
                if (!page_dirty(next)) {
                    ctx->pc = next;
                    flush_pending_load(ctx);
                    dirty_ram_pump_boundary(ctx, next, 3);
                    finish_run(run, count);
                    return 1;
                }
            }
            known_page = next_page;
            cur = next;
            if (count >= kInterpGuardInstructions) [[unlikely]]
                goto guard_exit;
            continue;
        }

        // A control transfer: the pc slot holds where execution goes on.
        {
            if (g_psx_call_bail) {
                finish_run(run, count);
                return 1;
            }
            if (g_rfe_escape_pending) [[unlikely]]
                psx_rfe_escape_check(ctx);
            u32 target = ctx->pc;
            if (target == 0) {
                finish_run(run, count);
                return 1;
            }
            flush_pending_load(ctx);
            int quiet = boundary_quiet(ctx, target);
            if (quiet != 0 && (quiet > 0 || dirty_ram_pump_boundary(ctx, target, 1))) {
                finish_run(run, count);
                return 1;
            }
            if (kKernelRun) {
                finish_run(run, count);
                return 1;
            }
            // Stay in the interpreter across the transfer unless someone else runs the
            // target better, or it leaves code placed at run time. A run that did not start
            // in the game's text leaves at a transfer into it, dirty page or not: the loop
            // runs the translation there while the bytes are the reference's, as from a
            // clean page. (A disc's executable is loaded by the CD-ROM's DMA, which marks
            // every page it fills as code placed at run time; the page test alone would
            // interpret the words a translation stands for, such as where a translated
            // routine this code called left the pc slot: its own call, its return into
            // itself.)
            const u32 target_page = (target & kPhysMask) >> kPageShift;
            bool leave = target == stop_pc || (target & 0x1FFF0000) == 0 ||
                         (target_page != known_page && !page_dirty(target)) ||
                         (!in_text && psx_game_address_in_text(target));
            if (!leave && overlay_loader_is_candidate(target & kPhysMask) && overlay_loader_dispatch(ctx, target)) {
                ++g_dirty_ram_native_handoffs;
                finish_run(run, count);
                return 1;
            }
            if (!leave && in_text && interp_enter_compiled(ctx, target)) {
                ++g_dirty_ram_native_handoffs;
                finish_run(run, count);
                return 1;
            }
            if (leave) {
                ctx->pc = target;
                finish_run(run, count);
                return 1;
            }
            if ((count & 4095) == 0) [[unlikely]] {
                g_machine_hooks.debug_server_poll();
            } else if (count >= kInterpGuardInstructions) [[unlikely]] {
                cur = target;
                goto guard_exit;
            }
            cur = target;
            known_page = target_page;
            continue;
        }

    guard_exit: {
        ctx->pc = cur;
        ++g_dirty_ram_guard_yields;
        g_dirty_ram_last_unsupported_pc = cur;
        g_dirty_ram_last_unsupported_insn = interp_detail::fetch_ram_word(cur);
        g_dirty_ram_last_unsupported_reason = "instruction guard";
        g_dirty_ram_last_unsupported_insns = count;
        g_dirty_ram_last_unsupported_entry = run.entry;
        ++g_dirty_ram_blocks_run;
        if (run.stats != nullptr)
            run.stats->instructions += kInterpGuardInstructions;
        g_dirty_interp_chain_target = cur;
        flush_pending_load(ctx);
        if (run.native_tried)
            overlay_fp_log(run.entry, run.snapshot, ctx, 0);
        if (g_dirty_ram_insns_run - g_dirty_ram_state.last_dirty_irq_pump_insns > kInterpPumpGap) {
            g_dirty_ram_state.last_dirty_irq_pump_insns = g_dirty_ram_insns_run;
            const u32 saved = g_dirty_safe_resume_pc;
            const i32 site = g_cosim_dirty_pump_site;
            g_dirty_safe_resume_pc = cur;
            g_cosim_dirty_pump_site = 4;
            psx_check_interrupts(ctx);
            g_dirty_safe_resume_pc = saved;
            g_cosim_dirty_pump_site = site;
            if (ctx->pc == 0)
                ctx->pc = cur;
        }
        return 1;
    }
    }
}

} // namespace

// ---- The interrupt check at the dispatcher's and the interpreter's sites ----

int dirty_ram_pump_boundary(CPUState* ctx, u32 pc, int kind)
{
    int quiet = boundary_quiet(ctx, pc);
    if (quiet >= 0)
        return quiet;
    g_dirty_ram_state.last_dirty_irq_pump_insns = g_dirty_ram_insns_run;
    // The check runs at every interpreted transfer, so it takes the inline fast exit of
    // translated code's block-end check whenever nothing can be due; only a check that may
    // do work is skipped when one was made at this cycle and pc already.
    if (psx_irq_check_quiet(ctx) || !psx_interrupts_checked_at_current_cycle(pc)) {
        const u32 saved = g_dirty_safe_resume_pc;
        const i32 site = g_cosim_dirty_pump_site;
        g_dirty_safe_resume_pc = pc;
        g_cosim_dirty_pump_site = kind;
        psx_check_interrupts_at(ctx, pc);
        g_dirty_safe_resume_pc = saved;
        g_cosim_dirty_pump_site = site;
    }
    return boundary_tail(ctx, pc);
}

// ---- The dispatcher ----

namespace {

int dispatch_body(CPUState* ctx, u32 pc, u32 stop_pc)
{
    if (g_interp_ram == nullptr) [[unlikely]]
        g_interp_ram = memory_get_ram_ptr();
    // No instruction starts at a misaligned address: the unresolved-transfer trap reports it.
    if (pc & 3) [[unlikely]]
        return 0;

    // The exception sentinel is never resumed.
    if (pc == kExceptionSentinel) {
        ++g_sentinel_reach_dirty;
        bool in_handler = psx_get_in_exception() != 0;
        if (!in_handler)
            ++g_sentinel_reach_traps;
        ctx->pc = 0;
        if (in_handler)
            psx_exception_longjmp();
        return handled(ctx, pc);
    }

    // Tier 1: the static translation while its bytes are unchanged.
    if (const PsxGameDispatchEntry* entry = psx_game_entry_unchanged_or_known_absent(pc))
        if (run_translated_entry(ctx, pc, entry))
            return handled(ctx, pc);

    const u32 phys = pc & kPhysMask;
    const bool in_text = psx_game_address_in_text(pc) != 0;
    const u32 seg = pc & 0x1FFF0000;
    bool native_tried = false;
    // Filled (whole) where the native tier is tried, and read only then: not cleared first.
    OverlayRegSnapshot snapshot;
    bool admit_clean = false;

    // Tier 2: a native overlay function.
    bool tier2_decided = false;
    if (overlay_fp_enabled()) {
        if (seg != 0 && phys < g_overlay_region_floor && !page_dirty(pc)) {
            if (overlay_loader_dispatch(ctx, pc))
                return handled(ctx, pc);
            admit_clean = !(page_dirty(pc) || in_text);
            tier2_decided = true;
        } else if (overlay_loader_is_candidate(phys)) {
            overlay_regs_snap(ctx, &snapshot);
            if (g_insn_freeze_addr == phys && ++g_insn_freeze_count >= g_insn_freeze_nth)
                g_insn_log_frozen = 1;
            if (overlay_loader_dispatch(ctx, pc)) {
                overlay_fp_log(pc, &snapshot, ctx, 1);
                return handled(ctx, pc);
            }
            native_tried = true;
        }
    }
    if (!tier2_decided) {
        if (!native_tried && overlay_loader_dispatch(ctx, pc))
            return handled(ctx, pc);
        admit_clean = !(page_dirty(pc) || in_text);
    }

    // Clean code is admitted only above the translated image (or the kernel area's first
    // use of it) and only when its first word is an instruction the interpreter runs.
    if (admit_clean) {
        if ((pc & kRamWindowBits) != 0)
            return 0;
        if (phys < g_overlay_region_floor && (seg == 0 || phys < g_text_image_lo))
            return 0;
        u32 first = interp_detail::fetch_ram_word(pc);
        if (first == 0xFFFFFFFFu || first == 0xFFFFFFFDu || !interp_word_admissible(first))
            return 0;
        dirty_ram_mark_executable_range(phys & kRamMask, 4);
    }

    // Accounting.
    if (!(seg != 0 && phys < g_overlay_region_floor && !page_dirty(pc)))
        ++g_dirty_window_dispatches;
    g_unsupported_seen = 0;
    g_machine_hooks.psx_mod_function_entry(ctx, pc);
    DirtyPcStats* stats = (phys & ~kRamMask) == 0 ? pc_record(phys) : nullptr;
    if (stats != nullptr) {
        ++stats->entries;
        if (pc != g_dirty_interp_chain_target)
            ++stats->unchained_entries;
    }
    mark_entry_bitmap(phys);
    g_dirty_interp_chain_target = 0;
    const bool entry_page_dirty = page_dirty(pc);

    // Entry poll: at once when an interrupt is deliverable, else on every 64th entry.
    if (entry_poll_enabled()) {
        u32 sr = ctx->cop0[kCop0Sr];
        // The status bits first: a kernel block in a handler runs with interrupts off, and the
        // handler flag is a call.
        bool deliverable = (i_stat & i_mask) != 0 && (sr & kSrIec) && (sr & kSrIm2) && !psx_get_in_exception();
        ++g_dirty_ram_state.interp_entry_poll;
        if (deliverable || (g_dirty_ram_state.interp_entry_poll & 63) == 0) {
            ctx->pc = pc;
            g_dirty_ram_state.last_dirty_irq_pump_insns = g_dirty_ram_insns_run;
            psx_check_interrupts_at(ctx, pc);
            if (ctx->pc == 0)
                ctx->pc = pc;
            if (!same_low29(ctx->pc, pc)) {
                ++g_dirty_ram_blocks_run;
                g_dirty_interp_chain_target = ctx->pc;
                dirty_ram_ld_delay_flush(ctx->gpr);
                if (native_tried)
                    overlay_fp_log(pc, &snapshot, ctx, 0);
                exit_pump(ctx);
                return 1;
            }
        }
    }

    Run run{ctx, pc, stop_pc, in_text, seg == 0, native_tried, &snapshot, stats};
    if (!(seg == 0 ? interpret<true>(run, entry_page_dirty) : interpret<false>(run, entry_page_dirty)))
        return 0;
    return handled(ctx, pc);
}

} // namespace

namespace {

[[gnu::always_inline]] inline int dispatch_run(CPUState* ctx, u32 pc, u32 stop_pc)
{
    recursion_guard();
    g_machine_hooks.fntrace_maybe_mark_game_started(ctx, pc);
    const i32 active = g_dirty_interp_active;
    const i32 phase = g_exec_phase;
    if (pc == kSiteA954)
        psx_site_counter_note(1);
    else if (pc == kSite46264)
        psx_site_counter_note(2);
    g_dirty_interp_active = 1;
    g_exec_phase = 1;
    int r = dispatch_body(ctx, pc, stop_pc);
    g_dirty_interp_active = active;
    g_exec_phase = phase;
    return r;
}

} // namespace

int dirty_ram_dispatch(CPUState* ctx, u32 pc, u32 stop_pc)
{
    // The translated runs it makes take the game's share inside.
    return host_share_run(HostShare::interpreter, [ctx, pc, stop_pc] { return dispatch_run(ctx, pc, stop_pc); });
}

int interp_enter_compiled(CPUState* ctx, u32 pc)
{
    if (pc == kSiteA954)
        psx_site_counter_note(0);
    const PsxGameDispatchEntry* entry = psx_game_entry_unchanged_or_known_absent(pc);
    if (entry == nullptr)
        return 0;
    if (host_stack_exhausted()) {
        ctx->pc = pc;
        g_psx_call_bail = 1;
        return 1;
    }
    return run_translated_entry(ctx, pc, entry);
}

int dirty_ram_interp_is_active()
{
    return g_dirty_interp_active;
}

int psx_exec_phase()
{
    return g_exec_phase;
}

const DirtyPcStats* dirty_ram_pc_stats(u32 physical)
{
    u32 index = (physical * 0x9E3779B1u) & (kDirtyPcTableSize - 1);
    for (u32 probe = 0; probe < kDirtyPcTableProbes; ++probe) {
        const DirtyPcStats& slot = g_dirty_ram_pc_table[(index + probe) & (kDirtyPcTableSize - 1)];
        if (slot.pc == physical)
            return &slot;
        if (slot.pc == 0)
            return nullptr;
    }
    return nullptr;
}

void guest_code_install_hooks()
{
    g_dispatch_tiers.dirty_ram_dispatch = dirty_ram_dispatch;
    g_dispatch_tiers.game_text_dispatch = game_text_dispatch_run;
    g_dispatch_tiers.bios_code_dispatch = bios_code_dispatch;
    g_machine_hooks.dirty_ram_ld_delay_discard = dirty_ram_ld_delay_discard;
    g_machine_hooks.dirty_ram_irq_ambient_resync_after_restore = dirty_ram_irq_ambient_resync_after_restore;
}
