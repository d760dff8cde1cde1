// The card menu's runner, opening state and leave state on the game machine, their callees
// stood in by recording doubles: the runner's frames (the state's handler from the table,
// the drawing, the pending sound played once and cleared, a frame's sleep) until a handler
// stores 255; the opening state's clears, resets, mode and choice of the first state; the
// leave state's mode 3, its wait and its two ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kR = kCardMenuRecord;

u8 byte(const GameMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}

// The handlers of the table: doubles at addresses of their own.
constexpr u32 handler(u32 state)
{
    return 0x80070000 + 0x10 * state;
}

// What a handler does in its frame: the next state and a pending sound.
struct Frame {
    u8 state, next, sound;
};

TEST(CardMenuRun, CallsTheStatesHandlerDrawsPlaysThePendingSoundAndSleepsUntilState255)
{
    GameMachine g;
    for (u32 s = 0; s < kCardMenuStates; ++s)
        g.put_word(kCardMenuHandlers + 4 * s, handler(s));
    const std::vector<Frame> frames = {{0, 3, 40}, {3, 3, 0}, {3, 21, 0}, {21, 255, 9}};
    std::vector<u32> callees = {kDrawListsClear, kFxUpdateAll, kLayersAutoScroll, kObjDrawAll, kTileLayersDraw,
                                kSfxPlay, kTaskSleep};
    for (u32 s = 0; s < kCardMenuStates; ++s)
        callees.push_back(handler(s));
    CallLog log(g, callees);
    size_t frame = 0;
    std::vector<std::string> records;  // the record as each handler found it
    for (u32 s = 0; s < kCardMenuStates; ++s)
        log.hooks[handler(s)] = [&](CPUState*) {
            records.push_back(g.bytes(kR, kCardMenuRecordBytes));
            ASSERT_LT(frame, frames.size());
            put_byte(g, kR + kCardState, frames[frame].next);
            put_byte(g, kR + kCardSound, frames[frame].sound);
            ++frame;
        };
    g.put_bytes(kR, std::string(kCardMenuRecordBytes, '\x5A'));
    ASSERT_EQ(g.call(kCardMenuRun, {0x101}), End::Returned);

    std::vector<LoggedCall> want;
    for (const Frame& f : frames) {
        want.push_back({handler(f.state), kR});
        for (u32 callee : {kDrawListsClear, kFxUpdateAll, kLayersAutoScroll, kObjDrawAll, kTileLayersDraw})
            want.push_back({callee});
        if (f.sound != 0)
            want.push_back({kSfxPlay, f.sound});
        want.push_back({kTaskSleep, 1});
    }
    // Only a0 of the handlers, the sound and the sleep is an argument.
    for (LoggedCall& c : log.log) {
        const bool handler_call = c.callee >= handler(0) && c.callee < handler(kCardMenuStates);
        if (c.callee != kSfxPlay && c.callee != kTaskSleep && !handler_call)
            c.a0 = 0;
        c.a1 = c.a2 = 0;
    }
    EXPECT_EQ(log.log, want);
    ASSERT_EQ(records.size(), frames.size());
    // The start: state, continue flag, card mask and sound 0, the mode's low byte; the rest as it was.
    EXPECT_EQ(records[0], std::string("\x00\x5A\x5A\x5A\x01\x00\x5A\x00\x5A\x5A\x5A\x5A\x5A\x00", 14));
    EXPECT_EQ(byte(g, kR + kCardState), 255);
    EXPECT_EQ(byte(g, kR + kCardSound), 0) << "the last frame's sound cleared after it was played";
}

struct OpenCase {
    const char* what;
    u32 mode;
    u16 check;
    u8 want_state;
};

const OpenCase kOpenCases[] = {
    {"save menu: the wait state", 0, 0x1234, kCardStateWait},
    {"load menu with progress: the progress choice", 1, 0x0005, kCardStateEntryChoice},
    {"load menu, bit 15 alone is no progress", 1, 0x8000, kCardStateWait},
    {"load menu without progress", 2, 0x0000, kCardStateWait},
};

