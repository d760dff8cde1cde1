// The whole machine against real time: each case runs headless for 600 fields (vertical
// blanks) through the scheduler, the dispatch loop and every device, and reports
// x_real_time, the guest seconds it ran per host second (CPU time).
//   - istat_poll: a mipsel-built guest that waits for each vertical blank by reading I_STAT
//     in a loop (interrupts off), acknowledging it and counting the field;
//   - ram_poll: the same loop reading a RAM word that nothing sets;
//   - low_bits_poll (machine_poll.c built with LOW_BITS_COUNT): the poll of I_STAT (ram:0) or
//     of a RAM word that nothing sets (ram:1) counting its passes on from wait to wait and
//     giving up when the count's low 16 bits come round to 0, a pass the compiler lays over
//     two blocks with the count moved in a branch's delay slot;
//   - counted waits (counted_waits.c, the waits of the translated BIOS's tests): the I_STAT
//     poll with a pass count in a register, leaving on the blank or every 65,536 passes
//     (istat_count); the same on a RAM word that nothing sets (ram_count); the bounded wait
//     of a game's vertical-sync routine, interrupts on, the blank's handler advancing a RAM
//     counter and the waiter counting down 32,768 polls in its stack frame (frame_count);
//   - gpu_list: a guest that waits for each blank on I_STAT and then sends a linked list of
//     256 flat triangles by DMA channel 2 to the GPU (software renderer); gpu_list_counted:
//     the same with the wait of istat_count (gpu_list_counted); gpu_list_low_bits: the same
//     with the wait of low_bits_poll on I_STAT;
//   - intro_shell: the translated BIOS booted from the reset vector on the tests' bootable
//     synthetic image, with an xorriso disc that holds no boot file, so that the intro shell
//     keeps running (its frames on the GPU model, its music on the SPU model);
//   - translated_vsync: the translated game's vertical-sync routine waiting for the next blank
//     (mode 0), called once a field by the main loop of counted_waits.c, on the game harness
//     with the interrupt manager and its vertical-blank layer installed and the words of the
//     routine's poll loop in the game image, as the game's own text holds its loop;
//   - translated_wait (guest/translated_waits.s, translated in translated_waits_routines.cpp,
//     its words in the game image), called once a field by the same main loop: a wait whose
//     every pass calls a routine for the blank count and counts itself in a RAM word, as the
//     game's CD command waits do (shape 0, the interrupt manager installed); an I_STAT poll
//     with its passes counted in a register (shape 1, interrupts off); the same poll behind a
//     read of GPUSTAT's ready bit (shape 2).
// Each row runs twice: as the machine's own hooks stand, and (program_hooks/...) with the
// program's start-up hooks of the diagnostics installed, whose recorder sees every dispatch,
// as the program runs.
// The guests run interpreted, as code the machine holds no translation for. The machine's
// construction and the disc's making are not timed, nor is anything recorded per dispatch.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/kit/loop_passes.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/wait_passes.h"
#include "runtime/diag/trace/diag_install.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "bench/translated_bios/translated_waits.h"
#include "guest/bench_translated_waits.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/bootable_image.h"
#include "tests/translated_game/game_machine.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace biostest;

constexpr double kGuestHz = 33868800.0;
constexpr u32 kDefaultFields = 600;

// The fields each case runs: 600, or BENCH_MACHINE_FIELDS when set (shorter runs for a
// profiler, which runs the machine some fifty times slower).
u32 fields_to_run()
{
    static const u32 fields = [] {
        const char* text = std::getenv("BENCH_MACHINE_FIELDS");
        const unsigned long n = text != nullptr ? std::strtoul(text, nullptr, 10) : 0;
        return n >= 3 && n <= 100000 ? static_cast<u32>(n) : kDefaultFields;
    }();
    return fields;
}
constexpr u32 kIStat = 0x1F801070;
constexpr u32 kRegGp = 28;

struct Guest {
    std::string exe;
    std::string symbols;
    u32 pc = 0, gp = 0, sp = 0;

