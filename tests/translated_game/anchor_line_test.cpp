// The extending anchor line through the behaviours' runner: out 8 pixels a frame from the
// attach point of a player the test moves, 12 frames out and 12 back, then gone with the
// player's line byte cleared; on a map the test draws, the probes round the tip meet tiles of
// attribute 14 and anchor it at the tile's centre, handing the point to the player, until the
// player lets go. Hit outcomes as the second pool's hit handling writes them.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/translated_game/shot_kind_fixtures.h"
#include "tests/translated_game/tile_map_fixtures.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kFrameOut = 0x0938, kFrameHeld = 0x0939;

struct LineCase {
    i32 player_x, player_y;
    u8 flip;
    std::vector<std::string> map;  // 'A' a tile of attribute 14
    u32 links_free = 64;           // third-pool records free at the set-up
};

// The stage: the case's map, the line's tables and bank 9's two animations, the player's
// line byte set as its creator leaves it.
struct LineStage {
    GameMachine g;
    BehaviourRunner run{g};
    u32 line = 0;

    explicit LineStage(const LineCase& c)
    {
        TileMap map = tile_map_of(c.map, {{'.', 0}, {'A', kAnchorAttr}});
        map.attrs[kAnchorAttr] = kAnchorAttr;
        put_tile_map(g, map);
        put_camera(g, 0, 0);
        put_player_at(g, c.player_x, c.player_y, c.flip);
        put_byte(g, kPlayerLineControl, kLineOut);
        put_words(g, kAnchorLineStates,
                  {kAnchorLineSetUp, kAnchorLineRun, kAnchorLineHitBack, kAnchorLineHitBack, kAnchorLineHitOn});
        put_bank(g, kBank9, {{kAnchorLineAnimOut, {{kFrameOut, 0, 0}}}, {kAnchorLineAnimHeld, {{kFrameHeld, 0, 0}}}});
        for (u32 i = c.links_free; i < kPoolP3.records; ++i)
            put_byte(g, record_of(kPoolP3, kPoolP3.records - 1 - (i - c.links_free)), 1);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, kAnchorLineKind, kAnchorLineFrame);
        stand_in_attach(run);
        run.listen(kSfxPlay, "sfx_play");
        line = run.spawn(kRunSecondPool, {.kind = kAnchorLineKind, .flip = 0x22});
        put_byte(g, line + kObjHitLock, 1);  // as its creator makes it
        run.watch(line, {kFieldInUse, kFieldState, kFieldX, kFieldY, kFieldHitFlag, kFieldFrame,
                         {"anchored", kAnchorLineAnchored, 1, false},
                         {"phase", kAnchorLinePhase, 1, false},
                         {"reach", kAnchorLineCount, 1, false},
                         {"links", kAnchorLineLinkCount, 1, false},
                         {"attach_x", kAnchorLineAttachX, 2, true},
                         {"attach_y", kAnchorLineAttachY, 2, true}});
        run.watch(kPlayerRecord, {{"line", kPlayerGrapple, 1, false}});
    }
};

const std::vector<std::string> kOpenMap(16, std::string(40, '.'));

// The reach frame by frame: 0 at the set-up, out to 12, back to 0, gone the frame after.
u32 reach_in(u32 f)
{
    return f <= 12 ? f : 24 - f;
}

