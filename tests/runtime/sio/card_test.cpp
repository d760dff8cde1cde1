// The memory-card protocol as a guest driver sees it, against real card files in a
// temporary folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_inspect.h"
#include "tests/runtime/sio/sio_rig.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Multiplying by the odd number 7 makes all 128 bytes differ modulo 256, so a shifted or swapped
// byte shows. pattern(3) starts 0x03, 0x0A, 0x11.
Bytes pattern(uint8_t seed)
{
    Bytes data(128);
    for (int i = 0; i < 128; ++i)
        data[i] = uint8_t(i * 7 + seed);
    return data;
}

// XOR of both sector number bytes and all data bytes. Sector 0x0400 with 128 bytes of 0xFF gives
// 0x04: an even number of equal bytes cancels out.
uint8_t sector_checksum(uint16_t sector, const Bytes& data)
{
    uint8_t x = uint8_t(sector >> 8) ^ uint8_t(sector);
    for (uint8_t b : data)
        x ^= b;
    return x;
}

// Six command bytes padded to 140, because a reply byte arrives only in exchange for a sent one:
// ten header replies, 128 data bytes, the checksum and the end byte.
Bytes read_command(uint16_t sector)
{
    Bytes b = {0x81, 0x52, 0x00, 0x00, uint8_t(sector >> 8), uint8_t(sector)};
    b.resize(140, 0x00);
    return b;
}

// Comes to 138 bytes: 6 + 128 + 1, then three zeros that fetch 0x5C, 0x5D and the end byte. The
// checksum is a parameter so that a test can send a wrong one.
Bytes write_command(uint16_t sector, const Bytes& data, uint8_t checksum)
{
    Bytes b = {0x81, 0x57, 0x00, 0x00, uint8_t(sector >> 8), uint8_t(sector)};
    for (uint8_t d : data)
        b.push_back(d);
    b.push_back(checksum);
    b.resize(b.size() + 3, 0x00);
    return b;
}

const Bytes kIdCommand = {0x81, 0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

std::vector<bool> acks(const std::vector<rig::Exchange>& lines)
{
    std::vector<bool> out;
    for (const auto& e : lines)
        out.push_back(e.irq);
    return out;
}

// Reads the card file on disk, whereas memcard_read_sector gives the image in memory. A wrong size
// is reported and returns nothing, so no slice is taken from a short file.
Bytes file_sector(const std::filesystem::path& file, uint16_t sector)
{
    Bytes image = test_support::read_file(file);
    EXPECT_EQ(image.size(), MEMCARD_BYTES);
    if (image.size() != MEMCARD_BYTES)
        return {};
    return Bytes(image.begin() + sector * 128, image.begin() + sector * 128 + 128);
}

// Each test gets its own folder with both cards present. Port 0 is card1.mcd with a known sector
// 0x3F, already flushed; port 1 is card2.mcd, still as formatted.
class Card : public ::testing::Test {
protected:
    test_support::TempDir dir;
    Bytes sector_3f = pattern(3);

    void SetUp() override
    {
        rig::fresh_machine();
        memcard_init_slots(dir.path().c_str(), nullptr);
        // This direct call bypasses the serial protocol and leaves the card's FLAG at 0x08, which
        // the tests rely on.
        ASSERT_EQ(memcard_write_sector(0, 0x3F, sector_3f.data()), 0);
        ASSERT_EQ(memcard_flush(0), 0);
    }
};

TEST_F(Card, ReadOfASectorTranscript)
{
    int summaries = rig::core.read_summaries;
    auto lines = rig::transact(0, read_command(0x3F));
    ASSERT_EQ(lines.size(), 140u);
    // Times count from the first byte written. Bytes go out 1300 apart and each acknowledge comes
    // 1258 after its byte, so the ten header bytes end before @13000 and the checksum, at index
    // 138, falls at 138 * 1300 = 179400.
    std::string text = rig::transcript(lines, lines.front().written);
    EXPECT_EQ(text.substr(0, text.find("@13000 ")),
              "@0 81>FF irq@1258\n"
              "@1300 52>08 irq@2558\n"
              "@2600 00>5A irq@3858\n"
              "@3900 00>5D irq@5158\n"
              "@5200 00>00 irq@6458\n"
              "@6500 3F>00 irq@7758\n"
              "@7800 00>5C irq@9058\n"
              "@9100 00>5D irq@10358\n"
              "@10400 00>00 irq@11658\n"
              "@11700 00>3F irq@12958\n");
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(lines[10 + i].rx, sector_3f[i]) << "data byte " << i;
        EXPECT_TRUE(lines[10 + i].irq);
    }
    char tail[128];
    std::snprintf(tail, sizeof(tail), "@179400 00>%02X irq@180658\n@180700 00>47 -\n", sector_checksum(0x3F, sector_3f));
    EXPECT_EQ(text.substr(text.find("@179400 ")), tail);
    EXPECT_EQ(rig::core.read_summaries - summaries, 1);
    EXPECT_EQ(rig::core.last_summary_sector, 0x3F);
}

