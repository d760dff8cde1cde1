// Installing .psxmod archives made by Python's zipfile module: what is published, the
// refusals with their messages, and that nothing is ever written outside the mods root.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "runtime/disc/crc32.h"
#include "runtime/mods/mod_archive.h"
#include "tests/runtime/mods/mod_test_support.h"

using namespace DUREzavorV4;

namespace fs = std::filesystem;

namespace {

// A Python script writes the archives, and the tests install them through a ModPackageManager,
// then compare the returned id and version, the messages and the files on disk. An install goes
// from the archive to a folder below .staging and from there to the package's own version folder
// below packages. The fixture's tests share one set of archives but have a mods root and manager
// each, while the kill test stands apart with archives of its own. One test calls the ZIP reading
// functions directly, without a manager. kDisc goes both to the script and to resolve, so the two
// sides have to agree on it.
const std::string kDisc = mod_test::digest('d');

// Every file and folder below a folder, as relative paths.
std::vector<std::string> tree(const fs::path& folder)
{
    std::vector<std::string> names;
    // The iterator visits entries in no fixed order and throws when the folder does not exist.
    // Callers that may meet a missing folder have to test for it first, as staging() does.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class ModArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_archives = new test_support::TempDir();
        int status = -1;
        // The script's error stream is joined to its output, so a failing script shows its own
        // message in the assertion below.
        const std::string output = test_support::run_command(
            "python3 -I -S '" DUREZAVOR_MOD_ARCHIVE_SCRIPT "' '" + s_archives->path().string() + "' " + kDisc + " 2>&1", &status);
        ASSERT_EQ(status, 0) << output;
    }
    static void TearDownTestSuite()
    {
        delete s_archives;
        s_archives = nullptr;
    }

    // The mods root is one folder inside the test's own; the rest must stay empty.
    void SetUp() override { fs::create_directory(root); }
    // tree() is sorted and SetUp made the mods folder, so "mods" comes first unless a name that
    // sorts before it has appeared. The loop then looks at the start of each path and so catches
    // names that sort after it.
    void TearDown() override
    {
        EXPECT_EQ(tree(outer.path()).front(), "mods");
        for (const std::string& name : tree(outer.path()))
            EXPECT_EQ(name.rfind("mods", 0), 0u) << "written outside the mods root: " << name;
    }

    static fs::path archive(const std::string& name) { return s_archives->path() / name; }

    // Callers that leave out id and version pass null for them, so the helper also covers installs
    // where just the error matters.
    bool install(const std::string& name, std::string* error, std::string* id = nullptr, std::string* version = nullptr)
    {
        return manager.install_archive(archive(name), id, version, error);
    }

    // A staging root that was never made and one that is empty give the same answer, an empty
    // list.
    std::vector<std::string> staging() const
    {
        return fs::exists(root / ".staging") ? tree(root / ".staging") : std::vector<std::string>{};
    }

    static test_support::TempDir* s_archives;
    // These three members are initialised in this order and each needs the one before it: root is
    // built from outer, and manager from root. Reordering them would hand the manager a path that
    // is not built yet.
    test_support::TempDir outer;
    fs::path root = outer / "mods";
    ModPackageManager manager{root};
};

test_support::TempDir* ModArchive::s_archives = nullptr;

} // namespace

