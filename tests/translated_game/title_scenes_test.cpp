// The title's five steps: the set-up's loads (the module's busy poll, the request's frame
// waits, one frame more), its copies, rows and the way it opens (title screen or menu); the
// title screen's flash, fade, wait, attract timeout, Start skip and jingle; the menu's choice
// and its cursor round 0-2; the leave step's wait for the effect and its scene switch; the
// option step's effect, screen and rebuild; the cycles of the whole leave path; resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Calls each step routine of the title with its callees replaced by logging doubles, then compares
// the call log and the scene bytes with expected ones. The steps hand over through shared RAM:
// kSceneSubstate selects the step, kSceneStep the phase within it, and kPendingSceneId holds the
// marked menu item. Tests therefore set these bytes before a call and check them after it.
// Argument registers that a callee does not use are zeroed in the log before comparing. The resume
// tests repeat a path from inner addresses and expect the same bytes and calls.
const std::vector<u32> kCallees = {kModuleLoad, kCdRequestStart, kCdRequestDone, kTaskSleep, kBgmPlay, kBgmStop,
                                   kSfxPlay, kWordCopy, kObjPoolsReset, kLayersDefaultSet, kFxRowSpawn, kEffectStart,
                                   kOptionScreen, kOptionScreenOther};

// These helpers build expected log entries for callees with one argument; the remaining registers
// are cleared in the log before the comparison.
LoggedCall row(u32 n) { return {kFxRowSpawn, n}; }
LoggedCall sound(u32 n) { return {kSfxPlay, n}; }
LoggedCall effect(u32 n) { return {kEffectStart, n}; }

