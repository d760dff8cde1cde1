// The small number routines (hexadecimal digit, absolute value), the pseudo-random
// generator with its seed, and the linear and binary searches with a comparison routine of
// interpreted guest code (guest/callbacks.c) passed as the fifth argument.
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/callback_program.h"
#include "tests/translated_bios/kernel_calls.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2;
constexpr u32 kArray = 0x80100000;
// The key lies 0x400 bytes above the array, which leaves room for 256 words before the two would
// overlap.
constexpr u32 kKey = 0x80100400;

TEST(NumberRoutines, HexadecimalDigitAndAbsoluteValue)
{
    BiosMachine m;
    struct Case {
        u32 routine, a0, result;
    };
    // '/', 'g' and 'G' lie just outside the accepted ranges. 0x141 and 0x130 have the low bytes of
    // 'A' and '0' but are refused, so the whole argument counts, not its low byte. 0x80000000 has
    // no positive counterpart in 32 bits and comes back as it went in, while 0x80000001 gives
    // 0x7FFFFFFF.
    const Case cases[] = {
        {kHexDigitValue, '0', 0},        {kHexDigitValue, '7', 7},        {kHexDigitValue, '9', 9},
        {kHexDigitValue, 'a', 10},       {kHexDigitValue, 'A', 10},       {kHexDigitValue, 'f', 15},
        {kHexDigitValue, 'F', 15},       {kHexDigitValue, 'g', kNotADigit}, {kHexDigitValue, 'G', kNotADigit},
        {kHexDigitValue, '/', kNotADigit}, {kHexDigitValue, 0x141, kNotADigit}, {kHexDigitValue, 0x130, kNotADigit},
        {kAbsoluteValue, static_cast<u32>(-5), 5}, {kAbsoluteValue, 5, 5}, {kAbsoluteValue, 0, 0},
        {kAbsoluteValue, 0x80000000, 0x80000000},  {kAbsoluteValue, 0x80000001, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "routine 0x" << c.routine << " of 0x" << c.a0);
        ASSERT_EQ(m.call(c.routine, {c.a0}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
    }
}

// Through B0 from the program, as a game draws numbers: the same sequence after the same
// seed, the seed word following the generator.
TEST(NumberRoutines, RandomNumbersFromTwoSeeds)
{
    BiosMachine m;
    KernelCallProgram program(m);
    m.set_kernel_call(kB0Vector, 0x30, kNextRandom);
    m.set_kernel_call(kB0Vector, 0x31, kSetRandomSeed);
    struct Seed {
        u32 seed;
        u32 values[4];
        u32 seed_after;
    };
    // The numbers fit the step seed * 1103515245 + 12345 modulo 2^32, with bits 16 to 30 of the
    // new seed as the result: 0x1234 becomes 1305200733, whose upper half gives 19915. The last
    // value can be read from seed_after in the same way: 0xD665 without its top bit is 22117.
    const Seed seeds[] = {{0, {0, 21468, 9988, 22117}, 0xD6651C2C},
                          {0x1234, {19915, 19390, 6099, 9382}, 0xA4A61DA0}};
    // The second round sets each seed again after the other one's draws, so a sequence that
    // depended on anything but the seed would differ.
    for (int round = 0; round < 2; ++round) {
        for (const Seed& s : seeds) {
            SCOPED_TRACE(testing::Message() << "seed " << s.seed << ", round " << round);
            EXPECT_EQ(program.call(kB0Vector, 0x31, s.seed), 0x10000u) << "the setter's base register";
            EXPECT_EQ(m.word(kRandomSeed), s.seed);
            for (u32 v : s.values)
                EXPECT_EQ(program.call(kB0Vector, 0x30, 0), v);
            EXPECT_EQ(m.word(kRandomSeed), s.seed_after);
        }
    }
}

class Searches : public ::testing::Test {
protected:
    Searches() : callbacks(m) {}

    void lay_out(const std::vector<u32>& words)
    {
        for (size_t i = 0; i < words.size(); ++i)
            m.put_word(kArray + 4 * static_cast<u32>(i), words[i]);
    }
    // The search with the comparison routine as the fifth argument (the caller's sp + 16).
    u32 search(u32 routine, u32 key, u32 count, const char* compare)
    {
        // The first four arguments travel in a0 to a3, and the stack keeps 16 bytes for them, so
        // the fifth is read at sp + 16. It has to be in place before the call.
        m.put_word(kStack + 16, callbacks.symbol(compare));
        // Drops the calls of earlier searches, so callbacks.calls() afterwards holds those of this
        // search alone.
        callbacks.clear_calls();
        EXPECT_EQ(m.call(routine, {key, kArray, count, 4}), End::Returned);
        return m.r[kV0];
    }

    // Built before callbacks, whose constructor takes it.
    BiosMachine m;
    CallbackProgram callbacks;
};

TEST_F(Searches, LinearSearchCallsTheRoutineOnEachElementInTurn)
{
    // 20 stands at indexes 1 and 3, so the result tells the first match from the last.
    lay_out({10, 20, 30, 20});
    m.put_word(kKey, 20);
    EXPECT_EQ(search(kLinearSearch, kKey, 4, "match_word"), kArray + 4) << "the first match";
    auto calls = callbacks.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].a0, kKey);
    EXPECT_EQ(calls[0].a1, kArray);
    EXPECT_EQ(calls[0].a2, 3u) << "elements left after this one";
    EXPECT_EQ(calls[0].a3, 4u) << "the width";
    EXPECT_EQ(calls[1].a1, kArray + 4);
    EXPECT_EQ(calls[1].a2, 2u);

    m.put_word(kKey, 99);
    EXPECT_EQ(search(kLinearSearch, kKey, 3, "match_word"), 0u) << "no match";
    calls = callbacks.calls();
    ASSERT_EQ(calls.size(), 3u) << "each of the three elements once";
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(calls[i].a1, kArray + 4 * i);

    // 0xFFFFFFFF is -1 as a signed count and must end the search at once, like 0, instead of
    // walking through memory.
    for (u32 count : {0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(search(kLinearSearch, kKey, count, "match_word"), 0u);
        EXPECT_TRUE(callbacks.calls().empty()) << "count " << count << ": nothing called";
    }
}

TEST_F(Searches, BinarySearchHalvesTowardTheKey)
{
    // With five elements the range starts as [0, 5) and the first probe is index 2, the word 15. A
    // smaller key closes the range at the probe, a larger one opens it just after.
    lay_out({3, 8, 15, 21, 40});
    m.put_word(kKey, 15);
    EXPECT_EQ(search(kBinarySearch, kKey, 5, "order_key"), kArray + 8);
    auto calls = callbacks.calls();
    ASSERT_EQ(calls.size(), 1u) << "found on the first probe (index 2)";
    EXPECT_EQ(calls[0].a0, kArray + 8) << "the element first";
    EXPECT_EQ(calls[0].a1, kKey) << "the key second";

    m.put_word(kKey, 3);
    EXPECT_EQ(search(kBinarySearch, kKey, 5, "order_key"), kArray);
    calls = callbacks.calls();
    ASSERT_EQ(calls.size(), 3u) << "indexes 2, 1 (range [0, 2)), then 0";
    EXPECT_EQ(calls[1].a0, kArray + 4);
    EXPECT_EQ(calls[2].a0, kArray);

    m.put_word(kKey, 40);
    EXPECT_EQ(search(kBinarySearch, kKey, 5, "order_key"), kArray + 16);
    calls = callbacks.calls();
    ASSERT_EQ(calls.size(), 2u) << "indexes 2, then 4 (range [3, 5))";
    EXPECT_EQ(calls[1].a0, kArray + 16);

    // 20 lies between two elements: the probes 2 (15), 4 (40) and 3 (21) leave the empty range [3,
    // 3), and the answer is 0.
    m.put_word(kKey, 20);
    EXPECT_EQ(search(kBinarySearch, kKey, 5, "order_key"), 0u) << "absent";

    EXPECT_EQ(search(kBinarySearch, kKey, 0, "order_key"), 0u);
    EXPECT_TRUE(callbacks.calls().empty()) << "n = 0 calls nothing";
}

// Every element of a sorted array is found, also the one just below a probe: a negative
// answer closes the range at the probe.
TEST_F(Searches, BinarySearchFindsEveryElement)
{
    const std::vector<u32> words = {1, 2, 3, 4, 5, 6, 7};
    lay_out(words);
    // Each length from 1 to 7 searches a prefix of the same array, so odd and even ranges both
    // occur, 28 searches in all.
    for (u32 n = 1; n <= words.size(); ++n)
        for (u32 i = 0; i < n; ++i) {
            m.put_word(kKey, words[i]);
            EXPECT_EQ(search(kBinarySearch, kKey, n, "order_key"), kArray + 4 * i) << "n " << n << ", index " << i;
        }
    m.put_word(kKey, 0);
    EXPECT_EQ(search(kBinarySearch, kKey, 7, "order_key"), 0u) << "below the first";
    m.put_word(kKey, 8);
    EXPECT_EQ(search(kBinarySearch, kKey, 7, "order_key"), 0u) << "above the last";
}

} // namespace
