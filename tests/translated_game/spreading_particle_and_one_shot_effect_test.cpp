// The third pool's particle (kind 0) and one-shot effect (kind 1) through the behaviours'
// runner: sixteen particles spread 16 steps of the circle apart from one point and each is
// freed in the first frame its move takes it out of view; the one-shot effect takes its
// variant's bank, slot, layer, palette (the bank's own for a 0 entry) and animation and is
// freed, undrawn, in the frame its animation reaches the end-marked entry. The positions,
// the frames and the fields are worked out here from the speeds, the quarter sine, the view
// and the scripts' durations.
#include <gtest/gtest.h>

#include "tests/translated_game/attack_object_fixtures.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kParticleSlot = 0x3A20;
constexpr i32 kStartX = 160, kStartY = 120;

TEST(SpreadParticleBehaviour, SixteenDirectionsFlyOutAndEachIsFreedInTheFrameItLeavesTheView)
{
    GameMachine g;
    BehaviourRunner run(g);
    DrawnRecords drawn(run);
    put_camera(g, 0, 0);
    put_quarter_sine(g);
    put_scripts(g, kSpreadParticleBank, {held_animation(kSpreadParticleBank, kSpreadParticleAnim)});
    g.put_half(kSpreadParticleSlot, kParticleSlot);
    run.add_pool(kRunThirdPool);
    run.set_kind(kRunThirdPool, 0, kSpreadParticle);
    u32 particle[16];
    for (u8 p = 0; p < 16; ++p) {
        particle[p] = run.spawn(kRunThirdPool, {.kind = 0, .param = p, .x = kStartX, .y = kStartY, .flip = 0x40});
        put_byte(g, particle[p] + kObjDrawLayer, 7);
        run.watch(particle[p], {kFieldInUse, kFieldXFixed, kFieldYFixed});
    }
    constexpr u32 kFrames = 240;
    ASSERT_TRUE(run.run({{kFrames, 0}})) << run.failure();

    for (u8 p = 0; p < 16; ++p) {
        SCOPED_TRACE(testing::Message() << "parameter " << int(p));
        const u8 d = static_cast<u8>(p * 16);
        const i64 vx = velocity_component(d, kSpreadParticleSpeed);
        const i64 vy = velocity_component(static_cast<u8>(d + 64), kSpreadParticleSpeed);
        i64 x = i64{kStartX} << 16, y = i64{kStartY} << 16;
        bool gone = false;
        for (u32 f = 0; f < kFrames && !gone; ++f) {
            x += vx;
            y -= vy;
            gone = !in_view(static_cast<i32>(x >> 16), static_cast<i32>(y >> 16));
            ASSERT_EQ(run.value(f, particle[p], "in_use"), gone ? 0 : 1) << "frame " << f;
            EXPECT_EQ(drawn.drawn(f, particle[p]), !gone) << "frame " << f;
            if (!gone) {
                EXPECT_EQ(run.value(f, particle[p], "x16"), x) << "frame " << f;
                EXPECT_EQ(run.value(f, particle[p], "y16"), y) << "frame " << f;
                EXPECT_EQ(drawn.list_of(f, particle[p]), 0) << "layer 0 from the set-up on";
            }
        }
        EXPECT_TRUE(gone) << "still in view after " << kFrames << " frames";
    }
}

TEST(SpreadParticleBehaviour, SetUpTakesBank26AndFirstMovesInTheSameFrame)
{
    GameMachine g;
    BehaviourRunner run(g);
    put_camera(g, 0, 0);
    put_quarter_sine(g);
    put_scripts(g, kSpreadParticleBank, {held_animation(kSpreadParticleBank, kSpreadParticleAnim)});
    g.put_half(kSpreadParticleSlot, kParticleSlot);
    run.add_pool(kRunThirdPool);
    run.set_kind(kRunThirdPool, 0, kSpreadParticle);
    run.listen(kObjSetVelocityDir, "velocity");
    const u32 p = run.spawn(kRunThirdPool, {.kind = 0, .param = 15, .x = 50, .y = 60, .flip = 0xC0});
    put_byte(g, p + kObjPalette, 3);
    ASSERT_TRUE(run.run({{2, 0}})) << run.failure();
    EXPECT_EQ(byte_at(g, p + kObjState), 1);
    EXPECT_EQ(byte_at(g, p + kObjAnimBank), kSpreadParticleBank);
    EXPECT_EQ(g.half(p + kObjVramSlot), kParticleSlot);
    EXPECT_EQ(byte_at(g, p + kObjPalette), kSpreadParticlePalette);
    EXPECT_EQ(byte_at(g, p + kObjFlip), 0);
    EXPECT_EQ(byte_at(g, p + kObjDrawLayer), 0);
    EXPECT_EQ(g.half(p + kObjFrame), held_frame(kSpreadParticleBank, kSpreadParticleAnim));
    // The velocity is asked once, with 15 x 16 = 240; the double leaves it 0, so nothing moves.
    EXPECT_EQ(run.heard("velocity"), (std::vector<Heard>{{0, {p, kSpreadParticleSpeed, 240, 0}}}));
    EXPECT_EQ(s16_of(g, p + kObjXPixel), 50);
}

