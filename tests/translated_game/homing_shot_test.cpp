// The homing shot through the behaviours' runner: launched level from the attach point, it
// claims a main-pool target that the test moves every frame (so that the direction toward it
// is exact: straight up, right or down of the shot), turns toward it 6 units a frame, shows
// the sector of its heading at most every 8 frames and flies at speed 1024 through the test's
// quarter-sine table; off screen it gives its claim and the live count back. Shots launched
// by the player's lock-on launcher from markers the test places fly to the targets filed with
// them. The oracle is the turn, sector and velocity rules worked out frame by frame.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>

#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/hit_solid_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kMarkerKindDouble = 0x80050300;  // the third pool's kind 6: another area's
constexpr u32 kSeed = 0x0BADF00D;
constexpr u8 kSectorAnims[16] = {48, 47, 46, 45, 44, 45, 46, 47, 48, 47, 46, 45, 44, 45, 46, 47};
constexpr u8 kQuarterFlips[4] = {0x40, 0xC0, 0x80, 0x00};  // the third byte is the data's: any

const u32 kTargetA = record_of(kPoolMain, 3);
const u32 kTargetB = record_of(kPoolMain, 7);

u8 turned(u8 heading, u8 d)
{
    if (d == heading)
        return heading;
    return static_cast<u8>(static_cast<u8>(d - heading) < 129 ? heading + 6 : heading - 6);
}
u32 sector(u8 heading)
{
    return ((heading + 8u) >> 4) & 15u;
}
// obj_set_velocity_dir's component from the quarter sine: (Q(d) x speed) >> 7.
i32 component(u8 d, i32 speed)
{
    const u32 i = (d & 64) != 0 ? 64 - (d & 63u) : d & 63u;
    const i32 q = static_cast<i32>(quarter_sine_entry(i));
    return ((d & 128) != 0 ? -q : q) * speed >> 7;
}

void put_target(GameMachine& g, u32 t, i32 x, i32 y, u8 claims = 0)
{
    put_byte(g, t + kObjInUse, 1);
    put_byte(g, t + kObjLife, 3);
    put_byte(g, t + kObjVisible, 1);
    put_byte(g, t + kObjHitLock, 0);
    put_byte(g, t + kObjTargetCount, claims);
    g.put_half(t + kObjXPixel, static_cast<u16>(x));
    g.put_half(t + kObjYPixel, static_cast<u16>(y));
}

// The stage: camera at the origin, the shot's tables, bank 9's heading animations, the
// quarter sine, the attach stand-in, and `nearest_target` (another area's) stood in by a
// double that answers target A while it is eligible.
struct HomingStage {
    GameMachine g;
    BehaviourRunner run{g};

    HomingStage()
    {
        put_camera(g, 0, 0);
        put_words(g, kHomingShotStates,
                  {kHomingShotSetUp, kHomingShotSteer, kHomingShotBurst, kHomingShotBurst, kHomingShotBurst});
        g.put_bytes(kHomingShotAnims, std::string(reinterpret_cast<const char*>(kSectorAnims), 16));
        g.put_bytes(kHomingShotFlips, std::string(reinterpret_cast<const char*>(kQuarterFlips), 4));
        std::vector<BankAnimation> anims;
        for (u8 n = 44; n <= 48; ++n)
            anims.push_back(held_animation(kBank9, n));
        put_bank(g, kBank9, anims);
        put_quarter_sine(g);
        g.put_word(kRngState, kSeed);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, kLockonShotKind, kHomingShotFrame);
        run.add_pool(kRunThirdPool);
        run.set_kind(kRunThirdPool, kHomingMarkerKind, kMarkerKindDouble);
        run.listen(kMarkerKindDouble, "marker");
        stand_in_attach(run);
        run.listen(kSfxPlay, "sfx_play");
        GameMachine& gm = g;
        run.listen(kNearestTarget, "nearest", 0, [&gm](CPUState* c) {
            const bool eligible = byte_at(gm, kTargetA + kObjInUse) != 0 && byte_at(gm, kTargetA + kObjLife) != 0 &&
                                  byte_at(gm, kTargetA + kObjVisible) != 0;
            c->gpr[2] = eligible ? kTargetA : 0;
        });
    }
};

