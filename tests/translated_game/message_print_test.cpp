// The immediate printer: messages laid into the grid whole (short rows, the large-glyph flag
// and its reset at each row, a full row followed by an end, prompt marks), the window it
// opens, the prompt blink at the marked position with the cursor kept, and the close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/message_fixtures.h"
#include "translated_game/game_mode_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::message;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kTable = 0x800A4000;  // any table base the caller gives
constexpr u32 kMessage = 7;
constexpr u32 kOffset = 0x0312;      // the message's offset: both bytes matter

// The grid as the printer must leave it: each row's glyphs then an end mark; an empty row
// is an end mark in its first cell; cells after an end mark keep what they held.
std::string expected_grid(const std::vector<std::vector<u16>>& rows)
{
    std::string grid;
    for (u32 row = 0; row < kTextLines; ++row) {
        const std::vector<u16> none;
        const std::vector<u16>& glyphs = row < rows.size() ? rows[row] : none;
        for (u32 column = 0; column < kTextCells; ++column) {
            if (column < glyphs.size())
                grid += le16(glyphs[column]);
            else if (column == glyphs.size())
                grid += le16(0);
            else
                grid += le16(kPrefill);
        }
    }
    return grid;
}

// Lays the message at the table's entry kMessage, the rest of the text area zero.
void put_message(GameMachine& g, const std::string& text)
{
    g.put_bytes(kTable, std::string(kOffset + 64, '\0'));
    g.put_bytes(kTable + 2 * kMessage, le16(kOffset));
    g.put_bytes(kTable + kOffset, text);
    g.put_bytes(kTextGrid, std::string(kTextGridBytes + 4, static_cast<char>(0x55)));
    g.put_bytes(kMessageWindow, std::string(24, static_cast<char>(0x33)));
    g.put_bytes(kMessageFrame, std::string(1, '\1'));
}

std::vector<u16> run_of(u16 first, u32 count)
{
    std::vector<u16> out;
    for (u32 i = 0; i < count; ++i)
        out.push_back(static_cast<u16>(first + i));
    return out;
}

struct Layout {
    const char* name;
    std::string text;
    std::vector<std::vector<u16>> rows;
    u32 result;
    u8 prompt_column, prompt_row;  // when result is 1
};

TEST(MessagePrint, LaysOutTenRows)
{
    std::string full;
    for (int i = 0; i < 20; ++i)
        full += static_cast<char>('a' + i);
    // 19 glyphs, the flag on and a large 20th: the next row's C is small again
    const std::string flag_at_end = std::string(19, 'a') + stream({252, 'b', 'C', 0});
    std::vector<u16> nineteen_and_large(19, 'a');
    nineteen_and_large.push_back(0x100 | 'b');
    const Layout layouts[] = {
        // each row past the text's end reads one zero byte
        {"short rows", stream({'A', 'B', 0, 'C', 'D', 0}), {{'A', 'B'}, {'C', 'D'}}, 0, 0, 0},
        {"large glyphs: 0 and 254 are glyphs while the flag is on",
         stream({'X', 252, 'Y', 0, 254, 252, 0, 'Z', 0}), {{'X', 0x100 | 'Y', 0x100, 0x1FE}, {'Z'}}, 0, 0, 0},
        {"a full row, then its 0 an empty row", full + stream({0, 'Q', 0}), {run_of('a', 20), {}, {'Q'}}, 0, 0, 0},
        {"the flag starts off in every row", flag_at_end, {nineteen_and_large, {'C'}}, 0, 0, 0},
        {"the last prompt mark is kept", stream({'A', 'B', 254, 'C', 0, 'D', 254, 0}), {{'A', 'B', 'C'}, {'D'}}, 1, 1, 1},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        GameMachine g(message_image());
        put_message(g, l.text);
        ASSERT_EQ(g.call(kMessagePrint, {kTable, 0x100 | kMessage, 13, 0xFFE8}, {61}), End::Returned);
        EXPECT_EQ(g.r[kV0], l.result);
        EXPECT_EQ(g.bytes(kTextGrid, kTextGridBytes), expected_grid(l.rows));
        EXPECT_EQ(g.half(kTextGrid + kTextGridBytes), kPrefill);
        // the window: opened at the origin and colour, the text pointer at the message
        EXPECT_EQ(g.word(kMessageWindow + kWindowText), kTable + kOffset);
        EXPECT_EQ(field(g, kWindowShown), 1);
        EXPECT_EQ(field(g, kWindowNumber), kMessage);
        EXPECT_EQ(field(g, kWindowClut), 13);
        EXPECT_EQ(g.half(kMessageWindow + kWindowX), 0xFFE8);
        EXPECT_EQ(g.half(kMessageWindow + kWindowY), 61);
        EXPECT_EQ(field(g, kWindowScrollOn), 0);
        EXPECT_EQ(field(g, kWindowScroll), 0);
        EXPECT_EQ(field(g, kWindowRow), kTextLines);
        EXPECT_EQ(g.bytes(kMessageFrame, 1), std::string(1, '\0'));
        if (l.result == 1) {
            EXPECT_EQ(field(g, kWindowScrollFrames), l.prompt_column);
            EXPECT_EQ(field(g, kWindowScrollStep), l.prompt_row);
            EXPECT_EQ(field(g, kWindowBlink), 0x80);
            EXPECT_EQ(field(g, kWindowBlinkTimer), kBlinkLengths[0]);
        } else {
            EXPECT_EQ(field(g, kWindowBlink), 0x33);
        }
    }
}

