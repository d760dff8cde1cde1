// The system-call handler's tail entered where the handler's head branches to it, with the
// current thread control block as the head leaves it (v0 = its address) and the head's
// call of the return from exception (0x1FD4) and A0 (0xA0) as stopping doubles: what each
// function leaves in the saved context, the current-thread word and the registers.
#include <gtest/gtest.h>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kT1 = 9, kSp = 29, kRa = 31;
constexpr u32 kPcb = 0x7040;
constexpr u32 kTcb = 0x7100;
constexpr u32 kOtherTcb = 0x71C0;

class SyscallTail : public ::testing::Test {
protected:
    SyscallTail()
    {
        m.copy_kernel_image();
        m.stand_in(kSyscallReturn, stopping());
        m.stand_in(kA0Vector, stopping());
        m.put_word(kPcbWord, kPcb);
        m.put_word(kPcb, kTcb);
        m.put_word(kTcb + kTcbRegs + 4 * kV0, 0x5A5A5A5A);
    }
    // The head's state on a branch into the tail: v0 = the current block.
    End from(u32 pc, u32 a0)
    {
        m.r[kV0] = kTcb;
        m.r[kA0] = a0;
        return m.run(pc);
    }
    u32 saved_v0() const { return m.word(kTcb + kTcbRegs + 4 * kV0); }
    u32 saved_sr() const { return m.word(kTcb + kTcbSr); }

    BiosMachine m;
};

struct CriticalCase {
    u32 sr;
    u32 v0;  // the caller's result
    u32 sr_after;
};

TEST_F(SyscallTail, EnteringACriticalSectionClearsBothInterruptBits)
{
    const CriticalCase cases[] = {{0x404, 1, 0}, {0x004, 0, 0}, {0x400, 0, 0}, {0x40000C05, 1, 0x40000801}};
    for (const CriticalCase& c : cases) {
        SCOPED_TRACE(c.sr);
        m.put_word(kTcb + kTcbSr, c.sr);
        const size_t returns = m.calls_to(kSyscallReturn).size();
        // The head loads the saved SR into a0 and falls into 0x2000.
        ASSERT_EQ(from(0x2000, c.sr), End::Stopped);
        EXPECT_EQ(saved_v0(), c.v0);
        EXPECT_EQ(saved_sr(), c.sr_after);
        EXPECT_EQ(m.calls_to(kSyscallReturn).size(), returns + 1);
        EXPECT_TRUE(m.calls_to(0x2020).empty()) << "the delay slot's store ran in 0x2014, 0x2020 was not entered";
    }
}

TEST_F(SyscallTail, LeavingACriticalSectionSetsBothBitsAndLeavesV0)
{
    for (const u32 sr : {0u, 0x40000001u}) {
        SCOPED_TRACE(sr);
        m.put_word(kTcb + kTcbSr, sr);
        ASSERT_EQ(from(0x2024, kPcb), End::Stopped);
        EXPECT_EQ(saved_sr(), sr | 0x404);
        EXPECT_EQ(saved_v0(), 0x5A5A5A5Au);
    }
}

TEST_F(SyscallTail, ChangingThreadsMakesTheSavedA1Current)
{
    for (const u32 next : {kOtherTcb, kTcb}) {
        SCOPED_TRACE(next);
        m.put_word(kPcb, kTcb);
        m.put_word(kTcb + kTcbRegs + 4 * kV0, 0);
        m.put_word(kTcb + kTcbRegs + 4 * kA1, next);
        ASSERT_EQ(from(0x2038, kPcb), End::Stopped);
        EXPECT_EQ(m.word(kPcb), next);
        EXPECT_EQ(saved_v0(), 1u) << "the previous thread's v0";
    }
}

TEST_F(SyscallTail, OtherExceptionsDeliverTheirEventAndCallA0Entry40)
{
    // One event block of the class and spec, marked by the real delivery.
    constexpr u32 kTable = 0x80100000;
    m.put_word(kEventTableWord, kTable);
    m.put_word(kEventTableSizeWord, 28);
    m.put_word(kTable + kEvcbClass, 0xF0000010);
    m.put_word(kTable + kEvcbStatus, 0x2000);
    m.put_word(kTable + kEvcbSpec, 0x1000);
    m.put_word(kTable + kEvcbMode, 0x2000);
    // The head's frame: 24 bytes, the handler's return address at +20.
    constexpr u32 kFrame = kStack - 24;
    m.put_word(kFrame + 20, 0x80012340);
    m.r[kSp] = kFrame;
    m.r[kRa] = 0x80099990;
    ASSERT_EQ(from(0x2050, kPcb), End::Stopped);
    EXPECT_EQ(m.word(kTable + kEvcbStatus), 0x4000u);
    ASSERT_EQ(m.calls_to(kA0Vector).size(), 1u);
    EXPECT_EQ(m.r[kT1], 0x40u);
    EXPECT_EQ(m.r[kSp], kStack) << "the frame released";
    EXPECT_EQ(m.r[kRa], 0x80012340u) << "the handler's own return address";
}

TEST_F(SyscallTail, AnInterruptReturnsZeroWithoutAFrame)
{
    m.r[kV0] = 77;
    ASSERT_EQ(m.call(0x2074), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.r[kSp], kStack);
}

TEST_F(SyscallTail, TheInstallerQueuesTheHandlersNode)
{
    constexpr u32 kQueues = 0x7000;
    m.fill(kQueues, 32, 0);
    m.put_word(kQueues + 16, 0x7080);  // queue 2 holds a node already
    m.put_word(kQueueArrayWord, kQueues);
    ASSERT_EQ(m.call(kSyscallQueueInstaller, {2}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kQueues + 16), kSyscallQueueNode) << "the node heads queue 2";
    EXPECT_EQ(m.word(kSyscallQueueNode), 0x7080u) << "in front of the old head";
    EXPECT_EQ(m.word(kQueues), 0u);
    ASSERT_EQ(m.calls_to(kQueueInsert).size(), 1u);
    EXPECT_EQ(m.calls_to(kQueueInsert)[0].a[1], kSyscallQueueNode);
}

// A system call saved in the current block (Cause code 8) runs through the kernel's head of
// the handler into the tail: the saved pc moves past the SYSCALL, and each function's
// effect is the tail's.
TEST_F(SyscallTail, TheHandlersHeadLeadsEachFunctionIntoTheTail)
{
    struct Case {
        u32 code;
        u32 sr, sr_after;
        u32 v0_after;
        u32 current_after;
    };
    const Case cases[] = {{1, 0x40000405, 0x40000001, 1, kTcb},
                          {2, 0x40000001, 0x40000405, 0x5A5A5A5A, kTcb},
                          {3, 0x40000405, 0x40000405, 1, kOtherTcb}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m.put_word(kPcb, kTcb);
        m.put_word(kTcb + kTcbRegs + 4 * kV0, 0x5A5A5A5A);
        m.put_word(kTcb + kTcbRegs + 4 * kA0, c.code);
        m.put_word(kTcb + kTcbRegs + 4 * kA1, kOtherTcb);
        m.put_word(kTcb + kTcbSr, c.sr);
        m.put_word(kTcb + kTcbCause, 0x20);
        m.put_word(kTcb + kTcbPc, 0x80012000);
        ASSERT_EQ(m.call(kSyscallHandlerHead), End::Stopped);
        EXPECT_EQ(m.word(kTcb + kTcbPc), 0x80012004u);
        EXPECT_EQ(saved_sr(), c.sr_after);
        EXPECT_EQ(saved_v0(), c.v0_after);
        EXPECT_EQ(m.word(kPcb), c.current_after);
    }
}

} // namespace
