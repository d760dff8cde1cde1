// The upward calls of the machine and its devices: into diagnostics, the mod runtime, the
// frontend, machine state, the overlay pipeline and the on-screen display. The machine
// names none of those libraries; each owner fills its own hooks at start-up, and a tool or
// test fills the ones it wants doubled. A hook nobody filled stays at its inert answer from
// machine_hooks_none() (does nothing, answers 0, false or "none"; the two per-dispatch hooks
// are null instead), so a program that lacks an owner runs as if that feature were off.
#pragma once

#include <cstdint>

#include "runtime/machine/psx_types.h"

struct CPUState;
struct PresentRingEntry;

// Reads a guest word for the parity trace's record.
using PsxParityReadFn = u32 (*)(void* user, u32 address);

// The frontend's turbo switches while the game loads, with their counters.
struct FrontendTurboReport {
    int loads_enabled;  // a turbo runs while the game loads from CD
    u64 loads_frames;   // frames run in turbo
    int sink_enabled;   // during a turbo the SPU's audio is discarded
    int sink_active;    // audio is being discarded now
    u64 sink_frames;    // SPU frames rendered and discarded so far
};

struct MachineHooks {
    // ---- Diagnostics: every address the dispatch loop dispatches, the game-start flag ----
    // The function-entry hook also runs the mod runtime's entry check and the text
    // translation; null while unfilled: the dispatch loop then runs those two itself
    // (psx_dispatch_entry_without_diagnostics).
    void (*fntrace_record)(CPUState* ctx, u32 pc);
    int (*fntrace_is_game_started)();
    void (*fntrace_maybe_mark_game_started)(CPUState* ctx, u32 pc);
    // ---- Diagnostics: the debug server's hooks and event logs ----
    void (*debug_server_poll)();
    void (*debug_server_wait_if_paused)();
    void (*debug_server_log_restore_event)(u32 kind, u32 pc, u32 status);
    void (*debug_server_log_thread_event)(u32 kind, CPUState* ctx, u32 current_tcb, u32 target_tcb);
    void (*debug_server_trace_dispatch)(u32 address);
    // ---- Diagnostics: bus traces (called only while the bus's armed flags say so) ----
    void (*debug_server_trace_mmio_write)(u32 address, u32 value, u32 width);
    void (*debug_server_trace_mmio_read)(u32 address, u32 value, u32 width);
    void (*debug_server_trace_ram_read_watch)(u32 offset, u32 value);
    void (*debug_server_trace_write_check)(u32 address, u32 old_value, u32 new_value, u32 width);
    void (*parity_trace_note_write)(u32 address, u32 width, u32 pc);
    int (*card_data_writes_check)(u32 address, u32 value, u8 width);
    // ---- Diagnostics: the parity trace of the scheduler ----
    i32 (*parity_trace_is_armed)();
    void (*parity_trace_record)(u32 kind, u32 pc, u32 ra, u32 sp, u32 value, PsxParityReadFn read, void* user);
    // ---- Diagnostics: the serial port's card records ----
    void (*card_data_writes_arm)(u8 received_byte, u16 card_state, u8 data_index, u8 slot);
    void (*card_read_summary_record)(u8 slot, u8 command, u16 sector, u8 checksum, u8 data_index, const u8* data);
    // ---- Diagnostics: the starvation watchdog ----
    void (*starvation_watchdog_check)();
    void (*starvation_ring_pc_sample)();
    void (*starvation_watchdog_heartbeat)();
    // ---- Diagnostics: device-event trace and the event ring (which answer the execution
    // mode they recorded; the inert answer is 1, translated code) ----
    void (*device_trace_note)(u32 source, u32 detail);
    int (*event_ring_record)(u16 kind, u8 detail);
    int (*event_ring_record_aux)(u16 kind, u8 detail, u32 aux);
    // ---- Diagnostics: the audio trace ----
    void (*audio_trace_event)(u16 kind, i32 a, u32 b);
    void (*audio_trace_pcm)(int tap, const i16* frames, int count);
    void (*audio_trace_set_tap_rate)(int tap, i32 rate);
    void (*audio_trace_note_frame)(u64 frame);
    // ---- Diagnostics: unresolved transfers, the crash trace, the latency ring ----
    void (*psx_unknown_dispatch_record)(u32 address, u32 physical, u32 ra, u32 a0, u32 a1);
    void (*psx_crash_trace_dump)(const char* reason, const void* record);
    void (*psx_crash_trace_set_exit_origin)(const char* origin);
    u64 (*crash_trace_dispatch_seq_get)();
    u32 (*crash_trace_dispatch_ring_get)(u32 index);
    void (*latency_ring_frame_begin)();
    void (*latency_ring_mark)(int stage);
    void (*latency_ring_restamp_input)();

