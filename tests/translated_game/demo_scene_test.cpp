// The demo's scene and its load: the scene calls the play scene's handler from the demo's
// table; the load picks the demo (wrapping 5 and above to 0), loads the common data, the
// demo's stage data and its module behind the loading screen (a frame of the screen and a
// sleep for every poll that finds the request not done), builds the stage, arms 1800 frames,
// opens with effect 0 and counts the demo on without wrapping; resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

TEST(DemoScene, CallsThePlaySceneOfTheDemosTable)
{
    constexpr u32 kLoad = 0x80074000, kWatch = 0x80074010, kBefore = 0x80074020;
    struct Case {
        u8 play;
        u32 handler;
    };
    const Case cases[] = {{0, kLoad}, {1, kWatch}, {0xFF, kBefore}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play);
        GameMachine g;
        g.put_word(kPlaySceneTable - 4, kBefore);
        g.put_word(kPlaySceneTable, kLoad);
        g.put_word(kPlaySceneTable + 4, kWatch);
        for (u32 h : {kLoad, kWatch, kBefore})
            g.record_calls(h);
        put_byte(g, kSceneSubstate, c.play);
        ASSERT_EQ(g.call(kDemoScene), End::Returned);
        EXPECT_EQ(g.m.sequence_of({kLoad, kWatch, kBefore}), std::vector<u32>{c.handler});
    }
}

const std::vector<u32> kLoadCallees = {kScreenObjectsInit, kScreenObjectsFrame, kCdRequestStart, kCdRequestDone,
                                       kModuleLoad, kTaskSleep, kObjPoolsReset, kDemoInit, kAreaSetup, kBgmRequest,
                                       kWordCopy, kPaletteCycleStart, kSpawnStatesClear, kSpawnScanWindow,
                                       kEffectStart};

// The calls a0-a2 of which are arguments (the rest compared by callee and a0 or alone).
void keep_arguments(std::vector<LoggedCall>& log)
{
    for (LoggedCall& call : log) {
        if (call.callee == kWordCopy)
            continue;
        if (call.callee != kPaletteCycleStart)
            call.a1 = 0;
        call.a2 = 0;
        if (call.callee == kScreenObjectsFrame || call.callee == kCdRequestDone || call.callee == kObjPoolsReset ||
            call.callee == kDemoInit || call.callee == kAreaSetup || call.callee == kSpawnStatesClear ||
            call.callee == kSpawnScanWindow)
            call.a0 = 0;
    }
}

struct LoadRig {
    GameMachine g;
    CallLog calls{g, kLoadCallees};
    std::vector<std::pair<u32, u32>> targets;  // the chunk tables at each start

    LoadRig()
    {
        for (u32 n = 0; n < kDemoCount; ++n) {
            g.put_word(kDemoRequests + 4 * n, 200 + n);
            put_byte(g, kDemoMusic + n, static_cast<u8>(40 + n));
        }
        auto keep = [this](CPUState*) { targets.push_back({g.word(kCdCopyTargets), g.word(kCdImageTargets)}); };
        calls.hooks[kCdRequestStart] = keep;
        calls.hooks[kModuleLoad] = keep;
    }
    void run(u8 demo, std::vector<u32> polls)
    {
        calls.clear();
        targets.clear();
        calls.results(kCdRequestDone, polls);
        put_byte(g, kDemoNumber, demo);
        g.put_word(kCdImageTargets, 0x11111111);
        for (u32 a : {kBackRed, kBackGreen, kBackBlue})
            put_byte(g, a, 0x33);
        put_byte(g, kPlayerRecord + 0, 0);
        put_byte(g, kPlayerRecord + 4, 0);
        put_byte(g, kStartSequenceRecord, 1);
        put_byte(g, kSceneSubstate, 0);
        put_byte(g, kSceneStep, 0x44);
        put_byte(g, kPaletteDirty, 0);
        g.put_word(kDemoTimer, 0);
        EXPECT_EQ(g.call(kDemoLoad), End::Returned);
    }
};

