// The widescreen engine's per-instruction cost in the interpreter. An interpreted SLTI
// asks six site kinds (cone, keep, depth, lower bound, SLTI, automatic) before it can use
// its own result, almost always for a pc that holds no site; with every list full (64
// sites) the six misses together must stay around ten nanoseconds (about 10 ns measured
// here), well below the interpreter's own cost per instruction. Also: a hit with its widened compare, one cone decision, and the
// 4:3 decision that every widened comparison asks.
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/gpu/gpu_services.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/widescreen/ws_engine.h"

namespace {

constexpr u32 kSlti = 0x28820140;  // slti v0, a0, 320

void configure_full_lists()
{
    std::vector<u32> pcs, words, results;
    std::vector<i32> cone_pcs, cone_words;
    for (u32 i = 0; i < 64; ++i) {
        pcs.push_back(0x80100000 + 0x40 * i);
        words.push_back(kSlti);
        results.push_back(0);
        cone_pcs.push_back(i32(0x80110000 + 0x40 * i));
        cone_words.push_back(i32(kSlti));
    }
    gpu_ws_configure(16, 9, 0, 0, 1);
    gpu_ws_set_full_2d(1);
    gpu_ws_set_explicit_cull_sites(pcs.data(), 64, pcs.data(), 64, pcs.data(), 64);
    gpu_ws_set_depth_cull_sites(pcs.data(), 64);
    gpu_ws_set_slti_lower_cull_sites(pcs.data(), 64);
    gpu_ws_set_cull_keep_sites(pcs.data(), words.data(), results.data(), 64);
    gpu_ws_set_aspect_cone(cone_pcs.data(), cone_words.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 64,
                           0x1F800100, 0, 8, 0, nullptr, nullptr, nullptr);
}

// What the interpreter asks for one SLTI, in its order.
int slti_queries(CPUState* ctx, u32 pc, u32 rs)
{
    int out = 0;
    if (psx_ws_aspect_cone_site(ctx, pc, kSlti, 0, &out) || psx_ws_cull_keep_site(pc, kSlti, 0, &out))
        return out;
    if (psx_ws_is_cull_depth_site(pc))
        return 2;
    if (psx_ws_is_cull_slti_lower_site(pc))
        return 3;
    if (psx_ws_is_cull_slti_site(pc))
        return psx_ws_cull_slti(rs, 320);
    return psx_ws_auto_cull_on() && psx_ws_is_cull_w_imm(320) ? 4 : 0;
}

void BM_SltiWithoutSite(benchmark::State& state)
{
    configure_full_lists();
    CPUState ctx{};
    u32 pc = 0x80200000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(slti_queries(&ctx, pc, 300));
        pc += 4;
        if (pc == 0x80240000)
            pc = 0x80200000;
    }
}
BENCHMARK(BM_SltiWithoutSite);

// An SLTI site found after the keep, depth and lower-bound lists missed, then widened.
void BM_SltiSiteHit(benchmark::State& state)
{
    configure_full_lists();
    gpu_ws_set_cull_keep_sites(nullptr, nullptr, nullptr, 0);
    gpu_ws_set_depth_cull_sites(nullptr, 0);
    gpu_ws_set_slti_lower_cull_sites(nullptr, 0);
    CPUState ctx{};
    u32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(slti_queries(&ctx, 0x80100000 + 0x40 * (i++ & 63), 350));
    }
}
BENCHMARK(BM_SltiSiteHit);

void BM_ConeDecision(benchmark::State& state)
{
    configure_full_lists();
    u32 i = 0;
    for (auto _ : state) {
        const u32 obj = 0x80180000 + 0x20 * (i++ & 255);
        benchmark::DoNotOptimize(psx_ws_aspect_cone_result(0x80110000, 1, obj, 120, 100, 0));
    }
}
BENCHMARK(BM_ConeDecision);

void BM_FourThreeDecision(benchmark::State& state)
{
    configure_full_lists();
    for (auto _ : state)
        benchmark::DoNotOptimize(gpu_ws_present_native_43());
}
BENCHMARK(BM_FourThreeDecision);

} // namespace
