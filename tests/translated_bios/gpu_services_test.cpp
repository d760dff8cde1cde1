// The GPU services drive the machine's GPU model and DMA controller: a GP1 word read back
// in GPUSTAT, GP0 words one at a time and as a list, a rectangle uploaded word by word and
// by DMA, a linked list of packets started by DMA, each seen in VRAM as the software
// renderer leaves it; the registers written in their order; the idle wait's two roads and
// the time-out report. The formatted print the report and the linked-list start use is the
// device layer's, a recording double here.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/dma.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2;
constexpr u32 kPixels = 0x80120000;
constexpr u32 kPackets = 0x80130000;

constexpr u32 rgb15(u32 r, u32 g, u32 b)
{
    return (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10);
}

// GP0 fill: colour, top-left, size (x in 16-pixel steps).
std::vector<u32> fill(u32 bgr, u32 x, u32 y, u32 w, u32 h)
{
    return {0x02000000 | bgr, (y << 16) | x, (h << 16) | w};
}

// Pixel words in RAM: pixel i = base + i.
void put_pixels(BiosMachine& m, u32 count, u16 base)
{
    for (u32 i = 0; i < count; i += 2)
        m.put_word(kPixels + 2 * i, static_cast<u32>(base + i) | (static_cast<u32>(base + i + 1) << 16));
}

// The GPU as the machine starts it, drawing with the software renderer into its VRAM.
void gpu_on()
{
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
}

std::vector<DeviceWrite> writes_to(const BiosMachine& m, std::initializer_list<u32> registers)
{
    std::vector<DeviceWrite> out;
    for (const DeviceWrite& w : m.device_writes())
        for (u32 reg : registers)
            if ((w.address & 0x1FFFFFFF) == reg)
                out.push_back(w);
    return out;
}

TEST(GpuServices, Gp1WordReachesTheGpu)
{
    BiosMachine m;
    gpu_on();
    ASSERT_EQ(m.call(kGpuWriteGp1, {0x08000001}), End::Returned);  // display mode: 320 wide
    EXPECT_EQ(m.r[kV0], 0x1F800000u);
    ASSERT_EQ(m.call(kGpuStatus), End::Returned);
    EXPECT_EQ((m.r[kV0] >> 17) & 3, 1u) << "GPUSTAT's horizontal resolution";
    ASSERT_EQ(m.call(kGpuWriteGp1, {0x08000000}), End::Returned);
    ASSERT_EQ(m.call(kGpuStatus), End::Returned);
    EXPECT_EQ((m.r[kV0] >> 17) & 3, 0u);
    EXPECT_EQ(writes_to(m, {kGp1}), (std::vector<DeviceWrite>{{kGp1, 0x08000001, 4}, {kGp1, 0x08000000, 4}}));
}

