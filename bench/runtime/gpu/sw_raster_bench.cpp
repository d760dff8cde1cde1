// Software rasteriser throughput: native pixels per second by class (flat, Gouraud,
// textured with a 4-bit palette, semi-transparent) at internal scales 1, 2 and 4, and the
// time of one replayed game frame. "px/s" counts VRAM pixels of the primitives; at scale
// S each of them is also drawn S x S times into the high-resolution buffer, and "drawn/s"
// counts every pixel written, VRAM's and the buffer's (1 + S x S per VRAM pixel above
// scale 1).
//
// The console draws about one pixel per CPU clock (33.8688 MHz) at best, so the target at
// scale 1 is 20 x 33.9 = 677 million pixels per second; textured 4-bit triangles of 64
// pixels: 1,200 million.
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "tests/runtime/gpu/frame_scenes.h"
#include "tests/runtime/gpu/render_doubles.h"

namespace {

std::vector<uint16_t> g_vram(1024 * 512);

void setup(int scale)
{
    render_doubles::reset();
    gr_set_backend(GR_KIND_SOFTWARE);
    gr_init(g_vram.data());
    gr_set_scale(scale);
    gr_set_draw_area(0, 0, 1023, 511);
    scenes::upload_textures();
}

// A quad of n x n pixels at the k-th of a spread of positions inside 320 x 240.
struct Spot {
    int x, y;
};
Spot spot(int k, int n)
{
    return Spot{(k * 37) % (320 - n), (k * 23) % (240 - n)};
}

enum Kind { kFlat, kGouraud, kTexturedRect, kTexturedTriangles, kSemiFlat, kSemiTextured };

void draw(Kind kind, int k, int n)
{
    const Spot p = spot(k, n);
    const int x0 = p.x, y0 = p.y, x1 = p.x + n, y1 = p.y + n;
    // The ball's 4-bit page and palette from the scenes.
    constexpr uint16_t page4 = 10, clut_x = 640, clut_y = 500;
    switch (kind) {
    case kFlat:
        gr_draw_flat_triangle(x0, y0, x1, y0, x0, y1, 0x1234);
        gr_draw_flat_triangle(x1, y0, x1, y1, x0, y1, 0x1234);
        break;
    case kGouraud:
        gr_draw_gouraud_triangle(x0, y0, 0x001F, x1, y0, 0x03E0, x0, y1, 0x7C00);
        gr_draw_gouraud_triangle(x1, y0, 0x03E0, x1, y1, 0x7FFF, x0, y1, 0x7C00);
        break;
    case kTexturedRect:
    case kSemiTextured:
        gr_draw_textured_rect(x0, y0, n, n, 0, 0, clut_x, clut_y, page4);
        break;
    case kTexturedTriangles:
        gr_draw_textured_triangle(x0, y0, 0, 0, x1, y0, n - 1, 0, x0, y1, 0, n - 1, clut_x, clut_y, page4);
        gr_draw_textured_triangle(x1, y0, n - 1, 0, x1, y1, n - 1, n - 1, x0, y1, 0, n - 1, clut_x, clut_y, page4);
        break;
    case kSemiFlat:
        gr_draw_flat_rect(x0, y0, n, n, 0x4210);
        break;
    }
}

void run(benchmark::State& state, Kind kind)
{
    const int scale = int(state.range(0)), n = int(state.range(1));
    setup(scale);
    const bool semi = kind == kSemiFlat || kind == kSemiTextured;
    gr_set_semi_transparency(semi ? 1 : 0, 0);
    int k = 0;
    for (auto _ : state)
        draw(kind, k++, n);
    benchmark::DoNotOptimize(g_vram.data());
    state.counters["px/s"] = benchmark::Counter(double(state.iterations()) * n * n, benchmark::Counter::kIsRate);
    const int per_pixel = 1 + (scale > 1 ? scale * scale : 0);
    state.counters["drawn/s"] =
        benchmark::Counter(double(state.iterations()) * n * n * per_pixel, benchmark::Counter::kIsRate);
    gr_set_semi_transparency(0, 0);
    gr_set_scale(1);
}

void scales_and_sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"scale", "size"});
    for (int scale : {1, 2, 4})
        for (int size : {16, 64})
            b->Args({scale, size});
}

void BM_Flat(benchmark::State& s) { run(s, kFlat); }
void BM_Gouraud(benchmark::State& s) { run(s, kGouraud); }
void BM_Textured4bitRect(benchmark::State& s) { run(s, kTexturedRect); }
void BM_Textured4bitTriangles(benchmark::State& s) { run(s, kTexturedTriangles); }
void BM_SemiFlat(benchmark::State& s) { run(s, kSemiFlat); }
void BM_SemiTextured4bit(benchmark::State& s) { run(s, kSemiTextured); }
BENCHMARK(BM_Flat)->Apply(scales_and_sizes);
BENCHMARK(BM_Gouraud)->Apply(scales_and_sizes);
BENCHMARK(BM_Textured4bitRect)->Apply(scales_and_sizes);
BENCHMARK(BM_Textured4bitTriangles)->Apply(scales_and_sizes);
BENCHMARK(BM_SemiFlat)->Apply(scales_and_sizes);
BENCHMARK(BM_SemiTextured4bit)->Apply(scales_and_sizes);

