// The player's animation from a handler's base choice, on the animation services as they run:
// the item animations, the firing variant (base + 1) while the lock is on, the lock's
// countdown and the base animation restarted at the entry the variant had reached when it
// ends, on the tests' animation bank (player_fixtures.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

void put_player(GameMachine& g, u8 item, u8 lock, u8 count)
{
    clear_player(g);
    put_player_byte(g, kObjAnimBank, kAnimBank);
    put_player_byte(g, kPlayerItemFlag, item);
    put_player_byte(g, kPlayerAnimLock, lock);
    put_player_byte(g, kPlayerAnimLockCount, count);
    g.m.forget_log();
}

TEST(PlayerAnimationChoice, TheChoiceStartsItsAnimation)
{
    struct Case {
        u8 item, lock;
        u32 choice;
        u8 base, number;
    } cases[] = {
        {0, 0, 4, 4, 4},     {0, 1, 4, 4, 5},    {0, 1, 255, 255, 0},  // the variant wraps at 8 bits
        {0, 0, 0x304, 4, 4},                                          // the low byte only
        {1, 0, 8, 34, 34},   {1, 1, 8, 34, 35},  {1, 0, 34, 2, 2},     {1, 1, 0, 2, 3},
        {1, 0, 0x108, 34, 34}, {0xFF, 0xFF, 200, 2, 3},
    };
    GameMachine g;
    put_anim_bank(g);
    for (const Case& c : cases) {
        put_player(g, c.item, c.lock, 7);
        ASSERT_EQ(g.call(kPlayerAnimByState, {kPlayerRecord, c.choice}), End::Returned);
        const auto calls = g.m.calls_to(kObjAnimSet);
        ASSERT_EQ(calls.size(), 1u) << c.choice;
        EXPECT_EQ(calls[0].a[0], kPlayerRecord);
        EXPECT_EQ(calls[0].a[1], c.number) << c.choice;
        EXPECT_EQ(player_byte(g, kPlayerAnimBase), c.base) << c.choice;
        EXPECT_EQ(player_byte(g, kObjAnimNumber), c.number) << c.choice;
        EXPECT_EQ(g.half(pf(kObjFrame)), anim_frame(c.number, 0)) << c.choice;
        EXPECT_EQ(player_byte(g, kPlayerAnimLock), c.lock) << "the lock is left alone";
        EXPECT_EQ(player_byte(g, kPlayerAnimLockCount), 7);
    }
}

// A step: the lock counted down, and on reaching 0 the base restarted at entry +50 (the timer
// kept) before the step; without the lock only the step, whatever the choice.
TEST(PlayerAnimationChoice, TheStepCountsTheLockDown)
{
    struct Case {
        const char* what;
        u8 item, lock, count;
        u32 choice;
        u8 lock_after, count_after;
        i32 restarted;  // the animation restarted, or -1
    } cases[] = {
        {"no lock: the choice has no effect", 0, 0, 3, 9, 0, 3, -1},
        {"counting", 0, 1, 5, 4, 1, 4, -1},
        {"the last frame of the lock", 0, 1, 1, 4, 0, 0, 4},
        {"a countdown already 0 wraps", 0, 1, 0, 4, 1, 255, -1},
        {"the item animation restarted", 1, 1, 1, 8, 0, 0, 34},
        {"... the other one", 1, 1, 1, 5, 0, 0, 2},
        {"the low byte of the choice", 0, 2, 1, 0x1FF, 0, 0, 255},
    };
    GameMachine g;
    put_anim_bank(g);
    for (const Case& c : cases) {
        // Animation 21 (a variant) running at entry 3, its timer at 2.
        put_player(g, c.item, 0, 0);
        ASSERT_EQ(g.call(kObjAnimSetAt, {kPlayerRecord, 21, 3}), End::Returned);
        put_player_byte(g, kPlayerAnimLock, c.lock);
        put_player_byte(g, kPlayerAnimLockCount, c.count);
        put_player_byte(g, kPlayerAnimBase, 77);
        put_player_byte(g, kObjFrameTimer, 2);
        g.m.forget_log();
        ASSERT_EQ(g.call(kPlayerAnimStepByState, {kPlayerRecord, c.choice}), End::Returned) << c.what;
        EXPECT_EQ(player_byte(g, kPlayerAnimLock), c.lock_after) << c.what;
        EXPECT_EQ(player_byte(g, kPlayerAnimLockCount), c.count_after) << c.what;
        EXPECT_EQ(player_byte(g, kPlayerAnimBase), 77) << c.what << ": +105 is not written";
        const auto set_at = g.m.calls_to(kObjAnimSetAt);
        const auto steps = g.m.calls_to(kObjAnimStep);
        ASSERT_EQ(steps.size(), 1u) << c.what;
        EXPECT_EQ(steps[0].a[0], kPlayerRecord);
        const u32 running = c.restarted < 0 ? 21u : static_cast<u32>(c.restarted);
        if (c.restarted < 0) {
            EXPECT_TRUE(set_at.empty()) << c.what;
        } else {
            ASSERT_EQ(set_at.size(), 1u) << c.what;
            EXPECT_EQ(set_at[0].a[0], kPlayerRecord);
            EXPECT_EQ(set_at[0].a[1], running) << c.what;
            EXPECT_EQ(set_at[0].a[2], 3u) << c.what << ": the entry +50 held";
            EXPECT_EQ(g.m.sequence_of({kObjAnimSetAt, kObjAnimStep}),
                      (std::vector<u32>{kObjAnimSetAt, kObjAnimStep}))
                << c.what;
        }
        // The step took the timer from 2 to 1: still entry 3 of the running animation.
        EXPECT_EQ(player_byte(g, kObjAnimNumber), running) << c.what;
        EXPECT_EQ(g.half(pf(kObjFrame)), anim_frame(running, 3)) << c.what;
        EXPECT_EQ(player_byte(g, kObjFrameTimer), 1) << c.what;
    }
}

