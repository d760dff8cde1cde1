// The tethered riser (effect kind 25), run in the effect pool by the behaviours' runner with its
// kind-32 parent in the main pool moved by the case: tied, it sits on the parent's point and
// sounds every eighth frame; at the parent's state 2 it rises, faster by 0x4000 a frame up to
// 4 pixels, until it leaves the screen; it goes when its parent is freed, changes kind or holds
// another object, unless it rises already. Other variants play the animation their +2 picks and
// go at its last frame, the update then going on with the cleared record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/spark_effect_stage.h"
#include "translated_game/spark_effect_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindTether = 25;
constexpr u16 kSlot67 = 0x0655;
constexpr u8 kPalette67 = 0x61;
constexpr u8 kPlayAnims[4] = {6, 5, 3, 2};

struct Tether : SmallEffectStage {
    u32 parent = record_of(kPoolMain, 2);
    u32 obj = 0;

    Tether(u8 variant = 0, u8 pick = 0)
    {
        run.set_kind(kRunEffectPool, kKindTether, kTetherUpdate);
        g.put_word(kTetherStates, kTetherStart);
        g.put_word(kTetherStates + 4, kTetherFollow);
        g.put_word(kTetherStates + 8, kTetherRise);
        for (u32 i = 0; i < 4; ++i)
            put_byte(g, kTetherAnims + i, kPlayAnims[i]);
        g.put_half(kBank67Slot, kSlot67);
        put_byte(g, kBankPaletteTable + kBank67, kPalette67);
        anims.put(kBank67, 1, looped_frames(2, 30));
        for (u8 a : kPlayAnims)
            anims.put(kBank67, a, looped_frames(3, 2));
        put_byte(g, parent + kObjInUse, 1);
        put_byte(g, parent + kObjKind, kTetherParentKind);
        put_byte(g, parent + kObjState, 1);
        g.put_word(parent + kObjX, 0x00648000);  // 100.5
        g.put_word(parent + kObjY, 0x00784000);  // 120.25
        obj = run.spawn(kRunEffectPool, {.kind = kKindTether, .param = variant, .x = 5, .y = 5});
        put_byte(g, obj + kObjSubState, pick);
        g.put_word(obj + kObjTetherParent, parent);
        g.put_word(parent + kObjHeldObject, obj);
        g.put_word(obj + kObjVy, 0x12345);
        g.put_word(obj + kObjAy, 0x777);
        run.listen(kSfxPlayPanned, "sfx");
        run.watch(obj, {kFieldInUse, kFieldState, kFieldXFixed, kFieldYFixed, kFieldVy});
    }
};

// What a case does to the parent after the pools of a frame (so that the next frame sees it).
struct Event {
    u32 frame;
    enum What { Move, Rise, Free, OtherKind, HoldOther, RiseAndHoldOther } what;
};

void play(Tether& s, const std::vector<Event>& events)
{
    s.run.after_pools([&s, events](u32 f) {
        for (const Event& e : events) {
            if (e.what == Event::Move)
                s.g.put_word(s.parent + kObjX, s.g.word(s.parent + kObjX) + 0x18000);
            if (e.frame != f)
                continue;
            switch (e.what) {
            case Event::Move: break;
            case Event::Rise: put_byte(s.g, s.parent + kObjState, kTetherRising); break;
            case Event::Free: put_byte(s.g, s.parent + kObjInUse, 0); break;
            case Event::OtherKind: put_byte(s.g, s.parent + kObjKind, 31); break;
            case Event::HoldOther: s.g.put_word(s.parent + kObjHeldObject, s.obj + 64); break;
            case Event::RiseAndHoldOther:
                put_byte(s.g, s.parent + kObjState, kTetherRising);
                s.g.put_word(s.parent + kObjHeldObject, s.obj + 64);
                break;
            }
        }
    });
}

