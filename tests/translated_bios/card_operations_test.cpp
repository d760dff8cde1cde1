// The memory-card file system over card files on disk (card images built frame by frame):
// the format and the broken-sector relocation, the directory write pass with its status
// request, the I/O-end handler with the read, write and closing steps of asynchronous
// transfers, the asynchronous load, the driver's error, time-out and new-card reports, the
// close and format operations (also called from a guest program as the device layer calls
// them), and the traps. After each run the card file is read back frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/card_rig.h"
#include "translated_bios/card_fs_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cardfs;
using Report = CardRig::Report;
using Request = CardRig::Request;
using Event = CardRig::Event;

// These are indices into m.r: register 2 carries a routine's result back, and register 28 is the
// global pointer, which must be loaded before a guest program runs.
constexpr u32 kV0 = 2, kGp = 28;
// Scratch addresses in guest RAM, spaced so that a 128-byte data frame, a 64-byte descriptor and
// the row of mark words never overlap.
constexpr u32 kData = 0x80100000;
constexpr u32 kDescriptor = 0x80120000;
constexpr u32 kName = 0x80120100;
constexpr u32 kMarks = 0x80120200;

// The bytes of a word in the guest's little-endian order, low byte first: 200 becomes C8 00 00 00.
std::string word_bytes(u32 w)
{
    std::string s(4, '\0');
    for (u32 i = 0; i < 4; ++i)
        s[i] = static_cast<char>(w >> (8 * i));
    return s;
}

// The seed is multiplied by 7 and cut to a byte, so seeds that differ by a multiple of 256 give
// the same frame: pattern(0) equals pattern(256). A test that wants to tell old data from new must
// pick seeds that differ modulo 256, as 5000 (136) does from 200.
std::string pattern(u32 seed)
{
    std::string s(kFrameBytes, '\0');
    for (u32 i = 0; i < kFrameBytes; ++i)
        s[i] = static_cast<char>((i * 29 + seed * 7 + 1) & 0xFF);
    return s;
}

// A card whose every frame holds a pattern (nothing of the frame format).
CardImage patterned_card()
{
    // Frame 0 becomes pattern(0), which begins 01 1E instead of the letters MC, so a load treats
    // this card as unformatted.
    CardImage c;
    for (u32 f = 0; f < 1024; ++f)
        c.frames[f] = pattern(f);
    return c;
}

// A formatted card with a three-block file (blocks 3, 6, 7), a one-block file, a deleted
// two-block file and one broken sector (frame 200 replaced by frame 36 + 2), and data in
// the files' sectors.
CardImage card_with_files()
{
    CardImage c;
    // The format comes first because the directory and list frames set below replace some of the
    // frames it lays down.
    c.format();
    // Entry k describes block k + 1, so the chain of entries 2, 5, 6 stands for blocks 3, 6, 7.
    // The third value is the link to the next entry, and 0xFFFF ends a chain.
    c.dir(2, CardImage::entry(kStateFirst, 3 * kBlockBytes, 5, "BESLUS-00000GAME"));
    c.dir(5, CardImage::entry(kStateMiddle, 0, 6));
    c.dir(6, CardImage::entry(kStateLast, 0, 0xFFFF));
    c.dir(9, CardImage::entry(kStateFirst, kBlockBytes, 0xFFFF, "ONE"));
    c.dir(11, CardImage::entry(kStateDeletedFirst, 2 * kBlockBytes, 12, "OLD"));
    c.dir(12, CardImage::entry(0xA3, 0, 0xFFFF));
    // Frame 200 is 64 * 3 + 8, sector 8 of block 3, so it lies inside the three-block file and a
    // transfer there has to go through the list.
    c.broken(2, 200);
    // Starting at 64 keeps the data out of block 0, where the header, directory, list and
    // replacement frames live.
    for (u32 f = 64; f < 1024; ++f)
        c.frames[f] = pattern(f);
    c.frames[38] = pattern(5000);  // the replacement of frame 200
    return c;
}

// The first 32 bytes of each directory frame, as a load leaves them in the cache.
std::string cache_from(const CardImage& c)
{
    std::string s;
    // The entries are joined without gaps, so the string can be compared directly with one port's
    // whole cache in guest RAM.
    for (u32 k = 0; k < kEntries; ++k)
        s += c.frames[kFirstDirectoryFrame + k].substr(0, kEntryBytes);
    return s;
}

std::string cache_of(const BiosMachine& m, u32 port) { return m.bytes(entry_address(port, 0), kPortCacheBytes); }
// One port's list is 20 words of 4 bytes, hence 80 bytes, and port 1's list follows directly after
// port 0's.
std::string list_of(const BiosMachine& m, u32 port) { return m.bytes(kBrokenList + 80 * port, 80); }

// Fills the cache, the list and the frame buffer of both ports with a byte that neither a format
// nor a load leaves there throughout, so a later comparison shows whether a routine wrote its own
// port's arrays and kept off the other's. It has to run before any snapshot taken with cache_of or
// list_of.
void mark_port_arrays(BiosMachine& m)
{
    m.fill(kDirectoryCache, 2 * kPortCacheBytes, 0x5C);
    m.fill(kBrokenList, 2 * 4 * kBrokenEntries, 0x5C);
    m.fill(kFrameBuffer, 2 * kFrameBytes, 0x5C);
}

// The frames a format writes, from the frame format itself.
std::string formatted_frame(u32 f)
{
    // The expected frame comes from the test's own image builder and not from the guest routine,
    // so the comparison does not check the routine against itself.
    CardImage c;
    c.format();
    return c.frames[f];
}

// ---- Format ----

TEST(CardFormat, WritesHeaderDirectoryAndListOfEitherPortFrameByFrame)
{
    for (u32 unit : {0x00u, 0x10u}) {
        SCOPED_TRACE(unit);
        // Units are 0x00 and 0x10, so the upper digit is the port: 0x10 >> 4 is 1.
        const u32 port = unit >> 4;
        BiosMachine m;
        const CardImage before = patterned_card();
        // The card sits in the tested port alone, so a write to the wrong unit cannot pass as a
        // correct one.
        CardRig rig(m, port == 0 ? &before : nullptr, port == 1 ? &before : nullptr);
        mark_port_arrays(m);
        const std::string other_cache = cache_of(m, 1 - port);
        const std::string other_list = list_of(m, 1 - port);
        ASSERT_EQ(m.call(kCardFormat, {unit}), End::Returned);
        EXPECT_EQ(m.r[kV0], 1u);
        for (u32 f = 0; f < 36; ++f)
            EXPECT_EQ(rig.frame(unit, f), formatted_frame(f)) << "frame " << f;
        EXPECT_EQ(rig.frame(unit, 0).substr(0, 2), "MC");
        // The checksum is the XOR of the bytes before it. Just the two letters are non-zero in the
        // header, and 0x4D ^ 0x43 is 0x0E.
        EXPECT_EQ(static_cast<u8>(rig.frame(unit, 0)[kChecksumByte]), 0x0Eu);
        // Frame 17 is a free list entry. The length of 10 is given explicitly because the text
        // holds zero bytes, at which a plain C string would end.
        EXPECT_EQ(rig.frame(unit, 17).substr(0, 10), std::string("\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF", 10));
        EXPECT_EQ(rig.image(unit).substr(36 * kFrameBytes), before.image().substr(36 * kFrameBytes))
            << "frames 36-1023 are not the format's";
        CardImage fresh;
        fresh.format();
        EXPECT_EQ(cache_of(m, port), cache_from(fresh));
        EXPECT_EQ(list_of(m, port), std::string(80, '\xFF'));
        EXPECT_EQ(cache_of(m, 1 - port), other_cache);
        EXPECT_EQ(list_of(m, 1 - port), other_list);
        // The 36 writes are one header, 15 directory frames and 20 list frames, in ascending
        // order.
        ASSERT_EQ(rig.requests.size(), 36u);
        for (u32 f = 0; f < 36; ++f)
            EXPECT_EQ(rig.requests[f], (Request{'W', unit, f}));
        // Register 29 is the stack pointer, which the routine must hand back as it received it.
        EXPECT_EQ(m.r[29], kStack);
    }
}

