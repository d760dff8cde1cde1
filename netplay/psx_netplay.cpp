// The session layer of this build: no transport behind it, so a session never starts and
// is never active; every query answers "nothing is happening".
#include <cstdio>

#include "netplay/psx_netplay.h"

i32 psx_netplay_active() { return 0; }
int psx_netplay_is_running() { return 0; }
const char* psx_netplay_transport_name() { return "none"; }
// -1 and not 0, because 0 is a real slot number: it is the default local_slot of PsxNetplayConfig.
int psx_netplay_local_slot() { return -1; }
int psx_netplay_input_player() { return 0; }
u32 psx_netplay_sim_tick() { return 0; }
int psx_netplay_start(const PsxNetplayConfig*) { return -1; }
void psx_netplay_shutdown() {}
void psx_netplay_cold_reset() {}
void psx_netplay_stage_local(const PsxNetPad*) {}
void psx_netplay_pad_trace_dev(int, int, int, uint16_t) {}
void psx_netplay_on_rb_snap_loaded() {}
int psx_netplay_cd_bisect_active() { return 0; }
int psx_netplay_needs_local_sample() { return 0; }
// None of the three outputs is written, so a caller can use them only after a non-zero answer.
int psx_netplay_input_desync(uint32_t*, uint32_t*, uint32_t*) { return 0; }
int psx_netplay_peer_disconnected(int) { return 0; }
void psx_netplay_touch_peer_liveness() {}
int psx_netplay_running_liveness_timeout_ms() { return 1500; }
void psx_netplay_bind_guest_saves() {}
void psx_netplay_bind_cpu(CPUState*) {}
int psx_netplay_is_host() { return 0; }
int psx_netplay_request_save(int) { return 0; }
int psx_netplay_request_load(int) { return 0; }
int psx_netplay_in_load_barrier() { return 0; }
int psx_netplay_consume_load_apply_failed() { return 0; }
void psx_netplay_pump() {}
// Unlike the neighbouring queries this one answers 1: the barrier is open, so a frame loop that
// waits for admission goes straight on.
int psx_netplay_poll_admit() { return 1; }
void psx_netplay_finish_frame() {}
int psx_netplay_catchup_budget() { return 0; }
void psx_netplay_catchup_consume_frame() {}
void psx_netplay_wait_recv(int) {}

void psx_netplay_admit_wait_info(char* text, size_t size, uint32_t* sim, int* lead)
{
    // Each output is optional and handled by itself. A short buffer gets a cut but terminated
    // text: a size of 3 leaves "of".
    if (text != nullptr && size > 0)
        std::snprintf(text, size, "%s", "off");
    if (sim != nullptr)
        *sim = 0;
    if (lead != nullptr)
        *lead = 0;
}

void psx_netplay_poll_snap(CPUState*, u32) {}
int psx_netplay_is_resimulating() { return 0; }

int psx_netplay_live_pad_buttons(uint16_t* buttons)
{
    // PlayStation pad bits read 0 while a button is held, so all 16 bits set means nothing is
    // pressed. The 0 result still tells that no session supplied the sample.
    if (buttons != nullptr)
        *buttons = 0xFFFF;
    return 0;
}

int psx_netplay_remote_lead() { return 0; }
uint32_t psx_netplay_resolved_through() { return 0; }
uint32_t psx_netplay_hash_confirm_through() { return 0; }
int psx_netplay_rollback_mode() { return 0; }
int psx_netplay_ice_failed() { return 0; }
// A fixed figure equal to the default input_delay of PsxNetplayConfig; it does not follow the
// delay a configuration asks for.
int psx_netplay_input_delay() { return 2; }
void psx_netplay_diag_tick() {}
void psx_netplay_hc_fork_recovery_restart() {}
void psx_netplay_hc_fork_recovery_clear() {}
void psx_netplay_cd_bisect_arm() {}
