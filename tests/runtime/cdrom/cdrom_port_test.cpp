// The four ports, the FIFOs and the way an interrupt set by the drive reaches the
// interrupt controller, driven through the machine's bus.
#include <gtest/gtest.h>

#include <array>

#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/memory.h"
#include "tests/runtime/cdrom/cdrom_fixture.h"
#include "tests/runtime/cdrom/cdrom_rig.h"

using namespace cdrig;

namespace {

class CdromPorts : public ::testing::Test {
protected:
    void SetUp() override { boot(cdrom_test::cdrom_images().data_cue.string()); }
};

TEST_F(CdromPorts, InterruptReachesTheControllerFiveThousandCyclesAfterItIsSet)
{
    const u64 t0 = now();
    send(CD_CMD_GETSTAT);
    // Set at once and readable, not yet raised.
    EXPECT_EQ(flag(), CD_INT_ACKNOWLEDGE);
    EXPECT_FALSE(irq_line_set());
    run(4999);
    EXPECT_FALSE(irq_line_set());
    run(1);
    ASSERT_TRUE(irq_line_set());
    ASSERT_EQ(rec.raises.size(), 1u);
    EXPECT_EQ(rec.raises[0].cycle, t0 + kPresent);
    EXPECT_EQ(rec.raises[0].line, kCdLine);
    EXPECT_EQ(rec.raises[0].detail, CD_INT_ACKNOWLEDGE);
    // Raised once per setting: the line is not raised again while the flag stays set.
    ack_irq_line();
    run(100000);
    EXPECT_EQ(rec.raises.size(), 1u);
    EXPECT_FALSE(irq_line_set());
}

TEST_F(CdromPorts, ARaisedInterruptAsksNothingOfTheClockUntilAcknowledged)
{
    send(CD_CMD_GETSTAT);
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFF), kPresent);
    ASSERT_TRUE(wait_irq(10000));
    // The flag is still set; reporting 0 here would pin the core's event stepping to one
    // cycle until the guest acknowledges.
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFF), 0xFFFFFFFFu);
    // With bit 2 of the mask clear nothing is ever reported, even a due interrupt.
    boot(cdrom_test::cdrom_images().data_cue.string());
    send(CD_CMD_GETSTAT);
    run(4000);
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFF & ~(1u << kCdLine)), 0xFFFFFFFFu);
    EXPECT_EQ(cdrom_cycles_to_irq(1u << kCdLine), 1000u);
}

