// MDEC decoding of a 320x240 movie frame (300 macroblocks) fed by channel-0 style block
// writes and drained by block reads, in both colour depths and on both kernel paths.
// Real time is 320x240 at 30 frames per second: 9,000 macroblocks a second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/gpu/mdec.h"
#include "tests/runtime/gpu/mdec_encoder.h"

namespace {

// Builds one stream holding both tables and then the decode command, in that order, so the tables
// are loaded before the blocks that need them.
std::vector<u32> frame_stream(u32 depth, size_t* macroblocks)
{
    const mdec_test::Image picture = mdec_test::make_test_picture(320, 240);
    const mdec_test::Quantisation q = mdec_test::make_quantisation(2);
    std::vector<u32> out = {(MDEC_CMD_SET_QUANT << MDEC_CMD_SHIFT) | MDEC_CMD_QUANT_COLOR};
    u8 bytes[128];
    // The 64 luma bytes come first, then the 64 chroma bytes; together they make the 32 parameter
    // words pushed below.
    std::memcpy(bytes, q.luma, 64);
    std::memcpy(bytes + 64, q.chroma, 64);
    for (int i = 0; i < 32; ++i) {
        u32 w;
        std::memcpy(&w, bytes + 4 * i, 4);
        out.push_back(w);
    }
    out.push_back(MDEC_CMD_SET_SCALE << MDEC_CMD_SHIFT);
    const std::vector<u16> m = mdec_test::scale_matrix();
    // Two 16-bit entries share a word, the lower index in the low half: entries 0 and 1 make the
    // first word.
    for (int i = 0; i < 32; ++i)
        out.push_back(m[2 * i] | (static_cast<u32>(m[2 * i + 1]) << 16));
    const std::vector<u32> words = mdec_test::to_words(mdec_test::encode_colour(picture, q));
    // The low bits carry the parameter word count, so the picture is encoded before this header is
    // built.
    out.push_back((MDEC_CMD_DECODE << MDEC_CMD_SHIFT) | (depth << MDEC_CMD_DEPTH_SHIFT) | static_cast<u32>(words.size()));
    out.insert(out.end(), words.begin(), words.end());
    *macroblocks = (320 / 16) * (240 / 16);
    return out;
}

void BM_MdecFrame(benchmark::State& state)
{
    const u32 depth = static_cast<u32>(state.range(0));
    const bool reference = state.range(1) != 0;
    mdec_init();
    mdec_test_force_reference_path(reference);
    size_t macroblocks = 0;
    const std::vector<u32> stream = frame_stream(depth, &macroblocks);
    // Room for a whole frame at 24 bits: 16 x 16 x 3 = 768 bytes a macroblock, 57,600 words in
    // all.
    std::vector<u32> sink(300 * 768 / 4);
    for (auto _ : state) {
        u32 at = 0;
        while (at < stream.size()) {
            // Advances by the words accepted, which may be fewer than offered; output is drained
            // before the rest is offered again.
            at += mdec_dma_write_words(stream.data() + at, static_cast<u32>(stream.size()) - at);
            while (mdec_dma_read_ready())
                mdec_dma_read_words(sink.data(), static_cast<u32>(sink.size()));
        }
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * macroblocks));
    // One iteration is 300 / 9000 = 1/30 s of film, so a figure of 2 means 60 frames a second.
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations() * macroblocks) / 9000.0,
                                                       benchmark::Counter::kIsRate);
    // The forced path outlasts this run, so it is switched back for whatever runs next.
    mdec_test_force_reference_path(false);
}
BENCHMARK(BM_MdecFrame)
    ->Args({MDEC_DEPTH_15BIT, 0})
    ->Args({MDEC_DEPTH_24BIT, 0})
    ->Args({MDEC_DEPTH_15BIT, 1})
    ->Args({MDEC_DEPTH_24BIT, 1})
    ->ArgNames({"depth", "reference"});

} // namespace
