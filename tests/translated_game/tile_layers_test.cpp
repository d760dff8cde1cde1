// The tile-map layers: a scene of three layers drawn frame by frame while the camera scrolls,
// held by its limits, and the layers follow at their parallax rates (one across the map's
// wrap edge), the software renderer's picture of each frame against the tests' own; the
// sprites, chains and ordering-table entries of the edge cases against tables worked out from
// the tile format; the draw-mode packets, the pool, a loop pass's cycles and the resume
// points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/tile_scene.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

i16 layer_x(const GameMachine& g, u32 k)
{
    return static_cast<i16>(g.half(kLayerRecord0 + kLayerRecordBytes * k + kLayerX));
}
i16 layer_y(const GameMachine& g, u32 k)
{
    return static_cast<i16>(g.half(kLayerRecord0 + kLayerRecordBytes * k + kLayerY));
}

// The non-empty tiles of the 21 columns of 16 tiles a layer at (x, y) covers.
u32 covered_sprites(const TileScene& s, u32 layer, i16 x, i16 y)
{
    u32 n = 0;
    for (i32 column = 0; column < 21; ++column)
        for (i32 row = 0; row < 16; ++row) {
            const i32 mx = (x >> 4 << 4) + 16 * column;
            const u32 my = static_cast<u32>((y >> 4 << 4) + 16 * row) & 8191;
            const u8 block = s.maps[layer].at(32 * (my >> 8) + (mx >> 8));
            n += s.blocks.at(block)[16 * (my >> 4 & 15) + (mx >> 4 & 15)] != kTileEmpty ? 1 : 0;
        }
    return n;
}

TEST(TileLayers, AScrollingSceneDrawnFrameByFrame)
{
    GpuMachine g;
    TileScene scene = TileScene::standard();
    scene.fade_flags = 0x04;  // layer 2 on the faded palettes
    scene.put(g);
    scene.upload();
    ScrollPath path;
    ScrollPath::put(g);
    for (u32 frame = 0; frame < 7; ++frame) {
        path.step(g);
        ASSERT_EQ(g.call(kScrollOffsetUpdate), End::Returned) << "frame " << frame;
        const i32 cx = path.cx, cy = path.cy, l2x = path.l2x;
        const i16 l1x = static_cast<i16>(path.l1x), l1y = static_cast<i16>(path.l1y);
        ASSERT_EQ(layer_x(g, 0), cx) << "frame " << frame;
        ASSERT_EQ(layer_y(g, 0), cy) << "frame " << frame;
        ASSERT_EQ(layer_x(g, 1), l1x) << "frame " << frame;
        ASSERT_EQ(layer_y(g, 1), l1y) << "frame " << frame;
        ASSERT_EQ(layer_x(g, 2), l2x) << "frame " << frame;
        ASSERT_EQ(layer_y(g, 2), 48) << "frame " << frame;
        EXPECT_EQ(static_cast<i16>(g.half(kPlayerFrameDx)), 60);
        EXPECT_EQ(static_cast<i16>(g.half(kPlayerFrameDy)), 37);

        const u32 b = frame & 1;
        const u16 background = gpu::rgb15(0x20, 0x40, 0x60);
        start_tile_frame(g, b, background);
        ASSERT_EQ(g.call(kTileLayersDraw, {}, {}, 600), End::Returned) << "frame " << frame;
        EXPECT_GT(send_tile_frame(g), 0u);

        gpu::Picture picture;
        picture.fill(0, 0, kSceneWidth, kSceneHeight, background);
        // Entry 0 (layer 2), entries 2 and 4 (layer 1), entries 5 and 7 (layer 0).
        scene.compose(picture, 2, static_cast<i16>(l2x), 48);
        scene.compose(picture, 1, l1x, l1y);
        scene.compose(picture, 0, static_cast<i16>(cx), static_cast<i16>(cy));
        std::string first;
        EXPECT_EQ(area_differences(picture, &first), 0u) << "frame " << frame << ", first at " << first;

        const u32 sprites = covered_sprites(scene, 0, static_cast<i16>(cx), static_cast<i16>(cy)) +
                            covered_sprites(scene, 1, l1x, l1y) + covered_sprites(scene, 2, static_cast<i16>(l2x), 48);
        EXPECT_EQ(scratch_word(kTilePoolNext), kPrimPool + kPrimPoolBytes * b + kTileSpriteBytes * sprites)
            << "frame " << frame;
    }
    EXPECT_TRUE(path.held) << "the camera reached its x max";
    EXPECT_TRUE(path.wrapped) << "layer 2 wrapped";
    EXPECT_TRUE(path.crossed_edge) << "layer 1 drawn across the map's wrap edge";
}