// The row and glyph loops in guest cycles, the grid's clear and the glyph stood in (at no
// cost), loads untimed, worked out by walking the text as the printer does: the window opened
// and the clear's call (0x80104544 to 0x801045AC, three loads: the offset's two bytes, y), the
// text start (4, one load); a row: the row test (3, one load), the row's start and first code
// (6, one load), and for an empty row nothing more; each code then: the toggle's test (3) and
// the toggle (2), or the mark's test (3), the glyph's call (4) and the column's step (3, one
// load); the cells' test (3, one load); unless the row is full the next code (4, one load) and,
// unless it ends the row (0 with the flag off), the branch back (2); the row's step (5, one
// load); the end after the last row's test (28, five loads).
u64 print_cycles(const std::string& text)
{
    u64 n = instructions_of({{kMessagePrint, 0x801045AC}}) - 3 + (4 - 1);
    size_t at = 0;
    const auto next = [&] { return at < text.size() ? static_cast<u8>(text[at++]) : u8{0}; };
    for (u32 row = 0; row < kTextLines; ++row) {
        n += (3 - 1) + (6 - 1);
        bool flag = false;
        u32 column = 0;
        u8 code = next();
        if (code != 0) {
            for (;;) {
                if (code == kPrintPageToggle) {
                    flag = !flag;
                    n += 3 + 2;
                } else {
                    n += 3 + 3 + 4 + (3 - 1);
                    ++column;
                }
                n += 3 - 1;
                if (column >= kTextCells)
                    break;
                code = next();
                n += 4 - 1;
                if (code == 0 && !flag)
                    break;
                n += 2;
            }
        }
        n += 5 - 1;
    }
    return n + (3 - 1) + (28 - 5);
}

TEST(MessagePrint, ItsRowAndGlyphPassesCostTheirBlocks)
{
    std::string full;
    for (int i = 0; i < 20; ++i)
        full += static_cast<char>('a' + i);
    const std::string texts[] = {
        std::string(10, '\0'),
        stream({'A', 'B', 'C', 0}),
        stream({'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0, 'F', 0, 'G', 0, 'H', 0, 'I', 0, 'J', 0}),
        stream({252, 'A', 252, 0, 'B', 'C', 0}),
        full + stream({0, 'Q', 0}),
        stream({252, 'Z', 0}),
    };
    GameMachine g(message_image());
    g.time_loads(false);
    g.record_calls(kMessageLinesClear);
    g.record_calls(kMessagePutGlyph);
    for (const std::string& t : texts) {
        SCOPED_TRACE(testing::PrintToString(t));
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            put_message(g, t);
            ASSERT_EQ(g.call(kMessagePrint, {kTable, kMessage, 13, 20}, {30}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), print_cycles(t));
        for (const auto& call : g.calls_of(kMessagePutGlyph))
            EXPECT_EQ(call.a[0], kMessageWindow);
        EXPECT_EQ(g.r[kV0], 0u);
    }
}

TEST(MessagePrint, PromptBlinksAtTheMarkWithTheCursorKept)
{
    GameMachine g(message_image());
    put_message(g, stream({'A', 'B', 254, 'C', 0, 'D', 254, 0}));
    ASSERT_EQ(g.call(kMessagePrint, {kTable, kMessage, 12, 92}, {32}), End::Returned);
    const u8 column = field(g, kWindowColumn);
    ASSERT_EQ(g.call(kMessagePrintPromptStep), End::Returned);
    EXPECT_EQ(g.half(cell(1, 1)), kPromptGlyph);
    EXPECT_EQ(g.half(cell(1, 2)), 0);
    EXPECT_EQ(g.half(cell(0, 2)), 'C');  // the first mark's position is not used
    EXPECT_EQ(field(g, kWindowColumn), column);
    EXPECT_EQ(field(g, kWindowRow), kTextLines);
    EXPECT_EQ(field(g, kWindowBlinkTimer), kBlinkLengths[0] - 1);
    // a close hides the window and the frame and readies the blink to erase; the grid stays
    g.put_bytes(kMessageFrame, std::string(1, '\1'));
    const std::string grid = g.bytes(kTextGrid, kTextGridBytes);
    ASSERT_EQ(g.call(kMessageClose), End::Returned);
    EXPECT_EQ(field(g, kWindowShown), 0);
    EXPECT_EQ(g.bytes(kMessageFrame, 1), std::string(1, '\0'));
    EXPECT_EQ(field(g, kWindowBlink), 0);
    EXPECT_EQ(field(g, kWindowBlinkTimer), 1);
    EXPECT_EQ(g.bytes(kTextGrid, kTextGridBytes), grid);
    // the next blink erases the prompt without toggling
    ASSERT_EQ(g.call(kMessagePrintPromptStep), End::Returned);
    EXPECT_EQ(g.half(cell(1, 1)), 0);
    EXPECT_EQ(field(g, kWindowBlink), 0);
}

// The call returns: an interrupt at each one leaves what the run without it left.
TEST(MessagePrint, ResumesAtCallReturns)
{
    GameMachine g(message_image());
    const auto run = [&](size_t) {
        put_message(g, stream({'A', 252, 'B', 254, 0}));
        EXPECT_EQ(g.call(kMessagePrint, {kTable, kMessage, 12, 24}, {61}), End::Returned);
        std::string left = le32(g.r[kV0]);
        g.put_bytes(kMessageWindow + kWindowScrollFrames, stream({1, 0}));
        EXPECT_EQ(g.call(kMessagePrintPromptStep), End::Returned);
        return left + g.bytes(kMessageWindow, 24) + g.bytes(kTextGrid, kTextGridBytes);
    };
    EXPECT_TRUE(check_resumes(g, {0x801045AC, 0x8010463C, 0x80104728}, 1, run).empty());
}

} // namespace
