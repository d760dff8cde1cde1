// The burst projectile through the behaviours' runner: launched from the attach point, it
// flies 5 pixels a frame into the test stage's wall, bursts for 120 frames with its hitbox
// live one frame in four and its third-pool shards scattered (the positions and parameters
// from the random sequence's own rule), then plays its end to the end mark and goes. Hits
// are the outcomes the second pool's hit handling writes.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/second_pool_addresses.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {
namespace {

using namespace game;

// The third pool's kind-4 routine is another area's: a double that does nothing.
constexpr u32 kShardKindDouble = 0x80050200;
constexpr i8 kBoxHalf = 4;
constexpr u32 kSeed = 0x12345678;
constexpr u8 kRollingBefore = 0x5A;
constexpr i32 kCameraX = 300, kCameraY = 16;
constexpr i32 kFlightY = 120;  // rows 7 of the wall: no floor within reach

struct Launch {
    i32 player_x;
    u8 flip;
    u8 flight_param = 0;  // the flight script's byte
    u8 live_before = 1;
    bool third_pool_full = false;
};

// The stage with the burst projectile's data: its tables, boxes and bank 9's scripts (the
// end animation 41 two steps on its first frame, then the end mark).
struct BurstStage {
    GameMachine g;
    BehaviourRunner run{g};
    u32 shot = 0;

    explicit BurstStage(const Launch& l)
    {
        put_player_stage(g);
        put_camera(g, kCameraX, kCameraY);
        put_player_at(g, l.player_x, kFlightY + kAttachUp, l.flip);
        put_words(g, kBurstStates, {kBurstSetUp, kBurstRun, kBurstHit, kBurstHit3, kBurstHit4});
        put_words(g, kBurstSubStates, {kBurstFlight, kBurstScatter, kBurstEnd});
        g.put_bytes(kBurstProbeBox, probe_box_bytes(kBoxHalf, kBoxHalf, 0, 0, 2));
        g.put_half(kBankSlot9, 0x1234);
        put_bank(g, kBank9,
                 {{kBurstAnimFlight, {{held_frame(kBank9, kBurstAnimFlight), 0, l.flight_param}}},
                  held_animation(kBank9, kBurstAnimScatter),
                  {kBurstAnimEnd, {{held_frame(kBank9, kBurstAnimEnd), 2, 0}, {0x8000 | 0x0999, 1, 0}, {1, 0, 0}}}});
        g.put_word(kRngState, kSeed);
        put_byte(g, kBurstLiveCount, l.live_before);
        if (l.third_pool_full)
            for (u32 i = 0; i < kPoolP3.records; ++i)
                put_byte(g, record_of(kPoolP3, i), 1);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, kBurstKind, kBurstFrame);
        if (!l.third_pool_full) {
            run.add_pool(kRunThirdPool);
            run.set_kind(kRunThirdPool, kThirdPoolKindScatter, kShardKindDouble);
            run.listen(kShardKindDouble, "shard");
        }
        stand_in_attach(run);
        run.listen(kSfxPlay, "sfx_play");
        shot = run.spawn(kRunSecondPool, {.kind = kBurstKind, .flip = 0x11});
        put_byte(g, shot + kBurstRolling, kRollingBefore);
        run.watch(shot, {kFieldInUse, kFieldState, kFieldSub3, kFieldSub4, kFieldX, kFieldY, kFieldVx, kFieldHitFlag,
                         kFieldFrame, kFieldFlip});
    }
};

// What a burst of 120 frames beginning in frame `from` (its first frame) at (x, y) leaves in
// the third pool, in allocation order, with the frames the shards appear in.
struct Scatter {
    std::vector<PoolRecord> shards;
    std::vector<u32> frames;
};
Scatter scatter_of(u32 from, i32 x, i32 y, RandomSequence rng, u8 rolling)
{
    Scatter s;
    for (u32 k = 1; k < kBurstLength; ++k) {
        bool made = false;
        if (k % kBurstScatterEvery == 0) {
            const i32 r1 = rng.next(), r2 = rng.next();
            s.shards.push_back({(r1 & 0x3F) + x - 32, (r2 & 0x3F) + y - 32, kThirdPoolKindScatter, 0});
            made = true;
        }
        if (k % kBurstCentreEvery == 0) {
            rolling = static_cast<u8>(rolling + 128 + (rng.next() & 0x7F));
            if (rolling == 0)
                rolling = 1;
            s.shards.push_back({x, y, kThirdPoolKindScatter, rolling});
            made = true;
        }
        if (made)
            s.frames.push_back(from + k - 1);
    }
    return s;
}

