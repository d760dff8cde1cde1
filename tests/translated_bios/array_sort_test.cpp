// The array sort with comparison routines of interpreted guest code (guest/callbacks.c):
// the passes and their comparisons, exchanges of whole elements, the order equal keys end
// in, and the counts and sizes for which nothing happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/callback_program.h"
#include "translated_bios/kernel_service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kArray = 0x80100000;

class ArraySort : public ::testing::Test {
protected:
    ArraySort() : callbacks(m) {}

    // Elements of 4 bytes: a 16-bit key, a tag letter, a '.'.
    void lay_out(const std::vector<std::pair<int, char>>& elements)
    {
        for (size_t i = 0; i < elements.size(); ++i) {
            const u32 at = kArray + 4 * static_cast<u32>(i);
            const u16 key = static_cast<u16>(elements[i].first);
            m.put_bytes(at, std::string{static_cast<char>(key & 0xFF), static_cast<char>(key >> 8), elements[i].second, '.'});
        }
    }
    std::string tags(u32 n) const
    {
        std::string out;
        for (u32 i = 0; i < n; ++i)
            out.push_back(m.bytes(kArray + 4 * i + 2, 1)[0]);
        return out;
    }
    void sort(u32 n, u32 width, const char* compare)
    {
        callbacks.clear_calls();
        ASSERT_EQ(m.call(kArraySort, {kArray, n, width, callbacks.symbol(compare)}), End::Returned);
    }

    BiosMachine m;
    CallbackProgram callbacks;
};

TEST_F(ArraySort, NothingHappensBelowTwoElementsOrForSizeZero)
{
    lay_out({{3, 'c'}, {2, 'b'}, {1, 'a'}});
    const std::string before = m.bytes(kArray, 12);
    struct Case {
        u32 n, width;
    };
    for (const Case& c : {Case{0, 4}, Case{1, 4}, Case{3, 0}}) {
        m.fill(kStack - 64, 64, 0xEE);
        sort(c.n, c.width, "by_key");
        EXPECT_TRUE(callbacks.calls().empty()) << "n " << c.n << ", width " << c.width;
        EXPECT_EQ(m.bytes(kArray, 12), before);
        EXPECT_EQ(m.r[29], kStack) << "sp back where it was";
        if (c.n < 2) {
            EXPECT_EQ(m.bytes(kStack - 64, 64), std::string(64, '\xEE')) << "a count below 2 stores nothing";
        }
    }
}

TEST_F(ArraySort, SmallArraysEndAscending)
{
    lay_out({{2, 'b'}, {1, 'a'}});
    sort(2, 4, "by_key");
    EXPECT_EQ(tags(2), "ab");
    auto calls = callbacks.calls();
    ASSERT_EQ(calls.size(), 1u) << "one comparison";
    EXPECT_EQ(calls[0].a0, kArray) << "the lower element first";
    EXPECT_EQ(calls[0].a1, kArray + 4);
    EXPECT_EQ(m.bytes(kArray, 8), std::string("\x01\x00" "a." "\x02\x00" "b.", 8)) << "whole elements exchanged";

    lay_out({{3, 'c'}, {2, 'b'}, {1, 'a'}});
    sort(3, 4, "by_key");
    EXPECT_EQ(tags(3), "abc");
    EXPECT_EQ(callbacks.calls().size(), 3u);

    lay_out({{-1, 'n'}, {1, 'p'}, {-300, 'm'}, {0, 'z'}});
    sort(4, 4, "by_key");
    EXPECT_EQ(tags(4), "mnzp") << "the routine's signed answers";
}

// Seven elements: a pass with gap 4 (h = 4 from (7 - 1) / 3 = 2), then one with gap 1; a
// routine that finds every pair in order is asked once per position of each pass.
TEST_F(ArraySort, PassesRunFromTheLargestGapDown)
{
    lay_out({{7, 'g'}, {6, 'f'}, {5, 'e'}, {4, 'd'}, {3, 'c'}, {2, 'b'}, {1, 'a'}});
    const std::string before = m.bytes(kArray, 28);
    sort(7, 4, "all_equal");
    auto calls = callbacks.calls();
    ASSERT_EQ(calls.size(), 3u + 6u);
    EXPECT_EQ(calls[0].a0, kArray);
    EXPECT_EQ(calls[0].a1, kArray + 16) << "gap 4 first";
    EXPECT_EQ(calls[3].a0, kArray);
    EXPECT_EQ(calls[3].a1, kArray + 4) << "then gap 1";
    EXPECT_EQ(m.bytes(kArray, 28), before) << "equal elements are never exchanged";

    sort(7, 4, "by_key");
    EXPECT_EQ(tags(7), "abcdefg");

    // n = 4: (4 - 1) / 3 = 1 is not above 1, so only the gap-1 pass.
    lay_out({{1, 'a'}, {2, 'b'}, {3, 'c'}, {4, 'd'}});
    sort(4, 4, "all_equal");
    calls = callbacks.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].a1, kArray + 4);
}

// Equal keys keep no promise of order: they end as the passes leave them.
TEST_F(ArraySort, EqualKeysEndWhereThePassesLeaveThem)
{
    lay_out({{2, 'a'}, {2, 'b'}, {1, 'x'}, {2, 'c'}, {1, 'y'}, {0, 'z'}, {2, 'd'}, {1, 'w'}, {3, 'v'}, {2, 'e'}});
    sort(10, 4, "by_key");
    EXPECT_EQ(tags(10), "zyxwabdcev");
    EXPECT_EQ(callbacks.calls().size(), 16u);
}

TEST_F(ArraySort, ElementsOfThreeBytesMoveWhole)
{
    m.put_bytes(kArray, "c12b34a56");
    sort(3, 3, "by_first_byte");
    EXPECT_EQ(m.bytes(kArray, 9), "a56b34c12");
    EXPECT_EQ(callbacks.calls()[0].a1, kArray + 3);
}

} // namespace
