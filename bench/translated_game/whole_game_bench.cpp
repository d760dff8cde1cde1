// The whole game headless on the synthetic game disc, against real time: the machine booted
// from the disc through the translated BIOS (intro_skip:1 with the intro skipped, as a
// player's machine does; intro_skip:0 with the intro shell run whole, as part of the boot;
// disc:0 the ISO, disc:2 the CHD) into the translated game, then run field after field with
// the pad alone as the whole-game tests drive it (tests/translated_game/whole_game_run.h:
// Start on the title's wait and on the menu, then the stage's play through the enemy, the
// pickup, a lost life and the restart point to the cleared part and the second part), the
// SPU rendering its output every field as the program's audio pump does. Nothing is stood in
// for the game: its vertical-sync wait, its CD waits, its movies and its task slots run as
// the game runs them, with the disc's code modules interpreted; the machine's stores take
// their own path (nothing watches them), no routine is watched, and once the game's main has
// run the harness is out of the dispatch loop, which then asks only the core's own BIOS call
// interception, as the program's machine does.
//
// The run is cut into stretches, each opened by the first run of a game routine or by the
// first field with the scene bytes it names (the table in stretches(): boot, start-up, main
// with the movies, title, menu, new game, stage load, play). For the whole run and for each
// stretch it reports the speed as a multiple of real time (the console's 60 fields a
// second), and the share of host time in the game's translated code, the BIOS's, the
// interpreter, the GPU and the SPU (runtime/machine/host_shares.h; "machine" is the rest:
// the dispatch loop, the scheduler, the devices' service). The speeds are those of a run with
// the shares' clock off, as the program runs (the clock is read at every change of share,
// some million times a second in the boot, which would slow the run it measures by up to a
// quarter); the shares are those of a second run, the same, with the clock on. The busiest
// stretch is the one
// with the lowest speed among those of at least kBusiestLeastFields fields. A stretch the
// game does not open within the fields the one before may take ends the run there: the
// report names the stretch the run ended in.
//
// BENCH_GAME_PLAY_FIELDS sets the most fields the play stretch runs (default 2400); the run
// ends sooner, once the play script has the player in play in the stage's second part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/host_shares.h"
#include "runtime/platform/host_time.h"
#include "runtime/sio/pad.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/whole_game_run.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/program_start_addresses.h"

