// The string and character routines, run from a mipsel-built program that reaches them as
// a program does: the library's through A0 (numbers of the test's own A0 table), the boot's
// by address. Each case lays out two strings, makes one call and compares the result and
// the bytes around the first string; then the register effects the descriptions state, on
// calls made straight through the dispatch loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "tests/translated_bios/kernel_calls.h"
#include "tests/support/string_args.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

// The two fields lie 0x100 bytes apart while a field takes kWindow (24) bytes, so a write that
// runs a little past the first string does not reach the second.
constexpr u32 kFirst = 0x80100000;   // the first string argument
constexpr u32 kSecond = 0x80100100;  // the second
// A case's text and its zero have to fit in this many bytes: check() resizes the expected bytes to
// kWindow, which would silently cut a longer text.
constexpr u32 kWindow = 24;          // bytes compared at kFirst after a call
// Not zero, so a terminator written in the wrong place shows, and not a byte of a case's own
// strings, so fill and text cannot be confused.
constexpr char kFill = '\xEE';       // what lies around the strings

// The A0 numbers the test's table gives the library routines.
struct Numbered {
    u32 routine;
    u32 number;
};
// Read twice: the fixture installs these entries in the A0 table, and call() looks a routine up
// here to find its number. A routine missing from the list is called by its address instead.
constexpr Numbered kA0Numbers[] = {
    {kAppend, 0x15},        {kBoundedAppend, 0x16},   {kCompare, 0x17},          {kBoundedCompare, 0x18},
    {kCopy, 0x19},          {kBoundedCopy, 0x1A},     {kLength, 0x1B},           {kFirstOccurrence, 0x1E},
    {kLastOccurrence, 0x1F}, {kFindSubstring, 0x24},  {kToUpper, 0x25},          {kToLower, 0x26},
    {kFindByte, 0x2E},
};

using Arg = test_support::StringArg;
using test_support::first;
using test_support::num;
using test_support::second;

// Ties the shared helper to this file's two addresses, so a case can name a place in a string
// instead of a guest address.
u32 resolve(const Arg& a)
{
    return test_support::resolve(a, kFirst, kSecond);
}
// Names a value in failure messages: a place in a string comes out as first+2 or second+0, a plain
// number as its decimal digits alone.
std::string describe(const Arg& a)
{
    const char* base = a.kind == Arg::First ? "first+" : a.kind == Arg::Second ? "second+" : "";
    return base + std::to_string(a.value);
}

struct Case {
    const char* what;
    u32 routine;
    std::string first, second;  // each followed by a zero, in a field of kFill
    Arg a0, a1, a2;
    Arg result;
    // Has to spell out its own zeros, because check() pads what is missing with kFill and adds no
    // terminator to a text given here.
    std::string first_after;  // the bytes at kFirst afterwards, or "" for unchanged
};

// Building a string from a literal alone would stop at the first zero byte; the explicit length
// keeps zeros as part of the expected bytes.
std::string bytes_of(const char* s, size_t n)
{
    return std::string(s, n);
}

