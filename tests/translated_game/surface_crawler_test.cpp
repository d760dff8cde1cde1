// The surface crawler through the behaviours' runner on maps the cases draw: a head falls,
// lands on a tile centre and steps round a block (floor, up the near face, across the top,
// down the far face, on along the floor) in both directions, leaving a trail record at each
// step; its ends (an overhang above a climb, the end of a wall it descends, the edge of the
// window, a hit, a start inside a wall) and the trail records' own end. The map collision,
// the tile lookup, the allocations, the spawns and the animation services are the game's;
// the sounds, the player's hand and the wall test of the menu screens are recording doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/thrown_object_stage.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/thrown_object_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kTrailTicks = 2;  // each of a trail's two frames before its end frame
constexpr u16 kTrailFrame = 0x0240;
constexpr u8 kHeadHalf = 4, kGroundHalf = 7;
constexpr u32 kPoolIndexHead = 0;

// The stage with the kind's state and sub-state tables as the game's data holds them, the
// head's one long frame and the trail records' two frames and an end frame (animations 24-27),
// and the head's two boxes.
void put_stage(GameMachine& g, const std::vector<std::string>& rows)
{
    std::vector<std::pair<u32, std::vector<AnimEntry>>> scripts = {{29, {{0x0100, 0, 0}}}};
    for (u32 a = 0; a < 4; ++a)
        scripts.push_back({24 + a,
                           {{static_cast<u16>(kTrailFrame + a), kTrailTicks, 0},
                            {static_cast<u16>(kTrailFrame + a), kTrailTicks, 0},
                            {static_cast<u16>(0x8000 | kTrailFrame), 1, 0},
                            {0xFFFF, 0, 0}}});
    put_thrown_stage(g, rows, scripts);
    const u32 states[] = {kCrawlerSetUp, kCrawlerRun, kCrawlerEndTwo, kCrawlerEndOne, kCrawlerKill};
    const u32 subs[] = {kCrawlerFall, kCrawlerTrail, kCrawlerFloor, kCrawlerClimb, kCrawlerDescend};
    for (u32 i = 0; i < 5; ++i) {
        g.put_word(kCrawlerStates + 4 * i, states[i]);
        g.put_word(kCrawlerSubStates + 4 * i, subs[i]);
    }
    g.put_bytes(kCrawlerHeadBox, probe_box_bytes(kHeadHalf, kHeadHalf, 0, 0, 2));
    g.put_bytes(kCrawlerGroundBox, probe_box_bytes(kHeadHalf, kGroundHalf, 0, 0, 2));
}

// A trail record as the frame that made it left it.
struct Trail {
    u32 frame;
    u8 param;
    i32 x, y;  // integer parts
    bool operator==(const Trail&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Trail& t)
{
    return o << "{frame " << t.frame << ", param " << int(t.param) << ", " << t.x << ", " << t.y << "}";
}

struct Crawl {
    GameMachine g;
    BehaviourRunner run{g};
    std::vector<Trail> trails;
    std::vector<u32> seen_in_use = std::vector<u32>(kPoolP2.records, 0);

