// The second pool's kinds 16 to 19 through the behaviours' runner: the build-up shot charging
// in place at its attach point with its hitbox following the frame tag, flying from tag 9 on,
// hit-tested again after every hit (an effect at the impact, no lost move) and freed out of
// view with the live count given back; the straight, falling and table-direction shots
// flying by their speeds (and with layer 0's step), ended by a hit with their effect at their
// own position, or freed out of view. Positions, frames, effects and fields are worked out
// here from the speeds, the gravity, the quarter sine and the view.
#include <gtest/gtest.h>

#include "tests/translated_game/attack_object_fixtures.h"
#include "tests/translated_game/solid_fixtures.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot9 = 0x2C40, kSlot44 = 0x3300;
constexpr u8 kPalette44 = 0x5A;
constexpr RecordField kFieldHitbox{"hitbox", kObjHitbox, 4, false};
constexpr RecordField kFieldLatch{"latch", kObjHitLock, 1, false};

struct ShotStage {
    GameMachine g;
    BehaviourRunner run{g};
    DrawnRecords drawn{run};

    ShotStage()
    {
        put_camera(g, 0, 0);
        put_quarter_sine(g);
        g.put_half(kBankSlot9, kSlot9);
        g.put_half(kAimedShotSlot, kSlot44);
        put_byte(g, kAimedShotPaletteByte, kPalette44);
        put_byte(g, kLayerRecord0 + kLayerMode, 0);
        // The charge: ten one-tick frames whose script bytes are the tags 0-9, the last held.
        BankAnimation charge{kBuildUpShotAnimCharge, {}};
        for (u8 t = 0; t < 10; ++t)
            charge.entries.push_back({static_cast<u16>(0x330 + t), static_cast<u8>(t == 9 ? 0 : 1), t});
        put_scripts(g, kBank9, {charge, held_animation(kBank9, kBuildUpShotAnimFly), held_animation(kBank9, kQuickShotAnim),
                             held_animation(kBank9, kDropShotAnim)});
        put_scripts(g, kAimedShotBank, {held_animation(kAimedShotBank, kAimedShotAnim)});
        put_words(g, kBuildUpShotStates,
                  {kBuildUpShotSetUp, kBuildUpShotRun, kBuildUpShotHit, kBuildUpShotHit, kBuildUpShotHit});
        put_words(g, kQuickShotStates, {kQuickShotSetUp, kQuickShotFlight, kQuickShotHit, kQuickShotHit, kQuickShotHit});
        put_words(g, kDropShotStates, {kDropShotSetUp, kDropShotFall, kDropShotHit, kDropShotHit, kDropShotHit});
        put_words(g, kAimedShotStates,
                  {kAimedShotSetUp, kAimedShotFlight, kAimedShotHit, kAimedShotHit, kAimedShotHit});
        const u8 directions[4] = {0, 64, 160, 200};
        for (u8 i = 0; i < 4; ++i)
            put_byte(g, kAimedShotDirections + i, directions[i]);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 16, kBuildUpShotFrame);
        run.set_kind(kRunSecondPool, 17, kQuickShotFrame);
        run.set_kind(kRunSecondPool, 18, kDropShotFrame);
        run.set_kind(kRunSecondPool, 19, kAimedShotFrame);
        stand_in_attach(run);
        run.listen(kSfxPlay, "sfx_play");
    }
};

// ---- Kind 16 ----

