// The gravity shot through the behaviours' runner on a stage the cases draw: its set-up at the
// player's hand, the fall under a quarter pixel a frame per frame and the bounce at half speed
// (the test's own integration of its 16.16 speeds), the commands the player's routines write
// and the fuse, the strike with its chain of third-pool records, the flight's bounces off
// walls and floors up to its detonation, the off-screen release and the hit outcomes. The map
// collision, the allocations, the spawns and the animation services are the game's; the
// sounds, the player's hand, the wall test of the menu screens and the launch by direction
// are recording doubles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/thrown_object_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/thrown_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kBoxHalf = 4;
constexpr u8 kLaunchDirections[4] = {0xA0, 0xB0, 0x50, 0x60};  // the test's own table
constexpr u32 kChildDouble = 0x80050000;
constexpr i32 kRestY = kThrownFloorTop - 1 - kBoxHalf;  // the box's bottom on the last open row

GameImage shot_image()
{
    GameImage image = GameImage::standard();
    const u32 commands[7] = {kShotCommandFuse,  kShotCommandStop,   kShotCommandPushRight, kShotCommandPushLeft,
                             kShotCommandStruck, kShotCommandStruck, kShotCommandDetonate};
    for (u32 i = 0; i < 7; ++i)
        image.word(kShotCommandTable + 4 * i, commands[i]);
    return image;
}

// Bank 9: the two rolls of four looping entries (their script bytes the entry's index), the
// flight's two bounce pauses (two frames, then a looping entry with script byte 1) and the
// bounce on the ground (two entries of two frames, then the end-marked one).
std::vector<std::pair<u32, std::vector<AnimEntry>>> shot_scripts()
{
    auto roll = [](u16 base) {
        return std::vector<AnimEntry>{{base, 1, 0}, {static_cast<u16>(base + 1), 1, 1}, {static_cast<u16>(base + 2), 1, 2},
                                      {static_cast<u16>(0x8000 | (base + 3)), 1, 3}, {4, 0, 0}};
    };
    auto pause = [](u16 base) {
        return std::vector<AnimEntry>{{base, 2, 0}, {static_cast<u16>(0x8000 | (base + 1)), 1, 1}, {1, 0, 0}};
    };
    return {{7, roll(0x0700)}, {8, roll(0x0800)}, {9, pause(0x0900)}, {10, pause(0x0A00)},
            {11, {{0x0B00, 2, 0}, {0x0B01, 2, 0}, {0x8B02, 1, 0}, {3, 0, 0}}}};
}

struct Shot {
    GameMachine g{shot_image()};
    BehaviourRunner run{g};

    explicit Shot(const std::vector<std::string>& rows = open_rows(), u32 wall_ahead = 0)
    {
        put_thrown_stage(g, thrown_map(rows), shot_scripts());
        const u32 states[5] = {kGravityShotSetUp, kGravityShotRun, kGravityShotEndTwo, kGravityShotEndOne,
                               kGravityShotKill};
        for (u32 i = 0; i < 5; ++i)
            g.put_word(kGravityShotStates + 4 * i, states[i]);
        g.put_word(kGravityShotSubStates, kGravityShotGround);
        g.put_word(kGravityShotSubStates + 4, kGravityShotFlight);
        g.put_bytes(kGravityShotBox, probe_box_bytes(kBoxHalf, kBoxHalf, 0, 0, 2));
        for (u32 i = 0; i < 4; ++i)
            put_byte(g, kShotLaunchDirections + i, kLaunchDirections[i]);
        put_byte(g, kGravityShotCount, 1);
        run.add_pool(kRunSecondPool);
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunSecondPool, 2, kGravityShotFrame);
        run.set_kind(kRunEffectPool, 0, kChildDouble);  // the effects stay where they are put
        run.set_kind(kRunEffectPool, kKindChild, kChildDouble);
        run.listen(kChildDouble, "effect");
        run.listen(kSfxPlay, "sfx_play");
        run.listen(kAttachToPlayerFrame, "attach");
        run.listen(kTileBoxTest, "wall_ahead", wall_ahead);
    }

    // A shot already set up (state 1) in sub-state `sub` at (x, y) with its fields as the
    // set-up leaves them.
    u32 placed(u8 sub, i32 x, i32 y)
    {
        const u32 rec = run.spawn(kRunSecondPool, {.kind = 2, .x = x, .y = y});
        put_byte(g, rec + kObjState, 1);
        put_byte(g, rec + kObjByte3, sub);
        put_byte(g, rec + kObjAnimBank, kThrownBank);
        g.put_word(rec + kObjProbeBox, kGravityShotBox);
        put_byte(g, rec + kShotFuse, 180);
        put_byte(g, rec + kObjLife, sub == 0 ? 2 : 10);
        g.put_word(kGravityShotPtr, rec);
        return rec;
    }

    std::vector<u32> sounds() const
    {
        std::vector<u32> s;
        for (const Heard& h : run.heard("sfx_play"))
            s.push_back(h.a[0]);
        return s;
    }

    // The effect-pool records made in a frame, by kind.
    std::vector<u8> effects_in(u32 frame) const
    {
        std::vector<u8> kinds;
        for (u32 i : run.spawned_in(frame, kRunEffectPool))
            kinds.push_back(byte_at(g, record_of(kPoolFx, i) + kObjKind));
        return kinds;
    }
};

TEST(GravityShotBehaviour, SetsUpAtThePlayersHandNudgedByItsOwnFlipByte)
{
    struct Case {
        const char* name;
        u8 flip;
        i32 nudged_x;
    };
    const Case cases[] = {{"flip flags set", kFlipX, 101}, {"vertical flag alone", kFlipY, 101}, {"no flags", 0, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s;
        put_byte(s.g, kBank9Palette, 0x31);
        s.g.put_half(kBank9VramSlot, 0x1234);
        const u32 rec = s.run.spawn(kRunSecondPool, {.kind = 2, .x = 100, .y = 60, .flip = c.flip});
        put_byte(s.g, rec + kTargetContactCode, 5);
        put_byte(s.g, rec + kObjParam, 9);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 1);
        EXPECT_EQ(s.g.word(kGravityShotPtr), rec);
        EXPECT_EQ(byte_at(s.g, rec + kShotFuse), 180);
        EXPECT_EQ(byte_at(s.g, rec + kObjLife), 2);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), 4);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), 9);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), 0x33);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), 0x1234);
        EXPECT_EQ(s.g.word(rec + kObjHitbox), kGravityShotHitbox);
        EXPECT_EQ(s.g.word(rec + kObjProbeBox), kGravityShotBox);
        EXPECT_EQ(byte_at(s.g, rec + kObjDamageClass), 4);
        EXPECT_EQ(byte_at(s.g, rec + kObjParam), 0);
        EXPECT_EQ(byte_at(s.g, rec + kTargetContactCode), 0);
        EXPECT_EQ(s.g.word(rec + kObjAy), 0x4000u);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), 7);
        // The attached point is the previous position; the nudge goes by the record's own flip
        // byte, which ends cleared.
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjPrevX)), 100);
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjXPixel)), c.nudged_x);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        EXPECT_EQ(s.sounds(), (std::vector<u32>{24}));
        EXPECT_EQ(s.run.heard("attach").size(), 1u);
        EXPECT_EQ(byte_at(s.g, kGravityShotCount), 1);
    }
}

