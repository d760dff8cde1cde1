// The logo, the hand-over and the demo's watch step: the logo's set-up frame (the sprite
// from the effect pool's first record with bank 144's table entries), its drawn frames and
// its end (a button: the title; the time: the movie; the d-pad never ends it); the hand-over's
// clears and its chain to the game's scene task; the watch step's demo frames, its end
// conditions with the closing effect and the scene after it, and the state put back; the
// cycles of the hand-over's and the demo scene's whole paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kSprite = 0x801CF848;  // the effect pool's first record

// Calls to these routines land in the CallLog instead of running the game's own code, so each test
// sees only the work of the scene routine itself, plus the order and arguments of what it calls.
const std::vector<u32> kCallees = {kObjPoolsReset, kObjAnimSet, kDrawListsClear, kObjVisibleUpdate, kObjDrawAll,
                                   kTaskChain, kBgmStop, kSfxStopAll, kDemoStateRestore, kEffectStart,
                                   kDemoPlaybackStep};

// Each case runs in two parts: one call with substate 0 that sets the sprite up, then one call a
// frame with substate 1 until the logo ends. The memory the first part leaves is the input of the
// second, so nothing is written between them but the pad.
TEST(LogoScene, SetsUpTheSpriteDrawsItAndEndsOnAButtonOrTheTime)
{
    struct Case {
        const char* what;
        u32 press_frame;  // 0: none
        u16 pad;
        u32 last_frame;   // the frame the logo ends in
        u8 scene_after;
    };
    // The three ending pads lie outside 0xF000, the d-pad's four bits. Frame 180 is the end by
    // time, so frame 179 is the last in which a button can still change the scene that follows.
    const Case cases[] = {
        {"the time: 179 frames drawn, the 180th goes to the movie", 0, 0, 180, 0},
        {"a button in the first frame after the set-up", 1, 0x0040, 1, 1},
        {"Select at frame 50", 50, 0x0100, 50, 1},
        {"a shoulder button at frame 179", 179, 0x0001, 179, 1},
        {"the d-pad never ends it", 1, 0xF000, 180, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, kCallees);
        // Bank 144 gets its own values and a neighbour in each table gets another. A lookup one
        // entry off would then show: palette entry 143 would give 0x11 in place of 0x5A, and slot
        // entry 145 would give 0x2222 in place of 0x1234. The slots are halfwords, hence the 2 *
        // index.
        put_byte(g, kBankPaletteTable + 144, 0x5A);
        g.put_half(kBankVramSlotTable + 2 * 144, 0x1234);
        put_byte(g, kBankPaletteTable + 143, 0x11);
        g.put_half(kBankVramSlotTable + 2 * 145, 0x2222);
        put_byte(g, kSceneState, 3);
        put_byte(g, kSceneSubstate, 0);
        // The view starts away from 0, so that the zeros expected after the set-up can only come
        // from the scene's own writes.
        g.put_half(kObjViewX, 5);
        g.put_half(kObjViewY, 6);
        g.put_half(kPad1Pressed, 0x0800);  // not looked at in the set-up frame
        ASSERT_EQ(g.call(kLogoScene), End::Returned);
        // The log compares whole entries, so registers that carry no argument are blanked first:
        // a2 for both calls, and a0 and a1 too for the pool reset. What stays checked is the order
        // and the sprite and animation 0 handed to kObjAnimSet.
        for (LoggedCall& call : calls.log) {
            call.a2 = 0;
            if (call.callee == kObjPoolsReset)
                call.a0 = call.a1 = 0;
        }
        EXPECT_EQ(calls.log, (std::vector<LoggedCall>{{kObjPoolsReset}, {kObjAnimSet, kSprite, 0}}));
        EXPECT_EQ(byte_at(g, kSprite + kObjInUse), 1);
        EXPECT_EQ(byte_at(g, kSprite + kObjAnimBank), 144);
        EXPECT_EQ(g.half(kSprite + kObjXPixel), 160);
        EXPECT_EQ(g.half(kSprite + kObjYPixel), 112);
        EXPECT_EQ(byte_at(g, kSprite + kObjPalette), 0x5A);
        EXPECT_EQ(g.half(kSprite + kObjVramSlot), 0x1234);
        EXPECT_EQ(g.half(kObjViewX), 0);
        EXPECT_EQ(g.half(kObjViewY), 0);
        EXPECT_EQ(g.word(kSceneTimer), 180u);
        EXPECT_EQ(byte_at(g, kSceneSubstate), 1);

        // The set-up call counts as frame 0, so the loop's first call is frame 1.
        for (u32 frame = 1; frame <= c.last_frame; ++frame) {
            SCOPED_TRACE(frame);
            calls.clear();
            // The pad stays set from press_frame onwards, not for one frame alone. The d-pad case
            // relies on this: 0xF000 is seen in all 180 frames and the logo still runs to its
            // time.
            g.put_half(kPad1Pressed, frame >= c.press_frame && c.press_frame != 0 ? c.pad : 0);
            ASSERT_EQ(g.call(kLogoScene), End::Returned);
            // The timer is counted down in the ending frame too: Select at frame 50 leaves 130,
            // and the end by time leaves 0.
            EXPECT_EQ(g.word(kSceneTimer), 180 - frame);
            if (frame < c.last_frame) {
                // The size is asserted before the entries are indexed, since a frame that drew
                // nothing would otherwise read past the end of the log.
                ASSERT_EQ(calls.log.size(), 3u);
                EXPECT_EQ(calls.log[0].callee, kDrawListsClear);
                EXPECT_EQ(calls.log[1].callee, kObjVisibleUpdate);
                EXPECT_EQ(calls.log[1].a0, kSprite);
                EXPECT_EQ(calls.log[2].callee, kObjDrawAll);
                ASSERT_EQ(byte_at(g, kSceneState), 3);
            } else {
                EXPECT_TRUE(calls.log.empty()) << "nothing drawn in the last frame";
                // A button leads to scene 1 and the time to scene 0. The substate goes back to 0
                // with it, so the next scene begins at its first step, and the sprite's record is
                // given back to the pool.
                EXPECT_EQ(byte_at(g, kSceneState), c.scene_after);
                EXPECT_EQ(byte_at(g, kSceneSubstate), 0);
                EXPECT_EQ(byte_at(g, kSprite + kObjInUse), 0);
            }
        }
    }
}

