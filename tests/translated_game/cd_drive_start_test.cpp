// The CD drive's start-up and its interrupt-time driver against a scripted controller: the
// flush's acknowledges and idle steps (and its cost in guest cycles), the CD-audio path's
// SPU and matrix writes with the main volume raised only when silent, the hook-up on the
// interrupt manager, the full start's commands, results and order (the flush's steps before
// the first command, GetStat twice with the shell open), and the driver's dispatch of each
// event to the data side first and then the completion side, with the index register as the
// interrupt found it; every block start of the full start and the driver resumed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/translated_game/cd_drive_data.h"
#include "tests/translated_game/cd_rig.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using Access = ScriptedDrive::Access;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2, kA0 = 4;
constexpr u32 kFailed = 0xFFFFFFFF;
constexpr u32 kCdromIndex = 0x1F801800;
constexpr u32 kCommonDelay = 0x1F801020;
constexpr u32 kCdromLineHandler = kManagerState + kHandlers + 4 * kCdCdromLine;

// A double answering `values` in turn (the last repeats); `each` runs at every call.
biostest::Double in_turn(std::vector<u32> values, std::function<void()> each = {})
{
    auto seen = std::make_shared<size_t>(0);
    return answering([values, seen, each] {
        if (each)
            each();
        return values[std::min((*seen)++, values.size() - 1)];
    });
}

// The library's words set to what no start writes.
void prime(GameMachine& g)
{
    set_cd_states(g, {3, 4, 4});
    g.put_bytes(kCdMode, std::string{'\x80', '\x05'});  // the mode, the last command
    for (u32 word : {kCdSyncCallback, kCdReadyCallback, kCdLastStatus, kCdLastResponse1})
        g.put_word(word, 0x80105550);
    g.m.forget_log();
}

std::vector<DeviceWrite> writes_to(const std::vector<DeviceWrite>& writes, u32 address)
{
    std::vector<DeviceWrite> out;
    for (const DeviceWrite& w : writes)
        if (w.address == address)
            out.push_back(w);
    return out;
}

// The flush's steps as the drive sees them: index 1, the type read, `acknowledges` rounds of
// acknowledge and enable (each followed by a read), index 0, no request.
std::vector<Access> flush_log(u8 first_read, int acknowledges)
{
    std::vector<Access> out{{'W', 0, 0, 1}, {'R', 3, 1, first_read}};
    for (int i = 0; i < acknowledges; ++i) {
        out.insert(out.end(), {{'W', 0, 1, 1}, {'W', 3, 1, 7}, {'W', 2, 1, 7}, {'R', 3, 1, 0xE0}});
    }
    out.insert(out.end(), {{'W', 0, 1, 0}, {'W', 3, 0, 0}});
    return out;
}

// Pending responses acknowledged until the type bits read 0 (the bits above them not
// counted); then the states idle, index 0, no request, the common delay back.
TEST(CdFlush, AcknowledgesWhatIsPendingAndLeavesTheDriveIdle)
{
    struct Case {
        const char* what;
        u8 flags;
        int acknowledges;
    } cases[] = {
        {"nothing pending", 0, 0},
        {"a response pending", 3, 1},
        {"an error pending", 5, 1},
        {"only the bits above the type", 0x18, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prime(g);
        ScriptedDrive d;
        d.flags = {c.flags};
        ASSERT_EQ(g.call(kCdDriveReset), End::Returned);
        EXPECT_EQ(d.log, flush_log(static_cast<u8>(0xE0 | c.flags), c.acknowledges));
        EXPECT_EQ(cd_states(g), (CdStates{2, 0, 0}));
        EXPECT_EQ(writes_to(g.device_writes(), kCommonDelay), (std::vector<DeviceWrite>{{kCommonDelay, 0x1325, 4}}));
        EXPECT_EQ(g.device_writes().back(), (DeviceWrite{kCommonDelay, 0x1325, 4})) << "the delay last";
    }
}

// With the pointer words at RAM bytes the path with nothing pending is plain instructions:
// with loads untimed it costs its blocks less its seven loads (three in the entry, four in
// the idle steps).
TEST(CdFlush, ItsPathCostsItsBlocks)
{
    constexpr u32 kRegs = 0x80100300;  // four bytes, then the delay word
    GameMachine g;
    for (u32 i = 0; i < 4; ++i)
        g.put_word(kCdRegPtr0 + 4 * i, kRegs + i);
    g.put_word(kCdDelayRegPtr, kRegs + 8);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        g.put_bytes(kRegs, std::string(12, '\x55'));
        g.put_bytes(kRegs + 3, std::string(1, '\x50'));  // no type bits
        ASSERT_EQ(g.call(kCdDriveReset), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{0x800D0434, 0x800D0464}, {0x800D04B4, 0x800D0514}}) - 7);
    EXPECT_EQ(g.bytes(kRegs, 4), bytes_of({0, 0x55, 0x55, 0}));
    EXPECT_EQ(g.word(kRegs + 8), kCdDelayIdle);
}

