// The port's registers, byte pacing and ACK interrupt, in guest cycles.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/sio/sio_inspect.h"
#include "tests/runtime/sio/sio_rig.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint16_t kCtrlIrq = SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE;

// Runs the port to `until` (relative to `origin`) and lists what happened on the line:
// each exchanged byte and each interrupt 7, with the cycle it happened at.
std::string timeline(uint64_t origin, uint64_t until)
{
    std::string out;
    char buf[64];
    while (rig::core.now < origin + until) {
        uint32_t seq = sio_get_seq();
        size_t irqs = rig::core.irqs.size();
        uint64_t step = std::min<uint64_t>(sio_cycles_to_irq(0xFF), origin + until - rig::core.now);
        rig::core.now += step;
        sio_advance(int64_t(step));
        if (sio_get_seq() != seq) {
            const SioTraceRecord* ring;
            uint32_t index;
            sio_get_trace(&ring, &index);
            const SioTraceRecord& r = ring[(index + SIO_TRACE_CAP - 1) % SIO_TRACE_CAP];
            std::snprintf(buf, sizeof(buf), "@%llu %02X>%02X\n", (unsigned long long)(rig::core.now - origin), r.sent,
                          r.received);
            out += buf;
        }
        for (size_t i = irqs; i < rig::core.irqs.size(); ++i) {
            std::snprintf(buf, sizeof(buf), "@%llu irq %d\n", (unsigned long long)(rig::core.irqs[i].cycle - origin),
                          rig::core.irqs[i].irq);
            out += buf;
        }
    }
    return out;
}

class Port : public ::testing::Test {
protected:
    test_support::TempDir dir;
    void SetUp() override
    {
        rig::fresh_machine();
        memcard_init_slots(dir.path().c_str(), nullptr);
        sio_set_pad_connected(0, 1);
    }
};

TEST_F(Port, TwoQuickWritesSecondWaitsThirdIsLost)
{
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    SioPaceState before;
    sio_get_pace_state(&before);
    uint64_t t0 = rig::core.now;
    sio_write(SIO_REG_DATA, 0x01);
    rig::run_for(1);
    sio_write(SIO_REG_DATA, 0x42);
    rig::run_for(1);
    sio_write(SIO_REG_DATA, 0x00);

    // The second byte starts shifting exactly when the first is exchanged.
    EXPECT_EQ(timeline(t0, 1088), "@1088 01>FF\n");
    SioPaceState mid;
    sio_get_pace_state(&mid);
    EXPECT_EQ(mid.shift_active, 1u);
    EXPECT_EQ(mid.shift_remaining, 1088u);
    EXPECT_EQ(mid.tx_buffered, 0u);

    EXPECT_EQ(timeline(t0, 20000),
              "@1258 irq 7\n"
              "@2176 42>41\n"
              "@2346 irq 7\n");
    SioPaceState after;
    sio_get_pace_state(&after);
    EXPECT_EQ(after.tx_writes_buffered - before.tx_writes_buffered, 1u);
    EXPECT_EQ(after.tx_buffer_promoted - before.tx_buffer_promoted, 1u);
    EXPECT_EQ(after.tx_writes_dropped_busy - before.tx_writes_dropped_busy, 1u);
    EXPECT_EQ(g_sio_timing_active, 0);
}

TEST_F(Port, CardAckWaitsWhileTheGuestHasNotTakenTheLastInterrupt)
{
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    i_stat |= SIO_IRQ_BIT; // an earlier interrupt 7 still unacknowledged
    uint64_t t0 = rig::core.now;
    sio_write(SIO_REG_DATA, 0x81);
    EXPECT_EQ(timeline(t0, 5000), "@1088 81>FF\n");
    SioPaceState pace;
    sio_get_pace_state(&pace);
    EXPECT_EQ(pace.ack_active, 1u) << "the ACK keeps retrying";

    rig::run_until(t0 + 5003);
    i_stat &= ~SIO_IRQ_BIT;
    ASSERT_TRUE(rig::run_until(t0 + 6000, true));
    uint64_t at = rig::core.irqs.back().cycle - t0;
    EXPECT_GT(at, 5003u);
    EXPECT_LE(at, 5003u + 16u);
    EXPECT_TRUE(sio_peek_stat() & SIO_STAT_IRQ);
}

