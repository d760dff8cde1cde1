// The post-movie sequence on the game machine: walked whole from its set-up through the CD
// audio wait, the pauses, the three timed shows, the hold, the mode wait and the end with its
// progress reset and hand-over (the loaded module's show entry, the game modes, the disc and
// the drawing stood in; the pools, layers, effects, copies and the entry reset run for real),
// with the state and phase bytes of every frame and each show step's frame and bytes equal to
// what the descriptions give; the skip buttons; the waits' edges; the effect placement, the
// progress reset's unaligned form and the three-state object dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/homing_and_burst_addresses.h"
#include "translated_game/metered_object_addresses.h"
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

constexpr u32 kR = kPostMovieSeq;

struct StatePhase {
    u8 state, phase;
    bool operator==(const StatePhase&) const = default;
};
std::ostream& operator<<(std::ostream& os, const StatePhase& s)
{
    return os << "(" << int(s.state) << ", " << int(s.phase) << ")";
}

// What the module's show entry found: the frame and the five show bytes.
struct Show {
    u32 frame;
    u8 step, item, cue, subitem, mode;
    bool operator==(const Show&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Show& s)
{
    return os << "{frame " << s.frame << ": step " << int(s.step) << ", item " << int(s.item) << ", cue " << int(s.cue)
              << ", subitem " << int(s.subitem) << ", mode " << int(s.mode) << "}";
}

constexpr u32 kModeFrames = 5;   // a started game mode runs this many frames
constexpr u32 kMusicDelay = 3;   // frames from cd_audio_play to the playing bit
constexpr u8 kCueBefore = 0x22, kSubitemBefore = 0x33, kItemBefore = 0x11;
u8 table_item(u32 step)
{
    return static_cast<u8>(0x40 + step);
}

// The machine with the sequence's handler table: every frame's sleep records the state and
// phase and answers for the game modes (their running byte) and the CD audio.
struct Walk {
    GameMachine g;
    CallLog log;
    std::vector<StatePhase> frames;
    std::vector<u16> layer2_x;
    std::vector<Show> shows;
    std::vector<u32> modes;
    std::vector<std::string> show_bytes_at_modes;  // the show bytes as each mode_set found them
    std::vector<u32> effects_at_state4;  // kind << 8 | variant of the effect records in use
    std::vector<u16> pads;               // the word of each frame from the first
    u32 mode_left = 0, music_left = 0;

    Walk()
        : log(g, {kModuleLoad, kCdRequestStart, kCdRequestDone, kDrawListsClear, kFxUpdateAll, kObjDrawAll,
                  kTileLayersDraw, kCdAudioPlay, kCdAudioStop, kEffectStart, kModuleShow, kTaskChain, kTaskSleep})
    {
        const u32 handlers[] = {kPostMovieSetup, kShowFirst,      kShowSecond,         kShowThird,    kPostMovieModeWait,
                                kPostMoviePause, kPostMovieEnd, kPostMovieMusicWait, kPostMovieHold};
        for (u32 s = 0; s < kPostMovieStates; ++s)
            g.put_word(kPostMovieHandlers + 4 * s, handlers[s]);
        for (u32 n = 0; n <= kShowFirstTiming.steps; ++n)
            put_byte(g, kShowItemTable + n, table_item(n));
        log.hooks[kEffectStart] = [this](CPUState* c) {
            modes.push_back(c->gpr[4]);
            show_bytes_at_modes.push_back(g.bytes(kFollowerPermission, 5));
            mode_left = kModeFrames;
            if (c->gpr[4] == kPostMovieMode && effects_at_state4.empty())
                for (u32 n = 0; n < kPoolFx.records; ++n) {
                    const u32 rec = kPoolFx.base + kPoolFx.record_bytes * n;
                    if (byte_of(g, rec + kObjInUse) != 0)
                        effects_at_state4.push_back(byte_of(g, rec + kObjKind) << 8 | byte_of(g, rec + kObjParam));
                }
        };
        // The show bytes as the frames before left them, laid after the set-up's pool reset
        // (which clears the area they lie in).
        log.hooks[kCdAudioPlay] = [this](CPUState*) {
            put_byte(g, kCdAudioState, 1);
            music_left = kMusicDelay;
            g.put_bytes(kFollowerPermission, std::string{0, char(kItemBefore), char(kCueBefore), char(kSubitemBefore), 0x44});
        };
        log.hooks[kModuleShow] = [this](CPUState*) {
            const std::string b = g.bytes(kFollowerPermission, 5);
            shows.push_back({static_cast<u32>(frames.size() + 1), u8(b[0]), u8(b[1]), u8(b[2]), u8(b[3]), u8(b[4])});
        };
        log.hooks[kTaskChain] = [this](CPUState*) { g.m.stop(); };
        log.hooks[kTaskSleep] = [this](CPUState* c) {
            if (c->gpr[31] != kEndingAfterSleep)
                return;
            frames.push_back({byte_of(g, kR + kPmState), byte_of(g, kR + kPmPhase)});
            layer2_x.push_back(g.half(kLayerRecord2 + kLayerX));
            // A started mode runs from the next frame for kModeFrames frames.
            put_byte(g, kEffectRunningByte, mode_left > 0 ? 1 : 0);
            mode_left -= mode_left > 0 ? 1 : 0;
            if (music_left > 0 && --music_left == 0)
                put_byte(g, kCdAudioState, 2);
            g.put_half(kPad1Pressed, frames.size() < pads.size() ? pads[frames.size()] : 0);
        };
    }

