// Effect kind 40, run in the effect pool by the behaviours' runner from its kind word and its
// state table in guest memory: the flung spark (bank 9, a random direction at speed 768, a
// random animation of two, flickering, ended by its animation wherever it is) and the bouncing
// debris (a random flip and sideways speed, falling under gravity, one bounce at half speed off
// a tile of attribute 16 or more while falling, a trail of kind-6 effects on every fourth frame
// of its first 60, flickering, ended out of the camera's window), each compared frame by frame
// with the test's own step of the rules over a tile map of its own; and their resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/table_object_stage.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/table_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot95 = 0x0395, kSlot9 = 0x0309;
constexpr u8 kPalette95 = 0x5F;
struct Param {
    u8 anim, layer, follow, set;
};
constexpr Param kParams[3] = {{5, 6, 1, 0}, {7, 3, 2, 0}, {8, 4, 2, 1}};
constexpr u32 kMasks[2] = {0x7F, 0};
constexpr u32 kSetVy[2] = {0x00040000, 0x00030000};
constexpr u8 kDebrisAnimTable[8] = {10, 11, 12, 13, 14, 15, 16, 17};
constexpr u8 kKindTrail = 6;

constexpr RecordField kFieldAy{"ay", kObjAy, 4, true};


// The map: rows 0-11 open, row 12 (y 192-207) a tile of attribute 16 over x 0-191 and one of
// 15 over x 192-383.
constexpr i32 kLedgeTop = 192, kLedgeBottom = 208, kLedgeSplit = 192;
u32 attribute_at(i32 x, i32 y)
{
    if (y < kLedgeTop || y >= kLedgeBottom || x < 0 || x >= 384)
        return 0;
    return x < kLedgeSplit ? 16 : 15;
}

struct FlungStage : TableObjectStage {
    FlungStage()
    {
        run.set_kind(kRunEffectPool, kFlungKind, kFlungFx);
        run.set_kind(kRunEffectPool, kKindTrail, kTableObjIdle);
        const u32 states[5] = {kFlungFxSetUp, kFlungSparkRun, kDebrisRun, kFlungSparkSetUp, kDebrisSetUp};
        for (u32 i = 0; i < 5; ++i)
            g.put_word(kFlungStates + 4 * i, states[i]);
        for (u32 p = 0; p < 3; ++p)
            g.put_bytes(kFlungParams + 4 * p, std::string{static_cast<char>(kParams[p].anim),
                                                          static_cast<char>(kParams[p].layer),
                                                          static_cast<char>(kParams[p].follow),
                                                          static_cast<char>(kParams[p].set)});
        for (u32 k = 0; k < 2; ++k) {
            g.put_word(kDebrisVelocitySets + 8 * k, kMasks[k]);
            g.put_word(kDebrisVelocitySets + 8 * k + 4, kSetVy[k]);
        }
        for (u32 i = 0; i < 8; ++i)
            put_byte(g, kDebrisAnims + i, kDebrisAnimTable[i]);
        put_stage_bank(g, kFlungBank, 0, kSlot95, kPalette95);
        put_stage_bank(g, kSparkBank, 1, kSlot9, 0x09);
        put_stage_sine(g);
        std::vector<std::string> rows(12, std::string(24, '.'));
        rows.push_back(std::string(12, '#') + std::string(12, 's'));
        TileMap map = tile_map_of(rows, {{'.', 0}, {'#', 1}, {'s', 2}});
        map.attrs[1] = 16;
        map.attrs[2] = 15;
        put_tile_map(g, map);
    }
};

// ---- The spark ----

