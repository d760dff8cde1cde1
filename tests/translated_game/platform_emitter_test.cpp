// The platform emitter and its rising platforms run frame by frame through the behaviours'
// runner on the player's test stage map: the emitter's arc under its gravity to the floor,
// its landing animation, twenty platforms 6 frames apart and its end on the 120th releasing
// frame; the platforms' rise to a ceiling, out of the water region, to the end of their life,
// and the lift they give a player standing on them; the hit reactions. The frames and
// positions are worked out here from the speeds, the gravity, the stage's picture and the
// scripts the test gives bank 9.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "translated_game/second_pool_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kBankList = 0x80043100, kScripts = 0x80043200;
constexpr u8 kLandingTicks = 3, kEndingTicks = 2;
constexpr i32 kBoxHalfHeight = 4, kPlatformHalfWidth = 8;

// Bank 9: the landing and the ending each one frame and then their end frame; the others
// still.
void put_bank9(GameMachine& g)
{
    g.put_word(kAnimBankTable + 4 * 9, kBankList);
    for (u32 n = 0; n < 24; ++n) {
        const u32 script = kScripts + 16 * n;
        g.put_word(kBankList + 4 * n, script);
        if (n == kEmitterAnimLanding)
            g.put_bytes(script, anim_script_bytes({{1, kLandingTicks, 0}, {0x8002, 1, 0}, {1, 0, 0}}));
        else if (n == kPlatformAnimEnding)
            g.put_bytes(script, anim_script_bytes({{5, kEndingTicks, 0}, {0x8006, 1, 0}, {1, 0, 0}}));
        else
            g.put_bytes(script, anim_script_bytes({{static_cast<u16>(0x900 + n), 0, 0}}));
    }
}

struct EmitterStage {
    GameMachine g;
    BehaviourRunner run{g};

    EmitterStage()
    {
        put_player_stage(g);
        put_bank9(g);
        // The boxes: half width, half height, x and y offsets.
        g.put_bytes(kEmitterBox, std::string{4, kBoxHalfHeight, 0, 0});
        g.put_bytes(kPlatformBox, std::string{kPlatformHalfWidth, kBoxHalfHeight, 0, 0});
        const u32 states[] = {kEmitterSetUp, kEmitterRunning, kEmitterStruck, kEmitterCode129, kEmitterDefeated};
        const u32 subs[] = {kEmitterFlight, kEmitterLanding, kEmitterReleasing, kPlatformRising, kPlatformEnding};
        for (u32 s = 0; s < 5; ++s) {
            g.put_word(kEmitterStates + 4 * s, states[s]);
            g.put_word(kEmitterSubStates + 4 * s, subs[s]);
        }
        // The frame point: the player's frame 14 reads entry 0, no offset.
        g.put_half(kPlayerRecord + kObjFrame, 14);
        g.put_half(kPlayerFrameOffsets, 0);
        put_byte(g, kPlatformEmitterLive, 1);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 5, kEmitterFrame);
        run.listen(kSfxPlay, "sfx");
    }

    void put_player_at(i32 x, i32 y, u8 flip)
    {
        g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(x));
        g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(y));
        put_byte(g, kPlayerRecord + kObjFlip, flip);
    }
};

char tile_at(i32 x, i32 y)
{
    return player_stage_picture().at(static_cast<size_t>(y / 16)).at(static_cast<size_t>(x / 16));
}