    // A run from the runner's entry until the closing state chains the task.
    End run()
    {
        log.clear();
        log.results(kCdRequestDone, {1});
        frames.clear();
        layer2_x.clear();
        shows.clear();
        modes.clear();
        show_bytes_at_modes.clear();
        effects_at_state4.clear();
        mode_left = music_left = 0;
        put_byte(g, kEffectRunningByte, 0);
        g.put_half(kPad1Pressed, pads.empty() ? 0 : pads[0]);
        return g.call(kEndingSequence, {}, {}, 400);
    }
};

// The frames of a walk without a skip, from the Parts' counts: the set-up's frame, the wait
// for the playing bit, state 7's mode switch, the mode's frames and 168 counted, then each
// state's first frame and its count.
std::vector<StatePhase> unskipped_frames()
{
    const u32 third_frames = kShowThirdTiming.first_frames + (kShowThirdTiming.steps - 1) * kShowThirdTiming.frames;
    return frames_of<StatePhase>({
        {kMusicDelay, {7, 0}},
        {1 + kModeFrames + kMusicWaitFrames - 1u, {7, 1}},
        {1, {5, 0}},
        {kPauseFrames, {5, 1}},
        {1, {1, 0}},
        {kShowFirstTiming.steps * kShowFirstTiming.frames, {1, 1}},
        {1, {5, 0}},
        {kPauseFrames, {5, 1}},
        {1, {2, 0}},
        {kShowSecondTiming.steps * kShowSecondTiming.frames, {2, 1}},
        {1, {8, 0}},
        {kHoldFrames, {8, 1}},
        {1, {3, 0}},
        {third_frames, {3, 1}},
        {1, {4, 0}},
        {1 + kModeFrames + 1 + kModeWaitFrames - 1u, {4, 1}},
        {1, {6, 0}},
        {1 + kModeFrames, {6, 1}},
    });
}

// The shows' module calls as the descriptions count them: the frame each comes in and the
// bytes it finds, from the first frame of each state on.
std::vector<Show> shows_of(u32 pause1, u32 first, u32 pause2, u32 second, u32 third)
{
    std::vector<Show> v;
    v.push_back({pause1, 0, kItemBefore, kCueBefore, kSubitemBefore, 0});
    v.push_back({first, 0, kShowFirstItem, kCueBefore, kSubitemBefore, 1});
    for (u32 n = 1; n < kShowFirstTiming.steps; ++n)
        v.push_back({first + kShowFirstTiming.frames * n, u8(n), table_item(n), kCueBefore, 0, 1});
    v.push_back({pause2, kShowFirstEndStep, 0, kCueBefore, 0, 0});
    v.push_back({second, 0, 0, kCueBefore, 0, 2});
    for (u32 n = 1; n < kShowSecondTiming.steps; ++n)
        v.push_back({second + kShowSecondTiming.frames * n, u8(n), 0, kCueBefore, 0, 2});
    v.push_back({third, 0, kShowThirdItem, kCueBefore, 0, 3});
    u8 item = kShowThirdItem, saved = 0;
    for (u32 n = 1; n < kShowThirdTiming.steps; ++n) {
        const bool dark = n == kShowDarkFrom || n == kShowDarkFrom + 1;
        if (dark && item != 0) {
            saved = static_cast<u8>(item + 1);
            item = 0;
        } else if (!dark)
            item = item != 0 ? static_cast<u8>(item + 1) : saved;
        const u8 cue = n == kShowCueStep ? 2 : 1;
        v.push_back({third + kShowThirdTiming.first_frames + kShowThirdTiming.frames * (n - 1), u8(n), item, cue, 0,
                     u8(dark ? 4 : 3)});
    }
    return v;
}

TEST(PostMovieSequenceWalk, RunsItsStatesForTheFramesTheyCountAndEndsWithTheProgressReset)
{
    Walk w;
    GameMachine& g = w.g;
    std::string blank(kSaveEntryBytes, '\0'), work(kSaveEntryBytes, '\x77');
    for (u32 i = 0; i < kSaveEntryBytes; ++i)
        blank[i] = static_cast<char>(0xA0 + i);
    g.put_bytes(kSaveEntryBlank, blank);
    g.put_bytes(kSaveEntryWork, work);
    for (u32 a : kSceneWords)
        g.put_word(a, 0x12345678);
    put_byte(g, kSceneState, 0x44);
    put_byte(g, kSceneSubstate, 0x44);
    ASSERT_EQ(w.run(), End::Stopped);

    const std::vector<StatePhase> want = unskipped_frames();
    ASSERT_EQ(w.frames.size(), want.size());
    for (size_t f = 0; f < want.size(); ++f)
        ASSERT_EQ(w.frames[f], want[f]) << "frame " << f + 1;

    // The frame each state began in.
    std::vector<u32> starts;
    for (size_t f = 1; f < want.size(); ++f)
        if (want[f].state != want[f - 1].state)
            starts.push_back(static_cast<u32>(f + 2));  // the frame after the one that stored it
    // starts: 5, 1, 5, 2, 8, 3, 4, 6
    EXPECT_EQ(w.shows, shows_of(starts[0], starts[1], starts[2], starts[3], starts[5]));
    EXPECT_EQ(w.modes, (std::vector<u32>{kPostMovieShowMode, kPostMovieMode, kPostMovieShowMode, kPostMovieMode}));
    std::vector<u32> effects = w.effects_at_state4;
    std::sort(effects.begin(), effects.end());
    std::vector<u32> want_effects(kShowFirstTiming.steps, kShowFxKindBurst << 8 | kShowFxBurstVariant);
    want_effects.push_back(kShowFxKindFrame << 8 | 1);
    want_effects.push_back(kShowFxKindFrame << 8 | 2);
    std::sort(want_effects.begin(), want_effects.end());
    EXPECT_EQ(effects, want_effects) << "one burst a step of the first show, the frame effects at two starts";

    // Layer 2 creeps a pixel every second frame from where its reset left it, wrapping at 256.
    for (size_t f = 0; f < w.layer2_x.size(); ++f)
        ASSERT_EQ(w.layer2_x[f], (w.layer2_x[0] + (f + 1) / 2) & 0xFF) << "frame " << f + 1;
    EXPECT_EQ(g.half(kR + kPmFrames), w.frames.size() & 0xFFFF);

    // The end: the top-level sequence in state 3, the scene bytes and words cleared, the
    // saved entry the blank one but for the options, the task chained.
    EXPECT_EQ(byte_of(g, kR + kPmState), 0);
    EXPECT_EQ(byte_of(g, kR + kPmPhase), 0);
    EXPECT_EQ(byte_of(g, kSceneState), kTopStateEntry0);
    EXPECT_EQ(byte_of(g, kSceneSubstate), 0);
    EXPECT_EQ(byte_of(g, kSceneStep), 0);
    EXPECT_EQ(byte_of(g, kPendingSceneId), 0);
    for (u32 a : kSceneWords)
        EXPECT_EQ(g.word(a), 0u);
    const std::string after = g.bytes(kSaveEntryWork, kSaveEntryBytes);
    for (u32 i = 0; i < kSaveEntryBytes; ++i) {
        const bool option_byte = i == kEntrySoundMode || (i >= kEntryOptions && i < kEntryOptions + 14);
        EXPECT_EQ(after[i], option_byte ? after[i] : blank[i]) << "entry byte " << i;
    }
    EXPECT_EQ(g.calls_of(kCdAudioStop).size(), 1u);
    ASSERT_EQ(g.calls_of(kTaskChain).size(), 1u);
    EXPECT_EQ(g.calls_of(kTaskChain)[0].a[0], kSceneTask);
    EXPECT_EQ(first_args(g, kCdAudioPlay), std::vector<u32>{kEndingMusicVolume});
    EXPECT_EQ(first_args(g, kCdRequestStart), std::vector<u32>{kEndingRequest});
}

// Square in the first show's third step: that frame ends in state 6 with phase 0, the
// closing state starts mode 3 in the next, and the end follows once the mode has run; the
// show bytes keep the step's values.
TEST(PostMovieSequenceWalk, SquareInAShowGoesStraightToTheEnd)
{
    Walk w;
    const std::vector<StatePhase> whole = unskipped_frames();
    // The frame of the press: a thousand frames from the start, inside the first show.
    const u32 press = 1000;
    ASSERT_EQ(whole[press - 1], (StatePhase{1, 1}));
    w.pads.assign(press, 0);
    w.pads[press - 1] = kPadSquare;
    ASSERT_EQ(w.run(), End::Stopped);

    std::vector<StatePhase> want(whole.begin(), whole.begin() + (press - 1));
    want.push_back({6, 0});
    want.insert(want.end(), 1 + kModeFrames, {6, 1});
    EXPECT_EQ(w.frames, want);
    EXPECT_EQ(w.modes, (std::vector<u32>{kPostMovieShowMode, kPostMovieMode}));
    ASSERT_FALSE(w.shows.empty());
    EXPECT_LT(w.shows.back().frame, press);
    // The closing state's mode 3 finds the interrupted step's bytes: those of the show's start,
    // with the sub-item of step 0's mark at 360 frames left (step 0 + 1).
    ASSERT_EQ(w.show_bytes_at_modes.size(), 2u);
    const Show& last = w.shows.back();
    EXPECT_EQ(w.show_bytes_at_modes[1], (std::string{char(last.step), char(last.item), char(last.cue), 1, char(last.mode)}));
    EXPECT_EQ(byte_of(w.g, kSceneState), kTopStateEntry0);
    EXPECT_EQ(w.g.calls_of(kTaskChain).size(), 1u);
}

// The whole walk again with an interrupt at each resume point its routines reach.
TEST(PostMovieSequenceWalk, AnInterruptAtEachResumePointChangesNothing)
{
    Walk w;
    const auto run = [&](size_t) {
        EXPECT_EQ(w.run(), End::Stopped);
        std::string t;
        for (const StatePhase& f : w.frames)
            t += static_cast<char>(f.state * 2 + f.phase);
        for (const Show& s : w.shows)
            t += std::to_string(s.frame) + ":" + std::to_string(s.step) + "," + std::to_string(s.item) + "," +
                 std::to_string(s.cue) + "," + std::to_string(s.mode) + ";";
        return t + w.g.bytes(kLayerRecord2, 48) + w.g.bytes(kSaveEntryWork, kSaveEntryBytes);
    };
    const std::vector<u32> missed = check_resumes(
        w.g,
        {kEndingLoop, kEndingAfterHandler, 0x80121DA4, 0x80121DAC, 0x80121DB4, 0x80121DBC, kEndingAfterSleep,
         0x80121E2C, 0x80121E34, 0x80121E44, 0x80121E4C, 0x80121E94, 0x80121EAC, 0x80121EBC, 0x80121ED4, 0x80121EEC,
         0x80121EFC, 0x80121F0C, 0x80121FD4, 0x80121FDC, 0x8012200C, 0x801220AC, 0x80122124, 0x801221A4, 0x80122210,
         0x8012221C, 0x80122350, 0x80122394, 0x801223F8, 0x80122498, 0x8012253C, 0x80122704},
        1, run);
    EXPECT_TRUE(missed.empty());
}

// ---- The runner's skip test, with a handler double that leaves the state of a frame ----
constexpr u32 kFrameHandler = 0x80070000;  // a double standing in for the state's handler

struct SkipCase {
    const char* what;
    u8 state, phase, running;
    u16 pad;
    StatePhase want;
};

const SkipCase kSkipCases[] = {
    {"Square skips a show", 1, 1, 0, kPadSquare, {6, 0}},
    {"Start skips a pause's first frame", 5, 0, 1, kButtonStart, {6, 0}},
    {"Cross and Circle do not skip", 2, 1, 0, 0x0060, {2, 1}},
    {"nothing to skip in the closing state", 6, 1, 0, kButtonStart, {6, 1}},
    {"state 7 in its phase 0: no skip", 7, 0, 0, kButtonStart, {7, 0}},
    {"state 7 while the mode runs: no skip", 7, 1, 1, kPadSquare, {7, 1}},
    {"state 7 with the mode idle: the skip", 7, 1, 0, kPadSquare | kButtonStart, {6, 0}},
};

TEST(PostMovieSequenceWalk, StartOrSquareSkipToTheClosingStateWhereTheRunnerLetsThem)
{
    GameMachine g;
    g.put_word(kPostMovieHandlers, kFrameHandler);
    CallLog log(g, {kFrameHandler, kDrawListsClear, kFxUpdateAll, kObjDrawAll, kTileLayersDraw, kTaskSleep});
    for (const SkipCase& k : kSkipCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        log.hooks[kFrameHandler] = [&](CPUState*) {
            put_byte(g, kR + kPmState, k.state);
            put_byte(g, kR + kPmPhase, k.phase);
        };
        StatePhase seen{};
        log.hooks[kTaskSleep] = [&](CPUState*) {
            seen = {byte_of(g, kR + kPmState), byte_of(g, kR + kPmPhase)};
            g.m.stop();
        };
        put_byte(g, kR + kPmState, 3);
        g.put_half(kR + kPmFrames, 0xFFFF);
        put_byte(g, kEffectRunningByte, k.running);
        g.put_half(kPad1Pressed, k.pad);
        g.put_half(kLayerRecord2 + kLayer2Step, 1);
        g.put_half(kLayerRecord2 + kLayerX, 0x1FF);
        ASSERT_EQ(g.call(kEndingSequence, {}, {}, 5), End::Stopped);
        EXPECT_EQ(seen, k.want);
        ASSERT_EQ(log.log.size(), 6u);
        EXPECT_EQ(log.log[0], (LoggedCall{kFrameHandler, kR, log.log[0].a1, log.log[0].a2})) << "the record in a0";
        EXPECT_EQ(g.half(kR + kPmFrames), 0) << "the frame count wraps";
        EXPECT_EQ(g.half(kLayerRecord2 + kLayer2Step), 0);
        EXPECT_EQ(g.half(kLayerRecord2 + kLayerX), 0xFF) << "x cut to its low 8 bits";
    }
}

// ---- The waits' edges, one call each ----
struct WaitCase {
    const char* what;
    u32 handler;
    u8 state, phase, flag, running, cd;
    u16 timer, pad;
    u8 show_step;
    StatePhase want;
    u16 want_timer;
    std::vector<u32> modes;
};

const WaitCase kWaitCases[] = {
    {"state 4 waits while the mode runs", kPostMovieModeWait, 4, 1, 0, 1, 0, 1800, 0, 0, {4, 1}, 1800, {}},
    {"state 4 switches once it is idle", kPostMovieModeWait, 4, 1, 0, 0, 0, 1800, kButtonStart, 0, {4, 1}, 1800,
     {kPostMovieShowMode}},
    {"state 4: Start ends the count", kPostMovieModeWait, 4, 1, 1, 0, 0, 900, kButtonStart, 0, {6, 0}, 899, {}},
    {"state 4: Start and the last frame together", kPostMovieModeWait, 4, 1, 1, 1, 0, 1, kButtonStart, 0, {6, 0}, 0, {}},
    {"state 4 counts", kPostMovieModeWait, 4, 1, 1, 0, 0, 2, 0, 0, {4, 1}, 1, {}},
    {"state 7: a CD byte of 1 does not start it", kPostMovieMusicWait, 7, 0, 0, 0, 1, 0, 0, 0, {7, 0}, 0, {}},
    {"state 7: bit 1 starts mode 2", kPostMovieMusicWait, 7, 0, 0, 0, 2, 0, 0, 0, {7, 1}, kMusicWaitFrames,
     {kPostMovieShowMode}},
    {"state 7: the count pauses while the mode runs", kPostMovieMusicWait, 7, 1, 0, 1, 2, 1, 0, 0, {7, 1}, 1, {}},
    {"state 7: the last frame", kPostMovieMusicWait, 7, 1, 0, 0, 2, 1, 0, 0, {5, 0}, 0, {}},
    {"state 5 after no show: the first", kPostMoviePause, 5, 1, 0, 0, 0, 1, 0, 0, {1, 0}, 0, {}},
    {"state 5 after a show: the second", kPostMoviePause, 5, 1, 0, 0, 0, 1, 0, 13, {2, 0}, 0, {}},
    {"state 8: the last frame", kPostMovieHold, 8, 1, 0, 0, 0, 1, 0, 0, {3, 0}, 0, {}},
};

// The runner's frames in guest cycles, the state's handler and the frame's services stood in (at
// no cost), the run stopped at the case's sleep, loads untimed: the frame opened (6); a frame:
// the handler from the state (8, two loads), the skip buttons' test (4, one load), layer 2's
// creep (16, two loads), the three drawing calls (2 each), the count and the sleep's call (6,
// one load), the branch back (2).
TEST(PostMovieSequenceWalk, TheRunnersFramesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (u32 callee : {kFrameHandler, kDrawListsClear, kFxUpdateAll, kObjDrawAll, kTileLayersDraw})
        g.record_calls(callee);
    u32 sleeps = 0, stop_at = 0;
    g.record_calls(kTaskSleep, 0, 0, [&](CPUState*) {
        if (++sleeps == stop_at)
            g.m.stop();
    });
    g.put_word(kPostMovieHandlers, kFrameHandler);
    for (u32 frames : {1u, 2u, 5u}) {
        SCOPED_TRACE(frames);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            sleeps = 0;
            stop_at = frames;
            g.put_half(kPad1Pressed, 0);
            g.put_half(kR + kPmFrames, 0);
            ASSERT_EQ(g.call(kEndingSequence), End::Stopped);
        }
        const u64 frame = (8 - 2) + (4 - 1) + (16 - 2) + 2 + 2 + 2 + (6 - 1) + 2;
        EXPECT_EQ(g.cycles(), 6 + frames * frame - 2);
        EXPECT_EQ(g.half(kR + kPmFrames), frames);
        EXPECT_EQ(g.calls_of(kFrameHandler).size(), frames);
        for (const auto& call : g.calls_of(kFrameHandler))
            EXPECT_EQ(call.a[0], kR);
        for (const auto& call : g.calls_of(kTaskSleep))
            EXPECT_EQ(call.a[0], 1u);
    }
}

