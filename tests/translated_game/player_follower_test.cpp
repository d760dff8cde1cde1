// The player-following object through the behaviours' runner: it appears below the camera,
// closes in on the point 40 pixels right of the player at 24 per pixel of the distance (held at
// 1536) and stops within 7 pixels; a full charge and then an empty one wind it up into a
// 60-frame dash; hits change its hit column for 20 frames and a strong one breaks the dash off
// into the recoil; without permission it flies off upward and goes once it was not visible.
// Positions from the speed rule and the test's quarter sine, on a straight line to the target
// so that its direction is exact.
#include <gtest/gtest.h>

#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/shot_kind_fixtures.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kWindUpEnd = 0x8000 | 0x2910, kRecoilEnd = 0x8000 | 0x2912;

// obj_set_velocity_dir's vertical component straight up: Q(64) x speed >> 7.
i64 up_speed(i64 speed)
{
    return static_cast<i64>(quarter_sine_entry(64)) * speed >> 7;
}
i64 approach_speed(i64 distance)
{
    const i64 product = 24 * distance;
    return static_cast<i16>(product & 0xFFFF) > 1536 ? 1536 : product;
}

struct FollowerStage {
    GameMachine g;
    BehaviourRunner run{g};
    u32 follower = 0;

    FollowerStage(i32 camera_x, i32 player_x, i32 player_y)
    {
        put_camera(g, camera_x, 0);
        put_player_at(g, player_x, player_y, kFlipX);
        put_byte(g, kPlayerChargeByte, 100);
        put_byte(g, kFollowerPermission, 1);
        put_words(g, kFollowerStates, {kFollowerSetUp, kFollowerRun, kFollowerHit2, kFollowerHit3, kFollowerHit3});
        put_words(g, kFollowerSubStates,
                  {kFollowerFollowOrCircle, kFollowerWindUp, kFollowerDash, kFollowerRecoil, kFollowerLeave});
        put_bank(g, kBank41, {held_animation(kBank41, kFollowerAnimIdle),
                              {kFollowerAnimWindUp, {{0x2900, 3, 0}, {kWindUpEnd, 0, 0}}},
                              held_animation(kBank41, kFollowerAnimDash),
                              {kFollowerAnimRecoil, {{0x2901, 2, 0}, {kRecoilEnd, 0, 0}}}});
        put_quarter_sine(g);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 9, kFollowerFrame);
        run.listen(kSfxPlay, "sfx_play");
        follower = run.spawn(kRunSecondPool, {.kind = 9});
        run.watch(follower, {kFieldInUse, kFieldState, kFieldSub3, kFieldSub4, kFieldXFixed, kFieldYFixed, kFieldVx,
                             kFieldVy, kFieldAnim, kFieldVisible, kFieldHitFlag,
                             {"column", kObjDamageClass, 1, false},
                             {"request", kFollowerRequest, 1, false}});
    }
};

