// The effect pool's timed spawner, blackout-and-restore and scripted stage sequence objects call
// by call, and the dispatchers of kinds 111 and 113: the spawner's placements every 193 calls
// with every third marked, its off-screen end and a full pool; the blackout's choice of target,
// its 64 frames of fading, its wait for the step byte and the restore on odd frames; the
// sequence's script through its waits, the hand-over and the end.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The object under test sits in record 3 of the effect pool in every test here. The fixtures zero
// its first 64 bytes and then write only the fields they need, so any field a test leaves alone
// starts at 0, including state, sub-state, timer and counter.
const u32 kObject = record_of(kPoolFx, 3);

// ---- The dispatchers ----

TEST(ControllerObjects, DispatchersCallTheHandlerOfTheState)
{
    // The handlers are listed in state order: handler i goes into the table word at 4 * i and is
    // the one expected when the state byte is i.
    struct Case {
        u32 dispatcher, table;
        std::vector<u32> handlers;
    };
    const Case cases[] = {
        {kBlackoutRun, kBlackoutStateTable, {kBlackoutStart, kBlackoutDarken, kBlackoutWait, kBlackoutRestore}},
        {kStageSequenceRun, kStageSequenceStates, {kStageSequenceStart, kStageSequenceState1, kStageSequenceState2}},
    };
    for (const Case& c : cases)
        for (u32 state = 0; state < c.handlers.size(); ++state) {
            // A fresh machine for each state keeps the call records apart, so the counts below
            // belong to one dispatch only.
            GameMachine g;
            for (u32 i = 0; i < c.handlers.size(); ++i) {
                // The table is written by the test and its handlers are stood in, so only the
                // lookup and the argument passed on are tested, not what the handlers do.
                g.put_word(c.table + 4 * i, c.handlers[i]);
                g.record_calls(c.handlers[i]);
            }
            g.put_bytes(kObject, std::string(64, '\0'));
            put_byte(g, kObject + kObjState, static_cast<u8>(state));
            ASSERT_EQ(g.call(c.dispatcher, {kObject}), End::Returned);
            for (u32 i = 0; i < c.handlers.size(); ++i) {
                const auto& calls = g.calls_of(c.handlers[i]);
                // All handlers are checked, not just the chosen one, so a dispatcher that ran a
                // second state in the same call would fail.
                ASSERT_EQ(calls.size(), i == state ? 1u : 0u) << std::hex << c.dispatcher << " " << state;
                if (i == state) {
                    EXPECT_EQ(calls[0].a[0], kObject);
                }
            }
        }
}

// ---- The timed spawner ----

struct Spawner {
    GameMachine g;
    u8 on_screen = 1;
    int calls = 0;

    Spawner()
    {
        g.put_bytes(kObject, std::string(64, '\0'));
        put_byte(g, kObject + kObjInUse, 1);
        put_byte(g, kObject + kObjKind, kKindTimedSpawner);
        // Both positions have bits in their low halves, so a placement that copied only the whole
        // pixels would fail the full-word comparison in placed().
        g.put_word(kObject + kObjX, 0x01234567);
        g.put_word(kObject + kObjY, 0x00890ABC);
        // The answer carries 0xFF00 in its upper bits. With on_screen 0 the register is still
        // nonzero as a word, so the spawner passes only if it tests the low byte alone.
        g.record_calls(kObjOnScreen, 0, 0, [this](CPUState* c) { c->gpr[2] = 0xFF00u | on_screen; });
    }
    void call()
    {
        // Counted before the call, so the first call is number 1, both in failure messages and in
        // the list of placement times.
        ++calls;
        // A failed ASSERT leaves only this helper, not the test that called it. The helper has to
        // return void for the macro to compile.
        ASSERT_EQ(g.call(kTimedSpawner, {kObject}), End::Returned) << calls;
    }
    // The placed objects, in pool order: their parameters.
    std::vector<u8> placed() const
    {
        // The list follows record order, which matches the order of placement only while later
        // objects land in higher records. Records that are merely marked in use, as in the
        // full-pool test, are passed over by their kind. Each use also checks the positions again.
        std::vector<u8> out;
        for (u32 i = 0; i < kPoolMain.records; ++i) {
            const u32 rec = record_of(kPoolMain, i);
            if (byte_at(g, rec) == 1 && byte_at(g, rec + kObjKind) == kSpawnerPlacedKind) {
                out.push_back(byte_at(g, rec + kObjParam));
                EXPECT_EQ(g.word(rec + kObjX), 0x01234567u);
                EXPECT_EQ(g.word(rec + kObjY), 0x00890ABCu);
            }
        }
        return out;
    }
};

