// The card menu's two-entry choices: the progress choice of the load menu (state 7), the
// format question for an unformatted card (state 15) and the no-card choice of the save menu
// (state 18). Each puts its texts up in its first frame and reads the answer from the next;
// s0 holds the record and s1 the mode byte across the calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/card_menu_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

// State 7: no answer is taken until the mode task has ended. Item 0 goes on into play (the
// continue flag set), item 1 to the load menu's port choice, Triangle out of the menu.
GAME_ROUTINE(kCardEntryChoice, 69, not_taken(0x80120190), not_taken(0x8012019C), 0x801201A4, 0x801201B0,
             0x801201C8, 0x801201E0, 0x801201F0, label(0x801201F8), 0x80120200, label(0x80120208),
             not_taken(0x80120218), label(0x8012023C), not_taken(0x80120244), label(0x8012025C), 0x80120268)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80120208);
    NOT_TAKEN(0x80120190)
        r[V0] = LOAD8U(r[S0] + kCardShown);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801201F8);
    NOT_TAKEN(0x8012019C)
        CARD_SCREEN_OPEN(0x801201A4);
    RESUME(0x801201A4)
        CARD_HEADING(6, 0x801201B0);
    RESUME(0x801201B0)
        CARD_TEXT(24, 0, 204, 144, 0x801201C8);
    RESUME(0x801201C8)
        CARD_TEXT(25, 1, 204, 168, 0x801201E0);
    RESUME(0x801201E0)
        CARD_PROMPT(9, 0, 0x801201F0);
    RESUME(0x801201F0)
        CARD_SHOWN_THEN_IDLE(0x801201F8, 0x80120200, 0x80120268);
    LABEL(0x80120208)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(2);
        GOTO_IF((r[V0] & kPadCross) == 0, 0x8012023C);
    NOT_TAKEN(0x80120218)
        r[V1] = LOAD8S(r[S0] + kCardCursor);
        RUN(2);
        STORE8(r[S0] + kCardState, r[V1] != 0 ? kCardStatePortLoad : kCardStateLeave);
        STORE8_OR_RUN(r[V1] == 0, r[S0] + kCardContinue, 1);
        STORE8(r[S0] + kCardPhase, 0);
        STORE8(r[S0] + kCardSound, kCardSoundForward);
        RUN(2);
        GOTO(0x80120268);
    LABEL(0x8012023C)
        RUN(2);
        GOTO_IF((r[V0] & kPadTriangle) == 0, 0x8012025C);
    NOT_TAKEN(0x80120244)
        RUN(1);
        STORE8(r[S0] + kCardState, kCardStateLeave);
        STORE8(r[S0] + kCardPhase, 0);
        STORE8(r[S0] + kCardSound, kCardSoundBack);
        RUN(2);
        GOTO(0x80120268);
    LABEL(0x8012025C)
        CARD_CURSOR_STEP(0, 0x80120268);
    RESUME(0x80120268)
        RUN(1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 15: the cursor starts on item 1 (back); item 0 starts the format step.
GAME_ROUTINE(kCardFormatConfirm, 81, not_taken(0x8012047C), 0x80120484, 0x80120490, 0x801204AC, 0x801204C4,
             0x801204DC, 0x801204EC, label(0x801204FC), not_taken(0x8012051C), label(0x8012053C),
             not_taken(0x8012054C), label(0x8012056C), 0x80120578)
{
    ROUTINE_BEGIN
        CARD_ENTRY_WITH_MODE();
        GOTO_IF(r[V0] != 0, 0x801204FC);
    NOT_TAKEN(0x8012047C)
        CARD_SCREEN_OPEN(0x80120484);
    RESUME(0x80120484)
        CARD_HEADING(13, 0x80120490);
    RESUME(0x80120490)
        r[V0] = LOAD8U(r[S0] + kCardPort);
        CARD_TEXT((r[V0] + 6) & 0xFF, kModuleNoRow, 176, 56, 0x801204AC);
    RESUME(0x801204AC)
        CARD_TEXT(15, 0, 288, 176, 0x801204C4);
    RESUME(0x801204C4)
        CARD_TEXT(16, 1, 288, 192, 0x801204DC);
    RESUME(0x801204DC)
        CARD_PROMPT(7, 2, 0x801204EC);
    RESUME(0x801204EC)
        RUN(1);
        STORE8(r[S0] + kCardPhase, 1);
        RUN(2);
        GOTO(0x80120578);
    // The word read once, in v0: Cross on item 0 formats, Triangle or Cross on item 1 goes back.
    LABEL(0x801204FC)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        r[V1] = LOAD8S(r[S0] + kCardCursor);
        RUN(5);
        GOTO_IF((r[V0] & kPadCross) == 0 || r[V1] != 0, 0x8012053C);
    NOT_TAKEN(0x8012051C)
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundForward);
        RUN(1);
        STORE8(r[S0] + kCardState, kCardStateFormatStep);
        STORE8(r[S0] + kCardPhase, 0);
        STORE8(r[S0] + kCardShown, 0);
        RUN(2);
        GOTO(0x80120578);
    LABEL(0x8012053C)
        RUN(4);
        GOTO_IF((r[V0] & kCardAnswer) == 0, 0x8012056C);
    NOT_TAKEN(0x8012054C)
        RUN(2);
        STORE8(r[S0] + kCardState, r[S1] != 0 ? kCardStatePortLoad : kCardStatePortSave);
        STORE8(r[S0] + kCardPhase, 0);
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundBack);
        RUN(2);
        GOTO(0x80120578);
    LABEL(0x8012056C)
        CARD_CURSOR_STEP(0, 0x80120578);
    RESUME(0x80120578)
        RUN(2);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 18: item 0 back to the save menu's port choice (whatever the mode), item 1 and
// Triangle out of the menu; Triangle decides when both are pressed.
GAME_ROUTINE(kCardNoCardChoice, 60, not_taken(0x8012078C), 0x80120794, 0x801207A0, 0x801207B8, 0x801207D0,
             0x801207E0, label(0x801207F8), not_taken(0x8012080C), label(0x80120834), 0x80120840)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801207F8);
    NOT_TAKEN(0x8012078C)
        CARD_SCREEN_OPEN(0x80120794);
    RESUME(0x80120794)
        CARD_HEADING(16, 0x801207A0);
    RESUME(0x801207A0)
        CARD_TEXT(42, 0, 244, 144, 0x801207B8);
    RESUME(0x801207B8)
        CARD_TEXT(4, 1, 244, 168, 0x801207D0);
    RESUME(0x801207D0)
        CARD_PROMPT(11, 0, 0x801207E0);
    RESUME(0x801207E0)
        RUN(1);
        STORE8(r[S0] + kCardPhase, 1);
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundRefused);
        RUN(2);
        GOTO(0x80120840);
    LABEL(0x801207F8)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kCardAnswer) == 0, 0x80120834);
    NOT_TAKEN(0x8012080C)
        r[V1] = LOAD8S(r[S0] + kCardCursor);
        RUN(3);
        r[T0] = (r[V0] & kPadTriangle) == 0 && r[V1] == 0;
        STORE8(r[S0] + kCardState, r[T0] != 0 ? kCardStatePortSave : kCardStateLeave);
        RUN(1);
        STORE8(r[S0] + kCardSound, r[T0] != 0 ? kCardSoundForward : kCardSoundBack);
        STORE8(r[S0] + kCardPhase, 0);
        RUN(2);
        GOTO(0x80120840);
    LABEL(0x80120834)
        CARD_CURSOR_STEP(0, 0x80120840);
    RESUME(0x80120840)
        RUN(1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
