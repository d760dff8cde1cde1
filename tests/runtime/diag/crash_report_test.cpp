// Every way a run can end leaves a run report that parses as JSON, written by a child
// process that really exits, crashes, aborts, halts fatally or freezes.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/platform/host_process.h"
#include "tests/runtime/diag/json_probe.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using diag_test::json_probe;
using diag_test::json_value;

struct ChildEnd {
    int exit_code = -1;
    int signal = 0;
    std::string output;
};

ChildEnd run_child(const fs::path& dir, const std::string& scenario)
{
    HostProcessOptions options;
    options.working_directory = dir.string();
    options.timeout_ms = 60000;
    // In the sanitizer build the sanitizer's own fault handler would take the re-raised
    // signal and end the child with its report instead of by the signal.
    options.environment = {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0"};
    HostProcessResult r = host_process_run({DIAG_CHILD_PATH, scenario}, options);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timed_out);
    return ChildEnd{r.exit_code, r.signal, r.output};
}

std::vector<fs::path> freeze_dumps(const fs::path& dir)
{
    std::vector<fs::path> found;
    for (const std::string& name : test_support::names_in(dir))
        if (name.rfind("psx_freeze_dump_", 0) == 0)
            found.push_back(dir / name);
    return found;
}

class CrashReport : public ::testing::Test {
protected:
    fs::path report() const { return dir.path() / "psx_last_run_report.json"; }
    test_support::TempDir dir;
};

TEST_F(CrashReport, NormalExitWritesTheAtexitReportWithItsOrigin)
{
    ChildEnd end = run_child(dir.path(), "exit");
    EXPECT_EQ(end.exit_code, 0) << end.output;
    EXPECT_EQ(json_probe(report(), {"d['reason']", "d['exit_origin']", "d['cpu']['pc']", "d['dispatch_tail']",
                                    "d['unknown_dispatch_tail']['count']", "type(d['native_stack']).__name__"}),
              (std::vector<std::string>{"\"atexit\"", "\"test_quit\"", "\"0x80010010\"",
                                        "{\"total\":0,\"count\":0,\"addrs\":[]}", "0", "\"dict\""}));
    EXPECT_TRUE(freeze_dumps(dir.path()).empty()) << "a normal exit writes no freeze dump";
}