TEST(PlatformEmitterBehaviour, ArcsToTheFloorLandsReleasesTwentyPlatformsAndEnds)
{
    struct Case {
        const char* name;
        u8 flip;
        i32 dir;
    };
    const Case cases[] = {{"facing right", 0x40, 1}, {"vertical flip only: right too", 0x80, 1}, {"facing left", 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmitterStage s;
        constexpr i32 x0 = 100, y0 = 147;
        s.put_player_at(x0, y0, c.flip);
        // The throw routine gives the record the player's flip byte.
        const u32 emitter = s.run.spawn(kRunSecondPool, {.kind = 5, .param = 0, .flip = c.flip});
        // Each platform as its set-up left it, in the frame it was made.
        std::vector<std::tuple<u32, i64, i64>> made_at;
        s.run.after_pools([&](u32 frame) {
            for (u32 i = 0; i < kPoolP2.records; ++i) {
                const u32 p = record_of(kPoolP2, i);
                if (byte_at(s.g, p + kObjInUse) != 0 && byte_at(s.g, p + kObjParam) != 0 &&
                    byte_at(s.g, p + kEmitterCountdown) == 60)
                    made_at.push_back({frame, static_cast<i16>(s.g.half(p + kObjXPixel)),
                                       static_cast<i16>(s.g.half(p + kObjYPixel))});
            }
        });
        s.run.watch(emitter, {kFieldInUse, kFieldState, kFieldSub3, kFieldX, kFieldYFixed, kFieldVx, kFieldHitFlag,
                              kFieldAnim, kFieldFlip});
        ASSERT_TRUE(s.run.run({{140, 0}})) << s.run.failure();

        // The arc: vy falls by a quarter pixel each frame before the move; the first frame
        // whose box bottom reaches the floor's top row lands, the box put on the last open row.
        i32 landed = 0;
        for (i32 k = 1;; ++k) {
            const i64 y16 = (static_cast<i64>(y0) << 16) + 0x4000ll * k * (k + 1) / 2;
            if ((y16 >> 16) + kBoxHalfHeight >= kStageFloorTop) {
                landed = k;
                break;
            }
            EXPECT_EQ(s.run.value(k, emitter, "y16"), y16) << "frame " << k;
            EXPECT_EQ(s.run.value(k, emitter, "x"), x0 + 4 * k * c.dir) << "frame " << k;
        }
        ASSERT_EQ(landed, 8);  // the start chosen so that frame 8 reaches the floor exactly
        EXPECT_EQ(s.run.value(landed, emitter, "y16") >> 16, kStageFloorTop - 1 - kBoxHalfHeight);
        EXPECT_EQ(s.run.value(0, emitter, "vx"), c.dir * 0x40000);
        EXPECT_EQ(s.run.value(0, emitter, "flip"), 0);
        const u32 releasing = landed + kLandingTicks;  // the landing script's end frame
        const u32 ends = releasing + 1 + 119;           // the 120th releasing frame
        EXPECT_EQ(s.run.changes(emitter, "sub3"), (Changes{{0, 0}, {static_cast<u32>(landed), 1}, {releasing, 2},
                                                            {ends, 0}}));
        EXPECT_EQ(s.run.changes(emitter, "anim"),
                  (Changes{{0, 19}, {static_cast<u32>(landed), 20}, {releasing, 21}}));
        EXPECT_EQ(s.run.changes(emitter, "hit_flag"), (Changes{{0, 0}, {static_cast<u32>(landed), 1}}));
        EXPECT_EQ(s.run.changes(emitter, "in_use"), (Changes{{0, 1}, {ends, 0}}));
        EXPECT_EQ(byte_at(s.g, kPlatformEmitterLive), 0);
        // Sounds: the throw, then the release's start.
        ASSERT_EQ(s.run.heard("sfx").size(), 2u);
        EXPECT_EQ(s.run.heard("sfx")[0].frame, 0u);
        EXPECT_EQ(s.run.heard("sfx")[0].a[0], 36u);
        EXPECT_EQ(s.run.heard("sfx")[1].frame, releasing);
        EXPECT_EQ(s.run.heard("sfx")[1].a[0], 37u);
        // A platform on the 1st, 7th, ... 115th releasing frame, 16 pixels above the emitter
        // (the platform's own set-up moves it no further in that frame: its first rise is the
        // next frame's).
        const i64 ex = s.run.value(landed, emitter, "x");
        u32 platforms = 0;
        for (u32 f = 0; f < s.run.frames(); ++f) {
            const std::vector<u32> made = s.run.spawned_in(f, kRunSecondPool);
            const bool due = f > releasing && (f - releasing - 1) % 6 == 0 && f - releasing - 1 <= 114;
            ASSERT_EQ(made.size(), due ? 1u : 0u) << "frame " << f;
            if (!due)
                continue;
            ASSERT_LT(platforms, made_at.size());
            EXPECT_EQ(made_at[platforms], std::make_tuple(f, ex, i64{kStageFloorTop - 1 - kBoxHalfHeight - 16}));
            ++platforms;
        }
        EXPECT_EQ(platforms, 20u);
        EXPECT_EQ(made_at.size(), 20u);
    }
}

// A platform put in by hand (as the emitter leaves it) rising from (x, y).
struct Rise {
    const char* name;
    i32 x, y;
    u32 ends;  // the frame sub-state 4 starts
};

TEST(PlatformEmitterBehaviour, PlatformsRiseUntilACeilingOrTheRegionsEdge)
{
    constexpr i32 kLine = kStageSurfaceLine;
    // The ceiling: the first frame whose box top is in a solid tile; the region: the first
    // frame above the line plus 8 whose point 8 pixels up is not water (started inside).
    auto ceiling_frame = [](i32 x, i32 y) {
        for (u32 k = 1;; ++k)
            if (tile_at(x, y - 4 * static_cast<i32>(k) - kBoxHalfHeight) == '#')
                return k;
    };
    auto region_frame = [&](i32 x, i32 y) {
        for (u32 k = 1;; ++k) {
            const i32 yk = y - 4 * static_cast<i32>(k);
            if (!(yk >= kLine + 8 || tile_at(x, yk - 8) == 'w'))
                return k;
        }
    };
    const Rise cases[] = {
        {"under the upper platform", 300, 150, ceiling_frame(300, 150)},
        {"out of the basin's water", 160, 210, region_frame(160, 210)},
    };
    ASSERT_EQ(cases[0].ends, 13u);
    ASSERT_EQ(cases[1].ends, 7u);
    for (const Rise& c : cases) {
        SCOPED_TRACE(c.name);
        EmitterStage s;
        const u32 platform = s.run.spawn(kRunSecondPool, {.kind = 5, .param = 1, .x = c.x, .y = c.y});
        s.run.watch(platform, {kFieldInUse, kFieldSub3, kFieldY, kFieldAnim});
        ASSERT_TRUE(s.run.run({{c.ends + kEndingTicks + 3, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, platform + kEmitterInRegion), c.y >= kLine + 8 ? 1 : 0);
        for (u32 k = 1; k < c.ends; ++k)
            EXPECT_EQ(s.run.value(k, platform, "y"), c.y - 4 * static_cast<i32>(k)) << "frame " << k;
        EXPECT_EQ(s.run.changes(platform, "sub3"), (Changes{{0, 3}, {c.ends, 4}, {c.ends + kEndingTicks, 0}}));
        EXPECT_EQ(s.run.changes(platform, "anim"), (Changes{{0, 22}, {c.ends, 23}}));
        EXPECT_EQ(s.run.changes(platform, "in_use"), (Changes{{0, 1}, {c.ends + kEndingTicks, 0}}));
        EXPECT_EQ(byte_at(s.g, kPlatformEmitterLive), 1);  // platforms are not counted
        EXPECT_EQ(s.g.word(platform + kObjHitbox), kPlatformHitbox);
        EXPECT_EQ(byte_at(s.g, platform + kObjDamageClass), 6);
        EXPECT_EQ(byte_at(s.g, platform + kObjDrawLayer), 3);
    }
}

TEST(PlatformEmitterBehaviour, APlatformEndsWhenItsLifeRunsOut)
{
    EmitterStage s;
    const u32 platform = s.run.spawn(kRunSecondPool, {.kind = 5, .param = 1, .x = 100, .y = 150});
    s.run.watch(platform, {kFieldSub3, kFieldY});
    s.run.after_pools([&](u32 frame) {
        if (frame == 0) {
            EXPECT_EQ(byte_at(s.g, platform + kEmitterCountdown), 60);
            put_byte(s.g, platform + kEmitterCountdown, 5);  // as after 55 frames of its 60
        }
    });
    ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(platform, "sub3"), (Changes{{0, 3}, {5, 4}, {5 + kEndingTicks, 0}}));
    EXPECT_EQ(s.run.value(5, platform, "y"), 150 - 4 * 5);  // the last frame still moves
    EXPECT_EQ(s.run.value(6, platform, "y"), 150 - 4 * 5);
}

// A player standing where a platform rises: lifted 2 pixels each frame the boxes meet, its
// fall stopped; the four blocking bytes keep it off.
TEST(PlatformEmitterBehaviour, APlatformLiftsThePlayerWhileTheirBoxesMeet)
{
    struct Case {
        const char* name;
        u32 blocking;  // a player byte set, or 0
        bool lifted;
    };
    const Case cases[] = {{"free", 0, true},
                          {"frame flag", kPlayerFrameFlag, false},
                          {"byte 125", kPlayerLiftBlock, false},
                          {"byte 103", kPlayerByte103, false},
                          {"on a ladder", kPlayerOnLadder, false}};
    constexpr i32 kPlayerY = 140, kPlatformY = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmitterStage s;
        s.put_player_at(100, kPlayerY, 0x40);
        s.g.put_word(kPlayerRecord + kObjProbeBox, kPlayerCollisionBox);
        s.g.put_bytes(kPlayerCollisionBox, std::string{kStageBoxHalfWidth, kStageBoxHalfHeight, 0, 0});
        s.g.put_word(kPlayerRecord + kObjVy, static_cast<u32>(-0x10000));
        const u32 platform = s.run.spawn(kRunSecondPool, {.kind = 5, .param = 1, .x = 100, .y = kPlatformY});
        std::vector<i64> ys, flags;
        s.run.after_pools([&](u32) {
            ys.push_back(static_cast<i16>(s.g.half(kPlayerRecord + kObjYPixel)));
            flags.push_back(byte_at(s.g, kPlayerRecord + kPlayerFrameFlag));
            // The player's next update clears its frame flag first; the blocking byte stays.
            put_byte(s.g, kPlayerRecord + kPlayerFrameFlag, 0);
            if (c.blocking != 0)
                put_byte(s.g, kPlayerRecord + c.blocking, 1);
        });
        if (c.blocking != 0)
            put_byte(s.g, kPlayerRecord + c.blocking, 1);
        ASSERT_TRUE(s.run.run({{10, 0}})) << s.run.failure();
        // Frame 0 sets the platform up; the boxes meet from frame 1 on (the platform 4 pixels
        // up a frame, the player 2): 10 - 2k pixels apart, well inside 12 + 4.
        for (u32 k = 0; k < 10; ++k) {
            const i64 expected = c.lifted ? kPlayerY - 2 * static_cast<i64>(k) : kPlayerY;
            EXPECT_EQ(ys[k], expected) << "frame " << k;
            if (c.blocking != kPlayerFrameFlag) {
                EXPECT_EQ(flags[k], c.lifted && k > 0 ? 1 : 0) << "frame " << k;
            }
        }
        EXPECT_EQ(s.g.word(kPlayerRecord + kObjVy), c.lifted ? 0u : static_cast<u32>(-0x10000));
        EXPECT_EQ(byte_at(s.g, platform + kObjByte3), 3);
    }
}

// The hit outcomes written after frame 2 as the hit handling writes them.
TEST(PlatformEmitterBehaviour, HitsStopAnEmitterAndReArmAPlatform)
{
    struct Case {
        const char* name;
        u8 param, outcome;
        bool effect;
    };
    const Case cases[] = {{"emitter, outcome 2", 0, 2, true}, {"emitter, outcome 3", 0, 3, false},
                          {"emitter, outcome 4", 0, 4, true}, {"platform, outcome 2", 1, 2, true},
                          {"platform, outcome 3", 1, 3, false}};
    constexpr i16 kHitX = 120, kHitY = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmitterStage s;
        s.put_player_at(100, 60, 0x40);
        const u32 object = s.run.spawn(kRunSecondPool, {.kind = 5, .param = c.param, .x = 100, .y = 140});
        s.run.watch(object, {kFieldState, kFieldX, kFieldYFixed, kFieldVx, kFieldHitFlag, kFieldSub3});
        s.run.after_pools([&](u32 frame) {
            if (frame != 2)
                return;
            put_byte(s.g, object + kObjState, c.outcome);
            put_byte(s.g, object + kObjHitLock, 1);
            s.g.put_half(object + kObjHotSpotX, static_cast<u16>(kHitX));
            s.g.put_half(object + kObjHotSpotY, static_cast<u16>(kHitY));
        });
        ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
        const u32 effect = record_of(kPoolFx, 0);
        EXPECT_EQ(byte_at(s.g, effect + kObjInUse), c.effect ? 1 : 0);
        if (c.effect) {
            EXPECT_EQ(byte_at(s.g, effect + kObjKind), 10);
            EXPECT_EQ(byte_at(s.g, effect + kObjParam), 0);
            EXPECT_EQ(static_cast<i16>(s.g.half(effect + kObjXPixel)), kHitX);
            EXPECT_EQ(static_cast<i16>(s.g.half(effect + kObjYPixel)), kHitY);
        }
        EXPECT_EQ(s.run.value(3, object, "state"), 1);
        if (c.param == 0) {
            // Stopped, its hit test left off, still falling: the sub-state ran in frame 3.
            EXPECT_EQ(s.run.value(3, object, "vx"), 0);
            EXPECT_EQ(s.run.value(3, object, "x"), s.run.value(2, object, "x"));
            EXPECT_EQ(s.run.value(3, object, "hit_flag"), 1);
            EXPECT_EQ(s.run.value(3, object, "y16") - s.run.value(2, object, "y16"), 3 * 0x4000);  // its third flight frame
        } else {
            EXPECT_EQ(s.run.value(3, object, "hit_flag"), 0);
            EXPECT_EQ(s.run.value(3, object, "y16") - s.run.value(2, object, "y16"), -4 * 0x10000);
        }
    }
}

