/*
 * Stores the session and rollback functions in the hook records of the libraries below netplay, so
 * that they can ask about a session through function pointers alone. One call fills the whole set.
 * Six entries share psx_netplay_active, so a single answer decides the deterministic run, the held
 * presenter, the barred read-backs, the fed ports and the two save-state questions together.
 */
#include "netplay/netplay_hooks.h"

#include "netplay/launcher_netplay_ops.h"
#include "netplay/psx_netplay.h"
#include "runtime/cdrom/cdrom_hooks.h"
#include "runtime/core/core_hooks.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/state/state_services.h"

void netplay_install_hooks()
{
    MachineHooks& h = g_machine_hooks;
    h.deterministic_run = psx_netplay_active;
    h.resimulating = psx_netplay_is_resimulating;
    h.resume_pc_fallback = psx_netplay_rb_sticky_bb_pc;
    g_core_hooks.resume_after_run_end = psx_netplay_rb_recover_null_pc;
    g_core_hooks.resim_snapshot_poll = psx_netplay_poll_snap;
    g_core_hooks.host_frame_held = psx_netplay_active;
    g_cdrom_hooks.command_log_enabled = psx_netplay_cd_bisect_active;
    g_cdrom_hooks.command_log_tick = psx_netplay_sim_tick;
    g_gpu_host_hooks.gpu_readbacks_barred = psx_netplay_active;
    g_host_input_hooks.ports_fed_by_session = psx_netplay_active;
    g_debug_server_hooks.local_states_barred = psx_netplay_active;
    g_state_frontend.machine_shared = psx_netplay_active;
    g_state_frontend.shared_run_host = psx_netplay_is_host;
    netplay_install_launcher_screens();
}