TEST(TitleSetup, LoadsTheTitleThenOpensTheScreenOrTheMenu)
{
    struct Case {
        const char* what;
        u8 pending;
        // Both lists answer the same callee, kCdRequestDone: 0 means not done yet, 1 means done.
        // Each list has to end in 1 for its loop to finish.
        std::vector<u32> module_polls, request_polls;
    };
    const Case cases[] = {
        {"the title screen; both loads done at their first poll", 0, {1}, {1}},
        {"the module after three polls, the request after two frames", 0, {0, 0, 1}, {0, 0, 1}},
        {"the menu directly, as after a demo ended by a button", 1, {1}, {0, 1}},
        {"any mark opens the menu", 0x80, {0, 1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, kCallees);
        // The doubles hand out results in call order, so the module's answers must come before the
        // request's. For {0, 0, 1} and {0, 0, 1} the callee is asked six times in all.
        std::vector<u32> polls = c.module_polls;
        polls.insert(polls.end(), c.request_polls.begin(), c.request_polls.end());
        calls.results(kCdRequestDone, polls);
        u32 targets_at_module = 0, params_at_module = 0;
        // The two target words are sampled at the moment of the module load, because a check after
        // the return could not show that they were set before it.
        calls.hooks[kModuleLoad] = [&](CPUState*) {
            targets_at_module = g.word(kCdCopyTargets);
            params_at_module = g.word(kCdImageTargets);
        };
        // The values laid down here differ from the expected results wherever the routine has to
        // write, so a missing store is noticed: 77 and 88 must become 0, and the 0x55 step must
        // become 0 or 1.
        put_byte(g, kPendingSceneId, c.pending);
        put_byte(g, kSceneSubstate, 0);
        put_byte(g, kSceneStep, 0x55);
        put_byte(g, kPaletteDirty, 0);
        g.put_word(kTitleSoundTimer, 0x1234);
        g.put_half(kObjViewX, 77);
        g.put_half(kObjViewY, 88);
        ASSERT_EQ(g.call(kTitleSetup), End::Returned);

        std::vector<LoggedCall> expected = {{kModuleLoad, kTitleModule}};
        // The module loop polls without sleeping, so three polls log three calls and no frame
        // wait.
        for (size_t i = 0; i < c.module_polls.size(); ++i)
            expected.push_back({kCdRequestDone});
        expected.push_back({kCdRequestStart, kTitleRequest});
        // Every unsuccessful poll of the request is followed by a sleep of one frame: {0, 0, 1}
        // logs done, sleep, done, sleep, done. The sleep that opens the next block comes on top of
        // these.
        for (u32 done : c.request_polls) {
            expected.push_back({kCdRequestDone});
            if (done == 0)
                expected.push_back({kTaskSleep, 1});
        }
        // Any nonzero mark counts, 0x80 included, so the byte is tested against zero and not
        // against 1.
        const bool menu = c.pending != 0;
        expected.insert(expected.end(), {{kTaskSleep, 1},
                                         {kBgmPlay, kTitleMusic},
                                         {kWordCopy, 0x80171C3C, 0x80190040, 0x1E000},
                                         {kWordCopy, 0x80158F64, 0x8015A064, 4096},
                                         {kObjPoolsReset},
                                         {kLayersDefaultSet},
                                         row(0)});
        // Row 0 belongs to both openings; the menu adds rows 1 and 3, the same three that the
        // option step spawns when it rebuilds the menu.
        if (menu)
            expected.insert(expected.end(), {row(1), row(3)});
        expected.push_back(effect(kEffectOpen));
        // The argument registers a double leaves are the caller's; only a0-a2 of the copies
        // and a0 of the rest are arguments.
        for (LoggedCall& call : calls.log)
            if (call.callee != kWordCopy)
                call.a1 = call.a2 = 0;
        // These three take no argument, so their a0 holds a leftover value that must not be
        // compared.
        for (LoggedCall& call : calls.log)
            if (call.callee == kCdRequestDone || call.callee == kObjPoolsReset || call.callee == kLayersDefaultSet)
                call.a0 = 0;
        EXPECT_EQ(calls.log, expected);
        EXPECT_EQ(targets_at_module, 0x80137850u);
        EXPECT_EQ(params_at_module, 0x801378A8u);
        EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
        EXPECT_EQ(g.half(kObjViewX), 0);
        EXPECT_EQ(g.half(kObjViewY), 0);
        EXPECT_EQ(byte_at(g, kSceneSubstate), menu ? 2 : 1);
        // The menu starts at step 1, where it accepts input at once, while the title screen starts
        // at step 0.
        EXPECT_EQ(byte_at(g, kSceneStep), menu ? 1 : 0);
        // The mark that led here is replaced by 3, which is none of the items 0-2, so the menu
        // opens with nothing marked.
        EXPECT_EQ(byte_at(g, kPendingSceneId), menu ? 3 : c.pending);
        // The title screen counts this down by one per call and plays its jingle on reaching 192,
        // so a start at 256 puts the jingle at the 64th call. For the menu it is cleared.
        EXPECT_EQ(g.word(kTitleSoundTimer), menu ? 0u : 256u);
        EXPECT_TRUE(g.device_writes().empty()) << "the set-up writes RAM only";
    }
}

// The module's busy poll: each further pass runs the poll's call block and the test after it
// (no load); two more polls cost those blocks twice.
TEST(TitleSetup, EachModulePollPassCostsItsTwoBlocks)
{
    GameMachine g;
    CallLog calls(g, kCallees);
    g.time_loads(false);
    // Returns the cycles of one run. The log and the queued results are reset first, so that
    // answers left from an earlier run cannot shift the polls.
    auto cycles_with = [&](std::vector<u32> module_polls) {
        calls.clear();
        module_polls.push_back(1);  // the request, done at once
        calls.results(kCdRequestDone, module_polls);
        put_byte(g, kPendingSceneId, 0);
        EXPECT_EQ(g.call(kTitleSetup), End::Returned);
        return g.cycles();
    };
    // The first run is discarded, so that both measured runs start warmed up.
    cycles_with({1});
    const u64 once = cycles_with({1});
    const u64 thrice = cycles_with({0, 0, 1});
    // Everything outside the poll loop is the same in both runs and cancels out: three polls less
    // one leaves two passes.
    EXPECT_EQ(thrice - once, 2 * instructions_of({{kTitleSetupModulePoll, kTitleSetupAfterModulePoll},
                                                  {kTitleSetupAfterModulePoll, 0x800FEC24}}));
}

TEST(TitleSetup, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    CallLog calls(g, kCallees);
    // 0 takes the way to the title screen and 2 the way to the menu, which is needed to reach the
    // addresses after rows 1 and 3.
    const u8 pendings[] = {0, 2};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kTitleSetupModulePoll, kTitleSetupAfterModulePoll, kTitleSetupRequestPoll, kTitleSetupAfterRequestPoll,
         kTitleSetupAfterWait, kTitleSetupAfterSleep, kTitleSetupAfterMusic, kTitleSetupAfterTiles,
         kTitleSetupAfterPalette, kTitleSetupAfterReset, kTitleSetupAfterLayers, kTitleSetupAfterRow0,
         kTitleSetupAfterRow1, kTitleSetupAfterRow3, kTitleSetupAfterEffect},
        std::size(pendings), [&](size_t i) {
            calls.clear();
            // Two polls for the module and two for the request, so both loops go round once and
            // the address after the request's sleep is reached.
            calls.results(kCdRequestDone, {0, 1, 0, 1});
            put_byte(g, kPendingSceneId, pendings[i]);
            EXPECT_EQ(g.call(kTitleSetup), End::Returned);
            std::string left = g.bytes(kSceneSubstate, 1) + g.bytes(kSceneStep, 1) + g.bytes(kPendingSceneId, 1) +
                               g.bytes(kTitleSoundTimer, 4);
            // The callees named to text are the ones without an argument.
            return left + calls.text({kCdRequestDone, kObjPoolsReset, kLayersDefaultSet});
        });
    EXPECT_TRUE(unreached.empty());
}

