// The walker kind's frame routine, its start by the spawn byte and the ledge walker's two hit
// zones, run frame by frame through the behaviours' runner: the fields each form starts with,
// the form's routine it hands on to, each zone's life lowered by the game's own shots test
// over a damage row the test lays, the effects thrown at the heights the zones' ends give and
// the release outside the widened window.
#include <gtest/gtest.h>

#include "tests/translated_game/walker_stage.h"

namespace gametest {
namespace {

using namespace game;

// Two frames decide each case: the first runs the start through the state table's entry 0, the
// second runs the routine of whichever state that start wrote. Checking the fields between the two
// frames matters, since the form's own routine may change them as soon as it runs.
TEST(WalkerKindBehaviour, StartsEachFormByItsSpawnByte)
{
    struct Case {
        const char* name;
        u8 param, flip;
        u8 state, layer, anim;
        i32 vx, vy;
        u8 life, damage;
        u32 hitbox, probe;
        // The flip byte once the start is done: the flyer's kFlipX is cleared, while the walker
        // and the shots keep what they were spawned with.
        u8 flip_after;
        const char* form;  // the double its state's routine is, "" for the walker
    };
    // The shot's direction comes from the flip byte being non-zero, not from kFlipX itself: kFlipX
    // and kFlipY alone both give vx 0x20000, and 0 gives -0x20000. Spawn bytes 128 and 5 must lead
    // to the same form, which shows the shot is the fallback and not tied to one value.
    const Case cases[] = {
        {"the walker", 0, kFlipX, kWalkerStateWalker, 6, 0, 0, 0, 0, kWalkerDamage, 0, kWalkerProbeBox, kFlipX, ""},
        {"the flyer", 1, kFlipX, kWalkerStateTracker, 7, 2, -0x10000, 0x4000, 6, kWalkerDamage, kWalkerContactBox, 0, 0,
         "tracker"},
        {"the shot facing +x", 128, kFlipX, kWalkerStateShot, 5, 4, 0x20000, 0, 2, 3, kWalkerShotBox, kWalkerShotBox,
         kFlipX, "burst_shot"},
        {"the shot facing -x", 128, 0, kWalkerStateShot, 5, 4, -0x20000, 0, 2, 3, kWalkerShotBox, kWalkerShotBox, 0,
         "burst_shot"},
        {"any other byte, flipped in y alone", 5, kFlipY, kWalkerStateShot, 5, 4, 0x20000, 0, 2, 3, kWalkerShotBox,
         kWalkerShotBox, kFlipY, "burst_shot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w;
        // The doubles have to be in place before the first frame, because the second one already
        // dispatches to them. The walker's own routine is left real, so its case is judged by the
        // record instead.
        w.stand_in_forms();
        const u32 rec = w.fresh(c.param, 100, kWalkerRestY, c.flip);
        ASSERT_TRUE(w.frames(1)) << w.s.run.failure();
        GameMachine& g = w.s.g;
        EXPECT_EQ(byte_at(g, rec + kObjState), c.state);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), c.layer);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), c.anim);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVx)), c.vx);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), c.vy);
        EXPECT_EQ(byte_at(g, rec + kObjLife), c.life);
        EXPECT_EQ(byte_at(g, rec + kObjContactDamage), c.damage);
        EXPECT_EQ(g.word(rec + kObjHitbox), c.hitbox);
        EXPECT_EQ(g.word(rec + kObjProbeBox), c.probe);
        EXPECT_EQ(byte_at(g, rec + kObjFlip), c.flip_after);
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), kWalkerBank);
        EXPECT_EQ(byte_at(g, rec + kObjDamageClass), kWalkerRow);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kWalkerVramSlot);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kWalkerPalette);
        EXPECT_EQ(byte_at(g, rec + kObjKindPalette), kWalkerPalette);
        // kObjLife is 0 for this form, as the table expects; its life is kept in two counters, one
        // for each hit zone.
        if (c.param == 0) {
            EXPECT_EQ(byte_at(g, rec + kObjFirstLife), kWalkerFirstLife);
            EXPECT_EQ(byte_at(g, rec + kObjSecondLife), kWalkerSecondLife);
        }
        if (c.param == 1) {
            EXPECT_EQ(byte_at(g, rec + kObjCountdown), 37);
        }
        // The next frame runs the form's own routine.
        ASSERT_TRUE(w.frames(1)) << w.s.run.failure();
        // An empty name means no double to ask: the real ledge walker ran, and its first step
        // moved the sub-state from 0 to 1.
        if (c.form[0] == '\0') {
            EXPECT_EQ(byte_at(g, rec + kObjSubState), 1);  // the walker's first sub-state
        } else {
            // An assertion rather than an expectation, since the next lines index entry 0. Frames
            // count on over both runs from 0, so the second call of frames(1) is frame 1.
            ASSERT_EQ(w.s.run.heard(c.form).size(), 1u);
            EXPECT_EQ(w.s.run.heard(c.form)[0].frame, 1u);
            EXPECT_EQ(w.s.run.heard(c.form)[0].a[0], rec);
        }
    }
}

