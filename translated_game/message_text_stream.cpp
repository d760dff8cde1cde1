// The message window's text stream: the step that consumes glyph and control codes (one glyph
// at most a call), the command dispatch through the game's three command tables and the
// commands behind them, the glyph cell writer, the grid clear and the prompt blink.
// The engine trusts its row: the locate command takes any row and the writer's end mark
// after the last cell of row 9 lies past the grid, so every cell store is made only when it
// falls inside the 400-byte grid (the instruction still runs, as a plain one, otherwise).
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 cell_at(u32 row, u32 column)
{
    return kTextGrid + 40 * row + 2 * column;
}

// frames, step and rows of the scroll commands 0x01-0x04: frames times the step's size is
// the rows' height
struct ScrollShape {
    u8 frames;
    i8 step;
    u8 lines;
};
constexpr ScrollShape kScrollShapes[] = {{4, -2, 1}, {8, -2, 2}, {1, -8, 1}, {1, -16, 2}};

constexpr u32 kCommandTables[] = {kCommandTable0, kCommandTable1, kCommandTable2};
constexpr u32 kCommandRoutines[] = {8, 6, 1};

constexpr bool names_routine(u32 group, u32 index)
{
    return group < 3 && index < kCommandRoutines[group];
}

} // namespace

// a0 window: one frame of the prompt blink at the cursor; s0 the window, 24-byte frame with
// s0 at +0x10 and ra at +0x14.
GAME_ROUTINE(kMessagePromptStep, 56, not_taken(0x80103A50), label(0x80103A80), not_taken(0x80103A8C), 0x80103A98,
             not_taken(0x80103AA8), 0x80103ABC, label(0x80103AD0), 0x80103ADC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[V1] = LOAD8U(r[S0] + kWindowBlinkTimer);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x80103A80);
    NOT_TAKEN(0x80103A50)
        // the phase runs out: visibility toggled, the next of the eight phases and its length
        r[V0] = LOAD8U(r[S0] + kWindowBlink);
        RUN(8);
        r[V0] ^= 0x80;
        r[V1] = (((r[V0] & 0x7F) + 1) & 7);
        r[V0] = r[V1] | (r[V0] & 0x80);
        STORE8(r[S0] + kWindowBlink, r[V0]);
        r[V1] = LOAD8U(kBlinkTable + r[V1]);
        STORE8(r[S0] + kWindowBlinkTimer, r[V1]);
    LABEL(0x80103A80)
        r[V0] = LOAD8U(r[S0] + kWindowBlink);
        RUN(2);
        GOTO_IF((r[V0] & 0x80) == 0, 0x80103AD0);
    NOT_TAKEN(0x80103A8C)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPromptGlyph;
        CALL(kMessagePutGlyph, 0x80103A98);
    RESUME(0x80103A98)
        r[V0] = LOAD8U(r[S0] + kWindowColumn);
        RUN(3);
        GOTO_IF(r[V0] + 1 >= kTextCells, 0x80103ADC);
    NOT_TAKEN(0x80103AA8)
        // the cell after the prompt cleared through the writer at the next column, the
        // cursor put back after it
        r[V0] = LOAD8U(r[S0] + kWindowColumn);
        RUN(1);
        r[V0] += 1;
        STORE8(r[S0] + kWindowColumn, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kMessagePutGlyph, 0x80103ABC);
    RESUME(0x80103ABC)
        r[V0] = LOAD8U(r[S0] + kWindowColumn);
        RUN(1);
        r[V0] -= 1;
        STORE8(r[S0] + kWindowColumn, r[V0]);
        RUN(2);
        GOTO(0x80103ADC);
    LABEL(0x80103AD0)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kMessagePutGlyph, 0x80103ADC);
    RESUME(0x80103ADC)
        r[V0] = LOAD8U(r[S0] + kWindowBlinkTimer);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kWindowBlinkTimer, r[V0]);
        r[RA] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(9);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 window; v0 the step's result. s0 the window, s1 the stream pointer p, s2 the page flag
