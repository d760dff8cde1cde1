// Child processes: command lines split into words without a shell, programs found on the
// PATH, the exact environment handed over, the joined output pipe and the exit status, a
// kill that reaches the programs the child started itself, and no signal left blocked or
// ignored; run to their end in one call, arguments reach the program untouched, output and
// exit status come back, and cancelling (or the leader ending) leaves no member of the
// child's group alive.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/platform/host_process.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Reads until read_output returns zero or less, so a read error ends the text just as the end of
// the output does. Callers read first and wait afterwards, since a child that fills the pipe
// cannot exit until someone empties it.
std::string read_all(HostProcess& p)
{
    std::string out;
    char buffer[256];
    long n;
    while ((n = p.read_output(buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

using test_support::live_group_members;

// The child itself: started, read and waited for by the caller.

TEST(HostProcess, CommandLinesSplitIntoWordsAndNothingElse)
{
    // Quotes group characters but do not end a word: a"b c"d is the one word "ab cd", and a bare
    // "" is an empty word rather than nothing. Characters such as $, ; and > stay plain text
    // because no shell sees them.
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"  gcc  -O2\tx.c ", {"gcc", "-O2", "x.c"}},
        {"\"/opt/my tools/py\" -3 'a b' c\\ d", {"/opt/my tools/py", "-3", "a b", "c d"}},
        {"echo $HOME; rm -rf x > y", {"echo", "$HOME;", "rm", "-rf", "x", ">", "y"}},
        {"a\"b c\"d \"\"", {"ab cd", ""}},
        {"x \"say \\\"hi\\\"\"", {"x", "say \"hi\""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(host_split_command_line(c.text, &words, &error)) << c.text << ": " << error;
        EXPECT_EQ(words, c.words) << c.text;
    }
    // The list starts non-empty to show that a failed split clears it and does not leave old
    // words, or the "a" already read, behind.
    std::vector<std::string> words{"left"};
    std::string error;
    EXPECT_FALSE(host_split_command_line("a \"b", &words, &error));
    EXPECT_EQ(error, "unterminated double quote");
    EXPECT_TRUE(words.empty());
}

TEST(HostProcess, ProgramsAreFoundOnThePathOfTheChildsEnvironment)
{
    // The search path is an argument, so the result depends on the PATH meant for the child and
    // not on this process's own. Not found is an empty string.
    EXPECT_EQ(host_find_program("sh", "/nonexistent:/bin"), "/bin/sh");
    EXPECT_EQ(host_find_program("sh", "/nonexistent"), "");
    EXPECT_EQ(host_find_program("/bin/sh", "/bin"), "") << "a path is not searched";

    HostProcess p;
    HostProcessSpec spec;
    spec.argv = {"no-such-program-anywhere"};
    spec.env = {"PATH=/bin:/usr/bin"};
    std::string error;
    EXPECT_FALSE(p.start(spec, &error));
    EXPECT_EQ(error, "program 'no-such-program-anywhere' not found on PATH");
    EXPECT_FALSE(p.running());
}

TEST(HostProcess, TheChildGetsExactlyTheGivenEnvironmentAndDirectory)
{
    HostProcess p;
    HostProcessSpec spec;
    // One script shows each promise in its output: env prints the whole environment, pwd the
    // directory, and the last echo goes to standard error. Exit status 3 cannot be confused with
    // success or with a failed start.
    spec.argv = {"/bin/sh", "-c", "env; pwd; echo to-stderr >&2; exit 3"};
    spec.env = {"ONLY=1", "PATH=/bin:/usr/bin"};
    spec.cwd = "/";
    std::string error;
    ASSERT_TRUE(p.start(spec, &error)) << error;
    const std::string out = read_all(p);
    EXPECT_EQ(p.wait(), 3);
    EXPECT_NE(out.find("ONLY=1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("HOME="), std::string::npos) << "nothing of this process's environment: " << out;
    EXPECT_NE(out.find("\n/\n"), std::string::npos) << out;
    EXPECT_NE(out.find("to-stderr"), std::string::npos) << "standard error joins the pipe";
    EXPECT_EQ(p.wait(), -1) << "reaped once";

    // Here the given entries are laid over this process's environment, unlike spec.env above,
    // which is the whole environment. PATH must be replaced and not added a second time, hence the
    // count.
    const std::vector<std::string> env = host_environment_with({"PATH=/x", "NEW_ONE=2"});
    int paths = 0;
    for (const std::string& e : env)
        paths += e.rfind("PATH=", 0) == 0 ? 1 : 0;
    EXPECT_EQ(paths, 1);
    EXPECT_NE(std::find(env.begin(), env.end(), "PATH=/x"), env.end());
    EXPECT_NE(std::find(env.begin(), env.end(), "NEW_ONE=2"), env.end());
    for (const std::string& e : host_environment_with({"PATH"}))
        EXPECT_NE(e.rfind("PATH", 0), 0u) << "an entry without '=' only removes the variable: " << e;
}

TEST(HostProcess, KillingTheGroupEndsTheProgramsTheChildStarted)
{
    HostProcess p;
    HostProcessSpec spec;
    // The shell prints the background sleep's process id and then waits, so the first read yields
    // the grandchild's number while both processes are still alive.
    spec.argv = {"/bin/sh", "-c", "sleep 60 & echo $!; wait"};
    spec.env = {"PATH=/bin:/usr/bin"};
    std::string error;
    ASSERT_TRUE(p.start(spec, &error)) << error;
    char buffer[64] = {};
    // Reading one byte less than the buffer keeps its last zero, which atoi needs as the end of
    // the string.
    ASSERT_GT(p.read_output(buffer, sizeof buffer - 1), 0);
    const int grandchild = std::atoi(buffer);
    ASSERT_GT(grandchild, 0);
    // The child leads its own group, so its process id is also the group id. It is kept before
    // wait() because the group is still checked after the child has been reaped.
    const pid_t group = p.pid();
    EXPECT_FALSE(host_process_group_wait_gone(group, 50)) << "its members still run";
    p.kill_group(SIGKILL);
    // Death by a signal is reported the way a shell does it, as 128 plus the signal number: 137
    // for SIGKILL.
    EXPECT_EQ(p.wait(), 128 + SIGKILL);
    // Killed members die on their own time: once the wait says so, none runs.
    EXPECT_TRUE(host_process_group_wait_gone(group));
    EXPECT_EQ(live_group_members(group), 0);
    // The grandchild is gone or a zombie waiting for its new parent.
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        // The program name in this file stands in parentheses and may itself contain spaces or
        // parentheses, so the state letter is found from the last ')': one space, then the letter.
        // If the file is already gone, the check is skipped.
        const size_t close = line.rfind(')');
        EXPECT_EQ(line.substr(close + 2, 1), "Z") << line;
    }
    p.kill_group(SIGKILL);  // after the reap: nothing is signalled
}

TEST(HostProcess, TheProgramStartsWithNoSignalBlockedOrIgnored)
{
    // This process ignores SIGPIPE and blocks SIGUSR2 while it starts the child.
    struct sigaction ignore {}, old_action{};
    // Ignored signals and the blocked mask both survive fork and exec, so without a reset the
    // child would inherit what is set up here.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old_action), 0);
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old_mask), 0);
    // grep reads its own status through /proc/self, so the masks it prints are those the started
    // program really has.
    HostProcessResult r = host_process_run({"grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"});
    // Put back before the assertions, because a failing ASSERT leaves the function at once and
    // later tests would run with the changed signals.
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGPIPE, &old_action, nullptr);
    ASSERT_TRUE(r.succeeded()) << r.error << r.output;
    EXPECT_EQ(r.output, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// One call that runs the child to its end.

TEST(HostProcessRun, ArgumentsReachTheProgramAsTheyAreAndTheExitStatusComesBack)
{
    // The "sh" after the script becomes $0, so "$@" begins at "two words". printf repeats its
    // format for each argument, which puts every one in its own brackets and makes the final empty
    // one visible as [].
    const std::vector<std::string> argv = {"sh", "-c", "printf '[%s]\\n' \"$@\"; echo to-stderr >&2; exit 3", "sh",
                                           "two words", "a;b", "$(touch x)", "'quoted'", ""};
    HostProcessResult r = host_process_run(argv);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.signal, 0);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.output, "[two words]\n[a;b]\n[$(touch x)]\n['quoted']\n[]\nto-stderr\n");
}

TEST(HostProcessRun, AProgramThatIsNotThereDoesNotStart)
{
    HostProcessResult r = host_process_run({"durezavor-no-such-program-here", "x"});
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find("durezavor-no-such-program-here"), std::string::npos) << r.error;
    EXPECT_FALSE(host_process_run({}).started);
}

TEST(HostProcessRun, RunsInItsOwnGroupWithTheGivenEnvironmentAndDirectory)
{
    test_support::TempDir dir;
    HostProcessOptions options;
    options.environment = {"DZ_PROCESS_TEST=set for the child", "HOME=/nowhere"};
    options.working_directory = dir.path().string();
    int seen_group = 0;
    // Records the group when the child starts, to be compared with the one in the result.
    options.on_start = [&](int group) { seen_group = group; };
    // Field 5 of the stat file is the process group as the kernel sees it, and $$ names the shell
    // itself rather than cut. Splitting on spaces works because the name "(sh)" has none.
    HostProcessResult r = host_process_run(
        {"sh", "-c", "cut -d' ' -f5 /proc/$$/stat; echo \"$DZ_PROCESS_TEST\"; echo \"$HOME\"; pwd; echo \"$PATH\""},
        options);
    ASSERT_TRUE(r.succeeded()) << r.error << r.output;
    EXPECT_EQ(seen_group, r.process_group);
    EXPECT_NE(r.process_group, int(::getpgrp()));
    // PATH was not among the given variables yet is expected with this process's value:
    // options.environment adds to or replaces the inherited environment. canonical() resolves
    // links in the temporary path before the comparison with pwd.
    const std::string expected = std::to_string(r.process_group) + "\nset for the child\n/nowhere\n" +
                                 fs::canonical(dir.path()).string() + "\n" + std::getenv("PATH") + "\n";
    EXPECT_EQ(r.output, expected);
}

TEST(HostProcessRun, CancellingKillsTheWholeGroupMidWay)
{
    std::atomic<bool> cancel{false};
    HostProcessOptions options;
    options.cancel = &cancel;
    std::string seen;
    // Cancels only once the child has reported that its background sleep is started, so the kill
    // has two sleeps to reach. The pieces are gathered first because the word may arrive split
    // over several reads.
    options.on_output = [&](std::string_view piece) {
        seen += piece;
        if (seen.find("started\n") != std::string::npos)
            cancel = true;
    };
    auto begin = std::chrono::steady_clock::now();
    HostProcessResult r = host_process_run({"sh", "-c", "sleep 30 & echo started; sleep 30; echo finished"}, options);
    auto took = std::chrono::steady_clock::now() - begin;
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.output, "started\n");
    // Far below the 30 seconds of either sleep, so passing means that the programs were killed and
    // not waited out.
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(live_group_members(r.process_group), 0) << "a member of the child's group still runs";
}