std::vector<u32> frames_with_shards(const BehaviourRunner& run)
{
    std::vector<u32> frames;
    for (u32 f = 0; f < run.frames(); ++f)
        if (!run.spawned_in(f, kRunThirdPool).empty())
            frames.push_back(f);
    return frames;
}

// Into the wall facing right: the flight's positions, the contact, the burst's timeline, its
// shards, its live hitbox frames, the end and the release.
TEST(BurstProjectileBehaviour, FliesIntoTheWallBurstsAndEnds)
{
    const i32 start_x = 500;
    BurstStage s({.player_x = start_x - kAttachAhead, .flip = kFlipX});
    ASSERT_TRUE(s.run.run({{140, 0}})) << s.run.failure();

    // Flight: frame f at start + 5f until the box's right edge reaches the wall's column; the
    // map collision puts it back on the column before the wall.
    const u32 contact = (kStageWallLeft - kBoxHalf - start_x + 4) / 5;  // the first f reaching it
    ASSERT_GE(start_x + 5 * static_cast<i32>(contact) + kBoxHalf, kStageWallLeft);
    ASSERT_LT(start_x + 5 * static_cast<i32>(contact - 1) + kBoxHalf, kStageWallLeft);
    const i32 rest_x = kStageWallLeft - 1 - kBoxHalf;
    for (u32 f = 0; f < contact; ++f)
        EXPECT_EQ(s.run.value(f, s.shot, "x"), start_x + 5 * static_cast<i32>(f)) << "frame " << f;
    EXPECT_EQ(s.run.value(contact, s.shot, "x"), rest_x);
    EXPECT_EQ(s.run.value(contact + 100, s.shot, "x"), rest_x) << "the burst does not move";
    EXPECT_EQ(s.run.value(0, s.shot, "y"), kFlightY);
    EXPECT_EQ(s.run.value(0, s.shot, "vx"), 0x50000);
    EXPECT_EQ(s.run.value(0, s.shot, "flip"), kFlipX);
    EXPECT_EQ(s.run.value(0, s.shot, "frame"), held_frame(kBank9, kBurstAnimFlight));

    const u32 first = contact + 1, last = contact + kBurstLength;
    // The release clears the state and sub-state bytes with the in-use byte.
    EXPECT_EQ(s.run.changes(s.shot, "state"), (Changes{{0, 1}, {last + 2, 0}}));
    EXPECT_EQ(s.run.changes(s.shot, "sub3"), (Changes{{0, 0}, {contact, 1}, {last, 2}, {last + 2, 0}}));
    EXPECT_EQ(s.run.changes(s.shot, "sub4"), (Changes{{0, 0}, {first, 1}, {last, 0}, {last + 1, 1}, {last + 2, 0}}));
    EXPECT_EQ(s.run.value(first, s.shot, "frame"), held_frame(kBank9, kBurstAnimScatter));
    EXPECT_EQ(s.run.value(last + 1, s.shot, "frame"), held_frame(kBank9, kBurstAnimEnd));
    // Released in the frame the end mark is reached: the end's set-up frame and one more.
    EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 1}, {last + 2, 0}}));
    EXPECT_EQ(byte_at(s.g, kBurstLiveCount), 0);

    // The hitbox: live in burst frames 1, 5, 9, ... (30 of 120), then out for the end.
    u32 live = 0;
    for (u32 k = 1; k <= kBurstLength; ++k) {
        const i64 flag = s.run.value(contact + k, s.shot, "hit_flag");
        EXPECT_EQ(flag, k % 4 == 1 ? 0 : 1) << "burst frame " << k;
        live += flag == 0;
    }
    EXPECT_EQ(live, 30u);
    EXPECT_EQ(s.run.value(last + 1, s.shot, "hit_flag"), 1);

    const Scatter want = scatter_of(first, rest_x, kFlightY, RandomSequence{kSeed}, kRollingBefore);
    EXPECT_EQ(want.shards.size(), 29u + 19u);
    EXPECT_EQ(records_in(s.g, kPoolP3), want.shards);
    EXPECT_EQ(frames_with_shards(s.run), want.frames);
    EXPECT_EQ(s.g.word(kRngState), [&] {
        RandomSequence r{kSeed};
        for (int i = 0; i < 29 * 2 + 19; ++i)
            r.next();
        return r.state;
    }());

    EXPECT_EQ(first_arguments(s.run.heard("sfx_play")),
              (std::vector<std::pair<u32, u32>>{{0, kBurstSfxLaunch}, {first, kBurstSfxScatter}}));
    ASSERT_EQ(s.run.heard("attach").size(), 1u);
    EXPECT_EQ(s.run.heard("attach")[0].a[0], s.shot);
    for (const auto& [field, offset, value] : std::vector<std::tuple<const char*, u32, u32>>{
             {"layer", kObjDrawLayer, kBurstLayer}, {"bank", kObjAnimBank, kBank9}, {"palette", kObjPalette, kBurstPalette},
             {"life", kObjLife, kBurstLife}, {"column", kObjDamageClass, kBurstColumn}, {"ground mode", kObjGroundMode, 1},
             {"started", kBurstStarted, 1}})
        EXPECT_EQ(byte_at(s.g, s.shot + offset), value) << field;
    EXPECT_EQ(s.g.half(s.shot + kObjVramSlot), 0x1234);
    EXPECT_EQ(s.g.word(s.shot + kObjHitbox), kBurstScatterHitbox);
    EXPECT_EQ(s.g.word(s.shot + kObjProbeBox), kBurstProbeBox);
}