TEST_F(Port, PadAckIsRaisedEvenWhileIStatBit7IsSet)
{
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    i_stat |= SIO_IRQ_BIT;
    uint64_t t0 = rig::core.now;
    sio_write(SIO_REG_DATA, 0x01);
    EXPECT_EQ(timeline(t0, 3000), "@1088 01>FF\n@1258 irq 7\n");
}

TEST_F(Port, AckWithoutInterruptEnableIsVisibleForTwoStatusReads)
{
    sio_write(SIO_REG_CTRL, SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT);
    uint64_t t0 = rig::core.now;
    sio_write(SIO_REG_DATA, 0x01);
    EXPECT_EQ(timeline(t0, 3000), "@1088 01>FF\n");
    EXPECT_TRUE(sio_read(SIO_REG_STAT) & SIO_STAT_ACK);
    EXPECT_TRUE(sio_read(SIO_REG_STAT) & SIO_STAT_ACK);
    uint32_t third = sio_read(SIO_REG_STAT);
    EXPECT_FALSE(third & SIO_STAT_ACK);
    EXPECT_FALSE(third & SIO_STAT_IRQ);
}

TEST_F(Port, AcknowledgeBitClearsAckAndInterruptAtOnce)
{
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    sio_write(SIO_REG_DATA, 0x01);
    ASSERT_TRUE(rig::run_until(rig::core.now + 3000, true));
    EXPECT_EQ(sio_read(SIO_REG_STAT) & (SIO_STAT_ACK | SIO_STAT_IRQ), SIO_STAT_ACK | SIO_STAT_IRQ);
    sio_write(SIO_REG_CTRL, kCtrlIrq | SIO_CTRL_ACKNOWLEDGE);
    EXPECT_EQ(sio_read(SIO_REG_STAT) & (SIO_STAT_ACK | SIO_STAT_IRQ), 0u) << "inside the two-read window";
}

// Select dropped with transmit still enabled: the card's ACK fires at once, a pad's ACK
// goes with the transaction. Dropping transmit enable in the same write cancels the ACK
// first, as it cancels any byte in flight.
TEST_F(Port, DeselectFiresAPendingCardAckButDropsAPadOne)
{
    constexpr uint16_t kDeselected = SIO_CTRL_TX_ENABLE | SIO_CTRL_ACK_IRQ_ENABLE;
    struct Case {
        uint8_t first_byte;
        uint16_t deselect_ctrl;
        bool irq_at_deselect;
    };
    const Case cases[] = {
        {0x81, kDeselected, true},
        {0x01, kDeselected, false},
        {0x81, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << std::hex << int(c.first_byte) << " ctrl " << c.deselect_ctrl);
        rig::fresh_machine();
        sio_set_pad_connected(0, 1);
        sio_write(SIO_REG_CTRL, kCtrlIrq);
        uint64_t t0 = rig::core.now;
        sio_write(SIO_REG_DATA, c.first_byte);
        EXPECT_EQ(timeline(t0, 1100), c.first_byte == 0x81 ? "@1088 81>FF\n" : "@1088 01>FF\n");
        SioPaceState pace;
        sio_get_pace_state(&pace);
        ASSERT_EQ(pace.ack_active, 1u) << "the device acknowledged";
        sio_write(SIO_REG_CTRL, c.deselect_ctrl);
        if (c.irq_at_deselect) {
            ASSERT_EQ(rig::core.irqs.size(), 1u);
            EXPECT_EQ(rig::core.irqs[0].cycle - t0, 1100u);
            EXPECT_TRUE(sio_read(SIO_REG_STAT) & SIO_STAT_ACK);
        }
        EXPECT_EQ(timeline(t0, 5000), "");
        EXPECT_EQ(rig::core.irqs.size(), c.irq_at_deselect ? 1u : 0u);
        EXPECT_EQ(g_sio_timing_active, 0);
    }
}

