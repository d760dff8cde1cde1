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

// Register 2 is v0, where a MIPS routine leaves its result; the tests also seed it before a call,
// so that a routine which writes nothing can be told from one that returns 0.
constexpr u32 kV0 = 2;
constexpr u32 kHeader = 0x80100000;  // a stream header the take hands out
constexpr u32 kData = 0x80100020;

// The take answers "nothing yet" until its `arrives_at`-th call (0: never), which hands out the
// header and data above.
void take_arriving_at(GameMachine& g, u32 arrives_at)
{
    // The double answers 1 by default, and the lambda overrides that with 0 on the one call that
    // hands out the frame. The arrival is captured by value, so each new arrival needs this
    // function called again.
    g.record_calls(kStreamTake, 0, 1, [&g, arrives_at](CPUState* ctx) {
        // The call in progress is already in the record when the lambda runs, so the first call
        // sees a size of 1, and an arrival of 0 can never match. A test that repeats a case must
        // forget the calls first, or the count runs on and the frame never arrives.
        if (arrives_at == 0 || g.calls_of(kStreamTake).size() != arrives_at)
            return;
        // Registers 4 and 5 are the first two arguments, the addresses where the caller wants the
        // data pointer and the header pointer stored.
        g.put_word(ctx->gpr[4], kData);
        g.put_word(ctx->gpr[5], kHeader);
        ctx->gpr[2] = 0;
    });
    g.record_calls(kVsync);
}

// Checks the rounding to the nearest multiple of 16, halves upward, in sixteen bits: (size + 8)
// with the low four bits dropped. So 312 gives 320, 327 gives 335 and then 320, and 328 gives 336.
// Near the top the sum wraps: 0xFFF8 + 8 is 0 in a half-word, while 0xFFF7 + 8 is 0xFFFF and gives
// 0xFFF0.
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
        // Marks in two other words of the header, read back after the call to show that the
        // rounding stores touch no more than the sizes.
        g.put_word(kHeader + 8, 0x1234);
        g.put_half(kHeader + kMovieHeaderWidth, c.width);
        g.put_half(kHeader + kMovieHeaderHeight, c.height);
        g.put_word(kHeader + 20, 0x77777777);
        // Forgetting the calls also restarts the count the take's double works by, so every case
        // gets its frame at the first attempt.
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
        // The recorded return address pins which call instruction was reached, not just that the
        // routine was called.
        EXPECT_EQ(g.calls_of(kStreamTake)[0].ra, 0x800FD944u);
        EXPECT_TRUE(g.calls_of(kVsync).empty());
    }
}

// At most 300 attempts with a vertical blank between two: a frame at the 300th is taken, none
// by then gives 1 with the header untouched.
TEST(MovieNextFrame, GivesUpAfterThe300thAttempt)
{
    // The waits lie between attempts, so there is one fewer than the takes: a frame at the 2nd
    // take costs one wait, and giving up costs 300 takes and 299 waits, with none after the last
    // refusal. An arrival at 301 comes one attempt too late and must look the same as no arrival
    // at all.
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
        // Register 16 is s0, which a MIPS callee must hand back as it found it; the routine uses
        // it, so a value set here shows whether the save and restore work.
        g.r[16] = 0x1616;
        ASSERT_EQ(g.call(kMovieNextFrame, {}, {}, 60), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(g.calls_of(kStreamTake).size(), c.takes);
        // This must stop the test when it fails, since the checks below read the first wait. Every
        // case of the table has at least one.
        ASSERT_EQ(g.calls_of(kVsync).size(), c.waits);
        EXPECT_EQ(g.calls_of(kVsync)[0].a[0], 0u);
        EXPECT_EQ(g.calls_of(kVsync)[0].ra, 0x800FD964u);
        // A width of 312 becomes 320 when a frame was taken and stays 312 when none was, which
        // shows that the rounding is skipped on failure.
        EXPECT_EQ(g.half(kHeader + kMovieHeaderWidth), c.v0 == 0 ? 320u : 312u);
        EXPECT_EQ(g.r[16], 0x1616u) << "s0 kept";
        EXPECT_EQ(g.r[29], kStack);
    }
}

// Replays the take from each of its two call returns and compares what it leaves, then checks the
// cycle count of the shortest path.
TEST(MovieNextFrame, ResumedAtItsCallReturnsTheTakeIsTheSame)
{
    GameMachine g;
    // A frame at once, one after two waits and none at all: between them these pass through the
    // return of the take, the return of the wait and the failing exit.
    const u32 arrivals[] = {1, 3, 0};
    // The run sets up everything it depends on, doubles included, because it is repeated many
    // times and must start from the same state each time. The string it returns holds the result,
    // the call counts and the memory written, so a replay that goes astray shows up as a different
    // string.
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
    // With loads untimed the count depends on the instructions executed alone, which is what the
    // sum of address ranges below can predict.
    g.time_loads(false);
    // The same call is made twice, so that the count read afterwards comes from a run whose code
    // has been executed once before.
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        ASSERT_EQ(g.call(kMovieNextFrame), End::Returned);
    }
    // The ranges follow the path of a frame that is there at once. They leave out 0x800FD94C to
    // 0x800FD96C, which holds the wait for the vertical blank, and a short stretch before the
    // exit. The 5 taken off are the loads, which do not count here.
    EXPECT_EQ(g.cycles(), instructions_of({{0x800FD920, 0x800FD94C}, {0x800FD96C, 0x800FD9A4}, {0x800FD9B0, 0x800FD9C8}}) - 5);
}

