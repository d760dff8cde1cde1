// The memory-card file system's frame checksum (which bytes it covers, what XOR cannot see,
// the registers the leaves may touch) and the cache repair that frees a file whose chain runs
// into a block of the wrong kind, on directory caches laid out entry by entry as a card's
// directory frames hold them (both ports, chains that stop early, links that point outside
// the directory).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/card_fs_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cardfs;

constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kA2 = 6;
constexpr u32 kFrame = 0x80100000;

std::string frame_of(u8 fill) { return std::string(kFrameBytes, static_cast<char>(fill)); }

u8 xor_of(const std::string& f)
{
    u8 x = 0;
    for (u32 n = 0; n < kChecksumByte; ++n)
        x ^= static_cast<u8>(f[n]);
    return x;
}

u32 checksum_ok(BiosMachine& m, const std::string& f)
{
    m.put_bytes(kFrame, f);
    EXPECT_EQ(m.call(kChecksumOk, {kFrame}), End::Returned);
    return m.r[kV0];
}

TEST(CardChecksum, CoversBytesZeroToOneHundredTwentySix)
{
    struct Case {
        const char* what;
        std::string frame;
        u8 expected;
    };
    std::string header = frame_of(0);
    header[0] = 'M';
    header[1] = 'C';
    std::string counting = frame_of(0);
    for (u32 n = 0; n < kFrameBytes; ++n)
        counting[n] = static_cast<char>(n * 7 + 3);
    std::string stale = frame_of(0);
    stale[kChecksumByte] = static_cast<char>(0x5A);  // never read
    const Case cases[] = {
        {"all zero", frame_of(0), 0x00},
        {"header", header, 0x0E},
        {"counting bytes", counting, xor_of(counting)},
        {"old checksum byte ignored", stale, 0x00},
        {"all 0xFF (127 bytes: odd)", frame_of(0xFF), 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        m.put_bytes(kFrame, c.frame);
        m.put_bytes(kFrame + kFrameBytes, "\x77");
        ASSERT_EQ(m.call(kSetChecksum, {kFrame}), End::Returned);
        std::string after = c.frame;
        after[kChecksumByte] = static_cast<char>(c.expected);
        EXPECT_EQ(m.bytes(kFrame, kFrameBytes), after);
        EXPECT_EQ(m.bytes(kFrame + kFrameBytes, 1), "\x77") << "nothing past the frame";
        EXPECT_EQ(checksum_ok(m, after), 1u) << "a stored checksum tests good";
    }
}

TEST(CardChecksum, TestSeesSingleChangesButNotPairedOnes)
{
    BiosMachine m;
    std::string f = frame_of(0);
    for (u32 n = 0; n < kChecksumByte; ++n)
        f[n] = static_cast<char>(n);
    f[kChecksumByte] = static_cast<char>(xor_of(f));
    EXPECT_EQ(checksum_ok(m, f), 1u);

    std::string bad_sum = f;
    bad_sum[kChecksumByte] ^= 1;
    EXPECT_EQ(checksum_ok(m, bad_sum), 0u);

    std::string first = f;
    first[0] ^= 0x80;
    EXPECT_EQ(checksum_ok(m, first), 0u) << "byte 0 is covered";
    std::string last = f;
    last[126] ^= 0x01;
    EXPECT_EQ(checksum_ok(m, last), 0u) << "byte 126 is covered";

    std::string paired = f;
    paired[10] ^= 0x24;
    paired[90] ^= 0x24;
    EXPECT_EQ(checksum_ok(m, paired), 1u) << "XOR cannot see two equal flips";
}

TEST(CardChecksum, LeavesTouchOnlyTheirFourRegisters)
{
    for (u32 routine : {kSetChecksum, kChecksumOk}) {
        BiosMachine m;
        m.put_bytes(kFrame, frame_of(0x31));
        u32 before[32];
        for (u32 i = 0; i < 32; ++i)
            m.r[i] = before[i] = 0x1000 + i;
        m.r[0] = before[0] = 0;
        m.r[kA0] = before[kA0] = kFrame;
        m.r[29] = before[29] = kStack;
        m.r[31] = before[31] = kSentinel;
        ASSERT_EQ(m.run(routine), End::Returned);
        u32 after[32];
        for (u32 i = 0; i < 32; ++i)
            after[i] = m.r[i];
        EXPECT_EQ(changed_registers(before, after) & ~((1u << kV0) | (1u << kV1) | (1u << kA1) | (1u << kA2)), 0u);
    }
}

// ---- The chain repair ----

struct Entry {
    u32 state;
    u32 size;
    u16 next;
    std::string name;
};

void put_entry(BiosMachine& m, u32 port, u32 e, const Entry& d)
{
    const u32 a = entry_address(port, e);
    m.fill(a, kEntryBytes, 0);
    m.put_word(a + kEntryState, d.state);
    m.put_word(a + kEntrySize, d.size);
    m.put_bytes(a + kEntryNext, std::string{static_cast<char>(d.next & 0xFF), static_cast<char>(d.next >> 8)});
    m.put_bytes(a + kEntryName, d.name);
}

u32 state_of(const BiosMachine& m, u32 port, u32 e) { return m.word(entry_address(port, e)); }
u32 size_of(const BiosMachine& m, u32 port, u32 e) { return m.word(entry_address(port, e) + kEntrySize); }
u32 next_of(const BiosMachine& m, u32 port, u32 e) { return m.word(entry_address(port, e) + kEntryNext) & 0xFFFF; }

// Every entry of both ports set to a marked free block, and the words around both caches
// marked, so a stray store shows.
void mark_caches(BiosMachine& m)
{
    for (u32 p = 0; p < 2; ++p)
        for (u32 e = 0; e < kEntries; ++e)
            put_entry(m, p, e, {kStateFree, 0x1234, 0x0E0E, "old"});
    m.put_word(kDirectoryCache - 4, 0xC0FFEE01);
    m.put_word(entry_address(1, kEntries), 0xC0FFEE02);
}

struct RepairCase {
    const char* what;
    u32 port;
    u32 entry;
    std::vector<std::pair<u32, Entry>> layout;
    u32 expected;
    std::vector<u32> freed;  // entries left 0xA0 / size 0 / next -1 (the first one too)
};

TEST(CardFreeBadChain, FreesOnlyChainsThatReachTheWrongKind)
{
    const RepairCase cases[] = {
        {"file in use reaching a free block", 0, 2,
         {{2, {kStateFirst, 2 * kBlockBytes, 7, "SAVE"}}, {7, {kStateFree, 0, 0xFFFF, ""}}}, 1, {2, 7}},
        {"deleted file reaching a block in use", 0, 4,
         {{4, {kStateDeletedFirst, 3 * kBlockBytes, 5, "GONE"}},
          {5, {0xA2, 0, 6, ""}},
          {6, {kStateMiddle, 0, 0xFFFF, ""}}},
         1, {4, 5, 6}},
        {"second port's half of the cache", 1, 0,
         {{0, {kStateFirst, 2 * kBlockBytes, 1, "B"}}, {1, {0xA3, 0, 0xFFFF, ""}}}, 1, {0, 1}},
        {"sound chain", 0, 0,
         {{0, {kStateFirst, 3 * kBlockBytes, 1, "OK"}},
          {1, {kStateMiddle, 0, 2, ""}},
          {2, {kStateLast, 0, 0xFFFF, ""}}},
         0, {}},
        {"one block is never examined", 0, 3,
         {{3, {kStateFirst, kBlockBytes, 8, "ONE"}}, {8, {kStateFree, 0, 0xFFFF, ""}}}, 0, {}},
        {"further block is no start", 0, 1, {{1, {kStateMiddle, 2 * kBlockBytes, 2, ""}}}, 0, {}},
        {"chain ends early", 0, 0,
         {{0, {kStateFirst, 4 * kBlockBytes, 1, "SHORT"}}, {1, {kStateLast, 0, 0xFFFF, ""}}}, 0, {}},
        {"the link after the file's last block is examined", 0, 0,
         {{0, {kStateFirst, 2 * kBlockBytes, 1, "TWO"}},
          {1, {kStateLast, 0, 2, ""}},
          {2, {kStateFree, 0, 0xFFFF, ""}}},
         1, {0, 1}},
        {"nothing past that link", 0, 0,
         {{0, {kStateFirst, 2 * kBlockBytes, 1, "TWO"}},
          {1, {kStateLast, 0, 2, ""}},
          {2, {kStateMiddle, 0, 3, ""}},
          {3, {kStateFree, 0, 0xFFFF, ""}}},
         0, {}},
        {"first link outside the directory", 0, 0, {{0, {kStateFirst, 2 * kBlockBytes, 0x7FFF, "X"}}}, 0, {}},
        {"later link outside the directory", 1, 14,
         {{14, {kStateFirst, 3 * kBlockBytes, 13, "X"}}, {13, {kStateMiddle, 0, 15, ""}}}, 0, {}},
        {"freeing stops at a link outside the directory", 0, 0,
         {{0, {kStateFirst, 3 * kBlockBytes, 3, "X"}}, {3, {kStateFree, 0, 20, ""}}}, 1, {0, 3}},
        {"freeing stops after blocks - 1 links", 0, 9,
         {{9, {kStateFirst, 2 * kBlockBytes, 10, "X"}},
          {10, {kStateFree, 0, 11, ""}},
          {11, {kStateMiddle, 0xAB, 0xFFFF, ""}}},
         1, {9, 10}},
    };
    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        mark_caches(m);
        for (const auto& [e, d] : c.layout)
            put_entry(m, c.port, e, d);
        std::string before[2] = {m.bytes(entry_address(0, 0), kPortCacheBytes),
                                 m.bytes(entry_address(1, 0), kPortCacheBytes)};
        ASSERT_EQ(m.call(kFreeBadChain, {c.port, c.entry}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.expected);
        for (u32 e : c.freed) {
            SCOPED_TRACE(e);
            EXPECT_EQ(state_of(m, c.port, e), kStateFree);
            EXPECT_EQ(size_of(m, c.port, e), 0u);
            EXPECT_EQ(next_of(m, c.port, e), 0xFFFFu);
        }
        if (!c.freed.empty()) {
            EXPECT_EQ(m.bytes(entry_address(c.port, c.freed[0]) + kEntryName, 1), std::string(1, '\0'));
        }
        // Nothing else changed: every other entry of both ports and the words around them.
        for (u32 p = 0; p < 2; ++p)
            for (u32 e = 0; e < kEntries; ++e) {
                if (p == c.port && std::find(c.freed.begin(), c.freed.end(), e) != c.freed.end())
                    continue;
                EXPECT_EQ(m.bytes(entry_address(p, e), kEntryBytes), before[p].substr(kEntryBytes * e, kEntryBytes))
                    << "port " << p << " entry " << e;
            }
        EXPECT_EQ(m.word(kDirectoryCache - 4), 0xC0FFEE01u);
        EXPECT_EQ(m.word(entry_address(1, kEntries)), 0xC0FFEE02u);
    }
}

} // namespace
