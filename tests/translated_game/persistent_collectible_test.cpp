// The collectible with a persistent bit through the behaviours' runner on the player's test
// stage: the byte and mask of its number, the set-up that frees it at once when its bit is
// set, the look and the resting start otherwise; the real player walking into it (the count,
// the bit, the sound, the free); taken once, it stays gone after the stage starts again, the
// player-lost scene and the stage start run for real; its fall from mid-air with one bounce
// (the test's own integration), and the window that frees it with its bit clear.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {
namespace {

using namespace game;

u8 flag_byte(const GameMachine& g, u32 number)
{
    return byte_at(g, kProgressFlagBytes + (number >> 3));
}

TEST(CollectibleBehaviour, SetsUpWithItsNumbersBitOrFreesItselfWhenTheBitIsSet)
{
    struct Case {
        u8 number;
        bool taken_before;
    };
    const Case cases[] = {{0, false}, {0, true}, {7, false}, {8, true}, {100, false}, {255, false}, {255, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + (c.taken_before ? " taken" : " not taken"));
        ItemStage s;
        s.run.listen(kObjVisibleUpdate, "draw");
        // The other bits of its byte set, so that only its own mask decides.
        const u8 others = static_cast<u8>(~mask_of(c.number));
        put_byte(s.g, kProgressFlagBytes + (c.number >> 3), c.taken_before ? 0xFF : others);
        s.g.put_half(kCollectedCount, 0x0102);
        const u32 rec = s.collectible(c.number, 100, kItemRestY);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kCollectibleByte), c.number >> 3);
        EXPECT_EQ(byte_at(s.g, rec + kCollectibleMask), mask_of(c.number));
        EXPECT_EQ(s.g.half(kCollectedCount), 0x0102);
        EXPECT_TRUE(s.sounds().empty());
        if (c.taken_before) {
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
            EXPECT_EQ(byte_at(s.g, rec + kObjState), 0) << "never set up";
            EXPECT_TRUE(s.run.heard("draw").empty());
            EXPECT_EQ(byte_at(s.g, kSpawnByte), 1) << "freed without its spawn entry cleared";
            continue;
        }
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), 2);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kBank2Palette);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), 6);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kCollectibleSlot);
        EXPECT_EQ(s.g.word(rec + kObjHitbox), kCollectibleBox);
        EXPECT_EQ(s.g.word(rec + kObjProbeBox), kCollectibleBox);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), kCollectibleAnim);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAy)), 0x4000);
        EXPECT_EQ(byte_at(s.g, rec + kPickupAirborne), 0) << "resting on the floor";
        EXPECT_EQ(s.run.heard("draw").size(), 1u);
        EXPECT_EQ(flag_byte(s.g, c.number), others);
    }
}

// The player walks right from x 64 into collectible 42 resting at x 100: taken on the first
// frame the hitboxes meet, the count one more, its bit set, sound 23, freed with its spawn
// entry left as it was.
struct Walked {
    ItemStage s{true, kStageStartX};
    u32 rec = 0, at = 0;

    explicit Walked(u8 number)
    {
        s.g.put_half(kCollectedCount, 0xFFFF);
        rec = s.collectible(number, 100, kItemRestY);
        s.run.watch(kPlayerRecord, {kFieldX});
        s.run.watch(rec, {kFieldInUse});
        for (u32 f = 0; f < 60 && byte_at(s.g, rec + kObjInUse) != 0; ++f)
            EXPECT_TRUE(s.run.frame(kPadRight)) << s.run.failure();
        const std::vector<i64> px = s.run.series(kPlayerRecord, "x");
        for (u32 f = 1; f < px.size() && at == 0; ++f)
            if (std::abs(px[f] - 1 - 100) <= kStageBoxHalfWidth + kItemBoxHalf)
                at = f;
    }
};

TEST(CollectibleBehaviour, APlayerWalkingIntoItTakesItAndSetsItsBit)
{
    Walked w(42);
    ASSERT_NE(w.at, 0u);
    EXPECT_EQ(w.s.run.changes(w.rec, "in_use"), (Changes{{0, 1}, {w.at, 0}}));
    EXPECT_EQ(w.s.g.half(kCollectedCount), 0) << "a 16-bit count: 0xFFFF wraps";
    EXPECT_EQ(flag_byte(w.s.g, 42), mask_of(42));
    EXPECT_EQ(w.s.item_sounds(), (std::vector<Heard>{{w.at, {kSfxCollected, 0, 0, 0}}}));
    EXPECT_EQ(byte_at(w.s.g, kSpawnByte), 1);
}

