// The interrupt controller: acknowledge and mask writes through the bus and Cause IP2,
// the vertical blank with its period, the event horizon over the enabled sources, the
// SPU sample event and snapshot section 4.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/device_ports.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/timers.h"
#include "tests/runtime/machine/device_rig.h"

namespace {

// Most tests here either advance the clock through the rig or set the controller's count and flags
// directly and call its service. They then compare the interrupt registers, the remaining count
// and the number of blanks the rig's GPU saw.
class InterruptsTest : public DeviceTest {
protected:
    // Reads the pending bit from the CPU's own Cause register instead of working it out from
    // i_stat and i_mask, so a test also fails when the controller changes its registers but does
    // not pass the result on to the CPU.
    bool ip2() const { return (ctx->cop0[kCop0Cause] & kCauseIp2) != 0; }
};

TEST_F(InterruptsTest, AcknowledgeClearsOnlyBitsWrittenAsZeroInTheWrittenLanes)
{
    struct Case {
        const char* what;
        u32 width;
        u32 address;
        u32 value;
        u32 after;
    };
    // Both raised lines together make I_STAT 0b101, and a written zero clears a bit only inside
    // the bytes the access covers. The low byte 0xFB is 1111 1011, so only bit 2 goes and 0b001
    // stays, while the upper half-word covers bits 16 to 31, where nothing is pending.
    const Case cases[] = {
        {"word 0xFFFFFFFE", 4, kIStatAddress, 0xFFFFFFFE, 0b100},
        {"upper half-word 0", 2, kIStatAddress + 2, 0, 0b101},
        {"low byte 0xFB", 1, kIStatAddress, 0xFB, 0b001},
        {"word 0", 4, kIStatAddress, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // I_STAT is emptied by hand because the round before may have left a line pending. With
        // all eleven mask bits open, IP2 depends on nothing but whether I_STAT is zero, which the
        // last check of the loop uses.
        i_stat = 0;
        i_mask = 0x7FF;
        psx_irq_raise(kIrqLineVblank, 0);
        psx_irq_raise(kIrqLineCdrom, 0);
        ASSERT_TRUE(ip2());
        if (c.width == 4)
            psx_write_word(c.address, c.value);
        else if (c.width == 2)
            psx_write_half(c.address, c.value);
        else
            psx_write_byte(c.address, c.value);
        EXPECT_EQ(i_stat, c.after);
        EXPECT_EQ(ip2(), c.after != 0);
    }
}

TEST_F(InterruptsTest, AMaskedLineIsPendingWithoutIp2UntilTheMaskLetsItThrough)
{
    psx_irq_raise(kIrqLineCdrom, 7);
    EXPECT_EQ(i_stat, 1u << kIrqLineCdrom);
    EXPECT_FALSE(ip2());
    ASSERT_FALSE(rig::state.irq_raises.empty());
    EXPECT_EQ(rig::state.irq_raises.back(), std::make_pair(kIrqLineCdrom, 7)) << "line and detail traced";

    // No new interrupt is raised here. The line was latched in I_STAT while it was masked, so the
    // mask write alone has to work out IP2 again, in both directions.
    psx_write_word(kIMaskAddress, 1u << kIrqLineCdrom);
    EXPECT_TRUE(ip2());
    EXPECT_EQ(psx_read_word(kIMaskAddress), 1u << kIrqLineCdrom);
    psx_write_word(kIMaskAddress, 0);
    EXPECT_FALSE(ip2());
    EXPECT_EQ(i_stat, 1u << kIrqLineCdrom) << "I_MASK does not touch I_STAT";
}

TEST_F(InterruptsTest, AClockJumpOfTwoAndAHalfPeriodsFiresTwoVerticalBlanks)
{
    psx_set_midframe_audio_pump(rig::counting_audio_pump);
    // Five halves of a period go by in one jump. The service has to take off one period for each
    // blank and carry the rest, so half a period remains on the count. I_STAT shows a single bit
    // for the two blanks, as nothing acknowledged the first.
    rig::run_cycles(kVblankCyclesNtsc * 5ull / 2);
    EXPECT_EQ(rig::state.gpu.vblank_ticks, 2) << "one host frame per period";
    EXPECT_EQ(rig::state.audio_pumps, 2);
    EXPECT_EQ(g_vblank_raise_count, 2u);
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), kVblankCyclesNtsc / 2);
    EXPECT_EQ(i_stat & 1, 1u);
}

