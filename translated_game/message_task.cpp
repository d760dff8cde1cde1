// The message task: its start in slot 2 (what occupies the slot is ended first), its body
// (the window set up from the message table, then a pass a frame that counts down and steps
// the text, waits at a prompt for a newly pressed face button, runs a scroll out, and prints
// a glyph a pass with no wait while a face button is held; at the end the grid emptied, the
// window hidden and the task ended) and the scroll's end: the rows moved up by the scroll's
// count once its frames have run out.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"

using namespace kit;
using namespace game;

// a0 message number. s0 the number; 24-byte frame, s0 at +0x10, ra at +0x14.
GAME_ROUTINE(kMessageTaskStart, 20, not_taken(0x801037FC), 0x80103804, 0x80103818)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[RA]);
        RUN(1);
        r[S0] = r[A0] & 0xFF;
        r[V0] = LOAD8U(kMessageWindow + kWindowShown);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80103804);
    NOT_TAKEN(0x801037FC)
        RUN(2);
        r[A0] = kMessageSlot;
        CALL(kTaskKill, 0x80103804);
    RESUME(0x80103804)
        STORE8(kMessageWindow + kWindowNumber, r[S0]);
        RUN(4);
        r[A0] = kMessageSlot;
        r[A1] = kMessageTask;
        CALL(kTaskStart, 0x80103818);
    RESUME(0x80103818)
        r[RA] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The task body, no arguments; it ends through task_exit. s0 the window, s1 the step state
