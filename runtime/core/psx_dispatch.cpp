#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/psx_bios_table.h"

#include "runtime/machine/code_pages.h"
#include "runtime/machine/code_pages_state.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/host_shares.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/core/dispatch_tiers.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/core/traps.h"
#include "runtime/core/wait_passes.h"
#include "runtime/core/wait_pass_room.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/psx_cycles.h"

#include <cstring>

namespace {


constexpr u32 kScratchpadLast = 0x1F8003FF;

// The kernel call stub at 0xA0, 0xB0 and 0xC0: LUI t0, hi / ADDIU t0, t0, lo / JR t0 / NOP.
constexpr u32 kStubLuiT0 = 0x3C08;
constexpr u32 kStubAddiuT0T0 = 0x2508;
constexpr u32 kStubJrT0 = 0x01000008;
constexpr u32 kStubMaskT0 = 1u << kRegT0;

inline bool in_scratchpad(u32 address)
{
    u32 p = address & kPhysMask;
    return p >= kScratchpadBase && p <= kScratchpadLast;
}

inline bool same_low29(u32 a, u32 b)
{
    return ((a ^ b) & kPhysMask) == 0;
}

// Whether the stub's words may be read straight from RAM: the context reads through the bus,
// whose word read of RAM then only reads it (nothing records reads or watches them).
inline bool stub_reads_plain(const CPUState* ctx)
{
    return g_dispatch_call_stub_reads_ram_enabled != 0 && ctx->read_word == psx_read_word &&
           (g_psx_plain_access_watch & (kPlainWatchLoad | kPlainWatchReadWatch)) == 0;
}

// The stub's words w0 and w1 when its four words are the call stub's (else false), read as
// the bus reads them, in order, each only while the ones before matched.
inline bool stub_words(CPUState* ctx, u32 p, u32* w0, u32* w1)
{
    if (stub_reads_plain(ctx)) [[likely]] {
        static_assert(kHleVectorC0 + 16 <= kRamMask + 1, "the three stubs lie in RAM");
        u32 w[4];
        std::memcpy(w, &g_psx_memory.ram[p], sizeof w);
        ++g_dispatch_call_stub_ram_reads;
        *w0 = w[0];
        *w1 = w[1];
        return (w[0] >> 16) == kStubLuiT0 && (w[1] >> 16) == kStubAddiuT0T0 && w[2] == kStubJrT0 && w[3] == 0;
    }
    *w0 = ctx->read_word(p);
    *w1 = ctx->read_word(p + 4);
    return (*w0 >> 16) == kStubLuiT0 && (*w1 >> 16) == kStubAddiuT0T0 && ctx->read_word(p + 8) == kStubJrT0 &&
           ctx->read_word(p + 12) == 0;
}

// Whether the stub's four issues may charge their cycles together after its scoreboard steps:
// each of at most four charges of one would only grow a batch (translated code's, the one open
// here short of its limit, or one a charge opens far from the horizon), so that one charge of
// their sum leaves the clock, the batch and its limit as they would. (Nothing between the
// charges reads the clock.)
inline bool stub_charges_fit()
{
    static_assert(kBatchRoomCap > 4);
    if (g_dispatch_call_stub_charges_once_enabled == 0)
        return false;
    const u32 batch = g_psx_cyc_batch;
    if (psx_cyc_charge_grows_batch())
        return batch + 4 >= batch;
    if ((g_ls_replay_active | g_event_step_conservative | psx_in_device_service) != 0 || g_psx_cyc_bb_defer > 0)
        return false;
    if (batch != 0)
        return batch < g_psx_cyc_batch_limit && g_psx_cyc_batch_limit - batch > 4;
    if (g_psx_cyc_bb_defer != 0)
        return false;
    const u64 clock = psx_cycle_count, horizon = psx_next_service_cycle;
    return horizon > clock && horizon - clock >= kBatchRoomCap;
}

// Step 4: the kernel call stubs run in place, charged as translated code would charge them.
inline bool run_call_stub(CPUState* ctx, u32 pc, u32 p)
{
    u32 w0 = 0, w1 = 0;
    if (!stub_words(ctx, p, &w0, &w1))
        return false;
    psx_icache_fetch(ctx, pc);
    if (stub_charges_fit()) [[likely]] {
        // The issues' cycles counted and charged once after the scoreboard's steps.
        u32 charged = 0;
        for (const u32 mask : {0u, kStubMaskT0, kStubMaskT0, 0u}) {  // lui, addiu, jr, nop
            u8& live = ctx->credit[ctx->credit_reg];
            if (live > 0)
                --live;
            else
                ++charged;
            psx_cyc_settle_scoreboard(ctx, mask);
        }
        if (charged != 0)
            psx_cyc_charge(charged);
        ++g_dispatch_call_stub_charges_once;
    } else {
        psx_cyc_step(ctx, 0);            // lui   t0, hi
        psx_cyc_step(ctx, kStubMaskT0);  // addiu t0, t0, lo
        psx_cyc_step(ctx, kStubMaskT0);  // jr    t0
        psx_cyc_step(ctx, 0);            // nop
    }
    u32 t0 = (w0 << 16) + static_cast<u32>(static_cast<i32>(static_cast<i16>(w1 & 0xFFFF)));
    ctx->gpr[kRegT0] = t0;
    ctx->pc = t0;
    g_psx_last_kernel_call = (p << 8) | (ctx->gpr[kRegT1] & 0xFF);
    ++g_dispatch_call_stub_runs;
    return true;
}

// Game text where the BIOS table has no rows, after the first tier declined: the RAM-code
// dispatcher decides. A dirty page asks it twice (before and after the table), a clean one
// once (after it); its answer comes first, and a dispatcher that ran nothing left the page
// as it was.
inline void game_text_rest(CPUState* ctx, u32 pc, u32 return_pc)
{
    if (g_dispatch_tiers.dirty_ram_dispatch(ctx, pc, return_pc))
        return;
    if (!dirty_ram_is_dirty(pc & kRamMask) || !g_dispatch_tiers.dirty_ram_dispatch(ctx, pc, return_pc))
        psx_unknown_dispatch(ctx, pc, pc & kRamMask);
}

// The pc slot after a dispatch's entry steps is 0 (they clear it). The loop's common path
// (a cached row that runs at once) calls nothing and reads nothing of the slot before the
// row's resume point is stored in it, so it leaves the clear out: the slot is cleared
// wherever anything is called first. kCleared: the caller cleared it already.
template <bool kCleared>
[[gnu::always_inline]] inline void clear_pc_slot(CPUState* ctx)
{
    if constexpr (!kCleared)
        ctx->pc = 0;
}

// A row of the table runs: its key is the function now running, the debug server's trace
// sees it, then the row runs from its resume point.
template <bool kCleared>
[[gnu::always_inline]] inline void run_row_body(CPUState* ctx, const bios_table::CacheSlot& found)
{
    const u32 key = found.key;
    g_debug_current_func_addr = key;
    auto trace = g_machine_hooks.debug_server_trace_dispatch;
    if (trace != psx_dispatch_trace_inert) [[unlikely]] {
        // The row as found, before the trace runs.
        const u32 resume_pc = found.resume_pc;
        const PsxTranslatedFn function = found.function;
        clear_pc_slot<kCleared>(ctx);
        trace(key);
        ctx->pc = resume_pc;
        function(ctx);
    } else {
        ctx->pc = found.resume_pc;
        found.function(ctx);
    }
    ++g_dispatch_static_hits;
}

// The same while the host-time clock runs: the table's rows are the BIOS's routines, and
// the game's wherever it gives its text rows. (Apart, so that the loop's own path is as it
// is without the clock.)
template <bool kCleared>
[[gnu::noinline]] void run_row_timed(CPUState* ctx, const bios_table::CacheSlot found)
{
    const HostShareScope share(psx_game_address_in_text(found.key) ? HostShare::game : HostShare::bios);
    run_row_body<kCleared>(ctx, found);
}

template <bool kCleared>
[[gnu::always_inline]] inline void run_row(CPUState* ctx, const bios_table::CacheSlot& found)
{
    if (g_host_shares.on != 0) [[unlikely]] {
        run_row_timed<kCleared>(ctx, found);
        return;
    }
    run_row_body<kCleared>(ctx, found);
}

// A pc whose row may not run, or that has none: the RAM-code dispatcher decides.
[[gnu::always_inline]] inline void no_row_runs(CPUState* ctx, u32 pc, u32 return_pc, u32 key)
{
    if (!g_dispatch_tiers.dirty_ram_dispatch(ctx, pc, return_pc))
        psx_unknown_dispatch(ctx, pc, key);
}

// The table's answer for pc (found as the table stands now, the pc slot cleared): a row
// runs when it may, else the RAM-code dispatcher decides. A kernel row runs while its
// body's RAM copy is the ROM's, an intro-shell row while its code is. The two windows do
// not meet, so a kernel row has no shell range to compare.
[[gnu::always_inline]] inline void table_tier(CPUState* ctx, u32 pc, u32 return_pc, const bios_table::CacheSlot& found)
{
    const u32 check = found.check & bios_table::kCheckAnswer;
    if (check == bios_table::kCheckKernelBody ? psx_kernel_bless_dispatchable_known(found.key, found.arg)
                                              : check == bios_table::kCheckNone ||
                                                    (check == bios_table::kCheckShellRange &&
                                                     bios_table::shell_copy_intact(found.arg))) {
        run_row<true>(ctx, found);
        return;
    }
    // No row at all: BIOS code of the image that no routine covers runs interpreted.
    const u32 key = found.key;
    if (check == bios_table::kCheckNoRow && g_dispatch_tiers.bios_code_dispatch(ctx, pc, return_pc))
        return;
    no_row_runs(ctx, pc, return_pc, key);
}

// A kernel row's check, psx_kernel_bless_dispatchable_known, for a body record below
// kMaxKernelBodies (a slot without kCheckInOrder): a body found equal to the ROM answers at
// once, anything else takes the full check (with the pc slot cleared).
template <bool kCleared>
[[gnu::always_inline]] inline bool kernel_body_runs(CPUState* ctx, u32 key, u32 body)
{
    if (psx_kernel_bless_known_equal(body)) [[likely]]
        return true;
    clear_pc_slot<kCleared>(ctx);
    return psx_kernel_bless_dispatchable_at(key, body) != 0;
}

// psx_game_address_in_text for a scaled pc (bios_table::scaled): the offset into the text
// times 8 is at most the last offset's times 8 plus 7 exactly when the offset itself is at
// most the last one (the physical span never wraps).
[[gnu::always_inline]] inline bool scaled_in_game_text(u32 scaled_pc)
{
    static_assert(kGameTextPhysStart + kGameTextLastOffset <= kPhysMask);
    return scaled_pc - ((kGameTextPhysStart << 3) + 1) <= ((kGameTextLastOffset << 3) | 7);
}

// One dispatch of pc after its entry steps: runs whatever lives there once.
template <bool kCleared>
[[gnu::always_inline]] inline void tiers(CPUState* ctx, u32 pc, u32 return_pc)
{
    const u32 scaled = bios_table::scaled(pc);
    // Game text first: no call stub lies there, and most dispatches go there.
    if (scaled_in_game_text(scaled)) {
        clear_pc_slot<kCleared>(ctx);
        bios_table::refresh();
        if (bios_table::g_table.no_text_rows) {
            // The dispatcher's first tier is asked straight away: most game text settles
            // there (and it may go on with the game text after it, as this loop would).
            if (!g_dispatch_tiers.game_text_dispatch(ctx, pc, return_pc))
                game_text_rest(ctx, pc, return_pc);
            return;
        }
        if (dirty_ram_is_dirty(pc & kRamMask) && g_dispatch_tiers.dirty_ram_dispatch(ctx, pc, return_pc))
            return;
    } else {
        // A cached answer for a pc outside the call stubs needs nothing else first.
        if (const bios_table::CacheSlot* found = bios_table::cached(scaled)) [[likely]] {
            if (found->check == bios_table::kCheckNone) [[likely]] {
                run_row<kCleared>(ctx, *found);
                return;
            }
            if (found->check == bios_table::kCheckKernelBody) {
                if (kernel_body_runs<kCleared>(ctx, found->key, found->arg)) {
                    run_row<kCleared>(ctx, *found);
                } else {
                    clear_pc_slot<kCleared>(ctx);
                    no_row_runs(ctx, pc, return_pc, found->key);
                }
                return;
            }
        }
        clear_pc_slot<kCleared>(ctx);
        const u32 p = pc & kPhysMask;
        if (bios_table::is_call_stub_address(p) && run_call_stub(ctx, pc, p))
            return;
    }
    table_tier(ctx, pc, return_pc, bios_table::find(pc));
}

// Step 2 of the loop: runs whatever lives at pc once. Its entry steps as
// psx_dispatch_entry_steps makes them, the pc slot's clear left to the tiers.
[[gnu::always_inline]] inline void run_one(CPUState* ctx, u32 pc, u32 return_pc)
{
    // With no entry hook filled and the text translation idle (the dispatch watch says both
    // in one test) the entry hook's step does nothing.
    u32 watched = psx_dispatch_watched();
    if ((watched & (kDispatchWatchEntryHook | kDispatchWatchText)) != 0) {
        if (auto entry_hook = g_machine_hooks.fntrace_record)
            entry_hook(ctx, pc);
        else
            psx_dispatch_entry_hook_without_diagnostics(ctx, pc);
        watched = psx_dispatch_watched();
    }
    if (const PsxBiosHleHook hook = g_psx_bios_hle_hook; hook != nullptr) [[unlikely]] {
        // The core's own interception, where it does nothing, is left out (its call would
        // only clear the pc slot, which the tiers do where it matters). The word says whether
        // the hook is that one and the switch on.
        if ((watched & kDispatchWatchLoopAsksHook) != 0 || !bios_hle_quiet_here(pc & kPhysMask)) {
            if (psx_dispatch_interception(ctx, pc))
                return;
            tiers<true>(ctx, pc, return_pc);
            return;
        }
        ++g_dispatch_loop_passed_quiet_hook;
    }
    tiers<false>(ctx, pc, return_pc);
}

// The loop's dispatch for the counted wait passes (psx_wait_pass_dispatch, the dispatches of a
// watched pass counted in its quiet room whatever the interception does at them).
[[gnu::always_inline]] inline void wait_pass_dispatch(CPUState* ctx, u32 pc)
{
    // (The count first, each test a branch of its own, as psx_wait_pass_dispatch_quiet makes them.)
    if (psx_wait_pass_counted_out()) [[unlikely]] {
        if (pc != g_wait_pass_hot.watch_pc && g_wait_pass_quiet_room != 0)
            psx_wait_pass_counted_in_room(pc);
        else
            psx_wait_pass_look(ctx, pc);
    } else if (pc == g_wait_pass_hot.watch_pc) [[unlikely]] {
        psx_wait_pass_look(ctx, pc);
    }
}

// A tier no one filled declines, and the loop treats the code as unresolved.
int tier_declines(CPUState*, u32, u32)
{
    return 0;
}

} // namespace

