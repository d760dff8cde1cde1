// The player's attack objects of the second pool's kinds 13 to 15 through the behaviours'
// runner: the strike placed at random above the view by its facing, falling 32 frames and
// switching the area attack on as it lands, freed undrawn at its landing animation's end; the
// throw arcing under gravity from the attach point and bursting on a map contact, on a hit or
// freed out of view, its live count given back each way; the splitting shot flying from 8
// pixels ahead of the attach point and bursting on a hit into six mirrored fragments (fewer
// with the pool full) that wait for their first animation and fly off by the tables, the
// shot freed 8 frames later with its count lowered once. The oracle is the rules worked out
// frame by frame: the random rule, the speeds, the gravity, the quarter sine and the view.
#include <gtest/gtest.h>

#include "tests/translated_game/attack_object_fixtures.h"
#include "tests/translated_game/thrown_object_stage.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot9 = 0x2C40;
constexpr u8 kFragmentDirections[7] = {0, 32, 80, 128, 176, 224, 250};
constexpr i16 kFragmentDx[7] = {0, 3, -5, 7, 0, 12, -2};
constexpr i16 kFragmentDy[7] = {0, -4, 6, 0, 9, -11, 1};
constexpr u8 kIdleKind = 30;  // a record kept in the pool, running a routine that returns

u8 fragment_anim(u8 n) { return static_cast<u8>(80 + n); }

struct AttackStage {
    GameMachine g;
    BehaviourRunner run{g};
    DrawnRecords drawn{run};

    AttackStage(i32 camx = 0, i32 camy = 0)
    {
        put_camera(g, camx, camy);
        put_quarter_sine(g);
        g.put_half(kBankSlot9, kSlot9);
        put_byte(g, kLayerRecord0 + kLayerMode, 0);
        std::vector<BankAnimation> anims = {
            held_animation(kBank9, kStrikeAnimFall),
            {kStrikeAnimLand, {{0x3600, 2, 0}, {0xB601, 2, 0}, {2, 0, 0}}},
            held_animation(kBank9, kArcThrowAnim),
            held_animation(kBank9, 77),
            held_animation(kBank9, kSplitShotAnimLaunch),
            held_animation(kBank9, kSplitShotAnimBurst),
        };
        for (u8 n = 1; n <= 6; ++n)
            anims.push_back({fragment_anim(n),
                             {{static_cast<u16>(0x5000 + n), static_cast<u8>(n + 1), 0},
                              {static_cast<u16>(0xD000 + n), 2, 0},
                              {2, 0, 0}}});
        put_scripts(g, kBank9, anims);
        put_words(g, kKind13States, {kKind13SetUp, kKind13Run, kKind13Run, kKind13Run, kKind13Run});
        put_words(g, kArcThrowStates, {kArcThrowSetUp, kArcThrowFlight, kArcThrowBurst, kArcThrowBurst, kArcThrowBurst});
        put_words(g, kSplitShotStates,
                  {kSplitShotSetUp, kSplitShotTravel, kSplitShotBurst, kSplitShotBurst, kSplitShotBurst});
        put_byte(g, kSplitShotAnims, 77);
        for (u8 n = 1; n <= 6; ++n) {
            put_byte(g, kSplitShotAnims + n, fragment_anim(n));
            put_byte(g, kSplitFragmentDirections + n, kFragmentDirections[n]);
            g.put_half(kSplitFragmentDx + 2 * n, static_cast<u16>(kFragmentDx[n]));
            g.put_half(kSplitFragmentDy + 2 * n, static_cast<u16>(kFragmentDy[n]));
        }
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 13, kKind13Frame);
        run.set_kind(kRunSecondPool, 14, kArcThrowFrame);
        run.set_kind(kRunSecondPool, 15, kSplitShotFrame);
        run.set_kind(kRunSecondPool, kIdleKind, kChainLinkIdle);
        stand_in_attach(run);
        run.listen(kSfxPlay, "sfx_play");
        run.listen(kSfxPlayPanned, "sfx_panned");
    }
};

// ---- Kind 13 ----

