// Discs for the CD-ROM device's tests: ISO 9660 images made by xorriso from files the test
// names (folders made as the paths need them), and images laid out byte by byte where a
// test needs records no tool writes (malformed, too long, too many), with a small reader of
// the format to find what the routines should have found.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/support/test_support.h"

namespace biostest {

using Files = std::map<std::string, std::string>;  // "DIR/NAME.EXT" -> contents

// xorriso -as mkisofs (ISO level 2) of the files; the image's bytes. The image file is
// left in the directory as "disc.iso".
std::vector<u8> make_iso(const test_support::TempDir& dir, const Files& files);

u32 le32(const std::vector<u8>& b, size_t at);

// What the format says, read from an image: the volume space size, the type-L path
// table's location, and the path table's records (name, parent, extent) in order.
struct PathRecord {
    std::string name;
    u32 parent;
    u32 extent;
};
u32 volume_size(const std::vector<u8>& disc);
u32 path_table_sector(const std::vector<u8>& disc);
std::vector<PathRecord> path_table(const std::vector<u8>& disc);

// A disc laid out by hand, in 2048-byte sectors.
class HandDisc {
public:
    // A volume descriptor at 16 naming `volume` sectors and the path table at `table`.
    explicit HandDisc(u32 volume = 64, u32 table = 18, const std::string& id = "CD001");
    void sector(u32 n, const std::string& data);
    // Path-table bytes of the records, a 0 length after them.
    static std::string path_records(const std::vector<PathRecord>& records);
    // A directory record; length 0 = as the name needs (33 + name, even).
    static std::string dir_record(const std::string& name, u32 extent, u32 size, u32 length = 0);
    const std::vector<u8>& bytes() const { return bytes_; }

private:
    std::vector<u8> bytes_;
};

} // namespace biostest
