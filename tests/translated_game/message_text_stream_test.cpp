// The message text stream: a stream holding every glyph and control code stepped call by
// call against the grid and window fields worked out by hand, the edges of the step (the
// 21st glyph, the sixth new line, the last cell of the grid, an operand that is no
// command), the prompt blink's phases, the cycles of a plain glyph and the call returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/message_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::message;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kText = 0x800A0100;
// The window as a message starts it, on a grid of non-zero cells (so every store shows).
void open_window(GameMachine& g, const std::string& bytes)
{
    g.put_bytes(kTextGrid, std::string(kTextGridBytes + 4, static_cast<char>(0x55)));
    g.put_bytes(kText, bytes);
    std::string window(24, '\0');
    window.replace(kWindowText, 4, le32(kText));
    window[kWindowShown] = 1;
    window[kWindowDelay] = 4;
    window[kWindowCountdown] = 1;
    window[kWindowClut] = 12;
    g.put_bytes(kMessageWindow, window);
    g.put_half(kPad1Held, 0);
}

struct CellIs {
    u32 row, column;
    u16 value;
};

struct Step {
    u32 result;
    u32 consumed;                 // stream bytes the step moves `text` on by
    std::vector<CellIs> cells;    // after the step
    u8 column, row;
};

TEST(MessageTextStream, EveryCodeStepByStep)
{
    GameMachine g(message_image());
    g.record_calls(kSfxPlay);
    // Row 2 holds 'a' 'b', an end mark and more text before the locate cuts it at column 5.
    const std::string text =
        stream({'H', 'I',                    // two glyphs
           255, 0x11, 5, 255, 0x10, 9,  // colour 5, pause 9, then the glyph in the same step
           'J', 255, 0x00, 'K',         // backspace at column 3, K over J
           252, 'L',                    // page on: a large L
           0,                           // with the page on, a glyph 0x100
           253, 0,                      // page off, new line
           255, 0x07, 255, 0x15, 1, 'M',  // filler at (1,0), click 58, M
           254,                          // prompt
           255, 0x20, 25, 2, 255, 0x14, 1, 255, 0x14, 7, 255, 0x12, 3, 'N',  // locate (5,2), signals, speed
           255, 0x02,                    // scroll two rows
           255, 0x30, 255, 0x06});       // no command, then the end
    open_window(g, text);
    g.put_bytes(cell(2, 0), le16('a') + le16('b') + le16(0) + le16('x') + le16('y') + le16('z') + le16('w'));

    const Step steps[] = {
        {0, 1, {{0, 0, 'H'}, {0, 1, 0}}, 1, 0},
        {0, 1, {{0, 1, 'I'}, {0, 2, 0}}, 2, 0},
        {0, 7, {{0, 2, 'J'}, {0, 3, 0}}, 3, 0},
        {0, 3, {{0, 2, 'K'}, {0, 3, 0}}, 3, 0},
        {0, 2, {{0, 3, 0x100 | 'L'}, {0, 4, 0}}, 4, 0},
        {0, 1, {{0, 4, 0x100}, {0, 5, 0}}, 5, 0},
        {0, 8, {{1, 0, kFillerGlyph}, {1, 1, 'M'}, {1, 2, 0}}, 2, 1},
        {2, 1, {{1, 2, 0}}, 2, 1},
        {0, 14, {{2, 0, 'a'}, {2, 1, 'b'}, {2, 2, kFillerGlyph}, {2, 3, kFillerGlyph}, {2, 4, kFillerGlyph}, {2, 5, 'N'}, {2, 6, 0}},
         6, 2},
        {3, 2, {}, 6, 2},
        {1, 4, {}, 6, 6},
    };
    u32 at = kText;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        ASSERT_EQ(g.call(kMessageTextStep, {kMessageWindow}), End::Returned);
        const Step& step = steps[i];
        EXPECT_EQ(g.r[kV0], step.result);
        at += step.consumed;
        EXPECT_EQ(g.word(kMessageWindow + kWindowText), at);
        for (const CellIs& c : step.cells)
            EXPECT_EQ(g.half(cell(c.row, c.column)), c.value) << "row " << c.row << " column " << c.column;
        EXPECT_EQ(field(g, kWindowColumn), step.column);
        EXPECT_EQ(field(g, kWindowRow), step.row);
        if (i == 2) {
            EXPECT_EQ(field(g, kWindowClut), 5);
            EXPECT_EQ(field(g, kWindowCountdown), 9);
        }
        if (i == 4) {
            EXPECT_EQ(field(g, kWindowPage), 1);
        }
        if (i == 6) {
            EXPECT_EQ(field(g, kWindowPage), 0);
            EXPECT_EQ(field(g, kWindowClick), 58);
        }
        if (i == 7) {
            EXPECT_EQ(field(g, kWindowBlink), 0x80);
            EXPECT_EQ(field(g, kWindowBlinkTimer), kBlinkLengths[0]);
        }
        if (i == 8) {
            EXPECT_EQ(field(g, kWindowShown), 7);
            EXPECT_EQ(field(g, kWindowDelay), 3);
            EXPECT_EQ(field(g, kWindowCountdown), 3);
        }
        if (i == 9) {
            EXPECT_EQ(field(g, kWindowScrollFrames), 8);
            EXPECT_EQ(field(g, kWindowScrollStep), 0xFE);
            EXPECT_EQ(field(g, kWindowScrollOn), 2);
        }
    }
    // The click sounded for M and N (it was 0 before); the cells behind the last ones
    // written were left as they were.
    const auto& clicks = g.calls_of(kSfxPlay);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].a[0], 58u);
    EXPECT_EQ(clicks[1].a[0], 58u);
    EXPECT_EQ(g.half(cell(0, 6)), kPrefill);
    EXPECT_EQ(g.half(cell(2, 7)), kPrefill);
}