// (the text step's result: printing, ended, at a prompt, scrolling); 32-byte frame with s0,
// s1 from +0x10 and ra at +0x18.
GAME_ROUTINE(kMessageTask, 129, kMessageTaskAfterClear, label(kMessageTaskLoop), not_taken(0x80103920),
             not_taken(0x80103938), kMessageTaskAfterStep, label(kMessageTaskHeldCheck), not_taken(0x80103964),
             not_taken(0x8010396C), label(kMessageTaskNotPrinting), not_taken(0x80103980), kMessageTaskAfterScroll,
             label(kMessageTaskWaitCheck), not_taken(0x80103998), not_taken(0x801039AC), label(kMessageTaskNotPressed),
             label(kMessageTaskBlink), kMessageTaskAfterBlink, not_taken(0x801039E8), label(kMessageTaskSleepOrFinish),
             not_taken(0x801039FC), kMessageTaskAfterSleep, label(kMessageTaskFinish), kMessageTaskAfterLastClear,
             kMessageTaskAfterExit)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[S1]);
        STORE32(r[SP] + 0x18, r[RA]);
        RUN(4);
        r[S0] = kMessageWindow;
        STORE8(r[S0] + kWindowShown, 1);
        CALL(kMessageLinesClear, kMessageTaskAfterClear);
    RESUME(kMessageTaskAfterClear)
        // the text from the table's offset (low byte first), the fields a message starts with
        r[V0] = LOAD8U(r[S0] + kWindowNumber);
        RUN(3);
        r[V0] = kMessageTable + 2 * r[V0];
        r[A0] = LOAD8U(r[V0]);
        r[V0] = LOAD8U(r[V0] + 1);
        RUN(5);
        r[V0] = kMessageTable + ((r[V0] << 8) | r[A0]);
        STORE32(r[S0] + kWindowText, r[V0]);
        RUN(1);
        STORE8(r[S0] + kWindowDelay, kMessageStartDelay);
        RUN(1);
        STORE8(r[S0] + kWindowCountdown, 1);
        STORE8(r[S0] + kWindowPage, 0);
        RUN(1);
        STORE8(r[S0] + kWindowClut, kMessageStartColour);
        STORE8(r[S0] + kWindowColumn, 0);
        STORE8(r[S0] + kWindowRow, 0);
        STORE8(r[S0] + kWindowClick, 0);
        STORE8(r[S0] + kWindowScrollOn, 0);
        STORE8(r[S0] + kWindowScroll, 0);
        // the text origin where the last frame movement left the frame
        RUN(2);
        r[V0] = LOAD16U(kMessageFrame + kFrameCentreX);
        r[A0] = LOAD16U(kMessageFrame + kFrameCentreY);
        RUN(18);
        STORE16(r[S0] + kWindowX, r[V0] - kOriginLeft);
        STORE16(r[S0] + kWindowY, r[A0] - kOriginUp);
        RUN(1);
        r[S1] = kStepPrinting;
    LABEL(kMessageTaskLoop)
        RUN(2);
        GOTO_IF(r[S1] != kStepPrinting, kMessageTaskNotPrinting);
    NOT_TAKEN(0x80103920)
        r[V0] = LOAD8U(r[S0] + kWindowCountdown);
        RUN(4);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kWindowCountdown, r[V0]);
        GOTO_IF(r[V0] != 0, kMessageTaskHeldCheck);
    NOT_TAKEN(0x80103938)
        // the countdown reloaded before the step, whose pause or speed command may set it
        r[V0] = LOAD8U(r[S0] + kWindowDelay);
        RUN(2);
        r[A0] = r[S0];
        STORE8(r[S0] + kWindowCountdown, r[V0]);
        CALL(kMessageTextStep, kMessageTaskAfterStep);
    RESUME(kMessageTaskAfterStep)
        RUN(1);
        r[S1] = r[V0];
    LABEL(kMessageTaskHeldCheck)
        RUN(1);
        r[V0] = LOAD16U(kPad1Held);
        RUN(4);
        GOTO_IF((r[V0] & kFaceButtons) == 0, kMessageTaskSleepOrFinish);
    NOT_TAKEN(0x80103964)
        RUN(2);
        r[V0] = 1;
        GOTO_IF(r[S1] != kStepPrinting, kMessageTaskSleepOrFinish);
    NOT_TAKEN(0x8010396C)
        // a held face button: the next pass at once, its countdown run out
        STORE8(r[S0] + kWindowCountdown, 1);
        RUN(1);
        GOTO(kMessageTaskLoop);
    LABEL(kMessageTaskNotPrinting)
        RUN(3);
        r[A0] = r[S0];
        GOTO_IF(r[S1] != kStepScrolling, kMessageTaskWaitCheck);
    NOT_TAKEN(0x80103980)
        RUN(2);
        CALL(kMessageScrollShift, kMessageTaskAfterScroll);
    RESUME(kMessageTaskAfterScroll)
        RUN(1);
        r[S1] = r[V0];
    LABEL(kMessageTaskWaitCheck)
        RUN(3);
        GOTO_IF(r[S1] != kStepPrompt, kMessageTaskAfterBlink);
    NOT_TAKEN(0x80103998)
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(4);
        GOTO_IF((r[V0] & kFaceButtons) == 0, kMessageTaskNotPressed);
    NOT_TAKEN(0x801039AC)
        // a new press passes the prompt; the blink's next step erases it
        RUN(1);
        r[S1] = kStepPrinting;
        STORE8(r[S0] + kWindowBlink, 0);
        STORE8(r[S0] + kWindowBlinkTimer, 1);
        r[V0] = LOAD8U(r[S0] + kWindowShown);
        RUN(2);
        r[V0] &= 0x7F;
        GOTO(kMessageTaskBlink);
    LABEL(kMessageTaskNotPressed)
        // still waiting: bit 7 of `active` tells the behaviours so, every pass
        r[V0] = LOAD8U(r[S0] + kWindowShown);
        RUN(2);
        r[V0] |= 0x80;
    LABEL(kMessageTaskBlink)
        STORE8(r[S0] + kWindowShown, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kMessagePromptStep, kMessageTaskAfterBlink);
    RESUME(kMessageTaskAfterBlink)
        // after a scroll or a prompt: printing goes on in the same frame
        RUN(2);
        STORE8(r[S0] + kWindowCountdown, 1);
        GOTO_IF(r[S1] != kStepPrinting, kMessageTaskSleepOrFinish);
    NOT_TAKEN(0x801039E8)
        RUN(2);
        GOTO(kMessageTaskLoop);
    LABEL(kMessageTaskSleepOrFinish)
        RUN(3);
        GOTO_IF(r[S1] == kStepEnded, kMessageTaskFinish);
    NOT_TAKEN(0x801039FC)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kMessageTaskAfterSleep);
    RESUME(kMessageTaskAfterSleep)
        RUN(2);
        GOTO(kMessageTaskLoop);
    LABEL(kMessageTaskFinish)
        RUN(2);
        STORE8(r[S0] + kWindowCountdown, 1);
        CALL(kMessageLinesClear, kMessageTaskAfterLastClear);
    RESUME(kMessageTaskAfterLastClear)
        RUN(1);
        STORE8(r[S0] + kWindowShown, 0);
        CALL(kTaskExit, kMessageTaskAfterExit);
    RESUME(kMessageTaskAfterExit)
        r[RA] = LOAD32(r[SP] + 0x18);
        r[S1] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 window; v0 3 while the scroll's frames run, 0 once the rows have moved. t0 the rows
