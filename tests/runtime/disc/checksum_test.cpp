// CRC-32 is checked against zlib's and SHA-256 against coreutils' sha256sum: both are
// independent implementations of the same standard checksums.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/disc/crc32.h"
#include "runtime/disc/psx_sha1.h"
#include "runtime/disc/psx_sha256.h"
#include "tests/support/test_support.h"

namespace {

// Repeatable pseudo-random bytes from a xorshift generator: the same size and seed give the same
// buffer on each run. The + 1 lets seed 0 start from 1, as a xorshift state of 0 would yield
// nothing but zeros.
std::vector<uint8_t> pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> v(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 11);
    }
    return v;
}

// zlib starts from 0 and does the inversions at both ends itself, so this is a finished checksum,
// comparable with crc32_compute but not with the raw value that crc32_update carries.
uint32_t zlib_crc(const uint8_t* p, size_t n)
{
    return uint32_t(crc32(0L, p, uInt(n)));
}

// Hashes with whichever compression path is selected at the moment, so under Sha256Paths it
// exercises the path of the running parameter.
std::string sha_hex(const void* data, size_t size)
{
    uint8_t out[32];
    psx_sha256_compute(data, size, out);
    return test_support::hex(out, 32);
}

TEST(Crc32, CheckValueAndEmptyBuffer)
{
    // 0xCBF43926 is the published CRC-32 check value for the digits 1 to 9. An update over no
    // bytes must hand its input back untouched, without any inversion.
    EXPECT_EQ(crc32_compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_compute(nullptr, 0), 0u);
    EXPECT_EQ(crc32_update(0x12345678u, nullptr, 0), 0x12345678u);
}

// Lengths around the 8-byte groups of the table path and the 16/64-byte blocks of the
// folding path, at every alignment; both paths must equal zlib.
TEST(Crc32, BothPathsMatchZlibOverLengthsAndAlignments)
{
    // The 16 spare bytes leave room for the longest length at the largest offset, 70000 + 8.
    std::vector<uint8_t> data = pattern(70000 + 16, 7);
    std::vector<size_t> lengths;
    for (size_t len = 0; len <= 300; ++len)
        lengths.push_back(len);
    for (size_t len : {1021u, 2048u, 2352u, 4093u, 4096u, 65536u + 15u, 70000u})
        lengths.push_back(len);
    for (size_t offset = 0; offset < 9; ++offset) {
        for (size_t len : lengths) {
            const uint8_t* p = data.data() + offset;
            uint32_t expected = zlib_crc(p, len);
            ASSERT_EQ(crc32_compute(p, len), expected) << "offset " << offset << " length " << len;
            // The update functions work on the raw register, so the caller starts with all ones
            // and inverts the result to get the finished checksum.
            ASSERT_EQ(~crc32_update_portable(0xFFFFFFFFu, p, len), expected)
                << "table path, offset " << offset << " length " << len;
        }
    }
}

TEST(Crc32, ChainedUpdatesEqualOneShotAtEverySplit)
{
    std::vector<uint8_t> data = pattern(403, 3);
    uint32_t whole = crc32_compute(data.data(), data.size());
    // Both ends are included, so the first or the second update gets an empty piece at the
    // extremes. The inversion is applied once, after the last piece.
    for (size_t split = 0; split <= data.size(); ++split) {
        uint32_t r = crc32_update(0xFFFFFFFFu, data.data(), split);
        r = crc32_update(r, data.data() + split, data.size() - split);
        ASSERT_EQ(~r, whole) << "split at " << split;
    }
}

// Every SHA-256 test runs on each compression path this processor has: the portable code,
// the scalar rounds over a vector message schedule, and the SHA instructions.
class Sha256Paths : public ::testing::TestWithParam<Sha256Path> {
protected:
    // The path is chosen for the whole library rather than per context, so it is set before each
    // test and put back in TearDown. A path the processor cannot run is skipped instead of
    // failing.
    void SetUp() override
    {
        if (!psx_sha256_path_available(GetParam()))
            GTEST_SKIP() << "this processor lacks the instructions of this path";
        ASSERT_TRUE(psx_sha256_use_path(GetParam()));
    }
    void TearDown() override { psx_sha256_use_best_path(); }
};