// The title screen's state before and after one call.
struct Screen {
    // play is the kSceneSubstate byte: 1 for the title screen, 2 for the menu, 3 for leaving, 4
    // for the options. The cases fill this struct by position, so the order of its fields matters.
    u8 step, play, pending;
    u32 timer;
    u8 fade, level;  // all three levels
    u32 sound_timer;
};

void put_screen(GameMachine& g, const Screen& s)
{
    put_byte(g, kSceneStep, s.step);
    put_byte(g, kSceneSubstate, s.play);
    put_byte(g, kPendingSceneId, s.pending);
    g.put_word(kSceneTimer, s.timer);
    put_byte(g, kFadeFlags, s.fade);
    for (u32 i = 0; i < 3; ++i)
        put_byte(g, kFadeLevels + i, s.level);
    g.put_word(kTitleSoundTimer, s.sound_timer);
}

// Every field is compared, including those a case leaves alone, so an unexpected write fails as
// well.
void expect_screen(const GameMachine& g, const Screen& s)
{
    EXPECT_EQ(byte_at(g, kSceneStep), s.step);
    EXPECT_EQ(byte_at(g, kSceneSubstate), s.play);
    EXPECT_EQ(byte_at(g, kPendingSceneId), s.pending);
    EXPECT_EQ(g.word(kSceneTimer), s.timer);
    EXPECT_EQ(byte_at(g, kFadeFlags), s.fade);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(byte_at(g, kFadeLevels + i), s.level) << i;
    EXPECT_EQ(g.word(kTitleSoundTimer), s.sound_timer);
}

