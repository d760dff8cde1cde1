// Stage lists and tile writes: runs written right and down through a layer's block map,
// against the test's own tile-by-tile model of the map (a run crossing one or two block edges,
// a run of one whole block row, a run of 0 tiles, tile rows wrapping at 512), a list with its
// offsets, maps chosen by the flags (3 meaning layer 0's), an empty list, the origin entry's
// arguments, the single-tile write's block and offset worked out by hand, its cycles, and
// every call's return resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kLists = 0x801E0000;     // the stage's list pointers
constexpr u32 kListArea = 0x801E0100;  // list n at + 0x80 n
constexpr u32 kRuns = 0x801E2000;      // run n's tiles at + 0x100 n
constexpr u8 kStageNumber = 4;
constexpr u32 kBlocks = 240;           // the working blocks' pool
constexpr u32 kMaps[3] = {kBlockMap, kBlockMapLayer1, kBlockMapLayer2};

struct ListEntry {
    u16 run;
    u8 flags, count;
    i16 x, y;
};

u16 tile_of_run(u32 run, u32 i)
{
    return static_cast<u16>(0x1000 * (run + 1) + i);
}

// The three block maps with block numbers of their own, the blocks numbered by their words,
// the tables of runs and maps, the stage's lists.
class Map {
public:
    Map()
    {
        for (u32 m = 0; m < 3; ++m) {
            std::string bytes;
            for (u32 i = 0; i < 1024; ++i)
                bytes += static_cast<char>((i * (m + 3) + 17 * m) % kBlocks);
            g.put_bytes(kMaps[m], bytes);
        }
        for (u32 i = 0; i < kBlocks * 256; ++i)
            blocks += le16(static_cast<u16>(i ^ 0x5A5A));
        g.put_bytes(kBlockStore, blocks);
        for (u32 m = 0; m < 4; ++m)
            g.put_word(kBlockMapTable + 4 * m, kMaps[m % 3]);
        for (u32 run = 0; run < 8; ++run) {
            g.put_word(kTileRunTable + 4 * run, kRuns + 0x100 * run);
            std::string tiles;
            for (u32 i = 0; i < 64; ++i)
                tiles += le16(tile_of_run(run, i));
            g.put_bytes(kRuns + 0x100 * run, tiles);
        }
        put_byte(g, kStageVars + kStage, kStageNumber);
        g.put_word(kStageListTable + 4 * kStageNumber, kLists);
    }
    void put_list(u32 n, const std::vector<ListEntry>& entries)
    {
        g.put_word(kLists + 4 * n, kListArea + 0x80 * n);
        std::string bytes;
        for (const ListEntry& e : entries)
            bytes += le16(e.run) + std::string{static_cast<char>(e.flags), static_cast<char>(e.count)} +
                     le16(static_cast<u16>(e.x)) + le16(static_cast<u16>(e.y));
        g.put_bytes(kListArea + 0x80 * n, bytes + le16(kListEnd) + std::string(6, '\0'));
    }
    // The model: tile (tx, ty) of map m, one lookup a tile.
    u32 tile_offset(u32 m, i32 tx, i32 ty) const
    {
        const u8 block = static_cast<u8>(g.bytes(kMaps[m] + 32 * ((ty >> 4) & 31) + (tx >> 4), 1)[0]);
        return 512 * block + 2 * (16 * (ty & 15) + (tx & 15));
    }
    void model_run(u32 m, const ListEntry& e, i32 tx, i32 ty)
    {
        for (u32 i = 0; i < e.count; ++i) {
            const u32 at = (e.flags & kListHorizontal) ? tile_offset(m, tx + static_cast<i32>(i), ty)
                                                       : tile_offset(m, tx, ty + static_cast<i32>(i));
            blocks.replace(at, 2, le16(tile_of_run(e.run, i)));
        }
    }
    u32 differing_bytes() const
    {
        const std::string got = g.bytes(kBlockStore, kBlocks * 512);
        u32 n = 0;
        for (u32 i = 0; i < got.size(); ++i)
            n += got[i] != blocks[i] ? 1 : 0;
        return n;
    }
    GameMachine g;
    std::string blocks;  // what the working blocks should hold
};

TEST(StageLists, RunsCrossBlockEdgesAsTheModelSays)
{
    struct Case {
        const char* what;
        ListEntry e;
        u32 map;
        i32 tx, ty;
    } cases[] = {
        {"5 right from column 14: 2 and 3", {1, kListHorizontal, 5, 0, 0}, 0, 14, 3},
        {"20 down from row 8: 8 and 12", {2, 0, 20, 0, 0}, 1, 37, 8},
        {"16 right from column 0: one block", {3, kListHorizontal, 16, 0, 0}, 2, 32, 40},
        {"40 right from column 10: three blocks", {4, kListHorizontal, 40, 0, 0}, 0, 10, 100},
        {"down past row 511: back to row 0", {5, 0, 6, 0, 0}, 0, 200, 509},
        {"a tile row above 511 taken modulo 512", {6, kListHorizontal, 3, 0, 0}, 1, 300, 512 + 7},
        {"one tile", {7, 0, 1, 0, 0}, 2, 511, 0},
    };
    for (const Case& c : cases) {
        Map m;
        const u32 entry = kListArea;
        m.g.put_bytes(entry, le16(c.e.run) + std::string{static_cast<char>(c.e.flags), static_cast<char>(c.e.count)});
        m.model_run(c.map, c.e, c.tx, c.ty);
        const u32 routine = (c.e.flags & kListHorizontal) ? kTileRunHorizontal : kTileRunVertical;
        ASSERT_EQ(m.g.call(routine, {entry, kMaps[c.map], static_cast<u32>(c.tx), static_cast<u32>(c.ty)}), End::Returned)
            << c.what;
        EXPECT_EQ(m.differing_bytes(), 0u) << c.what;
    }
}

