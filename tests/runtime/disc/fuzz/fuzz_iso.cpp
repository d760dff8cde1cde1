// Fuzz target: the ISO 9660 walk (volume descriptor, directory records, file reads) and
// disc identification over a 2048-byte image made by xorriso.
#include <cstdlib>
#include <string>

#include "runtime/disc/disc_identity.h"
#include "runtime/disc/iso_reader.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/support/test_support.h"

namespace {

// Builds ISO 9660 images from a small directory tree and feeds altered copies of them to the disc
// reader and to disc identification. LLVMFuzzerInitialize has to run first: it creates the
// temporary directory and its root tree, and both the seed maker and the fuzz target reach them
// through this pointer. fuzz::generated_seeds then packs the tree into images, and each input goes
// through fuzz_iso, which writes it to a file because the reader opens paths, not buffers.
test_support::TempDir* g_dir = nullptr;

void fuzz_iso(const uint8_t* data, size_t size)
{
    const auto path = *g_dir / "disc.iso";
    test_support::write_file(path, data, size);
    PS1::ISOReader reader;
    // A refused image skips the walk but still goes to identify_disc below, which has to cope with
    // it too.
    if (reader.Open(path.string())) {
        // The capacity is fixed, so a directory record that claims a huge size cannot make the
        // harness itself allocate that much.
        std::vector<uint8_t> buffer(256 * 1024);
        for (const PS1::ISOFileEntry& entry : reader.ListFiles("")) {
            if (entry.is_directory) {
                for (const PS1::ISOFileEntry& inner : reader.ListFiles(entry.name))
                    (void)reader.ReadFile(entry.name + "/" + inner.name, buffer.data(), buffer.size());
            } else {
                (void)reader.ReadFile(entry.name, buffer.data(), buffer.size());
            }
        }
        // The root's position comes packed in one value: the low half goes in as the first
        // argument, the high half as the second.
        uint64_t root = reader.GetRootDirectory();
        (void)reader.ListFilesByLBA(uint32_t(root), uint32_t(root >> 32));
    }
    (void)DUREzavorV4::identify_disc(path, "SLUS-12345", 0, false, true, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_iso(data, size);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Static, so the directory outlives this call and g_dir stays valid for every later input.
    static test_support::TempDir dir;
    g_dir = &dir;
    const auto root = dir / "root";
    std::filesystem::create_directories(root / "DATA" / "SUB");
    const std::string cnf = "BOOT = cdrom:\\SLUS_123.45;1\r\nTCB = 4\r\n";
    test_support::write_file(root / "SYSTEM.CNF", cnf.data(), cnf.size());
    auto exe = disc_test::pseudo_random(3000, 4);
    test_support::write_file(root / "SLUS_123.45", exe.data(), exe.size());
    test_support::write_file(root / "DATA" / "A.TXT", "hello", 5);
    test_support::write_file(root / "DATA" / "SUB" / "B.TXT", "deep", 4);
    return 0;
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    const test_support::TempDir& dir = *g_dir;
    const auto root = dir / "root";
    std::vector<fuzz::Seed> seeds;
    // Two seeds, with and without Rock Ridge, so that directory records are mutated both with and
    // without the extra data it adds.
    for (const char* options : {"", "--norock"}) {
        const auto iso = dir / "seed.iso";
        std::string log;
        if (!disc_test::run_tool(std::string("xorriso -as mkisofs -quiet -V 'FUZZ DISC' -no-pad ") + options + " -o " +
                                     disc_test::shell_quote(iso) + " " + disc_test::shell_quote(root),
                                 &log)) {
            std::fprintf(stderr, "xorriso failed: %s\n", log.c_str());
            std::exit(1);
        }
        // Each pass writes the same seed.iso, so its bytes are taken before the next one replaces
        // them.
        fuzz::Seed seed;
        seed.bytes = test_support::read_file(iso);
        // The volume descriptors and everything after them: path tables and directories.
        seed.hot.push_back({16 * 2048, 16 * 2048 + 2048});
        seed.hot.push_back({17 * 2048, seed.bytes.size()});
        seeds.push_back(std::move(seed));
    }
    return seeds;
}
