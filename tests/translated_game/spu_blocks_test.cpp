// The SPU RAM block allocator on its table in guest RAM: allocations from a fresh table and
// the tail, rounding, first fit with the split of a larger free block, releases with their
// merging and folding into the tail, the reverb reserve, a full table, and the tidying's
// passes; the tables after each step worked out by hand from the description.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using sound::block_table;
using sound::block_terminator;

constexpr u32 kV0 = 2;
constexpr u32 kFree = kSpuBlockFreeBit, kTerm = kSpuBlockTerminatorBit, kDead = kSpuBlockDead;
constexpr u32 kWhole = kSpuRamBytes - kSpuRamFirstBlock;  // 0x7EFF0

GameMachine& blocks_machine(GameMachine& g)
{
    sound::lay_spu_layer(g);
    sound::lay_fresh_block_table(g);
    return g;
}

u32 alloc(GameMachine& g, u32 size)
{
    EXPECT_EQ(g.call(kSpuBlockAlloc, {size}), End::Returned);
    return g.r[kV0];
}

void release(GameMachine& g, u32 address)
{
    EXPECT_EQ(g.call(kSpuBlockFree, {address}), End::Returned);
}

// The entries 0 to the terminator.
std::vector<SpuBlock> live(const GameMachine& g)
{
    return block_table(g, block_terminator(g) + 1);
}

TEST(SpuBlocks, AFreshTableGivesItsFirstBlockAtTheStartOfTheFreeRam)
{
    struct Case {
        u32 size, rounded;
    } cases[] = {{0x100, 0x100}, {0x101, 0x108}, {0x8, 0x8}, {0xF, 0x10}, {kWhole - 8, kWhole - 8}};
    GameMachine g;
    for (const Case& c : cases) {
        blocks_machine(g);
        EXPECT_EQ(alloc(g, c.size), kSpuRamFirstBlock) << std::hex << c.size;
        EXPECT_EQ(live(g), (std::vector<SpuBlock>{{kSpuRamFirstBlock, c.rounded},
                                                  {kTerm | (kSpuRamFirstBlock + c.rounded), kWhole - c.rounded}}))
            << std::hex << c.size;
    }
}

// Three blocks back to back; B released is found first for a smaller request, which is split
// there, the rest a free block right after it.
TEST(SpuBlocks, AFreeBlockIsSplitForASmallerRequest)
{
    GameMachine g;
    blocks_machine(g);
    const u32 a = alloc(g, 0x100), b = alloc(g, 0x100), c = alloc(g, 0x100);
    EXPECT_EQ(a, 0x1010u);
    EXPECT_EQ(b, 0x1110u);
    EXPECT_EQ(c, 0x1210u);
    release(g, b);
    EXPECT_EQ(live(g), (std::vector<SpuBlock>{{a, 0x100}, {kFree | b, 0x100}, {c, 0x100}, {kTerm | 0x1310, kWhole - 0x300}}));
    EXPECT_EQ(alloc(g, 0x80), b);
    EXPECT_EQ(live(g), (std::vector<SpuBlock>{
                           {a, 0x100}, {b, 0x80}, {kFree | (b + 0x80), 0x80}, {c, 0x100}, {kTerm | 0x1310, kWhole - 0x300}}));
    // A block of the rest's size takes it whole.
    EXPECT_EQ(alloc(g, 0x80), b + 0x80);
    EXPECT_EQ(live(g), (std::vector<SpuBlock>{
                           {a, 0x100}, {b, 0x80}, {b + 0x80, 0x80}, {c, 0x100}, {kTerm | 0x1310, kWhole - 0x300}}));
}

// B and then C released: the two free blocks merge, and lying at the tail they fold into the
// terminator, which moves down to index 1 (the old one left above it); releasing one of them
// again changes nothing.
TEST(SpuBlocks, ReleasedNeighboursMergeAndFoldIntoTheTail)
{
    GameMachine g;
    blocks_machine(g);
    const u32 a = alloc(g, 0x100), b = alloc(g, 0x100), c = alloc(g, 0x100);
    release(g, b);
    release(g, c);
    EXPECT_EQ(block_terminator(g), 1u);
    EXPECT_EQ(block_table(g, 3), (std::vector<SpuBlock>{{a, 0x100}, {kTerm | b, kWhole - 0x100}, {kTerm | 0x1310, kWhole - 0x300}}));
    const std::string before = g.bytes(kSpuBlockTable, 8 * 4);
    release(g, c);
    release(g, 0x1234);
    EXPECT_EQ(g.bytes(kSpuBlockTable, 8 * 4), before) << "an address of no block in use";
    EXPECT_EQ(block_terminator(g), 1u);
    // Everything released: the terminator alone again, at the start.
    release(g, a);
    EXPECT_EQ(live(g), (std::vector<SpuBlock>{{kTerm | a, kWhole}}));
}

