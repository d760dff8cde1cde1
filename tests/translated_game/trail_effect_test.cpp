// The trail (effect kind 32), run in the effect pool by the behaviours' runner with the kind's
// tables laid at their addresses with values of the test's own: the set-up by subtype, the
// staged leader from its start delay through the idle loop, the play with its one-shot and
// colour, the sixteen-record trail that repeats the leader's path one frame a link, and the
// slide to x 336; the leaders that run left, rise, fall and fly their arc, settle and finish,
// freeing their trails; the append routine at the pool's end. Positions are worked out from
// the speeds the set-up gives, frames and tags from the test's own scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/trail_and_kind34_addresses.h"

namespace gametest {
namespace {

using namespace game;

// Subtype t's bank, layer, VRAM slot and base palette (subtype 2's wraps when 6 is added).
constexpr u8 bank_of(u32 t)
{
    return static_cast<u8>(100 + t);
}
constexpr u8 layer_of(u32 t)
{
    return static_cast<u8>(t);
}
constexpr u16 slot_of(u32 t)
{
    return static_cast<u16>(0x300 + 7 * t);
}
constexpr u8 palette_of(u32 t)
{
    return t == 2 ? 0xFC : static_cast<u8>(0x20 + 3 * t);
}

constexpr u32 kLists = 0x80078000;    // a list of two scripts a subtype's bank
constexpr u32 kScripts = 0x80078100;  // 64 bytes a script
constexpr u8 kNoOpKind = 1;           // the kind of the records that fill the pool
constexpr u32 kV0 = 2;

// The staged leader's animation 0: idle frames 0x20 and 0x21 (tag 3), then the play: an event
// frame of three ticks, a tag-1 frame, the tag-2 frame, and a held end.
const std::vector<AnimEntry> kLeaderScript = {{0x20, 4, 0},   {0x21, 2, 3}, {0x22, 3, 0x80}, {0x23, 2, 1},
                                              {0x24, 2, 2},   {0x8025, 8, 0}, {1, 0, 0}};
const std::vector<AnimEntry> kOneShotScript = {{0x30, 2, 0}, {0x8031, 2, 0}, {1, 0, 0}};

std::vector<AnimEntry> plain_script(u32 t, u32 n)
{
    std::vector<AnimEntry> s;
    for (u32 i = 0; i < 6; ++i)
        s.push_back({static_cast<u16>(0x400 + 0x20 * t + 0x10 * n + i), 4, 0});
    s.push_back({static_cast<u16>(0x8000 | (0x400 + 0x20 * t + 0x10 * n + 6)), 4, 0});
    s.push_back({7, 0, 0});
    return s;
}

void put_trail_data(GameMachine& g)
{
    const u32 states[7] = {kFxTrailSetUp, kFxTrailLeader, kFxTrailFollow, kFxTrailRunLeft, kFxTrailOneShot, kFxTrailRise, kFxTrailArc};
    for (u32 i = 0; i < 7; ++i)
        g.put_word(kFxTrailStates + 4 * i, states[i]);
    const u32 subs[3] = {kFxTrailIdle, kFxTrailPlay, kFxTrailSlide};
    for (u32 i = 0; i < 3; ++i)
        g.put_word(kFxTrailSubStates + 4 * i, subs[i]);
    const u32 setups[kFxTrailSetUpCount] = {kFxTrailSetUp0, kFxTrailSetUp1, kFxTrailSetUp2, kFxTrailSetUp3, kFxTrailSetUp4,
                                          kFxTrailSetUp5, kFxTrailSetUp6, kFxTrailSetUp7, kFxTrailSetUp8, kFxTrailSetUp9};
    for (u32 i = 0; i < kFxTrailSetUpCount; ++i)
        g.put_word(kFxTrailSetUps + 4 * i, setups[i]);
    for (u32 t = 0; t < 12; ++t) {
        put_byte(g, kFxTrailBanks + t, bank_of(t));
        put_byte(g, kFxTrailLayers + t, layer_of(t));
        g.put_half(kBankVramSlotTable + 2 * bank_of(t), slot_of(t));
        put_byte(g, kBankPaletteTable + bank_of(t), palette_of(t));
        const u32 list = kLists + 8 * t;
        g.put_word(kAnimBankTable + 4 * bank_of(t), list);
        for (u32 n = 0; n < 2; ++n) {
            const u32 script = kScripts + 128 * t + 64 * n;
            g.put_word(list + 4 * n, script);
            const std::vector<AnimEntry>& s = t == 0 && n == 0   ? kLeaderScript
                                              : t == 3 && n == 1 ? kOneShotScript
                                                                 : plain_script(t, n);
            g.put_bytes(script, anim_script_bytes(s));
        }
    }
}

constexpr RecordField kFieldTimer{"timer", kObjFrameTimer, 1, false};
constexpr RecordField kFieldPalette{"palette", kObjPalette, 1, false};
constexpr RecordField kFieldSignal{"signal", kFxTrailSignal, 1, false};

struct TrailStage {
    GameMachine& g;
    BehaviourRunner run;

