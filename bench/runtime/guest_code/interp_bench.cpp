// Interpreted guest instructions per second: compute.c (integer hashing, a sieve, 64-bit
// multiplies) runs through the dispatch loop into the RAM-code dispatcher, every
// instruction charged as the machine charges it. The figure counts the instructions the
// interpreter ran, delay slots included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/timers.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/support/core_power_on.h"
#include "runtime/sio/sio.h"

namespace {
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "BENCH", 1, 0x1FC0A500, 0x13D44};
}
PSX_DEFINE_BIOS_BACKEND(InterpBench, "interp bench", kImage);

namespace {


std::vector<u8> read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

u32 le32(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

struct Program {
    u32 main = 0, gp = 0, rounds = 0, result = 0;
};

CPUState* machine(Program* program)
{
    alignas(64) static CPUState ctx;
    static Program loaded;
    static bool ready = false;
    if (!ready) {
        core_rig::power_on(&ctx, &InterpBench_psx_bios_backend);
        core_rig::register_game_text();
        // Interrupts enabled; the lines the devices raise are masked, so none is ever due.
        ctx.cop0[kCop0Sr] = kSrIec | kSrIm2;
        i_mask = 0;

        std::string dir = DUREZAVOR_GUEST_DIR;
        auto exe = read(dir + "/interp_compute.exe");
        if (exe.size() < 2048) {
            std::fprintf(stderr, "interp_compute.exe missing\n");
            std::exit(1);
        }
        u32 text = le32(exe, 0x18), size = le32(exe, 0x1C);
        std::memcpy(&g_psx_memory.ram[text & kRamMask], exe.data() + 2048, size);
        loaded.gp = le32(exe, 0x14);
        auto sym = read(dir + "/interp_compute.sym");
        std::istringstream in(std::string(sym.begin(), sym.end()));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string value, kind, name;
            if (!(f >> value >> kind >> name))
                continue;
            u32 v = static_cast<u32>(std::stoul(value, nullptr, 16));
            if (name == "main")
                loaded.main = v;
            else if (name == "bench_rounds")
                loaded.rounds = v;
            else if (name == "bench_result")
                loaded.result = v;
        }
        ready = true;
    }
    *program = loaded;
    return &ctx;
}

void BM_InterpretComputeProgram(benchmark::State& state)
{
    Program program;
    CPUState* ctx = machine(&program);
    const u32 rounds = static_cast<u32>(state.range(0));
    std::memcpy(&g_psx_memory.ram[program.rounds & kRamMask], &rounds, 4);
    const u64 insns_before = g_dirty_ram_insns_run;
    const u64 cycles_before = psx_cycle_count;
    for (auto _ : state) {
        ctx->gpr[28] = program.gp;
        ctx->gpr[kRegSp] = 0x801FFF00;
        ctx->gpr[kRegRa] = 0;
        psx_dispatch(ctx, program.main);
        u32 result;
        std::memcpy(&result, &g_psx_memory.ram[program.result & kRamMask], 4);
        benchmark::DoNotOptimize(result);
    }
    const double insns = static_cast<double>(g_dirty_ram_insns_run - insns_before);
    state.counters["guest_insns_per_s"] = benchmark::Counter(insns, benchmark::Counter::kIsRate);
    state.counters["insns_per_run"] = insns / static_cast<double>(state.iterations());
    state.counters["cycles_per_insn"] = static_cast<double>(psx_cycle_count - cycles_before) / insns;
}
BENCHMARK(BM_InterpretComputeProgram)->Arg(20)->Unit(benchmark::kMillisecond);

// The per-instruction floor: a loop of eight register-only instructions and its branch,
// counted down from a0, then jr ra.
void BM_InterpretAluLoop(benchmark::State& state)
{
    Program program;
    CPUState* ctx = machine(&program);
    const u32 at = 0x80060000;
    const u32 words[] = {
        0x24A50001, // addiu a1, a1, 1
        0x00A63021, // addu  a2, a1, a2
        0x00C53826, // xor   a3, a2, a1
        0x00074080, // sll   t0, a3, 2
        0x01064821, // addu  t1, t0, a2
        0x00095042, // srl   t2, t1, 1
        0x01475825, // or    t3, t2, a3
        0x2484FFFF, // addiu a0, a0, -1
        0x1480FFF7, // bnez  a0, loop
        0x00000000, // nop
        0x03E00008, // jr    ra
        0x00000000,
    };
    std::memcpy(&g_psx_memory.ram[at & kRamMask], words, sizeof words);
    const u64 insns_before = g_dirty_ram_insns_run;
    for (auto _ : state) {
        ctx->gpr[kRegA0] = 100000;
        ctx->gpr[kRegRa] = 0;
        psx_dispatch(ctx, at);
    }
    const double insns = static_cast<double>(g_dirty_ram_insns_run - insns_before);
    state.counters["guest_insns_per_s"] = benchmark::Counter(insns, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpretAluLoop)->Unit(benchmark::kMillisecond);

// Short loops that no count can stand for (each pass stores data that differs), against the
// same instructions laid out straight: the loop's body written 256 times over, its branch
// only at the end. Both run a0 passes of the body from 0x80060000 and report guest
// instructions a second; the loop's rate over the straight rate is what its branch costs.
//   fill: sw a1, 0(a2); addiu a2, a2, 4; addiu a1, a1, 1 (the stored value and the place
//         move on every pass)
//   copy: lw t0, 0(a2); addiu a2, a2, 4; sw t0, 0(a3); addiu a3, a3, 4 (the word copy)
//   hash: sll t0, a1, 5; addu a1, a1, t0; xor a1, a1, a0; sw a1, 0(a2) (a value no step
//         follows, stored at one place)
struct StoreLoop {
    const char* name;
    std::vector<u32> body;
};
const StoreLoop kStoreLoops[] = {
    {"fill", {0xACC50000, 0x24C60004, 0x24A50001}},
    {"copy", {0x8CC80000, 0x24C60004, 0xACE80000, 0x24E70004}},
    {"hash", {0x00054140, 0x00A82821, 0x00A42826, 0xACC50000}},
};

// The body, then a0 -= 1 and the branch back (nop in its slot), then jr ra; `copies` bodies
// in a row per pass.
std::vector<u32> store_loop_words(const StoreLoop& loop, u32 copies)
{
    std::vector<u32> words;
    for (u32 i = 0; i < copies; ++i)
        words.insert(words.end(), loop.body.begin(), loop.body.end());
    words.push_back(0x2484FFFF);  // addiu a0, a0, -1
    const u32 back = static_cast<u32>(-static_cast<i32>(words.size() + 1)) & 0xFFFF;
    words.push_back(0x14800000 | back);  // bnez a0, loop
    words.push_back(0x00000000);
    words.push_back(0x03E00008);  // jr ra
    words.push_back(0x00000000);
    return words;
}

void run_store_loop(benchmark::State& state, u32 copies)
{
    const StoreLoop& loop = kStoreLoops[state.range(0)];
    Program program;
    CPUState* ctx = machine(&program);
    const u32 at = 0x80060000;
    const std::vector<u32> words = store_loop_words(loop, copies);
    std::memcpy(&g_psx_memory.ram[at & kRamMask], words.data(), words.size() * 4);
    const u64 insns_before = g_dirty_ram_insns_run;
    for (auto _ : state) {
        ctx->gpr[kRegA0] = 100000 / copies;
        ctx->gpr[kRegA1] = 1;
        ctx->gpr[kRegA2] = 0x80100000;  // the fill's and the copy's source
        ctx->gpr[kRegA3] = 0x80180000;  // the copy's destination
        ctx->gpr[kRegRa] = 0;
        psx_dispatch(ctx, at);
    }
    const double insns = static_cast<double>(g_dirty_ram_insns_run - insns_before);
    state.SetLabel(loop.name);
    state.counters["guest_insns_per_s"] = benchmark::Counter(insns, benchmark::Counter::kIsRate);
}

void BM_InterpretShortStoreLoop(benchmark::State& state)
{
    run_store_loop(state, 1);
}
BENCHMARK(BM_InterpretShortStoreLoop)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_InterpretStraightStores(benchmark::State& state)
{
    run_store_loop(state, 256);
}
BENCHMARK(BM_InterpretStraightStores)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