TEST(GravityShotBehaviour, StartedInsideAWallItEndsInItsSetUpFrameWithOnePlainEffect)
{
    Shot s(open_rows(), 1);
    const u32 rec = s.run.spawn(kRunSecondPool, {.kind = 2, .x = 100, .y = 60});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
    EXPECT_EQ(s.g.word(kGravityShotPtr), 0u);
    EXPECT_EQ(byte_at(s.g, kGravityShotCount), 0);
    EXPECT_EQ(s.sounds(), (std::vector<u32>{24}));
    EXPECT_EQ(s.effects_in(0), (std::vector<u8>{0}));
}

// From the set-up frame the shot falls with vy -0x4000 more each frame; the first frame whose
// box reaches the floor row sets the floor bit, the next bounces it up at half the speed it
// had (ay back to 0x4000), and the fall back from there lands it: vy and ay 0, on the ground.
TEST(GravityShotBehaviour, FallsBouncesAtHalfSpeedAndLands)
{
    Shot s;
    constexpr i32 kY0 = 120;
    const u32 rec = s.run.spawn(kRunSecondPool, {.kind = 2, .x = 101, .y = kY0, .flip = kFlipX});
    s.run.watch(rec, {kFieldYFixed, kFieldVy, kFieldContact, kFieldInUse});
    s.run.watch(rec, {{"airborne", kObjGroundMode, 1, false}, {"bounce", kShotBounceAnim, 1, false},
                      {"ay", kObjAy, 4, true}});
    constexpr u32 kFrames = 50;
    ASSERT_TRUE(s.run.run({{kFrames, 0}})) << s.run.failure();

    // The fall, closed form: after frame k, vy = -k 0x4000 and y = y0 + 0x4000 k (k + 1) / 2,
    // up to the first frame whose box bottom lies in the floor row.
    u32 contact = 0;
    for (u32 k = 1; k < kFrames; ++k) {
        const i64 y = (i64{kY0} << 16) + 0x4000ll * k * (k + 1) / 2;
        if ((y >> 16) + kBoxHalf >= kThrownFloorTop) {
            contact = k;
            break;
        }
        EXPECT_EQ(s.run.value(k, rec, "y16"), y) << "frame " << k;
        EXPECT_EQ(s.run.value(k, rec, "vy"), -0x4000ll * k) << "frame " << k;
        EXPECT_EQ(s.run.value(k, rec, "contact") & 0x80, 0) << "frame " << k;
    }
    ASSERT_EQ(contact, 17u);
    const i64 v_contact = -0x4000ll * contact;
    EXPECT_EQ(s.run.value(contact, rec, "vy"), v_contact);
    EXPECT_EQ(s.run.value(contact, rec, "contact") & 0x80, 0x80);
    // The map collision leaves the box's bottom on the last open row.
    const i64 y_rest = s.run.value(contact, rec, "y16");
    EXPECT_EQ(y_rest >> 16, kRestY);

    // The bounce: vy = -v / 2, gravity on, the bounce animation flag; then the rise and fall
    // from the resting point, y = rest - (t v' - 0x4000 t (t + 1) / 2), until the box is in the
    // floor row again.
    const i64 v_up = (-v_contact) >> 1;
    EXPECT_EQ(s.run.value(contact + 1, rec, "bounce"), 1);
    EXPECT_EQ(s.run.value(contact + 1, rec, "ay"), 0x4000);
    EXPECT_EQ(s.run.value(contact + 1, rec, "airborne"), 1);
    u32 second = 0;
    for (u32 t = 1; contact + t < kFrames; ++t) {
        const i64 risen = t * v_up - 0x4000ll * t * (t + 1) / 2;
        const i64 y = y_rest - risen;
        if ((y >> 16) + kBoxHalf >= kThrownFloorTop) {
            second = contact + t;
            break;
        }
        EXPECT_EQ(s.run.value(contact + t, rec, "y16"), y) << "frame " << contact + t;
        EXPECT_EQ(s.run.value(contact + t, rec, "vy"), v_up - 0x4000ll * t) << "frame " << contact + t;
    }
    ASSERT_NE(second, 0u);
    // Slower than 3 pixels a frame at the second contact: it lands in the next frame and rests.
    EXPECT_GT(v_up - 0x4000ll * (second - contact), -0x30000);
    EXPECT_EQ(s.run.changes(rec, "airborne"), (Changes{{0, 1}, {second + 1, 0}}));
    EXPECT_EQ(s.run.value(second + 1, rec, "vy"), 0);
    EXPECT_EQ(s.run.value(second + 1, rec, "ay"), 0);
    EXPECT_EQ(s.run.value(kFrames - 1, rec, "y16") >> 16, kRestY);
    // The bounce animation plays its four ticks out and gives way to the roll.
    EXPECT_EQ(s.run.changes(rec, "bounce"), (Changes{{0, 0}, {contact + 1, 1}, {contact + 4, 0}}));
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
}

// One frame of a shot resting on the floor (or, where a case says so, in the air) with a
// command byte and a fuse.
TEST(GravityShotBehaviour, CommandsActInTheNextFrameAndTheFuseDetonatesTheShot)
{
    struct Case {
        const char* name;
        u8 command, fuse;
        bool in_air;
        i32 vx;
        bool detonated;
        u8 fuse_after;
        i64 vx_after, vy_after;
        u8 airborne_after;
    };
    const Case cases[] = {
        {"idle: the fuse burns", 0, 100, false, 0, false, 99, 0, 0, 0},
        {"fuse 1 runs out", 0, 1, false, 0, true, 0, 0, 0, 0},
        {"fuse 0 detonates without wrapping", 0, 0, false, 0, true, 0, 0, 0, 0},
        {"stop", 1, 40, false, 0x20000, false, 180, 0, 0, 0},
        {"push right hops", 2, 40, false, 0, false, 180, 0x30000, 0x2071C, 1},
        {"push left hops", 3, 40, false, 0, false, 180, -0x30000, 0x2071C, 1},
        {"push left in the air: no hop", 3, 40, true, 0, false, 180, -0x30000, -0x4000, 1},
        {"detonate", 6, 40, false, 0, true, 40, 0, 0, 0},
        {"a command of 7 is dropped, the fuse kept", 7, 40, false, 0, false, 40, 0, 0, 0},
        {"and 200", 200, 40, false, 0, false, 40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s;
        const u32 rec = s.placed(0, 100, c.in_air ? 60 : kRestY);
        put_byte(s.g, rec + kObjGroundMode, c.in_air ? 1 : 0);
        put_byte(s.g, rec + kObjMapContact, c.in_air ? 0 : 0x80);
        put_byte(s.g, rec + kShotFuse, c.fuse);
        put_byte(s.g, rec + kTargetContactCode, c.command);
        s.g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        if (c.in_air)
            s.g.put_word(rec + kObjAy, 0x4000);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kTargetContactCode), 0) << "cleared, into a freed record too";
        EXPECT_EQ(byte_at(s.g, rec + kShotFuse), c.fuse_after);
        if (c.detonated) {
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
            EXPECT_EQ(s.g.word(kGravityShotPtr), 0u);
            EXPECT_EQ(byte_at(s.g, kGravityShotCount), 0);
            EXPECT_EQ(s.sounds(), (std::vector<u32>{30}));
            EXPECT_EQ(s.effects_in(0), (std::vector<u8>{0}));
            continue;
        }
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
        EXPECT_EQ(s.g.word(kGravityShotPtr), rec);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), c.vx_after);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), c.vy_after);
        EXPECT_EQ(byte_at(s.g, rec + kObjGroundMode), c.airborne_after);
        EXPECT_TRUE(s.sounds().empty());
    }
}