// The set-up's two waits in guest cycles, its callees stood in (at no cost; the request polls
// answering the case's results in turn), loads untimed: the frame, the title's tables and the
// module's load (12); a poll of the module, no sleep between (4); the request's start (2); a
// poll of the request that is not done with its frame's sleep (8), the one that is (4); the back
// colour and the tile blocks' copy (12), the palette's (6), the pools (4), the view and the
// layers' resets (6, 6, 4), the CD audio (4) and the fields with the frame closed (28, two
// loads).
TEST(PostMovieSequenceWaits, TheSetUpsPollPassesCostTheirBlocks)
{
    struct Case {
        std::vector<u32> module, request;
    } const cases[] = {{{1}, {1}}, {{0, 0, 1}, {1}}, {{1}, {0, 0, 0, 1}}, {{0, 1}, {0, 1}}};
    GameMachine g;
    g.time_loads(false);
    std::vector<u32> polls;
    size_t polled = 0;
    for (u32 callee :
         {kModuleLoad, kCdRequestStart, kTaskSleep, kWordCopy, kObjPoolsReset, kTileLayerReset, kCdAudioPlay})
        g.record_calls(callee);
    g.record_calls(kCdRequestDone, 0, 0, [&](CPUState* c) { c->gpr[2] = polls[polled++]; });
    for (const Case& c : cases) {
        polls = c.module;
        polls.insert(polls.end(), c.request.begin(), c.request.end());
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            polled = 0;
            ASSERT_EQ(g.call(kPostMovieSetup, {kR}), End::Returned);
        }
        EXPECT_EQ(polled, polls.size());
        u64 want = 12 + 4 * c.module.size() + 2;
        for (u32 done : c.request)
            want += done != 0 ? 4 : 8;
        want += 12 + 6 + 4 + 6 + 6 + 4 + 4 + (28 - 2);
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.calls_of(kTaskSleep).size(), c.request.size() - 1) << "a frame's sleep for the request only";
        EXPECT_EQ(byte_of(g, kR + kPmState), kPmStateMusicWait);
    }
}

