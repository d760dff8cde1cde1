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
// the dispatch loop, the scheduler, the devices' service), the guest instructions run (the
// translated blocks begun and the instructions interpreted; passes counted without running
// are not among them) and the host nanoseconds per guest instruction. The speeds are those of a run with
// the shares' clock off, as the program runs (the clock is read at every change of share,
// some million times a second in the boot, which would slow the run it measures by up to a
// quarter); the shares are those of a second run, the same, with the clock on. The busiest
// stretch is the one
// with the lowest speed among those of at least kBusiestLeastFields fields. A stretch the
// game does not open within the fields the one before may take ends the run there: the
// report names the stretch the run ended in.
//
// BENCH_GAME_DIGESTS=FILE writes a digest of guest RAM, VRAM and the SPU output at every frame
// end of the run, BENCH_GAME_DIGESTS_CHECK=FILE holds the run's against another build's file
// (the report says whether every frame end is equal, or the first that is not).
//
// BENCH_GAME_PLAY_FIELDS sets the most fields the play stretch runs (default 2400); the run
// ends sooner, once the play script has the player in play in the stage's second part.
// BENCH_GAME_ONE_RUN=1 leaves out the run with the shares' clock (under a profiler);
// BENCH_GAME_CALLGRIND_STRETCH=NAME counts instructions under callgrind (started with
// --instr-atstart=no) only while the stretch NAME runs.
#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define DZ_BENCH_CALLGRIND 1
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/kit/translated_kit_base.h"
#include "runtime/machine/memory.h"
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
    u64 instructions = 0;  // guest instructions run (translated blocks begun, interpreted)
    uint64_t ticks[kHostShareCount] = {};
    bool reached = false;
};

struct Mark {
    u32 frame = 0;
    int64_t ns = 0;
    u64 instructions = 0;
    uint64_t ticks[kHostShareCount] = {};
};

Mark mark(u32 frame)
{
    Mark m;
    m.frame = frame;
    m.ns = host_mono_ns();
    m.instructions = g_psx_translated_instructions + g_dirty_ram_insns_run;
    for (int i = 0; i < kHostShareCount; ++i)
        m.ticks[i] = host_share_ticks(static_cast<HostShare>(i));
    return m;
}

void add(Taken& t, const Mark& from, const Mark& to)
{
    t.frames += to.frame - from.frame;
    t.ns += to.ns - from.ns;
    t.instructions += to.instructions - from.instructions;
    for (int i = 0; i < kHostShareCount; ++i)
        t.ticks[i] += to.ticks[i] - from.ticks[i];
}

double speed_of(const Taken& t)
{
    return t.ns > 0 ? (t.frames / kFieldsPerSecond) / (t.ns * 1e-9) : 0.0;
}

double ns_per_instruction(const Taken& t)
{
    return t.instructions != 0 ? static_cast<double>(t.ns) / static_cast<double>(t.instructions) : 0.0;
}

double share_of(const Taken& t, HostShare s)
{
    uint64_t total = 0;
    for (uint64_t v : t.ticks)
        total += v;
    return total != 0 ? 100.0 * static_cast<double>(t.ticks[static_cast<int>(s)]) / static_cast<double>(total) : 0.0;
}

// ---- Field digests ----
// Two builds' runs are held equal field by field: BENCH_GAME_DIGESTS=FILE writes, for every
// frame end of the run with the shares' clock off, the field's number and a digest of guest RAM
// with the scratchpad, of VRAM and of the SPU output rendered in that field;
// BENCH_GAME_DIGESTS_CHECK=FILE compares the run's with such a file (another build's), and the
// report names the first field that differs and in what.

// 64-bit digest of `bytes` (a multiple of 8) in four lanes, so that hashing 3 MB a field takes
// a fraction of a millisecond.
u64 digest_of(const void* data, size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    u64 lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32)
        for (int k = 0; k < 4; ++k) {
            u64 w;
            std::memcpy(&w, p + i + 8 * k, 8);
            lane[k] = (lane[k] ^ w) * 0x9E3779B97F4A7C15ull;
            lane[k] ^= lane[k] >> 29;
        }
    u64 h = bytes;
    for (; i < bytes; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    for (u64 l : lane)
        h = (h ^ l) * 0x9E3779B97F4A7C15ull + (h >> 31);
    return h;
}

struct FieldDigest {
    u32 field = 0;
    u64 ram = 0, vram = 0, spu = 0;
    bool operator==(const FieldDigest&) const = default;
};

FieldDigest field_digest(u32 field, const std::vector<i16>& audio, size_t& audio_seen)
{
    FieldDigest d;
    d.field = field;
    d.ram = digest_of(g_psx_memory.ram, sizeof g_psx_memory.ram) ^
            digest_of(g_psx_memory.scratchpad, sizeof g_psx_memory.scratchpad) * 3;
    d.vram = digest_of(gpu_get_vram_ptr(), gpu_get_vram_bytes());
    d.spu = digest_of(audio.data() + audio_seen, (audio.size() - audio_seen) * sizeof(i16));
    audio_seen = audio.size();
    return d;
}

std::vector<FieldDigest> read_digests(const char* path)
{
    std::vector<FieldDigest> out;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(std::string("BENCH_GAME_DIGESTS_CHECK: cannot read ") + path);
    FieldDigest d;
    while (in >> d.field >> std::hex >> d.ram >> d.vram >> d.spu >> std::dec)
        out.push_back(d);
    return out;
}

void write_digests(const char* path, const std::vector<FieldDigest>& digests)
{
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        throw std::runtime_error(std::string("BENCH_GAME_DIGESTS: cannot write ") + path);
    for (const FieldDigest& d : digests)
        std::fprintf(f, "%u %016llx %016llx %016llx\n", d.field, static_cast<unsigned long long>(d.ram),
                     static_cast<unsigned long long>(d.vram), static_cast<unsigned long long>(d.spu));
    std::fclose(f);
}

