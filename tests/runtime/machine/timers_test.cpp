// The root counters: target and wrap events in their modes (reset, repeat, toggle and
// pulse), the divided clocks, the sticky flags, the distance to the next interrupt and
// snapshot section 5.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/timers.h"
#include "tests/runtime/machine/device_rig.h"

namespace {

// Drives the three root counters through their bus registers or their state struct, advances them
// by given numbers of cycles, and checks counts, mode bits and raised interrupts. Most tests call
// program(), which resets the counter and empties the list of recorded interrupts, then
// timers_advance(), and compare with worked numbers. Two go other ways: one compares a long step
// with the same cycles taken singly, another lets the cycle clock do the advancing. A bus read of
// a mode register clears its sticky flags, so checks that must not disturb them look at
// g_root_counters directly.
constexpr u32 reg(u32 counter, u32 r) { return kTimersBase + 16 * counter + r; }

// program() empties the list of raises last, so raises() counts from the latest programming and
// not from the start of the test.
class TimersTest : public DeviceTest {
protected:
    // Programs a counter through the bus: target first, then the mode (which resets it).
    void program(u32 counter, u32 mode, u32 target)
    {
        psx_write_word(reg(counter, kTimerRegTarget), target);
        psx_write_word(reg(counter, kTimerRegMode), mode);
        rig::state.irq_raises.clear();
    }
    size_t raises(u32 line)
    {
        size_t n = 0;
        for (const auto& r : rig::state.irq_raises)
            n += r.first == line ? 1 : 0;
        return n;
    }
    // Reads the state and not the bus register, as does mode(): a bus read of the mode would clear
    // the sticky flags it reports.
    u32 count(u32 counter) { return g_root_counters.timers[counter].count; }
    u32 mode(u32 counter) { return g_root_counters.timers[counter].mode; }
};

// Every case runs on counter 0, and the mode write in program() restarts it. With target 100 and
// reset, 250 cycles meet the target at 100 and 200 and leave 50. The one-shot case counts the same
// way but raises once and loses its enable bit, so 0x0018 reads back as 0x0008. Without reset the
// target is met once and the count runs on to 250.
TEST_F(TimersTest, ModesOnTheSystemClock)
{
    struct Case {
        const char* what;
        u32 mode;
        u32 target;
        u32 advance;
        size_t raises;
        u32 count;
        u32 mode_after;  // as the guest would read it
    };
    const u32 sticky_target = kTimerReachedTarget;
    const Case cases[] = {
        {"reset on target, repeat: 250 cycles", 0x0058, 100, 250, 2, 50, 0x0058 | kTimerIrqRequest | sticky_target},
        {"one-shot: one interrupt, then the enables clear", 0x0018, 100, 250, 1, 50,
         0x0008 | kTimerIrqRequest | sticky_target},
        {"no reset: counts on past the target", 0x0050, 100, 250, 1, 250, 0x0050 | kTimerIrqRequest | sticky_target},
        {"wrap interrupt", 0x0060, 0, 0x10005, 1, 5,
         0x0060 | kTimerIrqRequest | kTimerReachedWrap | sticky_target},
        {"target 0 with reset: an event per 65,536 ticks, both flags", 0x0058, 0, 0x20000, 2, 0,
         0x0058 | kTimerIrqRequest | kTimerReachedWrap | sticky_target},
        {"target at the wrap with both enables: one condition each", 0x0070, 0, 0x10000, 2, 0,
         0x0070 | kTimerIrqRequest | kTimerReachedWrap | sticky_target},
        {"nothing enabled: flags only", 0x0000, 10, 0x30000, 0, 0x30000 & 0xFFFF,
         kTimerIrqRequest | kTimerReachedWrap | sticky_target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program(0, c.mode, c.target);
        timers_advance(c.advance);
        EXPECT_EQ(raises(kIrqLineTimer0), c.raises);
        EXPECT_EQ(count(0), c.count);
        // A single read, compared whole: reading clears the sticky flags, so a second read would
        // no longer show them.
        EXPECT_EQ(psx_read_word(reg(0, kTimerRegMode)), c.mode_after);
    }
}

// The mode write sets bit 10 to 1. In toggle mode each condition flips it, and the line is raised
// only on the change to 0: at cycle 10, not at 20, again at 30. In pulse mode the same 30 cycles
// raise three times.
TEST_F(TimersTest, ToggleModeRaisesOnEverySecondConditionAndPulseOnEach)
{
    program(2, 0x00D8, 10);  // toggle, repeat, interrupt on target, reset
    timers_advance(10);
    EXPECT_EQ(raises(kIrqLineTimer0 + 2), 1u);
    EXPECT_FALSE(mode(2) & kTimerIrqRequest) << "bit 10 went to 0 and the line was raised";
    timers_advance(10);
    EXPECT_EQ(raises(kIrqLineTimer0 + 2), 1u);
    EXPECT_TRUE(mode(2) & kTimerIrqRequest) << "back to 1, nothing raised";
    timers_advance(10);
    EXPECT_EQ(raises(kIrqLineTimer0 + 2), 2u);

    program(2, 0x0058, 10);  // pulse
    timers_advance(30);
    EXPECT_EQ(raises(kIrqLineTimer0 + 2), 3u);
    EXPECT_TRUE(mode(2) & kTimerIrqRequest) << "a pulse leaves bit 10 at 1";
    for (const auto& r : rig::state.irq_raises)
        EXPECT_EQ(r.second, 2) << "the detail is the counter's index";
}

// After the first tick, 7,000 cycles arrive in pieces of 7, which no divider but 1 divides, so a
// remainder dropped between calls would lose ticks. For the horizontal blank 2146 + 7000 = 9146
// cycles make 4 ticks and leave 562.
TEST_F(TimersTest, DividedClocksKeepTheirRemainderAcrossAdvances)
{
    struct Case {
        const char* what;
        u32 counter;
        u32 mode;
        u32 divider;
    };
    const Case cases[] = {
        {"counter 0, dot clock", 0, kTimerClockSource0, 5},
        {"counter 1, horizontal blank", 1, kTimerClockSource0, 2146},
        {"counter 2, source 2", 2, kTimerClockSource1, 8},
        {"counter 2, source 3", 2, kTimerClockSource1 | kTimerClockSource0, 8},
        {"counter 2, source 1 is the system clock", 2, kTimerClockSource0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program(c.counter, c.mode, 0);
        // For divider 1 this is an advance of 0 cycles, which must leave the count at 0.
        timers_advance(c.divider - 1);
        EXPECT_EQ(count(c.counter), 0u) << "one cycle short of a tick";
        timers_advance(1);
        EXPECT_EQ(count(c.counter), 1u);
        // 1,000 advances of 7 cycles: the same count as one advance of 7,000.
        for (int i = 0; i < 1000; ++i)
            timers_advance(7);
        EXPECT_EQ(count(c.counter), (c.divider + 7000) / c.divider);
        EXPECT_EQ(g_root_counters.timer_frac[c.counter], c.divider == 1 ? 0 : (c.divider + 7000) % c.divider);
    }
}

// A step of any length leaves a counter as the same cycles one at a time do: the count, the
// sticky flags, the request bit, the toggle phase, the remainder of a divided clock and the
// interrupts raised, for steps that end short of the target or the wrap, on them, one past
// them and many periods on, in every mode and from every kind of count.
TEST_F(TimersTest, OneStepLeavesACounterAsItsCyclesOneByOneDo)
{
    struct Case {
        const char* what;
        u32 counter;
        u32 mode;
        u16 count;
        u16 target;
        u32 frac;
        u32 cycles;
    };
    // Repeat is set so that long steps go on raising after the first event; one-shot behaviour has
    // a case of its own.
    const u32 on_target = kTimerResetOnTarget | kTimerIrqOnTarget | kTimerIrqRepeat;
    const u32 free_irq = kTimerIrqOnTarget | kTimerIrqOnWrap | kTimerIrqRepeat;
    // Two traces: from 10 with target 100, 1,000 cycles meet the target after 90 and then every
    // 100, ten times in all, and end at 10. On the dot clock, from 3 to 7 with remainder 1, the
    // target is 4 * 5 - 1 = 19 cycles away.
    const Case cases[] = {
        {"system clock, one short of the target", 0, on_target, 10, 100, 0, 89},
        {"system clock, onto the target", 0, on_target, 10, 100, 0, 90},
        {"system clock, one past the target", 0, on_target, 10, 100, 0, 91},
        {"system clock, many periods", 0, on_target, 10, 100, 0, 1000},
        {"free running, one short of the wrap", 1, free_irq, 0xFFF0, 0x10, 0, 0xF},
        {"free running, onto the wrap", 1, free_irq, 0xFFF0, 0x10, 0, 0x10},
        {"free running, across the wrap to the target", 1, free_irq, 0xFFF0, 0x10, 0, 0x21},
        {"target equal to the count: a whole wrap away", 2, on_target, 50, 50, 0, 0xFFFF},
        {"target equal to the count, reached", 2, on_target, 50, 50, 0, 0x10000},
        {"target 0 with reset, from 0", 2, on_target, 0, 0, 0, 0x10001},
        {"toggle mode, three periods", 2, on_target | kTimerIrqToggle, 0, 30, 0, 95},
        {"one-shot, past its target twice", 0, kTimerResetOnTarget | kTimerIrqOnTarget, 0, 20, 0, 70},
        {"nothing enabled, short step", 0, 0, 0x1234, 0x2000, 0, 16},
        {"nothing enabled, past target and wrap", 0, 0, 0x1234, 0x2000, 0, 0x1F000},
        {"quiet reset on target from a count", 1, kTimerResetOnTarget, 5, 40, 0, 200},
        {"dot clock, short of a tick", 0, kTimerClockSource0 | on_target, 3, 7, 1, 3},
        {"dot clock, onto the target", 0, kTimerClockSource0 | on_target, 3, 7, 1, 19},
        {"dot clock, many periods", 0, kTimerClockSource0 | on_target, 3, 7, 4, 1001},
        {"horizontal blank, one short of the target", 1, kTimerClockSource0 | on_target, 0, 2, 2145, 2146 + 1},
        {"horizontal blank, onto the target", 1, kTimerClockSource0 | on_target, 0, 2, 2145, 2146 + 2},
        {"eighth clock, across the wrap", 2, kTimerClockSource1 | free_irq, 0xFFFE, 0x8000, 7, 17},
        {"eighth clock, free running many wraps", 2, kTimerClockSource1, 0, 0x100, 3, 0x200000},
    };
    struct After {
        RootCounter t;
        u32 frac;
        std::vector<std::pair<u32, i32>> raises;
    };
    // Sets the state directly, because a mode write through the bus would put the count back to 0
    // and so rule out most of the starting points. timers_init and the cleared list give both runs
    // of a case the same start.
    auto run = [&](const Case& c, bool one_by_one) {
        timers_init();
        rig::state.irq_raises.clear();
        g_root_counters.timers[c.counter] = RootCounter{c.count, c.mode | kTimerIrqRequest, c.target, 0};
        g_root_counters.timer_frac[c.counter] = c.frac;
        if (one_by_one) {
            for (u32 k = 0; k < c.cycles; ++k)
                timers_advance(1);
        } else {
            timers_advance(c.cycles);
        }
        return After{g_root_counters.timers[c.counter], g_root_counters.timer_frac[c.counter], rig::state.irq_raises};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const After step = run(c, false), cycles = run(c, true);
        EXPECT_EQ(step.t.count, cycles.t.count);
        EXPECT_EQ(step.t.mode, cycles.t.mode);
        EXPECT_EQ(step.t.target, cycles.t.target);
        EXPECT_EQ(step.t.toggle_state, cycles.t.toggle_state);
        EXPECT_EQ(step.frac, cycles.frac);
        // The whole list is compared, so the number of interrupts, their order, lines and details
        // must all agree.
        EXPECT_EQ(step.raises, cycles.raises);
    }
}

TEST_F(TimersTest, StickyFlagsReadOnceAndAModeWriteRestartsTheCounter)
{
    program(1, 0x0000, 5);
    // 65,536 ticks from 0 pass the target 5 and the wrap once each, so both flags are set for the
    // first read.
    timers_advance(0x10000);
    u32 first = psx_read_word(reg(1, kTimerRegMode));
    EXPECT_EQ(first & (kTimerReachedTarget | kTimerReachedWrap), kTimerReachedTarget | kTimerReachedWrap);
    EXPECT_EQ(psx_read_word(reg(1, kTimerRegMode)) & (kTimerReachedTarget | kTimerReachedWrap), 0u);

    psx_write_word(reg(1, kTimerRegCount), 0x1234);
    EXPECT_EQ(psx_read_word(reg(1, kTimerRegCount)), 0x1234u);
    // Cleared by hand so that the mode write below has to set bit 10 itself. That write also puts
    // the count to 0, keeps the target, and does not store the sticky flag bits contained in
    // 0xFFFF.
    g_root_counters.timers[1].mode &= ~kTimerIrqRequest;
    psx_write_word(reg(1, kTimerRegMode), 0xFFFF);
    EXPECT_EQ(psx_read_word(reg(1, kTimerRegCount)), 0u);
    EXPECT_EQ(psx_read_word(reg(1, kTimerRegMode)), 0x3FFu | kTimerIrqRequest) << "bits 0-9 and bit 10";
    EXPECT_EQ(psx_read_word(reg(1, kTimerRegTarget)), 5u);
    EXPECT_EQ(psx_read_word(reg(1, 0xC)), 0u);
}

TEST_F(TimersTest, CyclesToTheNextInterruptHonourTheMaskAndTheClock)
{
    struct Case {
        const char* what;
        u32 counter;
        u32 mode;
        u32 target;
        u32 pre_advance;
        u32 mask;
        u32 expected;
    };
    // 0xFFFFFFFF has two roles in the table: as a mask it lets every line through, as an expected
    // distance it means that no interrupt is coming.
    const u32 all = 0xFFFFFFFF;
    // The dot clock case: 7 cycles give 1 tick and a remainder of 2, so 9 ticks are left to target
    // 10, less the 2 cycles already counted: 9 * 5 - 2 = 43. A count already equal to its target
    // does not match at once; the next match is 65,536 ticks away.
    const Case cases[] = {
        {"target 100 on the system clock", 0, 0x0050, 100, 30, all, 70},
        {"line masked", 0, 0x0050, 100, 30, ~(1u << kIrqLineTimer0), 0xFFFFFFFF},
        {"mask 0", 0, 0x0050, 100, 30, 0, 0xFFFFFFFF},
        {"no interrupt enabled", 0, 0x0008, 100, 30, all, 0xFFFFFFFF},
        {"wrap only", 0, 0x0020, 0, 0xFFF0, all, 0x10},
        {"target before the wrap", 0, 0x0030, 0xFFF8, 0xFFF0, all, 8},
        {"dot clock: ticks times 5, less the remainder", 0, 0x0150, 10, 7, all, (10 - 1) * 5 - 2},
        {"hblank clock", 1, 0x0150, 3, 0, 1u << (kIrqLineTimer0 + 1), 3 * 2146},
        {"target equal to the count: a whole wrap", 2, 0x0050, 0, 0, all, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts every case on a new machine, so no remainder of a divided clock from the case
        // before shifts the distance.
        rig::fresh_machine();
        program(c.counter, c.mode, c.target);
        timers_advance(c.pre_advance);
        EXPECT_EQ(timers_cycles_to_irq(c.mask), c.expected);
        // Only cases with the full mask are run to their end. The horizontal blank case passes
        // just its own line's bit, so for it the distance alone is checked.
        if (c.expected != 0xFFFFFFFF && c.mask == all) {
            // The cycle clock stops exactly there: one cycle short raises nothing.
            timers_advance(c.expected - 1);
            EXPECT_EQ(raises(kIrqLineTimer0 + c.counter), 0u);
            timers_advance(1);
            EXPECT_EQ(raises(kIrqLineTimer0 + c.counter), 1u);
        }
    }
}

TEST_F(TimersTest, CountersRaiseThroughTheCycleClockAtTheirTarget)
{
    i_mask = 1u << kIrqLineTimer0;
    // With SR at 0 the processor takes no interrupt, so the test can watch the request stand in
    // I_STAT and Cause without a handler running.
    ctx->cop0[kCop0Sr] = 0;
    u64 fired_before;  // the count lives for the whole run
    timers_get_debug(0, nullptr, nullptr, nullptr, &fired_before);
    program(0, 0x0058, 1000);
    rig::run_cycles(999);
    EXPECT_FALSE(i_stat & (1u << kIrqLineTimer0));
    rig::run_cycles(1);
    EXPECT_TRUE(i_stat & (1u << kIrqLineTimer0));
    EXPECT_TRUE(ctx->cop0[kCop0Cause] & kCauseIp2);
    u64 fired;
    timers_get_debug(0, nullptr, nullptr, nullptr, &fired);
    EXPECT_EQ(fired - fired_before, 1u);
}

TEST_F(TimersTest, SnapshotSectionFiveIsFortyEightPackedBytes)
{
    // The three counters end in different states. Counter 0 has 1,000 dot clock ticks and
    // remainder 3; counter 1 counts 5,003; counter 2 has 625 ticks of 8 cycles, six times its
    // target of 99, and stands at 31 with remainder 3.
    program(0, 0x0158, 1234);
    program(1, 0x0060, 7);
    program(2, 0x02D8, 99);
    timers_advance(5003);
    ASSERT_EQ(snapshot_section_bytes(timers_snapshot_section), 48u);
    u8 saved[48];
    ASSERT_TRUE(snapshot_section_write(timers_snapshot_section, saved, sizeof saved));
    u16 c0;
    // The section is packed, so a value can lie at an offset its type is not aligned to, such as
    // 14 for a u32; memcpy reads it without an aligned pointer.
    std::memcpy(&c0, saved, 2);
    EXPECT_EQ(c0, count(0));
    u32 m2;
    std::memcpy(&m2, saved + 14, 4);
    EXPECT_EQ(m2, mode(2));
    u32 frac2;
    std::memcpy(&frac2, saved + 44, 4);
    EXPECT_EQ(frac2, 5003u % 8);

    // Copied before timers_init clears the counters, since it is what the restored state is
    // compared with. Without the reset, a load that did nothing would also pass.
    RootCounterState before = g_root_counters;
    timers_init();
    u8 wrong[49] = {};
    EXPECT_FALSE(snapshot_section_read(timers_snapshot_section, wrong, 47));
    EXPECT_FALSE(snapshot_section_read(timers_snapshot_section, wrong, 49));
    EXPECT_EQ(count(0), 0u) << "a refused read changes nothing";
    ASSERT_TRUE(snapshot_section_read(timers_snapshot_section, saved, 48));
    for (u32 i = 0; i < kTimerCount; ++i) {
        EXPECT_EQ(g_root_counters.timers[i].count, before.timers[i].count);
        EXPECT_EQ(g_root_counters.timers[i].mode, before.timers[i].mode);
        EXPECT_EQ(g_root_counters.timers[i].target, before.timers[i].target);
        EXPECT_EQ(g_root_counters.timers[i].toggle_state, before.timers[i].toggle_state);
        EXPECT_EQ(g_root_counters.timer_frac[i], before.timer_frac[i]);
    }
}

} // namespace
