// The blinking timed object (effect kind 5) run in the effect pool by the behaviours' runner:
// its set-up with its sound, the opening animation waited for by its end mark, the hold for
// the time its record brings, the closing animation on alternate drawn frames and its end;
// its removal off screen with the spawn link cleared, tested only on frames of an even blink
// count; the vanish step's cost and the resume points of its routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/effect_kind_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindBlink = 5;
constexpr u32 kLinkByte = 0x80074F80;  // a stage spawn entry's byte the link word points at
constexpr u16 kBlinkSlotCode = 0x0345;
constexpr u16 kOpenFirst = 0x0010, kOpenLast = 0x0011, kHoldFrame = 0x0020, kGoFirst = 0x0030, kGoLast = 0x0031;

struct BlinkStage : EffectStage {
    BlinkStage(u8 opening_anim, u8 opening_steps, u8 vanish_steps)
    {
        put_words(g, kBlinkStateTable, {kBlinkObjInit, kBlinkObjHold, kBlinkObjVanish});
        run.set_kind(kRunEffectPool, kKindBlink, kBlinkObjUpdate);
        g.put_half(kBlinkSlot, kBlinkSlotCode);
        put_bank(g, kBlinkBank,
                 {two_frame_animation(opening_anim, kOpenFirst, opening_steps, kOpenLast, 2),
                  {kBlinkHoldAnim, {{kHoldFrame, 0, 0}}},
                  two_frame_animation(kBlinkVanishAnim, kGoFirst, vanish_steps, kGoLast, 3)});
        put_byte(g, kLinkByte, 1);
    }

    // A record as its spawner leaves it: the hold time and sub-state 0, its link, and leftovers
    // in the fields the set-up writes.
    u32 object(u8 param, u8 hold, i32 x)
    {
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kKindBlink, .param = param, .x = x, .y = 100, .flip = 0xC0});
        put_byte(g, rec + kObjSubState, 0);
        put_byte(g, rec + kBlinkHoldTime, hold);
        put_byte(g, rec + kBlinkCount, 0x55);
        g.put_word(rec + kObjVx, 0x00012345);
        g.put_word(rec + kObjVy, 0xFFFE0000);
        g.put_word(rec + kObjSpawnLink, kLinkByte);
        run.watch(rec, {kFieldInUse, kFieldState, kFieldSub2, kFieldAnim, kFieldX, kFieldY});
        return rec;
    }
};

struct LifeCase {
    const char* name;
    u8 param, hold, opening_steps, vanish_steps;
};

const LifeCase kLives[] = {
    {"parameter 250: opening animation 0", 250, 3, 2, 2},
    {"a hold of 1 ends in the first holding update", 1, 1, 1, 3},
    {"a hold of 0 lasts 256 updates", 4, 0, 3, 4},
    {"a longer opening, an odd closing", 1, 5, 4, 5},
};

