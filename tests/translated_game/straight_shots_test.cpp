// The placement at the player's frame point, and the two straight shots run frame by frame
// through the behaviours' runner: set up at that point, flying at their speed until they
// leave the screen, moving with layer 0, and ending or flying on after the hit outcomes the
// hit handling writes. The expected positions, frames and effects are worked out here from
// the frame ranges, the speeds and the screen window.
#include <gtest/gtest.h>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/solid_fixtures.h"
#include "translated_game/second_pool_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr i32 kPlayerX = 100, kPlayerY = 120;

// The offset table's test contents, entries -60 to 120 (the frames below a base read
// before the table): a pattern no two neighbours share.
i8 offset_dx(i32 i) { return static_cast<i8>((i * 7) % 41 - 20); }
i8 offset_dy(i32 i) { return static_cast<i8>((i * 5) % 23 - 11); }

void put_offsets(GameMachine& g)
{
    for (i32 i = -60; i <= 120; ++i) {
        put_byte(g, kPlayerFrameOffsets + 2 * i, static_cast<u8>(offset_dx(i)));
        put_byte(g, kPlayerFrameOffsets + 2 * i + 1, static_cast<u8>(offset_dy(i)));
    }
}

// The index a frame reads, from the ranges as the placement is described.
i32 offset_index(u16 frame_word)
{
    const i32 f = frame_word & 0x7FFF;
    const i32 base = f < 28 ? 14 : f < 35 ? 18 : f < 77 ? 39 : f < 169 ? 122 : f < 231 ? 124 : 178;
    return f - base;
}

void put_player(GameMachine& g, u8 flip, u16 frame)
{
    g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(kPlayerX));
    g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(kPlayerY));
    put_byte(g, kPlayerRecord + kObjFlip, flip);
    g.put_half(kPlayerRecord + kObjFrame, frame);
}

TEST(PlayerFrameAttachment, PutsTheObjectAtTheFramesOffsetMirroredByTheFacingBitAlone)
{
    struct Case {
        u16 frame;
        u8 flip;
    };
    const Case cases[] = {
        {0, 0x40},    {13, 0},      {14, 0x40},    {27, 0},      {27 | 0x8000, 0}, {28, 0x40}, {34, 0},
        {35, 0x80},   {38, 0xC0},   {76, 0x40},    {77, 0},      {121, 0x40},      {168, 0},   {169, 0x40},
        {230, 0},     {231, 0x40},  {300, 0},      {0x7FFF, 0x40},
    };
    GameMachine g;
    put_offsets(g);
    const u32 object = record_of(kPoolP2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " flip " << int(c.flip));
        put_player(g, c.flip, c.frame);
        const i32 i = offset_index(c.frame);
        if (i < -60 || i > 120)
            continue;  // outside the test's table: only the index matters there (below)
        g.put_word(object + kObjX, 0x00001234);  // fractions that must stay
        g.put_word(object + kObjY, 0x00005678);
        put_byte(g, object + kObjFlip, 0x11);
        ASSERT_EQ(g.call(kAttachToPlayerFrame, {object}), End::Returned);
        const i32 dx = (c.flip & 0x40) != 0 ? offset_dx(i) : -offset_dx(i);
        EXPECT_EQ(static_cast<i16>(g.half(object + kObjXPixel)), kPlayerX + dx);
        EXPECT_EQ(static_cast<i16>(g.half(object + kObjYPixel)), kPlayerY + offset_dy(i));
        EXPECT_EQ(g.half(object + kObjX), 0x1234);
        EXPECT_EQ(g.half(object + kObjY), 0x5678);
        EXPECT_EQ(byte_at(g, object + kObjFlip), 0x11);
    }
    // Frame 0x7FFF reads entry 0x7FFF - 178 far past the table: the bytes there are read as
    // they are.
    put_player(g, 0x40, 0x7FFF);
    const u32 far = kPlayerFrameOffsets + 2 * (0x7FFF - 178);
    put_byte(g, far, 9);
    put_byte(g, far + 1, 0xF9);
    ASSERT_EQ(g.call(kAttachToPlayerFrame, {object}), End::Returned);
    EXPECT_EQ(static_cast<i16>(g.half(object + kObjXPixel)), kPlayerX + 9);
    EXPECT_EQ(static_cast<i16>(g.half(object + kObjYPixel)), kPlayerY - 7);
}