// Free on an open map, the player walking right a pixel a frame: the tip at the attach point
// plus (reach + 2) x 8 the way the line faced at launch, the links' count by the reach, the
// line gone the frame after it pulled back, the player's line byte cleared then.
TEST(AnchorLineBehaviour, ExtendsTwelveFramesPullsBackAndGoes)
{
    struct Case {
        const char* name;
        u8 flip;
        i32 step;
    } const cases[] = {{"facing right", kFlipX, 8}, {"facing left", 0, -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr i32 kPlayerX = 160, kPlayerY = 100;
        LineStage s({kPlayerX, kPlayerY, c.flip, kOpenMap});
        s.run.after_pools([&](u32 f) {
            s.g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(kPlayerX + f + 1));
            if (f == 3)
                put_byte(s.g, kPlayerFlipByte, c.flip ^ kFlipX);  // a turn after the launch changes nothing
        });
        ASSERT_TRUE(s.run.run({{28, 0}})) << s.run.failure();
        for (u32 f = 0; f <= 24; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            // The attach point follows the player's facing; the line keeps its own.
            const i32 attach = attach_x(kPlayerX + static_cast<i32>(f), f > 3 ? c.flip ^ kFlipX : c.flip);
            EXPECT_EQ(s.run.value(f, s.line, "reach"), reach_in(f));
            EXPECT_EQ(s.run.value(f, s.line, "attach_x"), attach);
            EXPECT_EQ(s.run.value(f, s.line, "attach_y"), attach_y(kPlayerY));
            EXPECT_EQ(s.run.value(f, s.line, "x"), attach + c.step * static_cast<i32>(reach_in(f) + 2));
            EXPECT_EQ(s.run.value(f, s.line, "y"), attach_y(kPlayerY));
            EXPECT_EQ(s.run.value(f, s.line, "links"), f == 0 ? 8 : reach_in(f) / 3 + 4);
            EXPECT_EQ(s.run.value(f, s.line, "phase"), f >= 12 ? 1 : 0);
        }
        EXPECT_EQ(s.run.value(12, s.line, "x") - s.run.value(12, s.line, "attach_x"), 112 * c.step / 8);
        EXPECT_EQ(s.run.changes(s.line, "in_use"), (Changes{{0, 1}, {25, 0}}));
        EXPECT_EQ(s.run.changes(kPlayerRecord, "line"), (Changes{{0, kLineOut}, {25, 0}}));
        EXPECT_EQ(s.run.changes(s.line, "hit_flag"), (Changes{{0, 0}}));
        EXPECT_EQ(s.run.value(0, s.line, "frame"), kFrameOut);
        EXPECT_EQ(byte_at(s.g, s.line + kObjFlip), c.flip);
        EXPECT_EQ(byte_at(s.g, s.line + kObjDamageClass), kAnchorLineKind);
        EXPECT_EQ(byte_at(s.g, s.line + kObjPalette), kAnchorLinePalette);
        EXPECT_EQ(s.g.word(s.line + kObjHitbox), kAnchorLineHitbox);
        // The eight links, each referring back to the line.
        for (u8 i = 0; i < kAnchorLineLinks; ++i) {
            const u32 link = record_of(kPoolP3, i);
            EXPECT_EQ(byte_at(s.g, link + kObjInUse), kAnchorLineLinkInUse);
            EXPECT_EQ(byte_at(s.g, link + kObjKind), kAnchorLineLinkKind);
            EXPECT_EQ(byte_at(s.g, link + kObjParam), i);
            EXPECT_EQ(s.g.word(link + kAnchorLineLinkOwner), s.line);
        }
        EXPECT_EQ(byte_at(s.g, record_of(kPoolP3, 8)), 0);
        EXPECT_EQ(first_arguments(s.run.heard("sfx_play")), (std::vector<std::pair<u32, u32>>{{0, kAnchorLineSfx}}));
        // The tip once at the set-up and after every step, the held frames twice.
        EXPECT_EQ(s.run.heard("attach").size(), 25u);
    }
}