    explicit Crawl(const std::vector<std::string>& rows, u32 wall_ahead = 0)
    {
        put_stage(g, rows);
        run.add_pool(kRunSecondPool);
        run.add_pool(kRunThirdPool);
        run.set_kind(kRunSecondPool, 4, kCrawlerFrame);
        run.set_kind(kRunThirdPool, 1, 0x80050000);  // the children stay where they are put
        run.listen(0x80050000, "third_pool_child");
        run.listen(kSfxPlay, "sfx_play");
        run.listen(kSfxPlayPanned, "sfx_panned");
        run.listen(kAttachToPlayerFrame, "attach");
        run.listen(kTileBoxTest, "wall_ahead", wall_ahead);
        // Trail records as they come in: taken from a free place in the frame they are made.
        run.after_pools([this](u32 frame) {
            for (u32 i = 0; i < kPoolP2.records; ++i) {
                const u32 rec = record_of(kPoolP2, i);
                const u8 used = byte_at(g, rec + kObjInUse);
                if (used != 0 && seen_in_use[i] == 0 && byte_at(g, rec + kObjParam) != 0)
                    trails.push_back({frame, byte_at(g, rec + kObjParam), static_cast<i16>(g.half(rec + kObjXPixel)),
                                      static_cast<i16>(g.half(rec + kObjYPixel))});
                seen_in_use[i] = used;
            }
        });
    }
};

// The fall from the set-up frame's y under 4 pixels a frame per frame, the speed taken back
// to 6 after each move: the frame the box's bottom first reaches the floor row and the y of
// every frame before it.
struct Fall {
    u32 landing;
    std::vector<i32> ys;
};
Fall fall_from(i32 y0, i32 floor_top)
{
    Fall f{0, {y0}};
    i32 vy = 0, y = y0;
    for (u32 frame = 1;; ++frame) {
        vy -= 4;
        y -= vy;
        if (vy < -6)
            vy = -6;
        if (y + kHeadHalf >= floor_top)
            return {frame, f.ys};
        f.ys.push_back(y);
    }
}


// Each step's frame, the head after it and the trail record it left (where the head was).
struct Step {
    i32 x, y;
    u8 sub;
    u8 trail;
    i32 from_x, from_y;
};

TEST(CrawlerBehaviour, GoesRoundTheFourCornersOfABlockOnTheFloorEitherWay)
{
    // A 2 x 2 block on the floor at columns 8-9; the map is its own mirror about x = 144.
    const std::vector<std::string> block = {"..................", "..................", "........##........",
                                            "........##........"};
    // Rightward from column 5: along the floor, up the left face, across the top, down the
    // right face and on; every step 16 pixels, the turns in place.
    const std::vector<Step> right = {
        {104, 152, 2, 1, 88, 152},  {120, 152, 2, 1, 104, 152}, {120, 152, 3, 1, 120, 152},
        {120, 136, 3, 2, 120, 152}, {136, 120, 2, 2, 120, 136}, {152, 120, 2, 1, 136, 120},
        {168, 136, 4, 1, 152, 120}, {168, 152, 4, 2, 168, 136}, {168, 152, 2, 2, 168, 152},
        {184, 152, 2, 1, 168, 152},
    };
    struct Case {
        const char* name;
        u8 flip;
        bool mirrored;
    };
    const Case cases[] = {{"rightward", kFlipX, false}, {"leftward", 0, true}, {"vertical flag alone", kFlipY, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mx = [&](i32 x) { return c.mirrored ? 288 - x : x; };
        Crawl k(thrown_map(block));
        put_byte(k.g, kCrawlerCount, 1);
        const u32 head = k.run.spawn(kRunSecondPool, {.kind = 4, .param = 0, .x = mx(88), .y = 100, .flip = c.flip});
        put_byte(k.g, head + kCrawlerSteps, 0);
        ASSERT_EQ(head, record_of(kPoolP2, kPoolIndexHead));
        k.run.watch(head, {kFieldInUse, kFieldX, kFieldY, kFieldSub3, kFieldState});
        const Fall fall = fall_from(100, kThrownFloorTop);
        const u32 first_step = fall.landing + 1;
        const u32 frames = first_step + 3 * static_cast<u32>(right.size() - 1) + 1;
        ASSERT_TRUE(k.run.run({{frames, 0}})) << k.run.failure();

        // The fall, then resting on the floor row's centre from the landing frame on.
        for (u32 f = 0; f < fall.ys.size(); ++f)
            EXPECT_EQ(k.run.value(f, head, "y"), fall.ys[f]) << "frame " << f;
        EXPECT_EQ(k.run.value(fall.landing, head, "y"), kThrownFloorRowCentre);
        EXPECT_EQ(k.run.value(fall.landing, head, "x"), mx(88));
        EXPECT_EQ(k.run.changes(head, "state"), (Changes{{0, 1}}));

        Changes sub{{0, 0}, {fall.landing, 2}};
        std::vector<Trail> trails;
        for (u32 s = 0; s < right.size(); ++s) {
            const u32 f = first_step + 3 * s;
            SCOPED_TRACE("step " + std::to_string(s + 1));
            EXPECT_EQ(k.run.value(f, head, "x"), mx(right[s].x));
            EXPECT_EQ(k.run.value(f, head, "y"), right[s].y);
            EXPECT_EQ(k.run.value(f, head, "sub3"), right[s].sub);
            // Between steps the head stays put.
            if (s + 1 < right.size()) {
                EXPECT_EQ(k.run.value(f + 2, head, "x"), mx(right[s].x));
                EXPECT_EQ(k.run.value(f + 2, head, "y"), right[s].y);
            }
            if (right[s].sub != sub.back().second)
                sub.push_back({f, right[s].sub});
            trails.push_back({f, right[s].trail, mx(right[s].from_x), right[s].from_y});
        }
        EXPECT_EQ(k.run.changes(head, "sub3"), sub);
        EXPECT_EQ(k.trails, trails);
        EXPECT_EQ(k.run.changes(head, "in_use"), (Changes{{0, 1}}));

        // Sound 34 at the throw; 35 where the head is on the odd steps (1, 3, 5, ...).
        const auto& thrown = k.run.heard("sfx_play");
        ASSERT_EQ(thrown.size(), 1u);
        EXPECT_EQ(thrown[0].frame, 0u);
        EXPECT_EQ(thrown[0].a[0], 34u);
        std::vector<Heard> steps;
        for (u32 s = 0; s < right.size(); s += 2)
            steps.push_back({first_step + 3 * s, {head, 35, 0, 0}});
        EXPECT_EQ(k.run.heard("sfx_panned"), steps);
        EXPECT_EQ(k.run.heard("attach").size(), 1u);
        EXPECT_EQ(byte_at(k.g, kCrawlerCount), 1) << "a head that still runs keeps its count";
    }
}

TEST(CrawlerBehaviour, TrailRecordsPlayOnceAndLeaveAThirdPoolChildWithoutTouchingTheCount)
{
    Crawl k(thrown_map(open_rows()));
    put_byte(k.g, kCrawlerCount, 1);
    const u32 head = k.run.spawn(kRunSecondPool, {.kind = 4, .param = 0, .x = 88, .y = 100, .flip = kFlipX});
    const Fall fall = fall_from(100, kThrownFloorTop);
    const u32 first_step = fall.landing + 1;
    ASSERT_TRUE(k.run.run({{first_step + 1 + 2 * kTrailTicks + 1, 0}})) << k.run.failure();
    ASSERT_FALSE(k.trails.empty());
    const Trail first = k.trails[0];
    EXPECT_EQ(first, (Trail{first_step, 1, 88, kThrownFloorRowCentre}));
    // Made after the head in the pass, set up in the frame it was made; its two frames of
    // kTrailTicks steps each, then the end frame shows: a child of kind 1, parameter 3, and gone.
    const u32 gone = first_step + 2 * kTrailTicks;
    auto holds = [](const std::vector<u32>& v, u32 i) { return std::find(v.begin(), v.end(), i) != v.end(); };
    EXPECT_TRUE(holds(k.run.in_use(gone - 1, kRunSecondPool), 1));
    EXPECT_FALSE(holds(k.run.in_use(gone, kRunSecondPool), 1));
    EXPECT_TRUE(holds(k.run.in_use(gone, kRunSecondPool), 0)) << "the head goes on";
    const std::vector<u32> children = k.run.spawned_in(gone, kRunThirdPool);
    ASSERT_EQ(children.size(), 1u);
    const u32 child = record_of(kPoolP3, children[0]);
    EXPECT_EQ(byte_at(k.g, child + kObjKind), kKindChildExact);
    EXPECT_EQ(byte_at(k.g, child + kObjParam), 3);
    EXPECT_EQ(k.g.word(child + kObjX), static_cast<u32>(88 << 16));
    EXPECT_EQ(k.g.word(child + kObjY), static_cast<u32>(kThrownFloorRowCentre << 16));
    EXPECT_EQ(byte_at(k.g, kCrawlerCount), 1);
    EXPECT_EQ(byte_at(k.g, head + kObjInUse), 1);
}

// A head put straight into a moving sub-state with its timer about to run out: the step of
// that frame and what follows it.
struct Placed {
    const char* name;
    std::vector<std::string> rows;  // rows 6-9
    i32 x, y;
    u8 flip, sub;
    u32 frames;
    bool freed;
    u32 freed_in;  // frame
    i32 last_x, last_y;
    u8 last_sub;
    i16 camera_x = 0;
};

TEST(CrawlerBehaviour, HeadsLeaveUnderAnOverhangAtAWallsEndAndOffTheWindow)
{
    const std::string open(18, '.');
    const Placed cases[] = {
        // Climbing the face of column 8 with a tile of its own above it in row 8: gone in its
        // first step, after the 16 pixels up.
        {"overhang above a climb", {open, open, ".......##.........", "........#........."}, 120, 152, kFlipX, 3, 1,
         true, 0, 120, 136, 3},
        // Climbing with the wall's top in row 8: over the edge on to it, then along it.
        {"climb over the top", {open, open, "........#.........", "........#........."}, 120, 152, kFlipX, 3, 4, false,
         0, 136, 120, 2},
        // Down the right face of a block that hangs in rows 7-8: where it ends, gone.
        {"descent past a wall's end", {open, "........#.........", "........#.........", open}, 152, 120, kFlipX, 4,
         4, true, 3, 152, 152, 4},
        // Down a face that stands on the floor: on the floor below without a test of the window.
        {"descent to a floor", {open, open, open, "........#........."}, 152, 152, kFlipX, 4, 1, false, 0, 152, 152, 2},
        // A floor mover with the camera at x = -200: x < camera + 376 holds up to 168, not at
        // 184 (its first trail record, at 136, inside the narrower visible window).
        {"off the window", {open, open, open, open}, 136, 152, kFlipX, 2, 7, true, 6, 184, 152, 2, -200},
    };
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.name);
        Crawl k(thrown_map(c.rows));
        put_byte(k.g, kCrawlerCount, 2);
        k.g.put_half(kLayerRecord0 + kLayerX, static_cast<u16>(c.camera_x));
        const u32 head = k.run.spawn(kRunSecondPool, {.kind = 4, .param = 0, .x = c.x, .y = c.y, .flip = c.flip});
        put_byte(k.g, head + kObjState, 1);
        put_byte(k.g, head + kObjByte3, c.sub);
        put_byte(k.g, head + kCrawlerStepTimer, 1);
        put_byte(k.g, head + kObjGroundMode, 0);
        k.g.put_word(head + kObjProbeBox, kCrawlerGroundBox);
        k.run.watch(head, {kFieldInUse, kFieldX, kFieldY, kFieldSub3});
        ASSERT_TRUE(k.run.run({{c.frames, 0}})) << k.run.failure();
        const u32 last = c.freed ? c.freed_in : c.frames - 1;
        EXPECT_EQ(k.run.value(last, head, "x"), c.last_x);
        EXPECT_EQ(k.run.value(last, head, "y"), c.last_y);
        if (c.freed) {
            // Freed: obj_free cleared the state bytes.
            EXPECT_EQ(k.run.changes(head, "in_use"),
                      c.freed_in == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {c.freed_in, 0}}));
            EXPECT_EQ(byte_at(k.g, kCrawlerCount), 1);
        } else {
            EXPECT_EQ(k.run.changes(head, "in_use"), (Changes{{0, 1}}));
            EXPECT_EQ(k.run.value(last, head, "sub3"), c.last_sub);
            EXPECT_EQ(byte_at(k.g, kCrawlerCount), 2);
        }
        // Every step left its trail record, the last one too.
        ASSERT_FALSE(k.trails.empty());
        EXPECT_EQ(k.trails[0].frame, 0u);
        EXPECT_EQ(k.trails[0].x, c.x);
        EXPECT_EQ(k.trails[0].y, c.y);
    }
}

