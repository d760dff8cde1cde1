// The dispatch round trip: a guest call and its return, each a trip through the dispatch
// loop. A caller written with the kit calls a leaf in a loop; one round trip is the call
// (the caller leaves with the pc slot = the leaf, the loop finds and runs it), the return
// (the leaf leaves with ra, the loop re-enters the caller at its resume point) and the
// caller's loop branch, with the interrupt checks at every block end. Measured for game
// functions (the game's table behind the RAM-code tier; written instruction by instruction
// and at the description level), BIOS ROM bodies and kernel bodies in RAM (which also pass
// the kernel-body check).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/timers.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/wait_passes.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/diag/trace/diag_install.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/game_text_dispatch.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/mods/mod_hooks.h"
#include "runtime/mods/mod_runtime.h"
#include "tests/support/core_power_on.h"
#include "runtime/sio/sio.h"

using namespace kit;

namespace {
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "BENCH", 1, 0x1FC0A500, 0x13D44};
}
PSX_DEFINE_BIOS_BACKEND(Bench, "bench", kImage);

// ---- Callers and leaves: `caller(a0 = n)` calls `leaf` n times ----

#define BENCH_CALLER(flavour_macro, hex, leaf, loop, back, done)                                               \
    flavour_macro(hex, loop, back, done)                                                                       \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(move, S0, A0);                                                                                  \
            OP(move, S1, RA);                                                                                  \
        RESUME(loop)                                                                                           \
            JAL(leaf, OP(nop));                                                                                \
        RESUME(back)                                                                                           \
            OP(addiu, S0, S0, -1);                                                                             \
            BRANCH(OP(bgtz, S0), loop, OP(nop));                                                               \
        RESUME(done)                                                                                           \
            JR(S1, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }

#define BENCH_LEAF(flavour_macro, hex)                                                                         \
    flavour_macro(hex)                                                                                         \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            JR(RA, OP(addiu, V0, V0, 1));                                                                      \
        ROUTINE_END                                                                                            \
    }

#define GAME_CALLER(hex, ...) GAME_ROUTINE(hex, 9, __VA_ARGS__)
#define GAME_LEAF(hex) GAME_ROUTINE(hex, 2)
#define ROM_CALLER(hex, ...) BIOS_ROUTINE(Bench, hex, 9, __VA_ARGS__)
#define ROM_LEAF(hex) BIOS_ROUTINE(Bench, hex, 2)

BENCH_CALLER(GAME_CALLER, 800C6000, 0x800C6100, 0x800C6008, 0x800C6010, 0x800C601C)
BENCH_LEAF(GAME_LEAF, 800C6100)
BENCH_CALLER(ROM_CALLER, 1FC02000, 0xBFC02100, 0xBFC02008, 0xBFC02010, 0xBFC0201C)
BENCH_LEAF(ROM_LEAF, 1FC02100)
BENCH_CALLER(ROM_CALLER, 00001000, 0x1100, 0x1008, 0x1010, 0x101C)
BENCH_LEAF(ROM_LEAF, 00001100)

// The game caller and leaf at the description level: the same round trip, each straight
// run charged in one step.
GAME_ROUTINE(800C6300, 9, 0x800C6308, 0x800C6310, 0x800C631C)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[RA];
    RESUME(0x800C6308)
        RUN(2);
        CALL(0x800C6400, 0x800C6310);
    RESUME(0x800C6310)
        RUN(3);
        r[S0] -= 1;
        GOTO_IF(static_cast<i32>(r[S0]) > 0, 0x800C6308);
    RESUME(0x800C631C)
        RUN(2);
        JUMP(r[S1]);
    ROUTINE_END
}

GAME_ROUTINE(800C6400, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] += 1;
        RETURN();
    ROUTINE_END
}

// The same guest work without the dispatch loop: the call, the leaf and the return are
// jumps inside one routine, with the same instructions and interrupt checks.
GAME_ROUTINE(800C6200, 11, 0x800C6208, 0x800C6210, 0x800C6218, 0x800C6224)
{
    ROUTINE_BEGIN
        OP(move, S0, A0);
        OP(move, S1, RA);
    RESUME(0x800C6208)
        r[RA] = 0x800C6210;  // jal, as a jump inside the routine
        J(0x800C6210, OP(nop));
    RESUME(0x800C6210)
        OP(plain, bit(RA));  // jr ra, as a jump inside the routine
        OP(addiu, V0, V0, 1);
        GOTO(0x800C6218);
    RESUME(0x800C6218)
        OP(addiu, S0, S0, -1);
        BRANCH(OP(bgtz, S0), 0x800C6208, OP(nop));
    RESUME(0x800C6224)
        JR(S1, OP(nop));
    ROUTINE_END
}

