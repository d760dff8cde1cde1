#include <time.h>

#include <cstdio>
#include <cstdlib>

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

} // namespace

UnitBound::UnitBound(const char* target, double limit_ms)
    : target_(target), limit_ms_(limit_ms), start_ms_(thread_cpu_ms())
{
}

UnitBound::~UnitBound()
{
    const double took = thread_cpu_ms() - start_ms_;
    if (took <= limit_ms_)
        return;
    std::fprintf(stderr, "%s: a unit took %.0f ms of CPU, more than the target's bound of %.0f ms\n", target_, took,
                 limit_ms_);
    std::abort();
}

} // namespace fuzz