// The strike (commands 4 and 5): an effect child where it lies, into flight by the launch
// table's direction for its flip byte and the up button, sound 30 and a chain of third-pool
// records at the launch point, as many as the pool has free up to 17.
TEST(GravityShotBehaviour, AStrikeLaunchesItWithAChainOfThirdPoolRecords)
{
    struct Case {
        const char* name;
        u8 command, flip;
        u16 held;
        u32 free_third;
        u32 direction_index;
        u32 chain;
    };
    const Case cases[] = {
        {"facing, no up", 4, kFlipX, 0, 64, 0, 17},
        {"facing, up", 4, kFlipX, kPadUp, 64, 1, 17},
        {"no flags, no up", 5, 0, 0, 64, 2, 17},
        {"no flags, up", 4, 0, kPadUp, 64, 3, 17},
        {"vertical flag alone", 4, kFlipY, 0, 64, 0, 17},
        {"five free records", 4, 0, 0, 5, 2, 5},
        {"none free", 4, 0, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.run.listen(kObjSetVelocityDir, "launch");
        const u32 rec = s.placed(0, 100, kRestY);
        put_byte(s.g, rec + kObjMapContact, 0x80);
        put_byte(s.g, rec + kObjFlip, c.flip);
        put_byte(s.g, rec + kTargetContactCode, c.command);
        s.g.put_half(kPlayerHeldWord, c.held);
        // The third pool taken but for `free_third` records spread through it.
        for (u32 i = 0; i < kPoolP3.records; ++i)
            put_byte(s.g, record_of(kPoolP3, i) + kObjInUse, i % 2 == 0 && i / 2 < c.free_third ? 0 : 0x55);
        for (u32 i = 0; 2 * c.free_third > kPoolP3.records && i < kPoolP3.records; ++i)
            put_byte(s.g, record_of(kPoolP3, i) + kObjInUse, 0);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjByte3), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjParam), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjGroundMode), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjLife), 10);
        EXPECT_EQ(byte_at(s.g, rec + kTargetContactCode), 0);
        EXPECT_EQ(byte_at(s.g, rec + kShotFuse), 180) << "a strike leaves the fuse";
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjHotSpotX)), 100);
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjHotSpotY)), kRestY);
        EXPECT_EQ(s.effects_in(0), (std::vector<u8>{kKindChild}));
        EXPECT_EQ(s.sounds(), (std::vector<u32>{30}));
        const auto& launch = s.run.heard("launch");
        ASSERT_EQ(launch.size(), 1u);
        EXPECT_EQ(launch[0].a[0], rec);
        EXPECT_EQ(launch[0].a[1], 2048u);
        EXPECT_EQ(launch[0].a[2], kLaunchDirections[c.direction_index]);
        // The chain, first free record first: each at the launch point, linked to the one
        // before it (the first to the shot), the first one's parameter by up, then 2 on.
        u32 prev = rec, n = 0;
        for (u32 i = 0; i < kPoolP3.records; ++i) {
            const u32 r = record_of(kPoolP3, i);
            if (byte_at(s.g, r + kObjInUse) != 1)
                continue;
            SCOPED_TRACE("link " + std::to_string(n));
            EXPECT_EQ(byte_at(s.g, r + kObjKind), 2);
            EXPECT_EQ(byte_at(s.g, r + kObjParam), n == 0 ? (c.held != 0 ? 1 : 0) : n + 1);
            EXPECT_EQ(static_cast<i16>(s.g.half(r + kObjXPixel)), 100);
            EXPECT_EQ(static_cast<i16>(s.g.half(r + kObjYPixel)), kRestY);
            EXPECT_EQ(static_cast<i16>(s.g.half(r + kObjPrevX)), 100);
            EXPECT_EQ(static_cast<i16>(s.g.half(r + kObjPrevY)), kRestY);
            EXPECT_EQ(s.g.word(r + kObjProbeBox), prev);
            prev = r;
            ++n;
        }
        EXPECT_EQ(n, c.chain);
    }
}

// In flight: straight on at its speed; each wall or floor met costs a unit of life, reverses
// that speed, rewrites the flip byte and pauses two frames for the bounce animation (sound 31
// off a floor and a wall met moving right); the tenth bounce detonates it. Going up with
// nothing above, it leaves the window by more than 8 pixels and goes without an effect.
TEST(GravityShotBehaviour, InFlightItBouncesOffWallsAndDetonatesAtItsTenthBounce)
{
    // Walls at columns 2 and 15 in rows 6-9: open from x 48 to 239.
    const std::string walls = "..#............#..";
    Shot s({walls, walls, walls, walls});
    constexpr i32 kX0 = 102, kY = 120, kSpeed = 4;
    const u32 rec = s.placed(1, kX0, kY);
    s.g.put_word(rec + kObjVx, kSpeed << 16);
    s.g.put_word(rec + kObjAnimEntry, kThrownScripts + 128 * 2);  // any looping script
    put_byte(s.g, rec + kObjFrameTimer, 1);
    s.run.watch(rec, {kFieldX, kFieldInUse, kFieldLife, kFieldFlip, kFieldSub4});
    ASSERT_TRUE(s.run.run({{500, 0}})) << s.run.failure();

    // Straight on up to the first frame whose box edge is inside the right-hand wall (frame t
    // leaves x0 + 4 (t + 1)).
    const u32 first = (240 - kBoxHalf - kX0 + kSpeed - 1) / kSpeed - 1;
    for (u32 t = 0; t < first; ++t)
        EXPECT_EQ(s.run.value(t, rec, "x"), kX0 + kSpeed * static_cast<i32>(t + 1)) << "frame " << t;
    // Bounces: life 10 down to 0, right and left walls in turn, flip 0x40 after a right one;
    // each followed by two frames' pause without a move.
    const Changes life = s.run.changes(rec, "life");
    ASSERT_EQ(life.size(), 11u);
    EXPECT_EQ(life[0], (std::pair<u32, i64>{0, 10}));
    EXPECT_EQ(life[1].first, first);
    for (u32 b = 1; b < life.size(); ++b) {
        SCOPED_TRACE("bounce " + std::to_string(b));
        const u32 f = life[b].first;
        EXPECT_EQ(life[b].second, 10 - static_cast<i64>(b));
        EXPECT_EQ(s.run.value(f, rec, "flip"), b % 2 == 1 ? kFlipX : 0);
        if (b == 10)
            break;
        EXPECT_EQ(s.run.value(f, rec, "sub4"), 1);
        EXPECT_EQ(s.run.value(f + 1, rec, "x"), s.run.value(f, rec, "x")) << "pausing";
        EXPECT_EQ(s.run.value(f + 2, rec, "sub4"), 0) << "flying again";
    }
    // The tenth: life 0, detonated and released in that frame.
    const Changes used = s.run.changes(rec, "in_use");
    ASSERT_EQ(used.size(), 2u);
    const u32 boom = used[1].first;
    EXPECT_EQ(boom, life.back().first);
    EXPECT_EQ(s.g.word(kGravityShotPtr), 0u);
    EXPECT_EQ(byte_at(s.g, kGravityShotCount), 0);
    EXPECT_EQ(s.effects_in(boom), (std::vector<u8>{0}));
    // Sound 31 for the five right-hand walls, 30 for the detonation.
    EXPECT_EQ(s.sounds(), (std::vector<u32>{31, 31, 31, 31, 31, 30}));
    // Evenly spaced: each crossing of the open span takes the same frames.
    for (u32 b = 3; b < life.size(); ++b)
        EXPECT_EQ(life[b].first - life[b - 1].first, life[2].first - life[1].first) << "bounce " << b;
}

