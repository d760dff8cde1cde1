// The memory-card file system's frame checksum (which bytes it covers, what XOR cannot see,
// the registers the leaves may touch) and the cache repair that frees a file whose chain runs
// into a block of the wrong kind, on directory caches laid out entry by entry as a card's
// directory frames hold them (both ports, chains that stop early, links that point outside
// the directory).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/card_rig.h"
#include "translated_bios/card_fs_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cardfs;

constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kA2 = 6;
constexpr u32 kFrame = 0x80100000;

std::string frame_of(u8 fill) { return std::string(kFrameBytes, static_cast<char>(fill)); }

// Works the checksum out apart from the routine under test: the XOR of bytes 0 to 126. Byte 127
// holds the checksum and is left out.
u8 xor_of(const std::string& f)
{
    u8 x = 0;
    for (u32 n = 0; n < kChecksumByte; ++n)
        x ^= static_cast<u8>(f[n]);
    return x;
}

// Overwrites the frame in guest memory on each call and returns v0: 1 when the stored checksum
// agrees, 0 when not.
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
    // n * 7 + 3 cut to a byte gives every position its own value within the frame, so a skipped or
    // doubled byte changes the result.
    for (u32 n = 0; n < kFrameBytes; ++n)
        counting[n] = static_cast<char>(n * 7 + 3);
    std::string stale = frame_of(0);
    stale[kChecksumByte] = static_cast<char>(0x5A);  // never read
    // 'M' is 0x4D and 'C' is 0x43; their XOR is 0x0E. With 127 bytes of 0xFF, 126 cancel in pairs
    // and one remains, so the result is 0xFF; covering 128 bytes would give 0.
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
        // A mark just behind the frame catches a checksum stored one byte too far.
        m.put_bytes(kFrame + kFrameBytes, "\x77");
        ASSERT_EQ(m.call(kSetChecksum, {kFrame}), End::Returned);
        // The expected frame is the input with byte 127 alone replaced, so a store to a data byte
        // fails too.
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
    // Both flips change the same bits, so 0x24 ^ 0x24 drops out of the sum.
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
        // Registers are set by hand before run: r0 is fixed at zero, a0 carries the frame, and the
        // sentinel in ra marks where the routine's return ends the run.
        m.r[0] = before[0] = 0;
        m.r[kA0] = before[kA0] = kFrame;
        m.r[29] = before[29] = kStack;
        m.r[31] = before[31] = kSentinel;
        ASSERT_EQ(m.run(routine), End::Returned);
        u32 after[32];
        for (u32 i = 0; i < 32; ++i)
            after[i] = m.r[i];
        // Bit n of the mask stands for register n. The four allowed are v0, v1, a1 and a2; a0 is
        // not among them, so the caller may go on using its frame pointer.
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

// Zeroes the entry before filling it, so a short name is padded with NULs. The link goes in as two
// bytes because the name starts right behind it; names may have up to 22 bytes.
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
// The word read here holds the link and the name's first two characters, which the mask removes.
u32 next_of(const BiosMachine& m, u32 port, u32 e) { return m.word(entry_address(port, e) + kEntryNext) & 0xFFFF; }

// Every entry of both ports set to a marked free block, and the words around both caches
// marked, so a stray store shows.
void mark_caches(BiosMachine& m)
{
    // A freed entry has size 0 and link 0xFFFF. These have size 0x1234 and link 0x0E0E, so even an
    // entry that was free already shows if the repair touches it.
    for (u32 p = 0; p < 2; ++p)
        for (u32 e = 0; e < kEntries; ++e)
            put_entry(m, p, e, {kStateFree, 0x1234, 0x0E0E, "old"});
    m.put_word(kDirectoryCache - 4, 0xC0FFEE01);
    // entry_address(1, 15) is the first word behind the second port's cache.
    m.put_word(entry_address(1, kEntries), 0xC0FFEE02);
}

// The entries in freed must begin with the file's first block, because the test looks for the
// cleared name at freed[0]. Entries not listed have to come through unchanged.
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
    // The kinds must agree along a chain: 0x52 and 0x53 after a file in use, 0xA2 and 0xA3 after a
    // deleted one. A file of n blocks has up to n links examined, its last block's own link
    // included, but freeing follows n - 1 links. With 2 blocks and links 0 to 1 to 2, the free
    // entry 2 makes the chain bad, yet just 0 and 1 are freed. A size of one block skips the
    // examination.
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
        // Taken after the layout, so the comparison below is against what the repair was given.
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
                // Freed entries were checked above; the rest of both ports is compared byte by
                // byte, which also catches a repair made in the wrong port.
                if (p == c.port && std::find(c.freed.begin(), c.freed.end(), e) != c.freed.end())
                    continue;
                EXPECT_EQ(m.bytes(entry_address(p, e), kEntryBytes), before[p].substr(kEntryBytes * e, kEntryBytes))
                    << "port " << p << " entry " << e;
            }
        EXPECT_EQ(m.word(kDirectoryCache - 4), 0xC0FFEE01u);
        EXPECT_EQ(m.word(entry_address(1, kEntries)), 0xC0FFEE02u);
    }
}


