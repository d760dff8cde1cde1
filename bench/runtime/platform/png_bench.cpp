// The PNG writer must finish a screenshot inside one frame (16.7 ms at 60 Hz): the time to
// encode a window of the common sizes in memory (the file write that follows is the disk's).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/platform/png_writer.h"

namespace {

void BM_PngEncode(benchmark::State& state)
{
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 131 + (i >> 11));
    std::vector<uint8_t> file;
    for (auto _ : state) {
        png_encode_rgb(rgb.data(), w, h, file);
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_PngEncode)->Args({640, 480})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

} // namespace
