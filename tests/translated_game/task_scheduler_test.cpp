// The task services called from the main thread, on the translated kernel's threads: a kill
// frees a busy slot and closes its thread (bracketed by a critical section) and leaves a free
// one alone without a kernel call; kill-all closes every slot's thread in slot order; a start
// arms a free slot and closes another busy slot's thread first; a sleep keeps the low 16 bits
// of its count; the free kill's cycles and the kill's resume points; the services called by
// interpreted code, on the main thread and by a task body on its own thread (switched to from
// the top level and from the frame loop's walk), on the text as registered and as a disc's
// executable leaves it. The services' runs inside the frame loop's tasks over a game's start
// are the frame loop's test (game_main_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_game/game_machine.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kTaskBody = 0x800A0000;  // never run: the threads here are only opened and closed

u32 record(u32 slot)
{
    return kTaskTable + kTaskRecordBytes * slot;
}

class Scheduler {
public:
    Scheduler()
    {
        for (u32 i = 0; i < kTaskSlots; ++i) {
            g.put_half(record(i) + kTaskState, kTaskFree);
            g.put_word(record(i) + kTaskStackTop, kTaskStackTop0 + kTaskStackBytes * i);
        }
        g.put_word(kTaskCurrent, kTaskWalkEnd);
    }
    // A thread opened on the kernel for slot i, as the slot walk opens it; the slot in `state`.
    u32 open(u32 slot, u16 state, u32 entry = kTaskBody, u32 gp = 0)
    {
        EXPECT_EQ(g.call(kOpenThreadStub, {entry, kTaskStackTop0 + kTaskStackBytes * slot, gp}), End::Returned);
        const u32 handle = g.r[kV0];
        EXPECT_EQ(handle >> 24, 0xFFu) << "a thread handle";
        g.put_word(record(slot) + kTaskThread, handle);
        g.put_half(record(slot) + kTaskState, state);
        return handle;
    }
    // Whether the kernel holds the thread of `handle` open.
    bool open_in_kernel(u32 handle) const
    {
        const u32 tcb = g.word(virezazi::kThreadTableWord) + virezazi::kTcbBytes * (handle & 0xFFFF);
        return g.word(tcb) == virezazi::kTcbInUse;
    }
    // The game's text as a disc's executable leaves it: the CD-ROM's DMA marks every page it
    // fills as holding code placed at run time, and the bytes are the image's.
    void load_text() { dirty_ram_mark_executable_range(kTextStart & kRamMask, GameImage::kBytes); }
    std::vector<u32> closed() const
    {
        std::vector<u32> handles;
        for (const biostest::Dispatch& d : g.m.calls_to(kCloseThreadStub))
            handles.push_back(d.a[0]);
        return handles;
    }
    GameMachine g;
};

TEST(TaskKill, FreesABusySlotAndClosesItsThreadAndLeavesAFreeSlotAlone)
{
    for (u16 state : {kTaskFree, kTaskSleeping, kTaskStartPending, kTaskEveryFrame, kTaskRunning, u16{7}}) {
        SCOPED_TRACE(state);
        Scheduler s;
        const u32 handle = s.open(2, state);
        s.g.forget_calls();
        ASSERT_EQ(s.g.call(kTaskKill, {2}), End::Returned);
        EXPECT_EQ(s.g.half(record(2) + kTaskState), kTaskFree);
        EXPECT_EQ(s.g.word(record(2) + kTaskThread), handle);
        if (state == kTaskFree) {
            EXPECT_TRUE(s.closed().empty());
            EXPECT_TRUE(s.g.m.calls_to(kEnterCriticalSection).empty());
            EXPECT_TRUE(s.open_in_kernel(handle)) << "no kernel call";
        } else {
            EXPECT_EQ(s.closed(), std::vector<u32>{handle});
            EXPECT_EQ(s.g.m.sequence_of({kEnterCriticalSection, kCloseThreadStub, kLeaveCriticalSection}),
                      (std::vector<u32>{kEnterCriticalSection, kCloseThreadStub, kLeaveCriticalSection}));
            EXPECT_FALSE(s.open_in_kernel(handle));
        }
    }
}