constinit PsxDispatchTiers g_dispatch_tiers = {tier_declines, tier_declines, tier_declines};

u32 g_psx_last_kernel_call = 0;
i32 g_dispatch_call_stub_reads_ram_enabled = 1;
u64 g_dispatch_call_stub_ram_reads = 0;
i32 g_dispatch_call_stub_charges_once_enabled = 1;
u64 g_dispatch_call_stub_charges_once = 0;

u32 psx_kernel_call_reaching(const CPUState* ctx, u32 pc)
{
    const u32 call = g_psx_last_kernel_call;
    const u32* r = ctx->gpr;
    if (call == 0 || (r[kRegT1] & 0xFF) != (call & 0xFF) || r[kRegT0] != call >> 8)
        return 0;
    return r[kRegT2] == pc ? call : 0;
}

int psx_bios_row_at(u32 pc)
{
    return (bios_table::find(pc).check & bios_table::kCheckAnswer) != bios_table::kCheckNoRow ? 1 : 0;
}

void psx_dispatch_tiers(CPUState* ctx, u32 pc, u32 return_pc)
{
    tiers<true>(ctx, pc, return_pc);
}

void psx_dispatch_game_text_rest(CPUState* ctx, u32 pc, u32 return_pc)
{
    game_text_rest(ctx, pc, return_pc);
}

