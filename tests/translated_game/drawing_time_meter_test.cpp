// The drawing-time meter: the two marks' coordinates over a table of line counts (within the
// first frame, at and past its 262 lines, the largest count) in both buffers, each mark
// linked after entry 10 of the current ordering table, red before blue; nothing drawn while
// the switch is off (and that path's cycles); the drawing-completion callback's line count.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/game_machine.h"
#include "translated_game/game_main_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

// The test's own reading of a line count: whole 262-line frames and the line in the last.
struct Tip {
    u32 frames;
    u16 line;
};
Tip tip_of(u16 count)
{
    Tip t{0, count};
    while (t.line > 262) {
        t.line = static_cast<u16>(t.line - 262);
        ++t.frames;
    }
    return t;
}

TEST(TimingMeterDraw, EachMarkPointsAtItsLineAndFramesAndIsLinkedAfterEntryTen)
{
    GameMachine g;
    g.record_calls(kGpuLinkPacket);
    struct Case {
        u16 work, draw;
        Tip red, blue;  // worked out from the counts
    };
    const Case kCases[] = {
        {0, 262, {0, 0}, {0, 262}},
        {263, 524, {1, 1}, {1, 262}},
        {525, 100 + 262, {2, 1}, {1, 100}},
        {65535, 1, {250, 35}, {0, 1}},
    };
    for (u32 buffer = 0; buffer < 2; ++buffer)
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << "buffer " << buffer << " lines " << c.work << ", " << c.draw);
            EXPECT_EQ(tip_of(c.work).frames, c.red.frames);
            EXPECT_EQ(tip_of(c.work).line, c.red.line);
            EXPECT_EQ(tip_of(c.draw).frames, c.blue.frames);
            EXPECT_EQ(tip_of(c.draw).line, c.blue.line);
            g.put_bytes(kTimingMeterOn, "\x01");
            g.put_bytes(kFrameIndex, std::string(1, static_cast<char>(buffer)));
            const u32 record = kFrameRecord0 + kFrameRecordBytes * buffer;
            g.put_word(kFrameCurrent, record);
            g.put_half(kFrameEndLine, c.work);
            g.put_half(kDrawEndLine, c.draw);
            g.forget_calls();
            ASSERT_EQ(g.call(kTimingMeterDraw), End::Returned);
            const auto& links = g.calls_of(kGpuLinkPacket);
            ASSERT_EQ(links.size(), 2u);
            const Tip tips[2] = {c.red, c.blue};
            for (u32 k = 0; k < 2; ++k) {
                const u32 p = kTimingMarks + 40 * buffer + 20 * k;
                EXPECT_EQ(links[k].a[0], record + kFrameOrderingTable + 4 * 10) << k;
                EXPECT_EQ(links[k].a[1], p) << k;
                const u16 x = static_cast<u16>(16 * tips[k].frames), y = tips[k].line;
                EXPECT_EQ(g.half(p + 8), x) << k;
                EXPECT_EQ(g.half(p + 10), y) << k;
                EXPECT_EQ(g.half(p + 12), static_cast<u16>(x + 16)) << k;
                EXPECT_EQ(g.half(p + 14), static_cast<u16>(y + 4)) << k;
                EXPECT_EQ(g.half(p + 16), static_cast<u16>(x + 16)) << k;
                EXPECT_EQ(g.half(p + 18), static_cast<u16>(y - 4)) << k;
            }
        }
}

TEST(TimingMeterDraw, WhileOffItDrawsNothing)
{
    GameMachine g;
    g.record_calls(kGpuLinkPacket);
    g.put_bytes(kTimingMeterOn, std::string(1, '\0'));
    g.put_bytes(kFrameIndex, std::string(1, '\0'));
    g.put_word(kFrameCurrent, kFrameRecord0);
    g.put_half(kFrameEndLine, 300);
    const std::string marks(80, '\x5A');
    g.put_bytes(kTimingMarks, marks);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kTimingMeterDraw), End::Returned);
    EXPECT_TRUE(g.calls_of(kGpuLinkPacket).empty());
    EXPECT_EQ(g.bytes(kTimingMarks, 80), marks);
    // The entry and the way out: the switch and the three saved registers loaded.
    EXPECT_EQ(g.cycles(), instructions_of({{kTimingMeterDraw, 0x800F8700}, {kMeterAfterMark1, kSoftResetCheck}}) - 4);
}

TEST(DrawDoneCallback, KeepsTheLowHalfOfTheLineCount)
{
    GameMachine g;
    g.record_calls(kVsync, 0, 0x0003ABCD);
    g.put_half(kDrawEndLine, 0);
    ASSERT_EQ(g.call(kDrawDoneCallback), End::Returned);
    ASSERT_EQ(g.calls_of(kVsync).size(), 1u);
    EXPECT_EQ(g.calls_of(kVsync)[0].a[0], 1u);
    EXPECT_EQ(g.half(kDrawEndLine), 0xABCD);
    EXPECT_EQ(g.r[kV0], 0x0003ABCDu);
}

} // namespace