TEST_F(Card, ReadPastTheLastSectorGivesFFAndEndsWithFF)
{
    auto lines = rig::transact(0, read_command(0x0400));
    Bytes rx = rig::received(lines);
    // 0x0400 is 1024, one past the last sector 0x3FF. The card still echoes it as 04 00 and sends
    // a full-length answer; the 0xFF end byte, in place of 0x47, marks the failure.
    EXPECT_EQ(Bytes(rx.begin(), rx.begin() + 10), (Bytes{0xFF, 0x08, 0x5A, 0x5D, 0x00, 0x00, 0x5C, 0x5D, 0x04, 0x00}));
    EXPECT_EQ(Bytes(rx.begin() + 10, rx.begin() + 138), Bytes(128, 0xFF));
    EXPECT_EQ(rx[138], 0x04);
    EXPECT_EQ(rx[139], 0xFF);
    EXPECT_FALSE(lines[139].irq);
}

TEST_F(Card, WriteOfASectorReachesTheImageAndTheFileAndClearsThatCardsFlag)
{
    Bytes data = pattern(0x40);
    auto lines = rig::transact(0, write_command(0x3F, data, sector_checksum(0x3F, data)));
    ASSERT_EQ(lines.size(), 138u);
    Bytes rx = rig::received(lines);
    // Seven header replies, the last echoing the sector's low byte, then zeros while the data and
    // checksum go in: 7 + 128 = 135.
    Bytes expect = {0xFF, 0x08, 0x5A, 0x5D, 0x00, 0x00, 0x3F};
    expect.resize(135, 0x00);
    expect.push_back(0x5C);
    expect.push_back(0x5D);
    expect.push_back(0x47);
    EXPECT_EQ(rx, expect);
    std::vector<bool> expect_acks(138, true);
    expect_acks.back() = false;
    EXPECT_EQ(acks(lines), expect_acks);
    std::string text = rig::transcript(lines, lines.front().written);
    EXPECT_EQ(text.substr(0, text.find("@9100 ")),
              "@0 81>FF irq@1258\n"
              "@1300 57>08 irq@2558\n"
              "@2600 00>5A irq@3858\n"
              "@3900 00>5D irq@5158\n"
              "@5200 00>00 irq@6458\n"
              "@6500 3F>00 irq@7758\n"
              "@7800 40>3F irq@9058\n");
    char tail[160];
    std::snprintf(tail, sizeof(tail),
                  "@174200 %02X>00 irq@175458\n@175500 00>5C irq@176758\n@176800 00>5D irq@178058\n@178100 00>47 -\n",
                  sector_checksum(0x3F, data));
    EXPECT_EQ(text.substr(text.find("@174200 ")), tail);

    Bytes image(128);
    ASSERT_EQ(memcard_read_sector(0, 0x3F, image.data()), 0);
    EXPECT_EQ(image, data);
    EXPECT_NE(file_sector(dir / "card1.mcd", 0x3F), data) << "the file waits for the end of the save";
    rig::run_for(MEMCARD_FLUSH_IDLE_CYCLES);
    EXPECT_EQ(file_sector(dir / "card1.mcd", 0x3F), data) << "written once the writes stop";

    // FLAG is kept per card: cleared on the card just written, untouched on the other.
    EXPECT_EQ(rig::received(rig::transact(0, kIdCommand))[1], 0x00);
    EXPECT_EQ(rig::received(rig::transact(1, kIdCommand))[1], 0x08);
    EXPECT_EQ(rig::received(rig::transact(0, kIdCommand))[1], 0x00);
}

TEST_F(Card, WriteWithABadChecksumStoresNothingButStillClearsTheFlag)
{
    Bytes data = pattern(0x99);
    // Flipping one bit makes the checksum certainly wrong. Port 1 is used because its sector still
    // has the formatted contents, which memcard_format rebuilds below for comparison.
    Bytes rx = rig::received(rig::transact(1, write_command(0x3F, data, sector_checksum(0x3F, data) ^ 0x01)));
    EXPECT_EQ(rx.back(), 0x4E);
    Bytes fresh(MEMCARD_BYTES);
    memcard_format(fresh.data());
    Bytes fresh_3f(fresh.begin() + 0x3F * 128, fresh.begin() + 0x40 * 128);
    Bytes image(128);
    ASSERT_EQ(memcard_read_sector(1, 0x3F, image.data()), 0);
    EXPECT_EQ(image, fresh_3f);
    EXPECT_EQ(file_sector(dir / "card2.mcd", 0x3F), fresh_3f);
    EXPECT_EQ(rig::received(rig::transact(1, kIdCommand))[1], 0x00);
    EXPECT_EQ(rig::received(rig::transact(0, kIdCommand))[1], 0x08);
}

TEST_F(Card, WritePastTheLastSectorEndsWithFF)
{
    Bytes data = pattern(1);
    // The checksum is right, so the 0xFF ending comes from the sector number and not from the
    // data.
    Bytes rx = rig::received(rig::transact(0, write_command(0x0400, data, sector_checksum(0x0400, data))));
    EXPECT_EQ(rx.back(), 0xFF);
}

