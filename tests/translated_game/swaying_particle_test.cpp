// Kind 55 run by the game's own effect-pool update, which enters it with v1 = the record's x:
// the set-up's flip flags from that x, its draws (sideways speed, the fall's extra, the first
// direction, the animation), its weight from +50 before the animation starts and its limit
// from the parameter the animation leaves there; then the sway frame by frame against the
// test's own working of the rules with rng_next's formula, the swings at their timers, the
// timer that comes out negative and stops the swinging, and the end outside the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/marker_and_particle_stage.h"
#include "translated_game/object_idioms.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKind = 55;
constexpr u16 kSlot127 = 0x0612;
constexpr u8 kPalette127 = 0x1D;

struct SwayCase {
    const char* name;
    i32 x, y;
    u8 param;        // +7
    u8 weight;       // +50 before the set-up
    u8 anim_param;   // the parameter byte of the animations' entries
    u32 seed;
    u32 frames;
    bool swings_again;  // the first swing's timer is positive (the case's premise)
};

const SwayCase kSways[] = {
    {"heavy: swings at its timers", 0xC5, 60, 0x40, 0, 0, 0x13579BDF, 90, true},
    {"light, the other first direction", 0x80, 40, 0x00, 1, 1, 0x00010001, 90, true},
    {"set up heavy, the animation's light limit", 0x40, 40, 0x40, 0, 1, 0x13579BDF, 70, true},
    {"set up light, the animation's heavy limit", 0x140, 30, 0x00, 1, 0, 0x00010001, 70, true},
    {"a negative timer: no more swings", 0x23, 20, 0x40, 1, 1, 0x12345678, 120, false},
    {"falls out of the window", 100, 260, 0x00, 0, 0, 0x0BADBEEF, 40, false},
    {"set up outside the window: gone at once", 100, 330, 0x00, 0, 0, 0x0BADBEEF, 3, false},
};

struct Particle {
    u32 x, y, vx, vy, ax, ay;
    u8 flip;
    u16 timer;
};

TEST(SwayingParticleBehaviour, SwaysAndFallsAsTheRulesGiveUntilOutOfTheWindow)
{
    const RecordField ax{"ax", kObjAx, 4, true}, ay{"ay", kObjAy, 4, true},
        timer{"timer", kObjSwingTimer, 2, true};
    for (const SwayCase& c : kSways) {
        SCOPED_TRACE(c.name);
        FxKindStage s(FxKindLoop::Game);
        s.set_kind(kKind, kSwayingParticle);
        put_bank_look(s.g, kSwayBank, kSlot127, kPalette127);
        std::vector<BankAnimation> anims;
        for (u8 a = kSwayAnim; a < kSwayAnim + 4; ++a)
            anims.push_back(stepping_animation(a, frame_base(kSwayBank, a), c.anim_param));
        put_scripts(s.g, kSwayBank, anims);
        s.g.put_word(kRngState, c.seed);
        const u32 rec = s.put_effect(5, kKind, c.param, static_cast<u32>(c.x) << 16, static_cast<u32>(c.y) << 16);
        put_byte(s.g, rec + kObjFrameParam, c.weight);
        put_byte(s.g, rec + kObjPartMark, 0x77);
        put_byte(s.g, rec + kObjFlip, 0x3C);
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy, ax, ay, kFieldFlip, timer,
                          kFieldFrame});
        ASSERT_TRUE(s.run.run({{c.frames, 0}})) << s.run.failure();

        // The set-up, with the formula's draws.
        u32 state = c.seed;
        Particle p{static_cast<u32>(c.x) << 16, static_cast<u32>(c.y) << 16, 0, 0, 0, 0, 0, 0};
        p.flip = static_cast<u8>(c.x & 0xFF);
        const u32 speed = rng_step(state) & 0x7F00, extra = rng_step(state) & 0x3C00;
        if (c.param != (rng_step(state) & 0x40)) {
            p.vx = speed, p.ax = 0 - (speed >> 4);
        } else {
            p.vx = 0 - speed, p.ax = speed >> 4;
        }
        p.ay = c.weight == 0 ? kSwayHeavyAy : kSwayLightAy;
        p.vy = kSwayStartVy + extra;
        const u8 anim = static_cast<u8>(kSwayAnim + (rng_step(state) & 3));
        const u32 limit = c.anim_param != 0 ? kSwayLightLimit : kSwayHeavyLimit;
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kSwayBank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlot127);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kPalette127);
        EXPECT_EQ(byte_at(s.g, rec + kObjPartMark), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), anim);

        int gone = -1;
        u32 swings = 0;
        for (u32 f = 0; f < c.frames && gone < 0; ++f) {
            SCOPED_TRACE(f);
            p.vx += p.ax;
            p.vy -= p.ay;
            p.x += p.vx;
            p.y -= p.vy;
            if (!signed_less(limit, p.vy)) {
                p.vy = limit;
                p.ay = 0;
            }
            if (p.timer != 0) {
                p.timer = static_cast<u16>(p.timer - 1);
            } else {
                ++swings;
                p.flip ^= kFlipX;
                const u32 sway = rng_step(state) & 0x7F00;
                p.vx = 0 - p.vx;
                p.ax = signed_less(0, p.vx) ? 0 - (sway >> 8) : sway >> 8;
                const i32 r = static_cast<i32>(rng_step(state));
                p.timer = static_cast<u16>(static_cast<i32>(kSwayTimerBase) + r % static_cast<i32>(kSwayTimerSpread));
                if (swings == 1) {
                    EXPECT_EQ(static_cast<i16>(p.timer) > 0, c.swings_again) << "the case's premise";
                }
            }
            EXPECT_EQ(s.run.value(f, rec, "x16"), static_cast<i32>(p.x));
            EXPECT_EQ(s.run.value(f, rec, "y16"), static_cast<i32>(p.y));
            EXPECT_EQ(s.run.value(f, rec, "vx"), static_cast<i32>(p.vx));
            EXPECT_EQ(s.run.value(f, rec, "vy"), static_cast<i32>(p.vy));
            EXPECT_EQ(s.run.value(f, rec, "ax"), static_cast<i32>(p.ax));
            EXPECT_EQ(s.run.value(f, rec, "ay"), static_cast<i32>(p.ay));
            EXPECT_EQ(s.run.value(f, rec, "flip"), p.flip);
            EXPECT_EQ(s.run.value(f, rec, "timer"), static_cast<i16>(p.timer));
            EXPECT_EQ(s.run.value(f, rec, "frame"), frame_base(kSwayBank, anim)) << "never stepped";
            const i32 px = static_cast<i16>(p.x >> 16), py = static_cast<i16>(p.y >> 16);
            const bool on = on_screen(px, py, 0, kStageCameraY);
            EXPECT_EQ(s.drawn->drawn(f, rec), on && in_draw_window(px, py, 0, kStageCameraY));
            if (!on)
                gone = static_cast<int>(f);
        }
        EXPECT_EQ(s.run.changes(rec, "in_use"), gone < 0   ? (Changes{{0, 1}})
                                                : gone == 0 ? (Changes{{0, 0}})
                                                            : (Changes{{0, 1}, {u32(gone), 0}}));
        if (c.swings_again) {
            EXPECT_GE(swings, 2u) << "the case's premise";
        } else if (gone < 0) {
            EXPECT_EQ(swings, 1u) << "the case's premise";
        }
        EXPECT_EQ(s.g.word(kRngState), state) << "the draws and no more";
    }
}

