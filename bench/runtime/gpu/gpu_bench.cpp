// GP0 words per second through the command processor with a renderer that draws nothing:
// the cost of collecting, decoding and testing commands on their own (target at least 20 M
// words/s), with the diagnostic command record and census off as the program runs (0) or
// on as the debug server has them (1); and the same words reaching it from RAM as DMA
// channel 2 hands them over, a linked list's node by node and a block's at once, with the
// words of a node or block going over one by one (0) or in a span (1).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <cstring>

#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/dma_gpu_ll.h"
#include "runtime/machine/memory.h"

namespace {

void n_init(uint16_t*) {}
void n_int(int) {}
int n_zero() { return 0; }
void n_int2(int, int) {}
void n_u32(uint32_t) {}
void n_int4(int, int, int, int) {}
int n_precise(int, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int n_perspective(int, float, float, float) { return 0; }
void n_rect(int, int, int, int, uint16_t) {}
void n_copy(int, int, int, int, int, int) {}
void n_flat_tri(int, int, int, int, int, int, uint16_t) {}
void n_gouraud(int, int, uint16_t, int, int, uint16_t, int, int, uint16_t) {}
void n_tex_tri(int, int, int, int, int, int, int, int, int, int, int, int, uint16_t, uint16_t, uint16_t) {}
void n_shaded_tex_tri(int, int, int, int, uint32_t, int, int, int, int, uint32_t, int, int, int, int, uint32_t,
                      uint16_t, uint16_t, uint16_t, int)
{
}
void n_tex_rect(int, int, int, int, int, int, uint16_t, uint16_t, uint16_t) {}
void n_tex_rect_scaled(int, int, int, int, int, int, int, int, uint16_t, uint16_t, uint16_t) {}
void n_shaded_line(int, int, uint16_t, int, int, uint16_t) {}
int n_display(uint32_t*, int, int, int, int, int) { return 0; }
void n_vram_write(int, int, uint16_t) {}
uint16_t n_vram_read(int, int) { return 0; }
void n_transfer_in(int, int, int, int, const uint16_t*) {}
void n_transfer_out(int, int, int, int, uint16_t*) {}
void n_get_area(int32_t*, int32_t*, int32_t*, int32_t*) {}

const GrBackend kNullBackend = {
    .name = "null",
    .init = n_init,
    .set_scale = n_int,
    .scale = n_zero,
    .set_texture_filter = n_int,
    .texture_filter = n_zero,
    .set_semi_transparency = n_int2,
    .set_mask_bits = n_int2,
    .set_texture_window = n_u32,
    .set_color_modulation = n_int4,
    .set_precise_triangle = n_precise,
    .set_perspective_triangle = n_perspective,
    .fill_rect = n_rect,
    .copy_rect = n_copy,
    .draw_flat_triangle = n_flat_tri,
    .draw_gouraud_triangle = n_gouraud,
    .draw_textured_triangle = n_tex_tri,
    .draw_shaded_textured_triangle = n_shaded_tex_tri,
    .draw_flat_rect = n_rect,
    .draw_textured_rect = n_tex_rect,
    .draw_textured_rect_scaled = n_tex_rect_scaled,
    .draw_line = n_rect,
    .draw_shaded_line = n_shaded_line,
    .render_display = n_display,
    .render_display_hires = n_display,
    .vram_write = n_vram_write,
    .vram_read = n_vram_read,
    .vram_transfer_in = n_transfer_in,
    .vram_transfer_out = n_transfer_out,
    .set_draw_area = n_int4,
    .get_draw_area = n_get_area,
    .set_draw_offset = n_int2,
    .wide_configure = nullptr,
    .wide_set_target = nullptr,
    .wide_disable_target = nullptr,
    .wide_clear = nullptr,
    .wide_clear_margins = nullptr,
    .render_wide_display = nullptr,
    .wide_dump_full = nullptr,
};

constexpr uint32_t V(int x, int y)
{
    return (uint32_t(y) & 0x7FF) << 16 | (uint32_t(x) & 0x7FF);
}
constexpr uint32_t cmd(uint8_t op, uint32_t rgb = 0x808080)
{
    return uint32_t(op) << 24 | rgb;
}

// One frame of a 2D game as its GPU library sends it: a clear, tile layers of 16x16
// sprites, free-size sprites, textured and shaded polygons, lines and a few state words.
std::vector<uint32_t> game_frame()
{
    std::vector<uint32_t> w = {cmd(0xE1, 0x20A), cmd(0xE3, 0), cmd(0xE4, 319 | 239 << 10), cmd(0xE5, 0),
                               cmd(0x02, 0x201010), 0, 0x00F00140};
    const uint32_t clut = (640 / 16) | 480 << 6;
    for (int ty = 0; ty < 15; ++ty)
        for (int tx = 0; tx < 20; ++tx)
            w.insert(w.end(), {cmd(0x7C), V(tx * 16, ty * 16), (clut << 16) | uint32_t(tx * 16 + (ty * 16 << 8))});
    for (int i = 0; i < 64; ++i)
        w.insert(w.end(), {cmd(0x64), V(i * 5, i * 3), clut << 16, 0x00200020});
    for (int i = 0; i < 48; ++i)
        w.insert(w.end(), {cmd(0x2C), V(i, 10), clut << 16, V(i + 32, 10), 0x000A0020u << 16 | 0x20, V(i, 42),
                           0x2000, V(i + 32, 42), 0x2020});
    for (int i = 0; i < 48; ++i)
        w.insert(w.end(), {cmd(0x30, 0xFF0000), V(i, 100), 0x00FF00, V(i + 40, 110), 0x0000FF, V(i + 10, 150)});
    for (int i = 0; i < 32; ++i)
        w.insert(w.end(), {cmd(0x60, 0x00FF00), V(i * 8, 200), 0x00080008, cmd(0x40, 0xFFFFFF), V(0, i), V(319, i)});
    return w;
}

void BM_Gp0GameFrame(benchmark::State& state)
{
    g_b = &kNullBackend;
    gpu_init();
    gpu_diag_set_recording(state.range(0) != 0);
    const std::vector<uint32_t> words = game_frame();
    for (auto _ : state) {
        for (uint32_t word : words)
            gpu_write_gp0(word);
        benchmark::ClobberMemory();
    }
    gpu_diag_set_recording(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words.size()));
    state.counters["words/frame"] = double(words.size());
}
BENCHMARK(BM_Gp0GameFrame)->Arg(0)->Arg(1);

// CPU-to-VRAM data: a 256 x 256 upload streamed word by word into VRAM.
void BM_Gp0Upload(benchmark::State& state)
{
    g_b = &kNullBackend;
    gpu_init();
    std::vector<uint32_t> words = {cmd(0xA0, 0), V(0, 0), 0x01000100};
    for (uint32_t i = 0; i < 256 * 256 / 2; ++i)
        words.push_back(i * 0x00010001u);
    for (auto _ : state) {
        for (uint32_t word : words)
            gpu_write_gp0(word);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words.size()));
}
BENCHMARK(BM_Gp0Upload);