// The rectangles a 2D game draws most: sprites and tiles of n x n texels (arg "size") from a
// page of 4-bit, 8-bit or 15-bit texels (arg "depth" 0, 1, 2), at scale 1, in one of four
// pixel modes (arg "mode"): 0 opaque raw texels, 1 semi-transparent (average), 2 mask bit
// set and checked, 3 modulated by a colour. A frame of such tiles is 600 16 x 16 rects.
void BM_SpriteRect(benchmark::State& state)
{
    const int n = int(state.range(0)), depth = int(state.range(1)), mode = int(state.range(2));
    setup(1);
    const uint16_t tpage = uint16_t(10 | (depth << 7));
    gr_set_semi_transparency(mode == 1 ? 1 : 0, 0);
    gr_set_mask_bits(mode == 2 ? 1 : 0, mode == 2 ? 1 : 0);
    gr_set_color_modulation(mode == 3 ? 0x60 : 0x80, 0x80, mode == 3 ? 0xA0 : 0x80, 0);
    int k = 0;
    for (auto _ : state) {
        const Spot p = spot(k++, n);
        gr_draw_textured_rect(p.x, p.y, n, n, 0, 0, 640, 500, tpage);
    }
    benchmark::DoNotOptimize(g_vram.data());
    state.counters["px/s"] = benchmark::Counter(double(state.iterations()) * n * n, benchmark::Counter::kIsRate);
    gr_set_semi_transparency(0, 0);
    gr_set_mask_bits(0, 0);
    gr_set_color_modulation(0x80, 0x80, 0x80, 0);
}
BENCHMARK(BM_SpriteRect)
    ->ArgNames({"size", "depth", "mode"})
    ->Args({16, 0, 0})
    ->Args({32, 0, 0})
    ->Args({16, 0, 1})
    ->Args({32, 0, 1})
    ->Args({16, 0, 2})
    ->Args({16, 0, 3})
    ->Args({8, 0, 0})
    ->Args({8, 1, 0})
    ->Args({16, 1, 0})
    ->Args({8, 2, 0})
    ->Args({16, 2, 0});

// A tile layer as the title and the menu draw theirs: 320 x 240 of n x n tiles (arg "size",
// 8 or 16) of raw 4-bit texels drawn opaque (the ball's page and palette from the scenes),
// each from a texel on a texture word; arg "tile_rows" 0 draws them without the tile rows.
// One iteration is the whole layer.
void BM_TileLayer(benchmark::State& state)
{
    const int n = int(state.range(0));
    setup(1);
    g_sw_tile_rows_enabled = int32_t(state.range(1));
    gr_set_color_modulation(0x80, 0x80, 0x80, 1);
    const int cols = 320 / n, rows = 240 / n;
    for (auto _ : state)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const int k = r * cols + c;
                gr_draw_textured_rect(c * n, r * n, n, n, (k * 4 * n) & 255, (k * 7) & 255, 640, 500, 10);
            }
    benchmark::DoNotOptimize(g_vram.data());
    state.counters["tiles/s"] =
        benchmark::Counter(double(state.iterations()) * cols * rows, benchmark::Counter::kIsRate);
    g_sw_tile_rows_enabled = 1;
    gr_set_color_modulation(0x80, 0x80, 0x80, 0);
}
BENCHMARK(BM_TileLayer)
    ->ArgNames({"size", "tile_rows"})
    ->Args({16, 1})
    ->Args({16, 0})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Unit(benchmark::kMicrosecond);

// A screen cleared: the VRAM fill (arg 0) and an opaque (1) or semi-transparent (2) flat
// rectangle of 320 x 240.
void BM_ScreenFill(benchmark::State& state)
{
    const int kind = int(state.range(0));
    setup(1);
    gr_set_semi_transparency(kind == 2 ? 1 : 0, 0);
    int k = 0;
    for (auto _ : state) {
        const int y = (k++ & 1) * 240;
        if (kind == 0)
            gr_fill_rect(0, y, 320, 240, 0x0421);
        else
            gr_draw_flat_rect(0, y, 320, 240, 0x0421);
    }
    benchmark::DoNotOptimize(g_vram.data());
    state.counters["px/s"] = benchmark::Counter(double(state.iterations()) * 320 * 240, benchmark::Counter::kIsRate);
    gr_set_semi_transparency(0, 0);
}
BENCHMARK(BM_ScreenFill)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One frame of the 2D game scene (about 550 calls: sky, two tile layers, 40 sprites,
// sparks, HUD), recorded once per frame number and replayed; arg 1 is the wide pass.
void BM_GameFrameReplay(benchmark::State& state)
{
    const int scale = int(state.range(0));
    setup(scale);
    if (state.range(1)) {
        gr_wide_configure(400, 40);
        gr_wide_set_target(0);
    }
    std::vector<scenes::CallStream> frames;
    for (int f = 0; f < 60; ++f)
        frames.push_back(scenes::game_frame(f));
    size_t i = 0, calls = 0;
    for (auto _ : state)
        calls += size_t(scenes::replay(frames[i++ % frames.size()]));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["calls"] = double(calls) / double(state.iterations());
    gr_wide_configure(0, 0);
    gr_set_scale(1);
}
BENCHMARK(BM_GameFrameReplay)->ArgNames({"scale", "wide"})->Args({1, 0})->Args({2, 0})->Args({4, 0})->Args({1, 1})->Args({4, 1})->Unit(benchmark::kMicrosecond);

} // namespace
