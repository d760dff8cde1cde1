// The set scans, the tokenizer and the guarded block routines, called from the
// mipsel-built program through A0 (numbers of the test's own table): a string at kFirst, a
// set or second block at kSecond.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/kernel_calls.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kFirst = 0x80100000;
constexpr u32 kSecond = 0x80100100;
constexpr u32 kNone = 0xFFFFFFFF;  // a result that is not an address in the string

struct Numbered {
    u32 routine;
    u32 number;
};
// The same entries serve the constructor, which installs them, and call(), which looks the number
// up, so a routine needs one line here to be callable.
constexpr Numbered kA0Numbers[] = {{kFirstFromSet, 0x60}, {kRunInsideSet, 0x61}, {kRunOutsideSet, 0x62},
                                   {kNextToken, 0x63},    {kGuardedCopy, 0x64},  {kGuardedClear, 0x65},
                                   {kGuardedCompare, 0x66}};

// The machine comes before the program in the members because the program is constructed from it.
// Guest memory lasts for a whole test, including the tokenizer's saved position.
class StringScans : public ::testing::Test {
protected:
    StringScans() : program(m)
    {
        for (const Numbered& n : kA0Numbers)
            m.set_kernel_call(kA0Vector, n.number, n.routine);
    }
    u32 call(u32 routine, u32 a0, u32 a1 = 0, u32 a2 = 0)
    {
        for (const Numbered& n : kA0Numbers)
            if (n.routine == routine)
                return program.call(kA0Vector, n.number, a0, a1, a2);
        // There is no call by address to fall back on here. The failure is recorded without ending
        // the test, so a value still has to be returned.
        ADD_FAILURE() << "no number";
        return 0;
    }

    BiosMachine m;
    KernelCallProgram program;
};

