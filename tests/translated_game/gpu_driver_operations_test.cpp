// The GPU driver's operations on the GPU model and the DMA controller: the control-port word
// and its shadow, the information read, the word send, the list start, the rectangle fill in
// both of its forms (with the drawing area restored to what the GPU reported), the image
// transfers in both directions with their single words, their 16-word DMA blocks and their
// clamps, the waits' time-outs, and the enqueue by address.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/gpu_oracle.h"
#include "translated_game/gpu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
constexpr u32 kRect = 0x80100000, kPixels = 0x80110000, kBuffer = 0x80130000;
constexpr u32 kGp0 = 0x1F801810, kGp1 = 0x1F801814;
constexpr u32 kMadr2 = 0x1F8010A0, kBcr2 = 0x1F8010A4, kChcr2 = 0x1F8010A8;

class GpuDriver : public testing::Test {
protected:
    GpuDriver() { g.set_library_state(3); }
    // A GP0 word as the guest sends it.
    void gp0(u32 word) { g.guest_store_word(kGp0, word); }
    VramRect rect_after() const { return vram_rect_from(g.bytes(kRect, 8)); }
    GpuMachine g;
};

TEST_F(GpuDriver, TheControlWordAndItsShadowByte)
{
    struct Case {
        u32 word;
        u32 command;
        u32 shadow;
    } cases[] = {{0x08000025, 8, 0x25}, {0x03000001, 3, 0x01}, {0x05012345, 5, 0x45}, {0xFF0000AA, 0xFF, 0xAA}};
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kGpuControlWrite, {c.word}), End::Returned);
        EXPECT_EQ(g.device_writes(), (std::vector<DeviceWrite>{{kGp1, c.word, 4}}));
        ASSERT_EQ(g.call(kGpuControlShadowRead, {c.command}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.shadow) << std::hex << c.word;
        EXPECT_TRUE(g.device_writes().empty()) << "the shadow read touches no port";
    }
    ASSERT_EQ(g.call(kGpuControlShadowRead, {4}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u) << "direction words sent elsewhere leave the shadow";
}