// The step's edges, each from the window as a message starts it.
struct Edge {
    const char* name;
    std::string stream;
    u8 column, row;        // the cursor before the call
    u16 held;              // pad1_held
    u32 calls;             // steps made
    u32 result;            // of the last
    u8 end_column, end_row;
    std::vector<CellIs> cells;
    u32 clicks;
};

TEST(MessageTextStream, StepEdges)
{
    const Edge edges[] = {
        {"21st glyph of a row", stream({'Q', 'R'}), 19, 0, 0, 2, 0, 1, 0, {{0, 19, 'Q'}, {1, 0, 0}, {0, 0, 'R'}, {0, 1, 0}}, 0},
        {"sixth new line ends", stream({0, 0, 0, 0, 0, 0, 'Z'}), 4, 0, 0, 1, 1, 0, 6, {{0, 4, kPrefill}}, 0},
        {"fifth new line goes on", stream({0, 0, 0, 0, 0, 'Z'}), 0, 0, 0, 1, 0, 1, 5, {{5, 0, 'Z'}}, 0},
        {"last cell of the grid", stream({'E'}), 19, 9, 0, 1, 0, 0, 9, {{9, 19, 'E'}}, 0},
        {"no command occupies a byte", stream({255, 0x30, 'P'}), 0, 0, 0, 1, 0, 1, 0, {{0, 0, 'P'}}, 0},
        {"held face button keeps the click off", stream({255, 0x15, 3, 'S'}), 0, 0, 0x0040, 1, 0, 1, 0, {{0, 0, 'S'}}, 0},
        {"click plays with other buttons held", stream({255, 0x15, 3, 'S'}), 0, 0, 0x0800, 1, 0, 1, 0, {{0, 0, 'S'}}, 1},
        {"clear keeps the cursor", stream({255, 0x05, 'C'}), 7, 3, 0, 1, 0, 8, 3,
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 7, 'C'}, {4, 0, 0}, {9, 0, 0}, {9, 1, kPrefill}}, 0},
        {"backspace at column 0", stream({255, 0x00, 'B'}), 0, 1, 0, 1, 0, 1, 1, {{1, 0, 'B'}, {1, 1, 0}}, 0},
        {"filler wraps the column", stream({255, 0x07, 'F'}), 19, 4, 0, 1, 0, 1, 4, {{4, 19, kFillerGlyph}, {4, 0, 'F'}, {4, 1, 0}, {5, 0, kPrefill}}, 0},
        {"locate past the grid writes nothing", stream({255, 0x20, 1, 10, 255, 0x06}), 3, 3, 0, 1, 1, 1, 6, {}, 0},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        GameMachine g(message_image());
        g.record_calls(kSfxPlay);
        open_window(g, e.stream);
        put_field(g, kWindowColumn, e.column);
        put_field(g, kWindowRow, e.row);
        g.put_half(kPad1Held, e.held);
        for (u32 n = 0; n < e.calls; ++n)
            ASSERT_EQ(g.call(kMessageTextStep, {kMessageWindow}), End::Returned);
        EXPECT_EQ(g.r[kV0], e.result);
        EXPECT_EQ(field(g, kWindowColumn), e.end_column);
        EXPECT_EQ(field(g, kWindowRow), e.end_row);
        for (const CellIs& c : e.cells)
            EXPECT_EQ(g.half(cell(c.row, c.column)), c.value) << "row " << c.row << " column " << c.column;
        EXPECT_EQ(g.calls_of(kSfxPlay).size(), e.clicks);
        if (e.clicks != 0) {
            EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], kClicks[3]);
        }
        // nothing past the grid's 400 bytes
        EXPECT_EQ(g.half(kTextGrid + kTextGridBytes), kPrefill);
        EXPECT_EQ(g.half(kTextGrid + kTextGridBytes + 2), kPrefill);
    }
}