TEST(TaskKillAll, FromTheMainThreadClosesEverySlotsThreadInSlotOrder)
{
    Scheduler s;
    std::vector<u32> handles;
    for (u32 i = 0; i < kTaskSlots; ++i)
        handles.push_back(s.open(i, i == 1 ? kTaskFree : kTaskSleeping));
    s.g.forget_calls();
    ASSERT_EQ(s.g.call(kTaskKillAll), End::Returned);
    EXPECT_EQ(s.closed(), (std::vector<u32>{handles[0], handles[2], handles[3]}));
    for (u32 i = 0; i < kTaskSlots; ++i) {
        EXPECT_EQ(s.g.half(record(i) + kTaskState), kTaskFree) << i;
        EXPECT_EQ(s.open_in_kernel(handles[i]), i == 1) << i;
    }
}

TEST(TaskStart, ArmsAFreeSlotAndClosesAnotherBusySlotsThreadFirst)
{
    struct Case {
        u16 state;
        u32 current;  // `task_current` at the call
        bool closes;
    };
    constexpr Case kCases[] = {
        {kTaskFree, kTaskWalkEnd, false},
        {kTaskSleeping, kTaskWalkEnd, true},
        {kTaskRunning, kTaskWalkEnd, true},
        {kTaskSleeping, kTaskTable, true},  // the walk in slot 0, a start on slot 1
        {kTaskFree, kTaskTable + kTaskRecordBytes, false},  // a free slot never chains
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " current " << std::hex << c.current);
        Scheduler s;
        const u32 handle = s.open(1, c.state);
        s.g.put_word(kTaskCurrent, c.current);
        s.g.forget_calls();
        ASSERT_EQ(s.g.call(kTaskStart, {1, 0x80123456}), End::Returned);
        EXPECT_EQ(s.g.half(record(1) + kTaskState), kTaskStartPending);
        EXPECT_EQ(s.g.word(record(1) + kTaskEntry), 0x80123456u);
        EXPECT_EQ(s.closed(), c.closes ? std::vector<u32>{handle} : std::vector<u32>{});
        EXPECT_EQ(s.open_in_kernel(handle), !c.closes);
        EXPECT_TRUE(s.g.m.calls_to(kTaskChain).empty());
        EXPECT_EQ(s.g.word(kTaskCurrent), c.current);
    }
}

// The services that make kernel calls and come back (a critical section entered, another
// slot's thread closed, the section left), called by interpreted code as the game's own
// code calls them: they come back to the interpreted caller, which goes on and returns, and
// leave what the translated call leaves; on the text as registered and as a disc's
// executable leaves it.
TEST(TaskServices, CalledFromInterpretedCodeComeBackToTheCaller)
{
    struct Case {
        const char* name;
        u32 service;
        u32 a0, a1;
        u32 slot;          // the busy slot whose thread is closed
        u16 state_after;
    };
    constexpr Case kCases[] = {
        {"kill", kTaskKill, 2, 0, 2, kTaskFree},
        {"start on a busy slot", kTaskStart, 1, 0x80123456, 1, kTaskStartPending},
        {"kill all", kTaskKillAll, 0, 0, 3, kTaskFree},
    };
    for (bool loaded : {false, true})
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (loaded ? ", text loaded" : ""));
            Scheduler s;
            if (loaded)
                s.load_text();
            const u32 handle = s.open(c.slot, kTaskSleeping);
            s.g.forget_calls();
            GameCallProgram driver(s.g);
            const GameCallProgram::Result res = driver.call(c.service, c.a0, c.a1);
            ASSERT_EQ(res.end, End::Returned);
            EXPECT_EQ(s.g.half(record(c.slot) + kTaskState), c.state_after);
            EXPECT_EQ(s.closed(), std::vector<u32>{handle});
            EXPECT_FALSE(s.open_in_kernel(handle));
            EXPECT_EQ(s.g.m.sequence_of({kEnterCriticalSection, kCloseThreadStub, kLeaveCriticalSection}),
                      (std::vector<u32>{kEnterCriticalSection, kCloseThreadStub, kLeaveCriticalSection}));
        }
}

