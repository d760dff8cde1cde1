// The attached effect (kind 43) through the behaviours' runner on the effect pool, on a parent
// record the case moves frame by frame: its set-up from the test's variant entries, sitting on
// the parent (its flip byte copied for variant 0 only) until the parent goes, sets +85 or the
// script reaches an entry whose byte is set; the shimmer on odd frames facing the way the player
// faces; and the offset mirrored by the parent's facing, held while the script byte is set, for
// one pass of the animation. Positions are worked out here from the parent's moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/effect_pool_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/owner_bound_effect_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot123 = 0x1D80;
constexpr u8 kPalette123 = 0x3C;
constexpr u8 kKind = 43;
constexpr u32 kParent = kPoolP2.base + 96 * 7;

struct Variant {
    u8 anim, layer, state;
};
constexpr Variant kVariants[] = {{1, 3, 1}, {2, 4, 1}, {3, 5, 2}, {4, 6, 3}, {5, 2, 0}, {6, 7, 1}};

// The parent's moves: every frame 1.5 pixels right and half a pixel down, its flip byte
// turned over every third frame.
constexpr u32 kParentX0 = 0x00640000, kParentY0 = 0x00500000;
u32 parent_x(u32 frame) { return kParentX0 + 0x18000 * frame; }
u32 parent_y(u32 frame) { return kParentY0 + 0x8000 * frame; }
u8 parent_flip(u32 frame) { return (frame / 3) % 2 != 0 ? kFlipX : 0; }

struct AttachStage : EffectPoolStage {
    u32 counter0 = 0x200;

    AttachStage()
    {
        g.put_bytes(kParent, std::string(96, '\0'));
        run.set_kind(kRunEffectPool, kKind, kAttachedFx);
        put_words(g, kAttachedFxStates, {kAttachedFxSetUp, kAttachedFxSit, kAttachedFxShimmer, kAttachedFxOffset});
        for (u32 v = 0; v < std::size(kVariants); ++v)
            g.put_bytes(kAttachedFxVariants + 4 * v,
                        std::string{static_cast<char>(kVariants[v].anim), static_cast<char>(kVariants[v].layer),
                                    static_cast<char>(kVariants[v].state), '\x77'});
        g.put_half(kAttachedFxSlot, kSlot123);
        put_byte(g, kAttachedFxPalette, kPalette123);
        put_scripts(g, kAttachedFxBank,
                    {ticking(1, 0x10, 6), ticking(2, 0x20, 6), ticking(3, 0x30, 6), ticking(4, 0x40, 5, {0, 0, 7, 0, 0}),
                     ticking(5, 0x50, 3), ticking(6, 0x60, 5, {0, 0, 9})});
        g.put_word(kPlayFrameCounter, counter0);
        put_byte(g, kPlayerRecord + kObjInUse, 1);
        put_byte(g, kParent + kObjInUse, 1);
        place_parent(0);
        // After frame f the counter and the parent move on to what frame f + 1 sees.
        run.after_pools([this](u32 f) {
            g.put_word(kPlayFrameCounter, counter0 + f + 1);
            place_parent(f + 1);
        });
    }
    void place_parent(u32 frame)
    {
        g.put_word(kParent + kObjX, parent_x(frame));
        g.put_word(kParent + kObjY, parent_y(frame));
        put_byte(g, kParent + kObjFlip, parent_flip(frame));
    }
    u32 spawn(u8 variant, u8 flip = 0x80)
    {
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kKind, .param = variant, .x = 10, .y = 10, .flip = flip});
        g.put_word(rec + kObjParent, kParent);
        run.watch(rec, {kFieldInUse, kFieldState, kFieldXFixed, kFieldYFixed, kFieldFlip, kFieldFrame});
        return rec;
    }
};

TEST(AttachedEffect43Behaviour, TheSetUpTakesBank123AndItsVariantsEntryWithoutSteppingOrDrawing)
{
    for (u8 v = 0; v < std::size(kVariants); ++v) {
        SCOPED_TRACE(int(v));
        AttachStage s;
        const u32 rec = s.spawn(v, 0x80);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kAttachedFxBank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlot123);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kPalette123);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), kVariants[v].layer);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), kVariants[v].anim);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), kVariants[v].state);
        EXPECT_EQ(s.g.half(rec + kObjFrame), 0x10 * kVariants[v].anim) << "the script's first entry";
        EXPECT_EQ(s.g.word(rec + kObjX), 10u << 16) << "not placed";
        EXPECT_FALSE(s.drawn.drawn(0, rec));
    }
    // A variant whose state is 0 sets up again every frame and is never drawn.
    AttachStage s;
    const u32 rec = s.spawn(4);
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.series(rec, "state"), (std::vector<i64>{0, 0, 0, 0}));
    EXPECT_EQ(s.run.series(rec, "frame"), (std::vector<i64>{0x50, 0x50, 0x50, 0x50}));
    for (u32 f = 0; f < 4; ++f)
        EXPECT_FALSE(s.drawn.drawn(f, rec));
}

