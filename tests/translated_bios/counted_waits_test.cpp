// Counted passes of interpreted code (the RAM-code dispatcher's lean run, pass_steps.h) leave
// exactly what running every pass leaves. The mipsel-built waits of guest/counted_waits.c,
// the ones the whole-machine benchmark times, run interpreted on the machine for a few
// fields three ways from the same start: by the general step alone, in the lean run with
// counting off, and with counting on; every snapshot section, count, delivery, the dispatch
// log and how the run ended must be the same (machine_leaves.h), and the run with counting
// must really have counted passes. The waits: the poll of I_STAT and of a RAM word with the
// pass count in a register, leaving on the blank or after 65,536 passes; the bounded wait of
// a game's vertical-sync routine (interrupts on, the blank's handler advancing a RAM counter,
// the poll count in the waiter's stack frame), also for many fields, over which most of its
// passes must be counted; the same waits with a count that runs out well inside one counted
// stretch, which must leave on exactly the pass where the count ends (the count of passes
// ran to the loop's exit); the other shapes of the poll, each on a
// RAM word with its count running out and on I_STAT with the blank coming; and the polls that
// give up on the low bits of a count kept from wait to wait, laid over two blocks as the
// compiler lays them: on a RAM word (every time-out's pass the end of a count), on I_STAT
// (blanks and time-outs both), on the RAM word the blank's handler advances (an interrupt
// inside the counted stretches setting the bit), and with the count's low bits coming round
// to 0 on the very pass where the blank's bit is first seen, on the pass before it, or on the
// next wait's first pass.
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

enum Mode : u32 {
    kRegisterCount = 0,
    kBoundedWait = 1,
    kBgtz,
    kRamSlt,
    kPointerBeq,
    kStackBlez,
    kUpSltiu,
    kLowBits,
    kLowBitsMasked,
    kLowBitsSplit,
    kLowBitsFall
};
// The word the poll reads.
enum Polled : u8 { kIStat, kRamWord, kBlankCount };
// How the waits end: on the blank, when their count runs out, or both ways.
enum Ends : u8 { kOnTheBlank, kTimesOut, kBoth };
// The count's low bits come round to 0 on the pass that first sees the blank (0), on the pass
// before it (-1) or on the next wait's first pass (1), found by a run from a count of 0; else
// no such meeting is set up.
constexpr int kNoMeeting = 2;

struct Case {
    const char* name;
    u32 mode;
    Polled polled;
    u32 passes;
    u32 fields;
    Ends ends;
    u64 least_counted;  // passes the run with counting must have counted
    u32 count = 0;      // the low-bits waits' count at the start
    bool interrupts = false;
    int meeting = kNoMeeting;
};

// Failures name the case.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct Seen {
    MachineLeaves machine;
    u32 fields_seen = 0, timeouts = 0;
    u32 count = 0, blank_count = 0;
    u64 counted = 0, counts_to_exit = 0;
};

enum class Way { kGeneralStep, kLeanRun, kCounted };

Seen run(const Case& c, Way way, u32 count, u32 fields)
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
    const u32 polled = c.polled == kRamWord      ? g.symbol("bench_ram_word")
                       : c.polled == kBlankCount ? g.symbol("vblank_count")
                                                 : kIStatAddress;
    m.put_word(g.symbol("bench_poll_address"), polled);
    m.put_word(g.symbol("bench_count"), count);
    m.put_word(g.symbol("bench_interrupts"), c.interrupts ? 1 : 0);
    g_interp_lean_off = way == Way::kGeneralStep ? 1 : 0;
    g_wait_passes_enabled = way == Way::kCounted ? 1 : 0;
    const u64 counted = g_dirty_ram_counted_passes, to_exit = g_dirty_ram_counts_to_exit;
    const MachineCounts before = MachineCounts::now();
    const End end = m.run(g.pc, fields);
    Seen out;
    out.counted = g_dirty_ram_counted_passes - counted;
    out.counts_to_exit = g_dirty_ram_counts_to_exit - to_exit;
    g_interp_lean_off = 0;
    g_wait_passes_enabled = 1;
    out.fields_seen = m.word(g.symbol("bench_fields"));
    out.timeouts = m.word(g.symbol("bench_timeouts"));
    out.count = m.word(g.symbol("bench_count"));
    out.blank_count = m.word(g.symbol("bench_blank_count"));
    out.machine = machine_leaves(m, before, end);
    return out;
}

