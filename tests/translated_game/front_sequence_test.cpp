// The front sequence on the game machine: the runner's frame (the drawing, the message window
// only while +5 is set, the frame's finish, the end at state 7), the set-up's calls on the
// first run and later, the mode state's entries, the message wait, the menu, the leave's
// countdown and the notice, each against a table worked out from their rules; and the whole
// sequence walked by pad words frame by frame through every state with the real handlers
// (the purchase screen's included), the state and phase bytes per frame equal to the test's
// own table. The code module's effects, the drawing, the printer, the card menu, the options
// screen and the mode task stand in.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/front_sequence_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/sequence_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kR = kFrontSeqRecord;

u8 at(const GameMachine& g, u32 field)
{
    return byte_of(g, kR + field);
}
void set(GameMachine& g, u32 field, u8 v)
{
    put_byte(g, kR + field, v);
}

const std::vector<u32> kDrawing = {kDrawListsClear, kFxUpdateAll, kLayersAutoScroll, kObjDrawAll, kTileLayersDraw};

// The runner's frames with doubles for the handlers: each frame's handler leaves the next
// state and the message flag.
TEST(FrontSeqRun, AFrameDrawsTheMessageWindowOnlyWhileItsFlagIsSetAndEndsAtState7)
{
    GameMachine g;
    const auto handler = [](u32 s) { return 0x80070000 + 0x10 * s; };
    for (u32 s = 0; s < kFrontSeqStates; ++s)
        g.put_word(kFrontSeqHandlers + 4 * s, handler(s));
    struct Frame {
        u8 state, next, flag;
    };
    const std::vector<Frame> frames = {{0, 3, 0}, {3, 3, 1}, {3, 6, 0}, {6, 7, 2}};
    std::vector<u32> callees = kDrawing;
    for (u32 c : {kMessagePrintPromptStep, kFrameFinish, kTaskSleep})
        callees.push_back(c);
    for (u32 s = 0; s < kFrontSeqStates; ++s)
        callees.push_back(handler(s));
    CallLog log(g, callees);
    size_t frame = 0;
    std::string first;
    for (u32 s = 0; s < kFrontSeqStates; ++s)
        log.hooks[handler(s)] = [&](CPUState*) {
            if (frame == 0)
                first = g.bytes(kR, kFrontSeqRecordBytes);
            ASSERT_LT(frame, frames.size());
            set(g, kSeqState, frames[frame].next);
            set(g, kSeqMessageFlag, frames[frame].flag);
            ++frame;
        };
    g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\x5A'));
    set(g, kSeqState, 0);
    ASSERT_EQ(g.call(kSequenceRun), End::Returned);
    std::vector<LoggedCall> want;
    for (const Frame& f : frames) {
        want.push_back({handler(f.state), kR});
        for (u32 c : kDrawing)
            want.push_back({c});
        if (f.flag != 0)
            want.push_back({kMessagePrintPromptStep});
        want.push_back({kFrameFinish});
        want.push_back({kTaskSleep, 1});
    }
    for (LoggedCall& c : log.log) {
        if (c.callee != kTaskSleep && (c.callee < handler(0) || c.callee >= handler(kFrontSeqStates)))
            c.a0 = 0;
        c.a1 = c.a2 = 0;
    }
    EXPECT_EQ(log.log, want);
    // +0 to +4 cleared, +15 set, the rest kept.
    EXPECT_EQ(first, std::string("\0\0\0\0\0\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x01", 16));
}

// One frame that ends the sequence with the flag clear: the start, the handler's call, the
// drawing, the flag's test, the finish and sleep, the state test and the exit. Loads: the
// state, the table's word, the flag, the state, ra and s0.
TEST(FrontSeqRun, AFrameCostsItsBlocks)
{
    GameMachine g;
    g.put_word(kFrontSeqHandlers, 0x80070000);
    CallLog log(g, {0x80070000, kDrawListsClear, kFxUpdateAll, kLayersAutoScroll, kObjDrawAll, kTileLayersDraw,
                    kFrameFinish, kTaskSleep});
    log.hooks[0x80070000] = [&](CPUState*) {
        set(g, kSeqState, kFrontSeqEnd);
        set(g, kSeqMessageFlag, 0);
    };
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSequenceRun), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kSequenceRun, 0x8011E110}, {0x8011E118, kFrontSetup}}) - 6);
}