// What the rules give for one shot frame by frame: heading, look, 16.16 position.
struct ShotModel {
    u8 heading, looked, clock;
    u8 anim, flip;
    i64 x, y;  // 16.16
    void look()
    {
        anim = kSectorAnims[sector(heading)];
        flip = kQuarterFlips[sector(heading) / 4];
    }
    // One state-1 frame steering toward d (or not, with no target).
    void frame(bool steer, u8 d)
    {
        clock = static_cast<u8>(clock + 1);
        if (steer)
            heading = turned(heading, d);
        if ((clock & 7) == 0 && looked != heading) {
            looked = heading;
            look();
        }
        x += component(heading, kHomingShotSpeed);
        y -= component(static_cast<u8>(heading + 64), kHomingShotSpeed);
    }
};

// Straight up, then right, then down of the shot, 80 pixels off, kept there every frame: the
// heading turns to each in turn by 6 a frame, swinging by 6 round a direction it cannot hit,
// and the shot leaves the window's foot with its claim and the count given back.
TEST(HomingShotBehaviour, TurnsTowardAMovingTargetAndGivesItsClaimBackOffScreen)
{
    HomingStage s;
    GameMachine& g = s.g;
    constexpr i32 kPlayerX = 50, kPlayerY = 226;
    put_player_at(g, kPlayerX, kPlayerY, kFlipX);
    put_byte(g, kHomingShotLive, 1);
    put_target(g, kTargetA, 0, 0);
    const u32 shot = s.run.spawn(kRunSecondPool, {.kind = kLockonShotKind});
    g.put_word(shot + kObjTarget, 0);  // as the second pool's allocation leaves it
    s.run.watch(shot, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldFlip, kFieldAnim, kFieldState});
    s.run.watch(kTargetA, {{"claims", kObjTargetCount, 1, false}});
    RecordField heading{"heading", kHomingShotHeading, 1, false};
    s.run.watch(shot, {heading});

    // Where the target is kept, by the frame that steers toward it: the direction from the shot.
    const auto direction_in = [](u32 f) -> u8 { return f <= 20 ? 0 : f <= 40 ? 64 : 128; };
    s.run.after_pools([&](u32 f) {
        const i32 x = s16_of(g, shot + kObjXPixel), y = s16_of(g, shot + kObjYPixel);
        const u8 d = direction_in(f + 1);
        put_target(g, kTargetA, d == 64 ? x + 80 : x, d == 0 ? y - 80 : d == 128 ? y + 80 : y,
                   byte_at(g, kTargetA + kObjTargetCount));
    });
    constexpr u32 kFrames = 110;
    ASSERT_TRUE(s.run.run({{kFrames, 0}})) << s.run.failure();

    RandomSequence rng{kSeed};
    ShotModel m{kDirectionRight, kDirectionRight, static_cast<u8>(rng.next() & 0xFF), 0, 0, 0, 0};
    m.look();
    m.x = static_cast<i64>(attach_x(kPlayerX, kFlipX) + kHomingShotStartOffset) << 16;
    m.y = static_cast<i64>(attach_y(kPlayerY)) << 16;
    EXPECT_EQ(s.run.value(0, shot, "x16"), m.x);
    EXPECT_EQ(s.run.value(0, shot, "y16"), m.y);
    EXPECT_EQ(s.run.value(0, shot, "heading"), kDirectionRight);
    EXPECT_EQ(s.run.value(0, shot, "anim"), 44);
    EXPECT_EQ(s.run.value(0, shot, "flip"), 0xC0);
    u32 gone = 0;
    for (u32 f = 1; f < kFrames && gone == 0; ++f) {
        m.frame(true, direction_in(f));
        const i32 px = static_cast<i32>(m.x >> 16), py = static_cast<i32>(m.y >> 16);
        if (!(px > -32 && px < 352 && py > -32 && py < 352)) {
            gone = f;
            break;
        }
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(s.run.value(f, shot, "heading"), m.heading);
        ASSERT_EQ(s.run.value(f, shot, "x16"), m.x);
        ASSERT_EQ(s.run.value(f, shot, "y16"), m.y);
        ASSERT_EQ(s.run.value(f, shot, "anim"), m.anim);
        ASSERT_EQ(s.run.value(f, shot, "flip"), m.flip);
    }
    ASSERT_GT(gone, 60u) << "the shot turned down and left by the window's foot";
    EXPECT_EQ(s.run.changes(shot, "in_use"), (Changes{{0, 1}, {gone, 0}}));
    // The heading's course: 6 a frame to 4, then swinging 4, 254 about straight up; to 64; then
    // 130, 124 about straight down.
    EXPECT_EQ(s.run.value(10, shot, "heading"), 4);
    EXPECT_EQ(s.run.value(11, shot, "heading"), 254);
    EXPECT_EQ(s.run.value(12, shot, "heading"), 4);
    EXPECT_EQ(s.run.value(40, shot, "heading"), 64);
    EXPECT_EQ(s.run.value(30, shot, "heading"), 64);
    EXPECT_EQ(s.run.value(50, shot, "heading"), 124);
    EXPECT_EQ(s.run.value(51, shot, "heading"), 130);
    EXPECT_EQ(s.run.value(52, shot, "heading"), 124);
    // Claimed once, in frame 1, with its marker; given back when the shot went.
    EXPECT_EQ(s.run.changes(kTargetA, "claims"), (Changes{{0, 0}, {1, 1}, {gone, 0}}));
    EXPECT_EQ(s.run.heard("nearest").size(), 1u);
    EXPECT_EQ(s.run.heard("nearest")[0].a[0], static_cast<u32>(attach_x(kPlayerX, kFlipX) + kHomingShotStartOffset));
    EXPECT_EQ(s.run.spawned_in(1, kRunThirdPool), (std::vector<u32>{0}));
    const u32 marker = record_of(kPoolP3, 0);
    EXPECT_EQ(byte_at(g, marker + kObjKind), kHomingMarkerKind);
    EXPECT_EQ(g.word(marker + kHomingMarkerTarget), kTargetA);
    EXPECT_EQ(g.word(marker + kHomingMarkerShot), shot);
    EXPECT_EQ(byte_at(g, kHomingShotLive), 0);
    EXPECT_EQ(first_arguments(s.run.heard("sfx_play")), (std::vector<std::pair<u32, u32>>{{0, kHomingShotSfx}}));
    EXPECT_EQ(byte_at(g, shot + kHomingShotClock), m.clock) << "counted in the frame it went too";
}

