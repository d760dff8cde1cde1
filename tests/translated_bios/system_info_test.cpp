// The system information query over the synthetic image's answer table, and the memory-size
// service on the memory control register, with a double of the formatted print it ends in.
#include <gtest/gtest.h>

#include "runtime/machine/memory.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/kernel_service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2;

TEST(SystemInfo, QueryAnswersThroughTheRomTable)
{
    // The processor ID register and the memory-size word are seeded first because the answers for
    // index 2 and index 4 are derived from them: the register's 2 comes back unchanged, while 2
    // megabytes come back as 2 x 1024 = 2048 kilobytes.
    BiosMachine m;
    m.ctx->cop0[15] = 0x00000002;
    m.put_word(kMemorySizeWord, 2);
    struct Case {
        u32 index, answer, routine;
    };
    const Case cases[] = {
        {0, kBiosDate, kAnswerDate},       {1, kRomInfoText, kAnswerRomText}, {2, 2, kAnswerProcessorId},
        {3, 0, kAnswerZero},               {4, 2048, kAnswerKilobytes},      {5, 1024, kAnswer1024},
        {6, 512, kAnswer512},              {7, 1, kAnswerOne},               {8, 3, kAnswerThree},
        {14, 0, kAnswerZero},              {15, 0, kAnswerZero},             {0xFFFFFFFF, 0, kAnswerZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        // The seed differs from every expected answer, so a routine that leaves v0 alone fails
        // even where the answer is 0.
        m.r[kV0] = 0xDEAD;
        ASSERT_EQ(m.call(kSystemInfo, {c.index}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.answer);
        // The recorded pc is compared as a physical address, while ra is compared as the full
        // register value.
        EXPECT_EQ(m.dispatches().back().pc, kSentinel & 0x1FFFFFFF) << "straight back to the caller";
        EXPECT_EQ(m.calls_to(c.routine).back().ra, kSentinel) << "the answer routine returns to the caller's ra";
    }
    // After 8 megabytes the kilobytes follow the word at 0x60.
    m.put_word(kMemorySizeWord, 8);
    ASSERT_EQ(m.call(kSystemInfo, {4}), End::Returned);
    EXPECT_EQ(m.r[kV0], 8192u);
}

TEST(SystemInfo, MemorySizeProgramsTheControlRegister)
{
    BiosMachine m;
    // The double's own result makes it visible that v0 is passed on from the print and not set by
    // the service.
    m.stand_in(kFormattedPrint, returning_v0(0x77));
    struct Case {
        u32 megabytes;
        u32 written;  // 0: nothing written
    };
    // The expected values differ from the seeded 0xB88 in bits 8-11 only: 2 gives 0x888, 4 gives
    // 0xC88 and 16 gives 0xF88. For 8 the value is the same as before, yet one store is still
    // expected.
    const Case cases[] = {{8, 0xB88}, {2, 0x888}, {4, 0xC88}, {16, 0xF88}, {3, 0}, {0, 0}, {32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        psx_write_word(kMemoryControl, 0x00000B88);
        m.put_word(kMemorySizeWord, 2);
        // Both counts are taken after the register is seeded, so only what the service itself does
        // is measured.
        const size_t writes = m.device_writes().size();
        const size_t prints = m.calls_to(kFormattedPrint).size();
        ASSERT_EQ(m.call(kSetMemorySize, {c.megabytes}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0x77u) << "the print's result";
        ASSERT_EQ(m.calls_to(kFormattedPrint).size(), prints + 1);
        const Dispatch print = m.calls_to(kFormattedPrint).back();
        EXPECT_EQ(print.a[1], c.megabytes);
        EXPECT_EQ(print.ra, kSentinel) << "a tail jump";
        if (c.written != 0) {
            ASSERT_EQ(m.device_writes().size(), writes + 1);
            EXPECT_EQ(m.device_writes().back(), (DeviceWrite{kMemoryControl, c.written, 4}));
            EXPECT_EQ(psx_read_word(kMemoryControl), c.written);
            EXPECT_EQ(m.word(kMemorySizeWord), c.megabytes);
            EXPECT_EQ(print.a[0], kMemorySetMessage);
        } else {
            EXPECT_EQ(m.device_writes().size(), writes) << "nothing written";
            EXPECT_EQ(m.word(kMemorySizeWord), 2u);
            EXPECT_EQ(print.a[0], kMemoryBadMessage);
        }
    }
}

} // namespace