// The set-up's calls, the first run's load polled `polls` times.
struct SetupCase {
    const char* what;
    u8 first_run;
    u32 polls;
};

std::vector<LoggedCall> setup_calls(const SetupCase& k)
{
    std::vector<LoggedCall> v;
    if (k.first_run) {
        v.push_back({kScreenObjectsInit, 0});
        v.push_back({kCdRequestStart, kFrontRequest});
        for (u32 i = 1; i < k.polls; ++i) {
            v.push_back({kCdRequestDone});
            v.push_back({kScreenObjectsFrame});
            v.push_back({kTaskSleep, 1});
        }
        v.push_back({kCdRequestDone});
        v.push_back({kBgmPlay, kFrontMusic});
    }
    v.push_back({kObjPoolsReset});
    for (u32 layer : {kLayerRecord0, kLayerRecord1, kLayerRecord2})
        v.push_back({kTileLayerReset, layer, 0});
    v.push_back({kWordCopy, 0x80171C3C, 0x80190040, 0x1E000});
    v.push_back({kWordCopy, 0x80158F64, 0x8015A064, 4096});
    // The twelve sprites (variant, parameter, x; y checked apart).
    const u32 fixed[4][3] = {{3, 0, 264}, {6, 0, 248}, {8, 0, 389}, {8, 1, 401}};
    for (const auto& s : fixed)
        v.push_back({kSeqFxSpawn, s[0], s[1], s[2]});
    for (u32 i = 0; i < 8; ++i)
        v.push_back({kSeqFxSpawn, 4, i, 242 + 16 * (i % 4)});
    v.push_back({kEffectStart, k.first_run ? 16u : 2u});
    return v;
}

const SetupCase kSetupCases[] = {
    {"first run, loaded at the third poll", 1, 3},
    {"first run, loaded at once", 1, 1},
    {"a later run: no load, no music, mode 2", 0, 0},
};

TEST(FrontSetup, LoadsOnTheFirstRunThenLaysTheScreenAndStartsItsMode)
{
    GameMachine g;
    CallLog log(g, {kScreenObjectsInit, kCdRequestStart, kCdRequestDone, kScreenObjectsFrame, kTaskSleep, kBgmPlay,
                    kObjPoolsReset, kTileLayerReset, kWordCopy, kSeqFxSpawn, kEffectStart});
    std::vector<u32> ys;
    for (const SetupCase& k : kSetupCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        std::vector<u32> polls(k.polls > 0 ? k.polls - 1 : 0, 0);
        polls.push_back(1);
        log.results(kCdRequestDone, polls);
        ys.clear();
        log.hooks[kSeqFxSpawn] = [&](CPUState* c) { ys.push_back(c->gpr[7]); };
        g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\x44'));
        set(g, kSeqFirstRun, k.first_run);
        g.put_word(kCdCopyTargets, 0x11111111);
        g.put_word(kCdImageTargets, 0x22222222);
        g.put_bytes(kBackRed, "\x09");
        g.put_bytes(kBackGreen, "\x09");
        g.put_bytes(kBackBlue, "\x09");
        put_byte(g, kPaletteDirty, 0);
        g.put_half(kObjViewX, 7);
        g.put_half(kObjViewY, 7);
        ASSERT_EQ(g.call(kFrontSetup, {kR}), End::Returned);
        for (LoggedCall& c : log.log)
            if (c.callee == kTileLayerReset) {
                c.a2 = 0;
            } else if (c.callee != kWordCopy && c.callee != kSeqFxSpawn) {
                if (c.callee != kScreenObjectsInit && c.callee != kCdRequestStart && c.callee != kTaskSleep &&
                    c.callee != kBgmPlay && c.callee != kEffectStart)
                    c.a0 = 0;
                c.a1 = c.a2 = 0;
            }
        EXPECT_EQ(log.log, setup_calls(k));
        EXPECT_EQ(ys, (std::vector<u32>{92, 166, 161, 161, 184, 184, 184, 184, 204, 204, 204, 204}));
        EXPECT_EQ(g.word(kCdCopyTargets), k.first_run ? 0x80137850u : 0x11111111u);
        EXPECT_EQ(g.word(kCdImageTargets), k.first_run ? 0x801378A8u : 0x22222222u);
        for (u32 a : {kBackRed, kBackGreen, kBackBlue})
            EXPECT_EQ(byte_of(g, a), 0);
        EXPECT_EQ(byte_of(g, kPaletteDirty), 1);
        EXPECT_EQ(g.half(kObjViewX), 0);
        EXPECT_EQ(g.half(kObjViewY), 0);
        // State 1 waiting for the mode; +5 and +13 cleared; the first-run flag kept.
        EXPECT_EQ(g.bytes(kR, kFrontSeqRecordBytes),
                  std::string("\x01\x01\x44\x44\x44\x00\x44\x44\x44\x44\x44\x44\x44\x00\x44", 15) +
                      std::string(1, static_cast<char>(k.first_run)));
    }
}

