// The DMA controller as the guest programs it through the bus: DPCR and DICR, block
// transfers with their delayed completions, the paced MDEC and CD-ROM channels, the
// ordering-table clear, over-long transfers, cancellation and snapshot section 12.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/dma_gpu_ll.h"
#include "runtime/machine/device_ports.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_cycles.h"
#include "tests/runtime/machine/device_rig.h"

namespace {

constexpr u32 madr_of(u32 n) { return kDmaBase + 16 * n + kDmaRegMadr; }
constexpr u32 bcr_of(u32 n) { return kDmaBase + 16 * n + kDmaRegBcr; }
constexpr u32 chcr_of(u32 n) { return kDmaBase + 16 * n + kDmaRegChcr; }
constexpr u32 sync(u32 mode) { return mode << kChcrSyncShift; }

// A transfer started at 0x2000 and the cycles from its start to its completion.
struct Completion {
    const char* what;
    u32 channel;
    u32 bcr;
    u32 chcr;
    u64 cycles;
};
// Transfers whose completion a service raises some cycles after the start.
const Completion kTimedCompletions[] = {
    {"SPU 0x10 blocks of 0x10 words", kDmaChSpu, 0x00100010, kChcrFromRam | sync(kSyncBlocks), 12288},
    {"SPU to RAM, 3 words", kDmaChSpu, 3, 0, 144},
    {"GPU to RAM, 2 blocks of 4", kDmaChGpu, 0x00020004, sync(kSyncBlocks), 8},
};

class DmaTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        i_mask = 1u << kIrqLineDma;
        u32 all = 0;
        for (u32 n = 0; n < kDmaChannels; ++n)
            all |= dpcr_enable_bit(n);
        psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | all);
    }
    void start(u32 n, u32 madr, u32 bcr, u32 chcr)
    {
        psx_write_word(madr_of(n), madr);
        psx_write_word(bcr_of(n), bcr);
        psx_write_word(chcr_of(n), chcr | kChcrStart);
    }
    bool busy(u32 n) { return (psx_read_word(chcr_of(n)) & kChcrStart) != 0; }
    size_t dma_raises()
    {
        size_t n = 0;
        for (const auto& r : rig::state.irq_raises)
            n += r.first == kIrqLineDma ? 1 : 0;
        return n;
    }
    void put(u32 address, u32 value) { psx_write_word(address, value); }
};

TEST_F(DmaTest, ControlRegistersAfterInit)
{
    dma_init();
    EXPECT_EQ(psx_read_word(kDmaDpcrAddress), 0x07654321u);
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0u);
    EXPECT_EQ(psx_read_word(kDmaBase + 0x0C), 0u) << "the fourth word of a channel";
    EXPECT_EQ(psx_read_word(0x1F8010F8), 0u) << "after DICR";
}

TEST_F(DmaTest, AGpuBlockTransferIsBusyForItsWordsThenFlagsAndRaisesOnce)
{
    for (u32 i = 0; i < 16; ++i)
        put(0x1000 + 4 * i, 0xE1000000 + i);
    psx_write_word(kDmaDicrAddress, 0x00840000);
    start(kDmaChGpu, 0x1000, 16, kChcrFromRam | sync(kSyncBlock));

    auto gp0 = doubles::calls_of("gpu_write_gp0");
    ASSERT_EQ(gp0.size(), 16u) << "the words go out at once";
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(gp0[i].a, 0xE1000000 + i);
    EXPECT_EQ(doubles::calls_of("gpu_set_gp0_source")[3].a, 0x100Cu);
    EXPECT_EQ(psx_read_word(madr_of(kDmaChGpu)), 0x1040u);

    rig::run_cycles(15);
    EXPECT_TRUE(busy(kDmaChGpu)) << "15 cycles after the start";
    EXPECT_EQ(dma_raises(), 0u);
    rig::run_cycles(1);
    EXPECT_FALSE(busy(kDmaChGpu)) << "16 cycles after the start";
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x84840000u) << "flag 26 and the master flag";
    EXPECT_EQ(dma_raises(), 1u);
    EXPECT_TRUE(i_stat & (1u << kIrqLineDma));

    // A second completion while the flag is still pending raises nothing.
    start(kDmaChGpu, 0x1000, 1, kChcrFromRam);
    rig::run_cycles(1);
    EXPECT_EQ(dma_raises(), 1u);

    psx_write_word(kDmaDicrAddress, 0x04840000);  // writing the flag acknowledges it
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x00840000u);
}

// A block's words from RAM go to the GPU at once where they lie in RAM without a wrap, and
// one by one where not (counting down, past RAM's end, the switch off): either way the GPU
// sees the same words from the same sources, and MADR ends where it ends.
TEST_F(DmaTest, AGpuBlockTransfersWordsGoOverAtOnceAndLeaveWhatOneByOneLeaves)
{
    struct Case {
        const char* what;
        u32 madr;
        u32 words;
        u32 chcr;
        bool on;
        u64 spanned;  // words that go over at once
    };
    const Case cases[] = {
        {"forwards", 0x1000, 16, 0, true, 16},
        {"forwards to RAM's last word", 0x1FFFC0, 16, 0, true, 16},
        {"forwards past RAM's end", 0x1FFFF0, 8, 0, true, 0},
        {"backwards", 0x1040, 16, kChcrStepBack, true, 0},
        {"the switch off", 0x1000, 16, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 i = 0; i < 48; ++i)
            put((c.madr - 0x40 + 4 * i) & kDmaRamAddressMask, 0xE1000000 + i);
        std::vector<std::pair<u32, u32>> seen[2];  // (source, word), one by one then as the case goes
        u32 madr[2] = {}, cur[2] = {};
        u64 spanned = 0;
        for (int way = 0; way < 2; ++way) {
            g_gpu_word_spans_enabled = way == 0 ? 0 : c.on ? 1 : 0;
            doubles::calls.clear();
            const u64 before = g_gpu_word_span_words;
            start(kDmaChGpu, c.madr, c.words, kChcrFromRam | c.chcr | sync(kSyncBlock));
            spanned = g_gpu_word_span_words - before;
            u32 source = 0;
            for (const doubles::Call& call : doubles::calls) {
                if (call.fn == "gpu_set_gp0_source")
                    source = call.a;
                else if (call.fn == "gpu_write_gp0")
                    seen[way].emplace_back(source, call.a);
            }
            madr[way] = psx_read_word(madr_of(kDmaChGpu));
            cur[way] = g_dma_cur_madr;
            rig::run_cycles(c.words);
            EXPECT_FALSE(busy(kDmaChGpu));
        }
        g_gpu_word_spans_enabled = 1;
        ASSERT_EQ(seen[0].size(), c.words);
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_EQ(madr[1], madr[0]);
        EXPECT_EQ(cur[1], cur[0]);
        EXPECT_EQ(spanned, c.spanned);
    }
}

