// The intro shell's GPU words on the machine's GPU model (software renderer): the reset's
// words in order, the frame fill seen in VRAM with and without the half swap, the vertex
// word; the field wait on the GPU status word's field bits and on the vertical-blank bit,
// with a recording double as its poll routine; and the poll routine's two steps.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

// Checks the shell's display routines by the exact words they write to the two GPU ports and by
// the pixels the software renderer then holds. gpu_on comes first in the tests that draw or wait,
// then kGpuInit where a drawing setup is needed; gpu_writes cuts out one call's words, which are
// compared with lists made of gp0 and gp1. The fills share kDrawBuffer and the field waits share
// kFieldParity, so consecutive calls on one machine depend on each other.
constexpr u32 kV0 = 2;
constexpr u32 kSp = 29;
constexpr u32 kPoll = 0x80120000;  // the poll routine handed to the wait: a double
constexpr u32 kPoint = 0x80100000;
constexpr u32 kColour = 0x80100010;

// Keeps the top five bits of each channel with red lowest: 0x33, 0x22, 0x11 become 6, 4 and 2,
// which pack to 0x0886.
constexpr u16 rgb15(u32 r, u32 g, u32 b)
{
    return static_cast<u16>((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
}

void gpu_on()
{
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
}

std::vector<DeviceWrite> gpu_writes(const BiosMachine& m, size_t from = 0)
{
    std::vector<DeviceWrite> out;
    for (size_t i = from; i < m.device_writes().size(); ++i) {
        const DeviceWrite& w = m.device_writes()[i];
        if ((w.address & 0x1FFFFFFF) == kGp0 || (w.address & 0x1FFFFFFF) == kGp1)
            out.push_back({w.address & 0x1FFFFFFF, w.value, w.width});
    }
    return out;
}

DeviceWrite gp0(u32 v)
{
    return {kGp0, v, 4};
}
DeviceWrite gp1(u32 v)
{
    return {kGp1, v, 4};
}

TEST(ShellGpu, ResetWritesTheDisplayAndDrawingWords)
{
    struct Case {
        u32 a0, mode;
    };
    // The mode word gains bit 3 when a0 is 1, and 2 gives the same word.
    for (const Case& c : {Case{0, 0x08000027}, Case{1, 0x0800002F}, Case{2, 0x0800002F}}) {
        SCOPED_TRACE(c.a0);
        BiosMachine m;
        gpu_on();
        ASSERT_EQ(m.call(kGpuInit, {c.a0}), End::Returned);
        // The GP1 reset word has to lead, since it would undo the display words if it came after
        // them.
        EXPECT_EQ(gpu_writes(m), (std::vector<DeviceWrite>{gp1(0), gp1(c.mode), gp1(0x06C60260), gp1(0x0703FC10),
                                                            gp1(0x05000800), gp0(0xE3000000), gp0(0xE4077E7F),
                                                            gp0(0xE5000000)}));
        EXPECT_EQ(m.calls_to(kGpuWaitReady).size(), 3u) << "a ready wait before each GP0 word";
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST(ShellGpu, ReadyWaitReturnsOnBit26)
{
    BiosMachine m;
    gpu_on();
    ASSERT_EQ(m.call(kGpuWaitReady), End::Returned);
    // 1 << 26 is 0x04000000: the isolated bit comes back, not the whole status word. Register 3 is
    // v1.
    EXPECT_EQ(m.r[kV0], 0x04000000u);
    EXPECT_EQ(m.r[3], 0x04000000u);
}

TEST(ShellGpu, FrameFillWithoutSwap)
{
    BiosMachine m;
    gpu_on();
    ASSERT_EQ(m.call(kGpuInit, {0}), End::Returned);
    const size_t from = m.device_writes().size();
    ASSERT_EQ(m.call(kFillFrame, {0, 0xFF112233}), End::Returned);
    // The fill command 0x02 takes the place of the colour's top byte. The size word 0x01E00280
    // holds height 480 above width 640.
    EXPECT_EQ(gpu_writes(m, from), (std::vector<DeviceWrite>{gp0(0x02112233), gp0(0), gp0(0x01E00280)}))
        << "byte 3 of the colour dropped";
    EXPECT_EQ(gpu_vram_peek(0, 0), rgb15(0x33, 0x22, 0x11));
    EXPECT_EQ(gpu_vram_peek(639, 479), rgb15(0x33, 0x22, 0x11));
    EXPECT_EQ(gpu_vram_peek(640, 0), 0u);
    EXPECT_EQ(gpu_vram_peek(0, 480), 0u);
    EXPECT_EQ(m.word(kDrawBuffer), 0u);
    EXPECT_EQ(m.word(kStack + 4), 0xFF112233u) << "the colour kept in the caller's slot";
}

TEST(ShellGpu, SwappingFillsAlternateTheHalves)
{
    BiosMachine m;
    gpu_on();
    ASSERT_EQ(m.call(kGpuInit, {1}), End::Returned);
    size_t from = m.device_writes().size();
    ASSERT_EQ(m.call(kFillFrame, {1, 0x000000F8}), End::Returned);
    EXPECT_EQ(m.word(kDrawBuffer), 1u);
    // With kDrawBuffer at 1 the display starts at x = 640 (0x280) while drawing goes to x = 0; at
    // 0 the two change places, so the half on show is not the one being filled.
    EXPECT_EQ(gpu_writes(m, from),
              (std::vector<DeviceWrite>{gp1(0x05000280), gp0(0xE3000000), gp0(0xE4077E7F), gp0(0xE5000000),
                                        gp0(0x020000F8), gp0(0), gp0(0x01E00280)}));
    EXPECT_EQ(gpu_vram_peek(10, 10), rgb15(0xF8, 0, 0));
    from = m.device_writes().size();
    ASSERT_EQ(m.call(kFillFrame, {1, 0x0000F800}), End::Returned);
    EXPECT_EQ(m.word(kDrawBuffer), 0u) << "back where it was";
    // The drawing area's right edge is 640 + 639 = 1279, which its ten bits hold as 255 (0xFF).
    // The fill also wraps at 1024 and covers x = 0 to 255, so 300 still shows the first colour.
    EXPECT_EQ(gpu_writes(m, from),
              (std::vector<DeviceWrite>{gp1(0x05000000), gp0(0xE3000280), gp0(0xE4077CFF), gp0(0xE5000280),
                                        gp0(0x0200F800), gp0(640), gp0(0x01E00280)}));
    EXPECT_EQ(gpu_vram_peek(700, 10), rgb15(0, 0xF8, 0)) << "the right half filled";
    EXPECT_EQ(gpu_vram_peek(300, 10), rgb15(0xF8, 0, 0)) << "past the 1024-pixel wrap the left half is kept";
    EXPECT_EQ(m.calls_to(kGpuWaitReady).size(), 3u + 4u + 4u);
}

TEST(ShellGpu, VertexWord)
{
    BiosMachine m;
    gpu_on();
    struct Case {
        u32 x, y, word;
    };
    // Each coordinate is shifted right by 17, then offset by 320 or 240, with y in the upper half.
    // An x of -321 gives -1, so 0xFFFF, and borrows nothing from y; 100 with a full fraction gives
    // 420 (0x1A4), and a raw y of -1 rounds down to -1 and gives 239 (0xEF).
    const Case cases[] = {
        {0, 0, 0x00F00140},
        {static_cast<u32>(-320 << 17), static_cast<u32>(-240 << 17), 0x00000000},
        {static_cast<u32>(-321 << 17), 0, 0x00F0FFFF},
        {(100u << 17) | 0x1FFFF, static_cast<u32>(-1), 0x00EF01A4},
    };
    for (const Case& c : cases) {
        m.put_word(kPoint, c.x);
        m.put_word(kPoint + 4, c.y);
        const size_t from = m.device_writes().size();
        ASSERT_EQ(m.call(kGpuVertex, {kPoint}), End::Returned);
        EXPECT_EQ(gpu_writes(m, from), std::vector<DeviceWrite>{gp0(c.word)});
        EXPECT_TRUE(m.calls_to(kGpuWaitReady).empty()) << "no wait";
    }
}

// The field conditions of the status road, for parity p.
bool field_come(u32 status, u32 parity)
{
    // Bits 31 and 13 must differ; parity 0 wants bit 31 set, any other parity wants bit 13 set.
    const bool odd = (status >> 31) != 0, flag = (status & 0x2000) != 0;
    return parity != 0 ? (!odd && flag) : (odd && !flag);
}

TEST(ShellFieldWait, StatusRoadAlternatesBetweenTheTwoFields)
{
    BiosMachine m;
    gpu_on();
    ASSERT_EQ(m.call(kGpuInit, {0}), End::Returned);
    m.stand_in(kPoll, returning());
    m.ctx->cop0[12] = 0;  // interrupts off, as in the shell
    for (u32 s = 16; s < 19; ++s)
        m.r[s] = 0x5A000000 + s;
    u32 polled_total = 0;
    for (u32 wait = 0; wait < 4; ++wait) {
        SCOPED_TRACE(wait);
        const u32 parity = m.word(kFieldParity);
        EXPECT_EQ(parity, wait % 2);
        const size_t polls = m.calls_to(kPoll).size();
        ASSERT_EQ(m.call(kWaitField, {1, kPoll}, 5), End::Returned);
        EXPECT_TRUE(field_come(gpu_read_gpustat(), parity)) << std::hex << gpu_read_gpustat();
        EXPECT_EQ(m.word(kFieldParity), parity ^ 1);
        polled_total += static_cast<u32>(m.calls_to(kPoll).size() - polls);
        EXPECT_EQ(m.r[kSp], kStack);
        for (u32 s = 16; s < 19; ++s)
            EXPECT_EQ(m.r[s], 0x5A000000 + s);
    }
    EXPECT_GT(polled_total, 100u) << "the poll routine ran while the wait lasted";
    // The return address tells which loop polled: 0x8003168C here, 0x8003166C in the interrupt-bit
    // wait.
    for (const Dispatch& d : m.calls_to(kPoll))
        ASSERT_EQ(d.ra, 0x8003168Cu) << "back into the status road";
}

TEST(ShellFieldWait, InterruptBitRoadKeepsTheOtherBits)
{
    BiosMachine m;
    gpu_on();
    m.stand_in(kPoll, returning());
    m.ctx->cop0[12] = 0;
    psx_write_word(0x1F801074, 0x00000104);
    // Writing 0 clears pending requests, so the wait must last until a new vertical blank. With
    // the cop0 status at 0 no handler can take the bit first.
    psx_write_word(0x1F801070, 0);
    ASSERT_EQ(m.call(kWaitField, {0, kPoll}, 5), End::Returned);
    EXPECT_EQ(psx_read_word(0x1F801074), 0x00000104u) << "I_MASK as found";
    EXPECT_EQ(psx_read_word(0x1F801070) & 1, 0u) << "the vertical blank acknowledged";
    ASSERT_FALSE(m.calls_to(kPoll).empty());
    EXPECT_EQ(m.calls_to(kPoll).back().ra, 0x8003166Cu);
    EXPECT_EQ(m.word(kFieldParity), 0u) << "the parity is the status road's";
    // The acknowledgement writes back what it read with bit 0 cleared.
    std::vector<u32> istat;
    for (const DeviceWrite& w : m.device_writes())
        if ((w.address & 0x1FFFFFFF) == 0x1F801070)
            istat.push_back(w.value);
    // The test's own stores above do not appear in these lists, which expect the routine's writes
    // alone.
    ASSERT_EQ(istat.size(), 1u);
    EXPECT_EQ(istat[0] & 1, 0u);
    std::vector<u32> imask;
    for (const DeviceWrite& w : m.device_writes())
        if ((w.address & 0x1FFFFFFF) == 0x1F801074)
            imask.push_back(w.value);
    EXPECT_EQ(imask, (std::vector<u32>{0x00000105, 0x00000104}));
}

TEST(ShellFieldWait, PollRoutinePollsTheDriverThenRunsTheTick)
{
    BiosMachine m;
    m.stand_in(kCdPoll, returning());
    m.stand_in(kSndTick, returning());
    ASSERT_EQ(m.call(kFieldPoll), End::Returned);
    EXPECT_EQ(m.sequence_of({kCdPoll, kSndTick}), (std::vector<u32>{kCdPoll, kSndTick}));
    ASSERT_EQ(m.calls_to(kCdPoll).size(), 1u);
    EXPECT_EQ(m.calls_to(kCdPoll)[0].a[0], 0u) << "no retry limit";
    EXPECT_EQ(m.calls_to(kCdPoll)[0].ra, 0x80031DBCu);
    // The tick is entered by a jump after the poll routine has released its frame and reloaded ra,
    // so sp is already back at kStack.
    EXPECT_EQ(m.calls_to(kSndTick)[0].ra, kSentinel) << "the tick returns straight to the wait";
    EXPECT_EQ(m.calls_to(kSndTick)[0].sp, kStack);
}

} // namespace
