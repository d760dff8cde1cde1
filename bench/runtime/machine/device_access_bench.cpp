// Host cost of a guest's I/O access to a device register on the machine with its real
// devices, with the accesses the devices promise move no event taken as such (kept:1) and
// with every one treated as one that may move an event (kept:0), and with the sync before a
// kept access moving the accessed device alone (one_row:1) or every device (one_row:0), and
// that one-row sync servicing the scheduled events after its step only when its step did not
// end with their service (once:1) or always (once:0): a
// serial-port status poll awaiting the byte it shifts (also with the GPU's linked-list DMA
// walking a chain meanwhile), the CD-ROM's index write and flags read, GPUSTAT polls and
// root-counter reads, each between a few guest cycles of charged code; and the same status
// poll, GPUSTAT, flags and counter reads as translated code's timed loads make them (the
// scoreboard, the region's latency and the read). Time is per access.
// Then the clock's own walk over the device rows, in the states the game's fields put them
// in: one step (every row's advance by a few cycles) and one scan (every row's next event),
// with every device idle, with the GPU's linked-list DMA walking a long chain, with the SPU's
// sample events on, and with a block DMA's completion pending. Time is per step or scan.
// Last, the services a run of charged code meets while the GPU's linked-list DMA walks a
// chain (an event every few cycles, with the walk stepped at each: lazy:0; or going lazily,
// its steps no events of their own: lazy:1) or the counters' targets lie ahead, with the
// horizon after a service's short last step placed from the scan before it (from_step:1) or
// by a scan of its own (from_step:0). Time is per charge.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/machine/timers.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"

namespace {

constexpr u32 kPollCycles = 12;  // a poll loop's pass: the load, the test, the branch
constexpr u32 kCdromIndex = 0x1F801800, kCdromFlags = 0x1F801803;
constexpr u32 kCounter2Count = 0x1F801120;

void fresh_machine(benchmark::State& state, bool one_row = true, bool serviced_once = true)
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
    g_io_sync_one_row_enabled = one_row ? 1 : 0;
    g_io_sync_events_serviced_once_enabled = serviced_once ? 1 : 0;
}

void finish(benchmark::State& state, u64 accesses, u64 kept_before)
{
    state.counters["kept_pct"] = accesses == 0 ? 0.0 : 100.0 * double(g_io_register_kept_events - kept_before) / double(accesses);
    state.SetItemsProcessed(static_cast<int64_t>(accesses));
    g_io_register_keeps_events_enabled = 1;
    g_io_sync_one_row_enabled = 1;
    g_io_sync_events_serviced_once_enabled = 1;
}

void charge(u32 n)
{
    psx_cyc_charge(n);
}

// Pad 1 selected on the serial port and its first byte sent.
void select_pad()
{
    sio_set_pad_connected(0, 1);
    sio_set_pad_state(PAD_BUTTONS_RELEASED);
    psx_write_half(SIO_REG_CTRL, SIO_CTRL_SELECT | SIO_CTRL_TX_ENABLE);
    psx_write_byte(SIO_REG_DATA, 0x01);
}

// One poll of the serial port's status word; when the received byte shows, it is taken and
// the next one sent (each byte shifts for some 1,100 cycles). The accesses it made.
u64 poll_pad()
{
    charge(kPollCycles);
    if ((psx_read_half(SIO_REG_STAT) & SIO_STAT_RX_READY) == 0)
        return 1;
    benchmark::DoNotOptimize(psx_read_byte(SIO_REG_DATA));
    psx_write_byte(SIO_REG_DATA, 0x42);
    return 3;
}

// The CD library's look at the drive's flags: the index set to 1, the flags register read.
u64 look_at_cd_flags()
{
    charge(kPollCycles);
    psx_write_byte(kCdromIndex, 1);
    charge(4);
    benchmark::DoNotOptimize(psx_read_byte(kCdromFlags));
    return 2;
}

// A wait on the GPU's status word.
u64 poll_gpustat()
{
    charge(kPollCycles);
    benchmark::DoNotOptimize(psx_read_word(kGpuGp1));
    return 1;
}

// A root counter's count read, as a timing loop reads it.
u64 read_counter()
{
    charge(kPollCycles);
    benchmark::DoNotOptimize(psx_read_half(kCounter2Count));
    return 1;
}

// The mix the title's fields make: serial-port status polls, CD index and flags, GPUSTAT and a
// counter read, interleaved.
u64 title_mix()
{
    u64 accesses = 0;
    for (int i = 0; i < 3; ++i)
        accesses += poll_pad();
    accesses += look_at_cd_flags();
    accesses += poll_gpustat();
    return accesses + read_counter();
}

// The same accesses as translated code's loads make them: the timed load's slow path (the
// scoreboard, the region's latency, the bus's read).
CPUState& load_ctx()
{
    alignas(64) static CPUState ctx;
    return ctx;
}

template <u32 (*Load)(CPUState*, u32, u32, u32), u32 kAddress>
u64 timed_load()
{
    charge(kPollCycles);
    benchmark::DoNotOptimize(Load(&load_ctx(), kAddress, kRegV0, 0));
    return 1;
}

