// The CD-ROM driver's common routines, its interrupt entries and its calls' refusals, each
// called on its own with the kernel's event services as recording doubles: the events a
// routine withdraws or delivers, the driver variables it leaves, and what it writes to the
// controller and the interrupt registers.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "tests/translated_bios/kernel_machine.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kS0 = 16, kS1 = 17, kSp = 29;
constexpr u32 kUndeliverDouble = 0xBFC7F300, kDeliverDouble = 0xBFC7F310, kRfeDouble = 0xBFC7F320;
constexpr u32 kIStat = 0x1F801070, kIMask = 0x1F801074;

// Starts each test with empty event lists and with the interrupt status and mask cleared, so a
// test raises and enables just what it needs. The read, seek and status calls go to the driver's
// own routines, while the event services they use only record their arguments.
class CdDriverState : public ::testing::Test, protected KernelMachine {
protected:
    CdDriverState()
    {
        Double undeliver;
        undeliver.action = [this](CPUState* ctx) { withdrawn.push_back({ctx->gpr[kA0], ctx->gpr[kA1]}); };
        m.stand_in(kUndeliverDouble, undeliver);
        m.set_kernel_call(kB0Vector, kUndeliverEventCall, kUndeliverDouble);
        Double deliver;
        deliver.action = [this](CPUState* ctx) { delivered.push_back(ctx->gpr[kA1]); };
        m.stand_in(kDeliverDouble, deliver);
        m.set_kernel_call(kB0Vector, kDeliverEventCall, kDeliverDouble);
        // Return from exception gets a stopping double, so a routine that reaches it makes m.call
        // give End::Stopped rather than End::Returned. That is how the acknowledge test tells the
        // two paths apart.
        m.stand_in(kRfeDouble, stopping());
        m.set_kernel_call(kB0Vector, kReturnFromExceptionCall, kRfeDouble);
        m.set_kernel_call(kA0Vector, 0x78, kCdAsyncSeek);
        m.set_kernel_call(kA0Vector, 0x7C, kCdAsyncGetStatus);
        m.set_kernel_call(kA0Vector, 0x7E, kCdAsyncRead);
        psx_write_word(kIStat, 0);
        psx_write_word(kIMask, 0);
    }

    // The writes to the controller's four ports, in order.
    std::vector<DeviceWrite> controller_writes(size_t from) const
    {
        std::vector<DeviceWrite> out;
        // `from` is the size of the write log taken before the call under test, which leaves out
        // earlier writes. The mask drops the top three address bits, so cached and uncached
        // addresses match alike, and the low two, so all four ports compare equal to kCdIndex.
        for (size_t i = from; i < m.device_writes().size(); ++i)
            if ((m.device_writes()[i].address & 0x1FFFFFFC) == kCdIndex)
                out.push_back(m.device_writes()[i]);
        return out;
    }

    // Event class and spec of each withdrawal, in call order.
    std::vector<std::pair<u32, u32>> withdrawn;
    // Specs only; the class passed to the deliver call is not kept.
    std::vector<u32> delivered;
};

