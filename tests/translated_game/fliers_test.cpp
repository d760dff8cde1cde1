// The accelerating and lobbed fliers through the behaviours' runner: the first speeds up by
// 1/8 pixel a frame to the right through walls and leaves the window, or on a hit bursts into
// a kind-0 effect and four kind-24 shards 10 frames apart (each displaced from the flier by
// three random numbers, worked out from the sequence's rule); the second falls on its arc
// onto the test stage's floor and breaks into five effects at once. The kind-24 spawner is
// another area's: a double that keeps where the flier stood when it was called.
#include <gtest/gtest.h>

#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "tests/translated_game/tile_map_fixtures.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kSeed = 0x00C0FFEE;
constexpr u16 kBank41Code = 0x0ABC;
constexpr u8 kBank41Byte = 0x31;
constexpr i8 kLobBoxHalf = 4;

// A kind-24 spawner's call: the frame, the variant, where the flier stood then.
struct Spawned24 {
    u32 frame, variant;
    i32 x, y;
    bool operator==(const Spawned24&) const = default;
};

struct FlierStage {
    GameMachine g;
    BehaviourRunner run{g};
    u32 flier = 0;
    std::vector<Spawned24> spawned;
    std::vector<u32> answers;  // the spawner's results in turn (then 0)

    FlierStage(u8 kind, i32 x, i32 y)
    {
        put_player_stage(g);
        put_camera(g, 0, 0);
        put_words(g, kAccelFlierStates, {kAccelFlierSetUp, kAccelFlierFlight, kAccelFlierEnding, kAccelFlierEnding,
                                         kAccelFlierEnding});
        put_words(g, kLobFlierStates,
                  {kLobFlierSetUp, kLobFlierFlight, kLobFlierEnding, kLobFlierEnding, kLobFlierEnding});
        g.put_bytes(kLobFlierProbeBox, probe_box_bytes(kLobBoxHalf, kLobBoxHalf, 0, 0, 2));
        g.put_half(kBank41Slot, kBank41Code);
        put_byte(g, kBank41Palette, kBank41Byte);
        put_bank(g, kBank41, {held_animation(kBank41, kAccelFlierAnim), held_animation(kBank41, kLobFlierAnim)});
        g.put_word(kRngState, kSeed);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 7, kAccelFlierFrame);
        run.set_kind(kRunSecondPool, 8, kLobFlierFrame);
        run.listen(kSfxPlayPanned, "sfx");
        run.listen(kFxKind24Spawn, "kind24", 0, [this](CPUState* c) {
            spawned.push_back({run.frames(), c->gpr[5], s16_of(g, c->gpr[4] + kObjXPixel), s16_of(g, c->gpr[4] + kObjYPixel)});
            c->gpr[2] = spawned.size() <= answers.size() ? answers[spawned.size() - 1] : 0;
        });
        flier = run.spawn(kRunSecondPool, {.kind = kind, .x = x, .y = y});
        run.watch(flier, {kFieldInUse, kFieldState, kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy, kFieldVisible,
                          kFieldHitFlag, kFieldContact});
    }
};

