// The stage-select screen's step: the handler of the sub-mode byte from the game's table with
// the record's address, then, when the handler has left a sub-mode other than 0, the draw
// lists emptied, the effect objects run, one palette-cycle step (the real one: a counting
// slot counts down), the objects and the tile layers drawn, in this order; sub-mode 0 after
// the handler draws nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 handler(u32 i)
{
    return 0x80076000 + 0x10 * i;
}

struct Step {
    GameMachine g;
    u8 next = 0;  // the sub-mode the handler leaves

    Step()
    {
        for (u32 i = 0; i < kSubmodeCount; ++i)
            g.put_word(kSubmodeTable + 4 * i, handler(i));
        // The table's next words are another table's: a sub-mode past 8 would reach them.
        g.put_word(kSubmodeTable + 4 * kSubmodeCount, 0x80076F00);
        for (u32 i = 0; i < kSubmodeCount; ++i)
            g.record_calls(handler(i), 0, 0, [this](CPUState*) { put_byte(g, kSubmodeState + kSubmode, next); });
        g.record_calls(kDrawListsClear);
        g.record_calls(kFxUpdateAll);
        g.record_calls(kObjDrawAll);
        g.record_calls(kTileLayersDraw);
        // One counting slot; the others idle.
        for (u32 s = 0; s < kPaletteCycleSlotCount; ++s)
            put_byte(g, kPaletteCycleSlots + kPaletteCycleSlotBytes * s + kCycleActive, s == 1 ? 1 : 0);
    }

    std::vector<u32> run(u8 submode, u8 leaves)
    {
        next = leaves;
        put_byte(g, kSubmodeState + kSubmode, submode);
        put_byte(g, kPaletteCycleSlots + kPaletteCycleSlotBytes + kCycleCountdown, 5);
        g.forget_calls();
        EXPECT_EQ(g.call(kSubmodeTaskStep), End::Returned);
        std::vector<u32> watched{kDrawListsClear, kFxUpdateAll, kPaletteCycleStep, kObjDrawAll, kTileLayersDraw};
        for (u32 i = 0; i < kSubmodeCount; ++i) {
            watched.push_back(handler(i));
            for (const auto& call : g.calls_of(handler(i)))
                EXPECT_EQ(call.a[0], kSubmodeState);
        }
        return g.m.sequence_of(watched);
    }

    u8 countdown() const { return byte_at(g, kPaletteCycleSlots + kPaletteCycleSlotBytes + kCycleCountdown); }
};

TEST(SubmodeTaskStep, RunsTheSubmodesHandlerThenDrawsUnlessSubmode0IsLeft)
{
    struct Case {
        const char* what;
        u8 submode, leaves;
        bool draws;
    };
    const Case cases[] = {
        {"sub-mode 0 staying 0: nothing drawn", 0, 0, false},
        {"sub-mode 0 moving to 1: the byte read again, drawn", 0, 1, true},
        {"sub-mode 4 staying", 4, 4, true},
        {"sub-mode 8, the table's last word, moving to 0", 8, 0, false},
        {"sub-mode 1 moving to 3", 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Step s;
        const std::vector<u32> order = s.run(c.submode, c.leaves);
        std::vector<u32> expected{handler(c.submode)};
        if (c.draws)
            expected.insert(expected.end(), {kDrawListsClear, kFxUpdateAll, kPaletteCycleStep, kObjDrawAll, kTileLayersDraw});
        EXPECT_EQ(order, expected);
        EXPECT_EQ(s.countdown(), c.draws ? 4 : 5);
        EXPECT_EQ(byte_at(s.g, kSubmodeState + kSubmode), c.leaves);
    }
}

TEST(SubmodeTaskStep, TheUndrawnPathCostsItsBlocks)
{
    Step s;
    s.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        s.run(2, 0);
    // four loads: the sub-mode twice, the table word and ra
    EXPECT_EQ(s.g.cycles(),
              instructions_of({{kSubmodeTaskStep, 0x800FF908}, {kSubmodeStepDone, 0x800FF940}}) - 4);
}

TEST(SubmodeTaskStep, ResumesLeaveWhatTheStraightRunLeaves)
{
    Step s;
    const u8 leaves[] = {0, 6};
    const std::vector<u32> unreached = check_resumes(
        s.g,
        {kSubmodeStepAfterHandler, kSubmodeStepAfterClear, kSubmodeStepAfterUpdate, kSubmodeStepAfterCycle,
         kSubmodeStepAfterObjects, kSubmodeStepDone},
        std::size(leaves), [&](size_t i) {
            std::string left;
            for (u32 a : s.run(5, leaves[i]))
                left += std::to_string(a) + ",";
            return left + std::to_string(s.countdown());
        });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
