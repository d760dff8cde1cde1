// The game's movie playback: the next frame's take with its 300 attempts and the rounding of
// its width and height to whole columns, the frame callback's 16-bit count, the per-column
// completion test, the screen clear's fill and wait, and the empty routine.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/stream_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kHeader = 0x80100000;  // a stream header the take hands out
constexpr u32 kData = 0x80100020;

// The take answers "nothing yet" until its `arrives_at`-th call (0: never), which hands out the
// header and data above.
void take_arriving_at(GameMachine& g, u32 arrives_at)
{
    g.record_calls(kStreamTake, 0, 1, [&g, arrives_at](CPUState* ctx) {
        if (arrives_at == 0 || g.calls_of(kStreamTake).size() != arrives_at)
            return;
        g.put_word(ctx->gpr[4], kData);
        g.put_word(ctx->gpr[5], kHeader);
        ctx->gpr[2] = 0;
    });
    g.record_calls(kVsync);
}

TEST(MovieNextFrame, RoundsTheFramesWidthAndHeightToWholeColumns)
{
    struct Case {
        u16 width, height, rounded_width, rounded_height;
    } cases[] = {{320, 240, 320, 240}, {312, 305, 320, 304}, {327, 8, 320, 16}, {328, 7, 336, 0},
                 {0, 0xFFFF, 0, 0}, {0xFFF8, 0xFFF7, 0, 0xFFF0}};
    GameMachine g;
    take_arriving_at(g, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        g.put_word(kHeader + 8, 0x1234);
        g.put_half(kHeader + kMovieHeaderWidth, c.width);
        g.put_half(kHeader + kMovieHeaderHeight, c.height);
        g.put_word(kHeader + 20, 0x77777777);
        g.forget_calls();
        ASSERT_EQ(g.call(kMovieNextFrame), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.word(kMovieFrameData), kData);
        EXPECT_EQ(g.word(kMovieFrameHeader), kHeader);
        EXPECT_EQ(g.half(kHeader + kMovieHeaderWidth), c.rounded_width);
        EXPECT_EQ(g.half(kHeader + kMovieHeaderHeight), c.rounded_height);
        EXPECT_EQ(g.word(kHeader + 8), 0x1234u) << "nothing else of the header";
        EXPECT_EQ(g.word(kHeader + 20), 0x77777777u);
        ASSERT_EQ(g.calls_of(kStreamTake).size(), 1u);
        EXPECT_EQ(g.calls_of(kStreamTake)[0].a[0], kMovieFrameData);
        EXPECT_EQ(g.calls_of(kStreamTake)[0].a[1], kMovieFrameHeader);
        EXPECT_EQ(g.calls_of(kStreamTake)[0].ra, 0x800FD944u);
        EXPECT_TRUE(g.calls_of(kVsync).empty());
    }
}

// At most 300 attempts with a vertical blank between two: a frame at the 300th is taken, none
// by then gives 1 with the header untouched.
TEST(MovieNextFrame, GivesUpAfterThe300thAttempt)
{
    struct Case {
        u32 arrives_at;
        u32 v0, takes, waits;
    } cases[] = {{2, 0, 2, 1}, {299, 0, 299, 298}, {300, 0, 300, 299}, {301, 1, 300, 299}, {0, 1, 300, 299}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrives_at);
        take_arriving_at(g, c.arrives_at);
        g.put_half(kHeader + kMovieHeaderWidth, 312);
        g.forget_calls();
        g.r[16] = 0x1616;
        ASSERT_EQ(g.call(kMovieNextFrame, {}, {}, 60), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(g.calls_of(kStreamTake).size(), c.takes);
        ASSERT_EQ(g.calls_of(kVsync).size(), c.waits);
        EXPECT_EQ(g.calls_of(kVsync)[0].a[0], 0u);
        EXPECT_EQ(g.calls_of(kVsync)[0].ra, 0x800FD964u);
        EXPECT_EQ(g.half(kHeader + kMovieHeaderWidth), c.v0 == 0 ? 320u : 312u);
        EXPECT_EQ(g.r[16], 0x1616u) << "s0 kept";
        EXPECT_EQ(g.r[29], kStack);
    }
}