TEST(GameHandover, ClearsTheFrontEndAndChainsSlot0ToTheGameScenes)
{
    GameMachine g;
    CallLog calls(g, kCallees);
    // Everything the hand-over has to clear is first filled with nonzero values, so that a clear
    // left out is seen.
    for (u32 a : {kPendingSceneId, kSceneStep, kSceneSubstate, kSceneState})
        put_byte(g, a, 4);
    for (u32 a : kSceneWords)
        g.put_word(a, 0x99999999);
    put_byte(g, kStageVars + kResumeFlag, 1);
    // 0xFF is neither the 1 put in the flag nor the 0 expected, so the check also fails if the
    // hook never runs. The hook reads the flag at the moment of the chain: a clear that came only
    // after it would not pass.
    u8 flag_at_chain = 0xFF;
    calls.hooks[kTaskChain] = [&](CPUState*) { flag_at_chain = byte_at(g, kStageVars + kResumeFlag); };
    ASSERT_EQ(g.call(kGameHandover), End::Returned) << "the chain's double returns";
    ASSERT_EQ(calls.log.size(), 2u);
    EXPECT_EQ(calls.log[0].callee, kObjPoolsReset);
    EXPECT_EQ(calls.log[1].callee, kTaskChain);
    EXPECT_EQ(calls.log[1].a0, 0x801008C8u);
    EXPECT_EQ(flag_at_chain, 0);
    for (u32 a : {kPendingSceneId, kSceneStep, kSceneSubstate, kSceneState})
        EXPECT_EQ(byte_at(g, a), 0) << std::hex << a;
    // The addresses are written out here, not taken from kSceneWords, so the check does not lean
    // on the same list as the filling above.
    for (u32 a : {0x801B2944u, 0x801B2940u, 0x801B293Cu, 0x801B2938u})
        EXPECT_EQ(g.word(a), 0u) << std::hex << a;
}