TEST(TitleScreen, FlashesFadesWaitsAndTimesOutAndStartSkipsTheFade)
{
    struct Case {
        const char* what;
        Screen before;
        u16 pad;
        Screen after;
        std::vector<LoggedCall> calls;
    };
    // The wait in calls before the demo, loaded into the scene timer when the fade ends or is
    // skipped.
    const u32 kWait = 1800;
    // The fade lowers the timer by 2 a call and copies it to the levels: timer 130 with level 131
    // gives 128 for both, not 129. Below 128 the wait begins and the levels keep their last value,
    // so 255 takes 64 calls to get there. The skip sets the levels to 128 instead, which tells the
    // two ways apart: the case with Start in the fade's last frame ends at 129, so no skip ran. A
    // timeout leaves step 2, the scene number that the leave step then takes.
    const Case cases[] = {
        {"step 1: the flash", {1, 1, 9, 40, 0x77, 0x44, 0}, 0, {2, 1, 9, 255, 11, 255, 0}, {row(1)}},
        {"step 2: the first fade frame", {2, 1, 9, 255, 11, 255, 0}, 0, {2, 1, 9, 253, 11, 253, 0}, {}},
        {"step 2: 130 gives 128, still a level", {2, 1, 9, 130, 11, 131, 0}, 0, {2, 1, 9, 128, 11, 128, 0}, {}},
        {"step 2: 129 gives 127, the wait", {2, 1, 9, 129, 11, 129, 0}, 0, {3, 1, 9, kWait, 0, 129, 0}, {}},
        {"step 2: below 0 ends the fade too", {2, 1, 9, 1, 11, 129, 0}, 0, {3, 1, 9, kWait, 0, 129, 0}, {}},
        {"step 3: Cross opens the menu on item 0", {3, 1, 9, 500, 0, 128, 0}, 0x0040, {0, 2, 0, 500, 0, 128, 0},
         {sound(18), row(2)}},
        {"step 3: Start opens the menu, the skip then sees play scene 2", {3, 1, 9, 500, 0, 128, 0}, 0x0800,
         {0, 2, 0, 500, 0, 128, 0}, {sound(18), row(2)}},
        {"step 3: the countdown", {3, 1, 9, 2, 0, 128, 0}, 0x1000, {3, 1, 9, 1, 0, 128, 0}, {}},
        {"step 3: the countdown's end closes for the demo", {3, 1, 9, 1, 0, 128, 0}, 0, {2, 3, 9, 0, 0, 128, 0},
         {effect(3)}},
        {"step 0: Start spawns the flash's row and skips to the wait", {0, 1, 9, 40, 0x77, 0x44, 0}, 0x0800,
         {3, 1, 9, kWait, 0, 128, 0}, {row(1)}},
        {"step 0: Cross alone does nothing", {0, 1, 9, 40, 0x77, 0x44, 0}, 0x0040, {0, 1, 9, 40, 0x77, 0x44, 0}, {}},
        {"step 1: the flash, then Start skips without a second row", {1, 1, 9, 40, 0x77, 0x44, 0}, 0x0800,
         {3, 1, 9, kWait, 0, 128, 0}, {row(1)}},
        {"step 2: Start in the frame the fade ends is not seen", {2, 1, 9, 129, 11, 129, 0}, 0x0800,
         {3, 1, 9, kWait, 0, 129, 0}, {}},
        {"step 2: Start during the fade", {2, 1, 9, 200, 11, 200, 0}, 0x0800, {3, 1, 9, kWait, 0, 128, 0}, {}},
        {"another step does nothing but the jingle's count", {5, 1, 9, 40, 0x77, 0x44, 300}, 0x0800,
         {5, 1, 9, 40, 0x77, 0x44, 299}, {}},
        {"the jingle when the count reaches 192", {0, 1, 9, 40, 0x77, 0x44, 193}, 0, {0, 1, 9, 40, 0x77, 0x44, 192},
         {sound(157)}},
        {"the count's last step, silent", {0, 1, 9, 40, 0x77, 0x44, 1}, 0, {0, 1, 9, 40, 0x77, 0x44, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, kCallees);
        put_screen(g, c.before);
        // The pad half-word holds button bits: 0x0800 is Start, 0x0040 Cross, 0x1000 Up and 0x4000
        // Down.
        g.put_half(kPad1Pressed, c.pad);
        ASSERT_EQ(g.call(kTitleScreen), End::Returned);
        // All callees logged on this path take a0, so only a1 and a2 are cleared.
        for (LoggedCall& call : calls.log)
            call.a1 = call.a2 = 0;
        EXPECT_EQ(calls.log, c.calls);
        expect_screen(g, c.after);
    }
}

TEST(TitleScreen, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    CallLog calls(g, kCallees);
    // Paired by index with the pads below: the flash together with the jingle, Cross during the
    // wait, the timeout, and Start at step 0, which spawns the row and skips. Each reaches resume
    // addresses that the others do not.
    const Screen befores[] = {{1, 1, 9, 40, 0, 0, 193}, {3, 1, 9, 500, 0, 128, 0}, {3, 1, 9, 1, 0, 128, 0},
                              {0, 1, 9, 40, 0, 0, 0}};
    const u16 pads[] = {0, 0x0040, 0, 0x0800};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kTitleScreenAfterPressSound, kTitleScreenAfterPressRow, kTitleScreenAfterTimeout, kTitleScreenAfterFlashRow,
         kTitleScreenSkip, kTitleScreenDone},
        std::size(befores), [&](size_t i) {
            calls.clear();
            put_screen(g, befores[i]);
            g.put_half(kPad1Pressed, pads[i]);
            EXPECT_EQ(g.call(kTitleScreen), End::Returned);
            std::string left = g.bytes(kSceneStep, 1) + g.bytes(kSceneSubstate, 1) + g.bytes(kSceneTimer, 4) +
                               g.bytes(kFadeFlags, 4) + g.bytes(kTitleSoundTimer, 4);
            return left + calls.text();
        });
    EXPECT_TRUE(unreached.empty());
}