// Arguments a routine does not take are given as num(0). A result such as first(2) is the address
// two bytes into the first string, whereas num(0) is a null result or a plain zero.
std::vector<Case> library_cases()
{
    // Ends an expected text to show where writing must stop; check() pads with the same byte.
    const std::string e = "\xEE";
    // Several rows turn on how a byte is widened. The byte search reads 0xE9 as 0xE9, but the
    // occurrence searches read it as 0xFFFFFFE9, so the argument 0xE9 finds nothing there. The
    // compare is signed as well: 'a' is 97 and 0xE9 is -23, which gives 97 + 23 = 120. Copies show
    // their extent by what survives: "pq" and its zero over "wxyz" leave the z at offset 3.
    return {
        {"upper case of a", kToUpper, "", "", num(0x61), num(0), num(0), num(0x41), ""},
        {"upper case of z", kToUpper, "", "", num(0x7A), num(0), num(0), num(0x5A), ""},
        {"upper case past z", kToUpper, "", "", num(0x7B), num(0), num(0), num(0x7B), ""},
        {"upper case keeps the whole register", kToUpper, "", "", num(0x161), num(0), num(0), num(0x161), ""},
        {"lower case of Z", kToLower, "", "", num(0x5A), num(0), num(0), num(0x7A), ""},
        {"lower case below A", kToLower, "", "", num(0x40), num(0), num(0), num(0x40), ""},
        {"lower case keeps the whole register", kToLower, "", "", num(0x141), num(0), num(0), num(0x141), ""},
        {"byte search finds the first", kFindByte, "hello", "", first(), num('l'), num(5), first(2), ""},
        {"byte search with count 0", kFindByte, "hello", "", first(), num('h'), num(0), num(0), ""},
        {"byte search stops at the count", kFindByte, "hello", "", first(), num('o'), num(4), num(0), ""},
        {"byte search never matches above 255", kFindByte, "\xFF\xFF", "", first(), num(0x1FF), num(2), num(0), ""},
        {"byte search reads bytes zero-extended", kFindByte, "a\xE9", "", first(), num(0xE9), num(2), first(1), ""},
        {"append", kAppend, "ab", "cd", first(), second(), num(0), first(), "abcd" + bytes_of("\0", 1) + e},
        {"append to an empty string", kAppend, "", "xy", first(), second(), num(0), first(),
         "xy" + bytes_of("\0", 1) + e},
        {"copy with its terminator", kCopy, "wxyz", "pq", first(), second(), num(0), first(),
         "pq" + bytes_of("\0", 1) + "z" + bytes_of("\0", 1) + e},
        {"bounded copy of n = 0 writes nothing", kBoundedCopy, "wxyz", "pq", first(), second(), num(0), first(), ""},
        {"bounded copy fills with zeros", kBoundedCopy, "wxyzvu", "pq", first(), second(), num(5), first(),
         "pq" + bytes_of("\0\0\0", 3) + "u" + bytes_of("\0", 1) + e},
        {"bounded copy of the source's length writes no terminator", kBoundedCopy, "wxyz", "pq", first(), second(),
         num(2), first(), "pqyz" + bytes_of("\0", 1) + e},
        {"bounded copy shorter than the source", kBoundedCopy, "wxyz", "pqrs", first(), second(), num(3), first(),
         "pqrz" + bytes_of("\0", 1) + e},
        {"first occurrence", kFirstOccurrence, "banana", "", first(), num('n'), num(0), first(2), ""},
        {"first occurrence of 0 is 0", kFirstOccurrence, "banana", "", first(), num(0), num(0), num(0), ""},
        {"first occurrence of an absent byte", kFirstOccurrence, "banana", "", first(), num('x'), num(0), num(0), ""},
        {"first occurrence needs the sign-extended form", kFirstOccurrence, "\xE9", "", first(), num(0xE9), num(0),
         num(0), ""},
        {"first occurrence with the sign-extended form", kFirstOccurrence, "x\xE9", "", first(), num(0xFFFFFFE9),
         num(0), first(1), ""},
        {"last occurrence", kLastOccurrence, "banana", "", first(), num('a'), num(0), first(5), ""},
        {"last occurrence of 0 is 0", kLastOccurrence, "banana", "", first(), num(0), num(0), num(0), ""},
        {"last occurrence of an absent byte", kLastOccurrence, "banana", "", first(), num('q'), num(0), num(0), ""},
        {"last occurrence with the sign-extended form", kLastOccurrence, "\xE9x\xE9", "", first(), num(0xFFFFFFE9),
         num(0), first(2), ""},
        {"length", kLength, "seven!!", "", first(), num(0), num(0), num(7), ""},
        {"length of an empty string", kLength, "", "", first(), num(0), num(0), num(0), ""},
        {"bounded append of n = 0 writes only a terminator", kBoundedAppend, "abc", "xyz", first(), second(), num(0),
         first(), "abc" + bytes_of("\0", 1) + e},
        {"bounded append stops at n with a terminator", kBoundedAppend, "abc", "xyz", first(), second(), num(2),
         first(), "abcxy" + bytes_of("\0", 1) + e},
        {"bounded append stops at the source's end", kBoundedAppend, "abc", "x", first(), second(), num(3), first(),
         "abcx" + bytes_of("\0", 1) + e},
        {"compare of equal strings", kCompare, "same", "same", first(), second(), num(0), num(0), ""},
        {"compare sorts bytes from 0x80 below ASCII", kCompare, "a", "\xE9", first(), second(), num(0), num(120), ""},
        {"compare of a prefix", kCompare, "ab", "abc", first(), second(), num(0), num(static_cast<u32>(-'c')), ""},
        {"compare at the first byte", kCompare, "b", "a", first(), second(), num(0), num(1), ""},
        {"bounded compare of n = 0", kBoundedCompare, "x", "y", first(), second(), num(0), num(0), ""},
        {"bounded compare within n", kBoundedCompare, "abcx", "abcy", first(), second(), num(3), num(0), ""},
        {"bounded compare past a difference", kBoundedCompare, "abcx", "abcy", first(), second(), num(4),
         num(static_cast<u32>(-1)), ""},
        {"bounded compare of equal strings shorter than n", kBoundedCompare, "ab", "ab", first(), second(), num(9),
         num(0), ""},
        {"substring search", kFindSubstring, "haystack", "st", first(), second(), num(0), first(3), ""},
        {"substring search after a partial match", kFindSubstring, "aaab", "aab", first(), second(), num(0), first(1),
         ""},
        {"substring search of an absent string", kFindSubstring, "haystack", "sx", first(), second(), num(0), num(0),
         ""},
        {"substring search for an empty string", kFindSubstring, "hay", "", first(), second(), num(0), first(), ""},
        {"substring search in an empty string", kFindSubstring, "", "", first(), second(), num(0), num(0), ""},
    };
}

