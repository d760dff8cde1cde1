// The disc image reader on raw files and cue sheets: sector geometry, every sector of the
// images the fixture made, the track table, subchannel Q and the ISO 9660 walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "runtime/disc/iso_reader.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace disc_test;
using PS1::ISOFileEntry;
using PS1::ISOReader;
using test_support::TempDir;

// Every sector of the reader against the source bytes: raw sectors where there are any,
// the user data of the data track at offset 24 (Mode 2) or 16 (Mode 1).
void expect_sectors_equal(ISOReader& reader, const std::vector<uint8_t>& raw, uint32_t data_sectors,
                          uint32_t user_offset)
{
    // Rounds down, so bytes after the last whole raw sector are not expected to be readable.
    const uint32_t count = uint32_t(raw.size() / kRaw);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_EQ(reader.GetSectorCount(), count);
    std::vector<uint8_t> buffer(kRaw);
    for (uint32_t lba = 0; lba < count; ++lba) {
        ASSERT_TRUE(reader.ReadRawSector(lba, buffer.data())) << "raw read of LBA " << lba;
        ASSERT_EQ(0, std::memcmp(buffer.data(), &raw[size_t(lba) * kRaw], kRaw)) << "raw sector at LBA " << lba;
        // From data_sectors on the sectors are taken to be audio, so only their raw bytes are
        // compared.
        if (lba < data_sectors) {
            ASSERT_TRUE(reader.ReadSector(lba, buffer.data()));
            ASSERT_EQ(0, std::memcmp(buffer.data(), &raw[size_t(lba) * kRaw + user_offset], kUser))
                << "user data at LBA " << lba;
        }
    }
    // LBA count is the first past the end, since sectors are numbered from 0.
    EXPECT_FALSE(reader.ReadSector(count, buffer.data()));
    EXPECT_FALSE(reader.ReadRawSector(count, buffer.data()));
}

// Compares the reader's whole track table with the expected one, then asks for a track that is not
// there. The lists passed in must stop short of track 99, or the last two checks would hit a real
// track.
void expect_tracks(const ISOReader& reader, const std::vector<ExpectedTrack>& tracks)
{
    ASSERT_EQ(reader.TrackCount(), int(tracks.size()));
    for (const ExpectedTrack& t : tracks) {
        SCOPED_TRACE("track " + std::to_string(t.number));
        EXPECT_EQ(reader.TrackIsAudio(t.number), t.audio);
        EXPECT_EQ(reader.TrackStartLBA(t.number), t.start);
        EXPECT_EQ(reader.TrackPregapLBA(t.number), t.pregap);
    }
    EXPECT_EQ(reader.TrackStartLBA(99), 0u);
    EXPECT_FALSE(reader.TrackIsAudio(99));
}

