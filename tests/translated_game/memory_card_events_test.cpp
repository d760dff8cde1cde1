// The memory-card events on the translated kernel: the seven opened with their classes, specs
// and mode inside a critical section and enabled after it, the card driver and file layer
// started; the waits' codes by the first delivered event of their group (the later ones left
// marked), the pass limit counted; the probe's status codes for the ends its requests report
// (a refused call, an ordinary status request ended anyhow, a new card accepted or not), every
// request preceded by the clear of its group, the port passed times 16; the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/memory_card_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using virezazi::kEvcbBytes;
using virezazi::kEvcbStatus;
using virezazi::kEventTableWord;

constexpr u32 kV0 = 2;
constexpr u32 kDelivered = 0x4000, kEnabled = 0x2000;

// Event i: the request events 0-3 (done, error, time-out, new card), the driver events 4-6.
enum Ev : u32 { ReqDone, ReqError, ReqTimeout, ReqNew, DrvDone, DrvError, DrvTimeout };

struct Cards {
    GameMachine g;

    Cards()
    {
        for (u32 stub : {kCardDriverInitStub, kCardDriverStartStub, kCardFilesInitStub})
            g.record_calls(stub);
        EXPECT_EQ(g.call(kCardStartup), End::Returned);
    }

    u32 evcb(u32 i) const { return g.word(kEventTableWord) + kEvcbBytes * (g.word(kCardEventHandles + 4 * i) & 0xFFFF); }
    void deliver(u32 i) { g.put_word(evcb(i) + kEvcbStatus, kDelivered); }
    u32 status(u32 i) const { return g.word(evcb(i) + kEvcbStatus); }
    void clear_all()
    {
        for (u32 i = 0; i < 7; ++i)
            g.put_word(evcb(i) + kEvcbStatus, kEnabled);
    }
};

TEST(CardStartup, OpensTheSevenEventsInACriticalSectionThenEnablesThemAndStartsTheCardLayers)
{
    Cards c;
    const u32 classes[7] = {0xF4000001, 0xF4000001, 0xF4000001, 0xF4000001, 0xF0000011, 0xF0000011, 0xF0000011};
    const u32 specs[7] = {0x0004, 0x8000, 0x0100, 0x2000, 0x0004, 0x8000, 0x0100};
    std::vector<u32> handles;
    for (u32 i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const u32 h = c.g.word(kCardEventHandles + 4 * i);
        EXPECT_EQ(h >> 24, 0xF1u) << "an event handle";
        for (u32 seen : handles)
            EXPECT_NE(h, seen);
        handles.push_back(h);
        EXPECT_EQ(c.g.word(c.evcb(i) + virezazi::kEvcbClass), classes[i]);
        EXPECT_EQ(c.g.word(c.evcb(i) + virezazi::kEvcbSpec), specs[i]);
        EXPECT_EQ(c.g.word(c.evcb(i) + virezazi::kEvcbMode), 0x2000u) << "mode: marked only";
        EXPECT_EQ(c.g.word(c.evcb(i) + virezazi::kEvcbHandler), 0u) << "no handler";
        EXPECT_EQ(c.status(i), kEnabled);
    }
    EXPECT_EQ(c.g.m.sequence_of({kEnterCriticalSection, kOpenEventStub, kLeaveCriticalSection, kEnableEventStub,
                                 kCardDriverInitStub, kCardDriverStartStub, kCardFilesInitStub}),
              (std::vector<u32>{kEnterCriticalSection, kOpenEventStub, kOpenEventStub, kOpenEventStub, kOpenEventStub,
                                kOpenEventStub, kOpenEventStub, kOpenEventStub, kLeaveCriticalSection, kEnableEventStub,
                                kEnableEventStub, kEnableEventStub, kEnableEventStub, kEnableEventStub, kEnableEventStub,
                                kEnableEventStub, kCardDriverInitStub, kCardDriverStartStub, kCardFilesInitStub}));
    ASSERT_EQ(c.g.calls_of(kCardDriverInitStub).size(), 1u);
    EXPECT_EQ(c.g.calls_of(kCardDriverInitStub)[0].a[0], 1u);
}