// The set-up's first-run case with an interrupt at each return of its calls.
TEST(FrontSetup, AnInterruptAtEachReturnChangesNothing)
{
    GameMachine g;
    CallLog log(g, {kScreenObjectsInit, kCdRequestStart, kCdRequestDone, kScreenObjectsFrame, kTaskSleep, kBgmPlay,
                    kObjPoolsReset, kTileLayerReset, kWordCopy, kSeqFxSpawn, kEffectStart});
    const auto run = [&](size_t i) {
        log.clear();
        log.results(kCdRequestDone, {0, 1});
        g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\x44'));
        set(g, kSeqFirstRun, static_cast<u8>(1 - i));
        EXPECT_EQ(g.call(kFrontSetup, {kR}), End::Returned);
        std::string t = g.bytes(kR, kFrontSeqRecordBytes);
        // The arguments each callee takes.
        for (const LoggedCall& c : log.log) {
            t += std::to_string(c.callee);
            if (c.callee == kScreenObjectsInit || c.callee == kCdRequestStart || c.callee == kTaskSleep ||
                c.callee == kBgmPlay || c.callee == kEffectStart)
                t += ":" + std::to_string(c.a0);
            if (c.callee == kTileLayerReset)
                t += ":" + std::to_string(c.a0) + ":" + std::to_string(c.a1);
            if (c.callee == kWordCopy || c.callee == kSeqFxSpawn)
                t += ":" + std::to_string(c.a0) + ":" + std::to_string(c.a1) + ":" + std::to_string(c.a2);
            t += ",";
        }
        return t;
    };
    const std::vector<u32> missed =
        check_resumes(g, {0x8011E198, 0x8011E1A0, 0x8011E1A8, 0x8011E1B8, 0x8011E1C0, 0x8011E1D0, 0x8011E1E8, 0x8011E1F8,
                          0x8011E208, 0x8011E218, 0x8011E234, 0x8011E24C, 0x8011E278, 0x8011E28C, 0x8011E2A0, 0x8011E2B4,
                          0x8011E2EC, 0x8011E330},
                      2, run);
    EXPECT_TRUE(missed.empty());
}

struct ChoiceCase {
    const char* what;
    u8 phase, running, entry, first_run;
    std::vector<LoggedCall> calls;
    u8 state, want_phase, want_first_run, ret;
};

const ChoiceCase kChoiceCases[] = {
    {"phase 0: the mode of +14", 0, 0, 1, 1, {{kEffectStart, 3}}, 1, 1, 1, 0},
    {"the mode running", 1, 1, 1, 1, {}, 1, 1, 1, 0},
    {"entry 0, first run: the message and its wait", 1, 0, 0, 1,
     {{kSeqMessagePrint, 0}, {kSfxPlay, kSoundFirstMessage}}, 2, 0, 0, 3},
    {"entry 0 later: the menu", 1, 0, 0, 0, {}, 3, 0, 0, 0},
    {"entry 1: the card menu in its save mode", 1, 0, 1, 1, {{kCardMenuRun, 0}}, 0, 0, 1, 0},
    {"entry 2: the options screen", 1, 0, 2, 0, {{kOptionScreen}}, 0, 0, 0, 0},
    {"entry 3: the end", 1, 0, 3, 0, {{kObjPoolsReset}}, 7, 0, 0, 0},
    {"entry 7: the mode again next frame", 1, 0, 7, 0, {}, 1, 0, 0, 0},
    {"entry 255", 1, 0, 255, 1, {}, 1, 0, 1, 0},
};