// The set-up of both forms and the releasing step with an interrupt at each block start
// leave the same records.
// State 4 (the struck object's life reached zero) called alone, the effect and the running state
// stood in: the effect, state 1, and by the parameter the emitter stopped (vx 0) or, a platform,
// its hit lock cleared to be struck again; then on into the running state with the record.
TEST(PlatformEmitterBehaviour, TheDefeatedOutcomeStopsOrReArms)
{
    GameMachine g;
    g.record_calls(kObjSpawnChild);
    g.record_calls(kEmitterRunning);
    const u32 rec = record_of(kPoolP2, 12);
    for (u8 param : {0, 1, 5}) {
        SCOPED_TRACE(int{param});
        g.forget_calls();
        put_byte(g, rec + kObjState, 4);
        put_byte(g, rec + kObjParam, param);
        put_byte(g, rec + kObjHitLock, 1);
        g.put_word(rec + kObjVx, 0x12345);
        ASSERT_EQ(g.call(kEmitterDefeated, {rec}), End::Returned);
        ASSERT_EQ(g.calls_of(kObjSpawnChild).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjSpawnChild)[0].a[0], rec);
        EXPECT_EQ(g.calls_of(kObjSpawnChild)[0].a[1], 0u);
        EXPECT_EQ(byte_at(g, rec + kObjState), 1);
        EXPECT_EQ(g.word(rec + kObjVx), param == 0 ? 0u : 0x12345u);
        EXPECT_EQ(byte_at(g, rec + kObjHitLock), param == 0 ? 1 : 0);
        ASSERT_EQ(g.calls_of(kEmitterRunning).size(), 1u);
        EXPECT_EQ(g.calls_of(kEmitterRunning)[0].a[0], rec);
        EXPECT_EQ(g.calls_of(kEmitterRunning)[0].ra, kSentinel) << "a jump: it returns to the state's caller";
    }
}