// ---- The synchronous load and the start-up, over a card image built frame by frame ----

// A card of 1024 frames answering the driver's kernel calls at the B0 vector: a read copies
// the frame into the buffer and sets the completion word, a write copies the buffer into the
// frame. A missing card refuses; a frame can be made to end with the error flag instead.
struct FakeCard : CardImage {
    bool present = true;
    bool read_only = false;  // every write refused
    // -1 equals no frame number, so both switches are off until a test sets them.
    int error_at = -1;
    int new_card_at = -1;
    // Requests the card accepted, in order: 'R' and 'W' with the frame, 'S' for a status request
    // with 0. A refused request leaves no line.
    std::vector<std::pair<char, u32>> log;
};

// The B0 vector answered by one card per unit; B0:50h and B0:20h just return. A status
// request ends at once as its completion step ends it: the port idle, the completion word set.
void attach(BiosMachine& m, FakeCard* port0, FakeCard* port1)
{
    // The double keeps the addresses of the machine and the cards, so they must stay in place
    // while the machine runs; a null card is an empty slot. Only unit 0x10 goes to the second
    // card, other values to the first.
    Double d;
    d.action = [&m, port0, port1](CPUState* ctx) {
        const u32 t1 = ctx->gpr[9];
        // 1 means accepted and is the answer unless a branch below refuses with 0; calls this
        // double does not model also get it.
        ctx->gpr[kV0] = 1;
        if (t1 == kB0RequestStatus) {
            FakeCard* c = ctx->gpr[kA0] == 0x10 ? port1 : port0;
            if (c == nullptr || !c->present) {
                ctx->gpr[kV0] = 0;
                return;
            }
            c->log.push_back({'S', 0});
            m.put_word(kPortState + 4 * port_of(ctx->gpr[kA0]), 0);
            m.put_word(kIoDone, 1);
            return;
        }
        if (t1 != kB0ReadSector && t1 != kB0WriteSector)
            return;
        FakeCard* c = ctx->gpr[kA0] == 0x10 ? port1 : port0;
        const u32 f = ctx->gpr[kA1];
        if (c == nullptr || !c->present || f >= 1024) {
            ctx->gpr[kV0] = 0;
            return;
        }
        // Tested before the log line and the copy, so a write-protected card keeps its frames and
        // shows no 'W'.
        if (c->read_only && t1 == kB0WriteSector) {
            ctx->gpr[kV0] = 0;
            return;
        }
        c->log.push_back({t1 == kB0ReadSector ? 'R' : 'W', f});
        if (t1 == kB0ReadSector)
            m.put_bytes(ctx->gpr[kA2], c->frames[f]);
        else
            c->frames[f] = m.bytes(ctx->gpr[kA2], kFrameBytes);
        // Just one word is set: the error flag, the new-card flag 8 bytes on, or plain completion.
        // The data has been moved by then, so a write to error_at is logged and changes the frame
        // although the caller is told it failed.
        const int fi = static_cast<int>(f);
        m.put_word(fi == c->error_at ? kEventFlags : fi == c->new_card_at ? kEventFlags + 8 : kIoDone, 1);
        if (fi == c->new_card_at)
            c->new_card_at = -1;  // the driver reports a new card once
    };
    m.stand_in(kB0Vector, d);
}

// Both ports' caches and broken lists filled with a marker.
void mark_port_arrays(BiosMachine& m)
{
    // The marker is neither the 0 nor the 0xFF a failed load leaves, so an untouched byte can be
    // told from an emptied one.
    m.fill(kDirectoryCache, 2 * kPortCacheBytes, 0x5C);
    m.fill(kBrokenList, 2 * 4 * kBrokenEntries, 0x5C);
}

std::string cache_of(const BiosMachine& m, u32 port) { return m.bytes(entry_address(port, 0), kPortCacheBytes); }
std::string broken_of(const BiosMachine& m, u32 port) { return m.bytes(kBrokenList + 80 * port, 80); }

// The cache a good load leaves: each entry the first 32 bytes of its frame.
std::string cache_from(const FakeCard& c)
{
    // Holds for cards whose chains are sound; where the load repairs entries, the cache differs
    // from the frames.
    std::string s;
    for (u32 k = 0; k < kEntries; ++k)
        s += c.frames[kFirstDirectoryFrame + k].substr(0, kEntryBytes);
    return s;
}
// The list keeps one word per frame, the number of the broken sector, from 20 frames.
std::string broken_from(const FakeCard& c)
{
    std::string s;
    for (u32 k = 0; k < kBrokenEntries; ++k)
        s += c.frames[kFirstBrokenFrame + k].substr(0, 4);
    return s;
}

