// The object pools: the ten first-free allocators over their pools (the first free record
// in address order, the pool's allocation field cleared, nothing marked, 0 when full, the
// from-a0 search starting at a0 and refusing an a0 at the end), the releases (the header
// cleared, the kind and the position kept, the spawn entry's flag byte set through the link)
// and the spawn scan's call through `spawn_alloc_table`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

enum class Clears { Nothing, TargetCount, ProbeBox };

struct Allocator {
    const char* name;
    u32 routine;
    ObjPool pool;
    bool from_a0;
    Clears clears;
};

const Allocator kAllocators[] = {
    {"obj_alloc", kObjAlloc, kPoolMain, false, Clears::TargetCount},
    {"obj_alloc_after", kObjAllocAfter, kPoolMain, true, Clears::TargetCount},
    {"obj_alloc_p2", kObjAllocP2, kPoolP2, false, Clears::ProbeBox},
    {"obj_alloc_p2_after", kObjAllocP2After, kPoolP2, true, Clears::ProbeBox},
    {"obj_alloc_p3", kObjAllocP3, kPoolP3, false, Clears::Nothing},
    {"obj_alloc_p4", kObjAllocP4, kPoolP4, false, Clears::Nothing},
    {"obj_alloc_p4_after", kObjAllocP4After, kPoolP4, true, Clears::Nothing},
    {"obj_alloc_fx", kObjAllocFx, kPoolFx, false, Clears::Nothing},
    {"obj_alloc_fx_after", kObjAllocFxAfter, kPoolFx, true, Clears::Nothing},
    {"obj_alloc_small", kObjAllocSmall, kPoolSmall, false, Clears::Nothing},
};

// The bytes +56 to +75 of a record (the fields an allocator may clear lie there), or of the
// 24-byte record's whole tail.
std::string tail_of(const GameMachine& g, const ObjPool& pool, u32 index)
{
    const u32 from = pool.record_bytes > 56 ? 56 : 12;
    return g.bytes(record_of(pool, index) + from, pool.record_bytes > 76 ? 20 : pool.record_bytes - from);
}

// The tail as the allocator leaves it on the record it hands out.
std::string cleared_tail(std::string tail, Clears clears)
{
    if (clears == Clears::TargetCount)
        tail[kObjTargetCount - 56] = 0;
    if (clears == Clears::ProbeBox)
        tail.replace(0, 4, 4, '\0');
    return tail;
}

void fill_tails(GameMachine& g, const ObjPool& pool)
{
    for (u32 i = 0; i < pool.records; ++i) {
        const u32 from = pool.record_bytes > 56 ? 56 : 12;
        g.put_bytes(record_of(pool, i) + from, std::string(pool.record_bytes - from, static_cast<char>(0x5A + i)));
    }
}

TEST(ObjectPools, TheFirstFreeRecordIsHandedOutWithItsAllocationFieldCleared)
{
    struct Case {
        std::vector<u8> in_use;  // the first records' bytes, the rest free
        u32 from;                // the from-a0 allocators' a0, as a record index
        i32 expected;            // record index, -1 for none
    } cases[] = {
        {{}, 0, 0},
        {{1}, 0, 1},
        {{1, 2, 255, 0, 1}, 0, 3},  // any non-zero value is taken
        {{0, 1, 0}, 1, 2},          // from a0: the free record before it is not seen
        {{0, 0}, 1, 1},             // a0 itself when it is free
    };
    for (const Allocator& a : kAllocators) {
        for (const Case& c : cases) {
            if (!a.from_a0 && c.from != 0)
                continue;
            GameMachine g;
            fill_tails(g, a.pool);
            for (size_t i = 0; i < c.in_use.size(); ++i)
                put_byte(g, record_of(a.pool, static_cast<u32>(i)), c.in_use[i]);
            const std::string before = tail_of(g, a.pool, static_cast<u32>(c.expected));
            const std::string other = tail_of(g, a.pool, 0);
            ASSERT_EQ(g.call(a.routine, {record_of(a.pool, c.from)}), End::Returned) << a.name;
            EXPECT_EQ(g.r[kV0], record_of(a.pool, static_cast<u32>(c.expected))) << a.name;
            EXPECT_EQ(tail_of(g, a.pool, static_cast<u32>(c.expected)), cleared_tail(before, a.clears)) << a.name;
            if (c.expected != 0) {
                EXPECT_EQ(tail_of(g, a.pool, 0), other) << a.name << ": a record passed over keeps its fields";
            }
            EXPECT_EQ(byte_at(g, g.r[kV0]), 0) << a.name << ": the allocator does not mark the record";
            // Nothing was marked: the same record again.
            ASSERT_EQ(g.call(a.routine, {record_of(a.pool, c.from)}), End::Returned) << a.name;
            EXPECT_EQ(g.r[kV0], record_of(a.pool, static_cast<u32>(c.expected))) << a.name;
        }
    }
}