// Two markers the test places, filed with two targets, launched by the lock-on launcher: each
// shot flies to the target filed with it (one kept above it, one below), claims nothing more,
// and a hit bursts one with an effect and gives its target's claim back.
TEST(HomingShotBehaviour, LaunchedByTheLockOnFlyToTheirFiledTargets)
{
    HomingStage s;
    GameMachine& g = s.g;
    constexpr i32 kPlayerX = 150, kPlayerY = 156;
    put_player_at(g, kPlayerX, kPlayerY, 0);
    g.record_calls(kPlayerShotPose);
    g.put_word(kVariantCostTablePtr, 0x801E0000);
    g.put_half(0x801E0000 + kVariant8CostOffset, 10);
    g.put_half(kVariant8Gauge, 500);
    put_byte(g, kHomingShotLive, 0);
    put_target(g, kTargetA, 150, 20, 1);
    put_target(g, kTargetB, 150, 300, 1);
    const u32 marker_a = record_of(kPoolP3, 0), marker_b = record_of(kPoolP3, 1);
    for (const auto& [slot, m, t] : {std::tuple{1u, marker_a, kTargetA}, std::tuple{4u, marker_b, kTargetB}}) {
        put_byte(g, m + kObjInUse, 1);
        put_byte(g, m + kObjKind, kHomingMarkerKind);
        g.put_word(kLockonMarkers + 4 * slot, m);
        g.put_word(kLockonTargets + 4 * slot, t);
    }
    ASSERT_EQ(g.call(kPlayerLockonFire, {kPlayerRecord}), End::Returned);
    ASSERT_EQ(g.r[2], 1u);
    const u32 shot_a = record_of(kPoolP2, 0), shot_b = record_of(kPoolP2, 1);
    ASSERT_EQ(g.word(shot_a + kObjTarget), kTargetA);
    ASSERT_EQ(g.word(shot_b + kObjTarget), kTargetB);
    EXPECT_EQ(byte_at(g, kHomingShotLive), 2);
    EXPECT_EQ(g.word(marker_a + 32), shot_a);

    RecordField heading{"heading", kHomingShotHeading, 1, false};
    s.run.watch(shot_a, {kFieldInUse, heading, kFieldXFixed, kFieldYFixed});
    s.run.watch(shot_b, {kFieldInUse, heading, kFieldXFixed, kFieldYFixed});
    s.run.after_pools([&](u32 f) {
        for (const auto& [shot, t, dy] : {std::tuple{shot_a, kTargetA, -60}, std::tuple{shot_b, kTargetB, 60}})
            if (byte_at(g, shot) != 0)
                put_target(g, t, s16_of(g, shot + kObjXPixel), s16_of(g, shot + kObjYPixel) + dy,
                           byte_at(g, t + kObjTargetCount));
        if (f == 24)
            put_hit(g, shot_b, 2, 0, 0);
    });
    ASSERT_TRUE(s.run.run({{30, 0}})) << s.run.failure();

    // Launched facing left: heading 192, 4 pixels left of the attach point.
    const i32 start_x = attach_x(kPlayerX, 0) - kHomingShotStartOffset;
    RandomSequence rng{kSeed};
    for (const auto& [shot, d] : {std::pair{shot_a, u8{0}}, std::pair{shot_b, u8{128}}}) {
        SCOPED_TRACE(shot == shot_a ? "shot A" : "shot B");
        ShotModel m{kDirectionLeft, kDirectionLeft, static_cast<u8>(rng.next() & 0xFF), 0, 0, 0, 0};
        m.x = static_cast<i64>(start_x) << 16;
        m.y = static_cast<i64>(attach_y(kPlayerY)) << 16;
        EXPECT_EQ(s.run.value(0, shot, "x16"), m.x);
        const u32 last = shot == shot_b ? 24 : 29;
        for (u32 f = 1; f <= last; ++f) {
            m.frame(true, d);
            ASSERT_EQ(s.run.value(f, shot, "heading"), m.heading) << "frame " << f;
            ASSERT_EQ(s.run.value(f, shot, "x16"), m.x) << "frame " << f;
            ASSERT_EQ(s.run.value(f, shot, "y16"), m.y) << "frame " << f;
        }
    }
    EXPECT_EQ(s.run.value(10, shot_a, "heading"), 252) << "192 + 6 x 10 toward straight up";
    EXPECT_EQ(s.run.value(10, shot_b, "heading"), 132) << "192 - 6 x 10 toward straight down";
    EXPECT_TRUE(s.run.heard("nearest").empty()) << "both came with their targets";
    EXPECT_EQ(byte_at(g, kTargetA + kObjTargetCount), 1) << "no claim raised for a filed target";
    EXPECT_EQ(s.run.changes(shot_b, "in_use"), (Changes{{0, 1}, {25, 0}}));
    EXPECT_EQ(byte_at(g, kTargetB + kObjTargetCount), 0) << "the burst gave its claim back";
    EXPECT_EQ(byte_at(g, kHomingShotLive), 1);
    const std::vector<PoolRecord> effects = records_in(g, kPoolFx);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].kind, 0);
    EXPECT_EQ(effects[0].x, static_cast<i32>(s.run.value(24, shot_b, "x16") >> 16)) << "the effect at the shot";
    EXPECT_EQ(effects[0].y, static_cast<i32>(s.run.value(24, shot_b, "y16") >> 16));
    EXPECT_TRUE(s.run.spawned_in(1, kRunThirdPool).empty()) << "no marker for a filed target";
}