TEST(FlungSparkBehaviour, ASparkIsFlungInARandomDirectionAndEndsWithItsAnimation)
{
    struct Case {
        const char* name;
        i32 x, y;
        u32 seed;
    };
    const Case cases[] = {
        {"in view", 160, 100, 0x12345678},
        {"another draw", 160, 100, 0x0BADF00D},
        {"far out of view: the camera is not looked at", 2000, -900, 0x7FFF0001},
        {"a seed of 0", 20, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlungStage s;
        s.g.put_word(kRngState, c.seed);
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kFlungKind, .param = 0, .x = c.x, .y = c.y, .flip = 0xC0});
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldXFixed, kFieldYFixed});
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        u32 state = c.seed;
        const u32 dir = rng_step(state) & 0xFF;
        const u32 anim = (rng_step(state) & 1) | kSparkAnimBase;
        const u32 vx = stage_velocity_part(kFlungSparkSpeed, dir), vy = stage_velocity_part(kFlungSparkSpeed, dir + 64);
        EXPECT_EQ(s.g.word(kRngState), state) << "two draws";
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kSparkBank);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kPalette95 + 1) << "bank 95's palette byte plus 1";
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlot9);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), kParams[0].layer);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), anim) << "the set-up's animation over the entry's";
        EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 1}, {4, 0}}));
        // Moved and stepped from frame 1: the fourth step (frame 4) reaches the end mark and
        // frees it, undrawn, after its move.
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {4, 0}}));
        for (u32 f = 0; f <= 4; ++f) {
            EXPECT_EQ(s.run.value(f, rec, "x16"), static_cast<i32>((static_cast<u32>(c.x) << 16) + f * vx));
            EXPECT_EQ(s.run.value(f, rec, "y16"), static_cast<i32>((static_cast<u32>(c.y) << 16) - f * vy));
        }
        // Drawn on the odd frames of the counter while it lives, if in the window.
        const bool in_view = c.x < 300;
        std::vector<u32> drawn;
        for (u32 f = 1; f < 4; ++f)
            if (((kStageCounterStart + f) & 1) != 0 && in_view)
                drawn.push_back(f);
        EXPECT_EQ(s.drawn(rec), drawn);
    }
}

// ---- The debris ----

struct DebrisCase {
    const char* name;
    u8 param;
    i32 x, y;
    u32 seed;
    u8 bounced;  // what the record's +2 holds when it is made
};

struct DebrisFrame {
    u8 in_use;
    i32 x, y, vx, vy;
    u8 bounced;
    bool drawn;
    bool trail;
};

// The rules, frame by frame: the set-up in frame 0; from frame 1 gravity and the move, the one
// bounce, the trail, and the camera window (camera at 0, 0).
std::vector<DebrisFrame> debris_oracle(const DebrisCase& c, u32 frames, u8& flip, u32& anim, u32& state)
{
    state = c.seed;
    const Param& p = kParams[c.param];
    flip = static_cast<u8>(rng_step(state) & 0x40);
    u32 vx = (rng_step(state) & kMasks[p.set]) << 8;
    if (static_cast<i32>(rng_step(state)) < 0)
        vx = 0u - vx;
    u32 vy = kSetVy[p.set];
    anim = kDebrisAnimTable[rng_step(state) & 7];
    u32 x = static_cast<u32>(c.x) << 16, y = static_cast<u32>(c.y) << 16;
    u8 bounced = c.bounced, timer = kDebrisTrailFrames;
    std::vector<DebrisFrame> out;
    out.push_back({1, static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(vx), static_cast<i32>(vy), bounced,
                   false, false});
    for (u32 f = 1; f < frames; ++f) {
        const u32 counter = kStageCounterStart + f;
        vy -= kDebrisGravity;
        x += vx;
        y -= vy;
        const i32 px = static_cast<i16>(x >> 16), py = static_cast<i16>(y >> 16);
        if (bounced == 0 && attribute_at(px, py) >= kDebrisBounceAttr && static_cast<i32>(vy) < 0) {
            vy = 0u - static_cast<u32>(static_cast<i32>(vy) >> 1);
            if (vx == 0) {
                vx = (rng_step(state) & kDebrisKickMask) << 8;
                if (static_cast<i32>(rng_step(state)) < 0)
                    vx = 0u - vx;
            }
            bounced = 1;
        }
        bool trail = false;
        if (timer != 0) {
            trail = (counter & 3) == 0;
            --timer;
        }
        const bool on_screen = -56 < px && px < 376 && -56 < py && py < 296;
        out.push_back({static_cast<u8>(on_screen ? 1 : 0), static_cast<i32>(x), static_cast<i32>(y),
                       static_cast<i32>(vx), static_cast<i32>(vy), bounced, on_screen && (counter & 1) != 0, trail});
        if (!on_screen)
            break;
    }
    return out;
}

