/*
 * Decides at a block start whether to run natively or in the interpreter, and does the
 * interpreting. psx_slice_block_impl weighs the block length against the cycles left to the next
 * event, then hands a Slice the pc; its loop steps instructions and calls deliver at most once.
 * The Slice's cur is the authoritative guest pc, written back to ctx->pc at the end. Three
 * execution-mode globals are changed for the duration and restored on the single way out of the
 * loop.
 */
#include "runtime/guest_code/precise_slice.h"

#include <cstdlib>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/interp.h"
#include "runtime/platform/host_env.h"

// The first three are running totals. The rest are overwritten, but committed, SR, mask and status
// change only on a delivery, so after a slice without one they still describe an earlier slice.
u64 g_slice_fired = 0;
u64 g_slice_irq_taken = 0;
u64 g_slice_entry_deliverable = 0;
u32 g_slice_last_block = 0;
u32 g_slice_last_first_pc = 0;
u32 g_slice_last_first_insn = 0;
u32 g_slice_last_committed = 0;
u32 g_slice_last_sr = 0;
u32 g_slice_last_imask = 0;
u32 g_slice_last_istat = 0;
u32 g_slice_exit_pc = 0;
u32 g_slice_exit_reason = 0;
u32 g_slice_exit_iter = 0;
u32 g_slice_exit_want = 0;
u32 g_slice_exit_dispatchable = 0;
u32 g_slice_exit_dirty = 0;
u32 g_slice_exit_in_text = 0;

namespace {

constexpr u32 kSoftwareIrqs = 0x300;
constexpr i32 kPumpSiteSlice = 7;

// Minus one means not read yet; the first slice decision with the switch on reads the environment,
// and later changes go unnoticed until a reset.
i32 s_slice_always = -1;
i32 s_slice_margin = -1;

void read_tuning()
{
    if (s_slice_always < 0)
        s_slice_always = host_env_flag_starts_with_1("PSX_PRECISE_ALWAYS") ? 1 : 0;
    if (s_slice_margin < 0) {
        int64_t m = host_env_int("PSX_PRECISE_MARGIN", 0, 0);
        // Clamped before the cast: 0x80000000 would turn negative as an i32 and be taken for
        // unread.
        s_slice_margin = m > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(m);
    }
}

u32 fetch(u32 pc)
{
    if (g_interp_ram == nullptr)
        g_interp_ram = memory_get_ram_ptr();
    return interp_detail::fetch_ram_word(pc);
}

// Delivers a deliverable interrupt with the pc slot at cur; the guest handler runs to
// completion inside the check.
void deliver(CPUState* ctx, u32 cur)
{
    // A load still in its delay slot must land in the registers before the handler runs and sees
    // them.
    dirty_ram_ld_delay_flush(ctx->gpr);
    g_slice_last_committed = cur;
    g_slice_last_sr = ctx->cop0[kCop0Sr];
    g_slice_last_imask = i_mask;
    g_slice_last_istat = i_stat;
    ctx->pc = cur;
    g_dirty_safe_resume_pc = cur;
    const i32 site = g_cosim_dirty_pump_site;
    g_cosim_dirty_pump_site = kPumpSiteSlice;
    // Restarts the instruction gap that exit_pump measures, since an interrupt check is happening
    // now.
    g_dirty_ram_state.last_dirty_irq_pump_insns = g_dirty_ram_insns_run;
    psx_check_interrupts(ctx);
    g_cosim_dirty_pump_site = site;
    g_dirty_safe_resume_pc = 0;
    ++g_slice_irq_taken;
}

struct Slice {
    CPUState* ctx;
    u32 cur;
    u32 i = 0;
    u32 reason = kSliceExitNone;

    // One more instruction against the limit: true when the slice must end.
    bool over_limit()
    {
        if (++i < kSliceInstructionLimit)
            return false;
        // The limit is recorded only when no other reason was set.
        if (reason == kSliceExitNone)
            reason = kSliceExitLimit;
        g_slice_exit_iter = kSliceInstructionLimit;
        return true;
    }
    bool exit_with(u32 why)
    {
        reason = why;
        return true;
    }
    bool bail_pending() { return g_psx_call_bail != 0 && exit_with(kSliceExitCallBail); }
    bool at_dispatchable() { return psx_slice_pc_dispatchable(cur) && exit_with(kSliceExitDispatchable); }

