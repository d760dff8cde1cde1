// The immediate printer: the window opened at a given origin and colour and every row of a
// message laid into the grid in one call (no task, no commands, no key click), the prompt
// position it marks blinked one frame a call, and the close that hides window and frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"

using namespace kit;
using namespace game;

// a0 table, a1 number, a2 colour, a3 x, the caller's sp+16 y; v0 1 when the message marked a
// prompt. s0 the text pointer, s1 the row's large-glyph flag, s2 the result, s3 the code;
// 40-byte frame with s0-s3 from +0x10 and ra at +0x20.
GAME_ROUTINE(kMessagePrint, 107, 0x801045AC, label(0x801045BC), not_taken(0x801045C8), label(0x801045E0),
             not_taken(0x801045EC), label(0x801045F4), not_taken(0x80104600), label(0x8010462C), 0x8010463C,
             label(0x80104648), not_taken(0x80104654), not_taken(0x80104664), label(0x8010466C), label(0x80104680))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[S1]);
        STORE32(r[SP] + 0x18, r[S2]);
        STORE32(r[SP] + 0x1C, r[S3]);
        STORE32(r[SP] + 0x20, r[RA]);
        STORE8(kMessageFrame + kFrameShown, 0);
        STORE8(kMessageWindow + kWindowShown, 1);
        STORE8(kMessageWindow + kWindowNumber, r[A1]);
        STORE8(kMessageWindow + kWindowColumn, 0);
        STORE8(kMessageWindow + kWindowRow, 0);
        STORE16(kMessageWindow + kWindowX, r[A3]);
        STORE8(kMessageWindow + kWindowClut, r[A2]);
        STORE8(kMessageWindow + kWindowScrollOn, 0);
        STORE8(kMessageWindow + kWindowScroll, 0);
        r[V0] = LOAD8U(r[A0] + 2 * (r[A1] & 0xFF));
        r[V1] = LOAD8U(r[A0] + 2 * (r[A1] & 0xFF) + 1);
        RUN(4);
        r[V0] = r[A0] + (r[V0] | r[V1] << 8);
        STORE32(kMessageWindow + kWindowText, r[V0]);
        r[V0] = LOAD32(r[SP] + 40 + 16);
        STORE16(kMessageWindow + kWindowY, r[V0]);
        RUN(2);
        CALL(kMessageLinesClear, 0x801045AC);
    RESUME(0x801045AC)
        RUN(2);
        r[S2] = 0;
        r[S0] = LOAD32(kMessageWindow + kWindowText);
        STORE8(kMessageWindow + kWindowRow, 0);
    LABEL(0x801045BC)
        r[V0] = LOAD8U(kMessageWindow + kWindowRow);
        RUN(2);
        GOTO_IF(r[V0] >= kTextLines, 0x80104680);
    NOT_TAKEN(0x801045C8)
        // a row: the flag off, the first code, a 0 an empty row
        RUN(1);
        r[S1] = 0;
        STORE8(kMessageWindow + kWindowColumn, 0);
        r[S3] = LOAD8U(r[S0]);
        RUN(3);
        r[S0] += 1;
        GOTO_IF(r[S3] == 0, 0x8010466C);
    LABEL(0x801045E0)
        RUN(3);
        GOTO_IF(r[S3] != kPrintPageToggle, 0x801045F4);
    NOT_TAKEN(0x801045EC)
        RUN(2);
        r[S1] ^= 1;
        GOTO(0x80104648);
    LABEL(0x801045F4)
        RUN(3);
        GOTO_IF(r[S3] != kPrintPromptMark || r[S1] != 0, 0x8010462C);
    NOT_TAKEN(0x80104600)
        // the prompt mark takes no cell: its position kept in the scroll fields
        RUN(2);
        r[S2] = 1;
        STORE8(kMessageWindow + kWindowBlink, 0x80);
        r[V0] = LOAD8U(kBlinkTable);
        STORE8(kMessageWindow + kWindowBlinkTimer, r[V0]);
        r[V0] = LOAD8U(kMessageWindow + kWindowColumn);
        STORE8(kMessageWindow + kWindowScrollFrames, r[V0]);
        r[V0] = LOAD8U(kMessageWindow + kWindowRow);
        STORE8(kMessageWindow + kWindowScrollStep, r[V0]);
        RUN(2);
        GOTO(0x80104648);
    LABEL(0x8010462C)
        RUN(4);
        r[A0] = kMessageWindow;
        r[A1] = r[S1] != 0 ? (r[S3] | 0x100) : r[S3];
        CALL(kMessagePutGlyph, 0x8010463C);
    RESUME(0x8010463C)
        r[V0] = LOAD8U(kMessageWindow + kWindowColumn);
        RUN(1);
        STORE8(kMessageWindow + kWindowColumn, r[V0] + 1);
    LABEL(0x80104648)
        r[V0] = LOAD8U(kMessageWindow + kWindowColumn);
        RUN(2);
        GOTO_IF(r[V0] >= kTextCells, 0x8010466C);
    NOT_TAKEN(0x80104654)
        r[S3] = LOAD8U(r[S0]);
        RUN(3);
        r[S0] += 1;
        GOTO_IF(r[S3] == 0 && r[S1] == 0, 0x8010466C);
    NOT_TAKEN(0x80104664)
        RUN(2);
        GOTO(0x801045E0);
    LABEL(0x8010466C)
        r[V0] = LOAD8U(kMessageWindow + kWindowRow);
        RUN(1);
        STORE8(kMessageWindow + kWindowRow, r[V0] + 1);
        RUN(2);
        GOTO(0x801045BC);
    LABEL(0x80104680)
        RUN(1);
        r[V0] = r[S2];
        r[RA] = LOAD32(r[SP] + 0x20);
        r[S3] = LOAD32(r[SP] + 0x1C);
        r[S2] = LOAD32(r[SP] + 0x18);
        r[S1] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(22);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// The prompt blink at the position the printer marked, the cursor kept in the frame across