// One steering call from a heading toward a target placed at a known direction: the turn's
// edges, a target that is gone, spent or not visible, no target, and a full third pool.
TEST(HomingShotBehaviour, SteersByItsRuleAtTheEdges)
{
    struct Case {
        const char* name;
        u8 heading;
        i32 dx, dy;  // the target from the shot
        u8 in_use = 1, life = 3, visible = 1;
        bool filed = true;  // the target already in +56
        bool p3_full = false;
        u8 want_heading;
        u32 want_target;  // +56 after
        u8 want_claims;
        bool want_marker = false;
    };
    const Case cases[] = {
        {"60 toward 62 overshoots to 66", 60, 16, -1, 1, 3, 1, true, false, 66, kTargetA, 1},
        {"66 toward 62 swings back to 60", 66, 16, -1, 1, 3, 1, true, false, 60, kTargetA, 1},
        {"straight behind turns up", 64, -40, 0, 1, 3, 1, true, false, 70, kTargetA, 1},
        {"129 units on turns down", 63, -40, 0, 1, 3, 1, true, false, 57, kTargetA, 1},
        {"on target stays", 128, 0, 30, 1, 3, 1, true, false, 128, kTargetA, 1},
        {"a spent target is dropped, its claim kept", 100, 0, -30, 1, 0, 1, true, false, 100, 0, 1},
        {"a target out of use is dropped", 100, 0, -30, 0, 3, 1, true, false, 100, 0, 1},
        {"a target not visible is dropped", 100, 0, -30, 1, 3, 0, true, false, 100, 0, 1},
        {"claimed and marked", 100, 0, -30, 1, 3, 1, false, false, 94, kTargetA, 2, true},
        {"claimed with a full third pool", 100, 0, -30, 1, 3, 1, false, true, 94, kTargetA, 2},
        {"none eligible keeps the heading", 100, 0, -30, 1, 0, 1, false, false, 100, 0, 1},
    };
    HomingStage s;
    GameMachine& g = s.g;
    const u32 shot = record_of(kPoolP2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.put_bytes(kPoolP3.base, std::string(kPoolP3.bytes(), c.p3_full ? '\x01' : '\0'));
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        put_byte(g, shot + kObjInUse, 1);
        put_byte(g, shot + kObjState, 1);
        put_byte(g, shot + kHomingShotHeading, c.heading);
        put_byte(g, shot + kHomingShotLooked, c.heading);
        put_byte(g, shot + kHomingShotClock, 1);
        g.put_word(shot + kObjX, 100u << 16);
        g.put_word(shot + kObjY, 100u << 16);
        g.put_word(shot + kObjTarget, c.filed ? kTargetA : 0);
        put_target(g, kTargetA, 100 + c.dx, 100 + c.dy, 1);
        put_byte(g, kTargetA + kObjInUse, c.in_use);
        put_byte(g, kTargetA + kObjLife, c.life);
        put_byte(g, kTargetA + kObjVisible, c.visible);
        put_byte(g, shot + kObjAnimBank, kBank9);
        ASSERT_EQ(g.call(kObjAnimSet, {shot, 44}), End::Returned);
        ASSERT_EQ(g.call(kHomingShotSteer, {shot}), End::Returned);
        EXPECT_EQ(byte_at(g, shot + kHomingShotHeading), c.want_heading);
        EXPECT_EQ(g.word(shot + kObjTarget), c.want_target);
        EXPECT_EQ(byte_at(g, kTargetA + kObjTargetCount), c.want_claims);
        const u32 marker = record_of(kPoolP3, 0);
        if (c.want_marker) {
            EXPECT_EQ(byte_at(g, marker + kObjInUse), 1);
            EXPECT_EQ(byte_at(g, marker + kObjKind), kHomingMarkerKind);
            EXPECT_EQ(g.word(marker + kHomingMarkerTarget), kTargetA);
            EXPECT_EQ(g.word(marker + kHomingMarkerShot), shot);
        } else if (!c.p3_full) {
            EXPECT_EQ(byte_at(g, marker + kObjInUse), 0);
        }
        // The move along the heading it ended with.
        EXPECT_EQ(static_cast<i32>(g.word(shot + kObjVx)), component(c.want_heading, kHomingShotSpeed));
        EXPECT_EQ(static_cast<i64>(static_cast<i32>(g.word(shot + kObjX))),
                  (100ll << 16) + component(c.want_heading, kHomingShotSpeed));
    }
}

