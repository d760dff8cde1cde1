#include "runtime/guest_code/game_text_dispatch.h"

#include <algorithm>
#include <bit>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_bios_table.h"
#include "runtime/core/wait_passes.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/interp.h"
#include "runtime/guest_code/ram_dispatch_steps.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/memory.h"

using namespace ram_dispatch_detail;

i32 g_dispatch_quiet_interception_enabled = 1;
u64 g_dispatch_quiet_interception_passed = 0;
i32 g_dispatch_at_once_in_handler_enabled = 1;
u64 g_dispatch_at_once_in_handler = 0;
i32 g_dispatch_at_once_entry_read_once_enabled = 1;
u64 g_dispatch_at_once_entry_read_once = 0;

void game_text_dispatch_switches_written()
{
    psx_dispatch_watch(kDispatchWatchAtOnceSwitchOff,
                       g_dispatch_quiet_interception_enabled == 0 || g_dispatch_at_once_in_handler_enabled == 0);
}

void game_text_dispatch_set_quiet_interception(i32 on)
{
    g_dispatch_quiet_interception_enabled = on;
    game_text_dispatch_switches_written();
}

void game_text_dispatch_set_at_once_in_handler(i32 on)
{
    g_dispatch_at_once_in_handler_enabled = on;
    game_text_dispatch_switches_written();
}

// The RAM-code dispatcher's tier 1 asked before the rest of it, in the dispatcher's own
// order of effects: the recursion guard and the game-start mark (both come to the same when
// the full dispatcher repeats them), then, only for an entry that will run, the active and
// phase flags, the run and steps 13 and 14. Nothing before the answer depends on those
// flags. Only aligned game text is settled here: the exception sentinel and the two counted
// sites lie below the text, so none of their steps applies.
static_assert((kSiteA954 & kPhysMask) < kGameTextPhysStart && (kSite46264 & kPhysMask) < kGameTextPhysStart &&
              (kExceptionSentinel & kPhysMask) < kGameTextPhysStart);

namespace {

// An entry of the game's table found with its bytes unchanged: it always runs (the run
// answers 1), in phase 3, and the phase the caller gives follows it.
[[gnu::always_inline]] inline void run_unchanged_entry(CPUState* ctx, u32 pc, const PsxGameDispatchEntry* entry,
                                                       i32 after)
{
    g_exec_phase = 3;
    psx_game_run_entry(ctx, pc, entry);
    g_exec_phase = after;
    if (g_lsf_armed) [[unlikely]]
        ls_func_exit(pc, ctx, 1);
}

// The run of the first tier for an entry that will run. kWindow: a lockstep window is set,
// so its entry hook runs and may change the phase; without one the phase inside is this
// dispatch's own 1. (Nothing between the caller's read of the window flag and the hook's
// place here can set it.)
template <bool kWindow>
[[gnu::always_inline]] inline int game_text_run(CPUState* ctx, u32 pc, const PsxGameDispatchEntry* entry)
{
    const i32 active = g_dirty_interp_active;
    const i32 phase = g_exec_phase;
    g_dirty_interp_active = 1;
    g_exec_phase = 1;
    if (g_interp_ram == nullptr) [[unlikely]]
        g_interp_ram = memory_get_ram_ptr();
    ++g_mixed_depth;
    i32 inner = 1;
    if constexpr (kWindow) {
        ls_func_enter(pc, ctx);
        inner = g_exec_phase;
    }
    run_unchanged_entry(ctx, pc, entry, inner);
    --g_mixed_depth;
    handled(ctx, pc);
    g_dirty_interp_active = active;
    g_exec_phase = phase;
    return 1;
}

[[gnu::noinline]] int game_text_run_in_window(CPUState* ctx, u32 pc, const PsxGameDispatchEntry* entry)
{
    return game_text_run<true>(ctx, pc, entry);
}

// The first tier when the cache has no pristine answer for pc: the table and the bytes
// decide in full.
[[gnu::noinline]] int game_text_in_full(CPUState* ctx, u32 pc)
{
    const PsxGameDispatchEntry* entry = game_table_detail::entry_unchanged_in_full(pc);
    if (entry == nullptr)
        return 0;
    if (g_lsf_window_armed)
        return game_text_run<true>(ctx, pc, entry);
    return game_text_run<false>(ctx, pc, entry);
}

// The first tier's own test of pc: aligned game text. Rotated by two, a misaligned offset
// has a top bit set and fails the bound too.
inline bool aligned_game_text(u32 pc)
{
    return std::rotr((pc & kPhysMask) - kGameTextPhysStart, 2) <= (kGameTextLastOffset >> 2);
}

// The first tier for aligned game text after its guard and mark: runs the standing
// translation (1), or declines with nothing done that shows (0).
[[gnu::always_inline]] inline int first_tier_settle(CPUState* ctx, u32 pc)
{
    const PsxGameDispatchEntry* entry = psx_game_entry_pristine_hit(pc);
    if (entry == nullptr) [[unlikely]]
        return game_text_in_full(ctx, pc);
    if (g_lsf_window_armed) [[unlikely]]
        return game_text_run_in_window(ctx, pc, entry);
    return game_text_run<false>(ctx, pc, entry);
}

[[gnu::always_inline]] inline void guard_and_mark(CPUState* ctx, u32 pc)
{
    recursion_guard();
    g_machine_hooks.fntrace_maybe_mark_game_started(ctx, pc);
}

} // namespace

