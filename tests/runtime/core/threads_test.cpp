// Guest threads over TCBs switching with SYSCALL, in both scheduling modes. The mode is
// fixed for a process at its first use, so each run happens in a child process of its own
// (this executable's own process never asks for the mode), which sends back a transcript
// of the guest state it ended with.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/kit/translated_kit.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/kit/kit_routines.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/test_support.h"

namespace {

using namespace testbios;
using namespace kitgame;

constexpr u32 kMainStack = 0x801FF000;
constexpr u32 kWorkerStack = 0x801FE000;
constexpr u32 kRounds = 3;

// Runs body in a child process and returns the words it wrote to the pipe; the child's exit
// status must be 0.
std::vector<u32> in_child(std::vector<u32> (*body)())
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::vector<u32> words = body();
        const char* p = reinterpret_cast<const char*>(words.data());
        size_t left = words.size() * sizeof(u32);
        while (left > 0) {
            ssize_t n = write(fds[1], p, left);
            if (n <= 0)
                _exit(2);
            p += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::vector<u8> bytes;
    u8 buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child run failed (status " << status << ")";
    std::vector<u32> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

u32 s_raise_on_log = 0xFFFFFFFF;

// The two threads' run and what the guest sees at its end: the log, the registers, both
// TCBs, both stacks, the current TCB, the interrupts taken.
std::vector<u32> run_threads()
{
    CPUState* c = boot();
    install_kernel();
    install_threads({kMainThread, kMainStack, kRounds}, {kWorkerThread, kWorkerStack, kRounds});
    if (s_raise_on_log != 0xFFFFFFFF) {
        install_vector(kIrqHandler);
        i_mask = 1u << kIrqLineVblank;
        // Both threads run with interrupts enabled: their TCBs hold the form an exception
        // pushes, which the restore pops to IEc | IM2.
        constexpr u32 kEnabledPushed = kSrIm2 | (kSrIec << 2);
        put_word(kTcbA + kTcbSr, kEnabledPushed);
        put_word(kTcbB + kTcbSr, kEnabledPushed);
        g_raise_on_log = s_raise_on_log;
    }
    psx_scheduler_run(c);
    std::vector<u32> t;
    std::vector<u32> log = log_words();
    t.push_back(static_cast<u32>(log.size()));
    t.insert(t.end(), log.begin(), log.end());
    t.insert(t.end(), c->gpr, c->gpr + 32);
    t.push_back(c->hi);
    t.push_back(c->lo);
    t.push_back(c->cop0[kCop0Sr]);
    for (u32 a = kTcbArray; a < kTcbArray + kTcbCount * kTcbBytes; a += 4)
        t.push_back(word(a));
    for (u32 a = kWorkerStack - 0x40; a < kMainStack; a += 4)
        t.push_back(word(a));
    t.push_back(psx_sched_current_tcb(c));
    t.push_back(word(kIrqCount));
    t.push_back(word(kIrqLastEpc));
    // How the run was made (not compared): the mode, and the thread fibers entered.
    u32 fiber_entries = 0;
    for (const auto& e : ddoubles::thread_events)
        fiber_entries += e.kind == 10 ? 1 : 0;
    t.push_back(static_cast<u32>(psx_hle_scheduler_enabled()));
    t.push_back(fiber_entries);
    return t;
}

constexpr size_t kHowWords = 2;

std::vector<u32> deterministic()
{
    psx_hle_scheduler_set_default(1);
    return run_threads();
}

std::vector<u32> fibers()
{
    psx_hle_scheduler_set_default(0);
    return run_threads();
}

std::vector<u32> deterministic_interrupted()
{
    s_raise_on_log = 0x2002;
    return deterministic();
}

std::vector<u32> fibers_interrupted()
{
    s_raise_on_log = 0x2002;
    return fibers();
}

TEST(GuestThreads, BothSchedulingModesGiveTheSameGuestResults)
{
    setenv("PSX_HLE_SCHEDULER", "", 1);  // the configured default decides
    std::vector<u32> a = in_child(deterministic);
    std::vector<u32> b = in_child(fibers);
    ASSERT_GT(a.size(), kHowWords);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a[a.size() - 2], 1u) << "the first run switched deterministically";
    EXPECT_EQ(a[a.size() - 1], 0u) << "and entered no thread fiber";
    EXPECT_EQ(b[b.size() - 2], 0u) << "the second run used fibers";
    EXPECT_EQ(b[b.size() - 1], 1u) << "and entered the worker's fiber once";
    a.resize(a.size() - kHowWords);
    b.resize(b.size() - kHowWords);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << "transcript word " << i;

    // The threads took turns: main, worker, main, worker, main, worker; the worker's code
    // ended after its third round and the main thread finished its own last round.
    const std::vector<u32> expected_log = {0x1003, 0x2003, 0x1002, 0x2002, 0x1001, 0x2001};
    ASSERT_GE(a.size(), 1 + expected_log.size());
    EXPECT_EQ(a[0], expected_log.size());
    EXPECT_EQ(std::vector<u32>(a.begin() + 1, a.begin() + 1 + static_cast<long>(expected_log.size())), expected_log);
    const u32* regs = a.data() + 1 + expected_log.size();
    EXPECT_EQ(regs[kit::SP], kMainStack) << "the main thread's frame was popped";
    EXPECT_EQ(regs[kit::RA], 0u);
    EXPECT_EQ(a[a.size() - 3], kTcbA) << "the main thread is current at the end";
    EXPECT_EQ(a[a.size() - 2], 0u) << "no interrupt was taken";
}

TEST(GuestThreads, AnInterruptTakenOnTheWorkerThreadGivesTheSameResultsInBothModes)
{
    setenv("PSX_HLE_SCHEDULER", "", 1);
    std::vector<u32> a = in_child(deterministic_interrupted);
    std::vector<u32> b = in_child(fibers_interrupted);
    ASSERT_GT(a.size(), kHowWords + 2);
    ASSERT_EQ(a.size(), b.size());
    a.resize(a.size() - kHowWords);
    b.resize(b.size() - kHowWords);
    EXPECT_EQ(a[a.size() - 2], 1u) << "one interrupt was taken";
    EXPECT_EQ(a[a.size() - 1], 0x800C2118u) << "at the worker's return from its log call";
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << "transcript word " << i;
    const std::vector<u32> expected_log = {0x1003, 0x2003, 0x1002, 0x2002, 0x1001, 0x2001};
    EXPECT_EQ(std::vector<u32>(a.begin() + 1, a.begin() + 1 + static_cast<long>(expected_log.size())), expected_log);
}

std::vector<u32> mode_asked()
{
    return {static_cast<u32>(psx_hle_scheduler_enabled())};
}

std::vector<u32> mode_asked_with_fibers_configured()
{
    psx_hle_scheduler_set_default(0);
    return mode_asked();
}

TEST(GuestThreads, TheEnvironmentOverridesTheConfiguredModeAndDeterministicIsTheDefault)
{
    struct Case {
        const char* env;  // null: unset
        std::vector<u32> (*run)();
        u32 deterministic;
    } cases[] = {
        {nullptr, mode_asked, 1},
        {"", mode_asked_with_fibers_configured, 0},  // empty: the configuration decides
        {"0", mode_asked, 0},
        {"1", mode_asked_with_fibers_configured, 1},
        {"yes", mode_asked_with_fibers_configured, 1},
    };
    for (const Case& c : cases) {
        if (c.env)
            setenv("PSX_HLE_SCHEDULER", c.env, 1);
        else
            unsetenv("PSX_HLE_SCHEDULER");
        EXPECT_EQ(in_child(c.run), std::vector<u32>{c.deterministic}) << (c.env ? c.env : "(unset)");
    }
    unsetenv("PSX_HLE_SCHEDULER");
}

TEST(GuestThreads, TheThirtyThirdThreadInFiberModeStopsTheMachine)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            psx_hle_scheduler_set_default(0);
            CPUState* c = boot();
            install_kernel();
            // 40 threads, each of which switches to the next one: the 33rd needs a 33rd fiber.
            constexpr u32 kThreads = 40;
            install_threads({kChainThread, kMainStack, 0}, {kChainThread, kMainStack - 0x100, 0});
            put_word(kKernelTcbArrayBytes, kThreads * kTcbBytes);
            for (u32 i = 0; i < kThreads; ++i) {
                u32 tcb = kTcbArray + i * kTcbBytes;
                put_word(tcb + kTcbStatus, kTcbInUse);
                put_word(tcb + kTcbPc, kChainThread);
                put_word(tcb + kTcbRegs + 4 * kit::SP, kMainStack - 0x100 * i);
            }
            psx_scheduler_run(c);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "BIOS thread fiber table full");
    auto text = test_support::read_file(dir / "psx_crash.txt");
    EXPECT_EQ(std::string(text.begin(), text.end()), "BIOS thread fiber table full\n");
}

} // namespace
