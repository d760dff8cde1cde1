// The walker kind's rising and diving flyer (state 2) run frame by frame through the
// behaviours' runner, placed sub-state by sub-state as the one before leaves it, with the
// player to its left, its right, above it and out of reach: the rise with its pause, the climb,
// the hover, the dive along a heading steered toward the player, the pull-up and the home test,
// the engine sound every fifth frame, and the hit outcomes it shares with the height-tracking
// flyer (one table over both).
#include <gtest/gtest.h>

#include "tests/translated_game/walker_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr i32 kX = 160, kY = 100;
constexpr u32 kHome = 0x80068320;  // the stage entry its link points to: x at +4

// A flyer in state 2, sub-state `sub` (its first run to come), as the walker's first zone's
// end leaves it; animation 2 of bank 3 as `rise_steps` single steps and an end mark.
u32 flyer(Walker& w, u8 sub, i32 x = kX, i32 y = kY)
{
    const u32 rec = w.walker(0, x, y);
    put_byte(w.s.g, rec + kObjState, kWalkerStateDiver);
    put_byte(w.s.g, rec + kObjSubState, sub);
    put_byte(w.s.g, rec + kObjDrawLayer, 3);
    put_byte(w.s.g, rec + kObjLife, kWalkerSecondLife);
    w.s.g.put_word(rec + kObjSpawnLink, kHome);
    put_byte(w.s.g, kHome, 1);
    w.s.g.put_word(rec + kObjHitbox, kWalkerContactBox);
    EXPECT_EQ(w.s.g.call(kObjAnimSet, {rec, 2}), End::Returned);
    w.s.run.watch(rec, {{"heading", kObjFirstShot, 1, false}});
    return rec;
}

BankAnimation rise_animation(u8 steps)
{
    return {2, {{0x0320, steps, 0}, {0x8321, 1, 0}, {1, 0, 0}}};
}

struct Facing {
    const char* name;
    i32 player_x, player_y;
    u8 flip;
};
const Facing kFacings[] = {{"player to the left", 40, kY, 0},
                           {"player to the right", 280, kY, kFlipX},
                           {"player above (level counts as the right)", kX, 20, kFlipX},
                           {"player out of reach", 600, 300, kFlipX}};

TEST(RisingDivingFlyerBehaviour, RisesWithAPauseFacingThePlayer)
{
    for (const Facing& c : kFacings) {
        SCOPED_TRACE(c.name);
        Walker w(std::string(18, '#'), {rise_animation(20)});
        w.s.place_player(c.player_x, c.player_y);
        const u32 rec = flyer(w, 0);
        ASSERT_TRUE(w.frames(34)) << w.s.run.failure();
        // Run n (frame n - 1) moves 0.75 up unless it is the 16th (the count found at 0); the
        // animation's end mark on run 20 hands on to the climb.
        i64 y = static_cast<i64>(kY) << 16;
        for (u32 n = 1; n <= 20; ++n) {
            if (n != 16)
                y -= 0xC000;
            EXPECT_EQ(w.s.run.value(n - 1, rec, "y16"), y) << n;
            EXPECT_EQ(w.s.run.value(n - 1, rec, "x16"), static_cast<i64>(kX) << 16) << n;
        }
        EXPECT_EQ(w.s.run.value(0, rec, "flip"), c.flip);
        EXPECT_EQ(w.s.g.word(rec + kObjHitbox), kWalkerContactBox);
        const Changes subs = w.s.run.changes(rec, "sub2");
        ASSERT_GE(subs.size(), 2u);
        EXPECT_EQ(subs[1], (std::pair<u32, i64>{19, 1}));
        // The wake sound on the set-up run; the engine from the frame the rise ended: its count
        // 4 (the set-up's) read down to 0 on the fifth such frame, then every fifth.
        EXPECT_EQ(w.sounds(rec), (std::vector<std::pair<u32, u32>>{
                                     {0, kSfxFlyerWake}, {23, kSfxFlyerEngine}, {28, kSfxFlyerEngine}, {33, kSfxFlyerEngine}}));
    }
}