int game_text_dispatch(CPUState* ctx, u32 pc, u32 /*return_pc*/)
{
    guard_and_mark(ctx, pc);
    if (!aligned_game_text(pc)) [[unlikely]]
        return 0;
    return first_tier_settle(ctx, pc);
}

namespace {

// After a run in the stretch below: true when the loop's after-run steps and its test of
// the successor come to nothing but going on with the pc slot, slot: no lockstep run
// armed (nor any other of the dispatch's rare conditions), no escape or bail pending, a
// successor that is not the call's return address (so no pc-zero record either), and no
// exit pump due or longer gap to note. Reads only.
[[gnu::always_inline]] inline bool ran_quietly(u32 slot, u32 return_pc)
{
    const u64 gap = g_dirty_ram_insns_run - g_dirty_ram_state.last_dirty_irq_pump_insns;
    if ((psx_dispatch_watched_by_dispatch() | g_rfe_escape_pending | static_cast<u32>(g_psx_call_bail)) != 0)
        return false;
    return slot != 0 && slot != return_pc && gap <= g_dirty_pump_max_gap_insns && gap <= kInterpPumpGap;
}

// The tests the stretch makes of each next pc after its entry steps, for pc, once none of
// the dispatch's rare conditions holds (so the BIOS table has no rows in the game's text, no
// lockstep window is set, no interception is installed, the game-start mark is inert and
// both tables are current, the routines' mark being clear): the guard passes at once and
// the cache holds a pristine hit (which is word-aligned game text, so the address test is in
// it). The hit, or null when any test fails. Reads only.
[[gnu::always_inline]] inline const PsxGameDispatchEntry* stretch_goes_on_at_unwatched(u32 pc)
{
    if (g_psx_dispatch_depth >= g_recursion_limit)
        return nullptr;
    return psx_game_entry_pristine_hit_in_current(pc);
}

// The routines' mark (kDispatchWatchRoutinesChanged) cleared once the BIOS table and the
// game's table are both found current; true then.
[[gnu::noinline]] bool tables_found_current()
{
    if (*bios_table::g_table.live_generation != bios_table::g_table.generation ||
        game_table_detail::g_cache.generation != psx_game_routines.generation)
        return false;
    psx_dispatch_watch(kDispatchWatchRoutinesChanged, false);
    return true;
}

// The core's own quiet answer (bios_hle_quiet_here) at a physical pc of the game's text:
// the call vectors and the reset vector lie outside the text, so only the intro's entry can
// be where the core's interception acts (an entry of 0, none, is no pc of the text either).
[[gnu::always_inline]] inline bool core_interception_quiet_in_text(u32 p)
{
    static_assert(kHleVectorA0 < kGameTextPhysStart && kHleVectorB0 < kGameTextPhysStart &&
                  kHleVectorC0 < kGameTextPhysStart && kHleResetPhys > kGameTextPhysStart + kGameTextLastOffset);
    return p != psx_bios_image.shell_entry_phys;
}

// Whether the BIOS call interception, filled, does nothing at all at pc (aligned game text):
// its entry step then comes to the pc slot's clear alone. Its quiet answer says so (the
// core's own, inline: g_psx_bios_hle_core_quiet_hook names the hook it speaks for). The
// interception's share of the rare conditions is this test.
[[gnu::always_inline]] inline bool interception_quiet_at(PsxBiosHleHook hook, u32 pc)
{
    const u32 p = pc & kPhysMask;
    // The hook whose quiet answer is the core's (the common case): one compare says so.
    if (hook == g_psx_bios_hle_core_quiet_hook) [[likely]] {
        if (g_dispatch_quiet_interception_enabled == 0 || !core_interception_quiet_in_text(p)) [[unlikely]]
            return false;
        ++g_dispatch_quiet_interception_passed;
        return true;
    }
    if (g_dispatch_quiet_interception_enabled == 0 || hook != g_psx_bios_hle_quiet.hook) [[unlikely]]
        return false;
    const PsxBiosHleQuiet quiet = g_psx_bios_hle_quiet.quiet;
    if (quiet == &bios_hle_quiet ? core_interception_quiet_in_text(p) : quiet(p) != 0) [[likely]] {
        ++g_dispatch_quiet_interception_passed;
        return true;
    }
    return false;
}

// The same with the rare conditions tested first (the interception by whether it is quiet
// at pc), answering the hit's slot (game_dispatch.h), which holds what its run needs.
using game_table_detail::CacheSlot;
[[gnu::always_inline]] inline const CacheSlot* stretch_goes_on_at(u32 pc)
{
    // (The routines' mark alone is cleared here once the tables are found current.)
    if (const u32 watched = psx_dispatch_watched_by_dispatch() & ~kDispatchWatchInterception; watched != 0) {
        if (watched != kDispatchWatchRoutinesChanged || !tables_found_current())
            return nullptr;
    }
    if (g_psx_dispatch_depth >= g_recursion_limit)
        return nullptr;
    const CacheSlot* entry = game_table_detail::pristine_slot_in_current(pc);
    if (entry == nullptr) [[unlikely]]
        return nullptr;
    // (The intro skip's interception stays installed for the whole run: no hint either way.)
    const PsxBiosHleHook hook = g_psx_bios_hle_hook;
    if (hook == nullptr)
        return entry;
    return interception_quiet_at(hook, pc) ? entry : nullptr;
}

// For the stretch without a recorder, after a run that left the pc slot = slot: the hit
// the next run is for when the run ended quietly (ran_quietly), the loop's entry steps call
// nothing that acts (no recorder, mod check or text translation, and no interception or one
// quiet at slot), the stretch's tests pass (no lockstep window set among them), and the
// interrupt check at the entry would find the batch empty and no native library's pending
// cycles or idle skipper (and, with g_dispatch_at_once_in_handler_enabled off, no handler
// running or deferred switch either: the check then goes the whole way, which the run makes
// as the entry would). Null otherwise. Reads only (but for the routines' mark, which
// stretch_goes_on_at clears once the tables are current): the words that are all zero then
// are tested together. `pump_gap`: the most interpreted instructions since the last exit pump
// with which that pump's step after a run would do nothing (the exit pump's gap and the
// largest gap noted so far, as they were when the stretch began: the largest only grows, so
// a run that passes with it would pass with the one of now).
[[gnu::noinline]] const CacheSlot* next_runs_at_once_in_full(u32 slot, u32 return_pc, u64 pump_gap)
{
    // (The switch first: it is one compare, and the handler's word is read again below.)
    if (g_dispatch_at_once_in_handler_enabled == 0 && psx_irq_check_busy() != 0) [[unlikely]]
        return nullptr;
    const u64 gap = g_dirty_ram_insns_run - g_dirty_ram_state.last_dirty_irq_pump_insns;
    const uintptr_t calls = reinterpret_cast<uintptr_t>(g_machine_hooks.fntrace_record) |
                            reinterpret_cast<uintptr_t>(g_machine_hooks.mod_runtime_on_dispatch) |
                            reinterpret_cast<uintptr_t>(g_overlay_flush_pending_cycles);
    // (The dispatch's rare conditions, lockstep and text translation among them, are tested
    // with the stretch's own.)
    const u32 words = g_rfe_escape_pending | static_cast<u32>(g_psx_call_bail) | static_cast<u32>(g_idle_skip_enabled) |
                      g_psx_cyc_batch;
    // (A slot of 0 is no hit: stretch_goes_on_at answers it null.)
    if ((calls | words) != 0 || slot == return_pc || gap > pump_gap)
        return nullptr;
    return stretch_goes_on_at(slot);
}

// The same, its common case first: with none of the dispatch watch's bits that the stretch
// reads set (so no entry hook, both of the stretch's switches on, and no interception or the
// one whose quiet answer is the core's), the hooks and switches come to what the word says,
// and the rest of the tests are made here; anything else is asked in full. kInFull: the
// stretch found the dispatch's nesting at or past the recursion limit (the guard's test then
// needed), or the intro's entry inside the game's text (the core's interception's quiet answer
// then needed, see run_next_while_at_once), and every pc is tested in full.
template <bool kInFull>
[[gnu::always_inline]] inline const CacheSlot* next_runs_at_once(u32 slot, u32 return_pc, u64 pump_gap)
{
    if constexpr (kInFull)
        return next_runs_at_once_in_full(slot, return_pc, pump_gap);
    // (The word says whether the idle skipper is on and whether a native library's cycles are
    // pending. The words first, each test a branch of its own: folded into one, they cost more.
    // The watch word is tested in memory, apart from the three flags: one load and one OR
    // fewer than with the four together.)
    if (psx_dispatch_watched_at_once() != 0) [[unlikely]]
        return next_runs_at_once_in_full(slot, return_pc, pump_gap);
    if ((g_rfe_escape_pending | static_cast<u32>(g_psx_call_bail) | g_psx_cyc_batch) != 0) [[unlikely]]
        return next_runs_at_once_in_full(slot, return_pc, pump_gap);
    const u64 gap = g_dirty_ram_insns_run - g_dirty_ram_state.last_dirty_irq_pump_insns;
    if (slot == return_pc || gap > pump_gap) [[unlikely]]
        return next_runs_at_once_in_full(slot, return_pc, pump_gap);
    // (stretch_goes_on_at_unwatched with its guard's test made once for the stretch.)
    const CacheSlot* entry = game_table_detail::pristine_slot_in_current(slot);
    if (entry == nullptr) [[unlikely]]
        return nullptr;
    // The core's interception, its quiet answer (interception_quiet_at's first case) known for
    // every hit: the intro's entry lies outside the text.
    if (g_psx_bios_hle_hook != nullptr)
        ++g_dispatch_quiet_interception_passed;
    return entry;
}

// psx_irq_none_due's answer, its common case with the fewest loads: with no enabled
// hardware interrupt pending, Cause's software bits are almost always clear, and then the
// status register need not be read at all.
[[gnu::always_inline]] inline bool none_due_at_once(const CPUState* ctx)
{
    if ((i_stat & i_mask) != 0) [[unlikely]]
        return (ctx->cop0[kCop0Sr] & (kSrIec | kSrIm2)) != (kSrIec | kSrIm2);
    // (The software bits are Cause's second byte: one test of memory, no load kept.)
    static_assert(kCauseSoftwareIrqs >> 8 == 0x3 && std::endian::native == std::endian::little);
    if ((reinterpret_cast<const u8*>(&ctx->cop0[kCop0Cause])[1] & (kCauseSoftwareIrqs >> 8)) == 0) [[likely]]
        return true;
    return (ctx->cop0[kCop0Cause] & ctx->cop0[kCop0Sr] & kCauseSoftwareIrqs) == 0;
}

// psx_irq_fast_exit_count, each count bumped in memory: on x86-64 the compiler otherwise
// loads it, adds one and stores it back, one instruction more between every two runs.
[[gnu::always_inline]] inline bool fast_exit_count_at_once()
{
#if defined(__x86_64__)
    if ((i_stat & i_mask) != 0)
        asm("incq %0" : "+m"(g_irq_check.fast_sr_exits));
    else
        asm("incq %0" : "+m"(g_irq_check.fast_none_exits));
#else
    ++((i_stat & i_mask) != 0 ? g_irq_check.fast_sr_exits : g_irq_check.fast_none_exits);
#endif
    return ((g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits) & (kIrqPollInterval - 1)) == 0;
}

// The run of a hit next_runs_at_once gave (its resume pc and function, as its slot held
// them), in its phase 3 with the nesting level the last run left counted: psx_game_run_entry,
// with what that test saw. The entry check's flush
// then has nothing to close and its quiet test comes to the handler's and the deferred
// switch's word and the due test; a check inside a handler that has interrupts disabled is
// settled here as the check settles it where translated code makes it (it only counts its
// entry then). The pc slot, which the loop's entry steps clear, is cleared only before a
// call that can see it (the check in full, the upkeep), since the run's own resume pc is
// stored next. (The run sees the flags, the phase and the nesting level the entry steps
// would leave it, whatever the check in full does.)
[[gnu::always_inline]] inline void run_next_at_once(CPUState* ctx, u32 pc, u32 resume_pc, PsxTranslatedFn function)
{
    const bool checks = g_irq_check.last_check_cycle != psx_cycle_count ||
                        ((g_irq_check.last_check_pc ^ pc) & kPhysMask) != 0;
    // Outside a handler (the common case) the handler's count is not touched.
    if (const u64 busy = psx_irq_check_busy(); busy != 0) [[unlikely]] {
        ++g_dispatch_at_once_in_handler;
        if (checks) {
            // psx_irq_check_in_masked_handler, its tests one by one (most passes here run in
            // a handler with interrupts disabled); the busy word's low half is in_exception.
            static_assert(offsetof(PsxIrqCheckHot, in_exception) == 0 && std::endian::native == std::endian::little);
            if (static_cast<u32>(busy) != 0 && (ctx->cop0[kCop0Sr] & kSrIec) == 0 &&
                g_overlay_flush_pending_cycles == nullptr && g_irq_handler_checks_settled_enabled != 0) [[likely]] {
                psx_irq_handler_check_count();
            } else {
                ctx->pc = 0;
                psx_check_interrupts_at_slow(ctx, pc);
            }
        }
    } else if (checks) {
        if (!none_due_at_once(ctx)) [[unlikely]] {
            // (Not busy: the masked handler's settling needs a handler running.)
            ctx->pc = 0;
            psx_check_interrupts_at_slow(ctx, pc);
        } else if (fast_exit_count_at_once()) [[unlikely]] {
            ctx->pc = 0;
            psx_irq_fast_exit_upkeep(ctx, pc);
        }
    }
    ctx->pc = resume_pc;
    if (pc == g_vsync_query_hle_func && psx_vsync_query_hle_try(ctx, pc)) [[unlikely]]
        return;
    function(ctx);
}

// Without a recorder, after the run of pc: while that run ends quietly and the next can
// start at once, runs the next (see game_text_dispatch_run), in the phase 3 and
// nesting level the last run left set. The pc of the last run, whose end is still to be
// made (the caller makes it in its order, with every test read again). `pump_gap`: as
// next_runs_at_once_in_full has it; kInFull as next_runs_at_once has it.
template <bool kInFull>
[[gnu::noinline]] u32 run_next_while(CPUState* ctx, u32 pc, u32 return_pc, u64 pump_gap)
{
    // The run of slot, its entry next, once next_runs_at_once found it may go on at once.
    const auto run_at = [ctx](u32 slot, const CacheSlot* next) {
        // The hit's row copied first: a look of the wait passes may fill another pc's slot.
        const u32 resume_pc = next->resume_pc;
        const PsxTranslatedFn function = next->function;
        g_exec_phase = 3;
        // A dispatch for the counted wait passes (at a pc where the interception does
        // nothing, which the test above saw), and a run of a row (the run calls the body).
        psx_wait_pass_dispatch_quiet(ctx, slot);
        ++g_dispatch_text_runs;
        run_next_at_once(ctx, slot, resume_pc, function);
    };
    // Two runs a round, the pc of each in a variable of its own: the pc of the last run, which
    // the stretch gives back where it ends, is then never copied from one to the other
    // between two runs.
    for (;;) {
        const u32 first = ctx->pc;
        const CacheSlot* next = next_runs_at_once<kInFull>(first, return_pc, pump_gap);
        if (next == nullptr) [[unlikely]]
            return pc;
        run_at(first, next);
        pc = ctx->pc;
        next = next_runs_at_once<kInFull>(pc, return_pc, pump_gap);
        if (next == nullptr) [[unlikely]]
            return first;
        run_at(pc, next);
    }
}

// The same, the stretch's tests chosen where it begins.
u32 run_next_while_at_once(CPUState* ctx, u32 pc, u32 return_pc)
{
    const u64 pump_gap = std::min(g_dirty_pump_max_gap_insns, kInterpPumpGap);
    // The recursion guard's test, made once: the dispatch's nesting comes back from every run
    // at most as deep as it went in (a nested loop gives its level back on every way out, an
    // escape to a delivery frame sets it to 0), and the limit, once read, stays. Found at or
    // past the limit, every pc is tested in full, the guard's test among them.
    // The intro's entry, once read, stays too (the BIOS image's, set before the machine runs):
    // found outside the game's text (as the image has it), no hit is at it, so that the core's
    // interception is quiet at every hit; found inside, every pc is tested in full, the
    // interception's quiet answer among the tests. (The switch off: every pc in full.)
    if (g_psx_dispatch_depth < g_recursion_limit && g_dispatch_at_once_entry_read_once_enabled != 0 &&
        !aligned_game_text(psx_bios_image.shell_entry_phys)) [[likely]] {
        ++g_dispatch_at_once_entry_read_once;
        return run_next_while<false>(ctx, pc, return_pc, pump_gap);
    }
    return run_next_while<true>(ctx, pc, return_pc, pump_gap);
}

} // namespace

