// The lookups on the collision map: the block byte at block_map + bx + 32 by (bx the signed
// byte of x's bits 8-15, by from y wrapped at 8192, neither bounded), the tile word of cell
// (x >> 4 & 15) + 16 (y >> 4 & 15) of that block, and the attribute in bits 0-5 of its
// descriptor's last byte, whatever the tile word's flag bits and the byte's top bits hold.
#include <gtest/gtest.h>

#include "tests/translated_game/tile_map_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

struct Case {
    const char* name;
    u32 x, y;
    i32 map_offset;  // of the block byte, from block_map
    u32 cell;        // of the tile in its block
};

// Worked out from the addressing: block column bits 8-15 of x as a signed byte, block row
// (y >> 8) & 31, cell column (x >> 4) & 15, cell row (y >> 4) & 15.
const Case kCases[] = {
    {"the map's corner", 0, 0, 0, 0},
    {"the last column of block 0", 255, 0, 0, 15},
    {"the first column of block 1", 256, 0, 1, 0},
    {"y 8192 wraps to 0", 0, 8192, 0, 0},
    {"y -1: block row 31, tile row 15", 0, 0xFFFFFFFF, 32 * 31, 240},
    {"x -1: the byte before the row", 0xFFFFFFFF, 0, -1, 15},
    {"x 8192 in block row 31: the byte after the map", 8192, 31 * 256, 1024, 0},
    {"x 0x18000: only the low half counts, bit 15 its sign", 0x18000, 512, -128 + 64, 0},
    {"a tile inside a block", 0x1234, 0x0567, 0x12 + 32 * 5, 3 + 16 * 6},
};

TEST(TileMap, TheLookupsReadTheBlockAndTheTileTheAddressingNames)
{
    GameMachine g;
    u32 i = 0;
    for (const Case& c : kCases) {
        const u8 block = static_cast<u8>(7 + i);
        const u16 desc = static_cast<u16>(0x100 + i);
        const u16 word = static_cast<u16>(0x3000 | desc);  // the renderer's bits are not the descriptor's
        const u8 attr = static_cast<u8>(1 + i);
        put_byte(g, kBlockMap + c.map_offset, block);
        g.put_half(kBlockStore + kBlockBytes * block + 2 * c.cell, word);
        put_byte(g, kTileDescTable + kTileDescBytes * desc + kTileDescAttr, static_cast<u8>(0xC0 | attr));
        ASSERT_EQ(g.call(kMapTileAt, {c.x, c.y}), End::Returned) << c.name;
        EXPECT_EQ(g.r[kV0], word) << c.name;
        ASSERT_EQ(g.call(kMapTileAttr, {c.x, c.y}), End::Returned) << c.name;
        EXPECT_EQ(g.r[kV0], attr) << c.name;
        EXPECT_EQ(g.word(kStack - 24 + 16), kSentinel) << c.name << ": ra kept in the frame";
        // The same tile from the sign-extended coordinate.
        if (c.x == 0x18000) {
            ASSERT_EQ(g.call(kMapTileAttr, {0xFFFF8000, c.y}), End::Returned) << c.name;
            EXPECT_EQ(g.r[kV0], attr) << c.name;
        }
        put_byte(g, kBlockMap + c.map_offset, 0);
        ++i;
    }
}

TEST(TileMap, TheAttributeIsTheDescriptorsLowSixBits)
{
    struct Attr {
        u16 word;
        u8 byte3;
        u32 attr;
    } cases[] = {
        {0x3005, 0xC7, 7},  // flag bits in the word, top bits in the byte
        {0x0FFF, 0x3F, 63}, // the last descriptor
        {0xF000, 0x80, 0},  // descriptor 0
    };
    GameMachine g;
    for (const Attr& c : cases) {
        g.put_half(kBlockStore, c.word);
        put_byte(g, kTileDescTable + kTileDescBytes * (c.word & kTileIndexMask) + kTileDescAttr, c.byte3);
        ASSERT_EQ(g.call(kMapTileAttr, {0, 0}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.attr) << std::hex << c.word;
    }
}

// Untimed loads: map_tile_at's one block less its two loads; map_tile_attr's two blocks less
// their two loads, with map_tile_at's inside.
TEST(TileMap, TheLookupsCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kMapTileAt, {0, 0}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kMapTileAt, kMapTileAt + 4 * 21}}) - 2);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kMapTileAttr, {0, 0}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kMapTileAttr, 0x80107220}, {0x80107220, kMapTileAt},
                                           {kMapTileAt, kMapTileAt + 4 * 21}}) -
                              4);
}

} // namespace
