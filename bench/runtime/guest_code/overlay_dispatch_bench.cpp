// The native overlay tier on the dispatcher's path: a dispatch of a valid candidate whose
// pages were not written (page counters, no CRC) with the call of its native function,
// and a dispatch the lazy miss cache settles for a pc no library covers.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "guest/overlay_funcs.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/disc/crc32.h"
#include "runtime/guest_code/overlay_abi.h"
#include "runtime/guest_code/overlay_loader.h"
#include "tests/support/core_power_on.h"

namespace fs = std::filesystem;
using namespace guest_words;

namespace {

constexpr u32 kHash = 0xBE4C;

CPUState* machine()
{
    alignas(64) static CPUState ctx;
    static bool ready = false;
    if (ready)
        return &ctx;
    ready = true;
    core_rig::power_on(&ctx, nullptr);
    core_rig::register_game_text();
    const u32 bytes = overlay_funcs_overlay_end - overlay_funcs_mix;
    std::memcpy(memory_get_ram_ptr() + (overlay_funcs_mix & kRamMask), overlay_funcs, bytes);
    dirty_ram_mark_executable_range(overlay_funcs_mix & kRamMask, bytes);

    char root[] = "/tmp/dz-overlay-bench-XXXXXX";
    if (mkdtemp(root) == nullptr)
        std::abort();
    char tag[64];
    std::snprintf(tag, sizeof tag, "cg%u_%08x_gc%08x_f%u", kOverlayCodegenVersion, kOverlayGeneratorTag, kHash,
                  kOverlayCodegenFlags);
    const fs::path dir = fs::path(root) / "BENCH" / "gcc" / "linux-x64" / tag;
    fs::create_directories(dir);
    fs::copy_file(OVERLAY_FIXTURE_GOOD, dir / "001E0000_00000001.so");
    char manifest[160];
    const u32 length = overlay_funcs_sum - overlay_funcs_mix;
    std::snprintf(manifest, sizeof manifest, "P 1122334455667788\nF %08X %08X\nR %08X %X\n", overlay_funcs_mix,
                  crc32_compute(overlay_funcs, length), overlay_funcs_mix, length);
    std::ofstream(dir / "001E0000_00000001.ranges") << manifest;
    if (overlay_loader_init(root, "BENCH", kHash) != 1 || overlay_loader_dispatch(&ctx, overlay_funcs_mix) != 1)
        std::abort();
    fs::remove_all(root);  // the library stays mapped
    return &ctx;
}

void BM_DispatchValidNativeCandidate(benchmark::State& state)
{
    CPUState* ctx = machine();
    for (auto _ : state) {
        ctx->gpr[4] = 1;
        ctx->gpr[5] = 2;
        ctx->gpr[6] = 3;
        ctx->gpr[31] = 0x801E1000;
        benchmark::DoNotOptimize(overlay_loader_dispatch(ctx, overlay_funcs_mix));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DispatchValidNativeCandidate);

void BM_DispatchCachedMiss(benchmark::State& state)
{
    CPUState* ctx = machine();
    overlay_loader_dispatch(ctx, overlay_funcs_caller);
    for (auto _ : state)
        benchmark::DoNotOptimize(overlay_loader_dispatch(ctx, overlay_funcs_caller));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DispatchCachedMiss);

} // namespace
