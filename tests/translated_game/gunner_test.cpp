// The gunner run frame by frame through the behaviours' runner on a stage the test draws (a
// floor in row 10, a platform in row 8 for the drop), with the player placed to its left, to
// its right, above it and out of reach: the states it takes, the way it faces, the shots it
// fires (count, direction, place, frame), its hops, walks, drops and falls at the points the
// speeds give in closed form, and what the player's shots do to it. The collision with the
// map is the game's own on the test's map; the shots test is the game's own over a damage
// row the test lays.
#include <gtest/gtest.h>

#include "tests/translated_game/enemy_stage.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kGunnerKind = 3;
constexpr u32 kShotDouble = 0x80068400;  // the kind word of the spawned shots: they stay put
constexpr u32 kStageEntry = 0x80068300;  // the spawn-state byte the gunner's link points to
constexpr u8 kBoxHalfHeight = 8;
constexpr i32 kRestY = kThrownFloorTop - 1 - kBoxHalfHeight;  // standing on the floor
constexpr i32 kPlatformTop = 8 * 16;
constexpr i32 kPlatformRestY = kPlatformTop - 1 - kBoxHalfHeight;
constexpr u8 kPalette = 0x1D;
constexpr u16 kVramSlot = 0x0118;

// Bank 1: pause, walk and idle held; the drop's two steps; the hop 15 steps; the settle 2;
// the firing animation with a tagged entry of two steps and a tagged end-marked one; the
// landing 20 steps.
std::vector<BankAnimation> gunner_bank()
{
    auto one_shot = [](u8 n, u8 first) {
        return BankAnimation{n, {{static_cast<u16>(0x100 + n), first, 0}, {static_cast<u16>(0x8100 | (0x10 + n)), 1, 0}, {1, 0, 0}}};
    };
    return {held_animation(kGunnerBank, kGunnerAnimPause),
            held_animation(kGunnerBank, kGunnerAnimWalk),
            one_shot(kGunnerAnimDrop, 1),
            held_animation(kGunnerBank, kGunnerAnimIdle),
            one_shot(kGunnerAnimHop, 15),
            one_shot(kGunnerAnimSettle, 2),
            {kGunnerAnimShoot, {{0x0160, 1, 0}, {0x0161, 2, 1}, {0x0162, 1, 0}, {0x8163, 1, 1}, {1, 0, 0}}},
            one_shot(kGunnerAnimLand, 20)};
}

struct Gunner {
    EnemyStage s;

    explicit Gunner(const std::string& floor = std::string(18, '#'), const std::vector<std::string>& rows = open_rows())
        : s(floor, rows)
    {
        const u32 states[kGunnerStateCount] = {kGunnerStart, kGunnerIdle,  kGunnerPause, kGunnerHop, kGunnerSettle,
                                               kGunnerWalk,  kGunnerShoot, kGunnerDrop,  kGunnerFall};
        for (u32 i = 0; i < kGunnerStateCount; ++i)
            s.g.put_word(kGunnerStates + 4 * i, states[i]);
        const u32 steps[kGunnerDropStepCount] = {kGunnerDropBegin, kGunnerDropStepOff, kGunnerDropFall, kGunnerDropLand};
        for (u32 i = 0; i < kGunnerDropStepCount; ++i)
            s.g.put_word(kGunnerDropSteps + 4 * i, steps[i]);
        s.g.put_bytes(kGunnerProbeBox, probe_box_bytes(6, kBoxHalfHeight, 0, 0, 2));
        s.g.put_bytes(kGunnerHopHitbox, std::string{5, 6, 0, 0});
        s.g.put_bytes(kGunnerStandHitbox, std::string{6, 8, 0, 0});
        put_byte(s.g, kBankPaletteTable + kGunnerBank, kPalette);
        s.g.put_half(kBankVramSlotTable + 2 * kGunnerBank, kVramSlot);
        put_bank(s.g, kGunnerBank, gunner_bank());
        s.g.put_bytes(kSpawnWeightTable, std::string{static_cast<char>(255), 0, 0, 0, 0, 0});
        s.kind(kGunnerKind, kGunnerUpdate);
        s.kind(0, kShotDouble);
        s.run.listen(kShotDouble, "shot");
        s.run.listen(kFxBurstRandom, "burst");
        put_byte(s.g, kStageEntry, 1);
    }