// A release in the middle leaves a free block between two in use; the tidying merges free
// neighbours that touch only, and passes over dead entries to find the next one.
TEST(SpuBlocks, TidyingMergesSortsAndCuts)
{
    struct Case {
        const char* what;
        std::vector<SpuBlock> table;
        u32 terminator;
        std::vector<SpuBlock> tidied;
    } cases[] = {
        {"free neighbours across a dead entry",
         {{kFree | 0x2000, 0x100}, {kDead, 0x40}, {kFree | 0x2100, 0x80}, {0x3000, 0x100}, {kTerm | 0x3100, 0x100}},
         4,
         {{kFree | 0x2000, 0x180}, {0x3000, 0x100}, {kTerm | 0x3100, 0x100}}},
        {"free blocks that do not touch stay apart",
         {{kFree | 0x2000, 0x100}, {kFree | 0x2200, 0x80}, {0x3000, 0x100}, {kTerm | 0x3100, 0x100}},
         3,
         {{kFree | 0x2000, 0x100}, {kFree | 0x2200, 0x80}, {0x3000, 0x100}, {kTerm | 0x3100, 0x100}}},
        {"out of order, sorted by address",
         {{0x3000, 0x100}, {0x2000, 0x100}, {0x2800, 0x80}, {kTerm | 0x3100, 0x100}},
         3,
         {{0x2000, 0x100}, {0x2800, 0x80}, {0x3000, 0x100}, {kTerm | 0x3100, 0x100}}},
        {"an empty block dropped",
         {{0x2000, 0x100}, {0x2100, 0}, {0x2200, 0x80}, {kTerm | 0x2280, 0x100}},
         3,
         {{0x2000, 0x100}, {0x2200, 0x80}, {kTerm | 0x2280, 0x100}}},
        {"the free entries below the terminator folded into it, gap and all",
         {{0x2000, 0x100}, {kFree | 0x2100, 0x80}, {kFree | 0x2200, 0x40}, {kTerm | 0x2240, 0x100}},
         3,
         {{0x2000, 0x100}, {kTerm | 0x2100, 0x1C0}}},
    };
    GameMachine g;
    blocks_machine(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_block_table(g, c.table, c.terminator);
        ASSERT_EQ(g.call(kSpuBlockTidy), End::Returned);
        EXPECT_EQ(live(g), c.tidied);
    }
}

// With the reserve word set, a tail allocation leaves the reverb area (area start 0xF000:
// 0x8000 bytes) untouched: it succeeds while the tail less the reserve holds the request.
TEST(SpuBlocks, TheReserveKeepsTheReverbAreaOutOfTheTail)
{
    struct Case {
        u32 reserve, area, size;
        u32 result;
    } cases[] = {
        {1, 0xF000, kWhole - 0x8000, kSpuRamFirstBlock},
        {1, 0xF000, kWhole - 0x8000 + 8, 0xFFFFFFFF},
        {0, 0xF000, kWhole - 0x8000 + 8, kSpuRamFirstBlock},
        {1, 0xFFF0, kWhole - 0x80, kSpuRamFirstBlock},
        {1, 0xFFF0, kWhole - 0x78, 0xFFFFFFFF},
    };
    GameMachine g;
    for (const Case& c : cases) {
        blocks_machine(g);
        g.put_word(kSpuReverbState + kRsReserved, c.reserve);
        g.put_word(kSpuReverbState + kRsWorkStart, c.area);
        const std::string before = g.bytes(kSpuBlockTable, 16);
        EXPECT_EQ(alloc(g, c.size), c.result) << std::hex << c.reserve << " " << c.area << " " << c.size;
        if (c.result == 0xFFFFFFFF) {
            EXPECT_EQ(g.bytes(kSpuBlockTable, 16), before) << "the table unchanged";
        }
    }
}