// The probes meet attribute 14: the tip snaps to the tile's centre, the player gets the
// anchor point and the anchored byte; the tip stays there while the attach point follows the
// player, until the player lets go and the line goes the next frame.
TEST(AnchorLineBehaviour, AnchorsOnAttributeFourteenUntilThePlayerLetsGo)
{
    struct Case {
        const char* name;
        i32 player_x, player_y;
        u8 flip;
        std::vector<std::string> map;
        u32 anchor_frame;  // the reach then
        i32 anchor_x, anchor_y;
    };
    auto with = [](std::vector<std::pair<int, int>> tiles) {
        std::vector<std::string> m = kOpenMap;
        for (auto [row, col] : tiles)
            m[row][col] = 'A';
        return m;
    };
    // Facing right from (110, 114): the probes at x + 12 and x + 4, y + 3 (row 7) and y - 3 (row
    // 6); the tip at 110 + 8 (r + 2). x + 12 first reaches column 12 at r = 7 (x 180 + 12).
    // Facing left from (290, 114): x - 4 and x - 12; x - 12 first reaches column 14 at r = 3.
    const Case cases[] = {
        {"the first probe, before the second on the row above", 100, 120, kFlipX, with({{7, 12}, {6, 12}}), 7, 200, 120},
        {"the second probe alone", 100, 120, kFlipX, with({{6, 12}}), 7, 200, 104},
        {"the third probe facing left", 300, 120, 0, with({{6, 14}}), 3, 232, 104},
        {"the fourth probe facing left", 300, 120, 0, with({{7, 14}}), 3, 232, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStage s({c.player_x, c.player_y, c.flip, c.map});
        constexpr u32 kLetGo = 15;
        // The player rises a pixel a frame once the line holds.
        const u32 a = c.anchor_frame;
        const auto player_y_in = [&](u32 f) { return c.player_y - (f > a ? static_cast<i32>(f - a) : 0); };
        s.run.after_pools([&](u32 f) {
            s.g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(player_y_in(f + 1)));
            if (f == kLetGo)
                put_byte(s.g, kPlayerLineControl, 0);
        });
        ASSERT_TRUE(s.run.run({{kLetGo + 3, 0}})) << s.run.failure();
        for (u32 f = 1; f < a; ++f)
            EXPECT_EQ(s.run.value(f, s.line, "anchored"), 0) << "frame " << f;
        EXPECT_EQ(s.run.value(a, s.line, "anchored"), 1);
        EXPECT_EQ(s.run.value(a, s.line, "reach"), a);
        EXPECT_EQ(s.run.value(a, s.line, "hit_flag"), 1);
        EXPECT_EQ(s.run.value(a, s.line, "frame"), kFrameHeld);
        for (u32 f = a; f <= kLetGo; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            EXPECT_EQ(s.run.value(f, s.line, "x"), c.anchor_x);
            EXPECT_EQ(s.run.value(f, s.line, "y"), c.anchor_y);
            EXPECT_EQ(s.run.value(f, s.line, "attach_y"), attach_y(player_y_in(f)));
            EXPECT_EQ(s.run.value(f, s.line, "links"), f == a ? a / 3 + 4 : 8);
        }
        EXPECT_EQ(s.run.value(a + 1, s.line, "reach"), a) << "held: the reach no longer counts";
        EXPECT_EQ(s16_of(s.g, kPlayerLineAnchorX), c.anchor_x);
        EXPECT_EQ(s16_of(s.g, kPlayerLineAnchorY), c.anchor_y);
        EXPECT_EQ(s.run.changes(kPlayerRecord, "line"), (Changes{{0, kLineOut}, {a, kLineAnchored}, {kLetGo, 0}}));
        EXPECT_EQ(s.run.changes(s.line, "in_use"), (Changes{{0, 1}, {kLetGo + 1, 0}}));
    }
}

