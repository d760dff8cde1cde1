// The once-only pickup through the behaviours' runner on the player's test stage with the real
// player: variant 2 still in the air and taken at once; a thrown one not taken before its
// first landing and taken after it, its throw speed worked out from layer 0's +20 and its fall
// (gravity above -5.75 pixels a frame, then held at -6) by the test's own arithmetic; the
// variant's flag byte, shared by every item of the variant, that frees one met later at its
// set-up; and the request byte and the panned sound of a take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/player_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindOnce = 22;
// The variants' flag bytes (the test's own addresses, three bytes apart).
constexpr u32 kOnceFlags = 0x80074E00;
constexpr u32 flag_of(u32 variant)
{
    return kOnceFlags + 3 * variant;
}

struct Once : ItemStage {
    explicit Once(bool player, i32 player_x = kStageStartX, i16 aim_limit = 0) : ItemStage(player, player_x)
    {
        g.put_word(kOnceStates, kOncePickupInit);
        g.put_word(kOnceStates + 4, kOncePickupFall);
        for (u32 v = 0; v < 4; ++v) {
            g.put_word(kOnceFlagTable + 4 * v, flag_of(v));
            put_byte(g, flag_of(v), 0);
        }
        g.put_bytes(kOnceBox, probe_box_bytes(kItemBoxHalf, kItemBoxHalf, 0, 0, 2));
        g.put_half(kOnceSlot, 0x0345);
        put_byte(g, kOncePalette, 0x2A);
        g.put_half(kOnceAimLimit, static_cast<u16>(aim_limit));
        put_byte(g, kExitDoneFlag, 0);
        run.set_kind(kRunSecondPool, kKindOnce, kOncePickupUpdate);
        run.listen(kSfxPlayPanned, "sfx_panned");
    }

    u32 item(u8 variant, i32 x, i32 y)
    {
        return run.spawn(kRunSecondPool, {.kind = kKindOnce, .param = variant, .x = x, .y = y});
    }
};

TEST(OnceOnlyPickupBehaviour, VariantTwoWaitsStillAndIsTakenAtOnce)
{
    Once s(true, 100);
    const u32 rec = s.item(2, 100, 150);
    s.run.watch(rec, {kFieldInUse, kFieldYFixed, kFieldState});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kOnceLanded), 1);
    EXPECT_EQ(s.g.word(rec + kOnceFlagPtr), flag_of(2));
    EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kOnceBank);
    EXPECT_EQ(s.g.half(rec + kObjVramSlot), 0x0345);
    EXPECT_EQ(byte_at(s.g, rec + kObjPalette), 0x2A);
    EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), 2) << "the variant is its animation";
    EXPECT_EQ(s.g.word(rec + kObjHitbox), kOnceBox);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {1, 0}}));
    EXPECT_EQ(s.run.value(0, rec, "y16"), 150 << 16);
    EXPECT_EQ(byte_at(s.g, flag_of(2)), 1);
    EXPECT_EQ(byte_at(s.g, kExitDoneFlag), kOnceTakenRequest);
    ASSERT_EQ(s.run.heard("sfx_panned").size(), 1u);
    EXPECT_EQ(s.run.heard("sfx_panned")[0].frame, 1u);
    EXPECT_EQ(s.run.heard("sfx_panned")[0].a[0], rec);
    EXPECT_EQ(s.run.heard("sfx_panned")[0].a[1], kSfxOnceTaken);
    for (u32 v : {0u, 1u, 3u})
        EXPECT_EQ(byte_at(s.g, flag_of(v)), 0) << v;
}

// The throw's vx: the distance to 160 pixels past layer 0's +20, in 16.16, over 48 toward zero.
TEST(OnceOnlyPickupBehaviour, ThrowsWithTheSpeedThatReachesItsMarkIn48Moves)
{
    struct Case {
        i16 limit;
        i32 x16;
        i32 vx;
    };
    const Case cases[] = {
        {0, 160 << 16, 0},                       // at the mark
        {0, 112 << 16, 0x10000},                 // 48 pixels short: one a frame
        {-100, (60 << 16) + 47, 0},              // 47/65536 past: toward zero, 0
        {-100, (61 << 16), -(0x10000 / 48)},     // one pixel past
        {200, (10 << 16) + 5, ((350 << 16) - 5) / 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x16);
        Once s(false, kStageStartX, c.limit);
        const u32 rec = s.item(1, 0, 100);
        s.g.put_word(rec + kObjX, static_cast<u32>(c.x16));
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), c.vx);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), 0x5C000);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAy)), 0x4000);
        EXPECT_EQ(byte_at(s.g, rec + kOnceLanded), 0);
        EXPECT_EQ(byte_at(s.g, rec + kPickupAirborne), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 1);
    }
}

