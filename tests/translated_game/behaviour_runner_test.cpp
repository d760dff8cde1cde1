// The behaviours' runner itself: the loop over a pool as a first-free loop meets its
// records, the kind table read as a guest word, the pad words, the player's step, and what
// it keeps of each frame. The kinds are real object services (the move and the free) and
// recording doubles at addresses no routine has.
#include <gtest/gtest.h>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/object_addresses.h"

namespace gametest {
namespace {

using namespace game;

// Routines of no game: the doubles the cases listen to.
constexpr u32 kProbeKind = 0x80050000;
constexpr u32 kSpawnerKind = 0x80050100;

void put_velocity(GameMachine& g, u32 record, u32 vx, u32 vy)
{
    g.put_word(record + kObjVx, vx);
    g.put_word(record + kObjVy, vy);
}

TEST(BehaviourRunner, RunsEachInUseRecordThroughItsKindsWordWithItsPreviousPositionSaved)
{
    GameMachine g;
    BehaviourRunner run(g);
    run.add_pool(kRunSecondPool);
    run.set_kind(kRunSecondPool, 0, kObjMove);
    run.set_kind(kRunSecondPool, 1, kObjFree);
    const u32 mover = run.spawn(kRunSecondPool, {.kind = 0, .x = 100, .y = 150});
    const u32 gone = run.spawn(kRunSecondPool, {.kind = 1, .x = 10, .y = 10});
    ASSERT_EQ(mover, record_of(kPoolP2, 0));
    ASSERT_EQ(gone, record_of(kPoolP2, 1));
    put_velocity(g, mover, 0x18000, 0x10000);  // 1.5 px right, 1 px up a frame
    run.watch(mover, {kFieldX, kFieldY, kFieldXFixed});
    run.watch(gone, {kFieldInUse});
    ASSERT_TRUE(run.run({{4, 0}})) << run.failure();

    EXPECT_EQ(run.series(mover, "x"), (std::vector<i64>{101, 103, 104, 106}));
    EXPECT_EQ(run.series(mover, "y"), (std::vector<i64>{149, 148, 147, 146}));
    EXPECT_EQ(run.value(3, mover, "x16"), (100 << 16) + 4 * 0x18000);
    // Saved before the last frame's move: where frame 2 left it.
    EXPECT_EQ(static_cast<i16>(g.half(mover + kObjPrevX)), 104);
    EXPECT_EQ(static_cast<i16>(g.half(mover + kObjPrevY)), 147);
    EXPECT_EQ(run.changes(gone, "in_use"), (Changes{{0, 0}}));
    EXPECT_EQ(run.in_use(0, kRunSecondPool), (std::vector<u32>{0}));
    EXPECT_TRUE(run.spawned_in(0, kRunSecondPool).empty());
}

// A record put into a free place is met in the same pass when its place lies after the one
// running, and in the next frame when it lies before.
TEST(BehaviourRunner, MeetsARecordPutInDuringThePassAsAFirstFreeLoopWould)
{
    struct Case {
        const char* name;
        bool free_first;  // record 0 frees itself before the spawner (record 1) runs
        u32 spawned_index;
        u32 first_heard_frame;
    };
    const Case cases[] = {
        {"after the spawner", false, 2, 0},
        {"before the spawner", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        BehaviourRunner run(g);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 1, c.free_first ? kObjFree : kObjMove);
        run.set_kind(kRunSecondPool, 4, kSpawnerKind);
        run.set_kind(kRunSecondPool, 5, kProbeKind);
        run.spawn(kRunSecondPool, {.kind = 1});
        run.spawn(kRunSecondPool, {.kind = 4});
        bool spawned = false;
        run.listen(kSpawnerKind, "spawner", 0, [&](CPUState*) {
            if (spawned)
                return;
            spawned = true;
            for (u32 i = 0; i < kPoolP2.records; ++i)
                if (byte_at(g, record_of(kPoolP2, i)) == 0) {
                    put_byte(g, record_of(kPoolP2, i) + kObjInUse, 1);
                    put_byte(g, record_of(kPoolP2, i) + kObjKind, 5);
                    return;
                }
        });
        run.listen(kProbeKind, "probe");
        ASSERT_TRUE(run.run({{3, 0}})) << run.failure();

        const u32 spawned_at = record_of(kPoolP2, c.spawned_index);
        const std::vector<Heard> expected = {
            {c.first_heard_frame, {spawned_at, 0, 0, 0}},
            {c.first_heard_frame + 1, {spawned_at, 0, 0, 0}},
        };
        const auto& heard = run.heard("probe");
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(std::vector<Heard>(heard.begin(), heard.begin() + 2), expected);
        EXPECT_EQ(heard.size(), 3 - c.first_heard_frame);
        EXPECT_EQ(run.heard("spawner").size(), 3u);
        EXPECT_EQ(run.heard("spawner")[0].a[0], record_of(kPoolP2, 1));
        if (!c.free_first) {
            EXPECT_EQ(run.spawned_in(0, kRunSecondPool), (std::vector<u32>{2}));
        }
    }
}

TEST(BehaviourRunner, LeavesPadOnesWordsAsTheBlankLayerDoes)
{
    GameMachine g;
    BehaviourRunner run(g);
    run.add_pool(kRunSecondPool);
    run.set_kind(kRunSecondPool, 0, kProbeKind);
    run.spawn(kRunSecondPool, {.kind = 0});
    struct Pads {
        u16 held, previous, pressed;
        bool operator==(const Pads&) const = default;
    };
    std::vector<Pads> seen;
    run.listen(kProbeKind, "probe", 0, [&](CPUState*) {
        seen.push_back({g.half(kPad1Held), g.half(kPad1Previous), g.half(kPad1Pressed)});
    });
    ASSERT_TRUE(run.run({{2, 0x0040}, {1, 0x0060}, {1, 0}, {1, 0x0020}})) << run.failure();
    const std::vector<Pads> expected = {
        {0x0040, 0x0000, 0x0040}, {0x0040, 0x0040, 0x0000}, {0x0060, 0x0040, 0x0020},
        {0x0000, 0x0060, 0x0000}, {0x0020, 0x0000, 0x0020},
    };
    EXPECT_EQ(seen, expected);
}

// With the player's stage the player runs before the pools, as the player's own stage
// frame runs it: one machine through each (the process has one machine at a time) leaves
// the same player every frame.
TEST(BehaviourRunner, RunsThePlayerAsThePlayersStageFrameDoes)
{
    constexpr u16 kRight = 0x2000;
    constexpr u32 kFrames = 40;
    auto pad_of = [](u32 f) { return static_cast<u16>(f < 20 ? 0 : kRight); };
    std::vector<PlayerView> through_runner;
    {
        GameMachine g;
        BehaviourRunner run(g);
        run.with_player_stage();
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 0, kObjMove);
        run.spawn(kRunSecondPool, {.kind = 0, .x = 50, .y = 50});
        for (u32 f = 0; f < kFrames; ++f) {
            ASSERT_TRUE(run.frame(pad_of(f))) << run.failure();
            through_runner.push_back(player_view(g));
        }
    }
    GameMachine g;
    put_player_stage(g);
    put_player_tables(g);
    put_player_as_set_up(g);
    for (u32 f = 0; f < kFrames; ++f) {
        const PlayerView own = run_player_frame(g, pad_of(f));
        ASSERT_EQ(through_runner[f], own) << "frame " << f << ": " << text_of(through_runner[f]) << " against "
                                          << text_of(own);
    }
    EXPECT_GT(through_runner.back().x, kStageStartX << 16) << "the walk moved the player";
}

TEST(BehaviourRunner, NamesAKindWithoutARoutine)
{
    GameMachine g;
    BehaviourRunner run(g);
    run.add_pool(kRunEffectPool);
    run.spawn(kRunEffectPool, {.kind = 7});
    EXPECT_FALSE(run.frame());
    EXPECT_EQ(run.failure(), "kind 7 has no routine in frame 0");
}

// The gate before the pools: a frame it refuses runs no record, and the steps after the pools
// still run in it.
TEST(BehaviourRunner, PassesOverThePoolsInTheFramesItsGateRefuses)
{
    GameMachine g;
    BehaviourRunner run(g);
    run.add_pool(kRunSecondPool);
    run.set_kind(kRunSecondPool, 0, kObjMove);
    const u32 mover = run.spawn(kRunSecondPool, {.kind = 0, .x = 10, .y = 20});
    put_velocity(g, mover, 0x10000, 0);
    run.watch(mover, {kFieldX});
    std::vector<u32> asked, stepped;
    run.pools_when([&](u32 frame) {
        asked.push_back(frame);
        return frame < 2 || frame > 4;
    });
    run.after_pools([&](u32 frame) { stepped.push_back(frame); });
    ASSERT_TRUE(run.run({{7, 0}})) << run.failure();
    EXPECT_EQ(run.series(mover, "x"), (std::vector<i64>{11, 12, 12, 12, 12, 13, 14}));
    EXPECT_EQ(asked, (std::vector<u32>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(stepped, asked);
}

} // namespace
} // namespace gametest