// Four entries are in use, 2, 5, 6 and 9. The deleted file's 11 and 12 count as free, which leaves
// 11 entries a create may take. Both chains are sound, so a load changes nothing.
FakeCard card_with_files()
{
    FakeCard c;
    c.format();
    c.dir(2, FakeCard::entry(kStateFirst, 3 * kBlockBytes, 5, "BESLUS-00000GAME"));
    c.dir(5, FakeCard::entry(kStateMiddle, 0, 6));
    c.dir(6, FakeCard::entry(kStateLast, 0, 0xFFFF));
    c.dir(9, FakeCard::entry(kStateFirst, kBlockBytes, 0xFFFF, "ONE"));
    c.dir(11, FakeCard::entry(kStateDeletedFirst, 2 * kBlockBytes, 12, "OLD"));
    c.dir(12, FakeCard::entry(0xA3, 0, 0xFFFF));
    c.broken(3, 200);
    return c;
}

TEST(CardLoadDirectory, LoadsHeaderDirectoryAndBrokenListOfEitherPort)
{
    for (u32 unit : {0x00u, 0x10u}) {
        SCOPED_TRACE(unit);
        const u32 port = unit >> 4;
        BiosMachine m;
        FakeCard card = card_with_files();
        card.frames[0][kChecksumByte] ^= 0x33;  // the header's checksum is not tested
        // Copied after the checksum is spoiled and before the load, so frame 63 is compared with
        // the header exactly as it was, bad checksum included.
        const FakeCard original = card;
        attach(m, unit == 0 ? &card : nullptr, unit == 0 ? nullptr : &card);
        mark_port_arrays(m);
        const std::string other_cache = cache_of(m, 1 - port), other_broken = broken_of(m, 1 - port);
        m.r[16] = 0x51515151;
        ASSERT_EQ(m.call(kLoadDirectory, {unit}), End::Returned);
        EXPECT_EQ(m.r[kV0], 1u);
        EXPECT_EQ(cache_of(m, port), cache_from(original));
        EXPECT_EQ(broken_of(m, port), broken_from(original));
        // Broken-list entry 3, at 4 * 3 = 12 bytes into the port's 80.
        EXPECT_EQ(m.word(kBrokenList + 80 * port + 12), 200u);
        EXPECT_EQ(cache_of(m, 1 - port), other_cache) << "only the port's half";
        EXPECT_EQ(broken_of(m, 1 - port), other_broken);
        EXPECT_EQ(card.frames[kWriteTestFrame], original.frames[0]) << "frame 63 is a copy of the header";
        // The order of traffic is part of the check: the header, the write test, then 15 directory
        // frames (1 to 15) and 20 broken-list frames (16 to 35).
        std::vector<std::pair<char, u32>> expected{{'R', 0}, {'W', kWriteTestFrame}};
        for (u32 f = 1; f <= 35; ++f)
            expected.push_back({'R', f});
        EXPECT_EQ(card.log, expected);
        EXPECT_EQ(m.r[29], kStack);
        EXPECT_EQ(m.r[16], 0x51515151u) << "s0 restored";
        EXPECT_EQ(m.word(kIoDone), 0u);
    }
}

