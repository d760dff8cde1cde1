// The options screen: a three-state sequence its runner steps once a frame, inside the
// calling task, until the done flag is set. State 0 clears the pools, makes the cursor
// effect, resets layers 1 and 2 and waits for mode 2; state 1 moves the cursor over the
// eight entries, toggles the sound output, assigns pad buttons to the six button entries and
// copies the options into the save entry every frame; state 2 waits for mode 3 and applies
// the sound output mode.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/front_sequence_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/sequence_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// The runner: the record cleared, then per frame the state's handler from the table (the
// state read signed), the drawing and a frame's sleep, until the done flag reads non-zero.
// No frame finish and no message window here. s0 holds the record.
GAME_ROUTINE(kOptionScreen, 46, 0x8011DCB4, 0x8011DCDC, 0x8011DCE4, 0x8011DCEC, 0x8011DCF4, 0x8011DCFC, 0x8011DD04,
             0x8011DD0C, not_taken(0x8011DD1C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(8);
        r[S0] = kOptionsSeq;
        STORE8(r[S0] + kOptionsState, 0);
        STORE8(r[S0] + kOptionsSubState, 0);
        STORE8(r[S0] + kOptionsCursor, 0);
        STORE8(r[S0] + kOptionsDone, 0);
    RESUME(0x8011DCB4)
        r[V0] = LOAD8S(r[S0] + kOptionsState);
        RUN(5);
        r[V0] = LOAD32(kOptionsSeqHandlers + 4 * r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x8011DCDC);
    RESUME(0x8011DCDC)
        CALL_AT(kDrawListsClear, 0x8011DCE4)
        CALL_AT(kFxUpdateAll, 0x8011DCEC)
        CALL_AT(kLayersAutoScroll, 0x8011DCF4)
        CALL_AT(kObjDrawAll, 0x8011DCFC)
        CALL_AT(kTileLayersDraw, 0x8011DD04)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x8011DD0C);
    RESUME(0x8011DD0C)
        r[V0] = LOAD8U(r[S0] + kOptionsDone);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011DCB4);
    NOT_TAKEN(0x8011DD1C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0. Its first frame: the pools emptied, the cursor effect made (kind 36, watching the
// cursor byte) when the pool gives a record, the camera at 0, layers 1 and 2 reset, mode 2
// started. Later frames: state 1 once the mode task has ended.
GAME_ROUTINE(kOptionsEnter, 50, not_taken(0x8011DD4C), 0x8011DD54, 0x8011DD5C, not_taken(0x8011DD64),
             label(0x8011DD84), 0x8011DDA0, 0x8011DDB0, 0x8011DDB8, label(0x8011DDC8), not_taken(0x8011DDD8),
             label(0x8011DDE4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kOptionsSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011DDC8);
    NOT_TAKEN(0x8011DD4C)
        CALL_AT(kObjPoolsReset, 0x8011DD54)
        CALL_AT(kObjAllocFx, 0x8011DD5C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011DD84);
    NOT_TAKEN(0x8011DD64)
        RUN(1);
        r[T0] = 1;
        STORE8(r[V0] + kObjInUse, r[T0]);
        RUN(1);
        r[T0] = kOptionsCursorKind;
        STORE8(r[V0] + kObjKind, r[T0]);
        STORE8(r[V0] + kObjParam, 0);
        RUN(2);
        r[T1] = kOptionsSeq + kOptionsCursor;
        STORE32(r[V0] + kObjWatchedByte, r[T1]);
    LABEL(0x8011DD84)
        RUN(1);
        STORE16(kObjViewY, 0);
        STORE16(kObjViewX, 0);
        RUN(4);
        r[A0] = kLayerRecord1;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x8011DDA0);
    RESUME(0x8011DDA0)
        RUN(4);
        r[A0] = kLayerRecord2;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x8011DDB0);
    RESUME(0x8011DDB0)
        RUN(2);
        r[A0] = kOptionsEnterMode;
        CALL(kEffectStart, 0x8011DDB8);
    RESUME(0x8011DDB8)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kOptionsSubState, r[V0]);
        RUN(2);
        GOTO(0x8011DDE4);
    LABEL(0x8011DDC8)
        RUN(1);
        r[V0] = LOAD8U(kEffectRunningByte);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011DDE4);
    NOT_TAKEN(0x8011DDD8)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kOptionsState, r[V0]);
        STORE8(r[S0] + kOptionsSubState, 0);
    LABEL(0x8011DDE4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1, once a frame: s2 the newly pressed word, s1 the cursor. Start (or Cross on entry
// 7) leaves without storing the cursor or the options; otherwise Down then Up move the cursor
// with wrap-around, Left, Right or Cross on entry 6 toggles the sound output, a low-byte
// button on entries 0-5 is assigned, and the options go into the save entry.
GAME_ROUTINE(kOptionsInput, 80, not_taken(0x8011DE28), not_taken(0x8011DE34), label(0x8011DE40), not_taken(0x8011DE4C),
             0x8011DE54, label(0x8011DE68), not_taken(0x8011DE74), 0x8011DE7C, label(0x8011DE90), not_taken(0x8011DEA0),
             not_taken(0x8011DEAC), 0x8011DEC8, not_taken(0x8011DED4), not_taken(0x8011DEE0), 0x8011DEE8, 0x8011DEF0,
             0x8011DEF8, label(0x8011DF00), 0x8011DF08, label(0x8011DF1C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(2);
        r[S0] = r[A0];
        r[S2] = LOAD16U(kPad1Pressed);
        r[S1] = LOAD8U(r[S0] + kOptionsCursor);
        RUN(3);
        GOTO_IF((r[S2] & kButtonStart) != 0, 0x8011DF00);
    NOT_TAKEN(0x8011DE28)
        RUN(3);
        GOTO_IF(r[S1] != kOptionsLastEntry, 0x8011DE40);
    NOT_TAKEN(0x8011DE34)
        RUN(3);
        GOTO_IF((r[S2] & kPadCross) != 0, 0x8011DF00);
    LABEL(0x8011DE40)
        RUN(3);
        GOTO_IF((r[S2] & kPadDown) == 0, 0x8011DE68);
    NOT_TAKEN(0x8011DE4C)
        RUN(2);
        r[A0] = kSoundCursor;
        CALL(kSfxPlay, 0x8011DE54);
    RESUME(0x8011DE54)
        RUN(5);
        r[S1] = r[S1] == kOptionsLastEntry ? 0 : r[S1] + 1;
    LABEL(0x8011DE68)
        RUN(3);
        GOTO_IF((r[S2] & kPadUp) == 0, 0x8011DE90);
    NOT_TAKEN(0x8011DE74)
        RUN(2);
        r[A0] = kSoundCursor;
        CALL(kSfxPlay, 0x8011DE7C);
    RESUME(0x8011DE7C)
        RUN(5);
        r[S1] = r[S1] == 0 ? kOptionsLastEntry : r[S1] - 1;
    LABEL(0x8011DE90)
        STORE8(r[S0] + kOptionsCursor, r[S1]);
        RUN(3);
        GOTO_IF((r[S2] & kOptionsToggleButtons) == 0, 0x8011DEC8);
    NOT_TAKEN(0x8011DEA0)
        RUN(3);
        GOTO_IF((r[S1] & 0xFF) != kOptionsSoundEntry, 0x8011DEC8);
    NOT_TAKEN(0x8011DEAC)
        RUN(1);
        r[V0] = LOAD8U(kSoundOutputMode);
        RUN(2);
        STORE8(kSoundOutputMode, r[V0] ^ 1);
        RUN(2);
        r[A0] = kSoundOptionChange;
        CALL(kSfxPlay, 0x8011DEC8);
    RESUME(0x8011DEC8)
        RUN(3);
        GOTO_IF((r[S2] & kOptionsAssignable) == 0, 0x8011DEF0);
    NOT_TAKEN(0x8011DED4)
        RUN(3);
        GOTO_IF(static_cast<i32>(sext8(r[S1] & 0xFF)) >= kOptionsSoundEntry, 0x8011DEF0);
    NOT_TAKEN(0x8011DEE0)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[S2] & kOptionsAssignable;
        CALL(kOptionButtonAssign, 0x8011DEE8);
    RESUME(0x8011DEE8)
        RUN(2);
        r[A0] = kSoundOptionChange;
        CALL(kSfxPlay, 0x8011DEF0);
    RESUME(0x8011DEF0)
        CALL_AT(kSaveEntryStoreOptions, 0x8011DEF8)
        RUN(2);
        GOTO(0x8011DF1C);
    LABEL(0x8011DF00)
        RUN(2);
        r[A0] = kSoundLeave;
        CALL(kSfxPlay, 0x8011DF08);
    RESUME(0x8011DF08)
        RUN(3);
        r[V0] = 2;
        STORE8(r[S0] + kOptionsState, r[V0]);
        STORE8(r[S0] + kOptionsSubState, 0);
    LABEL(0x8011DF1C)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// State 2. Its first frame starts mode 3; once that mode task has ended the pools are
// emptied, the sound output mode applied and the done flag set. ra and s0 are restored
// here; the entry after releases the frame.
GAME_ROUTINE(kOptionsLeave, 29, not_taken(0x8011DF58), 0x8011DF60, label(0x8011DF70), not_taken(0x8011DF84), 0x8011DF8C,
             0x8011DF9C, label(0x8011DFA4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kOptionsSubState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011DF70);
    NOT_TAKEN(0x8011DF58)
        RUN(2);
        r[A0] = kOptionsLeaveMode;
        CALL(kEffectStart, 0x8011DF60);
    RESUME(0x8011DF60)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kOptionsSubState, r[V0]);
        RUN(2);
        GOTO(0x8011DFA4);
    LABEL(0x8011DF70)
        RUN(1);
        r[V0] = LOAD8U(kEffectRunningByte);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011DFA4);
    NOT_TAKEN(0x8011DF84)
        CALL_AT(kObjPoolsReset, 0x8011DF8C)
        RUN(1);
        r[V0] = LOAD8U(kSoundOutputMode);
        RUN(2);
        r[A0] = r[V0] ^ 1;
        CALL(kSoundStereoOrMono, 0x8011DF9C);
    RESUME(0x8011DF9C)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kOptionsDone, r[V0]);
    LABEL(0x8011DFA4)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        FALL_THROUGH(kOptionsLeaveReturn);
    ROUTINE_END
}

GAME_ROUTINE(kOptionsLeaveReturn, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 the record, a1 the pressed low-byte buttons. a3 = the lowest of them (bits 0-7 tried in
// turn), a1 = the first entry of 0-6 that holds it (7: none) and a2 its address; the cursor
// read signed into v0, then the entry after swaps.
GAME_ROUTINE(kOptionButtonAssign, 31, label(0x8011DFC0), not_taken(0x8011DFD0), label(0x8011DFE0), label(0x8011DFF0),
             not_taken(0x8011E004), label(0x8011E014))
{
    ROUTINE_BEGIN
        RUN(2);
        r[T0] = 0;
        r[T1] = 1;
    LABEL(0x8011DFC0)
        RUN(4);
        r[A3] = r[T1] << (r[T0] & 31);
        GOTO_IF((r[A1] & r[A3]) != 0, 0x8011DFE0);
    NOT_TAKEN(0x8011DFD0)
        RUN(4);
        r[T0] += 1;
        GOTO_IF(r[T0] < 8, 0x8011DFC0);
    LABEL(0x8011DFE0)
        RUN(4);
        r[V1] = kOptionBlock;
        r[A1] = 0;
        r[A2] = r[V1];
    LABEL(0x8011DFF0)
        r[V0] = LOAD16U(r[A2]);
        RUN(4);
        GOTO_IF((r[V0] & r[A3]) != 0, 0x8011E014);
    NOT_TAKEN(0x8011E004)
        RUN(4);
        r[A1] += 1;
        const bool more = r[A1] < kOptionSearched;
        r[A2] += 2;
        GOTO_IF(more, 0x8011DFF0);
    LABEL(0x8011E014)
        r[V0] = LOAD8S(r[A0] + kOptionsCursor);
        RUN(7);
        FALL_THROUGH(kOptionButtonSwap);
    ROUTINE_END
}

// The entry under the cursor takes the button; the entry that held it (when one did) takes
// the cursor entry's old button.
GAME_ROUTINE(kOptionButtonSwap, 10, not_taken(0x8011E050), label(0x8011E054))
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[V1] + 2 * r[V0];
        r[T0] = LOAD16U(r[V0]);
        STORE16(r[V0], r[A3]);
        RUN(3);
        GOTO_IF(r[A1] >= kOptionSearched, 0x8011E054);
    NOT_TAKEN(0x8011E050)
        STORE16(r[A2], r[T0]);
    LABEL(0x8011E054)
        RUN(2);
        RETURN();
    ROUTINE_END
}
