// The GPU library's command queue engine: requests run at once or queued by the mode, the
// queue's state and the channel; an argument block copied into its entry or kept by address;
// the advance starting the waiting requests, removing the channel's callback and calling the
// drawing-completion callback once; the full queue's wait and its time-out with the report
// (printed by the BIOS on the translated kernel) and the recovery; a time-out inside an
// operation the advance started, which stops the advance; the synchronisation's wait and
// poll; the reset levels and the type detection; the ordering-table clear by DMA channel 6;
// the time-out's two limits; the byte fill.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "translated_game/gpu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
// Operations and a drawing-completion callback of the tests' own: doubles that record.
constexpr u32 kOp = 0x80060000, kOtherOp = 0x80060100, kCallback = 0x80060200;
constexpr u32 kBlock = 0x80100000;

constexpr u32 entry_of(u32 index)
{
    return kGpuQueue + kGpuRequestBytes * index;
}

struct Queue {
    u32 write, read;
    bool operator==(const Queue&) const = default;
};

Queue queue_of(const GpuMachine& g)
{
    return {g.word(kGpuQueueWrite), g.word(kGpuQueueRead)};
}

void set_queue_mode(GpuMachine& g, u32 mode)
{
    g.m.fill(kGpuQueueMode, 1, static_cast<u8>(mode));
}

class GpuQueue : public testing::Test {
protected:
    GpuQueue()
    {
        g.set_library_state(3);
        g.record_calls(kOp);
        g.record_calls(kOtherOp);
        g.record_calls(kCallback);
        g.put_bytes(kBlock, vram_rect_bytes({10, 20, 30, 40}) + le32(0x55667788));
    }
    End enqueue(u32 op, u32 size, u32 parameter, u32 block = kBlock)
    {
        return g.call(kGpuEnqueue, {op, block, size, parameter});
    }
    GpuMachine g;
};

// Mode 0 runs every request at once, whatever waits, runs or is set: the caller's block
// itself, nothing queued, the callback of channel 2 left alone.
TEST_F(GpuQueue, ModeZeroRunsEveryRequestAtOnce)
{
    set_queue_mode(g, 0);
    g.put_word(kGpuQueueWrite, 2);
    g.put_word(kGpuDrawCallback, kCallback);
    g.hold_gpu_channel(true);
    ASSERT_EQ(enqueue(kOp, 8, 0x1234), End::Returned);
    g.hold_gpu_channel(false);
    EXPECT_EQ(g.r[kV0], 0u);
    ASSERT_EQ(g.calls_of(kOp).size(), 1u);
    EXPECT_EQ(g.calls_of(kOp)[0].a[0], kBlock) << "never a copy";
    EXPECT_EQ(g.calls_of(kOp)[0].a[1], 0x1234u);
    EXPECT_EQ(queue_of(g), (Queue{2, 0}));
    EXPECT_EQ(g.bytes(kGpuLastRequest, 12), le32(kOp) + le32(kBlock) + le32(0x1234));
    EXPECT_EQ(g.word(kGpuDrawPending), 1u);
    EXPECT_TRUE(g.calls_of(kSetDmaCallback).empty());
    EXPECT_TRUE(g.calls_of(kCallback).empty());
}