// ---- From RAM ----

// Packets laid in RAM as a chain from 0x10000: an ordering table of `slots` empty nodes with
// each packet linked in after its slot's node; answers the chain's start.
struct Packets {
    std::vector<std::vector<uint32_t>> packets;
    uint32_t slots;
};

uint32_t lay_chain(const Packets& p)
{
    constexpr uint32_t kTable = 0x10000, kPackets = 0x40000;
    std::memset(g_psx_memory.ram, 0, kRamSize);
    auto put = [](uint32_t at, uint32_t w) { std::memcpy(g_psx_memory.ram + at, &w, 4); };
    uint32_t at = kPackets;
    std::vector<uint32_t> next(p.slots);
    for (uint32_t s = 0; s < p.slots; ++s)
        next[s] = s + 1 < p.slots ? kTable + 4 * (s + 1) : 0xFFFFFF;
    // Packet k in slot k mod slots, in front of the packets before it there.
    for (size_t k = 0; k < p.packets.size(); ++k) {
        const uint32_t s = uint32_t(k % p.slots);
        put(at, uint32_t(p.packets[k].size()) << 24 | next[s]);
        for (size_t i = 0; i < p.packets[k].size(); ++i)
            put(at + 4 + 4 * uint32_t(i), p.packets[k][i]);
        next[s] = at;
        at += 4 + 4 * uint32_t(p.packets[k].size());
    }
    for (uint32_t s = 0; s < p.slots; ++s)
        put(kTable + 4 * s, next[s]);
    return kTable;
}

