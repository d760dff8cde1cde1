// The title's effect rows and default layers: one effect object of kind 11 for each value of
// a signed-byte pair's range (none for a reversed pair, values skipped while the effect pool
// is full), through the real effect-pool allocator; and the default layer records, with
// every field the routine does not name left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Runs the guest routines on a GameMachine and compares the memory they leave with results worked
// out here. A spawn test first lays out the pool and the pair table with lay_pool, because a run
// uses up free records, and then calls the routine with a pair's index. Filling the records with
// 0x55 beforehand makes a write to the wrong record or field visible. Cycle counts are read after
// a second call, and the resume test compares the whole pool.
constexpr u8 kUntouched = 0x55;

struct Pairs {
    i8 first, last;
};
// The position in this array is the routine's argument, and the cases refer to pairs by it, so a
// new pair belongs at the end.
constexpr Pairs kPairs[] = {{2, 5}, {-2, 1}, {7, 7}, {4, 3}, {120, 127}, {-128, -127}};

// The pool: every record taken apart from `free_records` (all of them free when empty).
void lay_pool(GameMachine& g, const std::vector<u32>& free_records)
{
    for (u32 i = 0; i < kPoolFx.records; ++i) {
        const bool free = free_records.empty() || std::find(free_records.begin(), free_records.end(), i) != free_records.end();
        // The fill covers the in-use byte as well, so the 0 or 1 has to be written after it.
        g.put_bytes(record_of(kPoolFx, i), std::string(kPoolFx.record_bytes, static_cast<char>(kUntouched)));
        put_byte(g, record_of(kPoolFx, i) + kObjInUse, free ? 0 : 1);
    }
    // Two adjacent bytes per pair: pair 1 (-2, 1) puts 0xFE at offset 2 and 0x01 at offset 3.
    for (u32 n = 0; n < std::size(kPairs); ++n) {
        put_byte(g, kFxPairTable + 2 * n, static_cast<u8>(kPairs[n].first));
        put_byte(g, kFxPairTable + 2 * n + 1, static_cast<u8>(kPairs[n].last));
    }
}

