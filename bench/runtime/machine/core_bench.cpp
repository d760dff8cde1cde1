// The per-instruction hot paths of the machine core: RAM stores through the context's
// handler (with their code-page bookkeeping), the inline timed RAM load, the per-instruction
// charge and step, and the instruction-cache hit.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"

namespace {

// A machine as translated game code sees it mid-run: reference text registered, some
// pages watched and dirty, clock running with its horizon.
CPUState* machine()
{
    alignas(64) static CPUState ctx;
    static u8 reference[0x10000];
    static bool ready = false;
    if (!ready) {
        cpu_state_setup(&ctx);
        psx_cycles_reset_for_boot();
        dirty_ram_reset_for_boot();
        std::memcpy(reference, &g_psx_memory.ram[0xC0000], sizeof reference);
        dirty_ram_register_text_image(0xC0000, reference, sizeof reference);
        overlay_watch_set_range(0x1C0000, 0x1000);
        dirty_ram_mark_executable_range(0x1D0000, 0x1000);
        memory_set_sr_ptr(&ctx.cop0[kCop0Sr]);
        ready = true;
    }
    return &ctx;
}

// Word stores sweeping a 64 KiB game data area (outside the text, kernel and watched pages).
void BM_RamStoreWord(benchmark::State& state)
{
    CPUState* ctx = machine();
    u32 a = 0x80100000;
    u32 v = 0;
    for (auto _ : state) {
        g_debug_last_store_pc = 0x800C1234;
        ctx->write_word(a, v++);
        a = 0x80100000 | ((a + 4) & 0xFFFC);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RamStoreWord);

void BM_RamStoreByte(benchmark::State& state)
{
    CPUState* ctx = machine();
    u32 a = 0x80100000;
    u32 v = 0;
    for (auto _ : state) {
        ctx->write_byte(a, v++);
        a = 0x80100000 | ((a + 1) & 0xFFFF);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RamStoreByte);

// Stores into the game text, compared with the reference bytes on every store.
void BM_RamStoreWordIntoText(benchmark::State& state)
{
    CPUState* ctx = machine();
    u32 a = 0x800C0000;
    for (auto _ : state) {
        u32 offset = a & 0xFFFF;
        u32 same;
        std::memcpy(&same, &g_psx_memory.ram[0xC0000 + offset], 4);
        ctx->write_word(a, same);
        a = 0x800C0000 | ((a + 4) & 0xFFFC);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RamStoreWordIntoText);

// Stores into the kernel's data area (dirty page, no verified body there).
void BM_RamStoreWordIntoKernel(benchmark::State& state)
{
    CPUState* ctx = machine();
    u32 a = 0x80008000;
    u32 v = 0;
    for (auto _ : state) {
        ctx->write_word(a, v++);
        a = 0x80008000 | ((a + 4) & 0xFFC);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RamStoreWordIntoKernel);

void BM_TimedLoadWordFastPath(benchmark::State& state)
{
    CPUState* ctx = machine();
    u32 a = 0x80100000;
    u32 sum = 0;
    for (auto _ : state) {
        sum += psx_cyc_load_word(ctx, a, 8, 1u << 4);
        a = 0x80100000 | ((a + 4) & 0xFFFC);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimedLoadWordFastPath);

// A load followed by the instructions in its shadow, as a translated block runs them.
void BM_TimedLoadWithShadow(benchmark::State& state)
{
    CPUState* ctx = machine();
    u32 a = 0x80100000;
    u32 sum = 0;
    for (auto _ : state) {
        sum += psx_cyc_load_word(ctx, a, 8, 1u << 4);
        psx_cyc_step(ctx, 1u << 9);
        psx_cyc_step(ctx, 1u << 8);
        a = 0x80100000 | ((a + 4) & 0xFFFC);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_TimedLoadWithShadow);

void BM_CycleCharge(benchmark::State& state)
{
    machine();
    for (auto _ : state)
        psx_cyc_charge(1);
    benchmark::DoNotOptimize(psx_cycle_count);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CycleCharge);

// Inside a translated function the batch grows without looking at the horizon; the block
// end flushes it.
void BM_CycleChargeDeferredBlocks(benchmark::State& state)
{
    machine();
    g_psx_cyc_bb_defer = 1;
    int n = 0;
    for (auto _ : state) {
        psx_cyc_charge(1);
        if (++n == 8) {
            psx_cyc_batch_flush();
            n = 0;
        }
    }
    g_psx_cyc_bb_defer = 0;
    psx_cyc_batch_flush();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CycleChargeDeferredBlocks);

void BM_CycleStep(benchmark::State& state)
{
    CPUState* ctx = machine();
    for (auto _ : state)
        psx_cyc_step(ctx, (1u << 4) | (1u << 5));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CycleStep);

void BM_IcacheFetchHit(benchmark::State& state)
{
    CPUState* ctx = machine();
    for (u32 a = 0x80010000; a < 0x80010100; a += 4)
        psx_icache_fetch(ctx, a);
    u32 a = 0x80010000;
    for (auto _ : state) {
        psx_icache_fetch(ctx, a);
        a = 0x80010000 | ((a + 16) & 0xF0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IcacheFetchHit);

} // namespace