    u32 symbol(const std::string& wanted) const
    {
        std::istringstream in(symbols);
        std::string value, kind, name;
        while (in >> value >> kind >> name)
            if (name == wanted)
                return static_cast<u32>(std::stoul(value, nullptr, 16));
        return 0;
    }
};

u32 le32(const std::string& b, size_t at)
{
    u32 v = 0;
    for (u32 i = 0; i < 4; ++i)
        v |= u32(u8(b[at + i])) << (8 * i);
    return v;
}

Guest load_guest(const std::string& name)
{
    const auto exe = test_support::read_file(test_support::guest_dir() / (name + ".exe"));
    const auto sym = test_support::read_file(test_support::guest_dir() / (name + ".sym"));
    Guest g;
    g.exe.assign(exe.begin(), exe.end());
    g.symbols.assign(sym.begin(), sym.end());
    if (g.exe.size() < 2048)
        return g;
    g.pc = le32(g.exe, 0x10);
    g.gp = le32(g.exe, 0x14);
    g.sp = le32(g.exe, 0x30) != 0 ? le32(g.exe, 0x30) : 0x801FFFF0;
    return g;
}

// A guest program in RAM at its load address, with the registers its start needs.
void load_program(BiosMachine& m, const Guest& g)
{
    const u32 text = le32(g.exe, 0x18), size = le32(g.exe, 0x1C);
    std::memcpy(&g_psx_memory.ram[text & kRamMask], g.exe.data() + 2048, size);
    m.r[kRegGp] = g.gp;
    m.r[kRegSp] = g.sp;
}

// The same with interrupts off and masked.
void place_guest(BiosMachine& m, const Guest& g)
{
    load_program(m, g);
    m.ctx->cop0[kCop0Sr] = 0;
    i_mask = 0;
}

void report(benchmark::State& state, double guest_cycles)
{
    state.counters["x_real_time"] = benchmark::Counter(guest_cycles / kGuestHz, benchmark::Counter::kIsRate);
    state.counters["fields"] = static_cast<double>(fields_to_run());
}

// Each iteration runs the guest for fields_to_run() fields on a fresh machine, timing the run alone.
// `prepare` finishes the machine before the run; `check` answers the error of a run that did
// not do what the case needs (null when it did).
template <class Prepare, class Check>
void time_guest(benchmark::State& state, const Guest& g, Prepare prepare, Check check)
{
    double guest_cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BiosMachine m;
            m.log_only({});
            gr_set_backend(GR_KIND_SOFTWARE);
            gpu_init();
            place_guest(m, g);
            prepare(m);
            const u64 start = psx_get_cycle_count();
            state.ResumeTiming();
            const End end = m.run(g.pc, fields_to_run());
            state.PauseTiming();
            guest_cycles += static_cast<double>(psx_get_cycle_count() - start);
            if (const char* error = check(m, end))
                return state.SkipWithError(error);  // timing stays paused
        }
        state.ResumeTiming();
    }
    report(state, guest_cycles);
}

