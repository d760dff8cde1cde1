// The main pool's straight shot run frame by frame through the behaviours' runner (its set-up
// in the frame its kind word names the set-up, its flight after), and the play-out routine on
// scripts of the test's own. Positions come from the speed and the test's own quarter sine,
// the flight's end from the 8-bit countdown, the releases from the view window (camera - 32
// < x < camera + 352), the hit test's codes from a damage-table row the test lays.
#include <gtest/gtest.h>

#include "tests/translated_game/enemy_stage.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kShotKind = 1, kPlayOutKind = 2;
constexpr u8 kPalette = 0x2C;
constexpr u16 kVramSlot = 0x0230;

struct Shot {
    EnemyStage s;

    Shot()
    {
        s.g.put_bytes(kStraightShotHitbox, std::string{3, 3, 0, 0});
        put_byte(s.g, kBankPaletteTable + kStraightShotBank, kPalette);
        s.g.put_half(kBankVramSlotTable + 2 * kStraightShotBank, kVramSlot);
        put_bank(s.g, kStraightShotBank, {held_animation(kStraightShotBank, kStraightShotAnim)});
        s.kind(kShotKind, kStraightShotStart);
        s.run.listen(kSfxPlay, "sfx_play");
        s.run.listen(kSfxPlayPanned, "sfx_play_panned");
    }

    // A shot spawned with its direction, set up in frame 0; its flight from frame 1 on.
    u32 fired(u8 direction, i32 x, i32 y)
    {
        const u32 rec = s.spawn(kShotKind, x, y);
        put_byte(s.g, rec + kObjByte4, direction);
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldXFixed, kFieldYFixed, kFieldLife, kFieldVisible});
        s.run.watch(rec, {{"flight", kObjCountdown, 1, false}});
        EXPECT_TRUE(s.run.frame()) << s.run.failure();
        s.kind(kShotKind, kStraightShotUpdate);
        return rec;
    }
};

TEST(EnemyStraightShotBehaviour, SetsUpAndFliesTheWayItsParameterPoints)
{
    const u8 directions[] = {64, 192, 0, 128, 32, 224};
    for (const u8 d : directions) {
        SCOPED_TRACE(static_cast<int>(d));
        Shot t;
        constexpr i32 kX = 160, kY = 120;
        const u32 rec = t.fired(d, kX, kY);
        GameMachine& g = t.s.g;
        EXPECT_EQ(byte_at(g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(g, rec + kObjLife), 1);
        EXPECT_EQ(g.word(rec + kObjHitbox), kStraightShotHitbox);
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), kStraightShotBank);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kVramSlot);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), kStraightShotLayer);
        EXPECT_EQ(byte_at(g, rec + kObjContactDamage), 3);
        EXPECT_EQ(byte_at(g, rec + kObjDamageClass), 3);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kPalette);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), kStraightShotAnim);
        EXPECT_EQ(byte_at(g, rec + kObjCountdown), 120);
        EXPECT_EQ(effects_of(t.s.run.heard("sfx_play")), (std::vector<u32>{11}));
        const i32 vx = velocity_x(kStraightShotSpeed, d), vy = velocity_y(kStraightShotSpeed, d);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVx)), vx);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), vy);
        ASSERT_TRUE(t.s.run.run({{20, 0}})) << t.s.run.failure();
        for (u32 n = 1; n <= 20; ++n) {
            EXPECT_EQ(t.s.run.value(n, rec, "x16"), (kX << 16) + static_cast<i64>(n) * vx) << n;
            EXPECT_EQ(t.s.run.value(n, rec, "y16"), (kY << 16) - static_cast<i64>(n) * vy) << n;
            EXPECT_EQ(t.s.run.value(n, rec, "visible"), 1);
        }
        EXPECT_EQ(t.s.run.heard("sfx_play").size(), 1u);  // the flight plays nothing
    }
}

TEST(EnemyStraightShotBehaviour, FlightTimeRunsOutOnTheHundredAndTwentiethRun)
{
    Shot t;
    const u32 rec = t.fired(0, 160, 300);  // straight up at 2 pixels a frame, in view throughout
    ASSERT_TRUE(t.s.run.run({{122, 0}})) << t.s.run.failure();
    // Run n (frame n) stores 120 - n; state 2 on the run that stores 0; the count wraps after.
    EXPECT_EQ(t.s.run.changes(rec, "state"), (Changes{{0, 1}, {120, 2}}));
    EXPECT_EQ(t.s.run.value(119, rec, "flight"), 1);
    EXPECT_EQ(t.s.run.value(120, rec, "flight"), 0);
    EXPECT_EQ(t.s.run.value(121, rec, "flight"), 255);
    EXPECT_EQ(t.s.run.value(122, rec, "in_use"), 1);
}

