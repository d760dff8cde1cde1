// The inert answers of the machine's upward hooks: each does nothing, answers 0, false or
// "none", as the feature would while it is off. They are the record's initial values, so
// the record is filled before any constructor of another unit runs.
#include "runtime/machine/machine_hooks.h"

#include <atomic>

#include "runtime/machine/machine_state.h"

void psx_dispatch_trace_inert(u32) {}

namespace {

constexpr MachineHooks s_none = {
    .fntrace_record = nullptr,
    .fntrace_is_game_started = []() -> int { return 0; },
    .fntrace_maybe_mark_game_started = [](CPUState*, u32) -> void {},
    .debug_server_poll = []() -> void {},
    .debug_server_trace_dispatch = psx_dispatch_trace_inert,
    .debug_server_trace_mmio_write = [](u32, u32, u32) -> void {},
    .debug_server_trace_mmio_read = [](u32, u32, u32) -> void {},
    .debug_server_trace_ram_read_watch = [](u32, u32) -> void {},
    .debug_server_trace_write_check = [](u32, u32, u32, u32) -> void {},
    .parity_trace_note_write = [](u32, u32, u32) -> void {},
    .card_data_writes_check = [](u32, u32, u8) -> int { return 0; },
    .starvation_watchdog_heartbeat = []() -> void {},
    .device_trace_note = [](u32, u32) -> void {},
    .event_ring_record_aux = [](u16, u8, u32) -> int { return 1; },
    .audio_trace_event = [](u16, i32, u32) -> void {},
    .audio_trace_pcm = [](int, const i16*, int) -> void {},
    .mod_runtime_on_dispatch = nullptr,
    .psx_mod_function_entry = [](CPUState*, u32) -> void {},
    .deterministic_run = []() -> i32 { return 0; },
    .resimulating = []() -> int { return 0; },
    .resume_pc_fallback = []() -> u32 { return 0; },
    .psx_selfcheck_enabled = []() -> i32 { return 0; },
    .irq_check_reset_for_boot = []() -> void {},
    .irq_check_resync_after_restore = []() -> void {},
    .vblank_listeners = []() -> void {},
    .dirty_ram_ld_delay_discard = []() -> void {},
    .dirty_ram_irq_ambient_resync_after_restore = []() -> void {},
    .overlay_loader_note_code_write = []() -> void {},
    .overlay_loader_active_write_check = [](u32, u32) -> void {},
    .overlay_loader_resync_validation_after_restore = []() -> void {},
    .overlay_capture_before_dma = [](u32, u32) -> void {},
    .overlay_capture_on_dma = [](u32, u32, const u8*) -> void {},
};

} // namespace

constinit MachineHooks g_machine_hooks = s_none;
// The dispatch path's rare conditions, one bit each (machine_state.h). Here, beside the hooks
// whose setters keep some of its bits, in the object that names nothing else.
constinit std::atomic<u32> g_psx_dispatch_watch{kDispatchWatchRecordRest | kDispatchWatchModEntry |
                                                 kDispatchWatchRoutinesChanged | kDispatchWatchIdleSkip};
constinit PsxModEntrySettled g_mod_entry_settled = {nullptr, nullptr};

// The host frame counter: the frontend's host frame advances it and start-up zeroes it;
// devices stamp their diagnostic records with it. It lives in this object, which names
// nothing else, so every library can read it without linking the frontend.
u64 s_frame_count = 0;
// The frontend's post-load diagnostic switch and the device services counted while it is on.
i32 g_plp_cycle_diag = 0;
u64 g_plp_svc_calls = 0;

MachineHooks machine_hooks_none()
{
    return s_none;
}

namespace {

void keep_game_start_mark_bit()
{
    psx_dispatch_watch(kDispatchWatchGameStartMark,
                       g_machine_hooks.fntrace_maybe_mark_game_started != s_none.fntrace_maybe_mark_game_started);
}

void keep_entry_hook_bit()
{
    psx_dispatch_watch(kDispatchWatchEntryHook,
                       g_machine_hooks.fntrace_record != nullptr || g_machine_hooks.mod_runtime_on_dispatch != nullptr);
}

} // namespace

void machine_hooks_reset()
{
    machine_hooks_restore(s_none);
}

void machine_hooks_set_game_start_mark(void (*mark)(CPUState* ctx, u32 pc))
{
    g_machine_hooks.fntrace_maybe_mark_game_started = mark;
    keep_game_start_mark_bit();
}

void machine_hooks_set_fntrace_record(void (*record)(CPUState* ctx, u32 pc))
{
    g_machine_hooks.fntrace_record = record;
    keep_entry_hook_bit();
}

void machine_hooks_set_mod_on_dispatch(void (*check)(u32 pc))
{
    g_machine_hooks.mod_runtime_on_dispatch = check;
    keep_entry_hook_bit();
}

void machine_hooks_restore(const MachineHooks& saved)
{
    g_machine_hooks = saved;
    keep_game_start_mark_bit();
    keep_entry_hook_bit();
}