// The same services called by an interpreted task body on its own thread (slot 3): entered
// by the main thread's ChangeThread, the body sleeps at once; resumed, it calls the service.
// A kill or a start of another busy slot comes back into the body, which counts the return
// and sleeps again; a start on the caller's own slot, a chain and an exit close the caller's
// thread and never come back; either way the main thread goes on after its ChangeThread. The
// main thread switches from the top level (two ChangeThread calls of the test's) or from
// inside the translated frame loop (the slot walk, as on a game's start: slot 3 sleeps one
// frame at a time, and the walk's second pass ends at the palette fade, which stops the
// run), on the text as registered and as a disc's executable leaves it.
TEST(TaskServices, CalledFromAnInterpretedTaskComeBackIntoItOrEndItsThread)
{
    struct Case {
        const char* name;
        u32 service;
        u32 a0, a1;
        u32 closed_slot;  // whose thread the service closes
        u16 state_after;  // of that slot
        u32 returns;      // into the body
    };
    constexpr u32 kEntry = 0x80123456;
    constexpr Case kCases[] = {
        {"kill another slot", kTaskKill, 2, 0, 2, kTaskFree, 1},
        {"start on another busy slot", kTaskStart, 2, kEntry, 2, kTaskStartPending, 1},
        {"start on its own slot", kTaskStart, 3, kEntry, 3, kTaskStartPending, 0},
        {"chain", kTaskChain, kEntry, 0, 3, kTaskStartPending, 0},
        {"exit", kTaskExit, 0, 0, 3, kTaskFree, 0},
    };
    for (bool frame_loop : {false, true})
        for (bool loaded : {false, true})
            for (const Case& c : kCases) {
                SCOPED_TRACE(std::string(c.name) + (frame_loop ? ", from the frame loop" : ", from the top level") +
                             (loaded ? ", text loaded" : ""));
                Scheduler s;
                if (loaded)
                    s.load_text();
                const GuestProgram body = load_guest_program("game_task_calls");
                s.g.put_word(body.symbol("task_service"), c.service);
                s.g.put_word(body.symbol("task_a0"), c.a0);
                s.g.put_word(body.symbol("task_a1"), c.a1);
                s.g.put_word(body.symbol("task_returns"), 0);
                const u32 other = s.open(2, kTaskSleeping);
                s.g.put_half(record(2) + kTaskWait, 1000);  // not run out in the walk's two passes
                const u32 own = s.open(3, kTaskSleeping, body.symbol("task_body"), body.gp);
                s.g.put_half(record(3) + kTaskWait, 1);
                int fades = 0;
                for (u32 callee : {kGpuSyncFront, kVsync, kSoftResetCheck})
                    s.g.record_calls(callee);
                s.g.record_calls(kPaletteFadeApply, 0, 0, [&](CPUState*) {
                    if (++fades == 2)
                        s.g.m.stop();
                });
                s.g.forget_calls();
                if (frame_loop) {
                    ASSERT_EQ(s.g.call(kMainAfterResetCheck), End::Stopped) << "the walk went on to the fade";
                    EXPECT_EQ(s.g.word(kTaskCurrent), kTaskWalkEnd);
                } else {
                    s.g.put_word(kTaskCurrent, record(3));
                    for (int turn = 0; turn < 2; ++turn)
                        ASSERT_EQ(s.g.call(kChangeThreadStub, {own}), End::Returned) << "the main thread went on";
                }
                EXPECT_EQ(s.g.word(body.symbol("task_returns")), c.returns);
                EXPECT_EQ(s.g.half(record(c.closed_slot) + kTaskState), c.state_after);
                const u32 closed = c.closed_slot == 3 ? own : other;
                EXPECT_EQ(s.closed(), std::vector<u32>{closed});
                EXPECT_FALSE(s.open_in_kernel(closed));
                EXPECT_TRUE(s.open_in_kernel(c.closed_slot == 3 ? other : own)) << "the other thread left open";
                if (c.state_after == kTaskStartPending) {
                    EXPECT_EQ(s.g.word(record(c.closed_slot) + kTaskEntry), kEntry);
                }
            }
}

// The calling task replaced (chain) or ended (exit), here called from the main thread with
// `task_current` on slot 3: its thread closed inside a critical section, the slot start
// pending at the new entry or free, then ChangeThread to the main thread (which, being the
// running thread, returns at once: the service then returns too, which inside a task never
// happens).
TEST(TaskChainAndExit, CloseTheCallersThreadAndGiveTheProcessorToTheMainThread)
{
    struct Case {
        u32 service;
        u16 state_after;
        u32 entry_after;
    };
    constexpr Case kCases[] = {{kTaskChain, kTaskStartPending, 0x80123456}, {kTaskExit, kTaskFree, 0x80111111}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.service == kTaskChain ? "chain" : "exit");
        Scheduler s;
        const u32 handle = s.open(3, kTaskRunning);
        s.g.put_word(record(3) + kTaskEntry, 0x80111111);
        s.g.put_word(kTaskCurrent, record(3));
        s.g.forget_calls();
        ASSERT_EQ(s.g.call(c.service, {0x80123456}), End::Returned);
        EXPECT_EQ(s.g.half(record(3) + kTaskState), c.state_after);
        EXPECT_EQ(s.g.word(record(3) + kTaskEntry), c.entry_after);
        EXPECT_EQ(s.closed(), std::vector<u32>{handle});
        EXPECT_FALSE(s.open_in_kernel(handle));
        EXPECT_EQ(s.g.m.sequence_of({kEnterCriticalSection, kCloseThreadStub, kLeaveCriticalSection, kChangeThreadStub}),
                  (std::vector<u32>{kEnterCriticalSection, kCloseThreadStub, kLeaveCriticalSection, kChangeThreadStub}));
        EXPECT_EQ(s.g.m.calls_to(kChangeThreadStub).at(0).a[0], kMainThread);
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(s.g.half(record(i) + kTaskState), kTaskFree) << "slot " << i << " untouched";
    }
}

