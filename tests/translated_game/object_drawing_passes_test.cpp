// The frame's object drawing: the draw context it sets up (view, quad count, tint), the depth
// order its six passes give the lists and the player (walked through the real ordering table
// after the real insertions), the frame's 512 quads shared in pass order, the cycles of a
// pass, its resume points, and frames of a scene drawn by the software renderer against the
// tests' own picture of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sprite_scene.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/renderer_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::sprites;
using namespace game;

u32 table_of(u32 buffer)
{
    return kFrameRecord0 + kFrameRecordBytes * buffer + kFrameOrderingTable;
}

// The packets of the table in drawing order, each by the x of its vertex 0.
std::vector<i16> drawn_xs(GameMachine& g, u32 buffer)
{
    std::vector<i16> out;
    u32 p = table_of(buffer);
    for (u32 guard = 0; guard < 1024; ++guard) {
        const u32 tag = g.word(p);
        if (tag >> 24 != 0)
            out.push_back(static_cast<i16>(g.half(p + 8)));
        if ((tag & 0x00FFFFFF) == 0x00FFFFFF)
            break;
        p = 0x80000000 | (tag & 0x00FFFFFF);
    }
    return out;
}

// One-piece objects told apart by their x (the view at 0): object i at x 10 i.
Scene depth_scene(const std::vector<u32>& lists)
{
    Scene s;
    s.banks = {{{{0x00, 0, 0}}}};
    for (size_t i = 0; i < lists.size(); ++i)
        s.objects.push_back({lists[i], static_cast<i32>(10 * i), 5, 0x01, 0, 0, 0});
    return s;
}

TEST(ObjectDrawingPasses, ListsAndThePlayerGoInTheirDepthOrder)
{
    // Two objects in most lists, one in list 12, the player.
    const std::vector<u32> lists = {0, 0, 1, 2, 3, 3, 5, 6, 9, 9, 12, kPlayerList, 10, 11, 11, 4, 7, 8};
    // Back to front by the passes' entries and the head insertion: entry 1 lists 11, 10;
    // entry 3 lists 9, 8, 7, 6, 12, the player, 5, 4, 3, 2; entry 6 lists 1, 0 (each list's
    // last object first).
    const std::vector<i16> expected = {140, 130, 120, 90, 80, 170, 160, 70, 100, 110, 60, 150, 50, 40, 30, 20, 10, 0};
    for (u32 buffer = 0; buffer < 2; ++buffer) {
        GameMachine g;
        put_scene(g, depth_scene(lists), buffer);
        put_byte(g, kFadeFlags, 0x08);
        g.put_bytes(kFadeLevels, std::string("\x28\x80\xC8", 3));
        g.put_half(kObjViewX, 0);
        g.put_half(kObjViewY, 0xFFF0);
        put_scratch_half(kDrawQuadCount, 300);  // left by the last frame
        ASSERT_EQ(g.call(kObjDrawAll), End::Returned);
        EXPECT_EQ(drawn_xs(g, buffer), expected) << "buffer " << buffer;
        EXPECT_EQ(g.half(kObjQuadsLastFrame), lists.size());
        EXPECT_EQ(scratch_half(kDrawViewY), 0xFFF0u);
        EXPECT_EQ(scratch_bytes(kDrawTint, 3), std::string("\x28\x80\xC8", 3)) << "the fade levels while objects fade";
        EXPECT_EQ(g.word(table_of(buffer ^ 1)), 0u) << "the other buffer's table untouched";
        for (u32 l = 0; l < kDrawLists; ++l)
            EXPECT_EQ(byte_at(g, kDrawListCounts + l), std::count(lists.begin(), lists.end(), l)) << "list " << l;
    }
}