// Straight up from below the camera to the point right of the player: 6 pixels a frame while
// 64 or more away, then 24 per pixel, stopping within 7; then, without permission, up and away.
TEST(FollowerBehaviour, ClosesInOnThePlayersRightAndLeavesWithoutPermission)
{
    constexpr i32 kCameraX = 16, kPlayerX = kCameraX + 160 - 40, kPlayerY = 100;
    FollowerStage s(kCameraX, kPlayerX, kPlayerY);
    constexpr u32 kLeave = 70;  // the after-pools step of this frame takes the permission away
    s.run.after_pools([&](u32 f) {
        if (f == kLeave - 1)
            put_byte(s.g, kFollowerPermission, 0);
    });
    ASSERT_TRUE(s.run.run({{140, 0}})) << s.run.failure();

    EXPECT_EQ(s.run.value(0, s.follower, "x16"), static_cast<i64>(kCameraX + 160) << 16);
    EXPECT_EQ(s.run.value(0, s.follower, "y16"), 256ll << 16);
    EXPECT_EQ(s.run.value(0, s.follower, "anim"), kFollowerAnimIdle);
    EXPECT_EQ(s.run.value(0, s.follower, "column"), kFollowerColumn);
    EXPECT_EQ(first_arguments(s.run.heard("sfx_play")), (std::vector<std::pair<u32, u32>>{{0, kFollowerSfx}}));
    i64 y = 256ll << 16, vy = 0;
    u32 stopped = 0;
    for (u32 f = 1; f < kLeave; ++f) {
        const i64 distance = (y >> 16) - kPlayerY;
        if (distance >= 7) {
            vy = up_speed(approach_speed(distance));
            y -= vy;
        } else if (stopped == 0) {
            stopped = f;
        }
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(s.run.value(f, s.follower, "y16"), y);
        ASSERT_EQ(s.run.value(f, s.follower, "vy"), vy);
        ASSERT_EQ(s.run.value(f, s.follower, "x16"), static_cast<i64>(kCameraX + 160) << 16);
    }
    ASSERT_GT(stopped, 0u) << "within 7 pixels before the leave";
    EXPECT_EQ(s.run.value(1, s.follower, "vy"), 6 << 16) << "1536 is 6 pixels a frame";
    EXPECT_LT((y >> 16) - kPlayerY, 7);
    // The leave: chosen in frame kLeave with the animation kept, 4 pixels up a frame from the next.
    EXPECT_EQ(s.run.value(kLeave, s.follower, "sub3"), 4);
    EXPECT_EQ(s.run.value(kLeave, s.follower, "vy"), 4 << 16);
    EXPECT_EQ(s.run.value(kLeave, s.follower, "anim"), kFollowerAnimIdle);
    u32 gone = kLeave + 1;
    i64 ly = s.run.value(kLeave, s.follower, "y16");
    bool visible_before = true;
    for (;; ++gone) {
        if (!visible_before)
            break;
        ly -= 4 << 16;
        ASSERT_EQ(s.run.value(gone, s.follower, "y16"), ly) << "frame " << gone;
        visible_before = (ly >> 16) > -32;
    }
    EXPECT_EQ(s.run.changes(s.follower, "in_use"), (Changes{{0, 1}, {gone, 0}}));
}