TEST_F(DmaTest, DicrWritesRaiseWhenTheMasterFlagRises)
{
    struct Case {
        const char* what;
        u32 first;
        u32 second;
        size_t raises;
        u32 read_after;
    };
    const Case cases[] = {
        {"force bit", 0, 0x00008000, 1, 0x80008000},
        {"force bit while it was set", 0x00008000, 0x00008000, 1, 0x80008000},
        {"enables without a flag", 0, 0x00FF0000, 0, 0x00FF0000},
        {"low bits stored, flags not writable", 0, 0x7F00007F, 0, 0x0000007F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dma_init();
        rig::state.irq_raises.clear();
        psx_write_word(kDmaDicrAddress, c.first);
        psx_write_word(kDmaDicrAddress, c.second);
        EXPECT_EQ(dma_raises(), c.raises);
        EXPECT_EQ(psx_read_word(kDmaDicrAddress), c.read_after);
    }

    // A pending flag with the master enable written afterwards.
    dma_init();
    rig::state.irq_raises.clear();
    psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
    psx_write_word(kDmaDicrAddress, 0x00840000);
    start(kDmaChOtc, 0x100, 1, 0);  // completes at once: not enabled in DICR, no flag
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x00840000u);
    start(kDmaChGpu, 0x1000, 0x00000000, kChcrFromRam | sync(kSyncBlocks));  // 0 words: at once
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x84840000u);
    EXPECT_EQ(dma_raises(), 1u);
    psx_write_word(kDmaDicrAddress, 0x00040000);  // master enable off: master flag drops
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x04040000u);
    psx_write_word(kDmaDicrAddress, 0x00840000);  // on again with the flag pending
    EXPECT_EQ(dma_raises(), 2u);
}

TEST_F(DmaTest, OrderingTableClearLinksEachWordToTheOneBelow)
{
    start(kDmaChOtc, 0x1FFFFC, 4, 0);
    EXPECT_EQ(psx_read_word(0x1FFFFC), 0x1FFFF8u);
    EXPECT_EQ(psx_read_word(0x1FFFF8), 0x1FFFF4u);
    EXPECT_EQ(psx_read_word(0x1FFFF4), 0x1FFFF0u);
    EXPECT_EQ(psx_read_word(0x1FFFF0), 0xFFFFFFu);
    EXPECT_EQ(psx_read_word(0x1FFFEC), 0u) << "nothing below";
    EXPECT_FALSE(busy(kDmaChOtc)) << "completes at once";
    EXPECT_EQ(psx_read_word(madr_of(kDmaChOtc)), 0x1FFFFCu) << "MADR unchanged";

    // A table that starts at the bottom of RAM wraps at every step.
    start(kDmaChOtc, 0x4, 3, 0);
    EXPECT_EQ(psx_read_word(0x4), 0x000000u);
    EXPECT_EQ(psx_read_word(0x0), 0xFFFFFCu);
    EXPECT_EQ(psx_read_word(0x1FFFFC), 0xFFFFFFu);
}

TEST_F(DmaTest, DelayedCompletionsByChannel)
{
    std::vector<Completion> cases(std::begin(kTimedCompletions), std::end(kTimedCompletions));
    cases.push_back({"GPU block of 0x10000 (BCR 0)", kDmaChGpu, 0, kChcrFromRam, 0x10000});
    cases.push_back({"PIO at once", kDmaChPio, 8, 0, 0});
    for (const Completion& c : cases) {
        SCOPED_TRACE(c.what);
        dma_init();
        psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
        start(c.channel, 0x2000, c.bcr, c.chcr);
        if (c.cycles == 0) {
            EXPECT_FALSE(busy(c.channel));
            continue;
        }
        EXPECT_EQ(dma_cycles_to_internal_event(), c.cycles) << "the next service point";
        rig::run_cycles(c.cycles - 1);
        EXPECT_TRUE(busy(c.channel));
        rig::run_cycles(1);
        EXPECT_FALSE(busy(c.channel));
    }
    EXPECT_EQ(rig::state.spu.written.size(), 0x100u);
}

