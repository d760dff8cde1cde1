/*
 * Builds disc images in memory or on disk and gives the format conversions to chdman and xdelta3
 * as shell commands. Sectors from raw_sectors go through write_bin_cue, whose cue path is the
 * input of make_chd, while user_data yields the plain image of the same sectors. Tool failures are
 * reported with EXPECT, so the calling test runs on and a returned path may name no finished file.
 */
#include "tests/runtime/mods/mod_disc_support.h"

#include <gtest/gtest.h>

#include "runtime/mods/mod_files.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"

namespace mod_disc {

Bytes raw_sectors(size_t count, uint32_t seed)
{
    return disc_test::mode2_form1_sectors(disc_test::pseudo_random(count * kUser, seed));
}

Bytes user_data(const Bytes& raw)
{
    Bytes user;
    // User data starts 24 bytes in, after 12 sync, 4 header and 8 subheader bytes. Two sectors,
    // 4704 bytes, give 4096; an incomplete last sector is dropped.
    for (size_t at = 0; at + kRaw <= raw.size(); at += kRaw)
        user.insert(user.end(), raw.begin() + long(at + 24), raw.begin() + long(at + 24 + kUser));
    return user;
}

void write(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    test_support::write_file(path, bytes.data(), bytes.size());
}

void write_text(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    test_support::write_file(path, text.data(), text.size());
}

Bytes read(const fs::path& path)
{
    return test_support::read_file(path);
}

fs::path write_bin_cue(const fs::path& bin, const Bytes& raw)
{
    write(bin, raw);
    fs::path cue = bin;
    cue.replace_extension(".cue");
    // The cue names the bin without its folder, so the two must stay side by side.
    write_text(cue, "FILE \"" + bin.filename().string() + "\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    return cue;
}

fs::path make_chd(const fs::path& cue, const fs::path& chd)
{
    std::string log;
    EXPECT_TRUE(disc_test::run_tool("chdman createcd -f -i " + disc_test::shell_quote(cue) + " -o " +
                                        disc_test::shell_quote(chd),
                                    &log))
        << log;
    return chd;
}

void make_delta(const fs::path& source, const fs::path& target, const fs::path& delta)
{
    std::string log;
    EXPECT_TRUE(disc_test::run_tool("xdelta3 -e -f -s " + disc_test::shell_quote(source) + " " +
                                        disc_test::shell_quote(target) + " " + disc_test::shell_quote(delta),
                                    &log))
        << log;
}

std::string sha256(const Bytes& bytes)
{
    return DUREzavorV4::fingerprint_text(bytes);
}

std::string sha256(const Bytes& bytes, size_t offset, size_t length)
{
    EXPECT_LE(offset + length, bytes.size());
    // The range is half-open: offset 2048 with length 2048 hashes bytes 2048 to 4095.
    return DUREzavorV4::fingerprint_text(Bytes(bytes.begin() + long(offset), bytes.begin() + long(offset + length)));
}

} // namespace mod_disc