TEST(PlayerFrameAttachment, FirstRangeFacingRightCostsItsBlocksLessItsLoads)
{
    GameMachine g;
    put_offsets(g);
    put_player(g, 0x40, 20);
    const u32 object = record_of(kPoolP2, 0);
    g.time_loads(false);
    ASSERT_EQ(g.call(kAttachToPlayerFrame, {object}), End::Returned);
    ASSERT_EQ(g.call(kAttachToPlayerFrame, {object}), End::Returned);
    // The frame's range test, its base, the pair read, the facing way, the two stores; six
    // loads (frame, dx, dy, flip, x, y).
    const u64 instructions = instructions_of({{0x80115A1C, 0x80115A30}, {0x80115A30, 0x80115A38},
                                              {0x80115A8C, 0x80115AE4}, {0x80115AE4, 0x80115AEC},
                                              {0x80115AF0, 0x80115B08}});
    EXPECT_EQ(g.cycles(), instructions - 6);
}

// ---- The shots through the runner ----

constexpr u32 kScriptLists = 0x80041000;  // a list of 64 script words a bank
constexpr u32 kScripts = 0x80042000;      // one still entry an animation

// Banks 2 and 9: animation n shows frame 0x100 × bank + n and never steps on.
void put_still_banks(GameMachine& g)
{
    for (u32 bank : {2u, 9u}) {
        const u32 list = kScriptLists + 0x100 * bank;
        g.put_word(kAnimBankTable + 4 * bank, list);
        for (u32 n = 0; n < 64; ++n) {
            const u32 script = kScripts + 0x400 * bank + 4 * n;
            g.put_word(list + 4 * n, script);
            g.put_bytes(script, anim_script_bytes({{static_cast<u16>(0x100 * bank + n), 0, 0}}));
        }
    }
}

struct ShotStage {
    GameMachine g;
    BehaviourRunner run{g};
    u32 shot = 0;

    ShotStage(u8 kind, u8 param, bool fast, u8 flip, u16 frame)
    {
        put_offsets(g);
        put_still_banks(g);
        put_player(g, flip, frame);
        g.put_half(kCameraX, 0);
        g.put_half(kCameraY, 0);
        put_byte(g, kLayerRecord0 + kLayerMode, 0);
        put_byte(g, kShotVariantFlag, fast ? 1 : 0);
        put_byte(g, kBankPalette2, 0x2A);
        put_byte(g, kBankPalette9, 0x39);
        g.put_half(kBankSlot2, 0x0222);
        g.put_half(kBankSlot9, 0x0999);
        const u32 states[2][5] = {{kShot1SetUp, kShot1Flight, kShot1Struck, kShot1Code129, kShot1Defeated},
                                  {kShot2SetUp, kShot2Flight, kShot2Struck, kShot2Code129, kShot2Defeated}};
        for (u32 s = 0; s < 5; ++s) {
            g.put_word(kShot1States + 4 * s, states[0][s]);
            g.put_word(kShot2States + 4 * s, states[1][s]);
        }
        put_byte(g, kStraightShotLive, 1);  // the fire routine counted it
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 0, kShot1Frame);
        run.set_kind(kRunSecondPool, 1, kShot2Frame);
        shot = run.spawn(kRunSecondPool, {.kind = kind, .param = param, .x = 0, .y = 0});
        run.watch(shot, {kFieldInUse, kFieldState, kFieldX, kFieldY, kFieldVx, kFieldHitFlag, kFieldFlip});
        run.listen(kSfxPlay, "sfx");
    }
};

struct Flight {
    const char* name;
    u8 kind, param;
    bool fast;
    u8 flip;
    u16 frame;
    i16 shift_x = 0, shift_y = 0;  // layer 0's shift each frame, with its mode 1
    // What the set-up gives.
    u8 bank, palette, layer, column, anim;
    u32 hitbox;
    u8 launch_variant;
    u32 sound;
};