TEST(RisingDivingFlyerBehaviour, ClimbsThenHovers)
{
    Walker w;
    w.s.place_player(280, 200);
    const u32 rec = flyer(w, 1);
    ASSERT_TRUE(w.frames(54)) << w.s.run.failure();
    // 21 climb runs at 1.5 up (frames 0-20), 31 hover runs in place (frames 21-51).
    for (u32 n = 1; n <= 21; ++n)
        EXPECT_EQ(w.s.run.value(n - 1, rec, "y16"), (static_cast<i64>(kY) << 16) - 0x18000 * static_cast<i64>(n)) << n;
    EXPECT_EQ(w.s.run.value(51, rec, "y16"), (static_cast<i64>(kY) << 16) - 0x18000 * 21);
    EXPECT_EQ(w.s.run.value(0, rec, "anim"), 3);
    EXPECT_EQ(w.s.run.value(0, rec, "vx"), 0);
    const Changes subs = w.s.run.changes(rec, "sub2");
    ASSERT_GE(subs.size(), 3u);
    EXPECT_EQ(subs[1], (std::pair<u32, i64>{20, 2}));
    EXPECT_EQ(subs[2], (std::pair<u32, i64>{51, 3}));
}

TEST(RisingDivingFlyerBehaviour, DivesAlongAHeadingSteeredTowardThePlayer)
{
    struct Case {
        const char* name;
        i32 player_x, player_y;
        u8 first_heading;  // after run 1: 64 or 192, two steps toward the player's direction
        i32 vx, vy;        // of run 1
    };
    // Level with it the direction is straight across; straight above it is 0.
    // (Level players far enough out that the 128 pixels of the dive do not pass them.)
    const Case cases[] = {{"player level to the left", -60, kY, 192, -0x10000, 0},
                          {"player level to the right", 380, kY, 64, 0x10000, 0},
                          {"player straight above", kX, 20, 62, velocity_x(256, 62), velocity_y(256, 62)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w;
        w.s.place_player(c.player_x, c.player_y);
        const u32 rec = flyer(w, 3);
        ASSERT_TRUE(w.frames(130)) << w.s.run.failure();
        EXPECT_EQ(w.s.run.value(0, rec, "heading"), c.first_heading);
        EXPECT_EQ(w.s.run.value(0, rec, "vx"), c.vx);
        EXPECT_EQ(w.s.run.value(0, rec, "vy"), c.vy);
        if (c.vy == 0) {
            // Straight on at a pixel a frame for the dive's 128 runs.
            EXPECT_EQ(w.s.run.value(127, rec, "x16"), (static_cast<i64>(kX) << 16) + 128 * static_cast<i64>(c.vx));
            EXPECT_EQ(w.s.run.value(127, rec, "y16"), static_cast<i64>(kY) << 16);
        }
        const Changes subs = w.s.run.changes(rec, "sub2");
        ASSERT_GE(subs.size(), 2u);
        EXPECT_EQ(subs[1], (std::pair<u32, i64>{127, 4}));
    }
}

TEST(RisingDivingFlyerBehaviour, PullsUpThenHoversWhenHomeAndHigh)
{
    struct Case {
        const char* name;
        i32 home, player_dy;  // home x; the player's y below the flyer's after its move
        bool hovers;          // sub-state 2 after the run
    };
    const Case cases[] = {
        {"home and more than 64 over the player", kX, 65, true},
        {"only 64 over the player", kX, 64, false},
        {"home 639 to its left", kX - 639, 100, true},
        {"home 640 to its left", kX - 640, 100, false},
        {"home 639 to its right", kX + 639, 100, true},
        {"home 640 to its right", kX + 640, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w;
        const u32 rec = flyer(w, 4);
        put_byte(w.s.g, rec + kObjFirstShot, 6);  // to 4: a pixel a frame nearly straight up
        w.s.g.put_half(kHome + 4, static_cast<u16>(c.home));
        const i32 after = static_cast<i32>(((static_cast<i64>(kY) << 16) - velocity_y(256, 4)) >> 16);
        w.s.place_player(kX, after + c.player_dy);
        ASSERT_TRUE(w.frames(1)) << w.s.run.failure();
        EXPECT_EQ(w.s.run.value(0, rec, "heading"), 4);
        EXPECT_EQ(w.s.run.value(0, rec, "x"), kX);
        EXPECT_EQ(w.s.run.value(0, rec, "y"), after);
        EXPECT_EQ(w.s.run.value(0, rec, "sub2"), c.hovers ? 2 : 4);
    }
}

TEST(RisingDivingFlyerBehaviour, PullUpHeadingsTowardUp)
{
    struct Case {
        u8 heading;
        std::vector<i64> headings;
    };
    for (const Case& c : {Case{6, {4, 2, 0, 0}}, Case{250, {252, 254, 0, 0}}, Case{3, {1, 255, 1, 255}},
                          Case{128, {126, 124, 122, 120}}, Case{129, {131, 133, 135, 137}}}) {
        SCOPED_TRACE(static_cast<int>(c.heading));
        Walker w;
        w.s.place_player(kX, kY);  // level: never high enough to hover
        const u32 rec = flyer(w, 4);
        put_byte(w.s.g, rec + kObjFirstShot, c.heading);
        ASSERT_TRUE(w.frames(4)) << w.s.run.failure();
        for (u32 n = 0; n < 4; ++n)
            EXPECT_EQ(w.s.run.value(n, rec, "heading"), c.headings[n]) << n;
        EXPECT_EQ(w.s.run.changes(rec, "sub2"), (Changes{{0, 4}}));
    }
}

// ---- The two flyers' hit outcomes, one table over both ----

struct Form {
    const char* name;
    u8 state;
};
constexpr Form kForms[] = {{"the rising and diving flyer", kWalkerStateDiver},
                           {"the height-tracking flyer", kWalkerStateTracker}};

TEST(FlyerHitsBehaviour, UsedUpLifeThrowsItsEffectsAndTouchingHurts)
{
    struct Case {
        const char* name;
        u8 damage;
        bool player_over;
        bool destroyed;
        u8 life, flash, player_life;
    };
    const Case cases[] = {
        {"its life used up", 6, true, true, 0, 0, kEnemyPlayerLife},
        {"one off", 1, false, false, 5, 0, kEnemyPlayerLife},
        {"repelled (code 3): a flash, the touch still tested", 129, true, false, 6, 0,
         kEnemyPlayerLife - kWalkerDamage},
        {"no shot: the touch", kDamageNoEffect, true, false, 6, kWalkerPalette, kEnemyPlayerLife - kWalkerDamage},
    };
    for (const Form& f : kForms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.name);
            Walker w;
            w.s.damage_row(kWalkerRow, c.damage);
            if (c.damage != kDamageNoEffect)
                w.s.shot_for_one_frame(kX, kY, 1);
            const u32 rec = flyer(w, f.state == kWalkerStateDiver ? 2 : 0);
            put_byte(w.s.g, rec + kObjState, f.state);
            put_byte(w.s.g, rec + kObjByte3, 1);          // the hover past its set-up, or the wake
            put_byte(w.s.g, rec + kObjCountdown, 200);
            put_byte(w.s.g, kPlayerRecord + kPlayerHitGuard, 1);  // no touch in frame 0
            w.s.run.after_pools([&](u32 fr) {
                if (fr == 0 && c.player_over) {
                    w.s.place_player(kX, kY);
                    put_byte(w.s.g, kPlayerRecord + kPlayerHitGuard, 0);
                }
            });
            ASSERT_TRUE(w.frames(2)) << w.s.run.failure();
            EXPECT_EQ(byte_at(w.s.g, kPlayerRecord + kObjLife), c.player_life);
            if (c.destroyed) {
                EXPECT_EQ(w.s.run.value(1, rec, "in_use"), 0);
                EXPECT_EQ(records_in(w.s.g, kPoolFx), (std::vector<PoolRecord>{{kX, kY, 0, 0}}));
                EXPECT_EQ(records_in(w.s.g, kPoolP4), (std::vector<PoolRecord>{{kX, kY, 0, 0}}));
                ASSERT_EQ(w.s.run.heard("burst").size(), 1u);
                EXPECT_EQ(w.s.run.heard("burst")[0].a[0], rec);
                EXPECT_EQ(w.s.run.heard("burst")[0].a[1], 0u);
                EXPECT_EQ(byte_at(w.s.g, kHome), kLinkSpawnAgain);
            } else {
                EXPECT_EQ(w.s.run.value(1, rec, "in_use"), 1);
                EXPECT_EQ(w.s.run.value(1, rec, "life"), c.life);
                EXPECT_EQ(w.s.run.value(1, rec, "palette"), c.flash);
                EXPECT_TRUE(records_in(w.s.g, kPoolFx).empty());
                EXPECT_TRUE(w.s.run.heard("burst").empty());
            }
        }
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

using namespace game;

// The flyers' and the shot's routines, each path once, without and with an interrupt at
// every block start after a call.
TEST(FlyerHitsBehaviour, TheFlyersAndTheShotResumeAfterEveryCallAsWithout)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 6);
    constexpr u32 kHandler = 0x80068500;
    g.put_word(kDiverSteps + 4 * 2, kHandler);
    for (const u32 callee : {kHandler, kSfxPlayPanned, kFxSpawnAt, kSpawnWeightedRandom, kFxBurstRandom, kObjFreeClearLink,
                             kObjFree, kObjHitPlayer, kObjMove, kObjMoveGravity, kObjAnimStep, kObjAnimSet, kObjFacePlayer,
                             kObjMapCollide, kObjSetVelocityDir, kObjDirectionTo})
        g.record_calls(callee);
    struct Case {
        u32 entry;
        u8 sub, sub3, count, sound, heading;
        u16 frame;
        u32 hit;
    };
    const Case cases[] = {
        {kDiverUpdate, 2, 1, 5, 0, 0, 0, 4},       {kDiverUpdate, 2, 1, 5, 3, 0, 0, 0},
        {kDiverRise, 0, 0, 0, 0, 0, 0x8001, 0},    {kDiverClimb, 1, 0, 0, 0, 0, 0, 0},
        {kDiverHover, 2, 0, 0, 0, 0, 0, 0},        {kDiverDive, 3, 0, 0, 0, 0, 0, 0},
        {kDiverPullUp, 4, 0, 0, 0, 6, 0, 0},       {kBurstShotUpdate, 0, 0, 0, 0, 0, 0, 4},
        {kBurstShotUpdate, 0, 0, 0, 0, 0, 0, 0},   {kHeightTrackerUpdate, 0, 0, 5, 0, 0, 0, 4},
        {kHeightTrackerUpdate, 0, 0, 0, 0, 0, 0, 0}, {kHeightTrackerUpdate, 0, 1, 0, 0, 0, 0x8001, 0},
        {kHeightTrackerUpdate, 1, 0, 0, 0, 0, 0, 0}, {kHeightTrackerUpdate, 1, 0, 0, 2, 0, 0, 0},
    };
    const std::vector<u32> starts = {
        0x801237B0, 0x801237D8, 0x801237F8, 0x80123818, 0x80123824, 0x80123830, 0x80123838, 0x80123848,
        0x801238CC, 0x801238D4, 0x801238DC, 0x8012394C, 0x80123954, 0x8012395C, 0x80123964, 0x801239CC,
        0x80123A14, 0x80123A54, 0x80123A9C, 0x80123AA4, 0x80123AAC, 0x80123B18, 0x80123B28, 0x80123B30,
        0x80123B38, 0x80123BB0, 0x80123BB8, 0x80123BC0, 0x80123BC8, 0x80123BDC, 0x80123C04, 0x80123C0C,
        0x80123C6C, 0x80123C88, 0x80123C98, 0x80123CB0, 0x80123CD0, 0x80123D68, 0x80123D80, 0x80123DA0,
        0x80123DC0, 0x80123DCC, 0x80123DD8, 0x80123DE0, 0x80123DF0};
    const auto missed = check_resumes(g, starts, std::size(cases), [&](size_t i) {
        const Case& c = cases[i];
        g.record_calls(kObjHitBySecondPool, 0, c.hit);
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjSubState, c.sub);
        put_byte(g, rec + kObjByte3, c.sub3);
        put_byte(g, rec + kObjCountdown, c.count);
        put_byte(g, rec + kObjStepSound, c.sound);
        put_byte(g, rec + kObjFirstShot, c.heading);
        g.put_half(rec + kObjFrame, c.frame);
        g.put_word(rec + kObjSpawnLink, kHome);
        g.put_half(kHome + 4, 100);
        g.put_half(rec + kObjXPixel, 100);
        g.put_half(kPlayerRecord + kObjYPixel, 200);
        g.put_word(rec + kObjVy, 0x30000);
        EXPECT_EQ(g.call(c.entry, {rec}), End::Returned);
        std::string left = g.bytes(rec, 96);
        // a0 and ra of every call; the arguments the routines set besides (a1, and a2 of the
        // velocity's direction).
        for (const u32 callee : {kHandler, kFxSpawnAt, kObjFreeClearLink, kObjFree, kObjHitPlayer})
            for (const auto& call : g.calls_of(callee))
                left += std::to_string(callee) + ":" + std::to_string(call.a[0]) + "/" + std::to_string(call.ra) + ";";
        for (const u32 callee : {kSfxPlayPanned, kObjSetVelocityDir, kObjAnimSet})
            for (const auto& call : g.calls_of(callee))
                left += std::to_string(callee) + ":" + std::to_string(call.a[1]) + "," +
                        std::to_string(callee == kObjSetVelocityDir ? call.a[2] : 0) + "/" + std::to_string(call.ra) + ";";
        g.forget_calls();
        return left;
    });
    EXPECT_TRUE(missed.empty()) << missed.size();
}

} // namespace
} // namespace gametest