// The three hit outcomes in flight start the burst at once with an effect at the contact
// point; a hit during the burst only adds the effect, and the burst's own rule for the
// hitbox holds in that frame.
TEST(BurstProjectileBehaviour, HitsStartTheBurstOrOnlyAddAnEffect)
{
    struct Case {
        const char* name;
        u8 outcome;
        u32 hit_after;  // the frame whose after-pools step writes the outcome; in the burst: after the contact
        bool in_burst;
    };
    const Case cases[] = {
        {"survivor in flight", 2, 5, false},
        {"code 129 in flight", 3, 5, false},
        {"destroyed in flight", 4, 7, false},
        {"destroyed in burst frame 3", 4, 2, true},
    };
    constexpr i32 start_x = 420;  // the wall is beyond 30 frames of flight
    constexpr i16 kContactX = 444, kContactY = 117;
    const u32 contact = (kStageWallLeft - kBoxHalf - start_x + 4) / 5;
    ASSERT_GT(contact, 7u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BurstStage s({.player_x = start_x - kAttachAhead, .flip = kFlipX});
        const u32 hit_after = c.in_burst ? contact + c.hit_after : c.hit_after;
        const u32 hit = hit_after + 1;
        // In flight the hit starts the burst in its own frame; in the burst the wall began it.
        const u32 burst = c.in_burst ? contact : hit;
        const u32 first = c.in_burst ? contact + 1 : hit, last = first + kBurstLength - 1;
        s.run.after_pools([&](u32 frame) {
            if (frame == hit_after)
                put_hit(s.g, s.shot, c.outcome, kContactX, kContactY);
        });
        ASSERT_TRUE(s.run.run({{last + 3, 0}})) << s.run.failure();

        EXPECT_EQ(s.run.value(hit, s.shot, "state"), 1);
        EXPECT_EQ(s.run.changes(s.shot, "sub3"), (Changes{{0, 0}, {burst, 1}, {last, 2}, {last + 2, 0}}));
        EXPECT_EQ(records_in(s.g, kPoolFx), (std::vector<PoolRecord>{{kContactX, kContactY, 10, 0}}))
            << "the effect at the contact point";
        if (!c.in_burst) {
            EXPECT_EQ(s.run.value(hit, s.shot, "x"), start_x + 5 * static_cast<i32>(hit_after))
                << "the burst starts where the hit found it";
            EXPECT_EQ(s.run.value(hit, s.shot, "sub4"), 1) << "the burst's first frame ran in the hit's";
            EXPECT_EQ(s.run.value(hit, s.shot, "hit_flag"), 0) << "burst frame 1";
        } else {
            EXPECT_EQ(s.run.value(hit, s.shot, "hit_flag"), 1) << "burst frame 3's own rule";
            EXPECT_EQ(s.run.value(hit + 2, s.shot, "hit_flag"), 0) << "burst frame 5";
        }
        EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 1}, {last + 2, 0}}));
        EXPECT_EQ(s.run.heard("sfx_play").size(), 2u);
        EXPECT_EQ(frames_with_shards(s.run).front(), first + 3);
    }
}