TEST_F(InterruptsTest, TheVerticalBlankPeriodIsNtscUnlessStartUpSetsPal)
{
    for (u32 period : {kVblankCyclesNtsc, kVblankCyclesPal}) {
        SCOPED_TRACE(period);
        rig::fresh_machine();
        // The period is set after the machine is made fresh, so the value under test is the one in
        // force. One cycle short gives a distance of 1, and on the period the blank fires and the
        // distance is a whole period again, not 0.
        vblank_cycles = period;
        rig::run_cycles(period - 1);
        EXPECT_EQ(rig::state.gpu.vblank_ticks, 0);
        EXPECT_EQ(interrupts_cycles_to_vblank(), 1u);
        rig::run_cycles(1);
        EXPECT_EQ(rig::state.gpu.vblank_ticks, 1);
        EXPECT_EQ(interrupts_cycles_to_vblank(), period);
        rig::run_cycles(period);
        EXPECT_EQ(rig::state.gpu.vblank_ticks, 2);
    }
}

TEST_F(InterruptsTest, WhileAHandlerRunsTheVerticalBlankWaitsAndFiresAfterIt)
{
    g_irq_check.in_exception = 1;
    // One and a half periods pass while the handler flag is up. The count runs on past the period,
    // and the distance to the blank has to stop at 0 instead of wrapping below it as an unsigned
    // number.
    rig::run_cycles(kVblankCyclesNtsc * 3ull / 2);
    EXPECT_EQ(rig::state.gpu.vblank_ticks, 0);
    EXPECT_EQ(interrupts_cycles_to_vblank(), 0u) << "due, held back";
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), kVblankCyclesNtsc * 3 / 2) << "the cycles still count";

    g_irq_check.in_exception = 0;
    // No cycles run between lowering the flag and this call, so the blank that fires is the held
    // one. It takes one period off the 1.5 counted, which keeps the next blank on its original
    // beat.
    interrupts_service_scheduled_events();
    EXPECT_EQ(rig::state.gpu.vblank_ticks, 1);
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), kVblankCyclesNtsc / 2);
}

// The check the controller makes at every step: a vertical blank fires once its period has
// passed, one per period, and not while a handler runs; short of the period it changes
// nothing, whether a handler runs or not.
TEST_F(InterruptsTest, TheVerticalBlankCheckFiresOnePerPassedPeriodOutsideAHandler)
{
    struct Case {
        const char* what;
        u32 since;
        u32 in_handler;
        int fired;
        u32 since_after;
    };
    const u32 p = kVblankCyclesNtsc;
    // Each blank takes one period off the count: 2p + 5 fires at p + 5 and again at 5, then stops
    // with 5 left. With the handler flag up, the count stays as it was, even at two whole periods.
    const Case cases[] = {
        {"none passed", 0, 0, 0, 0},
        {"one cycle short", p - 1, 0, 0, p - 1},
        {"one cycle short in a handler", p - 1, 1, 0, p - 1},
        {"on the period", p, 0, 1, 0},
        {"on the period in a handler", p, 1, 0, p},
        {"two periods and a bit", 2 * p + 5, 0, 2, 5},
        {"two periods in a handler", 2 * p, 1, 0, 2 * p},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::fresh_machine();
        i_stat = 0;
        // Setting the count directly puts the service in front of an exact state, with no sync on
        // the way that could already have fired the blank.
        interrupts_set_cycles_since_vblank(c.since);
        g_irq_check.in_exception = c.in_handler;
        interrupts_service_scheduled_events();
        g_irq_check.in_exception = 0;
        EXPECT_EQ(rig::state.gpu.vblank_ticks, c.fired);
        EXPECT_EQ(interrupts_get_cycles_since_vblank(), c.since_after);
        EXPECT_EQ((i_stat >> kIrqLineVblank) & 1, c.fired != 0 ? 1u : 0u);
    }
}