    // A gunner spawned fresh (state 0) at (x, y).
    u32 fresh(i32 x, i32 y = kRestY)
    {
        const u32 rec = s.spawn(kGunnerKind, x, y);
        s.g.put_word(rec + kObjSpawnLink, kStageEntry);
        watch(rec);
        return rec;
    }

    // A gunner in `state` (its first run to come) with its fields as the start leaves them.
    u32 placed(u8 state, i32 x, i32 y = kRestY, u8 flip = 0)
    {
        const u32 rec = s.spawn(kGunnerKind, x, y, flip);
        s.g.put_word(rec + kObjSpawnLink, kStageEntry);
        put_byte(s.g, rec + kObjState, state);
        put_byte(s.g, rec + kObjAnimBank, kGunnerBank);
        put_byte(s.g, rec + kObjLife, kGunnerLife);
        put_byte(s.g, rec + kObjContactDamage, kGunnerDamage);
        s.g.put_word(rec + kObjProbeBox, kGunnerProbeBox);
        put_byte(s.g, rec + kObjStance, 1);
        put_byte(s.g, rec + kObjVisible, 1);
        EXPECT_EQ(s.g.call(kObjAnimSet, {rec, kGunnerAnimIdle}), End::Returned);
        watch(rec);
        return rec;
    }

    void watch(u32 rec)
    {
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldSub2, kFieldSub3, kFieldFlip, kFieldXFixed, kFieldYFixed,
                          kFieldVx, kFieldVy, kFieldLife, kFieldAnim, kFieldContact});
        s.run.watch(rec, {{"timer", kObjStateTimer, 1, false}, {"queued", kObjQueuedState, 1, false},
                          {"stance", kObjStance, 1, false}, {"row", kObjDamageClass, 1, false},
                          {"hitbox", kObjHitbox, 4, false}, {"air", kObjGroundMode, 1, false}});
    }

    bool frames(u32 n) { return s.run.run({{n, 0}}); }
};

// The whole pixels of a 16.16 value.
i32 pixels(i64 v)
{
    return static_cast<i32>(v >> 16);
}

TEST(GunnerBehaviour, StartsThenStandsFacingThePlayerThenHops)
{
    struct Case {
        const char* name;
        i32 player_x, player_y;
        u8 flip;
    };
    constexpr i32 kX = 160;
    const Case cases[] = {{"player to the left", 60, kRestY, 0},
                          {"player to the right", 260, kRestY, kFlipX},
                          {"player above (level counts as the right)", kX, 40, kFlipX},
                          {"player out of reach", 600, 40, kFlipX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gunner t;
        t.s.place_player(c.player_x, c.player_y);
        const u32 rec = t.fresh(kX);
        ASSERT_TRUE(t.frames(122)) << t.s.run.failure();
        GameMachine& g = t.s.g;
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), kGunnerLayer);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kVramSlot);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kPalette);
        EXPECT_EQ(byte_at(g, rec + kObjContactDamage), kGunnerDamage);
        EXPECT_EQ(g.word(rec + kObjProbeBox), kGunnerProbeBox);
        EXPECT_EQ(t.s.run.value(0, rec, "life"), kGunnerLife);
        EXPECT_EQ(t.s.run.value(0, rec, "anim"), kGunnerAnimIdle);
        // Frame 0 starts it; idle runs 1-120 count 120 down and hand on to the hop on the
        // run that stores 0; the hop's first run drops the standing box in its own frame.
        EXPECT_EQ(t.s.run.changes(rec, "state"), (Changes{{0, 1}, {120, 3}}));
        EXPECT_EQ(t.s.run.value(1, rec, "timer"), 119);
        EXPECT_EQ(t.s.run.value(1, rec, "flip"), c.flip);
        EXPECT_EQ(t.s.run.changes(rec, "stance"), (Changes{{0, 1}, {121, 0}}));
        EXPECT_EQ(t.s.run.changes(rec, "hitbox"), (Changes{{0, kGunnerStandHitbox}, {121, kGunnerHopHitbox}}));
        EXPECT_EQ(t.s.run.changes(rec, "row"), (Changes{{0, 1}, {121, 2}}));
        EXPECT_EQ(t.s.run.value(121, rec, "in_use"), 1);
        EXPECT_TRUE(t.s.run.heard("shot").empty());
    }
}