TEST(TetheredRiserBehaviour, TiedItSitsOnItsParentAndSoundsEveryEighthFrame)
{
    Tether s;
    play(s, {{0, Event::Move}});
    ASSERT_TRUE(s.run.run({{30, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, s.obj + kObjAnimBank), kBank67);
    EXPECT_EQ(s.g.half(s.obj + kObjVramSlot), kSlot67);
    EXPECT_EQ(byte_at(s.g, s.obj + kObjPalette), kPalette67);
    EXPECT_EQ(byte_at(s.g, s.obj + kObjDrawLayer), kTetherTiedLayer);
    EXPECT_EQ(byte_at(s.g, s.obj + kObjAnimNumber), 1);
    EXPECT_EQ(byte_at(s.g, s.obj + kObjVisible), 1);
    EXPECT_EQ(s.run.changes(s.obj, "state"), (Changes{{0, 1}}));
    EXPECT_EQ(s.run.value(0, s.obj, "vy"), 0) << "the start clears the speeds";
    EXPECT_EQ(s.g.word(s.obj + kObjAy), 0u);
    // From frame 1 on, the parent's words as the frame before left them (it moves 1.5 a frame).
    EXPECT_EQ(s.run.value(0, s.obj, "x16"), 5 << 16);
    for (u32 f = 1; f < 30; ++f) {
        EXPECT_EQ(s.run.value(f, s.obj, "x16"), 0x00648000 + 0x18000 * static_cast<i64>(f)) << f;
        EXPECT_EQ(s.run.value(f, s.obj, "y16"), 0x00784000) << f;
    }
    std::vector<Heard> want;
    for (u32 f : {8u, 16u, 24u})
        want.push_back({f, {s.obj, kTetherSound, 0, 0}});
    EXPECT_EQ(s.run.heard("sfx"), want);
    EXPECT_EQ(s.run.changes(s.obj, "in_use"), (Changes{{0, 1}}));
}

// The rise: vy 0x4000, 0x8000, ... each frame, the move before the limit, so that the frame
// that first passes 0x40000 still moves by 0x44000; then held. Freed off screen.
TEST(TetheredRiserBehaviour, AtTheParentsState2ItRisesUntilItLeavesTheScreen)
{
    struct Case {
        const char* name;
        std::vector<Event> events;
    } const cases[] = {
        {"the parent rises at frame 5", {{4, Event::Rise}}},
        {"the parent rises and lets go in one frame: it survives", {{4, Event::RiseAndHoldOther}}},
        {"the parent freed after the rise began", {{4, Event::Rise}, {7, Event::Free}}},
        {"the parent of another kind after", {{4, Event::Rise}, {6, Event::OtherKind}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tether s;
        play(s, c.events);
        ASSERT_TRUE(s.run.run({{60, 0}})) << s.run.failure();
        // Frame 5 begins it; moves from frame 6 on.
        EXPECT_EQ(s.run.value(5, s.obj, "state"), kTetherRising);
        EXPECT_EQ(s.run.value(5, s.obj, "vy"), 0);
        i64 y = 0x00784000, vy = 0, ay = -0x4000;
        u32 freed = 0;
        for (u32 f = 6; f < 60 && freed == 0; ++f) {
            vy -= ay;
            y -= vy;
            if (vy > 0x40000) {
                vy = 0x40000;
                ay = 0;
            }
            if ((y >> 16) <= -56) {
                freed = f;
                break;
            }
            EXPECT_EQ(s.run.value(f, s.obj, "y16"), y) << f;
            EXPECT_EQ(s.run.value(f, s.obj, "vy"), vy) << f;
            EXPECT_EQ(s.run.value(f, s.obj, "x16"), 0x00648000) << f;
        }
        EXPECT_EQ(s.run.value(22, s.obj, "vy"), 0x40000);
        ASSERT_NE(freed, 0u);
        EXPECT_EQ(s.run.changes(s.obj, "in_use"), (Changes{{0, 1}, {freed, 0}}));
        // The sound count runs on unbroken through the rise.
        std::vector<u32> sounded;
        for (const Heard& h : s.run.heard("sfx"))
            sounded.push_back(h.frame);
        std::vector<u32> want;
        for (u32 f = 8; f < freed; f += 8)
            want.push_back(f);
        if (freed % 8 == 0)
            want.push_back(freed);
        EXPECT_EQ(sounded, want);
    }
}

TEST(TetheredRiserBehaviour, TiedItGoesWhenItsParentLetsGo)
{
    struct Case {
        const char* name;
        Event event;
        bool follows;  // its handler took the parent's words in the frame it went
    } const cases[] = {
        {"the parent holds another object", {2, Event::HoldOther}, true},
        {"the parent freed", {2, Event::Free}, false},
        {"the parent of another kind", {2, Event::OtherKind}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tether s;
        play(s, {{0, Event::Move}, c.event});
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(s.obj, "in_use"), (Changes{{0, 1}, {3, 0}}));
        const i64 x3 = 0x00648000 + 0x18000 * (c.follows ? 3 : 2);
        EXPECT_EQ(static_cast<i32>(s.g.word(s.obj + kObjX)), x3);
        EXPECT_EQ(byte_at(s.g, s.obj + kObjTetherCount), kTetherSoundCount - 3) << "still counting";
    }
    // A parent of another kind from the start: gone in the first frame.
    Tether s;
    put_byte(s.g, s.parent + kObjKind, 33);
    ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(s.obj, "in_use"), (Changes{{0, 0}}));
}

// A played variant: the animation +2 picks on layer 3, freed by its handler at the last frame;
// the update goes on with the cleared record, drawing it while its old parent holds it, else
// freeing it once more.
TEST(TetheredRiserBehaviour, APlayedVariantGoesAtItsLastFrame)
{
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        Tether s(3, 2);
        if (!held)
            s.g.put_word(s.parent + kObjHeldObject, 0);
        u32 frees = 0;
        s.run.listen(kObjFree, "free", 0, [&](CPUState* ctx) {
            const u32 r = ctx->gpr[kRegA0];
            for (u32 b = 0; b < 6; ++b)
                put_byte(s.g, r + b, 0);
            s.g.put_word(r + kObjSpawnLink, 0);
            put_byte(s.g, r + kObjParam, 0);
            ++frees;
        });
        s.run.listen(kObjVisibleUpdate, "draw");
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, s.obj + kObjAnimNumber), kPlayAnims[2]);
        EXPECT_EQ(byte_at(s.g, s.obj + kObjDrawLayer), kTetherPlayLayer);
        // Set at frame 0 (0x100, 2 ticks), stepped each frame: the last frame (0x8300) from
        // frame 3, which the handler of frame 4 sees.
        EXPECT_EQ(s.run.changes(s.obj, "in_use"), (Changes{{0, 1}, {4, 0}}));
        EXPECT_EQ(frees, held ? 1u : 2u);
        std::vector<u32> drawn;
        for (const Heard& h : s.run.heard("draw"))
            drawn.push_back(h.frame);
        EXPECT_EQ(drawn, held ? (std::vector<u32>{0, 1, 2, 3, 4}) : (std::vector<u32>{0, 1, 2, 3}));
        EXPECT_TRUE(s.run.heard("sfx").empty());
    }
}