// Facing right (then left): set up at the attach point 2 pixels ahead with its sound and its
// spark, charging in place through the ten tag hitboxes, flying 8 a frame from the tag-9
// frame on; hit in frame 14 it leaves one effect at the impact and flies on with the latch
// cleared; freed in the first frame out of view with the count lowered once.
TEST(BuildUpShotBehaviour, ChargesInPlaceFliesThroughHitsAndGivesItsCountBackOutOfView)
{
    struct Case {
        u8 flip;
        u8 live;  // the count before: 0 wraps to 255
    } const cases[] = {{0x40, 3}, {0x00, 0}, {0xC0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << int(c.flip));
        ShotStage s;
        GameMachine& g = s.g;
        constexpr i32 kPx = 100, kPy = 120;
        put_player_at(g, kPx, kPy, c.flip);
        put_byte(g, kStraightShotLive, c.live);
        const u32 shot = s.run.spawn(kRunSecondPool, {.kind = 16, .x = 0, .y = 0});
        s.run.watch(shot, {kFieldInUse, kFieldState, kFieldXFixed, kFieldY, kFieldHitbox, kFieldLatch});
        constexpr u32 kHitFrame = 14;
        constexpr i16 kImpactX = 150, kImpactY = 101;
        s.run.after_pools([&](u32 f) {
            if (f + 1 == kHitFrame)
                put_hit(g, shot, 3, kImpactX, kImpactY);
        });
        ASSERT_TRUE(s.run.run({{60, 0}})) << s.run.failure();

        const i32 dir = c.flip != 0 ? 1 : -1;
        const i32 x0 = attach_x(kPx, c.flip) + 2 * dir;
        // Frame 0 the set-up, 1-9 the charge (tag f), from 10 on 8 pixels a frame.
        u32 gone = 0;
        for (u32 f = 0; f < 60 && gone == 0; ++f) {
            const i32 x = x0 + (f >= 10 ? 8 * dir * static_cast<i32>(f - 9) : 0);
            if (!in_view(x, attach_y(kPy))) {
                gone = f;
                break;
            }
            EXPECT_EQ(s.run.value(f, shot, "x16"), i64{x} << 16) << "frame " << f;
            EXPECT_EQ(s.run.value(f, shot, "y"), attach_y(kPy)) << "frame " << f;
            // The hit is written after the pools of the frame before it (and kept with it).
            const bool hit_written = f + 1 == kHitFrame;
            EXPECT_EQ(s.run.value(f, shot, "state"), hit_written ? 3 : 1) << "frame " << f;
            EXPECT_EQ(s.run.value(f, shot, "hitbox"), kBuildUpShotHitboxes + 4 * std::min<u32>(f, 9)) << "frame " << f;
            EXPECT_EQ(s.run.value(f, shot, "latch"), hit_written ? 1 : 0) << "frame " << f;
            EXPECT_TRUE(s.drawn.drawn(f, shot)) << "frame " << f;
        }
        ASSERT_NE(gone, 0u);
        EXPECT_EQ(s.run.value(gone, shot, "in_use"), 0);
        EXPECT_EQ(s.run.value(gone - 1, shot, "in_use"), 1);
        EXPECT_EQ(byte_at(g, kStraightShotLive), static_cast<u8>(c.live - 1));
        EXPECT_EQ(first_arguments(s.run.heard("sfx_play")), (std::vector<std::pair<u32, u32>>{{0, kBuildUpShotSfx}}));
        // The spark in frame 0, the one effect of the hit in frame 14.
        EXPECT_EQ(records_in(g, kPoolP3), (std::vector<PoolRecord>{{x0, attach_y(kPy), 1, kBuildUpShotSpark}}));
        EXPECT_EQ(records_in(g, kPoolFx), (std::vector<PoolRecord>{{kImpactX, kImpactY, 10, kShotHitEffect}}));
    }
}