// State 5's word in its branch's delay slot, entered alone in its frame (ra at +16): the 1 it
// loads starts the pause as phase 0's way does (phase 1, 420 frames, the show mode 0, the
// module's show).
TEST(PostMovieSequenceWaits, ThePausesDelaySlotWordStartsThePause)
{
    GameMachine g;
    g.record_calls(kModuleShow);
    put_byte(g, kR + kPmPhase, 0);
    g.put_half(kR + kPmTimer, 0);
    put_byte(g, kShowMode, 9);
    g.put_word(kStack + 16, kSentinel);
    ASSERT_EQ(g.call(kPostMoviePauseOne, {kR}), End::Returned);
    EXPECT_EQ(byte_of(g, kR + kPmPhase), 1);
    EXPECT_EQ(g.half(kR + kPmTimer), kPauseFrames);
    EXPECT_EQ(byte_of(g, kShowMode), 0);
    EXPECT_EQ(g.calls_of(kModuleShow).size(), 1u);
    EXPECT_EQ(g.r[29], kStack + 24);
}

TEST(PostMovieSequenceWaits, EndAtTheirCountsAndTheirButtonAndWaitForTheModeTask)
{
    GameMachine g;
    CallLog log(g, {kEffectStart, kModuleShow});
    for (const WaitCase& k : kWaitCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        g.put_bytes(kR, std::string(kPostMovieSeqBytes, '\0'));
        put_byte(g, kR + kPmState, k.state);
        put_byte(g, kR + kPmPhase, k.phase);
        put_byte(g, kR + kPmFlag, k.flag);
        g.put_half(kR + kPmTimer, k.timer);
        put_byte(g, kEffectRunningByte, k.running);
        put_byte(g, kCdAudioState, k.cd);
        g.put_half(kPad1Pressed, k.pad);
        put_byte(g, kFollowerPermission, k.show_step);
        ASSERT_EQ(g.call(k.handler, {kR}), End::Returned);
        EXPECT_EQ((StatePhase{byte_of(g, kR + kPmState), byte_of(g, kR + kPmPhase)}), k.want);
        EXPECT_EQ(g.half(kR + kPmTimer), k.want_timer);
        EXPECT_EQ(first_args(g, kEffectStart), k.modes);
        EXPECT_TRUE(g.calls_of(kModuleShow).empty());
    }
}