namespace {

using namespace gametest;

constexpr double kFieldsPerSecond = 60.0;
// The busiest stretch is chosen among those of at least half a second of fields (a stretch of
// a field or two says little of a speed).
constexpr u32 kBusiestLeastFields = 30;

// ---- The disc ----

// The synthetic game disc (tests/translated_game/game_disc.h), made in `dir`; `kind` 0 boots
// the ISO, 1 the cue sheet with its raw bin, 2 the CHD.
struct BenchDisc {
    GameDisc disc;
    std::filesystem::path boot;
};

BenchDisc bench_disc(const std::filesystem::path& dir, int kind)
{
    const GameDisc disc = build_game_disc(dir);
    return {disc, kind == 0 ? disc.iso : kind == 1 ? disc.cue : disc.chd};
}

// ---- The stretches ----

struct Stretch {
    const char* name;
    u32 opened_by;    // the routine whose first run opens it (0: its scene bytes do)
    Modes at;         // the scene bytes of its first field (with opened_by 0)
    u32 most_fields;  // before the next stretch must open (the last: the most it runs)
};

u32 play_fields()
{
    if (const char* v = std::getenv("BENCH_GAME_PLAY_FIELDS")) {
        const long n = std::strtol(v, nullptr, 10);
        if (n > 0)
            return static_cast<u32>(n);
    }
    return 2400;
}

// In the order the game reaches them (the first is open from the run's start).
const std::vector<Stretch>& stretches()
{
    static const std::vector<Stretch> kStretches = {
        {"boot", 0, {}, 900},
        {"start-up", game::kProgramStart, {}, 600},
        // Main's frame loop serving the task slots: the start-up movie and the scene movie.
        {"main, movies", game::kGameMain, {}, 3000},
        {"title", 0, modes::kTitleSetup, 1800},
        {"menu", 0, modes::kMenu, 900},
        {"new game", 0, modes::kHandover, 900},
        {"stage load", 0, modes::kStageStartScene, 900},
        {"play", 0, modes::kPlay, play_fields()},
    };
    return kStretches;
}

// What a stretch took.
struct Taken {
    u32 frames = 0;
    int64_t ns = 0;
    uint64_t ticks[kHostShareCount] = {};
    bool reached = false;
};

struct Mark {
    u32 frame = 0;
    int64_t ns = 0;
    uint64_t ticks[kHostShareCount] = {};
};

Mark mark(u32 frame)
{
    Mark m;
    m.frame = frame;
    m.ns = host_mono_ns();
    for (int i = 0; i < kHostShareCount; ++i)
        m.ticks[i] = host_share_ticks(static_cast<HostShare>(i));
    return m;
}

void add(Taken& t, const Mark& from, const Mark& to)
{
    t.frames += to.frame - from.frame;
    t.ns += to.ns - from.ns;
    for (int i = 0; i < kHostShareCount; ++i)
        t.ticks[i] += to.ticks[i] - from.ticks[i];
}

double speed_of(const Taken& t)
{
    return t.ns > 0 ? (t.frames / kFieldsPerSecond) / (t.ns * 1e-9) : 0.0;
}

double share_of(const Taken& t, HostShare s)
{
    uint64_t total = 0;
    for (uint64_t v : t.ticks)
        total += v;
    return total != 0 ? 100.0 * static_cast<double>(t.ticks[static_cast<int>(s)]) / static_cast<double>(total) : 0.0;
}

// ---- The run ----

struct Run {
    std::vector<Taken> taken;
    Taken whole;
    End end = End::Left;
    size_t last_opened = 0;
    bool finished = false;  // the play script reached the stage's second part
    size_t audio = 0;       // samples the SPU rendered
    int peak = 0;
};

// `shares`: the shares' clock runs (else their ticks stay 0).
Run run_game(const BenchDisc& disc, bool intro_skipped, bool shares)
{
    const std::vector<Stretch>& list = stretches();
    Run run;
    run.taken.resize(list.size());
    WholeGameRun w(intro_skipped, disc.disc, disc.boot, false);
    // Start on the title's wait; on the menu's first item once it has stood there for a few
    // frames with nothing held (a frame ends at a blank here, so the menu can come up in the
    // frame the first press lets go).
    w.press_at(modes::kTitleWait, PAD_BTN_START);
    u32 menu_frames = 0;
    std::vector<PlaySeen> play;
    play_stage(w, play, [&] {
        run.finished = true;
        w.stop();
    });
    u32 budget = 0;
    for (const Stretch& s : list)
        budget += s.most_fields;
    size_t current = 0;
    Mark opened;
    run.taken[0].reached = true;
    w.each_frame([&](u32) {
        const HostShareScope share(HostShare::machine);
        if (w.modes() == modes::kMenuRaised && ++menu_frames == 4)
            w.press_at(modes::kMenuRaised, PAD_BTN_START);
        const u32 frame = w.g.m.frames_run();  // fields, the game's frames apart
        // The stretches whose routine has run or whose scene bytes have come open now (the
        // later of two opened in one field takes it).
        while (current + 1 < list.size()) {
            const Stretch& next = list[current + 1];
            if (next.opened_by != 0 ? w.g.m.calls_to(next.opened_by).empty() : !(w.modes() == next.at))
                break;
            const Mark now = mark(frame);
            add(run.taken[current], opened, now);
            opened = now;
            ++current;
            run.taken[current].reached = true;
        }
        if (frame - opened.frame >= list[current].most_fields)
            w.stop();
    });
    if (shares)
        host_shares_start();
    opened = mark(0);
    const Mark start = opened;
    run.end = w.run_until(Modes{-100, -100, -100}, budget);
    const Mark end = mark(w.g.m.frames_run());
    host_shares_stop();
    psx_bios_hle_configure(0, 0);
    add(run.taken[current], opened, end);
    add(run.whole, start, end);
    run.last_opened = current;
    run.audio = w.spu.audio().size();
    for (i16 v : w.spu.audio())
        run.peak = std::max(run.peak, std::abs(static_cast<int>(v)));
    return run;
}

std::string counter_name(const char* stretch, const char* what)
{
    std::string name;
    for (const char* c = stretch; *c != '\0'; ++c)
        if (*c != ',')
            name += *c == ' ' || *c == '-' ? '_' : *c;
    return name + "_" + what;
}

// The run's speeds with the shares of `timed`, the same run made with the shares' clock on.
void take_shares(Run& run, const Run& timed)
{
    for (size_t i = 0; i < run.taken.size() && i < timed.taken.size(); ++i)
        std::copy(std::begin(timed.taken[i].ticks), std::end(timed.taken[i].ticks), run.taken[i].ticks);
    std::copy(std::begin(timed.whole.ticks), std::end(timed.whole.ticks), run.whole.ticks);
}

void report(const Run& run, const Run& timed)
{
    const std::vector<Stretch>& list = stretches();
    std::printf("%-13s %7s %9s %8s", "stretch", "fields", "host_ms", "speed_x");
    for (int i = 0; i < kHostShareCount; ++i)
        std::printf(" %11s%%", host_share_name(static_cast<HostShare>(i)));
    std::printf("\n");
    auto row = [](const char* name, const Taken& t) {
        std::printf("%-13s %7u %9.1f %8.1f", name, t.frames, t.ns * 1e-6, speed_of(t));
        for (int i = 0; i < kHostShareCount; ++i)
            std::printf(" %12.1f", share_of(t, static_cast<HostShare>(i)));
        std::printf("\n");
    };
    // (A stretch whose next one opened in the same field has none of its own.)
    for (size_t i = 0; i < list.size(); ++i)
        if (run.taken[i].reached && run.taken[i].frames != 0)
            row(list[i].name, run.taken[i]);
    row("whole run", run.whole);
    // (The run's own stop reads as a double's: it is the play script's end or a stretch's
    // fields run out.)
    std::printf("ended in \"%s\": %s; SPU samples rendered %zu, peak %d\n", list[run.last_opened].name,
                run.finished                ? "the play script had the player in play in the stage's second part"
                : run.end == End::Stopped ? "its stretch ran out of fields"
                                          : biostest::to_string(run.end),
                run.audio, run.peak);
    // (The two runs are one machine's: a stretch that took other fields in the timed run says
    // so.)
    for (size_t i = 0; i < list.size(); ++i)
        if (run.taken[i].frames != timed.taken[i].frames)
            std::printf("the run with the shares' clock had %u fields in \"%s\"\n", timed.taken[i].frames, list[i].name);
}

void BM_WholeGame(benchmark::State& state)
{
    test_support::TempDir tmp;
    const BenchDisc disc = bench_disc(tmp.path(), static_cast<int>(state.range(1)));
    Run run, timed;
    for (auto _ : state) {
        run = run_game(disc, state.range(0) != 0, false);
        state.SetIterationTime(static_cast<double>(run.whole.ns) * 1e-9);
        state.PauseTiming();
        timed = run_game(disc, state.range(0) != 0, true);
        state.ResumeTiming();
    }
    take_shares(run, timed);
    report(run, timed);
    const std::vector<Stretch>& list = stretches();
    // The busiest stretch: the lowest speed.
    size_t busiest = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const Taken& t = run.taken[i];
        if (!t.reached || t.frames == 0)
            continue;
        state.counters[counter_name(list[i].name, "x")] = speed_of(t);
        if (t.frames < kBusiestLeastFields)
            continue;
        if (busiest == list.size() || speed_of(t) < speed_of(run.taken[busiest]))
            busiest = i;
    }
    state.counters["whole_x"] = speed_of(run.whole);
    state.counters["fields"] = run.whole.frames;
    state.counters["stretches_reached"] = static_cast<double>(run.last_opened + 1);
    for (int i = 0; i < kHostShareCount; ++i) {
        const HostShare s = static_cast<HostShare>(i);
        state.counters[std::string(host_share_name(s)) + "_pct"] = share_of(run.whole, s);
    }
    if (busiest < list.size()) {
        state.counters["busiest_x"] = speed_of(run.taken[busiest]);
        state.SetLabel(std::string("busiest: ") + list[busiest].name + ", ended in " + list[run.last_opened].name);
        std::printf("busiest stretch: \"%s\" at %.1fx real time (target 30x)\n", list[busiest].name,
                    speed_of(run.taken[busiest]));
    }
}
BENCHMARK(BM_WholeGame)
    ->ArgNames({"intro_skip", "disc"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
