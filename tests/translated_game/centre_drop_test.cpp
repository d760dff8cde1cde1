// The centre drop through the behaviours' runner on the player's test stage: its launch by the
// line 120 pixels under layer 0's +22 (the throw and the flight frames) and its aim at the
// screen's middle column (the test's own signed division toward zero); its flight (gravity
// above -0x6C69E, then held at -0x7069E without it; the flight frames counted while vx is not
// 0), its landing only below the line, and the real player's touch that frees it in its
// waiting state only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"
#include "translated_game/camera_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindDrop = 24;

struct Drop : ItemStage {
    explicit Drop(bool player = false, i32 player_x = kStageStartX, i16 limit = -20, i16 camera = 100)
        : ItemStage(player, player_x)
    {
        g.put_word(kCentreDropStates, kCentreDropLaunch);
        g.put_word(kCentreDropStates + 4, kCentreDropFly);
        g.put_word(kCentreDropStates + 8, kCentreDropWait);
        g.put_bytes(kCentreDropBox, probe_box_bytes(kItemBoxHalf, kItemBoxHalf, 0, 0, 2) + std::string(3, '\0'));
        g.put_half(kCentreDropLimit, static_cast<u16>(limit));
        g.put_half(kCameraX, static_cast<u16>(camera));
        run.set_kind(kRunSecondPool, kKindDrop, kCentreDropUpdate);
    }

    u32 drop(i32 x, i32 y)
    {
        return run.spawn(kRunSecondPool, {.kind = kKindDrop, .x = x, .y = y});
    }
};

TEST(CentreDropBehaviour, LaunchesByTheLineAndAimsAtTheScreensMiddle)
{
    struct Case {
        const char* name;
        i16 limit, camera;
        i32 y;
        i32 x16;
        i32 vy;
        u8 frames;
        i32 vx;  // the distance over the frames, toward zero
    };
    const Case cases[] = {
        {"above the line: the lower throw", -20, 100, 99, 300 << 16, 0x5C000, 48, -0xD555},
        {"on the line: the higher throw", -20, 100, 100, 300 << 16, 0x7069E, 58, -0xB08D},
        {"below it", 0, 0, 150, 40 << 16, 0x7069E, 58, 0x211A7},
        {"at the middle already", 0, 0, 10, 160 << 16, 0x5C000, 48, 0},
        {"0x6000 past the middle: -0x1A7, not -0x1A8", 0, 0, 150, (160 << 16) + 0x6000, 0x7069E, 58, -0x1A7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drop s(false, kStageStartX, c.limit, c.camera);
        const u32 rec = s.drop(0, c.y);
        s.g.put_word(rec + kObjX, static_cast<u32>(c.x16));
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), c.vx);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), c.vy);
        EXPECT_EQ(byte_at(s.g, rec + kCentreDropFrames), c.frames);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), 26);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), 6);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), 48);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), 15);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kPickupSlot6);
        EXPECT_EQ(s.g.word(rec + kObjHitbox), kCentreDropBox);
        EXPECT_EQ(s.g.word(rec + kObjProbeBox), kCentreDropBox);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAy)), 0x4000);
    }
}

// Thrown from (300, 140) with the camera at x 100 and the line at y 100: the higher throw, 58
// flight frames aimed at x 260; every frame as the test integrates it until the map finds the
// floor under it below the line, where it waits; the player standing at x 260 touched it in the air to
// no effect and takes it on the first waiting frame.
TEST(CentreDropBehaviour, FliesLandsBelowTheLineAndWaitsForThePlayersTouch)
{
    Drop s(true, 260);
    const u32 rec = s.drop(300, 140);
    s.run.watch(rec, {kFieldInUse, kFieldState});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    i32 x = 300 << 16, y = 140 << 16, vy = 0x7069E;
    i32 vx = static_cast<i32>(s.g.word(rec + kObjVx));
    ASSERT_EQ(vx, -0xB08D);
    u32 frames = 58, landed = 0;
    for (u32 frame = 1; frame < 200 && landed == 0; ++frame) {
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        if (vy > -0x6C69E) {
            vy -= 0x4000;
        } else {
            vy = -0x7069E;
        }
        x += vx;
        y -= vy;
        if (vx != 0 && --frames == 0)
            vx = 0;
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjX)), x) << frame;
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), vx) << frame;
        // The map's floor probe reaches 4 pixels below the box of a record whose +67 is 0.
        if (vy < 0 && (y >> 16) > 100 && (y >> 16) + kItemBoxHalf + 4 >= kStageFloorTop) {
            landed = frame;
            break;
        }
        ASSERT_EQ(static_cast<i32>(s.g.word(rec + kObjY)), y) << frame;
        ASSERT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), vy) << frame;
    }
    ASSERT_NE(landed, 0u);
    ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 1}, {landed, 2}, {landed + 1, 0}}));
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {landed + 1, 0}}));
}

// Waiting, it stays until the player's hitbox meets it.
TEST(CentreDropBehaviour, WaitsWhileThePlayerIsAway)
{
    Drop s(true, 100);
    const u32 rec = s.drop(300, kItemRestY);
    put_byte(s.g, rec + kObjState, 2);
    put_byte(s.g, rec + kObjAnimBank, 26);
    s.g.put_word(rec + kObjHitbox, kCentreDropBox);
    ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
    EXPECT_EQ(byte_at(s.g, rec + kObjState), 2);
}

} // namespace
} // namespace gametest