TEST(DebrisBehaviour, DebrisFallsBouncesOnceLeavesATrailAndGoesOutOfTheWindow)
{
    const DebrisCase cases[] = {
        {"on to the ledge of 16: one bounce at half speed", 1, 100, 100, 0x12345678, 0},
        {"another throw", 1, 120, 60, 0x00C0FFEE, 0},
        {"no sideways speed: a random kick at the bounce", 2, 90, 150, 0x2468ACE0, 0},
        {"another kick", 2, 60, 100, 0x89ABCDEF, 0},
        {"over the tile of 15: no bounce", 1, 300, 100, 0x12345678, 0},
        {"rising through the ledge first: the bounce only on the way down", 2, 50, 206, 0x13579BDF, 0},
        {"made with +2 set: never a bounce", 1, 100, 100, 0x12345678, 1},
    };
    for (const DebrisCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlungStage s;
        s.g.put_word(kRngState, c.seed);
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kFlungKind, .param = c.param, .x = c.x, .y = c.y});
        put_byte(s.g, rec + kDebrisBounced, c.bounced);
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy, kFieldSub2, kFieldAy});
        const u32 frames = 130;
        ASSERT_TRUE(s.run.run({{frames, 0}})) << s.run.failure();
        u8 flip = 0;
        u32 anim = 0, state = 0;
        const std::vector<DebrisFrame> want = debris_oracle(c, frames, flip, anim, state);
        ASSERT_LT(want.size(), frames) << "the case leaves the window";
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), flip);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), anim);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kFlungBank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlot95);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kPalette95);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), kParams[c.param].layer);
        EXPECT_EQ(s.g.word(kRngState), state) << "the draws";
        EXPECT_EQ(s.run.value(0, rec, "ay"), kDebrisGravity);
        std::vector<u32> drawn;
        u32 trails = 0;
        bool bounced_once = false;
        for (u32 f = 0; f < want.size(); ++f) {
            SCOPED_TRACE(f);
            const DebrisFrame& w = want[f];
            EXPECT_EQ(s.run.value(f, rec, "in_use"), w.in_use);
            EXPECT_EQ(s.run.value(f, rec, "x16"), w.x);
            EXPECT_EQ(s.run.value(f, rec, "y16"), w.y);
            EXPECT_EQ(s.run.value(f, rec, "vx"), w.vx);
            EXPECT_EQ(s.run.value(f, rec, "vy"), w.vy);
            if (w.in_use != 0) {
                EXPECT_EQ(s.run.value(f, rec, "sub2"), w.bounced);
                EXPECT_EQ(s.run.value(f, rec, "state"), 2);
            }
            if (w.drawn)
                drawn.push_back(f);
            bounced_once |= w.bounced != 0 && c.bounced == 0;
            // The trail effect of this frame: a kind-6 record of parameter 1 at the debris.
            const std::vector<u32> made = s.run.spawned_in(f, kRunEffectPool);
            ASSERT_EQ(made.size(), w.trail ? 1u : 0u);
            if (w.trail) {
                const u32 t = record_of(kPoolFx, made[0]);
                ++trails;
                EXPECT_EQ(byte_at(s.g, t + kObjKind), kKindTrail);
                EXPECT_EQ(byte_at(s.g, t + kObjParam), kDebrisTrailParam);
                EXPECT_EQ(s.g.half(t + kObjXPixel), static_cast<u16>(w.x >> 16));
                EXPECT_EQ(s.g.half(t + kObjYPixel), static_cast<u16>(w.y >> 16));
            }
        }
        EXPECT_EQ(s.drawn(rec), drawn);
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
        // What the case is for shows in the oracle's own run, so that a case that misses the
        // ledge cannot pass unnoticed.
        const bool meant_to_bounce = c.bounced == 0 && c.x < kLedgeSplit;
        EXPECT_EQ(bounced_once, meant_to_bounce);
    }
}

