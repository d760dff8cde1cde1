/*
 * Records what the RAM-code dispatcher and interpreter do, for diagnostics to read. A watched call
 * is noted in two halves: the start takes a ring entry and returns its sequence number, and the
 * end uses that number to find the entry and add the outcome and counter differences.
 * Instruction-log markers overwrite one record and advance a count.
 */
#include "runtime/guest_code/exec_probe_hooks.h"

#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/exec_probes.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/guest_code_services.h"

DiagRing<CallretEntry, kCallretRingEntries> g_callret_ring;
InsnLogRecord g_dirty_ram_insn_log;
u64 g_dirty_ram_insn_log_seq = 0;
FlowLogRecord g_dirty_ram_flow_log;
u64 g_dirty_ram_flow_log_seq = 0;
BlockLogRecord g_dirty_ram_block_log;
u64 g_dirty_ram_block_log_seq = 0;

void psx_site_counter_note(int which)
{
    SiteCounter* const counters[] = {&g_site_interp, &g_site_dd954, &g_site_dd264};
    // An index outside 0 to 2 counts nothing.
    if (which >= 0 && which < 3)
        site_counter_note(counters[which]);
}

int callret_in_window(u32 pc)
{
    // The upper bound is excluded, so equal bounds match no pc.
    return pc >= g_callret_lo && pc < g_callret_hi ? 1 : 0;
}

u64 callret_note_call(const CPUState* ctx, u32 pc, u32 target)
{
    const u64 seq = g_callret_ring.sequence();
    CallretEntry& e = *g_callret_ring.next();
    g_callret_ring.commit();  // taken at once: calls made inside this one take the next entries
    // Clears what an earlier call left in this slot; outcome 0 then marks the call as still
    // running.
    e = CallretEntry{};
    e.cycle = psx_get_cycle_count();
    e.frame = static_cast<u32>(s_frame_count);
    e.pc = pc;
    e.target = target;
    e.sp = ctx->gpr[kRegSp];
    e.ra = ctx->gpr[kRegRa];
    e.r16 = ctx->gpr[16];
    e.r19 = ctx->gpr[19];
    e.static_dispatches = static_cast<u32>(g_dispatch_static_hits);
    e.interp_runs = static_cast<u32>(g_dirty_ram_blocks_run);
    e.freeze_watch = g_insn_freeze_count;
    return seq;
}

void callret_note_end(u64 seq, const CPUState* ctx, u32 outcome)
{
    // Calls nested deeper than the ring holds have had their entry taken by later ones.
    CallretEntry* held = g_callret_ring.at(seq);
    if (!held)
        return;
    CallretEntry& e = *held;
    e.outcome = outcome;
    e.end_pc = ctx->pc;
    e.end_ra = ctx->gpr[kRegRa];
    e.end_sp = ctx->gpr[kRegSp];
    e.end_r16 = ctx->gpr[16];
    e.end_r19 = ctx->gpr[19];
    e.end_r2 = ctx->gpr[kRegV0];
    e.bail = static_cast<u32>(g_psx_call_bail);
    e.escape_pending = g_rfe_escape_pending;
    e.escape_reason = g_exc_escape_reason;
    e.in_handler = psx_get_in_exception();
    // Both operands are the low 32 bits of running totals, so the difference survives a wrap:
    // 0xFFFFFFFE at the start and 3 at the end give 5. Work done by nested calls is included.
    e.static_dispatches_delta = static_cast<u32>(g_dispatch_static_hits) - e.static_dispatches;
    e.interp_runs_delta = static_cast<u32>(g_dirty_ram_blocks_run) - e.interp_runs;
    e.freeze_watch_delta = g_insn_freeze_count - e.freeze_watch;
    e.current_function = g_debug_current_func_addr;
}

void dirty_ram_log_marker(u32 a, u32 value, u32 b)
{
    if (g_insn_log_frozen)
        return;
    // Zeroes pc, word, sp and ra too, which a marker does not supply.
    g_dirty_ram_insn_log = InsnLogRecord{};
    g_dirty_ram_insn_log.a = a;
    g_dirty_ram_insn_log.value = value;
    g_dirty_ram_insn_log.frame = static_cast<u32>(s_frame_count);
    // Only the low byte is kept: b = 60 gives 4, b = 312 gives 0.
    g_dirty_ram_insn_log.kind = static_cast<u8>(b - 56);
    ++g_dirty_ram_insn_log_seq;
}
