// The card menu's three lists: the port choice (states 1 and 8), the slot list (states 2 and
// 9) and the confirmation (states 3 and 10). Each puts its texts up through the code module
// the game loads from the disc in its first frame and then takes Cross, Triangle and the
// cursor's moves. s0 holds the record and s1 the mode byte across the calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/card_menu_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 slot_entry(u32 slot)
{
    return kSaveSlotEntries + kSaveEntryBytes * slot;
}

} // namespace

// The port choice: both ports probed in the first frame (no card in either: the no-card
// state of the menu's mode), the list put up, then phase 1 once the mode task has ended.
// The routine's tail is divided where branches and the cursor step's return reach it: the
// leave's two tests end this function, the progress choice, the leave's stores, the phase
// cleared with the return, the way on to the close, the cursor step and the close follow.
GAME_ROUTINE(kCardPortChoice, 89, not_taken(0x8011F284), not_taken(0x8011F294), 0x8011F2A0, not_taken(0x8011F2B0),
             label(0x8011F2C8), 0x8011F2D0, 0x8011F2DC, 0x8011F2F4, not_taken(0x8011F304), 0x8011F318,
             not_taken(0x8011F328), 0x8011F33C, 0x8011F34C, label(0x8011F354), 0x8011F35C, label(0x8011F364),
             not_taken(0x8011F378), not_taken(0x8011F38C), label(0x8011F3A8), not_taken(0x8011F3B8))
{
    ROUTINE_BEGIN
        CARD_ENTRY_WITH_MODE();
        GOTO_IF(r[V0] != 0, 0x8011F364);
    NOT_TAKEN(0x8011F284)
        r[V0] = LOAD8U(r[S0] + kCardShown);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011F354);
    NOT_TAKEN(0x8011F294)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kCardProbePorts, 0x8011F2A0);
    RESUME(0x8011F2A0)
        r[V0] = LOAD8U(r[S0] + kCardMask);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011F2C8);
    NOT_TAKEN(0x8011F2B0)
        RUN(3);
        STORE8(r[S0] + kCardState, r[S1] != 0 ? kCardStateNoCardLoad : kCardStateNoCardSave);
        RUN(2);
        JUMP(kCardPortChoiceExit);
    // a0 is what the probe left in it.
    LABEL(0x8011F2C8)
        CARD_SCREEN_OPEN(0x8011F2D0);
    RESUME(0x8011F2D0)
        CARD_HEADING(r[S1] != 0 ? 7 : 0, 0x8011F2DC);
    RESUME(0x8011F2DC)
        CARD_TEXT(r[S1] != 0 ? 27 : 4, 2, 228, 156, 0x8011F2F4);
    RESUME(0x8011F2F4)
        r[V0] = LOAD8U(r[S0] + kCardMask);
        RUN(3);
        GOTO_IF((r[V0] & 1) == 0, 0x8011F318);
    NOT_TAKEN(0x8011F304)
        RUN(5);
        r[A0] = 2;
        r[A1] = 0;
        r[A2] = 228;
        r[A3] = 108;
        CALL(kModuleText, 0x8011F318);
    RESUME(0x8011F318)
        r[V0] = LOAD8U(r[S0] + kCardMask);
        RUN(3);
        GOTO_IF((r[V0] & 2) == 0, 0x8011F33C);
    NOT_TAKEN(0x8011F328)
        RUN(5);
        r[A0] = 3;
        r[A1] = 1;
        r[A2] = 228;
        r[A3] = 132;
        CALL(kModuleText, 0x8011F33C);
    RESUME(0x8011F33C)
        CARD_PROMPT(0, 1, 0x8011F34C);
    // The texts are up: the shown flag set, then (from a later frame too) the opening phase
    // ended once the mode task has stopped; out by the way on to the close.
    RESUME(0x8011F34C)
        RUN(1);
        STORE8(r[S0] + kCardShown, 1);
    LABEL(0x8011F354)
        RUN(2);
        r[A0] = r[S0];
        CALL(kMenuStartWhenModeIdle, 0x8011F35C);
    RESUME(0x8011F35C)
        RUN(2);
        JUMP(kCardPortChoiceExit);
    // Phase 1: the new-press word read once, in v0; Triangle wins over Cross.
    LABEL(0x8011F364)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        JUMP_IF((r[V0] & kCardAnswer) == 0, kCardPortChoiceStep);
    NOT_TAKEN(0x8011F378)
        r[V1] = LOAD8S(r[S0] + kCardCursor);
        RUN(4);
        GOTO_IF((r[V0] & kPadTriangle) != 0 || r[V1] == 2, 0x8011F3A8);
    // A port: on to the load step, which reads the card first (the port byte stored in the
    // jump's delay slot; the phase is cleared on the way out).
    NOT_TAKEN(0x8011F38C)
        RUN(1);
        STORE8(r[S0] + kCardState, kCardStateLoadStep);
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundForward);
        RUN(2);
        STORE8(r[S0] + kCardPort, r[V1] + 1);
        JUMP(kCardPortChoiceDone);
    // Leaving: into the progress choice when the load menu has progress (the whole check word
    // tested here), else the leave state, which v1 holds from the first branch's delay slot.
    LABEL(0x8011F3A8)
        RUN(1);
        r[V0] = LOAD16U(kSaveEntryWork);
        RUN(2);
        r[V1] = kCardStateLeave;
        JUMP_IF(r[S1] == 0, kCardPortChoiceLeave);
    NOT_TAKEN(0x8011F3B8)
        RUN(2);
        JUMP_IF(r[V0] == 0, kCardPortChoiceLeave);
        FALL_THROUGH(kCardPortChoiceProgress);
    ROUTINE_END
}

