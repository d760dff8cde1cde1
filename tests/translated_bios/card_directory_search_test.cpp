// The card directory search (patterns with '?', the find mode's states, where a search starts
// and ends, names that fill their field) and the two-pass write-back (the order of the passes,
// a failed pass long-jumping back and stopping the rest).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/card_fs_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cardfs;

// Indexes into the machine's MIPS registers: 2 is v0, the result, 4 and 5 are the first two
// arguments, 9 is t1, which carries the function number at a kernel vector.
constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kT1 = 9;
constexpr u32 kPattern = 0x80100000;

// The entry is zeroed first, so a name shorter than its field is ended by a NUL. The name starts
// at byte 10 of 32, so more than 22 characters would run into the next entry.
void put_entry(BiosMachine& m, u32 port, u32 e, u32 state, const std::string& name)
{
    const u32 a = entry_address(port, e);
    m.fill(a, kEntryBytes, 0);
    m.put_word(a + kEntryState, state);
    m.put_bytes(a + kEntryName, name);
}

// The C0 vector answering C0:1Dh with the find mode, counting the calls.
u32* find_mode(BiosMachine& m, u32 mode)
{
    // Static because the lambda captures nothing and the returned pointer must outlive this
    // function. There is one counter for all machines: a later find_mode call sets it back to 0.
    static u32 calls;
    calls = 0;
    Double d = returning_v0(mode);
    d.action = [](CPUState* ctx) {
        EXPECT_EQ(ctx->gpr[kT1], kC0GetFindMode);
        ++calls;
    };
    m.stand_in(kC0Vector, d);
    return &calls;
}

// Returns v0 as it stands, so a search without a match shows as 0xFFFFFFFF. EXPECT is used because
// ASSERT cannot leave a function that returns a value.
u32 search(BiosMachine& m, u32 unit, u32 start, const std::string& pattern)
{
    m.put_text(kPattern, pattern);
    EXPECT_EQ(m.call(kFindEntry, {unit, start, kPattern}), End::Returned);
    return m.r[kV0];
}

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(CardFindEntry, PatternsMatchAsTheQuestionMarkAllows)
{
    // A '?' also matches the end of the name: in "A?C?X" against "ABC" the second '?' meets the
    // end and the X no longer counts. The end of the pattern gets no such freedom, so "AB" does
    // not find "ABC", and an empty name is not found even by "?".
    const PatternCase cases[] = {
        {"AB?", "ABC", true},    {"AB?", "AB", true},     {"AB?", "ABCD", false}, {"AB", "ABC", false},
        {"ABC", "AB", false},    {"A?C?X", "ABC", true},  {"abc", "ABC", false},  {"ABC", "ABC", true},
        {"", "ABC", false},      {"???", "XYZ", true},    {"?", "", false},       {"", "", false},
        {"BASLUS-0?", "BASLUS-01", true},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        BiosMachine m;
        find_mode(m, 0);
        for (u32 e = 0; e < kEntries; ++e)
            put_entry(m, 0, e, kStateFree, "");
        put_entry(m, 0, 6, kStateFirst, c.name);
        // A value no index can have, so that a store on a failed search, even of -1, would show.
        m.put_word(kLastMatchIndex, 0xDEAD);
        const u32 got = search(m, 0, 0, c.pattern);
        EXPECT_EQ(got, c.matches ? 6u : 0xFFFFFFFFu);
        EXPECT_EQ(m.word(kLastMatchIndex), c.matches ? 6u : 0xDEADu) << "written only on a match";
    }
}

TEST(CardFindEntry, FindModeSelectsExactlyOneState)
{
    // 0x151 shares its low byte with the first-block state 0x51, so it is found only if the search
    // compares less than the whole word.
    const u32 states[] = {kStateFirst, kStateMiddle, kStateLast, kStateFree, kStateDeletedFirst, 0xA2, 0xA3, 0x151};
    for (u32 mode : {0u, 1u}) {
        BiosMachine m;
        u32* calls = find_mode(m, mode);
        for (u32 e = 0; e < 8; ++e)
            put_entry(m, 1, e, states[e], "SAME");
        for (u32 e = 8; e < kEntries; ++e)
            put_entry(m, 1, e, kStateFree, "SAME");
        // Mode 0 selects the file in use at index 0, mode 1 the deleted file at index 4; the
        // search in mode 1 thus examines entries 0 to 4 and asks the kernel 5 times.
        const u32 want = mode == 0 ? 0u : 4u;
        EXPECT_EQ(search(m, 0x10, 0, "SAME"), want);
        EXPECT_EQ(*calls, want + 1) << "one kernel call per entry examined";
        EXPECT_EQ(search(m, 0x10, want + 1, "SAME"), 0xFFFFFFFFu) << "no other state is selected";
        EXPECT_EQ(m.word(kLastMatchIndex), want);
    }
}