TEST(FrontRunChoice, StartsTheModeWaitsAndActsOnTheEntry)
{
    GameMachine g;
    CallLog log(g, {kEffectStart, kSeqMessagePrint, kSfxPlay, kCardMenuRun, kOptionScreen, kObjPoolsReset});
    log.results(kSeqMessagePrint, {1});
    for (const ChoiceCase& k : kChoiceCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\0'));
        set(g, kSeqState, kFrontModeState);
        set(g, kSeqPhase, k.phase);
        set(g, kSeqChoice, k.entry);
        set(g, kSeqMode, 3);
        set(g, kSeqFirstRun, k.first_run);
        put_byte(g, kEffectRunningByte, k.running);
        ASSERT_EQ(g.call(kFrontRunChoice, {kR}), End::Returned);
        for (LoggedCall& c : log.log) {
            if (c.callee == kOptionScreen || c.callee == kObjPoolsReset)
                c.a0 = 0;
            c.a1 = c.a2 = 0;
        }
        EXPECT_EQ(log.log, k.calls);
        EXPECT_EQ(at(g, kSeqState), k.state);
        EXPECT_EQ(at(g, kSeqPhase), k.want_phase);
        EXPECT_EQ(at(g, kSeqFirstRun), k.want_first_run);
        EXPECT_EQ(at(g, kSeqReturnState), k.ret);
        const bool printed = !k.calls.empty() && k.calls[0].callee == kSeqMessagePrint;
        EXPECT_EQ(at(g, kSeqMessageFlag), printed ? 1 : 0);
    }
}

// The entry inside the mode state that a chosen entry outside 0-255 would reach (none does:
// it is a byte), entered with the mode state's frame: the phase cleared, s0 and ra restored
// from the frame.
TEST(FrontRunChoice, TheEntryNoByteReachesClearsThePhaseAndLeavesThroughTheFrame)
{
    GameMachine g;
    g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\x09'));
    g.put_word(kStack + 16, 0x13572468);
    g.put_word(kStack + 20, kSentinel);
    g.r[16] = kR;
    ASSERT_EQ(g.call(kFrontChoiceNoEntry), End::Returned);
    EXPECT_EQ(at(g, kSeqPhase), 0);
    EXPECT_EQ(at(g, kSeqState), 9);
    EXPECT_EQ(g.r[16], 0x13572468u);
}

struct WaitCase {
    const char* what;
    u16 pad;
    u8 notice, ret;
    u8 state, want_ret;
};

const WaitCase kWaitCases[] = {
    {"no press", kPadDown | kPadTriangle, 1, 3, 2, 3},
    {"Cross, notice 4 (no low bits): the return state", kPadCross, 4, 3, 3, 0},
    {"Cross, notice 1: the notice state, +12 kept", kPadCross, 1, 3, 6, 3},
    {"Start, notice 2", kButtonStart, 2, 5, 6, 5},
    {"Start, no notice", kButtonStart, 0, 5, 5, 0},
};

TEST(FrontMessageWait, StartOrCrossGoesToTheNoticeOrTheReturnState)
{
    GameMachine g;
    for (const WaitCase& k : kWaitCases) {
        SCOPED_TRACE(k.what);
        g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\x21'));
        set(g, kSeqState, kSeqMessageWait);
        set(g, kSeqReturnState, k.ret);
        put_byte(g, kPendingNotice, k.notice);
        g.put_half(kPad1Pressed, k.pad);
        ASSERT_EQ(g.call(kFrontMessageWait, {kR}), End::Returned);
        EXPECT_EQ(at(g, kSeqState), k.state);
        EXPECT_EQ(at(g, kSeqReturnState), k.want_ret);
        EXPECT_EQ(at(g, kSeqPhase), 0x21) << "the phase untouched";
        EXPECT_EQ(byte_of(g, kPendingNotice), k.notice);
    }
}

struct MenuCase {
    const char* what;
    u8 phase, cursor;
    u16 pad;
    std::vector<LoggedCall> calls;
    u8 state, want_phase, want_cursor, choice, mode, countdown;
};

