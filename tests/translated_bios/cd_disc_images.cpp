/*
 * Builds test disc images in two ways and reads them back. make_iso writes the given files under a
 * temporary folder, runs xorriso on that folder and returns the image's bytes; HandDisc grows a
 * byte buffer one 2048-byte sector at a time from records its static helpers encode. The readers
 * use the same offsets the HandDisc constructor fills, bytes 80 and 140 of sector 16, so they work
 * on either kind of image.
 */
#include "tests/translated_bios/cd_disc_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace biostest {

namespace fs = std::filesystem;

namespace {

// Wraps a path in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and reopens it: a'b becomes 'a'\''b'.
std::string quoted(const fs::path& p)
{
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Four characters, lowest byte first, zeros included: 18 gives 12 00 00 00 in hex. The length must
// stay 4, since callers splice it over 4-byte fields.
std::string le32_bytes(u32 v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

} // namespace

std::vector<u8> make_iso(const test_support::TempDir& dir, const Files& files)
{
    const fs::path root = dir / "root";
    fs::create_directories(root);
    for (const auto& [name, text] : files) {
        const fs::path p = root / name;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the contents are on disk
        // before xorriso runs.
        std::ofstream(p, std::ios::binary) << text;
    }
    // The image and the log sit beside root, not in it, so neither becomes part of the disc.
    const fs::path iso = dir / "disc.iso";
    const std::string cmd = "xorriso -as mkisofs -quiet -iso-level 2 -V DZCDFS -sysid PLAYSTATION -o " + quoted(iso) +
                            " " + quoted(root) + " > " + quoted(dir / "xorriso.log") + " 2>&1";
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "xorriso";
    return test_support::read_file(iso);
}

u32 le32(const std::vector<u8>& b, size_t at)
{
    // The top byte is widened to u32 first, as shifting a byte of 0x80 or more by 24 would
    // overflow int. The caller must have at + 3 inside the image.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

u32 volume_size(const std::vector<u8>& disc)
{
    return le32(disc, 16 * 2048 + 80);
}

u32 path_table_sector(const std::vector<u8>& disc)
{
    return le32(disc, 16 * 2048 + 140);
}

std::vector<PathRecord> path_table(const std::vector<u8>& disc)
{
    std::vector<PathRecord> out;
    const size_t base = 2048 * static_cast<size_t>(path_table_sector(disc));
    // Ends at a zero length or after one sector, so records starting beyond the table's first 2048
    // bytes are not listed.
    for (size_t at = base; at < base + 2048 && disc[at] != 0;) {
        const u32 length = disc[at];
        out.push_back({std::string(disc.begin() + at + 8, disc.begin() + at + 8 + length),
                       static_cast<u32>(disc[at + 6] | (disc[at + 7] << 8)), le32(disc, at + 2)});
        // Eight fixed bytes, then the name padded to an even length: a 1-byte name advances 10, a
        // 4-byte name 12.
        at += 8 + length + (length & 1);
    }
    return out;
}

HandDisc::HandDisc(u32 volume, u32 table, const std::string& id)
{
    std::string pvd(2048, '\0');
    pvd[0] = 1;
    pvd.replace(1, id.size(), id);
    pvd.replace(80, 4, le32_bytes(volume));
    pvd.replace(140, 4, le32_bytes(table));
    sector(16, pvd);
}

void HandDisc::sector(u32 n, const std::string& data)
{
    const size_t at = 2048 * static_cast<size_t>(n);
    // Only ever grows, with zeros in any gap, so sectors can be written in any order.
    if (bytes_.size() < at + 2048)
        bytes_.resize(at + 2048, 0);
    // Data past 2048 bytes is dropped; shorter data leaves the rest of the sector as it was.
    std::copy(data.begin(), data.begin() + std::min<size_t>(data.size(), 2048), bytes_.begin() + at);
}

std::string HandDisc::path_records(const std::vector<PathRecord>& records)
{
    std::string out;
    for (const PathRecord& r : records) {
        out += char(r.name.size());
        out += '\0';
        out += le32_bytes(r.extent);
        out += char(r.parent & 0xFF);
        out += char(r.parent >> 8);
        out += r.name;
        if (r.name.size() & 1)
            out += '\0';
    }
    // The zero length here is what stops path_table.
    return out + std::string(2, '\0');
}

std::string HandDisc::dir_record(const std::string& name, u32 extent, u32 size, u32 length)
{
    // Rounds 33 + name up to even: 34 for a 1-byte name, 42 for both 8 and 9.
    const u32 natural = (33 + static_cast<u32>(name.size()) + 1) & ~1u;
    std::string out(length != 0 ? length : natural, '\0');
    out[0] = char(out.size());
    // A record too short for its fields gets what fits of them.
    std::string fields(34 + name.size(), '\0');
    fields.replace(2, 4, le32_bytes(extent));
    fields.replace(10, 4, le32_bytes(size));
    fields[32] = char(name.size());
    fields.replace(33, name.size(), name);
    // Starts at byte 1 to keep the length already in byte 0. Both sides use the same count, so the
    // record keeps its size: with length 20, bytes 1 to 19 are copied.
    out.replace(1, std::min(out.size(), fields.size()) - 1, fields.substr(1, std::min(out.size(), fields.size()) - 1));
    return out;
}

} // namespace biostest
