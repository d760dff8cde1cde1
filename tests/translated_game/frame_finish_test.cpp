// The frame's finish: the HUD cursor at the buffer's area, the message window always, each
// gauge by its switch (the target's as a whole word) in their order, and the draw-mode packet
// of page 0x15 built in the buffer's slot and linked at the head of entry 8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/renderer_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// A 24-bit link with a zero top byte, so the tag expected once the packet goes ahead of it is
// plainly 0x02ABCDEF, and a dropped link would show as different low bits.
constexpr u32 kSuccessor = 0x00ABCDEF;

TEST(FrameFinish, TheWindowTheSwitchedGaugesAndThePagePacket)
{
    struct Case {
        u32 buffer;
        u8 level, life;
        // The fourth row's 0x00001200 has a zero low byte: a finish that tested this switch as a
        // byte, like the other three, would skip the target gauge and fail there.
        u32 target;
        u8 counter;
        std::vector<u32> drawn;
    } cases[] = {
        {0, 0, 0, 0, 0, {kMessageLayerDraw}},
        {1, 0, 0, 0, 0, {kMessageLayerDraw}},
        {0, 1, 1, 0x8015B174, 1,
         {kMessageLayerDraw, kHudLevelGaugeDraw, kHudLifeGaugeDraw, kHudTargetGaugeDraw, kHudCounterDraw}},
        {1, 0xFF, 0, 0x00001200, 0, {kMessageLayerDraw, kHudLevelGaugeDraw, kHudTargetGaugeDraw}},
        {0, 0, 7, 0, 9, {kMessageLayerDraw, kHudLifeGaugeDraw, kHudCounterDraw}},
    };
    GameMachine g;
    std::vector<u32> order;
    std::vector<u32> cursors;
    // All five doubles push into one list, which keeps the order across routines, and read the
    // cursor at the moment of the call. The two packet routines get no double here, since the
    // packet's bytes are checked in memory.
    for (u32 routine : {kMessageLayerDraw, kHudLevelGaugeDraw, kHudLifeGaugeDraw, kHudTargetGaugeDraw, kHudCounterDraw})
        g.record_calls(routine, 0, 0, [&order, &cursors, &g, routine](CPUState*) {
            order.push_back(routine);
            cursors.push_back(g.word(kHudCursor));
        });
    for (const Case& c : cases) {
        SCOPED_TRACE("buffer " + std::to_string(c.buffer) + ", " + std::to_string(c.drawn.size()) + " drawn");
        order.clear();
        cursors.clear();
        put_byte(g, kFrameIndex, static_cast<u8>(c.buffer));
        const u32 record = kFrameRecord0 + kFrameRecordBytes * c.buffer;
        // The index and the record pointer must name the same buffer, as the expected cursor,
        // packet slot and table entry are all worked out from that one number.
        g.put_word(kFrameCurrent, record);
        const u32 entry8 = record + kFrameOrderingTable + 4 * kEntryOverlay;
        g.put_word(entry8, kSuccessor);
        put_byte(g, kHudLevelSwitch, c.level);
        put_byte(g, kHudLifeSwitch, c.life);
        g.put_word(kHudTarget, c.target);
        put_byte(g, kHudCounterSwitch, c.counter);
        const u32 packet = kFrameDrawMode + kDrawModeBytes * c.buffer;
        // Filled with 0x77 so that the zero expected in the third word has to be written by the
        // finish and cannot be left over.
        g.put_bytes(packet, std::string(12, '\x77'));
        const u32 other = kFrameDrawMode + kDrawModeBytes * (c.buffer ^ 1);
        const std::string other_before = g.bytes(other, 12);
        ASSERT_EQ(g.call(kFrameFinish), End::Returned);
        EXPECT_EQ(order, c.drawn);
        for (u32 cursor : cursors)
            EXPECT_EQ(cursor, kHudSpriteArea + kHudSpriteAreaBytes * c.buffer) << "the cursor set before the drawing";
        EXPECT_EQ(g.word(entry8), packet & 0x00FFFFFF) << "the packet at the entry's head";
        EXPECT_EQ(g.word(packet), 0x02000000u | kSuccessor) << "length 2, ahead of the old successor";
        // 0xE1 is the GPU's draw-mode command; in 0x15 the low four bits give x 5 * 64 = 320 and
        // bit 4 gives y 256.
        EXPECT_EQ(g.word(packet + 4), 0xE1000015u) << "page 0x15, no dithering, not into the displayed area";
        EXPECT_EQ(g.word(packet + 8), 0u) << "no texture window";
        EXPECT_EQ(g.bytes(other, 12), other_before) << "the other buffer's packet left alone";
    }
}

TEST(FrameFinish, TheCyclesWithEverySwitchOff)
{
    GameMachine g;
    for (u32 routine : {kMessageLayerDraw, kHudLevelGaugeDraw, kHudCounterDraw, kGpuDrawModeWindowPacket, kGpuLinkPacket})
        g.record_calls(routine, 1);
    g.put_word(kFrameCurrent, kFrameRecord0);
    g.put_word(kHudTarget, 0);
    g.time_loads(false);
    ASSERT_EQ(g.call(kFrameFinish), End::Returned);
    // The first call warms up and the second is measured, so the log holds two calls and the last
    // is read. Each 8-byte gap between the ranges below is a skipped gauge call with its delay
    // slot.
    ASSERT_EQ(g.call(kFrameFinish), End::Returned);
    // The entry, the four tests, the packet's two calls and the return; nine loads.
    EXPECT_EQ(g.cycles(), instructions_of({{kFrameFinish, 0x800FA5C4}, {0x800FA5CC, 0x800FA5DC}, {0x800FA5E4, 0x800FA5F4},
                                           {0x800FA5FC, 0x800FA60C}, {0x800FA614, 0x800FA668}}) - 9);
    const auto& mode = g.calls_of(kGpuDrawModeWindowPacket);
    ASSERT_EQ(mode.size(), 2u);
    EXPECT_EQ(mode[1].a[0], kFrameDrawMode);
    EXPECT_EQ(mode[1].a[3], kHudPage);
    // The first four arguments fill a0-a3, so the texture window is passed on the stack; 0 means
    // none.
    EXPECT_EQ(mode[1].stack.at(0), 0u);
    g.time_loads(true);

    const std::vector<u32> missed = check_resumes(
        g, {0x800FA5B4, 0x800FA5CC, 0x800FA5E4, 0x800FA5FC, 0x800FA614, 0x800FA63C, 0x800FA65C}, 1, [&](size_t) {
            g.forget_calls();
            // Only gauges that have a double are switched on. Each run clears the log and sets the
            // switches again, so that its text can be compared with the others.
            put_byte(g, kHudLevelSwitch, 1);
            put_byte(g, kHudCounterSwitch, 1);
            g.call(kFrameFinish);
            return std::to_string(g.calls_of(kGpuLinkPacket).size()) + g.bytes(kHudCursor, 4);
        });
    EXPECT_TRUE(missed.empty());
}

} // namespace
