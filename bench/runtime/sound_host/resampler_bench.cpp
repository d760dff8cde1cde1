// Resampling ring speed: stereo 44,100 Hz frames through the default 32-tap, 512-phase
// filter into the output rates a host device offers, pulled in the 1,024-frame blocks the
// SDL callback asks for, with the ring kept near its target fill by pushes of 735 frames
// (one 60 Hz host frame). "items_per_second" counts output frames; a real device needs
// 48,000 of them a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/sound_host/resampling_ring.h"

namespace {

void pull_at(benchmark::State& state, double output_rate)
{
    RabConfig cfg;
    rab_config_defaults(&cfg);
    cfg.input_rate = 44100.0;
    cfg.output_rate = output_rate;
    RabRing ring{};
    if (rab_init(&ring, &cfg) != RAB_OK) {
        state.SkipWithError("rab_init failed");
        return;
    }
    std::vector<int16_t> chunk(735 * 2);
    uint32_t x = 1;
    for (int16_t& s : chunk) {
        x = x * 1664525u + 1013904223u;
        s = int16_t(x >> 16);
    }
    std::vector<int16_t> out(1024 * 2);
    while (rab_fill_ms(&ring) < 200.0)
        rab_push(&ring, chunk.data(), 735);
    for (auto _ : state) {
        while (rab_fill_ms(&ring) < 180.0)
            rab_push(&ring, chunk.data(), 735);
        rab_pull(&ring, out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
    rab_free(&ring);
}

void BM_RabPull48000(benchmark::State& state)
{
    pull_at(state, 48000.0);
}
void BM_RabPull32000(benchmark::State& state)
{
    pull_at(state, 32000.0);
}
void BM_RabPull96000(benchmark::State& state)
{
    pull_at(state, 96000.0);
}
BENCHMARK(BM_RabPull48000);
BENCHMARK(BM_RabPull32000);
BENCHMARK(BM_RabPull96000);

void BM_RabPush(benchmark::State& state)
{
    RabConfig cfg;
    rab_config_defaults(&cfg);
    cfg.input_rate = 44100.0;
    RabRing ring{};
    rab_init(&ring, &cfg);
    std::vector<int16_t> chunk(735 * 2, 1000);
    for (auto _ : state) {
        rab_push(&ring, chunk.data(), 735);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 735);
    rab_free(&ring);
}
BENCHMARK(BM_RabPush);

} // namespace