TEST(StrikeBehaviour, FallsFromARandomPlaceAboveTheViewLandsAndSwitchesTheAreaAttackOn)
{
    struct Case {
        u8 flip;
        i32 camx, camy;
        u32 seed;
    } const cases[] = {
        {0x40, 0, 0, 0x12345678}, {0x00, 0, 0, 0x12345678}, {0x80, 500, 300, 0x0F0F0F0F}, {0x00, 65500, 200, 0xDEADBEEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << int(c.flip) << " camera " << c.camx << "," << c.camy);
        AttackStage s(c.camx, c.camy);
        GameMachine& g = s.g;
        put_player_at(g, 0, 0, c.flip);
        g.put_word(kRngState, c.seed);
        put_byte(g, kGlobalHitFlag, 0);
        const u32 strike = s.run.spawn(kRunSecondPool, {.kind = 13});
        g.put_word(strike + kObjX, 0x0000ABCD);  // fractions the set-up leaves
        s.run.watch(strike, {kFieldInUse, kFieldXFixed, kFieldYFixed});
        u32 second = 0;
        s.run.after_pools([&](u32 f) {
            if (f == 2)
                second = s.run.spawn(kRunSecondPool, {.kind = 13});
            if (f == 31 || f == 33) {
                EXPECT_EQ(byte_at(g, kGlobalHitFlag), 0) << "not before the landing, frame " << f;
            }
            if (f == 32) {
                EXPECT_EQ(byte_at(g, kGlobalHitFlag), 1);
                EXPECT_EQ(g.word(kGlobalHitSource), strike);
                put_byte(g, kGlobalHitFlag, 0);
            }
        });
        ASSERT_TRUE(s.run.run({{40, 0}})) << s.run.failure();

        RandomSequence rng{c.seed};
        const u8 layer = static_cast<u8>(rng.next() & 1);
        const i64 vx = c.flip != 0 ? -0x20000 : 0x20000;
        const u16 x0 = static_cast<u16>(c.camx + (rng.next() & 0xFF) + (c.flip != 0 ? 64 : 0));
        const u16 y0 = static_cast<u16>(c.camy - (rng.next() & 0xFF) - 16);
        EXPECT_EQ(byte_at(g, strike + kObjHitLock), 1);
        EXPECT_EQ(byte_at(g, strike + kObjPalette), kStrikePalette);
        for (u32 f = 0; f < 40; ++f) {
            const u32 moves = std::min<u32>(f, 32);
            const i64 x = (i64{x0} << 16) + 0xABCD + vx * moves;
            const i64 y = (i64{y0} << 16) + i64{0x80000} * moves;
            const bool live = f < 34;
            EXPECT_EQ(s.run.value(f, strike, "in_use"), live ? 1 : 0) << "frame " << f;
            if (!live)
                continue;
            EXPECT_EQ(static_cast<u32>(s.run.value(f, strike, "x16")), static_cast<u32>(x)) << "frame " << f;
            EXPECT_EQ(static_cast<u32>(s.run.value(f, strike, "y16")), static_cast<u32>(y)) << "frame " << f;
            const i32 sx = static_cast<i16>(static_cast<u16>(x >> 16) - static_cast<u16>(c.camx));
            const i32 sy = static_cast<i16>(static_cast<u16>(y >> 16) - static_cast<u16>(c.camy));
            EXPECT_EQ(s.drawn.drawn(f, strike), in_view(sx, sy)) << "frame " << f;
            if (s.drawn.drawn(f, strike)) {
                EXPECT_EQ(s.drawn.list_of(f, strike), layer);
            }
        }
        // Sound 46 at each landing: the first strike's in frame 32, the second's in frame 35;
        // the later one is the area attack's source.
        EXPECT_EQ(first_arguments(s.run.heard("sfx_play")),
                  (std::vector<std::pair<u32, u32>>{{32, kStrikeSfx}, {35, kStrikeSfx}}));
        EXPECT_EQ(g.word(kGlobalHitSource), second);
        EXPECT_EQ(byte_at(g, kGlobalHitFlag), 1);
        EXPECT_EQ(byte_at(g, second + kObjInUse), 0);
    }
}

// ---- Kind 14 ----

