// The machine's upward hooks: while no owner filled them they answer as the feature would
// while it is off, and a reset puts back what a test filled.
#include <gtest/gtest.h>

#include "runtime/machine/machine_hooks.h"

namespace {

int s_calls = 0;
i32 deterministic_on() { return ++s_calls, 1; }

TEST(MachineHooks, UnfilledHooksAnswerNone)
{
    const MachineHooks none = machine_hooks_none();
    EXPECT_EQ(none.fntrace_is_game_started(), 0);
    EXPECT_EQ(none.event_ring_record_aux(5, 1, 7), 1) << "the mode recorded: translated code";
    EXPECT_EQ(none.card_data_writes_check(0x80010000, 0x12, 1), 0);
    EXPECT_EQ(none.deterministic_run(), 0);
    EXPECT_EQ(none.psx_selfcheck_enabled(), 0);
    EXPECT_EQ(none.mod_runtime_on_dispatch, nullptr) << "the per-dispatch hook is tested, not called";
    EXPECT_EQ(none.fntrace_record, nullptr) << "the dispatch loop runs the entry steps itself";
}

TEST(MachineHooks, AFilledHookIsCalledUntilTheRecordIsReset)
{
    const MachineHooks saved = g_machine_hooks;
    s_calls = 0;
    g_machine_hooks.deterministic_run = deterministic_on;
    EXPECT_EQ(g_machine_hooks.deterministic_run(), 1);
    EXPECT_EQ(s_calls, 1);
    machine_hooks_reset();
    EXPECT_EQ(g_machine_hooks.deterministic_run(), 0);
    EXPECT_EQ(s_calls, 1);
    machine_hooks_restore(saved);
}

} // namespace
