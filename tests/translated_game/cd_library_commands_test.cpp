// The CD library's command entry points over a recording double of the drive engine's
// command issue: the commands each variant issues for every case the retries meet (the
// status first while the shell is open, the Setloc first for a flagged command given
// parameters, a refused Setloc skipping the command, four refusals), the completion callback
// kept out of the status and Setloc commands and put back for every outcome, the completion
// wait of the third; the state, callback and message-level words, the names and the wait
// forwarders; the cycles of the shortest retry path and the retries' resume points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/cd_drive_data.h"
#include "tests/translated_game/cd_rig.h"
#include "translated_game/cd_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kParams = 0x80100000;
constexpr u32 kBuffer = 0x80100100;
constexpr u32 kSavedCallback = 0x800C0240;
constexpr u32 kRefused = 0xFFFFFFFF;
constexpr u32 kMeddled = 0x800C0AAC;

struct Variant {
    const char* what;
    u32 routine;
    bool buffers;  // the caller's buffer goes with Setloc and the command
    u32 no_wait;   // the caller's command's a3
    bool waits;    // the completion wait after an accepted command
};
constexpr Variant kVariants[] = {
    {"with a buffer", kCdRetry, true, 0, false},
    {"written without a wait", kCdRetryNoWait, false, 1, false},
    {"waited for", kCdRetryComplete, true, 0, true},
};

struct Issued {
    u32 a[4];
    u32 slot;  // the completion callback slot while it ran
    bool operator==(const Issued&) const = default;
};

void PrintTo(const Issued& c, std::ostream* os)
{
    *os << std::hex << "(" << c.a[0] << ", " << c.a[1] << ", " << c.a[2] << ", " << c.a[3] << ") slot " << c.slot;
}

// The command issue stood in: each call kept with the slot as it saw it, answered from the
// case's script (refusals by command and attempt).
class Retries : public ::testing::Test {
protected:
    void SetUp() override
    {
        biostest::Double issue;
        issue.action = [this](CPUState* ctx) {
            const u32* a = &ctx->gpr[4];
            issued.push_back({{a[0], a[1], a[2], a[3]}, g.word(kCdSyncCallback)});
            ctx->gpr[kV0] = answer ? answer(a[0], static_cast<u32>(issued.size())) : 0;
            if (meddles_with != 0 && a[0] == meddles_with)
                g.put_word(kCdSyncCallback, kMeddled);
        };
        g.m.stand_in(kCdIssue, issue);
        g.m.stand_in(kCdSyncWait, answering([this] { return wait_result; }));
    }

    void start(u32 status)
    {
        issued.clear();
        g.m.forget_log();
        g.put_word(kCdLastStatus, status);
        g.put_word(kCdSyncCallback, kSavedCallback);
    }

    GameMachine g;
    std::vector<Issued> issued;
    std::function<u32(u32 command, u32 nth)> answer;
    u32 wait_result = 2;
    u32 meddles_with = 0;  // a command during which the slot is set (0: none)
};

TEST_F(Retries, EachVariantIssuesWhatTheRetriesNeed)
{
    enum Step { Status, Position, Command };
    struct Case {
        const char* what;
        u32 command;
        bool params;
        u32 status;
        std::function<u32(u32, u32)> answer;  // null: every command accepted
        std::vector<Step> steps;
        bool accepted;
    } cases[] = {
        {"a status command after an open shell, alone", kCmdGetStat, false, 0x12, nullptr, {Command}, true},
        {"the status first while the shell is open", kCmdReadN, true, 0x12, nullptr, {Status, Position, Command}, true},
        {"no Setloc without parameters", kCmdReadN, false, 0x02, nullptr, {Command}, true},
        {"no Setloc for a command not flagged", kCmdSetmode, true, 0x02, nullptr, {Command}, true},
        {"four refusals", kCmdSetmode, true, 0x02, [](u32, u32) { return kRefused; },
         {Command, Command, Command, Command}, false},
        {"a refused Setloc skips the command", kCmdSeekL, true, 0x02,
         [](u32 cmd, u32 nth) { return cmd == kCmdSetloc && nth == 1 ? kRefused : 0; }, {Position, Position, Command}, true},
        {"the status asked again at every attempt", kCmdPlay, true, 0x12,
         [](u32 cmd, u32 nth) { return cmd == kCmdPlay && nth < 12 ? kRefused : 0; },
         {Status, Position, Command, Status, Position, Command, Status, Position, Command, Status, Position, Command},
         true},
    };
    for (const Variant& v : kVariants) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(v.what) + ": " + c.what);
            start(c.status);
            answer = c.answer;
            const u32 params = c.params ? kParams : 0;
            ASSERT_EQ(g.call(v.routine, {c.command, params, kBuffer}), End::Returned);
            std::vector<Issued> expected;
            for (Step s : c.steps) {
                if (s == Status)
                    expected.push_back({{kCmdGetStat, 0, 0, 0}, 0});
                else if (s == Position)
                    expected.push_back({{kCmdSetloc, params, v.buffers ? kBuffer : 0, 0}, 0});
                else
                    expected.push_back({{c.command, params, v.buffers ? kBuffer : 0, v.no_wait}, kSavedCallback});
            }
            EXPECT_EQ(issued, expected);
            const bool waited = v.waits && c.accepted;
            EXPECT_EQ(g.r[kV0], c.accepted ? 1u : 0u);
            EXPECT_EQ(g.word(kCdSyncCallback), kSavedCallback) << "the callback as it was";
            const auto waits = g.m.calls_to(kCdSyncWait);
            ASSERT_EQ(waits.size(), waited ? 1u : 0u);
            if (waited) {
                EXPECT_EQ(waits[0].a[0], 0u);
                EXPECT_EQ(waits[0].a[1], kBuffer);
            }
        }
    }
}