// The flight called alone, the move, the map and the animation stood in: the fall held at 6
// pixels a frame (a slower one kept), a side contact stopping it, a floor starting the landing;
// out of sight its count of live emitters less one and the record freed.
TEST(PlatformEmitterBehaviour, TheFlightsLimitsContactsAndSight)
{
    struct Case {
        const char* name;
        i32 vy;
        u8 contact, visible;
        i32 vy_after;
        bool stopped, landing, freed;
    } const cases[] = {
        {"faster than 6 pixels", -0x60001, 0, 1, -0x60000, false, false, false},
        {"6 pixels", -0x60000, 0, 1, -0x60000, false, false, false},
        {"a side", -0x10000, 0x20, 1, -0x10000, true, false, false},
        {"the floor", -0x70000, 0x80, 1, -0x60000, false, true, false},
        {"out of sight", -0x70000, 0, 0, -0x60000, false, false, true},
        {"landing out of sight", -0x20000, 0x90, 0, -0x20000, true, true, true},
    };
    GameMachine g;
    const u32 rec = record_of(kPoolP2, 13);
    const Case* now = nullptr;
    g.record_calls(kObjMoveGravity);
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjFree);
    g.record_calls(kObjMapCollide, 0, 0, [&](CPUState*) { put_byte(g, rec + kObjMapContact, now->contact); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = &c;
        g.forget_calls();
        put_byte(g, rec + kObjByte3, 0);
        put_byte(g, rec + kObjHitLock, 0);
        put_byte(g, rec + kObjVisible, c.visible);
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(rec + kObjVx, 0x8000);
        put_byte(g, kPlatformEmitterLive, 3);
        ASSERT_EQ(g.call(kEmitterFlight, {rec}), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), c.vy_after);
        EXPECT_EQ(g.word(rec + kObjVx), c.stopped ? 0u : 0x8000u);
        EXPECT_EQ(byte_at(g, rec + kObjByte3), c.landing ? 1 : 0);
        EXPECT_EQ(byte_at(g, rec + kObjHitLock), c.landing ? 1 : 0);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), c.landing ? 1u : 0u);
        if (c.landing) {
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], kEmitterAnimLanding);
        }
        EXPECT_EQ(byte_at(g, kPlatformEmitterLive), c.freed ? 2 : 3);
        ASSERT_EQ(g.calls_of(kObjFree).size(), c.freed ? 1u : 0u);
        if (c.freed) {
            EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], rec);
        }
    }
}

