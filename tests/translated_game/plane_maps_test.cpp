// The plane maps: the sprites of a plane at scroll offsets with and without a sub-tile remainder and
// across the map's wrap in both directions, against the cells the tests lay out; the cell's
// texture cell and palette; empty cells; the depth selectors (the chain put ahead of what an
// entry already holds, none past 2 with the pool still used); the heads' pages and the pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/tile_scene.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Cell (row, column) of the tests' map: empty on a diagonal pattern (with a palette byte that
// must not matter), else a texture cell and a palette offset from its place.
std::pair<u8, u8> cell(u32 row, u32 column)
{
    if ((row * 7 + column) % 5 == 0)
        return {0, 0x3F};
    return {static_cast<u8>((row * 16 + column * 3) % 255 + 1), static_cast<u8>((row + 2 * column) & 0x3F)};
}

std::string plane_map_bytes()
{
    std::string out;
    for (u32 row = 0; row < 32; ++row)
        for (u32 column = 0; column < 32; ++column) {
            auto [b0, b1] = cell(row, column);
            out += std::string{static_cast<char>(b0), static_cast<char>(b1)};
        }
    return out;
}

void put_plane(GameMachine& g, u32 k, u8 enable, u8 depth, u16 x, u16 y, u8 page)
{
    const u32 rec = kPlaneRecord0 + kPlaneRecordBytes * k;
    put_byte(g, rec + kPlaneEnable, enable);
    put_byte(g, rec + kPlaneDepth, depth);
    g.put_half(rec + kPlaneScrollX, x);
    g.put_half(rec + kPlaneScrollY, y);
    put_byte(g, rec + kPlaneTexPage, page);
    g.put_bytes(kPlaneMaps[k], plane_map_bytes());
}

// What plane_map_draw should leave in its chain, from the cells.
std::vector<TileSprite> expected_plane(u16 x, u16 y, u8 page)
{
    std::vector<TileSprite> out;
    for (i32 sy = -(y & 15), row = y >> 4 & 31; sy <= 255; sy += 16, ++row)
        for (i32 sx = -(x & 15), column = x >> 4 & 31; sx <= 319; sx += 16, ++column) {
            auto [b0, b1] = cell(row & 31, column & 31);
            if (b0 == 0)
                continue;
            out.push_back({static_cast<i16>(sx), static_cast<i16>(sy), static_cast<u8>((b0 & 15) << 4),
                           static_cast<u8>(b0 & 0xF0), static_cast<u16>(kClutUnfaded + (b1 & 15) + ((b1 & 0x30) << 2)),
                           false, page, 0x808080});
        }
    return out;
}

TEST(PlaneMaps, APlaneAtItsScrollOffsets)
{
    // 20 or 21 columns by 16 or 17 rows; x = 500 starts at map column 31 and wraps to 0.
    struct Case {
        u16 x, y;
    } cases[] = {{0, 0}, {500, 0}, {3, 7}, {0x1F0, 0x1F8}, {0xFFFF, 0x8000}};
    for (const Case& c : cases) {
        GpuMachine g;
        start_tile_frame(g, 0, 0);
        put_plane(g, 0, 1, 0, c.x, c.y, 0x1A);
        const u32 head = kDrawModeArea0;
        put_scratch_word(kTilePoolNext, kPrimPool + 0x100);
        ASSERT_EQ(g.call(kPlaneMapDraw, {kPlaneRecord0, head, kTileDrawContext, kPlaneMaps[0]}), End::Returned);
        const std::vector<TileSprite> want = expected_plane(c.x, c.y, 0x1A), got = entry_sprites(g, 0);
        ASSERT_EQ(got.size(), want.size()) << "scroll " << c.x << "," << c.y;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(text_of(got[i]), text_of(want[i])) << "sprite " << i << ", scroll " << c.x << "," << c.y;
        EXPECT_EQ(scratch_word(kTilePoolNext), kPrimPool + 0x100 + kTileSpriteBytes * static_cast<u32>(want.size()));
        EXPECT_EQ(g.word(head + 4), 0xE100001Au) << "the head on the plane's page";
    }
}