TEST(ControllerObjects, TheSpawnerPlacesEvery193CallsMarkingEveryThird)
{
    Spawner s;
    std::vector<int> placed_at;
    size_t count = 0;
    // The loop runs 1168 calls, ten past the sixth placement at 1158, so an early seventh would
    // show up too.
    while (s.calls < 6 * 193 + 10) {
        s.call();
        // Comparing the count after each call gives the exact call of each placement; it relies on
        // placed records staying in the pool, as nothing here frees them.
        if (s.placed().size() != count) {
            count = s.placed().size();
            placed_at.push_back(s.calls);
        }
    }
    // Placements are 193 calls apart, not 192, because the timer counts down over 192 calls and
    // the next call, finding it at 0, places. The first gap is the same, since the first call both
    // sets the timer and takes one off it.
    EXPECT_EQ(placed_at, (std::vector<int>{193, 386, 579, 772, 965, 1158}));
    EXPECT_EQ(s.placed(), (std::vector<u8>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(byte_at(s.g, kObject + kObjInUse), 1);
    // The on-screen test is made once in every call, the placing ones included.
    EXPECT_EQ(s.g.calls_of(kObjOnScreen).size(), static_cast<size_t>(s.calls));
    EXPECT_EQ(s.g.calls_of(kObjOnScreen)[0].a[0], kObject);
}

TEST(ControllerObjects, TheSpawnerFirstRunOffScreenEndsAtOnce)
{
    Spawner s;
    // The object gets a spawn list entry with a known byte in it, so the change made to the entry
    // when the object ends can be seen.
    const u32 link = kSpawnList + 5 * kSpawnEntryBytes;
    put_byte(s.g, link, 0x80);
    s.g.put_word(kObject + kObjSpawnLink, link);
    s.on_screen = 0;
    s.call();
    EXPECT_EQ(byte_at(s.g, kObject + kObjInUse), 0);
    EXPECT_EQ(byte_at(s.g, link), kLinkSpawnAgain);
    // The timer shows that the call which ends the object has still set it up and counted once.
    EXPECT_EQ(byte_at(s.g, kObject + kSpawnerTimer), kSpawnerFrames - 1);
    EXPECT_TRUE(s.placed().empty());
}

TEST(ControllerObjects, AFullPoolDelaysThePlacementAndTheCounter)
{
    Spawner s;
    // Only the in-use bytes are set, which is enough to leave the spawner no free record.
    for (u32 i = 0; i < kPoolMain.records; ++i)
        put_byte(s.g, record_of(kPoolMain, i), 1);
    // State 1 with the timer at 0 is a spawner already due, so every call tries to place at once.
    // Counter 1 means one placement has gone before.
    put_byte(s.g, kObject + kObjState, 1);
    put_byte(s.g, kObject + kSpawnerCounter, 1);
    // A failed try leaves the timer at 0 and the counter at 1, so the spawner tries again in the
    // next call instead of waiting another round or losing its place in the cycle of three.
    for (int n = 0; n < 3; ++n) {
        s.call();
        ASSERT_EQ(byte_at(s.g, kObject + kSpawnerTimer), 0);
        ASSERT_EQ(byte_at(s.g, kObject + kSpawnerCounter), 1);
    }
    put_byte(s.g, record_of(kPoolMain, 10), 0);
    s.call();
    EXPECT_EQ(s.placed(), std::vector<u8>{0});
    // Only a placement that succeeds reloads the timer and moves the counter on. The counter runs
    // 0, 1, 2 and back to 0, and the object placed while it is 2 is the marked one.
    EXPECT_EQ(byte_at(s.g, kObject + kSpawnerTimer), kSpawnerFrames);
    EXPECT_EQ(byte_at(s.g, kObject + kSpawnerCounter), 2);
    put_byte(s.g, record_of(kPoolMain, 20), 0);
    // These 192 calls take the timer down to 0 without placing, although record 20 is free all
    // along; the call after them places the marked object.
    for (int n = 0; n < 192; ++n)
        s.call();
    EXPECT_EQ(s.placed().size(), 1u);
    s.call();
    EXPECT_EQ(s.placed(), (std::vector<u8>{0, 1}));
    EXPECT_EQ(byte_at(s.g, kObject + kSpawnerCounter), 0);
}

// ---- The blackout ----

struct Blackout {
    // The fade routines are stood in: levels and resets keep what they were asked for, in order.
    // The lambdas write through this fixture's address, so it must stay where it was built.
    GameMachine g;
    std::vector<u32> levels;  // fade_set_level's a0, call by call
    int resets = 0;

    Blackout()
    {
        g.put_bytes(kObject, std::string(64, '\0'));
        put_byte(g, kObject + kObjInUse, 1);
        put_byte(g, kObject + kObjKind, kKindBlackout);
        g.record_calls(kFadeSetAll);
        g.record_calls(kFadeSetLevel, 0, 0, [this](CPUState* c) { levels.push_back(c->gpr[4]); });
        g.record_calls(kFadeReset, 0, 0, [this](CPUState*) { ++resets; });
        // The layer starts enabled, so the fade-out switching it off can be seen.
        put_byte(g, kLayerRecord1 + kLayerEnable, 1);
    }
    // The routine is a parameter so that a test can enter one state's handler directly, without
    // filling the state table.
    void call(u32 routine) { ASSERT_EQ(g.call(routine, {kObject}), End::Returned); }
    // Makes a record that the blackout's start would pick. It does not write the object's own
    // target word, so a test that skips the start has to store that itself.
    void target_at(u32 index, i16 x)
    {
        const u32 rec = record_of(kPoolP4, index);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, kBlackoutTargetKind);
        put_byte(g, rec + kObjParam, kBlackoutTargetFlag);
        g.put_half(rec + kObjXPixel, static_cast<u16>(x));
    }
};

u32 level(int v)
{
    // A fade-out level is negative and arrives in a register as its two's complement word:
    // level(-1) is 0xFFFFFFFF. The cast lets it be compared with the recorded a0.
    return static_cast<u32>(v);
}

TEST(ControllerObjects, TheBlackoutTargetsTheFirstFlaggedKind34Record)
{
    struct P4 {
        u32 index;
        u8 kind, param;
    };
    struct Case {
        const char* name;
        std::vector<P4> records;
        // The index of the expected record in the pool, or -1 when the target word must be 0.
        int target;
    };
    const Case cases[] = {
        {"none", {}, -1},
        {"the second flagged", {{1, 34, 0x7F}, {4, 34, 0x81}, {6, 34, 0x00}}, 4},
        {"none flagged", {{2, 34, 0x40}, {3, 34, 0x01}}, -1},
        {"the first of two", {{2, 34, 0x80}, {9, 34, 0xFF}}, 2},
        {"another kind", {{2, 35, 0x80}}, -1},
    };
    // The flag is the top bit of the parameter byte: 0x80, 0x81 and 0xFF count, while 0x7F and
    // 0x40 do not. With two flagged records the lower one wins, whatever else its byte holds.
    for (const Case& c : cases) {
        Blackout b;
        for (const P4& p : c.records) {
            const u32 rec = record_of(kPoolP4, p.index);
            put_byte(b.g, rec + kObjInUse, 1);
            put_byte(b.g, rec + kObjKind, p.kind);
            put_byte(b.g, rec + kObjParam, p.param);
        }
        // A stale target and level are left in the record, so the cases without a target prove
        // that the start writes 0 and does not just leave the word alone.
        b.g.put_word(kObject + kBlackoutTarget, 0xDEADBEEF);
        put_byte(b.g, kObject + kBlackoutLevel, 9);
        b.call(kBlackoutStart);
        EXPECT_EQ(b.g.word(kObject + kBlackoutTarget), c.target < 0 ? 0u : record_of(kPoolP4, c.target)) << c.name;
        ASSERT_EQ(b.g.calls_of(kFadeSetAll).size(), 1u);
        EXPECT_EQ(b.g.calls_of(kFadeSetAll)[0].a[0], 0u);
        EXPECT_EQ(b.g.calls_of(kFadeSetAll)[0].a[1], 0u);
        EXPECT_EQ(byte_at(b.g, kObject + kBlackoutLevel), 0);
        EXPECT_EQ(byte_at(b.g, kObject + kObjState), 1);
    }
}

// The target's walk in guest cycles, the fade and the list stood in (at no cost; the list is
// the case's) and loads untimed: the frame and the fade's call (0x80133744 to 0x8013375C), the
// step cleared and the list's call (to 0x8013376C), the target cleared and the count's test
// (to 0x8013377C); with entries, the walk's start (2) and a pass per entry from the last: the
// entry and its flag read and tested (5, two loads), the target stored when flagged (1), the
// steps and the test (4); the state and the end (12, two loads).
TEST(ControllerObjects, TheBlackoutTargetWalksPassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        std::vector<u8> flags; // the listed records' +7, in list order
        int target;
    } const cases[] = {
        {"none listed", {}, -1},
        {"one, flagged", {0x80}, 0},
        {"five, two flagged", {0x00, 0x80, 0x7F, 0xC0, 0x01}, 1},
        {"nine, none flagged", {1, 2, 4, 8, 16, 32, 64, 0x7F, 0}, -1},
    };
    Blackout b;
    b.g.time_loads(false);
    const Case* now = nullptr;
    // Plays the lister: writes the record addresses into the shared list and returns their count
    // in v0. The in-use and kind bytes are left unset because choosing by them is the lister's
    // work, not the walk's.
    b.g.record_calls(kObjListKindP4, 0, 0, [&](CPUState* c) {
        for (u32 i = 0; i < now->flags.size(); ++i) {
            const u32 rec = record_of(kPoolP4, 3 + i);
            put_byte(b.g, rec + kObjParam, now->flags[i]);
            b.g.put_word(kObjKindList + 4 * i, rec);
        }
        c->gpr[2] = static_cast<u32>(now->flags.size());
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = &c;
        // The call is made twice and the figure read after the second, so that a cost met only the
        // first time stays out of it. Forgetting the calls in between keeps the counts below at
        // one.
        for (int warm = 0; warm < 2; ++warm) {
            b.g.forget_calls();
            b.call(kBlackoutStart);
        }
        const u32 n = static_cast<u32>(c.flags.size());
        u32 flagged = 0;
        for (u8 f : c.flags)
            flagged += (f & 0x80) != 0 ? 1 : 0;
        // Loads are untimed, so a pass's five instructions count 3 and the ending's twelve count
        // 10. Five entries with two flagged give 6 + 4 + 4, then 2 + 5 * 7 + 2 = 39, then 10: 63
        // cycles. An empty list skips the walk and gives 24.
        EXPECT_EQ(b.g.cycles(), 6u + 4 + 4 + (n > 0 ? 2 + n * (3 + 4) + flagged : 0) + 10);
        // The walk goes from the last entry to the first and stores each flagged one, so the
        // earliest flagged entry is what remains: entry 1, not 3, in the list of five.
        EXPECT_EQ(b.g.word(kObject + kBlackoutTarget), c.target < 0 ? 0u : record_of(kPoolP4, 3 + c.target));
        ASSERT_EQ(b.g.calls_of(kObjListKindP4).size(), 1u);
        EXPECT_EQ(b.g.calls_of(kObjListKindP4)[0].a[0], kObject);
        EXPECT_EQ(b.g.calls_of(kObjListKindP4)[0].a[1], kBlackoutTargetKind);
        EXPECT_EQ(byte_at(b.g, kObject + kObjState), 1);
    }
}

TEST(ControllerObjects, TheBlackoutFadesOutAndBackInSixtyFourFrames)
{
    for (bool with_target : {true, false}) {
        Blackout b;
        // The darkening is entered directly in state 1, so the target word is written by hand;
        // without a target it stays 0 and the fade must run just the same.
        put_byte(b.g, kObject + kObjState, 1);
        if (with_target) {
            b.target_at(5, 500);
            b.g.put_word(kObject + kBlackoutTarget, record_of(kPoolP4, 5));
        }
        // The levels go from -1 to -32 in frames 1 to 32, then from -31 back to -1 in frames 33 to
        // 63. Frame 64 sends no level but resets the fade, so 63 levels are expected.
        std::vector<u32> expected;
        for (int frame = 1; frame <= 64; ++frame) {
            b.call(kBlackoutDarken);
            if (frame <= 32)
                expected.push_back(level(-frame));
            else if (frame < 64)
                expected.push_back(level(frame - 64));
            // The layer goes off in frame 32, when the screen is at its darkest, and the sub-state
            // turns in the same frame, so the way back up shows the picture without that layer.
            ASSERT_EQ(byte_at(b.g, kLayerRecord1 + kLayerEnable), frame < 32 ? 1 : 0) << frame;
            ASSERT_EQ(byte_at(b.g, kObject + kObjSubState), frame < 32 ? 0 : 1) << frame;
            ASSERT_EQ(byte_at(b.g, kObject + kObjState), frame < 64 ? 1 : 2) << frame;
            ASSERT_EQ(b.resets, frame < 64 ? 0 : 1) << frame;
            // The step byte becomes 1 in the same frame as the reset and the move to state 2, and
            // not before.
            ASSERT_EQ(byte_at(b.g, kPhaseEndClear), frame < 64 ? 0 : 1) << frame;
        }
        EXPECT_EQ(b.levels, expected);
        if (with_target) {
            // The target ends 32 pixels to the left of where it stood, 500 to 468; the restore
            // later adds the same 32 back.
            EXPECT_EQ(b.g.half(record_of(kPoolP4, 5) + kObjXPixel), 468);
        }
    }
}

TEST(ControllerObjects, TheBlackoutWaitsForStepTwoExactly)
{
    // Step 3 is tried as well as 0 and 1, so a test for "2 or more" would fail.
    for (u8 step : {0, 1, 3, 2}) {
        Blackout b;
        put_byte(b.g, kObject + kObjState, 2);
        put_byte(b.g, kObject + kObjSubState, 1);
        // The level and sub-state start nonzero so that both halves of the rule show: kept while
        // waiting, cleared when the step comes.
        put_byte(b.g, kObject + kBlackoutLevel, 7);
        put_byte(b.g, kPhaseEndClear, step);
        b.call(kBlackoutWait);
        const bool on = step == 2;
        EXPECT_EQ(byte_at(b.g, kObject + kObjState), on ? 3 : 2) << int(step);
        EXPECT_EQ(byte_at(b.g, kObject + kObjSubState), on ? 0 : 1) << int(step);
        EXPECT_EQ(byte_at(b.g, kObject + kBlackoutLevel), on ? 0 : 7) << int(step);
        EXPECT_EQ(b.g.calls_of(kFadeSetAll).size(), on ? 1u : 0u) << int(step);
    }
}

TEST(ControllerObjects, TheRestoreFlashesAndFadesBackOnOddFrames)
{
    Blackout b;
    put_byte(b.g, kObject + kObjState, 3);
    put_byte(b.g, kLayerRecord1 + kLayerEnable, 0);
    // From -20 the 32 pixels take the target to 12, across zero, so the addition is checked on a
    // signed position.
    b.target_at(7, -20);
    b.g.put_word(kObject + kBlackoutTarget, record_of(kPoolP4, 7));
    b.call(kBlackoutRestore);
    EXPECT_EQ(b.levels, std::vector<u32>{32});
    EXPECT_EQ(byte_at(b.g, kLayerRecord1 + kLayerEnable), 1);
    EXPECT_EQ(static_cast<i16>(b.g.half(record_of(kPoolP4, 7) + kObjXPixel)), 12);
    EXPECT_EQ(byte_at(b.g, kObject + kObjSubState), 1);
    // The frame counter advances once a frame: the level drops on its odd values.
    std::vector<u32> expected{32};
    int step = 32, frame = 0;
    while (step > 0) {
        ++frame;
        b.g.put_word(kPlayFrameCounter, static_cast<u32>(frame));
        b.call(kBlackoutRestore);
        if (frame & 1)
            --step;
        // The frame that brings the level to 0 sends no level; it resets the fade and frees the
        // object instead.
        if (step != 0)
            expected.push_back(static_cast<u32>(step));
        ASSERT_EQ(byte_at(b.g, kObject + kObjInUse), step == 0 ? 0 : 1) << frame;
    }
    // The 32 steps fall on the odd counts 1, 3, up to 63, so the fade ends in frame 63, not 64.
    EXPECT_EQ(frame, 63);
    EXPECT_EQ(b.levels, expected);
    EXPECT_EQ(b.resets, 1);
    // The position is still 12, so the target is moved back once, in the first call, and not again
    // while fading.
    EXPECT_EQ(static_cast<i16>(b.g.half(record_of(kPoolP4, 7) + kObjXPixel)), 12);
}

// ---- The scripted stage sequence ----

struct Sequence {
    GameMachine g;
    // The answer the stood-in CD poll returns; it is read at each poll, so a test can turn it to 1
    // between frames.
    u32 cd_done = 0;

    Sequence()
    {
        // Both tables are filled because each frame enters through the dispatcher: the first picks
        // the state's handler, the second the step within state 1.
        const u32 states[] = {kStageSequenceStart, kStageSequenceState1, kStageSequenceState2};
        for (u32 i = 0; i < 3; ++i)
            g.put_word(kStageSequenceStates + 4 * i, states[i]);
        const u32 subs[] = {kStageSequenceSub0, kStageSequenceSub1, kStageSequenceSub2, kStageSequenceSub3,
                            kStageSequenceSub4};
        for (u32 i = 0; i < 5; ++i)
            g.put_word(kSequenceSubTable + 4 * i, subs[i]);
        g.put_bytes(kObject, std::string(64, '\0'));
        put_byte(g, kObject + kObjInUse, 1);
        put_byte(g, kObject + kObjKind, kKindStageSequence);
        // These callees only record their calls. Nothing moves the player or loads music, so the
        // tests write the positions, the loading flag and the step byte themselves.
        for (u32 callee : {kBgmRequest, kPlayerForceState, kCdRequestStart, kPlayerRelease, kPlayerToState4})
            g.record_calls(callee);
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* c) { c->gpr[2] = cd_done; });
    }
    void frame()
    {
        // Calls are forgotten before each frame, so every count and argument read afterwards
        // belongs to the latest frame alone.
        g.forget_calls();
        ASSERT_EQ(g.call(kStageSequenceRun, {kObject}), End::Returned);
    }
    std::array<u8, 2> states() const { return {byte_at(g, kObject + kObjState), byte_at(g, kObject + kObjSubState)}; }
    std::vector<u32> a0_of(u32 callee) const
    {
        std::vector<u32> out;
        for (const auto& c : g.calls_of(callee))
            out.push_back(c.a[0]);
        return out;
    }
    std::vector<u8> locks() const
    {
        // The order is fixed, since the tests compare the whole list: variant lock, start lock,
        // exit request, then the player's hold byte.
        return {byte_at(g, kVariantCycleLock), byte_at(g, kStartLock), byte_at(g, kExitRequest),
                byte_at(g, kPlayerRecord + kPlayerHoldB)};
    }
    void player_x(i16 x) { g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(x)); }
    void camera_x(i16 x) { g.put_half(kLayerRecord0 + kLayerX, static_cast<u16>(x)); }
};