// Hit outcomes 2 and 3 pull the line back at once, 4 keeps its phase; each spawns an effect at
// the contact point. A third pool with room for five links makes five and no sound.
TEST(AnchorLineBehaviour, HitsPullBackOrGoOnAndAShortThirdPool)
{
    struct Case {
        const char* name;
        u8 outcome;
        u32 gone;  // the frame the line goes
    } const cases[] = {{"survivor", 2, 11}, {"code 129", 3, 11}, {"destroyed", 4, 25}};
    constexpr i16 kContactX = 150, kContactY = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStage s({100, 100, kFlipX, kOpenMap});
        s.run.after_pools([&](u32 f) {
            if (f == 5)
                put_hit(s.g, s.line, c.outcome, kContactX, kContactY);
        });
        ASSERT_TRUE(s.run.run({{27, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.value(6, s.line, "state"), 1);
        EXPECT_EQ(s.run.value(6, s.line, "hit_flag"), 0);
        EXPECT_EQ(s.run.value(6, s.line, "reach"), c.outcome == 4 ? 6 : 4);
        EXPECT_EQ(s.run.value(6, s.line, "phase"), c.outcome == 4 ? 0 : 1);
        EXPECT_EQ(s.run.changes(s.line, "in_use"), (Changes{{0, 1}, {c.gone, 0}}));
        EXPECT_EQ(records_in(s.g, kPoolFx), (std::vector<PoolRecord>{{kContactX, kContactY, 10, 0}}));
    }
    {
        SCOPED_TRACE("five links' room");
        LineStage s({100, 100, kFlipX, kOpenMap, 5});
        ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(byte_at(s.g, record_of(kPoolP3, i)), kAnchorLineLinkInUse) << i;
        EXPECT_TRUE(s.run.heard("sfx_play").empty());
        EXPECT_EQ(s.run.value(1, s.line, "reach"), 1) << "the line goes on";
    }
}

// The probes alone, the tile attribute stood in (14 at the probes the case names): the probes
// made in order up to the first that meets 14, each at the tip's signed x and y moved by its
// offsets; that probe's tile centre, ((tip + offset) AND 0x1FF0) + 8 on each axis, taken for the
// tip and handed to the player with the line byte 2, the anchored and hit bytes set and the
// held animation set; no hit changes nothing.
TEST(AnchorLineBehaviour, TheFirstProbeThatMeetsTheAnchorTileDecides)
{
    struct Case {
        const char* name;
        u8 flip;
        u16 x, y;
        std::vector<u32> hits; // the probes (1-4) that meet attribute 14
    } const cases[] = {
        {"right, the first probe at x 0x1FF5", 0x22, 0x1FE9, 100, {1, 2, 3, 4}},
        {"left, the second, x wrapped past 0x1FFF", 0, 0x2010, 0x0050, {2}},
        {"right, the third", 0x22, 0x0F00, 0x1800, {3}},
        {"any flip bit, the fourth", 1, 0x1804, 0x0123, {4}},
        {"the second before the fourth", 0, 0x0345, 0x0200, {2, 4}},
        {"left at x 2: below 0 wraps to 0x1FF0", 0, 2, 40, {1}},
        {"a negative x read signed for the probes", 0x22, 0x9000, 0xC003, {3}},
        {"none", 0x22, 0x0400, 0x0100, {}},
    };
    GameMachine g;
    const u32 line = record_of(kPoolP2, 6);
    u32 probe = 0;
    const std::vector<u32>* hits = nullptr;
    g.record_calls(kMapTileAttr, 0, 0, [&](CPUState* c) {
        ++probe;
        c->gpr[2] = std::find(hits->begin(), hits->end(), probe) != hits->end() ? kAnchorAttr : 3;
    });
    g.record_calls(kObjAnimSet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.forget_calls();
        g.m.fill(line, 96, 0);
        put_byte(g, line + kObjFlip, c.flip);
        g.put_half(line + kObjXPixel, c.x);
        g.put_half(line + kObjYPixel, c.y);
        put_byte(g, kPlayerLineControl, kLineOut);
        g.put_half(kPlayerLineAnchorX, 0x7777);
        g.put_half(kPlayerLineAnchorY, 0x6666);
        probe = 0;
        hits = &c.hits;
        ASSERT_EQ(g.call(kAnchorLineProbe, {line}), End::Returned);
        const i32 dx = c.flip != 0 ? 12 : -4;
        const i32 offsets[4][2] = {{dx, 3}, {dx, -3}, {dx - 8, -3}, {dx - 8, 3}};
        const u32 first = c.hits.empty() ? 0 : *std::min_element(c.hits.begin(), c.hits.end());
        const auto& probes = g.calls_of(kMapTileAttr);
        ASSERT_EQ(probes.size(), first == 0 ? 4u : first);
        for (u32 i = 0; i < probes.size(); ++i) {
            EXPECT_EQ(probes[i].a[0], static_cast<u32>(static_cast<i16>(c.x) + offsets[i][0])) << i;
            EXPECT_EQ(probes[i].a[1], static_cast<u32>(static_cast<i16>(c.y) + offsets[i][1])) << i;
        }
        if (first == 0) {
            EXPECT_EQ(g.half(line + kObjXPixel), c.x);
            EXPECT_EQ(g.half(line + kObjYPixel), c.y);
            EXPECT_EQ(byte_at(g, line + kAnchorLineAnchored), 0);
            EXPECT_EQ(byte_at(g, line + kObjHitLock), 0);
            EXPECT_EQ(byte_at(g, kPlayerLineControl), kLineOut);
            EXPECT_EQ(g.half(kPlayerLineAnchorX), 0x7777);
            EXPECT_EQ(g.half(kPlayerLineAnchorY), 0x6666);
            EXPECT_TRUE(g.calls_of(kObjAnimSet).empty());
            continue;
        }
        const u16 x = static_cast<u16>(((c.x + static_cast<u32>(offsets[first - 1][0])) & 0x1FF0) + 8);
        const u16 y = static_cast<u16>(((c.y + static_cast<u32>(offsets[first - 1][1])) & 0x1FF0) + 8);
        EXPECT_EQ(g.half(line + kObjXPixel), x);
        EXPECT_EQ(g.half(line + kObjYPixel), y);
        EXPECT_EQ(byte_at(g, line + kAnchorLineAnchored), 1);
        EXPECT_EQ(byte_at(g, line + kObjHitLock), 1);
        EXPECT_EQ(g.half(kPlayerLineAnchorX), x);
        EXPECT_EQ(g.half(kPlayerLineAnchorY), y);
        EXPECT_EQ(byte_at(g, kPlayerLineControl), kLineAnchored);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], line);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], kAnchorLineAnimHeld);
    }
}