TEST_F(Port, CyclesToIrqNeedsBit7InTheMask)
{
    EXPECT_EQ(sio_cycles_to_irq(0xFF), 0xFFFFFFFFu) << "idle";
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    sio_write(SIO_REG_DATA, 0x01);
    EXPECT_EQ(sio_cycles_to_irq(0x7F), 0xFFFFFFFFu);
    EXPECT_EQ(sio_cycles_to_irq(0x80), 1088u);
    rig::run_for(1088);
    EXPECT_EQ(sio_cycles_to_irq(0xFF), 170u);
    EXPECT_EQ(sio_cycles_to_irq(0x7F), 0xFFFFFFFFu);
}

TEST_F(Port, AnAdvancePastAnEventDoesNotCarryTheRestOver)
{
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    uint32_t seq = sio_get_seq();
    sio_write(SIO_REG_DATA, 0x01);
    sio_advance(5000);
    EXPECT_EQ(sio_get_seq(), seq + 1) << "the shift completed";
    SioPaceState pace;
    sio_get_pace_state(&pace);
    EXPECT_EQ(pace.shift_active, 0u);
    EXPECT_EQ(pace.ack_active, 1u);
    EXPECT_EQ(pace.ack_remaining, 170u);
    sio_advance(169);
    EXPECT_TRUE(rig::core.irqs.empty());
    sio_advance(1);
    EXPECT_EQ(rig::core.irqs.size(), 1u);
}

TEST_F(Port, ResetRestoresThePowerOnRegistersAndStopsTheLine)
{
    sio_write(SIO_REG_MODE, 0x000D);
    sio_write(SIO_REG_BAUD, 0x0088);
    EXPECT_EQ(sio_read(SIO_REG_MODE), 0x000Du);
    EXPECT_EQ(sio_read(SIO_REG_BAUD), 0x0088u);
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    sio_write(SIO_REG_DATA, 0x01);
    rig::run_for(100);
    sio_write(SIO_REG_CTRL, SIO_CTRL_RESET);
    EXPECT_EQ(sio_read(SIO_REG_STAT), 0x05u);
    EXPECT_EQ(sio_read(SIO_REG_CTRL), 0u);
    EXPECT_EQ(sio_read(SIO_REG_MODE), 0u);
    EXPECT_EQ(sio_read(SIO_REG_BAUD), 0u);
    uint64_t t0 = rig::core.now;
    EXPECT_EQ(timeline(t0, 5000), "");
}

TEST_F(Port, WritesWithTransmitDisabledAreIgnoredAndDroppingItCancelsTheByte)
{
    uint32_t gated = sio_get_tx_gated();
    sio_write(SIO_REG_CTRL, SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE);
    uint64_t t0 = rig::core.now;
    sio_write(SIO_REG_DATA, 0x01);
    EXPECT_EQ(sio_get_tx_gated() - gated, 1u);
    EXPECT_EQ(timeline(t0, 3000), "");

    sio_write(SIO_REG_CTRL, kCtrlIrq);
    t0 = rig::core.now;
    sio_write(SIO_REG_DATA, 0x01);
    rig::run_for(500);
    sio_write(SIO_REG_CTRL, SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE);
    EXPECT_EQ(timeline(t0, 5000), "");
    EXPECT_EQ(sio_read(SIO_REG_STAT) & 0x05u, 0x05u);
    EXPECT_EQ(g_sio_timing_active, 0);
}

TEST_F(Port, AByteNoDeviceAnswersReadsFFWithoutAck)
{
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    uint64_t t0 = rig::core.now;
    sio_write(SIO_REG_DATA, 0x55);
    EXPECT_EQ(timeline(t0, 5000), "@1088 55>FF\n");
    EXPECT_EQ(sio_read(SIO_REG_DATA), 0xFFu);
    EXPECT_FALSE(sio_read(SIO_REG_STAT) & SIO_STAT_RX_READY) << "the data read took the byte";
}