// A table at its capacity: no new block from the tail, a free block that fits taken whole;
// a capacity of 0 makes a release only tidy.
TEST(SpuBlocks, AFullTable)
{
    GameMachine g;
    blocks_machine(g);
    sound::lay_block_table(g, {{kFree | 0x1010, 0x100}, {0x1110, 0x100}, {kTerm | 0x1210, kWhole - 0x200}}, 2, 2);
    EXPECT_EQ(alloc(g, 0x300), 0xFFFFFFFFu) << "the terminator stands at the capacity";
    EXPECT_EQ(alloc(g, 0x80), 0x1010u);
    EXPECT_EQ(live(g), (std::vector<SpuBlock>{{0x1010, 0x80}, {0x1110, 0x100}, {kTerm | 0x1210, kWhole - 0x200}}))
        << "taken whole, the rest described by no entry";
    EXPECT_EQ(alloc(g, 0x80), 0xFFFFFFFFu);

    sound::lay_block_table(g, {{0x1010, 0x100}, {kFree | 0x1110, 0x100}, {kTerm | 0x1210, kWhole - 0x200}}, 2, 0);
    release(g, 0x1010);
    EXPECT_EQ(live(g), (std::vector<SpuBlock>{{0x1010, 0x100}, {kTerm | 0x1110, kWhole - 0x100}}))
        << "not released, but tidied";
}

// Ours: a block that would take the whole tail is refused (the terminator would be left
// empty, and the tidying would drop it); short of that the tail gives all it has.
TEST(SpuBlocks, TheTailIsNeverTakenWhole)
{
    GameMachine g;
    blocks_machine(g);
    const std::string before = g.bytes(kSpuBlockTable, 16);
    EXPECT_EQ(alloc(g, kWhole), 0xFFFFFFFFu);
    EXPECT_EQ(g.bytes(kSpuBlockTable, 16), before);
    EXPECT_EQ(alloc(g, kWhole - 8), kSpuRamFirstBlock);
    EXPECT_EQ(alloc(g, 8), 0xFFFFFFFFu);
    EXPECT_EQ(live(g), (std::vector<SpuBlock>{{kSpuRamFirstBlock, kWhole - 8}, {kTerm | (kSpuRamBytes - 8), 8}}));
}

// A request below 8 bytes is rounded to nothing: the block of size 0 is dropped by the
// tidying, and the allocation answers with the word that then stands at its index (here the
// terminator's), as the guest's code does.
TEST(SpuBlocks, ARequestBelowEightBytes)
{
    GameMachine g;
    blocks_machine(g);
    EXPECT_EQ(alloc(g, 4), kTerm | kSpuRamFirstBlock);
    EXPECT_EQ(live(g), (std::vector<SpuBlock>{{kTerm | kSpuRamFirstBlock, kWhole}}));
}

// A release with a capacity of 0 runs its entry, the tidying's call and the return (the
// tidying stood in): its instructions less its two loads.
TEST(SpuBlocks, AReleaseWithoutEntriesCostsItsBlocks)
{
    GameMachine g;
    blocks_machine(g);
    g.put_word(kSpuBlockCapacity, 0);
    g.record_calls(kSpuBlockTidy);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        release(g, 0x1010);
    EXPECT_EQ(g.cycles(), instructions_of({{kSpuBlockFree, 0x800C6AA0}, {0x800C6ADC, 0x800C6AF4}}) - 2);
    EXPECT_EQ(g.calls_of(kSpuBlockTidy).size(), 2u);
}

// Interrupted after each of its calls of the tidying and resumed there, an allocation (from
// a free block and from the tail) leaves the table and result it leaves without the
// interrupt; so does a release.
TEST(SpuBlocks, ResumedAfterTheTidying)
{
    struct Case {
        bool release;
        u32 value;
    } cases[] = {{false, 0x100}, {false, 0x80}, {false, 0x200}, {true, 0x1210}};
    GameMachine g;
    blocks_machine(g);
    const auto run = [&](size_t i) {
        g.m.fill(kSpuBlockTable, 8 * 6, 0);
        sound::lay_block_table(g, {{0x1010, 0x100}, {kFree | 0x1110, 0x100}, {0x1210, 0x100}, {kTerm | 0x1310, kWhole - 0x300}}, 3);
        const End end = g.call(cases[i].release ? kSpuBlockFree : kSpuBlockAlloc, {cases[i].value});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) +
               g.bytes(kSpuBlockTable, 8 * 6) + std::to_string(block_terminator(g));
    };
    // After the tidying before the search, after a tail's block, after a free block's.
    EXPECT_EQ(check_resumes(g, {0x800C73FC, 0x800C74A4, 0x800C7528, 0x800C6AE4}, std::size(cases), run),
              std::vector<u32>{});
}

} // namespace
