// Small disc images for the mod runtime's tests: raw Mode 2 Form 1 sectors over
// pseudo-random user data, written as a .bin with its cue sheet, a plain 2048-byte image,
// CHDs made of them by chdman, VCDIFF deltas made by xdelta3, and the standard streams
// captured around a call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mod_disc {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kRaw = 2352;
inline constexpr uint32_t kUser = 2048;

// `count` raw sectors from LBA 0 whose user data comes from the seed.
Bytes raw_sectors(size_t count, uint32_t seed);
// The 2048 user bytes of every sector.
Bytes user_data(const Bytes& raw);

// Both make the folders the path needs.
void write(const fs::path& path, const Bytes& bytes);
void write_text(const fs::path& path, const std::string& text);
Bytes read(const fs::path& path);

// path.bin written with the bytes and path.cue beside it naming it as one MODE2/2352
// track; returns the cue.
fs::path write_bin_cue(const fs::path& bin, const Bytes& raw);
// chdman createcd of the cue (fails the test when chdman fails).
fs::path make_chd(const fs::path& cue, const fs::path& chd);
// xdelta3 -e of target against source.
void make_delta(const fs::path& source, const fs::path& target, const fs::path& delta);

// SHA-256 text of bytes, of a byte range.
std::string sha256(const Bytes& bytes);
std::string sha256(const Bytes& bytes, size_t offset, size_t length);

// What a call printed.
struct Printed {
    std::string out;
    std::string err;
};
template <typename Call>
Printed printed(Call call);

} // namespace mod_disc

#include <gtest/gtest.h>

template <typename Call>
mod_disc::Printed mod_disc::printed(Call call)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    Printed result;
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    return result;
}
