// Kept blocks of translated code against the same blocks run the long way: the bounded wait
// of a game's vertical-sync routine (tests/runtime/kit/kit_loop.s), whose pass is two blocks
// (a poll of the count and its time-out) that are kept and whose ends are counted as a loop
// of blocks, in both translated forms; the same wait with every pass calling a routine for
// the count (kit_wait_shapes.s), a run of kept blocks that start and end one after another
// through the dispatch; and a short wait after the instruction cache is emptied, so that its
// blocks start from cold lines and are measured again before they are kept; and two loops
// that keep their state in the scratchpad (kit_wait_shapes.s): the bounded wait with its
// polls there, and a copy whose pass is one block of eighteen loads and stores, most of them
// the scratchpad's (through_bus rows send the scratchpad's loads and stores through the bus,
// and then no block that reaches it is kept, as before the kit made them as plain memory). The counting of
// passes that reads the loops' words is off, and no interrupt is delivered, so that every
// pass runs; the waits end when their polls run out. kept_off rows run every block the long
// way. Items are passes of the wait; kept_ends is the kept block ends of an iteration.
// tests/runtime/kit/kit_loop_test.cpp holds every way equal to the interpreted words.
#include <benchmark/benchmark.h>

#include <cstring>

#include "guest/kit_loop.h"
#include "guest/kit_loop_desc.h"
#include "guest/kit_wait_shapes.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/wait_passes.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/kit/kit_loop.h"

namespace {

using namespace testbios;

constexpr u32 kStackTop = 0x801FFF00;

u8 s_reference[kGameTextEnd - kGameTextStart];

void put_text(u32 at, const u32* words, size_t n)
{
    put_words(at, words, n);
    std::memcpy(s_reference + (at - kGameTextStart), words, 4 * n);
}

void setup()
{
    ctx = boot();
    gpu_init();
    spu_init();
    cdrom_init(nullptr);
    install_kernel();
    install_vector(kIrqHandler);
    std::memset(s_reference, 0, sizeof s_reference);
    put_text(kitloop::kInstructions, guest_words::kit_loop, std::size(guest_words::kit_loop));
    put_text(kitloop::kDescription, guest_words::kit_loop_desc, std::size(guest_words::kit_loop_desc));
    put_text(kitloop::kCallWait, guest_words::kit_wait_shapes, std::size(guest_words::kit_wait_shapes));
    dirty_ram_register_text_image(kGameTextPhysStart, s_reference, sizeof s_reference);
    i_stat = 0;
    i_mask = 0;
    ctx->cop0[kCop0Sr] = 0;
    machine_hooks_set_fntrace_record(nullptr);
}

enum class Cache : u8 { kWarm, kCold };
enum class Scratchpad : u8 { kPlain, kThroughBus };

// `passes_back`: the routine returns its passes (a copy), else 0 when its polls run out.
void BM_KeptWait(benchmark::State& state, u32 entry, u32 polls, Cache cache, bool kept,
                 Scratchpad scratchpad = Scratchpad::kPlain, bool passes_back = false)
{
    static const bool ready = (setup(), true);
    (void)ready;
    g_wait_passes_enabled = 0;
    g_psx_kept_enabled = kept ? 1 : 0;
    g_psx_kit_scratchpad_enabled = scratchpad == Scratchpad::kPlain ? 1 : 0;
    const u64 ends = g_psx_kept_ends;
    for (auto _ : state) {
        if (cache == Cache::kCold)
            psx_icache_reset();
        put_word(kIrqCount, 0);
        put_word(kIrqCount + 4, 0xDEAD);
        ctx->gpr[kRegA0] = 1;
        ctx->gpr[kRegA1] = polls;
        ctx->gpr[kRegSp] = kStackTop;
        ctx->gpr[kRegRa] = kSentinelRa;
        psx_dispatch(ctx, entry);
        if (ctx->gpr[kRegV0] != (passes_back ? polls : 0)) {
            state.SkipWithError("the wait saw its count, not its polls run out");
            break;
        }
    }
    state.counters["kept_ends"] =
        benchmark::Counter(static_cast<double>(g_psx_kept_ends - ends), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * polls));
    g_wait_passes_enabled = 1;
    g_psx_kept_enabled = 1;
    g_psx_kit_scratchpad_enabled = 1;
}

#define KEPT_ROWS(name, entry, polls, cache)                                        \
    BENCHMARK_CAPTURE(BM_KeptWait, name##_kept, entry, polls, cache, true);         \
    BENCHMARK_CAPTURE(BM_KeptWait, name##_kept_off, entry, polls, cache, false)

KEPT_ROWS(loop_of_two_blocks, kitloop::kInstructions, 1000, Cache::kWarm);
KEPT_ROWS(loop_of_two_blocks_description, kitloop::kDescription, 1000, Cache::kWarm);
KEPT_ROWS(calls_in_a_row, kitloop::kCallWait, 1000, Cache::kWarm);
KEPT_ROWS(cold_lines, kitloop::kInstructions, 8, Cache::kCold);

#define SCRATCHPAD_ROWS(name, entry, polls, passes_back)                                                             \
    BENCHMARK_CAPTURE(BM_KeptWait, name##_kept, entry, polls, Cache::kWarm, true, Scratchpad::kPlain, passes_back);  \
    BENCHMARK_CAPTURE(BM_KeptWait, name##_kept_off, entry, polls, Cache::kWarm, false, Scratchpad::kPlain,           \
                      passes_back);                                                                                   \
    BENCHMARK_CAPTURE(BM_KeptWait, name##_through_bus, entry, polls, Cache::kWarm, true, Scratchpad::kThroughBus, \
                      passes_back)

SCRATCHPAD_ROWS(scratchpad_polls, kitloop::kScratchpadWait, 1000, false);
SCRATCHPAD_ROWS(scratchpad_copy, kitloop::kScratchpadCopy, 1000, true);

} // namespace
