// The steps the RAM-code dispatcher (dirty_ram_dispatch.cpp) and the game text's dispatch
// (game_text_dispatch.cpp) both take: the recursion guard on the way in, and on the way out
// of a handled dispatch the pc-zero record and the exit pump. Inline, since both run them
// at every entry; their rare cases are out of line in dirty_ram_dispatch.cpp.
#pragma once

#include "runtime/core/psx_bios_backend.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/machine/cpu_state.h"

namespace ram_dispatch_detail {

// The two entries whose dispatches are counted for the diagnostics.
inline constexpr u32 kSiteA954 = 0x8001A954;
inline constexpr u32 kSite46264 = 0x80046264;

// The dispatch-depth limit: 0 until read, at least 32 once read.
extern i32 g_recursion_limit;
[[gnu::noinline]] void recursion_guard_in_full();

// Step 1 of every dispatch. One compare lets through every depth below the limit; the rest
// (the first use, a deep nesting, a guard that fired) is decided in full.
[[gnu::always_inline]] inline void recursion_guard()
{
    if (g_psx_dispatch_depth >= g_recursion_limit) [[unlikely]]
        recursion_guard_in_full();
}

// Interrupt check of kind 6 on the way out of a dispatch.
[[gnu::noinline]] void exit_pump_check(CPUState* ctx);

[[gnu::always_inline]] inline void exit_pump(CPUState* ctx)
{
    u64 gap = g_dirty_ram_insns_run - g_dirty_ram_state.last_dirty_irq_pump_insns;
    if (gap > g_dirty_pump_max_gap_insns)
        g_dirty_pump_max_gap_insns = gap;
    if (gap <= kInterpPumpGap) [[likely]]
        return;
    exit_pump_check(ctx);
}

[[gnu::noinline]] void note_pc_zero_record(CPUState* ctx, u32 pc);

[[gnu::always_inline]] inline void note_pc_zero(CPUState* ctx, u32 pc)
{
    if (ctx->pc != 0) [[likely]]
        return;
    note_pc_zero_record(ctx, pc);
}

// Steps 13 and 14 of every handled dispatch: the pc-zero record and the exit pump.
[[gnu::always_inline]] inline int handled(CPUState* ctx, u32 pc)
{
    note_pc_zero(ctx, pc);
    exit_pump(ctx);
    return 1;
}

} // namespace ram_dispatch_detail