// The address and block count of a channel at rest are only stored: their writes keep events
// (the syncs around them stay one-row and quiet), while the start after them is seen on its
// cycle, its completion raised by the service there with no DMA access between, either way.
// A channel at work, a DPCR write changing its enable, or any other register gets no promise.
TEST_F(DmaTest, SetupWritesAtRestKeepEventsAndTheStartAfterThemCompletesOnItsCycle)
{
    for (const bool promised : {false, true}) {
        for (const Completion& c : kTimedCompletions) {
            SCOPED_TRACE(testing::Message() << c.what << (promised ? ", promised" : ", the long way"));
            g_dma_setup_writes_keep_events_enabled = promised ? 1 : 0;
            dma_init();
            psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
            psx_write_word(kDmaDicrAddress, 0x00800000 | (1u << (16 + c.channel)));
            i_stat = 0;
            const u64 kept = g_dma_setup_writes_kept;
            const u64 bus_kept = g_io_register_kept_events;
            psx_write_word(madr_of(c.channel), 0x2000);
            psx_write_word(bcr_of(c.channel), c.bcr);
            EXPECT_EQ(g_dma_setup_writes_kept - kept, promised ? 2u : 0u);
            EXPECT_EQ(g_io_register_kept_events - bus_kept, promised ? 2u : 0u) << "the bus took the promise";
            psx_write_word(chcr_of(c.channel), c.chcr | kChcrStart);
            EXPECT_EQ(g_dma_setup_writes_kept - kept, promised ? 2u : 0u) << "a start keeps no event";
            rig::run_cycles(c.cycles - 1);
            EXPECT_EQ(i_stat & (1u << kIrqLineDma), 0u) << "not before its cycle";
            rig::run_cycles(1);
            EXPECT_NE(i_stat & (1u << kIrqLineDma), 0u) << "raised on its cycle, by the service there";
            EXPECT_FALSE(busy(c.channel));
        }
    }
    g_dma_setup_writes_keep_events_enabled = 1;

    // At work (started, or its completion waiting) the channel's address gets no promise; nor
    // does any register but the two, nor the two of another block's word.
    dma_init();
    psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
    EXPECT_TRUE(dma_write_keeps_events(madr_of(kDmaChMdecOut), 4, 0x3000)) << "at rest";
    EXPECT_TRUE(dma_write_keeps_events(bcr_of(kDmaChMdecOut) + 2, 2, 1)) << "a halfword of the count";
    start(kDmaChMdecOut, 0x8000, 32, 0);
    ASSERT_TRUE(busy(kDmaChMdecOut));
    EXPECT_FALSE(dma_write_keeps_events(madr_of(kDmaChMdecOut), 4, 0x3000)) << "a paced transfer at work";
    EXPECT_FALSE(dma_write_keeps_events(bcr_of(kDmaChMdecOut), 4, 1));
    EXPECT_TRUE(dma_write_keeps_events(madr_of(kDmaChMdecIn), 4, 0x3000)) << "its neighbour at rest";
    start(kDmaChSpu, 0x2000, 3, 0);
    ASSERT_TRUE(g_dma.delayed_complete[kDmaChSpu].pending);
    EXPECT_FALSE(dma_write_keeps_events(madr_of(kDmaChSpu), 4, 0x3000)) << "its completion waiting";
    for (const u32 other : {chcr_of(kDmaChOtc), kDmaDicrAddress, kDmaBase + 0x0C})
        EXPECT_FALSE(dma_write_keeps_events(other, 4, 0)) << std::hex << other;
    // DPCR: its enables are asked by the steps of a channel at work.
    const u32 dpcr = psx_read_word(kDmaDpcrAddress);
    EXPECT_TRUE(dma_write_keeps_events(kDmaDpcrAddress, 4, dpcr)) << "the same value";
    EXPECT_TRUE(dma_write_keeps_events(kDmaDpcrAddress, 4, dpcr & ~dpcr_enable_bit(kDmaChOtc)))
        << "an enable of a channel at rest";
    EXPECT_FALSE(dma_write_keeps_events(kDmaDpcrAddress, 4, dpcr & ~dpcr_enable_bit(kDmaChMdecOut)))
        << "the enable of a channel at work";
    EXPECT_FALSE(dma_write_keeps_events(kDmaDpcrAddress, 1, dpcr & 0x7F)) << "its byte, the same bit";
    EXPECT_TRUE(dma_write_keeps_events(kDmaDpcrAddress + 3, 1, (dpcr >> 24) & 0xF7)) << "a byte at rest";
    EXPECT_FALSE(dma_write_keeps_events(kDmaDpcrAddress, 4, dpcr & ~dpcr_enable_bit(kDmaChSpu)))
        << "a completion waiting";
    g_dma_setup_writes_keep_events_enabled = 0;
    EXPECT_FALSE(dma_write_keeps_events(madr_of(kDmaChOtc), 4, 0)) << "off: no promise";
    g_dma_setup_writes_keep_events_enabled = 1;
}

// Each kind of work DMA keeps under way, alone, is seen by the next event and moved by the
// advance; with none, the advance changes nothing but the context (no channel at work) and
// no event is due.
TEST_F(DmaTest, EachKindOfWorkUnderWayAloneHasItsEventAndMovesWithTheClock)
{
    dma_init();
    psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
    EXPECT_EQ(dma_cycles_to_internal_event(), kPsxNoEvent) << "nothing under way";
    const DmaState idle = g_dma;
    g_dma_cur_ch = 3;
    dma_advance(5000);
    EXPECT_EQ(0, std::memcmp(&idle, &g_dma, sizeof idle)) << "an idle advance moves nothing";
    EXPECT_EQ(g_dma_cur_ch, -1) << "and leaves no channel at work";

    // A completion waiting on any one channel.
    for (u32 n = 0; n < kDmaChannels; ++n) {
        SCOPED_TRACE(n);
        dma_init();
        psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
        g_dma.channels[n].chcr = kChcrStart;
        g_dma.delayed_complete[n] = DmaDelayedComplete{1, 4, 40};
        EXPECT_EQ(dma_cycles_to_internal_event(), 40u);
        dma_advance(39);
        EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
        EXPECT_TRUE(busy(n));
        dma_advance(1);
        EXPECT_FALSE(g_dma.delayed_complete[n].pending);
        EXPECT_FALSE(busy(n)) << "completed at its cycle";
        EXPECT_EQ(dma_cycles_to_internal_event(), kPsxNoEvent);
    }

    // The paced transfers and the GPU's list walker.
    struct Case {
        const char* what;
        u32 channel;
        u32 bcr;
        u32 chcr;
        u32 event;  // 0: the walker's own count
    };
    const Case cases[] = {
        {"MDEC out, a word per 14 cycles", kDmaChMdecOut, 32, 0, 14},
        {"MDEC in the wrong direction: ends at the next cycle", kDmaChMdecIn, 8, 0, 1},
        {"CD-ROM with its data request up", kDmaChCdrom, 8, 0, 1},
        {"GPU linked list", kDmaChGpu, 0, kChcrFromRam | sync(kSyncLinkedList), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dma_init();
        psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
        rig::state.cdrom.request = true;
        rig::state.cdrom.words.assign(8, 0xCD);
        put(0x8000, 0x00FFFFFF);  // a list of one empty node
        start(c.channel, 0x8000, c.bcr, c.chcr);
        ASSERT_TRUE(busy(c.channel));
        const u32 expected = c.event != 0 ? c.event : dma_gpu_ll_cycles_to_event(&g_dma.gpu_linked_list);
        ASSERT_NE(expected, kPsxNoEvent);
        EXPECT_EQ(dma_cycles_to_internal_event(), expected);
        const DmaState before = g_dma;
        dma_advance(expected);
        EXPECT_NE(0, std::memcmp(&before, &g_dma, sizeof before)) << "the advance moved it";
    }
}

TEST_F(DmaTest, TransfersLongerThanRamAreClampedAndTheMachineGoesOn)
{
    start(kDmaChSpu, 0, 0x00801000, kChcrFromRam | sync(kSyncBlocks));
    EXPECT_EQ(rig::state.spu.written.size(), 0x80000u) << "exactly RAM's words: accepted";

    rig::run_cycles(48ull * 0x80000);
    ASSERT_FALSE(busy(kDmaChSpu));
    rig::state.spu.written.clear();
    testing::internal::CaptureStderr();
    start(kDmaChSpu, 0, 0x00811000, kChcrFromRam | sync(kSyncBlocks));
    std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig::state.spu.written.size(), 0x80000u) << "0x81000 words asked, one pass over RAM moved";
    EXPECT_NE(first.find("DMA ch4 insane transfer length 0x81000 words"), std::string::npos) << first;
    EXPECT_TRUE(busy(kDmaChSpu));
    rig::run_cycles(48ull * 0x80000);
    EXPECT_FALSE(busy(kDmaChSpu)) << "it completes like any transfer";

    testing::internal::CaptureStderr();
    start(kDmaChSpu, 0, 0xFFFF0000, kChcrFromRam | sync(kSyncBlocks));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "logged once";
}