TEST_F(ModArchive, InstallsStoredAndDeflatedArchives)
{
    std::string error;
    std::string id;
    std::string version;
    ASSERT_TRUE(install("stored.psxmod", &error, &id, &version)) << error;
    EXPECT_EQ(id, "arch");
    EXPECT_EQ(version, "1.0.0");
    const fs::path v1 = root / "packages" / "arch" / "1.0.0";
    // Folders are listed as well as files, so an extra empty folder would fail this too.
    EXPECT_EQ(tree(v1), (std::vector<std::string>{"data", "data/sub", "data/sub/o.bin", "manifest.toml"}));
    EXPECT_TRUE(staging().empty()) << "nothing is left in the staging root";
    // There has been no scan since the install, so the install itself must have entered the
    // package in the manager's map. The paths checked below must name the published folder and no
    // longer the staging one.
    const ModPackage& package = manager.packages.at("arch").at("1.0.0");
    EXPECT_EQ(package.root, v1);
    EXPECT_EQ(package.overlays.at(0).file, v1 / "data" / "sub" / "o.bin") << "files are taken from where the package now is";

    ASSERT_TRUE(install("deflated.psxmod", &error, &id, &version)) << error;
    EXPECT_EQ(version, "1.1.0");
    const fs::path v2 = root / "packages" / "arch" / "1.1.0";
    EXPECT_EQ(test_support::read_file(v2 / "data" / "deep" / "x.txt"), std::vector<uint8_t>(5000, 'x'))
        << "backslashes separate folders like slashes";
    EXPECT_EQ(test_support::read_file(v2 / "data" / "sub" / "o.bin"), test_support::read_file(v1 / "data" / "sub" / "o.bin"));

    // The installed versions scan and resolve from their new place.
    ASSERT_TRUE(manager.scan(&error)) << error;
    EXPECT_EQ(manager.packages.at("arch").size(), 2u);
    // A refusal as a duplicate needs the id and version from the manifest, so this message shows
    // that the archive was read that far and not turned down as a broken ZIP.
    ASSERT_TRUE(install("long_comment.psxmod", &error) == false);
    EXPECT_EQ(error, "package version is already installed") << "found behind a 65535-byte comment";
    const ModResolution plan = manager.resolve("G", "", kDisc);
    // The streamed part is evaluated only when the assertion fails, so errors.at(0) does not throw
    // on a good plan, whose error list may be empty.
    ASSERT_TRUE(plan.ok) << plan.errors.at(0);
    // Two versions are installed, yet the plan has a single overlay: it does not add up the
    // versions of one package.
    ASSERT_EQ(plan.overlays.size(), 1u);
    EXPECT_EQ(plan.overlays[0].data.size(), 1024u);
    EXPECT_TRUE(staging().empty());
}

// The cases run one after another on the same root and manager. That works because a refusal
// leaves no staging folder, no published package and no entry in the map, which is checked after
// each case or after the loop.
TEST_F(ModArchive, Refusals)
{
    const struct {
        const char* archive;
        std::string message;
    } cases[] = {
        {"not_zip.psxmod", "not a ZIP archive"},
        {"empty.psxmod", "archive root does not contain manifest.toml"},
        {"comment_too_far.psxmod", "ZIP end record is missing"},
        {"truncated_directory.psxmod", "ZIP central directory is invalid"},
        {"count_4097.psxmod", "ZIP central directory is invalid"},
        {"count_past_directory.psxmod", "ZIP entry record is invalid"},
        {"encrypted.psxmod", "encrypted ZIP entries are not supported"},
        {"bzip2.psxmod", "ZIP compression method is not supported"},
        {"name_truncated.psxmod", "ZIP entry name is truncated"},
        {"dotdot.psxmod", "unsafe ZIP path: ../x"},
        {"absolute.psxmod", "unsafe ZIP path: /tmp/x"},
        {"zip64.psxmod", "expanded archive exceeds the size limit"},
        {"nested_manifest.psxmod", "archive root does not contain manifest.toml"},
        {"local_header.psxmod", "ZIP local entry is invalid"},
        {"stored_sizes.psxmod", "stored ZIP entry has inconsistent size"},
        {"deflate_long.psxmod", "cannot inflate ZIP entry: data/sub/o.bin"},
        {"deflate_short.psxmod", "cannot inflate ZIP entry: data/sub/o.bin"},
        {"crc.psxmod", "ZIP entry checksum failed: data/sub/o.bin"},
        {"version_slash.psxmod", "unsafe package version: 1.0.0-/../../x"},
        {"missing.psxmod", "cannot open " + archive("missing.psxmod").string()},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(install(c.archive, &error)) << c.archive;
        EXPECT_EQ(error, c.message) << c.archive;
        EXPECT_TRUE(staging().empty()) << c.archive << ": the staging folder goes with a failure";
        EXPECT_FALSE(fs::exists(root / "packages" / "arch")) << c.archive;
    }
    EXPECT_TRUE(manager.packages.empty());

    // The manifest reader's own message, for the file in the staging folder.
    for (const auto& [name, message] : {std::pair{"version_climb.psxmod", ": invalid semantic version"},
                                        std::pair{"bad_manifest.psxmod", ": unsupported format_version"}}) {
        std::string error;
        EXPECT_FALSE(install(name, &error));
        // The folder name ends in a number that depends on the archive's bytes, so the message is
        // compared only at its start and its end.
        EXPECT_EQ(error.rfind((root / ".staging" / "install-").string(), 0), 0u) << error;
        EXPECT_EQ(error.substr(error.size() - std::strlen(message)), message) << error;
        EXPECT_TRUE(staging().empty());
    }
}