namespace {


CPUState* machine()
{
    alignas(64) static CPUState ctx;
    static bool ready = false;
    if (!ready) {
        core_rig::power_on(&ctx, &Bench_psx_bios_backend);
        core_rig::register_game_text();
        // Interrupts enabled; the lines the devices raise are masked, so none is ever due.
        ctx.cop0[kCop0Sr] = kSrIec | kSrIm2;
        i_mask = 0;
        // The callers' loops are passes the counted waits would watch and read from their
        // guest words, which RAM does not hold here (the reading would cost more than the
        // round trips): counting is off, and every dispatch still makes the wait passes' test.
        g_wait_passes_enabled = 0;
        ready = true;
    }
    return &ctx;
}

constexpr u32 kCallsPerRun = 1000;

void round_trips(benchmark::State& state, u32 caller)
{
    CPUState* ctx = machine();
    for (auto _ : state) {
        ctx->gpr[A0] = kCallsPerRun;
        ctx->gpr[RA] = 0;
        psx_dispatch(ctx, caller);
        benchmark::DoNotOptimize(ctx->gpr[V0]);
    }
    u64 trips = state.iterations() * kCallsPerRun;
    state.SetItemsProcessed(static_cast<int64_t>(trips));
    state.counters["ns_per_round_trip"] =
        benchmark::Counter(static_cast<double>(trips), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["dispatches_per_s"] = benchmark::Counter(2.0 * static_cast<double>(trips), benchmark::Counter::kIsRate);
}

// The same round trips with the hooks the program fills at start-up: the diagnostics'
// function-entry recorder and game-start mark, and the mod runtime's (no mod store), during
// play (the game's entry was dispatched and the game has started).
void round_trips_with_diagnostics(benchmark::State& state, u32 caller)
{
    CPUState* ctx = machine();
    const MachineHooks saved = g_machine_hooks;
    diag_install_machine_hooks();
    // The mod runtime as start-up leaves it without a mod store, past the game's entry.
    std::string error;
    if (!DUREzavorV4::mod_runtime_initialize("/nonexistent/durezavor-bench-mods", "BENCH", 0x80010000, {}, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    mod_runtime_on_dispatch(0x80010000);
    fntrace_arm(0);
    fntrace_set_game_range(0x800C0000, 0);
    fntrace_mark_game_started(ctx);
    round_trips(state, caller);
    machine_hooks_restore(saved);
}

// The same round trips with the core's own BIOS call interception installed, as the program
// runs with the intro skipped: it acts only at the call vectors, the reset vector and the
// intro's entry, so every dispatch here passes it. kPassQuiet: where it does nothing, game
// text goes on past it at once and the loop leaves its call out (the switches on); else
// every dispatch calls it.
template <bool kPassQuiet>
void round_trips_with_interception(benchmark::State& state, u32 caller)
{
    machine();
    psx_bios_hle_configure(0, 1);
    game_text_dispatch_set_quiet_interception(kPassQuiet ? 1 : 0);
    bios_hle_set_loop_passes_quiet_hook(kPassQuiet ? 1 : 0);
    if (g_psx_bios_hle_hook == nullptr) {
        state.SkipWithError("the interception is not installed");
        return;
    }
    const u64 passed = g_dispatch_quiet_interception_passed + g_dispatch_loop_passed_quiet_hook;
    round_trips(state, caller);
    state.counters["passed_quiet_per_trip"] =
        static_cast<double>(g_dispatch_quiet_interception_passed + g_dispatch_loop_passed_quiet_hook - passed) /
        static_cast<double>(state.iterations() * kCallsPerRun);
    game_text_dispatch_set_quiet_interception(1);
    bios_hle_set_loop_passes_quiet_hook(1);
    psx_bios_hle_configure(0, 0);
}

// The same round trips as a guest handler's callees (the handler's flag set around them, so
// that every check goes the whole way), as the game's vertical-blank callbacks run. kAtOnce:
// game text goes on at once then too (the switch on); else each next pc goes the whole way.
// kDisabled: the handler runs with interrupts disabled, as the kernel leaves them for its
// callbacks, so that every check only counts its entry where it is made.
template <bool kAtOnce, bool kDisabled = false>
void round_trips_in_a_handler(benchmark::State& state, u32 caller)
{
    CPUState* ctx = machine();
    game_text_dispatch_set_at_once_in_handler(kAtOnce ? 1 : 0);
    const u32 saved = g_irq_check.in_exception;
    const u32 saved_sr = ctx->cop0[kCop0Sr];
    g_irq_check.in_exception = 1;
    if (kDisabled)
        ctx->cop0[kCop0Sr] = kSrIm2;
    const u64 at_once = g_dispatch_at_once_in_handler;
    const u64 settled = g_irq_handler_checks_settled;
    round_trips(state, caller);
    const double trips = static_cast<double>(state.iterations() * kCallsPerRun);
    state.counters["at_once_per_trip"] = static_cast<double>(g_dispatch_at_once_in_handler - at_once) / trips;
    state.counters["settled_per_trip"] = static_cast<double>(g_irq_handler_checks_settled - settled) / trips;
    ctx->cop0[kCop0Sr] = saved_sr;
    g_irq_check.in_exception = saved;
    game_text_dispatch_set_at_once_in_handler(1);
}

// One row: a caller's round trips, run bare or with the program's hooks.
#define ROUND_TRIP_ROW(name, caller, run)                                                                      \
    void BM_RoundTrip##name(benchmark::State& state)                                                           \
    {                                                                                                          \
        run(state, caller);                                                                                    \
    }                                                                                                          \
    BENCHMARK(BM_RoundTrip##name)

ROUND_TRIP_ROW(GameFunctions, 0x800C6000, round_trips);
ROUND_TRIP_ROW(BiosRomBodies, 0xBFC02000, round_trips);
ROUND_TRIP_ROW(KernelBodies, 0x80001000, round_trips);
ROUND_TRIP_ROW(GameDescriptions, 0x800C6300, round_trips);
// The floor: the guest work of a round trip done in place.
ROUND_TRIP_ROW(WorkWithoutDispatch, 0x800C6200, round_trips);
// The interception installed: passed at once where it is quiet, and called at every dispatch.
ROUND_TRIP_ROW(GameFunctionsPastInterception, 0x800C6000, round_trips_with_interception<true>);
ROUND_TRIP_ROW(GameFunctionsThroughInterception, 0x800C6000, round_trips_with_interception<false>);
ROUND_TRIP_ROW(GameDescriptionsPastInterception, 0x800C6300, round_trips_with_interception<true>);
ROUND_TRIP_ROW(GameDescriptionsThroughInterception, 0x800C6300, round_trips_with_interception<false>);
ROUND_TRIP_ROW(BiosRomBodiesPastInterception, 0xBFC02000, round_trips_with_interception<true>);
ROUND_TRIP_ROW(BiosRomBodiesThroughInterception, 0xBFC02000, round_trips_with_interception<false>);
ROUND_TRIP_ROW(KernelBodiesPastInterception, 0x80001000, round_trips_with_interception<true>);
ROUND_TRIP_ROW(KernelBodiesThroughInterception, 0x80001000, round_trips_with_interception<false>);
// In a handler: at once, and each next pc the whole way.
ROUND_TRIP_ROW(GameFunctionsInAHandlerAtOnce, 0x800C6000, round_trips_in_a_handler<true>);
ROUND_TRIP_ROW(GameFunctionsInAHandlerTheWholeWay, 0x800C6000, round_trips_in_a_handler<false>);
ROUND_TRIP_ROW(GameDescriptionsInAHandlerAtOnce, 0x800C6300, round_trips_in_a_handler<true>);
ROUND_TRIP_ROW(GameDescriptionsInAHandlerTheWholeWay, 0x800C6300, round_trips_in_a_handler<false>);
// In a handler with interrupts disabled: its checks settled where they are made.
void round_trips_in_a_disabled_handler_at_once(benchmark::State& state, u32 caller)
{
    round_trips_in_a_handler<true, true>(state, caller);
}
void round_trips_in_a_disabled_handler_the_whole_way(benchmark::State& state, u32 caller)
{
    round_trips_in_a_handler<false, true>(state, caller);
}
ROUND_TRIP_ROW(GameFunctionsInADisabledHandlerAtOnce, 0x800C6000, round_trips_in_a_disabled_handler_at_once);
ROUND_TRIP_ROW(GameFunctionsInADisabledHandlerTheWholeWay, 0x800C6000, round_trips_in_a_disabled_handler_the_whole_way);
// The hooked rows after every bare one, so that the bare rows never see what the hooked
// rows' set-up leaves behind.
ROUND_TRIP_ROW(GameFunctionsWithDiagnostics, 0x800C6000, round_trips_with_diagnostics);
ROUND_TRIP_ROW(BiosRomBodiesWithDiagnostics, 0xBFC02000, round_trips_with_diagnostics);
ROUND_TRIP_ROW(KernelBodiesWithDiagnostics, 0x80001000, round_trips_with_diagnostics);
ROUND_TRIP_ROW(GameDescriptionsWithDiagnostics, 0x800C6300, round_trips_with_diagnostics);
ROUND_TRIP_ROW(WorkWithoutDispatchWithDiagnostics, 0x800C6200, round_trips_with_diagnostics);

// The lookup alone: the game's table asked for an entry (the fall-through question).
void BM_GameTextNativeOk(benchmark::State& state)
{
    machine();
    u32 pcs[2] = {0x800C6000, 0x800C6100};
    u32 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(psx_game_text_native_ok(pcs[i++ & 1]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameTextNativeOk);

} // namespace