TEST_F(DmaTest, MdecOutMovesOneWordPerFourteenCyclesOfCredit)
{
    start(kDmaChMdecOut, 0x3000, 32, 0);
    rig::run_cycles(100);
    const DmaAsyncTransfer& r = g_dma.mdec_async[1];
    EXPECT_EQ(r.total - r.remaining, 7u);
    EXPECT_EQ(r.credit, 2u);
    EXPECT_EQ(psx_read_word(0x3000), 0xA000u);
    EXPECT_EQ(psx_read_word(0x3018), 0xA006u);
    EXPECT_EQ(psx_read_word(madr_of(kDmaChMdecOut)), 0x301Cu);
    EXPECT_TRUE(busy(kDmaChMdecOut));

    rig::state.mdec.read_ready = false;  // the MDEC has nothing: no credit builds up
    rig::run_cycles(1000);
    EXPECT_EQ(r.total - r.remaining, 7u);
    rig::state.mdec.read_ready = true;
    rig::run_cycles(25 * 14);
    EXPECT_FALSE(busy(kDmaChMdecOut));
    EXPECT_EQ(psx_read_word(0x3000 + 31 * 4), 0xA000u + 31);
}

TEST_F(DmaTest, MdecInHandsContiguousRamToTheMdecInChunks)
{
    for (u32 i = 0; i < 64; ++i)
        put(0x1FFF00 + 4 * i, 0x100 + i);  // runs into the end of RAM
    put(0, 0x777);
    start(kDmaChMdecIn, 0x1FFF00, 80, kChcrFromRam);
    rig::run_cycles(200);
    ASSERT_EQ(rig::state.mdec.in.size(), 80u);
    EXPECT_EQ(rig::state.mdec.in[63], 0x100u + 63);
    EXPECT_EQ(rig::state.mdec.in[64], 0x777u) << "wrapped to the start of RAM";
    EXPECT_FALSE(busy(kDmaChMdecIn));
    EXPECT_GE(rig::state.mdec.block_calls, 2u) << "split at the end of RAM";

    // Wrong direction: the transfer ends at the next advance.
    start(kDmaChMdecIn, 0x1000, 8, 0);
    rig::run_cycles(1);
    EXPECT_FALSE(busy(kDmaChMdecIn));
}

// While DMA code moves words the plain-access word says so (a kept block's start asks the
// word, not the nesting count), and the word stands as its flags make it; once the words are
// moved the bit is down again. Both ways in: a transfer moved at its start (SPU) and one
// paced by the clock's advance (MDEC in).
std::vector<u32> s_words_seen;  // the plain-access word as each moved word found it
u32 s_words_seen_off_flags;     // how many found it not as its flags make it

void note_plain_word()
{
    s_words_seen.push_back(g_psx_plain_access_watch);
    s_words_seen_off_flags += g_psx_plain_access_watch != psx_plain_access_watch_of_flags() ? 1 : 0;
}

TEST_F(DmaTest, ThePlainAccessWordSaysDmaCodeIsMovingWordsOnlyWhileItIs)
{
    s_words_seen.clear();
    s_words_seen_off_flags = 0;
    const PsxDevicePorts ports = g_device_ports;
    g_device_ports.spu_dma_write = [](u32) { note_plain_word(); };
    g_device_ports.mdec_dma_write_word = [](u32) { note_plain_word(); };
    g_device_ports.mdec_dma_write_words = [](const u32*, u32 n) {
        note_plain_word();
        return n;
    };
    ASSERT_EQ(g_psx_plain_access_watch & kPlainWatchDmaMoves, 0u) << "nothing moving before";

    start(kDmaChSpu, 0x1000, 0x00010004, kChcrFromRam | sync(kSyncBlocks));
    EXPECT_EQ(s_words_seen.size(), 4u) << "the SPU's words, moved at the start";
    EXPECT_EQ(g_psx_plain_access_watch & kPlainWatchDmaMoves, 0u) << "down after the start's words";
    start(kDmaChMdecIn, 0x1000, 8, kChcrFromRam);
    rig::run_cycles(200);
    EXPECT_GT(s_words_seen.size(), 4u) << "the MDEC's, moved as the clock advances";
    for (u32 w : s_words_seen)
        EXPECT_NE(w & kPlainWatchDmaMoves, 0u);
    EXPECT_EQ(s_words_seen_off_flags, 0u);
    EXPECT_EQ(g_dma_exec_depth, 0);
    EXPECT_EQ(g_psx_plain_access_watch & kPlainWatchDmaMoves, 0u) << "down once the words are moved";
    EXPECT_EQ(g_psx_plain_access_watch, psx_plain_access_watch_of_flags());
    g_device_ports = ports;
}