TEST(ArcThrowBehaviour, ArcsFromTheAttachPointAndBurstsOnTheMapOnAHitOrGoesOutOfView)
{
    struct Case {
        u8 flip;
        u32 contact_frame;  // the map collision's contact (0: none)
        u32 hit_frame;      // a hit written before it (0: none)
        u8 live;
    } const cases[] = {
        {0x40, 0, 0, 2}, {0x00, 0, 0, 1}, {0x40, 1, 0, 1}, {0x00, 9, 0, 0}, {0x40, 0, 7, 3}, {0x80, 12, 5, 1},
    };
    constexpr i32 kPx = 160, kPy = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << int(c.flip) << " contact " << c.contact_frame << " hit "
                                        << c.hit_frame);
        AttackStage s;
        GameMachine& g = s.g;
        put_player_at(g, kPx, kPy, c.flip);
        put_byte(g, kArcThrowLive, c.live);
        const u32 t = s.run.spawn(kRunSecondPool, {.kind = 14});
        s.run.watch(t, {kFieldInUse, kFieldXFixed, kFieldYFixed});
        // The map collision stood in: contact in the frame the case names, none before.
        u32 frame_now = 0;
        s.run.listen(kObjMapCollide, "map", 0, [&](CPUState* cpu) {
            put_byte(g, cpu->gpr[4] + kObjMapContact, frame_now == c.contact_frame ? 1 : 0);
        });
        s.run.after_pools([&](u32 f) {
            frame_now = f + 1;
            if (c.hit_frame != 0 && f + 1 == c.hit_frame)
                put_hit(g, t, 2, 1, 2);
        });
        ASSERT_TRUE(s.run.run({{100, 0}})) << s.run.failure();

        i64 x = i64{attach_x(kPx, c.flip)} << 16, y = i64{attach_y(kPy)} << 16;
        i64 vx = c.flip != 0 ? 0x60000 : -0x60000, vy = 0x10000;
        u32 end = 0;
        i64 end_x = 0, end_y = 0;
        for (u32 f = 0; f < 100; ++f) {
            if (c.hit_frame != 0 && f == c.hit_frame) {
                end = f;
                end_x = x;
                end_y = y;
                break;
            }
            if (f > 0) {
                vy -= kArcThrowGravity;
                x += vx;
                y -= vy;
            }
            if (f == c.contact_frame && f > 0) {
                end = f;
                end_x = x;
                end_y = y;
                break;
            }
            if (!in_view(static_cast<i32>(x >> 16), static_cast<i32>(y >> 16))) {
                end = f;
                break;
            }
            EXPECT_EQ(s.run.value(f, t, "x16"), x) << "frame " << f;
            EXPECT_EQ(s.run.value(f, t, "y16"), y) << "frame " << f;
            EXPECT_TRUE(s.drawn.drawn(f, t)) << "frame " << f;
        }
        ASSERT_NE(end, 0u);
        EXPECT_EQ(s.run.value(end, t, "in_use"), 0) << "frame " << end;
        EXPECT_EQ(s.run.value(end - 1, t, "in_use"), 1);
        EXPECT_FALSE(s.drawn.drawn(end, t));
        EXPECT_EQ(byte_at(g, kArcThrowLive), static_cast<u8>(c.live - 1)) << "lowered once";
        const bool burst = end_x != 0 || end_y != 0;
        std::vector<PoolRecord> effects;
        if (burst)
            effects.push_back({static_cast<i32>(end_x >> 16), static_cast<i32>(end_y >> 16), 10, kArcThrowBurstEffect});
        EXPECT_EQ(records_in(g, kPoolFx), effects);
        std::vector<std::pair<u32, u32>> panned;
        if (burst)
            panned.push_back({end, t});
        EXPECT_EQ(first_arguments(s.run.heard("sfx_panned")), panned);
        for (const Heard& h : s.run.heard("sfx_panned"))
            EXPECT_EQ(h.a[1], kArcThrowBurstSfx);
        EXPECT_EQ(first_arguments(s.run.heard("sfx_play")), (std::vector<std::pair<u32, u32>>{{0, kArcThrowSfx}}));
        EXPECT_EQ(g.word(t + kObjProbeBox), kArcThrowBox);
        EXPECT_EQ(g.word(t + kObjHitbox), kArcThrowHitbox);
        EXPECT_EQ(byte_at(g, t + kObjDamageClass), kArcThrowColumn);
    }
}

