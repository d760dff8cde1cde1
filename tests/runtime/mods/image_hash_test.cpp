// The image hashes of the mod runtime: which bytes a whole-image hash covers for a
// single-file image, a cue sheet and a CHD; the cue sheet's first track file; and which
// bytes of a track file a stock range of the raw or user-data stream is.
#include <gtest/gtest.h>

#include "runtime/mods/mod_image_hash.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/runtime/mods/mod_disc_support.h"
#include "tests/support/test_support.h"

using namespace DUREzavorV4;
using namespace mod_disc;

namespace {

// Each test runs on a fresh fixture, so it may rewrite game.bin or add files to dir without
// touching another test. raw holds the same bytes that game.bin is made from, which makes it the
// expected data for the cue sheet and the CHDs built from it too.
class ImageHash : public ::testing::Test {
protected:
    void SetUp() override
    {
        raw = raw_sectors(12, 7);
        cue = write_bin_cue(dir / "game.bin", raw);
    }

    test_support::TempDir dir;
    Bytes raw;
    fs::path cue;
};

TEST_F(ImageHash, WholeImages)
{
    // The stale value shows that an empty path clears the output and still returns true: having no
    // image is not an error.
    std::string hash = "old";
    std::string error;
    EXPECT_TRUE(sha256_file("", hash, &error));
    EXPECT_EQ(hash, "") << "an image that is not given hashes to nothing";

    // The cue sheet names its data file in lower case, quoted, with a space in the name.
    fs::create_directories(dir / "spaced");
    write(dir / "spaced/my game.bin", raw);
    write_text(dir / "spaced/my game.cue", "  file \"my game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    const fs::path chd = make_chd(cue, dir / "game.CHD");

    // The four images hold the same 12 raw sectors, so the result must be sha256(raw) however they
    // are stored. Hashing the text of the cue sheet or the stored bytes of the CHD would give
    // another value.
    const struct {
        const char* what;
        fs::path image;
    } cases[] = {
        {"the bin file", dir / "game.bin"},
        {"the cue sheet's data file", cue},
        {"a lower-case FILE with a quoted name holding a space", dir / "spaced/my game.cue"},
        {"the CHD's decoded sectors (extension in capitals)", chd},
    };
    for (const auto& c : cases) {
        // Without this, a call that returned true but left hash alone would pass on the equal
        // value of the case before.
        hash.clear();
        ASSERT_TRUE(sha256_file(c.image, hash, &error)) << c.what << ": " << error;
        EXPECT_EQ(hash, sha256(raw)) << c.what;
    }

    EXPECT_FALSE(sha256_file(dir / "missing.bin", hash, &error));
    // hash still held the last good value, so a failed call has to clear it too.
    EXPECT_EQ(hash, "");
    EXPECT_EQ(error, "cannot fingerprint image: " + (dir / "missing.bin").string());
    // The content is filler, so it is the file's name that leads to the decoding message here.
    write(dir / "broken.chd", Bytes(4096, 0x55));
    EXPECT_FALSE(sha256_file(dir / "broken.chd", hash, &error));
    EXPECT_EQ(error, "cannot decode image fingerprint: " + (dir / "broken.chd").string());

    // A plain file is hashed as it is, whatever it is called.
    write(dir / "tool.exe", Bytes{1, 2, 3});
    ASSERT_TRUE(sha256_plain_file(dir / "tool.exe", hash, &error)) << error;
    EXPECT_EQ(hash, sha256(Bytes{1, 2, 3}));
}

TEST_F(ImageHash, TheFileAHashReadsAndItsIdentity)
{
    ImageFileIdentity a, b;
    ASSERT_TRUE(image_file_identity(cue, a));
    EXPECT_EQ(a.file, dir / "game.bin") << "a cue sheet's hash reads its data file";
    EXPECT_EQ(a.size, raw.size());
    ASSERT_TRUE(image_file_identity(dir / "game.bin", b));
    EXPECT_EQ(a, b);
    // The identity in a was taken while the file held 12 sectors. The 13th changes the size, and
    // the lookup through the cue sheet must see the new file.
    write(dir / "game.bin", raw_sectors(13, 7));
    ASSERT_TRUE(image_file_identity(cue, b));
    EXPECT_NE(a, b) << "a new file of another size is another identity";
    EXPECT_FALSE(image_file_identity(dir / "missing.iso", b));
}

TEST_F(ImageHash, FirstTrackFileOfACueSheet)
{
    std::string error;
    // Neither data.bin nor b.bin exists: the path comes from the text of the sheet alone. The
    // first FILE line wins, here in lower case, unquoted and after several blanks, and its name is
    // taken relative to the sheet's folder.
    write_text(dir / "two.cue", "REM x\nfile   data.bin BINARY\nFILE \"b.bin\" BINARY\n");
    EXPECT_EQ(raw_image_path(dir / "two.cue", &error), dir / "data.bin") << error;
    EXPECT_EQ(raw_image_path(dir / "image.iso", &error), dir / "image.iso") << "any other path is itself";

    EXPECT_EQ(raw_image_path(dir / "missing.cue", &error), fs::path());
    EXPECT_EQ(error, "cannot open disc CUE: " + (dir / "missing.cue").string());
    write_text(dir / "none.cue", "TRACK 01 MODE2/2352\n");
    EXPECT_EQ(raw_image_path(dir / "none.cue", &error), fs::path());
    EXPECT_EQ(error, "disc CUE has no source file: " + (dir / "none.cue").string());
}

TEST_F(ImageHash, StockRangesOfTheRawAndUserStreams)
{
    const Bytes user = user_data(raw);
    // 147 ISO sectors are exactly 128 raw ones: the size alone cannot tell the layout.
    const Bytes iso_user = disc_test::pseudo_random(147 * kUser, 9);
    write(dir / "plain.iso", iso_user);
    const fs::path chd = make_chd(cue, dir / "game.chd");

    // position is where the range starts in source. User offset 4096 is the start of user sector
    // 2, which lies in the raw file at 2 * 2352 + 24 = 4728. The range 2040 + 20 takes 8 bytes
    // from sector 0 and 12 from sector 1. The CHD user range takes 1948 bytes of sector 3, all
    // 2048 of sector 4 and 4 of sector 5.
    const struct {
        const char* what;
        fs::path image;
        ModPatchTarget target;
        uint64_t offset;
        uint64_t length;
        const Bytes& source;
        size_t position;  // in `source`
    } cases[] = {
        {"user range of a raw image starts 24 bytes into its sector", dir / "game.bin", ModPatchTarget::disc_user, 4096,
         16, raw, 2 * kRaw + 24},
        {"user range across a sector boundary", cue, ModPatchTarget::disc_user, 2040, 20, user, 2040},
        {"raw range of a raw image is the file position", dir / "game.bin", ModPatchTarget::disc_raw, 5000, 3000, raw,
         5000},
        {"user range of an ISO whose size is a whole number of raw sectors", dir / "plain.iso", ModPatchTarget::disc_user,
         4096, 16, iso_user, 4096},
        {"CHD raw range", chd, ModPatchTarget::disc_raw, 2351, 2, raw, 2351},
        {"CHD user range", chd, ModPatchTarget::disc_user, 3 * kUser + 100, 4000, user, 3 * kUser + 100},
    };
    for (const auto& c : cases) {
        std::string hash, error;
        ASSERT_TRUE(sha256_disc_range(c.image, c.target, c.offset, c.length, hash, &error)) << c.what << ": " << error;
        EXPECT_EQ(hash, sha256(c.source, c.position, c.length)) << c.what;
    }

    // The first range ends 52 bytes past the 12 user sectors, and the second starts exactly at the
    // end of the CHD, where even one byte is too many. The ISO has no raw sectors to offer, so its
    // raw range is refused although 0 + 16 lies within the file.
    const struct {
        fs::path image;
        ModPatchTarget target;
        uint64_t offset;
        uint64_t length;
        std::string error;
    } failures[] = {
        {dir / "game.bin", ModPatchTarget::disc_user, 11 * kUser + 2000, 100, "overlay expected range exceeds stock image"},
        {chd, ModPatchTarget::disc_raw, 12 * kRaw, 1, "overlay expected range exceeds stock CHD"},
        {dir / "plain.iso", ModPatchTarget::disc_raw, 0, 16, "cannot read stock image overlay range"},
        {dir / "missing.bin", ModPatchTarget::disc_raw, 0, 16, "cannot open stock image range: " + (dir / "missing.bin").string()},
        {dir / "missing.chd", ModPatchTarget::disc_raw, 0, 16, "cannot open stock CHD range: " + (dir / "missing.chd").string()},
    };
    for (const auto& f : failures) {
        std::string hash, error;
        EXPECT_FALSE(sha256_disc_range(f.image, f.target, f.offset, f.length, hash, &error)) << f.error;
        EXPECT_EQ(error, f.error);
    }
}

} // namespace