TEST_F(DmaTest, CdromWordsLandInRamAreMarkedAsCodeAndLogged)
{
    rig::state.cdrom.setloc_lba = 1234;
    for (u32 i = 0; i < 8; ++i)
        rig::state.cdrom.words.push_back(0xCD000000 + i);
    psx_write_word(kDmaDicrAddress, 0x00880000);
    start(kDmaChCdrom, 0x80040000, 8, 0);
    EXPECT_EQ(dma_cdrom_transfer_active(), 1);
    rig::run_cycles(3);
    EXPECT_EQ(psx_read_word(0x40008), 0xCD000002u);
    EXPECT_TRUE(busy(kDmaChCdrom));
    rig::run_cycles(5);
    EXPECT_FALSE(busy(kDmaChCdrom));
    EXPECT_EQ(psx_read_word(0x4001C), 0xCD000007u);
    EXPECT_TRUE(dirty_ram_is_dirty(0x40000)) << "code may have arrived";
    EXPECT_EQ(psx_read_word(kDmaDicrAddress) & 0x88000000, 0x88000000u);
    ASSERT_EQ(cd_dma_log_get_total(), 1u);
    i32 lba;
    u32 address, length;
    cd_dma_log_get_entry(0, &lba, &address, &length);
    EXPECT_EQ(lba, 1234);
    EXPECT_EQ(address, 0x40000u);
    EXPECT_EQ(length, 32u);
    cd_dma_log_get_entry(1, &lba, &address, &length);
    EXPECT_EQ(lba, -1);

    // Without a data request the channel waits.
    rig::state.cdrom.request = false;
    rig::state.cdrom.words = {1, 2};
    start(kDmaChCdrom, 0x50000, 2, 0);
    rig::run_cycles(100);
    EXPECT_TRUE(busy(kDmaChCdrom));
    EXPECT_EQ(g_dma.cdrom_async.remaining, 2u);
}

TEST_F(DmaTest, CancellingACdromTransferLeavesNoFlagAndALaterStartBeginsAfresh)
{
    psx_write_word(kDmaDicrAddress, 0x00880000);
    for (u32 i = 0; i < 4; ++i)
        rig::state.cdrom.words.push_back(i + 1);
    start(kDmaChCdrom, 0x6000, 16, 0);
    rig::run_cycles(4);
    EXPECT_EQ(g_dma.cdrom_async.remaining, 12u);

    psx_write_word(chcr_of(kDmaChCdrom), 0);
    EXPECT_FALSE(g_dma.cdrom_async.active);
    rig::run_cycles(100);
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x00880000u) << "no completion";
    EXPECT_EQ(dma_raises(), 0u);

    for (u32 i = 0; i < 4; ++i)
        rig::state.cdrom.words.push_back(0x50 + i);
    start(kDmaChCdrom, 0x7000, 4, 0);
    EXPECT_EQ(g_dma.cdrom_async.total, 4u);
    rig::run_cycles(4);
    EXPECT_FALSE(busy(kDmaChCdrom));
    EXPECT_EQ(psx_read_word(0x7000), 0x50u);
    EXPECT_EQ(dma_raises(), 1u);

    // A CD-ROM transfer from RAM is dropped: no completion, no flag.
    start(kDmaChCdrom, 0x7000, 4, kChcrFromRam);
    EXPECT_FALSE(busy(kDmaChCdrom));
    EXPECT_EQ(dma_raises(), 1u);
}

// What a CD-ROM transfer left behind, for the runs and the word-at-a-time loop to compare.
struct CdLanding {
    std::vector<u8> ram;
    std::vector<u32> dirty, exec;
    std::vector<u8> exec_rows;
    u32 code_gen = 0;
    u64 stores = 0;
    size_t code_notes = 0, raises = 0;
    u32 madr = 0, dicr = 0, first_done = 0, second_done = 0;
    u64 run_words = 0;
    u32 run_calls = 0;
};

class CdRunsTest : public DmaTest {
protected:
    // Two transfers: 1600 words from 0x40F00 over a plain page, a watched one and one that
    // ran code (a word of the card's busy value among them), the drive handing them over in
    // two bursts; then 8 words from the last of RAM that wrap to its start.
    CdLanding land(bool runs, bool hooked)
    {
        SetUp();
        g_dma_cd_runs_enabled = runs ? 1 : 0;
        overlay_watch_set_range(0x41000, 0x1000);
        const u32 exec_page = 0x42;
        g_dirty_ram_exec_page_bitmap[exec_page >> 5] |= 1u << (exec_page & 31);
        code_pages_exec_pages_changed();
        g_dirty_ram_exec_pc_bitmap[exec_page * 128 + 5] = 0x10;
        g_ram_store_hooks_active = hooked ? 1 : 0;
        psx_plain_access_watch_recompute();
        const u32 stores = static_cast<u32>(g_guest_store_count);
        const u32 gen = g_dirty_ram_code_gen;
        const u64 run_words = g_dma_cd_run_words;
        doubles::calls.clear();

        CdLanding out;
        for (u32 i = 0; i < 600; ++i)
            rig::state.cdrom.words.push_back(i == 70 ? 0x2000 : 0xC0DE0000 + i);
        psx_write_word(kDmaDicrAddress, 0x00880000);
        start(kDmaChCdrom, 0x40F00, 1600, 0);
        rig::run_cycles(700);
        for (u32 i = 600; i < 1600; ++i)
            rig::state.cdrom.words.push_back(0xC0DE0000 + i);
        for (u32 c = 1; c < 3000 && busy(kDmaChCdrom); ++c, rig::run_cycles(1))
            out.first_done = c;
        rig::state.cdrom.words.assign(8, 0xF00D);
        start(kDmaChCdrom, 0x1FFFF0, 8, 0);
        for (u32 c = 1; c < 100 && busy(kDmaChCdrom); ++c, rig::run_cycles(1))
            out.second_done = c;

        out.ram.assign(g_psx_memory.ram, g_psx_memory.ram + kRamSize);
        for (u32 i = 0; i < kPageBitmapWords; ++i)
            out.dirty.push_back(dirty_ram_get_bitmap_word(i));
        out.exec.assign(g_dirty_ram_exec_page_bitmap, g_dirty_ram_exec_page_bitmap + kPageBitmapWords);
        out.exec_rows.assign(g_dirty_ram_exec_pc_bitmap + exec_page * 128, g_dirty_ram_exec_pc_bitmap + exec_page * 128 + 128);
        out.code_gen = g_dirty_ram_code_gen - gen;
        out.stores = g_guest_store_count - stores;
        out.code_notes = doubles::count("overlay_loader_note_code_write");
        out.raises = dma_raises();
        out.madr = psx_read_word(madr_of(kDmaChCdrom));
        out.dicr = psx_read_word(kDmaDicrAddress);
        out.run_words = g_dma_cd_run_words - run_words;
        out.run_calls = rig::state.cdrom.run_calls;
        g_dma_cd_runs_enabled = 1;
        g_ram_store_hooks_active = 0;
        psx_plain_access_watch_recompute();
        return out;
    }
};

