// CHD images: every codec chdman offers (and the Zstandard ones of the test writer) reads
// back the source sectors with the cue's track table; Mode 1 parity is rebuilt; cooked
// tracks give their user data and no raw sectors; damaged, truncated and unsupported
// images are refused with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "runtime/disc/chd_file.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/iso_reader.h"
#include "tests/runtime/disc/chd_writer.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace disc_test;
using PS1::ChdError;
using PS1::ChdFile;
using PS1::ISOReader;
using test_support::TempDir;

// Lets unique_ptr release an image through chd_close. The deleter is not run for a null pointer,
// so a refused open needs no special case.
struct ChdCloser {
    void operator()(ChdFile* chd) const { PS1::chd_close(chd); }
};
using ChdPtr = std::unique_ptr<ChdFile, ChdCloser>;

// The caller owns the returned image. The handle starts out null, so an open that fails without
// setting it gives an empty pointer, which is what the refusal tests check; error and reason are
// optional.
ChdPtr open_chd(const fs::path& path, ChdError* error = nullptr, std::string* reason = nullptr)
{
    ChdFile* chd = nullptr;
    ChdError e = PS1::chd_open(path.string(), &chd, reason);
    if (error)
        *error = e;
    return ChdPtr(chd);
}

// Checks an image against the shared three-track dump: the track table first, then every sector
// both raw and cooked, then the file system. A failed ASSERT here leaves only this function, so a
// caller that loops over images still goes on to the next one.
void expect_reads_multi_dump(const fs::path& chd)
{
    const DiscFixture& f = disc_fixture();
    ISOReader reader;
    ASSERT_TRUE(reader.Open(chd.string()));
    ASSERT_EQ(reader.TrackCount(), 3);
    for (const ExpectedTrack& t : f.multi_tracks) {
        SCOPED_TRACE("track " + std::to_string(t.number));
        EXPECT_EQ(reader.TrackIsAudio(t.number), t.audio);
        EXPECT_EQ(reader.TrackStartLBA(t.number), t.start);
        EXPECT_EQ(reader.TrackPregapLBA(t.number), t.pregap);
    }
    const uint32_t count = uint32_t(f.multi_sectors.size() / kRaw);
    ASSERT_EQ(reader.GetSectorCount(), count);
    uint8_t buffer[kRaw];
    for (uint32_t lba = 0; lba < count; ++lba) {
        ASSERT_TRUE(reader.ReadRawSector(lba, buffer)) << "LBA " << lba;
        // Audio comes out little-endian, as the .bin holds it.
        ASSERT_EQ(0, std::memcmp(buffer, &f.multi_sectors[size_t(lba) * kRaw], kRaw)) << "raw sector at LBA " << lba;
        // The 2048 bytes a cooked read gives are those of the cue/bin reader, audio sectors
        // included (little-endian samples from byte 24).
        ASSERT_TRUE(reader.ReadSector(lba, buffer));
        ASSERT_EQ(0, std::memcmp(buffer, &f.multi_sectors[size_t(lba) * kRaw + 24], kUser)) << "LBA " << lba;
    }
    // The sector count is one past the last LBA, so this read must be refused.
    EXPECT_FALSE(reader.ReadRawSector(count, buffer));
    EXPECT_EQ(reader.GetVolumeID(), "DZTESTDISC");
    EXPECT_EQ(reader.GetBinPath(), chd.string());
    PS1::ISOFileEntry entry;
    EXPECT_TRUE(reader.FindFile("DATA/README.TXT", entry));
}

// The count of the hunk table row of chdman's verbose report that names the codec.
int hunks_packed_by(const std::string& info, const std::string& label)
{
    // A row such as "120 45.0% CD Deflate" splits into the count 120, the word "45.0%" and the
    // rest of the line as the name. Headings and other lines fail the number or the percent test
    // and are skipped.
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream row(line);
        int count = 0;
        std::string percent;
        if (!(row >> count >> percent) || percent.empty() || percent.back() != '%')
            continue;
        std::string name;
        std::getline(row, name);
        size_t first = name.find_first_not_of(' ');
        size_t last = name.find_last_not_of(' ');
        // The whole trimmed name is compared, since a search for "Deflate" inside the row would
        // also accept "CD Deflate". A codec that is not listed counts as 0 hunks.
        if (first != std::string::npos && name.substr(first, last - first + 1) == label)
            return count;
    }
    return 0;
}