TEST(ObjectDrawingPasses, AnEmptyFrameAndTheNeutralTint)
{
    struct Case {
        u8 fade;
        const char* tint;
    } cases[] = {{0x00, "\x80\x80\x80"}, {0x07, "\x80\x80\x80"}, {0x08, "\x28\x80\xC8"}, {0xFF, "\x28\x80\xC8"}};
    GameMachine g;
    for (const Case& c : cases) {
        put_scene(g, depth_scene({}), 0);
        const std::string before = g.bytes(table_of(0), 48);
        put_byte(g, kFadeFlags, c.fade);
        g.put_bytes(kFadeLevels, std::string("\x28\x80\xC8", 3));
        g.put_half(kObjQuadsLastFrame, 77);
        ASSERT_EQ(g.call(kObjDrawAll), End::Returned);
        EXPECT_EQ(g.bytes(table_of(0), 48), before) << "nothing linked";
        EXPECT_EQ(g.half(kObjQuadsLastFrame), 0u);
        EXPECT_EQ(scratch_bytes(kDrawTint, 3), std::string(c.tint, 3)) << "fade flags " << int{c.fade};
    }
}

TEST(ObjectDrawingPasses, EarlierPassesWinTheFramesQuads)
{
    // List 0: two objects of 250 pieces (500 quads); list 2: 5 pieces; the player 4; list 12
    // 4; list 10 one: 12 quads remain for lists 2, the player and 12 in that order.
    Scene s;
    std::vector<SpritePiece> big(250, SpritePiece{0x00, 0, 0});
    s.banks = {{big, std::vector<SpritePiece>(5, {0x00, 0, 0}), std::vector<SpritePiece>(4, {0x00, 0, 0}),
                {{0x00, 0, 0}}}};
    s.objects = {{0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0}, {2, 1, 0, 1, 0, 0, 1},
                 {kPlayerList, 2, 0, 1, 0, 0, 2}, {12, 3, 0, 1, 0, 0, 2}, {10, 4, 0, 1, 0, 0, 3}};
    GameMachine g;
    put_scene(g, s, 0);
    ASSERT_EQ(g.call(kObjDrawAll), End::Returned);
    EXPECT_EQ(g.half(kObjQuadsLastFrame), 512u);
    std::vector<i16> xs = drawn_xs(g, 0);
    EXPECT_EQ(std::count(xs.begin(), xs.end(), 1), 5) << "list 2 whole";
    EXPECT_EQ(std::count(xs.begin(), xs.end(), 2), 4) << "the player whole";
    EXPECT_EQ(std::count(xs.begin(), xs.end(), 3), 3) << "list 12 cut at the limit";
    EXPECT_EQ(std::count(xs.begin(), xs.end(), 4), 0) << "list 10 nothing";
}

TEST(ObjectDrawingPasses, APassesCyclesAndResumePoints)
{
    GameMachine g;
    g.record_calls(kObjQuadBuild);
    auto run = [&g](u32 entry, u32 objects) {
        put_scene(g, depth_scene(std::vector<u32>(objects, 3)), 0);
        g.forget_calls();
        EXPECT_EQ(g.call(entry), End::Returned);
        return g.cycles();
    };
    g.time_loads(false);
    run(kObjDrawLists25, 2);
    run(kObjDrawPlayer, 0);
    // One more object of list 3: its loop and return blocks, three loads.
    EXPECT_EQ(run(kObjDrawLists25, 3) - run(kObjDrawLists25, 2),
              instructions_of({{0x800F8B88, 0x800F8BE8}}) - 3);
    // The hidden player: the entry and the return, a load each.
    EXPECT_EQ(run(kObjDrawPlayer, 0), instructions_of({{kObjDrawPlayer, 0x800F8D00}, {0x800F8D28, 0x800F8D3C}}) - 2);
    g.time_loads(true);

    // Every object handed over with the front entry of buffer 1, in list order.
    put_scene(g, depth_scene({0, 0, 1}), 1);
    g.forget_calls();
    ASSERT_EQ(g.call(kObjDrawLists01), End::Returned);
    const auto& calls = g.calls_of(kObjQuadBuild);
    ASSERT_EQ(calls.size(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].a[0], record_of(kPoolMain, i));
        EXPECT_EQ(calls[i].a[1], table_of(1) + 4 * kEntryObjectsFront);
    }

    const std::vector<std::vector<u32>> cases = {{2, 3, 3}, {5}, {}};
    const std::vector<u32> missed = check_resumes(
        g, {0x800F8B14, 0x800F8B4C, 0x800F8B88, 0x800F8BC0, 0x800F8C70, 0x800F8CA8}, cases.size(), [&](size_t i) {
            put_scene(g, depth_scene(cases[i]), 0);
            g.forget_calls();
            g.call(kObjDrawLists25);
            std::string out;
            for (const auto& c : g.calls_of(kObjQuadBuild))
                out += std::to_string(c.a[0]) + "/" + std::to_string(c.a[1]) + " ";
            return out;
        });
    EXPECT_TRUE(missed.empty());
}