// Off screen the main routine releases it at once, lowering the count without a test at 0,
// unless the script entry's byte is set; a full third pool skips the shards but keeps time.
TEST(BurstProjectileBehaviour, LeavesTheScreenOrFindsTheThirdPoolFull)
{
    {
        SCOPED_TRACE("facing left out of the window");
        // The attach point 10 left of the player; the window's left edge is the camera - 32.
        BurstStage s({.player_x = kCameraX, .flip = 0, .live_before = 0});
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        const i32 x0 = kCameraX - kAttachAhead;
        u32 gone = 0;
        while (x0 - 5 * static_cast<i32>(gone) > kCameraX - 32)
            ++gone;
        EXPECT_EQ(s.run.value(0, s.shot, "vx"), -0x50000);
        EXPECT_EQ(s.run.value(0, s.shot, "flip"), 0);
        EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        EXPECT_EQ(byte_at(s.g, kBurstLiveCount), 255);
    }
    {
        SCOPED_TRACE("out of the window with the script byte set");
        BurstStage s({.player_x = kCameraX, .flip = 0, .flight_param = 1, .live_before = 0});
        ASSERT_TRUE(s.run.run({{12, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(s.shot, "in_use"), (Changes{{0, 1}}));
        EXPECT_EQ(s.run.value(11, s.shot, "x"), kCameraX - kAttachAhead - 5 * 11);
        EXPECT_EQ(byte_at(s.g, kBurstLiveCount), 0);
    }
    {
        SCOPED_TRACE("a full third pool");
        const i32 start_x = 500;
        BurstStage s({.player_x = start_x - kAttachAhead, .flip = kFlipX, .third_pool_full = true});
        ASSERT_TRUE(s.run.run({{140, 0}})) << s.run.failure();
        const u32 contact = (kStageWallLeft - kBoxHalf - start_x + 4) / 5;
        EXPECT_EQ(s.run.changes(s.shot, "sub3"),
                  (Changes{{0, 0}, {contact, 1}, {contact + kBurstLength, 2}, {contact + kBurstLength + 2, 0}}));
        EXPECT_EQ(s.g.word(kRngState), kSeed) << "no random number is drawn for a shard not made";
        EXPECT_EQ(byte_at(s.g, s.shot + kBurstRolling), kRollingBefore);
    }
}

// A hit routine of states 3 and 4 is state 2's with its own 8 instructions: the same record
// through both costs their difference, its ra load untimed.
TEST(BurstProjectileBehaviour, TheOtherHitStatesCostTheirForwarding)
{
    BurstStage s({.player_x = 400, .flip = kFlipX});
    GameMachine& g = s.g;
    g.time_loads(false);
    const auto cost = [&](u32 routine) {
        u64 cycles = 0;
        for (int warm = 0; warm < 2; ++warm) {
            put_byte(g, s.shot + kObjState, 3);
            put_byte(g, s.shot + kObjByte3, 2);  // the end: its animation set and stepped
            put_byte(g, s.shot + kObjByte4, 1);
            put_byte(g, s.shot + kBurstStarted, 1);
            g.put_word(s.shot + kObjAnimEntry, 0);
            EXPECT_EQ(g.call(kObjAnimSet, {s.shot, kBurstAnimEnd}), End::Returned);
            for (u32 i = 0; i < kPoolFx.records; ++i)
                put_byte(g, record_of(kPoolFx, i), 0);
            EXPECT_EQ(g.call(routine, {s.shot}), End::Returned);
            cycles = g.cycles();
        }
        return cycles;
    };
    EXPECT_EQ(cost(kBurstHit3) - cost(kBurstHit), instructions_of({{kBurstHit3, kBurstHit4}}) - 1);
    EXPECT_EQ(cost(kBurstHit4) - cost(kBurstHit), instructions_of({{kBurstHit4, kBurstFlight}}) - 1);
}

// The burst's frame that makes both shards, interrupted at each resume point and resumed
// there, leaves what it leaves without.
TEST(BurstProjectileBehaviour, TheBurstFrameResumedAtEachBlockStart)
{
    BurstStage s({.player_x = 400, .flip = kFlipX});
    GameMachine& g = s.g;
    struct Run {
        u8 left, to_scatter, to_centre, first;
    } const runs[] = {{109, 1, 1, 1}, {1, 3, 3, 1}, {120, 4, 6, 0}};
    const auto run = [&](size_t i) {
        for (u32 p = 0; p < kPoolP3.records; ++p)
            put_byte(g, record_of(kPoolP3, p), 0);
        g.put_word(kRngState, kSeed);
        g.put_bytes(s.shot, std::string(kPoolP2.record_bytes, '\0'));
        put_byte(g, s.shot + kObjInUse, 1);
        put_byte(g, s.shot + kObjKind, kBurstKind);
        put_byte(g, s.shot + kObjAnimBank, kBank9);
        put_byte(g, s.shot + kObjState, 1);
        put_byte(g, s.shot + kObjByte3, 1);
        put_byte(g, s.shot + kObjByte4, runs[i].first);
        put_byte(g, s.shot + kBurstLeft, runs[i].left);
        put_byte(g, s.shot + kBurstToScatter, runs[i].to_scatter);
        put_byte(g, s.shot + kBurstToCentre, runs[i].to_centre);
        put_byte(g, s.shot + kBurstRolling, kRollingBefore);
        g.put_half(s.shot + kObjXPixel, 450);
        g.put_half(s.shot + kObjYPixel, 100);
        EXPECT_EQ(g.call(kObjAnimSet, {s.shot, kBurstAnimScatter}), End::Returned);
        const End end = g.call(kBurstScatter, {s.shot});
        return std::to_string(static_cast<int>(end)) + g.bytes(s.shot, 96) + g.bytes(kPoolP3.base, 64 * 4) +
               g.bytes(kRngState, 4) + " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts = {0x80117E5C, 0x80117E90, 0x80117E98, 0x80117EF4,
                                     0x80117F18, 0x80117F34, 0x80117F6C, 0x80117F8C};
    EXPECT_EQ(check_resumes(g, starts, std::size(runs), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

// The second pool's real hit test against a main-pool object ahead of the flight: the boxes
// meet in frame 7 and the burst begins; the hit handling leaves this kind's hit flag alone, so
// the burst's live frames (its 1st, 5th, 9th, 13th) strike again until the object's five lives
// are gone, each strike adding an effect at its contact point.
TEST(BurstProjectileBehaviour, StrikesAnEnemyThroughTheSecondPoolsHitTest)
{
    const i32 start_x = 400;
    BurstStage s({.player_x = start_x - kAttachAhead, .flip = kFlipX});
    GameMachine& g = s.g;
    const u32 enemy = record_of(kPoolMain, 2);
    constexpr u32 kEnemyBox = 0x801E1000, kRow = 0x801E1010;
    put_byte(g, enemy + kObjInUse, 1);
    put_byte(g, enemy + kObjVisible, 1);
    put_byte(g, enemy + kObjLife, 5);
    put_byte(g, enemy + kObjDamageClass, 1);
    put_byte(g, enemy + kObjHitLock, 0);
    g.put_half(enemy + kObjXPixel, static_cast<u16>(start_x + 43));
    g.put_half(enemy + kObjYPixel, static_cast<u16>(kFlightY));
    g.put_bytes(kEnemyBox, std::string{8, 8, 0, 0});
    g.put_word(enemy + kObjHitbox, kEnemyBox);
    g.put_bytes(kBurstFlightHitbox, std::string{4, 4, 0, 0});
    g.put_bytes(kBurstScatterHitbox, std::string{16, 16, 0, 0});
    g.put_word(kDamageTable + 4, kRow);
    g.put_bytes(kRow, std::string(16, static_cast<char>(kDamageNoEffect)));
    put_byte(g, kRow + kBurstColumn, 1);
    put_byte(g, kGlobalHitFlag, 0);
    s.run.watch(enemy, {kFieldLife});
    s.run.after_pools([&](u32) { ASSERT_EQ(g.call(kObjHitBySecondPool, {enemy}), End::Returned); });
    ASSERT_TRUE(s.run.run({{40, 0}})) << s.run.failure();

    // 13 pixels apart in frame 6, 8 in frame 7 against the flight boxes' 12.
    EXPECT_EQ(s.run.value(7, s.shot, "x"), start_x + 35);
    EXPECT_EQ(s.run.value(7, s.shot, "state"), kHitDamaged);
    EXPECT_EQ(s.run.value(7, s.shot, "hit_flag"), 0) << "this kind's flag stays as it was";
    EXPECT_EQ(s.run.changes(s.shot, "sub3"), (Changes{{0, 0}, {8, 1}}));
    // The burst's frame k is frame 7 + k; its flag is 0 in frames 8, 12, 16, 20.
    EXPECT_EQ(s.run.changes(enemy, "life"), (Changes{{0, 5}, {7, 4}, {8, 3}, {12, 2}, {16, 1}, {20, 0}}));
    EXPECT_EQ(s.run.value(20, s.shot, "state"), kHitKilled);
    EXPECT_EQ(s.run.value(21, s.shot, "state"), 1);
    EXPECT_EQ(s.run.value(40 - 1, s.shot, "x"), start_x + 35) << "the burst stays put";
    const std::vector<PoolRecord> effects = records_in(g, kPoolFx);
    EXPECT_EQ(effects.size(), 5u) << "one for each strike, in the frame after it";
    for (const PoolRecord& e : effects)
        EXPECT_EQ(e.kind, 10);
}

} // namespace
} // namespace gametest