void expect_same_landing(const CdLanding& a, const CdLanding& b)
{
    EXPECT_TRUE(a.ram == b.ram) << "RAM";
    EXPECT_EQ(a.dirty, b.dirty) << "the dirty pages";
    EXPECT_EQ(a.exec, b.exec) << "the pages that ran code";
    EXPECT_EQ(a.exec_rows, b.exec_rows);
    EXPECT_EQ(a.code_gen, b.code_gen) << "the code generation";
    EXPECT_EQ(a.stores, b.stores) << "the store count";
    EXPECT_EQ(a.code_notes, b.code_notes) << "the watched page's code writes";
    EXPECT_EQ(a.first_done, b.first_done) << "the first transfer's completion";
    EXPECT_EQ(a.second_done, b.second_done);
    EXPECT_EQ(a.raises, b.raises);
    EXPECT_EQ(a.madr, b.madr);
    EXPECT_EQ(a.dicr, b.dicr);
}

TEST_F(CdRunsTest, RunsLeaveWhatTheWordLoopLeaves)
{
    const CdLanding words = land(false, false);
    const CdLanding runs = land(true, false);
    EXPECT_EQ(words.run_words, 0u);
    EXPECT_EQ(words.run_calls, 0u);
    EXPECT_EQ(runs.run_words, 1608u) << "every word went in a run";
    EXPECT_GT(runs.run_calls, 2u);
    expect_same_landing(words, runs);

    // What the transfers left, as the word loop leaves it.
    u32 w;
    std::memcpy(&w, runs.ram.data() + 0x40F00 + 4 * 70, 4);
    EXPECT_EQ(w, 0x2000u);
    std::memcpy(&w, runs.ram.data() + 0x40F00 + 4 * 1599, 4);
    EXPECT_EQ(w, 0xC0DE0000u + 1599);
    std::memcpy(&w, runs.ram.data() + 4, 4);
    EXPECT_EQ(w, 0xF00Du) << "the second transfer wrapped to the start of RAM";
    EXPECT_EQ(runs.madr, 0x10u);
    EXPECT_EQ(runs.first_done, 1000u) << "a word a cycle once the drive had them";
    EXPECT_EQ(runs.code_gen, 1609u) << "a generation a word, as each word's mark makes it, and the kernel page's";
    EXPECT_EQ(runs.dirty[0] & 1, 1u) << "the words wrapped to the first page";
    EXPECT_EQ(runs.dirty[15] >> 31, 1u) << "the last page";
    EXPECT_EQ(runs.dirty[2] & 0x7, 0x7u) << "pages 0x40-0x42 hold code that may have arrived";
    EXPECT_EQ(runs.exec[2] & 0x4, 0u) << "the page that ran code was invalidated";
    EXPECT_EQ(runs.exec_rows, std::vector<u8>(128, 0));
    EXPECT_EQ(runs.code_notes, 1024u) << "each word into the watched page";
    EXPECT_EQ(runs.raises, 1u) << "the second completion found the flag still up";

    // With the stores hooked, no run is made.
    const CdLanding hooked_words = land(false, true);
    const CdLanding hooked = land(true, true);
    EXPECT_EQ(hooked.run_words, 0u);
    expect_same_landing(hooked_words, hooked);
    EXPECT_TRUE(hooked.ram == runs.ram);
}

// The disc's words landing on the game's reference text: 3000 words from 0x50800 over the
// second half of the reference's page 0x50, its pages 0x51 and 0x52, and one past it. The
// words are the reference's own bytes but one in page 0x50 (the page modified from there) and
// all from 0x52800 on; page 0x51 holds the card's busy value (the reference's own there too)
// and a word of the watched shell code; page 0x52 ran code.
struct CdTextLanding {
    std::vector<u8> ram;
    std::vector<u32> dirty, modified, exec;
    u32 code_gen = 0, text_gen = 0, shell_gen = 0;
    u64 stores = 0, quiet = 0, span_words = 0;
    u32 done = 0;
};

class CdTextSpansTest : public DmaTest {
protected:
    static constexpr u32 kLo = 0x50000, kHi = 0x53000, kFirst = 0x50800, kWords = 3000;