// These four routines have no entry in kA0Numbers, so call() goes to their addresses. Unlike the
// library's copy and append, which give back the first string's address, the boot's give 0.
std::vector<Case> boot_cases()
{
    const std::string e = "\xEE";
    // The signed compare takes 0x80 as -128 and subtracts 'A' (65), which gives -193, or
    // 0xFFFFFF3F in v0. The white-space test looks at the whole register: 0x120 ends in the byte
    // of a blank and still gives 0.
    return {
        {"white space: blank", kIsSpace, "", "", num(0x20), num(0), num(0), num(1), ""},
        {"white space: tab", kIsSpace, "", "", num(0x09), num(0), num(0), num(1), ""},
        {"white space: line feed", kIsSpace, "", "", num(0x0A), num(0), num(0), num(1), ""},
        {"white space: carriage return", kIsSpace, "", "", num(0x0D), num(0), num(0), num(1), ""},
        {"white space: backspace is not", kIsSpace, "", "", num(0x08), num(0), num(0), num(0), ""},
        {"white space: 0x0E is not", kIsSpace, "", "", num(0x0E), num(0), num(0), num(0), ""},
        {"white space: the whole register", kIsSpace, "", "", num(0x120), num(0), num(0), num(0), ""},
        {"boot compare of n = 0", kBootBoundedCompare, "a", "b", first(), second(), num(0), num(0), ""},
        {"boot compare within n", kBootBoundedCompare, "ABC", "ABD", first(), second(), num(2), num(0), ""},
        {"boot compare at n", kBootBoundedCompare, "ABC", "ABD", first(), second(), num(3), num(static_cast<u32>(-1)),
         ""},
        {"boot compare is signed", kBootBoundedCompare, "\x80", "A", first(), second(), num(1),
         num(static_cast<u32>(-128 - 0x41)), ""},
        {"boot compare of equal strings shorter than n", kBootBoundedCompare, "cfg", "cfg", first(), second(),
         num(16), num(0), ""},
        {"boot copy returns 0", kBootCopy, "wxyz", "pq", first(), second(), num(0), num(0),
         "pq" + bytes_of("\0", 1) + "z" + bytes_of("\0", 1) + e},
        {"boot append returns 0", kBootAppend, "ab", "cd", first(), second(), num(0), num(0),
         "abcd" + bytes_of("\0", 1) + e},
    };
}

// Runs a case from interpreted guest code, as a program would. The cases of one test share a
// machine, so its log of calls grows from case to case while the strings are laid out anew before
// each call.
class StringRoutines : public ::testing::Test {
protected:
    StringRoutines() : program(m)
    {
        // GoogleTest builds a new fixture for each test, so the entries are installed here and not
        // once for the file.
        for (const Numbered& n : kA0Numbers)
            m.set_kernel_call(kA0Vector, n.number, n.routine);
    }