// Each part needs a different obstacle to be met first. The later parts use deflated.psxmod, whose
// version is not published in this test, so the duplicate check cannot hide the staging errors.
TEST_F(ModArchive, StagingAndPublishing)
{
    std::string error;
    ASSERT_TRUE(install("stored.psxmod", &error)) << error;
    EXPECT_FALSE(install("stored.psxmod", &error));
    EXPECT_EQ(error, "package version is already installed");
    EXPECT_TRUE(staging().empty());

    // A staging folder left by an interrupted install of the same archive is kept.
    const std::vector<uint8_t> bytes = test_support::read_file(archive("deflated.psxmod"));
    // The staging folder is named after the CRC-32 of the whole archive, in decimal. The same
    // archive therefore meets its own leftover again, and the test can work out the path
    // beforehand.
    const fs::path left = root / ".staging" / ("install-" + std::to_string(crc32_compute(bytes.data(), bytes.size())));
    fs::create_directories(left / "half");
    EXPECT_FALSE(install("deflated.psxmod", &error));
    EXPECT_EQ(error, "install staging path already exists; remove " + left.string());
    EXPECT_TRUE(fs::exists(left / "half"));
    fs::remove_all(left);

    // A file where the staging root should be.
    fs::remove_all(root / ".staging");
    test_support::write_file(root / ".staging", "x", 1);
    // A regular file now has the name .staging, so no folder can be created there, and the install
    // must report that instead of replacing the file.
    EXPECT_FALSE(install("deflated.psxmod", &error));
    EXPECT_EQ(error.rfind("cannot create install staging root: ", 0), 0u) << error;
    fs::remove(root / ".staging");
}

TEST_F(ModArchive, DirectoryLimits)
{
    std::vector<ArchiveEntry> entries;
    std::string error;
    // 4096 entries is the highest count accepted; count_4097.psxmod in the refusals is one more
    // and is turned down.
    ASSERT_TRUE(read_zip_directory(test_support::read_file(archive("entries_4096.psxmod")), entries, &error)) << error;
    EXPECT_EQ(entries.size(), 4096u);

    // The vector still holds 4096 entries from the call before, so a count of 3 also shows that
    // the reader replaces the list and does not append to it.
    ASSERT_TRUE(read_zip_directory(test_support::read_file(archive("deflated.psxmod")), entries, &error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "data/sub/o.bin");
    // Method 8 is deflate in the ZIP format.
    EXPECT_EQ(entries[1].method, 8);
    EXPECT_FALSE(entries[1].directory);
    std::vector<uint8_t> storage;
    const uint8_t* data = nullptr;
    const std::vector<uint8_t> bytes = test_support::read_file(archive("deflated.psxmod"));
    // The entry's bytes come back through data, with their length in the entry itself. Both bytes
    // and storage are kept alive while data is read.
    ASSERT_TRUE(read_zip_entry(bytes, entries[2], storage, data, &error)) << error;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), entries[2].uncompressed_size), std::string(5000, 'x'));

    // A declared size far beyond what deflate can expand to is refused before anything is
    // allocated for it.
    ArchiveEntry inflated = entries[2];
    // 200u << 20 is 209715200 bytes, declared for an entry that really expands to 5000.
    inflated.uncompressed_size = 200u << 20;
    EXPECT_FALSE(read_zip_entry(bytes, inflated, storage, data, &error));
    EXPECT_EQ(error, "cannot inflate ZIP entry: data/deep/x.txt");
    // Capacity is measured and not size, because a vector that was grown and then cleared keeps
    // its memory. The limit is 1 MiB, well above the 5000 bytes storage may still hold from the
    // call before.
    EXPECT_LT(storage.capacity(), size_t(1) << 20);
}