const MenuCase kMenuCases[] = {
    {"set-up: message 1 and five sprites, the cursor kept", 0, 2, kPadCross,
     {{kSeqMessagePrint, 1},
      {kSeqFxSpawn, 11, 17, 170},
      {kSeqFxSpawn, 11, 18, 170},
      {kSeqFxSpawn, 11, 19, 170},
      {kSeqFxSpawn, 11, 20, 170},
      {kSeqFxSpawn, 0, 0, 37}},
     3, 1, 2, 0x33, 0x33, 0x33},
    {"Up on entry 0: entry 3", 1, 0, kPadUp, {{kSfxPlay, 20}}, 3, 1, 3, 0x33, 0x33, 0x33},
    {"Down on entry 3: entry 0", 1, 3, kPadDown, {{kSfxPlay, 20}}, 3, 1, 0, 0x33, 0x33, 0x33},
    {"Up and Down together: still there, sound 20", 1, 2, kPadUp | kPadDown, {{kSfxPlay, 20}}, 3, 1, 2, 0x33, 0x33, 0x33},
    {"no press: the cursor masked to 0-3", 1, 6, 0, {}, 3, 1, 2, 0x33, 0x33, 0x33},
    {"Cross on entry 0: the purchase screen", 1, 0, kPadCross | kPadDown, {{kSfxPlay, 63}}, 4, 0, 0, 0x33, 0x33, 0x33},
    {"Cross on entry 1: window closed, mode 3", 1, 1, kPadCross, {{kSfxPlay, 63}, {kMessageClose}}, 1, 0, 1, 1, 3, 0x33},
    {"Cross on entry 2 with Up: no move", 1, 2, kPadCross | kPadUp, {{kSfxPlay, 63}, {kMessageClose}}, 1, 0, 2, 2, 3,
     0x33},
    {"Cross on entry 3: the leave, mode 17", 1, 3, kPadCross, {{kSfxPlay, 56}}, 5, 0, 3, 3, 17, 88},
};

TEST(FrontMenu, SetsUpThenMovesOrChooses)
{
    GameMachine g;
    CallLog log(g, {kSeqMessagePrint, kSeqFxSpawn, kSfxPlay, kMessageClose});
    log.results(kSeqMessagePrint, {1});
    std::vector<u32> ys;
    log.hooks[kSeqFxSpawn] = [&](CPUState* c) { ys.push_back(c->gpr[7]); };
    for (const MenuCase& k : kMenuCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        ys.clear();
        g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\x33'));
        set(g, kSeqState, kFrontMenuState);
        set(g, kSeqPhase, k.phase);
        set(g, kSeqCursor, k.cursor);
        g.put_half(kPad1Pressed, k.pad);
        ASSERT_EQ(g.call(kFrontMenu, {kR}), End::Returned);
        for (LoggedCall& c : log.log)
            if (c.callee != kSeqFxSpawn) {
                if (c.callee == kMessageClose)
                    c.a0 = 0;
                c.a1 = c.a2 = 0;
            }
        EXPECT_EQ(log.log, k.calls);
        if (k.phase == 0) {
            EXPECT_EQ(ys, (std::vector<u32>{158, 173, 188, 203, 162}));
        }
        EXPECT_EQ(at(g, kSeqState), k.state);
        EXPECT_EQ(at(g, kSeqPhase), k.want_phase);
        EXPECT_EQ(at(g, kSeqCursor), k.want_cursor);
        EXPECT_EQ(at(g, kSeqChoice), k.choice);
        EXPECT_EQ(at(g, kSeqMode), k.mode);
        EXPECT_EQ(at(g, kSeqCountdown), k.countdown);
        EXPECT_EQ(at(g, kSeqMessageFlag), k.phase == 0 ? 1 : 0x33);
    }
}

// The mode state's and the menu's cases again, each with an interrupt at the returns of
// their calls.
TEST(FrontStates, AnInterruptAtEachReturnOfTheModeStateAndTheMenuChangesNothing)
{
    GameMachine g;
    CallLog log(g, {kEffectStart, kSeqMessagePrint, kSfxPlay, kCardMenuRun, kOptionScreen, kObjPoolsReset, kSeqFxSpawn,
                    kMessageClose});
    const size_t choices = std::size(kChoiceCases);
    const auto run = [&](size_t i) {
        log.clear();
        log.results(kSeqMessagePrint, {1});
        g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\0'));
        if (i < choices) {
            const ChoiceCase& k = kChoiceCases[i];
            set(g, kSeqState, kFrontModeState);
            set(g, kSeqPhase, k.phase);
            set(g, kSeqChoice, k.entry);
            set(g, kSeqMode, 3);
            set(g, kSeqFirstRun, k.first_run);
            put_byte(g, kEffectRunningByte, k.running);
            EXPECT_EQ(g.call(kFrontRunChoice, {kR}), End::Returned);
        } else {
            const MenuCase& k = kMenuCases[i - choices];
            set(g, kSeqState, kFrontMenuState);
            set(g, kSeqPhase, k.phase);
            set(g, kSeqCursor, k.cursor);
            g.put_half(kPad1Pressed, k.pad);
            EXPECT_EQ(g.call(kFrontMenu, {kR}), End::Returned);
        }
        return g.bytes(kR, kFrontSeqRecordBytes) + log.text({kOptionScreen, kObjPoolsReset, kMessageClose});
    };
    const std::vector<u32> missed =
        check_resumes(g, {0x8011E3F0, 0x8011E3FC, 0x8011E408, 0x8011E418, 0x8011E428, 0x8011E438, 0x8011E4C0, 0x8011E4D8,
                          0x8011E4EC, 0x8011E500, 0x8011E514, 0x8011E528, 0x8011E568, 0x8011E58C, 0x8011E5AC},
                      choices + std::size(kMenuCases), run);
    EXPECT_TRUE(missed.empty());
}

