// The selection menu's option positions: two four-way choices stepped with Left and Right
// over their availability masks (the first confirmed with Start or Cross, which applies colour
// block 0 and places the fixed record with the choice; the second copying its index out on
// every call), an accept gate on the current stage, and the slot browser that opens the
// message-window frame, walks the slots that are not empty with their messages and closes.
// Each takes a0 = the selection-menu record.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/selection_menu_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The index 0-3 of a single-bit choice 1, 2, 4, 8.
constexpr u32 choice_index(u32 c)
{
    return (c >> 1) - (c == 8 ? 1 : 0);
}

} // namespace

// The menu's next state: +1 up by one, +2 and +3 cleared (five instructions).
#define ADVANCE(record)                                                                                        \
    r[V0] = LOAD8U((record) + kMenuState);                                                                     \
    RUN(1);                                                                                                    \
    STORE8((record) + kMenuState, r[V0] + 1);                                                                  \
    STORE8((record) + kMenuSubState, 0);                                                                       \
    STORE8((record) + kMenuStep, 0)

// One step of a choice in a2 from the current choice in s1 over the mask in s2: Left halves
// (a signed shift; 0 or below wraps to 8), Right doubles (above 8 wraps to 1); coming back to
// the current choice ends the search at `none`; a choice in the mask goes on past the loop.
#define STEP_LEFT(t) ((static_cast<i8>(t) >> 1) <= 0 ? 8u : static_cast<u32>(static_cast<i8>(t) >> 1) & 0xFF)
#define STEP_RIGHT(t) (static_cast<i8>(2 * (t)) > 8 ? 1u : (2 * (t)) & 0xFF)
#define CHOICE_SEARCH(start, loop, test, STEP, none)                                                       \
    NOT_TAKEN(start)                                                                                           \
        RUN(1);                                                                                                \
        r[A2] = r[S1];                                                                                         \
    LABEL(loop)                                                                                                \
        RUN(5);                                                                                                \
        r[A2] = STEP(r[A2]);                                                                                   \
        GOTO_IF(r[A2] == r[S1], none);                                                                         \
    NOT_TAKEN(test)                                                                                            \
        RUN(3);                                                                                                \
        GOTO_IF((r[A2] & r[S2]) == 0, loop);

// A refusal: sound 57, then on to `next`.
#define REFUSE_THEN(ret, next)                                                                                 \
    r[A0] = kMenuRefuseSound;                                                                                  \
    CALL_AT(kSfxPlay, ret)                                                                                     \
    RUN(2);                                                                                                    \
    GOTO(next);

// Left and Right do nothing while the fixed record or the exit request is set.
#define STEPS_BLOCKED(next)                                                                                    \
    r[V0] = LOAD8U(kObjFixed96 + kObjInUse);                                                                   \
    r[A0] = LOAD8U(kExitRequest);                                                                              \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] != 0 || r[A0] != 0, next);