    void run()
    {
        bool delivered = false;
        bool check_first = true;
        for (;;) {
            if (check_first && !delivered && psx_slice_irq_deliverable(ctx)) {
                deliver(ctx, cur);
                // A pc slot of 0 after the check gives no address to go on from, so cur stays
                // where it was; otherwise the handler may have moved it.
                if (ctx->pc == 0 && cur != 0)
                    ++g_async_rfe_fire_count;
                else
                    cur = ctx->pc;
                // If the resume pc is already dispatchable, the slice ends here without
                // interpreting a single instruction.
                if (at_dispatchable() || over_limit())
                    return;
                delivered = true;
            }
            check_first = false;

            const u32 word = fetch(cur);
            // Cleared before each instruction, so the flag tested below speaks for this one alone.
            g_unsupported_seen = 0;
            u32 next = cur + 4;
            const int result = exec_one_fetched(ctx, cur, word, &next);
            ++g_dirty_ram_insns_run;
            if (g_unsupported_seen) {
                // A nonzero result means the instruction left its target in ctx->pc; zero means
                // next holds the following address.
                cur = result ? ctx->pc : next;
                exit_with(kSliceExitNotExecutable);
                return;
            }
            cur = result ? ctx->pc : next;

            if (delivered) {
                // No further interrupt checks in this slice.
                ctx->pc = cur;
                // The order matters: a pending bail wins over a dispatchable pc, and the count
                // rises only when neither ends the slice.
                if (bail_pending() || at_dispatchable() || over_limit())
                    return;
                continue;
            }
            if (psx_slice_irq_deliverable(ctx)) {
                deliver(ctx, cur);
                if (ctx->pc == 0)
                    ctx->pc = cur;
                cur = ctx->pc;
                if (bail_pending())
                    return;
                delivered = true;
                if (at_dispatchable() || over_limit())
                    return;
                continue;
            }
            ctx->pc = cur;
            if (bail_pending())
                return;
            // Before a delivery, only an instruction with a nonzero result can end the slice here;
            // falling through onto a dispatchable pc does not. After a delivery, any dispatchable
            // pc does.
            if (result && at_dispatchable())
                return;
            if (over_limit())
                return;
            check_first = true;
        }
    }
};

} // namespace

int psx_precise_slice_init_from_env()
{
    g_psx_precise_slice = host_env_flag_starts_with_1("PSX_PRECISE_SLICE") ? 1 : 0;
    psx_plain_access_watch_recompute();
    return g_psx_precise_slice;
}

void psx_slice_reset_tuning()
{
    s_slice_always = -1;
    s_slice_margin = -1;
}

int psx_slice_irq_deliverable(const CPUState* ctx)
{
    const u32 sr = ctx->cop0[kCop0Sr];
    if ((sr & kSrIec) == 0 || psx_get_in_exception())
        return 0;
    const bool line = (i_stat & i_mask) != 0 && (sr & kSrIm2) != 0;
    // A software interrupt needs the same bit set in both Cause and SR: Cause 0x100 with SR 0x101
    // gives 0x100, so it counts, while SR 0x201 gives 0.
    const bool software = (ctx->cop0[kCop0Cause] & sr & kSoftwareIrqs) != 0;
    return line || software ? 1 : 0;
}

int psx_slice_pc_dispatchable(u32 pc)
{
    if (!psx_game_address_in_text(pc))
        return 1;
    if (dirty_ram_is_dirty(pc & kRamMask))
        return 1;
    return psx_game_is_function_entry(pc);
}

PreciseSliceEntries g_precise_slice = {psx_slice_block_impl};

int psx_slice_block_impl(CPUState* ctx, u32 block_pc, u32 block_instructions, int force)
{
    // The slice sets g_precise_mode itself, so a block reached while one is running is refused and
    // slices never nest. force does not override these refusals.
    if (!g_psx_precise_slice || g_precise_mode || psx_get_in_exception())
        return 0;
    read_tuning();
    const u32 e = cycles_to_next_event();
    const u32 span = block_instructions + static_cast<u32>(s_slice_margin);
    // An unsigned sum that wraps comes out smaller than the block length; such a span counts as
    // reaching the event.
    const bool wrapped = span < block_instructions;
    const bool deliverable = psx_slice_irq_deliverable(ctx) != 0;
    if (deliverable)
        ++g_slice_entry_deliverable;
    // With 12 instructions and margin 0, an event 10 cycles away starts a slice, while one 13 away
    // lets the block run natively unless another condition holds.
    if (!(deliverable || s_slice_always || wrapped || span >= e || force))
        return 0;

    ++g_slice_fired;
    const i32 precise = g_precise_mode;
    const i32 active = g_dirty_interp_active;
    const i32 phase = g_exec_phase;
    g_precise_mode = 1;
    g_dirty_interp_active = 1;
    g_exec_phase = 1;
    ctx->pc = block_pc;
    g_slice_last_block = block_pc;
    g_slice_last_first_pc = block_pc;
    g_slice_last_first_insn = fetch(block_pc);
    g_slice_exit_pc = 0;
    g_slice_exit_reason = kSliceExitNone;
    g_slice_exit_iter = 0;
    g_slice_exit_want = 0;
    g_slice_exit_dispatchable = 0;
    g_slice_exit_dirty = 0;
    g_slice_exit_in_text = 0;

    Slice s{ctx, block_pc};
    s.run();

    // Nothing stays pending across the return to the dispatch loop.
    dirty_ram_ld_delay_flush(ctx->gpr);
    // Needed even though the loop updates ctx->pc: the not-executable exit can leave that slot
    // stale.
    ctx->pc = s.cur;
    g_slice_exit_pc = s.cur;
    g_slice_exit_reason = s.reason;
    // Zero means the limit was not hit. The count omits the step that ended the slice: leaving on
    // the fifth instruction, with no delivery at entry, reports 4.
    if (g_slice_exit_iter == 0)
        g_slice_exit_iter = s.i;
    g_slice_exit_want = s.cur;
    g_slice_exit_dispatchable = static_cast<u32>(psx_slice_pc_dispatchable(s.cur));
    g_slice_exit_dirty = static_cast<u32>(dirty_ram_is_dirty(s.cur & kRamMask));
    g_slice_exit_in_text = static_cast<u32>(psx_game_address_in_text(s.cur));
    g_precise_mode = precise;
    g_dirty_interp_active = active;
    g_exec_phase = phase;
    return 1;
}