// The main thread's own sleep (ChangeThread to the running thread returns at once): the
// wait keeps the count's low 16 bits, the state is sleeping.
TEST(TaskSleep, KeepsTheLowSixteenBitsOfItsCount)
{
    constexpr u32 kCounts[][2] = {{0, 0}, {1, 1}, {2, 2}, {0x10001, 1}, {0xFFFF, 0xFFFF}, {0x12345, 0x2345}};
    Scheduler s;
    s.g.put_word(kTaskCurrent, record(3));
    for (const auto& c : kCounts) {
        SCOPED_TRACE(c[0]);
        s.g.put_half(record(3) + kTaskState, kTaskRunning);
        s.g.forget_calls();
        ASSERT_EQ(s.g.call(kTaskSleep, {c[0]}), End::Returned);
        EXPECT_EQ(s.g.half(record(3) + kTaskWait), c[1]);
        EXPECT_EQ(s.g.half(record(3) + kTaskState), kTaskSleeping);
        const std::vector<biostest::Dispatch> change = s.g.m.calls_to(kChangeThreadStub);
        ASSERT_EQ(change.size(), 1u);
        EXPECT_EQ(change[0].a[0], kMainThread);
    }
}

TEST(TaskKill, TheFreeSlotsPathCostsItsBlocksAndTheBusyPathResumes)
{
    Scheduler s;
    s.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(s.g.call(kTaskKill, {0}), End::Returned);
    EXPECT_EQ(s.g.cycles(), instructions_of({{kTaskKill, 0x800F7F8C}, {kTaskKillDone, kTaskKillAll}}) - 3)
        << "the state and the two saved registers loaded";

    s.g.time_loads(true);
    const auto run = [&](size_t) {
        const u32 handle = s.open(0, kTaskSleeping);
        const End end = s.g.call(kTaskKill, {0});
        const std::string left = std::to_string(static_cast<int>(end)) + s.g.bytes(record(0), 4) +
                                 std::to_string(s.open_in_kernel(handle));
        s.g.forget_calls();
        return left;
    };
    EXPECT_EQ(check_resumes(s.g, {kTaskKillAfterEnter, kTaskKillAfterClose, kTaskKillDone}, 1, run),
              std::vector<u32>{});
}

// The block after the own slot's chain, which the chain never returns to, entered at its address
// with the start's registers (s0 the record, s1 the entry) and frame (s0 at +16, s1 at +20, ra at
// +24): it goes on at the arming, state 2 and the entry, and closes the frame; no kernel call.
TEST(TaskStart, TheChainsReturnPointArmsTheSlotAndCloses)
{
    Scheduler s;
    s.g.put_half(record(1) + kTaskState, kTaskSleeping);
    s.g.put_word(record(1) + kTaskEntry, 0x12345678);
    s.g.put_word(kStack + 16, 0x5A5A0016);
    s.g.put_word(kStack + 20, 0x5A5A0017);
    s.g.put_word(kStack + 24, kSentinel);
    s.g.r[16] = record(1);
    s.g.r[17] = kTaskBody;
    s.g.forget_calls();
    ASSERT_EQ(s.g.call(kTaskStartAfterChain), End::Returned);
    EXPECT_EQ(s.g.half(record(1) + kTaskState), kTaskStartPending);
    EXPECT_EQ(s.g.word(record(1) + kTaskEntry), kTaskBody);
    EXPECT_TRUE(s.closed().empty());
    EXPECT_TRUE(s.g.m.calls_to(kChangeThreadStub).empty());
    EXPECT_EQ(s.g.r[16], 0x5A5A0016u);
    EXPECT_EQ(s.g.r[17], 0x5A5A0017u);
    EXPECT_EQ(s.g.r[29], kStack + 32);
}

} // namespace