// The leave from 88: sound 232 in its 24th frame, the window closed and state 1 in its 88th.
TEST(FrontLeave, CountsDownFrom88)
{
    GameMachine g;
    CallLog log(g, {kSfxPlay, kMessageClose});
    g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\0'));
    set(g, kSeqState, kFrontLeaveState);
    set(g, kSeqCountdown, kFrontLeaveFrames);
    std::map<u32, u32> sound_frames, close_frames;
    for (u32 frame = 1; frame <= 88; ++frame) {
        const size_t before = log.log.size();
        ASSERT_EQ(g.call(kFrontLeave, {kR}), End::Returned);
        for (size_t i = before; i < log.log.size(); ++i)
            (log.log[i].callee == kSfxPlay ? sound_frames : close_frames)[frame] = log.log[i].a0;
        EXPECT_EQ(at(g, kSeqCountdown), 88 - frame);
        EXPECT_EQ(at(g, kSeqState), frame < 88 ? kFrontLeaveState : kFrontModeState) << "frame " << frame;
    }
    EXPECT_EQ(sound_frames, (std::map<u32, u32>{{24, kSoundLeaveHalfway}}));
    EXPECT_EQ(close_frames.size(), 1u);
    EXPECT_EQ(close_frames.count(88), 1u);
}

TEST(FrontNotice, PrintsTheNoticeClearsItAndWaitsWithTheMenuAsReturn)
{
    const struct {
        u8 notice;
        u32 message;
    } cases[] = {{1, 6}, {2, 7}, {3, 8}, {251, 0}, {250, 255}};
    GameMachine g;
    CallLog log(g, {kSeqMessagePrint});
    log.results(kSeqMessagePrint, {0xFFFFFFFF});
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.notice));
        log.clear();
        g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\x66'));
        set(g, kSeqState, kFrontNoticeState);
        put_byte(g, kPendingNotice, k.notice);
        ASSERT_EQ(g.call(kFrontNotice, {kR}), End::Returned);
        ASSERT_EQ(log.log.size(), 1u);
        EXPECT_EQ(log.log[0].a0, k.message);
        EXPECT_EQ(byte_of(g, kPendingNotice), 0);
        EXPECT_EQ(at(g, kSeqState), kSeqMessageWait);
        EXPECT_EQ(at(g, kSeqReturnState), kFrontMenuState);
        EXPECT_EQ(at(g, kSeqPhase), 0);
        EXPECT_EQ(at(g, kSeqMessageFlag), 0xFF);
    }
}

// ---- The whole sequence by pad words ----

struct Step {
    u8 state, phase;
    bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << int(s.state) << "/" << int(s.phase);
}

constexpr u8 kBoughtId = 4, kPrice = 30;
constexpr i16 kCurrency = 100;
constexpr u32 kModeFrames = 2;