using State2 = std::array<u8, 2>;

TEST(ControllerObjects, TheSequenceRunsItsScriptThroughItsWaits)
{
    Sequence q;
    // A nonzero step is left behind to show that the first frame clears it.
    put_byte(q.g, kSequenceStep, 9);
    q.frame();
    EXPECT_EQ(byte_at(q.g, kSequenceStep), 0);
    // The main pool is empty here, so the placed object lands in its first record.
    const u32 placed = record_of(kPoolMain, 0);
    EXPECT_EQ(byte_at(q.g, placed + kObjInUse), 1);
    EXPECT_EQ(byte_at(q.g, placed + kObjKind), kSequencePlacedKind);
    // Positions are fixed-point words with the pixels in the upper half, hence the shift by 16.
    EXPECT_EQ(q.g.word(placed + kObjX), 6912u << 16);
    EXPECT_EQ(q.g.word(placed + kObjY), 3168u << 16);
    EXPECT_EQ(byte_at(q.g, placed + kObjParam), 0);
    EXPECT_EQ(byte_at(q.g, placed + kObjState), 0);
    EXPECT_EQ(q.states(), (State2{1, 0}));

    // Sub-state 0: the camera at the limit and no transition hold.
    q.camera_x(6500);
    // The limit is read from the layer record itself, at +20. The camera is first one pixel short
    // of it, then on it with the hold set, so each condition is seen to block alone.
    q.g.put_half(kLayerRecord0 + 20, 6501);
    q.frame();
    EXPECT_EQ(q.states(), (State2{1, 0}));
    q.camera_x(6501);
    put_byte(q.g, kTransitionHold, 1);
    q.frame();
    EXPECT_EQ(q.states(), (State2{1, 0}));
    EXPECT_TRUE(q.g.calls_of(kBgmRequest).empty());
    put_byte(q.g, kTransitionHold, 0);
    q.frame();
    EXPECT_EQ(q.locks(), (std::vector<u8>{1, 1, 1, 1}));
    EXPECT_EQ(q.a0_of(kBgmRequest), std::vector<u32>{58});
    ASSERT_EQ(q.g.calls_of(kPlayerForceState).size(), 1u);
    EXPECT_EQ(q.g.calls_of(kPlayerForceState)[0].a[0], 6736u);
    EXPECT_EQ(q.g.calls_of(kPlayerForceState)[0].a[1], 64u);
    EXPECT_EQ(q.states(), (State2{1, 1}));

    // Sub-state 1: x 6736 or beyond and the music loaded.
    q.player_x(6735);
    q.frame();
    EXPECT_EQ(q.states(), (State2{1, 1}));
    q.player_x(6736);
    put_byte(q.g, kBgmLoading, 1);
    q.frame();
    EXPECT_EQ(q.states(), (State2{1, 1}));
    put_byte(q.g, kBgmLoading, 0);
    q.frame();
    EXPECT_EQ(q.states(), (State2{1, 2}));
    EXPECT_EQ(byte_at(q.g, kObject + kSequenceCdBusy), 1);
    EXPECT_EQ(q.a0_of(kCdRequestStart), std::vector<u32>{137});
    EXPECT_EQ(q.g.word(kCdCopyTargets), kTitleChunkTable);
    EXPECT_EQ(q.g.word(kCdImageTargets), kTitleChunkParams);

    // Sub-state 2: polled until done; the frame after moves on.
    q.frame();
    EXPECT_EQ(q.g.calls_of(kCdRequestDone).size(), 1u);
    EXPECT_EQ(byte_at(q.g, kObject + kSequenceCdBusy), 1);
    // The frame that hears "done" only clears the busy byte. The step byte and sub-state move in
    // the following frame, which no longer polls.
    q.cd_done = 1;
    q.frame();
    EXPECT_EQ(byte_at(q.g, kObject + kSequenceCdBusy), 0);
    EXPECT_EQ(q.states(), (State2{1, 2}));
    EXPECT_EQ(byte_at(q.g, kSequenceStep), 0);
    q.frame();
    EXPECT_TRUE(q.g.calls_of(kCdRequestDone).empty());
    EXPECT_EQ(byte_at(q.g, kSequenceStep), 1);
    EXPECT_EQ(q.states(), (State2{1, 3}));

    // Sub-state 3: step 2 from other code.
    q.frame();
    EXPECT_EQ(q.states(), (State2{1, 3}));
    // The sequence never writes step 2 itself; the test plays the other code that does.
    put_byte(q.g, kSequenceStep, 2);
    q.frame();
    EXPECT_EQ(q.a0_of(kBgmRequest), std::vector<u32>{59});
    EXPECT_EQ(q.states(), (State2{1, 4}));

    // Sub-state 4: the music loaded, then the controls given back.
    put_byte(q.g, kBgmLoading, 1);
    q.frame();
    EXPECT_EQ(q.states(), (State2{1, 4}));
    put_byte(q.g, kBgmLoading, 0);
    q.frame();
    EXPECT_EQ(byte_at(q.g, kSequenceStep), 3);
    EXPECT_EQ(q.locks(), (std::vector<u8>{0, 0, 0, 0}));
    EXPECT_EQ(q.g.calls_of(kPlayerRelease).size(), 1u);
    EXPECT_EQ(q.states(), (State2{2, 0}));

    // State 2: step 4, then the player to the screen's middle, exactly.
    q.frame();
    EXPECT_EQ(q.states(), (State2{2, 0}));
    put_byte(q.g, kSequenceStep, 4);
    // The player is sent to the camera's x plus 160: 1000 gives 1160.
    q.camera_x(1000);
    q.frame();
    EXPECT_EQ(q.a0_of(kBgmRequest), std::vector<u32>{25});
    ASSERT_EQ(q.g.calls_of(kPlayerForceState).size(), 1u);
    EXPECT_EQ(q.g.calls_of(kPlayerForceState)[0].a[0], 1160u);
    EXPECT_EQ(q.g.calls_of(kPlayerForceState)[0].a[1], 64u);
    EXPECT_EQ(q.states(), (State2{2, 1}));
    // One pixel past the target still waits, unlike sub-state 1, which accepts 6736 or beyond.
    q.player_x(1161);
    q.frame();
    EXPECT_EQ(q.states(), (State2{2, 1}));
    q.player_x(1160);
    put_byte(q.g, kBgmLoading, 1);
    q.frame();
    EXPECT_EQ(q.states(), (State2{2, 1}));
    put_byte(q.g, kBgmLoading, 0);
    // The target is worked out again each frame: with the camera at 1001 it is 1161, so a player
    // who stood right at 1160 now has to be at 1161.
    q.camera_x(1001);  // the target moves with the camera
    q.frame();
    EXPECT_EQ(q.states(), (State2{2, 1}));
    q.player_x(1161);
    q.frame();
    EXPECT_EQ(q.states(), (State2{2, 2}));
    EXPECT_EQ(byte_at(q.g, kObject + kSequenceWait), 240);

    // The last wait: the end in the 241st frame, the counter wrapped to 255.
    const u32 link = kSpawnList + 9 * kSpawnEntryBytes;
    put_byte(q.g, link, 0x80);
    q.g.put_word(kObject + kObjSpawnLink, link);
    // Frame n leaves 240 - n, so the counter stands at 0 after frame 240 with nothing handed over.
    // Frame 241 finds the 0, acts, and its decrement wraps the byte to 255.
    for (int n = 1; n <= 240; ++n) {
        q.frame();
        ASSERT_EQ(byte_at(q.g, kObject + kSequenceWait), 240 - n) << n;
        ASSERT_TRUE(q.g.calls_of(kPlayerToState4).empty()) << n;
    }
    q.frame();
    EXPECT_EQ(q.g.calls_of(kPlayerToState4).size(), 1u);
    // The hold byte was 0 since the controls were given back, and the player's routines are stood
    // in, so this 1 is written by the sequence itself.
    EXPECT_EQ(byte_at(q.g, kPlayerRecord + kPlayerHoldB), 1);
    EXPECT_EQ(byte_at(q.g, kObject + kObjInUse), 0);
    EXPECT_EQ(byte_at(q.g, link), kLinkSpawnAgain);
    EXPECT_EQ(byte_at(q.g, kObject + kSequenceWait), 255);
}