TEST_F(Port, OtherOffsetsReadZeroAndIgnoreWrites)
{
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    for (uint32_t address : {0x1F801042u, 0x1F801045u, 0x1F80104Cu, 0x1F801050u, 0x1F80105Cu}) {
        sio_write(address, 0xFFFF);
        EXPECT_EQ(sio_read(address), 0u) << std::hex << address;
    }
    EXPECT_EQ(sio_read(SIO_REG_CTRL), kCtrlIrq);
    EXPECT_EQ(sio_read(SIO_REG_MODE), 0u);
    EXPECT_EQ(sio_read(SIO_REG_STAT), 0x05u);
}

TEST_F(Port, DiagnosticsArePolledOnceEvery1024Accesses)
{
    int polls = rig::core.debug_polls;
    for (int i = 0; i < 2048; ++i)
        sio_read(SIO_REG_STAT);
    EXPECT_EQ(rig::core.debug_polls - polls, 2);
}

// A read keeps the machine's events unless it is the access that polls the diagnostics: the
// promise, asked before each read, fails exactly at the reads that poll.
TEST_F(Port, ReadsPromiseToKeepTheEventsExceptTheOneThatPollsTheDiagnostics)
{
    // The count of accesses is the debugger's pacing, which no reset or savestate touches, so
    // it goes on from the tests before: the reads below start right after a poll, and 3,000 of
    // them reach exactly two more.
    const int polls_before = rig::core.debug_polls;
    for (int i = 0; i < 1024 && rig::core.debug_polls == polls_before; ++i)
        sio_read(SIO_REG_STAT);
    ASSERT_EQ(rig::core.debug_polls, polls_before + 1);
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    int refused = 0, refused_polled = 0;
    for (int i = 0; i < 3000; ++i) {
        const uint32_t address = i % 3 == 0 ? SIO_REG_STAT : i % 3 == 1 ? SIO_REG_CTRL : SIO_REG_MODE;
        const bool keeps = sio_read_keeps_events(address);
        const int polls = rig::core.debug_polls;
        sio_read(address);
        const bool polled = rig::core.debug_polls != polls;
        refused += !keeps;
        refused_polled += !keeps && polled;
        ASSERT_EQ(keeps, !polled) << "read " << i;
    }
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(refused_polled, 2);
}