    explicit TrailStage(GameMachine& machine) : g(machine), run(machine)
    {
        fill_records(g, kPoolFx);
        put_trail_data(g);
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kFxTrailKind, kFxTrailUpdate);
        run.set_kind(kRunEffectPool, kNoOpKind, kKind34Idle);
        run.listen(kObjDrawQueue, "draw");
        run.listen(kSfxPlay, "sfx");
    }

    u32 spawn(u8 subtype, i32 x, i32 y) { return run.spawn(kRunEffectPool, {.kind = kFxTrailKind, .param = subtype, .x = x, .y = y}); }

    // The records the draw queue got in `frame`.
    std::vector<u32> drawn_in(u32 frame) const
    {
        std::vector<u32> out;
        for (const Heard& h : run.heard("draw"))
            if (h.frame == frame)
                out.push_back(h.a[0]);
        return out;
    }
    std::vector<u32> frames_drawn(u32 record) const { return frames_with(run, "draw", record); }
    // The records linked behind `leader` through their +60 words, in chain order.
    std::vector<u32> chain_of(u32 leader) const
    {
        std::vector<u32> out;
        for (u32 p = leader;;) {
            u32 next = 0;
            for (u32 i = 0; i < kPoolFx.records && next == 0; ++i) {
                const u32 r = record_of(kPoolFx, i);
                if (r != leader && byte_at(g, r + kObjKind) == kFxTrailKind && g.word(r + kFxTrailLink) == p &&
                    byte_at(g, r + kObjState) == 2)
                    next = r;
            }
            if (next == 0)
                return out;
            out.push_back(next);
            p = next;
        }
    }
};

// ---- Set-up by subtype ----

struct SetUpCase {
    u8 subtype;
    u8 palette;
    u8 state;
    i32 anim;  // -1: no animation started
    u32 vx, vy;
};

TEST(TrailEffectBehaviour, EachSubtypeIsSetUpFromItsTablesOnItsFirstFrame)
{
    const SetUpCase cases[] = {
        {0, palette_of(0), 1, 0, 0, 0},
        {1, static_cast<u8>(palette_of(1) + 4), 2, -1, 0, 0},
        {2, static_cast<u8>(palette_of(2) + 6), 2, -1, 0, 0},  // 0xFC + 6 wraps to 2
        {3, palette_of(3), 4, 1, 0, 0},
        {4, palette_of(4), 3, 0, kFxTrailRunSpeed, 0},
        {5, palette_of(5), 5, 0, 0, kFxTrailRiseSpeed},
        {6, static_cast<u8>(palette_of(6) + 1), 2, -1, 0, 0},
        {7, static_cast<u8>(palette_of(7) + 2), 2, -1, 0, 0},
        {8, 1, 6, 1, kFxTrailArcVx, kFxTrailArcVy},
        {9, 20, 2, -1, 0, 0},
        {10, palette_of(10), 0, -1, 0, 0},
        {11, palette_of(11), 0, -1, 0, 0},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.subtype));
        GameMachine g;
        TrailStage s(g);
        const u32 rec = s.spawn(c.subtype, 50, 60);
        put_byte(g, rec + kObjAnimNumber, 0xEE);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), bank_of(c.subtype));
        EXPECT_EQ(g.half(rec + kObjVramSlot), slot_of(c.subtype));
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), layer_of(c.subtype));
        EXPECT_EQ(byte_at(g, rec + kObjPalette), c.palette);
        EXPECT_EQ(byte_at(g, rec + kObjState), c.state);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.anim < 0 ? 0xEE : c.anim);
        const u16 first = c.anim < 0 ? 0 : c.subtype == 0 ? 0x20 : c.subtype == 3 ? 0x30 : plain_script(c.subtype, c.anim)[0].frame;
        EXPECT_EQ(g.half(rec + kObjFrame), first);
        EXPECT_EQ(byte_at(g, rec + kFxTrailPrevFrame), first & 0xFF);
        EXPECT_EQ(g.word(rec + kObjVx), c.vx);
        EXPECT_EQ(g.word(rec + kObjVy), c.vy);
        // Drawn in its set-up frame, wherever it is.
        const std::vector<u32> drawn = s.drawn_in(0);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), rec), 1);
        EXPECT_EQ(byte_at(g, rec + kObjVisible), 1);
        if (c.subtype == 0) {
            EXPECT_EQ(byte_at(g, rec + kFxTrailCountdown), kFxTrailStartDelay);
            EXPECT_EQ(byte_at(g, rec + kFxTrailSignal), 0);
        }
        if (c.subtype == 8) {
            EXPECT_EQ(g.word(rec + kObjX), static_cast<u32>(kFxTrailArcX) << 16);
            EXPECT_EQ(g.word(rec + kObjY), static_cast<u32>(kFxTrailArcY) << 16);
            EXPECT_EQ(g.word(rec + kObjAx), kFxTrailArcAccel);
            EXPECT_EQ(g.word(rec + kObjAy), kFxTrailArcAccel);
        }
    }
}

