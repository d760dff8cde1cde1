// The interfaces of the netplay implementation the runtime is written against: the
// session, its rollback layer, its frame scheduler and the lobby client. This build has no
// transport, lockstep, rollback or lobby behind them: each function gives a fixed answer,
// so no session ever starts (psx_netplay_start refuses with -1), none is active and the
// lobby never connects. A real implementation replaces these four files as a whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

struct CPUState;
struct PsxNetPad;
struct PsxNetplayConfig;

// ---- Session ----
// Whether a session runs: the answer netplay gives the lower libraries' neutral questions
// (a deterministic run, no read-backs, a held presenter, ports fed by the session, no
// local states), through their records (netplay_hooks.h).
i32 psx_netplay_active();
int psx_netplay_is_running();
const char* psx_netplay_transport_name();  // "ice" prints the peer as "(ice)"
int psx_netplay_local_slot();               // -1: none
int psx_netplay_input_player();
u32 psx_netplay_sim_tick();
int psx_netplay_start(const PsxNetplayConfig* config);  // 0 when the session started
void psx_netplay_shutdown();
void psx_netplay_cold_reset();
void psx_netplay_stage_local(const PsxNetPad* pad);
void psx_netplay_pad_trace_dev(int player, int fallback, int start_held, uint16_t buttons);
void psx_netplay_on_rb_snap_loaded();
int psx_netplay_cd_bisect_active();
int psx_netplay_needs_local_sample();
int psx_netplay_input_desync(uint32_t* tick, uint32_t* local, uint32_t* remote);
int psx_netplay_peer_disconnected(int liveness_timeout_ms);
void psx_netplay_touch_peer_liveness();
int psx_netplay_running_liveness_timeout_ms();
void psx_netplay_bind_guest_saves();
void psx_netplay_bind_cpu(CPUState* ctx);
int psx_netplay_is_host();
int psx_netplay_request_save(int slot);
int psx_netplay_request_load(int slot);
int psx_netplay_in_load_barrier();
int psx_netplay_consume_load_apply_failed();
void psx_netplay_pump();
int psx_netplay_poll_admit();
void psx_netplay_finish_frame();
int psx_netplay_catchup_budget();
void psx_netplay_catchup_consume_frame();
void psx_netplay_wait_recv(int ms);
// Why the barrier waits: a text (at most size - 1 characters), the tick and the lead.
void psx_netplay_admit_wait_info(char* text, size_t size, uint32_t* sim, int* lead);
void psx_netplay_poll_snap(CPUState* ctx, u32 resume_pc);
int psx_netplay_is_resimulating();
int psx_netplay_live_pad_buttons(uint16_t* buttons);
int psx_netplay_remote_lead();
uint32_t psx_netplay_resolved_through();
uint32_t psx_netplay_hash_confirm_through();
int psx_netplay_rollback_mode();
int psx_netplay_ice_failed();
int psx_netplay_input_delay();
void psx_netplay_diag_tick();
void psx_netplay_hc_fork_recovery_restart();
void psx_netplay_hc_fork_recovery_clear();
void psx_netplay_cd_bisect_arm();

// ---- Rollback ----
i32 psx_netplay_rb_recover_null_pc(CPUState* ctx, u32* out_pc);
void psx_netplay_rb_flush_resume();
int psx_netplay_rb_tip_holding();
int psx_netplay_rb_fmv_media_active();
int psx_netplay_rb_media_kf_busy();
int psx_netplay_rb_active();
int psx_netplay_rb_is_resimulating();
uint32_t psx_netplay_rb_episode_target();
uint32_t psx_netplay_rb_confirmed_remaining();
uint32_t psx_netplay_rb_take_replay_ticks();
u32 psx_netplay_rb_sticky_bb_pc();
// The CPU context copied whole with the copy's pc slot cleared (both must be given).
void psx_netplay_rb_cpu_for_present_digest(CPUState* dst, const CPUState* src);
void psx_netplay_rb_bind();
void psx_netplay_rb_start();
void psx_netplay_rb_shutdown();
void psx_netplay_rb_cold_reset();
void psx_netplay_rb_poll();
void psx_netplay_rb_request_snap();
void psx_netplay_rb_clear_fmv_desync_hold();
void psx_netplay_rb_request_post_fmv_heal_kf();
void psx_netplay_rb_poll_replay_stall();
void psx_netplay_rb_pump();
void psx_netplay_rb_boot_dig0_note_local();
void psx_netplay_rb_boot_dig0_note_peer();
void psx_netplay_rb_tip_hold_block_quiet();
void psx_netplay_rb_finish_frame();
void psx_netplay_rb_ownership_step();
int psx_netplay_rb_top_level_resume_active();
int psx_netplay_rb_begin_rewind();
int psx_netplay_rb_tip_extend();
int psx_netplay_rb_rewind_suppressed();
int psx_netplay_rb_fmv_defer_rewind();
int psx_netplay_rb_lockstep_no_invent();
int psx_netplay_rb_fmv_settle_active();
int psx_netplay_rb_fmv_desync_hold();
int psx_netplay_rb_post_fmv_heal_eligible();
int psx_netplay_rb_fmv_episode_unsafe();
int psx_netplay_rb_media_kf_probe_match();
int psx_netplay_rb_media_kf_on_ready();
int psx_netplay_rb_take_promote_sweep();
int psx_netplay_rb_fmv_unlock_grace_active();
int psx_netplay_rb_boot_dig0_gate();
int psx_netplay_rb_tip_hold_invent_slack();
int psx_netplay_rb_tip_hold_rereplay_pending();
int psx_netplay_rb_tip_hold_rereplay_from();
int psx_netplay_rb_tip_runway();
int psx_netplay_rb_ignore_peer_frame_commit();
int psx_netplay_rb_abort_resim_core_mismatch();
int psx_netplay_rb_load_pending();
int psx_netplay_rb_baseline_fork_cap();
int psx_netplay_rb_try_admit();
int psx_netplay_rb_confirmed_frontier();
int psx_netplay_rb_episode_count();
int psx_netplay_rb_replay_ticks_total();
int psx_netplay_rb_phase();
int psx_netplay_rb_snap_count();
int psx_netplay_rb_rtt_estimate_ms();