TEST(StraightShotBehaviour, FliesFromTheFramePointAtItsSpeedUntilItLeavesTheScreen)
{
    const Flight cases[] = {
        {"shot 1 slow right", 0, 0, false, 0x40, 20, 0, 0, 2, 0x2A, 4, 0, 15, kShot1Hitbox, 0, 24},
        {"shot 1 fast left", 0, 0, true, 0x00, 50, 0, 0, 9, 19, 4, 0, 61, kShot1Hitbox, 5, 24},
        {"shot 1 vertical flip only: mirrored start, flies right", 0, 0, false, 0x80, 100, 0, 0, 2, 0x2A, 4, 0,
         15, kShot1Hitbox, 0, 24},
        {"shot 1 fast with layer 0 moving", 0, 0, true, 0x40, 30, 3, -2, 9, 19, 4, 0, 61, kShot1Hitbox, 5, 24},
        {"shot 2 form A slow right", 1, 0, false, 0x40, 170, 0, 0, 9, 0x39, 3, 1, 6, kShot2HitboxA, 1, 27},
        {"shot 2 form B fast left", 1, 7, true, 0x00, 231, 0, 0, 9, 0x39, 3, 2, 4, kShot2HitboxB, 2, 28},
    };
    for (const Flight& c : cases) {
        SCOPED_TRACE(c.name);
        ShotStage s(c.kind, c.param, c.fast, c.flip, c.frame);
        if (c.shift_x != 0 || c.shift_y != 0) {
            put_byte(s.g, kLayerRecord0 + kLayerMode, 1);
            s.g.put_half(kLayerRecord0 + kLayerVx, static_cast<u16>(c.shift_x));
            s.g.put_half(kLayerRecord0 + kLayerVy, static_cast<u16>(c.shift_y));
        }
        if (c.kind == 1 && c.param != 0)
            s.run.listen(kRngNext, "rng", 0x03);  // low nibble below 8: sound 28
        const i32 i = offset_index(c.frame);
        const i32 dir = c.flip != 0 ? 1 : -1;
        const i32 x0 = kPlayerX + ((c.flip & 0x40) != 0 ? offset_dx(i) : -offset_dx(i)) + (c.kind == 1 ? 2 * dir : 0);
        const i32 y0 = kPlayerY + offset_dy(i);
        const i32 step = dir * (c.fast ? 8 : 6) + c.shift_x;
        // Off screen once x leaves (camera - 32, camera + 352): the frame that frees it.
        i32 gone = 1;
        while (x0 + gone * step > -32 && x0 + gone * step < 352)
            ++gone;
        ASSERT_TRUE(s.run.run({{static_cast<u32>(gone + 2), 0}})) << s.run.failure();

        for (i32 k = 0; k <= gone; ++k) {
            EXPECT_EQ(s.run.value(k, s.shot, "x"), x0 + k * step) << "frame " << k;
            EXPECT_EQ(s.run.value(k, s.shot, "y"), y0 + k * c.shift_y) << "frame " << k;
        }
        EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 1}, {static_cast<u32>(gone), 0}}));
        EXPECT_EQ(s.run.changes(s.shot, "state"), (Changes{{0, 1}, {static_cast<u32>(gone), 0}}));
        EXPECT_EQ(s.run.value(0, s.shot, "vx"), dir * static_cast<i64>(c.fast ? 0x80000 : 0x60000));
        EXPECT_EQ(s.run.value(0, s.shot, "flip"), c.flip);
        EXPECT_EQ(byte_at(s.g, kStraightShotLive), 0);
        ASSERT_EQ(s.run.heard("sfx").size(), 1u);
        EXPECT_EQ(s.run.heard("sfx")[0].frame, 0u);
        EXPECT_EQ(s.run.heard("sfx")[0].a[0], c.sound);
        // The set-up's fields.
        EXPECT_EQ(byte_at(s.g, s.shot + kObjAnimBank), c.bank);
        EXPECT_EQ(byte_at(s.g, s.shot + kObjPalette), c.palette);
        EXPECT_EQ(s.g.half(s.shot + kObjVramSlot), c.bank == 2 ? 0x0222 : 0x0999);
        EXPECT_EQ(byte_at(s.g, s.shot + kObjDrawLayer), c.layer);
        EXPECT_EQ(byte_at(s.g, s.shot + kObjDamageClass), c.column);
        EXPECT_EQ(byte_at(s.g, s.shot + kObjAnimNumber), c.anim);
        EXPECT_EQ(s.g.half(s.shot + kObjFrame), 0x100 * c.bank + c.anim);
        EXPECT_EQ(s.g.word(s.shot + kObjHitbox), c.hitbox);
        EXPECT_EQ(byte_at(s.g, s.shot + kObjLife), 2);
        EXPECT_EQ(byte_at(s.g, s.shot + kObjHitLock), 0);
        // The launch effect: a third-pool record at the shot's start, kind 1.
        const u32 effect = record_of(kPoolP3, 0);
        EXPECT_EQ(byte_at(s.g, effect + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, effect + kObjKind), 1);
        EXPECT_EQ(byte_at(s.g, effect + kObjParam), c.launch_variant);
        EXPECT_EQ(s.g.word(effect + kObjX), static_cast<u32>(x0) << 16);
        EXPECT_EQ(s.g.word(effect + kObjY), static_cast<u32>(y0) << 16);
        EXPECT_EQ(byte_at(s.g, effect + kObjFlip), c.flip);
    }
}