TEST(EnemyStraightShotBehaviour, EndsOutsideTheViewOnTheShotsCodeOneAndOnThePlayer)
{
    struct Case {
        const char* name;
        u8 direction;
        i32 x, y;
        u8 damage;                 // row 3's answer to the player's shot, over the shot
        bool shot_over, player_over;
        i64 freed_after;           // the frame that frees it, -1 none in 10
        u8 life;                   // after the frames
        u8 player_life;
        std::vector<u32> panned;   // the damage rule's sounds
    };
    const Case cases[] = {
        // x 340 + 2n: 350 on run 5 is in view, 352 on run 6 is not.
        {"leaves the view to the right", 64, 340, 120, kDamageNoEffect, false, false, 6, 1, kEnemyPlayerLife, {}},
        {"leaves the view to the left", 192, -24, 120, kDamageNoEffect, false, false, 4, 1, kEnemyPlayerLife, {}},
        {"code 1 ends it", 64, 100, 120, 130, true, false, 1, 1, kEnemyPlayerLife, {}},
        {"code 3 leaves it flying", 64, 100, 120, 129, true, false, -1, 1, kEnemyPlayerLife, {7}},
        {"code 4 empties its life and leaves it flying", 64, 100, 120, 1, true, false, -1, 0, kEnemyPlayerLife, {8}},
        {"the player is hit for 3", 64, 100, 120, kDamageNoEffect, false, true, 1, 1, kEnemyPlayerLife - 3, {}},
        {"the player out of reach", 64, 100, 120, kDamageNoEffect, false, false, -1, 1, kEnemyPlayerLife, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot t;
        t.s.damage_row(3, c.damage);
        if (c.shot_over)
            t.s.shot_for_one_frame(c.x + 2, c.y, 1);
        if (c.player_over)
            t.s.place_player(c.x + 2, c.y);
        const u32 rec = t.fired(c.direction, c.x, c.y);
        ASSERT_TRUE(t.s.run.run({{10, 0}})) << t.s.run.failure();
        const Changes used = t.s.run.changes(rec, "in_use");
        if (c.freed_after < 0)
            EXPECT_EQ(used, (Changes{{0, 1}}));
        else
            EXPECT_EQ(used, (Changes{{0, 1}, {static_cast<u32>(c.freed_after), 0}}));
        EXPECT_EQ(t.s.run.value(10, rec, "life"), c.life);  // obj_free leaves the life byte
        EXPECT_EQ(byte_at(t.s.g, kPlayerRecord + kObjLife), c.player_life);
        std::vector<u32> panned;
        for (const Heard& h : t.s.run.heard("sfx_play_panned")) {
            EXPECT_EQ(h.a[0], rec);
            panned.push_back(h.a[1]);
        }
        EXPECT_EQ(panned, c.panned);
    }
}

// A one-shot script of `steps` single-step entries, the last end-marked (its loop count back
// to it), or one entry held for 256 steps, which never reaches an end mark here.
std::vector<AnimEntry> play_script(u32 steps, bool ends)
{
    if (!ends)
        return {{0x0300, 0, 0}};
    std::vector<AnimEntry> e;
    for (u32 i = 0; i < steps; ++i)
        e.push_back({static_cast<u16>(0x0300 + i), 1, 0});
    e.back().frame |= 0x8000;
    e.push_back({1, 0, 0});
    return e;
}

TEST(PlayOutBehaviour, FreesOnTheEndMarkedFrameVisibleOrNot)
{
    struct Case {
        const char* name;
        i32 x;
        u32 steps;
        bool ends;
        i64 freed_after;  // -1: still in use after 12 frames
        u8 visible;       // while it lives
    };
    const Case cases[] = {
        {"a one-shot in view", 100, 4, true, 2, 1},
        {"a one-shot out of view", 400, 4, true, 2, 0},
        {"a single end-marked step", 100, 1, true, 0, 1},
        {"a held frame in view", 100, 1, false, -1, 1},
        {"a held frame out of view", 400, 1, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyStage s;
        put_bank(s.g, 3, {{1, play_script(c.steps, c.ends)}});
        s.kind(kPlayOutKind, kAnimPlayOut);
        const u32 rec = s.spawn(kPlayOutKind, c.x, 100);
        put_byte(s.g, rec + kObjAnimBank, 3);
        put_byte(s.g, rec + kObjDrawLayer, 4);
        ASSERT_EQ(s.g.call(kObjAnimSet, {rec, 1}), End::Returned);
        s.run.watch(rec, {kFieldInUse, kFieldVisible, kFieldFrame});
        // The set frame is entry 0; frame n's step makes entry n + 1 current, so the end mark
        // of entry steps - 1 is met in frame steps - 2; a single end-marked entry loops back
        // to itself and is met in frame 0.
        ASSERT_TRUE(s.run.run({{12, 0}})) << s.run.failure();
        const Changes used = s.run.changes(rec, "in_use");
        if (c.freed_after < 0) {
            EXPECT_EQ(used, (Changes{{0, 1}}));
            EXPECT_EQ(s.run.value(11, rec, "visible"), c.visible);
        } else if (c.freed_after == 0) {
            EXPECT_EQ(used, (Changes{{0, 0}}));
        } else {
            EXPECT_EQ(used, (Changes{{0, 1}, {static_cast<u32>(c.freed_after), 0}}));
            EXPECT_EQ(s.run.value(0, rec, "visible"), c.visible);
        }
    }
}

TEST(EnemyStraightShotBehaviour, OutOfViewPathCostsItsBlocksLessItsLoads)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 4);
    for (const u32 callee : {kObjMove, kObjVisibleUpdate, kObjFree})
        g.record_calls(callee);
    g.time_loads(false);
    for (int i = 0; i < 2; ++i) {
        put_byte(g, rec + kObjCountdown, 50);
        put_byte(g, rec + kObjVisible, 0);
        ASSERT_EQ(g.call(kStraightShotUpdate, {rec}), End::Returned);
    }
    // The move, the count, the view test, the free and the shared exit; four loads (the count,
    // the flag, ra and s0).
    EXPECT_EQ(g.cycles(), instructions_of({{0x80122808, 0x8012281C}, {0x8012281C, 0x80122848}, {0x80122848, 0x80122858},
                                           {0x8012287C, 0x80122884}, {0x80122884, 0x80122898}}) - 4);
    EXPECT_EQ(g.calls_of(kObjFree).size(), 2u);
    EXPECT_EQ(g.calls_of(kObjFree)[1].a[0], rec);
    EXPECT_EQ(g.calls_of(kObjFree)[1].ra, 0x80122884u);
    EXPECT_EQ(byte_at(g, rec + kObjCountdown), 49);
}