TEST(TitleMenu, TakesTheMarkedItemAndMovesTheMarkRound)
{
    struct Case {
        const char* what;
        u8 step, running, pending;
        u16 pad;
        u8 play_after, step_after, pending_after;
        std::vector<LoggedCall> calls;
    };
    // A choice plays 346 even when the mark is no item; a cursor move plays 20.
    const LoggedCall choice = sound(346), cursor = sound(20);
    // A choice is handled first and returns, so Start or Cross together with Down leaves the mark
    // alone. Down is applied before Up, and each wraps by itself: from 2, Down gives 0 and Up then
    // gives 2. The mark is read as signed, so 0xFF is -1 and Down makes it 0. From the unmarked 3,
    // Down goes past the end to 0 and Up goes to 2. Item 0 leaves step 4, the scene number of the
    // game, for the leave step.
    const Case cases[] = {
        {"step 0: waits", 0, 0, 0, 0x0840, 2, 0, 0, {}},
        {"an effect running: waits", 1, 1, 0, 0x0840, 2, 1, 0, {}},
        {"item 0: the music stops, the closing effect, then the game", 1, 0, 0, 0x0800, 3, 4, 0,
         {choice, {kBgmStop}, effect(3)}},
        {"item 1 by Cross: an option screen", 1, 0, 1, 0x0040, 4, 0, 1, {choice}},
        {"item 2: an option screen", 1, 0, 2, 0x0800, 4, 0, 2, {choice}},
        {"no item marked: only the sound", 1, 0, 3, 0x0800, 2, 1, 3, {choice}},
        {"a negative mark: only the sound", 1, 0, 0xFF, 0x0840, 2, 1, 0xFF, {choice}},
        {"a choice returns before the cursor moves", 1, 0, 3, 0x4840, 2, 1, 3, {choice}},
        {"Down from 0", 1, 0, 0, 0x4000, 2, 1, 1, {cursor}},
        {"Down from 2 wraps to 0", 1, 0, 2, 0x4000, 2, 1, 0, {cursor}},
        {"Down from the unmarked 3 marks 0", 1, 0, 3, 0x4000, 2, 1, 0, {cursor}},
        {"Down from -1 marks 0", 1, 0, 0xFF, 0x4000, 2, 1, 0, {cursor}},
        {"Up from 0 wraps to 2", 1, 0, 0, 0x1000, 2, 1, 2, {cursor}},
        {"Up from 2", 1, 0, 2, 0x1000, 2, 1, 1, {cursor}},
        {"Up from the unmarked 3 marks 2", 1, 0, 3, 0x1000, 2, 1, 2, {cursor}},
        {"Up and Down cancel, one sound", 1, 0, 1, 0x5000, 2, 1, 1, {cursor}},
        {"Up and Down from 2: Down wraps to 0, Up back to 2", 1, 0, 2, 0x5000, 2, 1, 2, {cursor}},
        {"other buttons: nothing", 1, 0, 1, 0x2000, 2, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, kCallees);
        put_byte(g, kSceneSubstate, 2);
        put_byte(g, kSceneStep, c.step);
        put_byte(g, kEffectState + kEffectRunning, c.running);
        put_byte(g, kPendingSceneId, c.pending);
        g.put_half(kPad1Pressed, c.pad);
        ASSERT_EQ(g.call(kTitleMenu), End::Returned);
        for (LoggedCall& call : calls.log) {
            call.a1 = call.a2 = 0;
            // The music stop takes no argument, so its a0 is cleared too.
            if (call.callee == kBgmStop)
                call.a0 = 0;
        }
        EXPECT_EQ(calls.log, c.calls);
        EXPECT_EQ(byte_at(g, kSceneSubstate), c.play_after);
        EXPECT_EQ(byte_at(g, kSceneStep), c.step_after);
        EXPECT_EQ(byte_at(g, kPendingSceneId), c.pending_after);
    }
}