// The hit outcomes the collision writes into +1, on a head in the middle of a floor step's
// wait and on a trail record; and the head that starts inside a wall.
TEST(CrawlerBehaviour, HitOutcomesEndOrResumeTheRecordAndCountHeadsAlone)
{
    struct Case {
        const char* name;
        u8 param, state;
        u8 count_before;
        bool freed;
        u32 effect_children, third_children;
        u8 count_after;
    };
    const Case cases[] = {
        {"head, outcome 2", 0, 2, 3, true, 1, 1, 2},
        {"head, outcome 2 at a count of 0", 0, 2, 0, true, 1, 1, 255},
        {"trail, outcome 2", 1, 2, 3, true, 1, 1, 3},
        {"head, outcome 3", 0, 3, 3, true, 0, 1, 2},
        {"trail, outcome 3", 2, 3, 3, true, 0, 1, 3},
        {"head, outcome 4", 0, 4, 3, false, 1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crawl k(thrown_map(open_rows()));
        k.run.add_pool(kRunEffectPool);
        k.run.set_kind(kRunEffectPool, kKindChild, 0x80050000);
        put_byte(k.g, kCrawlerCount, c.count_before);
        const u32 rec = k.run.spawn(kRunSecondPool, {.kind = 4, .param = c.param, .x = 72, .y = 152});
        put_byte(k.g, rec + kObjState, c.state);
        put_byte(k.g, rec + kObjByte3, c.param == 0 ? 2 : 1);
        put_byte(k.g, rec + kCrawlerStepTimer, 3);
        put_byte(k.g, rec + kObjHitLock, 1);
        k.g.put_half(rec + kObjHotSpotX, 80);
        k.g.put_half(rec + kObjHotSpotY, 140);
        k.run.watch(rec, {kFieldInUse, kFieldState, kFieldHitFlag});
        ASSERT_TRUE(k.run.frame()) << k.run.failure();
        EXPECT_EQ(k.run.value(0, rec, "in_use"), c.freed ? 0 : 1);
        const std::vector<u32> fx = k.run.spawned_in(0, kRunEffectPool);
        ASSERT_EQ(fx.size(), c.effect_children);
        if (!fx.empty()) {
            const u32 e = record_of(kPoolFx, fx[0]);
            EXPECT_EQ(byte_at(k.g, e + kObjKind), kKindChild);
            EXPECT_EQ(byte_at(k.g, e + kObjParam), 0);
            EXPECT_EQ(static_cast<i16>(k.g.half(e + kObjXPixel)), 80);
            EXPECT_EQ(static_cast<i16>(k.g.half(e + kObjYPixel)), 140);
        }
        EXPECT_EQ(k.run.spawned_in(0, kRunThirdPool).size(), c.third_children);
        EXPECT_EQ(byte_at(k.g, kCrawlerCount), c.count_after);
        if (!c.freed) {
            // Back in state 1, hit-testable, its sub-state run in the same frame: the wait of
            // the floor step counted down.
            EXPECT_EQ(k.run.value(0, rec, "state"), 1);
            EXPECT_EQ(k.run.value(0, rec, "hit_flag"), 0);
            EXPECT_EQ(byte_at(k.g, rec + kCrawlerStepTimer), 2);
        }
    }
}

// A falling head (hit-testable until it lands) meets an enemy of the main pool, struck by the
// game's own hit test of the second pool after the pools each frame.
TEST(CrawlerBehaviour, AFallingHeadHitsAnEnemyThroughTheGamesHitTest)
{
    struct Case {
        const char* name;
        u8 enemy_life;
        u8 outcome;
        bool goes_on;
    };
    const Case cases[] = {{"the enemy keeps life", 20, kHitDamaged, false}, {"the enemy's life runs out", 5, kHitKilled, true}};
    constexpr u32 kEnemy = kThrownEnemy;
    constexpr i32 kEnemyY = 140;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crawl k(thrown_map(open_rows()));
        k.run.add_pool(kRunEffectPool);
        k.run.set_kind(kRunEffectPool, kKindChild, 0x80050000);
        k.g.put_bytes(kCrawlerHeadHitbox, std::string{4, 4, 0, 0});
        put_thrown_enemy(k.g, 88, kEnemyY, c.enemy_life, 5, 5);  // the crawler's column: 5 damage
        put_byte(k.g, kCrawlerCount, 1);
        const u32 head = k.run.spawn(kRunSecondPool, {.kind = 4, .param = 0, .x = 88, .y = 100, .flip = kFlipX});
        k.run.after_pools([&](u32) { ASSERT_EQ(k.g.call(kObjHitBySecondPool, {kEnemy}), End::Returned); });
        k.run.watch(head, {kFieldInUse, kFieldState, kFieldY, kFieldHitFlag});
        ASSERT_TRUE(k.run.run({{7, 0}})) << k.run.failure();
        // The fall leaves y at 104, 112, 122, 132: the boxes (4 and 6 high each way) first
        // overlap at a distance of 8, in frame 4.
        const Fall fall = fall_from(100, kThrownFloorTop);
        const u32 hit = 4;
        EXPECT_EQ(kEnemyY - fall.ys[hit], 8);
        EXPECT_EQ(k.run.value(hit - 1, head, "state"), 1);
        EXPECT_EQ(k.run.value(hit, head, "state"), c.outcome);
        const std::vector<u32> fx = k.run.spawned_in(hit + 1, kRunEffectPool);
        ASSERT_EQ(fx.size(), 1u) << "the effect child";
        if (!c.goes_on) {
            EXPECT_EQ(k.run.changes(head, "in_use"), (Changes{{0, 1}, {hit + 1, 0}}));
            EXPECT_EQ(k.run.spawned_in(hit + 1, kRunThirdPool).size(), 1u);
            EXPECT_EQ(byte_at(k.g, kCrawlerCount), 0);
            EXPECT_EQ(byte_at(k.g, kEnemy + kObjLife), 15);
            continue;
        }
        // Back in state 1 and falling on in the same frame; the enemy, out of life, takes no
        // more hits.
        EXPECT_EQ(k.run.value(hit + 1, head, "state"), 1);
        EXPECT_EQ(k.run.value(hit + 1, head, "y"), fall.ys[hit + 1]);
        EXPECT_EQ(k.run.value(hit + 1, head, "hit_flag"), 0);
        EXPECT_EQ(k.run.changes(head, "state"), (Changes{{0, 1}, {hit, kHitKilled}, {hit + 1, 1}}));
        EXPECT_EQ(byte_at(k.g, kEnemy + kObjLife), 0);
        EXPECT_EQ(byte_at(k.g, kCrawlerCount), 1);
    }
}