// The information read: GP1 10h with the index, then the data port's word without its top
// byte (the model's drawing area and offset; a RAM word's top byte cut).
TEST_F(GpuDriver, TheInformationReadCutsTheTopByte)
{
    gp0(0xE3000000 | 20 << 10 | 5);
    gp0(0xE4000000 | 300 << 10 | 400);
    gp0(0xE5000000 | 0x7FF << 11 | 33);
    const u32 expected[] = {0, 0, 0, 20 << 10 | 5, 300 << 10 | 400, 0x7FF << 11 | 33};
    for (u32 index : {3u, 4u, 5u}) {
        ASSERT_EQ(g.call(kGpuInfoRead, {index}), End::Returned);
        EXPECT_EQ(g.r[kV0], expected[index]) << index;
        EXPECT_EQ(g.gp1_words(), std::vector<u32>{0x10000000 | index});
    }
    g.redirect_register(kGpuDataPortPtr, kBuffer);
    g.put_word(kBuffer, 0xAB123456);
    ASSERT_EQ(g.call(kGpuInfoRead, {7}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x123456u);
}

TEST_F(GpuDriver, TheWordSendTurnsTheDmaDirectionOffFirst)
{
    g.put_bytes(kPixels, le32(0x02102030) + le32(0x00000000) + le32(0x00100010));
    for (u32 count : {0u, 3u}) {
        ASSERT_EQ(g.call(kGpuWordSend, {kPixels, count}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        std::vector<DeviceWrite> expected{{kGp1, 0x04000000, 4}};
        for (u32 i = 0; i < count; ++i)
            expected.push_back({kGp0, g.word(kPixels + 4 * i), 4});
        EXPECT_EQ(g.device_writes(), expected) << count;
    }
    EXPECT_EQ(gpu_vram_peek(8, 8), gpu::rgb15(0x30, 0x20, 0x10)) << "the fill reached the GPU";
}

// The list start: the direction, then channel 2 in linked-list mode on the list; the GPU
// draws it.
TEST_F(GpuDriver, TheListStartHandsTheListToChannelTwo)
{
    g.put_bytes(kPixels, gpu_packet_bytes({kPacketEndMarker, 3, {0x02FF0000, 0x00200040, 0x00100010}}));
    ASSERT_EQ(g.call(kGpuListStart, {kPixels, 99}), End::Returned);
    EXPECT_EQ(g.device_writes(), (std::vector<DeviceWrite>{{kGp1, 0x04000002, 4}, {kMadr2, kPixels, 4}, {kBcr2, 0, 4},
                                                          {kChcr2, kDmaListFromRam, 4}}));
    ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
    EXPECT_EQ(gpu_vram_peek(64, 32), gpu::rgb15(0, 0, 0xFF));
    EXPECT_EQ(gpu_vram_peek(79, 47), gpu::rgb15(0, 0, 0xFF));
    EXPECT_EQ(gpu_vram_peek(80, 32), 0u);
}

// A fill whose x and clamped width are multiples of 64 is one VRAM fill; any other is a flat
// rectangle drawn with the whole of VRAM as the drawing area and no offset, then the area
// and offset the GPU reported put back. Width and height are clamped to the limit less one
// and written back; the mask setting is 0xE6000000 after either form.
TEST_F(GpuDriver, TheFillsTwoForms)
{
    struct Case {
        VramRect rect;
        VramRect clamped;
        bool single;
    } cases[] = {
        {{64, 16, 128, 32}, {64, 16, 128, 32}, true},
        {{8, 16, 40, 24}, {8, 16, 40, 24}, false},
        {{0, 0, 1024, 600}, {0, 0, 1023, 511}, false},  // the limit less one: no longer a multiple of 64
        {{128, 4, -5, 10}, {128, 4, 0, 10}, true},
    };
    constexpr u32 kColour = 0x00332211;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << " " << c.rect.w);
        gp0(0xE3000000 | 100 << 10 | 100);  // a drawing area the rectangle lies outside
        gp0(0xE4000000 | 110 << 10 | 110);
        gp0(0xE5000000 | 7 << 11 | 3);
        gp0(0xE6000003);
        g.put_bytes(kRect, vram_rect_bytes(c.rect));
        g.forget_calls();
        ASSERT_EQ(g.call(kGpuFillOperation, {kRect, 0xAB000000 | kColour}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(rect_after(), c.clamped);
        const u32 pos = static_cast<u16>(c.clamped.y) << 16 | static_cast<u16>(c.clamped.x);
        const u32 size = static_cast<u16>(c.clamped.h) << 16 | static_cast<u16>(c.clamped.w);
        const std::vector<SentPacket> list = packet_chain([&](u32 a) { return g.word(a); }, kGpuFillPackets);
        if (c.single) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].words, (std::vector<u32>{0xE6000000, 0x02000000 | kColour, pos, size}));
        } else {
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list[0].words, (std::vector<u32>{0xE3000000, 0xE4FFFFFF, 0xE5000000, 0xE6000000,
                                                       0x60000000 | kColour, pos, size}));
            EXPECT_EQ(list[1].address, kGpuFillRestorePacket);
            EXPECT_EQ(list[1].words, (std::vector<u32>{0xE3000000 | 100 << 10 | 100, 0xE4000000 | 110 << 10 | 110,
                                                       0xE5000000 | 7 << 11 | 3}));
            EXPECT_EQ(g.gp1_words(), (std::vector<u32>{0x10000003, 0x10000004, 0x10000005, 0x04000002}));
        }
        EXPECT_EQ(g.dma_writes().back(), (DeviceWrite{kChcr2, kDmaListFromRam, 4}));
        ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
        if (c.clamped.w > 0) {
            EXPECT_EQ(gpu_vram_peek(c.clamped.x, c.clamped.y), gpu::rgb15(0x11, 0x22, 0x33));
            EXPECT_EQ(gpu_vram_peek(c.clamped.x + c.clamped.w - 1, c.clamped.y + c.clamped.h - 1),
                      gpu::rgb15(0x11, 0x22, 0x33));
        }
        // The GPU's drawing area and offset as before the fill.
        ASSERT_EQ(g.call(kGpuInfoRead, {4}), End::Returned);
        EXPECT_EQ(g.r[kV0], 110u << 10 | 110);
        ASSERT_EQ(g.call(kGpuInfoRead, {5}), End::Returned);
        EXPECT_EQ(g.r[kV0], 7u << 11 | 3);
    }
}