// istat_poll (0) and ram_poll (1).
void BM_PollLoop(benchmark::State& state)
{
    const bool ram = state.range(0) != 0;
    const Guest g = load_guest("machine_poll");
    const u32 address = g.symbol("bench_poll_address"), ram_word = g.symbol("bench_ram_word");
    const u32 fields = g.symbol("bench_fields");
    if (g.pc == 0 || address == 0 || ram_word == 0 || fields == 0)
        return state.SkipWithError("machine_poll.exe or its symbols are missing");
    time_guest(
        state, g, [&](BiosMachine& m) { m.put_word(address, ram ? ram_word : kIStat); },
        [&](BiosMachine& m, End end) -> const char* {
            if (end != End::OutOfTime)
                return "the poll did not run to the end of its fields";
            // The I_STAT loop saw every blank but the last (the run ends inside it).
            return !ram && m.word(fields) + 1 < fields_to_run() ? "the I_STAT loop missed vertical blanks" : nullptr;
        });
}
BENCHMARK(BM_PollLoop)->ArgName("ram")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same polls giving up on the low bits of their pass count: I_STAT (0) and a RAM word (1).
void BM_LowBitsPoll(benchmark::State& state)
{
    const bool ram = state.range(0) != 0;
    const Guest g = load_guest("machine_poll_low_bits");
    const u32 address = g.symbol("bench_poll_address"), ram_word = g.symbol("bench_ram_word");
    const u32 fields = g.symbol("bench_fields"), timeouts = g.symbol("bench_timeouts");
    if (g.pc == 0 || address == 0 || ram_word == 0 || fields == 0 || timeouts == 0)
        return state.SkipWithError("machine_poll_low_bits.exe or its symbols are missing");
    time_guest(
        state, g, [&](BiosMachine& m) { m.put_word(address, ram ? ram_word : kIStat); },
        [&](BiosMachine& m, End end) -> const char* {
            if (end != End::OutOfTime)
                return "the poll did not run to the end of its fields";
            if (ram)
                return m.word(timeouts) == 0 || m.word(fields) != 0 ? "the RAM waits did not time out" : nullptr;
            return m.word(fields) + 1 < fields_to_run() ? "the I_STAT loop missed vertical blanks" : nullptr;
        });
}
BENCHMARK(BM_LowBitsPoll)->ArgName("ram")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// istat_count (0), ram_count (1) and frame_count (2).
void BM_CountedWait(benchmark::State& state)
{
    const Guest g = load_guest("counted_waits");
    const u32 mode = g.symbol("bench_wait_mode"), passes = g.symbol("bench_wait_passes");
    const u32 address = g.symbol("bench_poll_address"), ram_word = g.symbol("bench_ram_word");
    const u32 fields = g.symbol("bench_fields"), timeouts = g.symbol("bench_timeouts");
    if (g.pc == 0 || mode == 0 || passes == 0 || address == 0 || ram_word == 0 || fields == 0 || timeouts == 0)
        return state.SkipWithError("counted_waits.exe or its symbols are missing");
    const i64 which = state.range(0);
    time_guest(
        state, g,
        [&](BiosMachine& m) {
            m.put_word(mode, which == 2 ? 1 : 0);
            m.put_word(passes, which == 2 ? 0x8000 : 0x10000);
            m.put_word(address, which == 1 ? ram_word : kIStat);
        },
        [&](BiosMachine& m, End end) -> const char* {
            if (end != End::OutOfTime)
                return "the waits did not run to the end of their fields";
            // The blank ends every wait but the last (ram_count: the passes do).
            if (which == 1)
                return m.word(timeouts) == 0 || m.word(fields) != 0 ? "the RAM waits did not time out" : nullptr;
            return m.word(fields) + 1 < fields_to_run() || m.word(timeouts) != 0 ? "the waits missed vertical blanks" : nullptr;
        });
}
BENCHMARK(BM_CountedWait)->ArgName("shape")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

void gpu_list(benchmark::State& state, const char* guest)
{
    const Guest g = load_guest(guest);
    const u32 fields = g.symbol("bench_fields");
    if (g.pc == 0 || fields == 0)
        return state.SkipWithError("the GPU guest or its symbols are missing");
    time_guest(
        state, g, [](BiosMachine&) {},
        [&](BiosMachine& m, End end) -> const char* {
            return end != End::OutOfTime || m.word(fields) + 2 < fields_to_run() ? "the list was not sent every field" : nullptr;
        });
}