TEST(LogoSceneAndHandover, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    CallLog calls(g, kCallees);
    struct Case {
        u32 entry;
        u8 play;
        u32 timer;
    };
    // Together the three runs pass all the listed resume points: the set-up call the two after the
    // reset and the animation, the drawn frame the three after its draw calls, and the hand-over
    // its own two. Timer 100 with no button keeps the second run clear of the logo's end.
    const Case cases[] = {{kLogoScene, 0, 0}, {kLogoScene, 1, 100}, {kGameHandover, 0, 0}};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kLogoSceneAfterReset, kLogoSceneAfterAnim, kLogoSceneAfterClear, kLogoSceneAfterVisible, kLogoSceneAfterDraw,
         kGameHandoverAfterReset, kGameHandoverAfterChain},
        std::size(cases), [&](size_t i) {
            // The inputs are laid anew at the start of each run because the scene changes them:
            // the set-up run, for one, leaves substate 1 and timer 180, and a repeat from there
            // would draw a frame instead.
            calls.clear();
            put_byte(g, kSceneSubstate, cases[i].play);
            put_byte(g, kSceneState, 3);
            g.put_word(kSceneTimer, cases[i].timer);
            g.put_half(kPad1Pressed, 0);
            EXPECT_EQ(g.call(cases[i].entry), End::Returned);
            std::string left = g.bytes(kSceneState, 1) + g.bytes(kSceneSubstate, 1) + g.bytes(kSceneTimer, 4) +
                               g.bytes(kSprite, 64);
            return left + calls.text({kObjPoolsReset});
        });
    EXPECT_TRUE(unreached.empty());
}

// Whole paths: every instruction of the routine runs once; the loads are the ones the
// description reads (ra for the hand-over; the play scene, its table word and ra for the
// demo scene).
TEST(FrontEndScenes, WholePathsCostTheirInstructions)
{
    struct Case {
        const char* what;
        u32 entry, instructions, loads;
    };
    const Case cases[] = {
        {"game_handover", kGameHandover, 22, 1},
        {"demo_scene", kDemoScene, 15, 3},
        {"title_leave with the effect over", kTitleLeave, 19, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, kCallees);
        // With substate 0 the demo scene takes the table's first word, which points at a recorded
        // routine at 0x80074000, so the path ends there without any play scene running.
        g.put_word(kPlaySceneTable, 0x80074000);
        g.record_calls(0x80074000);
        put_byte(g, kSceneSubstate, 0);
        put_byte(g, kEffectState + kEffectRunning, 0);
        g.time_loads(false);
        // The expected count is that of one pass, so the reading covers the second call, after the
        // first has warmed the code. Nothing is laid anew in between, so the first call must leave
        // a state that sends the second down the same path.
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(c.entry), End::Returned);
        // An instruction takes 4 bytes, so the hand-over's 22 cover 88 bytes from its entry; its
        // one load is then taken off the total.
        EXPECT_EQ(g.cycles(), instructions_of({{c.entry, c.entry + 4 * c.instructions}}) - c.loads);
    }
}

// The watch step's state before and after one call.
struct Watch {
    // The fields stand for kSceneState, kSceneSubstate, kSceneStep and kPendingSceneId, in the
    // order the cases fill them by position. Step 0 is the demo playing and step 1 its closing;
    // pending is the scene that follows the closing effect.
    u8 scene, play, step, pending;
    u32 timer;
};

