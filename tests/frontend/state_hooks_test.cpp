// The frontend's start-up hands the hooks records to machine state, and machine state's
// calls back to the frontend: the save-state menu opened through machine state's record is
// machine state's own image, and a save's notification from machine state reaches the frontend,
// which tells the menu through the hooks that the slot list changed.
#include <gtest/gtest.h>

#include "frontend/frontend_hooks.h"
#include "frontend/frontend_seams.h"
#include "frontend/frame_speed.h"
#include "frontend/runtime_options.h"
#include "runtime/cdrom/cdrom_hooks.h"
#include "runtime/core/core_hooks.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/host_osd_overlays.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/mods/mod_frontend_hooks.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/state/psx_savestate_menu.h"
#include "runtime/state/state_entries.h"
#include "runtime/state/state_services.h"

namespace {

class StateHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_machine = g_machine_hooks;
        saved_gpu = g_gpu_host_hooks;
        saved_debug = g_debug_server_hooks;
        saved_core = g_core_hooks;
        saved_cdrom = g_cdrom_hooks;
        saved_mods = g_mod_frontend_hooks;
        saved_overlays = g_host_osd_overlays;
        saved_input = g_host_input_hooks;
        saved_state = g_state_frontend;
        frontend_install_hooks();
    }
    void TearDown() override
    {
        psx_savestate_menu_set_state(0, 0);
        machine_hooks_restore(saved_machine);
        g_gpu_host_hooks = saved_gpu;
        g_debug_server_hooks = saved_debug;
        g_core_hooks = saved_core;
        g_cdrom_hooks = saved_cdrom;
        g_mod_frontend_hooks = saved_mods;
        g_host_osd_overlays = saved_overlays;
        g_host_input_hooks = saved_input;
        g_state_frontend = saved_state;
    }
    MachineHooks saved_machine{};
    GpuHostHooks saved_gpu{};
    DebugServerHooks saved_debug{};
    CoreHooks saved_core{};
    CdromHooks saved_cdrom{};
    ModFrontendHooks saved_mods{};
    HostOsdOverlays saved_overlays{};
    HostInputHooks saved_input{};
    StateFrontendHooks saved_state{};
};

TEST_F(StateHooks, TheMenuReachedThroughTheHooksIsMachineStatesAndItsNotificationsReachTheFrontend)
{
    const u32* pixels = nullptr;
    int w = -1, h = -1;
    EXPECT_FALSE(g_gpu_host_hooks.psx_savestate_menu_overlay_image(&pixels, &w, &h));
    g_state_entries.psx_savestate_menu_set_state(1, 4);
    EXPECT_TRUE(g_host_osd_overlays.slot_menu_needs_present());
    ASSERT_TRUE(g_gpu_host_hooks.psx_savestate_menu_overlay_image(&pixels, &w, &h));
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ASSERT_EQ(psx_savestate_menu_dirty(), 0) << "handing out the image drew it";

    g_state_frontend.psx_frontend_on_savestate_notify(0, 4, 1);
    EXPECT_EQ(psx_savestate_menu_dirty(), 1);
}

// The debug server's turbo commands reach the frontend's own switches through the hooks:
// 0 and 1 set a switch, anything else leaves it, and the report reads the counters.
TEST_F(StateHooks, TheTurboSwitchesReachedThroughTheHooksAreTheFrontends)
{
    const int loads = g_turbo_loads_enabled, sink = g_turbo_audio_sink_enabled;
    g_turbo_loads_enabled = 0;
    g_turbo_audio_sink_enabled = 1;
    g_turbo_loads_frames = 31;
    g_turbo_audio_sink_frames = 77;
    FrontendTurboReport r{};
    g_debug_server_hooks.frontend_turbo_switches(1, 2, &r);
    EXPECT_EQ(g_turbo_loads_enabled, 1);
    EXPECT_EQ(g_turbo_audio_sink_enabled, 1);
    EXPECT_EQ(r.loads_enabled, 1);
    EXPECT_EQ(r.loads_frames, 31u);
    EXPECT_EQ(r.sink_enabled, 1);
    EXPECT_EQ(r.sink_frames, 77u);
    g_debug_server_hooks.frontend_turbo_switches(-1, 0, &r);
    EXPECT_EQ(g_turbo_loads_enabled, 1);
    EXPECT_EQ(r.sink_enabled, 0);
    g_turbo_loads_enabled = loads;
    g_turbo_audio_sink_enabled = sink;
}

} // namespace
