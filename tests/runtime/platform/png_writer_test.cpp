// The PNG writer: the exact layout of its stored-block zlib stream at the sizes where the
// block structure changes, that a standard decoder reads the picture back unchanged, and
// that a failed write leaves nothing behind and keeps an older file.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/platform/png_writer.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using test_support::TempDir;

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The chunks of a PNG file, each CRC checked against zlib's; the signature first.
std::vector<Chunk> chunks_of(const std::vector<uint8_t>& file)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(file.size() >= 8 && std::equal(kSignature, kSignature + 8, file.begin()));
    std::vector<Chunk> out;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t n = be32(file, at);
        Chunk c;
        c.type.assign(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        c.data.assign(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + n);
        EXPECT_EQ(be32(file, at + 8 + n), uint32_t(crc32(0, file.data() + at + 4, uInt(4 + n)))) << c.type;
        out.push_back(std::move(c));
        at += 12 + n;
    }
    EXPECT_EQ(at, file.size());
    return out;
}

// The stored blocks of a zlib stream: (final flag, length) each, after checking the
// header, every NLEN and the Adler-32 of the concatenated data.
std::vector<std::pair<int, size_t>> stored_blocks(const std::vector<uint8_t>& z, std::vector<uint8_t>* raw)
{
    EXPECT_EQ(z.at(0), 0x78);
    EXPECT_EQ(z.at(1), 0x01);
    std::vector<std::pair<int, size_t>> blocks;
    size_t at = 2;
    for (;;) {
        const int header = z.at(at);
        EXPECT_EQ(header & ~1, 0) << "a stored block";
        const size_t len = z.at(at + 1) | size_t(z.at(at + 2)) << 8;
        const size_t nlen = z.at(at + 3) | size_t(z.at(at + 4)) << 8;
        EXPECT_EQ(len ^ nlen, 0xFFFFu);
        raw->insert(raw->end(), z.begin() + long(at) + 5, z.begin() + long(at + 5 + len));
        blocks.emplace_back(header & 1, len);
        at += 5 + len;
        if (header & 1)
            break;
    }
    EXPECT_EQ(at + 4, z.size());
    EXPECT_EQ(be32(z, at), uint32_t(adler32(1, raw->data(), uInt(raw->size()))));
    return blocks;
}

std::vector<uint8_t> noise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = uint8_t(rng());
    return out;
}

TEST(PngWriter, OnePixelIsHeaderOneStoredBlockAndEnd)
{
    const uint8_t rgb[3] = {0x12, 0x80, 0xFE};
    std::vector<uint8_t> file;
    ASSERT_TRUE(png_encode_rgb(rgb, 1, 1, file));
    const std::vector<Chunk> chunks = chunks_of(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    // Header, one final block of 4 bytes (filter 0 and the pixel), Adler-32 by hand.
    const uint32_t s1 = 1 + 0 + 0x12 + 0x80 + 0xFE;
    const uint32_t s2 = (1) + (1 + 0x12) + (1 + 0x12 + 0x80) + s1;
    const std::vector<uint8_t> idat = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0x12, 0x80, 0xFE,
                                       uint8_t(s2 >> 8), uint8_t(s2), uint8_t(s1 >> 8), uint8_t(s1)};
    EXPECT_EQ(chunks[1].data, idat);
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
}

TEST(PngWriter, RawImageIsCutIntoStoredBlocksOfAtMost65535Bytes)
{
    struct Case {
        uint32_t width, height;
        size_t full_blocks;  // of 65,535 bytes, header byte 0
        size_t last;         // the final block's length
    } cases[] = {
        {1456, 15, 0, 65535},     // exactly 65,535 raw bytes: one final block
        {1, 16384, 1, 1},         // 65,536: a full block and a final one of 1
        {1920, 1080, 94, 61590},  // 6,221,880 bytes
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> rgb = noise(size_t(c.width) * c.height * 3, c.width);
        std::vector<uint8_t> file;
        ASSERT_TRUE(png_encode_rgb(rgb.data(), c.width, c.height, file));
        const std::vector<Chunk> chunks = chunks_of(file);
        ASSERT_EQ(chunks.size(), 3u);
        std::vector<uint8_t> raw;
        const auto blocks = stored_blocks(chunks[1].data, &raw);
        ASSERT_EQ(blocks.size(), c.full_blocks + 1) << c.width << "x" << c.height;
        for (size_t i = 0; i < c.full_blocks; ++i)
            EXPECT_EQ(blocks[i], std::make_pair(0, size_t(65535))) << i;
        EXPECT_EQ(blocks.back(), std::make_pair(1, c.last));
        // Each raw row: filter byte 0, then the row's bytes as given.
        const size_t row = size_t(c.width) * 3 + 1;
        ASSERT_EQ(raw.size(), row * c.height);
        for (uint32_t y = 0; y < c.height; y += 97) {
            EXPECT_EQ(raw[y * row], 0);
            EXPECT_TRUE(std::equal(rgb.begin() + long(y * (row - 1)), rgb.begin() + long((y + 1) * (row - 1)),
                                   raw.begin() + long(y * row + 1)));
        }
    }
}

TEST(PngWriter, StandardDecoderReadsThePictureBack)
{
    TempDir dir;
    const fs::path file = dir / "shot.png";
    const uint32_t w = 37, h = 23;  // odd sizes: rows that are not a multiple of 4 bytes
    const std::vector<uint8_t> rgb = noise(size_t(w) * h * 3, 7);
    std::string error;
    ASSERT_TRUE(png_write_rgb(file, rgb.data(), w, h, &error)) << error;
    int dw = 0, dh = 0, channels = 0;
    stbi_uc* decoded = stbi_load(file.c_str(), &dw, &dh, &channels, 3);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(dw, int(w));
    EXPECT_EQ(dh, int(h));
    EXPECT_EQ(channels, 3);
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), decoded));
    stbi_image_free(decoded);
    EXPECT_EQ(test_support::names_in(dir.path()), std::vector<std::string>{"shot.png"});
}

TEST(PngWriter, AFailedWriteKeepsTheOldFileAndLeavesNothingElse)
{
    TempDir dir;
    const fs::path file = dir / "shot.png";
    test_support::write_file(file, "old", 3);
    const uint8_t rgb[3] = {1, 2, 3};
    struct Case {
        fs::path path;
        uint32_t width, height;
        fs::path named;  // what the message names
        const char* reason;
    } cases[] = {
        {file, 0, 1, file, "no picture"},
        {file, 1, 0, file, "no picture"},
        {file, 0x7FFFFFFF, 2, file, "picture too large"},
        {dir / "missing" / "shot.png", 1, 1, dir / "missing", "No such file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(png_write_rgb(c.path, rgb, c.width, c.height, &error)) << c.reason;
        EXPECT_NE(error.find(c.named.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        std::vector<uint8_t> bytes = test_support::read_file(file);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
        EXPECT_EQ(test_support::names_in(dir.path()), std::vector<std::string>{"shot.png"});
    }
    std::vector<uint8_t> out = {1, 2};
    EXPECT_FALSE(png_encode_rgb(nullptr, 1, 1, out));
    EXPECT_TRUE(out.empty());
}

} // namespace