TEST(AttachedEffect43Behaviour, SittingOnItsParentItGoesWithTheParentItsByte85OrAMarkedScriptEntry)
{
    enum class Ending { None, ParentFree, Parent85, ScriptByte };
    struct Case {
        const char* name;
        u8 variant;
        Ending end;
        u32 at;    // the first frame that meets the change
        u32 gone;  // 0: still there after frame 9
    } const cases[] = {
        {"variant 0 follows and copies the flip", 0, Ending::None, 0, 0},
        {"variant 1 keeps its own flip", 1, Ending::None, 0, 0},
        {"the parent freed", 0, Ending::ParentFree, 4, 4},
        {"the parent's +85", 1, Ending::Parent85, 2, 2},
        {"freed by the script byte, before stepping on", 5, Ending::ScriptByte, 0, 3},
        {"the parent freed at once", 1, Ending::ParentFree, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttachStage s;
        const u32 rec = s.spawn(c.variant, 0x80);
        s.at_frame(c.at, [&] {
            if (c.end == Ending::ParentFree)
                put_byte(s.g, kParent + kObjInUse, 0);
            else if (c.end == Ending::Parent85)
                put_byte(s.g, kParent + kParentGone, 1);
        });
        ASSERT_TRUE(s.run.run({{10, 0}})) << s.run.failure();
        const u32 last = c.gone == 0 ? 9 : c.gone;
        for (u32 f = 1; f <= last; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(s.run.value(f, rec, "x16"), static_cast<i32>(parent_x(f))) << "placed, also when freed";
            EXPECT_EQ(s.run.value(f, rec, "y16"), static_cast<i32>(parent_y(f)));
            EXPECT_EQ(s.run.value(f, rec, "flip"), c.variant == 0 ? parent_flip(f) : 0x80);
            EXPECT_EQ(s.drawn.drawn(f, rec), f != c.gone);
            if (f != c.gone) {
                const u8 anim = kVariants[c.variant].anim;
                EXPECT_EQ(s.run.value(f, rec, "frame") & 0xFFF, 0x10 * anim + (f % 6)) << "stepped once a frame";
            }
        }
        if (c.gone == 0) {
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
        } else {
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {c.gone, 0}}));
        }
    }
}

TEST(AttachedEffect43Behaviour, TheShimmerSitsAPixelRightOnOddFramesFacingLikeThePlayer)
{
    enum class Ending { None, ParentFree, Parent85, PlayerGone };
    struct Case {
        const char* name;
        u32 counter0;
        u8 player_flip;
        Ending end;
        u32 at;
    } const cases[] = {
        {"from an even counter", 0x200, kFlipX, Ending::None, 0},
        {"from an odd counter", 0x201, 0, Ending::None, 0},
        {"the parent freed", 0x200, kFlipX, Ending::ParentFree, 3},
        {"the parent's +85", 0x201, 0, Ending::Parent85, 5},
        {"the player's in-use byte 0", 0x200, 0xC0, Ending::PlayerGone, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttachStage s;
        s.counter0 = c.counter0;
        s.g.put_word(kPlayFrameCounter, c.counter0);
        put_byte(s.g, kPlayerRecord + kObjFlip, c.player_flip);
        const u32 rec = s.spawn(2, 0);
        s.g.put_word(rec + kObjX, 0x000AABCD);
        s.at_frame(c.at, [&] {
            if (c.end == Ending::ParentFree)
                put_byte(s.g, kParent + kObjInUse, 0);
            else if (c.end == Ending::Parent85)
                put_byte(s.g, kParent + kParentGone, 2);
            else if (c.end == Ending::PlayerGone)
                put_byte(s.g, kPlayerRecord + kObjInUse, 0);
        });
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        const u32 gone = c.end == Ending::None ? 0 : c.at;
        const u32 last = gone == 0 ? 7 : gone;
        for (u32 f = 1; f <= last; ++f) {
            SCOPED_TRACE(f);
            const u32 x = ((parent_x(f) >> 16) + ((c.counter0 + f) & 1)) << 16 | 0xABCD;
            EXPECT_EQ(s.run.value(f, rec, "x16"), static_cast<i32>(x)) << "the integer part only";
            EXPECT_EQ(s.run.value(f, rec, "y16"), static_cast<i32>(parent_y(f)));
            EXPECT_EQ(s.run.value(f, rec, "flip"), c.player_flip);
            EXPECT_EQ(s.drawn.drawn(f, rec), f != gone);
        }
        if (gone != 0) {
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        }
    }
}

TEST(AttachedEffect43Behaviour, TheOffsetFollowsTheParentsFacingHeldWhileTheScriptByteIsSet)
{
    struct Case {
        u32 dx, dy;
        bool parent_gone;  // never tested: freeing it changes nothing
    } const cases[] = {{0x80000, 0, false}, {0x80000, 0xFFF00000, true}, {0xFFFC8000, 0x00030000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.dx << " " << c.dy);
        AttachStage s;
        const u32 rec = s.spawn(3, 0);
        s.g.put_word(rec + kObjVx, c.dx);
        s.g.put_word(rec + kObjVy, c.dy);
        if (c.parent_gone)
            put_byte(s.g, kParent + kObjInUse, 0);
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        // The script byte is 7 on entry 2, current in frame 3 (before that frame's step): the
        // frame keeps frame 2's place and flip. Freed at frame 4, when the last entry shows.
        const auto placed = [&](u32 f) {
            const u32 x = (parent_flip(f) & kFlipX) != 0 ? parent_x(f) - c.dx : parent_x(f) + c.dx;
            return std::pair<i64, i64>{static_cast<i32>(x), static_cast<i32>(parent_y(f) + c.dy)};
        };
        for (u32 f = 1; f <= 4; ++f) {
            SCOPED_TRACE(f);
            const u32 from = f == 3 ? 2 : f;
            EXPECT_EQ(s.run.value(f, rec, "x16"), placed(from).first);
            EXPECT_EQ(s.run.value(f, rec, "y16"), placed(from).second);
            EXPECT_EQ(s.run.value(f, rec, "flip"), parent_flip(from));
            EXPECT_EQ(s.drawn.drawn(f, rec), f != 4);
        }
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {4, 0}}));
    }
}

} // namespace
} // namespace gametest