TEST(GravityShotBehaviour, InFlightAFloorSendsItUpAndAboveTheWindowItGoesWithoutAnEffect)
{
    Shot s;
    constexpr i32 kY0 = 102, kSpeed = 4, kCameraY = 100;
    s.g.put_half(kLayerRecord0 + kLayerY, kCameraY);
    const u32 rec = s.placed(1, 100, kY0);
    s.g.put_word(rec + kObjVy, static_cast<u32>(-kSpeed << 16));
    s.g.put_word(rec + kObjAnimEntry, kThrownScripts + 128 * 2);
    put_byte(s.g, rec + kObjFrameTimer, 1);
    s.run.watch(rec, {kFieldY, kFieldInUse, kFieldLife, kFieldFlip});
    ASSERT_TRUE(s.run.run({{80, 0}})) << s.run.failure();
    // The strike leaves the airborne byte 0, so the floor probe reaches 4 pixels further.
    const u32 floor = (kThrownFloorTop - kBoxHalf - 4 - kY0 + kSpeed - 1) / kSpeed - 1;
    for (u32 t = 0; t < floor; ++t)
        EXPECT_EQ(s.run.value(t, rec, "y"), kY0 + kSpeed * static_cast<i32>(t + 1)) << "frame " << t;
    EXPECT_EQ(s.run.changes(rec, "life"), (Changes{{0, 10}, {floor, 9}}));
    EXPECT_EQ(s.run.value(floor, rec, "flip"), kFlipY);
    EXPECT_EQ(s.run.value(floor, rec, "y"), kRestY);
    EXPECT_EQ(s.sounds(), (std::vector<u32>{31}));
    // Up at 4 pixels a frame after the two frames' pause, released once y <= camera - 8.
    const Changes used = s.run.changes(rec, "in_use");
    ASSERT_EQ(used.size(), 2u);
    const i64 y_floor = s.run.value(floor, rec, "y");
    const i64 edge = kCameraY - 8;
    const u32 gone = floor + 2 + static_cast<u32>((y_floor - edge + kSpeed - 1) / kSpeed);
    EXPECT_EQ(used[1].first, gone);
    EXPECT_EQ(s.run.value(gone - 1, rec, "y"), y_floor - kSpeed * static_cast<i64>(gone - 1 - floor - 2));
    EXPECT_GT(s.run.value(gone - 1, rec, "y"), edge);
    EXPECT_LE(s.run.value(gone, rec, "y"), edge);
    EXPECT_TRUE(s.run.spawned_in(gone, kRunEffectPool).empty());
    EXPECT_EQ(s.g.word(kGravityShotPtr), 0u);
    EXPECT_EQ(byte_at(s.g, kGravityShotCount), 0);
}

// The hit outcomes the collision writes into +1 (with +70 set and the hit point in the hot
// spot, as the hit handling leaves them).
TEST(GravityShotBehaviour, HitOutcomesEndTheShotOrPutItBackIntoFlight)
{
    struct Case {
        const char* name;
        u8 state, sub, life;
        bool ends;
        std::vector<u8> effects;  // kinds, in the order made
        u8 life_after;
    };
    const Case cases[] = {
        {"outcome 2", 2, 0, 2, true, {kKindChild, 0}, 2},
        {"outcome 3", 3, 1, 10, true, {0}, 10},
        {"outcome 4 on the ground", 4, 0, 2, true, {kKindChild, 0}, 1},
        {"outcome 4 in flight", 4, 1, 10, false, {kKindChild}, 9},
        {"outcome 4 taking the last unit", 4, 1, 1, true, {kKindChild, 0}, 0},
        {"outcome 4 with none left", 4, 1, 0, true, {kKindChild, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s;
        const u32 rec = s.placed(c.sub, 100, 60);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kObjLife, c.life);
        put_byte(s.g, rec + kObjHitLock, 1);
        s.g.put_half(rec + kObjHotSpotX, 90);
        s.g.put_half(rec + kObjHotSpotY, 70);
        s.g.put_word(rec + kObjVx, 0x20000);
        s.g.put_word(rec + kObjAnimEntry, kThrownScripts + 128 * 2);
        put_byte(s.g, rec + kObjFrameTimer, 1);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(s.effects_in(0), c.effects);
        // The effect child at the hot spot: the shot's own position once it ends by state 2's
        // ending, the hit point when it flies on.
        const std::vector<u32> fx = s.run.spawned_in(0, kRunEffectPool);
        if (!fx.empty() && c.effects[0] == kKindChild) {
            const u32 child = record_of(kPoolFx, fx[0]);
            EXPECT_EQ(static_cast<i16>(s.g.half(child + kObjXPixel)), c.ends ? 100 : 90);
            EXPECT_EQ(static_cast<i16>(s.g.half(child + kObjYPixel)), c.ends ? 60 : 70);
        }
        EXPECT_EQ(byte_at(s.g, rec + kObjLife), c.life_after);
        if (c.ends) {
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
            EXPECT_EQ(s.g.word(kGravityShotPtr), 0u);
            EXPECT_EQ(byte_at(s.g, kGravityShotCount), 0);
            continue;
        }
        // Back in flight in the same frame: state 1, hit-testable, moved on by its speed.
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjHitLock), 0);
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjXPixel)), 102);
        EXPECT_EQ(byte_at(s.g, kGravityShotCount), 1);
    }
}

