// The screen-effect task: the start arms slot 2 at the task (a running effect's slot killed
// first) and keeps the low byte of the number; the task clears its record, calls the
// routine of the number read from the effect table each frame with the record's address,
// sleeps a frame between calls, and on a result whose low byte is set drops the running
// byte and ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The table's routines: stand-ins at addresses of their own.
constexpr u32 kV0 = 2;

constexpr u32 routine(u32 n)
{
    return 0x80075000 + 0x10 * n;
}

u32 slot_record(u32 slot)
{
    return kTaskTable + kTaskRecordBytes * slot;
}

TEST(EffectStart, ArmsSlot2AtTheTaskAndKillsItFirstOnlyWhileAnEffectRuns)
{
    struct Case {
        const char* what;
        u8 running;
        u32 number;
        u8 stored;
        bool kills;
    };
    const Case cases[] = {
        {"idle: armed without a kill", 0, 3, 3, false},
        {"running: slot 2 killed first", 1, 17, 17, true},
        {"only the number's low byte kept", 0, 0x10C, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        put_byte(g, kEffectState + kEffectRunning, c.running);
        put_byte(g, kEffectState + kEffectNumber, 0xEE);
        g.put_half(slot_record(kEffectSlot) + kTaskState, kTaskFree);
        g.put_word(kTaskCurrent, slot_record(0));
        g.record_calls(kTaskKill, 0, 0, [&](CPUState*) {
            EXPECT_EQ(byte_at(g, kEffectState + kEffectNumber), c.stored) << "the number is stored before the kill";
        });
        ASSERT_EQ(g.call(kEffectStart, {c.number}), End::Returned);
        EXPECT_EQ(byte_at(g, kEffectState + kEffectNumber), c.stored);
        EXPECT_EQ(byte_at(g, kEffectState + kEffectRunning), c.running) << "the start leaves the running byte to the task";
        EXPECT_EQ(g.half(slot_record(kEffectSlot) + kTaskState), kTaskStartPending);
        EXPECT_EQ(g.word(slot_record(kEffectSlot) + kTaskEntry), kEffectTask);
        const auto& kills = g.calls_of(kTaskKill);
        ASSERT_EQ(kills.size(), c.kills ? 1u : 0u);
        if (c.kills) {
            EXPECT_EQ(kills[0].a[0], kEffectSlot);
        }
        EXPECT_TRUE(g.m.calls_to(kTaskChain).empty());
    }
}

// A run of the task on doubles: the routines return the case's results call by call, the
// first call may renumber the effect; the sleep and the exit come back at once.
struct EffectRun {
    std::vector<u32> order;  // the routines, sleeps and the exit, as called
    std::string record;      // the effect record after the run
    std::vector<u8> running_seen;
};

struct Effects {
    GameMachine& g;
    std::vector<u32> results;
    u8 renumber = 0xFF;  // 0xFF: the first call leaves the number
    size_t calls = 0;
    std::vector<u8> running_seen;

    explicit Effects(GameMachine& machine) : g(machine)
    {
        for (u32 n = 0; n < kEffectCount; ++n) {
            g.put_word(kEffectTable + 4 * n, routine(n));
            g.record_calls(routine(n), 0, 0, [this](CPUState* ctx) {
                running_seen.push_back(byte_at(g, kEffectState + kEffectRunning));
                ctx->gpr[kV0] = calls < results.size() ? results[calls] : 1;
                if (calls == 0 && renumber != 0xFF)
                    put_byte(g, kEffectState + kEffectNumber, renumber);
                ++calls;
            });
        }
        g.record_calls(kTaskSleep);
        g.record_calls(kTaskExit, 0, 0, [this](CPUState*) {
            EXPECT_EQ(byte_at(g, kEffectState + kEffectRunning), 0) << "running drops before the exit";
        });
    }

    EffectRun run(u8 number)
    {
        calls = 0;
        running_seen.clear();
        g.forget_calls();
        g.put_bytes(kEffectState, std::string("\xAA\x00\x00\x33\x44\x55\x66\x66\x77\x77\x88\x88", 12));
        put_byte(g, kEffectState + kEffectNumber, number);
        EXPECT_EQ(g.call(kEffectTask), End::Returned);
        std::vector<u32> watched{kTaskSleep, kTaskExit};
        for (u32 n = 0; n < kEffectCount; ++n)
            watched.push_back(routine(n));
        for (u32 n = 0; n < kEffectCount; ++n)
            for (const auto& call : g.calls_of(routine(n)))
                EXPECT_EQ(call.a[0], kEffectState);
        for (const auto& call : g.calls_of(kTaskSleep))
            EXPECT_EQ(call.a[0], 1u);
        return {g.m.sequence_of(watched), g.bytes(kEffectState, 12), running_seen};
    }
};

TEST(EffectTask, CallsTheTablesRoutineEachFrameUntilItReportsTheEnd)
{
    const u32 s = kTaskSleep, x = kTaskExit;
    struct Case {
        const char* what;
        u8 number;
        std::vector<u32> results;
        u8 renumber;
        std::vector<u32> order;
        u8 number_after;
    };
    const Case cases[] = {
        {"effect 3 ending on its third call", 3, {0, 0, 1}, 0xFF, {routine(3), s, routine(3), s, routine(3), x}, 3},
        {"effect 19, the table's last word, ending at once", 19, {1}, 0xFF, {routine(19), x}, 19},
        {"effect 0: a result with a clear low byte goes on", 0, {0x100, 0x1FF}, 0xFF, {routine(0), s, routine(0), x}, 0},
        {"the number read again each pass", 5, {0, 1}, 7, {routine(5), s, routine(7), x}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        Effects e(g);
        e.results = c.results;
        e.renumber = c.renumber;
        const EffectRun run = e.run(c.number);
        EXPECT_EQ(run.order, c.order);
        EXPECT_EQ(run.running_seen, std::vector<u8>(c.results.size(), 1)) << "running is 1 at every call";
        // phase 0, the number, running 0 again, the three parameter bytes kept, the counters 0
        const std::string expected = std::string("\x00", 1) + static_cast<char>(c.number_after) +
                                     std::string("\x00\x33\x44\x55\x00\x00\x00\x00\x00\x00", 10);
        EXPECT_EQ(run.record, expected);
    }
}

TEST(EffectTask, TheOneFramePathCostsItsBlocks)
{
    GameMachine g;
    Effects e(g);
    e.results = {1};
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        e.run(9);
    // four loads: the number, the table word, ra and s0
    EXPECT_EQ(g.cycles(), instructions_of({{kEffectTask, kEffectTaskAfterRoutine},
                                           {kEffectTaskAfterRoutine, 0x80109D10},
                                           {kEffectTaskEnded, 0x80109D3C}}) - 4);
}

TEST(EffectTask, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    Effects e(g);
    const std::vector<std::vector<u32>> results = {{0, 1}, {0, 0, 1}};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kEffectTaskAfterRoutine, kEffectTaskAfterSleep, kEffectTaskAfterExit},
        results.size(), [&](size_t i) {
            e.results = results[i];
            const EffectRun run = e.run(static_cast<u8>(2 + i));
            std::string left = run.record;
            for (u32 a : run.order)
                left += std::to_string(a) + ",";
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

// Inside the frame loop's slot walk: a task in slot 0 (the game's task body, interpreted,
// which sleeps a frame and then calls the start) starts effect 6 in the walk's second pass;
// slot 2, reached later in that pass, opens at the task, which calls the effect's routine
// once with the record marked running, and sleeps.
TEST(EffectStart, FromSlot0TheEffectRunsInSlot2InTheSameFrame)
{
    GameMachine g;
    for (u32 i = 0; i < kTaskSlots; ++i) {
        g.put_half(slot_record(i) + kTaskState, kTaskFree);
        g.put_word(slot_record(i) + kTaskStackTop, kTaskStackTop0 + kTaskStackBytes * i);
    }
    g.put_word(kTaskCurrent, kTaskWalkEnd);
    const GuestProgram body = load_guest_program("game_task_calls");
    g.put_word(body.symbol("task_service"), kEffectStart);
    g.put_word(body.symbol("task_a0"), 6);
    g.put_word(body.symbol("task_a1"), 0);
    g.put_word(body.symbol("task_returns"), 0);
    ASSERT_EQ(g.call(kOpenThreadStub, {body.symbol("task_body"), kTaskStackTop0, body.gp}), End::Returned);
    g.put_word(slot_record(0) + kTaskThread, g.r[kV0]);
    g.put_half(slot_record(0) + kTaskState, kTaskSleeping);
    g.put_half(slot_record(0) + kTaskWait, 1);
    g.put_word(kEffectTable + 4 * 6, routine(6));
    put_byte(g, kEffectState + kEffectRunning, 0);
    put_byte(g, kEffectState + kEffectNumber, 0xEE);
    u8 running_seen = 0;
    g.record_calls(routine(6), 0, 0, [&](CPUState*) { running_seen = byte_at(g, kEffectState + kEffectRunning); });
    int fades = 0;
    for (u32 callee : {kGpuSyncFront, kVsync, kSoftResetCheck})
        g.record_calls(callee);
    g.record_calls(kPaletteFadeApply, 0, 0, [&](CPUState*) {
        if (++fades == 2)
            g.m.stop();
    });
    g.forget_calls();
    ASSERT_EQ(g.call(kMainAfterResetCheck), End::Stopped) << "the walk went on to the second fade";
    // The start, called by interpreted code, shows in the number it stores.
    EXPECT_EQ(g.m.sequence_of({kPaletteFadeApply, kEffectTask, routine(6)}),
              (std::vector<u32>{kPaletteFadeApply, kEffectTask, routine(6), kPaletteFadeApply}));
    ASSERT_EQ(g.calls_of(routine(6)).size(), 1u);
    EXPECT_EQ(g.calls_of(routine(6))[0].a[0], kEffectState);
    EXPECT_EQ(running_seen, 1);
    EXPECT_EQ(byte_at(g, kEffectState + kEffectNumber), 6);
    EXPECT_EQ(byte_at(g, kEffectState + kEffectRunning), 1) << "the effect goes on next frame";
    EXPECT_EQ(g.half(slot_record(kEffectSlot) + kTaskState), kTaskSleeping);
    EXPECT_EQ(g.word(body.symbol("task_returns")), 1u);
}

} // namespace
