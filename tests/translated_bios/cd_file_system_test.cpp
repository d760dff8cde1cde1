// The disc file system and the CD-ROM device's operations over a disc whose sectors a double
// of the sector reader copies into guest memory (and whose drive status a double of the
// status call answers): discs made by xorriso, and discs laid out by hand for what no tool
// writes (long and malformed records, too many of them, deep paths). The mount and the path
// lookup are checked against the format read here independently; every cache is checked to
// stay inside its area.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/cd_disc_images.h"
#include "translated_bios/cd_file_system_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cdfs;

// Indices into the guest's general registers under the MIPS calling convention: 2 carries the
// return value, 4 to 6 the first three arguments.
constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kA2 = 6;
// The descriptor (44 bytes), the entry (40 bytes) and the name start 0x100 bytes apart, so neither
// of the first two reaches the next. The name has room up to the sector buffer, enough for the
// longest path used here, 201 characters.
constexpr u32 kDescriptor = 0x80100000;
constexpr u32 kEntry = 0x80100100;
constexpr u32 kName = 0x80100200;
constexpr u32 kBuffer = 0x80110000;
constexpr u32 kMotorOn = 0x02;
// Differs from kMotorOn in bit 0x10 alone. The motor bit stays set, so a routine that looked just
// at 0x02 would take the two states for the same.
constexpr u32 kShellOpen = 0x12;

// Runs the translated routines in a BiosMachine with the drive replaced by two doubles. A test
// assigns the disc image, the sectors that fail and the statuses to come, calls a routine through
// one of the helpers, then compares guest memory with the image. The caches, the descriptor and
// the search state live in guest memory and carry over from one call to the next within a test.
class CdFs : public ::testing::Test {
protected:
    CdFs()
    {
        Double read;
        read.action = [this](CPUState* ctx) {
            // The sector reader's arguments: how many sectors, the first one, and where they go in
            // guest memory. It returns the count, or 0xFFFFFFFF when it fails.
            const u32 count = ctx->gpr[kA0], first = ctx->gpr[kA1], dst = ctx->gpr[kA2];
            u32 v0 = count;
            // One bad sector fails the whole request. Sector s needs 2048 * (s + 1) bytes of
            // image: with 40960 bytes, sector 19 is the last that can be read. The product is
            // taken in 64 bits so that a wild sector number cannot wrap round to a small offset.
            for (u32 s = first; s < first + count; ++s)
                if (failing.count(s) != 0 || 2048ull * (s + 1) > disc.size())
                    v0 = 0xFFFFFFFFu;
            // The loop does not run for a count of 0, which would leave 0 as a successful result.
            // The refusal has to be made here, and the zero-length device read depends on it.
            if (count == 0)
                v0 = 0xFFFFFFFFu;
            // Nothing is copied on failure, so a test can tell a refused read by the old contents
            // of the buffer.
            if (v0 == count)
                m.put_bytes(dst, std::string(disc.begin() + 2048 * first, disc.begin() + 2048 * (first + count)));
            ctx->gpr[kV0] = v0;
        };
        m.stand_in(kReadSectors, read);
        Double status;
        status.action = [this](CPUState* ctx) {
            // Each status call uses up one queued value. When the queue is empty the drive answers
            // motor on, shell closed, so a single queued kShellOpen is seen by one call and gone
            // for the next.
            ctx->gpr[kV0] = statuses.empty() ? kMotorOn : statuses.front();
            if (!statuses.empty())
                statuses.erase(statuses.begin());
        };
        m.stand_in(kSyncStatus, status);
        // Guard words just outside the path buffer, the current directory and the sector
        // buffer, which no routine may touch.
        for (u32 g : {0x5204u, 0x5EB8u, 0x8594u, 0x8D98u})
            m.put_word(g, 0x6B6B6B6B);
    }

    // The constructor is the one place that writes the guards, so a check at the end of a test
    // covers every routine run since the fixture was built.
    void expect_guards()
    {
        for (u32 g : {0x5204u, 0x5EB8u, 0x8594u, 0x8D98u})
            EXPECT_EQ(m.word(g), 0x6B6B6B6Bu) << std::hex << "guard 0x" << g;
    }

    // Returns what the guest returned: 1 when the disc was mounted, 0 when a sector could not be
    // read or the descriptor was refused.
    u32 mount()
    {
        EXPECT_EQ(m.call(kDiscMount), End::Returned);
        return m.r[kV0];
    }
    // Looks the path up from directory record `start` on and returns the index of the match, or
    // 0xFFFFFFFF. The start is signed because a negative one is a case of its own.
    u32 lookup(i32 start, const std::string& path)
    {
        m.put_text(kName, path);
        // The saved registers come back: nothing overran the frame they are kept in.
        for (u32 s = 16; s <= 23; ++s)
            m.r[s] = 0x5EED0000 + s;
        // Registers 16 to 23 are the ones a callee must preserve. Each holds its own value,
        // 0x5EED0010 to 0x5EED0017, so two restored in the wrong order show up as well as one that
        // is lost.
        EXPECT_EQ(m.call(kPathLookup, {static_cast<u32>(start), kName}), End::Returned);
        for (u32 s = 16; s <= 23; ++s)
            EXPECT_EQ(m.r[s], 0x5EED0000 + s) << "register " << s;
        return m.r[kV0];
    }
    // The text ends at the first NUL, so the record of the directory itself, whose name is the
    // byte 0, reads as an empty string.
    std::string cached_name(u32 index) const { return m.text(kDirectoryCache + kDirRecordBytes * index + kDirRecordName); }
    u32 cached(u32 index, u32 field) const { return m.word(kDirectoryCache + kDirRecordBytes * index + field); }
    // The calls add up from the construction of the fixture, the mount in SetUp included. Tests
    // therefore take the size before and after a step and compare the difference.
    std::vector<Dispatch> reads() const { return m.calls_to(kReadSectors); }
    // Takes the bytes from the host's image and not from guest memory, so that a sector and size
    // found by the guest are checked against an independent source.
    std::string file_bytes_at(u32 sector, u32 size) const
    {
        return std::string(disc.begin() + 2048 * sector, disc.begin() + 2048 * sector + size);
    }