TEST(TetheredRiserBehaviour, ResumesLeaveWhatTheStraightRunLeaves)
{
    struct Case {
        u8 variant;
        Event::What what;
        u32 at;
    } const cases[] = {{0, Event::Rise, 3}, {0, Event::HoldOther, 2}, {0, Event::Free, 2}, {1, Event::Move, 0},
                       {0, Event::OtherKind, 1}};
    Tether s;
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(s.obj, std::string(64, '\0'));
        put_byte(s.g, s.obj + kObjInUse, 1);
        put_byte(s.g, s.obj + kObjKind, kKindTether);
        put_byte(s.g, s.obj + kObjParam, c.variant);
        put_byte(s.g, s.obj + kObjSubState, 1);
        s.g.put_word(s.obj + kObjTetherParent, s.parent);
        put_byte(s.g, s.parent + kObjInUse, 1);
        put_byte(s.g, s.parent + kObjKind, kTetherParentKind);
        put_byte(s.g, s.parent + kObjState, 1);
        s.g.put_word(s.parent + kObjY, 0x00A00000);
        s.g.put_word(s.parent + kObjHeldObject, s.obj);
        std::string left;
        for (u32 f = 0; f < 24; ++f) {  // the rise held from its 17th frame
            if (f == c.at) {
                if (c.what == Event::Rise)
                    put_byte(s.g, s.parent + kObjState, kTetherRising);
                if (c.what == Event::HoldOther)
                    s.g.put_word(s.parent + kObjHeldObject, 0);
                if (c.what == Event::Free)
                    put_byte(s.g, s.parent + kObjInUse, 0);
                if (c.what == Event::OtherKind)
                    put_byte(s.g, s.parent + kObjKind, 1);
            }
            EXPECT_EQ(s.g.call(kTetherUpdate, {s.obj}), End::Returned);
            left += s.g.bytes(s.obj, 64);
        }
        return left;
    };
    for (u32 routine : {kTetherUpdate, kTetherStart, kTetherFollow, kTetherRise})
        EXPECT_EQ(check_resumes(s.g, resume_rows_of(routine), std::size(cases), run), std::vector<u32>{}) << routine;
}