TEST(PlaneMaps, ACellsTextureAndPalette)
{
    GpuMachine g;
    start_tile_frame(g, 0, 0);
    put_plane(g, 0, 1, 0, 0, 0, 0x1A);
    g.put_bytes(kPlaneMaps[0], std::string(2048, '\0'));
    g.put_bytes(kPlaneMaps[0] + 2 * (32 * 1 + 2), std::string{0x21, 0x13});
    g.put_bytes(kPlaneMaps[0] + 2 * (32 * 3 + 4), std::string{0x00, 0x13});  // empty whatever its palette
    put_scratch_word(kTilePoolNext, kPrimPool);
    ASSERT_EQ(g.call(kPlaneMapDraw, {kPlaneRecord0, kDrawModeArea0, kTileDrawContext, kPlaneMaps[0]}), End::Returned);
    const std::vector<TileSprite> got = entry_sprites(g, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(text_of(got[0]), text_of({32, 16, 0x10, 0x20, 0x7943, false, 0x1A, 0x808080}));
}

TEST(PlaneMaps, DepthSelectors)
{
    struct Case {
        u8 selector;
        int entry;
    } cases[] = {{0, 0}, {1, 2}, {2, 5}, {3, -1}, {0x80, -1}};
    for (const Case& c : cases) {
        GpuMachine g;
        start_tile_frame(g, 0, 0);
        // A chain already in entry 2: a lone draw-mode packet on page 5.
        const u32 earlier = kPrimPool + 0x3000, table = kFrameRecord0 + kFrameOrderingTable;
        g.put_word(earlier, 0x02000000 | (g.word(table + 8) & 0xFFFFFF));
        g.put_word(earlier + 4, 0xE1000005);
        g.put_word(earlier + 8, 0);
        g.put_word(table + 8, (g.word(table + 8) & 0xFF000000) | (earlier & 0xFFFFFF));
        put_plane(g, 2, 1, c.selector, 0, 0, 0x1B);
        put_scratch_word(kTilePoolNext, kPrimPool);
        ASSERT_EQ(g.call(kPlaneMapDraw, {kPlaneRecord0 + 16, kDrawModeArea0 + 2 * kDrawModeAreaStride, kTileDrawContext,
                                         kPlaneMaps[2]}),
                  End::Returned);
        const size_t sprites = expected_plane(0, 0, 0x1B).size();
        for (u32 n = 0; n < 12; ++n)
            EXPECT_EQ(entry_sprites(g, n).size(), static_cast<int>(n) == c.entry ? sprites : 0u)
                << "selector " << int(c.selector) << " entry " << n;
        EXPECT_EQ(scratch_word(kTilePoolNext), kPrimPool + kTileSpriteBytes * static_cast<u32>(sprites))
            << "the pool used either way";
        if (c.entry == 2) {
            // The plane's chain comes first after the entry's tag, the earlier packet after it.
            EXPECT_EQ(g.word(table + 8) & 0xFFFFFF, (kDrawModeArea0 + 2 * kDrawModeAreaStride) & 0xFFFFFF);
            const std::vector<SentPacket> chain = packet_chain([&](u32 a) { return g.word(a); }, table + 8);
            ASSERT_GT(chain.size(), sprites + 2);
            EXPECT_EQ(chain[sprites + 2].words, (std::vector<u32>{0xE1000005, 0}));
        }
    }
}

// A plane's rows and cells in guest cycles, the GPU library's packet setters stood in (at no
// cost), loads untimed: the frame and the head's call (19, the page loaded), the scroll's
// start (17, three loads); a row: its y test (4, one load), its start (6, three loads), a cell
// that is empty: the x test (3), the cell read (8, one load), the step (3); a cell that is not:
// also the sprite's two calls (3 + 3) and its fields and link (40, three loads); the row's end
// after the x test (10, two loads); the last y test, the depth (14, one load), the chain's link
// for depths 0-2 (18, one load) and the end (12, nine loads).
TEST(PlaneMaps, ThePlanesRowAndCellPassesCostTheirBlocks)
{
    struct Case {
        u16 x, y;
        u8 depth;
    } const cases[] = {{0, 0, 0}, {3, 7, 2}, {500, 0x1F8, 3}};
    GpuMachine g;
    g.time_loads(false);
    for (u32 callee :
         {kGpuDrawModeWindowPacket, kGpuSetTexturedSprite16, kGpuSetSemiTransparent, kGpuSetLink, kGpuLinkChain})
        g.record_calls(callee);
    start_tile_frame(g, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " depth " << int{c.depth});
        put_plane(g, 0, 1, c.depth, c.x, c.y, 0x1A);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            put_scratch_word(kTilePoolNext, kPrimPool);
            ASSERT_EQ(g.call(kPlaneMapDraw, {kPlaneRecord0, kDrawModeArea0, kTileDrawContext, kPlaneMaps[0]}),
                      End::Returned);
        }
        u64 want = (19 - 1) + (17 - 3);
        u32 sprites = 0;
        for (i32 sy = -(c.y & 15), row = c.y >> 4 & 31; sy <= 255; sy += 16, ++row) {
            want += (4 - 1) + (6 - 3);
            for (i32 sx = -(c.x & 15), column = c.x >> 4 & 31; sx <= 319; sx += 16, ++column) {
                want += 3 + (8 - 1) + 3;
                if (cell(row & 31, column & 31).first != 0) {
                    want += 3 + 3 + (40 - 3);
                    ++sprites;
                }
            }
            want += 3 + (10 - 2);
        }
        want += (4 - 1) + (14 - 1) + (c.depth <= 2 ? 18 - 1 : 0) + (12 - 9);
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.calls_of(kGpuSetTexturedSprite16).size(), sprites);
        EXPECT_EQ(g.calls_of(kGpuSetLink).size(), sprites);
        EXPECT_EQ(g.calls_of(kGpuLinkChain).size(), c.depth <= 2 ? 1u : 0u);
        EXPECT_EQ(scratch_word(kTilePoolNext), kPrimPool + kTileSpriteBytes * sprites);
    }
}

