// Disc identification: one synthetic disc as cue+bins, single bin, ISO and CHD gives the
// same serial, region and volume; the TOC fingerprint equals sha256sum of an independent
// rendering; checksums equal zlib's; the messages name what went wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cctype>

#include "runtime/disc/disc_identity.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace DUREzavorV4;
using namespace disc_test;
using test_support::TempDir;

// Puts the arguments the tests vary most first and passes them on in identify_disc's own order.
// crc asks for the checksum to be computed; expected_crc counts only together with has_crc.
DiscIdentity identify(const fs::path& p, const std::string& serial = "", bool crc = false,
                      const NetplayDiscExpect* expect = nullptr, uint32_t expected_crc = 0, bool has_crc = false)
{
    return identify_disc(p, serial, expected_crc, has_crc, crc, expect);
}

// The fingerprint text written out here from the fixture's own track table, hashed by
// coreutils.
std::string independent_fingerprint(const std::vector<ExpectedTrack>& tracks, uint32_t leadout)
{
    // Each byte counts, since the text is hashed. For a lone data track it reads tracks=1, the
    // lead-out, then t=1,a=0,start=0,pregap=0, each line ended by a newline.
    std::string text = "durezavor-toc-v1\ntracks=" + std::to_string(tracks.size()) + "\nleadout=" +
                       std::to_string(leadout) + "\n";
    for (const ExpectedTrack& t : tracks)
        text += "t=" + std::to_string(t.number) + ",a=" + (t.audio ? "1" : "0") + ",start=" + std::to_string(t.start) +
                ",pregap=" + std::to_string(t.pregap) + "\n";
    TempDir dir;
    test_support::write_file(dir / "toc.txt", text.data(), text.size());
    std::string out = test_support::run_command("sha256sum " + shell_quote(dir / "toc.txt"));
    // sha256sum prints the 64 hex digits first and the file name after them; only the digits are
    // kept.
    return out.substr(0, 64);
}