// Three small routines: the frame callback's counter, which wraps from 0xFFFF to 0 without a carry
// into its neighbour, the done test, which turns any non-zero flag into 1, and the empty routine.
TEST(MovieFrameCallbacks, TheFrameCallbackCountsInSixteenBitsAndTheDoneTestReadsTheFlag)
{
    GameMachine g;
    for (const auto& [before, after] : {std::pair<u16, u16>{0, 1}, {1, 2}, {0x7FFF, 0x8000}, {0xFFFF, 0}}) {
        g.put_half(kMovieFrameCount, before);
        // The half-word next to the counter holds a mark: a 32-bit store would change it, most
        // visibly when 0xFFFF wraps and carries.
        g.put_half(kMovieFrameCount + 2, 0x5555);
        ASSERT_EQ(g.call(kMovieFrameCb), End::Returned);
        EXPECT_EQ(g.half(kMovieFrameCount), after);
        EXPECT_EQ(g.half(kMovieFrameCount + 2), 0x5555u) << "a 16-bit store";
    }
    // 0x80 and 0xFF are here because as signed bytes they are negative; they must still give 1,
    // not their own value or a sign-extended one.
    for (const auto& [flag, done] : {std::pair<u8, u32>{0, 0}, {1, 1}, {0x80, 1}, {0xFF, 1}}) {
        g.put_bytes(kMovieFrameDoneFlag, std::string(1, static_cast<char>(flag)));
        // A value that is neither 0 nor 1, so that a test which forgot to set its result could not
        // pass by luck.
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
    // The rectangle lives in the routine's own stack frame, which is given up on return, so its
    // bytes are copied while the call is in progress.
    g.record_calls(kGpuFillRect, 0, 0, [&](CPUState* ctx) { rect = g.bytes(ctx->gpr[4], 8); });
    g.record_calls(kGpuSyncFront);
    // The three bytes start out non-zero, otherwise the check that they were cleared would prove
    // nothing.
    for (u32 colour : {kBackRed, kBackGreen, kBackBlue})
        g.put_bytes(colour, "\x11");
    ASSERT_EQ(g.call(kMovieScreenClear), End::Returned);
    for (u32 colour : {kBackRed, kBackGreen, kBackBlue})
        EXPECT_EQ(g.bytes(colour, 1), std::string(1, '\0'));
    ASSERT_EQ(g.calls_of(kGpuFillRect).size(), 1u);
    const GameMachine::GuestCall& fill = g.calls_of(kGpuFillRect)[0];
    EXPECT_EQ(std::vector<u32>(fill.a + 1, fill.a + 4), (std::vector<u32>{0, 0, 0}));
    // The routine opens a frame of 32 bytes and keeps the rectangle 16 bytes into it, above the
    // area the MIPS calling convention reserves for a callee's four register arguments.
    EXPECT_EQ(fill.a[0], kStack - 32 + 16) << "its own frame's rectangle";
    // Four little-endian half-words: x 0, y 0, then 0x01E0 twice, which is 480. The length is
    // given because the text begins with zero bytes and would otherwise be cut to nothing.
    EXPECT_EQ(rect, std::string("\0\0\0\0\xE0\x01\xE0\x01", 8));
    EXPECT_EQ(fill.ra, 0x800FE0A0u);
    ASSERT_EQ(g.calls_of(kGpuSyncFront).size(), 1u);
    EXPECT_EQ(g.calls_of(kGpuSyncFront)[0].a[0], 0u);
    EXPECT_EQ(g.calls_of(kGpuSyncFront)[0].ra, 0x800FE0A8u);
    EXPECT_EQ(g.r[29], kStack);
    // Only the three colour bytes' stores reach anything but RAM: none.
    EXPECT_TRUE(g.device_writes().empty());
}

// ---- The decoder's column callback ----

constexpr u32 kColumn = 0x80068000;
// The words of one 24-bit column 48 lines high: 16 pixels of 3 bytes are 48 bytes, or 12 words, a
// line, which makes 576 words or 2304 bytes.
constexpr u32 kWords = 12 * 48;

// One call of the column callback: the state it finds, then what it must leave and which calls it
// must make.
struct SliceCase {
    const char* what;
    u8 whole, rgb24;
    // How many columns are still to come as the callback starts, the one just delivered included,
    // and whether a stream sector is waiting to be handled.
    u32 left, deferred;
    // What the callback leaves and calls.
    u32 left_after;
    bool uploads, receives;
    u32 out_after;
    i16 x_after;
    u8 flag_after;  // 0x77: left alone
};
// Per column, the same buffer is used again and x moves on by one column: 24 units of 16 bits for
// 16 pixels of 3 bytes, or 16 units for 16-bit pixels. For whole frames x stays and the output
// address moves on by 2304 bytes. The last column moves neither. A count already at 0 steps to
// 0xFFFFFFFF, which is not zero, so the callback goes on as if more were to come.
const SliceCase kSlices[] = {
    {"per column, more to come", 0, 1, 3, 0, 2, true, true, kColumn, 48 + 24, 0},
    {"per column, 16-bit", 0, 0, 3, 0, 2, true, true, kColumn, 48 + 16, 0},
    {"per column, the last", 0, 1, 1, 0, 0, true, false, kColumn, 48, 1},
    {"per column, a deferred sector", 0, 1, 2, 1, 1, true, true, kColumn, 48 + 24, 0},
    {"whole frame, more to come", 1, 1, 3, 0, 2, false, true, kColumn + 4 * kWords, 48, 0x77},
    {"whole frame, the last", 1, 1, 1, 1, 0, false, false, kColumn, 48, 0x77},
    {"per column past the count", 0, 1, 0, 0, 0xFFFFFFFF, true, true, kColumn, 48 + 24, 0},
};

// Runs each case of the table with the upload, the next delivery and the sector handler replaced
// by doubles, then replays them all from the callback's call returns.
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
        // A third value beside 0 and 1, so that the check can tell a flag cleared, a flag set and
        // a flag left alone.
        g.put_bytes(kMovieFrameDoneFlag, "\x77");
        g.forget_calls();
        ASSERT_EQ(g.call(kMovieSliceCb), End::Returned);
        // The table holds only 0 and 1 for the deferred sector, so its value is also the number of
        // calls expected of the handler.
        EXPECT_EQ(g.calls_of(kStreamSectorReady).size(), c.deferred);
        EXPECT_EQ(g.word(kStreamDeferred), 0u);
        EXPECT_EQ(g.word(kMovieSlicesLeft), c.left_after);
        EXPECT_EQ(g.word(kMovieOutPtr), c.out_after);
        EXPECT_EQ(static_cast<i16>(g.half(kMovieSliceRect)), c.x_after);
        EXPECT_EQ(static_cast<u8>(g.bytes(kMovieFrameDoneFlag, 1)[0]), c.flag_after);
        ASSERT_EQ(g.calls_of(kGpuLoadImage).size(), c.uploads ? 1u : 0u);
        if (c.uploads) {
            EXPECT_EQ(g.calls_of(kGpuLoadImage)[0].a[0], kMovieSliceRect);
            // The upload must use the address as it was on entry. In per-column mode the next
            // delivery goes to that same address, so the upload has to be asked for as well as the
            // delivery.
            EXPECT_EQ(g.calls_of(kGpuLoadImage)[0].a[1], kColumn) << "the column just delivered";
        }
        ASSERT_EQ(g.calls_of(kMovieReceive).size(), c.receives ? 1u : 0u);
        if (c.receives) {
            // The next delivery gets the address after the step: the same buffer per column, the
            // next 2304 bytes for a whole frame.
            EXPECT_EQ(g.calls_of(kMovieReceive)[0].a[0], c.out_after);
            EXPECT_EQ(g.calls_of(kMovieReceive)[0].a[1], kWords);
        }
        EXPECT_EQ(g.r[29], kStack);
    }
    // The upload's x is the one before the step: the double saw 48.
    const auto run = [&](size_t i) {
        // The state is set again for each replay, since the callback changes most of it. The words
        // per column are not, as the callback leaves them alone: they keep the value the loop
        // above gave them.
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
// These two addresses must stay equal to the header and data addresses at the top, because the rig
// below uses the take double that hands those out.
constexpr u32 kTurnData = 0x80100020;

// The doubles and fixed state for one turn of the playback loop. The hardware side is imitated
// just far enough for the turn's two kinds of wait to end: one on the count of columns, the other
// on the frame's done flag.
struct TurnRig {
    explicit TurnRig(GameMachine& g) : g(g)
    {
        // The frame is there at the first take. This also puts a double on the vertical sync.
        take_arriving_at(g, 1);
        g.record_calls(kMovieReset);
        g.record_calls(kMovieSend);
        g.record_calls(kVlcDecode);
        g.record_calls(kStreamRelease);
        g.record_calls(kGpuLoadImage);
        // The decoder's columns: each wait on the drawing sees one more delivered; a delivery
        // started per column completes the frame at once (as the callback's last upload does).
        g.record_calls(kGpuSyncFront, 0, 0, [&g](CPUState*) {
            // The count stops at 0. Letting it wrap to 0xFFFFFFFF would make a later test for few
            // columns left fail for ever.
            const u32 left = g.word(kMovieSlicesLeft);
            if (left != 0)
                g.put_word(kMovieSlicesLeft, left - 1);
        });
        g.record_calls(kMovieReceive, 0, 0, [&g](CPUState*) {
            // Only the per-column mode waits on the done flag; for whole frames the count above is
            // what ends the waits, so the flag is left alone.
            if (g.bytes(kMovieWholeFrame, 1)[0] == 0)
                g.put_bytes(kMovieFrameDoneFlag, "\x01");
        });
        // These pointers and the column size are normally set by the start routine, which the
        // turn's tests do not run.
        g.put_word(kMovieRlBuffers, kMovieRlBuffer0);
        g.put_word(kMovieRlBuffers + 4, kMovieRlBuffer1);
        g.put_word(kMovieImageBuffer, kMovieImage);
        g.put_word(kMovieSliceWords, kWords);
        // The y of each of the two display buffers, 0 and 256. The different values let a test see
        // from the rectangle which buffer was chosen.
        g.put_half(kFrameRecord0 + 2, 0);
        g.put_half(kFrameRecord1 + 2, 256);
    }
    // Puts one frame in the stream and sets the two values the end test compares with it. Call it
    // after any other set-up, as it ends by forgetting the calls, which makes the take's next call
    // its first again. The height of 48 agrees with the words per column.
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

// Checks a whole turn in per-column mode: what was expanded on the turn before goes to the decoder
// while the frame just taken is expanded into the other buffer, ready for the next turn.
TEST(MovieDecodeFrame, FeedsTheDecoderOneFrameBehindAndDeliversItsColumns)
{
    struct Case {
        const char* what;
        u8 rl_index, frame_index, rgb24;
        u16 width;
        u32 number;
        u16 end, counted;
        u32 v0;
        // With frame index 0 the buffer shown is the first, so the picture goes to the second at y
        // 256, and the other way round.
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
        // The index is a signed byte. Read as unsigned, 0xFF XOR 1 would be 254, and with records
        // of 160 bytes the y would come from here; the mark would then turn up in the rectangle.
        g.put_word(kFrameRecord0 + 2 + 160 * 0xFE, 0xDEAD);  // where an unsigned index would read
        rig.frame(c.width, c.number, c.end, c.counted);
        ASSERT_EQ(g.call(kMovieDecodeFrame), End::Returned);
        EXPECT_EQ(g.r[2], c.v0);
        // The index names the buffer filled on the previous turn, which is fed now; the frame just
        // taken goes to the other one. Feeding and expanding into the same buffer would overwrite
        // data still being read.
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
        // Both widths used give this, since 312 is first rounded to 320. The count is still whole
        // here because the receive double marks the frame done without counting columns.
        EXPECT_EQ(g.word(kMovieSlicesLeft), 20u) << "320 pixels, 20 columns";
        EXPECT_EQ(g.half(kMovieSliceRect), 0u);
        EXPECT_EQ(g.half(kMovieSliceRect + 2), c.y);
        EXPECT_EQ(g.word(kMovieOutPtr), kMovieImage);
        // The index changes over on every turn, so the buffer expanded into now is the one fed
        // next time.
        EXPECT_EQ(static_cast<u8>(g.bytes(kMovieRlIndex, 1)[0]), c.rl_index ^ 1);
        ASSERT_EQ(g.calls_of(kVlcDecode).size(), 1u);
        EXPECT_EQ(g.calls_of(kVlcDecode)[0].a[0], kTurnData);
        EXPECT_EQ(g.calls_of(kVlcDecode)[0].a[1], other);
        ASSERT_EQ(g.calls_of(kStreamRelease).size(), 1u);
        EXPECT_EQ(g.calls_of(kStreamRelease)[0].a[0], kTurnData);
        EXPECT_TRUE(g.calls_of(kGpuLoadImage).empty()) << "per column the callback uploads";
        // The order matters: the decoder is reset before it is fed, and the stream's data is
        // released after the expansion has read it.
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
    // This replaces the take the rig has just set up, so it has to come after the rig.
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
        // With the flag at 0 and no delivery to set it, a turn that waited after all would never
        // return, so the call ending is itself part of the check.
        g.put_bytes(kMovieFrameDoneFlag, "\0");
        // A width of 7 is the largest that rounds to 0: 7 + 8 is 15, which drops to 0.
        rig.frame(7, 5, 100, 6);
        ASSERT_EQ(g.call(kMovieDecodeFrame, {}, {}, 10), End::Returned);
        EXPECT_EQ(g.r[2], 0u);
        EXPECT_EQ(g.word(kMovieSlicesLeft), 0u);
        EXPECT_TRUE(g.calls_of(kMovieReceive).empty()) << "no delivery started";
        EXPECT_TRUE(g.calls_of(kGpuLoadImage).empty());
        EXPECT_TRUE(g.calls_of(kGpuSyncFront).empty());
        EXPECT_EQ(g.calls_of(kVlcDecode).size(), 1u);
        EXPECT_EQ(g.calls_of(kStreamRelease).size(), 1u);
        // The same again with a width of 0 and the frame's number at the end, to show that the
        // skipped delivery does not skip the end test.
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
        // For a width of 336 there are 21 columns: 11 waits bring them to 10 and 8 more to 2. For
        // 320 there are 20, so 10 and 8. For 160 the first pass starts at once with 10 left, and
        // for 32 both do with 2 left.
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
        // The same rectangle is used for every upload and its x is moved on between them, so it
        // must be read at the time of each call. Register 5 is the second argument, the address of
        // the pixels.
        g.record_calls(kGpuLoadImage, 0, 0, [&](CPUState* ctx) {
            uploads.push_back({static_cast<i16>(g.half(kMovieSliceRect)), ctx->gpr[5]});
        });
        rig.frame(c.width, 5, 100, 6);
        ASSERT_EQ(g.call(kMovieDecodeFrame), End::Returned);
        EXPECT_EQ(g.r[2], 0u);
        const u32 units = c.rgb24 != 0 ? 24 : 16;
        // Two passes of half the columns rounded down: 21 columns give 20 uploads.
        ASSERT_EQ(uploads.size(), 2 * (n >> 1));
        for (u32 k = 0; k < uploads.size(); ++k) {
            EXPECT_EQ(uploads[k].first, static_cast<i16>(units * k)) << k;
            // The step is 2304 bytes in the 16-bit case too, because the rig fixes the words per
            // column and the turn takes them as they are.
            EXPECT_EQ(uploads[k].second, kMovieImage + 4 * kWords * k) << k;
        }
        EXPECT_EQ(g.calls_of(kGpuSyncFront).size(), c.waits);
        for (const GameMachine::GuestCall& w : g.calls_of(kGpuSyncFront))
            EXPECT_EQ(w.a[0], 1u);
    }
}

// Replays the turn from each of its call returns, with cases chosen for the different paths: per
// column, whole frames with an odd count, a frame of no columns, and the end of the movie.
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
        // The arguments go into the string as well as the number of calls, since a turn resumed
        // wrongly could make the right calls with the wrong buffers. The separators keep
        // neighbouring numbers from running together.
        for (u32 callee : {kMovieSend, kMovieReceive, kVlcDecode, kStreamRelease, kGpuLoadImage, kGpuSyncFront})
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

// ---- The start ----

u8 bcd(u32 v)
{
    // Tens in the high four bits and units in the low ones, so 25 gives 0x25. It holds for 0 to
    // 99, which covers seconds and sectors; minutes stay in range for the small sector numbers
    // used here.
    return static_cast<u8>((v / 10) << 4 | (v % 10));
}

// The three BCD bytes of a sector counted without the lead-in.
std::string position_bytes(u32 sector)
{
    // The lead-in is 150 sectors, at 75 a second. Sector 1000 becomes 1150: 0 minutes, 15 seconds,
    // 25 sectors, so the bytes 00 15 25. The string is built from a list of characters because a
    // first byte of zero would end ordinary text.
    const u32 n = sector + 150;
    return {static_cast<char>(bcd(n / 4500)), static_cast<char>(bcd(n / 75 % 60)), static_cast<char>(bcd(n % 75))};
}

constexpr u32 kMovie = 4;
constexpr u32 kFirstSector = 1000;

// One run of the start routine, written as a script of what the drive and the stream answer,
// followed by the expected result and number of seeks.
struct StartCase {
    const char* what;
    std::vector<u32> idle;        // what the drive's idle wait answers, in turn (the last repeated)
    std::vector<u32> resets;      // what the drive reset answers, in turn
    u32 filter, seek, stream;     // the results of the filter, the seek and the stream start
    std::vector<u32> reports;     // the report's results, in turn
    std::vector<i32> heads;       // where the head is at each report that answers, relative to S
    u32 first_frame;              // the take's call that hands out the first frame (0: none)
    u8 rgb24;
    u16 height;
    u32 v0, seeks;
};
// The head is accepted from 99 sectors before S to 4 after. Outside that the movie is sought
// again, up to 128 times, while a refused report is asked for again without a new seek. In the
// busy case the drive answers 1 and 5 before the 2 that means idle; the first refusal takes two
// resets, 0 then 1, and the second three, 0, 0 and 1. The heights are multiples of 16, so the
// rounding leaves them as they are.
const StartCase kStarts[] = {
    {"the head at S", {2}, {}, 1, 1, 1, {1}, {0}, 1, 1, 48, 0, 1},
    {"16-bit, a height of 240", {2}, {}, 1, 1, 1, {1}, {0}, 1, 0, 240, 0, 1},
    {"a negative height", {2}, {}, 1, 1, 1, {1}, {0}, 1, 1, 0xFFF0, 0, 1},
    {"99 before and 4 after are in", {2}, {}, 1, 1, 1, {1}, {-99}, 1, 1, 48, 0, 1},
    {"4 after", {2}, {}, 1, 1, 1, {1}, {4}, 1, 1, 48, 0, 1},
    {"100 before, then in", {2}, {}, 1, 1, 1, {1}, {-100, 0}, 1, 1, 48, 0, 2},
    {"5 after, then in", {2}, {}, 1, 1, 1, {1}, {5, 3}, 1, 1, 48, 0, 2},
    {"never in: 128 seeks", {2}, {}, 1, 1, 1, {1}, {300}, 1, 1, 48, 1, 128},
    {"the report refused twice", {2}, {}, 1, 1, 1, {0, 0, 1}, {0}, 1, 1, 48, 0, 1},
    {"the drive busy, reset until it answers", {1, 5, 2}, {0, 1, 0, 0, 1}, 1, 1, 1, {1}, {0}, 1, 1, 48, 0, 1},
    {"the filter fails", {2}, {}, 0, 1, 1, {1}, {0}, 1, 1, 48, 1, 0},
    {"the seek fails", {2}, {}, 1, 0, 1, {1}, {0}, 1, 1, 48, 1, 1},
    {"the stream start fails", {2}, {}, 1, 1, 0, {1}, {0}, 1, 1, 48, 1, 1},
    {"no first frame", {2}, {}, 1, 1, 1, {1}, {0}, 0, 1, 48, 1, 1},
};

// Plays one script to the start routine. Several doubles hold a pointer to the rig, so it has to
// stay alive for as long as the routine may call them.
struct StartRig {
    StartRig(GameMachine& g, const StartCase& c) : g(g), c(c)
    {
        for (u32 callee : {kStreamStop, kStreamRingSetUp, kStreamReset, kMovieReset, kMovieOutputCallback, kSpuInputSwitch,
                           kSpuInputVolume, kCdMix, kVlcDecode, kStreamRelease, kVsync})
            g.record_calls(callee);
        // This double also records one argument from the stack, the fifth, which the test checks
        // apart from the four in registers.
        g.record_calls(kStreamParameters, 1);
        // The constructor's parameters hide the members of the same names, and the lambdas capture
        // only the object, hence the explicit access through it.
        g.record_calls(kCdSyncWaitEntry, 0, 0, [this](CPUState* ctx) { ctx->gpr[2] = next(this->c.idle, idle_calls); });
        g.record_calls(kCdReset, 0, 0, [this](CPUState* ctx) { ctx->gpr[2] = next(this->c.resets, reset_calls); });
        g.record_calls(kStreamStart, 0, c.stream);
        g.record_calls(kCdRetryComplete, 0, 0, [this](CPUState* ctx) { command(ctx); });
        g.record_calls(kStreamTake, 0, 1, [this](CPUState* ctx) {
            if (this->c.first_frame == 0 || this->g.calls_of(kStreamTake).size() != this->c.first_frame)
                return;
            this->g.put_word(ctx->gpr[4], kTurnData);
            this->g.put_word(ctx->gpr[5], kTurnHeader);
            ctx->gpr[2] = 0;
        });
        // The first word of a movie's entry in the file table is its first sector, from which the
        // routine must work out the position it seeks.
        g.put_word(kCdFileTable + kCdFileEntryBytes * kMovie, kFirstSector);
        g.put_bytes(kMovieRgb24, std::string(1, static_cast<char>(c.rgb24)));
        // A number that would not be there by chance; it must come back as the second of the
        // stream's parameters.
        g.put_half(kMovieFrameCount, 7);
        g.put_bytes(kMovieCdLevel, "\x7F");
        g.put_bytes(kSoundOutputMode, "\0");
        g.put_half(kTurnHeader + kMovieHeaderHeight, c.height);
        g.put_half(kTurnHeader + kMovieHeaderWidth, 320);
        // Both areas are filled with a pattern, so that a field the routine should have set to 0
        // cannot pass by having been 0 before.
        g.m.fill(kMovieSliceRect, 16, 0x55);
        g.m.fill(kMovieRlIndex, 12, 0x55);
        g.forget_calls();
    }
    // Gives a script's next answer and moves its counter on. Once the script has run out the last
    // answer is repeated: 1, 5, 2 goes on as 2, 2 and so on. An empty script answers 1 and leaves
    // the counter alone.
    static u32 next(const std::vector<u32>& answers, size_t& calls)
    {
        if (answers.empty())
            return 1;
        return answers[std::min(calls++, answers.size() - 1)];
    }
    // Stands in for the drive's commands: the command number is the first argument, its parameters
    // are at the second and its result goes to the address in the third.
    void command(CPUState* ctx)
    {
        const u32 cmd = ctx->gpr[4];
        if (cmd == game::kCdCmdSetFilter) {
            filter_bytes = g.bytes(ctx->gpr[5], 2);
            ctx->gpr[2] = c.filter;
        } else if (cmd == game::kCdCmdSeekL) {
            seek_positions.push_back(g.bytes(ctx->gpr[5], 3));
            ctx->gpr[2] = c.seek;
        } else if (cmd == game::kCdCmdGetlocP) {
            const u32 answer = next(c.reports, report_calls);
            if (answer != 0) {
                // A place is used up only by a report that answers, so refused reports do not move
                // the head on.
                const i32 head = c.heads[std::min(answered++, c.heads.size() - 1)];
                // The drive's report is eight bytes, and the position counted from the start of
                // the disc is in the last three. The first five hold a filler, so a routine
                // reading the position within the track would find the head in the wrong place.
                g.put_bytes(ctx->gpr[6], std::string(5, '\x11') + position_bytes(static_cast<u32>(kFirstSector + head)));
            }
            ctx->gpr[2] = answer;
        }
    }
    GameMachine& g;
    const StartCase& c;
    size_t idle_calls = 0, reset_calls = 0, report_calls = 0, answered = 0;
    std::string filter_bytes;
    std::vector<std::string> seek_positions;
};

// Runs each script and checks the start in stages. The set-up before the drive is checked for
// every case, failing ones included; the geometry and the first expansion only when the start
// succeeds.
TEST(MovieStart, SetsUpTheStreamFindsTheMovieAndExpandsItsFirstFrame)
{
    GameMachine g;
    for (const StartCase& c : kStarts) {
        SCOPED_TRACE(c.what);
        StartRig rig(g, c);
        ASSERT_EQ(g.call(kMovieStart, {kMovie}, {}, 60), End::Returned);
        EXPECT_EQ(g.r[2], c.v0);
        EXPECT_EQ(g.r[29], kStack);
        // The fixed areas and the set-up before the drive, in order, with their arguments.
        EXPECT_EQ(g.word(kMovieRingBase), kMovieRing);
        EXPECT_EQ(g.word(kMovieRlBuffers), kMovieRlBuffer0);
        EXPECT_EQ(g.word(kMovieRlBuffers + 4), kMovieRlBuffer1);
        EXPECT_EQ(g.word(kMovieImageBuffer), kMovieImage);
        EXPECT_EQ(g.m.sequence_of({kStreamStop, kStreamRingSetUp, kStreamParameters, kStreamReset, kMovieReset,
                                   kMovieOutputCallback, kSpuInputSwitch, kSpuInputVolume}),
                  (std::vector<u32>{kStreamStop, kStreamRingSetUp, kStreamParameters, kStreamReset, kMovieReset,
                                    kMovieOutputCallback, kSpuInputSwitch, kSpuInputVolume}));
        // The first arguments of the first call to a routine. The checked access raises an error
        // if there was no call, rather than reading past the end.
        const auto args = [&](u32 callee, u32 count = 4) {
            const GameMachine::GuestCall& call = g.calls_of(callee).at(0);
            return std::vector<u32>(call.a, call.a + count);
        };
        EXPECT_EQ(args(kStreamRingSetUp)[0], kMovieRing);
        EXPECT_EQ(args(kStreamRingSetUp)[1], kMovieRingSlots);
        EXPECT_EQ(args(kStreamParameters), (std::vector<u32>{c.rgb24, 7, 0xFFFFFFFF, kMovieFrameCb}));
        EXPECT_EQ(g.calls_of(kStreamParameters)[0].stack, std::vector<u32>{0});
        EXPECT_EQ(args(kMovieReset)[0], 0u);
        EXPECT_EQ(args(kMovieOutputCallback)[0], kMovieSliceCb);
        EXPECT_EQ(args(kSpuInputSwitch, 3), (std::vector<u32>{0, 0, 1}));
        // The volume on each side is the level the rig stored, 0x7F.
        EXPECT_EQ(args(kSpuInputVolume, 3), (std::vector<u32>{0, 127, 127}));
        EXPECT_EQ(g.bytes(kMovieRlIndex, 1) + g.bytes(kMovieUnused, 1) + g.bytes(kMovieFrameDoneFlag, 1), std::string(3, '\0'));
        EXPECT_EQ(g.bytes(kMovieCdFilter, 2), "\x01\x01");
        // The drive: idle (each refusal answered by resets until one succeeds), the filter.
        const size_t idles = g.calls_of(kCdSyncWaitEntry).size();
        // The script's length is the number of waits expected, so the routine must stop asking as
        // soon as it gets its 2, and must ask again after each round of resets.
        EXPECT_EQ(idles, c.idle.size());
        EXPECT_EQ(g.calls_of(kCdReset).size(), c.resets.size());
        EXPECT_EQ(rig.filter_bytes, "\x01\x01");
        // The seeks, each to S's position; the fades: out before the seek (64 steps of 127),
        // in once the movie is found.
        EXPECT_EQ(rig.seek_positions.size(), c.seeks);
        for (const std::string& at : rig.seek_positions)
            EXPECT_EQ(at, position_bytes(kFirstSector));
        // The movie was found if the start succeeded, or if it failed only for want of a first
        // frame. All the other failures come before that point.
        const bool found = c.v0 == 0 || c.first_frame == 0;
        // 64 steps of fading out are made in every case, even when the filter then fails; the 64
        // of fading in follow only once the movie is found, which makes 128.
        EXPECT_EQ(g.calls_of(kCdMix).size(), found ? 128u : 64u);
        EXPECT_EQ(g.calls_of(kStreamTake).size(), !found ? 0u : c.first_frame == 0 ? 300u : 1u);
        if (c.v0 != 0)
            continue;
        // The column geometry from the first frame, and its expansion into buffer 0.
        const u32 units = c.rgb24 != 0 ? 24 : 16;
        EXPECT_EQ(g.half(kMovieSliceRect), 0u);
        EXPECT_EQ(g.half(kMovieSliceRect + 4), units);
        EXPECT_EQ(g.half(kMovieSliceRect + 6), c.height);
        // A line of a column is 12 words in 24 bits and 8 in 16 bits, so a height of 48 gives 576.
        // The height counts as signed: 0xFFF0 is -16 and gives -192, stored as 0xFFFFFF40.
        EXPECT_EQ(g.word(kMovieSliceWords), static_cast<u32>(static_cast<i16>(c.height) * (c.rgb24 != 0 ? 12 : 8)));
        ASSERT_EQ(g.calls_of(kVlcDecode).size(), 1u);
        EXPECT_EQ(g.calls_of(kVlcDecode)[0].a[0], kTurnData);
        // The first frame always goes into buffer 0, in step with the index of 0 checked above, so
        // the loop's first turn feeds it.
        EXPECT_EQ(g.calls_of(kVlcDecode)[0].a[1], kMovieRlBuffer0);
        ASSERT_EQ(g.calls_of(kStreamRelease).size(), 1u);
        EXPECT_EQ(g.calls_of(kStreamRelease)[0].a[0], kTurnData);
        EXPECT_EQ(g.calls_of(kStreamStart)[0].a[0], kMovieStreamMode);
    }
}

TEST(MovieStart, ResumedAtEachCallReturnTheStartIsTheSame)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        // A new rig for each run puts every script back to its first answer and points the doubles
        // at an object that is still alive.
        StartRig rig(g, kStarts[i]);
        EXPECT_EQ(g.call(kMovieStart, {kMovie}, {}, 60), End::Returned);
        std::string left = std::to_string(g.r[2]) + g.bytes(kMovieSliceRect, 16) + g.bytes(kMovieRlIndex, 12) +
                           rig.filter_bytes;
        for (const std::string& at : rig.seek_positions)
            left += at;
        // The counts show whether a resumed run repeated or lost a step of a retry loop or a fade.
        for (u32 callee : {kCdSyncWaitEntry, kCdReset, kCdMix, kStreamTake, kVlcDecode})
            left += " " + std::to_string(g.calls_of(callee).size());
        return left;
    };
    EXPECT_EQ(check_resumes(g,
                            {0x800FD6AC, 0x800FD6BC, 0x800FD6F0, 0x800FD6F8, 0x800FD718, 0x800FD724, 0x800FD734,
                             0x800FD744, 0x800FD74C, 0x800FD768, 0x800FD77C, 0x800FD794, 0x800FD7D0, 0x800FD7E0,
                             0x800FD7F0, 0x800FD808, 0x800FD818, 0x800FD858, 0x800FD860, 0x800FD8EC, 0x800FD8FC},
                            std::size(kStarts), run),
              std::vector<u32>{});
}

