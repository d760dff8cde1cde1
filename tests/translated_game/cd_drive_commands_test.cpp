// The CD drive engine's command issue and its two waits, on the CD-ROM controller model
// with a disc xorriso made (and on a scripted controller for what the model never answers):
// what the issue writes and in which order, its refusal without parameters, its trace, the
// no-wait flag, the first response's state and the copy into the caller's buffer, Setloc's
// kept bytes and Setmode's mode byte; the completion and readiness waits consuming their
// states; the handler driven from the waits inside the manager's dispatch, with the two
// callbacks in their order and the index written back; and the time-outs, by the pass
// counter after the guest time the passes took and by the vertical-blank deadline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/cdrom/cdrom.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/cd_drive_data.h"
#include "tests/translated_game/cd_rig.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
constexpr u32 kIMask = 0x1F801074;
constexpr u32 kCdIrqBit = 0x4;
constexpr u32 kR0 = 0x1F801800, kR1 = 0x1F801801, kR2 = 0x1F801802;
constexpr u32 kParams = 0x80100000;
constexpr u32 kResult = 0x80100100;
constexpr u32 kNone = 0xFFFFFFFF;
// Where the tests' callbacks stand (no routine of the game lies there).
constexpr u32 kReadyCallback = 0x800C0180;
constexpr u32 kSyncCallback = 0x800C01C0;

class CdCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        disc_ = make_cd_disc(tmp_.path(), {{"README.TXT", "a disc for the drive engine\r\n"}});
        cdrom_init(disc_.cue.string().c_str());
        // The waits drive the handler themselves here (as inside the manager's dispatch, whose
        // flag the manager's reader gives them): the controller's line stays masked, so the
        // kernel never takes it. With the manager not installed no blank is counted, so the
        // vertical sync reads the same count at every pass.
        psx_write_word(kIMask, psx_read_word(kIMask) & ~kCdIrqBit);
        g.put_word(kVblankCount, 1000);
        set_inside(true);
        g.m.stand_in(kCdDriveReset, biostest::returning());
        g.m.forget_log();
    }

    End issue(u32 command, u32 params, u32 result, u32 no_wait = 0, u32 frames = biostest::kDefaultFrames)
    {
        return g.call(kCdIssue, {command, params, result, no_wait}, {}, frames);
    }

    // The CD register writes the run made, in order.
    std::vector<DeviceWrite> cd_writes() const
    {
        std::vector<DeviceWrite> out;
        for (const DeviceWrite& w : g.m.device_writes())
            if (w.address >= kR0 && w.address <= kR0 + 3)
                out.push_back(w);
        return out;
    }

    // Whether the manager's dispatcher runs, as its flag word says.
    void set_inside(bool inside) { g.put_half(kManagerState + kInInterrupt, inside ? 1 : 0); }

    test_support::TempDir tmp_;
    CdDisc disc_;
    GameMachine g;
};

