// The frame scheduler of this build: the wire tick is the simulation tick, nothing is
// scheduled, a remote miss is always "handled".
#include "netplay/psx_netplay.h"

uint32_t np_sched_wire_for_sim(uint32_t sim_tick) { return sim_tick; }
int np_sched_real_delay_enabled() { return 1; }
int np_sched_pre_admit() { return 0; }

int np_sched_on_remote_miss(uint32_t, int, int, int, int, const char** reason)
{
    if (reason != nullptr)
        *reason = "stub";
    return 1;
}

const char* np_sched_admit_stall_tag() { return ""; }
void np_sched_bind() {}
void np_sched_reset_session() {}
void np_sched_sync_delay_from_session() {}
void np_sched_note_remote_hit() {}
void np_sched_post_admit() {}
void np_sched_set_admit_stall() {}
void np_sched_clear_admit_stall() {}
void np_sched_note_mispredict() {}
void np_sched_note_episode_boundary() {}
void np_sched_arm_absurd_invent_catchup() {}
void psx_netplay_timesync_on_episode_boundary() {}