// ---- The packets of one layer ----

// A scene of one layer (layer 1) whose block 1 is `block` everywhere, descriptors as given.
struct OneLayer {
    GpuMachine g;
    OneLayer(const TileBlock& block, const std::vector<TileDescriptor>& descriptors, u8 depth, i16 x, i16 y)
    {
        TileScene s;
        s.maps = {std::vector<u8>(kBlockMapBytes, 0), std::vector<u8>(kBlockMapBytes, 1),
                  std::vector<u8>(kBlockMapBytes, 0)};
        s.blocks = {TileBlock{}, block};
        s.descriptors = descriptors;
        s.put(g);
        put_layer(g, 0, 0, 0, 0, 0, 0);
        put_layer(g, 1, 1, 0, depth, x, y);
        put_layer(g, 2, 0, 0, 0, 0, 0);
        start_tile_frame(g, 1, 0);
    }
};

TEST(TileLayers, SpritesOfTheEdgeCases)
{
    const std::vector<TileDescriptor> descriptors = {{}, {0x21, 0, 0x01, 0}, {}, {}, {}, {0x3A, 0x0D, 0x25, 0}};
    TileBlock block{};
    for (u32 t = 0; t < 256; ++t)
        block[t] = t % 16 == 3 ? 0x3005 : 1;  // tile column 3 of every block: semi-transparent, set B
    block[16 * 2 + 0] = 0;                     // one empty tile in column 0
    // Descriptor 1: u 0x10, v 0x20, slot 0, CLUT 0x7900 + 1; descriptor 5: u 0xA0, v 0x30,
    // slot 5, CLUT 0x7900 + 5 + 0x80.
    const TileSprite a{0, 0, 0x10, 0x20, 0x7901, false, 0x19, 0x808080},
        bset{0, 0, 0xA0, 0x30, 0x7985, true, 0x19 + 5, 0x808080};
    struct Case {
        i16 x, y;
    } cases[] = {{0, 0}, {0, 5 * 16 + 3}, {7, 0}, {0, static_cast<i16>(31 * 256 + 8 * 16)}, {0, -16}};
    for (const Case& c : cases) {
        OneLayer one(block, descriptors, 1, c.x, c.y);
        GpuMachine& g = one.g;
        ASSERT_EQ(g.call(kTileLayersDraw, {}, {}, 600), End::Returned);
        // Expected: columns left to right, each top to bottom; entry 2 set A, entry 4 set B.
        std::vector<TileSprite> want_a, want_b;
        const i32 x0 = -(c.x & 15), y0 = -(c.y & 15);
        for (i32 column = 0; column < 21; ++column)
            for (i32 row = 0; row < 16; ++row) {
                const i32 tc = (c.x >> 4) + column, tr = ((c.y >> 4) + row) & 15;
                const u16 e = block[16 * tr + (tc & 15)];
                if (e == 0)
                    continue;
                TileSprite s = e == 1 ? a : bset;
                s.x = static_cast<i16>(x0 + 16 * column);
                s.y = static_cast<i16>(y0 + 16 * row);
                (e == 1 ? want_a : want_b).push_back(s);
            }
        const std::vector<TileSprite> got_a = entry_sprites(g, 2), got_b = entry_sprites(g, 4);
        ASSERT_EQ(got_a.size(), want_a.size()) << "scroll " << c.x << "," << c.y;
        ASSERT_EQ(got_b.size(), want_b.size()) << "scroll " << c.x << "," << c.y;
        for (size_t i = 0; i < want_a.size(); ++i)
            EXPECT_EQ(text_of(got_a[i]), text_of(want_a[i])) << "set A sprite " << i << ", scroll " << c.x << "," << c.y;
        for (size_t i = 0; i < want_b.size(); ++i)
            EXPECT_EQ(text_of(got_b[i]), text_of(want_b[i])) << "set B sprite " << i << ", scroll " << c.x << "," << c.y;
        for (u32 n : {0u, 1u, 3u, 5u, 6u, 7u, 8u, 9u, 10u, 11u})
            EXPECT_TRUE(entry_sprites(g, n).empty()) << "entry " << n;
        EXPECT_EQ(scratch_word(kTilePoolNext),
                  kPrimPool + kPrimPoolBytes + kTileSpriteBytes * static_cast<u32>(want_a.size() + want_b.size()));
    }
}

