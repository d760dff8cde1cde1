// The sparks of kind 24: the spawner's record from its variant (bank 2's palette byte for
// variant 0, bank 41's plus the variant's addend for the others) and a full pool refusing the
// spawn; a simple spark's animation to its last frame or out of the window; and the flying
// variant 7 from its quadrant: its direction from one draw, its fall under light gravity for
// 20 frames and its four trail sparks, run in the effect pool by the behaviours' runner and
// worked out with the test's own copy of the random generator's rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/spark_effect_stage.h"
#include "translated_game/game_mode_addresses.h"  // fx_update_all
#include "translated_game/spark_effect_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot41 = 0x0529;
constexpr u8 kPalette41 = 0xE0, kPalette2 = 0x33;
constexpr u8 kAnims[8] = {9, 1, 2, 3, 4, 5, 6, 8};
constexpr u8 kAddends[8] = {0x70, 0x01, 0x10, 0x21, 0x30, 0x40, 0x51, 0x60};
constexpr u8 kFlips[4] = {0x00, 0x40, 0xC0, 0x80};

struct Sparks : SmallEffectStage {
    Sparks()
    {
        run.set_kind(kRunEffectPool, kSparkKind, kFxSparkUpdate);
        g.put_half(kBank41Slot, kSlot41);
        put_byte(g, kBank41Palette, kPalette41);
        put_byte(g, kBankPalette2, kPalette2);
        for (u32 v = 0; v < 8; ++v) {
            put_byte(g, kSparkAnims + v, kAnims[v]);
            put_byte(g, kSparkPalettes + v, kAddends[v]);
            anims.put(kBank41, kAnims[v], looped_frames(3, 4));
        }
        for (u32 q = 0; q < 4; ++q)
            put_byte(g, kSparkFlips + q, kFlips[q]);
    }
    // The spawning object: a second-pool record at (x, y) with its flip.
    u32 parent(i16 x, i16 y, u8 flip)
    {
        const u32 p = record_of(kPoolP2, 5);
        g.put_half(p + kObjXPixel, static_cast<u16>(x));
        g.put_half(p + kObjYPixel, static_cast<u16>(y));
        put_byte(g, p + kObjFlip, flip);
        return p;
    }
    u32 spawn(u32 p, u32 a1)
    {
        EXPECT_EQ(g.call(kFxKind24Spawn, {p, a1}), End::Returned);
        return g.r[kRegV0];
    }
};

TEST(SparkEffectBehaviour, TheSpawnerMakesTheVariantsRecord)
{
    const u32 variants[] = {0, 1, 4, 6, 7, 0x103, 0xFFFFFF05};
    for (u32 a1 : variants) {
        SCOPED_TRACE(a1);
        Sparks s;
        const u8 v = static_cast<u8>(a1);
        const u32 p = s.parent(-20, 0x7FF0, 0x40);
        const u32 at = record_of(kPoolFx, 3);
        s.fill_pool_but({3, 9});
        s.g.put_bytes(at, std::string(64, '\x5A'));
        put_byte(s.g, at + kObjInUse, 0);
        const u32 e = s.spawn(p, a1);
        ASSERT_EQ(e, at) << "the first free record";
        EXPECT_EQ(byte_at(s.g, e + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, e + kObjKind), kSparkKind);
        EXPECT_EQ(byte_at(s.g, e + kObjParam), v);
        EXPECT_EQ(s.g.half(e + kObjXPixel), static_cast<u16>(-20));
        EXPECT_EQ(s.g.half(e + kObjYPixel), 0x7FF0);
        EXPECT_EQ(byte_at(s.g, e + kObjDrawLayer), kSparkLayer);
        EXPECT_EQ(byte_at(s.g, e + kObjAnimBank), kBank41);
        EXPECT_EQ(byte_at(s.g, e + kObjFlip), 0x40);
        EXPECT_EQ(s.g.half(e + kObjVramSlot), kSlot41);
        EXPECT_EQ(byte_at(s.g, e + kObjPalette), v == 0 ? kPalette2 : static_cast<u8>(kPalette41 + kAddends[v]));
        EXPECT_EQ(byte_at(s.g, e + kObjAnimNumber), kAnims[v]);
        EXPECT_EQ(s.g.half(e + kObjFrame), 0x100) << "its animation set";
        // Not written: the fractions, the speeds and the state.
        EXPECT_EQ(s.g.half(e + kObjX), 0x5A5A);
        EXPECT_EQ(s.g.half(e + kObjY), 0x5A5A);
        EXPECT_EQ(s.g.word(e + kObjVx), 0x5A5A5A5Au);
        EXPECT_EQ(byte_at(s.g, e + kObjState), 0x5A);
        EXPECT_EQ(byte_at(s.g, record_of(kPoolFx, 9) + kObjInUse), 0) << "one record";
    }
}

