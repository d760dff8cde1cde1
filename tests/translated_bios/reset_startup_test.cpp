// The reset on the synthetic image: the reset vector and the start-up program the memory
// control, copy the resident kernel from the image to low RAM and clear its data area; the
// start routine runs its hooks, its debug-port text and its start-up lists in order and
// enters main with a0 = a1 = a2 = 0 (main itself stands in here: its steps have tests of
// their own).
#include <gtest/gtest.h>

#include <set>

#include "runtime/machine/cpu_state.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kSr = 12;
constexpr u32 kListedRoutine = 0x80040000;  // the start-up list's word names it
constexpr u32 kBootSr = 0x00400000;         // what the frontend starts the guest with

u32 kernel_pattern(u32 address)
{
    return address * 0x9E3779B1u ^ 0x5EED0000u;
}

// The image with a kernel image of its own and a start-up list that names a routine.
SyntheticImage reset_image()
{
    SyntheticImage image = SyntheticImage::standard();
    for (u32 a = kKernelRam; a < kKernelRamEnd; a += 4)
        image.kernel_word(a, kernel_pattern(a));
    image.word(kStartupList2, kListedRoutine);
    return image;
}

class Reset : public ::testing::Test {
protected:
    Reset() : m(reset_image())
    {
        m.fill(kKernelRam - 0x100, 0x10000, 0xA5);  // whatever RAM held before the reset
        m.ctx->cop0[kSr] = kBootSr;
        m.stand_in(kListedRoutine, returning());
    }

    std::vector<DeviceWrite> writes_between(u32 lo, u32 hi) const
    {
        std::vector<DeviceWrite> out;
        for (const DeviceWrite& w : m.device_writes())
            if (w.address >= lo && w.address < hi)
                out.push_back(w);
        return out;
    }

    BiosMachine m;
};

TEST_F(Reset, RunsFromTheResetVectorToMain)
{
    std::set<u32> sr_during_copy;
    m.on_store = [&](u32 address, u32 value, u32) {
        if (address >= kKernelRam && address < kKernelRamEnd && value == kernel_pattern(address))
            sr_during_copy.insert(m.ctx->cop0[kSr]);
    };
    m.stand_in(kBiosMain, stopping());
    ASSERT_EQ(m.run(kResetVector), End::Stopped) << "main was entered";

    for (u32 a = kKernelRam; a < kKernelRamEnd; a += 4)
        ASSERT_EQ(m.word(a), kernel_pattern(a)) << std::hex << "kernel word at 0x" << a;
    for (u32 a = kKernelRamEnd; a < kKernelDataEnd; a += 4)
        ASSERT_EQ(m.word(a), 0u) << std::hex << "kernel data word at 0x" << a;
    EXPECT_EQ(m.word(kKernelDataEnd), 0xA5A5A5A5u) << "nothing cleared past the data area";
    EXPECT_EQ(m.word(kKernelRam - 4), 0xA5A5A5A5u) << "nothing copied below the kernel";
    EXPECT_EQ(m.word(kLowWord60), 2u);
    EXPECT_EQ(sr_during_copy, std::set<u32>{kSrCop2Usable}) << "only coprocessor 2 usable while copying";

    // The memory-control registers and the RAM size: the reset vector's two, the start-up's
    // eight in its order, the RAM size again after the copy.
    const std::vector<DeviceWrite> control = {
        {kBiosRomDelay, kBiosRomDelayValue, 4},       {kRamSize, kRamSizeValue, 4},
        {kCommonDelay, kCommonDelayValue, 4},         {kExpansion1Base, kExpansion1BaseValue, 4},
        {kExpansion2Base, kExpansion2BaseValue, 4},   {kExpansion1Delay, kExpansion1DelayValue, 4},
        {kSpuDelay, kSpuDelayValue, 4},               {kCdromDelay, kCdromDelayValue, 4},
        {kExpansion3Delay, kExpansion3DelayValue, 4}, {kExpansion2Delay, kExpansion2DelayValue, 4},
        {kRamSize, kRamSizeValue, 4},
    };
    EXPECT_EQ(writes_between(0x1F801000, 0x1F801064), control);
    EXPECT_EQ(writes_between(kCacheControl, kCacheControl + 4),
              (std::vector<DeviceWrite>{{kCacheControl, kCacheControlInvalidate, 4},
                                        {kCacheControl, kCacheControlNormal, 4}}))
        << "the instruction cache was flushed before the copy";

    // The start routine: its hooks, the debug-port text and the start-up lists in order.
    const std::vector<u32> order = {kCacheFlush, kStartRoutine, kStartHook1, kStartHook2, kStartHook3, kDebugText,
                                    kStartupListRunner, kListedRoutine, kRunnerTail, kStartHook4, kStartHook5,
                                    kStartHook6, kStartHook7, kBiosMain};
    EXPECT_EQ(m.sequence_of(order), order);
    EXPECT_EQ(m.debug_port_text(), kStartTextValue);

    ASSERT_EQ(m.calls_to(kBiosMain).size(), 1u);
    const Dispatch main_entry = m.calls_to(kBiosMain)[0];
    EXPECT_EQ(main_entry.a[0], 0u);
    EXPECT_EQ(main_entry.a[1], 0u);
    EXPECT_EQ(main_entry.a[2], 0u);
    EXPECT_EQ(main_entry.ra, 0xBFC09190u) << "main returns into the start routine";
    EXPECT_EQ(main_entry.sp, kBootStackTop - 24) << "the boot stack under the start routine's frame";
    EXPECT_EQ(m.ctx->gpr[30], kBootStackTop) << "fp";
    EXPECT_EQ(m.ctx->cop0[kSr], kSrCop2Usable) << "interrupts off, boot vectors off";
    EXPECT_EQ(m.calls_to(kListedRoutine)[0].ra, 0xBFC08448u) << "called by the start-up list runner (list 2)";
}

TEST_F(Reset, AStartRoutineThatReturnsEndsInTheLoopAfterTwoMarks)
{
    Double back = returning();
    back.action = [this](CPUState*) { m.arm_vblank_probe(); };
    m.stand_in(kStartRoutine, back);
    EXPECT_EQ(m.run(kResetVector, 3), End::OutOfTime) << "the loop is never left";
    EXPECT_EQ(writes_between(0x1F802000, 0x1F803000),
              (std::vector<DeviceWrite>{{kDebugPort, 0x0A, 1}, {kDebugPortNext, 0x0A, 1}}));
    EXPECT_TRUE(m.probe_taken()) << "interrupts are taken in the loop";
    EXPECT_EQ(m.probe_epc(), 0xBFC00394u);
    EXPECT_GE(m.probe_deliveries(), 2u) << "and keep being taken";
}

} // namespace