TEST(MovieNextFrame, ResumedAtItsCallReturnsTheTakeIsTheSame)
{
    GameMachine g;
    const u32 arrivals[] = {1, 3, 0};
    const auto run = [&](size_t i) {
        take_arriving_at(g, arrivals[i]);
        g.put_half(kHeader + kMovieHeaderWidth, 305);
        g.put_half(kHeader + kMovieHeaderHeight, 312);
        g.forget_calls();
        EXPECT_EQ(g.call(kMovieNextFrame, {}, {}, 60), End::Returned);
        return std::to_string(g.r[kV0]) + " " + std::to_string(g.calls_of(kStreamTake).size()) + " " +
               std::to_string(g.calls_of(kVsync).size()) + g.bytes(kHeader + 16, 4) + g.bytes(kMovieFrameData, 8);
    };
    EXPECT_EQ(check_resumes(g, {0x800FD944, 0x800FD964}, std::size(arrivals), run), std::vector<u32>{});
    // Cycles, loads untimed, of a frame there at once: the entry, the call, the rounding and the
    // exit (five loads: the header's address, its two sizes, ra and s0).
    take_arriving_at(g, 1);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        ASSERT_EQ(g.call(kMovieNextFrame), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{0x800FD920, 0x800FD94C}, {0x800FD96C, 0x800FD9A4}, {0x800FD9B0, 0x800FD9C8}}) - 5);
}

TEST(MovieFrameCallbacks, TheFrameCallbackCountsInSixteenBitsAndTheDoneTestReadsTheFlag)
{
    GameMachine g;
    for (const auto& [before, after] : {std::pair<u16, u16>{0, 1}, {1, 2}, {0x7FFF, 0x8000}, {0xFFFF, 0}}) {
        g.put_half(kMovieFrameCount, before);
        g.put_half(kMovieFrameCount + 2, 0x5555);
        ASSERT_EQ(g.call(kMovieFrameCb), End::Returned);
        EXPECT_EQ(g.half(kMovieFrameCount), after);
        EXPECT_EQ(g.half(kMovieFrameCount + 2), 0x5555u) << "a 16-bit store";
    }
    for (const auto& [flag, done] : {std::pair<u8, u32>{0, 0}, {1, 1}, {0x80, 1}, {0xFF, 1}}) {
        g.put_bytes(kMovieFrameDoneFlag, std::string(1, static_cast<char>(flag)));
        g.r[kV0] = 0x5A5A;
        ASSERT_EQ(g.call(kMovieFrameDone), End::Returned);
        EXPECT_EQ(g.r[kV0], done) << int(flag);
    }
    g.r[kV0] = 0x5A5A;
    ASSERT_EQ(g.call(kMovieNothing), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x5A5Au) << "the empty routine changes nothing";
}

// The background bytes cleared in their order, the 480 x 480 fill in black from a rectangle of
// its own stack, then the wait for the drawing.
TEST(MovieScreenClear, FillsTheMovieAreaBlackAndWaitsForIt)
{
    GameMachine g;
    std::string rect;
    g.record_calls(kGpuVramFill, 0, 0, [&](CPUState* ctx) { rect = g.bytes(ctx->gpr[4], 8); });
    g.record_calls(kDrawSync);
    for (u32 colour : {kBackRed, kBackGreen, kBackBlue})
        g.put_bytes(colour, "\x11");
    ASSERT_EQ(g.call(kMovieScreenClear), End::Returned);
    for (u32 colour : {kBackRed, kBackGreen, kBackBlue})
        EXPECT_EQ(g.bytes(colour, 1), std::string(1, '\0'));
    ASSERT_EQ(g.calls_of(kGpuVramFill).size(), 1u);
    const GameMachine::GuestCall& fill = g.calls_of(kGpuVramFill)[0];
    EXPECT_EQ(std::vector<u32>(fill.a + 1, fill.a + 4), (std::vector<u32>{0, 0, 0}));
    EXPECT_EQ(fill.a[0], kStack - 32 + 16) << "its own frame's rectangle";
    EXPECT_EQ(rect, std::string("\0\0\0\0\xE0\x01\xE0\x01", 8));
    EXPECT_EQ(fill.ra, 0x800FE0A0u);
    ASSERT_EQ(g.calls_of(kDrawSync).size(), 1u);
    EXPECT_EQ(g.calls_of(kDrawSync)[0].a[0], 0u);
    EXPECT_EQ(g.calls_of(kDrawSync)[0].ra, 0x800FE0A8u);
    EXPECT_EQ(g.r[29], kStack);
    // Only the three colour bytes' stores reach anything but RAM: none.
    EXPECT_TRUE(g.device_writes().empty());
}

} // namespace