// The fall and the bounce at closed-form points: with no sideways speed (the second set's
// mask is 0) the debris is at y0 - f vy0 + ay f (f + 1) / 2 in frame f up to the frame F it
// first stands on the ledge falling, leaves it at half that frame's fall upwards, and from
// there goes on from y(F) by -k vb + ay k (k + 1) / 2.
TEST(DebrisBehaviour, ItsFallAndBounceLieOnTheirParabolas)
{
    for (i32 y0 : {100, 150, 40}) {
        SCOPED_TRACE(y0);
        FlungStage s;
        s.g.put_word(kRngState, 0x11111111);
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kFlungKind, .param = 2, .x = 50, .y = y0});
        s.run.watch(rec, {kFieldInUse, kFieldYFixed, kFieldVy, kFieldSub2});
        ASSERT_TRUE(s.run.run({{70, 0}})) << s.run.failure();
        const i64 vy0 = kSetVy[1], ay = kDebrisGravity, start = static_cast<i64>(y0) << 16;
        const auto fall = [&](i64 f) { return start - f * vy0 + ay * f * (f + 1) / 2; };
        i64 bounce = 0;
        for (i64 f = 1; bounce == 0; ++f)
            if ((fall(f) >> 16) >= kLedgeTop && vy0 - f * ay < 0)
                bounce = f;
        ASSERT_LT(bounce + 6, 70);
        for (i64 f = 1; f < bounce; ++f) {
            EXPECT_EQ(s.run.value(static_cast<u32>(f), rec, "y16"), fall(f)) << f;
            EXPECT_EQ(s.run.value(static_cast<u32>(f), rec, "sub2"), 0) << f;
        }
        const i64 vb = -((vy0 - bounce * ay) >> 1);
        EXPECT_GT(vb, 0);
        EXPECT_EQ(s.run.value(static_cast<u32>(bounce), rec, "vy"), vb);
        EXPECT_EQ(s.run.value(static_cast<u32>(bounce), rec, "sub2"), 1);
        for (i64 k = 0; k <= 6; ++k)
            EXPECT_EQ(s.run.value(static_cast<u32>(bounce + k), rec, "y16"), fall(bounce) - k * vb + ay * k * (k + 1) / 2)
                << k;
    }
}

// Sixty frames of trail give fifteen effects when the debris lives that long.
TEST(DebrisBehaviour, ItsTrailTimerGivesFifteenEffectsInSixtyFrames)
{
    FlungStage s;
    s.g.put_word(kRngState, 0x2468ACE0);
    // Thrown up hard from the window's bottom over open ground with no sideways speed: it
    // rises 124 pixels in 32 frames and falls back out of the window after frame 60.
    std::vector<std::string> rows(20, std::string(24, '.'));
    put_tile_map(s.g, tile_map_of(rows, {{'.', 0}}));
    s.g.put_word(kDebrisVelocitySets + 8 + 4, 0x00080000);
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kFlungKind, .param = 2, .x = 100, .y = 290});
    s.run.watch(rec, {kFieldInUse});
    ASSERT_TRUE(s.run.run({{80, 0}})) << s.run.failure();
    ASSERT_EQ(s.run.value(61, rec, "in_use"), 1);
    std::vector<u32> trail_frames;
    for (u32 f = 0; f < 80; ++f)
        if (!s.run.spawned_in(f, kRunEffectPool).empty())
            trail_frames.push_back(f);
    std::vector<u32> want;
    for (u32 f = 1; f <= kDebrisTrailFrames; ++f)
        if (((kStageCounterStart + f) & 3) == 0)
            want.push_back(f);
    EXPECT_EQ(want.size(), 15u);
    EXPECT_EQ(trail_frames, want);
    EXPECT_EQ(byte_at(s.g, rec + kDebrisTrailTimer), 0);
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0) << "out of the window in the end";
}

