// The text translation on the dispatch path. Every dispatched guest function entry calls
// the hook; with translation and capture off it must cost no more than its two flag loads.
// Measured: the hook alone (off, armed with argument registers that hold no text, armed
// with a string to rewrite), and a dispatch round trip (a game function calling a leaf
// through the dispatch loop) with translation off and armed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "runtime/config/text_xlate.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/timers.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/support/core_power_on.h"
#include "runtime/sio/sio.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "BENCH", 1, 0x1FC0A500, 0x13D44};
}
PSX_DEFINE_BIOS_BACKEND(XlateBench, "xlate-bench", kImage);

// `caller(a0 = n)` calls `leaf` n times; the leaf counts in v0.
GAME_ROUTINE(800C6000, 9, 0x800C6008, 0x800C6010, 0x800C601C)
{
    ROUTINE_BEGIN
        OP(move, S0, A0);
        OP(move, S1, RA);
    RESUME(0x800C6008)
        JAL(0x800C6100, OP(nop));
    RESUME(0x800C6010)
        OP(addiu, S0, S0, -1);
        BRANCH(OP(bgtz, S0), 0x800C6008, OP(nop));
    RESUME(0x800C601C)
        JR(S1, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800C6100, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(addiu, V0, V0, 1));
    ROUTINE_END
}

namespace {

constexpr uint32_t kText = 0x80100000;
constexpr uint32_t kSp = 0x801FF000;
// はい (Shift-JIS), the string the armed table translates.
const uint8_t kHai[] = {0x82, 0xCD, 0x82, 0xA2};


CPUState* machine()
{
    alignas(64) static CPUState ctx;
    static bool ready = false;
    if (!ready) {
        core_rig::power_on(&ctx, &XlateBench_psx_bios_backend);
        core_rig::register_game_text();
        ctx.cop0[kCop0Sr] = kSrIec | kSrIm2;
        i_mask = 0;
        std::memcpy(memory_get_ram_ptr() + (kText & kRamMask), kHai, sizeof kHai);
        ready = true;
    }
    return &ctx;
}

// A project root whose one table translates はい; removed at exit.
struct Tables {
    fs::path root = fs::temp_directory_path() / ("durezavor-xlate-bench-" + std::to_string(getpid()));
    Tables()
    {
        fs::create_directories(root / "translations");
        std::ofstream(root / "translations" / "bench.toml") << "[[entry]]\nsrc_hex = \"82cd82a2\"\nen = \"Yes\"\n";
    }
    ~Tables() { fs::remove_all(root); }
};

void translation(bool on)
{
    static Tables tables;
    text_xlate_init(tables.root.c_str(), on ? "en" : "off");
}

void hook_calls(benchmark::State& state, uint32_t a0)
{
    CPUState* ctx = machine();
    for (auto _ : state) {
        ctx->gpr[kRegA0] = a0;
        ctx->gpr[kRegA1] = 0x1F801810;   // an I/O address, no text
        ctx->gpr[kRegA2] = 16;           // a small number: RAM, but no text
        ctx->gpr[kRegA3] = 0;
        ctx->gpr[kRegSp] = kSp;
        text_xlate_on_dispatch(ctx, 0x800C6000);
        benchmark::DoNotOptimize(ctx->gpr[kRegA0]);
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor of the loop above: the same register set-up without the hook.
void BM_HookLoopFloor(benchmark::State& state)
{
    CPUState* ctx = machine();
    for (auto _ : state) {
        ctx->gpr[kRegA0] = kText;
        ctx->gpr[kRegA1] = 0x1F801810;
        ctx->gpr[kRegA2] = 16;
        ctx->gpr[kRegA3] = 0;
        ctx->gpr[kRegSp] = kSp;
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(ctx->gpr[kRegA0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HookLoopFloor);

void BM_HookTranslationOff(benchmark::State& state)
{
    translation(false);
    hook_calls(state, kText);
}
BENCHMARK(BM_HookTranslationOff);

void BM_HookArmedNoText(benchmark::State& state)
{
    translation(true);
    hook_calls(state, 0x800C0000 + 0x1000);   // zeros: not a text record
}
BENCHMARK(BM_HookArmedNoText);

void BM_HookArmedRewrite(benchmark::State& state)
{
    translation(true);
    hook_calls(state, kText);
}
BENCHMARK(BM_HookArmedRewrite);

constexpr u32 kCallsPerRun = 1000;

void round_trips(benchmark::State& state, bool on)
{
    translation(on);
    CPUState* ctx = machine();
    for (auto _ : state) {
        ctx->gpr[A0] = kCallsPerRun;
        ctx->gpr[RA] = 0;
        ctx->gpr[SP] = kSp;
        psx_dispatch(ctx, 0x800C6000);
        benchmark::DoNotOptimize(ctx->gpr[V0]);
    }
    const u64 trips = state.iterations() * kCallsPerRun;
    state.SetItemsProcessed(static_cast<int64_t>(trips));
    state.counters["ns_per_round_trip"] =
        benchmark::Counter(static_cast<double>(trips), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RoundTripTranslationOff(benchmark::State& state)
{
    round_trips(state, false);
}
BENCHMARK(BM_RoundTripTranslationOff);

// Armed: every entry examines a0-a3 (the loop counter, the return address, zero).
void BM_RoundTripTranslationArmed(benchmark::State& state)
{
    round_trips(state, true);
}
BENCHMARK(BM_RoundTripTranslationArmed);

} // namespace