// ---- Frame scheduler ----
uint32_t np_sched_wire_for_sim(uint32_t sim_tick);
int np_sched_real_delay_enabled();
int np_sched_pre_admit();
// Non-zero when the miss is handled; *reason names why.
int np_sched_on_remote_miss(uint32_t sim_tick, int slot, int lead, int delay, int budget, const char** reason);
const char* np_sched_admit_stall_tag();
void np_sched_bind();
void np_sched_reset_session();
void np_sched_sync_delay_from_session();
void np_sched_note_remote_hit();
void np_sched_post_admit();
void np_sched_set_admit_stall();
void np_sched_clear_admit_stall();
void np_sched_note_mispredict();
void np_sched_note_episode_boundary();
void np_sched_arm_absurd_invent_catchup();
void psx_netplay_timesync_on_episode_boundary();

// ---- Lobby client ----
// PSX_NET_LOBBY_URL when set and non-empty, else the built-in endpoint.
const char* psx_lobby_default_url();
void psx_lobby_pump();
void psx_lobby_set_disc_fp(const char* fingerprint);
int psx_lobby_set_ready(int ready);
void psx_lobby_clear_launch_pending();
void psx_lobby_disconnect();
int psx_lobby_connect(const char* url);
int psx_lobby_create(const char* name);
int psx_lobby_join(const char* lobby_id);
int psx_lobby_leave();
int psx_lobby_kick(const char* player_id);
int psx_lobby_move_member(const char* player_id, int slot);
int psx_lobby_set_match_caps(const void* caps);
int psx_lobby_member_latency_ms(int index);
int psx_lobby_send_signal(const char* player_id, const char* payload);
int psx_lobby_request_turn_credentials();
int psx_lobby_request_start();
int psx_lobby_connected();
int psx_lobby_connecting();
int psx_lobby_list_count();
int psx_lobby_list_get(int index, void* out);
int psx_lobby_in_lobby();
int psx_lobby_is_host();
int psx_lobby_member_count();
int psx_lobby_member_get(int index, void* out);
int psx_lobby_member_is_host(int index);
int psx_lobby_poll_signal(void* out);
int psx_lobby_local_ready();
int psx_lobby_all_ready();
int psx_lobby_launch_pending();
const char* psx_lobby_display_name();
const char* psx_lobby_player_id();
const char* psx_lobby_disc_fp();
const char* psx_lobby_host_player_id();
const char* psx_lobby_game_version();
// Zero-filled records.
const void* psx_lobby_join_info();
const void* psx_lobby_match_caps();
const void* psx_lobby_turn_credentials();
const void* psx_lobby_bios_offer();
// "virezazi" into a buffer of more than 8 bytes: 0; else -1.
int psx_lobby_settle_session_bios(char* text, size_t size);
void psx_lobby_set_display_name(const char* name);
void psx_lobby_request_list();
void psx_lobby_set_game_identity(const char* identity);
void psx_lobby_set_max_slots(int slots);
void psx_lobby_resume_waiting_room_rtt();
void psx_lobby_clear_signals();
void psx_lobby_set_ice_signal_accept(int accept);
void psx_lobby_set_bios_offer(const void* offer);