    CdTextLanding land(bool runs, bool spans)
    {
        SetUp();
        g_dma_cd_runs_enabled = runs ? 1 : 0;
        g_dma_cd_text_spans_enabled = spans ? 1 : 0;
        std::vector<u32> disc(kWords);
        for (u32 i = 0; i < kWords; ++i) {
            const u32 at = kFirst + 4 * i;
            const u32 own = at == 0x51400 ? 0x2000 : 0x0BAD0000 + i;
            if (at < kHi)
                std::memcpy(s_reference + (at - kLo), &own, 4);
            disc[i] = (at == 0x50C00 || at >= 0x52800) ? 0xD15C0000 + i : own;
        }
        std::memcpy(g_psx_memory.ram + kLo, s_reference, kHi - kLo);
        dirty_ram_register_text_image(kLo, s_reference, kHi - kLo);
        shell_code_watch_range(0x51800, 4);
        g_dirty_ram_exec_page_bitmap[0x52 >> 5] |= 1u << (0x52 & 31);
        code_pages_exec_pages_changed();
        const u64 stores = g_guest_store_count, quiet = g_ram_stores_quiet, span_words = g_dma_cd_text_span_words;
        const u32 code_gen = g_dirty_ram_code_gen, text_gen = g_text_modified_gen, shell_gen = g_shell_code_gen;

        rig::state.cdrom.words.assign(disc.begin(), disc.end());
        start(kDmaChCdrom, kFirst, kWords, 0);
        CdTextLanding out;
        for (u32 c = 1; c < 5000 && busy(kDmaChCdrom); ++c, rig::run_cycles(1))
            out.done = c;
        out.ram.assign(g_psx_memory.ram, g_psx_memory.ram + kRamSize);
        for (u32 i = 0; i < kPageBitmapWords; ++i) {
            out.dirty.push_back(dirty_ram_get_bitmap_word(i));
            out.modified.push_back(dirty_ram_text_modified_bitmap_word(i));
        }
        out.exec.assign(g_dirty_ram_exec_page_bitmap, g_dirty_ram_exec_page_bitmap + kPageBitmapWords);
        out.code_gen = g_dirty_ram_code_gen - code_gen;
        out.text_gen = g_text_modified_gen - text_gen;
        out.shell_gen = g_shell_code_gen - shell_gen;
        out.stores = g_guest_store_count - stores;
        out.quiet = g_ram_stores_quiet - quiet;
        out.span_words = g_dma_cd_text_span_words - span_words;
        shell_code_watch_clear();
        g_dma_cd_runs_enabled = 1;
        g_dma_cd_text_spans_enabled = 1;
        return out;
    }

    // (Registered for the rest of the process.)
    static inline u8 s_reference[kHi - kLo] = {};
};

TEST_F(CdTextSpansTest, SpansOnTheReferenceTextLeaveWhatTheWordStoresLeave)
{
    const CdTextLanding words = land(false, false);
    const CdTextLanding runs = land(true, false);
    const CdTextLanding spans = land(true, true);
    for (const CdTextLanding* l : {&runs, &spans}) {
        EXPECT_TRUE(l->ram == words.ram) << "RAM";
        EXPECT_EQ(l->dirty, words.dirty) << "the dirty pages";
        EXPECT_EQ(l->modified, words.modified) << "the modified text pages";
        EXPECT_EQ(l->exec, words.exec) << "the pages that ran code";
        EXPECT_EQ(l->code_gen, words.code_gen);
        EXPECT_EQ(l->text_gen, words.text_gen) << "the text's generation";
        EXPECT_EQ(l->shell_gen, words.shell_gen) << "the shell code's generation";
        EXPECT_EQ(l->stores, words.stores) << "the store count";
        EXPECT_EQ(l->quiet, words.quiet) << "the whole stores made as their bytes alone";
        EXPECT_EQ(l->done, words.done) << "the transfer's completion";
    }
    EXPECT_EQ(words.span_words, 0u);
    EXPECT_EQ(runs.span_words, 0u) << "off, no span is made";
    // Page 0x50's 256 words before the one of other bytes; page 0x51's 1024 but the busy value
    // and the shell's word; page 0x52's after its first word (which found the page had run
    // code) up to 0x52800.
    EXPECT_EQ(spans.span_words, 256u + 1022u + 511u);
    EXPECT_EQ(words.modified[2], (1u << (0x50 & 31)) | (1u << (0x52 & 31))) << "pages 0x50 and 0x52 modified";
    EXPECT_EQ(words.exec[2] & (1u << (0x52 & 31)), 0u) << "the page that ran code was invalidated";
    EXPECT_EQ(words.shell_gen, 1u) << "the shell's word was stored into";
}

TEST_F(DmaTest, AChannelDisabledInDpcrDoesNotStart)
{
    psx_write_word(kDmaDpcrAddress, kDmaDpcrReset);  // channel 6 enable (bit 27) is clear
    start(kDmaChOtc, 0x1000, 4, 0);
    EXPECT_TRUE(busy(kDmaChOtc));
    EXPECT_EQ(psx_read_word(0x1000), 0u);
}

TEST_F(DmaTest, SnapshotSectionTwelveRoundTripsAndRejectsOtherSizes)
{
    start(kDmaChSpu, 0x2000, 0x00100010, kChcrFromRam | sync(kSyncBlocks));
    start(kDmaChMdecOut, 0x3000, 32, 0);
    put(0x8000, 0x00FFFFFF);
    start(kDmaChGpu, 0x8000, 0, kChcrFromRam | sync(kSyncLinkedList));
    rig::run_cycles(50);
    psx_write_word(kDmaDicrAddress, 0x00FF8000);

    ASSERT_EQ(dma_snapshot_bytes(), 249u);
    u8 saved[249];
    dma_snapshot_write(saved);
    DmaState before = g_dma;
    // The stored layout: DPCR at 84, the walker at 146, the delayed completions at 186.
    const auto word_at = [&](size_t offset) {
        u32 v;
        std::memcpy(&v, saved + offset, 4);
        return v;
    };
    EXPECT_EQ(word_at(84), before.dpcr);
    EXPECT_EQ(word_at(88), before.dicr);
    EXPECT_EQ(saved[146], before.gpu_linked_list.active);
    EXPECT_EQ(word_at(150), before.gpu_linked_list.start_address);
    EXPECT_EQ(saved[186 + 9 * kDmaChSpu], before.delayed_complete[kDmaChSpu].pending);
    EXPECT_EQ(word_at(186 + 9 * kDmaChSpu + 5), before.delayed_complete[kDmaChSpu].cycles_left);
    dma_init();

    u8 wrong[250] = {};
    EXPECT_FALSE(dma_snapshot_read(wrong, 248));
    EXPECT_FALSE(dma_snapshot_read(wrong, 250));
    EXPECT_EQ(g_dma.dpcr, kDmaDpcrReset) << "a refused read changes nothing";

    rig::state.gpu = rig::Gpu{};
    ASSERT_TRUE(dma_snapshot_read(saved, 249));
    EXPECT_EQ(0, std::memcmp(g_dma.channels, before.channels, sizeof before.channels));
    EXPECT_EQ(g_dma.dicr, before.dicr);
    EXPECT_EQ(g_dma.mdec_async[1].remaining, before.mdec_async[1].remaining);
    EXPECT_EQ(g_dma.mdec_async[1].credit, before.mdec_async[1].credit);
    EXPECT_EQ(g_dma.delayed_complete[kDmaChSpu].cycles_left, before.delayed_complete[kDmaChSpu].cycles_left);
    EXPECT_EQ(0, std::memcmp(&g_dma.gpu_linked_list, &before.gpu_linked_list, sizeof before.gpu_linked_list));

    u8 again[249];
    dma_snapshot_write(again);
    EXPECT_EQ(0, std::memcmp(saved, again, sizeof saved));
}