// Mode 1, nothing waiting, the channel idle, no callback: at once, nothing queued.
TEST_F(GpuQueue, ModeOneRunsAtOnceWhenNothingWaitsOrRuns)
{
    ASSERT_EQ(enqueue(kOp, 8, 7), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    ASSERT_EQ(g.calls_of(kOp).size(), 1u);
    EXPECT_EQ(g.calls_of(kOp)[0].a[0], kBlock);
    EXPECT_EQ(queue_of(g), (Queue{0, 0}));
    EXPECT_TRUE(g.calls_of(kSetDmaCallback).empty());
    EXPECT_EQ(g.word(kGpuDrawPending), 1u) << "set by every request, also one run at once";
}

// With the channel busy the request waits in entry 0 (its block copied, size 0 keeping the
// address, a size that is no multiple of 4 losing its last bytes); the channel's callback is
// the advance, and the count of waiting requests comes back.
TEST_F(GpuQueue, ABusyChannelQueuesTheRequestWithItsBlock)
{
    struct Case {
        u32 size;
        u32 argument;      // entry +4
        u32 copied_words;  // into entry +12
    } cases[] = {{8, entry_of(0) + kRequestBlock, 2}, {0, kBlock, 0}, {6, entry_of(0) + kRequestBlock, 1},
                 {12, entry_of(0) + kRequestBlock, 3}};
    for (const Case& c : cases) {
        g.put_word(kGpuQueueWrite, 0);
        g.put_word(kGpuQueueRead, 0);
        g.m.fill(entry_of(0), kGpuRequestBytes, 0xEE);
        g.forget_calls();
        g.hold_gpu_channel(true);
        ASSERT_EQ(enqueue(kOp, c.size, 0xABC), End::Returned);
        EXPECT_EQ(g.r[kV0], 1u) << c.size;
        EXPECT_TRUE(g.calls_of(kOp).empty());
        ASSERT_EQ(g.calls_of(kSetDmaCallback).size(), 1u);
        EXPECT_EQ(g.calls_of(kSetDmaCallback)[0].a[0], kGpuDmaChannel);
        EXPECT_EQ(g.calls_of(kSetDmaCallback)[0].a[1], kGpuQueueAdvance);
        EXPECT_EQ(queue_of(g), (Queue{1, 0}));
        EXPECT_EQ(g.word(entry_of(0) + kRequestOperation), kOp);
        EXPECT_EQ(g.word(entry_of(0) + kRequestArgument), c.argument) << c.size;
        EXPECT_EQ(g.word(entry_of(0) + kRequestParameter), 0xABCu);
        std::string block = g.bytes(kBlock, 4 * c.copied_words) + std::string(84 - 4 * c.copied_words, '\xEE');
        EXPECT_EQ(g.bytes(entry_of(0) + kRequestBlock, 84), block) << c.size;

        // The channel idle, the advance starts it with the entry's copy; as the last waiting
        // request with no drawing-completion callback, it removes the channel's callback.
        g.hold_gpu_channel(false);
        g.forget_calls();
        ASSERT_EQ(g.call(kGpuQueueAdvance), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        ASSERT_EQ(g.calls_of(kOp).size(), 1u);
        EXPECT_EQ(g.calls_of(kOp)[0].a[0], c.argument);
        EXPECT_EQ(g.calls_of(kOp)[0].a[1], 0xABCu);
        ASSERT_EQ(g.calls_of(kSetDmaCallback).size(), 1u);
        EXPECT_EQ(g.calls_of(kSetDmaCallback)[0].a[1], 0u);
        EXPECT_EQ(queue_of(g), (Queue{1, 1}));
        EXPECT_EQ(g.bytes(kGpuLastRequest, 12), le32(kOp) + le32(c.argument) + le32(0xABC));
    }
}

// With a drawing-completion callback every request is queued, even on an idle GPU; the
// enqueue's own advance starts it at once and, the queue empty and the channel idle, calls
// the callback once.
TEST_F(GpuQueue, WithACallbackEveryRequestIsQueuedAndTheCallbackEndsTheWork)
{
    g.put_word(kGpuDrawCallback, kCallback);
    ASSERT_EQ(enqueue(kOp, 8, 1), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    ASSERT_EQ(g.calls_of(kOp).size(), 1u);
    EXPECT_EQ(g.calls_of(kOp)[0].a[0], entry_of(0) + kRequestBlock);
    EXPECT_EQ(queue_of(g), (Queue{1, 1}));
    EXPECT_EQ(g.calls_of(kCallback).size(), 1u);
    EXPECT_EQ(g.word(kGpuDrawPending), 0u);
    ASSERT_EQ(g.calls_of(kSetDmaCallback).size(), 1u) << "installed, and kept while a callback is set";
    EXPECT_EQ(g.calls_of(kSetDmaCallback)[0].a[1], kGpuQueueAdvance);
}

// A request run at once with no callback leaves the drawing pending; a callback set later is
// called by the next advance that finds the queue empty and the channel idle, once.
TEST_F(GpuQueue, APendingDrawingMeetsALaterCallback)
{
    ASSERT_EQ(enqueue(kOp, 0, 0), End::Returned);
    EXPECT_EQ(g.word(kGpuDrawPending), 1u);
    g.put_word(kGpuDrawCallback, kCallback);
    ASSERT_EQ(g.call(kGpuQueueAdvance), End::Returned);
    ASSERT_EQ(g.call(kGpuQueueAdvance), End::Returned);
    EXPECT_EQ(g.calls_of(kCallback).size(), 1u);
    EXPECT_EQ(g.word(kGpuDrawPending), 0u);
    // On a busy channel the advance returns 1 at once and reads nothing.
    g.put_word(kGpuDrawPending, 1);
    g.hold_gpu_channel(true);
    ASSERT_EQ(g.call(kGpuQueueAdvance), End::Returned);
    g.hold_gpu_channel(false);
    EXPECT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(g.calls_of(kCallback).size(), 1u);
}

// 63 requests wait; the 64th waits for a free entry until the time-out, which prints the
// engine's state and the last request, drops every waiting request and resets the command
// path; the 64th returns -1 unstored.
TEST_F(GpuQueue, AFullQueueWaitsThenTimesOut)
{
    g.hold_gpu_channel(true);
    for (u32 i = 0; i < kGpuQueueEntries - 1; ++i) {
        ASSERT_EQ(enqueue(kOp, 8, i), End::Returned);
        ASSERT_EQ(g.r[kV0], i + 1);
    }
    g.put_bytes(kGpuLastRequest, le32(0x11) + le32(0x22) + le32(0x33));
    g.vblanks = 1000;
    g.vblank_step = 1;
    g.forget_printed();
    ASSERT_EQ(enqueue(kOtherOp, 8, 99), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    EXPECT_EQ(g.vblanks, 1000u + 242) << "armed, then 241 checks: the first past the deadline ends the wait";
    EXPECT_EQ(queue_of(g), (Queue{0, 0}));
    EXPECT_TRUE(g.calls_of(kOp).empty());
    EXPECT_TRUE(g.calls_of(kOtherOp).empty());
    EXPECT_NE(g.word(entry_of(62) + kRequestOperation), kOtherOp) << "not stored";
    // The count, GPUSTAT, the busy channel's control word and its base address; then the
    // last request's three words.
    const u32 chcr = g.ctx->read_word(0x1F8010A8);
    char state[64];
    std::snprintf(state, sizeof state, " %x %x\n", kDmaListFromRam, g.ctx->read_word(0x1F8010A0));
    const std::string text = g.printed();
    EXPECT_EQ(text.rfind("timeout 63 ", 0), 0u) << text;
    EXPECT_NE(text.find(state), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find('\n') + 1), "last 11 22 33\n");
    EXPECT_EQ(chcr, kDmaStopped) << "the recovery stopped the channel";
    const std::vector<u32> gp1 = g.gp1_words();
    EXPECT_EQ(std::vector<u32>(gp1.end() - 2, gp1.end()), (std::vector<u32>{0x02000000, 0x01000000}));
    const std::vector<DeviceWrite> dma = g.dma_writes();
    ASSERT_GE(dma.size(), 2u);
    EXPECT_EQ(dma[dma.size() - 2], (DeviceWrite{0x1F8010A8, kDmaStopped, 4}));
    EXPECT_EQ(dma.back().address, 0x1F8010F0u);
    EXPECT_EQ(dma.back().value & kDpcrGpuEnable, kDpcrGpuEnable);
    g.hold_gpu_channel(false);
}

// A time-out inside an operation the advance started (here the operation is the time-out
// check itself, past its deadline) empties the queue; the advance then stops instead of
// taking stale entries: both indices stay 0, the request behind it never runs, and no
// drawing-completion callback is called for what was dropped.
TEST_F(GpuQueue, ATimeOutInsideAnOperationStopsTheAdvance)
{
    g.hold_gpu_channel(true);
    ASSERT_EQ(enqueue(kGpuCheckTimeOut, 0, 0), End::Returned);
    ASSERT_EQ(enqueue(kOp, 8, 5), End::Returned);
    ASSERT_EQ(g.r[kV0], 2u);
    g.hold_gpu_channel(false);
    g.put_word(kGpuDrawCallback, kCallback);
    g.vblanks = 100000;  // past any deadline
    g.forget_calls();
    g.forget_printed();
    ASSERT_EQ(g.call(kGpuQueueAdvance), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(queue_of(g), (Queue{0, 0}));
    EXPECT_TRUE(g.calls_of(kOp).empty());
    EXPECT_TRUE(g.calls_of(kCallback).empty());
    EXPECT_EQ(g.word(kGpuDrawPending), 1u);
    EXPECT_NE(g.printed().find("timeout 2 "), std::string::npos) << g.printed();
    EXPECT_EQ(g.bytes(kGpuLastRequest, 4), le32(kGpuCheckTimeOut));
    // The stale entry 1 is never taken up by a later advance either.
    ASSERT_EQ(g.call(kGpuQueueAdvance), End::Returned);
    EXPECT_TRUE(g.calls_of(kOp).empty());
}

// The poll gives the count before its own advance, else 1 while the channel is busy, else
// 0; the wait runs the advance until the queue has drained and the GPU is idle.
TEST_F(GpuQueue, SynchronisationPollsAndWaits)
{
    g.hold_gpu_channel(true);
    ASSERT_EQ(enqueue(kOp, 8, 1), End::Returned);
    ASSERT_EQ(enqueue(kOtherOp, 8, 2), End::Returned);
    ASSERT_EQ(g.call(kGpuSync, {1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 2u) << "busy: the advance starts nothing";
    g.hold_gpu_channel(false);
    ASSERT_EQ(g.call(kGpuSync, {1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 2u) << "the count before the advance, which ran both";
    EXPECT_EQ(g.calls_of(kOp).size(), 1u);
    EXPECT_EQ(g.calls_of(kOtherOp).size(), 1u);
    ASSERT_EQ(g.call(kGpuSync, {1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    g.hold_gpu_channel(true);
    ASSERT_EQ(g.call(kGpuSync, {7}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u) << "nothing waiting, a transfer running";
    g.hold_gpu_channel(false);

    // The wait: three requests queued behind a busy channel, then run by the wait's advance.
    g.hold_gpu_channel(true);
    for (u32 i = 0; i < 3; ++i)
        ASSERT_EQ(enqueue(kOp, 8, 10 + i), End::Returned);
    g.hold_gpu_channel(false);
    ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    ASSERT_EQ(g.calls_of(kOp).size(), 4u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(g.calls_of(kOp)[1 + i].a[1], 10 + i);
    // A channel that stays busy: the wait times out.
    g.hold_gpu_channel(true);
    g.vblank_step = 1;
    ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    g.hold_gpu_channel(false);
}

// The reset levels: every level empties the queue; level 0 also stops channel 2, resets the
// GPU, zeroes the control shadow and the queue and gives the type; level 1 resets the command
// path; levels 2 to 7 (a0 & 7) nothing more. None touches the callbacks or the last request.
TEST_F(GpuQueue, ResetLevels)
{
    struct Case {
        u32 a0;
        u32 v0;
        std::vector<u32> gp1;
        bool cleared;
    } cases[] = {
        {0, 3, {0x00000000, 0x10000007}, true},
        {1, 0, {0x02000000, 0x01000000}, false},
        {2, 0, {}, false},
        {5, 0, {}, false},
        {0x0F, 0, {}, false},
        {8, 4, {0x00000000, 0x10000007, 0x09000001}, true},  // bit 3 goes on to the detection
    };
    for (const Case& c : cases) {
        g.put_word(kGpuQueueWrite, 5);
        g.put_word(kGpuQueueRead, 3);
        g.m.fill(kGpuControlShadow, kGpuControlShadowBytes, 0x77);
        g.m.fill(entry_of(63), kGpuRequestBytes, 0x66);
        g.put_word(kGpuDrawPending, 1);
        g.put_bytes(kGpuLastRequest, le32(1) + le32(2) + le32(3));
        g.forget_calls();
        ASSERT_EQ(g.call(kGpuQueueReset, {c.a0}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << c.a0;
        EXPECT_EQ(queue_of(g), (Queue{0, 0}));
        EXPECT_EQ(g.gp1_words(), c.gp1) << c.a0;
        EXPECT_EQ(g.bytes(kGpuControlShadow, kGpuControlShadowBytes), std::string(256, c.cleared ? '\0' : '\x77'));
        EXPECT_EQ(g.bytes(entry_of(63), kGpuRequestBytes), std::string(96, c.cleared ? '\0' : '\x66'));
        EXPECT_EQ(g.word(kGpuDrawPending), 1u);
        EXPECT_EQ(g.bytes(kGpuLastRequest, 12), le32(1) + le32(2) + le32(3));
        const std::vector<DeviceWrite> dma = g.dma_writes();
        if (c.a0 % 8 < 2) {
            ASSERT_EQ(dma.size(), 2u);
            EXPECT_EQ(dma[0], (DeviceWrite{0x1F8010A8, kDmaStopped, 4}));
            EXPECT_EQ(dma[1].value & kDpcrGpuEnable, kDpcrGpuEnable);
        } else {
            EXPECT_TRUE(dma.empty());
        }
        EXPECT_TRUE(g.calls_of(kSetDmaCallback).empty());
    }
}

// The type from the answer to information index 7 and the draw-mode probe's GPUSTAT bit 12,
// with the ports' address words pointing at RAM words of the case: GPUREAD at kData, GP1 at
// kControl and, once the information request has been written there, GPUSTAT at kStatus (the
// routine reads each address word again for every access).
TEST_F(GpuQueue, TypeDetection)
{
    constexpr u32 kData = 0x80110000, kControl = 0x80110010, kStatus = 0x80110020;
    struct Case {
        u32 answer, status, a0;
        u32 type;
        u32 data_after, status_after;
    } cases[] = {
        {0xAB000002, 0x00001234, 0, 3, 0xAB000002, 0x00001234},
        {0x00000002, 0x00001234, 8, 4, 0x00000002, 0x09000001},
        {0x00000001, 0x00001234, 0, 1, 0xE1001234, 0x00001234},
        {0x00000001, 0x00001234, 8, 2, 0xE1001234, 0x20000504},
        {0x00000000, 0x0000C2FF, 0, 0, 0xE10012FF, 0x0000C2FF},
        {0x00FFFFFF, 0x00001000, 8, 2, 0xE1001000, 0x20000504},
    };
    g.m.on_store = [&](u32 address, u32 value, u32) {
        if ((address & 0x1FFFFFFF) == (kControl & 0x1FFFFFFF) && value == 0x10000007)
            g.redirect_register(kGpuControlPortPtr, kStatus);
    };
    for (const Case& c : cases) {
        g.redirect_register(kGpuDataPortPtr, kData);
        g.redirect_register(kGpuControlPortPtr, kControl);
        g.put_word(kData, c.answer);
        g.put_word(kControl, 0);
        g.put_word(kStatus, c.status);
        ASSERT_EQ(g.call(kGpuDetectType, {c.a0}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.type) << std::hex << c.answer << " " << c.status << " " << c.a0;
        EXPECT_EQ(g.word(kControl), 0x10000007u);
        EXPECT_EQ(g.word(kData), c.data_after) << "the probe's draw-mode word, when there is one";
        EXPECT_EQ(g.word(kStatus), c.status_after) << "GP1 09h or 20h, when there is one";
    }
    g.m.on_store = nullptr;
    // The console's GPU answers 2: type 3.
    g.redirect_register(kGpuDataPortPtr, 0x1F801810);
    g.redirect_register(kGpuControlPortPtr, 0x1F801814);
    ASSERT_EQ(g.call(kGpuDetectType, {0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 3u);
    EXPECT_EQ(g.gp1_words(), std::vector<u32>{0x10000007});
}

// The clear starts channel 6 on the table's last entry with the count as its block count;
// the channel links every entry to the one below it and ends at entry 0.
TEST_F(GpuQueue, TheOrderingTableClearStartsChannelSixOnTheLastEntry)
{
    constexpr u32 kTable = 0x80120000;
    for (u32 n : {3u, 1u, 0u}) {
        g.m.fill(kTable - 4, 32, 0xA5);
        const std::string before = g.bytes(kTable - 4, 32);
        ASSERT_EQ(g.call(kGpuOtClearDma, {kTable, n}), End::Returned);
        EXPECT_EQ(g.r[kV0], n);
        std::string expected = before;
        std::string walked;
        for (u32 i = 0; i < n; ++i)
            walked += le32(i == 0 ? kPacketEndMarker : (kTable + 4 * (i - 1)) & 0xFFFFFF);
        expected.replace(4, 4 * n, walked);
        EXPECT_EQ(g.bytes(kTable - 4, 32), expected) << n;
        if (n == 0) {
            EXPECT_TRUE(g.dma_writes().empty()) << "a count of 0 would be 65536 entries below the table";
            continue;
        }
        const std::vector<DeviceWrite> dma = g.dma_writes();
        ASSERT_EQ(dma.size(), 5u);
        EXPECT_EQ(dma[1], (DeviceWrite{0x1F8010E8, 0, 4}));
        EXPECT_EQ(dma[2], (DeviceWrite{0x1F8010E0, kTable + 4 * n - 4, 4}));
        EXPECT_EQ(dma[3], (DeviceWrite{0x1F8010E4, n, 4}));
        EXPECT_EQ(dma[4], (DeviceWrite{0x1F8010E8, kOtcStart, 4}));
    }
}

// The time-out's limits: past the deadline, or at the check after 0xF0000 checks.
TEST_F(GpuQueue, TheTimeOutsTwoLimits)
{
    struct Case {
        u32 deadline, now, polls;
        u32 v0;
        u32 polls_after;
    } cases[] = {
        {500, 500, 0, 0, 1},
        {500, 501, 0, 0xFFFFFFFF, 0},
        {500, 100, 0xF0000, 0, 0xF0001},
        {500, 100, 0xF0001, 0xFFFFFFFF, 0xF0002},
        {0x7FFFFFFF, 0x80000000, 0, 0, 1},  // compared signed
    };
    g.vblanks = 77;
    ASSERT_EQ(g.call(kGpuArmTimeOut), End::Returned);
    EXPECT_EQ(g.word(kGpuTimeOutDeadline), 77u + 240);
    EXPECT_EQ(g.word(kGpuTimeOutPolls), 0u);
    for (const Case& c : cases) {
        g.put_word(kGpuTimeOutDeadline, c.deadline);
        g.put_word(kGpuTimeOutPolls, c.polls);
        g.vblanks = c.now;
        ASSERT_EQ(g.call(kGpuCheckTimeOut), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << c.deadline << " " << c.now << " " << c.polls;
        EXPECT_EQ(g.word(kGpuTimeOutPolls), c.polls_after);
    }
}

TEST_F(GpuQueue, StatusReadAndByteFill)
{
    ASSERT_EQ(g.call(kGpuStatusRead), End::Returned);
    EXPECT_EQ(g.r[kV0], g.ctx->read_word(0x1F801814));
    for (u32 count : {0u, 1u, 5u}) {
        g.m.fill(kBlock, 8, 0x11);
        ASSERT_EQ(g.call(kGpuByteFill, {kBlock + 1, 0x1CC, count}), End::Returned);
        EXPECT_EQ(g.bytes(kBlock, 8), "\x11" + std::string(count, '\xCC') + std::string(7 - count, '\x11'));
        EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    }
}

// The poll's path on an idle, empty queue: its blocks less the loads (the two indices, the
// channel's control word and GPUSTAT through their address words, the two restores).
TEST_F(GpuQueue, ThePollOfAnIdleQueueCostsItsBlocks)
{
    constexpr Block kEntry{0x800D611C, 0x800D6148}, kPoll{0x800D61D0, 0x800D6208}, kEmpty{0x800D6218, 0x800D6230},
        kReady{0x800D6230, 0x800D6248}, kIdle{0x800D6248, 0x800D6250}, kExit{0x800D6254, 0x800D6264};
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kGpuSync, {1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.cycles(), instructions_of({kEntry, kPoll, kEmpty, kReady, kIdle, kExit}) - 8);
}

// The byte fill in guest cycles: the frame and the count's test (3), a pass of the store,
// the steps and the test (5), the return (3).
TEST_F(GpuQueue, TheByteFillsPassesCostTheirBlocks)
{
    g.time_loads(false);
    for (u32 count : {0u, 1u, 2u, 9u, 40u}) {
        for (int warm = 0; warm < 2; ++warm) {
            g.m.fill(kBlock, 48, 0x11);
            ASSERT_EQ(g.call(kGpuByteFill, {kBlock + 2, 0x3A7, count}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), 3u + 5 * count + 3) << count;
        EXPECT_EQ(g.bytes(kBlock, 48), "\x11\x11" + std::string(count, '\xA7') + std::string(46 - count, '\x11'));
        EXPECT_EQ(g.r[29], kStack);
    }
}

// The ordering-table clear's wait for channel 6, the registers at RAM words: each pass reads
// the channel's control word and, busy, asks the time-out (stood in, at no cost: the channel
// stops after the case's checks, or the check reports the time-out). In guest cycles, loads
// untimed: the frame and the count's test (8), the channel's set-up and start (0x800D5104 to
// 0x800D5178, seven loads: DPCR's word and its register, five register words for the writes),
// a pass of the busy test (8, two loads) and the check's call and test (2 + 2); idle, the count
// as the result (1); timed out, -1 (3); the end (5, three loads).
TEST_F(GpuQueue, TheOrderingTableClearsWaitPassesCostTheirBlocks)
{
    constexpr u32 kRegs = 0x80101800, kTable = 0x80120000;
    constexpr u32 kControl = kRegs + 0, kDpcr = kRegs + 4;
    struct Case {
        const char* what;
        u32 checks; // the checks made before the channel stops or the time-out
        bool times_out;
    } const cases[] = {{"busy for one check", 1, false},
                       {"busy for three checks", 3, false},
                       {"timed out at the fourth check", 4, true}};
    g.redirect_register(kGpuOtcControlPtr, kControl);
    g.redirect_register(kGpuDpcrPtr, kDpcr);
    g.redirect_register(kGpuOtcAddressPtr, kRegs + 8);
    g.redirect_register(kGpuOtcBlockPtr, kRegs + 12);
    g.time_loads(false);
    const Case* now = nullptr;
    u32 checks = 0;
    g.record_calls(kGpuArmTimeOut);
    g.record_calls(kGpuCheckTimeOut, 0, 0, [&](CPUState* c) {
        ++checks;
        c->gpr[kV0] = now->times_out && checks == now->checks ? 0xFFFFFFFF : 0;
        if (!now->times_out && checks == now->checks)
            g.put_word(kControl, kOtcStart & ~kDmaBusy);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            checks = 0;
            g.put_word(kDpcr, 0x00000321);
            ASSERT_EQ(g.call(kGpuOtClearDma, {kTable, 5}), End::Returned);
        }
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(g.r[kV0], c.times_out ? 0xFFFFFFFFu : 5u);
        u64 want = 8 + (29 - 7);
        if (c.times_out)
            want += (c.checks - 1) * (6 + 2 + 2) + (6 + 2 + 2) + 3;
        else
            want += c.checks * (6 + 2 + 2) + 6 + 1;
        EXPECT_EQ(g.cycles(), want + (5 - 3));
        EXPECT_EQ(g.word(kDpcr), 0x00000321u | kDpcrOtcEnable);
        EXPECT_EQ(g.word(kRegs + 8), kTable + 4 * 4);
        EXPECT_EQ(g.word(kRegs + 12), 5u);
        EXPECT_EQ(g.calls_of(kGpuArmTimeOut).size(), 1u);
    }
}

// The wait's two loops in guest cycles, the advance and the time-out stood in (at no cost: the
// advance takes one request, the check lets the channel go after the case's checks or reports
// the time-out), the channel's and the GPU's registers at RAM words and loads untimed: the
// frame and the argument's test (11), the arming's call (2); a pass while requests wait: the
// indices' compare (6, two loads), the advance's call (2), the check's call and test (2 + 2);
// the compare that finds the queue drained; a pass while the channel is busy: its test (6, two
// loads) and the check (2 + 2); then GPUSTAT's ready test (6, two loads); a time-out: -1 (2);
// the end (4, two loads).
TEST_F(GpuQueue, TheWaitsPassesCostTheirBlocks)
{
    constexpr u32 kChcr = 0x80101840, kStat = 0x80101844;
    struct Case {
        const char* what;
        u32 waiting, busy_checks;
        int time_out_at; // the check that reports the time-out, or -1
    } const cases[] = {
        {"drained and idle", 0, 0, -1},
        {"three waiting, then busy for two checks", 3, 2, -1},
        {"two waiting, then the channel idle", 2, 0, -1},
        {"timed out while requests wait", 5, 0, 2},
        {"timed out while the channel is busy", 1, 9, 4},
    };
    g.redirect_register(kGpuDmaControlPtr, kChcr);
    g.redirect_register(kGpuControlPortPtr, kStat);
    g.time_loads(false);
    const Case* now = nullptr;
    u32 checks = 0;
    g.record_calls(kGpuArmTimeOut);
    g.record_calls(kGpuQueueAdvance, 0, 0,
                   [&](CPUState*) { g.put_word(kGpuQueueRead, (g.word(kGpuQueueRead) + 1) & kGpuQueueIndexMask); });
    g.record_calls(kGpuCheckTimeOut, 0, 0, [&](CPUState* c) {
        ++checks;
        c->gpr[kV0] = static_cast<int>(checks) == now->time_out_at ? 0xFFFFFFFF : 0;
        if (checks >= now->waiting + now->busy_checks)
            g.put_word(kChcr, 0);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            checks = 0;
            g.put_word(kGpuQueueRead, 62);
            g.put_word(kGpuQueueWrite, (62 + c.waiting) & kGpuQueueIndexMask);
            g.put_word(kChcr, c.busy_checks != 0 || c.waiting != 0 ? kDmaBusy : 0);
            g.put_word(kStat, kGpuStatReady);
            ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
        }
        u64 want = 11 + 2;
        const u32 first = c.time_out_at < 0 ? c.waiting : std::min<u32>(c.waiting, static_cast<u32>(c.time_out_at));
        want += first * (4 + 2 + 2 + 2);
        if (c.time_out_at >= 0 && static_cast<u32>(c.time_out_at) <= c.waiting) {
            want += 2;
        } else {
            want += 4;
            const u32 busy = c.time_out_at < 0 ? c.busy_checks : static_cast<u32>(c.time_out_at) - c.waiting;
            want += busy * (4 + 2 + 2);
            want += c.time_out_at < 0 ? 4 + 4 : 2;
        }
        want += 4 - 2;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.r[kV0], c.time_out_at < 0 ? 0u : 0xFFFFFFFFu);
        EXPECT_EQ(g.calls_of(kGpuQueueAdvance).size(), first);
        EXPECT_EQ(g.calls_of(kGpuArmTimeOut).size(), 1u);
    }
}

// The advance's start loop, measured as the difference of two calls whose passes differ (the
// operations stood in, at no cost; loads untimed): a pass that starts a request and finds more
// waiting is the read and the last-entry test (8, two loads), the GPU's ready test (6, two
// loads), the entry's three words and the call (11, three loads), the last request kept and
// the indices compared (19, five loads), the read index stepped and compared again (9, one
// load), the channel's busy test (6, two loads): 44 cycles.
TEST_F(GpuQueue, TheAdvancesStartPassesCostTheirBlocks)
{
    g.time_loads(false);
    const auto cost = [&](u32 n) -> u64 {
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            for (u32 i = 0; i < n; ++i) {
                g.put_word(entry_of(i) + kRequestOperation, kOp);
                g.put_word(entry_of(i) + kRequestArgument, 0x100 + i);
                g.put_word(entry_of(i) + kRequestParameter, 0x200 + i);
            }
            g.put_word(kGpuQueueRead, 0);
            g.put_word(kGpuQueueWrite, n);
            EXPECT_EQ(g.call(kGpuQueueAdvance), End::Returned);
        }
        EXPECT_EQ(g.calls_of(kOp).size(), n);
        for (u32 i = 0; i < g.calls_of(kOp).size(); ++i) {
            EXPECT_EQ(g.calls_of(kOp)[i].a[0], 0x100 + i);
            EXPECT_EQ(g.calls_of(kOp)[i].a[1], 0x200 + i);
        }
        EXPECT_EQ(queue_of(g), (Queue{n, n}));
        return g.cycles();
    };
    const u64 one = cost(1);
    EXPECT_EQ(cost(2) - one, 44u);
    EXPECT_EQ(cost(5) - one, 4 * 44u);
    EXPECT_EQ(cost(17) - one, 16 * 44u);
}

// The enqueue's block copy, measured as the difference of two queued requests whose blocks
// differ (behind a busy channel, the channel's callback setter a double; loads untimed): a
// word copied is its load, the step, its store and the count's test, 6 instructions less the
// load.
TEST_F(GpuQueue, TheEnqueuesBlockCopyPassesCostTheirBlocks)
{
    g.time_loads(false);
    g.hold_gpu_channel(true);
    for (u32 i = 0; i < 21; ++i)
        g.put_word(kBlock + 4 * i, 0xC0DE0000 + i);
    const auto cost = [&](u32 size) -> u64 {
        for (int warm = 0; warm < 2; ++warm) {
            g.put_word(kGpuQueueWrite, 0);
            g.put_word(kGpuQueueRead, 0);
            g.forget_calls();
            EXPECT_EQ(enqueue(kOp, size, 0xABC), End::Returned);
        }
        EXPECT_EQ(g.bytes(entry_of(0) + kRequestBlock, size & ~3u), g.bytes(kBlock, size & ~3u));
        return g.cycles();
    };
    const u64 one = cost(4);
    EXPECT_EQ(cost(8) - one, 5u);
    EXPECT_EQ(cost(7) - one, 0u) << "the last bytes of a size short of a word are not copied";
    EXPECT_EQ(cost(84) - one, 20 * 5u);
    g.hold_gpu_channel(false);
}

// Interrupted at its block starts with rows and resumed there, the enqueue leaves the same
// queue, calls and result: run at once, queued behind a busy channel, queued for a callback.
TEST_F(GpuQueue, TheEnqueueResumedAtItsBlockStarts)
{
    const auto run = [&](size_t i) {
        g.put_word(kGpuQueueWrite, 0);
        g.put_word(kGpuQueueRead, 0);
        g.m.fill(entry_of(0), kGpuRequestBytes, 0);
        g.put_word(kGpuDrawCallback, i == 2 ? kCallback : 0);
        g.forget_calls();
        if (i == 1)
            g.hold_gpu_channel(true);
        const End end = enqueue(kOp, 8, 40 + static_cast<u32>(i));
        if (i == 1)
            g.hold_gpu_channel(false);
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " " +
                           std::to_string(g.calls_of(kOp).size()) + " " + std::to_string(g.calls_of(kCallback).size());
        return left + g.bytes(kGpuLastRequest, 12) + g.bytes(kGpuQueueWrite, 8) + g.bytes(entry_of(0), 20);
    };
    const std::vector<u32> starts{0x800D5AF0, 0x800D5B38, 0x800D5BC4, 0x800D5BE4, 0x800D5BFC, 0x800D5CA0, 0x800D5CA8};
    EXPECT_EQ(check_resumes(g, starts, 3, run), std::vector<u32>{});
}

// Interrupted at its block starts with rows and resumed there, the advance leaves the same
// queue, calls and result: two requests started one after the other with the channel's
// callback removed at the last, one started with a drawing-completion callback that the end
// of the work calls, and an empty queue whose pending drawing meets the callback.
TEST_F(GpuQueue, TheAdvanceResumedAtItsBlockStarts)
{
    const auto run = [&](size_t i) {
        g.forget_calls();
        g.put_word(kGpuQueueRead, 5);
        g.put_word(kGpuQueueWrite, 5 + (i == 0 ? 2 : i == 1 ? 1 : 0));
        g.put_word(kGpuDrawCallback, i == 0 ? 0 : kCallback);
        g.put_word(kGpuDrawPending, 1);
        g.m.fill(kGpuLastRequest, 12, 0);
        const u32 ops[] = {kOp, kOtherOp};
        for (u32 n = 0; n < 2; ++n) {
            g.put_word(entry_of(5 + n) + kRequestOperation, ops[n]);
            g.put_word(entry_of(5 + n) + kRequestArgument, kBlock + 8 * n);
            g.put_word(entry_of(5 + n) + kRequestParameter, 70 + n);
        }
        const End end = g.call(kGpuQueueAdvance);
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]);
        for (u32 callee : {kOp, kOtherOp, kCallback, kSetDmaCallback}) {
            left += " |";
            for (const GameMachine::GuestCall& c : g.calls_of(callee))
                left += " " + std::to_string(c.a[0]) + "," + std::to_string(c.a[1]);
        }
        return left + g.bytes(kGpuLastRequest, 12) + g.bytes(kGpuQueueWrite, 8) + g.bytes(kGpuDrawPending, 4);
    };
    // What each case leaves, worked out from the queue's rules: the requests in order with
    // their argument and parameter, the callback of channel 2 removed only without a drawing
    // callback, the drawing callback called once the queue is empty.
    run(0);
    EXPECT_EQ(g.r[kV0], 0u);
    ASSERT_EQ(g.calls_of(kOp).size(), 1u);
    EXPECT_EQ(g.calls_of(kOp)[0].a[0], kBlock);
    EXPECT_EQ(g.calls_of(kOp)[0].a[1], 70u);
    ASSERT_EQ(g.calls_of(kOtherOp).size(), 1u);
    EXPECT_EQ(g.calls_of(kOtherOp)[0].a[0], kBlock + 8);
    EXPECT_EQ(g.calls_of(kOtherOp)[0].a[1], 71u);
    EXPECT_EQ(g.calls_of(kCallback).size(), 0u);
    ASSERT_EQ(g.calls_of(kSetDmaCallback).size(), 1u);
    EXPECT_EQ(g.calls_of(kSetDmaCallback)[0].a[0], 2u);
    EXPECT_EQ(g.calls_of(kSetDmaCallback)[0].a[1], 0u);
    EXPECT_EQ(queue_of(g), (Queue{7, 7}));
    EXPECT_EQ(g.word(kGpuLastRequest), kOtherOp);
    run(1);
    EXPECT_EQ(g.calls_of(kOp).size(), 1u);
    EXPECT_EQ(g.calls_of(kCallback).size(), 1u);
    EXPECT_TRUE(g.calls_of(kSetDmaCallback).empty()) << "kept while a drawing callback is set";
    EXPECT_EQ(g.word(kGpuDrawPending), 0u);
    run(2);
    EXPECT_TRUE(g.calls_of(kOp).empty());
    EXPECT_EQ(g.calls_of(kCallback).size(), 1u);

    const std::vector<u32> starts{0x800D5DE0, 0x800D5E58, 0x800D5E9C, 0x800D5F34, 0x800D5FA0, 0x800D5FB8};
    EXPECT_EQ(check_resumes(g, starts, 3, run), std::vector<u32>{});
}

} // namespace
