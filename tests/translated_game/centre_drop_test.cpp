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

// The aim entered with flight frames no launch gives (its own entry, in the launch's frame: s0
// at +16, ra at +20): the division's guard words do nothing, the quotient is the divider's own
// (-1 or 1 by the dividend's sign for 0 frames, 0x80000000 for 0x80000000 over -1), then the
// boxes, the animation and state 1 as after any aim.
TEST(CentreDropBehaviour, TheAimsDivisionGuardsLeaveTheDividersQuotient)
{
    constexpr u32 kS0 = 16;
    struct Case {
        const char* name;
        i16 camera;
        i32 x16;
        u32 frames;
        u32 vx;
    } const cases[] = {
        {"no frames, a distance to the right", 100, 0, 0, 0xFFFFFFFF},
        {"no frames, a distance to the left", 0, 300 << 16, 0, 1},
        {"-1 frames over 0x80000000", 0x7F60, 0, 0xFFFFFFFF, 0x80000000},
        {"-1 frames over another distance", 0, 0x100, 0xFFFFFFFF, 0xFFFFFFFF - 0x9FFF00 + 1},
        {"48 frames", 0, 0, 48, (160u << 16) / 48},
    };
    GameMachine g;
    g.record_calls(kObjAnimSet);
    const u32 rec = record_of(kPoolP2, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.forget_calls();
        g.put_half(kCameraX, static_cast<u16>(c.camera));
        g.put_word(rec + kObjX, static_cast<u32>(c.x16));
        put_byte(g, rec + kObjState, 0);
        g.put_word(kStack + 16, 0x5A5A0016);
        g.put_word(kStack + 20, kSentinel);
        g.r[kS0] = rec;
        ASSERT_EQ(g.call(kCentreDropAim, {0, c.frames}), End::Returned);
        EXPECT_EQ(g.word(rec + kObjVx), c.vx);
        EXPECT_EQ(g.word(rec + kObjHitbox), kCentreDropBox);
        EXPECT_EQ(g.word(rec + kObjProbeBox), kCentreDropBox);
        EXPECT_EQ(byte_at(g, rec + kObjState), 1);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], rec);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], kCentreDropAnim);
        EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
        EXPECT_EQ(g.r[29], kStack + 24);
    }
}

// One flight step with the moves, the map and the animation stood in (the moves leave vy as
// the step made it): the gravity move above -0x6C69E, else vy held at -0x7069E and the plain
// move; the flight frames counted while vx is not 0 (8 bits) and vx cleared when they reach 0;
// the map only when moving down below the line, its floor bit ending the flight.
TEST(CentreDropBehaviour, AFlightStepByItsSpeedsFramesAndLine)
{
    struct Case {
        const char* name;
        i32 vy, vx;
        u8 frames;
        i16 y; // against the line L + 120, L = -20
        u8 contact;
        bool gravity;
        i32 vy_after, vx_after;
        u8 frames_after;
        bool map;
        u8 state_after;
    } const cases[] = {
        {"rising, the last flight frame", 0x10000, 5, 1, 150, 0x80, true, 0x10000, 0, 0, false, 1},
        {"falling at -0x6C69E: held", -0x6C69E, 0, 7, 101, 0x80, false, -0x7069E, 0, 7, true, 2},
        {"just above it: gravity, on the line", -0x6C69D, 3, 3, 100, 0x80, true, -0x6C69D, 3, 2, false, 1},
        {"faster, frames 0 wrap", -0x100000, -1, 0, 130, 0x7F, false, -0x7069E, -1, 255, true, 1},
        {"slow fall below the line onto a floor", -5, 0, 9, 200, 0x81, true, -5, 0, 9, true, 2},
        {"a fall of 0 is no fall", 0, 0, 9, 200, 0x80, true, 0, 0, 9, false, 1},
        {"frames 0x81: 0x80 left", 0x2000, 7, 0x81, 90, 0x80, true, 0x2000, 7, 0x80, false, 1},
    };
    GameMachine g;
    for (u32 callee : {kObjMoveGravity, kObjMove, kObjAnimStep})
        g.record_calls(callee);
    const Case* now = nullptr;
    const u32 rec = record_of(kPoolP2, 8);
    g.record_calls(kObjMapCollide, 0, 0, [&](CPUState*) { put_byte(g, rec + kObjMapContact, now->contact); });
    g.put_half(kCentreDropLimit, static_cast<u16>(-20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = &c;
        g.forget_calls();
        put_byte(g, rec + kObjState, 1);
        put_byte(g, rec + kObjMapContact, 0);
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        put_byte(g, rec + kCentreDropFrames, c.frames);
        g.put_half(rec + kObjYPixel, static_cast<u16>(c.y));
        ASSERT_EQ(g.call(kCentreDropFly, {rec}), End::Returned);
        EXPECT_EQ(g.calls_of(kObjMoveGravity).size(), c.gravity ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kObjMove).size(), c.gravity ? 0u : 1u);
        for (u32 callee : {kObjMoveGravity, kObjMove, kObjAnimStep})
            for (const auto& call : g.calls_of(callee))
                EXPECT_EQ(call.a[0], rec);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), c.vy_after);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVx)), c.vx_after);
        EXPECT_EQ(byte_at(g, rec + kCentreDropFrames), c.frames_after);
        ASSERT_EQ(g.calls_of(kObjMapCollide).size(), c.map ? 1u : 0u);
        if (c.map) {
            EXPECT_EQ(g.calls_of(kObjMapCollide)[0].a[0], rec);
        }
        EXPECT_EQ(byte_at(g, rec + kObjState), c.state_after);
        EXPECT_EQ(g.calls_of(kObjAnimStep).size(), 1u);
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