// Updates counted from the set-up (0): the handler sees the end mark the step of the update
// before left, so the opening's end, reached after `opening_steps` steps, is taken up one
// update later; the hold counts `hold` updates from the next one; the closing frees the record
// in the update whose handler sees its end mark, after `vanish_steps` steps.
TEST(BlinkingTimedObjectBehaviour, ItOpensHoldsBlinksAndGoesAtClosedFormUpdates)
{
    for (const LifeCase& c : kLives) {
        SCOPED_TRACE(c.name);
        const u8 opening = static_cast<u8>(c.param + kBlinkOpeningBase);
        BlinkStage s(opening, c.opening_steps, c.vanish_steps);
        const u32 rec = s.object(c.param, c.hold, 100);
        const u32 held = c.opening_steps;
        const u32 closing = held + (c.hold == 0 ? 256 : c.hold);
        const u32 gone = closing + c.vanish_steps;
        ASSERT_TRUE(s.run.run({{gone + 3, 0}})) << s.run.failure();

        // obj_free clears the first bytes of the record it frees.
        EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 1}, {closing, 2}, {gone, 0}}));
        EXPECT_EQ(s.run.changes(rec, "sub2"), (Changes{{0, 0}, {held, 1}, {gone, 0}}));
        EXPECT_EQ(s.run.changes(rec, "anim"),
                  (Changes{{0, opening}, {held, kBlinkHoldAnim}, {closing, kBlinkVanishAnim}}));
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        EXPECT_EQ(s.run.changes(rec, "x"), (Changes{{0, 100}})) << "moved with no speed";
        EXPECT_EQ(s.run.changes(rec, "y"), (Changes{{0, 100}}));

        // Drawn every update up to the closing's start, then only with an even count: 2, 4, ...
        // including the update that frees it.
        std::vector<u32> want;
        for (u32 f = 0; f <= closing; ++f)
            want.push_back(f);
        for (u32 j = 2; j <= c.vanish_steps; j += 2)
            want.push_back(closing + j);
        EXPECT_EQ(s.drawn(rec), want);

        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kBlinkBank);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), kBlinkLayer);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kBlinkSlotCode);
        EXPECT_EQ(s.g.word(rec + kObjVx), 0u);
        EXPECT_EQ(s.g.word(rec + kObjVy), 0u);
        EXPECT_EQ(byte_at(s.g, rec + kBlinkCount), c.vanish_steps) << "counted from 0 in the closing";
        EXPECT_EQ(byte_at(s.g, kLinkByte), 1) << "its end frees it without the link";
        const std::vector<Heard>& sounds = s.run.heard("sfx_panned");
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].frame, 0u);
        EXPECT_EQ(sounds[0].a[0], rec);
        EXPECT_EQ(sounds[0].a[1], kSfxBlinkStart);
    }
}

struct AwayCase {
    const char* name;
    i32 x;
    u32 camera_away_after;  // the camera moves far off after this update (0: never)
    u32 gone;               // the update that frees it with its link (0: never)
    std::vector<u32> drawn;
};

// Opening 2 steps, hold 3: the closing starts in update 5 and would end in update 13.
TEST(BlinkingTimedObjectBehaviour, OffScreenItGoesWithItsLinkButOnlyOnEvenBlinkCounts)
{
    const AwayCase cases[] = {
        {"spawned off screen: gone in its first update", 400, 0, 0, {}},
        {"in the screen window, out of the drawing window: kept, never drawn", 360, 0, 99, {}},
        {"the view leaves in the holding: gone in the next update", 100, 3, 4, {0, 1, 2, 3}},
        {"the view leaves at the closing's start: kept through count 1, gone at 2", 100, 5, 7, {0, 1, 2, 3, 4, 5}},
        {"the view leaves at count 1: gone at 2", 100, 6, 7, {0, 1, 2, 3, 4, 5}},
        {"the view leaves at count 2: kept through 3, gone at 4", 100, 7, 9, {0, 1, 2, 3, 4, 5, 7}},
    };
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        BlinkStage s(kBlinkOpeningBase, 2, 8);
        const u32 rec = s.object(0, 3, c.x);
        if (c.camera_away_after != 0)
            s.run.after_pools([&](u32 frame) {
                if (frame == c.camera_away_after)
                    put_camera(s.g, 2000, 0);
            });
        ASSERT_TRUE(s.run.run({{12, 0}})) << s.run.failure();
        if (c.gone == 99) {
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
            EXPECT_EQ(byte_at(s.g, kLinkByte), 1);
        } else {
            EXPECT_EQ(s.run.changes(rec, "in_use"), c.gone == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {c.gone, 0}}));
            EXPECT_EQ(byte_at(s.g, kLinkByte), 0) << "its spawn entry may bring it back";
        }
        EXPECT_EQ(s.drawn(rec), c.drawn);
        EXPECT_EQ(s.run.heard("sfx_panned").size(), 1u) << "the sound starts before the test";
    }
}

// The vanish handler's way that does not free: its blocks less the three loads.
TEST(BlinkingTimedObjectBehaviour, TheVanishStepCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    const u32 rec = record_of(kPoolFx, 9);
    put_byte(g, rec + kObjInUse, 1);
    g.put_half(rec + kObjFrame, 0x0030);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kBlinkObjVanish, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012B868, 0x8012B884}, {0x8012B88C, 0x8012B89C}}) - 3);
    EXPECT_EQ(byte_at(g, rec + kBlinkCount), 2);
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
}