TEST(StraightShotBehaviour, FormBPicksItsSoundByTheRandomWord)
{
    const std::pair<u32, u32> cases[] = {{0x0007, 28}, {0x0008, 62}, {0x000B, 61}, {0xFFF4, 28}, {0x001E, 62}};
    for (const auto& [random, sound] : cases) {
        SCOPED_TRACE(random);
        ShotStage s(1, 1, false, 0x40, 20);
        s.run.listen(kRngNext, "rng", random);
        ASSERT_TRUE(s.run.run({{1, 0}})) << s.run.failure();
        ASSERT_EQ(s.run.heard("rng").size(), 1u);
        ASSERT_EQ(s.run.heard("sfx").size(), 1u);
        EXPECT_EQ(s.run.heard("sfx")[0].a[0], sound);
    }
}

// A hit outcome written into the state byte after frame 3, as the hit handling writes it.
TEST(StraightShotBehaviour, EndsOrFliesOnAfterEachHitOutcome)
{
    struct Case {
        const char* name;
        u8 kind, outcome;
        bool ends;
        u8 effect_variant;
    };
    const Case cases[] = {
        {"shot 1 outcome 2", 0, 2, true, 0}, {"shot 1 outcome 3", 0, 3, true, 1},
        {"shot 1 outcome 4", 0, 4, true, 0}, {"shot 2 outcome 2", 1, 2, true, 2},
        {"shot 2 outcome 3", 1, 3, true, 3}, {"shot 2 outcome 4", 1, 4, false, 2},
    };
    constexpr i16 kHitX = 140, kHitY = 111;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotStage s(c.kind, 0, false, 0x40, 20);
        s.run.after_pools([&](u32 frame) {
            if (frame != 3)
                return;
            put_byte(s.g, s.shot + kObjState, c.outcome);
            put_byte(s.g, s.shot + kObjSubState, 0);
            put_byte(s.g, s.shot + kObjHitLock, 1);
            s.g.put_half(s.shot + kObjHotSpotX, static_cast<u16>(kHitX));
            s.g.put_half(s.shot + kObjHotSpotY, static_cast<u16>(kHitY));
        });
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        const i64 x3 = s.run.value(3, s.shot, "x");
        const i64 y3 = s.run.value(3, s.shot, "y");
        const u32 effect = record_of(kPoolFx, 0);
        EXPECT_EQ(byte_at(s.g, effect + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, effect + kObjKind), 10);
        EXPECT_EQ(byte_at(s.g, effect + kObjParam), c.effect_variant);
        EXPECT_EQ(byte_at(s.g, record_of(kPoolFx, 1) + kObjInUse), 0);  // one effect only
        if (c.ends) {
            // The effect where the shot was, the count down once, the record freed in frame 4.
            EXPECT_EQ(static_cast<i16>(s.g.half(effect + kObjXPixel)), x3);
            EXPECT_EQ(static_cast<i16>(s.g.half(effect + kObjYPixel)), y3);
            EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 1}, {4, 0}}));
            EXPECT_EQ(byte_at(s.g, kStraightShotLive), 0);
        } else {
            // The effect at the hit point; back in flight that frame, open to hits again.
            EXPECT_EQ(static_cast<i16>(s.g.half(effect + kObjXPixel)), kHitX);
            EXPECT_EQ(static_cast<i16>(s.g.half(effect + kObjYPixel)), kHitY);
            EXPECT_EQ(s.run.value(4, s.shot, "state"), 1);
            EXPECT_EQ(s.run.value(4, s.shot, "hit_flag"), 0);
            EXPECT_EQ(s.run.value(4, s.shot, "x"), x3 + 6);
            EXPECT_EQ(s.run.value(5, s.shot, "x"), x3 + 12);
            EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 1}}));
            EXPECT_EQ(byte_at(s.g, kStraightShotLive), 1);
        }
    }
}

