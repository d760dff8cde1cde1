// The function-entry hook runs before every guest function: with every option off it must
// stay at a few loads and stores (target: 10 ns or less per dispatch). The recorders the
// devices call on their own hot paths are measured beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/trace/audio_trace.h"
#include "runtime/diag/trace/diag_install.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/trace_rings.h"
#include "runtime/mods/mod_hooks.h"

namespace {

u32 read_zero(u32)
{
    return 0;
}

// During boot (the game-start test is pending) and during play (the game has started),
// called as the dispatch loop calls it: through the machine's hooks record, with the mod
// runtime's entry check (inactive: no plan) in its hook, or unfilled.
void BM_FnTraceRecordAllOff(benchmark::State& state)
{
    unsetenv("PSX_FNTRACE_ALL");
    diag_install_machine_hooks();
    machine_hooks_set_mod_on_dispatch(state.range(1) ? mod_runtime_on_dispatch : nullptr);
    fntrace_arm(0);
    fntrace_set_game_range(state.range(0) ? 0x80040000 : 0x800C0B3C, 0);
    CPUState ctx{};
    ctx.read_word = read_zero;
    ctx.gpr[29] = 0x801FFF00;
    ctx.gpr[31] = 0x80010000;
    u32 pc = 0x80040000;
    for (auto _ : state) {
        g_machine_hooks.fntrace_record(&ctx, pc);
        pc = (pc + 4) & 0x8007FFFC;  // never the game's entry
        benchmark::ClobberMemory();
    }
    machine_hooks_reset();
}
BENCHMARK(BM_FnTraceRecordAllOff)->ArgNames({"game_started", "mod_hook"})->ArgsProduct({{0, 1}, {0, 1}});

void BM_FnTraceRecordAll(benchmark::State& state)
{
    fntrace_arm(0xFFFFFFFF);
    CPUState ctx{};
    ctx.read_word = read_zero;
    ctx.gpr[29] = 0x801FFF00;
    u32 pc = 0x80040000;
    for (auto _ : state) {
        fntrace_record(&ctx, pc);
        pc = (pc + 4) & 0x8007FFFC;
        benchmark::ClobberMemory();
    }
    fntrace_arm(0);
}
BENCHMARK(BM_FnTraceRecordAll);

void BM_EventRingRecord(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(event_ring_record(9, 16));
}
BENCHMARK(BM_EventRingRecord);

void BM_DeviceTraceNoteDisarmed(benchmark::State& state)
{
    device_trace_arm(0);
    for (auto _ : state) {
        device_trace_note(2, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DeviceTraceNoteDisarmed);

void BM_AudioTracePcm735Frames(benchmark::State& state)
{
    static int16_t frames[735 * 2];
    for (int i = 0; i < 735 * 2; ++i)
        frames[i] = int16_t(i * 37);
    for (auto _ : state) {
        audio_trace_pcm(0, frames, 735);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioTracePcm735Frames);

} // namespace