// The set-up's link loop in guest cycles, its callees stood in (at no cost: the pool hands out
// records up to the case's room, then 0) and loads untimed. Before the loop: the record's
// fields and the animation's call (0x80118D24 to 0x80118DA0, loads: the slot code and the
// player's flip), the tip's call (0x80118DA0 to 0x80118DA8) and the count and index
// (0x80118DA8 to 0x80118DB4). A pass that makes a link: the allocation's call, its test and the
// link's four fields with the index's test (0x80118DB4 to 0x80118DE8); the pass that meets a
// full pool leaves after the test (0x80118DB4 to 0x80118DC4). After eight links the sound's
// call (0x80118DE8 to 0x80118DF0); the end 0x80118DF0 to 0x80118E18 (loads: ra, s0, s1).
TEST(AnchorLineBehaviour, TheSetUpsLinkPassesCostTheirBlocks)
{
    struct Case {
        u32 room; // records the third pool hands out
    } const cases[] = {{8}, {64}, {5}, {1}, {0}};
    const u64 before = instructions_of({{kAnchorLineSetUp, 0x80118DB4}}) - 2;
    const u64 pass = instructions_of({{0x80118DB4, 0x80118DE8}});
    const u64 full = instructions_of({{0x80118DB4, 0x80118DC4}});
    const u64 sound = instructions_of({{0x80118DE8, 0x80118DF0}});
    const u64 end = instructions_of({{0x80118DF0, 0x80118E18}}) - 3;
    GameMachine g;
    g.time_loads(false);
    const u32 line = record_of(kPoolP2, 4);
    u32 handed = 0, room = 0;
    g.record_calls(kObjAllocP3, 0, 0, [&](CPUState* c) {
        c->gpr[2] = handed < room ? record_of(kPoolP3, 10 + handed) : 0;
        handed += handed < room ? 1 : 0;
    });
    g.record_calls(kObjAnimSet);
    g.record_calls(kAnchorLineTip);
    g.record_calls(kSfxPlay);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            g.m.fill(kPoolP3.base, kPoolP3.bytes(), 0);
            handed = 0;
            room = c.room;
            ASSERT_EQ(g.call(kAnchorLineSetUp, {line}), End::Returned);
        }
        const u32 made = std::min<u32>(c.room, kAnchorLineLinks);
        EXPECT_EQ(g.cycles(), before + made * pass + (made < kAnchorLineLinks ? full : sound) + end);
        EXPECT_EQ(g.calls_of(kObjAllocP3).size(), std::min<u32>(c.room + 1, kAnchorLineLinks));
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], line);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], kAnchorLineAnimOut);
        ASSERT_EQ(g.calls_of(kAnchorLineTip).size(), 1u);
        EXPECT_EQ(g.calls_of(kAnchorLineTip)[0].a[0], line);
        ASSERT_EQ(g.calls_of(kSfxPlay).size(), made == kAnchorLineLinks ? 1u : 0u);
        if (made == kAnchorLineLinks) {
            EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], kAnchorLineSfx);
        }
        EXPECT_EQ(byte_at(g, line + kAnchorLineLinkCount), kAnchorLineLinks);
        for (u32 i = 0; i < 12; ++i) {
            const u32 link = record_of(kPoolP3, 10 + i);
            EXPECT_EQ(byte_at(g, link + kObjInUse), i < made ? kAnchorLineLinkInUse : 0) << i;
            EXPECT_EQ(byte_at(g, link + kObjKind), i < made ? kAnchorLineLinkKind : 0) << i;
            EXPECT_EQ(byte_at(g, link + kObjParam), i < made ? i : 0) << i;
            EXPECT_EQ(g.word(link + kAnchorLineLinkOwner), i < made ? line : 0) << i;
        }
    }
}