// ---- The listed start and the stop ----

TEST(MovieStartListed, LooksTheMovieUpAndSetsItsParameters)
{
    // An entry of the list is four bytes: the movie's number, the skip rule, and the end frame as
    // a little-endian half-word. An end of 0 is stored as 1, as for movie 5. The number is
    // compared whole: 258 has the low byte 2, which is in the list, yet must not be found. The
    // level of 0x1FF shows that its low byte is what is kept.
    struct Case {
        u32 n, level;
        u32 v0;
        bool listed;
        u16 end;
        u8 skip;
    } cases[] = {{3, 127, 0, true, 200, 0}, {5, 0x1FF, 0, true, 1, 1}, {7, 127, 0, true, 9, 0},
                 {6, 127, 0, true, 0xFFFF, 2}, {258, 127, 1, false, 0, 0}, {8, 127, 1, false, 0, 0}};
    GameMachine g;
    // The list: 3 (end 200), 5 (end 0, narrow), 6, 2, 7 (the last entry).
    g.put_bytes(kMovieList, std::string("\x03\x00\xC8\x00" "\x05\x01\x00\x00" "\x06\x02\xFF\xFF"
                                        "\x02\x00\x71\x00" "\x07\x00\x09\x00", 20));
    g.put_bytes(kMovieList + 20, "\x08\x00\x05\x00");  // past the list: never seen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // A result the lookup would not give of itself, so seeing it come back shows that it is
        // the start's own.
        g.record_calls(kMovieStart, 0, 0x33);
        g.put_half(kMovieEndFrame, 0xAAAA);
        g.put_half(kMovieFrameCount, 0xAAAA);
        g.put_bytes(kMovieRgb24, "\xAA");
        g.put_bytes(kMovieSkipNarrow, "\xAA");
        g.forget_calls();
        ASSERT_EQ(g.call(kMovieStartListed, {c.n, c.level}), End::Returned);
        // Checked before the two outcomes part, because the level is stored even when the movie is
        // not in the list.
        EXPECT_EQ(static_cast<u8>(g.bytes(kMovieCdLevel, 1)[0]), c.level & 0xFF);
        if (!c.listed) {
            EXPECT_EQ(g.r[2], 1u);
            EXPECT_TRUE(g.calls_of(kMovieStart).empty());
            EXPECT_EQ(g.half(kMovieEndFrame), 0xAAAAu) << "nothing else changed";
            EXPECT_EQ(g.half(kMovieFrameCount), 0xAAAAu);
            EXPECT_EQ(g.bytes(kMovieSkipNarrow, 1), "\xAA");
            continue;
        }
        EXPECT_EQ(g.r[2], 0x33u) << "the start's result";
        ASSERT_EQ(g.calls_of(kMovieStart).size(), 1u);
        EXPECT_EQ(g.calls_of(kMovieStart)[0].a[0], c.n);
        EXPECT_EQ(g.half(kMovieEndFrame), c.end);
        EXPECT_EQ(g.half(kMovieFrameCount), 1u);
        EXPECT_EQ(g.bytes(kMovieRgb24, 1), "\x01");
        EXPECT_EQ(static_cast<u8>(g.bytes(kMovieSkipNarrow, 1)[0]), c.skip);
    }
}