TEST(GpuServices, Gp0WordsOneAtATimeAndAsAListFillVram)
{
    BiosMachine m;
    gpu_on();
    for (u32 word : fill(0x0000FF, 16, 8, 16, 2)) {
        ASSERT_EQ(m.call(kGpuSendWord, {word}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u) << "the idle wait's result";
    }
    EXPECT_EQ(gpu_vram_peek(16, 8), rgb15(0xFF, 0, 0));
    EXPECT_EQ(gpu_vram_peek(31, 9), rgb15(0xFF, 0, 0));
    EXPECT_EQ(gpu_vram_peek(32, 8), 0u);

    const std::vector<u32> list = fill(0x00FF00, 64, 0, 32, 1);
    for (u32 i = 0; i < list.size(); ++i)
        m.put_word(kPackets + 4 * i, list[i]);
    ASSERT_EQ(m.call(kGpuSendList, {kPackets, 3}), End::Returned);
    EXPECT_EQ(gpu_vram_peek(64, 0), rgb15(0, 0xFF, 0));
    EXPECT_EQ(gpu_vram_peek(95, 0), rgb15(0, 0xFF, 0));

    const size_t before = writes_to(m, {kGp0}).size();
    ASSERT_EQ(m.call(kGpuSendList, {kPackets, 0}), End::Returned);
    EXPECT_EQ(writes_to(m, {kGp0}).size(), before) << "a count of 0 sends nothing";
}

TEST(GpuServices, UploadWordByWordFillsTheRectangleAndDropsAnOddLastPixel)
{
    {
        BiosMachine m;
        gpu_on();
        put_pixels(m, 8, 0x100);
        m.put_word(kStack + 16, kPixels);
        ASSERT_EQ(m.call(kGpuUploadWords, {100, 50, 4, 2}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        for (u32 i = 0; i < 8; ++i)
            EXPECT_EQ(gpu_vram_peek(100 + i % 4, 50 + i / 4), 0x100 + i) << i;
        const std::vector<DeviceWrite> head = {{kGp0, kGp0CopyToVram, 4}, {kGp0, (50u << 16) | 100, 4}, {kGp0, (2u << 16) | 4, 4}};
        const auto gp0 = writes_to(m, {kGp0});
        ASSERT_EQ(gp0.size(), 3u + 4u);
        EXPECT_EQ(std::vector<DeviceWrite>(gp0.begin(), gp0.begin() + 3), head);
    }

    // 3 x 1 pixels: one word, the third pixel never sent.
    BiosMachine n;
    gpu_on();
    put_pixels(n, 4, 0x200);
    n.put_word(kStack + 16, kPixels);
    ASSERT_EQ(n.call(kGpuUploadWords, {200, 60, 3, 1}), End::Returned);
    EXPECT_EQ(writes_to(n, {kGp0}).size(), 3u + 1u);
    EXPECT_EQ(gpu_vram_peek(200, 60), 0x200u);
    EXPECT_EQ(gpu_vram_peek(201, 60), 0x201u);
    EXPECT_EQ(gpu_vram_peek(202, 60), 0u) << "the odd last pixel is not sent";
}

TEST(GpuServices, UploadByDmaSendsWholeBlocksOfThirtyTwoPixels)
{
    BiosMachine m;
    gpu_on();
    put_pixels(m, 64, 0x300);
    m.put_word(kStack + 16, kPixels);
    ASSERT_EQ(m.call(kGpuUploadDma, {0x10040, 70, 16, 4}), End::Returned);
    // The routine does not wait for the transfer; the next idle wait does.
    ASSERT_EQ(m.call(kGpuIdleWait), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    for (u32 i = 0; i < 64; i += 7)
        EXPECT_EQ(gpu_vram_peek(0x40 + i % 16, 70 + i / 16), 0x300 + i) << i;
    const std::vector<DeviceWrite> expected = {
        {kGp0, kGp0CopyToVram, 4}, {kGp0, (70u << 16) | 0x40, 4}, {kGp0, (4u << 16) | 16, 4},
        {kGp1, kGp1DmaToGp0, 4},   {kDma2Madr, kPixels, 4},       {kDma2Bcr, (2u << 16) | 0x10, 4},
        {kDma2Chcr, kChcrStartBlock, 4}, {kGp1, kGp1DmaOff, 4}};
    EXPECT_EQ(writes_to(m, {kGp0, kGp1, kDma2Madr, kDma2Bcr, kDma2Chcr}), expected);
    EXPECT_NE(dma_get_dpcr() & kDpcrGpuEnable, 0u);
}

TEST(GpuServices, UploadByDmaOfFewerThanThirtyTwoPixelsAsksForNoBlock)
{
    BiosMachine m;
    gpu_on();
    m.put_word(kStack + 16, kPixels);
    ASSERT_EQ(m.call(kGpuUploadDma, {0, 0, 5, 6}), End::Returned);
    EXPECT_EQ(writes_to(m, {kDma2Bcr}), (std::vector<DeviceWrite>{{kDma2Bcr, 0x00000010, 4}}));
}

TEST(GpuServices, LinkedListStartedByDmaDrawsItsPackets)
{
    BiosMachine m;
    gpu_on();
    m.stand_in(kPrintFrontEnd, returning_v0(7));
    // Two packets: a fill, then a second fill; the end marker after the second.
    const std::vector<u32> first = fill(0xFF0000, 128, 100, 16, 4);
    const std::vector<u32> second = fill(0x00FFFF, 160, 100, 16, 2);
    const u32 p2 = kPackets + 0x100;
    m.put_word(kPackets, (3u << 24) | (p2 & 0xFFFFFF));
    for (u32 i = 0; i < 3; ++i)
        m.put_word(kPackets + 4 + 4 * i, first[i]);
    m.put_word(p2, (3u << 24) | 0xFFFFFF);
    for (u32 i = 0; i < 3; ++i)
        m.put_word(p2 + 4 + 4 * i, second[i]);
    ASSERT_EQ(m.call(kGpuLinkedList, {kPackets}), End::Returned);
    EXPECT_EQ(m.r[kV0], 7u) << "the last print's result";
    ASSERT_EQ(m.call(kGpuIdleWait), End::Returned);
    EXPECT_EQ(gpu_vram_peek(128, 100), rgb15(0, 0, 0xFF));
    EXPECT_EQ(gpu_vram_peek(143, 103), rgb15(0, 0, 0xFF));
    EXPECT_EQ(gpu_vram_peek(160, 101), rgb15(0xFF, 0xFF, 0));

    const auto prints = m.calls_to(kPrintFrontEnd);
    ASSERT_EQ(prints.size(), 3u);
    EXPECT_EQ(prints[0].a[0], kGpuListFormat1);
    EXPECT_EQ(prints[0].a[1], kPackets);
    EXPECT_EQ(prints[1].a[0], kGpuListFormat2);
    EXPECT_EQ(prints[1].a[1], kPackets);
    EXPECT_EQ(prints[2].a[0], kGpuListFormat3);
    EXPECT_EQ(prints[2].ra, kSentinel) << "the third print is a tail jump";
    EXPECT_EQ(prints[2].sp, kStack);
    const std::vector<DeviceWrite> expected = {{kGp1, kGp1DmaToGp0, 4}, {kDmaDicr, 0, 4}, {kDma2Madr, kPackets, 4},
                                               {kDma2Bcr, 0, 4},        {kDma2Chcr, kChcrStartList, 4},
                                               {kGp1, kGp1DmaOff, 4}};
    EXPECT_EQ(writes_to(m, {kGp1, kDmaDicr, kDma2Madr, kDma2Bcr, kDma2Chcr}), expected);
}

TEST(GpuServices, IdleWaitWithDirectionOffEndsAtOnceAndWithADirectionSwitchesItOff)
{
    BiosMachine m;
    gpu_on();
    ASSERT_EQ(m.call(kGpuIdleWait), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_TRUE(writes_to(m, {kGp1}).empty());
    ASSERT_EQ(m.call(kGpuWriteGp1, {kGp1DmaToGp0}), End::Returned);
    ASSERT_EQ(m.call(kGpuIdleWait), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(writes_to(m, {kGp1}).back(), (DeviceWrite{kGp1, kGp1DmaOff, 4}));
    EXPECT_EQ(m.r[29], kStack);
}

TEST(GpuServices, WritesGoOnAfterAnIdleWaitThatTimedOut)
{
    BiosMachine m;
    gpu_on();
    m.stand_in(kGpuIdleWait, returning_v0(0xFFFFFFFF));
    ASSERT_EQ(m.call(kGpuSendWord, {0xE1000000}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0xFFFFFFFFu) << "the wait's result, unchanged";
    m.put_word(kPackets, 0xE2000000);
    ASSERT_EQ(m.call(kGpuSendList, {kPackets, 1}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0x1F800000u);
    EXPECT_EQ(writes_to(m, {kGp0}), (std::vector<DeviceWrite>{{kGp0, 0xE1000000, 4}, {kGp0, 0xE2000000, 4}}));
    EXPECT_EQ(m.calls_to(kGpuIdleWait).size(), 2u);
}

// Both time-outs of the idle wait go through its one report call, each with its own text,
// and give -1. The wait for GPUSTAT bit 28 cannot run out with the GPU model (it always
// reports the bit), so that case enters where its polls have run out; the wait for the DMA
// channel is entered at its poll with one poll left and channel 2 held busy (started while
// DPCR leaves it disabled, as at reset).
TEST(GpuServices, IdleWaitTimeOutsShareTheOneReportCall)
{
    constexpr u32 kT1 = 9;
    constexpr u32 kFrame = kStack - 24;  // the wait's frame, ra at +20
    const struct {
        const char* what;
        u32 resume_at;
        bool channel_busy;
        u32 text;
    } cases[] = {
        {"GPUSTAT bit 28", 0xBFC05338, false, kGpuIdleWaitName},
        {"the DMA channel", 0xBFC05368, true, kGpuDmaWaitName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        gpu_on();
        m.stand_in(kGpuTimeoutReport, returning());
        if (c.channel_busy) {
            m.ctx->write_word(kDmaDpcr, 0);
            m.ctx->write_word(kDma2Chcr, kChcrBusy);
        }
        m.r[29] = kFrame;
        m.r[31] = 0;
        m.put_word(kFrame + 20, kSentinel);
        m.r[kT1] = 1;
        ASSERT_EQ(m.run(c.resume_at), End::Returned);
        const auto reports = m.calls_to(kGpuTimeoutReport);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].a[0], c.text);
        EXPECT_EQ(reports[0].ra, 0xBFC0535Cu);
        EXPECT_EQ(m.r[kV0], 0xFFFFFFFFu);
        EXPECT_EQ(m.r[29], kStack);
    }
}

TEST(GpuServices, ResetAndTimeOutReport)
{
    const std::vector<DeviceWrite> reset = {{kDma2Chcr, kChcrStoppedList, 4},
                                            {kGp1, kGp1DmaOff, 4},
                                            {kGp1, kGp1AckInterrupt, 4},
                                            {kGp1, kGp1ResetBuffer, 4}};
    {
        BiosMachine m;
        gpu_on();
        ASSERT_EQ(m.call(kGpuResetPath), End::Returned);
        EXPECT_EQ(m.device_writes(), reset);
    }

    BiosMachine n;
    gpu_on();
    n.stand_in(kPrintFrontEnd, returning());
    ASSERT_EQ(n.call(kGpuTimeoutReport, {kGpuIdleWaitName}), End::Returned);
    const auto prints = n.calls_to(kPrintFrontEnd);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].a[0], kGpuTimeoutFormat);
    EXPECT_EQ(prints[0].a[1], kGpuIdleWaitName);
    ASSERT_EQ(n.call(kGpuStatus), End::Returned);
    EXPECT_EQ(prints[0].a[2] & kGpuStatCommandReady, n.r[kV0] & kGpuStatCommandReady) << "GPUSTAT read in the report";
    EXPECT_EQ(n.device_writes(), reset);
    EXPECT_EQ(n.r[29], kStack);
}

} // namespace