// g, s3 a command's operand; 40-byte frame with s0-s3 from +0x10 and ra at +0x20.
GAME_ROUTINE(kMessageTextStep, 136, label(0x80103B38), not_taken(0x80103B48), not_taken(0x80103B5C), 0x80103B64, 0x80103B78,
             label(0x80103B98), not_taken(0x80103BA4), not_taken(0x80103BEC), label(0x80103BF4), not_taken(0x80103C00),
             label(0x80103C28), not_taken(0x80103C30), label(0x80103C70), 0x80103CB0, not_taken(0x80103CE0),
             not_taken(0x80103CEC), label(0x80103CF4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[S1]);
        STORE32(r[SP] + 0x18, r[S2]);
        STORE32(r[SP] + 0x1C, r[S3]);
        STORE32(r[SP] + 0x20, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD32(r[S0] + kWindowText);
        r[S2] = LOAD8U(r[S0] + kWindowPage);
    LABEL(0x80103B38)
        r[V0] = LOAD8U(r[S1]);
        RUN(3);
        GOTO_IF(r[V0] >= 252 || (r[V0] == 0 && r[S2] == 0), 0x80103B98);
    NOT_TAKEN(0x80103B48)
        // a glyph: the key click only while no face button hurries the text on
        r[V0] = LOAD16U(kPad1Held);
        r[V1] = LOAD8S(r[S0] + kWindowClick);
        RUN(3);
        GOTO_IF((r[V0] & kFaceButtons) != 0 || r[V1] == 0, 0x80103B64);
    NOT_TAKEN(0x80103B5C)
        RUN(2);
        r[A0] = r[V1] & 0xFFFF;
        CALL(kSfxPlay, 0x80103B64);
    RESUME(0x80103B64)
        r[A1] = LOAD8U(r[S1]);
        RUN(4);
        if (r[S2] != 0)
            r[A1] |= 0x100;
        r[A0] = r[S0];
        CALL(kMessagePutGlyph, 0x80103B78);
    RESUME(0x80103B78)
        // the 21st glyph of a row goes to column 0 of the same row
        r[V0] = LOAD8U(r[S0] + kWindowColumn);
        RUN(3);
        r[V0] += 1;
        if (r[V0] == kTextCells)
            r[V0] = 0;
        STORE8(r[S0] + kWindowColumn, r[V0]);
        RUN(3);
        r[S1] += 1;
        r[V0] = 0;
        GOTO(0x80103CF4);
    LABEL(0x80103B98)
        r[V0] = LOAD8U(r[S1]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80103BF4);
    NOT_TAKEN(0x80103BA4)
        // a new line; the sixth row ends the message
        STORE8(r[S0] + kWindowColumn, 0);
        r[V1] = LOAD8U(r[S0] + kWindowRow);
        RUN(12);
        r[V1] = (r[V1] + 1) & 0xFF;
        STORE8(r[S0] + kWindowRow, r[V1]);
        RUN(3);
        r[S1] += 1;
        r[V0] = 1;
        GOTO_IF(r[V1] >= 6, 0x80103CF4);
    NOT_TAKEN(0x80103BEC)
        RUN(2);
        GOTO(0x80103B38);
    LABEL(0x80103BF4)
        RUN(3);
        GOTO_IF(r[V0] != 252 && r[V0] != 253, 0x80103C28);
    NOT_TAKEN(0x80103C00)
        RUN(2);
        r[S2] ^= 1;
        STORE8(r[S0] + kWindowPage, r[S2]);
        RUN(7);
        r[S1] += 1;
        GOTO(0x80103B38);
    LABEL(0x80103C28)
        RUN(2);
        GOTO_IF(r[V0] != 254, 0x80103C70);
    NOT_TAKEN(0x80103C30)
        // a prompt: its visible phase first
        RUN(2);
        r[S1] += 1;
        STORE8(r[S0] + kWindowBlink, 0x80);
        r[V1] = LOAD8U(kBlinkTable);
        STORE8(r[S0] + kWindowBlinkTimer, r[V1]);
        RUN(11);
        r[V0] = 2;
        GOTO(0x80103CF4);
    LABEL(0x80103C70)
        // 255: the command at the operand, then past the bytes it occupies
        RUN(2);
        r[S1] += 1;
        STORE32(r[S0] + kWindowText, r[S1]);
        r[S3] = LOAD8U(r[S1]);
        RUN(12);
        r[A0] = r[S0];
        CALL(kMessageCommand, 0x80103CB0);
    RESUME(0x80103CB0)
        RUN(12);
        r[S1] += r[V0];
        r[V0] = 3;
        GOTO_IF(r[S3] >= 1 && r[S3] <= 4, 0x80103CF4);
    NOT_TAKEN(0x80103CE0)
        RUN(3);
        r[V0] = 1;
        GOTO_IF(r[S3] == 6, 0x80103CF4);
    NOT_TAKEN(0x80103CEC)
        RUN(2);
        GOTO(0x80103B38);
    LABEL(0x80103CF4)
        STORE32(r[S0] + kWindowText, r[S1]);
        r[RA] = LOAD32(r[SP] + 0x20);
        r[S3] = LOAD32(r[SP] + 0x1C);
        r[S2] = LOAD32(r[SP] + 0x18);
        r[S1] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(10);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// a0 window, a1 glyph: the cell at the cursor and an end mark in the cell after it (the
// first cell of the next row after column 19, the rows being contiguous).
GAME_ROUTINE(kMessagePutGlyph, 19)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kWindowRow);
        r[V1] = LOAD8U(r[A0] + kWindowColumn);
        RUN(13);
        r[V0] = cell_at(r[V0], r[V1]);
        STORE16_OR_RUN(in_text_grid(r[V0]), r[V0], r[A1]);
        STORE16_OR_RUN(in_text_grid(r[V0] + 2), r[V0] + 2, 0);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// a0 window at the operand; v0 the bytes the command occupies after the 255. The high
// nibble picks the group's table, the low nibble its routine. An operand that names no
// routine of the tables runs nothing and occupies its one byte, so that a damaged text
// never sends the processor through a word past a table. s0 the window, s1 the byte count;
// 24-byte frame with s0, s1 from +0x10 and ra at +0x18.
GAME_ROUTINE(kMessageCommand, 45, not_taken(0x80103ECC), 0x80103ED8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[S1]);
        STORE32(r[SP] + 0x18, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD32(r[S0] + kWindowText);
        r[V0] = LOAD8U(r[V0]);
        RUN(20);
        r[T0] = r[V0] >> 4;  // the group
        r[T1] = r[V0] & 15;  // its routine
        r[S1] = names_routine(r[T0], r[T1]) ? r[T0] + 1 : 1;
        GOTO_IF(!names_routine(r[T0], r[T1]), 0x80103ED8);
    NOT_TAKEN(0x80103ECC)
        r[T9] = LOAD32(kCommandTables[r[T0]] + 4 * r[T1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[T9], 0x80103ED8);
    RESUME(0x80103ED8)
        RUN(1);
        r[V0] = r[S1];
        r[RA] = LOAD32(r[SP] + 0x18);
        r[S1] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(11);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// 0x00: an end mark at the cursor, the cursor one column back (not below 0).
GAME_ROUTINE(kMessageBackspace, 19, 0x80103F2C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[A1] = 0;
        CALL(kMessagePutGlyph, 0x80103F2C);
    RESUME(0x80103F2C)
        r[V0] = LOAD8U(r[S0] + kWindowColumn);
        RUN(3);
        if (r[V0] != 0)
            r[V0] -= 1;
        STORE8(r[S0] + kWindowColumn, r[V0]);
        r[RA] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(6);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// 0x01-0x04: the scroll the message task and the renderer carry out.
GAME_ROUTINE(kMessageScrollSet, 38)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kWindowText);
        r[V0] = LOAD8U(r[V0]);
        RUN(31);
        r[V1] = (r[V0] - 1) & 3;
        STORE8(r[A0] + kWindowScrollFrames, kScrollShapes[r[V1]].frames);
        STORE8(r[A0] + kWindowScrollStep, static_cast<u8>(kScrollShapes[r[V1]].step));
        STORE8(r[A0] + kWindowScrollOn, kScrollShapes[r[V1]].lines);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// 0x05: the grid emptied, the cursor kept.
GAME_ROUTINE(kMessageClearCommand, 8, 0x80104004)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[RA]);
        RUN(1);
        CALL(kMessageLinesClear, 0x80104004);
    RESUME(0x80104004)
        r[RA] = LOAD32(r[SP] + 0x10);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// 0x06: the end of the message, as the sixth row would be.
GAME_ROUTINE(kMessageEndCommand, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[A0] + kWindowRow, 6);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// 0x07: the filler glyph at the cursor without an end mark, the cursor on (wrapping in the
// row).
GAME_ROUTINE(kMessageFiller, 27)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kWindowRow);
        r[V1] = LOAD8U(r[A0] + kWindowColumn);
        RUN(10);
        r[V0] = cell_at(r[V0], r[V1]);
        STORE16_OR_RUN(in_text_grid(r[V0]), r[V0], kFillerGlyph);
        RUN(11);
        r[V1] = (r[V1] + 1) % kTextCells;
        STORE8(r[A0] + kWindowColumn, r[V1]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// 0x10 p: the pause before the next step.
GAME_ROUTINE(kMessagePause, 5)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kWindowText);
        r[V0] = LOAD8U(r[V0] + 1);
        RUN(1);
        STORE8(r[A0] + kWindowCountdown, r[V0]);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// 0x11 p: the glyphs' palette column.
GAME_ROUTINE(kMessageColour, 5)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kWindowText);
        r[V0] = LOAD8U(r[V0] + 1);
        RUN(1);
        STORE8(r[A0] + kWindowClut, r[V0]);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// 0x12 p: the frames between steps, from now on.