// Three frames are run: frame 0 passes without a hit, frame 1 takes the shots or the touch, and
// frame 2 shows what the hit left behind. Most values are read from the runner's record of frame
// 1, because by the end the palette has been restored.
TEST(WalkerKindBehaviour, EachZoneTakesItsOwnLife)
{
    struct Case {
        const char* name;
        u8 first_before, damage;
        bool player_over;
        // After the frame of the hit (frame 1); a zone's life is kept back only when the next
        // step follows (the first's by the second zone's test, the second's by the touch).
        u8 state, first, second, life;
        bool freed;
        std::vector<i32> effect_dy;  // the effects' heights from the walker's
        u32 bursts, groups;
        u8 player_life;
    };
    // With lives 8 and 6, damage 3 leaves 5 and 3, and kObjLife holds the last zone's 3. Damage 8
    // ends the first zone, yet its counter still reads 8 because the result is not stored back.
    // With 20 and 6, damage 6 stores 14 for the first zone, then ends the second, whose counter
    // stays at 6 while kObjLife reads 0.
    const Case cases[] = {
        {"both zones lowered in one frame", kWalkerFirstLife, 3, false, kWalkerStateWalker, 5, 3, 3, false, {}, 0, 0,
         kEnemyPlayerLife},
        {"repelled: a flash alone", kWalkerFirstLife, 129, false, kWalkerStateWalker, 8, 6, 6, false, {}, 0, 0,
         kEnemyPlayerLife},
        {"the first zone's end: the flyer, the second zone untested", kWalkerFirstLife, 8, true, kWalkerStateDiver, 8, 6,
         6, false, {16}, 1, 1, kEnemyPlayerLife},
        {"the second zone's end: two sets of effects and release (obj_free clears the state)", 20, 6, false, 0, 14, 6,
         0, true, {16, -14}, 2, 1, kEnemyPlayerLife},
        {"no shot: the touch on the player", kWalkerFirstLife, kDamageNoEffect, true, kWalkerStateWalker, 8, 6, 6, false,
         {}, 0, 0, kEnemyPlayerLife - kWalkerDamage},
    };
    constexpr i32 kX = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w;
        w.stand_in_forms();
        // The row is the one walker() puts in the record's damage class, so both zones take the
        // same damage from it.
        w.s.damage_row(kWalkerRow, c.damage);
        if (c.damage != kDamageNoEffect)
            w.s.shot_for_one_frame(kX, kWalkerRestY, 1, 2);  // one for each zone
        if (c.player_over)
            w.s.place_player(kX, kWalkerRestY);
        // Sub-state 1 skips the start, so the fields are those walker() writes, and the first life
        // can be replaced below for the case that needs 20.
        const u32 rec = w.walker(1, kX);
        put_byte(w.s.g, rec + kObjByte3, 1);
        put_byte(w.s.g, rec + kObjCountdown, 200);  // waiting throughout
        put_byte(w.s.g, rec + kObjFirstLife, c.first_before);
        // The player stands on the walker from the beginning, so without the guard the touch would
        // already land in frame 0 and the frame 1 values would not be those of a single event.
        if (c.player_over)
            put_byte(w.s.g, kPlayerRecord + kPlayerHitGuard, 1);  // no touch in frame 0
        // The guard is lifted once frame 0's pools have run, which makes frame 1 the first in
        // which a touch can count. In the first zone's end the player is also in reach, and an
        // unchanged player life shows that the touch is skipped.
        w.s.run.after_pools([&](u32 f) {
            if (f == 0)
                put_byte(w.s.g, kPlayerRecord + kPlayerHitGuard, 0);
        });
        ASSERT_TRUE(w.frames(3)) << w.s.run.failure();
        EXPECT_EQ(w.s.run.value(1, rec, "in_use"), c.freed ? 0 : 1);
        EXPECT_EQ(w.s.run.value(1, rec, "state"), c.state);
        EXPECT_EQ(w.s.run.value(1, rec, "first"), c.first);
        EXPECT_EQ(w.s.run.value(1, rec, "second"), c.second);
        EXPECT_EQ(w.s.run.value(1, rec, "life"), c.life);
        EXPECT_EQ(byte_at(w.s.g, kPlayerRecord + kObjLife), c.player_life);
        const bool hit = c.damage != kDamageNoEffect;
        // A released record is left out, as its palette no longer belongs to a walker.
        if (!c.freed) {
            // A hit flashes the palette for its frame; the next frame's start restores it.
            EXPECT_EQ(w.s.run.value(1, rec, "palette"), hit ? 0 : kWalkerPalette);
            EXPECT_EQ(w.s.run.value(2, rec, "palette"), kWalkerPalette);
        }
        // An empty height list requires an empty effects pool, so stray effects fail too. For the
        // second zone's end the heights are 135 + 16 = 151 and 135 - 14 = 121, the latter after
        // the move of 30 up.
        std::vector<PoolRecord> expected_fx;
        for (const i32 dy : c.effect_dy)
            expected_fx.push_back({kX, kWalkerRestY + dy, 0, 0});
        EXPECT_EQ(records_in(w.s.g, kPoolFx), expected_fx);
        EXPECT_EQ(w.s.run.heard("burst").size(), c.bursts);
        EXPECT_EQ(w.s.run.heard("group").size(), c.groups);
        // Whichever zone ended, each call must come in the frame of the hit and name the walker's
        // record first.
        for (const char* name : {"burst", "group"})
            for (const Heard& h : w.s.run.heard(name)) {
                EXPECT_EQ(h.frame, 1u);
                EXPECT_EQ(h.a[0], rec);
                EXPECT_EQ(h.a[1], 0u);
            }
        if (c.state == kWalkerStateDiver) {
            // 16 down for the effects, 30 up: 14 above where the frame began; the flyer's start.
            EXPECT_EQ(w.s.run.value(1, rec, "y"), kWalkerRestY - 14);
            EXPECT_EQ(w.s.run.value(1, rec, "layer"), 3);
            EXPECT_EQ(w.s.run.value(1, rec, "anim"), 2);
            EXPECT_EQ(w.s.run.value(1, rec, "sub2"), 0);
            EXPECT_EQ(w.s.run.value(1, rec, "sub3"), 0);
            // The state changes inside the walker's own update in frame 1, so the table reaches
            // the flyer's routine only in frame 2, and just once.
            ASSERT_EQ(w.s.run.heard("diver").size(), 1u);
            EXPECT_EQ(w.s.run.heard("diver")[0].frame, 2u);
        }
        // The link's byte was set to 1 by the stage, so this value can only come from the release.
        if (c.freed) {
            EXPECT_EQ(byte_at(w.s.g, kWalkerEntry), kLinkSpawnAgain);
            EXPECT_EQ(w.s.run.value(1, rec, "visible"), 0);  // not drawn after its release
        }
    }
}