// The forms differ in what they can know: a bare bin or ISO shows one track, while the cue and its
// CHD show three. Hence two expected fingerprints, with serial, region and volume the same
// throughout.
TEST(DiscIdentity, OneDiscInFourForms)
{
    const DiscFixture& f = disc_fixture();
    // The lead-out is the LBA just past the last sector, so it equals the number of sectors in the
    // dump, pregaps included.
    const uint32_t leadout = uint32_t(f.multi_sectors.size() / kRaw);
    const std::string multi_fp = independent_fingerprint(f.multi_tracks, leadout);
    // Track 2's pregap begins right where the data track ends, so its LBA is also the data track's
    // length and the lead-out of the one-track forms.
    const uint32_t data_sectors = f.multi_tracks[1].pregap;
    const std::string single_fp = independent_fingerprint({{1, false, 0, 0}}, data_sectors);
    struct Case {
        const char* what;
        fs::path path;
        bool uses_cue;
        int tracks;
        std::string fingerprint;
    } cases[] = {
        {"cue and bins", f.multi_cue, true, 3, multi_fp},
        {"track file of the cue", f.multi_bins[0], true, 3, multi_fp},
        {"single bin", f.single_bin, false, 1, single_fp},
        {"ISO", f.iso, false, 1, single_fp},
        {"CHD", f.chd_path("default"), false, 3, multi_fp},
        {"CHD of the single bin", f.chd_path("single"), false, 1, single_fp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscIdentity id = identify(c.path, "SLUS-12345");
        EXPECT_TRUE(id.opened);
        EXPECT_TRUE(id.iso_found);
        EXPECT_EQ(id.volume_id, "DZ TEST DISC");
        EXPECT_EQ(id.serial, "SLUS-12345");
        EXPECT_EQ(id.region, "NTSC-U");
        EXPECT_TRUE(id.has_expected_serial);
        EXPECT_TRUE(id.serial_match);
        EXPECT_EQ(id.uses_cue, c.uses_cue);
        EXPECT_TRUE(id.toc_opened);
        EXPECT_EQ(id.tracks, c.tracks);
        EXPECT_EQ(id.toc_fingerprint, c.fingerprint);
        // Streaming the message prints the text when the check fails, which tells more than a bare
        // false.
        EXPECT_TRUE(id.message.empty()) << id.message;
        EXPECT_TRUE(id.netplay_ok);
    }
    // Opening the track file must also report that the cue was used in its place.
    EXPECT_TRUE(identify(f.multi_bins[0]).redirected_to_cue);
}

TEST(DiscIdentity, Checksums)
{
    const DiscFixture& f = disc_fixture();
    const std::vector<uint8_t> bin = test_support::read_file(f.single_bin);
    // zlib computes the reference value over the file's bytes, independently of the code under
    // test.
    const uint32_t bin_crc = uint32_t(crc32(0, bin.data(), uInt(bin.size())));
    DiscIdentity id = identify(f.single_bin, "", true, nullptr, bin_crc, true);
    EXPECT_TRUE(id.crc_computed);
    EXPECT_EQ(id.disc_crc, bin_crc);
    EXPECT_TRUE(id.crc_match);
    // Flipping one bit guarantees a wrong expectation, which shows that crc_match is really
    // compared and not just set along with crc_computed.
    EXPECT_FALSE(identify(f.single_bin, "", true, nullptr, bin_crc ^ 1, true).crc_match);

    // A cue sheet's checksum is that of its data track file alone.
    const std::vector<uint8_t> track1 = test_support::read_file(f.multi_bins[0]);
    // The two audio files play no part, so the expected value comes from the first bin only.
    EXPECT_EQ(identify(f.multi_cue, "", true).disc_crc, uint32_t(crc32(0, track1.data(), uInt(track1.size()))));

    // A CHD's is that of its raw sectors, audio little-endian: the same as the whole dump.
    const uint32_t dump_crc = uint32_t(crc32(0, f.multi_sectors.data(), uInt(f.multi_sectors.size())));
    // Three containers with different compression must give one checksum, since it is taken over
    // decoded sectors and not over the file.
    for (const char* name : {"default", "cdfl", "writer_cdzs"}) {
        SCOPED_TRACE(name);
        DiscIdentity chd = identify(f.chd_path(name), "", true, nullptr, dump_crc, true);
        EXPECT_TRUE(chd.crc_computed);
        EXPECT_EQ(chd.disc_crc, dump_crc);
        EXPECT_TRUE(chd.crc_match);
    }
    // A cooked CHD has no raw sectors to sum.
    DiscIdentity cooked = identify(f.chd_path("cooked_mode1"), "SLUS-12345", true);
    EXPECT_TRUE(cooked.iso_found);
    EXPECT_EQ(cooked.serial, "SLUS-12345");
    EXPECT_FALSE(cooked.crc_computed);
    EXPECT_EQ(cooked.message, "The CHD opened, but a raw sector could not be decoded.");
}

TEST(DiscIdentity, FailureMessages)
{
    const DiscFixture& f = disc_fixture();
    TempDir dir;
    {
        SCOPED_TRACE("2048-byte image without a volume descriptor");
        // An ISO 9660 volume descriptor sits at sector 16, byte 32768 of a 2048-byte image. This
        // one ends at 20000, so there is none to find.
        std::vector<uint8_t> bytes = pseudo_random(20000, 5);
        test_support::write_file(dir / "small.iso", bytes.data(), bytes.size());
        // The serial is in lower case on purpose: the region must still come out of it.
        DiscIdentity id = identify(dir / "small.iso", "scus-00001");
        EXPECT_TRUE(id.opened);
        EXPECT_FALSE(id.iso_found);
        EXPECT_EQ(id.message, "No ISO9660 CD001 header was found at the standard PS1 disc locations.");
        EXPECT_EQ(id.region, "NTSC-U"); // from the expected serial
        // A missing file system does not stop the track table from being read.
        EXPECT_TRUE(id.toc_opened);
    }
    {
        SCOPED_TRACE("cue whose audio file is empty: no TOC, but the data track identifies");
        fs::path sub = dir / "empty_audio";
        fs::create_directories(sub);
        // A real data track stands next to the empty file, so the failure can only come from the
        // audio track.
        fs::copy_file(f.multi_bins[0], sub / "data.bin");
        test_support::write_file(sub / "audio.bin", "", 0);
        // The names are unquoted and the lines not indented, unlike the fixture's own sheets, so
        // this parse is covered as well.
        const std::string cue = "FILE data.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                                "FILE audio.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n";
        test_support::write_file(sub / "game.cue", cue.data(), cue.size());
        DiscIdentity id = identify(sub / "game.cue");
        EXPECT_FALSE(id.toc_opened);
        EXPECT_EQ(id.tracks, 0);
        EXPECT_TRUE(id.toc_fingerprint.empty());
        // The message has two parts: a general sentence about mounting and then the particular
        // cause with the file's name.
        EXPECT_EQ(id.message, "Could not mount the disc image for TOC inspection (missing track FILE or unreadable "
                              "cue). The track file \"audio.bin\" is empty.");
        // The data track is read apart from the track table, so identity survives the TOC failure.
        EXPECT_TRUE(id.opened);
        EXPECT_TRUE(id.iso_found);
        EXPECT_EQ(id.serial, "SLUS-12345");
        EXPECT_EQ(id.region, "NTSC-U");
    }
    {
        SCOPED_TRACE("cue naming missing files");
        // The sheet has FILE lines and no tracks, yet the message must list both missing files, in
        // sheet order.
        const std::string cue = "FILE \"A.bin\" BINARY\nFILE \"B.bin\" BINARY\n";
        test_support::write_file(dir / "lost.cue", cue.data(), cue.size());
        DiscIdentity id = identify(dir / "lost.cue");
        EXPECT_FALSE(id.opened);
        EXPECT_FALSE(id.toc_opened);
        EXPECT_FALSE(id.netplay_ok);
        EXPECT_EQ(id.message, "The cue sheet \"lost.cue\" references files that are not next to it: \"A.bin\", \"B.bin\".");
    }
    {
        SCOPED_TRACE("named pipes are never opened (an open would wait for a writer)");
        fs::path sub = dir / "pipes";
        fs::create_directories(sub);
        // ASSERT ends the test here, because without the pipes the checks below would prove
        // nothing.
        for (const char* name : {"data.bin", "disc.chd", "sheet.cue"})
            ASSERT_EQ(::mkfifo((sub / name).c_str(), 0600), 0) << name;
        const std::string cue = "FILE data.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n";
        test_support::write_file(sub / "game.cue", cue.data(), cue.size());
        // The first name reaches a pipe through a regular cue; the other three are pipes given
        // directly as bin, CHD and cue. An open that waits would hang the test instead of failing
        // it.
        for (const char* name : {"game.cue", "data.bin", "disc.chd", "sheet.cue"}) {
            DiscIdentity id = identify(sub / name);
            EXPECT_FALSE(id.opened) << name;
            EXPECT_FALSE(id.toc_opened) << name;
        }
    }
    {
        SCOPED_TRACE("CHD cut inside its header: the message says so");
        const std::vector<uint8_t> chd = test_support::read_file(f.chd_path("default"));
        test_support::write_file(dir / "broken.chd", chd.data(), 100);
        DiscIdentity id = identify(dir / "broken.chd");
        EXPECT_FALSE(id.opened);
        EXPECT_EQ(id.message,
                  "Could not open or decode the CHD disc image. The CHD header is truncated or has the wrong length.");
    }
}

// The rows also show that case and the kind of slash do not matter, that the last path component
// counts, and that the scan goes on after a name that is no serial. In the length rows, 21
// letters, a backslash and the 11 characters of SLUS_123.45 make 33; one more letter makes 34 and
// leaves SLUS_123.4.
TEST(DiscIdentity, SerialScan)
{
    struct Case {
        // A std::string can hold a NUL. The SLPM row passes its length of 27 because building it
        // from the literal alone would stop at the NUL and lose the text after it.
        std::string block;
        std::string serial;
    } cases[] = {
        {"BOOT = cdrom:\\SLUS_123.45;1\r\n", "SLUS-12345"},
        {"boot=cdrom:/\\/dir/sub/sles_543.21;1", "SLES-54321"},
        {"BOOT=CDROM:SCPS_100.01", "SCPS-10001"},
        {"cdrom:\\AB;1 then cdrom:\\SCUS_949.00;1", "SCUS-94900"},
        {"cdrom:\\PSX.EXE;1", ""},
        {"cdrom:", ""},
        {"cdrom", ""},
        {std::string("BOOT = cdrom:\\SLPM_861\0.23", 27), ""},
        // At most 33 characters are taken after the slashes: a path of exactly 33 still
        // ends in the whole file name, one more cuts its last digit off.
        {"BOOT = cdrom:\\ABCDEFGHIJKLMNOPQRSTU\\SLUS_123.45;1", "SLUS-12345"},
        {"BOOT = cdrom:\\ABCDEFGHIJKLMNOPQRSTUV\\SLUS_123.45;1", ""},
        {"BOOT = cdrom:\\ABCDEFGHIJKLMNOPQRSTUV\\SLUS_123.45;1 cdrom:SCES_000.01", "SCES-00001"},
    };
    // The scan gets pointer and length, so it can treat the block as raw bytes.
    for (const Case& c : cases)
        EXPECT_EQ(scan_boot_serial(reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size()), c.serial)
            << c.block;

    // The region table entry by entry, in both letter cases, and its near misses.
    struct Region {
        // Four characters decide the region. LSP9 and LSP8 differ only in the last of them, so
        // comparing three would not be enough.
        const char* prefix;
        const char* region;
    } regions[] = {
        {"SCUS", "NTSC-U"}, {"SLUS", "NTSC-U"}, {"LSP9", "NTSC-U"}, {"SCES", "PAL"},    {"SLES", "PAL"},
        {"SCED", "PAL"},    {"SLED", "PAL"},    {"SCPS", "NTSC-J"}, {"SLPS", "NTSC-J"}, {"SCPM", "NTSC-J"},
        {"SLPM", "NTSC-J"}, {"ESPM", "NTSC-J"}, {"SCUT", ""},       {"SLEP", ""},       {"ESPS", ""},
        {"LSP8", ""},       {"ABCD", ""},
    };
    for (const Region& r : regions) {
        std::string lower = r.prefix;
        for (char& ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // Upper case with digits, lower case with digits, and the bare prefix: the part after the
        // fourth character must not matter.
        for (const std::string& serial : {std::string(r.prefix) + "-12345", lower + "-00001", std::string(r.prefix)})
            EXPECT_EQ(region_from_serial(serial), r.region) << serial;
    }
    // Serials shorter than a prefix must give no region, and must not be matched on the letters
    // they do have.
    for (const char* short_serial : {"SLU", "", "S"})
        EXPECT_EQ(region_from_serial(short_serial), "") << short_serial;
}

// Case, underscore and dot are ignored in the comparison, so a serial may be given as printed or
// as the boot file's name.
TEST(DiscIdentity, ExpectedSerialForms)
{
    const DiscFixture& f = disc_fixture();
    struct Case {
        const char* expected;
        bool match;
    } cases[] = {
        {"SLUS-12345", true}, {"slus-12345", true}, {"SLUS_123.45", true}, {"SCES-99999", false},
    };
    for (const Case& c : cases) {
        DiscIdentity id = identify(f.iso, c.expected);
        EXPECT_EQ(id.serial_match, c.match) << c.expected;
        // The region follows the serial found on the disc: expecting SCES-99999 would give PAL,
        // yet NTSC-U stays. Only without a serial on the disc does the expected one decide.
        EXPECT_EQ(id.region, "NTSC-U");
    }
}

// Each refusing row breaks one rule and leaves the others unset or satisfied, so the message can
// be tied to that rule.
TEST(DiscIdentity, NetplayExpectation)
{
    const DiscFixture& f = disc_fixture();
    // Supplies the lead-out and fingerprint the rows compare with; the fingerprint itself is
    // checked against an independent one in OneDiscInFourForms.
    const DiscIdentity multi = identify(f.multi_cue);
    struct Case {
        const char* what;
        fs::path path;
        // The values are, in order: cue required, track count, whether a lead-out is required,
        // that lead-out, and the fingerprint. A count of 0 asks for no particular number of
        // tracks.
        NetplayDiscExpect expect;
        std::string message; // empty: accepted
    } cases[] = {
        {"all matching", f.multi_cue, {true, 3, true, multi.leadout, multi.toc_fingerprint}, ""},
        {"track count", f.single_bin, {false, 2, false, 0, ""},
         "Disc has 1 track(s); netplay requires 2 (use the supported multi-track .cue dump)."},
        {"full cue required", f.single_bin, {true, 0, false, 0, ""},
         "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump."},
        {"lead-out", f.multi_cue, {false, 0, true, multi.leadout + 1, ""},
         "Disc lead-out LBA " + std::to_string(multi.leadout) + " != required " + std::to_string(multi.leadout + 1) + "."},
        {"fingerprint", f.multi_cue, {false, 0, false, 0, std::string(64, '0')},
         "Disc TOC fingerprint does not match this build's required dump."},
        {"CHD held to the same rules", f.chd_path("default"), {false, 1, false, 0, ""},
         "Disc has 3 track(s); netplay requires 1 (use the supported multi-track .cue dump)."},
        {"CHD with the cue's fingerprint", f.chd_path("default"), {false, 3, true, multi.leadout, multi.toc_fingerprint}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expectation is passed by address and belongs to the row, which outlives the call.
        DiscIdentity id = identify(c.path, "", false, &c.expect);
        EXPECT_EQ(id.netplay_ok, c.message.empty());
        EXPECT_EQ(id.netplay_message, c.message);
    }
    // A default identity has no TOC. Even an expectation that asks for nothing must then be
    // refused, since there is nothing to compare.
    DiscIdentity no_toc;
    apply_netplay_disc_expect(no_toc, NetplayDiscExpect{});
    EXPECT_FALSE(no_toc.netplay_ok);
    EXPECT_EQ(no_toc.netplay_message, "Disc TOC could not be opened for netplay.");
}

} // namespace