TEST(MessageTextStream, PromptBlinkPhases)
{
    struct Case {
        u8 blink, timer, column;
        u8 end_blink, end_timer;
        u16 at_cursor, after, beyond;  // the cursor's cell and the two after it, after the call
    };
    constexpr u32 kRow = 3;
    const Case cases[] = {
        // the visible phase clears the next cell through the writer, whose own end mark
        // lands one further
        {0x80, 16, 3, 0x80, 15, kPromptGlyph, 0, 0},         // visible phase goes on
        {0x80, 0, 3, 0x01, 15, 0, 0, kPrefill},              // phase 0 over: hidden phase 1 of 16 frames
        {0x83, 0, 3, 0x04, 4, 0, 0, kPrefill},               // hidden phase 4 of 5 frames
        {0x07, 0, 3, 0x80, 15, kPromptGlyph, 0, 0},          // phase 7 over: back to visible phase 0
        {0x00, 1, 3, 0x00, 0, 0, 0, kPrefill},               // as after a press: erased, no toggle
        {0x80, 5, 19, 0x80, 4, kPromptGlyph, 0, kPrefill},   // last column: the next row's first cell ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blink) + " " + std::to_string(c.timer) + " " + std::to_string(c.column));
        GameMachine g(message_image());
        open_window(g, "");
        put_field(g, kWindowBlink, c.blink);
        put_field(g, kWindowBlinkTimer, c.timer);
        put_field(g, kWindowColumn, c.column);
        put_field(g, kWindowRow, kRow);
        ASSERT_EQ(g.call(kMessagePromptStep, {kMessageWindow}), End::Returned);
        EXPECT_EQ(field(g, kWindowBlink), c.end_blink);
        EXPECT_EQ(field(g, kWindowBlinkTimer), c.end_timer);
        EXPECT_EQ(field(g, kWindowColumn), c.column);
        EXPECT_EQ(g.half(cell(kRow, c.column)), c.at_cursor);
        EXPECT_EQ(g.half(cell(kRow, c.column) + 2), c.after);
        EXPECT_EQ(g.half(cell(kRow, c.column) + 4), c.beyond);
    }
}

TEST(MessageTextStream, LinesClearEmptiesEveryRow)
{
    GameMachine g(message_image());
    open_window(g, "");
    ASSERT_EQ(g.call(kMessageLinesClear), End::Returned);
    for (u32 row = 0; row < kTextLines; ++row) {
        EXPECT_EQ(g.half(cell(row, 0)), 0) << row;
        EXPECT_EQ(g.half(cell(row, 1)), kPrefill) << row;
    }
    EXPECT_EQ(g.half(kTextGrid + kTextGridBytes), kPrefill);
}

// A plain glyph without a click: the blocks from the entry through the glyph's way to the
// common exit, and the writer, less their loads.
TEST(MessageTextStream, PlainGlyphCycles)
{
    GameMachine g(message_image());
    open_window(g, stream({'A', 'B'}));
    ASSERT_EQ(g.call(kMessageTextStep, {kMessageWindow}), End::Returned);
    g.time_loads(false);
    ASSERT_EQ(g.call(kMessageTextStep, {kMessageWindow}), End::Returned);
    const u64 step = instructions_of({{kMessageTextStep, 0x80103B5C}, {0x80103B64, 0x80103B98}, {0x80103CF4, kMessagePutGlyph}});
    const u64 writer = 19;
    const u64 loads = 2 + 1 + 2 + 1 + 1 + 5 + 2;
    EXPECT_EQ(g.cycles(), step + writer - loads);
}

// The call returns: an interrupt at each one leaves what the run without it left.
TEST(MessageTextStream, ResumesAtCallReturns)
{
    GameMachine g(message_image());
    g.record_calls(kSfxPlay);
    const std::string text = stream({255, 0x15, 1, 'A', 255, 0x00, 255, 0x05, 'B'});
    const auto run = [&](size_t) {
        open_window(g, text);
        put_field(g, kWindowColumn, 4);
        put_field(g, kWindowBlink, 0x80);
        put_field(g, kWindowBlinkTimer, 3);
        std::string left;
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(g.call(kMessageTextStep, {kMessageWindow}), End::Returned);
            left += le32(g.r[kV0]);
        }
        EXPECT_EQ(g.call(kMessagePromptStep, {kMessageWindow}), End::Returned);
        return left + g.bytes(kMessageWindow, 24) + g.bytes(kTextGrid, kTextGridBytes);
    };
    const std::vector<u32> missed =
        check_resumes(g, {0x80103B64, 0x80103B78, 0x80103CB0, 0x80103F2C, 0x80104004, 0x80103A98, 0x80103ABC, 0x80103ADC}, 1, run);
    EXPECT_TRUE(missed.empty());
}

} // namespace
