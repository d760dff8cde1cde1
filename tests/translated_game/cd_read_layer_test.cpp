// The CD read layer's transfers: the DMA wait's results in both modes, its shared time-out
// words and both of its limits at their edges (the deadline against the count, the passes
// against 0x3C0000) with the time-out's report and flush, a pass's cost in guest cycles and
// every block start resumed; the sector transfer's register writes in order with a
// scripted drive's words in RAM; the setting word and the end-of-read callback's swap.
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

} // namespace