// The load menu with progress: the progress choice instead.
GAME_ROUTINE(kCardPortChoiceProgress, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = kCardStateEntryChoice;
        FALL_THROUGH(kCardPortChoiceLeave);
    ROUTINE_END
}

// The leave's state (v1) and its sound.
GAME_ROUTINE(kCardPortChoiceLeave, 3)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kCardState, r[V1]);
        RUN(1);
        r[V0] = kCardSoundBack;
        STORE8(r[S0] + kCardSound, r[V0]);
        FALL_THROUGH(kCardPortChoiceDone);
    ROUTINE_END
}

// A choice made: the phase cleared, then the saved registers back and the return.
GAME_ROUTINE(kCardPortChoiceDone, 6)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kCardPhase, 0);
        CLOSE_FRAME_SHORT(32, 2);
    ROUTINE_END
}

// The frames that leave the record as it is: on to the close.
GAME_ROUTINE(kCardPortChoiceExit, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP(kCardPortChoiceClose);
    ROUTINE_END
}

// The cursor step over the two ports and the exit entry; it returns into the close.
GAME_ROUTINE(kCardPortChoiceStep, 3)
{
    ROUTINE_BEGIN
        CARD_CURSOR_STEP(1, kCardPortChoiceClose);
    ROUTINE_END
}