// The cases bracket the window's edges without fixing them exactly: the left one lies between x
// -57 and -50, the right one between 370 and 380. The last case keeps x in the middle so that only
// y can cause the release.
TEST(WalkerKindBehaviour, ReleasedOutsideTheWidenedWindow)
{
    struct Case {
        i32 x, y;
        bool kept;
    };
    for (const Case& c : {Case{-50, kWalkerRestY, true}, Case{-57, kWalkerRestY, false}, Case{370, kWalkerRestY, true},
                          Case{380, kWalkerRestY, false}, Case{120, -60, false}}) {
        SCOPED_TRACE(c.x);
        Walker w;
        const u32 rec = w.walker(1, c.x, c.y);
        put_byte(w.s.g, rec + kObjByte3, 1);
        // A long wait keeps the walker where it was put, so the outcome depends on the given
        // position alone.
        put_byte(w.s.g, rec + kObjCountdown, 200);
        ASSERT_TRUE(w.frames(1)) << w.s.run.failure();
        EXPECT_EQ(w.s.run.value(0, rec, "in_use"), c.kept ? 1 : 0);
        // Both sides of the release are checked: a kept walker must leave its link's byte at the
        // stage's 1.
        EXPECT_EQ(byte_at(w.s.g, kWalkerEntry), c.kept ? 1 : kLinkSpawnAgain);
    }
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

using namespace game;

// The routines are called directly here, with their callees replaced by recorders, so a run
// depends only on the record and the scripted answers. The cases together take the on-screen and
// off-screen paths and the different outcomes of the two shots tests.
TEST(WalkerKindBehaviour, FrameAndZonesResumeAfterEveryCallAsWithout)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 6);
    constexpr u32 kHandler = 0x80068500;
    // One recorder serves both tables: the state's routine for the kind's update and step 0 for
    // the ledge walker's, which the zeroed sub-state selects.
    g.put_word(kWalkerStates + 4 * kWalkerStateWalker, kHandler);
    g.put_word(kLedgeWalkerSteps, kHandler);
    for (const u32 callee : {kHandler, kObjFreeClearLink, kObjVisibleUpdate, kObjMapCollide, kFxSpawnAt, kFxBurstRandom,
                             kFxSpawnGroup, kObjAnimSet, kObjHitPlayer})
        g.record_calls(callee);
    struct Case {
        u32 entry;
        u32 on_screen;
        u32 first, second;  // the shots test's answers
    };
    const Case cases[] = {{kWalkerKindUpdate, 1, 0, 0}, {kWalkerKindUpdate, 0, 0, 0}, {kLedgeWalkerUpdate, 1, 4, 0},
                          {kLedgeWalkerUpdate, 1, 2, 4}, {kLedgeWalkerUpdate, 1, 0, 0}};
    u32 answered = 0;
    const Case* current = nullptr;
    // The addresses inside the two routines at which execution is to be picked up again; they must
    // be kept in step with the routines' code.
    const std::vector<u32> starts = {0x8012319C, 0x801231A4, 0x801231B4, 0x801231D4, 0x80123354, 0x8012335C,
                                     0x80123378, 0x801233A4, 0x801233B0, 0x801233BC, 0x801233F4, 0x8012341C,
                                     0x80123448, 0x80123454, 0x80123460, 0x80123474, 0x80123480};
    const auto missed = check_resumes(g, starts, std::size(cases), [&](size_t i) {
        current = &cases[i];
        answered = 0;
        g.record_calls(kObjOnScreen, 0, current->on_screen);
        g.record_calls(kObjHitBySecondPool, 0, 0, [&](CPUState* c) {
            // Register 2 carries a MIPS function's return value. The first call gets the first
            // zone's answer and later ones the second's, so the counter has to be reset for every
            // run.
            c->gpr[2] = answered++ == 0 ? current->first : current->second;
        });
        // Everything a run may have changed is laid again, otherwise a repeat would start from the
        // previous run's leavings and differ for that reason alone.
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjState, kWalkerStateWalker);
        put_byte(g, rec + kObjKindPalette, 0x21);
        put_byte(g, rec + kObjFirstLife, 8);
        put_byte(g, rec + kObjSecondLife, 6);
        g.put_half(rec + kObjYPixel, 100);
        EXPECT_EQ(g.call(current->entry, {rec}), End::Returned);
        // The result is the whole record plus the recorded calls with their first argument and
        // return address, so a call made from another place shows up even if the record ends the
        // same.
        std::string left = g.bytes(rec, 96);
        for (const u32 callee : {kHandler, kObjFreeClearLink, kObjVisibleUpdate, kFxSpawnAt, kFxSpawnGroup, kObjHitPlayer})
            for (const auto& call : g.calls_of(callee))
                left += std::to_string(callee) + ":" + std::to_string(call.a[0]) + "/" + std::to_string(call.ra) + ",";
        // The calls are dropped after being written out; kept, they would be counted again in the
        // next run's text.
        g.forget_calls();
        return left;
    });
    EXPECT_TRUE(missed.empty()) << missed.size();
}

} // namespace
} // namespace gametest
