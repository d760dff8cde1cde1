// The rollback layer of this build: nothing is ever rolled back, held or re-simulated.
#include "netplay/psx_netplay.h"
#include "runtime/machine/cpu_state.h"

// Returns 0 with the output pc unwritten, so the caller must not take a resume address from it
// after this answer.
i32 psx_netplay_rb_recover_null_pc(CPUState*, u32*) { return 0; }
void psx_netplay_rb_flush_resume() {}
int psx_netplay_rb_tip_holding() { return 0; }
int psx_netplay_rb_fmv_media_active() { return 0; }
int psx_netplay_rb_media_kf_busy() { return 0; }
int psx_netplay_rb_active() { return 0; }
int psx_netplay_rb_is_resimulating() { return 0; }
uint32_t psx_netplay_rb_episode_target() { return 0; }
uint32_t psx_netplay_rb_confirmed_remaining() { return 0; }
uint32_t psx_netplay_rb_take_replay_ticks() { return 0; }
// Installed as the machine's resume_pc_fallback hook by netplay_install_hooks, so the machine gets
// 0 whenever it asks for a held pc.
u32 psx_netplay_rb_sticky_bb_pc() { return 0; }

void psx_netplay_rb_cpu_for_present_digest(CPUState* dst, const CPUState* src)
{
    // With either pointer null nothing is written, and a destination that was given keeps its old
    // contents, pc included.
    if (dst == nullptr || src == nullptr)
        return;
    *dst = *src;
    // Contexts that differ in the pc slot alone become equal after this. The copy must be a
    // separate object: with dst and src the same, this line would clear the running context's own
    // pc.
    dst->pc = 0;
}

// These life-cycle calls keep no state, so repeating them or leaving one out changes no later
// answer.
void psx_netplay_rb_bind() {}
void psx_netplay_rb_start() {}
void psx_netplay_rb_shutdown() {}
void psx_netplay_rb_cold_reset() {}
void psx_netplay_rb_poll() {}
void psx_netplay_rb_request_snap() {}
void psx_netplay_rb_clear_fmv_desync_hold() {}
void psx_netplay_rb_request_post_fmv_heal_kf() {}
void psx_netplay_rb_poll_replay_stall() {}
void psx_netplay_rb_pump() {}
void psx_netplay_rb_boot_dig0_note_local() {}
void psx_netplay_rb_boot_dig0_note_peer() {}
void psx_netplay_rb_tip_hold_block_quiet() {}
void psx_netplay_rb_finish_frame() {}
void psx_netplay_rb_ownership_step() {}
int psx_netplay_rb_top_level_resume_active() { return 0; }
// 0 reports that no rewind was begun, which agrees with the resimulating query above: it stays 0
// as well.
int psx_netplay_rb_begin_rewind() { return 0; }
int psx_netplay_rb_tip_extend() { return 0; }
int psx_netplay_rb_rewind_suppressed() { return 0; }
int psx_netplay_rb_fmv_defer_rewind() { return 0; }
int psx_netplay_rb_lockstep_no_invent() { return 0; }
int psx_netplay_rb_fmv_settle_active() { return 0; }
int psx_netplay_rb_fmv_desync_hold() { return 0; }
int psx_netplay_rb_post_fmv_heal_eligible() { return 0; }
int psx_netplay_rb_fmv_episode_unsafe() { return 0; }
int psx_netplay_rb_media_kf_probe_match() { return 0; }
int psx_netplay_rb_media_kf_on_ready() { return 0; }
int psx_netplay_rb_take_promote_sweep() { return 0; }
int psx_netplay_rb_fmv_unlock_grace_active() { return 0; }
int psx_netplay_rb_boot_dig0_gate() { return 0; }
int psx_netplay_rb_tip_hold_invent_slack() { return 0; }
int psx_netplay_rb_tip_hold_rereplay_pending() { return 0; }
int psx_netplay_rb_tip_hold_rereplay_from() { return 0; }
int psx_netplay_rb_tip_runway() { return 0; }
int psx_netplay_rb_ignore_peer_frame_commit() { return 0; }
int psx_netplay_rb_abort_resim_core_mismatch() { return 0; }
int psx_netplay_rb_load_pending() { return 0; }
int psx_netplay_rb_baseline_fork_cap() { return 0; }
// Answers 0, while the session's psx_netplay_poll_admit answers 1, so one cannot stand in for the
// other.
int psx_netplay_rb_try_admit() { return 0; }
int psx_netplay_rb_confirmed_frontier() { return 0; }
int psx_netplay_rb_episode_count() { return 0; }
int psx_netplay_rb_replay_ticks_total() { return 0; }
int psx_netplay_rb_phase() { return 0; }
int psx_netplay_rb_snap_count() { return 0; }
int psx_netplay_rb_rtt_estimate_ms() { return 0; }