TEST_F(CrashReport, ACrashReportsTheFaultAndTheGuestMemoryAroundTheCall)
{
    ChildEnd end = run_child(dir.path(), "segv");
    EXPECT_EQ(end.signal, SIGSEGV) << "the process still ends by its signal";
    EXPECT_EQ(json_probe(report(), {"d['reason']", "d['seh']['access']", "d['seh']['fault_addr']",
                                    "d['seh']['code']", "len(d['seh']['stack_scan']) > 0",
                                    "d['ram_peeks']['ra']['addr']", "d['ram_peeks']['jal_target']['addr']",
                                    "d['ram_peeks']['jal_target']['hex'][:8]", "d['ram_peeks']['scratchpad']['len']",
                                    "d['cpu']['iec']", "d['cpu']['im2']", "d['native_stack']['total_frames'] > 0"}),
              (std::vector<std::string>{"\"seh\"", "\"write\"", "\"0x10\"", "\"0x0000000B\"", "true",
                                        "\"0x8000FFE8\"", "\"0x80100000\"", "\"a0a1a2a3\"", "1024", "1", "1",
                                        "true"}));
    // The fatal dump goes with it.
    std::vector<fs::path> dumps = freeze_dumps(dir.path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(json_probe(dumps[0], {"d['wedge_kind_name']", "d['main_stack']", "d['cpu']['pc']"}),
              (std::vector<std::string>{"\"fatal\"", "[]", "\"0x80010010\""}));
}

TEST_F(CrashReport, AnAbortIsReportedAsItsSignal)
{
    ChildEnd end = run_child(dir.path(), "abort");
    EXPECT_EQ(end.signal, SIGABRT);
    EXPECT_EQ(json_value(report(), "d['reason']"), "\"signal_" + std::to_string(SIGABRT) + "\"");
    ASSERT_EQ(freeze_dumps(dir.path()).size(), 1u);
}

// A fatal halt exits with status 1 and its reason (escaped, the tab dropped) is not
// overwritten by the exit handler's "atexit" report.
TEST_F(CrashReport, AFatalHaltKeepsItsEscapedReason)
{
    ChildEnd end = run_child(dir.path(), "fatal");
    EXPECT_EQ(end.exit_code, 1) << end.output;
    EXPECT_EQ(json_value(report(), "d['reason']"), "\"halt \\\"quoted\\\" back\\\\slashtab\"");
    std::vector<fs::path> dumps = freeze_dumps(dir.path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(json_value(dumps[0], "d['wedge_kind']"), "4");
}

// The guest makes no progress: the heartbeat sees a hard freeze and dumps it with the
// main thread's own stack, which shows where it is stuck.
TEST_F(CrashReport, AFrozenMainThreadIsDumpedWithItsFrames)
{
    ChildEnd end = run_child(dir.path(), "freeze");
    EXPECT_EQ(end.exit_code, 0) << "no freeze dump was written\n" << end.output;
    std::vector<fs::path> dumps = freeze_dumps(dir.path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].filename().string().rfind("psx_freeze_dump_child_", 0), 0u);
    EXPECT_EQ(json_probe(dumps[0], {"d['wedge_kind_name']", "d['frame_count']", "len(d['heartbeat_ring']) >= 20",
                                    "any('diag_child_spin' in f.get('symbol', '') for f in d['main_stack'])",
                                    "d['main_stack'][0]['depth']", "d['main_stack_samples']", "d['fn_entry']"}),
              (std::vector<std::string>{"\"hard_freeze\"", "7", "true", "true", "0", "[]", "[]"}));
    EXPECT_EQ(json_probe(dir.path() / "psx_freeze_heartbeat.json",
                         {"d['backend']", "d['automatic_freeze_dumps']", "d['fatal']", "d['ring'][-1]['frame']"}),
              (std::vector<std::string>{"\"child\"", "1", "null", "7"}));
    EXPECT_EQ(json_value(report(), "d['reason']"), "\"atexit\"");
}

void wait_for_ready(HostProcess& child)
{
    std::string seen;
    char buffer[256];
    while (seen.find("ready") == std::string::npos && child.output_ready(10000)) {
        long n = child.read_output(buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, size_t(n));
    }
    ASSERT_NE(seen.find("ready"), std::string::npos);
}

// SIGTERM is only a request: the program leaves from its main loop, so the exit is a
// normal one.
TEST_F(CrashReport, SigtermLeavesThroughTheMainLoop)
{
    HostProcess child;
    std::string error;
    ASSERT_TRUE(child.start({{DIAG_CHILD_PATH, "sigterm"}, host_environment_with({}), dir.path().string(), 0, {}}, &error))
        << error;
    wait_for_ready(child);
    child.kill_group(SIGTERM);
    int code = -1;
    int sig = -1;
    ASSERT_TRUE(child.wait(&code, &sig));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(sig, 0);
    EXPECT_EQ(json_probe(report(), {"d['reason']", "d['exit_origin']"}),
              (std::vector<std::string>{"\"atexit\"", "\"sigterm\""}));
}

// A program that does not listen is ended by the second request, with a report.
TEST_F(CrashReport, ASecondSigtermEndsAProgramThatDoesNotListen)
{
    HostProcess child;
    std::string error;
    ASSERT_TRUE(child.start({{DIAG_CHILD_PATH, "deaf"}, host_environment_with({}), dir.path().string(), 0, {}}, &error))
        << error;
    wait_for_ready(child);
    child.kill_group(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(child.ended()) << "the first request alone must not end it";
    child.kill_group(SIGTERM);
    int code = -1;
    int sig = -1;
    ASSERT_TRUE(child.wait(&code, &sig));
    EXPECT_EQ(sig, SIGTERM);
    EXPECT_EQ(json_value(report(), "d['reason']"), "\"signal_" + std::to_string(SIGTERM) + "\"");
}

} // namespace