// The scene of the pictures: objects of several lists and the player, flipped both ways and
// mirrored piece by piece, with cells at the page's edges, some across the area's edges.
Scene picture_scene(u32 frame)
{
    Scene s;
    const std::vector<SpritePiece> pair = {{0x000, 0, 0}, {0x001, 16, 0}};
    const std::vector<SpritePiece> square = {{0x012, -16, -16}, {0x013, 0, -16}, {0x022, -16, 0}, {0x023, 0, 0}};
    const std::vector<SpritePiece> mirrored = {{0x400F, 0, 0}, {0x8030, 0, 16}, {0xC0F0, 16, 8}, {0x1805, -20, 4}};
    const std::vector<SpritePiece> edges = {{0x00F, 0, 0}, {0x40F0, 16, 0}, {0x80FF, 0, 16}, {0x4000, 16, 16}};
    s.banks = {{pair, square}, {mirrored, edges}};
    const i32 f = static_cast<i32>(frame);
    s.view_x = static_cast<u16>(1000 + 3 * f);
    s.view_y = static_cast<u16>(500 - 2 * f);
    s.objects = {
        {0, 1000 + 40 + 5 * f, 500 + 30, 0x15, 0x00, 0, 0},
        {0, 1000 + 50 + 5 * f, 500 + 36, 0x23, 0x40, 1, 0},      // over the first's right
        {3, 1000 + 120, 500 + 100 + f, 0x01, 0xC0, 0, 1},
        {3, 1000 + 130, 500 + 110, 0x32, 0x40, 1, 1},
        {12, 1000 + 200 - 4 * f, 500 + 60, 0x04, 0x80, 1, 0},
        {kPlayerList, 1000 + 160, 500 + 120, 0x0A, 0x40, 0, 1},
        {10, 1000 - 8 + f, 500 + 150, 0x11, 0x00, 0, 0},        // across the left edge
        {6, 1000 + 310, 500 + 230 - f, 0x26, 0x00, 1, 1},       // across the right and bottom
        {1, 1000 + 150, 500 - 10, 0x00, 0x80, 1, 0},            // across the top, fixed palette
        {9, 1000 + 165, 500 + 125, 0x3C, 0xC0, 1, 0},           // under the player
    };
    return s;
}

TEST(ObjectDrawingPasses, FramesOfAScenePaintTheTestsOwnPicture)
{
    GpuMachine g;
    upload_scene_vram();
    constexpr u16 kBackground = 0x2108;
    for (u32 frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const u32 buffer = frame & 1;
        const Scene scene = picture_scene(frame);
        put_scene(g, scene, buffer);
        set_drawing_buffer(buffer, kBackground);
        ASSERT_EQ(g.call(kObjDrawAll), End::Returned);
        EXPECT_GT(draw_table(g, buffer), 25u);
        const std::vector<u16> got = vram_area(buffer), want = expected_area(scene, kBackground);
        std::string first;
        EXPECT_EQ(differences(got, want, &first), 0u) << "first at " << first;
        const auto changed = std::count_if(want.begin(), want.end(), [](u16 c) { return c != kBackground; });
        EXPECT_GT(changed, 3000) << "the picture has the objects in it";
    }
}

} // namespace