// it: column at +0x14, row at +0x18, ra at +0x10 of a 32-byte frame.
GAME_ROUTINE(kMessagePrintPromptStep, 30, 0x80104728)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 0x10, r[RA]);
        r[V0] = LOAD8U(kMessageWindow + kWindowColumn);
        r[V1] = LOAD8U(kMessageWindow + kWindowRow);
        STORE32(r[SP] + 0x14, r[V0]);
        STORE32(r[SP] + 0x18, r[V1]);
        r[V0] = LOAD8U(kMessageWindow + kWindowScrollFrames);
        r[V1] = LOAD8U(kMessageWindow + kWindowScrollStep);
        STORE8(kMessageWindow + kWindowColumn, r[V0]);
        STORE8(kMessageWindow + kWindowRow, r[V1]);
        RUN(4);
        r[A0] = kMessageWindow;
        CALL(kMessagePromptStep, 0x80104728);
    RESUME(0x80104728)
        r[V0] = LOAD32(r[SP] + 0x14);
        r[V1] = LOAD32(r[SP] + 0x18);
        STORE8(kMessageWindow + kWindowColumn, r[V0]);
        STORE8(kMessageWindow + kWindowRow, r[V1]);
        r[RA] = LOAD32(r[SP] + 0x10);
        RUN(11);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// Window and frame hidden, the prompt's blink reset; the grid and a running message task are
// left alone.
GAME_ROUTINE(kMessageClose, 8)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(kMessageFrame + kFrameShown, 0);
        STORE8(kMessageWindow + kWindowShown, 0);
        STORE8(kMessageWindow + kWindowBlink, 0);
        RUN(1);
        STORE8(kMessageWindow + kWindowBlinkTimer, 1);
        RUN(2);
        RETURN();
    ROUTINE_END
}