// The acknowledge loop's passes, the pointer words at RAM bytes: a pass writes index 1, the
// acknowledge and the enable (7 each) and reads the type bits again, 20 instructions and five
// loads (a pointer for each write and for the read, and the read); the case's type bits are put
// back into the register's byte as the enable is written, ending the loop after the case's
// passes. The way in: the entry's index write and first read up to the branch (0x800D0434 to
// 0x800D0464, three loads), the idle steps after the loop (0x800D04B4 to 0x800D0514, four).
TEST(CdFlush, ItsAcknowledgePassesCostTheirBlocks)
{
    constexpr u32 kRegs = 0x80100300; // four bytes, then the delay word
    GameMachine g;
    for (u32 i = 0; i < 4; ++i)
        g.put_word(kCdRegPtr0 + 4 * i, kRegs + i);
    g.put_word(kCdDelayRegPtr, kRegs + 8);
    g.time_loads(false);
    u32 passes = 0, enables = 0;
    // Between the passes only type bit 2 is left (an error still pending), then none.
    g.m.on_store = [&](u32 address, u32 value, u32) {
        if (address == kRegs + 2 && value == 7)
            g.put_bytes(kRegs + 3, std::string(1, ++enables >= passes ? '\xE8' : '\xE4'));
    };
    const u64 in = instructions_of({{0x800D0434, 0x800D0464}}) - 3;
    const u64 pass = instructions_of({{0x800D0464, 0x800D04B4}}) - 5;
    const u64 idle = instructions_of({{0x800D04B4, 0x800D0514}}) - 4;
    for (u32 n : {1u, 2u, 5u}) {
        SCOPED_TRACE(n);
        for (int warm = 0; warm < 2; ++warm) {
            passes = n;
            enables = 0;
            g.put_bytes(kRegs, std::string(12, '\x55'));
            g.put_bytes(kRegs + 3, std::string(1, '\xE3')); // a response pending
            ASSERT_EQ(g.call(kCdDriveReset), End::Returned);
        }
        EXPECT_EQ(enables, n);
        EXPECT_EQ(g.cycles(), in + n * pass + idle);
        EXPECT_EQ(g.bytes(kRegs, 4), bytes_of({0, 0x55, 7, 0}));
        EXPECT_EQ(g.word(kRegs + 8), kCdDelayIdle);
    }
    g.m.on_store = nullptr;
}

// The main volume raised only when both current halves read 0; the CD input, the control
// and the matrix always.
TEST(CdAudioPath, RaisesASilentMainVolumeAndSetsTheCdPath)
{
    constexpr u32 kSpu = 0x80100000;  // the SPU's registers laid in RAM
    constexpr u16 kUntouched = 0x5555;
    struct Case {
        const char* what;
        u16 current_left, current_right;
        bool raised;
    } cases[] = {
        {"silent", 0, 0, true},
        {"the left sounding", 0x0100, 0, false},
        {"the right sounding", 0, 0x8000, false},
    };
    GameMachine g;
    g.put_word(kCdSpuBasePtr, kSpu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 off : {0x180u, 0x182u, 0x1AAu, 0x1B0u, 0x1B2u})
            g.put_half(kSpu + off, kUntouched);
        g.put_half(kSpu + 0x1B8, c.current_left);
        g.put_half(kSpu + 0x1BA, c.current_right);
        ScriptedDrive d;
        g.r[kV0] = 0x77;
        ASSERT_EQ(g.call(kCdAudioPathSetUp), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        const u16 main = c.raised ? 0x3FFF : kUntouched;
        EXPECT_EQ(g.half(kSpu + 0x180), main);
        EXPECT_EQ(g.half(kSpu + 0x182), main);
        EXPECT_EQ(g.half(kSpu + 0x1B0), 0x3FFF);
        EXPECT_EQ(g.half(kSpu + 0x1B2), 0x3FFF);
        EXPECT_EQ(g.half(kSpu + 0x1AA), 0xC001);
        // Left to left 0x80, left to right 0 at index 2; right to right 0x80, right to left 0
        // at index 3; applied; index 3 left selected.
        EXPECT_EQ(d.log, (std::vector<Access>{{'W', 0, 0, 2}, {'W', 2, 2, 0x80}, {'W', 3, 2, 0}, {'W', 0, 2, 3},
                                              {'W', 1, 3, 0x80}, {'W', 2, 3, 0}, {'W', 3, 3, 0x20}}));
    }
}

