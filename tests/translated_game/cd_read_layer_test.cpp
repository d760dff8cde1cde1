// The CD read layer: the DMA wait's results in both modes, its shared time-out words and
// both of its limits at their edges (the deadline against the count, the passes against
// 0x3C0000) with the time-out's report and flush, a pass's cost in guest cycles and every
// block start resumed; the sector transfer's register writes in order with a scripted
// drive's words in RAM; the setting word and the end-of-read callback's swap; and the
// multi-sector read against doubles of the drive library's commands and transfer: the
// request's sector sizes, mode command and pause, the data callback's sectors, header
// check, restarts and end (2 or 5 to the end-of-read callback), the sync's stall and time
// limits, and the shell open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "tests/translated_game/cd_drive_data.h"
#include "tests/translated_game/cd_rig.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
constexpr u32 kFailed = 0xFFFFFFFF;
constexpr u32 kChannelControl = 0x80100400;  // DMA channel 3's control word laid in RAM
constexpr u32 kNever = 0;

// A DMA wait case: the counts the vertical-sync calls return in turn (the last repeats), the
// call at which the channel goes idle, the call at which an interrupt-time command set the
// pass counter anew (to `polls_set`).
struct WaitCase {
    const char* what;
    u32 mode;
    bool busy;
    std::vector<u32> counts;
    u32 idle_at, polls_at, polls_set;
    u32 v0, polls;
};

constexpr u32 kStart = 1000;
const WaitCase kWaitCases[] = {
    {"tested idle", 1, false, {kStart}, kNever, kNever, 0, 0, 1},
    {"tested busy", 1, true, {kStart}, kNever, kNever, 0, 1, 1},
    {"waited for", 0, true, {kStart}, 4, kNever, 0, 0, 3},
    {"the count at the deadline", 0, true, {kStart, kStart + kCdWaitBlanks}, 3, kNever, 0, 0, 2},
    {"the count past the deadline", 0, true, {kStart, kStart, kStart + kCdWaitBlanks + 1}, kNever, kNever, 0,
     kFailed, 1},
    {"the passes at the limit", 0, true, {kStart}, 2, 2, kCdWaitPassLimit, 0, kCdWaitPassLimit + 1},
    {"the passes past the limit", 0, true, {kStart}, kNever, 2, kCdWaitPassLimit + 1, kFailed,
     kCdWaitPassLimit + 2},
};

class CdDmaWait : public ::testing::Test {
protected:
    CdDmaWait()
    {
        g.put_word(kCdDma3ControlPtr, kChannelControl);
        g.record_calls(kCdDriveReset);
        g.record_calls(kPutsStub);
        g.record_calls(kPrintfStub, 1);
    }

    // The case's doubles and state; the wait called.
    End run(const WaitCase& c)
    {
        calls = 0;
        g.m.stand_in(kVsync, answering([this, &c] {
            ++calls;
            if (calls == c.idle_at)
                g.put_word(kChannelControl, 0);
            if (calls == c.polls_at)
                g.put_word(kCdWaitPolls, c.polls_set);
            return c.counts[std::min<size_t>(calls - 1, c.counts.size() - 1)];
        }));
        g.put_word(kChannelControl, c.busy ? kCdDmaStartToMemory : 0);
        g.put_bytes(kCdSyncState, bytes_of({3, 1, 0}));
        g.put_bytes(kCdCommand, bytes_of({kCmdPause}));
        g.forget_calls();
        return g.call(kCdDmaWaitBody, {c.mode});
    }

    GameMachine g;
    u32 calls = 0;
};