TEST(CrawlerBehaviour, AHeadThrownIntoAWallGoesInItsSetUpFrame)
{
    Crawl k(thrown_map(open_rows()), 1);
    put_byte(k.g, kCrawlerCount, 1);
    const u32 head = k.run.spawn(kRunSecondPool, {.kind = 4, .param = 0, .x = 88, .y = 100, .flip = kFlipX});
    k.run.watch(head, {kFieldInUse});
    ASSERT_TRUE(k.run.frame()) << k.run.failure();
    EXPECT_EQ(k.run.value(0, head, "in_use"), 0);
    EXPECT_EQ(byte_at(k.g, kCrawlerCount), 0);
    EXPECT_EQ(k.run.heard("sfx_play"), (std::vector<Heard>{{0, {34, 0, 0, 0}}}));
    ASSERT_EQ(k.run.heard("sfx_panned").size(), 1u);
    EXPECT_EQ(k.run.heard("sfx_panned")[0].a[0], head);
    EXPECT_EQ(k.run.heard("sfx_panned")[0].a[1], 35u);
    ASSERT_EQ(k.run.heard("wall_ahead").size(), 1u);
    EXPECT_EQ(k.run.heard("wall_ahead")[0].a[0], head);
    const std::vector<u32> children = k.run.spawned_in(0, kRunThirdPool);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(k.g.word(record_of(kPoolP3, children[0]) + kObjX), static_cast<u32>(88 << 16));
}

