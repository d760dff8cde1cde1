// The frame's object drawing with 64 sprites on the screen, against the 16.7 ms of a field:
// each row reports the host time of one frame's drawing (the benchmark's own), the guest
// cycles it takes (guest_cycles) and their share of a field's 564,480 (field_share). Shapes:
//   - pieces/N: 64 objects of N 16x16 pieces each (1, 4 and 8: a small effect, a character,
//     a large enemy), spread over the 13 draw lists and the player, some flipped;
//   - pieces/4_finish: the same with the frame's finish after them (the message window with a
//     full line of glyphs and its frame, the four HUD gauges);
//   - pieces/4_rendered: pieces/4 with the ordering table then drawn by the software renderer.
// The tile layers come later and add their own time to the frame.
//
// Measured 2026-12-29 (Debian 12, g++ 12, the normal build; the 15-core machine shared, load
// average about 74, so the host times are high): CPU time a frame with 1, 4 and 8 pieces a
// sprite 140 us, 280 us and 646 us (guest cycles 25,440, 53,473 and 90,593: 4.5%, 9.5% and
// 16% of a field); with the frame's finish 617 us (60,080 cycles); with the software renderer
// drawing the table 1.0 ms; all far inside the field's 16.7 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sprite_scene.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/renderer_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::sprites;
using namespace game;

constexpr double kCyclesPerField = 33868800.0 / 60;

enum class After { Nothing, Finish, Render };

void put_finish(GameMachine& g)
{
    std::string line;
    for (u32 i = 0; i < kTextCells; ++i)
        line += le16(static_cast<u16>(0x41 + i));
    g.put_bytes(kTextGrid, line);
    g.put_bytes(kMessageWindow, std::string(0x18, '\0'));
    put_byte(g, kMessageWindow + kWindowShown, 1);
    g.put_half(kMessageWindow + kWindowX, 20);
    g.put_half(kMessageWindow + kWindowY, 180);
    g.put_bytes(0x80172000, le16(0xFFF0) + le16(0xFFF0) + std::string{0, 0, 0, 0} + std::string(7, '\0') + '\xFF');
    g.put_bytes(kShapeTable, le32(0x80172000) + le16(200) + le16(40));
    g.put_bytes(kMessageFrame, std::string{1, 0, 0, 0} + le16(160) + le16(200));
    put_byte(g, kHudLevelSwitch, 1);
    put_byte(g, kHudLifeSwitch, 1);
    g.put_word(kHudTarget, kPlayerRecord);
    put_byte(g, kHudCounterSwitch, 1);
    put_byte(g, kHudSelectedEntry, 1);
    g.put_half(kStatusBarEntries + 6, 0x1480);
    g.put_word(kHudUnitTablePtr, 0x80171000);
    g.put_half(0x80171002, 0x0200);
    for (u32 list : {kHudLifeList, kHudLevelList, kHudTargetList, kHudCounterList})
        g.put_bytes(list, std::string(7, '\0') + '\xFF');
}

void object_drawing(benchmark::State& state, u32 pieces, After after)
{
    GpuMachine g;
    upload_scene_vram();
    const Scene scene = sixty_four_objects(pieces);
    if (after == After::Finish)
        put_finish(g);
    u64 cycles = 0, frames = 0;
    for (auto _ : state) {
        const u32 buffer = static_cast<u32>(frames & 1);
        state.PauseTiming();
        put_scene(g, scene, buffer);
        if (after == After::Render)
            set_drawing_buffer(buffer, 0);
        state.ResumeTiming();
        const u64 start = psx_cycle_count;
        if (g.call(kObjDrawAll) != End::Returned || (after == After::Finish && g.call(kFrameFinish) != End::Returned)) {
            state.SkipWithError("the drawing did not return");
            return;
        }
        cycles += psx_cycle_count - start;
        if (after == After::Render)
            draw_table(g, buffer);
        ++frames;
    }
    if (scratch_half(kDrawQuadCount) != 64 * pieces)
        state.SkipWithError("not every piece drawn");
    const double per_frame = frames != 0 ? static_cast<double>(cycles) / static_cast<double>(frames) : 0;
    state.counters["guest_cycles"] = per_frame;
    state.counters["field_share"] = per_frame / kCyclesPerField;
}

BENCHMARK_CAPTURE(object_drawing, pieces/1, 1, After::Nothing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(object_drawing, pieces/4, 4, After::Nothing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(object_drawing, pieces/8, 8, After::Nothing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(object_drawing, pieces/4_finish, 4, After::Finish)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(object_drawing, pieces/4_rendered, 4, After::Render)->Unit(benchmark::kMicrosecond);

} // namespace