TEST(ObjectPools, AFullPoolOrAStartAtItsEndGivesNothingAndClearsNothing)
{
    for (const Allocator& a : kAllocators) {
        GameMachine g;
        fill_tails(g, a.pool);
        for (u32 i = 0; i < a.pool.records; ++i)
            put_byte(g, record_of(a.pool, i), 1);
        const std::string pool_before = g.bytes(a.pool.base, a.pool.bytes());
        ASSERT_EQ(g.call(a.routine, {a.pool.base}), End::Returned) << a.name;
        EXPECT_EQ(g.r[kV0], 0u) << a.name;
        EXPECT_EQ(g.bytes(a.pool.base, a.pool.bytes()), pool_before) << a.name;
        if (!a.from_a0)
            continue;
        // The last record: itself when free, else none.
        ASSERT_EQ(g.call(a.routine, {record_of(a.pool, a.pool.records - 1)}), End::Returned) << a.name;
        EXPECT_EQ(g.r[kV0], 0u) << a.name;
        put_byte(g, record_of(a.pool, a.pool.records - 1), 0);
        ASSERT_EQ(g.call(a.routine, {record_of(a.pool, a.pool.records - 1)}), End::Returned) << a.name;
        EXPECT_EQ(g.r[kV0], record_of(a.pool, a.pool.records - 1)) << a.name;
        // At or past the end: 0 at once, though the byte there is 0.
        for (u32 start : {a.pool.end(), a.pool.end() + a.pool.record_bytes}) {
            put_byte(g, start, 0);
            ASSERT_EQ(g.call(a.routine, {start}), End::Returned) << a.name;
            EXPECT_EQ(g.r[kV0], 0u) << a.name << " from " << std::hex << start;
        }
    }
}

// The main pool's search, with loads untimed: the entry (5), the test of a free record (4)
// and the hand-out (3) less its load, then 7 more for each taken record passed over (the
// test and the step, less the load).
TEST(ObjectPools, TheSearchCostsItsBlocks)
{
    constexpr Block kEntry{0x8010559C, 0x801055B0}, kTest{0x801055B0, 0x801055C0}, kFound{0x801055C0, 0x801055CC},
        kNext{0x801055CC, 0x801055DC};
    for (u32 taken : {0u, 1u, 5u}) {
        GameMachine g;
        g.time_loads(false);
        for (u32 i = 0; i < taken; ++i)
            put_byte(g, record_of(kPoolMain, i), 1);
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kObjAlloc), End::Returned);
        const u64 pass = instructions_of({kTest, kNext}) - 1;
        EXPECT_EQ(g.cycles(), instructions_of({kEntry, kTest, kFound}) - 1 + taken * pass) << taken;
    }
}