TEST_F(CdDmaWait, ReturnsWhatTheChannelAndItsLimitsSay)
{
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(c), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(g.word(kCdWaitDeadline), kStart + kCdWaitBlanks);
        EXPECT_EQ(g.word(kCdWaitPolls), c.polls);
        EXPECT_EQ(g.word(kCdWaitName), kCdDmaWaitName);
        const bool timed_out = c.v0 == kFailed;
        ASSERT_EQ(g.calls_of(kPrintfStub).size(), timed_out ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kCdDriveReset).size(), timed_out ? 1u : 0u);
        if (timed_out) {
            // The text, then the line with the wait's name, the last command's and both states'
            // names (the ready state's in the frame's sp+16), then the flush.
            ASSERT_EQ(g.calls_of(kPutsStub).size(), 1u);
            EXPECT_EQ(g.calls_of(kPutsStub)[0].a[0], kCdTimeOutText);
            const auto& line = g.calls_of(kPrintfStub)[0];
            EXPECT_EQ(line.a[0], kCdTimeOutFormat);
            EXPECT_EQ(line.a[1], kCdDmaWaitName);
            EXPECT_EQ(line.a[2], cd_command_name_address(kCmdPause));
            EXPECT_EQ(line.a[3], cd_state_name_address(3));
            EXPECT_EQ(line.stack, std::vector<u32>{cd_state_name_address(1)});
            EXPECT_EQ(g.m.sequence_of({kPutsStub, kPrintfStub, kCdDriveReset}),
                      (std::vector<u32>{kPutsStub, kPrintfStub, kCdDriveReset}));
        } else {
            EXPECT_TRUE(g.calls_of(kPutsStub).empty());
        }
    }
}

// A pass costs its blocks less its four loads (the deadline, the counter, the control
// word's pointer and the control word): ten more passes cost ten passes.
TEST_F(CdDmaWait, APassCostsItsBlocks)
{
    const u64 pass = instructions_of({{0x800D08A4, 0x800D08D8}, {0x800D095C, 0x800D0990}}) - 4;
    g.time_loads(false);
    u64 cycles[2] = {};
    for (u32 idle_at : {3u, 3u, 13u}) {
        const WaitCase c{"passes", 0, true, {kStart}, idle_at, kNever, 0, 0, idle_at - 1};
        ASSERT_EQ(run(c), End::Returned);
        EXPECT_EQ(g.word(kCdWaitPolls), idle_at - 1);
        cycles[idle_at == 3 ? 0 : 1] = g.cycles();
    }
    EXPECT_EQ(cycles[1] - cycles[0], 10 * pass);
}

// An interrupt at any block start of the wait leaves what the run without it left.
TEST_F(CdDmaWait, EveryBlockStartResumes)
{
    const auto resumed = [&](size_t i) {
        const End end = run(kWaitCases[i]);
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) +
                           g.bytes(kCdWaitDeadline, 12);
        for (u32 at : g.m.sequence_of({kPutsStub, kPrintfStub, kCdDriveReset}))
            left += " " + std::to_string(at);
        return left;
    };
    const std::vector<u32> starts{0x800D0868, kCdDmaWaitPass, 0x800D08AC, 0x800D08C0, 0x800D08D8,
                                  0x800D08E4, kCdDmaWaitTimeOut, 0x800D094C, 0x800D0954, kCdDmaWaitGoOn,
                                  kCdDmaWaitTest, 0x800D0968, 0x800D0988, 0x800D0990, 0x800D0994};
    EXPECT_EQ(check_resumes(g, starts, std::size(kWaitCases), resumed), std::vector<u32>{});
}

