// The write traces beside the core's RAM store: disarmed, a store pays the bus's one flag
// test (the same path as the core bench's word store); armed, every store reaches the
// recorder, which checks the range table (a miss records only in the all-writes trace) or
// records a watched write.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_write_traces.h"

namespace {

CPUState* machine()
{
    alignas(64) static CPUState ctx;
    static bool ready = false;
    if (!ready) {
        cpu_state_setup(&ctx);
        psx_cycles_reset_for_boot();
        dirty_ram_reset_for_boot();
        memory_set_sr_ptr(&ctx.cop0[kCop0Sr]);
        debug_server_set_cpu(&ctx);
        ready = true;
    }
    return &ctx;
}

// 0: never armed; 1: armed with the preset ranges, stores outside them; 2: armed with a
// range over the stores.
void BM_RamStoreWordWriteTraces(benchmark::State& state)
{
    CPUState* ctx = machine();
    const int mode = static_cast<int>(state.range(0));
    if (mode > 0)
        debug_write_traces_start();
    if (mode == 2)
        dbgcmd::cmd_wtrace_range(0, "{\"lo\":\"0x100000\",\"hi\":\"0x110000\"}");  // as the command sets it
    u32 a = 0x80100000;
    u32 v = 0;
    for (auto _ : state) {
        g_debug_last_store_pc = 0x800C1234;
        ctx->write_word(a, v++);
        a = 0x80100000 | ((a + 4) & 0xFFFC);
    }
    if (mode > 0)
        debug_write_traces_stop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RamStoreWordWriteTraces)->ArgName("armed")->DenseRange(0, 2);

} // namespace