// The loop's own steps between two runs, taken here while game text follows game text
// (dispatch_steps.h): once pc ran, each next pc gets the loop's entry steps and the loop's
// tiers in the loop's order. Whatever the loop would decide itself (an escape or bail, no
// successor, the call's return address, the interception) goes back to it, and so does a
// next pc this tier would decline by its address alone (the loop's tiers then ask it, and
// it declines after its guard and mark, as always).
//
// While pristine hits follow each other and nothing between two runs calls out (no entry
// hook, mod check, text translation or interception, the inert game-start mark, no table
// to rebuild, no deep nesting), nothing can see the active flag between the runs: the
// chain then sets it once for the lot and restores it when it leaves that stretch, instead
// of restoring and setting it again between every two runs. The diagnostics' recorder, the
// one entry hook a program has, is called within the stretch with the flag given back
// around it; the tests after it see whatever it changed.
//
// Without the recorder, when a run ends quietly and the next one can start at once (all
// the tests of the steps between the two read first, together), nothing between the two
// runs calls out either: the phase and nesting level the first run's end would give back
// are only set again before the next, and the pc slot is overwritten by the next resume pc,
// so the next run starts with none of those stores. Every step that would do more is taken
// as before, from the first run's end.
namespace {

[[gnu::always_inline]] inline int stretch_run(CPUState* ctx, u32 pc, u32 return_pc)
{
    guard_and_mark(ctx, pc);
    if (!aligned_game_text(pc)) [[unlikely]]
        return 0;
    const PsxGameDispatchEntry* entry = psx_game_entry_pristine_hit(pc);
    if (entry == nullptr || g_lsf_window_armed) [[unlikely]] {
        if (!first_tier_settle(ctx, pc))
            return 0;
        goto after_run;
    }
    for (;;) {
        // A pristine hit without a lockstep window, its guard and mark done: the stretch.
        {
            const i32 active = g_dirty_interp_active;
            const i32 phase = g_exec_phase;
            g_dirty_interp_active = 1;
            if (g_interp_ram == nullptr) [[unlikely]]
                g_interp_ram = memory_get_ram_ptr();
            for (;;) {
                // game_text_run<false> with the flag held: the run ...
                ++g_mixed_depth;
                g_exec_phase = 3;
                psx_game_run_entry(ctx, pc, entry);
                if (g_machine_hooks.fntrace_record == nullptr) {
                    pc = run_next_while_at_once(ctx, pc, return_pc);
                } else if (const u32 slot = ctx->pc; ran_quietly(slot, return_pc)) [[likely]] {
                    // The run's end comes to the nesting level and the phase given back.
                    --g_mixed_depth;
                    g_exec_phase = phase;
                    pc = slot;
                    goto entry_steps_with_recorder;
                }
                // ... and the run's end, in its order.
                g_exec_phase = 1;
                if (g_lsf_armed) [[unlikely]]
                    ls_func_exit(pc, ctx, 1);
                --g_mixed_depth;
                handled(ctx, pc);
                g_exec_phase = phase;
                if (!psx_dispatch_goes_on(ctx, return_pc)) [[unlikely]]
                    break;
                pc = ctx->pc;
                // The entry steps without the interception: the diagnostics' recorder (it
                // sees the flags as the loop leaves them) or nothing, then the pc slot.
                if (g_machine_hooks.fntrace_record != nullptr) {
                entry_steps_with_recorder:
                    // Each next pc is a dispatch for the counted wait passes, before its
                    // entry steps as the loop's are (the loop's own dispatch saw the first).
                    psx_wait_pass_dispatch(ctx, pc);
                    g_dirty_interp_active = active;
                    g_machine_hooks.fntrace_record(ctx, pc);
                    ctx->pc = 0;
                    // The interception as the loop's entry steps make it (the recorder may
                    // have installed it). It is one of the rare conditions, which the
                    // stretch's tests decline for: with none holding there is none, and
                    // with one the run is settled from the entry steps on.
                    if (psx_dispatch_watched_by_dispatch() != 0) [[unlikely]] {
                        if (auto intercept = g_psx_bios_hle_hook) {
                            if (intercept(ctx, pc & kPhysMask)) {
                                ctx->pc = ctx->gpr[kRegRa];
                                return 1;
                            }
                        }
                        goto after_entry_steps;
                    }
                    g_dirty_interp_active = 1;
                } else {
                    if (!psx_dispatch_entry_steps_call_nothing()) [[unlikely]]
                        break;
                    psx_wait_pass_dispatch(ctx, pc);
                    ctx->pc = 0;
                    if (psx_dispatch_watched_by_dispatch() != 0) [[unlikely]] {
                        g_dirty_interp_active = active;
                        goto after_entry_steps;
                    }
                }
                // A miss, or a pc outside aligned game text (never a hit), is settled from
                // the entry steps on, where the tests repeated read only.
                // (A lockstep window is among the rare conditions the stretch's tests decline
                // for: its run is then settled from the entry steps on too.)
                entry = stretch_goes_on_at_unwatched(pc);
                if (entry == nullptr) [[unlikely]] {
                    g_dirty_interp_active = active;
                    goto after_entry_steps;
                }
            }
            g_dirty_interp_active = active;
        }
        // Each step below is the one the stretch left at; a test it repeats reads only.
    after_run:
        if (!psx_dispatch_goes_on(ctx, return_pc))
            return 1;
        pc = ctx->pc;
        psx_wait_pass_dispatch(ctx, pc);
        if (psx_dispatch_entry_steps(ctx, pc))
            return 1;
    after_entry_steps:
        if (!aligned_game_text(pc))
            break;
        bios_table::refresh();
        // (With the recorder the stretch's own test above never runs: the mark is cleared
        // here too, once both tables are current.)
        if ((psx_dispatch_watched() & kDispatchWatchRoutinesChanged) != 0) [[unlikely]]
            tables_found_current();
        if (!bios_table::g_table.no_text_rows)
            break;
        guard_and_mark(ctx, pc);
        entry = psx_game_entry_pristine_hit(pc);
        if (entry == nullptr || g_lsf_window_armed) [[unlikely]] {
            if (!first_tier_settle(ctx, pc)) {
                psx_dispatch_game_text_rest(ctx, pc, return_pc);
                return 1;
            }
            goto after_run;
        }
    }
    psx_dispatch_tiers(ctx, pc, return_pc);
    return 1;
}

} // namespace

int game_text_dispatch_run(CPUState* ctx, u32 pc, u32 return_pc)
{
    // The stretch's own steps between its runs count with the game's code.
    return host_share_run(HostShare::game, [ctx, pc, return_pc] { return stretch_run(ctx, pc, return_pc); });
}