// The kind routine's way through a spark's frame on an even counter (moved and stepped, not
// drawn), its movement and step stood in: the blocks' instructions less their seven loads, and
// the two calls with the record and their return addresses.
TEST(FlungSparkBehaviour, ASparksUndrawnFrameCostsItsBlocks)
{
    FlungStage s;
    s.g.record_calls(kObjMove);
    s.g.record_calls(kObjAnimStep);
    const u32 rec = record_of(kPoolFx, 3);
    put_byte(s.g, rec + kObjInUse, 1);
    put_byte(s.g, rec + kObjKind, kFlungKind);
    put_byte(s.g, rec + kObjState, 1);
    s.g.put_word(kPlayFrameCounter, 0x100);
    s.g.time_loads(false);
    ASSERT_EQ(s.g.call(kFlungFx, {rec}), End::Returned);
    s.g.forget_calls();
    ASSERT_EQ(s.g.call(kFlungFx, {rec}), End::Returned);
    // The state, the handler word, the frame, the counter, ra and s0 of the state's frame,
    // and ra of the kind routine's.
    const u64 loads = 7;
    EXPECT_EQ(s.g.cycles(), instructions_of({{kFlungFx, kFlungFxDispatch},
                                             {kFlungFxDispatch, kFlungFxSetUp},
                                             {kFlungSparkRun, 0x8012F054},
                                             {0x8012F064, 0x8012F07C},
                                             {0x8012F084, kDebrisRun}}) -
                                loads);
    ASSERT_EQ(s.g.calls_of(kObjMove).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kObjMove)[0].a[0], rec);
    EXPECT_EQ(s.g.calls_of(kObjMove)[0].ra, 0x8012F040u);
    ASSERT_EQ(s.g.calls_of(kObjAnimStep).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kObjAnimStep)[0].a[0], rec);
    EXPECT_EQ(s.g.calls_of(kObjAnimStep)[0].ra, 0x8012F048u);
}

TEST(DebrisBehaviour, TheKindsResumesLeaveWhatTheirStraightRunsLeave)
{
    struct Case {
        u32 routine;
        u8 param, state, bounced, timer;
        i16 x, y;
        u32 vx, vy;
        u16 frame;
        u32 counter, seed;
    };
    const Case cases[] = {
        {kFlungFx, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0x1234},
        {kFlungFx, 1, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0x1234},
        {kFlungFx, 2, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0x8001},
        {kFlungFx, 2, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0x5555},
        {kFlungFx, 0, 1, 0, 0, 100, 100, 0x10000, 0, 0, 1, 0},
        {kFlungFx, 0, 1, 0, 0, 100, 100, 0x10000, 0, 0, 2, 0},
        {kFlungFx, 0, 1, 0, 0, 100, 100, 0x10000, 0, 0x8000, 1, 0},
        {kFlungFx, 1, 2, 0, 60, 100, 195, 0, 0xFFFF0000, 0, 0x40, 0x1234},
        {kFlungFx, 1, 2, 0, 60, 100, 195, 0, 0xFFFF0000, 0, 0x41, 0x8765},
        {kFlungFx, 1, 2, 0, 60, 100, 195, 0x100, 0xFFFF0000, 0, 0x41, 0},
        {kFlungFx, 1, 2, 0, 0, 300, 195, 0, 0xFFFF0000, 0, 0x42, 0},
        {kFlungFx, 1, 2, 0, 0, 100, 100, 0, 0x10000, 0, 0x43, 0},
        {kFlungFx, 1, 2, 1, 5, 100, 400, 0, 0, 0, 0x44, 0},
    };
    FlungStage s;
    const u32 rec = record_of(kPoolFx, 6);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kFlungKind);
        put_byte(s.g, rec + kObjParam, c.param);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kDebrisBounced, c.bounced);
        put_byte(s.g, rec + kDebrisTrailTimer, c.timer);
        put_byte(s.g, rec + kObjAnimBank, kFlungBank);
        s.g.put_word(rec + kObjAnimEntry, kStageScripts);
        put_byte(s.g, rec + kObjFrameTimer, 5);
        s.g.put_half(rec + kObjFrame, c.frame);
        s.g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        s.g.put_half(rec + kObjYPixel, static_cast<u16>(c.y));
        s.g.put_word(rec + kObjVx, c.vx);
        s.g.put_word(rec + kObjVy, c.vy);
        s.g.put_word(rec + kObjAy, kDebrisGravity);
        s.g.put_word(kPlayFrameCounter, c.counter);
        s.g.put_word(kRngState, c.seed);
        EXPECT_EQ(s.g.call(c.routine, {rec}), End::Returned);
        return s.g.bytes(kPoolFx.base, kPoolFx.bytes()) + s.g.bytes(kRngState, 4) + std::to_string(s.g.r[29]);
    };
    std::vector<u32> starts;
    for (u32 r : {kFlungFxDispatch, kFlungFxSetUp, kFlungSparkSetUp, kDebrisSetUp, kFlungSparkRun, kDebrisRun, kDebrisTail})
        for (u32 a : resume_rows_of(r))
            starts.push_back(a);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
