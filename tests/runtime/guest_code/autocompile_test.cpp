// Automatic compilation with small child programs in place of the generator: how a run is
// judged from its result line, exit status and publications, the back-off after a failed
// run, the environment the child gets, the configuration checks, and the shutdown that
// kills the child with everything it started. And the backend choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/guest_code/autocompile.h"
#include "runtime/guest_code/overlay_backend.h"
#include "runtime/platform/host_time.h"
#include "tests/runtime/guest_code/pipeline/pipeline_support.h"

namespace {

using pipeline::has;
using pipeline::status_json;

// The child: python3 running one statement list.
std::string child(const std::string& code)
{
    // The interpreter path is quoted because it may contain spaces. The code sits in double quotes
    // as well, so the statements passed in must use single quotes for their strings.
    return std::string("\"") + DZ_PYTHON + "\" -c \"" + code + "\"";
}

// Runs the command once to its end (the guest thread's poll judges it).
std::string run_once(const std::string& command)
{
    // The reset clears the counters and any back-off left by the run before, so the request is
    // accepted and the status afterwards describes this one run.
    autocompile_reset();
    EXPECT_EQ(autocompile_configure(command.c_str(), nullptr), 1);
    EXPECT_EQ(autocompile_request(), 1) << status_json();
    // The 30 seconds keep a child that hangs from blocking the whole test program; the check after
    // the loop then reports it as still busy.
    const int64_t deadline = host_mono_ns() + 30ll * 1000000000;
    while (autocompile_busy() && host_mono_ns() < deadline) {
        autocompile_poll_main();
        host_sleep_ns(2000000);
    }
    EXPECT_FALSE(autocompile_busy());
    return status_json();
}

// Whether the process still runs (a zombie waiting for its new parent runs nothing).
bool still_runs(int pid)
{
    // Linux only. The line reads like "123 (sleep) S 1 ...", and the name in brackets may itself
    // hold spaces or brackets. The search therefore takes the last closing bracket, and the state
    // letter is two characters after it. A missing file means that the process is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    return line.substr(line.rfind(')') + 2, 1) != "Z";
}

// The number at the start of the child's output.
int pid_in_output(const std::string& s)
{
    // The key with its quotes and colon is 15 characters long and must be present in the status.
    // The conversion stops at the first character that is not a digit, here the escaped newline,
    // and gives 0 if the output does not start with a number, which the callers reject.
    return std::atoi(s.c_str() + s.find("\"output_tail\":\"") + 15);
}

// The functions under test take no handle and share one state in the process. Resetting it in
// TearDown also covers a test that an ASSERT has ended early.
class Autocompile : public ::testing::Test {
protected:
    void TearDown() override { autocompile_reset(); }
};

TEST_F(Autocompile, ARunIsJudgedByItsResultLineExitStatusAndOutput)
{
    struct Case {
        const char* name;
        std::string code;
        // Success needs everything at once: a well-formed result line with failed=0, exit status 0
        // and publications that can be used. The two publication cases fail although their result
        // line reports ok=1 failed=0; the first one's path is 1 + 767 = 768 characters long.
        bool success;
    } cases[] = {
        {"a result line with a further key=number", "print('PSX_SHARD_RESULT ok=2 failed=0 skipped=1 took_ms=17')",
         true},
        {"a word after the result", "print('PSX_SHARD_RESULT ok=2 failed=0 skipped=1 done')", false},
        {"failed shards", "print('PSX_SHARD_RESULT ok=1 failed=1 skipped=0')", false},
        {"exit status 1", "print('PSX_SHARD_RESULT ok=1 failed=0 skipped=0'); raise SystemExit(1)", false},
        {"text before the result, found in the tail", "print('note: PSX_SHARD_RESULT ok=1 failed=0 skipped=0')", true},
        {"no final newline", "import sys; sys.stdout.write('PSX_SHARD_RESULT ok=1 failed=0 skipped=0\\\\npartial')",
         false},
        {"a publication path that does not fit",
         "print('PSX_SHARD_PUBLISHED /' + 'x' * 767); print('PSX_SHARD_RESULT ok=1 failed=0 skipped=0')", false},
        {"a library that cannot be prepared",
         "print('PSX_SHARD_PUBLISHED /nonexistent/x.so'); print('PSX_SHARD_RESULT ok=1 failed=0 skipped=0')", false},
        {"no result at all", "print('hello')", false},
    };
    for (const Case& c : cases) {
        const std::string s = run_once(child(c.code));
        // The comma after the number is part of the pattern, since a bare 1 would also match 10 or
        // 17. In the same way the quote before fails, further down, keeps that pattern from
        // matching consecutive_fails.
        EXPECT_TRUE(has(s, "\"runs\":1,")) << c.name << ": " << s;
        EXPECT_EQ(has(s, "\"consecutive_fails\":0,"), c.success) << c.name << ": " << s;
        if (!c.success) {
            EXPECT_TRUE(has(s, "\"fails\":1,")) << c.name;
            // A failure sets a waiting time, and until it has passed a request returns 0 without
            // starting a child. Success leaves the time at 0.
            EXPECT_FALSE(has(s, "\"retry_ms\":0,")) << c.name << ": a failed run waits";
            EXPECT_EQ(autocompile_request(), 0) << c.name << ": refused during the wait";
        } else {
            EXPECT_TRUE(has(s, "\"retry_ms\":0,")) << c.name;
        }
    }
}

TEST_F(Autocompile, TheChildGetsTheLocationsInItsEnvironment)
{
    autocompile_reset();
    // The space in the directory shows that the value reaches the child in one piece. The paths
    // are handed over as text, and the child prints them without opening anything there.
    ASSERT_EQ(autocompile_set_cache_paths("/tmp/cache dir", "/tmp/caps.json"), 1);
    ASSERT_EQ(autocompile_configure(child("import os; print([os.environ.get(k) for k in ('PSX_OVERLAY_CACHE_DIR', "
                                          "'PSX_OVERLAY_CAPTURES', 'PSX_OVERLAY_LIVE_AUTOCOMPILE', "
                                          "'PSX_OVERLAY_FLAVOR')]); print(os.getcwd())")
                                        .c_str(),
                                    "/"),
              1);
    ASSERT_EQ(autocompile_request(), 1);
    // No poll has happened since the first request, so the run cannot have been judged yet and the
    // second request must be refused.
    EXPECT_EQ(autocompile_request(), 0) << "one run at a time";
    while (autocompile_busy()) {
        autocompile_poll_main();
        host_sleep_ns(2000000);
    }
    const std::string s = status_json();
    // The status is JSON, so the child's line breaks appear as a backslash and an n. The last line
    // is the working directory, taken from the second argument of the configuration. The child
    // prints no result line, which makes the run a failed one, but this test looks at the output
    // alone.
    EXPECT_TRUE(has(s, "['/tmp/cache dir', '/tmp/caps.json', '1', '0']\\n/\\n")) << s;
    EXPECT_EQ(getenv("PSX_OVERLAY_LIVE_AUTOCOMPILE"), nullptr) << "set for the child only";
}

TEST_F(Autocompile, ShutdownKillsTheChildAndWhatItStarted)
{
    autocompile_reset();
    // The flush is needed because Python buffers output to a pipe, and the number would otherwise
    // stay in the child during its 60 seconds of sleep.
    ASSERT_EQ(autocompile_configure(child("import subprocess, time; p = subprocess.Popen(['sleep', '60']); "
                                          "print(p.pid, flush=True); time.sleep(60)")
                                        .c_str(),
                                    nullptr),
              1);
    ASSERT_EQ(autocompile_request(), 1);
    // Until the child has written its line (the tail then ends with a newline).
    std::string s;
    const int64_t deadline = host_mono_ns() + 30ll * 1000000000;
    // The pattern is an escaped newline directly before the closing quote of the tail. Stopping
    // earlier could read half a number, such as 12 from 1234, and the test would then watch the
    // wrong process.
    while (!has(s = status_json(), "\\n\"") && host_mono_ns() < deadline)
        host_sleep_ns(2000000);
    const int grandchild = pid_in_output(s);
    ASSERT_GT(grandchild, 0) << s;
    const int64_t start = host_mono_ns();
    EXPECT_EQ(autocompile_shutdown(), 1) << "it was running";
    // The child and its own child both sleep for 60 seconds, so returning in under 5 proves that
    // shutdown ended them instead of waiting.
    EXPECT_LT(host_mono_ns() - start, 5ll * 1000000000) << "no waiting for the child";
    EXPECT_FALSE(autocompile_busy());
    EXPECT_FALSE(still_runs(grandchild)) << "gone when shutdown returns";
}

TEST_F(Autocompile, WhatTheChildLeftRunningEndsWithTheRun)
{
    // The background program does not hold the output, so the run ends with the child.
    const std::string s = run_once(child("import subprocess; p = subprocess.Popen(['sleep', '60'], "
                                         "stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL); print(p.pid); "
                                         "print('PSX_SHARD_RESULT ok=0 failed=0 skipped=0')"));
    const int grandchild = pid_in_output(s);
    ASSERT_GT(grandchild, 0) << s;
    // A result with all counts at 0 is a success: having nothing to do is not a failure.
    EXPECT_TRUE(has(s, "\"consecutive_fails\":0,")) << s;
    EXPECT_FALSE(still_runs(grandchild)) << "killed with the child's group when the run ended";
}

TEST_F(Autocompile, ConfigurationProblemsAreReportedAndCommandsNeverCut)
{
    struct Case {
        const char* name;
        std::string command;
        // A part of the expected message. The cases also cover both spellings of an option, with
        // the value as the next word and with the value after an equals sign.
        const char* reason;
    } cases[] = {
        {"a program that is not on the PATH", "no-such-generator --x", "does not resolve on PATH"},
        {"a missing include directory", child("pass") + " --runtime-include /no/such/dir", "--runtime-include"},
        {"a missing translator", child("pass") + " --tavrixiler=/no/such/tool", "--tavrixiler"},
    };
    for (const Case& c : cases) {
        autocompile_reset();
        // A problem with the tools is a warning: the command is stored, the call returns 1, and
        // the reason can be read separately. Commands refused further down return 0 and leave
        // nothing configured.
        EXPECT_EQ(autocompile_configure(c.command.c_str(), nullptr), 1) << c.name;
        // This has to be an ASSERT, since the next check reads the string.
        ASSERT_NE(autocompile_degraded_reason(), nullptr) << c.name;
        EXPECT_TRUE(has(autocompile_degraded_reason(), c.reason)) << c.name << ": " << autocompile_degraded_reason();
        EXPECT_TRUE(autocompile_configured()) << c.name << ": runs are still tried";
    }
    autocompile_reset();
    const std::string long_command = child("pass") + " " + std::string(4096, 'x');
    EXPECT_EQ(autocompile_configure(long_command.c_str(), nullptr), 0);
    EXPECT_FALSE(autocompile_configured()) << "a command that does not fit is refused, not cut";
    // A quote that is not closed makes the command impossible to split into arguments, so it is
    // refused like the one that is too long.
    EXPECT_EQ(autocompile_configure("gen \"open", nullptr), 0);
    EXPECT_FALSE(autocompile_configured());
    EXPECT_EQ(autocompile_request(), 0);
    EXPECT_EQ(autocompile_set_cache_paths(std::string(512, 'c').c_str(), "x"), 0);
}

// A valid environment value beats the wish passed in, while an unknown word such as fast or an
// empty one is ignored. A wish that is null or empty counts as auto. Auto takes gcc if the
// toolchain is there and tcc if not, but an explicit gcc stays gcc even without a toolchain.
TEST(OverlayBackend, TheWishTheEnvironmentAndTheToolchainGiveOneCompiler)
{
    struct Case {
        const char* want;
        const char* env;  // PSX_OVERLAY_BACKEND; null: unset
        int toolchain;
        const char* effective;
        const char* message;
    } cases[] = {
        {"tcc", "gcc", 1, "gcc", "backend resolved: want=gcc effective=gcc (gcc_toolchain=1)"},
        {"tcc", "fast", 1, "tcc", "backend resolved: want=tcc effective=tcc (gcc_toolchain=1)"},
        {"gcc", "auto", 0, "tcc", "backend resolved: want=auto effective=tcc (gcc_toolchain=0)"},
        {"auto-no-gcc", nullptr, 1, "tcc", "backend resolved: want=auto-no-gcc effective=tcc (gcc_toolchain=1)"},
        {nullptr, "", 1, "gcc", "backend resolved: want=auto effective=gcc (gcc_toolchain=1)"},
        {"", nullptr, 0, "tcc", "backend resolved: want=auto effective=tcc (gcc_toolchain=0)"},
        {"gcc", nullptr, 0, "gcc", "backend resolved: want=gcc effective=gcc (gcc_toolchain=0)"},
    };
    for (const Case& c : cases) {
        // Both branches are needed because the variable outlives a case: without the unset, a case
        // with a null value would see the one set before it.
        if (c.env != nullptr)
            setenv("PSX_OVERLAY_BACKEND", c.env, 1);
        else
            unsetenv("PSX_OVERLAY_BACKEND");
        const int kind = overlay_backend_resolve(c.want, c.toolchain);
        EXPECT_STREQ(overlay_backend_name(kind), c.effective) << c.message;
        // The resolved kind is also remembered, so later callers can ask for it without repeating
        // the decision.
        EXPECT_EQ(overlay_backend_active(), kind);
        EXPECT_STREQ(overlay_backend_last_message(), c.message);
    }
    unsetenv("PSX_OVERLAY_BACKEND");
    EXPECT_STREQ(overlay_backend_name(2), "auto");
    EXPECT_STREQ(overlay_backend_name(4), "auto-no-gcc");
}

} // namespace
