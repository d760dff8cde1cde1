/*
 * Builds both sleeps on an absolute deadline of the monotonic clock: the relative one adds its
 * length to the current reading and hands that over.
 */
#include "runtime/platform/host_time.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr int64_t kNsPerSecond = 1000000000;

timespec to_timespec(int64_t ns)
{
    timespec ts;
    ts.tv_sec = time_t(ns / kNsPerSecond);
    ts.tv_nsec = long(ns % kNsPerSecond);
    return ts;
}

} // namespace

int64_t host_mono_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

void host_sleep_until_ns(int64_t deadline)
{
    // A negative deadline could give a negative tv_nsec, which clock_nanosleep rejects.
    if (deadline <= 0)
        return;
    timespec ts = to_timespec(deadline);
    // An absolute deadline makes a signal-interrupted sleep simply resume.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void host_sleep_ns(int64_t ns)
{
    if (ns <= 0)
        return;
    host_sleep_until_ns(host_mono_ns() + ns);
}