// A callback stored into the slot while the status command runs is gone before the caller's
// command and after the last refusal; one stored while an accepted command runs stays (the
// routine returns right after that command).
TEST_F(Retries, TheSlotIsPutBackBeforeTheCommandAndAfterTheLastRefusal)
{
    struct Case {
        u32 meddles_with;
        bool refused;
        u32 slot_at_command, slot_after;
    } cases[] = {
        {kCmdGetStat, false, kSavedCallback, kSavedCallback},
        {kCmdGetStat, true, kSavedCallback, kSavedCallback},
        {kCmdReadN, true, kSavedCallback, kSavedCallback},
        {kCmdReadN, false, kSavedCallback, kMeddled},
    };
    for (const Case& c : cases) {
        start(0x12);
        meddles_with = c.meddles_with;
        answer = [&c](u32 cmd, u32) { return c.refused && cmd == kCmdReadN ? kRefused : 0; };
        ASSERT_EQ(g.call(kCdRetry, {kCmdReadN, 0, 0}), End::Returned);
        EXPECT_EQ(issued[1].slot, c.slot_at_command);
        EXPECT_EQ(g.word(kCdSyncCallback), c.slot_after) << c.meddles_with << " " << c.refused;
    }
    meddles_with = 0;
}

// Only the low byte of a0 is the command; the third variant's answer is the wait's: 1 only
// for a completion.
TEST_F(Retries, TheCompletionDecidesTheWaitedVariantsAnswer)
{
    struct Case {
        u32 wait;
        u32 v0;
    } cases[] = {{2, 1}, {5, 0}, {kRefused, 0}, {0, 0}};
    for (const Case& c : cases) {
        start(0x02);
        wait_result = c.wait;
        ASSERT_EQ(g.call(kCdRetryComplete, {0x300 | kCmdPause, 0, kBuffer}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << c.wait;
        ASSERT_EQ(issued.size(), 1u);
        EXPECT_EQ(issued[0].a[0], kCmdPause);
    }
}

// The shortest path (no status, no Setloc, accepted): the blocks it runs, less their loads
// (the callback slot, the status byte, the nine registers back).
TEST_F(Retries, TheShortestPathCostsItsBlocks)
{
    g.time_loads(false);
    struct Case {
        u32 routine;
        u64 cycles;
    } cases[] = {
        {kCdRetry, instructions_of({{0x800CEEE8, 0x800CEF6C}, {0x800CEF7C, 0x800CEF84}, {0x800CEFAC, 0x800CEFD0},
                                    {0x800CEFF0, 0x800CF020}}) - 11},
        {kCdRetryNoWait, instructions_of({{0x800CF020, 0x800CF09C}, {0x800CF0AC, 0x800CF0B4}, {0x800CF0DC, 0x800CF100},
                                          {0x800CF120, 0x800CF14C}}) - 10},
    };
    for (const Case& c : cases) {
        for (int warm = 0; warm < 2; ++warm) {
            start(0x02);
            ASSERT_EQ(g.call(c.routine, {kCmdSetmode, 0, 0}), End::Returned);
        }
        EXPECT_EQ(g.r[kV0], 1u);
        EXPECT_EQ(g.cycles(), c.cycles) << std::hex << c.routine;
    }
}

// An interrupt at any block start of the retries leaves what the run without it left.
TEST_F(Retries, EveryBlockStartResumes)
{
    struct Case {
        u32 routine, command, status;
        std::function<u32(u32, u32)> answer;
    } cases[] = {
        {kCdRetry, kCmdReadN, 0x12, [](u32 cmd, u32 nth) { return cmd == kCmdSetloc && nth == 2 ? kRefused : 0; }},
        {kCdRetry, kCmdSetmode, 0x02, [](u32, u32) { return kRefused; }},
        {kCdRetryNoWait, kCmdReadN, 0x12, [](u32 cmd, u32 nth) { return cmd == kCmdSetloc && nth == 2 ? kRefused : 0; }},
        {kCdRetryNoWait, kCmdSetmode, 0x02, [](u32, u32) { return kRefused; }},
        {kCdRetryComplete, kCmdReadN, 0x12, [](u32 cmd, u32 nth) { return cmd == kCmdSetloc && nth == 2 ? kRefused : 0; }},
        {kCdRetryComplete, kCmdSetmode, 0x02, [](u32, u32) { return kRefused; }},
    };
    const auto run = [&](size_t i) {
        start(cases[i].status);
        answer = cases[i].answer;
        const End end = g.call(cases[i].routine, {cases[i].command, kParams, kBuffer});
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " " +
                           std::to_string(g.word(kCdSyncCallback));
        for (const Issued& c : issued)
            left += testing::PrintToString(c);
        return left;
    };
    const std::vector<u32> starts{
        0x800CEF40, 0x800CEF54, 0x800CEF6C, 0x800CEF7C, 0x800CEF84, 0x800CEF94, 0x800CEFA4, 0x800CEFAC, 0x800CEFC8,
        0x800CEFD0, 0x800CEFE0, 0x800CEFF0, 0x800CF070, 0x800CF084, 0x800CF09C, 0x800CF0AC, 0x800CF0B4, 0x800CF0C4,
        0x800CF0D4, 0x800CF0DC, 0x800CF0F8, 0x800CF100, 0x800CF110, 0x800CF120, 0x800CF19C, 0x800CF1B0, 0x800CF1C8,
        0x800CF1D8, 0x800CF1E0, 0x800CF1F0, 0x800CF200, 0x800CF208, 0x800CF224, 0x800CF22C, 0x800CF23C, 0x800CF244,
        0x800CF24C, 0x800CF254, 0x800CF260, 0x800CF264};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// ---- State, callbacks, message level, names, forwarders ----

TEST(CdLibraryState, GettersReadTheLibrarysBytes)
{
    GameMachine g;
    g.put_word(kCdLastStatus, 0xAB12345E);
    g.put_bytes(kCdMode, "\xA0\x1B");  // the mode, then the command
    struct Case {
        u32 routine, v0;
    } cases[] = {{kCdGetStatus, 0x5E}, {kCdGetMode, 0xA0}, {kCdGetCommand, 0x1B}, {kCdGetSetlocAddress, kCdLastSetloc}};
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(c.routine), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << std::hex << c.routine;
    }
}

// Each setter returns the word before it and keeps a0; the same argument again returns it.
TEST(CdLibraryState, SettersReturnTheWordBefore)
{
    GameMachine g;
    for (u32 word : {kCdDebugLevel, kCdSyncCallback, kCdReadyCallback}) {
        const u32 setter = word == kCdDebugLevel ? kCdSetDebugLevel : word == kCdSyncCallback ? kCdSetSyncCallback
                                                                                               : kCdSetReadyCallback;
        g.put_word(word, 0x11223344);
        for (const auto& [a0, before] : {std::pair<u32, u32>{0x800C1000, 0x11223344}, {0x800C1000, 0x800C1000}, {0, 0x800C1000}}) {
            ASSERT_EQ(g.call(setter, {a0}), End::Returned);
            EXPECT_EQ(g.r[kV0], before);
            EXPECT_EQ(g.word(word), a0);
        }
    }
}

// The names by the low byte: the table's word below 28 (7 for states), else the unknown name.
TEST(CdLibraryState, NamesComeFromTheTablesByTheLowByte)
{
    GameMachine g;
    struct Case {
        u32 routine, a0, v0;
    } cases[] = {
        {kCdCommandName, 0, cd_command_name_address(0)},
        {kCdCommandName, 27, cd_command_name_address(27)},
        {kCdCommandName, 28, kCdUnknownName},
        {kCdCommandName, 0x101, cd_command_name_address(1)},
        {kCdCommandName, 0x11C, kCdUnknownName},
        {kCdCommandName, 15, kCdPlaceholderName},
        {kCdStateName, 6, cd_state_name_address(6)},
        {kCdStateName, 7, kCdUnknownName},
        {kCdStateName, 0xFF05, cd_state_name_address(5)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(c.routine, {c.a0}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << std::hex << c.routine << " " << c.a0;
    }
    EXPECT_EQ(g.text(cd_command_name_address(27)), "ReadS");
    EXPECT_EQ(g.text(kCdUnknownName), kCdUnknownNameValue);
}

// The forwarders pass a0-a3 to their wait and return its v0, with ra kept in their frame.
TEST(CdLibraryState, TheWaitForwardersPassEverythingOn)
{
    GameMachine g;
    for (const auto& [forwarder, wait] : {std::pair<u32, u32>{kCdSyncWaitEntry, kCdSyncWait}, {kCdReadyWaitEntry, kCdReadyWait}}) {
        g.record_calls(wait, 0, 0x55);
        ASSERT_EQ(g.call(forwarder, {1, kBuffer, 3, 4}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0x55u);
        const auto& calls = g.calls_of(wait);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(std::vector<u32>(calls[0].a, calls[0].a + 4), (std::vector<u32>{1, kBuffer, 3, 4}));
        EXPECT_EQ(calls[0].ra, forwarder + 16);
        EXPECT_EQ(g.word(kStack - 24 + 16), kSentinel) << "ra in the frame";
        g.forget_calls();
    }
}

} // namespace