TEST_F(CdromPorts, CommandWrittenWhileAnInterruptIsSetWaitsForTheAcknowledge)
{
    Reply first = command(CD_CMD_GETSTAT);
    ASSERT_EQ(first.irq, CD_INT_ACKNOWLEDGE);
    send(CD_CMD_SETLOC, {0x00, 0x02, 0x10});
    ASSERT_TRUE(wait_irq(10000));
    // INT3 of Setloc is set; a Getparam now is queued, not executed.
    send(CD_CMD_GETPARAM);
    EXPECT_TRUE(status() & CD_PORT_BUSY);
    EXPECT_EQ(flag(), CD_INT_ACKNOWLEDGE);
    const u64 raises = rec.raises.size();
    run(50000);
    EXPECT_EQ(rec.raises.size(), raises);
    Reply setloc = take();
    EXPECT_EQ(setloc.bytes, (std::vector<u8>{0x02}));
    // The acknowledge write ran the queued command: its answer is set already.
    EXPECT_FALSE(status() & CD_PORT_BUSY);
    EXPECT_EQ(flag(), CD_INT_ACKNOWLEDGE);
    const u64 acked = now();
    Reply getparam = await(10000);
    EXPECT_EQ(getparam.bytes, (std::vector<u8>{0x02, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(getparam.raised_at, acked + kPresent);
    const CdromCommandHistoryEntry* history = nullptr;
    const u64 n = cdrom_debug_get_command_history(&history);
    ASSERT_GE(n, 3u);
    EXPECT_EQ(history[n - 2].kind, 'Q');
    EXPECT_EQ(history[n - 2].cmd, CD_CMD_GETPARAM);
    EXPECT_EQ(history[n - 1].kind, 'C');
    EXPECT_EQ(history[n - 1].cmd, CD_CMD_GETPARAM);
}

TEST_F(CdromPorts, AcknowledgeClearsOnlyTheBitsWritten)
{
    send(CD_CMD_GETSTAT);
    ASSERT_TRUE(wait_irq(10000));
    ack_irq_line();
    wr(0, 1);
    wr(3, 0x01);  // 3 AND NOT 1 = 2: still set, still latched
    EXPECT_EQ(flag(), 2);
    run(20000);
    EXPECT_EQ(rec.raises.size(), 1u);
    EXPECT_FALSE(irq_line_set());
    wr(0, 1);
    wr(3, 0x07);
    EXPECT_EQ(flag(), 0);
    // A new interrupt is raised again once the old one is gone.
    EXPECT_EQ(command(CD_CMD_GETSTAT).irq, CD_INT_ACKNOWLEDGE);
    EXPECT_EQ(rec.raises.size(), 2u);
}

TEST_F(CdromPorts, ParameterFifoHoldsSixteenBytesAndTheAcknowledgeCanEmptyIt)
{
    wr(0, 0);
    EXPECT_EQ(status() & (CD_PORT_PARAM_EMPTY | CD_PORT_PARAM_NOT_FULL), CD_PORT_PARAM_EMPTY | CD_PORT_PARAM_NOT_FULL);
    for (int i = 0; i < 15; ++i)
        wr(2, u8(i));
    EXPECT_EQ(status() & (CD_PORT_PARAM_EMPTY | CD_PORT_PARAM_NOT_FULL), CD_PORT_PARAM_NOT_FULL);
    wr(2, 15);
    wr(2, 0xEE);  // the seventeenth is dropped
    EXPECT_EQ(status() & (CD_PORT_PARAM_EMPTY | CD_PORT_PARAM_NOT_FULL), 0);
    // Bit 6 of the acknowledge empties the FIFO even with no interrupt set.
    wr(0, 1);
    wr(3, CD_ACK_CLEAR_PARAMS);
    EXPECT_TRUE(status() & CD_PORT_PARAM_EMPTY);

    // A command sees the sixteen bytes it was given and no more.
    wr(0, 0);
    for (int i = 0; i < 17; ++i)
        wr(2, u8(0x40 + i));
    wr(1, CD_CMD_MUTE);
    const CdromCommandHistoryEntry* history = nullptr;
    const u64 n = cdrom_debug_get_command_history(&history);
    EXPECT_EQ(history[n - 1].param_count, 16);
    EXPECT_EQ(history[n - 1].params[15], 0x4F);
    EXPECT_TRUE(status() & CD_PORT_PARAM_EMPTY);
}

TEST_F(CdromPorts, MaskedInterruptStaysReadableAndIsRaisedOnceEnabled)
{
    wr(0, 1);
    wr(2, 0x00);  // interrupt enable off
    send(CD_CMD_GETSTAT);
    run(20000);
    EXPECT_TRUE(rec.raises.empty());
    wr(0, 1);
    EXPECT_EQ(rd(3), 0xE3);
    wr(0, 2);
    EXPECT_EQ(rd(3), 0x00);  // index 2 reads the enable register, without the 0xE0 bits
    const u64 enabled = now();
    wr(0, 1);
    wr(2, 0x1F);
    run(1);
    ASSERT_EQ(rec.raises.size(), 1u);
    EXPECT_LE(rec.raises[0].cycle, enabled + 1);
    wr(0, 3);
    EXPECT_EQ(rd(3), 0xE3);
    wr(0, 0);
    EXPECT_EQ(rd(3), 0x1F);
}

TEST_F(CdromPorts, ResponseAndOtherAddressesReadZeroWhenEmpty)
{
    Reply r = command(CD_CMD_GETSTAT);
    ASSERT_EQ(r.bytes.size(), 1u);
    EXPECT_EQ(rd(1), 0);
    EXPECT_EQ(rd(1), 0);
    EXPECT_FALSE(status() & CD_PORT_RESPONSE_READY);
    EXPECT_EQ(cdrom_read(0x1F801804), 0u);
    wr(0, 0);
    cdrom_write(0x1F7FFFFF, 0x55);
    EXPECT_EQ(status() & CD_PORT_INDEX_MASK, 0);
    // Index register keeps two bits.
    wr(0, 0xFF);
    EXPECT_EQ(status() & CD_PORT_INDEX_MASK, 3);
}

TEST_F(CdromPorts, EveryRegisterAccessIsTraced)
{
    const CdromTraceEntry* trace = nullptr;
    const u64 before = cdrom_debug_get_trace(&trace);
    wr(0, 1);
    const u8 v = rd(3);
    const u64 after = cdrom_debug_get_trace(&trace);
    ASSERT_EQ(after, before + 2);
    const CdromTraceEntry& w = trace[(after - 2) & 0xFFFF];
    const CdromTraceEntry& r = trace[(after - 1) & 0xFFFF];
    EXPECT_EQ(w.kind, 'W');
    EXPECT_EQ(w.addr, 0x1F801800u);
    EXPECT_EQ(w.val, 1u);
    EXPECT_EQ(r.kind, 'R');
    EXPECT_EQ(r.addr, 0x1F801803u);
    EXPECT_EQ(r.val, v);
    EXPECT_EQ(r.index, 1);
}

// The accesses the drive promises keep its events (the status read, the flags or enable
// read, the index written) leave its next event, whether it may lag and what its registers
// answer as they were, idle, with a command's response due and while it reads; the response
// and data ports and every other write promise nothing.
TEST_F(CdromPorts, PromisedAccessesLeaveTheDrivesNextEventAndAnswers)
{
    for (u32 port = 0; port < 4; ++port) {
        EXPECT_EQ(cdrom_read_keeps_events(kCdromBase + port), port == 0 || port == 3 ? 1 : 0) << port;
        EXPECT_EQ(cdrom_write_keeps_events(kCdromBase + port, 1), port == 0 ? 1 : 0) << port;
    }
    struct Look {
        u32 to_irq;
        int idle;
        u8 status, flags, enable;
        bool operator==(const Look&) const = default;
    };
    // Read straight from the drive, at the same cycle, so that nothing but the access between
    // two looks can move anything.
    const auto look = [] {
        const u8 index = u8(cdrom_read(kCdromBase) & CD_PORT_INDEX_MASK);
        cdrom_write(kCdromBase, 1);
        const u8 flags = u8(cdrom_read(kCdromBase + 3));
        cdrom_write(kCdromBase, 0);
        const u8 enable = u8(cdrom_read(kCdromBase + 3));
        cdrom_write(kCdromBase, index);
        return Look{cdrom_cycles_to_irq(0xFFFFFFFF), cdrom_idle(), u8(cdrom_read(kCdromBase)), flags, enable};
    };
    const auto promised_accesses_keep = [&](const char* state) {
        SCOPED_TRACE(state);
        for (u8 index = 0; index < 4; ++index) {
            cdrom_write(kCdromBase, index);
            const Look before = look();
            cdrom_read(kCdromBase);
            cdrom_read(kCdromBase + 3);
            cdrom_write(kCdromBase, index);
            EXPECT_EQ(look(), before) << "index " << int(index);
        }
        cdrom_write(kCdromBase, 0);
    };
    promised_accesses_keep("idle");
    send(CD_CMD_GETSTAT);
    run(1000);
    ASSERT_NE(cdrom_cycles_to_irq(0xFFFFFFFF), 0xFFFFFFFFu);
    promised_accesses_keep("a response due");
    take();
    ASSERT_EQ(command(CD_CMD_SETLOC, {0x00, 0x02, 0x00}).irq, CD_INT_ACKNOWLEDGE);
    send(CD_CMD_READN);
    run(200000);
    promised_accesses_keep("reading");
}

// The accesses whose sync may leave the drive where it stands (its row's registers_leaving_row)
// are among those that keep its events, and they read nothing of its countdown: while a read
// counts down to its next sector, the status and the flags and enable answer the same however
// far the drive has moved on short of it. None while the register trace records, whose entries
// note the countdown.
TEST_F(CdromPorts, AccessesThatLeaveTheDriveBehindReadNothingOfItsCountdown)
{
    cdrom_debug_set_tracing(false);  // (the rig's boot turns it on)
    const PsxDevice row = psx_device_row("cdrom");
    ASSERT_NE(row.registers_leaving_row, nullptr);
    const auto named = [&row](u32 port, bool write) { return ((row.registers_leaving_row[write ? 1 : 0] >> port) & 1) != 0; };
    for (u32 port = 0; port < 8; ++port) {
        EXPECT_EQ(named(port, false), port == 0 || port == 3) << port;
        EXPECT_EQ(named(port, true), port == 0) << port;
        if (named(port, false)) {
            EXPECT_EQ(cdrom_read_keeps_events(kCdromBase + port), 1) << port;
        }
        if (named(port, true)) {
            EXPECT_EQ(cdrom_write_keeps_events(kCdromBase + port, 1), 1) << port;
        }
    }
    ASSERT_EQ(command(CD_CMD_SETLOC, {0x00, 0x02, 0x00}).irq, CD_INT_ACKNOWLEDGE);
    send(CD_CMD_READN);
    run(200000);
    take();
    const u32 to_sector = cdrom_cycles_to_irq(0xFFFFFFFF);
    ASSERT_GT(to_sector, 100u);
    ASSERT_NE(to_sector, 0xFFFFFFFFu);
    ASSERT_EQ(cdrom_idle(), 1) << "the drive may lag";
    const auto answers = [] {
        std::array<u8, 8> a{};
        for (u8 index = 0; index < 4; ++index) {
            cdrom_write(kCdromBase, index);
            a[2 * index] = u8(cdrom_read(kCdromBase));
            a[2 * index + 1] = u8(cdrom_read(kCdromBase + 3));
        }
        cdrom_write(kCdromBase, 0);
        return a;
    };
    const std::array<u8, 8> before = answers();
    cdrom_advance(to_sector / 2);
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFF), to_sector - to_sector / 2) << "the drive counted down";
    EXPECT_EQ(answers(), before);
    cdrom_debug_set_tracing(true);
    EXPECT_EQ(row.registers_leaving_row[0] | row.registers_leaving_row[1], 0) << "while traced";
}

TEST(CdromReset, StatusFollowsTheDiscAndVolumesSurvive)
{
    boot_without_disc();
    EXPECT_EQ(cdrom_has_disc(), 0);
    EXPECT_EQ(command(CD_CMD_GETSTAT).bytes, (std::vector<u8>{0x10}));
    boot(cdrom_test::cdrom_images().data_cue.string());
    EXPECT_EQ(cdrom_has_disc(), 1);
    EXPECT_EQ(command(CD_CMD_GETSTAT).bytes, (std::vector<u8>{0x02}));
    cdrom_init(nullptr);  // keeps the image
    EXPECT_EQ(cdrom_has_disc(), 1);
    const CdromTraceEntry* trace = nullptr;
    ASSERT_EQ(cdrom_debug_get_trace(&trace), 1u);
    EXPECT_EQ(trace[0].kind, 'N');
    EXPECT_EQ(trace[0].val, 1u);
}

} // namespace
