// RTPT, the GTE command a 3D frame issues most: through the CPU context as translated code
// calls it (copy in, run, canonical copy out, latency), with the precision layer switched
// on, with only the widescreen squash on, with the AVX2 lanes switched off (the portable
// form), and on the typed register file alone; RTPS through the CPU context.
#include <benchmark/benchmark.h>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_internal.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"

using namespace DUREzavor::GTE;

namespace {

constexpr u32 kRtpt = kOpRTPT | CMD_SF | CMD_LM;

// A camera a little above and behind a triangle, as a game sets it up.
void set_up(CPUState* ctx)
{
    *ctx = CPUState{};
    gte_write_ctrl(ctx, kCtrlRT11RT12, 0x0000'0F00);
    gte_write_ctrl(ctx, kCtrlRT13RT21, 0x0100'0200);
    gte_write_ctrl(ctx, kCtrlRT22RT23, 0xFF00'0E00);
    gte_write_ctrl(ctx, kCtrlRT31RT32, 0x0180'FE00);
    gte_write_ctrl(ctx, kCtrlRT33, 0x0F40);
    gte_write_ctrl(ctx, kCtrlTRX, 40);
    gte_write_ctrl(ctx, kCtrlTRY, -120);
    gte_write_ctrl(ctx, kCtrlTRZ, 1800);
    gte_write_ctrl(ctx, kCtrlOFX, 160u << 16);
    gte_write_ctrl(ctx, kCtrlOFY, 120u << 16);
    gte_write_ctrl(ctx, kCtrlH, 300);
    gte_write_ctrl(ctx, kCtrlDQA, static_cast<u32>(-0x80));
    gte_write_ctrl(ctx, kCtrlDQB, 0x0140'0000);
    gte_write_data(ctx, kDataVXY0, 0x0040'FFC0);
    gte_write_data(ctx, kDataVZ0, 0x20);
    gte_write_data(ctx, kDataVXY1, 0xFFC0'0030);
    gte_write_data(ctx, kDataVZ1, 0xFFE0);
    gte_write_data(ctx, kDataVXY2, 0x0010'0050);
    gte_write_data(ctx, kDataVZ2, 0x0100);
}

// Runs one command through gte_execute per iteration. The first vertex moves a little each
// time, as an animated model's do.
void run_moving(benchmark::State& state, CPUState& ctx, u32 command)
{
    u32 x = 0;
    for (auto _ : state) {
        ctx.cop2_data[kDataVXY0] = 0x0040'FFC0 + (x++ & 0x3F);
        gte_execute(&ctx, command);
        benchmark::DoNotOptimize(ctx.cop2_data[kDataSXY2]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GteRtptExecute(benchmark::State& state)
{
    const bool precise = state.range(0) != 0;
    psx_cycles_reset_for_boot();
    alignas(64) static CPUState ctx;
    set_up(&ctx);
    gte_geometry_correction_set(precise);
    pgxp_set_enabled(precise);
    gte_set_display_aspect(precise ? 16 : 4, precise ? 9 : 3);
    run_moving(state, ctx, kRtpt);
    gte_geometry_correction_set(0);
    pgxp_set_enabled(0);
    gte_set_display_aspect(4, 3);
}
BENCHMARK(BM_GteRtptExecute)->Arg(0)->Arg(1)->ArgNames({"precision_on"});

// A game at 16:9: the widescreen squash on, the precise vertices off; on the form the CPU
// runs (arg 1) and on the portable one (arg 0).
void BM_GteRtptExecuteWidescreen(benchmark::State& state)
{
    gte_set_avx2_allowed(state.range(0) != 0);
    psx_cycles_reset_for_boot();
    alignas(64) static CPUState ctx;
    set_up(&ctx);
    gte_set_display_aspect(16, 9);
    run_moving(state, ctx, kRtpt);
    gte_set_display_aspect(4, 3);
    gte_set_avx2_allowed(true);
}
BENCHMARK(BM_GteRtptExecuteWidescreen)->Arg(1)->Arg(0)->ArgNames({"avx2"});

// RTPS, one vector: what sprites and single points cost.
void BM_GteRtpsExecute(benchmark::State& state)
{
    psx_cycles_reset_for_boot();
    alignas(64) static CPUState ctx;
    set_up(&ctx);
    run_moving(state, ctx, kOpRTPS | CMD_SF | CMD_LM);
}
BENCHMARK(BM_GteRtpsExecute);

// The same as precision_on:0 on the portable form, as a machine without AVX2 runs it.
void BM_GteRtptExecutePortable(benchmark::State& state)
{
    gte_set_avx2_allowed(false);
    BM_GteRtptExecute(state);
    gte_set_avx2_allowed(true);
}
BENCHMARK(BM_GteRtptExecutePortable)->Arg(0)->ArgNames({"precision_on"});

void BM_GteRtptRegisterFile(benchmark::State& state)
{
    CPUState ctx;
    set_up(&ctx);
    GTEState s;
    gte_load_state(&ctx, s);
    i16 x = 0;
    for (auto _ : state) {
        s.V[0].x = static_cast<i16>(0x40 + (x++ & 0x3F));
        gte_rtpt(s, kRtpt);
        benchmark::DoNotOptimize(s.SXY2);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GteRtptRegisterFile);

} // namespace

namespace {
void BM_GteLoadStore(benchmark::State& state)
{
    CPUState ctx;
    set_up(&ctx);
    GTEState s;
    for (auto _ : state) {
        gte_load_state(&ctx, s);
        benchmark::DoNotOptimize(s);
        gte_store_state(&ctx, s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GteLoadStore);
} // namespace