// A full charge moves it on to the wind-up, an empty one starts it; at the wind-up's end mark
// it dashes right 4 pixels a frame for 60 moves. A strong hit in the dash breaks it off into
// the recoil; a weak one waits for the dash's end. The hit column is 8 for 20 timer steps.
TEST(FollowerBehaviour, WindsUpDashesAndReactsToHits)
{
    struct Case {
        const char* name;
        u8 outcome;  // 0: no hit
        u32 idle_again;  // the frame sub-state 0 comes back
        u32 moves;       // dash moves made
        u32 column_from, column_to;  // hit column 8 over these frames
    } const cases[] = {
        {"no hit", 0, 67, 60, 0, 0},
        {"a strong hit breaks the dash", 3, 22, 14, 21, 41},
        {"a weak hit waits for the dash's end", 2, 67, 60, 68, 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put on its target point (the player's right): no approach moves it.
        FollowerStage s(0, 120, 256);
        s.run.after_pools([&](u32 f) {
            if (f == 2)
                put_byte(s.g, kPlayerChargeByte, kChargeFull);
            if (f == 3)
                put_byte(s.g, kPlayerChargeByte, 0);
            if (f == 20 && c.outcome != 0)
                put_hit(s.g, s.follower, c.outcome, 0, 0);
        });
        ASSERT_TRUE(s.run.run({{100, 0}})) << s.run.failure();
        Changes sub3 = {{0, 0}, {3, 1}, {7, 2}};
        if (c.outcome == 3)
            sub3.push_back({21, 3});
        sub3.push_back({static_cast<u32>(c.idle_again), 0});
        EXPECT_EQ(s.run.changes(s.follower, "sub3"), sub3);
        EXPECT_EQ(s.run.value(4, s.follower, "anim"), kFollowerAnimWindUp);
        EXPECT_EQ(s.run.value(7, s.follower, "anim"), kFollowerAnimDash);
        EXPECT_EQ(s.run.value(7, s.follower, "vx"), 4 << 16);
        EXPECT_EQ(s.run.value(c.idle_again, s.follower, "anim"), kFollowerAnimIdle);
        EXPECT_EQ(s.run.value(7 + c.moves, s.follower, "x16"), static_cast<i64>(160 + 4 * c.moves) << 16);
        EXPECT_EQ(s.run.value(21, s.follower, "state"), 1) << "back to running in the hit's frame";
        for (u32 f = 1; f < 100; ++f) {
            const bool hit_column = c.column_from != 0 && f >= c.column_from && f <= c.column_to;
            ASSERT_EQ(s.run.value(f, s.follower, "column"), hit_column ? kFollowerHitColumn : kFollowerColumn)
                << "frame " << f;
        }
        if (c.outcome == 2) {
            EXPECT_EQ(s.run.value(66, s.follower, "request"), 2) << "pending through the dash";
            EXPECT_EQ(s.run.value(68, s.follower, "request"), 0);
        }
    }
}

// obj_approach_point at the edges of its speed rule: no move within 7, 24 per pixel to 64, held
// at 1536, and past 1365 pixels the product's low half read unsigned.
TEST(FollowerBehaviour, ApproachesAtItsSpeedRulesEdges)
{
    struct Case {
        i32 distance;
        i64 speed;  // 0: no move
    } const cases[] = {{6, 0}, {7, 168}, {63, 1512}, {64, 1536}, {65, 1536}, {1365, 1536}, {1366, 32784}, {2000, 48000}};
    FollowerStage s(0, 0, 0);
    GameMachine& g = s.g;
    const u32 r = s.follower;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        g.put_word(r + kObjX, 100u << 16);
        g.put_word(r + kObjY, 3000u << 16);
        g.put_word(r + kObjVx, 0x1111);
        g.put_word(r + kObjVy, 0x2222);
        ASSERT_EQ(g.call(kObjApproachPoint, {r, 100, static_cast<u32>(3000 - c.distance) & 0xFFFF}), End::Returned);
        const i64 vy = c.speed == 0 ? 0x2222 : up_speed(c.speed);
        EXPECT_EQ(static_cast<i32>(g.word(r + kObjVx)), c.speed == 0 ? 0x1111 : 0);
        EXPECT_EQ(static_cast<i32>(g.word(r + kObjVy)), vy);
        EXPECT_EQ(static_cast<i32>(g.word(r + kObjY)), (3000ll << 16) - (c.speed == 0 ? 0 : vy));
    }
}

// follower_circle_player: the phase's velocity of speed 32 as the offset from (x + 48, y - 24),
// added on both axes; closer than 7 the record keeps the circle step's velocity and stays.
TEST(FollowerBehaviour, CirclesAPointAboveThePlayersRight)
{
    struct Case {
        u32 counter;   // its low 7 bits, doubled, are the direction
        i32 dx, dy;    // the circle point from the player
        i32 away;      // the record straight below it
        i64 vx, vy;    // after
    } const cases[] = {
        {0x180, 48, 8, 100, 0, up_speed(1536)},  // direction 0: vy 8192, +32 on y
        {0x120, 80, -24, 50, 0, up_speed(1200)}, // direction 64: vx 8192, +32 on x
        {0x100, 48, 8, 3, 0, 8192},              // too close: the circle step's velocity kept
    };
    FollowerStage s(0, 200, 200);
    GameMachine& g = s.g;
    const u32 r = s.follower;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        g.put_word(kPlayFrameCounter, c.counter);
        g.put_word(r + kObjX, static_cast<u32>(200 + c.dx) << 16);
        g.put_word(r + kObjY, static_cast<u32>(200 + c.dy + c.away) << 16);
        ASSERT_EQ(g.call(kFollowerCirclePlayer, {r}), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.word(r + kObjVx)), c.vx);
        EXPECT_EQ(static_cast<i32>(g.word(r + kObjVy)), c.vy);
        const i64 moved = c.away >= 7 ? c.vy : 0;
        EXPECT_EQ(static_cast<i32>(g.word(r + kObjY)), (static_cast<i64>(200 + c.dy + c.away) << 16) - moved);
    }
}

