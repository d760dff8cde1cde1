// The game's movie playback, each routine with its callees stood in by recording doubles: the
// next frame's take with its 300 attempts and the rounding of its width and height to whole
// columns, the frame callback's 16-bit count, the per-column completion test, the decoder's
// column callback in both modes, the loop's turn (the decoder fed one frame behind, the
// columns' rectangle in the buffer not on show, the end tests, whole-frame passes, a frame of
// no columns skipped), the start on the disc (its calls in order, the head's window, the seek
// count, each failure), the listed start, the stop's pause attempts, both players (time
// limits, skip rules, what they restore), the screen clear and the empty routine.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/movie_decoder_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/spu_addresses.h"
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

// ---- The decoder's column callback ----

constexpr u32 kColumn = 0x80068000;
constexpr u32 kWords = 12 * 48;

struct SliceCase {
    const char* what;
    u8 whole, rgb24;
    u32 left, deferred;
    // What the callback leaves and calls.
    u32 left_after;
    bool uploads, receives;
    u32 out_after;
    i16 x_after;
    u8 flag_after;  // 0x77: left alone
};
const SliceCase kSlices[] = {
    {"per column, more to come", 0, 1, 3, 0, 2, true, true, kColumn, 48 + 24, 0},
    {"per column, 16-bit", 0, 0, 3, 0, 2, true, true, kColumn, 48 + 16, 0},
    {"per column, the last", 0, 1, 1, 0, 0, true, false, kColumn, 48, 1},
    {"per column, a deferred sector", 0, 1, 2, 1, 1, true, true, kColumn, 48 + 24, 0},
    {"whole frame, more to come", 1, 1, 3, 0, 2, false, true, kColumn + 4 * kWords, 48, 0x77},
    {"whole frame, the last", 1, 1, 1, 1, 0, false, false, kColumn, 48, 0x77},
    {"per column past the count", 0, 1, 0, 0, 0xFFFFFFFF, true, true, kColumn, 48 + 24, 0},
};

TEST(MovieSliceCb, UploadsTheColumnAndStartsTheNextOrMarksTheFrameDone)
{
    GameMachine g;
    g.record_calls(kStreamSectorReady);
    g.record_calls(kGpuLoadImage);
    g.record_calls(kMovieReceive);
    for (const SliceCase& c : kSlices) {
        SCOPED_TRACE(c.what);
        g.put_bytes(kMovieWholeFrame, std::string(1, static_cast<char>(c.whole)));
        g.put_bytes(kMovieRgb24, std::string(1, static_cast<char>(c.rgb24)));
        g.put_word(kMovieSlicesLeft, c.left);
        g.put_word(kStreamDeferred, c.deferred);
        g.put_word(kMovieOutPtr, kColumn);
        g.put_word(kMovieSliceWords, kWords);
        g.put_half(kMovieSliceRect, 48);
        g.put_bytes(kMovieFrameDoneFlag, "\x77");
        g.forget_calls();
        ASSERT_EQ(g.call(kMovieSliceCb), End::Returned);
        EXPECT_EQ(g.calls_of(kStreamSectorReady).size(), c.deferred);
        EXPECT_EQ(g.word(kStreamDeferred), 0u);
        EXPECT_EQ(g.word(kMovieSlicesLeft), c.left_after);
        EXPECT_EQ(g.word(kMovieOutPtr), c.out_after);
        EXPECT_EQ(static_cast<i16>(g.half(kMovieSliceRect)), c.x_after);
        EXPECT_EQ(static_cast<u8>(g.bytes(kMovieFrameDoneFlag, 1)[0]), c.flag_after);
        ASSERT_EQ(g.calls_of(kGpuLoadImage).size(), c.uploads ? 1u : 0u);
        if (c.uploads) {
            EXPECT_EQ(g.calls_of(kGpuLoadImage)[0].a[0], kMovieSliceRect);
            EXPECT_EQ(g.calls_of(kGpuLoadImage)[0].a[1], kColumn) << "the column just delivered";
        }
        ASSERT_EQ(g.calls_of(kMovieReceive).size(), c.receives ? 1u : 0u);
        if (c.receives) {
            EXPECT_EQ(g.calls_of(kMovieReceive)[0].a[0], c.out_after);
            EXPECT_EQ(g.calls_of(kMovieReceive)[0].a[1], kWords);
        }
        EXPECT_EQ(g.r[29], kStack);
    }
    // The upload's x is the one before the step: the double saw 48.
    const auto run = [&](size_t i) {
        const SliceCase& c = kSlices[i];
        g.put_bytes(kMovieWholeFrame, std::string(1, static_cast<char>(c.whole)));
        g.put_bytes(kMovieRgb24, std::string(1, static_cast<char>(c.rgb24)));
        g.put_word(kMovieSlicesLeft, c.left);
        g.put_word(kStreamDeferred, c.deferred);
        g.put_word(kMovieOutPtr, kColumn);
        g.put_half(kMovieSliceRect, 48);
        g.put_bytes(kMovieFrameDoneFlag, "\x77");
        g.forget_calls();
        EXPECT_EQ(g.call(kMovieSliceCb), End::Returned);
        return g.bytes(kMovieSliceRect, 20) + g.bytes(kMovieFrameDoneFlag, 1) + g.bytes(kStreamDeferred, 4) +
               std::to_string(g.calls_of(kMovieReceive).size()) + std::to_string(g.calls_of(kGpuLoadImage).size());
    };
    EXPECT_EQ(check_resumes(g, {0x800FDCA4, 0x800FDD00, 0x800FDD28, 0x800FDD60, 0x800FDD88}, std::size(kSlices), run),
              std::vector<u32>{});
}