// The set-up's fields by the parameter byte: a head, a trail record from a floor (a random
// flip in bit 6 alone, picture and hitbox by bit 0) and one from a wall (its creator's flags
// and a random vertical flip).
TEST(CrawlerBehaviour, SetsUpHeadsAndTrailRecordsByTheirParameter)
{
    struct Case {
        const char* name;
        u8 param, flip_before;
    };
    const Case cases[] = {{"head", 0, kFlipX}, {"floor trail", 1, 0x3F}, {"wall trail", 2, kFlipX | 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crawl k(thrown_map(open_rows()));
        const u32 rec = k.run.spawn(kRunSecondPool, {.kind = 4, .param = c.param, .x = 88, .y = 100, .flip = c.flip_before});
        put_byte(k.g, rec + kObjByte3, 9);
        k.g.put_word(kRngState, kRngSeed);
        const u32 seed = kRngSeed;
        ASSERT_TRUE(k.run.frame()) << k.run.failure();
        EXPECT_EQ(byte_at(k.g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(k.g, rec + kObjDrawLayer), 7);
        EXPECT_EQ(byte_at(k.g, rec + kObjAnimBank), 9);
        EXPECT_EQ(byte_at(k.g, rec + kObjPalette), 19);
        EXPECT_EQ(byte_at(k.g, rec + kObjLife), 2);
        EXPECT_EQ(byte_at(k.g, rec + kObjDamageClass), 5);
        EXPECT_EQ(byte_at(k.g, rec + kObjGroundMode), 1);
        EXPECT_EQ(byte_at(k.g, rec + kObjHitLock), 0);
        if (c.param == 0) {
            EXPECT_EQ(byte_at(k.g, rec + kObjByte3), 0);
            EXPECT_EQ(k.g.word(rec + kObjProbeBox), kCrawlerHeadBox);
            EXPECT_EQ(k.g.word(rec + kObjHitbox), kCrawlerHeadHitbox);
            EXPECT_EQ(k.g.word(rec + kObjAy), 0x40000u);
            EXPECT_EQ(byte_at(k.g, rec + kObjAnimNumber), 29);
            EXPECT_EQ(byte_at(k.g, rec + kObjFlip), kFlipX);
            continue;
        }
        // The random value the game's generator gave: the one call, its next state.
        const u32 r = k.g.word(kRngState);
        ASSERT_NE(r, seed);
        EXPECT_EQ(byte_at(k.g, rec + kObjByte3), 1);
        const u8 anim = byte_at(k.g, rec + kObjAnimNumber);
        const u32 hitbox = k.g.word(rec + kObjHitbox);
        const u8 flip = byte_at(k.g, rec + kObjFlip);
        if (c.param == 1) {
            ASSERT_TRUE(anim == 24 || anim == 25);
            EXPECT_EQ(hitbox, kCrawlerFloorTrailHitboxes + 4u * (anim - 24));
            EXPECT_EQ(flip & ~kFlipX, 0);
        } else {
            ASSERT_TRUE(anim == 26 || anim == 27);
            EXPECT_EQ(hitbox, kCrawlerWallTrailHitboxes + 4u * (anim - 26));
            EXPECT_EQ(flip & ~kFlipY, c.flip_before);
        }
    }
}

TEST(CrawlerBehaviour, SnapsToTheTileCentreFoldedIntoTheMapsWidth)
{
    struct Case {
        i32 x, y;
        u16 want_x, want_y;
    };
    const Case cases[] = {{0, 15, 8, 8}, {16, 31, 24, 24}, {8192 + 5, 8191, 8, 8184}, {-1, 100, 8184, 104}};
    GameMachine g;
    const u32 rec = record_of(kPoolP2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        g.put_word(rec + kObjX, (static_cast<u32>(c.x) << 16) | 0x1234);
        g.put_word(rec + kObjY, (static_cast<u32>(c.y) << 16) | 0x5678);
        ASSERT_EQ(g.call(kCrawlerSnap, {rec}), End::Returned);
        EXPECT_EQ(g.half(rec + kObjXPixel), c.want_x);
        EXPECT_EQ(g.half(rec + kObjYPixel), c.want_y);
        EXPECT_EQ(g.half(rec + kObjX), 0x1234) << "the fractions stay";
        EXPECT_EQ(g.half(rec + kObjY), 0x5678);
    }
    // Nine instructions, two of them loads, once the code is in the cache.
    g.time_loads(false);
    ASSERT_EQ(g.call(kCrawlerSnap, {rec}), End::Returned);
    ASSERT_EQ(g.call(kCrawlerSnap, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kCrawlerSnap, kCrawlerSnap + 9 * 4}}) - 2);
}