TEST(PlatformEmitterBehaviour, RoutinesResumeAtTheirBlockStarts)
{
    struct Case {
        u32 routine;
        u8 param, flip, interval, countdown;
    };
    const Case cases[] = {{kEmitterSetUp, 0, 0x40, 0, 0}, {kEmitterSetUp, 0, 0, 0, 0},  {kEmitterSetUp, 1, 0, 0, 0},
                          {kEmitterReleasing, 0, 0, 1, 5}, {kEmitterReleasing, 0, 0, 3, 1}};
    EmitterStage s;
    s.put_player_at(100, 140, 0x40);
    const u32 object = record_of(kPoolP2, 4);
    auto run_case = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
        put_byte(s.g, object + kObjInUse, 1);
        put_byte(s.g, object + kObjKind, 5);
        put_byte(s.g, object + kObjParam, c.param);
        put_byte(s.g, object + kObjFlip, c.flip);
        s.g.put_half(object + kObjXPixel, 120);
        s.g.put_half(object + kObjYPixel, 150);
        put_byte(s.g, object + kEmitterInterval, c.interval);
        put_byte(s.g, object + kEmitterCountdown, c.countdown);
        put_byte(s.g, kPlatformEmitterLive, 1);
        EXPECT_EQ(s.g.call(c.routine, {object}), End::Returned);
        return s.g.bytes(kPoolP2.base, kPoolP2.bytes()) + s.g.bytes(kPlatformEmitterLive, 1);
    };
    const std::vector<u32> starts{0x801175D8, 0x801175E0, 0x80117614, 0x80117670, 0x80117678, 0x80117698,
                                  0x801178F4, 0x80117910, 0x80117968, 0x80117984};
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run_case), std::vector<u32>{});
}

