// The atomic file replacement: what it writes, what it keeps, that a failure at any step
// leaves the old file as it was, and that writers killed at any moment leave the old or
// the new file whole and no temporary file once stale ones are swept. Each test runs with
// unnamed temporary files and with named ones (file systems that have no unnamed ones).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/platform/host_files.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::TempDir;

namespace {

std::string slurp(const fs::path& path)
{
    auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

size_t entries_in(const fs::path& dir)
{
    size_t n = 0;
    for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

class HostFiles : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { host_files_allow_unnamed_temporaries(GetParam()); }
    void TearDown() override { host_files_allow_unnamed_temporaries(true); }
};

TEST_P(HostFiles, CreatesAndReplacesLeavingNoTemporaryBehind)
{
    TempDir dir;
    const fs::path file = dir / "settings.toml";
    std::string error;
    ASSERT_TRUE(host_write_file_atomic(file, std::string_view("first\n"), &error)) << error;
    EXPECT_EQ(slurp(file), "first\n");

    fs::permissions(file, fs::perms(0640));
    const std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(host_write_file_atomic(file, binary.data(), binary.size(), &error)) << error;
    EXPECT_EQ(slurp(file), binary);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640))
        << "the user's permission bits survive the replacement";

    ASSERT_TRUE(host_write_file_atomic(file, std::string_view(""), &error)) << error;
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST_P(HostFiles, ALinkStaysALinkAndItsFileIsReplaced)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "game.toml";
    test_support::write_file(real, "old", 3);
    fs::create_symlink("real/game.toml", dir / "game.toml");

    std::string error;
    ASSERT_TRUE(host_write_file_atomic(dir / "game.toml", std::string_view("new"), &error)) << error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "game.toml")));
    EXPECT_EQ(slurp(real), "new");
    EXPECT_EQ(entries_in(dir / "real"), 1u);
}

