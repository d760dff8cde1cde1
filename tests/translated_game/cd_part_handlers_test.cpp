// The stream part handlers with the sector move and the sound library stood in: the image
// tiles' VRAM positions down the columns (the edges of a column and of a half, a start that
// never meets a column's end), their slots and the ring's wrap, the queue full at the 15th
// sector unconsumed, the bank part's booking before its header opens and what a failed open
// leaves, and the copy part's destination taken anew at every part.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kRecord = kCdRequestBlock;
constexpr u32 kTargets = 0x80120000;

struct Handlers {
    Handlers()
    {
        g.m.fill(kRecord, kCdRequestBlockBytes, 0);
        g.record_calls(kCdSectorTake, 0, 0, [this](CPUState* c) {
            const u32 r = g.word(c->gpr[4] + kCdrRemaining);
            dests.push_back(g.word(c->gpr[4] + kCdrDest));
            g.put_word(c->gpr[4] + kCdrRemaining, r - std::min<u32>(r, 2048));
        });
    }
    void start_part(u32 kind, u32 size)
    {
        g.put_word(kRecord + kCdrPartKind, kind);
        g.put_word(kRecord + kCdrRemaining, size);
        put_byte(g, kRecord + kCdrNewPart, 1);
    }
    GameMachine g;
    std::vector<u32> dests;
};

TEST(CdPartImage, TilesGoDownTheColumnsOfTheirHalfIntoTheQueuesSlots)
{
    struct Case {
        u32 x, y, tiles;
    } cases[] = {
        {640, 0, 18},  // (640, 240) then (704, 0)
        {0, 256, 17},  // the lower half: from 496 to the next column's 256
        {64, 128, 10}, // eight tiles to the column's end, then the next column's top
        {0, 8, 20},    // never on a column's last line: straight down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Handlers h;
        h.g.put_word(kCdImageTargets, kTargets);
        h.g.put_half(kTargets + 4 * 3, static_cast<u16>(c.x));
        h.g.put_half(kTargets + 4 * 3 + 2, static_cast<u16>(c.y));
        put_byte(h.g, kRecord + kCdrQueueWrite, 13);
        h.start_part(0x0183, 2048 * c.tiles); // the table index is the low seven bits
        const auto expected = tile_positions(c.x, c.y, c.tiles);
        for (u32 i = 0; i < c.tiles; ++i) {
            SCOPED_TRACE(i);
            const u32 slot = (13 + i) % 16;
            ASSERT_EQ(h.g.call(kCdPartImage, {kRecord}), End::Returned);
            EXPECT_EQ(h.g.word(kRecord + kCdrQueueParam + 4 * slot), expected[i].second << 16 | expected[i].first);
            EXPECT_EQ(h.g.word(kRecord + kCdrQueueKind + 4 * slot), 0x0183u);
            EXPECT_EQ(h.dests.back(), kCdSlotBuffers + 2048 * slot);
            EXPECT_EQ(record_byte(h.g, kCdrQueueWrite), (slot + 1) % 16);
            EXPECT_EQ(record_byte(h.g, kCdrQueueBusy), 1u);
            EXPECT_EQ(record_byte(h.g, kCdrNewPart), 0u);
            EXPECT_EQ(h.g.half(kCdImageYBase), c.y & 0x100);
            h.g.put_word(kRecord + kCdrQueueTaken, h.g.word(kRecord + kCdrQueueAdded)); // consumed
        }
        EXPECT_EQ(h.dests[2], 0x80018800u) << "slot 15's buffer";
        EXPECT_EQ(h.dests[3], kCdSlotBuffers) << "then slot 0's";
    }
}

// With nothing consumed the first 14 sectors fit; the 15th fails the request untaken, with
// the count still raised. The same for either queue producer.
TEST(CdQueueProducers, TheFifteenthSectorUnconsumedFailsTheRequest)
{
    for (u32 handler : {kCdPartImage, kCdPartBank}) {
        SCOPED_TRACE(testing::Message() << std::hex << handler);
        Handlers h;
        h.g.put_word(kCdImageTargets, kTargets);
        h.g.record_calls(kBankOpenAt, 0, 0);
        h.g.record_calls(kSpuTransferMethod);
        h.start_part(handler == kCdPartImage ? 0x0100 : 0x0200, 2048 * 20);
        h.g.put_word(kRecord + kCdrQueueTaken, 100);
        h.g.put_word(kRecord + kCdrQueueAdded, 100);
        for (u32 i = 0; i < 14; ++i)
            ASSERT_EQ(h.g.call(handler, {kRecord}), End::Returned);
        EXPECT_EQ(record_byte(h.g, kCdrErrorFlags), 0u);
        EXPECT_EQ(h.dests.size(), 14u);
        ASSERT_EQ(h.g.call(handler, {kRecord}), End::Returned);
        EXPECT_EQ(record_byte(h.g, kCdrErrorFlags), kCdErrQueueFull);
        EXPECT_EQ(h.dests.size(), 14u) << "not taken";
        EXPECT_EQ(h.g.word(kRecord + kCdrQueueAdded), 115u);
        EXPECT_EQ(record_byte(h.g, kCdrQueueWrite), 14u);
    }
}

