// The memory card's file operations over the directory: where a file's sectors lie (its block
// chain, broken sectors standing in), the listing by pattern with its records, erase and
// rename with the frames they write and what a failed write leaves. Cards are built frame by
// frame and loaded by the real directory load; the directory frames written go to the card.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/translated_bios/card_ops_rig.h"
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cardfs;

constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA3 = 7;
// -1 in its several roles here: no such sector, no replacement, a free entry of the broken list,
// and no last match.
constexpr u32 kNone = 0xFFFFFFFFu;
// Guest addresses 0x100 apart, so a text or a 48-byte record does not reach the next area.
constexpr u32 kFd = 0x80120000;
constexpr u32 kText = 0x80120100;
constexpr u32 kText2 = 0x80120200;
constexpr u32 kRecord = 0x80120300;

// The link is two bytes, low byte first, and the name begins right after it, so a whole word
// stored here would wipe the name's first two characters.
void put_next(BiosMachine& m, u32 port, u32 e, u16 next)
{
    m.put_bytes(entry_address(port, e) + kEntryNext, std::string{static_cast<char>(next & 0xFF), static_cast<char>(next >> 8)});
}

// ---- Sector addressing ----

TEST(CardFileSector, FollowsTheChainOncePerBlockAndStopsOutsideTheFile)
{
    struct Case {
        const char* what;
        u32 port, first, n, expected;
    };
    // Entry e's block starts at sector 64 * (e + 1). For entry 3, n = 10 gives 64 * 4 + 10 = 266;
    // for entry 0, n = 64 follows one link to entry 4 and gives 64 * 5 = 320. The self-linked
    // entry 6 with n = 64 * 14 + 5 takes 14 links, lands on itself and yields 453, so a cycle ends
    // because n bounds the number of links.
    const Case cases[] = {
        {"first sector", 0, 0, 0, 64},
        {"last of the first block", 0, 0, 63, 127},
        {"second port's cache", 1, 3, 10, 266},
        {"second block of the chain", 0, 0, 64, 320},
        {"its last sector", 0, 0, 127, 383},
        {"past the chain's end", 0, 0, 128, kNone},
        {"one-block file", 0, 9, 64, kNone},
        {"negative index", 0, 0, kNone, kNone},
        {"beyond 15 blocks", 0, 6, 960, kNone},
        {"a cycle stays in its own block", 0, 6, 64 * 14 + 5, 64 * 7 + 5},
        {"first block outside the directory", 0, 15, 0, kNone},
        {"link outside the directory", 0, 11, 64, kNone},
        {"link 0x8000", 0, 12, 64, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        // Every chain ends at its first block unless a link is set below.
        for (u32 p = 0; p < 2; ++p)
            for (u32 e = 0; e < kEntries; ++e)
                put_next(m, p, e, 0xFFFF);
        put_next(m, 0, 0, 4);
        put_next(m, 1, 3, 0);  // port 1's chain: not followed below 64
        put_next(m, 0, 6, 6);
        put_next(m, 0, 11, 15);
        // Read as a signed halfword this link is negative, which a test against 15 alone would not
        // stop.
        put_next(m, 0, 12, 0x8000);
        const std::string before = m.bytes(kDirectoryCache, 2 * kPortCacheBytes);
        u32 regs[32];
        // Each register gets its own value; register 0 is left out because it always reads zero.
        for (u32 i = 1; i < 32; ++i)
            m.r[i] = regs[i] = 0x3000 + i;
        ASSERT_EQ(m.call(ops::kFileSector, {c.port, c.first, c.n}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.expected);
        // Registers 1 to 7 may change. From 8 up the routine must leave all as they were; 29 and
        // 31, the stack pointer and return address, are not compared.
        for (u32 i = 8; i < 32; ++i)
            if (i != 29 && i != 31) {
                EXPECT_EQ(m.r[i], regs[i]) << "register " << i;
            }
        EXPECT_EQ(m.bytes(kDirectoryCache, 2 * kPortCacheBytes), before);
    }
}

TEST(CardReplacementFrame, FirstListedEntryWins)
{
    BiosMachine m;
    for (u32 p = 0; p < 2; ++p)
        for (u32 k = 0; k < kBrokenEntries; ++k)
            m.put_word(kBrokenList + 80 * p + 4 * k, kNone);
    m.put_word(kBrokenList + 0, 200);
    m.put_word(kBrokenList + 4 * 19, 300);
    m.put_word(kBrokenList + 4 * 5, 400);
    m.put_word(kBrokenList + 4 * 9, 400);
    m.put_word(kBrokenList + 80 + 4 * 2, 200);
    m.put_word(kBrokenList + 4 * 1, 500);
    struct Case {
        u32 port, sector, expected;
    };
    // The result is 36 plus the index in the port's list: 300 at index 19 gives 55, and 400,
    // listed at 5 and 9, gives 41. Searching for -1 finds the first free entry, which is index 2
    // because 0 and 1 hold 200 and 500.
    const Case cases[] = {{0, 200, 36}, {0, 300, 55}, {0, 400, 41}, {0, 64, kNone}, {1, 200, 38}, {1, 300, kNone},
                          {0, kNone, 38}};  // -1 is what a free entry holds
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        ASSERT_EQ(m.call(ops::kReplacementFrame, {c.port, c.sector}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.expected);
    }
}

// ---- Listing ----

struct Listed {
    std::string name;
    u32 attributes, size, start;
};

// A card with files in entries 0, 3, 4, 6, 9, 14 (one deleted) on the unit's slot, loaded.
struct ListRig : CardOpsRig {
    // The chain 3 to 4 must be sound, or the load would free it and "ABC" would be missing from
    // the listings. The deleted "ABX" is in the cache but is selected only in find mode 1.
    explicit ListRig(u32 unit = 0)
    {
        Card& c = cards[unit >> 4];
        c.dir(0, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "AB"));
        c.dir(3, Card::entry(kStateFirst, 2 * kBlockBytes, 4, "ABC"));
        c.dir(4, Card::entry(kStateLast, 0, 0xFFFF));
        c.dir(6, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "ABCD"));
        c.dir(9, Card::entry(kStateDeletedFirst, kBlockBytes, 0xFFFF, "ABX"));
        c.dir(14, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "TWENTY-CHARACTERS-AB"));
        EXPECT_TRUE(load(unit));
        descriptor(kFd, unit);
    }
    // first (pattern) then next until 0: the records listed; the last call's error.
    std::vector<Listed> list(const std::string& pattern, u32* last_error = nullptr)
    {
        std::vector<Listed> out;
        m.put_text(kText, pattern);
        // Bytes the call does not write keep 0xEE, which the checks at +28 and +36 look for.
        m.fill(kRecord, 48, 0xEE);
        EXPECT_EQ(m.call(ops::kFirstFile, {kFd, kText, kRecord}), End::Returned);
        // A directory has 15 entries, so a listing that fails to end is cut off here instead of
        // hanging the test.
        while (m.r[kV0] != 0 && out.size() < 16) {
            EXPECT_EQ(m.r[kV0], kRecord);
            EXPECT_EQ(field(kFd, kFdError), 0u);
            out.push_back({m.text(kRecord), m.word(kRecord + 20), m.word(kRecord + 24), m.word(kRecord + 32)});
            EXPECT_EQ(m.bytes(kRecord + 28, 4), std::string(4, '\xEE')) << "+28 is not written";
            EXPECT_EQ(m.bytes(kRecord + 36, 12), std::string(12, '\xEE')) << "nor anything from +36";
            // Refilled for each record, so nothing left from the previous one can pass for a fresh
            // write.
            m.fill(kRecord, 48, 0xEE);
            EXPECT_EQ(m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
        }
        // The error belongs to the call that returned 0; after each successful call it was checked
        // to be 0.
        if (last_error)
            *last_error = field(kFd, kFdError);
        EXPECT_EQ(m.r[29], kStack);
        return out;
    }
    std::vector<std::string> names(const std::string& pattern)
    {
        std::vector<std::string> out;
        for (const Listed& l : list(pattern))
            out.push_back(l.name);
        return out;
    }
};

