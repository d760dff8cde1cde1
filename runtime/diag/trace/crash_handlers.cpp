/*
 * Routes signals, fatal stops and normal exit to the run report. Crash signals bring their siginfo
 * and register context, while SIGABRT and a repeated exit request pass only a reason. Both signal
 * paths write the report, then the freeze dump, and finish by raising the signal again with its
 * default action. The first fatal reason set is kept, and the exit handler writes nothing once
 * there is one.
 */
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

#include "runtime/diag/trace/crash_signal.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/diag/trace/freeze_heartbeat.h"
#include "runtime/diag/trace/native_stack.h"
#include "runtime/platform/host_exit_request.h"

volatile sig_atomic_t g_diag_in_signal = 0;

namespace {

// Handlers run on this stack so that a crash from an exhausted normal stack still has room to
// report.
constexpr size_t kAltStackBytes = 256 << 10;
alignas(16) char s_alt_stack[kAltStackBytes];
// g_psx_fatal_reason may keep pointing at this text, so it cannot be a local. SIGABRT, which is 6
// on Linux, gives signal_6.
char s_signal_reason[64];
bool s_installed = false;

void format_signal_reason(int signal_number)
{
    DiagText reason(s_signal_reason, sizeof s_signal_reason);
    reason.str("signal_");
    reason.i64(signal_number);
}

void reraise(int signal_number)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal_number, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    // A signal is normally blocked while its handler runs, and raise would leave it pending;
    // unblocking it lets the default action end the process here.
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
}

void set_fatal_reason(const char* reason)
{
    if (g_psx_fatal_reason == nullptr)
        g_psx_fatal_reason = reason;
}

// A crash: the Linux counterpart of an unhandled exception.
void crash_action(int signal_number, siginfo_t* info, void* context)
{
    // Set before anything is written and not cleared afterwards, since reraise ends the process.
    g_diag_in_signal = 1;
    PsxCrashRecord record{signal_number, info, context};
    psx_crash_trace_dump("seh", &record);
    set_fatal_reason("seh");
    freeze_heartbeat_fatal_dump("seh");
    reraise(signal_number);
}

void signal_action(int signal_number, siginfo_t*, void*)
{
    psx_signal_handler(signal_number);
}

void soft_exit_action(int signal_number, siginfo_t*, void*)
{
    psx_soft_exit_handler(signal_number);
}

void fatal_reporter(const char* reason)
{
    psx_crash_trace_dump(reason, nullptr);
    freeze_heartbeat_fatal_dump(reason);
}

void install(int signal_number, void (*action)(int, siginfo_t*, void*), int extra_flags)
{
    struct sigaction sa {};
    sa.sa_sigaction = action;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | extra_flags;
    sigaction(signal_number, &sa, nullptr);
}

} // namespace

int psx_crash_trace_soft_exit_requested()
{
    return host_exit_requested();
}

void psx_soft_exit_handler(int signal_number)
{
    // The first request is left to the main loop, which exits the orderly way; a second one
    // means the loop is not listening (or the user is in a hurry): end now, with a report.
    if (host_exit_requested() == 0) {
        host_exit_request(signal_number);
        return;
    }
    psx_signal_handler(signal_number);
}

void psx_signal_handler(int signal_number)
{
    g_diag_in_signal = 1;
    format_signal_reason(signal_number);
    psx_crash_trace_dump(s_signal_reason, nullptr);
    set_fatal_reason(s_signal_reason);
    freeze_heartbeat_fatal_dump(s_signal_reason);
    reraise(signal_number);
}

void psx_atexit_handler()
{
    // The exit report goes to the same path, so writing it after a fatal stop would replace the
    // report that tells the cause.
    if (g_psx_fatal_reason == nullptr)
        psx_crash_trace_dump("atexit", nullptr);
}

void psx_crash_trace_install_handlers()
{
    if (s_installed)
        return;
    s_installed = true;
    diag_native_image_init();
    diag_note_thread_stack();
    // backtrace loads its unwinder on first use, which is not safe inside a handler.
    void* warm[4];
    backtrace(warm, 4);
    stack_t ss{};
    ss.ss_sp = s_alt_stack;
    ss.ss_size = sizeof s_alt_stack;
    sigaltstack(&ss, nullptr);

    // The program keeps running after a first request, so SA_RESTART lets restartable system calls
    // resume instead of failing with EINTR.
    install(SIGINT, soft_exit_action, SA_RESTART);
    install(SIGTERM, soft_exit_action, SA_RESTART);
    install(SIGHUP, soft_exit_action, SA_RESTART);
    install(SIGABRT, signal_action, 0);
    // SA_NODEFER leaves the signal unblocked, so a second fault during the report enters
    // crash_action again; its dump call returns at once while the first is still writing.
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        install(s, crash_action, SA_NODEFER);
    psx_fatal_set_reporter(fatal_reporter);
    std::atexit(psx_atexit_handler);
}