TEST_P(HostFiles, RefusedTargetsAreReportedAndLeftAlone)
{
    TempDir dir;
    fs::create_directory(dir / "card1.mcd");
    test_support::write_file(dir / "card1.mcd" / "inside", "x", 1);
    test_support::write_file(dir / "plain", "p", 1);
    // The player protected this one: a rename would replace it regardless.
    test_support::write_file(dir / "card2.mcd", "saved", 5);
    fs::permissions(dir / "card2.mcd", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    struct Case {
        fs::path path;
        const char* reason;
    } cases[] = {
        {dir / "card1.mcd", "Is a directory"},
        {dir / "missing" / "file", "No such file or directory"},
        {dir / "plain" / "file", "Not a directory"},
        {dir / "card2.mcd", "read-only"},
        {dir / "pipe", "not a regular file"},
        {"", "empty path"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host_write_file_atomic(c.path, std::string_view("data"), &error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        if (!c.path.empty()) {
            EXPECT_NE(error.find(c.path.parent_path().string()), std::string::npos) << error;
        }
    }
    EXPECT_EQ(slurp(dir / "card1.mcd" / "inside"), "x");
    EXPECT_EQ(slurp(dir / "plain"), "p");
    EXPECT_EQ(slurp(dir / "card2.mcd"), "saved");
    EXPECT_EQ(entries_in(dir.path()), 4u);
}

// A disk that fills up half-way: the file-size limit makes the write itself fail. It runs
// in a child process so the limit cannot touch the rest of the test program.
TEST_P(HostFiles, AFailedWriteKeepsTheOldFile)
{
    TempDir dir;
    const fs::path file = dir / "card2.mcd";
    const std::string old_content(100, 'o');
    test_support::write_file(file, old_content.data(), old_content.size());

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(128 * 1024, 'n');
        std::string error;
        bool ok = host_write_file_atomic(file, std::string_view(big), &error);
        bool named = error.find("cannot write") != std::string::npos &&
                     error.find("File too large") != std::string::npos;
        _exit(ok ? 1 : named ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write claimed success, 2: the message was wrong";
    EXPECT_EQ(slurp(file), old_content);
    EXPECT_EQ(entries_in(dir.path()), 1u) << "the partial temporary file is removed";
}

TEST_P(HostFiles, ALinkCanBeReplacedInsteadOfFollowed)
{
    TempDir dir;
    const fs::path elsewhere = dir / "notes.txt";
    test_support::write_file(elsewhere, "keep", 4);
    fs::create_symlink(elsewhere, dir / "psx_crash.txt");
    fs::create_symlink(dir / "missing.txt", dir / "dangling");

    std::string error;
    for (const char* name : {"psx_crash.txt", "dangling"}) {
        ASSERT_TRUE(host_write_file_atomic(dir / name, std::string_view("report\n"), &error, HostLinks::replace))
            << error;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
        EXPECT_EQ(slurp(dir / name), "report\n");
    }
    EXPECT_EQ(slurp(elsewhere), "keep");
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dangling", "notes.txt", "psx_crash.txt"}));
}

// A writer killed while it writes its data (the file-size limit kills it in the middle):
// with an unnamed temporary file nothing is left at all; a named one stays until the next
// writer of the file, or the start-up sweep, removes it.
TEST_P(HostFiles, AWriterKilledInTheMiddleLeavesNothingAfterTheNextWrite)
{
    TempDir dir;
    const fs::path file = dir / "card1.mcd";
    test_support::write_file(file, "old", 3);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit no_core {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        struct rlimit limit {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(64 * 1024, 'n');
        host_write_file_atomic(file, std::string_view(big));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(slurp(file), "old");
    EXPECT_EQ(entries_in(dir.path()), GetParam() ? 1u : 2u);

    ASSERT_TRUE(host_write_file_atomic(file, std::string_view("new")));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"card1.mcd"});
    EXPECT_EQ(slurp(file), "new");
}

// Writers killed with SIGKILL at random moments of a run of writes, many times: the file
// is always one version whole, and after the start-up sweep no temporary file is left.
TEST_P(HostFiles, WritersKilledAtAnyMomentLeaveOneWholeVersion)
{
    TempDir dir;
    const fs::path file = dir / "card1.mcd";
    constexpr size_t kWords = 32 * 1024;   // a memory card's 128 KiB
    auto image_of = [&](uint32_t version) { return std::vector<uint32_t>(kWords, version); };
    std::vector<uint32_t> image = image_of(0);
    ASSERT_TRUE(host_write_file_atomic(file, image.data(), image.size() * 4));

    std::mt19937 random(57);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    constexpr int kKills = 60;
    uint32_t newest_seen = 0;
    for (int kill_no = 0; kill_no < kKills; ++kill_no) {
        // The writer says when its first write is whole, so every kill lands after at least
        // one finished write (and its sweep) however slowly a loaded machine runs it.
        int first_done[2];
        ASSERT_EQ(pipe(first_done), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(first_done[0]);
            for (uint32_t v = uint32_t(kill_no) * 100000 + 1;; ++v) {
                std::vector<uint32_t> next = image_of(v);
                host_write_file_atomic(file, next.data(), next.size() * 4);
                if (first_done[1] >= 0) {
                    const char done = 1;
                    (void)!write(first_done[1], &done, 1);
                    close(first_done[1]);
                    first_done[1] = -1;
                }
            }
        }
        close(first_done[1]);
        char done = 0;
        ASSERT_EQ(read(first_done[0], &done, 1), 1);
        close(first_done[0]);
        usleep(useconds_t(delay_us(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::vector<uint8_t> bytes = test_support::read_file(file);
        ASSERT_EQ(bytes.size(), kWords * 4) << "kill " << kill_no;
        uint32_t first = 0;
        std::memcpy(&first, bytes.data(), 4);
        ASSERT_EQ(std::memcmp(bytes.data(), image_of(first).data(), bytes.size()), 0)
            << "kill " << kill_no << ": a mixture of versions";
        ASSERT_GE(first, newest_seen) << "an older version came back";
        newest_seen = first;
    }
    EXPECT_GT(newest_seen, 0u) << "no writer ever finished a write: the kills came too early";

    // Each writer removes what the dead ones before it left; the sweep takes the rest.
    const size_t left = entries_in(dir.path()) - 1;
    EXPECT_LE(left, 1u);
    EXPECT_EQ(host_remove_stale_temporaries(file), left);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"card1.mcd"});
}

// The sweep removes exactly the temporaries of the file whose writer is gone.
TEST(HostFilesNoFollow, WritesInPlaceButNeverThroughALink)
{
    TempDir dir;
    const fs::path file = dir / "dump.json";
    std::FILE* f = host_fopen_write_nofollow(file);
    ASSERT_NE(f, nullptr);
    std::fputs("first", f);
    std::fclose(f);
    f = host_fopen_write_nofollow(file, "wb");  // an existing file is emptied
    ASSERT_NE(f, nullptr);
    std::fputs("two", f);
    std::fclose(f);
    EXPECT_EQ(slurp(file), "two");

    const fs::path elsewhere = dir / "elsewhere.txt";
    test_support::write_file(elsewhere, "keep", 4);
    fs::create_symlink(elsewhere, dir / "link.json");
    fs::create_symlink(dir / "nowhere.txt", dir / "dangling.json");
    for (const char* name : {"link.json", "dangling.json"}) {
        errno = 0;
        EXPECT_EQ(host_fopen_write_nofollow(dir / name), nullptr) << name;
        EXPECT_EQ(errno, ELOOP) << name;
    }
    EXPECT_EQ(slurp(elsewhere), "keep");
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}

TEST(HostFilesSweep, RemovesOnlyTheTemporariesOfDeadWritersOfThatFile)
{
    TempDir dir;
    const std::string dead = std::to_string(test_support::dead_pid());
    const std::string alive = std::to_string(getppid());
    const std::string self = std::to_string(getpid());
    struct Entry {
        std::string name;
        bool removed;
    } const entries[] = {
        {"settings.toml", false},
        {"settings.toml.tmp." + dead + ".0", true},
        {"settings.toml.tmp." + dead + ".17", true},
        {"settings.toml.tmp." + alive + ".0", false},
        {"settings.toml.tmp." + self + ".3", false},
        {"settings.toml.tmp." + dead + ".0.bak", false},
        {"settings.toml.tmp." + dead, false},
        {"settings.toml.tmp.x.0", false},
        {"settings.toml.tmp.12345678901.0", false},
        {"other.toml.tmp." + dead + ".0", false},
        {"settings.tom.tmp." + dead + ".0", false},
    };
    for (const Entry& e : entries)
        test_support::write_file(dir / e.name, "x", 1);
    fs::create_directory(dir / ("settings.toml.tmp." + dead + ".9"));

    // Through a link, as the writer sees it: the sweep looks beside the real file.
    TempDir links;
    fs::create_symlink(dir / "settings.toml", links / "settings.toml");
    EXPECT_EQ(host_remove_stale_temporaries(links / "settings.toml"), 2u);
    for (const Entry& e : entries)
        EXPECT_EQ(fs::exists(dir / e.name), !e.removed) << e.name;
    EXPECT_TRUE(fs::is_directory(dir / ("settings.toml.tmp." + dead + ".9"))) << "only files are removed";
    EXPECT_EQ(host_remove_stale_temporaries(""), 0u);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, HostFiles, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

} // namespace