// Both run counts look at the whole string and give the longest run, unlike C's strspn and
// strcspn, which measure from the start: for "aXaa" and the set "a" those give 1 and 0, these 2
// and 1.
TEST_F(StringScans, SetsAgainstStrings)
{
    struct Case {
        const char* what;
        u32 routine;
        std::string text, set;
        u32 result;  // an offset into the text for the set search (kNone: 0), else the number
    };
    // Worked rows: "aabaaab" has runs of 2 and 3 letters a, so the result is 3; "ab,cde,f" has
    // fields of 2, 3 and 1 bytes, so also 3. The set search goes by the order of the text, not of
    // the set: in "hello" the l at offset 2 comes before the o.
    const Case cases[] = {
        {"first from a set", kFirstFromSet, "hello", "ol", 2},
        {"first from a set: none", kFirstFromSet, "hello", "xyz", kNone},
        {"first from an empty set", kFirstFromSet, "hello", "", kNone},
        {"first from a set in an empty string", kFirstFromSet, "", "abc", kNone},
        {"first from a set: bytes above 0x7F", kFirstFromSet, "a\xE9z", "\xE9", 1},
        {"run inside a set anywhere in the string", kRunInsideSet, "aXaa", "a", 2},
        {"run inside a set: the longest of several", kRunInsideSet, "aabaaab", "a", 3},
        {"run inside a set of an empty string", kRunInsideSet, "", "a", 0},
        {"run inside a set: no byte in it", kRunInsideSet, "xyz", "a", 0},
        {"run inside a set: every byte in it", kRunInsideSet, "abba", "ab", 4},
        {"run outside a set anywhere in the string", kRunOutsideSet, "aXaa", "a", 1},
        {"run outside an empty set", kRunOutsideSet, "hello", "", 5},
        {"run outside a set: the longest field", kRunOutsideSet, "ab,cde,f", ",", 3},
        {"run outside a set: every byte in it", kRunOutsideSet, ",,", ",", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.put_text(kFirst, c.text);
        m.put_text(kSecond, c.set);
        const u32 v0 = call(c.routine, kFirst, kSecond);
        // The set search gives an address, or 0 when nothing is found; the run counts give plain
        // numbers.
        if (c.routine == kFirstFromSet)
            EXPECT_EQ(v0, c.result == kNone ? 0 : kFirst + c.result);
        else
            EXPECT_EQ(v0, c.result);
        EXPECT_EQ(m.text(kFirst), c.text) << "the string is left as it was";
    }
}

// The position kept between calls is a word in guest memory, so the order of the calls matters. A
// text address starts a new scan and 0 goes on from the kept position.
TEST_F(StringScans, TokenizerKeepsItsPlaceAndCutsOneSeparator)
{
    m.put_text(kSecond, ",");
    m.put_text(kFirst, "a,b");
    EXPECT_EQ(call(kNextToken, kFirst, kSecond), kFirst);
    EXPECT_EQ(m.bytes(kFirst, 4), std::string("a\0b\0", 4)) << "the comma cut";
    // C's strtok would keep the address after the separator. Here it is the separator's own, where
    // the zero now stands, so the next call meets the end of the string at once and the b is not
    // reached.
    EXPECT_EQ(m.word(kTokenPosition), kFirst + 1) << "the separator's address kept";
    EXPECT_EQ(call(kNextToken, 0, kSecond), kFirst + 1) << "an empty token at the cut";
    EXPECT_EQ(m.word(kTokenPosition), 0u);
    // With the position at 0 the next call scans from guest address 0 and cuts there.
    const std::string low = m.bytes(0, 8);
    m.put_text(0, "q,r");
    // This 0 is the address of the token "q" and not a null result; the bytes and the position
    // checked next tell the two apart.
    EXPECT_EQ(call(kNextToken, 0, kSecond), 0u);
    EXPECT_EQ(m.bytes(0, 4), std::string("q\0r\0", 4));
    EXPECT_EQ(m.word(kTokenPosition), 1u);
    // Puts back the low memory that the scan from address 0 needed; the 8 bytes saved cover the 4
    // written.
    m.put_bytes(0, low);

    // Separators are not skipped: two in a row give an empty token.
    m.put_text(kFirst, "x;;y");
    m.put_text(kSecond, ";");
    EXPECT_EQ(call(kNextToken, kFirst, kSecond), kFirst);
    EXPECT_EQ(m.word(kTokenPosition), kFirst + 1);
    // One separator is cut per call: the first semicolon becomes a zero and the second stays.
    EXPECT_EQ(m.bytes(kFirst, 5), std::string("x\0;y\0", 5));

    m.put_text(kFirst, "plain");
    EXPECT_EQ(call(kNextToken, kFirst, kSecond), kFirst) << "no separator: the whole string";
    EXPECT_EQ(m.word(kTokenPosition), 0u);
    EXPECT_EQ(m.text(kFirst), "plain") << "nothing written";
}

// The guards are judged by whether the block routine behind them was entered, because a return
// value alone often cannot tell a refused call from one that had nothing to do.
TEST_F(StringScans, GuardsInFrontOfTheBlockRoutines)
{
    const std::string pattern = "ABCDEFGH";
    // Reads the log afresh at each use, so a later call is counted too.
    auto copies = [&] { return m.calls_to(kBlockCopy).size(); };
    auto fills = [&] { return m.calls_to(kBlockFill).size(); };

    m.put_text(kFirst, pattern);
    m.put_text(kSecond, "12345678");
    size_t before = copies();
    // The source comes first and the destination second, the reverse of C's memcpy.
    EXPECT_EQ(call(kGuardedCopy, kSecond, kFirst, 3), kSecond) << "the source";
    EXPECT_EQ(m.text(kFirst), "123DEFGH");
    EXPECT_EQ(copies(), before + 1);
    EXPECT_EQ(call(kGuardedCopy, 0, kFirst, 3), 0u) << "a null source";
    // 0xFFFFFFFF is -1 as a signed count.
    EXPECT_EQ(call(kGuardedCopy, kSecond, kFirst, 0xFFFFFFFF), kSecond) << "a negative count";
    EXPECT_EQ(copies(), before + 1) << "neither copies";
    EXPECT_EQ(call(kGuardedCopy, kSecond, kFirst, 0), kSecond);
    EXPECT_EQ(copies(), before + 2) << "a count of 0 reaches the copy";

    // The copy above changed the first three bytes, so the pattern is laid out again.
    m.put_text(kFirst, pattern);
    before = fills();
    EXPECT_EQ(call(kGuardedClear, kFirst + 2, 3), kFirst + 2);
    EXPECT_EQ(m.bytes(kFirst, 8), std::string("AB\0\0\0FGH", 8));
    EXPECT_EQ(call(kGuardedClear, kFirst, 0), 0u) << "a count of 0 gives 0, not the address";
    EXPECT_EQ(call(kGuardedClear, kFirst, 0xFFFFFFFF), 0u);
    EXPECT_EQ(call(kGuardedClear, 0, 4), 0u);
    // One fill for four calls: a count of 0, a negative count and a null address all stop at the
    // guard.
    EXPECT_EQ(fills(), before + 1);
    EXPECT_EQ(m.bytes(kFirst, 2), "AB");

    m.put_text(kFirst, "abc");
    m.put_text(kSecond, "abd");
    EXPECT_EQ(call(kGuardedCompare, kFirst, kSecond, 3), 0xFFFFFFFFu);
    EXPECT_EQ(call(kGuardedCompare, kSecond, kFirst, 3), 1u);
    EXPECT_EQ(call(kGuardedCompare, kFirst, kSecond, 2), 0u);
    // Taken after the three real compares. A refused compare gives 0, the same as equal blocks, so
    // the unchanged count is what shows the guard at work.
    const size_t compares = m.calls_to(kBlockCompare).size();
    EXPECT_EQ(call(kGuardedCompare, kFirst, 0, 0), 0u);
    EXPECT_EQ(call(kGuardedCompare, 0, kSecond, 3), 0u);
    EXPECT_EQ(m.calls_to(kBlockCompare).size(), compares) << "a null address reaches no compare";
}

} // namespace