// A run of 0 tiles writes nothing and never reads its run's table word (a word that would
// point anywhere).
TEST(StageLists, ARunOfNoTilesWritesNothing)
{
    for (u32 routine : {kTileRunHorizontal, kTileRunVertical}) {
        Map m;
        m.g.put_word(kTileRunTable + 4 * 9, 0xFFFFFFF0);
        m.g.put_bytes(kListArea, le16(9) + std::string{static_cast<char>(kListHorizontal), 0});
        ASSERT_EQ(m.g.call(routine, {kListArea, kBlockMap, 20, 20}), End::Returned);
        EXPECT_EQ(m.differing_bytes(), 0u);
    }
}

TEST(StageLists, AListWithItsOffsetsAndItsMaps)
{
    Map m;
    const std::vector<ListEntry> list = {
        {1, kListHorizontal | 1, 5, 14 * 16 + 3, 48},   // layer 1, right
        {2, 2, 20, 40, 8 * 16},                         // layer 2, down
        {3, 3, 4, 100, 100},                            // 3: layer 0's map, down; bits 3-7 not read
        {4, kListHorizontal | 0xF8, 0, 60, 60},         // no tiles
        {5, kListHorizontal, 17, 300, 200},             // layer 0, right
    };
    m.put_list(6, list);
    const i32 dx = 32, dy = -16;
    for (const ListEntry& e : list)
        m.model_run((e.flags & 3) % 3, e, (e.x + dx) >> 4, (e.y + dy) >> 4);
    ASSERT_EQ(m.g.call(kStageListApply, {0x30006, static_cast<u32>(dx), 0x1234FFF0}), End::Returned);
    EXPECT_EQ(m.differing_bytes(), 0u);
    // An empty list writes nothing.
    m.put_list(7, {});
    ASSERT_EQ(m.g.call(kStageListApply, {7, 0, 0}), End::Returned);
    EXPECT_EQ(m.differing_bytes(), 0u);
}

TEST(StageLists, TheOriginEntryAppliesTheListAtNoOffset)
{
    GameMachine g;
    g.record_calls(kStageListApply);
    ASSERT_EQ(g.call(kStageListApplyOrigin, {0x12340005, 77, 88}), End::Returned);
    ASSERT_EQ(g.calls_of(kStageListApply).size(), 1u);
    const GameMachine::GuestCall& c = g.calls_of(kStageListApply)[0];
    EXPECT_EQ(c.a[0], 5u);
    EXPECT_EQ(c.a[1], 0u);
    EXPECT_EQ(c.a[2], 0u);
}

// One tile on layer 0's map: the block at map index (bits 8-15 of x, signed) + 32 x bits 8-12
// of y, worked out by hand, and the tile at 2 x (x's bits 4-7 + y's bits 4-7 x 16).
TEST(StageLists, TheSingleTileWrite)
{
    struct Case {
        u32 x, y;
        u32 map_index, offset;
    } cases[] = {
        {300, 40, 1, 2 * (2 + 32)},
        {0x1FF0, 0x1FF0, 31 + 31 * 32, 2 * (15 + 240)},
        {0xFFFFFF00, 0x100, 31, 0},  // x's block column -1
        {0x2345, 0x0E5A, 0x23 + 32 * 14, 2 * (4 + 0x50)},
    };
    for (const Case& c : cases) {
        Map m;
        const u8 block = static_cast<u8>(m.g.bytes(kBlockMap + c.map_index, 1)[0]);
        m.blocks.replace(512 * block + c.offset, 2, le16(0xBEEF));
        ASSERT_EQ(m.g.call(kMapTileSet, {c.x, c.y, 0x7777BEEF}), End::Returned);
        EXPECT_EQ(m.differing_bytes(), 0u) << c.x << "," << c.y;
    }
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kMapTileSet, {300, 40, 1}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kMapTileSet, kObjSpriteRefresh}}) - 1);
}

TEST(StageLists, EveryReturnResumes)
{
    Map m;
    m.put_list(2, {{1, kListHorizontal, 5, 16, 16}, {2, 1, 3, 64, 64}, {3, kListHorizontal | 2, 2, 80, 80}});
    const std::vector<u32> starts = {kStageListOriginAfterApply, kStageListAfterHorizontal, kStageListAfterVertical};
    const auto run = [&](size_t) {
        m.g.put_bytes(kBlockStore, std::string(kBlocks * 512, '\0'));
        if (m.g.call(kStageListApplyOrigin, {2}) != End::Returned)
            return std::string("did not return");
        return m.g.bytes(kBlockStore, kBlocks * 512);
    };
    EXPECT_EQ(check_resumes(m.g, starts, 1, run), std::vector<u32>{});
}

} // namespace