TEST(IsoReader, RawFileGeometry)
{
    // Raw or not is read from the first sector: the sync pattern of a raw data sector says
    // raw, and a partial last sector holds no sector. Without the pattern the size decides
    // only where it can: a whole number of raw sectors that is no whole number of 2048-byte
    // ones.
    struct Case {
        const char* what;
        size_t bytes;
        // Whether the file starts with the 12-byte sync pattern; when false the test makes sure
        // that it does not.
        bool sync;
        bool opens;
        // Whole sectors of the layout the reader should pick. The size 301056 is both 147 * 2048
        // and 128 * 2352, so there the sync pattern alone decides between 147 and 128.
        uint32_t sectors;
        // Whether raw reads should work. The 2300-byte file has a sync pattern but no room for
        // 2352 bytes, so it is expected to open as one 2048-byte sector instead.
        bool raw;
    } cases[] = {
        {"raw sectors", 2352 * 5, true, true, 5, true},
        {"raw sectors without sync (audio)", 2352 * 5, false, true, 5, true},
        {"ISO sectors", 2048 * 7, false, true, 7, false},
        {"ISO of 147 sectors, also 128 raw sectors long", 301056, false, true, 147, false},
        {"raw image of 128 sectors, also 147 ISO sectors long", 301056, true, true, 128, true},
        {"raw image with a partial last sector", 2352 * 3 + 1000, true, true, 3, true},
        {"ISO with a partial last sector", 2048 * 3 + 100, false, true, 3, false},
        {"empty", 0, false, false, 0, false},
        {"smaller than one sector", 1000, false, false, 0, false},
        {"sync but smaller than one raw sector", 2300, true, true, 1, false},
        {"sync, smaller than any sector", 2000, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<uint8_t> bytes = pseudo_random(c.bytes, 3);
        // The sync rows must be at least 12 bytes long for this copy; the shortest has 2000.
        if (c.sync) {
            static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
            std::memcpy(bytes.data(), kSync, sizeof kSync);
        } else if (!bytes.empty()) {
            // The pattern needs 0xFF in this place, so the random bytes cannot form one by chance.
            // The empty file has no byte to change, hence the condition.
            bytes[1] = 0x12;  // no sync pattern
        }
        test_support::write_file(dir / "image.img", bytes.data(), bytes.size());
        ISOReader reader;
        ASSERT_EQ(reader.Open((dir / "image.img").string()), c.opens);
        if (!c.opens) {
            EXPECT_FALSE(reader.IsOpen());
            EXPECT_FALSE(reader.OpenError().empty()) << "a refusal says why";
            continue;
        }
        EXPECT_TRUE(reader.OpenError().empty());
        EXPECT_EQ(reader.GetSectorCount(), c.sectors);
        uint8_t raw[kRaw];
        // Asked of every image that opens, so this also checks that one read as 2048-byte sectors
        // refuses raw reads.
        EXPECT_EQ(reader.ReadRawSector(0, raw), c.raw);
        if (c.raw) {
            EXPECT_EQ(0, std::memcmp(raw, bytes.data(), kRaw));
        }
        uint8_t user[kUser];
        // The subtraction cannot wrap: every row that opens has at least one sector, and the
        // refused ones have left the loop by now.
        ASSERT_TRUE(reader.ReadSector(c.sectors - 1, user)) << "the last whole sector reads";
        // The source offset depends on the layout. The last of 5 raw sectors has its user data at
        // 4 * 2352 + 24 = 9432, the last of 7 ISO sectors at 6 * 2048 = 12288.
        EXPECT_EQ(0, std::memcmp(user, bytes.data() + (c.sectors - 1) * (c.raw ? kRaw : kUser) + (c.raw ? 24 : 0), kUser));
        EXPECT_FALSE(reader.ReadSector(c.sectors, user)) << "the partial one does not";
        EXPECT_EQ(reader.TrackCount(), 1);
        EXPECT_EQ(reader.GetBinPath(), (dir / "image.img").string());
        // Most of these files end before sector 16, where a volume descriptor would be, and the
        // longer ones hold only noise there. Opening does not depend on a file system being found.
        EXPECT_TRUE(reader.GetVolumeID().empty());
        EXPECT_EQ(reader.GetRootDirectory(), 0u);
    }
    ISOReader reader;
    EXPECT_FALSE(reader.Open("/nonexistent/disc.bin"));
    // The message quotes the file name alone, without its directory.
    EXPECT_EQ(reader.OpenError(), "The disc image \"disc.bin\" does not exist.");
}

TEST(IsoReader, IsoAndSingleBinMatchTheirSources)
{
    const DiscFixture& f = disc_fixture();
    const std::vector<uint8_t> iso = test_support::read_file(f.iso);
    const std::vector<uint8_t> bin = test_support::read_file(f.single_bin);

    ISOReader reader;
    ASSERT_TRUE(reader.Open(f.single_bin.string()));
    // The single-track image is all data, so the user data of each sector is compared as well as
    // its raw bytes.
    expect_sectors_equal(reader, bin, uint32_t(bin.size() / kRaw), 24);
    expect_tracks(reader, {{1, false, 0, 0}});
    // The two words of the volume identifier are joined, the padding dropped.
    EXPECT_EQ(reader.GetVolumeID(), "DZTESTDISC");

    // Opens a second image on the same reader without a Close in between; the new one has to
    // replace the old one fully.
    ASSERT_TRUE(reader.Open(f.iso.string()));
    ASSERT_EQ(reader.GetSectorCount(), iso.size() / kUser);
    uint8_t buffer[kRaw];
    for (uint32_t lba = 0; lba < reader.GetSectorCount(); ++lba) {
        ASSERT_TRUE(reader.ReadSector(lba, buffer));
        ASSERT_EQ(0, std::memcmp(buffer, &iso[size_t(lba) * kUser], kUser)) << "LBA " << lba;
    }
    EXPECT_FALSE(reader.ReadRawSector(0, buffer)); // a 2048-byte image has no raw sectors
    EXPECT_EQ(reader.GetVolumeID(), "DZTESTDISC");
    // The low 32 bits hold the sector of the root directory, which cannot be 0 once a volume has
    // been found.
    EXPECT_NE(reader.GetRootDirectory() & 0xFFFFFFFFu, 0u);
}

TEST(IsoReader, MultiFileCue)
{
    const DiscFixture& f = disc_fixture();
    ISOReader reader;
    ASSERT_TRUE(reader.Open(f.multi_cue.string()));
    // The second track's pregap is where the first file, the data track, ends. Sectors from there
    // on are audio.
    const uint32_t data_sectors = f.multi_tracks[1].pregap;
    expect_sectors_equal(reader, f.multi_sectors, data_sectors, 24);
    expect_tracks(reader, f.multi_tracks);
    EXPECT_EQ(reader.GetBinPath(), f.multi_bins[0].string());

    // Segments follow one another without gaps.
    const PS1::BinSegment* second = reader.SegmentForLBA(data_sectors);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->path, f.multi_bins[1].string());
    EXPECT_EQ(second->first_lba, data_sectors);
    // The boundary is checked from both sides: the sector before it still belongs to the first
    // file, and the one on it to the second.
    EXPECT_EQ(reader.SegmentForLBA(data_sectors - 1)->path, f.multi_bins[0].string());
    // One past the last sector lies in no segment, which is reported as null.
    EXPECT_EQ(reader.SegmentForLBA(reader.GetSectorCount()), nullptr);

    // Reopening another image forgets the first.
    ASSERT_TRUE(reader.Open(f.single_bin.string()));
    EXPECT_EQ(reader.TrackCount(), 1);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetSectorCount(), 0u);
}