TEST(TileLayers, DepthSelectorsAndTheDrawModePackets)
{
    TileBlock block{};
    block.fill(1);
    const std::vector<TileDescriptor> descriptors = {{}, {0x00, 0x02, 0, 0}};
    struct Case {
        u8 selector;
        int entry_a, entry_b;  // -1: nothing inserted
    } cases[] = {{0, 0, 0}, {1, 2, 4}, {2, 5, 7}, {3, -1, -1}, {0xFF, -1, -1}};
    for (const Case& c : cases) {
        OneLayer one(block, descriptors, c.selector, 0, 0);
        GpuMachine& g = one.g;
        const u32 table = kFrameRecord1 + kFrameOrderingTable;
        const std::string before = g.bytes(table, 48);
        ASSERT_EQ(g.call(kTileLayersDraw, {}, {}, 600), End::Returned);
        for (u32 n = 0; n < 12; ++n) {
            const size_t want = static_cast<int>(n) == c.entry_a ? 336 : 0;
            EXPECT_EQ(entry_sprites(g, n).size(), want) << "selector " << int(c.selector) << " entry " << n;
        }
        if (c.entry_a < 0) {
            EXPECT_EQ(g.bytes(table, 48), before) << "selector " << int(c.selector) << ": the table untouched";
        }
        // All 48 packets of buffer 1 rebuilt, enabled layer or not: slot i on page 0x19 + i.
        for (u32 k = 0; k < 3; ++k)
            for (u32 set = 0; set < 2; ++set)
                for (u32 i = 0; i < 8; ++i) {
                    const u32 packet = kDrawModeArea0 + kDrawModeAreaStride * k + kDrawModeBuffer + kDrawModeSetB * set +
                                       kDrawModePacketBytes * i;
                    EXPECT_EQ(g.word(packet) >> 24, 2u);
                    EXPECT_EQ(g.word(packet + 4), 0xE1000000u | (0x19 + i)) << "layer " << k << " set " << set << " slot " << i;
                    EXPECT_EQ(g.word(packet + 8), 0u);
                }
        // The slot-2 chain of set A holds all 336 sprites.
        if (c.entry_a >= 0) {
            EXPECT_EQ(entry_sprites(g, static_cast<u32>(c.entry_a)).front().page, 0x19u + 2);
        }
    }
}

TEST(TileLayers, ALayerWithItsFadeBitTakesTheFadedPalettes)
{
    TileBlock block{};
    block.fill(1);
    for (u8 fade : {u8{0x02}, u8{0x05}}) {
        OneLayer one(block, {{}, {0x00, 0, 0x13, 0}}, 0, 0, 0);
        put_byte(one.g, kFadeFlags, fade);
        ASSERT_EQ(one.g.call(kTileLayersDraw, {}, {}, 600), End::Returned);
        const u16 base = fade & 0x02 ? kClutFaded : kClutUnfaded;
        EXPECT_EQ(entry_sprites(one.g, 0).front().clut, base + 3 + 0x40) << "fade flags " << int(fade);
    }
}

