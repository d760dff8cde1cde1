// What the RAM-code dispatcher, the interpreter and the overlay loader call in other
// modules: the native overlay loader and its fingerprint log (declared in its own header),
// function-level lockstep and its site records, the diagnostics hooks and the mods'
// function-entry hook. Each owner defines these names in its own module; the diagnostics
// and the mods are reached through the machine's hooks (runtime/machine/machine_hooks.h),
// inert while unfilled (nothing armed), and the instruction-log freeze watch lives in
// dirty_ram_state.cpp. The widescreen engine (runtime/widescreen), which sits above guest
// code, is reached through its hooks record (runtime/gpu/ws_hooks.h): the interpreter's
// substitutions at widened sites and the value functions handed to native overlay
// libraries through their services table; its mode, g_ws.mode, is read here directly.
#pragma once

#include "runtime/gpu/ws_state.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

// ---- Native overlays (runtime/guest_code/overlay_loader.h) ----
// overlay_fp_enabled, overlay_loader_is_candidate, overlay_loader_dispatch,
// overlay_loader_call_native, overlay_regs_snap, overlay_fp_log.
#include "runtime/guest_code/overlay_loader.h"
// The instruction-log freeze watch.
extern u32 g_insn_freeze_addr;
extern u32 g_insn_freeze_count;
extern u32 g_insn_freeze_nth;
extern i32 g_insn_log_frozen;
// Freeze on a call target: the address, and the register snapshot taken when it is reached
// (nothing takes it yet: valid stays 0).
struct InsnFreezeSnapshot {
    i32 valid;
    u32 pc;
    u32 insn;
    u32 tcb;
    u32 gpr[32];
};
extern u32 g_insn_freeze_on_target;
extern InsnFreezeSnapshot g_insn_freeze_snapshot;

// ---- Function-level lockstep and the execution probes ----
void ls_func_enter(u32 pc, CPUState* ctx);
void ls_func_exit(u32 pc, CPUState* ctx, int result);
// Whether a function window is set: ls_func_enter does nothing while it is not.
extern i32 g_lsf_window_armed;
// The site records of two often-re-entered game addresses: which = 0 for a re-entry of
// 0x8001A954 through interp_enter_compiled, 1 and 2 for dispatches of 0x8001A954 and
// 0x80046264 through dirty_ram_dispatch.
void psx_site_counter_note(int which);
// The call/return watch: armed when a window is set; an interpreted JALR inside it is
// recorded at the call (returning the entry's sequence number) and completed when the
// call ends, with one of the outcome codes below.
int callret_armed();
int callret_in_window(u32 pc);
u64 callret_note_call(const CPUState* ctx, u32 pc, u32 target);
void callret_note_end(u64 seq, const CPUState* ctx, u32 outcome);
inline constexpr u32 kCallretNotFollowed = 1;   // a precise slice or a replay follows it itself
inline constexpr u32 kCallretTranslated = 0;    // + the four below: translated code ran
inline constexpr u32 kCallretNative = 5;        // + the four below: native code ran
inline constexpr u32 kCallretBail = 2;
inline constexpr u32 kCallretLeftPc = 3;
inline constexpr u32 kCallretContract = 4;
inline constexpr u32 kCallretReturned = 5;
inline constexpr u32 kCallretRedirected = 0x100;  // an interrupt check at the return redirected
inline constexpr u32 kCallretInterpreted = 14;    // the interpreter follows into dirty RAM
// Calls through the full dispatcher end with its exit code: 11 bail, 12 left a pc, 13
// returned (+ kCallretRedirected).

// ---- Diagnostics ----
void fntrace_maybe_mark_game_started(CPUState* ctx, u32 pc);

// ---- Mods ----
// The function-entry plugins registered at the address.
extern "C" void psx_mod_function_entry(CPUState* ctx, u32 pc);