// The comparison's line of the report: every field equal, or the first that is not.
std::string compare_digests(const std::vector<FieldDigest>& run, const std::vector<FieldDigest>& expected)
{
    const size_t n = std::min(run.size(), expected.size());
    for (size_t i = 0; i < n; ++i)
        if (!(run[i] == expected[i])) {
            const FieldDigest& a = run[i];
            const FieldDigest& b = expected[i];
            std::string what = a.field != b.field ? "the field count" : "";
            if (a.ram != b.ram)
                what += what.empty() ? "guest RAM" : ", guest RAM";
            if (a.vram != b.vram)
                what += what.empty() ? "VRAM" : ", VRAM";
            if (a.spu != b.spu)
                what += what.empty() ? "the SPU output" : ", the SPU output";
            return "digests differ at frame end " + std::to_string(i + 1) + " (field " + std::to_string(a.field) +
                   "): " + what;
        }
    if (run.size() != expected.size())
        return "digests: " + std::to_string(n) + " frame ends equal, but this run has " + std::to_string(run.size()) +
               " and the file " + std::to_string(expected.size());
    return "digests: all " + std::to_string(n) + " frame ends equal";
}

// ---- One stretch under callgrind ----
// BENCH_GAME_CALLGRIND_STRETCH=NAME, with the run under `valgrind --tool=callgrind
// --instr-atstart=no`: instructions are counted only while that stretch runs (a no-op
// outside valgrind, and where the build has no valgrind headers).
const char* profiled_stretch()
{
    const char* v = std::getenv("BENCH_GAME_CALLGRIND_STRETCH");
    return v != nullptr && *v != '\0' ? v : nullptr;
}

void profile_stretch(const char* opened, const char* closed)
{
#ifdef DZ_BENCH_CALLGRIND
    const char* wanted = profiled_stretch();
    if (wanted == nullptr)
        return;
    if (closed != nullptr && std::strcmp(closed, wanted) == 0)
        CALLGRIND_STOP_INSTRUMENTATION;
    if (opened != nullptr && std::strcmp(opened, wanted) == 0)
        CALLGRIND_START_INSTRUMENTATION;
#else
    (void)opened;
    (void)closed;
#endif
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
    std::vector<FieldDigest> digests;  // by frame end, when asked for
};

// `shares`: the shares' clock runs (else their ticks stay 0); `digests`: every frame end's
// digest is taken.
Run run_game(const BenchDisc& disc, bool intro_skipped, bool shares, bool digests)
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
    size_t audio_seen = 0;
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
            if (!shares)
                profile_stretch(list[current].name, list[current - 1].name);
        }
        if (frame - opened.frame >= list[current].most_fields)
            w.stop();
        if (digests)
            run.digests.push_back(field_digest(frame, w.spu.audio(), audio_seen));
    });
    if (shares)
        host_shares_start();
    opened = mark(0);
    const Mark start = opened;
    if (!shares)
        profile_stretch(list[0].name, nullptr);
    run.end = w.run_until(Modes{-100, -100, -100}, budget);
    if (!shares)
        profile_stretch(nullptr, list[current].name);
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
    std::printf("%-13s %7s %9s %8s %12s %8s", "stretch", "fields", "host_ms", "speed_x", "guest_minsn", "ns_insn");
    for (int i = 0; i < kHostShareCount; ++i)
        std::printf(" %11s%%", host_share_name(static_cast<HostShare>(i)));
    std::printf("\n");
    auto row = [](const char* name, const Taken& t) {
        std::printf("%-13s %7u %9.1f %8.1f %12.2f %8.2f", name, t.frames, t.ns * 1e-6, speed_of(t),
                    static_cast<double>(t.instructions) * 1e-6, ns_per_instruction(t));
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
    const char* digests_out = std::getenv("BENCH_GAME_DIGESTS");
    const char* digests_check = std::getenv("BENCH_GAME_DIGESTS_CHECK");
    const bool want_digests = (digests_out != nullptr && *digests_out != '\0') ||
                              (digests_check != nullptr && *digests_check != '\0');
    // Under a profiler one run is enough (the shares then read 0).
    const char* one = std::getenv("BENCH_GAME_ONE_RUN");
    const bool one_run = one != nullptr && *one != '\0' && *one != '0';
    Run run, timed;
    for (auto _ : state) {
        run = run_game(disc, state.range(0) != 0, false, want_digests);
        state.SetIterationTime(static_cast<double>(run.whole.ns) * 1e-9);
        state.PauseTiming();
        if (one_run)
            timed = run;
        else
            timed = run_game(disc, state.range(0) != 0, true, false);
        state.ResumeTiming();
    }
    take_shares(run, timed);
    report(run, timed);
    if (digests_out != nullptr && *digests_out != '\0')
        write_digests(digests_out, run.digests);
    if (digests_check != nullptr && *digests_check != '\0') {
        const std::string verdict = compare_digests(run.digests, read_digests(digests_check));
        std::printf("%s\n", verdict.c_str());
        state.counters["digests_equal"] = verdict.rfind("digests: all", 0) == 0 ? 1 : 0;
    }
    const std::vector<Stretch>& list = stretches();
    // The busiest stretch: the lowest speed.
    size_t busiest = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const Taken& t = run.taken[i];
        if (!t.reached || t.frames == 0)
            continue;
        state.counters[counter_name(list[i].name, "x")] = speed_of(t);
        state.counters[counter_name(list[i].name, "ns_insn")] = ns_per_instruction(t);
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