TEST(TitleMenu, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    CallLog calls(g, kCallees);
    struct Case {
        u8 pending;
        u16 pad;
    };
    // Item 0 with Start runs through the sound, the music stop and the closing effect; item 1 with
    // Cross ends after the sound; Down takes the cursor path without a choice.
    const Case cases[] = {{0, 0x0800}, {1, 0x0040}, {2, 0x4000}};
    const std::vector<u32> unreached = check_resumes(
        g, {kTitleMenuAfterChoiceSound, kTitleMenuAfterMusicStop, kTitleMenuAfterCloseEffect, kTitleMenuDone},
        std::size(cases), [&](size_t i) {
            calls.clear();
            put_byte(g, kSceneSubstate, 2);
            put_byte(g, kSceneStep, 1);
            put_byte(g, kEffectState + kEffectRunning, 0);
            put_byte(g, kPendingSceneId, cases[i].pending);
            g.put_half(kPad1Pressed, cases[i].pad);
            EXPECT_EQ(g.call(kTitleMenu), End::Returned);
            std::string left = g.bytes(kSceneSubstate, 1) + g.bytes(kSceneStep, 1) + g.bytes(kPendingSceneId, 1);
            return left + calls.text();
        });
    EXPECT_TRUE(unreached.empty());
}

TEST(TitleLeave, WaitsForTheEffectThenTakesTheSceneTheStepNames)
{
    struct Case {
        const char* what;
        u8 running, step;
        bool leaves;
    };
    // kSceneStep carries the number of the next scene here: 2 comes from the title screen's
    // timeout, 4 from the menu's item 0. With 0xFE the whole byte has to arrive unchanged.
    const Case cases[] = {
        {"the effect still drawn", 1, 4, false},
        {"to the demo", 0, 2, true},
        {"to the game", 0, 4, true},
        {"the step read unsigned", 0, 0xFE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, kCallees);
        put_byte(g, kEffectState + kEffectRunning, c.running);
        put_byte(g, kSceneStep, c.step);
        // State 1 differs from every step in the cases, and the other two bytes are nonzero, so
        // both the copy and the clears can be seen.
        put_byte(g, kSceneState, 1);
        put_byte(g, kSceneSubstate, 3);
        put_byte(g, kPendingSceneId, 2);
        ASSERT_EQ(g.call(kTitleLeave), End::Returned);
        EXPECT_EQ(calls.log.size(), c.leaves ? 1u : 0u);
        if (c.leaves) {
            EXPECT_EQ(calls.log[0].callee, kObjPoolsReset);
        }
        // The step has to be copied to the scene state before it is cleared: step 4 ends as state
        // 4 and step 0. While the effect runs, all four bytes stay as they were.
        EXPECT_EQ(byte_at(g, kSceneState), c.leaves ? c.step : 1);
        EXPECT_EQ(byte_at(g, kSceneSubstate), c.leaves ? 0 : 3);
        EXPECT_EQ(byte_at(g, kSceneStep), c.leaves ? 0 : c.step);
        EXPECT_EQ(byte_at(g, kPendingSceneId), c.leaves ? 0 : 2);
    }
}