// The hook-up clears the slots and status words, installs the manager and registers the
// driver for the CD-ROM's line on the manager itself; the drive is not touched.
TEST(CdHookUp, ClearsTheSlotsAndRegistersTheDriverOnTheManager)
{
    GameMachine g;
    prime(g);
    ScriptedDrive d;
    ASSERT_EQ(g.call(kCdLightReset), End::Returned);
    for (u32 word : {kCdSyncCallback, kCdReadyCallback, kCdLastStatus, kCdLastResponse1})
        EXPECT_EQ(g.word(word), 0u) << std::hex << word;
    // The install registers handlers of its own; the hook-up's registration is the last.
    const std::vector<u32> order = g.m.sequence_of({kInstallCallbackManager, kSetIrqHandler});
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), kInstallCallbackManager);
    const auto registered = g.m.calls_to(kSetIrqHandler);
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ(registered.back().a[0], kCdCdromLine);
    EXPECT_EQ(registered.back().a[1], kCdInterruptDriver);
    EXPECT_EQ(g.word(kCdromLineHandler), kCdInterruptDriver);
    EXPECT_TRUE(d.log.empty());
    EXPECT_EQ(g.bytes(kCdMode, 2), std::string("\x80\x05", 2)) << "the mode and the last command kept";
}

// The full start: GetStat (twice with the shell open), Init, Demute, each with no parameters
// and waiting, then the completion wait; 0 only when it reports 2.
struct StartCase {
    const char* what;
    bool shell_open;
    u32 init, demute, wait;
    std::vector<u32> commands;
    bool waits;
    u32 v0;
    u8 pending = 0; // the type bits the flush finds: acknowledged once
};

const StartCase kStartCases[] = {
    {"started", false, 0, 0, kCdEventSync, {kCmdGetStat, kCmdInit, kCmdDemute}, true, 0},
    {"the shell open", true, 0, 0, kCdEventSync, {kCmdGetStat, kCmdGetStat, kCmdInit, kCmdDemute}, true, 0},
    {"Init refused", false, kFailed, 0, kCdEventSync, {kCmdGetStat, kCmdInit}, false, kFailed},
    {"Demute refused", false, 0, 1, kCdEventSync, {kCmdGetStat, kCmdInit, kCmdDemute}, false, kFailed},
    {"the wait timed out", false, 0, 0, kFailed, {kCmdGetStat, kCmdInit, kCmdDemute}, true, kFailed},
    {"the wait saw an acknowledge", false, 0, 0, 3, {kCmdGetStat, kCmdInit, kCmdDemute}, true, kFailed},
    {"a response pending at the flush", false, 0, 0, kCdEventSync, {kCmdGetStat, kCmdInit, kCmdDemute}, true, 0, 3},
    {"an error pending at the flush",
     true,
     0,
     0,
     kCdEventSync,
     {kCmdGetStat, kCmdGetStat, kCmdInit, kCmdDemute},
     true,
     0,
     5},
};

// The doubles of a case: the issue answers per command (GetStat 0, reporting the shell open
// once when the case says so) and keeps how many accesses the drive had seen at its first
// call; the wait answers the case's result.
struct StartRig {
    StartRig(GameMachine& g, const StartCase& c) : g(g)
    {
        g.record_calls(kCdIssue, 0, 0, [this, &g, c](CPUState* ctx) {
            const u32 command = ctx->gpr[kA0];
            if (issued++ == 0)
                drive_before_first = drive.log.size();
            if (command == kCmdGetStat && c.shell_open && issued == 1)
                g.put_word(kCdLastStatus, kCdStatusShellOpen);
            ctx->gpr[kV0] = command == kCmdInit ? c.init : command == kCmdDemute ? c.demute : 0;
        });
        g.record_calls(kCdSyncWait, 0, c.wait);
        drive.flags = {c.pending};
    }
    GameMachine& g;
    ScriptedDrive drive;
    size_t issued = 0, drive_before_first = 0;
};