// The title's field: a clear, about five hundred 16x16 sprites under a few texture pages,
// two quads, in a short table.
Packets title_field()
{
    Packets p{{{cmd(0xE3, 0)}, {cmd(0xE4, 319 | 239 << 10)}, {cmd(0x02, 0), 0, 0x00F00140}}, 8};
    const uint32_t clut = (640 / 16) | 480 << 6;
    for (int i = 0; i < 536; ++i) {
        if (i % 20 == 0)
            p.packets.push_back({cmd(0xE1, 0x200 | uint32_t(i / 20 % 16))});
        p.packets.push_back({cmd(0x7C), V(i % 20 * 16, i / 20 % 15 * 16), (clut << 16) | uint32_t(i % 256)});
    }
    p.packets.push_back({cmd(0x28), V(0, 0), V(64, 0), V(0, 64), V(64, 64)});
    p.packets.push_back({cmd(0x28), V(100, 0), V(164, 0), V(100, 64), V(164, 64)});
    return p;
}

// A 3D scene's table: a thousand slots, textured and shaded quads and triangles in them.
Packets scene_field()
{
    Packets p{{}, 1024};
    const uint32_t clut = (640 / 16) | 480 << 6;
    for (int i = 0; i < 600; ++i) {
        if (i % 3 == 0)
            p.packets.push_back({cmd(0x3C), V(i % 300, 10), clut << 16, 0x404040, V(i % 300 + 32, 10), 0x20u | 0x2A << 16,
                                 0x404040, V(i % 300, 42), 0x2000, 0x404040, V(i % 300 + 32, 42), 0x2020});
        else if (i % 3 == 1)
            p.packets.push_back({cmd(0x2C), V(i % 300, 60), clut << 16, V(i % 300 + 32, 60), 0x20u | 0x2A << 16,
                                 V(i % 300, 92), 0x2000, V(i % 300 + 32, 92), 0x2020});
        else
            p.packets.push_back({cmd(0x30, 0xFF0000), V(i % 300, 100), 0x00FF00, V(i % 300 + 40, 110), 0x0000FF,
                                 V(i % 300 + 10, 150)});
    }
    return p;
}

// The chain walked to its end as the channel walks it, one step per due countdown.
void BM_Gp0LinkedList(benchmark::State& state, Packets (*field)())
{
    g_b = &kNullBackend;
    gpu_init();
    g_gpu_word_spans_enabled = int(state.range(0));
    const Packets p = field();
    const uint32_t start = lay_chain(p);
    uint64_t words = 0;
    for (auto _ : state) {
        GpuLinkedList walk;
        dma_gpu_ll_start(&walk, start, kGpuLlNodeLimit);
        while (walk.active)
            dma_gpu_ll_advance(&walk, dma_gpu_ll_cycles_to_event(&walk), &gpu_ll_ops, nullptr);
        words += walk.words_total;
        benchmark::ClobberMemory();
    }
    g_gpu_word_spans_enabled = 1;
    state.SetItemsProcessed(int64_t(words));
}
BENCHMARK_CAPTURE(BM_Gp0LinkedList, title, title_field)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Gp0LinkedList, scene, scene_field)->Arg(0)->Arg(1);

// A block of upload words from RAM as the block DMA hands them over (the title's tile
// uploads: 64x32 halfwords), one by one or at once.
void BM_Gp0BlockUpload(benchmark::State& state)
{
    g_b = &kNullBackend;
    gpu_init();
    const bool spans = state.range(0) != 0;
    const uint32_t pixels = uint32_t(state.range(1)), at = 0x20000;
    const uint32_t count = pixels * 32 / 2;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t w = i * 0x00010001u;
        std::memcpy(g_psx_memory.ram + at + 4 * i, &w, 4);
    }
    const uint32_t* words = reinterpret_cast<const uint32_t*>(g_psx_memory.ram + at);
    for (auto _ : state) {
        gpu_write_gp0(cmd(0xA0, 0));
        gpu_write_gp0(V(512, 0));
        gpu_write_gp0(32u << 16 | pixels);
        if (spans) {
            gpu_write_gp0_words(at, words, count);
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                gpu_set_gp0_source(int32_t(at + 4 * i));
                gpu_write_gp0(psx_read_word(at + 4 * i));
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_Gp0BlockUpload)->ArgsProduct({{0, 1}, {16, 64, 256}});

} // namespace