// The moving sub-states, the fall and the set-up taken at each of their block starts with an
// interrupt: the same record, trail record, count and calls as without it.
TEST(CrawlerBehaviour, ItsRoutinesResumedAtEachBlockStart)
{
    const std::string open(18, '.');
    Crawl k(thrown_map({open, open, ".......##.........", "........#........."}));
    GameMachine& g = k.g;
    g.record_calls(kSfxPlay);
    g.record_calls(kSfxPlayPanned);
    g.record_calls(kAttachToPlayerFrame);
    g.record_calls(kTileBoxTest, 0, 0);
    const u32 rec = record_of(kPoolP2, 0);
    struct Case {
        u32 routine;
        u8 state, sub, param, timer, steps, airborne;
        i32 x, y;
    };
    const Case cases[] = {
        {kCrawlerFloor, 1, 2, 0, 1, 0, 0, 88, 152},    // a step along the floor, the sound
        {kCrawlerFloor, 1, 2, 0, 1, 1, 0, 120, 152},   // a turn up the wall, no sound
        {kCrawlerFloor, 1, 2, 0, 1, 0, 0, 168, 120},   // off the edge: down
        {kCrawlerFloor, 1, 2, 0, 2, 0, 0, 88, 152},    // waiting
        {kCrawlerClimb, 1, 3, 0, 1, 0, 0, 152, 152},   // up beside the wall in column 8
        {kCrawlerClimb, 1, 3, 0, 1, 0, 0, 120, 152},   // under the overhang in column 7
        {kCrawlerClimb, 1, 3, 0, 1, 0, 0, 152, 136},   // over the top
        {kCrawlerDescend, 1, 4, 0, 1, 0, 0, 152, 120}, // down beside column 8
        {kCrawlerDescend, 1, 4, 0, 1, 0, 0, 152, 152}, // on to the floor
        {kCrawlerDescend, 1, 4, 0, 1, 0, 0, 88, 120},  // the wall ends
        {kCrawlerFall, 1, 0, 0, 0, 0, 1, 88, 156},     // lands
        {kCrawlerFall, 1, 0, 0, 0, 0, 1, 88, 60},      // falls on
        {kCrawlerSetUp, 0, 0, 0, 0, 0, 0, 88, 60},
        {kCrawlerSetUp, 0, 0, 1, 0, 0, 0, 88, 60},
        {kCrawlerSetUp, 0, 0, 2, 0, 0, 0, 88, 60},
        {kCrawlerEndTwo, 2, 2, 0, 0, 0, 0, 88, 152},
        {kCrawlerKill, 4, 2, 0, 3, 0, 0, 88, 152},
    };
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.forget_calls();
        for (u32 r = 0; r < kPoolP2.records; ++r)
            g.put_bytes(record_of(kPoolP2, r), std::string(96, '\0'));
        for (u32 r = 0; r < 4; ++r)
            put_byte(g, record_of(kPoolP3, r) + kObjInUse, 0);
        for (u32 r = 0; r < 4; ++r)
            put_byte(g, record_of(kPoolFx, r) + kObjInUse, 0);
        g.put_word(kRngState, kRngSeed);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, 4);
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kObjByte3, c.sub);
        put_byte(g, rec + kObjParam, c.param);
        put_byte(g, rec + kCrawlerStepTimer, c.timer);
        put_byte(g, rec + kCrawlerSteps, c.steps);
        put_byte(g, rec + kObjGroundMode, c.airborne);
        put_byte(g, rec + kObjFlip, kFlipX);
        put_byte(g, rec + kObjAnimBank, kThrownBank);
        g.put_word(rec + kObjAnimEntry, kThrownScripts);
        put_byte(g, rec + kObjFrameTimer, 5);
        g.put_word(rec + kObjProbeBox, c.airborne != 0 ? kCrawlerHeadBox : kCrawlerGroundBox);
        g.put_word(rec + kObjAy, 0x40000);
        g.put_word(rec + kObjX, static_cast<u32>(c.x) << 16);
        g.put_word(rec + kObjY, static_cast<u32>(c.y) << 16);
        g.put_half(rec + kObjPrevX, static_cast<u16>(c.x));
        g.put_half(rec + kObjPrevY, static_cast<u16>(c.y));
        put_byte(g, kCrawlerCount, 2);
        const End end = g.call(c.routine, {rec});
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(rec, 96 * 2) + g.bytes(kCrawlerCount, 1) +
               g.bytes(record_of(kPoolP3, 0), 1) + g.bytes(record_of(kPoolFx, 0), 1) + " panned " +
               std::to_string(g.calls_of(kSfxPlayPanned).size()) + " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts{
        0x80117014, 0x8011701C, 0x80117078, 0x80117094, 0x801170B8, 0x801170E0, 0x801170E8, 0x80117104,
        0x801171A8, 0x801171B0, 0x80117210, 0x80117230, 0x80117258, 0x80117288, 0x80117290, 0x80117298,
        0x801172B4, 0x80117328, 0x80117330, 0x80117388, 0x801173A4, 0x801173AC, 0x801173D8, 0x801173F8,
        0x80117408, 0x80117424, 0x80116EF0, 0x80116EF8, 0x80116F00, 0x80116F1C, 0x80116F58, 0x80116F60,
        0x80116F68, 0x80116C74, 0x80116C7C, 0x80116C98, 0x80116CA0, 0x80116CA8, 0x80116CEC, 0x80116D14,
        0x80116D2C, 0x80116D5C, 0x80116D64, 0x80116DEC, 0x80116DF4, 0x80116E14, 0x80116EB0, 0x80116EC4};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// A wall climber's or descender's frame between steps, and the visibility step, with their