TEST(CdFullStart, IssuesTheStartUpCommandsAndWaitsForTheirCompletion)
{
    GameMachine g;
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.what);
        prime(g);
        g.forget_calls();
        StartRig rig(g, c);
        ASSERT_EQ(g.call(kCdFullReset), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        std::vector<u32> commands;
        for (const auto& call : g.calls_of(kCdIssue)) {
            commands.push_back(call.a[0]);
            EXPECT_EQ(call.a[1], 0u);
            EXPECT_EQ(call.a[2], 0u);
            EXPECT_EQ(call.a[3], 0u) << "waiting for the acknowledge";
        }
        EXPECT_EQ(commands, c.commands);
        ASSERT_EQ(g.calls_of(kCdSyncWait).size(), c.waits ? 1u : 0u);
        if (c.waits) {
            EXPECT_EQ(g.calls_of(kCdSyncWait)[0].a[0], 0u) << "blocking";
            EXPECT_EQ(g.calls_of(kCdSyncWait)[0].a[1], 0u) << "no copy";
        }
        // The banner and the state table's address through the kernel's print calls first.
        const auto puts = g.m.calls_to(kPutsStub);
        const auto printf = g.m.calls_to(kPrintfStub);
        ASSERT_EQ(puts.size(), 1u);
        ASSERT_EQ(printf.size(), 1u);
        EXPECT_EQ(puts[0].a[0], kCdStartText);
        EXPECT_EQ(printf[0].a[0], kCdStartFormat);
        EXPECT_EQ(printf[0].a[1], kCdStateTable);
        const std::vector<u32> order = g.m.sequence_of({kPutsStub, kPrintfStub, kInstallCallbackManager, kCdIssue});
        ASSERT_GE(order.size(), 4u);
        EXPECT_EQ(std::vector<u32>(order.begin(), order.begin() + 4),
                  (std::vector<u32>{kPutsStub, kPrintfStub, kInstallCallbackManager, kCdIssue}));
        const auto registered = g.m.calls_to(kSetIrqHandler);
        ASSERT_FALSE(registered.empty());
        EXPECT_EQ(registered.back().a[0], kCdCdromLine);
        EXPECT_EQ(registered.back().a[1], kCdInterruptDriver);
        // The library's state cleared, the driver registered, the flush's steps before the first
        // command.
        EXPECT_EQ(g.bytes(kCdMode, 2), std::string(2, '\0'));
        for (u32 word : {kCdSyncCallback, kCdReadyCallback, kCdLastResponse1})
            EXPECT_EQ(g.word(word), 0u) << std::hex << word;
        EXPECT_EQ(cd_states(g), (CdStates{2, 0, 0}));
        EXPECT_EQ(g.word(kCdromLineHandler), kCdInterruptDriver);
        const std::vector<Access> flush = flush_log(static_cast<u8>(0xE0 | c.pending), c.pending != 0 ? 1 : 0);
        EXPECT_EQ(rig.drive_before_first, flush.size());
        EXPECT_EQ(rig.drive.log, flush);
    }
}