TEST(GunnerBehaviour, HopsUpAndBackThenPausesThenWalks)
{
    Gunner t;
    t.s.place_player(260, kRestY);
    const u32 rec = t.placed(kGunnerStateHop, 100);
    ASSERT_TRUE(t.frames(27)) << t.s.run.failure();
    // Hop run k (frame k - 1): vy = 2 - k/4 pixels up, y = rest - (2k - k(k+1)/8) while the
    // box is clear of the floor's reach (run 14 starts 3.25 pixels above the rest and comes
    // down 1.5: the map collision holds it on the floor from there); standing at run 15, the
    // animation's end-marked step.
    for (i64 k = 1; k <= 13; ++k) {
        EXPECT_EQ(t.s.run.value(k - 1, rec, "vy"), 0x20000 - 0x4000 * k) << k;
        EXPECT_EQ(t.s.run.value(k - 1, rec, "y16"), (static_cast<i64>(kRestY) << 16) - (0x20000 * k - 0x2000 * k * (k + 1)))
            << k;
    }
    EXPECT_EQ(pixels(t.s.run.value(14, rec, "y16")), kRestY);
    EXPECT_EQ(t.s.run.value(14, rec, "x16"), 100 << 16);
    // The pause (runs 1-10, frames 15-24) with the walk queued; the walk from frame 25.
    EXPECT_EQ(t.s.run.changes(rec, "state"), (Changes{{0, 3}, {14, 2}, {24, 5}}));
    EXPECT_EQ(t.s.run.value(14, rec, "queued"), kGunnerStateWalk);
    EXPECT_EQ(t.s.run.value(15, rec, "anim"), kGunnerAnimPause);
    EXPECT_EQ(t.s.run.value(25, rec, "anim"), kGunnerAnimWalk);
}