// follower_hit_timer_step: a request (whatever its value) sets column 8 for 20; without one the
// timer counts down to column 9; with neither nothing changes.
TEST(FollowerBehaviour, TheHitTimerStep)
{
    struct Case {
        u8 request, timer, column, lock;
        u8 want_request, want_timer, want_column, want_lock;
    } const cases[] = {
        {2, 0, 9, 1, 0, 20, 8, 0}, {3, 7, 8, 1, 0, 20, 8, 0}, {0, 1, 8, 1, 0, 0, 9, 1},
        {0, 5, 8, 1, 0, 4, 8, 1},  {0, 0, 5, 1, 0, 0, 5, 1},
    };
    FollowerStage s(0, 0, 0);
    GameMachine& g = s.g;
    const u32 r = s.follower;
    for (const Case& c : cases) {
        put_byte(g, r + kFollowerRequest, c.request);
        put_byte(g, r + kFollowerHitTimer, c.timer);
        put_byte(g, r + kObjDamageClass, c.column);
        put_byte(g, r + kObjHitLock, c.lock);
        ASSERT_EQ(g.call(kFollowerHitTimerStep, {r}), End::Returned);
        EXPECT_EQ(byte_at(g, r + kFollowerRequest), c.want_request) << int{c.request} << " " << int{c.timer};
        EXPECT_EQ(byte_at(g, r + kFollowerHitTimer), c.want_timer) << int{c.request} << " " << int{c.timer};
        EXPECT_EQ(byte_at(g, r + kObjDamageClass), c.want_column) << int{c.request} << " " << int{c.timer};
        EXPECT_EQ(byte_at(g, r + kObjHitLock), c.want_lock) << int{c.request} << " " << int{c.timer};
    }
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

// Untimed loads: the hit timer taking a request runs its first two blocks (its request load
// the one load); counting down to column 9 runs the first, the count and the column's blocks
// and the return block (two loads).
TEST(FollowerBehaviour, TheHitTimerCostsItsBlocks)
{
    FollowerStage s(0, 0, 0);
    GameMachine& g = s.g;
    const u32 r = s.follower;
    g.time_loads(false);
    const auto cost = [&](u8 request, u8 timer) {
        for (int warm = 0; warm < 2; ++warm) {
            put_byte(g, r + kFollowerRequest, request);
            put_byte(g, r + kFollowerHitTimer, timer);
            EXPECT_EQ(g.call(kFollowerHitTimerStep, {r}), End::Returned);
        }
        return g.cycles();
    };
    EXPECT_EQ(cost(2, 0), instructions_of({{0x8011894C, 0x80118974}}) - 1);
    EXPECT_EQ(cost(0, 1), instructions_of({{0x8011894C, 0x80118958}, {0x80118974, 0x801189B0}}) - 2);
}

// A wind-up frame interrupted at each resume point and resumed there ends as without: the
// wind-up starting, the dash starting at the end mark, back to sub-state 0, the leave.
TEST(FollowerBehaviour, TheWindUpResumedAtEachResumePoint)
{
    FollowerStage s(0, 120, 256);
    GameMachine& g = s.g;
    const u32 r = s.follower;
    struct Run {
        u8 winding, charge, pending, permission;
        u16 frame;
    } const runs[] = {{0, 0, 0, 1, 0x2900}, {1, 0, 0, 1, kWindUpEnd}, {0, 9, 1, 1, 0x2900}, {0, 9, 0, 0, 0x2900}};
    const auto run = [&](size_t i) {
        g.put_bytes(r, std::string(kPoolP2.record_bytes, '\0'));
        put_byte(g, r + kObjInUse, 1);
        put_byte(g, r + kObjState, 1);
        put_byte(g, r + kObjByte3, 1);
        put_byte(g, r + kObjAnimBank, kBank41);
        g.put_word(r + kObjX, 200u << 16);
        g.put_word(r + kObjY, 256u << 16);
        put_byte(g, r + kObjByte4, runs[i].winding);
        put_byte(g, kPlayerChargeByte, runs[i].charge);
        put_byte(g, kPlayerPendingSelection, runs[i].pending);
        put_byte(g, kSelectedVariant, runs[i].pending);
        put_byte(g, kFollowerPermission, runs[i].permission);
        g.put_half(r + kObjFrame, runs[i].frame);
        const End end = g.call(kFollowerWindUp, {r});
        return std::to_string(static_cast<int>(end)) + g.bytes(r, 96) + " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts = {0x8011873C, 0x80118744, 0x80118784, 0x801187D8, 0x80118804};
    EXPECT_EQ(check_resumes(g, starts, std::size(runs), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