    // The device's operations on the test's descriptor.
    u32 open(const std::string& name)
    {
        // The fill makes a field that open leaves unwritten recognisable afterwards: it still
        // reads 0xCCCCCCCC.
        m.fill(kDescriptor, 44, 0xCC);
        m.put_text(kName, name);
        EXPECT_EQ(m.call(kCdOpen, {kDescriptor, kName, 1}), End::Returned);
        return m.r[kV0];
    }
    // Works on the descriptor the last open filled in and moves its position on, so successive
    // reads continue through the file. Returns the bytes that belong to the file, or 0xFFFFFFFF
    // with the reason in kFdError.
    u32 read(u32 length, u32 buffer = kBuffer)
    {
        EXPECT_EQ(m.call(kCdRead, {kDescriptor, buffer, length}), End::Returned);
        return m.r[kV0];
    }
    u32 fd(u32 field) const { return m.word(kDescriptor + field); }
    // Returns 0 when nothing matches, otherwise a nonzero guest address. The pattern is kept in
    // guest memory for next_file.
    u32 first_file(const std::string& pattern)
    {
        m.put_text(kName, pattern);
        EXPECT_EQ(m.call(kCdFirstFile, {kDescriptor, kName, kEntry}), End::Returned);
        return m.r[kV0];
    }
    // Takes no pattern: the search goes on from the state first_file left in guest memory, so any
    // lookup made in between can end it.
    u32 next_file()
    {
        EXPECT_EQ(m.call(kCdNextFile, {kDescriptor, kEntry}), End::Returned);
        return m.r[kV0];
    }
    // first_file, then next_file until 0: the names found.
    std::vector<std::string> search(const std::string& pattern)
    {
        std::vector<std::string> names;
        // Both calls fill the same entry, so the name has to be copied out before the next step
        // overwrites it.
        for (u32 v = first_file(pattern); v != 0; v = next_file())
            names.push_back(m.text(kEntry));
        return names;
    }

    BiosMachine m;
    // The sector reader looks here at every call. Assigning another image changes the disc in the
    // drive at once, while the guest's caches still describe the old one until the next mount.
    std::vector<u8> disc;
    // Sector numbers counted from the start of the disc, not from the start of a file.
    std::set<u32> failing;
    std::vector<u32> statuses;
    test_support::TempDir dir;
};

const std::string kBig = [] {
    std::string s;
    // i * 7 alone repeats every 256 bytes, which would make all sectors of the file alike and hide
    // a read of the wrong one. The i / 256 term sets them apart: byte 0 is 0, byte 2048 is 8. The
    // 10000 bytes take four full sectors and 1808 bytes of a fifth.
    for (u32 i = 0; i < 10000; ++i)
        s += char((i * 7 + i / 256) & 0xFF);
    return s;
}();

// The names are chosen for the limits of the two caches. The 30-character folder fits a path table
// record, so a path can lead through it, but not a directory record, so no listing shows it.
// LONG_NAME_OF_A_FILE.TXT has 25 characters with its version and cannot be cached at all.
// SMALL.TXT is shorter than a sector.
const Files kFiles = {
    {"ABCDEFGH.TXT", "eight dot three\n"},
    {"DIR1/BIG.BIN", kBig},
    {"DIR1/SUB2/DEEP3/FILE.TXT", "deep\n"},
    {"DIR1/SUB2/NOTE.TXT", "note\n"},
    {"FOLDER_NAME_OF_THIRTY_LETTERS1/A.TXT", "in a long folder\n"},
    {"FOLDER_NAME_OF_THIRTY_LETTERS1/LONG_NAME_OF_A_FILE.TXT", "long\n"},
    {"SMALL.TXT", std::string(100, 's')},
};

// ---- Mount ----

TEST_F(CdFs, MountCachesThePathTableOfAnXorrisoDisc)
{
    disc = make_iso(dir, kFiles);
    // Any nonzero number will do: it stands for a directory cached from an earlier disc, and the
    // mount has to clear it.
    m.put_word(kCachedDirectory, 3);
    ASSERT_EQ(mount(), 1u);
    const u32 table = path_table_sector(disc);
    ASSERT_EQ(reads().size(), 2u);
    // The volume descriptor in sector 16 comes first because it tells where the path table is.
    // Both go through the same sector buffer, so the descriptor is gone once the table has been
    // read.
    EXPECT_EQ((std::vector<u32>{reads()[0].a[0], reads()[0].a[1], reads()[0].a[2]}), (std::vector<u32>{1, 16, kSectorBuffer}));
    EXPECT_EQ((std::vector<u32>{reads()[1].a[0], reads()[1].a[1], reads()[1].a[2]}), (std::vector<u32>{1, table, kSectorBuffer}));

    const std::vector<PathRecord> expected = path_table(disc);
    ASSERT_EQ(m.word(kPathTableCount), expected.size());
    for (u32 i = 0; i < expected.size(); ++i) {
        const u32 rec = kPathTableCache + kPathRecordBytes * i;
        SCOPED_TRACE(expected[i].name);
        // Records are numbered from 1 in table order, and the parent field uses the same numbers,
        // so the root is 1 and 0 names no directory.
        EXPECT_EQ(m.word(rec + kPathRecordNumber), i + 1);
        EXPECT_EQ(m.word(rec + kPathRecordParent), expected[i].parent);
        EXPECT_EQ(m.word(rec + kPathRecordExtent), expected[i].extent);
        // c_str() cuts the expected name at its first NUL. The root's name is one byte 0, and as a
        // string of length 1 it would differ from the empty text read from the guest.
        EXPECT_EQ(m.text(rec + kPathRecordName), expected[i].name.c_str());
    }
    EXPECT_EQ(m.text(kPathTableCache + kPathRecordName), std::string()) << "the root's name is the byte 0";
    // The signature is the volume size XORed with the 512 words of the first path table sector.
    // Two discs of equal size still differ when their directories do.
    u32 x = volume_size(disc);
    for (u32 w = 0; w < 512; ++w)
        x ^= le32(disc, 2048 * table + 4 * w);
    EXPECT_EQ(m.word(kDiscSignature), x);
    EXPECT_EQ(m.word(kCachedDirectory), 0u) << "the directory cache is invalid after a mount";
    expect_guards();
}