// The full start in guest cycles, its callees stood in (at no cost), the controller's pointer
// words at RAM bytes (the flush's type bits put back as in the flush's own count) and loads
// untimed: the banner's two calls (0x800D0658 to 0x800D0680), the clears with the manager's
// install (0x800D0680 to 0x800D06A4), the driver's registration (to 0x800D06B8), the flush
// (its entry to 0x800D06E8, three loads; its passes of 20 instructions and five loads; its idle
// steps and GetStat's issue to 0x800D07A4, four loads), the status test (6, one load), GetStat
// again with the shell open (5), Init (5) and its test (2), Demute (5) and its test (2), the
// wait (3) and its test (4), -1 when a command was refused (1), and the end (4, ra loaded).
TEST(CdFullStart, ItsFlushPassesAndCommandsCostTheirBlocks)
{
    constexpr u32 kRegs = 0x80100300;
    struct Case {
        const char* what;
        u32 passes;
        bool shell_open;
        u32 init;
        u32 v0;
    } const cases[] = {
        {"two acknowledges", 2, false, 0, 0},
        {"three, the shell open", 3, true, 0, 0},
        {"one, Init refused", 1, false, kFailed, kFailed},
    };
    GameMachine g;
    for (u32 i = 0; i < 4; ++i)
        g.put_word(kCdRegPtr0 + 4 * i, kRegs + i);
    g.put_word(kCdDelayRegPtr, kRegs + 8);
    g.time_loads(false);
    const Case* now = nullptr;
    for (u32 callee : {kPutsStub, kPrintfStub, kInstallCallbackManager, kSetIrqHandler})
        g.record_calls(callee);
    g.record_calls(kCdIssue, 0, 0, [&](CPUState* ctx) {
        if (ctx->gpr[kA0] == kCmdGetStat && now->shell_open && g.calls_of(kCdIssue).size() == 1)
            g.put_word(kCdLastStatus, kCdStatusShellOpen);
        ctx->gpr[kV0] = ctx->gpr[kA0] == kCmdInit ? now->init : 0;
    });
    g.record_calls(kCdSyncWait, 0, kCdEventSync);
    u32 enables = 0;
    g.m.on_store = [&](u32 address, u32 value, u32) {
        if (address == kRegs + 2 && value == 7)
            g.put_bytes(kRegs + 3, std::string(1, ++enables >= now->passes ? '\xE8' : '\xE2'));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            enables = 0;
            g.put_bytes(kRegs, std::string(12, '\x55'));
            g.put_bytes(kRegs + 3, std::string(1, '\xE1'));
            ASSERT_EQ(g.call(kCdFullReset), End::Returned);
        }
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(enables, c.passes);
        u64 want = instructions_of({{kCdFullReset, 0x800D06E8}}) - 3 +
                   c.passes * (instructions_of({{0x800D06E8, 0x800D0738}}) - 5) +
                   instructions_of({{0x800D0738, 0x800D07A4}}) - 4 + 6 - 1 + (c.shell_open ? 5 : 0) + 5 + 2;
        want += c.init != 0 ? 1 : 5 + 2 + 3 + 4;
        want += 4 - 1;
        EXPECT_EQ(g.cycles(), want);
        ASSERT_EQ(g.calls_of(kSetIrqHandler).size(), 1u);
        EXPECT_EQ(g.calls_of(kSetIrqHandler)[0].a[0], kCdCdromLine);
        EXPECT_EQ(g.calls_of(kSetIrqHandler)[0].a[1], kCdInterruptDriver);
        EXPECT_EQ(g.calls_of(kCdSyncWait).size(), c.init != 0 ? 0u : 1u);
        EXPECT_EQ(g.word(kRegs + 8), kCdDelayIdle);
    }
    g.m.on_store = nullptr;
}

// An interrupt at any block start of the full start leaves what the run without it left.
TEST(CdFullStart, EveryBlockStartResumes)
{
    GameMachine g;
    std::unique_ptr<StartRig> rig;
    const auto run = [&](size_t i) {
        const StartCase& c = kStartCases[i];
        prime(g);
        g.forget_calls();
        rig = std::make_unique<StartRig>(g, c);
        const End end = g.call(kCdFullReset);
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]);
        left += g.bytes(kCdSyncState, 3) + g.bytes(kCdSyncCallback, 24) + g.bytes(kCdMode, 2);
        for (const auto& call : g.calls_of(kCdIssue))
            left += " " + std::to_string(call.a[0]);
        for (const Access& a : rig->drive.log)
            left += testing::PrintToString(a);
        rig.reset();
        return left;
    };
    const std::vector<u32> starts{0x800D066C, 0x800D0680, 0x800D06A4, 0x800D06B8, 0x800D06E8, 0x800D0738, 0x800D07A4,
                                  0x800D07D0, 0x800D07E4, 0x800D0800, 0x800D0814, 0x800D0824, 0x800D0828};
    EXPECT_EQ(check_resumes(g, starts, std::size(kStartCases), run), std::vector<u32>{});
}

// ---- The interrupt-time driver ----

