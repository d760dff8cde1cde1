// The dispatch loop's own steps around one dispatch, for a tier that goes on with the next
// pc itself: the game-text tier runs game text back to back while, between two runs, the
// loop would do nothing but these steps. The loop (psx_dispatch.cpp) takes them from here
// too, so both do the same thing in the same order.
#pragma once

#include "runtime/machine/cpu_state.h"
#include "runtime/config/text_xlate.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/platform/psx_types.h"

// True when calling mod_entry_check (a filled hook) now would return at once.
[[gnu::always_inline]] inline bool psx_mod_entry_check_returns_at_once(void (*mod_entry_check)(u32 pc))
{
    return mod_entry_check == g_mod_entry_settled.check && *g_mod_entry_settled.entry_handled;
}

// The text translation at a dispatched function entry, while it has something to do
// (tables to apply or strings to capture): with both off it costs the one load of the
// dispatch watch.
[[gnu::always_inline]] inline void psx_text_on_dispatch(CPUState* ctx, u32 pc)
{
    if ((psx_dispatch_watched() & kDispatchWatchText) != 0) [[unlikely]]
        text_xlate_detail::on_dispatch_active(ctx, pc);
}

// What a dispatch's entry runs when no diagnostics recorder is installed: the mod runtime's
// entry check, then the text translation.
[[gnu::always_inline]] inline void psx_dispatch_entry_hook_without_diagnostics(CPUState* ctx, u32 pc)
{
    // The check is called through the hook as it stands (the test need not keep it: the
    // hooks are filled at start-up, on this thread).
    if (g_machine_hooks.mod_runtime_on_dispatch != nullptr) {
        asm volatile("" ::: "memory");
        g_machine_hooks.mod_runtime_on_dispatch(pc);
    }
    psx_text_on_dispatch(ctx, pc);
}

// The entry hook of one dispatch of pc: the diagnostics' recorder, or without one the mod
// runtime's entry check and the text translation.
[[gnu::always_inline]] inline void psx_dispatch_entry_hook(CPUState* ctx, u32 pc)
{
    if (auto entry_hook = g_machine_hooks.fntrace_record) [[likely]] {
        entry_hook(ctx, pc);
    } else {
        psx_dispatch_entry_hook_without_diagnostics(ctx, pc);
    }
}

// The BIOS call interception, with the pc slot cleared, for a filled hook. True when it
// served the call: the pc slot then holds ra.
[[gnu::always_inline]] inline bool psx_dispatch_interception(CPUState* ctx, u32 pc)
{
    ctx->pc = 0;
    // Called through the hook as it stands (the test need not keep it: the hooks are
    // filled at start-up, on this thread).
    asm volatile("" ::: "memory");
    if (g_psx_bios_hle_hook(ctx, pc & 0x1FFFFFFF)) {
        ctx->pc = ctx->gpr[kRegRa];
        return true;
    }
    return false;
}

// The function-entry steps of one dispatch of pc: the entry hook, the pc slot cleared, the
// BIOS call interception. True when the interception served the call: the pc slot then
// holds ra.
[[gnu::always_inline]] inline bool psx_dispatch_entry_steps(CPUState* ctx, u32 pc)
{
    psx_dispatch_entry_hook(ctx, pc);
    if (g_psx_bios_hle_hook != nullptr) [[unlikely]]
        return psx_dispatch_interception(ctx, pc);
    ctx->pc = 0;
    return false;
}

// True when the function-entry steps of a dispatch come to clearing the pc slot alone: no
// entry hook, no mod entry check, no text translation armed and no interception. Those
// steps then call nothing.
[[gnu::always_inline]] inline bool psx_dispatch_entry_steps_call_nothing()
{
    return g_machine_hooks.fntrace_record == nullptr && g_machine_hooks.mod_runtime_on_dispatch == nullptr &&
           (psx_dispatch_watched() & kDispatchWatchText) == 0 && g_psx_bios_hle_hook == nullptr;
}

// After a run: true when the loop simply goes on with the pc slot (no escape or bail
// pending, a successor, and not the call's return address); false when it has more to
// decide.
[[gnu::always_inline]] inline bool psx_dispatch_goes_on(const CPUState* ctx, u32 return_pc)
{
    if ((g_rfe_escape_pending | static_cast<u32>(g_psx_call_bail)) != 0) [[unlikely]]
        return false;
    const u32 slot = ctx->pc;
    return slot != 0 && slot != return_pc;
}

// The rest of one dispatch of pc after its entry steps: the tiers in the loop's order.
void psx_dispatch_tiers(CPUState* ctx, u32 pc, u32 return_pc);
// The tiers after the game-text tier declined a pc in the game's text while the BIOS table
// has no rows there.
void psx_dispatch_game_text_rest(CPUState* ctx, u32 pc, u32 return_pc);
