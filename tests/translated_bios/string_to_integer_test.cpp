// The string-to-integer conversion and its two decimal wrappers, called from the
// mipsel-built program through A0 (numbers of the test's own table): a table of texts,
// bases and end-pointer requests against the value, the end pointer and the two error words.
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

constexpr u32 kText = 0x80100000;
constexpr u32 kEndWord = 0x80100100;   // the end-pointer word a call may name
constexpr u32 kSecondErrno = 0x80100200;  // where the errno pointer points
// Written to the result words before a call, so a word still holding it was not stored to. In a
// case it stands for the same thing, a word that must stay as it was.
constexpr u32 kUntouched = 0xA5A5A5A5;
constexpr u32 kConvert = 0x0C, kDecimal = 0x0D, kDecimal2 = 0x0E, kParse = 0x0F;

struct Case {
    const char* what;
    std::string text;
    u32 base;
    bool end_pointer;  // a1 names kEndWord (else 0)
    u32 value;
    // One past the byte that ended the scan, not that byte's own address as with C's strtol. In
    // "12 34" the space at offset 2 ends the number and the end is 3; in "  -42" the zero at
    // offset 5 does, so it is 6.
    u32 end;    // offset from kText of the end pointer; kUntouched when not written
    u32 error;  // the number in both error words; kUntouched when none was stored
};

std::vector<Case> cases()
{
    const u32 none = kUntouched;
    // The range ends one short of the 32-bit limit: 2147483647 itself counts as too large, and
    // minus that gives 0x80000000. On overflow the scan ends at the digit that went too far,
    // offset 9 in that text, so the end is 10. In base 16 "100000000" reaches 0x10000000 after
    // eight digits, and the ninth makes 2^32, which wraps to 0 and has to be noticed. A refused
    // base gives 0 and leaves the end word alone.
    return {
        {"spaces, a sign and digits", "  -42", 10, true, static_cast<u32>(-42), 6, none},
        {"the largest value in range", "2147483646", 10, true, 2147483646, 11, none},
        {"0x7FFFFFFF is out of range", "2147483647", 10, true, 0x7FFFFFFF, 10, kErrorRange},
        {"minus 0x7FFFFFFF is out of range", "-2147483647", 10, true, 0x80000000, 11, kErrorRange},
        {"a product that wraps is out of range", "100000000", 16, true, 0x7FFFFFFF, 9, kErrorRange},
        {"no end pointer on overflow", "99999999999", 10, false, 0x7FFFFFFF, none, kErrorRange},
        {"hexadecimal prefix with base 0", "0x1F", 0, true, 31, 5, none},
        {"a prefix with base 16 is a 0 and a letter", "0x1F", 16, true, 0, 2, none},
        {"an upper-case X is no prefix", "0X1F", 0, true, 0, 2, none},
        {"a negative hexadecimal number", "-0x10", 0, true, static_cast<u32>(-16), 6, none},
        {"octal prefix with base 0", "017", 0, true, 15, 4, none},
        {"8 is no octal digit", "08", 0, true, 0, 2, none},
        {"a lone 0 with base 0", "0", 0, true, 0, 2, none},
        {"binary", "1011", 2, true, 11, 5, none},
        {"octal", "777", 8, true, 511, 4, none},
        {"base 36, lower case", "z", 36, true, 35, 2, none},
        {"base 36, upper case", "Z", 36, true, 35, 2, none},
        {"base 36, two digits", "zz", 36, true, 1295, 3, none},
        {"a letter is no decimal digit", "a", 10, true, 0, 1, none},
        {"a space ends the number", "12 34", 10, true, 12, 3, none},
        {"control characters are skipped before it", "\t\n\r\v\f7", 10, true, 7, 7, none},
        {"a second sign ends the number", "+-5", 10, true, 0, 2, none},
        {"a plus sign", "+5", 10, true, 5, 3, none},
        {"empty text", "", 10, true, 0, 1, none},
        {"no end pointer", "321", 10, false, 321, none, none},
        {"base 1 is refused", "1", 1, true, 0, none, kErrorBadBase},
        {"base 37 is refused", "1", 37, true, 0, none, kErrorBadBase},
        {"a negative base is refused", "1", 0xFFFFFFFF, true, 0, none, kErrorBadBase},
    };
}

// Installs the conversion and its wrappers side by side, so both tests reach them through the same
// A0 table.
class StringToInteger : public ::testing::Test {
protected:
    StringToInteger() : program(m)
    {
        m.set_kernel_call(kA0Vector, kConvert, kStringToInteger);
        m.set_kernel_call(kA0Vector, kDecimal, kDecimalToInteger);
        m.set_kernel_call(kA0Vector, kDecimal2, kDecimalToInteger2);
        m.set_kernel_call(kA0Vector, kParse, kDecimalParseWithEnd);
        // Aims the errno pointer at a word of the test's own; without it the second store of an
        // error number could not be observed.
        m.put_word(kErrnoPointerWord, kSecondErrno);
    }

    // Has to run before a call whose stores are checked, since an error number or end pointer from
    // an earlier call would otherwise pass for a new one.
    void reset_words()
    {
        m.put_word(kKernelErrno, kUntouched);
        m.put_word(kSecondErrno, kUntouched);
        m.put_word(kEndWord, kUntouched);
    }

    BiosMachine m;
    KernelCallProgram program;
};

TEST_F(StringToInteger, ConvertsTextsInEveryBase)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        reset_words();
        m.put_text(kText, c.text);
        // An a1 of 0 asks for no end pointer; kEndWord must then keep its marker.
        const u32 v0 = program.call(kA0Vector, kConvert, kText, c.end_pointer ? kEndWord : 0, c.base);
        EXPECT_EQ(v0, c.value);
        EXPECT_EQ(m.word(kEndWord), c.end == kUntouched ? kUntouched : kText + c.end) << "end pointer";
        // An error number goes to two places, and both are compared with the same expectation, so
        // a store to one alone fails.
        EXPECT_EQ(m.word(kKernelErrno), c.error) << "kernel error word";
        EXPECT_EQ(m.word(kSecondErrno), c.error) << "the word the errno pointer names";
    }
}

// The wrappers pass base 10; the parse with end stores the value and returns the end.
TEST_F(StringToInteger, DecimalWrappers)
{
    reset_words();
    m.put_text(kText, " 0x12");
    // The 0 is converted and the x ends the number. With base 0 the same text would be read as
    // hexadecimal.
    EXPECT_EQ(program.call(kA0Vector, kDecimal, kText), 0u) << "base 10: no prefix";
    EXPECT_EQ(m.word(kEndWord), kUntouched) << "no end pointer";
    m.put_text(kText, "-907");
    EXPECT_EQ(program.call(kA0Vector, kDecimal2, kText), static_cast<u32>(-907)) << "the second entry";
    m.put_text(kText, "2147483647");
    EXPECT_EQ(program.call(kA0Vector, kDecimal, kText), 0x7FFFFFFFu);
    EXPECT_EQ(m.word(kKernelErrno), kErrorRange);

    // Needed because the overflow just above left its number in the error words, and the last
    // check expects none.
    reset_words();
    m.put_text(kText, "  61x");
    // The two results change places here: the end comes back in v0 and the value goes to the word
    // a1 names. In "  61x" the x is at offset 4, so the end is 5.
    const u32 end = program.call(kA0Vector, kParse, kText, kEndWord);
    EXPECT_EQ(end, kText + 5) << "one past the x";
    EXPECT_EQ(m.word(kEndWord), 61u) << "the value stored through a1";
    EXPECT_EQ(m.word(kKernelErrno), kUntouched);
}

} // namespace