// Ways with loads untimed: a played variant's handler short of its last frame (the first
// block, the frame test and the short close: 15 instructions, four loads), and its update with
// the handler and the callees stood in (the state call, the step, the state test, the variant
// test, the visibility call and the close: 33 instructions, eight loads).
TEST(TetheredRiserBehaviour, APlayedVariantsWayCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    const u32 rec = record_of(kPoolFx, 0);
    put_byte(g, rec + kObjParam, 2);
    put_byte(g, rec + kObjState, 1);
    g.put_half(rec + kObjFrame, 0x100);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kTetherFollow, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012CEB8, 0x8012CED0}, {0x8012CF5C, 0x8012CF70}, {0x8012CF78, 0x8012CF88}}) - 4);
    constexpr u32 kHandler = 0x80076F10;
    g.record_calls(kHandler);
    g.put_word(kTetherStates + 4, kHandler);
    g.record_calls(kObjAnimStep);
    g.record_calls(kObjVisibleUpdate);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kTetherUpdate, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012CD28, 0x8012CD7C}, {0x8012CD90, 0x8012CDA0}, {0x8012CDF0, 0x8012CE10}}) - 8);
    EXPECT_EQ(g.calls_of(kHandler).size(), 2u);
    EXPECT_EQ(g.calls_of(kHandler)[0].a[0], rec);
}

// The entry at the free's delay-slot word, inside the update's frame (s0 at +16, s1 at +20, ra at
// +24) with s0 the record: a0 set to it and the frame closed, with no free made.
TEST(TetheredRiserBehaviour, TheFreesDelaySlotEntryOnlyClosesTheFrame)
{
    GameMachine g;
    g.record_calls(kObjFree);
    g.record_calls(kObjVisibleUpdate);
    const u32 rec = record_of(kPoolFx, 5);
    put_byte(g, rec + kObjInUse, 1);
    g.put_word(kStack + 16, 0x5A5A0016);
    g.put_word(kStack + 20, 0x5A5A0017);
    g.put_word(kStack + 24, kSentinel);
    g.r[16] = rec;
    ASSERT_EQ(g.call(kTetherFreeSlot, {0x11111111}), End::Returned);
    EXPECT_TRUE(g.calls_of(kObjFree).empty());
    EXPECT_TRUE(g.calls_of(kObjVisibleUpdate).empty());
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
    EXPECT_EQ(g.r[4], rec) << "a0 as the delay slot sets it";
    EXPECT_EQ(g.r[16], 0x5A5A0016u);
    EXPECT_EQ(g.r[17], 0x5A5A0017u);
    EXPECT_EQ(g.r[29], kStack + 32);
}

} // namespace
} // namespace gametest
