// Event delivery and its take-back over an event table in guest RAM, through the dispatch
// loop: which blocks a delivery marks, which handler it calls (a handler of interpreted
// guest code that logs its class and spec, may change a later block, and clobbers a0 and a1),
// in table order, and what the take-back resets.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kTable = 0x80100000;
constexpr u32 kHandler = 0x80070000;
constexpr u32 kLog = 0x80071000;        // count, then (a0, a1) per call
constexpr u32 kLogPoke = kLog + 0x100;  // an address the handler stores a value at (0: none)
constexpr u32 kLogValue = kLog + 0x104;
constexpr u32 kClass = 0xF0000011, kSpec = 0x4;

// lui t0, 0x8007; ori t0, 0x1000; lw t1, 0(t0); nop; sll t2, t1, 3; addu t2, t2, t0;
// sw a0, 4(t2); sw a1, 8(t2); addiu t1, 1; sw t1, 0(t0); lw t3, 0x100(t0); lw t4, 0x104(t0);
// beq t3, zero, +2; nop; sw t4, 0(t3); move a0, zero; jr ra; move a1, zero
const std::vector<u32> kHandlerCode = {0x3C088007, 0x35081000, 0x8D090000, 0x00000000, 0x000950C0, 0x01485021,
                                       0xAD440004, 0xAD450008, 0x25290001, 0xAD090000, 0x8D0B0100, 0x8D0C0104,
                                       0x11600002, 0x00000000, 0xAD6C0000, 0x00002021, 0x03E00008, 0x00002821};

struct Block {
    u32 klass, status, spec, mode, handler;
};

class EventDelivery : public ::testing::Test {
protected:
    EventDelivery()
    {
        m.copy_kernel_image();
        for (size_t i = 0; i < kHandlerCode.size(); ++i)
            m.put_word(kHandler + 4 * static_cast<u32>(i), kHandlerCode[i]);
        dirty_ram_mark_executable_range(kHandler & kRamMask, 4 * static_cast<u32>(kHandlerCode.size()));
        m.put_word(kLog, 0);
        m.put_word(kLogPoke, 0);
    }

    void lay_out(const std::vector<Block>& blocks, u32 bytes)
    {
        for (size_t i = 0; i < blocks.size(); ++i) {
            const u32 at = kTable + 28 * static_cast<u32>(i);
            const Block& b = blocks[i];
            m.put_word(at + kEvcbClass, b.klass);
            m.put_word(at + kEvcbStatus, b.status);
            m.put_word(at + kEvcbSpec, b.spec);
            m.put_word(at + kEvcbMode, b.mode);
            m.put_word(at + kEvcbHandler, b.handler);
        }
        m.put_word(kEventTableWord, kTable);
        m.put_word(kEventTableSizeWord, bytes);
    }
    u32 status(u32 i) const { return m.word(kTable + 28 * i + kEvcbStatus); }
    u32 handler_calls() const { return m.word(kLog); }

    BiosMachine m;
};