// Taken once, then the player is lost and the stage starts again: the player-lost scene with
// lives left and the stage start run for real (the scene reset, the item flags, the spawn
// states, the third pool's records), the area set-up, the music, the copies, the palette
// cycles and effect 0 stood in, and the spawn scan stood in by the stage's making its two
// collectibles again where they were. Number 42 frees itself on its first frame; number 43,
// never taken, is set up and stays; the count and the bits are what the walk left.
TEST(CollectibleBehaviour, TakenOnceItStaysGoneAfterTheStageStartsAgain)
{
    Walked w(42);
    ASSERT_NE(w.at, 0u);
    GameMachine& g = w.s.g;
    const std::string flags = g.bytes(kProgressFlagBytes, 32);
    const u16 count = g.half(kCollectedCount);

    put_byte(g, kSceneSubstate, 2);
    put_byte(g, kSceneStep, 1);
    put_byte(g, kEffectState + kEffectRunning, 0);
    put_byte(g, kStageVars + kLives, 3);
    put_byte(g, kStageVars + kStageReload, 0);
    for (u32 callee : {kSfxStopAll, kAreaSetup, kBgmRequest, kWordCopy, kPaletteCycleStart, kEffectStart})
        g.record_calls(callee);
    std::vector<u32> remade;
    g.record_calls(kSpawnScanWindow, 0, 0, [&](CPUState*) {
        for (u8 number : {42, 43})
            remade.push_back(w.s.collectible(number, number == 42 ? 100 : 200, kItemRestY));
    });
    ASSERT_EQ(g.call(kPlayerLostFrame), End::Returned);
    EXPECT_EQ(byte_at(g, kStageVars + kLives), 2);
    EXPECT_EQ(byte_at(g, kSceneSubstate), 0) << "the part starts again";
    ASSERT_EQ(g.call(kStageStart), End::Returned);
    ASSERT_EQ(remade.size(), 2u);
    EXPECT_EQ(g.bytes(kProgressFlagBytes, 32), flags);
    EXPECT_EQ(g.half(kCollectedCount), count);

    // Play again, the player back at the start.
    put_item_data(g);
    put_player_stage(g);
    put_player_standing(g, kStageStartX);
    w.s.run.watch(remade[0], {kFieldInUse});
    w.s.run.watch(remade[1], {kFieldInUse, kFieldState});
    const u32 from = w.s.run.frames();
    ASSERT_TRUE(w.s.run.run({{10, 0}})) << w.s.run.failure();
    for (u32 f = from; f < from + 10; ++f) {
        EXPECT_EQ(w.s.run.value(f, remade[0], "in_use"), 0) << f;
        EXPECT_EQ(w.s.run.value(f, remade[1], "in_use"), 1) << f;
        EXPECT_EQ(w.s.run.value(f, remade[1], "state"), 1) << f;
    }
    EXPECT_EQ(w.s.item_sounds().size(), 1u) << "the walk's sound alone";
    EXPECT_EQ(g.half(kCollectedCount), count);
}

// Spawned in mid-air: the first frame finds no floor and starts the fall (no move that frame);
// then the gravity moves, vy held at -6 pixels a frame after each, one bounce at 2 pixels a
// frame upwards with vx kept, and rest.
TEST(CollectibleBehaviour, FallsFromMidAirBouncesOnceAndRests)
{
    struct Case {
        i32 y, vx;
    };
    const Case cases[] = {{100, 0}, {20, 0x8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        ItemStage s;
        const u32 rec = s.collectible(5, 100, c.y);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kPickupAirborne), 1);
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjYPixel)), c.y);
        s.g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        i32 x = 100 << 16, y = c.y << 16, vy = 0;
        int landings = 0;
        for (int frame = 1; frame < 200 && landings < 2; ++frame) {
            ASSERT_TRUE(s.run.frame()) << s.run.failure();
            vy -= 0x4000;
            x += c.vx;
            y -= vy;
            if (vy < -0x60000)
                vy = -0x60000;
            const i32 got_y = static_cast<i32>(s.g.word(rec + kObjY));
            EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjX)), x) << frame;
            EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), c.vx) << "a landing keeps vx";
            if ((y >> 16) + kItemBoxHalf < kStageFloorTop) {
                ASSERT_EQ(got_y, y) << frame;
                ASSERT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), vy) << frame;
                continue;
            }
            ++landings;
            EXPECT_EQ(got_y >> 16, kItemRestY) << frame;
            EXPECT_EQ(byte_at(s.g, rec + kPickupBounced), landings == 1 ? 1 : 0) << frame;
            EXPECT_EQ(byte_at(s.g, rec + kPickupAirborne), landings == 1 ? 1 : 0) << frame;
            if (landings == 1) {
                EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), 0x20000) << frame;
            }
            y = got_y;
            vy = static_cast<i32>(s.g.word(rec + kObjVy));
        }
        EXPECT_EQ(landings, 2);
        ASSERT_TRUE(s.run.run({{10, 0}})) << s.run.failure();
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjYPixel)), kItemRestY);
        EXPECT_EQ(byte_at(s.g, rec + kPickupAirborne), 0);
    }
}