// ---- The loop's turn ----

constexpr u32 kTurnHeader = 0x80100000;
constexpr u32 kTurnData = 0x80100020;

struct TurnRig {
    explicit TurnRig(GameMachine& g) : g(g)
    {
        take_arriving_at(g, 1);
        g.record_calls(kMovieReset);
        g.record_calls(kMovieSend);
        g.record_calls(kVlcDecode);
        g.record_calls(kStreamRelease);
        g.record_calls(kGpuLoadImage);
        // The decoder's columns: each wait on the drawing sees one more delivered; a delivery
        // started per column completes the frame at once (as the callback's last upload does).
        g.record_calls(kDrawSync, 0, 0, [&g](CPUState*) {
            const u32 left = g.word(kMovieSlicesLeft);
            if (left != 0)
                g.put_word(kMovieSlicesLeft, left - 1);
        });
        g.record_calls(kMovieReceive, 0, 0, [&g](CPUState*) {
            if (g.bytes(kMovieWholeFrame, 1)[0] == 0)
                g.put_bytes(kMovieFrameDoneFlag, "\x01");
        });
        g.put_word(kMovieRlBuffers, kMovieRlBuffer0);
        g.put_word(kMovieRlBuffers + 4, kMovieRlBuffer1);
        g.put_word(kMovieImageBuffer, kMovieImage);
        g.put_word(kMovieSliceWords, kWords);
        g.put_half(kFrameRecord0 + 2, 0);
        g.put_half(kFrameRecord1 + 2, 256);
    }
    void frame(u16 width, u32 number, u16 end, u16 counted)
    {
        g.put_half(kTurnHeader + kMovieHeaderWidth, width);
        g.put_half(kTurnHeader + kMovieHeaderHeight, 48);
        g.put_word(kTurnHeader + kMovieHeaderNumber, number);
        g.put_half(kMovieEndFrame, end);
        g.put_half(kMovieFrameCount, counted);
        g.forget_calls();
    }
    GameMachine& g;
};