using Names = std::vector<std::string>;

TEST(CardListing, PatternsBecomeTheSearchPattern)
{
    struct Case {
        const char* pattern;
        std::string stored;  // bytes 0-20 of the search pattern
        Names listed;
    };
    const std::string q19(19, '?');
    // Text up to a '*' is kept and the rest, to 20 characters, becomes '?': "A*B" is stored as A
    // and 19 '?'. A short text without '*' keeps its terminator and is followed by '?' only up to
    // byte 18, leaving bytes 19 and 20 alone. An empty pattern becomes 19 '?', which cannot reach
    // the end of a 20-character name. The lengths given to std::string keep the NULs inside the
    // literals.
    const Case cases[] = {
        {"", q19 + std::string(1, '\0') + "\x77", {"AB", "ABC", "ABCD"}},
        {"*", std::string(20, '?') + std::string(1, '\0'), {"AB", "ABC", "ABCD", "TWENTY-CHARACTERS-AB"}},
        {"AB*", "AB" + std::string(18, '?') + std::string(1, '\0'), {"AB", "ABC", "ABCD"}},
        {"A*B", "A" + q19 + std::string(1, '\0'), {"AB", "ABC", "ABCD"}},
        {"ABC", std::string("ABC\0", 4) + std::string(15, '?') + "\x77\x77", {"ABC"}},
        {"AB?", std::string("AB?\0", 4) + std::string(15, '?') + "\x77\x77", {"AB", "ABC"}},
        {"TWENTY-CHARACTERS-AB", std::string("TWENTY-CHARACTERS-AB") + std::string(1, '\0'), {"TWENTY-CHARACTERS-AB"}},
        {"TWENTY-CHARACTERS-A*", std::string("TWENTY-CHARACTERS-A?") + std::string(1, '\0'), {"TWENTY-CHARACTERS-AB"}},
        {"TWENTY-CHARACTERS-AB*", std::string("TWENTY-CHARACTERS-AB") + std::string(1, '\0'), {"TWENTY-CHARACTERS-AB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        ListRig rig;
        rig.m.fill(ops::kSearchPattern, 21, 0x77);
        rig.m.put_bytes(ops::kSearchPattern + 21, "ZZZZ");
        const Names got = rig.names(c.pattern);
        // Checks the table, not the routine: an expected string of another length would make the
        // comparison below meaningless.
        ASSERT_EQ(c.stored.size(), 21u);
        EXPECT_EQ(rig.m.bytes(ops::kSearchPattern, 21), c.stored);
        EXPECT_EQ(got, c.listed);
        EXPECT_EQ(rig.m.bytes(ops::kSearchPattern + 21, 4), "ZZZZ") << "nothing past byte 20";
    }
}

TEST(CardListing, PatternLongerThanAnyNameMatchesNothing)
{
    ListRig rig;
    // The 21st character of the pattern would be the first to land on these marks.
    rig.m.fill(ops::kSearchPattern + 20, 8, 0x77);
    u32 error = 0;
    EXPECT_TRUE(rig.list("TWENTY-CHARACTERS-ABC", &error).empty());
    EXPECT_EQ(error, kErrNoFile);
    EXPECT_EQ(rig.m.bytes(ops::kSearchPattern + 20, 8), std::string(8, '\x77')) << "nothing past byte 19";
    EXPECT_EQ(rig.m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
    EXPECT_EQ(rig.m.r[kV0], 0u) << "the next search finds nothing either";
}

TEST(CardListing, RecordsCarryStateSizeAndFirstSector)
{
    // The second port, so that its own half of the cache is listed.
    ListRig rig(0x10);
    u32 error = 0;
    const auto listed = rig.list("*", &error);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].name, "AB");
    EXPECT_EQ(listed[0].start, 64u) << "entry 0's file starts at sector 64";
    // The attributes are the state with its low four bits cleared: 0x51 gives 0x50, and the
    // deleted file's 0xA1 gives 0xA0 below.
    EXPECT_EQ(listed[0].attributes, 0x50u);
    EXPECT_EQ(listed[0].size, kBlockBytes);
    EXPECT_EQ(listed[1].start, 4 * 64u);
    EXPECT_EQ(listed[1].size, 2 * kBlockBytes);
    EXPECT_EQ(listed[3].start, 960u);
    EXPECT_EQ(listed[3].attributes, 0u) << "a 20-character name's terminator lands on the attributes";
    EXPECT_EQ(error, kErrNoFile);
    EXPECT_EQ(rig.m.word(kLastMatchIndex), 14u) << "left at the last match";
    // A failed search leaves the last match at 14, so a repeated call starts at 15 and fails the
    // same way.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rig.m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
        EXPECT_EQ(rig.m.r[kV0], 0u);
        EXPECT_EQ(rig.field(kFd, kFdError), kErrNoFile);
    }
    // Deleted files are listed while the kernel's find mode selects them.
    rig.find_mode = 1;
    // "AB" and "ABC" match this pattern too, but mode 1 passes over files in use.
    rig.m.put_text(kText, "AB?");
    ASSERT_EQ(rig.m.call(ops::kFirstFile, {kFd, kText, kRecord}), End::Returned);
    EXPECT_EQ(rig.m.text(kRecord), "ABX");
    EXPECT_EQ(rig.m.word(kRecord + 20), 0xA0u);
}