TEST(DemoWatch, PlaysAFrameEndsTheDemoAndGoesOnAfterTheClosingEffect)
{
    struct Case {
        const char* what;
        u8 running, player;
        u16 pad;
        Watch before, after;
        std::vector<LoggedCall> calls;
        u32 v0;  // 0: not looked at
    };
    const LoggedCall frame{kDemoPlaybackStep}, stop{kBgmStop};
    // The frame that ends the demo still plays: the playback step comes after the music stop and
    // the effect's start. Once the effect is over no playback follows, only the two stops and the
    // restore.
    const std::vector<LoggedCall> end = {stop, {kEffectStart, 1}, frame};
    const std::vector<LoggedCall> back = {stop, {kSfxStopAll}, {kDemoStateRestore}};
    // A running effect hides every end condition. Without one, step 0 looks for an end, where a
    // button (pending 1) wins over the time (pending 3), and step 1 moves pending into the scene
    // and clears the rest. A timer entered at 0 ends the demo and is still counted, to 0xFFFFFFFF.
    const Case cases[] = {
        {"the opening effect: a frame, the button not seen", 1, 1, 0x0800, {2, 1, 0, 0, 1800}, {2, 1, 0, 0, 1799},
         {frame}, 1},
        {"the closing effect: frames go on, below 0", 1, 1, 0x0040, {2, 1, 1, 3, 0}, {2, 1, 1, 3, 0xFFFFFFFF},
         {frame}, 1},
        {"no effect, nothing ends it: a frame", 0, 1, 0, {2, 1, 0, 7, 500}, {2, 1, 0, 7, 499}, {frame}, 1},
        {"the d-pad does not end it", 0, 1, 0xF000, {2, 1, 0, 7, 500}, {2, 1, 0, 7, 499}, {frame}, 1},
        {"a button: the closing effect, then the title", 0, 1, 0x0008, {2, 1, 0, 7, 500}, {2, 1, 1, 1, 499}, end, 1},
        {"the time is up: then the logo", 0, 1, 0, {2, 1, 0, 7, 0}, {2, 1, 1, 3, 0xFFFFFFFF}, end, 1},
        {"the time up and a button in one frame: the title", 0, 1, 0x0800, {2, 1, 0, 7, 0},
         {2, 1, 1, 1, 0xFFFFFFFF}, end, 1},
        {"the player lost: the logo", 0, 0, 0, {2, 1, 0, 7, 40}, {2, 1, 1, 3, 39}, end, 1},
        {"the effect over: the state back, the scene chosen", 0, 1, 0x0800, {2, 1, 1, 3, 0xFFFFFFF0},
         {3, 0, 0, 0, 0}, back, 0},
        {"the effect over after a button: the title", 0, 0, 0, {2, 1, 1, 1, 10}, {1, 0, 0, 0, 0}, back, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, kCallees);
        put_byte(g, kEffectState + kEffectRunning, c.running);
        put_byte(g, kPlayerRecord + 0, c.player);
        g.put_half(kPad1Pressed, c.pad);
        // The playback's double moves the scene bytes, which the frame puts back.
        calls.hooks[kDemoPlaybackStep] = [&](CPUState*) {
            // No case expects a 9, so a scene byte that is not put back after the playback fails
            // the checks below.
            put_byte(g, kSceneState, 9);
            put_byte(g, kSceneSubstate, 9);
        };
        put_byte(g, kSceneState, c.before.scene);
        put_byte(g, kSceneSubstate, c.before.play);
        put_byte(g, kSceneStep, c.before.step);
        put_byte(g, kPendingSceneId, c.before.pending);
        g.put_word(kDemoTimer, c.before.timer);
        ASSERT_EQ(g.call(kDemoWatch), End::Returned);
        // Only kEffectStart's first argument is part of the expectation; the other registers hold
        // leftovers and are blanked before the comparison.
        for (LoggedCall& call : calls.log) {
            call.a1 = call.a2 = 0;
            if (call.callee != kEffectStart)
                call.a0 = 0;
        }
        EXPECT_EQ(calls.log, c.calls);
        EXPECT_EQ(byte_at(g, kSceneState), c.after.scene);
        EXPECT_EQ(byte_at(g, kSceneSubstate), c.after.play);
        EXPECT_EQ(byte_at(g, kSceneStep), c.after.step);
        EXPECT_EQ(byte_at(g, kPendingSceneId), c.after.pending);
        EXPECT_EQ(g.word(kDemoTimer), c.after.timer);
        if (c.v0 != 0) {
            EXPECT_EQ(g.r[2], c.v0);
        }
    }
}

TEST(DemoWatch, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    CallLog calls(g, kCallees);
    // With no effect running, step 1 takes the path through both stops and the restore, and step 0
    // with the timer at 0 takes the ending path through the effect and the playback. Each covers
    // three of the six resume points.
    const Watch befores[] = {{2, 1, 1, 3, 5}, {2, 1, 0, 7, 0}};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kDemoWatchAfterMusicStop, kDemoWatchAfterSoundsStop, kDemoWatchAfterRestore, kDemoWatchAfterEndMusicStop,
         kDemoWatchAfterEndEffect, kDemoWatchAfterPlayback},
        std::size(befores), [&](size_t i) {
            // A run changes what chooses its path: the second case turns step 0 into 1, and a
            // repeat without this set-up would go to the restore instead.
            calls.clear();
            put_byte(g, kEffectState + kEffectRunning, 0);
            put_byte(g, kPlayerRecord + 0, 1);
            g.put_half(kPad1Pressed, 0);
            put_byte(g, kSceneState, befores[i].scene);
            put_byte(g, kSceneSubstate, befores[i].play);
            put_byte(g, kSceneStep, befores[i].step);
            put_byte(g, kPendingSceneId, befores[i].pending);
            g.put_word(kDemoTimer, befores[i].timer);
            EXPECT_EQ(g.call(kDemoWatch), End::Returned);
            std::string left = g.bytes(kSceneState, 1) + g.bytes(kSceneSubstate, 1) + g.bytes(kSceneStep, 1) +
                               g.bytes(kPendingSceneId, 1) + g.bytes(kDemoTimer, 4);
            // kEffectStart is left out of this list, which names the same routines whose arguments
            // the test above blanks.
            return left + calls.text({kBgmStop, kSfxStopAll, kDemoStateRestore, kDemoPlaybackStep});
        });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