// One free step, interrupted at each resume point the steps reach and resumed there, ends as
// without: out, back, the last pull, anchoring, held.
TEST(AnchorLineBehaviour, TheStepResumedAtEachBlockStart)
{
    LineStage s({100, 120, kFlipX, [] {
                     std::vector<std::string> m = kOpenMap;
                     m[7][12] = 'A';
                     return m;
                 }()});
    GameMachine& g = s.g;
    struct Run {
        u8 reach, phase, anchored, control;
    } const runs[] = {{6, 0, 0, 1}, {11, 0, 0, 1}, {4, 1, 0, 1}, {0, 1, 0, 1}, {3, 0, 1, 2}, {3, 0, 0, 0}};
    ASSERT_EQ(g.call(kAnchorLineSetUp, {s.line}), End::Returned);
    const auto run = [&](size_t i) {
        put_byte(g, s.line + kObjInUse, 1);
        put_byte(g, s.line + kObjState, 1);
        put_byte(g, s.line + kAnchorLineCount, runs[i].reach);
        put_byte(g, s.line + kAnchorLinePhase, runs[i].phase);
        put_byte(g, s.line + kAnchorLineAnchored, runs[i].anchored);
        put_byte(g, kPlayerLineControl, runs[i].control);
        g.put_half(kPlayerLineAnchorX, 200);
        g.put_half(kPlayerLineAnchorY, 120);
        EXPECT_EQ(g.call(kObjAnimSet, {s.line, kAnchorLineAnimOut}), End::Returned);
        const End end = g.call(kAnchorLineRun, {s.line});
        return std::to_string(static_cast<int>(end)) + g.bytes(s.line, 96) + g.bytes(kPlayerRecord + 96, 32) + " sp " +
               std::to_string(g.r[29]);
    };
    const std::vector<u32> starts = {0x80118E30, 0x80118E48, 0x80118E64, 0x80118E6C, 0x80118ED8, 0x80118EF4,
                                     0x80118F1C, 0x80119094, 0x801190BC, 0x801190E0, 0x80119104, 0x8011915C};
    EXPECT_EQ(check_resumes(g, starts, std::size(runs), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
