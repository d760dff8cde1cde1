// The atomic file replacement: what it writes, what it keeps, and that a failure at any
// step leaves the old file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/platform/host_files.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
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

TEST(HostFiles, CreatesAndReplacesLeavingNoTemporaryBehind)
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

TEST(HostFiles, ALinkStaysALinkAndItsFileIsReplaced)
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

TEST(HostFiles, RefusedTargetsAreReportedAndLeftAlone)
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
TEST(HostFiles, AFailedWriteKeepsTheOldFile)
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

} // namespace