// ---- The loop ----

void psx_dispatch_entry_without_diagnostics(CPUState* ctx, u32 pc)
{
    psx_dispatch_entry_hook_without_diagnostics(ctx, pc);
}

void psx_dispatch(CPUState* ctx, u32 pc)
{
    if (psx_bios_active != nullptr)
        psx_bios_active->dispatch(ctx, pc);
}

void psx_dispatch_call(CPUState* ctx, u32 pc, u32 return_pc)
{
    if (psx_bios_active != nullptr)
        psx_bios_active->dispatch_call(ctx, pc, return_pc);
}

namespace {

// The loop for one return_pc. kCall false: return_pc is 0 (no call), so that a successor
// needs one test.
template <bool kCall>
[[gnu::noinline]] void dispatch_loop(CPUState* ctx, u32 pc, u32 return_pc)
{
    if constexpr (!kCall)
        return_pc = 0;
    const i32 outer = g_psx_dispatch_depth;
    g_psx_dispatch_depth = outer + 1;
    const u32 saved_sp = ctx->gpr[kRegSp];

    // Our return: the call came back to return_pc. At the outermost level a last check is
    // made there; an interrupt it takes may leave another pc in the slot.
    // By value: a lambda holding references would keep ctx and return_pc on the stack for
    // the whole loop.
    auto our_return = [ctx, outer, return_pc]() {
        --g_psx_dispatch_depth;
        ctx->pc = 0;
        if (outer != 0)
            return;
        psx_check_interrupts_at(ctx, return_pc);
        if (same_low29(ctx->pc, return_pc))
            ctx->pc = 0;
    };

    for (;;) {
        wait_pass_dispatch(ctx, pc);
        run_one(ctx, pc, return_pc);
        if (psx_dispatch_goes_on(ctx, return_pc)) [[likely]] {
            pc = ctx->pc;
            continue;
        }
        // What follows reads the loop's globals again, so the common test above need not
        // keep what it read (it is then one load and one OR).
        asm volatile("" ::: "memory");
        // One test for both rare cases; inside, the escape comes first, then the bail.
        if ((g_rfe_escape_pending | static_cast<u32>(g_psx_call_bail)) != 0) [[unlikely]] {
            if (g_rfe_escape_pending)
                psx_rfe_escape_check(ctx);
            if (g_psx_call_bail) {
                if (return_pc != 0 && same_low29(ctx->pc, return_pc) && ctx->gpr[kRegSp] == saved_sp) {
                    ctx->pc = 0;
                    g_psx_call_bail = 0;
                    ++g_psx_bail_resolved;
                    our_return();
                    return;
                }
                if (outer != 0) {
                    --g_psx_dispatch_depth;
                    return;  // the bail travels outward
                }
                pc = ctx->pc;
                g_psx_call_bail = 0;
                psx_bail_flattened_count();
                continue;
            }
        }

        u32 slot = ctx->pc;
        u32 sp = ctx->gpr[kRegSp];
        if (slot != 0) {
            if (return_pc == 0 || slot != return_pc) {
                pc = slot;
                continue;
            }
            // Back at return_pc: ours when the stack is the one we started with, or when the
            // call crossed between a scratchpad stack and a RAM stack with ra still right.
            bool ours = sp == saved_sp ||
                        (in_scratchpad(sp) != in_scratchpad(saved_sp) && same_low29(ctx->gpr[kRegRa], return_pc));
            if (ours) {
                our_return();
                return;
            }
            pc = slot;  // a recursive call passing through the same address
            continue;
        }

        if (return_pc == 0) {
            --g_psx_dispatch_depth;
            if (outer == 0)
                psx_check_interrupts(ctx);
            return;
        }
        if (sp == saved_sp && same_low29(ctx->gpr[kRegRa], return_pc)) {
            our_return();
            return;
        }
        // A translated function returned to its host caller instead of to the loop.
        ctx->pc = ctx->gpr[kRegRa];
        g_psx_call_bail = 1;
        ++g_psx_bail_first;
        if (outer != 0) {
            --g_psx_dispatch_depth;
            return;
        }
        g_psx_call_bail = 0;
        psx_bail_flattened_count();
        pc = ctx->gpr[kRegRa];
    }
}

} // namespace

void psx_dispatch_impl(CPUState* ctx, u32 pc, u32 return_pc)
{
    if (return_pc == 0)
        dispatch_loop<false>(ctx, pc, 0);
    else
        dispatch_loop<true>(ctx, pc, return_pc);
}