TEST(CardMenuOpen, ClearsResetsStartsMode2AndPicksTheFirstState)
{
    GameMachine g;
    CallLog log(g, {kObjPoolsReset, kTileLayerReset, kEffectStart, kTaskSleep});
    for (const OpenCase& k : kOpenCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        g.put_bytes(kSaveImage, std::string(kCardClearedBytes + 4, '\xAB'));
        g.put_bytes(kCardFileDesc, std::string(12, '\xCD'));
        g.put_bytes(kR, std::string(kCardMenuRecordBytes, '\x33'));
        put_byte(g, kR + kCardMode, static_cast<u8>(k.mode));
        g.put_half(kSaveEntryWork, k.check);
        ASSERT_EQ(g.call(kCardMenuOpen, {kR}), End::Returned);
        // Arguments only where the callee takes them.
        for (LoggedCall& c : log.log) {
            if (c.callee == kObjPoolsReset)
                c.a0 = 0;
            if (c.callee != kTileLayerReset)
                c.a1 = 0;
            c.a2 = 0;
        }
        const std::vector<LoggedCall> want = {{kObjPoolsReset},
                                              {kTileLayerReset, kLayerRecord1, 0},
                                              {kTileLayerReset, kLayerRecord2, 0},
                                              {kEffectStart, kCardOpenMode},
                                              {kTaskSleep, 1}};
        EXPECT_EQ(log.log, want);
        EXPECT_EQ(g.bytes(kSaveImage, kCardClearedBytes), std::string(kCardClearedBytes, '\0'));
        EXPECT_EQ(g.bytes(kSaveImage + kCardClearedBytes, 4), std::string(4, '\xAB')) << "2,048 bytes, no more";
        EXPECT_EQ(g.word(kCardFileDesc), kCardFileName);
        EXPECT_EQ(g.word(kCardFileDesc + 4), kSaveImage);
        EXPECT_EQ(g.word(kCardFileDesc + 8), kSaveImageBytes);
        EXPECT_EQ(byte(g, kR + kCardState), k.want_state);
        for (u32 field : {kCardPhase, kCardShown, kCardMessage})
            EXPECT_EQ(byte(g, kR + field), 0) << "field +" << field;
        EXPECT_EQ(byte(g, kR + kCardContinue), 0x33) << "the rest untouched";
    }
}

struct LeaveCase {
    const char* what;
    u8 phase, running, continue_flag;
    std::vector<LoggedCall> calls;
    u8 want_state, want_phase, want_flag;
};

const LeaveCase kLeaveCases[] = {
    {"first frame: mode 3", 0, 1, 1, {{kEffectStart, kCardLeaveMode}}, kCardStateLeave, 1, 0x44},
    {"mode task running: nothing touched", 1, 1, 1, {}, kCardStateLeave, 1, 0x44},
    {"mode ended, no continue flag: the menu ends, the music plays on", 1, 0, 0,
     {{kObjPoolsReset}, {kSfxStopAll}}, kCardMenuEnd, 1, 0x44},
    {"mode ended, continue flag: into play", 1, 0, 0x80,
     {{kObjPoolsReset}, {kSfxStopAll}, {kBgmStop}, {kSaveEntryRestore}, {kTaskChain, kGameSceneTask}, {kTaskSleep, 1}},
     kCardStateLeave, 1, 1},
};

TEST(CardMenuLeave, StartsMode3WaitsForItThenEndsTheMenuOrChainsIntoPlay)
{
    GameMachine g;
    CallLog log(g, {kEffectStart, kObjPoolsReset, kSfxStopAll, kBgmStop, kSaveEntryRestore, kTaskChain, kTaskSleep});
    for (const LeaveCase& k : kLeaveCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        put_byte(g, kR + kCardState, kCardStateLeave);
        put_byte(g, kR + kCardPhase, k.phase);
        put_byte(g, kR + kCardContinue, k.continue_flag);
        put_byte(g, kEffectState + kEffectRunning, k.running);
        put_byte(g, kStageVars + kResumeFlag, 0x44);
        ASSERT_EQ(g.call(kCardMenuLeave, {kR}), End::Returned);
        for (LoggedCall& c : log.log) {
            if (c.callee != kEffectStart && c.callee != kTaskChain && c.callee != kTaskSleep)
                c.a0 = 0;
            c.a1 = c.a2 = 0;
        }
        EXPECT_EQ(log.log, k.calls);
        EXPECT_EQ(byte(g, kR + kCardState), k.want_state);
        EXPECT_EQ(byte(g, kR + kCardPhase), k.want_phase);
        EXPECT_EQ(byte(g, kStageVars + kResumeFlag), k.want_flag);
    }
}

} // namespace