// A frame the card reports failed ends the format with 0 as a write that does not start
// does: the frames after it are not written, and the card keeps its old content there.
TEST(CardFormat, StopsAtTheFirstFrameThatIsNotWritten)
{
    struct Case {
        u32 frame;
        CardRig::Report report;
    };
    // The cases cover the three regions of the format: the header (frame 0), the directory (5 and
    // 12) and the broken-sector list (20), with both kinds of failure report.
    for (const Case c : {Case{0, CardRig::Report::Error}, Case{5, CardRig::Report::Error},
                         Case{12, CardRig::Report::Timeout}, Case{20, CardRig::Report::Error}}) {
        SCOPED_TRACE(c.frame);
        BiosMachine m;
        const CardImage before = patterned_card();
        CardRig rig(m, &before, nullptr);
        rig.fail(0, c.frame, c.report);
        ASSERT_EQ(m.call(kCardFormat, {0}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        // The failed write itself was asked for, so a failure at frame 5 leaves six requests, for
        // frames 0 to 5.
        ASSERT_EQ(rig.requests.size(), c.frame + 1) << "no write after the failed one";
        for (u32 f = 0; f < 36; ++f)
            EXPECT_EQ(rig.frame(0, f), f < c.frame ? formatted_frame(f) : before.frames[f]) << "frame " << f;
        // Each of the four event flags must be back at 0, or the next wait would see a report that
        // belongs to this operation.
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(m.word(kEventFlags + 4 * i), 0u) << "the waits reset the flags";
    }
    {
        BiosMachine m;
        const CardImage before = patterned_card();
        CardRig rig(m, &before, nullptr);
        // A refused transfer never starts, unlike one that starts and then reports a failure. The
        // rig does not record it, so the request list stays empty below.
        rig.refuse(0, true);
        mark_port_arrays(m);
        const std::string cache = cache_of(m, 0);
        ASSERT_EQ(m.call(kCardFormat, {0}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(cache_of(m, 0), cache) << "the header's write failed before the cache changed";
        EXPECT_TRUE(rig.requests.empty());
    }
}

// ---- Relocation ----

struct Relocation {
    // The declaration order matters: members are built in this order, and the rig is constructed
    // from the machine and the address of the card, so both must come before it.
    BiosMachine m;
    CardImage card;
    CardRig rig;
    Relocation() : card(formatted_with_data()), rig(m, &card, nullptr)
    {
        // The load fills the broken-sector list in guest RAM, which relocation searches for a free
        // entry. Its requests are then dropped so that a test sees just those of the relocation.
        EXPECT_EQ(m.call(kLoadDirectory, {0}), End::Returned);
        rig.requests.clear();
    }
    static CardImage formatted_with_data()
    {
        CardImage c = patterned_card();
        c.format();
        return c;
    }
    // Puts the sector's data at kData, calls the routine for unit 0 and returns its result, 1 for
    // a sector that was relocated and recorded and 0 for a failure.
    u32 relocate(u32 frame, u32 seed)
    {
        m.put_bytes(kData, pattern(seed));
        EXPECT_EQ(m.call(kRelocateSector, {0, frame, kData}), End::Returned);
        EXPECT_EQ(m.r[29], kStack);
        return m.r[kV0];
    }
    // The list frame expected for a relocated sector. For 777, which is 0x309, it begins 09 03 00
    // 00 and its checksum is 09 ^ 03 = 0A.
    std::string list_frame(u32 sector)
    {
        CardImage c;
        c.set(0, word_bytes(sector));
        return c.frames[0];
    }
};

TEST(CardRelocateSector, TakesTheFirstFreeEntryAndRecordsIt)
{
    Relocation r;
    EXPECT_EQ(r.relocate(200, 1), 1u);
    EXPECT_EQ(r.relocate(777, 2), 1u);
    // Entry k pairs list frame 16 + k with replacement frame 36 + k. The data goes out before the
    // list frame that points at it, so a replacement that fails never has its list frame written.
    EXPECT_EQ(r.rig.requests, (std::vector<Request>{{'W', 0, 36}, {'W', 0, 16}, {'W', 0, 37}, {'W', 0, 17}}));
    EXPECT_EQ(r.rig.frame(0, 36), pattern(1));
    EXPECT_EQ(r.rig.frame(0, 37), pattern(2));
    EXPECT_EQ(r.rig.frame(0, 16), r.list_frame(200)) << "word 0 the sector, zeros, the checksum";
    EXPECT_EQ(r.rig.frame(0, 17), r.list_frame(777));
    EXPECT_EQ(r.m.word(kBrokenList), 200u);
    EXPECT_EQ(r.m.word(kBrokenList + 4), 777u);
    // The next entry is still free, which is what the following relocation would look for.
    EXPECT_EQ(r.m.word(kBrokenList + 8), 0xFFFFFFFFu);
    // A load from the card brings the same list back.
    r.m.fill(kBrokenList, 80, 0);
    ASSERT_EQ(r.m.call(kLoadDirectory, {0}), End::Returned);
    EXPECT_EQ(r.m.word(kBrokenList), 200u);
    EXPECT_EQ(r.m.word(kBrokenList + 4), 777u);
}

TEST(CardRelocateSector, FailedReplacementReservesItsEntryAndTriesTheNext)
{
    Relocation r;
    r.rig.fail(0, 36, Report::Error);
    EXPECT_EQ(r.relocate(300, 3), 1u);
    EXPECT_EQ(r.rig.requests, (std::vector<Request>{{'W', 0, 36}, {'W', 0, 37}, {'W', 0, 17}}));
    // 0xFFFFFFFE is neither the free mark 0xFFFFFFFF nor a card sector, so later searches pass the
    // entry by and no transfer matches it.
    EXPECT_EQ(r.m.word(kBrokenList), 0xFFFFFFFEu) << "reserved until the list is loaded again";
    EXPECT_EQ(r.m.word(kBrokenList + 4), 300u);
    EXPECT_EQ(r.rig.frame(0, 37), pattern(3));
    EXPECT_EQ(r.rig.frame(0, 17), r.list_frame(300));
    // The reservation lives in guest RAM alone; the card still shows entry 0 as free.
    EXPECT_EQ(r.rig.frame(0, 16), formatted_frame(16)) << "entry 0's frame untouched";
}

TEST(CardRelocateSector, GivesUpWithoutAFreeEntryOrWhenTheListFrameFails)
{
    {
        Relocation r;
        // Sectors 100 to 119 occupy the 20 entries, so the search finds no word equal to
        // 0xFFFFFFFF.
        for (u32 k = 0; k < kBrokenEntries; ++k)
            r.m.put_word(kBrokenList + 4 * k, 100 + k);
        EXPECT_EQ(r.relocate(400, 4), 0u);
        EXPECT_TRUE(r.rig.requests.empty()) << "no card access";
    }
    {
        Relocation r;
        for (u32 k = 0; k < kBrokenEntries; ++k)
            r.rig.fail(0, kFirstReplacementFrame + k, Report::Timeout);
        EXPECT_EQ(r.relocate(400, 4), 0u);
        // The count is of data writes alone, to frames 36 to 55. As none succeeds, no list frame
        // is ever asked for.
        EXPECT_EQ(r.rig.requests.size(), 20u) << "each failed attempt uses up one entry";
        for (u32 k = 0; k < kBrokenEntries; ++k)
            EXPECT_EQ(r.m.word(kBrokenList + 4 * k), 0xFFFFFFFEu);
    }
    {
        Relocation r;
        r.rig.fail(0, 16, Report::Error);
        EXPECT_EQ(r.relocate(500, 5), 0u) << "the list frame's wait failed";
        EXPECT_EQ(r.rig.frame(0, 36), pattern(5)) << "the data is in the replacement frame";
        // The entry stays recorded in guest RAM although the result is 0, so the list in memory
        // and the one on the card differ after this failure.
        EXPECT_EQ(r.m.word(kBrokenList), 500u);
    }
}

// ---- The directory write pass, through the write-back, and the status request ----

TEST(CardWritePass, PredicatesCompareTheWholeWord)
{
    // The result is inverted, 0 for a match and 1 for none. Marks such as 0x152 and 0xFFFFFF51
    // have the right low byte and would match if just that byte were compared.
    BiosMachine m;
    const struct {
        u32 routine, mark, expected;
    } cases[] = {
        {kMarkIs52, 0x52, 0}, {kMarkIs52, 0x51, 1}, {kMarkIs52, 0x152, 1}, {kMarkIs52, 0, 1},
        {kMarkIs51, 0x51, 0}, {kMarkIs51, 0x52, 1}, {kMarkIs51, 0xFFFFFF51, 1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(m.call(c.routine, {c.mark}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.expected) << std::hex << c.routine << " " << c.mark;
    }
}

// A machine whose cache was loaded from the card, so cache and card agree until write changes the
// marked entries. The card is declared before the rig because the rig is given its address.
struct WriteBack {
    BiosMachine m;
    CardImage card;
    CardRig rig;
    explicit WriteBack(u32 unit) : card(card_with_files()), rig(m, unit == 0 ? &card : nullptr, unit == 0 ? nullptr : &card)
    {
        EXPECT_EQ(m.call(kLoadDirectory, {unit}), End::Returned);
        rig.requests.clear();
        rig.events.clear();
    }
    // Entries changed in the cache, the marks laid out; the write-back's result.
    u32 write(u32 unit, const std::vector<std::pair<u32, u32>>& marks)
    {
        // A mark is one word for each entry and 0 means that the entry is not to be written, so
        // marks of an earlier call have to be cleared first.
        m.fill(kMarks, 4 * kEntries, 0);
        for (const auto& [e, mark] : marks) {
            m.put_word(kMarks + 4 * e, mark);
            // The new size differs for each entry: entry 4 gets 0x1004. A frame that was written
            // can so be told from the card's old one, and also from a frame written for the wrong
            // entry.
            m.put_word(entry_address(unit >> 4, e) + kEntrySize, 0x1000 + e);  // a change to see
        }
        EXPECT_EQ(m.call(kWriteDirectory, {unit, kMarks}), End::Returned);
        EXPECT_EQ(m.r[29], kStack);
        return m.r[kV0];
    }
};

TEST(CardWritePass, WritesMarkedFramesInTwoPassesEachClosedByAStatusRequest)
{
    for (u32 unit : {0x00u, 0x10u}) {
        SCOPED_TRACE(unit);
        WriteBack w(unit);
        // The pass copies 32 bytes of an entry into the port's frame buffer and leaves the rest as
        // it was, so the filler has to turn up on the card.
        w.m.fill(kFrameBuffer + 128 * (unit >> 4), kFrameBytes, 0x77);  // bytes 32-126 kept
        // The marks are listed out of order on purpose: position in the directory and kind of mark
        // decide the order of the writes, not the order here.
        EXPECT_EQ(w.write(unit, {{4, kStateFirst}, {8, kStateMiddle}, {1, kStateMiddle}, {10, 0x152}}), 0u);
        // The first pass takes the middle marks, entries 1 and 8 in frames 2 and 9, and the second
        // takes the first-block mark, entry 4 in frame 5. A file's first entry therefore reaches
        // the card after its later ones.
        EXPECT_EQ(w.rig.requests, (std::vector<Request>{{'W', unit, 2}, {'W', unit, 9}, {'S', unit, 0},
                                                         {'W', unit, 5}, {'S', unit, 0}}));
        for (u32 e : {1u, 4u, 8u}) {
            const std::string f = w.rig.frame(unit, kFirstDirectoryFrame + e);
            EXPECT_EQ(f.substr(0, kEntryBytes), w.m.bytes(entry_address(unit >> 4, e), kEntryBytes));
            // 95 bytes lie between the 32 of the entry and the checksum at byte 127.
            EXPECT_EQ(f.substr(kEntryBytes, 95), std::string(95, '\x77'));
            // The checksum is recomputed over the 127 bytes found on the card, filler included,
            // since the leftover buffer bytes count towards it.
            u8 x = 0;
            for (u32 n = 0; n < kChecksumByte; ++n)
                x ^= static_cast<u8>(f[n]);
            EXPECT_EQ(static_cast<u8>(f[kChecksumByte]), x);
        }
        EXPECT_EQ(w.rig.frame(unit, 11), w.card.frames[11]) << "0x152 is no mark";
        EXPECT_EQ(w.m.word(kPortState + 4 * (unit >> 4)), 0u) << "the status requests ended";
        // The two events belong to the two status requests; the directory frames themselves raise
        // none here.
        EXPECT_EQ(w.rig.events, (std::vector<Event>{{kSwEventClass, kSpecDone}, {kSwEventClass, kSpecDone}}));
    }
}

TEST(CardWritePass, NoMarksStillAsksForTheStatusTwice)
{
    WriteBack w(0);
    EXPECT_EQ(w.write(0, {}), 0u);
    // Each pass ends with its status request even if it had nothing to write, so an empty set of
    // marks still reaches the card.
    EXPECT_EQ(w.rig.requests, (std::vector<Request>{{'S', 0, 0}, {'S', 0, 0}}));
}

TEST(CardWritePass, FailureLeavesEarlierFramesWrittenAndLaterOnesNot)
{
    struct Case {
        const char* what;
        u32 frame;
        Report report;
        std::vector<Request> requests;
    };
    // Entry 3 lives in frame 4, so a failure there ends the request list at that write. In the
    // last case the five writes succeed and the request that closes the first pass fails.
    const Case cases[] = {
        {"frame of entry 3 ends in an error", 4, Report::Error, {{'W', 0, 1}, {'W', 0, 2}, {'W', 0, 3}, {'W', 0, 4}}},
        {"frame of entry 3 times out", 4, Report::Timeout, {{'W', 0, 1}, {'W', 0, 2}, {'W', 0, 3}, {'W', 0, 4}}},
        {"the status request fails", CardRig::kStatus, Report::Error,
         {{'W', 0, 1}, {'W', 0, 2}, {'W', 0, 3}, {'W', 0, 4}, {'W', 0, 5}, {'S', 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBack w(0);
        w.rig.fail(0, c.frame, c.report);
        // A failure returns through a saved context instead of through the normal ends of the
        // routines, so the registers a callee must preserve are given known values and checked
        // afterwards.
        w.m.r[16] = 0x16161616;
        w.m.r[30] = 0x30303030;
        std::vector<std::pair<u32, u32>> marks;
        for (u32 e = 0; e < 5; ++e)
            marks.push_back({e, kStateMiddle});
        // Entry 7 belongs to the second pass, so its frame 8 shows whether that pass ran.
        marks.push_back({7, kStateFirst});
        EXPECT_EQ(w.write(0, marks), 1u) << "back at the saved context with 1";
        EXPECT_EQ(w.rig.requests, c.requests);
        // Entries 0 to 2 were written before the failure in each case, and nothing takes them
        // back.
        for (u32 e = 0; e < 3; ++e)
            EXPECT_EQ(w.rig.frame(0, 1 + e).substr(0, kEntryBytes), w.m.bytes(entry_address(0, e), kEntryBytes));
        EXPECT_EQ(w.rig.frame(0, 8), w.card.frames[8]) << "the second pass never ran";
        // With the status failure frames 4 and 5 have already been written, so their old content
        // can be expected just in the two frame cases.
        if (c.frame == 4) {
            EXPECT_EQ(w.rig.frame(0, 4), w.card.frames[4]);
            EXPECT_EQ(w.rig.frame(0, 5), w.card.frames[5]);
        }
        EXPECT_EQ(w.m.r[16], 0x16161616u);
        EXPECT_EQ(w.m.r[30], 0x30303030u);
    }
}

TEST(CardStartStatus, RefusedRequestPutsOnlyItsOwnPortBack)
{
    BiosMachine m;
    const CardImage card = card_with_files();
    CardRig rig(m, &card, &card);
    rig.refuse(0x10, true);
    // Port 0 is made to look busy with a write, so that a routine clearing both states would be
    // noticed.
    m.put_word(kPortState, 3);
    ASSERT_EQ(m.call(kStartStatus, {0x10}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kPortState + 4), 0u);
    EXPECT_EQ(m.word(kPortState), 3u);
    const auto calls = m.calls_to(kB0Vector);
    // A single call means that the refusal is reported by the result alone and no event is raised.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a[0], 0x10u);
}

// ---- The I/O-end handler and the transfer steps ----

constexpr u32 kBuffer = 0x80130000;

// An asynchronous transfer on the descriptor of the card's three-block file (first block
// entry 2, then 5 and 6), as the stream operations start one: the port's words set and the
// first sector's transfer started.
struct Transfer {
    // The rig takes the machine and the address of the card, so it must stay the last of the three
    // members.
    BiosMachine m;
    CardImage card = card_with_files();
    CardRig rig{m, &card, nullptr};
    Transfer()
    {
        EXPECT_EQ(m.call(kLoadDirectory, {0}), End::Returned);
        rig.requests.clear();
        rig.events.clear();
    }
    // Starts `sectors` sectors from sector index `first` of the file (its card sector the
    // stand-in's mapping gives, the replacement frame for a listed one).
    void start(char kind, u32 first, u32 sectors)
    {
        m.fill(kDescriptor, 64, 0);
        m.put_word(kDescriptor + kFdUnit, 0);
        m.put_word(kDescriptor + kFdStart, 2);
        m.put_word(kDescriptor + kFdNumber, 3);
        m.put_word(kDescriptor + kFdPosition, first * kFrameBytes);
        // The state word picks the handler's step: 2 is a pending read and 3 a pending write.
        m.put_word(kPortState, kind == 'R' ? 2 : 3);
        m.put_word(kOpDescriptor, kDescriptor);
        m.put_word(kOpBuffer, kBuffer);
        // The count includes the sector started below: 4 here leads to four transfers in all, not
        // five.
        m.put_word(kOpRemaining, sectors);
        m.put_word(kOpIndex, first);
        const u32 frame = card_frame(first);
        m.put_word(kOpSector, frame);
        // The operation words are complete before this transfer starts, because the handler works
        // from them once its end is reported. A failed ASSERT leaves this function alone, and the
        // calling test goes on.
        ASSERT_TRUE(rig.transfer(kind, 0, frame, kBuffer));
    }
    // Card frame of sector n of the file (blocks 3, 6, 7 of the card).
    static u32 card_frame(u32 n)
    {
        // Sector 62 gives 64 * 3 + 62 = 254 and sector 64 gives 64 * 6 = 384. The index must stay
        // below 192, since the table has three blocks, and the broken-sector list is not consulted
        // here.
        const u32 blocks[] = {3, 6, 7};
        return 64 * blocks[n / 64] + n % 64;
    }
};

TEST(CardIoEnd, FourSectorReadEndsWithTheCardEventThenTheDescriptorEvent)
{
    Transfer t;
    // Sectors 62 and 63 are the last of block 3, so the third sector has to be found by following
    // the link from entry 2 to entry 5.
    t.start('R', 62, 4);  // across the first block's end
    EXPECT_EQ(t.rig.pump_all(), 4u);
    EXPECT_EQ(t.rig.requests, (std::vector<Request>{{'R', 0, 254}, {'R', 0, 255}, {'R', 0, 384}, {'R', 0, 385}}));
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(t.m.bytes(kBuffer + 128 * i, 128), t.card.frames[Transfer::card_frame(62 + i)]) << i;
    // The 3 is the descriptor's number, which start stored. A read raises the card's event first
    // and the descriptor's second, the reverse of a write.
    EXPECT_EQ(t.rig.events, (std::vector<Event>{{kSwEventClass, kSpecDone}, {3, kSpecDone}}));
    // Each report that starts another sector moves the position by 128, and the last one starts
    // none. From 62 * 128 = 7936 it therefore ends at 8320 and not at 8448.
    EXPECT_EQ(t.m.word(kDescriptor + kFdPosition), (62 + 3) * 128u) << "the last sector does not move it";
    EXPECT_EQ(t.m.word(kPortState), 0u);
    EXPECT_EQ(t.m.word(kIoDone), 1u);
}

TEST(CardIoEnd, FourSectorWriteClosesWithAStatusRequestAndTheDescriptorEventFirst)
{
    Transfer t;
    for (u32 i = 0; i < 4; ++i)
        t.m.put_bytes(kBuffer + 128 * i, pattern(900 + i));
    t.start('W', 0, 4);
    // Four reports are for the sectors and the fifth is for the closing status request.
    EXPECT_EQ(t.rig.pump_all(), 5u);
    EXPECT_EQ(t.rig.requests,
              (std::vector<Request>{{'W', 0, 192}, {'W', 0, 193}, {'W', 0, 194}, {'W', 0, 195}, {'S', 0, 0}}));
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(t.rig.frame(0, 192 + i), pattern(900 + i)) << "the card file's frame " << 192 + i;
    EXPECT_EQ(t.rig.frame(0, 196), t.card.frames[196]);
    // The descriptor's event comes with the last data sector, and the card's event follows when
    // the status request has ended.
    EXPECT_EQ(t.rig.events, (std::vector<Event>{{3, kSpecDone}, {kSwEventClass, kSpecDone}}));
    // Unlike a read, a write moves the position for its last sector too, so four sectors from 0
    // end at 512.
    EXPECT_EQ(t.m.word(kDescriptor + kFdPosition), 4 * 128u);
    EXPECT_EQ(t.m.word(kOpSector), 195u);
    EXPECT_EQ(t.m.word(kPortState), 0u);
}

TEST(CardIoEnd, ListedSectorsGoToTheirReplacementFrames)
{
    // Sector 8 of the file's first block is card frame 200, which entry 2 replaces.
    {
        Transfer t;
        // The transfer begins one sector early, at frame 199, so that the handler and not the test
        // has to map the listed frame 200 to 36 + 2 = 38.
        t.start('R', 7, 2);
        t.rig.pump_all();
        EXPECT_EQ(t.rig.requests, (std::vector<Request>{{'R', 0, 199}, {'R', 0, 38}}));
        EXPECT_EQ(t.m.bytes(kBuffer + 128, 128), pattern(5000));
    }
    {
        Transfer t;
        // The second sector's data sits 128 bytes into the buffer, where the handler must have
        // moved its pointer after the first.
        t.m.put_bytes(kBuffer + 128, pattern(42));
        t.start('W', 7, 2);
        t.rig.pump_all();
        EXPECT_EQ(t.rig.requests, (std::vector<Request>{{'W', 0, 199}, {'W', 0, 38}, {'S', 0, 0}}));
        EXPECT_EQ(t.rig.frame(0, 38), pattern(42));
        EXPECT_EQ(t.rig.frame(0, 200), t.card.frames[200]) << "the broken frame is not written";
    }
}

TEST(CardIoEnd, ReportForAnIdlePortOnlySetsTheCompletionWord)
{
    BiosMachine m;
    // The handler asks which unit the report is for and gets unit 0, whose state is 0 on this
    // fresh machine.
    m.stand_in(kB0Vector, returning_v0(0x00));  // B0:58h: unit 0
    mark_port_arrays(m);
    m.put_word(kLoadStep, 2);
    m.put_word(kOpRemaining, 3);
    // A snapshot of 0x644 bytes of the card file system's variables, taken after the load step and
    // the remaining count were set, so a stray change to them would show.
    const std::string before = m.bytes(0x4BA4, 0x51E8 - 0x4BA4);
    u32 saved[32];
    // Registers 16 to 23 and 30 must survive the handler, so each gets a value of its own.
    for (u32 i = 16; i < 24; ++i)
        m.r[i] = saved[i] = 0x1000 * i;
    m.r[30] = saved[30] = 0x30303030;
    ASSERT_EQ(m.call(kIoEndHandler), End::Returned);
    std::string after = m.bytes(0x4BA4, 0x51E8 - 0x4BA4);
    EXPECT_EQ(m.word(kIoDone), 1u);
    // The completion word is the one permitted change. It is put back in the copy so that the rest
    // can be compared as a whole.
    after.replace(kIoDone - 0x4BA4, 4, before.substr(kIoDone - 0x4BA4, 4));
    EXPECT_EQ(after, before) << "nothing else of the card file system changes";
    // The one call is the question for the unit; with the port idle no event follows.
    EXPECT_EQ(m.calls_to(kB0Vector).size(), 1u);
    for (u32 i : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 30u})
        EXPECT_EQ(m.r[i], saved[i]) << i;
    EXPECT_EQ(m.r[29], kStack);
}

TEST(CardIoEnd, StateOutsideTheTableIsTheErrorEnding)
{
    // The last value is negative when read as signed, and times four it wraps to 4 in 32 bits, the
    // table offset of state 1. A signed comparison against the upper limit alone would let it
    // through.
    for (u32 state : {9u, 12u, 0x80000001u}) {
        SCOPED_TRACE(state);
        Transfer t;
        t.m.put_word(kPortState, state);
        // A non-zero step shows that this ending also resets the load's progress.
        t.m.put_word(kLoadStep, 1);
        ASSERT_TRUE(t.rig.transfer('R', 0, 0, kBuffer));
        EXPECT_EQ(t.rig.pump_all(), 1u);
        EXPECT_EQ(t.rig.events, (std::vector<Event>{{kSwEventClass, kSpecError}}));
        EXPECT_EQ(t.m.word(kPortState), 0u);
        EXPECT_EQ(t.m.word(kLoadStep), 0u);
        EXPECT_EQ(t.m.word(kErrorFlag), 1u);
        EXPECT_EQ(t.m.word(kIoDone), 0u);
    }
}

TEST(CardIoEnd, StatusRequestOnItsOwnEndsTheOperation)
{
    BiosMachine m;
    const CardImage card = card_with_files();
    CardRig rig(m, nullptr, &card);
    m.put_word(kPortState + 4, 1);
    m.put_word(kLoadStep + 4, 3);
    m.put_word(kLoadCount + 4, 9);
    ASSERT_TRUE(rig.transfer('S', 0x10, 0, 0));
    EXPECT_EQ(rig.waiting(), 0u) << "in thread context the rig ends it at once";
    // The same end through the real handler.
    m.put_word(kPortState + 4, 1);
    // The step and the count have no part in a status request. They are set so that the checks
    // below prove this ending clears them too.
    m.put_word(kLoadStep + 4, 3);
    m.put_word(kLoadCount + 4, 9);
    m.put_word(kIoDone, 0);
    rig.events.clear();
    m.stand_in(kB0Vector, returning_v0(0x10));  // B0:58h: unit 0x10; B0:07h recorded below
    ASSERT_EQ(m.call(kIoEndHandler), End::Returned);
    EXPECT_EQ(m.word(kPortState + 4), 0u);
    EXPECT_EQ(m.word(kLoadStep + 4), 0u);
    EXPECT_EQ(m.word(kLoadCount + 4), 0u);
    EXPECT_EQ(m.word(kIoDone), 1u);
    const auto b0 = m.calls_to(kB0Vector);
    // The first call asks for the unit and the second raises the event.
    ASSERT_EQ(b0.size(), 2u);
    EXPECT_EQ(b0[1].a[0], kSwEventClass);
    EXPECT_EQ(b0[1].a[1], kSpecDone);
    // The event routine is entered with the return address of the handler's own caller, so it
    // returns there directly.
    EXPECT_EQ(b0[1].ra, kSentinel) << "the event is the handler's tail call";
}

TEST(CardIoEnd, TransferThatCannotStartFailsTheOperation)
{
    {
        Transfer t;
        t.start('R', 0, 3);
        // The first sector is already under way, so its report still arrives; the refusal hits the
        // request that this report makes.
        t.rig.refuse(0, true);  // the second sector's read is refused
        EXPECT_EQ(t.rig.pump_all(), 1u);
        EXPECT_EQ(t.rig.events, (std::vector<Event>{{kSwEventClass, kSpecError}})) << "no descriptor event";
        EXPECT_EQ(t.m.word(kErrorFlag), 1u);
        EXPECT_EQ(t.m.word(kIoDone), 0u);
        EXPECT_EQ(t.m.word(kPortState), 0u);
        // The position is advanced before the next sector is asked for, and the refusal does not
        // take that back.
        EXPECT_EQ(t.m.word(kDescriptor + kFdPosition), 128u) << "moved on for the sector it asked for";
    }
    {
        // The closing status request does not start: the error event, the port idle.
        Transfer t;
        t.start('W', 0, 2);
        // This report ends frame 192 and starts 193. The refusal set next therefore meets the
        // status request that follows the last sector.
        ASSERT_TRUE(t.rig.pump());
        t.rig.refuse(0, true);
        EXPECT_EQ(t.rig.pump_all(), 1u);
        EXPECT_EQ(t.rig.requests, (std::vector<Request>{{'W', 0, 192}, {'W', 0, 193}}));
        EXPECT_EQ(t.rig.events, (std::vector<Event>{{kSwEventClass, kSpecError}}));
        EXPECT_EQ(t.m.word(kPortState), 0u);
        EXPECT_EQ(t.m.word(kErrorFlag), 1u);
        EXPECT_EQ(t.m.word(kIoDone), 0u);
    }
}

TEST(CardIoEnd, ChainThatLeavesTheCardEndsTheTransferWithoutAskingTheDriver)
{
    struct Case {
        const char* what;
        u16 next;
    };
    // One link is the ordinary end of a chain, reached here before the transfer is done, and the
    // other two lie beyond the 15 entries.
    for (const Case& c : {Case{"chain ends early", 0xFFFF}, Case{"link outside the directory", 0x7FFF},
                          Case{"link far outside", 0x4000}}) {
        SCOPED_TRACE(c.what);
        for (char kind : {'R', 'W'}) {
            Transfer t;
            // The link is a 16-bit value stored low byte first, so 0x7FFF is written as FF 7F over
            // the link of entry 2.
            t.m.put_bytes(entry_address(0, 2) + kEntryNext, std::string{static_cast<char>(c.next & 0xFF),
                                                                         static_cast<char>(c.next >> 8)});
            // Sector 63 is the last of the first block, so the second sector is the first to need
            // the changed link.
            t.start(kind, 63, 2);
            t.rig.pump_all();
            ASSERT_EQ(t.rig.requests.size(), 1u) << "nothing asked for past the first block";
            EXPECT_EQ(t.rig.events, (std::vector<Event>{{kSwEventClass, kSpecError}}));
            EXPECT_EQ(t.m.word(kPortState), 0u);
            // The 20 replacement frames must be unchanged, which shows that a write without a
            // valid sector did not end up in one of them.
            for (u32 f = 36; f < 56; ++f)
                EXPECT_EQ(t.rig.frame(0, f), t.card.frames[f]) << "replacement frame " << f;
        }
    }
}

// ---- Asynchronous load ----

struct AsyncLoad {
    // The card is the fixture's own copy and is declared before the rig, which is given its
    // address. It stays as the caller laid it out and serves as the expected content.
    BiosMachine m;
    CardImage card;
    CardRig rig;
    explicit AsyncLoad(const CardImage& c, u32 unit = 0)
        : card(c), rig(m, unit == 0 ? &card : nullptr, unit == 0 ? nullptr : &card)
    {
    }
    // Starts the load and returns at once with the routine's result. The frames after the first
    // are read as the test pumps the rig.
    u32 start(u32 unit)
    {
        EXPECT_EQ(m.call(kStartLoad, {unit}), End::Returned);
        return m.r[kV0];
    }
};

TEST(CardAsyncLoad, GoodCardLoadsInThirtySixReportsWithOneEvent)
{
    for (u32 unit : {0x00u, 0x10u}) {
        SCOPED_TRACE(unit);
        const u32 port = unit >> 4;
        AsyncLoad l(card_with_files(), unit);
        mark_port_arrays(l.m);
        // The other port's cache still holds the marker bytes here, so a load into the wrong port
        // would show at the end.
        const std::string other = cache_of(l.m, 1 - port);
        ASSERT_EQ(l.start(unit), 1u);
        EXPECT_EQ(l.m.word(kPortState + 4 * port), 4u);
        EXPECT_EQ(l.m.word(kLoadStep + 4 * port), 1u);
        // Each report stores one frame and asks for the next, so 35 reports pass without an event
        // and the 36th ends the load.
        for (u32 n = 1; n < 36; ++n) {
            ASSERT_TRUE(l.rig.pump()) << n;
            EXPECT_TRUE(l.rig.events.empty()) << "nothing before the last frame";
        }
        ASSERT_TRUE(l.rig.pump());
        EXPECT_FALSE(l.rig.pump());
        EXPECT_EQ(l.rig.events, (std::vector<Event>{{kSwEventClass, kSpecDone}}));
        ASSERT_EQ(l.rig.requests.size(), 36u);
        for (u32 f = 0; f < 36; ++f)
            EXPECT_EQ(l.rig.requests[f], (Request{'R', unit, f}));
        // The deleted file's blocks are freed (a synchronous load keeps them).
        CardImage expected = l.card;
        // Both entries lose their state, size and link, while the name of the deleted file stays
        // in entry 11.
        expected.dir(11, CardImage::entry(kStateFree, 0, 0xFFFF, "OLD"));
        expected.dir(12, CardImage::entry(kStateFree, 0, 0xFFFF));
        EXPECT_EQ(cache_of(l.m, port), cache_from(expected));
        // The list word of entry 2 lies at byte 8, and the next word shows that entry 3 is free.
        EXPECT_EQ(l.m.word(kBrokenList + 80 * port + 8), 200u);
        EXPECT_EQ(l.m.word(kBrokenList + 80 * port + 12), 0xFFFFFFFFu);
        EXPECT_EQ(cache_of(l.m, 1 - port), other);
        EXPECT_EQ(l.m.word(kPortState + 4 * port), 0u);
        EXPECT_EQ(l.m.word(kLoadStep + 4 * port), 0u);
        EXPECT_EQ(l.m.word(kLoadCount + 4 * port), 0u);
        EXPECT_EQ(l.rig.frame(unit, 63), l.card.frames[63]) << "no write-test copy";
    }
}

TEST(CardAsyncLoad, BadChecksumsAreSkippedAndCorruptLinksStayInside)
{
    CardImage c = card_with_files();
    // The bits are flipped after the frames were built, so the stored checksums no longer fit
    // their contents.
    c.frames[4][3] ^= 0x40;   // directory frame of entry 3
    c.frames[20][0] ^= 0x01;  // broken-list word 4
    // Entry 0 claims five blocks, but its chain reaches entry 1 and then leaves the directory,
    // whose entries run from 0 to 14.
    c.dir(0, CardImage::entry(kStateFirst, 5 * kBlockBytes, 1, "FAR"));
    c.dir(1, CardImage::entry(kStateMiddle, 0, 0x7FFF));
    AsyncLoad l(c);
    // Above the handler's frame, and where a counter for link 0x7FFF would land (past the
    // end of RAM, in its mirror at the bottom).
    constexpr u32 kAbove = 0x80200000 - kStack;
    // Counter 0x7FFF would lie 0x1FFFC bytes past the first one. The mask folds the address back
    // into the 2 MB of RAM, and taking off 0x100 puts it in the middle of the 0x200 bytes that are
    // watched.
    const u32 far = (kStack - kHandlerFrame + kHandlerCounters + 4 * 0x7FFF - 0x100) & 0x801FFFFF;
    l.m.fill(kStack, kAbove, 0xEE);
    l.m.fill(far, 0x200, 0xEE);
    ASSERT_EQ(l.start(0), 1u);
    EXPECT_EQ(l.rig.pump_all(), 36u);
    EXPECT_EQ(l.m.bytes(kStack, kAbove), std::string(kAbove, '\xEE')) << "no counter outside the 15";
    EXPECT_EQ(l.m.bytes(far, 0x200), std::string(0x200, '\xEE'));
    EXPECT_EQ(l.rig.events, (std::vector<Event>{{kSwEventClass, kSpecDone}}));
    // An entry whose frame fails its checksum keeps the free content, and the load goes on to a
    // normal end.
    EXPECT_EQ(l.m.bytes(entry_address(0, 3), kEntryBytes), CardImage::entry(kStateFree, 0, 0xFFFF));
    EXPECT_EQ(l.m.word(kBrokenList + 16), 0xFFFFFFFFu);
    // Entry 0 links to entry 1, so it counts as used and is not freed, although its own link leads
    // nowhere.
    EXPECT_EQ(l.m.word(entry_address(0, 1)), kStateMiddle) << "counted through the first link";
    EXPECT_EQ(l.m.word(entry_address(0, 2)), kStateFirst);
}

TEST(CardAsyncLoad, UnformattedCardIsANewCardAndLeavesTheCacheAlone)
{
    AsyncLoad l(patterned_card());
    mark_port_arrays(l.m);
    l.m.put_word(kAutoFormat, 1);  // never formats here
    const std::string cache = cache_of(l.m, 0);
    ASSERT_EQ(l.start(0), 1u);
    // The header frame is the single read: without the letters MC the first report ends the load.
    EXPECT_EQ(l.rig.pump_all(), 1u);
    EXPECT_EQ(l.rig.events, (std::vector<Event>{{kSwEventClass, kSpecNewCard}}));
    EXPECT_EQ(l.m.word(kNewCardFlag), 1u);
    EXPECT_EQ(l.m.word(kIoDone), 0u);
    EXPECT_EQ(cache_of(l.m, 0), cache);
    EXPECT_EQ(l.m.word(kPortState), 0u);
    EXPECT_EQ(l.rig.requests.size(), 1u);
}

TEST(CardAsyncLoad, FailuresOnTheWay)
{
    {
        // Directory frame 7's read does not start: the error ending, the cache as far as filled.
        AsyncLoad l(card_with_files());
        ASSERT_EQ(l.start(0), 1u);
        // Six reports cover frames 0 to 5 and leave frame 6 under way. Its report is the one that
        // asks for frame 7 and is refused.
        for (u32 n = 0; n < 6; ++n)
            l.rig.pump();
        l.rig.refuse(0, true);
        l.rig.pump_all();
        EXPECT_EQ(l.rig.events, (std::vector<Event>{{kSwEventClass, kSpecError}}));
        EXPECT_EQ(l.m.word(kErrorFlag), 1u);
        EXPECT_EQ(l.m.bytes(entry_address(0, 2), kEntryBytes), l.card.frames[3].substr(0, kEntryBytes));
        // Entry 6 belongs to frame 7, which was never read, so it still has the free content given
        // to the directory in advance.
        EXPECT_EQ(l.m.bytes(entry_address(0, 6), kEntryBytes), CardImage::entry(kStateFree, 0, 0xFFFF));
    }
    {
        // Frame 16's read does not start: 0x8000 without a flag, the directory complete, the list free.
        AsyncLoad l(card_with_files());
        ASSERT_EQ(l.start(0), 1u);
        // After 15 reports frame 15, the last of the directory, is still under way, so the refusal
        // falls on the first list frame.
        for (u32 n = 0; n < 15; ++n)
            l.rig.pump();
        l.rig.refuse(0, true);
        l.rig.pump_all();
        EXPECT_EQ(l.rig.events, (std::vector<Event>{{kSwEventClass, kSpecError}}));
        EXPECT_EQ(l.m.word(kErrorFlag), 0u);
        EXPECT_EQ(l.m.word(kIoDone), 1u) << "untouched";
        EXPECT_EQ(list_of(l.m, 0), std::string(80, '\xFF'));
        EXPECT_EQ(l.m.bytes(entry_address(0, 9), kEntryBytes), l.card.frames[10].substr(0, kEntryBytes));
    }
    {
        // A new-card report during the load ends it through the new-card handler.
        AsyncLoad l(card_with_files());
        l.rig.fail(0, 3, Report::NewCard);
        ASSERT_EQ(l.start(0), 1u);
        l.rig.pump_all();
        EXPECT_EQ(l.rig.events, (std::vector<Event>{{kSwEventClass, kSpecNewCard}}));
        EXPECT_EQ(l.m.word(kNewCardFlag), 1u);
        EXPECT_EQ(l.m.word(kPortState), 0u);
        EXPECT_EQ(l.m.word(kLoadStep), 0u);
        EXPECT_EQ(l.m.word(kLoadCount), 0u);
        // Frames 0 to 3 were asked for, and nothing follows the report for frame 3.
        EXPECT_EQ(l.rig.requests.size(), 4u);
    }
}

TEST(CardAsyncLoad, StartOnlyOnAnIdlePortWithACard)
{
    {
        AsyncLoad l(card_with_files());
        l.rig.refuse(0, true);
        EXPECT_EQ(l.start(0), 0u);
        // The state set for the load has to be taken back on a refusal, or the port would stay
        // busy with no report to end it.
        EXPECT_EQ(l.m.word(kPortState), 0u);
        EXPECT_EQ(l.m.word(kLoadStep), 0u);
        EXPECT_TRUE(l.rig.events.empty());
    }
    {
        AsyncLoad l(card_with_files());
        l.m.put_word(kPortState, 2);
        EXPECT_EQ(l.start(0), 0u) << "a pending read keeps its state";
        EXPECT_EQ(l.m.word(kPortState), 2u);
        EXPECT_TRUE(l.rig.requests.empty());
    }
    {
        // A load step of 0 in state 4: the report changes nothing.
        AsyncLoad l(card_with_files());
        l.m.put_word(kPortState, 4);
        mark_port_arrays(l.m);
        const std::string cache = cache_of(l.m, 0);
        // The transfer is started directly, without the load routine, so that the step is still 0
        // when its report arrives.
        ASSERT_TRUE(l.rig.transfer('R', 0, 0, kFrameBuffer));
        l.rig.pump_all();
        EXPECT_EQ(cache_of(l.m, 0), cache);
        EXPECT_EQ(l.m.word(kPortState), 4u);
        EXPECT_TRUE(l.rig.events.empty());
    }
}

// ---- The driver's other reports ----

TEST(CardEventHandlers, RaiseTheirFlagAndEndOnlyTheReportedPortsOperation)
{
    const struct {
        u32 handler, flag, spec;
    } family[] = {
        {kErrorHandler, kErrorFlag, kSpecError},
        {kTimeoutHandler, kTimeoutFlag, kSpecTimeout},
        {kNewCardHandler, kNewCardFlag, kSpecNewCard},
    };
    for (const auto& h : family) {
        SCOPED_TRACE(h.spec);
        BiosMachine m;
        // The report is for unit 0x10 (idle) while port 0 has a read pending.
        m.stand_in(kB0Vector, returning_v0(0x10));
        m.put_word(kPortState, 2);
        m.put_word(kLoadStep, 7);
        ASSERT_EQ(m.call(h.handler), End::Returned);
        EXPECT_EQ(m.word(h.flag), 1u);
        EXPECT_EQ(m.word(kPortState), 2u) << "the other port's operation goes on";
        // The one call asks for the unit. As port 1 is idle the flag is raised but no event is
        // sent.
        EXPECT_EQ(m.calls_to(kB0Vector).size(), 1u) << "no event";
        EXPECT_EQ(m.r[29], kStack);
        // Now port 1 busy: its state, step and count cleared, the event the handler's tail call.
        m.put_word(h.flag, 0);
        m.put_word(kPortState + 4, 4);
        m.put_word(kLoadStep + 4, 2);
        m.put_word(kLoadCount + 4, 11);
        ASSERT_EQ(m.call(h.handler), End::Returned);
        EXPECT_EQ(m.word(h.flag), 1u);
        EXPECT_EQ(m.word(kPortState + 4), 0u);
        EXPECT_EQ(m.word(kLoadStep + 4), 0u);
        EXPECT_EQ(m.word(kLoadCount + 4), 0u);
        EXPECT_EQ(m.word(kPortState), 2u);
        const auto b0 = m.calls_to(kB0Vector);
        // One call is left from the idle case above, and the busy case adds the question for the
        // unit and the event.
        ASSERT_EQ(b0.size(), 3u);
        EXPECT_EQ(b0[2].a[0], kSwEventClass);
        EXPECT_EQ(b0[2].a[1], h.spec);
        EXPECT_EQ(b0[2].ra, kSentinel);
        EXPECT_EQ(m.r[29], kStack);
    }
}

// ---- Close and format operations, and the device layer's calls from a guest program ----

u32 descriptor_call(BiosMachine& m, u32 routine, u32 unit, u32 error = 0xCC)
{
    m.fill(kDescriptor, 64, 0);
    m.put_word(kDescriptor + kFdUnit, unit);
    m.put_word(kDescriptor + kFdError, error);
    EXPECT_EQ(m.call(routine, {kDescriptor}), End::Returned);
    EXPECT_EQ(m.r[29], kStack);
    return m.r[kV0];
}

TEST(CardDeviceOperations, CloseAndFormatRefuseABusyPortOnly)
{
    BiosMachine m;
    const CardImage card = card_with_files();
    CardRig rig(m, &card, &card);
    m.put_word(kPortState, 2);
    // A set completion word lets the next checks tell a refused close, which leaves it alone, from
    // one that goes ahead and clears it.
    m.put_word(kIoDone, 1);
    EXPECT_EQ(descriptor_call(m, kCardClose, 0x00), 1u);
    EXPECT_EQ(m.word(kDescriptor + kFdError), kErrBusy);
    EXPECT_EQ(m.word(kIoDone), 1u) << "a refused close clears nothing";
    EXPECT_EQ(descriptor_call(m, kDeviceFormat, 0x00), 1u);
    EXPECT_EQ(m.word(kDescriptor + kFdError), kErrBusy);
    EXPECT_TRUE(rig.requests.empty());

    // The other port's operations go ahead.
    EXPECT_EQ(descriptor_call(m, kCardClose, 0x10), 0u);
    EXPECT_EQ(m.word(kDescriptor + kFdError), 0u);
    EXPECT_EQ(m.word(kIoDone), 0u) << "the completion words cleared";
    EXPECT_EQ(descriptor_call(m, kDeviceFormat, 0x10), 0u);
    EXPECT_EQ(m.word(kDescriptor + kFdError), 0u);
    for (u32 f = 0; f < 36; ++f)
        EXPECT_EQ(rig.frame(0x10, f), formatted_frame(f)) << f;
    EXPECT_EQ(rig.frame(0x00, 3), card.frames[3]);

    // Once idle, port 0 closes; a format that fails on the card stores 16.
    m.put_word(kPortState, 0);
    EXPECT_EQ(descriptor_call(m, kCardClose, 0x00), 0u);
    rig.refuse(0, true);
    // The error field starts at 0 here, so the code found below must have been stored by the
    // failed format.
    EXPECT_EQ(descriptor_call(m, kDeviceFormat, 0x00, 0), 1u);
    EXPECT_EQ(m.word(kDescriptor + kFdError), kErrBusy);
}

// guest/card_calls.c, with the card's operations where a device record holds them.
class CardCalls {
public:
    // The values are positions in the guest's table of operations and must keep the order in which
    // the constructor fills it.
    enum Op : u32 { Open, Close, Format };
    struct Row {
        Op op;
        u32 slot, unit;
        std::string name;
        u32 mode;
    };
    struct Result {
        u32 result, error, size, start, position;
    };
    explicit CardCalls(BiosMachine& m) : m_(m), program_(load_guest_program("bios_card_calls"))
    {
        // The loaded program is code in guest RAM, so its range is marked executable before
        // anything runs. The mask turns the address into an offset in the 2 MB of RAM.
        dirty_ram_mark_executable_range(program_.text & 0x1FFFFF, program_.size);
        const u32 ops = program_.symbol("card_ops");
        m_.put_word(ops, kCardOpen);
        m_.put_word(ops + 4, kCardClose);
        m_.put_word(ops + 8, kDeviceFormat);
    }
    // Writes the calls into the guest's table, runs them in one go and reads back what the program
    // stored. The rows share one machine, so each call sees the card and the slots as earlier rows
    // left them.
    std::vector<Result> run(const std::vector<Row>& rows)
    {
        const u32 table = program_.symbol("card_calls");
        u32 text = 0x80140000;
        for (size_t i = 0; i < rows.size(); ++i) {
            // A row is 40 bytes: five words of input at 0 to 16, then five words of results at 20
            // to 36. This has to match the guest program's own structure.
            const u32 row = table + kRowBytes * static_cast<u32>(i);
            m_.put_text(text, rows[i].name);
            m_.put_word(row + 0, rows[i].op);
            m_.put_word(row + 4, rows[i].slot);
            m_.put_word(row + 8, rows[i].unit);
            m_.put_word(row + 12, text);
            m_.put_word(row + 16, rows[i].mode);
            // Each name has 64 bytes of its own, so a name with its terminator must not be longer
            // than that.
            text += 64;
        }
        m_.put_word(program_.symbol("card_call_count"), static_cast<u32>(rows.size()));
        // The compiled guest code may reach its data through the global pointer, so it is set
        // before the call.
        m_.r[kGp] = program_.gp;
        EXPECT_EQ(m_.call(program_.symbol("run_card_calls"), {}, 200), End::Returned);
        std::vector<Result> out;
        for (size_t i = 0; i < rows.size(); ++i) {
            const u32 row = table + kRowBytes * static_cast<u32>(i);
            out.push_back({m_.word(row + 20), m_.word(row + 24), m_.word(row + 28), m_.word(row + 32),
                           m_.word(row + 36)});
        }
        return out;
    }

private:
    static constexpr u32 kRowBytes = 40;
    BiosMachine& m_;
    GuestProgram program_;
};

void find_modes(BiosMachine& m)
{
    // The variable is static so that the lambda can use it without a capture and still find it
    // after this function has returned. It is set anew on each call, so no mode carries over from
    // an earlier test.
    static u32 mode;
    mode = 7;
    Double d;
    d.action = [](CPUState* ctx) {
        // Register 9 holds the number of the requested function and register 4 its first argument.
        // Just the set function changes the mode; the current one is returned in either case.
        if (ctx->gpr[9] == kC0SetFindMode)
            mode = ctx->gpr[4];
        ctx->gpr[kV0] = mode;
    };
    m.stand_in(kC0Vector, d);
}

TEST(CardDeviceOperations, GuestProgramFormatsCreatesOpensAndClosesOnTheCardFile)
{
    BiosMachine m;
    CardImage empty;  // all zero: no header
    CardRig rig(m, nullptr, &empty);
    find_modes(m);
    CardCalls calls(m);
    // The upper half of the mode is the number of blocks for a new file, so 2 << 16 together with
    // the create flag asks for two.
    const std::vector<CardCalls::Result> r = calls.run({
        {CardCalls::Open, 0, 0x10, "SAVE", 0},                                // no header: refused
        {CardCalls::Format, 1, 0x10, "", 0},                                  // the card formatted
        {CardCalls::Open, 0, 0x10, "BESLUS-00001SAVE", kModeCreate | (2u << 16)},  // two blocks
        {CardCalls::Close, 0, 0x10, "", 0},
        {CardCalls::Open, 2, 0x10, "ONE", kModeCreate | (1u << 16)},
        {CardCalls::Close, 2, 0x10, "", 0},
        {CardCalls::Open, 3, 0x10, "BESLUS-00001SAVE", 0},
        {CardCalls::Close, 3, 0x10, "", 0},
        {CardCalls::Open, 1, 0x10, "ONE", kModeCreate | (1u << 16)},  // exists
    });
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0].result, 1u);
    EXPECT_EQ(r[0].error, kErrBusy);
    EXPECT_EQ(r[1].result, 0u);
    EXPECT_EQ(r[1].error, 0u);
    EXPECT_EQ(r[2].result, 0u);
    EXPECT_EQ(r[2].start, 0u);
    EXPECT_EQ(r[2].size, 2 * kBlockBytes);
    EXPECT_EQ(r[3].result, 0u);
    EXPECT_EQ(r[4].result, 0u);
    // The first file took entries 0 and 1, so the next free entry is 2.
    EXPECT_EQ(r[4].start, 2u);
    EXPECT_EQ(r[6].result, 0u);
    EXPECT_EQ(r[6].start, 0u);
    EXPECT_EQ(r[6].size, 2 * kBlockBytes);
    EXPECT_EQ(r[6].position, 0u);
    EXPECT_EQ(r[7].result, 0u);
    EXPECT_EQ(r[8].result, 1u);
    EXPECT_EQ(r[8].error, kErrExists);

    // The card file, frame by frame.
    CardImage expected;
    expected.format();
    expected.dir(0, CardImage::entry(kStateFirst, 2 * kBlockBytes, 1, "BESLUS-00001SAVE"));
    expected.dir(1, CardImage::entry(kStateLast, 0, 0xFFFF));
    expected.dir(2, CardImage::entry(kStateFirst, kBlockBytes, 0xFFFF, "ONE"));
    for (u32 f = 0; f < 36; ++f) {
        // Frames 1 to 3 were written again when the files were created. Past the 32 bytes of the
        // entry they carry whatever the frame buffer held, which also goes into the checksum, so
        // only the entry is compared.
        if (f >= 1 && f <= 3) {
            EXPECT_EQ(rig.frame(0x10, f).substr(0, kEntryBytes), expected.frames[f].substr(0, kEntryBytes)) << f;
        } else {
            EXPECT_EQ(rig.frame(0x10, f), expected.frames[f]) << f;
        }
    }
    EXPECT_EQ(rig.image(0x10).substr(36 * kFrameBytes), empty.image().substr(36 * kFrameBytes));
    // And what a fresh load makes of it.
    mark_port_arrays(m);
    ASSERT_EQ(m.call(kLoadDirectory, {0x10}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    for (u32 e = 0; e < 3; ++e)
        EXPECT_EQ(m.bytes(entry_address(1, e), kEntryBytes), expected.frames[1 + e].substr(0, kEntryBytes)) << e;
}

// ---- Traps ----

TEST(CardTraps, PrintTwoMessagesMarkTheHaltAndLoopTakingInterrupts)
{
    const struct {
        u32 routine, loop;
        std::string text;
    } traps[] = {
        {kCardHalt, 0xBFC01568, std::string(kCardHaltNameValue) + ": stopped (5)\ncard trap\n"},
        {kUnsupportedA, 0xBFC01A7C, std::string(kCardOpANameValue) + ": no such operation, from 80123458\ncard trap\n"},
        {kUnsupportedB, 0xBFC0258C, std::string(kCardOpBNameValue) + ": no such operation, from 80123458\ncard trap\n"},
    };
    SyntheticImage image = SyntheticImage::standard();
    // The second line of each message is text in the ROM, so the image has to hold it at the
    // address the routines print from.
    image.text(0xBFC09670, "card trap\n");
    for (const auto& t : traps) {
        SCOPED_TRACE(t.text);
        BiosMachine m(image);
        m.arm_vblank_probe();
        m.r[29] = kStack;
        // The return address is what the two unsupported operations print as the place they were
        // called from.
        m.r[31] = 0x80123458;
        EXPECT_EQ(m.run(t.routine, 3), End::OutOfTime) << "it never returns";
        EXPECT_EQ(m.debug_port_text(), t.text);
        std::vector<DeviceWrite> halt;
        for (const DeviceWrite& w : m.device_writes())
            if ((w.address & 0x1FFFFFFF) == kHaltMarker)
                halt.push_back(w);
        // The marker must be written exactly once, before the loop and not on each turn of it.
        EXPECT_EQ(halt, (std::vector<DeviceWrite>{{kHaltMarker, 0, 1}}));
        EXPECT_GE(m.probe_deliveries(), 2u) << "interrupts are still taken";
        // The interrupted address shows that the processor was spinning in the trap's own loop
        // when the interrupt came.
        EXPECT_EQ(m.probe_epc() & 0x1FFFFFFF, t.loop & 0x1FFFFFFF) << "taken in the loop";
    }
}

} // namespace