TEST(TileLayers, AnEmptyColumnRunsCostsItsBlocks)
{
    OneLayer one(TileBlock{}, {{}}, 0, 0, 0);
    GpuMachine& g = one.g;
    put_scratch_word(kTileMap, kBlockMap + kBlockMapStride);
    g.time_loads(false);
    ASSERT_EQ(g.call(kTileColumnRun, {kTileDrawContext, 2}), End::Returned);
    ASSERT_EQ(g.call(kTileColumnRun, {kTileDrawContext, 2}), End::Returned);
    const u64 two = g.cycles();
    ASSERT_EQ(g.call(kTileColumnRun, {kTileDrawContext, 5}), End::Returned);
    const u64 five = g.cycles();
    // An empty entry runs the loop head (3 instructions, its load) and the join (5, its load).
    EXPECT_EQ(five - two, 3 * ((3 - 1) + (5 - 1)));
    // The entry (30 instructions, 4 loads), the passes, the return (9, 6 loads).
    EXPECT_EQ(two, (30 - 4) + 2 * 6 + (9 - 6));
    ASSERT_EQ(g.call(kTileColumnRun, {kTileDrawContext, 0}), End::Returned);
    EXPECT_EQ(g.cycles(), (30 - 4) + (9 - 6)) << "no tiles";
}

TEST(TileLayers, ResumePointsGiveTheSameFrame)
{
    TileBlock block{};
    for (u32 t = 0; t < 256; ++t)
        block[t] = t % 5 == 0 ? 0 : static_cast<u16>((1 + t % 2) | (t % 3 == 0 ? kTileSetB : 0));
    OneLayer one(block, {{}, {0x11, 1, 2, 0}, {0x45, 3, 0x11, 0}}, 1, 37, 90);
    GpuMachine& g = one.g;
    // All three layers on (layers 0 and 2 over block 0's empty tiles, their own selectors).
    put_byte(g, kLayerRecord0 + kLayerEnable, 1);
    put_byte(g, kLayerRecord2 + kLayerEnable, 1);
    put_byte(g, kLayerRecord2 + kLayerDepth, 2);
    const std::vector<u32> starts = {0x800F96E0, 0x800F9758, 0x800F9780, 0x800F97F8, 0x800F9820, 0x800F9898,
                                     0x800F98C0, 0x800F99A0, 0x800F99B8, 0x800F9A94, 0x800F9AA0, 0x800F9B90,
                                     0x800F9C54, 0x800F9C98, 0x800F9CDC, 0x800F9D20, 0x800F9D64, 0x800F9DA8,
                                     0x800F9E90, 0x800F9EB0};
    const u32 table = kFrameRecord1 + kFrameOrderingTable;
    const std::string clean = g.bytes(table, 48);
    auto run = [&](size_t) {
        g.put_bytes(table, clean);
        EXPECT_EQ(g.call(kTileLayersDraw, {}, {}, 600), End::Returned);
        return g.bytes(kPrimPool + kPrimPoolBytes, kPrimPoolBytes) + g.bytes(table, 48) +
               g.bytes(kDrawModeArea0, 3 * kDrawModeAreaStride) + std::to_string(scratch_word(kTilePoolNext));
    };
    EXPECT_EQ(check_resumes(g, starts, 1, run), std::vector<u32>{});
}

TEST(TileLayers, TheNopReturnsAtOnce)
{
    GameMachine g;
    put_scratch_word(kTilePoolNext, 0x12345678);
    g.put_word(kFrameCurrent, 0x87654321);
    g.time_loads(false);
    ASSERT_EQ(g.call(kRendererNop), End::Returned);
    ASSERT_EQ(g.call(kRendererNop), End::Returned);
    EXPECT_EQ(g.cycles(), 2u);
    EXPECT_EQ(scratch_word(kTilePoolNext), 0x12345678u);
    EXPECT_EQ(g.word(kFrameCurrent), 0x87654321u);
}

} // namespace