TEST_F(EventDelivery, EnabledMatchingBlocksAreMarkedOrHaveTheirHandlerCalled)
{
    const std::vector<Block> blocks = {
        {kClass, 0x2000, kSpec, 0x2000, 0},         // 0: marked
        {kClass, 0x4000, kSpec, 0x2000, 0},         // 1: delivered already: untouched
        {kClass + 1, 0x2000, kSpec, 0x2000, 0},     // 2: other class
        {kClass, 0x2000, kSpec + 1, 0x2000, 0},     // 3: other spec
        {kClass, 0x2000, kSpec, 0x1000, kHandler},  // 4: handler called, status stays
        {kClass, 0x2000, kSpec, 0x1000, 0},         // 5: no handler: nothing
        {kClass, 0x2000, kSpec, 0x3000, 0},         // 6: another mode: nothing
        {kClass, 0x1000, kSpec, 0x2000, 0},         // 7: not enabled
        {kClass, 0x2000, kSpec, 0x1000, kHandler},  // 8: a second handler call, after a0/a1 were clobbered
        {kClass, 0x2000, kSpec, 0x2000, 0},         // 9: still matched after the handlers
    };
    lay_out(blocks, 28 * static_cast<u32>(blocks.size()));
    m.r[16] = 0x51;
    m.r[17] = 0x52;
    m.r[18] = 0x53;
    ASSERT_EQ(m.call(kDeliverEvent, {kClass, kSpec}), End::Returned);
    EXPECT_EQ(m.r[2], 0u);
    EXPECT_EQ(m.r[29], kStack);
    EXPECT_EQ(m.r[16], 0x51u);
    EXPECT_EQ(m.r[17], 0x52u);
    EXPECT_EQ(m.r[18], 0x53u);
    const u32 expected[] = {0x4000, 0x4000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x1000, 0x2000, 0x4000};
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(status(i), expected[i]) << "block " << i;
    ASSERT_EQ(handler_calls(), 2u);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(m.word(kLog + 8 * i + 4), kClass) << "call " << i;
        EXPECT_EQ(m.word(kLog + 8 * i + 8), kSpec) << "call " << i;
    }
    // Delivered again: the marked blocks change no more, the handlers run again.
    ASSERT_EQ(m.call(kDeliverEvent, {kClass, kSpec}), End::Returned);
    EXPECT_EQ(status(0), 0x4000u);
    EXPECT_EQ(handler_calls(), 4u);
}

TEST_F(EventDelivery, AHandlerThatEnablesALaterBlockAffectsTheSameWalk)
{
    lay_out({{kClass, 0x2000, kSpec, 0x1000, kHandler}, {kClass, 0x1000, kSpec, 0x2000, 0}}, 56);
    m.put_word(kLogPoke, kTable + 28 + kEvcbStatus);
    m.put_word(kLogValue, 0x2000);
    ASSERT_EQ(m.call(kDeliverEvent, {kClass, kSpec}), End::Returned);
    EXPECT_EQ(status(1), 0x4000u);
}

TEST_F(EventDelivery, TheWalkEndsAtTheTableSize)
{
    const std::vector<Block> three = {{kClass, 0x2000, kSpec, 0x2000, 0},
                                      {kClass, 0x2000, kSpec, 0x2000, 0},
                                      {kClass, 0x2000, kSpec, 0x2000, 0}};
    struct Case {
        u32 bytes;
        u32 marked;
    };
    for (const Case c : {Case{0, 0}, Case{28, 1}, Case{60, 3}, Case{56, 2}}) {
        SCOPED_TRACE(c.bytes);
        lay_out(three, c.bytes);
        ASSERT_EQ(m.call(kDeliverEvent, {kClass, kSpec}), End::Returned);
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(status(i), i < c.marked ? 0x4000u : 0x2000u) << "block " << i;
    }
}

TEST_F(EventDelivery, TheTakeBackResetsDeliveredMarkingBlocksOnly)
{
    const std::vector<Block> blocks = {
        {kClass, 0x4000, kSpec, 0x2000, 0},         // reset
        {kClass, 0x4000, kSpec, 0x1000, kHandler},  // calling mode: untouched
        {kClass + 1, 0x4000, kSpec, 0x2000, 0},     // other class
        {kClass, 0x4000, kSpec + 1, 0x2000, 0},     // other spec
        {kClass, 0x2000, kSpec, 0x2000, 0},         // not delivered
    };
    lay_out(blocks, 28 * 5);
    ASSERT_EQ(m.call(kUndeliverEvent, {kClass, kSpec}), End::Returned);
    const u32 expected[] = {0x2000, 0x4000, 0x4000, 0x4000, 0x2000};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(status(i), expected[i]) << "block " << i;
    EXPECT_EQ(handler_calls(), 0u) << "the take-back calls nothing";
    EXPECT_EQ(m.r[29], kStack);
}

} // namespace
