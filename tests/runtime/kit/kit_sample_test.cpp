// The kit's fixed sample (kit_sample.h): each string routine, written instruction by
// instruction and at the description level, run through the dispatch loop on the cases
// the descriptions name; both forms must give the described result and leave the same
// bytes, and the sample must be the size the cost measurement divides by.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/kit/kit_sample.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/string_args.h"

namespace {

using namespace kitsample;
using namespace testbios;
using kit::A0;
using kit::A1;
using kit::A2;
using kit::S0;
using kit::SP;
using kit::V0;

constexpr u32 kFirst = 0x80020000;   // first string argument
constexpr u32 kSecond = 0x80020100;  // second string argument
// The window starts at kFirst and reaches 0x80020200, so it takes in both strings: a routine that
// wrote to its source would show up as well as one that overran its destination. The first string
// with its zero has to fit in the 0x100 bytes before kSecond, or the second would overwrite it.
constexpr u32 kWindow = 0x80020000;  // the bytes compared after each run
constexpr u32 kWindowBytes = 0x200;
// Far above the window, so nothing a routine saves on its stack enters the byte comparison.
constexpr u32 kStack = 0x801FFF00;

using Arg = test_support::StringArg;
using test_support::first;
using test_support::num;
using test_support::second;

// Lets the table name addresses relative to a string: first(2) becomes 0x80020002, while num()
// stands for the plain value.
u32 resolve(const Arg& a)
{
    return test_support::resolve(a, kFirst, kSecond);
}

// One call and what it must give. Arguments and result stay symbolic until resolve() turns them
// into register values.
struct Case {
    const char* what;
    u32 routine;
    std::string first, second;  // the bytes at kFirst and kSecond (each followed by a zero)
    Arg a0, a1, a2;
    Arg result;
    std::string first_after;  // the bytes at kFirst afterwards ("" = unchanged)
};

std::vector<Case> cases()
{
    // The length is given because the text holds a zero, at which a plain C string would end. The
    // 0xEE bytes behind it show how far strncat writes: with n = 2, "xy" and the terminator
    // replace bytes 3 to 5 and byte 6 must still be 0xEE.
    const std::string dst8("abc\0\xEE\xEE\xEE\xEE", 8);
    // Differences are expected as 32-bit register values. 'a' is 97 and 0xE9 read as a signed byte
    // is -23, so strcmp gives 120; for "ab" against "abc" it is 0 - 99, held as 0xFFFFFF9D.
    return {
        {"toupper of 0x61", kToUpper, "", "", num(0x61), num(0), num(0), num(0x41), ""},
        {"toupper of 0x7B", kToUpper, "", "", num(0x7B), num(0), num(0), num(0x7B), ""},
        {"toupper keeps the whole register", kToUpper, "", "", num(0x161), num(0), num(0), num(0x161), ""},
        {"tolower of 0x5A", kToLower, "", "", num(0x5A), num(0), num(0), num(0x7A), ""},
        {"tolower of 0x40", kToLower, "", "", num(0x40), num(0), num(0), num(0x40), ""},
        {"memchr finds a byte", kMemChr, "hello", "", first(), num('l'), num(5), first(2), ""},
        {"memchr with count 0", kMemChr, "hello", "", first(), num('h'), num(0), num(0), ""},
        {"memchr never matches 0x1FF", kMemChr, "\xFF\xFF", "", first(), num(0x1FF), num(2), num(0), ""},
        {"memchr reads bytes zero-extended", kMemChr, "a\xE9", "", first(), num(0xE9), num(2), first(1), ""},
        {"strcat appends", kStrCat, std::string("ab\0\xEE\xEE\xEE", 6), "cd", first(), second(), num(0), first(),
         std::string("abcd\0\xEE", 6)},
        {"strcpy copies the terminator", kStrCpy, "wxyz", "pq", first(), second(), num(0), first(),
         std::string("pq\0z", 4)},
        {"strncpy with n = 0 writes nothing", kStrNCpy, "wxyz", "pq", first(), second(), num(0), first(), ""},
        {"strncpy fills with zeros", kStrNCpy, "wxyzvu", "pq", first(), second(), num(5), first(),
         std::string("pq\0\0\0u", 6)},
        {"strncpy of exactly the length writes no terminator", kStrNCpy, "wxyz", "pq", first(), second(), num(2),
         first(), "pqyz"},
        {"strchr finds a character", kStrChr, "banana", "", first(), num('n'), num(0), first(2), ""},
        {"strchr of 0 gives 0", kStrChr, "banana", "", first(), num(0), num(0), num(0), ""},
        {"strchr needs the sign-extended form", kStrChr, "\xE9", "", first(), num(0xE9), num(0), num(0), ""},
        {"strchr with the sign-extended form", kStrChr, "x\xE9", "", first(), num(0xFFFFFFE9), num(0), first(1), ""},
        {"strrchr finds the last", kStrRChr, "banana", "", first(), num('a'), num(0), first(5), ""},
        {"strrchr of 0 gives 0", kStrRChr, "banana", "", first(), num(0), num(0), num(0), ""},
        {"strlen", kStrLen, "seven!!", "", first(), num(0), num(0), num(7), ""},
        {"strlen of an empty string", kStrLen, "", "", first(), num(0), num(0), num(0), ""},
        {"strncat with n = 0 writes only a terminator", kStrNCat, dst8, "xyz", first(), second(), num(0), first(),
         std::string("abc\0\xEE", 5)},
        {"strncat stops at n", kStrNCat, dst8, "xyz", first(), second(), num(2), first(),
         std::string("abcxy\0\xEE", 7)},
        {"strncat stops at the source's end", kStrNCat, dst8, "x", first(), second(), num(3), first(),
         std::string("abcx\0\xEE", 6)},
        {"strcmp of equal strings", kStrCmp, "same", "same", first(), second(), num(0), num(0), ""},
        {"strcmp sorts bytes from 0x80 below ASCII", kStrCmp, "a", "\xE9", first(), second(), num(0), num(120), ""},
        {"strcmp of a prefix", kStrCmp, "ab", "abc", first(), second(), num(0), num(static_cast<u32>(-'c')), ""},
        {"strncmp with n = 0", kStrNCmp, "x", "y", first(), second(), num(0), num(0), ""},
        {"strncmp within n", kStrNCmp, "abcx", "abcy", first(), second(), num(3), num(0), ""},
        {"strncmp past a difference", kStrNCmp, "abcx", "abcy", first(), second(), num(4), num(static_cast<u32>(-1)),
         ""},
        {"strstr finds a substring", kStrStr, "haystack", "st", first(), second(), num(0), first(3), ""},
        {"strstr of an absent string", kStrStr, "haystack", "sx", first(), second(), num(0), num(0), ""},
        {"strstr of an empty string", kStrStr, "hay", "", first(), second(), num(0), first(), ""},
        {"strstr in an empty string", kStrStr, "", "", first(), second(), num(0), num(0), ""},
    };
}

// Writes straight into the RAM array. The copy goes by the string's size, so embedded zeros are
// stored too, and an empty string leaves just the zero. Only the start address is masked before
// the copy, so the bytes must not run past the end of RAM.
void put_bytes(u32 address, const std::string& bytes)
{
    std::memcpy(&g_psx_memory.ram[address & kRamMask], bytes.data(), bytes.size());
    g_psx_memory.ram[(address + bytes.size()) & kRamMask] = 0;
}

// Returns a copy, since the next run refills the same RAM before the two outcomes are compared.
std::vector<u8> window()
{
    const u8* ram = g_psx_memory.ram + (kWindow & kRamMask);
    return std::vector<u8>(ram, ram + kWindowBytes);
}

struct Outcome {
    u32 v0;
    u32 sp;
    std::vector<u8> bytes;
};

// Takes the entry apart from the case so that both forms start from identical memory and
// registers.
Outcome run_form(const Case& c, u32 entry)
{
    CPUState* ctx = boot();
    // The fill has to come before the strings, which it would otherwise erase. Being nonzero, it
    // also makes a stray terminator visible.
    std::memset(&g_psx_memory.ram[kWindow & kRamMask], 0xEE, kWindowBytes);
    put_bytes(kFirst, c.first);
    put_bytes(kSecond, c.second);
    ctx->gpr[A1] = resolve(c.a1);
    ctx->gpr[A2] = resolve(c.a2);
    // No case expects this value, so a routine that never sets v0 fails instead of passing on a
    // leftover.
    ctx->gpr[V0] = 0xDEADBEEF;
    // a0 and the stack pointer go in through run(), which is why only a1 and a2 are set above.
    run(entry, kStack, resolve(c.a0));
    return Outcome{ctx->gpr[V0], ctx->gpr[SP], window()};
}

TEST(KitSample, BothFormsGiveTheDescribedResults)
{
    for (const Case& c : cases()) {
        const Outcome per_instruction = run_form(c, c.routine);
        const Outcome description = run_form(c, c.routine + kDescriptionOffset);
        EXPECT_EQ(per_instruction.v0, resolve(c.result)) << c.what << " (instruction by instruction)";
        EXPECT_EQ(description.v0, resolve(c.result)) << c.what << " (description level)";
        EXPECT_EQ(per_instruction.sp, kStack) << c.what;
        EXPECT_EQ(description.sp, kStack) << c.what;
        // This also carries the destination check below, made on the first form alone, over to the
        // description level.
        EXPECT_EQ(per_instruction.bytes, description.bytes) << c.what << ": the two forms leave different bytes";
        // With an empty first_after, the bytes are only compared between the two forms.
        if (!c.first_after.empty()) {
            std::vector<u8> expected(c.first_after.begin(), c.first_after.end());
            // The window begins at kFirst, so its first bytes are the destination. Only as many as
            // the case lists are compared: "abcd", a zero and 0xEE check six bytes, the last
            // proving that strcat stopped after its terminator.
            std::vector<u8> got(per_instruction.bytes.begin(), per_instruction.bytes.begin() + expected.size());
            EXPECT_EQ(got, expected) << c.what << ": the destination afterwards";
        }
    }
}

// The cost measurement divides by kSampleInstructions: it must be what the routines
// declare, in each form.
TEST(KitSample, DeclaresTheSizeTheCostIsMeasuredOver)
{
    // Indexed by form, 0 for instruction by instruction and 1 for the description level, so a
    // shortfall in one cannot be hidden by an excess in the other.
    u32 total[2] = {0, 0};
    for (const Routine& routine : kRoutines) {
        for (int form = 0; form < 2; ++form) {
            u32 entry = routine.entry + (form ? kDescriptionOffset : 0);
            const PsxRoutineDecl* found = nullptr;
            for (const PsxRoutineLink* l = psx_routines_KitTest.links; l != nullptr; l = l->next)
                if (l->decl->entry == entry)
                    found = l->decl;
            // Must be an ASSERT: it leaves the test before the next line reads through a null
            // pointer.
            ASSERT_NE(found, nullptr) << routine.name << " form " << form;
            // A guest instruction is four bytes, so a routine of 10 instructions must declare a
            // range of 40.
            EXPECT_EQ(found->range_bytes, 4 * routine.instructions) << routine.name << " form " << form;
            total[form] += found->range_bytes / 4;
        }
    }
    EXPECT_EQ(total[0], kSampleInstructions);
    EXPECT_EQ(total[1], kSampleInstructions);
}

} // namespace