GAME_ROUTINE(kCardPortChoiceClose, 6)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The slot list: the file the load step read shown slot by slot; in the load menu an empty
// slot is refused.
GAME_ROUTINE(kCardSlotList, 136, not_taken(0x8011F43C), 0x8011F444, 0x8011F450, 0x8011F46C, 0x8011F484, 0x8011F49C,
             0x8011F4B4, 0x8011F4CC, 0x8011F4DC, 0x8011F4EC, label(0x8011F4FC), not_taken(0x8011F514),
             not_taken(0x8011F51C), not_taken(0x8011F544), label(0x8011F554), label(0x8011F580), not_taken(0x8011F59C),
             label(0x8011F5BC), 0x8011F5C8, not_taken(0x8011F5D0), not_taken(0x8011F5E0), 0x8011F600)
{
    ROUTINE_BEGIN
        CARD_ENTRY_WITH_MODE();
        GOTO_IF(r[V0] != 0, 0x8011F4FC);
    NOT_TAKEN(0x8011F43C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kModuleScreenOpen, 0x8011F444);
    RESUME(0x8011F444)
        CARD_HEADING(r[S1] != 0 ? 8 : 1, 0x8011F450);
    RESUME(0x8011F450)
        r[V0] = LOAD8U(r[S0] + kCardPort);
        CARD_TEXT((r[V0] + 6) & 0xFF, kModuleNoRow, 160, 56, 0x8011F46C);
    RESUME(0x8011F46C)
        CARD_TEXT(10, 0, 176, 104, 0x8011F484);
    RESUME(0x8011F484)
        CARD_TEXT(11, 1, 176, 128, 0x8011F49C);
    RESUME(0x8011F49C)
        CARD_TEXT(12, 2, 176, 152, 0x8011F4B4);
    RESUME(0x8011F4B4)
        CARD_TEXT(r[S1] != 0 ? 27 : 4, 3, 176, 176, 0x8011F4CC);
    RESUME(0x8011F4CC)
        CARD_PROMPT(3, 1, 0x8011F4DC);
    RESUME(0x8011F4DC)
        RUN(4);
        r[A0] = slot_entry(0);
        r[A1] = 1;
        CALL(kModuleEntryShow, 0x8011F4EC);
    RESUME(0x8011F4EC)
        RUN(1);
        STORE8(r[S0] + kCardPhase, 1);
        RUN(2);
        GOTO(0x8011F600);
    // Phase 1: Cross on a slot first (the cursor in v1).
    LABEL(0x8011F4FC)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        r[V1] = LOAD8S(r[S0] + kCardCursor);
        RUN(3);
        GOTO_IF((r[V0] & kPadCross) == 0 || static_cast<i32>(r[V1]) >= 3, 0x8011F580);
    NOT_TAKEN(0x8011F514)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x8011F554);
    NOT_TAKEN(0x8011F51C)
        RUN(6);
        r[V0] = LOAD16U(slot_entry(r[V1]));
        RUN(3);
        GOTO_IF((r[V0] & kSaveCheckBits) != 0, 0x8011F554);
    NOT_TAKEN(0x8011F544)
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundRefused);
        RUN(2);
        GOTO(0x8011F600);
    LABEL(0x8011F554)
        RUN(1);
        STORE8(r[S0] + kCardSlot, r[V1]);
        RUN(3);
        STORE8(r[S0] + kCardState, r[S1] != 0 ? kCardStateConfirmLoad : kCardStateConfirmSave);
        STORE8(r[S0] + kCardPhase, 0);
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundForward);
        RUN(2);
        GOTO(0x8011F600);
    // The word read again: Triangle, or Cross on the exit entry, back to the port choice.
    LABEL(0x8011F580)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        r[V1] = LOAD8S(r[S0] + kCardCursor);
        RUN(4);
        GOTO_IF((r[V0] & kPadTriangle) == 0 && ((r[V0] & kPadCross) == 0 || r[V1] != 3), 0x8011F5BC);
    NOT_TAKEN(0x8011F59C)
        RUN(2);
        STORE8(r[S0] + kCardState, r[S1] != 0 ? kCardStatePortLoad : kCardStatePortSave);
        STORE8(r[S0] + kCardPhase, 0);
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundBack);
        RUN(2);
        GOTO(0x8011F600);
    LABEL(0x8011F5BC)
        CARD_CURSOR_STEP(2, 0x8011F5C8);
    RESUME(0x8011F5C8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011F600);
    NOT_TAKEN(0x8011F5D0)
        r[V1] = LOAD8S(r[S0] + kCardCursor);
        RUN(3);
        GOTO_IF(r[V1] == 3, 0x8011F600);
    NOT_TAKEN(0x8011F5E0)
        RUN(8);
        r[A0] = slot_entry(r[V1]);
        r[A1] = 1;
        CALL(kModuleEntryShow, 0x8011F600);
    RESUME(0x8011F600)
        RUN(7);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The confirmation, entry: the phase tested, the screen opened and its heading.
GAME_ROUTINE(kCardConfirm, 18, not_taken(0x8011F65C), 0x8011F664)
{
    ROUTINE_BEGIN
        CARD_ENTRY_WITH_MODE();
        JUMP_IF(r[V0] != 0, kCardConfirmInput);
    NOT_TAKEN(0x8011F65C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kModuleScreenOpen, 0x8011F664);
    RESUME(0x8011F664)
        RUN(6);
        r[A0] = r[S1] != 0 ? 9 : 2;
        CALL(kModuleHeading, kCardConfirmTexts);
    ROUTINE_END
}