TEST(GunnerBehaviour, WalksTowardThePlayerForItsRandomTimeTurningAtAWall)
{
    struct Case {
        const char* name;
        i32 player_x;
        bool wall;  // a wall two tiles to the right (columns 12-13, rows 8-9)
        u32 seed;
    };
    const Case cases[] = {{"player to the left", 40, false, 0x12345678},
                          {"player to the right", 260, false, 0x0BADF00D},
                          {"player to the right behind a wall", 260, true, 0x00C0FFEE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = open_rows();
        if (c.wall) {
            rows[2] = std::string(12, '.') + "##" + std::string(4, '.');
            rows[3] = rows[2];
        }
        Gunner t(std::string(18, '#'), rows);
        t.s.place_player(c.player_x, kRestY);
        t.s.g.put_word(kRngState, c.seed);
        RandomSequence rng{c.seed};
        const u32 frames = (static_cast<u32>(rng.next()) & kGunnerWalkSpread) + kGunnerWalkFrames;
        const u32 rec = t.placed(kGunnerStateWalk, 160);
        ASSERT_TRUE(t.frames(frames + 1)) << t.s.run.failure();
        EXPECT_EQ(t.s.run.value(0, rec, "timer"), frames - 1);
        EXPECT_EQ(t.s.run.changes(rec, "state"), (Changes{{0, kGunnerStateWalk}, {frames - 1, kGunnerStateShoot}}));
        const bool right = c.player_x > 160;
        EXPECT_EQ(t.s.run.value(0, rec, "vx"), right ? 0xC000 : -0xC000);
        if (!c.wall) {
            // Straight on at three quarters of a pixel a frame.
            EXPECT_EQ(t.s.run.value(frames - 1, rec, "x16"), (160 << 16) + (right ? 1 : -1) * 0xC000 * static_cast<i64>(frames));
            EXPECT_EQ(t.s.run.changes(rec, "flip"), (Changes{{0, right ? kFlipX : 0}}));
        } else {
            // The box's right edge (x + 6) meets the wall at x 192 after the run that takes x
            // past 185: it turns about there once and walks back.
            // (The firing state that follows faces the player again.)
            Changes flips;
            for (const auto& f : t.s.run.changes(rec, "flip"))
                if (f.first < frames)
                    flips.push_back(f);
            ASSERT_EQ(flips.size(), 2u);
            EXPECT_EQ(flips[1].second, 0);
            const u32 turn = flips[1].first;
            EXPECT_LT(pixels(t.s.run.value(turn, rec, "x16")) + 6, 192);
            EXPECT_EQ(t.s.run.value(turn, rec, "vx"), -0xC000);
            EXPECT_EQ(t.s.run.value(turn + 1, rec, "x16"), t.s.run.value(turn, rec, "x16") - 0xC000);
        }
    }
}

TEST(GunnerBehaviour, FiresAheadOfItselfOnEveryTaggedStep)
{
    struct Case {
        const char* name;
        i32 player_x, player_y;
        u8 direction;
        i32 muzzle_x;
    };
    constexpr i32 kX = 160;
    const Case cases[] = {{"player to the left", 60, kRestY, 192, kX - 14},
                          {"player to the right", 260, kRestY, 64, kX + 14},
                          {"player above", kX, 40, 64, kX + 14},
                          {"player out of reach", 600, 40, 64, kX + 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gunner t;
        t.s.place_player(c.player_x, c.player_y);
        const u32 rec = t.placed(kGunnerStateShoot, kX);
        ASSERT_TRUE(t.frames(5)) << t.s.run.failure();
        // Run 1 steps onto the tagged entry of two steps (runs 1 and 2 fire), run 4 onto the
        // tagged end-marked one (fires, and the pause with the settle queued).
        std::vector<u32> fired_in;
        for (u32 f = 0; f < 5; ++f)
            for (const u32 i : t.s.run.spawned_in(f, kRunMainPool)) {
                fired_in.push_back(f);
                const u32 shot = record_of(kPoolMain, i);
                EXPECT_EQ(byte_at(t.s.g, shot + kObjByte4), c.direction);
                EXPECT_EQ(static_cast<i16>(t.s.g.half(shot + kObjXPixel)), c.muzzle_x);
                EXPECT_EQ(static_cast<i16>(t.s.g.half(shot + kObjYPixel)), kRestY - 1);
                EXPECT_EQ(byte_at(t.s.g, shot + kObjKind), 0);
                EXPECT_EQ(byte_at(t.s.g, shot + kObjParam), 0);
            }
        EXPECT_EQ(fired_in, (std::vector<u32>{0, 1, 3}));
        EXPECT_EQ(t.s.run.changes(rec, "state"), (Changes{{0, kGunnerStateShoot}, {3, kGunnerStatePause}}));
        EXPECT_EQ(t.s.run.value(3, rec, "queued"), kGunnerStateSettle);
    }
}

TEST(GunnerBehaviour, PlayersShotsDestroyOrHurtIt)
{
    struct Case {
        const char* name;
        u8 state;
        u8 stand_answer, hop_answer;  // rows 1 and 2
        bool destroyed;
        u8 life;
    };
    const Case cases[] = {{"two off a life of two", kGunnerStateIdle, 2, kDamageNoEffect, true, 0},
                          {"more than its life", kGunnerStateIdle, 9, kDamageNoEffect, true, 0},
                          {"one off", kGunnerStateIdle, 1, kDamageNoEffect, false, 1},
                          {"repelled (code 3)", kGunnerStateIdle, 129, kDamageNoEffect, false, 2},
                          {"hopping: the hop's row answers", kGunnerStateHop, kDamageNoEffect, 2, true, 0},
                          {"hopping: the standing row is not asked", kGunnerStateHop, 2, kDamageNoEffect, false, 2}};
    constexpr i32 kX = 160;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gunner t;
        t.s.damage_row(1, c.stand_answer);
        t.s.damage_row(2, c.hop_answer);
        t.s.shot_for_one_frame(kX, kRestY - 4, 1);
        const u32 rec = t.placed(c.state, kX);
        put_byte(t.s.g, rec + kObjSubState, 1);  // past its first run
        put_byte(t.s.g, rec + kObjStateTimer, 60);
        put_byte(t.s.g, rec + kObjStance, c.state == kGunnerStateHop ? 0 : 1);
        ASSERT_TRUE(t.frames(3)) << t.s.run.failure();
        const auto fx = records_in(t.s.g, kPoolFx);
        const auto drops = records_in(t.s.g, kPoolP4);
        if (c.destroyed) {
            EXPECT_EQ(t.s.run.changes(rec, "in_use"), (Changes{{0, 1}, {1, 0}}));
            EXPECT_EQ(byte_at(t.s.g, kStageEntry), kLinkSpent);
            ASSERT_EQ(fx.size(), 1u);
            EXPECT_EQ(fx[0], (PoolRecord{kX, kRestY, 0, 0}));
            ASSERT_EQ(t.s.run.heard("burst").size(), 1u);
            EXPECT_EQ(t.s.run.heard("burst")[0].frame, 1u);
            EXPECT_EQ(t.s.run.heard("burst")[0].a[0], rec);
            EXPECT_EQ(t.s.run.heard("burst")[0].a[1], 0u);
            ASSERT_EQ(drops.size(), 1u);
            EXPECT_EQ(drops[0], (PoolRecord{kX, kRestY, 0, 0}));
        } else {
            EXPECT_EQ(t.s.run.value(2, rec, "in_use"), 1);
            EXPECT_EQ(t.s.run.value(2, rec, "life"), c.life);
            EXPECT_EQ(byte_at(t.s.g, kStageEntry), 1);
            EXPECT_TRUE(fx.empty());
            EXPECT_TRUE(drops.empty());
            EXPECT_TRUE(t.s.run.heard("burst").empty());
        }
    }
}

TEST(GunnerBehaviour, TouchHurtsThePlayerAndLeavingTheWindowReleasesIt)
{
    {
        Gunner t;
        t.s.place_player(162, kRestY);
        const u32 rec = t.placed(kGunnerStateIdle, 160);
        ASSERT_TRUE(t.frames(1)) << t.s.run.failure();
        EXPECT_EQ(byte_at(t.s.g, kPlayerRecord + kObjLife), kEnemyPlayerLife - kGunnerDamage);
        EXPECT_EQ(t.s.run.value(0, rec, "in_use"), 1);
    }
    // The widened window: camera - 56 <= x <= camera + 376 (the camera at 0).
    struct Case {
        i32 x;
        bool kept;
    };
    for (const Case& c : {Case{-57, false}, Case{-50, true}, Case{370, true}, Case{380, false}}) {
        SCOPED_TRACE(c.x);
        Gunner t;
        const u32 rec = t.placed(kGunnerStateIdle, c.x);
        ASSERT_TRUE(t.frames(1)) << t.s.run.failure();
        EXPECT_EQ(t.s.run.value(0, rec, "in_use"), c.kept ? 1 : 0);
        EXPECT_EQ(byte_at(t.s.g, kStageEntry), c.kept ? 1 : kLinkSpawnAgain);
    }
}

TEST(GunnerBehaviour, LosingTheFloorOverridesTheStepsOwnEnd)
{
    struct Case {
        const char* name;
        u8 state;
        u8 timer;   // +81 before the run
        u8 to;
    };
    const Case cases[] = {{"idle, its count ending", kGunnerStateIdle, 1, kGunnerStateFall},
                          {"idle", kGunnerStateIdle, 50, kGunnerStateFall},
                          {"pause, its count ending", kGunnerStatePause, 1, kGunnerStateDrop},
                          {"settle", kGunnerStateSettle, 0, kGunnerStateDrop},
                          {"walk", kGunnerStateWalk, 50, kGunnerStateDrop},
                          {"walk, its count ending: the firing state wins", kGunnerStateWalk, 1, kGunnerStateShoot},
                          {"shoot", kGunnerStateShoot, 0, kGunnerStateDrop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gunner t(std::string(8, '#') + "...." + std::string(6, '#'));  // columns 8-11 open
        const u32 rec = t.placed(c.state, 152);
        put_byte(t.s.g, rec + kObjSubState, 1);
        put_byte(t.s.g, rec + kObjStateTimer, c.timer);
        put_byte(t.s.g, rec + kObjQueuedState, kGunnerStateHop);
        ASSERT_TRUE(t.frames(1)) << t.s.run.failure();
        EXPECT_EQ(t.s.run.value(0, rec, "state"), c.to);
        EXPECT_EQ(t.s.run.value(0, rec, "sub2"), 0);
    }
}

TEST(GunnerBehaviour, DropsOffALedgeFallsBouncesAndSlides)
{
    struct Case {
        const char* name;
        u8 flip;
        i32 x;
        i32 way;
    };
    // The platform: row 8, columns 4-8 (x 64-143); the gunner at its edge facing out.
    // Out 8 pixels, its box (6 each way) is clear of the platform.
    const Case cases[] = {{"facing right", kFlipX, 143, 1}, {"facing left", 0, 65, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = open_rows();
        rows[2] = std::string(4, '.') + std::string(5, '#') + std::string(9, '.');
        Gunner t(std::string(18, '#'), rows);
        const u32 rec = t.placed(kGunnerStateDrop, c.x, kPlatformRestY, c.flip);
        ASSERT_TRUE(t.frames(40)) << t.s.run.failure();
        // Run 1 starts animation 2; run 2 meets its end mark and steps off: 8 pixels out and
        // 16 down, fractions kept.
        EXPECT_EQ(t.s.run.value(0, rec, "sub2"), 1);
        EXPECT_EQ(t.s.run.value(0, rec, "air"), 1);
        EXPECT_EQ(t.s.run.value(1, rec, "sub2"), 2);
        EXPECT_EQ(t.s.run.value(1, rec, "x16"), static_cast<i64>(c.x + 8 * c.way) << 16);
        EXPECT_EQ(t.s.run.value(1, rec, "y16"), static_cast<i64>(kPlatformRestY + 16) << 16);
        EXPECT_EQ(t.s.run.value(1, rec, "vx"), c.way * 0xC000);
        // Fall run k (frame k + 1): vy = -2 - k/4, y = start + 2k + k(k+1)/8 until the box
        // reaches the floor (y + 8 >= 160): k = 6 (from 135: 135 + 17.25).
        for (i64 k = 1; k <= 5; ++k) {
            EXPECT_EQ(t.s.run.value(1 + k, rec, "vy"), -0x20000 - 0x4000 * k) << k;
            EXPECT_EQ(t.s.run.value(1 + k, rec, "y16"),
                      (static_cast<i64>(kPlatformRestY + 16) << 16) + 0x20000 * k + 0x2000 * k * (k + 1))
                << k;
            EXPECT_EQ(t.s.run.value(1 + k, rec, "x16"), (static_cast<i64>(c.x + 8 * c.way) << 16) + c.way * 0xC000 * k)
                << k;
        }
        const Changes subs = t.s.run.changes(rec, "sub2");
        ASSERT_GE(subs.size(), 3u);
        EXPECT_EQ(subs[2], (std::pair<u32, i64>{7, 3}));  // landed in fall run 6
        EXPECT_EQ(t.s.run.value(7, rec, "vy"), 0x20000);
        EXPECT_EQ(t.s.run.value(7, rec, "anim"), kGunnerAnimLand);
        // Animation 7's end mark on the landing's 20th step (frame 27): the pause
        // with the walk queued, the air flag down.
        const Changes states = t.s.run.changes(rec, "state");
        ASSERT_GE(states.size(), 2u);
        EXPECT_EQ(states[1], (std::pair<u32, i64>{27, kGunnerStatePause}));
        EXPECT_EQ(t.s.run.value(27, rec, "queued"), kGunnerStateWalk);
        EXPECT_EQ(t.s.run.value(27, rec, "air"), 0);
        EXPECT_EQ(t.s.run.value(27, rec, "sub3"), 0);
        // It slid on at its speed all along the landing.
        EXPECT_EQ(t.s.run.value(26, rec, "x16"), (static_cast<i64>(c.x + 8 * c.way) << 16) + c.way * 0xC000 * 25);
    }
}

TEST(GunnerBehaviour, FallsStraightDownCappedAtSixPixelsThenHops)
{
    struct Case {
        const char* name;
        i32 y;
        u32 lands_in;  // the run whose box reaches the floor: y + k(k+1)/8 + 8 >= 160
    };
    const Case cases[] = {{"51 pixels", 100, 20}, {"191 pixels, past the cap", -40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gunner t;
        const u32 rec = t.placed(kGunnerStateFall, 120, c.y);
        ASSERT_TRUE(t.frames(80)) << t.s.run.failure();
        u32 lands = 0;
        i64 y = static_cast<i64>(c.y) << 16, vy = 0, ay = 0x4000;
        for (u32 k = 1; k <= 80 && lands == 0; ++k) {
            // The move takes the speed before the cap; the cap holds it from then on.
            vy -= ay;
            y -= vy;
            if (vy < -0x60000) {
                vy = -0x60000;
                ay = 0;
            }
            if ((y >> 16) + kBoxHalfHeight >= kThrownFloorTop) {
                lands = k;
                break;
            }
            EXPECT_EQ(t.s.run.value(k - 1, rec, "vy"), vy) << k;
            EXPECT_EQ(t.s.run.value(k - 1, rec, "y16"), y) << k;
        }
        if (c.lands_in != 0) {
            EXPECT_EQ(lands, c.lands_in);
        }
        const Changes states = t.s.run.changes(rec, "state");
        ASSERT_GE(states.size(), 2u);
        EXPECT_EQ(states[0], (std::pair<u32, i64>{0, kGunnerStateFall}));
        EXPECT_EQ(states[1], (std::pair<u32, i64>{lands - 1, kGunnerStateHop}));
        EXPECT_EQ(t.s.run.value(lands - 1, rec, "air"), 0);
        EXPECT_EQ(t.s.run.value(0, rec, "x16"), 120 << 16);
        EXPECT_EQ(t.s.run.value(0, rec, "vx"), 0);
    }
}

// State 4 called alone, the animation services and the floor check stood in: its first frame
// sets sub-state 1 and animation 5; every frame steps it; at the end-marked frame state 1 with
// sub-state 0; the floor check last in every frame.
TEST(GunnerBehaviour, TheSettleStatePlaysItsAnimationOnceThenIdles)
{
    struct Case {
        u8 sub;
        u16 frame; // as the step leaves it
        u8 state_after, sub_after;
        bool sets;
    } const cases[] = {{0, 0x0501, 4, 1, true},
                       {0, 0x8502, 1, 0, true},
                       {1, 0x0503, 4, 1, false},
                       {1, 0x8504, 1, 0, false},
                       {3, 0x0000, 4, 3, false}};
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 22);
    const Case* now = nullptr;
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep, 0, 0, [&](CPUState*) { g.put_half(rec + kObjFrame, now->frame); });
    g.record_calls(kGunnerFloorCheck);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.sub} << " " << std::hex << c.frame);
        now = &c;
        g.forget_calls();
        put_byte(g, rec + kObjState, kGunnerStateSettle);
        put_byte(g, rec + kObjSubState, c.sub);
        ASSERT_EQ(g.call(kGunnerSettle, {rec}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kObjState), c.state_after);
        EXPECT_EQ(byte_at(g, rec + kObjSubState), c.sub_after);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), c.sets ? 1u : 0u);
        if (c.sets) {
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], kGunnerAnimSettle);
        }
        EXPECT_EQ(g.calls_of(kObjAnimStep).size(), 1u);
        ASSERT_EQ(g.calls_of(kGunnerFloorCheck).size(), 1u);
        EXPECT_EQ(g.calls_of(kGunnerFloorCheck)[0].a[0], rec);
    }
}

