// A small CHD v5 writer for the tests, written apart from the reader from the file format
// (header, metadata chain, hunks, Huffman-coded map, SHA-1s), so it can produce what chdman
// cannot: Zstandard hunks (cdzs, zstd), and images made wrong on purpose. Its output is
// first checked by chdman itself (verify and extractcd of a cdzl image it wrote).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace disc_test {

struct ChdWriterTrack {
    std::string type;            // CHT2 TYPE: MODE2_RAW, MODE1_RAW, AUDIO, ...
    std::vector<uint8_t> sectors; // 2352 bytes per sector as in a .bin (audio little-endian)
    int pregap = 0;              // PREGAP frames (stored at the start of sectors when pgtype starts with V)
    std::string pregap_type = "MODE1";
};

struct ChdWriterOptions {
    std::string codec = "cdzl";  // cdzl, cdzs, zstd, or none (an uncompressed image)
    uint32_t hunk_bytes = 8 * 2448;
};

// Writes the image; false (with the reason in error) when something cannot be encoded.
bool write_test_chd(const std::filesystem::path& path, const std::vector<ChdWriterTrack>& tracks,
                    const ChdWriterOptions& options, std::string* error = nullptr);

// SHA-1 of a buffer, for the header digests (and for the tests to compare with).
void sha1(const uint8_t* data, size_t size, uint8_t out[20]);

} // namespace disc_test