// A status read promises the reads after it that read the same and leave the port as they
// find it but for its count of accesses: while a byte shifts, every read short of the one that
// polls the diagnostics; none once the status is not what the read gave (the byte's end), none
// while the ACK level shows for its last reads, none for another register or with the switch
// off. Reads made in one go leave the count where reading them one by one leaves it: the poll
// falls on the same access.
TEST_F(Port, StatusReadsPromiseTheirRepeatsUpToTheDiagnosticsPoll)
{
    sio_write(SIO_REG_CTRL, kCtrlIrq);
    sio_write(SIO_REG_DATA, 0x01);
    uint32_t stat = sio_read(SIO_REG_STAT);
    // (The count of accesses goes on from the tests before: a read just short of the poll
    // promises nothing, and the one after it does.)
    if (sio_read_repeats(SIO_REG_STAT, 2, stat) == 0)
        stat = sio_read(SIO_REG_STAT);
    ASSERT_EQ(stat & SIO_STAT_RX_READY, 0u) << "the byte shifts";
    const uint64_t promised = sio_read_repeats(SIO_REG_STAT, 2, stat);
    ASSERT_GT(promised, 0u);
    ASSERT_LT(promised, 1024u);
    EXPECT_EQ(sio_read_repeats(SIO_REG_STAT, 2, stat ^ SIO_STAT_TX_READY), 0u) << "not what the port holds";
    EXPECT_EQ(sio_read_repeats(SIO_REG_CTRL, 2, kCtrlIrq), 0u);
    // The promised reads, one by one: each the same, none polling the diagnostics; the next
    // one polls them.
    const int polls = rig::core.debug_polls;
    for (uint64_t i = 0; i < promised; ++i)
        ASSERT_EQ(sio_read(SIO_REG_STAT), stat) << "read " << i;
    EXPECT_EQ(rig::core.debug_polls, polls);
    EXPECT_EQ(sio_read_repeats(SIO_REG_STAT, 2, stat), 0u) << "the next read polls the diagnostics";
    sio_read(SIO_REG_STAT);
    EXPECT_EQ(rig::core.debug_polls, polls + 1);
    // The same count made in one go: the poll falls on the same access again.
    const uint64_t again = sio_read_repeats(SIO_REG_STAT, 4, stat);
    ASSERT_EQ(again, 1023u);
    const uint64_t repeated = g_sio_status_reads_repeated;
    sio_reads_repeated(SIO_REG_STAT, 4, again);
    EXPECT_EQ(g_sio_status_reads_repeated - repeated, again);
    EXPECT_EQ(rig::core.debug_polls, polls + 1);
    EXPECT_EQ(sio_read_repeats(SIO_REG_STAT, 4, stat), 0u);
    sio_read(SIO_REG_STAT);
    EXPECT_EQ(rig::core.debug_polls, polls + 2);
    // Off, nothing is promised.
    g_sio_status_repeats_enabled = 0;
    EXPECT_EQ(sio_read_repeats(SIO_REG_STAT, 2, stat), 0u);
    g_sio_status_repeats_enabled = 1;
    // The byte's end sets the received bit: a read of the old value promises nothing; with
    // the ACK level showing for the next reads, neither does a read of the new one.
    timeline(rig::core.now, 1300);
    const uint32_t after = sio_read(SIO_REG_STAT);
    EXPECT_NE(after & SIO_STAT_RX_READY, 0u);
    EXPECT_EQ(sio_read_repeats(SIO_REG_STAT, 2, stat), 0u);
    if ((after & SIO_STAT_ACK) != 0) {
        EXPECT_EQ(sio_read_repeats(SIO_REG_STAT, 2, after), 0u) << "the ACK level goes after its reads";
        while ((sio_read(SIO_REG_STAT) & SIO_STAT_ACK) != 0) {
        }
    }
    uint32_t settled = sio_read(SIO_REG_STAT);
    if (sio_read_repeats(SIO_REG_STAT, 2, settled) == 0)
        settled = sio_read(SIO_REG_STAT);
    EXPECT_GT(sio_read_repeats(SIO_REG_STAT, 2, settled), 0u) << "the status holds again";
}

