// The effect record that sits on the player while the player's counter (+106) is high: idle
// until the counter passes 30 (sound 25, animation 0), animation 1 once it stands at 255,
// and back to idle, stopping sounds 25 and 26, when it falls below 30 or the status byte
// holds it off. It is offered for drawing only while the player itself is visible. The
// frame routine runs the state's routine first and copies the player's position after it,
// so the visibility test sees the position of the frame before.
//
// The routines lie back to back, each range running to the next routine's entry; the
// instructions the steps leave over are charged with the routine's set-up and exit. The
// state routines keep the effect in s0 and the player in s1.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/second_pool_addresses.h"
#include "translated_game/second_pool_steps.h"

using namespace kit;
using namespace game;

// func_8011547C: no argument.
GAME_ROUTINE(kFollowEffectFrame, 34, 0x801154A4, not_taken(0x801154C4), 0x801154CC, 0x801154D4)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(kObjFixed64 + kObjState);
        RUN(4);
        r[A0] = kObjFixed64;
        r[A1] = kPlayerRecord;
        r[V0] = LOAD32(kFollowEffectStates + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x801154A4);
    RESUME(0x801154A4)
        r[V0] = LOAD32(kPlayerRecord + kObjX);
        r[V1] = LOAD32(kPlayerRecord + kObjY);
        RUN(1);
        STORE32(kObjFixed64 + kObjX, r[V0]);
        STORE32(kObjFixed64 + kObjY, r[V1]);
        r[V0] = LOAD8U(kPlayerRecord + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801154D4);
    NOT_TAKEN(0x801154C4)
        RUN(2);
        r[A0] = kSfxFollowEffect;
        CALL(kSfxStop, 0x801154CC);
    RESUME(0x801154CC)
        RUN(2);
        r[A0] = kSfxFollowEffectSecond;
        CALL(kSfxStop, 0x801154D4);
    RESUME(0x801154D4)
        RUN(8);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 0: the record set up, animation 0; nothing drawn.
GAME_ROUTINE(kFollowEffectSetUp, 20, 0x80115544)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        RUN(1);
        STORE8(r[A0] + kObjAnimBank, 9);
        r[V0] = LOAD8U(kBankPalette9);
        RUN(1);
        STORE8(r[A0] + kObjPalette, r[V0]);
        RUN(1);
        STORE8(r[A0] + kObjDrawLayer, kFollowEffectLayer);
        r[V0] = LOAD16U(kBankSlot9);
        RUN(1);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        RUN(2);
        r[A1] = 0;
        CALL(kObjAnimSet, 0x80115544);
    RESUME(0x80115544)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 1: the start once the counter is above 30, unless held off.
GAME_ROUTINE(kFollowEffectIdle, 40, not_taken(0x8011557C), not_taken(0x80115588), not_taken(0x80115598),
             label(0x801155A4), 0x801155B8, 0x801155C0, not_taken(0x801155CC), 0x801155D4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD8U(r[S1] + kPlayerCharge);
        RUN(3);
        GOTO_IF(r[V0] <= kFollowEffectStart, 0x801155D4);
    NOT_TAKEN(0x8011557C)
        r[V0] = LOAD8U(kExitDoneFlag);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801155D4);
    NOT_TAKEN(0x80115588)
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(3);
        GOTO_IF(r[V0] != kSelectionHoldingOff, 0x801155A4);
    NOT_TAKEN(0x80115598)
        r[V0] = LOAD8U(r[S1] + kPlayerChargeButton);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801155D4);
    LABEL(0x801155A4)
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjAnimSet, 0x801155B8);
    RESUME(0x801155B8)
        RUN(2);
        r[A0] = kSfxFollowEffect;
        CALL(kSfxPlay, 0x801155C0);
    RESUME(0x801155C0)
        VISIBLE_WITH(r[S1], 0x801155CC, 0x801155D4, 0x801155D4)
        RUN(2);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Back to idle with both sounds stopped.
#define STOP_TO_IDLE(stop, ret_first, ret_second)                                                          \
    LABEL(stop)                                                                                            \
        RUN(1);                                                                                            \
        STORE8(r[S0] + kObjState, 1);                                                                      \
        RUN(2);                                                                                            \
        r[A0] = kSfxFollowEffect;                                                                          \
        CALL(kSfxStop, ret_first);                                                                         \
    RESUME(ret_first)                                                                                      \
        RUN(2);                                                                                            \
        r[A0] = kSfxFollowEffectSecond;                                                                    \
        CALL(kSfxStop, ret_second);

// State 2: below 30 or held off back to idle; at 255 animation 1 (state 3), else a step.
GAME_ROUTINE(kFollowEffectRising, 43, not_taken(0x80115618), not_taken(0x80115624), not_taken(0x80115634),
             0x80115648, label(0x80115650), 0x80115658, not_taken(0x80115664), 0x8011566C, label(0x80115674),
             0x80115684, 0x8011568C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD8U(r[S1] + kPlayerCharge);
        RUN(3);
        GOTO_IF(r[V0] < kFollowEffectStart, 0x80115674);
    NOT_TAKEN(0x80115618)
        r[V0] = LOAD8U(kExitDoneFlag);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80115674);
    NOT_TAKEN(0x80115624)
        r[V0] = LOAD8U(r[S1] + kPlayerCharge);
        RUN(3);
        GOTO_IF(r[V0] != 255, 0x80115650);
    NOT_TAKEN(0x80115634)
        RUN(1);
        STORE8(r[S0] + kObjState, 3);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 1;
        CALL(kObjAnimSet, 0x80115648);
    RESUME(0x80115648)
        RUN(2);
        GOTO(0x80115658);
    LABEL(0x80115650)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80115658);
    RESUME(0x80115658)
        VISIBLE_WITH(r[S1], 0x80115664, 0x8011566C, 0x8011568C)
        RUN(2);
        GOTO(0x8011568C);
        STOP_TO_IDLE(0x80115674, 0x80115684, 0x8011568C)
    RESUME(0x8011568C)
        CLOSE_FRAME_SHORT(32, 2);
    ROUTINE_END
}

// State 3: on while the counter stands at 255 and nothing holds it off, else back to idle.
GAME_ROUTINE(kFollowEffectFull, 34, not_taken(0x801156C4), not_taken(0x801156D0), 0x801156D8,
             not_taken(0x801156E4), 0x801156EC, label(0x801156F4), 0x80115704, 0x8011570C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD8U(r[S1] + kPlayerCharge);
        RUN(3);
        GOTO_IF(r[V0] != 255, 0x801156F4);
    NOT_TAKEN(0x801156C4)
        r[V0] = LOAD8U(kExitDoneFlag);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801156F4);
    NOT_TAKEN(0x801156D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x801156D8);
    RESUME(0x801156D8)
        VISIBLE_WITH(r[S1], 0x801156E4, 0x801156EC, 0x8011570C)
        RUN(2);
        GOTO(0x8011570C);
        STOP_TO_IDLE(0x801156F4, 0x80115704, 0x8011570C)
    RESUME(0x8011570C)
        RUN(1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