TEST(CardListing, NameFillingItsEntryIsCopiedToTheEntrysEnd)
{
    CardOpsRig rig;
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUV";  // 22 bytes, no NUL in the field
    rig.cards[0].dir(2, Card::entry(kStateFirst, 3 * kBlockBytes, 0xFFFF, full));
    // The bytes after entry 2's name are 0x5A here; a copy that ran on past the field would put
    // 'Z' characters into the record.
    rig.cards[0].dir(3, Card::entry(0x5A5A5A5A, 0, 0xFFFF, "NEXT"));
    ASSERT_TRUE(rig.load(0));
    rig.descriptor(kFd, 0);
    // No first-file pattern reaches past 20 characters: the search's own pattern does.
    rig.m.put_text(ops::kSearchPattern, std::string(22, '?'));
    // The next search starts one past the last match, so -1 makes it start at entry 0.
    rig.m.put_word(kLastMatchIndex, kNone);
    rig.m.fill(kRecord, 48, 0xEE);
    ASSERT_EQ(rig.m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
    ASSERT_EQ(rig.m.r[kV0], kRecord);
    // The name runs over the attributes at +20: characters on +20 and +21, the terminator on +22.
    // The size at +24 is just out of its reach.
    EXPECT_EQ(rig.m.bytes(kRecord, 24), full + std::string(2, '\0')) << "22 characters, then a terminator";
    EXPECT_EQ(rig.m.word(kRecord + 24), 3 * kBlockBytes);
}

TEST(CardListing, RefusalsLeaveTheSearchAsItWas)
{
    {
        ListRig rig;
        // A finished listing leaves "AB?" as the search pattern and 3, the entry of "ABC", as the
        // last match; a refused call must leave both.
        rig.names("AB?");
        const std::string pattern = rig.m.bytes(ops::kSearchPattern, 21);
        rig.cards[0].log.clear();
        rig.m.put_word(kPortState, 2);
        rig.m.put_text(kText, "*");
        ASSERT_EQ(rig.m.call(ops::kFirstFile, {kFd, kText, kRecord}), End::Returned);
        EXPECT_EQ(rig.m.r[kV0], 0u);
        EXPECT_EQ(rig.field(kFd, kFdError), kErrBusy);
        ASSERT_EQ(rig.m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
        EXPECT_EQ(rig.m.r[kV0], 0u);
        EXPECT_EQ(rig.field(kFd, kFdError), kErrBusy);
        EXPECT_EQ(rig.m.bytes(ops::kSearchPattern, 21), pattern);
        EXPECT_EQ(rig.m.word(kLastMatchIndex), 3u);
        EXPECT_TRUE(rig.cards[0].log.empty()) << "a busy port is not touched";
    }
    {
        ListRig rig;
        rig.names("AB?");
        rig.cards[0].fail_at[0] = 1;  // the header check's read ends in an error
        rig.m.put_text(kText, "*");
        ASSERT_EQ(rig.m.call(ops::kFirstFile, {kFd, kText, kRecord}), End::Returned);
        EXPECT_EQ(rig.m.r[kV0], 0u);
        EXPECT_EQ(rig.field(kFd, kFdError), kErrBusy);
        // The header is checked before the new pattern is stored, so the earlier one survives a
        // failed check.
        EXPECT_EQ(rig.m.text(ops::kSearchPattern), "AB?");
        EXPECT_EQ(rig.m.word(kLastMatchIndex), 3u);
    }
    {
        ListRig rig;
        rig.descriptor(kFd, 0x20);  // no third slot
        rig.m.put_text(kText, "*");
        ASSERT_EQ(rig.m.call(ops::kFirstFile, {kFd, kText, kRecord}), End::Returned);
        EXPECT_EQ(rig.m.r[kV0], 0u);
        EXPECT_EQ(rig.field(kFd, kFdError), kErrBusy);
        ASSERT_EQ(rig.m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
        EXPECT_EQ(rig.field(kFd, kFdError), kErrBusy);
    }
}

TEST(CardListing, NextFileTakesANegativeUnitsPortTowardZero)
{
    ListRig rig;
    rig.m.put_text(kText, "AB?");
    ASSERT_EQ(rig.m.call(ops::kFirstFile, {kFd, kText, kRecord}), End::Returned);
    ASSERT_EQ(rig.m.text(kRecord), "AB");
    rig.descriptor(kFd, 0xFFFFFFF1u);  // -15: port 0
    ASSERT_EQ(rig.m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
    EXPECT_EQ(rig.m.r[kV0], kRecord);
    EXPECT_EQ(rig.m.text(kRecord), "ABC");
    EXPECT_EQ(rig.field(kFd, kFdError), 0u);
    // -16 + 15 is still negative, and the shift keeps it at -1.
    rig.descriptor(kFd, 0xFFFFFFF0u);  // -16: port -1, no slot
    ASSERT_EQ(rig.m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
    EXPECT_EQ(rig.m.r[kV0], 0u);
    EXPECT_EQ(rig.field(kFd, kFdError), kErrBusy);
    EXPECT_EQ(rig.m.word(kLastMatchIndex), 3u);
}

TEST(CardListing, NextBeforeAnyFirstFindsNothing)
{
    ListRig rig;  // the search state as the boot's clear leaves it
    ASSERT_EQ(rig.m.call(ops::kNextFile, {kFd, kRecord}), End::Returned);
    EXPECT_EQ(rig.m.r[kV0], 0u);
    EXPECT_EQ(rig.field(kFd, kFdError), kErrNoFile);
}

// ---- Erase and rename ----

using Layout = std::vector<std::pair<u32, std::string>>;

// A formatted card, loaded, whose directory the test then lays out entry by entry on the card
// and in the cache alike (as a load of such a card would leave it, repairs aside).
struct DirRig : CardOpsRig {
    // The load comes first, on an empty directory; laying the entries out afterwards keeps its
    // repair away from them, so the tests can hold chains the load could have freed.
    explicit DirRig(const Layout& entries)
    {
        EXPECT_TRUE(load(0));
        descriptor(kFd, 0);
        for (const auto& [k, e] : entries) {
            cards[0].dir(k, e);
            m.put_bytes(entry_address(0, k), e);
        }
    }
    u32 state(u32 e) const { return m.word(entry_address(0, e)); }
    u32 erase(const std::string& name)
    {
        m.put_text(kText, name);
        EXPECT_EQ(m.call(ops::kErase, {kFd, kText}), End::Returned);
        EXPECT_EQ(m.r[29], kStack);
        return m.r[kV0];
    }
    u32 rename(const std::string& from, const std::string& to)
    {
        m.put_text(kText, from);
        m.put_text(kText2, to);
        EXPECT_EQ(m.call(ops::kRename, {kFd, kText, 0x8012FF00, kText2}), End::Returned);
        EXPECT_EQ(m.r[29], kStack);
        return m.r[kV0];
    }
    // Every cached entry equals its directory frame on the card.
    void expect_card_matches_cache() const
    {
        // The frame of entry e is 1 + e. Only its first 32 bytes have a counterpart in the cache;
        // the checksum byte lies beyond them.
        for (u32 e = 0; e < kEntries; ++e)
            EXPECT_EQ(cards[0].frames[1 + e].substr(0, kEntryBytes), m.bytes(entry_address(0, e), kEntryBytes))
                << "entry " << e;
    }
};

TEST(CardErase, MarksTheChainDeletedAndWritesFurtherBlocksFirst)
{
    DirRig rig({{2, Card::entry(kStateFirst, 3 * kBlockBytes, 5, "SAVE")},
                {5, Card::entry(kStateMiddle, 0, 7)},
                {7, Card::entry(kStateLast, 0, 0xFFFF)},
                {9, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "OTHER")}});
    const std::string untouched = rig.m.bytes(entry_address(0, 9), kEntryBytes);
    EXPECT_EQ(rig.erase("SAVE"), 0u);
    EXPECT_EQ(rig.field(kFd, kFdError), 0u);
    EXPECT_EQ(rig.state(2), kStateDeletedFirst);
    EXPECT_EQ(rig.state(5), 0xA2u);
    EXPECT_EQ(rig.state(7), 0xA3u);
    EXPECT_EQ(rig.m.bytes(entry_address(0, 2) + kEntryName, 5), std::string("SAVE\0", 5)) << "the name stays";
    EXPECT_EQ(rig.m.word(entry_address(0, 2) + kEntrySize), 3 * kBlockBytes);
    // Frames are entry + 1: 5 and 7 go out as 6 and 8, then the first block 2 as 3. While a
    // further block can still fail, the card's first frame thus still shows the old file.
    EXPECT_EQ(rig.directory_frames, (std::vector<u32>{6, 8, 3}));
    EXPECT_EQ(rig.m.bytes(entry_address(0, 9), kEntryBytes), untouched);
    rig.expect_card_matches_cache();
    // The first block's state is now 0xA1, which the search for files in use passes over.
    EXPECT_EQ(rig.erase("SAVE"), 1u) << "gone";
    EXPECT_EQ(rig.field(kFd, kFdError), kErrNoFile);
}

TEST(CardErase, WalkStopsWhereTheChainOrTheSizeEnds)
{
    struct Case {
        const char* what;
        Layout layout;
        std::vector<std::pair<u32, u32>> states;  // entry -> state after the erase
        std::vector<u32> frames;
    };
    // The walk takes size / 8192 blocks, rounded down: 16383 bytes are one block, so entry 2 is
    // left alone. A block is marked only if its state is 0x52 with a link to go on, or 0x53: a
    // 0x52 block with link 0xFFFF stops the walk unmarked, but one with link 0x20 is marked and
    // the walk stops after it.
    const Case cases[] = {
        {"one block", {{1, Card::entry(kStateFirst, 16383, 2, "F")}, {2, Card::entry(kStateLast, 0, 0xFFFF)}},
         {{1, 0xA1}, {2, kStateLast}}, {2}},
        {"second block neither middle nor end",
         {{1, Card::entry(kStateFirst, 3 * kBlockBytes, 2, "F")}, {2, Card::entry(kStateFirst, 0, 3)},
          {3, Card::entry(kStateLast, 0, 0xFFFF)}},
         {{1, 0xA1}, {2, kStateFirst}, {3, kStateLast}}, {2}},
        {"chain longer than the size",
         {{1, Card::entry(kStateFirst, 2 * kBlockBytes, 2, "F")}, {2, Card::entry(kStateMiddle, 0, 3)},
          {3, Card::entry(kStateLast, 0, 0xFFFF)}},
         {{1, 0xA1}, {2, 0xA2}, {3, kStateLast}}, {3, 2}},
        {"end of chain that is no last block",
         {{1, Card::entry(kStateFirst, 2 * kBlockBytes, 2, "F")}, {2, Card::entry(kStateMiddle, 0, 0xFFFF)}},
         {{1, 0xA1}, {2, kStateMiddle}}, {2}},
        {"first block ending the chain early", {{1, Card::entry(kStateFirst, 4 * kBlockBytes, 0xFFFF, "F")}},
         {{1, 0xA1}}, {2}},
        {"link outside the directory",
         {{1, Card::entry(kStateFirst, 3 * kBlockBytes, 2, "F")}, {2, Card::entry(kStateMiddle, 0, 0x20)}},
         {{1, 0xA1}, {2, 0xA2}}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirRig rig(c.layout);
        EXPECT_EQ(rig.erase("F"), 0u);
        for (const auto& [e, s] : c.states)
            EXPECT_EQ(rig.state(e), s) << "entry " << e;
        EXPECT_EQ(rig.directory_frames, c.frames);
        rig.expect_card_matches_cache();
    }
}

TEST(CardErase, PatternErasesOnlyTheFirstFileInUse)
{
    // The deleted "ABA" comes first and matches the pattern, but is not in use; "ABB" is erased
    // and the search goes no further.
    DirRig rig({{0, Card::entry(kStateDeletedFirst, kBlockBytes, 0xFFFF, "ABA")},
                {4, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "ABB")},
                {8, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "ABC")}});
    EXPECT_EQ(rig.erase("AB?"), 0u);
    EXPECT_EQ(rig.state(4), kStateDeletedFirst);
    EXPECT_EQ(rig.state(8), kStateFirst);
    EXPECT_EQ(rig.find_mode, 0u);
}

TEST(CardErase, FailedWriteFreesEveryMarkedEntry)
{
    DirRig rig({{2, Card::entry(kStateFirst, 3 * kBlockBytes, 5, "SAVE")},
                {5, Card::entry(kStateMiddle, 0, 7)},
                {7, Card::entry(kStateLast, 0, 0xFFFF)}});
    // The chain's frames go out as 6, 8, 3, so a failure at 8 means frame 3 is not reached. Frame
    // 6 on the card is already changed while the cache entries are freed, so card and cache differ
    // after this.
    rig.fail_directory_frame = 8;  // frame 6 is written, then the pass fails
    EXPECT_EQ(rig.erase("SAVE"), 1u);
    EXPECT_EQ(rig.field(kFd, kFdError), kErrBusy);
    for (u32 e : {2u, 5u, 7u}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(rig.state(e), kStateFree);
        EXPECT_EQ(rig.m.word(entry_address(0, e) + kEntrySize), 0u);
        // The link is the low half of this word; the upper half holds the start of the name.
        EXPECT_EQ(rig.m.word(entry_address(0, e) + kEntryNext) & 0xFFFF, 0xFFFFu);
    }
    EXPECT_EQ(rig.directory_frames, (std::vector<u32>{6}));
}

TEST(CardErase, RefusalsChangeNothing)
{
    // Each refusal gets a rig of its own, so the port state or header spoiled for one does not
    // carry over.
    auto make = [] {
        return std::make_unique<DirRig>(Layout{{2, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "SAVE")}});
    };
    {
        auto rig = make();
        rig->m.put_word(kPortState, 3);
        const std::string before = rig->cache(0);
        EXPECT_EQ(rig->erase("SAVE"), 1u);
        EXPECT_EQ(rig->field(kFd, kFdError), kErrBusy);
        EXPECT_EQ(rig->cache(0), before);
        EXPECT_TRUE(rig->cards[0].log.empty());
    }
    {
        auto rig = make();
        rig->cards[0].frames[0][1] = 'X';  // the card in the slot has no header now
        EXPECT_EQ(rig->erase("SAVE"), 1u);
        EXPECT_EQ(rig->field(kFd, kFdError), kErrBusy);
        EXPECT_EQ(rig->state(2), kStateFirst);
        EXPECT_TRUE(rig->directory_frames.empty());
    }
    {
        auto rig = make();
        // 0x30 names port 3, and there are two slots.
        rig->descriptor(kFd, 0x30);
        EXPECT_EQ(rig->erase("SAVE"), 1u);
        EXPECT_EQ(rig->field(kFd, kFdError), kErrBusy);
        EXPECT_EQ(rig->state(2), kStateFirst);
    }
}

TEST(CardRename, RenamesInTheCacheAndOnTheCard)
{
    DirRig rig({{3, Card::entry(kStateFirst, 2 * kBlockBytes, 4, "OLDNAME-LONGER")},
                {4, Card::entry(kStateLast, 0, 0xFFFF)}});
    EXPECT_EQ(rig.rename("OLD*", "NEW"), 1u) << "'*' is no wildcard of the search";
    // The '?' takes the place of the R, so the old name works as a pattern, and the file it finds
    // is renamed.
    EXPECT_EQ(rig.rename("OLDNAME-LONGE?", "NEW"), 0u);
    EXPECT_EQ(rig.field(kFd, kFdError), 0u);
    // Four bytes, N, E, W and the terminator, replace O, L, D, N; the tail from byte 4 on is not
    // cleared.
    EXPECT_EQ(rig.m.bytes(entry_address(0, 3) + kEntryName, 15), std::string("NEW\0AME-LONGER\0", 15))
        << "the new name and its terminator, the rest as it was";
    // Entry 3's frame alone: the further block in entry 4 carries no name and is not written
    // again.
    EXPECT_EQ(rig.directory_frames, (std::vector<u32>{4}));
    rig.expect_card_matches_cache();
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(rig.rename("NEW", twenty), 0u);
    EXPECT_EQ(rig.m.bytes(entry_address(0, 3) + kEntryName, 22), twenty + std::string(2, '\0'));
}

TEST(CardRename, RefusalsChangeNothing)
{
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        u32 error;
    };
    // The new name goes through the same kind of search as the old one, so "T?O" collides with
    // "TWO". The last name has 21 characters, one more than the 20 that a rename accepts.
    const Case cases[] = {
        {"new name exists", "ONE", "TWO", kErrExists},
        {"a file matches the new name's pattern", "ONE", "T?O", kErrExists},
        {"no such file", "THREE", "FOUR", kErrNoFile},
        {"a deleted file is no file", "GONE", "FOUR", kErrNoFile},
        {"new name over 20 characters", "ONE", "ABCDEFGHIJKLMNOPQRSTU", ops::kErrInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirRig rig({{1, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "ONE")},
                    {2, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "TWO")},
                    {3, Card::entry(kStateDeletedFirst, kBlockBytes, 0xFFFF, "GONE")}});
        const std::string before = rig.cache(0);
        EXPECT_EQ(rig.rename(c.from, c.to), 1u);
        EXPECT_EQ(rig.field(kFd, kFdError), c.error);
        EXPECT_EQ(rig.cache(0), before);
        EXPECT_TRUE(rig.directory_frames.empty());
    }
}

