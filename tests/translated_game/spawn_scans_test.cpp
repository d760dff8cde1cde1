// The spawn scans: a rectangle's scan over the list (bounds exclusive, wait counts lowered
// without a position test, live and bit-7 entries passed over, the allocator's pool through the
// entry's index, a full pool leaving the entry to wait, the offsets added, nothing behind the
// end mark), the window and the bands the camera's step exposes with their bounds cut to 16
// bits, a diagonal step's two scans creating an object once, the clearing of all 256 states,
// the clear's cycles and every call's return resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"

namespace {

using namespace gametest;
using namespace game;

struct Entry {
    u8 state, kind, param, allocator;
    i16 x, y;
};

u32 entry_at(u32 i)
{
    return kSpawnList + kSpawnEntryBytes * i;
}

// The game's five allocators, the pools empty, the list laid out.
void put_list(GameMachine& g, const std::vector<Entry>& entries)
{
    const u32 allocators[] = {kObjAlloc, kObjAlloc, kObjAllocP4, kObjAllocFx, kObjAllocSmall};
    for (u32 i = 0; i < std::size(allocators); ++i)
        g.put_word(kSpawnAllocTable + 4 * i, allocators[i]);
    for (const ObjPool& pool : {kPoolMain, kPoolP4, kPoolFx, kPoolSmall})
        g.put_bytes(pool.base, std::string(pool.bytes(), '\0'));
    g.put_bytes(kSpawnList, std::string(kSpawnEntries * kSpawnEntryBytes, '\0'));
    for (u32 i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        g.put_bytes(entry_at(i), std::string{static_cast<char>(e.state), static_cast<char>(e.kind),
                                             static_cast<char>(e.param), static_cast<char>(e.allocator)} +
                                     le16(static_cast<u16>(e.x)) + le16(static_cast<u16>(e.y)));
    }
}

// The record of `pool` linked to entry i, or 0.
u32 object_of(const GameMachine& g, const ObjPool& pool, u32 i)
{
    for (u32 k = 0; k < pool.records; ++k)
        if (byte_at(g, record_of(pool, k)) != 0 && g.word(record_of(pool, k) + kObjSpawnLink) == entry_at(i))
            return record_of(pool, k);
    return 0;
}

u32 in_use(const GameMachine& g, const ObjPool& pool)
{
    u32 n = 0;
    for (u32 k = 0; k < pool.records; ++k)
        n += byte_at(g, record_of(pool, k)) != 0 ? 1 : 0;
    return n;
}

constexpr i16 kX0 = 100, kX1 = 200, kY0 = 50, kY1 = 150;
constexpr u16 kDx = 3, kDy = 0xFFFE;

TEST(SpawnScans, ARectangleScanCreatesTheEntriesStrictlyInside)
{
    struct Want {
        u8 state;
        const ObjPool* pool;  // where its object is, or none
    };
    const std::vector<Entry> entries = {
        {0, 10, 20, 0, kX0, 100},         // on the left bound
        {0, 11, 21, 0, kX0 + 1, 100},     // just inside: the main pool
        {0, 12, 22, 2, kX1 - 1, kY1 - 1}, // the far corner: the fourth pool
        {0, 13, 23, 0, kX1, 100},         // on the right bound
        {3, 14, 24, 0, 150, 100},         // waiting: lowered, not tested
        {0x80, 15, 25, 0, 150, 100},      // alive
        {0x85, 16, 26, 0, 150, 100},      // bit 7: passed over as it is
        {0, 17, 27, 3, 150, 100},         // the effect pool
        {0, 18, 28, 0, 150, kY0},         // on the top bound
        {0, 19, 29, 4, 150, kY1 - 1},     // the small pool
        {0, 20, 30, 0, -5, 100},          // outside, negative
        {0, 0, 0, kSpawnListEnd, 0, 0},   // the end mark
        {0, 21, 31, 0, 150, 100},         // behind the end: never scanned
    };
    const Want want[] = {{0, nullptr},    {0x80, &kPoolMain}, {0x80, &kPoolP4}, {0, nullptr}, {2, nullptr},
                         {0x80, nullptr}, {0x85, nullptr},    {0x80, &kPoolFx}, {0, nullptr}, {0x80, &kPoolSmall},
                         {0, nullptr},    {0, nullptr},       {0, nullptr}};
    GameMachine g;
    put_list(g, entries);
    ASSERT_EQ(g.call(kSpawnScanRect, {static_cast<u32>(kX0), static_cast<u32>(kX1), static_cast<u32>(kY0),
                                      static_cast<u32>(kY1)},
                     {kDx, kDy}),
              End::Returned);
    for (u32 i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(byte_at(g, entry_at(i)), want[i].state) << "entry " << i;
        if (want[i].pool == nullptr)
            continue;
        const u32 obj = object_of(g, *want[i].pool, i);
        ASSERT_NE(obj, 0u) << "entry " << i;
        EXPECT_EQ(byte_at(g, obj + kObjKind), entries[i].kind);
        EXPECT_EQ(byte_at(g, obj + kObjParam), entries[i].param);
        EXPECT_EQ(g.half(obj + kObjXPixel), static_cast<u16>(entries[i].x + kDx)) << "entry " << i;
        EXPECT_EQ(g.half(obj + kObjYPixel), static_cast<u16>(entries[i].y + kDy)) << "entry " << i;
    }
    EXPECT_EQ(in_use(g, kPoolMain), 1u);
    EXPECT_EQ(in_use(g, kPoolP4), 1u);
    EXPECT_EQ(in_use(g, kPoolFx), 1u);
    EXPECT_EQ(in_use(g, kPoolSmall), 1u);
}

TEST(SpawnScans, AFullPoolOrAnEmptyListCreatesNothing)
{
    GameMachine g;
    put_list(g, {{0, 1, 2, 0, 150, 100}, {0, 1, 2, 3, 150, 100}, {0, 0, 0, kSpawnListEnd, 0, 0}});
    for (u32 k = 0; k < kPoolMain.records; ++k)
        put_byte(g, record_of(kPoolMain, k), 1);
    ASSERT_EQ(g.call(kSpawnScanRect, {static_cast<u32>(kX0), static_cast<u32>(kX1), static_cast<u32>(kY0),
                                      static_cast<u32>(kY1)},
                     {0, 0}),
              End::Returned);
    EXPECT_EQ(byte_at(g, entry_at(0)), 0) << "waits for room";
    EXPECT_EQ(byte_at(g, entry_at(1)), 0x80) << "its own pool had room";
    // An empty list: no allocator is asked, a waiting first entry keeps its count.
    put_list(g, {{3, 1, 2, kSpawnListEnd, 150, 100}});
    g.record_calls(kSpawnAllocCall);
    ASSERT_EQ(g.call(kSpawnScanRect, {0, 1000, 0, 1000}, {0, 0}), End::Returned);
    EXPECT_TRUE(g.calls_of(kSpawnAllocCall).empty());
    EXPECT_EQ(byte_at(g, entry_at(0)), 3);
}

// A wait count of 3 reached by four scans: lowered three times, created at the fourth; a
// release that marks the entry makes it wait 16 scans more.
TEST(SpawnScans, WaitCountsFallPerScan)
{
    GameMachine g;
    put_list(g, {{3, 1, 2, 0, 150, 100}, {0, 0, 0, kSpawnListEnd, 0, 0}});
    const u8 states[] = {2, 1, 0, 0x80};
    for (u8 s : states) {
        ASSERT_EQ(g.call(kSpawnScanRect, {static_cast<u32>(kX0), static_cast<u32>(kX1), static_cast<u32>(kY0),
                                          static_cast<u32>(kY1)},
                         {0, 0}),
                  End::Returned);
        EXPECT_EQ(byte_at(g, entry_at(0)), s);
    }
    const u32 obj = object_of(g, kPoolMain, 0);
    ASSERT_NE(obj, 0u);
    ASSERT_EQ(g.call(kObjFreeMarkLink, {obj}), End::Returned);
    for (u32 scan = 1; scan <= 17; ++scan) {
        ASSERT_EQ(g.call(kSpawnScanRect, {static_cast<u32>(kX0), static_cast<u32>(kX1), static_cast<u32>(kY0),
                                          static_cast<u32>(kY1)},
                         {0, 0}),
                  End::Returned);
        EXPECT_EQ(byte_at(g, entry_at(0)), scan < 17 ? 16 - scan : 0x80) << "scan " << scan;
    }
}

struct Bounds {
    i32 x0, x1, y0, y1;
    bool operator==(const Bounds&) const = default;
};

std::vector<Bounds> scans_of(const GameMachine& g)
{
    std::vector<Bounds> out;
    for (const GameMachine::GuestCall& c : g.calls_of(kSpawnScanRect)) {
        EXPECT_EQ(c.stack, (std::vector<u32>{0, 0})) << "the offsets";
        out.push_back({static_cast<i32>(c.a[0]), static_cast<i32>(c.a[1]), static_cast<i32>(c.a[2]),
                       static_cast<i32>(c.a[3])});
    }
    return out;
}

void put_camera(GameMachine& g, i16 x, i16 y, i16 px, i16 py)
{
    g.put_half(kLayerRecord0 + kLayerX, static_cast<u16>(x));
    g.put_half(kLayerRecord0 + kLayerY, static_cast<u16>(y));
    g.put_half(kLayerRecord0 + kLayerPrevX, static_cast<u16>(px));
    g.put_half(kLayerRecord0 + kLayerPrevY, static_cast<u16>(py));
}

// The bounds each scan asks for, worked out by hand (each cut to 16 bits signed).
TEST(SpawnScans, TheWindowAndTheBandsTheCameraExposes)
{
    struct Case {
        const char* what;
        u32 routine;
        i16 x, y, px, py;
        std::vector<Bounds> scans;
    } cases[] = {
        {"the window", kSpawnScanWindow, 1000, 500, 0, 0, {{952, 1368, 452, 788}}},
        {"the window near the top of x", kSpawnScanWindow, 32700, -40, 0, 0, {{32652, -32468, -88, 248}}},
        {"no step", kSpawnScanScroll, 1000, 500, 1000, 500, {}},
        {"right by 5", kSpawnScanScroll, 1005, 500, 1000, 500, {{1341, 1373, 452, 788}}},
        {"left by 2", kSpawnScanScroll, 998, 500, 1000, 500, {{950, 982, 452, 788}}},
        {"down by 1", kSpawnScanScroll, 1000, 501, 1000, 500, {{952, 1368, 757, 789}}},
        {"up by 40", kSpawnScanScroll, 1000, 460, 1000, 500, {{952, 1368, 412, 444}}},
        {"right and up: the horizontal band first", kSpawnScanScroll, 1010, 490, 1000, 500,
         {{1346, 1378, 442, 778}, {962, 1378, 442, 474}}},
        {"left across 0 and down", kSpawnScanScroll, -3, 10, 4, 0, {{-51, -19, -38, 298}, {-51, 365, 266, 298}}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.record_calls(kSpawnScanRect, 2);
        put_camera(g, c.x, c.y, c.px, c.py);
        ASSERT_EQ(g.call(c.routine), End::Returned) << c.what;
        EXPECT_EQ(scans_of(g), c.scans) << c.what;
    }
}

// A diagonal step with an entry in both bands: created once, the second scan finding it alive;
// an entry between the previous band and this one (a step of more than 31 pixels) is missed.
TEST(SpawnScans, ADiagonalStepCreatesAnObjectOnce)
{
    GameMachine g;
    const i16 x = 1000, y = 500;
    put_list(g, {{0, 1, 2, 0, x + 350, y + 270}, {0, 1, 2, 0, x + 300, y + 100}, {0, 0, 0, kSpawnListEnd, 0, 0}});
    put_camera(g, x, y, x - 40, y - 3);
    ASSERT_EQ(g.call(kSpawnScanScroll), End::Returned);
    EXPECT_EQ(byte_at(g, entry_at(0)), 0x80);
    EXPECT_EQ(in_use(g, kPoolMain), 1u);
    EXPECT_EQ(byte_at(g, entry_at(1)), 0) << "passed between the bands";
}

TEST(SpawnScans, TheClearZeroesAllStatesOnly)
{
    GameMachine g;
    std::string list;
    for (u32 i = 0; i < kSpawnEntries * kSpawnEntryBytes; ++i)
        list += static_cast<char>(0x80 | (i * 5));
    g.put_bytes(kSpawnList, list);
    g.put_bytes(kSpawnList + kSpawnEntries * kSpawnEntryBytes, "\x77");
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSpawnStatesClear), End::Returned);
    std::string want = list;
    for (u32 i = 0; i < kSpawnEntries; ++i)
        want[kSpawnEntryBytes * i] = 0;
    EXPECT_EQ(g.bytes(kSpawnList, kSpawnEntries * kSpawnEntryBytes), want);
    EXPECT_EQ(byte_at(g, kSpawnList + kSpawnEntries * kSpawnEntryBytes), 0x77);
    EXPECT_EQ(g.cycles(), instructions_of({{kSpawnStatesClear, 0x80101DC8}, {0x80101DDC, 0x80101DE4}}) +
                              kSpawnEntries * instructions_of({{0x80101DC8, 0x80101DDC}}));
}

