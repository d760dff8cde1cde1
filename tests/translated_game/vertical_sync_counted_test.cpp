// The vertical-sync routine's waits with their poll passes counted (loop_passes.h) leave
// exactly what running every pass leaves. A game's main loop (mode 1 of
// tests/translated_bios/guest/counted_waits.c, interpreted) calls the translated routine once
// a field to wait for the next blank, on the installed interrupt manager, with the words of
// the wait's poll loop in the game image as the game's text holds them; it runs a few fields
// with counting off and on from the same start: every snapshot section, count, delivery, the
// dispatch log and how the run ended must be the same (machine_leaves.h), and the run with
// counting must really have counted passes. The waits end on the blank, or, with the
// library's blank handler removed, when their polls run out: then a count must leave on
// exactly the pass where the polls end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runtime/core/loop_passes.h"
#include "runtime/core/wait_passes.h"
#include "runtime/gpu/gpu.h"
#include "runtime/render/gpu_render.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/machine_leaves.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kGp = 28;
constexpr u32 kMainLoopMode = 1;  // counted_waits.c: the routine bench_routine names, once a field

struct Case {
    const char* name;
    bool blanks_held_off;  // the library's handler of interrupt 0 removed: the polls run out
    u32 fields;
    u64 least_counted;     // passes the run with counting must have counted
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct Seen {
    biostest::MachineLeaves machine;
    u32 blanks = 0, calls = 0;
    u64 counted = 0, counts_to_exit = 0;
};

Seen run(const Case& c, bool counting)
{
    GameImage image = GameImage::standard();
    add_vsync_wait_loop_code(image);
    GameMachine g(image);
    EXPECT_EQ(g.call(kInstallCallbackManager), End::Returned);
    if (c.blanks_held_off) {
        EXPECT_EQ(g.call(kSetIrqHandler, {0, 0}), End::Returned);
    }
    g.m.log_only({});
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    const GuestProgram p = load_guest_program("counted_waits");
    g.r[kGp] = p.gp;
    g.put_word(p.symbol("bench_wait_mode"), kMainLoopMode);
    g.put_word(p.symbol("bench_routine"), kVsync);
    g.put_word(p.symbol("bench_wait_passes"), 0);  // a0 = 0: the next blank
    const u32 blanks = g.word(kVblankCount);
    g_wait_passes_enabled = counting ? 1 : 0;
    const u64 counted = g_loop_passes_counted, to_exit = g_loop_counts_to_exit;
    const biostest::MachineCounts before = biostest::MachineCounts::now();
    // Entered as a call (no thread's place taken up), on the harness's stack.
    const End end = g.m.call(p.pc, {}, c.fields);
    Seen out;
    out.counted = g_loop_passes_counted - counted;
    out.counts_to_exit = g_loop_counts_to_exit - to_exit;
    g_wait_passes_enabled = 1;
    out.blanks = g.word(kVblankCount) - blanks;
    out.calls = g.word(p.symbol("bench_fields")) + g.word(p.symbol("bench_timeouts"));
    out.machine = biostest::machine_leaves(g.m, before, end);
    return out;
}

class VsyncCountedPolls : public ::testing::TestWithParam<Case> {};

TEST_P(VsyncCountedPolls, CountedPassesLeaveWhatRunningEveryPassLeaves)
{
    const Case& c = GetParam();
    const Seen every = run(c, false);
    const Seen counted = run(c, true);
    ASSERT_EQ(biostest::to_string(every.machine.end), biostest::to_string(End::OutOfTime));
    if (c.blanks_held_off) {
        EXPECT_EQ(every.blanks, 0u) << "no blank counted";
        EXPECT_GE(every.calls, 2u) << "the calls gave up after their polls";
        EXPECT_GE(counted.counts_to_exit, 2u) << "counts ran to the pass where the polls end";
    } else {
        EXPECT_GE(every.blanks + 1, c.fields);
        EXPECT_GE(every.calls + 2, c.fields) << "a call a field";
    }
    EXPECT_EQ(every.counted, 0u) << "counting off counts nothing";
    EXPECT_GE(counted.counted, c.least_counted) << "passes were counted";
    expect_same_leaves(every.machine, counted.machine);
    EXPECT_EQ(counted.blanks, every.blanks);
    EXPECT_EQ(counted.calls, every.calls);
}

// A pass of the poll takes some 17 cycles, so a field's wait is some 30,000 passes; with the
// blanks held off a call's 32,768 polls end well inside one counted stretch.
INSTANTIATE_TEST_SUITE_P(Waits, VsyncCountedPolls,
                         ::testing::Values(Case{"OnTheBlank", false, 4, 60000}, Case{"PollsRunOut", true, 4, 60000}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