TEST(SparkEffectBehaviour, AFullPoolSkipsTheSpawn)
{
    Sparks s;
    s.fill_pool_but({});
    const u32 p = s.parent(10, 10, 0);
    const std::string before = s.g.bytes(kPoolFx.base, kPoolFx.bytes());
    EXPECT_EQ(s.spawn(p, 1), 0u);
    EXPECT_EQ(s.g.bytes(kPoolFx.base, kPoolFx.bytes()), before) << "nothing written";
    // Its way with loads untimed and the allocator stood in: the first block (8), the test
    // (3) and the close (7, four loads).
    s.g.time_loads(false);
    s.g.record_calls(kObjAllocFx);
    for (int warm = 0; warm < 2; ++warm)
        EXPECT_EQ(s.spawn(p, 1), 0u);
    EXPECT_EQ(s.g.cycles(), instructions_of({{0x8012CC3C, 0x8012CC68}, {0x8012CD0C, 0x8012CD28}}) - 4);
}

// ---- Simple variants ----

TEST(SparkEffectBehaviour, ASimpleSparkGoesAtItsLastFrameUndrawnOrOutOfTheWindow)
{
    struct Case {
        const char* name;
        u32 frames;
        u8 ticks;
        i16 x;
        u32 end;  // the update it is freed in
    } const cases[] = {
        {"three frames of 4", 3, 4, 100, 7},
        {"two frames of 1", 2, 1, 100, 0},
        {"a one-frame animation: its first update", 1, 5, 100, 0},
        {"out of the window", 3, 4, 352, 0},
        {"at the window's edge", 3, 4, 351, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sparks s;
        s.anims.put(kBank41, kAnims[3], looped_frames(c.frames, c.ticks));
        const u32 e = s.spawn(s.parent(c.x, 100, 0), 3);
        s.run.listen(kObjVisibleUpdate, "draw", 0, [&](CPUState*) { put_byte(s.g, e + kObjVisible, c.x < 352); });
        s.run.watch(e, {kFieldInUse, kFieldFrame});
        ASSERT_TRUE(s.run.run({{c.end + 2, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(e, "in_use"), c.end == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {c.end, 0}}));
        for (const Heard& h : s.run.heard("draw"))
            EXPECT_GE(s.run.value(h.frame, e, "frame"), 0) << "the last frame drawn at " << h.frame;
        EXPECT_EQ(s.run.heard("draw").size(), c.x < 352 ? c.end : 1u);
    }
}

// ---- The flying variant ----

struct Flight {
    const char* name;
    u8 quadrant;  // +56 as the caller (or the record's last user) left it
    u32 seed;
    i16 x, y;
    std::vector<u32> free;  // the effect pool's free records beside the spark's
};

// The stood-in velocity: vx from the direction, vy 1.5 pixels a frame up.
u32 vx_of(u32 d)
{
    return (d - 128) << 10;
}
constexpr u32 kFlightVy = 0x18000;

TEST(SparkEffectBehaviour, AFlyingSparkFallsFor20FramesAndDropsFourTrailSparks)
{
    const Flight cases[] = {
        {"quadrant 0", 0, 0x12345678, 100, 100, {1, 2, 3, 4, 5, 6}},
        {"quadrant 3", 3, 0xCAFEF00D, 200, 50, {1, 2, 3, 4, 5, 6}},
        {"quadrant 1, another draw", 1, 0x00010001, 30, 150, {1, 2, 3, 4, 5, 6}},
        {"a byte the caller never wrote", 0x85, 0x0BADBEEF, 100, 100, {1, 2, 3, 4, 5, 6}},
        {"off screen all along", 2, 0x13579BDF, 1000, 100, {1, 2, 3, 4, 5, 6}},
        {"a full pool: no trail", 2, 0x7FFF0003, 100, 100, {}},
    };
    for (const Flight& c : cases) {
        SCOPED_TRACE(c.name);
        Sparks s;
        put_byte(s.g, kSparkFlips + 0x85, 0x22);
        s.anims.put(kBank41, kAnims[kSparkTrail], looped_frames(2, 100));
        s.fill_pool_but({0});
        const u32 e = s.spawn(s.parent(c.x, c.y, 0x80), kSparkFlying);
        ASSERT_EQ(e, record_of(kPoolFx, 0));
        for (u32 i : c.free)
            put_byte(s.g, record_of(kPoolFx, i) + kObjInUse, 0);
        put_byte(s.g, e + kObjSparkQuadrant, c.quadrant);
        s.g.put_word(e + kObjX, static_cast<u32>(c.x) << 16);
        s.g.put_word(e + kObjY, static_cast<u32>(c.y) << 16);
        s.g.put_word(kRngState, c.seed);
        s.run.listen(kObjSetVelocityDir, "dir", 0, [&](CPUState* ctx) {
            s.g.put_word(ctx->gpr[kRegA0] + kObjVx, vx_of(ctx->gpr[kRegA2]));
            s.g.put_word(ctx->gpr[kRegA0] + kObjVy, kFlightVy);
        });
        s.run.watch(e, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldVy, kFieldFlip});
        ASSERT_TRUE(s.run.run({{22, 0}})) << s.run.failure();

        u32 state = c.seed;
        const u32 d = ((static_cast<u32>(c.quadrant) << 6) + (rng_step(state) & 15) + 24) & 0xFF;
        EXPECT_EQ(s.g.word(kRngState), state) << "one draw";
        ASSERT_EQ(s.run.heard("dir").size(), 1u);
        EXPECT_EQ(s.run.heard("dir")[0], (Heard{0, {e, kSparkSpeed, d, 0}}));
        if (c.quadrant < 4) {
            EXPECT_GE(d, 64u * c.quadrant + 24);
            EXPECT_LE(d, 64u * c.quadrant + 39);
        }
        const u8 flip = c.quadrant < 4 ? kFlips[c.quadrant] : 0x22;
        EXPECT_EQ(s.run.value(0, e, "flip"), flip);
        EXPECT_EQ(s.run.changes(e, "in_use"), (Changes{{0, 1}, {19, 0}}));
        EXPECT_EQ(s.g.word(e + kObjAy), kSparkGravity);
        EXPECT_EQ(s.g.word(e + kObjAx), 0u);
        // Under gravity from the start frame on: after update n (from 0), vy = 0x18000 - (n + 1) 0x60.
        for (u32 n = 0; n < 19; ++n) {
            const i64 vy = static_cast<i64>(kFlightVy) - static_cast<i64>(n + 1) * kSparkGravity;
            i64 fall = 0;
            for (u32 k = 0; k <= n; ++k)
                fall += static_cast<i64>(kFlightVy) - static_cast<i64>(k + 1) * kSparkGravity;
            EXPECT_EQ(s.run.value(n, e, "vy"), vy) << n;
            EXPECT_EQ(s.run.value(n, e, "x16"), static_cast<i32>((static_cast<u32>(c.x) << 16) + (n + 1) * vx_of(d))) << n;
            EXPECT_EQ(s.run.value(n, e, "y16"), static_cast<i32>(static_cast<u32>(c.y) << 16) - fall) << n;
        }
        // Trail sparks at the life counts 16, 12, 8 and 4: updates 3, 7, 11 and 15.
        for (u32 f = 1; f < 22; ++f) {
            SCOPED_TRACE(f);
            const std::vector<u32> made = s.run.spawned_in(f, kRunEffectPool);
            const bool trail = !c.free.empty() && (f == 3 || f == 7 || f == 11 || f == 15);
            if (!trail) {
                EXPECT_TRUE(made.empty()) << made.size();
                continue;
            }
            if (c.x >= 352) {
                EXPECT_TRUE(made.empty()) << "freed in its own first update";
                continue;
            }
            ASSERT_EQ(made.size(), 1u);
            const u32 t = record_of(kPoolFx, made[0]);
            EXPECT_EQ(byte_at(s.g, t + kObjParam), kSparkTrail);
            EXPECT_EQ(byte_at(s.g, t + kObjFlip), flip);
            EXPECT_EQ(static_cast<i16>(s.g.half(t + kObjXPixel)), static_cast<i16>(s.run.value(f, e, "x16") >> 16));
            EXPECT_EQ(static_cast<i16>(s.g.half(t + kObjYPixel)), static_cast<i16>(s.run.value(f, e, "y16") >> 16));
        }
    }
}

TEST(SparkEffectBehaviour, ResumesLeaveWhatTheStraightRunLeaves)
{
    struct Case {
        u32 variant;
        i16 x;
        u8 quadrant;
        bool room;
    } const cases[] = {{7, 100, 1, true}, {7, 100, 2, false}, {3, 100, 0, true}, {3, 400, 0, true}, {0, 100, 0, true}};
    Sparks s;
    s.anims.put(kBank41, kAnims[3], looped_frames(2, 1));
    s.anims.put(kBank41, kAnims[0], looped_frames(1, 1));
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.fill_pool_but({0, 1, 2});
        s.g.put_bytes(record_of(kPoolFx, 0), std::string(3 * 64, '\0'));
        s.g.put_word(kRngState, 0x2468ACE0 + static_cast<u32>(i));
        const u32 e = s.spawn(s.parent(c.x, 100, 0x40), c.variant);
        if (!c.room)
            s.fill_pool_but({0});
        put_byte(s.g, e + kObjSparkQuadrant, c.quadrant);
        std::string left;
        for (int f = 0; f < 6; ++f) {
            EXPECT_EQ(s.g.call(kFxSparkUpdate, {e}), End::Returned);
            if (f == 0)
                put_byte(s.g, e + kObjSparkLife, 5);  // a trail at the next call, the free at the fifth
            left += s.g.bytes(kPoolFx.base, 3 * 64);
        }
        return left + s.g.bytes(kRngState, 4);
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kFxSparkUpdate), std::size(cases), run), std::vector<u32>{});
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kFxKind24Spawn), std::size(cases), run), std::vector<u32>{});
}