TEST(MovieDecodeFrame, FeedsTheDecoderOneFrameBehindAndDeliversItsColumns)
{
    struct Case {
        const char* what;
        u8 rl_index, frame_index, rgb24;
        u16 width;
        u32 number;
        u16 end, counted;
        u32 v0;
        u16 y;  // of the buffer not on show
    } cases[] = {
        {"buffer 0 fed, record 1", 0, 0, 1, 320, 5, 100, 6, 0, 256},
        {"buffer 1 fed, record 0", 1, 1, 0, 312, 5, 100, 6, 0, 0},
        {"the frame's number at the end", 0, 0, 1, 320, 100, 100, 6, 1, 256},
        {"the count at the end", 0, 0, 1, 320, 5, 100, 100, 1, 256},
        {"one short of both", 0, 0, 1, 320, 99, 100, 99, 0, 256},
        {"a frame index of 0xFF is -1 XOR 1", 0, 0xFF, 1, 320, 5, 100, 6, 0, 0},
    };
    GameMachine g;
    TurnRig rig(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_bytes(kMovieRlIndex, std::string(1, static_cast<char>(c.rl_index)));
        g.put_bytes(kFrameIndex, std::string(1, static_cast<char>(c.frame_index)));
        g.put_bytes(kMovieRgb24, std::string(1, static_cast<char>(c.rgb24)));
        g.put_bytes(kMovieWholeFrame, "\0");
        g.put_word(kFrameRecord0 + 2 + 160 * 0xFE, 0xDEAD);  // where an unsigned index would read
        rig.frame(c.width, c.number, c.end, c.counted);
        ASSERT_EQ(g.call(kMovieDecodeFrame), End::Returned);
        EXPECT_EQ(g.r[2], c.v0);
        const u32 fed = c.rl_index == 0 ? kMovieRlBuffer0 : kMovieRlBuffer1;
        const u32 other = c.rl_index == 0 ? kMovieRlBuffer1 : kMovieRlBuffer0;
        ASSERT_EQ(g.calls_of(kMovieReset).size(), 1u);
        EXPECT_EQ(g.calls_of(kMovieReset)[0].a[0], 1u);
        ASSERT_EQ(g.calls_of(kMovieSend).size(), 1u);
        EXPECT_EQ(g.calls_of(kMovieSend)[0].a[0], fed);
        EXPECT_EQ(g.calls_of(kMovieSend)[0].a[1], c.rgb24);
        ASSERT_EQ(g.calls_of(kMovieReceive).size(), 1u);
        EXPECT_EQ(g.calls_of(kMovieReceive)[0].a[0], kMovieImage);
        EXPECT_EQ(g.calls_of(kMovieReceive)[0].a[1], kWords);
        EXPECT_EQ(g.word(kMovieSlicesLeft), 20u) << "320 pixels, 20 columns";
        EXPECT_EQ(g.half(kMovieSliceRect), 0u);
        EXPECT_EQ(g.half(kMovieSliceRect + 2), c.y);
        EXPECT_EQ(g.word(kMovieOutPtr), kMovieImage);
        EXPECT_EQ(static_cast<u8>(g.bytes(kMovieRlIndex, 1)[0]), c.rl_index ^ 1);
        ASSERT_EQ(g.calls_of(kVlcDecode).size(), 1u);
        EXPECT_EQ(g.calls_of(kVlcDecode)[0].a[0], kTurnData);
        EXPECT_EQ(g.calls_of(kVlcDecode)[0].a[1], other);
        ASSERT_EQ(g.calls_of(kStreamRelease).size(), 1u);
        EXPECT_EQ(g.calls_of(kStreamRelease)[0].a[0], kTurnData);
        EXPECT_TRUE(g.calls_of(kGpuLoadImage).empty()) << "per column the callback uploads";
        const std::vector<u32> order = g.m.sequence_of({kMovieReset, kMovieSend, kMovieReceive, kVlcDecode, kStreamRelease});
        EXPECT_EQ(order, (std::vector<u32>{kMovieReset, kMovieSend, kMovieReceive, kVlcDecode, kStreamRelease}));
        EXPECT_EQ(g.r[29], kStack);
    }
}

// No next frame within 300 attempts: 2 at once, nothing fed.
TEST(MovieDecodeFrame, NoFrameGivesTwo)
{
    GameMachine g;
    TurnRig rig(g);
    take_arriving_at(g, 0);
    rig.frame(320, 5, 100, 6);
    ASSERT_EQ(g.call(kMovieDecodeFrame, {}, {}, 60), End::Returned);
    EXPECT_EQ(g.r[2], 2u);
    EXPECT_EQ(g.calls_of(kStreamTake).size(), 300u);
    EXPECT_TRUE(g.calls_of(kMovieSend).empty());
}