// Every refusal names its reason.
TEST(IsoReader, CueSheetsThatCannotOpen)
{
    // Each track brings its own FILE line, so the sheet exceeds the limit of 99 in files as well
    // as in tracks.
    std::string hundred_tracks;
    for (int i = 0; i < 100; ++i)
        hundred_tracks += "FILE a.bin BINARY\nTRACK " + std::to_string(i + 1) + " AUDIO\nINDEX 01 00:00:00\n";
    struct Case {
        const char* what;
        std::string cue;
        std::string reason;  // empty: the sheet opens
    } cases[] = {
        {"WAVE file", "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nFILE b.wav WAVE\n",
         "The cue sheet \"x.cue\" references a track file that is not BINARY."},
        {"MOTOROLA file", "FILE a.bin MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "The cue sheet \"x.cue\" references a track file that is not BINARY."},
        {"missing file", "FILE a.bin BINARY\nFILE gone.bin BINARY\n",
         "The track file \"gone.bin\" does not exist or is not a file."},
        {"no FILE", "REM empty\n", "The cue sheet \"x.cue\" names no FILE."},
        {"empty track file", "FILE a.bin BINARY\nFILE empty.bin BINARY\n", "The track file \"empty.bin\" is empty."},
        // A sheet without a track says nothing of where the disc is: its file is not taken
        // as a raw image in its place.
        {"no tracks", "FILE a.bin BINARY\n", "The cue sheet \"x.cue\" has no TRACK line."},
        {"a sector layout not read here", "FILE a.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
         "The cue sheet \"x.cue\" gives track 1 the sector layout MODE2/2336, which is not read here."},
        {"CD+G track", "FILE a.bin BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n",
         "The cue sheet \"x.cue\" gives track 1 the sector layout CDG, which is not read here."},
        {"raw and ISO sectors and audio are read",
         "FILE a.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nFILE b.bin BINARY\nTRACK 02 MODE2/2352\n"
         "INDEX 01 00:00:00\nTRACK 03 audio\nINDEX 01 00:00:01\n",
         ""},
        {"not text", "FILE a.bin BINARY\n" + std::string("\0\x01\x02", 3) + "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n",
         "The cue sheet \"x.cue\" is not a text file."},
        {"track file smaller than a sector", "FILE a.bin BINARY\nFILE tiny.bin BINARY\n",
         "The track file \"tiny.bin\" is smaller than one sector."},
        {"INDEX 01 past the end of its file", "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:04\n",
         "Track 1 of the cue sheet starts past the end of its file \"a.bin\"."},
        {"INDEX 00 past the end of its file",
         "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nFILE b.bin BINARY\nTRACK 02 AUDIO\n"
         "INDEX 00 00:00:09\nINDEX 01 00:00:01\n",
         "Track 2 of the cue sheet starts past the end of its file \"b.bin\"."},
        {"INDEX 00 after its INDEX 01",
         "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 00 00:00:02\nINDEX 01 00:00:01\n",
         "Track 1 of the cue sheet has an INDEX that goes backwards in \"a.bin\"."},
        {"track starting before the one ahead of it",
         "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:02\nTRACK 02 AUDIO\nINDEX 01 00:00:01\n",
         "Track 2 of the cue sheet has an INDEX that goes backwards in \"a.bin\"."},
        {"tracks in order, the last one on the file's last sector",
         "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:00:01\n"
         "INDEX 01 00:00:03\n",
         ""},
        {"100 tracks", hundred_tracks,
         "The cue sheet \"x.cue\" lists more than the 99 tracks or files a disc can hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Four raw sectors, so a.bin holds positions 0 to 3. INDEX times are
        // minutes:seconds:frames with one frame to a sector: 00:00:03 is the last that fits and
        // 00:00:04 the first past the end.
        std::vector<uint8_t> a = pseudo_random(kRaw * 4, 1);
        test_support::write_file(dir / "a.bin", a.data(), a.size());
        test_support::write_file(dir / "b.bin", a.data(), a.size());
        // The WAVE file does exist, so its row can only be refused for its type. gone.bin is left
        // out on purpose for the missing-file row.
        test_support::write_file(dir / "b.wav", a.data(), a.size());
        test_support::write_file(dir / "empty.bin", "", 0);
        // 1000 bytes is less than either sector size, 2048 or 2352, yet not empty, which has its
        // own message.
        test_support::write_file(dir / "tiny.bin", a.data(), 1000);
        // Written by size and not as a C string, because one sheet has a zero byte inside.
        test_support::write_file(dir / "x.cue", c.cue.data(), c.cue.size());
        ISOReader reader;
        // An empty reason stands for success, so one field drives both checks: the sheet opens
        // exactly when no message is expected.
        EXPECT_EQ(reader.Open((dir / "x.cue").string()), c.reason.empty());
        EXPECT_EQ(reader.OpenError(), c.reason);
    }
}

// A file of another name than an image's is read as one raw image only when its bytes
// hold one; any file named as an image is read so, whatever it holds.
TEST(IsoReader, OnlyImagesAreReadAsRawImages)
{
    TempDir dir;
    // Whole raw sectors of noise, without sync pattern or volume descriptor: only the file name
    // can get them accepted.
    const std::vector<uint8_t> noise = pseudo_random(kRaw * 20, 7);
    std::vector<uint8_t> synced = noise;
    const uint8_t sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(synced.data(), sync, sizeof sync);
    std::vector<uint8_t> volume(2048 * 20, 0);
    // Sector 16 starts with the descriptor type 1 and the identifier CD001, six bytes in all. The
    // literal is in two parts because C, D and the digits are hex digits too and would otherwise
    // be read as part of the \x01 escape.
    std::memcpy(volume.data() + 2048 * 16,
                "\x01"
                "CD001",
                6);
    struct Case {
        const char* name;
        // Points at one of the buffers above, so several names can share the same contents and
        // only the name differs.
        const std::vector<uint8_t>* bytes;
        bool opens;
    } cases[] = {
        {"notes.txt", &noise, false},   {"archive.zip", &noise, false}, {"noext", &noise, false},
        {"sectors.raw", &synced, true}, {"volume.dat", &volume, true},  {"noise.bin", &noise, true},
        {"noise.ISO", &noise, true},    {"noise.img", &noise, true},    {"noise.car", &noise, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::write_file(dir / c.name, c.bytes->data(), c.bytes->size());
        ISOReader reader;
        // The extension is matched without regard to case, as the noise.ISO row shows.
        EXPECT_EQ(reader.Open((dir / c.name).string()), c.opens);
        const std::string refusal = "The file \"" + std::string(c.name) +
                                    "\" is not a disc image: its name ends in none of .cue, .chd, .bin, .img, .iso and "
                                    ".car, and it holds no CD sectors or ISO 9660 volume.";
        // Compared on success as well: an image that opens must leave no error text behind.
        EXPECT_EQ(reader.OpenError(), c.opens ? "" : refusal);
    }
}

TEST(IsoReader, NinetyNineTracksAreAFullDisc)
{
    // 99 tracks, one file each, is a full disc and opens; track 99's sectors are its own.
    TempDir dir;
    std::vector<uint8_t> sector = pseudo_random(kRaw, 2);
    std::string cue;
    for (int i = 1; i <= 99; ++i) {
        // The files are equal but for this byte, which carries the track number and so tells which
        // file a sector was read from.
        sector[0] = uint8_t(i);
        const std::string name = "t" + std::to_string(i) + ".bin";
        test_support::write_file(dir / name, sector.data(), sector.size());
        cue += "FILE " + name + " BINARY\nTRACK " + std::to_string(i) + " AUDIO\nINDEX 01 00:00:00\n";
    }
    test_support::write_file(dir / "full.cue", cue.data(), cue.size());
    ISOReader reader;
    // 99 is the last count allowed; the sheet with 100 tracks in the test above is refused.
    ASSERT_TRUE(reader.Open((dir / "full.cue").string())) << reader.OpenError();
    EXPECT_EQ(reader.TrackCount(), 99);
    EXPECT_EQ(reader.GetSectorCount(), 99u);
    // Each file is one sector long and LBAs start at 0, so track n starts at n - 1.
    EXPECT_EQ(reader.TrackStartLBA(99), 98u);
    uint8_t raw[kRaw];
    ASSERT_TRUE(reader.ReadRawSector(98, raw));
    // The mark written into t99.bin, so the sector came from that file and not from a neighbour.
    EXPECT_EQ(raw[0], 99);
}

// The xorriso image padded to a multiple of 147 sectors, so its size is also a whole number
// of raw sectors: still an ISO, its files read as they went in.
TEST(IsoReader, ImagesWhoseSizeFitsBothSectorSizes)
{
    const DiscFixture& f = disc_fixture();
    std::vector<uint8_t> iso = test_support::read_file(f.iso);
    // Rounds up to a multiple of 147. With 400 sectors, (400 + 146) / 147 is 3 and the result 441;
    // a count that is already a multiple stays as it is.
    const size_t sectors = (iso.size() / kUser + 146) / 147 * 147;
    iso.resize(sectors * kUser, 0);
    // Holds because 147 * 2048 equals 128 * 2352. Without it the test would not reach the
    // ambiguous size at all.
    ASSERT_EQ(iso.size() % kRaw, 0u);
    TempDir dir;
    test_support::write_file(dir / "padded.iso", iso.data(), iso.size());
    ISOReader reader;
    ASSERT_TRUE(reader.Open((dir / "padded.iso").string()));
    EXPECT_EQ(reader.GetSectorCount(), sectors);
    EXPECT_EQ(reader.GetVolumeID(), "DZTESTDISC");
    for (const auto& [name, bytes] : f.iso_files) {
        if (std::count(name.begin(), name.end(), '/') > 1)
            continue;  // the reader reaches one directory level
        SCOPED_TRACE(name);
        // One byte more than the file, so a reader that returned too much would show it in the
        // count.
        std::vector<uint8_t> got(bytes.size() + 1);
        ASSERT_EQ(reader.ReadFile(name, got.data(), got.size()), bytes.size());
        // Drops the spare byte again, so that the vectors compare equal in length.
        got.resize(bytes.size());
        EXPECT_EQ(got, bytes);
    }
    uint8_t raw[kRaw];
    EXPECT_FALSE(reader.ReadRawSector(0, raw)) << "an ISO has no raw sectors to hand the drive";
}

TEST(IsoReader, TruncatedImages)
{
    const DiscFixture& f = disc_fixture();
    const std::vector<uint8_t> bin = test_support::read_file(f.single_bin);
    TempDir dir;
    // Half a sector short: still raw sectors (the first one says so), the partial last one
    // left out; the file system is found and every whole sector reads as it was.
    std::vector<uint8_t> short_bin(bin.begin(), bin.end() - kRaw / 2);
    test_support::write_file(dir / "short.bin", short_bin.data(), short_bin.size());
    ISOReader reader;
    ASSERT_TRUE(reader.Open((dir / "short.bin").string()));
    // Rounds down: with half a sector cut off, this is one less than the full image has.
    const uint32_t whole = uint32_t(short_bin.size() / kRaw);
    EXPECT_EQ(reader.GetSectorCount(), whole);
    EXPECT_EQ(reader.GetVolumeID(), "DZTESTDISC");
    uint8_t raw[kRaw];
    ASSERT_TRUE(reader.ReadRawSector(whole - 1, raw));
    EXPECT_EQ(0, std::memcmp(raw, &bin[size_t(whole - 1) * kRaw], kRaw));
    // The half sector left at the end counts as past the end and is not returned as a short read.
    EXPECT_FALSE(reader.ReadRawSector(whole, raw));

    // Cut before the volume descriptor: opens, without a file system.
    std::vector<uint8_t> head(bin.begin(), bin.begin() + 10 * kRaw);
    test_support::write_file(dir / "head.bin", head.data(), head.size());
    ASSERT_TRUE(reader.Open((dir / "head.bin").string()));
    // The volume descriptor belongs in sector 16 and only sectors 0 to 9 are left, so lookups and
    // listings come back empty instead of failing the open.
    EXPECT_TRUE(reader.GetVolumeID().empty());
    ISOFileEntry entry;
    EXPECT_FALSE(reader.FindFile("SYSTEM.CNF", entry));
    EXPECT_TRUE(reader.ListFiles("").empty());

    // Cut inside the files: the directory still lists, reads stop at the end.
    const std::vector<uint8_t> iso = test_support::read_file(f.iso);
    ISOReader full;
    ASSERT_TRUE(full.Open(f.iso.string()));
    // The uncut image supplies the movie's place and size; both are needed to choose where to cut
    // and how much to ask for.
    ASSERT_TRUE(full.FindFile("DATA/MOVIE.STR", entry));
    // Keeps everything up to and including the movie's third sector. If it started at sector 30,
    // the copy would hold sectors 0 to 32.
    std::vector<uint8_t> cut(iso.begin(), iso.begin() + (entry.extent_lba + 3) * kUser);
    test_support::write_file(dir / "cut.iso", cut.data(), cut.size());
    ASSERT_TRUE(reader.Open((dir / "cut.iso").string()));
    // Sized from the directory record, so the buffer has room for the whole movie and only the end
    // of the image can cut the read short.
    std::vector<uint8_t> movie(entry.size);
    EXPECT_EQ(reader.ReadFile("DATA/MOVIE.STR", movie.data(), movie.size()), 3u * kUser);
}

TEST(IsoReader, FileSystemWalk)
{
    const DiscFixture& f = disc_fixture();
    // The same tree is expected from 2048-byte sectors, from raw sectors and through a cue sheet,
    // so a difference points at the sector layout and not at the walk.
    for (const fs::path& image : {f.iso, f.single_bin, f.multi_cue}) {
        SCOPED_TRACE(image.filename().string());
        ISOReader reader;
        ASSERT_TRUE(reader.Open(image.string()));

        std::vector<std::string> root_names;
        for (const ISOFileEntry& e : reader.ListFiles(""))
            root_names.push_back(e.name + (e.is_directory ? "/" : ""));
        // The order is checked too. The names come without a version suffix, and the directory's
        // own entries for itself and its parent are not listed.
        EXPECT_EQ(root_names, (std::vector<std::string>{"DATA/", "SLUS_123.45", "SYSTEM.CNF"}));
        std::vector<std::string> data_names;
        // The lower-case name has to find DATA.
        for (const ISOFileEntry& e : reader.ListFiles("data"))
            data_names.push_back(e.name);
        EXPECT_EQ(data_names, (std::vector<std::string>{"EMPTY.DAT", "MOVIE.STR", "README.TXT", "SUB"}));
        EXPECT_TRUE(reader.ListFiles("NOPE").empty());
        EXPECT_TRUE(reader.ListFiles("SYSTEM.CNF").empty()); // a file is not a directory

        for (const auto& [name, contents] : f.iso_files) {
            SCOPED_TRACE(name);
            // This file is two directories down, which the reader does not reach; the lookups
            // below expect it not to be found.
            if (name == "DATA/SUB/DEEP.TXT")
                continue;
            // The 100 spare bytes are filled with 0xEE, so a write past the end of the file would
            // change the one checked below.
            std::vector<uint8_t> buffer(contents.size() + 100, 0xEE);
            ASSERT_EQ(reader.GetFileSize(name), contents.size());
            ASSERT_EQ(reader.ReadFile(name, buffer.data(), buffer.size()), contents.size());
            // An empty vector may return a null data pointer, which memcmp must not be given even
            // for a length of 0.
            if (!contents.empty()) {
                EXPECT_EQ(0, std::memcmp(buffer.data(), contents.data(), contents.size()));
            }
            EXPECT_EQ(buffer[contents.size()], 0xEE); // nothing written past the file
        }
        // A capacity below the size copies only that much.
        uint8_t small[10];
        EXPECT_EQ(reader.ReadFile("SLUS_123.45", small, sizeof small), sizeof small);
        EXPECT_EQ(0, std::memcmp(small, f.iso_files.at("SLUS_123.45").data(), sizeof small));
        // A null destination copies nothing and reports 0 bytes, even with a capacity of 10.
        EXPECT_EQ(reader.ReadFile("SLUS_123.45", nullptr, 10), 0u);

        // Lookups ignore case, take either slash as separator and allow one in front. A version
        // suffix in the path is not stripped, so SYSTEM.CNF;1 finds nothing, and neither does an
        // empty path.
        struct Lookup {
            const char* path;
            bool found;
        } lookups[] = {
            {"system.cnf", true},      {"/SYSTEM.CNF", true},  {"\\SYSTEM.CNF", true},
            {"SYSTEM.CNF;1", false},   {"data\\readme.txt", true}, {"DATA/SUB/DEEP.TXT", false},
            {"DATA/NOPE.TXT", false},  {"", false},
        };
        for (const Lookup& l : lookups) {
            ISOFileEntry entry;
            EXPECT_EQ(reader.FindFile(l.path, entry), l.found) << l.path;
        }
    }
}

TEST(IsoReader, DirectoryRecords)
{
    uint8_t record[64] = {};
    // Builds one directory record. The two lengths are written as given and not derived from the
    // name, so a record can claim more or less than it holds.
    auto make = [&](uint8_t length, uint8_t name_length, const char* name) {
        std::memset(record, 0, sizeof record);
        record[0] = length;
        // Only the little-endian copies of the extent and the size are filled in; the big-endian
        // ones stay zero, so the values expected below can only come from the little-endian bytes.
        record[2] = 0x34; // extent 0x1234 little-endian, big-endian copy after it
        record[3] = 0x12;
        record[10] = 0x00;
        record[11] = 0x10; // size 4096
        // Bit 1 of the flags marks a directory.
        record[25] = 0x02;
        record[32] = name_length;
        // The name starts at byte 33, which leaves 31 bytes of the buffer; the minimum keeps a
        // longer name from running over its end.
        std::memcpy(record + 33, name, std::min<size_t>(std::strlen(name), sizeof record - 33));
    };
    ISOFileEntry e;
    // 33 fixed bytes and 6 of name make 39, which a padding byte rounds up to the even length 40.
    make(40, 6, "AB.C;1");
    ASSERT_TRUE(ISOReader::ParseDirectoryRecord(record, e));
    EXPECT_EQ(e.name, "AB.C");
    EXPECT_EQ(e.extent_lba, 0x1234u);
    EXPECT_EQ(e.size, 4096u);
    EXPECT_TRUE(e.is_directory);
    // The buffer was cleared, so the single name byte is 0, which stands for the directory itself.
    make(34, 1, "");
    ASSERT_TRUE(ISOReader::ParseDirectoryRecord(record, e));
    EXPECT_EQ(e.name, ".");
    // A single name byte of 1 stands for the parent directory.
    record[33] = 1;
    ASSERT_TRUE(ISOReader::ParseDirectoryRecord(record, e));
    EXPECT_EQ(e.name, "..");
    // The name would start at byte 33, already outside a record of 32 bytes.
    make(32, 1, "A");
    EXPECT_FALSE(ISOReader::ParseDirectoryRecord(record, e)); // too short to hold a name
    make(40, 0, "");
    EXPECT_FALSE(ISOReader::ParseDirectoryRecord(record, e)); // no name
    // 33 + 30 = 63, well past the 40 bytes the record claims, although the text copied in is
    // shorter.
    make(40, 30, "LONGNAME");
    EXPECT_FALSE(ISOReader::ParseDirectoryRecord(record, e)); // the name would run past the record
    // The same number twice, first little-endian and then big-endian, eight bytes in all.
    const uint8_t both[8] = {0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(ISOReader::Read733(both), 0x12345678u);
}

// The Q record's CRC written out bit by bit, as a cross-check of the reader's.
uint16_t q_crc(const uint8_t* q)
{
    uint32_t reg = 0;
    // The CRC covers the first 10 bytes of the record; the last two hold the CRC itself.
    for (int i = 0; i < 10; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            bool in = ((q[i] >> bit) & 1) != 0;
            // The top bit is taken before the shift drops it. The polynomial 0x1021 is applied
            // when it differs from the incoming bit, which goes in most significant first.
            bool top = (reg & 0x8000) != 0;
            reg = (reg << 1) & 0xFFFF;
            if (in != top)
                reg ^= 0x1021;
        }
    // The Q channel stores the CRC inverted.
    return uint16_t(~reg);
}

TEST(IsoReader, SubChannelQ)
{
    const DiscFixture& f = disc_fixture();
    ISOReader reader;
    uint8_t q[12];
    bool crc_ok = false;
    EXPECT_FALSE(reader.ReadSubChannelQ(0, q, &crc_ok)); // not open
    ASSERT_TRUE(reader.Open(f.multi_cue.string()));
    // Repeated after the open, so that the missing pointer is the only reason left to fail.
    EXPECT_FALSE(reader.ReadSubChannelQ(0, nullptr, &crc_ok));
    EXPECT_FALSE(reader.ReadSubChannelQ(0, q, nullptr));

    const ExpectedTrack& t2 = f.multi_tracks[1];
    struct Case {
        uint32_t lba;
        uint8_t control, track;
        // The expected time within the track, in sectors.
        uint32_t relative;
    } cases[] = {
        {0, 0x41, 0x01, 0},
        {t2.pregap + 10, 0x41, 0x01, t2.pregap + 10}, // the pregap belongs to the previous track
        {t2.start, 0x01, 0x02, 0},
        {t2.start + 4500 / 60 + 1, 0x01, 0x02, 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("LBA " + std::to_string(c.lba));
        ASSERT_TRUE(reader.ReadSubChannelQ(c.lba, q, &crc_ok));
        EXPECT_TRUE(crc_ok);
        // Absolute disc time runs 150 sectors, two seconds, ahead of the LBA: LBA 0 is 00:02:00.
        uint32_t absolute = c.lba + 150;
        // Puts the tens digit in the high half of the byte: 59 becomes 0x59. Values must stay
        // below 100.
        auto bcd = [](uint32_t v) { return uint8_t((v / 10) << 4 | v % 10); };
        // 75 sectors make a second and 4500 a minute. The index byte is 1 in all rows, the pregap
        // one included, since that sector is reported as part of track 1.
        const uint8_t expected[10] = {c.control,
                                      c.track,
                                      0x01,
                                      bcd(c.relative / 4500),
                                      bcd(c.relative / 75 % 60),
                                      bcd(c.relative % 75),
                                      bcd(absolute / 4500),
                                      bcd(absolute / 75 % 60),
                                      bcd(absolute % 75),
                                      0};
        // Compared as hex text, so a mismatch prints both records in full.
        EXPECT_EQ(test_support::hex(q, 10), test_support::hex(expected, 10));
        uint16_t crc = q_crc(q);
        // The low byte is expected first: a CRC of 0x1234 would be stored as 0x34, 0x12.
        EXPECT_EQ(q[10], uint8_t(crc));
        EXPECT_EQ(q[11], uint8_t(crc >> 8));
    }
}

} // namespace
