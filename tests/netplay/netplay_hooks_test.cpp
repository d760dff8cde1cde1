// Netplay's answers in the lower libraries' records: every neutral question is answered by
// the session function that stands for it, and the launcher's record holds the screens.
#include <gtest/gtest.h>

#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "netplay/launcher_netplay_view.h"
#include "netplay/netplay_hooks.h"
#include "netplay/psx_netplay.h"
#include "runtime/cdrom/cdrom_hooks.h"
#include "runtime/core/core_hooks.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/state/state_services.h"

namespace {

// Installing netplay's hooks must put the right function into each slot of the lower libraries'
// global records and of the launcher's screen record. The test copies the records, checks that the
// install has not happened yet, runs it, compares function addresses slot by slot, and puts the
// copies back. Comparing addresses needs no running session and catches two slots of the same
// signature being swapped.
TEST(NetplayHooks, EachLowerRecordAsksTheSessionThroughItsOwnEntry)
{
    // Copies by value, taken before the install, because the records are global and other tests in
    // the program read them too.
    const MachineHooks machine = g_machine_hooks;
    const CoreHooks core = g_core_hooks;
    const CdromHooks cdrom = g_cdrom_hooks;
    const GpuHostHooks gpu = g_gpu_host_hooks;
    const HostInputHooks input = g_host_input_hooks;
    const DebugServerHooks debug = g_debug_server_hooks;
    const StateFrontendHooks state = g_state_frontend;
    const LauncherNetplayScreens screens = g_launcher_netplay_screens;
    // If the slot already held the session's function, the checks below would pass even with an
    // install that did nothing. Stopping here is harmless, as nothing has been changed yet.
    ASSERT_NE(g_machine_hooks.deterministic_run, &psx_netplay_active) << "unfilled before the install";

    netplay_install_hooks();
    EXPECT_EQ(g_machine_hooks.deterministic_run, &psx_netplay_active);
    EXPECT_EQ(g_machine_hooks.resimulating, &psx_netplay_is_resimulating);
    EXPECT_EQ(g_machine_hooks.resume_pc_fallback, &psx_netplay_rb_sticky_bb_pc);
    EXPECT_EQ(g_core_hooks.resume_after_run_end, &psx_netplay_rb_recover_null_pc);
    EXPECT_EQ(g_core_hooks.resim_snapshot_poll, &psx_netplay_poll_snap);
    // Several slots share psx_netplay_active: each library asks its own question, and a running
    // session is the answer to all of them.
    EXPECT_EQ(g_core_hooks.host_frame_held, &psx_netplay_active);
    EXPECT_EQ(g_cdrom_hooks.command_log_enabled, &psx_netplay_cd_bisect_active);
    EXPECT_EQ(g_cdrom_hooks.command_log_tick, &psx_netplay_sim_tick);
    EXPECT_EQ(g_gpu_host_hooks.gpu_readbacks_barred, &psx_netplay_active);
    EXPECT_EQ(g_host_input_hooks.ports_fed_by_session, &psx_netplay_active);
    EXPECT_EQ(g_debug_server_hooks.local_states_barred, &psx_netplay_active);
    EXPECT_EQ(g_state_frontend.machine_shared, &psx_netplay_active);
    EXPECT_EQ(g_state_frontend.shared_run_host, &psx_netplay_is_host);
    EXPECT_EQ(g_launcher_netplay_screens.start, &np_start);
    EXPECT_EQ(g_launcher_netplay_screens.available, &np_available);
    EXPECT_EQ(g_launcher_netplay_screens.draw_view, &draw_netplay);
    EXPECT_EQ(g_launcher_netplay_screens.draw_dialogs, &draw_netplay_dialogs);
    EXPECT_EQ(g_launcher_netplay_screens.draw_host_modal, &draw_netplay_host_modal);
    EXPECT_EQ(g_launcher_netplay_screens.draw_room_modal, &draw_netplay_room_modal);
    EXPECT_EQ(g_launcher_netplay_screens.host_lobby, &np_host_lobby);
    EXPECT_EQ(g_launcher_netplay_screens.open_network_settings, &np_open_network_settings);
    EXPECT_EQ(g_launcher_netplay_screens.refresh, &np_refresh);

    // The EXPECT checks above don't leave the function when they fail, so the restore is reached
    // either way. The machine record goes back through its own function, the others by plain
    // assignment.
    machine_hooks_restore(machine);
    g_core_hooks = core;
    g_cdrom_hooks = cdrom;
    g_gpu_host_hooks = gpu;
    g_host_input_hooks = input;
    g_debug_server_hooks = debug;
    g_state_frontend = state;
    g_launcher_netplay_screens = screens;
}

} // namespace