TEST(BuildUpShotBehaviour, SetUpWritesItsFields)
{
    ShotStage s;
    GameMachine& g = s.g;
    put_player_at(g, 100, 120, 0x40);
    const u32 shot = s.run.spawn(kRunSecondPool, {.kind = 16});
    put_byte(g, shot + kObjHitLock, 1);
    ASSERT_TRUE(s.run.run({{1, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(g, shot + kObjDrawLayer), kBuildUpShotLayer);
    EXPECT_EQ(byte_at(g, shot + kObjAnimBank), kBank9);
    EXPECT_EQ(byte_at(g, shot + kObjPalette), kBuildUpShotPalette);
    EXPECT_EQ(byte_at(g, shot + kObjLife), kShotHitLife);
    EXPECT_EQ(byte_at(g, shot + kObjDamageClass), kBuildUpShotColumn);
    EXPECT_EQ(byte_at(g, shot + kObjHitLock), 0);
    EXPECT_EQ(byte_at(g, shot + kObjFlip), 0x40);
    EXPECT_EQ(g.half(shot + kObjVramSlot), kSlot9);
    EXPECT_EQ(g.word(shot + kObjVx), kShotFlightSpeed);
    EXPECT_EQ(g.half(shot + kObjFrame), 0x330);
}

// An enemy in the flying shot's way, struck by the second pool's own hit test after the pools
// every frame: each frame the boxes meet it is hit (outcome 2 while the enemy has life), the
// next frame leaves one effect at the hot spot the hit wrote and flies on with the latch
// cleared, so that it is hit again in the same frame's test while the boxes still meet; the
// shot's path is never changed by the hits.
TEST(BuildUpShotBehaviour, PassesThroughAnEnemyHitByTheSecondPoolsHitTestEveryFrameItOverlaps)
{
    ShotStage s;
    GameMachine& g = s.g;
    constexpr i32 kPx = 100, kPy = 120;
    constexpr u32 kEnemy = 0x8015B174 + 96 * 5;
    constexpr u32 kEnemyRow = 0x801E0100;
    constexpr u8 kLife = 30;
    const Box shot_box{4, 2, 0, 0}, enemy_box{10, 8, 0, 0};
    put_player_at(g, kPx, kPy, 0x40);
    g.record_calls(kSfxPlayPanned);
    for (u32 t = 0; t < 10; ++t)
        g.put_bytes(kBuildUpShotHitboxes + 4 * t, std::string{shot_box.w, shot_box.h, shot_box.ox, shot_box.oy});
    constexpr i32 kEnemyX = 250;
    put_body(g, kEnemy, kBoxesS, {kEnemyX, attach_y(kPy), {}, enemy_box});
    put_byte(g, kEnemy + kObjVisible, 1);
    put_byte(g, kEnemy + kObjLife, kLife);
    put_byte(g, kEnemy + kObjHitLock, 0);
    put_byte(g, kEnemy + kObjDamageClass, 1);
    g.put_word(kDamageTable + 4, kEnemyRow);
    g.put_bytes(kEnemyRow, std::string(16, static_cast<char>(kDamageNoEffect)));
    put_byte(g, kEnemyRow + kBuildUpShotColumn, 1);  // one life a hit
    const u32 shot = s.run.spawn(kRunSecondPool, {.kind = 16});
    s.run.watch(shot, {kFieldState, kFieldXFixed, kFieldLatch});
    std::vector<std::pair<i16, i16>> hot_spots;  // as each hit wrote it
    s.run.after_pools([&](u32) {
        EXPECT_EQ(g.call(kObjHitBySecondPool, {kEnemy}), End::Returned);
        hot_spots.push_back({s16_of(g, shot + kObjHotSpotX), s16_of(g, shot + kObjHotSpotY)});
    });
    ASSERT_TRUE(s.run.run({{30, 0}})) << s.run.failure();

    const i32 x0 = attach_x(kPx, 0x40) + 2;
    u32 hits = 0;
    std::vector<PoolRecord> effects;
    for (u32 f = 0; f < 30; ++f) {
        const i32 x = x0 + (f >= 10 ? 8 * static_cast<i32>(f - 9) : 0);
        EXPECT_EQ(s.run.value(f, shot, "x16"), i64{x} << 16) << "frame " << f;
        if (f > 0 && s.run.value(f - 1, shot, "state") >= 2)
            effects.push_back({hot_spots[f - 1].first, hot_spots[f - 1].second, 10, kShotHitEffect});
        const bool meet = axis_contact(kEnemyX, enemy_box.w, centre_of(x, 0, true), shot_box.w).contact;
        EXPECT_EQ(s.run.value(f, shot, "state"), meet ? 2 : 1) << "frame " << f;
        EXPECT_EQ(s.run.value(f, shot, "latch"), meet ? 1 : 0) << "frame " << f;
        hits += meet ? 1 : 0;
    }
    EXPECT_GE(hits, 2u) << "hit again after a hit";
    EXPECT_EQ(byte_at(g, kEnemy + kObjLife), kLife - hits);
    EXPECT_EQ(records_in(g, kPoolFx), effects);
}

// ---- Kinds 17 to 19 ----

struct Flight {
    u8 kind, param, flip;
    i32 x0, y0;
    i16 carry_x, carry_y;  // layer 0's step (mode 1), 0 0 for mode 0
    u32 hit_frame;         // 0: none
};

// What the rules give: the 16.16 position after frame f (frame 0 the set-up).
struct Flown {
    i64 x, y, vx, vy;
};
Flown flown(const Flight& c, u32 f)
{
    Flown p{i64{c.x0} << 16, i64{c.y0} << 16, 0, 0};
    const auto carry = [&] {
        p.x += i64{c.carry_x} << 16;
        p.y += i64{c.carry_y} << 16;
    };
    if (c.kind == 17)
        p.vx = c.flip != 0 ? 0x80000 : -0x80000;
    if (c.kind == 19) {
        const u8 dirs[4] = {0, 64, 160, 200};
        p.vx = velocity_component(dirs[c.param], kAimedShotSpeed);
        p.vy = velocity_component(static_cast<u8>(dirs[c.param] + 64), kAimedShotSpeed);
        p.x += p.vx;  // the set-up's first step
        p.y -= p.vy;
        carry();
    }
    for (u32 k = 1; k <= f; ++k) {
        if (c.kind == 18)
            p.vy -= kDropShotGravity;
        p.x += p.vx;
        p.y -= p.vy;
        carry();
    }
    return p;
}

TEST(ShotKindsBehaviour, FlyByTheirRulesAndEndByAHitOrOutOfView)
{
    const Flight cases[] = {
        {17, 0, 0x40, 200, 100, 0, 0, 0},  {17, 0, 0x00, 100, 100, 0, 0, 0}, {17, 0, 0x40, 100, 60, 0, 0, 6},
        {17, 0, 0x40, 100, 60, 1, -2, 0},  {18, 0, 0x40, 150, 20, 0, 0, 0},  {18, 0, 0x00, 150, 20, 0, 0, 9},
        {18, 0, 0x00, 150, 20, -3, 1, 0},  {19, 0, 0x00, 150, 150, 0, 0, 0}, {19, 1, 0x40, 150, 150, 0, 0, 0},
        {19, 2, 0x00, 150, 150, 0, 0, 0},  {19, 3, 0x00, 150, 150, 0, 0, 4}, {19, 3, 0x00, 150, 150, 2, 2, 0},
    };
    for (const Flight& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " param " << int(c.param) << " flip "
                                        << int(c.flip) << " carry " << c.carry_x << "," << c.carry_y << " hit "
                                        << c.hit_frame);
        ShotStage s;
        GameMachine& g = s.g;
        put_player_at(g, 0, 0, c.flip);
        if (c.carry_x != 0 || c.carry_y != 0) {
            put_byte(g, kLayerRecord0 + kLayerMode, 1);
            g.put_half(kLayerRecord0 + kLayerVx, static_cast<u16>(c.carry_x));
            g.put_half(kLayerRecord0 + kLayerVy, static_cast<u16>(c.carry_y));
        }
        const u32 shot = s.run.spawn(kRunSecondPool, {.kind = c.kind, .param = c.param, .x = c.x0, .y = c.y0,
                                                      .flip = static_cast<u8>(c.kind == 18 ? 0x40 : 0)});
        s.run.watch(shot, {kFieldInUse, kFieldXFixed, kFieldYFixed});
        s.run.after_pools([&](u32 f) {
            if (c.hit_frame != 0 && f + 1 == c.hit_frame)
                put_hit(g, shot, 2, 33, 44);
        });
        ASSERT_TRUE(s.run.run({{80, 0}})) << s.run.failure();
        u32 end = 0;
        for (u32 f = 0; f < 80; ++f) {
            if (c.hit_frame != 0 && f == c.hit_frame) {
                end = f;
                break;
            }
            const Flown p = flown(c, f);
            if (!in_view(static_cast<i32>(p.x >> 16), static_cast<i32>(p.y >> 16))) {
                end = f;
                break;
            }
            EXPECT_EQ(s.run.value(f, shot, "x16"), p.x) << "frame " << f;
            EXPECT_EQ(s.run.value(f, shot, "y16"), p.y) << "frame " << f;
            EXPECT_EQ(s.run.value(f, shot, "in_use"), 1) << "frame " << f;
            EXPECT_TRUE(s.drawn.drawn(f, shot)) << "frame " << f;
        }
        ASSERT_NE(end, 0u) << "never ended";
        EXPECT_EQ(s.run.value(end, shot, "in_use"), 0) << "frame " << end;
        EXPECT_FALSE(s.drawn.drawn(end, shot));
        // A hit's effect at the shot's own position (where the frame before left it), not the
        // impact point: kind 10 variant 0 for kinds 17 and 19, kind 0 for kind 18.
        std::vector<PoolRecord> effects;
        if (c.hit_frame != 0) {
            const Flown at = flown(c, c.hit_frame - 1);
            const i32 x = static_cast<i32>(at.x >> 16), y = static_cast<i32>(at.y >> 16);
            effects.push_back({x, y, static_cast<u8>(c.kind == 18 ? 0 : 10), 0});
        }
        EXPECT_EQ(records_in(g, kPoolFx), effects);
        EXPECT_EQ(s.run.heard("sfx_play").size(), 0u);
    }
}

TEST(ShotKindsBehaviour, SetUpsWriteTheirFields)
{
    struct Case {
        u8 kind;
        u8 layer, bank, palette, column, anim;
        u32 hitbox;
        u16 slot;
        u8 flip;  // after the set-up, the player's being 0x40 and the creator's 0x80
        u32 ay;
    } const cases[] = {
        {17, kQuickShotLayer, kBank9, kQuickShotPalette, kQuickShotColumn, kQuickShotAnim, kQuickShotHitbox, kSlot9,
         0x40, 0x1111},
        {18, kDropShotLayer, kBank9, kDropShotPalette, kDropShotColumn, kDropShotAnim, kDropShotHitbox, kSlot9, 0x80,
         kDropShotGravity},
        {19, kAimedShotLayer, kAimedShotBank, kPalette44, kAimedShotColumn, kAimedShotAnim, kAimedShotHitbox, kSlot44,
         0x00, 0x1111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        ShotStage s;
        GameMachine& g = s.g;
        put_player_at(g, 0, 0, 0x40);
        const u32 shot = s.run.spawn(kRunSecondPool, {.kind = c.kind, .x = 100, .y = 100, .flip = 0x80});
        put_byte(g, shot + kObjSubState, 7);
        put_byte(g, shot + kObjHitLock, 1);
        g.put_word(shot + kObjAy, 0x1111);
        ASSERT_TRUE(s.run.run({{1, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(g, shot + kObjState), 1);
        EXPECT_EQ(byte_at(g, shot + kObjSubState), 0);
        EXPECT_EQ(byte_at(g, shot + kObjDrawLayer), c.layer);
        EXPECT_EQ(byte_at(g, shot + kObjAnimBank), c.bank);
        EXPECT_EQ(byte_at(g, shot + kObjPalette), c.palette);
        EXPECT_EQ(byte_at(g, shot + kObjDamageClass), c.column);
        EXPECT_EQ(byte_at(g, shot + kObjAnimNumber), c.anim);
        EXPECT_EQ(byte_at(g, shot + kObjLife), kShotHitLife);
        EXPECT_EQ(byte_at(g, shot + kObjHitLock), 0);
        EXPECT_EQ(g.word(shot + kObjHitbox), c.hitbox);
        EXPECT_EQ(g.half(shot + kObjVramSlot), c.slot);
        EXPECT_EQ(byte_at(g, shot + kObjFlip), c.flip);
        EXPECT_EQ(g.word(shot + kObjAy), c.ay);
    }
}

TEST(ShotKindsBehaviour, TheFrameRoutinePathsCostTheirBlocks)
{
    GameMachine g;
    const u32 shot = record_of(kPoolP2, 6);
    put_words(g, kQuickShotStates, {kObjMoveX, kObjMoveX, kObjMoveX, kObjMoveX, kObjMoveX});
    g.record_calls(kObjMoveX);
    g.record_calls(kObjVisibleUpdate, 0, 0, [&](CPUState*) { put_byte(g, shot + kObjVisible, 1); });
    g.time_loads(false);
    put_byte(g, shot + kObjInUse, 1);
    put_byte(g, shot + kObjState, 1);
    for (u32 pass = 0; pass < 2; ++pass)
        ASSERT_EQ(g.call(kQuickShotFrame, {shot}), End::Returned);
    // The state's routine, in use, the visibility, in view: five loads (state, table word, in
    // use, visible) and the two of the frame's close.
    const u64 instructions = instructions_of({{0x80119FD8, 0x8011A00C}, {0x8011A00C, 0x8011A01C},
                                              {0x8011A01C, 0x8011A024}, {0x8011A024, 0x8011A034},
                                              {0x8011A03C, 0x8011A050}});
    EXPECT_EQ(g.cycles(), instructions - 6);
    ASSERT_EQ(g.calls_of(kObjMoveX).size(), 2u);
    EXPECT_EQ(g.calls_of(kObjMoveX)[1].a[0], shot);
}

// An interrupt at each block start of the build-up shot's set-up and run leaves what the run
// without it leaves: both facings; charging at a tag below 9 and at tag 9; flying.
TEST(BuildUpShotBehaviour, SetUpAndRunResumeAtEveryBlockStart)
{
    ShotStage s;
    GameMachine& g = s.g;
    const u32 shot = record_of(kPoolP2, 4);
    const u8 flips[] = {0x40, 0};
    const auto set_up = [&](size_t k) {
        g.put_bytes(shot, std::string(96, '\0'));
        g.put_bytes(kPoolP3.base, std::string(kPoolP3.bytes(), '\0'));
        put_byte(g, shot + kObjInUse, 1);
        put_player_at(g, 100, 120, flips[k]);
        EXPECT_EQ(g.call(kBuildUpShotSetUp, {shot}), End::Returned);
        return g.bytes(shot, 96) + g.bytes(kPoolP3.base, 64);
    };
    const std::vector<u32> set_up_starts = {0x80119EA0, 0x80119EAC, 0x80119EBC, 0x80119ECC,
                                            0x80119EDC, 0x80119EE8, 0x80119EF4};
    EXPECT_EQ(check_resumes(g, set_up_starts, std::size(flips), set_up), std::vector<u32>{});

    struct Case {
        u8 phase, entry;  // the charge's entry before the step
    } const cases[] = {{0, 2}, {0, 8}, {1, 9}};
    const auto run = [&](size_t k) {
        g.put_bytes(shot, std::string(96, '\0'));
        put_byte(g, shot + kObjInUse, 1);
        put_byte(g, shot + kObjAnimBank, kBank9);
        g.put_word(shot + kObjVx, kShotFlightSpeed);
        g.put_half(shot + kObjXPixel, 150);
        EXPECT_EQ(g.call(kObjAnimSet, {shot, kBuildUpShotAnimCharge}), End::Returned);
        for (u32 i = 0; i < cases[k].entry; ++i)
            EXPECT_EQ(g.call(kObjAnimStep, {shot}), End::Returned);
        put_byte(g, shot + kBuildUpShotPhase, cases[k].phase);
        EXPECT_EQ(g.call(kBuildUpShotRun, {shot}), End::Returned);
        return g.bytes(shot, 96);
    };
    const std::vector<u32> run_starts = {0x80119F28, 0x80119F30, 0x80119F58, 0x80119F60,
                                         0x80119F6C, 0x80119F74, 0x80119F7C, 0x80119F84};
    EXPECT_EQ(check_resumes(g, run_starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