TEST(Chd, EveryCodecReadsTheSource)
{
    const DiscFixture& f = disc_fixture();
    // The codec chdman was asked for, and the name its report gives the hunks it packed.
    struct Case {
        const char* name;
        // Null where no single codec is expected; the report is then not looked at and only the
        // contents are compared.
        const char* hunk_label;
    } cases[] = {
        {"none", nullptr},       {"cdzl", "CD Deflate"}, {"cdlz", "CD LZMA"}, {"cdfl", "CD FLAC"},
        {"zlib", "Deflate"},     {"lzma", "LZMA"},       {"huff", "Huffman"}, {"flac", "FLAC"},
        {"default", nullptr},    {"hunk32", nullptr},    {"hunk1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path& path = f.chd_path(c.name);
        if (c.hunk_label) {
            // The codec must really have packed hunks, or this would test nothing.
            std::string info;
            ASSERT_TRUE(run_tool("chdman info -v -i " + shell_quote(path), &info));
            EXPECT_GT(hunks_packed_by(info, c.hunk_label), 0) << info;
        }
        expect_reads_multi_dump(path);
    }
    ChdPtr hunk32 = open_chd(f.chd_path("hunk32"));
    ASSERT_TRUE(hunk32);
    // Each CD frame in a CHD takes 2448 bytes, 2352 of sector and 96 of subcode, so 32 frames make
    // 78336. This shows that the image really has the unusual hunk size and was not built with a
    // default.
    EXPECT_EQ(PS1::chd_get_header(hunk32.get())->hunk_bytes, 32u * 2448);
}

// Checks the test writer with an independent tool before other tests lean on its images: chdman
// must accept the checksums and also extract the very sectors that went in.
TEST(Chd, TestWriterIsAcceptedByChdman)
{
    const DiscFixture& f = disc_fixture();
    const fs::path& cdzl = f.chd_path("writer_cdzl");
    std::string log;
    ASSERT_TRUE(run_tool("chdman verify -i " + shell_quote(cdzl), &log)) << log;
    EXPECT_NE(log.find("Overall SHA1 verification successful"), std::string::npos) << log;
    TempDir dir;
    ASSERT_TRUE(run_tool("chdman extractcd -i " + shell_quote(cdzl) + " -o " + shell_quote(dir / "x.cue") + " -ob " +
                             shell_quote(dir / "x.bin"),
                         &log))
        << log;
    // The verify step only shows that the image agrees with its own checksums; this comparison
    // ties it to the source dump.
    EXPECT_EQ(test_support::read_file(dir / "x.bin"), f.multi_sectors);
}

TEST(Chd, ZstandardAndUncompressedImagesOfTheWriter)
{
    const DiscFixture& f = disc_fixture();
    // The uncompressed and Deflate images go through the same writer, so if only the Zstandard
    // ones fail, the fault is in that codec's path and not in the container.
    for (const char* name : {"writer_cdzl", "writer_cdzs", "writer_zstd", "writer_none"}) {
        SCOPED_TRACE(name);
        expect_reads_multi_dump(f.chd_path(name));
    }
    ChdPtr cdzs = open_chd(f.chd_path("writer_cdzs"));
    ASSERT_TRUE(cdzs);
    // Correct sectors alone would not tell which codec packed them, so the codec tag in the first
    // header slot is checked too.
    EXPECT_EQ(PS1::chd_get_header(cdzs.get())->compression[0], 0x63647a73u); // "cdzs"
}

TEST(Chd, ModeOneParityIsRebuilt)
{
    const DiscFixture& f = disc_fixture();
    const uint32_t sectors = uint32_t(f.mode1_sectors.size() / kRaw);
    // chdman drops the sync pattern and parity of every sector whose parity is right, so
    // the image with good parity is smaller by about 288 bytes a sector.
    uintmax_t good = fs::file_size(f.chd_path("mode1"));
    uintmax_t bad = fs::file_size(f.chd_path("mode1_bad"));
    // The bound of 200 bytes a sector leaves room below the expected 288 for the compressed data
    // to vary. For 100 sectors the scrambled image has to be more than 20000 bytes larger, of some
    // 28800 expected.
    EXPECT_GT(bad, good + uintmax_t(sectors) * 200) << "good " << good << ", scrambled " << bad;

    ISOReader reader;
    ASSERT_TRUE(reader.Open(f.chd_path("mode1").string()));
    ASSERT_EQ(reader.GetSectorCount(), sectors);
    uint8_t buffer[kRaw];
    for (uint32_t lba = 0; lba < sectors; ++lba) {
        ASSERT_TRUE(reader.ReadRawSector(lba, buffer));
        ASSERT_EQ(0, std::memcmp(buffer, &f.mode1_sectors[size_t(lba) * kRaw], kRaw)) << "LBA " << lba;
        ASSERT_TRUE(reader.ReadSector(lba, buffer));
        // Mode 1 user data follows the 12 sync and 4 header bytes, hence 16 here, where the Mode 2
        // sectors of the other dump have a subheader as well and start at 24.
        ASSERT_EQ(0, std::memcmp(buffer, &f.mode1_sectors[size_t(lba) * kRaw + 16], kUser)) << "LBA " << lba;
    }
}

TEST(Chd, CookedTracksGiveUserDataOnly)
{
    const DiscFixture& f = disc_fixture();
    // The ISO holds nothing but user data, so sector n lies at n * kUser and the file size gives
    // the sector count.
    const std::vector<uint8_t> iso = test_support::read_file(f.iso);
    for (const char* name : {"cooked_mode1", "cooked_mode2"}) {
        SCOPED_TRACE(name);
        ISOReader reader;
        ASSERT_TRUE(reader.Open(f.chd_path(name).string()));
        ASSERT_EQ(reader.GetSectorCount(), iso.size() / kUser);
        uint8_t buffer[kRaw];
        for (uint32_t lba = 0; lba < reader.GetSectorCount(); ++lba) {
            ASSERT_TRUE(reader.ReadSector(lba, buffer));
            ASSERT_EQ(0, std::memcmp(buffer, &iso[size_t(lba) * kUser], kUser)) << "LBA " << lba;
        }
        // The frames hold no raw sector, so there is none to give.
        EXPECT_FALSE(reader.ReadRawSector(16, buffer));
        EXPECT_EQ(reader.GetVolumeID(), "DZTESTDISC");
        std::vector<uint8_t> cnf(200);
        // The buffer is given 200 bytes, yet the result has to be the length of the file, not that
        // of the buffer.
        EXPECT_EQ(reader.ReadFile("SYSTEM.CNF", cnf.data(), cnf.size()), f.iso_files.at("SYSTEM.CNF").size());
    }
}

// Works on a copy in memory, so the shared fixture image on disk stays intact for the other tests.
std::vector<uint8_t> patched(const fs::path& source, const std::function<void(std::vector<uint8_t>&)>& change)
{
    std::vector<uint8_t> bytes = test_support::read_file(source);
    change(bytes);
    return bytes;
}

// CHD header fields are big-endian: writing 4 at offset 12 stores 00 00 00 04.
void put_be32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Reads a big-endian 64-bit field, such as the map offset at header byte 40; each step shifts the
// earlier bytes up by eight bits.
uint64_t be64(const std::vector<uint8_t>& b, size_t at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | b[at + i];
    return v;
}

// Each case changes one field of a good image, so the error and the reason can only come from that
// field. The same file then goes through ISOReader and identify_disc, which must carry the reason
// on unchanged.
TEST(Chd, HeaderRefusals)
{
    const DiscFixture& f = disc_fixture();
    const fs::path& source = f.chd_path("default");
    struct Case {
        const char* what;
        // Offsets are into the version 5 header: codec list at 16, logical size at 32, map offset
        // at 40, hunk size at 56, parent SHA-1 from 104, so byte 110 falls inside the last.
        // Setting byte 32 to 0x40 changes the top byte of a 64-bit field and makes the size about
        // 2^62.
        std::function<void(std::vector<uint8_t>&)> change;
        // None here does not mean that the image opens: it asks for a refusal with whatever error,
        // and reason_part is then not compared.
        ChdError error;
        const char* reason_part;
    } cases[] = {
        {"not a CHD", [](auto& b) { b[0] = 'X'; }, ChdError::InvalidFile, "not a CHD"},
        {"version 4", [](auto& b) { put_be32(b, 12, 4); }, ChdError::UnsupportedVersion, "version 4"},
        {"parent image", [](auto& b) { b[110] = 0x5A; }, ChdError::RequiresParent, "parent"},
        {"unknown codec", [](auto& b) { put_be32(b, 16, 0x61766875); }, ChdError::UnsupportedFormat, "'avhu'"},
        {"hunk size 0", [](auto& b) { put_be32(b, 56, 0); }, ChdError::InvalidFile, "hunk size"},
        {"hunk size huge", [](auto& b) { put_be32(b, 56, 0x7FFFFFF0); }, ChdError::InvalidFile, "hunk size"},
        {"hunk size not whole units", [](auto& b) { put_be32(b, 56, 8 * 2448 + 1); }, ChdError::InvalidFile, "unit"},
        {"hunk size of half the hunks", [](auto& b) { put_be32(b, 56, 4 * 2448); }, ChdError::None, ""},
        {"logical size beyond any disc", [](auto& b) { b[32] = 0x40; }, ChdError::InvalidFile, "more hunks"},
        {"map offset past the end", [](auto& b) { b[40] = 0x10; }, ChdError::InvalidFile, "outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the image handle, so the file is closed before the directory object is
        // destroyed.
        TempDir dir;
        std::vector<uint8_t> bytes = patched(source, c.change);
        test_support::write_file(dir / "x.chd", bytes.data(), bytes.size());
        ChdError error;
        std::string reason;
        ChdPtr chd = open_chd(dir / "x.chd", &error, &reason);
        if (c.error == ChdError::None) {
            // A different hunk size leaves the map undecodable: refused all the same.
            EXPECT_FALSE(chd);
            EXPECT_NE(error, ChdError::None);
        } else {
            EXPECT_FALSE(chd);
            EXPECT_EQ(error, c.error) << PS1::chd_error_string(error) << ": " << reason;
            EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
        }
        ISOReader reader;
        EXPECT_FALSE(reader.Open((dir / "x.chd").string()));
        // The reader passes the reason on, and so does disc identification.
        EXPECT_EQ(reader.OpenError(), reason);
        const DUREzavorV4::DiscIdentity id = DUREzavorV4::identify_disc(dir / "x.chd", "", 0, false, false, nullptr);
        EXPECT_FALSE(id.opened);
        EXPECT_EQ(id.message, "Could not open or decode the CHD disc image. " + reason);
    }
}

TEST(Chd, TruncatedImagesAreRefused)
{
    const DiscFixture& f = disc_fixture();
    for (const char* name : {"default", "none", "writer_cdzs"}) {
        const std::vector<uint8_t> bytes = test_support::read_file(f.chd_path(name));
        // The cuts fall inside the 124-byte header, exactly at its end, just past it, in the
        // middle of the file and within its last bytes, so that each stage of opening meets
        // missing data.
        for (size_t keep : {size_t(0), size_t(10), size_t(100), size_t(124), size_t(200), bytes.size() / 2,
                            bytes.size() - 20, bytes.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep));
            TempDir dir;
            test_support::write_file(dir / "x.chd", bytes.data(), keep);
            ChdError error;
            ChdPtr chd = open_chd(dir / "x.chd", &error);
            // A cut image may be refused on opening or on reading a hunk; either will do, but one
            // of the two must happen. After the first failure the && skips the remaining reads.
            bool readable = chd != nullptr;
            if (chd) {
                // An uncompressed image keeps its map first; its hunks then point past the end.
                std::vector<uint8_t> hunk(PS1::chd_get_header(chd.get())->hunk_bytes);
                for (uint32_t h = 0; h < PS1::chd_get_header(chd.get())->hunk_count; ++h)
                    readable = readable && PS1::chd_read(chd.get(), h, hunk.data()) == ChdError::None;
            }
            EXPECT_FALSE(readable);
            ISOReader reader;
            // The same rule seen through the reader. The flag stands first in the loop condition,
            // so a reader that did not open is never asked for its sector count.
            bool all_sectors = reader.Open((dir / "x.chd").string());
            uint8_t raw[kRaw];
            for (uint32_t lba = 0; all_sectors && lba < reader.GetSectorCount(); ++lba)
                all_sectors = reader.ReadRawSector(lba, raw);
            EXPECT_FALSE(all_sectors);
        }
    }
}

TEST(Chd, FlippedMapBitsAreRefused)
{
    const DiscFixture& f = disc_fixture();
    for (const char* name : {"default", "cdfl", "writer_zstd"}) {
        const std::vector<uint8_t> bytes = test_support::read_file(f.chd_path(name));
        const uint64_t map = be64(bytes, 40);
        // The compressed map starts with a 16-byte header whose first four bytes give the length
        // of the coded part after it.
        const uint32_t map_bytes = uint32_t(bytes[map] << 24 | bytes[map + 1] << 16 | bytes[map + 2] << 8 | bytes[map + 3]);
        ASSERT_GT(map_bytes, 4u);
        // The map header's fields (not the widths of parent and copy references, which an
        // image without such hunks never reads, nor the reserved byte) and bits spread over the coded
        // map, short of its last byte whose low bits may be padding.
        std::vector<uint64_t> bits;
        // The bit within the byte varies as well: byte 2 gives bit 2, byte 3 gives bit 7 and byte
        // 5 gives bit 1.
        for (uint64_t byte : {0, 2, 3, 5, 8, 9, 10, 11, 12})
            bits.push_back((map + byte) * 8 + (byte * 5) % 8);
        // With map_bytes at 25 the positions are 0, 8, 16 and so on up to 184, which is in byte
        // 23, so byte 24, the last, is left alone.
        for (uint32_t i = 0; i < 24; ++i)
            bits.push_back((map + 16) * 8 + uint64_t(i) * (map_bytes - 1) * 8 / 24);
        for (uint64_t bit : bits) {
            SCOPED_TRACE(std::string(name) + " bit " + std::to_string(bit));
            std::vector<uint8_t> damaged = bytes;
            // Each image has a single flipped bit, counted from the lowest bit of its byte, and
            // starts again from the undamaged bytes.
            damaged[bit / 8] ^= uint8_t(1 << (bit % 8));
            TempDir dir;
            test_support::write_file(dir / "x.chd", damaged.data(), damaged.size());
            ChdError error;
            // The damage has to be found on opening, since a wrong map could send later reads to
            // the wrong place in the file.
            EXPECT_FALSE(open_chd(dir / "x.chd", &error));
            EXPECT_NE(error, ChdError::None);
        }
    }
}

// Reads a clean and a damaged copy side by side. Every hunk of the damaged one must either report
// an error or match the clean one exactly; wrong bytes without an error are the failure looked for
// here.
TEST(Chd, FlippedHunkBitsFailThatHunkOnly)
{
    const DiscFixture& f = disc_fixture();
    for (const char* name : {"default", "lzma", "huff", "writer_cdzs", "writer_zstd"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = test_support::read_file(f.chd_path(name));
        ChdPtr clean = open_chd(f.chd_path(name));
        ASSERT_TRUE(clean);
        const PS1::ChdHeader header = *PS1::chd_get_header(clean.get());
        // A bit in the middle of the hunk data (between the metadata and the map).
        const uint64_t map = be64(bytes, 40);
        // With the map at offset 1000000 the flipped bit is in byte 500000.
        const size_t at = size_t(map / 2);
        bytes[at] ^= 0x10;
        TempDir dir;
        test_support::write_file(dir / "x.chd", bytes.data(), bytes.size());
        ChdPtr damaged = open_chd(dir / "x.chd");
        // The header, metadata and map are untouched, so opening has to succeed and the damage
        // shows only when a hunk is read.
        ASSERT_TRUE(damaged);
        std::vector<uint8_t> good(header.hunk_bytes), bad(header.hunk_bytes);
        int failed = 0;
        for (uint32_t h = 0; h < header.hunk_count; ++h) {
            ASSERT_EQ(PS1::chd_read(clean.get(), h, good.data()), ChdError::None);
            ChdError e = PS1::chd_read(damaged.get(), h, bad.data());
            if (e != ChdError::None) {
                EXPECT_EQ(e, ChdError::DecompressionError);
                ++failed;
            } else {
                ASSERT_EQ(good, bad) << "hunk " << h << " read wrong data without an error";
            }
        }
        // At least one, not exactly one: a CHD may store equal hunks once and refer to them, so
        // one bad block can fail several.
        EXPECT_GE(failed, 1);
        // Hunks are numbered from 0, so hunk_count is the first number out of range.
        EXPECT_EQ(PS1::chd_read(damaged.get(), header.hunk_count, bad.data()), ChdError::HunkOutOfRange);
    }
}

TEST(Chd, TrackMetadataVariants)
{
    const DiscFixture& f = disc_fixture();
    const fs::path& source = f.chd_path("default");
    // Overwrites text in place. Both strings must have the same length, or the stored lengths and
    // offsets would no longer fit the data. The final count makes a pattern that is not found a
    // failure, so a case cannot quietly run on an unchanged image.
    auto replace_text = [](std::vector<uint8_t>& b, const std::string& from, const std::string& to, bool all) {
        ASSERT_EQ(from.size(), to.size());
        // The search runs over a snapshot, so text already replaced is not matched again.
        std::string view(b.begin(), b.end());
        size_t at = 0;
        int done = 0;
        while ((at = view.find(from, at)) != std::string::npos) {
            std::copy(to.begin(), to.end(), b.begin() + long(at));
            at += from.size();
            ++done;
            if (!all)
                break;
        }
        ASSERT_GT(done, 0) << from;
    };
    const ExpectedTrack t2 = f.multi_tracks[1];
    const ExpectedTrack t3 = f.multi_tracks[2];
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool opens;
        // Each row gives number, audio flag, start and pregap LBA; only the two positions are
        // compared below. With CHTR entries there is no pregap field, so start and pregap fall on
        // the same sector.
        std::vector<ExpectedTrack> tracks;
    } cases[] = {
        {"track numbers skip", [&](auto& b) { replace_text(b, "TRACK:2", "TRACK:4", false); }, false, {}},
        {"unknown track type", [&](auto& b) { replace_text(b, "TYPE:AUDIO", "TYPE:AUDIX", false); }, false, {}},
        {"more frames than stored",
         [&](auto& b) { replace_text(b, "FRAMES:375", "FRAMES:975", false); }, false, {}},
        {"zero frames", [&](auto& b) { replace_text(b, "FRAMES:375", "FRAMES:000", false); }, false, {}},
        {"CHTR entries only: no pregaps",
         [&](auto& b) { replace_text(b, "CHT2", "CHTR", true); },
         true,
         {{1, false, 0, 0}, {2, true, t2.pregap, t2.pregap}, {3, true, t3.pregap, t3.pregap}}},
        // A pregap the image does not store: zero sectors are inserted before the track.
        {"pregap not stored",
         [&](auto& b) { replace_text(b, "PGTYPE:VAUDIO PGSUB:NONE POSTGAP:0", "PGTYPE: AUDIO PGSUB:NONE POSTGAP:0", false); },
         true,
         {{1, false, 0, 0}, {2, true, t2.pregap + 150 + 0, t2.pregap}, {3, true, t3.start + 150, t3.pregap + 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<uint8_t> bytes = patched(source, c.change);
        test_support::write_file(dir / "x.chd", bytes.data(), bytes.size());
        ISOReader reader;
        ASSERT_EQ(reader.Open((dir / "x.chd").string()), c.opens);
        // The refused cases have an empty list, so nothing is asked of a reader that did not open.
        for (const ExpectedTrack& t : c.tracks) {
            SCOPED_TRACE("track " + std::to_string(t.number));
            EXPECT_EQ(reader.TrackStartLBA(t.number), t.start);
            EXPECT_EQ(reader.TrackPregapLBA(t.number), t.pregap);
        }
    }

    // With the pregap left out, its 150 sectors read as silence and the stored frames
    // follow them.
    TempDir dir;
    // The V before the pregap type marks a pregap whose frames are stored. Replacing it with a
    // space keeps the length and turns those 150 stored frames into part of the track itself.
    std::vector<uint8_t> bytes = patched(source, [&](auto& b) {
        replace_text(b, "PGTYPE:VAUDIO PGSUB:NONE POSTGAP:0", "PGTYPE: AUDIO PGSUB:NONE POSTGAP:0", false);
    });
    test_support::write_file(dir / "x.chd", bytes.data(), bytes.size());
    ISOReader reader;
    ASSERT_TRUE(reader.Open((dir / "x.chd").string()));
    uint8_t raw[kRaw];
    const uint8_t zero[kRaw] = {};
    // The last of the inserted sectors; the next LBA has to give the frame that stood at t2.pregap
    // before the insertion.
    ASSERT_TRUE(reader.ReadRawSector(t2.pregap + 149, raw));
    EXPECT_EQ(0, std::memcmp(raw, zero, kRaw));
    ASSERT_TRUE(reader.ReadRawSector(t2.pregap + 150, raw));
    EXPECT_EQ(0, std::memcmp(raw, &f.multi_sectors[size_t(t2.pregap) * kRaw], kRaw));
    // Nothing stored is lost, so the total grows by exactly the inserted 150.
    EXPECT_EQ(reader.GetSectorCount(), f.multi_sectors.size() / kRaw + 150);
}

TEST(Chd, MetadataChainThatLoopsIsBounded)
{
    const DiscFixture& f = disc_fixture();
    std::vector<uint8_t> bytes = test_support::read_file(f.chd_path("writer_cdzs"));
    // The writer chains its three entries from offset 124; point the last back at the first.
    uint64_t offset = 124;
    // An entry keeps the offset of the next one at its byte 8, so two steps lead from the first
    // entry to the third.
    for (int i = 0; i < 2; ++i)
        offset = be64(bytes, size_t(offset) + 8);
    // Stores 124 as a big-endian 64-bit value: seven zero bytes, then 0x7C.
    for (int i = 0; i < 8; ++i)
        bytes[size_t(offset) + 8 + i] = uint8_t(uint64_t(124) >> (56 - 8 * i));
    TempDir dir;
    test_support::write_file(dir / "x.chd", bytes.data(), bytes.size());
    ChdPtr chd = open_chd(dir / "x.chd");
    // Opening still succeeds; the loop only matters once the chain is walked.
    ASSERT_TRUE(chd);
    char text[256];
    // No entry carries this tag, so the lookup keeps following the chain. It must stop with
    // InvalidData, neither running on forever nor reporting a plain missing entry.
    EXPECT_EQ(PS1::chd_get_metadata(chd.get(), PS1::kChdMetadataTagCdTrack, 0, text, sizeof text),
              ChdError::InvalidData);
    ISOReader reader;
    EXPECT_FALSE(reader.Open((dir / "x.chd").string()));
}

// A 4096-byte hunk holds one 2448-byte frame and 1648 bytes of the next. Plain hunk reads do not
// care, but the disc reader must refuse such an image.
TEST(Chd, HunkThatIsNoWholeNumberOfFrames)
{
    const DiscFixture& f = disc_fixture();
    // The CHD itself is sound (the layer reads it), but its hunks do not hold whole frames.
    ChdPtr chd = open_chd(f.chd_path("writer_zstd_4096"));
    ASSERT_TRUE(chd);
    std::vector<uint8_t> hunk(4096);
    EXPECT_EQ(PS1::chd_read(chd.get(), 0, hunk.data()), ChdError::None);
    ISOReader reader;
    EXPECT_FALSE(reader.Open(f.chd_path("writer_zstd_4096").string()));
}

TEST(Chd, MetadataLookup)
{
    const DiscFixture& f = disc_fixture();
    ChdPtr chd = open_chd(f.chd_path("default"));
    ASSERT_TRUE(chd);
    char text[16] = {};
    uint32_t size = 0;
    uint8_t flags = 0;
    // Index 1 is the second entry with this tag, that of track 2. The limit of 15 leaves the last
    // byte of the zeroed buffer as the terminator for the string comparison.
    ASSERT_EQ(PS1::chd_get_metadata(chd.get(), PS1::kChdMetadataTagCdTrack2, 1, text, 15, &size, &flags), ChdError::None);
    EXPECT_EQ(std::string(text), "TRACK:2 TYPE:AU"); // cut to the buffer; the full length reported
    EXPECT_GT(size, 60u);
    // Three tracks use the indexes 0 to 2, so 3 is past the end; the older tag checked next does
    // not occur in this image at all.
    EXPECT_EQ(PS1::chd_get_metadata(chd.get(), PS1::kChdMetadataTagCdTrack2, 3, text, 15), ChdError::MetadataNotFound);
    EXPECT_EQ(PS1::chd_get_metadata(chd.get(), PS1::kChdMetadataTagCdTrack, 0, text, 15), ChdError::MetadataNotFound);
    ChdError error;
    std::string reason;
    // A missing file has its own error, apart from those of a damaged image, and still has to come
    // with a reason.
    EXPECT_FALSE(open_chd("/nonexistent.chd", &error, &reason));
    EXPECT_EQ(error, ChdError::FileNotFound);
    EXPECT_FALSE(reason.empty());
}

} // namespace
