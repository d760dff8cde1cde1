// Machine state's costs on a machine that looks played: saves (compressed, to a buffer
// and to a slot file through the atomic writer), loads, a rewind capture (raw snapshot
// with a few VRAM rows drawn, thumbnail, ring store) and the self-check's per-frame
// digests. Targets: save <= 30 ms, load <= 20 ms, rewind capture <= 1.5 ms, digests
// <= 1.5 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/sound/spu.h"
#include "runtime/state/boot_state.h"
#include "runtime/state/part_digests.h"
#include "runtime/state/psx_rewind.h"
#include "tests/runtime/state/state_rig.h"

namespace {

// Half of RAM, a quarter of VRAM and of SPU RAM noise: a game's memory compresses about
// that well.
CPUState* machine()
{
    static CPUState* ctx = nullptr;
    if (ctx)
        return ctx;
    ctx = state_rig::boot();
    state_rig::fill(ctx, 1);
    uint32_t x = 0x12345;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (size_t i = 0; i < kRamSize / 2; i += 4) {
        const uint32_t v = next();
        std::memcpy(g_psx_memory.ram + i, &v, 4);
    }
    u16* vram = gpu_get_vram();
    for (size_t i = 0; i < 1024 * 512 / 4; ++i)
        vram[i * 4] = u16(next());
    u8* spu = spu_get_ram_ptr();
    for (uint32_t i = 0; i < spu_get_ram_bytes() / 4; ++i)
        spu[i] = u8(next());
    ctx->pc = 0x80010040;
    return ctx;
}

void BM_SaveCompressedBuffer(benchmark::State& state)
{
    CPUState* ctx = machine();
    size_t bytes = 0;
    for (auto _ : state) {
        uint8_t* data = nullptr;
        size_t size = 0;
        boot_state_save_buffer(ctx, state_rig::kBios, state_rig::kEntry, &data, &size);
        bytes = size;
        std::free(data);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveCompressedBuffer)->Unit(benchmark::kMillisecond);

void BM_SaveSlotFile(benchmark::State& state)
{
    CPUState* ctx = machine();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "durezavor_bench_slot.pst";
    for (auto _ : state)
        boot_state_save(ctx, state_rig::kBios, state_rig::kEntry, path.c_str());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveSlotFile)->Unit(benchmark::kMillisecond);

void BM_LoadCompressed(benchmark::State& state)
{
    CPUState* ctx = machine();
    uint8_t* data = nullptr;
    size_t size = 0;
    boot_state_save_buffer(ctx, state_rig::kBios, state_rig::kEntry, &data, &size);
    std::freopen("/dev/null", "w", stderr);  // the timing line of every load
    for (auto _ : state)
        benchmark::DoNotOptimize(boot_state_load_buffer(data, size, state_rig::kBios, state_rig::kEntry, ctx));
    std::free(data);
}
BENCHMARK(BM_LoadCompressed)->Unit(benchmark::kMillisecond);

void BM_RewindCapture(benchmark::State& state)
{
    CPUState* ctx = machine();
    gpu_vram_dirty_set_tracking(1);
    psx_rewind_set_enabled(1);
    psx_rewind_set_interval(1);
    psx_rewind_set_depth(50);
    std::freopen("/dev/null", "w", stderr);
    psx_rewind_configure(state_rig::kBios, state_rig::kEntry);
    u16* vram = gpu_get_vram();
    int row = 0;
    for (auto _ : state) {
        // A frame's worth of drawing: eight rows.
        for (int r = 0; r < 8; ++r, row = (row + 37) % 512) {
            vram[row * 1024] ^= 1;
            gpu_vram_dirty_mark_rows(row, 1);
        }
        psx_rewind_note_frame();
        psx_rewind_poll(ctx, 0x80010040);
    }
    state.counters["snapshots"] = double(psx_rewind_count());
    psx_rewind_shutdown();
    gpu_vram_dirty_set_tracking(0);
}
BENCHMARK(BM_RewindCapture)->Unit(benchmark::kMicrosecond);

void BM_FrameDigests(benchmark::State& state)
{
    CPUState* ctx = machine();
    for (auto _ : state) {
        CPUState copy = *ctx;
        copy.pc = 0;
        StateCoreParts core{};
        state_core_digest_parts(&copy, &core);
        StateSioParts sio{};
        benchmark::DoNotOptimize(state_av_digest() ^ state_aux_digest() ^ state_cdrom_digest() ^
                                 state_spad_digest() ^ state_dma_digest() ^ core.total);
        state_sio_digest_parts(&sio);
    }
}
BENCHMARK(BM_FrameDigests)->Unit(benchmark::kMicrosecond);

} // namespace


