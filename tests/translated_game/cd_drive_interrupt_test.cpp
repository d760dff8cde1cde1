// The CD drive engine's interrupt handler against a scripted controller: every cause with
// its states, result buffers, event bits, status copy and register accesses; the cause
// settling between reads; response lengths below and above eight bytes; the shell-open
// count; the messages of a disk error and of an unknown cause; and the jump through the
// game's table of cause handlers.
#include <gtest/gtest.h>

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

constexpr u32 kV0 = 2, kS0 = 16, kS1 = 17, kSp = 29;
constexpr u8 kUntouched = 0x77;
const std::string kFilled(8, '\xEE');

// A machine with the engine's states and buffers set to values no handler writes.
void prime(GameMachine& g, u32 command, u32 last_status)
{
    set_cd_states(g, {kUntouched, kUntouched, kUntouched});
    for (u32 buffer : {kCdSyncResult, kCdReadyResult, kCdEndResult})
        g.put_bytes(buffer, kFilled);
    g.put_bytes(kCdCommand, std::string(1, static_cast<char>(command)));
    g.put_word(kCdLastStatus, last_status);
    g.put_word(kCdLastResponse1, 0x99);
    g.put_word(kCdShellOpenCount, 0);
    g.put_word(kCdDebugLevel, 0);
    g.m.forget_log();
}

std::vector<Access> writes_of(const ScriptedDrive& d)
{
    std::vector<Access> out;
    for (const Access& a : d.log)
        if (a.kind == 'W')
            out.push_back(a);
    return out;
}

// The handler's own writes before a cause handler: index 1, then the acknowledge.
const std::vector<Access> kAcknowledged{
    {'W', 0, 0, 1}, {'W', 0, 1, 1}, {'W', 3, 1, 7}, {'W', 2, 1, 7}};

std::string padded(const std::vector<u8>& response)
{
    std::string out(response.begin(), response.end());
    out.resize(8, '\0');
    return out;
}

TEST(CdInterruptHandler, NoCausePendingReadsTheFlagsOnceAndChangesNothing)
{
    GameMachine g;
    prime(g, kCmdGetStat, 0x02);
    ScriptedDrive d;
    d.flags = {0};
    g.r[kS0] = 0x5050;
    g.r[kS1] = 0x5151;
    ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(d.log, (std::vector<Access>{{'W', 0, 0, 1}, {'R', 3, 1, 0xE0}}));
    EXPECT_EQ(cd_states(g), (CdStates{kUntouched, kUntouched, kUntouched}));
    EXPECT_EQ(g.word(kCdLastStatus), 0x02u);
    EXPECT_EQ(g.r[kS0], 0x5050u);
    EXPECT_EQ(g.r[kS1], 0x5151u);
    EXPECT_EQ(g.r[kSp], kStack);
}