// A frame whose width rounds to 0 has no columns: its delivery and the wait for its last
// column are skipped (the wait would never end), the frame is still expanded and released and
// the end test made.
TEST(MovieDecodeFrame, AFrameOfNoColumnsIsSkippedRatherThanWaitedOn)
{
    GameMachine g;
    TurnRig rig(g);
    for (u8 whole : {0, 1}) {
        SCOPED_TRACE(int(whole));
        g.put_bytes(kMovieWholeFrame, std::string(1, static_cast<char>(whole)));
        g.put_bytes(kMovieFrameDoneFlag, "\0");
        rig.frame(7, 5, 100, 6);
        ASSERT_EQ(g.call(kMovieDecodeFrame, {}, {}, 10), End::Returned);
        EXPECT_EQ(g.r[2], 0u);
        EXPECT_EQ(g.word(kMovieSlicesLeft), 0u);
        EXPECT_TRUE(g.calls_of(kMovieReceive).empty()) << "no delivery started";
        EXPECT_TRUE(g.calls_of(kGpuLoadImage).empty());
        EXPECT_TRUE(g.calls_of(kDrawSync).empty());
        EXPECT_EQ(g.calls_of(kVlcDecode).size(), 1u);
        EXPECT_EQ(g.calls_of(kStreamRelease).size(), 1u);
        rig.frame(0, 100, 100, 6);
        ASSERT_EQ(g.call(kMovieDecodeFrame, {}, {}, 10), End::Returned);
        EXPECT_EQ(g.r[2], 1u) << "the end test all the same";
    }
}

// Whole frames: two passes of N >> 1 columns side by side from the image buffer, the first
// once at most 10 columns are still to come, the second once at most 2 are; an odd N leaves
// its last column out.
TEST(MovieDecodeFrame, WholeFramesUploadInTwoPasses)
{
    struct Case {
        u16 width;
        u8 rgb24;
        u32 waits;  // the drawing waits before each pass, as the doubles count columns down
    } cases[] = {{336, 1, 11 + 8}, {320, 0, 10 + 8}, {160, 1, 0 + 8}, {32, 1, 0 + 0}};
    GameMachine g;
    TurnRig rig(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const u32 n = c.width >> 4;
        g.put_bytes(kMovieWholeFrame, "\x01");
        g.put_bytes(kMovieRgb24, std::string(1, static_cast<char>(c.rgb24)));
        std::vector<std::pair<i16, u32>> uploads;
        g.record_calls(kGpuLoadImage, 0, 0, [&](CPUState* ctx) {
            uploads.push_back({static_cast<i16>(g.half(kMovieSliceRect)), ctx->gpr[5]});
        });
        rig.frame(c.width, 5, 100, 6);
        ASSERT_EQ(g.call(kMovieDecodeFrame), End::Returned);
        EXPECT_EQ(g.r[2], 0u);
        const u32 units = c.rgb24 != 0 ? 24 : 16;
        ASSERT_EQ(uploads.size(), 2 * (n >> 1));
        for (u32 k = 0; k < uploads.size(); ++k) {
            EXPECT_EQ(uploads[k].first, static_cast<i16>(units * k)) << k;
            EXPECT_EQ(uploads[k].second, kMovieImage + 4 * kWords * k) << k;
        }
        EXPECT_EQ(g.calls_of(kDrawSync).size(), c.waits);
        for (const GameMachine::GuestCall& w : g.calls_of(kDrawSync))
            EXPECT_EQ(w.a[0], 1u);
    }
}

TEST(MovieDecodeFrame, ResumedAtItsBlockStartsTheTurnIsTheSame)
{
    struct Case {
        u8 whole;
        u16 width;
        u32 number;
    } cases[] = {{0, 320, 5}, {1, 336, 5}, {0, 0, 100}, {0, 320, 100}};
    GameMachine g;
    TurnRig rig(g);
    const auto run = [&](size_t i) {
        g.put_bytes(kMovieWholeFrame, std::string(1, static_cast<char>(cases[i].whole)));
        g.put_bytes(kMovieRlIndex, "\0");
        g.put_bytes(kMovieRgb24, "\x01");
        rig.frame(cases[i].width, cases[i].number, 100, 6);
        EXPECT_EQ(g.call(kMovieDecodeFrame), End::Returned);
        std::string left = std::to_string(g.r[2]) + g.bytes(kMovieSliceRect, 20) + g.bytes(kMovieRlIndex, 12);
        for (u32 callee : {kMovieSend, kMovieReceive, kVlcDecode, kStreamRelease, kGpuLoadImage, kDrawSync})
            for (const GameMachine::GuestCall& c : g.calls_of(callee))
                left += std::to_string(c.a[0]) + "," + std::to_string(c.a[1]) + ";";
        return left;
    };
    EXPECT_EQ(check_resumes(g,
                            {0x800FD9F0, 0x800FDA00, 0x800FDA38, 0x800FDAC0, 0x800FDAF4, 0x800FDB08, 0x800FDB5C,
                             0x800FDB90, 0x800FDBD8},
                            std::size(cases), run),
              std::vector<u32>{});
}

} // namespace