// A shot's lock of 12 frames: the firing variant runs 11 steps and the 12th step restarts the
// base where the variant had got to.
TEST(PlayerAnimationChoice, TheLockOfAShotEndsOnTheTwelfthStep)
{
    GameMachine g;
    put_anim_bank(g);
    put_player(g, 0, 1, 12);
    ASSERT_EQ(g.call(kPlayerAnimByState, {kPlayerRecord, 6}), End::Returned);
    EXPECT_EQ(player_byte(g, kObjAnimNumber), 7);
    for (u32 step = 1; step <= 12; ++step) {
        g.m.forget_log();
        ASSERT_EQ(g.call(kPlayerAnimStepByState, {kPlayerRecord, 6}), End::Returned);
        // Entries last kAnimTime steps: after `step` steps the script is at entry step / kAnimTime.
        const u32 entry = step / kAnimTime;
        EXPECT_EQ(g.m.calls_to(kObjAnimSetAt).size(), step == 12 ? 1u : 0u) << step;
        EXPECT_EQ(player_byte(g, kPlayerAnimLock), step == 12 ? 0 : 1) << step;
        EXPECT_EQ(player_byte(g, kObjAnimNumber), step == 12 ? 6 : 7) << step;
        if (step < 12) {
            EXPECT_EQ(g.half(pf(kObjFrame)), anim_frame(7, entry)) << step;
        }
    }
    // The restart took entry 1 (reached at step 9) of animation 6, then stepped once.
    EXPECT_EQ(g.half(pf(kObjFrame)), anim_frame(6, 1));
}

// Untimed loads: the choice with neither flag (7, 6 and 4 instructions, one load each) and
// obj_anim_set's 20 instructions with their 6 loads.
TEST(PlayerAnimationChoice, PathsCostTheirBlocks)
{
    GameMachine g;
    put_anim_bank(g);
    put_player(g, 0, 0, 0);
    g.time_loads(false);
    const u64 set = 20 - 6;
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerAnimByState, {kPlayerRecord, 4}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerAnimByState, 0x80110360}, {0x80110370, kPlayerAnimStepByState}}) -
                              3 + set);
}

TEST(PlayerAnimationChoice, ResumedAtEachBlockStart)
{
    GameMachine g;
    put_anim_bank(g);
    struct Case {
        u32 routine;
        u8 item, lock, count;
    } cases[] = {
        {kPlayerAnimByState, 1, 1, 0}, {kPlayerAnimStepByState, 0, 1, 1}, {kPlayerAnimStepByState, 1, 0, 0},
    };
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        put_player(g, c.item, 0, 0);
        EXPECT_EQ(g.call(kObjAnimSetAt, {kPlayerRecord, 40, 2}), End::Returned);
        put_player_byte(g, kPlayerAnimLock, c.lock);
        put_player_byte(g, kPlayerAnimLockCount, c.count);
        EXPECT_EQ(g.call(c.routine, {kPlayerRecord, 8}), End::Returned);
        return g.bytes(kPlayerRecord, kPlayerRecordBytes);
    };
    EXPECT_EQ(check_resumes(g, {0x80110388, 0x80110404, 0x8011040C}, std::size(cases), run), std::vector<u32>{});
}

} // namespace