// The look: the heading rounded to the nearest of 16 sectors, its animation and its quarter's
// flip byte.
TEST(HomingShotBehaviour, LooksByTheNearestOfSixteenSectors)
{
    struct Case {
        u8 heading;
        u8 anim, flip;
    } const cases[] = {{248, 48, 0x40}, {7, 48, 0x40}, {8, 47, 0x40}, {64, 44, 0xC0}, {192, 44, 0x00},
                       {136, 47, 0x80}, {119, 47, 0xC0}, {120, 48, 0x80}};
    HomingStage s;
    GameMachine& g = s.g;
    const u32 shot = record_of(kPoolP2, 0);
    for (const Case& c : cases) {
        put_byte(g, shot + kHomingShotHeading, c.heading);
        put_byte(g, shot + kObjAnimBank, kBank9);
        ASSERT_EQ(g.call(kHomingShotLook, {shot}), End::Returned);
        EXPECT_EQ(byte_at(g, shot + kObjAnimNumber), c.anim) << int{c.heading};
        EXPECT_EQ(g.half(shot + kObjFrame), held_frame(kBank9, c.anim)) << int{c.heading};
        EXPECT_EQ(byte_at(g, shot + kObjFlip), c.flip) << int{c.heading};
    }
}

// The dispatcher's release off screen and the burst: the claim given back unless it is 0 or
// there is no target, and the count lowered without a test at 0.
TEST(HomingShotBehaviour, GivesBackTheClaimAndTheCountWhenItGoes)
{
    struct Case {
        const char* name;
        u8 state;
        bool with_target;
        u8 life;  // 0: not eligible, so that a shot without one finds none
        u8 claims, live;
        u8 want_claims, want_live;
    } const cases[] = {
        {"off screen with a target", 1, true, 3, 2, 3, 1, 2},
        {"off screen, no target to find", 1, false, 0, 2, 3, 2, 2},
        {"off screen, claims already 0", 1, true, 3, 0, 3, 0, 2},
        {"off screen with the count at 0", 1, true, 3, 1, 0, 0, 255},
        {"burst with a target", 2, true, 3, 2, 3, 1, 2},
        {"burst, claims already 0", 3, true, 3, 0, 1, 0, 0},
        {"burst with the count at 0, no target", 4, false, 3, 1, 0, 1, 255},
    };
    HomingStage s;
    GameMachine& g = s.g;
    const u32 shot = record_of(kPoolP2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        g.put_bytes(kPoolP3.base, std::string(kPoolP3.bytes(), '\0'));
        put_byte(g, shot + kObjInUse, 1);
        put_byte(g, shot + kObjState, c.state);
        put_byte(g, shot + kHomingShotClock, 9);
        put_byte(g, shot + kHomingShotHeading, 64);
        put_byte(g, shot + kHomingShotLooked, 64);
        put_byte(g, shot + kObjAnimBank, kBank9);
        ASSERT_EQ(g.call(kObjAnimSet, {shot, 44}), End::Returned);
        g.put_word(shot + kObjX, static_cast<u32>(350) << 16);  // 4 pixels on, past the window's right edge
        g.put_word(shot + kObjY, static_cast<u32>(100) << 16);
        g.put_word(shot + kObjTarget, c.with_target ? kTargetA : 0);
        put_target(g, kTargetA, 390, 100, c.claims);
        put_byte(g, kTargetA + kObjLife, c.life);
        put_byte(g, kHomingShotLive, c.live);
        ASSERT_EQ(g.call(kHomingShotFrame, {shot}), End::Returned);
        EXPECT_EQ(byte_at(g, shot + kObjInUse), 0);
        EXPECT_EQ(byte_at(g, kTargetA + kObjTargetCount), c.want_claims);
        EXPECT_EQ(byte_at(g, kHomingShotLive), c.want_live);
        EXPECT_EQ(byte_at(g, shot + kHomingShotClock), 10) << "counted in the frame it went";
        EXPECT_EQ(records_in(g, kPoolFx).size(), c.state == 1 ? 0u : 1u) << "an effect for a burst only";
    }
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

// The real hit test of the second pool against the claimed target, kept straight right of
// the shot's line: the boxes meet in frame 23, the target's last life goes (outcome 4), and in
// the next frame the shot bursts with an effect and gives its claim and the count back.
TEST(HomingShotBehaviour, HitsItsTargetThroughTheSecondPoolsHitTest)
{
    HomingStage s;
    GameMachine& g = s.g;
    constexpr i32 kPlayerX = 50, kPlayerY = 126;
    put_player_at(g, kPlayerX, kPlayerY, kFlipX);
    const i32 x0 = attach_x(kPlayerX, kFlipX) + kHomingShotStartOffset, y0 = attach_y(kPlayerY);
    put_target(g, kTargetA, x0 + 102, y0);
    put_byte(g, kTargetA + kObjLife, 1);
    put_byte(g, kTargetA + kObjDamageClass, 1);
    constexpr u32 kTargetBox = 0x801E1000, kRow = 0x801E1010;
    g.put_bytes(kTargetBox, std::string{8, 8, 0, 0});
    g.put_word(kTargetA + kObjHitbox, kTargetBox);
    g.put_bytes(kHomingShotHitbox, std::string{4, 4, 0, 0});
    g.put_word(kDamageTable + 4, kRow);
    g.put_bytes(kRow, std::string(16, static_cast<char>(kDamageNoEffect)));
    put_byte(g, kRow + kHomingShotColumn, 1);
    put_byte(g, kGlobalHitFlag, 0);
    put_byte(g, kHomingShotLive, 1);
    const u32 shot = s.run.spawn(kRunSecondPool, {.kind = kLockonShotKind});
    g.put_word(shot + kObjTarget, 0);
    s.run.watch(shot, {kFieldInUse, kFieldState, kFieldX, kFieldY, kFieldHitFlag});
    s.run.watch(kTargetA, {kFieldLife, {"claims", kObjTargetCount, 1, false}});
    s.run.after_pools([&](u32) { ASSERT_EQ(g.call(kObjHitBySecondPool, {kTargetA}), End::Returned); });
    ASSERT_TRUE(s.run.run({{30, 0}})) << s.run.failure();

    // Heading 64 throughout: 4 pixels right a frame; 14 pixels apart in frame 22, 10 in 23
    // against the boxes' 12.
    for (u32 f = 0; f <= 23; ++f)
        EXPECT_EQ(s.run.value(f, shot, "x"), x0 + 4 * static_cast<i32>(f)) << "frame " << f;
    EXPECT_EQ(s.run.changes(kTargetA, "life"), (Changes{{0, 1}, {23, 0}}));
    EXPECT_EQ(s.run.value(23, shot, "state"), kHitKilled);
    EXPECT_EQ(s.run.value(23, shot, "hit_flag"), 1);
    EXPECT_EQ(s.run.changes(shot, "in_use"), (Changes{{0, 1}, {24, 0}}));
    EXPECT_EQ(s.run.changes(kTargetA, "claims"), (Changes{{0, 0}, {1, 1}, {24, 0}}));
    EXPECT_EQ(byte_at(g, kHomingShotLive), 0);
    EXPECT_EQ(records_in(g, kPoolFx), (std::vector<PoolRecord>{{x0 + 4 * 23, y0, 0, 0}}));
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

// Untimed loads: the look costs its 26 instructions less its six loads (the heading twice, the
// two table bytes, s0 and ra) over the animation set it calls.
TEST(HomingShotBehaviour, TheLookCostsItsBlocks)
{
    HomingStage s;
    GameMachine& g = s.g;
    const u32 shot = record_of(kPoolP2, 0);
    put_byte(g, shot + kObjAnimBank, kBank9);
    put_byte(g, shot + kHomingShotHeading, 64);
    g.time_loads(false);
    const auto cost = [&](u32 routine, std::initializer_list<u32> args) {
        for (int warm = 0; warm < 2; ++warm)
            EXPECT_EQ(g.call(routine, args), End::Returned);
        return g.cycles();
    };
    EXPECT_EQ(cost(kHomingShotLook, {shot}) - cost(kObjAnimSet, {shot, 44}),
              instructions_of({{kHomingShotLook, kHomingShotLook + 4 * 26}}) - 6);
}

// A steering frame interrupted at each resume point and resumed there ends as without: a
// search that claims and marks, a search that finds nothing, a filed target dropped, a turn
// with the look.
TEST(HomingShotBehaviour, TheSteerResumedAtEachResumePoint)
{
    HomingStage s;
    GameMachine& g = s.g;
    const u32 shot = record_of(kPoolP2, 0);
    struct Run {
        bool filed;
        u8 life, clock;
    } const runs[] = {{false, 3, 8}, {false, 0, 1}, {true, 0, 8}, {true, 3, 16}};
    const auto run = [&](size_t i) {
        g.put_bytes(kPoolP3.base, std::string(kPoolP3.bytes(), '\0'));
        g.put_bytes(shot, std::string(kPoolP2.record_bytes, '\0'));
        put_byte(g, shot + kObjInUse, 1);
        put_byte(g, shot + kObjState, 1);
        put_byte(g, shot + kObjAnimBank, kBank9);
        put_byte(g, shot + kHomingShotHeading, 100);
        put_byte(g, shot + kHomingShotLooked, 90);
        put_byte(g, shot + kHomingShotClock, runs[i].clock);
        g.put_word(shot + kObjX, 100u << 16);
        g.put_word(shot + kObjY, 100u << 16);
        g.put_word(shot + kObjTarget, runs[i].filed ? kTargetA : 0);
        put_target(g, kTargetA, 100, 40, 1);
        put_byte(g, kTargetA + kObjLife, runs[i].life);
        EXPECT_EQ(g.call(kObjAnimSet, {shot, 44}), End::Returned);
        const End end = g.call(kHomingShotSteer, {shot});
        return std::to_string(static_cast<int>(end)) + g.bytes(shot, 96) + g.bytes(kTargetA, 96) +
               g.bytes(kPoolP3.base, 64) + " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts = {0x80119370, 0x80119394, 0x801193EC, 0x80119434, 0x80119444,
                                     0x8011944C, 0x80119454, 0x8011945C};
    EXPECT_EQ(check_resumes(g, starts, std::size(runs), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

// The direction from one point to another by quadrant and octant, as `direction_to` gives it:
// the axes and diagonals exactly, between them 32 x the smaller difference / the larger,
// truncated, from the nearer axis.
u8 direction_between(i32 x1, i32 y1, i32 x2, i32 y2)
{
    const i32 dx = x2 - x1, dy = y2 - y1;
    const auto part = [](i32 small, i32 large) { return 32 * small / large; };
    if (dx >= 0 && dy <= 0) {
        const i32 u = dx, v = -dy;
        return static_cast<u8>(u == 0 ? 0 : v == 0 ? 64 : u == v ? 32 : u < v ? part(u, v) : 64 - part(v, u));
    }
    if (dx >= 0) {
        const i32 u = dx, v = dy;
        return static_cast<u8>(u == 0 ? 128 : u == v ? 96 : u < v ? 128 - part(u, v) : 64 + part(v, u));
    }
    if (dy >= 0) {
        const i32 u = -dx, v = dy;
        return static_cast<u8>(v == 0 ? 192 : u == v ? 160 : u < v ? 128 + part(u, v) : 192 - part(v, u));
    }
    const i32 u = -dx, v = -dy;
    return static_cast<u8>(u == v ? 224 : u < v ? 256 - part(u, v) : 192 + part(v, u));
}

// A target crossing the window above the shot, 3 pixels right a frame, on its own: the heading
// each frame turns 6 toward the direction from the shot to where the target is then.
TEST(HomingShotBehaviour, TurnsTowardATargetCrossingAboveIt)
{
    HomingStage s;
    GameMachine& g = s.g;
    constexpr i32 kPlayerX = 50, kPlayerY = 206, kTargetY = 40;
    const auto target_x = [](u32 f) { return 30 + 3 * static_cast<i32>(f); };
    put_player_at(g, kPlayerX, kPlayerY, kFlipX);
    put_target(g, kTargetA, target_x(0), kTargetY);
    const u32 shot = s.run.spawn(kRunSecondPool, {.kind = kLockonShotKind});
    g.put_word(shot + kObjTarget, 0);
    RecordField heading{"heading", kHomingShotHeading, 1, false};
    s.run.watch(shot, {kFieldInUse, kFieldXFixed, kFieldYFixed, heading});
    s.run.after_pools([&](u32 f) {
        put_target(g, kTargetA, target_x(f + 1), kTargetY, byte_at(g, kTargetA + kObjTargetCount));
    });
    constexpr u32 kFrames = 45;
    ASSERT_TRUE(s.run.run({{kFrames, 0}})) << s.run.failure();

    RandomSequence rng{kSeed};
    ShotModel m{kDirectionRight, kDirectionRight, static_cast<u8>(rng.next() & 0xFF), 0, 0, 0, 0};
    m.x = static_cast<i64>(attach_x(kPlayerX, kFlipX) + kHomingShotStartOffset) << 16;
    m.y = static_cast<i64>(attach_y(kPlayerY)) << 16;
    std::vector<u8> directions;
    for (u32 f = 1; f < kFrames; ++f) {
        const u8 d = direction_between(static_cast<i32>(m.x >> 16), static_cast<i32>(m.y >> 16), target_x(f), kTargetY);
        directions.push_back(d);
        m.frame(true, d);
        SCOPED_TRACE("frame " + std::to_string(f) + " toward " + std::to_string(d));
        ASSERT_EQ(s.run.value(f, shot, "heading"), m.heading);
        ASSERT_EQ(s.run.value(f, shot, "x16"), m.x);
        ASSERT_EQ(s.run.value(f, shot, "y16"), m.y);
    }
    // The direction it turns toward moves with the target: more than one value on the way.
    EXPECT_GT(std::set<u8>(directions.begin(), directions.end()).size(), 10u);
    EXPECT_EQ(s.run.changes(shot, "in_use"), (Changes{{0, 1}}));
}

} // namespace
} // namespace gametest