TEST(CardFindEntry, StartsWhereAskedAndOnlyInItsPort)
{
    BiosMachine m;
    u32* calls = find_mode(m, 0);
    for (u32 p = 0; p < 2; ++p)
        for (u32 e = 0; e < kEntries; ++e)
            put_entry(m, p, e, kStateFree, "");
    put_entry(m, 0, 3, kStateFirst, "TWIN");
    put_entry(m, 0, 11, kStateFirst, "TWIN");
    put_entry(m, 1, 1, kStateFirst, "TWIN");
    EXPECT_EQ(search(m, 0, 0, "TWIN"), 3u);
    EXPECT_EQ(search(m, 0, 4, "TWIN"), 11u);
    EXPECT_EQ(search(m, 0, 12, "TWIN"), 0xFFFFFFFFu);
    EXPECT_EQ(search(m, 0x10, 0, "TWIN"), 1u);
    EXPECT_EQ(search(m, 0x10, 2, "TWIN"), 0xFFFFFFFFu);
    *calls = 0;
    EXPECT_EQ(search(m, 0, 15, "TWIN"), 0xFFFFFFFFu);
    EXPECT_EQ(*calls, 0u) << "a start at 15 calls no kernel";
    EXPECT_EQ(m.r[29], kStack);
}

TEST(CardFindEntry, TheUnitsPortRoundsTowardZero)
{
    // A negative unit has 15 added before the shift: -1 and -15 name port 0, where a shift
    // alone would name the 15 entries before port 0's cache.
    BiosMachine m;
    find_mode(m, 0);
    for (u32 p = 0; p < 2; ++p)
        for (u32 e = 0; e < kEntries; ++e)
            put_entry(m, p, e, kStateFree, "");
    put_entry(m, 0, 3, kStateFirst, "ZERO");
    put_entry(m, 1, 5, kStateFirst, "ONE");
    const struct {
        u32 unit;
        const char* pattern;
        u32 found;
    } cases[] = {
        {0xFFFFFFFFu, "ZERO", 3}, {0xFFFFFFF1u, "ZERO", 3}, {0x0F, "ZERO", 3},
        {0x10, "ONE", 5},         {0x1F, "ONE", 5},         {0xFFFFFFF1u, "ONE", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(search(m, c.unit, 0, c.pattern), c.found);
    }
}

TEST(CardFindEntry, NameFillingItsFieldEndsWithItsEntry)
{
    BiosMachine m;
    find_mode(m, 0);
    for (u32 e = 0; e < kEntries; ++e)
        put_entry(m, 0, e, kStateFree, "");
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUV";  // 22 bytes: no NUL in the field
    put_entry(m, 0, 4, kStateFirst, full);
    put_entry(m, 0, 5, kStateFirst, "X");  // its state word's first byte is 'Q'
    EXPECT_EQ(search(m, 0, 0, full), 4u);
    EXPECT_EQ(search(m, 0, 0, full + "?"), 4u);
    // Reading on past byte 31 would meet entry 5's state bytes 'Q' and 0, which equal the rest of
    // this pattern and its terminator, and entry 4 would be found.
    EXPECT_EQ(search(m, 0, 0, full + "Q"), 0xFFFFFFFFu) << "the next entry's bytes are not part of the name";
}

// ---- The write-back ----

constexpr u32 kMarks = 0x80110000;

struct Pass {
    u32 unit, context, predicate, marks;
    bool operator==(const Pass&) const = default;
};

// The frame writer as a double; pass `fail` (1 or 2) long-jumps back with 1 as the real one
// does when a frame write fails.
std::vector<Pass>* frame_writer(BiosMachine& m, u32 fail)
{
    static std::vector<Pass> passes;
    passes.clear();
    Double d;
    d.action = [fail](CPUState* ctx) {
        passes.push_back({ctx->gpr[kA0], ctx->gpr[kA1], ctx->gpr[6], ctx->gpr[7]});
        if (passes.size() == fail) {
            // The context moves to a0 before a1 is overwritten with the result 1. With ra changed,
            // the return from this double enters the register restore, which goes back to the
            // point saved in the context.
            ctx->gpr[kA0] = ctx->gpr[kA1];
            ctx->gpr[kA1] = 1;
            ctx->gpr[31] = kRestoreRegisters;
        }
    };
    m.stand_in(kWriteDirPass, d);
    return &passes;
}

TEST(CardWriteDirectory, WritesFurtherBlocksFirstAndStopsAtAFailure)
{
    for (u32 fail : {0u, 1u, 2u}) {
        SCOPED_TRACE(fail);
        BiosMachine m;
        auto* passes = frame_writer(m, fail);
        // s0 and s7 belong to the caller and must come back intact on the long-jump path as well.
        m.r[16] = 0x16161616;
        m.r[23] = 0x23232323;
        ASSERT_EQ(m.call(kWriteDirectory, {0x10, kMarks}), End::Returned);
        EXPECT_EQ(m.r[kV0], fail == 0 ? 0u : 1u);
        // The saved context lies 16 bytes into the routine's 80-byte stack frame; both passes must
        // get the same one.
        const u32 context = kStack - 80 + 16;
        // With fail = 2 both passes are recorded and the result is still 1; with fail = 1 the pass
        // over first blocks is never made.
        std::vector<Pass> expected{{0x10, context, kMarkIs52, kMarks}};
        if (fail != 1)
            expected.push_back({0x10, context, kMarkIs51, kMarks});
        EXPECT_EQ(*passes, expected);
        EXPECT_EQ(m.r[29], kStack);
        EXPECT_EQ(m.r[16], 0x16161616u);
        EXPECT_EQ(m.r[23], 0x23232323u);
    }
}

} // namespace