TEST(ControllerObjects, TheSequenceIgnoresSubStatesPastItsTables)
{
    // State 1 has sub-states 0 to 4 and state 2 has 0 to 2. Each is tried one past its end and
    // with a value above 127, which would slip through a signed comparison.
    for (auto [state, sub] : {State2{1, 5}, State2{1, 255}, State2{2, 3}, State2{2, 200}}) {
        Sequence q;
        put_byte(q.g, kObject + kObjState, state);
        put_byte(q.g, kObject + kObjSubState, sub);
        // Step 4 is what state 2's first sub-state waits for, so a sub-state wrongly taken as 0
        // there would act and be noticed.
        put_byte(q.g, kSequenceStep, 4);
        const std::string before = q.g.bytes(kObject, 64);
        q.frame();
        EXPECT_EQ(q.g.bytes(kObject, 64), before) << int(state) << " " << int(sub);
        EXPECT_TRUE(q.g.calls_of(kBgmRequest).empty());
    }
}

TEST(ControllerObjects, TheSequenceWaitsForAFreeRecord)
{
    Sequence q;
    for (u32 i = 0; i < kPoolMain.records; ++i)
        put_byte(q.g, record_of(kPoolMain, i), 1);
    q.frame();
    // With no record free the state stays 0, so the first frame's work is tried again in each
    // frame until the placement succeeds.
    EXPECT_EQ(q.states(), (State2{0, 0}));
    put_byte(q.g, record_of(kPoolMain, 33), 0);
    q.frame();
    EXPECT_EQ(q.states(), (State2{1, 0}));
    EXPECT_EQ(byte_at(q.g, record_of(kPoolMain, 33) + kObjKind), kSequencePlacedKind);
}