TEST(DemoLoad, LoadsTheNextDemoBehindTheLoadingScreenAndStartsIt)
{
    struct Case {
        const char* what;
        u8 demo;
        std::vector<u32> common, stage, module;  // the polls of each wait
        u8 played, next;
    };
    const Case cases[] = {
        {"demo 3, every request done at its first poll", 3, {1}, {1}, {1}, 3, 4},
        {"demo 4 counts on to 5", 4, {0, 1}, {0, 0, 1}, {0, 1}, 4, 5},
        {"5 restarts at demo 0", 5, {1}, {0, 1}, {1}, 0, 1},
        {"any larger number restarts at 0", 200, {0, 0, 0, 1}, {1}, {0, 1}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadRig rig;
        std::vector<u32> polls = c.common;
        polls.insert(polls.end(), c.stage.begin(), c.stage.end());
        polls.insert(polls.end(), c.module.begin(), c.module.end());
        rig.run(c.demo, polls);

        std::vector<LoggedCall> expected = {{kScreenObjectsInit, 0}};
        auto wait = [&](const std::vector<u32>& results) {
            for (u32 done : results) {
                expected.push_back({kCdRequestDone});
                if (done == 0)
                    expected.insert(expected.end(), {{kScreenObjectsFrame}, {kTaskSleep, 1}});
            }
        };
        expected.push_back({kCdRequestStart, 113});
        wait(c.common);
        expected.push_back({kCdRequestStart, 200u + c.played});
        wait(c.stage);
        expected.push_back({kModuleLoad, c.played + 1u});
        wait(c.module);
        expected.insert(expected.end(), {{kObjPoolsReset},
                                         {kDemoInit},
                                         {kAreaSetup},
                                         {kBgmRequest, 40u + c.played},
                                         {kWordCopy, 0x80171C3C, 0x80190040, 0x1E000},
                                         {kWordCopy, 0x80158F64, 0x8015A064, 4096},
                                         {kPaletteCycleStart, 0, 0},
                                         {kPaletteCycleStart, 1, 1},
                                         {kPaletteCycleStart, 2, 2},
                                         {kPaletteCycleStart, 3, 3},
                                         {kSpawnStatesClear},
                                         {kSpawnScanWindow},
                                         {kWordCopy, 0x801596A4, 0x8015B06C, 160},
                                         {kEffectStart, 0}});
        keep_arguments(rig.calls.log);
        EXPECT_EQ(rig.calls.log, expected);
        // The common data to its own table; the stage data (and the module after it) to the
        // title's tables.
        const std::vector<std::pair<u32, u32>> targets = {
            {0x80137840, 0x11111111}, {0x80137850, 0x801378A8}, {0x80137850, 0x801378A8}};
        EXPECT_EQ(rig.targets, targets);
        GameMachine& g = rig.g;
        for (u32 a : {kBackRed, kBackGreen, kBackBlue})
            EXPECT_EQ(byte_at(g, a), 0) << std::hex << a;
        EXPECT_EQ(byte_at(g, kPlayerRecord + 0), 1);
        EXPECT_EQ(byte_at(g, kPlayerRecord + 4), 1);
        EXPECT_EQ(byte_at(g, kStartSequenceRecord), 0);
        EXPECT_EQ(byte_at(g, kSceneSubstate), 1);
        EXPECT_EQ(byte_at(g, kSceneStep), 0);
        EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
        EXPECT_EQ(g.word(kDemoTimer), 1800u);
        EXPECT_EQ(byte_at(g, kDemoNumber), c.next);
        EXPECT_TRUE(g.device_writes().empty()) << "the load writes RAM only";
    }
}

// The three waits' passes in guest cycles, every callee stood in (at no cost; the request's
// poll answering the case's results in turn) and loads untimed: the demo number's test
// (0x800FF238 to 0x800FF250, one load) and its clear when 5 or more (1), the screen's call (2),
// the common data's start (5); a poll that finds the request done is its call and test (4),
// one that does not also moves the screen and sleeps a frame, then goes back (10); the stage
// data's start (0x800FF298 to 0x800FF2D0, two loads), the module's (0x800FF2F8 to 0x800FF30C,
// one load), and the stage built after the last wait to the return (0x800FF334 to 0x800FF438,
// four loads: the number twice, the music byte, ra).
TEST(DemoLoad, ItsWaitPassesCostTheirBlocks)
{
    struct Case {
        u8 demo;
        std::vector<u32> common, stage, module;
    } const cases[] = {
        {3, {1}, {1}, {1}},
        {4, {0, 1}, {0, 0, 1}, {0, 1}},
        {5, {0, 0, 0, 0, 1}, {1}, {0, 0, 1}},
    };
    GameMachine g;
    g.time_loads(false);
    std::vector<u32> polls;
    size_t polled = 0;
    for (u32 callee : kLoadCallees)
        if (callee != kCdRequestDone)
            g.record_calls(callee);
    g.record_calls(kCdRequestDone, 0, 0, [&](CPUState* c) { c->gpr[2] = polls[polled++]; });
    const auto wait = [](const std::vector<u32>& results) {
        u64 n = 0;
        for (u32 done : results)
            n += done != 0 ? 4 : 10;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.demo});
        polls = c.common;
        polls.insert(polls.end(), c.stage.begin(), c.stage.end());
        polls.insert(polls.end(), c.module.begin(), c.module.end());
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            polled = 0;
            put_byte(g, kDemoNumber, c.demo);
            ASSERT_EQ(g.call(kDemoLoad), End::Returned);
        }
        EXPECT_EQ(polled, polls.size());
        EXPECT_EQ(g.cycles(), 6u - 1 + (c.demo >= kDemoCount ? 1 : 0) + 2 + 5 + wait(c.common) +
                                  instructions_of({{0x800FF298, kDemoLoadStagePoll}}) - 2 + wait(c.stage) +
                                  instructions_of({{0x800FF2F8, kDemoLoadModulePoll}}) - 1 + wait(c.module) +
                                  instructions_of({{0x800FF334, 0x800FF438}}) - 4);
        const size_t not_done = polls.size() - 3;
        EXPECT_EQ(g.calls_of(kScreenObjectsFrame).size(), not_done);
        ASSERT_EQ(g.calls_of(kTaskSleep).size(), not_done);
        for (const auto& sleep : g.calls_of(kTaskSleep))
            EXPECT_EQ(sleep.a[0], 1u);
        EXPECT_EQ(byte_at(g, kDemoNumber), (c.demo >= kDemoCount ? 0 : c.demo) + 1);
    }
}