// The words of the sector the drive holds into RAM by channel 3: the drive asked for them,
// the bus and the common delay set, channel 3 enabled, given the destination and one block
// of the words, started once the FIFO has data and waited for; the delay back. Every word
// and nothing past them.
TEST(CdSectorTransfer, MovesTheDrivesWordsIntoRamByChannel3)
{
    constexpr u32 kDest = 0x80110000;
    struct Case {
        const char* what;
        u32 words;
    } cases[] = {{"a header", 3}, {"a data sector", 512}, {"a whole sector", 585}, {"one word", 1}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.m.fill(kDest, 4 * c.words + 16, 0xA5);
        ScriptedDrive d;
        for (u32 i = 0; i < c.words; ++i)
            d.data.push_back(0x01000193u * (i + 1) ^ c.words);
        const u32 dpcr = psx_read_word(0x1F8010F0);
        g.m.forget_log();
        ASSERT_EQ(g.call(kCdSectorTransfer, {kDest, c.words}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(d.data_left(), 0u);
        for (u32 i = 0; i < c.words; ++i)
            ASSERT_EQ(g.word(kDest + 4 * i), d.data[i]) << "word " << i;
        EXPECT_EQ(g.bytes(kDest + 4 * c.words, 4), std::string(4, '\xA5'));
        std::vector<DeviceWrite> others;
        for (const DeviceWrite& w : g.device_writes())
            if ((w.address & ~3u) != 0x1F801800)
                others.push_back(w);
        EXPECT_EQ(others, (std::vector<DeviceWrite>{{0x1F801018, kCdBusConfigTransfer, 4},
                                                    {0x1F801020, kCdDelayTransfer, 4},
                                                    {0x1F8010F0, dpcr | kCdDpcrChannel3, 4},
                                                    {0x1F8010B0, kDest, 4},
                                                    {0x1F8010B4, c.words | kCdDmaOneBlock, 4},
                                                    {0x1F8010B8, kCdDmaStartToMemory, 4},
                                                    {0x1F801020, kCdDelayIdle, 4}}));
        // Index 0, the data wanted, then the status polled until the FIFO had data.
        ASSERT_GE(d.log.size(), 3u);
        EXPECT_EQ(d.log[0], (ScriptedDrive::Access{'W', 0, 0, 0}));
        EXPECT_EQ(d.log[1], (ScriptedDrive::Access{'W', 3, 0, 0x80}));
        EXPECT_EQ(d.log[2].kind, 'R');
        EXPECT_EQ(d.log[2].reg, 0u);
    }
}

// The setting word takes a0 and leaves v0; the end-of-read callback's swap returns the one
// before.
TEST(CdReadLayerWords, TheSettingWordAndTheReadCallbackSwap)
{
    GameMachine g;
    g.put_word(kCdSettingWord, 0);
    g.r[kV0] = 0x1234;
    ASSERT_EQ(g.call(kCdSetSettingWord, {0xCAFEF00D}), End::Returned);
    EXPECT_EQ(g.word(kCdSettingWord), 0xCAFEF00Du);
    EXPECT_EQ(g.r[kV0], 0x1234u);

    const u32 callbacks[] = {0x80101000, 0, 0x800CED04};
    g.put_word(kCdReadCallback, 0x80100F00);
    u32 before = 0x80100F00;
    for (u32 callback : callbacks) {
        ASSERT_EQ(g.call(kCdSetReadCallback, {callback}), End::Returned);
        EXPECT_EQ(g.r[kV0], before);
        EXPECT_EQ(g.word(kCdReadCallback), callback);
        before = callback;
    }
}

// ---- The multi-sector read ----

constexpr u32 kReadBase = 0x80110000;
constexpr u32 kReadCallbackAt = 0x80160000;
constexpr u32 kSavedSync = 0x80160100, kSavedReady = 0x80160200;
constexpr u32 kFirstSector = 1000;  // where the last position points

u32 bcd(u32 v)
{
    return (v / 10) << 4 | v % 10;
}

std::string position_bytes(u32 sector)
{
    const u32 n = sector + 150;
    return bytes_of({static_cast<int>(bcd(n / 4500)), static_cast<int>(bcd(n / 75 % 60)), static_cast<int>(bcd(n % 75))});
}

// The read's doubles: the vertical-sync count a case sets, the drive library's commands
// (accepted unless a case refuses one), the transfer writing the header of the sector the
// drive holds (or a case's wrong one) and a pattern for the data, the interface reset, the
// data side's poll and the end-of-read callback recorded.
class CdRead : public ::testing::Test {
protected:
    CdRead()
    {
        g.m.stand_in(kVsync, answering([this] { return blanks; }));
        for (u32 retry : {kCdRetry, kCdRetryNoWait, kCdRetryComplete})
            g.record_calls(retry, 0, 1, [this](CPUState* ctx) {
                if (ctx->gpr[4] == refused)
                    ctx->gpr[2] = 0;
            });
        g.record_calls(kCdTransfer, 0, 1, [this](CPUState* ctx) {
            if (ctx->gpr[5] == 3)
                g.put_bytes(ctx->gpr[4], position_bytes(on_disc + wrong) + std::string(9, '\x11'));
            else
                g.m.fill(ctx->gpr[4], 4 * ctx->gpr[5], static_cast<u8>(0x40 + on_disc));
        });
        g.record_calls(kCdInterfaceReset);
        g.record_calls(kPutsStub);
        g.record_calls(kCdReadyWaitEntry);
        g.record_calls(kReadCallbackAt);
        g.put_word(kCdReadCallback, kReadCallbackAt);
        g.put_bytes(kCdLastSetloc, position_bytes(kFirstSector));
        g.put_word(kCdLastStatus, 0x02);
        g.put_bytes(kCdMode, std::string(1, '\0'));
        g.put_word(kCdSyncCallback, kSavedSync);
        g.put_word(kCdReadyCallback, kSavedReady);
    }

    u32 request(u32 count, u32 mode)
    {
        EXPECT_EQ(g.call(kCdReadRequest, {count, kReadBase, mode}), End::Returned);
        return g.r[kV0];
    }
    // A data event of `kind` for the sector the drive holds.
    void event(u32 kind)
    {
        ASSERT_EQ(g.call(kCdReadData, {0xF00 | kind, kCdReadyResult}), End::Returned);
        ++on_disc;
    }
    std::vector<u32> commands(u32 retry) const
    {
        std::vector<u32> out;
        for (const auto& c : g.calls_of(retry))
            out.push_back(c.a[0]);
        return out;
    }

    GameMachine g;
    u32 blanks = 100;
    u32 refused = 0xFF;
    u32 on_disc = kFirstSector;
    u32 wrong = 0;
};

// The sector size from the mode, the mode command only when the drive's differs (with 0x20
// always set), a busy drive paused first; the read command issued, the count set, the data
// callback in its slot and the slots' values kept.
TEST_F(CdRead, TheRequestSetsTheSectorSizeAndStarts)
{
    struct Case {
        u32 mode, drive_mode, status, count;
        u32 words;
        bool setmode, pause;
        u32 v0;
    } cases[] = {
        {0x00, 0x00, 0x02, 3, 512, true, false, 1},
        {0x20, 0x20, 0x02, 3, 585, false, false, 1},
        {0x10, 0x00, 0x02, 3, 582, true, false, 1},
        {0x30, 0x30, 0x02, 3, 582, false, false, 1},
        {0x80, 0xA0, 0x22, 3, 512, false, true, 1},
        {0x00, 0x00, 0x42, 1, 512, true, true, 1},
        {0x00, 0x20, 0x82, 0, 512, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        g.forget_calls();
        g.put_bytes(kCdMode, std::string(1, static_cast<char>(c.drive_mode)));
        g.put_word(kCdLastStatus, c.status);
        g.put_word(kCdSyncCallback, kSavedSync);
        g.put_word(kCdReadyCallback, kSavedReady);
        EXPECT_EQ(request(c.count, c.mode), c.v0);
        EXPECT_EQ(g.word(kCdReadSectorWords), c.words);
        EXPECT_EQ(g.word(kCdReadMode), c.mode | kCdReadWholeSector);
        EXPECT_EQ(g.word(kCdReadTotal), c.count);
        EXPECT_EQ(g.word(kCdReadRemaining), c.count);
        EXPECT_EQ(g.word(kCdReadDest), kReadBase);
        EXPECT_EQ(g.word(kCdReadStartTime), blanks);
        EXPECT_EQ(g.word(kCdReadNextSector), kFirstSector);
        EXPECT_EQ(g.word(kCdReadSavedSync), kSavedSync);
        EXPECT_EQ(g.word(kCdReadSavedReady), kSavedReady);
        EXPECT_EQ(g.word(kCdReadyCallback), kCdReadData);
        EXPECT_EQ(g.word(kCdSyncCallback), 0u);
        EXPECT_EQ(commands(kCdRetryComplete), c.pause ? std::vector<u32>{kCdCmdPause} : std::vector<u32>{});
        EXPECT_EQ(commands(kCdRetry), c.setmode ? std::vector<u32>{kCdCmdSetmode} : std::vector<u32>{});
        EXPECT_EQ(commands(kCdRetryNoWait), std::vector<u32>{kCdCmdReadN}) << "the read issued, a count of 0 too";
    }
}

// The data events of a read: what each sector's transfers are, how the read ends and what
// the end-of-read callback hears.
TEST_F(CdRead, TheDataCallbackMovesSectorsAndEndsTheRead)
{
    struct Case {
        const char* what;
        u32 count, mode;
        std::vector<u32> kinds;
        u32 wrong_at;           // the event whose header names another sector (0: none)
        u32 late_at;            // the event after which the count is past the limit (0: never)
        u32 transfers;          // calls of the transfer
        u32 restarts;           // restart messages
        std::vector<u32> told;  // what the end-of-read callback heard
        u32 remaining;
    } cases[] = {
        {"two sectors", 2, 0x00, {1, 1}, 0, 0, 4, 0, {2}, 0},
        {"whole sectors", 2, 0x20, {1, 1}, 0, 0, 2, 0, {2}, 0},
        {"no sectors", 0, 0x00, {1}, 0, 0, 0, 0, {2}, 0},
        {"a wrong header", 2, 0x00, {1, 1, 1}, 1, 0, 6, 1, {2}, 0},
        {"a drive error", 2, 0x00, {5, 1, 1}, 0, 0, 4, 1, {2}, 0},
        {"the last sector late", 2, 0x00, {1, 1}, 0, 2, 4, 0, {5}, kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.forget_calls();
        blanks = 100;
        on_disc = kFirstSector;
        g.put_word(kCdSyncCallback, kSavedSync);
        g.put_word(kCdReadyCallback, kSavedReady);
        request(c.count, c.mode);
        for (u32 i = 0; i < c.kinds.size(); ++i) {
            wrong = i + 1 == c.wrong_at ? 7 : 0;
            if (i + 1 == c.late_at)
                blanks = 100 + kCdReadTimeLimit + 1;
            event(c.kinds[i]);
            if (g.word(kCdReadRemaining) == c.count && i + 1 < c.kinds.size())
                on_disc = kFirstSector;  // restarted: the drive reads from the first again
        }
        EXPECT_EQ(g.calls_of(kCdTransfer).size(), c.transfers);
        u32 restarts = 0;
        for (const auto& p : g.calls_of(kPutsStub))
            restarts += p.a[0] == kCdReadRestartText;
        EXPECT_EQ(restarts, c.restarts);
        std::vector<u32> told;
        for (const auto& t : g.calls_of(kReadCallbackAt)) {
            told.push_back(t.a[0]);
            EXPECT_EQ(t.a[1], kCdReadyResult);
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(g.word(kCdReadRemaining), c.remaining);
        if (!c.told.empty()) {
            // Ended: the slots as the request found them, the drive paused.
            EXPECT_EQ(g.word(kCdSyncCallback), kSavedSync);
            EXPECT_EQ(g.word(kCdReadyCallback), kSavedReady);
            EXPECT_EQ(commands(kCdRetry).back(), kCdCmdPause);
        } else {
            EXPECT_EQ(g.word(kCdReadyCallback), kCdReadData);
        }
    }
}

// A 2048-byte read's sectors land one after the other from the base, the header not among
// them; a header naming another sector is reported, its data still moved, and the restart
// begins again at the base with a pause, the position and the mode.
TEST_F(CdRead, ASectorsDataGoesAfterTheLastAndARestartBeginsAgain)
{
    request(3, 0x00);
    g.m.fill(kReadBase, 3 * 2048 + 8, 0x00);
    event(1);
    event(1);
    EXPECT_EQ(g.bytes(kReadBase, 2048), std::string(2048, static_cast<char>(0x40 + kFirstSector)));
    EXPECT_EQ(g.bytes(kReadBase + 2048, 2048), std::string(2048, static_cast<char>(0x41 + kFirstSector)));
    EXPECT_EQ(g.word(kCdReadDest), kReadBase + 2 * 2048);
    g.forget_calls();
    wrong = 3;
    event(1);
    ASSERT_GE(g.calls_of(kPutsStub).size(), 2u);
    EXPECT_EQ(g.calls_of(kPutsStub)[0].a[0], kCdReadHeaderText);
    EXPECT_EQ(g.bytes(kReadBase + 2 * 2048, 2048), std::string(2048, static_cast<char>(0x42 + kFirstSector)))
        << "moved all the same";
    EXPECT_EQ(g.calls_of(kPutsStub)[1].a[0], kCdReadRestartText);
    EXPECT_EQ(commands(kCdRetry), (std::vector<u32>{kCdCmdPause, kCdCmdSetloc, kCdCmdSetmode}));
    EXPECT_EQ(g.calls_of(kCdRetry)[1].a[1], kCdLastSetloc);
    EXPECT_EQ(g.calls_of(kCdInterfaceReset).size(), 1u);
    EXPECT_EQ(g.word(kCdReadDest), kReadBase);
    EXPECT_EQ(g.word(kCdReadRemaining), 3u);
    EXPECT_EQ(g.word(kCdReadNextSector), kFirstSector);
}

// The sync: the sectors to come, a stalled read restarted once (the total its answer), a
// failed one restarted, the time limit -1 without a restart; mode 0 waits for the end; the
// data side polled with the result address at the end.
TEST_F(CdRead, TheSyncReportsRestartsAndTimesOut)
{
    struct Case {
        const char* what;
        u32 mode, remaining, last, now;
        u32 v0, restarts;
    } cases[] = {
        {"reading", 1, 2, 100, 150, 2, 0},
        {"stalled", 1, 2, 100, 161, 3, 1},
        {"at the stall limit", 1, 2, 100, 160, 2, 0},
        {"failed", 1, 0xFFFFFFFF, 100, 120, 3, 1},
        {"done", 1, 0, 100, 120, 0, 0},
        {"past the time limit", 1, 2, 100, 100 + kCdReadTimeLimit + 1, kFailed, 0},
        {"waiting for the end", 0, 0, 100, 120, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blanks = 100;
        request(3, 0x00);
        g.forget_calls();
        g.put_word(kCdReadRemaining, c.remaining);
        g.put_word(kCdReadLastTime, c.last);
        blanks = c.now;
        ASSERT_EQ(g.call(kCdReadSync, {c.mode, 0x80170000}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(commands(kCdRetryNoWait).size(), c.restarts) << "a restart's ReadN";
        ASSERT_EQ(g.calls_of(kCdReadyWaitEntry).size(), 1u);
        EXPECT_EQ(g.calls_of(kCdReadyWaitEntry)[0].a[0], 1u);
        EXPECT_EQ(g.calls_of(kCdReadyWaitEntry)[0].a[1], 0x80170000u);
    }
}

// The shell open: no command but the status query, the time limit moved to now, -1; its
// message only in a count that is a multiple of 64.
TEST_F(CdRead, TheShellOpenHoldsTheReadBack)
{
    for (u32 now : {128u, 129u, 191u, 192u}) {
        SCOPED_TRACE(now);
        g.forget_calls();
        g.put_word(kCdLastStatus, kCdStatusShellOpen | 0x02);
        blanks = now;
        EXPECT_EQ(request(2, 0x00), 0u);
        EXPECT_EQ(g.word(kCdReadRemaining), kFailed);
        EXPECT_EQ(g.word(kCdReadStartTime), now);
        EXPECT_EQ(commands(kCdRetryNoWait), std::vector<u32>{kCdCmdGetStat});
        EXPECT_TRUE(commands(kCdRetry).empty());
        const bool printed = !g.calls_of(kPutsStub).empty();
        EXPECT_EQ(printed, now % 64 == 0);
        if (printed) {
            EXPECT_EQ(g.calls_of(kPutsStub)[0].a[0], kCdReadShellText);
        }
    }
}

// An interrupt at any block start of the data callback and the (re)start leaves what the run
// without it left: reads that end, restart after an error or a wrong header, find the shell
// open, and have their position refused on a restart.
TEST_F(CdRead, EveryBlockStartResumes)
{
    struct Case {
        u32 count, mode, status, refuse;
        std::vector<u32> kinds;
        u32 wrong_at, late_at;
        u8 drive_mode;
    } cases[] = {
        {2, 0x00, 0x02, 0xFF, {1, 1}, 0, 0, 0},       {2, 0x20, 0x22, 0xFF, {1, 1}, 0, 2, 0},
        {2, 0x00, 0x02, 0xFF, {1, 1, 1}, 1, 0, 0},    {2, 0x00, 0x02, 0xFF, {5, 1, 1}, 0, 0, 0},
        {2, 0x00, 0x12, 0xFF, {}, 0, 0, 0},            {2, 0x00, 0x02, kCdCmdSetloc, {5}, 0, 0, 0},
        {2, 0x00, 0x02, kCdCmdSetmode, {1}, 0, 0, 0}, {1, 0x00, 0x02, 0xFF, {1}, 0, 0, 0x20},
    };
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.forget_calls();
        blanks = 64;
        on_disc = kFirstSector;
        refused = c.refuse;
        g.put_word(kCdLastStatus, c.status);
        g.put_bytes(kCdMode, std::string(1, static_cast<char>(c.drive_mode)));
        g.put_word(kCdSyncCallback, kSavedSync);
        g.put_word(kCdReadyCallback, kSavedReady);
        std::string left = std::to_string(request(c.count, c.mode));
        g.put_word(kCdLastStatus, 0x02);
        for (u32 k = 0; k < c.kinds.size(); ++k) {
            wrong = k + 1 == c.wrong_at ? 7 : 0;
            if (k + 1 == c.late_at)
                blanks = 64 + kCdReadTimeLimit + 1;
            event(c.kinds[k]);
            if (g.word(kCdReadRemaining) == c.count)
                on_disc = kFirstSector;
        }
        left += g.bytes(kCdReadTotal, 44) + g.bytes(kCdSyncCallback, 8);
        for (u32 retry : {kCdRetry, kCdRetryNoWait, kCdRetryComplete})
            for (u32 command : commands(retry))
                left += " " + std::to_string(command);
        for (const auto& t : g.calls_of(kReadCallbackAt))
            left += " told " + std::to_string(t.a[0]);
        for (const auto& p : g.calls_of(kPutsStub))
            left += " puts " + std::to_string(p.a[0]);
        return left;
    };
    const std::vector<u32> starts{
        0x800D0BC4, 0x800D0BD8, 0x800D0BF0, 0x800D0BFC, 0x800D0C04, 0x800D0C18, 0x800D0C24, 0x800D0C30, 0x800D0C44,
        0x800D0C74, 0x800D0C7C, 0x800D0C94, 0x800D0C9C, 0x800D0CA4, 0x800D0CBC, 0x800D0CD0, 0x800D0CE4, 0x800D0CEC,
        0x800D0D04, 0x800D0D14, 0x800D0D24, 0x800D0D34, 0x800D0D48, 0x800D0D68, 0x800D0D7C,
        0x800D0DDC, 0x800D0DE4, 0x800D0DEC, 0x800D0DF8, 0x800D0E00, 0x800D0E0C, 0x800D0E18, 0x800D0E24, 0x800D0E2C,
        0x800D0E44, 0x800D0E4C, 0x800D0E58, 0x800D0E68, 0x800D0E70, 0x800D0E80, 0x800D0E88, 0x800D0E9C, 0x800D0EA4,
        0x800D0EBC, 0x800D0ECC, 0x800D0ED4, 0x800D0EE4, 0x800D0EEC, 0x800D0EF8, 0x800D0F0C, 0x800D0F28, 0x800D0F40,
        0x800D0F4C};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