TEST(HostProcessRun, WhatTheLeaderLeftRunningEndsWithIt)
{
    // The background sleep closes its output, so only the group kill can end it.
    HostProcessResult r = host_process_run({"sh", "-c", "sleep 30 >/dev/null 2>&1 & echo leader done"});
    // Killing what the leader left behind does not count against the result: the leader's own exit
    // status decides success.
    ASSERT_TRUE(r.succeeded()) << r.error;
    EXPECT_EQ(r.output, "leader done\n");
    EXPECT_EQ(live_group_members(r.process_group), 0);
}

TEST(HostProcessRun, TheChildEndsWhenTheProgramRunningItIsKilled)
{
    // A program killed while it waits for its child has no chance to end it: the child
    // must go with it by itself, although it runs in a process group of its own.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(report[0]);
        HostProcessOptions options;
        // Runs inside the forked program, whose memory the test cannot see, so the group number
        // travels back through the pipe. It is sent at the start because host_process_run does not
        // return before the kill.
        options.on_start = [&](int group) {
            ssize_t ignored = ::write(report[1], &group, sizeof group);
            (void)ignored;
        };
        host_process_run({"sleep", "30"}, options);
        ::_exit(0);
    }
    ::close(report[1]);
    int group = 0;
    ASSERT_EQ(::read(report[0], &group, sizeof group), ssize_t(sizeof group));
    ::close(report[0]);
    ASSERT_GT(group, 0);
    EXPECT_EQ(live_group_members(group), 1) << "the child runs";
    ::kill(program, SIGKILL);
    int status = 0;
    // Reaps only the program. The sleep is not this process's child, so its end has to be observed
    // through its group.
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(host_process_group_wait_gone(group, 5000)) << "the child outlived the program that ran it";
}