void BM_GpuListPerField(benchmark::State& state)
{
    gpu_list(state, "machine_gpu");
}
BENCHMARK(BM_GpuListPerField)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GpuListCountedWait(benchmark::State& state)
{
    gpu_list(state, "machine_gpu_counted");
}
BENCHMARK(BM_GpuListCountedWait)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GpuListLowBitsWait(benchmark::State& state)
{
    gpu_list(state, "machine_gpu_low_bits");
}
BENCHMARK(BM_GpuListLowBitsWait)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IntroShell(benchmark::State& state)
{
    test_support::TempDir tmp;
    const auto root = tmp / "root";
    std::filesystem::create_directories(root);
    const std::string readme = "no boot file here\r\n";
    test_support::write_file(root / "README.TXT", readme.data(), readme.size());
    const auto iso = tmp / "shell.iso";
    if (!disc_test::run_tool("xorriso -as mkisofs -quiet -V DZSHELL -sysid PLAYSTATION -o " +
                             disc_test::shell_quote(iso) + " " + disc_test::shell_quote(root))) {
        state.SkipWithError("xorriso could not make the disc");
        return;
    }
    const SyntheticImage image = bootable_image();
    double guest_cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BiosMachine m(image);
            m.log_only({virezazi::kShellRun, kernel_bodies().boot_failure});
            m.stand_in(kernel_bodies().boot_failure_halt, stopping());
            gr_set_backend(GR_KIND_SOFTWARE);
            gpu_init();
            cdrom_init(iso.c_str());
            psx_bios_hle_configure(0, 0);
            m.intercept_bios_calls = false;
            const u64 start = psx_get_cycle_count();
            state.ResumeTiming();
            const End end = m.run(virezazi::kResetVector, fields_to_run());
            state.PauseTiming();
            guest_cycles += static_cast<double>(psx_get_cycle_count() - start);
            if (end != End::OutOfTime || m.calls_to(virezazi::kShellRun).size() != 1 ||
                !m.calls_to(kernel_bodies().boot_failure).empty())
                return state.SkipWithError("the intro shell did not keep running");  // timing stays paused
        }
        state.ResumeTiming();
    }
    report(state, guest_cycles);
}
BENCHMARK(BM_IntroShell)->Unit(benchmark::kMillisecond)->Iterations(1);

// counted_waits.c as a main loop calling a routine once a field (mode 1), and its words.
struct MainLoop {
    Guest g = load_guest("counted_waits");
    u32 mode = g.symbol("bench_wait_mode"), passes = g.symbol("bench_wait_passes");
    u32 routine = g.symbol("bench_routine"), fields = g.symbol("bench_fields");
    u32 timeouts = g.symbol("bench_timeouts");

    bool found() const { return g.pc != 0 && mode != 0 && passes != 0 && routine != 0 && fields != 0 && timeouts != 0; }
};

void BM_TranslatedVsync(benchmark::State& state)
{
    const MainLoop loop;
    if (!loop.found())
        return state.SkipWithError("counted_waits.exe or its symbols are missing");
    const Guest& g = loop.g;
    const u32 mode = loop.mode, passes = loop.passes, routine = loop.routine, fields = loop.fields;
    const u32 timeouts = loop.timeouts;
    gametest::GameImage image = gametest::GameImage::standard();
    gametest::add_vsync_wait_loop_code(image);
    double guest_cycles = 0;
    u64 loop_passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            gametest::GameMachine gm(image);
            BiosMachine& m = gm.m;
            if (gm.call(game::kInstallCallbackManager) != End::Returned)
                return state.SkipWithError("the interrupt manager did not install");
            m.log_only({});
            gr_set_backend(GR_KIND_SOFTWARE);
            gpu_init();
            load_program(m, g);
            m.put_word(mode, 1);
            m.put_word(routine, game::kVsync);
            m.put_word(passes, 0);  // a0 = 0: the next blank
            const u32 blanks = m.word(game::kVblankCount);
            const u64 start = psx_get_cycle_count(), counted = g_loop_passes_counted;
            state.ResumeTiming();
            // Entered as a call (no thread's place taken up), interrupts as the manager's
            // install left them: the blank's layer counts.
            const End end = m.call(g.pc, {}, fields_to_run());
            state.PauseTiming();
            guest_cycles += static_cast<double>(psx_get_cycle_count() - start);
            loop_passes += g_loop_passes_counted - counted;
            // One call a field, each one blank on (the run ends inside the last).
            const u32 calls = m.word(fields) + m.word(timeouts);
            if (end != End::OutOfTime || calls + 2 < fields_to_run() ||
                m.word(game::kVblankCount) - blanks + 2 < fields_to_run())
                return state.SkipWithError("the vertical sync did not return once a field");  // timing stays paused
        }
        state.ResumeTiming();
    }
    report(state, guest_cycles);
    state.counters["loop_passes_counted"] = static_cast<double>(loop_passes);
}
BENCHMARK(BM_TranslatedVsync)->Unit(benchmark::kMillisecond)->Iterations(1);

