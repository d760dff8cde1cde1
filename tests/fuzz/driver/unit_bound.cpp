#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/driver/fuzz_target.h"

namespace fuzz {

namespace {

// This thread's CPU time: a unit's own work, whatever else the machine runs meanwhile.
double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A timer on this thread's CPU clock fires once a unit has used its bound, so a unit that
// would run for minutes ends as a crash at the bound (its input saved by the driver's or
// libFuzzer's abort handler). Made on the first unit; the message is written beforehand,
// since the handler may only write and abort.
timer_t s_timer{};
bool s_timer_made = false;
char s_message[160];

void on_bound(int)
{
    const ssize_t ignored = write(2, s_message, std::strlen(s_message));
    (void)ignored;
    abort();
}

void arm(double ms)
{
    itimerspec when{};
    when.it_value.tv_sec = time_t(ms / 1000);
    when.it_value.tv_nsec = long((ms - double(when.it_value.tv_sec) * 1000) * 1e6);
    timer_settime(s_timer, 0, &when, nullptr);
}

} // namespace

UnitBound::UnitBound(const char* target, double limit_ms)
    : target_(target), limit_ms_(limit_ms), start_ms_(thread_cpu_ms())
{
    std::snprintf(s_message, sizeof s_message, "\n%s: a unit used more than the target's bound of %.0f ms of CPU\n",
                  target, limit_ms);
    if (!s_timer_made) {
        struct sigaction action{};
        action.sa_handler = on_bound;
        sigemptyset(&action.sa_mask);
        sigaction(SIGXCPU, &action, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGXCPU;
        s_timer_made = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &s_timer) == 0;
    }
    if (s_timer_made)
        arm(limit_ms);
}

UnitBound::~UnitBound()
{
    if (s_timer_made)
        arm(0);  // disarmed
    // Without a timer, a slow unit is found when it ends.
    const double took = thread_cpu_ms() - start_ms_;
    if (took <= limit_ms_)
        return;
    std::fprintf(stderr, "%s: a unit took %.0f ms of CPU, more than the target's bound of %.0f ms\n", target_, took,
                 limit_ms_);
    std::abort();
}

} // namespace fuzz