    // ---- Mod runtime ----
    // The one hook that is null while unfilled: the dispatch loop tests it on every
    // dispatch, which costs less than a call.
    void (*mod_runtime_on_dispatch)(u32 pc);
    void (*psx_mod_function_entry)(CPUState* ctx, u32 address);

    // ---- Text translation ----
    // At a dispatched function entry while a text-translation bit of the dispatch watch is
    // set (psx_text_on_dispatch): the text translation fills it before it sets a bit.
    void (*text_xlate_on_dispatch)(CPUState* ctx, u32 pc);

    // ---- Frontend: netplay ----
    i32 (*psx_netplay_active)();
    // Nonzero with a nonzero *out_pc: the scheduler continues there after the top-level
    // code ended (rollback recovery).
    i32 (*psx_netplay_rb_recover_null_pc)(CPUState* ctx, u32* out_pc);
    int (*psx_netplay_cd_bisect_active)();
    u32 (*psx_netplay_sim_tick)();
    int (*psx_netplay_is_resimulating)();
    u32 (*psx_netplay_rb_sticky_bb_pc)();
    void (*psx_netplay_poll_snap)(CPUState* ctx, u32 resume_pc);
    // ---- Frontend: the host frame's screenshot hand-off and present cadence ----
    int (*present_shot_take)(char* buffer, int size);
    int (*present_shot_pending)();
    void (*present_shot_done)(int ok);
    int (*psx_present_vsync_owns_cadence)();
    // ---- Frontend: what the debug server's movie and load-acceleration commands read ----
    // Each output may be null; the path is "(null)" without a game configuration.
    void (*debug_get_fmv_config)(int* enabled, u32* total_table, u32* movie_id, u32* no_xa_hold,
                                 const char** config_path);
    // Sets the turbo-loads and turbo-audio-sink switches given as 0 or 1 (any other value
    // leaves one as it is), then reports both with their counters.
    void (*frontend_turbo_switches)(i32 loads, i32 audio_sink, FrontendTurboReport* out);
    // ---- Frontend: what the debug server's presentation commands reach ----
    int (*psx_video_set_scanlines)(int on, float strength);
    int (*psx_video_get_scanlines)(float* strength);
    int (*psx_ws_set_native_wide)(int on);
    int (*psx_ws_get_native_wide)();
    // 0 when no screenshot can be taken (a headless run never presents).
    int (*present_shot_request)(const char* path);
    u32 (*present_shot_seq)();
    int (*present_shot_ok)();
    u64 (*present_ring_total)();
    // 1 and a copy of entry `seq` while it is below the total and within the ring's depth.
    int (*present_ring_get)(u64 seq, PresentRingEntry* out);
    // ---- Frontend: the setters the built-in mod plugins call (the inert answer refuses) ----
    int (*psx_mod_set_disc_speed)(u32 divisor, u32 instant_budget);
    int (*psx_mod_set_load_acceleration)(u32 multiplier, u32 release_frames);
    int (*psx_mod_set_bezel_artwork)(const char* path);

    // ---- Machine state: the requests polled inside the interrupt check ----
    i32 (*psx_selfcheck_enabled)();
    void (*savestate_poll)(CPUState* ctx, u32 resume_pc);
    void (*psx_selfcheck_poll)(CPUState* ctx, u32 resume_pc);
    void (*psx_rewind_poll)(CPUState* ctx, u32 resume_pc);
    // ---- Machine state: slots, the rewind browser and the self-check, for the frontend ----
    int (*savestate_request_save)(int slot);
    int (*savestate_request_load)(int slot);
    int (*savestate_slot_exists)(int slot);
    void (*psx_savestate_menu_set_state)(int open, int slot);
    void (*psx_savestate_menu_note_slots_changed)();
    int (*psx_rewind_toggle)();
    int (*psx_rewind_is_open)();
    void (*psx_rewind_note_frame)();
    void (*psx_rewind_present_tick)(u32 now_ms);
    void (*psx_rewind_nav_held)(int left, int right, int confirm, int cancel, u32 now_ms);
    void (*psx_selfcheck_flush_load)();
    int (*psx_selfcheck_replay_input)();
    int (*psx_selfcheck_mash_override)(u16* word_out);
    void (*psx_selfcheck_finish_frame)(int multitap_flag);
    int (*psx_selfcheck_resim_active)();
    int (*psx_selfcheck_input_locked)();
    // The self-check's record of a pad sample.
    void (*psx_selfcheck_note_pad)(int port, u16 buttons, u8 lx, u8 ly, u8 rx, u8 ry, int analog);
    // ---- Machine state: its overlays (no image when not shown) ----
    bool (*psx_rewind_needs_present)();
    bool (*psx_savestate_menu_needs_present)();
    bool (*psx_rewind_overlay_image)(const u32** pixels, int* width, int* height);
    bool (*psx_savestate_menu_overlay_image)(const u32** pixels, int* width, int* height);
    float (*psx_rewind_slide)();

