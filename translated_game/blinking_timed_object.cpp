// The blinking timed object (effect kind 5): it sounds and plays its opening animation, holds a
// second one for the time its record brings, then blinks through a closing animation and goes.
// Its per-frame routine calls the state's handler from the game's table, steps and moves it,
// and, on frames whose blink count is even, offers it for drawing and lets it go off screen
// with its spawn link cleared.
#include "runtime/kit/translated_kit.h"
#include "translated_game/effect_kind_steps.h"
#include "translated_game/linked_effect_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_steps.h"

using namespace kit;
using namespace game;

// blink_obj_update: the handler of +1 (unbounded), then the step and the move, which still run
// on a record the vanish handler has just freed.
GAME_ROUTINE(kBlinkObjUpdate, 22, 0x8012B718, 0x8012B720, 0x8012B728)
{
    ROUTINE_BEGIN
        CALL_STATE_ROUTINE(kBlinkStateTable, 0x8012B718);
    RESUME(0x8012B718)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012B720)
        r[A0] = r[S0];
        CALL_AT(kObjMove, 0x8012B728)
        r[V0] = LOAD8U(r[S0] + kBlinkCount);
        RUN(4);
        JUMP_IF((r[V0] & 1) != 0, kBlinkObjUpdateExit);
        FALL_THROUGH(kBlinkObjShow);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjShow, 8, 0x8012B744, 0x8012B74C, 0x8012B754)
{
    ROUTINE_BEGIN
        SHOWN_OR_RELEASED(0x8012B744, 0x8012B74C, 0x8012B754, kBlinkObjUpdateExit);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjUpdateExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// blink_obj_init (state 0): bank 33, the opening animation (+7 + 6) & 0xFF, state 1, layer 4,
// no speed, the blink count and flips cleared, bank 33's slot; then sound 129 panned.
GAME_ROUTINE(kBlinkObjInit, 3)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        FALL_THROUGH(kBlinkObjInitFields);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjInitFields, 16)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S0] = r[A0];
        STORE8(r[S0] + kObjAnimBank, kBlinkBank);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        r[V1] = LOAD8U(r[S0] + kObjState);
        RUN(2);
        r[A1] = (r[V0] + kBlinkOpeningBase) & 0xFF;
        RUN(1);
        STORE8(r[S0] + kObjState, r[V1] + 1);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kBlinkLayer);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE8(r[S0] + kBlinkCount, 0);
        RUN(1);
        r[V0] = LOAD16U(kBlinkSlot);
        FALL_THROUGH(kBlinkObjInitLook);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjInitLook, 11, 0x8012B7C8, 0x8012B7D4)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        r[A0] = r[S0];
        STORE16(r[S0] + kObjVramSlot, r[V0]);  // in the call's delay slot
        CALL(kObjAnimSet, 0x8012B7C8);
    RESUME(0x8012B7C8)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSfxBlinkStart;
        CALL(kSfxPlayPanned, 0x8012B7D4);
    RESUME(0x8012B7D4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// blink_obj_hold (state 1), on a0 itself: sub-state 0 waits for the opening animation's end
// mark (the frame word the last update's step left), then starts animation 8; any other
// sub-state counts the hold down and, at 0, goes to state 2 with animation 9.
GAME_ROUTINE(kBlinkObjHold, 6)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjSubState);
        RUN(3);
        JUMP_IF(r[V0] != 0, kBlinkObjHoldCount);
        FALL_THROUGH(kBlinkObjHoldOpening);
    ROUTINE_END
}

// The branch's delay-slot word entered on its own.
GAME_ROUTINE(kBlinkObjHoldSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kBlinkObjHoldOpening);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjHoldOpening, 9, 0x8012B810)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(r[A0] + kObjFrame);
        RUN(3);
        JUMP_IF(!signed_less(r[V0], 0), kBlinkObjHoldExit);
    RESUME(0x8012B810)
        RUN(1);
        r[A1] = kBlinkHoldAnim;
        r[V0] = LOAD8U(r[A0] + kObjSubState);
        RUN(2);
        STORE8(r[A0] + kObjSubState, r[V0] + 1);  // in the jump's delay slot
        JUMP(kBlinkObjHoldAnimSet);
    ROUTINE_END
}

// The countdown; animation 9 is loaded in the branch's delay slot either way.
GAME_ROUTINE(kBlinkObjHoldCount, 7)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kBlinkHoldTime);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kBlinkHoldTime, r[V0]);
        RUN(3);
        r[A1] = kBlinkVanishAnim;
        JUMP_IF(r[V0] != 0, kBlinkObjHoldExit);
        FALL_THROUGH(kBlinkObjHoldNext);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjHoldAnim9, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A1] = kBlinkVanishAnim;
        FALL_THROUGH(kBlinkObjHoldNext);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjHoldNext, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjState);
        RUN(2);
        STORE8(r[A0] + kObjState, r[V0] + 1);
        FALL_THROUGH(kBlinkObjHoldAnimSet);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjHoldAnimSet, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kObjAnimSet, kBlinkObjHoldExit);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjHoldExit, 4)
{
    ROUTINE_BEGIN
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// blink_obj_vanish (state 2), on a0 itself: the blink count up, and the record freed on the
// closing animation's last frame.
GAME_ROUTINE(kBlinkObjVanish, 5)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kBlinkCount);
        r[V1] = LOAD16S(r[A0] + kObjFrame);
        RUN(1);
        r[V0] += 1;
        FALL_THROUGH(kBlinkObjVanishStore);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjVanishStore, 5, 0x8012B884, 0x8012B88C)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[A0] + kBlinkCount, r[V0]);  // in the branch's delay slot
        GOTO_IF(!signed_less(r[V1], 0), 0x8012B88C);
    RESUME(0x8012B884)
        CALL_AT(kObjFree, 0x8012B88C)
        r[RA] = LOAD32(r[SP] + 16);
        FALL_THROUGH(kBlinkObjVanishExit);
    ROUTINE_END
}

GAME_ROUTINE(kBlinkObjVanishExit, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
