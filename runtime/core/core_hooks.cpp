/*
 * Keeps one process-wide table of function pointers callable from program start by beginning it as
 * a copy of a constant record whose entries do nothing or answer 0.
 */
#include "runtime/core/core_hooks.h"

namespace {

// Lambdas without captures convert to plain function pointers. A hook added to the struct but not
// here would compile and stay null.
constexpr CoreHooks s_none = {
    .debug_server_log_restore_event = [](u32, u32, u32) -> void {},
    .debug_server_log_thread_event = [](u32, CPUState*, u32, u32) -> void {},
    .parity_trace_is_armed = []() -> i32 { return 0; },
    .parity_trace_record = [](u32, u32, u32, u32, u32, PsxParityReadFn, void*) -> void {},
    .psx_unknown_dispatch_record = [](u32, u32, u32, u32, u32) -> void {},
    .psx_crash_trace_dump = [](const char*, const void*) -> void {},
    .crash_trace_dispatch_seq_get = []() -> u64 { return 0; },
    .crash_trace_dispatch_ring_get = [](u32) -> u32 { return 0; },
    .resume_after_run_end = [](CPUState*, u32*) -> i32 { return 0; },
    .resim_snapshot_poll = [](CPUState*, u32) -> void {},
    .host_frame_held = []() -> i32 { return 0; },
    .savestate_poll = [](CPUState*, u32) -> void {},
    .psx_selfcheck_poll = [](CPUState*, u32) -> void {},
    .psx_rewind_poll = [](CPUState*, u32) -> void {},
    .overlay_loader_shadow_escape_fixup = [](u64, u32) -> void {},
    .overlay_loader_shadow_native_thread_switch_bail = []() -> int { return 0; },
    .overlay_loader_shadow_scheduler_escape_fixup = []() -> void {},
};

} // namespace

// Initialised at compile time, so start-up code in another file can fill entries without a later
// initialiser undoing them.
constinit CoreHooks g_core_hooks = s_none;

CoreHooks core_hooks_none()
{
    return s_none;
}

void core_hooks_reset()
{
    g_core_hooks = s_none;
}