TEST(TitleOption, ClosesRunsTheMarkedScreenAndRebuildsTheMenu)
{
    struct Case {
        const char* what;
        u8 step, running, pending;
        u8 play_after, step_after;
        std::vector<LoggedCall> calls;
    };
    // The rebuild follows the order of the set-up's menu opening, from the layers through rows 0,
    // 1 and 3 to the effect, but without resetting the object pools.
    const std::vector<LoggedCall> rebuild = {{kLayersDefaultSet}, row(0), row(1), row(3), effect(2)};
    // Puts the chosen screen's call in front of the rebuild, since the menu is only set up again
    // once that screen has returned.
    auto with_screen = [&](LoggedCall screen) {
        std::vector<LoggedCall> v{screen};
        v.insert(v.end(), rebuild.begin(), rebuild.end());
        return v;
    };
    // Only items 1 and 2 occur, as the menu enters this step for no other mark. Step 0 starts the
    // closing effect and moves to step 1, which waits for the effect to end before it opens a
    // screen. Afterwards the menu is back at step 1 and takes input directly.
    const Case cases[] = {
        {"step 0: the closing effect", 0, 0, 1, 4, 1, {effect(3)}},
        {"the effect still running", 1, 1, 1, 4, 1, {}},
        {"item 1: the other screen with variant 1", 1, 0, 1, 2, 1, with_screen({kOptionScreenOther, 1})},
        {"item 2: the option screen", 1, 0, 2, 2, 1, with_screen({kOptionScreen})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        CallLog calls(g, kCallees);
        put_byte(g, kSceneSubstate, 4);
        put_byte(g, kSceneStep, c.step);
        put_byte(g, kEffectState + kEffectRunning, c.running);
        put_byte(g, kPendingSceneId, c.pending);
        ASSERT_EQ(g.call(kTitleOption), End::Returned);
        for (LoggedCall& call : calls.log) {
            call.a1 = call.a2 = 0;
            // The option screen and the layer routine take no argument; the other screen does, and
            // its a0 of 1 must stay in the comparison.
            if (call.callee == kOptionScreen || call.callee == kLayersDefaultSet)
                call.a0 = 0;
        }
        EXPECT_EQ(calls.log, c.calls);
        EXPECT_EQ(byte_at(g, kSceneSubstate), c.play_after);
        EXPECT_EQ(byte_at(g, kSceneStep), c.step_after);
        EXPECT_EQ(byte_at(g, kPendingSceneId), c.pending) << "the item stays marked";
    }
}

TEST(TitleOption, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    CallLog calls(g, kCallees);
    // Each item reaches the address after its own screen call, so both are needed to cover the
    // two; the rebuild addresses are common to them.
    const u8 pendings[] = {1, 2};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kTitleOptionAfterScreen, kTitleOptionAfterOtherScreen, kTitleOptionAfterLayers, kTitleOptionAfterRow0,
         kTitleOptionAfterRow1, kTitleOptionAfterRow3, kTitleOptionAfterOpenEffect},
        std::size(pendings), [&](size_t i) {
            calls.clear();
            // The bytes are set again for every run because the routine itself changes the
            // substate from 4 to 2.
            put_byte(g, kSceneSubstate, 4);
            put_byte(g, kSceneStep, 1);
            put_byte(g, kPendingSceneId, pendings[i]);
            EXPECT_EQ(g.call(kTitleOption), End::Returned);
            return g.bytes(kSceneSubstate, 1) + calls.text({kOptionScreen, kLayersDefaultSet});
        });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