INSTANTIATE_TEST_SUITE_P(Paths, Sha256Paths,
                         ::testing::Values(Sha256Path::kPortable, Sha256Path::kVectorSchedule,
                                           Sha256Path::kShaInstructions),
                         [](const ::testing::TestParamInfo<Sha256Path>& info) {
                             // These strings become part of the test names, so they must be
                             // distinct and made of letters, digits or underscores.
                             switch (info.param) {
                             case Sha256Path::kPortable: return "Portable";
                             case Sha256Path::kVectorSchedule: return "VectorSchedule";
                             default: return "ShaInstructions";
                             }
                         });

TEST_P(Sha256Paths, StandardVectors)
{
    EXPECT_EQ(sha_hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha_hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This message is 56 bytes long, which leaves no room for the length field in its first block
    // and forces padding into a second.
    const char* two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha_hex(two_blocks, std::strlen(two_blocks)),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // One million 'a': long runs of whole blocks straight from the caller's buffer, read
    // from an address that is not 16-byte aligned.
    std::vector<char> million(1000000 + 1, 'a');
    EXPECT_EQ(sha_hex(million.data() + 1, 1000000),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// One run of the tool (sha256sum, sha1sum) over many generated files, lengths chosen
// around the padding boundaries (55/56/63/64 bytes and their multiples of the block size).
void check_against_tool(const char* tool, std::string (*digest_hex)(const void*, size_t))
{
    test_support::TempDir dir;
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    // The bases are multiples of 64, so each sum keeps its place within a block: 256 + 55 again
    // ends 55 bytes into one.
    for (size_t base : {256u, 1024u, 4096u})
        for (size_t d : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 127u, 128u})
            lengths.push_back(base + d);
    lengths.push_back(100000);

    std::map<std::string, std::string> expected;
    for (size_t n : lengths) {
        // The length doubles as seed, so files differ in content as well as size and a digest
        // paired with the wrong name shows up.
        std::vector<uint8_t> data = pattern(n, uint32_t(n));
        std::string name = "m" + std::to_string(n);
        test_support::write_file(dir / name, data.data(), data.size());
        expected[name] = digest_hex(data.data(), data.size());
    }
    int status = 0;
    // All files go to the tool in one call; the names hold no spaces, which lets the loop below
    // split each line into digest and name with >>.
    std::string out = test_support::run_command("cd '" + dir.path().string() + "' && " + tool + " m*", &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    std::string digest, name;
    size_t checked = 0;
    while (lines >> digest >> name) {
        ASSERT_TRUE(expected.count(name)) << name;
        EXPECT_EQ(expected[name], digest) << tool << " " << name;
        ++checked;
    }
    // Without this count, output that lacks some of the files would pass unnoticed.
    EXPECT_EQ(checked, lengths.size());
}

std::string sha1_hex(const void* data, size_t size)
{
    uint8_t out[20];
    psx_sha1_compute(data, size, out);
    return test_support::hex(out, sizeof out);
}

TEST_P(Sha256Paths, MatchesSha256sumOverManyLengths)
{
    check_against_tool("sha256sum", sha_hex);
}

// A plain test, because the paths chosen by the Sha256Paths fixture concern SHA-256 alone.
TEST(Sha1, StandardVectorsAndSha1sumOverManyLengths)
{
    EXPECT_EQ(sha1_hex("", 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1_hex("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
    const char* two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha1_hex(two_blocks, std::strlen(two_blocks)), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    check_against_tool("sha1sum", sha1_hex);
}

TEST_P(Sha256Paths, PiecewiseUpdatesEqualOneShot)
{
    for (size_t total : {55u, 56u, 63u, 64u, 65u, 127u, 128u, 1000u}) {
        std::vector<uint8_t> data = pattern(total, 11);
        std::string whole = sha_hex(data.data(), data.size());
        // The piece sizes leave the context's block buffer partly filled, exactly full or passed
        // over between calls. The last piece may be shorter: 1000 bytes in pieces of 64 are 15
        // full updates and one of 40.
        for (size_t piece : {1u, 55u, 56u, 63u, 64u, 65u}) {
            psx_sha256_ctx ctx;
            psx_sha256_init(&ctx);
            for (size_t at = 0; at < total; at += piece)
                psx_sha256_update(&ctx, data.data() + at, std::min(piece, total - at));
            uint8_t out[32];
            psx_sha256_final(&ctx, out);
            EXPECT_EQ(test_support::hex(out, 32), whole) << "length " << total << " in pieces of " << piece;
        }
    }
}

} // namespace