// On the thrown objects' stage with the game's own map collision: the throw falls onto the
// floor (its box's bottom reaching the floor row's top, 160) and bursts in that frame where
// the collision left it, the box's bottom on the last open row.
TEST(ArcThrowBehaviour, BurstsWhereTheMapCollisionStopsItOnTheFloor)
{
    AttackStage s;
    GameMachine& g = s.g;
    constexpr u8 kHalf = 4;
    put_thrown_stage(g, thrown_map(open_rows()), {});
    put_scripts(g, kBank9, {held_animation(kBank9, kArcThrowAnim)});
    g.put_bytes(kArcThrowBox, probe_box_bytes(kHalf, kHalf, 0, 0, 2));
    constexpr i32 kPx = 280, kPy = 100;
    put_player_at(g, kPx, kPy, 0);
    put_byte(g, kArcThrowLive, 1);
    const u32 t = s.run.spawn(kRunSecondPool, {.kind = 14});
    s.run.watch(t, {kFieldInUse, kFieldXFixed, kFieldYFixed});
    ASSERT_TRUE(s.run.run({{60, 0}})) << s.run.failure();

    i64 x = i64{attach_x(kPx, 0)} << 16, y = i64{attach_y(kPy)} << 16, vy = 0x10000;
    u32 contact = 0;
    for (u32 f = 1; f < 60; ++f) {
        vy -= kArcThrowGravity;
        x -= 0x60000;
        y -= vy;
        if ((y >> 16) + kHalf >= kThrownFloorTop) {
            contact = f;
            break;
        }
        EXPECT_EQ(s.run.value(f, t, "x16"), x) << "frame " << f;
        EXPECT_EQ(s.run.value(f, t, "y16"), y) << "frame " << f;
    }
    ASSERT_NE(contact, 0u);
    EXPECT_EQ(s.run.value(contact - 1, t, "in_use"), 1);
    EXPECT_EQ(s.run.value(contact, t, "in_use"), 0);
    EXPECT_EQ(records_in(g, kPoolFx), (std::vector<PoolRecord>{{static_cast<i32>(x >> 16), kThrownFloorTop - 1 - kHalf,
                                                                10, kArcThrowBurstEffect}}));
    EXPECT_EQ(first_arguments(s.run.heard("sfx_panned")), (std::vector<std::pair<u32, u32>>{{contact, t}}));
    EXPECT_EQ(byte_at(g, kArcThrowLive), 0);
}

TEST(ArcThrowBehaviour, BurstCostsItsBlocks)
{
    GameMachine g;
    g.record_calls(kObjSpawnChild);
    g.record_calls(kSfxPlayPanned);
    g.record_calls(kObjFree);
    const u32 t = record_of(kPoolP2, 9);
    g.time_loads(false);
    for (u32 pass = 0; pass < 2; ++pass)
        ASSERT_EQ(g.call(kArcThrowBurst, {t}), End::Returned);
    // Loads: x, y, the live count, ra, s0.
    const u64 instructions = instructions_of({{0x80119934, 0x8011995C}, {0x8011995C, 0x80119968},
                                              {0x80119968, 0x80119984}, {0x80119984, 0x80119998}});
    EXPECT_EQ(g.cycles(), instructions - 5);
    ASSERT_EQ(g.calls_of(kObjSpawnChild).size(), 2u);
    EXPECT_EQ(g.calls_of(kObjSpawnChild)[1].a[0], t);
    EXPECT_EQ(g.calls_of(kObjSpawnChild)[1].a[1], kArcThrowBurstEffect);
}

// ---- Kind 15 ----

struct FragmentModel {
    u8 n, flip;
    i64 x, y, vx = 0, vy = 0;
    u32 launch;  // the frame it launches in
};

