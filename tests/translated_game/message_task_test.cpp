// The message task's start (slot 2 killed only while a window is shown, then armed with the
// task) and the scroll's end (the frames counted down, then the rows moved up, the emptied
// rows ended, the cursor moved back), against grids worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/message_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::message;
using namespace game;

constexpr u32 kV0 = 2;

TEST(MessageTaskStart, KillsSlotTwoOnlyWhileAWindowIsShownThenArmsIt)
{
    struct Case {
        u8 active;
        u32 number;
        bool kills;
    };
    const Case cases[] = {{0, 19, false}, {1, 20, true}, {0x81, 26, true}, {7, 0x121, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.active));
        GameMachine g;
        g.record_calls(kTaskKill);
        g.record_calls(kTaskStart);
        put_field(g, kWindowShown, c.active);
        ASSERT_EQ(g.call(kMessageTaskStart, {c.number}), End::Returned);
        const auto& kills = g.calls_of(kTaskKill);
        ASSERT_EQ(kills.size(), c.kills ? 1u : 0u);
        if (c.kills) {
            EXPECT_EQ(kills[0].a[0], kMessageSlot);
        }
        const auto& starts = g.calls_of(kTaskStart);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].a[0], kMessageSlot);
        EXPECT_EQ(starts[0].a[1], kMessageTask);
        EXPECT_EQ(field(g, kWindowNumber), c.number & 0xFF);
        EXPECT_EQ(field(g, kWindowShown), c.active);  // the task's set-up writes it, not the start
    }
}

// Row r's cells hold 0x100 r + column, so every moved cell names where it came from.
std::string numbered_grid()
{
    std::string grid;
    for (u32 row = 0; row < kTextLines; ++row)
        for (u32 column = 0; column < kTextCells; ++column)
            grid += le16(static_cast<u16>(0x100 * row + column + 1));
    return grid;
}