TEST(CardLoadDirectory, RepairsChainsAndFreesUnreferencedBlocks)
{
    BiosMachine m;
    FakeCard card;
    card.format();
    // A file in use whose chain reaches a free block: both freed by the chain repair.
    card.dir(0, FakeCard::entry(kStateFirst, 2 * kBlockBytes, 1, "BROKEN"));
    card.dir(1, FakeCard::entry(kStateFree, 0, 0xFFFF));
    // A deleted file reaching a block in use: freed with it.
    card.dir(3, FakeCard::entry(kStateDeletedFirst, 2 * kBlockBytes, 4, "DEL"));
    card.dir(4, FakeCard::entry(kStateMiddle, 0, 0xFFFF));
    // A block in use that no chain reaches.
    card.dir(7, FakeCard::entry(kStateLast, 0x77, 0xFFFF, "STRAY"));
    // A block two chains reach stays.
    card.dir(8, FakeCard::entry(kStateFirst, 2 * kBlockBytes, 10, "A"));
    card.dir(9, FakeCard::entry(kStateFirst, 2 * kBlockBytes, 10, "B"));
    card.dir(10, FakeCard::entry(kStateLast, 0, 0xFFFF));
    // Links outside the directory end the chain: the further block is then unreferenced.
    card.dir(12, FakeCard::entry(kStateFirst, 3 * kBlockBytes, 15, "FAR"));
    card.dir(13, FakeCard::entry(kStateFirst, 2 * kBlockBytes, 0x8000, "NEG"));
    card.dir(14, FakeCard::entry(kStateMiddle, 0, 0xFFFF));
    attach(m, &card, nullptr);
    m.fill(kStack, 256, 0xEE);  // the caller's frame above the load's own
    ASSERT_EQ(m.call(kLoadDirectory, {0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    // 0 and 1 go through the chain repair, and so do 3 and 4. 7 and 14 are in use but reached by
    // no file, so they are freed as unreferenced.
    for (u32 e : {0u, 1u, 3u, 4u, 7u, 14u}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(state_of(m, 0, e), kStateFree);
        EXPECT_EQ(size_of(m, 0, e), 0u);
        EXPECT_EQ(next_of(m, 0, e), 0xFFFFu);
    }
    EXPECT_EQ(m.bytes(entry_address(0, 0) + kEntryName, 1), std::string(1, '\0'));
    EXPECT_EQ(m.bytes(entry_address(0, 7) + kEntryName, 5), "STRAY") << "step 10 keeps the name";
    // 8 and 9 share block 10, and being reached is enough to keep it. 12 and 13 keep their size
    // and link although their chains leave the directory at once.
    for (u32 e : {8u, 9u, 10u, 12u, 13u}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(m.bytes(entry_address(0, e), kEntryBytes), card.frames[kFirstDirectoryFrame + e].substr(0, kEntryBytes));
    }
    EXPECT_EQ(m.bytes(kStack, 256), std::string(256, '\xEE')) << "no counter outside the load's frame";
}

struct FailCase {
    const char* what;
    std::function<void(FakeCard&)> spoil;
    // An empty list means the card accepted no request at all.
    std::vector<std::pair<char, u32>> last_read;  // the log's last entry
};

TEST(CardLoadDirectory, AnyFailedFrameEmptiesThePort)
{
    // Byte 40 of frame 9 lies outside the 32 bytes that are cached, yet the checksum covers it and
    // the load fails. The header has no checksum test, so its first letter is spoiled instead.
    // Frame 35 is the last one read: even there a failure throws away everything loaded before it.
    const FailCase cases[] = {
        {"no card", [](FakeCard& c) { c.present = false; }, {}},
        {"header read ends in an error", [](FakeCard& c) { c.error_at = 0; }, {{'R', 0}}},
        {"unformatted, no auto-format", [](FakeCard& c) { c.frames[0][0] = 'X'; }, {{'R', 0}}},
        {"directory frame 9 with a bad checksum", [](FakeCard& c) { c.frames[9][40] ^= 1; }, {{'R', 9}}},
        {"broken-list frame 20 ends in an error", [](FakeCard& c) { c.error_at = 20; }, {{'R', 20}}},
        {"last broken-list frame with a bad checksum", [](FakeCard& c) { c.frames[35][kChecksumByte] ^= 4; },
         {{'R', 35}}},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        FakeCard card = card_with_files();
        c.spoil(card);
        attach(m, &card, nullptr);
        mark_port_arrays(m);
        const std::string other = cache_of(m, 1);
        ASSERT_EQ(m.call(kLoadDirectory, {0}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(cache_of(m, 0), std::string(kPortCacheBytes, '\0')) << "state word 0: neither free nor in use";
        EXPECT_EQ(broken_of(m, 0), std::string(80, '\xFF'));
        EXPECT_EQ(cache_of(m, 1), other);
        if (c.last_read.empty())
            EXPECT_TRUE(card.log.empty());
        else {
            ASSERT_FALSE(card.log.empty());
            EXPECT_EQ(card.log.back(), c.last_read[0]) << "nothing read after the failure";
        }
        // The four flags are consecutive words; one left set could be taken for the end of the
        // next request.
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(m.word(kEventFlags + 4 * i), 0u) << "flags reset by the wait";
        EXPECT_EQ(m.r[29], kStack);
    }
}

TEST(CardLoadDirectory, UnformattedCardWithAutoFormatEndsInTheFormat)
{
    for (bool writable : {false, true}) {
        SCOPED_TRACE(writable);
        BiosMachine m;
        FakeCard card = card_with_files();
        card.frames[0] = std::string(kFrameBytes, '\0');
        card.read_only = !writable;
        attach(m, nullptr, &card);
        m.put_word(kAutoFormat, 1);
        // s0 and s5 must survive although the routine ends in a jump to the format instead of a
        // return of its own.
        m.r[16] = 0x16161616;
        m.r[21] = 0x21212121;
        ASSERT_EQ(m.call(kLoadDirectory, {0x10}), End::Returned);
        EXPECT_EQ(m.r[kV0], writable ? 1u : 0u) << "the format's result is the caller's";
        // The recorded stack pointer and return address are those at the format's entry. Both
        // being the test's own shows that the load jumps there and the format returns straight to
        // the caller.
        const auto formats = m.calls_to(kCardFormat);
        ASSERT_EQ(formats.size(), 1u);
        EXPECT_EQ(formats[0].a[0], 0x10u);
        EXPECT_EQ(formats[0].sp, kStack) << "the load's frame released before the format";
        EXPECT_EQ(formats[0].ra, kSentinel) << "and the caller's ra";
        EXPECT_EQ(m.r[16], 0x16161616u);
        EXPECT_EQ(m.r[21], 0x21212121u);
        EXPECT_EQ(m.r[29], kStack);
        ASSERT_FALSE(card.log.empty());
        EXPECT_EQ(card.log[0], (std::pair<char, u32>{'R', 0}));
        if (writable) {
            FakeCard fresh;
            fresh.format();
            // The header, 15 directory frames and 20 broken-list frames must equal a freshly
            // formatted card's.
            for (u32 f = 0; f < 36; ++f)
                EXPECT_EQ(card.frames[f], fresh.frames[f]) << "frame " << f;
            EXPECT_EQ(card.log.size(), 37u) << "the header read, then 36 frames written";
        }
    }
}

TEST(CardFsInit, ResetsBothPortsAndLoadsBothCards)
{
    BiosMachine m;
    FakeCard card = card_with_files();
    attach(m, &card, nullptr);  // the second slot is empty
    // Both ports start out busy and auto-format on, so the zeros expected below can only come from
    // the start-up.
    m.put_word(kPortState, 4);
    m.put_word(kPortState + 4, 2);
    m.put_word(kAutoFormat, 1);
    m.put_word(kIoDone, 1);
    mark_port_arrays(m);
    ASSERT_EQ(m.call(kFsInit), End::Returned);
    // The result says nothing about the loads: it is 0 here with one of the two cards missing.
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kPortState), 0u);
    EXPECT_EQ(m.word(kPortState + 4), 0u);
    EXPECT_EQ(m.word(kAutoFormat), 0u);
    EXPECT_EQ(cache_of(m, 0), cache_from(card));
    EXPECT_EQ(broken_of(m, 0), broken_from(card));
    EXPECT_EQ(cache_of(m, 1), std::string(kPortCacheBytes, '\0')) << "the empty slot's load failed";
    EXPECT_EQ(broken_of(m, 1), std::string(80, '\xFF'));
    const auto loads = m.calls_to(kLoadDirectory);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].a[0], 0x00u);
    EXPECT_EQ(loads[1].a[0], 0x10u);
    EXPECT_EQ(m.r[29], kStack);
}

TEST(CardFsInit, FreesBothCachesWithNextMinusOneBeforeLoading)
{
    BiosMachine m;
    attach(m, nullptr, nullptr);
    mark_port_arrays(m);
    // With the load replaced, the caches keep what the start-up itself wrote; the real load would
    // have overwritten it.
    m.stand_in(kLoadDirectory, returning_v0(1));
    ASSERT_EQ(m.call(kFsInit), End::Returned);
    for (u32 p = 0; p < 2; ++p)
        for (u32 e = 0; e < kEntries; ++e)
            EXPECT_EQ(m.bytes(entry_address(p, e), kEntryBytes), FakeCard::entry(kStateFree, 0, 0xFFFF))
                << "port " << p << " entry " << e;
    EXPECT_EQ(m.calls_to(kCardReset).size(), 1u);
}


// ---- Open and create ----

constexpr u32 kDescriptor = 0x80120000;
constexpr u32 kName = 0x80120100;

// What the directory write-back put on the card: the directory frames written, in order,
// and the passes (each ends with a status request).
struct WriterLog {
    std::vector<u32> frames;
    u32 passes = 0;
};

// Frames 1 to 15 alone are taken, which keeps the load's write test at frame 63 out of the list.
WriterLog writes_of(const FakeCard& card)
{
    WriterLog log;
    for (const auto& [kind, f] : card.log) {
        if (kind == 'W' && f >= kFirstDirectoryFrame && f < kFirstDirectoryFrame + kEntries)
            log.frames.push_back(f);
        if (kind == 'S')
            ++log.passes;
    }
    return log;
}

void find_modes(BiosMachine& m)
{
    // Static so that the lambda needs no capture; each call sets it to 7, a mode the search tests
    // do not use, so an open that set no mode would not get 0 by chance.
    static u32 mode;
    mode = 7;
    Double d;
    d.action = [](CPUState* ctx) {
        // Setting stores a0; any other C0 function just reads. Both answer with the mode now in
        // force.
        if (ctx->gpr[9] == kC0SetFindMode)
            mode = ctx->gpr[kA0];
        ctx->gpr[kV0] = mode;
    };
    m.stand_in(kC0Vector, d);
}

struct Opened {
    u32 result, error, size, start, position;
};

Opened open_file(BiosMachine& m, u32 unit, const std::string& name, u32 mode)
{
    // 0xCC marks fields the open does not write; the unit goes in after the fill because the open
    // reads it.
    m.fill(kDescriptor, 64, 0xCC);
    m.put_word(kDescriptor + kFdUnit, unit);
    m.put_text(kName, name);
    EXPECT_EQ(m.call(kCardOpen, {kDescriptor, kName, mode}), End::Returned);
    EXPECT_EQ(m.r[29], kStack);
    return {m.r[kV0], m.word(kDescriptor + kFdError), m.word(kDescriptor + kFdSize), m.word(kDescriptor + kFdStart),
            m.word(kDescriptor + kFdPosition)};
}

// A machine with the card loaded into the port's cache.
struct OpenRig {
    BiosMachine m;
    FakeCard card = card_with_files();
    // The card is a member because the attached double points to it; a copy of the rig would still
    // use the original's machine and card. The log is cleared so that a test sees the open's
    // traffic alone.
    explicit OpenRig(u32 unit = 0)
    {
        attach(m, unit == 0 ? &card : nullptr, unit == 0 ? nullptr : &card);
        find_modes(m);
        EXPECT_EQ(m.call(kLoadDirectory, {unit}), End::Returned);
        EXPECT_EQ(m.r[kV0], 1u);
        card.log.clear();
    }
    WriterLog writes() const { return writes_of(card); }
};

TEST(CardOpen, OpensAnExistingFileAfterCheckingTheHeader)
{
    OpenRig rig(0x10);
    const Opened o = open_file(rig.m, 0x10, "BESLUS-00000GAME", 0);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.error, 0u);
    // The start is the first entry's index, not a sector number.
    EXPECT_EQ(o.start, 2u);
    EXPECT_EQ(o.position, 0u);
    EXPECT_EQ(o.size, 3 * kBlockBytes);
    EXPECT_EQ(rig.card.log, (std::vector<std::pair<char, u32>>{{'R', 0}})) << "only the header is read";

    const Opened wrong_case = open_file(rig.m, 0x10, "beslus-00000game", 0);
    EXPECT_EQ(wrong_case.result, 1u);
    EXPECT_EQ(wrong_case.error, kErrNoFile);
    EXPECT_EQ(open_file(rig.m, 0x10, "OLD", 0).error, kErrNoFile) << "a deleted file is not opened";
}

