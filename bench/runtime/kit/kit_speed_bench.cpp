// Translated code against the interpreter in one process (tests/runtime/kit/kit_speed.h):
// each mipsel-built routine interpreted from its words, and run through its translated
// bodies, instruction by instruction and at the description level.
// tests/runtime/kit/kit_speed_test.cpp holds the runs equal in results and guest cycles;
// here they are only timed. Items are the guest instructions of a run, so items_per_second
// is guest instructions per host second; the rows of one routine are side by side. The
// paired rows alternate one interpreted and one translated run per iteration, so that a
// loaded machine slows both alike, and report x_faster: interpreted time over translated
// time (the iteration time is the translated run's). The copies share their cache lines, so
// in a paired row each run fetches its code afresh, as in the test's runs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/runtime/kit/kit_speed.h"

namespace {

using namespace kitspeed;

enum class Form { Interpreted, PerInstruction, Description };

void time_runs(benchmark::State& state, const Case& c, Copy copy, bool translated)
{
    static const bool booted = (boot(), true);
    (void)booted;
    set_translations(translated);
    const Start start = prepare(copy, c);
    for (auto _ : state)
        run(start);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * instructions(c)));
}

// The interpreted rows run the words where no translated body covers them (code the
// machine holds no translation for); the translated rows run the bodies written from them.
void BM_KitSpeed(benchmark::State& state, const Case& c, Form form)
{
    switch (form) {
    case Form::Interpreted:
        return time_runs(state, c, Copy::Plain, false);
    case Form::PerInstruction:
        return time_runs(state, c, Copy::Instructions, true);
    case Form::Description:
        return time_runs(state, c, Copy::Description, true);
    }
}

// One interpreted run (the words no body covers) and one translated run, alternately.
void BM_KitSpeedPaired(benchmark::State& state, const Case& c, Copy copy)
{
    static const bool booted = (boot(), true);
    (void)booted;
    set_translations(true);
    const Start interpreted = prepare(Copy::Plain, c);
    const Start translated = prepare(copy, c);
    using Clock = std::chrono::steady_clock;
    double interpreted_s = 0, translated_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        run(interpreted);
        const auto t1 = Clock::now();
        run(translated);
        const auto t2 = Clock::now();
        const double ti = std::chrono::duration<double>(t1 - t0).count();
        const double tt = std::chrono::duration<double>(t2 - t1).count();
        interpreted_s += ti;
        translated_s += tt;
        state.SetIterationTime(tt);
    }
    state.counters["x_faster"] = translated_s > 0 ? interpreted_s / translated_s : 0;
    state.counters["interpreted_ns"] = 1e9 * interpreted_s / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * instructions(c)));
}

#define KIT_SPEED_ROWS(i, name)                                                                                 \
    BENCHMARK_CAPTURE(BM_KitSpeed, name##_interpreted, kCases[i], Form::Interpreted);                          \
    BENCHMARK_CAPTURE(BM_KitSpeed, name##_per_instruction, kCases[i], Form::PerInstruction);                   \
    BENCHMARK_CAPTURE(BM_KitSpeed, name##_description, kCases[i], Form::Description);                         \
    BENCHMARK_CAPTURE(BM_KitSpeedPaired, name##_per_instruction, kCases[i], Copy::Instructions)->UseManualTime(); \
    BENCHMARK_CAPTURE(BM_KitSpeedPaired, name##_description, kCases[i], Copy::Description)->UseManualTime()

KIT_SPEED_ROWS(0, strlen64);
KIT_SPEED_ROWS(1, wordcopy64);
KIT_SPEED_ROWS(2, jal_loop64);
KIT_SPEED_ROWS(3, kernel_calls64);

} // namespace