// Checks the stop against a drive that accepts the pause early, at the last attempt, or never. The
// 10002nd attempt still counts, and after it the routine gives up and carries on with the clean-up
// all the same.
TEST(MovieStop, FadesOutPausesTheDriveAndRemovesTheCallbacks)
{
    struct Case {
        u32 accepted_at;  // the pause's attempt that succeeds (0: none)
        u32 attempts;
    } cases[] = {{1, 1}, {3, 3}, {10002, 10002}, {0, 10002}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accepted_at);
        for (u32 callee : {kCdMix, kMovieOutputCallback, kVsync, kCdSetDmaCallback, kCdSetReadyCallback, kStreamStop})
            g.record_calls(callee);
        g.record_calls(kCdRetryComplete, 0, 0, [&](CPUState* ctx) {
            // The count starts at 1 with the first call, so 0 stands for a drive that never
            // accepts.
            ctx->gpr[2] = g.calls_of(kCdRetryComplete).size() == c.accepted_at ? 1 : 0;
        });
        g.put_bytes(kMovieCdLevel, "\x7F");
        g.put_bytes(kSoundOutputMode, "\0");
        g.forget_calls();
        g.r[16] = 0x1616;
        ASSERT_EQ(g.call(kMovieStop, {}, {}, 600), End::Returned);
        EXPECT_EQ(g.r[16], 0x1616u);
        EXPECT_EQ(g.calls_of(kCdMix).size(), 64u) << "the fade out";
        ASSERT_EQ(g.calls_of(kCdRetryComplete).size(), c.attempts);
        // Command 9 is the drive's pause, sent without parameters or a place for a result. The
        // first and last attempts are compared, not all of up to 10002.
        for (const GameMachine::GuestCall& p : {g.calls_of(kCdRetryComplete).front(), g.calls_of(kCdRetryComplete).back()})
            EXPECT_EQ(std::vector<u32>(p.a, p.a + 3), (std::vector<u32>{9, 0, 0}));
        for (u32 callee : {kMovieOutputCallback, kVsync, kCdSetDmaCallback, kCdSetReadyCallback}) {
            ASSERT_EQ(g.calls_of(callee).size(), 1u);
            EXPECT_EQ(g.calls_of(callee)[0].a[0], 0u);
        }
        EXPECT_EQ(g.calls_of(kStreamStop).size(), 1u);
        EXPECT_EQ(g.m.sequence_of({kMovieOutputCallback, kCdRetryComplete, kVsync, kCdSetDmaCallback, kCdSetReadyCallback,
                                   kStreamStop})
                      .back(),
                  kStreamStop);
        // The order without the pause, whose number of attempts differs from case to case. The
        // stream is stopped last, after the callbacks have been removed.
        const std::vector<u32> order =
            g.m.sequence_of({kMovieOutputCallback, kVsync, kCdSetDmaCallback, kCdSetReadyCallback, kStreamStop});
        EXPECT_EQ(order, (std::vector<u32>{kMovieOutputCallback, kVsync, kCdSetDmaCallback, kCdSetReadyCallback, kStreamStop}));
    }
}