TEST(CardOpen, CreateChainsFreeBlocksAndWritesFurtherBlocksFirst)
{
    OpenRig rig;
    // Free entries 2, 5, 6 and 9 only (5 being a deleted file's block).
    for (u32 e = 0; e < kEntries; ++e)
        put_entry(rig.m, 0, e, {kStateMiddle, 0, 0xFFFF, ""});
    put_entry(rig.m, 0, 2, {kStateFree, 0, 0xFFFF, ""});
    put_entry(rig.m, 0, 5, {kStateDeletedFirst, 0x4000, 0xFFFF, "DELETED"});
    // Size, link and name are leftovers of a deleted file, there to show which of them the create
    // replaces.
    put_entry(rig.m, 0, 6, {0xA3, 0x11, 0x0003, "TAIL"});
    put_entry(rig.m, 0, 9, {kStateFree, 0, 0xFFFF, ""});
    const std::string tail_before = rig.m.bytes(entry_address(0, 6), kEntryBytes);
    // The block count sits in the mode's upper half: 3 << 16 asks for three blocks, and the create
    // takes the lowest free entries 2, 5 and 6.
    const Opened o = open_file(rig.m, 0, "NEWSAVE", kModeCreate | (3u << 16));
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.error, 0u);
    EXPECT_EQ(o.start, 2u);
    EXPECT_EQ(o.size, 3 * kBlockBytes);
    EXPECT_EQ(state_of(rig.m, 0, 2), kStateFirst);
    EXPECT_EQ(size_of(rig.m, 0, 2), 24576u);
    EXPECT_EQ(next_of(rig.m, 0, 2), 5u);
    EXPECT_EQ(rig.m.bytes(entry_address(0, 2) + kEntryName, 20), std::string("NEWSAVE") + std::string(13, '\0'));
    EXPECT_EQ(state_of(rig.m, 0, 5), kStateMiddle);
    EXPECT_EQ(next_of(rig.m, 0, 5), 6u);
    EXPECT_EQ(rig.m.bytes(entry_address(0, 5) + kEntryName, 7), "DELETED") << "a further block keeps its name";
    // A further block gets a new state and link; its size and name are not touched.
    EXPECT_EQ(size_of(rig.m, 0, 5), 0x4000u);
    EXPECT_EQ(state_of(rig.m, 0, 6), kStateLast);
    EXPECT_EQ(next_of(rig.m, 0, 6), 0xFFFFu);
    EXPECT_EQ(rig.m.bytes(entry_address(0, 6) + 10, 22), tail_before.substr(10, 22));
    EXPECT_EQ(state_of(rig.m, 0, 9), kStateFree) << "one block more than needed stays free";
    // Entries 5 and 6 go out as frames 6 and 7. Entry 2, in frame 3, follows them, so a create
    // that stops early leaves no file with missing blocks on the card.
    EXPECT_EQ(rig.writes().frames, (std::vector<u32>{6, 7, 3})) << "the visible frame last";
    EXPECT_EQ(rig.card.frames[3].substr(0, kEntryBytes), rig.m.bytes(entry_address(0, 2), kEntryBytes));
    // The new file opens afterwards.
    const Opened again = open_file(rig.m, 0, "NEWSAVE", 0);
    EXPECT_EQ(again.result, 0u);
    EXPECT_EQ(again.start, 2u);
}