// The rest of the first frame: the port's heading, the chosen slot twice, the two entries,
// the prompt and the slot's contents.
GAME_ROUTINE(kCardConfirmTexts, 54, 0x8011F698, 0x8011F6B4, 0x8011F6E0, 0x8011F6F8, 0x8011F710, 0x8011F720,
             0x8011F73C)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kCardPort);
        CARD_TEXT((r[V0] + 6) & 0xFF, kModuleNoRow, 176, 56, 0x8011F698);
    RESUME(0x8011F698)
        r[V0] = LOAD8U(r[S0] + kCardSlot);
        CARD_TEXT((r[V0] + 10) & 0xFF, kModuleNoRow, 176, 80, 0x8011F6B4);
    // The slot again, in the question, which stands elsewhere in the load menu.
    RESUME(0x8011F6B4)
        r[V0] = LOAD8U(r[S0] + kCardSlot);
        RUN(4);
        CARD_TEXT((r[V0] + 10) & 0xFF, kModuleNoRow, r[S1] != 0 ? 310 : 199, r[S1] != 0 ? 144 : 160, 0x8011F6E0);
    RESUME(0x8011F6E0)
        CARD_TEXT(15, 0, 288, 176, 0x8011F6F8);
    RESUME(0x8011F6F8)
        CARD_TEXT(16, 1, 288, 192, 0x8011F710);
    RESUME(0x8011F710)
        CARD_PROMPT(7, 0, 0x8011F720);
    RESUME(0x8011F720)
        r[V0] = LOAD8S(r[S0] + kCardSlot);
        RUN(6);
        r[A0] = slot_entry(r[V0]);
        r[A1] = 0;
        CALL(kModuleEntryShow, 0x8011F73C);
    RESUME(0x8011F73C)
        RUN(1);
        STORE8(r[S0] + kCardPhase, 1);
        RUN(4);
        JUMP(kCardConfirmExit);
    ROUTINE_END
}

// Phase 1: Cross on entry 0 confirms (the load menu takes the slot's entry into
// `save_entry_work`, check word and all, untested); Triangle or Cross on entry 1 goes back to
// the slot list.
GAME_ROUTINE(kCardConfirmInput, 94, not_taken(0x8011F76C), not_taken(0x8011F774), label(0x8011F77C),
             label(0x8011F870), label(0x8011F884), not_taken(0x8011F898), label(0x8011F8B8), 0x8011F8C4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        r[V1] = LOAD8S(r[S0] + kCardCursor);
        RUN(3);
        GOTO_IF((r[V0] & kPadCross) == 0 || r[V1] != 0, 0x8011F884);
    NOT_TAKEN(0x8011F76C)
        RUN(2);
        GOTO_IF(r[S1] != 0, 0x8011F77C);
    NOT_TAKEN(0x8011F774)
        RUN(2);
        r[V0] = kCardStateSaveStep;
        GOTO(0x8011F870);
    LABEL(0x8011F77C)
        r[V0] = LOAD8S(r[S0] + kCardSlot);
        RUN(5);
        r[A0] = slot_entry(r[V0]);
        r[A1] = kSaveEntryWork;
        REPEAT(13, CARD_COPY_WORD)
        RUN(1);
        STORE8(r[S0] + kCardContinue, 1);
        RUN(1);
        r[V0] = kCardStateLeave;
    LABEL(0x8011F870)
        STORE8(r[S0] + kCardState, r[V0]);
        STORE8(r[S0] + kCardPhase, 0);
        STORE8(r[S0] + kCardShown, 0);
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundForward);
        JUMP(kCardConfirmExit);
    LABEL(0x8011F884)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kCardAnswer) == 0, 0x8011F8B8);
    NOT_TAKEN(0x8011F898)
        RUN(2);
        STORE8(r[S0] + kCardState, r[S1] != 0 ? kCardStateSlotsLoad : kCardStateSlotsSave);
        STORE8(r[S0] + kCardPhase, 0);
        RUN(1);
        STORE8(r[S0] + kCardSound, kCardSoundBack);
        RUN(2);
        JUMP(kCardConfirmExit);
    LABEL(0x8011F8B8)
        CARD_CURSOR_STEP(0, 0x8011F8C4);
    RESUME(0x8011F8C4)
        RUN(2);
        FALL_THROUGH(kCardConfirmExit);
    ROUTINE_END
}

GAME_ROUTINE(kCardConfirmExit, 7)
{
    ROUTINE_BEGIN
        RUN(1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