// Out of the window around the camera it is freed with its spawn entry cleared and its bit
// still clear.
TEST(CollectibleBehaviour, LeavingTheWindowFreesItWithItsBitClear)
{
    for (i32 x : {375, 376}) {
        SCOPED_TRACE(x);
        ItemStage s;
        const u32 rec = s.collectible(9, x, kItemRestY);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        const bool kept = x < 376;
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), kept ? 1 : 0);
        EXPECT_EQ(byte_at(s.g, kSpawnByte), kept ? 1 : 0);
        EXPECT_EQ(flag_byte(s.g, 9), 0);
    }
}

// The resume points of the per-frame routine and its fall step: a first frame with the bit set
// or clear, a touch (the hitbox test stood in), a frame off the window, resting, falling, held
// at the limit, and both landings.
TEST(CollectibleBehaviour, ItsResumesLeaveWhatItsStraightRunLeaves)
{
    struct Case {
        u8 state, bit, touch;
        i32 x, y, vy;
        u8 airborne, bounced;
    };
    const Case cases[] = {
        {0, 1, 0, 100, kItemRestY, 0, 0, 0},        {0, 0, 0, 100, kItemRestY, 0, 0, 0},
        {1, 0, 1, 100, kItemRestY, 0, 0, 0},        {1, 0, 0, 400, kItemRestY, 0, 0, 0},
        {1, 0, 0, 100, 60, 0, 0, 0},                {1, 0, 0, 100, 60, 0x10000, 1, 0},
        {1, 0, 0, 100, 60, -0x70000, 1, 0},         {1, 0, 0, 100, kItemRestY - 1, -0x20000, 1, 0},
        {1, 0, 0, 100, kItemRestY - 1, -0x20000, 1, 1},
    };
    GameMachine g;
    put_player_stage(g);
    put_item_data(g);
    g.record_calls(kSfxPlay);
    const u32 rec = record_of(kPoolP2, 5);
    size_t current = 0;
    g.record_calls(kHitboxOverlap, 0, 0, [&](CPUState* c) { c->gpr[2] = cases[current].touch; });
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        current = i;
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kObjParam, 77);
        put_byte(g, rec + kCollectibleByte, 77 >> 3);
        put_byte(g, rec + kCollectibleMask, mask_of(77));
        put_byte(g, rec + kObjAnimBank, 2);
        g.put_word(rec + kObjAnimEntry, kItemScripts);
        put_byte(g, rec + kObjFrameTimer, 2);
        g.put_word(rec + kObjProbeBox, kCollectibleBox);
        g.put_word(rec + kObjHitbox, kCollectibleBox);
        g.put_word(rec + kObjX, static_cast<u32>(c.x) << 16);
        g.put_word(rec + kObjY, static_cast<u32>(c.y) << 16);
        g.put_half(rec + kObjPrevX, static_cast<u16>(c.x));
        g.put_half(rec + kObjPrevY, static_cast<u16>(c.y));
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(rec + kObjAy, 0x4000);
        put_byte(g, rec + kPickupAirborne, c.airborne);
        put_byte(g, rec + kPickupBounced, c.bounced);
        put_byte(g, kProgressFlagBytes + (77 >> 3), c.bit ? mask_of(77) : 0);
        g.put_half(kCollectedCount, 5);
        EXPECT_EQ(g.call(kCollectibleUpdate, {rec}), End::Returned);
        return g.bytes(rec, 96) + g.bytes(kProgressFlagBytes, 32) + g.bytes(kCollectedCount, 2);
    };
    const std::vector<u32> starts = {0x801296A4, 0x801296E8, 0x801296F0, 0x801296F8, 0x80129744, 0x80129770,
                                     0x80129778, 0x801297C0, 0x801297C8, 0x801297D8, 0x801297E8, 0x801297F8,
                                     0x80129834, 0x8012983C, 0x80129850, 0x80129854, 0x8012985C, 0x80129870,
                                     0x80129880, 0x8012988C, 0x801298A4, 0x801298B8};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