TEST(CardOpen, CreateOfOneBlockAndLongNames)
{
    OpenRig rig;
    const std::string long_name = "BASLUS-01234ABCDEFGHIJKLMN";  // 26 characters
    // Bytes 30 and 31 end the entry, behind the 20 characters a name may fill.
    rig.m.put_bytes(entry_address(0, 0) + 30, "\x5A\x5B");
    const Opened o = open_file(rig.m, 0, long_name, kModeCreate | (1u << 16));
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.start, 0u);
    EXPECT_EQ(o.size, kBlockBytes);
    EXPECT_EQ(state_of(rig.m, 0, 0), kStateFirst);
    EXPECT_EQ(next_of(rig.m, 0, 0), 0xFFFFu);
    EXPECT_EQ(rig.m.bytes(entry_address(0, 0) + kEntryName, 22), long_name.substr(0, 20) + "\x5A\x5B")
        << "20 characters, no NUL, bytes 30 and 31 untouched";
    EXPECT_EQ(rig.writes().frames, (std::vector<u32>{1}));
    // The first pass runs even though a one-block file has no further block for it to write.
    EXPECT_EQ(rig.writes().passes, 2u);
}

TEST(CardOpen, RefusedCreatesChangeNothing)
{
    struct Case {
        const char* what;
        std::string name;
        u32 blocks;
        u32 error;
    };
    const Case cases[] = {
        {"more blocks than are free", "BIG", 12, kErrNoRoom},  // 11 free: 15 - 4 in use
        {"16 blocks", "HUGE", 16, kErrNoRoom},
        {"the name exists", "ONE", 1, kErrExists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRig rig;
        const std::string before = cache_of(rig.m, 0);
        const Opened o = open_file(rig.m, 0, c.name, kModeCreate | (c.blocks << 16));
        EXPECT_EQ(o.result, 1u);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(cache_of(rig.m, 0), before);
        EXPECT_EQ(rig.writes().passes, 0u);
    }
    OpenRig rig;
    // 11 is the largest count that passes; the table's 12 is the smallest that fails.
    EXPECT_EQ(open_file(rig.m, 0, "ELEVEN", kModeCreate | (11u << 16)).result, 0u) << "exactly the free count";
}

// A create of 0 blocks takes one free entry, a file of size 0 in one block; on a card with
// no free entry it is refused for want of room and nothing changes.
TEST(CardOpen, CreateOfZeroBlocks)
{
    {
        OpenRig rig;
        // No count in the upper half of the mode means 0 blocks.
        const Opened o = open_file(rig.m, 0, "EMPTY", kModeCreate);
        EXPECT_EQ(o.result, 0u);
        EXPECT_EQ(o.error, 0u);
        EXPECT_EQ(o.start, 0u) << "the first free entry";
        EXPECT_EQ(o.size, 0u);
        EXPECT_EQ(state_of(rig.m, 0, 0), kStateFirst);
        EXPECT_EQ(size_of(rig.m, 0, 0), 0u);
        EXPECT_EQ(next_of(rig.m, 0, 0), 0xFFFFu);
        EXPECT_EQ(rig.m.bytes(entry_address(0, 0) + kEntryName, 6), std::string("EMPTY\0", 6));
        EXPECT_EQ(rig.writes().frames, (std::vector<u32>{1}));
        EXPECT_EQ(open_file(rig.m, 0, "EMPTY", 0).result, 0u) << "the file opens afterwards";
    }
    OpenRig rig;
    // All 15 entries are in use, without any first block, so the name search fails and the refusal
    // comes from the lack of room.
    for (u32 e = 0; e < kEntries; ++e)
        put_entry(rig.m, 0, e, {kStateMiddle, 0, 0xFFFF, ""});
    const std::string before = cache_of(rig.m, 0);
    const Opened o = open_file(rig.m, 0, "EMPTY", kModeCreate);
    EXPECT_EQ(o.result, 1u);
    EXPECT_EQ(o.error, kErrNoRoom);
    EXPECT_EQ(cache_of(rig.m, 0), before);
    EXPECT_EQ(rig.writes().passes, 0u);
}

TEST(CardOpen, FailedWriteBackReleasesTheNewBlocks)
{
    OpenRig rig;
    // The two blocks take entries 0 and 1, so the further block is entry 1 in frame 2.
    rig.card.error_at = 2;  // the further block's frame, written first
    const std::string first_frame = rig.card.frames[1];
    const Opened o = open_file(rig.m, 0, "NEWSAVE", kModeCreate | (2u << 16));
    EXPECT_EQ(rig.writes().frames, (std::vector<u32>{2})) << "the first pass stops; the second never runs";
    EXPECT_EQ(rig.card.frames[1], first_frame) << "the file never became visible on the card";
    EXPECT_EQ(o.result, 1u);
    EXPECT_EQ(o.error, kErrBusy);
    // Both entries go back to free with size 0 and no link, as if not taken.
    for (u32 e : {0u, 1u}) {
        EXPECT_EQ(state_of(rig.m, 0, e), kStateFree);
        EXPECT_EQ(size_of(rig.m, 0, e), 0u);
        EXPECT_EQ(next_of(rig.m, 0, e), 0xFFFFu);
    }
    EXPECT_EQ(state_of(rig.m, 0, 2), kStateFirst) << "the files already there stay";
}

TEST(CardOpen, BusyPortMissingCardAndSkippedCheck)
{
    {
        OpenRig rig;
        // 4 is a non-idle state; the open must give up before it sends the card anything.
        rig.m.put_word(kPortState, 4);
        const Opened o = open_file(rig.m, 0, "ONE", 0);
        EXPECT_EQ(o.result, 1u);
        EXPECT_EQ(o.error, kErrBusy);
        EXPECT_TRUE(rig.card.log.empty());
    }
    {
        OpenRig rig;
        rig.card.present = false;
        const Opened o = open_file(rig.m, 0, "ONE", 0);
        EXPECT_EQ(o.error, kErrBusy);
        EXPECT_EQ(cache_of(rig.m, 0), std::string(kPortCacheBytes, '\0')) << "the port's directory emptied";
        EXPECT_EQ(broken_of(rig.m, 0), std::string(80, '\xFF'));
        // Without the header check the open searches the emptied cache, so the error is no file,
        // not busy.
        EXPECT_EQ(open_file(rig.m, 0, "ONE", kModeNoCheck).error, kErrNoFile);
    }
    {
        OpenRig rig;
        rig.card.frames[0][0] = 'X';  // swapped for an unformatted card
        EXPECT_EQ(open_file(rig.m, 0, "ONE", 0).error, kErrBusy);
        // Unlike a missing card, one without a header leaves the cached directory in place, so the
        // unchecked open still finds entry 9.
        const Opened o = open_file(rig.m, 0, "ONE", kModeNoCheck);
        EXPECT_EQ(o.result, 0u) << "the cached directory is used unchecked";
        EXPECT_EQ(o.start, 9u);
    }
}

TEST(CardCheckHeader, AnswersByHowTheHeaderReadEnded)
{
    struct Case {
        const char* what;
        std::function<void(FakeCard&, BiosMachine&)> setup;
        // Compared only as zero or not zero; the routine's exact non-zero result is left open.
        u32 expected;
        u32 loads, formats;
    };
    // The new-card flag is reported once, so the load that follows can read the header normally. A
    // missing header fails, or with auto-format on leads to a format, without a load in either
    // case.
    const Case cases[] = {
        {"header", [](FakeCard&, BiosMachine&) {}, 1, 0, 0},
        {"new card: loaded again", [](FakeCard& c, BiosMachine&) { c.new_card_at = 0; }, 1, 1, 0},
        {"error", [](FakeCard& c, BiosMachine&) { c.error_at = 0; }, 0, 0, 0},
        {"no header, auto-format off", [](FakeCard& c, BiosMachine&) { c.frames[0][1] = 'D'; }, 0, 0, 0},
        {"no header, auto-format on",
         [](FakeCard& c, BiosMachine& m) {
             c.frames[0][1] = 'D';
             m.put_word(kAutoFormat, 1);
         },
         1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        FakeCard card = card_with_files();
        c.setup(card, m);
        attach(m, nullptr, &card);
        m.r[18] = 0x18181818;
        ASSERT_EQ(m.call(kCheckHeader, {0x10}), End::Returned);
        EXPECT_EQ(m.r[kV0] != 0, c.expected != 0);
        EXPECT_EQ(m.calls_to(kLoadDirectory).size(), c.loads);
        EXPECT_EQ(m.calls_to(kCardFormat).size(), c.formats);
        if (c.formats != 0) {
            EXPECT_EQ(card.frames[0].substr(0, 3), std::string("MC\0", 3)) << "the card formatted";
        }
        EXPECT_EQ(m.r[18], 0x18181818u);
        EXPECT_EQ(m.r[29], kStack);
    }
}

TEST(CardSetAutoFormat, ReturnsTheEarlierValue)
{
    BiosMachine m;
    m.put_word(kAutoFormat, 0);
    // The set works as an exchange: 1 goes in and the 0 from before comes out, then 0 goes in and
    // the 1 comes out.
    ASSERT_EQ(m.call(kSetAutoFormat, {1}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    ASSERT_EQ(m.call(kSetAutoFormat, {0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(m.word(kAutoFormat), 0u);
}

} // namespace