TEST(EnemyStraightShotBehaviour, ResumesAfterEveryCallAsWithout)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 4);
    for (const u32 callee : {kObjMove, kObjVisibleUpdate, kObjFree, kObjAnimSet, kSfxPlay, kObjSetVelocityDir,
                             kObjAnimStep})
        g.record_calls(callee);
    // v0 of the two hit tests: both 0, the shots test 1, the player's 2.
    const u32 answers[3][2] = {{0, 0}, {1, 0}, {0, 2}};
    const std::vector<u32> starts = {0x801227D4, 0x801227E4, 0x801227F4, 0x8012281C, 0x80122848, 0x80122860,
                                     0x80122874, 0x801228AC, 0x801228C4, 0x801228D4};
    const auto missed = check_resumes(g, starts, 6, [&](size_t i) {
        g.record_calls(kObjHitBySecondPool, 0, answers[i % 3][0]);
        g.record_calls(kObjHitPlayer, 0, answers[i % 3][1]);
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjVisible, 1);
        put_byte(g, rec + kObjByte4, 64);
        put_byte(g, rec + kObjCountdown, static_cast<u8>(i == 1 ? 1 : 30));
        g.put_half(rec + kObjFrame, static_cast<u16>(i == 4 ? 0x8001 : 1));
        const u32 entry = i < 3 ? kStraightShotUpdate : i == 3 ? kStraightShotStart : kAnimPlayOut;
        EXPECT_EQ(g.call(entry, {rec}), End::Returned);
        std::string left = g.bytes(rec, 96);
        for (const u32 callee : {kObjFree, kObjHitPlayer, kObjVisibleUpdate})
            left += std::to_string(g.calls_of(callee).size()) + ",";
        g.forget_calls();
        return left;
    });
    EXPECT_TRUE(missed.empty()) << missed.size();
}

} // namespace
} // namespace gametest
