// The event control blocks: the table's creation with a kernel-memory double, and the
// handle services called from the mipsel-built program through B0 (numbers of the test's
// own table), with a double of the kernel's delivery (which lives in the resident kernel)
// that marks matching enabled entries as the kernel does.
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/kernel_calls.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5;
constexpr u32 kAllocStandIn = 0xBFC7F000;    // B0:00h (no code there)
constexpr u32 kDeliverStandIn = 0xBFC7F100;  // the kernel's delivery
constexpr u32 kHeap = 0x80120000;
constexpr u32 kOpen = 0x08, kClose = 0x09, kWait = 0x0A, kTest = 0x0B, kEnable = 0x0C, kDisable = 0x0D,
              kDeliver = 0x07;
constexpr u32 kClass = 0xF0000003, kSpec = 0x20;

// Each test gets its own machine, with doubles standing in for printing, kernel memory and
// delivery, and the event services bound to B0 numbers. A test calls create() first, because b0()
// services and status() work on the table that creation records in kEventTableWord.
class EventBlocks : public ::testing::Test {
protected:
    EventBlocks() : program(m)
    {
        m.stand_in(kFormattedPrint, returning());
        Double alloc;
        // A bump allocator: it answers the current address and moves on by the size in a0, rounded
        // up to a word. A request for 112 bytes answers 0x80120000 and leaves next at 0x80120070.
        // Refusing memory answers 0 and leaves next alone.
        alloc.action = [this](CPUState* ctx) {
            ctx->gpr[kV0] = give_memory ? next : 0;
            if (give_memory)
                next += (ctx->gpr[kA0] + 3) & ~3u;
        };
        m.stand_in(kAllocStandIn, alloc);
        m.set_kernel_call(kB0Vector, 0x00, kAllocStandIn);
        // The delivery: every enabled entry of equal class and spec in mode 0x2000 is marked.
        Double deliver;
        // The size word counts bytes, not entries, so the walk ends at table + size and an empty
        // table is not walked at all. An entry that is disabled, or already delivered and not yet
        // consumed, keeps its status.
        deliver.action = [this](CPUState* ctx) {
            const u32 table = m.word(kEventTableWord), size = m.word(kEventTableSizeWord);
            for (u32 e = table; e < table + size; e += kEvcbBytes)
                if (m.word(e + kEvcbStatus) == kEventEnabled && m.word(e + kEvcbClass) == ctx->gpr[kA0] &&
                    m.word(e + kEvcbSpec) == ctx->gpr[kA1] && m.word(e + kEvcbMode) == 0x2000)
                    m.put_word(e + kEvcbStatus, kEventDelivered);
        };
        m.stand_in(kDeliverStandIn, deliver);
        const std::pair<u32, u32> numbers[] = {{kOpen, kOpenEvent},     {kClose, kCloseEvent},
                                               {kWait, kWaitEvent},     {kTest, kTestEvent},
                                               {kEnable, kEnableEvent}, {kDisable, kDisableEvent},
                                               {kDeliver, kDeliverStandIn}};
        for (const auto& n : numbers)
            m.set_kernel_call(kB0Vector, n.first, n.second);
    }

    // The table as the boot creates it.
    u32 create(u32 entries)
    {
        // The fill must come before the call, while next is still the address the allocator will
        // hand out. Words that creation leaves alone then read 0xEEEEEEEE, and the 32 extra bytes
        // show a write past the end.
        m.fill(next, 28 * entries + 32, 0xEE);
        EXPECT_EQ(m.call(kEventTableSetup, {entries}), End::Returned);
        return m.r[kV0];
    }
    u32 b0(u32 number, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0)
    {
        return program.call(kB0Vector, number, a0, a1, a2, a3);
    }
    // The base is read from guest memory each time, so this follows the latest successful
    // creation. The index is not checked against the table size.
    u32 status(u32 index) const { return m.word(m.word(kEventTableWord) + kEvcbBytes * index + kEvcbStatus); }

    // Members are built in declaration order, so m must stay ahead of program, which is
    // constructed from it.
    BiosMachine m;
    KernelCallProgram program;
    // The allocator double reads this at each call, so a test can withdraw memory halfway through.
    bool give_memory = true;
    u32 next = kHeap;
};