// Thrown straight up from y 20 with the player standing under it: the gravity moves while vy is
// above -5.75 pixels a frame, then vy exactly -6 pixels a frame without gravity; on the frame its
// box enters the floor it lands (takeable, still), and it is taken on the next frame, though
// the player touched it all the way down.
TEST(OnceOnlyPickupBehaviour, AThrownItemIsTakenOnlyAfterItsFirstLanding)
{
    Once s(true, 100, -60);  // the mark at x 100
    const u32 rec = s.item(0, 100, 20);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    ASSERT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), 0);
    i32 y = 20 << 16, vy = 0x5C000;
    bool held = false;
    u32 landed = 0;
    for (u32 frame = 1; frame < 200 && landed == 0; ++frame) {
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        if (vy > -0x5C000) {
            vy -= 0x4000;
        } else {
            vy = -0x60000;
            held = true;
        }
        y -= vy;
        ASSERT_EQ(byte_at(s.g, rec + kObjInUse), 1) << "not taken in the air, frame " << frame;
        if ((y >> 16) + kItemBoxHalf < kStageFloorTop) {
            ASSERT_EQ(static_cast<i32>(s.g.word(rec + kObjY)), y) << frame;
            ASSERT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), vy) << frame;
            ASSERT_EQ(byte_at(s.g, rec + kOnceLanded), 0) << frame;
            continue;
        }
        landed = frame;
        EXPECT_EQ(byte_at(s.g, rec + kOnceLanded), 1);
        EXPECT_EQ(s.g.word(rec + kObjVy), 0u);
        EXPECT_EQ(s.g.word(rec + kObjVx), 0u);
    }
    ASSERT_NE(landed, 0u);
    EXPECT_TRUE(held) << "the fall reached the held speed";
    EXPECT_TRUE(s.run.heard("sfx_panned").empty());
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
    EXPECT_EQ(byte_at(s.g, flag_of(0)), 1);
    ASSERT_EQ(s.run.heard("sfx_panned").size(), 1u);
    EXPECT_EQ(s.run.heard("sfx_panned")[0].frame, landed + 1);
}

// One taken, every later item of its variant frees itself at its set-up (no animation step, no
// draw); an item of another variant is not affected.
TEST(OnceOnlyPickupBehaviour, ItsVariantsFlagFreesEveryLaterItemOfThatVariant)
{
    Once s(true, 100);
    const u32 first = s.item(2, 100, 150);
    ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
    ASSERT_EQ(byte_at(s.g, first + kObjInUse), 0);
    s.run.listen(kObjVisibleUpdate, "draw");
    const u32 again = s.item(2, 300, 150);
    const u32 other = s.item(3, 300, 100);
    put_byte(s.g, again + kObjFrameTimer, 9);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, again + kObjInUse), 0);
    EXPECT_EQ(s.g.word(again + kOnceFlagPtr), flag_of(2)) << "set up before the test of its flag";
    EXPECT_EQ(byte_at(s.g, other + kObjInUse), 1);
    std::vector<u32> drawn;
    for (const Heard& h : s.run.heard("draw"))
        drawn.push_back(h.a[0]);
    EXPECT_EQ(drawn, std::vector<u32>{other});
}

} // namespace
// The free call's delay-slot word entered alone in the fall's frame (s0 at +16, ra at +20): a0
// the record, no free, the frame closed.
TEST(OnceOnlyPickupBehaviour, TheFreeCallsDelaySlotWordFreesNothing)
{
    constexpr u32 kA0 = 4, kS0 = 16;
    GameMachine g;
    g.record_calls(kObjFree);
    const u32 rec = record_of(kPoolMain, 27);
    put_byte(g, rec + kObjInUse, 1);
    g.put_word(kStack + 16, 0x5A5A0016);
    g.put_word(kStack + 20, kSentinel);
    g.r[kS0] = rec;
    ASSERT_EQ(g.call(kOncePickupFreeSlot, {0x77}), End::Returned);
    EXPECT_EQ(g.r[kA0], rec);
    EXPECT_TRUE(g.calls_of(kObjFree).empty());
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
    EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
    EXPECT_EQ(g.r[29], kStack + 24);
}

} // namespace gametest