class FrontWalk {
public:
    FrontWalk()
    {
        const u32 handlers[] = {kFrontSetup, kFrontRunChoice, kFrontMessageWait, kFrontMenu, kShopRunPhase, kFrontLeave,
                                kFrontNotice};
        for (u32 s = 0; s < kFrontSeqStates; ++s)
            g.put_word(kFrontSeqHandlers + 4 * s, handlers[s]);
        const u32 phases[] = {kShopSetup, kShopSelect, kShopConfirm, kShopPause};
        for (u32 p = 0; p < kShopPhases; ++p)
            g.put_word(kShopPhaseTable + 4 * p, phases[p]);
        // The shop's table: entry 0 the item bought, the others empty.
        for (u32 i = 0; i < kShopEntries; ++i)
            g.put_bytes(kShopItemTable + 2 * i, i == 0 ? std::string{char(kBoughtId), char(kPrice)} : "\xFF\x01");
        g.put_bytes(kIdList, std::string(kIdListEntries, '\0'));
        g.put_half(kProgressRecord, static_cast<u16>(kCurrency));
        put_byte(g, kStageVars + kProgressPhase, 0);
        put_byte(g, kPendingNotice, 1);
        g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\0'));
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.record_bytes * kPoolFx.records, '\0'));
        for (u32 c : kDrawing)
            g.record_calls(c);
        for (u32 c : {kObjPoolsReset, kWordCopy, kScreenObjectsInit, kScreenObjectsFrame, kCdRequestStart, kBgmPlay,
                      kFrameFinish})
            g.record_calls(c);
        g.record_calls(kMessagePrintPromptStep, 0, 0, [this](CPUState*) { window_frames.insert(frame_ + 1); });
        g.record_calls(kMessagePrint, 1, 1, [this](CPUState* c) { messages[frame_ + 1].push_back(c->gpr[5]); });
        g.record_calls(kMessageClose, 0, 1, [this](CPUState*) { closes.push_back(frame_ + 1); });
        g.record_calls(kCardMenuRun, 0, 0, [this](CPUState* c) { card_menus.push_back(c->gpr[4]); });
        g.record_calls(kOptionScreen, 0, 0, [this](CPUState*) { options.push_back(frame_ + 1); });
        g.record_calls(kSfxPlay, 0, 0, [this](CPUState* c) { sounds[frame_ + 1].push_back(c->gpr[4]); });
        polls_ = 0;
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* c) { c->gpr[2] = ++polls_ >= 3 ? 1 : 0; });
        g.record_calls(kEffectStart, 0, 0, [this](CPUState* c) {
            modes.push_back(c->gpr[4]);
            put_byte(g, kEffectRunningByte, 1);
            mode_frames_ = kModeFrames;
        });
        g.record_calls(kTaskSleep, 0, 0, [this](CPUState*) { end_frame(); });
        put_byte(g, kEffectRunningByte, 0);
    }
    End run(const std::map<u32, u16>& pads)
    {
        pads_ = pads;
        lay(1);
        return g.call(kSequenceRun, {}, {}, 60000);
    }

    GameMachine g;
    std::vector<Step> steps;
    std::set<u32> window_frames;
    std::map<u32, std::vector<u32>> messages, sounds;
    std::vector<u32> closes, card_menus, options, modes;

private:
    void lay(u32 frame) { g.put_half(kPad1Pressed, pads_.count(frame) ? pads_.at(frame) : 0); }
    void end_frame()
    {
        ++frame_;
        steps.push_back({at(g, kSeqState), at(g, kSeqPhase)});
        if (mode_frames_ > 0 && --mode_frames_ == 0)
            put_byte(g, kEffectRunningByte, 0);
        lay(frame_ + 1);
        if (frame_ > 400)
            g.m.stop();
    }
    std::map<u32, u16> pads_;
    u32 frame_ = 0, mode_frames_ = 0, polls_ = 0;
};