// Flying into an enemy of the main pool, struck by the game's own hit test of the second pool
// after the pools each frame: the outcome the damage table gives ends the shot (the struck
// object kept its life, or repelled it) or, when the struck object's life ran out, costs the
// shot a unit of life and an effect child at the point of contact and it flies on.
TEST(GravityShotBehaviour, InFlightItHitsAnEnemyThroughTheGamesHitTest)
{
    struct Case {
        const char* name;
        u8 enemy_life, code;
        u8 outcome;
        bool flies_on;
        std::vector<u8> effects;  // the frame after the hit
        u8 enemy_life_after;
    };
    const Case cases[] = {
        {"the enemy keeps life", 20, 5, kHitDamaged, false, {kKindChild, 0}, 15},
        {"the enemy's life runs out", 5, 5, kHitKilled, true, {kKindChild}, 0},
        {"repelled", 20, kDamageRepelled, kHitRepelled, false, {0}, 20},
    };
    constexpr u32 kEnemy = kThrownEnemy;
    constexpr i32 kX0 = 120, kY = 120, kEnemyX = 151, kSpeed = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.run.listen(kSfxPlayPanned, "sfx_panned");
        s.g.put_bytes(kGravityShotHitbox, std::string{4, 4, 0, 0});
        put_thrown_enemy(s.g, kEnemyX, kY, c.enemy_life, 4, c.code);  // the shot's column
        const u32 rec = s.placed(1, kX0, kY);
        put_byte(s.g, rec + kObjDamageClass, 4);
        s.g.put_word(rec + kObjHitbox, kGravityShotHitbox);
        s.g.put_word(rec + kObjVx, kSpeed << 16);
        s.g.put_word(rec + kObjAnimEntry, kThrownScripts + 128 * 2);
        put_byte(s.g, rec + kObjFrameTimer, 1);
        s.run.after_pools([&](u32) { ASSERT_EQ(s.g.call(kObjHitBySecondPool, {kEnemy}), End::Returned); });
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldX, kFieldLife, kFieldHitFlag});
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        // Frame t leaves the shot at x0 + 4 (t + 1): the boxes (4 and 6 wide each way) first
        // overlap at a distance of 7, in frame 5; the outcome is in +1 after that frame.
        const u32 hit = 5;
        EXPECT_EQ(kEnemyX - (kX0 + kSpeed * static_cast<i32>(hit + 1)), 7);
        EXPECT_EQ(s.run.value(hit - 1, rec, "state"), 1);
        EXPECT_EQ(s.run.value(hit, rec, "state"), c.outcome);
        EXPECT_EQ(s.run.value(hit, rec, "hit_flag"), 1);
        EXPECT_EQ(byte_at(s.g, kEnemy + kObjLife), c.enemy_life_after);
        EXPECT_EQ(s.effects_in(hit + 1), c.effects);
        if (!c.flies_on) {
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {hit + 1, 0}}));
            EXPECT_EQ(s.g.word(kGravityShotPtr), 0u);
            continue;
        }
        // On in the same frame, a unit of life less, hit-testable again, the child where the
        // hit test put the point of contact.
        EXPECT_EQ(s.run.value(hit + 1, rec, "state"), 1);
        EXPECT_EQ(s.run.value(hit + 1, rec, "life"), 9);
        EXPECT_EQ(s.run.value(hit + 1, rec, "x"), kX0 + kSpeed * static_cast<i32>(hit + 2));
        const u32 child = record_of(kPoolFx, s.run.spawned_in(hit + 1, kRunEffectPool)[0]);
        EXPECT_EQ(s.g.half(child + kObjXPixel), s.g.half(rec + kObjHotSpotX));
        EXPECT_EQ(s.g.half(child + kObjYPixel), s.g.half(rec + kObjHotSpotY));
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
    }
}

// The player's own routines on the player's stage, run before the pools each frame: walking
// right into the shot, the player's contact test writes the push right and the shot takes it
// (3 pixels a frame, the fuse full) in the frame the boxes first meet; standing apart, the
// fuse burns. (The player's turn uses scripts of its stage that lie where the kind tables are
// put back, so the walk is one way.)
TEST(GravityShotBehaviour, ThePlayerWalkingIntoItPushesItThroughThePlayersRoutines)
{
    struct Case {
        const char* name;
        i32 player_x;
        u16 pad;
        u32 frames;
        i32 push;  // 0: none
    };
    const Case cases[] = {{"standing apart", 40, 0, 30, 0}, {"walking right into it", 60, kPadRight, 60, 0x30000}};
    constexpr i32 kShotX = 107;
    constexpr i32 kReach = 6 + 4;  // the player's hitbox and the shot's, half widths
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.run.with_player_stage();
        put_player_standing(s.g, c.player_x);
        s.g.put_bytes(kGravityShotHitbox, std::string{4, 4, 0, 0});
        const u32 rec = s.placed(0, kShotX, kStageFloorTop - 1 - kBoxHalf);
        s.g.put_word(rec + kObjHitbox, kGravityShotHitbox);
        put_byte(s.g, rec + kObjMapContact, 0x80);
        s.run.watch(rec, {kFieldVx, kFieldX, {"fuse", kShotFuse, 1, false}});
        s.run.watch(kPlayerRecord, {{"player_x", kObjXPixel, 2, true}});
        ASSERT_TRUE(s.run.run({{c.frames, c.pad}})) << s.run.failure();
        if (c.push == 0) {
            EXPECT_EQ(s.run.value(c.frames - 1, rec, "fuse"), 180 - static_cast<i64>(c.frames));
            EXPECT_EQ(s.run.changes(rec, "vx"), (Changes{{0, 0}}));
            continue;
        }
        const Changes vx = s.run.changes(rec, "vx");
        ASSERT_GE(vx.size(), 2u);
        const u32 push = vx[1].first;
        EXPECT_EQ(vx[1].second, c.push);
        EXPECT_EQ(s.run.value(push, rec, "fuse"), 180);
        EXPECT_EQ(s.run.value(push - 1, rec, "fuse"), 180 - static_cast<i64>(push));
        EXPECT_LE(std::abs(kShotX - s.run.value(push, kPlayerRecord, "player_x")), kReach);
        EXPECT_GE(std::abs(kShotX - s.run.value(push - 1, kPlayerRecord, "player_x")), kReach);
    }
}

