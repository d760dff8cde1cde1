// The card menu's pages: a message page (states 11-13, its number and where it leads in the
// record's message byte), the format-done page (17), the no-card page of the load menu (19),
// the format-failed page (20) and the wait for the mode task (21). A page is drawn in its
// first frame; three of them let 120 frames pass before their prompt appears, and each then
// leaves on a newly pressed button other than a direction (state 21: once the mode task has
// ended). s0 holds the record across the calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/card_menu_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kPromptX = 212, kPromptY = 144, kMessagePromptY = 176;
constexpr u32 kPageFormatDone = 15, kPageNoCard = 17, kPageFormatFailed = 18, kPageWait = 5;

constexpr u32 port_choice(u32 mode)
{
    return mode != 0 ? kCardStatePortLoad : kCardStatePortSave;
}

} // namespace

// The first frame of a counted page: phase 1, the countdown and the page's sound.
#define CARD_PAGE_OPENED()                                     \
    RUN(1);                                                    \
    STORE8(r[S0] + kCardPhase, 1);                             \
    RUN(1);                                                    \
    STORE8(r[S0] + kCardCountdown, kCardMessageFrames);        \
    RUN(1);                                                    \
    STORE8(r[S0] + kCardSound, kCardSoundRefused)

// States 11-13: the page number in bits 0-6 of the message byte; bit 7 leads back to the
// slot list, else to the port choice; the byte is cleared on leaving.
GAME_ROUTINE(kCardMessageState, 69, not_taken(0x80120368), 0x80120370, 0x80120380, label(0x801203A0),
             not_taken(0x801203B0), not_taken(0x801203C4), 0x801203DC, label(0x801203E4), not_taken(0x801203F8),
             label(0x8012042C))
{
    ROUTINE_BEGIN
        CARD_ENTRY_WITH_MODE();
        GOTO_IF(r[V0] != 0, 0x801203A0);
    NOT_TAKEN(0x80120368)
        CARD_SCREEN_OPEN(0x80120370);
    RESUME(0x80120370)
        r[V0] = LOAD8U(r[S0] + kCardMessage);
        CARD_HEADING(r[V0] & 0x7F, 0x80120380);
    RESUME(0x80120380)
        CARD_PAGE_OPENED();
        RUN(2);
        GOTO(0x8012042C);
    // The buttons are not read while the countdown runs.
    LABEL(0x801203A0)
        CARD_PAGE_COUNTDOWN(kPromptX, kMessagePromptY, 0x801203E4, 0x801203B0, 0x801203C4, 0x801203DC, 0x8012042C);
    LABEL(0x801203E4)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kCardAnyButton) == 0, 0x8012042C);
    NOT_TAKEN(0x801203F8)
        r[V0] = LOAD8U(r[S0] + kCardMessage);
        RUN(8);
        STORE8(r[S0] + kCardState,
               (r[V0] & 0x80) != 0 ? (r[S1] != 0 ? kCardStateSlotsLoad : kCardStateSlotsSave) : port_choice(r[S1]));
        STORE8(r[S0] + kCardPhase, 0);
        STORE8(r[S0] + kCardShown, 0);
        STORE8(r[S0] + kCardMessage, 0);
    LABEL(0x8012042C)
        RUN(4);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 17, entry: the phase tested; the page drawn with the port's name.
GAME_ROUTINE(kCardFormatDone, 19, not_taken(0x801206E0), 0x801206E8, 0x801206F4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(2);
        JUMP_IF(r[V0] != 0, kCardFormatDoneInput);
    NOT_TAKEN(0x801206E0)
        CARD_SCREEN_OPEN(0x801206E8);
    RESUME(0x801206E8)
        CARD_HEADING(kPageFormatDone, 0x801206F4);
    RESUME(0x801206F4)
        r[V0] = LOAD8U(r[S0] + kCardPort);
        CARD_TEXT((r[V0] + 6) & 0xFF, kModuleNoRow, 176, 56, kCardFormatDoneShown);
    ROUTINE_END
}

GAME_ROUTINE(kCardFormatDoneShown, 3)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE8(r[S0] + kCardPhase, 1);
        JUMP(kCardFormatDoneExit);
    ROUTINE_END
}

GAME_ROUTINE(kCardFormatDoneInput, 15, not_taken(0x80120730))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        JUMP_IF((r[V0] & kCardAnyButton) == 0, kCardFormatDoneExit);
    NOT_TAKEN(0x80120730)
        r[V1] = LOAD8S(r[S0] + kCardMode);
        RUN(3);
        STORE8(r[S0] + kCardState, port_choice(r[V1]));
        STORE8(r[S0] + kCardPhase, 0);
        RUN(3);
        STORE8(r[S0] + kCardSound, kCardSoundForward);
        FALL_THROUGH(kCardFormatDoneExit);
    ROUTINE_END
}

