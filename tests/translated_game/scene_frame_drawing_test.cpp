// The whole 2D frame as the scene's frame builds it: the objects the module queues and the
// three tile-map layers in one ordering table, drawn for several frames while the camera
// follows the player up to its limit and the layers move at their parallax rates (layer 1
// across the map's wrap edge, layer 2 wrapping its drift), the software renderer's picture
// of each frame against the tests' own: the layers and the objects' pieces painted from the
// same maps, tiles, sprite images and positions in the table's depth order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sprite_scene.h"
#include "tests/translated_game/tile_scene.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/scene_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using sprites::ObjectDepth;

// Stand-ins for the frame's sub-state handler and the loaded module.
constexpr u32 kHandler = 0x80074100;
constexpr u32 kModule = 0x80074900;

// The objects of frame f, in world positions along the camera's path, with the player at
// (px, py): some in each of the three depths, one walking, flipped and mirrored pieces.
sprites::Scene objects_of(u32 f, i32 px, i32 py, i32 cx, i32 cy)
{
    sprites::Scene s;
    const std::vector<SpritePiece> pair = {{0x000, 0, 0}, {0x001, 16, 0}};
    const std::vector<SpritePiece> square = {{0x012, -16, -16}, {0x013, 0, -16}, {0x022, -16, 0}, {0x023, 0, 0}};
    const std::vector<SpritePiece> mirrored = {{0x400F, 0, 0}, {0x8030, 0, 16}, {0xC0F0, 16, 8}, {0x1805, -20, 4}};
    s.banks = {{pair, square}, {mirrored}};
    const i32 walk = 12 * static_cast<i32>(f);
    s.objects = {
        {11, 150 + walk, 260, 0x15, 0x00, 0, 1},  // behind layers 1 and 0
        {10, 300, 330, 0x23, 0x40, 1, 0},
        {9, 260 + walk, 300, 0x01, 0xC0, 0, 1},  // between layer 1's two sets
        {12, 420, 380, 0x32, 0x00, 1, 0},
        {sprites::kPlayerList, px, py, 0x0A, 0x40, 0, 1},
        {3, px + 20, py + 8, 0x04, 0x80, 1, 0},  // over the player
        {1, 330 + walk, 360, 0x11, 0x00, 0, 0},  // between layer 0's two sets
        {0, 480, 250, 0x26, 0xC0, 1, 0},
        {0, cx + 4, cy + 230, 0x3C, 0x00, 0, 1},  // across the area's bottom and left
    };
    s.view_x = static_cast<u16>(cx);
    s.view_y = static_cast<u16>(cy);
    return s;
}

// The picture of a frame: the layers' sets and the object depths at the table's entries,
// entry 0 first: layer 2 (0), the back objects (1), layer 1's set A (2), the middle objects
// (3), layer 1's set B (4), layer 0's set A (5), the front objects (6), layer 0's set B (7).
// The pictures a fault would give beside it: every object after the layers (the objects at
// the wrong entries), or no object at all.
enum class Objects { InTheTable, OnTop, None };
gpu::Picture picture_of(const TileScene& tiles, const sprites::Scene& objects, const ScrollPath& f, u16 background,
                        Objects drawn = Objects::InTheTable)
{
    gpu::Picture p;
    p.fill(0, 0, kSceneWidth, kSceneHeight, background);
    const auto put = [&p](u32 x, u32 y, u16 colour) { p.set(x, y, colour); };
    const auto layer = [&](u32 k, i32 x, i32 y, TileScene::Tiles set) {
        tiles.compose(p, k, static_cast<i16>(x), static_cast<i16>(y), set);
    };
    const auto objects_at = [&](ObjectDepth d) {
        if (drawn == Objects::InTheTable)
            sprites::paint_objects(objects, d, put);
    };
    layer(2, f.l2x, 48, TileScene::Tiles::Both);
    objects_at(ObjectDepth::Back);
    layer(1, f.l1x, f.l1y, TileScene::Tiles::SetA);
    objects_at(ObjectDepth::Middle);
    layer(1, f.l1x, f.l1y, TileScene::Tiles::SetB);
    layer(0, f.cx, f.cy, TileScene::Tiles::SetA);
    objects_at(ObjectDepth::Front);
    layer(0, f.cx, f.cy, TileScene::Tiles::SetB);
    if (drawn == Objects::OnTop)
        sprites::paint_objects(objects, ObjectDepth::All, put);
    return p;
}

u32 pixels_between(const gpu::Picture& a, const gpu::Picture& b)
{
    u32 n = 0;
    for (u32 y = 0; y < kSceneHeight; ++y)
        for (u32 x = 0; x < kSceneWidth; ++x)
            n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

TEST(SceneFrameDrawing, LayersAndObjectsOfAScrollingSceneInOneTable)
{
    GpuMachine g;
    sprites::upload_scene_vram();
    put_scene(g, objects_of(0, 0, 0, 0, 0), 0);  // the sprite banks; the module queues the objects
    TileScene tiles = TileScene::standard();
    tiles.fade_flags = 0x04;  // layer 2 on the faded palettes; the objects keep the neutral tint
    tiles.put(g);
    tiles.upload();
    ScrollPath path;
    ScrollPath::put(g);

    // The scene's frame: sub-state 0's handler, the module queueing this frame's objects
    // after the lists are cleared, then the objects and the layers drawn.
    put_byte(g, kSceneSubstate, 0);
    g.put_word(kSceneSubstateTable, kHandler);
    g.put_word(kModuleEntry, kModule);
    g.record_calls(kHandler);
    sprites::Scene objects;
    g.record_calls(kModule, 0, 0, [&](CPUState*) { sprites::put_objects(g, objects); });

    constexpr u16 kBackground = 0x2108;
    for (u32 frame = 0; frame < 7; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        path.step(g);
        ASSERT_EQ(g.call(kScrollOffsetUpdate), End::Returned);
        ASSERT_EQ(static_cast<i16>(g.half(kCameraX)), path.cx);
        ASSERT_EQ(static_cast<i16>(g.half(kLayerRecord0 + kLayerY)), path.cy);

        objects = objects_of(frame, path.px, path.py, path.cx, path.cy);
        const u32 b = frame & 1;
        start_tile_frame(g, b, kBackground);
        ASSERT_EQ(g.call(kSceneFrame, {}, {}, 1200), End::Returned);
        ASSERT_EQ(g.calls_of(kModule).size(), frame + 1);
        EXPECT_EQ(g.half(kObjQuadsLastFrame), 8u * 4 + 2) << "every piece: eight objects of four, one of two";
        EXPECT_GT(send_tile_frame(g), 0u);

        const gpu::Picture want = picture_of(tiles, objects, path, kBackground);
        std::string first;
        EXPECT_EQ(area_differences(want, &first), 0u) << "first at " << first;
        // The objects show, and the picture tells the table's order apart.
        EXPECT_GT(pixels_between(want, picture_of(tiles, objects, path, kBackground, Objects::None)), 500u);
        EXPECT_GT(pixels_between(want, picture_of(tiles, objects, path, kBackground, Objects::OnTop)), 500u);
    }
    EXPECT_TRUE(path.held) << "the camera reached its x max";
    EXPECT_TRUE(path.wrapped) << "layer 2 wrapped";
    EXPECT_TRUE(path.crossed_edge) << "layer 1 drawn across the map's wrap edge";
}

} // namespace