// Right from x = 40 along the stage's platform row: vx 1 pixel plus 1/8 a frame, closed form
// x0 + n + n(n + 1)/16 after n steps, through the platform, freed the first frame it is past
// the window.
constexpr i32 kPlatformRow = kStagePlatformTop + 8;
TEST(AcceleratingFlierBehaviour, SpeedsUpToTheRightAndLeavesTheWindow)
{
    FlierStage s(7, 40, kPlatformRow);
    ASSERT_TRUE(s.run.run({{80, 0}})) << s.run.failure();
    const auto x_after = [](i64 n) { return (40ll << 16) + n * kAccelFlierVx + static_cast<i64>(kAccelFlierAx) * n * (n + 1) / 2; };
    u32 gone = 0;
    for (u32 f = 0; f < 80 && gone == 0; ++f) {
        const i64 x = x_after(f);
        if ((x >> 16) >= 352) {
            gone = f;
            break;
        }
        EXPECT_EQ(s.run.value(f, s.flier, "x16"), x) << "frame " << f;
        EXPECT_EQ(s.run.value(f, s.flier, "vx"), kAccelFlierVx + f * kAccelFlierAx) << "frame " << f;
        EXPECT_EQ(s.run.value(f, s.flier, "y16"), kPlatformRow << 16) << "frame " << f;
    }
    ASSERT_GT(gone, 0u);
    EXPECT_EQ(s.run.changes(s.flier, "in_use"), (Changes{{0, 1}, {gone, 0}}));
    EXPECT_EQ(first_arguments(s.run.heard("sfx")), (std::vector<std::pair<u32, u32>>{{0, s.flier}}));
    EXPECT_EQ(s.run.heard("sfx")[0].a[1], kAccelFlierSfx);
    EXPECT_EQ(s.spawned, (std::vector<Spawned24>{{0, 0, 40, kPlatformRow}})) << "variant 0 at the set-up";
    EXPECT_EQ(byte_at(s.g, s.flier + kObjPalette), kBank41Byte);
    EXPECT_EQ(s.g.half(s.flier + kObjVramSlot), kBank41Code);
    EXPECT_EQ(byte_at(s.g, s.flier + kObjFlip), kFlipX);
    EXPECT_EQ(byte_at(s.g, s.flier + kObjDamageClass), kFlierColumn);
    EXPECT_EQ(s.g.word(s.flier + kObjHitbox), kAccelFlierHitbox);
    EXPECT_EQ(s.g.word(s.flier + kObjProbeBox), kAccelFlierProbeBox);
}