// Index 0, the parameter bytes into the FIFO, the command: the writes just before the
// command's, which is the last to the command register; the first response's state and
// bytes; Setloc's four bytes kept; the command kept.
TEST_F(CdCommands, TheIssueWritesTheParametersThenTheCommand)
{
    struct Case {
        const char* what;
        u32 command;
        std::vector<u8> params;
        u8 status;  // the acknowledge's first byte
    } cases[] = {
        {"GetStat", kCmdGetStat, {}, 0x02},
        {"Setloc", kCmdSetloc, {0x00, 0x02, 0x16, 0x5A}, 0x02},
        {"Setmode", kCmdSetmode, {0x80}, 0x02},
        {"Demute", kCmdDemute, {}, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_bytes(kParams, std::string(c.params.begin(), c.params.end()) + std::string(4, '\x33'));
        g.m.fill(kResult, 8, 0xEE);
        g.put_bytes(kCdLastSetloc, std::string(4, '\x44'));
        g.m.forget_log();
        ASSERT_EQ(issue(c.command, c.params.empty() ? 0 : kParams, kResult), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        const std::vector<DeviceWrite> w = cd_writes();
        size_t at = 0;
        for (size_t i = 0; i < w.size(); ++i)
            if (w[i].address == kR1)
                at = i;
        const u32 count = cd_command_entries()[c.command].params;
        ASSERT_GE(at, count + 1);
        std::vector<DeviceWrite> expected{{kR0, 0, 1}};
        for (u32 i = 0; i < count; ++i)
            expected.push_back({kR2, c.params[i], 1});
        expected.push_back({kR1, c.command, 1});
        EXPECT_EQ(std::vector<DeviceWrite>(w.begin() + static_cast<long>(at - count - 1), w.begin() + static_cast<long>(at) + 1),
                  expected);
        EXPECT_EQ(cd_states(g).sync, 2);
        EXPECT_EQ(cd_result(g, kResult), bytes_of({c.status, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(g.bytes(kCdCommand, 1), std::string(1, static_cast<char>(c.command)));
        EXPECT_EQ(g.bytes(kCdLastSetloc, 4),
                  c.command == kCmdSetloc ? std::string(c.params.begin(), c.params.end()) : std::string(4, '\x44'));
        // The previous command's end was waited for first, with no result buffer.
        const auto waits = g.m.calls_to(kCdSyncWait);
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0].a[0], 0u);
        EXPECT_EQ(waits[0].a[1], 0u);
        // Every blank count asked for with a0 = -1: two by that wait, two or more by the issue's.
        const auto counts = g.m.calls_to(kVsync);
        EXPECT_GE(counts.size(), 4u);
        for (const auto& call : counts)
            EXPECT_EQ(call.a[0], kVsyncCount);
    }
    EXPECT_EQ(g.bytes(kCdMode, 1), "\x80") << "the Setmode completed at once";
}

// A command that takes parameters, given none: -2 and the controller untouched; its name
// printed at message level 1. At level 2 every command is traced first.
TEST_F(CdCommands, MissingParametersAreRefusedAndLevelsPrint)
{
    struct Case {
        u32 level;
        bool refusal_printed;
    } cases[] = {{0, false}, {1, true}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        g.put_word(kCdDebugLevel, c.level);
        g.m.forget_log();
        ASSERT_EQ(issue(kCmdSetloc, 0, kResult), End::Returned);
        EXPECT_EQ(g.r[kV0], kCdIssueMissingParameters);
        EXPECT_TRUE(cd_writes().empty());
        EXPECT_TRUE(g.m.calls_to(kCdSyncWait).empty());
        std::vector<u32> formats;
        for (const auto& p : g.m.calls_to(kPrintfStub)) {
            formats.push_back(p.a[0]);
            EXPECT_EQ(p.a[1], cd_command_name_address(kCmdSetloc));
        }
        std::vector<u32> expected;
        if (c.level >= 2)
            expected.push_back(kCdTraceFormat);
        if (c.refusal_printed)
            expected.push_back(kCdMissingParamsFormat);
        EXPECT_EQ(formats, expected);
    }
}

// With the no-wait flag the issue returns right after the command is written, the state
// still 0; the completion wait then finds the acknowledge.
TEST_F(CdCommands, TheNoWaitFlagReturnsOnceTheCommandIsWritten)
{
    ASSERT_EQ(issue(kCmdGetStat, 0, kResult, 1), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(cd_states(g).sync, 0);
    EXPECT_EQ(cd_writes().back(), (DeviceWrite{kR1, kCmdGetStat, 1}));
    g.m.fill(kResult, 8, 0xEE);
    ASSERT_EQ(g.call(kCdSyncWait, {0, kResult}), End::Returned);
    EXPECT_EQ(g.r[kV0], 2u);
    EXPECT_EQ(cd_result(g, kResult), bytes_of({0x02, 0, 0, 0, 0, 0, 0, 0}));
}

// Init: acknowledged with its completion to come (3); a look returns 0 while it is; the wait
// returns 2 with the completion's bytes; every later wait 2 at once.
TEST_F(CdCommands, TheCompletionWaitLooksOrWaitsForTheSecondResponse)
{
    ASSERT_EQ(issue(kCmdInit, 0, kResult), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(cd_states(g).sync, 3);
    ASSERT_EQ(g.call(kCdSyncWait, {1, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u) << "still running";
    g.m.fill(kResult, 8, 0xEE);
    ASSERT_EQ(g.call(kCdSyncWait, {0, kResult}), End::Returned);
    EXPECT_EQ(g.r[kV0], 2u);
    EXPECT_EQ(static_cast<u8>(cd_result(g, kResult)[0]), 0x02);
    for (u32 mode : {0u, 1u}) {
        g.m.fill(kResult, 8, 0xEE);
        ASSERT_EQ(g.call(kCdSyncWait, {mode, 0}), End::Returned);
        EXPECT_EQ(g.r[kV0], 2u);
        EXPECT_EQ(cd_result(g, kResult), std::string(8, '\xEE')) << "no buffer, no copy";
    }
}

// A command the drive answers with an error: -1 with the response copied; the completion
// wait then returns 5 once and 2 after; the readiness wait the error's data state once.
TEST_F(CdCommands, AnErrorIsReturnedOnceByEachWait)
{
    ASSERT_EQ(issue(kCmdSync, 0, kResult), End::Returned);
    EXPECT_EQ(g.r[kV0], kNone);
    EXPECT_EQ(static_cast<u8>(cd_result(g, kResult)[0]) & 0x01, 0x01) << "the error bit";
    EXPECT_EQ(cd_states(g), (CdStates{5, 5, 0}));
    ASSERT_EQ(g.call(kCdSyncWait, {0, kResult}), End::Returned);
    EXPECT_EQ(g.r[kV0], 5u);
    ASSERT_EQ(g.call(kCdSyncWait, {0, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 2u);
    ASSERT_EQ(g.call(kCdReadyWait, {1, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 5u);
    ASSERT_EQ(g.call(kCdReadyWait, {1, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u) << "consumed";
}

// Setmode keeps its mode byte only when its first response is a completion (state 2): with
// the table saying a second response follows, the acknowledge leaves it.
TEST_F(CdCommands, SetmodeKeepsItsModeOnlyWhenCompletedAtOnce)
{
    struct Case {
        u32 has_complete;
        u8 mode;
    } cases[] = {{0, 0x80}, {1, 0x00}};
    for (const Case& c : cases) {
        g.put_word(kCdCmdHasComplete + 4 * kCmdSetmode, c.has_complete);
        g.put_bytes(kCdMode, std::string(1, '\0'));
        g.put_bytes(kParams, "\x80");
        ASSERT_EQ(issue(kCmdSetmode, kParams, 0), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(cd_states(g).sync, c.has_complete != 0 ? 3 : 2);
        EXPECT_EQ(g.bytes(kCdMode, 1), std::string(1, static_cast<char>(c.mode))) << c.has_complete;
        set_cd_states(g, {2, 0, 0});  // the drive sends Setmode no second response
    }
}

// Setloc keeps its bytes even when the drive refuses it; the refusal's state is 5.
TEST_F(CdCommands, SetlocKeepsItsBytesWhenRefused)
{
    ScriptedDrive d;
    d.flags = {5, 5};
    d.response = {0x11, 0x80};
    d.answers_a_command = true;
    g.put_bytes(kParams, "\x12\x34\x56\x78");
    ASSERT_EQ(issue(kCmdSetloc, kParams, kResult), End::Returned);
    EXPECT_EQ(g.r[kV0], kNone);
    EXPECT_EQ(g.bytes(kCdLastSetloc, 4), "\x12\x34\x56\x78");
    EXPECT_EQ(cd_result(g, kResult), bytes_of({0x11, 0x80, 0, 0, 0, 0, 0, 0}));
}

// A data end sets both data states: the first readiness wait returns 4 from the end state
// with its buffer, the next 4 from the readiness state with the same bytes, then nothing.
TEST_F(CdCommands, TheReadinessWaitTakesTheDataEndTwice)
{
    ScriptedDrive d;
    d.flags = {4, 4};
    d.response = {0x80, 0x11, 0x22};
    const std::string bytes = bytes_of({0x80, 0x11, 0x22, 0, 0, 0, 0, 0});
    g.m.fill(kResult, 8, 0xEE);
    ASSERT_EQ(g.call(kCdReadyWait, {0, kResult}), End::Returned);
    EXPECT_EQ(g.r[kV0], 4u);
    EXPECT_EQ(cd_result(g, kResult), bytes);
    EXPECT_EQ(cd_states(g), (CdStates{2, 4, 0}));
    g.m.fill(kResult, 8, 0xEE);
    ASSERT_EQ(g.call(kCdReadyWait, {0, kResult}), End::Returned);
    EXPECT_EQ(g.r[kV0], 4u);
    EXPECT_EQ(cd_result(g, kResult), bytes);
    ASSERT_EQ(g.call(kCdReadyWait, {1, kResult}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
}

// Inside the dispatch the wait calls the handler until it has nothing: a disk error's two
// events give the readiness callback and then the completion callback, each with its state
// and buffer, and the index the interrupted code had is written back.
TEST_F(CdCommands, InsideTheDispatchTheWaitRunsTheHandlerAndBothCallbacks)
{
    ScriptedDrive d;
    d.flags = {5, 5};
    d.response = {0x11, 0x08};
    g.m.stand_in(kReadyCallback, biostest::returning());
    g.m.stand_in(kSyncCallback, biostest::returning());
    g.put_word(kCdReadyCallback, kReadyCallback);
    g.put_word(kCdSyncCallback, kSyncCallback);
    g.guest_store_byte(kR0, 2);  // the index the interrupted code left
    d.log.clear();
    ASSERT_EQ(g.call(kCdSyncWait, {0, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 5u);
    EXPECT_EQ(g.m.sequence_of({kReadyCallback, kSyncCallback}), (std::vector<u32>{kReadyCallback, kSyncCallback}));
    const auto ready = g.m.calls_to(kReadyCallback);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].a[0], 5u);
    EXPECT_EQ(ready[0].a[1], kCdReadyResult);
    const auto sync = g.m.calls_to(kSyncCallback);
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(sync[0].a[0], 5u);
    EXPECT_EQ(sync[0].a[1], kCdSyncResult);
    EXPECT_EQ(d.log.back(), (ScriptedDrive::Access{'W', 0, 1, 2})) << "the index written back last";
    EXPECT_EQ(g.m.calls_to(kCdIrqHandler).size(), 2u) << "until it returned 0";
}

// Outside the dispatch the waits only read the states: no handler call, no register access.
TEST_F(CdCommands, OutsideTheDispatchTheWaitsOnlyReadTheStates)
{
    set_inside(false);
    ScriptedDrive d;
    d.flags = {3, 3};
    set_cd_states(g, {2, 1, 0});
    ASSERT_EQ(g.call(kCdSyncWait, {0, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 2u);
    ASSERT_EQ(g.call(kCdReadyWait, {0, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    set_cd_states(g, {0, 0, 0});
    ASSERT_EQ(g.call(kCdSyncWait, {1, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_TRUE(g.m.calls_to(kCdIrqHandler).empty());
    EXPECT_TRUE(d.log.empty());
}

// The report of a time-out: the text, then the line with the wait's name, the command's
// name and the names of both states (the last in the fifth argument's word), and the reset.
void expect_time_out_report(const GameMachine& g, u32 wait_name, u32 command, CdStates before)
{
    const auto puts = g.m.calls_to(kPutsStub);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].a[0], kCdTimeOutText);
    const auto printf = g.m.calls_to(kPrintfStub);
    ASSERT_EQ(printf.size(), 1u);
    EXPECT_EQ(printf[0].a[0], kCdTimeOutFormat);
    EXPECT_EQ(printf[0].a[1], wait_name);
    EXPECT_EQ(printf[0].a[2], cd_command_name_address(command));
    EXPECT_EQ(printf[0].a[3], cd_state_name_address(before.sync));
    EXPECT_EQ(g.word(printf[0].sp + 16), cd_state_name_address(before.ready));
    EXPECT_EQ(g.m.calls_to(kCdDriveReset).size(), 1u);
    EXPECT_EQ(g.m.sequence_of({kPutsStub, kPrintfStub, kCdDriveReset}),
              (std::vector<u32>{kPutsStub, kPrintfStub, kCdDriveReset}));
}

// The pass counter: a wait whose event never comes and whose blank count stands still gives
// up at the pass whose counter value is above 0x3C0000 (that pass is the 0x3C0002nd), after
// the guest time every pass took: at least the instructions of each pass's blocks.
TEST_F(CdCommands, AWaitGivesUpAfterItsPassesTookTheirGuestTime)
{
    set_inside(false);
    set_cd_states(g, {0, 3, 0});
    g.put_bytes(kCdCommand, std::string(1, static_cast<char>(kCmdInit)));
    g.m.log_only({kPutsStub, kPrintfStub, kCdDriveReset});
    const u64 start = psx_get_cycle_count();
    ASSERT_EQ(g.call(kCdSyncWait, {0, 0}, {}, 2000), End::Returned);
    const u64 took = psx_get_cycle_count() - start;
    EXPECT_EQ(g.r[kV0], kNone);
    constexpr u64 kPasses = u64{kCdWaitPassLimit} + 2;
    EXPECT_EQ(g.word(kCdWaitPolls), kPasses);
    expect_time_out_report(g, kCdSyncWaitName, kCmdInit, {0, 3, 0});
    // A pass outside the dispatch, state 0, waiting: the vertical-blank call's block, the
    // deadline's, the counter's, the two after it, the flag call's and its test, the two
    // state tests and the mode test: 2 + 6 + 10 + 1 + 2 + 2 + 2 + 6 + 2 + 2 instructions.
    constexpr u64 kPassInstructions = 35;
    EXPECT_GE(took, kPasses * kPassInstructions);
    EXPECT_LT(took, kPasses * kPassInstructions * 4);
}

// The deadline: a blank count that passes the count at the start plus 960 ends the wait at
// that pass (the count equal to the deadline does not). Nothing else the pass sees changes.
TEST_F(CdCommands, AWaitGivesUpAtThePassAfterItsDeadline)
{
    struct Case {
        u32 start;
        u32 passes;  // passes that see the count at the deadline, before the one past it
    } cases[] = {{1000, 0}, {1000, 25}, {0x7FFFF000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        set_inside(false);
        set_cd_states(g, {0, 0, 0});
        g.put_bytes(kCdCommand, std::string(1, static_cast<char>(kCmdReadN)));
        u32 calls = 0;
        // The start's count, then the deadline's `passes` times, then one past it.
        g.m.stand_in(kVsync, answering([&] {
            const u32 n = calls++;
            return n == 0 ? c.start : n <= c.passes ? c.start + kCdWaitBlanks : c.start + kCdWaitBlanks + 1;
        }));
        g.m.forget_log();
        ASSERT_EQ(g.call(kCdReadyWait, {0, 0}), End::Returned);
        EXPECT_EQ(g.r[kV0], kNone);
        EXPECT_EQ(g.word(kCdWaitDeadline), c.start + kCdWaitBlanks);
        EXPECT_EQ(g.word(kCdWaitPolls), c.passes);
        expect_time_out_report(g, kCdReadyWaitName, kCmdReadN, {0, 0, 0});
    }
}

// The issue's own wait for the first response gives up too, under its own name.
TEST_F(CdCommands, TheIssueGivesUpWhenNoResponseComes)
{
    set_inside(false);
    u32 calls = 0;
    // The blank count stands for the wait before the command (its start and one pass) and
    // the issue's own start, then jumps past the deadline.
    g.m.stand_in(kVsync, answering([&] { return calls++ < 3 ? 10u : 10u + kCdWaitBlanks + 1; }));
    ASSERT_EQ(issue(kCmdGetStat, 0, kResult), End::Returned);
    EXPECT_EQ(g.r[kV0], kNone);
    EXPECT_EQ(g.word(kCdWaitName), kCdIssueName);
    expect_time_out_report(g, kCdIssueName, kCmdGetStat, {0, 0, 0});
}

} // namespace

namespace {

// A pass costs its blocks less its loads (loads untimed): the passes run until the flag
// call's double says the event came at its nth call, and ten more passes cost ten passes.
// The count's call answers at no cost here: the readiness wait's last blocks share cache
// lines with the vertical sync's entry, so the real count would add line refills to every
// pass (its own cost is its test's).
TEST_F(CdCommands, APassCostsItsBlocks)
{
    g.m.stand_in(kVsync, answering([] { return 1000u; }));
    struct Case {
        const char* what;
        u32 routine;
        CdStates event;  // what the event leaves
        u64 pass;
    } cases[] = {
        // The count's call and its test, the counter's, the two after it, the flag's call and
        // test, the routine's own tests (loads: the deadline, the counter, the states).
        {"completion wait", kCdSyncWait, {2, 0, 0},
         instructions_of({{0x800CFA84, 0x800CFACC}, {0x800CFB40, 0x800CFB5C}, {0x800CFC04, 0x800CFC24},
                          {0x800CFC64, 0x800CFC6C}}) - 3},
        {"readiness wait", kCdReadyWait, {2, 1, 0},
         instructions_of({{0x800CFD0C, 0x800CFD54}, {0x800CFDC8, 0x800CFDE4}, {0x800CFE8C, 0x800CFEA0},
                          {0x800CFEDC, 0x800CFEF0}, {0x800CFF2C, 0x800CFF34}}) - 4},
        {"command issue", kCdIssue, {2, 0, 0},
         instructions_of({{0x800D0158, 0x800D01B0}, {0x800D0224, 0x800D0240}, {0x800D02E8, 0x800D02F8}}) - 3},
    };
    set_inside(false);
    g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The issue's wait before its command takes one pass (its state 2 at the start).
        const bool issue = c.routine == kCdIssue;
        u64 cycles[2];
        for (int n : {2, 2, 12}) {
            set_cd_states(g, {static_cast<u8>(issue ? 2 : 0), 0, 0});
            int calls = issue ? -1 : 0;
            g.m.stand_in(kReadInInterrupt, answering([&] {
                if (++calls == n)
                    set_cd_states(g, c.event);
                return 0u;
            }));
            ASSERT_EQ(g.call(c.routine, {issue ? kCmdGetStat : 0, 0, 0, 0}), End::Returned);
            EXPECT_EQ(g.word(kCdWaitPolls), static_cast<u32>(n));
            cycles[n == 2 ? 0 : 1] = g.cycles();
        }
        EXPECT_EQ(cycles[1] - cycles[0], 10 * c.pass);
    }
}

// The issue's loops. The parameter loop: a pass writes one byte to the parameter FIFO and
// reads the table's count again, the block from 0x800D00D4 to 0x800D00FC (the byte, the
// register's pointer word and the count are its loads). The response's copy into the
// caller's buffer: a byte a pass, the block from 0x800D0348 to 0x800D0360 (one load), after
// the block that skips it without a buffer. GetStat given 1, 2 and 6 parameters by its table
// entry, answered at the first pass of the response wait: each byte written in order, each
// byte more a pass more, and a buffer the eight passes of the copy more.
TEST_F(CdCommands, EachParameterByteAndEachResponseByteCostsAPass)
{
    g.m.stand_in(kVsync, answering([] { return 1000u; }));
    set_inside(false);
    g.time_loads(false);
    const u64 pass = instructions_of({{0x800D00D4, 0x800D00FC}}) - 3;
    const u64 copy = instructions_of({{0x800D0340, 0x800D0348}}) + 8 * (instructions_of({{0x800D0348, 0x800D0360}}) - 1);
    const std::string params = "\x31\x32\x33\x34\x35\x36\x37\x38";
    g.put_bytes(kParams, params);
    const u32 entry = kCdCmdParamCount + 4 * kCmdGetStat;
    const u32 saved = g.word(entry);
    struct Run {
        u32 count, result;
    } runs[] = {{1, 0}, {1, 0}, {2, 0}, {6, 0}, {1, kResult}, {1, kResult}};  // each new path run once before
    std::vector<u64> cycles;
    for (const Run& run : runs) {
        SCOPED_TRACE(testing::Message() << run.count << " " << run.result);
        g.put_word(entry, run.count);
        set_cd_states(g, {2, 0, 0});
        g.put_bytes(kCdSyncResult, "\x02\x41\x42\x43\x44\x45\x46\x47");
        g.m.fill(kResult, 8, 0xEE);
        int calls = -1;  // the wait before the command takes one pass
        g.m.stand_in(kReadInInterrupt, answering([&] {
            if (++calls == 1)
                set_cd_states(g, {2, 0, 0});
            return 0u;
        }));
        g.m.forget_log();
        ASSERT_EQ(g.call(kCdIssue, {kCmdGetStat, kParams, run.result, 0}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        std::vector<DeviceWrite> fifo;
        for (const DeviceWrite& w : cd_writes())
            if (w.address == kR2)
                fifo.push_back(w);
        std::vector<DeviceWrite> expected;
        for (u32 i = 0; i < run.count; ++i)
            expected.push_back({kR2, static_cast<u8>(params[i]), 1});
        EXPECT_EQ(fifo, expected);
        EXPECT_EQ(cd_result(g, kResult), run.result != 0 ? "\x02\x41\x42\x43\x44\x45\x46\x47" : std::string(8, '\xEE'));
        cycles.push_back(g.cycles());
    }
    g.put_word(entry, saved);
    EXPECT_EQ(cycles[2] - cycles[1], pass);
    EXPECT_EQ(cycles[3] - cycles[1], 5 * pass);
    EXPECT_EQ(cycles[5] - cycles[1], copy);
}

// The waits' copy of a response into the caller's buffer: a byte a pass (six instructions,
// the byte's load), after the block that a call without a buffer skips. The completion wait
// finds its state 2 at once; the readiness wait takes the data end's state (and its
// buffer), then the readiness state's. Each wait with and without a buffer, the bytes
// copied.
TEST_F(CdCommands, TheWaitsCopyAResponseByteAPass)
{
    g.m.stand_in(kVsync, answering([] { return 1000u; }));
    set_inside(false);
    g.time_loads(false);
    const auto copy = [](u32 set_up, u32 loop, u32 back) {
        return instructions_of({{set_up, loop}}) + 8 * (instructions_of({{loop, back}}) - 1);
    };
    struct Case {
        const char* what;
        u32 routine;
        CdStates states;
        u32 result;  // the buffer the response comes from
        u64 copy;
    } cases[] = {
        {"completion", kCdSyncWait, {2, 0, 0}, kCdSyncResult, copy(0x800CFC40, 0x800CFC44, 0x800CFC5C)},
        {"data end", kCdReadyWait, {2, 0, 4}, kCdEndResult, copy(0x800CFEB4, 0x800CFEBC, 0x800CFED4)},
        {"readiness", kCdReadyWait, {2, 1, 0}, kCdReadyResult, copy(0x800CFF08, 0x800CFF0C, 0x800CFF24)},
    };
    const std::string response = "\x02\x51\x52\x53\x54\x55\x56\x57";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u64 cycles[2] = {};
        for (int run = 0; run < 4; ++run) {  // without a buffer and with one, twice each: the second in the cache
            const bool buffer = run % 2 == 1;
            set_cd_states(g, c.states);
            g.put_bytes(c.result, response);
            g.m.fill(kResult, 8, 0xEE);
            ASSERT_EQ(g.call(c.routine, {0, buffer ? kResult : 0}), End::Returned);
            EXPECT_EQ(cd_result(g, kResult), buffer ? response : std::string(8, '\xEE'));
            cycles[buffer ? 1 : 0] = g.cycles();
        }
        EXPECT_EQ(cycles[1] - cycles[0], c.copy);
    }
}

// An interrupt at any block start of the three routines leaves what the run without it left:
// commands with and without parameters, refused, traced, written without a wait, answered
// with an error; waits for a completion, for a data end (twice) and with both callbacks;
// time-outs of each routine.
TEST_F(CdCommands, EveryBlockStartResumes)
{
    struct Case {
        u32 routine, a0, a1, a2, a3;
        std::vector<u8> flags, response;
        u32 level;
        bool times_out;
    } cases[] = {
        {kCdIssue, kCmdGetStat, 0, kResult, 0, {3, 3}, {0x02}, 2, false},
        {kCdIssue, kCmdSetloc, kParams, kResult, 0, {3, 3}, {0x02}, 0, false},
        {kCdIssue, kCmdSetloc, 0, kResult, 0, {}, {}, 1, false},
        {kCdIssue, kCmdSetmode, kParams, 0, 0, {3, 3}, {0x02}, 0, false},
        {kCdIssue, kCmdReadN, kParams, kResult, 0, {5, 5}, {0x11, 0x08}, 1, false},
        {kCdIssue, kCmdGetStat, 0, 0, 1, {3, 3}, {0x02}, 0, false},
        {kCdIssue, kCmdGetStat, 0, kResult, 0, {}, {}, 0, true},
        {kCdSyncWait, 0, kResult, 0, 0, {5, 5}, {0x11, 0x08}, 0, false},
        {kCdSyncWait, 0, kResult, 0, 0, {3, 2, 2}, {0x02}, 0, false},
        {kCdSyncWait, 0, 0, 0, 0, {}, {}, 0, true},
        {kCdReadyWait, 0, kResult, 0, 0, {4, 4}, {0x80, 0x01}, 0, false},
        {kCdReadyWait, 0, kResult, 0, 0, {1, 1}, {0x22}, 0, false},
        {kCdReadyWait, 1, kResult, 0, 0, {}, {}, 0, false},
        {kCdReadyWait, 0, kResult, 0, 0, {5, 5}, {0x11, 0x08}, 0, false},
        {kCdReadyWait, 0, 0, 0, 0, {}, {}, 0, true},
    };
    g.m.stand_in(kReadyCallback, biostest::returning());
    g.m.stand_in(kSyncCallback, biostest::returning());
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        set_cd_states(g, {static_cast<u8>(c.routine == kCdIssue ? 2 : 0), 0, 0});
        for (u32 buffer : {kCdSyncResult, kCdReadyResult, kCdEndResult})
            g.m.fill(buffer, 8, 0);
        g.put_word(kCdDebugLevel, c.level);
        g.put_word(kCdReadyCallback, kReadyCallback);
        g.put_word(kCdSyncCallback, kSyncCallback);
        g.put_bytes(kParams, "\x00\x02\x16\x80");
        g.m.fill(kResult, 8, 0xEE);
        g.m.fill(kCdLastSetloc, 6, 0);
        u32 counts = 0;
        // A case that times out sees the count pass the deadline at its second pass.
        g.m.stand_in(kVsync, answering([&] { return c.times_out && ++counts > 3 ? 5000u : 1000u; }));
        ScriptedDrive d;
        d.flags = c.flags;
        d.response = c.response;
        d.answers_a_command = c.routine == kCdIssue;
        g.m.forget_log();
        const End end = g.call(c.routine, {c.a0, c.a1, c.a2, c.a3});
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) +
                           g.bytes(kCdSyncState, 3) + cd_result(g, kCdSyncResult) + cd_result(g, kCdReadyResult) +
                           cd_result(g, kCdEndResult) + g.bytes(kResult, 8) + g.bytes(kCdLastSetloc, 6) +
                           std::to_string(g.word(kCdWaitPolls));
        for (u32 callee : {kReadyCallback, kSyncCallback, kPutsStub, kPrintfStub, kCdDriveReset})
            for (const auto& call : g.m.calls_to(callee))
                left += " " + std::to_string(callee) + ":" + std::to_string(call.a[0]) + "," + std::to_string(call.a[1]);
        for (const ScriptedDrive::Access& a : d.log)
            left += testing::PrintToString(a);
        return left;
    };
    const std::vector<u32> starts{
        // The completion wait.
        0x800CFA4C, 0x800CFA84, 0x800CFA8C, 0x800CFAA4, 0x800CFACC, 0x800CFADC, 0x800CFB30, 0x800CFB38, 0x800CFB40,
        0x800CFB44, 0x800CFB4C, 0x800CFB54, 0x800CFB5C, 0x800CFB74, 0x800CFB7C, 0x800CFB88, 0x800CFB90, 0x800CFBA4,
        0x800CFBB8, 0x800CFBBC, 0x800CFBC4, 0x800CFBD8, 0x800CFBEC, 0x800CFBF4, 0x800CFC04, 0x800CFC1C, 0x800CFC24,
        0x800CFC40, 0x800CFC44, 0x800CFC5C, 0x800CFC64, 0x800CFC6C,
        // The readiness wait.
        0x800CFCD0, 0x800CFD0C, 0x800CFD14, 0x800CFD2C, 0x800CFD54, 0x800CFD64, 0x800CFDB8, 0x800CFDC0, 0x800CFDC8,
        0x800CFDCC, 0x800CFDD4, 0x800CFDDC, 0x800CFDE4, 0x800CFDFC, 0x800CFE04, 0x800CFE10, 0x800CFE18, 0x800CFE2C,
        0x800CFE40, 0x800CFE44, 0x800CFE4C, 0x800CFE60, 0x800CFE74, 0x800CFE7C, 0x800CFE8C, 0x800CFEA0, 0x800CFEB4,
        0x800CFEBC, 0x800CFED4, 0x800CFEDC, 0x800CFEF0, 0x800CFF08, 0x800CFF0C, 0x800CFF24, 0x800CFF2C, 0x800CFF34,
        // The command issue.
        0x800CFFAC, 0x800CFFD0, 0x800CFFF0, 0x800CFFF8, 0x800D000C, 0x800D0028, 0x800D0030, 0x800D0038, 0x800D0048,
        0x800D004C, 0x800D006C, 0x800D009C, 0x800D00A4, 0x800D00CC, 0x800D00D4, 0x800D00FC, 0x800D0118, 0x800D0120,
        0x800D0158, 0x800D0168, 0x800D0170, 0x800D0188, 0x800D01B0, 0x800D01C0, 0x800D0214, 0x800D021C, 0x800D0224,
        0x800D0228, 0x800D0230, 0x800D0238, 0x800D0240, 0x800D0258, 0x800D0260, 0x800D026C, 0x800D0274, 0x800D0288,
        0x800D029C, 0x800D02A0, 0x800D02A8, 0x800D02BC, 0x800D02D0, 0x800D02D8, 0x800D02E8, 0x800D02F8, 0x800D0314,
        0x800D0324, 0x800D0330, 0x800D0340, 0x800D0348, 0x800D0360, 0x800D037C};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