TEST(SpawnScans, EveryReturnResumes)
{
    GameMachine g;
    const std::vector<u32> starts = {kSpawnScrollAfterRight, kSpawnScrollAfterLeft, kSpawnScrollAfterDown,
                                     kSpawnScrollAfterUp, kSpawnWindowAfterScan, kSpawnRectAfterAlloc};
    struct Step {
        u32 routine;
        i16 x, y, px, py;
    } steps[] = {{kSpawnScanWindow, 0, 0, 0, 0}, {kSpawnScanScroll, 40, 30, 20, 20}, {kSpawnScanScroll, 20, 10, 40, 30}};
    const auto run = [&](size_t i) {
        put_list(g, {{0, 1, 2, 0, 20, 20}, {0, 3, 4, 2, 390, 300}, {0, 5, 6, 3, -30, -20}, {0, 0, 0, kSpawnListEnd, 0, 0}});
        put_camera(g, steps[i].x, steps[i].y, steps[i].px, steps[i].py);
        if (g.call(steps[i].routine) != End::Returned)
            return std::string("did not return");
        return g.bytes(kSpawnList, 32) + g.bytes(kPoolMain.base, 96) + g.bytes(kPoolP4.base, 80) + g.bytes(kPoolFx.base, 64);
    };
    EXPECT_EQ(check_resumes(g, starts, std::size(steps), run), std::vector<u32>{});
}

} // namespace