// A hit in frame 5: a kind-0 effect and the first shard at once, three more 10 frames apart,
// each displaced -16..15 by x, y and variant random numbers in turn; the flier stays put, is
// not drawn, and goes with the fourth shard, off screen or not. A spawner with no room still
// counts its shard.
TEST(AcceleratingFlierBehaviour, BurstsIntoFourShardsAfterAHit)
{
    struct Case {
        const char* name;
        u8 outcome;
        std::vector<u32> answers;
    } const cases[] = {{"survivor", 2, {0, 0x801CF848, 0x801CF848, 0x801CF848, 0x801CF848}},
                       {"destroyed, the effect pool full", 4, {0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlierStage s(7, 40, 120);
        s.answers = c.answers;
        s.run.after_pools([&](u32 f) {
            if (f == 5)
                put_hit(s.g, s.flier, c.outcome, 0, 0);
        });
        ASSERT_TRUE(s.run.run({{40, 0}})) << s.run.failure();
        const i64 x5 = s.run.value(5, s.flier, "x16");
        const i32 x0 = static_cast<i32>(x5 >> 16), y0 = 120;
        RandomSequence rng{kSeed};
        std::vector<Spawned24> want = {{0, 0, 40, 120}};
        for (u32 k = 0; k < kAccelBurstShards; ++k) {
            const i32 dx = (rng.next() & 31) - 16, dy = (rng.next() & 31) - 16;
            want.push_back({6 + kAccelBurstGap * k, (static_cast<u32>(rng.next()) & 3) + 1, x0 + dx, y0 + dy});
        }
        EXPECT_EQ(s.spawned, want);
        EXPECT_EQ(s.run.changes(s.flier, "in_use"), (Changes{{0, 1}, {6 + 3 * kAccelBurstGap, 0}}));
        for (u32 f = 6; f < 6 + 3 * kAccelBurstGap; ++f) {
            EXPECT_EQ(s.run.value(f, s.flier, "x16"), x5) << "put back exactly, frame " << f;
            EXPECT_EQ(s.run.value(f, s.flier, "visible"), 1) << "no visibility step runs, frame " << f;
        }
        EXPECT_EQ(records_in(s.g, kPoolFx), (std::vector<PoolRecord>{{x0, y0, 0, 0}})) << "the kind-0 effect";
    }
}

// Near the edge of the 16-bit range the displaced position wraps and is put back exactly.
TEST(AcceleratingFlierBehaviour, ADisplacedShardNearTheRangesEdgeWraps)
{
    FlierStage s(7, 0, 0);
    GameMachine& g = s.g;
    g.put_word(s.flier + kObjX, 0x7FF8ABCD);
    g.put_word(s.flier + kObjY, 0x80051234);
    put_byte(g, s.flier + kObjState, 2);
    put_byte(g, s.flier + kObjSubState, 1);
    put_byte(g, s.flier + kAccelBurstTimer, 1);
    put_byte(g, s.flier + kAccelBurstLeft, 3);
    ASSERT_EQ(g.call(kAccelFlierEnding, {s.flier}), End::Returned);
    RandomSequence rng{kSeed};
    const i32 dx = (rng.next() & 31) - 16, dy = (rng.next() & 31) - 16;
    ASSERT_EQ(s.spawned.size(), 1u);
    EXPECT_EQ(s.spawned[0].x, static_cast<i16>(0x7FF8 + dx));
    EXPECT_EQ(s.spawned[0].y, static_cast<i16>(0x8005 + dy));
    EXPECT_EQ(g.word(s.flier + kObjX), 0x7FF8ABCDu);
    EXPECT_EQ(g.word(s.flier + kObjY), 0x80051234u);
    EXPECT_EQ(byte_at(g, s.flier + kAccelBurstLeft), 2);
    EXPECT_EQ(byte_at(g, s.flier + kAccelBurstTimer), kAccelBurstGap);
    EXPECT_EQ(byte_at(g, s.flier + kObjInUse), 1);
}

// The arc's y (16.16) after n steps from y0: vy starts at 2.875 and loses 1/4 before each move.
i64 lob_y_after(i32 y0, i64 n)
{
    return (static_cast<i64>(y0) << 16) - (n * kLobFlierVy - static_cast<i64>(kLobFlierAy) * n * (n + 1) / 2);
}

// The first step whose box bottom comes within 4 of the floor's top (the follow mode's reach).
u32 lob_contact(i32 y0)
{
    u32 n = 1;
    while ((lob_y_after(y0, n) >> 16) + kLobBoxHalf < kStageFloorTop - 4)
        ++n;
    return n;
}

// The arc: 1.5 pixels right a step, up at 2.875 less 1/4 a step (2.625 in the first), onto the
// stage's floor; at the contact the break-up is asked for, and in the next frame a kind-0
// effect and four variant-7 shards numbered 0-3 (a shard with no room keeps no number).
TEST(LobbedFlierBehaviour, FallsOnItsArcAndBreaksUpOnTheFloor)
{
    constexpr i32 kStartX = 60, kStartY = 120;
    FlierStage s(8, kStartX, kStartY);
    const u32 shards = 0x801CF848 + 64 * 10;
    s.answers = {shards, shards + 64, 0, shards + 192};
    ASSERT_TRUE(s.run.run({{60, 0}})) << s.run.failure();
    const u32 contact = lob_contact(kStartY);
    for (u32 f = 0; f < contact; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(s.run.value(f, s.flier, "x16"), (static_cast<i64>(kStartX) << 16) + f * static_cast<i64>(kLobFlierVx));
        EXPECT_EQ(s.run.value(f, s.flier, "y16"), lob_y_after(kStartY, f));
        EXPECT_EQ(s.run.value(f, s.flier, "vy"), static_cast<i64>(kLobFlierVy) - f * static_cast<i64>(kLobFlierAy));
        EXPECT_EQ(s.run.value(f, s.flier, "state"), 1);
    }
    EXPECT_EQ(s.run.value(11, s.flier, "vy"), 0x2000);
    EXPECT_EQ(s.run.value(12, s.flier, "vy"), -0x2000) << "moving down from its 12th flight step";
    EXPECT_EQ(s.run.value(contact, s.flier, "state"), 2);
    EXPECT_EQ(s.run.value(contact, s.flier, "hit_flag"), 1);
    EXPECT_NE(s.run.value(contact, s.flier, "contact"), 0);
    EXPECT_EQ(s.run.changes(s.flier, "in_use"), (Changes{{0, 1}, {contact + 1, 0}}));
    const i32 x = static_cast<i32>(s.run.value(contact, s.flier, "x16") >> 16);
    const i32 y = static_cast<i32>(s.run.value(contact, s.flier, "y16") >> 16);
    EXPECT_EQ(s.spawned, (std::vector<Spawned24>{{contact + 1, 7, x, y}, {contact + 1, 7, x, y}, {contact + 1, 7, x, y},
                                                  {contact + 1, 7, x, y}}));
    EXPECT_EQ(byte_at(s.g, shards + kLobShardNumber), 0);
    EXPECT_EQ(byte_at(s.g, shards + 64 + kLobShardNumber), 1);
    EXPECT_EQ(byte_at(s.g, shards + 192 + kLobShardNumber), 3) << "the third shard's number skipped";
    EXPECT_EQ(byte_at(s.g, s.flier + kObjPalette), static_cast<u8>(kBank41Byte + kLobPaletteStep));
    EXPECT_EQ(s.run.heard("sfx")[0].a[1], kLobFlierSfx);
    // The kind-0 effect at the flier (the effect pool's first record: the shards' records are
    // the double's answers, not taken from the pool).
    EXPECT_EQ(records_in(s.g, kPoolFx).front(), (PoolRecord{x, y, 0, 0}));
}

// Touching the map and leaving the window in one frame: the state is set, then the record is
// freed by the visibility test and no break-up follows.
// The break-up's shard loop in guest cycles, the spawners and the free stood in (at no cost;
// the effect pool has room for the case's shards) and loads untimed: the frame and the effect's
// call (0x8011843C to 0x80118458), the counter (1); a pass is the shard's call (2), its test
// (2), its number stored when made (1) and the counter's test (3); the free's call (2) and the
// end (8, loads: ra, s0, s1). Every shard is asked for with variant 7, each made one numbered
// by its pass.
TEST(LobbedFlierBehaviour, TheBreakUpsShardPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    const u32 flier = record_of(kPoolP2, 9);
    std::vector<bool> room;
    size_t asked = 0;
    g.record_calls(kFxKind24Spawn, 0, 0, [&](CPUState* c) {
        const size_t i = asked++;
        c->gpr[2] = room[i] ? record_of(kPoolFx, 60 + static_cast<u32>(i)) : 0;
    });
    g.record_calls(kFxSpawnAt);
    g.record_calls(kObjFree);
    for (const std::vector<bool>& r :
         {std::vector<bool>{true, true, true, true}, std::vector<bool>{true, false, false, true},
          std::vector<bool>{false, false, false, false}}) {
        room = r;
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            asked = 0;
            for (u32 i = 0; i < 4; ++i)
                put_byte(g, record_of(kPoolFx, 60 + i) + kLobShardNumber, 0xEE);
            ASSERT_EQ(g.call(kLobFlierEnding, {flier}), End::Returned);
        }
        u64 want = 7 + 1 + 2 + (8 - 3);
        for (bool made : r)
            want += 2 + 2 + (made ? 1 : 0) + 3;
        EXPECT_EQ(g.cycles(), want);
        ASSERT_EQ(g.calls_of(kFxKind24Spawn).size(), 4u);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(g.calls_of(kFxKind24Spawn)[i].a[0], flier);
            EXPECT_EQ(g.calls_of(kFxKind24Spawn)[i].a[1], kLobShardVariant);
            EXPECT_EQ(byte_at(g, record_of(kPoolFx, 60 + i) + kLobShardNumber), r[i] ? i : 0xEE) << i;
        }
        ASSERT_EQ(g.calls_of(kFxSpawnAt).size(), 1u);
        EXPECT_EQ(g.calls_of(kFxSpawnAt)[0].a[0], flier);
        ASSERT_EQ(g.calls_of(kObjFree).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], flier);
    }
}

TEST(LobbedFlierBehaviour, AContactOutsideTheWindowFreesItWithoutABreakUp)
{
    FlierStage s(8, 60, 120);
    put_camera(s.g, 0, -200);  // the window's foot at y 152: the floor's reach lies below it
    ASSERT_TRUE(s.run.run({{40, 0}})) << s.run.failure();
    const u32 contact = lob_contact(120);
    ASSERT_LT((lob_y_after(120, contact - 1) >> 16), 152) << "visible up to the contact";
    EXPECT_EQ(s.run.changes(s.flier, "in_use"), (Changes{{0, 1}, {contact, 0}}));
    EXPECT_EQ(s.spawned.size(), 0u);
    EXPECT_TRUE(records_in(s.g, kPoolFx).empty());
}

} // namespace
} // namespace gametest