TEST(CardRename, FailedWritePutsTheOldNameArgumentBack)
{
    struct Case {
        const char* from;
        std::string stored;  // bytes +10 to +31 afterwards
    };
    // What comes back is the argument, not the file's name: "ON?" and its NUL overwrite NEWN and
    // leave AME. The second argument has 26 characters; 20 are copied, and the terminator lands on
    // byte 30, replacing 0x5A while 0x5B at byte 31 stays.
    const Case cases[] = {
        {"ON?", std::string("ON?\0AME\0", 8) + std::string(12, '\0') + "\x5A\x5B"},  // over NEWNAME
        {"ONE???????????????????????", std::string("ONE") + std::string(17, '?') + std::string("\0\x5B", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        DirRig rig({{1, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "ONE")}});
        rig.m.put_bytes(entry_address(0, 1) + 30, "\x5A\x5B");
        // Frame 2 is entry 1's, the one frame this rename writes.
        rig.fail_directory_frame = 2;
        EXPECT_EQ(rig.rename(c.from, "NEWNAME"), 1u);
        EXPECT_EQ(rig.field(kFd, kFdError), kErrBusy);
        EXPECT_EQ(rig.m.bytes(entry_address(0, 1) + kEntryName, 22), c.stored);
        EXPECT_EQ(rig.state(1), kStateFirst);
        EXPECT_EQ(rig.m.word(entry_address(0, 2)), kStateFree) << "the next entry is untouched";
    }
}

} // namespace