TEST(CardEventWaits, TheFirstDeliveredEventOfTheGroupIsTheCode)
{
    struct Case {
        const char* what;
        u32 routine;
        std::vector<u32> delivered;
        u32 code;
        std::vector<u32> still_marked;
    };
    const Case cases[] = {
        {"request done", kCardRequestEventWait, {ReqDone}, 0, {}},
        {"request error", kCardRequestEventWait, {ReqError}, 1, {}},
        {"request time-out", kCardRequestEventWait, {ReqTimeout}, 2, {}},
        {"a new card", kCardRequestEventWait, {ReqNew}, 3, {}},
        {"error and time-out: 1, the time-out stays marked", kCardRequestEventWait, {ReqError, ReqTimeout}, 1, {ReqTimeout}},
        {"a driver event is not a request's", kCardRequestEventWait, {DrvDone, ReqNew}, 3, {DrvDone}},
        {"driver done", kCardDriverEventWait, {DrvDone}, 0, {}},
        {"driver error", kCardDriverEventWait, {DrvError}, 1, {}},
        {"driver time-out over a request's end", kCardDriverEventWait, {DrvTimeout, ReqDone}, 2, {ReqDone}},
    };
    Cards c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.clear_all();
        for (u32 e : k.delivered)
            c.deliver(e);
        ASSERT_EQ(c.g.call(k.routine), End::Returned);
        EXPECT_EQ(c.g.r[kV0], k.code);
        for (u32 i = 0; i < 7; ++i) {
            const bool marked = std::find(k.still_marked.begin(), k.still_marked.end(), i) != k.still_marked.end();
            EXPECT_EQ(c.status(i), marked ? kDelivered : kEnabled) << i;
        }
    }
}

// One pass of the request wait: its four tests and the count, the difference of a wait that
// ends at the first test of its third pass and one that ends there in its second.
TEST(CardEventWaits, APassCostsItsBlocks)
{
    Cards c;
    c.g.time_loads(false);
    const auto run = [&](u32 passes) {
        u32 tests = 0;
        biostest::Double d;
        d.action = [&tests, passes](CPUState* ctx) { ctx->gpr[kV0] = ++tests == 4 * (passes - 1) + 1 ? 1 : 0; };
        c.g.m.stand_in(kTestEventStub, d);
        EXPECT_EQ(c.g.call(kCardRequestEventWait), End::Returned);
        EXPECT_EQ(c.g.r[kV0], 0u);
        return c.g.cycles();
    };
    run(2);
    const u64 two = run(2), three = run(3);
    // Four tests of a call and a branch each, with a load, then the count.
    EXPECT_EQ(three - two, instructions_of({{0x800FE728, 0x800FE79C}}) - 4);
}

TEST(CardEventClears, ResetWhatTheirGroupHasMarked)
{
    Cards c;
    for (u32 i = 0; i < 7; ++i)
        c.deliver(i);
    ASSERT_EQ(c.g.call(kCardRequestEventsClear), End::Returned);
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(c.status(i), i < 4 ? kEnabled : kDelivered) << i;
    ASSERT_EQ(c.g.call(kCardDriverEventsClear), End::Returned);
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(c.status(i), kEnabled) << i;
}

// Nothing delivered: exactly 1,000,000 passes of the group's tests, then 4.
TEST(CardEventWaits, WithNothingDeliveredGiveUpAfterTheirPasses)
{
    Cards c;
    for (const auto& [routine, tests] : {std::pair{kCardRequestEventWait, 4u}, std::pair{kCardDriverEventWait, 3u}}) {
        u64 count = 0;
        biostest::Double d;
        d.sets_v0 = true;
        d.v0 = 0;
        d.action = [&](CPUState*) { ++count; };
        c.g.m.stand_in(kTestEventStub, d);
        c.g.m.log_only({});
        ASSERT_EQ(c.g.call(routine, {}, {}, 100000), End::Returned);
        EXPECT_EQ(c.g.r[kV0], 4u);
        EXPECT_EQ(count, u64{1000000} * tests);
    }
}

// The probe. Each card call is answered by the events the kernel would deliver for it (or
// refused); the codes and the calls follow.
struct Answer {
    bool accepted;
    std::vector<u32> events;
};

struct ProbeCase {
    const char* what;
    Answer info, directory, accept;
    u32 code;
    std::vector<u32> calls;  // the card calls made, in order ('I', 'D', 'A')
};

const ProbeCase kProbes[] = {
    {"a readable card: status and directory done", {true, {ReqDone}}, {true, {ReqDone}}, {}, 0, {'I', 'D'}},
    {"the status request refused: 4, nothing after it", {false, {}}, {}, {}, 4, {'I'}},
    {"no card: the status times out, the directory load too", {true, {ReqTimeout}}, {true, {ReqTimeout}}, {}, 2, {'I', 'D'}},
    {"the directory load fails", {true, {ReqDone}}, {true, {ReqError}}, {}, 1, {'I', 'D'}},
    {"the directory load refused", {true, {ReqError}}, {false, {}}, {}, 0x84, {'I', 'D'}},
    {"a new card accepted and read", {true, {ReqNew}}, {true, {ReqDone}}, {true, {DrvDone}}, 0x80, {'I', 'A', 'D'}},
    {"a new card, its directory load reports a new card again", {true, {ReqNew}}, {true, {ReqNew}}, {true, {DrvDone}}, 0x83,
     {'I', 'A', 'D'}},
    {"a new card whose acceptance times out: no directory load", {true, {ReqNew}}, {}, {true, {DrvTimeout}}, 0x82, {'I', 'A'}},
    {"a new card whose acceptance fails", {true, {ReqNew}}, {}, {true, {DrvError}}, 0x81, {'I', 'A'}},
    {"a new card whose acceptance is refused", {true, {ReqNew}}, {}, {false, {}}, 0x84, {'I', 'A'}},
    {"the status request's late time-out cleared before the directory load", {true, {ReqDone, ReqTimeout}}, {true, {ReqNew}}, {},
     3, {'I', 'D'}},
};

