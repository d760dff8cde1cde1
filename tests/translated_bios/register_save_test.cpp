// Register save and restore (a non-local return, also out of an interrupt handler), the
// vector templates running in the ROM, and the print forwarder.
#include <gtest/gtest.h>

#include "guest/bios_restore_probe.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;
using namespace guest_words;

// Coprocessor 0's register 12 is the status register.
constexpr u32 kSr = 12;
constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kT0 = 8, kT1 = 9, kT2 = 10, kK0 = 26, kSp = 29,
              kFp = 30, kRa = 31;

class SaveRestore : public ::testing::Test {
protected:
    SaveRestore()
    {
        m.put_bytes(bios_restore_probe_address,
                    std::string(reinterpret_cast<const char*>(bios_restore_probe), sizeof bios_restore_probe));
        // The probe is guest code written to RAM as plain bytes, so its range is also marked as
        // executable, by its address masked with kRamMask.
        dirty_ram_mark_executable_range(bios_restore_probe_address & kRamMask, sizeof bios_restore_probe);
    }
    BiosMachine m;
};

TEST_F(SaveRestore, SaveStoresTheCalleeSavedSetAndReturnsZero)
{
    const u32 kBuffer = 0x80100000;
    // Registers 16 to 23 are s0 to s7. Each value carries its register's number, 0x51510010 for
    // s0, so a register stored in the wrong slot is noticed.
    for (u32 i = 16; i <= 23; ++i)
        m.r[i] = 0x51510000 + i;
    m.r[28] = 0x80123450;
    m.r[kFp] = 0x801FE000;
    ASSERT_EQ(m.call(kSaveRegisters, {kBuffer}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kBuffer + kSavedRa), kSentinel);
    EXPECT_EQ(m.word(kBuffer + kSavedSp), kStack);
    EXPECT_EQ(m.word(kBuffer + kSavedFp), 0x801FE000u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(m.word(kBuffer + kSavedS0 + 4 * i), 0x51510000 + 16 + i) << "s" << i;
    EXPECT_EQ(m.word(kBuffer + kSavedGp), 0x80123450u);
    // The twelve words ra, sp, fp, s0 to s7 and gp make 48 bytes. The word after them must still
    // be 0, so the save writes no further.
    EXPECT_EQ(m.word(kBuffer + kSavedBytes), 0u) << "48 bytes";
}

TEST_F(SaveRestore, ReturningThroughTheBufferReturnsFromTheSaveCallAgain)
{
    // 0 must come back as 0; C's longjmp would turn it into 1. 0x80000000 checks that the top bit
    // survives.
    for (u32 value : {5u, 0u, 0x80000000u}) {
        SCOPED_TRACE(value);
        // Mode 0 restores from ordinary code, and the interrupt test below uses mode 1. The
        // counter of returns is cleared for each value because the machine is shared by the loop.
        m.put_word(bios_restore_probe_mode, 0);
        m.put_word(bios_restore_probe_value, value);
        m.put_word(bios_restore_probe_returns, 0);
        ASSERT_EQ(m.call(bios_restore_probe_main), End::Returned);
        EXPECT_EQ(m.word(bios_restore_probe_returns), 2u) << "the save call returned twice";
        EXPECT_EQ(m.word(bios_restore_probe_result), value) << "the second time with a1";
        EXPECT_EQ(m.word(bios_restore_probe_seen_s0), 0x55000005u) << "s0 as at the save";
        EXPECT_EQ(m.word(bios_restore_probe_seen_s7), 0x77000077u);
        // The probe's main has moved sp down by 8 when it saves. The next check finds sp back at
        // kStack after main itself has returned.
        EXPECT_EQ(m.word(bios_restore_probe_seen_sp), kStack - 8) << "sp as at the save";
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST_F(SaveRestore, AReturnFromInsideAnInterruptHandlerResumesTheSavedCode)
{
    const u32 handler = bios_restore_probe_handler;
    // The words are lui k0, addiu k0, jr k0 and a nop for the delay slot. addiu sign-extends its
    // low half, so 0x8000 is added before the high half is taken: for a handler at 0x80109000 the
    // halves are 0x8011 and 0x9000, and 0x80110000 - 0x7000 is the address again.
    const u32 stub[4] = {0x3C1A0000 | ((handler + 0x8000) >> 16), 0x275A0000 | (handler & 0xFFFF), 0x03400008, 0};
    for (u32 i = 0; i < 4; ++i)
        m.put_word(kExceptionStub + 4 * i, stub[i]);
    // The stub is code written as data too, four words long, and is marked like the probe.
    dirty_ram_mark_executable_range(kExceptionStub, 16);
    m.put_word(bios_restore_probe_mode, 1);
    // The interrupt has to pass two gates: the controller's mask must let vblank through, and the
    // status register needs both the global enable and the bit for the controller's line.
    psx_write_word(kIMaskAddress, kIrqVblankBit);
    m.ctx->cop0[kSr] = kSrIec | kSrIm2;
    ASSERT_EQ(m.call(bios_restore_probe_main), End::Returned) << "the spin was left for the saved code";
    EXPECT_EQ(m.word(bios_restore_probe_returns), 2u);
    EXPECT_EQ(m.word(bios_restore_probe_result), 5u);
    EXPECT_EQ(m.word(bios_restore_probe_seen_s0), 0x55000005u);
    EXPECT_EQ(m.word(bios_restore_probe_seen_sp), kStack - 8);
    EXPECT_EQ(m.r[kSp], kStack);
    EXPECT_TRUE(m.calls_to(bios_restore_probe_handler).size() == 1) << "one delivery";
}

TEST(VectorTemplates, LeadIntoTheKernelWithTheCallNumberInT1)
{
    struct Case {
        const char* what;
        u32 entry;
        u32 reg;      // the register it jumps through (the dispatchers use t0 again)
        u32 vector;   // 0: the exception template
        u32 reaches;  // the kernel code it leads to
    };
    const Case cases[] = {
        {"A0", kA0Template, kT0, kA0Vector, kA0Dispatcher},
        {"B0", kB0Template, kT0, kB0Vector, kB0Dispatcher},
        {"C0", kC0Template, kT0, kC0Vector, kC0Dispatcher},
        {"exception", kExceptionTemplate, kK0, 0, kExceptionEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        m.install_kernel_calls();
        const u32 routine = 0x80070000;
        if (c.vector != 0)
            m.set_kernel_call(c.vector, 0x12, routine);
        else
            m.stand_in(kExceptionEntry, stopping());
        m.stand_in(routine, stopping());
        m.r[kT1] = 0x12;
        ASSERT_EQ(m.call(c.entry, {0xA, 0xB, 0xC, 0xD}), End::Stopped);
        if (c.vector == 0) {
            EXPECT_EQ(m.r[c.reg], c.reaches) << "the register the template jumps through";
        }
        const Dispatch reached = m.calls_to(c.vector != 0 ? routine : kExceptionEntry).at(0);
        // The first and last arguments and ra must arrive as the caller set them, so neither the
        // template nor a dispatcher may use those registers for itself.
        EXPECT_EQ(reached.a[0], 0xAu);
        EXPECT_EQ(reached.a[3], 0xDu);
        EXPECT_EQ(reached.ra, kSentinel);
        EXPECT_EQ(m.calls_to(c.reaches).size(), 1u);
    }
}

TEST(PrintForwarder, TailJumpsToA03FWithTheCallersRegisters)
{
    BiosMachine m;
    m.install_kernel_calls();
    m.set_kernel_call(kA0Vector, kPrintCall, 0x80070000);
    m.stand_in(0x80070000, returning_v0(11));
    ASSERT_EQ(m.call(kPrintForwarder, {0x80100000, 1, 2, 3}), End::Returned);
    const Dispatch print = m.calls_to(0x80070000).at(0);
    EXPECT_EQ(print.a[0], 0x80100000u);
    EXPECT_EQ(print.a[1], 1u);
    EXPECT_EQ(print.a[2], 2u);
    EXPECT_EQ(print.a[3], 3u);
    EXPECT_EQ(print.ra, kSentinel) << "the print returns straight to the forwarder's caller";
    EXPECT_EQ(m.r[kV0], 11u) << "and its result is the caller's";
    EXPECT_EQ(m.r[kT1], kPrintCall);
    // One pass through the vector shows that the forwarder makes a normal kernel call and does not
    // jump to the routine directly.
    EXPECT_EQ(m.calls_to(kA0Vector).size(), 1u);
}

} // namespace
