// Translated code at work: the kit's fixed sample (tests/runtime/kit/kit_sample.h), each
// string routine written instruction by instruction and at the description level, run
// through the dispatch loop on 64-byte strings. Items are the guest instructions the
// routine charges, so items_per_second is guest instructions per second of host time.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "tests/runtime/kit/kit_sample.h"
#include "tests/support/core_power_on.h"

namespace {
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "KITBENCH", 1, 0x1FC0A500, 0x13D44};
}
PSX_DEFINE_BIOS_BACKEND(KitTest, "kit bench", kImage);

namespace {

using namespace kitsample;

constexpr u32 kFirst = 0x80020000;
constexpr u32 kSecond = 0x80020100;
constexpr u32 kLength = 64;

CPUState* machine()
{
    alignas(64) static CPUState ctx;
    static bool ready = false;
    if (!ready) {
        core_rig::power_on(&ctx, &KitTest_psx_bios_backend);
        core_rig::register_game_text();
        ctx.cop0[kCop0Sr] = kSrIec | kSrIm2;
        i_mask = 0;
        ready = true;
    }
    std::memset(&g_psx_memory.ram[kFirst & kRamMask], 'x', kLength);
    g_psx_memory.ram[(kFirst + kLength) & kRamMask] = 0;
    std::memset(&g_psx_memory.ram[kSecond & kRamMask], 'x', kLength);
    g_psx_memory.ram[(kSecond + kLength) & kRamMask] = 0;
    return &ctx;
}

// strlen: 7 instructions a byte and 8 more; strcmp of equal strings: 7 a byte and 5 more.
void run(benchmark::State& state, u32 entry, u32 instructions)
{
    CPUState* ctx = machine();
    for (auto _ : state) {
        ctx->gpr[4] = kFirst;
        ctx->gpr[5] = kSecond;
        ctx->gpr[31] = 0;
        psx_dispatch(ctx, entry);
        benchmark::DoNotOptimize(ctx->gpr[2]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * instructions));
}

BENCHMARK_CAPTURE(run, StrLenPerInstruction, kStrLen, 7 * kLength + 8);
BENCHMARK_CAPTURE(run, StrLenDescription, kStrLen + kDescriptionOffset, 7 * kLength + 8);
BENCHMARK_CAPTURE(run, StrCmpPerInstruction, kStrCmp, 7 * kLength + 5);
BENCHMARK_CAPTURE(run, StrCmpDescription, kStrCmp + kDescriptionOffset, 7 * kLength + 5);

} // namespace