TEST_F(CdDriverState, WithdrawRoutinesTakeBackTheirSpecsAndKeepTheCallersRegisters)
{
    struct Case {
        u32 routine;
        std::vector<u32> specs;
    };
    const Case cases[] = {
        {kCdWithdrawCommandEvents, {0x20, 0x80, 0x8000, 0x100, 0x200}},
        {kCdWithdrawAllEvents, {0x40, 0x10, 0x20, 0x80, 0x8000, 0x100, 0x200}},
    };
    for (const Case& c : cases) {
        withdrawn.clear();
        // Marker values in two registers a callee must preserve; they are compared after the call,
        // along with the stack pointer.
        m.r[kS0] = 0x5050;
        m.r[kS1] = 0x5151;
        ASSERT_EQ(m.call(c.routine), End::Returned);
        std::vector<u32> specs;
        for (const auto& w : withdrawn) {
            EXPECT_EQ(w.first, kCdEventClass);
            specs.push_back(w.second);
        }
        // Compares whole vectors, so the order of the withdrawals counts as well as the set of
        // specs.
        EXPECT_EQ(specs, c.specs) << std::hex << "routine 0x" << c.routine;
        EXPECT_EQ(m.r[kS0], 0x5050u);
        EXPECT_EQ(m.r[kS1], 0x5151u);
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST_F(CdDriverState, RecoveryInitAndResumeOfTheBackgroundCommand)
{
    // Both words start out busy, so the checks below show that the recovery replaces the current
    // command and drops the background one.
    m.put_word(kCdCurrentCommand, kCdMarkerReadNDma);
    m.put_word(kCdBackgroundCommand, kCdMarkerReadNEvents);
    const size_t before = m.device_writes().size();
    ASSERT_EQ(m.call(kCdStartRecoveryInit), End::Returned);
    // The order matters: the index write selects which register port 1 reaches, so it has to come
    // before the command byte.
    EXPECT_EQ(controller_writes(before), (std::vector<DeviceWrite>{{kCdIndex, 0, 1}, {kCdPort1, kCdCommandInit, 1}}));
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdMarkerRecoveryInit);
    EXPECT_EQ(m.word(kCdBackgroundCommand), kCdIdle);
    // The explicit length makes this a comparison of exactly two adjacent bytes, the first at
    // kCdErrorCode.
    EXPECT_EQ(m.bytes(kCdErrorCode, 2), std::string("\x80\x01", 2));
    EXPECT_EQ(m.word(kCdRecoveryPending), 1u);
    EXPECT_TRUE(delivered.empty());

    // No background command: the driver becomes idle and 0x20 is still delivered.
    ASSERT_EQ(m.call(kCdResumeBackground), End::Returned);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdIdle);
    EXPECT_EQ(delivered, (std::vector<u32>{kCdEventDone}));
    // With a background command waiting, resuming moves its marker into the current command and
    // leaves the background slot idle.
    m.put_word(kCdBackgroundCommand, kCdMarkerReadSEvents);
    ASSERT_EQ(m.call(kCdResumeBackground), End::Returned);
    EXPECT_EQ(m.word(kCdCurrentCommand), kCdMarkerReadSEvents);
    EXPECT_EQ(m.word(kCdBackgroundCommand), kCdIdle);
}