// Every cause: what it records, where the response goes, what it returns, and that the
// status copy follows the acknowledge table.
TEST(CdInterruptHandler, EachCauseRecordsItsEventAndReturnsItsBits)
{
    struct Case {
        const char* what;
        u32 command;
        u8 cause;
        std::vector<u8> response;
        u32 v0;
        CdStates states;
        bool sync_result, ready_result, end_result;
        bool status_copied;
    } cases[] = {
        {"acknowledge, a completion to come", kCmdInit, 3, {0x02}, 1, {3, kUntouched, kUntouched}, true, false, false, true},
        {"acknowledge, no second response", kCmdGetStat, 3, {0x02}, 2, {2, kUntouched, kUntouched}, true, false, false, true},
        {"acknowledge with the error bit", kCmdGetStat, 3, {0x03, 0x20}, 2, {5, kUntouched, kUntouched}, true, false, false, true},
        {"acknowledge with the seek-error bit", kCmdInit, 3, {0x06}, 2, {5, kUntouched, kUntouched}, true, false, false, true},
        {"acknowledge of a command whose first byte is no status", kCmdGetlocL, 3,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 2, {2, kUntouched, kUntouched}, true, false, false, false},
        {"complete", kCmdInit, 2, {0x02}, 2, {2, kUntouched, kUntouched}, true, false, false, true},
        {"complete with an ID error", kCmdSeekL, 2, {0x0A, 0x40}, 2, {5, kUntouched, kUntouched}, true, false, false, true},
        {"data ready", kCmdReadN, 1, {0x22}, 4, {kUntouched, 1, kUntouched}, false, true, false, true},
        {"data ready, one byte with error bits", kCmdReadN, 1, {0x23}, 4, {kUntouched, 1, kUntouched}, false, true, false, true},
        {"data ready, two bytes with error bits", kCmdReadN, 1, {0x23, 0x80}, 4, {kUntouched, 5, kUntouched}, false, true, false, true},
        {"data end", kCmdPlay, 4, {0x80, 0x01}, 4, {kUntouched, 4, 4}, false, true, true, true},
        {"disk error", kCmdReadN, 5, {0x11, 0x08}, 6, {5, 5, kUntouched}, true, true, false, true},
        {"cause 6", kCmdReadN, 6, {0x22, 0x05}, 0, {kUntouched, kUntouched, kUntouched}, false, false, false, true},
        {"cause 7", kCmdGetStat, 7, {0x02}, 0, {kUntouched, kUntouched, kUntouched}, false, false, false, true},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prime(g, c.command, 0x02);
        ScriptedDrive d;
        d.flags = {c.cause, c.cause};
        d.response = c.response;
        ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(cd_states(g), c.states);
        const std::string response = padded(c.response);
        EXPECT_EQ(cd_result(g, kCdSyncResult), c.sync_result ? response : kFilled);
        EXPECT_EQ(cd_result(g, kCdReadyResult), c.ready_result ? response : kFilled);
        EXPECT_EQ(cd_result(g, kCdEndResult), c.end_result ? response : kFilled);
        EXPECT_EQ(g.word(kCdLastStatus), c.status_copied ? c.response[0] : 0x02u);
        EXPECT_EQ(g.word(kCdLastResponse1), c.status_copied ? (c.response.size() > 1 ? c.response[1] : 0u) : 0x99u);
        std::vector<Access> writes = kAcknowledged;
        if (c.cause == 1) {
            // Index 0 and the request register cleared after a data-ready event.
            writes.push_back({'W', 0, 1, 0});
            writes.push_back({'W', 3, 0, 0});
        }
        EXPECT_EQ(writes_of(d), writes);
        EXPECT_EQ(d.response_left(), 0u);
        // The messages: a disk error's text; an unknown cause's text and its number.
        const auto puts = g.m.calls_to(kPutsStub);
        const auto printf = g.m.calls_to(kPrintfStub);
        if (c.cause == 5) {
            ASSERT_EQ(puts.size(), 1u);
            EXPECT_EQ(puts[0].a[0], kCdDiskErrorText);
            EXPECT_TRUE(printf.empty()) << "no details at message level 0";
        } else if (c.cause > 5) {
            ASSERT_EQ(puts.size(), 1u);
            EXPECT_EQ(puts[0].a[0], kCdUnknownCauseText);
            ASSERT_EQ(printf.size(), 1u);
            EXPECT_EQ(printf[0].a[0], kCdUnknownCauseFormat);
            EXPECT_EQ(printf[0].a[1], c.cause);
        } else {
            EXPECT_TRUE(puts.empty());
            EXPECT_TRUE(printf.empty());
        }
    }
}

// A disk error at message level 1 prints the command's name and both status words.
TEST(CdInterruptHandler, ADiskErrorAtLevelOnePrintsTheCommandAndStatus)
{
    GameMachine g;
    prime(g, kCmdSeekL, 0x02);
    g.put_word(kCdDebugLevel, 1);
    ScriptedDrive d;
    d.flags = {5, 5};
    d.response = {0x15, 0x04};
    ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
    const auto printf = g.m.calls_to(kPrintfStub);
    ASSERT_EQ(printf.size(), 1u);
    EXPECT_EQ(printf[0].a[0], kCdDiskErrorFormat);
    EXPECT_EQ(printf[0].a[1], cd_command_name_address(kCmdSeekL));
    EXPECT_EQ(printf[0].a[2], 0x15u);
    EXPECT_EQ(printf[0].a[3], 0x04u);
    EXPECT_EQ(g.word(kCdShellOpenCount), 1u) << "the shell bit came up";
}

// The cause is the first of a pair of reads that agree: the stored one against the next,
// and after a difference a fresh one against the one after it. A cause that settles at 0
// is reported as unknown.
TEST(CdInterruptHandler, TheCauseSettlesOnTwoReadsThatAgree)
{
    struct Case {
        std::vector<u8> flags;
        u32 reads;
        u32 v0;
        CdStates states;
    } cases[] = {
        {{3, 3}, 2, 2, {2, kUntouched, kUntouched}},
        {{3, 1, 2, 2}, 4, 2, {2, kUntouched, kUntouched}},   // settles at complete
        {{2, 3, 1, 1}, 4, 4, {kUntouched, 1, kUntouched}},   // at data ready
        {{1, 2, 3, 4, 5, 5}, 6, 6, {5, 5, kUntouched}},      // at the disk error
        {{3, 0, 0}, 4, 0, {kUntouched, kUntouched, kUntouched}},  // at none: unknown
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.flags));
        prime(g, kCmdGetStat, 0x02);
        ScriptedDrive d;
        d.flags = c.flags;
        d.response = {0x02};
        ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
        EXPECT_EQ(d.flag_reads(), c.reads);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(cd_states(g), c.states);
        if (c.v0 == 0) {
            ASSERT_EQ(g.m.calls_to(kPrintfStub).size(), 1u);
            EXPECT_EQ(g.m.calls_to(kPrintfStub)[0].a[1], 0u) << "the settled cause";
        }
    }
}

