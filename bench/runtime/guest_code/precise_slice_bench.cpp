// The precise slicer's decision for a block that runs natively: one deliverability test
// and one event-horizon query per translated block while slicing is on.
#include <benchmark/benchmark.h>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "runtime/guest_code/precise_slice.h"

namespace {

void BM_SliceDecisionRunsNatively(benchmark::State& state)
{
    static CPUState ctx;
    cpu_state_setup(&ctx);
    psx_cycles_reset_for_boot();
    timers_init();
    interrupts_init();
    i_mask = 1u << kIrqLineVblank;  // the vertical blank a whole frame away
    g_psx_precise_slice = 1;
    psx_plain_access_watch_recompute();
    int sliced = 0;
    for (auto _ : state) {
        sliced |= psx_slice_block_impl(&ctx, 0x800C4000, 12, 0);
        benchmark::ClobberMemory();
    }
    g_psx_precise_slice = 0;
    psx_plain_access_watch_recompute();
    if (sliced)
        state.SkipWithError("a block far from every event was sliced");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SliceDecisionRunsNatively);

} // namespace