// Subtypes 10 and 11 repeat the table part of the set-up every frame and stay in state 0; a
// hidden record is run but never queued and its +5 is left alone; in-use 2 is run and drawn.
TEST(TrailEffectBehaviour, HiddenFinishedAndTablelessRecords)
{
    GameMachine g;
    TrailStage s(g);
    const u32 hidden = s.spawn(kFxTrailHidden | 10, 20, 20);
    put_byte(g, hidden + kObjVisible, 7);
    const u32 finished = s.spawn(11, 30, 30);
    put_byte(g, finished + kObjInUse, kFxTrailFinished);
    s.run.watch(finished, {kFieldState, kFieldInUse});
    s.run.watch(hidden, {kFieldState});
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    EXPECT_TRUE(s.frames_drawn(hidden).empty());
    EXPECT_EQ(byte_at(g, hidden + kObjVisible), 7);
    EXPECT_EQ(byte_at(g, hidden + kObjAnimBank), bank_of(10));
    EXPECT_EQ(s.run.changes(hidden, "state"), (Changes{{0, 0}}));
    EXPECT_EQ(s.frames_drawn(finished), (std::vector<u32>{0, 1, 2, 3}));
    EXPECT_EQ(s.run.changes(finished, "state"), (Changes{{0, 0}}));
    EXPECT_EQ(s.run.changes(finished, "in_use"), (Changes{{0, kFxTrailFinished}}));
    EXPECT_EQ(byte_at(g, finished + kObjDrawLayer), layer_of(11));
}

// ---- The staged leader of subtype 0 and its trail ----

// x of the leader after frame f: still until its slide starts in frame 50, then 4 pixels a
// frame to 336.
i32 leader_x(i64 f)
{
    if (f < 50)
        return 350;
    return f >= 53 ? kFxTrailSlideStop : static_cast<i32>(350 - 4 * (f - 49));
}