constexpr u32 kReadyCallbackAt = 0x80101000;
constexpr u32 kSyncCallbackAt = 0x80101100;
constexpr u8 kSyncStateValue = 0xF2, kReadyStateValue = 0xF1;

struct DriverCase {
    const char* what;
    std::vector<u32> services;  // what the engine's handler returns in turn
    u32 ready_slot, sync_slot;
    bool ready_installs_sync;   // the data callback fills the completion slot
    std::vector<u32> callbacks;
};

const DriverCase kDriverCases[] = {
    {"nothing pending", {0}, kReadyCallbackAt, kSyncCallbackAt, false, {}},
    {"an error: the data side first", {6, 0}, kReadyCallbackAt, kSyncCallbackAt, false,
     {kReadyCallbackAt, kSyncCallbackAt}},
    {"an acknowledge with its completion to come", {1, 0}, kReadyCallbackAt, kSyncCallbackAt, false, {}},
    {"two events in one interrupt", {4, 2, 0}, kReadyCallbackAt, kSyncCallbackAt, false,
     {kReadyCallbackAt, kSyncCallbackAt}},
    {"an empty data slot", {4, 6, 0}, 0, kSyncCallbackAt, false, {kSyncCallbackAt}},
    {"a completion slot the data callback fills", {6, 0}, kReadyCallbackAt, 0, true,
     {kReadyCallbackAt, kSyncCallbackAt}},
};

// The doubles of a case: the engine's handler answers in turn and selects index 1 as it
// does; the callbacks keep their arguments.
struct DriverRig {
    DriverRig(GameMachine& g, const DriverCase& c)
    {
        g.m.stand_in(kCdIrqHandler, in_turn(c.services, [&g] { g.guest_store_byte(kCdromIndex, 1); }));
        g.record_calls(kReadyCallbackAt, 0, 0, [&g, c](CPUState*) {
            if (c.ready_installs_sync)
                g.put_word(kCdSyncCallback, kSyncCallbackAt);
        });
        g.record_calls(kSyncCallbackAt);
        g.put_word(kCdReadyCallback, c.ready_slot);
        g.put_word(kCdSyncCallback, c.sync_slot);
        set_cd_states(g, {kSyncStateValue, kReadyStateValue, 0});
        g.guest_store_byte(kCdromIndex, 2);
        drive.log.clear();
        g.m.forget_log();
    }
    ScriptedDrive drive;
};

TEST(CdInterruptDriver, HandsEachEventToTheDataSideThenTheCompletionSide)
{
    GameMachine g;
    for (const DriverCase& c : kDriverCases) {
        SCOPED_TRACE(c.what);
        g.forget_calls();
        DriverRig rig(g, c);
        ASSERT_EQ(g.call(kCdInterruptDriver), End::Returned);
        EXPECT_EQ(g.m.calls_to(kCdIrqHandler).size(), c.services.size()) << "serviced until nothing is pending";
        EXPECT_EQ(g.m.sequence_of({kReadyCallbackAt, kSyncCallbackAt}), c.callbacks);
        for (const auto& call : g.calls_of(kReadyCallbackAt)) {
            EXPECT_EQ(call.a[0], kReadyStateValue);
            EXPECT_EQ(call.a[1], kCdReadyResult);
        }
        for (const auto& call : g.calls_of(kSyncCallbackAt)) {
            EXPECT_EQ(call.a[0], kSyncStateValue);
            EXPECT_EQ(call.a[1], kCdSyncResult);
        }
        // The index read once, written back once at the end (the handler had selected 1).
        ASSERT_FALSE(rig.drive.log.empty());
        EXPECT_EQ(rig.drive.log.front(), (Access{'R', 0, 2, 0x1A}));
        EXPECT_EQ(rig.drive.log.back(), (Access{'W', 0, 1, 2}));
    }
}