// The pad driver's status poll (a halfword), GPUSTAT (a word), the CD-ROM's flags (a byte)
// and a root counter's count (a halfword), each as a timed load.
u64 timed_sio_status()
{
    charge(kPollCycles);
    const u32 v = psx_cyc_load_half_slow(&load_ctx(), SIO_REG_STAT, kRegV0, 0);
    if ((v & SIO_STAT_RX_READY) == 0)
        return 1;
    benchmark::DoNotOptimize(psx_read_byte(SIO_REG_DATA));
    psx_write_byte(SIO_REG_DATA, 0x42);
    return 3;
}

void start_gpu_list();
void walk_gpu_list();

// A shape run over and over on a fresh machine (`pad`: with pad 1 selected; `walking`: with
// the GPU's linked-list DMA walking a long chain, started again whenever it ends), per access.
template <u64 (*Shape)(), bool kPad, bool kWalking = false>
void BM_Access(benchmark::State& state)
{
    fresh_machine(state, state.range(1) != 0, state.range(2) != 0);
    cpu_state_setup(&load_ctx());
    if constexpr (kWalking)
        start_gpu_list();
    if constexpr (kPad)
        select_pad();
    const u64 kept = g_io_register_kept_events;
    u64 accesses = 0;
    for (auto _ : state) {
        accesses += Shape();
        if (kWalking && !g_dma.gpu_linked_list.active) [[unlikely]] {
            state.PauseTiming();
            walk_gpu_list();
            state.ResumeTiming();
        }
    }
    finish(state, accesses, kept);
}
void access_ways(benchmark::internal::Benchmark* b)
{
    b->Args({0, 0, 0})->Args({1, 0, 0})->Args({1, 1, 0})->Args({1, 1, 1})->ArgNames({"kept", "one_row", "once"});
}
BENCHMARK(BM_Access<poll_pad, true>)->Name("BM_SioStatusPollAwaitingByte")->Apply(access_ways);
BENCHMARK(BM_Access<poll_pad, true, true>)->Name("BM_SioStatusPollWithListDmaWalking")->Apply(access_ways);
BENCHMARK(BM_Access<look_at_cd_flags, false>)->Name("BM_CdromIndexWriteFlagsRead")->Apply(access_ways);
BENCHMARK(BM_Access<poll_gpustat, false>)->Name("BM_GpustatPoll")->Apply(access_ways);
BENCHMARK(BM_Access<read_counter, false>)->Name("BM_RootCounterRead")->Apply(access_ways);
BENCHMARK(BM_Access<title_mix, true>)->Name("BM_TitleMix")->Apply(access_ways);
BENCHMARK(BM_Access<timed_sio_status, true>)->Name("BM_TimedLoadSioStatus")->Apply(access_ways);
BENCHMARK(BM_Access<timed_load<psx_cyc_load_word_slow, kGpuGp1>, false>)
    ->Name("BM_TimedLoadGpustat")
    ->Apply(access_ways);
BENCHMARK(BM_Access<timed_load<psx_cyc_load_byte_slow, kCdromFlags>, false>)
    ->Name("BM_TimedLoadCdromFlags")
    ->Apply(access_ways);
BENCHMARK(BM_Access<timed_load<psx_cyc_load_half_slow, kCounter2Count>, false>)
    ->Name("BM_TimedLoadRootCounter")
    ->Apply(access_ways);

// The states of the step and scan benchmarks.
enum class RowState { idle, gpu_list_dma, spu_sample_events, block_dma_pending };
constexpr u32 kChainNodes = 0x8000;  // a chain the walker takes far longer than a run to finish
constexpr u32 kChainBase = 0x100000;
constexpr u32 kStepCycles = 16;  // a few instructions' charge between two accesses

void no_audio() {}

void walk_gpu_list()
{
    psx_write_word(kGpuGp1, 0x04000002);  // DMA direction: to the GPU
    psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
    const u32 ch = kDmaBase + 16 * kDmaChGpu;
    psx_write_word(ch + kDmaRegMadr, kChainBase);
    psx_write_word(ch + 4, 0);
    psx_write_word(ch + 8, kChcrStart | kChcrFromRam | (kSyncLinkedList << kChcrSyncShift));
}

void start_gpu_list()
{
    for (u32 i = 0; i < kChainNodes; ++i) {
        const u32 a = kChainBase + 8 * i;
        const u32 next = i + 1 == kChainNodes ? 0xFFFFFF : a + 8;
        psx_write_word(0x80000000 | a, (1u << 24) | next);
        psx_write_word(0x80000000 | (a + 4), 0);  // a GPU no-op
    }
    walk_gpu_list();
}

// A completion that stays ahead for the whole run.
constexpr u32 kFarCompletion = 0xF0000000;

void start_block_dma()
{
    psx_write_word(kDmaDpcrAddress, 0x0FFFFFFF);
    const u32 ch = kDmaBase + 16 * kDmaChGpu;
    psx_write_word(kGpuGp1, 0x04000002);
    psx_write_word(ch + kDmaRegMadr, kChainBase);
    psx_write_word(ch + 4, 0);  // 0x10000 words: a completion far ahead
    psx_write_word(ch + 8, kChcrStart | kChcrFromRam);
    g_dma.delayed_complete[kDmaChGpu].cycles_left = kFarCompletion;
}

