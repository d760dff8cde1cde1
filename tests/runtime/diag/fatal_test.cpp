/*
 * Checks how a fatal stop ends the process and what it leaves on disk. Each halt runs in a child
 * process through EXPECT_EXIT, which checks the exit status and stderr; the parent then reads the
 * files the child left. The child's memory is lost when it exits, so files are the way results
 * come back. The crash file has a relative name, so each test enters its temporary directory
 * before it halts or writes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/diag/fatal/fatal.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

std::string crash_text(const test_support::TempDir& dir)
{
    auto bytes = read_file(dir / "psx_crash.txt");
    return std::string(bytes.begin(), bytes.end());
}

// Writes the argument and the global reason side by side, which shows that the global was already
// set when the reporter ran.
void report_to_file(const char* reason)
{
    FILE* f = std::fopen("reported.txt", "w");
    std::fprintf(f, "%s|%s", reason, g_psx_fatal_reason ? g_psx_fatal_reason : "null");
    std::fclose(f);
}

class FatalHalt : public ::testing::Test {
protected:
    // The fast style forks the running test, so the child starts in the directory the test has
    // entered; the threadsafe style would run the test again from its beginning in a new process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    test_support::TempDir dir;
};

TEST_F(FatalHalt, TrapWritesCrashFileAndExitsWithStatusOne)
{
    test_support::ScopedCwd cwd(dir.path());
    EXPECT_EXIT(trap_crash("BREAK @ PC=0x80010004, code=0x01C00"), ::testing::ExitedWithCode(1),
                "durezavor: fatal: BREAK @ PC=0x80010004, code=0x01C00");
    EXPECT_EQ(crash_text(dir), "BREAK @ PC=0x80010004, code=0x01C00\n");
}

TEST_F(FatalHalt, CrashFileIsReplacedNotAppended)
{
    test_support::ScopedCwd cwd(dir.path());
    // These 31 bytes are longer than the 25 of the new report, so writing over them without
    // truncating would leave six old bytes at the end.
    test_support::write_file(dir / "psx_crash.txt", "old report from an earlier run\n", 31);
    EXPECT_EXIT(trap_crashf("OVERFLOW @ PC=0x%08X", 0x800C0B34u), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(crash_text(dir), "OVERFLOW @ PC=0x800C0B34\n");
}

// A link planted under the crash file's name: the report replaces the link, and the file
// it pointed to (or would create) is not touched.
TEST_F(FatalHalt, CrashFileNeverWritesThroughALink)
{
    test_support::ScopedCwd cwd(dir.path());
    test_support::TempDir elsewhere;
    const std::string precious = "the player's own notes\n";
    test_support::write_file(elsewhere / "notes.txt", precious.data(), precious.size());
    // One pointee exists and the other does not: writing through the link would change the first
    // and create the second.
    for (const fs::path& pointee : {elsewhere / "notes.txt", elsewhere / "created.txt"}) {
        SCOPED_TRACE(pointee.string());
        // On the second pass the name holds the report from the first, and create_symlink fails if
        // the name is taken.
        fs::remove(dir / "psx_crash.txt");
        fs::create_symlink(pointee, dir / "psx_crash.txt");
        EXPECT_TRUE(psx_crash_file_write("OVERFLOW"));
        // symlink_status does not follow links, so a link left in place would fail here even if it
        // led to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "psx_crash.txt")));
        EXPECT_EQ(crash_text(dir), "OVERFLOW\n");
    }
    auto bytes = read_file(elsewhere / "notes.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), precious);
    EXPECT_FALSE(fs::exists(elsewhere / "created.txt"));
}

TEST_F(FatalHalt, ReporterRunsOnceWithTheRecordedReason)
{
    test_support::ScopedCwd cwd(dir.path());
    EXPECT_EXIT(
        {
            psx_fatal_set_reporter(report_to_file);
            psx_fatal_halt("first");
        },
        ::testing::ExitedWithCode(1), "");
    auto bytes = read_file(dir / "reported.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first|first");
}

TEST_F(FatalHalt, NullMessageStandsForFatal)
{
    test_support::ScopedCwd cwd(dir.path());
    EXPECT_EXIT(
        {
            psx_fatal_set_reporter(report_to_file);
            psx_fatal_halt(nullptr);
        },
        ::testing::ExitedWithCode(1), "durezavor: fatal: \\(fatal\\)");
    // The null message is replaced before the reporter runs: both the argument and the global hold
    // the substitute text.
    auto bytes = read_file(dir / "reported.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "(fatal)|(fatal)");
    // The halt alone writes no crash file: that is the fatal site's job.
    EXPECT_FALSE(std::filesystem::exists(dir / "psx_crash.txt"));
}

TEST_F(FatalHalt, UnwritableCrashFileIsReportedNotFatal)
{
    // The working directory is read-only for this call: a directory named like the file.
    test_support::ScopedCwd cwd(dir.path());
    // A directory under that name cannot be opened for writing, and this holds even for a user
    // whom file permissions do not stop.
    std::filesystem::create_directory(dir / "psx_crash.txt");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(psx_crash_file_write("message"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("durezavor: cannot write the crash file: "),
              std::string::npos);
    // A failed write must not start a halt. The global is still null here because the halts in the
    // other tests set it in their child processes.
    EXPECT_EQ(g_psx_fatal_reason, nullptr);
}

} // namespace