// The word after the hand-over's call, entered alone in state 2's frame (s0 at +16, ra at +20):
// it does nothing and goes on into the free of the record and the state's exit.
TEST(ControllerObjects, TheHandOversDelaySlotWordGoesOnIntoTheFree)
{
    constexpr u32 kS0 = 16;
    GameMachine g;
    g.record_calls(kObjFreeClearLink);
    g.record_calls(kPlayerToState4);
    // The frame of the state's routine is built by hand, as its entry code is skipped: a
    // recognisable saved s0, and the sentinel as return address so that the run ends when the
    // routine returns.
    g.put_word(kStack + 16, 0x5A5A0016);
    g.put_word(kStack + 20, kSentinel);
    g.r[kS0] = kObject;
    // The argument 0x77 is junk: the record to free must come from s0, not a0.
    ASSERT_EQ(g.call(kStageSequenceHandOverSlot, {0x77}), End::Returned);
    ASSERT_EQ(g.calls_of(kObjFreeClearLink).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjFreeClearLink)[0].a[0], kObject);
    EXPECT_EQ(g.calls_of(kObjFreeClearLink)[0].ra, kStageSequenceState2Exit);
    EXPECT_TRUE(g.calls_of(kPlayerToState4).empty()) << "no hand-over of its own";
    EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
    // The exit gives back the routine's 24-byte frame although the entry that takes it was never
    // run, which is why the run starts with the stack pointer at the frame's bottom.
    EXPECT_EQ(g.r[29], kStack + 24);
}