// An enemy of the main pool in the shot's way, struck by the second pool's hit test run after
// the pools each frame: the outcome its damage-table entry and its life give, the shot's end
// (or, shot 2 after its target's last life, its flight on) in the next frame.
TEST(StraightShotBehaviour, HitsAnEnemyThroughTheSecondPoolsHitTest)
{
    struct Case {
        const char* name;
        u8 kind;
        u8 entry, life;  // the damage-table entry for the shot's column, the enemy's life
        u8 outcome;
        u8 effect_variant;
        u8 life_after;
    };
    const Case cases[] = {
        {"shot 1, life left", 0, 2, 5, 2, 0, 3},
        {"shot 1, the last life", 0, 3, 3, 4, 0, 0},
        {"shot 1, code 129", 0, 129, 5, 3, 1, 5},
        {"shot 2, life left", 1, 2, 5, 2, 2, 3},
        {"shot 2, the last life: it flies on", 1, 4, 2, 4, 2, 0},
    };
    constexpr u32 kEnemy = 0x8015B174 + 96 * 2;
    constexpr u32 kEnemyRow = 0x801E0100;
    const Box shot_box{4, 2, 0, 0}, enemy_box{8, 8, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotStage s(c.kind, 0, false, 0x40, 20);
        s.g.record_calls(kSfxPlayPanned);
        const u32 hitbox = c.kind == 0 ? kShot1Hitbox : kShot2HitboxA;
        s.g.put_bytes(hitbox, std::string{shot_box.w, shot_box.h, shot_box.ox, shot_box.oy});
        const i32 y0 = kPlayerY + offset_dy(offset_index(20));
        put_body(s.g, kEnemy, kBoxesS, {150, y0, {}, enemy_box});
        put_byte(s.g, kEnemy + kObjVisible, 1);
        put_byte(s.g, kEnemy + kObjLife, c.life);
        put_byte(s.g, kEnemy + kObjHitLock, 0);
        put_byte(s.g, kEnemy + kObjDamageClass, 1);
        s.g.put_word(kDamageTable + 4, kEnemyRow);
        s.g.put_bytes(kEnemyRow, std::string(16, static_cast<char>(kDamageNoEffect)));
        put_byte(s.g, kEnemyRow + (c.kind == 0 ? 0 : 1), c.entry);  // the shot's column (+68)
        s.run.after_pools([&](u32) { EXPECT_EQ(s.g.call(kObjHitBySecondPool, {kEnemy}), End::Returned); });
        ASSERT_TRUE(s.run.run({{20, 0}})) << s.run.failure();

        // The first frame the two boxes meet on x (level in y), the shot mirrored by its facing.
        const i32 x0 = kPlayerX + offset_dx(offset_index(20)) + (c.kind == 1 ? 2 : 0);
        u32 hit = 1;
        while (!axis_contact(150 + enemy_box.ox, enemy_box.w, centre_of(x0 + 6 * static_cast<i32>(hit), 0, true),
                             shot_box.w)
                    .contact)
            ++hit;
        EXPECT_EQ(s.run.value(hit - 1, s.shot, "state"), 1);
        EXPECT_EQ(s.run.value(hit, s.shot, "state"), c.outcome);
        EXPECT_EQ(s.run.value(hit, s.shot, "hit_flag"), 1);
        EXPECT_EQ(byte_at(s.g, kEnemy + kObjLife), c.life_after);
        const u32 effect = record_of(kPoolFx, 0);
        EXPECT_EQ(byte_at(s.g, effect + kObjKind), 10);
        EXPECT_EQ(byte_at(s.g, effect + kObjParam), c.effect_variant);
        if (c.kind == 1 && c.outcome == 4) {
            EXPECT_EQ(s.run.value(hit + 1, s.shot, "state"), 1);
            EXPECT_EQ(s.run.value(hit + 1, s.shot, "hit_flag"), 0);
            EXPECT_EQ(s.run.value(hit + 1, s.shot, "in_use"), 1);
        } else {
            EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 1}, {hit + 1, 0}}));
            EXPECT_EQ(byte_at(s.g, kStraightShotLive), 0);
        }
    }
}

