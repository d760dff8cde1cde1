// The machine's upward hooks: while no owner filled them they answer as the feature would
// while it is off, and a reset puts back what a test filled.
#include <gtest/gtest.h>

#include "runtime/machine/machine_hooks.h"

namespace {

int s_calls = 0;
i32 netplay_on() { return ++s_calls, 1; }

TEST(MachineHooks, UnfilledHooksAnswerNone)
{
    const MachineHooks none = machine_hooks_none();
    EXPECT_EQ(none.fntrace_is_game_started(), 0);
    EXPECT_EQ(none.event_ring_record(5, 1), 1) << "the mode recorded: translated code";
    EXPECT_EQ(none.event_ring_record_aux(5, 1, 7), 1);
    EXPECT_EQ(none.card_data_writes_check(0x80010000, 0x12, 1), 0);
    EXPECT_EQ(none.crash_trace_dispatch_seq_get(), 0u);
    EXPECT_EQ(none.psx_netplay_active(), 0);
    u32 pc = 0x1234;
    EXPECT_EQ(none.psx_netplay_rb_recover_null_pc(nullptr, &pc), 0);
    EXPECT_EQ(pc, 0x1234u) << "no recovery pc is handed out";
    EXPECT_EQ(none.psx_mod_set_disc_speed(2, 0), 0) << "the mod setters refuse";
    EXPECT_EQ(none.savestate_request_save(3), 0);
    EXPECT_EQ(none.savestate_slot_exists(3), 0);
    EXPECT_EQ(none.psx_selfcheck_enabled(), 0);
    EXPECT_EQ(none.psx_rewind_slide(), 0.0f);
    EXPECT_EQ(none.mod_runtime_on_dispatch, nullptr) << "the per-dispatch hook is tested, not called";
    EXPECT_EQ(none.fntrace_record, nullptr) << "the dispatch loop runs the entry steps itself";
    char shot[8] = "x";
    EXPECT_EQ(none.present_shot_take(shot, sizeof shot), 0);
    EXPECT_EQ(none.present_shot_pending(), 0);

    // The image hooks hand out no image: null pixels and a 0 x 0 size.
    const u32 dummy = 0;
    const u32* pixels = &dummy;
    int w = 5, h = 5;
    EXPECT_FALSE(none.psx_rewind_overlay_image(&pixels, &w, &h));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    pixels = &dummy;
    w = h = 5;
    EXPECT_EQ(none.host_osd_image(&pixels, &w, &h), 0);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(none.host_osd_volume_image(nullptr, nullptr, nullptr), 0) << "null outputs are allowed";
}

TEST(MachineHooks, AFilledHookIsCalledUntilTheRecordIsReset)
{
    const MachineHooks saved = g_machine_hooks;
    s_calls = 0;
    g_machine_hooks.psx_netplay_active = netplay_on;
    EXPECT_EQ(g_machine_hooks.psx_netplay_active(), 1);
    EXPECT_EQ(s_calls, 1);
    machine_hooks_reset();
    EXPECT_EQ(g_machine_hooks.psx_netplay_active(), 0);
    EXPECT_EQ(s_calls, 1);
    machine_hooks_restore(saved);
}

} // namespace