// The runner's own loop leaves v1 alone, the game's update gives the record's x: a record that
// the game's update sets up starts with its x's low byte as flip flags, whatever v1 held.
TEST(SwayingParticleBehaviour, TheFlipFlagsStartAsTheLowByteOfX)
{
    for (i32 x : {0x1C5, 0x100, 0x7F, 0x2C0}) {
        SCOPED_TRACE(x);
        FxKindStage s(FxKindLoop::Game);
        s.set_kind(kKind, kSwayingParticle);
        put_scripts(s.g, kSwayBank, {stepping_animation(kSwayAnim, 0), stepping_animation(kSwayAnim + 1, 0),
                                     stepping_animation(kSwayAnim + 2, 0), stepping_animation(kSwayAnim + 3, 0)});
        s.g.put_word(kRngState, 0x13579BDF);
        const u32 rec = s.put_effect(0, kKind, 0, static_cast<u32>(x) << 16, 100u << 16);
        ASSERT_EQ(s.g.call(kFxUpdateAll), End::Returned);
        // The first swing, in the set-up frame, turns the facing bit round.
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), (x & 0xFF) ^ kFlipX);
    }
}

// Set-up frames and later ones (the timer counting, a swing, the limit reached, the free out
// of the window), each once straight and once with an interrupt at every block start.
TEST(SwayingParticleBehaviour, ItsResumesLeaveWhatItsStraightRunLeaves)
{
    FxKindStage s(FxKindLoop::Game);
    put_bank_look(s.g, kSwayBank, kSlot127, kPalette127);
    put_scripts(s.g, kSwayBank, {stepping_animation(kSwayAnim, 0x100, 1), stepping_animation(kSwayAnim + 1, 0x200),
                                 stepping_animation(kSwayAnim + 2, 0x300, 1), stepping_animation(kSwayAnim + 3, 0x400)});
    struct Case {
        u32 seed;
        u8 state, param, weight;
        i32 x, y;
        u32 vy;
        u16 timer;
    };
    const Case cases[] = {
        {0x13579BDF, 0, 0x40, 0, 0xC5, 60, 0, 0},          {0x12345678, 0, 0x00, 1, 0x40, 40, 0, 0},
        {0x00010001, 1, 0x00, 0, 100, 60, 0xFFFF0000, 3}, {0x0BADBEEF, 1, 0x00, 1, 100, 60, 0xFFFE0000, 0},
        {0x7FFF0003, 1, 0x00, 0, 100, 60, 0xFFF00000, 9}, {0x0BADBEEF, 1, 0x00, 0, 100, 330, 0, 2},
    };
    const u32 rec = record_of(kPoolFx, 2);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(rec, std::string(kPoolFx.record_bytes, '\0'));
        s.put_effect(2, kKind, c.param, static_cast<u32>(c.x) << 16, static_cast<u32>(c.y) << 16);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kObjFrameParam, c.weight);
        s.g.put_word(rec + kObjVx, 0x1234);
        s.g.put_word(rec + kObjVy, c.vy);
        s.g.put_word(rec + kObjAy, 0x2800);
        s.g.put_half(rec + kObjSwingTimer, c.timer);
        s.g.put_word(kRngState, c.seed);
        s.g.r[3] = static_cast<u32>(c.x);  // v1 as the effect-pool update leaves it
        EXPECT_EQ(s.g.call(kSwayingParticle, {rec}), End::Returned);
        return s.g.bytes(rec, kPoolFx.record_bytes) + s.g.bytes(kRngState, 4);
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kSwayingParticle), std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