// The drop's fall step alone, the move and the map stood in: a fall past -6 pixels a frame
// held at -0x60000 with gravity off, one at the limit or slower kept; on the floor sub-state 3,
// animation 7 and the hop at 2 pixels a frame under gravity.
TEST(GunnerBehaviour, TheDropsFallStepCapsAndLands)
{
    struct Case {
        i32 vy;
        u8 contact;
        i32 vy_after, ay_after;
        u8 sub_after;
    } const cases[] = {
        {-0x60001, 0, -0x60000, 0, 2},        {-0x60000, 0, -0x60000, 0x1234, 2},   {-0x10000, 0, -0x10000, 0x1234, 2},
        {-0x70000, 0x80, 0x20000, 0x4000, 3}, {-0x20000, 0x80, 0x20000, 0x4000, 3}, {-0x70000, 0x7F, -0x60000, 0, 2},
    };
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 23);
    const Case* now = nullptr;
    g.record_calls(kObjMoveGravity);
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjMapCollide, 0, 0, [&](CPUState*) { put_byte(g, rec + kObjMapContact, now->contact); });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vy << " " << int{c.contact});
        now = &c;
        g.forget_calls();
        put_byte(g, rec + kObjSubState, 2);
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(rec + kObjAy, 0x1234);
        ASSERT_EQ(g.call(kGunnerDropFall, {rec}), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), c.vy_after);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjAy)), c.ay_after);
        EXPECT_EQ(byte_at(g, rec + kObjSubState), c.sub_after);
        EXPECT_EQ(g.calls_of(kObjAnimSet).size(), c.sub_after == 3 ? 1u : 0u);
        if (c.sub_after == 3) {
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], kGunnerAnimLand);
        }
    }
}