// The interrupt is pending in every case, and the mask alone decides whether the verifier claims
// it. A claimed interrupt takes one from the remaining count, and the done event goes out only
// when the count arrives at 0: 1 becomes 0 with an event, 3 becomes 2 without. A count already at
// 0 wraps to 0xFFFFFFFF and delivers nothing. When masked, the result is 0 and the count stays.
TEST_F(CdDriverState, DmaVerifierCountsTransfersAndAcknowledgesChannel3)
{
    struct Case {
        bool enabled;
        u32 remaining;
        u32 result;
        u32 remaining_after;
        bool event;
    };
    const Case cases[] = {
        {true, 1, 1, 0, true},
        {true, 0, 1, 0xFFFFFFFF, false},
        {true, 3, 1, 2, false},
        {false, 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        // Status is cleared before the raise so that nothing pending from the previous case
        // carries over.
        psx_write_word(kIStat, 0);
        psx_irq_raise(3, 0);
        psx_write_word(kIMask, c.enabled ? kIrqDmaBit : 0);
        m.put_word(kCdDmaRemaining, c.remaining);
        delivered.clear();
        const size_t before = m.device_writes().size();
        ASSERT_EQ(m.call(kCdDmaVerifier), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        EXPECT_EQ(m.word(kCdDmaRemaining), c.remaining_after);
        EXPECT_EQ(delivered, c.event ? std::vector<u32>{kCdEventDmaDone} : std::vector<u32>{});
        bool dicr = false;
        for (size_t i = before; i < m.device_writes().size(); ++i)
            if ((m.device_writes()[i].address & 0x1FFFFFFF) == kDicr) {
                dicr = true;
                // Only the top byte is compared; the lower 24 bits of the value written are left
                // unchecked.
                EXPECT_EQ(m.device_writes()[i].value & 0xFF000000, kDicrAckChannel3);
            }
        // The acknowledge must be written when the interrupt was claimed and must be absent when
        // it was masked.
        EXPECT_EQ(dicr, c.enabled);
    }
}

TEST_F(CdDriverState, IoVerifierDeclinesAMaskedInterruptWithoutTouchingTheController)
{
    // Raised but still masked, since the fixture left the interrupt mask at 0.
    psx_irq_raise(2, 0);
    const size_t before = m.device_writes().size();
    ASSERT_EQ(m.call(kCdIoVerifier), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_TRUE(controller_writes(before).empty());
}

TEST_F(CdDriverState, AcknowledgeHandlersEndTheExceptionOnlyWhenTheirFlagIsSet)
{
    struct Case {
        u32 handler, flag, ack_word;
    };
    // Writing a 0 bit to the interrupt status acknowledges that interrupt and a 1 leaves it alone.
    // So 0xFFFFFFFB clears bit 2, the CD-ROM's, and 0xFFFFFFF7 clears bit 3, the DMA's.
    const Case cases[] = {{kCdIoAckHandler, kCdIrqAckFlags, 0xFFFFFFFB}, {kCdDmaAckHandler, kCdIrqAckFlags + 4, 0xFFFFFFF7}};
    for (const Case& c : cases) {
        m.put_word(c.flag, 0);
        ASSERT_EQ(m.call(c.handler, {1}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        m.put_word(c.flag, 1);
        EXPECT_EQ(m.call(c.handler, {1}), End::Stopped) << "B0:17h";
        // The acknowledge has to be the last device write before the handler leaves through the
        // return from exception.
        EXPECT_EQ(m.device_writes().back(), (DeviceWrite{kIStatUncached, c.ack_word, 4}));
    }
}

TEST_F(CdDriverState, CallsRefuseWithoutTouchingTheController)
{
    m.put_word(kCdCurrentCommand, kCdIdle);
    // An arbitrary marker that a refused read must leave in place.
    m.put_word(kCdSectorsToStart, 0x77);
    const size_t before = m.device_writes().size();
    // Zero, and -1 when taken as a signed count.
    for (u32 count : {0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(kernel_call(kA0Vector, 0x7E, {count, 0x80100000, 0}), 0u) << "count " << count;
    }
    EXPECT_TRUE(withdrawn.empty()) << "events not withdrawn for a bad count";
    EXPECT_EQ(m.word(kCdSectorsToStart), 0x77u) << "nothing stored";

    // A read is current but not marked as started, a state in which all three calls return 0.
    // `before` still dates from the top of the test, so the final check on controller writes
    // covers the bad counts too.
    m.put_word(kCdCurrentCommand, kCdMarkerReadNEvents);
    m.put_word(kCdReadStarted, 0);
    EXPECT_EQ(kernel_call(kA0Vector, 0x7C, {0x80010200}), 0u) << "get status only from idle";
    EXPECT_EQ(kernel_call(kA0Vector, 0x78, {0x80010200}), 0u) << "a read not yet acknowledged";
    EXPECT_EQ(kernel_call(kA0Vector, 0x7E, {1, 0x80100000, 0}), 0u);
    EXPECT_TRUE(controller_writes(before).empty());
    EXPECT_TRUE(withdrawn.empty());
}

TEST_F(CdDriverState, ReadTakesTheSectorSizeFromItsModeWord)
{
    struct Case {
        u32 mode, words;
    };
    // Bit 0x10 is decided first: 0x30 has both size bits and gives 582 words (2328 bytes), while
    // 0x20 alone gives 585 (2340 bytes). With neither bit the sector is 512 words, or 2048 bytes.
    // Other bits do not affect the size, as 0x80 and 0x1A0 show, yet the whole mode word is
    // stored.
    for (const Case& c : {Case{0x00, 512}, Case{0x80, 512}, Case{0x20, 585}, Case{0x10, 582}, Case{0x30, 582},
                          Case{0x1A0, 585}}) {
        // The previous case left the set-mode marker as the current command, so idle is put back
        // before the next read.
        m.put_word(kCdCurrentCommand, kCdIdle);
        withdrawn.clear();
        ASSERT_EQ(kernel_call(kA0Vector, 0x7E, {2, 0x80100000, c.mode}), 1u);
        EXPECT_EQ(m.word(kCdSectorWords), c.words) << "mode 0x" << std::hex << c.mode;
        EXPECT_EQ(m.word(kCdReadMode), c.mode);
        EXPECT_EQ(m.word(kCdSectorsToStart), 2u);
        EXPECT_EQ(m.word(kCdDmaRemaining), 2u);
        EXPECT_EQ(m.word(kCdDmaAddress), 0x80100000u);
        EXPECT_EQ(m.word(kCdReadStarted), 0u);
        EXPECT_EQ(m.word(kCdCurrentCommand), kCdMarkerSetmodeDma);
        // Seven is the number of specs kCdWithdrawAllEvents takes back.
        EXPECT_EQ(withdrawn.size(), 7u);
    }
}

} // namespace
