// The walker kind's height-tracking flyer (spawn byte 1, state 4) run from its start through
// the behaviours' runner with the player below it, above it, level with it and out of reach:
// 37 frames drifting in with its start's speed, the wake with its sound on the 38th, the
// wake-up animation in place, then the chase toward the player's height frame by frame as the
// pull, the halving when level and the 2-pixel cap give it (worked out here), with its engine
// sound every fifth frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/translated_game/walker_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr i32 kX = 200, kY = 100;
constexpr u32 kWakeSteps = 3;
constexpr u32 kChaseFrom = 38 + kWakeSteps;  // the frame whose wake step meets the end mark

TEST(HeightTrackingFlyerBehaviour, DriftsInWakesAndChasesThePlayersHeight)
{
    struct Case {
        const char* name;
        i32 player_x;
        i64 player_y16;  // 0: level with the flyer when the chase begins
    };
    const i64 level = (static_cast<i64>(kY) << 16) - 37 * 0x4000;
    const Case cases[] = {{"player below", 60, static_cast<i64>(160) << 16},
                          {"player above", 60, static_cast<i64>(20) << 16},
                          {"player level", 60, level + 10},
                          {"player out of reach", 600, static_cast<i64>(280) << 16}};
    constexpr u32 kFrames = kChaseFrom + 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w(std::string(18, '#'), {{2, {{0x0320, kWakeSteps, 0}, {0x8321, 1, 0}, {1, 0, 0}}}});
        w.s.place_player(c.player_x, static_cast<i32>(c.player_y16 >> 16));
        w.s.g.put_word(kPlayerRecord + kObjY, static_cast<u32>(c.player_y16));
        const u32 rec = w.fresh(1, kX, kY);
        w.s.run.watch(rec, {{"ay", kObjAy, 4, true}});
        ASSERT_TRUE(w.frames(kFrames)) << w.s.run.failure();
        // The approach: frames 1-37 move -1 across and 0.25 up; frame 38 wakes without moving.
        for (u32 k = 1; k <= 38; ++k) {
            const i64 n = k < 38 ? k : 37;
            EXPECT_EQ(w.s.run.value(k, rec, "x16"), (static_cast<i64>(kX) << 16) - 0x10000 * n) << k;
            EXPECT_EQ(w.s.run.value(k, rec, "y16"), (static_cast<i64>(kY) << 16) - 0x4000 * n) << k;
        }
        EXPECT_EQ(w.s.run.changes(rec, "sub3"), (Changes{{0, 0}, {38, 1}, {kChaseFrom, 0}}));
        EXPECT_EQ(w.s.run.changes(rec, "sub2"), (Changes{{0, 0}, {kChaseFrom, 1}}));
        EXPECT_EQ(w.s.run.value(kChaseFrom, rec, "layer"), 5);
        EXPECT_EQ(w.s.run.value(kChaseFrom, rec, "anim"), 3);
        EXPECT_EQ(w.s.run.value(kChaseFrom, rec, "x16"), (static_cast<i64>(kX) << 16) - 0x10000 * 37);
        // The chase, frame by frame: the pull toward the player's height (24 units count as
        // level: the speed halves, toward 0), the cap past 2 pixels a frame set toward the
        // player, then vy -= ay, x += vx, y -= vy.
        i64 x = (static_cast<i64>(kX) << 16) - 0x10000 * 37, y = level, vy = 0x4000;
        bool capped = false, halved = false;
        for (u32 f = kChaseFrom + 1; f < kFrames; ++f) {
            const i64 dy = c.player_y16 - y;
            i64 ay;
            if (std::llabs(dy) < kTrackerLevel) {
                ay = 0;
                vy /= 2;
                halved = true;
            } else {
                ay = dy > 0 ? kTrackerPull : -static_cast<i64>(kTrackerPull);
            }
            if (std::llabs(vy) > kTrackerLimit) {
                vy = dy > 0 ? -static_cast<i64>(kTrackerLimit) : kTrackerLimit;
                ay = 0;
                capped = true;
            }
            vy -= ay;
            x -= 0x10000;
            y -= vy;
            ASSERT_EQ(w.s.run.value(f, rec, "vy"), vy) << f;
            ASSERT_EQ(w.s.run.value(f, rec, "y16"), y) << f;
            ASSERT_EQ(w.s.run.value(f, rec, "x16"), x) << f;
            ASSERT_EQ(w.s.run.value(f, rec, "ay"), ay) << f;
        }
        if (c.player_y16 == level + 10)
            EXPECT_TRUE(halved);
        else
            EXPECT_TRUE(capped);
        // The wake sound, then the engine from the first chase frame, every fifth.
        std::vector<std::pair<u32, u32>> sounds{{38, kSfxFlyerWake}};
        for (u32 f = kChaseFrom + 1; f < kFrames; f += 5)
            sounds.push_back({f, kSfxFlyerEngine});
        EXPECT_EQ(w.sounds(rec), sounds);
    }
}

} // namespace
} // namespace gametest