TEST_F(EventBlocks, CreationTakesKernelMemoryAndClearsEveryStatus)
{
    EXPECT_EQ(create(4), 112u);
    EXPECT_EQ(m.word(kEventTableWord), kHeap);
    EXPECT_EQ(m.word(kEventTableSizeWord), 112u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(status(i), 0u) << i;
        EXPECT_EQ(m.word(kHeap + 28 * i), 0xEEEEEEEEu) << "no other word of entry " << i << " is written";
    }
    EXPECT_EQ(m.word(kHeap + 112 + 4), 0xEEEEEEEEu) << "nothing past the table";
    const auto prints = m.calls_to(kFormattedPrint);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].a[0], kEventTableMessage);
    EXPECT_EQ(prints[0].a[1], 4u) << "the count";
    ASSERT_EQ(m.calls_to(kAllocStandIn).size(), 1u);
    EXPECT_EQ(m.calls_to(kAllocStandIn)[0].a[0], 112u) << "28 x n bytes";

    // Without memory the table words stay as they were.
    give_memory = false;
    EXPECT_EQ(create(2), 0u);
    EXPECT_EQ(m.word(kEventTableWord), kHeap);
    EXPECT_EQ(m.word(kEventTableSizeWord), 112u);
}

TEST_F(EventBlocks, AnEmptyTableHasNoFreeEntry)
{
    // Memory is available here, so this 0 is the size 28 x 0, although a failed allocation gives
    // the same answer.
    EXPECT_EQ(create(0), 0u);
    EXPECT_EQ(m.word(kEventTableSizeWord), 0u);
    EXPECT_EQ(b0(kOpen, kClass, kSpec, 0x2000, 0), 0xFFFFFFFFu);
}

TEST_F(EventBlocks, OpenEnableDeliverTestWaitAndClose)
{
    create(3);
    const u32 table = m.word(kEventTableWord);
    const u32 first = b0(kOpen, kClass, kSpec, 0x2000, 0);
    // A handle is 0xF1000000 plus the entry's index, so the second open below gives 0xF1000001.
    EXPECT_EQ(first, 0xF1000000u);
    EXPECT_EQ(m.word(table + kEvcbClass), kClass);
    EXPECT_EQ(m.word(table + kEvcbSpec), kSpec);
    EXPECT_EQ(m.word(table + kEvcbMode), 0x2000u);
    EXPECT_EQ(m.word(table + kEvcbHandler), 0u);
    EXPECT_EQ(status(0), kEventDisabled) << "opened disabled";
    EXPECT_EQ(m.word(table + 20), 0xEEEEEEEEu) << "the two last words are not touched";

    // Class 7 and spec 8 match none of the deliveries below, so entry 1 stays out of them.
    const u32 odd = b0(kOpen, 7, 8, 0x3000, 0x80001234);
    EXPECT_EQ(odd, 0xF1000001u);
    EXPECT_EQ(m.word(table + 28 + kEvcbMode), 0x3000u) << "any mode is stored";
    EXPECT_EQ(m.word(table + 28 + kEvcbHandler), 0x80001234u);

    b0(kDeliver, kClass, kSpec);
    EXPECT_EQ(status(0), kEventDisabled) << "a disabled entry is not marked";
    EXPECT_EQ(b0(kTest, first), 0u);

    EXPECT_EQ(b0(kEnable, first), 1u);
    EXPECT_EQ(status(0), kEventEnabled);
    EXPECT_EQ(b0(kTest, first), 0u) << "enabled, not delivered";
    b0(kDeliver, kClass, kSpec + 1);
    EXPECT_EQ(status(0), kEventEnabled) << "another spec";
    b0(kDeliver, kClass, kSpec);
    EXPECT_EQ(status(0), kEventDelivered);
    // A successful test consumes the delivery by setting the status back to enabled, which is why
    // the second test answers 0.
    EXPECT_EQ(b0(kTest, first), 1u) << "once";
    EXPECT_EQ(status(0), kEventEnabled);
    EXPECT_EQ(b0(kTest, first), 0u) << "and not again";

    // The delivery has to come first: on an entry that is merely enabled, the wait would keep
    // looping.
    b0(kDeliver, kClass, kSpec);
    EXPECT_EQ(b0(kWait, first), 1u) << "a wait after a delivery returns at once";
    EXPECT_EQ(status(0), kEventEnabled);

    // Only the low 16 bits name the entry.
    b0(kDeliver, kClass, kSpec);
    EXPECT_EQ(b0(kTest, 0), 1u) << "plain index 0";
    EXPECT_EQ(b0(kDisable, 0x12340000), 1u);
    EXPECT_EQ(status(0), kEventDisabled);
    EXPECT_EQ(b0(kWait, first), 0u) << "a wait on a disabled entry answers 0 at once";
    EXPECT_EQ(b0(kEnable, first), 1u);
    b0(kDeliver, kClass, kSpec);
    EXPECT_EQ(b0(kDisable, first), 1u) << "a disable of a delivered entry";
    EXPECT_EQ(status(0), kEventDisabled);

    // Full, then the lowest free index again after a close.
    EXPECT_EQ(b0(kOpen, 1, 2, 0x2000, 0), 0xF1000002u);
    // Entry 0 is disabled at this point but still counts as in use; only a free status makes an
    // entry available to open.
    EXPECT_EQ(b0(kOpen, 1, 2, 0x2000, 0), 0xFFFFFFFFu) << "every entry in use";
    EXPECT_EQ(b0(kClose, odd), 1u);
    EXPECT_EQ(status(1), kEventFree);
    EXPECT_EQ(b0(kClose, odd), 1u) << "closing a free entry";
    EXPECT_EQ(b0(kEnable, odd), 1u) << "enabling a free entry changes nothing";
    EXPECT_EQ(status(1), kEventFree);
    EXPECT_EQ(b0(kWait, odd), 0u);
    EXPECT_EQ(b0(kOpen, 5, 6, 0x2000, 0), 0xF1000001u);
}