// Plane 1 alone enabled: its record, its head (layer 1's packet of the frame's buffer), the
// tile context and its own map reach the plane's draw; planes 0 and 2 are passed by.
TEST(PlaneMapsDraw, PlaneOneAloneOnItsHead)
{
    GpuMachine g;
    start_tile_frame(g, 1, 0);
    put_plane(g, 0, 0, 0, 0, 0, 0x1A);
    put_plane(g, 1, 1, 1, 0, 0, 0x1C);
    put_plane(g, 2, 0, 2, 0, 0, 0x1D);
    g.record_calls(kPlaneMapDraw);
    ASSERT_EQ(g.call(kPlaneMapsDraw, {}, {}, 200), End::Returned);
    ASSERT_EQ(g.calls_of(kPlaneMapDraw).size(), 1u);
    const auto& call = g.calls_of(kPlaneMapDraw)[0];
    EXPECT_EQ(call.a[0], kPlaneRecord0 + kPlaneRecordBytes);
    EXPECT_EQ(call.a[1], kDrawModeArea0 + kDrawModeAreaStride + kDrawModeBuffer);
    EXPECT_EQ(call.a[2], kTileDrawContext);
    EXPECT_EQ(call.a[3], kPlaneMaps[1]);
}

TEST(PlaneMapsDraw, EnabledPlanesOnTheirHeadsAndTheSharedPool)
{
    GpuMachine g;
    start_tile_frame(g, 1, 0);
    put_plane(g, 0, 1, 0, 16, 0, 0x1A);
    put_plane(g, 1, 0, 1, 0, 0, 0x1C);  // disabled
    put_plane(g, 2, 1, 2, 0, 32, 0x1D);
    put_scratch_word(kTilePoolNext, 0);
    ASSERT_EQ(g.call(kPlaneMapsDraw, {}, {}, 200), End::Returned);
    const u32 head0 = kDrawModeArea0 + kDrawModeBuffer, head1 = head0 + kDrawModeAreaStride,
              head2 = head0 + 2 * kDrawModeAreaStride;
    EXPECT_EQ(g.word(head0 + 4), 0xE100001Au);
    EXPECT_EQ(g.word(head1 + 4), 0xE1000000u | kPlanePage) << "plane 1 off: its head keeps page 0x16";
    EXPECT_EQ(g.word(head2 + 4), 0xE100001Du);
    const size_t n0 = expected_plane(16, 0, 0x1A).size(), n2 = expected_plane(0, 32, 0x1D).size();
    EXPECT_EQ(entry_sprites(g, 0).size(), n0);
    EXPECT_EQ(entry_sprites(g, 2).size(), 0u);
    EXPECT_EQ(entry_sprites(g, 5).size(), n2);
    EXPECT_EQ(scratch_word(kTilePoolNext), kPrimPool + kPrimPoolBytes + kTileSpriteBytes * static_cast<u32>(n0 + n2))
        << "buffer 1's pool, started empty";
    // Plane 2's sprites follow plane 0's in the pool.
    const std::vector<TileSprite> first2 = entry_sprites(g, 5);
    EXPECT_EQ(text_of(first2.front()), text_of(expected_plane(0, 32, 0x1D).front()));
}

} // namespace
