// Fuzz target: the ZIP reader over .psxmod archives, and the install of every archive
// whose directory it accepts, which must never write outside its mods root.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/mods/mod_archive.h"
#include "runtime/mods/mod_packages.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/support/test_support.h"

using namespace DUREzavorV4;

namespace fs = std::filesystem;

namespace {

// Stays null until LLVMFuzzerInitialize points it at its static directory. Both the fuzz body and
// generated_seeds dereference it, so the initializer has to run before either.
test_support::TempDir* g_dir = nullptr;

void fuzz_archive(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> archive(data, data + size);
    std::vector<ArchiveEntry> entries;
    std::string error;
    // A refused directory is a normal outcome and ends the input, so the install below runs only
    // for archives whose directory can be read.
    if (!read_zip_directory(archive, entries, &error))
        return;
    std::vector<uint8_t> storage;
    for (const ArchiveEntry& entry : entries) {
        // The result of each read is dropped, because a refused entry is as good as a decoded one
        // here; the reads run for what they do to memory.
        const uint8_t* bytes = nullptr;
        if (!entry.directory)
            (void)read_zip_entry(archive, entry, storage, bytes, &error);
    }

    // The mods root sits one level below outer, so an entry that climbs out with a single ".."
    // lands beside "mods", where the loop below sees it. The archive itself lies outside outer and
    // is not taken for a stray file.
    const fs::path outer = *g_dir / "outer";
    const fs::path file = *g_dir / "archive.psxmod";
    test_support::write_file(file, data, size);
    fs::create_directories(outer / "mods");
    ModPackageManager manager(outer / "mods");
    (void)manager.install_archive(file, nullptr, nullptr, &error);
    for (const auto& entry : fs::directory_iterator(outer))
        if (entry.path().filename() != "mods") {
            std::fprintf(stderr, "fuzz_archive: written outside the mods root: %s\n", entry.path().c_str());
            // Aborting makes the fuzzer keep the input as a crash; a plain return would lose it.
            std::abort();
        }
    // Clears the install, so the next input starts from an empty root and its result depends on
    // its own bytes alone.
    fs::remove_all(outer);
}

// Finds the ZIP records by "PK" and two bytes below 8, and gives each as a begin and end offset of
// at most 64 bytes. A signature at 78 in a 100-byte file gives {78, 100}. Ranges may overlap.
std::vector<std::pair<size_t, size_t>> record_ranges(const std::vector<uint8_t>& bytes)
{
    std::vector<std::pair<size_t, size_t>> hot;
    // Adding 4 on the left avoids size() - 4, which would wrap round for a file shorter than four
    // bytes.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] < 8 && bytes[at + 3] < 8)
            hot.emplace_back(at, std::min(bytes.size(), at + 64));
    return hot;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_archive(data, size);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static test_support::TempDir dir;
    g_dir = &dir;
    return 0;
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    const test_support::TempDir& dir = *g_dir;
    const fs::path made = dir / "made";
    fs::create_directory(made);
    int status = -1;
    const std::string output = test_support::run_command(
        "python3 -I -S '" DUREZAVOR_MOD_ARCHIVE_SCRIPT "' '" + made.string() + "' " + std::string(64, 'd') + " 2>&1", &status);
    // Without the archives there is nothing to seed from, so the run stops here and prints the
    // script's output, with its error stream merged in by 2>&1.
    if (status != 0) {
        std::fprintf(stderr, "fuzz_archive: cannot make the seed archives: %s\n", output.c_str());
        std::exit(1);
    }
    std::vector<fuzz::Seed> seeds;
    for (const char* name : {"stored.psxmod", "deflated.psxmod", "dotdot.psxmod", "zip64.psxmod", "encrypted.psxmod",
                             "version_slash.psxmod", "empty.psxmod"}) {
        std::vector<uint8_t> bytes = test_support::read_file(made / name);
        seeds.push_back({bytes, record_ranges(bytes)});
    }
    return seeds;
}