// At most eight response bytes are taken (the rest stays in the controller); fewer are
// padded with zeros, and all eight go to the result buffer.
TEST(CdInterruptHandler, ResponsesAreCutAtEightAndPaddedWithZeros)
{
    struct Case {
        std::vector<u8> response;
        size_t left;
    } cases[] = {
        {{}, 0},
        {{0x02}, 0},
        {{0x02, 0x11, 0x22}, 0},
        {{0x02, 1, 2, 3, 4, 5, 6, 7}, 0},
        {{0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 2},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response.size());
        prime(g, kCmdGetStat, 0x02);
        ScriptedDrive d;
        d.flags = {3, 3};
        d.response = c.response;
        ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
        std::vector<u8> taken(c.response.begin(), c.response.begin() + std::min<size_t>(8, c.response.size()));
        EXPECT_EQ(cd_result(g, kCdSyncResult), padded(taken));
        EXPECT_EQ(d.response_left(), c.left);
        EXPECT_EQ(g.word(kCdLastStatus), c.response.empty() ? 0u : c.response[0]);
    }
}

// Only a change of the shell bit from 0 to 1 between two status-carrying interrupts counts.
TEST(CdInterruptHandler, TheShellOpenCountFollowsTheBitComingUp)
{
    struct Case {
        u32 old_status;
        u8 status;
        u32 count;
    } cases[] = {{0x02, 0x12, 1}, {0x12, 0x12, 0}, {0x12, 0x02, 0}, {0x00, 0x10, 1}, {0x02, 0x02, 0}};
    GameMachine g;
    for (const Case& c : cases) {
        prime(g, kCmdGetStat, c.old_status);
        ScriptedDrive d;
        d.flags = {3, 3};
        d.response = {c.status};
        ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
        EXPECT_EQ(g.word(kCdShellOpenCount), c.count) << std::hex << c.old_status << " -> " << int(c.status);
    }
    // An acknowledge whose status does not count leaves the count too.
    prime(g, kCmdGetlocL, 0x02);
    ScriptedDrive d;
    d.flags = {3, 3};
    d.response = {0x12};
    ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
    EXPECT_EQ(g.word(kCdShellOpenCount), 0u);
}

// The cause handler is the one the game's table names: with the table's complete entry
// pointing at the acknowledge handler, a completion is taken as an acknowledge.
TEST(CdInterruptHandler, TheCauseHandlerIsTakenFromTheGameTable)
{
    GameImage image = GameImage::standard();
    image.word(kCdCauseTable + 4 * (2 - 1), kCdCauseAcknowledge);
    GameMachine g(image);
    prime(g, kCmdInit, 0x02);
    ScriptedDrive d;
    d.flags = {2, 2};
    d.response = {0x02};
    ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(cd_states(g).sync, 3) << "the acknowledge's state for Init";
    EXPECT_EQ(g.m.calls_to(kCdCauseAcknowledge).size(), 1u);
    EXPECT_TRUE(g.m.calls_to(kCdCauseComplete).empty());
}

} // namespace

