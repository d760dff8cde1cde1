// The drifting particle (effect kind 18), run in the effect pool by the behaviours' runner: its
// start's three draws (the speed, the side bit against +7 with the flip it gives, the starting
// frame), the fall and the glide its animation frames' parameter bytes choose, with their
// holds, against the test's own step of the script and of the moves' arithmetic; the drawing
// and the off-screen free on the odd counts of its own frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/spark_effect_stage.h"
#include "translated_game/spark_effect_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindDrift = 18;
constexpr u16 kSlot43 = 0x0713;
constexpr u8 kPalette43 = 0x4C;

// Animation 4: two falling frames, then gliding ones, looped; its frames' ticks differ so that
// the starting frame shows.
const std::vector<AnimEntry> kDriftScript = {
    {0x100, 3, 1}, {0x200, 2, 7}, {0x300, 4, 0}, {0x400, 9, 0}, {0x8500, 5, 2}, {5, 0, 0}};

struct Drift : SmallEffectStage {
    Drift()
    {
        run.set_kind(kRunEffectPool, kKindDrift, kFxDriftUpdate);
        g.put_half(kBank43Slot, kSlot43);
        put_byte(g, kBank43Palette, kPalette43);
        anims.put(kBank43, kDriftAnim, kDriftScript);
    }
};

struct Particle {
    i32 x, y, vx, vy, ay;
    u32 entry;  // the script entry it shows
    u32 timer;
    u8 flip;
};

// The start as the description orders it, from the random state `state`.
Particle start_of(u32& state, u8 param, i32 x, i32 y)
{
    Particle p{x << 16, y << 16, 0, 0, 0, 0, 0, 0};
    const u32 s = (rng_step(state) & 0xFF) << 8;
    const u32 b = rng_step(state) & 1;
    p.vx = b == param ? -static_cast<i32>(s) : static_cast<i32>(s);
    p.vy = -0xC000;
    p.ay = 0xE00;
    p.flip = static_cast<u8>(b << 6);
    p.entry = rng_step(state) & 3;  // the script has no end mark in its first four frames
    p.timer = 1;
    return p;
}

// One running frame: the script's step, then the fall or the glide by the frame's parameter
// byte, then the gravity move.
void run_step(Particle& p)
{
    if (--p.timer == 0) {
        p.entry = (kDriftScript[p.entry].frame & 0x8000) != 0 ? p.entry + 1 - kDriftScript[p.entry + 1].frame
                                                               : p.entry + 1;
        p.timer = kDriftScript[p.entry].duration;
    }
    if (kDriftScript[p.entry].param != 0) {
        p.ay = 0xE00;
        if (p.vy <= -0x1A000)
            p.vy = -0x1AE00;
    } else {
        p.ay = -0xE00;
        if (p.vy >= -0xE00)
            p.vy = 0;
    }
    p.vy -= p.ay;
    p.x = static_cast<i32>(static_cast<u32>(p.x) + static_cast<u32>(p.vx));
    p.y = static_cast<i32>(static_cast<u32>(p.y) - static_cast<u32>(p.vy));
}

// A seed whose first draw has a low byte of 0 (no sideways speed), found by the rule.
u32 seed_with_still_start()
{
    for (u32 seed = 1;; ++seed) {
        u32 s = seed;
        if ((rng_step(s) & 0xFF) == 0)
            return seed;
    }
}