GAME_ROUTINE(kMessageSpeed, 7)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kWindowText);
        r[V0] = LOAD8U(r[V0] + 1);
        RUN(2);
        STORE8(r[A0] + kWindowDelay, r[V0]);
        STORE8(r[A0] + kWindowCountdown, r[V0]);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// 0x14 p: a signal of 2 or more for the behaviours that read `active`.
GAME_ROUTINE(kMessageSignal, 10)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kWindowText);
        r[V0] = LOAD8U(r[V0] + 1);
        RUN(4);
        STORE8_OR_RUN(r[V0] >= 2, r[A0] + kWindowShown, r[V0]);
        RUN(3);
        RETURN();
    ROUTINE_END
}

// 0x15 p: the key click from the click table.
GAME_ROUTINE(kMessageClick, 8)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kWindowText);
        r[V0] = LOAD8U(r[V0] + 1);
        RUN(2);
        r[V0] = LOAD8U(kClickTable + r[V0]);
        STORE8(r[A0] + kWindowClick, r[V0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// 0x20 c r: the cursor placed; the row's text up to it kept as far as its first end mark and
// filled from there, the row cut at the cursor. t0 the row's first cell, t1 the column
// scanned, t2 set from the first end mark on, t3 the new column.
GAME_ROUTINE(kMessageLocate, 48, label(0x8010417C), label(0x801041AC))
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kWindowText);
        r[T3] = LOAD8U(r[V0] + 1);
        r[V1] = LOAD8U(r[V0] + 2);
        RUN(10);
        r[T3] %= kTextCells;
        STORE8(r[A0] + kWindowColumn, r[T3]);
        STORE8(r[A0] + kWindowRow, r[V1]);
        RUN(9);
        r[T0] = cell_at(r[V1], 0);
        r[T1] = 0;
        r[T2] = 0;
        GOTO_IF(r[T3] == 0, 0x801041AC);
    LABEL(0x8010417C)
        r[V0] = LOAD16U(r[T0] + 2 * r[T1]);
        RUN(5);
        if (r[V0] == 0)
            r[T2] = 1;
        STORE16_OR_RUN(r[T2] != 0 && in_text_grid(r[T0] + 2 * r[T1]), r[T0] + 2 * r[T1], kFillerGlyph);
        RUN(5);
        r[T1] += 1;
        GOTO_IF(r[T1] < r[T3], 0x8010417C);
    LABEL(0x801041AC)
        STORE16_OR_RUN(in_text_grid(r[T0] + 2 * r[T3]), r[T0] + 2 * r[T3], 0);
        RUN(11);
        RETURN();
    ROUTINE_END
}

// An empty grid: an end mark in the first cell of each of the ten rows.
GAME_ROUTINE(kMessageLinesClear, 11, label(0x801041E8), not_taken(0x801041F8))
{
    ROUTINE_BEGIN
        RUN(3);
        r[V1] = kTextGrid;
        r[V0] = kTextLines - 1;
    LABEL(0x801041E8)
        STORE16(r[V1], 0);
        RUN(3);
        r[V0] -= 1;
        r[V1] += 40;
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x801041E8);
    NOT_TAKEN(0x801041F8)
        RUN(4);
        RETURN();
    ROUTINE_END
}
