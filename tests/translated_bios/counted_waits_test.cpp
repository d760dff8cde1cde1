// Counted passes of interpreted code (the RAM-code dispatcher's lean run, pass_steps.h) leave
// exactly what running every pass leaves. The mipsel-built waits of guest/counted_waits.c,
// the ones the whole-machine benchmark times, run interpreted on the machine for a few
// fields three ways from the same start: by the general step alone, in the lean run with
// counting off, and with counting on; every snapshot section, count, delivery, the dispatch
// log and how the run ended must be the same (machine_leaves.h), and the run with counting
// must really have counted passes. The waits: the poll of I_STAT and of a RAM word with the
// pass count in a register, leaving on the blank or after 65,536 passes; the bounded wait of
// a game's vertical-sync routine (interrupts on, the blank's handler advancing a RAM counter,
// the poll count in the waiter's stack frame); the same waits with a count that runs out
// well inside one counted stretch, which must leave on exactly the pass where the count ends
// (the count of passes ran to the loop's exit); and the other shapes of the poll, each on a
// RAM word with its count running out and on I_STAT with the blank coming.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/wait_passes.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/machine_leaves.h"

namespace {

using namespace biostest;

enum Mode : u32 { kRegisterCount = 0, kBoundedWait = 1, kBgtz, kRamSlt, kPointerBeq, kStackBlez, kUpSltiu };

struct Case {
    const char* name;
    u32 mode;
    bool on_ram;  // the poll reads a RAM word nothing sets (else I_STAT)
    u32 passes;
    u32 fields;
    bool times_out;      // the waits end when their count runs out (else on the blank)
    u64 least_counted;   // passes the run with counting must have counted
};

// Failures name the case.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct Seen {
    MachineLeaves machine;
    u32 fields_seen = 0, timeouts = 0;
    u64 counted = 0, counts_to_exit = 0;
};

enum class Way { kGeneralStep, kLeanRun, kCounted };

Seen run(const Case& c, Way way)
{
    BiosMachine m;
    m.log_only({});
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    spu_init();         // the machine leaves the sound chip and the drive as the last run left
    cdrom_init(nullptr);  // them: no disc
    const GuestProgram g = load_guest_program("counted_waits");
    m.r[28] = g.gp;
    m.r[kRegSp] = 0x801FFFF0;
    m.ctx->cop0[kCop0Sr] = 0;
    i_mask = 0;
    m.put_word(g.symbol("bench_wait_mode"), c.mode);
    m.put_word(g.symbol("bench_wait_passes"), c.passes);
    m.put_word(g.symbol("bench_poll_address"), c.on_ram ? g.symbol("bench_ram_word") : kIStatAddress);
    g_interp_lean_off = way == Way::kGeneralStep ? 1 : 0;
    g_wait_passes_enabled = way == Way::kCounted ? 1 : 0;
    const u64 counted = g_dirty_ram_counted_passes, to_exit = g_dirty_ram_counts_to_exit;
    const MachineCounts before = MachineCounts::now();
    const End end = m.run(g.pc, c.fields);
    Seen out;
    out.counted = g_dirty_ram_counted_passes - counted;
    out.counts_to_exit = g_dirty_ram_counts_to_exit - to_exit;
    g_interp_lean_off = 0;
    g_wait_passes_enabled = 1;
    out.fields_seen = m.word(g.symbol("bench_fields"));
    out.timeouts = m.word(g.symbol("bench_timeouts"));
    out.machine = machine_leaves(m, before, end);
    return out;
}

class CountedWaits : public ::testing::TestWithParam<Case> {};

TEST_P(CountedWaits, CountedPassesLeaveWhatRunningEveryPassLeaves)
{
    const Case& c = GetParam();
    const Seen general = run(c, Way::kGeneralStep);
    const Seen lean = run(c, Way::kLeanRun);
    const Seen counted = run(c, Way::kCounted);
    ASSERT_EQ(to_string(general.machine.end), to_string(End::OutOfTime));
    // The waits ended as the case says, many times over.
    if (c.times_out) {
        EXPECT_GE(general.timeouts, 2u);
    } else {
        EXPECT_GE(general.fields_seen + 1, c.fields);
        EXPECT_EQ(general.timeouts, 0u);
    }
    EXPECT_EQ(general.counted + lean.counted, 0u) << "counting off counts nothing";
    EXPECT_GE(counted.counted, c.least_counted) << "passes were counted";
    if (c.times_out) {
        EXPECT_GE(counted.counts_to_exit, 2u) << "counts ran to the pass where the wait's count ends";
    }
    {
        SCOPED_TRACE("the lean run against the general step");
        expect_same_leaves(general.machine, lean.machine);
    }
    {
        SCOPED_TRACE("counting against the general step");
        expect_same_leaves(general.machine, counted.machine);
    }
    EXPECT_EQ(counted.fields_seen, general.fields_seen);
    EXPECT_EQ(counted.timeouts, general.timeouts);
}

// A field is 564,480 cycles: a pass of the register-count poll takes some 11 (I_STAT) or 10
// (RAM), the bounded wait's some 17, so 65,536 passes span more than one field; 701,
// 999 and 1,203 passes end well inside one of the stretches counted between two services
// of the devices (at most 16,384 cycles).
INSTANTIATE_TEST_SUITE_P(
    Waits, CountedWaits,
    ::testing::Values(Case{"IStatRegisterCount", kRegisterCount, false, 0x10000, 4, false, 100000},
                      Case{"RamRegisterCount", kRegisterCount, true, 0x10000, 4, true, 100000},
                      Case{"BoundedWaitStackCount", kBoundedWait, false, 0x10000, 4, false, 60000},
                      Case{"RamRegisterCountRunsOut", kRegisterCount, true, 701, 3, true, 100000},
                      Case{"BoundedWaitCountRunsOut", kBoundedWait, false, 999, 3, true, 60000},
                      Case{"BgtzCountRunsOut", kBgtz, true, 1203, 3, true, 100000},
                      Case{"BgtzOnTheBlank", kBgtz, false, 0x10000, 3, false, 60000},
                      Case{"RamWordSltRunsOut", kRamSlt, true, 999, 3, true, 60000},
                      Case{"RamWordSltOnTheBlank", kRamSlt, false, 0x10000, 3, false, 50000},
                      Case{"PointerBeqRunsOut", kPointerBeq, true, 1203, 3, true, 60000},
                      Case{"PointerBeqOnTheBlank", kPointerBeq, false, 0x10000, 3, false, 50000},
                      Case{"StackBlezRunsOut", kStackBlez, true, 701, 3, true, 60000},
                      Case{"StackBlezOnTheBlank", kStackBlez, false, 0x10000, 3, false, 50000},
                      Case{"UpSltiuRunsOut", kUpSltiu, true, 999, 3, true, 100000}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