TEST(DriftingParticleBehaviour, ItsStartPicksASpeedASideAndAFrameThenItFallsAndGlides)
{
    struct Case {
        const char* name;
        u8 param;
        u32 seed;
    };
    const Case cases[] = {
        {"+7 = 0", 0, 0x12345678}, {"+7 = 0, another draw", 0, 0x0BADBEEF}, {"+7 = 1", 1, 0x12345678},
        {"+7 = 1, another draw", 1, 0x0BADBEEF}, {"+7 = 5 never matches", 5, 0x12345678},
        {"+7 = 5, another draw", 5, 0x0BADBEEF}, {"no sideways speed", 0, seed_with_still_start()},
        {"a third draw", 1, 0xCAFEF00D},
    };
    bool sides[2] = {false, false};
    constexpr u32 kFrames = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drift s;
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindDrift, .param = c.param, .x = 160, .y = 20});
        put_byte(s.g, rec + kObjDriftFrames, 0x77);
        s.g.put_word(kRngState, c.seed);
        s.run.watch(rec, {kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy, kFieldFrame, kFieldFlip});
        s.run.listen(kObjVisibleUpdate, "draw");
        ASSERT_TRUE(s.run.run({{kFrames, 0}})) << s.run.failure();
        u32 state = c.seed;
        Particle p = start_of(state, c.param, 160, 20);
        sides[p.flip >> 6] = true;
        EXPECT_EQ(s.g.word(kRngState), state) << "three draws";
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kBank43);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlot43);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kPalette43);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 1);
        EXPECT_EQ(s.run.value(0, rec, "flip"), p.flip);
        for (u32 f = 0; f < kFrames; ++f) {
            run_step(p);
            EXPECT_EQ(s.run.value(f, rec, "frame"), static_cast<i16>(kDriftScript[p.entry].frame)) << f;
            EXPECT_EQ(s.run.value(f, rec, "vx"), p.vx) << f;
            EXPECT_EQ(s.run.value(f, rec, "vy"), p.vy) << f;
            EXPECT_EQ(s.run.value(f, rec, "x16"), p.x) << f;
            EXPECT_EQ(s.run.value(f, rec, "y16"), p.y) << f;
        }
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAy)), p.ay);
        // Drawn on its own odd counts, from 0 at the start.
        std::vector<u32> drawn;
        for (const Heard& h : s.run.heard("draw"))
            drawn.push_back(h.frame);
        std::vector<u32> odd;
        for (u32 f = 1; f < kFrames; f += 2)
            odd.push_back(f);
        EXPECT_EQ(drawn, odd);
        EXPECT_EQ(byte_at(s.g, rec + kObjDriftFrames), kFrames);
    }
    EXPECT_TRUE(sides[0] && sides[1]) << "the cases draw both sides";
}

TEST(DriftingParticleBehaviour, OffScreenItGoesOnItsFirstOddCount)
{
    // Created off screen: its start frame's count is 0, so it goes in the second frame.
    struct Case {
        const char* name;
        i32 x, y;
        u8 count;  // +56 before its first frame, were it running already
        bool start;
        u32 freed;
    } const cases[] = {
        {"created off screen", 400, 100, 0x55, true, 1},
        {"created off screen above", 100, -80, 0x55, true, 1},
        {"running, on an odd count", 400, 100, 0x21, false, 0},
        {"running, on an even count", 400, 100, 0xFE, false, 1},
        {"on screen it stays", 300, 100, 0x21, false, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drift s;
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindDrift, .x = c.x, .y = c.y});
        put_byte(s.g, rec + kObjDriftFrames, c.count);
        if (!c.start) {
            put_byte(s.g, rec + kObjState, 1);
            put_byte(s.g, rec + kObjFrameTimer, 50);
            put_byte(s.g, rec + kObjFrameParam, 0);
        }
        s.run.watch(rec, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), c.freed == 99 ? (Changes{{0, 1}}) : c.freed == 0 ? (Changes{{0, 0}})
                                                                                   : (Changes{{0, 1}, {c.freed, 0}}));
        // The count goes on after the free (the free leaves +56).
        const u8 from = c.start ? 0 : c.count;
        EXPECT_EQ(byte_at(s.g, rec + kObjDriftFrames), static_cast<u8>(from + (c.freed == 99 ? 3 : c.freed + 1)));
    }
}

TEST(DriftingParticleBehaviour, ResumesLeaveWhatTheStraightRunLeaves)
{
    const u32 seeds[] = {0x12345678, 0x0BADBEEF, 0xCAFEF00D, seed_with_still_start()};
    Drift s;
    const u32 rec = record_of(kPoolFx, 0);
    const auto run = [&](size_t i) {
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kKindDrift);
        put_byte(s.g, rec + kObjParam, static_cast<u8>(i));
        s.g.put_half(rec + kObjXPixel, static_cast<u16>(i == 2 ? 400 : 100));
        s.g.put_half(rec + kObjYPixel, 100);
        s.g.put_word(kRngState, seeds[i]);
        if (i == 3) {
            // Running and gliding, near the end of its braking: its vy set to 0 at the second call.
            put_byte(s.g, rec + kObjState, 1);
            put_byte(s.g, rec + kObjFrameTimer, 200);
            s.g.put_word(rec + kObjVy, static_cast<u32>(-0x1000));
        }
        std::string left;
        for (int f = 0; f < 8; ++f) {
            EXPECT_EQ(s.g.call(kFxDriftUpdate, {rec}), End::Returned);
            left += s.g.bytes(rec, 64);
        }
        return left + s.g.bytes(kRngState, 4);
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kFxDriftUpdate), std::size(seeds), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