// A tile of attribute 63 under a probe empties the life and the fuse after the sub-state's
// step; on the ground the empty fuse detonates the shot in its next frame.
TEST(GravityShotBehaviour, ATileOf63UnderItDetonatesItInTheNextFrame)
{
    Shot s(open_rows());
    put_thrown_stage(s.g, thrown_map(open_rows(), "######x###########"), shot_scripts());
    const u32 rec = s.placed(0, 6 * 16 + 8, kRestY);
    put_byte(s.g, rec + kObjMapContact, 0x80);
    put_byte(s.g, rec + kObjLife, 2);
    s.run.watch(rec, {kFieldInUse, kFieldLife, {"fuse", kShotFuse, 1, false}});
    ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjVerticalProbe), 63);
    EXPECT_EQ(s.run.value(0, rec, "life"), 0);
    EXPECT_EQ(s.run.value(0, rec, "fuse"), 0);
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {1, 0}}));
    EXPECT_EQ(s.sounds(), (std::vector<u32>{30}));
    EXPECT_EQ(s.effects_in(1), (std::vector<u8>{0}));
}

// The command step, the flight and the ground's sub-state taken at each of their block starts
// with an interrupt: the same record, globals and calls as without it.
TEST(GravityShotBehaviour, ItsLongRoutinesResumedAtEachBlockStart)
{
    const std::string walls = "..#............#..";
    Shot s({walls, walls, walls, walls});
    GameMachine& g = s.g;
    g.record_calls(kSfxPlay);
    g.record_calls(kObjSetVelocityDir, 0, 0, [](CPUState*) {});
    const u32 rec = record_of(kPoolP2, 0);
    struct Case {
        u32 routine;
        u8 sub, command, fuse, pause, airborne;
        i32 x, y, vx, vy;
    };
    const Case cases[] = {
        {kShotCommandStep, 0, 0, 50, 0, 0, 100, kRestY, 0, 0},
        {kShotCommandStep, 0, 0, 1, 0, 0, 100, kRestY, 0, 0},
        {kShotCommandStep, 0, 1, 50, 0, 0, 100, kRestY, 0x10000, 0},
        {kShotCommandStep, 0, 2, 50, 0, 0, 100, kRestY, 0, 0},
        {kShotCommandStep, 0, 3, 50, 0, 1, 100, kRestY, 0, 0},
        {kShotCommandStep, 0, 4, 50, 0, 0, 100, kRestY, 0, 0},
        {kShotCommandStep, 0, 6, 50, 0, 0, 100, kRestY, 0, 0},
        {kShotCommandStep, 0, 9, 50, 0, 0, 100, kRestY, 0, 0},
        {kGravityShotGround, 0, 0, 50, 0, 1, 100, 60, 0x8000, 0},
        {kGravityShotGround, 0, 0, 50, 0, 0, 100, kRestY, 0x20000, 0},
        {kGravityShotFlight, 1, 0, 50, 0, 0, 100, 60, 0x40000, 0},
        {kGravityShotFlight, 1, 0, 50, 0, 0, 100, 154, 0, -0x40000},
        {kGravityShotFlight, 1, 0, 50, 0, 0, 233, 120, 0x40000, 0},
        {kGravityShotFlight, 1, 0, 50, 0, 0, 54, 120, -0x40000, 0},
        {kGravityShotFlight, 1, 6, 50, 1, 0, 100, 60, 0x40000, 0},
    };
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.forget_calls();
        for (u32 k = 0; k < kPoolFx.records; ++k)
            put_byte(g, record_of(kPoolFx, k) + kObjInUse, 0);
        for (u32 k = 0; k < kPoolP3.records; ++k)
            put_byte(g, record_of(kPoolP3, k) + kObjInUse, 0);
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, 2);
        put_byte(g, rec + kObjState, 1);
        put_byte(g, rec + kObjByte3, c.sub);
        put_byte(g, rec + kObjByte4, c.pause);
        put_byte(g, rec + kObjAnimBank, kThrownBank);
        put_byte(g, rec + kTargetContactCode, c.command);
        put_byte(g, rec + kShotFuse, c.fuse);
        put_byte(g, rec + kObjGroundMode, c.airborne);
        put_byte(g, rec + kObjLife, 3);
        put_byte(g, rec + kObjMapContact, c.airborne != 0 ? 0 : 0x80);
        g.put_word(rec + kObjProbeBox, kGravityShotBox);
        g.put_word(rec + kObjAnimEntry, kThrownScripts + 128 * 2);
        put_byte(g, rec + kObjFrameTimer, 1);
        g.put_word(rec + kObjX, static_cast<u32>(c.x) << 16);
        g.put_word(rec + kObjY, static_cast<u32>(c.y) << 16);
        g.put_half(rec + kObjPrevX, static_cast<u16>(c.x));
        g.put_half(rec + kObjPrevY, static_cast<u16>(c.y));
        g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(kGravityShotPtr, rec);
        put_byte(g, kGravityShotCount, 1);
        const End end = g.call(c.routine, {rec});
        std::string fx;
        for (u32 k = 0; k < 4; ++k)
            fx += std::to_string(byte_at(g, record_of(kPoolFx, k) + kObjInUse));
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(rec, 96) + g.bytes(kGravityShotPtr, 4) +
               g.bytes(kGravityShotCount, 1) + fx + " sounds " + std::to_string(g.calls_of(kSfxPlay).size()) +
               " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts{
        kShotCommandFuse, kShotCommandStop, kShotCommandPushRight, kShotCommandPushLeft, kShotCommandStruck,
        kShotCommandDetonate, 0x80116654, 0x80116698, 0x801166A0, 0x801166A8, 0x801166B0, 0x801166E0,
        0x801166E8, 0x80116704, 0x80116220, 0x80116228, 0x80116230, 0x80116238, 0x80116240, 0x80116248,
        0x80116280, 0x80116288, 0x80116290, 0x801162D0, 0x801162F0, 0x80116340, 0x80116360, 0x80116378,
        0x80116380, 0x801163B4, 0x801163BC, 0x801163D8};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// The ground's three steps alone, called with the record as the sub-state leaves it: the