// State 8's counting frame: its entry and phase-1 blocks, two loads (phase, timer).
TEST(PostMovieSequenceWaits, AFrameOfTheHoldCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(g, kR + kPmPhase, 1);
        g.put_half(kR + kPmTimer, 100);
        ASSERT_EQ(g.call(kPostMovieHold, {kR}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kPostMovieHold, 0x801225C8}, {0x801225E0, 0x801225F4}}) - 2);
}

// ---- The closing state, with an interrupt at each of its resume points ----
TEST(PostMovieSequenceEnd, StartsMode3WaitsForItThenResetsAndHandsOverAndResumesAlike)
{
    GameMachine g;
    CallLog log(g, {kEffectStart, kCdAudioStop, kObjPoolsReset, kSaveEntryStoreOptions, kTaskChain, kTaskSleep});
    struct Step {
        u8 phase, running;
        std::vector<u32> calls;
    };
    const Step steps[] = {{0, 0, {kEffectStart}},
                          {1, 1, {}},
                          {1, 0, {kCdAudioStop, kObjPoolsReset, kSaveEntryStoreOptions, kTaskChain, kTaskSleep}}};
    std::string blank(kSaveEntryBytes, '\0');
    for (u32 i = 0; i < kSaveEntryBytes; ++i)
        blank[i] = static_cast<char>(3 * i + 1);
    const auto run = [&](size_t i) {
        log.clear();
        g.put_bytes(kSaveEntryBlank, blank);
        g.put_bytes(kSaveEntryWork, std::string(kSaveEntryBytes, '\x55'));
        g.put_bytes(kR, std::string(kPostMovieSeqBytes, '\x09'));
        put_byte(g, kR + kPmState, kPmStateEnd);
        put_byte(g, kR + kPmPhase, steps[i].phase);
        put_byte(g, kEffectRunningByte, steps[i].running);
        put_byte(g, kSceneState, 0x44);
        EXPECT_EQ(g.call(kPostMovieEnd, {kR}), End::Returned);
        std::vector<u32> callees;
        for (const LoggedCall& c : log.log)
            callees.push_back(c.callee);
        EXPECT_EQ(callees, steps[i].calls);
        return g.bytes(kR, kPostMovieSeqBytes) + g.bytes(kSaveEntryWork, kSaveEntryBytes) +
               g.bytes(kSceneState, 1) + log.text({kCdAudioStop, kObjPoolsReset, kSaveEntryStoreOptions});
    };
    for (size_t i = 0; i < std::size(steps); ++i)
        run(i);
    EXPECT_EQ(first_args(g, kTaskChain), std::vector<u32>{kSceneTask});
    EXPECT_EQ(g.bytes(kSaveEntryWork, kSaveEntryBytes), blank) << "the whole blank entry, its check word too";
    EXPECT_EQ(byte_of(g, kSceneState), kTopStateEntry0);
    EXPECT_EQ(byte_of(g, kR + kPmState), 0);
    const std::vector<u32> missed = check_resumes(
        g, {0x80122630, 0x80122658, 0x801226A0, 0x801226A8, 0x801226B0, 0x801226C0, 0x801226C8}, std::size(steps), run);
    EXPECT_TRUE(missed.empty());
}