TEST(SplitShotBehaviour, BurstsIntoMirroredFragmentsThatLaunchByTheTables)
{
    struct Case {
        u8 flip;
        u32 free_records;  // second-pool records left free beside the shot (32 - 1: all)
    } const cases[] = {{0x40, 31}, {0x00, 31}, {0x40, 2}, {0x00, 0}};
    constexpr i32 kPx = 100, kPy = 150;
    constexpr u32 kHitFrame = 5, kFrames = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << int(c.flip) << " free " << c.free_records);
        AttackStage s;
        GameMachine& g = s.g;
        put_player_at(g, kPx, kPy, c.flip);
        put_byte(g, kStraightShotLive, 2);
        const u32 shot = s.run.spawn(kRunSecondPool, {.kind = 15, .param = 0});
        for (u32 i = 0; i < 31 - c.free_records; ++i)
            s.run.spawn(kRunSecondPool, {.kind = kIdleKind, .x = 5000, .y = 5000});
        s.run.watch(shot, {kFieldInUse, kFieldXFixed, kFieldState});
        s.run.after_pools([&](u32 f) {
            if (f + 1 == kHitFrame)
                put_hit(g, shot, 3, 0, 0);
        });
        ASSERT_TRUE(s.run.run({{kHitFrame + 1, 0}})) << s.run.failure();
        // The main shot: 8 ahead of the attach point, 8 a frame, still once it bursts.
        const i32 dir = c.flip != 0 ? 1 : -1;
        const i32 x0 = attach_x(kPx, c.flip) + 8 * dir;
        for (u32 f = 0; f < kHitFrame; ++f)
            EXPECT_EQ(s.run.value(f, shot, "x16"), i64{x0 + 8 * dir * static_cast<i32>(f)} << 16) << "frame " << f;
        const i32 bx = x0 + 8 * dir * static_cast<i32>(kHitFrame - 1), by = attach_y(kPy);
        // The fragments the burst frame made, in the free places in index order.
        std::vector<u32> fragments;
        for (u32 index : s.run.spawned_in(kHitFrame, kRunSecondPool))
            fragments.push_back(record_of(kPoolP2, index));
        ASSERT_EQ(fragments.size(), std::min<u32>(6, c.free_records));
        std::vector<FragmentModel> model;
        for (u32 i = 0; i < fragments.size(); ++i) {
            const u32 r = fragments[i];
            SCOPED_TRACE(testing::Message() << "fragment " << i + 1);
            const u8 n = static_cast<u8>(i + 1);
            EXPECT_EQ(byte_at(g, r + kObjKind), kSplitShotKind);
            EXPECT_EQ(byte_at(g, r + kObjParam), n);
            EXPECT_EQ(byte_at(g, r + kObjHitLock), 1) << "untested while it waits";
            EXPECT_EQ(byte_at(g, r + kObjFlip), (c.flip ^ kFlipX) & 0xFF);
            EXPECT_EQ(byte_at(g, r + kObjState), 1) << "set up when the pool walk met it";
            EXPECT_EQ(g.word(r + kObjHitbox), kSplitFragmentHitbox);
            EXPECT_EQ(s16_of(g, r + kObjXPixel), bx);
            EXPECT_EQ(s16_of(g, r + kObjYPixel), by);
            s.run.watch(r, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldHitFlag});
            const u8 flip = static_cast<u8>(c.flip ^ kFlipX);
            FragmentModel m{n, flip, i64{bx} << 16, i64{by} << 16, 0, 0, kHitFrame + n + 1u};
            m.x += i64{g.half(r + kObjX)};  // the fraction the record held
            m.y += i64{g.half(r + kObjY)};
            model.push_back(m);
        }
        EXPECT_EQ(first_arguments(s.run.heard("sfx_play")),
                  (std::vector<std::pair<u32, u32>>{{0, kSplitShotSfx}, {kHitFrame, kSplitShotBurstSfx}}));
        ASSERT_TRUE(s.run.run({{kFrames, 0}})) << s.run.failure();

        // The shot: freed 8 frames after the burst frame, the count lowered once.
        for (u32 f = kHitFrame; f < kHitFrame + 12; ++f)
            EXPECT_EQ(s.run.value(f, shot, "in_use"), f < kHitFrame + 8 ? 1 : 0) << "frame " << f;
        EXPECT_EQ(s.run.value(kHitFrame + 3, shot, "x16"), i64{bx} << 16);
        EXPECT_EQ(byte_at(g, kStraightShotLive), 1);

        for (u32 i = 0; i < model.size(); ++i) {
            FragmentModel& m = model[i];
            SCOPED_TRACE(testing::Message() << "fragment " << int(m.n));
            bool gone = false;
            for (u32 f = kHitFrame + 1; f < kHitFrame + 1 + kFrames && !gone; ++f) {
                if (f == m.launch) {
                    m.vx = velocity_component(kFragmentDirections[m.n], kSplitFragmentSpeed);
                    m.vy = velocity_component(static_cast<u8>(kFragmentDirections[m.n] + 64), kSplitFragmentSpeed);
                    m.y += i64{kFragmentDy[m.n]} << 16;
                    if (m.flip != 0) {
                        m.x += i64{kFragmentDx[m.n]} << 16;
                    } else {
                        m.vx = -m.vx;
                        m.x -= i64{kFragmentDx[m.n]} << 16;
                    }
                } else if (f > m.launch) {
                    m.x += m.vx;
                    m.y -= m.vy;
                }
                gone = !in_view(static_cast<i32>(static_cast<i16>(m.x >> 16)), static_cast<i32>(static_cast<i16>(m.y >> 16)));
                EXPECT_EQ(s.run.value(f, fragments[i], "in_use"), gone ? 0 : 1) << "frame " << f;
                if (gone)
                    break;
                EXPECT_EQ(static_cast<u16>(s.run.value(f, fragments[i], "x16") >> 16), static_cast<u16>(m.x >> 16))
                    << "frame " << f;
                EXPECT_EQ(static_cast<u16>(s.run.value(f, fragments[i], "y16") >> 16), static_cast<u16>(m.y >> 16))
                    << "frame " << f;
                EXPECT_EQ(s.run.value(f, fragments[i], "hit_flag"), f < m.launch ? 1 : 0) << "frame " << f;
            }
            EXPECT_TRUE(gone) << "still in view";
        }
        EXPECT_EQ(byte_at(g, kStraightShotLive), 1) << "fragments leave the count alone";
    }
}