// scrolled n, t1 and t2 the copy's source and destination, t3 the cells left to copy, then
// t1 the row cleared.
GAME_ROUTINE(kMessageScrollShift, 56, not_taken(0x80103D9C), label(0x80103DC8), label(0x80103DE0), label(0x80103DEC),
             label(0x80103DFC), label(0x80103E08))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A0] + kWindowScrollFrames);
        RUN(3);
        r[V1] = (r[V1] - 1) & 0xFF;
        STORE8(r[A0] + kWindowScrollFrames, r[V1]);
        RUN(2);
        r[V0] = 3;
        GOTO_IF(r[V1] != 0, 0x80103E08);
    NOT_TAKEN(0x80103D9C)
        r[T0] = LOAD8U(r[A0] + kWindowScrollOn);
        STORE8(r[A0] + kWindowColumn, 0);
        r[V1] = LOAD8U(r[A0] + kWindowRow);
        RUN(4);
        r[V1] = (r[V1] - r[T0]) & 0xFF;
        if (static_cast<i8>(r[V1]) < 0)
            r[V1] = 0;
        STORE8(r[A0] + kWindowRow, r[V1]);
        RUN(3);
        r[T1] = kTextGrid + 2 * kTextCells * r[T0];
        r[T2] = kTextGrid;
        r[T3] = (kScrolledRows - r[T0]) * kTextCells;
        GOTO_IF(static_cast<i32>(r[T3]) <= 0, 0x80103DE0);
    LABEL(0x80103DC8)
        r[V0] = LOAD16U(r[T1]);
        STORE16_OR_RUN(in_text_grid(r[T2]), r[T2], r[V0]);
        RUN(4);
        r[T1] += 2;
        r[T2] += 2;
        r[T3] -= 1;
        GOTO_IF(static_cast<i32>(r[T3]) > 0, 0x80103DC8);
    LABEL(0x80103DE0)
        // the rows the scroll emptied, 6 - n to 5 (none below row 0)
        RUN(3);
        r[T1] = kScrolledRows - r[T0];
        GOTO_IF(static_cast<i32>(r[T1]) >= static_cast<i32>(kScrolledRows), 0x80103DFC);
    LABEL(0x80103DEC)
        STORE16_OR_RUN(in_text_grid(kTextGrid + 2 * kTextCells * r[T1]), kTextGrid + 2 * kTextCells * r[T1], 0);
        RUN(3);
        r[T1] += 1;
        GOTO_IF(static_cast<i32>(r[T1]) < static_cast<i32>(kScrolledRows), 0x80103DEC);
    LABEL(0x80103DFC)
        STORE8(r[A0] + kWindowScrollOn, 0);
        STORE8(r[A0] + kWindowScroll, 0);
        RUN(1);
        r[V0] = 0;
    LABEL(0x80103E08)
        RUN(22);
        RETURN();
    ROUTINE_END
}
