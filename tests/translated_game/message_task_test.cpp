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