// The driver's passes in guest cycles, with the handler and the callbacks stood in (at no
// cost), the index register's pointer word at a RAM byte and loads untimed: the frame and the
// index read (0x800D0AC0 to 0x800D0AE8, two loads); a pass is the handler's call and its test
// (5), the data bit's test (2) and, set, the slot's test (5, the slot loaded) and, filled, the
// callback's call (5, the state loaded); then the completion bit's test (2) and the same for
// its slot and callback, on to the next pass through the branch after the call (2); the pass
// whose handler answers 0 ends after its test; the end writes the index back (9, four loads).
TEST(CdInterruptDriver, ItsPassesCostTheirBlocks)
{
    constexpr u32 kIndexByte = 0x80100310;
    struct Case {
        const char* what;
        std::vector<u32> services;
        u32 ready_slot, sync_slot;
    } const cases[] = {
        {"both, then data, then completion", {6, 4, 2, 0}, kReadyCallbackAt, kSyncCallbackAt},
        {"two errors, no data slot", {6, 6, 0}, 0, kSyncCallbackAt},
        {"an acknowledge, then an error with no completion slot", {1, 6, 0}, kReadyCallbackAt, 0},
        {"nothing", {0}, kReadyCallbackAt, kSyncCallbackAt},
    };
    const auto pass = [](u32 v, bool ready_slot, bool sync_slot) -> u64 {
        u64 n = 5 + 2;
        if ((v & kCdEventReady) != 0)
            n += 5 + (ready_slot ? 5 : 0);
        n += 2;
        if ((v & kCdEventSync) != 0)
            n += 5 + (sync_slot ? 5 + 2 : 0);
        return n - ((v & kCdEventReady) != 0 ? 1 + (ready_slot ? 1 : 0) : 0) -
               ((v & kCdEventSync) != 0 ? 1 + (sync_slot ? 1 : 0) : 0);
    };
    GameMachine g;
    g.put_word(kCdRegPtr0, kIndexByte);
    g.time_loads(false);
    size_t serviced = 0;
    const Case* now = nullptr;
    g.record_calls(kCdIrqHandler, 0, 0, [&](CPUState* ctx) {
        ctx->gpr[kV0] = now->services[std::min(serviced++, now->services.size() - 1)];
    });
    g.record_calls(kReadyCallbackAt);
    g.record_calls(kSyncCallbackAt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            serviced = 0;
            g.put_word(kCdReadyCallback, c.ready_slot);
            g.put_word(kCdSyncCallback, c.sync_slot);
            set_cd_states(g, {kSyncStateValue, kReadyStateValue, 0});
            g.put_bytes(kIndexByte, std::string(1, '\x1E'));
            ASSERT_EQ(g.call(kCdInterruptDriver), End::Returned);
        }
        u64 want = instructions_of({{kCdInterruptDriver, 0x800D0AE8}}) - 2;
        for (size_t i = 0; i + 1 < c.services.size(); ++i)
            want += pass(c.services[i], c.ready_slot != 0, c.sync_slot != 0);
        want += 5 + instructions_of({{0x800D0B64, 0x800D0B88}}) - 4;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(serviced, c.services.size());
        EXPECT_EQ(g.bytes(kIndexByte, 1), std::string(1, '\x02')) << "the index as found";
        size_t ready = 0, sync = 0;
        for (u32 v : c.services) {
            ready += (v & kCdEventReady) != 0 && c.ready_slot != 0 ? 1 : 0;
            sync += (v & kCdEventSync) != 0 && c.sync_slot != 0 ? 1 : 0;
        }
        EXPECT_EQ(g.calls_of(kReadyCallbackAt).size(), ready);
        EXPECT_EQ(g.calls_of(kSyncCallbackAt).size(), sync);
    }
}

TEST(CdInterruptDriver, EveryBlockStartResumes)
{
    GameMachine g;
    std::unique_ptr<DriverRig> rig;
    const auto run = [&](size_t i) {
        const DriverCase& c = kDriverCases[i];
        g.forget_calls();
        rig = std::make_unique<DriverRig>(g, c);
        const End end = g.call(kCdInterruptDriver);
        std::string left = std::to_string(static_cast<int>(end));
        for (u32 at : g.m.sequence_of({kCdIrqHandler, kReadyCallbackAt, kSyncCallbackAt}))
            left += " " + std::to_string(at);
        for (const Access& a : rig->drive.log)
            left += testing::PrintToString(a);
        rig.reset();
        return left;
    };
    const std::vector<u32> starts{0x800D0AE8, 0x800D0AF0, 0x800D0AFC, 0x800D0B04, 0x800D0B18,
                                  0x800D0B2C, 0x800D0B34, 0x800D0B48, 0x800D0B5C, 0x800D0B64};
    EXPECT_EQ(check_resumes(g, starts, std::size(kDriverCases), run), std::vector<u32>{});
}

} // namespace