TEST(MessageScrollShift, MovesRowsUpWhenItsFramesRunOut)
{
    struct Case {
        u8 frames, lines, row;
        u32 result;
        u8 end_frames, end_row;
    };
    const Case cases[] = {
        {4, 1, 3, 3, 3, 3},   // frames left: nothing moves
        {1, 1, 3, 0, 0, 2},   // one row
        {1, 2, 1, 0, 0, 0},   // two rows with the cursor in row 1: row 0
        {1, 2, 5, 0, 0, 3},
        {0, 1, 2, 3, 255, 2}, // a countdown of 0 wraps and goes on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " " + std::to_string(c.lines) + " " + std::to_string(c.row));
        GameMachine g;
        const std::string before = numbered_grid();
        g.put_bytes(kTextGrid, before + le16(0x7777));
        std::string window(24, static_cast<char>(0x44));
        window[kWindowScrollFrames] = static_cast<char>(c.frames);
        window[kWindowScrollOn] = static_cast<char>(c.lines);
        window[kWindowScroll] = static_cast<char>(-6);
        window[kWindowColumn] = 9;
        window[kWindowRow] = static_cast<char>(c.row);
        g.put_bytes(kMessageWindow, window);
        ASSERT_EQ(g.call(kMessageScrollShift, {kMessageWindow}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(field(g, kWindowScrollFrames), c.end_frames);
        EXPECT_EQ(field(g, kWindowRow), c.end_row);
        std::string expected = before;
        if (c.result == 0) {
            const u32 n = c.lines;
            for (u32 row = 0; row + n < kScrolledRows; ++row)
                expected.replace(40 * row, 40, before.substr(40 * (row + n), 40));
            for (u32 row = kScrolledRows - n; row < kScrolledRows; ++row)
                expected.replace(40 * row, 2, le16(0));
            EXPECT_EQ(field(g, kWindowColumn), 0);
            EXPECT_EQ(field(g, kWindowScrollOn), 0);
            EXPECT_EQ(field(g, kWindowScroll), 0);
        } else {
            EXPECT_EQ(field(g, kWindowColumn), 9);
            EXPECT_EQ(field(g, kWindowScrollOn), c.lines);
        }
        EXPECT_EQ(g.bytes(kTextGrid, kTextGridBytes), expected);
        EXPECT_EQ(g.half(kTextGrid + kTextGridBytes), 0x7777);
    }
}

TEST(MessageScrollShift, ARowCountPastTheScrolledRowsStaysInTheGrid)
{
    GameMachine g;
    const std::string before = numbered_grid();
    g.put_bytes(kTextGrid - 2, le16(0x6666) + before + le16(0x7777));
    std::string window(24, '\0');
    window[kWindowScrollFrames] = 1;
    window[kWindowScrollOn] = static_cast<char>(200);
    window[kWindowRow] = 4;
    g.put_bytes(kMessageWindow, window);
    ASSERT_EQ(g.call(kMessageScrollShift, {kMessageWindow}), End::Returned);
    // no copy; rows 0-5 ended; nothing written outside the grid
    std::string expected = before;
    for (u32 row = 0; row < kScrolledRows; ++row)
        expected.replace(40 * row, 2, le16(0));
    EXPECT_EQ(g.bytes(kTextGrid, kTextGridBytes), expected);
    EXPECT_EQ(g.half(kTextGrid - 2), 0x6666);
    EXPECT_EQ(g.half(kTextGrid + kTextGridBytes), 0x7777);
    EXPECT_EQ(field(g, kWindowRow), (4 - 200) & 0xFF);  // positive as a signed byte: kept
}

// The scroll's two loops in guest cycles, loads untimed: the frames' count and test (7, one
// load), the return while frames are left (22); the scroll's start (11, two loads), a cell
// moved up (6, one load) for each of the (6 - n) rows' 20 cells, the emptied rows' test (3), a
// pass (4) for each of rows 6 - n to 5 (storing nothing for a row below 0), the fields cleared
// (3) and the return (22).
TEST(MessageScrollShift, ItsCopyAndClearPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (u32 n : {0u, 1u, 2u, 5u, 6u, 9u}) {
        for (u8 frames : {1, 3}) {
            SCOPED_TRACE(testing::Message() << n << " rows, frames " << int{frames});
            for (int warm = 0; warm < 2; ++warm) {
                g.put_bytes(kTextGrid, numbered_grid());
                std::string window(24, '\0');
                window[kWindowScrollFrames] = static_cast<char>(frames);
                window[kWindowScrollOn] = static_cast<char>(n);
                window[kWindowRow] = 7;
                g.put_bytes(kMessageWindow, window);
                ASSERT_EQ(g.call(kMessageScrollShift, {kMessageWindow}), End::Returned);
            }
            u64 want = 7 - 1;
            if (frames == 1) {
                const u32 kept = n < kScrolledRows ? kScrolledRows - n : 0;
                const u32 emptied = n; // rows 6 - n to 5, a pass each (none stored below row 0)
                want += (11 - 2) + kept * kTextCells * (6 - 1) + 3 + emptied * 4 + 3;
            }
            EXPECT_EQ(g.cycles(), want + 22);
            EXPECT_EQ(g.r[kV0], frames == 1 ? 0u : 3u);
        }
    }
}

// The task's printing loop in guest cycles, the grid's clear, the text step (printing twice or
// three times, then the end), the sleep and the exit stood in (at no cost), no button held,
// loads untimed: the set-up (0x80103830 to 0x80103918, five loads: the number, the offset's two
// bytes, the frame's centre); a frame whose countdown runs on: the step test (2), the countdown
// (6, one load), the held test (6, one load), the end test (3), the sleep (2 + 2); a frame whose
// countdown runs out also reloads it and steps (4, one load, then 1); the ended frame goes from
// the end test to the last clear (3), the hidden window and the exit (2), the end (5, three
// loads). The countdown is the start delay, 4.
TEST(MessageTask, ItsPrintingPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    std::vector<u32> steps;
    size_t stepped = 0;
    g.record_calls(kMessageLinesClear);
    g.record_calls(kTaskSleep);
    g.record_calls(kTaskExit);
    g.record_calls(kMessageTextStep, 0, 0, [&](CPUState* c) { c->gpr[kV0] = steps[stepped++]; });
    for (u32 printing : {0u, 2u, 3u}) {
        SCOPED_TRACE(printing);
        steps.assign(printing, kStepPrinting);
        steps.push_back(kStepEnded);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            stepped = 0;
            g.put_half(kPad1Held, 0);
            g.put_bytes(kMessageWindow + kWindowNumber, std::string(1, '\x03'));
            g.put_bytes(kMessageTable + 6, std::string{0x10, 0x01});
            ASSERT_EQ(g.call(kMessageTask), End::Returned);
        }
        const u64 running = 2 + (6 - 1) + (6 - 1) + 3 + 2 + 2;
        const u64 stepping = running + (4 - 1) + 1;
        const u64 ended = 2 + (6 - 1) + (4 - 1) + 1 + (6 - 1) + 3 + 3 + 2 + (5 - 3);
        EXPECT_EQ(g.cycles(), instructions_of({{kMessageTask, kMessageTaskLoop}}) - 5 +
                                  printing * (stepping + (kMessageStartDelay - 1) * running) + ended);
        EXPECT_EQ(g.calls_of(kTaskSleep).size(), printing * kMessageStartDelay);
        EXPECT_EQ(g.calls_of(kMessageTextStep).size(), printing + 1);
        for (const auto& call : g.calls_of(kMessageTextStep))
            EXPECT_EQ(call.a[0], kMessageWindow);
        EXPECT_EQ(g.calls_of(kMessageLinesClear).size(), 2u);
        EXPECT_EQ(g.word(kMessageWindow + kWindowText), kMessageTable + 0x0110);
        EXPECT_EQ(field(g, kWindowShown), 0);
    }
}

TEST(MessageTaskStart, ResumesAtItsCallReturns)
{
    GameMachine g;
    g.record_calls(kTaskKill);
    g.record_calls(kTaskStart);
    const auto run = [&](size_t) {
        g.forget_calls();
        put_field(g, kWindowShown, 1);
        EXPECT_EQ(g.call(kMessageTaskStart, {33}), End::Returned);
        return g.bytes(kMessageWindow, 24) + le32(static_cast<u32>(g.calls_of(kTaskStart).size())) +
               le32(static_cast<u32>(g.calls_of(kTaskKill).size()));
    };
    EXPECT_TRUE(check_resumes(g, {0x80103804, 0x80103818}, 1, run).empty());
}

} // namespace