TEST_F(Card, IdCommandTranscript)
{
    auto lines = rig::transact(0, kIdCommand);
    // The last four replies hold two big-endian values: 0x0400, 1024 sectors, and 0x0080, 128
    // bytes in each.
    EXPECT_EQ(rig::transcript(lines, lines.front().written),
              "@0 81>FF irq@1258\n"
              "@1300 53>08 irq@2558\n"
              "@2600 00>5A irq@3858\n"
              "@3900 00>5D irq@5158\n"
              "@5200 00>04 irq@6458\n"
              "@6500 00>00 irq@7758\n"
              "@7800 00>00 irq@9058\n"
              "@9100 00>80 -\n");
}

TEST_F(Card, UnknownCommandIsRefusedWithoutAck)
{
    auto lines = rig::transact(0, {0x81, 0x99, 0x00});
    EXPECT_EQ(rig::transcript(lines, lines.front().written),
              "@0 81>FF irq@1258\n"
              "@1300 99>FF -\n"
              "@2800 00>FF -\n");
}

TEST_F(Card, AbsentCardNeverAcknowledgesItsAddress)
{
    // Slot 0 is enabled and slot 1 is not. A second folder is used because SetUp has already
    // initialised both cards in the first, where finding card2.mcd would prove nothing.
    MemcardConfig config{{{nullptr, 1}, {nullptr, 0}}};
    test_support::TempDir other;
    memcard_init_slots(other.path().c_str(), &config);
    EXPECT_FALSE(std::filesystem::exists(other / "card2.mcd"));
    auto lines = rig::transact(1, {0x81, 0x52, 0x00});
    EXPECT_EQ(rig::transcript(lines, lines.front().written), "@0 81>FF -\n@1500 52>FF -\n@3000 00>FF -\n");
    EXPECT_TRUE(rig::core.irqs.empty());
}

TEST_F(Card, TwoCommandsAndThenThePadInOneSelection)
{
    sio_set_pad_connected(0, 1);
    // The port is selected once for all three exchanges, so each command must end by itself after
    // its last byte for the next address byte, 0x81 or 0x01, to be recognised.
    rig::select_port(0);
    Bytes id = rig::received(rig::exchange(kIdCommand));
    Bytes read = rig::received(rig::exchange(read_command(0x3F)));
    Bytes pad = rig::received(rig::exchange({0x01, 0x42, 0x00, 0x00, 0x00}));
    rig::deselect_port();
    EXPECT_EQ(id, (Bytes{0xFF, 0x08, 0x5A, 0x5D, 0x04, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Bytes(read.begin() + 10, read.begin() + 138), sector_3f);
    EXPECT_EQ(read.back(), 0x47);
    EXPECT_EQ(pad, (Bytes{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
}

// Each card transaction record closes with the kind that ended it.
TEST_F(Card, TransactionRecordsCloseWithTheirKind)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool reset_after;
        uint8_t kind;
        uint8_t command;
    };
    const Case cases[] = {
        {"completed read", read_command(0x3F), false, SIO_TXN_COMPLETED, 0x52},
        {"refused command", {0x81, 0x99}, false, SIO_TXN_REFUSED, 0x99},
        {"deselect mid-read", {0x81, 0x52, 0x00, 0x00}, false, SIO_TXN_OTHER_ABORT, 0x52},
        {"reset mid-read", {0x81, 0x52, 0x00}, true, SIO_TXN_CUT_BY_RESET, 0x52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t aborts = sio_get_mc_abort_count();
        uint32_t seq = sio_get_card_txns(nullptr, nullptr, nullptr);
        // In the reset case the port is left selected, so that the reset below and not a deselect
        // cuts the transaction.
        auto lines = rig::transact(0, c.bytes, !c.reset_after);
        if (c.reset_after)
            sio_write(SIO_REG_CTRL, SIO_CTRL_RESET);
        const SioCardTxnRecord* ring;
        uint32_t index;
        int open = -1;
        ASSERT_EQ(sio_get_card_txns(&ring, &index, &open), seq + 1);
        EXPECT_EQ(open, 0);
        // index is the slot to be written next, so the newest record lies one before it. Adding
        // the capacity less one avoids going below zero: index 0 gives the last slot.
        const SioCardTxnRecord& r = ring[(index + SIO_TXN_RING_CAP - 1) % SIO_TXN_RING_CAP];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.bytes_recorded, c.bytes.size());
        EXPECT_EQ(r.acked_address_bytes, 1);
        EXPECT_EQ(r.received[0], 0xFF);
        EXPECT_EQ(r.sent[1], c.bytes[1]);
        // Only the reset raises the abort count; the deselect mid-read is recorded but leaves the
        // counter alone.
        EXPECT_EQ(sio_get_mc_abort_count() - aborts, c.reset_after ? 1u : 0u);
        if (c.kind == SIO_TXN_COMPLETED) {
            EXPECT_EQ(r.sector, 0x3F);
        }
        EXPECT_EQ(sio_card_protocol_active(), 0);
    }
}

} // namespace