// landing step at its speed limits, the friction step at its stop window, the roll's
// animation by the pixels rolled and the frames in the air.
TEST(GravityShotBehaviour, TheGroundStepsAtTheirLimits)
{
    struct Landing {
        const char* name;
        u8 airborne, contact;
        i32 vy, ay;
        u8 airborne_after;
        i32 vy_after, ay_after;
        u8 bounce_after;
    };
    const Landing landings[] = {
        {"a bounce from exactly -3 px", 1, 0x80, -0x30000, 0x4000, 1, 0x18000, 0x4000, 1},
        {"a landing at just above -3 px", 1, 0x80, -0x2FFFF, 0x4000, 0, 0, 0, 0},
        {"falling past -6 px: gravity off", 1, 0, -0x60001, 0x4000, 1, -0x60001, 0, 0},
        {"falling at exactly -6 px: gravity kept", 1, 0, -0x60000, 0x4000, 1, -0x60000, 0x4000, 0},
        {"on the ground over a floor", 0, 0x80, 0, 0, 0, 0, 0, 0},
        {"on the ground off an edge: falls", 0, 0, 0x1234, 0, 1, 0, 0x4000, 0},
    };
    Shot s;
    GameMachine& g = s.g;
    const u32 rec = record_of(kPoolP2, 0);
    for (const Landing& c : landings) {
        SCOPED_TRACE(c.name);
        put_byte(g, rec + kObjAnimBank, kThrownBank);
        put_byte(g, rec + kObjGroundMode, c.airborne);
        put_byte(g, rec + kObjMapContact, c.contact);
        put_byte(g, rec + kShotBounceAnim, 0);
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(rec + kObjAy, static_cast<u32>(c.ay));
        ASSERT_EQ(g.call(kGravityShotLanding, {rec}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kObjGroundMode), c.airborne_after);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), c.vy_after);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjAy)), c.ay_after);
        EXPECT_EQ(byte_at(g, rec + kShotBounceAnim), c.bounce_after);
        if (c.bounce_after != 0) {
            EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), 11);
        }
    }

    struct Friction {
        i32 vx;
        u8 airborne;
        i32 vx_after, ax_after;
    };
    const Friction frictions[] = {
        {0x2FFF, 0, 0, 0},        {-0x2FFF, 1, 0, 0},       {0x3000, 0, 0x3000, -0x3000},
        {-0x3000, 0, -0x3000, 0x3000}, {0x30000, 1, 0x30000, -0x800}, {-0x30000, 1, -0x30000, 0x800},
    };
    for (const Friction& c : frictions) {
        SCOPED_TRACE(c.vx);
        g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        g.put_word(rec + kObjAx, 0x777);
        put_byte(g, rec + kObjGroundMode, c.airborne);
        ASSERT_EQ(g.call(kGravityShotFriction, {rec}), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVx)), c.vx_after);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjAx)), c.ax_after);
    }

    // The roll (animation 7, four one-tick entries): on the floor one entry per 3 pixels once
    // 4 have gathered, the rest kept; in the air one entry on each fourth frame.
    struct Roll {
        const char* name;
        u8 airborne;
        i32 prev_x, x;
        u16 gathered;
        u8 air_ticks;
        u32 entries;  // stepped
        u16 gathered_after;
        u8 air_ticks_after;
    };
    const Roll rolls[] = {
        {"still: no step", 0, 100, 100, 3, 0, 0, 3, 0},
        {"10 pixels right", 0, 100, 110, 0, 0, 3, 1, 0},
        {"10 pixels left", 0, 110, 100, 0, 0, 3, 1, 0},
        {"1 pixel onto 3 gathered", 0, 100, 101, 3, 0, 1, 1, 0},
        {"in the air, the third frame", 1, 100, 120, 0, 2, 0, 0, 3},
        {"in the air, the fourth frame", 1, 100, 120, 0, 3, 1, 0, 4},
    };
    for (const Roll& c : rolls) {
        SCOPED_TRACE(c.name);
        put_byte(g, rec + kShotBounceAnim, 0);
        put_byte(g, rec + kShotRollRight, 0);
        put_byte(g, rec + kObjGroundMode, c.airborne);
        g.put_word(rec + kObjVx, 0);
        g.put_half(rec + kObjPrevX, static_cast<u16>(c.prev_x));
        g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        g.put_half(rec + kShotRollDistance, c.gathered);
        put_byte(g, rec + kShotAirTicks, c.air_ticks);
        ASSERT_EQ(g.call(kObjAnimSet, {rec, 7}), End::Returned);
        ASSERT_EQ(g.call(kGravityShotRoll, {rec}), End::Returned);
        EXPECT_EQ(g.half(rec + kObjFrame) & 0x7FFF, 0x0700 + c.entries);
        EXPECT_EQ(g.half(rec + kShotRollDistance), c.gathered_after);
        EXPECT_EQ(byte_at(g, rec + kShotAirTicks), c.air_ticks_after);
    }

    // The direction: right with vx > 0 switches to animation 8 at the entry the script byte
    // names, left with vx < 0 back to 7.
    struct Turn {
        i32 vx;
        u8 right_before;
        u8 anim_after, right_after;
    };
    const Turn turns[] = {{0x10000, 0, 8, 1}, {-0x10000, 1, 7, 0}, {-0x10000, 0, 7, 0}, {0, 1, 8, 1}};
    for (const Turn& c : turns) {
        SCOPED_TRACE(c.vx);
        put_byte(g, rec + kShotBounceAnim, 0);
        put_byte(g, rec + kObjGroundMode, 0);
        g.put_half(rec + kObjPrevX, 100);
        g.put_half(rec + kObjXPixel, 100);
        g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        ASSERT_EQ(g.call(kObjAnimSet, {rec, c.right_before != 0 ? 8u : 7u}), End::Returned);
        // Two entries on, so that the script byte names entry 2.
        ASSERT_EQ(g.call(kObjAnimStep, {rec}), End::Returned);
        ASSERT_EQ(g.call(kObjAnimStep, {rec}), End::Returned);
        put_byte(g, rec + kShotRollRight, c.right_before);
        ASSERT_EQ(g.call(kGravityShotRoll, {rec}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.anim_after);
        EXPECT_EQ(byte_at(g, rec + kShotRollRight), c.right_after);
        EXPECT_EQ(g.half(rec + kObjFrame) & 0x7FFF, (c.anim_after == 8 ? 0x0800 : 0x0700) + 2);
    }
}

// The roll step on the floor in guest cycles, the animation's step stood in (at no cost),
// loads untimed: no bounce playing (7, one load), the two direction tests that change nothing
// (5 each, two loads each), the floor test (3, one load), the pixels rolled added (9, three
// loads); a pass of the step loop: the test (3, one load), the accumulator less 3 and the
// step's call (5, one load), the branch back (2); the test that ends it (3); the end (15, two
// loads). A step for each 3 pixels from 4 on, the rest kept; a sum past 0x7FFF reads negative
// and steps nothing.
TEST(GravityShotBehaviour, TheRollsStepLoopPassesCostTheirBlocks)
{
    struct Case {
        u16 before;
        u16 previous_x, x;
    } const cases[] = {{0, 100, 103},       {1, 100, 110},    {2, 200, 193},    {3, 50, 51},
                       {0, 0xFFFE, 0x0010}, {0x7FFE, 10, 30}, {40, 1000, 1000}, {0x4000, 0x4004, 0x0000}};
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kObjAnimStep);
    const u32 rec = record_of(kPoolP2, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.previous_x << " -> " << c.x);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            g.put_bytes(rec, std::string(96, '\0'));
            g.put_half(rec + kShotRollDistance, c.before);
            g.put_half(rec + kObjPrevX, c.previous_x);
            g.put_half(rec + kObjXPixel, c.x);
            ASSERT_EQ(g.call(kGravityShotRoll, {rec}), End::Returned);
        }
        const u32 d = (c.previous_x - c.x) & 0xFFFF;
        u32 sum = (c.before + ((d & 0x8000) != 0 ? (0x10000 - d) : d)) & 0xFFFF;
        u32 steps = 0;
        while (static_cast<i16>(sum) >= 4) {
            sum -= 3;
            ++steps;
        }
        EXPECT_EQ(g.half(rec + kShotRollDistance), sum);
        EXPECT_EQ(g.calls_of(kObjAnimStep).size(), steps);
        EXPECT_EQ(g.cycles(), (7 - 1) + (5 - 2) + (5 - 2) + (3 - 1) + (9 - 3) + steps * ((3 - 1) + (5 - 1) + 2) +
                                  (3 - 1) + (15 - 2));
    }
}

