// Host cost of a guest's I/O access to a device register on the machine with its real
// devices, with the accesses the devices promise move no event taken as such (arg 1) and
// with every one treated as one that may move an event (arg 0): a serial-port status poll
// awaiting the byte it shifts, the CD-ROM's index write and flags read, GPUSTAT polls and
// root-counter reads, each between a few guest cycles of charged code. Time is per access.
#include <benchmark/benchmark.h>

#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"

namespace {

constexpr u32 kPollCycles = 12;  // a poll loop's pass: the load, the test, the branch
constexpr u32 kCdromIndex = 0x1F801800, kCdromFlags = 0x1F801803;
constexpr u32 kCounter2Count = 0x1F801120;

void fresh_machine(benchmark::State& state)
{
    alignas(64) static CPUState ctx;
    psx_cycles_reset_for_boot();
    cpu_state_setup(&ctx);
    memory_set_sr_ptr(&ctx.cop0[kCop0Sr]);
    psx_irq_set_cause_ptr(&ctx.cop0[kCop0Cause]);
    vblank_cycles = kVblankCyclesNtsc;
    timers_init();
    dma_init();
    interrupts_init();
    sio_init();
    cdrom_init(nullptr);
    gpu_init();
    psx_set_idle_skip_enabled(0);
    g_io_register_keeps_events_enabled = static_cast<i32>(state.range(0));
}

void finish(benchmark::State& state, u64 accesses, u64 kept_before)
{
    state.counters["kept_pct"] = accesses == 0 ? 0.0 : 100.0 * double(g_io_register_kept_events - kept_before) / double(accesses);
    state.SetItemsProcessed(static_cast<int64_t>(accesses));
    g_io_register_keeps_events_enabled = 1;
}

void charge(u32 n)
{
    psx_cyc_charge(n);
}

// The pad driver's wait for a byte: select pad 1, send a byte, poll the status word until the
// received byte shows, take it, send the next (each byte shifts for some 1,100 cycles).
void BM_SioStatusPollAwaitingByte(benchmark::State& state)
{
    fresh_machine(state);
    sio_set_pad_connected(0, 1);
    sio_set_pad_state(PAD_BUTTONS_RELEASED);
    psx_write_half(SIO_REG_CTRL, SIO_CTRL_SELECT | SIO_CTRL_TX_ENABLE);
    psx_write_byte(SIO_REG_DATA, 0x01);
    const u64 kept = g_io_register_kept_events;
    u64 accesses = 0;
    for (auto _ : state) {
        charge(kPollCycles);
        const u32 stat = psx_read_half(SIO_REG_STAT);
        ++accesses;
        if (stat & SIO_STAT_RX_READY) {
            benchmark::DoNotOptimize(psx_read_byte(SIO_REG_DATA));
            psx_write_byte(SIO_REG_DATA, 0x42);
            accesses += 2;
        }
    }
    finish(state, accesses, kept);
}
BENCHMARK(BM_SioStatusPollAwaitingByte)->Arg(0)->Arg(1);

// The CD library's look at the drive's flags: the index set to 1, the flags register read.
void BM_CdromIndexWriteFlagsRead(benchmark::State& state)
{
    fresh_machine(state);
    const u64 kept = g_io_register_kept_events;
    u64 accesses = 0;
    for (auto _ : state) {
        charge(kPollCycles);
        psx_write_byte(kCdromIndex, 1);
        charge(4);
        benchmark::DoNotOptimize(psx_read_byte(kCdromFlags));
        accesses += 2;
    }
    finish(state, accesses, kept);
}
BENCHMARK(BM_CdromIndexWriteFlagsRead)->Arg(0)->Arg(1);

// A wait on the GPU's status word.
void BM_GpustatPoll(benchmark::State& state)
{
    fresh_machine(state);
    const u64 kept = g_io_register_kept_events;
    u64 accesses = 0;
    for (auto _ : state) {
        charge(kPollCycles);
        benchmark::DoNotOptimize(psx_read_word(kGpuGp1));
        ++accesses;
    }
    finish(state, accesses, kept);
}
BENCHMARK(BM_GpustatPoll)->Arg(0)->Arg(1);

// A root counter's count read, as a timing loop reads it.
void BM_RootCounterRead(benchmark::State& state)
{
    fresh_machine(state);
    const u64 kept = g_io_register_kept_events;
    u64 accesses = 0;
    for (auto _ : state) {
        charge(kPollCycles);
        benchmark::DoNotOptimize(psx_read_half(kCounter2Count));
        ++accesses;
    }
    finish(state, accesses, kept);
}
BENCHMARK(BM_RootCounterRead)->Arg(0)->Arg(1);

// The mix the title's fields make: serial-port status polls, CD index and flags, GPUSTAT and a
// counter read, interleaved.
void BM_TitleMix(benchmark::State& state)
{
    fresh_machine(state);
    sio_set_pad_connected(0, 1);
    sio_set_pad_state(PAD_BUTTONS_RELEASED);
    psx_write_half(SIO_REG_CTRL, SIO_CTRL_SELECT | SIO_CTRL_TX_ENABLE);
    psx_write_byte(SIO_REG_DATA, 0x01);
    const u64 kept = g_io_register_kept_events;
    u64 accesses = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            charge(kPollCycles);
            if (psx_read_half(SIO_REG_STAT) & SIO_STAT_RX_READY) {
                benchmark::DoNotOptimize(psx_read_byte(SIO_REG_DATA));
                psx_write_byte(SIO_REG_DATA, 0x42);
                accesses += 2;
            }
        }
        charge(kPollCycles);
        psx_write_byte(kCdromIndex, 1);
        benchmark::DoNotOptimize(psx_read_byte(kCdromFlags));
        charge(kPollCycles);
        benchmark::DoNotOptimize(psx_read_word(kGpuGp1));
        charge(kPollCycles);
        benchmark::DoNotOptimize(psx_read_half(kCounter2Count));
        accesses += 7;
    }
    finish(state, accesses, kept);
}
BENCHMARK(BM_TitleMix)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