// ---- The effect placement, the progress reset's other form and the object dispatcher ----
TEST(FxSpawnKind, FillsAFreeRecordAndReturns1EvenWithThePoolFull)
{
    GameMachine g;
    g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
    put_byte(g, kPoolFx.base + kObjInUse, 1);
    ASSERT_EQ(g.call(kFxSpawnKind, {0x1226, 0x3340}), End::Returned);
    EXPECT_EQ(g.r[2], 1u);
    // One record more in use, of the low bytes' kind and variant.
    std::vector<u32> taken;
    for (u32 n = 1; n < kPoolFx.records; ++n)
        if (byte_of(g, kPoolFx.base + kPoolFx.record_bytes * n + kObjInUse) != 0)
            taken.push_back(kPoolFx.base + kPoolFx.record_bytes * n);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(byte_of(g, taken[0] + kObjInUse), 1);
    EXPECT_EQ(byte_of(g, taken[0] + kObjKind), 0x26);
    EXPECT_EQ(byte_of(g, taken[0] + kObjParam), 0x40);

    const std::string full(kPoolFx.bytes(), '\x01');
    g.put_bytes(kPoolFx.base, full);
    ASSERT_EQ(g.call(kFxSpawnKind, {58, 2}), End::Returned);
    EXPECT_EQ(g.r[2], 1u);
    EXPECT_EQ(g.bytes(kPoolFx.base, kPoolFx.bytes()) == full, true) << "a full pool left as it was";
}

