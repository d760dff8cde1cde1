// Throughput of the shared checksums over buffers the size of what they digest in use:
// a 2352-byte sector, 1 MiB VRAM, 2 MiB RAM.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/disc/crc32.h"
#include "runtime/disc/psx_sha256.h"

namespace {

std::vector<uint8_t> buffer(size_t size)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = uint8_t(i * 131 + (i >> 9));
    return v;
}

void BM_Crc32(benchmark::State& state)
{
    auto data = buffer(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32_compute(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(2352)->Arg(1 << 20)->Arg(2 << 20);

void BM_Crc32Portable(benchmark::State& state)
{
    auto data = buffer(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32_update_portable(0xFFFFFFFFu, data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Portable)->Arg(2352)->Arg(1 << 20);

void BM_Sha256(benchmark::State& state)
{
    auto data = buffer(size_t(state.range(0)));
    uint8_t out[32];
    for (auto _ : state) {
        psx_sha256_compute(data.data(), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(2352)->Arg(1 << 20);

// The paths a processor without the SHA instructions takes: the message schedule in AVX2
// registers, and the portable code.
void sha256_on_path(benchmark::State& state, Sha256Path path)
{
    if (!psx_sha256_use_path(path)) {
        state.SkipWithError("this processor lacks the instructions of this path");
        return;
    }
    BM_Sha256(state);
    psx_sha256_use_best_path();
}

void BM_Sha256VectorSchedule(benchmark::State& state)
{
    sha256_on_path(state, Sha256Path::kVectorSchedule);
}
BENCHMARK(BM_Sha256VectorSchedule)->Arg(2352)->Arg(1 << 20);

void BM_Sha256Portable(benchmark::State& state)
{
    sha256_on_path(state, Sha256Path::kPortable);
}
BENCHMARK(BM_Sha256Portable)->Arg(2352)->Arg(1 << 20);

} // namespace