TEST(DemoLoad, ResumesLeaveWhatTheStraightRunLeaves)
{
    LoadRig rig;
    const u8 demos[] = {1, 4};
    const std::vector<u32> unreached = check_resumes(
        rig.g,
        {kDemoLoadAfterScreen, kDemoLoadCommonPoll, kDemoLoadAfterCommonPoll, kDemoLoadAfterCommonFrame,
         kDemoLoadAfterCommonSleep, kDemoLoadStagePoll, kDemoLoadAfterStagePoll, kDemoLoadAfterStageFrame,
         kDemoLoadAfterStageSleep, kDemoLoadModulePoll, kDemoLoadAfterModulePoll, kDemoLoadAfterModuleFrame,
         kDemoLoadAfterModuleSleep, kDemoLoadAfterReset, kDemoLoadAfterInit, kDemoLoadAfterArea, kDemoLoadAfterMusic,
         kDemoLoadAfterTiles, kDemoLoadAfterPalette, kDemoLoadAfterCycle0, kDemoLoadAfterCycle1, kDemoLoadAfterCycle2,
         kDemoLoadAfterCycle3, kDemoLoadAfterSpawnClear, kDemoLoadAfterSpawnScan, kDemoLoadAfterEntries,
         kDemoLoadAfterEffect},
        std::size(demos), [&](size_t i) {
            rig.run(demos[i], {0, 1, 0, 1, 0, 1});
            std::string left = rig.g.bytes(kDemoNumber, 1) + rig.g.bytes(kSceneSubstate, 1) +
                               rig.g.bytes(kDemoTimer, 4) + rig.g.bytes(kPlayerRecord, 5);
            return left + rig.calls.text({kCdRequestDone, kScreenObjectsFrame, kObjPoolsReset, kDemoInit, kAreaSetup,
                                           kSpawnStatesClear, kSpawnScanWindow});
        });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