// The region test on its own: a point at or below the line plus 8 is inside whatever its
// tile, above it only with water 8 pixels up; the path above the line costs its blocks.
TEST(PlatformEmitterBehaviour, TheRegionTestAndItsCost)
{
    EmitterStage s;
    const u32 object = record_of(kPoolP2, 0);
    struct Case {
        i32 x, y;
        u32 inside;
    };
    const Case cases[] = {{100, kStageSurfaceLine + 8, 1}, {100, kStageSurfaceLine + 7, 0},
                          {160, kStageSurfaceLine + 7, 1}, {160, 184, 1},
                          {160, 183, 0},                   {100, 300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        s.g.put_half(object + kObjXPixel, static_cast<u16>(c.x));
        s.g.put_half(object + kObjYPixel, static_cast<u16>(c.y));
        ASSERT_EQ(s.g.call(kPlatformInRegion, {object}), End::Returned);
        EXPECT_EQ(s.g.r[2], c.inside);
    }
    s.g.time_loads(false);
    s.g.put_half(object + kObjYPixel, static_cast<u16>(kStageSurfaceLine + 8));
    ASSERT_EQ(s.g.call(kPlatformInRegion, {object}), End::Returned);
    ASSERT_EQ(s.g.call(kPlatformInRegion, {object}), End::Returned);
    // The line test and the return: two loads.
    EXPECT_EQ(s.g.cycles(), instructions_of({{0x80117B44, 0x80117B58}, {0x80117B8C, 0x80117B94}}) - 2);
}

} // namespace
} // namespace gametest
