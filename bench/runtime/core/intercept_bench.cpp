// The costs the interception layers add to hot paths: the BIOS interception hook on a
// dispatch that is neither a kernel vector nor the intro entry (every dispatch while it is
// installed) and on a kernel call it passes on and records, the VSync-query test on a
// game-function entry that is not the routine (every translated entry), the replacement
// itself, and the bus's word read with and without a data-shard capture recording (the
// capture's per-byte notes).
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/data_shards.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/load_accel.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "runtime/sio/sio.h"

namespace {

constexpr u32 kF = 0x800C5000;

CPUState& machine()
{
    static CPUState ctx;
    static bool ready = [] {
        std::memset(&g_psx_memory, 0, sizeof g_psx_memory);
        cpu_state_setup(&ctx);
        psx_cycles_reset_for_boot();
        memory_set_sr_ptr(&ctx.cop0[kCop0Sr]);
        psx_irq_set_cause_ptr(&ctx.cop0[kCop0Cause]);
        timers_init();
        dma_init();
        sio_init();
        interrupts_init();
        psx_set_idle_skip_enabled(0);
        return true;
    }();
    (void)ready;
    return ctx;
}

void BM_HleHookOnAnOrdinaryTarget(benchmark::State& state)
{
    CPUState& ctx = machine();
    psx_bios_image.shell_entry_phys = 0x30000;
    psx_bios_hle_configure(0, 1);
    u32 target = 0xC0000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_psx_bios_hle_hook(&ctx, target));
        target += 4;
    }
}
BENCHMARK(BM_HleHookOnAnOrdinaryTarget);

// A kernel call through the B0 vector with the call tier off: passed on, and recorded.
// Calls of `kinds` argument sets in turn: one folds into the newest record every time, a
// few into one a few records back, more than the records a repeat is looked for among
// append a record each.
void BM_HleHookRecordsAKernelCall(benchmark::State& state)
{
    CPUState& ctx = machine();
    psx_bios_image.shell_entry_phys = 0x30000;
    psx_bios_hle_configure(0, 1);
    // Records are taken only while a reader of them is on, as the debug server is.
    psx_hle_set_recording(true);
    const u32 kinds = static_cast<u32>(state.range(0));
    ctx.gpr[kRegT1] = 0x0B;  // TestEvent
    ctx.gpr[kRegRa] = 0x800C6000;
    const u64 first = psx_hle_ring_seq();
    u32 i = 0;
    for (auto _ : state) {
        ctx.gpr[kRegA0] = 0xF1000000 + i;
        i = i + 1 == kinds ? 0 : i + 1;
        benchmark::DoNotOptimize(g_psx_bios_hle_hook(&ctx, 0xB0));
    }
    state.counters["records_per_call"] =
        static_cast<double>(psx_hle_ring_seq() - first) / static_cast<double>(state.iterations());
    psx_hle_set_recording(false);
    psx_bios_hle_configure(0, 0);
}
BENCHMARK(BM_HleHookRecordsAKernelCall)->Arg(1)->Arg(4)->Arg(9);

void BM_VsyncQueryTryOnAnotherEntry(benchmark::State& state)
{
    CPUState& ctx = machine();
    psx_vsync_query_hle_configure(kF, 0x80090010, 0x80090020, 0x80090024, 0x80090028);
    u32 pc = 0x800C0000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(psx_vsync_query_hle_try(&ctx, pc));
        pc += 4;
    }
}
BENCHMARK(BM_VsyncQueryTryOnAnotherEntry);

void BM_VsyncQueryReplacement(benchmark::State& state)
{
    CPUState& ctx = machine();
    psx_vsync_query_hle_configure(kF, 0x80090010, 0x80090020, 0x80090024, 0x80090028);
    const u32 gpustat = kVsyncGpustatAddress, timer1 = kVsyncTimer1CountAddress;
    std::memcpy(&g_psx_memory.ram[0x90020], &gpustat, 4);
    std::memcpy(&g_psx_memory.ram[0x90024], &timer1, 4);
    for (auto _ : state) {
        ctx.gpr[kRegA0] = 0xFFFFFFFF;
        ctx.gpr[kRegSp] = 0x801FFF00;
        ctx.gpr[kRegRa] = 0x800C6000;
        benchmark::DoNotOptimize(psx_vsync_query_hle_try(&ctx, kF));
    }
}
BENCHMARK(BM_VsyncQueryReplacement);

// Word reads sweeping 64 KiB of RAM; with the argument 1 a data-shard capture records
// them (the first sweep notes each byte, later sweeps find them noted).
void BM_BusWordRead(benchmark::State& state)
{
    CPUState& ctx = machine();
    const bool recording = state.range(0) != 0;
    static u32 run = 0;
    if (recording) {
        ds_set_enabled(1);
        ctx.gpr[kRegA0] = ++run;  // other arguments each run: the last run's shard must not replay
        ctx.gpr[kRegRa] = 0x800C6000;
        ctx.gpr[kRegSp] = 0x801FFF00;
        psx_datashard_enter(&ctx, 0x800C7000);
    }
    state.counters["recording"] = g_ds_recording;
    u32 a = 0x80010000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(psx_read_word(a));
        a = 0x80010000 + ((a + 4) & 0xFFFF);
    }
    if (recording) {
        psx_datashard_ret(&ctx);
        ds_set_enabled(0);
    }
}
BENCHMARK(BM_BusWordRead)->Arg(0)->Arg(1);

// The first note of each byte: reads sweep all of RAM, a new capture every sweep.
void BM_DataShardFirstNotes(benchmark::State& state)
{
    CPUState& ctx = machine();
    ds_set_enabled(1);
    ctx.gpr[kRegRa] = 0x800C6000;
    ctx.gpr[kRegSp] = 0x801FFF00;
    u32 offset = 0;
    psx_datashard_enter(&ctx, 0x800C7004);
    for (auto _ : state) {
        ds_note_read(0x80000000 + offset, 4);
        offset += 4;
        if (offset == kRamSize) {
            state.PauseTiming();
            ds_note_thread_switch();  // discarded, not built: the arrays stay
            psx_datashard_ret(&ctx);
            psx_datashard_enter(&ctx, 0x800C7004);
            offset = 0;
            state.ResumeTiming();
        }
    }
    ds_note_thread_switch();
    psx_datashard_ret(&ctx);
    ds_set_enabled(0);
}
BENCHMARK(BM_DataShardFirstNotes);

} // namespace

BENCHMARK_MAIN();