// The count-down call, loads untimed: its blocks' instructions less its four loads (the state,
// the timer, s0 and ra), and nothing of the stood-in on-screen test.
TEST(ControllerObjects, TheSpawnersCountDownCostsItsBlocks)
{
    Spawner s;
    put_byte(s.g, kObject + kObjState, 1);
    s.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        // The timer is set again before each run, so both take the plain count-down path and
        // neither places an object.
        put_byte(s.g, kObject + kSpawnerTimer, 9);
        s.call();
    }
    EXPECT_EQ(s.g.cycles(), instructions_of({{kTimedSpawner, 0x80133618}, {0x8013362C, 0x80133648},
                                             {0x801336AC, 0x801336C0}, {0x801336C8, kBlackoutRun}}) -
                                4);
}

// Each sub-state of state 1 past its wait, and state 2's first, taken at each of their block
// starts by an interrupt: the same record, step byte, locks and calls.
TEST(ControllerObjects, TheSequencesResumePointsLeaveTheSameState)
{
    Sequence q;
    // The CD answers "done" at once, so the case in sub-state 2 goes past its poll.
    q.cd_done = 1;
    struct Case {
        u8 state, sub, busy, step;
    };
    const Case cases[] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 0, 2}, {1, 4, 0, 0}, {2, 0, 0, 4}};
    // Everything a case reads or changes in the record is written afresh, so a run interrupted at
    // a block start can be compared with an undisturbed one.
    auto run = [&](size_t i) {
        const Case& c = cases[i];
        q.g.forget_calls();
        q.g.put_bytes(kObject, std::string(64, '\0'));
        put_byte(q.g, kObject + kObjInUse, 1);
        put_byte(q.g, kObject + kObjState, c.state);
        put_byte(q.g, kObject + kObjSubState, c.sub);
        put_byte(q.g, kObject + kSequenceCdBusy, c.busy);
        put_byte(q.g, kSequenceStep, c.step);
        // These positions meet the waits of sub-states 0 and 1 together: the player at 6736, and
        // the camera at its limit, here 300 for both.
        q.player_x(6736);
        q.camera_x(300);
        q.g.put_half(kLayerRecord0 + 20, 300);
        EXPECT_EQ(q.g.call(kStageSequenceRun, {kObject}), End::Returned);
        // The calls are gathered callee by callee, so their order among different callees is not
        // compared. The second argument is included only for kPlayerForceState and written as 0
        // for the others.
        std::string calls;
        for (u32 callee : {kBgmRequest, kPlayerForceState, kCdRequestStart, kCdRequestDone, kPlayerRelease})
            for (const auto& call : q.g.calls_of(callee))
                calls += std::to_string(callee) + ":" + std::to_string(call.a[0]) + "," +
                         std::to_string(callee == kPlayerForceState ? call.a[1] : 0) + ";";
        return q.g.bytes(kObject, 64) + q.g.bytes(kSequenceStep, 1) + q.g.bytes(kVariantCycleLock, 3) + calls;
    };
    const std::vector<u32> starts{0x80133A08, 0x80133B3C, 0x80133B48, 0x80133BA4, 0x80133BD4,
                                  0x80133C14, 0x80133C5C, 0x80133CD4, 0x80133CE8};
    // The expected result is an empty list: no block start may lead to a different outcome.
    EXPECT_EQ(check_resumes(q.g, starts, std::size(cases), run), std::vector<u32>{});
}