// call_wait (0), istat_wait (1) and gpustat_wait (2).
void BM_TranslatedWait(benchmark::State& state)
{
    const MainLoop loop;
    if (!loop.found())
        return state.SkipWithError("counted_waits.exe or its symbols are missing");
    const Guest& g = loop.g;
    const u32 mode = loop.mode, passes = loop.passes, routine = loop.routine, fields = loop.fields;
    const u32 timeouts = loop.timeouts;
    const i64 which = state.range(0);
    constexpr u32 kEntries[] = {benchwaits::kCallWait, benchwaits::kIStatWait, benchwaits::kGpuStatWait};
    gametest::GameImage image = gametest::GameImage::standard();
    image.code(benchwaits::kCallWait, std::vector<u32>(std::begin(guest_words::bench_translated_waits),
                                                      std::end(guest_words::bench_translated_waits)));
    double guest_cycles = 0;
    u64 counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            gametest::GameMachine gm(image);
            BiosMachine& m = gm.m;
            if (which == 0 && gm.call(game::kInstallCallbackManager) != End::Returned)
                return state.SkipWithError("the interrupt manager did not install");
            m.log_only({});
            gr_set_backend(GR_KIND_SOFTWARE);
            gpu_init();
            load_program(m, g);
            if (which != 0) {
                m.ctx->cop0[kCop0Sr] = 0;
                i_mask = 0;
            }
            m.put_word(mode, 1);
            m.put_word(routine, kEntries[which]);
            m.put_word(passes, 0x10000);
            const u64 start = psx_get_cycle_count(), before = g_loop_passes_counted + g_wait_passes_counted;
            state.ResumeTiming();
            const End end = m.call(g.pc, {}, fields_to_run());
            state.PauseTiming();
            guest_cycles += static_cast<double>(psx_get_cycle_count() - start);
            counted += g_loop_passes_counted + g_wait_passes_counted - before;
            // Every wait but the last (the run ends inside it) ends on its blank.
            if (end != End::OutOfTime || m.word(fields) + 2 < fields_to_run() || m.word(timeouts) != 0)
                return state.SkipWithError("the wait did not return on every blank");  // timing stays paused
        }
        state.ResumeTiming();
    }
    report(state, guest_cycles);
    state.counters["passes_counted"] = static_cast<double>(counted);
}
BENCHMARK(BM_TranslatedWait)->ArgName("shape")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// A row with the program's start-up hooks of the diagnostics installed; the machine's own
// are back after it.
void program_hooks(benchmark::State& state, void (*row)(benchmark::State&))
{
    const MachineHooks hooks = g_machine_hooks;
    const PsxWaitPassObserver observer = g_wait_pass_observer;
    diag_install_machine_hooks();
    row(state);
    machine_hooks_restore(hooks);
    g_wait_pass_observer = observer;
}
BENCHMARK_CAPTURE(program_hooks, PollLoop, BM_PollLoop)->ArgName("ram")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(program_hooks, LowBitsPoll, BM_LowBitsPoll)
    ->ArgName("ram")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(program_hooks, CountedWait, BM_CountedWait)
    ->ArgName("shape")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(program_hooks, GpuListPerField, BM_GpuListPerField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(program_hooks, GpuListCountedWait, BM_GpuListCountedWait)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(program_hooks, GpuListLowBitsWait, BM_GpuListLowBitsWait)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(program_hooks, IntroShell, BM_IntroShell)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(program_hooks, TranslatedVsync, BM_TranslatedVsync)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(program_hooks, TranslatedWait, BM_TranslatedWait)
    ->ArgName("shape")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
