// The whole game headless on the synthetic game disc, against real time: the machine booted
// from the disc through the translated BIOS (intro_skip:1 with the intro skipped, as a
// player's machine does; intro_skip:0 with the intro shell run whole, as part of the boot;
// disc:0 the ISO, disc:2 the CHD) into the translated game, then run field after field with
// scripted pad input through the pad model, the SPU rendering its output as the program's
// audio pump renders it. Nothing is stood in for the game: its vertical-sync wait, its CD
// waits, its movies and its task slots run as the game runs them, with the disc's code
// modules interpreted.
//
// The run is cut into stretches, each opened by the first run of a game routine (the table
// in stretches(): boot, start-up, frame loop, the start-up movie, the scene movie, logo,
// title, stage select, stage load, play). For the whole run and for each stretch it reports
// the speed as a multiple of real time (the console's 60 fields a second), and the share of
// host time in the game's translated code, the BIOS's, the interpreter, the GPU and the SPU
// (runtime/machine/host_shares.h; "machine" is the rest: the dispatch loop, the scheduler,
// the devices' service). The busiest stretch is the one with the lowest speed among those of
// at least kBusiestLeastFields fields. A stretch the game does not open within the fields the
// one before may take ends the run there: the report names the stretch the run ended in.
//
// BENCH_GAME_PLAY_FIELDS sets the fields the play stretch runs (default 1200).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/platform/host_time.h"
#include "runtime/sio/pad.h"
#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/game_machine.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/scene_addresses.h"