// The blackout's states through their dispatcher, taken at each block start by an interrupt:
// the same record, target, layer, step byte and fade calls.
TEST(ControllerObjects, TheBlackoutsResumePointsLeaveTheSameState)
{
    Blackout b;
    const u32 handlers[] = {kBlackoutStart, kBlackoutDarken, kBlackoutWait, kBlackoutRestore};
    for (u32 i = 0; i < 4; ++i)
        b.g.put_word(kBlackoutStateTable + 4 * i, handlers[i]);
    // The target record is made once. Each run below puts back only its x, which the darkening and
    // the restore move.
    b.target_at(2, 100);
    struct Case {
        u8 state, sub, level, step;
        u32 counter;
    };
    // The levels 31 and 1 lie next to the turning points, so the frames that switch the layer off,
    // finish the fade-out and free the object are covered as well as ordinary ones. The restore
    // cases use counter 1 because the level drops only on odd counts.
    const Case cases[] = {{0, 0, 5, 0, 0}, {1, 0, 3, 0, 0}, {1, 0, 31, 0, 0}, {1, 1, 9, 0, 0}, {1, 1, 1, 0, 0},
                          {2, 0, 0, 2, 0}, {3, 0, 0, 0, 0}, {3, 1, 9, 0, 1}, {3, 1, 1, 0, 1}};
    auto run = [&](size_t i) {
        const Case& c = cases[i];
        b.g.forget_calls();
        // forget_calls does not reach the fixture's own records, so the levels and resets are
        // cleared by hand or they would pile up from run to run.
        b.levels.clear();
        b.resets = 0;
        b.g.put_bytes(kObject, std::string(64, '\0'));
        put_byte(b.g, kObject + kObjInUse, 1);
        put_byte(b.g, kObject + kObjState, c.state);
        put_byte(b.g, kObject + kObjSubState, c.sub);
        put_byte(b.g, kObject + kBlackoutLevel, c.level);
        b.g.put_word(kObject + kBlackoutTarget, record_of(kPoolP4, 2));
        b.g.put_half(record_of(kPoolP4, 2) + kObjXPixel, 100);
        put_byte(b.g, kPhaseEndClear, c.step);
        b.g.put_word(kPlayFrameCounter, c.counter);
        EXPECT_EQ(b.g.call(kBlackoutRun, {kObject}), End::Returned);
        std::string levels;
        for (u32 v : b.levels)
            levels += std::to_string(v) + ",";
        return b.g.bytes(kObject, 64) + b.g.bytes(record_of(kPoolP4, 2), 80) + b.g.bytes(kPhaseEndClear, 1) +
               b.g.bytes(kLayerRecord1, 1) + levels + std::to_string(b.resets) +
               std::to_string(b.g.calls_of(kFadeSetAll).size());
    };
    const std::vector<u32> starts{0x80133734, 0x8013375C, 0x8013376C, 0x80133850, 0x80133880, 0x80133890,
                                  0x801338F4, 0x8013396C, 0x801339A8, 0x801339B8, 0x801339C0};
    EXPECT_EQ(check_resumes(b.g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
