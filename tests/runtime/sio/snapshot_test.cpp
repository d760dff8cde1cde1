// The port's snapshot section: layout, a restore in the middle of a card read, the older
// 541-byte form, and refusal of sections the port could never have written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/sio/sio_inspect.h"
#include "tests/runtime/sio/sio_rig.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes snapshot()
{
    // The buffer takes its size from the port, 557 bytes as SectionEnds checks, so a layout change
    // shows up there first.
    Bytes s(sio_snapshot_bytes());
    EXPECT_EQ(sio_snapshot_write(s.data()), 1);
    return s;
}

void put32(Bytes& s, size_t offset, uint32_t v)
{
    // Low byte first: 4242 (0x1092) is stored as 92 10 00 00.
    for (int i = 0; i < 4; ++i)
        s[offset + i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const Bytes& s, size_t offset)
{
    // The bytes are widened before shifting, so a top byte of 0x80 or more does not shift into an
    // int's sign bit.
    return uint32_t(s[offset]) | uint32_t(s[offset + 1]) << 8 | uint32_t(s[offset + 2]) << 16 |
           uint32_t(s[offset + 3]) << 24;
}

Bytes read_command(uint16_t sector)
{
    // The sector number goes high byte first, so 0x21 is sent as 00 21.
    Bytes b = {0x81, 0x52, 0x00, 0x00, uint8_t(sector >> 8), uint8_t(sector)};
    // 140 bytes cover the whole read: 10 up to the first data byte, 128 of data, then the checksum
    // and the end byte.
    b.resize(140, 0x00);
    return b;
}

// What the guest sees from here on: every received byte and when its interrupt came,
// relative to the moment the run started.
struct Tail {
    std::vector<uint8_t> rx;
    std::vector<uint64_t> irq_offsets;
    // Compares bytes and timing together; offsets rather than absolute cycles let two runs at
    // different clock times be equal.
    bool operator==(const Tail&) const = default;
};

// Finishes the byte in flight (waiting for its interrupt) and the rest of the read.
Tail finish_read(const Bytes& rest)
{
    // A restore does not turn the rig's clock back, so offsets are measured from here.
    uint64_t origin = rig::core.now;
    Tail t;
    size_t irqs = rig::core.irqs.size();
    rig::run_until(rig::core.now + rig::kWaitForAck, true);
    EXPECT_GT(rig::core.irqs.size(), irqs);
    t.irq_offsets.push_back(rig::core.irqs.back().cycle - origin);
    i_stat &= ~0x80u;
    // The byte in flight was written without exchange, so its acknowledge is done by hand, for
    // port 0. The exchange below reuses the word from the latest select_port, which therefore must
    // also have chosen port 0.
    sio_write(SIO_REG_CTRL, SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE | SIO_CTRL_ACKNOWLEDGE);
    t.rx.push_back(uint8_t(sio_read(SIO_REG_DATA)));
    rig::run_for(rig::kDriverGap);
    for (const auto& e : rig::exchange(rest)) {
        t.rx.push_back(e.rx);
        // 0 stands for no interrupt; a real offset is larger, because the clock has already moved
        // past origin.
        t.irq_offsets.push_back(e.irq ? e.irq_at - origin : 0);
    }
    rig::deselect_port();
    return t;
}

class Snapshot : public ::testing::Test {
protected:
    test_support::TempDir dir;
    Bytes sector(uint8_t seed)
    {
        // Seed 7 gives 7, 12, 17 and so on, wrapping at 256: byte 50 is 257, stored as 1.
        Bytes d(128);
        for (int i = 0; i < 128; ++i)
            d[i] = uint8_t(i * 5 + seed);
        return d;
    }
    void SetUp() override
    {
        // The reset comes first because it runs sio_init; the cards and pads are then set up on
        // the fresh port.
        rig::fresh_machine();
        memcard_init_slots(dir.path().c_str(), nullptr);
        memcard_write_sector(0, 0x21, sector(7).data());
        sio_set_pad_connected(0, 1);
        sio_set_pad_connected(1, 1);
    }
    // The cards' files go with the folder; what the tests wrote is saved while it is there.
    void TearDown() override { memcard_flush_all(); }
};

TEST_F(Snapshot, SectionEnds)
{
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    // The values are cumulative ends, so the second section is bytes 10 to 37. The older 541-byte
    // form stops 8 bytes into the last section.
    EXPECT_EQ(std::vector<uint32_t>(ends, ends + 5), (std::vector<uint32_t>{10, 38, 475, 533, 557}));
    EXPECT_EQ(ends[4], sio_snapshot_bytes());
}

TEST_F(Snapshot, LayoutFollowsTheSectionTable)
{
    // Port 1's card gets the same sector, so the read left unfinished below finds known bytes
    // there.
    memcard_write_sector(1, 0x21, sector(7).data());
    sio_write(SIO_REG_MODE, 0x1234);
    sio_write(SIO_REG_BAUD, 0x5678);
    sio_set_pad_analog(1, 1, 0x80, 0x80, 0x80, 0x80);
    sio_request_pad_type(0, 1);
    // A completed write clears port 0's FLAG; port 1 keeps 0x08.
    Bytes data = sector(1);
    // The checksum starts as the XOR of the two sector number bytes, then takes in the 128 data
    // bytes.
    uint8_t checksum = 0x00 ^ 0x05;
    for (uint8_t b : data)
        checksum ^= b;
    Bytes write = {0x81, 0x57, 0x00, 0x00, 0x00, 0x05};
    for (uint8_t b : data)
        write.push_back(b);
    write.push_back(checksum);
    // Three more bytes clock out the card's closing replies, without which the write would not
    // complete.
    write.resize(write.size() + 3, 0);
    rig::transact(0, write);
    rig::select_port(1);
    // Ten bytes lead up to the data and three more fetch data, hence the index of 3 and the buffer
    // starting 7, 12, 17. The port stays selected so the snapshot catches the read under way.
    rig::exchange({0x81, 0x52, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});

    Bytes s = snapshot();
    EXPECT_EQ(s[4] | s[5] << 8, 0x1234);
    EXPECT_EQ(s[8] | s[9] << 8, 0x5678);
    // ACKNOWLEDGE is expected because exchange wrote it last, after the final byte's interrupt.
    EXPECT_EQ(s[6] | s[7] << 8, SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE | SIO_CTRL_PORT2 |
                                    SIO_CTRL_ACKNOWLEDGE);
    EXPECT_EQ(s[10], 0) << "port 0 digital";
    EXPECT_EQ(s[11], 1) << "port 1 analog";
    EXPECT_EQ(s[12], 0x03) << "both connected";
    EXPECT_EQ(get32(s, 17), 1u) << "selected port";
    EXPECT_EQ(s[34] | s[35] << 8, 0x0001) << "port 0 waits for analog";
    EXPECT_EQ(s[36] | s[37] << 8, 0xFFFF) << "no request on port 1, sign-extended";
    EXPECT_EQ(get32(s, 38), 10u) << "card state: read data";
    EXPECT_EQ(get32(s, 42), 1u) << "card port";
    EXPECT_EQ(s[46], 0x52);
    EXPECT_EQ(s[47] | s[48] << 8, 0x21);
    EXPECT_EQ(s[50], 0x21);
    EXPECT_EQ(Bytes(s.begin() + 51, s.begin() + 54), (Bytes{7, 12, 17})) << "sector buffer";
    EXPECT_EQ(get32(s, 179), 3u) << "data index";
    EXPECT_EQ(s[184], 0x08) << "live FLAG of port 1's card";
    // The saved cards are two 143-byte blocks, at 185 and 328, with FLAG as the last byte. They
    // match the live block at 38 without its four-byte port, so the data index sits at 141 there
    // and at 137 here.
    EXPECT_EQ(s[185 + 142], 0x00) << "saved FLAG of port 0";
    EXPECT_EQ(s[328 + 142], 0x08) << "saved FLAG of port 1";
    EXPECT_EQ(get32(s, 471), 2u) << "active device: card";
    EXPECT_EQ(get32(s, 513), 1u) << "bus owner: card";
    EXPECT_EQ(Bytes(s.begin() + 541, s.begin() + 553), Bytes(12, 0xFF)) << "motor maps never set";
    rig::deselect_port();
}

TEST_F(Snapshot, ARestoreInTheMiddleOfACardReadGivesTheSameFollowingBytes)
{
    Bytes command = read_command(0x21);
    rig::select_port(0);
    // Ten leading bytes and 57 of data, so command[67] is the next to send.
    rig::exchange(Bytes(command.begin(), command.begin() + 10 + 57));
    // The 58th data byte is shifting when the snapshot is taken.
    sio_write(SIO_REG_DATA, command[67]);
    rig::run_for(500);
    Bytes saved = snapshot();
    EXPECT_EQ(get32(saved, 38), 10u);
    EXPECT_EQ(get32(saved, 179), 57u);
    EXPECT_EQ(get32(saved, 479), 1u) << "shift in flight";
    // 500 of the byte's 1088 cycles have passed, leaving 588 to be carried by the snapshot.
    EXPECT_EQ(get32(saved, 484), 1088u - 500u);

    Bytes rest(command.begin() + 68, command.end());
    Tail first = finish_read(rest);
    // One byte in flight plus the 72 in rest: 71 of data, the checksum and the end byte 0x47.
    ASSERT_EQ(first.rx.size(), 73u);
    EXPECT_EQ(first.rx.back(), 0x47);

    // Other traffic changes the port, then the snapshot comes back.
    rig::transact(1, {0x01, 0x42, 0x00, 0x00, 0x00});
    // Port 0 goes last so that the control word kept by the rig is port 0's again when finish_read
    // runs.
    rig::transact(0, {0x81, 0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_EQ(sio_snapshot_read(saved.data(), saved.size()), 1);
    // Writing the state out again right after the restore must give identical bytes, before any
    // time passes.
    EXPECT_EQ(snapshot(), saved);
    Tail second = finish_read(rest);
    EXPECT_EQ(second, first);
    Bytes expect = sector(7);
    EXPECT_EQ(Bytes(second.rx.begin(), second.rx.begin() + 71), Bytes(expect.begin() + 57, expect.end()));
}

TEST_F(Snapshot, AnOlderSectionWithoutMotorsGetsTheUsualMap)
{
    Bytes s = snapshot();
    // The same buffer is offered at the older length, so the bytes from 541 on are not part of the
    // section.
    ASSERT_EQ(sio_snapshot_read(s.data(), 541), 1);
    Bytes after = snapshot();
    EXPECT_EQ(Bytes(after.begin() + 541, after.end()),
              (Bytes{0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    // With the map 00 01, the fourth byte sent drives the small motor and the fifth the large one,
    // so 0x40 and 0xC0 come back as they were sent.
    rig::transact(0, {0x01, 0x42, 0x00, 0x40, 0xC0});
    uint8_t small = 0, large = 0;
    sio_get_pad_rumble(0, &small, &large);
    EXPECT_EQ(small, 0x40);
    EXPECT_EQ(large, 0xC0);
}

TEST_F(Snapshot, WrongSizesAreRefusedAndThePortRunsOn)
{
    rig::select_port(0);
    // Leaves a pad poll half done, so a refusal that disturbed the port would show in the replies
    // below.
    rig::exchange({0x01, 0x42});
    Bytes before = snapshot();
    Bytes big(600, 0x00);
    // Besides 0 and 600, these are the neighbours of the two accepted lengths, 541 and 557.
    for (size_t size : {size_t(0), size_t(540), size_t(542), size_t(556), size_t(558), size_t(600)})
        EXPECT_EQ(sio_snapshot_read(big.data(), size), 0) << size;
    EXPECT_EQ(sio_snapshot_read(nullptr, 557), 0);
    EXPECT_EQ(snapshot(), before);
    // The poll picks up where it stopped: 0x5A, then two button bytes of FF with nothing pressed.
    EXPECT_EQ(rig::received(rig::exchange({0x00, 0x00, 0x00})), (Bytes{0x5A, 0xFF, 0xFF}));
    rig::deselect_port();
}

// Sections whose fields the port could never have written are refused whole.
TEST_F(Snapshot, FieldsOutsideWhatThePortCanBeInAreRefused)
{
    // Each case spoils one field of this accepted section, so a refusal can be traced to that
    // field.
    Bytes good = snapshot();
    struct Field {
        const char* name;
        size_t offset;
        int width;
        uint32_t value;
    };
    const Field fields[] = {
        {"pad analog flag", 10, 1, 2},
        {"pad connected bits", 12, 1, 0x04},
        {"pad state", 13, 4, 3},
        {"selected port", 17, 4, 2},
        {"selected port negative", 17, 4, 0xFFFFFFFF},
        {"pad config flag", 32, 1, 7},
        {"pad mode request", 34, 2, 2},
        {"card state", 38, 4, 23},
        {"card state negative", 38, 4, 0x80000000},
        {"card port", 42, 4, 2},
        {"card command", 46, 1, 0x99},
        {"data index", 179, 4, 129},
        {"data index negative", 179, 4, 0xFFFFFFFF},
        {"saved card state", 185, 4, 40},
        {"saved data index", 185 + 137, 4, 1000},
        {"second saved card state", 328, 4, 0xFFFF},
        {"active device", 471, 4, 3},
        {"shift flag", 479, 4, 2},
        {"shift time", 484, 4, 5000},
        {"buffered byte without a shift", 488, 4, 1},
        {"ack time", 505, 4, 0x7FFFFFFF},
        {"bus owner", 513, 4, 4},
        {"countdown negative", 525, 4, 0xFFFFFFF0},
        {"ack visibility", 529, 4, 3},
        {"interrupt source", 533, 1, 9},
        {"interrupt port", 534, 1, 2},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        Bytes bad = good;
        for (int i = 0; i < f.width; ++i)
            bad[f.offset + i] = uint8_t(f.value >> (8 * i));
        EXPECT_EQ(sio_snapshot_read(bad.data(), bad.size()), 0);
        // A refusal must leave the port as it was, including fields that come before the bad one.
        EXPECT_EQ(snapshot(), good);
    }
    // A card in a data state with its index at the end of the buffer would read past it.
    Bytes bad = good;
    // State 10 is the data-reading state and the last buffer index is 127, so it is the pair that
    // is refused here, where the table tries an index of 129 by itself.
    put32(bad, 38, 10);
    put32(bad, 179, 128);
    EXPECT_EQ(sio_snapshot_read(bad.data(), bad.size()), 0);
}

TEST_F(Snapshot, AnOverlongPadReplyRestartsThePadTransaction)
{
    Bytes s = snapshot();
    // State 2 is within range (the table above refuses 3), so this section is accepted and the pad
    // part is reset instead of the whole being refused.
    put32(s, 13, 2); // streaming
    s[29] = 20;      // reply length
    s[30] = 9;
    ASSERT_EQ(sio_snapshot_read(s.data(), s.size()), 1);
    Bytes after = snapshot();
    EXPECT_EQ(get32(after, 13), 0u);
    EXPECT_EQ(after[29], 0);
    EXPECT_EQ(after[30], 0);
}

TEST_F(Snapshot, ACountdownCarriedByASectionFiresAfterThatManyAccesses)
{
    Bytes s = snapshot();
    // Arms an interrupt with a countdown of 3. The clock never moves in this test, so the register
    // reads alone bring it down.
    put32(s, 521, 1);
    put32(s, 525, 3);
    put32(s, 537, 4242);
    ASSERT_EQ(sio_snapshot_read(s.data(), s.size()), 1);
    EXPECT_EQ(sio_get_seq(), 4242u) << "byte sequence continues from the section";
    EXPECT_EQ(sio_cycles_to_irq(0xFF), 3u);
    sio_read(SIO_REG_STAT);
    sio_read(SIO_REG_STAT);
    EXPECT_TRUE(rig::core.irqs.empty());
    // The third read fires the interrupt and already shows it: 0x0285 is bits 0, 2, 7 and 9, and
    // bit 9 is the port's interrupt request.
    uint32_t stat = sio_read(SIO_REG_STAT);
    ASSERT_EQ(rig::core.irqs.size(), 1u);
    EXPECT_EQ(stat & 0x0285u, 0x0285u);
    // The countdown fires once; 0xFFFFFFFF means no interrupt is pending.
    EXPECT_EQ(sio_cycles_to_irq(0xFF), 0xFFFFFFFFu);
}

TEST_F(Snapshot, ARestoreKeepsTheHostsInputs)
{
    sio_set_pad_state_slot(0, 0x1111);
    Bytes s = snapshot();
    // Changed after the snapshot was taken: the restore must leave 0x2222 in place and not bring
    // back 0x1111.
    sio_set_pad_state_slot(0, 0x2222);
    sio_set_pad_sticks(0, 1, 2, 3, 4);
    ASSERT_EQ(sio_snapshot_read(s.data(), s.size()), 1);
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0x2222);
    uint8_t sticks[4];
    sio_get_pad_sticks(0, sticks);
    EXPECT_EQ(sticks[0], 1);
}

} // namespace
