// The root-counter routines on the machine's counters and interrupt controller, reached
// through the pointer words of the game image: the registers each writes, in order, and
// what each returns, for the counters and for a specifier naming none.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/root_counter_addresses.h"

namespace {

using namespace gametest;
using biostest::DeviceWrite;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kIMask = 0x1F801074;

u32 mode_register(u32 n)
{
    return 0x1F801100 + kRcntStride * n + kRcntMode;
}

TEST(RootCounters, SetUpWritesModeZeroTheTargetAndTheModeOfTheFlags)
{
    struct Case {
        u32 counter, target, flags;
        u32 v0;
        u32 mode;  // 0: nothing written
    } cases[] = {
        {2, 0x1234, 0x1000, 1, 0x258},  // the sound timer's set-up
        {2, 0x1234, 0x1001, 1, 0x58},
        {0, 0x0100, 0x1010, 1, 0x159},
        {1, 0x12345, 0x0001, 1, 0x48},  // the target's low 16 bits
        {1, 0x0010, 0x0010, 1, 0x149},
        {3, 0x0010, 0x1000, 0, 0},      // names no counter
    };
    GameMachine g;
    for (const Case& c : cases) {
        g.m.forget_log();
        ASSERT_EQ(g.call(kRcntSetUp, {kRcntSpecifier | c.counter, c.target, c.flags}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << c.counter << " " << std::hex << c.flags;
        std::vector<DeviceWrite> expected;
        if (c.mode != 0)
            expected = {{mode_register(c.counter), 0, 2},
                        {mode_register(c.counter) + 4, c.target & 0xFFFF, 2},
                        {mode_register(c.counter), c.mode, 2}};
        EXPECT_EQ(g.m.device_writes(), expected) << c.counter << " " << std::hex << c.flags;
    }
}

// The set-up's blocks as the declaration places them, and the paths of the table's cases
// through them (the range test, the mode and target stores, the flag tests of counters 0
// and 1 or of counter 2, the interrupt flag, the final store): with loads untimed each path
// costs its instructions less its two loads of the register pointer (none for a counter
// above 2).
TEST(RootCounters, SetUpPathsCostTheirBlocks)
{
    constexpr Block kEntry{0x800D67F4, 0x800D6804}, kRejected{0x800D6804, 0x800D680C},
        kFirstStores{0x800D680C, 0x800D6830}, kSyncTest{0x800D6830, 0x800D6838}, kSync{0x800D6838, 0x800D683C},
        kClockTest{0x800D683C, 0x800D6844}, kClock{0x800D6844, 0x800D684C}, kToIrqTest{0x800D684C, 0x800D6858},
        kCounter2Test{0x800D6858, 0x800D6864}, kCounter2Clock{0x800D6864, 0x800D6868},
        kIrqTest{0x800D6868, 0x800D6870}, kIrq{0x800D6870, 0x800D6874}, kModeStore{0x800D6874, 0x800D688C},
        kExit{0x800D688C, 0x800D6894};
    struct Case {
        u32 counter, flags;
        u64 cycles;
    } cases[] = {
        {2, 0x1000,
         instructions_of({kEntry, kFirstStores, kCounter2Test, kCounter2Clock, kIrqTest, kIrq, kModeStore, kExit}) - 2},
        {2, 0x0001, instructions_of({kEntry, kFirstStores, kCounter2Test, kIrqTest, kModeStore, kExit}) - 2},
        {0, 0x1010, instructions_of({kEntry, kFirstStores, kSyncTest, kSync, kClockTest, kClock, kToIrqTest, kIrqTest, kIrq,
                                     kModeStore, kExit}) - 2},
        {1, 0x0001,
         instructions_of({kEntry, kFirstStores, kSyncTest, kClockTest, kToIrqTest, kIrqTest, kModeStore, kExit}) - 2},
        {3, 0x1000, instructions_of({kEntry, kRejected, kExit})},
    };
    GameMachine g;
    g.time_loads(false);
    for (const Case& c : cases) {
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kRcntSetUp, {kRcntSpecifier | c.counter, 0x100, c.flags}), End::Returned);
        EXPECT_EQ(g.cycles(), c.cycles) << c.counter << " " << std::hex << c.flags;
    }
}

// Interrupted at any of its block starts and resumed there, the set-up writes and returns
// what it does without the interrupt.
TEST(RootCounters, SetUpResumedAtEachBlockStart)
{
    const std::pair<u32, u32> cases[] = {{2, 0x1000}, {2, 0x0001}, {0, 0x1010}, {1, 0x0001}, {0, 0x0000}, {3, 0x1000}};
    GameMachine g;
    const auto run = [&](size_t i) {
        const End end = g.call(kRcntSetUp, {kRcntSpecifier | cases[i].first, 0x1234, cases[i].second});
        std::string left = std::to_string(static_cast<int>(end)) + " v0 " + std::to_string(g.r[kV0]);
        for (const DeviceWrite& w : g.device_writes())
            left += " " + std::to_string(w.address) + "=" + std::to_string(w.value) + "/" + std::to_string(w.width);
        return left;
    };
    const std::vector<u32> starts{0x800D6804, 0x800D680C, 0x800D6830, 0x800D6838, 0x800D683C, 0x800D6844, 0x800D684C,
                                  0x800D6858, 0x800D6864, 0x800D6868, 0x800D6870, 0x800D6874, 0x800D688C};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

TEST(RootCounters, ResetAndReadOfACount)
{
    GameMachine g;
    ASSERT_EQ(g.call(kRcntSetUp, {kRcntSpecifier | 2, 0xFFFF, 0x1001}), End::Returned);  // system clock
    g.m.forget_log();
    ASSERT_EQ(g.call(kRcntResetCount, {kRcntSpecifier | 2}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(g.m.device_writes(), (std::vector<DeviceWrite>{{0x1F801120, 0, 2}}));
    ASSERT_EQ(g.call(kRcntReadCount, {kRcntSpecifier | 2}), End::Returned);
    EXPECT_LT(g.r[kV0], 0x100u) << "a few cycles since the reset";
    // A count of 0x8000 and more reads zero-extended.
    ASSERT_EQ(g.call(kRcntResetCount, {kRcntSpecifier | 2}), End::Returned);
    psx_advance_cycles(0x9000);
    ASSERT_EQ(g.call(kRcntReadCount, {kRcntSpecifier | 2}), End::Returned);
    EXPECT_GE(g.r[kV0], 0x9000u);
    EXPECT_LT(g.r[kV0], 0x9100u);
    // Counter 3 does not exist: nothing written, 0 returned.
    g.m.forget_log();
    ASSERT_EQ(g.call(kRcntResetCount, {kRcntSpecifier | 3}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    ASSERT_EQ(g.call(kRcntReadCount, {kRcntSpecifier | 3}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_TRUE(g.m.device_writes().empty());
}

// Enable ORs the counter's bit into I_MASK and says whether the counter exists (the mask is
// updated anyway, with the word past the table); disable clears it and always says 1.
TEST(RootCounters, InterruptEnableAndDisableInTheMask)
{
    GameImage image = GameImage::standard();
    image.word(kRcntIrqBits + 12, 0x400);  // the word past the table
    GameMachine g(image);
    g.guest_store_word(kIMask, 0x1);
    g.m.forget_log();
    ASSERT_EQ(g.call(kRcntEnableIrq, {kRcntSpecifier | 2}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    ASSERT_EQ(g.call(kRcntEnableIrq, {kRcntSpecifier | 3}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    ASSERT_EQ(g.call(kRcntDisableIrq, {kRcntSpecifier | 2}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    ASSERT_EQ(g.call(kRcntDisableIrq, {kRcntSpecifier | 7}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    const std::vector<DeviceWrite> expected{
        {kIMask, 0x41, 4}, {kIMask, 0x441, 4}, {kIMask, 0x401, 4}, {kIMask, 0x401, 4}};
    EXPECT_EQ(g.m.device_writes(), expected);
}

} // namespace