std::string run_probe(Cards& c, const ProbeCase& k, u32 port, std::vector<char>& calls, std::vector<u32>& units)
{
    c.clear_all();
    // Left marked by something earlier: the clears must reset them (a request done would make
    // a new card's probe an ordinary one, a driver error would end an acceptance as 0x81).
    c.deliver(ReqDone);
    c.deliver(DrvError);
    calls.clear();
    units.clear();
    c.g.forget_calls();
    auto answer = [&](char kind, const Answer& a) {
        return [&c, &calls, &units, kind, a](CPUState* ctx) {
            calls.push_back(kind);
            units.push_back(ctx->gpr[4]);
            for (u32 e : a.events)
                c.deliver(e);
            ctx->gpr[kV0] = a.accepted ? 1 : 0;
        };
    };
    c.g.record_calls(kCardInfoStub, 0, 0, answer('I', k.info));
    c.g.record_calls(kCardDirectoryLoadStub, 0, 0, answer('D', k.directory));
    c.g.record_calls(kCardSector63Clear, 0, 0, answer('A', k.accept));
    EXPECT_EQ(c.g.call(kCardProbe, {port}), End::Returned);
    return std::to_string(c.g.r[kV0]) + std::string(calls.begin(), calls.end());
}

TEST(CardProbe, TheCodeFollowsTheEndsOfItsRequests)
{
    Cards c;
    std::vector<char> calls;
    std::vector<u32> units;
    for (const ProbeCase& k : kProbes) {
        SCOPED_TRACE(k.what);
        run_probe(c, k, 1, calls, units);
        EXPECT_EQ(c.g.r[kV0], k.code);
        EXPECT_EQ(std::vector<u32>(calls.begin(), calls.end()), k.calls);
        for (u32 u : units)
            EXPECT_EQ(u, 0x10u) << "port 1 as unit 0x10";
    }
}

TEST(CardProbe, PassesThePortTimes16Unchecked)
{
    Cards c;
    std::vector<char> calls;
    std::vector<u32> units;
    for (const auto& [port, unit] : {std::pair{0u, 0u}, std::pair{1u, 0x10u}, std::pair{2u, 0x20u}}) {
        run_probe(c, kProbes[0], port, calls, units);
        EXPECT_EQ(units, (std::vector<u32>{unit, unit})) << port;
    }
}

TEST(CardProbe, ResumesLeaveWhatTheStraightRunLeaves)
{
    Cards c;
    std::vector<char> calls;
    std::vector<u32> units;
    const std::vector<u32> starts = {0x800FE268, 0x800FE270, 0x800FE280, 0x800FE294, 0x800FE2A0, 0x800FE2B0, 0x800FE2C0,
                                     0x800FE2CC, 0x800FE2DC, 0x800FE2EC, 0x800FE2F8, 0x800FE308};
    const std::vector<u32> unreached =
        check_resumes(c.g, starts, std::size(kProbes), [&](size_t i) { return run_probe(c, kProbes[i], 1, calls, units); });
    EXPECT_TRUE(unreached.empty());
}

TEST(CardEventsClose, ClosesTheSevenInACriticalSectionAndKeepsTheWords)
{
    Cards c;
    const std::string words = c.g.bytes(kCardEventHandles, 28);
    std::vector<u32> blocks;
    for (u32 i = 0; i < 7; ++i)
        blocks.push_back(c.evcb(i));
    c.g.forget_calls();
    ASSERT_EQ(c.g.call(kCardEventsClose), End::Returned);
    std::vector<u32> closed;
    for (const auto& d : c.g.m.calls_to(kCloseEventStub))
        closed.push_back(d.a[0]);
    std::vector<u32> handles;
    for (u32 i = 0; i < 7; ++i)
        handles.push_back(c.g.word(kCardEventHandles + 4 * i));
    EXPECT_EQ(closed, handles);
    EXPECT_EQ(c.g.m.sequence_of({kEnterCriticalSection, kCloseEventStub, kLeaveCriticalSection}).front(), kEnterCriticalSection);
    EXPECT_EQ(c.g.m.sequence_of({kEnterCriticalSection, kCloseEventStub, kLeaveCriticalSection}).back(), kLeaveCriticalSection);
    EXPECT_EQ(c.g.bytes(kCardEventHandles, 28), words);
    for (u32 b : blocks)
        EXPECT_EQ(c.g.word(b + kEvcbStatus), 0u) << "the block freed";
}

} // namespace