TEST(GunnerBehaviour, FloorCheckCostsItsBlocksLessItsLoads)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 7);
    g.record_calls(kObjMapCollide);
    g.time_loads(false);
    for (int i = 0; i < 2; ++i) {
        put_byte(g, rec + kObjMapContact, kContactFloor);
        put_byte(g, rec + kObjState, 5);
        ASSERT_EQ(g.call(kGunnerFloorCheck, {rec}), End::Returned);
    }
    // The call, the contact test, the exit; three loads (the contact byte, ra, s0).
    EXPECT_EQ(g.cycles(), instructions_of({{0x80123120, 0x80123134}, {0x80123134, 0x80123144}, {0x80123150, 0x80123164}}) - 3);
    EXPECT_EQ(byte_at(g, rec + kObjState), 5);
    ASSERT_EQ(g.calls_of(kObjMapCollide).size(), 2u);
    EXPECT_EQ(g.calls_of(kObjMapCollide)[1].a[0], rec);
    EXPECT_EQ(g.calls_of(kObjMapCollide)[1].ra, 0x80123134u);
}

TEST(GunnerBehaviour, ResumesInTheFrameRoutineAsWithout)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 7);
    constexpr u32 kHandler = 0x80068500;
    for (const u32 callee : {kHandler, kFxSpawnAt, kFxBurstRandom, kSpawnWeightedRandom, kObjFreeMarkLink,
                             kObjHitPlayer, kObjVisibleUpdate, kObjFreeClearLink})
        g.record_calls(callee);
    g.put_word(kGunnerStates + 4 * 1, kHandler);
    const std::vector<u32> starts = {0x8012291C, 0x8012295C, 0x80122970, 0x8012297C, 0x80122988, 0x80122990,
                                     0x801229A0, 0x801229A8, 0x801229B0, 0x801229C0};
    const auto missed = check_resumes(g, starts, 3, [&](size_t i) {
        g.record_calls(kObjHitBySecondPool, 0, i == 0 ? kHitDestroyed : 2);
        g.record_calls(kObjOnScreen, 0, i == 2 ? 1 : 0);
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjState, 1);
        put_byte(g, rec + kObjStance, static_cast<u8>(i & 1));
        EXPECT_EQ(g.call(kGunnerUpdate, {rec}), End::Returned);
        std::string left = g.bytes(rec, 96);
        for (const u32 callee : {kHandler, kFxSpawnAt, kObjFreeMarkLink, kObjFreeClearLink, kObjHitPlayer}) {
            left += std::to_string(g.calls_of(callee).size()) + ",";
            for (const auto& call : g.calls_of(callee))
                left += std::to_string(call.a[0]) + "/" + std::to_string(call.ra) + ",";
        }
        g.forget_calls();
        return left;
    });
    EXPECT_TRUE(missed.empty()) << missed.size();
}

} // namespace
} // namespace gametest