// ---- The one-shot effect ----

struct Variant {
    u8 bank, anim, layer, palette;
    u8 first_ticks;  // the first entry's duration: the frame the end-marked entry comes up
};
constexpr Variant kVariants[8] = {
    {9, 3, 2, 0, 1},  {12, 7, 4, 21, 2}, {9, 5, 0, 0, 5},   {30, 1, 6, 9, 3},
    {31, 2, 1, 0, 4}, {9, 8, 3, 17, 6},  {40, 4, 5, 33, 2}, {41, 6, 12, 0, 7},
};
u16 bank_slot(u8 bank) { return static_cast<u16>(0x1000 + 0x40 * bank); }
u8 bank_palette(u8 bank) { return static_cast<u8>(100 + bank); }

void put_variants(GameMachine& g)
{
    for (u8 v = 0; v < 8; ++v) {
        const Variant& w = kVariants[v];
        put_byte(g, kOneShotBanks + v, w.bank);
        put_byte(g, kOneShotAnims + v, w.anim);
        put_byte(g, kOneShotLayers + v, w.layer);
        put_byte(g, kOneShotPalettes + v, w.palette);
        g.put_half(kBankVramSlotTable + 2 * w.bank, bank_slot(w.bank));
        put_byte(g, kBankPaletteTable + w.bank, bank_palette(w.bank));
    }
    // Each variant's script: a frame of its first duration, then the end-marked frame.
    for (const Variant& w : kVariants) {
        std::vector<BankAnimation> anims;
        for (const Variant& u : kVariants)
            if (u.bank == w.bank)
                anims.push_back({u.anim,
                                 {{static_cast<u16>(0x100 + u.anim), u.first_ticks, 0},
                                  {static_cast<u16>(0x8000 | (0x200 + u.anim)), 4, 0},
                                  {static_cast<u16>(0xFFFF), 0, 0}}});
        put_scripts(g, w.bank, anims);
    }
}

TEST(OneShotEffectBehaviour, EachVariantTakesItsTablesAndEndsUndrawnAtItsEndMarkedFrame)
{
    GameMachine g;
    BehaviourRunner run(g);
    DrawnRecords drawn(run);
    put_camera(g, 0, 0);
    put_variants(g);
    run.add_pool(kRunThirdPool);
    run.set_kind(kRunThirdPool, 1, kOneShotEffect);
    u32 fx[8];
    for (u8 v = 0; v < 8; ++v) {
        // The last one out of view: out of view does not free it.
        fx[v] = run.spawn(kRunThirdPool, {.kind = 1, .param = v, .x = v == 7 ? 600 : 40 * v, .y = 100});
        run.watch(fx[v], {kFieldInUse, kFieldFrame});
    }
    ASSERT_TRUE(run.run({{1, 0}})) << run.failure();
    for (u8 v = 0; v < 8; ++v) {
        SCOPED_TRACE(testing::Message() << "variant " << int(v));
        const Variant& w = kVariants[v];
        EXPECT_EQ(byte_at(g, fx[v] + kObjAnimBank), w.bank);
        EXPECT_EQ(g.half(fx[v] + kObjVramSlot), bank_slot(w.bank));
        EXPECT_EQ(byte_at(g, fx[v] + kObjDrawLayer), w.layer);
        EXPECT_EQ(byte_at(g, fx[v] + kObjPalette), w.palette != 0 ? w.palette : bank_palette(w.bank));
        EXPECT_EQ(byte_at(g, fx[v] + kObjAnimNumber), w.anim);
    }
    ASSERT_TRUE(run.run({{9, 0}})) << run.failure();
    for (u8 v = 0; v < 8; ++v) {
        SCOPED_TRACE(testing::Message() << "variant " << int(v));
        const Variant& w = kVariants[v];
        // Set up and stepped in frame 0: after frame f it has stepped f + 1 times, and the
        // end-marked entry comes up on step `first_ticks`.
        const u32 last = w.first_ticks - 1u;
        for (u32 f = 0; f < 10; ++f) {
            EXPECT_EQ(run.value(f, fx[v], "in_use"), f < last ? 1 : 0) << "frame " << f;
            EXPECT_EQ(drawn.drawn(f, fx[v]), f < last && v != 7) << "frame " << f;
            if (f < last) {
                EXPECT_EQ(run.value(f, fx[v], "frame"), 0x100 + w.anim) << "frame " << f;
            }
        }
    }
}