// The set-up loading over three frames, the first-run message and its wait, a notice, the
// menu (Down, entry 1: the card menu), the set-up again, the menu (Down, entry 2: the
// options screen), the set-up again, the menu (Up twice, entry 0: the purchase screen: Up to
// entry 0, Cross, yes, the 48-frame pause, Triangle), the menu (Up to entry 3: the leave's 88
// frames), mode 17 and the end.
TEST(FrontSequenceWalk, ThroughEveryStateByPadWordsFrameByFrame)
{
    FrontWalk w;
    const std::map<u32, u16> pads = {{7, kPadCross},  {9, kButtonStart}, {11, kPadDown}, {12, kPadCross},
                                     {20, kPadDown},  {21, kPadCross},   {29, kPadUp},   {30, kPadUp},
                                     {31, kPadCross}, {33, kPadUp},      {34, kPadCross}, {36, kPadCross},
                                     {85, kPadTriangle}, {87, kPadUp},   {88, kPadCross}};
    ASSERT_EQ(w.run(pads), End::Returned);
    const std::vector<Step> want = frames_of<Step>({
        {2, {0, 0}},   // the set-up's load: two polls without the data
        {2, {1, 1}},   // loaded, music 20, mode 16 for two frames
        {2, {2, 0}},   // entry 0 on the first run: message 0, the wait
        {1, {6, 0}},   // Cross with notice 1
        {1, {2, 0}},   // the notice printed, the wait again
        {1, {3, 0}},   // Start: the menu
        {2, {3, 1}},   // set up; Down to entry 1
        {1, {1, 0}},   // Cross: mode 3 next
        {2, {1, 1}},   // mode 3 for two frames
        {1, {0, 0}},   // the card menu has run
        {2, {1, 1}},   // the set-up again, mode 2
        {1, {3, 0}},   // entry 0 after the first run: the menu at once
        {2, {3, 1}},   // set up; Down to entry 2
        {1, {1, 0}},   // Cross
        {2, {1, 1}},   // mode 3
        {1, {0, 0}},   // the options screen has run
        {2, {1, 1}},   // the set-up again, mode 2
        {1, {3, 0}},   // the menu
        {3, {3, 1}},   // set up; Up, Up to entry 0
        {1, {4, 0}},   // Cross: the purchase screen
        {2, {4, 1}},   // its set-up; Up from entry 5 to entry 0
        {2, {4, 2}},   // Cross on entry 0; the confirmation's set-up
        {48, {4, 3}},  // yes: bought, then the pause's first 47 frames
        {1, {4, 1}},   // the pause's 48th frame
        {1, {3, 0}},   // Triangle: the menu
        {2, {3, 1}},   // set up; Up to entry 3
        {88, {5, 0}},  // Cross: the leave's 88 frames, counted from the next
        {1, {1, 0}},   // the window closed
        {2, {1, 1}},   // mode 17
        {1, {7, 0}},   // entry 3: the end
    });
    EXPECT_EQ(w.steps.size(), want.size());
    for (size_t f = 0; f < want.size() && f < w.steps.size(); ++f)
        EXPECT_EQ(w.steps[f], want[f]) << "frame " << f + 1;

    EXPECT_EQ(w.modes, (std::vector<u32>{16, 3, 2, 3, 2, 17}));
    EXPECT_EQ(w.card_menus, (std::vector<u32>{0}));
    EXPECT_EQ(w.options, (std::vector<u32>{24}));
    EXPECT_EQ(w.closes, (std::vector<u32>{12, 21, 176}));
    EXPECT_EQ(w.messages, (std::map<u32, std::vector<u32>>{{5, {0}},
                                                            {8, {6}},
                                                            {10, {1}},
                                                            {19, {1}},
                                                            {28, {1}},
                                                            {32, {2}},
                                                            {33, {kBoughtId + 8u}},
                                                            {35, {3}},
                                                            {84, {2}},
                                                            {86, {1}}}));
    EXPECT_EQ(w.sounds, (std::map<u32, std::vector<u32>>{{5, {230}},
                                                          {11, {20}},
                                                          {12, {63}},
                                                          {20, {20}},
                                                          {21, {63}},
                                                          {29, {20}},
                                                          {30, {20}},
                                                          {31, {63}},
                                                          {33, {20}},
                                                          {36, {67, 231}},
                                                          {85, {56}},
                                                          {87, {20}},
                                                          {88, {56}},
                                                          {112, {232}}}));
    // The message window runs in every runner frame whose handler left +5 set: all but the
    // frames after a set-up until the next message.
    std::set<u32> window;
    for (u32 f = 3; f <= 179; ++f)
        window.insert(f);
    for (u32 f : {3u, 4u, 16u, 17u, 18u, 25u, 26u, 27u})
        window.erase(f);
    EXPECT_EQ(w.window_frames, window);
    // The purchase: listed in the first entry, the flags rebuilt from the list, paid for.
    EXPECT_EQ(w.g.bytes(kIdList, kIdListEntries), std::string(1, char(kBoughtId + 1)) + std::string(7, '\0'));
    EXPECT_EQ(byte_of(w.g, kItemFlags + 1 + kBoughtId), 1);
    EXPECT_EQ(static_cast<i16>(w.g.half(kProgressRecord)), kCurrency - kPrice);
    EXPECT_EQ(byte_of(w.g, kPendingNotice), 0);
    EXPECT_EQ(at(w.g, kSeqFirstRun), 0);
}

} // namespace
