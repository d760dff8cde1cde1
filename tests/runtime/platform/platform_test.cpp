/*
 * Checks the host layer by its visible effects. Log output is captured per stream and compared as
 * text, the environment helpers run against a variable that is set or unset before each round, and
 * the path and clock helpers are compared with the file system and with later clock readings. The
 * environment tests unset their variable at the end, so nothing leaks into later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/platform/host_env.h"
#include "runtime/platform/host_paths.h"
#include "runtime/platform/host_time.h"
#include "runtime/platform/log.h"

namespace {

TEST(Log, LinesCarryThePrefixAndGoToTheirStream)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // No newline here and one in the next call, yet both lines end in exactly one: it is added
    // only where missing.
    psx_log_info("BIOS %s loaded", "bios/virezazi.bin");
    psx_log_error("rejected setting %d\n", 7);
    // False as first argument selects stdout: this line is expected in out, not in err.
    psx_log_line(false, kLogRuntimePrefix, "execution started at 0x%08X", 0x80010000u);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "durezavor: BIOS bios/virezazi.bin loaded\n"
                   "durezavor runtime: execution started at 0x80010000\n");
    EXPECT_EQ(err, "durezavor: rejected setting 7\n");
}

TEST(Log, OverlongLineIsCutAndStillEndsTheLine)
{
    std::string huge(5000, 'x');
    testing::internal::CaptureStderr();
    psx_log_error("%s", huge.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(err.rfind("durezavor: x", 0), 0u);
    // The whole line, prefix and newline included, is shorter than the 5000 characters passed in,
    // so the text was really cut.
    EXPECT_LT(err.size(), huge.size());
}

TEST(Log, OnceMacroLogsTheFirstTimeOnly)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        PSX_LOG_ERROR_ONCE("stray GP0 word 0x%08X", 0xE7000000u + i);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "durezavor: stray GP0 word 0xE7000000\n");
}

struct EnvCase {
    const char* value; // null: unset
    bool flag, default_on, starts_with_1;
};

TEST(HostEnv, BooleanRules)
{
    // In these rows the first character decides: "00" is off like "0", while "false" is on. Empty
    // differs from unset only for host_env_is_set.
    const EnvCase cases[] = {
        {nullptr, false, true, false}, {"", false, true, false},   {"0", false, false, false},
        {"00", false, false, false},   {"1", true, true, true},    {"yes", true, true, false},
        {"10", true, true, true},      {"false", true, true, false},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv("DZ_TEST_SWITCH", c.value, 1);
        else
            unsetenv("DZ_TEST_SWITCH");
        std::string shown = c.value ? std::string("\"") + c.value + "\"" : "unset";
        EXPECT_EQ(host_env_flag("DZ_TEST_SWITCH"), c.flag) << shown;
        EXPECT_EQ(host_env_flag_default_on("DZ_TEST_SWITCH"), c.default_on) << shown;
        EXPECT_EQ(host_env_flag_starts_with_1("DZ_TEST_SWITCH"), c.starts_with_1) << shown;
        EXPECT_EQ(host_env_is_set("DZ_TEST_SWITCH"), c.value != nullptr) << shown;
    }
    unsetenv("DZ_TEST_SWITCH");
}

TEST(HostEnv, NumbersWithFallbackAndMinimum)
{
    // 700 is the fallback and 16 the minimum. Empty, non-numeric and overflowing text gives 700; a
    // number that parses but is too small is raised, so -5 and 3 both give 16.
    struct {
        const char* value;
        int64_t expected;
    } cases[] = {{nullptr, 700}, {"", 700}, {"abc", 700}, {"1024", 1024}, {"0x40", 64},
                 {"-5", 16},     {"3", 16}, {"99999999999999999999", 700}};
    for (const auto& c : cases) {
        if (c.value)
            setenv("DZ_TEST_NUMBER", c.value, 1);
        else
            unsetenv("DZ_TEST_NUMBER");
        EXPECT_EQ(host_env_int("DZ_TEST_NUMBER", 700, 16), c.expected) << (c.value ? c.value : "unset");
    }
    unsetenv("DZ_TEST_NUMBER");
}

TEST(HostPaths, ExecutableIsThisTestProgram)
{
    std::string path = host_executable_path();
    // Ties the test to its build target: renaming the program breaks this line.
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_platform");
    EXPECT_EQ(host_executable_dir(), std::filesystem::path(path).parent_path().string());
    EXPECT_TRUE(std::filesystem::is_directory(host_executable_dir()));
}

TEST(HostTime, SleepUntilNeverReturnsEarly)
{
    for (int64_t wait : {0, 1000, 200000, 2000000}) {
        int64_t deadline = host_mono_ns() + wait;
        host_sleep_until_ns(deadline);
        // Only a lower bound is checked, since a busy machine may wake the sleeper late.
        EXPECT_GE(host_mono_ns(), deadline) << "wait " << wait;
    }
    int64_t before = host_mono_ns();
    host_sleep_ns(1000000);
    EXPECT_GE(host_mono_ns() - before, 1000000);
    // A deadline in the past returns at once: the clock value passed is old.
    host_sleep_until_ns(before);
}

} // namespace