// ---- The players ----

// The doubles a player runs on: the vertical sync ticks the frame counter as the blank's
// callback does; the decode answers 0 until its `ends_at`-th call (0: never); the held
// buttons follow a script of one sample per task sleep.
struct PlayerRig {
    PlayerRig(GameMachine& g, u32 start_result, u32 ends_at, u32 ticks_per_sync = 1) : g(g)
    {
        // Time passes only here: the players measure their limits on the frame counter, so the
        // number of syncs in a turn decides how many turns a limit allows. The flip request is
        // noted as it stands when the sync is called.
        g.record_calls(kVsync, 0, 0, [this, ticks_per_sync](CPUState*) {
            this->g.put_word(kFrameCounter, this->g.word(kFrameCounter) + ticks_per_sync);
            flips.push_back(static_cast<u8>(this->g.bytes(kFlipRequest, 1)[0]));
        });
        g.record_calls(kMovieDecodeFrame, 0, 0, [this, ends_at](CPUState* ctx) {
            ctx->gpr[2] = this->g.calls_of(kMovieDecodeFrame).size() == ends_at ? 1 : 0;
        });
        g.record_calls(kMovieStart, 0, start_result);
        // The real lookup would set the end frame and the skip rule, so its double does. It reads
        // the rig's members when it is called, which lets a test change them after making the rig.
        g.record_calls(kMovieStartListed, 0, start_result, [this](CPUState*) {
            this->g.put_half(kMovieEndFrame, end_frame);
            this->g.put_bytes(kMovieSkipNarrow, std::string(1, static_cast<char>(narrow)));
        });
        g.record_calls(kMovieStop);
        g.record_calls(kMovieScreenClear, 0, 0, [this](CPUState*) {
            // Three bytes for each clear: the 24-bit flag of both display records and the playing
            // flag, as they are at that moment.
            clears.push_back(this->g.bytes(kFrameRecord0 + kMovieDisplay24, 1) + this->g.bytes(kFrameRecord1 + kMovieDisplay24, 1) +
                             this->g.bytes(kMoviePlaying, 1));
        });
        g.record_calls(kTaskSleep, 0, 0, [this](CPUState*) {
            // The sleep in progress counts, so the first one installs the first sample. After the
            // last sample the buttons stay as they were, and with no script none are held.
            const size_t turn = this->g.calls_of(kTaskSleep).size();
            this->g.put_half(kPad1Held, turn <= held.size() ? held[turn - 1] : held.empty() ? 0 : held.back());
        });
        // Sixteen ticks from here the counter passes 0x80000000 and turns negative as a signed
        // number, so a limit computed by comparing signed times would go wrong during the test.
        g.put_word(kFrameCounter, 0x7FFFFFF0);  // the difference is taken modulo 2^32
        // Neither of the two values a player writes, so that the first sync shows whether the
        // request was really cleared before it.
        g.put_bytes(kFlipRequest, "\x05");
        g.put_bytes(kMoviePlaying, "\0");
        g.forget_calls();
    }
    GameMachine& g;
    u16 end_frame = 100;
    u8 narrow = 0;
    std::vector<u16> held;  // after each turn's sleep
    std::vector<u8> flips;
    std::vector<std::string> clears;
};