void put_rows_in(benchmark::State& state)
{
    fresh_machine(state);
    switch (static_cast<RowState>(state.range(1))) {
    case RowState::idle:
        break;
    case RowState::gpu_list_dma:
        start_gpu_list();
        break;
    case RowState::spu_sample_events:
        psx_set_midframe_audio_pump(no_audio);
        psx_write_half(0x1F801DAA, 0xC040);  // SPU on, its interrupt enabled
        break;
    case RowState::block_dma_pending:
        start_block_dma();
        break;
    }
    psx_devices_mmio_sync();
}

// What is still under way (a state's work that ended stops the benchmark's claim).
bool state_holds(RowState s)
{
    switch (s) {
    case RowState::gpu_list_dma:
        return g_dma.gpu_linked_list.active;
    case RowState::block_dma_pending:
        return g_dma.delayed_complete[kDmaChGpu].pending != 0;
    default:
        return true;
    }
}

void finish_rows(benchmark::State& state, u64 n)
{
    if (!state_holds(static_cast<RowState>(state.range(1))))
        state.SkipWithError("the state's work ended during the run");
    psx_set_midframe_audio_pump(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(n));
}

// One step in which no event lies: every row's advance, in service order, as the clock
// makes it between two syncs.
void BM_DeviceStep(benchmark::State& state)
{
    put_rows_in(state);
    const PsxDeviceService& s = g_psx_device_service;
    psx_set_device_service(1);
    u64 n = 0;
    const RowState rows = static_cast<RowState>(state.range(1));
    for (auto _ : state) {
        psx_cycle_count += kStepCycles;
        for (u32 i = 0; i < s.advance_count; ++i)
            s.advance[i](kStepCycles);
        ++n;
        if (rows == RowState::gpu_list_dma && !g_dma.gpu_linked_list.active) [[unlikely]] {
            // The chain walked to its end: the same chain again.
            state.PauseTiming();
            psx_set_device_service(0);
            walk_gpu_list();
            psx_set_device_service(1);
            state.ResumeTiming();
        }
    }
    psx_set_device_service(0);
    finish_rows(state, n);
}

// One scan: every row's cycles to its next event, as the horizon is placed.
void BM_DeviceScan(benchmark::State& state)
{
    put_rows_in(state);
    const PsxDeviceService& s = g_psx_device_service;
    u64 n = 0;
    for (auto _ : state) {
        u32 r = kPsxNoEvent;
        for (u32 i = 0; i < s.event_count; ++i)
            r = std::min(r, s.cycles_to_event[i]());
        benchmark::DoNotOptimize(r);
        ++n;
    }
    finish_rows(state, n);
}

void row_states(benchmark::internal::Benchmark* b)
{
    for (RowState s : {RowState::idle, RowState::gpu_list_dma, RowState::spu_sample_events, RowState::block_dma_pending})
        b->Args({1, static_cast<int64_t>(s)});
    b->ArgNames({"kept", "state"});
}
BENCHMARK(BM_DeviceStep)->Apply(row_states);
BENCHMARK(BM_DeviceScan)->Apply(row_states);

// Charges of a few instructions each, the services they bring due made as they come.
void BM_ServicesOfCharges(benchmark::State& state)
{
    fresh_machine(state);
    g_service_horizon_from_step_enabled = static_cast<i32>(state.range(1));
    const bool walking = state.range(2) != 0;
    g_dma_walker_lazy_enabled = static_cast<i32>(state.range(3));
    if (walking) {
        start_gpu_list();
    } else {
        psx_write_word(kTimersBase + 0x28, 300);  // counter 2's target, its interrupt repeating
        psx_write_word(kTimersBase + 0x24, kTimerResetOnTarget | kTimerIrqOnTarget | kTimerIrqRepeat);
    }
    const u64 saved = g_service_scans_saved;
    u64 n = 0;
    for (auto _ : state) {
        psx_advance_cycles(kStepCycles + 21);
        ++n;
        if (walking && !g_dma.gpu_linked_list.active) [[unlikely]] {
            state.PauseTiming();
            walk_gpu_list();
            state.ResumeTiming();
        }
    }
    state.counters["saved_per_charge"] = double(g_service_scans_saved - saved) / double(std::max<u64>(n, 1));
    state.SetItemsProcessed(static_cast<int64_t>(n));
    g_service_horizon_from_step_enabled = 1;
    g_io_register_keeps_events_enabled = 1;
    g_dma_walker_lazy_enabled = 1;
}
BENCHMARK(BM_ServicesOfCharges)
    ->Args({1, 0, 1, 0})
    ->Args({1, 1, 1, 0})
    ->Args({1, 1, 1, 1})
    ->Args({1, 0, 0, 1})
    ->Args({1, 1, 0, 1})
    ->ArgNames({"kept", "from_step", "walking", "lazy"});

} // namespace

BENCHMARK_MAIN();