// A script whose first entry already carries the end mark and lasts longer than a frame: the
// set-up frame's step leaves it there and frees the record before it is ever drawn.
TEST(OneShotEffectBehaviour, AnEndMarkedFirstEntryFreesItInItsSetUpFrame)
{
    GameMachine g;
    BehaviourRunner run(g);
    DrawnRecords drawn(run);
    put_camera(g, 0, 0);
    put_variants(g);
    put_scripts(g, 12, {{7, {{0x8123, 3, 0}, {0xFFFF, 0, 0}}}});
    run.add_pool(kRunThirdPool);
    run.set_kind(kRunThirdPool, 1, kOneShotEffect);
    const u32 fx = run.spawn(kRunThirdPool, {.kind = 1, .param = 1, .x = 100, .y = 100});
    ASSERT_TRUE(run.run({{1, 0}})) << run.failure();
    EXPECT_EQ(byte_at(g, fx + kObjInUse), 0);
    EXPECT_FALSE(drawn.drawn(0, fx));
}

TEST(OneShotEffectBehaviour, SetUpPathCostsItsBlocks)
{
    GameMachine g;
    put_variants(g);
    put_camera(g, 0, 0);
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kObjVisibleUpdate);
    const u32 fx = record_of(kPoolP3, 5);
    g.time_loads(false);
    for (u32 pass = 0; pass < 2; ++pass) {
        put_byte(g, fx + kObjState, 0);
        put_byte(g, fx + kObjParam, 2);  // palette entry 0: the bank's
        g.put_half(fx + kObjFrame, 0x0100);
        ASSERT_EQ(g.call(kOneShotEffect, {fx}), End::Returned);
    }
    // Set-up with the bank's palette, the step, in view: eleven loads (the saved s0 and ra
    // among them).
    const u64 instructions = instructions_of({{0x8011A504, 0x8011A524}, {0x8011A524, 0x8011A58C},
                                              {0x8011A58C, 0x8011A59C}, {0x8011A59C, 0x8011A5BC},
                                              {0x8011A5BC, 0x8011A5C4}, {0x8011A5C4, 0x8011A5D4},
                                              {0x8011A5E4, 0x8011A5EC}, {0x8011A5EC, 0x8011A600}});
    EXPECT_EQ(g.cycles(), instructions - 11);
    EXPECT_EQ(byte_at(g, fx + kObjPalette), bank_palette(9));
}

// An interrupt at each block start of the one-shot effect and of the particle leaves what the
// run without it leaves: set up with the table's palette and with the bank's, a running frame
// that frees it and one that keeps it.
TEST(OneShotEffectBehaviour, ItAndTheParticleResumeAtEveryBlockStart)
{
    GameMachine g;
    put_camera(g, 0, 0);
    put_quarter_sine(g);
    put_variants(g);
    put_scripts(g, kSpreadParticleBank, {held_animation(kSpreadParticleBank, kSpreadParticleAnim)});
    const u32 fx = record_of(kPoolP3, 7);
    struct Case {
        u8 state, variant;
        u16 ticks_left;  // running: the timer before its step (1: the end-marked entry comes up)
    } const cases[] = {{0, 1, 0}, {0, 2, 0}, {1, 3, 1}, {1, 3, 3}};
    const auto run = [&](size_t k) {
        const Case& c = cases[k];
        g.put_bytes(fx, std::string(64, '\0'));
        put_byte(g, fx + kObjInUse, 1);
        put_byte(g, fx + kObjParam, c.variant);
        if (c.state != 0) {
            put_byte(g, fx + kObjAnimBank, kVariants[c.variant].bank);
            EXPECT_EQ(g.call(kObjAnimSet, {fx, kVariants[c.variant].anim}), End::Returned);
            put_byte(g, fx + kObjFrameTimer, static_cast<u8>(c.ticks_left));
            put_byte(g, fx + kObjState, 1);
        }
        g.put_half(fx + kObjXPixel, 100);
        EXPECT_EQ(g.call(kOneShotEffect, {fx}), End::Returned);
        return g.bytes(fx, 64);
    };
    const std::vector<u32> starts = {0x8011A524, 0x8011A58C, 0x8011A59C, 0x8011A5BC, 0x8011A5C4,
                                     0x8011A5D4, 0x8011A5DC, 0x8011A5E4, 0x8011A5EC};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});

    const i32 xs[] = {100, 351};
    const auto particle = [&](size_t k) {
        g.put_bytes(fx, std::string(64, '\0'));
        put_byte(g, fx + kObjInUse, 1);
        put_byte(g, fx + kObjParam, 4);
        g.put_half(fx + kObjXPixel, static_cast<u16>(xs[k]));
        EXPECT_EQ(g.call(kSpreadParticle, {fx}), End::Returned);
        return g.bytes(fx, 64);
    };
    const std::vector<u32> particle_starts = {0x8011A47C, 0x8011A4A8, 0x8011A4BC, 0x8011A4C0, 0x8011A4C8,
                                              0x8011A4D0, 0x8011A4D8, 0x8011A4E8, 0x8011A4F0};
    EXPECT_EQ(check_resumes(g, particle_starts, std::size(xs), particle), std::vector<u32>{});
}

} // namespace
} // namespace gametest