// The syncs leave the service out where the controller's state says it is idle: there it must
// change nothing, and wherever it would fire a blank or note the serial port's progress the
// state must not say idle.
TEST_F(InterruptsTest, TheServiceIsToldIdleOnlyWhereItChangesNothing)
{
    struct Case {
        const char* what;
        u32 since;
        u32 in_handler;
        bool serial_moved;
        bool idle;
    };
    const u32 p = kVblankCyclesNtsc;
    // Idle needs two things together: the serial port's sequence number is the one last noted, and
    // no blank can fire now. A count of p + 5 is therefore idle inside a handler, but not once the
    // serial port has moved as well.
    const Case cases[] = {
        {"none passed", 0, 0, false, true},
        {"one cycle short", p - 1, 0, false, true},
        {"one cycle short in a handler", p - 1, 1, false, true},
        {"on the period", p, 0, false, false},
        {"a blank held by a handler", p + 5, 1, false, true},
        {"a blank held by a handler, the serial port moved", p + 5, 1, true, false},
        {"the serial port moved", 10, 0, true, false},
        {"the serial port moved on the period", p, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::fresh_machine();
        i_stat = 0;
        interrupts_set_cycles_since_vblank(c.since);
        g_irq_check.in_exception = c.in_handler;
        // The controller reads the serial port's sequence number through this pointer. Pointing it
        // at a local copy that is one ahead looks like progress without running the port. The old
        // pointer must go back before the round ends, because the local dies with it.
        const u32* serial = g_device_ports.sio_seq;
        u32 seq = *serial + (c.serial_moved ? 1 : 0);
        g_device_ports.sio_seq = &seq;
        EXPECT_EQ(interrupts_service_idle(), c.idle);
        const u64 raises = g_vblank_raise_count;
        const bool noted = interrupts_serial_progress_noted();
        EXPECT_EQ(noted, !c.serial_moved);
        interrupts_service_scheduled_events();
        // Gathers everything the service may move: a raised blank, the cycle count, a pending line
        // and the noted serial progress. A state the service gains has to be added here, or an
        // idle answer that skips it would go unnoticed.
        const bool changed = g_vblank_raise_count != raises || interrupts_get_cycles_since_vblank() != c.since ||
                             i_stat != 0 || interrupts_serial_progress_noted() != noted;
        if (c.idle) {
            EXPECT_FALSE(changed) << "told idle, yet the service moved something";
        }
        // What a service leaves, a second one would leave as it is.
        EXPECT_TRUE(interrupts_service_idle());
        g_device_ports.sio_seq = serial;
        g_irq_check.in_exception = 0;
    }
}

TEST_F(InterruptsTest, TheEventHorizonCountsOnlySourcesTheMaskEnables)
{
    // A vertical blank 5,000 cycles away, root counter 0 at its target in 1,000, a GPU
    // block transfer completing in 300, the CD-ROM's next interrupt in 700.
    interrupts_set_cycles_since_vblank(kVblankCyclesNtsc - 5000);
    timers_write(kTimersBase + 8, 1000);
    timers_write(kTimersBase + 4, kTimerIrqOnTarget | kTimerIrqRepeat);
    // The channel is enabled and its block count written before the control word, since that last
    // write starts the transfer. The GPU is channel 2 and each channel has sixteen bytes of
    // registers, hence the offset 0x20.
    dma_write(kDmaDpcrAddress, kDmaDpcrReset | dpcr_enable_bit(kDmaChGpu));
    dma_write(kDmaBase + 0x20 + kDmaRegBcr, 300);
    dma_write(kDmaBase + 0x20 + kDmaRegChcr, kChcrStart | kChcrFromRam);

    struct Case {
        u32 mask;
        u32 expected;
    };
    // The answer is the smallest distance among the enabled sources. Blank, counter 0 and CD-ROM
    // together give min(5000, 1000, 700) = 700, and opening every line adds the DMA's 300, which
    // then wins.
    const Case cases[] = {
        {0, kNoIrqScheduled},
        {1u << kIrqLineVblank, 5000},
        {1u << kIrqLineTimer0, 1000},
        {1u << kIrqLineDma, 300},
        {1u << kIrqLineCdrom, 700},
        {1u << kIrqLineSio, kNoIrqScheduled},  // the port is idle
        {(1u << kIrqLineVblank) | (1u << kIrqLineTimer0) | (1u << kIrqLineCdrom), 700},
        {0x7FF, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        i_mask = c.mask;
        // The CD-ROM double answers as the controller does: nothing when its line is masked.
        doubles::cdrom.fixed_to_next = (c.mask & (1u << kIrqLineCdrom)) ? 700 : -1;
        EXPECT_EQ(cycles_to_next_event(), c.expected);
        EXPECT_EQ(doubles::cdrom.last_mask, c.mask) << "each source is asked with I_MASK";
    }

    // With line 0 masked the vertical blank still fires on time.
    i_mask = 0;
    rig::run_cycles(5000);
    EXPECT_EQ(rig::state.gpu.vblank_ticks, 1);
}

TEST_F(InterruptsTest, SpuSampleEventFallsOnEvery768thCycleWhileEnabled)
{
    rig::state.spu.ctrl = 1u << 6;
    EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), kNoIrqScheduled) << "no pump registered";
    psx_set_midframe_audio_pump(rig::counting_audio_pump);

    struct Case {
        u64 cycle;
        u32 expected;
    };
    // Sample events fall on multiples of 768. At 1536, itself a multiple, the answer is the full
    // 768 to the next one and not 0; at 2303 it is 1, because 2304 is 3 * 768.
    for (const Case& c : {Case{1536, 768}, Case{1537, 767}, Case{2303, 1}}) {
        psx_cycle_count = c.cycle;
        EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), c.expected) << "at cycle " << c.cycle;
    }
    rig::state.spu.ctrl = 0;
    EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), kNoIrqScheduled) << "SPU interrupt enable clear";

    rig::state.spu.ctrl = 1u << 6;
    // The service pumps only when the clock stands on a multiple: 2304 does, and 2305 is one past
    // it, so the pump count stays at 1.
    psx_cycle_count = 2304;
    psx_spu_sample_event_service();
    EXPECT_EQ(rig::state.audio_pumps, 1);
    psx_cycle_count = 2305;
    psx_spu_sample_event_service();
    EXPECT_EQ(rig::state.audio_pumps, 1);
}