// callees stood in: between steps the head goes straight to the window's test; off the window
// (on-screen 0, or the visible byte 0 after the visibility update) a head is freed and lowers the
// live count, a trail record is freed alone; a record already free is left as it is.
TEST(CrawlerBehaviour, OffTheWindowBetweenStepsAHeadGoesAndLowersTheCount)
{
    struct Case {
        const char* name;
        u32 routine;
        u8 param, in_use;
        u8 answer;  // obj_on_screen's result, or the visible byte the visibility update leaves
        bool freed;
        u8 count_after;
    } cases[] = {
        {"climbing, on screen", kCrawlerClimb, 0, 1, 1, false, 2},
        {"climbing, off screen", kCrawlerClimb, 0, 1, 0, true, 1},
        {"descending, on screen", kCrawlerDescend, 0, 1, 0x11, false, 2},
        {"descending, off screen", kCrawlerDescend, 0, 1, 0, true, 1},
        {"a head visible", kCrawlerVisibility, 0, 1, 1, false, 2},
        {"a head out of view", kCrawlerVisibility, 0, 1, 0, true, 1},
        {"a trail record out of view", kCrawlerVisibility, 2, 1, 0, true, 2},
        {"a record already free", kCrawlerVisibility, 0, 0, 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        const u32 rec = record_of(kPoolP2, 6);
        for (const u32 callee : {kObjFree, kSfxPlayPanned, kObjAllocP2, kMapTileAttr, kObjMapCollide})
            g.record_calls(callee);
        g.record_calls(kObjOnScreen, 0, c.answer);
        g.record_calls(kObjVisibleUpdate, 0, 0, [&g, rec, c](CPUState*) { put_byte(g, rec + kObjVisible, c.answer); });
        put_byte(g, rec + kObjInUse, c.in_use);
        put_byte(g, rec + kObjKind, 4);
        put_byte(g, rec + kObjParam, c.param);
        put_byte(g, rec + kCrawlerStepTimer, 2);
        put_byte(g, kCrawlerCount, 2);
        ASSERT_EQ(g.call(c.routine, {rec}), End::Returned);
        EXPECT_EQ(byte_at(g, kCrawlerCount), c.count_after);
        ASSERT_EQ(g.calls_of(kObjFree).size(), c.freed ? 1u : 0u);
        if (c.freed) {
            EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], rec);
        }
        if (c.routine != kCrawlerVisibility) {
            EXPECT_EQ(byte_at(g, rec + kCrawlerStepTimer), 1) << "no step this frame";
            EXPECT_TRUE(g.calls_of(kObjAllocP2).empty());
            EXPECT_TRUE(g.calls_of(kMapTileAttr).empty());
            ASSERT_EQ(g.calls_of(kObjOnScreen).size(), 1u);
            EXPECT_EQ(g.calls_of(kObjOnScreen)[0].a[0], rec);
        } else {
            EXPECT_EQ(g.calls_of(kObjVisibleUpdate).size(), c.in_use);
        }
        EXPECT_EQ(g.r[29], kStack);
    }
}

} // namespace
} // namespace gametest