// The first choice (+9): with no current choice only Start acts (the next state, +9 kept).
// Start or Cross confirm: at once while the fixed record is in use; refused (sound 57) while
// the exit request is set, or for choice 0 while the player's byte +126 is set; otherwise
// colour block 0 applied, the fixed record placed with the index, and the next state. Left and
// Right step while neither the fixed record nor the exit request is set. +9 is rewritten
// from the mask and the choice. s1 holds the choice, s2 the mask, v1 the new presses.
GAME_ROUTINE(kChoiceConfirmed, 150, not_taken(0x8011325C), not_taken(0x80113264), label(0x80113280),
             not_taken(0x8011328C), not_taken(0x8011329C), label(0x801132B8), not_taken(0x801132C8), 0x801132D0,
             label(0x801132D8), not_taken(0x801132E8), 0x801132F0, label(0x801132F8), 0x80113308, label(0x8011333C),
             not_taken(0x80113348), not_taken(0x8011335C), label(0x80113360), not_taken(0x80113374),
             not_taken(0x80113380), label(0x80113388), not_taken(0x80113394), not_taken(0x801133A8), label(0x801133AC),
             not_taken(0x801133C0), label(0x801133CC), 0x801133D8, label(0x801133E8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(34);
        r[S0] = r[A0];
        r[V1] = LOAD16U(kPad1Pressed);
        r[V0] = LOAD8U(r[S0] + kMenuSelectorA);
        RUN(3);
        r[S1] = r[V0] & 0x0F;
        r[S2] = r[V0] >> 4;
        GOTO_IF(r[S1] != 0, 0x80113280);
    NOT_TAKEN(0x8011325C)
        RUN(2);
        GOTO_IF(!(r[V1] & kButtonStart), 0x801133E8);
    NOT_TAKEN(0x80113264)
        ADVANCE(r[S0]);
        RUN(2);
        GOTO(0x801133E8);
    LABEL(0x80113280)
        RUN(3);
        GOTO_IF(!(r[V1] & (kButtonStart | kPadCross)), 0x8011333C);
    NOT_TAKEN(0x8011328C)
        r[V0] = LOAD8U(kObjFixed96 + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801132B8);
    NOT_TAKEN(0x8011329C)
        ADVANCE(r[S0]);
        RUN(2);
        GOTO(0x801133D8);
    LABEL(0x801132B8)
        r[V0] = LOAD8U(kExitRequest);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801132D8);
    NOT_TAKEN(0x801132C8)
        REFUSE_THEN(0x801132D0, 0x801133D8)
    LABEL(0x801132D8)
        r[V0] = LOAD8U(kPlayerNoFirstChoice);
        RUN(3);
        GOTO_IF(!(r[V0] != 0 && choice_index(r[S1]) == 0), 0x801132F8);
    NOT_TAKEN(0x801132E8)
        REFUSE_THEN(0x801132F0, 0x801133D8)
    LABEL(0x801132F8)
        RUN(1);
        STORE8(kSelectedVariant, 0);
        RUN(2);
        CALL(kSelectionApply, 0x80113308);
    RESUME(0x80113308)
        RUN(1);
        STORE8(kObjFixed96 + kObjInUse, 1);
        RUN(3);
        r[A2] = choice_index(r[S1]);
        STORE8(kFixedChoice, r[A2]);
        ADVANCE(r[S0]);
        RUN(2);
        GOTO(0x801133D8);
    LABEL(0x8011333C)
        RUN(3);
        GOTO_IF(!(r[V1] & kPadLeft), 0x80113388);
    NOT_TAKEN(0x80113348)
        STEPS_BLOCKED(0x801133D8)
    CHOICE_SEARCH(0x8011335C, 0x80113360, 0x80113374, STEP_LEFT, 0x801133D8)
    NOT_TAKEN(0x80113380)
        RUN(2);
        GOTO(0x801133CC);
    LABEL(0x80113388)
        RUN(3);
        GOTO_IF(!(r[V1] & kPadRight), 0x801133D8);
    NOT_TAKEN(0x80113394)
        STEPS_BLOCKED(0x801133D8)
    CHOICE_SEARCH(0x801133A8, 0x801133AC, 0x801133C0, STEP_RIGHT, 0x801133D8)
    LABEL(0x801133CC)
        RUN(1);
        r[S1] = r[A2];
        r[A0] = kMenuCursorSound;
        CALL_AT(kSfxPlay, 0x801133D8)
        RUN(3);
        STORE8(r[S0] + kMenuSelectorA, (r[S2] << 4) | r[S1]);
    LABEL(0x801133E8)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// The second choice (+10): nothing while +10 is 0; Start is the next state, Left and Right
// step; +10 rewritten and the choice's index copied to the game's byte on every call.
GAME_ROUTINE(kChoiceCopied, 83, not_taken(0x8011347C), not_taken(0x80113484), label(0x801134A0), not_taken(0x801134AC),
             label(0x801134B0), not_taken(0x801134C4), not_taken(0x801134D0), label(0x801134D8), not_taken(0x801134E4),
             label(0x801134E8), not_taken(0x801134FC), label(0x80113508), 0x80113514, label(0x80113534))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(20);
        r[S0] = r[A0];
        r[V1] = LOAD16U(kPad1Pressed);
        r[V0] = LOAD8U(r[S0] + kMenuSelectorB);
        RUN(3);
        r[S1] = r[V0] & 0x0F;
        r[S2] = r[V0] >> 4;
        GOTO_IF(r[V0] == 0, 0x80113534);
    NOT_TAKEN(0x8011347C)
        RUN(2);
        GOTO_IF(!(r[V1] & kButtonStart), 0x801134A0);
    NOT_TAKEN(0x80113484)
        ADVANCE(r[S0]);
        RUN(2);
        GOTO(0x80113514);
    LABEL(0x801134A0)
        RUN(3);
        GOTO_IF(!(r[V1] & kPadLeft), 0x801134D8);
    CHOICE_SEARCH(0x801134AC, 0x801134B0, 0x801134C4, STEP_LEFT, 0x80113514)
    NOT_TAKEN(0x801134D0)
        RUN(2);
        GOTO(0x80113508);
    LABEL(0x801134D8)
        RUN(3);
        GOTO_IF(!(r[V1] & kPadRight), 0x80113514);
    CHOICE_SEARCH(0x801134E4, 0x801134E8, 0x801134FC, STEP_RIGHT, 0x80113514)
    LABEL(0x80113508)
        RUN(1);
        r[S1] = r[A2];
        r[A0] = kMenuCursorSound;
        CALL_AT(kSfxPlay, 0x80113514)
        RUN(3);
        STORE8(r[S0] + kMenuSelectorB, (r[S2] << 4) | r[S1]);
        RUN(3);
        STORE8(kChargeLevel, choice_index(r[S1]));
    LABEL(0x80113534)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// The accept gate (+11): disabled, Start is refused; enabled, Start or Cross are accepted on
// stage 0, on stages 1-8 whose availability record (by the stage's record number) is set, and
// on stage 9 once the game's byte is 4 or more: the accept byte set and the next state.
GAME_ROUTINE(kAcceptGate, 60, not_taken(0x801135B4), not_taken(0x801135BC), label(0x801135C4), not_taken(0x801135D0),
             not_taken(0x80113600), label(0x80113624), 0x8011362C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(17);
        r[S0] = r[A0];
        r[V1] = LOAD16U(kPad1Pressed);
        r[V0] = LOAD8U(r[S0] + kMenuAvailFlag);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801135C4);
    NOT_TAKEN(0x801135B4)
        RUN(2);
        GOTO_IF(!(r[V1] & kButtonStart), 0x8011362C);
    NOT_TAKEN(0x801135BC)
        RUN(2);
        GOTO(0x80113624);
    LABEL(0x801135C4)
        RUN(3);
        GOTO_IF(!(r[V1] & (kButtonStart | kPadCross)), 0x8011362C);
    NOT_TAKEN(0x801135D0)
        r[V0] = LOAD8U(kStageIndex);
        r[A1] = LOAD8U(kStageAvailRecords + r[V0]);
        r[A2] = LOAD8U(kMenuAvailTable + 4 * r[A1]);
        r[A3] = LOAD8U(kStageVars);
        RUN(8);
        GOTO_IF(!(r[V0] == 0 || (r[V0] >= 1 && r[V0] <= 8 && r[A2] != 0) || (r[V0] == 9 && r[A3] >= 4)), 0x80113624);
    NOT_TAKEN(0x80113600)
        RUN(1);
        STORE8(kExitDoneFlag, 1);
        ADVANCE(r[S0]);
        RUN(2);
        GOTO(0x8011362C);
    LABEL(0x80113624)
        r[A0] = kMenuRefuseSound;
        CALL_AT(kSfxPlay, 0x8011362C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- The slot browser ----

// The position routine: the step of +3 (a0 the record, a1 the slot bytes, a2 the held pad
// word) while the list position names a slot that is not empty; else Start is the next state.
GAME_ROUTINE(kSlotPosition, 39, not_taken(0x80113670), 0x80113690, label(0x801136A4), not_taken(0x801136B4),
             label(0x801136C8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(4);
        r[S0] = r[A0];
        r[V0] = LOAD8S(r[S0] + kMenuListPos);
        r[V1] = LOAD8U(kSlotBytes + static_cast<i32>(static_cast<i8>(r[V0])));
        RUN(3);
        GOTO_IF(static_cast<i8>(r[V0]) == 8 || r[V1] == 0, 0x801136A4);
    NOT_TAKEN(0x80113670)
        r[V0] = LOAD8U(r[S0] + kMenuStep);
        RUN(2);
        r[V0] = LOAD32(kMenuSlotStepTable + 4 * r[V0]);
        RUN(1);
        r[A0] = r[S0];
        r[A1] = kSlotBytes;
        r[A2] = kPad1Held;
        RUN(3);
        CALL(r[V0], 0x80113690);
    RESUME(0x80113690)
        CLOSE_FRAME(24, 1);
    LABEL(0x801136A4)
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF(!(r[V0] & kButtonStart), 0x801136C8);
    NOT_TAKEN(0x801136B4)
        ADVANCE(r[S0]);
    LABEL(0x801136C8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The opening step: the message-window frame placed in entry 0 of the pool (variant 10 at
// (188, 0), palette 48, draw layer 1) with the message flag and the busy byte set, once; the
// step moves on at the first call that finds the busy byte clear.
GAME_ROUTINE(kSlotOpen, 47, not_taken(0x801136EC), label(0x80113774), not_taken(0x80113784), label(0x80113790))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kMenuMessage);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80113774);
    NOT_TAKEN(0x801136EC)
        RUN(1);
        STORE8(kScreenPool + kObjInUse, 1);
        RUN(1);
        STORE8(kScreenPool + kObjParam, 10);
        RUN(1);
        STORE16(kScreenPool + kObjXPixel, 188);
        STORE16(kScreenPool + kObjYPixel, 0);
        RUN(1);
        STORE8(kScreenPool + kObjPalette, 48);
        STORE8(kScreenPool + kObjFlip, 0);
        RUN(1);
        STORE8(kScreenPool + kObjDrawLayer, 1);
        RUN(12);
        STORE8(kScreenPool + kObjAnimBank, 17);
        r[V1] = LOAD16U(kMenuVramSlot);
        RUN(1);
        STORE16(kScreenPool + kObjVramSlot, r[V1]);
        STORE8(kScreenPool + kObjScreenIndex, 0);
        STORE8(kScreenPool + kObjRelease, 0);
        STORE8(kScreenPool + kObjHidden, 0);
        RUN(1);
        STORE8(r[A0] + kMenuMessage, 1);
        STORE8(r[A0] + kMenuBusy, 1);
    LABEL(0x80113774)
        r[V0] = LOAD8U(r[A0] + kMenuBusy);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80113790);
    NOT_TAKEN(0x80113784)
        r[V0] = LOAD8U(r[A0] + kMenuStep);
        RUN(1);
        STORE8(r[A0] + kMenuStep, r[V0] + 1);
    LABEL(0x80113790)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The browsing step, five host functions of one guest routine on a 32-byte frame (the message
// printer's fifth argument at sp+16; s0 the record at sp+24, ra at sp+28). Entry: the new
// presses into v1, Start to the close.
GAME_ROUTINE(kSlotBrowse, 11)
{
    ROUTINE_BEGIN
        OPEN_ARGS_FRAME();
        RUN(4);
        r[S0] = r[A0];
        r[V1] = LOAD16U(kPad1Pressed);
        RUN(3);
        JUMP_IF(!(r[V1] & kButtonStart), kSlotBrowseMove);
        FALL_THROUGH(kSlotBrowseStart);
    ROUTINE_END
}

// Start: the window's cursor bytes cleared, then the close.
GAME_ROUTINE(kSlotBrowseStart, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(kWindowCursorA, 0);
        STORE8(kWindowCursorB, 0);
        FALL_THROUGH(kSlotBrowseClose);
    ROUTINE_END
}

// The window closed, the busy byte set and the step on; the message flag stays.
GAME_ROUTINE(kSlotBrowseClose, 8, 0x801137D8)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kMessageClose, 0x801137D8);
    RESUME(0x801137D8)
        RUN(1);
        STORE8(r[S0] + kMenuBusy, 1);
        r[V0] = LOAD8U(r[S0] + kMenuStep);
        RUN(2);
        STORE8(r[S0] + kMenuStep, r[V0] + 1);
        JUMP(kSlotBrowseReturn);
    ROUTINE_END
}

// Left and Right: the list position walks down or up (wrapping 0 and 7) to the next slot that
// is not empty, every step stored; back at the start nothing happens. A slot found prints its
// message while the message flag is set and plays sound 20. a1 holds the start, a2 the slot.
#define BROWSE_WALK(start, loop, test, NEXT)                                                                   \
    NOT_TAKEN(start)                                                                                           \
        r[A1] = LOAD8S(r[S0] + kMenuListPos);                                                                  \
        RUN(1);                                                                                                \
    LABEL(loop)                                                                                                \
        r[V0] = LOAD8U(r[S0] + kMenuListPos);                                                                  \
        RUN(1);                                                                                                \
        r[A2] = NEXT(r[V0]);                                                                                   \
        STORE8(r[S0] + kMenuListPos, r[A2]);                                                                   \
        RUN(2);                                                                                                \
        JUMP_IF(static_cast<i8>(r[A2]) == static_cast<i8>(r[A1]), kSlotBrowseReturn);                         \
    NOT_TAKEN(test)                                                                                            \
        r[V0] = LOAD8U(kSlotBytes + r[A2]);                                                                    \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, loop);
#define SLOT_DOWN(p) (static_cast<i8>((p) - 1) < 0 ? 7u : ((p) - 1) & 0xFF)
#define SLOT_UP(p) (static_cast<i8>((p) + 1) > 7 ? 0u : ((p) + 1) & 0xFF)
GAME_ROUTINE(kSlotBrowseMove, 63, not_taken(0x80113850), label(0x80113858), not_taken(0x8011386C),
             not_taken(0x8011387C), label(0x80113884), not_taken(0x80113890), label(0x80113898), not_taken(0x801138AC),
             label(0x801138BC), not_taken(0x801138CC), 0x801138E4)
{
    ROUTINE_BEGIN
        RUN(24);
        GOTO_IF(!(r[V1] & kPadLeft), 0x80113884);
    BROWSE_WALK(0x80113850, 0x80113858, 0x8011386C, SLOT_DOWN)
    NOT_TAKEN(0x8011387C)
        RUN(2);
        GOTO(0x801138BC);
    LABEL(0x80113884)
        RUN(3);
        JUMP_IF(!(r[V1] & kPadRight), kSlotBrowseReturn);
    BROWSE_WALK(0x80113890, 0x80113898, 0x801138AC, SLOT_UP)
    LABEL(0x801138BC)
        r[V0] = LOAD8U(r[S0] + kMenuMessage);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801138E4);
    NOT_TAKEN(0x801138CC)
        r[V1] = LOAD8U(kSlotBytes + r[A2]);
        RUN(2);
        r[A0] = kMessageTable;
        r[A1] = (r[V1] - 1) & 0xFF;
        r[A2] = 13;
        r[A3] = 92;
        STORE32(r[SP] + 16, 32);
        CALL_AT(kMessagePrint, 0x801138E4)
        r[A0] = kMenuCursorSound;
        RUN(2);
        CALL(kSfxPlay, kSlotBrowseReturn);
    ROUTINE_END
}

GAME_ROUTINE(kSlotBrowseReturn, 5)
{
    ROUTINE_BEGIN
        CLOSE_ARGS_FRAME();
    ROUTINE_END
}