namespace {

using namespace gametest;

constexpr double kFieldsPerSecond = 60.0;
// The busiest stretch is chosen among those of at least half a second of fields (a stretch of
// a field or two says little of a speed).
constexpr u32 kBusiestLeastFields = 30;

// ---- The disc ----

// The synthetic game disc (tests/translated_game/game_disc.h), made in `dir`, and the image its
// executable carries, which the machine registers as the reference text. `kind` 0 boots the
// ISO, 1 the cue sheet with its raw bin, 2 the CHD.
struct BenchDisc {
    GameImage image;
    std::filesystem::path path;
};

BenchDisc bench_disc(const std::filesystem::path& dir, int kind)
{
    const GameDisc disc = build_game_disc(dir);
    PS1::ISOReader reader;
    if (!reader.Open(disc.iso.string()))
        throw std::runtime_error("the game disc does not open: " + reader.OpenError());
    const u64 size = reader.GetFileSize(kGameExeName);
    std::string exe(size, '\0');
    if (reader.ReadFile(kGameExeName, reinterpret_cast<u8*>(exe.data()), size) != size)
        throw std::runtime_error("the game disc's executable does not read");
    return {game_image_of_exe(exe), kind == 0 ? disc.iso : kind == 1 ? disc.cue : disc.chd};
}

// Every field until the game's start-up has run: the kernel inspects the code behind the
// start-up's call of B0:56h, and the image holds filler there, no code its patch table
// knows; the word the harness's own game start sets lets such a caller go on (GameMachine).
// The kernel's set-up clears it early in the boot.
void before_the_start_up(GameMachine& g)
{
    g.put_word(virezazi::kLetUnknownPass, 1);
}

// ---- The pad scripts: the buttons held in a stretch's frame (0 its first), active high ----

u16 no_buttons(u32)
{
    return 0;
}

// A button pressed for two frames every `period`, from the stretch's frame `period`.
template <u16 kButton, u32 kPeriod>
u16 taps(u32 frame)
{
    return frame >= kPeriod && frame % kPeriod < 2 ? kButton : 0;
}

// Walking right, jumping now and then (held a while), shooting more often.
u16 play_buttons(u32 frame)
{
    u16 held = PAD_BTN_RIGHT;
    if (frame % 45 < 12)
        held |= PAD_BTN_CROSS;
    if (frame % 20 < 2)
        held |= PAD_BTN_SQUARE;
    return held;
}

// ---- The stretches ----

struct Stretch {
    const char* name;
    u32 opened_by;   // the routine whose first run opens it (0: the run's start)
    u32 most_frames;  // before the next stretch must open (the last: the frames it runs)
    u16 (*pad)(u32 frame);
};

u32 play_fields()
{
    if (const char* v = std::getenv("BENCH_GAME_PLAY_FIELDS")) {
        const long n = std::strtol(v, nullptr, 10);
        if (n > 0)
            return static_cast<u32>(n);
    }
    return 1200;
}

// In the order the game reaches them; a later stage's stretch is a row more.
const std::vector<Stretch>& stretches()
{
    static const std::vector<Stretch> kStretches = {
        {"boot", 0, 600, no_buttons},
        {"start-up", game::kProgramStart, 600, no_buttons},
        // Main's frame loop serving the task slots, before the root task's movie.
        {"frame loop", game::kGpuSyncFront, 600, no_buttons},
        // The root task's movie, started from the disc in slot 0's first turn.
        {"start-up movie", game::kStartupMovie, 1200, no_buttons},
        {"scene movie", game::kSceneMovieStep, 1200, taps<PAD_BTN_START, 60>},
        {"logo", game::kLogoScene, 900, no_buttons},
        {"title", game::kTitleSetup, 1800, taps<PAD_BTN_START, 60>},
        {"stage select", game::kStageSelectEntry, 900, taps<PAD_BTN_CROSS, 40>},
        {"stage load", game::kStageStart, 1200, no_buttons},
        {"play", game::kStagePlayScene, play_fields(), play_buttons},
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

// ---- The SPU's output, rendered as the program's pump renders it ----

struct AudioPump {
    u64 last = 0;
    u64 frames = 0;
    int peak = 0;
    i16 buffer[2 * 2048] = {};
};
AudioPump s_audio;

void pump_audio()
{
    const u64 now = psx_get_cycle_count();
    if (now < s_audio.last)
        s_audio.last = now;  // the clock went back (a reset): start again from here
    u64 frames = (now - s_audio.last) / 768;
    s_audio.last += frames * 768;
    while (frames > 0) {
        const i32 n = static_cast<i32>(std::min<u64>(frames, 2048));
        spu_render(s_audio.buffer, n);
        for (i32 i = 0; i < 2 * n; ++i)
            s_audio.peak = std::max(s_audio.peak, std::abs(static_cast<int>(s_audio.buffer[i])));
        s_audio.frames += static_cast<u64>(n);
        frames -= static_cast<u64>(n);
    }
}

// ---- The run ----

struct Run {
    std::vector<Taken> taken;
    Taken whole;
    End end = End::Left;
    size_t last_opened = 0;
    bool finished = false;  // the last stretch ran its frames
};

Run run_game(const BenchDisc& disc, bool intro_skipped)
{
    const std::vector<Stretch>& list = stretches();
    Run run;
    run.taken.resize(list.size());
    GameMachine g(disc.image, BootDisc{disc.path});
    if (!intro_skipped) {
        // The BIOS's intro shell runs whole before the disc's executable is started.
        psx_bios_hle_configure(0, 0);
        g.m.intercept_bios_calls = false;
    }
    std::vector<u32> openers;
    for (const Stretch& s : list)
        if (s.opened_by != 0)
            openers.push_back(s.opened_by);
    g.m.log_only(openers);
    sio_set_pad_connected(0, 1);
    sio_set_pad_state(PAD_BUTTONS_RELEASED);
    s_audio = AudioPump{};
    s_audio.last = psx_get_cycle_count();
    psx_set_midframe_audio_pump(pump_audio);

    u32 budget = 0;
    for (const Stretch& s : list)
        budget += s.most_frames;
    size_t current = 0;
    Mark opened;
    run.taken[0].reached = true;
    g.m.on_vblank = [&](u32 frames) {
        const HostShareScope share(HostShare::machine);
        // The stretches whose routine has run since the last field open now (the later of
        // two opened in one field takes it).
        while (current + 1 < list.size() && !g.m.calls_to(list[current + 1].opened_by).empty()) {
            const Mark now = mark(frames);
            add(run.taken[current], opened, now);
            opened = now;
            ++current;
            run.taken[current].reached = true;
        }
        const u32 in_stretch = frames - opened.frame;
        if (current <= 1)
            before_the_start_up(g);
        if (in_stretch >= list[current].most_frames) {
            run.finished = current + 1 == list.size();
            g.m.stop();
        }
        sio_set_pad_state(static_cast<u16>(~list[current].pad(in_stretch)));
    };
    host_shares_start();
    opened = mark(0);
    const Mark start = opened;
    run.end = g.boot(budget);
    const Mark end = mark(g.m.frames_run());
    host_shares_stop();
    psx_set_midframe_audio_pump(nullptr);
    g.m.on_vblank = nullptr;
    psx_bios_hle_configure(0, 0);
    add(run.taken[current], opened, end);
    add(run.whole, start, end);
    run.last_opened = current;
    return run;
}

std::string counter_name(const char* stretch, const char* what)
{
    std::string name;
    for (const char* c = stretch; *c != '\0'; ++c)
        name += *c == ' ' || *c == '-' ? '_' : *c;
    return name + "_" + what;
}

void report(const Run& run)
{
    const std::vector<Stretch>& list = stretches();
    std::printf("%-15s %7s %9s %8s", "stretch", "fields", "host_ms", "speed_x");
    for (int i = 0; i < kHostShareCount; ++i)
        std::printf(" %11s%%", host_share_name(static_cast<HostShare>(i)));
    std::printf("\n");
    auto row = [](const char* name, const Taken& t) {
        std::printf("%-15s %7u %9.1f %8.1f", name, t.frames, t.ns * 1e-6, speed_of(t));
        for (int i = 0; i < kHostShareCount; ++i)
            std::printf(" %12.1f", share_of(t, static_cast<HostShare>(i)));
        std::printf("\n");
    };
    // (A stretch whose next one opened in the same field has none of its own.)
    for (size_t i = 0; i < list.size(); ++i)
        if (run.taken[i].reached && run.taken[i].frames != 0)
            row(list[i].name, run.taken[i]);
    row("whole run", run.whole);
    std::printf("ended in \"%s\" (%s)%s; SPU frames rendered %llu, peak %d\n", list[run.last_opened].name,
                biostest::to_string(run.end), run.finished ? ", its fields all run" : ", before its fields were run",
                static_cast<unsigned long long>(s_audio.frames), s_audio.peak);
}

void BM_WholeGame(benchmark::State& state)
{
    test_support::TempDir tmp;
    const BenchDisc disc = bench_disc(tmp.path(), static_cast<int>(state.range(1)));
    Run run;
    for (auto _ : state) {
        run = run_game(disc, state.range(0) != 0);
        state.SetIterationTime(static_cast<double>(run.whole.ns) * 1e-9);
    }
    report(run);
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