TEST_F(InterruptsTest, SnapshotSectionFourTakesTwelveOrEightBytes)
{
    i_stat = 0x85;
    i_mask = 0x0D;
    interrupts_set_cycles_since_vblank(12345);
    ASSERT_EQ(snapshot_section_bytes(interrupts_snapshot_section), 12u);
    u8 body[16] = {};
    ASSERT_TRUE(snapshot_section_write(interrupts_snapshot_section, body, sizeof body));
    // Three little-endian words: I_STAT, I_MASK and the cycles since the blank, where 12345 is
    // 0x3039 and so is stored as 39 30 00 00. Changing the order or the width breaks the reading
    // of saved states.
    const u8 expected[12] = {0x85, 0, 0, 0, 0x0D, 0, 0, 0, 0x39, 0x30, 0, 0};
    EXPECT_EQ(0, std::memcmp(body, expected, 12));

    i_stat = i_mask = 0;
    interrupts_set_cycles_since_vblank(0);
    ASSERT_TRUE(snapshot_section_read(interrupts_snapshot_section, body, 12));
    EXPECT_EQ(i_stat, 0x85u);
    EXPECT_EQ(i_mask, 0x0Du);
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), 12345u);

    // Eight bytes carry only the two registers. The count must then become 0 and not keep the
    // 12345 it had from the longer form.
    ASSERT_TRUE(snapshot_section_read(interrupts_snapshot_section, body, 8)) << "the older form";
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), 0u);

    // The count 777 differs from both the saved 12345 and the 0 of the short form, so a refused
    // size that still wrote something would show. The buffer has 16 bytes, enough for the largest
    // size tried.
    interrupts_set_cycles_since_vblank(777);
    for (size_t size : {0, 4, 10, 11, 13, 16}) {
        EXPECT_FALSE(snapshot_section_read(interrupts_snapshot_section, body, size)) << size << " bytes";
        EXPECT_EQ(interrupts_get_cycles_since_vblank(), 777u);
    }
}

} // namespace