// The chain a strike lays, in guest cycles: the third pool stood in (at no cost; records up to
// the case's room, then 0), loads untimed: the frame and the first allocation (0x80116884 to
// 0x801168A4), its test (2), the first record (0x801168AC to 0x801168F0, three loads: the pad
// word and the shot's position); a pass: the allocation (2), its test (2), the record linked to
// the one before (0x80116900 to 0x80116944, two loads); the end (0x80116944 to 0x801169A0, four
// loads), reached from the loop's test or from a full pool after the allocation's test.
TEST(GravityShotBehaviour, TheChainsRecordPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    u32 handed = 0, room = 0;
    g.record_calls(kObjAllocP3, 0, 0, [&](CPUState* c) {
        c->gpr[2] = handed < room ? record_of(kPoolP3, 20 + handed) : 0;
        handed += handed < room ? 1 : 0;
    });
    const u32 shot = record_of(kPoolP2, 7);
    g.put_half(shot + kObjXPixel, 0x0123);
    g.put_half(shot + kObjYPixel, 0x0045);
    for (u32 r : {0u, 1u, 2u, 5u, 16u, 17u, 30u}) {
        SCOPED_TRACE(r);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            handed = 0;
            room = r;
            g.m.fill(record_of(kPoolP3, 20), 17 * kPoolP3.record_bytes, 0);
            ASSERT_EQ(g.call(kShotChain, {shot}), End::Returned);
        }
        const u32 made = std::min(r, 17u);
        u64 want = instructions_of({{kShotChain, 0x801168A4}}) + 2;
        if (made > 0)
            want += instructions_of({{0x801168AC, 0x801168F0}}) - 3 +
                    (made - 1) * (2 + 2 + instructions_of({{0x80116900, 0x80116944}}) - 2);
        if (made > 0 && made < 17)
            want += 2 + 2; // the allocation the full pool refuses
        want += instructions_of({{0x80116944, 0x801169A0}}) - 4;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.calls_of(kObjAllocP3).size(), std::min(r + 1, 17u));
        for (u32 i = 0; i < made; ++i) {
            const u32 link = record_of(kPoolP3, 20 + i);
            EXPECT_EQ(byte_at(g, link + kObjKind), 2) << i; // kind 2
            EXPECT_EQ(byte_at(g, link + kObjParam), i == 0 ? 0 : i + 1) << i;
            EXPECT_EQ(g.word(link + kObjProbeBox), i == 0 ? shot : record_of(kPoolP3, 20 + i - 1)) << i;
            EXPECT_EQ(g.half(link + kObjXPixel), 0x0123) << i;
            EXPECT_EQ(g.half(link + kObjPrevY), 0x0045) << i;
        }
    }
}

// A flight step's bounces, the moves, the map and the animation stood in: a ceiling alone
// reverses vy quietly (+37 0, no sound), a floor with +37 0x80 and sound 31 (and before a wall
// met in the same frame), a wall met moving right with +37 0x40 and the sound, one met moving
// left quietly; each costs a unit of life, plays its animation (9 vertical, 10 a wall) and
// pauses the shot.
TEST(GravityShotBehaviour, AFlightStepsBouncesByTheContactsSides)
{
    struct Case {
        const char* name;
        u8 contact, life;
        bool sound;
        u8 flip, life_after;
        i32 vx_after, vy_after;
        u32 anim;
    } const cases[] = {
        {"a ceiling", 0x40, 5, false, 0, 4, 0x20000, 0x30000, 9},
        {"a floor", 0x80, 5, true, 0x80, 4, 0x20000, 0x30000, 9},
        {"a floor and a wall: the floor alone", 0x90, 3, true, 0x80, 2, 0x20000, 0x30000, 9},
        {"a wall on the right", 0x10, 2, true, 0x40, 1, -0x20000, -0x30000, 10},
        {"a wall on the left", 0x20, 7, false, 0, 6, -0x20000, -0x30000, 10},
    };
    GameMachine g;
    for (u32 callee : {kObjMove, kObjAnimStep, kSfxPlay, kObjAnimSet})
        g.record_calls(callee);
    const Case* now = nullptr;
    const u32 rec = record_of(kPoolP2, 8);
    g.record_calls(kObjMapCollide, 0, 0, [&](CPUState*) { put_byte(g, rec + kObjMapContact, now->contact); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = &c;
        g.forget_calls();
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjLife, c.life);
        put_byte(g, rec + kObjFlip, 0x77);
        g.put_word(rec + kObjVx, 0x20000);
        g.put_word(rec + kObjVy, static_cast<u32>(-0x30000));
        ASSERT_EQ(g.call(kGravityShotFlight, {rec}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kObjFlip), c.flip);
        EXPECT_EQ(byte_at(g, rec + kObjLife), c.life_after);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVx)), c.vx_after);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), c.vy_after);
        ASSERT_EQ(g.calls_of(kSfxPlay).size(), c.sound ? 1u : 0u);
        if (c.sound) {
            EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], 31u);
        }
        ASSERT_GE(g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], c.anim);
        EXPECT_EQ(byte_at(g, rec + kObjByte4), 1) << "paused";
    }
}

// The friction step, a leaf: its two paths' guest cycles against the instructions of their
// blocks less their loads (the code in the cache, loads untimed).
TEST(GravityShotBehaviour, TheFrictionStepsCyclesAreItsBlocksInstructionsLessItsLoads)
{
    struct Case {
        const char* name;
        i32 vx;
        u64 instructions, loads;
        i32 ax;
    };
    const Case cases[] = {
        {"inside the stop window", 0x2FFF,
         instructions_of({{0x801164E8, 0x801164FC}, {0x801164FC, 0x80116504}, {0x80116504, 0x80116574}}), 3, 0},
        {"moving right on the ground", 0x3000, instructions_of({{0x801164E8, 0x801164FC}, {0x80116504, 0x80116574}}), 3,
         -0x3000},
        {"moving left on the ground", -0x3000, instructions_of({{0x801164E8, 0x801164FC}, {0x80116504, 0x80116574}}), 3,
         0x3000},
    };
    GameMachine g;
    const u32 rec = record_of(kPoolP2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.time_loads(true);
        g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        put_byte(g, rec + kObjGroundMode, 0);
        ASSERT_EQ(g.call(kGravityShotFriction, {rec}), End::Returned);
        g.time_loads(false);
        g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        ASSERT_EQ(g.call(kGravityShotFriction, {rec}), End::Returned);
        EXPECT_EQ(g.cycles(), c.instructions - c.loads);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjAx)), c.ax);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVx)), c.ax == 0 ? 0 : c.vx);
    }
}

} // namespace
} // namespace gametest