namespace {

// With the pointer words at RAM bytes the paths are plain instructions: with loads untimed,
// each costs its blocks' instructions less its loads.
TEST(CdInterruptHandler, ItsPathsCostTheirBlocks)
{
    constexpr u32 kRegs = 0x80100300;  // four bytes: index/status, response, enable, flags
    struct Case {
        const char* what;
        u8 flags;
        u64 cycles;
    } cases[] = {
        // The entry (the pointers, the flags) and the exit (three registers back).
        {"no cause", 0, instructions_of({{0x800CF4A0, 0x800CF4EC}, {0x800CFA00, 0x800CFA18}}) - 6},
        // A completion with no response byte: the cause settled at once, no response, the
        // eight bytes zeroed, the acknowledge, the status copy, the table's jump, the state
        // and the copy to the sync buffer, the exit.
        {"complete", 2,
         instructions_of({{0x800CF4A0, 0x800CF4F4}, {0x800CF504, 0x800CF53C}, {0x800CF560, 0x800CF56C},
                          {0x800CF588, 0x800CF5CC}, {0x800CF5F4, 0x800CF620}, {0x800CF638, 0x800CF66C},
                          {0x800CF6C8, 0x800CF6F8}, {0x800CF7F8, 0x800CF800}, {0x800CF804, 0x800CF824},
                          {0x800CF83C, 0x800CF844}, {0x800CFA00, 0x800CFA18}}) +
             8 * instructions_of({{0x800CF56C, 0x800CF588}}) + 8 * instructions_of({{0x800CF824, 0x800CF83C}}) -
             (3 + 1 + 2 + 2 + 4 + 2 + 2 + 1 + 1 + 1 + 8 + 3)},
    };
    GameMachine g;
    for (u32 i = 0; i < 4; ++i)
        g.put_word(kCdRegPtr0 + 4 * i, kRegs + i);
    g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int warm = 0; warm < 2; ++warm) {
            prime(g, kCmdInit, 0x02);
            g.put_bytes(kRegs, std::string{0, 0, 0, static_cast<char>(c.flags)});
            ASSERT_EQ(g.call(kCdIrqHandler), End::Returned);
        }
        EXPECT_EQ(g.cycles(), c.cycles);
    }
    EXPECT_EQ(cd_states(g).sync, 2);
}

// An interrupt at any block start of the handler and its cause handlers leaves what the run
// without it left.
TEST(CdInterruptHandler, EveryBlockStartResumes)
{
    struct Case {
        u32 command;
        std::vector<u8> flags, response;
        u32 level;
    } cases[] = {
        {kCmdInit, {3, 3}, {0x02}, 0},
        {kCmdGetStat, {3, 1, 3, 3}, {0x03, 0x20}, 0},
        {kCmdGetStat, {3, 3}, {0x12}, 0},
        {kCmdGetStat, {3, 3}, {0x02}, 0},
        {kCmdInit, {2, 2}, {0x06}, 0},
        {kCmdReadN, {1, 1}, {0x23}, 0},
        {kCmdReadN, {1, 1}, {0x23, 0x80, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {kCmdPlay, {4, 4}, {0x80}, 0},
        {kCmdReadN, {5, 5}, {0x11, 0x08}, 1},
        {kCmdReadN, {6, 6}, {0x02}, 0},
        {kCmdGetStat, {0}, {}, 0},
    };
    GameMachine g;
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        prime(g, c.command, 0x02);
        g.put_word(kCdDebugLevel, c.level);
        ScriptedDrive d;
        d.flags = c.flags;
        d.response = c.response;
        const End end = g.call(kCdIrqHandler);
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]);
        left += g.bytes(kCdSyncState, 3) + cd_result(g, kCdSyncResult) + cd_result(g, kCdReadyResult) +
                cd_result(g, kCdEndResult) + g.bytes(kCdLastStatus, 12);
        for (const Access& a : d.log)
            left += testing::PrintToString(a);
        return left;
    };
    const std::vector<u32> starts{
        0x800CF4EC, 0x800CF4F4, 0x800CF504, 0x800CF518, 0x800CF51C, 0x800CF53C, 0x800CF560, 0x800CF564, 0x800CF56C,
        0x800CF574, 0x800CF588, 0x800CF5CC, 0x800CF5F4, 0x800CF60C, 0x800CF620, 0x800CF638, 0x800CF658, 0x800CF66C,
        0x800CF67C, 0x800CF690, 0x800CF6C8, 0x800CF6E0, 0x800CF700, 0x800CF71C, 0x800CF724, 0x800CF73C, 0x800CF744,
        0x800CF76C, 0x800CF788, 0x800CF790, 0x800CF7A8, 0x800CF7B0, 0x800CF7D0, 0x800CF7D8, 0x800CF7F0, 0x800CF800,
        0x800CF804, 0x800CF81C, 0x800CF824, 0x800CF83C, 0x800CF84C, 0x800CF858, 0x800CF85C, 0x800CF864, 0x800CF868,
        0x800CF880, 0x800CF888, 0x800CF8A0, 0x800CF8FC, 0x800CF900, 0x800CF918, 0x800CF928, 0x800CF930, 0x800CF948,
        0x800CF984, 0x800CF988, 0x800CF9A0, 0x800CF9B0, 0x800CF9B8, 0x800CF9D0, 0x800CF9D8, 0x800CF9E8, 0x800CF9FC,
        0x800CFA00};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
