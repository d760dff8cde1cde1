// The run layer's upward calls: into the debug server's thread log, the diagnostics' parity
// trace and crash records, the resimulation layer's recovery, snapshots and held host frame,
// machine state's polls and the overlay loader's shadow stack. The run layer names none of those libraries; each owner fills its
// own entries at start-up, and a test fills the ones it wants doubled. Unfilled, an entry
// does nothing, answers 0 or declines, so a program that lacks an owner runs as if that
// feature were off.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

// Reads a guest word for the parity trace's record.
using PsxParityReadFn = u32 (*)(void* user, u32 address);

struct CoreHooks {
    // ---- The debug server's event logs ----
    void (*debug_server_log_restore_event)(u32 kind, u32 pc, u32 status);
    void (*debug_server_log_thread_event)(u32 kind, CPUState* ctx, u32 current_tcb, u32 target_tcb);
    // ---- Diagnostics: the parity trace of the scheduler ----
    i32 (*parity_trace_is_armed)();
    void (*parity_trace_record)(u32 kind, u32 pc, u32 ra, u32 sp, u32 value, PsxParityReadFn read, void* user);
    // ---- Diagnostics: unresolved transfers and the crash trace ----
    void (*psx_unknown_dispatch_record)(u32 address, u32 physical, u32 ra, u32 a0, u32 a1);
    void (*psx_crash_trace_dump)(const char* reason, const void* record);
    u64 (*crash_trace_dispatch_seq_get)();
    u32 (*crash_trace_dispatch_ring_get)(u32 index);
    // ---- The resimulation layer ----
    // Nonzero with a nonzero *out_pc: the scheduler continues there after the top-level
    // code ended (recovery after a restore).
    i32 (*resume_after_run_end)(CPUState* ctx, u32* out_pc);
    // Its snapshot request, polled inside the interrupt check beside machine state's.
    void (*resim_snapshot_poll)(CPUState* ctx, u32 resume_pc);
    // 1 while the presenter holds: the host frame a vertical blank brings is owed and runs
    // later (psx_vblank_flush_present), never where the guest hands a frame over.
    i32 (*host_frame_held)();
    // ---- Machine state: the requests polled inside the interrupt check ----
    void (*savestate_poll)(CPUState* ctx, u32 resume_pc);
    void (*psx_selfcheck_poll)(CPUState* ctx, u32 resume_pc);
    void (*psx_rewind_poll)(CPUState* ctx, u32 resume_pc);
    // ---- The overlay loader around long jumps and guest-thread switches ----
    void (*overlay_loader_shadow_escape_fixup)(u64 epoch, u32 pc);
    int (*overlay_loader_shadow_native_thread_switch_bail)();
    void (*overlay_loader_shadow_scheduler_escape_fixup)();
};

extern CoreHooks g_core_hooks;

// The inert record: what every entry answers while its owner has not filled it.
CoreHooks core_hooks_none();
// Puts every entry back to its inert answer (a test that filled some, at its end).
void core_hooks_reset();