// The low-bits count at the start: as the case gives it, or set to meet the first blank. A run
// of two fields from a count of 0 sees the first blank at pass P (the first count to come
// round comes later, at 65,536); started at 0x10000 - P - meeting, the count's low bits come
// round to 0 on the pass `meeting` passes from that one.
u32 start_count(const Case& c)
{
    if (c.meeting == kNoMeeting)
        return c.count;
    const Seen first = run(c, Way::kGeneralStep, 0, 2);
    EXPECT_GE(first.fields_seen, 1u);
    EXPECT_LT(first.blank_count, 0x10000u);
    return 0x10000u - first.blank_count - static_cast<u32>(c.meeting);
}

class CountedWaits : public ::testing::TestWithParam<Case> {};

TEST_P(CountedWaits, CountedPassesLeaveWhatRunningEveryPassLeaves)
{
    const Case& c = GetParam();
    const u32 count = start_count(c);
    const Seen general = run(c, Way::kGeneralStep, count, c.fields);
    const Seen lean = run(c, Way::kLeanRun, count, c.fields);
    const Seen counted = run(c, Way::kCounted, count, c.fields);
    ASSERT_EQ(to_string(general.machine.end), to_string(End::OutOfTime));
    // The waits ended as the case says, many times over.
    if (c.ends != kOnTheBlank) {
        EXPECT_GE(general.timeouts, c.ends == kTimesOut ? 2u : 1u);
    }
    if (c.ends != kTimesOut) {
        EXPECT_GE(general.fields_seen + 1, c.fields);
    }
    if (c.ends == kOnTheBlank) {
        EXPECT_EQ(general.timeouts, 0u);
    }
    if (c.meeting != kNoMeeting) {
        // The count came round (to 0x10000) where the case puts it: on the pass before the
        // blank's (a time-out, then the next wait's first pass sees the bit), on that pass (the
        // bit wins), or on the next wait's first pass (a time-out after the blank).
        EXPECT_EQ(general.timeouts, c.meeting == 0 ? 0u : 1u);
        EXPECT_EQ(general.blank_count, c.meeting < 0 ? 0x10001u : c.meeting == 0 ? 0x10000u : 0xFFFFu);
    }
    EXPECT_EQ(general.counted + lean.counted, 0u) << "counting off counts nothing";
    EXPECT_GE(counted.counted, c.least_counted) << "passes were counted";
    if (c.ends != kOnTheBlank && c.meeting == kNoMeeting) {
        EXPECT_GE(counted.counts_to_exit, c.ends == kTimesOut ? 2u : 1u)
            << "counts ran to the pass where the wait's count ends";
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
    EXPECT_EQ(counted.count, general.count);
    EXPECT_EQ(counted.blank_count, general.blank_count);
}

// A field is 564,480 cycles: a pass of the register-count poll takes some 11 (I_STAT) or 10
// (RAM), the bounded wait's some 17, so 65,536 passes span more than one field; 701,
// 999 and 1,203 passes end well inside one of the stretches counted between two services
// of the devices (at most 16,384 cycles).
INSTANTIATE_TEST_SUITE_P(
    Waits, CountedWaits,
    ::testing::Values(Case{"IStatRegisterCount", kRegisterCount, kIStat, 0x10000, 4, kOnTheBlank, 100000},
                      Case{"RamRegisterCount", kRegisterCount, kRamWord, 0x10000, 4, kTimesOut, 100000},
                      Case{"BoundedWaitStackCount", kBoundedWait, kIStat, 0x10000, 4, kOnTheBlank, 60000},
                      // Sixty fields of it (some two million passes): whatever the dispatches'
                      // wait passes try to watch meanwhile (the blank's handler dispatches each
                      // field), most passes are counted.
                      Case{"BoundedWaitManyFields", kBoundedWait, kIStat, 0x8000, 60, kOnTheBlank, 1200000},
                      Case{"RamRegisterCountRunsOut", kRegisterCount, kRamWord, 701, 3, kTimesOut, 100000},
                      Case{"BoundedWaitCountRunsOut", kBoundedWait, kIStat, 999, 3, kTimesOut, 60000},
                      Case{"BgtzCountRunsOut", kBgtz, kRamWord, 1203, 3, kTimesOut, 100000},
                      Case{"BgtzOnTheBlank", kBgtz, kIStat, 0x10000, 3, kOnTheBlank, 60000},
                      Case{"RamWordSltRunsOut", kRamSlt, kRamWord, 999, 3, kTimesOut, 60000},
                      Case{"RamWordSltOnTheBlank", kRamSlt, kIStat, 0x10000, 3, kOnTheBlank, 50000},
                      Case{"PointerBeqRunsOut", kPointerBeq, kRamWord, 1203, 3, kTimesOut, 60000},
                      Case{"PointerBeqOnTheBlank", kPointerBeq, kIStat, 0x10000, 3, kOnTheBlank, 50000},
                      Case{"StackBlezRunsOut", kStackBlez, kRamWord, 701, 3, kTimesOut, 60000},
                      Case{"StackBlezOnTheBlank", kStackBlez, kIStat, 0x10000, 3, kOnTheBlank, 50000},
                      Case{"UpSltiuRunsOut", kUpSltiu, kRamWord, 999, 3, kTimesOut, 100000},
                      // The low bits of a count kept from wait to wait; a count started 3,000
                      // passes short of coming round times out inside the first field.
                      Case{"LowBitsRunOut", kLowBits, kRamWord, 0, 4, kTimesOut, 100000, 0xFFFF - 3000},
                      Case{"LowBitsOnTheBlank", kLowBits, kIStat, 0, 4, kBoth, 100000, 0xFFFF - 3000},
                      Case{"LowBitsUnderAMaskInARegisterRunOut", kLowBitsMasked, kRamWord, 1024, 3, kTimesOut, 100000},
                      Case{"LowBitsUnderAMaskInARegisterOnTheBlank", kLowBitsMasked, kIStat, 0x4000, 3, kBoth, 60000},
                      Case{"LowBitsSplitRunOut", kLowBitsSplit, kRamWord, 0, 4, kTimesOut, 100000, 0xFFFF - 3000},
                      Case{"LowBitsSplitOnTheBlank", kLowBitsSplit, kIStat, 0, 4, kBoth, 100000, 0xFFFF - 3000},
                      Case{"LowBitsSplitUnderTheBlanksHandler", kLowBitsSplit, kBlankCount, 0, 4, kBoth, 100000,
                           0xFFFF - 3000, true},
                      Case{"LowBitsSplitComingRoundOnTheBlank", kLowBitsSplit, kIStat, 0, 2, kOnTheBlank, 30000, 0,
                           false, 0},
                      Case{"LowBitsSplitComingRoundAPassBeforeTheBlank", kLowBitsSplit, kIStat, 0, 2, kBoth, 30000, 0,
                           false, -1},
                      Case{"LowBitsSplitComingRoundAPassAfterTheBlank", kLowBitsSplit, kIStat, 0, 2, kBoth, 30000, 0,
                           false, 1},
                      Case{"LowBitsFallRunOut", kLowBitsFall, kRamWord, 0, 4, kTimesOut, 100000, 0xFFFF - 3000},
                      Case{"LowBitsFallOnTheBlank", kLowBitsFall, kIStat, 0, 4, kBoth, 100000, 0xFFFF - 3000}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