TEST(TrailEffectBehaviour, TheStagedLeaderWaitsIdlesPlaysAndLeadsItsTrail)
{
    GameMachine g;
    TrailStage s(g);
    const u32 leader = s.spawn(0, 350, 100);
    put_byte(g, leader + kFxTrailParam, 120);  // colour 32 + 240 wraps to 16
    // The start signal arrives after frame 40, between two tag-3 frames (38 and 42).
    s.run.after_pools([&](u32 f) {
        if (f == 40)
            put_byte(g, leader + kFxTrailSignal, kFxTrailStartSignal);
    });
    s.run.watch(leader, {kFieldInUse, kFieldSub2, kFieldSub3, kFieldFrame, kFieldTimer, kFieldPalette, kFieldSignal,
                         kFieldX});
    ASSERT_TRUE(s.run.run({{50, 0}})) << s.run.failure();

    // 34 frames on the first frame, the first step in the 35th; the idle loop restarts at its
    // tag-3 frame in 38; the signal takes effect at the next one, in 42.
    EXPECT_EQ(s.run.changes(leader, "timer"), (Changes{{0, 4},  {35, 3}, {36, 2}, {37, 1}, {38, 4}, {39, 3},
                                                       {40, 2}, {41, 1}, {42, 2}, {43, 1}, {44, 3}, {45, 2},
                                                       {46, 1}, {47, 2}, {48, 1}, {49, 2}}));
    EXPECT_EQ(s.run.changes(leader, "frame"), (Changes{{0, 0x20}, {42, 0x21}, {44, 0x22}, {47, 0x23}, {49, 0x24}}));
    EXPECT_EQ(s.run.changes(leader, "sub2"), (Changes{{0, 0}, {42, 1}, {49, 2}}));
    EXPECT_EQ(s.run.changes(leader, "signal"),
              (Changes{{0, 0}, {40, 255}, {42, 0}, {43, 3}, {44, 0}, {47, 1}, {49, 2}}));
    // The colour from the update after the tag-1 frame came up.
    EXPECT_EQ(s.run.changes(leader, "palette"), (Changes{{0, palette_of(0)}, {48, 16}}));
    EXPECT_EQ(s.frames_drawn(leader).size(), 50u);

    // One one-shot and one sound for the event frame's three ticks.
    ASSERT_EQ(s.run.heard("sfx").size(), 1u);
    EXPECT_EQ(s.run.heard("sfx")[0].frame, 44u);
    EXPECT_EQ(s.run.heard("sfx")[0].a[0], kFxTrailOneShotSound);
    const std::vector<u32> made = s.run.spawned_in(44, kRunEffectPool);
    ASSERT_EQ(made.size(), 1u);
    const u32 one_shot = record_of(kPoolFx, made[0]);
    EXPECT_EQ(s.frames_drawn(one_shot), (std::vector<u32>{44, 45, 46}));
    EXPECT_EQ(s.run.in_use(46, kRunEffectPool), (std::vector<u32>{0, made[0]}));
    EXPECT_EQ(s.run.in_use(47, kRunEffectPool), (std::vector<u32>{0}));
    EXPECT_EQ(g.half(one_shot + kObjXPixel), 350);
    EXPECT_EQ(g.half(one_shot + kObjYPixel), 100);
    EXPECT_EQ(g.word(one_shot + kFxTrailLink), leader);

    // The trail: sixteen records made in frame 49, every fourth shown.
    EXPECT_EQ(s.run.spawned_in(49, kRunEffectPool).size(), kFxTrailLength);
    const std::vector<u32> trail = s.chain_of(leader);
    ASSERT_EQ(trail.size(), kFxTrailLength);
    const u8 subtypes[16] = {0x81, 0x81, 0x81, 0x01, 0x81, 0x81, 0x81, 0x01,
                             0x82, 0x82, 0x82, 0x02, 0x82, 0x82, 0x82, 0x02};
    for (u32 k = 0; k < kFxTrailLength; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(byte_at(g, trail[k] + kObjParam), subtypes[k]);
        EXPECT_EQ(byte_at(g, trail[k] + kFxTrailParam), 120);
        s.run.watch(trail[k], {kFieldX, kFieldY, kFieldInUse, kFieldFrame});
    }
    s.run.watch(leader, {kFieldX});
    ASSERT_TRUE(s.run.run({{15, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(leader, "x"), (Changes{{0, 350}, {50, 346}, {51, 342}, {52, 338}, {53, 336}}));
    EXPECT_EQ(byte_at(g, leader + kFxTrailSignal), kFxTrailArrived);
    EXPECT_EQ(byte_at(g, leader + kFxTrailStopped), 1);
    // Follower k shows where the leader was k frames before.
    for (u32 f = 50; f < 65; ++f)
        for (u32 k = 1; k <= kFxTrailLength; ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << f << ", follower " << k);
            EXPECT_EQ(s.run.value(f, trail[k - 1], "x"), leader_x(static_cast<i64>(f) - k));
            EXPECT_EQ(s.run.value(f, trail[k - 1], "y"), 100);
            EXPECT_EQ(s.run.value(f, trail[k - 1], "frame"), 0x24);
        }
    EXPECT_EQ(s.drawn_in(60), (std::vector<u32>{leader, trail[3], trail[7], trail[11], trail[15]}));
    EXPECT_EQ(byte_at(g, trail[3] + kObjPalette), static_cast<u8>(palette_of(1) + 4));
    EXPECT_EQ(byte_at(g, trail[7] + kObjPalette), static_cast<u8>(palette_of(1) + 4));
    EXPECT_EQ(byte_at(g, trail[11] + kObjPalette), static_cast<u8>(palette_of(2) + 6));
    EXPECT_EQ(byte_at(g, trail[15] + kObjPalette), static_cast<u8>(palette_of(2) + 6));

    // A leader that finishes takes its whole trail with it in one update.
    put_byte(g, leader + kObjInUse, kFxTrailFinished);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(s.run.in_use(65, kRunEffectPool), std::vector<u32>{0});
    EXPECT_EQ(s.drawn_in(65), std::vector<u32>{leader});
}

// The leader sliding in sub-state 2 from x 350: 346, 342, 338, then 334 placed at 336.
TEST(TrailEffectBehaviour, TheSlideStopsAtExactly336)
{
    GameMachine g;
    TrailStage s(g);
    const u32 leader = s.spawn(0, 350, 100);
    put_byte(g, leader + kObjState, 1);
    put_byte(g, leader + kObjSubState, 2);
    g.put_word(leader + kObjVx, kFxTrailSlideSpeed);
    s.run.watch(leader, {kFieldX, kFieldSub3, kFieldSignal});
    ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.series(leader, "x"), (std::vector<i64>{346, 342, 338, 336, 336, 336}));
    EXPECT_EQ(s.run.changes(leader, "sub3"), (Changes{{0, 0}, {3, 1}}));
    EXPECT_EQ(s.run.changes(leader, "signal"), (Changes{{0, 0}, {3, kFxTrailArrived}}));
    EXPECT_EQ(g.word(leader + kObjX), static_cast<u32>(kFxTrailSlideStop) << 16);
}

// ---- The leaders that settle ----

struct LeaderCase {
    const char* what;
    u8 subtype;
    i32 x, y;
    i16 target;
    bool set_vy;
    u32 vy;        // written after the set-up frame when set_vy
    u32 arrive;    // the frame of the arrival; 0: none
    i32 at_x, at_y;
    u32 finish;    // in-use 2 from this frame; 0: never
    std::vector<u8> followers;
};

TEST(TrailEffectBehaviour, LeadersRunToTheirTargetsSettleAndFreeTheirTrails)
{
    const LeaderCase cases[] = {
        {"left past its target", 4, 195, 100, 150, false, 0, 5, 150, 100, 9, {6, 7}},
        {"left to a target on its right", 4, 100, 100, 150, false, 0, 1, 150, 100, 5, {6, 7}},
        {"up", 5, 160, 200, 165, false, 0, 4, 160, 165, 8, {6, 6, 6, 7}},
        {"down", 5, 160, 100, 135, true, 0xFFF60000, 4, 160, 135, 8, {6, 6, 6, 7}},
        {"with vy 0", 5, 160, 100, 135, true, 0, 0, 160, 100, 0, {6, 6, 6, 7}},
        {"the arc", 8, 10, 10, 0, false, 0, 44, kFxTrailArcStop, 417, 48, {}},
    };
    for (const LeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        TrailStage s(g);
        const u32 leader = s.spawn(c.subtype, c.x, c.y);
        put_byte(g, leader + kFxTrailParam, 2);
        g.put_half(leader + kFxTrailLink, static_cast<u16>(c.target));
        s.run.after_pools([&](u32 f) {
            if (f == 0 && c.set_vy)
                g.put_word(leader + kObjVy, c.vy);
        });
        s.run.watch(leader, {kFieldInUse, kFieldSub2, kFieldX, kFieldY, kFieldVx});
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        // The set-up's followers, set up in the same frame behind it.
        const std::vector<u32> trail = s.chain_of(leader);
        ASSERT_EQ(trail.size(), c.followers.size());
        for (size_t k = 0; k < trail.size(); ++k) {
            EXPECT_EQ(byte_at(g, trail[k] + kObjParam), c.followers[k]);
            s.run.watch(trail[k], {kFieldInUse});
        }
        if (c.subtype != 8) {
            EXPECT_EQ(g.half(leader + kObjFrame), plain_script(c.subtype, 0)[2].frame) << "two entries skipped";
        }
        ASSERT_TRUE(s.run.run({{55, 0}})) << s.run.failure();
        const Changes sub2 = c.arrive == 0 ? Changes{{0, 0}}
                             : c.subtype == 8 ? Changes{{0, 0}, {c.arrive, 1}, {c.finish, 2}}
                                              : Changes{{0, 0}, {c.arrive, 1}};
        EXPECT_EQ(s.run.changes(leader, "sub2"), sub2);
        const Changes in_use = c.finish == 0 ? Changes{{0, 1}} : Changes{{0, 1}, {c.finish, kFxTrailFinished}};
        EXPECT_EQ(s.run.changes(leader, "in_use"), in_use);
        const u32 at = c.arrive == 0 ? 20 : c.arrive;
        EXPECT_EQ(s.run.value(at, leader, "x"), c.at_x);
        EXPECT_EQ(s.run.value(at, leader, "y"), c.at_y);
        for (u32 rec : trail) {
            const Changes gone = c.finish == 0 ? Changes{{1, 1}} : Changes{{1, 1}, {c.finish, 0}};
            EXPECT_EQ(s.run.changes(rec, "in_use"), gone);
        }
        EXPECT_EQ(s.frames_drawn(leader).size(), 56u) << "drawn every frame, finished or not";
        if (c.subtype == 8) {
            EXPECT_EQ(s.run.value(c.arrive, leader, "vx"), -0x38000) << "-3.5";
            EXPECT_EQ(byte_at(g, leader + kFxTrailSignal), 1);
            // The test's own arc: before frame 44 the arc is still right of 416 or heading right.
            i64 x = i64{kFxTrailArcX} << 16, vx = static_cast<i32>(kFxTrailArcVx);
            for (u32 f = 1; f < c.arrive; ++f) {
                vx += static_cast<i32>(kFxTrailArcAccel);
                x += vx;
                EXPECT_EQ(s.run.value(f, leader, "x"), static_cast<i16>(x >> 16)) << f;
                EXPECT_TRUE(vx >= 0 || (x >> 16) > kFxTrailArcStop) << f;
            }
        }
    }
}

// Only two free records behind a rising leader: two followers of subtype 6, the leader as with four.
TEST(TrailEffectBehaviour, AFullPoolShortensTheChain)
{
    GameMachine g;
    TrailStage s(g);
    for (u32 i = 0; i < 125; ++i)
        s.run.spawn(kRunEffectPool, {.kind = kNoOpKind});
    const u32 leader = s.spawn(5, 160, 200);
    ASSERT_EQ(leader, record_of(kPoolFx, 125));
    g.put_half(leader + kFxTrailLink, 165);
    s.run.watch(leader, {kFieldSub2, kFieldInUse, kFieldY});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    const std::vector<u32> trail = s.chain_of(leader);
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(byte_at(g, trail[0] + kObjParam), 6);
    EXPECT_EQ(byte_at(g, trail[1] + kObjParam), 6);
    ASSERT_TRUE(s.run.run({{9, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(leader, "sub2"), (Changes{{0, 0}, {4, 1}}));
    EXPECT_EQ(s.run.changes(leader, "in_use"), (Changes{{0, 1}, {8, kFxTrailFinished}}));
    EXPECT_EQ(s.run.value(4, leader, "y"), 165);
}

// The game's own effect-pool update reaches both kinds through their words of the per-kind
// table: a subtype-4 leader runs to its target and finishes, taking its two followers, and a
// kind-34 finale ends at its end mark; with kind 32's word rewritten to a routine that does
// nothing, a new leader is no longer set up.
TEST(TrailEffectBehaviour, TheGamesEffectUpdateReachesTheKindsThroughTheirTableWords)
{
    GameMachine g;
    TrailStage s(g);
    g.put_word(kKindTableFx + 4 * kFxTrailKind, kFxTrailUpdate);
    g.put_word(kKindTableFx + 4 * kKind34, kKind34Update);
    g.put_word(kKind34States + 4 * 6, kKind34FinaleState);
    g.put_word(kKind34SetUps + 4 * 7, kKind34Finale);
    g.put_word(kKind34States, kKind34SetUp);
    const u32 leader = s.spawn(4, 195, 100);
    g.put_half(leader + kFxTrailLink, 150);
    const u32 finale = s.run.spawn(kRunEffectPool, {.kind = kKind34, .param = 7, .x = 40, .y = 40});
    // Bank 86's animation 64: two frames of one tick, the second end-marked.
    constexpr u32 kList86 = 0x80079000, kFinaleScript = 0x80079200;
    g.put_word(kAnimBankTable + 4 * kKind34Bank, kList86);
    g.put_word(kList86 + 4 * kKind34FinaleAnim, kFinaleScript);
    g.put_bytes(kFinaleScript, anim_script_bytes({{0x10, 1, 0}, {0x8011, 1, 0}, {1, 0, 0}}));
    std::vector<u32> finale_in_use;
    for (u32 f = 0; f < 10; ++f) {
        ASSERT_EQ(g.call(kFxUpdateAll), End::Returned) << f;
        finale_in_use.push_back(byte_at(g, finale + kObjInUse));
    }
    EXPECT_EQ(byte_at(g, leader + kObjInUse), kFxTrailFinished);
    EXPECT_EQ(g.half(leader + kObjXPixel), 150);
    EXPECT_EQ(byte_at(g, leader + kObjSubState), 1);
    // The followers (records 2 and 3, behind the finale's) freed in the leader's last frame.
    EXPECT_EQ(g.word(record_of(kPoolFx, 2) + kFxTrailLink), leader);
    EXPECT_EQ(g.word(record_of(kPoolFx, 3) + kFxTrailLink), record_of(kPoolFx, 2));
    EXPECT_EQ(byte_at(g, record_of(kPoolFx, 2) + kObjInUse), 0);
    EXPECT_EQ(byte_at(g, record_of(kPoolFx, 3) + kObjInUse), 0);
    EXPECT_EQ(finale_in_use, (std::vector<u32>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    g.put_word(kKindTableFx + 4 * kFxTrailKind, kKind34Idle);
    const u32 idle = s.spawn(4, 195, 100);
    ASSERT_EQ(g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(byte_at(g, idle + kObjState), 0);
    EXPECT_EQ(g.word(idle + kObjVx), 0u);
}

// ---- The append routine ----

TEST(TrailEffectBehaviour, TheAppendTakesTheFirstFreeRecordFromItsPredecessorOn)
{
    struct Case {
        const char* what;
        u32 from;              // a0
        std::vector<u32> busy; // indexes in use
        i32 expect;            // the index made, -1: none
    };
    const Case cases[] = {
        {"two in use behind it", record_of(kPoolFx, 5), {5, 6, 7}, 8},
        {"the predecessor itself free", record_of(kPoolFx, 3), {1}, 3},
        {"the last record in use", record_of(kPoolFx, 127), {127}, -1},
        {"at the pool's end", kPoolFx.end(), {}, -1},
        {"every record after it in use", record_of(kPoolFx, 120), {120, 121, 122, 123, 124, 125, 126, 127}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        fill_records(g, kPoolFx, '\x5A');
        for (u32 i = 0; i < kPoolFx.records; ++i)
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, 0);
        for (u32 i : c.busy)
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, 1);
        if (c.from < kPoolFx.end()) {
            g.put_word(c.from + kObjX, 0x01234567);
            g.put_word(c.from + kObjY, 0x89ABCDEF);
            g.put_half(c.from + kObjFrame, 0x8123);
        }
        const std::string before = g.bytes(kPoolFx.base, kPoolFx.bytes());
        ASSERT_EQ(g.call(kFxTrailAppend, {c.from, 0x85}), End::Returned);
        if (c.expect < 0) {
            EXPECT_EQ(g.r[kV0], 0u);
            EXPECT_EQ(g.bytes(kPoolFx.base, kPoolFx.bytes()), before) << "nothing written";
            continue;
        }
        const u32 r = record_of(kPoolFx, static_cast<u32>(c.expect));
        ASSERT_EQ(g.r[kV0], r);
        EXPECT_EQ(byte_at(g, r + kObjInUse), 1);
        EXPECT_EQ(byte_at(g, r + kObjKind), kFxTrailKind);
        EXPECT_EQ(byte_at(g, r + kObjParam), 0x85);
        EXPECT_EQ(g.word(r + kObjX), 0x01234567u);
        EXPECT_EQ(g.word(r + kObjY), 0x89ABCDEFu);
        EXPECT_EQ(g.half(r + kObjFrame), 0x8123);
        EXPECT_EQ(g.word(r + kFxTrailLink), c.from);
        // The rest as the free record held it.
        EXPECT_EQ(byte_at(g, r + kObjState), 0x5A);
        EXPECT_EQ(g.word(r + kObjVx), 0x5A5A5A5Au);
        EXPECT_EQ(byte_at(g, r + kObjAnimBank), 0x5A);
    }
}

// The follower's copy path: its blocks' instructions less its seven loads.
TEST(TrailEffectBehaviour, TheFollowerCostsItsBlocks)
{
    GameMachine g;
    const u32 rec = record_of(kPoolFx, 9), pred = record_of(kPoolFx, 8);
    put_byte(g, pred + kObjInUse, 1);
    g.put_half(pred + kObjPrevX, 77);
    g.put_half(pred + kObjPrevY, 88);
    put_byte(g, pred + kFxTrailPrevFrame, 0x99);
    g.put_word(rec + kFxTrailLink, pred);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kFxTrailFollow, {rec}), End::Returned);
    EXPECT_EQ(g.half(rec + kObjXPixel), 77);
    EXPECT_EQ(g.half(rec + kObjYPixel), 88);
    EXPECT_EQ(g.half(rec + kObjFrame), 0x99);
    EXPECT_EQ(g.cycles(), instructions_of({{kFxTrailFollow, 0x8012DFEC}, {0x8012DFEC, 0x8012E00C}, {0x8012E014, kFxTrailRunLeft}}) - 7);
}

// The walks above taken at each block start with an interrupt: the same records and calls.
TEST(TrailEffectBehaviour, ItsRoutinesResumedAtEachBlockStart)
{
    GameMachine g;
    struct Walk {
        u8 subtype;
        i32 x, y;
        u32 frames;
        bool falling;  // vy -10 from the first update in state 5
    };
    const Walk walks[] = {{0, 350, 100, 28, false}, {4, 195, 100, 11, false}, {5, 160, 200, 10, false},
                          {5, 160, 100, 10, true},  {8, 0, 0, 50, false}};
    const auto run = [&](size_t i) {
        const Walk& w = walks[i];
        g.forget_calls();
        TrailStage s(g);
        const u32 leader = s.spawn(w.subtype, w.x, w.y);
        put_byte(g, leader + kFxTrailParam, 1);
        put_byte(g, leader + kFxTrailCountdown, 0);
        g.put_half(leader + kFxTrailLink, 150);
        s.run.after_pools([&](u32 f) {
            if (f == 0)
                put_byte(g, leader + kFxTrailCountdown, 2);  // the start delay cut short
            if (f == 0 && w.falling)
                g.put_word(leader + kObjVy, 0xFFF60000);
            if (f == 8 && w.subtype == 0)
                put_byte(g, leader + kFxTrailSignal, kFxTrailStartSignal);
        });
        const bool ran = s.run.run({{w.frames, 0}});
        std::string calls;
        for (const char* name : {"draw", "sfx"})
            for (const Heard& h : s.run.heard(name))
                calls += std::string(name) + std::to_string(h.frame) + ":" + std::to_string(h.a[0]) + " ";
        return std::to_string(ran) + g.bytes(kPoolFx.base, kPoolFx.bytes()) + calls;
    };
    std::vector<u32> starts;
    for (u32 routine : {kFxTrailUpdate, kFxTrailSetUp, kFxTrailLeader, kFxTrailIdle, kFxTrailPlay, kFxTrailSlide, kFxTrailFollow,
                        kFxTrailRunLeft, kFxTrailOneShot, kFxTrailRise, kFxTrailArc})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_GT(starts.size(), 70u);
    const std::vector<u32> unreached = check_resumes(g, starts, std::size(walks), run);
    EXPECT_EQ(unreached, std::vector<u32>{});
}

} // namespace
} // namespace gametest