// The bank's first sector: booked (the bank number where its record says, the pending count
// raised, the body's size kept), the header opened with the record's words, the transfer
// mode set and the slot marked as a body's first; later sectors leave the slot's word alone.
// A failed open leaves the booking and fails the request untaken.
TEST(CdPartBank, OpensTheBanksHeaderAtItsFirstSectorAndQueuesItsBody)
{
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        Handlers h;
        constexpr u32 kVariable = 0x80120400;
        const u32 record[] = {0x0000FFF7, kVariable, 0x80120500, 0x3000};
        for (u32 i = 0; i < 4; ++i)
            h.g.put_word(kCdBankRecords + 16 * 0x42 + 4 * i, record[i]);
        h.g.record_calls(kBankOpenAt, 0, opens ? 0xFFF7 : 0xFFFF);
        h.g.record_calls(kSpuTransferMethod);
        put_byte(h.g, kRecord + kCdrBankPending, 2);
        put_byte(h.g, kRecord + kCdrQueueWrite, 4);
        h.g.put_word(kRecord + kCdrQueueParam + 4 * 5, 0x12345678);
        h.start_part(0x0242, 5000);
        ASSERT_EQ(h.g.call(kCdPartBank, {kRecord}), End::Returned);
        EXPECT_EQ(h.g.half(kVariable), 0xFFF7u);
        EXPECT_EQ(record_byte(h.g, kCdrBankNumber), 0xF7u);
        EXPECT_EQ(record_byte(h.g, kCdrBankPending), 3u);
        EXPECT_EQ(h.g.word(kRecord + kCdrBankBytes), 5000u);
        ASSERT_EQ(h.g.calls_of(kBankOpenAt).size(), 1u);
        const auto& open = h.g.calls_of(kBankOpenAt)[0];
        EXPECT_EQ(std::vector<u32>(open.a, open.a + 3), (std::vector<u32>{0x80120500, 0xFFFFFFF7, 0x3000}));
        if (!opens) {
            EXPECT_EQ(record_byte(h.g, kCdrErrorFlags), kCdErrBankOpen);
            EXPECT_TRUE(h.dests.empty());
            EXPECT_TRUE(h.g.calls_of(kSpuTransferMethod).empty());
            EXPECT_EQ(record_byte(h.g, kCdrQueueWrite), 4u);
            continue;
        }
        ASSERT_EQ(h.g.calls_of(kSpuTransferMethod).size(), 1u);
        EXPECT_EQ(h.g.calls_of(kSpuTransferMethod)[0].a[0], 0u);
        EXPECT_EQ(h.g.word(kRecord + kCdrQueueParam + 4 * 4), kCdBankFirstPiece);
        EXPECT_EQ(h.g.word(kRecord + kCdrQueueKind + 4 * 4), 0x0242u);
        EXPECT_EQ(h.dests, (std::vector<u32>{kCdSlotBuffers + 4 * 2048}));
        ASSERT_EQ(h.g.call(kCdPartBank, {kRecord}), End::Returned);
        EXPECT_EQ(h.g.calls_of(kBankOpenAt).size(), 1u) << "opened once";
        EXPECT_EQ(h.g.word(kRecord + kCdrQueueParam + 4 * 5), 0x12345678u);
        EXPECT_EQ(h.g.word(kRecord + kCdrQueueKind + 4 * 5), 0x0242u);
        EXPECT_EQ(record_byte(h.g, kCdrQueueWrite), 6u);
        EXPECT_EQ(record_byte(h.g, kCdrErrorFlags), 0u);
    }
}

// Each copy part takes its destination from the table at its first sector, even with the
// same index; later sectors go on where the last one ended.
TEST(CdPartCopy, EachPartTakesItsDestinationAnew)
{
    Handlers h;
    h.g.put_word(kCdCopyTargets, kTargets);
    h.g.put_word(kTargets + 4 * 5, 0x80130000);
    h.start_part(0x0085, 4096); // index 5: the low seven bits
    ASSERT_EQ(h.g.call(kCdPartCopy, {kRecord}), End::Returned);
    h.g.put_word(kRecord + kCdrDest, 0x80130800); // as the move leaves it
    ASSERT_EQ(h.g.call(kCdPartCopy, {kRecord}), End::Returned);
    h.g.put_word(kTargets + 4 * 5, 0x80138000);
    h.start_part(0x0005, 100);
    ASSERT_EQ(h.g.call(kCdPartCopy, {kRecord}), End::Returned);
    EXPECT_EQ(h.dests, (std::vector<u32>{0x80130000, 0x80130800, 0x80138000}));
    EXPECT_EQ(record_byte(h.g, kCdrNewPart), 0u);
}

} // namespace
