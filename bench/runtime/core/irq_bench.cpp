// The interrupt check at a block end of translated code, which runs after every block:
// its two fast exits (nothing pending; a line pending while interrupts are disabled), and
// beside them the costs that come with devices: a line raise and the idle advance of the
// DMA controller and the root counters.
#include <benchmark/benchmark.h>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"

namespace {

CPUState* machine()
{
    alignas(64) static CPUState ctx;
    static bool ready = false;
    if (!ready) {
        cpu_state_setup(&ctx);
        psx_cycles_reset_for_boot();
        memory_set_sr_ptr(&ctx.cop0[kCop0Sr]);
        psx_irq_set_cause_ptr(&ctx.cop0[kCop0Cause]);
        timers_init();
        dma_init();
        interrupts_init();
        psx_set_idle_skip_enabled(0);  // read as off, the default
        ready = true;
    }
    return &ctx;
}

// Nothing pending, interrupts enabled: the common case at every block end.
void BM_CheckFastExitNone(benchmark::State& state)
{
    CPUState* ctx = machine();
    i_stat = 0;
    i_mask = 0x7F;
    ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
    u32 pc = 0x80020000;
    for (auto _ : state) {
        psx_check_interrupts_at(ctx, pc);
        pc ^= 0x40;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckFastExitNone);

// A line pending while the guest has interrupts disabled (a critical section).
void BM_CheckFastExitSr(benchmark::State& state)
{
    CPUState* ctx = machine();
    i_mask = 0x7F;
    i_stat = 1;
    ctx->cop0[kCop0Sr] = kSrIm2;
    u32 pc = 0x80020000;
    for (auto _ : state) {
        psx_check_interrupts_at(ctx, pc);
        pc ^= 0x40;
    }
    i_stat = 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckFastExitSr);

void BM_IrqRaise(benchmark::State& state)
{
    machine();
    i_mask = 0x7F;
    u32 line = 0;
    for (auto _ : state) {
        psx_irq_raise(line, 0);
        line = (line + 1) & 7;
    }
    i_stat = 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IrqRaise);

// The per-service work of an idle DMA controller and of counters on the system clock.
void BM_DmaAdvanceIdle(benchmark::State& state)
{
    machine();
    for (auto _ : state) {
        dma_advance(64);
        benchmark::DoNotOptimize(dma_cycles_to_internal_event());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DmaAdvanceIdle);

void BM_TimersAdvance(benchmark::State& state)
{
    machine();
    timers_write(kTimersBase + 8, 0x8000);
    timers_write(kTimersBase + 4, kTimerIrqOnTarget | kTimerIrqRepeat | kTimerResetOnTarget);
    timers_write(kTimersBase + 0x24, kTimerClockSource1);
    for (auto _ : state) {
        timers_advance(64);
        benchmark::DoNotOptimize(timers_cycles_to_irq(0xFFFFFFFF));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimersAdvance);

} // namespace
