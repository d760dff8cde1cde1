// HUD grouping and the ordering-table pre-pass at their worst: 2048 primitives (the item
// cap) in GTE game mode, where grouping is never switched off. Grouping must grow with the
// joins it finds, not with the square of the records: a stack of identical sprites (every
// pair joins), a screen of text glyphs, scattered boxes, and the pair-by-pair rule on the
// same screens for comparison. Also the whole pre-pass over a 4096-entry ordering table
// whose front rank holds 2048 sprites, and the per-primitive item lookup.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/widescreen/ws_ui_group.h"
#include "tests/runtime/widescreen/ws_ot_builder.h"
#include "tests/runtime/widescreen/ws_ui_group_reference.h"

namespace {

constexpr int kItems = 2048;
constexpr int kDispW = 320;

enum Screen { kStack, kText, kScattered };

std::vector<WsUiGroupRec> screen(Screen kind)
{
    std::vector<WsUiGroupRec> recs;
    std::mt19937 rng(2048);
    for (int i = 0; i < kItems; ++i) {
        WsUiGroupRec r{u32(i & 3), 0, 16, 0, 16, 0, 0};
        switch (kind) {
        case kStack:
            r.x = 100 + (i & 1);
            r.y = 100;
            break;
        case kText:  // 8 x 8 glyphs, 40 to a row, CLUTs varying
            r.key = u32(i * 2654435761u);
            r.x = (i % 40) * 8;
            r.y = (i / 40) * 8 - 80;
            r.w = r.h = 8;
            break;
        case kScattered:
            r.x = int(rng() % 400) - 40;
            r.y = int(rng() % 300) - 30;
            r.w = 1 + int(rng() % 24);
            r.h = 1 + int(rng() % 24);
            break;
        }
        recs.push_back(r);
    }
    return recs;
}

void BM_Grouping(benchmark::State& state)
{
    const std::vector<WsUiGroupRec> base = screen(Screen(state.range(0)));
    std::vector<WsUiGroupRec> recs;
    for (auto _ : state) {
        recs = base;
        ws_ui_group_assign(recs.data(), kItems, kDispW, 0);
        benchmark::DoNotOptimize(recs.data());
    }
}
BENCHMARK(BM_Grouping)->ArgName("stack_text_scattered")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_GroupingPairByPair(benchmark::State& state)
{
    const std::vector<WsUiGroupRec> base = screen(Screen(state.range(0)));
    std::vector<WsUiGroupRec> recs;
    for (auto _ : state) {
        recs = base;
        ws_test::reference_group_assign(recs.data(), kItems, kDispW);
        benchmark::DoNotOptimize(recs.data());
    }
}
BENCHMARK(BM_GroupingPairByPair)->ArgName("stack_text_scattered")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// An ordering table of 4096 entries whose front rank holds 2048 16 x 16 sprites, one
// packet each, in rows across the screen.
u32 write_table()
{
    ws_test::OrderingTable ot(0x80040000);
    ot.entries(4096);
    for (int i = 0; i < kItems; ++i)
        ot.node(ws_test::sprite16((i * 8) % 304, 20 + (i / 38) % 12 * 16));
    return ot.write();
}

void BM_PrePass(benchmark::State& state)
{
    gpu_init();
    gpu_write_gp1(0x06000000 | 0x260 | 0xC60 << 12);  // a 320-wide picture
    gpu_write_gp1(0x08000001);
    gpu_write_gp1(0x03000000);
    gpu_ws_configure(16, 9, 0, 0, 1);
    gpu_ws_set_full_2d(1);
    gpu_ws_set_gte_game_mode(1);
    gpu_ws_set_auto_ui_squash(1);
    const u32 start = write_table();
    for (auto _ : state)
        gpu_ws_prepass_linked_list(start);
    state.counters["items"] = g_ws.ui_prepass_count;
}
BENCHMARK(BM_PrePass)->Unit(benchmark::kMicrosecond);

void BM_ItemLookup(benchmark::State& state)
{
    const u32 start = write_table();
    gpu_ws_prepass_linked_list(start);
    u32 src = 0x00040000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ws_ui_item_for(src));
        src = 0x00040000 + ((src + 52) & 0x1FFFC);
    }
}
BENCHMARK(BM_ItemLookup);

} // namespace