// A simple spark's frame with loads untimed and the callees stood in (the visibility call
// leaving it visible): the first block, the step, the end-mark test, the visibility call, its
// test and the close (25 instructions, five loads).
TEST(SparkEffectBehaviour, ASimpleSparksFrameCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kObjAnimStep);
    g.record_calls(kObjVisibleUpdate, 0, 0, [&](CPUState* c) { put_byte(g, c->gpr[kRegA0] + kObjVisible, 1); });
    const u32 rec = record_of(kPoolFx, 0);
    put_byte(g, rec + kObjParam, 3);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kFxSparkUpdate, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012CB0C, 0x8012CB2C}, {0x8012CBF0, 0x8012CC20}, {0x8012CC28, 0x8012CC3C}}) - 5);
}

// The game's own effect loop reaches these kinds through its table in guest memory: one call
// of fx_update_all sets up a spark, bank 6's effect and the table's effect by their kinds'
// words; a kind's word rewritten sends the next record of that kind to the other routine.
TEST(SparkEffectBehaviour, TheGamesEffectLoopDispatchesTheKindsByTheirTableWords)
{
    Sparks s;
    s.g.put_word(kKindTableFx + 4 * 7, kFxBank6Anim);
    s.g.put_word(kKindTableFx + 4 * 10, kFxTableAnim);
    s.anims.put(6, 2, looped_frames(2, 9));
    put_byte(s.g, kTableAnimBanks + 1, 50);
    put_byte(s.g, kTableAnimNumbers + 1, 3);
    s.anims.put(50, 3, looped_frames(2, 9));
    const u32 spark = s.run.spawn(kRunEffectPool, {.kind = kSparkKind, .param = 3, .x = 90, .y = 90});
    put_byte(s.g, spark + kObjAnimBank, kBank41);
    EXPECT_EQ(s.g.call(kObjAnimSet, {spark, kAnims[3]}), End::Returned);
    const u32 bank6 = s.run.spawn(kRunEffectPool, {.kind = 7, .param = 2, .x = 100, .y = 100});
    const u32 table = s.run.spawn(kRunEffectPool, {.kind = 10, .param = 1, .x = 110, .y = 100});
    ASSERT_EQ(s.g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(s.g.half(spark + kObjFrame), 0x100) << "stepped once of its four ticks";
    EXPECT_EQ(byte_at(s.g, spark + kObjFrameTimer), 3);
    EXPECT_EQ(byte_at(s.g, bank6 + kObjAnimBank), 6);
    EXPECT_EQ(byte_at(s.g, bank6 + kObjState), 1);
    EXPECT_EQ(byte_at(s.g, table + kObjAnimBank), 50);
    EXPECT_EQ(byte_at(s.g, table + kObjAnimNumber), 3);
    // Kind 24's word pointing at bank 6's routine: a new kind-24 record is set up as bank 6's.
    s.g.put_word(kKindTableFx + 4 * kSparkKind, kFxBank6Anim);
    const u32 other = s.run.spawn(kRunEffectPool, {.kind = kSparkKind, .param = 2, .x = 120, .y = 100});
    ASSERT_EQ(s.g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(byte_at(s.g, other + kObjAnimBank), 6);
    EXPECT_EQ(byte_at(s.g, other + kObjState), 1);
    EXPECT_EQ(s.g.half(other + kObjVramSlot), s.g.half(kBank6Slot));
}

} // namespace
} // namespace gametest