TEST(HostProcessRun, OutputBeyondTheLimitIsReadButNotKept)
{
    HostProcessOptions options;
    options.output_limit = 100;
    size_t streamed = 0;
    options.on_output = [&](std::string_view piece) { streamed += piece.size(); };
    // 20000 lines of 10 bytes make 200000 bytes. The first 100 are kept in the result while the
    // callback still receives them all, and reading on past the limit keeps the child from
    // blocking on a full pipe.
    HostProcessResult r =
        host_process_run({"sh", "-c", "i=0; while [ $i -lt 20000 ]; do echo 123456789; i=$((i+1)); done"}, options);
    ASSERT_TRUE(r.succeeded()) << r.error;
    EXPECT_EQ(r.output.size(), 100u);
    EXPECT_EQ(r.output.substr(0, 20), "123456789\n123456789\n");
    EXPECT_EQ(streamed, 200000u);
}

TEST(HostProcessRun, TheChildRunsUnderItsLimitsAndNoLongerThanItsTime)
{
    test_support::TempDir dir;
    const fs::path out = dir / "out.bin";
    HostProcessOptions options;
    options.limits = {{RLIMIT_FSIZE, 1000}, {RLIMIT_CORE, 0}};
    // ulimit -c prints the core limit the child really got. exec then puts head in the shell's
    // place, so SIGXFSZ ends the leader itself and shows up in r.signal; otherwise the shell would
    // turn it into an exit status.
    HostProcessResult r =
        host_process_run({"sh", "-c", "ulimit -c; exec head -c 5000 /dev/zero > '" + out.string() + "'"}, options);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.signal, SIGXFSZ) << "writing past the file-size limit ends the writer";
    EXPECT_EQ(fs::file_size(out), 1000u);
    EXPECT_EQ(r.output.substr(0, 2), "0\n");

    options = {};
    options.limits = {{RLIMIT_NOFILE, ~0ull}};  // above the hard limit: cannot be set
    r = host_process_run({"true"}, options);
    // A limit that cannot be set stops the program from running at all, rather than letting it run
    // without the limit.
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find("cannot run"), std::string::npos) << r.error;

    options = {};
    options.timeout_ms = 200;
    auto begin = std::chrono::steady_clock::now();
    r = host_process_run({"sh", "-c", "sleep 30 & echo started; sleep 30"}, options);
    auto took = std::chrono::steady_clock::now() - begin;
    ASSERT_TRUE(r.started) << r.error;
    // A timeout kills with SIGKILL just as cancelling does, so only these two flags tell the cases
    // apart.
    EXPECT_TRUE(r.timed_out);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_FALSE(r.succeeded());
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(live_group_members(r.process_group), 0);

    // A time limit that is not reached must leave no mark on the result of a program that ends by
    // itself.
    options.timeout_ms = 10000;
    r = host_process_run({"true"}, options);
    EXPECT_TRUE(r.succeeded());
    EXPECT_FALSE(r.timed_out);
}

} // namespace
