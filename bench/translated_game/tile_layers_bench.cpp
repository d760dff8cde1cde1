// A frame of the game's three tile-map layers: the scroll driver (camera, layer 1 at half its
// speed, layer 2 drifting and wrapping), then the layers drawn into the primitive pool and the
// ordering table, and (in the rendered shapes) the table sent to the software renderer, against
// the 16.7 ms of a field. Each row reports the guest cycles a frame takes (guest_cycles), their
// share of a field's 33,868,800 / 60 = 564,480 (field_share) and the sprites drawn (sprites:
// the layers' tiles and the objects' quads); the host time is the benchmark's own. Shapes: the
// tests' scene (about 1/7 of its tiles empty), every tile filled, half of them empty; built
// only, or built and rendered; and the whole 2D frame, the scene or every tile filled with 64
// sprites of four pieces drawn before the layers into the same table.
//
// Measured 2026-12-29 (Debian 12, g++ 12, the normal build; the 15-core machine shared with
// other builds, load average about 55, so host times are high): the scene 702 sprites a frame,
// 107,000 guest cycles (19% of a field), 0.82 ms CPU built and 1.35 ms built and rendered; every
// tile filled 1,008 sprites, 139,500 cycles (25%), 1.31 ms and 1.78 ms; half empty 356 sprites,
// 70,600 cycles (13%), 0.59 ms. The whole 2D frame (measured again the same day, load average
// about 6): the scene with 64 sprites 918 sprites and quads, 157,100 cycles (28%), 1.02 ms
// built and 1.77 ms built and rendered (166,000 cycles); every tile filled with 64 sprites
// 1,264, 193,700 cycles (34%), 2.05 ms rendered. Against the field's 16.7 ms.
#include <benchmark/benchmark.h>

#include "runtime/machine/psx_cycles.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sprite_scene.h"
#include "tests/translated_game/tile_scene.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr double kCyclesPerField = 33868800.0 / 60;

enum class Fill { Scene, Full, Half };

TileScene scene_of(Fill fill)
{
    TileScene s = TileScene::standard();
    for (size_t b = 1; b < s.blocks.size(); ++b)
        for (size_t t = 0; t < 256; ++t) {
            if (fill == Fill::Full && s.blocks[b][t] == 0)
                s.blocks[b][t] = static_cast<u16>(1 + t % 39);
            if (fill == Fill::Half && t % 2 == 0)
                s.blocks[b][t] = 0;
        }
    if (fill == Fill::Full)
        for (auto& map : s.maps)
            for (u8& block : map)
                block = static_cast<u8>(block == 0 ? 1 : block);
    return s;
}

// With `objects`, the frame's 64 objects of four pieces each (sixty_four_objects, the view at
// 0) drawn before the layers into the same ordering table, as the scene's frame draws them.
void tile_frame(benchmark::State& state, Fill fill, bool render, bool objects = false)
{
    GpuMachine g;
    if (objects) {
        sprites::upload_scene_vram();
        sprites::put_scene(g, sprites::sixty_four_objects(4), 0);
    }
    const TileScene scene = scene_of(fill);
    scene.put(g);
    scene.upload();
    put_layer_mode_tables(g);
    put_layer(g, 0, 1, 0, 2, 0, 0);
    put_layer(g, 1, 1, 0, 1, 0, 0);
    put_layer(g, 2, 1, 3, 0, 0, 0);
    g.put_half(kLayerRecord0 + kLayerXMax, 4000);
    g.put_half(kLayerRecord0 + kLayerTargetXMax, 4000);
    g.put_half(kLayerRecord0 + kLayerYMax, 4000);
    g.put_half(kLayerRecord0 + kLayerTargetYMax, 4000);
    g.put_half(kLayerRecord0 + kLayerDeadBottom, 120);
    g.put_half(kLayerRecord2 + kLayerWrapUpper, 0x400);
    g.put_half(kLayerRecord2 + kLayerWrapSubtract, 0x300);
    g.put_half(kLayerRecord2 + kLayerDrift, 3);

    u64 cycles = 0, frames = 0, sprites = 0;
    u32 px = 400, py = 300;
    for (auto _ : state) {
        const u32 b = frames & 1;
        g.put_half(kPlayerRecord + kObjPrevX, static_cast<u16>(px));
        g.put_half(kPlayerRecord + kObjPrevY, static_cast<u16>(py));
        px = 400 + frames * 3 % 3000;
        py = 300 + frames % 200;
        g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(px));
        g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(py));
        start_tile_frame(g, b, 0);
        const u64 start = psx_cycle_count;
        g.call(kScrollOffsetUpdate);
        if (objects)
            g.call(kObjDrawAll);
        g.call(kTileLayersDraw, {}, {}, 600);
        cycles += psx_cycle_count - start;
        sprites += (scratch_word(kTilePoolNext) - (kPrimPool + kPrimPoolBytes * b)) / kTileSpriteBytes +
                   (objects ? g.half(kObjQuadsLastFrame) : 0);
        if (render)
            send_tile_frame(g);
        ++frames;
    }
    const double n = frames != 0 ? static_cast<double>(frames) : 1;
    state.counters["guest_cycles"] = static_cast<double>(cycles) / n;
    state.counters["field_share"] = static_cast<double>(cycles) / n / kCyclesPerField;
    state.counters["sprites"] = static_cast<double>(sprites) / n;
}

BENCHMARK_CAPTURE(tile_frame, scene_built, Fill::Scene, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tile_frame, full_built, Fill::Full, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tile_frame, half_built, Fill::Half, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tile_frame, scene_rendered, Fill::Scene, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tile_frame, full_rendered, Fill::Full, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tile_frame, scene_64_sprites_built, Fill::Scene, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tile_frame, scene_64_sprites_rendered, Fill::Scene, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tile_frame, full_64_sprites_rendered, Fill::Full, true, true)->Unit(benchmark::kMillisecond);

} // namespace