// A launched fragment hit: the effect at the hit point, freed, no count changed.
TEST(SplitShotBehaviour, AFragmentHitLeavesItsEffectAtTheHitPoint)
{
    AttackStage s;
    GameMachine& g = s.g;
    put_byte(g, kStraightShotLive, 4);
    const u32 frag = s.run.spawn(kRunSecondPool, {.kind = 15, .param = 3, .x = 100, .y = 100, .flip = 0x40});
    ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
    ASSERT_EQ(byte_at(g, frag + kSplitFragmentLaunched), 1);
    put_hit(g, frag, 4, 77, 66);
    ASSERT_TRUE(s.run.run({{1, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(g, frag + kObjInUse), 0);
    EXPECT_EQ(records_in(g, kPoolFx), (std::vector<PoolRecord>{{77, 66, 10, kShotHitEffect}}));
    EXPECT_EQ(byte_at(g, kStraightShotLive), 4);
}

// An interrupt at each block start of the burst and of the strike's set-up leaves what the
// run without it leaves: the fragment's end, the first burst frame with the pool open and
// full, the later frames before and at the end of the countdown; both facings of the strike.
TEST(SplitShotBehaviour, BurstAndStrikeSetUpResumeAtEveryBlockStart)
{
    AttackStage s;
    GameMachine& g = s.g;
    const u32 shot = record_of(kPoolP2, 0);
    struct Case {
        u8 param, bursting, left;
        bool full;
    } const cases[] = {{2, 0, 0, false}, {0, 0, 0, false}, {0, 0, 0, true}, {0, 1, 3, false}, {0, 1, 1, false}};
    const auto run = [&](size_t k) {
        const Case& c = cases[k];
        g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        if (c.full)
            for (u32 i = 1; i < kPoolP2.records; ++i)
                put_byte(g, record_of(kPoolP2, i), 1);
        put_byte(g, shot + kObjInUse, 1);
        put_byte(g, shot + kObjKind, kSplitShotKind);
        put_byte(g, shot + kObjParam, c.param);
        put_hit(g, shot, 2, 40, 50);
        put_byte(g, shot + kSplitShotBursting, c.bursting);
        put_byte(g, shot + kSplitShotBurstLeft, c.left);
        put_byte(g, shot + kObjFlip, 0x40);
        g.put_half(shot + kObjXPixel, 120);
        g.put_half(shot + kObjYPixel, 90);
        put_byte(g, kStraightShotLive, 5);
        EXPECT_EQ(g.call(kSplitShotBurst, {shot}), End::Returned);
        return g.bytes(kPoolP2.base, kPoolP2.bytes()) + g.bytes(kPoolFx.base, 64) + g.bytes(kStraightShotLive, 1);
    };
    const std::vector<u32> burst_starts = {0x80119C8C, 0x80119C9C, 0x80119CA4, 0x80119CAC, 0x80119CBC, 0x80119CD0,
                                           0x80119CD8, 0x80119CE4, 0x80119CEC, 0x80119CF8, 0x80119D30, 0x80119D44,
                                           0x80119D4C, 0x80119D54, 0x80119D74, 0x80119D8C, 0x80119D94};
    EXPECT_EQ(check_resumes(g, burst_starts, std::size(cases), run), std::vector<u32>{});

    const u32 strike = record_of(kPoolP2, 3);
    const u8 flips[] = {0x40, 0};
    const auto set_up = [&](size_t k) {
        g.put_bytes(strike, std::string(96, '\0'));
        put_byte(g, strike + kObjInUse, 1);
        put_player_at(g, 0, 0, flips[k]);
        g.put_word(kRngState, 0x55AA1234);
        EXPECT_EQ(g.call(kKind13SetUp, {strike}), End::Returned);
        return g.bytes(strike, 96) + g.bytes(kRngState, 4);
    };
    const std::vector<u32> strike_starts = {0x801195F8, 0x80119620, 0x80119628, 0x80119648, 0x80119650,
                                            0x80119660, 0x80119670, 0x8011969C, 0x801196A4, 0x801196AC};
    EXPECT_EQ(check_resumes(g, strike_starts, std::size(flips), set_up), std::vector<u32>{});
}

// The kind-15 frame routine with its state handler and callees stood in: the handler first
// (a0 the record), then, unless the handler freed the record, the visibility update; out of the
// window the record is freed, and only the main shot (fragment byte 0) lowers its live count,
// with no lower bound.
TEST(SplitShotBehaviour, OutOfTheWindowTheMainShotAloneGivesItsCountBack)
{
    constexpr u32 kHandler = 0x80076F20;
    struct Case {
        const char* name;
        u8 param, visible, count;
        bool handler_frees;
        bool freed;
        u8 count_after;
    } cases[] = {
        {"the main shot in view", 0, 1, 3, false, false, 3},
        {"the main shot out of view", 0, 0, 3, false, true, 2},
        {"the main shot out of view, the count at 0", 0, 0, 0, false, true, 0xFF},
        {"a fragment out of view", 4, 0, 3, false, true, 3},
        {"a fragment in view", 6, 1, 3, false, false, 3},
        {"freed by its handler", 0, 0, 3, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        const u32 rec = record_of(kPoolP2, 4);
        put_words(g, kSplitShotStates, {kHandler, kHandler, kHandler, kHandler, kHandler});
        g.record_calls(kHandler, 0, 0, [&g, rec, c](CPUState*) {
            if (c.handler_frees)
                put_byte(g, rec + kObjInUse, 0);
        });
        g.record_calls(kObjVisibleUpdate, 0, 0, [&g, rec, c](CPUState*) { put_byte(g, rec + kObjVisible, c.visible); });
        g.record_calls(kObjFree);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, kSplitShotKind);
        put_byte(g, rec + kObjState, 1);
        put_byte(g, rec + kObjParam, c.param);
        put_byte(g, kStraightShotLive, c.count);
        ASSERT_EQ(g.call(kSplitShotFrame, {rec}), End::Returned);
        ASSERT_EQ(g.calls_of(kHandler).size(), 1u);
        EXPECT_EQ(g.calls_of(kHandler)[0].a[0], rec);
        ASSERT_EQ(g.calls_of(kObjVisibleUpdate).size(), c.handler_frees ? 0u : 1u);
        if (!c.handler_frees) {
            EXPECT_EQ(g.calls_of(kObjVisibleUpdate)[0].a[0], rec);
        }
        ASSERT_EQ(g.calls_of(kObjFree).size(), c.freed ? 1u : 0u);
        if (c.freed) {
            EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], rec);
        }
        EXPECT_EQ(byte_at(g, kStraightShotLive), c.count_after);
        EXPECT_EQ(g.r[29], kStack);
    }
}

// The set-up's entry at the sound call's delay slot, inside the set-up's frame (s0 at +16, s1 at
// +20, ra at +24): a0 = 28, then on at the call's return point, which closes the frame; no sound
// is played.
TEST(SplitShotBehaviour, TheSetUpsDelaySlotEntrySetsTheSoundAndCloses)
{
    GameMachine g;
    g.record_calls(kSfxPlay);
    g.put_word(kStack + 16, 0x5A5A0016);
    g.put_word(kStack + 20, 0x5A5A0017);
    g.put_word(kStack + 24, kSentinel);
    ASSERT_EQ(g.call(kSplitShotSetUpSlot, {0x11111111}), End::Returned);
    EXPECT_EQ(g.r[4], kSplitShotSfx);
    EXPECT_TRUE(g.calls_of(kSfxPlay).empty());
    EXPECT_EQ(g.r[16], 0x5A5A0016u);
    EXPECT_EQ(g.r[17], 0x5A5A0017u);
    EXPECT_EQ(g.r[29], kStack + 32);
}

// The main shot's burst in guest cycles, loads untimed (a path costs its instructions less its
// loads) and the callees stood in at no cost, the pool handing out the case's records and then
// none. The first burst frame: the frame and the layer's call (0x80119C6C to 0x80119C8C), the
// fragment byte's test (to 0x80119C9C, one load), the burst byte's test (0x80119CBC to
// 0x80119CD0, one load), the burst's set and the animation's and sound's calls (0x80119CF8 to
// 0x80119D44), six passes of the allocation's call and test (to 0x80119D54) with, for a record,
// its fields (to 0x80119D8C, loads x, y and the flip) and the step (to 0x80119D94), then the close
// (loads ra, s0 and s1). A later frame: the tests, the step's call and the countdown (0x80119CD0
// to 0x80119CEC, loads it and the live count) and at 0 the count's store (to 0x80119CF8) and the
// free (0x80119CA4 to 0x80119CBC).
TEST(SplitShotBehaviour, TheBurstsFragmentPassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        u8 bursting, left;
        u32 records;
    } cases[] = {{"six fragments", 0, 0, 6}, {"two fragments, the pool full", 0, 0, 2}, {"the pool full", 0, 0, 0},
                 {"a later frame", 1, 5, 6},  {"the last frame", 1, 1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        g.time_loads(false);
        for (const u32 callee : {kObjFollowLayer0, kObjAnimSet, kObjAnimStep, kSfxPlay, kObjFree})
            g.record_calls(callee);
        u32 handed = 0;
        g.record_calls(kObjAllocP2, 0, 0, [&](CPUState* ctx) {
            ctx->gpr[2] = handed < c.records ? record_of(kPoolP2, 10 + handed) : 0;
            handed += handed < c.records ? 1 : 0;
        });
        const u32 shot = record_of(kPoolP2, 0);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            g.forget_calls();
            handed = 0;
            g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
            put_byte(g, shot + kObjInUse, 1);
            put_byte(g, shot + kObjKind, kSplitShotKind);
            put_byte(g, shot + kSplitShotBursting, c.bursting);
            put_byte(g, shot + kSplitShotBurstLeft, c.left);
            put_byte(g, shot + kObjFlip, 0x40);
            g.put_half(shot + kObjXPixel, 120);
            g.put_half(shot + kObjYPixel, 90);
            put_byte(g, kStraightShotLive, 5);
            ASSERT_EQ(g.call(kSplitShotBurst, {shot}), End::Returned);
        }
        u64 want = instructions_of({{kSplitShotBurst, 0x80119C9C}}) - 1 + instructions_of({{0x80119CBC, 0x80119CD0}}) -
                   1 + instructions_of({{0x80119D94, 0x80119DB4}}) - 3;
        if (c.bursting == 0) {
            want += instructions_of({{0x80119CF8, 0x80119D44}}) +
                    kSplitShotFragments *
                        (instructions_of({{0x80119D44, 0x80119D54}}) + instructions_of({{0x80119D8C, 0x80119D94}})) +
                    c.records * (instructions_of({{0x80119D54, 0x80119D8C}}) - 3);
        } else {
            want += instructions_of({{0x80119CD0, 0x80119CEC}}) - 2;
            if (c.left == 1)
                want += instructions_of({{0x80119CEC, 0x80119CF8}}) + instructions_of({{0x80119CA4, 0x80119CBC}});
        }
        EXPECT_EQ(g.cycles(), want);
        if (c.bursting == 0) {
            EXPECT_EQ(g.calls_of(kObjAllocP2).size(), kSplitShotFragments);
            for (u32 i = 0; i < c.records; ++i) {
                const u32 f = record_of(kPoolP2, 10 + i);
                EXPECT_EQ(byte_at(g, f + kObjInUse), 1) << i;
                EXPECT_EQ(byte_at(g, f + kObjKind), kSplitShotKind) << i;
                EXPECT_EQ(byte_at(g, f + kObjParam), i + 1) << i;
                EXPECT_EQ(byte_at(g, f + kObjHitLock), 1) << i;
                EXPECT_EQ(g.half(f + kObjXPixel), 120) << i;
                EXPECT_EQ(g.half(f + kObjYPixel), 90) << i;
                EXPECT_EQ(byte_at(g, f + kObjFlip), 0) << i;
            }
            EXPECT_EQ(byte_at(g, shot + kSplitShotBurstLeft), kSplitShotBurstFrames);
            ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u);
            EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], kSplitShotBurstSfx);
            ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], kSplitShotAnimBurst);
        } else {
            EXPECT_EQ(byte_at(g, shot + kSplitShotBurstLeft), c.left - 1);
            EXPECT_EQ(byte_at(g, kStraightShotLive), c.left == 1 ? 4 : 5);
            EXPECT_EQ(g.calls_of(kObjFree).size(), c.left == 1 ? 1u : 0u);
        }
    }
}

} // namespace
} // namespace gametest