struct CopyCase {
    u32 source, dest;
};
const CopyCase kCopyCases[] = {{0x80060001, 0x80061003}, {0x80060002, 0x80061000}, {0x80060000, 0x80061000}};

TEST(SaveEntryReset, BothFormsCopyThe52Bytes)
{
    GameMachine g;
    std::string bytes(kSaveEntryBytes, '\0');
    for (u32 i = 0; i < kSaveEntryBytes; ++i)
        bytes[i] = static_cast<char>(0x90 ^ (i * 5));
    for (const CopyCase& k : kCopyCases) {
        SCOPED_TRACE(k.source);
        g.put_bytes(k.source - 4, std::string(4, '\x11') + bytes + std::string(4, '\x11'));
        g.put_bytes(k.dest - 4, std::string(kSaveEntryBytes + 8, '\x22'));
        const bool aligned = ((k.source | k.dest) & 3) == 0;
        ASSERT_EQ(g.call(aligned ? kSaveEntryResetAligned : kSaveEntryResetUnaligned, {k.dest, k.source, k.source + 48}),
                  End::Returned);
        EXPECT_EQ(g.bytes(k.dest, kSaveEntryBytes), bytes);
        EXPECT_EQ(g.bytes(k.dest - 4, 4), std::string(4, '\x22'));
        EXPECT_EQ(g.bytes(k.dest + kSaveEntryBytes, 4), std::string(4, '\x22'));
    }
}

TEST(ObjStateDispatch, CallsTheRoutineOfTheStateByteWithTheRecord)
{
    GameMachine g;
    const u32 routines[] = {0x80070100, 0x80070200, 0x80070300};
    for (u32 s = 0; s < 3; ++s) {
        g.put_word(kObjStateTable + 4 * s, routines[s]);
        g.record_calls(routines[s], 0, 0x100 + s);
    }
    const u32 rec = kPoolFx.base + 5 * kPoolFx.record_bytes;
    for (u32 s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        g.forget_calls();
        put_byte(g, rec + kObjState, static_cast<u8>(s));
        ASSERT_EQ(g.call(kObjStateDispatch, {rec}), End::Returned);
        EXPECT_EQ(g.r[2], 0x100 + s) << "what the state's routine left";
        for (u32 t = 0; t < 3; ++t)
            EXPECT_EQ(first_args(g, routines[t]), t == s ? std::vector<u32>{rec} : std::vector<u32>{});
    }
}

} // namespace
