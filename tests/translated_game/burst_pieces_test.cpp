// The one-shot effect and the burst pieces, run in the effect pool by the behaviours' runner:
// the one-shot effect's set-up with its panned sound, its animation to the end mark that frees
// it, and its freeing out of view; a burst piece's window on alternate frames by its slot's
// parity against the frame counter; the piece's start by its parameter byte and its three
// random draws, worked out with the test's own copy of the random generator's formula.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/thrown_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindOneShot = 0, kKindPiece = 1;
constexpr u32 kMover = 0x80050000;  // a state routine of later pieces, stood in

struct Effects : ItemStage {
    Effects()
    {
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kKindOneShot, kFxOneShot);
        run.set_kind(kRunEffectPool, kKindPiece, kFxBurstPiece);
        run.listen(kSfxPlayPanned, "sfx_panned");
        for (u32 i = 0; i < kPoolFx.records; ++i)
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, 0);
        g.put_word(kBurstPieceStates, kFxBurstPieceStart);
        for (u32 s = 1; s < 7; ++s)
            g.put_word(kBurstPieceStates + 4 * s, kMover);
        run.listen(kMover, "mover");
    }
};

TEST(BurstPieceBehaviour, TheOneShotEffectSetsUpSoundsAndGoesAtItsAnimationsEnd)
{
    Effects s;
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindOneShot, .x = 100, .y = 100});
    put_byte(s.g, rec + kObjFlip, 0xC0);
    s.run.watch(rec, {kFieldInUse, kFieldFrame});
    ASSERT_TRUE(s.run.run({{12, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), 2);
    EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
    EXPECT_EQ(s.g.half(rec + kObjVramSlot), kPickupSlot);
    EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kBank2Palette);
    ASSERT_EQ(s.run.heard("sfx_panned").size(), 1u);
    EXPECT_EQ(s.run.heard("sfx_panned")[0], (Heard{0, {rec, kSfxOneShot, 0, 0}}));
    // Freed on the first frame its frame word after the step is end-marked.
    u32 end = 0;
    for (u32 f = 0; f < s.run.frames() && end == 0; ++f)
        if (s.run.value(f, rec, "frame") < 0)
            end = f;
    ASSERT_NE(end, 0u);
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {end, 0}}));
}

TEST(BurstPieceBehaviour, TheOneShotEffectOutOfViewSoundsAndGoesAtOnce)
{
    Effects s;
    const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindOneShot, .x = 400, .y = 100});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
    EXPECT_EQ(s.run.heard("sfx_panned").size(), 1u);
}

// A piece in slot `slot` (the effect loop's index) shows and is tested on the frames whose
// counter's parity differs from the slot's; out of view it goes on the first of them.
TEST(BurstPieceBehaviour, APieceIsShownAndTestedOnAlternateFramesBySlotParity)
{
    for (u32 slot : {6u, 7u}) {
        SCOPED_TRACE(slot);
        Effects s;
        s.run.listen(kObjVisibleUpdate, "draw");
        const u32 rec = record_of(kPoolFx, slot);
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kKindPiece);
        put_byte(s.g, rec + kObjState, 1);
        put_byte(s.g, rec + kObjVisible, 1);  // what the stood-in draw leaves
        put_byte(s.g, kFxUpdateIndex, static_cast<u8>(slot));
        s.g.put_word(kPlayFrameCounter, 0x100);
        s.run.after_pools([&](u32) { s.g.put_word(kPlayFrameCounter, s.g.word(kPlayFrameCounter) + 1); });
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        std::vector<u32> drawn, want;
        for (const Heard& h : s.run.heard("draw"))
            drawn.push_back(h.frame);
        for (u32 f = 0; f < 6; ++f)
            if (((slot ^ (0x100 + f)) & 1) != 0)
                want.push_back(f);
        EXPECT_EQ(drawn, want);
        ASSERT_EQ(s.run.heard("mover").size(), 6u) << "its state's routine every frame";
        EXPECT_EQ(s.run.heard("mover")[0].a[0], rec);
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
    }
    // Out of view, with the game's own visibility: freed on the first frame it is tested.
    for (u32 slot : {6u, 7u}) {
        SCOPED_TRACE(slot);
        Effects s;
        const u32 rec = record_of(kPoolFx, slot);
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kKindPiece);
        put_byte(s.g, rec + kObjState, 1);
        s.g.put_half(rec + kObjXPixel, 400);
        put_byte(s.g, kFxUpdateIndex, static_cast<u8>(slot));
        s.g.put_word(kPlayFrameCounter, 0x100);
        s.run.after_pools([&](u32) { s.g.put_word(kPlayFrameCounter, s.g.word(kPlayFrameCounter) + 1); });
        s.run.watch(rec, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
        const u32 first = (slot & 1) != 0 ? 0 : 1;
        EXPECT_EQ(s.run.changes(rec, "in_use"), first == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {1, 0}}));
    }
}

// The random generator as the game's data describes it, for the test's own oracle.
u32 next_random(u32& state)
{
    const u32 t = (3u * state) >> 16;
    state = (t << 16) | ((state + t) & 0xFFFF);
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(state & 0xFFFF)));
}

TEST(BurstPieceBehaviour, APiecesStartTakesItsLookFromItsParameterAndThrowsItAtRandom)
{
    struct Case {
        u8 param;
        u32 seed;
    };
    const Case cases[] = {{4, 0x12345678}, {0, 0}, {5, 0xFFFFFFFF}, {1, 0x00010001}, {2, 0x7FFF8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        GameMachine g;
        put_item_data(g);
        const u32 rec = record_of(kPoolFx, 3);
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjParam, c.param);
        g.put_word(kRngState, c.seed);
        ASSERT_EQ(g.call(kFxBurstPieceStart, {rec}), End::Returned);
        u32 state = c.seed;
        const u32 flip = next_random(state) & 0xC0;
        const u32 r2 = next_random(state);
        const u32 m = (r2 & 0x7FFF) << 3;
        const u32 vx = (r2 & 0x8000) != 0 ? m : 0u - m;
        const u32 vy = 0x30000 + ((next_random(state) & 0x7FFF) << 3);
        EXPECT_EQ(byte_at(g, rec + kObjState), c.param + 1);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.param + 4);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), 3);
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), 2);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kPickupSlot);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kBank2Palette);
        EXPECT_EQ(byte_at(g, rec + kObjFlip), flip);
        EXPECT_EQ(g.word(rec + kObjVx), vx);
        EXPECT_EQ(g.word(rec + kObjVy), vy);
        EXPECT_EQ(g.word(rec + kObjAy), 0x4000u);
        EXPECT_EQ(g.word(kRngState), state) << "three draws";
    }
}

TEST(BurstPieceBehaviour, ThePiecesStartsResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    put_item_data(g);
    const u32 rec = record_of(kPoolFx, 3);
    const u32 seeds[] = {0x12345678, 0, 0xFFFFFFFF, 0x00010001};
    const auto run = [&](size_t i) {
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjParam, static_cast<u8>(i));
        g.put_word(kRngState, seeds[i]);
        EXPECT_EQ(g.call(kFxBurstPieceStart, {rec}), End::Returned);
        return g.bytes(rec, 64) + g.bytes(kRngState, 4);
    };
    EXPECT_EQ(check_resumes(g, {0x8012A38C, 0x8012A394, 0x8012A3A0, 0x8012A3C8}, std::size(seeds), run),
              std::vector<u32>{});
}

} // namespace
} // namespace gametest