    // ---- The interrupt check: reset with the interrupt controller, resync after a restore ----
    // (the resync also drops a host frame a netplay session owed: the restored machine owes none)
    void (*irq_check_reset_for_boot)();
    void (*irq_check_resync_after_restore)();
    // ---- The vertical blank's listeners (runtime/core/vblank_listeners.h), in their order,
    // after the controller raised the line and the GPU did its own part ----
    void (*vblank_listeners)();
    // ---- The interpreter: what a state restore does to it (the clock's resync) ----
    void (*dirty_ram_ld_delay_discard)();
    void (*dirty_ram_irq_ambient_resync_after_restore)();
    // ---- The overlay loader: code written into RAM, the code pages restored ----
    void (*overlay_loader_note_code_write)();
    void (*overlay_loader_active_write_check)(u32 address, u32 size);
    void (*overlay_loader_resync_validation_after_restore)();

    // ---- The overlay loader around long jumps and guest-thread switches ----
    void (*overlay_loader_shadow_escape_fixup)(u64 epoch, u32 pc);
    int (*overlay_loader_shadow_native_thread_switch_bail)();
    void (*overlay_loader_shadow_scheduler_escape_fixup)();
    // ---- The precise slicer, at a block start of translated game code while slicing is
    // on: 1 when the block was run elsewhere (the pc slot holds where to go on) ----
    int (*psx_slice_block_impl)(CPUState* ctx, u32 block_pc, u32 block_instructions, int force);
    // ---- The RAM-code dispatcher: runs what lives at pc (0: ran nothing) ----
    int (*dirty_ram_dispatch)(CPUState* ctx, u32 pc, u32 return_pc);
    // The same dispatcher's first tier, for game text: runs the static translation when its
    // bytes are unchanged, with the dispatcher's whole bookkeeping (1); else does nothing
    // that shows (0), and the dispatcher is asked in full. After a run it may take the
    // loop's steps for the next pcs itself (dispatch_steps.h), as the loop would.
    int (*game_text_dispatch)(CPUState* ctx, u32 pc, u32 return_pc);
    // BIOS code of the image that no translated routine covers (the ROM, the kernel's RAM
    // copy, the intro shell's RAM while it holds the image's bytes), asked where the BIOS
    // table has no row: runs it interpreted (1), or declines (0).
    int (*bios_code_dispatch)(CPUState* ctx, u32 pc, u32 return_pc);

    // ---- Overlay capture: CD-ROM DMA blocks written into RAM ----
    void (*overlay_capture_before_dma)(u32 address, u32 length);
    void (*overlay_capture_on_dma)(u32 address, u32 length, const u8* bytes);

    // ---- Text translation: a VRAM upload the GPU finished (its patches may apply) ----
    void (*text_xlate_vram_upload)(int x, int y, int w, int h);

    // ---- On-screen display (host input), for the presenters ----
    int (*host_osd_needs_present)();
    int (*host_osd_present_done)();
    int (*host_osd_image)(const u32** pixels, int* width, int* height);
    int (*host_osd_volume_image)(const u32** pixels, int* width, int* height);
};

// The record every caller goes through.
extern MachineHooks g_machine_hooks;

// The mod runtime's own entry check, and where it keeps "the game's entry went by": while
// that byte is set the check returns at once, whatever the pc. A dispatch whose entry hook
// is still that check and finds the byte set need not call it. The mod runtime fills both
// when it fills the hook; the byte is its live state, so whoever writes that state is read.
struct PsxModEntrySettled {
    void (*check)(u32 pc);
    const bool* entry_handled;
};
extern PsxModEntrySettled g_mod_entry_settled;

// The debug server's dispatch trace as no owner filled it (machine_hooks_none's): does
// nothing, so a dispatch that finds it there need not call it. (Hidden: its address is
// then a constant of the program, not a load.)
[[gnu::visibility("hidden")]] void psx_dispatch_trace_inert(u32 address);

// The inert record: what every hook answers while its owner has not filled it.
MachineHooks machine_hooks_none();

// The host frame counter and the frontend's post-load service count: the frontend sets
// them, the machine and its devices read them.
extern u64 s_frame_count;
extern i32 g_plp_cycle_diag;
extern u64 g_plp_svc_calls;

// Puts every hook back to its inert answer (a test that filled some, at its end).
void machine_hooks_reset();
// The game-start mark hook (fntrace_maybe_mark_game_started) is set only through these,
// which keep the dispatch watch's bit for it (set while it is not the inert one): the
// game-text stretch tests that word instead of the hook. A whole record put back goes
// through machine_hooks_restore.
void machine_hooks_set_game_start_mark(void (*mark)(CPUState* ctx, u32 pc));
void machine_hooks_restore(const MachineHooks& saved);