TEST_F(CdFs, AFailedMountKeepsTheCaches)
{
    struct Case {
        const char* what;
        std::string id;
        std::set<u32> failing;
        // The volume size is stored as soon as the descriptor is accepted, before the table is
        // read and XORed in. A failure at the table therefore leaves the bare size behind, while
        // the earlier failures leave the old signature.
        bool signature_is_volume_size;
    };
    const Case cases[] = {
        {"another standard identifier", "CD002", {}, false},
        {"the volume descriptor unreadable", "CD001", {16}, false},
        {"the path table unreadable", "CD001", {18}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandDisc hand(77, 18, c.id);
        hand.sector(18, HandDisc::path_records({{std::string(1, '\0'), 1, 20}, {"X", 1, 21}}));
        disc = hand.bytes();
        failing = c.failing;
        // Recognisable old contents for each cache and counter, so that a partial update by the
        // failing mount would show.
        m.fill(kPathTableCache, 44, 0x5A);
        m.put_word(kPathTableCount, 9);
        m.put_word(kDiscSignature, 0x1234);
        m.put_word(kCachedDirectory, 4);
        EXPECT_EQ(mount(), 0u);
        EXPECT_EQ(m.bytes(kPathTableCache, 44), std::string(44, 0x5A));
        EXPECT_EQ(m.word(kPathTableCount), 9u);
        EXPECT_EQ(m.word(kCachedDirectory), 4u);
        // 77 is the volume size given to HandDisc.
        EXPECT_EQ(m.word(kDiscSignature), c.signature_is_volume_size ? 77u : 0x1234u);
    }
}

TEST_F(CdFs, MountKeepsEveryRecordToItsRoom)
{
    // 50 directories (only 45 are cached), the third with a 40-character name, which is
    // kept for the numbering but can never be named.
    std::vector<PathRecord> records = {{std::string(1, '\0'), 1, 20}};
    // Record i has number i + 1 and its extent is 20 + i, so the long name at i == 2 belongs to
    // number 3 with extent 22.
    for (u32 i = 1; i < 50; ++i)
        records.push_back({i == 2 ? std::string(40, 'L') : "D" + std::to_string(i), 1, 20 + i});
    HandDisc hand;
    hand.sector(18, HandDisc::path_records(records));
    disc = hand.bytes();
    // Cleared so that the count checked below must come from this mount.
    m.put_word(kPathTableCount, 0);
    ASSERT_EQ(mount(), 1u);
    EXPECT_EQ(m.word(kPathTableCount), 45u);
    const u32 long_rec = kPathTableCache + kPathRecordBytes * 2;
    EXPECT_EQ(m.word(long_rec + kPathRecordNumber), 3u);
    // No directory has number 0, so with this parent and an empty name the record cannot be
    // reached by a path. It still takes its slot, which keeps the numbers of all later records
    // right.
    EXPECT_EQ(m.word(long_rec + kPathRecordParent), 0u);
    EXPECT_EQ(m.text(long_rec + kPathRecordName), "");
    EXPECT_EQ(m.word(long_rec + kPathRecordExtent), 22u);
    EXPECT_EQ(m.text(kPathTableCache + kPathRecordBytes * 44 + kPathRecordName), "D44");
    EXPECT_EQ(m.text(kPathTableCache + kPathRecordBytes * 3 + kPathRecordName), "D3");
    expect_guards();

    // A record whose name would run past the end of the sector ends the table there: the
    // root, seven records with 255-character names (kept for their numbers), four of 31,
    // and one whose 30 characters do not fit the 30 bytes left.
    std::vector<PathRecord> cut = {{std::string(1, '\0'), 1, 20}};
    for (u32 i = 0; i < 7; ++i)
        cut.push_back({std::string(255, char('a' + i)), 1, 30 + i});
    for (u32 i = 0; i < 4; ++i)
        cut.push_back({std::string(31, char('A' + i)), 1, 40 + i});
    std::string sector = HandDisc::path_records(cut);
    // With names padded to even length the root takes 10 bytes, the seven long records 264 each
    // and the four shorter ones 40 each: 10 + 1848 + 160 = 2018. The two bytes behind the last
    // record are cut off so that the next record follows directly.
    sector.resize(sector.size() - 2);
    ASSERT_EQ(sector.size(), 2048u - 30);
    // The record needs 8 + 30 = 38 bytes and gets 30. Its length byte is intact and still
    // announces 30 characters, of which 22 are in the sector.
    sector += HandDisc::path_records({{std::string(30, 'X'), 1, 50}}).substr(0, 30);
    HandDisc hand2;
    hand2.sector(18, sector);
    disc = hand2.bytes();
    // Marks the slot the cut record would take, the thirteenth, after the root, seven and four
    // records.
    m.fill(kPathTableCache + kPathRecordBytes * 12, 44, 0x2D);
    ASSERT_EQ(mount(), 1u);
    EXPECT_EQ(m.word(kPathTableCount), 12u);
    EXPECT_EQ(m.text(kPathTableCache + kPathRecordBytes * 11 + kPathRecordName), std::string(31, 'D'));
    EXPECT_EQ(m.word(kPathTableCache + kPathRecordBytes * 11 + kPathRecordParent), 1u);
    EXPECT_EQ(m.bytes(kPathTableCache + kPathRecordBytes * 12, 44), std::string(44, 0x2D));
    expect_guards();
}

// ---- Path lookup ----

class CdFsOnXorriso : public CdFs {
protected:
    void SetUp() override
    {
        // The mount below already makes two sector reads and leaves no directory cached, so the
        // first lookup or open of a test has to load one.
        disc = make_iso(dir, kFiles);
        ASSERT_EQ(mount(), 1u);
    }
};

TEST_F(CdFsOnXorriso, LookupResolvesNestedPathsToTheRecordsOfTheFiles)
{
    struct Case {
        std::string path;
        std::string contents;
    };
    // A lookup compares names exactly as they stand on the disc, so each path is in upper case and
    // carries its version. Adding either is the work of the device operations.
    const Case cases[] = {
        {"\\DIR1\\SUB2\\DEEP3\\FILE.TXT;1", "deep\n"},
        {"\\DIR1\\BIG.BIN;1", kBig},
        {"\\ABCDEFGH.TXT;1", "eight dot three\n"},
        {"\\FOLDER_NAME_OF_THIRTY_LETTERS1\\A.TXT;1", "in a long folder\n"},
        {"\\DIR1\\SUB2\\NOTE.TXT;1", "note\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const u32 i = lookup(0, c.path);
        ASSERT_NE(i, 0xFFFFFFFFu);
        // Indices 0 and 1 belong to the directory itself and its parent.
        EXPECT_GE(i, 2u);
        EXPECT_EQ(m.word(kLastMatchIndex), i);
        const std::string name = c.path.substr(c.path.rfind('\\') + 1);
        EXPECT_EQ(cached_name(i), name);
        EXPECT_EQ(cached(i, kDirRecordLength), c.contents.size());
        EXPECT_EQ(file_bytes_at(cached(i, kDirRecordExtent), static_cast<u32>(c.contents.size())), c.contents);
    }
    // The directory itself and its parent head every cached directory.
    EXPECT_EQ(cached_name(0), "");
    EXPECT_EQ(cached_name(1), "\x01");
    expect_guards();
}

TEST_F(CdFsOnXorriso, LookupReadsADirectoryOnlyWhenItChanges)
{
    ASSERT_NE(lookup(0, "\\DIR1\\BIG.BIN;1"), 0xFFFFFFFFu);
    const size_t after_first = reads().size();
    // Resolving \DIR1\SUB2 searches DIR1 for a record named SUB2. That directory is still cached
    // from the lookup before, so no sector is read and the cached number stays.
    const u32 dir1 = m.word(kCachedDirectory);
    ASSERT_NE(lookup(0, "\\DIR1\\SUB2"), 0xFFFFFFFFu) << "a folder is a record of its parent";
    EXPECT_EQ(reads().size(), after_first);
    EXPECT_EQ(m.word(kCachedDirectory), dir1);
    ASSERT_NE(lookup(0, "\\ABCDEFGH.TXT;1"), 0xFFFFFFFFu);
    EXPECT_EQ(reads().size(), after_first + 1);
    EXPECT_EQ(reads().back().a[1], path_table(disc)[0].extent) << "the root's first sector";
    EXPECT_EQ(m.word(kCachedDirectory), 1u);
}

TEST_F(CdFsOnXorriso, LookupFailures)
{
    const u32 last = lookup(0, "\\ABCDEFGH.TXT;1");
    ASSERT_NE(last, 0xFFFFFFFFu);
    // In turn: no such file, no such folder, a folder and a file in the wrong case, a missing
    // version, and a character too many behind the version.
    for (const std::string path : {"\\NOPE.TXT;1", "\\NOPE\\FILE.TXT;1", "\\dir1\\BIG.BIN;1", "\\DIR1\\big.bin;1",
                                   "\\DIR1\\BIG.BIN", "\\ABCDEFGH.TXT;1X"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(lookup(0, path), 0xFFFFFFFFu);
        EXPECT_EQ(m.word(kLastMatchIndex), last) << "kept when nothing matched";
    }
    // A 25-character file name is longer than a cached name can be: the file is not found,
    // and its neighbour is.
    EXPECT_EQ(lookup(0, "\\FOLDER_NAME_OF_THIRTY_LETTERS1\\LONG_NAME_OF_A_FILE.TXT;1"), 0xFFFFFFFFu);
    EXPECT_NE(lookup(0, "\\FOLDER_NAME_OF_THIRTY_LETTERS1\\A.TXT;1"), 0xFFFFFFFFu);
    expect_guards();
}

TEST_F(CdFsOnXorriso, RelativePathsFollowTheCurrentDirectory)
{
    m.put_text(kCurrentDirectory, "\\DIR1\\SUB2");
    const u32 i = lookup(0, "DEEP3\\FILE.TXT;1");
    ASSERT_NE(i, 0xFFFFFFFFu);
    // The path buffer keeps the joined path, with one separator put between the current directory
    // and the relative path. An empty current directory gives just the leading separator, which is
    // the root.
    EXPECT_EQ(m.text(kPathBuffer), "\\DIR1\\SUB2\\DEEP3\\FILE.TXT;1");
    m.put_text(kCurrentDirectory, "");
    ASSERT_NE(lookup(0, "ABCDEFGH.TXT;1"), 0xFFFFFFFFu);
    EXPECT_EQ(m.text(kPathBuffer), "\\ABCDEFGH.TXT;1");
}

TEST_F(CdFsOnXorriso, PathsTooLongForTheBuffersAreNotFound)
{
    // 127 characters fit the path buffer; 128 do not, and nothing past it is written.
    m.fill(kSearchPattern, 21, 0x3C);
    // The two folders and their separators take 11 characters, so 116 more make 127, and the NUL
    // fills the 128th byte. The lookup fails as no such file exists, but the path has been copied.
    std::string fits = "\\DIR1\\SUB2\\" + std::string(127 - 11, 'Q');
    EXPECT_EQ(lookup(0, fits), 0xFFFFFFFFu);
    EXPECT_EQ(m.text(kPathBuffer), fits);
    std::string longer = fits + "Q";
    m.fill(kPathBuffer, 128, 0x11);
    EXPECT_EQ(lookup(0, longer), 0xFFFFFFFFu);
    EXPECT_EQ(m.bytes(kPathBuffer, 128), std::string(128, 0x11)) << "refused before anything is written";
    // A relative path: current directory, separator and path together.
    m.put_text(kCurrentDirectory, "\\DIR1\\" + std::string(100, 'C'));
    // 106 characters of current directory, a separator and 21 of path make 128, one more than
    // fits.
    EXPECT_EQ(lookup(0, std::string(21, 'R')), 0xFFFFFFFFu);
    EXPECT_EQ(m.bytes(kPathBuffer, 128), std::string(128, 0x11));
    m.put_text(kCurrentDirectory, "");
    // A component of 44 characters does not fit the component buffer; 43 do.
    EXPECT_EQ(lookup(0, "\\" + std::string(44, 'Z') + "\\X"), 0xFFFFFFFFu);
    EXPECT_EQ(lookup(0, "\\" + std::string(43, 'Z')), 0xFFFFFFFFu);
    EXPECT_EQ(m.bytes(kSearchPattern, 21), std::string(21, 0x3C));
    expect_guards();
}

class CdFsByHand : public CdFs {
protected:
    // Directories D1 .. D9 nested in one another, each holding one file F and the next.
    void deep_disc()
    {
        HandDisc hand;
        std::vector<PathRecord> records = {{std::string(1, '\0'), 1, 20}};
        // Di has number i + 1, and its parent's number is i: D1 (number 2) lies in the root
        // (number 1), D2 in D1.
        for (u32 i = 1; i <= 9; ++i)
            records.push_back({"D" + std::to_string(i), i, 20 + i});
        hand.sector(18, HandDisc::path_records(records));
        for (u32 i = 0; i <= 9; ++i) {
            // The directories hold no record of the folder below them, so a path can get down
            // through the path table alone. F starts at 40 + i and is 10 + i bytes long, so a
            // match tells which directory it was found in.
            std::string d = HandDisc::dir_record(std::string(1, '\0'), 20 + i, 2048) +
                            HandDisc::dir_record(std::string(1, '\1'), 20, 2048) +
                            HandDisc::dir_record("F", 40 + i, 10 + i);
            hand.sector(20 + i, d);
        }
        disc = hand.bytes();
        ASSERT_EQ(mount(), 1u);
    }
    // One directory (the root) with the records given after itself and its parent.
    void root_with(const std::vector<std::string>& records)
    {
        HandDisc hand;
        hand.sector(18, HandDisc::path_records({{std::string(1, '\0'), 1, 20}}));
        // These two take indices 0 and 1, so the first record a test passes in gets index 2 unless
        // it is left out.
        std::string d = HandDisc::dir_record(std::string(1, '\0'), 20, 2048) + HandDisc::dir_record(std::string(1, '\1'), 20, 2048);
        for (const std::string& r : records)
            d += r;
        hand.sector(20, d);
        disc = hand.bytes();
        ASSERT_EQ(mount(), 1u);
    }
};

TEST_F(CdFsByHand, SevenFoldersDeepResolveAndEightDoNot)
{
    deep_disc();
    std::string path;
    for (u32 i = 1; i <= 7; ++i)
        path += "\\D" + std::to_string(i);
    const u32 i = lookup(0, path + "\\F");
    ASSERT_EQ(i, 2u);
    // 40 + 7 and 10 + 7: the file found is the one in D7. D8 holds an F too, so the failure below
    // comes from the depth and not from a missing file.
    EXPECT_EQ(cached(2, kDirRecordExtent), 47u);
    EXPECT_EQ(cached(2, kDirRecordLength), 17u);
    EXPECT_EQ(lookup(0, path + "\\D8\\F"), 0xFFFFFFFFu);
    EXPECT_EQ(lookup(0, "\\D1\\D3\\F"), 0xFFFFFFFFu) << "D3 is no child of D1";
}

TEST_F(CdFsByHand, PatternsMatchWithQuestionMarksAndFromTheStartIndex)
{
    root_with({HandDisc::dir_record("ABC", 30, 1), HandDisc::dir_record("ABCD", 31, 2), HandDisc::dir_record("ABCDE", 32, 3)});
    struct Case {
        i32 start;
        std::string pattern;
        u32 index;
    };
    // The records are ABC at 2, ABCD at 3 and ABCDE at 4. A '?' also matches the end of a name,
    // and the comparison stops there: "ABC?" and even "A?C?E" match ABC. From 3 on, "A?C?E" passes
    // over ABCD, where the E meets the end, and finds ABCDE. An empty pattern matches the empty
    // name at 0, and a negative start counts as 0.
    const Case cases[] = {
        {2, "ABC?", 2},  {3, "ABC?", 3},   {4, "ABC?", 0xFFFFFFFF}, {0, "ABC", 2},        {0, "AB", 0xFFFFFFFF},
        {0, "?", 0},     {1, "?", 1},      {0, "", 0},              {1, "????", 1},       {0, "A?C?E", 2},
        {3, "A?C?E", 4},
        {-5, "", 0},     {-1, "ABCDE", 4}, {5, "?", 0xFFFFFFFF},    {0, "ABCDEF", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " from " + std::to_string(c.start));
        EXPECT_EQ(lookup(c.start, "\\" + c.pattern), c.index);
    }
}

TEST_F(CdFsByHand, DirectoryRecordsAreHeldToTheirRoom)
{
    // Names of 15 characters (the room a cached name has), 16 (not cached), and records
    // that are malformed: shorter than their fields, a name longer than the record, a
    // record that runs past the sector: the directory ends at the first of those.
    const std::string n15(15, 'F'), n16(16, 'S');
    root_with({HandDisc::dir_record(n15, 30, 1), HandDisc::dir_record(n16, 31, 2), HandDisc::dir_record("AFTER", 32, 3),
               HandDisc::dir_record("SHORT", 33, 4, 20), HandDisc::dir_record("HIDDEN", 34, 5)});
    EXPECT_EQ(lookup(0, "\\" + n15), 2u);
    EXPECT_EQ(cached_name(2), n15);
    EXPECT_EQ(lookup(0, "\\AFTER"), 3u) << "the 16-character name is left out";
    EXPECT_EQ(lookup(0, "\\" + n16), 0xFFFFFFFFu);
    EXPECT_EQ(lookup(0, "\\HIDDEN"), 0xFFFFFFFFu) << "nothing after a malformed record";
    // The directory itself, its parent, the 15-character name and AFTER.
    EXPECT_EQ(m.word(kDirectoryCount), 4u);
    EXPECT_EQ(cached(2, kDirRecordExtent), 30u);
    EXPECT_EQ(cached(3, kDirRecordExtent), 32u) << "the long name's tail runs into the next record's first word only";

    // Byte 32 of a directory record is the length of its name, and the name begins at byte 33. A
    // length of 40 would end it at byte 73, far behind the end of a record made for 8 characters.
    std::string name_past = HandDisc::dir_record("NAMEPAST", 35, 6);
    name_past[32] = 40;  // the name runs past its record
    root_with({HandDisc::dir_record("BEFORE", 34, 5), name_past, HandDisc::dir_record("HIDDEN", 34, 5)});
    EXPECT_EQ(lookup(0, "\\BEFORE"), 2u);
    EXPECT_EQ(m.word(kDirectoryCount), 3u);

    // A record across the end of the sector: nineteen of 100 bytes, one of 60, and one
    // whose 40 bytes begin 20 bytes before the end.
    std::vector<std::string> fill;
    // The first two records take 34 bytes each, so 68 + 19 * 100 + 60 = 2028 bytes come before the
    // last one, which leaves it 20 of its 40.
    for (u32 i = 0; i < 19; ++i)
        fill.push_back(HandDisc::dir_record("R" + std::to_string(i), 36, 1, 100));
    fill.push_back(HandDisc::dir_record("X", 36, 1, 60));
    fill.push_back(HandDisc::dir_record("ACROSS", 37, 1, 40).substr(0, 20));
    root_with(fill);
    // Nineteen records from index 2 on fill 2 to 20, so X is at 21 and the count is 22.
    EXPECT_EQ(lookup(0, "\\X"), 21u);
    EXPECT_EQ(m.word(kDirectoryCount), 22u);
    EXPECT_EQ(lookup(0, "\\ACROSS"), 0xFFFFFFFFu);
    expect_guards();
}

TEST_F(CdFsByHand, FortyRecordsAreCachedAndTheLastNameKeepsToItsField)
{
    std::vector<std::string> records;
    // Each name carries the index its record will get, 2 to 38, which leaves index 39, the last of
    // the forty, for the records that follow.
    for (u32 i = 2; i < 39; ++i)
        records.push_back(HandDisc::dir_record("N" + std::to_string(i), 100 + i, i));
    records.push_back(HandDisc::dir_record("TWELVE_CHARS", 139, 39));  // index 39: 12 > 11, left out
    records.push_back(HandDisc::dir_record("ELEVEN_CHAR", 140, 40));   // becomes index 39
    records.push_back(HandDisc::dir_record("BEYOND", 141, 41));        // a 41st record
    root_with(records);
    m.put_word(kDirectoryCount, 0);
    // In the last slot 11 characters are kept where the other slots take 15. A longer name there
    // would run out of the cache.
    EXPECT_EQ(lookup(0, "\\ELEVEN_CHAR"), 39u);
    EXPECT_EQ(m.word(kDirectoryCount), 40u);
    EXPECT_EQ(cached(39, kDirRecordExtent), 140u);
    EXPECT_EQ(lookup(0, "\\BEYOND"), 0xFFFFFFFFu);
    EXPECT_EQ(lookup(0, "\\TWELVE_CHARS"), 0xFFFFFFFFu);
    EXPECT_EQ(lookup(0, "\\N38"), 38u);
}

TEST_F(CdFsByHand, AnUnreadableDirectoryIsNotMatchedAgainstAnotherOne)
{
    deep_disc();
    ASSERT_EQ(lookup(0, "\\D1\\F"), 2u);
    // D2's directory is in sector 20 + 2.
    failing = {22};
    EXPECT_EQ(lookup(0, "\\D1\\D2\\F"), 0xFFFFFFFFu) << "D2's sector cannot be read";
    // Every directory here has an F at index 2. Without the failure the lookup would find D1's F
    // in the old cache and report it as D2's.
    EXPECT_EQ(m.word(kCachedDirectory), 2u) << "the cache still holds D1";
    EXPECT_EQ(cached(2, kDirRecordExtent), 41u);
}

TEST_F(CdFs, AppendCopiesBehindTheTerminator)
{
    m.put_text(kName, "\\DIR");
    m.put_text(kName + 64, "\\FILE;1");
    m.fill(kName + 5, 20, 0x77);
    ASSERT_EQ(m.call(kStringAppend, {kName, kName + 64}), End::Returned);
    EXPECT_EQ(m.text(kName), "\\DIR\\FILE;1");
    EXPECT_EQ(m.r[kV0], 0u);
    // Four characters and seven make 11, and the NUL lands on byte 11, so byte 12 is the first
    // that must keep the fill.
    EXPECT_EQ(m.bytes(kName + 12, 1), std::string(1, 0x77));
    m.put_text(kName, "");
    ASSERT_EQ(m.call(kStringAppend, {kName, kName + 64}), End::Returned);
    EXPECT_EQ(m.text(kName), "\\FILE;1");
}

// ---- Device operations ----

TEST_F(CdFsOnXorriso, OpenFindsFilesByUpperCaseNameAndVersion)
{
    struct Case {
        std::string name;
        u32 result;
        std::string contents;  // empty: not found
    };
    // Open turns the name into upper case and adds ";1" when it has no version. A version given by
    // the caller is kept, so ";2" finds nothing.
    const Case cases[] = {
        {"\\abcdefgh.txt", 0, "eight dot three\n"},
        {"\\ABCDEFGH.TXT;1", 0, "eight dot three\n"},
        {"\\Dir1\\Big.Bin", 0, kBig},
        {"\\DIR1\\SUB2\\DEEP3\\FILE.TXT", 0, "deep\n"},
        {"\\ABCDEFGH.TXT;2", 0xFFFFFFFF, ""},
        {"\\NOPE.TXT", 0xFFFFFFFF, ""},
        {"\\FOLDER_NAME_OF_THIRTY_LETTERS1\\LONG_NAME_OF_A_FILE.TXT", 0xFFFFFFFF, ""},
        {"\\" + std::string(33, 'A'), 0xFFFFFFFF, ""},  // 34 + ";1" leaves no room for the NUL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.name), c.result);
        if (c.result == 0) {
            EXPECT_EQ(fd(kFdError), 0u);
            EXPECT_EQ(fd(kFdPosition), 0u);
            EXPECT_EQ(fd(kFdSize), c.contents.size());
            // Open stores the signature of the mounted disc with the file, and a later read
            // compares the two to see whether the file still belongs to the disc.
            EXPECT_EQ(fd(kFdUnit), m.word(kDiscSignature));
            EXPECT_EQ(file_bytes_at(fd(kFdStart), fd(kFdSize)), c.contents);
        } else {
            EXPECT_EQ(fd(kFdError), kErrNoFile);
        }
        // Open was given 1 as its third argument, yet the field still holds the fill.
        EXPECT_EQ(fd(kFdMode), 0xCCCCCCCCu) << "the mode is the caller's";
    }
    EXPECT_EQ(open("\\" + std::string(32, 'A')), 0xFFFFFFFFu);
    // The separator, 32 characters and the suffix make 35, and the NUL the 36th byte. One
    // character more is the refused case in the table above.
    EXPECT_EQ(m.text(kPathBuffer), "\\" + std::string(32, 'A') + ";1") << "32 characters and the suffix fit";
}

TEST_F(CdFsOnXorriso, OpenRemountsOnlyAfterTheShellWasOpened)
{
    const size_t before = reads().size();
    ASSERT_EQ(open("\\ABCDEFGH.TXT"), 0u);
    // The cost of an open that has to load the root directory but not mount.
    const size_t closed_shell = reads().size() - before;
    statuses = {kShellOpen};
    ASSERT_EQ(open("\\ABCDEFGH.TXT"), 0u);
    // The mount also invalidates the directory cache, so the root is read once more on top of the
    // mount's two sectors.
    EXPECT_EQ(reads().size() - before - closed_shell, closed_shell + 2) << "a mount: two sector reads more";
    statuses = {kShellOpen};
    failing = {16};
    EXPECT_EQ(open("\\ABCDEFGH.TXT"), 0xFFFFFFFFu);
    EXPECT_EQ(fd(kFdError), kErrBusy);
    failing = {};
    statuses = {0xFFFFFFFF};  // no status: as an open shell
    EXPECT_EQ(open("\\ABCDEFGH.TXT"), 0u);
}

TEST_F(CdFsOnXorriso, ReadAccountsForTheFileAndReadsWholeSectors)
{
    ASSERT_EQ(open("\\SMALL.TXT"), 0u);
    const u32 start = fd(kFdStart);
    m.fill(kBuffer, 4096, 0xEE);
    // The result and the position count the 100 bytes of the file, while the transfer is a full
    // sector. A caller's buffer must have room for whole sectors.
    EXPECT_EQ(read(2048), 100u);
    EXPECT_EQ(fd(kFdPosition), 100u);
    EXPECT_EQ(m.bytes(kBuffer, 2048), file_bytes_at(start, 2048)) << "the whole sector";
    EXPECT_EQ(m.bytes(kBuffer + 2048, 4), std::string(4, '\xEE'));
    EXPECT_EQ(read(2048), 0xFFFFFFFFu);
    EXPECT_EQ(fd(kFdError), kErrInvalid) << "the position is no longer a sector's";

    // The big file in pieces of three sectors, then the last piece.
    ASSERT_EQ(open("\\DIR1\\BIG.BIN"), 0u);
    std::string got;
    // The first piece gives 6144 bytes and the second the remaining 3856. The position is then
    // 10000, inside a sector, so the loop has to stop there: another read would be refused.
    for (u32 v; (v = read(3 * 2048)) != 0xFFFFFFFFu;) {
        got += m.bytes(kBuffer, v);
        if (fd(kFdPosition) >= fd(kFdSize))
            break;
    }
    EXPECT_EQ(got, kBig);
    EXPECT_EQ(fd(kFdPosition), kBig.size());

    struct Case {
        const char* what;
        u32 position, length, error;
    };
    // 0xFFFFF800 is -2048, a whole number of sectors, so it takes a check of the sign to refuse
    // it. 10240 is the first sector boundary behind the 10000 bytes. 0x7FFFF800 plus 2048
    // overflows a signed word, so a test of the sum alone would let it through.
    const Case invalid[] = {
        {"a length of no whole sectors", 0, 100, kErrInvalid},
        {"a position inside a sector", 2, 2048, kErrInvalid},
        {"a negative length", 0, 0xFFFFF800, kErrInvalid},
        {"a position at the end", 10240, 2048, kErrInvalid},
        {"a position past the end", 0x7FFFF800, 2048, kErrInvalid},
    };
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open("\\DIR1\\BIG.BIN"), 0u);
        m.put_word(kDescriptor + kFdPosition, c.position);
        const size_t before = reads().size();
        EXPECT_EQ(read(c.length), 0xFFFFFFFFu);
        EXPECT_EQ(fd(kFdError), c.error);
        EXPECT_EQ(reads().size(), before) << "nothing read";
    }
    // No sectors asked for: the sector reader refuses, so the device is busy.
    ASSERT_EQ(open("\\DIR1\\BIG.BIN"), 0u);
    EXPECT_EQ(read(0), 0xFFFFFFFFu);
    EXPECT_EQ(fd(kFdError), kErrBusy);
    // A seek to the second sector reads from there.
    ASSERT_EQ(open("\\DIR1\\BIG.BIN"), 0u);
    // A seek is no more than a new position in the descriptor.
    m.put_word(kDescriptor + kFdPosition, 2048);
    EXPECT_EQ(read(2048), 2048u);
    EXPECT_EQ(m.bytes(kBuffer, 2048), kBig.substr(2048, 2048));
    EXPECT_EQ(fd(kFdPosition), 4096u);
}

TEST_F(CdFsOnXorriso, ReadRefusesAnOpenShellAChangedDiscAndAFailedRead)
{
    ASSERT_EQ(open("\\DIR1\\BIG.BIN"), 0u);
    statuses = {kShellOpen};
    EXPECT_EQ(read(2048), 0xFFFFFFFFu);
    EXPECT_EQ(fd(kFdError), kErrBusy);
    EXPECT_EQ(fd(kFdPosition), 0u);

    // The second of the two sectors asked for is the bad one, and the read fails as a whole.
    failing = {fd(kFdStart) + 1};
    EXPECT_EQ(read(4096), 0xFFFFFFFFu);
    EXPECT_EQ(fd(kFdError), kErrBusy);
    failing = {};

    // Another disc in the drive: the file belongs to the first one.
    test_support::TempDir other;
    disc = make_iso(other, {{"OTHER.TXT", "another disc"}});
    EXPECT_EQ(read(2048), 0xFFFFFFFFu);
    EXPECT_EQ(fd(kFdError), kErrBusy);
    // The descriptor still holds the signature from its open, while the one in memory has become
    // the new disc's.
    EXPECT_NE(fd(kFdUnit), m.word(kDiscSignature));
}

TEST_F(CdFsOnXorriso, SearchesListADirectoryWithWildcards)
{
    const std::vector<std::string> root = search("\\*");
    ASSERT_GE(root.size(), 4u);
    EXPECT_EQ(root[0], "\x01") << "the parent first; the directory itself never";
    // Beyond the first name the order is that of the disc, so the rest is compared as a set.
    const std::set<std::string> names(root.begin() + 1, root.end());
    EXPECT_EQ(names, (std::set<std::string>{"ABCDEFGH.TXT;1", "DIR1", "SMALL.TXT;1"}))
        << "the 30-character folder's record is too long to be cached";
    // Whatever follows the '*' is ignored, and the twenty characters count the folders.
    EXPECT_EQ(search("\\dir1\\*.bin;1"), (std::vector<std::string>{"\x01", "BIG.BIN;1", "SUB2"}));
    // The '*' becomes '?' up to twenty characters, and '?' matches the end of a name, so whatever
    // starts with B, any two characters and a dot is found.
    EXPECT_EQ(search("\\dir1\\b??.*"), (std::vector<std::string>{"BIG.BIN;1"}));
    EXPECT_EQ(search("\\DIR1\\SUB2\\*"), (std::vector<std::string>{"\x01", "DEEP3"}));
    EXPECT_EQ(search("\\NOTHING*"), std::vector<std::string>{});

    // The entry: name, attributes 0, size and first sector.
    m.fill(kEntry, 40, 0xAB);
    ASSERT_NE(first_file("\\SMALL.TXT;1"), 0u);
    EXPECT_EQ(m.text(kEntry), "SMALL.TXT;1");
    EXPECT_EQ(m.word(kEntry + kEntryAttributes), 0u);
    EXPECT_EQ(m.word(kEntry + kEntrySize), 100u);
    EXPECT_EQ(file_bytes_at(m.word(kEntry + kEntryStart), 100), std::string(100, 's'));
    EXPECT_EQ(m.word(kEntry + 28), 0xABABABABu) << "the word between is left alone";
    // The nonzero result is an address inside the cached record, 12 bytes behind the start of its
    // name, and no count or index.
    EXPECT_EQ(m.r[kV0], kDirectoryCache + kDirRecordBytes * m.word(kLastMatchIndex) + kDirRecordName + 12);
    EXPECT_EQ(m.text(kSearchPattern), "\\SMALL.TXT;1");

    // An empty pattern is twenty '?'; a '*' fills to twenty; more than twenty before it is
    // no pattern.
    ASSERT_NE(first_file(""), 0u);
    EXPECT_EQ(m.text(kSearchPattern), std::string(20, '?'));
    ASSERT_NE(first_file("\\d*xyz"), 0u);
    EXPECT_EQ(m.text(kSearchPattern), "\\D" + std::string(18, '?'));
    m.fill(kSearchPattern, 21, 0x44);
    // A recognisable old search directory, set together with the old pattern so that the refused
    // search starts from leftover state.
    m.put_word(kSearchDirectory, 0x99);
    EXPECT_EQ(first_file(std::string(21, 'A')), 0u);
    EXPECT_EQ(m.text(kSearchPattern), "") << "no pattern is left to go on with";
    EXPECT_EQ(m.bytes(kSearchPattern + 20, 1), std::string(1, 0x44)) << "nothing past twenty characters";
    // The search refused just before left an empty pattern, and going on with it must find
    // nothing, although an empty pattern given to first_file stands for twenty '?'.
    EXPECT_EQ(next_file(), 0u);
    first_file(std::string(20, 'A') + "*");
    // The twenty characters before the '*' already fill the pattern, so it adds none, but the
    // pattern is accepted.
    EXPECT_EQ(m.text(kSearchPattern), std::string(20, 'A'));
    expect_guards();
}

TEST_F(CdFsOnXorriso, ASearchEndsWhenAnotherLookupReplacesTheDirectory)
{
    ASSERT_NE(first_file("\\DIR1\\*"), 0u);
    EXPECT_EQ(m.text(kEntry), "\x01");
    // Opening a file in the root replaces DIR1 in the directory cache. The next step of the search
    // would otherwise match its pattern against the root's records.
    ASSERT_EQ(open("\\ABCDEFGH.TXT"), 0u);
    EXPECT_EQ(next_file(), 0u);

    // A disc change seen through the shell: the search ends and the signature is the old one.
    ASSERT_NE(first_file("\\*"), 0u);
    const u32 signature = m.word(kDiscSignature);
    test_support::TempDir other;
    disc = make_iso(other, {{"OTHER.TXT", "another disc"}});
    statuses = {kShellOpen};
    EXPECT_EQ(next_file(), 0u);
    // The open shell ends the search without a mount, so the caches still describe the first disc.
    EXPECT_EQ(m.word(kDiscSignature), signature);
}

TEST_F(CdFsOnXorriso, ChangeDirectoryStoresTheUpperCasePathAndMounts)
{
    m.put_text(kName, "\\dir1\\sub2");
    const size_t before = reads().size();
    ASSERT_EQ(m.call(kCdChangeDirectory, {0, kName}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(m.text(kCurrentDirectory), "\\DIR1\\SUB2");
    // Two reads are the mount's. The new directory itself is not looked up here.
    EXPECT_EQ(reads().size(), before + 2);
    ASSERT_EQ(open("NOTE.TXT"), 0u);
    EXPECT_EQ(fd(kFdSize), 5u);

    // 201 characters in all, of which 127 are kept, the separator and 126 letters, with the NUL in
    // the last of the 128 bytes.
    m.put_text(kName, "\\" + std::string(200, 'x'));
    ASSERT_EQ(m.call(kCdChangeDirectory, {0, kName}), End::Returned);
    EXPECT_EQ(m.text(kCurrentDirectory), "\\" + std::string(126, 'X')) << "kept to 127 characters";
    // The guard word that begins right behind the NUL.
    EXPECT_EQ(m.word(kCurrentDirectory + 128), 0x6B6B6B6Bu);
    EXPECT_EQ(open("NOTE.TXT"), 0xFFFFFFFFu) << "no relative path fits behind it";

    failing = {16};
    m.put_text(kName, "\\");
    ASSERT_EQ(m.call(kCdChangeDirectory, {0, kName}), End::Returned);
    // The result is that of the mount: 0 when the volume descriptor cannot be read.
    EXPECT_EQ(m.r[kV0], 0u);
}

} // namespace
