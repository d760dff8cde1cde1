// The harness itself: its doubles and its filtered log at addresses that share the one-bit
// slot its dispatch hook tests before looking either up, and its RAM spans across the end
// of RAM.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_bios/bios_machine.h"

namespace {

using namespace biostest;

constexpr u32 kV0 = 2;
// 256 bytes apart: the same slot.
constexpr u32 kA = 0x80010000, kB = kA + 256, kC = kA + 512;

TEST(BiosMachineRig, DoublesAndTheFilteredLogAnswerAtAddressesThatShareASlot)
{
    BiosMachine m;
    m.stand_in(kA, returning_v0(7));
    m.stand_in(kB, returning_v0(9));
    m.take_out(kB);
    // kA keeps its double with kB's taken out of the same slot.
    EXPECT_EQ(m.call(kA), End::Returned);
    EXPECT_EQ(m.r[kV0], 7u);
    EXPECT_EQ(m.calls_to(kA).size(), 1u) << "unfiltered, every dispatch is logged";

    // A double stood in later at an address of the slot is found.
    m.stand_in(kB, stopping());
    EXPECT_EQ(m.call(kB), End::Stopped);

    // The filtered log keeps kC alone, not kA beside it in the slot.
    m.stand_in(kC, returning_v0(11));
    m.log_only({kC});
    m.forget_log();
    EXPECT_EQ(m.call(kA), End::Returned);
    EXPECT_EQ(m.r[kV0], 7u);
    EXPECT_TRUE(m.calls_to(kA).empty());
    EXPECT_EQ(m.call(kC), End::Returned);
    EXPECT_EQ(m.r[kV0], 11u);
    EXPECT_EQ(m.calls_to(kC).size(), 1u);
    EXPECT_EQ(m.dispatches().size(), 1u);
}

TEST(BiosMachineRig, RamSpansWrapAtTheEndOfRam)
{
    BiosMachine m;
    const u32 last = 0x801FFFFE;  // two bytes before the end, then the start again
    m.put_bytes(last, std::string("wxyz!"));
    EXPECT_EQ(m.bytes(last, 5), "wxyz!");
    EXPECT_EQ(m.bytes(0x80000000, 3), "yz!");
    m.fill(last + 1, 3, 'q');
    EXPECT_EQ(m.bytes(last, 4), "wqqq");
    EXPECT_EQ(m.bytes(0x80000000, 3), "qq!") << "the fill stops after its count";
}

} // namespace