// A transfer's credit is the cycles it has not spent on words yet: never more than a few
// in a running machine, and a linked-list node holds at most 255 words. A section holding
// millions of either would move that many words at once.
TEST_F(DmaTest, SnapshotSectionTwelveRefusesCountsNoMachineHolds)
{
    start(kDmaChMdecOut, 0x3000, 32, 0);
    rig::run_cycles(50);
    u8 saved[249];
    dma_snapshot_write(saved);
    const DmaState before = g_dma;
    // The credit of MDEC in, MDEC out and CD-ROM.
    for (size_t offset : {102u, 120u, 138u}) {
        u8 changed[249];
        std::memcpy(changed, saved, sizeof saved);
        const u32 credit = 0x00100000;
        std::memcpy(changed + offset, &credit, 4);
        EXPECT_FALSE(dma_snapshot_read(changed, 249)) << offset;
        EXPECT_EQ(0, std::memcmp(g_dma.mdec_async, before.mdec_async, sizeof before.mdec_async)) << offset;
    }
    // The walker's word count, at 146 + 16.
    for (u32 words : {0xFFu, 0x100u, 0x7FFFFFFFu}) {
        u8 changed[249];
        std::memcpy(changed, saved, sizeof saved);
        std::memcpy(changed + 162, &words, 4);
        EXPECT_EQ(dma_snapshot_read(changed, 249), words <= 0xFF) << words;
    }
    EXPECT_TRUE(dma_snapshot_read(saved, 249));
}

// Whatever a loaded walk goes on to when channel 2 is started again (a list that loops cut
// off at its node limit, a node's words passed), the section the controller writes then
// loads again and writes the same bytes: a save state made after it can be loaded.
TEST_F(DmaTest, ASectionItAcceptedRunOnWritesASectionThatLoadsAgain)
{
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, u8>> bytes;  // the rest zero
        u32 nodes_walked, words_total;
        i32 rank;
        u8 abnormal_end;
    };
    const Case cases[] = {
        // A walk from 0x020000 with a rank of 0 before any node, its limit 32 nodes: the
        // empty nodes of zeroed RAM loop until the limit cuts it off, at rank 32.
        {"a looping list cut off at its limit",
         {{0x1A, 0x02}, {0x3C, 0x01}, {0x3D, 0x33}, {0x92, 0x01}, {0x93, 0x01}, {0x94, 0x01}, {0x98, 0x02},
          {0xA6, 0xEC}, {0xAE, 0x20}, {0xDC, 0x7F}},
         32, 32, 32, 1},
        // The last node's 255 words still to go after a total of 256: passed, the total is
        // 511 on one node.
        {"the last node's words passed",
         {{146, 1}, {147, kGpuLlWords}, {148, 1}, {155, 0x80}, {158, 0xFF}, {159, 0xFF}, {160, 0xFF}, {162, 0xFF},
          {166, 5}, {170, 1}, {176, 0x04}, {179, 0x01}, {182, 0xFF}, {183, 0xFF}, {184, 0xFF}, {185, 0xFF}},
         1, 511, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dma_init();
        u8 loaded[249] = {};
        for (const auto& [offset, value] : c.bytes)
            loaded[offset] = value;
        ASSERT_TRUE(dma_snapshot_read(loaded, sizeof loaded));
        psx_cycles_resync_after_restore(nullptr);  // as a restore does
        // Channel 2 started on a list: the loaded walk goes on.
        psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | dpcr_enable_bit(kDmaChGpu));
        start(kDmaChGpu, 0x20000, 0, kChcrFromRam | sync(kSyncLinkedList));
        rig::run_cycles(100000);
        const GpuLinkedList& w = g_dma.gpu_linked_list;
        EXPECT_EQ(w.active, 0);
        EXPECT_EQ(w.nodes_walked, c.nodes_walked);
        EXPECT_EQ(w.words_total, c.words_total);
        EXPECT_EQ(w.rank, c.rank);
        EXPECT_EQ(w.abnormal_end, c.abnormal_end);

        u8 written[249];
        dma_snapshot_write(written);
        if (!dma_snapshot_read(written, sizeof written)) {
            ADD_FAILURE() << "the section it wrote does not load again";
            continue;
        }
        u8 again[249];
        dma_snapshot_write(again);
        EXPECT_EQ(0, std::memcmp(written, again, sizeof written));
    }
}

TEST_F(DmaTest, ARestoredActiveWalkerIsAnnouncedToTheWidescreenEngineAgain)
{
    for (u32 i = 0; i < 3; ++i)
        put(0x8000 + 4 * i, 0x8000 + 4 * (i + 1));  // three empty nodes
    put(0x800C, 0x00FFFFFF);
    start(kDmaChGpu, 0x8000, 0, kChcrFromRam | sync(kSyncLinkedList));
    rig::run_cycles(8 * 2);  // two headers read: rank 1
    u8 saved[249];
    dma_snapshot_write(saved);

    rig::state.gpu = rig::Gpu{};
    ASSERT_TRUE(dma_snapshot_read(saved, 249));
    EXPECT_EQ(rig::state.gpu.ws_ends, 1) << "the walker that was active is ended first";
    EXPECT_EQ(rig::state.gpu.ws_begins, 1);
    ASSERT_EQ(rig::state.gpu.ws_prepasses.size(), 1u);
    EXPECT_EQ(rig::state.gpu.ws_prepasses[0], 0x8000u);
    ASSERT_EQ(rig::state.gpu.ws_restored_ranks.size(), 1u);
    EXPECT_EQ(rig::state.gpu.ws_restored_ranks[0], 1);

    rig::run_cycles(8 * 2);
    EXPECT_FALSE(busy(kDmaChGpu)) << "the restored walk finishes";
    EXPECT_EQ(g_dma.channels[kDmaChGpu].madr, 0xFFFFFFu);
}

} // namespace