// The status reads see nothing of the countdowns the port's advance moves short of its next
// event (the row's registers_leaving_row): over a pad's exchanges polled through the status, with
// data reads, byte writes and acknowledges between, the port left where it stands at every status
// read short of its next event (and moved on later in one step) reads what a port brought up to
// every access reads, raises the same interrupts on the same cycles and ends in the same state.
// The switch off takes the bit away.
TEST_F(Port, StatusReadsSeeNothingOfTheCountdownsShortOfTheNextEvent)
{
    EXPECT_EQ(g_sio_registers_leaving_row[0], kSioRegistersLeavingRowRead);
    EXPECT_EQ(g_sio_registers_leaving_row[1], 0u) << "no write leaves the port";
    EXPECT_EQ(kSioRegistersLeavingRowRead, 1u << (SIO_REG_STAT - SIO_REG_DATA));
    struct Run {
        std::vector<uint64_t> seen;  // clock << 32 | value, by access
        std::vector<uint64_t> irqs;  // cycle, by interrupt
        SioPaceState pace{};
        uint64_t left = 0;           // status reads that left the port behind
    };
    auto run = [this](bool leave) {
        SetUp();
        Run out;
        const uint64_t origin = rig::core.now;
        uint64_t at = origin;  // where the port stands
        auto bring_up = [&at](uint64_t to) {
            const uint64_t clock = rig::core.now;
            rig::core.now = at;
            rig::run_until(to);
            rig::core.now = clock;
            at = to;
        };
        uint32_t seed = 99;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        static constexpr uint8_t kPoll[] = {0x01, 0x42, 0x00, 0x00, 0x00};
        uint32_t byte = 0;
        sio_write(SIO_REG_CTRL, kCtrlIrq);
        for (int i = 0; i < 4000; ++i) {
            rig::core.now += 1 + next(next(8) == 0 ? 400 : 40);
            const uint64_t now = rig::core.now;
            const uint32_t what = next(10);
            // The machine leaves the row only short of the port's next event (its horizon lies
            // no further).
            if (what < 7 && leave && now - at < sio_cycles_to_irq(0xFF)) {
                ++out.left;
            } else {
                bring_up(now);
            }
            uint32_t value = 0;
            if (what < 7) {
                value = sio_read(SIO_REG_STAT);
            } else if (what == 7) {
                value = sio_read(SIO_REG_DATA);
            } else if (what == 8) {
                sio_write(SIO_REG_DATA, kPoll[byte++ % std::size(kPoll)]);
            } else {
                sio_write(SIO_REG_CTRL, byte % std::size(kPoll) == 0 && next(2) == 0 ? 0 : kCtrlIrq | SIO_CTRL_ACKNOWLEDGE);
                if (next(3) == 0)
                    sio_write(SIO_REG_CTRL, kCtrlIrq);
            }
            out.seen.push_back((now - origin) << 32 | value);
        }
        bring_up(rig::core.now);
        for (const rig::IrqRaise& r : rig::core.irqs)
            out.irqs.push_back(r.cycle - origin);
        sio_get_pace_state(&out.pace);
        return out;
    };
    const Run every = run(false);
    const Run left = run(true);
    EXPECT_EQ(every.left, 0u);
    EXPECT_GT(left.left, 500u) << "status reads left the port behind";
    EXPECT_GT(every.irqs.size(), 20u) << "the exchanges raised interrupts";
    ASSERT_EQ(left.seen.size(), every.seen.size());
    for (size_t i = 0; i < every.seen.size(); ++i)
        ASSERT_EQ(left.seen[i], every.seen[i]) << "access " << i << " (clock, value)";
    EXPECT_EQ(left.irqs, every.irqs);
    EXPECT_EQ(left.pace.shift_active, every.pace.shift_active);
    EXPECT_EQ(left.pace.shift_remaining, every.pace.shift_remaining);
    EXPECT_EQ(left.pace.ack_active, every.pace.ack_active);
    EXPECT_EQ(left.pace.ack_remaining, every.pace.ack_remaining);
    EXPECT_EQ(left.pace.bus_byte_index, every.pace.bus_byte_index);
    // Off: no register leaves the port; on again, the status does.
    g_sio_status_leaves_row_enabled = 0;
    sio_status_leaves_row_written();
    EXPECT_EQ(g_sio_registers_leaving_row[0], 0u);
    const uint64_t counted = g_sio_status_reads_leaving_row;
    sio_read(SIO_REG_STAT);
    EXPECT_EQ(g_sio_status_reads_leaving_row, counted) << "off, the reads are not counted";
    g_sio_status_leaves_row_enabled = 1;
    sio_status_leaves_row_written();
    EXPECT_EQ(g_sio_registers_leaving_row[0], kSioRegistersLeavingRowRead);
    sio_read(SIO_REG_STAT);
    EXPECT_EQ(g_sio_status_reads_leaving_row, counted + 1);
}

// The data register's read while the card answers arms the card's write tracking, so it
// promises nothing; the status read beside it and the pad's data reads do.
TEST_F(Port, TheDataReadPromisesNothingWhileTheCardAnswers)
{
    rig::select_port(0);
    rig::exchange({0x01});
    EXPECT_TRUE(sio_read_keeps_events(SIO_REG_DATA)) << "the pad's byte";
    rig::deselect_port();
    rig::select_port(0);
    rig::exchange({0x81});
    EXPECT_FALSE(sio_read_keeps_events(SIO_REG_DATA)) << "the card's byte";
    EXPECT_TRUE(sio_read_keeps_events(SIO_REG_STAT));
    rig::deselect_port();
    EXPECT_TRUE(sio_read_keeps_events(SIO_REG_DATA)) << "deselected";
}

} // namespace
