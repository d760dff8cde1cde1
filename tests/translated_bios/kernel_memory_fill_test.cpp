// The kernel's memory fill: the byte path for short counts, the lead-in, 256-byte blocks of
// word stores and the rest for longer ones, as the stores reach the bus.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_bios/kernel_machine.h"
#include "translated_bios/cd_driver_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2;
constexpr u32 kArea = 0x80040000;

TEST(KernelMemoryFill, StoresByteRunsAndWordBlocks)
{
    KernelMachine k;
    BiosMachine& m = k.m;
    struct Case {
        u32 offset, count, bytes, words;
    };
    const Case cases[] = {
        {0, 0, 0, 0},     {0, 1, 1, 0},      {0, 31, 31, 0},     {0, 32, 32, 0},  // no full block
        {0, 34, 34, 0},   {0, 256, 0, 64},   {0, 300, 44, 64},   {0, 512, 0, 128},
        {0, 700, 188, 128}, {2, 31, 31, 0},
    };
    for (const Case& c : cases) {
        m.fill(kArea - 16, 1024, 0x11);
        u32 bytes = 0, words = 0;
        m.on_store = [&](u32 address, u32, u32 width) {
            if ((address & 0x1FFFFF) >= (kArea & 0x1FFFFF) - 16 && (address & 0x1FFFFF) < (kArea & 0x1FFFFF) + 1008)
                (width == 1 ? bytes : words) += 1;
        };
        const u32 at = kArea + c.offset;
        ASSERT_EQ(m.call(kKernelMemoryFill, {at, 0xFF, c.count}), End::Returned);
        m.on_store = nullptr;
        EXPECT_EQ(m.r[kV0], at);
        EXPECT_EQ(bytes, c.bytes) << "count " << c.count;
        EXPECT_EQ(words, c.words) << "count " << c.count;
        EXPECT_EQ(m.bytes(at, c.count), std::string(c.count, '\xFF')) << "count " << c.count;
        EXPECT_EQ(m.bytes(at + c.count, 4), std::string(4, '\x11')) << "nothing past the end, count " << c.count;
        EXPECT_EQ(m.bytes(kArea - 4, 4), std::string(4, '\x11'));
    }
}

// An unaligned address: the lead-in stores up to the next word while only address & 3 is
// taken off the count (the pad set-up passes aligned buffers only), so the range filled is
// the lead-in, the blocks and the rest of the reduced count.
TEST(KernelMemoryFill, UnalignedLeadInFollowsTheImageTable)
{
    KernelMachine k;
    BiosMachine& m = k.m;
    m.fill(kArea, 1024, 0x11);
    ASSERT_EQ(m.call(kKernelMemoryFill, {kArea + 1, 0x5A, 300}), End::Returned);
    // 3 lead-in bytes, count 299: one block and 43 bytes.
    EXPECT_EQ(m.bytes(kArea + 1, 3 + 256 + 43), std::string(302, '\x5A'));
    EXPECT_EQ(m.bytes(kArea + 1 + 302, 1), "\x11");
    EXPECT_EQ(m.bytes(kArea, 1), "\x11");
}

} // namespace