namespace {

// One frame that ends the menu without a sound: the start, the handler's call, the drawing,
// the sound test, the sleep, the state test and the exit; eight loads (state, the table's
// word, the sound, the state, ra, s0-s2). A0's high bits are no mode.
TEST(CardMenuRun, AFrameCostsItsBlocksAndOnlyTheModesLowByteIsKept)
{
    GameMachine g;
    g.put_word(kCardMenuHandlers, handler(0));
    CallLog log(g, {handler(0), kDrawListsClear, kFxUpdateAll, kLayersAutoScroll, kObjDrawAll, kTileLayersDraw, kTaskSleep});
    log.hooks[handler(0)] = [&](CPUState*) { put_byte(g, kR + kCardState, 255); };
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kCardMenuRun, {0x100}), End::Returned);
    EXPECT_EQ(byte(g, kR + kCardMode), 0);
    EXPECT_EQ(g.cycles(), instructions_of({{kCardMenuRun, 0x8011F140}, {0x8011F150, kCardMenuOpen}}) - 8);
}

// The leave state's first frame: one load of its own (the phase), ra and s0 at the exit.
TEST(CardMenuLeave, ItsFirstFrameCostsItsBlocks)
{
    GameMachine g;
    g.record_calls(kEffectStart);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(g, kR + kCardPhase, 0);
        ASSERT_EQ(g.call(kCardMenuLeave, {kR}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kCardMenuLeave, 0x801202BC}, {0x80120330, kCardMessageState}}) - 3);
}

} // namespace

namespace {

// The opening and leave states' cases again, each with an interrupt at every return of a call.
TEST(CardMenuStates, AnInterruptAtEachReturnOfTheOpeningAndLeaveStatesChangesNothing)
{
    GameMachine g;
    CallLog log(g, {kObjPoolsReset, kTileLayerReset, kEffectStart, kTaskSleep, kSfxStopAll, kBgmStop, kSaveEntryRestore,
                    kTaskChain});
    const size_t opens = std::size(kOpenCases);
    const auto run = [&](size_t i) {
        log.clear();
        g.put_bytes(kR, std::string(kCardMenuRecordBytes, '\x33'));
        if (i < opens) {
            g.put_bytes(kSaveImage, std::string(kCardClearedBytes, '\xAB'));
            put_byte(g, kR + kCardMode, static_cast<u8>(kOpenCases[i].mode));
            g.put_half(kSaveEntryWork, kOpenCases[i].check);
            EXPECT_EQ(g.call(kCardMenuOpen, {kR}), End::Returned);
        } else {
            const LeaveCase& k = kLeaveCases[i - opens];
            put_byte(g, kR + kCardPhase, k.phase);
            put_byte(g, kR + kCardContinue, k.continue_flag);
            put_byte(g, kEffectState + kEffectRunning, k.running);
            EXPECT_EQ(g.call(kCardMenuLeave, {kR}), End::Returned);
        }
        return g.bytes(kR, kCardMenuRecordBytes) + g.bytes(kCardFileDesc, 12) + g.bytes(kSaveImage, 16) +
               log.text({kObjPoolsReset, kSfxStopAll, kBgmStop, kSaveEntryRestore});
    };
    const std::vector<u32> missed =
        check_resumes(g, {0x8011F19C, 0x8011F1C8, 0x8011F1D8, 0x8011F1E0, kCardMenuOpenAfterSleep, 0x801202AC,
                          0x801202D8, 0x801202E0, 0x80120308, 0x80120310, 0x80120328, 0x80120330},
                      opens + std::size(kLeaveCases), run);
    EXPECT_TRUE(missed.empty());
}

} // namespace