    // The call a program makes: through A0 for the library's routines, by address else.
    u32 call(const Case& c)
    {
        // Both fields are rewritten for each case, since the call before may have changed the
        // first string.
        lay_out(c.first, kFirst);
        lay_out(c.second, kSecond);
        for (const Numbered& n : kA0Numbers)
            if (n.routine == c.routine)
                return program.call(kA0Vector, n.number, resolve(c.a0), resolve(c.a1), resolve(c.a2));
        // Reached when the table has no entry for the routine: the call goes to its own address,
        // with 0 in the place of the call number.
        return program.call(c.routine, 0, resolve(c.a0), resolve(c.a1), resolve(c.a2));
    }

    void lay_out(const std::string& s, u32 at)
    {
        // The fill has to come before the text, or it would wipe it out. It also clears what a
        // longer string of an earlier case left behind.
        m.fill(at, kWindow, static_cast<u8>(kFill));
        m.put_text(at, s);
    }

    // Measures one call from outside: counters before and after it, the result in v0, then both
    // fields byte by byte. The expectations are non-fatal, so one failing case does not hide those
    // after it.
    void check(const Case& c)
    {
        SCOPED_TRACE(c.what);
        // The counts are taken before the call because the log still holds the earlier cases'
        // calls; the differences are what the expectations look at.
        const size_t routine_runs = m.calls_to(c.routine).size();
        const size_t dispatcher_runs = m.calls_to(kA0Dispatcher).size();
        const u64 interpreted = g_dirty_ram_insns_run;
        const u32 result = call(c);
        EXPECT_EQ(m.calls_to(c.routine).size(), routine_runs + 1) << "the routine ran once";
        EXPECT_GT(g_dirty_ram_insns_run, interpreted) << "called from interpreted code";
        // The four routines called by address are named here a second time. A new boot routine has
        // to join this condition as well as boot_cases(), or the dispatcher count below fails.
        const bool through_a0 = c.routine != kIsSpace && c.routine != kBootBoundedCompare && c.routine != kBootCopy &&
                                c.routine != kBootAppend;
        EXPECT_EQ(m.calls_to(kA0Dispatcher).size() - dispatcher_runs, through_a0 ? 1u : 0u) << "through the A0 dispatcher";
        EXPECT_EQ(result, resolve(c.result)) << "v0, expected " << describe(c.result);
        // For an unchanged string this is its text, a zero and then fill: "hello" gives 5 + 1 + 18
        // bytes, 24 in all. Comparing the whole field catches a stray write after the terminator,
        // which a comparison of the texts alone would miss.
        std::string expected = c.first_after.empty() ? c.first + std::string(1, '\0') : c.first_after;
        expected.resize(kWindow, kFill);
        EXPECT_EQ(m.bytes(kFirst, kWindow), expected) << "the bytes at the first string";
        // The local name hides the argument helper second() for the rest of this method.
        std::string second = c.second + std::string(1, '\0');
        second.resize(kWindow, kFill);
        EXPECT_EQ(m.bytes(kSecond, kWindow), second) << "the second string is only read";
    }

    // Has to be declared before the program: members are constructed in order of declaration, and
    // the program's constructor is given the machine.
    BiosMachine m;
    KernelCallProgram program;
};

TEST_F(StringRoutines, LibraryRoutinesThroughTheA0Vector)
{
    for (const Case& c : library_cases())
        check(c);
}

TEST_F(StringRoutines, BootRoutinesCalledByAddress)
{
    for (const Case& c : boot_cases())
        check(c);
}

// ---- Register effects, straight through the dispatch loop ----

constexpr u32 kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kV0 = 2, kV1 = 3, kSp = 29, kRa = 31;

// Calls the routines without a guest program around them, so the registers seen afterwards are
// what the routine itself left and not what calling code did with them.
class StringRegisters : public ::testing::Test {
protected:
    void preset()
    {
        // Gives each register a value of its own, so a4 register swap or a stray copy shows as a
        // change; register 4 holds 0x11110004. Register 0 is left out because it reads as zero on
        // MIPS.
        for (u32 i = 1; i < 32; ++i)
            m.r[i] = 0x11110000 + i;
    }
    // Taking the array by reference keeps its length of 32 in the type, so a shorter array does
    // not compile.
    void snapshot(u32 (&out)[32]) const
    {
        for (u32 i = 0; i < 32; ++i)
            out[i] = m.r[i];
    }
    BiosMachine m;
};

