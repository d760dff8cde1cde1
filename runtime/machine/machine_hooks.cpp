// The inert answers of the machine's upward hooks: each does nothing, answers 0, false or
// "none", as the feature would while it is off. They are the record's initial values, so
// the record is filled before any constructor of another unit runs.
#include "runtime/machine/machine_hooks.h"

#include <atomic>

#include "runtime/machine/machine_state.h"

void psx_dispatch_trace_inert(u32) {}

namespace {

// No image: null pixels and a size of 0 x 0.
constexpr void no_image(const u32** pixels, int* width, int* height)
{
    if (pixels)
        *pixels = nullptr;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

constexpr MachineHooks s_none = {
    .fntrace_record = nullptr,
    .fntrace_is_game_started = []() -> int { return 0; },
    .fntrace_maybe_mark_game_started = [](CPUState*, u32) -> void {},
    .debug_server_poll = []() -> void {},
    .debug_server_wait_if_paused = []() -> void {},
    .debug_server_log_restore_event = [](u32, u32, u32) -> void {},
    .debug_server_log_thread_event = [](u32, CPUState*, u32, u32) -> void {},
    .debug_server_trace_dispatch = psx_dispatch_trace_inert,
    .debug_server_trace_mmio_write = [](u32, u32, u32) -> void {},
    .debug_server_trace_mmio_read = [](u32, u32, u32) -> void {},
    .debug_server_trace_ram_read_watch = [](u32, u32) -> void {},
    .debug_server_trace_write_check = [](u32, u32, u32, u32) -> void {},
    .parity_trace_note_write = [](u32, u32, u32) -> void {},
    .card_data_writes_check = [](u32, u32, u8) -> int { return 0; },
    .parity_trace_is_armed = []() -> i32 { return 0; },
    .parity_trace_record = [](u32, u32, u32, u32, u32, PsxParityReadFn, void*) -> void {},
    .card_data_writes_arm = [](u8, u16, u8, u8) -> void {},
    .card_read_summary_record = [](u8, u8, u16, u8, u8, const u8*) -> void {},
    .starvation_watchdog_check = []() -> void {},
    .starvation_ring_pc_sample = []() -> void {},
    .starvation_watchdog_heartbeat = []() -> void {},
    .device_trace_note = [](u32, u32) -> void {},
    .event_ring_record = [](u16, u8) -> int { return 1; },
    .event_ring_record_aux = [](u16, u8, u32) -> int { return 1; },
    .audio_trace_event = [](u16, i32, u32) -> void {},
    .audio_trace_pcm = [](int, const i16*, int) -> void {},
    .audio_trace_set_tap_rate = [](int, i32) -> void {},
    .audio_trace_note_frame = [](u64) -> void {},
    .psx_unknown_dispatch_record = [](u32, u32, u32, u32, u32) -> void {},
    .psx_crash_trace_dump = [](const char*, const void*) -> void {},
    .psx_crash_trace_set_exit_origin = [](const char*) -> void {},
    .crash_trace_dispatch_seq_get = []() -> u64 { return 0; },
    .crash_trace_dispatch_ring_get = [](u32) -> u32 { return 0; },
    .latency_ring_frame_begin = []() -> void {},
    .latency_ring_mark = [](int) -> void {},
    .latency_ring_restamp_input = []() -> void {},
    .mod_runtime_on_dispatch = nullptr,
    .psx_mod_function_entry = [](CPUState*, u32) -> void {},
    .text_xlate_on_dispatch = [](CPUState*, u32) -> void {},
    .psx_netplay_active = []() -> i32 { return 0; },
    .psx_netplay_rb_recover_null_pc = [](CPUState*, u32*) -> i32 { return 0; },
    .psx_netplay_cd_bisect_active = []() -> int { return 0; },
    .psx_netplay_sim_tick = []() -> u32 { return 0; },
    .psx_netplay_is_resimulating = []() -> int { return 0; },
    .psx_netplay_rb_sticky_bb_pc = []() -> u32 { return 0; },
    .psx_netplay_poll_snap = [](CPUState*, u32) -> void {},
    .present_shot_take = [](char*, int) -> int { return 0; },
    .present_shot_pending = []() -> int { return 0; },
    .present_shot_done = [](int) -> void {},
    .psx_present_vsync_owns_cadence = []() -> int { return 0; },
    .debug_get_fmv_config = [](int* enabled, u32* total_table, u32* movie_id, u32* no_xa_hold,
                               const char** config_path) -> void {
        if (enabled)
            *enabled = 0;
        if (total_table)
            *total_table = 0;
        if (movie_id)
            *movie_id = 0;
        if (no_xa_hold)
            *no_xa_hold = 0;
        if (config_path)
            *config_path = nullptr;
    },
    .frontend_turbo_switches = [](i32, i32, FrontendTurboReport* out) -> void {
        if (out)
            *out = FrontendTurboReport{};
    },
    .psx_video_set_scanlines = [](int, float) -> int { return 0; },
    .psx_video_get_scanlines = [](float* strength) -> int {
        if (strength)
            *strength = 0;
        return 0;
    },
    .psx_ws_set_native_wide = [](int) -> int { return 0; },
    .psx_ws_get_native_wide = []() -> int { return 0; },
    .present_shot_request = [](const char*) -> int { return 0; },
    .present_shot_seq = []() -> u32 { return 0; },
    .present_shot_ok = []() -> int { return 0; },
    .present_ring_total = []() -> u64 { return 0; },
    .present_ring_get = [](u64, PresentRingEntry*) -> int { return 0; },
    .psx_mod_set_disc_speed = [](u32, u32) -> int { return 0; },
    .psx_mod_set_load_acceleration = [](u32, u32) -> int { return 0; },
    .psx_mod_set_bezel_artwork = [](const char*) -> int { return 0; },
    .psx_selfcheck_enabled = []() -> i32 { return 0; },
    .savestate_poll = [](CPUState*, u32) -> void {},
    .psx_selfcheck_poll = [](CPUState*, u32) -> void {},
    .psx_rewind_poll = [](CPUState*, u32) -> void {},
    .savestate_request_save = [](int) -> int { return 0; },
    .savestate_request_load = [](int) -> int { return 0; },
    .savestate_slot_exists = [](int) -> int { return 0; },
    .psx_savestate_menu_set_state = [](int, int) -> void {},
    .psx_savestate_menu_note_slots_changed = []() -> void {},
    .psx_rewind_toggle = []() -> int { return 0; },
    .psx_rewind_is_open = []() -> int { return 0; },
    .psx_rewind_note_frame = []() -> void {},
    .psx_rewind_present_tick = [](u32) -> void {},
    .psx_rewind_nav_held = [](int, int, int, int, u32) -> void {},
    .psx_selfcheck_flush_load = []() -> void {},
    .psx_selfcheck_replay_input = []() -> int { return 0; },
    .psx_selfcheck_mash_override = [](u16*) -> int { return 0; },
    .psx_selfcheck_finish_frame = [](int) -> void {},
    .psx_selfcheck_resim_active = []() -> int { return 0; },
    .psx_selfcheck_input_locked = []() -> int { return 0; },
    .psx_selfcheck_note_pad = [](int, u16, u8, u8, u8, u8, int) -> void {},
    .psx_rewind_needs_present = []() -> bool { return false; },
    .psx_savestate_menu_needs_present = []() -> bool { return false; },
    .psx_rewind_overlay_image = [](const u32** pixels, int* width, int* height) -> bool { no_image(pixels, width, height); return false; },
    .psx_savestate_menu_overlay_image = [](const u32** pixels, int* width, int* height) -> bool { no_image(pixels, width, height); return false; },
    .psx_rewind_slide = []() -> float { return 0.0f; },
    .irq_check_reset_for_boot = []() -> void {},
    .irq_check_resync_after_restore = []() -> void {},
    .vblank_listeners = []() -> void {},
    .dirty_ram_ld_delay_discard = []() -> void {},
    .dirty_ram_irq_ambient_resync_after_restore = []() -> void {},
    .overlay_loader_note_code_write = []() -> void {},
    .overlay_loader_active_write_check = [](u32, u32) -> void {},
    .overlay_loader_resync_validation_after_restore = []() -> void {},
    .overlay_loader_shadow_escape_fixup = [](u64, u32) -> void {},
    .overlay_loader_shadow_native_thread_switch_bail = []() -> int { return 0; },
    .overlay_loader_shadow_scheduler_escape_fixup = []() -> void {},
    .psx_slice_block_impl = [](CPUState*, u32, u32, int) -> int { return 0; },
    .dirty_ram_dispatch = [](CPUState*, u32, u32) -> int { return 0; },
    .game_text_dispatch = [](CPUState*, u32, u32) -> int { return 0; },
    .bios_code_dispatch = [](CPUState*, u32, u32) -> int { return 0; },
    .overlay_capture_before_dma = [](u32, u32) -> void {},
    .overlay_capture_on_dma = [](u32, u32, const u8*) -> void {},
    .text_xlate_vram_upload = [](int, int, int, int) -> void {},
    .host_osd_needs_present = []() -> int { return 0; },
    .host_osd_present_done = []() -> int { return 0; },
    .host_osd_image = [](const u32** pixels, int* width, int* height) -> int { no_image(pixels, width, height); return 0; },
    .host_osd_volume_image = [](const u32** pixels, int* width, int* height) -> int { no_image(pixels, width, height); return 0; },
};

} // namespace

constinit MachineHooks g_machine_hooks = s_none;
// The dispatch path's rare conditions, one bit each (machine_state.h). Here, beside the hooks
// whose setters keep some of its bits, in the object that names nothing else.
constinit std::atomic<u32> g_psx_dispatch_watch{kDispatchWatchRecordRest | kDispatchWatchModEntry};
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

void machine_hooks_restore(const MachineHooks& saved)
{
    g_machine_hooks = saved;
    keep_game_start_mark_bit();
}