GAME_ROUTINE(kCardFormatDoneExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 19: page 17, then out of the menu.
GAME_ROUTINE(kCardNoCardNotice, 51, not_taken(0x80120878), 0x80120880, 0x8012088C, label(0x801208AC),
             not_taken(0x801208BC), not_taken(0x801208D0), 0x801208E8, label(0x801208F0), not_taken(0x80120904),
             label(0x80120914))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801208AC);
    NOT_TAKEN(0x80120878)
        CARD_SCREEN_OPEN(0x80120880);
    RESUME(0x80120880)
        CARD_HEADING(kPageNoCard, 0x8012088C);
    RESUME(0x8012088C)
        CARD_PAGE_OPENED();
        RUN(2);
        GOTO(0x80120914);
    LABEL(0x801208AC)
        CARD_PAGE_COUNTDOWN(kPromptX, kPromptY, 0x801208F0, 0x801208BC, 0x801208D0, 0x801208E8, 0x80120914);
    LABEL(0x801208F0)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kCardAnyButton) == 0, 0x80120914);
    NOT_TAKEN(0x80120904)
        RUN(1);
        STORE8(r[S0] + kCardState, kCardStateLeave);
        STORE8(r[S0] + kCardPhase, 0);
        STORE8(r[S0] + kCardSound, kCardSoundBack);
    LABEL(0x80120914)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 20, entry: the page and its countdown in the first frame; later frames on at the
// countdown step while it runs, else at the button test.
GAME_ROUTINE(kCardFormatFailed, 23, not_taken(0x80120948), 0x80120950, 0x8012095C, label(0x80120978))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80120978);
    NOT_TAKEN(0x80120948)
        CARD_SCREEN_OPEN(0x80120950);
    RESUME(0x80120950)
        CARD_HEADING(kPageFormatFailed, 0x8012095C);
    RESUME(0x8012095C)
        RUN(1);
        STORE8(r[S0] + kCardPhase, 1);
        RUN(1);
        STORE8(r[S0] + kCardCountdown, kCardMessageFrames);
        STORE8(r[S0] + kCardSound, kCardSoundRefused);
        RUN(2);
        JUMP(kCardFormatFailedExit);
    LABEL(0x80120978)
        r[V0] = LOAD8U(r[S0] + kCardCountdown);
        RUN(2);
        JUMP_IF(r[V0] == 0, kCardFormatFailedInput);
        FALL_THROUGH(kCardFormatFailedCount);
    ROUTINE_END
}

GAME_ROUTINE(kCardFormatFailedCount, 14, not_taken(0x8012099C), 0x801209B4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kCardCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kCardCountdown, r[V0]);
        RUN(2);
        JUMP_IF(r[V0] != 0, kCardFormatFailedExit);
    NOT_TAKEN(0x8012099C)
        CARD_TEXT(kCardPromptText, kModuleNoRow, kPromptX, kPromptY, 0x801209B4);
    RESUME(0x801209B4)
        RUN(2);
        JUMP(kCardFormatFailedExit);
    ROUTINE_END
}

GAME_ROUTINE(kCardFormatFailedInput, 13, not_taken(0x801209D0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        JUMP_IF((r[V0] & kCardAnyButton) == 0, kCardFormatFailedExit);
    NOT_TAKEN(0x801209D0)
        r[V1] = LOAD8S(r[S0] + kCardMode);
        RUN(3);
        STORE8(r[S0] + kCardState, port_choice(r[V1]));
        STORE8(r[S0] + kCardPhase, 0);
        RUN(2);
        FALL_THROUGH(kCardFormatFailedExit);
    ROUTINE_END
}

GAME_ROUTINE(kCardFormatFailedExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 21: page 5 while the mode task state 0 started still runs, then the port choice.
GAME_ROUTINE(kCardMenuWait, 30, not_taken(0x80120A20), 0x80120A2C, label(0x80120A3C), not_taken(0x80120A50),
             label(0x80120A68))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80120A3C);
    NOT_TAKEN(0x80120A20)
        CARD_HEADING(kPageWait, 0x80120A2C);
    RESUME(0x80120A2C)
        RUN(1);
        STORE8(r[S0] + kCardPhase, 1);
        RUN(2);
        GOTO(0x80120A68);
    LABEL(0x80120A3C)
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80120A68);
    NOT_TAKEN(0x80120A50)
        r[V1] = LOAD8S(r[S0] + kCardMode);
        RUN(3);
        STORE8(r[S0] + kCardState, port_choice(r[V1]));
        STORE8(r[S0] + kCardPhase, 0);
    LABEL(0x80120A68)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
