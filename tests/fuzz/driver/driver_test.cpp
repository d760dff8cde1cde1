// The mutation driver: a faulting input is saved with its iteration and runs again from
// the saved file; exits, hangs and UndefinedBehaviorSanitizer aborts are caught too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

using test_support::TempDir;

// Joins stderr to stdout because the driver reports faults on descriptor 2. Callers put paths in
// single quotes themselves, as the arguments go into the command line unchanged.
std::string run(const std::string& arguments, int* status)
{
    return test_support::run_command(std::string("'" DUREZAVOR_DRIVER_PROBE "' ") + arguments + " 2>&1", status);
}

std::string slurp(const std::filesystem::path& path)
{
    const auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(FuzzDriver, AFaultingMutationIsSavedWithItsIterationAndRunsAgain)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "corpus");
    // The probe ignores inputs starting with 'a', so the corpus pass ends without a fault and the
    // first fault has to come from a mutation.
    test_support::write_file(dir / "corpus" / "seed", "aaaaaaaa", 8);
    int status = 0;
    const std::string out =
        run("'" + (dir / "corpus").string() + "' --iterations 200000 --seconds 60 --timeout 1 --crash-dir '" + dir.path().string() + "'",
            &status);
    EXPECT_NE(status, 0) << out;
    const std::string marker = "driver_probe: fault at iteration ";
    const size_t at = out.find(marker);
    ASSERT_NE(at, std::string::npos) << out;
    // atol stops at the first character that is not a digit, so "57 (8 bytes)" gives 57.
    const long iteration = std::atol(out.c_str() + at + marker.size());
    const auto saved = dir / ("crash-driver_probe-" + std::to_string(iteration));
    ASSERT_TRUE(std::filesystem::exists(saved)) << out;
    const std::string input = slurp(saved);
    ASSERT_FALSE(input.empty());
    EXPECT_NE(std::string("XETU").find(input[0]), std::string::npos) << "the saved input is the one that faulted";
    EXPECT_NE(out.find("input saved as " + saved.string()), std::string::npos) << out;

    // The same run again stops at the same iteration; the file alone faults too.
    int again = 0;
    // No --seed is given in either run, so both use the driver's default and iteration N builds
    // the same input. The space after the number in the check keeps iteration 12 from matching
    // 123.
    const std::string repeat =
        run("'" + (dir / "corpus").string() + "' --iterations 200000 --timeout 1 --crash-dir '" + dir.path().string() + "'", &again);
    EXPECT_NE(repeat.find("fault at iteration " + std::to_string(iteration) + " "), std::string::npos) << repeat;
    int alone = 0;
    // A file argument is run once outside the mutation loop, so a fault here is saved under a
    // "-seed-0" name and does not overwrite the file being replayed.
    const std::string replay = run("'" + saved.string() + "' --timeout 1 --crash-dir '" + dir.path().string() + "'", &alone);
    EXPECT_NE(alone, 0) << replay;
}

TEST(FuzzDriver, ExitsHangsAndUndefinedBehaviourAreFaultsToo)
{
    // The first letter of each input selects the probe's behaviour. "Timeout" sleeps five seconds
    // against a limit of one, and the driver's alarm handler ends the process with SIGABRT, hence
    // the nonzero status.
    struct Case {
        const char* input;
        const char* says;
        bool needs_sanitizer;
    } cases[] = {
        {"Exit", "the program ended while running an input", false},
        {"Timeout", "timeout: the input ran too long", false},
        {"Undefined", "signed integer overflow", true},
    };
    for (const Case& c : cases) {
#ifndef __SANITIZE_ADDRESS__
        // Without a sanitizer nothing reports the overflow, so there would be no fault to look
        // for.
        if (c.needs_sanitizer)
            continue;
#endif
        // A new directory for each case, because all of them save under the same name and a
        // leftover file would satisfy the existence check.
        TempDir dir;
        test_support::write_file(dir / "input", c.input, std::strlen(c.input));
        int status = 0;
        const std::string out =
            run("'" + (dir / "input").string() + "' --timeout 1 --crash-dir '" + dir.path().string() + "'", &status);
        EXPECT_NE(status, 0) << c.input << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.input << ": " << out;
        // The input is a named file, not a mutation, so the name carries "-seed-" and its index
        // among the arguments, here 0.
        ASSERT_TRUE(std::filesystem::exists(dir / "crash-driver_probe-seed-0")) << c.input << ": " << out;
        EXPECT_EQ(slurp(dir / "crash-driver_probe-seed-0"), c.input);
    }
}

} // namespace
