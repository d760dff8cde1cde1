// The debug server's command handlers, by family; the table in debug_commands.cpp names
// them. Each takes the request id and the whole request line and answers only by appending
// reply text.
#pragma once

#include "runtime/platform/psx_types.h"

namespace dbgcmd {

// ---- Control ----
void cmd_ping(int id, const char* request);
void cmd_quit(int id, const char* request);
void cmd_pause(int id, const char* request);
void cmd_continue(int id, const char* request);
void cmd_step(int id, const char* request);
void cmd_run_to_frame(int id, const char* request);
void cmd_press(int id, const char* request);
void cmd_set_input(int id, const char* request);
void cmd_clear_input(int id, const char* request);
void cmd_input_route_clear(int id, const char* request);
void cmd_input_route_append(int id, const char* request);
void cmd_input_route_start(int id, const char* request);
void cmd_input_route_stop(int id, const char* request);
void cmd_input_route_status(int id, const char* request);
void cmd_turbo(int id, const char* request);
void cmd_turbo_state(int id, const char* request);
void cmd_savestate(int id, const char* request);
void cmd_savestate_status(int id, const char* request);
void cmd_read_ram(int id, const char* request);
void cmd_write_ram(int id, const char* request);
void cmd_mem_words(int id, const char* request);
void cmd_get_registers(int id, const char* request);
void cmd_lockstep(int id, const char* request);
void cmd_lockstep_func(int id, const char* request);
void cmd_idle_skip(int id, const char* request);
void cmd_game_options(int id, const char* request);
void cmd_xlate(int id, const char* request);

// ---- Trace rings ----
void cmd_fntrace_arm(int id, const char* request);
void cmd_fntrace_arm_clear(int id, const char* request);
void cmd_fntrace_armed(int id, const char* request);
void cmd_fntrace_clear(int id, const char* request);
void cmd_fntrace_dump(int id, const char* request);
void cmd_unknown_dispatch_log(int id, const char* request);
void cmd_bioscall_dump(int id, const char* request);
void cmd_parity_ctl(int id, const char* request);
void cmd_parity_dump(int id, const char* request);
void cmd_devtrace_ctl(int id, const char* request);
void cmd_devtrace_dump(int id, const char* request);
void cmd_event_ring_clear(int id, const char* request);
void cmd_event_ring_tail(int id, const char* request);
void cmd_event_ring_dump(int id, const char* request);
void cmd_audio_events(int id, const char* request);
void cmd_audio_wav(int id, const char* request);
void cmd_audio_stats(int id, const char* request);
void cmd_latency(int id, const char* request);
void cmd_card_read_summary(int id, const char* request);
void cmd_card_read_summary_reset(int id, const char* request);
void cmd_card_data_writes(int id, const char* request);
void cmd_card_data_writes_reset(int id, const char* request);
void cmd_starv_ring(int id, const char* request);
void cmd_freeze_check(int id, const char* request);

// ---- Dispatch, function trace, history and profiling ----
void cmd_dispatch_stats(int id, const char* request);
void cmd_dispatch_check(int id, const char* request);
void cmd_dispatch_tail(int id, const char* request);
void cmd_fn_stats(int id, const char* request);
void cmd_fn_clear(int id, const char* request);
void cmd_fn_disable(int id, const char* request);
void cmd_fn_filter(int id, const char* request);
void cmd_fn_entry_tail(int id, const char* request);
void cmd_fn_entry_dump(int id, const char* request);
void cmd_fn_exit_dump(int id, const char* request);
void cmd_a0_history(int id, const char* request);
void cmd_c0_history(int id, const char* request);
void cmd_history(int id, const char* request);
void cmd_first_failure(int id, const char* request);
void cmd_capture_freeze(int id, const char* request);
void cmd_hle_dump(int id, const char* request);
void cmd_chain_trace(int id, const char* request);
void cmd_synth_recurse(int id, const char* request);
void cmd_ce_profile(int id, const char* request);
void cmd_stack_profile(int id, const char* request);
void cmd_phase_profile(int id, const char* request);
void cmd_phase_hot(int id, const char* request);

// ---- Write traces ----
void cmd_wtrace_range(int id, const char* request);
void cmd_wtrace_add(int id, const char* request);
void cmd_wtrace_del(int id, const char* request);
void cmd_wtrace_disarm_all(int id, const char* request);
void cmd_wtrace_ranges(int id, const char* request);
void cmd_wtrace_dump(int id, const char* request);
void cmd_wtrace_stats(int id, const char* request);
void cmd_wtrace_clear(int id, const char* request);
void cmd_wtrace_all_dump(int id, const char* request);
void cmd_wtrace_all_stats(int id, const char* request);
void cmd_wtrace_all_reset(int id, const char* request);
void cmd_wtrace_trans_dump(int id, const char* request);
void cmd_wtrace_trans_stats(int id, const char* request);
void cmd_wtrace_trans_reset(int id, const char* request);
void cmd_wtrace_boot_dump(int id, const char* request);
void cmd_wtrace_boot_summary(int id, const char* request);
void cmd_wtrace_boot_stats(int id, const char* request);
void cmd_wtrace_boot_clear(int id, const char* request);

// ---- I/O register traces ----
void cmd_rtrace_arm(int id, const char* request);
void cmd_rtrace_ranges(int id, const char* request);
void cmd_rtrace_stats(int id, const char* request);
void cmd_rtrace_dump(int id, const char* request);
void cmd_rtrace_clear(int id, const char* request);
void cmd_mmio_dump(int id, const char* request);
void cmd_mmio_clear(int id, const char* request);
void cmd_record_reads_dump(int id, const char* request);

// ---- Thread, context and restore traces ----
void cmd_thread_trace(int id, const char* request);
void cmd_thread_trace_clear(int id, const char* request);
void cmd_thread_ctx_ring(int id, const char* request);
void cmd_sp_ring(int id, const char* request);
void cmd_restore_trace(int id, const char* request);
void cmd_restore_trace_window(int id, const char* request);
void cmd_restore_trace_clear(int id, const char* request);
void cmd_probe_trace(int id, const char* request);
void cmd_probe_clear(int id, const char* request);

// ---- Saved-register trace ----
void cmd_sreg_trace_dump(int id, const char* request);
void cmd_sreg_trace_find(int id, const char* request);
void cmd_sreg_trace_stats(int id, const char* request);
void cmd_sreg_trace_clear(int id, const char* request);

// ---- PC probes, cycle watch and call focus ----
void cmd_pc_probe_arm(int id, const char* request);
void cmd_pc_probe_dump(int id, const char* request);
void cmd_pc_probe_clear(int id, const char* request);
void cmd_cyc_watch(int id, const char* request);
void cmd_cyc_watch_dump(int id, const char* request);
void cmd_cyc_watch_clear(int id, const char* request);
void cmd_call_focus_dump(int id, const char* request);
void cmd_call_focus_stats(int id, const char* request);
void cmd_call_focus_reset(int id, const char* request);

// ---- Call/return and value watches ----
void cmd_callret_watch(int id, const char* request);
void cmd_ra_load_watch(int id, const char* request);
void cmd_s3_smear_watch(int id, const char* request);
void cmd_watch(int id, const char* request);
void cmd_unwatch(int id, const char* request);
void cmd_d44_ring(int id, const char* request);
void cmd_xprobe_arm(int id, const char* request);
void cmd_xprobe_watch(int id, const char* request);
void cmd_xprobe(int id, const char* request);

// ---- CD-ROM and DMA ----
void cmd_cd_overwrite(int id, const char* request);
// Lists CD DMA log entries oldest first from the newest "tail" (256 by default), then drops those
// outside "lba_lo" to "lba_hi", both inclusive and both open when negative. "max_entries" stops
// the listing after that many matches. "count" in the reply is the size of the window searched,
// not the number of entries listed, so the two differ as soon as a filter drops something.
void cmd_cd_read_log(int id, const char* request);
// "count" asks for up to that many read bursts, 32 by default and limited to 1 through the ring's
// size. The reply also carries the burst total and the current instant-read setting, so a client
// can relate the measured bursts to the rate now in force without a second request.
void cmd_cdrom_bursts(int id, const char* request);
// Newest first. "count" (128 by default) limits the entries that pass the filter, so a search by
// "frame_lo" and "frame_hi" walks back through the whole ring until it has enough matches. This
// differs from cmd_cdrom_trace_dump, where the count picks the window before frames are tested.
void cmd_cdrom_command_history(int id, const char* request);
// Clears the command ring alone; the register trace and the sector history have clear commands of
// their own. The request text is not read, but the parameter stays so that the handler keeps the
// signature the command table needs.
void cmd_cdrom_command_history_clear(int id, const char* request);
// Sets the instant-read rate when "n" is above zero and otherwise just reports it, so a missing,
// zero or negative "n" is a plain query. The value in the reply is read back after the set, which
// shows the client what is really in effect.
void cmd_cdrom_instant_rate(int id, const char* request);
// Returns bytes of the last sector as hex text. "offset" starts at 0 and negative values are
// raised to 0; "len" is 128 by default and limited to 1 through 2340. The reply's "len" is the
// number of bytes actually copied, which may be less than asked and may be 0, in which case "hex"
// is empty.
void cmd_cdrom_sector_dump(int id, const char* request);
// Newest first, up to "count" matches (64 by default), with an optional "lba" filter. To look for
// LBA 150 send the bare number 150 or the quoted text "0x96"; the quoted text "150" looks for LBA
// 336 instead. Without "lba", sectors of any address are listed.
void cmd_cdrom_sector_history(int id, const char* request);
// Clears the sector history alone. The last-sector copy that cmd_cdrom_sector_dump reads is
// fetched through a different call.
void cmd_cdrom_sector_history_clear(int id, const char* request);
// Takes no request fields. All values come from one snapshot structure, so the registers, counters
// and pending command in a reply belong to the same call; the last sector's address and size are
// included, but its bytes need cmd_cdrom_sector_dump.
void cmd_cdrom_state(int id, const char* request);
// Reports the timing statistics. "reset" must be exactly 1 to take effect, and it acts before the
// statistics are gathered, so a resetting request answers with the state after the reset. A client
// that wants the old figures must ask for them first.
void cmd_cdrom_timing(int id, const char* request);
// Lists timing records oldest first from the newest "tail" (1024 by default). The "lba_lo" and
// "lba_hi" bounds are applied inside that window, so a sector read long ago needs a larger tail as
// well as the right bounds. The reply holds no count of the listed entries.
void cmd_cdrom_timing_dump(int id, const char* request);
// Clears the register trace alone, leaving the command and sector histories to their own commands.
void cmd_cdrom_trace_clear(int id, const char* request);
// Oldest first over the newest "count" records (256 by default). The frame bounds are tested after
// the window is chosen, so asking for an old frame with a small count can give an empty list even
// though the ring still holds it. "emitted" says how many entries the reply contains.
void cmd_cdrom_trace_dump(int id, const char* request);
// By default the walk starts at the oldest record held and stops after "count" matches, which
// shows the earliest transfers. A nonzero "newest" starts it at the last "count" records instead.
// Both orders run forward in time, and the frame bounds are compared with the frame in which the
// transfer started.
void cmd_dma_cdrom_history(int id, const char* request);
// Reports DPCR, DICR and the state of the DMA channels as they stand now. There are no request
// fields; past activity is in cmd_dma_trace_dump and, for transfers from the drive, in
// cmd_dma_cdrom_history.
void cmd_dma_state(int id, const char* request);
// Clears the DMA event trace through the DMA controller's own call; the CD-ROM transfer records
// are read from a separate ring.
void cmd_dma_trace_clear(int id, const char* request);
// Oldest first over the newest "count" events (256 by default), for whichever channels they
// concern: there is no channel or frame filter, so a client picks by the "ch" and "frame" members
// itself. A start and its completion are separate entries.
void cmd_dma_trace_dump(int id, const char* request);

// ---- Sound, movies and load acceleration ----
void cmd_spu_status(int id, const char* request);
void cmd_spu_voices(int id, const char* request);
void cmd_spu_ram(int id, const char* request);
void cmd_spu_events(int id, const char* request);
void cmd_spu_events_reset(int id, const char* request);
void cmd_mdec_state(int id, const char* request);
void cmd_mdec_trace(int id, const char* request);
void cmd_mdec_trace_clear(int id, const char* request);
void cmd_fmv_state(int id, const char* request);
void cmd_turbo_loads(int id, const char* request);
void cmd_turbo_audio_sink(int id, const char* request);
void cmd_warm_cd_route(int id, const char* request);
void cmd_data_shards(int id, const char* request);
void cmd_vsync_query_hle(int id, const char* request);

// ---- Renderer, widescreen and presentation ----
void cmd_gl_wide_fast(int id, const char* request);
void cmd_gl_interp(int id, const char* request);
void cmd_gl_ws_ablate(int id, const char* request);
void cmd_gl_vram_diff(int id, const char* request);
void cmd_gl_fbo_peek(int id, const char* request);
void cmd_gl_present_ring(int id, const char* request);
void cmd_gl_coh_ring(int id, const char* request);
void cmd_frame_perf(int id, const char* request);
void cmd_vk_perf(int id, const char* request);
void cmd_ws_dome(int id, const char* request);
void cmd_ws_dome_probe(int id, const char* request);
void cmd_ws_far_threshold(int id, const char* request);
void cmd_ws_dbg_stretch(int id, const char* request);
void cmd_ws_backdrop_stretch(int id, const char* request);
void cmd_ws_backdrop_margin(int id, const char* request);
void cmd_ws_backdrop_ring(int id, const char* request);
void cmd_ws_nw(int id, const char* request);
void cmd_ws_census(int id, const char* request);
void cmd_ws_aspect(int id, const char* request);
void cmd_ws_hud_mode(int id, const char* request);
void cmd_ws_margin(int id, const char* request);
void cmd_ws_aspect_cone_site(int id, const char* request);
void cmd_ws_ui_groups(int id, const char* request);
void cmd_qmv6_freshfix(int id, const char* request);
void cmd_scanline(int id, const char* request);
void cmd_present_shot(int id, const char* request);
void cmd_present_shot_seq(int id, const char* request);
void cmd_present_ring(int id, const char* request);
void cmd_present_screenshot(int id, const char* request);
void cmd_screenshot_file(int id, const char* request);
void cmd_screenshot_hires(int id, const char* request);
void cmd_wide_shot(int id, const char* request);
void cmd_wide_full(int id, const char* request);
void cmd_dump_buffer(int id, const char* request);

// ---- Guest code: overlays, autocompile, dirty RAM ----
void cmd_overlay_rescan(int id, const char* request);
void cmd_overlay_loader_status(int id, const char* request);
void cmd_overlay_candidates(int id, const char* request);
void cmd_overlay_native_ring(int id, const char* request);
void cmd_overlay_irq_suppress_on(int id, const char* request);
void cmd_overlay_irq_suppress_off(int id, const char* request);
void cmd_overlay_irq_ratelimit(int id, const char* request);
void cmd_overlay_native_event_granularity(int id, const char* request);
void cmd_overlay_diff_on(int id, const char* request);
void cmd_overlay_diff_off(int id, const char* request);
void cmd_overlay_shadow_dump(int id, const char* request);
void cmd_overlay_shadow_detail(int id, const char* request);
void cmd_overlay_fp_dump(int id, const char* request);
void cmd_overlay_native_on(int id, const char* request);
void cmd_overlay_native_off(int id, const char* request);
void cmd_overlay_native_block(int id, const char* request);
void cmd_overlay_cps_probe(int id, const char* request);
void cmd_overlay_capture_dump(int id, const char* request);
void cmd_overlay_dump(int id, const char* request);
void cmd_autocompile_status(int id, const char* request);
void cmd_autocompile_run(int id, const char* request);
void cmd_load_transitions(int id, const char* request);
void cmd_dirty_ram_stats(int id, const char* request);
void cmd_dirty_ram_unsupported(int id, const char* request);
void cmd_dirty_insn_log(int id, const char* request);
void cmd_dirty_flow_log(int id, const char* request);
void cmd_dirty_block_log(int id, const char* request);
void cmd_dirty_insn_dump_file(int id, const char* request);
void cmd_dirty_block_dump_file(int id, const char* request);
void cmd_dirty_insn_gate(int id, const char* request);
void cmd_insn_freeze(int id, const char* request);
void cmd_insn_freeze_status(int id, const char* request);
void cmd_insn_freeze_target(int id, const char* request);
void cmd_insn_freeze_snapshot(int id, const char* request);
void cmd_dirty_break_range(int id, const char* request);
void cmd_dirty_break_clear(int id, const char* request);
void cmd_dirty_break_state(int id, const char* request);
void cmd_kernel_bless(int id, const char* request);
// ---- Interrupts, timers and the BIOS ----
void cmd_irq_state(int id, const char* request);
void cmd_imask_trace(int id, const char* request);
void cmd_irqctx_ring(int id, const char* request);
void cmd_timers_state(int id, const char* request);
void cmd_cycles_to_next_event(int id, const char* request);
void cmd_vblank_rate(int id, const char* request);
void cmd_bios_info(int id, const char* request);
void cmd_evcb_walk_stats(int id, const char* request);
void cmd_evcb_walk_dump(int id, const char* request);
void cmd_evcb_snapshot(int id, const char* request);

// ---- Serial port, pads and memory cards ----
void cmd_sio_state(int id, const char* request);
void cmd_sio_trace(int id, const char* request);
void cmd_sio_trace_window(int id, const char* request);
void cmd_sio_irq_dump(int id, const char* request);
void cmd_sio_irq_window(int id, const char* request);
void cmd_sio_burst_stats(int id, const char* request);
void cmd_sio_arm_audit(int id, const char* request);
void cmd_sio_pc_trace(int id, const char* request);
void cmd_sio_pc_window(int id, const char* request);
void cmd_sio_ctrl_reg_trace(int id, const char* request);
void cmd_sio_ctrl_reg_window(int id, const char* request);
void cmd_sio_ctrl_reg_clear(int id, const char* request);
void cmd_pace_state(int id, const char* request);
void cmd_pad_status(int id, const char* request);
void cmd_mc_status(int id, const char* request);
void cmd_card_handoff(int id, const char* request);
void cmd_card_txn_dump(int id, const char* request);
void cmd_card_mgr_trace(int id, const char* request);
void cmd_card_mgr_clear(int id, const char* request);
void cmd_card_trace_dump(int id, const char* request);
void cmd_card_buffer_dump(int id, const char* request);

// ---- GPU, GTE and frame records ----
void cmd_gpu_state(int id, const char* request);
void cmd_gpu_ring_stats(int id, const char* request);
void cmd_gpu_opcodes(int id, const char* request);
void cmd_gpu_frame_dump(int id, const char* request);
void cmd_gp1_dump(int id, const char* request);
void cmd_vram_peek(int id, const char* request);
void cmd_capture_quads(int id, const char* request);
void cmd_get_quads(int id, const char* request);
void cmd_gte_state(int id, const char* request);
void cmd_gte_latch_dump(int id, const char* request);
void cmd_gte_frame_stats(int id, const char* request);
void cmd_gte_intpl_dump(int id, const char* request);
void cmd_gte_ring_dump(int id, const char* request);
void cmd_pgxp(int id, const char* request);
void cmd_geom_correction(int id, const char* request);
void cmd_frame(int id, const char* request);
void cmd_get_frame(int id, const char* request);
void cmd_frame_timeseries(int id, const char* request);
void cmd_frame_range(int id, const char* request);
void cmd_frame_fingerprint(int id, const char* request);
void cmd_record_frame(int id, const char* request);
void cmd_record_frame_dump(int id, const char* request);
void cmd_read_frame_ram(int id, const char* request);
void cmd_set_snapshot(int id, const char* request);
void cmd_get_snapshots(int id, const char* request);
void cmd_display_ring_stats(int id, const char* request);
void cmd_display_ring_get(int id, const char* request);
void cmd_display_ring_aux(int id, const char* request);
void cmd_disp_ring(int id, const char* request);

} // namespace dbgcmd

// The input steering the control commands set, as the pad sampler would read it: the
// button override for this frame (0xFFFFFFFF for none; a timed press counts down one frame
// per call), the four stick bytes (1 while overridden), the turbo flag.
// Records the function-entry ring has taken.
u64 debug_fn_entry_total();

// Because a timed press loses one frame per call, this belongs to the pad sampler, once per frame.
// An extra call from a status display would shorten the press: a press of 10 frames sampled twice
// per frame would last 5. Use debug_server_input_override_view to look without using up frames.
u32 debug_server_get_input_override();
// The caller must supply room for four bytes. Test the result before using them, since 1 is what
// says that the override applies.
int debug_server_get_axis_override(u8* sticks);
// Reports the flag alone; unlike the button override, it has no frame count attached.
int debug_server_turbo_enabled();
// The button override as set (-1 for none) with its frames left, the four override stick
// bytes and whether they apply; reading changes nothing.
void debug_server_input_override_view(i32* buttons, i32* frames, u8* axes, int* axes_valid);

// Server start: the event-callback walk ring is allocated (once) and its counters start
// from 0.
void debug_evcb_ring_start();
