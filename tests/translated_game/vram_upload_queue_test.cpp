// The VRAM upload queue: a sprite image cut into requests of 16-row blocks at the slot code's
// place, appended after the pending ones, against the test's own cut of the image; the counts
// at the ends (none, one block, a narrow last block, sixteen blocks, the byte's wrap, a list
// that cannot take more); the cycles of two paths; and the queue emptied by the vertical-blank
// flush into the GPU library's image upload in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/screen_transition_addresses.h"

namespace {

using namespace gametest;
using namespace game;

struct Request {
    u32 source;
    u16 x, y, w, h;
    bool operator==(const Request&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Request& r)
{
    return os << "{" << std::hex << r.source << std::dec << " " << r.x << "," << r.y << " " << r.w << "x" << r.h << "}";
}

// The test's own cut: x = 64 (bits 8-11) + 4 (bits 0-3), y = 256 (bit 12) + 16 (bits 4-7); blocks
// of 16 units 2048 bytes apart stacking down, the last one 4 pixels a unit left over.
std::vector<Request> cut(u32 source, u32 slot, u32 units)
{
    const u16 x = static_cast<u16>(64 * (slot >> 8 & 15) + 4 * (slot & 15));
    const u16 y = static_cast<u16>(256 * (slot >> 12 & 1) + 16 * (slot >> 4 & 15));
    std::vector<Request> out;
    for (u32 left = units & 0xFF, j = 0; left > 0; ++j) {
        const u32 here = left > 16 ? 16 : left;
        out.push_back({source + 2048 * j, x, static_cast<u16>(y + 16 * j), static_cast<u16>(4 * here), 16});
        left -= here;
    }
    return out;
}

Request entry(const GameMachine& g, u32 i)
{
    const u32 at = kVramUploadList + kVramRequestBytes * i;
    return {g.word(at + kVramRequestSource), g.half(at + kVramRequestX), g.half(at + kVramRequestY),
            g.half(at + kVramRequestW), g.half(at + kVramRequestH)};
}

void put_entry(GameMachine& g, u32 i, const Request& r)
{
    const u32 at = kVramUploadList + kVramRequestBytes * i;
    g.put_bytes(at, le32(r.source) + le16(r.x) + le16(r.y) + le16(r.w) + le16(r.h));
}

TEST(VramUploadQueue, AnImageIsCutIntoBlocksAppendedAfterThePendingOnes)
{
    struct Case {
        const char* what;
        u32 source, slot, units;
        u32 pending;
    };
    const Case cases[] = {
        {"no units", 0x80100000, 0x123, 0, 0},
        {"a2 256: its low byte 0", 0x80100000, 0x123, 256, 2},
        {"one full block", 0x80120000, 0x0000, 16, 0},
        {"a narrow block after a full one", 0x80120000, 0x0321, 17, 0},
        {"255 units: sixteen blocks", 0x80140000, 0x1A5C, 255, 0},
        {"a2 0x110 counts as 16", 0x80160000, 0x0F00, 0x110, 1},
        {"slot 0x1FFF at the far corner", 0x80160000, 0x1FFF, 1, 0},
        {"bits 13-15 ignored", 0x80160000, 0xE000, 3, 0},
        {"three pending, 40 units", 0x80180000, 0x0246, 40, 3},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Request stale{0xDEADBEEF, 1, 2, 3, 4};
        for (u32 i = 0; i < 24; ++i)
            put_entry(g, i, i < c.pending ? Request{0x80010000 + i, static_cast<u16>(i), 0, 8, 8} : stale);
        put_byte(g, kVramUploadCount, static_cast<u8>(c.pending));
        ASSERT_EQ(g.call(kVramUploadQueue, {c.source, c.slot, c.units}), End::Returned);
        const std::vector<Request> want = cut(c.source, c.slot, c.units);
        EXPECT_EQ(byte_at(g, kVramUploadCount), c.pending + want.size());
        for (u32 i = 0; i < c.pending; ++i)
            EXPECT_EQ(entry(g, i), (Request{0x80010000 + i, static_cast<u16>(i), 0, 8, 8})) << "pending " << i;
        for (u32 i = 0; i < want.size(); ++i)
            EXPECT_EQ(entry(g, c.pending + i), want[i]) << "block " << i;
        EXPECT_EQ(entry(g, c.pending + static_cast<u32>(want.size())), stale) << "nothing past the last block";
        EXPECT_TRUE(g.device_writes().empty());
    }
    // The far corner and the sixteenth block of the largest image, as the slot layout places them.
    EXPECT_EQ(cut(0x80140000, 0x1FFF, 255).back(), (Request{0x80140000 + 30720, 1020, 496 + 240, 60, 16}));
    EXPECT_EQ(cut(0, 0x1FFF, 1).front().x, 1020);
}

TEST(VramUploadQueue, AFullListDropsWhatItCannotCount)
{
    // With 255 pending the byte cannot count one more: the block is left out, not the list.
    struct Case {
        u32 pending, units;
        u32 count; // after the call
        u32 written;
    };
    const Case cases[] = {{254, 1, 255, 1}, {254, 40, 255, 1}, {255, 16, 255, 0}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        const Request stale{0xDEADBEEF, 1, 2, 3, 4};
        for (u32 i = 250; i < 256; ++i)
            put_entry(g, i, stale);
        put_byte(g, kVramUploadCount, static_cast<u8>(c.pending));
        ASSERT_EQ(g.call(kVramUploadQueue, {0x80100000, 0x0010, c.units}), End::Returned);
        EXPECT_EQ(byte_at(g, kVramUploadCount), c.count);
        const std::vector<Request> want = cut(0x80100000, 0x0010, c.units);
        for (u32 i = 0; i < c.written; ++i)
            EXPECT_EQ(entry(g, c.pending + i), want[i]);
        for (u32 i = c.pending + c.written; i < 256; ++i)
            EXPECT_EQ(entry(g, i), stale) << "entry " << i;
    }
}

TEST(VramUploadQueue, CyclesOfAnEmptyImageAndOfTwoBlocks)
{
    GameMachine g;
    g.time_loads(false);
    put_byte(g, kVramUploadCount, 0);
    ASSERT_EQ(g.call(kVramUploadQueue, {0x80100000, 0, 0}), End::Returned);
    ASSERT_EQ(g.call(kVramUploadQueue, {0x80100000, 0, 0}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8010B940, 0x8010B9A4}, {0x8010BA08, 0x8010BA10}}));
    ASSERT_EQ(g.call(kVramUploadQueue, {0x80100000, 0, 17}), End::Returned);
    put_byte(g, kVramUploadCount, 0);
    ASSERT_EQ(g.call(kVramUploadQueue, {0x80100000, 0, 17}), End::Returned);
    // The wide block, then the narrow one; one load (the count) in each append.
    EXPECT_EQ(g.cycles(), instructions_of({{0x8010B940, 0x8010B9A4},
                                           {0x8010B9A4, 0x8010B9B4},
                                           {0x8010B9B4, 0x8010B9BC},
                                           {0x8010B9C4, 0x8010BA08},
                                           {0x8010B9A4, 0x8010B9B4},
                                           {0x8010B9BC, 0x8010B9C4},
                                           {0x8010B9C4, 0x8010BA08},
                                           {0x8010BA08, 0x8010BA10}}) -
                              2);
}

TEST(VramUploadQueue, TheFlushUploadsTheQueuedBlocksInOrderAndEmptiesTheList)
{
    GameMachine g;
    put_byte(g, kVramUploadCount, 0);
    ASSERT_EQ(g.call(kVramUploadQueue, {0x80100000, 0x1321, 20}), End::Returned);
    ASSERT_EQ(g.call(kVramUploadQueue, {0x80110000, 0x0004, 3}), End::Returned);
    std::vector<Request> uploaded; // each upload's rectangle as the call finds it, and its source
    g.record_calls(kGpuLoadImage, 0, 0, [&](CPUState* c) {
        const std::string rect = g.bytes(c->gpr[4], 8);
        uploaded.push_back({c->gpr[5], read_le16(rect, 0), read_le16(rect, 2), read_le16(rect, 4), read_le16(rect, 6)});
    });
    ASSERT_EQ(g.call(kVramUploadFlush), End::Returned);
    std::vector<Request> want = cut(0x80100000, 0x1321, 20);
    const std::vector<Request> second = cut(0x80110000, 0x0004, 3);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(uploaded, want);
    EXPECT_EQ(byte_at(g, kVramUploadCount), 0);
}

} // namespace