TEST_F(StringRegisters, LengthAndBoundedCompareChangeOnlyTheirRegisters)
{
    struct Row {
        const char* what;
        u32 routine;
        // Bit i stands for register i. For the length this is v0 and v1, 0x0C; the bounded compare
        // adds a3, bit 7, for 0x8C.
        u32 may_change;
    };
    const Row rows[] = {
        {"length", kLength, (1u << kV0) | (1u << kV1)},
        {"bounded compare", kBoundedCompare, (1u << kV0) | (1u << kV1) | (1u << kA3)},
    };
    // Laid out once for both rows, as neither routine writes to its strings. They differ in the
    // fourth byte, so the compare passes three equal bytes and ends before its count of 8.
    m.put_text(kFirst, "abcd");
    m.put_text(kSecond, "abce");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Has to come before the arguments, the stack pointer and the return address are set,
        // since it overwrites registers 1 to 31.
        preset();
        m.r[kA0] = kFirst;
        m.r[kA1] = kSecond;
        m.r[kA2] = 8;
        m.r[kSp] = kStack;
        m.r[kRa] = kSentinel;
        u32 before[32];
        // Taken after the last register is set, so the set-up does not count as a change.
        snapshot(before);
        // Fatal on failure: registers of a routine that did not return say nothing about what it
        // keeps.
        ASSERT_EQ(m.run(row.routine), End::Returned);
        u32 after[32];
        snapshot(after);
        // The mask removes the registers that are allowed to change without demanding that they
        // do; a bit left over is a register the routine should have kept.
        EXPECT_EQ(changed_registers(before, after) & ~row.may_change, 0u) << std::hex << "registers changed";
    }
}

// The text matches at offset 2, so the search compares at offsets 0, 1 and 2. Each logged call
// carries the arguments and return address it was entered with, which shows how the state is
// handed on.
TEST_F(StringRegisters, SubstringSearchKeepsItsStateInA0ToA2AcrossItsCalls)
{
    m.put_text(kFirst, "xxneedle");
    m.put_text(kSecond, "need");
    ASSERT_EQ(m.call(kFindSubstring, {kFirst, kSecond}), End::Returned);
    EXPECT_EQ(m.r[kV0], kFirst + 2);
    EXPECT_EQ(m.r[kSp], kStack) << "its frame released";
    // That is the word at kStack - 4. It can still be read after the return because releasing the
    // frame moves sp and does not clear memory.
    EXPECT_EQ(m.word(kStack - 24 + 20), kSentinel) << "ra kept at +20 of a 24-byte frame";

    ASSERT_EQ(m.calls_to(kLength).size(), 1u);
    EXPECT_EQ(m.calls_to(kLength)[0].a[0], kSecond) << "the sought string's length";
    const std::vector<Dispatch> compares = m.calls_to(kBoundedCompare);
    // Fatal on failure, so the loop below does not run on a wrong number of compares.
    ASSERT_EQ(compares.size(), 3u) << "one compare per position up to the match";
    for (u32 i = 0; i < compares.size(); ++i) {
        EXPECT_EQ(compares[i].a[0], kFirst + i) << "position";
        EXPECT_EQ(compares[i].a[1], kSecond) << "sought string";
        EXPECT_EQ(compares[i].a[2], 4u) << "its length";
        // The same return address for all three shows that one call instruction in a loop makes
        // them. On MIPS it lies 8 bytes past the call, beyond the delay slot.
        EXPECT_EQ(compares[i].ra, 0xBFC05AECu);
    }
    EXPECT_EQ(m.calls_to(kLength)[0].ra, 0xBFC05AB8u);
}

// The copy moves its own argument registers along. Three letters and the zero make four bytes, so
// both end at +4, one past the terminator.
TEST_F(StringRegisters, BootCopyLeavesItsPointersPastTheTerminators)
{
    m.put_text(kSecond, "abc");
    ASSERT_EQ(m.call(kBootCopy, {kFirst, kSecond}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.r[kA0], kFirst + 4);
    EXPECT_EQ(m.r[kA1], kSecond + 4);
    EXPECT_EQ(m.text(kFirst), "abc");
}

} // namespace