// The hold's two one-word entries, entered with the hold's frame open (ra at +16): the word
// with no effect goes on into the opening's end-mark test (sub-state up and animation 8 on the
// last frame, nothing before it); the word that loads animation 9 into the next state and the
// call of obj_anim_set with it.
TEST(BlinkingTimedObjectBehaviour, TheHoldsOneWordEntriesGoOnAsTheGuestWould)
{
    struct Case {
        const char* name;
        u32 entry;
        u8 state, sub;
        u16 frame;
        u8 state_after, sub_after;
        i32 anim; // the animation set, -1 none
    } const cases[] = {
        {"no effect, then the last frame", kBlinkObjHoldSlot, 1, 0, 0x8011, 1, 1, kBlinkHoldAnim},
        {"no effect, then a frame before it", kBlinkObjHoldSlot, 1, 0, 0x0011, 1, 0, -1},
        {"no effect, then the frame 0", kBlinkObjHoldSlot, 1, 0, 0x0000, 1, 0, -1},
        {"animation 9", kBlinkObjHoldAnim9, 1, 1, 0x0020, 2, 1, kBlinkVanishAnim},
        {"animation 9 from another state", kBlinkObjHoldAnim9, 5, 3, 0x8020, 6, 3, kBlinkVanishAnim},
    };
    GameMachine g;
    g.record_calls(kObjAnimSet);
    const u32 rec = record_of(kPoolFx, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.forget_calls();
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kObjSubState, c.sub);
        put_byte(g, rec + kBlinkHoldTime, 7);
        g.put_half(rec + kObjFrame, c.frame);
        g.put_word(kStack + 16, kSentinel);
        ASSERT_EQ(g.call(c.entry, {rec}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kObjState), c.state_after);
        EXPECT_EQ(byte_at(g, rec + kObjSubState), c.sub_after);
        EXPECT_EQ(byte_at(g, rec + kBlinkHoldTime), 7) << "the hold time untouched";
        const auto& calls = g.calls_of(kObjAnimSet);
        ASSERT_EQ(calls.size(), c.anim < 0 ? 0u : 1u);
        if (c.anim >= 0) {
            EXPECT_EQ(calls[0].a[0], rec);
            EXPECT_EQ(calls[0].a[1], static_cast<u32>(c.anim));
            EXPECT_EQ(calls[0].ra, kBlinkObjHoldExit);
        }
        EXPECT_EQ(g.r[29], kStack + 24) << "the frame released";
    }
}

TEST(BlinkingTimedObjectBehaviour, ItsRoutinesResumesLeaveWhatTheirStraightRunsLeave)
{
    struct Case {
        u8 state, sub, hold;
        u16 frame;
        i32 x;
    };
    const Case cases[] = {
        {0, 0, 3, 0x0000, 100},  {1, 0, 3, 0x8011, 100}, {1, 0, 3, 0x0010, 100}, {1, 1, 1, 0x0020, 100},
        {1, 1, 4, 0x0020, 100},  {2, 1, 0, 0x8031, 100}, {2, 1, 0, 0x0030, 100}, {1, 1, 2, 0x0020, 400},
    };
    BlinkStage s(kBlinkOpeningBase, 2, 2);
    const u32 rec = record_of(kPoolFx, 4);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kKindBlink);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kObjSubState, c.sub);
        put_byte(s.g, rec + kBlinkHoldTime, c.hold);
        s.g.put_half(rec + kObjFrame, c.frame);
        s.g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        s.g.put_half(rec + kObjYPixel, 100);
        s.g.put_word(rec + kObjSpawnLink, kLinkByte);
        put_byte(s.g, kLinkByte, 1);
        EXPECT_EQ(s.g.call(kBlinkObjUpdate, {rec}), End::Returned);
        return s.g.bytes(rec, 64) + s.g.bytes(kLinkByte, 1);
    };
    std::vector<u32> starts;
    for (u32 entry : {kBlinkObjUpdate, kBlinkObjShow, kBlinkObjInitLook, kBlinkObjHoldOpening, kBlinkObjVanishStore})
        for (u32 a : resume_rows_of(entry))
            starts.push_back(a);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