TEST(FxRowSpawn, GivesEachValueOfThePairsRangeAnEffectObjectWhileThePoolHasRoom)
{
    struct Case {
        const char* what;
        u32 pair;
        std::vector<u32> free_records;  // empty: the whole pool free
    };
    // An empty list already means that everything is free, so the full pool is expressed by 1000,
    // an index that matches no record.
    const Case cases[] = {
        {"2..5 on a free pool", 0, {}},
        {"-2..1: negative values as their low byte", 1, {}},
        {"7..7: exactly one", 2, {}},
        {"4..3 reversed: none, no allocation", 3, {}},
        {"120..127: ends at the largest value without wrapping", 4, {}},
        {"-128..-127, the smallest", 5, {}},
        {"2..5 with two free records: 4 and 5 skipped", 0, {5, 9}},
        {"2..5 with no free record", 0, {1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_pool(g, c.free_records);
        ASSERT_EQ(g.call(kFxRowSpawn, {c.pair}), End::Returned);
        const i32 first = kPairs[c.pair].first, last = kPairs[c.pair].last;
        const i32 values = last < first ? 0 : last - first + 1;
        // The allocator is called once per value even when it has nothing to give: 2..5 with two
        // free records still makes four calls.
        EXPECT_EQ(g.m.calls_to(kObjAllocFx).size(), static_cast<size_t>(values));
        i32 value = first;
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            SCOPED_TRACE(testing::Message() << "record " << i);
            const u32 rec = record_of(kPoolFx, i);
            const bool free = c.free_records.empty() ||
                              std::find(c.free_records.begin(), c.free_records.end(), i) != c.free_records.end();
            // Free records are filled in rising index order: with 5 and 9 free, record 5 gets 2
            // and record 9 gets 3. The i32 value goes from 127 to 128 and so ends the matching,
            // where a signed byte would wrap.
            if (free && value <= last) {
                EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
                EXPECT_EQ(byte_at(g, rec + kObjKind), kFxRowKind);
                EXPECT_EQ(byte_at(g, rec + kObjParam), static_cast<u8>(value));
                ++value;
            } else {
                EXPECT_EQ(byte_at(g, rec + kObjInUse), free ? 0 : 1);
                EXPECT_EQ(byte_at(g, rec + kObjKind), kUntouched);
                EXPECT_EQ(byte_at(g, rec + kObjParam), kUntouched);
            }
        }
    }
}

TEST(FxRowSpawn, TheReversedPairsPathCostsItsBlocks)
{
    GameMachine g;
    lay_pool(g, {});
    g.time_loads(false);
    // The first call only warms up, and the count is that of the second. The pool need not be laid
    // again in between, as a reversed pair takes no record.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kFxRowSpawn, {3}), End::Returned);
    // five loads: the pair's two bytes, ra, s1 and s0
    EXPECT_EQ(g.cycles(), instructions_of({{kFxRowSpawn, 0x800FF790}, {0x800FF7C0, 0x800FF7D4}}) - 5);
}

TEST(FxRowSpawn, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    const std::vector<u32> pairs = {0, 2};
    const std::vector<u32> unreached = check_resumes(
        g, {kFxRowSpawnAfterAlloc}, pairs.size(), [&](size_t i) {
            // Each run must start from the same pool, or records taken by the previous one would
            // change the result. Pair 0 has four values for three free records, so 5 finds none;
            // pair 2 places its single value.
            lay_pool(g, {3, 4, 70});
            EXPECT_EQ(g.call(kFxRowSpawn, {pairs[i]}), End::Returned);
            return g.bytes(kPoolFx.base, kPoolFx.bytes());
        },
        2);  // the second pass, after a skipped value
    EXPECT_TRUE(unreached.empty());
}

TEST(LayersDefaultSet, WritesTheTitlesLayerValuesAndLeavesEveryOtherField)
{
    struct Field {
        u32 layer, offset, width;
        u16 value;
    };
    const Field fields[] = {
        {0, 0, 1, 1},    {0, 1, 1, 1},    {0, 5, 1, 1},      {0, 6, 2, 256},   {0, 8, 2, 768},   {0, 14, 2, 0},
        {0, 16, 2, 0},   {0, 18, 2, 7936}, {0, 20, 2, 256},  {0, 22, 2, 768},  {0, 24, 2, 768},  {0, 26, 2, 7936},
        {0, 28, 2, 256}, {0, 30, 2, 768}, {0, 32, 2, 768},   {0, 38, 2, 11},   {0, 40, 2, 0},    {1, 0, 1, 1},
        {1, 1, 1, 0},    {1, 14, 2, 128}, {1, 16, 2, 384},   {2, 0, 1, 0},
    };
    GameMachine g;
    std::string before;
    // Neighbouring bytes differ, so a stray or shifted write changes the comparison.
    for (u32 i = 0; i < 3 * kLayerRecordBytes; ++i)
        before += static_cast<char>(0x80 + i);
    g.put_bytes(kLayerRecord0, before);
    std::string expected = before;
    for (const Field& f : fields) {
        // Values are stored low byte first: 7936 is 0x1F00, so offset 18 becomes 0x00 and offset
        // 19 becomes 0x1F. A field of width 1 leaves the byte after it at its fill value.
        const u32 at = f.layer * kLayerRecordBytes + f.offset;
        expected[at] = static_cast<char>(f.value & 0xFF);
        if (f.width == 2)
            expected[at + 1] = static_cast<char>(f.value >> 8);
    }
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kLayersDefaultSet), End::Returned);
    EXPECT_EQ(g.bytes(kLayerRecord0, 3 * kLayerRecordBytes), expected);
    EXPECT_EQ(g.cycles(), instructions_of({{kLayersDefaultSet, kLayersDefaultSet + 4 * 32}}));
}

} // namespace