// Installs killed at random points, a few dozen times, each of a new version: every
// version that was published is whole, with all its files and every byte of them; a kill
// before the publishing rename leaves its staging folder (kept, as always) and no version.
TEST(ModArchiveKilled, EveryPublishedVersionIsWhole)
{
    // Versions 58 to 60 are used for timing and 1 to 57 for the kills, so no version is installed
    // twice.
    constexpr int kVersions = 60;
    test_support::TempDir archives, outer;
    int status = -1;
    const std::string output = test_support::run_command("python3 -I -S '" DUREZAVOR_MOD_ARCHIVE_SCRIPT "' '" +
                                                             archives.path().string() + "' " + kDisc + " versions " +
                                                             std::to_string(kVersions) + " 2>&1",
                                                         &status);
    ASSERT_EQ(status, 0) << output;
    const fs::path root = outer / "mods";
    fs::create_directory(root);
    auto archive = [&](int v) {
        char name[32];
        std::snprintf(name, sizeof name, "version_%02d.psxmod", v);
        return archives.path() / name;
    };
    // Each install gets a new manager and its result is dropped: the test judges by what is on the
    // disk afterwards.
    auto install = [&](int v) {
        ModPackageManager manager(root);
        std::string error;
        manager.install_archive(archive(v), nullptr, nullptr, &error);
    };

    // The quickest of three whole installs bounds the kill points, so most kills land
    // before the install is done however the machine's load changes meanwhile.
    long whole_us = 0;
    for (int v = kVersions; v > kVersions - 3; --v) {
        const auto t0 = std::chrono::steady_clock::now();
        // The limit is in microseconds, 120 seconds here, and false means the install ran to its
        // end before it.
        ASSERT_FALSE(test_support::run_killed_after([&] { install(v); }, 120 * 1000000L));
        const long took = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
        whole_us = whole_us == 0 ? took : std::min(whole_us, took);
        ASSERT_TRUE(fs::exists(root / "packages/arch" / ("2.0." + std::to_string(v))));
    }

    std::mt19937 random(29);
    int killed = 0;
    std::vector<int> finished;
    // There are 57 versions to reach 30 kills with, so up to 27 installs may finish first without
    // failing the count below.
    for (int v = 1; v <= kVersions - 3 && killed < 30; ++v) {
        // The delay is drawn from zero to three quarters of the quickest timed install: with 40000
        // microseconds that is 0 to 30000.
        if (test_support::run_killed_after([&] { install(v); },
                                           std::uniform_int_distribution<long>(0, whole_us * 3 / 4)(random)))
            ++killed;
        else
            finished.push_back(v);
    }
    EXPECT_EQ(killed, 30);

    // Every version there is whole.
    int published = 0;
    for (const auto& entry : fs::directory_iterator(root / "packages/arch")) {
        SCOPED_TRACE(entry.path().string());
        const std::string version = entry.path().filename().string();
        ASSERT_EQ(version.rfind("2.0.", 0), 0u);
        // The four characters of "2.0." are cut off, so "2.0.17" gives 17, which the expected
        // bytes below are computed from.
        const int v = std::stoi(version.substr(4));
        ModPackage package;
        std::string error;
        EXPECT_TRUE(ModPackageManager::read_manifest(entry.path() / "manifest.toml", package, &error)) << error;
        EXPECT_EQ(package.version, version);
        std::vector<std::string> files{"data", "manifest.toml"};
        for (int k = 0; k < 8; ++k) {
            const std::string part = "part_" + std::to_string(k) + ".bin";
            files.push_back("data/" + part);
            std::vector<uint8_t> expected(131072);
            for (size_t j = 0; j < expected.size(); ++j)
                expected[j] = uint8_t(j + 131 * size_t(k) + 29 * size_t(v));
            EXPECT_EQ(test_support::read_file(entry.path() / "data" / part), expected) << part;
        }
        // tree() returns sorted names, so the expected list has to be sorted too: the manifest was
        // added second but belongs after the parts.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(tree(entry.path()), files);
        ++published;
    }
    // The installs that ran to their end published their version; the staging folders
    // left behind are the killed ones'.
    for (int v : finished)
        EXPECT_TRUE(fs::exists(root / "packages/arch" / ("2.0." + std::to_string(v)))) << v;
    // More versions than finished installs may be there, since a kill after the publishing rename
    // still leaves a whole version. The 3 are the timed ones.
    EXPECT_GE(published, int(finished.size()) + 3);
    const size_t staged = fs::exists(root / ".staging") ? test_support::names_in(root / ".staging").size() : 0;
    // A killed install leaves at most one staging folder and a finished one leaves none.
    EXPECT_LE(staged, size_t(killed));
    EXPECT_GE(staged, 5u) << "too few kills landed before the version was published";
}