// A wait on an enabled entry reads its status pass after pass, each pass a block end where
// the machine runs on and interrupts are taken, until a delivery marks it.
TEST_F(EventBlocks, AWaitRunsUntilTheEntryIsDelivered)
{
    create(2);
    const u32 handle = b0(kOpen, kClass, kSpec, 0x2000, 0);
    b0(kEnable, handle);
    // Armed before the wait starts, so that the interrupt is taken inside its loop.
    m.arm_vblank_probe();
    // The limit of 3 is what ends this run, since nothing here marks the entry.
    EXPECT_EQ(m.call(kWaitEvent, {handle}, 3), End::OutOfTime) << "no delivery, no end";
    EXPECT_TRUE(m.probe_taken()) << "interrupts are taken while it waits";
    // The mask drops the segment bits, so 0xBFC0578C compares as 0x1FC0578C whichever segment the
    // code runs from.
    const u32 epc = m.probe_epc() & 0x1FFFFFFF;
    EXPECT_TRUE(epc >= 0x1FC0578C && epc < 0x1FC057F0) << std::hex << "taken inside the wait, at 0x" << epc;

    // The status is written directly, without the delivery double; the handle names entry 0, so no
    // index offset is needed.
    m.put_word(m.word(kEventTableWord) + kEvcbStatus, kEventDelivered);
    EXPECT_EQ(m.call(kWaitEvent, {handle}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(status(0), kEventEnabled);
}

// An index past the table's end reaches nothing outside it.
TEST_F(EventBlocks, AnIndexPastTheTableIsRefused)
{
    create(2);
    const u32 past = m.word(kEventTableWord) + 2 * kEvcbBytes;
    // Index 2 would land here, 56 bytes past the base. Marked as delivered, it would make an
    // unchecked test or wait answer 1 and reset the word.
    m.put_word(past + kEvcbStatus, kEventDelivered);
    // These three answer 1 even for a refused index, so the answer proves nothing; the untouched
    // word checked at the end does.
    for (u32 number : {kEnable, kDisable, kClose})
        EXPECT_EQ(b0(number, 0xF1000002), 1u);
    EXPECT_EQ(b0(kTest, 0xF1000002), 0u);
    EXPECT_EQ(b0(kWait, 0xF1000002), 0u);
    // 0xFFFF is the largest index the low 16 bits can hold.
    EXPECT_EQ(b0(kTest, 0xF100FFFF), 0u);
    EXPECT_EQ(m.word(past + kEvcbStatus), kEventDelivered) << "the word past the table is left alone";
}

} // namespace