// No state index is bounded: a state byte of 5 or more calls whatever word follows the table
// (here a recording double's address), with the record; the kind routine then goes on as
// after any state routine.
TEST(SecondPoolKindBehaviour, AStateBeyondTheTableCallsTheWordAfterIt)
{
    struct Case {
        const char* name;
        u32 routine, table;
        u32 index_offset;  // the record byte that indexes the table
        u8 index;
    };
    const Case cases[] = {
        {"shot 1, state 5", kShot1Frame, kShot1States, kObjState, 5},
        {"shot 2, state 7", kShot2Frame, kShot2States, kObjState, 7},
        {"emitter, state 5", kEmitterFrame, kEmitterStates, kObjState, 5},
        {"emitter running, sub-state 6", kEmitterRunning, kEmitterSubStates, kObjByte3, 6},
    };
    constexpr u32 kBeyond = 0x80050200;  // no routine has it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        g.record_calls(kBeyond);
        g.record_calls(kObjVisibleUpdate);
        const u32 record = record_of(kPoolP2, 1);
        put_byte(g, record + kObjInUse, 1);
        put_byte(g, record + c.index_offset, c.index);
        put_byte(g, record + kObjVisible, 1);
        g.put_word(c.table + 4 * c.index, kBeyond);
        ASSERT_EQ(g.call(c.routine, {record}), End::Returned);
        ASSERT_EQ(g.calls_of(kBeyond).size(), 1u);
        EXPECT_EQ(g.calls_of(kBeyond)[0].a[0], record);
        // The kind routines' visibility step follows for a record still in use.
        EXPECT_EQ(g.calls_of(kObjVisibleUpdate).size(), c.routine == kEmitterRunning ? 0u : 1u);
    }
}

// A count already at 0 wraps to 255 when a shot leaves the screen.
TEST(StraightShotBehaviour, CountsOutWithoutATestAtZero)
{
    ShotStage s(0, 0, true, 0x40, 20);
    put_byte(s.g, kStraightShotLive, 0);
    s.g.put_half(kCameraX, 400);  // the shot starts off screen: freed in its first frame
    ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 0}}));
    EXPECT_EQ(byte_at(s.g, kStraightShotLive), 255);
}

// The set-up with an interrupt at each of its block starts leaves the same record.
TEST(StraightShotBehaviour, SetUpsResumeAtTheirBlockStarts)
{
    struct Case {
        u8 kind, param;
        bool fast;
        u8 flip;
    };
    const Case cases[] = {{0, 0, true, 0x40}, {0, 0, false, 0}, {1, 0, false, 0x40}, {1, 1, true, 0}};
    ShotStage s(0, 0, false, 0x40, 20);
    s.g.record_calls(kRngNext, 0, 0x0009);
    const u32 shot = record_of(kPoolP2, 5);
    auto run_case = [&](size_t i) {
        const Case& c = cases[i];
        put_byte(s.g, kShotVariantFlag, c.fast ? 1 : 0);
        put_byte(s.g, kPlayerRecord + kObjFlip, c.flip);
        s.g.put_bytes(shot, std::string(96, '\0'));
        put_byte(s.g, shot + kObjParam, c.param);
        for (u32 r = 0; r < 4; ++r)
            put_byte(s.g, record_of(kPoolP3, r), 0);
        EXPECT_EQ(s.g.call(c.kind == 0 ? kShot1SetUp : kShot2SetUp, {shot}), End::Returned);
        return s.g.bytes(shot, 96) + s.g.bytes(record_of(kPoolP3, 0), 64);
    };
    const std::vector<u32> starts{0x80115844, 0x80115878, 0x80115898, 0x801158B4, 0x80115BE8, 0x80115C4C,
                                  0x80115C98, 0x80115CCC, 0x80115CD8, 0x80115CE8, 0x80115CF4};
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run_case), std::vector<u32>{});
}

} // namespace
} // namespace gametest