TEST(ObjectPools, ReleaseClearsTheHeaderAndKeepsTheRest)
{
    GameMachine g;
    const u32 record = record_of(kPoolMain, 3);
    g.put_bytes(record, std::string(96, '\x77'));
    ASSERT_EQ(g.call(kObjFree, {record}), End::Returned);
    std::string expected(96, '\x77');
    for (u32 at : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u})
        expected[at] = 0;
    EXPECT_EQ(g.bytes(record, 96), expected);
    // The record before and after are not touched.
    EXPECT_EQ(g.bytes(record - 4, 4), std::string(4, '\0'));
    EXPECT_EQ(g.bytes(record + 96, 4), std::string(4, '\0'));
}

TEST(ObjectPools, ReleaseThroughTheLinkTellsTheSpawnEntry)
{
    struct Case {
        const char* name;
        u32 routine;
        bool linked;
        u8 flag;  // the entry's flag byte after the release
    } cases[] = {
        {"obj_free_mark_link", kObjFreeMarkLink, true, kLinkSpent},
        {"obj_free_clear_link", kObjFreeClearLink, true, kLinkSpawnAgain},
        {"obj_free", kObjFree, true, 0x80},
        {"obj_free_mark_link, no link", kObjFreeMarkLink, false, 0x80},
        {"obj_free_clear_link, no link", kObjFreeClearLink, false, 0x80},
    };
    for (const Case& c : cases) {
        GameMachine g;
        const u32 entry = kSpawnList + 7 * kSpawnEntryBytes;
        const std::string spawn = spawn_entry_bytes({0x80, 9, 3, 2, 100, -20});
        g.put_bytes(entry, spawn);
        const u32 record = record_of(kPoolMain, 0);
        g.put_bytes(record, std::string(96, '\x11'));
        g.put_word(record + kObjSpawnLink, c.linked ? entry : 0);
        const std::string list_before = g.bytes(kSpawnList, 256 * kSpawnEntryBytes);
        ASSERT_EQ(g.call(c.routine, {record}), End::Returned) << c.name;
        std::string list = list_before;
        list[7 * kSpawnEntryBytes] = static_cast<char>(c.flag);
        EXPECT_EQ(g.bytes(kSpawnList, 256 * kSpawnEntryBytes), list) << c.name;
        EXPECT_EQ(g.bytes(record, 12), std::string(6, '\0') + "\x11" + std::string(5, '\0')) << c.name;
        EXPECT_EQ(g.bytes(record + 12, 84), std::string(84, '\x11')) << c.name;
        if (c.routine != kObjFree) {
            EXPECT_EQ(g.word(kStack - 24 + 16), kSentinel) << c.name << ": ra kept in the frame";
        }
    }
}

TEST(ObjectPools, TheSpawnScanCallsTheTablesRoutineWithItsIndexTimesFour)
{
    constexpr u32 kSupplier = 0x80120000;
    struct Case {
        u32 a0;
        u32 index;
        u32 v0;
    } cases[] = {{0x105, 5, 0x8015B1D4}, {0, 0, 0}, {0xFF, 255, 0x801CF848}, {0x12345603, 3, 0x8015B174}};
    for (const Case& c : cases) {
        GameMachine g;
        g.put_word(kSpawnAllocTable + 4 * c.index, kSupplier + 4 * c.index);
        g.record_calls(kSupplier + 4 * c.index, 0, c.v0);
        ASSERT_EQ(g.call(kSpawnAllocCall, {c.a0, 0x11, 0x22, 0x33}), End::Returned) << c.a0;
        EXPECT_EQ(g.r[kV0], c.v0) << c.a0;
        const auto& calls = g.calls_of(kSupplier + 4 * c.index);
        ASSERT_EQ(calls.size(), 1u) << c.a0;
        EXPECT_EQ(calls[0].a[0], c.index * 4) << c.a0;
        EXPECT_EQ(calls[0].a[1], 0x11u);
        EXPECT_EQ(calls[0].a[2], 0x22u);
        EXPECT_EQ(calls[0].a[3], 0x33u);
        EXPECT_EQ(calls[0].ra, 0x80105854u);
    }
}

} // namespace