// RAM to VRAM: the rest words through the data port, the whole 16-word blocks by DMA from
// where they end; width and height clamped to the limits themselves; nothing sent for an
// empty rectangle.
TEST_F(GpuDriver, TheUploadsSingleWordsAndBlocks)
{
    struct Case {
        VramRect rect;
        VramRect clamped;
        u32 v0;
        u32 rest, blocks;
    } cases[] = {
        {{100, 50, 1, 1}, {100, 50, 1, 1}, 0, 1, 0},
        {{0, 60, 32, 1}, {0, 60, 32, 1}, 0, 0, 1},
        {{200, 70, 3, 3}, {200, 70, 3, 3}, 0, 5, 0},
        {{300, 100, 100, 100}, {300, 100, 100, 100}, 0, 8, 312},
        {{10, 10, 0, 5}, {10, 10, 0, 5}, 0xFFFFFFFF, 0, 0},
        {{10, 10, -4, 5}, {10, 10, 0, 5}, 0xFFFFFFFF, 0, 0},
        {{10, 10, 5, -1}, {10, 10, 5, 0}, 0xFFFFFFFF, 0, 0},
        {{0, 0, 2000, 1}, {0, 0, 1024, 1}, 0, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.w << " x " << c.rect.h);
        const u32 pixels = static_cast<u32>(std::max(0, c.clamped.w * c.clamped.h));
        std::string data;
        for (u32 i = 0; i < pixels + 1; ++i)
            data += le16(static_cast<u16>(0x1000 + i));
        g.put_bytes(kPixels, data);
        g.put_bytes(kRect, vram_rect_bytes(c.rect));
        ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned) << "the last case's blocks have gone";
        ASSERT_EQ(g.call(kGpuUploadOperation, {kRect, kPixels}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(rect_after(), c.clamped);
        if (c.v0 != 0) {
            EXPECT_TRUE(g.device_writes().empty());
            continue;
        }
        std::vector<u32> gp0 = {0x01000000, 0xA0000000, g.word(kRect), g.word(kRect + 4)};
        for (u32 i = 0; i < c.rest; ++i)
            gp0.push_back(g.word(kPixels + 4 * i));
        const std::vector<u32> sent = g.gp0_words();
        EXPECT_EQ(std::vector<u32>(sent.begin(), sent.begin() + std::min(sent.size(), gp0.size())), gp0);
        std::vector<DeviceWrite> dma;
        if (c.blocks != 0)
            dma = {{kMadr2, kPixels + 4 * c.rest, 4}, {kBcr2, c.blocks << 16 | 16, 4}, {kChcr2, kDmaBlocksFromRam, 4}};
        EXPECT_EQ(g.dma_writes(), dma);
        EXPECT_EQ(g.gp1_words(), c.blocks != 0 ? (std::vector<u32>{0x04000000, 0x04000002})
                                               : std::vector<u32>{0x04000000});
        for (u32 i = 0; i < pixels; i += std::max(1u, pixels / 7))
            EXPECT_EQ(gpu_vram_peek(c.clamped.x + i % c.clamped.w, c.clamped.y + i / c.clamped.w), 0x1000 + i) << i;
    }
}

// VRAM to RAM: the rest words read at GPUREAD, the blocks by DMA after them.
TEST_F(GpuDriver, TheDownloadsSingleWordsAndBlocks)
{
    struct Case {
        VramRect rect;
        u32 rest, blocks;
    } cases[] = {{{40, 200, 3, 3}, 5, 0}, {{64, 210, 32, 2}, 0, 2}, {{0, 220, 40, 3}, 12, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.w << " x " << c.rect.h);
        const u32 pixels = static_cast<u32>(c.rect.w * c.rect.h);
        std::string data;
        for (u32 i = 0; i < pixels + 1; ++i)
            data += le16(static_cast<u16>(0x2000 + 3 * i));
        g.put_bytes(kPixels, data);
        g.put_bytes(kRect, vram_rect_bytes(c.rect));
        ASSERT_EQ(g.call(kGpuUploadOperation, {kRect, kPixels}), End::Returned);
        ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
        g.m.fill(kBuffer, 4 * pixels + 16, 0xEE);
        ASSERT_EQ(g.call(kGpuDownloadOperation, {kRect, kBuffer}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.gp0_words(), (std::vector<u32>{0x01000000, 0xC0000000, g.word(kRect), g.word(kRect + 4)}));
        std::vector<DeviceWrite> dma;
        if (c.blocks != 0)
            dma = {{kMadr2, kBuffer + 4 * c.rest, 4}, {kBcr2, c.blocks << 16 | 16, 4}, {kChcr2, kDmaBlocksToRam, 4}};
        EXPECT_EQ(g.dma_writes(), dma);
        ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
        const u32 words = (pixels + 1) / 2;
        EXPECT_EQ(g.bytes(kBuffer, 4 * words).substr(0, 2 * pixels), data.substr(0, 2 * pixels));
        EXPECT_EQ(g.bytes(kBuffer + 4 * words, 4), std::string(4, '\xEE')) << "nothing past the words";
    }
    // An empty rectangle: -1, nothing sent.
    g.put_bytes(kRect, vram_rect_bytes({0, 0, 7, 0}));
    ASSERT_EQ(g.call(kGpuDownloadOperation, {kRect, kBuffer}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    EXPECT_TRUE(g.device_writes().empty());
}

// The download's waits with GPUSTAT at a RAM word (through its address word): not ready to
// take a command, it times out before anything is sent; ready but never ready to send, it
// times out in the bit-27 poll after the command and its two words, the buffer untouched.
// Both return -1; the poll's resume point after its time-out check runs too.
TEST_F(GpuDriver, TheDownloadsWaitsTimeOut)
{
    constexpr u32 kStatus = 0x80140000;
    g.put_bytes(kRect, vram_rect_bytes({0, 0, 4, 4}));
    g.vblank_step = 1;
    for (u32 status : {0u, kGpuStatReady}) {
        g.redirect_register(kGpuControlPortPtr, kStatus);
        g.put_word(kStatus, status);
        g.m.fill(kBuffer, 64, 0xEE);
        if (status != 0)
            g.interrupt_at(0x800D5804, 3);
        ASSERT_EQ(g.call(kGpuDownloadOperation, {kRect, kBuffer}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu) << status;
        EXPECT_EQ(g.bytes(kBuffer, 64), std::string(64, '\xEE'));
        const std::vector<u32> expected = status == 0 ? std::vector<u32>{}
                                                      : std::vector<u32>{0x01000000, 0xC0000000, 0, 0x00040004};
        EXPECT_EQ(g.gp0_words(), expected);
        if (status != 0)
            EXPECT_EQ(g.interrupted_at(), 0x800D5804u);
        g.interrupt_at(0);
    }
}

TEST_F(GpuDriver, TheEnqueueByAddressCopiesNothing)
{
    g.record_calls(kGpuEnqueue, 0, 0x77);
    ASSERT_EQ(g.call(kGpuEnqueueByAddress, {0x80012345, kRect, 0xABCD}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x77u);
    ASSERT_EQ(g.calls_of(kGpuEnqueue).size(), 1u);
    const GameMachine::GuestCall& call = g.calls_of(kGpuEnqueue)[0];
    EXPECT_EQ(call.a[0], 0x80012345u);
    EXPECT_EQ(call.a[1], kRect);
    EXPECT_EQ(call.a[2], 0u);
    EXPECT_EQ(call.a[3], 0xABCDu);
}

// The enqueue by address with the operation run at once (mode 1, nothing waiting, the
// channel idle): its blocks, the enqueue's and the time-out arming's, less their loads (the
// return address; the indices twice, the mode, the channel's control word and GPUSTAT
// through their address words, the callback, the saved mask, five restores; the arming's
// return address). The manager's mask swap, whose I_MASK store takes the bus's own time, is
// stood in by a double that costs nothing, so that the count is the library's alone.
TEST_F(GpuDriver, TheEnqueueByAddressToARequestRunAtOnceCostsItsBlocks)
{
    constexpr u32 kOp = 0x80060000;
    constexpr Block kByAddress{0x800D59DC, 0x800D5A00}, kEntry{0x800D5A00, 0x800D5AF0},
        kFullTest{0x800D5AF0, 0x800D5B10},
        kMask{0x800D5B30, 0x800D5B5C}, kWaiting{0x800D5B5C, 0x800D5BA0}, kReady{0x800D5BA0, 0x800D5BC4},
        kRan{0x800D5BC4, 0x800D5BEC}, kExit{0x800D5CC8, 0x800D5CE4}, kArm{0x800D6264, 0x800D6298};
    g.record_calls(kOp);
    g.record_calls(kSwapIMask);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kGpuEnqueueByAddress, {kOp, kRect, 5}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.calls_of(kOp).size(), 2u);
    ASSERT_EQ(g.calls_of(kSwapIMask).size(), 4u);
    EXPECT_EQ(g.calls_of(kSwapIMask)[2].a[0], 0u) << "every interrupt masked first";
    EXPECT_EQ(g.cycles(), instructions_of({kByAddress, kEntry, kFullTest, kMask, kWaiting, kReady, kRan, kExit, kArm}) -
                              1 - (2 + 1 + 2 + 2 + 1 + 2 + 1 + 5) - 1);
}

// Interrupted at its block starts with rows and resumed there, the rectangle form of the
// fill builds the same packets.
TEST_F(GpuDriver, TheFillResumedAtItsBlockStarts)
{
    const VramRect rects[] = {{8, 0, 40, 8}, {64, 0, 64, 8}};
    const auto run = [&](size_t i) {
        g.put_bytes(kRect, vram_rect_bytes(rects[i]));
        g.m.fill(kGpuFillPackets, 48, 0);
        const End end = g.call(kGpuFillOperation, {kRect, 0x123456});
        g.call(kGpuSync, {0});
        return std::to_string(static_cast<int>(end)) + g.bytes(kGpuFillPackets, 48) + g.bytes(kRect, 8);
    };
    EXPECT_EQ(check_resumes(g, {0x800D5388, 0x800D539C, 0x800D53B0, 0x800D53CC}, std::size(rects), run),
              std::vector<u32>{});
}

// Interrupted at its block starts with rows (after the wait's arming, after a time-out
// check of the wait for the GPU) and resumed there, the upload sends the same words and
// blocks and leaves the same VRAM; a GPU that never gets ready times the wait out.
TEST_F(GpuDriver, TheUploadResumedAtItsBlockStarts)
{
    constexpr u32 kStatus = 0x80140000;
    const VramRect rects[] = {{200, 70, 3, 3}, {300, 100, 40, 4}, {10, 10, 2, 2}};
    std::string data;
    for (u32 i = 0; i < 200; ++i)
        data += le16(static_cast<u16>(0x2000 + 3 * i));
    g.put_bytes(kPixels, data);
    g.vblank_step = 1;
    u32 upload_v0 = 0;
    const auto run = [&](size_t i) {
        const bool never_ready = i == 2;
        g.redirect_register(kGpuControlPortPtr, never_ready ? kStatus : 0x1F801814);
        g.put_word(kStatus, 0);
        g.put_bytes(kRect, vram_rect_bytes(rects[i]));
        const End end = g.call(kGpuUploadOperation, {kRect, kPixels});
        upload_v0 = g.r[kV0];
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(upload_v0);
        for (u32 w : g.gp0_words())
            left += " " + std::to_string(w);
        for (const DeviceWrite& w : g.dma_writes())
            left += " " + std::to_string(w.address) + "=" + std::to_string(w.value);
        g.redirect_register(kGpuControlPortPtr, 0x1F801814);
        g.call(kGpuSync, {0});
        for (i16 y = 0; y < rects[i].h; ++y)
            for (i16 x = 0; x < rects[i].w; ++x)
                left += " " + std::to_string(gpu_vram_peek(rects[i].x + x, rects[i].y + y));
        return left;
    };
    EXPECT_EQ(check_resumes(g, {0x800D5408, 0x800D5544}, std::size(rects), run), std::vector<u32>{});
    g.interrupt_at(0);
    for (size_t i = 0; i < std::size(rects); ++i) {
        run(i);
        EXPECT_EQ(upload_v0, i == 2 ? 0xFFFFFFFFu : 0u) << i << ": only the GPU that never gets ready times out";
    }
}
} // namespace