TEST(StartupMovie, PlaysMovie2UntilItsEndOrTheTimeLimit)
{
    struct Case {
        const char* what;
        u32 start_result, ends_at;
        // The limit must be exceeded, not just reached: 316 turns make 632 ticks and the play goes
        // on, 317 make 634 and it ends.
        u32 turns;
    } cases[] = {
        {"the end at the 5th turn", 0, 5, 5},
        // Two ticks a turn: the limit of 632 is passed when 2 x turns > 632.
        {"frames keep coming: the limit", 0, 0, 317},
        {"the start fails", 1, 0, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRig rig(g, c.start_result, c.ends_at);
        g.put_bytes(kMovieWholeFrame, "\x09");
        // The level is given with a bit above its low byte, which must be dropped.
        ASSERT_EQ(g.call(kStartupMovie, {0x17F}), End::Returned);
        EXPECT_EQ(g.r[2], 0u);
        ASSERT_EQ(g.calls_of(kMovieStart).size(), 1u);
        EXPECT_EQ(g.calls_of(kMovieStart)[0].a[0], 2u);
        EXPECT_EQ(g.half(kMovieFrameCount), 2u);
        EXPECT_EQ(g.half(kMovieEndFrame), 113u);
        EXPECT_EQ(g.bytes(kMovieRgb24, 1), "\x01");
        EXPECT_EQ(g.bytes(kMovieCdLevel, 1), "\x7F") << "the low byte";
        EXPECT_EQ(g.bytes(kMovieWholeFrame, 1), std::string(1, '\0'));
        EXPECT_EQ(g.calls_of(kMovieDecodeFrame).size(), c.turns);
        // Two syncs a turn and none outside the turns, so a failed start waits for nothing.
        EXPECT_EQ(g.calls_of(kVsync).size(), 2 * c.turns);
        // Each turn: a sync with no flip asked, a sync with one, the request cleared after.
        for (size_t i = 0; i < rig.flips.size(); ++i)
            EXPECT_EQ(rig.flips[i], i % 2 == 0 ? 0 : 1) << i;
        EXPECT_EQ(g.bytes(kFlipRequest, 1), std::string(1, '\0')) << "no flip asked at the end";
        // The stop is called once in every case, even when the start has failed, as are the two
        // clears checked next.
        EXPECT_EQ(g.calls_of(kMovieStop).size(), 1u);
        EXPECT_EQ(rig.clears, (std::vector<std::string>{std::string("\x01\x01\0", 3), std::string("\0\0\x01", 3)}))
            << "cleared in 24 bits while marked playing, then restored";
        EXPECT_EQ(g.bytes(kFrameRecord0 + kMovieDisplay24, 1) + g.bytes(kFrameRecord1 + kMovieDisplay24, 1) +
                      g.bytes(kMoviePlaying, 1),
                  std::string(3, '\0'));
        EXPECT_EQ(g.r[29], kStack);
    }
}

// A skip needs a turn on which none of the masked buttons is held, followed by one on which some
// are. What was held before the play counts as the turn before the first.
TEST(MoviePlayWait, SkipsWhenTheMaskedButtonsGoFromNoneToSome)
{
    constexpr u16 kStart = 0x0800, kSelect = 0x0100, kCross = 0x0040, kCircle = 0x0020, kUp = 0x1000, kL2 = 0x0001;
    struct Case {
        const char* what;
        u8 narrow;
        u16 before;             // held when playback begins
        std::vector<u16> held;  // after each turn
        // With Start held from before, turns 1 and 2 see no change, turn 3 sees the release and
        // turn 4 the press. With L2 held, adding Start and letting L2 go never leaves the mask
        // empty; that happens at turn 4, so Select skips at turn 5. Directions are outside the
        // mask, so turns holding only them count as none held.
        u32 turns;              // decodes before the stop
    } cases[] = {
        {"Start pressed at the 3rd turn", 0, 0, {0, 0, kStart}, 3},
        {"Start held from before: released, then pressed", 0, kStart, {kStart, kStart, 0, kStart}, 4},
        {"a second button while one stays held", 0, kL2, {kL2, kL2 | kStart, kStart, 0, kSelect}, 5},
        {"narrow: Select and Circle do not skip, Cross does", 1, 0, {kSelect, kCircle, kSelect | kCircle, kCross}, 4},
        {"narrow: Start skips", 1, 0, {kStart}, 1},
        {"wide: directions never skip", 0, 0, {kUp, kUp, 0, kUp, 0xF000, kCircle}, 6},
        {"wide: L2 skips", 0, 0, {0, kL2}, 2},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The decode never reports the end, so the play must be ended by the buttons; the end
        // frame of 100 puts the time limit far beyond these few turns.
        PlayerRig rig(g, 0, 0);
        rig.narrow = c.narrow;
        rig.held = c.held;
        // The state before the play, which the first sleep then replaces with the script's first
        // sample.
        g.put_half(kPad1Held, c.before);
        ASSERT_EQ(g.call(kMoviePlayWait, {6}), End::Returned);
        EXPECT_EQ(g.r[2], 0u);
        EXPECT_EQ(g.calls_of(kMovieDecodeFrame).size(), c.turns);
        EXPECT_EQ(g.calls_of(kTaskSleep).size(), c.turns);
        for (const GameMachine::GuestCall& sleep : g.calls_of(kTaskSleep))
            EXPECT_EQ(sleep.a[0], 1u);
        ASSERT_EQ(g.calls_of(kMovieStartListed).size(), 1u);
        EXPECT_EQ(g.calls_of(kMovieStartListed)[0].a[0], 6u);
        EXPECT_EQ(g.calls_of(kMovieStartListed)[0].a[1], 127u);
        EXPECT_EQ(g.calls_of(kMovieStop).size(), 1u);
    }
}

// The other three ways a play ends. In each of them the stop, the second clear and the final flip
// must still take place.
TEST(MoviePlayWait, EndsAtTheEndTheTimeLimitOrAFailedStartAndRestores)
{
    struct Case {
        const char* what;
        u32 start_result, ends_at;
        u16 end_frame;
        u32 turns;
    } cases[] = {
        {"the end", 0, 4, 100, 4},
        // One tick a turn, counted after the decode: the limit (1 + 45) x 4 = 184 is passed at
        // the turn that finds 185 ticks gone.
        {"the limit of an end frame of 1", 0, 0, 1, 186},
        {"not listed, or the start fails", 1, 0, 100, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRig rig(g, c.start_result, c.ends_at);
        rig.end_frame = c.end_frame;
        g.put_half(kPad1Held, 0);
        // Any value but 0, to show that the player itself puts playback in per-column mode.
        g.put_bytes(kMovieWholeFrame, "\x09");
        ASSERT_EQ(g.call(kMoviePlayWait, {3}, {}, 60), End::Returned);
        EXPECT_EQ(g.r[2], 0u);
        EXPECT_EQ(g.calls_of(kMovieDecodeFrame).size(), c.turns);
        EXPECT_EQ(g.bytes(kMovieWholeFrame, 1), std::string(1, '\0'));
        EXPECT_EQ(g.calls_of(kMovieStop).size(), 1u);
        EXPECT_EQ(rig.clears, (std::vector<std::string>{std::string("\x01\x01\0", 3), std::string("\0\0\x01", 3)}));
        // One flip asked at the very end, after the clear; the request cleared after it.
        ASSERT_FALSE(rig.flips.empty());
        EXPECT_EQ(rig.flips.back(), 1);
        // No sync before the last may find a flip asked for; the loop stops one short because the
        // last one must.
        for (size_t i = 0; i + 1 < rig.flips.size(); ++i)
            EXPECT_EQ(rig.flips[i], 0) << i;
        EXPECT_EQ(g.bytes(kFlipRequest, 1), std::string(1, '\0'));
        EXPECT_EQ(g.bytes(kMoviePlaying, 1), std::string(1, '\0'));
        EXPECT_EQ(g.r[29], kStack);
    }
}

// Case 0 is the start-up movie, ended by the decode at its 4th turn; case 1 is the listed play,
// ended by Start in the 2nd sample. The argument differs in kind: a level for the first, a movie's
// number for the second.
TEST(MoviePlayers, ResumedAtTheirCallReturnsThePlayIsTheSame)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        PlayerRig rig(g, 0, i == 0 ? 4 : 0);
        rig.held = {0, 0x0800};
        g.put_half(kPad1Held, 0);
        EXPECT_EQ(g.call(i == 0 ? kStartupMovie : kMoviePlayWait, {i == 0 ? 127u : 3u}), End::Returned);
        // The flip requests go in as raw bytes, one for each sync, so a resumed play that adds or
        // loses a sync gives a different string even when the number of turns agrees.
        std::string left = std::to_string(g.calls_of(kMovieDecodeFrame).size()) + std::string(rig.flips.begin(), rig.flips.end());
        for (const std::string& c : rig.clears)
            left += c;
        return left + g.bytes(kMoviePlaying, 1) + g.bytes(kFlipRequest, 1) + g.bytes(kMovieEndFrame, 2);
    };
    EXPECT_EQ(check_resumes(g,
                            {0x800FD338, 0x800FD378, 0x800FD3B8, 0x800FD3C8, 0x800FD3D4, 0x800FD40C, 0x800FD420,
                             0x800FD474, 0x800FD49C, 0x800FD4F8, 0x800FD530, 0x800FD538, 0x800FD56C, 0x800FD580,
                             0x800FD590},
                            2, run),
              std::vector<u32>{});
}

} // namespace
